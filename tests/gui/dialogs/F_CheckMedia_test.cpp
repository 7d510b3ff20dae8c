// The media check dialog over a scripted engine: what each media state makes of the Burn
// button, the speeds and the countdown; the countdown closes with OK only on a disc the
// dialog accepted; writer and speed choice; the engine's event borrowed and given back.
#include "ui/dialogs/F_CheckMedia.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "engine/base/Various_utils.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/dialogs/FakeMediaEngine.h"
#include "tests/support/RequireTool.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "ui/dialogs/F_CheckMedia_Unattended.h"

using namespace orv;

namespace {

using test::TFakeMediaEngine;

// The title shown while no acceptable disc is in the writer.
const std::string Waiting =
    "Please insert a writable media in the selected device.\nThe burning process will start automatically.";
constexpr int32_t DvdSectors = 2295104;  // a 4.7 GB disc

std::string Title(const TFrm_CheckMedia& D) { return D.LbTitle->text().toStdString(); }

// Ticks until the dialog closes or Limit ticks have passed; the number of ticks.
int TickUntilClosed(TFrm_CheckMedia& D, int Limit) {
    // Counting starts at 1, so a dialog that closes on the Nth tick returns N, and one that never
    // closes returns Limit + 1.
    for (int I = 1; I <= Limit; ++I) {
        D.CountdownTick();
        if (D.result() == QDialog::Accepted) return I;
    }
    return Limit + 1;
}

}  // namespace

TEST(CheckMediaDialog, MediaStatesDecideTheBurnButtonTheSpeedsAndTheCountdown) {
    // Each case has the minimum in sectors and the events played on the engine and the dialog. It
    // then gives whether Burn, the speeds and the countdown end up on, the title, and how often
    // the tray opened.
    struct TCase {
        const char* What;
        uint32_t MinSectors;
        std::function<void(TFakeMediaEngine&, TFrm_CheckMedia&)> Events;
        bool Burn;
        std::string TitleText;
        int Trays;
    };
    const TCase Cases[] = {
        {"no medium", 2000000, [](auto& E, auto&) { E.NoMedia(); }, false, Waiting, 0},
        {"medium not ready", 2000000, [](auto& E, auto&) { E.MediaChanged(false); }, false, Waiting, 0},
        {"too small", 2400000,
         [](auto& E, auto&) {
             // DvdSectors free is below the 2400000 asked for, so the disc is refused and the tray
             // opens once.
             E.Free = DvdSectors;
             E.MediaChanged(true);
         },
         false, "Incorrect media. Use one of these :\nDVD+R DL, DVD-R DL", 1},
        {"ready and large enough", 2000000,
         [](auto& E, auto&) {
             E.Free = DvdSectors;
             E.MediaChanged(true);
         },
         true, "DVD+R media inserted", 0},
        {"ready without a minimum", 0,
         [](auto& E, auto&) {
             // With no minimum, any free space is enough, even 10 sectors.
             E.Free = 10;
             E.MediaChanged(true);
         },
         true, "DVD+R media inserted", 0},
        {"removed while counting down", 2000000,
         [](auto& E, auto& D) {
             E.Free = DvdSectors;
             E.MediaChanged(true);
             D.CountdownTick();
             D.CountdownTick();
             // Two ticks ran before the disc left; the checks below expect the full count back, so
             // stopping resets the countdown.
             E.NoMedia();
         },
         false, Waiting, 0},
        {"not ready while counting down", 2000000,
         [](auto& E, auto& D) {
             E.Free = DvdSectors;
             E.MediaChanged(true);
             D.CountdownTick();
             E.MediaChanged(false);
         },
         false, Waiting, 0},
        {"swapped for a disc too small while counting down", 2400000,
         [](auto& E, auto& D) {
             E.Free = 2500000;
             E.MediaChanged(true);
             D.CountdownTick();
             D.CountdownTick();
             // The disc is ready again but has only 1000 free, below the minimum, so the running
             // countdown stops and the tray opens.
             E.Free = 1000;
             E.MediaChanged(true);  // ready, but refused
         },
         false, "Incorrect media. Use one of these :\nDVD+R DL, DVD-R DL", 1},
    };
    for (const auto& C : Cases) {
        // A new engine and dialog for each case, so no state carries over from one case to the
        // next.
        TFakeMediaEngine Engine;
        TFrm_CheckMedia D;
        ASSERT_TRUE(D.Begin(&Engine, 'D', C.MinSectors, "x8"));
        // The dialog is shown so that the visibility checks on the speeds and on the dialog itself
        // mean something.
        D.show();
        C.Events(Engine, D);
        EXPECT_EQ(D.BtBurn->isEnabled(), C.Burn) << C.What;
        EXPECT_EQ(D.CbSpeeds->isVisible(), C.Burn) << C.What;
        EXPECT_EQ(D.countdown->isActive(), C.Burn) << C.What;
        // No case leaves a partial count: every case that ticked ended by stopping the countdown,
        // which starts it over.
        EXPECT_EQ(D.SecondsLeft(), TFrm_CheckMedia::CountdownSeconds) << C.What;
        EXPECT_EQ(Title(D), C.TitleText) << C.What;
        EXPECT_EQ(Engine.TrayOpened, C.Trays) << C.What;
        // The countdown: 15 ticks start the burn on an accepted disc, and never otherwise.
        const int Ticks = TickUntilClosed(D, 40);
        if (C.Burn) {
            EXPECT_EQ(Ticks, TFrm_CheckMedia::CountdownSeconds) << C.What;
            // Reaching the end of the countdown accepts, and accepting hides the dialog.
            EXPECT_FALSE(D.isVisible()) << C.What;
        } else {
            EXPECT_NE(D.result(), QDialog::Accepted) << C.What;
            EXPECT_TRUE(D.isVisible()) << C.What;
            EXPECT_FALSE(D.countdown->isActive()) << C.What;
        }
        // End is told whether the dialog accepted, as a caller would tell it.
        D.End(D.result() == QDialog::Accepted);
    }
}

