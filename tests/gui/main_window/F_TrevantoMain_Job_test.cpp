// Whole jobs through the window with the real engine on a tiny film: the command line's
// automatic conversion and its exit code, pause and abort from the window's actions, and
// closing the window while it converts.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>

#include <signal.h>

#include <gtest/gtest.h>

#include "engine/inputs/U_av_inputs.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/DvdSourceDiscs.h"
#include "tests/support/LsdvdReport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "ui/main_window/F_TrevantoMain_Adding.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/remote/U_Instances.h"
#include "ui/project_tree/U_ProjectTree.h"

namespace orv {
namespace {

using test::Clip;

using test::LogHas;

namespace fs = std::filesystem;
using test::TWindowFixture;

// The film every test converts; a longer one where a test must catch the conversion running.
// A shown and started window with the six-second film added, ready to convert; none
// (with the failure recorded) when it did not get there.
std::unique_ptr<TFrm_TrevantoMain> StartedWithFilm(TWindowFixture& F) {
    F.ConversionSettings();
    const std::string Film = Clip(F, 6);
    auto W = F.Make({"-overwrite", "TRUE"});
    W->show();
    if (!W->Startup()) {
        ADD_FAILURE() << "the window did not start";
        return nullptr;
    }
    W->AddFiles({Film});
    if (!test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); })) {
        ADD_FAILURE() << "the film was not added";
        return nullptr;
    }
    return W;
}

int LogCount(TLog& Log, const std::string& Text) {
    int N = 0;
    for (int i = 0; i < Log.EntryCount(); ++i)
        if (Log.GetEntry(i).Text().find(Text) != std::string::npos) ++N;
    return N;
}

TEST(MainWindowJob, AutoConvertAndCloseEndsWithExitCodeZeroAndADisc) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("lsdvd");
    TWindowFixture F;
    F.ConversionSettings();
    const std::string Film = Clip(F, 2);
    auto W = F.Make({"-auto", "TRUE", "-overwrite", "TRUE", "-close", Film});
    W->show();
    ASSERT_TRUE(W->Startup());
    ASSERT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 90000));
    EXPECT_EQ(W->ExitCode(), 0);
    EXPECT_EQ(F.Value("Completion_Status"), "ok");
    const std::string Dvd = F.WorkingFolder() + "/clip2";
    EXPECT_EQ(F.Value("Dvd_Folder"), Dvd + "/");
    std::string Error;
    const auto Titles = test::LsdvdTitlesOf(Dvd, &Error);
    ASSERT_EQ(Titles.size(), 1u) << Error;
    EXPECT_NEAR(Titles[0].Length, 2.0, 0.2);
    // No box in an unattended run, and the window closed by its own path (layout written).
    EXPECT_TRUE(F.Prompts.Boxes.empty());
    EXPECT_NE(F.Value("Main_Width"), "");
}

// A film given beside a DVD folder's VIDEO_TS.IFO: the disc holds the film and both title
// sets of the folder, in the order of the sorted paths, each as long as its source.
TEST(MainWindowJob, AFilmBesideADvdFolderKeepsEveryTitle) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("lsdvd");
    const std::vector<std::string> Missing = test::MissingDvdSourceTools();
    ORV_REQUIRE(Missing.empty(), "missing tools for DVD source discs: " + Missing.front());
    const std::string Ifo = test::DvdSourceDisc("twosets") + "/VIDEO_TS/VIDEO_TS.IFO";
    TWindowFixture F;
    F.ConversionSettings();
    const std::string Film = Clip(F, 1);
    auto W = F.Make({"-auto", "TRUE", "-overwrite", "TRUE", "-close", Film, Ifo});
    W->show();
    ASSERT_TRUE(W->Startup());
    ASSERT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 120000));
    EXPECT_EQ(W->ExitCode(), 0);
    EXPECT_EQ(F.Value("Completion_Status"), "ok");
    std::vector<std::string> Sorted = {Film, Ifo};
    SortPendingPaths(Sorted);
    std::vector<double> Lengths;
    for (const std::string& P : Sorted) {
        if (P == Film) Lengths.push_back(1.0);
        else Lengths.insert(Lengths.end(), {2.0, 2.0});
    }
    std::string Error;
    const auto Titles = test::LsdvdTitlesOf(F.Value("Dvd_Folder"), &Error);
    ASSERT_EQ(Titles.size(), 3u) << Error;
    for (std::size_t k = 0; k < Titles.size(); ++k) {
        EXPECT_NEAR(Titles[k].Length, Lengths[k], 0.2) << k;
        EXPECT_EQ(Titles[k].Vts, static_cast<int>(k) + 1);
    }
}

