// Documents, folders and addresses the window hands to the desktop ("Online Help", "Open Log
// file", the job's "Open folder", "Edit subtitles", the update site, the about box's link): the
// opener's end is taken when it comes, without holding the window, and a failure is said in the
// log with its reason.
#include "ui/main_window/F_TrevantoMain.h"

namespace orv {

void TFrm_TrevantoMain::OpenWithDesktop(const std::string& Target) {
    Opener_->Open(Target, [this, Target](const TShellOpenExit& E) {
        if (E.Failed()) Log_->Warning(DesktopOpenFailure(Translator(), Target, E));
    });
}

}  // namespace orv
