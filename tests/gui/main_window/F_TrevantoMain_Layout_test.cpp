// The window's and panels' layout: a fresh store gives the defaults, values written at
// close read back into the same layout, the visibility values follow every change, and
// the titles area keeps its least size.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDockWidget>
#include <QSystemTrayIcon>
#include <QTreeView>
#include <QAction>

#include <climits>
#include <thread>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"

namespace orv {
namespace {

using test::TWindowFixture;

TEST(MainWindowLayout, FreshStoreGivesTheDefaults) {
    TWindowFixture F;
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    EXPECT_EQ(W->width(), 500);
    EXPECT_EQ(W->height(), 300);
    for (QDockWidget* D : {W->DockLog(), W->DockInfo(), W->DockPreview()}) EXPECT_TRUE(D->isHidden());
    EXPECT_EQ(W->dockWidgetArea(W->DockLog()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(W->dockWidgetArea(W->DockInfo()), Qt::RightDockWidgetArea);
    EXPECT_EQ(W->dockWidgetArea(W->DockPreview()), Qt::RightDockWidgetArea);
    EXPECT_EQ(F.Value("Dkp_Log_Visible"), "0");
    EXPECT_EQ(F.Value("Dkp_Info_Visible"), "0");
    EXPECT_EQ(F.Value("Dkp_Preview_Visible"), "0");
    // Nothing else is written before the window closes.
    EXPECT_EQ(F.Value("Main_Width"), "");
    EXPECT_EQ(F.Value("Dkp_Log_CurrentDock"), "");
}

// The window lives in an inner scope, so it is closed and destroyed before the stored values are
// read; a second window made from the same store then shows that size, dock side, panel width and
// floating geometry come back.
TEST(MainWindowLayout, ClosingWritesEveryValueInItsOrderAndTheyReadBack) {
    TWindowFixture F;
    {
        auto W = F.Make();
        W->show();
        ASSERT_TRUE(W->Startup());
        W->resize(900, 640);
        W->move(40, 30);
        W->DockInfo()->show();
        // Moving the info panel to the left area is what makes its stored dock name read "MdLeft"
        // at close.
        W->addDockWidget(Qt::LeftDockWidgetArea, W->DockInfo());
        W->resizeDocks({W->DockInfo()}, {230}, Qt::Horizontal);
        W->DockLog()->show();
        W->DockLog()->setFloating(true);
        W->DockLog()->setGeometry(300, 200, 320, 180);
        // Handling the pending events lets the show and float changes reach the store, so the
        // visibility values can be checked while the window is still open.
        QApplication::processEvents();
        EXPECT_EQ(F.Value("Dkp_Info_Visible"), "1");
        EXPECT_EQ(F.Value("Dkp_Log_Visible"), "1");
        EXPECT_TRUE(W->close());
    }
    EXPECT_EQ(F.Value("Main_Width"), "900");
    EXPECT_EQ(F.Value("Main_Height"), "640");
    // The frame's place, as the window was moved.
    EXPECT_EQ(F.Value("Main_Left"), "40");
    EXPECT_EQ(F.Value("Main_Top"), "30");
    EXPECT_EQ(F.Value("Main_Maximized"), "0");
    EXPECT_EQ(F.Value("Dkp_Info_CurrentDock"), "MdLeft");
    // A floating panel stores an empty dock name; its floating flag and floating width record
    // where it stands instead.
    EXPECT_EQ(F.Value("Dkp_Log_CurrentDock"), "");
    EXPECT_EQ(F.Value("Dkp_Log_Floating"), "1");
    EXPECT_EQ(F.Value("Dkp_Log_FloatingWidth"), "320");
    // The preview panel was never shown, yet its dock name is still written at close, spelled
    // "Mdright" as the code stores it.
    EXPECT_EQ(F.Value("Dkp_Preview_CurrentDock"), "Mdright");
    // The visibility is not written at close (the window's own hiding is no change).
    EXPECT_EQ(F.Value("Dkp_Info_Visible"), "1");

    // The values stand in the order the panels and the window write them.
    const std::string Text = test::ReadFile(F.Store->Paths().UserFile);
    std::vector<std::string> Order = {"Dkp_Preview_Floating", "Dkp_Preview_DockPos", "Dkp_Preview_FloatingX",
                                      "Dkp_Preview_FloatingY", "Dkp_Preview_FloatingHeight",
                                      "Dkp_Preview_FloatingWidth", "Dkp_Preview_Height", "Dkp_Preview_Width",
                                      "Dkp_Preview_SplitHeight", "Dkp_Preview_SplitWidth",
                                      "Dkp_Preview_CurrentDock", "Dkp_Info_Floating", "Dkp_Log_CurrentDock",
                                      "Main_Maximized", "Main_Left", "Main_Top", "Main_Height", "Main_Width"};
    // At holds the offset of the previous name, so each name must be found after the one before
    // it. The search text includes the quotes and "=", so "Dkp_Preview_Floating" cannot match
    // inside "Dkp_Preview_FloatingX".
    size_t At = 0;
    for (const std::string& Name : Order) {
        const size_t P = Text.find("\"" + Name + "\"=");
        ASSERT_NE(P, std::string::npos) << Name;
        EXPECT_GT(P, At) << Name << " out of order";
        At = P;
    }

    auto Again = F.Make();
    Again->show();
    ASSERT_TRUE(Again->Startup());
    QApplication::processEvents();
    EXPECT_EQ(Again->width(), 900);
    EXPECT_EQ(Again->height(), 640);
    EXPECT_FALSE(Again->DockInfo()->isHidden());
    EXPECT_EQ(Again->dockWidgetArea(Again->DockInfo()), Qt::LeftDockWidgetArea);
    // A docked panel's width is not restored to the exact pixel, so a margin of 12 around the
    // stored 230 is allowed.
    EXPECT_NEAR(Again->DockInfo()->width(), 230, 12);
    EXPECT_TRUE(Again->DockLog()->isFloating());
    EXPECT_EQ(Again->DockLog()->geometry(), QRect(300, 200, 320, 180));
    EXPECT_TRUE(Again->DockPreview()->isHidden());
}

TEST(MainWindowLayout, WindowOpensWhereItWasClosed) {
    TWindowFixture F;
    QRect Inner;
    // Two starts share one store. The first start moves and resizes the window and records its
    // geometry; the second only opens. Both starts must show the same frame position and inner
    // geometry, and each close stores 40 and 30 again.
    for (int Start = 0; Start < 2; ++Start) {
        auto W = F.Make();
        W->show();
        ASSERT_TRUE(W->Startup());
        QApplication::processEvents();
        if (Start == 0) {
            W->resize(500, 400);
            W->move(40, 30);
            QApplication::processEvents();
            Inner = W->geometry();
        }
        // The frame and the inner window where they were.
        EXPECT_EQ(W->pos(), QPoint(40, 30)) << "start " << Start + 1;
        EXPECT_EQ(W->geometry(), Inner) << "start " << Start + 1;
        EXPECT_TRUE(W->close());
        EXPECT_EQ(F.Value("Main_Left"), "40");
        EXPECT_EQ(F.Value("Main_Top"), "30");
    }
}

TEST(MainWindowLayout, StoredDockNamesAndPositions) {
    struct TCase {
        std::string Dock;
        Qt::DockWidgetArea Area;
    };
    // "*" is the default dock; a toolbar dock reads as its side; an unknown name leaves the panel.
    const TCase Cases[] = {{"*", Qt::BottomDockWidgetArea},
                           {"MdTop", Qt::TopDockWidgetArea},
                           {"DockRight", Qt::RightDockWidgetArea},
                           {"Elsewhere", Qt::BottomDockWidgetArea},
                           {"MdLeft", Qt::LeftDockWidgetArea}};
    // Each case gets a fresh fixture, so the stored dock name and the visible flag are the only
    // layout values the window reads.
    for (const TCase& C : Cases) {
        TWindowFixture F;
        TLayoutRegistry R(F.Store);
        R.WriteRegBool("Dkp_Log_Visible", true);
        R.WriteRegString("Dkp_Log_CurrentDock", C.Dock);
        auto W = F.Make();
        W->show();
        ASSERT_TRUE(W->Startup());
        EXPECT_EQ(W->dockWidgetArea(W->DockLog()), C.Area) << C.Dock;
        EXPECT_FALSE(W->DockLog()->isHidden());
    }
    // Two panels of one side stand in the order of their stored positions.
    TWindowFixture F;
    TLayoutRegistry R(F.Store);
    // The info and preview panels both sit on the right by default, so with stored positions 0 and
    // 300 the info panel must stand above the preview panel.
    for (auto [Name, Pos] : {std::pair<std::string, int>{"Dkp_Info", 0}, {"Dkp_Preview", 300}}) {
        R.WriteRegBool(Name + "_Visible", true);
        R.WriteRegInteger(Name + "_DockPos", Pos);
    }
    auto W = F.Make();
    W->resize(800, 600);
    W->show();
    ASSERT_TRUE(W->Startup());
    QApplication::processEvents();
    EXPECT_LT(W->DockInfo()->y(), W->DockPreview()->y());
}

// The stored values are extremes. A floating x of INT32_MIN plus a width of INT32_MAX cannot be
// placed as given, and Main_Left at INT32_MAX lies far off any screen. Startup must bring each
// top-left corner onto the available screen area and cap the widths at MaxLayoutExtent, while the
// ordinary height of 200 is kept unchanged.
TEST(MainWindowLayout, StoredPlacesOfAnySizeFitTheScreen) {
    TWindowFixture F;
    TLayoutRegistry R(F.Store);
    R.WriteRegBool("Dkp_Log_Visible", true);
    R.WriteRegBool("Dkp_Log_Floating", true);
    R.WriteRegInteger("Dkp_Log_FloatingX", INT32_MIN);
    R.WriteRegInteger("Dkp_Log_FloatingY", INT32_MAX);
    R.WriteRegInteger("Dkp_Log_FloatingWidth", INT32_MAX);
    R.WriteRegInteger("Dkp_Log_FloatingHeight", 200);
    R.WriteRegInteger("Main_Left", INT32_MAX);
    R.WriteRegInteger("Main_Top", 3);
    R.WriteRegInteger("Main_Width", INT32_MAX);
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(W->DockLog()->isFloating());
    // Placed on the screen, its size within bounds whose corners cannot overflow.
    const QRect G = W->DockLog()->geometry();
    EXPECT_TRUE(Screen.contains(G.topLeft())) << G.x() << "," << G.y();
    EXPECT_LE(G.width(), MaxLayoutExtent);
    EXPECT_EQ(G.height(), 200);
    EXPECT_TRUE(Screen.contains(W->pos())) << W->x() << "," << W->y();
    EXPECT_LE(W->width(), MaxLayoutExtent);
}

// The docks are forced to 5000 pixels in both directions and the window is shrunk to 100x100. Only
// the minimum sizes then keep the titles area and the tree from collapsing.
TEST(MainWindowLayout, TitlesAreaKeepsItsLeastSize) {
    TWindowFixture F;
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    W->DockInfo()->show();
    W->DockLog()->show();
    W->resizeDocks({W->DockInfo()}, {5000}, Qt::Horizontal);
    W->resizeDocks({W->DockLog()}, {5000}, Qt::Vertical);
    W->resize(100, 100);
    QApplication::processEvents();
    EXPECT_GE(W->TitlesArea()->width(), TFrm_TrevantoMain::TitlesMinWidth);
    EXPECT_GE(W->TitlesArea()->height(), TFrm_TrevantoMain::TitlesMinHeight);
    EXPECT_GE(W->Pieces().Tree()->width(), TFrm_TrevantoMain::TreeMinSize);
    EXPECT_GE(W->Pieces().Tree()->height(), TFrm_TrevantoMain::TreeMinSize);
}

// An info entry leaves the log panel hidden, but a warning shows it and stores its visibility as
// "1".
TEST(MainWindowLogPanel, TroubleShowsThePanelAndColoursTheRow) {
    TWindowFixture F;
    auto W = F.Make();
    W->show();
    ASSERT_TRUE(W->Startup());
    ASSERT_TRUE(W->DockLog()->isHidden());
    W->Log().Info("plain");
    EXPECT_TRUE(W->DockLog()->isHidden());
    W->Log().Warning("watch out");
    EXPECT_FALSE(W->DockLog()->isHidden());
    EXPECT_EQ(F.Value("Dkp_Log_Visible"), "1");
    W->Log().Error("went wrong");
    // Rows are newest first: row 0 is the error, row 1 the warning, and row 2 the plain info entry
    // with no background colour.
    QAbstractItemModel* M = W->LogList()->model();
    EXPECT_EQ(M->headerData(0, Qt::Horizontal).toString().toStdString(), "When");
    EXPECT_EQ(M->headerData(1, Qt::Horizontal).toString().toStdString(), "Description");
    EXPECT_EQ(M->data(M->index(0, 1)).toString().toStdString(), "went wrong");
    EXPECT_EQ(M->data(M->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(227, 92, 47));
    EXPECT_EQ(M->data(M->index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 204, 0));
    EXPECT_FALSE(M->data(M->index(2, 1), Qt::BackgroundRole).isValid());
    EXPECT_EQ(M->data(M->index(0, 0)).toString().size(), 8);  // hh:nn:ss
    // Entries from another thread arrive in order once the event loop runs.
    std::thread T([&] {
        for (int i = 0; i < 3; ++i) W->Log().Info("worker " + std::to_string(i));
    });
    T.join();
    EXPECT_TRUE(test::WaitFor([&] { return M->data(M->index(0, 1)).toString() == "worker 2"; }, 5000));
    EXPECT_EQ(M->data(M->index(2, 1)).toString().toStdString(), "worker 0");
}

// The tray action is enabled only when Qt reports a system tray, but it is checkable either way.
TEST(MainWindowLayout, TrayActionOnlyWhereTheDesktopHasATray) {
    TWindowFixture F;
    auto W = F.Make();
    EXPECT_EQ(W->ActTray->isEnabled(), QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_TRUE(W->ActTray->isCheckable());
}

// With LogSize 3 and ten entries, the model keeps only the newest three, entry 9 down to entry 7.
// The log's own entry count still reaches at least 10.
TEST(MainWindowLogPanel, RowsAreLimitedToLogSize) {
    TWindowFixture F;
    auto W = F.Make();
    W->Log().LogSize = 3;
    for (int i = 0; i < 10; ++i) W->Log().Info("entry " + std::to_string(i));
    QAbstractItemModel* M = W->LogList()->model();
    EXPECT_EQ(M->rowCount(), 3);
    EXPECT_EQ(M->data(M->index(0, 1)).toString().toStdString(), "entry 9");
    EXPECT_EQ(M->data(M->index(2, 1)).toString().toStdString(), "entry 7");
    EXPECT_GE(W->Log().EntryCount(), 10);
}

}  // namespace
}  // namespace orv
