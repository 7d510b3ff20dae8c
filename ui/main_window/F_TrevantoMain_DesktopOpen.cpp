// Documents and addresses handed to the desktop ("Online Help", "Open Log file"): the
// opener's end is taken when it comes, without holding the window, and a failure is said
// with its reason.
#include <cstring>

#include "engine/base/U_Format.h"
#include "ui/main_window/F_TrevantoMain.h"

namespace orv {

namespace {

// Why the opener failed, in the window's language.
std::string OpenerFailureReason(const TFrm_TrevantoMain& W, const TShellOpenExit& E) {
    switch (E.Kind) {
        case TShellOpenExit::seNotStarted:
            return Format(W.Translate("the desktop's opener (xdg-open) could not be started: %s"),
                          {std::string(std::strerror(E.Code))});
        case TShellOpenExit::seSignalled:
            return Format(W.Translate("the desktop's opener was stopped by signal %d"), {E.Code});
        case TShellOpenExit::seFailed:
            switch (E.Code) {
                case 1: return W.Translate("the desktop's opener refused its arguments");
                case 2: return W.Translate("the file does not exist");
                case 3: return W.Translate("a program the desktop's opener needs is missing");
                case 4: return W.Translate("no program could open it");
                default: return Format(W.Translate("the desktop's opener ended with code %d"), {E.Code});
            }
        case TShellOpenExit::seOpened:
        case TShellOpenExit::seUnknown: break;
    }
    return {};
}

}  // namespace

void TFrm_TrevantoMain::OpenWithDesktop(const std::string& Target) {
    Opener_->Open(Target, [this, Target](const TShellOpenExit& E) {
        if (!E.Failed()) return;
        Log_->Warning(Format(Translate("\"%s\" could not be opened: %s"), {Target, OpenerFailureReason(*this, E)}));
    });
}

}  // namespace orv
