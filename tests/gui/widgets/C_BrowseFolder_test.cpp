// The folder browser: its option word, the folder it returns, its events while the user moves,
// the OK button its owner enables, and typed names that are no folder.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempDir.h"
#include "ui/widgets/C_BrowseFolder.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

TEST(BrowseFolder, OptionWordIsTheOrOfTheFlagsBits) {
    const std::pair<TBROWSEFLAGS, std::uint32_t> Cases[] = {
        {{}, 0},
        {{BF_RETURNONLYFSDIRS, BF_STATUSTEXT}, 0x5},
        {{BF_BROWSEFORCOMPUTER}, 0x1000},
        {{BF_BROWSEFORPRINTER}, 0x2000},
        {{BF_BROWSEINCLUDEFILES}, 0x4000},
        {{BF_BROWSEINCLUDEURLS}, 0x80},
        {{BF_DONTGOBELOWDOMAIN}, 0x2},
        {{BF_NONEWFOLDERBUTTON}, 0x200},
        {{BF_RETURNFSANCESTORS}, 0x8},
        {{BF_SHAREABLE}, 0x8000},
        {{BF_UAHINT}, 0x100},
        {{BF_VALIDATE}, 0x20},
        // The new user interface is the edit box and the new dialog style together.
        {{BF_USENEWUI}, 0x50},
        {{BF_EDITBOX, BF_NEWDIALOGSTYLE}, 0x50},
        {{BF_USENEWUI, BF_EDITBOX}, 0x50},
    };
    for (const auto& [Flags, Word] : Cases) EXPECT_EQ(BrowseOptionWord(Flags), Word) << Word;
    EXPECT_EQ(BrowseOptionWord(TBrowseFolder().Flags), 0x5u);
}

// The dialog's accept, as its OK button or the Enter key would call it.
void Accept(TBrowseFolder& B) { QMetaObject::invokeMethod(B.Folders(), "accept", Qt::DirectConnection); }

// Runs Action once the browser's dialog is open and set up.
void WhenOpen(TBrowseFolder& B, std::function<void()> Action) {
    auto* Poll = new QTimer(&B);
    QObject::connect(Poll, &QTimer::timeout, &B, [&B, Poll, Action = std::move(Action)] {
        if (!B.Initialized()) return;
        Poll->stop();
        Poll->deleteLater();
        Action();
    });
    Poll->start(10);
}

class BrowseFolderDialog : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetModalExpected(true);
        fs::create_directories(Dir.file("plain"));
        test::WriteFile(Dir.file("disc/VIDEO_TS/VIDEO_TS.IFO"), "ifo");
        test::WriteFile(Dir.file("flat/VIDEO_TS.IFO"), "ifo");
        fs::create_directories(Dir.file("boom"));
    }
    // The main window's rule for a DVD folder to burn.
    static bool HoldsDvd(const std::string& Folder) {
        return fs::exists(Folder + "/VIDEO_TS.IFO") || fs::exists(Folder + "/VIDEO_TS/VIDEO_TS.IFO");
    }
    test::TempDir Dir;
};

TEST_F(BrowseFolderDialog, OpensOnItsPathWithItsTextsAndReturnsTheFolderChosen) {
    TBrowseFolder B;
    B.Title = "Select a folder containing a video DVD:";
    B.SetCaption("Burn existing DVD");
    B.SetStatus("first");
    B.SetPath(Dir.file("disc"));
    B.OnSelInit = [](TBrowseFolder&, std::string& Status) { Status = "opened: " + Status; };
    std::string Seen;
    WhenOpen(B, [&] {
        Seen = B.Dialog()->windowTitle().toStdString() + "|" + B.StatusLine()->text().toStdString() + "|" +
               B.Dialog()->findChild<QLabel*>("BrowseTitle")->text().toStdString() + "|" +
               B.Folders()->directory().absolutePath().toStdString();
        // Without the edit-box flag there is no edit box.
        if (B.Folders()->findChild<QLineEdit*>("fileNameEdit")->isVisible()) Seen += "|edit box";
        B.OkButton()->click();
    });
    ASSERT_TRUE(B.Execute());
    EXPECT_EQ(Seen, "Burn existing DVD|opened: first|Select a folder containing a video DVD:|" + Dir.file("disc"));
    EXPECT_EQ(B.Path(), Dir.file("disc"));
    // The first status text was the handler's copy; the property kept its own.
    EXPECT_EQ(B.Status(), "first");
    EXPECT_EQ(B.Dialog(), nullptr);
    EXPECT_FALSE(B.Initialized());
}

