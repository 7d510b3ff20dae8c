// A seeded sweep of damaged DVD sources: bytes of the IFO and of the VOB changed at
// random and where the demuxer reads offsets (table pointers, counts, cell sectors, VOBU
// addresses, navigation packs, packet headers), and both files cut short. Every case
// either fails to open with an error that says why, or opens, reads to its end without
// running away and seeks; a share of the cases goes through a whole conversion. Run it
// in a build with the sanitizers too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs.h"
#include "engine/ffmpeg/U_IFODemux.h"
#include "tests/engine/dvd/E2E_Support.h"
#include "tests/support/DvdSourceDiscs.h"
#include "tests/support/LogCollector.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

constexpr unsigned Seed = 20240611;
constexpr int CasesPerKind = 12;
// Every ConvertEvery-th case is also converted.
constexpr int ConvertEvery = 10;

struct TDamage {
    std::string File;  // "VTS_01_0.IFO" or "VTS_01_1.VOB"
    std::string What;
    std::vector<std::pair<std::size_t, std::uint8_t>> Bytes;
    std::size_t CutTo = 0;  // 0: not cut
};

std::uint32_t Be32(const std::string& B, std::size_t At) {
    return (std::uint32_t{static_cast<std::uint8_t>(B[At])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(B[At + 1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(B[At + 2])} << 8) | static_cast<std::uint8_t>(B[At + 3]);
}

// A 32-bit value written big-endian at At, as changed bytes.
void Put32(TDamage& D, std::size_t At, std::uint32_t V) {
    for (int i = 0; i < 4; ++i) D.Bytes.push_back({At + static_cast<std::size_t>(i), static_cast<std::uint8_t>(V >> (24 - 8 * i))});
}

std::vector<TDamage> MakeDamages(const std::string& Ifo, const std::string& Vob) {
    std::mt19937 Rng(Seed);
    auto Pick = [&](std::size_t N) { return static_cast<std::size_t>(Rng() % N); };
    auto AnyValue = [&]() -> std::uint32_t {
        static const std::uint32_t Values[] = {0, 1, 0x7F, 0xFF, 0xFFFF, 0x3FFF, 0x8000, 0x7FFFFFFF, 0xFFFFFFFF};
        return Rng() % 2 ? Values[Rng() % 9] : static_cast<std::uint32_t>(Rng());
    };
    std::vector<TDamage> All;
    // IFO: random bytes anywhere.
    for (int i = 0; i < CasesPerKind; ++i) {
        TDamage D{"VTS_01_0.IFO", "IFO bytes", {}, 0};
        for (int k = 1 + static_cast<int>(Pick(8)); k > 0; --k) D.Bytes.push_back({Pick(Ifo.size()), static_cast<std::uint8_t>(Rng())});
        All.push_back(D);
    }
    // IFO: the pointers, counts and addresses the demuxer follows.
    const std::uint32_t Pgcit = Be32(Ifo, 0xCC) * 2048, Admap = Be32(Ifo, 0xE4) * 2048;
    const std::size_t Pgc = Pgcit + Be32(Ifo, Pgcit + 12);
    const std::vector<std::pair<std::size_t, const char*>> Fields = {
        {0xC4, "title VOB sector"}, {0xCC, "PGCIT pointer"}, {0xE4, "VOBU map pointer"}, {0x1C, "IFO last sector"},
        {0x200, "video attributes"}, {0x202, "audio count"}, {0x254, "sub-picture count"}, {Pgcit, "PGC count"},
        {Pgcit + 12, "PGC offset"}, {Pgc + 2, "program and cell counts"}, {Pgc + 4, "playback time"},
        {Pgc + 12, "audio control"}, {Pgc + 28, "sub-picture control"}, {Pgc + 232, "cell table offsets"},
        {Admap, "VOBU map end"}, {Admap + 4, "first VOBU"}, {Admap + 8, "second VOBU"}};
    for (int i = 0; i < 2 * CasesPerKind; ++i) {
        const auto& [At, Name] = Fields[Pick(Fields.size())];
        TDamage D{"VTS_01_0.IFO", Name, {}, 0};
        if (At + 4 <= Ifo.size()) Put32(D, At, AnyValue());
        All.push_back(D);
    }
    // The cells' sectors, wherever the cell playback table lies.
    const std::size_t Cells = Pgc + ((static_cast<std::uint8_t>(Ifo[Pgc + 232]) << 8) | static_cast<std::uint8_t>(Ifo[Pgc + 233]));
    for (int i = 0; i < CasesPerKind / 2; ++i) {
        TDamage D{"VTS_01_0.IFO", "cell sectors", {}, 0};
        if (Cells + 24 <= Ifo.size()) Put32(D, Cells + 8 + 4 * Pick(4), AnyValue());
        All.push_back(D);
    }
    for (int i = 0; i < CasesPerKind / 2; ++i) All.push_back({"VTS_01_0.IFO", "IFO cut", {}, 1 + Pick(Ifo.size() - 1)});

    // VOB: navigation packs (DSI times, VOBU end, audio sync), packet headers, anywhere.
    std::vector<std::size_t> Navs;
    for (std::size_t S = 0; S + 2048 <= Vob.size(); S += 2048)
        if (Vob.compare(S + 38, 4, std::string("\0\0\1\xBF", 4)) == 0) Navs.push_back(S);
    for (int i = 0; i < 2 * CasesPerKind; ++i) {
        TDamage D{"VTS_01_1.VOB", "navigation pack", {}, 0};
        const std::size_t Nav = Navs.empty() ? 0 : Navs[Pick(Navs.size())];
        static const std::size_t Offsets[] = {0x407 + 8, 0x407 + 44, 0x407 + 48, 0x407 + 402, 0x407 + 404, 0x404, 42, 0x0E};
        Put32(D, Nav + Offsets[Pick(8)], AnyValue());
        All.push_back(D);
    }
    for (int i = 0; i < CasesPerKind; ++i) {
        TDamage D{"VTS_01_1.VOB", "packet header", {}, 0};
        const std::size_t Sector = Pick(Vob.size() / 2048) * 2048;
        for (int k = 1 + static_cast<int>(Pick(4)); k > 0; --k) D.Bytes.push_back({Sector + 14 + Pick(16), static_cast<std::uint8_t>(Rng())});
        All.push_back(D);
    }
    for (int i = 0; i < CasesPerKind; ++i) {
        TDamage D{"VTS_01_1.VOB", "VOB bytes", {}, 0};
        for (int k = 1 + static_cast<int>(Pick(64)); k > 0; --k) D.Bytes.push_back({Pick(Vob.size()), static_cast<std::uint8_t>(Rng())});
        All.push_back(D);
    }
    for (int i = 0; i < CasesPerKind / 2; ++i) All.push_back({"VTS_01_1.VOB", "VOB cut", {}, 1 + Pick(Vob.size() - 1)});
    return All;
}

class DamagedDvdSource : public testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::string> Missing = test::MissingDvdSourceTools();
        if (!Missing.empty()) {
            if (test::RunningInCi()) FAIL() << "missing tool: " << Missing.front();
            ORV_MISSING((::testing::Message() << "missing tool: " << Missing.front()).GetString());
        }
        std::string Msg;
        ASSERT_TRUE(e2e::EnsureEngine(&Msg)) << Msg;
        RegisterIfoDemux();
    }
};

