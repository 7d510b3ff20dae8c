// The pieces in the window: the titles area's tree and progress bar, and what the window asks
// of them. Until the project tree is merged a plain list of the titles stands in for it.
#include "ui/F_TrevantoMain_Wire.h"

#include <QAction>
#include <QTreeWidget>

#include "engine/U_Format.h"
#include "ui/F_TrevantoMain_WireImpl.h"
#include "ui/G32_ProgressBar.h"

namespace orv {

TMainPieces::TMainPieces(TFrm_TrevantoMain& Window) : Impl(new TImpl(Window)) {
    Impl->Tree = new QTreeWidget();
    Impl->Tree->setObjectName("VtSegments");
    Impl->Tree->setHeaderHidden(true);
    Impl->Progress = new TG32_ProgressBar();
    Impl->Progress->setObjectName("Pgb_progress");
    Impl->Progress->SetMin(0);
    Impl->Progress->SetMax(65535);
}

TMainPieces::~TMainPieces() = default;

QWidget* TMainPieces::Tree() const { return Impl->Tree; }
QWidget* TMainPieces::ProgressBar() const { return Impl->Progress; }
int TMainPieces::ProgressPosition() const { return Impl->Progress->Position(); }
void TMainPieces::SetProgressPosition(int Position) { Impl->Progress->SetPosition(Position); }
void TMainPieces::SetConverting(bool Converting) { Impl->Tree->setEnabled(!Converting); }
void TMainPieces::SetCurrentTitleset(int) { Impl->Tree->viewport()->update(); }
int TMainPieces::CurrentTitle() const {
    auto* Item = Impl->Tree->currentItem();
    return Item ? Impl->Tree->indexOfTopLevelItem(Item) : -1;
}
void TMainPieces::ProjectReset() {
    Impl->Tree->clear();
    for (int i = 0; i < Impl->W.Project().Count(); ++i)
        Impl->Tree->addTopLevelItem(
            new QTreeWidgetItem(QStringList{QString::fromStdString(Impl->W.Project()[i].friendly_name)}));
}
TSummaryLines TMainPieces::Summary() const {
    return {Format(Impl->W.Translate("Number of video segments: %d"), {Impl->W.Project().Count()}), "", ""};
}
QAction* TMainPieces::TreeAction(const char*) const { return nullptr; }

void TFrm_TrevantoMain::CreatePieces() { Pieces_.reset(new TMainPieces(*this)); }

void TMainPieces::EngineReady() {
    Impl->CreateAdder();
    Impl->CreateConvertAction();
}

void TFrm_TrevantoMain::DestroyPieces() {
    // The action first: it lets go of the driver's events.
    if (Pieces_) Pieces_->Impl->Convert.reset();
    Pieces_.reset();
}

}  // namespace orv
