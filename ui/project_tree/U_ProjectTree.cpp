/*
 * Shows the project as a tree of titles, the menu and their parts over TProjectTreeModel, and
 * turns mouse, key, context-menu and drag events into model calls and signals for the window. The
 * constructor makes the model, the actions and the delegate; UpdateActions recomputes which
 * actions are enabled after each selection, row or state change. Several fields are shared between
 * the handlers: CurrentRoot_ names the root row whose title the chapter and subtitle actions work
 * on, ContextNode_ the row of the last context menu, and PendingEdit_ with EditTimer_ carries a
 * click-to-edit across the double-click interval. Every handler that changes the project first
 * asks Model_->Converting() and does nothing while a conversion runs. Dialogs come from Prompts():
 * injected prompts when set, otherwise a Qt implementation made on first use.
 */
#include "ui/project_tree/U_ProjectTree.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QApplication>

#include <algorithm>
#include <climits>

#include "engine/base/U_Format.h"
#include "ui/main_window/U_DragDrop.h"
#include "ui/widgets/U_MinSecText.h"
#include "ui/project_tree/U_ProjectTreeChapters.h"
#include "ui/project_tree/U_ProjectTreeEditors.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"

namespace orv {

namespace {

using K = TProjectTreeModel;

// Row numbers from the root level down, so indexes compare in tree order.
std::vector<int> PathOf(QModelIndex I) {
    std::vector<int> P;
    // Each ancestor's row is put in front, so a row 2 under row 1 under root row 3 gives {3, 1,
    // 2}; vectors compare element by element, so {3} < {3, 1, 2} < {4} and a parent sorts before
    // its children.
    for (; I.isValid(); I = I.parent()) P.insert(P.begin(), I.row());
    return P;
}

}  // namespace

TProjectTree::TProjectTree(TVideo_segments_collection& Project, TMenuStorage& Menu, TTrevantoSettings& Settings,
                           TTranslate Translate, QWidget* Parent)
    : QTreeView(Parent), Project_(Project), Menu_(Menu), Settings_(Settings), Translate_(std::move(Translate)) {
    setObjectName(QStringLiteral("VTSegments"));
    // The model is a child of the view, so Qt deletes it along with the tree.
    Model_ = new TProjectTreeModel(Project_, Menu_, Translate_, this);
    CreateActions();  // before the model: setting it already reports a selection
    setModel(Model_);
    Delegate_ = new TProjectTreeDelegate(this);
    Delegate_->Translate = Translate_;
    // The prompts are looked up at each call, so prompts injected later with SetPrompts serve the
    // style dialog too.
    Delegate_->EditStyles = [this](TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) {
        return Prompts().EditStyles(Styles, StyleName, SampleText);
    };
    // Style names of the title's other rows follow an edit of its styles.
    connect(Delegate_, &TProjectTreeDelegate::StylesEdited, this, [this](const QModelIndex& Index) {
        const int Title = Model_->Ref(Index).Title;
        // Only a non-negative title number is synced.
        if (Title >= 0) Model_->SyncTitle(Title);
    });
    setItemDelegate(Delegate_);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click on the selected row edits it after the double-click time (below), F2 at once.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    EditTimer_ = new QTimer(this);
    EditTimer_->setSingleShot(true);
    connect(EditTimer_, &QTimer::timeout, this, [this] {
        // The edit opens only if the pressed row is still current, so a key move or a click
        // elsewhere during the wait cancels it.
        if (PendingEdit_.isValid() && PendingEdit_ == currentIndex()) OpenEditorOn(PendingEdit_);
    });
    setDragEnabled(true);
    setAcceptDrops(true);
    // Drops arrive at the scroll area's viewport, so it has to accept them as well as the view.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Title rows dragged inside the view are moved by dropEvent itself, which reports a copy so
    // nothing is removed twice.
    setDefaultDropAction(Qt::MoveAction);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(true);

    connect(Model_, &TProjectTreeModel::MenuPageRequested, this, &TProjectTree::MenuPageRequested);
    connect(Model_, &TProjectTreeModel::MenuPreviewChanged, this, &TProjectTree::MenuPreviewChanged);
    // Said once the editing that asked for the time is over, so no box opens inside an editor.
    connect(Model_, &TProjectTreeModel::ChapterOutsideTitle, this, &TProjectTree::WarnChapterOutsideTitle,
            Qt::QueuedConnection);
    // Inserted, removed or moved rows can change which actions apply to the selection.
    connect(Model_, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateActions(); });
    connect(Model_, &QAbstractItemModel::rowsInserted, this, [this] { UpdateActions(); });
    connect(Model_, &QAbstractItemModel::rowsMoved, this, [this] { UpdateActions(); });
    UpdateActions();
}

TProjectTree::~TProjectTree() = default;

std::string TProjectTree::Tr(const char* English) const { return TreeTr(Translate_, English); }

TProjectTreePrompts& TProjectTree::Prompts() {
    // Injected prompts win; otherwise the Qt prompts are made once and kept until SetTranslate
    // drops them.
    if (Prompts_) return *Prompts_;
    if (!QtPrompts_) QtPrompts_ = std::make_unique<TProjectTreeQtPrompts>(this, Translate_);
    return *QtPrompts_;
}

