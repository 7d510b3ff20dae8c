// The project tree over a project built in memory: its rows and texts, check boxes and
// editors, what it refuses while converting, removing and moving titles, chapters and
// subtitle files, drops, and the menu page an edited entry asks for. Prompts are answered
// through the tree's seam; no real dialog opens.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

#include "tests/gui/GuiTestSupport.h"
#include "ui/project_tree/U_ProjectTree.h"
#include "ui/project_tree/U_ProjectTreeEditors.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"

namespace orv {
namespace {

using K = TProjectTreeModel;
constexpr std::int64_t UsPerSec = 1000000;

class TFakePrompts : public TProjectTreePrompts {
public:
    bool InputText(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
        Calls.push_back("InputText:" + Caption + "|" + Prompt + "|" + Value);
        if (Answer) Value = Text;
        return Answer;
    }
    bool ChapterTime(int& S) override {
        Calls.push_back("ChapterTime:" + std::to_string(S));
        if (Answer) S = Seconds;
        return Answer;
    }
    bool Language(std::string& C) override {
        Calls.push_back("Language:" + C);
        if (Answer) C = Code;
        return Answer;
    }
    bool Picture(std::string& P) override {
        Calls.push_back("Picture:" + P);
        if (Answer) P = Path;
        return Answer;
    }
    bool Font(TTextFont& F) override {
        Calls.push_back("Font:" + F.Name);
        if (Answer) F = FontAnswer;
        return Answer;
    }
    void Warning(const std::string& T) override { Calls.push_back("Warning:" + T); }
    void OpenWithShell(const std::string& P) override { Calls.push_back("OpenWithShell:" + P); }

    std::vector<std::string> Calls;
    bool Answer = true;
    std::string Text, Code, Path;
    int Seconds = 0;
    TTextFont FontAnswer;
};

class ProjectTree : public ::testing::Test {
protected:
    ProjectTree() : Settings("/nonexistent") {}

    TVideoSegmentstorage& AddTitle(const std::string& Name, std::int64_t DurationUs = 60 * UsPerSec) {
        TVideoSegmentstorage& T = Project.Add();
        T.friendly_name = Name;
        TAvFileCluster& C = T.FileSet().Add();
        C.duration_from_user = DurationUs;
        C.frame_rate = 25;
        AddStoredFile(C.Cluster()).FileName = "/films/" + Name + ".avi";
        return T;
    }
    static Tsegment_stream& AddStream(TVideoSegmentstorage& T, EStreamType Kind, const std::string& Language,
                                      const std::string& Description) {
        Tsegment_stream& S = T.Streams().Add();
        S.stream_type = Kind;
        S.language = Language;
        S.description = Description;
        return S;
    }
    static TExternal_Subt& AddFile(TVideoSegmentstorage& T, const std::string& Name, E_SubtitleFileFormat Format,
                                   std::vector<std::string> Languages) {
        TExternal_Subt& F = T.External_Subts().Add();
        F.filename = Name;
        F.Format = Format;
        for (std::size_t i = 0; i < Languages.size(); ++i) {
            TExternal_Subt_Stream& S = F.Streams().Add();
            S.language = Languages[i];
            S.source_id = static_cast<std::uint8_t>(i);
            S.FrameCount = 3;
        }
        return F;
    }
    // Title "Film": video, two audio streams, one internal subtitle, an SRT file and a VobSub
    // file with two streams, two chapters.
    TVideoSegmentstorage& AddRichTitle() {
        TVideoSegmentstorage& T = AddTitle("Film", 90 * UsPerSec);
        AddStream(T, ST_VIDEO, "", "mpeg4");
        AddStream(T, ST_AUDIO, "en", "[eng] ac3, 48000 Hz");
        AddStream(T, ST_SUBTITLE, "fr", "[fre] dvdsub");
        Tsegment_stream& A = AddStream(T, ST_AUDIO, "de", "[ger] mp2");
        A.discard = true;
        A.Pts_Offset = 500000;
        AddFile(T, "/films/Film.srt", SFF_SRT, {"en"});
        AddFile(T, "/films/Film.idx", SFF_SUBIDX, {"de", "it"});
        T.Chapters().AddAt(30000);
        T.Chapters().AddAt(120000);
        return T;
    }
    // Renumbered rows (chapters) change their text when an earlier row goes, which the model
    // tester takes for a fault; tests that remove chapters let it warn instead.
    void MakeTree(QAbstractItemModelTester::FailureReportingMode Mode = QAbstractItemModelTester::FailureReportingMode::Fatal) {
        Tree = std::make_unique<TProjectTree>(Project, Menu, Settings, TTranslate());
        Tree->SetPrompts(&Prompts);
        Tree->resize(400, 600);
        Tester = std::make_unique<QAbstractItemModelTester>(Tree->Model(), Mode);
    }
    // Shows the tree and waits until its window is active, so that the keys typed go where a
    // user's would: the focused widget.
    void ShowActive() {
        Tree->show();
        Tree->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Tree.get()));
    }
    K& M() { return *Tree->Model(); }
    QModelIndex At(std::initializer_list<int> Rows) {
        QModelIndex I;
        for (int R : Rows) I = M().index(R, 0, I);
        return I;
    }
    std::string Text(const QModelIndex& I) { return I.data().toString().toStdString(); }
    std::vector<std::string> Texts(const QModelIndex& Parent) {
        std::vector<std::string> L;
        for (int r = 0; r < M().rowCount(Parent); ++r) L.push_back(Text(M().index(r, 0, Parent)));
        return L;
    }
    std::string Names() {
        std::string S;
        for (int i = 0; i < Project.Count(); ++i) S += Project[i].friendly_name + (i + 1 < Project.Count() ? "," : "");
        return S;
    }
    void Select(std::initializer_list<QModelIndex> Nodes) {
        Tree->selectionModel()->clearSelection();
        for (const QModelIndex& I : Nodes) Tree->selectionModel()->select(I, QItemSelectionModel::Select);
    }
    static std::vector<std::string> MenuTexts(QMenu* Menu) {
        std::vector<std::string> L;
        if (Menu)
            for (QAction* A : Menu->actions()) L.push_back(A->text().toStdString());
        return L;
    }
    static QAction* MenuAction(QMenu* Menu, const char* Text) {
        for (QAction* A : Menu->actions())
            if (A->text() == QLatin1String(Text)) return A;
        return nullptr;
    }

    TVideo_segments_collection Project;
    TMenuStorage Menu;
    TTrevantoSettings Settings;
    TFakePrompts Prompts;
    std::unique_ptr<TProjectTree> Tree;
    std::unique_ptr<QAbstractItemModelTester> Tester;
};

