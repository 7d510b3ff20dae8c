/*
 * When ORVANDEL_SHOTS names a folder, walks the main window through a scripted run and saves
 * pictures of it. InstallWindowShots makes a TShots child of the window and ticks it every 100 ms.
 * The stages go in this order: wait for loaded items, save "idle" and the File menu and start
 * converting, save "converting", wait for the end and save "done", then save the dialogs and close
 * the window. SaveShotPicture reports each file's outcome on stderr.
 */
#include "ui/main_window/U_WindowShots.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/U_PrintableText.h"
#include "engine/files/U_ReplaceTarget.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"

namespace orv {

void SaveShotPicture(const QPixmap& Picture, const std::string& Path) {
    // A non-empty answer from ReplaceRefusal stops the write and is printed as the reason.
    if (std::string Why = ReplaceRefusal(Path); !Why.empty())
        WriteStderrLine("Orvandel: cannot write " + OneLineValue(Path) + ": " + Why);
    else if (!Picture.save(QString::fromStdString(Path)))
        WriteStderrLine("Orvandel: cannot write " + OneLineValue(Path));
    else
        WriteStderrLine("Orvandel: wrote " + OneLineValue(Path));
}

namespace {

struct TShots : QObject {
    TFrm_TrevantoMain& W;
    std::string Folder, Suffix;
    int Width = 0, Height = 0;
    int Stage = 0;  // 0 waiting for the titles, 1 converting, 2 waiting for the end, 4 dialogs, 3 done
    // Ticks counts every tick, including those before start-up. At 100 ms, 10 ticks are one second
    // and 600 are about a minute.
    int Ticks = 0;

    explicit TShots(TFrm_TrevantoMain& Window) : QObject(&Window), W(Window) {}

    void Save(const char* Name) { Write(Name, W.grab()); }

    void Write(const char* Name, const QPixmap& P) { SaveShotPicture(P, Folder + "/" + Name + Suffix + ".png"); }

    // The File menu open over the window: the menu is a window of its own, drawn onto the
    // window's picture where it stands.
    void SaveFileMenu() {
        QMenu* File = W.findChild<QMenu*>("MnuFile");
        if (!File) return;
        W.menuBar()->setActiveAction(File->menuAction());
        // Five rounds of events give the menu time to open before the window is grabbed.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        QPixmap P = W.grab();
        if (File->isVisible()) {
            QPainter Painter(&P);
            // The menu is drawn at its offset from the window. A menu at 300,200 on screen over a
            // window at 100,50 is drawn at 200,150.
            Painter.drawPixmap(File->mapToGlobal(QPoint(0, 0)) - W.mapToGlobal(QPoint(0, 0)), File->grab());
        }
        File->hide();
        W.menuBar()->setActiveAction(nullptr);
        QApplication::processEvents();
        Write("file-menu", P);
    }

    void Tick() {
        ++Ticks;
        if (!W.StartedUp()) return;
        if (Stage == 0) {
            // This stage waits for items, for adding to finish, and for at least 10 ticks. After
            // 600 ticks it gives up and closes.
            if (W.Project().Count() == 0 || W.Pieces().AddBusy() || Ticks < 10) {
                if (Ticks > 600) Finish();
                return;
            }
            W.DockLog()->show();
            W.DockInfo()->show();
            W.DockPreview()->show();
            if (auto* Tree = qobject_cast<QTreeView*>(W.Pieces().Tree())) Tree->expandAll();
            // Width is non-zero only when ORVANDEL_SHOTS_SIZE was read.
            if (Width > 0) W.resize(Width, Height);
            QApplication::processEvents();
            // Panels large enough to read in a picture.
            W.resizeDocks({W.DockLog()}, {W.height() / 4}, Qt::Vertical);
            W.resizeDocks({W.DockInfo()}, {std::max(240, W.width() / 5)}, Qt::Horizontal);
            QApplication::processEvents();
            Save("idle");
            SaveFileMenu();
            W.ActConvert->trigger();
            Stage = 1;
        } else if (Stage == 1) {
            // The converting picture is taken once the progress position passes 21845. A
            // conversion that stops before that, with nothing running after tick 50, skips it.
            if (W.Converting() && W.ProgressPosition() > 65535 / 3) {
                Save("converting");
                Stage = 2;
            } else if (!W.Converting() && !W.Pieces().ConversionRunning() && Ticks > 50) {
                Stage = 2;
            }
        } else if (Stage == 2) {
            if (W.Converting() || W.Pieces().ConversionRunning()) return;
            // The end-of-job box stands in front: the window is pictured behind it.
            QApplication::processEvents();
            Save("done");
            // The end-of-job box goes first; the dialogs follow at the next tick.
            if (QWidget* Modal = QApplication::activeModalWidget()) {
                if (auto* D = qobject_cast<QDialog*>(Modal)) D->accept(); else Modal->close();
            }
            Stage = 4;
        } else if (Stage == 4) {
            // The dialog shots wait until no modal window is left.
            if (QApplication::activeModalWidget()) return;
            SaveDialogShots(W, Folder, Suffix);
            Finish();
        }
    }

    void Finish() {
        Stage = 3;
        if (QWidget* Modal = QApplication::activeModalWidget()) {
            if (auto* D = qobject_cast<QDialog*>(Modal)) D->accept(); else Modal->close();
        }
        // The close is queued 100 ms later, after any modal window has been dismissed.
        QTimer::singleShot(100, &W, &QWidget::close);
    }
};

}  // namespace

void InstallWindowShots(TFrm_TrevantoMain& Window) {
    const char* Folder = std::getenv("ORVANDEL_SHOTS");
    // When the variable is unset or empty, nothing is installed.
    if (!Folder || !*Folder) return;
    auto* S = new TShots(Window);
    S->Folder = Folder;
    // For example, "1280x800" gives a 1280 by 800 window and the suffix "-1280x800", so the first
    // file is idle-1280x800.png.
    if (const char* Size = std::getenv("ORVANDEL_SHOTS_SIZE"); Size && std::sscanf(Size, "%dx%d", &S->Width, &S->Height) == 2)
        S->Suffix = "-" + std::string(Size);
    auto* T = new QTimer(S);
    // The timer belongs to S, and S belongs to the window, so both go with the window.
    QObject::connect(T, &QTimer::timeout, S, [S] { S->Tick(); });
    T->start(100);
}

}  // namespace orv
