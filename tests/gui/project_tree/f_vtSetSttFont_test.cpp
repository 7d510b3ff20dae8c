// The subtitle settings frame in the project tree, over a cp1251 SRT file: the styles listed by
// display name, the excerpt read in the chosen style's code page, "..." opening the style
// editor on the title's styles with the file's first lines, and "Save changes" storing the
// language and style in the stream's settings; in the window, "..." runs the window's style
// editor.
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "engine/project/U_VTHelper.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/support/RequireTool.h"
#include "tests/support/TempDir.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/style_editor/F_TypeSettings.h"
#include "ui/style_editor/F_TypeSettingsPreview.h"
#include "ui/project_tree/U_ProjectTree.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"
#include "ui/project_tree/f_vtSetSttFont.h"

namespace orv {
namespace {

using K = TProjectTreeModel;

// "Привет, мир" and "Пока" in code page 1251.
const std::string HelloCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
const std::string ByeCp1251 = "\xCF\xEE\xEA\xE0";

class TStylePrompts : public TProjectTreePrompts {
public:
    bool InputText(const std::string&, const std::string&, std::string&) override { return false; }
    bool ChapterTime(int&) override { return false; }
    bool Language(std::string&) override { return false; }
    bool Picture(std::string&) override { return false; }
    bool Font(TTextFont&) override { return false; }
    void Warning(const std::string&) override {}
    void OpenWithShell(const std::string&) override {}
    bool EditStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) override {
        Calls.push_back(StyleName + "|" + SampleText);
        return Answer && Answer(Styles, StyleName);
    }
    std::vector<std::string> Calls;
    std::function<bool(TTypeSettingList&, std::string&)> Answer;
};

class SubtitleFrame : public ::testing::Test {
protected:
    SubtitleFrame() : Settings("/nonexistent") {
        Srt = Dir.file("Film.srt");
        test::WriteFile(Srt, "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + HelloCp1251 +
                                 "\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n" + ByeCp1251 + "\r\n");
        TVideoSegmentstorage& T = Project.Add();
        T.friendly_name = "Film";
        TAvFileCluster& C = T.FileSet().Add();
        C.duration_from_user = 60'000'000;
        C.frame_rate = 25;
        AddStoredFile(C.Cluster()).FileName = Dir.file("Film.avi");
        TTypeSettingList& Styles = T.External_Subts().type_setting_list();
        Styles.Add()->SetName("Plain");  // the system's page: bytes that are not UTF-8 read as 1252
        TTypeSettingEntry* Cyrillic = Styles.Add();
        Cyrillic->SetName("Cyrillic");
        Cyrillic->SetCodePage(1251);
        TExternal_Subt& File = T.External_Subts().Add();
        File.filename = Srt;
        EXPECT_TRUE(File.ReadStreams("en"));
        File.Streams()[0].Style = "Plain";
        Tree = std::make_unique<TProjectTree>(Project, Menu, Settings, TTranslate());
        Tree->SetPrompts(&Prompts);
        Tree->resize(700, 500);
        Tree->show();
        // Active, so that keys go where a user's would: the focused part of the editor.
        Tree->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Tree.get()));
        Tree->expandAll();
    }
    // The widget a user's keys reach, when it is the editor or a part of it.
    static QWidget* FocusIn(TFrame_SetSttFont* F) {
        QWidget* Focus = QApplication::focusWidget();
        EXPECT_TRUE(Focus && (Focus == F || F->isAncestorOf(Focus)));
        return Focus && (Focus == F || F->isAncestorOf(Focus)) ? Focus : F;
    }
    TExternal_Subt_Stream& Stream() { return Project[0].External_Subts()[0].Streams()[0]; }
    // The stream's row in the tree; its editor opened with F2.
    TFrame_SetSttFont* Open() {
        const QModelIndex Group = Tree->Model()->GroupIndex(0, TG_SUBTITLES);
        const QModelIndex Row = Tree->model()->index(0, 0, Tree->model()->index(1, 0, Group));
        EXPECT_EQ(Row.data(K::NodeKindRole).toInt(), K::NK_SUB_FILE_STREAM);
        Tree->setCurrentIndex(Row);
        Tree->setFocus();
        QTest::keyClick(Tree.get(), Qt::Key_F2);
        for (auto* F : Tree->findChildren<TFrame_SetSttFont*>())
            if (F->isVisible()) {
                F->ShowBalloon = [this](QWidget*, const std::string& Title, const std::string& Text, int Ms) {
                    Balloons.push_back(Title + "|" + std::to_string(Ms) + "|" + Text);
                };
                return F;
            }
        return nullptr;
    }
    bool Closed(TFrame_SetSttFont* F) {
        QPointer<TFrame_SetSttFont> P = F;
        return test::WaitFor([&] { return !P || !P->isVisible(); }, 5000);
    }

    test::TempDir Dir;
    std::string Srt;
    TVideo_segments_collection Project;
    TMenuStorage Menu;
    TTrevantoSettings Settings;
    TStylePrompts Prompts;
    std::unique_ptr<TProjectTree> Tree;
    std::vector<std::string> Balloons;
};

