// The window's dialogs, its audio preview and the preview's tree wiring, made after the
// panels: the options dialog from the settings button, the menu and the tree's nine settings
// actions; after OK the tree and the summary follow the new settings.
#include "ui/main_window/F_TrevantoMain_WireAudio.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/main_window/F_TrevantoMain_WirePreview.h"

namespace orv {

void TFrm_TrevantoMain::CreateDialogWires() {
    if (Setup_.Dialogs) {
        Dialogs_ = Setup_.Dialogs;
    } else {
        QtDialogs_ = std::make_unique<TQtMainDialogs>(*this, Setup_.RunModal);
        Dialogs_ = QtDialogs_.get();
    }
    AudioWire_ = std::make_unique<TMainAudioWire>(*this);
    AudioWire_->TreeReady();
    if (PreviewWire_) PreviewWire_->TreeReady();
}

void TFrm_TrevantoMain::OptionsExecute(int Page) {
    // The settings are not edited while a job runs.
    if (Converting_ || Burning_ || Copying_) return;
    if (!Dialogs_->Options(Page)) return;
    Pieces_->ProjectReset();
    Pieces_->Impl->Tree->MenuSettingsChanged();
    UpdateSummary();
    UpdateBusyState();
}

}  // namespace orv
