// Sound tracks the input leaves out (a sample rate no sound can have, 999 Hz here) among the
// tracks of a film, through the window: the tree shows each left-out track as left out, every
// other track keeps its own language and choices, and each of the disc's audio streams says
// the language of the track it plays (lsdvd reads the languages, ffmpeg hears each stream's
// tone), as dvdconvert's disc of the same films does. The left-out track first, in the middle,
// last, two of them, between subtitle streams, in a film of two parts, and with the user's own
// choices.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/LsdvdReport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireAudio.h"
#include "ui/project_tree/U_ProjectTree.h"
#include "ui/project_tree/U_ProjectTreeModel.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// One track of a film after its picture: sound in a language (its code in the file, "fre",
// and on a disc, "fr"), a tone of its language's own, at 999 Hz when LeftOut; or subtitles in
// a language.
struct TTrack {
    char Kind;  // 'a' sound, 's' subtitles
    const char* Language;
    const char* Code;
    int Tone = 0;  // Hz
    bool LeftOut = false;
};
constexpr TTrack FrenchLeftOut = {'a', "fre", "fr", 300, true}, EnglishSound = {'a', "eng", "en", 500, false},
                 ItalianLeftOut = {'a', "ita", "it", 700, true}, GermanSound = {'a', "ger", "de", 900, false};
constexpr int Tones[] = {300, 500, 700, 900};
constexpr TTrack Subtitles(const char* Language, const char* Code) { return {'s', Language, Code}; }

// A film of 1 s, 160x120 at 25 fps, with Tracks in their order (PCM sound; SRT subtitles).
bool MakeFilm(const std::string& Path, const std::vector<TTrack>& Tracks) {
    const std::string Srt = Path + ".srt.in";
    std::ofstream(Srt) << "1\n00:00:00,100 --> 00:00:00,800\nHello\n";
    std::vector<std::string> Args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=160x120:rate=25:duration=1"};
    std::vector<std::string> Maps = {"-map", "0:v"}, Options;
    int Input = 1, Audio = 0, Sub = 0;
    for (const TTrack& T : Tracks) {
        const std::string Number = std::to_string(Input++);
        if (T.Kind == 'a') {
            Args.insert(Args.end(), {"-f", "lavfi", "-i",
                                     "sine=frequency=" + std::to_string(T.Tone) + ":sample_rate=48000:duration=1"});
            const std::string A = std::to_string(Audio++);
            Maps.insert(Maps.end(), {"-map", Number + ":a"});
            Options.insert(Options.end(), {"-metadata:s:a:" + A, std::string("language=") + T.Language});
            if (T.LeftOut) Options.insert(Options.end(), {"-ar:a:" + A, "999"});
        } else {
            Args.insert(Args.end(), {"-i", Srt});
            Maps.insert(Maps.end(), {"-map", Number + ":s"});
            Options.insert(Options.end(),
                           {"-metadata:s:s:" + std::to_string(Sub++), std::string("language=") + T.Language});
        }
    }
    Args.insert(Args.end(), Maps.begin(), Maps.end());
    Args.insert(Args.end(), Options.begin(), Options.end());
    Args.insert(Args.end(), {"-c:v", "mpeg4", "-c:a", "pcm_s16le", "-c:s", "srt", Path});
    const test::TToolRun R = test::RunProgram(Args);
    EXPECT_TRUE(R.Exited && R.ExitCode == 0) << R.Err;
    fs::remove(Srt);
    return R.Exited && R.ExitCode == 0;
}

