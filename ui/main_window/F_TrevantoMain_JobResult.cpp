/*
 * Turns a job result into the end-of-job box's text, its icon and whether it offers the DVD
 * folder, passing each fixed phrase through the optional translation callback.
 */
#include "ui/main_window/F_TrevantoMain_JobResult.h"

#include "engine/base/U_Format.h"

namespace orv {

namespace {

// If Translate tests false (unset), the English text is used as it is.
std::string Tx(const TTranslate& Translate, const std::string& English) {
    return Translate ? Translate(English) : English;
}

}  // namespace

TJobBox JobResultBox(const TJobResult& Result, const TTranslate& Translate) {
    TJobBox Box;
    // The folder line is appended only for Ok and NotBurned, and only when a folder path is known.
    const std::string FolderLine =
        Result.DvdFolder.empty() ? std::string() : "\r\n" + Format(Tx(Translate, "DVD folder: \"%s\""), {Result.DvdFolder});
    switch (Result.Outcome) {
    case TJobOutcome::Ok:
        Box.Text = Tx(Translate, "Operation complete.") + FolderLine;
        Box.Icon = TPromptIcon::Information;
        break;
    case TJobOutcome::Failed:
        // An empty Reason gives the generic failure text pointing to the log, instead of a
        // sentence ending in an empty reason.
        Box.Text = Result.Reason.empty()
                       ? Tx(Translate, "The operation failed.") + "\r\n" + Tx(Translate, "See the log for more details.")
                       : Format(Tx(Translate, "The operation failed: %s"), {Result.Reason});
        Box.Icon = TPromptIcon::Error;
        break;
    case TJobOutcome::Cancelled:
        Box.Text = Tx(Translate, "The operation was cancelled.");
        Box.Icon = TPromptIcon::Information;
        break;
    case TJobOutcome::NotBurned:
        Box.Text = Format(Tx(Translate, "The DVD folder was made but not burned: %s"), {Result.Reason}) + FolderLine;
        Box.Icon = TPromptIcon::Warning;
        break;
    }
    // Only outcomes that leave a folder, and only with a known path, offer to open it; e.g.
    // NotBurned with an empty DvdFolder offers nothing.
    Box.OffersFolder = !Result.DvdFolder.empty() &&
                       (Result.Outcome == TJobOutcome::Ok || Result.Outcome == TJobOutcome::NotBurned);
    return Box;
}

}  // namespace orv
