// A title's streams made from the stream records of an opened input, judged by ffprobe's
// view of the same file.
#include <gtest/gtest.h>

#include <string>

#include "engine/U_VTHelper.h"
#include "engine/U_VTHelper_Properties.h"
#include "engine/U_av_inputs.h"
#include "tests/engine/ffmpeg/AvTestSupport.h"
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

}  // namespace