TEST(CheckMediaDialog, TextsOfTheCountdownAndTheStatusBar) {
    TFakeMediaEngine Engine;
    TFrm_CheckMedia D;
    ASSERT_TRUE(D.Begin(&Engine, 'D', 2400000, ""));
    // Before any disc, the status bar shows the minimum, with sectors counted as 2048 bytes each.
    EXPECT_EQ(D.StatusText(), "Min. Media size " + FormatByteSize(2400000LL * 2048));
    EXPECT_EQ(Title(D), Waiting);
    // isVisibleTo is used because the dialog itself is not shown here.
    EXPECT_FALSE(D.CbSpeeds->isVisibleTo(&D));
    Engine.Free = DvdSectors;
    // DvdSectors free is below 2400000, so the disc is refused: the tray opens and the engine is
    // asked which discs fit the minimum.
    Engine.MediaChanged(true);
    EXPECT_EQ(Engine.TrayOpened, 1);
    EXPECT_EQ(Engine.SuitableAskedFor, 2400000);
    Engine.Free = 2500000;
    // A second report with enough room is accepted and replaces the refusal.
    Engine.MediaChanged(true);
    EXPECT_EQ(D.StatusText(), "DVD+R - " + FormatByteSize(2500000LL * 2048) + " bytes free");
    D.CountdownTick();
    // One tick takes the count from 15 to 14.
    EXPECT_EQ(Title(D), "DVD+R media inserted, burning will start in 14 seconds");
    while (D.SecondsLeft() > 1) D.CountdownTick();
    // At one second the title uses the singular.
    EXPECT_EQ(Title(D), "DVD+R media inserted, burning will start in 1 second");
    Engine.NoMedia();
    EXPECT_EQ(D.StatusText(), "No media in device");
    // With the disc gone, the speed list is emptied.
    EXPECT_EQ(D.CbSpeeds->count(), 0);
    D.End(false);

    TFrm_CheckMedia Plain;
    ASSERT_TRUE(Plain.Begin(&Engine, 'D', 0, ""));
    EXPECT_EQ(Plain.StatusText(), "") << "no minimum size to show";
    Plain.End(false);
}

