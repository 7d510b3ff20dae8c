// The title's default subtitle handed to its title set: an internal default marks the title
// set's stream of the n-th internal subtitle stream (not the n-th stream), an external default
// the stream made for that file's stream, also when a file before it gave no reader; the
// multiplexer's default sub-picture stream follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/project/U_VTHelper.h"
#include "engine/inputs/U_av_inputs_TitleSet.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/ui/main_window/F_TrevantoMain_Convert_TestSupport.h"
#include "ui/main_window/F_TrevantoMain_Convert_DefaultSubtitle.h"

namespace orv::test {
namespace {

TEST(ConvertDefaultSubtitle, TheTitlesDefaultMarksItsTitleSetStream) {
    ORV_REQUIRE_TOOL("ffmpeg");
    std::string Why;
    ASSERT_TRUE(ConvertEngineLoaded(&Why)) << Why;
    // The convert tests' shared clip (made once, under this name and length).
    const std::string Clip = ConvertClip("clip.mkv", 2.0, &Why);
    ASSERT_FALSE(Clip.empty()) << Why;
    TempDir Dir;
    // The film with two subtitle streams of its own: video, audio, subtitles, subtitles.
    const std::string Srt = Dir.file("side.srt"), Film = Dir.file("film.mkv");
    WriteFile(Srt, "1\n00:00:00,100 --> 00:00:00,800\nHello\n");
    const TToolRun R = RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Clip, "-i", Srt, "-i", Srt, "-map",
                                   "0", "-map", "1", "-map", "2", "-c:v", "copy", "-c:a", "copy", "-c:s", "srt", Film});
    ASSERT_TRUE(R.Exited && R.ExitCode == 0) << R.Err;

    TVideo_segments_collection Project;
    TVideoSegmentstorage& Title = AddTitleByHand(Project, Film);
    ASSERT_EQ(Title.SubtitleStreamCount(), 2);
    ASSERT_EQ(Title.Streams()[3].stream_type, ST_SUBTITLE);
    // External files: one the title set cannot read, then an SRT file.
    Title.External_Subts().Add().filename = Dir.file("gone.xyz");
    TExternal_Subt& Side = Title.External_Subts().Add();
    Side.filename = Srt;
    ASSERT_TRUE(Side.ReadStreams("fr"));

    Tav_titleset Ts;
    const TAvFileCluster& C = Title.FileSet()[0];
    TAv_input_file* In =
        Ts.AddInputFile(C.Cluster(), C.real_frame_rate, C.real_frame_rate_base, nullptr, AvTimeMissing);
    ASSERT_NE(In, nullptr);
    for (int i = 0; i < Ts.Streams.Count(); ++i) Ts.Streams[i].Discard = false;
    std::vector<TAbstractSubtitleFile*> Readers;
    for (int f = 0; f < Title.External_Subts().Count(); ++f) {
        const TExternal_Subt& File = Title.External_Subts()[f];
        Readers.push_back(
            Ts.AddSubtitleFile(File.Format, [&File](TAbstractSubtitleFile& Reader) { File.ApplyToReader(&Reader); }));
    }
    ASSERT_EQ(Readers[0], nullptr);
    ASSERT_NE(Readers[1], nullptr);
    auto Marked = [&] {
        std::vector<int> M;
        for (int i = 0; i < Ts.Streams.Count(); ++i)
            if (Ts.Streams[i].DefaultSubtitle) M.push_back(i);
        return M;
    };

    // The second internal subtitle stream is stream 3 of the film.
    Title.SetDefaultSubtitle(-1, 1, true);
    ApplyDefaultSubtitle(Title, Ts, In, Readers);
    EXPECT_EQ(Marked(), std::vector<int>{3});
    // None: nothing stays marked.
    Title.SetDefaultSubtitle(-1, 1, false);
    ApplyDefaultSubtitle(Title, Ts, In, Readers);
    EXPECT_EQ(Marked(), std::vector<int>{});
    // The SRT file's stream: its title-set stream comes with the prepared subtitles.
    Side.Streams()[0].SetDefaultStream(true);
    ASSERT_TRUE(Title.IsDefaultSubtitle(1, 0));
    ApplyDefaultSubtitle(Title, Ts, In, Readers);
    EXPECT_EQ(Marked(), std::vector<int>{});
    ASSERT_TRUE(Ts.PrepareSubtitleStreams(true));
    ASSERT_EQ(Ts.Streams.Count(), 5);
    EXPECT_EQ(Marked(), std::vector<int>{4});
    Ts.NumberDvdStreams();
    EXPECT_EQ(Ts.VobuCollection->DefaultSubpictureStream, 2);
}

}  // namespace
}  // namespace orv::test