// Cuts File into File.001 and File.002 (a film of two parts) and removes File.
bool SplitInTwo(const std::string& File) {
    std::ifstream In(File, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (Bytes.size() < 2) return false;
    const std::size_t Half = Bytes.size() / 2;
    std::ofstream(File + ".001", std::ios::binary) << Bytes.substr(0, Half);
    std::ofstream(File + ".002", std::ios::binary) << Bytes.substr(Half);
    fs::remove(File);
    return true;
}

std::vector<std::string> AudioLanguages(const test::TLsdvdTitle& T) {
    std::vector<std::string> L;
    for (const test::TLsdvdAudio& A : T.Audio) L.push_back(A.LangCode);
    return L;
}

// The tone of Tones that sounds loudest in each of the first Count DVD audio streams of Vob
// (AC-3 ids 0x80 + n), decoded by ffmpeg into 16-bit mono files in Folder; 0 for a stream ffmpeg
// gives no sound of.
std::vector<int> LoudestTones(const std::string& Vob, int Count, const std::string& Folder) {
    std::vector<std::string> Args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", Vob};
    for (int n = 0; n < Count; ++n) {
        char Id[16];
        std::snprintf(Id, sizeof Id, "0:i:0x%x", 0x80 + n);
        Args.insert(Args.end(), {"-map", Id, "-ac", "1", "-ar", "48000", "-f", "s16le",
                                 Folder + "/track" + std::to_string(n) + ".raw"});
    }
    const test::TToolRun R = test::RunProgram(Args);
    EXPECT_TRUE(R.Exited && R.ExitCode == 0) << R.Err;
    std::vector<int> Loudest;
    for (int n = 0; n < Count; ++n) {
        const std::string Bytes = test::ReadFile(Folder + "/track" + std::to_string(n) + ".raw");
        std::vector<double> Samples(Bytes.size() / 2);
        for (std::size_t i = 0; i < Samples.size(); ++i)
            Samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(Bytes[2 * i]) |
                                                   static_cast<std::uint8_t>(Bytes[2 * i + 1]) << 8);
        // The power at each tone (Goertzel).
        int Best = 0;
        double Most = 0;
        for (int Tone : Tones) {
            const double K = 2 * std::cos(2 * M_PI * Tone / 48000.0);
            double S1 = 0, S2 = 0;
            for (double X : Samples) {
                const double S0 = X + K * S1 - S2;
                S2 = S1;
                S1 = S0;
            }
            const double Power = S1 * S1 + S2 * S2 - K * S1 * S2;
            if (Power > Most) Most = Power, Best = Tone;
        }
        Loudest.push_back(Best);
    }
    return Loudest;
}

struct TFilm {
    const char* Name;
    std::vector<TTrack> Tracks;
    bool Parts;  // the film in two parts
    // The disc title's audio streams: the language each says and the tone each plays.
    std::vector<std::pair<std::string, int>> Disc;
};

// The films, in the order the window sorts them into titles. The last one gets the user's
// choices in the tree: its English track named Japanese, its German track left off.
const std::vector<TFilm>& Films() {
    static const std::vector<TFilm> F = {
        {"t1-first.mkv", {FrenchLeftOut, EnglishSound}, false, {{"en", 500}}},
        {"t2-middle.mkv", {EnglishSound, FrenchLeftOut, GermanSound}, false, {{"en", 500}, {"de", 900}}},
        {"t3-last.mkv", {EnglishSound, GermanSound, FrenchLeftOut}, false, {{"en", 500}, {"de", 900}}},
        {"t4-two.mkv",
         {FrenchLeftOut, EnglishSound, ItalianLeftOut, GermanSound},
         false,
         {{"en", 500}, {"de", 900}}},
        {"t5-mixed.mkv",
         {FrenchLeftOut, Subtitles("spa", "es"), EnglishSound, Subtitles("ita", "it"), GermanSound},
         false,
         {{"en", 500}, {"de", 900}}},
        {"t6-parts.mkv", {FrenchLeftOut, EnglishSound, GermanSound}, true, {{"en", 500}, {"de", 900}}},
        {"t7-chosen.mkv", {FrenchLeftOut, EnglishSound, GermanSound}, false, {{"ja", 500}}},
    };
    return F;
}

// What the path of a film is handed to the window and to dvdconvert as.
std::string AddedPath(test::TWindowFixture& F, const TFilm& Film) {
    return F.Dir.file(Film.Name) + (Film.Parts ? ".001" : "");
}

QModelIndex AudioRow(TProjectTree& Tree, int Title, int Track) {
    return Tree.model()->index(Track, 0, Tree.Model()->GroupIndex(Title, TG_AUDIO));
}

std::string RowText(const QModelIndex& I) { return I.data(Qt::DisplayRole).toString().toStdString(); }

