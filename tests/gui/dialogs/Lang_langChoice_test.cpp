// The list of user-interface languages over a language pack component with three language
// files: items with their flags, a click switches the language, a switch made elsewhere
// moves the selection, and the component's own handler is still called.
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "components/C_LangFile.h"
#include "components/C_LangPack.h"
#include "platform/RegStore.h"
#include "tests/support/TempDir.h"
#include "ui/widgets/C_LangPack_Widgets.h"
#include "ui/dialogs/Lang_langChoice.h"

namespace orv::test {
namespace {

// Tests the language-choice list against a language list that is bound to a Qt tree on a test form
// and loads three language files written by SetUp. Each test builds a TLanguageChoice and binds it
// with SetLanguageList. It then checks the rows, caption and selection against the list's index,
// and counts the calls to the list's AfterLanguageSwitch handler. BmpFlag turns a solid colour
// into BMP bytes so that a row's flag can be recognised by one pixel.
std::string BmpFlag(QRgb Colour) {
    QImage Flag(20, 14, QImage::Format_RGB32);
    Flag.fill(Colour);
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Flag.save(&Buffer, "BMP");
    return Bytes.toStdString();
}

struct TLanguageFile {
    std::uint16_t Id;
    const char* Name;
    QRgb Flag;
};
// Each language gets its own flag colour, so one sampled pixel tells which flag a row shows.
const TLanguageFile Files[] = {{0x0409, "English", qRgb(200, 0, 0)},
                                {0x0407, "Deutsch", qRgb(0, 160, 0)},
                                {0x040C, "Fran\u00e7ais", qRgb(0, 0, 190)}};

class LanguageChoice : public ::testing::Test {
protected:
    void SetUp() override {
        Store = std::make_shared<TRegStore>(TRegStorePaths{Dir.file("reg/user.reg"), Dir.file("reg/machine.reg")});
        std::filesystem::create_directories(Dir.path() / "bin/lang");
        Form.setObjectName("Frm_ChoiceTest");
        Tree = std::make_unique<TQtLangTree>(&Form, &Form);
        List = std::make_unique<TLangList>("Lng_LangId", Store, Dir.file("bin"));
        List->FilePrefix = "TRV_";
        List->SubDir = "lang";
        List->RegKey = "Software\\KVU\\Orvandel";
        List->SetTree(Tree.get());
        // The user language is fixed to the English id, so the starting language does not depend
        // on the machine running the test.
        List->UserLanguage = [] { return std::uint16_t(0x0409); };
        List->Loaded();
        for (const TLanguageFile& F : Files) {
            TLangFileData D;
            D.Header.LanguageId = F.Id;
            D.Header.Name1 = F.Name;
            D.Header.LanguageName = F.Name;
            D.Header.Name2 = F.Name;
            D.Header.Flag = BmpFlag(F.Flag);
            D.Header.Version = 0x0201006E;
            // The file name comes from the list itself, after the prefix and subfolder are set, so
            // each file lands where the list expects it.
            WriteLanguageFile(List->FileNameOfCode(F.Id), D);
        }
        // This handler is set last and only counts calls; each test checks the count to see that a
        // switch still reaches it while a choice is bound, and after the choice is gone.
        List->AfterLanguageSwitch = [this](TLangList&) { ++WindowHandlerCalls; };
    }
    // The row of a language by its name.
    int RowOf(const char* Name) {
        for (std::size_t I = 0; I < List->Languages().size(); ++I)
            if (List->Languages()[I].Text.rfind(Name, 0) == 0) return static_cast<int>(I);
        return -1;
    }

