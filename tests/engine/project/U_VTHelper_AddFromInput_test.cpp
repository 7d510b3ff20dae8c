// A title's streams made from the stream records of an opened input, judged by ffprobe's
// view of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/project/U_VTHelper.h"
#include "engine/project/U_VTHelper_Properties.h"
#include "engine/inputs/U_av_inputs.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::test;

namespace {

TEST(ProjectStreams, AddFromInputDescribesEveryStream) {
    std::string Msg;
    ASSERT_TRUE(EnsureAvLoaded(&Msg)) << Msg;
    TempDir Tmp;
    WriteFile(Tmp.file("s.srt"), "1\n00:00:00,100 --> 00:00:00,300\nHi\n");
    const std::string Font = "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf";
    if (!std::filesystem::exists(Font)) ORV_MISSING((::testing::Message() << "no font to attach").GetString());
    const std::string File = Tmp.file("streams.mkv");
    // Video without a language, audio in a known and an unknown code, subtitles with a
    // two-letter code, and an attachment.
    ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=0.4",
                       "-f", "lavfi", "-i", "sine=frequency=440:duration=0.4:sample_rate=48000", "-f", "lavfi", "-i",
                       "sine=frequency=880:duration=0.4:sample_rate=48000", "-i", Tmp.file("s.srt"), "-attach", Font,
                       "-metadata:s:t:0", "mimetype=application/x-truetype-font", "-map", "0:v", "-map", "1:a", "-map",
                       "2:a", "-map", "3:s", "-c:v", "mpeg4", "-c:a", "mp2", "-c:s", "srt", "-metadata:s:a:0",
                       "language=fre", "-metadata:s:a:1", "language=xyz", "-metadata:s:s:0", "language=EN", File}),
              0);
    const TProbeMap Probe = FfProbe(File, false);

    TAv_input_file In;
    TFileCluster Files;
    MakeCluster(Files, File);
    In.SetFiles(Files);
    ASSERT_TRUE(In.Open());
    ASSERT_EQ(In.StreamCount(), 5);

    TVideo_segments_collection Project;
    Tsegment_stream_collection& Streams = Project.Add().Streams();
    for (int i = 0; i < In.StreamCount(); ++i) Streams.AddFromInput(In.FormatContext->streams[i], "it");

    struct TWant {
        EStreamType Type;
        const char* Language;
        const char* Prefix;
    };
    const TWant Want[] = {
        {ST_VIDEO, "it", ""},                 // no code: the fallback language
        {ST_AUDIO, "fr", "[fre] "},           // a three-letter code turned into two letters
        {ST_AUDIO, "", "[xyz] "},             // a code the table does not know: no language
        {ST_SUBTITLE, "en", "[EN] "},         // a two-letter code is taken as it is
        {ST_DATA, "it", ""},                  // an attachment is data
    };
    const TPublishedProperty* Kind = SegmentStreamProperties().Find("stream_type");
    ASSERT_NE(Kind, nullptr);
    for (int i = 0; i < Streams.Count(); ++i) {
        SCOPED_TRACE(i);
        const Tsegment_stream& S = Streams.GetItem(i);
        const std::string Key = "streams.stream." + std::to_string(i) + ".";
        EXPECT_EQ(S.stream_index, i);
        EXPECT_EQ(S.stream_type, Want[i].Type);
        EXPECT_EQ(S.language, Want[i].Language);
        ASSERT_EQ(S.description.rfind(Want[i].Prefix, 0), 0u) << S.description;
        // The library's one-line description names the codec ffprobe names.
        EXPECT_NE(S.description.find(Probe.at(Key + "codec_name")), std::string::npos) << S.description;
        // Every kind has a name in the project file.
        EXPECT_LT(static_cast<std::size_t>(Kind->GetOrdinal(&S)), Kind->Names.size());
    }
    EXPECT_NE(Streams.GetItem(0).description.find("160x120"), std::string::npos);
    EXPECT_NE(Streams.GetItem(1).description.find("48000 Hz"), std::string::npos);
}

