// Pictures of the window's dialogs for the documentation (ORVANDEL_SHOTS): each dialog is
// prepared as its caller would, shown without a modal loop, grabbed and closed again
// without storing anything.
#include <QApplication>
#include <QDockWidget>
#include <QPixmap>
#include <QTabWidget>

#include "ui/dialogs/F_About.h"
#include "ui/main_window/F_TrevantoMain_Themes.h"
#include "ui/options/F_Options.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/main_window/U_WindowShots.h"

namespace orv {

namespace {

void SavePicture(QWidget& Widget, const std::string& Path) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    SaveShotPicture(Widget.grab(), Path);
}

}  // namespace

void SaveDialogShots(TFrm_TrevantoMain& W, const std::string& Folder, const std::string& Suffix) {
    auto Name = [&](const std::string& N) { return Folder + "/" + N + Suffix + ".png"; };

    SaveSubtitleFrameShot(W, Name("subtitle-frame"));

    // The menu node chosen in the tree: its first page in the preview.
    TProjectTree* Tree = W.Pieces().Impl->Tree;
    const QModelIndex Menu = Tree->Model()->MenuIndex();
    if (Menu.isValid()) {
        W.DockPreview()->show();
        Tree->setCurrentIndex(Menu);
        Tree->selectionModel()->select(Menu, QItemSelectionModel::ClearAndSelect);
        SavePicture(W, Name("menu-preview"));
    }

    {
        TFrm_Options D(*W.Store(), &W);
        D.TranslateTitle = W.TitleTranslator();
        W.Lang().AttachChoice(D);
        W.Lang().Localize(&D);
        D.SetThemes(&W.Themes());
        D.Prepare(W.Settings(), nullptr, 0, nullptr);
        D.show();
        for (int Page = 0; Page < OptionsPageCount; ++Page) {
            D.PageControl->setCurrentIndex(Page);
            SavePicture(D, Name("options-" + std::to_string(Page)));
        }
        D.hide();
    }
    {
        TFrm_About A(&W);
        W.Lang().Localize(&A);
        A.show();
        SavePicture(A, Name("about"));
        A.hide();
    }
    SaveLanguageShots(W, Folder, Suffix);
}

}  // namespace orv