TEST(MainWindowJob, AutoConvertOfNothingUsableEndsWithAFailure) {
    TWindowFixture F;
    F.ConversionSettings();
    const std::string Junk = F.Dir.file("junk.mkv");
    test::WriteFile(Junk, "not a film");
    auto W = F.Make({"-auto", "TRUE", "-close", Junk});
    W->show();
    ASSERT_TRUE(W->Startup());
    ASSERT_TRUE(test::WaitFor([&] { return !W->isVisible(); }, 30000));
    EXPECT_EQ(W->ExitCode(), 1);
    EXPECT_EQ(W->Project().Count(), 0);
}

TEST(MainWindowJob, AutoWithoutFilesOpensTheAddDialogWhoseFilesAreConverted) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    const std::string Film = Clip(F, 2);
    F.Prompts.Chosen.push_back({Film});
    F.Prompts.ButtonAnswers = {true};  // "Open folder"
    auto W = F.Make({"-auto", "TRUE", "-overwrite", "TRUE"});
    W->show();
    ASSERT_TRUE(W->Startup());
    EXPECT_EQ(F.Prompts.OpenDialogs, 1);
    // Not closing at the end: the job ends with its box, the window stays. The box and the log
    // say where the DVD folder went, and the box's button opens it through the shell.
    ASSERT_TRUE(test::WaitFor([&] { return !F.Prompts.Boxes.empty(); }, 90000));
    const std::string Dvd = F.WorkingFolder() + "/clip2/";
    EXPECT_EQ(F.Prompts.Boxes.back().Text, "Operation complete.\r\nDVD folder: \"" + Dvd + "\"");
    EXPECT_EQ(F.Prompts.Boxes.back().Icon, TPromptIcon::Information);
    EXPECT_EQ(F.Prompts.Boxes.back().Button, "Open folder");
    EXPECT_EQ(F.ShellOpened, std::vector<std::string>{Dvd});
    EXPECT_TRUE(LogHas(W->Log(), "DVD folder: \"" + Dvd + "\""));
    EXPECT_TRUE(fs::exists(Dvd + "VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_EQ(F.Value("Completion_Status"), "ok");
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(W->ExitCode(), 0);
}

TEST(MainWindowJob, AutoWithTheDialogCancelledConvertsNothing) {
    TWindowFixture F;
    F.ConversionSettings();
    auto W = F.Make({"-auto", "TRUE"});
    W->show();
    ASSERT_TRUE(W->Startup());
    EXPECT_EQ(F.Prompts.OpenDialogs, 1);
    QApplication::processEvents();
    EXPECT_FALSE(W->Converting());
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(F.Value("Completion_Status"), "idle");
    // A later adding no longer starts a conversion by itself.
    EXPECT_TRUE(F.Prompts.Boxes.empty());
}

TEST(MainWindowJob, DropOnTheTreeAddsThroughTheAdderAndTheTreeRefusesEditsWhileConverting) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    const std::string Film = Clip(F, 6);
    auto W = F.Make({"-overwrite", "TRUE"});
    W->show();
    ASSERT_TRUE(W->Startup());
    auto* Tree = test::TreeOf(*W);
    ASSERT_NE(Tree, nullptr);
    emit Tree->FilesDropped(QStringList{QString::fromStdString(Film)}, -1);
    ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
    EXPECT_GT(Tree->model()->rowCount(), 0);
    EXPECT_NE(W->findChild<QLabel*>("LBNumberOfSegments")->text().toStdString().find('1'), std::string::npos);
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return W->Converting(); }));
    W->ActPause->trigger();  // held until it is cancelled
    EXPECT_TRUE(Tree->Converting());
    EXPECT_FALSE(W->ActRemove->isEnabled());
    // A drop while converting adds nothing.
    emit Tree->FilesDropped(QStringList{QString::fromStdString(Film)}, -1);
    F.Prompts.Answers = {true};
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return !W->Converting() && !F.Prompts.Boxes.empty() &&
                                           F.Prompts.Boxes.back().Text == "The operation was cancelled."; }, 60000));
    EXPECT_FALSE(Tree->Converting());
    EXPECT_EQ(W->Project().Count(), 1);
}

