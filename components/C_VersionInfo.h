// Version information of an executable (our binaries carry a version record, see
// platform/VersionRecord.h), and the packed version integer: bits 31-24 major, 23-16
// minor, 15-10 release, 9-0 build, written as the four numbers joined by ".".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// Packs a version text. Digits gather into groups ended by "." or "," and by the last
// character; other characters are skipped; groups after the fourth are ignored; a group
// keeps its first 24 digits and wraps at 2^32, and each field keeps only its low bits,
// so 2.1.0.110 packs to 0x0201006E and a release of 64 wraps to 0.
std::uint32_t ParseVersionString(std::string_view Text);
// "major.minor.release.build" of a packed version.
std::string PackedVersionToStr(std::uint32_t Version);
// A version text as a number: 2.1.0.110 gives 2.1011, "1.5 beta" 1.5; 0 when it does not convert.
double VersionTextToFloat(std::string_view Text);
// The name of a language identifier ("English (United States)").
std::string VersionLanguageName(std::uint16_t LanguageId);

// The running program's full path; empty when the system does not tell it.
std::string ExecutablePath();

class TCustomversion_Info {
public:
    // Reads the running program.
    TCustomversion_Info();
    virtual ~TCustomversion_Info() = default;

    const std::string& FileName() const { return FileName_; }
    // Clears every value, keeps the name and reads the file at once.
    void SetFileName(const std::string& Name);
    void UseExecutable();

    // Each of these reads the file first while nothing has been loaded, so a file
    // without version information is tried again at every access.
    std::string Comments();
    std::string CompanyName();
    std::string FileDescription();
    double FileDate();
    std::uint32_t FileFlags();
    std::uint32_t FileFlagsMask();
    std::uint32_t FileMajorVersion();  // major * 65536 + minor
    std::uint32_t FileMinorVersion();  // release * 65536 + build
    std::uint32_t FileOS();
    std::uint32_t FileType();
    std::uint32_t FileSubtype();
    std::string FileVersion();  // without "(" and ")"
    std::int64_t FileSize();
    double FileVersionFloat();
    std::uint32_t FileVersionInt();
    std::string InternalName();
    int LanguageCount();
    std::string LanguageName();
    std::string LegalCopyright();
    std::string LegalTrademark();
    std::string OriginalFilename();
    std::uint32_t ProductMajorVersion();
    std::uint32_t ProductMinorVersion();
    std::string ProductName();
    std::string ProductVersion();
    double ProductVersionFloat();
    std::uint32_t TranslationValue();
    bool InfoLoaded();

protected:
    struct TValues {
        std::string Comments, CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
            LegalTrademark, OriginalFilename, ProductName, ProductVersion, LanguageName;
        double FileDate = 0, FileVersionFloat = 0, ProductVersionFloat = 0;
        std::uint32_t FileFlags = 0, FileFlagsMask = 0, FileMajorVersion = 0, FileMinorVersion = 0, FileOS = 0,
                      FileType = 0, FileSubtype = 0, ProductMajorVersion = 0, ProductMinorVersion = 0,
                      TranslationValue = 0;
        std::int64_t FileSize = 0;
        int LanguageCount = 0;
        bool InfoLoaded = false;
    };
    void ClearValues() { V_ = TValues{}; }
    std::string FileName_;

private:
    void ReadFile();
    const TValues& Loaded();
    TValues V_;
};

// Holds no file until one is set.
class TVersionInfo : public TCustomversion_Info {
public:
    TVersionInfo();
};

}  // namespace orv
