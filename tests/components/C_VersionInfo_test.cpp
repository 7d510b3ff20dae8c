// Version information read from our binaries' version records: the same numbers as
// readelf shows, the running program, a version text with a remark, files without a
// record and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "components/C_VersionInfo.h"
#include "components/C_VersionInfo_Av.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "platform/VersionRecord.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// The bytes of a section as "readelf -x" dumps them.
std::string ReadelfBytes(const std::string& File, const std::string& Section) {
    std::string Out;
    if (RunForOutput({"readelf", "-x", Section, File}, &Out, TToolStream::Null) != 0) return {};
    std::string Bytes;
    std::istringstream Lines(Out);
    for (std::string L; std::getline(Lines, L);) {
        std::istringstream W(L);
        std::string Addr;
        if (!(W >> Addr) || Addr.rfind("0x", 0) != 0) continue;
        // Up to four groups of hex digits, then the printable column.
        for (int G = 0; G < 4; ++G) {
            std::string Hex;
            if (!(W >> Hex) || Hex.size() % 2 != 0 || Hex.find_first_not_of("0123456789abcdef") != std::string::npos)
                break;
            for (size_t I = 0; I < Hex.size(); I += 2)
                Bytes += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
            if (Hex.size() < 8) break;
        }
    }
    return Bytes;
}

std::uint32_t Le32(const std::string& B, size_t At) {
    std::uint32_t V = 0;
    for (int I = 3; I >= 0; --I) V = (V << 8) | static_cast<unsigned char>(B.at(At + I));
    return V;
}

TEST(VersionInfo, RunningProgramMatchesReadelf) {
    if (!ProgramOnPath("readelf")) ORV_MISSING((::testing::Message() << "readelf is missing").GetString());
    TCustomversion_Info V;
    const std::string Self = fs::canonical("/proc/self/exe").string();
    EXPECT_EQ(V.FileName(), Self);
    ASSERT_TRUE(V.InfoLoaded());

    std::string Header;
    ASSERT_EQ(RunForOutput({"readelf", "-h", Self}, &Header, TToolStream::Null), 0);
    ASSERT_NE(Header.find("little endian"), std::string::npos);
    const std::string B = ReadelfBytes(Self, ".orv_version");
    ASSERT_GE(B.size(), 72u);
    EXPECT_EQ(B.substr(0, 8), std::string("ORVVER1\0", 8));
    EXPECT_EQ(Le32(B, 12), B.size());                        // record size: the whole section
    EXPECT_EQ(Le32(B, 16), V.FileMajorVersion());
    EXPECT_EQ(Le32(B, 20), V.FileMinorVersion());
    EXPECT_EQ(Le32(B, 24), V.ProductMajorVersion());
    EXPECT_EQ(Le32(B, 28), V.ProductMinorVersion());
    EXPECT_EQ(Le32(B, 32), V.FileFlagsMask());
    EXPECT_EQ(Le32(B, 44), V.FileType());
    EXPECT_EQ(Le32(B, 60), static_cast<std::uint32_t>(V.LanguageCount()));
    EXPECT_EQ(Le32(B, 64), V.TranslationValue());
    EXPECT_EQ(Le32(B, 16), 0x00020001u);  // 2.1
    EXPECT_EQ(Le32(B, 20), 0x0000006Eu);  // 0.110

    // The texts as readelf prints them.
    std::string Strings;
    ASSERT_EQ(RunForOutput({"readelf", "-p", ".orv_version", Self}, &Strings, TToolStream::Null), 0);
    for (const std::string& T : {V.FileVersion(), V.ProductName(), V.InternalName(), V.CompanyName()})
        EXPECT_NE(Strings.find("]  " + T + "\n"), std::string::npos) << T << "\n" << Strings;

    EXPECT_EQ(V.FileVersion(), "2.1.0.110");
    EXPECT_EQ(V.ProductVersion(), "2.1.0.110");
    EXPECT_EQ(V.FileVersionInt(), 0x0201006Eu);
    EXPECT_DOUBLE_EQ(V.FileVersionFloat(), 2.1011);
    EXPECT_EQ(V.ProductName(), "Orvandel");
    EXPECT_EQ(V.CompanyName(), "KVU");
    EXPECT_EQ(V.InternalName(), "components_tests");
    EXPECT_EQ(V.OriginalFilename(), fs::path(Self).filename().string());
    EXPECT_EQ(V.FileType(), VFT_APP);
    EXPECT_EQ(V.LanguageCount(), 1);
    EXPECT_EQ(V.LanguageName(), "English (United States)");
    EXPECT_EQ(V.FileSize(), static_cast<std::int64_t>(fs::file_size(Self)));
}

