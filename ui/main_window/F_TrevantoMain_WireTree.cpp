// The project tree in the window: its actions on the button bar and in the menus, its drops
// through the adding piece, its signals to the summary, the information panel and the
// priority menu. Every repaint of the tree happens on the main thread: the convert action
// posts the title-set changes, the adding piece calls back on the main thread.
#include <QAction>
#include <QMenu>

#include "engine/base/U_Format.h"
#include "ui/main_window/F_TrevantoMain_WireImpl.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"

namespace orv {

TWindowTreePrompts::TWindowTreePrompts(TFrm_TrevantoMain& W) : TProjectTreeQtPrompts(&W, W.Translator()), W_(W) {}

// The answer and the out-parameter come straight from the window's dialog; nothing is checked or
// changed here.
bool TWindowTreePrompts::ChapterTime(int& Seconds) { return W_.Dialogs().ChapterTime(Seconds); }
bool TWindowTreePrompts::Language(std::string& TwoLetterCode) { return W_.Dialogs().Language(TwoLetterCode); }
bool TWindowTreePrompts::Font(TTextFont& Font) { return W_.Dialogs().Font(Font); }
bool TWindowTreePrompts::EditStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) {
    return W_.Dialogs().SubtitleStyles(Styles, StyleName, SampleText);
}

// Warnings from the tree appear as a box titled "Orvandel" with the warning icon, through the
// window's prompts.
void TWindowTreePrompts::Warning(const std::string& Text) {
    W_.Prompts().Message("Orvandel", Text, TPromptIcon::Warning);
}

void TWindowTreePrompts::OpenWithShell(const std::string& Path) { W_.OpenWithDesktop(Path); }

// Every connection uses the window as its context object, so Qt drops them when the window is
// destroyed, and the slots run on the window's thread.
void TMainPieces::TImpl::CreateTree() {
    Tree = new TProjectTree(W.Project(), W.Menu(), W.Settings(), W.Translator());
    Tree->setObjectName("VtSegments");
    Tree->SetPrompts(&TreePrompts);
    // Dropped paths become UTF-8 strings through toStdString and go to the window's file adding,
    // with the title they were dropped on.
    QObject::connect(Tree, &TProjectTree::FilesDropped, &W, [this](QStringList Paths, int TitleIndex) {
        std::vector<std::string> List;
        for (const QString& P : Paths) List.push_back(P.toStdString());
        W.AddFiles(List, TitleIndex);
    });
    QObject::connect(Tree, &TProjectTree::SummaryChanged, &W, [this] { W.UpdateSummary(); });
    // Clearing the project also changes what may be done, so the busy state is recomputed along
    // with the summary.
    QObject::connect(Tree, &TProjectTree::ProjectCleared, &W, [this] {
        W.UpdateSummary();
        W.UpdateBusyState();
    });
    QObject::connect(Tree, &TProjectTree::CurrentTitleChanged, &W, [this](int TitleIndex) {
        W.ShowSourceDetails(TitleIndex);
        W.UpdateBusyState();
    });
    QObject::connect(Tree, &TProjectTree::PriorityMenuRequested, &W,
                     [this](QPoint GlobalPos) { W.PriorityMenu->popup(GlobalPos); });
    QObject::connect(Tree, &TProjectTree::AddSubtitleRequested, &W, [this](int TitleIndex) { AddSubtitleFiles(TitleIndex); });
    QObject::connect(Tree, &TProjectTree::PreviewToggleRequested, &W, [this] { W.TogglePreview(); });
    QObject::connect(Tree, &TProjectTree::OptionsRequested, &W, [this](int Page) { W.OptionsExecute(Page); });
    // This assignment replaces any OnChange handler set on the menu settings before, and it takes
    // no part in the Qt connections above.
    W.Menu().OnChange = [this](TObject*) {
        Tree->MenuSettingsChanged();
        W.UpdateSummary();
    };
}

