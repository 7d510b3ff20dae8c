// Replacing an earlier disc with the program itself, run unattended (-auto TRUE -overwrite TRUE
// -close) over a settings store of its own: the DVD folder that holds an earlier disc is erased
// with everything in it, and the log says so, unless it holds a file the job reads or was made
// from (the project file, the menu background, a list of files); those stay with their bytes,
// the log says why the folder was kept, and the new disc replaces the earlier one there. The
// menu's background is read back from the disc (ffmpeg decodes the menu VOB), the disc is
// read by libdvdread.
#include <QProcess>
#include <QProcessEnvironment>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/gui/ProgramRunSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace orv {
namespace replace_disc_test {

namespace fs = std::filesystem;

// One unattended run of the program in a temporary home: its settings store, runtime, working
// and log folders, and what the run left.
struct TJobRun {
    test::TempDir Dir;
    int ExitCode = -1;
    std::string Err, Log;

    TJobRun() {
        for (const char* Folder : {"run", "work"}) fs::create_directories(Dir.file(Folder));
        fs::permissions(Dir.file("run"), fs::perms::owner_all);
        WriteSettings();
    }
    // The settings store: the working folder, no burning, no update check, and More (further
    // lines of the settings key, "Name"="value").
    void WriteSettings(const std::string& More = {}) {
        test::WriteFile(Dir.file("config/KVU/registry.reg"),
                        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n"
                        "\"Gen_Workingfolder\"=\"" + Work() + "\"\n"
                        "\"Burn_On_Dvd\"=\"FALSE\"\n\"Gen_CheckForUpdate\"=\"FALSE\"\n" + More + "\n");
    }
    std::string Work() const { return Dir.file("work"); }
    std::string Status() const {
        const std::string Store = test::ReadFile(Dir.file("config/KVU/registry.reg"));
        const std::string Key = "\"Completion_Status\"=\"";
        const std::size_t At = Store.find(Key);
        if (At == std::string::npos) return {};
        const std::size_t From = At + Key.size();
        return Store.substr(From, Store.find('"', From) - From);
    }
    void Run(const std::vector<std::string>& Args) {
        QStringList List{"-auto", "TRUE", "-overwrite", "TRUE", "-close"};
        for (const std::string& A : Args) List << QString::fromStdString(A);
        QProcess P;
        P.setProcessEnvironment(test::HeadlessProgramEnvironment(Dir, Dir.file("data")));
        P.setWorkingDirectory(QString::fromStdString(Dir.path().string()));
        P.start(QStringLiteral(ORV_PROGRAM), List);
        ASSERT_TRUE(P.waitForStarted(10000));
        ASSERT_TRUE(P.waitForFinished(300000));
        EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
        ExitCode = P.exitCode();
        const QByteArray Bytes = P.readAllStandardError();
        Err.assign(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
        Log = test::ReadFile(Dir.file("data/Kvu/orvandel.log"));
    }
    bool Logged(const std::string& Text) const { return Log.find(Text) != std::string::npos; }
};

// The film of every case and an earlier disc of it, made once by the program: the film and
// the DVD folder holding the earlier disc.
struct TShared {
    test::TempDir Dir;
    std::string Film, EarlierDisc, Why;
};
const TShared& Shared() {
    static TShared S;
    static bool Made = false;
    if (Made) return S;
    Made = true;
    S.Film = S.Dir.file("films/Holiday.avi");
    fs::create_directories(S.Dir.file("films"));
    if (!test::MakeClip(S.Film, 1)) {
        S.Why = "ffmpeg could not make the film";
        return S;
    }
    TJobRun Earlier;
    Earlier.Run({S.Film});
    if (Earlier.ExitCode != 0) {
        S.Why = "the earlier disc could not be made: " + Earlier.Err;
        return S;
    }
    S.EarlierDisc = S.Dir.file("earlier");
    fs::copy(Earlier.Work() + "/Holiday", S.EarlierDisc, fs::copy_options::recursive);
    return S;
}

// A 720x576 picture of four coloured quarters, none of them near the default background's
// blue to white.
bool MakeQuartersPicture(const std::string& Path) {
    const test::TToolRun R = test::RunProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=black:size=720x576", "-vf",
         "format=rgb24,geq=r='if(lt(X\\,W/2)\\,220\\,30)':g='if(lt(Y\\,H/2)\\,40\\,190)':"
         "b='if(lt(X\\,W/2)\\,30\\,210)'",
         "-frames:v", "1", "-q:v", "2", Path});
    return R.Exited && R.ExitCode == 0;
}