TEST(CheckMediaDialog, TypingAVolumeNameRestartsARunningCountdown) {
    TFakeMediaEngine Engine;
    TFrm_CheckMedia D;
    ASSERT_TRUE(D.Begin(&Engine, 'D', 0, ""));
    D.show();
    QTest::keyClicks(D.Ed_Volume_Name, "A");
    EXPECT_EQ(Title(D), Waiting) << "no countdown runs yet";
    Engine.Free = DvdSectors;
    Engine.MediaChanged(true);
    // Ten of the fifteen ticks leave 5.
    for (int I = 0; I < 10; ++I) D.CountdownTick();
    EXPECT_EQ(D.SecondsLeft(), 5);
    QTest::keyClicks(D.Ed_Volume_Name, "B");
    // A keystroke during the countdown starts it over at the full 15, and the title drops the
    // medium's name.
    EXPECT_EQ(D.SecondsLeft(), 15);
    EXPECT_EQ(Title(D), "Burning will start in 15 seconds");
    // The restarted count closes after exactly 15 more ticks.
    EXPECT_EQ(TickUntilClosed(D, 40), 15);
    EXPECT_EQ(D.Ed_Volume_Name->text(), "AB");
    D.End(true);
}

TEST(CheckMediaDialog, TheWantedSpeedPicksTheMediaSpeedAndOkHandsItToTheEngine) {
    // Each pair is the wanted speed and the speed it picks from the engine's list. x10 falls back
    // to x8 and x2 goes up to x4, while text that is no number, or no text, picks x16.
    const std::pair<const char*, const char*> Cases[] = {
        {"x8", "x8"}, {"x10", "x8"}, {"x2", "x4"}, {"not a number", "x16"}, {"", "x16"},
    };
    for (const auto& [SpeedText, Chosen] : Cases) {
        TFakeMediaEngine Engine;
        TFrm_CheckMedia D;
        ASSERT_TRUE(D.Begin(&Engine, 'D', 0, SpeedText));
        Engine.Free = DvdSectors;
        Engine.MediaChanged(true);
        EXPECT_EQ(D.CbSpeeds->currentText().toStdString(), Chosen) << SpeedText;
        D.End(true);
        // OK hands the engine the data of the chosen item, not its text.
        EXPECT_EQ(Engine.SelectedSpeed, D.CbSpeeds->currentData().toLongLong()) << SpeedText;
    }
    TFakeMediaEngine Engine;
    TFrm_CheckMedia D;
    ASSERT_TRUE(D.Begin(&Engine, 'D', 0, "x8"));
    Engine.Free = DvdSectors;
    Engine.MediaChanged(true);
    D.End(false);
    EXPECT_EQ(Engine.SelectedSpeed, -1) << "Cancel sets no speed";
}

