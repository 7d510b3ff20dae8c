// The adding piece in the window: the add dialog, the command line and drops go through one
// TFileAdder; after a batch an automatic conversion starts.
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QStatusBar>

#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/main_window/F_TrevantoMain_WirePreview.h"

namespace orv {

bool TWindowAddPrompts::AskDuration(TAv_input_file& Input) { return W_.Dialogs().AskDuration(Input); }

void TWindowAddPrompts::ShowFailureBox() {
    W_.Prompts().Message("Orvandel",
                         W_.Translate("At least one file can't be converted.") + "\n" +
                             W_.Translate("See the log for more details."),
                         TPromptIcon::Warning);
}

// Lets the window repaint and take input while a long batch is added.
void TWindowAddPrompts::ProcessEvents() { QCoreApplication::processEvents(); }

void TWindowAddPrompts::SetStatus(const std::string& Text) { W_.statusBar()->showMessage(QString::fromStdString(Text)); }

// CursorDepth_ counts the wait cursors pushed here. A release only pops one while the count is
// positive, so an unmatched false call leaves cursors pushed elsewhere in place.
void TWindowAddPrompts::SetBusyCursor(bool Busy) {
    if (Busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++CursorDepth_;
    } else if (CursorDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --CursorDepth_;
    }
}

void TWindowProjectPrompts::ShowWarning(const std::string& Text) {
    W_.Prompts().Message("Orvandel", Text, TPromptIcon::Warning);
}

void TMainPieces::TImpl::CreateAdder() {
    // One adder serves the add dialog, the command line and drops. It shares the window's project,
    // menu, settings and filters, so it can only be made once the engine is ready and the filters
    // are filled.
    Adder = std::make_unique<TFileAdder>(W.Project(), W.Menu(), W.Settings(), W.MediaFilter(), W.SubtitleFilter(),
                                         AddPrompts, W.Log().FmtReceiver(), W.Translator());
    // The tree is rebuilt before the preview hears of the new titles. The summary and busy state
    // are refreshed after both.
    Adder->OnTitlesChanged = [this] {
        W.Pieces().ProjectReset();
        if (TMainPreviewWire* P = W.PreviewWire()) P->TitlesAdded();
        W.UpdateSummary();
        W.UpdateBusyState();
    };
    Adder->OnSubtitlesChanged = [this](int TitleIndex) {
        W.Pieces().TitleChanged(TitleIndex);
        W.UpdateSummary();
    };
    // A project file met among the added paths is loaded through the window, replacing the current
    // project.
    Adder->OnLoadProject = [this](const std::string& Path) { W.LoadProject(Path); };
    Adder->OnBatchFinished = [this](bool AnyFailed) { BatchFinished(AnyFailed); };
}

// A TProjectFile is built for each load on the window's project and menu. The tree, summary and
// busy state are refreshed whatever Load returns.
bool TMainPieces::TImpl::LoadProject(const std::string& Path) {
    TProjectFile File(W.Project(), W.Menu(), ProjectPrompts);
    File.OnLog = W.Log().FmtReceiver();
    File.SubtitleLanguage = W.Settings().Stt_default_language();
    // The preview lets go of the titles that are about to go.
    File.OnProjectReplacing = [this] {
        if (TMainPreviewWire* P = W.PreviewWire()) P->Panel()->TitlesRemoved();
    };
    File.OnProjectReplaced = [this] { W.Pieces().ProjectReset(); };
    const bool Loaded = File.Load(Path);
    W.Pieces().ProjectReset();
    W.UpdateSummary();
    W.UpdateBusyState();
    return Loaded;
}

// Hands the end of a batch to the window, which starts any pending automatic conversion.
void TMainPieces::TImpl::BatchFinished(bool) {
    W.BatchFinished();
}

void TMainPieces::Add(std::vector<std::string> Paths, int DropTitle) {
    if (!Impl->Adder) return;  // before the start-up: the filters are not filled yet
    Impl->Adder->Add(std::move(Paths), DropTitle);
}

// False before the start-up has made the adder.
bool TMainPieces::AddBusy() const { return Impl->Adder && Impl->Adder->Busy(); }

}  // namespace orv