    TempDir Dir;
    QWidget Form;
    std::shared_ptr<TRegStore> Store;
    std::unique_ptr<TQtLangTree> Tree;
    std::unique_ptr<TLangList> List;
    int WindowHandlerCalls = 0;
};

TEST_F(LanguageChoice, ListsEveryLanguageWithItsFlag) {
    TLanguageChoice Choice;
    Choice.resize(240, 200);
    Choice.SetLanguageList(List.get());
    ASSERT_EQ(Choice.lb_languages->count(), 3);
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(Choice.lb_languages->item(I)->text().toStdString(),
                  List->Languages()[static_cast<std::size_t>(I)].Text);
    EXPECT_EQ(Choice.lb_caption->height(), 16);
    EXPECT_EQ(Choice.lb_languages->visualItemRect(Choice.lb_languages->item(1)).height(), 32);

    // Each row shows its own flag at 4 pixels from the left, centred in its 32 pixels.
    Choice.show();
    const QImage Shown = Choice.lb_languages->viewport()->grab().toImage();
    for (const TLanguageFile& F : Files) {
        const int Row = RowOf(F.Name);
        ASSERT_GE(Row, 0) << F.Name;
        const QRect R = Choice.lb_languages->visualItemRect(Choice.lb_languages->item(Row));
        // The flag is 20 pixels wide and drawn from x = 4, so x = 14 is its middle column; y = top
        // + 9 falls inside the 14-pixel flag, and y = top + 1 lies above it, in the frame.
        EXPECT_EQ(Shown.pixel(4 + 10, R.top() + 2 + 7), F.Flag) << F.Name;
        EXPECT_EQ(Shown.pixel(4 + 10, R.top() + 1), qRgb(0xFF, 0xFB, 0xF0)) << F.Name;  // the light frame
    }
}

TEST_F(LanguageChoice, ClickSwitchesTheLanguage) {
    TLanguageChoice Choice;
    Choice.resize(240, 200);
    int Clicks = 0;
    Choice.OnClick = [&] { ++Clicks; };
    Choice.SetLanguageList(List.get());
    Choice.show();
    const int German = RowOf("Deutsch");
    QListWidgetItem* Item = Choice.lb_languages->item(German);
    // visualItemRect is relative to the viewport, which is why the click goes to the viewport and
    // not to the list widget.
    QTest::mouseClick(Choice.lb_languages->viewport(), Qt::LeftButton, {},
                      Choice.lb_languages->visualItemRect(Item).center());
    EXPECT_EQ(List->LanguageIndex(), German);
    EXPECT_TRUE(List->LastApplied()) << List->LastError();
    EXPECT_EQ(List->GetLanguageName(), "Deutsch");
    EXPECT_EQ(Choice.lb_caption->text(), "Deutsch");  // the click sets it last, without blanks
    EXPECT_EQ(Choice.lb_languages->currentRow(), German);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(WindowHandlerCalls, 1);
}

TEST_F(LanguageChoice, SwitchMadeElsewhereMovesTheSelection) {
    auto Choice = std::make_unique<TLanguageChoice>();
    int Clicks = 0;
    Choice->OnClick = [&] { ++Clicks; };
    Choice->SetLanguageList(List.get());
    const int French = RowOf("Fran\u00e7ais");
    // A switch through the list rather than a click leaves Clicks at 0 but still calls the handler
    // once. The caption then keeps its two leading blanks, unlike after a click.
    List->SetLanguageIndex(French);
    EXPECT_EQ(Choice->lb_languages->currentRow(), French);
    EXPECT_EQ(Choice->lb_caption->text(), "  Fran\u00e7ais");
    EXPECT_EQ(WindowHandlerCalls, 1);
    EXPECT_EQ(Clicks, 0);

    // Gone, the list gives the component its own handler back.
    Choice.reset();
    // With the choice destroyed, this switch must still reach the fixture's handler, which raises
    // the count to 2.
    List->SetLanguageIndex(RowOf("English"));
    EXPECT_EQ(WindowHandlerCalls, 2);
}

TEST_F(LanguageChoice, TwoListsOnOneComponentGoInAnyOrder) {
    auto First = std::make_unique<TLanguageChoice>();
    auto Second = std::make_unique<TLanguageChoice>();
    First->SetLanguageList(List.get());
    Second->SetLanguageList(List.get());
    List->SetLanguageIndex(1);
    EXPECT_EQ(First->lb_languages->currentRow(), 1);
    EXPECT_EQ(Second->lb_languages->currentRow(), 1);
    EXPECT_EQ(WindowHandlerCalls, 1);

    // The first goes while the second's handler still calls it: switches pass through it.
    First.reset();
    List->SetLanguageIndex(2);
    EXPECT_EQ(Second->lb_languages->currentRow(), 2);
    EXPECT_EQ(WindowHandlerCalls, 2);
    Second.reset();
    List->SetLanguageIndex(0);
    EXPECT_EQ(WindowHandlerCalls, 3);
}

TEST_F(LanguageChoice, UnbindingEmptiesTheList) {
    TLanguageChoice Choice;
    Choice.SetLanguageList(List.get());
    ASSERT_EQ(Choice.lb_languages->count(), 3);
    // nullptr unbinds the choice. Later switches still reach the handler, and ItemClick(0) leaves
    // the index at 1.
    Choice.SetLanguageList(nullptr);
    EXPECT_EQ(Choice.lb_languages->count(), 0);
    EXPECT_EQ(Choice.LanguageList(), nullptr);
    List->SetLanguageIndex(1);
    EXPECT_EQ(WindowHandlerCalls, 1);
    Choice.ItemClick(0);  // unbound: nothing happens
    EXPECT_EQ(List->LanguageIndex(), 1);
}

}  // namespace
}  // namespace orv::test