// The pointer is only stored, not owned; passing nullptr returns to the Qt prompts.
void TProjectTree::SetPrompts(TProjectTreePrompts* Prompts) { Prompts_ = Prompts; }

void TProjectTree::SetTranslate(TTranslate Translate) {
    Translate_ = std::move(Translate);
    Delegate_->Translate = Translate_;
    // Dropped so that the next Prompts() call makes a Qt prompts object with the new translation.
    QtPrompts_.reset();
    Model_->SetTranslate(Translate_);
    RetranslateActions();
}

// --- Actions ---

void TProjectTree::CreateActions() {
    // A null slot is for actions whose handlers need an argument; those are connected by a lambda
    // right after.
    auto Make = [this](void (TProjectTree::*Slot)()) {
        auto* A = new QAction(this);
        if (Slot) connect(A, &QAction::triggered, this, Slot);
        return A;
    };
    ActRemoveSegment = Make(&TProjectTree::RemoveSelected);
    ActRemoveSegment->setObjectName(QStringLiteral("ActRemoveSegment"));
    ActRemoveSegment->setShortcut(QKeySequence(Qt::Key_Delete));
    ActMoveUp = Make(nullptr);
    ActMoveUp->setObjectName(QStringLiteral("ActMoveUp"));
    ActMoveUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    connect(ActMoveUp, &QAction::triggered, this, [this] { MoveSelected(true); });
    ActMoveDown = Make(nullptr);
    ActMoveDown->setObjectName(QStringLiteral("ActMoveDown"));
    ActMoveDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    connect(ActMoveDown, &QAction::triggered, this, [this] { MoveSelected(false); });
    ActExpandCollapse = Make(&TProjectTree::ToggleExpandCollapse);
    ActExpandCollapse->setObjectName(QStringLiteral("ActExpandCollapse"));
    ActNewProject = Make(&TProjectTree::NewProject);
    ActNewProject->setObjectName(QStringLiteral("ActNewProject"));
    ActAddChapter = Make(&TProjectTree::AddChapter);
    ActAddChapter->setObjectName(QStringLiteral("ActAddChapter"));
    ActRemoveChapter = Make(&TProjectTree::RemoveChapters);
    ActRemoveChapter->setObjectName(QStringLiteral("ActRemoveChapter"));
    ActRemoveStt = Make(&TProjectTree::RemoveSubtitleFiles);
    ActRemoveStt->setObjectName(QStringLiteral("ActRemoveStt"));
    ActEditStt = Make(&TProjectTree::EditSubtitleFile);
    ActEditStt->setObjectName(QStringLiteral("ActEditStt"));
    ActPlayAudio = Make(&TProjectTree::PlayAudio);
    ActPlayAudio->setObjectName(QStringLiteral("ActPlayAudio"));
    ActChangeSttSettings = Make(nullptr);
    ActChangeSttSettings->setObjectName(QStringLiteral("ActChangeSttSettings"));
    connect(ActChangeSttSettings, &QAction::triggered, this, [this] { OpenEditorOn(ContextNode_); });
    ActSetLanguage = Make(nullptr);
    ActSetLanguage->setObjectName(QStringLiteral("ActSetLanguage"));
    connect(ActSetLanguage, &QAction::triggered, this, [this] { OpenEditorOn(ContextNode_); });
    // Each options action emits its own index, which is also its position in the Pages table of
    // RetranslateActions; the context menu emits 2, 6 and 7 in the same numbering (Chapters,
    // Subtitles, Audio).
    for (int i = 0; i < static_cast<int>(ActOptions.size()); ++i) {
        ActOptions[static_cast<std::size_t>(i)] = Make(nullptr);
        connect(ActOptions[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { emit OptionsRequested(i); });
    }
    // Kept so that closeEditor can give Delete back after edit has cleared it.
    RemoveShortcut_ = ActRemoveSegment->shortcut();
    // The keys work while the tree has the focus, whether or not the window shows the actions.
    addActions({ActRemoveSegment, ActMoveUp, ActMoveDown});
    RetranslateActions();
}

void TProjectTree::RetranslateActions() {
    auto Set = [this](QAction* A, const char* English) { A->setText(QString::fromStdString(Tr(English))); };
    Set(ActRemoveSegment, "Remove video file");
    Set(ActMoveUp, "Move video up");
    Set(ActMoveDown, "Move video down");
    Set(ActExpandCollapse, "Expand/Collapse tree");
    Set(ActNewProject, "New Project");
    Set(ActAddChapter, "Add Chapter");
    Set(ActRemoveChapter, "Remove Chapter");
    Set(ActRemoveStt, "Remove Subtitle channel");
    Set(ActEditStt, "Edit subtitles");
    // The label depends on AudioPlaying_, so SetAudioPlaying calls this again.
    Set(ActPlayAudio, AudioPlaying_ ? "Stop Audio" : "Play Audio");
    Set(ActChangeSttSettings, "Change settings for this subtitle");
    Set(ActSetLanguage, "Set Language");
    static constexpr const char* Pages[9] = {"General", "Language", "Chapters",  "Menu",    "TV Format",
                                             "Burning", "Subtitles", "Audio", "Encoding"};
    for (std::size_t i = 0; i < ActOptions.size(); ++i) Set(ActOptions[i], Pages[i]);
}

void TProjectTree::UpdateActions() {
    const bool Free = !Model_->Converting();
    const QModelIndexList Sel = SelectedInTreeOrder();
    const QModelIndex First = Sel.value(0);
    const K::TNodeRef R = Model_->Ref(First);
    // Only a top-level row (a title or the menu) first in the selection enables removal.
    const bool FirstIsRoot = First.isValid() && !First.parent().isValid();
    // The title row itself or a row exactly one level below a title enables moving; a chapter at
    // path {2, 1, 0} is two levels down and does not.
    const bool FirstUnderTitle =
        R.Kind == K::NK_TITLE || (First.parent().isValid() && !First.parent().parent().isValid() &&
                                  Model_->Ref(First.parent()).Kind == K::NK_TITLE);
    ActRemoveSegment->setEnabled(Free && FirstIsRoot);
    ActMoveUp->setEnabled(Free && FirstUnderTitle);
    ActMoveDown->setEnabled(Free && FirstUnderTitle);
    // The chapter and subtitle actions work on the current title: none without one.
    const bool HasTitle = CurrentTitle() >= 0;
    for (QAction* A : {ActAddChapter, ActRemoveChapter, ActRemoveStt}) A->setEnabled(Free && HasTitle);
    for (QAction* A : {ActNewProject, ActChangeSttSettings, ActSetLanguage}) A->setEnabled(Free);
    for (QAction* A : ActOptions) A->setEnabled(Free);
    // The editing and playing actions follow the row of the last context menu, not the selection.
    const K::TNodeRef C = Model_->Ref(ContextNode_);
    const TVideoSegmentstorage* T = Model_->TitleOf(ContextNode_);
    // The item number is checked against the file count before the file's format is read.
    ActEditStt->setEnabled(Free && C.Kind == K::NK_SUB_FILE && T && C.Item < T->External_Subts().Count() &&
                           IsTextSubtitle(T->External_Subts()[C.Item].Format));
    // A track the input leaves out has no sound to play.
    const Tsegment_stream* Track = C.Kind == K::NK_AUDIO && T ? T->AudioStream(C.Item) : nullptr;
    // While audio plays the action stays enabled, even during a conversion, so it can stop the
    // sound; otherwise it is off only when converting or when the context row is an audio track
    // marked LeftOut.
    ActPlayAudio->setEnabled(AudioPlaying_ || (Free && !(Track && Track->LeftOut)));
}

QModelIndexList TProjectTree::SelectedInTreeOrder() const {
    QModelIndexList L;
    // Without a model there is no selection model, and the list stays empty.
    if (!selectionModel()) return L;
    // selectedIndexes lists every selected cell; keeping column 0 counts each row once.
    for (const QModelIndex& I : selectionModel()->selectedIndexes())
        if (I.column() == 0) L << I;
    // The sort puts the topmost selected row first, which UpdateActions relies on for the first
    // row.
    std::sort(L.begin(), L.end(), [](const QModelIndex& A, const QModelIndex& B) { return PathOf(A) < PathOf(B); });
    return L;
}

std::vector<int> TProjectTree::SelectedTitlesToMove() const {
    // Selecting title 3 together with a group directly under it yields title 3 once, after the
    // sort and unique below.
    std::vector<int> Titles;
    for (const QModelIndex& I : SelectedInTreeOrder()) {
        const K::TNodeRef R = Model_->Ref(I);
        const bool DirectlyBelow = I.parent().isValid() && !I.parent().parent().isValid() &&
                                   Model_->Ref(I.parent()).Kind == K::NK_TITLE;
        // Rows whose title number finds no project title are skipped.
        if ((R.Kind == K::NK_TITLE || DirectlyBelow) && Model_->TitleOf(I)) Titles.push_back(R.Title);
    }
    std::sort(Titles.begin(), Titles.end());
    Titles.erase(std::unique(Titles.begin(), Titles.end()), Titles.end());
    return Titles;
}

// --- State from the window ---

bool TProjectTree::Converting() const { return Model_->Converting(); }

void TProjectTree::SetConverting(bool Converting) {
    // The model refuses first, so an editor that commits while it closes stores nothing.
    Model_->SetConverting(Converting);
    if (Converting) {
        // The open editor is closed with RevertModelCache so its unsaved text is dropped rather
        // than committed.
        if (QWidget* E = Delegate_->OpenEditor(); E && state() == QAbstractItemView::EditingState)
            closeEditor(E, QAbstractItemDelegate::RevertModelCache);
    }
    UpdateActions();
}

void TProjectTree::SetCurrentTitleset(int N) {
    // The driver announces title sets on its worker: the icons are repainted on this thread.
    if (QThread::currentThread() != thread()) {
        // The call is queued back onto the view's thread with N captured by value, and the worker
        // returns at once.
        QMetaObject::invokeMethod(this, [this, N] { SetCurrentTitleset(N); }, Qt::QueuedConnection);
        return;
    }
    Model_->SetCurrentTitleset(N);
}

void TProjectTree::ProjectReset() {
    // After the project is replaced the whole model is rebuilt, and the current title is announced
    // again because the root row may now be another one.
    Model_->Sync();
    UpdateActions();
    emit CurrentTitleChanged(CurrentTitle());
}

void TProjectTree::TitleChanged(int TitleIndex) {
    Model_->SyncTitle(TitleIndex);
    UpdateActions();
}

void TProjectTree::MenuSettingsChanged() {
    Model_->MenuChanged();
    UpdateActions();
}

void TProjectTree::SetAudioPlaying(bool Playing) {
    AudioPlaying_ = Playing;
    RetranslateActions();
    UpdateActions();
}

int TProjectTree::CurrentTitle() const {
    // CurrentRoot_ is a persistent index that turns invalid when its row goes away; then the root
    // of the current index is used.
    const QModelIndex Root = CurrentRoot_.isValid() ? QModelIndex(CurrentRoot_) : K::RootOf(currentIndex());
    const K::TNodeRef R = Model_->Ref(Root);
    // -1 when the root is the menu, invalid, or has no project title.
    return R.Kind == K::NK_TITLE && Model_->TitleOf(Root) ? R.Title : -1;
}

void TProjectTree::SetCurrentRoot(const QModelIndex& Index) {
    const QModelIndex Root = K::RootOf(Index);
    // Nothing is emitted when the root stays the same, so CurrentTitleChanged reports only real
    // changes.
    if (!Root.isValid() || Root == QModelIndex(CurrentRoot_)) return;
    CurrentRoot_ = Root;
    UpdateActions();
    emit CurrentTitleChanged(CurrentTitle());
}

// --- Mouse, keys and editing ---

void TProjectTree::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
    QTreeView::currentChanged(Current, Previous);
    if (Current.isValid()) SetCurrentRoot(Current);
}