TEST(MainWindowJob, AFilmOfUnknownLengthAsksTheDurationDialog) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    // A raw MPEG-2 video stream carries no duration.
    const std::string Raw = F.Dir.file("raw.m2v");
    const test::TToolRun R = test::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                               "testsrc2=size=320x240:rate=25:duration=3", "-c:v", "mpeg2video",
                                               "-f", "mpeg2video", Raw});
    ASSERT_TRUE(R.Exited && R.ExitCode == 0) << R.Err;
    // The dialog's answer: the duration typed (95 s).
    F.Dialogs.OnDuration = [](TAv_input_file& Input) {
        Input.SetUserDuration(95'000'000);
        return true;
    };
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    W->AddFiles({Raw});
    ASSERT_TRUE(test::WaitFor([&] { return !W->Pieces().AddBusy(); }));
    ASSERT_EQ(W->Project().Count(), 1) << (F.Prompts.Boxes.empty() ? "" : F.Prompts.Boxes.back().Text);
    EXPECT_EQ(F.Dialogs.Calls, std::vector<std::string>{"Duration raw.m2v"});
    const auto& Cluster = W->Project()[0].FileSet()[0];
    EXPECT_EQ(Cluster.duration_from_user, 95'000'000);
}

TEST(MainWindowJob, RequestedPriorityIsTheCheckedPriorityAction) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    F.ConversionSettings();
    const std::string Film = Clip(F, 6);
    auto W = F.Make({"-overwrite", "TRUE", "-priority", "3", Film});
    W->show();
    ASSERT_TRUE(W->Startup());
    ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return W->Converting(); }));
    W->ActPause->trigger();  // held until the window closes
    EXPECT_TRUE(W->ActPriority[2]->isChecked());  // 3: below normal
    EXPECT_EQ(W->Pieces().Priority(), TThreadPriority::Lower);
    W->ActPriority[3]->trigger();
    EXPECT_EQ(W->Pieces().Priority(), TThreadPriority::Normal);
    F.Prompts.Answers = {true};
    EXPECT_TRUE(W->close());
    EXPECT_FALSE(W->Converting());
}

TEST(MainWindowJob, AFifthInstanceEndsAtOnceWithoutAWindow) {
    TWindowFixture F;
    const std::string Run = F.Dir.file("run");
    fs::create_directories(Run);
    fs::permissions(Run, fs::perms::owner_all);
    TInstanceSlots Held[4];
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Held[i].Acquire(Run + "/orvandel"), i);
    test::TToolOptions O;
    O.Env = {"XDG_RUNTIME_DIR=" + Run, "XDG_CONFIG_HOME=" + F.Dir.file("config"),
             "XDG_DATA_HOME=" + F.Dir.file("data"), "QT_QPA_PLATFORM=offscreen",
             // No session bus: no running instance of the user's can take the file.
             "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orvandel-test-bus"};
    const test::TToolRun R = test::RunProgram({ORV_BUILD_DIR "/app/orvandel", F.Dir.file("film.avi")}, O);
    ASSERT_TRUE(R.Exited);
    // The file it was given reached no one: that is no success.
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find("not handed over"), std::string::npos) << R.Err;
    // It wrote nothing: no log, no settings.
    EXPECT_FALSE(fs::exists(F.Dir.file("data/Kvu")));
    EXPECT_FALSE(fs::exists(F.Dir.file("config/KVU")));
}