TEST(VersionInfo, VersionTextWithARemark) {
    TVersionInfo V;
    V.SetFileName(ORV_VERSION_FIXTURE);
    ASSERT_TRUE(V.InfoLoaded());
    EXPECT_EQ(V.FileVersion(), "2.0.0.95 beta");
    EXPECT_EQ(V.FileVersionInt(), 0x02000000u + 95);
    EXPECT_EQ(V.ProductVersion(), "2.0.0.95 beta");
    EXPECT_DOUBLE_EQ(V.ProductVersionFloat(), 2.0095);
    EXPECT_EQ(V.FileMajorVersion(), 0x00020000u);
    EXPECT_EQ(V.FileMinorVersion(), 95u);
    EXPECT_EQ(V.FileDescription(), "Version fixture");
}

TEST(VersionInfo, FreshComponentHoldsNoFileAndMissingRecordsAreTriedAgain) {
    TVersionInfo V;
    EXPECT_EQ(V.FileName(), "");
    EXPECT_FALSE(V.InfoLoaded());
    EXPECT_EQ(V.FileVersion(), "");
    EXPECT_EQ(V.FileVersionInt(), 0u);
    EXPECT_EQ(V.FileSize(), 0);

    // A file that is not there yet is read once it is.
    TempDir Dir;
    const std::string Later = Dir.file("later");
    V.SetFileName(Later);
    EXPECT_FALSE(V.InfoLoaded());
    fs::copy_file(ORV_VERSION_FIXTURE, Later);
    EXPECT_EQ(V.FileVersion(), "2.0.0.95 beta");
    EXPECT_TRUE(V.InfoLoaded());

    // A file without a record: its size, nothing else.
    WriteFile(Dir.file("plain"), "not a program");
    V.SetFileName(Dir.file("plain"));
    EXPECT_FALSE(V.InfoLoaded());
    EXPECT_EQ(V.FileSize(), 13);
    EXPECT_EQ(V.ProductName(), "");
    EXPECT_EQ(V.FileVersionFloat(), 0);
}

// Damaged copies of a binary read as "no version information", never beyond the file.
TEST(VersionInfo, DamagedBinariesAreRefusedQuietly) {
    const std::string Good = ReadFile(ORV_VERSION_FIXTURE);
    ASSERT_TRUE(ReadVersionRecord(ORV_VERSION_FIXTURE));
    TempDir Dir;
    const std::string Bad = Dir.file("bad");
    auto Try = [&](const std::string& Bytes) {
        WriteFile(Bad, Bytes);
        TVersionInfo V;
        V.SetFileName(Bad);
        return V.InfoLoaded();
    };
    // Cut short anywhere (the section headers stand at the end).
    for (size_t Cut : {size_t(0), size_t(4), size_t(16), size_t(63), size_t(64), Good.size() / 2, Good.size() - 1})
        EXPECT_FALSE(Try(Good.substr(0, Cut))) << Cut;

    // Header fields pointing outside the file.
    auto Patch = [&](size_t At, std::uint64_t Value, size_t Len) {
        std::string B = Good;
        for (size_t I = 0; I < Len; ++I) B[At + I] = static_cast<char>((Value >> (8 * I)) & 0xFF);
        return B;
    };
    EXPECT_FALSE(Try(Patch(0x28, ~0ull, 8)));        // section headers far away
    EXPECT_FALSE(Try(Patch(0x28, ~0ull - 100, 8)));  // ... so far that adding wraps
    EXPECT_FALSE(Try(Patch(0x3C, 0xFFFF, 2)));       // too many sections
    EXPECT_FALSE(Try(Patch(0x3E, 0xFFFE, 2)));       // name table beyond the count
    EXPECT_FALSE(Try(Patch(0x3A, 8, 2)));            // entries too small
    EXPECT_FALSE(Try(Patch(4, 7, 1)));                // unknown class

    // Random bytes anywhere in the headers: whatever comes back, nothing crashes.
    std::mt19937 Rng(12345);
    const std::uint64_t ShOff = Le32(Good, 0x28) | (std::uint64_t(Le32(Good, 0x2C)) << 32);
    for (int I = 0; I < 200; ++I) {
        std::string B = Good;
        for (int K = 0; K < 4; ++K) {
            const size_t At = (K % 2 == 0) ? Rng() % 64 : ShOff + Rng() % (Good.size() - ShOff);
            B[At] = static_cast<char>(Rng());
        }
        Try(B);
    }
}