void TProjectTree::selectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected) {
    QTreeView::selectionChanged(Selected, Deselected);
    UpdateActions();
    const QModelIndexList Sel = SelectedInTreeOrder();
    // Previews are requested only for a single selected row and never while converting.
    if (Sel.size() != 1 || Model_->Converting()) return;
    SetCurrentRoot(Sel[0]);
    const K::TNodeRef R = Model_->Ref(Sel[0]);
    if (R.Kind == K::NK_TITLE) emit TitlePreviewRequested(R.Title);
    if (R.Kind == K::NK_MENU) emit MenuPageRequested(0);
}

QModelIndex TProjectTree::ItemAt(const QPoint& Pos) const {
    // indexAt also answers for the expand arrow and the branch lines left of a row, which
    // only expand and collapse.
    const QModelIndex I = indexAt(Pos);
    return I.isValid() && visualRect(I).contains(Pos) ? I : QModelIndex();
}

void TProjectTree::mousePressEvent(QMouseEvent* Event) {
    PressPos_ = Event->position().toPoint();
    // Read before the base class handles the press, since that changes the current index and
    // selection; only a plain left click on a row already current and selected arms click-to-edit.
    const QModelIndex Pressed = ItemAt(PressPos_);
    PressOnSelected_ = Pressed.isValid() && Pressed == currentIndex() && selectionModel()->isSelected(Pressed) &&
                       Event->button() == Qt::LeftButton && Event->modifiers() == Qt::NoModifier;
    // Any edit still waiting from an earlier click is cancelled by a new press.
    EditTimer_->stop();
    QTreeView::mousePressEvent(Event);
    // Once the base press has made the row current, its root becomes the current root.
    const QModelIndex I = ItemAt(PressPos_);
    if (I.isValid()) SetCurrentRoot(I);
}

