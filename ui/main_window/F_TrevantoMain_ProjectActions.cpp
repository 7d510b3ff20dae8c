// The window's project actions ("Save Project", "Load Project"), "Add Subtitle Channel", the
// settings menu with its nine pages, "Online Help", the tree's preview button, and the
// enabling of these actions.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>

#include <filesystem>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/base/Various_utils.h"
#include "ui/dialogs/F_About.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Themes.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/main_window/U_MainIcons.h"
#include "ui/widgets/U_QtText.h"

namespace orv {

namespace {

// The project files the dialogs list (the extension in any case: names on Linux keep theirs),
// captioned in the window's language.
std::string ProjectFilter(const TTranslate& Tr) {
    return Tr("Orvandel project") + "|*.Orvdoc;*.orvdoc;*.ORVDOC|" + Tr("All files") + "|*";
}

// The nine settings actions under the names the language files use, pages 0 to 8.
constexpr const char* SettingsActionNames[9] = {"ActSetGeneral",   "ActSetLanguage", "ActSetChapters",
                                                "ActSetAuthoring", "ActSetTvFormat", "ActSetBurning",
                                                "ActSetSubtitles", "ActSetAudio",    "ActSetEncoding"};

}  // namespace

void TFrm_TrevantoMain::CreateProjectActions() {
    DialogFolders_ = std::make_unique<TDialogFolders>(GetMyDocumentsFolder());
    Themes_ = std::make_unique<TStyleThemes>();

    auto Make = [this](const char* Name, const std::string& Text) {
        auto* A = new QAction(Q(Translate(Text)), this);
        A->setObjectName(Name);
        return A;
    };
    ActSaveProject = Make("ActSaveProject", "Save Project");
    ActSaveProject->setIcon(MainIcon(TMainIcon::Save));
    ActSaveProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(ActSaveProject, &QAction::triggered, this, [this] { ActSaveProjectExecute(); });
    ActLoadProject = Make("ActLoadProject", "Load Project");
    ActLoadProject->setIcon(MainIcon(TMainIcon::Load));
    ActLoadProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(ActLoadProject, &QAction::triggered, this, [this] { ActLoadProjectExecute(); });
    ActAddStt = Make("ActAddStt", "Add Subtitle Channel");
    connect(ActAddStt, &QAction::triggered, this, [this] { ActAddSttExecute(); });
    // The link it opens is its hint.
    ActOnlineHelp = Make("ActOnlineHelp", "Online Help");
    ActOnlineHelp->setShortcut(QKeySequence(Qt::Key_F1));
    ActOnlineHelp->setStatusTip(Q(OnlineHelpAddress()));
    connect(ActOnlineHelp, &QAction::triggered, this,
            [this] { OpenWithDesktop(ActOnlineHelp->statusTip().toStdString()); });
    // The actions work from the keyboard wherever the focus is in the window.
    addActions({ActSaveProject, ActLoadProject, ActOnlineHelp});

    BtTogglePreview = new QToolButton();
    BtTogglePreview->setObjectName("BtTogglePreview");
    BtTogglePreview->setIcon(MainIcon(TMainIcon::Preview));
    BtTogglePreview->setToolTip(Q(Translate("Toggle preview")));
    BtTogglePreview->setAutoRaise(true);
    connect(BtTogglePreview, &QToolButton::clicked, this, [this] { TogglePreview(); });

    if (TProjectTree* Tree = Pieces_->Impl->Tree)
        for (std::size_t i = 0; i < Tree->ActOptions.size(); ++i) Tree->ActOptions[i]->setObjectName(SettingsActionNames[i]);
}

void TFrm_TrevantoMain::CreateSettingsMenu() {
    TProjectTree* Tree = Pieces_->Impl->Tree;
    if (!Tree) return;
    QMenu* Settings = menuBar()->addMenu(Q(Translate("&Settings")));
    Settings->setObjectName("MnuSettings");
    for (QAction* A : Tree->ActOptions) Settings->addAction(A);
}

std::string TFrm_TrevantoMain::OnlineHelpAddress() const {
    // The README installed beside the program's other files (<prefix>/share/orvandel/doc).
    const std::string Readme = Settings_->ProgramFolder() + "/doc/README.md";
    std::error_code Ec;
    if (std::filesystem::is_regular_file(Readme, Ec))
        return std::filesystem::absolute(Readme, Ec).lexically_normal().string();
    return OrvandelWebsite;
}

void TFrm_TrevantoMain::UpdateProjectActions() {
    if (!ActSaveProject || !Pieces_) return;
    ActSaveProject->setEnabled(Project_.Count() > 0);
    ActLoadProject->setEnabled(!Converting_);
    ActAddStt->setEnabled(!Converting_ && Pieces_->CurrentTitle() >= 0);
}

void TFrm_TrevantoMain::ActSaveProjectExecute() {
    if (Project_.Count() == 0) return;
    const std::string Title = Translate("Save Project");
    std::string Folder = DialogFolders_->ProjectFolder(*Settings_);
    std::string Name = Project_.Project_Name() + ProjectFileExtension;
    std::string Target;
    for (;;) {
        const std::string Chosen = Prompts_->SaveFile(Title, ProjectFilter(Translator()), Folder, Name);
        if (Chosen.empty()) return;
        // The file written has the project extension, whatever the name chosen ends in: the
        // question is about that file.
        Target = UniChangeFileExt(Chosen, ProjectFileExtension);
        if (!UniFileExists(Target)) break;
        if (Prompts_->Question("Orvandel",
                               Format(Translate("File \"%s\" already exists."), {Target}) + "\r\n" +
                                   Translate("Do you want to replace it?"),
                               TPromptIcon::Question))
            break;
        Folder = UniExtractFileDir(Target, false);
        Name = UniExtractFileName(Target);
    }
    DialogFolders_->ProjectChosen(Target);
    // The project may have lost its titles while the dialog was open (a remote command).
    if (Project_.Count() == 0) return;
    TProjectFile File(Project_, Menu_, Pieces_->Impl->ProjectPrompts);
    File.OnLog = Log_->FmtReceiver();
    if (File.Save(Target))
        statusBar()->showMessage(Q(Format(Translate("Project \"%s\" saved."), {Target})));
    // The menu node shows the project's name.
    UpdateSummary();
}

void TFrm_TrevantoMain::ActLoadProjectExecute() {
    if (Converting_) return;
    const std::string Chosen = Prompts_->OpenFile(Translate("Load Project"), ProjectFilter(Translator()),
                                                  DialogFolders_->ProjectFolder(*Settings_),
                                                  Project_.Project_Name() + ProjectFileExtension);
    if (Chosen.empty()) return;
    DialogFolders_->ProjectChosen(Chosen);
    LoadProject(Chosen);
}

bool TFrm_TrevantoMain::LoadProject(const std::string& Path) {
    if (Converting_) return false;
    return Pieces_->Impl->LoadProject(Path);
}

void TFrm_TrevantoMain::ActAddSttExecute() {
    const int Title = Pieces_->CurrentTitle();
    if (Converting_ || Title < 0) return;
    Pieces_->Impl->AddSubtitleFiles(Title);
}

}  // namespace orv