TEST_F(SubtitleFrame, AStyleOfAnotherCodePageReadsTheFileInItAndReachesTheStreamOnSave) {
    TFrame_SetSttFont* F = Open();
    ASSERT_NE(F, nullptr);
    // The title's styles by display name, the stream's own selected; no excerpt yet.
    const TTypeSettingList& Styles = Project[0].External_Subts().type_setting_list();
    ASSERT_EQ(F->Stt_Style->count(), 2);
    EXPECT_EQ(F->Stt_Style->itemText(1).toStdString(), Styles.GetItem(1)->DisplayName());
    EXPECT_NE(Styles.GetItem(1)->DisplayName(), "Cyrillic");
    EXPECT_EQ(F->Stt_Style->currentIndex(), 0);
    EXPECT_EQ(F->Stt_lang->currentData().toString(), "en");
    EXPECT_TRUE(Balloons.empty());

    // Choosing the cp1251 style: the excerpt reads the file in that page.
    F->Stt_Style->setCurrentIndex(1);
    EXPECT_EQ(F->Excerpt(), "***[Entry #1]***\nПривет, мир\n\n***[Entry #2]***\nПока\n\n");
    ASSERT_EQ(Balloons.size(), 1u);
    EXPECT_EQ(Balloons[0], "Excerpt from the subtitle file with the selected codepage:|35000|" + F->Excerpt());
    // Back to the plain style: the same bytes read in 1252.
    F->Stt_Style->setCurrentIndex(0);
    EXPECT_EQ(F->Excerpt().find("Привет"), std::string::npos);
    EXPECT_NE(F->Excerpt().find("Ïðèâåò"), std::string::npos) << F->Excerpt();

    // "Save changes" ends the editing and stores language and style.
    F->Stt_Style->setCurrentIndex(1);
    F->Stt_lang->setCurrentIndex(F->Stt_lang->findData(QStringLiteral("ru")));
    F->bt_close->click();
    ASSERT_TRUE(Closed(F));
    EXPECT_EQ(Stream().language, "ru");
    EXPECT_EQ(Stream().Style, "Cyrillic");
    // What the title set gets for the stream: the style with the code page chosen.
    EXPECT_EQ(Stream().TypeSetting()->CodePage(), 1251u);
}

