// The DVD language picker through Execute, answered by a timer.
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "ui/dialogs/F_SelectLang.h"

namespace orv::test {
namespace {

// Returns the index of the first entry whose text begins with Text, or -1 when there is none. This
// lets a test name an entry without its code suffix.
int EntryStarting(QComboBox* Box, const QString& Text) {
    for (int I = 0; I < Box->count(); ++I)
        if (Box->itemText(I).startsWith(Text)) return I;
    return -1;
}

// Starting from "de" preselects German. On OK, the French entry writes "fr" into Code.
TEST(SelectLang, ChoosingFrenchGivesFr) {
    TFrm_SelectLang Dlg;
    EXPECT_EQ(Dlg.windowTitle(), "Language selection");
    EXPECT_TRUE(Dlg.Bt_OK->font().bold());
    std::string Code = "de";
    SetModalExpected(true);
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(Dlg.cb_languages->currentText(), "German (de)");
        const int French = Dlg.cb_languages->findText("Fran\u00e7ais (fr)");
        ASSERT_GE(French, 0);
        Dlg.cb_languages->setCurrentIndex(French);
        Dlg.Bt_OK->click();
    });
    EXPECT_TRUE(Dlg.Execute(Code));
    EXPECT_EQ(Code, "fr");
}

// Cancel leaves Code as "de" even though Italiano was selected.
TEST(SelectLang, CancelKeepsTheCode) {
    TFrm_SelectLang Dlg;
    std::string Code = "de";
    SetModalExpected(true);
    QTimer::singleShot(0, [&] {
        Dlg.cb_languages->setCurrentIndex(EntryStarting(Dlg.cb_languages, "Italiano"));
        Dlg.Bt_Cancel->click();
    });
    EXPECT_FALSE(Dlg.Execute(Code));
    EXPECT_EQ(Code, "de");
}

TEST(SelectLang, EmptyOrUnknownCodeOpensOnUnspecified) {
    TFrm_SelectLang Dlg;
    // The dialog is reused for both starting codes, each round with its own timer.
    for (const char* Start : {"", "zz"}) {
        std::string Code = Start;
        SetModalExpected(true);
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(Dlg.cb_languages->currentText().startsWith("Unspecified")) << Start;
            Dlg.Bt_OK->click();
        });
        EXPECT_TRUE(Dlg.Execute(Code));
        EXPECT_EQ(Code, "") << Start;  // "Unspecified" has no code
    }
}

TEST(SelectLang, EveryEntryGivesItsOwnCode) {
    TFrm_SelectLang Dlg;
    // Prepare fills and positions the list without Execute, so each entry can be read directly.
    Dlg.Prepare("en");
    ASSERT_GT(Dlg.cb_languages->count(), 100);
    for (int I = 0; I < Dlg.cb_languages->count(); ++I) {
        Dlg.cb_languages->setCurrentIndex(I);
        std::string Code = "??";
        Dlg.ReadChoice(Code);
        const QString Text = Dlg.cb_languages->itemText(I);
        // Entries read "Name (xx)"; "Unspecified ()" has no code.
        const QString Expected = Text.endsWith("()") ? QString() : Text.mid(Text.size() - 3, 2);
        EXPECT_EQ(QString::fromStdString(Code), Expected) << Text.toStdString();
    }
    // With no entry selected, ReadChoice leaves Code as it was.
    Dlg.cb_languages->setCurrentIndex(-1);
    std::string Code = "kept";
    Dlg.ReadChoice(Code);
    EXPECT_EQ(Code, "kept");
}

}  // namespace
}  // namespace orv::test