// Picture Index of File as ffmpeg decodes it, scaled to 720x576 RGB bytes; empty on failure.
std::string DecodedRgb(const std::string& File, int Index, const std::string& Scratch) {
    const test::TToolRun R = test::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", File, "-vf",
                                               "select=eq(n\\," + std::to_string(Index) + "),scale=720:576",
                                               "-vsync", "0", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                                               "rgb24", Scratch});
    if (!R.Exited || R.ExitCode != 0) return {};
    return test::ReadFile(Scratch);
}

// The share of pixels of A whose every channel lies within 48 of B's.
double ShareAlike(const std::string& A, const std::string& B) {
    if (A.empty() || A.size() != B.size()) return 0;
    std::size_t Alike = 0;
    for (std::size_t i = 0; i + 2 < A.size(); i += 3) {
        bool Near = true;
        for (std::size_t c = 0; c < 3; ++c) {
            const int Da = static_cast<unsigned char>(A[i + c]), Db = static_cast<unsigned char>(B[i + c]);
            Near = Near && std::abs(Da - Db) <= 48;
        }
        Alike += Near ? 1 : 0;
    }
    return static_cast<double>(Alike) / static_cast<double>(A.size() / 3);
}

// How much of the first menu page, well after its fade-in, looks like Picture.
double MenuLooksLike(const std::string& DvdFolder, const std::string& Picture, const test::TempDir& Scratch) {
    const std::string Menu = DecodedRgb(DvdFolder + "VIDEO_TS/VIDEO_TS.VOB", 200, Scratch.file("menu.rgb"));
    const std::string Expected = DecodedRgb(Picture, 0, Scratch.file("picture.rgb"));
    EXPECT_FALSE(Menu.empty()) << "ffmpeg could not decode the menu of " << DvdFolder;
    EXPECT_FALSE(Expected.empty()) << "ffmpeg could not decode " << Picture;
    return ShareAlike(Menu, Expected);
}

// What libdvdread reads of a DVD folder.
struct TDvdRead {
    bool Opened = false;
    int Titles = -1;
    bool MenuVob = false;
    bool TitleSetRead = false;
};
TDvdRead ReadDisc(const std::string& Folder) {
    TDvdRead R;
    dvd_reader_t* Dvd = DVDOpen(Folder.c_str());
    if (!Dvd) return R;
    if (ifo_handle_t* Vmg = ifoOpen(Dvd, 0)) {
        R.Opened = true;
        if (Vmg->tt_srpt) R.Titles = Vmg->tt_srpt->nr_of_srpts;
        R.MenuVob = Vmg->vmgi_mat && Vmg->vmgi_mat->vmgm_vobs != 0;
        ifoClose(Vmg);
    }
    if (ifo_handle_t* Vts = ifoOpen(Dvd, 1)) {
        R.TitleSetRead = Vts->vts_pgcit && Vts->vts_pgcit->nr_of_pgci_srp > 0;
        ifoClose(Vts);
    }
    DVDClose(Dvd);
    return R;
}