void TProjectTree::mouseReleaseEvent(QMouseEvent* Event) {
    QTreeView::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton || Model_->Converting()) return;
    const QPoint Pos = Event->position().toPoint();
    const QModelIndex I = ItemAt(Pos);
    // The release must fall on the same row as the press, and that row must be editable.
    if (PressOnSelected_ && I.isValid() && I == ItemAt(PressPos_) && (Model_->flags(I) & Qt::ItemIsEditable)) {
        // Unless a double-click follows.
        PendingEdit_ = I;
        // A double-click within this interval stops the timer in mouseDoubleClickEvent, so it
        // activates the row instead of editing it.
        EditTimer_->start(QApplication::doubleClickInterval());
    }
    PressOnSelected_ = false;
    const K::TNodeRef R = Model_->Ref(I);
    // Menu rows 1, 5 and 6 are those MenuButtonClicked handles: background picture, title font and
    // items font.
    if (R.Kind != K::NK_MENU_ROW || (R.Item != 1 && R.Item != 5 && R.Item != 6)) return;
    // The row's icon is its button.
    const QRect Row = visualRect(I);
    // The button spans the icon width plus 6 pixels from the row's left edge, 22 pixels with the
    // 16-pixel icons set above; press and release must both land in it.
    const QRect Button(Row.left(), Row.top(), iconSize().width() + 6, Row.height());
    if (Button.contains(Pos) && Button.contains(PressPos_)) MenuButtonClicked(R.Item);
}

void TProjectTree::mouseDoubleClickEvent(QMouseEvent* Event) {
    const QModelIndex I = ItemAt(Event->position().toPoint());
    EditTimer_->stop();
    QTreeView::mouseDoubleClickEvent(Event);  // expands or collapses the node
    if (I.isValid() && Event->button() == Qt::LeftButton) ActivateNode(I);
}