TEST_F(ProjectTree, RowsAndTextsFollowTheProject) {
    MakeTree();
    EXPECT_EQ(M().rowCount(), 0);  // an empty project shows no node, menu or not
    AddRichTitle();
    AddTitle("Short", 44 * UsPerSec);
    Tree->ProjectReset();
    ASSERT_EQ(M().rowCount(), 3);
    EXPECT_EQ(Texts(QModelIndex()), (std::vector<std::string>{"Menu - \"Menu\"", "Film - (~ 2 min.)", "Short - (~ 1 min.)"}));
    EXPECT_EQ(M().rowCount(At({0})), 7);
    const QModelIndex Film = At({1});
    EXPECT_EQ(Texts(Film), (std::vector<std::string>{"Audio (2 streams)", "4 Subtitle streams - 1 internal, 3 external",
                                                     "Chapter (2 entries)", "Menu text: \"Film\"", "Source Details"}));
    EXPECT_EQ(Texts(At({1, 0})), (std::vector<std::string>{"[en] - ac3, 48000 Hz", "[de] - mp2"}));
    EXPECT_EQ(Texts(At({1, 1})), (std::vector<std::string>{"[fr], Internal", "[en] Film, External SRT",
                                                           "[de, it] Film, External SUB/IDX"}));
    EXPECT_EQ(Texts(At({1, 1, 0})), (std::vector<std::string>{"Français[fr] language"}));
    EXPECT_EQ(Texts(At({1, 1, 2})), (std::vector<std::string>{"German[de] language, 3 entries",
                                                              "Italiano[it] language, 3 entries"}));
    EXPECT_EQ(Texts(At({1, 2})), (std::vector<std::string>{"#01 - 0:30", "#02 - 2:00"}));
    EXPECT_EQ(M().rowCount(At({1, 4})), 7 + 4);
    EXPECT_EQ(Text(At({1, 4, 8})), "#2 - [eng] ac3, 48000 Hz, Offset 0 ms");
    EXPECT_EQ(Text(At({1, 4, 10})), "#4 - [ger] mp2, Offset 500 ms");

    // Check boxes: menu rows 2 to 4, streams (checked when kept).
    EXPECT_EQ(At({0, 2}).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(At({0, 1}).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(At({1, 0, 0}).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(At({1, 0, 1}).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(M().flags(At({1, 1, 2, 1})) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(M().flags(At({1, 2, 0})) & Qt::ItemIsUserCheckable);
    // Icons on the menu, titles, groups, background and font rows only.
    for (auto Path : {At({0}), At({1}), At({1, 0}), At({1, 4}), At({0, 1}), At({0, 5}), At({0, 6})})
        EXPECT_FALSE(Path.data(Qt::DecorationRole).value<QIcon>().isNull()) << Text(Path);
    for (auto Path : {At({0, 0}), At({0, 2}), At({1, 0, 0}), At({1, 2, 1})})
        EXPECT_FALSE(Path.data(Qt::DecorationRole).isValid()) << Text(Path);

    // Without the menu: titles only, and their entry texts are not edited in place.
    Menu.Setpresent(false);
    Tree->MenuSettingsChanged();
    ASSERT_EQ(M().rowCount(), 2);
    EXPECT_EQ(Text(At({0})), "Film - (~ 2 min.)");
    EXPECT_FALSE(M().flags(At({0})) & Qt::ItemIsEditable);
    EXPECT_FALSE(M().flags(At({0, 3})) & Qt::ItemIsEditable);
    Menu.Setpresent(true);
    Tree->MenuSettingsChanged();
    EXPECT_EQ(M().rowCount(), 3);
    EXPECT_TRUE(M().flags(At({1})) & Qt::ItemIsEditable);

    // A subtitle file added by the window shows after the title's rows follow it again.
    AddFile(Project[0], "/films/more.ass", SFF_SSA, {"es"});
    Tree->TitleChanged(0);
    EXPECT_EQ(M().rowCount(At({1, 1})), 4);
    EXPECT_EQ(Text(At({1, 1})), "5 Subtitle streams - 1 internal, 4 external");
}

TEST_F(ProjectTree, ChecksAndEditsWriteTheProject) {
    TVideoSegmentstorage& T = AddRichTitle();
    MakeTree();
    EXPECT_TRUE(M().setData(At({0, 3}), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(Menu.loop_playback);
    EXPECT_TRUE(M().setData(At({1, 0, 1}), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(T.AudioStream(1)->discard);
    EXPECT_TRUE(M().setData(At({1, 1, 0, 0}), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(T.SubtitleStream(0)->discard);
    EXPECT_TRUE(M().setData(At({1, 1, 2, 1}), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(T.External_Subts()[1].Streams()[1].Discard);

    // Editors' values: language, chapter seconds (kept sorted), stream offset limited.
    EXPECT_TRUE(M().setData(At({1, 0, 0}), QStringLiteral("ja")));
    EXPECT_EQ(T.AudioStream(0)->language, "ja");
    EXPECT_EQ(At({1, 2, 1}).data(Qt::EditRole).toLongLong(), 120);
    EXPECT_TRUE(M().setData(At({1, 2, 1}), 15));
    EXPECT_EQ(Texts(At({1, 2})), (std::vector<std::string>{"#01 - 0:15", "#02 - 0:30"}));
    EXPECT_FALSE(M().setData(At({1, 2, 0}), 0));
    EXPECT_TRUE(M().setData(At({1, 4, 10}), 40000));
    EXPECT_EQ(T.Streams()[3].delay, 30000LL * 1000 - 500000);
    EXPECT_EQ(At({1, 4, 10}).data(Qt::EditRole).toInt(), 30000);
    // Streams of text subtitle files: language and style; VobSub streams are not edited.
    EXPECT_TRUE(M().flags(At({1, 1, 1, 0})) & Qt::ItemIsEditable);
    EXPECT_FALSE(M().flags(At({1, 1, 2, 0})) & Qt::ItemIsEditable);
    EXPECT_TRUE(M().setData(At({1, 1, 1, 0}), QStringList{"nl", "Big"}));
    EXPECT_EQ(T.External_Subts()[0].Streams()[0].language, "nl");
    EXPECT_EQ(T.External_Subts()[0].Streams()[0].Style, "Big");
    EXPECT_EQ(Text(At({1, 1, 1})), "[nl] Film, External SRT");
    // Rows without an editor refuse.
    EXPECT_FALSE(M().setData(At({1, 4, 0}), QStringLiteral("x")));
    EXPECT_FALSE(M().setData(At({0, 2}), QStringLiteral("x")));
}

TEST_F(ProjectTree, EverythingIsRefusedWhileConverting) {
    TVideoSegmentstorage& T = AddRichTitle();
    AddTitle("Second");
    MakeTree();
    Tree->show();
    Tree->SetConverting(true);
    for (auto I : {At({0, 2}), At({1, 0, 0}), At({1, 1, 1, 0})})
        EXPECT_FALSE(M().setData(I, Qt::Unchecked, Qt::CheckStateRole)) << Text(I);
    EXPECT_TRUE(Menu.auto_play);
    EXPECT_FALSE(T.AudioStream(0)->discard);
    for (auto I : {At({0, 0}), At({1}), At({1, 3}), At({1, 0, 0}), At({1, 2, 0}), At({1, 4, 7}), At({1, 1, 1, 0})}) {
        EXPECT_FALSE(M().flags(I) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled)) << Text(I);
        EXPECT_FALSE(M().setData(I, QStringLiteral("changed"))) << Text(I);
    }
    EXPECT_EQ(Menu.title, "Menu");
    EXPECT_EQ(T.friendly_name, "Film");
    // No editor opens, no prompt is asked, no context menu is built: the priority menu instead.
    Tree->setCurrentIndex(At({1}));
    EXPECT_FALSE(Tree->isPersistentEditorOpen(At({1})));
    QTest::keyClick(Tree.get(), Qt::Key_F2);
    EXPECT_EQ(Tree->findChild<QLineEdit*>(), nullptr);
    for (auto I : {At({0, 0}), At({0, 1}), At({1, 3}), At({1, 0, 0}), At({1, 2, 0})}) Tree->ActivateNode(I);
    Tree->MenuButtonClicked(5);
    EXPECT_TRUE(Prompts.Calls.empty());
    EXPECT_EQ(Tree->BuildContextMenu(At({1})), nullptr);
    QSignalSpy Priority(Tree.get(), &TProjectTree::PriorityMenuRequested);
    QContextMenuEvent E(QContextMenuEvent::Mouse, Tree->visualRect(At({1})).center(), QPoint(10, 20));
    QApplication::sendEvent(Tree->viewport(), &E);
    EXPECT_EQ(Priority.count(), 1);
    // Every editing action is off and does nothing when triggered anyway.
    Select({At({1})});
    for (QAction* A : {Tree->ActRemoveSegment, Tree->ActMoveUp, Tree->ActMoveDown, Tree->ActNewProject,
                       Tree->ActAddChapter, Tree->ActRemoveChapter, Tree->ActRemoveStt, Tree->ActOptions[3]})
        EXPECT_FALSE(A->isEnabled()) << A->text().toStdString();
    Select({At({2})});
    Tree->ActMoveUp->activate(QAction::Trigger);
    Tree->ActRemoveSegment->activate(QAction::Trigger);
    EXPECT_EQ(Names(), "Film,Second");
    int Title = 0;
    EXPECT_FALSE(Tree->DropTarget(Tree->visualRect(At({1})).center(), Title));
    M().SetDefaultSubtitle(0, 0, 0, true);
    EXPECT_TRUE(T.NoDefaultSubtitle());

    Tree->SetConverting(false);
    EXPECT_TRUE(Tree->ActRemoveSegment->isEnabled());
    EXPECT_TRUE(M().setData(At({1}), QStringLiteral("Renamed")));
    EXPECT_EQ(T.friendly_name, "Renamed");
}

TEST_F(ProjectTree, TitleIconsFollowTheTitleSetFromAnyThread) {
    for (const char* N : {"A", "B", "C"}) AddTitle(N);
    MakeTree();
    auto Key = [this](int Title) { return M().TitleIndex(Title).data(Qt::DecorationRole).value<QIcon>().cacheKey(); };
    const qint64 Idle = Key(0);
    Tree->SetConverting(true);
    // Nothing announced yet: every title waits; so it does while the menus come first.
    EXPECT_EQ(Key(0), Key(2));
    EXPECT_NE(Key(0), Idle);
    const qint64 Before = Key(0);
    Tree->SetCurrentTitleset(0);
    EXPECT_EQ(Key(0), Before);
    EXPECT_EQ(Key(2), Before);
    std::vector<QThread*> Painters;
    QObject::connect(&M(), &QAbstractItemModel::dataChanged, [&] { Painters.push_back(QThread::currentThread()); });
    std::thread Worker([this] { Tree->SetCurrentTitleset(2); });
    Worker.join();
    ASSERT_TRUE(test::WaitFor([&] { return M().CurrentTitleset() == 2; }, 5000));
    ASSERT_FALSE(Painters.empty());
    for (QThread* P : Painters) EXPECT_EQ(P, QThread::currentThread());
    const qint64 Done = Key(0), Converting = Key(1), Waiting = Key(2);
    EXPECT_NE(Done, Converting);
    EXPECT_NE(Converting, Waiting);
    EXPECT_NE(Done, Waiting);
    EXPECT_EQ(Waiting, Before);
    Tree->SetCurrentTitleset(0);  // the menus after the title sets: every title is done
    EXPECT_EQ(Key(1), Done);
    EXPECT_EQ(Key(2), Done);
    Tree->SetConverting(false);
    EXPECT_EQ(Key(1), Idle);
}

TEST_F(ProjectTree, RemovingRootNodes) {
    for (const char* N : {"A", "B", "C"}) AddTitle(N);
    MakeTree();
    QSignalSpy Summary(Tree.get(), &TProjectTree::SummaryChanged);
    QSignalSpy StopPreview(Tree.get(), &TProjectTree::PreviewStopRequested);
    // Only a root-level first node enables the action.
    Select({At({1, 0})});
    EXPECT_FALSE(Tree->ActRemoveSegment->isEnabled());
    Select({At({2}), At({1, 0})});
    EXPECT_FALSE(Tree->ActRemoveSegment->isEnabled());

    Select({At({0})});
    ASSERT_TRUE(Tree->ActRemoveSegment->isEnabled());
    Tree->ActRemoveSegment->trigger();
    EXPECT_FALSE(Menu.present());
    EXPECT_EQ(M().rowCount(), 3);
    EXPECT_EQ(Text(At({0})), "A - (~ 1 min.)");
    EXPECT_EQ(Summary.count(), 1);
    EXPECT_EQ(StopPreview.count(), 1);

    Menu.Setpresent(true);
    Tree->MenuSettingsChanged();
    Select({At({1}), At({3})});
    Tree->ActRemoveSegment->trigger();
    EXPECT_EQ(Names(), "B");
    EXPECT_EQ(Texts(QModelIndex()), (std::vector<std::string>{"Menu - \"Menu\"", "B - (~ 1 min.)"}));
    // The menu and the last title together: the tree is empty.
    Select({At({0}), At({1})});
    Tree->ActRemoveSegment->trigger();
    EXPECT_EQ(Project.Count(), 0);
    EXPECT_EQ(M().rowCount(), 0);
    // The last title alone: the menu goes with it (and stays switched on).
    Menu.Setpresent(true);
    AddTitle("D");
    Tree->ProjectReset();
    ASSERT_EQ(M().rowCount(), 2);
    Select({At({1})});
    Tree->ActRemoveSegment->trigger();
    EXPECT_EQ(M().rowCount(), 0);
    EXPECT_TRUE(Menu.present());
    EXPECT_EQ(Summary.count(), 4);
}

TEST_F(ProjectTree, MovingTitlesUpAndDown) {
    for (const char* N : {"A", "B", "C", "D"}) AddTitle(N);
    Project[2].Chapters().AddAt(5000);
    MakeTree();
    EXPECT_EQ(Project.StoredProject_Name(), "");
    Select({At({1})});
    Tree->ActMoveUp->trigger();  // the first title: above it is the menu
    EXPECT_EQ(Names(), "A,B,C,D");
    Select({At({4})});
    Tree->ActMoveDown->trigger();  // the last title
    EXPECT_EQ(Names(), "A,B,C,D");
    EXPECT_EQ(Project.StoredProject_Name(), "");  // nothing moved, nothing stored

    Select({At({3})});
    Tree->ActMoveUp->trigger();
    EXPECT_EQ(Names(), "A,C,B,D");
    EXPECT_EQ(Text(At({2})), "C - (~ 1 min.)");
    EXPECT_EQ(M().rowCount(At({2, 2})), 1);  // its chapter moved with it
    // The name the project showed before the move is kept.
    EXPECT_EQ(Project.StoredProject_Name(), "A");
    // The selection followed the title.
    EXPECT_TRUE(Tree->selectionModel()->isSelected(At({2})));

    // Several titles go together before the node above the first, after the node below the last.
    Select({At({2}), At({4})});  // C and D
    Tree->ActMoveUp->trigger();
    EXPECT_EQ(Names(), "C,D,A,B");
    Select({At({1, 2}), At({3})});  // a row directly below C, and A
    EXPECT_TRUE(Tree->ActMoveDown->isEnabled());
    Tree->ActMoveDown->trigger();
    EXPECT_EQ(Names(), "D,B,C,A");
    // Deeper rows do not enable moving.
    Select({At({1, 2, 0})});
    EXPECT_FALSE(Tree->ActMoveDown->isEnabled());
    Select({At({0})});
    EXPECT_FALSE(Tree->ActMoveUp->isEnabled());
}

TEST_F(ProjectTree, DraggingTitlesInsideTheTree) {
    for (const char* N : {"A", "B", "C"}) AddTitle(N);
    MakeTree();
    Tree->show();
    auto Row = [this](int Title) { return Tree->visualRect(M().TitleIndex(Title)); };
    EXPECT_EQ(Tree->MoveTargetAt(Row(1).topLeft() + QPoint(5, 1)), 1);       // on the node: before it
    EXPECT_EQ(Tree->MoveTargetAt(QPoint(5, Row(1).bottom())), 2);            // its lower edge: after it
    EXPECT_EQ(Tree->MoveTargetAt(Tree->visualRect(At({0})).center()), 0);    // the menu: before the first
    EXPECT_EQ(Tree->MoveTargetAt(QPoint(5, Tree->viewport()->height() - 2)), 3);  // empty space: the end
    Tree->expand(At({2}));
    EXPECT_EQ(Tree->MoveTargetAt(Tree->visualRect(At({2, 1})).center()), 2);  // a lower row: after its title

    std::unique_ptr<QMimeData> Data(M().mimeData({At({3}), At({2, 0})}));
    ASSERT_TRUE(Data);
    QDropEvent Drop(QPointF(Row(0).topLeft() + QPoint(5, 2)), Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
    // A drop from this tree only: the source decides, so it goes through the model's move here.
    EXPECT_TRUE(M().MoveTitles({2}, Tree->MoveTargetAt(Drop.position().toPoint())));
    EXPECT_EQ(Names(), "C,A,B");
    EXPECT_FALSE(M().flags(At({0})) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(M().flags(At({1, 0})) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(M().flags(At({1})) & Qt::ItemIsDragEnabled);
}

TEST_F(ProjectTree, FilesDroppedFromOutside) {
    AddRichTitle();
    AddTitle("Second");
    MakeTree();
    Tree->show();
    Tree->expandAll();
    QSignalSpy Dropped(Tree.get(), &TProjectTree::FilesDropped);
    QMimeData Files;
    Files.setUrls({QUrl::fromLocalFile("/films/new film.mkv"), QUrl(QStringLiteral("https://example.org/x.avi")),
                   QUrl::fromLocalFile("/films/Film.de.srt")});
    auto DropOn = [&](const QModelIndex& I) {
        Tree->scrollTo(I);
        const QPoint P = Tree->visualRect(I).center();
        EXPECT_EQ(Tree->indexAt(P), I) << Text(I);
        return P;
    };
    auto DropAt = [&](const QPoint& Pos) {
        // Moves and drops reach the widget that took the drag's entry.
        QDragEnterEvent Enter(Pos, Qt::CopyAction, &Files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &Enter);
        if (!Enter.isAccepted()) return false;
        QDragMoveEvent Move(Pos, Qt::CopyAction, &Files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &Move);
        if (!Move.isAccepted()) return false;
        QDropEvent Drop(QPointF(Pos), Qt::CopyAction, &Files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree->viewport(), &Drop);
        return Drop.isAccepted();
    };
    // Refused over the menu node and its rows.
    EXPECT_FALSE(DropAt(DropOn(At({0}))));
    EXPECT_FALSE(DropAt(DropOn(At({0, 4}))));
    EXPECT_EQ(Dropped.count(), 0);
    // On a row of the second title: attached to it; only local files.
    ASSERT_TRUE(DropAt(DropOn(At({2, 4}))));
    ASSERT_EQ(Dropped.count(), 1);
    EXPECT_EQ(Dropped[0][0].toStringList(), (QStringList{"/films/new film.mkv", "/films/Film.de.srt"}));
    EXPECT_EQ(Dropped[0][1].toInt(), 1);
    // Deep under the first title.
    ASSERT_TRUE(DropAt(DropOn(At({1, 1, 2, 1}))));
    EXPECT_EQ(Dropped[1][1].toInt(), 0);
    // Empty space: outside any title.
    Tree->collapseAll();
    ASSERT_TRUE(DropAt(QPoint(10, Tree->viewport()->height() - 3)));
    EXPECT_EQ(Dropped[2][1].toInt(), -1);
    // Nothing while converting.
    Tree->SetConverting(true);
    EXPECT_FALSE(DropAt(DropOn(At({1}))));
    EXPECT_EQ(Dropped.count(), 3);
}

TEST_F(ProjectTree, RemovingSubtitleFilesKeepsTheDefaultSubtitle) {
    TVideoSegmentstorage& T = AddTitle("T");
    AddFile(T, "/s/a.srt", SFF_SRT, {"en"});
    AddFile(T, "/s/b.srt", SFF_SRT, {"fr"});
    AddFile(T, "/s/c.idx", SFF_SUBIDX, {"de", "it"});
    MakeTree();
    std::unique_ptr<QMenu> Ctx = Tree->BuildContextMenu(At({1, 1, 3, 1}));
    ASSERT_TRUE(Ctx);
    QAction* Default = MenuAction(Ctx.get(), "DVD Default subtitle");
    ASSERT_TRUE(Default);
    EXPECT_FALSE(Default->isChecked());
    Default->trigger();
    EXPECT_TRUE(T.IsDefaultSubtitle(2, 1));
    EXPECT_EQ(Text(At({1, 1, 3, 1})), "<DVD Default> Italiano[it] language, 3 entries");
    EXPECT_TRUE(Tree->BuildContextMenu(At({1, 1, 3, 1}))->actions().last()->isChecked());

    // An earlier file goes: the pair moves down with the file that holds the default.
    Tree->setCurrentIndex(At({1, 1, 1}));
    Select({At({1, 1, 1})});
    Tree->ActRemoveStt->trigger();
    EXPECT_EQ(T.External_Subts().Count(), 2);
    EXPECT_TRUE(T.IsDefaultSubtitle(1, 1));
    EXPECT_TRUE(T.External_Subts()[1].Streams()[1].DefaultStream());
    EXPECT_EQ(Text(At({1, 1, 2, 1})), "<DVD Default> Italiano[it] language, 3 entries");
    EXPECT_EQ(Text(At({1, 1})), "3 Subtitle streams - 0 internal, 3 external");
    // The default's own file goes: no default is left, none shows.
    Select({At({1, 1, 2})});
    Tree->ActRemoveStt->trigger();
    EXPECT_TRUE(T.IsDefaultSubtitle(-1, -1));
    EXPECT_EQ(Texts(At({1, 1})), (std::vector<std::string>{"No internal subtitle stream", "[fr] b, External SRT"}));
}

TEST_F(ProjectTree, EditingAMenuEntryShowsItsPage) {
    for (int i = 1; i <= 6; ++i) AddTitle("T" + std::to_string(i));
    Menu.Setentries_per_pages(4);
    MakeTree();
    ASSERT_NO_FATAL_FAILURE(ShowActive());
    QSignalSpy Page(Tree.get(), &TProjectTree::MenuPageRequested);
    // Double-click on the sixth title's menu-text row: the input box, then page 1.
    Prompts.Text = "Sixth";
    Tree->ActivateNode(At({6, 3}));
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0], "InputText:Edit menu entry|Type the text that will appear in menu|T6");
    EXPECT_EQ(Project[5].friendly_name, "Sixth");
    ASSERT_EQ(Page.count(), 1);
    EXPECT_EQ(Page[0][0].toInt(), 1);
    EXPECT_EQ(Text(At({6})), "Sixth - (~ 1 min.)");

    // In place on the title node: the editor takes the text, Delete is the editor's meanwhile.
    Tree->setCurrentIndex(At({6}));
    Tree->setFocus();
    QTest::keyClick(Tree.get(), Qt::Key_F2);
    auto* Edit = Tree->findChild<QLineEdit*>(QStringLiteral("ProjectTreeEditor"));
    ASSERT_TRUE(Edit);
    EXPECT_EQ(Edit->text(), "Sixth");
    EXPECT_TRUE(Tree->ActRemoveSegment->shortcut().isEmpty());
    ASSERT_EQ(QApplication::focusWidget(), Edit);
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Edit, QStringLiteral("Last one"));
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_TRUE(test::WaitFor([&] { return Project[5].friendly_name == "Last one"; }, 5000));
    EXPECT_EQ(Tree->ActRemoveSegment->shortcut(), QKeySequence(Qt::Key_Delete));
    ASSERT_EQ(Page.count(), 2);
    EXPECT_EQ(Page[1][0].toInt(), 1);
    // The fourth title is on page 0.
    EXPECT_TRUE(M().setData(At({4, 3}), QStringLiteral("Fourth")));
    EXPECT_EQ(Page.last()[0].toInt(), 0);
}

TEST_F(ProjectTree, MenuRowsAsButtonsAndDoubleClicks) {
    AddRichTitle();
    MakeTree();
    QSignalSpy Page(Tree.get(), &TProjectTree::MenuPageRequested);
    QSignalSpy Preview(Tree.get(), &TProjectTree::MenuPreviewChanged);
    QSignalSpy Toggle(Tree.get(), &TProjectTree::PreviewToggleRequested);
    Prompts.Text = "Our holiday";
    Tree->ActivateNode(At({0, 0}));
    EXPECT_EQ(Menu.title, "Our holiday");
    EXPECT_EQ(Text(At({0})), "Menu - \"Our holiday\"");
    EXPECT_EQ(Page.count(), 1);
    EXPECT_EQ(Page[0][0].toInt(), 0);
    Prompts.Path = "/pictures/sea.png";
    Tree->ActivateNode(At({0, 1}));
    EXPECT_EQ(Menu.background, "/pictures/sea.png");
    EXPECT_EQ(Text(At({0, 1})), "Background : \"sea.png\"");
    Prompts.FontAnswer.Name = "Liberation Sans";
    Prompts.FontAnswer.SetSize(30);
    Tree->MenuButtonClicked(5);
    EXPECT_EQ(Text(At({0, 5})), "Title Font : Liberation Sans, size 30");
    EXPECT_GE(Preview.count(), 3);
    // Cancelled dialogs change nothing.
    Prompts.Answer = false;
    Tree->MenuButtonClicked(6);
    EXPECT_EQ(Menu.Items_Font().Name, "Tahoma");
    Prompts.Answer = true;
    // A root-level node toggles the preview; an audio stream asks for its language; a chapter for its time.
    Tree->ActivateNode(At({1}));
    Tree->ActivateNode(At({0}));
    EXPECT_EQ(Toggle.count(), 2);
    Prompts.Code = "es";
    Tree->ActivateNode(At({1, 0, 1}));
    EXPECT_EQ(Project[0].AudioStream(1)->language, "es");
    Prompts.Seconds = 10;
    Tree->ActivateNode(At({1, 2, 1}));
    EXPECT_EQ(Prompts.Calls.back(), "ChapterTime:120");
    EXPECT_EQ(Texts(At({1, 2})), (std::vector<std::string>{"#01 - 0:10", "#02 - 0:30"}));
}

TEST_F(ProjectTree, ChaptersAddedAndRemoved) {
    TVideoSegmentstorage& T = AddTitle("T", 3600 * UsPerSec);
    AddTitle("U");
    Settings.SetChap_Duration_Ms(120000);
    MakeTree(QAbstractItemModelTester::FailureReportingMode::Warning);
    // Without a current title nothing is asked.
    Tree->ActAddChapter->trigger();
    EXPECT_TRUE(Prompts.Calls.empty());
    Tree->setCurrentIndex(At({1, 2}));
    EXPECT_EQ(Tree->CurrentTitle(), 0);
    Prompts.Seconds = 200;
    Tree->ActAddChapter->trigger();
    EXPECT_EQ(Prompts.Calls.back(), "ChapterTime:120");  // the chapter interval when there is none
    Prompts.Seconds = 60;
    Tree->ActAddChapter->trigger();
    EXPECT_EQ(Prompts.Calls.back(), "ChapterTime:320");  // after the last one
    EXPECT_EQ(Texts(At({1, 2})), (std::vector<std::string>{"#01 - 1:00", "#02 - 3:20"}));
    Prompts.Seconds = 500;
    Tree->ActAddChapter->trigger();
    Select({At({1, 2, 0}), At({1, 2, 2}), At({2, 3})});
    Tree->ActRemoveChapter->trigger();
    ASSERT_EQ(T.Chapters().Count(), 1);
    EXPECT_EQ(T.Chapters()[0].start, 200000);
    EXPECT_EQ(Texts(At({1, 2})), (std::vector<std::string>{"#01 - 3:20"}));
    EXPECT_EQ(Text(At({1, 2})), "Chapter (1 entry)");
}

// On a 15 s title the dialog proposes a time inside it (not the five-minute interval), and a
// time at or past the end is refused with a message instead of a chapter the disc would drop.
TEST_F(ProjectTree, AChapterMustStartInsideItsTitle) {
    TVideoSegmentstorage& T = AddTitle("Short", 15 * UsPerSec);
    Settings.SetChap_Duration_Ms(300000);
    MakeTree(QAbstractItemModelTester::FailureReportingMode::Warning);
    Tree->setCurrentIndex(At({1}));
    ASSERT_EQ(Tree->CurrentTitle(), 0);
    for (int Typed : {15, 300}) {
        Prompts.Seconds = Typed;
        Tree->ActAddChapter->trigger();
        EXPECT_EQ(Prompts.Calls.back(), "Warning:A chapter must start before the end of its title (00:15).");
        EXPECT_EQ(Prompts.Calls[Prompts.Calls.size() - 2], "ChapterTime:7");
    }
    EXPECT_EQ(T.Chapters().Count(), 0);
    Prompts.Seconds = 14;
    Tree->ActAddChapter->trigger();
    ASSERT_EQ(T.Chapters().Count(), 1);
    EXPECT_EQ(T.Chapters()[0].start, 14000);
}

// Moving a chapter (double-click, or F2 in place) applies the rule of Add Chapter: a time at or
// past the end of the 20 s title is refused with the same message and the chapter stays.
TEST_F(ProjectTree, AMovedChapterMustStayInsideItsTitle) {
    TVideoSegmentstorage& T = AddTitle("Short", 20 * UsPerSec);
    T.Chapters().AddAt(5000);
    T.Chapters().AddAt(16000);
    MakeTree(QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_NO_FATAL_FAILURE(ShowActive());
    Tree->expandAll();
    const std::string Refused = "Warning:A chapter must start before the end of its title (00:20).";
    auto Warnings = [&] {
        QApplication::processEvents();
        return std::count(Prompts.Calls.begin(), Prompts.Calls.end(), Refused);
    };
    auto Starts = [&] {
        std::vector<std::int64_t> V;
        for (int I = 0; I < T.Chapters().Count(); ++I) V.push_back(T.Chapters()[I].start);
        return V;
    };
    const std::vector<std::int64_t> Before{5000, 16000};

    // Double-click: the time dialog's answer.
    for (int Typed : {300, 20}) {
        Prompts.Seconds = Typed;
        Tree->ActivateNode(At({1, 2, 0}));
        EXPECT_EQ(Starts(), Before) << Typed;
    }
    EXPECT_EQ(Warnings(), 2);

    // F2 in place: the spin box's text, typed and committed with Enter.
    auto TypeInPlace = [&](int Row, const char* Typed) {
        Tree->scrollTo(At({1, 2, Row}));
        Tree->setCurrentIndex(At({1, 2, Row}));
        Tree->setFocus();
        QTest::keyClick(Tree.get(), Qt::Key_F2);
        QPointer<TChapterTimeSpinBox> Editor;
        for (auto* W : Tree->findChildren<TChapterTimeSpinBox*>())
            if (W->isVisible()) Editor = W;
        if (!Editor) return false;
        // Typed where the keys go: the editor has the focus.
        QWidget* Focus = QApplication::focusWidget();
        EXPECT_EQ(Focus, Editor.data());
        if (!Focus) return false;
        QTest::keyClick(Focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Focus, QString::fromLatin1(Typed));
        QTest::keyClick(Focus, Qt::Key_Return);
        const bool Closed = test::WaitFor([&] { return !Editor || !Editor->isVisible(); }, 5000);
        QApplication::processEvents();
        // Enter on the first chapter opened the next one's editor: left with Escape.
        for (auto* W : Tree->findChildren<TChapterTimeSpinBox*>())
            if (W->isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return Closed;
    };
    ASSERT_TRUE(TypeInPlace(0, "5:00"));
    EXPECT_EQ(Starts(), Before);
    ASSERT_TRUE(TypeInPlace(1, "0:20"));
    EXPECT_EQ(Starts(), Before);
    EXPECT_EQ(Warnings(), 4);
    EXPECT_EQ(Text(At({1, 2})), "Chapter (2 entries)");

    // Inside the title both ways still move the chapter, without a word.
    Prompts.Seconds = 19;
    Tree->ActivateNode(At({1, 2, 0}));
    EXPECT_EQ(Starts(), (std::vector<std::int64_t>{16000, 19000}));
    ASSERT_TRUE(TypeInPlace(0, "0:17"));
    EXPECT_EQ(Starts(), (std::vector<std::int64_t>{17000, 19000}));
    EXPECT_EQ(Warnings(), 4);
}

// Renaming a title to nothing (in place or through its menu entry) keeps the old name, so the
// menu never gets an invisible entry.
TEST_F(ProjectTree, AnEmptyTitleNameKeepsTheOldOne) {
    TVideoSegmentstorage& T = AddTitle("Holiday");
    MakeTree(QAbstractItemModelTester::FailureReportingMode::Warning);
    for (const char* Name : {"", "   "}) {
        EXPECT_FALSE(M().setData(At({1}), QString::fromLatin1(Name), Qt::EditRole));
        Tree->Model()->SetFriendlyName(0, Name);
        EXPECT_EQ(T.friendly_name, "Holiday");
    }
    EXPECT_TRUE(M().setData(At({1}), QStringLiteral("Summer"), Qt::EditRole));
    EXPECT_EQ(T.friendly_name, "Summer");
}

TEST_F(ProjectTree, ContextMenusPerNode) {
    AddRichTitle();
    MakeTree();
    QSignalSpy Options(Tree.get(), &TProjectTree::OptionsRequested);
    QSignalSpy AddStt(Tree.get(), &TProjectTree::AddSubtitleRequested);
    QSignalSpy Play(Tree.get(), &TProjectTree::PlayAudioRequested);
    EXPECT_EQ(MenuTexts(Tree->BuildContextMenu(At({1})).get()),
              (std::vector<std::string>{"Video Preview", "Remove Video File", "Move Video Up", "Move Video Down",
                                        "Add Subtitle Channel"}));
    for (auto I : {At({0}), At({0, 2}), At({1, 1, 0}), At({1, 3}), At({1, 4}), At({1, 4, 7}), QModelIndex()})
        EXPECT_EQ(Tree->BuildContextMenu(I), nullptr) << Text(I);
    auto Sub = Tree->BuildContextMenu(At({1, 1}));
    EXPECT_EQ(MenuTexts(Sub.get()), (std::vector<std::string>{"Add Subtitle Channel", "Subtitles Options..."}));
    MenuAction(Sub.get(), "Add Subtitle Channel")->trigger();
    MenuAction(Sub.get(), "Subtitles Options...")->trigger();
    EXPECT_EQ(MenuTexts(Tree->BuildContextMenu(At({1, 2})).get()),
              (std::vector<std::string>{"Add Chapter", "Chapter Options..."}));
    EXPECT_EQ(MenuTexts(Tree->BuildContextMenu(At({1, 2, 0})).get()),
              (std::vector<std::string>{"Remove Chapter", "Add Chapter", "Chapters Options..."}));
    auto Audio = Tree->BuildContextMenu(At({1, 0, 1}));
    EXPECT_EQ(MenuTexts(Audio.get()), (std::vector<std::string>{"Set Language", "Play Audio", "Audio Options ..."}));
    MenuAction(Audio.get(), "Play Audio")->trigger();
    MenuAction(Audio.get(), "Audio Options ...")->trigger();
    Tree->SetAudioPlaying(true);
    EXPECT_EQ(Tree->ActPlayAudio->text(), "Stop Audio");

    auto Srt = Tree->BuildContextMenu(At({1, 1, 1}));
    EXPECT_EQ(MenuTexts(Srt.get()), (std::vector<std::string>{"Edit Subtitles", "Remove Subtitle Channel"}));
    EXPECT_TRUE(MenuAction(Srt.get(), "Edit Subtitles")->isEnabled());
    MenuAction(Srt.get(), "Edit Subtitles")->trigger();
    EXPECT_EQ(Prompts.Calls.back(), "OpenWithShell:/films/Film.srt");
    auto Idx = Tree->BuildContextMenu(At({1, 1, 2}));
    EXPECT_FALSE(MenuAction(Idx.get(), "Edit Subtitles")->isEnabled());
    EXPECT_FALSE(Tree->ActEditStt->isEnabled());
    auto Stream = Tree->BuildContextMenu(At({1, 1, 2, 0}));
    EXPECT_EQ(MenuTexts(Stream.get()), (std::vector<std::string>{"Change renderer settings", "DVD Default subtitle"}));
    EXPECT_FALSE(MenuAction(Stream.get(), "Change renderer settings")->isEnabled());
    auto Internal = Tree->BuildContextMenu(At({1, 1, 0, 0}));
    MenuAction(Internal.get(), "DVD Default subtitle")->trigger();
    EXPECT_TRUE(Project[0].IsDefaultSubtitle(-1, 0));
    EXPECT_EQ(Text(At({1, 1, 0, 0})), "<DVD Default> Français[fr] language");

    Tree->ActOptions[8]->trigger();
    ASSERT_EQ(Options.count(), 3);
    EXPECT_EQ(Options[0][0].toInt(), 6);
    EXPECT_EQ(Options[1][0].toInt(), 7);
    EXPECT_EQ(Options[2][0].toInt(), 8);
    ASSERT_EQ(AddStt.count(), 1);
    EXPECT_EQ(AddStt[0][0].toInt(), 0);
    ASSERT_EQ(Play.count(), 1);
    EXPECT_EQ(Play[0][0].toInt(), 0);
    EXPECT_EQ(Play[0][1].toInt(), 1);
}

TEST_F(ProjectTree, NewProjectAndExpandCollapse) {
    AddRichTitle();
    AddTitle("B");
    Menu.title = "Kept";
    MakeTree();
    Tree->ActExpandCollapse->trigger();
    EXPECT_TRUE(Tree->isExpanded(At({0})));
    EXPECT_TRUE(Tree->isExpanded(At({2})));
    Tree->ActExpandCollapse->trigger();
    EXPECT_FALSE(Tree->isExpanded(At({1})));
    QSignalSpy Summary(Tree.get(), &TProjectTree::SummaryChanged);
    Tree->setCurrentIndex(At({1}));
    EXPECT_EQ(Tree->CurrentTitle(), 0);
    Tree->ActNewProject->trigger();
    EXPECT_EQ(Project.Count(), 0);
    EXPECT_EQ(M().rowCount(), 0);
    EXPECT_EQ(Menu.title, "Kept");
    EXPECT_EQ(Tree->CurrentTitle(), -1);
    EXPECT_EQ(Summary.count(), 1);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ProjectTree, InPlaceEditorsWriteThroughTheModel) {
    TVideoSegmentstorage& T = AddRichTitle();
    MakeTree(QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_NO_FATAL_FAILURE(ShowActive());
    Tree->expandAll();
    auto OpenOn = [&](const QModelIndex& I) -> QWidget* {
        Tree->scrollTo(I);
        Tree->setCurrentIndex(I);
        Tree->setFocus();
        QTest::keyClick(Tree.get(), Qt::Key_F2);
        for (QWidget* W : Tree->findChildren<QWidget*>(QStringLiteral("ProjectTreeEditor")))
            if (W->isVisible()) return W;
        return static_cast<QWidget*>(nullptr);
    };
    auto Commit = [&](QWidget* Editor) {
        auto Shown = [&]() -> QWidget* {
            for (QWidget* W : Tree->findChildren<QWidget*>(QStringLiteral("ProjectTreeEditor")))
                if (W->isVisible()) return W;
            return nullptr;
        };
        QPointer<QWidget> E = Editor;
        // Enter where the keys go: the editor, or the part of it that has the focus.
        QWidget* Focus = QApplication::focusWidget();
        EXPECT_TRUE(Focus && (Focus == Editor || Editor->isAncestorOf(Focus)));
        if (!Focus) return false;
        QTest::keyClick(Focus, Qt::Key_Return);
        if (!test::WaitFor([&] { return !E || !E->isVisible(); }, 5000)) return false;
        QApplication::processEvents();
        // Enter opened the next row's editor: it is left with Escape.
        if (Shown()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return test::WaitFor([&] { return !Shown(); }, 5000);
    };

    // A chapter: its time shown as minutes and seconds; typed times go in sorted, below 15 s not at all.
    auto TypeChapter = [&](int Row, const char* Typed) {
        auto* Chapter = qobject_cast<TChapterTimeSpinBox*>(OpenOn(At({1, 2, Row})));
        if (!Chapter) return std::string("no editor");
        const std::string Shown = Chapter->text().toStdString();
        QWidget* Focus = QApplication::focusWidget();
        if (Focus != Chapter) return std::string("not focused");
        QTest::keyClick(Focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Focus, QString::fromLatin1(Typed));
        return Commit(Chapter) ? Shown : std::string("not closed");
    };
    EXPECT_EQ(TypeChapter(0, "1:20"), "00:30");
    EXPECT_EQ(Texts(At({1, 2})), (std::vector<std::string>{"#01 - 1:20", "#02 - 2:00"}));
    EXPECT_EQ(TypeChapter(1, "1"), "02:00");
    EXPECT_EQ(Texts(At({1, 2})), (std::vector<std::string>{"#01 - 1:00", "#02 - 1:20"}));
    EXPECT_EQ(TypeChapter(1, "0:10"), "01:20");
    EXPECT_EQ(Texts(At({1, 2})), (std::vector<std::string>{"#01 - 1:00", "#02 - 1:20"}));

    // A stream offset typed past a limit stands for that limit (the stream's first time stamp,
    // 500 ms, is taken off); the arrows stay within the limits.
    struct TOffsetCase {
        const char* Typed;
        std::int64_t DelayUs;
    };
    for (const TOffsetCase& C : {TOffsetCase{"40000", 30000LL * 1000 - 500000}, TOffsetCase{"-40000", -30000LL * 1000 - 500000},
                                 TOffsetCase{"99999999999999", 30000LL * 1000 - 500000},
                                 TOffsetCase{"1200", 1200LL * 1000 - 500000}}) {
        auto* Offset = qobject_cast<QSpinBox*>(OpenOn(At({1, 4, 10})));
        ASSERT_TRUE(Offset) << C.Typed;
        QWidget* Focus = QApplication::focusWidget();
        ASSERT_EQ(Focus, Offset) << C.Typed;
        QTest::keyClick(Focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Focus, QString::fromLatin1(C.Typed));
        ASSERT_TRUE(Commit(Offset)) << C.Typed;
        EXPECT_EQ(T.Streams()[3].delay, C.DelayUs) << C.Typed;
    }
    auto* Offset = qobject_cast<QSpinBox*>(OpenOn(At({1, 4, 10})));
    ASSERT_TRUE(Offset);
    EXPECT_EQ(Offset->value(), 1200);
    Offset->setValue(40000);
    EXPECT_EQ(Offset->value(), 30000);
    QPointer<QWidget> Dropped = Offset;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::WaitFor([&] { return !Dropped || !Dropped->isVisible(); }, 5000));
    EXPECT_EQ(T.Streams()[3].delay, 1200LL * 1000 - 500000);

    // An audio language from the DVD language list.
    auto* Language = qobject_cast<QComboBox*>(OpenOn(At({1, 0, 0})));
    ASSERT_TRUE(Language);
    EXPECT_EQ(Language->currentData().toString(), "en");
    Language->setCurrentIndex(Language->findData(QStringLiteral("fi")));
    ASSERT_TRUE(Commit(Language));
    EXPECT_EQ(T.AudioStream(0)->language, "fi");

    // A stream of a text subtitle file: its language and style.
    T.External_Subts().type_setting_list().Add()->SetName("Plain");
    T.External_Subts().type_setting_list().Add()->SetName("Yellow");
    QWidget* Stt = OpenOn(At({1, 1, 1, 0}));
    ASSERT_TRUE(Stt);
    auto* SttLanguage = Stt->findChild<QComboBox*>(QStringLiteral("Stt_lang"));
    auto* SttStyle = Stt->findChild<QComboBox*>(QStringLiteral("Stt_Style"));
    ASSERT_TRUE(SttLanguage && SttStyle);
    EXPECT_EQ(SttLanguage->currentData().toString(), "en");
    EXPECT_EQ(SttStyle->count(), 2);
    SttLanguage->setCurrentIndex(SttLanguage->findData(QStringLiteral("sv")));
    SttStyle->setCurrentIndex(1);
    ASSERT_TRUE(Commit(Stt));
    EXPECT_EQ(T.External_Subts()[0].Streams()[0].language, "sv");
    EXPECT_EQ(T.External_Subts()[0].Streams()[0].Style, "Yellow");
    EXPECT_EQ(Text(At({1, 1, 1, 0})), "Svenska[sv] language, \"Yellow\" rendering style, 3 entries");

    // A conversion that starts while an editor is open closes it without storing anything.
    QPointer<QLineEdit> Name = qobject_cast<QLineEdit*>(OpenOn(At({1})));
    ASSERT_TRUE(Name);
    Name->setText(QStringLiteral("Never stored"));
    Tree->SetConverting(true);
    EXPECT_TRUE(!Name || !Name->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(T.friendly_name, "Film");
    EXPECT_EQ(Tree->ActRemoveSegment->shortcut(), QKeySequence(Qt::Key_Delete));
}

TEST(ProjectTreeEditors, ChapterTimesAreTypedAsMinutesAndSeconds) {
    TChapterTimeSpinBox Box;
    Box.setValue(125);
    EXPECT_EQ(Box.text(), "02:05");
    QLineEdit* Line = Box.findChild<QLineEdit*>();
    ASSERT_TRUE(Line);
    Line->setText(QStringLiteral("3"));
    Box.interpretText();
    EXPECT_EQ(Box.value(), 180);
    Line->setText(QStringLiteral("0:05"));  // below 15 s: not taken
    Box.interpretText();
    EXPECT_EQ(Box.value(), 180);
    QString Text = QStringLiteral("1:x");
    int Pos = 0;
    const QAbstractSpinBox& Base = Box;
    EXPECT_EQ(Base.validate(Text, Pos), QValidator::Invalid);
    Text = QStringLiteral("1:");
    EXPECT_EQ(Base.validate(Text, Pos), QValidator::Intermediate);
    Text = QStringLiteral("1:30");
    EXPECT_EQ(Base.validate(Text, Pos), QValidator::Acceptable);
}

TEST(ProjectTreePrompts, FontsMapBothWays) {
    TTextFont F;
    F.Name = "Liberation Serif";
    F.SetSize(20);
    F.Style = fsBold | fsUnderline;
    F.Color = 0x00FF00;
    F.Charset = GREEK_CHARSET;
    const QFont Q = QtFontOf(F);
    EXPECT_EQ(Q.family(), "Liberation Serif");
    EXPECT_EQ(Q.pointSize(), 20);
    EXPECT_TRUE(Q.bold());
    EXPECT_FALSE(Q.italic());
    EXPECT_TRUE(Q.underline());
    QFont Changed = Q;
    Changed.setItalic(true);
    Changed.setUnderline(false);
    Changed.setPointSize(12);
    const TTextFont Back = TextFontOf(Changed, F);
    EXPECT_EQ(Back.Name, "Liberation Serif");
    EXPECT_EQ(Back.Size(), 12);
    EXPECT_EQ(Back.Style, fsBold | fsItalic);
    EXPECT_EQ(Back.Color, 0x00FF00u);  // what the dialog does not show stays
    EXPECT_EQ(Back.Charset, GREEK_CHARSET);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(ProjectTree, KeysAndMouseOnTheView) {
    for (const char* N : {"A", "B", "C"}) AddTitle(N);
    MakeTree();
    ASSERT_NO_FATAL_FAILURE(ShowActive());
    Tree->setFocus();
    QSignalSpy Toggle(Tree.get(), &TProjectTree::PreviewToggleRequested);
    QSignalSpy TitlePreview(Tree.get(), &TProjectTree::TitlePreviewRequested);

    // A click makes the title current and asks for its preview; Ctrl+Down and Delete act on it.
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualRect(At({1})).center());
    EXPECT_EQ(Tree->CurrentTitle(), 0);
    ASSERT_GE(TitlePreview.count(), 1);
    EXPECT_EQ(TitlePreview.last()[0].toInt(), 0);
    QTest::keyClick(Tree.get(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Names(), "B,A,C");
    QTest::keyClick(Tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Names(), "B,C");

    // A double-click on a title toggles the preview and expands the node.
    const QModelIndex B = At({1});
    QSignalSpy DC(Tree.get(), &QAbstractItemView::doubleClicked);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualRect(B).center());
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualRect(B).center());
    QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualRect(B).center());
    EXPECT_EQ(Toggle.count(), 1);
    EXPECT_EQ(DC.count(), 1);
    EXPECT_TRUE(Tree->isExpanded(B));
    // The click on the selected title before it opens no editor: no edit is pending (the tree's
    // only timer is idle) and none is open after the double-click time.
    for (const QTimer* T : Tree->findChildren<QTimer*>()) EXPECT_FALSE(T->isActive()) << "an edit is pending";
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(Tree->findChild<QLineEdit*>(QStringLiteral("ProjectTreeEditor")), nullptr);
    // A single click on the selected title does.
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualRect(B).center());
    EXPECT_TRUE(test::WaitFor([&] { return Tree->findChild<QLineEdit*>(QStringLiteral("ProjectTreeEditor")) != nullptr; }, 5000));
    QTest::keyClick(Tree->findChild<QLineEdit*>(QStringLiteral("ProjectTreeEditor")), Qt::Key_Escape);

    // The icon of the background row is its button; the row's text is not.
    Tree->expand(At({0}));
    const QRect Background = Tree->visualRect(At({0, 1}));
    Prompts.Path = "/pictures/p.jpg";
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Background.topLeft() + QPoint(8, Background.height() / 2));
    ASSERT_EQ(Prompts.Calls.size(), 1u);
    EXPECT_EQ(Prompts.Calls[0], "Picture:kvu.jpg");
    EXPECT_EQ(Menu.background, "/pictures/p.jpg");
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, QPoint(Background.right() - 5, Background.center().y()));
    EXPECT_EQ(Prompts.Calls.size(), 1u);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The expand arrow of the selected title, clicked, double-clicked and clicked again: the title
// expands and collapses and nothing more (no name editor after the double-click time, no
// preview toggle). A click on the title's own text still opens the editor.
TEST_F(ProjectTree, TheExpandArrowOfTheSelectedTitleOnlyExpandsAndCollapses) {
    for (const char* N : {"A", "B"}) AddTitle(N);
    MakeTree();
    ASSERT_NO_FATAL_FAILURE(ShowActive());
    Tree->setFocus();
    QSignalSpy Toggle(Tree.get(), &TProjectTree::PreviewToggleRequested);
    const QModelIndex B = At({2});
    auto Editor = [&] { return Tree->findChild<QLineEdit*>(QStringLiteral("ProjectTreeEditor")); };
    // The arrow as the view's style places it: the indentation cell left of the row's item.
    auto Arrow = [&] {
        const QRect Item = Tree->visualRect(B);
        QStyleOption Opt;
        Opt.initFrom(Tree.get());
        Opt.rect = QRect(Item.left() - Tree->indentation(), Item.top(), Tree->indentation(), Item.height());
        return Tree->style()->subElementRect(QStyle::SE_TreeViewDisclosureItem, &Opt, Tree.get()).center();
    };
    // No edit is pending: the tree's only timer (the one that opens the editor after a click)
    // is idle, and no editor is open after the double-click time.
    auto NoEditorFollows = [&] {
        for (const QTimer* T : Tree->findChildren<QTimer*>()) EXPECT_FALSE(T->isActive()) << "an edit is pending";
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        EXPECT_EQ(Editor(), nullptr);
    };

    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualRect(B).center());
    ASSERT_TRUE(Tree->selectionModel()->isSelected(B));
    ASSERT_EQ(Tree->currentIndex(), B);

    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Arrow());
    EXPECT_TRUE(Tree->isExpanded(B));
    NoEditorFollows();
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Arrow());
    EXPECT_FALSE(Tree->isExpanded(B));
    NoEditorFollows();
    QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, Arrow());
    NoEditorFollows();
    EXPECT_EQ(Toggle.count(), 0) << "a double-click on the arrow is not one on the title";
    EXPECT_TRUE(Tree->selectionModel()->isSelected(B));
    EXPECT_EQ(Tree->CurrentTitle(), 1);

    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualRect(B).center());
    EXPECT_TRUE(test::WaitFor([&] { return Editor() != nullptr; }, 5000));
    QTest::keyClick(Editor(), Qt::Key_Escape);
}

TEST_F(ProjectTree, AnotherLanguageForTextsAndActions) {
    AddRichTitle();
    MakeTree();
    Tree->SetTranslate([](const std::string& E) {
        if (E == "Remove video file") return std::string("Video entfernen");
        if (E == "Audio (%d streams)") return std::string("Ton (%d Spuren)");
        if (E == "Menu - \"%s\"") return std::string("Menü - %s");
        return E;
    });
    EXPECT_EQ(Tree->ActRemoveSegment->text(), "Video entfernen");
    EXPECT_EQ(Text(At({0})), "Menü - Menu");
    EXPECT_EQ(Text(At({1, 0})), "Ton (2 Spuren)");
}

TEST_F(ProjectTree, SetLanguageOpensTheEditorOfTheContextNode) {
    AddRichTitle();
    MakeTree();
    Tree->show();
    Tree->expandAll();
    auto Ctx = Tree->BuildContextMenu(At({1, 0, 1}));
    ASSERT_TRUE(Ctx);
    MenuAction(Ctx.get(), "Set Language")->trigger();
    auto* Combo = Tree->findChild<QComboBox*>(QStringLiteral("ProjectTreeEditor"));
    ASSERT_TRUE(Combo);
    EXPECT_EQ(Combo->currentData().toString(), "de");
    EXPECT_EQ(Tree->currentIndex(), At({1, 0, 1}));
}

}  // namespace
}  // namespace orv
