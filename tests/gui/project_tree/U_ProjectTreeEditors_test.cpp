// The keys of the project tree's in-place editors: Enter stores and opens the next row's
// editor (not past the last row), Escape drops the edit, Up and Down store and move (the
// chapter and offset editors open on the row they reach; a closed language list moves, an
// open one keeps the keys).
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "ui/project_tree/U_ProjectTree.h"
#include "ui/project_tree/U_ProjectTreeEditors.h"

namespace orv {
namespace {

constexpr std::int64_t Sec = 1000000;

class ProjectTreeEditorKeys : public ::testing::Test {
protected:
    ProjectTreeEditorKeys() : Settings("/nonexistent") {
        TVideoSegmentstorage& T = Project.Add();
        T.friendly_name = "Film";
        TAvFileCluster& C = T.FileSet().Add();
        C.duration_from_user = 600 * Sec;
        C.frame_rate = 25;
        AddStoredFile(C.Cluster()).FileName = "/films/Film.avi";
        for (const char* L : {"en", "de"}) {
            Tsegment_stream& S = T.Streams().Add();
            S.stream_type = ST_AUDIO;
            S.language = L;
            S.description = "[eng] mp2";
        }
        for (std::int64_t Ms : {30000, 120000, 240000}) T.Chapters().AddAt(Ms);
        Tree = std::make_unique<TProjectTree>(Project, Menu, Settings, TTranslate());
        Tree->resize(400, 600);
        Tree->show();
        Tree->expandAll();
    }
    TVideoSegmentstorage& Title() { return Project[0]; }
    // Title 0 (after the menu node when there is one), its group Group, row Row.
    QModelIndex Row(int Group, int R) {
        QAbstractItemModel* M = Tree->model();
        const QModelIndex T = M->index(M->rowCount() - 1, 0);
        return M->index(R, 0, M->index(Group, 0, T));
    }
    // The editor shown now (closed ones are hidden until they are deleted).
    QWidget* Editor() {
        for (QWidget* W : Tree->findChildren<QWidget*>(QStringLiteral("ProjectTreeEditor")))
            if (W->isVisible()) return W;
        return nullptr;
    }
    QWidget* OpenOn(const QModelIndex& I) {
        Tree->setCurrentIndex(I);
        Tree->setFocus();
        QTest::keyClick(Tree.get(), Qt::Key_F2);
        return Editor();
    }
    // Sends Key to the open editor and lets the view settle; the editor open then.
    QWidget* Press(QWidget* E, Qt::Key Key) {
        QPointer<QWidget> Old = E;
        QTest::keyClick(E->focusProxy() ? E->focusProxy() : E, Key);
        EXPECT_TRUE(test::WaitFor([&] { return !Old || !Old->isVisible(); }, 5000));
        QApplication::processEvents();
        QApplication::processEvents();
        return Editor();
    }
    std::vector<std::int64_t> Starts() {
        std::vector<std::int64_t> L;
        for (int i = 0; i < Title().Chapters().Count(); ++i) L.push_back(Title().Chapters()[i].start);
        return L;
    }

    TVideo_segments_collection Project;
    TMenuStorage Menu;
    TTrevantoSettings Settings;
    std::unique_ptr<TProjectTree> Tree;
};

TEST_F(ProjectTreeEditorKeys, EnterStoresAndOpensTheNextChapterButNotPastTheLast) {
    auto* First = qobject_cast<QSpinBox*>(OpenOn(Row(2, 0)));
    ASSERT_TRUE(First);
    First->setValue(45);
    QWidget* Second = Press(First, Qt::Key_Return);
    EXPECT_EQ(Starts(), (std::vector<std::int64_t>{45000, 120000, 240000}));
    ASSERT_TRUE(qobject_cast<QSpinBox*>(Second));
    EXPECT_EQ(Tree->currentIndex(), Row(2, 1));
    EXPECT_EQ(qobject_cast<QSpinBox*>(Second)->value(), 120);
    QWidget* Third = Press(Second, Qt::Key_Return);
    ASSERT_TRUE(Third);
    EXPECT_EQ(Tree->currentIndex(), Row(2, 2));
    qobject_cast<QSpinBox*>(Third)->setValue(300);
    EXPECT_EQ(Press(Third, Qt::Key_Return), nullptr);  // the last chapter: the editing ends
    EXPECT_EQ(Tree->currentIndex(), Row(2, 2));
    EXPECT_EQ(Starts(), (std::vector<std::int64_t>{45000, 120000, 300000}));
}

TEST_F(ProjectTreeEditorKeys, EscapeDropsTheEdit) {
    auto* E = qobject_cast<QSpinBox*>(OpenOn(Row(2, 1)));
    ASSERT_TRUE(E);
    E->setValue(200);
    EXPECT_EQ(Press(E, Qt::Key_Escape), nullptr);
    EXPECT_EQ(Starts(), (std::vector<std::int64_t>{30000, 120000, 240000}));
    EXPECT_EQ(Tree->currentIndex(), Row(2, 1));
}

TEST_F(ProjectTreeEditorKeys, UpAndDownStoreAndMoveBetweenChapters) {
    auto* E = qobject_cast<QSpinBox*>(OpenOn(Row(2, 1)));
    ASSERT_TRUE(E);
    E->setValue(150);
    QWidget* Up = Press(E, Qt::Key_Up);
    EXPECT_EQ(Starts(), (std::vector<std::int64_t>{30000, 150000, 240000}));
    ASSERT_TRUE(Up);
    EXPECT_EQ(Tree->currentIndex(), Row(2, 0));
    // Up on the first chapter ends without moving.
    EXPECT_EQ(Press(Up, Qt::Key_Up), nullptr);
    EXPECT_EQ(Tree->currentIndex(), Row(2, 0));
    QWidget* Down = OpenOn(Row(2, 0));
    ASSERT_TRUE(Down);
    ASSERT_TRUE(Press(Down, Qt::Key_Down));
    EXPECT_EQ(Tree->currentIndex(), Row(2, 1));
}

TEST_F(ProjectTreeEditorKeys, LanguageListMovesWhenClosedAndEnterOpensTheNextStream) {
    auto* L = qobject_cast<QComboBox*>(OpenOn(Row(0, 0)));
    ASSERT_TRUE(L);
    L->setCurrentIndex(L->findData(QStringLiteral("fi")));
    // Down with the list closed: stored, the next stream becomes current without an editor.
    EXPECT_EQ(Press(L, Qt::Key_Down), nullptr);
    EXPECT_EQ(Title().AudioStream(0)->language, "fi");
    EXPECT_EQ(Tree->currentIndex(), Row(0, 1));
    // Enter on the first stream: stored and the next stream's list opens.
    L = qobject_cast<QComboBox*>(OpenOn(Row(0, 0)));
    ASSERT_TRUE(L);
    L->setCurrentIndex(L->findData(QStringLiteral("sv")));
    auto* Next = qobject_cast<QComboBox*>(Press(L, Qt::Key_Return));
    EXPECT_EQ(Title().AudioStream(0)->language, "sv");
    ASSERT_TRUE(Next);
    EXPECT_EQ(Next->currentData().toString(), "de");
    EXPECT_EQ(Press(Next, Qt::Key_Escape), nullptr);
    EXPECT_EQ(Title().AudioStream(1)->language, "de");
}

}  // namespace
}  // namespace orv
