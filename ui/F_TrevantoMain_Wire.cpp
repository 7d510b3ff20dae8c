// Stand-ins until the pieces are merged: a plain list of the titles and a plain progress bar.
#include "ui/F_TrevantoMain_Wire.h"

#include <QAction>
#include <QProgressBar>
#include <QTreeWidget>

#include "engine/U_Format.h"
#include "ui/F_TrevantoMain_WireImpl.h"

namespace orv {

TMainPieces::TMainPieces(TFrm_TrevantoMain& Window) : Impl(new TImpl(Window)) {
    Impl->Tree = new QTreeWidget();
    Impl->Tree->setObjectName("VtSegments");
    Impl->Tree->setHeaderHidden(true);
    Impl->Progress = new QProgressBar();
    Impl->Progress->setObjectName("Pgb_progress");
    Impl->Progress->setRange(0, 65535);
}

TMainPieces::~TMainPieces() = default;

QWidget* TMainPieces::Tree() const { return Impl->Tree; }
QWidget* TMainPieces::ProgressBar() const { return Impl->Progress; }
int TMainPieces::ProgressPosition() const { return Impl->Progress->value(); }
void TMainPieces::SetProgressPosition(int Position) { Impl->Progress->setValue(Position); }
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
bool TMainPieces::StartConversion(bool, int, bool) { return false; }
bool TMainPieces::ConversionRunning() const { return false; }
void TMainPieces::SetPaused(bool) {}
void TMainPieces::Abort() {}
void TMainPieces::SetPriority(TThreadPriority) {}
QAction* TMainPieces::TreeAction(const char*) const { return nullptr; }

void TFrm_TrevantoMain::CreatePieces() { Pieces_.reset(new TMainPieces(*this)); }

void TMainPieces::EngineReady() { Impl->CreateAdder(); }

void TFrm_TrevantoMain::DestroyPieces() { Pieces_.reset(); }

}  // namespace orv