// A cancel ends as cancelled: logged once, no "Conversion failed", a box that says so; the job
// status that other programs read still says failed.
TEST(MainWindowJob, PauseThenCancelEndsAsACancelledJob) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    auto W = StartedWithFilm(F);
    ASSERT_TRUE(W);
    W->ActCloseOnTerminate->setChecked(true);
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return W->Converting(); }));
    EXPECT_EQ(W->BusyWord(), "Converting");
    EXPECT_FALSE(W->ActAdd->isEnabled());
    EXPECT_TRUE(W->ActPause->isEnabled());
    EXPECT_EQ(F.Value("Completion_Status"), "converting");

    W->ActPause->trigger();
    EXPECT_TRUE(W->Converter()->Paused.load());
    ASSERT_TRUE(test::WaitFor([&] { return W->Converter()->WorkerHalted(); }));
    EXPECT_TRUE(W->Converting());
    // Paused: the status line and the window title say so, also after a late progress.
    EXPECT_EQ(W->BusyWord(), "Paused");
    EXPECT_EQ(W->StatusLabel()->text().toStdString(), "Paused");
    QApplication::processEvents();
    const std::string Title = W->windowTitle().toStdString();
    EXPECT_EQ(Title.rfind("Orvandel", 0), 0u) << Title;
    ASSERT_GT(Title.size(), 9u) << Title;
    EXPECT_EQ(Title.substr(Title.size() - 9), " - Paused") << Title;
    W->ActPause->trigger();
    EXPECT_FALSE(W->Converter()->Paused.load());
    EXPECT_EQ(W->BusyWord(), "Converting");
    EXPECT_EQ(W->StatusLabel()->text().toStdString().rfind("Converting", 0), 0u);
    EXPECT_EQ(W->windowTitle().toStdString().find("Paused"), std::string::npos);
    // Paused again, so the run cannot end by itself before it is cancelled.
    W->ActPause->trigger();

    // Cancel, answered No: nothing changes; Yes: the run ends as a failure.
    F.Prompts.Answers = {false, true};
    W->ActConvert->trigger();
    EXPECT_TRUE(W->Converting());
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return !W->Converting(); }, 60000));
    EXPECT_EQ(LogCount(W->Log(), "User cancellation requested"), 1);
    EXPECT_FALSE(LogHas(W->Log(), "Conversion failed after"));
    EXPECT_TRUE(LogHas(W->Log(), "Conversion cancelled after"));
    EXPECT_EQ(W->StatusBarText(), "Conversion cancelled");
    EXPECT_EQ(W->JobResult().Outcome, TJobOutcome::Cancelled);
    EXPECT_EQ(F.Value("Completion_Status"), "failed");
    EXPECT_EQ(W->ExitCode(), 0);  // no command-line job
    // Cancelling unchecked "Close on terminate": the end of the job is the box.
    EXPECT_FALSE(W->ActCloseOnTerminate->isChecked());
    ASSERT_TRUE(test::WaitFor([&] { return F.Prompts.Boxes.size() == 3; }));
    EXPECT_EQ(F.Prompts.Boxes.back().Text, "The operation was cancelled.");
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(W->BusyWord(), "");
    EXPECT_EQ(W->windowTitle().toStdString(), "Orvandel");
    EXPECT_FALSE(fs::exists(F.WorkingFolder() + "/clip6/VIDEO_TS/VIDEO_TS.IFO"));
}

TEST(MainWindowJob, ClosingWhileConvertingAbortsAndWaitsForTheEnd) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    auto W = StartedWithFilm(F);
    ASSERT_TRUE(W);
    W->ActConvert->trigger();
    ASSERT_TRUE(test::WaitFor([&] { return W->Converting(); }));
    W->ActPause->trigger();  // a paused run is resumed by the abort

    F.Prompts.Answers = {false};
    EXPECT_FALSE(W->close());
    EXPECT_TRUE(W->Converting());

    F.Prompts.Answers = {true};
    const size_t BoxesBefore = F.Prompts.Boxes.size();
    EXPECT_TRUE(W->close());
    // The close returned only after the finish event: nothing runs any more, and the window
    // went without a further box after the question.
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    EXPECT_EQ(F.Prompts.Boxes.size(), BoxesBefore + 1);
    EXPECT_FALSE(W->Converting());
    EXPECT_FALSE(W->Converter()->HasWorker());
    EXPECT_FALSE(W->ActPause->isChecked());
    EXPECT_EQ(F.Value("Completion_Status"), "failed");
    EXPECT_NE(F.Value("Main_Width"), "");
}