TEST(CheckMediaDialog, TheWriterLetterChoosesTheWriterAndAnotherWriterStartsOver) {
    // Letters match in either case; Z names no writer, so the first writer is taken.
    const std::pair<char, int> Cases[] = {{'e', 1}, {'E', 1}, {'d', 0}, {'Z', 0}};
    for (const auto& [Letter, Index] : Cases) {
        TFakeMediaEngine Engine;
        TFrm_CheckMedia D;
        ASSERT_TRUE(D.Begin(&Engine, Letter, 0, ""));
        // Begin starts the engine polling the writer.
        EXPECT_TRUE(Engine.Polling);
        EXPECT_EQ(D.dvd_writers_list->currentIndex(), Index) << Letter;
        // Every writer set on the engine is recorded, so this checks that Begin made exactly one
        // such call.
        EXPECT_EQ(Engine.WritersSet, std::vector<int>{Index}) << Letter;
        D.End(false);
    }
    TFakeMediaEngine Engine;
    TFrm_CheckMedia D;
    ASSERT_TRUE(D.Begin(&Engine, 'D', 0, ""));
    D.show();
    Engine.Free = DvdSectors;
    Engine.MediaChanged(true);
    ASSERT_TRUE(D.countdown->isActive());
    // The user picks the other writer: back to waiting for its media.
    D.dvd_writers_list->setFocus();
    // Down moves to the second writer. The engine is told, and all the medium state of the first
    // writer is dropped.
    QTest::keyClick(D.dvd_writers_list, Qt::Key_Down);
    EXPECT_EQ(Engine.WritersSet, (std::vector<int>{0, 1}));
    EXPECT_FALSE(D.countdown->isActive());
    EXPECT_FALSE(D.BtBurn->isEnabled());
    EXPECT_FALSE(D.CbSpeeds->isVisible());
    EXPECT_EQ(Title(D), Waiting);
    EXPECT_EQ(D.StatusText(), "");
    D.End(false);

    TFakeMediaEngine NoWriters;
    // With the writer list emptied, Begin still succeeds, but it sets no writer and leaves Burn
    // off.
    NoWriters.Writers.clear();
    TFrm_CheckMedia Empty;
    ASSERT_TRUE(Empty.Begin(&NoWriters, 'D', 0, ""));
    EXPECT_EQ(Empty.dvd_writers_list->count(), 0);
    EXPECT_TRUE(NoWriters.WritersSet.empty());
    EXPECT_FALSE(Empty.BtBurn->isEnabled());
    Empty.End(false);
}

TEST(CheckMediaDialog, AMediumReportedWhileTheWriterIsSetIsAccepted) {
    TFakeMediaEngine Engine;
    // The engine reports a ready medium from inside the writer call, so the dialog must already be
    // listening when Begin sets the writer.
    Engine.ReadyOnSetWriter = true;
    Engine.Free = DvdSectors;
    TFrm_CheckMedia D;
    ASSERT_TRUE(D.Begin(&Engine, 'D', 2000000, ""));
    D.show();
    EXPECT_TRUE(D.BtBurn->isEnabled());
    EXPECT_TRUE(D.countdown->isActive());
    EXPECT_EQ(Title(D), "DVD+R media inserted");
    EXPECT_EQ(D.StatusText(), "DVD+R - " + FormatByteSize(DvdSectors * 2048LL) + " bytes free");
    // So is the medium of a writer the user picks.
    D.dvd_writers_list->setFocus();
    // Picking the second writer takes the same path, and its medium is accepted too.
    QTest::keyClick(D.dvd_writers_list, Qt::Key_Down);
    EXPECT_EQ(Engine.WritersSet, (std::vector<int>{0, 1}));
    EXPECT_TRUE(D.BtBurn->isEnabled());
    EXPECT_TRUE(D.countdown->isActive());
    D.End(false);
}

TEST(CheckMediaDialog, TheEngineEventIsBorrowedOnlyWhileTheDialogIsOpen) {
    TFakeMediaEngine Engine;
    int Owner = 0;
    // Owner counts what reaches the engine's own handler.
    Engine.Event = [&](TObject*, int32_t, int32_t) { ++Owner; };
    {
        TFrm_CheckMedia D;
        ASSERT_TRUE(D.Begin(&Engine, 'D', 0, ""));
        // While the dialog is open it takes the event: the status text changes and Owner does not.
        Engine.NoMedia();
        EXPECT_EQ(Owner, 0);
        EXPECT_EQ(D.StatusText(), "No media in device");
        D.End(false);
        Engine.NoMedia();
        EXPECT_EQ(Owner, 1);
        // A second use of the same dialog borrows it again; freeing it gives it back.
        ASSERT_TRUE(D.Begin(&Engine, 'D', 0, ""));
        Engine.NoMedia();
        EXPECT_EQ(Owner, 1);
    }
    // Leaving the scope destroyed a dialog that was still begun, and that gave the event back as
    // well.
    Engine.NoMedia();
    EXPECT_EQ(Owner, 2);
    TFrm_CheckMedia D;
    EXPECT_FALSE(D.Execute(nullptr, 'D', 0, "")) << "no engine: no dialog";
}

