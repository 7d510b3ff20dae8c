// The multiplexer as the "dvd_mux" output of the reader/writer layer, writing
// through the library's byte I/O into the VOB parts of a file set: streams and
// languages taken from the output context, NTSC timing, appended runs, and
// failures of the byte writer reported as failures.
#include <gtest/gtest.h>

#include "engine/files/U_FileFog.h"
#include "engine/dvd/U_DVDMux_50_Format.h"
#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvStreamIO.h"
#include "tests/engine/dvd/U_DVDMux_50_TestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::muxtest;

namespace {

class DvdMuxOutput : public testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        ORV_REQUIRE(LoadAvLibraries(Msg), Msg);
        RegisterDvdMux();
    }

    // An output with a video, an AC-3 and a sub-picture stream, its url set.
    std::unique_ptr<TAvOutput> MakeOutput(const std::string& Url) {
        auto Out = TAvOutput::Create("dvd_mux");
        if (!Out) return nullptr;
        AVFormatContext* C = Out->Context();
        AVStream* V = AvFormat.avformat_new_stream(C, nullptr);
        V->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        V->codecpar->codec_id = AV_CODEC_ID_MPEG2VIDEO;
        AVStream* A = AvFormat.avformat_new_stream(C, nullptr);
        A->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        A->codecpar->codec_id = AV_CODEC_ID_AC3;
        A->codecpar->sample_rate = 48000;
        AvUtil.av_channel_layout_default(&A->codecpar->ch_layout, 2);
        A->id = 0x80;
        AvUtil.av_dict_set(&A->metadata, "language", "fra", 0);
        AVStream* S = AvFormat.avformat_new_stream(C, nullptr);
        S->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        S->codecpar->codec_id = AV_CODEC_ID_DVD_SUBTITLE;
        AvUtil.av_dict_set(&S->metadata, "language", "GER", 0);
        C->url = AvUtil.av_strdup(Url.c_str());
        return Out;
    }

    // Every packet through the output; the first result that is not 0.
    static int WriteAll(TAvOutput& Out, TFeedList& Feeds) {
        for (TFeed& F : Feeds) {
            TAvPacketPtr P = MakeAvPacket();
            P->data = F.Data.data();
            P->size = static_cast<int>(F.Data.size());
            P->pts = F.Packet.Pts;
            P->dts = F.Packet.Dts;
            P->duration = F.Packet.Duration;
            P->stream_index = F.Packet.StreamIndex;
            P->opaque = &F.Info;
            const int R = Out.WritePacket(P.get());
            P->data = nullptr;
            P->size = 0;
            if (R != 0) return R;
        }
        return 0;
    }

    TFeedList NtscFeeds() {
        TFeedList F;
        TVideoPlan Plan;
        Plan.FrameDuration = 3003;
        AddVideo(F, SplitMpeg2Video(Fixtures().VideoNtsc), Plan);
        AddAudio(F, SplitAc3(Fixtures().Ac3), 1, 0, 2880, 3003);
        AddSubpicture(F, MakeSpu(320, 50, 7, 60000), 2, 0, 3003 + 20 * 3003, 60000);
        Finalise(F);
        return F;
    }

    test::TempDir Dir;
    std::vector<std::string> Log;
    std::vector<TSeverity> Severities;
    TLogFmtEvent Logger = [this](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
        Log.push_back(Format(Fmt, Args));
        Severities.push_back(S);
    };
};

TEST_F(DvdMuxOutput, FormatRecord) {
    const TDvdMuxFormat& F = DvdMuxFormat();
    EXPECT_EQ(F.Name(), "dvd_mux");
    EXPECT_EQ(F.LongName(), "DVD player compliant PS format (VOB)");
    EXPECT_EQ(F.MimeType(), "video/vob");
    EXPECT_EQ(F.Extensions(), "vob");
    EXPECT_EQ(F.VideoCodec(), AV_CODEC_ID_MPEG2VIDEO);
    EXPECT_EQ(F.AudioCodec(), AV_CODEC_ID_MP2);
    EXPECT_FALSE(RegisterDvdMux()) << "registered once";
    auto Out = TAvOutput::Create("dvd_mux");
    ASSERT_NE(Out, nullptr);
    EXPECT_TRUE(Out->IsOwn());
}

