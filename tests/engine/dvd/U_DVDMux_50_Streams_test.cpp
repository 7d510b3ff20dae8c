// VOBs multiplexed from real MPEG-2 video, AC-3 and DTS audio and sub-picture
// units, judged by outside tools: libdvdread reads the navigation packs, ffmpeg
// decodes and demuxes the streams, dvdauthor re-authors the VOB.
#include <gtest/gtest.h>

#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::muxtest;

namespace {

// PAL video, 192 kbit/s AC-3 on stream 0 and two sub-picture units on stream 0.
TFeedList PalFeeds(const TBytes& Audio) {
    TFeedList F;
    AddVideo(F, SplitMpeg2Video(Fixtures().VideoPal), TVideoPlan{});
    AddAudio(F, SplitAc3(Audio), 1, 0, 2880, 3600);
    AddSubpicture(F, MakeSpu(352, 60, 1, 90000), 2, 0, 3600 + 25 * 3600, 90000);
    AddSubpicture(F, MakeSpu(300, 40, 2, 45000), 2, 0, 3600 + 60 * 3600, 45000);
    Finalise(F);
    return F;
}

class DvdMuxStreams : public testing::Test {
protected:
    test::TempDir Dir;
};

// The elementary data of a pack stream with, for every byte, the pack index
// within its VOBU (the navigation pack being 0).
struct TIndexedPayload {
    TBytes Data;
    std::vector<int> PackInVobu;
    std::vector<int> Vobu;
};

TIndexedPayload Indexed(const std::vector<TPack>& Packs, int Id) {
    TIndexedPayload R;
    int Vobu = -1, Index = 0;
    for (const TPack& K : Packs) {
        if (K.Nav) {
            ++Vobu;
            Index = 0;
        }
        for (const TPes& E : K.Pes) {
            const int Key = E.StreamId == 0xBD ? E.SubId : E.StreamId;
            if (Key != Id) continue;
            R.Data.insert(R.Data.end(), E.Payload.begin(), E.Payload.end());
            R.PackInVobu.insert(R.PackInVobu.end(), E.Payload.size(), Index);
            R.Vobu.insert(R.Vobu.end(), E.Payload.size(), Vobu);
        }
        ++Index;
    }
    return R;
}

TEST_F(DvdMuxStreams, PalVideoAc3AndSubpicturesPassEveryOutsideCheck) {
    REQUIRE_FIXTURES();
    ORV_REQUIRE_TOOL("dvdauthor");
    TFeedList F = PalFeeds(Fixtures().Ac3);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Ac3}, 1, 4000000), F);
    const std::string Path = Dir.file("VTS_01_1.VOB");
    WriteBytes(Path, R->Vob);

    EXPECT_EQ(Joined(CheckVob(R->Vob)), "");
    EXPECT_EQ(FfmpegDecodeErrors(Path), "");
    EXPECT_TRUE(FfmpegExtract(Path, "0:v", "mpeg2video") == Fixtures().VideoPal) << "video payload differs";
    EXPECT_TRUE(FfmpegExtract(Path, "0:a", "ac3") == Fixtures().Ac3) << "audio payload differs";
    const std::string Report = DvdauthorReport(Path, Dir.str(), true);
    EXPECT_EQ(Joined(DvdauthorComplaints(Report)), "") << Report;
    const std::vector<TPack> Packs = ParseProgramStream(R->Vob);
    TBytes Spus = MakeSpu(352, 60, 1, 90000);
    const TBytes Second = MakeSpu(300, 40, 2, 45000);
    Spus.insert(Spus.end(), Second.begin(), Second.end());
    EXPECT_TRUE(StreamPayload(Packs, 0x20) == Spus) << "sub-picture payload differs";
}

