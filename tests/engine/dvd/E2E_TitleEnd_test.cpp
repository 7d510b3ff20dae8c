// How a title ends, judged by libdvdread, libdvdnav, ffprobe and ffmpeg on clips converted
// by dvdconvert: a title lasts as long as its longest sound or sub-picture, its last
// picture held to their end, so the disc's sound ends where the source's does; no VOBU
// spans more than a second, every title set has a time map that covers the title, and
// libdvdnav plays every cell.
#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/dvd/E2E_Support.h"
#include "tests/engine/dvd/E2E_ToolProcess.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"

using namespace orv;
using namespace orv::e2e;

namespace {

// How a clip is stored: container and codecs.
enum class TStore { MkvMp2, MkvAc3, Mp4Aac, AviPcm, AviMp3 };

// One file (one part of a split film): Video seconds of 320x240 pictures, and one sine tone
// per entry of Sounds, each that many seconds long from the start.
struct TEndPart {
    double Video;
    std::vector<double> Sounds;
};

// One title: its parts (files, each the continuation of the one before);
// Subtitle, when not empty, is the SubRip text of its subtitle file, with SubtitleEnd the
// end of its last event (s) and SubtitleEvents their number.
struct TEndSource {
    std::string Name;
    std::vector<TEndPart> Parts;
    TStore Store = TStore::MkvMp2;
    std::string Rate = "25";
    std::string Subtitle = "";
    double SubtitleEnd = 0;
    int SubtitleEvents = 0;
    int SampleRate = 48000;
};

struct TEndCase {
    const char* Name;
    std::vector<TEndSource> Titles;
    bool Menu = false;
};

void PrintTo(const TEndCase& C, std::ostream* Os) { *Os << C.Name; }

test::TToolResult Tool(std::vector<std::string> Argv) {
    Argv.insert(Argv.begin(), {"timeout", "120"});
    return test::RunTool(Argv);
}

std::string Seconds(double S) { return std::to_string(S); }

double PicturePeriod(const std::string& Rate) { return Rate == "25" ? 0.04 : 1001.0 / 30000.0; }

std::string PartClip(const TEndSource& S, std::size_t Part) {
    const TEndPart& P = S.Parts[Part];
    std::vector<std::string> Args = {"-f", "lavfi", "-i",
                                     "testsrc2=size=320x240:rate=" + S.Rate + ":duration=" + Seconds(P.Video)};
    for (std::size_t a = 0; a < P.Sounds.size(); ++a)
        Args.insert(Args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=" + std::to_string(500 * (a + 1)) +
                                     ":sample_rate=" + std::to_string(S.SampleRate) + ":duration=" + Seconds(P.Sounds[a])});
    for (std::size_t i = 0; i <= P.Sounds.size(); ++i) Args.insert(Args.end(), {"-map", std::to_string(i)});
    std::string Ext;
    switch (S.Store) {
        case TStore::MkvMp2:
            Args.insert(Args.end(), {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2"});
            Ext = "mkv";
            break;
        case TStore::MkvAc3:
            Args.insert(Args.end(), {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "ac3", "-b:a", "192k"});
            Ext = "mkv";
            break;
        case TStore::Mp4Aac:
            Args.insert(Args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-threads", "1", "-c:a", "aac"});
            Ext = "mp4";
            break;
        case TStore::AviPcm:
            Args.insert(Args.end(), {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "pcm_s16le"});
            Ext = "avi";
            break;
        case TStore::AviMp3:
            Args.insert(Args.end(), {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame"});
            Ext = "avi";
            break;
    }
    const std::string Number = S.Parts.size() > 1 ? "-part" + std::to_string(Part + 1) : "";
    return MadeClip("title-end-" + S.Name + Number + "." + Ext, Args);
}

// The first line of a tool's output as a number; NaN when there is none.
double FirstNumber(const std::string& Text) {
    std::istringstream In(Text);
    double V = NAN;
    In >> V;
    return In.fail() ? NAN : V;
}

// The start time (s) of the file's first video stream.
double VideoStart(const std::string& File) {
    return FirstNumber(Tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "stream=start_time", "-of", "csv=p=0", File})
                           .Out);
}

// Decoded pictures of the file's first video stream.
int VideoFrames(const std::string& File) {
    const double N = FirstNumber(Tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                                       "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", File})
                                     .Out);
    return std::isnan(N) ? -1 : static_cast<int>(N);
}

// Sub-picture units of the file.
int SubpictureUnits(const std::string& File) {
    const test::TToolResult R = Tool({"ffprobe", "-v", "error", "-select_streams", "s", "-show_entries",
                                      "packet=pts_time", "-of", "csv=p=0", File});
    return static_cast<int>(std::count(R.Out.begin(), R.Out.end(), '\n'));
}

// Where the tone of every audio stream ends (s, in the file's time stamps), sorted: the end
// of its last 480 samples (10 ms of 48 kHz sound, 11 ms of 44.1 kHz) whose peak passes -30 dB.
std::vector<double> ToneEnds(const std::string& File) {
    std::vector<double> Ends;
    const test::TToolResult Streams = Tool({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                            "stream=index", "-of", "csv=p=0", File});
    std::istringstream Lines(Streams.Out);
    for (std::string Index; std::getline(Lines, Index);) {
        if (Index.empty()) continue;
        const std::string Graph = "amovie=filename='" + File + "':si=" + Index +
                                  ",asetnsamples=n=480:p=0,astats=metadata=1:reset=1:measure_perchannel=none:"
                                  "measure_overall=Peak_level";
        const test::TToolResult R =
            Tool({"ffprobe", "-v", "error", "-f", "lavfi", "-i", Graph, "-show_entries",
                  "frame=pts_time:frame_tags=lavfi.astats.Overall.Peak_level", "-of", "csv=p=0"});
        double End = NAN;
        std::istringstream Frames(R.Out);
        for (std::string L; std::getline(Frames, L);) {
            double T = 0, Db = -1000;
            char Comma = 0;
            std::istringstream F(L);
            if (!(F >> T >> Comma >> Db)) continue;
            if (Db > -30) End = T + 0.01;  // 480 samples of 48 kHz sound
        }
        Ends.push_back(End);
    }
    std::sort(Ends.begin(), Ends.end());
    return Ends;
}

// One VOB of a title as libdvdread reads it: its cells' playing time (s), its VOBUs'
// start and end (90 kHz) from their navigation packs, and its sectors copied into a file.
struct TVobRead {
    double Length = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Vobus;
    std::string File;
};

struct TTitleRead {
    bool Opened = false;
    int Maps = -1, Pgcs = -1, TimeUnit = -1, Entries = -1, Subpictures = -1;
    double Length = 0;  // the program chain's playing time
    std::map<int, TVobRead> Vobs;
};

double BcdTime(const dvd_time_t& T) {
    auto Bcd = [](std::uint8_t B) { return (B >> 4) * 10 + (B & 0x0F); };
    const double Fps = (T.frame_u >> 6) == 1 ? 25.0 : 30000.0 / 1001.0;
    return Bcd(T.hour) * 3600.0 + Bcd(T.minute) * 60.0 + Bcd(T.second) +
           Bcd(static_cast<std::uint8_t>(T.frame_u & 0x3F)) / Fps;
}

TTitleRead ReadTitle(const std::string& Root, int TitleSet, const std::string& Folder) {
    TTitleRead V;
    dvd_reader_t* Dvd = DVDOpen(Root.c_str());
    if (!Dvd) return V;
    ifo_handle_t* Ifo = ifoOpen(Dvd, TitleSet);
    dvd_file_t* Vob = Ifo ? DVDOpenFile(Dvd, TitleSet, DVD_READ_TITLE_VOBS) : nullptr;
    if (Ifo && Vob && Ifo->vts_pgcit && Ifo->vts_pgcit->nr_of_pgci_srp > 0) {
        V.Opened = true;
        V.Pgcs = Ifo->vts_pgcit->nr_of_pgci_srp;
        V.Subpictures = Ifo->vtsi_mat ? Ifo->vtsi_mat->nr_of_vts_subp_streams : -1;
        if (Ifo->vts_tmapt) {
            V.Maps = Ifo->vts_tmapt->nr_of_tmaps;
            if (V.Maps > 0) {
                V.TimeUnit = Ifo->vts_tmapt->tmap[0].tmu;
                V.Entries = Ifo->vts_tmapt->tmap[0].nr_of_entries;
            }
        }
        const pgc_t* Pgc = Ifo->vts_pgcit->pgci_srp[0].pgc;
        V.Length = BcdTime(Pgc->playback_time);
        std::vector<unsigned char> Block(DVD_VIDEO_LB_LEN);
        for (int c = 0; c < Pgc->nr_of_cells; ++c) {
            const cell_playback_t& Cell = Pgc->cell_playback[c];
            TVobRead& R = V.Vobs[Pgc->cell_position[c].vob_id_nr];
            R.Length += BcdTime(Cell.playback_time);
            if (R.File.empty()) R.File = Folder + "/vob-" + std::to_string(TitleSet) + "-" +
                                         std::to_string(Pgc->cell_position[c].vob_id_nr) + ".vob";
            std::ofstream Out(R.File, std::ios::binary | std::ios::app);
            for (std::uint32_t s = Cell.first_sector; s <= Cell.last_sector; ++s) {
                if (DVDReadBlocks(Vob, static_cast<int>(s), 1, Block.data()) != 1) break;
                Out.write(reinterpret_cast<const char*>(Block.data()), DVD_VIDEO_LB_LEN);
            }
        }
        // The VOBUs, by the VOB their data search information names.
        if (Ifo->vts_vobu_admap) {
            const vobu_admap_t& Map = *Ifo->vts_vobu_admap;
            const std::uint32_t Count = (Map.last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
            for (std::uint32_t i = 0; i < Count; ++i) {
                if (DVDReadBlocks(Vob, static_cast<int>(Map.vobu_start_sectors[i]), 1, Block.data()) != 1) break;
                pci_t Pci;
                dsi_t Dsi;
                navRead_PCI(&Pci, Block.data() + 0x2D);
                navRead_DSI(&Dsi, Block.data() + DSI_START_BYTE);
                const std::uint32_t Start = Pci.pci_gi.vobu_s_ptm, Stop = Pci.pci_gi.vobu_e_ptm;
                V.Vobs[Dsi.dsi_gi.vobu_vob_idn].Vobus.emplace_back(Start, Stop);
            }
        }
    }
    if (Vob) DVDCloseFile(Vob);
    if (Ifo) ifoClose(Ifo);
    DVDClose(Dvd);
    return V;
}

class TitleEnd : public testing::TestWithParam<TEndCase> {
protected:
    void SetUp() override {
        if (DvdconvertPath().empty()) ORV_MISSING((::testing::Message() << "dvdconvert is not built").GetString());
        ORV_REQUIRE_TOOL("ffmpeg");
        ORV_REQUIRE_TOOL("ffprobe");
    }
    std::string Root() const { return Dir.path().string() + "/disc"; }
    test::TempDir Dir;
};

// Converted by dvdconvert as a user would, one title per source; a title of several parts
// (each a file of its own, which dvdconvert cannot join) through the driver, each part the
// continuation of the one before, as the program's window adds them.
TEST_P(TitleEnd, KeepsEverySoundToItsEndWithinOneSecondVobus) {
    const TEndCase& Case = GetParam();
    const bool Parts = std::any_of(Case.Titles.begin(), Case.Titles.end(),
                                   [](const TEndSource& S) { return S.Parts.size() > 1; });
    std::string Log;
    std::unique_ptr<TConversion> Conv;
    if (Parts) {
        Conv = std::make_unique<TConversion>();
        for (const TEndSource& S : Case.Titles) {
            ASSERT_TRUE(S.Subtitle.empty()) << "subtitle files are given to dvdconvert only";
            Tav_titleset* Ts = Conv->AddTitle(S.Name);
            TAv_input_file* Previous = nullptr;
            for (std::size_t p = 0; p < S.Parts.size(); ++p) Previous = Conv->AddInput(*Ts, PartClip(S, p), Previous);
        }
        ASSERT_TRUE(Conv->Run()) << Conv->Log();
        Log = Conv->Log();
    } else {
        std::vector<std::string> Args = {"-o", Root()};
        if (!Case.Menu) Args.insert(Args.begin(), "--no-menu");
        for (const TEndSource& S : Case.Titles) {
            Args.push_back(PartClip(S, 0));
            if (S.Subtitle.empty()) continue;
            const std::string Srt = Dir.file(S.Name + ".srt");
            test::WriteFile(Srt, S.Subtitle);
            Args.insert(Args.end(), {"--sub", Srt});
        }
        const test::TToolResult R = RunDvdconvert(Args);
        ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
        Log = R.Out + R.Err;
    }
    const std::string Root = Conv ? Conv->Root() : this->Root();
    // Nothing is left out at the end, and the pictures held for it do not count as
    // duplicated (an AVI's last picture may be, on its own).
    EXPECT_EQ(Log.find("left out"), std::string::npos) << Log;
    std::smatch Duplicated;
    if (std::regex_search(Log, Duplicated, std::regex("([0-9]+) frames duplicated"))) {
        EXPECT_LE(std::stoi(Duplicated[1].str()), 1) << Log;
    }
    const int Sets = static_cast<int>(Case.Titles.size());
    EXPECT_EQ(DvdreadComplaints(Root, Sets), "");

    for (int t = 1; t <= Sets; ++t) {
        const TEndSource& S = Case.Titles[static_cast<std::size_t>(t - 1)];
        SCOPED_TRACE(S.Name);
        const double Period = PicturePeriod(S.Rate);
        const TTitleRead V = ReadTitle(Root, t, Dir.str());
        ASSERT_TRUE(V.Opened);
        EXPECT_EQ(V.Subpictures > 0, !S.Subtitle.empty()) << V.Subpictures;
        ASSERT_EQ(V.Vobs.size(), S.Parts.size());

        double Total = 0;
        int Vob = 0;
        for (const auto& [Id, Read] : V.Vobs) {
            const std::size_t p = static_cast<std::size_t>(Vob++);
            SCOPED_TRACE("part " + std::to_string(p + 1));
            const TEndPart& P = S.Parts[p];
            const std::string Source = PartClip(S, p);
            // The part's sound, relative to its first picture, ends on the disc where it ends
            // in the source: within the 10 ms it is measured in and the 256 samples (5.3 ms)
            // the AC-3 encoder puts ahead of its sound (a lost last frame is 32 ms).
            const double SourceStart = VideoStart(Source), DiscStart = VideoStart(Read.File);
            std::vector<double> Want = ToneEnds(Source), Got = ToneEnds(Read.File);
            ASSERT_EQ(Got.size(), P.Sounds.size());
            ASSERT_EQ(Want.size(), P.Sounds.size());
            double SoundEnd = 0;
            for (std::size_t a = 0; a < Want.size(); ++a) {
                EXPECT_NEAR(Got[a] - DiscStart, Want[a] - SourceStart, 0.016) << "sound " << a;
                SoundEnd = std::max(SoundEnd, Want[a] - SourceStart);
            }
            // The pictures last to the end of the sound (its last frame, 32 ms, begins before
            // they end) and of the sub-pictures, the part's end, by less than a picture more;
            // the last is the source's last, held. (A copied sound's last frame may carry up
            // to a frame of its encoder's padding; the tone's end is measured in 10 ms.)
            const bool Last = p + 1 == S.Parts.size();
            const int Frames = VideoFrames(Read.File);
            const double Shown = Frames * Period;
            EXPECT_GE(Shown, std::max(P.Video, SoundEnd - 0.032 - 0.011) - 0.002) << Frames << " pictures";
            if (Last) {
                EXPECT_GE(Shown, S.SubtitleEnd) << Frames << " pictures";
            }
            const double End = std::max({P.Video, SoundEnd, Last ? S.SubtitleEnd : 0.0});
            EXPECT_LE(Shown, End + Period + 0.032 + 0.011) << Frames << " pictures";
            const int SourceFrames = static_cast<int>(std::lround(P.Video / Period));
            if (Frames > SourceFrames + 1) {
                EXPECT_NEAR(BandLuma(Read.File, Frames - 1, 0, 64), BandLuma(Read.File, SourceFrames - 1, 0, 64), 2.0);
            }
            // The cells play as long, and no VOBU spans more than a second.
            EXPECT_NEAR(Read.Length, Shown, Period + 0.002);
            ASSERT_FALSE(Read.Vobus.empty());
            std::uint32_t Longest = 0;
            for (const auto& [Start, Stop] : Read.Vobus) Longest = std::max(Longest, Stop - Start);
            EXPECT_LE(Longest, 90000u) << "longest VOBU " << Longest / 90000.0 << " s";
            EXPECT_NEAR((Read.Vobus.back().second - Read.Vobus.front().first) / 90000.0, Shown, 0.002);
            Total += Shown;
            if (Last && S.SubtitleEvents > 0) {
                EXPECT_EQ(SubpictureUnits(Read.File), S.SubtitleEvents);
            }
        }
        // The title's length is the sum of its parts'; its time map (4-second units, one map
        // per program chain) reaches its end: a title shorter than two seconds has a map with
        // no entries.
        EXPECT_NEAR(V.Length, Total, Period * static_cast<double>(S.Parts.size()) + 0.002);
        EXPECT_EQ(V.Maps, V.Pgcs);
        EXPECT_EQ(V.TimeUnit, 4);
        EXPECT_GE(V.Entries * 4, Total - 2.1);
        EXPECT_LE(V.Entries * 4, Total + 2.1);
    }

    // libdvdnav plays every title to its end.
    const TNavPlay Play = PlayFromFirstPlay(Root);
    EXPECT_EQ(Play.Error, "");
    EXPECT_EQ(Play.Log, "");
    const std::vector<std::string> Expected = ExpectedCells(Root, Sets);
    for (const std::string& Cell : Expected)
        EXPECT_NE(std::find(Play.Cells.begin(), Play.Cells.end(), Cell), Play.Cells.end()) << Cell;
}

// A subtitle file made for a longer film: a subtitle that starts more than 30 s after the
// picture and the sound have ended does not turn the title into a still picture; it is
// left out with a warning.
TEST_F(TitleEnd, ASubtitleLongAfterTheEndIsLeftOutWithAWarning) {
    const TEndSource S{"late-subtitle", {{1, {1}}}};
    const std::string Srt = Dir.file("late.srt");
    test::WriteFile(Srt, "1\n00:00:00,200 --> 00:00:00,800\nShown\n\n2\n00:00:45,000 --> 00:00:46,000\nToo far\n");
    const test::TToolResult R = RunDvdconvert({"--no-menu", "-o", Root(), PartClip(S, 0), "--sub", Srt});
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    EXPECT_NE((R.Out + R.Err).find("warning: 1 subtitles start more than 30 s after the picture and the sound have ended "
                                   "and were left out"),
              std::string::npos)
        << R.Out << R.Err;
    const TTitleRead V = ReadTitle(Root(), 1, Dir.str());
    ASSERT_TRUE(V.Opened);
    EXPECT_NEAR(V.Length, 1.0, 0.041);
    ASSERT_EQ(V.Vobs.size(), 1u);
    EXPECT_EQ(SubpictureUnits(V.Vobs.begin()->second.File), 1);
}

// An interruption while the last picture is held for ten minutes of sound stops the run a
// few seconds of pictures later, not after the ten minutes: the run ends as interrupted,
// its files gone, with far fewer pictures encoded than the hold would have made.
TEST_F(TitleEnd, AnInterruptionDuringALongHoldStopsIt) {
    const std::string Clip = MadeClip("title-end-ten-minutes-of-sound.mkv",
                                      {"-f", "lavfi", "-i", "testsrc2=size=160x128:rate=25:duration=1", "-f", "lavfi",
                                       "-i", "anullsrc=channel_layout=mono:sample_rate=48000", "-t", "600", "-map",
                                       "0", "-map", "1", "-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2", "-b:a", "32k"});
    TToolProcess Tool({DvdconvertPath(), "--no-menu", "-o", Root(), Clip});
    ASSERT_TRUE(Tool.Started());
    ASSERT_TRUE(Tool.WaitForOutput("the last picture is held")) << Tool.Output();
    Tool.Signal(SIGINT);
    EXPECT_EQ(Tool.Wait(), 130) << Tool.Output();
    const std::string Out = Tool.Output();
    EXPECT_NE(Out.find("\ninterrupted\n"), std::string::npos) << Out;
    EXPECT_FALSE(std::filesystem::exists(Root())) << Out;
    // The status line counts the pictures encoded: 15,025 had the hold gone on.
    int Last = 0;
    const std::regex Frame("Encoding frame ([0-9]+) ");
    for (auto It = std::sregex_iterator(Out.begin(), Out.end(), Frame); It != std::sregex_iterator(); ++It)
        Last = std::max(Last, std::stoi((*It)[1].str()));
    EXPECT_LT(Last, 7500) << Out.substr(Out.size() > 2000 ? Out.size() - 2000 : 0);
}

// Shown from half-way through the one-second picture to 3 s after it; then one that starts
// after it.
const std::string kOutlastingSubtitle =
    "1\n00:00:00,500 --> 00:00:04,000\nStill here\n\n2\n00:00:01,500 --> 00:00:02,500\nToo late\n";

const TEndCase kEndCases[] = {
    {"HalfSecondClip", {{"half-second", {{0.5, {0.5}}}}}},
    {"SeveralTitlesOneVeryShort", {{"three-seconds", {{3, {3}}}}, {"tenth", {{0.12, {0.12}}}}}},
    {"SoundOutlasts0_3s", {{"sound-0.3", {{1, {1.3}}}}}},
    {"SoundOutlasts1_5s", {{"sound-1.5", {{1, {2.5}}}}}},
    {"SoundOutlasts5s", {{"sound-5", {{1, {6}}}}}},
    {"SoundOutlasts60s", {{"sound-60", {{1, {61}}}}}},
    {"SoundStreamsOfDifferentLengths", {{"sounds-2.5-4", {{1, {2.5, 4}}}}}},
    {"SubtitleAfterTheLastPicture", {{"subtitle-4", {{1, {1}}}, TStore::MkvMp2, "25", kOutlastingSubtitle, 4.0, 2}}},
    {"Mp4AacSoundOutlasts6s", {{"aac-4-10", {{4, {10}}}, TStore::Mp4Aac}}},
    {"Mp4Aac44kHzResampledOutlasts", {{"aac44-1.5", {{1, {2.5}}}, TStore::Mp4Aac, "25", "", 0, 0, 44100}}},
    {"MkvAc3CopiedOutlasts", {{"ac3-1.5", {{1, {2.5}}}, TStore::MkvAc3}}},
    {"AviPcmOutlasts", {{"pcm-1.5", {{1, {2.5}}}, TStore::AviPcm}}},
    {"AviMp3Outlasts", {{"mp3-1.5", {{1, {2.5}}}, TStore::AviMp3}}},
    {"NtscSoundOutlasts", {{"ntsc-1.5", {{1, {2.5}}}, TStore::MkvMp2, "30000/1001"}}},
    {"NtscWithMenu", {{"ntsc-menu-1.5", {{1, {2.5}}}, TStore::MkvMp2, "30000/1001"}}, true},
    {"WithMenu", {{"menu-1.5", {{1, {2.5}}}}}, true},
    {"TwoPartsTheFirstOutlasting", {{"parts", {{1, {2.5}}, {1, {1}}}}}},
    {"NtscThreePartsAacOutlasting", {{"parts-ntsc", {{1, {2.5}}, {1.5, {2}}, {1, {1.5}}}, TStore::Mp4Aac, "30000/1001"}}},
};

INSTANTIATE_TEST_SUITE_P(Clips, TitleEnd, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<TEndCase>& I) { return std::string(I.param.Name); });

}  // namespace
