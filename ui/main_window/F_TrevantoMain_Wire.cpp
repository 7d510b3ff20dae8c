// The pieces in the window: the titles area's tree and progress bar, and what the window asks
// of them.
#include "ui/main_window/F_TrevantoMain_Wire.h"

#include <QAction>

#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/main_window/F_TrevantoMain_WirePreview.h"
#include "ui/widgets/G32_ProgressBar.h"

namespace orv {

TMainPieces::TMainPieces(TFrm_TrevantoMain& Window) : Impl(new TImpl(Window)) {
    Impl->CreateTree();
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

void TFrm_TrevantoMain::CreatePieces() { Pieces_.reset(new TMainPieces(*this)); }

void TMainPieces::EngineReady() {
    Impl->CreateAdder();
    Impl->CreateConvertAction();
    if (TMainPreviewWire* P = Impl->W.PreviewWire()) P->EngineReady();
}

void TFrm_TrevantoMain::DestroyPieces() {
    // The action first: it lets go of the driver's events.
    if (Pieces_) Pieces_->Impl->Convert.reset();
    Pieces_.reset();
}

}  // namespace orv