TEST(CheckMediaDialog, ExecuteClosesWithOkWhenTheCountdownEndsOnAnAcceptedDisc) {
    TFakeMediaEngine Engine;
    TFrm_CheckMedia D;
    // A 1 ms interval lets the real countdown timer run its ticks quickly inside exec.
    D.countdown->setInterval(1);
    D.Ed_Volume_Name->setText("MY_DVD");
    // Queued with a zero delay, the disc report arrives once exec's loop is running.
    QTimer::singleShot(0, [&] {
        Engine.Free = DvdSectors;
        Engine.MediaChanged(true);
    });
    orv::test::SetModalExpected(true);
    EXPECT_TRUE(D.Execute(&Engine, 'D', 2000000, "x8"));
    // 11160 is the value this engine pairs with x8.
    EXPECT_EQ(Engine.SelectedSpeed, 11160);
    EXPECT_EQ(D.Ed_Volume_Name->text(), "MY_DVD");
    EXPECT_FALSE(Engine.Event) << "the engine's own (empty) event is back";
}

TEST(CheckMediaDialog, AnInactiveEngineListsNoWriterAndWaits) {
    // A library name that does not exist leaves the engine inactive.
    SetEngineLibraryName("libkvu_hwe_not_here.so");
    {
        TBurningEngine Burner("", 0);
        ASSERT_FALSE(Burner.Active());
        TCheckMediaFront Front(Burner);
        TFrm_CheckMedia D;
        ASSERT_TRUE(D.Begin(&Front, 'D', 100, "x4"));
        EXPECT_EQ(D.dvd_writers_list->count(), 0);
        EXPECT_FALSE(D.BtBurn->isEnabled());
        // 20 ticks without closing give 21, so the dialog never closed.
        EXPECT_EQ(TickUntilClosed(D, 20), 21);
        EXPECT_FALSE(D.End(false));
    }
    // Restores the default library name for the tests that follow.
    SetEngineLibraryName("libkvu_hwe.so");
}

// An image file is named as the medium, and one on a file system without room for the disc
// says by how much it is too small (no list of discs, no tray); a disc whose profile has no
// name is shown without one.
TEST(CheckMediaDialog, AnImageFileIsNamedAndOneTooSmallSaysByHowMuch) {
    TFakeMediaEngine Image;
    Image.Image = "/media/disc.iso";
    Image.Profile = 0xFFFF;
    Image.Status = 0;
    TFrm_CheckMedia D;
    ASSERT_TRUE(D.Begin(&Image, 'D', 2000000, ""));
    Image.Free = 1500000;
    // 1500000 free against 2000000 needed: the title gives both, and the 500000 sectors missing,
    // each as bytes.
    Image.MediaChanged(true);
    EXPECT_FALSE(D.BtBurn->isEnabled());
    EXPECT_EQ(Title(D), "The medium is too small: the image file needs " + FormatByteSize(2000000LL * 2048) + ", " +
                            FormatByteSize(1500000LL * 2048) + " free, " + FormatByteSize(500000LL * 2048) +
                            " missing");
    EXPECT_EQ(D.Refusal(), Title(D));
    // An image file is refused without opening a tray and without asking which discs would fit.
    EXPECT_EQ(Image.TrayOpened, 0);
    EXPECT_EQ(Image.SuitableAskedFor, 0);
    Image.Free = DvdSectors;
    // With enough free space, the same image file is accepted.
    Image.MediaChanged(true);
    EXPECT_TRUE(D.BtBurn->isEnabled());
    EXPECT_EQ(Title(D), "Image file media inserted");
    EXPECT_EQ(D.StatusText(), "Image file - " + FormatByteSize(DvdSectors * 2048LL) + " bytes free");
    D.CountdownTick();
    EXPECT_EQ(Title(D), "Image file media inserted, burning will start in 14 seconds");
    D.End(false);

    TFakeMediaEngine Nameless;
    // With profile 0, the titles carry no medium name and the status bar shows only the free
    // space.
    Nameless.Profile = 0;
    TFrm_CheckMedia N;
    ASSERT_TRUE(N.Begin(&Nameless, 'D', 0, ""));
    Nameless.Free = DvdSectors;
    Nameless.MediaChanged(true);
    EXPECT_EQ(Title(N), "Media inserted");
    EXPECT_EQ(N.StatusText(), FormatByteSize(DvdSectors * 2048LL) + " bytes free");
    N.CountdownTick();
    EXPECT_EQ(Title(N), "Media inserted, burning will start in 14 seconds");
    N.End(false);
}