TEST_F(BrowseFolderDialog, MovingFollowsThePathAndTheOkButtonFollowsTheOwner) {
    TBrowseFolder B;
    B.SetPath(Dir.file("plain"));
    int Changes = 0;
    B.OnEnableOk = [](TBrowseFolder& S, bool& Enable) {
        if (S.Path().find("boom") != std::string::npos) throw std::runtime_error("owner failed");
        Enable = HoldsDvd(S.Path());
    };
    B.OnSelChange = [&](TBrowseFolder&, std::string& Status) {
        ++Changes;
        Status = "changed " + std::to_string(Changes);
    };
    std::vector<std::string> Steps;
    auto Ok = [&] { return B.OkButton()->isEnabled() ? "ok" : "no"; };
    WhenOpen(B, [&] {
        Steps.push_back(std::string("plain ") + Ok());
        B.SetPath(Dir.file("disc"));
        Steps.push_back(B.Path() == Dir.file("disc") ? std::string("disc ") + Ok() : "path " + B.Path());
        B.SetPath(Dir.file("flat"));
        Steps.push_back(std::string("flat ") + Ok());
        // A handler that throws changes nothing and the dialog goes on.
        B.SetPath(Dir.file("boom"));
        Steps.push_back(std::string("boom ") + Ok());
        B.SetPath(Dir.file("plain"));
        Steps.push_back(std::string("plain ") + Ok());
        // OK refused while disabled: the dialog stays.
        Accept(B);
        Steps.push_back(B.Dialog() ? "open" : "closed");
        // The status line changes only through the property's setter.
        Steps.push_back(B.StatusLine()->text().toStdString());
        B.SetStatus("set");
        Steps.push_back(B.StatusLine()->text().toStdString());
        B.Folders()->reject();
    });
    EXPECT_FALSE(B.Execute());
    EXPECT_EQ(Steps, (std::vector<std::string>{"plain no", "disc ok", "flat ok", "boom ok", "plain no", "open", "",
                                               "set"}));
    // Cancelled: the folder selected last.
    EXPECT_EQ(B.Path(), Dir.file("plain"));
    EXPECT_GE(Changes, 5);
}

TEST_F(BrowseFolderDialog, ATypedNameThatIsNoFolderGoesToTheOwnerWithValidate) {
    TBrowseFolder B;
    B.Flags.insert(BF_EDITBOX);
    B.Flags.insert(BF_VALIDATE);
    B.SetPath(Dir.path().string());
    std::vector<std::string> Typed;
    int Calls = 0;
    B.OnValidateFailed = [&](TBrowseFolder&, const std::string& Text, bool& Keep) {
        Typed.push_back(Text);
        if (++Calls == 2) throw std::runtime_error("owner failed");
        Keep = Calls < 3;
    };
    std::vector<std::string> Steps;
    WhenOpen(B, [&] {
        auto* Edit = B.Folders()->findChild<QLineEdit*>("fileNameEdit");
        Steps.push_back(Edit->isVisible() ? "edit box" : "no edit box");
        Edit->setText("nothing-here");
        for (int i = 0; i < 2; ++i) {
            Accept(B);
            Steps.push_back(B.Dialog() ? "open" : "closed");
        }
        // The third answer lets the dialog close, as cancelled.
        Accept(B);
    });
    EXPECT_FALSE(B.Execute());
    EXPECT_EQ(Steps, (std::vector<std::string>{"edit box", "open", "open"}));
    EXPECT_EQ(Typed, (std::vector<std::string>{"nothing-here", "nothing-here", "nothing-here"}));
}

TEST_F(BrowseFolderDialog, ATypedFolderIsChosen) {
    TBrowseFolder B;
    B.Flags.insert(BF_USENEWUI);
    B.SetPath(Dir.path().string());
    WhenOpen(B, [&] {
        B.Folders()->findChild<QLineEdit*>("fileNameEdit")->setText("disc");
        Accept(B);
    });
    ASSERT_TRUE(B.Execute());
    EXPECT_EQ(B.Path(), Dir.file("disc"));
}

}  // namespace
}  // namespace orv