TEST(ProgramReplacesAnEarlierDisc, WhatTheJobReadsStaysAndTheLogSaysWhy) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const TShared& S = Shared();
    ASSERT_TRUE(S.Why.empty()) << S.Why;
    test::TempDir Scratch;
    const std::string Background = Scratch.file("quarters.jpg");
    ASSERT_TRUE(MakeQuartersPicture(Background));
    // The earlier disc's menu has the default background: the measure tells the two apart.
    EXPECT_LT(MenuLooksLike(S.EarlierDisc + "/", Background, Scratch), 0.25);

    enum TKind { Nothing, ProjectFile, StoreBackground, ListFile };
    const struct {
        const char* Name;
        TKind Kind;
        const char* Named;  // the file the log names as the reason (in the DVD folder); "": erased
    } Cases[] = {
        {"nothing of the job's beside the earlier disc", Nothing, ""},
        {"the project file and its menu background", ProjectFile, "p.Orvdoc"},
        {"the store's default menu background", StoreBackground, "bg.jpg"},
        {"the list of files the command line names", ListFile, "list.txt"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TJobRun R;
        const std::string Folder = R.Work() + "/Holiday/";
        if (C.Kind == StoreBackground) R.WriteSettings("\"Menu_Default_Background\"=\"" + Folder + "bg.jpg\"\n");
        fs::copy(S.EarlierDisc, Folder, fs::copy_options::recursive);
        test::WriteFile(Folder + "notes.txt", "the user's notes");
        fs::copy_file(Background, Folder + "bg.jpg");
        std::vector<std::string> Args = {S.Film};
        if (C.Kind == ProjectFile) {
            // The project is made and saved as a user does it: the film added, the picture chosen
            // as the menu background, the project saved beside the earlier disc.
            test::TWindowFixture F;
            F.ConversionSettings();
            auto W = F.Make();
            W->show();
            ASSERT_TRUE(W->Startup());
            W->AddFiles({S.Film});
            ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
            ASSERT_TRUE(W->Menu().present());
            W->Menu().background = Folder + "bg.jpg";
            F.Prompts.Saved = {Folder + "p.Orvdoc"};
            W->ActSaveProject->trigger();
            ASSERT_TRUE(fs::exists(Folder + "p.Orvdoc"));
            Args = {Folder + "p.Orvdoc"};
        } else if (C.Kind == ListFile) {
            test::WriteFile(Folder + "list.txt", S.Film + "\n");
            Args = {"-fl", Folder + "list.txt"};
        }
        const std::string ProjectBytes = C.Kind == ProjectFile ? test::ReadFile(Folder + "p.Orvdoc") : std::string();

        ASSERT_NO_FATAL_FAILURE(R.Run(Args));
        EXPECT_EQ(R.ExitCode, 0) << R.Err;
        EXPECT_EQ(R.Status(), "ok");
        const TDvdRead Disc = ReadDisc(Folder);
        EXPECT_TRUE(Disc.Opened) << "libdvdread cannot read " << Folder;
        EXPECT_EQ(Disc.Titles, 1);
        EXPECT_TRUE(Disc.MenuVob);
        EXPECT_TRUE(Disc.TitleSetRead);
        if (std::string(C.Named).empty()) {
            EXPECT_TRUE(R.Logged("The folder " + Folder + " was erased with everything in it")) << R.Log;
            EXPECT_FALSE(fs::exists(Folder + "notes.txt"));
            EXPECT_FALSE(fs::exists(Folder + "bg.jpg"));
            continue;
        }
        EXPECT_TRUE(R.Logged("The folder " + Folder + " is not erased: it holds " + Folder + C.Named +
                             ", a file of this project"))
            << R.Log;
        EXPECT_FALSE(R.Logged("was erased")) << R.Log;
        EXPECT_EQ(test::ReadFile(Folder + "bg.jpg"), test::ReadFile(Background));
        EXPECT_EQ(test::ReadFile(Folder + "notes.txt"), "the user's notes");
        if (C.Kind == ProjectFile) {
            EXPECT_EQ(test::ReadFile(Folder + "p.Orvdoc"), ProjectBytes);
        }
        if (C.Kind == ListFile) {
            EXPECT_EQ(test::ReadFile(Folder + "list.txt"), S.Film + "\n");
            continue;  // its menu has the default background
        }
        // The new disc's menu is drawn on the picture from the folder.
        EXPECT_FALSE(R.Logged("cannot be used")) << R.Log;
        EXPECT_GT(MenuLooksLike(Folder, Background, Scratch), 0.75);
    }
}

}  // namespace replace_disc_test
}  // namespace orv