void TProjectTree::ActivateNode(const QModelIndex& Index) {
    // What a double-click does depends on the row's kind; menu and title rows toggle the preview.
    if (Model_->Converting() || !Index.isValid()) return;
    SetCurrentRoot(Index);
    const K::TNodeRef R = Model_->Ref(Index);
    TVideoSegmentstorage* T = Model_->TitleOf(Index);
    switch (R.Kind) {
        case K::NK_MENU:
        case K::NK_TITLE: emit PreviewToggleRequested(); return;
        case K::NK_MENU_ROW:
            if (R.Item == 0) {
                // The dialog edits a copy, so a cancel leaves the menu title as it was.
                std::string V = Menu_.title;
                if (!Prompts().InputText(Tr("Edit menu title"), Tr("Type the text that will appear as menu title"), V))
                    return;
                Model_->setData(Index, QString::fromStdString(V));
                emit MenuPageRequested(0);
            } else if (R.Item == 1 || R.Item == 5 || R.Item == 6) {
                MenuButtonClicked(R.Item);
            }
            return;
        case K::NK_GROUP:
            if (R.Group == TG_MENU_TEXT && T) {
                std::string V = T->friendly_name;
                if (Prompts().InputText(Tr("Edit menu entry"), Tr("Type the text that will appear in menu"), V))
                    Model_->SetFriendlyName(R.Title, V);
            }
            return;
        case K::NK_AUDIO:
            if (T && T->AudioStream(R.Item)) {
                std::string Code = T->AudioStream(R.Item)->language;
                if (Prompts().Language(Code)) Model_->setData(Index, QString::fromStdString(Code));
            }
            return;
        case K::NK_CHAPTER:
            if (T && R.Item < T->Chapters().Count()) {
                // Chapter starts are in milliseconds and the prompt works in whole seconds: 125500
                // ms gives 125 s, with the fraction dropped and the value capped at INT_MAX.
                int Seconds = static_cast<int>(std::min<std::int64_t>(T->Chapters()[R.Item].start / 1000, INT_MAX));
                // The model receives the new time in seconds, as a qlonglong.
                if (Prompts().ChapterTime(Seconds)) Model_->setData(Index, static_cast<qlonglong>(Seconds));
            }
            return;
        default: return;
    }
}

void TProjectTree::MenuButtonClicked(int Row) {
    // Row 0 opens the inline editor on the menu's first child; rows 1, 5 and 6 change the menu
    // through a dialog and end by notifying the model and the preview.
    if (Model_->Converting()) return;
    switch (Row) {
        case 0: {
            const QModelIndex M = Model_->MenuIndex();
            // No MenuChanged follows for row 0: the inline editor stores its own change.
            if (M.isValid()) OpenEditorOn(Model_->index(0, 0, M));
            return;
        }
        case 1: {
            std::string Path = Menu_.background;
            if (!Prompts().Picture(Path)) return;
            Menu_.background = Path;
            break;
        }
        case 5:
        case 6: {
            // The dialog edits a copy; the menu takes the font only when the dialog is accepted.
            TTextFont F = Row == 5 ? Menu_.Title_Font() : Menu_.Items_Font();
            if (!Prompts().Font(F)) return;
            if (Row == 5)
                Menu_.SetTitle_Font(F);
            else
                Menu_.SetItems_Font(F);
            break;
        }
        default: return;
    }
    // Reached only after a picture or font was accepted; a cancel or an unknown row has already
    // returned.
    Model_->MenuChanged();
    emit MenuPreviewChanged();
}

void TProjectTree::OpenEditorOn(const QModelIndex& Index) {
    // Does nothing while converting or for invalid or non-editable rows.
    if (Model_->Converting() || !Index.isValid() || !(Model_->flags(Index) & Qt::ItemIsEditable)) return;
    // The row is made current and scrolled into view first so the editor opens on a visible row.
    setCurrentIndex(Index);
    scrollTo(Index);
    // This one-argument form calls the virtual three-argument edit below, so the Delete shortcut
    // is lifted here too.
    QTreeView::edit(Index);
}

bool TProjectTree::edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) {
    if (Model_->Converting()) return false;
    const bool Editing = QTreeView::edit(Index, Trigger, Event);
    // Delete belongs to the editor while it is open.
    if (Editing && state() == QAbstractItemView::EditingState) ActRemoveSegment->setShortcut(QKeySequence());
    return Editing;
}

void TProjectTree::closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint Hint) {
    QTreeView::closeEditor(Editor, Hint);
    // Delete is given back after every close, whether the edit was committed or reverted.
    ActRemoveSegment->setShortcut(RemoveShortcut_);
}

// --- Context menus ---

void TProjectTree::contextMenuEvent(QContextMenuEvent* Event) {
    if (Model_->Converting()) {
        // While converting, the window shows its priority menu instead of a project menu.
        emit PriorityMenuRequested(Event->globalPos());
        return;
    }
    // indexAt, not ItemAt, so a right-click left of the text still targets the row.
    std::unique_ptr<QMenu> M = BuildContextMenu(indexAt(Event->pos()));
    if (M) M->exec(Event->globalPos());
}