TEST(MainWindowLeftOutTracks, EveryDiscTrackCarriesItsOwnLanguage) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("lsdvd");
    ORV_REQUIRE(fs::exists(ORV_DVDCONVERT), "dvdconvert is not built");
    test::TWindowFixture F;
    F.ConversionSettings();
    std::vector<std::string> Paths;
    for (const TFilm& Film : Films()) {
        ASSERT_TRUE(MakeFilm(F.Dir.file(Film.Name), Film.Tracks)) << Film.Name;
        if (Film.Parts) {
            ASSERT_TRUE(SplitInTwo(F.Dir.file(Film.Name)));
        }
        Paths.push_back(AddedPath(F, Film));
    }
    const int Count = static_cast<int>(Films().size());
    auto W = F.Make({"-overwrite", "TRUE"});
    W->show();
    ASSERT_TRUE(W->Startup());
    W->AddFiles(Paths);
    ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == Count && !W->Pieces().AddBusy(); }));
    EXPECT_TRUE(F.Prompts.Boxes.empty());
    TProjectTree* Tree = test::TreeOf(*W);
    ASSERT_NE(Tree, nullptr);
    Tree->expandAll();

    // Each sound track has its row: a left-out one says so and has no box, the others are checked.
    for (int t = 0; t < Count; ++t) {
        SCOPED_TRACE(Films()[t].Name);
        int Track = 0;
        for (const TTrack& T : Films()[t].Tracks) {
            if (T.Kind != 'a') continue;
            const QModelIndex Row = AudioRow(*Tree, t, Track++);
            ASSERT_TRUE(Row.isValid());
            const std::string Text = RowText(Row);
            EXPECT_EQ(Text.rfind("[" + std::string(T.Code) + "] - ", 0), 0u) << Text;
            const bool SaysLeftOut = Text.size() > 11 && Text.substr(Text.size() - 11) == " (left out)";
            EXPECT_EQ(SaysLeftOut, T.LeftOut) << Text;
            EXPECT_EQ(Text.find("999 Hz") != std::string::npos, T.LeftOut) << Text;
            const QVariant Check = Row.data(Qt::CheckStateRole);
            if (T.LeftOut) {
                EXPECT_FALSE(Check.isValid()) << Text;
                EXPECT_FALSE(Row.flags() & Qt::ItemIsUserCheckable) << Text;
            } else {
                EXPECT_EQ(Check.toInt(), static_cast<int>(Qt::Checked)) << Text;
            }
        }
    }
    // Nothing plays a left-out track; the track after it plays.
    ASSERT_NE(Tree->BuildContextMenu(AudioRow(*Tree, 0, 0)), nullptr);
    EXPECT_FALSE(Tree->ActPlayAudio->isEnabled());
    ASSERT_NE(Tree->BuildContextMenu(AudioRow(*Tree, 0, 1)), nullptr);
    EXPECT_TRUE(Tree->ActPlayAudio->isEnabled());

    // The user's choices on the last film: English named Japanese (double-click, the language
    // dialog), German left off (its box, with the space key).
    const int Chosen = Count - 1;
    F.Dialogs.OnLanguage = [](std::string& Code) {
        EXPECT_EQ(Code, "en");
        Code = "ja";
        return true;
    };
    Tree->ActivateNode(AudioRow(*Tree, Chosen, 1));
    EXPECT_EQ(RowText(AudioRow(*Tree, Chosen, 1)).rfind("[ja] - ", 0), 0u);
    Tree->setFocus();
    Tree->setCurrentIndex(AudioRow(*Tree, Chosen, 2));
    QTest::keyClick(Tree, Qt::Key_Space);
    EXPECT_EQ(AudioRow(*Tree, Chosen, 2).data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Unchecked));
    ASSERT_TRUE(W->Project()[Chosen].AudioStream(2)->discard);

    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return !W->Converting() && !F.Prompts.Boxes.empty(); }, 100000));
    ASSERT_EQ(F.Prompts.Boxes.back().Text.rfind("Operation complete.", 0), 0u) << F.Prompts.Boxes.back().Text;
    std::string Error;
    const std::vector<test::TLsdvdTitle> Disc = test::LsdvdTitlesOf(F.WorkingFolder() + "/t1-first", &Error);
    ASSERT_EQ(Disc.size(), Films().size()) << Error;
    // Each disc track says the language of the track it plays (DVD audio stream n is AC-3 id 0x80 + n).
    for (int t = 0; t < Count; ++t) {
        SCOPED_TRACE(Films()[t].Name);
        char Vob[32];
        std::snprintf(Vob, sizeof Vob, "/VIDEO_TS/VTS_%02d_1.VOB", t + 1);
        const int Tracks = static_cast<int>(Disc[t].Audio.size());
        const std::vector<int> Heard = LoudestTones(F.WorkingFolder() + "/t1-first" + Vob, Tracks, F.Dir.path().string());
        std::vector<std::pair<std::string, int>> Got;
        for (int n = 0; n < Tracks; ++n) Got.emplace_back(Disc[t].Audio[n].LangCode, Heard[n]);
        EXPECT_EQ(Got, Films()[t].Disc);
    }

    // dvdconvert's disc of the same films has the same languages (the user's choices aside).
    std::vector<std::string> Args = {"timeout", "100", ORV_DVDCONVERT, "--no-menu", "--threads", "1", "-o",
                                     F.Dir.file("dvdconvert")};
    Args.insert(Args.end(), Paths.begin(), Paths.end() - 1);
    const test::TToolRun R = test::RunProgram(Args);
    ASSERT_TRUE(R.Exited && R.ExitCode == 0) << R.Out << R.Err;
    const std::vector<test::TLsdvdTitle> Tool = test::LsdvdTitlesOf(F.Dir.file("dvdconvert"), &Error);
    ASSERT_EQ(Tool.size(), Films().size() - 1) << Error;
    for (int t = 0; t < Count - 1; ++t) EXPECT_EQ(AudioLanguages(Tool[t]), AudioLanguages(Disc[t])) << t;
}

