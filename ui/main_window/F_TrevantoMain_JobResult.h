// How a job (conversion, copy of the sources, burning) ended, in one place: the end-of-job
// box, the exit code of an automatic run and whoever reports the end read it from here.
#pragma once

#include <string>

#include "components/U_ExtensionFilter_Known.h"
#include "ui/main_window/F_TrevantoMain_Prompts.h"

namespace orv {

enum class TJobOutcome {
    Ok,         // the job did what it set out to do
    Failed,     // Reason: the first error's text (may be empty)
    Cancelled,  // the user cancelled it
    NotBurned,  // the DVD folder was made but not burned; Reason says why
};

struct TJobResult {
    TJobOutcome Outcome = TJobOutcome::Failed;
    std::string Reason;
    std::string DvdFolder;  // the folder that holds VIDEO_TS; empty when the job made none

    bool Succeeded() const { return Outcome == TJobOutcome::Ok; }
    static TJobResult Ok(std::string DvdFolder) { return {TJobOutcome::Ok, {}, std::move(DvdFolder)}; }
    static TJobResult Failed(std::string Reason) { return {TJobOutcome::Failed, std::move(Reason), {}}; }
    static TJobResult Cancelled() { return {TJobOutcome::Cancelled, {}, {}}; }
    static TJobResult NotBurned(std::string Reason, std::string DvdFolder) {
        return {TJobOutcome::NotBurned, std::move(Reason), std::move(DvdFolder)};
    }
};

// The end-of-job box: its text (translated), its icon, and whether it offers to open the
// DVD folder.
struct TJobBox {
    std::string Text;
    TPromptIcon Icon = TPromptIcon::Information;
    bool OffersFolder = false;
};
TJobBox JobResultBox(const TJobResult& Result, const TTranslate& Translate);

// The caption of the box's button that opens the DVD folder (untranslated).
inline constexpr const char* OpenFolderCaption = "Open folder";

}  // namespace orv