// What the collection records matches what was written.
TEST_F(DvdMuxStreams, CollectionDescribesTheWrittenVob) {
    REQUIRE_FIXTURES();
    TFeedList F = PalFeeds(Fixtures().Ac3);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Ac3}, 1, 4000000), F);
    const std::vector<TPack> Packs = ParseProgramStream(R->Vob);
    std::vector<std::int64_t> NavSectors;
    std::int64_t AudioPacks = 0, SpuPacks = 0;
    for (const TPack& K : Packs) {
        if (K.Nav) NavSectors.push_back(K.Sector);
        for (const TPes& E : K.Pes) {
            AudioPacks += E.SubId == 0x80;
            SpuPacks += E.SubId == 0x20;
        }
    }
    const TVobuCollection& C = R->Collection;
    ASSERT_EQ(static_cast<std::size_t>(C.Count()), NavSectors.size());
    for (int i = 0; i < C.Count(); ++i) EXPECT_EQ(C[i].FirstSector, NavSectors[static_cast<std::size_t>(i)]);
    EXPECT_EQ(C.LastSector(), Packs.size() - 1);
    EXPECT_EQ(C.BytesWritten, static_cast<std::int64_t>(R->Vob.size()));
    EXPECT_EQ(C.AudioPacks, AudioPacks);
    EXPECT_EQ(C.SubpicturePacks, SpuPacks);
    EXPECT_EQ(C.AudioStreamCount(), 1);
    EXPECT_EQ(C.AudioAttributes(0)[2], 'e');
    EXPECT_EQ(C.SubpictureCount(), 1);
    EXPECT_EQ(C.SubpictureAttributes(0)[2], 'd');
    ASSERT_EQ(C.Cells.Count(), 1);
    EXPECT_EQ(C.Cells[0].FirstSector, 0u);
    EXPECT_EQ(C.Cells[0].LastSector, Packs.size() - 1);
    EXPECT_EQ(C.Cells[0].VobuCount, C.Count());
    EXPECT_EQ(C.Cells[0].StartPts, 3600);
    EXPECT_EQ(C.Cells[0].Duration, C[C.Count() - 1].EndPts - C[0].StartPts);
    EXPECT_EQ(C[0].StartPts, 3600);
    for (int i = 1; i < C.Count(); ++i) EXPECT_EQ(C[i].StartPts, C[i - 1].EndPts) << i;
    // The last unit ends with its last picture (the 100th), though the last audio
    // frame, which starts before that, ends a picture later.
    EXPECT_EQ(C[C.Count() - 1].EndPts, 3600 + 100 * 3600);
    EXPECT_EQ(3600 + (3600 + 124 * 2880 + 2880), 3600 + 101 * 3600);
    EXPECT_EQ(C.DurationMs(), C[C.Count() - 1].EndPts / 90);
    EXPECT_EQ(C.OverflowCount, 0);
}

// Reference end addresses name the pack in which the picture after each of the
// first three I or P pictures begins; A_SYNCA the VOBU's first audio pack;
// SP_SYNCA the VOBU of the latest sub-picture unit before the VOBU.
TEST_F(DvdMuxStreams, NavigationPacksPointAtPicturesAudioAndSubpictures) {
    REQUIRE_FIXTURES();
    ORV_REQUIRE(DvdreadAvailable(), "libdvdread is missing");
    TFeedList F = PalFeeds(Fixtures().Ac3);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Ac3}, 1, 4000000), F);
    const std::vector<TPack> Packs = ParseProgramStream(R->Vob);
    const std::vector<TNavRead> Navs = ReadNavPacks(R->Vob);
    const TIndexedPayload Video = Indexed(Packs, 0xE0);

    // Pictures per VOBU: (type, pack of the first byte of the picture start code).
    std::vector<std::vector<std::pair<int, int>>> Pictures(Navs.size());
    for (std::size_t i = 0; i + 5 < Video.Data.size(); ++i)
        if (Video.Data[i] == 0 && Video.Data[i + 1] == 0 && Video.Data[i + 2] == 1 && Video.Data[i + 3] == 0)
            Pictures[static_cast<std::size_t>(Video.Vobu[i])].push_back({(Video.Data[i + 5] >> 3) & 7, Video.PackInVobu[i]});
    for (std::size_t v = 0; v < Navs.size(); ++v) {
        std::uint32_t Want[3] = {};
        int K = 0;
        const auto& P = Pictures[v];
        for (std::size_t i = 0; i + 1 < P.size() && i + 1 < 16 && K < 3; ++i)
            if (P[i].first == 1 || P[i].first == 2) Want[K++] = static_cast<std::uint32_t>(P[i + 1].second);
        EXPECT_EQ(Navs[v].Ref[0], Want[0]) << "VOBU " << v;
        EXPECT_EQ(Navs[v].Ref[1], Want[1]) << "VOBU " << v;
        EXPECT_EQ(Navs[v].Ref[2], Want[2]) << "VOBU " << v;
    }

    std::vector<int> FirstAudio(Navs.size(), 0);
    std::vector<bool> HasUnit(Navs.size(), false);
    int Vobu = -1, Index = 0;
    for (const TPack& K : Packs) {
        if (K.Nav) ++Vobu, Index = 0;
        for (const TPes& E : K.Pes) {
            if (E.SubId == 0x80 && FirstAudio[static_cast<std::size_t>(Vobu)] == 0)
                FirstAudio[static_cast<std::size_t>(Vobu)] = Index;
            if (E.SubId == 0x20 && E.HasPts) HasUnit[static_cast<std::size_t>(Vobu)] = true;
        }
        ++Index;
    }
    int LatestUnit = -1;
    for (std::size_t v = 0; v < Navs.size(); ++v) {
        EXPECT_EQ(Navs[v].ASync[0], FirstAudio[v]) << "VOBU " << v;
        EXPECT_EQ(Navs[v].ASync[1], 0) << "VOBU " << v;
        const std::uint32_t Want =
            LatestUnit < 0 ? 0x7FFFFFFFu
                           : 0x80000000u | static_cast<std::uint32_t>(Navs[v].Sector - Navs[static_cast<std::size_t>(LatestUnit)].Sector);
        EXPECT_EQ(Navs[v].SpSync[0], Want) << "VOBU " << v;
        EXPECT_EQ(Navs[v].SpSync[1], 0u);
        if (HasUnit[v]) LatestUnit = static_cast<int>(v);
    }
}

