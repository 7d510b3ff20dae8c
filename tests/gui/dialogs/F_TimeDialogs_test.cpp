// The chapter time and time entry dialogs: typed times, the keys that commit, cancel and
// step, and the chapter dialog's minimum.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "ui/dialogs/F_AddChapter.h"
#include "ui/dialogs/F_TimeEdit.h"
#include "ui/widgets/U_MinSecSpinEdit.h"

namespace orv::test {
namespace {

// Types Text into the field of a shown dialog and presses Key.
void TypeAndPress(TMinSecSpinEdit* Field, const char* Text, Qt::Key Key) {
    // Focus and select-all come first so the typed text replaces the whole field instead of being
    // inserted into it.
    Field->setFocus();
    Field->selectAll();
    QTest::keyClicks(Field, Text);
    QTest::keyClick(Field, Key);
}

// The same text is typed into both dialogs, each started at 45, because their results differ.
struct TTypedCase {
    const char* Text;
    std::int64_t Chapter;  // what the chapter dialog gives (started at 45)
    std::int64_t Time;     // what the time entry gives (started at 45)
};

class TimeDialogsTyped : public ::testing::TestWithParam<TTypedCase> {};

// The chapter dialog is committed with Return and the time entry with keypad Enter, so both commit
// keys are covered.
TEST_P(TimeDialogsTyped, ReturnCommitsTheTypedTime) {
    SetModalExpected(true);
    const TTypedCase& C = GetParam();
    {
        TFrm_AddChapter Dlg;
        std::int64_t Seconds = 45;
        QTimer::singleShot(0, [&] { TypeAndPress(Dlg.sp_chap_position, C.Text, Qt::Key_Return); });
        EXPECT_TRUE(Dlg.Execute(Seconds));
        EXPECT_EQ(Seconds, C.Chapter) << C.Text;
    }
    {
        TFrm_TimeEdit Dlg;
        std::int64_t Seconds = 45;
        QTimer::singleShot(0, [&] { TypeAndPress(Dlg.sp_chap_position, C.Text, Qt::Key_Enter); });
        EXPECT_TRUE(Dlg.Execute("Start", Seconds));
        EXPECT_EQ(Seconds, C.Time) << C.Text;
        EXPECT_EQ(Dlg.Lb_TimeEditLabel->text(), "Start");
    }
}

// "90" alone counts as minutes: 5400 s. "abc" gives 0 in the time entry, which the chapter dialog
// refuses, keeping 45. "1:30:00" gives 60 in both dialogs.
INSTANTIATE_TEST_SUITE_P(Texts, TimeDialogsTyped,
                         ::testing::Values(TTypedCase{"1:30", 90, 90}, TTypedCase{"90", 5400, 5400},
                                           // Below the chapter dialog's 15 s: refused there, kept at 45.
                                           TTypedCase{"0:10", 45, 10}, TTypedCase{"0:15", 15, 15},
                                           TTypedCase{"abc", 45, 0}, TTypedCase{"1:30:00", 60, 60},
                                           TTypedCase{":45", 45, 45}));

// Escape cancels even after a digit was typed. The same Seconds is then handed to the time entry,
// whose Cancel also keeps 120.
TEST(TimeDialogs, EscapeCancelsAndKeepsTheValue) {
    SetModalExpected(true);
    TFrm_AddChapter Dlg;
    std::int64_t Seconds = 120;
    QTimer::singleShot(0, [&] {
        Dlg.sp_chap_position->selectAll();
        QTest::keyClicks(Dlg.sp_chap_position, "7");
        QTest::keyClick(Dlg.sp_chap_position, Qt::Key_Escape);
    });
    EXPECT_FALSE(Dlg.Execute(Seconds));
    EXPECT_EQ(Seconds, 120);

    TFrm_TimeEdit Edit;
    QTimer::singleShot(0, [&] { Edit.Bt_Cancel->click(); });
    EXPECT_FALSE(Edit.Execute("x", Seconds));
    EXPECT_EQ(Seconds, 120);
}

// No Execute is run here, so the keys act on the unshown field directly.
TEST(TimeDialogs, ArrowsAndPagesStepByFifteenSecondsWithinTheRange) {
    TFrm_AddChapter Dlg;
    Dlg.sp_chap_position->setValue(30);
    QTest::keyClick(Dlg.sp_chap_position, Qt::Key_Up);
    EXPECT_EQ(Dlg.sp_chap_position->value(), 45);
    EXPECT_EQ(Dlg.sp_chap_position->text(), "00:45");
    QTest::keyClick(Dlg.sp_chap_position, Qt::Key_PageUp);
    // PageUp adds 150: from 45 to 195.
    EXPECT_EQ(Dlg.sp_chap_position->value(), 195);
    Dlg.sp_chap_position->setValue(15);
    QTest::keyClick(Dlg.sp_chap_position, Qt::Key_Down);
    // Down from the 15 s minimum stays at 15.
    EXPECT_EQ(Dlg.sp_chap_position->value(), 15);
}

TEST(TimeDialogs, ShownTextsAndTheChapterMinimum) {
    TFrm_AddChapter Dlg;
    EXPECT_EQ(Dlg.windowTitle(), "Chapter edition");
    EXPECT_EQ(Dlg.sp_chap_position->value(), 15);
    Dlg.sp_chap_position->setValue(5400);
    // Minutes are not carried into hours: 5400 shows as "90:00".
    EXPECT_EQ(Dlg.sp_chap_position->text(), "90:00");
    Dlg.sp_chap_position->setValue(59);
    // Values between the 15 s steps, such as 59, are kept as set.
    EXPECT_EQ(Dlg.sp_chap_position->value(), 59);
    EXPECT_EQ(Dlg.sp_chap_position->text(), "00:59");
    Dlg.sp_chap_position->setValue(3);  // never below the minimum
    EXPECT_EQ(Dlg.sp_chap_position->value(), 15);

    TFrm_TimeEdit Edit;
    EXPECT_EQ(Edit.windowTitle(), "Chapter time");
    // The label shows "###" until Execute sets it.
    EXPECT_EQ(Edit.Lb_TimeEditLabel->text(), "###");
}

TEST(TimeDialogs, FractionalValueRoundsToWholeSecondsOnOk) {
    SetModalExpected(true);
    TFrm_TimeEdit Dlg;
    std::int64_t Seconds = 0;
    QTimer::singleShot(0, [&] {
        // The field accepts a fractional value, but Seconds is an integer.
        Dlg.sp_chap_position->setValue(90.5);
        Dlg.Bt_Ok->click();
    });
    EXPECT_TRUE(Dlg.Execute("x", Seconds));
    EXPECT_EQ(Seconds, 90);  // halves to even
}

}  // namespace
}  // namespace orv::test