std::unique_ptr<QMenu> TProjectTree::BuildContextMenu(const QModelIndex& Index) {
    // The context row and the action states are set before building, so the menu's enabled flags
    // below mirror the actions.
    ContextNode_ = Index;
    if (Index.isValid()) SetCurrentRoot(Index);
    UpdateActions();
    // Returns nullptr for invalid rows, during conversion, for rows without a title and for kinds
    // given no menu; the caller owns the menu otherwise.
    if (Model_->Converting() || !Index.isValid()) return nullptr;
    const K::TNodeRef R = Model_->Ref(Index);
    TVideoSegmentstorage* T = Model_->TitleOf(Index);
    if (!T) return nullptr;
    auto M = std::make_unique<QMenu>(this);
    // Adds a translated entry and connects its triggered signal to any callable Slot.
    auto Item = [this, &M](const char* English, auto Slot) {
        QAction* A = M->addAction(QString::fromStdString(Tr(English)));
        connect(A, &QAction::triggered, this, Slot);
        return A;
    };
    // Copied into the lambdas by value, since the entries fire after this function has returned.
    const int Title = R.Title;
    switch (R.Kind) {
        case K::NK_TITLE:
            Item("Video Preview", [this] { emit PreviewToggleRequested(); });
            Item("Remove Video File", [this] { RemoveSelected(); })->setEnabled(ActRemoveSegment->isEnabled());
            Item("Move Video Up", [this] { MoveSelected(true); })->setEnabled(ActMoveUp->isEnabled());
            Item("Move Video Down", [this] { MoveSelected(false); })->setEnabled(ActMoveDown->isEnabled());
            Item("Add Subtitle Channel", [this, Title] { emit AddSubtitleRequested(Title); });
            break;
        case K::NK_GROUP:
            if (R.Group == TG_SUBTITLES) {
                Item("Add Subtitle Channel", [this, Title] { emit AddSubtitleRequested(Title); });
                Item("Subtitles Options...", [this] { emit OptionsRequested(6); });
            } else if (R.Group == TG_CHAPTERS) {
                Item("Add Chapter", [this] { AddChapter(); });
                Item("Chapter Options...", [this] { emit OptionsRequested(2); });
            } else {
                return nullptr;
            }
            break;
        case K::NK_AUDIO:
            // The shared actions themselves are added; their handlers work on ContextNode_, set
            // above.
            M->addAction(ActSetLanguage);
            M->addAction(ActPlayAudio);
            Item("Audio Options ...", [this] { emit OptionsRequested(7); });
            break;
        case K::NK_SUB_FILE:
            Item("Edit Subtitles", [this] { EditSubtitleFile(); })->setEnabled(ActEditStt->isEnabled());
            Item("Remove Subtitle Channel", [this] { RemoveSubtitleFiles(); });
            break;
        case K::NK_CHAPTER:
            Item("Remove Chapter", [this] { RemoveChapters(); });
            Item("Add Chapter", [this] { AddChapter(); });
            Item("Chapters Options...", [this] { emit OptionsRequested(2); });
            break;
        case K::NK_SUB_INTERNAL_STREAM:
        case K::NK_SUB_FILE_STREAM: {
            // The renderer settings are enabled only for streams of a text subtitle file; internal
            // streams always get them disabled.
            const bool Text = R.Kind == K::NK_SUB_FILE_STREAM && R.Item < T->External_Subts().Count() &&
                              IsTextSubtitle(T->External_Subts()[R.Item].Format);
            Item("Change renderer settings", [this] { OpenEditorOn(ContextNode_); })->setEnabled(Text);
            // -1 marks a stream inside the video rather than in a subtitle file.
            const int File = R.Kind == K::NK_SUB_FILE_STREAM ? R.Item : -1;
            const int Stream = R.Sub;
            QAction* Default = M->addAction(QString::fromStdString(Tr("DVD Default subtitle")));
            Default->setCheckable(true);
            Default->setChecked(Model_->IsDefaultSubtitle(Index));
            // The entry's new checked state is passed as On, so choosing a checked default turns
            // it off.
            connect(Default, &QAction::triggered, this, [this, Title, File, Stream](bool On) {
                Model_->SetDefaultSubtitle(Title, File, Stream, On);
            });
            break;
        }
        default: return nullptr;
    }
    return M;
}

// --- What the actions do ---

void TProjectTree::RemoveSelected() {
    // Only selected top-level rows count: title rows are removed together and a selected menu row
    // hides the menu.
    if (Model_->Converting()) return;
    std::vector<int> Titles;
    bool Menu = false;
    for (const QModelIndex& I : SelectedInTreeOrder()) {
        if (I.parent().isValid()) continue;
        const K::TNodeRef R = Model_->Ref(I);
        if (R.Kind == K::NK_MENU) Menu = true;
        if (R.Kind == K::NK_TITLE) Titles.push_back(R.Title);
    }
    if (!Menu && Titles.empty()) return;
    // The preview is stopped before any title disappears under it.
    emit PreviewStopRequested();
    // Called even with an empty list when only the menu is selected.
    Model_->RemoveTitles(Titles);
    if (Menu) Model_->HideMenu();
    UpdateActions();
    emit SummaryChanged();
    emit CurrentTitleChanged(CurrentTitle());
}