// 640 kbit/s AC-3 frames (2560 bytes) are longer than a pack: they are split
// over packs, and every pack states the frames that begin in it.
TEST_F(DvdMuxStreams, Ac3FramesLongerThanAPackAreSplitAcrossPacks) {
    REQUIRE_FIXTURES();
    ORV_REQUIRE_TOOL("dvdauthor");
    const std::vector<TBytes> Frames = SplitAc3(Fixtures().Ac3Big);
    ASSERT_EQ(Frames.at(0).size(), 2560u);
    TFeedList F = PalFeeds(Fixtures().Ac3Big);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Ac3}, 1, 4000000), F);
    const std::string Path = Dir.file("VTS_01_1.VOB");
    WriteBytes(Path, R->Vob);
    EXPECT_EQ(Joined(CheckVob(R->Vob)), "");
    EXPECT_EQ(FfmpegDecodeErrors(Path), "");
    EXPECT_TRUE(FfmpegExtract(Path, "0:a", "ac3") == Fixtures().Ac3Big) << "audio payload differs";
    const std::string Report = DvdauthorReport(Path, Dir.str(), true);
    EXPECT_EQ(Joined(DvdauthorComplaints(Report)), "") << Report;

    // Frame starts in the stream against the sub-headers and time stamps.
    const std::vector<TPack> Packs = ParseProgramStream(R->Vob);
    std::int64_t Pos = 0, Offset = -1;
    std::size_t NextFrame = 0;
    for (const TPack& K : Packs)
        for (const TPes& E : K.Pes) {
            if (E.SubId != 0x80) continue;
            const std::int64_t End = Pos + static_cast<std::int64_t>(E.Payload.size());
            int Count = 0, First = -1;
            const std::size_t FirstFrame = NextFrame;
            while (NextFrame < Frames.size() && static_cast<std::int64_t>(NextFrame) * 2560 < End) {
                if (First < 0) First = static_cast<int>(static_cast<std::int64_t>(NextFrame) * 2560 - Pos);
                ++Count;
                ++NextFrame;
            }
            EXPECT_EQ(E.FrameCount, Count) << "sector " << K.Sector;
            EXPECT_EQ(E.FirstAccess, First < 0 ? 0 : First + 1) << "sector " << K.Sector;
            EXPECT_EQ(E.HasPts, Count > 0) << "sector " << K.Sector;
            if (Count > 0) {
                const std::int64_t FramePts = 3600 + static_cast<std::int64_t>(FirstFrame) * 2880;
                if (Offset < 0) Offset = E.Pts - FramePts;
                EXPECT_EQ(E.Pts - FramePts, Offset) << "sector " << K.Sector;
            }
            Pos = End;
        }
    EXPECT_EQ(NextFrame, Frames.size());
}

TEST_F(DvdMuxStreams, DtsFramesOfDvdSizesAreCarried) {
    REQUIRE_FIXTURES();
    TFeedList F;
    AddVideo(F, SplitMpeg2Video(Fixtures().VideoPal), TVideoPlan{});
    AddAudio(F, SplitDts(Fixtures().Dts2012), 1, 0, 960, 3600);
    Finalise(F);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Dts}, 0), F);
    const std::string Path = Dir.file("VTS_01_1.VOB");
    WriteBytes(Path, R->Vob);
    EXPECT_EQ(Joined(CheckVob(R->Vob)), "");
    EXPECT_EQ(FfmpegDecodeErrors(Path), "");
    EXPECT_TRUE(FfmpegExtract(Path, "0:a", "dts") == Fixtures().Dts2012) << "DTS payload differs";
    EXPECT_TRUE(R->Log.empty());
    EXPECT_EQ(R->Collection.Audio(0).CodingMode, AudioCodingDts);
}