TEST_F(SubtitleFrame, TheStyleEditorWorksOnTheTitlesStylesWithTheFirstLinesAsSample) {
    TFrame_SetSttFont* F = Open();
    ASSERT_NE(F, nullptr);
    F->Stt_Style->setCurrentIndex(1);
    Balloons.clear();

    // Cancelled: the title's styles stay as they were.
    Prompts.Answer = [](TTypeSettingList& Styles, std::string&) {
        Styles.Clear();
        return false;
    };
    F->bt_browseStyles->click();
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0], "Cyrillic|Привет, мир");
    EXPECT_EQ(Project[0].External_Subts().type_setting_list().Count(), 2);
    EXPECT_TRUE(Balloons.empty());

    // OK with a new style "Big" shown: the title's list takes it, the frame lists and selects
    // it, the excerpt follows, and saving stores it in the stream.
    Prompts.Answer = [](TTypeSettingList& Styles, std::string& Name) {
        TTypeSettingEntry* Big = Styles.Add();
        Big->SetName("Big");
        Big->SetCodePage(1251);
        Name = "Big";
        return true;
    };
    F->bt_browseStyles->click();
    const TTypeSettingList& Styles = Project[0].External_Subts().type_setting_list();
    ASSERT_EQ(Styles.Count(), 3);
    EXPECT_EQ(Styles.GetItem(2)->Name(), "Big");
    ASSERT_EQ(F->Stt_Style->count(), 3);
    EXPECT_EQ(F->Stt_Style->currentIndex(), 2);
    ASSERT_EQ(Balloons.size(), 1u);
    EXPECT_NE(Balloons[0].find("Привет, мир"), std::string::npos);
    // Enter ends the editing as well.
    QTest::keyClick(FocusIn(F), Qt::Key_Return);
    ASSERT_TRUE(Closed(F));
    EXPECT_EQ(Stream().Style, "Big");
    EXPECT_EQ(Stream().language, "en");
}

TEST_F(SubtitleFrame, EscapeLeavesTheStreamAsItWas) {
    TFrame_SetSttFont* F = Open();
    ASSERT_NE(F, nullptr);
    F->Stt_Style->setCurrentIndex(1);
    QTest::keyClick(FocusIn(F), Qt::Key_Escape);
    ASSERT_TRUE(Closed(F));
    EXPECT_EQ(Stream().Style, "Plain");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// In the window: "..." runs the window's own style editor (the real dialog, its modal loop
// run here) on the title's styles with the SRT file's first lines in its preview.
TEST(MainWindowSubtitleFrame, TheWindowsStyleEditorEditsTheTitlesStyles) {
    ORV_REQUIRE_TOOL("ffmpeg");
    test::TWindowFixture F;
    F.ConversionSettings();
    F.RealDialogs = true;
    const std::string Film = F.Dir.file("Sea.avi");
    ASSERT_TRUE(test::MakeClip(Film, 2));
    test::WriteFile(F.Dir.file("Sea.srt"), "1\n00:00:00,200 --> 00:00:01,500\nWaves\nand wind\n");
    std::vector<std::string> Samples;
    F.RunModal = [&](QDialog& D) {
        auto* E = qobject_cast<TFrm_TypeSettings*>(&D);
        if (!E) {
            ADD_FAILURE() << "not the style editor";
            return false;
        }
        Samples.push_back(E->fr_preview->SampleText().toStdString());
        E->bt_new_styleClick();  // a new style, shown, so it is the one chosen
        return true;
    };
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    W->AddFiles({Film});
    ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
    TVideoSegmentstorage& Title = W->Project()[0];
    ASSERT_EQ(Title.External_Subts().Count(), 1);
    const int Before = Title.External_Subts().type_setting_list().Count();

    auto* Tree = test::TreeOf(*W);
    ASSERT_NE(Tree, nullptr);
    const QModelIndex Group = Tree->Model()->GroupIndex(0, TG_SUBTITLES);
    const QModelIndex Row = Tree->model()->index(0, 0, Tree->model()->index(1, 0, Group));
    Tree->expandAll();
    Tree->setCurrentIndex(Row);
    Tree->setFocus();
    QTest::keyClick(Tree, Qt::Key_F2);
    TFrame_SetSttFont* Frame = nullptr;
    for (auto* C : Tree->findChildren<TFrame_SetSttFont*>())
        if (C->isVisible()) Frame = C;
    ASSERT_NE(Frame, nullptr);
    Frame->ShowBalloon = nullptr;
    Frame->bt_browseStyles->click();
    EXPECT_EQ(Samples, std::vector<std::string>{"Waves\nand wind"});
    const TTypeSettingList& Styles = Title.External_Subts().type_setting_list();
    ASSERT_EQ(Styles.Count(), Before + 1);
    EXPECT_EQ(Frame->Stt_Style->currentIndex(), Before);
    Frame->bt_close->click();
    const std::string Added = Styles.GetItem(Before)->Name();
    ASSERT_TRUE(test::WaitFor([&] { return Title.External_Subts()[0].Streams()[0].Style == Added; }));
}

}  // namespace
}  // namespace orv
