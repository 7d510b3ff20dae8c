// The version record the build puts into each of our binaries, in their ELF section
// ".orv_version" (made by cmake/OrvVersion.cmake), and its reader.
//
// Layout, every number 32 bits in the binary's byte order: the head below, then
// TranslationCount translation entries (language identifier in the low 16 bits, code
// page in the high 16 bits), then pairs of zero-terminated texts (a name such as
// "FileVersion", then its value) ended by an empty name, all within RecordSize bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

inline constexpr char VersionSectionName[] = ".orv_version";
inline constexpr char VersionRecordMagic[8] = {'O', 'R', 'V', 'V', 'E', 'R', '1', '\0'};

struct TVersionRecordHead {
    char Magic[8];
    std::uint32_t HeadSize;    // bytes of this head (later heads may grow)
    std::uint32_t RecordSize;  // bytes of the whole record
    std::uint32_t FileVersionMS, FileVersionLS;        // major << 16 | minor, release << 16 | build
    std::uint32_t ProductVersionMS, ProductVersionLS;  // the same for the product
    std::uint32_t FileFlagsMask, FileFlags, FileOS, FileType, FileSubtype;
    std::uint32_t FileDateMS, FileDateLS;
    std::uint32_t TranslationCount;
};
static_assert(sizeof(TVersionRecordHead) == 64);

// File types of the record.
inline constexpr std::uint32_t VFT_APP = 1;
inline constexpr std::uint32_t VFT_DLL = 2;

// A record as read from a file.
struct TVersionRecord {
    TVersionRecordHead Head{};
    std::vector<std::uint32_t> Translations;
    std::vector<std::pair<std::string, std::string>> Strings;

    // The value of the named text; nullptr when the record has none.
    const std::string* Text(std::string_view Name) const;
};

// Decodes a record from a section's bytes; nullopt when they do not hold one.
std::optional<TVersionRecord> DecodeVersionRecord(std::string_view Bytes, bool BigEndian);
// Reads the record of an ELF file; nullopt when there is none or the file is not ELF.
std::optional<TVersionRecord> ReadVersionRecord(const std::string& Path);

}  // namespace orv