// Listening to a track plays that track, whatever the input left out before it.
TEST(MainWindowLeftOutTracks, PlayAudioPlaysTheTrackOfItsRow) {
    ORV_REQUIRE_TOOL("ffmpeg");
    test::TWindowFixture F;
    const std::string Film = F.Dir.file("film.mkv");
    ASSERT_TRUE(MakeFilm(Film, {FrenchLeftOut, EnglishSound, GermanSound}));
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    W->AddFiles({Film});
    ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
    TProjectTree* Tree = test::TreeOf(*W);
    ASSERT_NE(Tree, nullptr);
    const std::string Raw = F.Dir.file("played.raw");
    W->AudioWire()->DeviceName = "file:'" + Raw + "',raw";
    for (int Track : {1, 2}) {
        SCOPED_TRACE(Track);
        fs::remove(Raw);
        ASSERT_NE(Tree->BuildContextMenu(AudioRow(*Tree, 0, Track)), nullptr);
        Tree->ActPlayAudio->trigger();
        ASSERT_NE(W->AudioWire()->Player(), nullptr);
        ASSERT_TRUE(test::WaitFor([&] { return !W->AudioWire()->Playing(); }, 20000));
        ASSERT_TRUE(test::WaitFor([&] { return Tree->ActPlayAudio->text().contains("Play"); }));
        // The same track decoded by ffmpeg, as 16 or 32 bits.
        auto Reference = [&](const char* Format) {
            const test::TToolRun R = test::RunProgram(
                {"ffmpeg", "-nostdin", "-v", "error", "-i", Film, "-map", "0:a:" + std::to_string(Track), "-f",
                 Format, "-"});
            EXPECT_TRUE(R.Exited && R.ExitCode == 0) << R.Err;
            return R.Out;
        };
        const std::string Got = test::ReadFile(Raw);
        ASSERT_FALSE(Got.empty());
        EXPECT_TRUE(Got == Reference("s16le") || Got == Reference("s32le")) << Got.size() << " bytes played";
    }
    EXPECT_TRUE(F.Prompts.Boxes.empty());
}

}  // namespace
}  // namespace orv