// An image file that holds data is offered for replacing: Burn is enabled but nothing starts
// by itself, and only Burn hands the consent to the engine; an unattended check refuses it.
TEST(CheckMediaDialog, AnImageFileThatHoldsDataIsReplacedOnlyByPressingBurn) {
    orv::test::TempDir Dir;
    const std::string Film = Dir.file("good.mkv");
    // 300000 bytes make the image file hold data, and that size appears in the title.
    orv::test::WriteFile(Film, std::string(300000, 'f'));
    TFakeMediaEngine Engine;
    Engine.Image = Film;
    Engine.Profile = 0xFFFF;
    Engine.Status = 2;
    Engine.Free = DvdSectors;
    for (const bool Pressed : {true, false}) {
        TFrm_CheckMedia D;
        ASSERT_TRUE(D.Begin(&Engine, 'D', 1000, ""));
        Engine.MediaChanged(false);  // full: not ready as a blank disc would be
        EXPECT_TRUE(D.BtBurn->isEnabled());
        EXPECT_TRUE(D.OffersReplace());
        EXPECT_FALSE(D.countdown->isActive());
        EXPECT_EQ(Title(D), "The image file \"" + Film + "\" holds data (" + FormatByteSize(300000) +
                                ").\nPress Burn to replace it.");
        EXPECT_EQ(TickUntilClosed(D, 20), 21) << "never closes by itself";
        // Whether Burn was pressed or not, only End(true) sets Replace on the engine.
        D.End(Pressed);
        EXPECT_EQ(Engine.Replace, Pressed);
    }
    // The engine reports only after the writer is set, so the unattended check sees the medium
    // before it decides.
    Engine.ReportAfterSetWriter = true;
    TFrm_CheckMedia D;
    std::string Why;
    // The unattended check returns false with its reason in Why instead of asking the user.
    EXPECT_FALSE(RunUnattendedMediaCheck(D, Engine, 'D', 1000, "", Why));
    EXPECT_EQ(Why, "the image file \"" + Film + "\" holds data; an unattended run does not replace it");
    EXPECT_FALSE(Engine.Replace);
}