// Opens the title set, reads it to the end and seeks; the packets read (-1: not opened).
int ReadThrough(const std::string& Ifo, int Limit, std::vector<test::TLogLine>& Log) {
    TAv_input_file In;
    test::TLogCollector Collect(In);
    TFileCluster Files;
    Files.AddFile(Ifo, -1);
    In.SetFiles(Files);
    if (!In.Open()) {
        Log = Collect.Lines;
        return -1;
    }
    int Packets = 0;
    TAvPacketPtr P = MakeAvPacket();
    while (Packets <= Limit && In.ReadPacket(P.get())) ++Packets;
    for (std::int64_t T : {std::int64_t{1500000}, std::int64_t{0}}) {
        In.Seek(T);
        for (int i = 0; i < 20 && In.ReadPacket(P.get()); ++i) {
        }
    }
    Log = Collect.Lines;
    return Packets;
}

TEST_F(DamagedDvdSource, OpensWithAClearErrorOrReadsThrough) {
    const std::string Source = test::DvdSourceDisc("ntsc") + "/VIDEO_TS/";
    const std::string Ifo = test::ReadFile(Source + "VTS_01_0.IFO"), Vob = test::ReadFile(Source + "VTS_01_1.VOB");
    test::TempDir Dir;
    const std::string Folder = Dir.str() + "VIDEO_TS/";
    fs::create_directories(Folder);

    std::vector<test::TLogLine> Log;
    auto Text = [&] {
        std::string T;
        for (const auto& L : Log) T += L.Text + "\n";
        return T;
    };
    test::WriteFile(Folder + "VTS_01_0.IFO", Ifo);
    test::WriteFile(Folder + "VTS_01_1.VOB", Vob);
    const int Clean = ReadThrough(Folder + "VTS_01_0.IFO", 1 << 30, Log);
    ASSERT_GT(Clean, 100) << Text();
    const int Limit = 4 * Clean + 1000;

    const std::vector<TDamage> Damages = MakeDamages(Ifo, Vob);
    int Opened = 0, Refused = 0, Converted = 0;
    for (std::size_t c = 0; c < Damages.size(); ++c) {
        const TDamage& D = Damages[c];
        SCOPED_TRACE("case " + std::to_string(c) + ": " + D.What);
        std::string Ifo2 = Ifo, Vob2 = Vob;
        std::string& Bytes = D.File == "VTS_01_0.IFO" ? Ifo2 : Vob2;
        for (const auto& [At, V] : D.Bytes)
            if (At < Bytes.size()) Bytes[At] = static_cast<char>(V);
        if (D.CutTo > 0) Bytes.resize(D.CutTo);
        test::WriteFile(Folder + "VTS_01_0.IFO", Ifo2);
        test::WriteFile(Folder + "VTS_01_1.VOB", Vob2);

        const int Packets = ReadThrough(Folder + "VTS_01_0.IFO", Limit, Log);
        if (Packets < 0) {
            ++Refused;
            // An error that says why, not only the library's result code.
            bool Reason = false;
            for (const auto& L : Log)
                if (L.Severity == EVT_ERROR && L.Text.find("[Code") == std::string::npos) Reason = true;
            EXPECT_TRUE(Reason) << Text();
            continue;
        }
        ++Opened;
        EXPECT_LE(Packets, Limit) << "reading ran away";
        if (c % ConvertEvery != 0) continue;
        // A whole conversion: it ends, and says so.
        e2e::TConversion Conv;
        Tav_titleset* Ts = Conv.AddTitle("damaged");
        try {
            Conv.AddInput(*Ts, Folder + "VTS_01_0.IFO");
        } catch (const std::exception&) {
            continue;
        }
        Conv.Run();
        EXPECT_EQ(Conv.Finishes(), 1);
        ++Converted;
    }
    // The sweep reaches both outcomes.
    EXPECT_GT(Opened, 10);
    EXPECT_GT(Refused, 5);
    EXPECT_GT(Converted, 3);
}

}  // namespace