// The selected titles move as one block past their neighbour; Before is the insertion position in
// numbering before the move. With titles {2, 3}, up gives Target 1 and Before 1; down with six
// titles gives Target 4 and Before 5, after title 4.
void TProjectTree::MoveSelected(bool Up) {
    if (Model_->Converting()) return;
    const std::vector<int> Titles = SelectedTitlesToMove();
    if (Titles.empty()) return;
    int Target = 0, Before = 0;
    if (Up) {
        // Above the first one is the menu or nothing: nothing moves.
        if (Titles.front() == 0) return;
        Target = Titles.front() - 1;
        Before = Target;
    } else {
        // The last title cannot move down.
        if (Titles.back() >= Project_.Count() - 1) return;
        Target = Titles.back() + 1;
        Before = Target + 1;
    }
    // Taken before the move so the persistent index follows the neighbour to its new row, which is
    // then scrolled into view.
    const QPersistentModelIndex TargetNode = Model_->TitleIndex(Target);
    if (!Model_->MoveTitles(Titles, Before)) return;
    if (TargetNode.isValid()) scrollTo(TargetNode);
    UpdateActions();
    emit SummaryChanged();
}

void TProjectTree::ToggleExpandCollapse() {
    // Flips the view's own flag, not the rows' actual state, and sets only the top-level rows.
    Expanded_ = !Expanded_;
    for (int Row = 0; Row < Model_->rowCount(); ++Row) setExpanded(Model_->index(Row, 0), Expanded_);
}

void TProjectTree::NewProject() {
    if (Model_->Converting()) return;
    emit PreviewStopRequested();
    Model_->ClearProject();
    // The root and context rows are reset so no action works on a row of the cleared project.
    CurrentRoot_ = QPersistentModelIndex();
    ContextNode_ = QPersistentModelIndex();
    UpdateActions();
    emit ProjectCleared();
    emit SummaryChanged();
    emit CurrentTitleChanged(-1);
}

void TProjectTree::AddChapter() {
    if (Model_->Converting()) return;
    const int Title = CurrentTitle();
    if (Title < 0) return;
    const TChapter_collection& C = Project_[Title].Chapters();
    // The title duration is in microseconds; chapter starts are compared in milliseconds.
    const std::int64_t TitleMs = TitleDurationUs(Project_[Title]) / 1000;
    // -1 when the title has no chapters yet.
    const std::int64_t LastMs = C.Count() > 0 ? C[C.Count() - 1].start : -1;
    int Seconds = static_cast<int>(
        std::clamp<std::int64_t>(ProposedChapterSeconds(LastMs, Settings_.Chap_Duration_Ms(), TitleMs), 0, INT_MAX));
    if (!Prompts().ChapterTime(Seconds)) return;
    // Done in 64 bits, since seconds near INT_MAX times 1000 overflow int.
    const std::int64_t Ms = static_cast<std::int64_t>(Seconds) * 1000;
    // A chapter at or past the end would be dropped from the disc without a word.
    if (!ChapterInsideTitle(Ms, TitleMs)) {
        WarnChapterOutsideTitle(Title);
        return;
    }
    Model_->AddChapter(Title, Ms);
}

void TProjectTree::WarnChapterOutsideTitle(int Title) {
    // The title number can arrive through the queued ChapterOutsideTitle signal, so it is checked
    // against the current count first.
    if (Title < 0 || Title >= Project_.Count()) return;
    const std::int64_t TitleMs = TitleDurationUs(Project_[Title]) / 1000;
    // Milliseconds become fractional seconds for the minutes and seconds text.
    Prompts().Warning(Format(Tr("A chapter must start before the end of its title (%s)."),
                             {SecondsToMinSecText(static_cast<double>(TitleMs) / 1000.0)}));
}

void TProjectTree::RemoveChapters() {
    // Only selected chapters of the current title are removed; chapters selected under other
    // titles are ignored.
    if (Model_->Converting()) return;
    const int Title = CurrentTitle();
    std::vector<int> Chapters;
    for (const QModelIndex& I : SelectedInTreeOrder()) {
        const K::TNodeRef R = Model_->Ref(I);
        if (R.Kind == K::NK_CHAPTER && R.Title == Title) Chapters.push_back(R.Item);
    }
    if (Title >= 0 && !Chapters.empty()) Model_->RemoveChapters(Title, Chapters);
}

void TProjectTree::RemoveSubtitleFiles() {
    // As with chapters, only selected subtitle files of the current title are removed.
    if (Model_->Converting()) return;
    const int Title = CurrentTitle();
    std::vector<int> Files;
    for (const QModelIndex& I : SelectedInTreeOrder()) {
        const K::TNodeRef R = Model_->Ref(I);
        if (R.Kind == K::NK_SUB_FILE && R.Title == Title) Files.push_back(R.Item);
    }
    if (Title >= 0 && !Files.empty()) Model_->RemoveSubtitleFiles(Title, Files);
}

void TProjectTree::EditSubtitleFile() {
    if (Model_->Converting()) return;
    const K::TNodeRef R = Model_->Ref(ContextNode_);
    const TVideoSegmentstorage* T = Model_->TitleOf(ContextNode_);
    // The context row must be a subtitle file whose item number lies inside the title's file list.
    if (R.Kind != K::NK_SUB_FILE || !T || R.Item >= T->External_Subts().Count()) return;
    const TExternal_Subt& F = T->External_Subts()[R.Item];
    if (IsTextSubtitle(F.Format)) Prompts().OpenWithShell(F.filename);
}