TEST(VersionInfo, DamagedRecordsAreRefused) {
    TVersionRecordHead H{};
    std::memcpy(H.Magic, VersionRecordMagic, 8);
    H.HeadSize = sizeof H;
    H.TranslationCount = 1;
    using namespace std::string_literals;
    const std::string Texts = "FileVersion\0" "1.2\0" "Cut\0" "no end"s;
    auto Record = [&](std::uint32_t Size, std::uint32_t Count, std::uint32_t HeadSize) {
        TVersionRecordHead Copy = H;
        Copy.RecordSize = Size;
        Copy.TranslationCount = Count;
        Copy.HeadSize = HeadSize;
        std::string B(reinterpret_cast<const char*>(&Copy), sizeof Copy);
        B += std::string("\x09\x04\xE9\xFD", 4) + Texts;
        return B;
    };
    const std::uint32_t Whole = sizeof H + 4 + static_cast<std::uint32_t>(Texts.size());
    const auto Good = DecodeVersionRecord(Record(Whole, 1, sizeof H), false);
    ASSERT_TRUE(Good);
    EXPECT_EQ(Good->Translations, std::vector<std::uint32_t>{0xFDE90409});
    ASSERT_EQ(Good->Strings.size(), 1u);  // the pair without its end is dropped
    EXPECT_EQ(*Good->Text("FileVersion"), "1.2");

    EXPECT_FALSE(DecodeVersionRecord(Record(Whole + 1, 1, sizeof H), false));           // longer than the bytes
    EXPECT_FALSE(DecodeVersionRecord(Record(Whole, 0x40000000, sizeof H), false));      // too many translations
    EXPECT_FALSE(DecodeVersionRecord(Record(Whole, 1, 8), false));                      // head too short
    EXPECT_FALSE(DecodeVersionRecord(Record(Whole, 1, Whole + 4), false));              // head beyond the record
    EXPECT_FALSE(DecodeVersionRecord(Record(Whole, 1, sizeof H).substr(0, 40), false));  // cut inside the head
}

// The FFmpeg libraries' own versions match what the ffmpeg program reports for them.
TEST(VersionInfo, LibraryVersionsMatchTheFfmpegProgram) {
    if (!ProgramOnPath("ffmpeg")) ORV_MISSING((::testing::Message() << "ffmpeg is missing").GetString());
    std::string Msg;
    ASSERT_TRUE(LoadAvLibraries(Msg)) << Msg;
    std::string Out;
    ASSERT_EQ(RunForOutput({"ffmpeg", "-hide_banner", "-version"}, &Out, TToolStream::Null), 0);
    const auto Versions = AvLibraryVersions();
    ASSERT_EQ(Versions.size(), 5u);
    for (const TAvLibraryVersion& L : Versions) {
        // "libavutil      57. 28.100 / 57. 28.100": the run-time version follows the "/".
        const size_t At = Out.find(L.Name + " ");
        ASSERT_NE(At, std::string::npos) << L.Name;
        std::string Line = Out.substr(At, Out.find('\n', At) - At);
        std::string Run = Line.substr(Line.find('/') + 1);
        std::erase(Run, ' ');
        const size_t Dot1 = Run.find('.'), Dot2 = Run.find('.', Dot1 + 1);
        const std::string Expected = std::to_string(std::stoi(Run.substr(0, Dot1))) + "." +
                                     std::to_string(std::stoi(Run.substr(Dot1 + 1, Dot2 - Dot1 - 1))) + "." +
                                     std::to_string(std::stoi(Run.substr(Dot2 + 1)));
        EXPECT_EQ(L.Text, Expected) << Line;
        EXPECT_EQ(L.Version >> 16, static_cast<std::uint32_t>(std::stoi(Run.substr(0, Dot1))));
    }
    EXPECT_FALSE(AvReleaseText().empty());
}

}  // namespace
}  // namespace orv::test
