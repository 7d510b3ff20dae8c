/*
 * Checks the VobSub reader against hand-made and tool-made IDX/SUB pairs. MakeUnit builds a
 * sub-picture unit with TSPUH, test::AppendVobSubUnit wraps it into 2048-byte packs of a given
 * stream and returns its offset, and the IDX text points at these offsets with nine-digit hex
 * filepos values. TVobSub writes both files under one base name and loads through the .sub name.
 * The tests then compare header values, languages, stream numbers, times, positions, palettes and
 * the exact unit bytes with what was written, and check how units that cannot be read are dropped.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/base/U_Stream.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "tests/engine/subtitles/SttTestSupport.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;
using test::WriteFile;

// A small unit: one area of W x H at (X, Y), shown for Ms milliseconds.
Bytes MakeUnit(int X, int Y, int W, int H, std::int64_t Ms, bool Pal = true, std::uint8_t Fill = 1) {
    // Every third pixel gets code 3 and the rest get Fill, so the encoded unit is not one single
    // run. Large units therefore run to more than one pack.
    std::vector<std::uint8_t> Px(std::size_t(W) * H, Fill);
    for (int i = 0; i < W * H; i += 3) Px[std::size_t(i)] = 3;
    TSPUH Spu;
    TSubPBuildRequest R;
    // With StartMs 0 and EndMs Ms, the unit's display time is carried inside the unit itself.
    R.StartMs = 0;
    R.EndMs = Ms;
    R.Pal = Pal;
    TSubPArea A;
    A.X = std::int16_t(X);
    A.Y = std::int16_t(Y);
    A.Width = std::uint16_t(W);
    A.Height = std::uint16_t(H);
    A.Stride = W;
    A.Pixels = Px.data();
    R.Areas.push_back(A);
    // Only the first Size bytes of the builder's buffer belong to the unit.
    const int Size = Spu.Build(R);
    return Bytes(Spu.Bytes(), Spu.Bytes() + Size);
}

std::string Hex9(std::size_t V) {
    char B[16];
    // Gives the nine-digit, zero-padded hex form used by IDX filepos values: for example, 0x1800
    // becomes "000001800".
    std::snprintf(B, sizeof B, "%09zx", V);
    return B;
}

TSubIdxSubtitleFrame* SubFrame(const TSubtitleFrameList& L, int I) {
    return dynamic_cast<TSubIdxSubtitleFrame*>(L.GetItem(I));
}

struct TVobSub {
    TempDir Dir;
    TSubIdxSubtitleFile Reader;
    test::TLogCollector Log{Reader};
    TSubtitleFrameList Frames;
    bool Ok = false;
    // Both files share the base name "v", so the reader finds the IDX from the .sub name given to
    // SetFiles.
    void Load(const std::string& Idx, const Bytes& Sub, bool WithList = true) {
        WriteFile(Dir.file("v.idx"), Idx);
        WriteFile(Dir.file("v.sub"), std::string(Sub.begin(), Sub.end()));
        Reader.SetFiles(Dir.file("v.sub"));
        Ok = WithList ? Reader.SetFrameListAndLoad(&Frames) : Reader.Load();
    }
};

TEST(TSubIdxSubtitleFile, ReadsStreamsTimesAndPositionsAsWritten) {
    // Stream 3 (de) and stream 12 (und): the language and index where the format puts them.
    Bytes Sub(0x1800, 0);  // the first unit lies at 0x1800
    const Bytes U1 = MakeUnit(10, 20, 30, 8, 1000), U2 = MakeUnit(0, 0, 16, 4, 500), U3 = MakeUnit(5, 5, 8, 2, 40);
    // The PTS is in 90 kHz ticks: 62345 ms * 90 matches the IDX timestamp 00:01:02:345.
    test::AppendVobSubUnit(Sub, U1, 62345 * 90, 3);
    const std::size_t P2 = test::AppendVobSubUnit(Sub, U2, 70000 * 90, 12);
    const std::size_t P3 = test::AppendVobSubUnit(Sub, U3, 71000 * 90, 12);
    std::ostringstream Idx;
    Idx << "# VobSub index file, v7 (do not modify this line!)\n"
        << "size: 1920x1080\norg: 0, 0\nscale: 100%, 100%\nalpha: 100%\nsmooth: OFF\nfadein/out: 50, 50\n"
        << "align: OFF at LEFT TOP\ntime offset: 0\nforced subs: OFF\n"
        << "palette: 000000, ffffff, 808080, c0c0c0, ff0000, 00ff00, 0000ff, ffff00, 00ffff, ff00ff, 101010, "
           "202020, 303030, 404040, 505050, 606060\n"
        << "custom colors: OFF, tridx: 1000, colors: 000000, ffffff, 000000, 000000\nlangidx: 0\n"
        << "\nid: de, index: 3\ntimestamp: 00:01:02:345, filepos: 000001800\n"
        << "\nid: und, index: 12\n# a comment\ntimestamp: 00:01:10:000, filepos: " << Hex9(P2) << "\n"
        << "timestamp: 00:01:11:000, filepos: " << Hex9(P3) << "\n";
    TVobSub V;
    V.Load(Idx.str(), Sub);
    ASSERT_TRUE(V.Ok);
    EXPECT_EQ(V.Reader.Width(), 1920);
    EXPECT_EQ(V.Reader.Height(), 1080);
    EXPECT_EQ(V.Reader.GetLanguage(3), "de");
    // The "und" language is reported as empty.
    EXPECT_EQ(V.Reader.GetLanguage(12), "");
    EXPECT_EQ(V.Reader.GetFrameCount(3), 1);
    EXPECT_EQ(V.Reader.GetFrameCount(12), 2);
    // Stream 12 is the last id block in the IDX.
    EXPECT_EQ(V.Reader.CurrentStream(), 12);
    // StreamOfIndex maps the order of the id blocks (0, 1) to their stream numbers (3, 12).
    EXPECT_EQ(V.Reader.StreamOfIndex(0), 3);
    EXPECT_EQ(V.Reader.StreamOfIndex(1), 12);
    // The tridx value 1000 is read as hexadecimal.
    EXPECT_EQ(V.Reader.CustomTransparency, 0x1000);
    ASSERT_EQ(V.Frames.Count(), 3);
    const auto* F = SubFrame(V.Frames, 0);
    EXPECT_EQ(F->Start, 62345);
    EXPECT_EQ(F->FilePos, 6144);
    EXPECT_EQ(F->Stream, 3);
    EXPECT_EQ(F->Spu, U1);
    EXPECT_EQ(F->Duration, (87 * 1024) / 90);  // the unit's own display time
    EXPECT_EQ(SubFrame(V.Frames, 1)->Spu, U2);
    EXPECT_EQ(SubFrame(V.Frames, 2)->Spu, U3);
    EXPECT_EQ(SubFrame(V.Frames, 2)->Stream, 12);

    // The palette of the IDX replaces the title set's, whenever the palette is given.
    TDVDPalette Before;
    Before.Add(0x123456);
    // The IDX was loaded before the palette was set here, yet its 16 colours still replace the
    // single entry.
    V.Reader.SetPalette(&Before);
    EXPECT_EQ(Before.Count(), 16);
    EXPECT_EQ(Before.GetColor(4) & 0xFFFFFF, 0xFF0000u);
    TSubIdxSubtitleFile Again;
    TDVDPalette After;
    // Here the palette is handed over before Load, and the load fills it from the IDX.
    Again.SetPalette(&After);
    Again.SetFiles(V.Dir.file("v.idx"));
    EXPECT_TRUE(Again.Load());
    EXPECT_EQ(After.Count(), 16);
    EXPECT_EQ(After.GetColor(15) & 0xFFFFFF, 0x606060u);
}

TEST(TSubIdxSubtitleFile, WrapsStreamNumbersAndReadsOnlyItsOwnPacks) {
    // Streams 0 and 8 (index 40) interleave their packs; each unit needs two packs.
    const Bytes A = MakeUnit(0, 0, 700, 12, 1000, true, 2), B = MakeUnit(0, 100, 700, 12, 2000, true, 1);
    ASSERT_GT(A.size(), 2100u);
    ASSERT_GT(B.size(), 2100u);
    Bytes SubA, SubB;
    test::AppendVobSubUnit(SubA, A, 90000, 0);
    test::AppendVobSubUnit(SubB, B, 90000, 8);
    Bytes Sub;
    for (std::size_t i = 0; i < 2; ++i) {
        Sub.insert(Sub.end(), SubA.begin() + std::ptrdiff_t(i * 2048), SubA.begin() + std::ptrdiff_t((i + 1) * 2048));
        Sub.insert(Sub.end(), SubB.begin() + std::ptrdiff_t(i * 2048), SubB.begin() + std::ptrdiff_t((i + 1) * 2048));
    }
    // Index 40 is taken as stream 40 - 32 = 8, as the fr language on stream 8 shows.
    const std::string Idx = "size: 720x576\nid: en, index: 0\ntimestamp: 00:00:01:000, filepos: 000000000\n"
                            "id: fr, index: 40\ntimestamp: 00:00:01:000, filepos: 000000800\n";
    TVobSub V;
    V.Load(Idx, Sub);
    ASSERT_TRUE(V.Ok);
    EXPECT_EQ(V.Reader.GetLanguage(8), "fr");
    ASSERT_EQ(V.Frames.Count(), 2);
    const auto* FA = SubFrame(V.Frames, 0);
    const auto* FB = SubFrame(V.Frames, 1);
    ASSERT_TRUE(FA && FB);
    // Each frame must hold its own unit exactly, so the reader skipped the other stream's pack
    // lying between that unit's two packs.
    EXPECT_EQ(FA->Stream == 0 ? FA->Spu : FB->Spu, A);
    EXPECT_EQ(FA->Stream == 8 ? FA->Spu : FB->Spu, B);
}

// Each case has an IDX entry that is counted in GetFrameCount but yields no frame, and the reader
// logs "cannot be read".
TEST(TSubIdxSubtitleFile, DropsUnitsThatCannotBeReadWhole) {
    const Bytes U = MakeUnit(0, 0, 700, 12, 1000, true, 2);
    Bytes Good;
    test::AppendVobSubUnit(Good, U, 0, 0);
    struct {
        const char* Name;
        Bytes Sub;
        std::string Pos;
    } Cases[] = {
        {"truncated", Bytes(Good.begin(), Good.begin() + 2148), "000000000"},
        {"position past the end", Good, "000100000"},
        {"not a pack", Bytes(4096, 0x47), "000000000"},
        {"other stream only", [&] {
             Bytes S;
             // The unit sits at the right position but belongs to stream 5, not stream 0.
             test::AppendVobSubUnit(S, U, 0, 5);
             return S;
         }(), "000000000"},
        {"size word larger than the file", [&] {
             Bytes S = Good;
             S[14 + 9 + 5 + 1] = 0xFF;  // high byte of the unit's size
             return S;
         }(), "000000000"},
    };
    for (const auto& C : Cases) {
        TVobSub V;
        V.Load("id: en, index: 0\ntimestamp: 00:00:01:000, filepos: " + C.Pos + "\n", C.Sub);
        EXPECT_EQ(V.Frames.Count(), 0) << C.Name;
        EXPECT_EQ(V.Reader.GetFrameCount(0), 1) << C.Name;
        EXPECT_TRUE(V.Log.Contains(EVT_WARNING, "cannot be read")) << C.Name;
    }
}

TEST(TSubIdxSubtitleFile, IgnoresMalformedLines) {
    TVobSub V;
    // Of these lines only "timestamp: 1500, filepos: 000000000" makes an entry. The size lines set
    // no dimensions, and the ten-byte SUB holds no readable unit.
    V.Load("size: x\nsize: 720\npalette: zz, 12\nid:\nid: e\ntimestamp: nonsense\ntimestamp: 00:00:01:000\n"
           "timestamp: -00:00:01:000, filepos: 000000000\ntimestamp: 1:2, filepos: 0\ncustom colors: ON, tridx:\n"
           "timestamp: 1500, filepos: 000000000\n",
           Bytes(10, 0));
    EXPECT_EQ(V.Reader.Width(), 0);
    EXPECT_EQ(V.Reader.GetFrameCount(0), 1);  // only the plain millisecond time is one
    // The reader reports a palette even though the palette line is malformed.
    EXPECT_TRUE(V.Reader.HasPalette());
    EXPECT_EQ(V.Frames.Count(), 0);
}

TEST(TSubIdxSubtitleFile, ReportsAMissingSubFile) {
    TempDir D;
    WriteFile(D.file("only.idx"), "id: en, index: 0\n");
    TSubIdxSubtitleFile R;
    test::TLogCollector Log(R);
    R.SetFiles(D.file("only.idx"));
    // From the .idx name alone, the reader lists both the .idx and the .sub file.
    EXPECT_EQ(R.FileNames(), (std::vector<std::string>{D.file("only.idx"), D.file("only.sub")}));
    EXPECT_FALSE(R.Load());
    EXPECT_TRUE(Log.Contains(EVT_ERROR, "subtitle file (" + D.file("only") + ".sub or .idx) is missing"));
}

// A VobSub made by outside tools: units by spumux, re-encoded by ffmpeg's DVD subtitle encoder
// into Matroska, and the IDX and SUB written by mkvextract.
const std::string& ToolVobSub() {
    // The static lambda builds the fixture once per test process. It draws a PNG, has spumux turn
    // it into three units with set positions and times, re-encodes them at 720x576 and extracts
    // the .idx/.sub pair. It throws if spumux makes fewer than three units or if a tool call
    // fails, and returns the base path without an extension.
    static const std::string Base = [] {
        const std::string Dir = test::SttFixtureDir();
        const std::string Png = Dir + "vobsub.png";
        // Transparent, red, black and green.
        test::MakePng(Png, 120, 30, "255*lt(X,60)*gte(X,4)", "255*gte(Y,10)*gte(X,60)", "0", "255*gte(X,4)");
        const auto Units = test::SpumuxUnits(Dir, {{Png, 100, 400, "00:00:00.50", "00:00:01.70"},
                                                   {Png, 300, 100, "00:00:02.00", "00:00:02.40"},
                                                   {Png, 20, 500, "00:00:03.10", "00:00:05.00"}});
        if (Units.size() != 3) throw std::runtime_error("spumux made no units");
        test::RunToolOrThrow({"ffmpeg", "-v", "error", "-y", "-i", Dir + "spumux_out.mpg", "-map", "0:s", "-c:s",
                              "dvdsub", "-s:s", "720x576", Dir + "vobsub.mkv"});
        test::RunToolOrThrow({"mkvextract", "tracks", Dir + "vobsub.mkv", "0:" + Dir + "vobsub.sub"});
        return Dir + "vobsub";
    }();
    return Base;
}

TEST(TSubIdxSubtitleFile, ReadsWhatFfprobeReadsFromAToolMadeVobSub) {
    const std::string Base = ToolVobSub();
    // The packets ffprobe reads are the reference: their PTS, size and file position per unit.
    const auto Packets = test::ProbePackets(Base + ".idx");
    ASSERT_EQ(Packets.size(), 3u);
    TSubIdxSubtitleFile R;
    TSubtitleFrameList L;
    R.SetFiles(Base + ".idx");
    ASSERT_TRUE(R.SetFrameListAndLoad(&L));
    EXPECT_EQ(std::to_string(R.Width()), test::ProbeStreamValue(Base + ".idx", "width"));
    EXPECT_EQ(std::to_string(R.Height()), test::ProbeStreamValue(Base + ".idx", "height"));
    EXPECT_TRUE(R.HasPalette());
    ASSERT_EQ(L.Count(), 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* F = SubFrame(L, int(i));
        EXPECT_EQ(F->Start, Packets[i].Pts) << i;  // the IDX stream's time base is 1 ms
        EXPECT_EQ(int(F->Spu.size()), Packets[i].Size) << i;
        EXPECT_EQ(F->FilePos, Packets[i].Pos) << i;
        TSPUH Spu;
        // Parse must consume exactly the packet size that the probe reported.
        ASSERT_EQ(Spu.Parse(F->Spu.data(), F->Spu.size()), Packets[i].Size);
    }
    // ffprobe's display ends are the units' own display times.
    const auto Frames = test::ProbeSubtitleFrames(Base + ".idx");
    ASSERT_EQ(Frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(SubFrame(L, int(i))->Duration, Frames[i].EndDisplayMs) << i;
}

}  // namespace
}  // namespace orv
