/*
 * Builds one instance of each listed dialog of the main window at once, each given the window as
 * parent, and returns them owned by unique_ptrs so the caller decides how long they live.
 */
#include "ui/main_window/F_TrevantoMain_LangForms.h"

#include "ui/dialogs/F_About.h"
#include "ui/dialogs/F_AddChapter.h"
#include "ui/dialogs/F_AskForUpdatecheck.h"
#include "ui/dialogs/F_CheckMedia.h"
#include "ui/style_editor/F_Font.h"
#include "ui/dialogs/F_Movieduration.h"
#include "ui/options/F_Options.h"
#include "ui/dialogs/F_SelectLang.h"
#include "ui/dialogs/F_TimeEdit.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/style_editor/F_TypeSettings.h"

namespace orv {

// The list is fixed: a dialog not added here is never built by this function.
std::vector<std::unique_ptr<QWidget>> MakeReferenceForms(TFrm_TrevantoMain& Window) {
    std::vector<std::unique_ptr<QWidget>> Forms;
    Forms.push_back(std::make_unique<TFrm_CheckMedia>(&Window));
    // The options dialog is the only one that also takes the window's store, dereferenced from
    // Store().
    Forms.push_back(std::make_unique<TFrm_Options>(*Window.Store(), &Window));
    Forms.push_back(std::make_unique<TFrm_TimeEdit>(&Window));
    Forms.push_back(std::make_unique<TFrm_SearchUpdate>(&Window));
    Forms.push_back(std::make_unique<TFrm_About>(&Window));
    Forms.push_back(std::make_unique<TFrm_SelectLang>(&Window));
    Forms.push_back(std::make_unique<TFrm_MovieDuration>(&Window));
    Forms.push_back(std::make_unique<TFrm_AddChapter>(&Window));
    Forms.push_back(std::make_unique<TFrm_TypeSettings>(&Window));
    Forms.push_back(std::make_unique<TfrmFont>(&Window));
    return Forms;
}

}  // namespace orv
