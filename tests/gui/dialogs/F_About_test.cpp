// The about box and the update question.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "ui/dialogs/F_About.h"
#include "ui/dialogs/F_AskForUpdatecheck.h"

namespace orv::test {
namespace {

TEST(AboutBox, ListsEveryFileAndOpensTheWebsiteOnClick) {
    TFrm_About Dlg;
    EXPECT_EQ(Dlg.windowTitle(), "About");
    EXPECT_EQ(Dlg.lb_ProdName->text(), "Orvandel");
    // Filled at creation: the program and four libraries, found or not.
    ASSERT_EQ(Dlg.lv_VersionInfo->topLevelItemCount(), 5);
    // The first entry is the program, named as the running test binary; the second is the engine
    // library.
    EXPECT_EQ(Dlg.lv_VersionInfo->topLevelItem(0)->text(0), "gui_tests");
    EXPECT_EQ(Dlg.lv_VersionInfo->topLevelItem(1)->text(0), "libkvu_hwe.so");
    EXPECT_EQ(Dlg.lv_VersionInfo->headerItem()->text(0), "File");
    EXPECT_EQ(Dlg.lv_VersionInfo->headerItem()->text(1), "Version");

    std::vector<std::string> Opened;
    // With OpenLink replaced, the click is recorded instead of opening a browser.
    Dlg.OpenLink = [&](const std::string& Url) { Opened.push_back(Url); };
    Dlg.show();
    QTest::mouseClick(Dlg.lb_Website, Qt::LeftButton);
    ASSERT_EQ(Opened.size(), 1u);
    // The address handed out is exactly the label's text.
    EXPECT_EQ(Opened[0], Dlg.lb_Website->text().toStdString());
}

TEST(AboutBox, CloseEndsWithOk) {
    SetModalExpected(true);
    TFrm_About Dlg;
    // Queued with a zero delay, the click runs inside exec's own event loop; clicked before exec,
    // it would find no loop to end.
    QTimer::singleShot(0, [&] { Dlg.bt_Close->click(); });
    EXPECT_EQ(Dlg.exec(), QDialog::Accepted);
}

TEST(UpdateQuestion, EnglishTextNamesTheProductAndATranslationIsUsed) {
    TFrm_SearchUpdate Dlg;
    EXPECT_EQ(Dlg.windowTitle(), "Check for update");
    EXPECT_EQ(Dlg.lb_searchupdatetitle->text(),
              "Do you allow Orvandel to connect to the internet to search for an update?");
    // The first text of the table is replaced by a translation with one %s, which showing the
    // dialog fills with the product name.
    Dlg.TsUpdate.SetItem(0, "Darf %s im Internet nach einer neuen Version suchen?");
    Dlg.show();
    EXPECT_EQ(Dlg.lb_searchupdatetitle->text(), "Darf Orvandel im Internet nach einer neuen Version suchen?");
    Dlg.hide();
    // A translation whose format does not fit the product name is shown as it stands.
    Dlg.TsUpdate.SetItem(0, "Version %d?");
    // FormShow is called directly, so the label is refilled without a second show.
    Dlg.FormShow();
    EXPECT_EQ(Dlg.lb_searchupdatetitle->text(), "Version %d?");
}

TEST(UpdateQuestion, AnswersAndTheDontAskBox) {
    SetModalExpected(true);
    TFrm_SearchUpdate Dlg;
    bool DontAsk = false;
    QTimer::singleShot(0, [&] {
        // This click turns the box on before Yes ends the dialog.
        QTest::mouseClick(Dlg.CkDontAsk, Qt::LeftButton);
        Dlg.BtYes->click();
    });
    EXPECT_TRUE(Dlg.Execute(DontAsk));
    EXPECT_TRUE(DontAsk);

    QTimer::singleShot(0, [&] { Dlg.BtNo->click(); });
    EXPECT_FALSE(Dlg.Execute(DontAsk));
    EXPECT_TRUE(DontAsk);  // the box keeps its state between showings

    QTimer::singleShot(0, [&] {
        // This click turns the box off again; Escape then declines, and the box's state is still
        // reported through DontAsk.
        QTest::mouseClick(Dlg.CkDontAsk, Qt::LeftButton);
        QTest::keyClick(&Dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(Dlg.Execute(DontAsk));
    EXPECT_FALSE(DontAsk);
}

}  // namespace
}  // namespace orv::test
