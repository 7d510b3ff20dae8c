// The convert action in the window: its boxes, its events and the window's busy state.
#include <QCoreApplication>
#include <QMetaObject>

#include "ui/main_window/F_TrevantoMain_WireAudio.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/widgets/U_QtText.h"
#include "ui/main_window/F_TrevantoMain_WirePreview.h"

namespace orv {

// Returns the answer of a question box titled with the translated "Overwriting folder"; the
// convert action goes on to overwrite only when this is true.
bool TWindowConvertPrompts::AskOverwrite(const std::string& Text) {
    return W_.Prompts().Question(W_.Translate("Overwriting folder"), Text, TPromptIcon::Question);
}
void TWindowConvertPrompts::ErrorBox(const std::string& Text) {
    W_.Prompts().Message("Orvandel", Text, TPromptIcon::Error);
}
void TWindowConvertPrompts::WarningBox(const std::string& Text) {
    W_.Prompts().Message("Orvandel", Text, TPromptIcon::Warning);
}
// Runs the main thread's pending events, queued calls from the worker included, while the convert
// action holds the main thread.
void TWindowConvertPrompts::ProcessEvents() { QCoreApplication::processEvents(); }

// The preview hears of the start before the window updates its own state.
void TWindowConvertListener::ConversionStarted() {
    if (TMainPreviewWire* P = W_.PreviewWire()) P->ConversionStarted();
    W_.ConversionStarted();
}
void TWindowConvertListener::ConversionProgress(int Value, const std::string& Caption, const std::string& TrayHint) {
    W_.ConversionProgress(Value, Caption, TrayHint);
}
void TWindowConvertListener::StatusText(const std::string& Text) { W_.ConversionStatusText(Text); }
void TWindowConvertListener::TitlesetChanged(int N) { W_.ConversionTitleset(N); }
// Order matters: the preview leaves its conversion mode and the window shows the result before the
// job moves on to copying sources, burning or ending.
void TWindowConvertListener::ConversionFinished(const TJobResult& Result) {
    if (TMainPreviewWire* P = W_.PreviewWire()) P->ConversionFinished();
    W_.ConversionFinished(Result);
    // The copy of the sources, burning or the end of the job.
    W_.ConversionJobNext(Result);
}

// Without a converter no action is made, and every TMainPieces call below then does nothing or
// returns its default (false, or Normal priority).
void TMainPieces::TImpl::CreateConvertAction() {
    if (!W.Converter()) return;
    // Calls from the worker reach the main thread as queued calls; nothing waits for them.
    auto Post = [this](std::function<void()> Call) {
        QMetaObject::invokeMethod(&W, std::move(Call), Qt::QueuedConnection);
    };
    Convert = std::make_unique<TConvertAction>(*W.Converter(), W.Project(), W.Menu(), W.Settings(), W.Params(),
                                               ConvertPrompts, ConvertListener, W.Log().FmtReceiver(),
                                               W.Translator(), Post);
    // These callbacks are read when the action calls them, so they see the window's state at that
    // moment, not at creation.
    Convert->ElapsedTime = [this] { return W.Etr().ElapsedTime(); };
    Convert->DecimalPoint = [] { return DecimalPoint(); };
    // The lists of files the command line named are the job's too.
    Convert->GivenFiles = [this] { return W.StartOptions().Lists; };
}

bool TMainPieces::StartConversion(bool Overwrite, int RequestedPriority, bool PreviewVisible) {
    if (!Impl->Convert) return false;
    // Audio playback from the tree is stopped before a conversion starts.
    if (TMainAudioWire* A = Impl->W.AudioWire()) A->Stop();
    TMainPreviewWire* P = Impl->W.PreviewWire();
    if (P) P->ConversionStarting();
    const bool Started = Impl->Convert->Start(Overwrite, RequestedPriority, PreviewVisible);
    // A failed start that left nothing converting takes the preview back out of the state
    // ConversionStarting put it in; if a conversion still runs, the preview is left as it is.
    if (!Started && P && !Impl->Convert->Converting()) P->ConversionFinished();
    return Started;
}
bool TMainPieces::ConversionRunning() const { return Impl->Convert && Impl->Convert->Converting(); }
// The preview is paused or resumed together with the conversion.
void TMainPieces::SetPaused(bool Paused) {
    if (TMainPreviewWire* P = Impl->W.PreviewWire()) P->SetPaused(Paused);
    if (Impl->Convert) Impl->Convert->SetPaused(Paused);
}
void TMainPieces::Abort() {
    if (Impl->Convert) Impl->Convert->Abort();
}
void TMainPieces::SetPriority(TThreadPriority P) {
    if (Impl->Convert) Impl->Convert->SetPriority(P);
}
TThreadPriority TMainPieces::Priority() const {
    return Impl->Convert ? Impl->Convert->Priority() : TThreadPriority::Normal;
}

}  // namespace orv