// The streams an input leaves out (sound at a rate sound cannot have, sound and subtitles past
// the input's limits) are marked so, and not carried; every other stream is.
TEST(ProjectStreams, StreamsTheInputLeavesOutAreMarked) {
    std::string Msg;
    ASSERT_TRUE(EnsureAvLoaded(&Msg)) << Msg;
    TempDir Tmp;
    WriteFile(Tmp.file("s.srt"), "1\n00:00:00,100 --> 00:00:00,300\nHi\n");
    const std::string File = Tmp.file("many.mkv");
    // Video; sound at 999 Hz and at 800 kHz; nine tracks at 48 kHz; 33 subtitle streams.
    std::vector<std::string> Make = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=64x48:rate=25:duration=0.4", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=0.4:sample_rate=48000", "-i", Tmp.file("s.srt"),
                                     "-map", "0:v"};
    for (int i = 0; i < 11; ++i) Make.insert(Make.end(), {"-map", "1:a"});
    for (int i = 0; i < 33; ++i) Make.insert(Make.end(), {"-map", "2:s"});
    Make.insert(Make.end(), {"-ar:a:0", "999", "-ar:a:1", "800000", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-c:s",
                             "srt", File});
    ASSERT_EQ(RunTool(Make), 0);

    TAv_input_file In;
    TFileCluster Files;
    MakeCluster(Files, File);
    In.SetFiles(Files);
    ASSERT_TRUE(In.Open());
    ASSERT_EQ(In.StreamCount(), 45);
    TVideo_segments_collection Project;
    Tsegment_stream_collection& Streams = Project.Add().Streams();
    for (int i = 0; i < In.StreamCount(); ++i) Streams.AddFromInput(In.FormatContext->streams[i], "");

    // Stream numbers left out: the two rates, the ninth usable sound track, the 33rd subtitles.
    const std::vector<int> LeftOut = {1, 2, 11, 44};
    for (int i = 0; i < Streams.Count(); ++i) {
        SCOPED_TRACE(i);
        const Tsegment_stream& S = Streams.GetItem(i);
        const bool Out = std::find(LeftOut.begin(), LeftOut.end(), i) != LeftOut.end();
        EXPECT_EQ(S.LeftOut, Out);
        EXPECT_EQ(S.discard, Out);
    }
    EXPECT_NE(Streams.GetItem(1).description.find("999 Hz"), std::string::npos) << Streams.GetItem(1).description;
    // The input keeps eight sound tracks, the ones not marked.
    ASSERT_EQ(In.AudioCount, 8);
    for (int n = 0; n < In.AudioCount; ++n) EXPECT_FALSE(Streams.GetItem(In.AudioStreams[n]).LeftOut) << n;
}

// A video stream's line names its real frame rate, also while the library logs at its debug
// level (where it adds the codec context's time base, "0/1", to its description).
TEST(ProjectStreams, VideoDescriptionNamesTheFrameRate) {
    std::string Msg;
    ASSERT_TRUE(EnsureAvLoaded(&Msg)) << Msg;
    TempDir Tmp;
    struct TCase {
        const char* Rate;
        const char* Fps;
    };
    for (const TCase& C : {TCase{"25", "25 fps"}, TCase{"30000/1001", "29.97 fps"}}) {
        SCOPED_TRACE(C.Rate);
        const std::string File = Tmp.file(std::string("v") + (C.Rate[0] == '2' ? "25" : "30") + ".mkv");
        ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           std::string("testsrc=size=64x48:duration=0.3:rate=") + C.Rate, "-c:v", "mpeg4", File}),
                  0);
        // The rate as ffprobe reads it from the file.
        std::string Probed;
        ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=avg_frame_rate",
                           "-of", "csv=p=0", File},
                          &Probed),
                  0);
        EXPECT_EQ(Probed.substr(0, Probed.find_first_of("\r\n")), C.Rate[0] == '2' ? "25/1" : "30000/1001");
        TAv_input_file In;
        TFileCluster Files;
        MakeCluster(Files, File);
        In.SetFiles(Files);
        ASSERT_TRUE(In.Open());
        for (bool Debug : {false, true}) {
            TAv_input_file::SetLibraryLogging(Debug);
            TVideo_segments_collection Project;
            const std::string D = Project.Add().Streams().AddFromInput(In.FormatContext->streams[0], "").description;
            TAv_input_file::SetLibraryLogging(false);
            EXPECT_EQ(D.size() - D.rfind(std::string(", ") + C.Fps), std::string(C.Fps).size() + 2) << D;
            EXPECT_EQ(D.find("0/1"), std::string::npos) << D;
            EXPECT_EQ(D.find("1/1"), std::string::npos) << D;
        }
    }
}

}  // namespace
