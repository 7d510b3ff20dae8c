// The busy display: what each busy state enables, shows and names; the caption during a
// conversion; asking before cancelling.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/gui/MainWindowTestSupport.h"

namespace orv {
namespace {

using test::TWindowFixture;

TEST(MainWindowBusy, EachStateAsTheTableSays) {
    // Each row sets the three busy flags, then lists what the window must show: AddEnabled covers
    // both Add and Options, ProgressShown covers the progress widget and the status label, and
    // PriorityEnabled covers the priority menu, one of its entries and Pause.
    struct TCase {
        const char* Name;
        bool Copying, Converting, Burning;
        bool AddEnabled;
        bool ProgressShown;
        std::string ConvertCaption, BusyWord;
        bool PriorityEnabled;
    };
    // In the "copying and converting" row, the busy word follows copying, but Add stays disabled
    // and priority stays enabled, as they are when converting.
    const TCase Cases[] = {
        {"idle", false, false, false, true, false, "Convert", "", false},
        {"copying", true, false, false, true, true, "Cancel", "Copying original files", false},
        {"converting", false, true, false, false, true, "Cancel", "Converting", true},
        {"burning", false, false, true, true, true, "Cancel", "Burning", false},
        // Copying is looked at first, then converting.
        {"copying and converting", true, true, false, false, true, "Cancel", "Copying original files", true},
    };
    TWindowFixture F;
    auto W = F.Make();
    // The window is shown because isVisible() stays false for every child of a hidden window,
    // which would make the ProgressShown checks pass or fail wrongly.
    W->show();
    ASSERT_TRUE(W->Startup());
    // One window serves every row; each row sets all three flags, so nothing carries over from the
    // row before. Converting is set before burning because SetBurning(true) clears converting.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        W->SetCopying(C.Copying);
        W->SetConverting(C.Converting);
        W->SetBurning(C.Burning);
        EXPECT_EQ(W->ActAdd->isEnabled(), C.AddEnabled);
        EXPECT_EQ(W->ActOptions->isEnabled(), C.AddEnabled);
        EXPECT_FALSE(W->ActRemove->isEnabled());  // nothing selected (or converting)
        EXPECT_EQ(W->ProgressWidget()->isVisible(), C.ProgressShown);
        EXPECT_EQ(W->StatusLabel()->isVisible(), C.ProgressShown);
        EXPECT_EQ(W->ActConvert->text().toStdString(), C.ConvertCaption);
        EXPECT_EQ(W->ConvertButton()->text().toStdString(), C.ConvertCaption);
        EXPECT_EQ(W->BusyWord(), C.BusyWord);
        EXPECT_EQ(W->PriorityMenu->isEnabled(), C.PriorityEnabled);
        EXPECT_EQ(W->ActPriority[3]->isEnabled(), C.PriorityEnabled);
        EXPECT_EQ(W->ActPause->isEnabled(), C.PriorityEnabled);
        // The title is checked only when idle, because while busy it can carry a percentage, such
        // as "Orvandel - 12.3%".
        if (!C.ProgressShown) {
            EXPECT_EQ(W->windowTitle().toStdString(), "Orvandel");
        }
    }
    // The window is returned to idle before the fixture destroys it.
    W->SetBurning(false);
    W->SetCopying(false);
    W->SetConverting(false);
}

// Burning and converting are never held together: turning burning on after converting drops
// converting, so the busy word becomes "Burning".
TEST(MainWindowBusy, BurningClearsConverting) {
    TWindowFixture F;
    auto W = F.Make();
    W->SetConverting(true);
    W->SetBurning(true);
    EXPECT_FALSE(W->Converting());
    EXPECT_EQ(W->BusyWord(), "Burning");
    W->SetBurning(false);
}

TEST(MainWindowBusy, ProgressCaptionAndTimeRemaining) {
    TWindowFixture F;
    auto W = F.Make();
    W->SetConverting(true);
    W->ConversionProgress(8061, "", "");  // 8061 / 65536 = 12.3 %
    EXPECT_EQ(W->windowTitle().toStdString(), "Orvandel - 12.3%");
    // ProgressPosition keeps the raw value out of 65536; only the title is scaled to a percentage.
    EXPECT_EQ(W->ProgressPosition(), 8061);
    W->ConversionStatusText("Encoding video");
    EXPECT_EQ(W->StatusBarText(), "Encoding video");
    W->SetConverting(false);
    EXPECT_EQ(W->windowTitle().toStdString(), "Orvandel");
}

// The question goes by converting first, then burning, then copying. Copying with converting asks
// about the conversion, which is the reverse of the busy word's order.
TEST(MainWindowBusy, ConfirmCancelAsksOnlyWhileBusy) {
    struct TCase {
        bool Copying, Converting, Burning;
        std::string Question;  // "" : no question, the answer is yes
    };
    const TCase Cases[] = {
        {false, false, false, ""},
        {false, true, false, "Conversion in progress, do you want to cancel it?"},
        {false, false, true, "Burning in progress, do you want to cancel it?"},
        {true, false, false, "Copying in progress, do you want to cancel it?"},
        {true, true, false, "Conversion in progress, do you want to cancel it?"},
    };
    for (const TCase& C : Cases) {
        for (bool Answer : {true, false}) {
            // A fresh fixture for each answer gives Boxes and the answer queue a clean start.
            TWindowFixture F;
            auto W = F.Make();
            W->SetCopying(C.Copying);
            W->SetConverting(C.Converting);
            W->SetBurning(C.Burning);
            // An answer is queued only when a question is expected; a question asked in the idle
            // row then shows up as a non-empty Boxes.
            if (!C.Question.empty()) F.Prompts.Answers.push_back(Answer);
            const bool R = W->ConfirmCancel();
            if (C.Question.empty()) {
                EXPECT_TRUE(R);
                EXPECT_TRUE(F.Prompts.Boxes.empty());
            } else {
                EXPECT_EQ(R, Answer);
                ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
                EXPECT_EQ(F.Prompts.Boxes[0].Text, C.Question);
                EXPECT_EQ(F.Prompts.Boxes[0].Icon, TPromptIcon::Warning);
            }
            W->SetCopying(false);
            W->SetConverting(false);
            W->SetBurning(false);
        }
    }
}

// The work a cancel question asks about ends on its own while the question is open: the
// question is closed, and a Yes given to it cancels nothing and unchecks nothing.
TEST(MainWindowBusy, ACancelQuestionOutlivedByItsWorkIsClosedAndIgnored) {
    struct TCase {
        const char* Name;
        // A pointer to the setter lets the same scenario run for each kind of busy work.
        void (TFrm_TrevantoMain::*Set)(bool);
    };
    const TCase Cases[] = {{"converting", &TFrm_TrevantoMain::SetConverting},
                           {"burning", &TFrm_TrevantoMain::SetBurning},
                           {"copying", &TFrm_TrevantoMain::SetCopying}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWindowFixture F;
        auto W = F.Make();
        ((*W).*C.Set)(true);
        // Both options are checked so the test can see that a stale Yes leaves them alone.
        W->ActShutdown->setChecked(true);
        W->ActCloseOnTerminate->setChecked(true);
        F.Prompts.Answers.push_back(true);
        // WhileAsking runs while the question is open, so the work ends before the queued Yes
        // comes back.
        F.Prompts.WhileAsking = [&] { ((*W).*C.Set)(false); };
        // While busy, the Convert action is labelled Cancel, and triggering it asks the cancel
        // question.
        W->ActConvert->trigger();
        ASSERT_EQ(F.Prompts.Boxes.size(), 1u);
        EXPECT_TRUE(F.Prompts.Boxes[0].IsQuestion);
        EXPECT_EQ(F.Prompts.ClosedQuestions, 1) << "the question closes when its work ends";
        EXPECT_TRUE(W->ActShutdown->isChecked());
        EXPECT_TRUE(W->ActCloseOnTerminate->isChecked());
        EXPECT_EQ(W->ActConvert->text().toStdString(), "Convert");

        // The same question answered Yes while its work still runs cancels it.
        ((*W).*C.Set)(true);
        F.Prompts.Answers.push_back(true);
        EXPECT_TRUE(W->ConfirmCancel());
        // The count stays at 1, because a question whose work is still running is answered, not
        // closed.
        EXPECT_EQ(F.Prompts.ClosedQuestions, 1);
        ((*W).*C.Set)(false);
    }
}

// The real question box closes when asked to, and counts as No.
TEST(MainWindowBusy, AnOpenQuestionBoxClosesAsNo) {
    QWidget Parent;
    TQtMainPrompts Prompts(&Parent);
    int Closed = 0;
    // The zero-delay timer fires inside the modal loop of Question, closing the box from within
    // it. Closed being 1 afterwards proves that the box closed that way rather than by some other
    // path.
    QTimer::singleShot(0, &Parent, [&] {
        Prompts.CloseQuestion();
        ++Closed;
    });
    EXPECT_FALSE(Prompts.Question("Orvandel", "Conversion in progress, do you want to cancel it?",
                                  TPromptIcon::Warning));
    EXPECT_EQ(Closed, 1);
    Prompts.CloseQuestion();  // none open: nothing happens
}

TEST(MainWindowBusy, CloseAnsweredNoKeepsTheWindow) {
    TWindowFixture F;
    auto W = F.Make();
    W->show();
    // While copying, close asks first; answering No must keep the window open and leave Main_Width
    // unwritten.
    W->SetCopying(true);
    F.Prompts.Answers.push_back(false);
    EXPECT_FALSE(W->close());
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(F.Value("Main_Width"), "");
    W->SetCopying(false);
}

}  // namespace
}  // namespace orv