void TProjectTree::PlayAudio() {
    // While audio plays the action only stops it, even during a conversion; (-1, -1) asks for the
    // stop.
    if (AudioPlaying_) {
        emit PlayAudioRequested(-1, -1);  // stops what plays
        return;
    }
    if (Model_->Converting()) return;
    const K::TNodeRef R = Model_->Ref(ContextNode_);
    if (R.Kind == K::NK_AUDIO && Model_->TitleOf(ContextNode_)) emit PlayAudioRequested(R.Title, R.Item);
}

// --- Dragging ---

bool TProjectTree::DropTarget(const QPoint& Pos, int& TitleIndex) const {
    // Over empty space a file drop is allowed with TitleIndex -1; over the menu it is refused;
    // over a title's rows TitleIndex is that title when the model finds one.
    TitleIndex = -1;
    if (Model_->Converting()) return false;
    const QModelIndex I = indexAt(Pos);
    if (!I.isValid()) return true;
    const K::TNodeRef R = Model_->Ref(I);
    if (R.Kind == K::NK_MENU || R.Kind == K::NK_MENU_ROW) return false;
    TitleIndex = Model_->TitleOf(I) ? R.Title : -1;
    return true;
}

// Insertion position for dragged titles: empty space gives the end, the menu gives 0, a row under
// a title gives after that title, and on a title row the lower quarter gives after it.
int TProjectTree::MoveTargetAt(const QPoint& Pos) const {
    const QModelIndex I = indexAt(Pos);
    if (!I.isValid()) return Project_.Count();
    const K::TNodeRef R = Model_->Ref(I);
    if (R.Kind == K::NK_MENU || R.Kind == K::NK_MENU_ROW || R.Title < 0) return 0;
    if (R.Kind != K::NK_TITLE) return R.Title + 1;  // a row below a title counts as after it
    const QRect Rect = visualRect(I);
    // QRect::bottom() is top + height - 1, so a 20-pixel row at y 100 has bottom 119 and "after"
    // begins at y 114.
    const bool Below = Pos.y() >= Rect.bottom() - Rect.height() / 4;
    return Below ? R.Title + 1 : R.Title;
}

void TProjectTree::startDrag(Qt::DropActions Actions) {
    // No drag starts while converting.
    if (Model_->Converting()) return;
    QTreeView::startDrag(Actions);
}

void TProjectTree::dragEnterEvent(QDragEnterEvent* Event) {
    const QMimeData* M = Event->mimeData();
    // Title rows dragged from this view are always accepted; other drags only when they carry
    // URLs.
    const bool Ours = M && Event->source() == this && M->hasFormat(QString::fromLatin1(K::TitleRowsMimeType));
    if (Model_->Converting() || !M || (!Ours && !M->hasUrls())) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
}

void TProjectTree::dragMoveEvent(QDragMoveEvent* Event) {
    const QMimeData* M = Event->mimeData();
    const QPoint Pos = Event->position().toPoint();
    const bool Ours = M && Event->source() == this && M->hasFormat(QString::fromLatin1(K::TitleRowsMimeType));
    int Title = -1;
    // File drops over the menu rows are refused; the view's own title rows are accepted anywhere,
    // since MoveTargetAt finds a position for every point.
    const bool Accept = !Model_->Converting() && M && (Ours || (M->hasUrls() && DropTarget(Pos, Title)));
    if (Accept)
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TProjectTree::dropEvent(QDropEvent* Event) {
    const QMimeData* M = Event->mimeData();
    const QPoint Pos = Event->position().toPoint();
    if (Model_->Converting() || !M) {
        Event->ignore();
        return;
    }
    if (Event->source() == this && M->hasFormat(QString::fromLatin1(K::TitleRowsMimeType))) {
        std::vector<int> Titles;
        // The drag data is a comma-separated list of title numbers; parts that do not parse as
        // integers are skipped.
        for (const QByteArray& Part : M->data(QString::fromLatin1(K::TitleRowsMimeType)).split(',')) {
            bool Ok = false;
            const int T = Part.toInt(&Ok);
            if (Ok) Titles.push_back(T);
        }
        // The rows move here; the drag's source removes nothing afterwards.
        Event->setDropAction(Qt::CopyAction);
        Event->accept();
        // The block goes to the position under the drop point; actions and summary are updated
        // only when the model moved something.
        if (Model_->MoveTitles(Titles, MoveTargetAt(Pos))) {
            UpdateActions();
            emit SummaryChanged();
        }
        return;
    }
    int Title = -1;
    if (!M->hasUrls() || !DropTarget(Pos, Title)) {
        Event->ignore();
        return;
    }
    QStringList Paths;
    // The dropped URLs become paths; an empty result is still accepted but emits nothing.
    for (const std::string& P : ReadDroppedFiles(*M)) Paths << QString::fromStdString(P);
    Event->acceptProposedAction();
    if (!Paths.isEmpty()) emit FilesDropped(Paths, Title);
}

}  // namespace orv