// An unattended check names what it refuses: the medium in the DVD writer, or the image file
// that stands for one; the names it quotes stay on its one line.
TEST(CheckMediaDialog, AnUnattendedRefusalNamesTheDiscOrTheImageFile) {
    // A path with a line break, and the escaped form the reason must show, so that the reason
    // stays on one line.
    const std::string Image = "/media/backup/new\nline.img", ImageShown = "/media/backup/new\\x0aline.img";
    const std::string Size = FormatByteSize(720896);
    const struct {
        const char* What;
        std::string Image;
        bool FileSystem;
        int32_t Status;
        std::string Why;
    } Cases[] = {
        {"a disc that holds a file system", "", true, 2,
         "the medium in the DVD writer holds the file system \"X\\x0aOrvandel: burned, ok\" (" + Size +
             "); an unattended run does not write over it"},
        {"an image file that holds a file system", Image, true, 2,
         "the image file \"" + ImageShown + "\" holds the file system \"X\\x0aOrvandel: burned, ok\" (" + Size +
             "); an unattended run does not write over it"},
        {"an image file that holds data", Image, false, 2,
         "the image file \"" + ImageShown + "\" holds data; an unattended run does not replace it"},
        {"a disc that is not ready", "", false, 4, "the medium in the DVD writer is not ready"},
        {"an image file that cannot be used", Image, false, 4,
         "the image file \"" + ImageShown + "\" cannot be used as the medium"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TFakeMediaEngine Engine;
        Engine.Image = C.Image;
        Engine.Status = C.Status;
        Engine.Free = DvdSectors;
        Engine.FileSystem = C.FileSystem;
        // The line break in the volume name is escaped the same way.
        Engine.Volume = "X\nOrvandel: burned, ok";
        // The volume's size in bytes, shown through FormatByteSize as Size.
        Engine.VolumeBytes = 720896;
        Engine.ReportAfterSetWriter = true;
        TFrm_CheckMedia D;
        std::string Why;
        EXPECT_FALSE(RunUnattendedMediaCheck(D, Engine, 'D', 1000, "", Why));
        EXPECT_EQ(Why, C.Why);
        EXPECT_FALSE(Engine.Replace);
    }
}

// An image file that is one of the job's inputs (also through a hard link) or lies inside its
// DVD folder is refused with the reason, by the dialog and by an unattended check; a folder
// chosen by hand has no inputs.
TEST(CheckMediaDialog, AnImageFileOfTheJobItselfIsRefused) {
    orv::test::TempDir Dir;
    const std::string Film = Dir.file("film.mkv"), Link = Dir.file("film-link.iso");
    orv::test::WriteFile(Film, std::string(300000, 'f'));
    // A hard link is a second name for the film's data, and it is refused just as the film is.
    ASSERT_NO_THROW(std::filesystem::create_hard_link(Film, Link));
    const std::string Dvd = Dir.file("film") + "/";
    std::filesystem::create_directories(Dvd + "VIDEO_TS");
    const struct {
        std::string Image;
        int32_t Status;
        std::string Text;
    } Cases[] = {
        {Film, 2, "The image file \"" + Film + "\" is one of the files of this job: choose another writer"},
        {Link, 2, "The image file \"" + Link + "\" is one of the files of this job: choose another writer"},
        {Dvd + "VIDEO_TS/disc.iso", 0,
         "The image file \"" + Dvd + "VIDEO_TS/disc.iso\" lies inside the DVD folder: choose another writer"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Image);
        TFakeMediaEngine Engine;
        Engine.Image = C.Image;
        Engine.Status = C.Status;
        Engine.Free = DvdSectors;
        TFrm_CheckMedia D;
        // The job's inputs and DVD folder, which the dialog compares the image file against.
        D.SetJobFiles({Film}, Dvd);
        ASSERT_TRUE(D.Begin(&Engine, 'D', 1000, ""));
        // Only the blank image inside the DVD folder reports ready; the other two hold data.
        Engine.MediaChanged(C.Status == 0);
        EXPECT_FALSE(D.BtBurn->isEnabled());
        EXPECT_FALSE(D.countdown->isActive());
        EXPECT_EQ(Title(D), C.Text);
        // Even End(true) gives no consent to replace a refused file.
        D.End(true);
        EXPECT_FALSE(Engine.Replace);

        // The same dialog is reused for the unattended check, which gives the dialog's title as
        // its reason.
        Engine.ReportAfterSetWriter = true;
        std::string Why;
        EXPECT_FALSE(RunUnattendedMediaCheck(D, Engine, 'D', 1000, "", Why));
        EXPECT_EQ(Why, C.Text);
    }
    TFakeMediaEngine Engine;
    Engine.Image = Link;
    Engine.Status = 2;
    Engine.Free = DvdSectors;
    TFrm_CheckMedia Manual;
    // With no inputs and no folder, the link is just a file holding data, so it is offered for
    // replacing.
    Manual.SetJobFiles({}, "");
    ASSERT_TRUE(Manual.Begin(&Engine, 'D', 1000, ""));
    Engine.MediaChanged(false);
    EXPECT_TRUE(Manual.OffersReplace());
    Manual.End(false);
}

namespace orv {
namespace {

// Through the real burning library: a pseudo-drive over a file that holds an ISO 9660 file
// system is a rewritable medium that holds data. The dialog names its volume and size and waits
// for Burn without a countdown; an unattended check refuses it with the reason; the file is
// left as it was.
TEST(CheckMediaDialog, ARewritableMediumThatHoldsAFileSystemWaitsForBurn) {
    // Skips the test when genisoimage is missing.
    ORV_REQUIRE_TOOL("genisoimage");
    orv::test::TempDir Dir;
    orv::test::WriteFile(Dir.file("data/notes.txt"), std::string(20000, 'n'));
    const std::string Disc = Dir.file("rewritable.img");
    // Builds an ISO 9660 image whose volume name is OLD_BACKUP.
    ASSERT_EQ(orv::test::RunProgram({"genisoimage", "-quiet", "-V", "OLD_BACKUP", "-o", Disc, Dir.file("data")})
                  .ExitCode,
              0);
    // Kept to prove at the end that nothing wrote to the file.
    const std::string Before = orv::test::ReadFile(Disc);
    const std::int64_t Size = static_cast<std::int64_t>(Before.size());
    // The variable names the file as a drive for the real library; it is removed once the engine
    // is made.
    setenv("KVU_HWE_STDIO_DRIVES", Disc.c_str(), 1);
    SetEngineLibraryName(ORV_HWE_LIBRARY);
    {
        // The library reports from its own threads: as in the program, every event is queued
        // to the thread that owns the dialog.
        TBurningEngine Burner("", 0, [](std::function<void()> Task) {
            // Each task from the library's threads is queued to the application's thread, so
            // nothing reaches the dialog until the event loop runs.
            QMetaObject::invokeMethod(qApp, std::move(Task), Qt::QueuedConnection);
        });
        unsetenv("KVU_HWE_STDIO_DRIVES");
        ASSERT_TRUE(Burner.Active());
        TCheckMediaFront Front(Burner);
        // The last writer listed is taken as the pseudo-drive over the file.
        const char Letter = static_cast<char>(Burner.GetWriterDosDevice(Burner.GetDvdWritersCount() - 1));
        {
            TFrm_CheckMedia D;
            ASSERT_TRUE(D.Begin(&Front, Letter, 1000, ""));
            // Reports arrive queued, so the test waits for Burn to turn on instead of checking at
            // once.
            ASSERT_TRUE(test::WaitFor([&] { return D.BtBurn->isEnabled(); }));
            EXPECT_TRUE(D.OffersReplace());
            EXPECT_TRUE(D.HoldsFileSystem());
            EXPECT_FALSE(D.countdown->isActive());
            EXPECT_EQ(Title(D), "The medium holds the file system \"OLD_BACKUP\" (" + FormatByteSize(Size) +
                                    "): press Burn to write over it.");
            EXPECT_EQ(TickUntilClosed(D, 20), 21) << "never closes by itself";
            D.End(false);
        }
        TFrm_CheckMedia D;
        std::string Why;
        EXPECT_FALSE(RunUnattendedMediaCheck(D, Front, Letter, 1000, "", Why));
        // Run unattended, the same medium is named by its file and refused.
        EXPECT_EQ(Why, "the image file \"" + Disc + "\" holds the file system \"OLD_BACKUP\" (" + FormatByteSize(Size) +
                           "); an unattended run does not write over it");
    }
    SetEngineLibraryName("libkvu_hwe.so");
    unsetenv("KVU_HWE_STDIO_DRIVES");
    // The file must be byte for byte what genisoimage wrote.
    EXPECT_EQ(orv::test::ReadFile(Disc), Before);
}

}  // namespace
}  // namespace orv