// NTSC through the library's output context into two VOB parts of a file set.
TEST_F(DvdMuxOutput, NtscTitleSetIntoVobParts) {
    REQUIRE_FIXTURES();
    ORV_REQUIRE_TOOL("dvdauthor");
    TFileCluster Set;
    Set.AddFile(Dir.file("VTS_01_1.VOB"), 100 * 2048);
    Set.AddFile(Dir.file("VTS_01_2.VOB"), VobPartLimit);
    auto Stream = Set.OpenRWStream();
    TAvStreamIO Io(*Stream, true, AvOutputBufferSize);
    auto Out = MakeOutput(Dir.file("VTS_01_1.VOB"));
    ASSERT_NE(Out, nullptr);
    Out->Context()->pb = Io.Context();
    Out->Context()->duration = 3000000;
    TVobuCollection Collection;
    ASSERT_EQ(DvdMuxSetParameters(*Out, {"ntsc", &Collection, {}, Logger, {}}), 0);
    ASSERT_EQ(Out->WriteHeader(), 0) << Joined(Log);
    TFeedList F = NtscFeeds();
    ASSERT_EQ(WriteAll(*Out, F), 0) << Joined(Log);
    ASSERT_EQ(Out->WriteTrailer(), 0) << Joined(Log);
    Stream.reset();

    const TBytes Part1 = ReadBytes(Dir.file("VTS_01_1.VOB"));
    TBytes Vob = Part1;
    const TBytes Part2 = ReadBytes(Dir.file("VTS_01_2.VOB"));
    Vob.insert(Vob.end(), Part2.begin(), Part2.end());
    EXPECT_EQ(Part1.size(), 100u * 2048);
    EXPECT_EQ(Joined(CheckVob(Vob)), "");
    EXPECT_EQ(Collection.BytesWritten, static_cast<std::int64_t>(Vob.size()));
    EXPECT_EQ(Collection.AudioAttributes(0)[2], 'f');
    EXPECT_EQ(Collection.AudioAttributes(0)[3], 'r');
    EXPECT_EQ(Collection.AudioAttributes(0)[1], 1);  // 2 channels
    EXPECT_EQ(Collection.SubpictureAttributes(0)[2], 'd');
    // The sound runs on after the 100 NTSC pictures: the title ends with them, and the
    // multiplexer says how much sound it left out (31 frames of 32 ms).
    EXPECT_EQ(Log, std::vector<std::string>{
                       "31 packets of sound or sub-pictures after the last picture were left out (0.992 s of sound)"});
    EXPECT_EQ(Severities, std::vector<TSeverity>{EVT_WARNING});

    const std::vector<TNavRead> Navs = ReadNavPacks(Vob);
    ASSERT_FALSE(Navs.empty());
    EXPECT_EQ(Navs[0].EEltm[3], 0xC0) << "frame rate bits of a 30-frame time";
    EXPECT_EQ(Navs[0].SPtm - Navs[0].VobVStart, 0u);
    EXPECT_EQ(Navs[0].VobVEnd - Navs[0].VobVStart, 3000000u * 90 / 1000);
    const std::int64_t Offset = Navs[0].VobVStart - 3003;
    EXPECT_GE(Offset, 1501);
    EXPECT_LE(Offset, 6 * 3003);
    const std::string Path = Dir.file("whole.vob");
    WriteBytes(Path, Vob);
    EXPECT_EQ(FfmpegDecodeErrors(Path), "");
    EXPECT_TRUE(FfmpegExtract(Path, "0:v", "mpeg2video") == Fixtures().VideoNtsc);
    const std::string Report = DvdauthorReport(Path, Dir.str(), false);
    EXPECT_EQ(Joined(DvdauthorComplaints(Report)), "") << Report;
}