// Nothing happens without an adder, with an index outside 0..Count()-1, or while converting, so
// the title cannot change under a running conversion.
void TMainPieces::TImpl::AddSubtitleFiles(int TitleIndex) {
    if (!Adder || TitleIndex < 0 || TitleIndex >= W.Project().Count() || W.Converting()) return;
    // The dialog starts in the folder of the title's first file.
    const std::vector<std::string> Chosen =
        W.Prompts().OpenFiles(W.Translate("Select a subtitle file"), BuildSubtitleFilter(W.SubtitleFilter()),
                              TDialogFolders::SubtitleFolder(W.Project()[TitleIndex]));
    // Only chosen paths that the subtitle filter matches are added: of two chosen files where only
    // one matches, one is added. With none added, the tree and summary are left untouched.
    bool Added = false;
    for (const std::string& Path : Chosen)
        if (W.SubtitleFilter().Matches(Path)) {
            Adder->AddSubtitleFile(W.Project()[TitleIndex], Path);
            Added = true;
        }
    if (!Added) return;
    Tree->TitleChanged(TitleIndex);
    W.UpdateSummary();
}

// These forwarders dereference the tree without a check, so they need CreateTree to have run
// first.
void TMainPieces::SetConverting(bool Converting) { Impl->Tree->SetConverting(Converting); }
void TMainPieces::SetCurrentTitleset(int N) { Impl->Tree->SetCurrentTitleset(N); }
int TMainPieces::CurrentTitle() const { return Impl->Tree->CurrentTitle(); }
void TMainPieces::ProjectReset() { Impl->Tree->ProjectReset(); }
void TMainPieces::TitleChanged(int TitleIndex) { Impl->Tree->TitleChanged(TitleIndex); }

TSummaryLines TMainPieces::Summary() const {
    const TSummaryTexts S = SummaryTexts(Impl->W.Project(), Impl->W.Translator());
    return {S.Segments, S.Duration, S.Status};
}

// An index outside the project gives SourceDetailsTexts a null title. Non-empty lines are joined
// with "\n", CRs are dropped from the stream list, and trailing newlines are cut: FileType "X", an
// empty Duration and Streams "a\r\nb\r\n" give "X\na\nb".
std::string TMainPieces::SourceDetails(int TitleIndex) const {
    TFrm_TrevantoMain& W = Impl->W;
    const TVideoSegmentstorage* Title =
        TitleIndex >= 0 && TitleIndex < W.Project().Count() ? &W.Project()[TitleIndex] : nullptr;
    const TSourceDetailsTexts D = SourceDetailsTexts(Title, W.Translator());
    std::string R;
    for (const std::string* Line : {&D.FileType, &D.Duration, &D.StreamCount, &D.AspectRatio, &D.AutomaticSize})
        if (!Line->empty()) R += *Line + "\n";
    // The streams stand one per line (CR LF between them in the texts).
    for (const char C : D.Streams)
        if (C != '\r') R += C;
    while (!R.empty() && R.back() == '\n') R.pop_back();
    return R;
}

// Looks the name up by string comparison; an unknown name yields nullptr, which callers must
// check.
QAction* TMainPieces::TreeAction(const char* Name) const {
    TProjectTree* T = Impl->Tree;
    const std::string N = Name;
    if (N == "ActRemoveSegment") return T->ActRemoveSegment;
    if (N == "ActMoveUp") return T->ActMoveUp;
    if (N == "ActMoveDown") return T->ActMoveDown;
    if (N == "ActExpandCollapse") return T->ActExpandCollapse;
    if (N == "ActNewProject") return T->ActNewProject;
    if (N == "ActAddChapter") return T->ActAddChapter;
    if (N == "ActRemoveChapter") return T->ActRemoveChapter;
    if (N == "ActRemoveStt") return T->ActRemoveStt;
    return nullptr;
}

}  // namespace orv