TEST(MainWindowJob, ScriptConvertWritesADiscThatLibdvdreadReads) {
    ORV_REQUIRE_TOOL("ffmpeg");
    ORV_REQUIRE_TOOL("lsdvd");
    TWindowFixture F;
    const std::string Film = Clip(F, 2);
    const std::string Out = F.Dir.file("out dir");
    test::TToolOptions O;
    O.Env = {"ORV_BUILD_DIR=" ORV_BUILD_DIR, "XDG_DATA_HOME=" + F.Dir.file("data"),
             "XDG_RUNTIME_DIR=" + F.Dir.file("run")};
    fs::create_directories(F.Dir.file("run"));
    fs::permissions(F.Dir.file("run"), fs::perms::owner_all);
    const test::TToolRun R = test::RunProgram({ORV_SOURCE_DIR "/scripts/convert", "-o", Out, Film}, O);
    ASSERT_TRUE(R.Exited);
    ASSERT_EQ(R.ExitCode, 0) << R.Out << R.Err;
    // Qt's offscreen chatter stays out of the job's output.
    EXPECT_EQ(R.Err.find("propagateSizeHints"), std::string::npos) << R.Err;
    std::string Error;
    const auto Titles = test::LsdvdTitlesOf(Out, &Error);
    ASSERT_EQ(Titles.size(), 1u) << Error;
    EXPECT_NEAR(Titles[0].Length, 2.0, 0.2);
    EXPECT_TRUE(fs::exists(Out + "/AUDIO_TS"));
    // The staging folder is gone: only the output folder and the film are left beside it.
    for (const auto& E : fs::directory_iterator(F.Dir.path()))
        EXPECT_EQ(E.path().filename().string().rfind(".orvandel-convert", 0), std::string::npos);

    // A file that cannot be converted: non-zero, and the folder keeps no disc.
    test::WriteFile(F.Dir.file("junk.mkv"), "junk");
    const test::TToolRun Bad = test::RunProgram({ORV_SOURCE_DIR "/scripts/convert", "-o", F.Dir.file("bad"),
                                                 F.Dir.file("junk.mkv")}, O);
    ASSERT_TRUE(Bad.Exited);
    EXPECT_NE(Bad.ExitCode, 0);
    EXPECT_FALSE(fs::exists(F.Dir.file("bad/VIDEO_TS/VIDEO_TS.IFO")));
}

// The script killed alone with SIGTERM hands the signal on to the program, waits for it to end
// (its conversion cancelled) and removes its staging folder.
TEST(MainWindowJob, ScriptConvertKilledAloneEndsTheProgramAndRemovesItsStaging) {
    ORV_REQUIRE_TOOL("ffmpeg");
    TWindowFixture F;
    const std::string Film = Clip(F, 30);
    const std::string Run = F.Dir.file("run");
    fs::create_directories(Run);
    fs::permissions(Run, fs::perms::owner_all);
    QProcess Script;
    QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
    E.insert("ORV_BUILD_DIR", ORV_BUILD_DIR);
    E.insert("XDG_DATA_HOME", QString::fromStdString(F.Dir.file("data")));
    E.insert("XDG_RUNTIME_DIR", QString::fromStdString(Run));
    E.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvandel-test-bus");
    Script.setProcessEnvironment(E);
    Script.start(ORV_SOURCE_DIR "/scripts/convert", {"-o", QString::fromStdString(F.Dir.file("out")),
                                                      QString::fromStdString(Film)});
    ASSERT_TRUE(Script.waitForStarted(10000));
    // The program converts once its DVD folder is in the staging folder.
    auto Converting = [&] {
        for (const auto& D : fs::directory_iterator(F.Dir.path()))
            if (D.path().filename().string().rfind(".orvandel-convert", 0) == 0 &&
                fs::exists(D.path() / "clip30" / "VIDEO_TS"))
                return true;
        return false;
    };
    ASSERT_TRUE(test::WaitFor(Converting, 120000));
    ::kill(static_cast<pid_t>(Script.processId()), SIGTERM);
    ASSERT_TRUE(test::WaitFor([&] { return Script.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(Script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Script.exitCode(), 128 + SIGTERM) << Script.readAllStandardError().toStdString();
    // The program is gone (its instance slot is free) and so is the staging folder.
    TInstanceSlots Slot;
    EXPECT_EQ(Slot.Acquire(Run + "/orvandel"), 0);
    for (const auto& D : fs::directory_iterator(F.Dir.path()))
        EXPECT_EQ(D.path().filename().string().rfind(".orvandel-convert", 0), std::string::npos) << D.path();
    EXPECT_FALSE(fs::exists(F.Dir.file("out/VIDEO_TS/VIDEO_TS.IFO")));
}

}  // namespace
}  // namespace orv