// A second run appends its VOB to the same VOB parts and collection, as the
// menu encoder does: sector numbers carry on where the first run ended.
TEST_F(DvdMuxOutput, SecondRunAppendsToTheSameParts) {
    REQUIRE_FIXTURES();
    TFileCluster Set;
    Set.AddFile(Dir.file("VIDEO_TS.VOB"), VobPartLimit);
    TVobuCollection Collection;
    std::uint32_t FirstRunSectors = 0;
    for (std::uint16_t VobId : {1, 2}) {
        auto Stream = Set.OpenRWStream();
        TDvdMultiplexer Mux;
        Mux.SetParameters("pal", &Collection);
        Mux.WriteHeader(*Stream, MakeSetup(Dir.file("VIDEO_TS.VOB"), {}, 0));
        TFeedList F;
        TVideoPlan Plan;
        Plan.VobFrom[0] = VobId;
        AddVideo(F, SplitMpeg2Video(Fixtures().VideoPal), Plan);
        Finalise(F);
        Feed(Mux, F);
        Mux.WriteTrailer();
        if (VobId == 1) FirstRunSectors = Collection.LastSector() + 1;
    }
    const TBytes Vob = ReadBytes(Dir.file("VIDEO_TS.VOB"));
    EXPECT_EQ(Joined(CheckVob(Vob)), "");
    ASSERT_EQ(Collection.Cells.Count(), 2);
    EXPECT_EQ(Collection.Cells[1].VobId, 2);
    EXPECT_EQ(Collection.Cells[1].FirstSector, FirstRunSectors);
    EXPECT_EQ(Collection.LastSector() + 1, Vob.size() / 2048);
    EXPECT_EQ(Collection.BytesWritten, static_cast<std::int64_t>(Vob.size()));
}

// A stream the DVD cannot carry and a byte writer that fails are errors of the
// operation, with the reason in the log.
TEST_F(DvdMuxOutput, FailuresAreReportedAsFailures) {
    REQUIRE_FIXTURES();
    {
        // Output that is not a whole number of sectors.
        TMemoryStream Odd;
        Odd.SetSize(1000);
        TAvStreamIO Io(Odd, true, AvOutputBufferSize);
        auto Out = MakeOutput(Dir.file("VTS_01_1.VOB"));
        Out->Context()->pb = Io.Context();
        DvdMuxSetParameters(*Out, {"pal", nullptr, {}, Logger, {}});
        EXPECT_LT(Out->WriteHeader(), 0);
        ASSERT_EQ(Log.size(), 1u);
        EXPECT_NE(Log[0].find("1000 bytes"), std::string::npos) << Log[0];
    }
    Log.clear();
    {
        // A disk that fills up after 64 KiB.
        class TFullDisk : public TMemoryStream {
        public:
            std::int64_t Write(const void* B, std::int64_t N) override {
                if (Size() + N > 65536) throw std::runtime_error("disk full");
                return TMemoryStream::Write(B, N);
            }
        } Disk;
        TAvStreamIO Io(Disk, true, 16384);
        auto Out = MakeOutput(Dir.file("VTS_01_1.VOB"));
        Out->Context()->pb = Io.Context();
        TVobuCollection Collection;
        DvdMuxSetParameters(*Out, {"ntsc", &Collection, {}, Logger, {}});
        ASSERT_EQ(Out->WriteHeader(), 0);
        TFeedList F = NtscFeeds();
        int R = WriteAll(*Out, F);
        if (R == 0) R = Out->WriteTrailer();
        EXPECT_LT(R, 0);
        ASSERT_FALSE(Log.empty());
        EXPECT_NE(Log[0].find("Cannot write the VOB output"), std::string::npos) << Log[0];
    }
    Log.clear();
    {
        // An audio codec no DVD carries.
        TMemoryStream W;
        TAvStreamIO Io(W, true, AvOutputBufferSize);
        auto Out = MakeOutput(Dir.file("VTS_01_1.VOB"));
        Out->Context()->streams[1]->codecpar->codec_id = AV_CODEC_ID_AAC;
        Out->Context()->pb = Io.Context();
        DvdMuxSetParameters(*Out, {"ntsc", nullptr, {}, Logger, {}});
        ASSERT_EQ(Out->WriteHeader(), 0);
        TFeedList F = NtscFeeds();
        int R = WriteAll(*Out, F);
        if (R == 0) R = Out->WriteTrailer();
        EXPECT_LT(R, 0);
        ASSERT_FALSE(Log.empty());
        EXPECT_NE(Log[0].find("aac"), std::string::npos) << Log[0];
    }
}

}  // namespace
