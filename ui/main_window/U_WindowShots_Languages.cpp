// Pictures of the windows whose texts need room, in English and in French (ORVANDEL_SHOTS):
// the main window with a title's details in the information panel, the chapter time dialog,
// the media check dialog and the subtitle style editor. The dialogs are pictured with the
// desktop's frame around them (their caption), where a window manager draws one.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <cstdint>

#include "engine/subtitles/U_SttBase.h"
#include "ui/dialogs/F_AddChapter.h"
#include "ui/dialogs/F_CheckMedia.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/main_window/U_WindowShots.h"
#include "ui/style_editor/F_TypeSettings.h"
#include "ui/widgets/U_MinSecSpinEdit.h"

namespace orv {

namespace {

constexpr std::uint32_t LangEnglish = 0x0409, LangFrench = 0x040C;

// Runs the event loop for Ms milliseconds, or until Done holds.
template <typename TDone>
void RunFor(int Ms, TDone Done) {
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < Ms && !Done()) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// Whether the screen's picture of a framed window shows the window's own picture inside its
// frame (most sampled pixels alike): a window the window manager has not drawn yet does not.
bool ScreenShowsWindow(const QPixmap& Screen, const QPixmap& Own, QPoint Inside) {
    const QImage S = Screen.toImage(), O = Own.toImage().scaled(Own.size() / Own.devicePixelRatio());
    int Alike = 0, Tried = 0;
    for (int Y = 2; Y < O.height() - 2; Y += 7)
        for (int X = 2; X < O.width() - 2; X += 7) {
            const QPoint P = QPoint(X, Y) + Inside;
            if (!S.rect().contains(P)) continue;
            ++Tried;
            if (S.pixel(P) == O.pixel(X, Y)) ++Alike;
        }
    return Tried > 0 && Alike * 10 >= Tried * 8;
}

// Waits until the window is on top and drawn on the screen, its place settled (a dialog that
// grows to fit its texts is placed again by the window manager).
void SettleOnScreen(QWidget& Window) {
    Window.raise();
    Window.activateWindow();
    RunFor(5000, [&Window] {
        return Window.windowHandle() && Window.windowHandle()->isExposed() && QApplication::activeWindow() == &Window;
    });
    QRect Settled;
    RunFor(3000, [&Window, &Settled] {
        const QRect Now = Window.frameGeometry();
        if (Now == Settled) return true;
        Settled = Now;
        QThread::msleep(200);
        return false;
    });
    RunFor(600, [] { return false; });
}

// The window as the screen shows it, with the frame and caption the window manager drew
// around it; the window's own picture where there is no frame, or where the screen does not
// show the window after it was shown a second time.
void SaveFramed(QWidget& Window, const std::string& Path) {
    QScreen* Screen = Window.screen();
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        SettleOnScreen(Window);
        const QRect Frame = Window.frameGeometry();
        if (!Screen || Frame == Window.geometry()) break;
        const QPixmap Shot = Screen->grabWindow(0, Frame.x(), Frame.y(), Frame.width(), Frame.height());
        if (ScreenShowsWindow(Shot, Window.grab(), Window.geometry().topLeft() - Frame.topLeft())) {
            SaveShotPicture(Shot, Path);
            return;
        }
        Window.hide();
        RunFor(300, [] { return false; });
        Window.show();
    }
    SaveShotPicture(Window.grab(), Path);
}

void SaveWindowWithDetails(TFrm_TrevantoMain& W, const std::string& Path) {
    TProjectTree* Tree = W.Pieces().Impl->Tree;
    const QModelIndex Title = Tree->Model()->TitleIndex(0);
    if (!Title.isValid()) return;
    Tree->setCurrentIndex(Title);
    Tree->selectionModel()->select(Title, QItemSelectionModel::ClearAndSelect);
    RunFor(300, [] { return false; });
    SaveShotPicture(W.grab(), Path);
}

void SaveChapterDialog(TFrm_TrevantoMain& W, const std::string& Path) {
    TFrm_AddChapter D(&W);
    W.Lang().Localize(&D);
    D.sp_chap_position->setValue(5 * 60 + 30);
    D.show();
    SaveFramed(D, Path);
    D.hide();
}

// Over the window's burning engine, once the medium of the first writer is reported (the
// pictures' writer is an image file, KVU_HWE_STDIO_DRIVES).
void SaveBurnDialog(TFrm_TrevantoMain& W, const std::string& Path) {
    TMainBurn& B = W.Burn();
    if (!B.Engine || !B.Engine->Active() || B.Engine->GetDvdWritersCount() <= 0 || !B.Front) return;
    TFrm_CheckMedia D(&W);
    W.Lang().Localize(&D);
    D.Ed_Volume_Name->setText("HOLIDAY_BY_THE_SEA");
    if (!D.Begin(B.Front.get(), static_cast<char>(W.Settings().Burn_Writer), 2048, W.Settings().Burn_Speed)) return;
    D.show();
    RunFor(5000, [&] { return D.BtBurn->isEnabled(); });
    SaveFramed(D, Path);
    D.hide();
    D.End(false);
}

void SaveStyleEditor(TFrm_TrevantoMain& W, const std::string& Path) {
    TFrm_TypeSettings E(&W);
    W.Lang().Localize(&E);
    TTypeSettingList& Styles = W.Settings().Stt_TypeSettings();
    const TTypeSettingEntry* First = Styles.GetItem(0);
    E.Prepare(Styles, First ? First->Name() : std::string("default"), "The first day by the sea.");
    E.show();
    SaveFramed(E, Path);
    E.hide();
    E.Finish();
}

}  // namespace

void SaveLanguageShots(TFrm_TrevantoMain& W, const std::string& Folder, const std::string& Suffix) {
    for (const std::uint32_t Lang : {LangEnglish, LangFrench}) {
        if (!W.Lang().List().SelectLanguageByCode(Lang)) continue;
        const std::string Tag = Lang == LangFrench ? "-fr" : "";
        auto Name = [&](const std::string& N) { return Folder + "/" + N + Tag + Suffix + ".png"; };
        SaveWindowWithDetails(W, Name("details"));
        SaveChapterDialog(W, Name("chapter"));
        SaveBurnDialog(W, Name("burn"));
        SaveStyleEditor(W, Name("styles"));
    }
    W.Lang().List().SelectLanguageByCode(LangEnglish);
}

}  // namespace orv
