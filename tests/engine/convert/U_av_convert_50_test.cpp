// Conversions of small clips on the worker thread, judged by ffprobe and ffmpeg:
// PAL output with its events, time stamps in display order, NTSC film with pulldown,
// audio carried or re-encoded, down-mix, delayed audio, removed gaps, failures.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "tests/support/AvTestSupport.h"
#include "tests/engine/convert/U_av_convert_50_TestSupport.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::convtest;
namespace fs = std::filesystem;

namespace {

class Conversion : public ::testing::Test {
protected:
    void SetUp() override {
        std::string msg;
        ASSERT_TRUE(test::EnsureAvLoaded(&msg)) << msg;
        Conv = MakeConverter(Dir.str(), Rec);
    }
    std::string Vob(int Ts = 1, int Part = 1) const {
        return Dir.str() + Format("VIDEO_TS/VTS_%.2d_%d.VOB", {Ts, Part});
    }
    std::string Ifo(const std::string& Name) const { return Dir.str() + "VIDEO_TS/" + Name; }

    test::TempDir Dir;
    TRecorder Rec;
    std::unique_ptr<AvConverter> Conv;
};

TEST_F(Conversion, PalClipBecomesADvdTitleSet) {
    AddClip(*Conv, Clip("pal.mkv"));
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();

    // What the VOB holds, as ffprobe sees it.
    const auto S = ProbeStreams(Vob());
    ASSERT_EQ(S.size(), 2u) << StreamsText(S);
    EXPECT_EQ(S[0].at("codec_name"), "mpeg2video");
    EXPECT_EQ(S[0].at("width"), "720");
    EXPECT_EQ(S[0].at("height"), "576");
    EXPECT_EQ(S[0].at("r_frame_rate"), "25/1");
    EXPECT_EQ(S[0].at("display_aspect_ratio"), "4:3");
    EXPECT_EQ(S[1].at("codec_name"), "ac3");
    EXPECT_EQ(S[1].at("sample_rate"), "48000");
    EXPECT_EQ(S[1].at("channels"), "2");
    EXPECT_EQ(DecodeErrors(Vob()), "");
    // 2.4 s of pictures and of sound (the 44.1 kHz source resampled).
    EXPECT_NEAR(DecodedSeconds(Vob(), "v"), 2.4, 0.1);
    EXPECT_NEAR(DecodedSeconds(Vob(), "a"), 2.4, 0.1);

    // Events: start and finish once through the main-thread executor, the title set,
    // the format, progress after key frames, a status line per written frame.
    EXPECT_EQ(Rec.Starts, 1);
    EXPECT_EQ(Rec.Finishes, 1);
    EXPECT_EQ(Rec.MainCalls, 2);
    EXPECT_NE(Rec.FinishThread, std::this_thread::get_id());
    EXPECT_EQ(Rec.Titlesets, std::vector<int>{1});
    ASSERT_EQ(Rec.Formats.size(), 1u);
    EXPECT_EQ(Rec.Formats[0], (std::vector<int>{720, 576, 4, 3, 25}));
    ASSERT_FALSE(Rec.Progress.empty());
    for (const auto& P : Rec.Progress) {
        EXPECT_LE(P[0], P[2]);
        EXPECT_EQ(P[1], P[2]);
    }
    ASSERT_FALSE(Rec.Status.empty());
    EXPECT_EQ(Rec.Status.back().rfind("Encoding frame ", 0), 0u) << Rec.Status.back();
    EXPECT_NE(Rec.Status.back().find("average video bitrate"), std::string::npos);
    EXPECT_TRUE(Rec.Has("PAL 25 FPS output format set automatically"));
    EXPECT_TRUE(Rec.Has("Fullscreen (4:3) set automatically"));
    // 352x288 of square pixels is narrower than 4:3: scaled between side bands.
    EXPECT_TRUE(Rec.Has("Padded source image : Left 24, Top 0, Right 24, Bottom 0")) << Rec.All();
    EXPECT_FALSE(Conv->Running.load());
    EXPECT_FALSE(Conv->HasWorker());

    // The multiplexer's record of the title set and the navigation files.
    const TVobuCollection& V = *Conv->Titlesets[0].VobuCollection;
    EXPECT_GT(V.Count(), 0);
    EXPECT_GE(V.Cells.Count(), 1);
    EXPECT_EQ(V.FrameRate(), 25);
    EXPECT_FALSE(V.Wide);
    EXPECT_FALSE(V.Pulldown);
    EXPECT_TRUE(V.Audio(0).Present);
    EXPECT_TRUE(fs::exists(Ifo("VIDEO_TS.IFO")));
    EXPECT_TRUE(fs::exists(Ifo("VTS_01_0.IFO")));
    EXPECT_TRUE(fs::exists(Ifo("VTS_01_0.BUP")));
    EXPECT_FALSE(fs::exists(Ifo("Muxer.Tmp")));
    // Every encoder option given by name was taken.
    EXPECT_FALSE(Rec.Has("encoder option")) << Rec.All();
}

TEST_F(Conversion, PicturesAreStampedInDisplayOrder) {
    AddClip(*Conv, Clip("pal.mkv"));
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    const TFrameTimes T = ProbeVideoFrames(Vob());
    ASSERT_EQ(T.Pts.size(), 60u) << Rec.All();
    // With two B pictures per anchor, the decoded pictures come out in display order
    // one frame (3600 ticks) apart: decode order never leaks into display times.
    std::int64_t Last = TFrameTimes::Unknown;
    size_t LastIndex = 0, Known = 0;
    for (size_t i = 0; i < T.Pts.size(); ++i) {
        if (T.Pts[i] == TFrameTimes::Unknown) continue;
        ++Known;
        if (Last != TFrameTimes::Unknown) {
            EXPECT_EQ(T.Pts[i] - Last, 3600 * static_cast<std::int64_t>(i - LastIndex)) << "picture " << i;
        }
        Last = T.Pts[i];
        LastIndex = i;
    }
    EXPECT_GE(Known, 50u);
}

TEST_F(Conversion, FilmSourceGetsNtscPulldown) {
    AddClip(*Conv, Clip("film.mkv"));
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    const auto S = ProbeStreams(Vob());
    ASSERT_GE(S.size(), 1u);
    EXPECT_EQ(S[0].at("width"), "720");
    EXPECT_EQ(S[0].at("height"), "480");
    // Pictures shown for two or three fields: 29.97 frames a second on average.
    EXPECT_EQ(S[0].at("avg_frame_rate"), "30000/1001");
    EXPECT_TRUE(Rec.Has("NTSC 29.97 FPS output format set automatically"));
    EXPECT_TRUE(Rec.Has("Video Stream #0 Pulldown : 23.976 -> 29.97 Fps"));
    // 320x240 is 4:3: only scaled, no bands, so no padding line.
    EXPECT_FALSE(Rec.Has("Padded source image")) << Rec.All();
    EXPECT_TRUE(Conv->Titlesets[0].VobuCollection->Pulldown);
    EXPECT_EQ(Conv->Titlesets[0].VobuCollection->FrameRate(), 30);
    // Two pictures in four repeat a field: 48 pictures show as 60 frames.
    const TFrameTimes T = ProbeVideoFrames(Vob());
    ASSERT_EQ(T.Repeat.size(), 48u);
    int Repeats = 0;
    for (int r : T.Repeat) Repeats += r;
    EXPECT_EQ(Repeats, 24);
    std::int64_t Last = TFrameTimes::Unknown;
    for (std::int64_t P : T.Pts) {
        if (P == TFrameTimes::Unknown) continue;
        if (Last != TFrameTimes::Unknown) {
            EXPECT_GT(P, Last);
        }
        Last = P;
    }
    EXPECT_EQ(DecodeErrors(Vob()), "");
    EXPECT_NEAR(DecodedSeconds(Vob(), "a"), 2.0, 0.1);
}

TEST_F(Conversion, WideSourceOfFrameSizeIsLetterboxedInFourThree) {
    Conv->SetTVScreen(tvs_forcefull);
    AddClip(*Conv, Clip("wide.mkv"));
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    EXPECT_TRUE(Rec.Has("Fullscreen (4:3) set by user"));
    EXPECT_TRUE(Rec.Has("Padded source image : Left 0, Top 72, Right 0, Bottom 72"));
    // The bands are black: the top rows of the first picture decode to Y 16.
    std::string Out;
    ASSERT_EQ(test::RunTool({"ffmpeg", "-v", "error", "-i", Vob(), "-frames:v", "1", "-vf", "crop=720:64:0:0",
                             "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
                            &Out),
              0);
    ASSERT_EQ(Out.size(), 720u * 64 * 3 / 2);
    for (size_t i = 0; i < 720u * 64; ++i) ASSERT_NEAR(static_cast<unsigned char>(Out[i]), 16, 2) << i;
}

struct AudioCase {
    const char* Label;
    const char* Clip;
    double Seconds;
    const char* Codec;
    const char* Channels;
    const char* BitRate;
    const char* LogPart;
};

class AudioRoute : public Conversion, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(AudioRoute, CarriedOnlyWhenDvdLegal) {
    const AudioCase& c = GetParam();
    AddClip(*Conv, Clip(c.Clip));
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    const auto S = ProbeStreams(Vob());
    ASSERT_EQ(S.size(), 2u) << StreamsText(S) << Rec.All();
    EXPECT_EQ(S[1].at("codec_name"), c.Codec);
    EXPECT_EQ(S[1].at("sample_rate"), "48000");
    EXPECT_EQ(S[1].at("channels"), c.Channels);
    EXPECT_EQ(S[1].at("bit_rate"), c.BitRate);
    EXPECT_TRUE(Rec.Has(c.LogPart)) << Rec.All();
    EXPECT_EQ(DecodeErrors(Vob()), "");
    EXPECT_NEAR(DecodedSeconds(Vob(), "a"), c.Seconds, 0.1);
    // The budget counts the audio at the rate it is written with.
    const Tav_titleset& Ts = Conv->Titlesets[0];
    EXPECT_EQ(std::to_string(Ts.AudioBitRate()), c.BitRate);
    const std::int64_t Ms = Ts.InputFiles[0].GetDuration() / 1000;
    EXPECT_EQ(Conv->GetAudioSize(), Ms * std::stoll(c.BitRate) / 1000 / 8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioRoute,
    ::testing::Values(AudioCase{"LegalAc3IsCopied", "ac3.mkv", 2.0, "ac3", "2", "192000", "(Copy)"},
                      AudioCase{"Ac3Above448IsReencoded", "ac3big.mkv", 2.0, "ac3", "6", "448000", "not DVD compliant"},
                      AudioCase{"SevenOneIsDownmixed", "surround8.mkv", 2.0, "ac3", "6", "448000", "down-mixed to 5.1"},
                      AudioCase{"Mp2IsEncodedStereo", "pal.mkv", 2.4, "ac3", "2", "192000", "Output Stream#1 - Audio: ac3"}),
    [](const auto& I) { return std::string(I.param.Label); });

TEST_F(Conversion, LateAudioStartsWithSilence) {
    AddClip(*Conv, test::Fixture("delayed.ts"));
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    // The audio starts 0.4 s after the video (less the audio encoder's own delay).
    const std::string All = Rec.All();
    const size_t At = All.find("Stream #1 Sync. delay : ");
    ASSERT_NE(At, std::string::npos) << All;
    EXPECT_NEAR(std::stod(All.substr(At + 24)), 400.0, 15.0) << All;
    // 1.5 s of sound after 0.4 s of silence: the audio track lasts about 1.9 s and starts with the video.
    EXPECT_NEAR(DecodedSeconds(Vob(), "a"), 1.9, 0.1);
    std::string Level;
    test::RunTool({"sh", "-c",
                   "ffmpeg -nostdin -i \"$1\" -map 0:a -t 0.3 -af volumedetect -f null - 2>&1 | grep max_volume",
                   "sh", Vob()},
                  &Level);
    EXPECT_NE(Level.find("max_volume: -91"), std::string::npos) << Level;
}

TEST_F(Conversion, LargeTimeGapIsRemovedFromEveryStream) {
    AddClip(*Conv, Clip("gap.ts"));
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    EXPECT_TRUE(Rec.Has("Discontinuity #1 in stream#0: 00:00:31.")) << Rec.All();
    EXPECT_TRUE(Rec.Has("Discontinuity #1 in stream#1: 00:00:31.")) << Rec.All();
    EXPECT_TRUE(Rec.Has("ms of gap delta"));
    // The 31 s are gone and the pictures after the gap are neither repeated nor dropped.
    EXPECT_NEAR(DecodedSeconds(Vob(), "v"), 2.0, 0.15);
    EXPECT_NEAR(DecodedSeconds(Vob(), "a"), 2.0, 0.15);
    EXPECT_LE(Conv->FramesDuplicated() + Conv->FramesDropped(), 2) << Rec.All();
}

TEST_F(Conversion, AudioOnlyTitleSetFailsWithoutStructure) {
    AddClip(*Conv, test::Fixture("tone.mp2"));
    EXPECT_FALSE(RunOnWorker(*Conv));
    EXPECT_TRUE(Rec.Has("E No decodable video stream found. Can't convert.")) << Rec.All();
    EXPECT_EQ(Rec.Finishes, 1);
    EXPECT_FALSE(fs::exists(Ifo("VIDEO_TS.IFO")));
}

TEST_F(Conversion, FailedNavigationFilesMeanAFailedRun) {
    AddClip(*Conv, Clip("pal.mkv"));
    Conv->StructureBuilder = [](const std::string&, const std::vector<const TVobuCollection*>& Ts,
                                const std::vector<const TVobuCollection*>&, const TIfoParametersContext*,
                                std::string& Error) {
        EXPECT_EQ(Ts.size(), 1u);
        Error = "No space left on device";
        return false;
    };
    EXPECT_FALSE(RunOnWorker(*Conv));
    EXPECT_FALSE(Conv->Succeeded.load());
    EXPECT_TRUE(Rec.Has("E The DVD structure (IFO and BUP files) could not be written: No space left on device"));
    EXPECT_EQ(Rec.Finishes, 1);
}

TEST_F(Conversion, FullDiskWhileWritingVobsFailsTheRun) {
    AddClip(*Conv, Clip("pal.mkv"));
    // The file size limit stands in for a full disk: writes beyond it fail.
    struct sigaction Ignore {}, Old {};
    Ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &Ignore, &Old);
    rlimit Saved{};
    getrlimit(RLIMIT_FSIZE, &Saved);
    rlimit Small = Saved;
    Small.rlim_cur = 300 * 1024;
    setrlimit(RLIMIT_FSIZE, &Small);
    const bool Ok = RunOnWorker(*Conv);
    setrlimit(RLIMIT_FSIZE, &Saved);
    sigaction(SIGXFSZ, &Old, nullptr);
    EXPECT_FALSE(Ok);
    EXPECT_TRUE(Rec.Has("could not be written completely")) << Rec.All();
    EXPECT_FALSE(fs::exists(Ifo("VIDEO_TS.IFO")));
    EXPECT_EQ(Rec.Finishes, 1);
}

TEST_F(Conversion, OutputFolderThatCannotBeCreatedFailsTheRun) {
    AddClip(*Conv, Clip("pal.mkv"));
    // A file where the folder should be.
    fs::remove_all(Dir.str() + "VIDEO_TS");
    test::WriteFile(Dir.str() + "VIDEO_TS", "not a folder");
    EXPECT_FALSE(RunOnWorker(*Conv));
    EXPECT_TRUE(Rec.Has("E Cannot create the output folder " + Dir.str() + "VIDEO_TS/: Not a directory")) << Rec.All();
    EXPECT_EQ(Rec.Finishes, 1);
}

TEST_F(Conversion, BudgetSpentByTheFirstTitleSetEndsTheDisc) {
    AddClip(*Conv, Clip("pal.mkv"), "one");
    AddClip(*Conv, Clip("pal.mkv"), "second clip");
    AddClip(*Conv, Clip("pal.mkv"), "third clip");
    Conv->TargetSize = 200 * 1024;  // less than the first title set's VOB
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    EXPECT_EQ(Rec.Titlesets, std::vector<int>{1});
    EXPECT_TRUE(fs::exists(Vob(1)));
    EXPECT_FALSE(fs::exists(Vob(2)));
    EXPECT_TRUE(fs::exists(Ifo("VTS_01_0.IFO")));
    EXPECT_FALSE(fs::exists(Ifo("VTS_02_0.IFO")));
    // The run succeeds with the first title, and says which titles it left out.
    EXPECT_EQ(Rec.Count("left out"), 1) << Rec.All();
    EXPECT_TRUE(Rec.HasErrorOrWarning("2 \"second clip\", 3 \"third clip\"")) << Rec.All();
    EXPECT_FALSE(Rec.Has("\"one\""));
    // Even the first title alone does not fit 200 KiB, and the log says so.
    EXPECT_TRUE(Rec.HasErrorOrWarning("more than the target size")) << Rec.All();
}

TEST_F(Conversion, TwoTitleSetsShareTheBudget) {
    AddClip(*Conv, Clip("pal.mkv"), "one");
    AddClip(*Conv, Clip("ac3.mkv"), "two");
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    EXPECT_EQ(Rec.Titlesets, (std::vector<int>{1, 2}));
    EXPECT_TRUE(fs::exists(Ifo("VTS_01_0.IFO")));
    EXPECT_TRUE(fs::exists(Ifo("VTS_02_0.IFO")));
    // A small disc keeps the rate below the maximum; 8.5 Mbit/s less the audio at most.
    EXPECT_LE(Conv->Options().RcMaxRate, 8500000 - 192000);
}

TEST(ConversionDriver, SecondStartWhileRunningDoesNothing) {
    ASSERT_TRUE(test::EnsureAvLoaded());
    test::TempDir Dir;
    TRecorder Rec;
    auto Conv = MakeConverter(Dir.str(), Rec);
    AddClip(*Conv, Clip("pal.mkv"));
    Conv->StartThread();
    Conv->StartThread();
    Conv->WaitForWorker();
    EXPECT_EQ(Rec.Starts, 1);
    EXPECT_EQ(Rec.Finishes, 1);
    EXPECT_TRUE(Conv->Succeeded.load()) << Rec.All();
    // Run is refused while a run is going on.
    Conv->Running = true;
    EXPECT_FALSE(Conv->Run());
    Conv->Running = false;
}

TEST(ConversionDriver, OptionsAndSetters) {
    ASSERT_TRUE(test::EnsureAvLoaded());
    AvConverter C;
    EXPECT_EQ(C.TargetSize, 4508876800LL);
    EXPECT_EQ(C.Options().QMin, 1);
    EXPECT_EQ(C.Options().LMin, 118);
    EXPECT_EQ(C.Options().RcBufferSize, 1835008);
    EXPECT_EQ(C.Options().VideoBitRate, 6000000);
    C.SetVideoQMin(4);
    EXPECT_EQ(C.Options().LMin, 472);
    EXPECT_EQ(C.Options().MbLMin, 472);
    C.Reset();
    EXPECT_EQ(C.Options().LMin, 118);
    EXPECT_EQ(C.Titlesets.Count(), 0);
    Tav_titleset* T = C.AddTitleset("first");
    EXPECT_EQ(C.CurrentTitleset, T);
    EXPECT_EQ(C.TitleNames, std::vector<std::string>{"first"});
    // The target less the navigation files, in video packs: some 1.4% less.
    EXPECT_LT(C.GetVideoBudget(), 4508876800LL * 2020 / 2048);
    EXPECT_GT(C.GetVideoBudget(), 4508876800LL * 2020 / 2048 - 100000);
    EXPECT_EQ(CallingThreadPriorityFor(TThreadPriority::Idle), TThreadPriority::Normal);
    EXPECT_EQ(CallingThreadPriorityFor(TThreadPriority::Higher), TThreadPriority::Higher);
    EXPECT_EQ(CallingThreadPriorityFor(TThreadPriority::TimeCritical), TThreadPriority::TimeCritical);
}

}  // namespace

namespace {

TEST_F(Conversion, ExternalSubtitlesBecomeASubpictureStream) {
    Tav_titleset* Ts = AddClip(*Conv, Clip("pal.mkv"));
    const std::string Srt = Dir.file("clip.srt");
    test::WriteFile(Srt, "1\n00:00:00,200 --> 00:00:00,900\nFirst line\n\n2\n00:00:01,000 --> 00:00:01,800\nSecond line\n");
    ASSERT_NE(Ts->AddSubtitleFile(SFF_SRT, [&](TAbstractSubtitleFile& R) { R.SetFiles(Srt); }), nullptr);
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    EXPECT_TRUE(Rec.Has("External Subtitles: Total 2 entries built")) << Rec.All();
    EXPECT_TRUE(Rec.Has("has provided 2 / 2 entries")) << Rec.All();
    const auto S = ProbeStreams(Vob());
    ASSERT_EQ(S.size(), 3u) << StreamsText(S);
    EXPECT_EQ(S[2].at("codec_name"), "dvd_subtitle");
    EXPECT_TRUE(Conv->Titlesets[0].VobuCollection->Subpicture(0).Present);
    EXPECT_EQ(DecodeErrors(Vob()), "");
}

}  // namespace

namespace {

TEST_F(Conversion, ContinuationPartIsItsOwnVobWithoutLosingPictures) {
    Tav_titleset* Ts = Conv->AddTitleset("film");
    TFileCluster A, B;
    test::MakeCluster(A, Clip("pal.mkv"));
    test::MakeCluster(B, Clip("ac3.mkv"));
    TAv_input_file* First = Ts->AddInputFile(A, 0, 0, nullptr, AvTimeMissing);
    ASSERT_NE(First, nullptr);
    TAv_input_file* Second = Ts->AddInputFile(B, 0, 0, First, AvTimeMissing);
    ASSERT_NE(Second, nullptr);
    for (int i = 0; i < Ts->Streams.Count(); ++i) Ts->Streams[i].Discard = false;
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    // Both inputs' last pictures are drained: 60 + 50 pictures, each input in its own VOB.
    const TFrameTimes T = ProbeVideoFrames(Vob());
    EXPECT_EQ(T.Pts.size(), 110u) << Rec.All();
    // A status line per picture the encoder gave back (its first pictures wait for the B pictures).
    EXPECT_GE(Rec.Status.size(), 104u);
    const TVobuCollection& V = *Ts->VobuCollection;
    ASSERT_EQ(V.Cells.Count(), 2);
    EXPECT_EQ(V.Cells[0].VobId, 1);
    EXPECT_EQ(V.Cells[1].VobId, 2);
    EXPECT_EQ(DecodeErrors(Vob()), "");
    EXPECT_NEAR(static_cast<double>(Ts->Clock) / 1e6, 4.4, 0.05);
}

TEST_F(Conversion, StatusLineIsTranslatedAndPreviewFollowsTheSwitch) {
    AddClip(*Conv, Clip("pal.mkv"));
    Conv->OnTranslate = [](TObject*, std::string& Text) {
        if (Text == "Encoding frame %d - %.1f fps (%.2fx) - average video bitrate %d kbits/s")
            Text = "Bild %d - %.1f B/s (%.2fx) - %d kbit/s";
    };
    std::atomic<int> Previews{0};
    std::atomic<bool> PreviewSize{true};
    Conv->OnPreviewFrame = [&](TObject*, const AVFrame* P) {
        ++Previews;
        if (P->width != 720 || P->height != 576) PreviewSize = false;
    };
    Conv->PreviewEnabled = true;
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    ASSERT_FALSE(Rec.Status.empty());
    EXPECT_EQ(Rec.Status.back().rfind("Bild ", 0), 0u) << Rec.Status.back();
    EXPECT_EQ(Previews.load(), static_cast<int>(Rec.Status.size()));
    EXPECT_TRUE(PreviewSize.load());
}

// The convert action's order: engine logging first, then the inputs (each opening
// installs the inputs' own hook), then the run, whose hook must be the driver's.
TEST_F(Conversion, EngineLoggingSwitchedOnBeforeTheInputsStillReachesTheLog) {
    Conv->SetEngineLogging(true);
    AddClip(*Conv, Clip("pal.mkv"));
    AddClip(*Conv, Clip("ac3.mkv"), "second");
    Conv->OnStatusText = [](TObject*, const std::string&) { AvLog(nullptr, AV_LOG_WARNING, "engine says hello\n"); };
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    Conv->SetEngineLogging(false);
    EXPECT_TRUE(Rec.Has("ENGINE: engine says hello")) << Rec.All();
    // Inputs opened after the run take the library's messages to their own hook again.
    std::vector<std::string> Debug;
    SetDebugOutputSink([&](std::string_view T) { Debug.emplace_back(T); });
    TAv_input_file In;
    TFileCluster Files;
    test::MakeCluster(Files, Clip("pal.mkv"));
    In.SetFiles(Files);
    ASSERT_TRUE(In.Open());
    AvLog(nullptr, AV_LOG_WARNING, "to the debugger\n");
    SetDebugOutputSink(nullptr);
    TAv_input_file::SetLibraryLogging(false);
    EXPECT_NE(std::find(Debug.begin(), Debug.end(), "to the debugger\n"), Debug.end());
    EXPECT_FALSE(Rec.Has("to the debugger"));
}

TEST_F(Conversion, EngineMessagesReachTheLogWhileTheWorkerRuns) {
    AddClip(*Conv, Clip("pal.mkv"));
    Conv->SetEngineLogging(true);
    Conv->OnStatusText = [](TObject*, const std::string&) { AvLog(nullptr, AV_LOG_WARNING, "engine says\nhello\n"); };
    ASSERT_TRUE(RunOnWorker(*Conv)) << Rec.All();
    // Outside a run the library's messages do not reach the log.
    AvLog(nullptr, AV_LOG_WARNING, "after the run\n");
    Conv->SetEngineLogging(false);
    EXPECT_TRUE(Rec.Has("ENGINE: engine sayshello")) << Rec.All();
    EXPECT_FALSE(Rec.Has("after the run"));
}

}  // namespace