// MPEG audio travels in its own stream C0+n, without a sub-header.
TEST_F(DvdMuxStreams, MpegAudioIsCarriedInItsOwnStream) {
    REQUIRE_FIXTURES();
    ORV_REQUIRE_TOOL("dvdauthor");
    const std::vector<TBytes> Frames = SplitMpegAudio(Fixtures().Mp2);
    ASSERT_EQ(Frames.at(0).size(), 1152u);
    TFeedList F;
    AddVideo(F, SplitMpeg2Video(Fixtures().VideoPal), TVideoPlan{});
    AddAudio(F, Frames, 1, 0, 2160, 3600);
    Finalise(F);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::MpegAudio}, 0), F);
    const std::string Path = Dir.file("VTS_01_1.VOB");
    WriteBytes(Path, R->Vob);
    EXPECT_EQ(Joined(CheckVob(R->Vob)), "");
    EXPECT_EQ(FfmpegDecodeErrors(Path), "");
    EXPECT_TRUE(FfmpegExtract(Path, "0:a", "mp2") == Fixtures().Mp2) << "audio payload differs";
    EXPECT_TRUE(StreamPayload(ParseProgramStream(R->Vob), 0xC0) == Fixtures().Mp2);
    EXPECT_EQ(R->Collection.Audio(0).CodingMode, AudioCodingMpeg);
    const std::string Report = DvdauthorReport(Path, Dir.str(), true);
    EXPECT_EQ(Joined(DvdauthorComplaints(Report)), "") << Report;
}

// DTS frames of 1008 bytes fit no DVD pack layout: they are left out, and the
// log says so instead of losing them silently.
TEST_F(DvdMuxStreams, DtsFramesOfOtherSizesAreReported) {
    REQUIRE_FIXTURES();
    const std::vector<TBytes> Frames = SplitDts(Fixtures().Dts1008);
    ASSERT_EQ(Frames.at(0).size(), 1008u);
    TFeedList F;
    AddVideo(F, SplitMpeg2Video(Fixtures().VideoPal), TVideoPlan{});
    AddAudio(F, Frames, 1, 0, 960, 3600);
    Finalise(F);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Dts}, 0), F);
    EXPECT_TRUE(StreamPayload(ParseProgramStream(R->Vob), 0x88).empty());
    ASSERT_EQ(R->Log.size(), 2u);
    EXPECT_NE(R->Log[0].find("1008 bytes"), std::string::npos) << R->Log[0];
    EXPECT_NE(R->Log[1].find(std::to_string(Frames.size()) + " frames"), std::string::npos) << R->Log[1];
}

// Every VOB has its own clock: SCR restarts at 0, the P-STD fields are sent
// again, and no pack of the later VOB carries a clock ahead of its time stamps.
TEST_F(DvdMuxStreams, EveryVobRunsOnItsOwnClock) {
    REQUIRE_FIXTURES();
    ORV_REQUIRE_TOOL("dvdauthor");
    TFeedList F;
    TVideoPlan Plan;
    Plan.VobFrom[45] = 2;
    AddVideo(F, SplitMpeg2Video(Fixtures().VideoPal), Plan);
    AddAudio(F, SplitAc3(Fixtures().Ac3), 1, 0, 2880, 3600);
    Finalise(F);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Ac3}, 0), F);
    EXPECT_EQ(Joined(CheckVob(R->Vob)), "");

    const std::vector<TPack> Packs = ParseProgramStream(R->Vob);
    EXPECT_TRUE(StreamPayload(Packs, 0xE0) == Fixtures().VideoPal);
    EXPECT_TRUE(StreamPayload(Packs, 0x80) == Fixtures().Ac3);
    ASSERT_EQ(R->Collection.Cells.Count(), 2);
    const std::size_t Vob2 = R->Collection.Cells[1].FirstSector;
    EXPECT_EQ(R->Collection.Cells[1].VobId, 2);
    EXPECT_GT(R->Collection.Cells[1].VobStartDts, 90000) << "the second VOB should start well into the title";
    ASSERT_LT(Vob2, Packs.size());
    EXPECT_TRUE(Packs[Vob2].Nav);
    EXPECT_EQ(Packs[Vob2].ScrBase, 0);
    bool VideoPstd = false, AudioPstd = false, SeenVideo = false, SeenAudio = false;
    for (std::size_t k = Vob2; k < Packs.size(); ++k)
        for (const TPes& E : Packs[k].Pes) {
            if (E.StreamId == 0xE0 && !SeenVideo) SeenVideo = true, VideoPstd = E.Pstd;
            if (E.SubId == 0x80 && !SeenAudio) SeenAudio = true, AudioPstd = E.Pstd;
            if (E.HasPts) {
                EXPECT_LT(E.Pts, 90000 * 10) << "sector " << k << ": stamp outside the VOB's time base";
            }
        }
    EXPECT_TRUE(VideoPstd);
    EXPECT_TRUE(AudioPstd);

    // Each VOB on its own is a sound program stream for the outside tools.
    const TBytes First(R->Vob.begin(), R->Vob.begin() + static_cast<std::ptrdiff_t>(Vob2 * 2048));
    const TBytes Later(R->Vob.begin() + static_cast<std::ptrdiff_t>(Vob2 * 2048), R->Vob.end());
    int n = 0;
    for (const TBytes* Part : {&First, &Later}) {
        const std::string Path = Dir.file("vob" + std::to_string(++n) + ".vob");
        WriteBytes(Path, *Part);
        EXPECT_EQ(FfmpegDecodeErrors(Path), "") << Path;
        const std::string Report = DvdauthorReport(Path, Dir.str() + std::to_string(n), true);
        EXPECT_EQ(Joined(DvdauthorComplaints(Report)), "") << Report;
    }
}

