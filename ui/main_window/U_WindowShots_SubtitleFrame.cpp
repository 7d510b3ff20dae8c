// The picture of the tree's subtitle frame for the documentation (ORVANDEL_SHOTS).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPixmap>
#include <QPainter>
#include <QToolTip>

#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"
#include "ui/main_window/U_WindowShots.h"
#include "ui/project_tree/f_vtSetSttFont.h"

namespace orv {

bool SaveSubtitleFrameShot(TFrm_TrevantoMain& W, const std::string& Path) {
    TProjectTree* Tree = W.Pieces().Impl->Tree;
    TProjectTreeModel* M = Tree->Model();
    QModelIndex Row;
    for (int t = 0; t < W.Project().Count() && !Row.isValid(); ++t) {
        const QModelIndex Group = M->GroupIndex(t, TG_SUBTITLES);
        for (int f = 1; f < M->rowCount(Group) && !Row.isValid(); ++f) {
            const QModelIndex Stream = M->index(0, 0, M->index(f, 0, Group));
            if (M->flags(Stream) & Qt::ItemIsEditable) Row = Stream;
        }
    }
    if (!Row.isValid()) return false;
    Tree->expand(Row.parent());
    // Near the top, so the balloon below the row leaves the frame in sight.
    Tree->scrollTo(M->parent(Row), QAbstractItemView::PositionAtTop);
    Tree->setCurrentIndex(Row);
    static_cast<QAbstractItemView*>(Tree)->edit(Row);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    TFrame_SetSttFont* Frame = nullptr;
    for (auto* F : Tree->findChildren<TFrame_SetSttFont*>())
        if (F->isVisible()) Frame = F;
    if (!Frame) return false;
    Frame->Stt_StyleChange();  // the excerpt balloon
    for (int i = 0; i < 10; ++i) QApplication::processEvents();

    // The window as it draws itself, with the balloon (a window of its own) drawn over it
    // where it stands.
    QPixmap P = W.grab();
    for (QWidget* Top : QApplication::topLevelWidgets()) {
        if (!Top->isVisible() || !Top->inherits("QTipLabel")) continue;
        // Below the style list, whichever way the desktop placed it, so the frame stays in sight.
        Top->move(Frame->Stt_Style->mapToGlobal(QPoint(0, Frame->Stt_Style->height() + 2)));
        QPainter Paint(&P);
        Paint.drawPixmap(Top->mapToGlobal(QPoint(0, 0)) - W.mapToGlobal(QPoint(0, 0)), Top->grab());
    }
    SaveShotPicture(P, Path);

    QToolTip::hideText();
    QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Frame->Stt_lang, &Escape);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    return true;
}

}  // namespace orv