// A new cell id at an I picture starts a cell: the neighbour pointers stop at
// its border and the elapsed time starts again.
TEST_F(DvdMuxStreams, CellsSplitTheVobuChain) {
    REQUIRE_FIXTURES();
    TFeedList F;
    TVideoPlan Plan;
    Plan.CellFrom[30] = 2;
    AddVideo(F, SplitMpeg2Video(Fixtures().VideoPal), Plan);
    AddAudio(F, SplitAc3(Fixtures().Ac3), 1, 0, 2880, 3600);
    Finalise(F);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Ac3}, 0), F);
    EXPECT_EQ(Joined(CheckVob(R->Vob)), "");  // pointers end at the cell border
    const TVobuCollection& C = R->Collection;
    ASSERT_EQ(C.Cells.Count(), 2);
    EXPECT_EQ(C.Cells[0].CellId, 1);
    EXPECT_EQ(C.Cells[1].CellId, 2);
    EXPECT_EQ(C.Cells[1].VobId, 1);
    EXPECT_EQ(C.Cells[0].LastSector + 1, C.Cells[1].FirstSector);
    EXPECT_EQ(C.Cells[0].VobuCount + C.Cells[1].VobuCount, C.Count());
    EXPECT_EQ(C.Cells[0].Duration, C.Cells[1].StartPts - C.Cells[0].StartPts);
    const std::vector<TNavRead> Navs = ReadNavPacks(R->Vob);
    for (const TNavRead& N : Navs)
        if (N.Sector == C.Cells[1].FirstSector) {
            EXPECT_EQ(N.CellId, 2);
            EXPECT_EQ(std::vector<int>(N.EEltm, N.EEltm + 4), (std::vector<int>{0, 0, 0, 0x40}));
            EXPECT_EQ(std::vector<int>(N.CEltm, N.CEltm + 4), (std::vector<int>{0, 0, 0, 0x40}));
        }
}

// Time stamps beyond the 33 bits of the DVD clock are written modulo 2^33 and counted
// in the collection, for the driver to report; an ordinary title counts none.
TEST_F(DvdMuxStreams, StampsPastTheClockRangeAreCounted) {
    REQUIRE_FIXTURES();
    TFeedList Plain = PalFeeds(Fixtures().Ac3);
    auto R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Ac3}, 1, 4000000), Plain);
    EXPECT_EQ(R->Collection.OutOfRangeStamps, 0);

    TFeedList F;
    AddVideo(F, SplitMpeg2Video(Fixtures().VideoPal), TVideoPlan{});
    AddAudio(F, SplitAc3(Fixtures().Ac3), 1, 0, 2880, 3600);
    // A sub-picture unit two seconds before the video's start: its PTS falls below the
    // clock's start. (One 26.5 hours on would come after the last picture and be left out.)
    AddSubpicture(F, MakeSpu(352, 60, 1, 90000), 2, 0, 3600 - 2 * 90000, 90000);
    Finalise(F);
    R = MuxToMemory(Dir.str(), MakeSetup("", {TDvdAudioCodec::Ac3}, 1, 4000000), F);
    EXPECT_EQ(R->Collection.OutOfRangeStamps, 1);
}

}  // namespace
