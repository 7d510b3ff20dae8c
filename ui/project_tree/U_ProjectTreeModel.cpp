/*
 * Mirrors the project's titles and the optional menu as a tree of TNode rows for a Qt view. Each
 * node stores only its kind, parent and row. RefOf recovers the title, group, item and sub indexes
 * from the chain of rows, and data and setData read and write the project through them. Shape
 * changes go through SyncRoot, SyncChildren or the explicit remove and move methods, which compare
 * the wanted kinds with the existing nodes and bracket every change with the matching begin/end
 * row calls. While Converting_ is set, flags drop editing, checking and dragging, setData refuses
 * writes, and title icons show progress through CurrentTitleset_.
 */
#include "ui/project_tree/U_ProjectTreeModel.h"

#include <QMimeData>

#include <algorithm>

#include "ui/project_tree/U_ProjectTreeChapters.h"
#include "ui/project_tree/U_ProjectTreeTexts.h"
#include "ui/widgets/U_QtText.h"

namespace orv {

// Row must equal the node's position in Parent->Children, because IndexOf passes it to
// createIndex. Renumber restores this after any insert or erase before the end. Each node owns its
// children, and model indexes point at them through internalPointer.
struct TProjectTreeModel::TNode {
    ENodeKind Kind = NK_NONE;
    TNode* Parent = nullptr;
    int Row = 0;
    std::vector<std::unique_ptr<TNode>> Children;

    void Renumber() {
        for (std::size_t i = 0; i < Children.size(); ++i) Children[i]->Row = static_cast<int>(i);
    }
};

namespace {

// With Descending set, the removal loops delete the highest index first, so lower indexes stay
// valid. For example, {3, 1, 3} becomes {3, 1}.
std::vector<int> SortedUnique(std::vector<int> V, bool Descending) {
    std::sort(V.begin(), V.end());
    V.erase(std::unique(V.begin(), V.end()), V.end());
    if (Descending) std::reverse(V.begin(), V.end());
    return V;
}

}  // namespace

TProjectTreeModel::TProjectTreeModel(TVideo_segments_collection& Project, TMenuStorage& Menu, TTranslate Translate,
                                     QObject* Parent)
    : QAbstractItemModel(Parent), Project_(Project), Menu_(Menu), Translate_(std::move(Translate)),
      Root_(std::make_unique<TNode>()) {
    // The first tree is built before any view is attached, so no row signals are needed.
    BuildChildren(*Root_);
}

TProjectTreeModel::~TProjectTreeModel() = default;

void TProjectTreeModel::SetTranslate(TTranslate Translate) {
    Translate_ = std::move(Translate);
    // Every row's text goes through Translate_, so the whole tree is repainted; its shape is
    // unchanged.
    RepaintSubtree(*Root_);
}

// --- Shape ---

TProjectTreeModel::TNode* TProjectTreeModel::NodeOf(const QModelIndex& Index) const {
    // An invalid or foreign index maps to Root_, so index and rowCount with QModelIndex() address
    // the top level.
    if (!Index.isValid() || Index.model() != this) return Root_.get();
    return static_cast<TNode*>(Index.internalPointer());
}

QModelIndex TProjectTreeModel::IndexOf(const TNode* Node) const {
    if (!Node || Node == Root_.get()) return QModelIndex();
    return createIndex(Node->Row, 0, const_cast<TNode*>(Node));
}

// Walks up to the root, then reads indexes from the chain. Title is the top row minus one when the
// menu holds row 0. Group is the second-level row, which is also Item for menu rows. For
// third-level rows, the internal-subtitles row gets -1, subtitle files shift down by one, and
// details streams follow the DetailsRowCount fixed rows. Example: with the menu shown, title node
// Row 2, group row 1 and an NK_SUB_FILE at row 3 give Title 1, Group 1 and Item 2.
TProjectTreeModel::TNodeRef TProjectTreeModel::RefOf(const TNode* Node) const {
    TNodeRef R;
    if (!Node || Node == Root_.get()) return R;
    std::vector<const TNode*> Chain;  // root level first
    for (const TNode* N = Node; N && N != Root_.get(); N = N->Parent) Chain.insert(Chain.begin(), N);
    const TNode* Top = Chain[0];
    if (Top->Kind == NK_TITLE) {
        const bool HasMenu = !Root_->Children.empty() && Root_->Children[0]->Kind == NK_MENU;
        R.Title = Top->Row - (HasMenu ? 1 : 0);
    }
    if (Chain.size() >= 2) {
        R.Group = Chain[1]->Row;
        if (Top->Kind == NK_MENU) R.Item = Chain[1]->Row;
    }
    if (Chain.size() >= 3) {
        const TNode* L2 = Chain[2];
        switch (L2->Kind) {
            case NK_SUB_INTERNAL: R.Item = -1; break;
            case NK_SUB_FILE: R.Item = L2->Row - 1; break;
            case NK_DETAILS_STREAM: R.Item = L2->Row - DetailsRowCount; break;
            default: R.Item = L2->Row; break;
        }
    }
    if (Chain.size() >= 4) R.Sub = Chain[3]->Row;
    R.Kind = Node->Kind;
    return R;
}

TProjectTreeModel::TNodeRef TProjectTreeModel::Ref(const QModelIndex& Index) const {
    if (!Index.isValid() || Index.model() != this) return TNodeRef();
    return RefOf(NodeOf(Index));
}

// Returns nullptr for any Title outside the project, so every caller checks before use.
TVideoSegmentstorage* TProjectTreeModel::TitleOf(const TNodeRef& R) const {
    if (R.Title < 0 || R.Title >= Project_.Count()) return nullptr;
    return &Project_[R.Title];
}

TVideoSegmentstorage* TProjectTreeModel::TitleOf(const QModelIndex& Index) const { return TitleOf(Ref(Index)); }

// The menu row exists only while the menu is present and there is at least one title.
bool TProjectTreeModel::MenuVisible() const { return Menu_.present() && Project_.Count() > 0; }

QModelIndex TProjectTreeModel::MenuIndex() const {
    if (Root_->Children.empty() || Root_->Children[0]->Kind != NK_MENU) return QModelIndex();
    return IndexOf(Root_->Children[0].get());
}

QModelIndex TProjectTreeModel::TitleIndex(int Title) const {
    const bool HasMenu = MenuIndex().isValid();
    // Title t sits at row t + 1 when the menu occupies row 0.
    const int Row = Title + (HasMenu ? 1 : 0);
    if (Title < 0 || Row >= static_cast<int>(Root_->Children.size())) return QModelIndex();
    return IndexOf(Root_->Children[static_cast<std::size_t>(Row)].get());
}

QModelIndex TProjectTreeModel::GroupIndex(int Title, int Group) const {
    const QModelIndex T = TitleIndex(Title);
    if (!T.isValid() || Group < 0 || Group >= rowCount(T)) return QModelIndex();
    return index(Group, 0, T);
}

QModelIndex TProjectTreeModel::RootOf(const QModelIndex& Index) {
    QModelIndex I = Index;
    while (I.isValid() && I.parent().isValid()) I = I.parent();
    return I;
}

// Lists the kinds of children the project data calls for, position by position. For subtitles,
// this is one internal row and then one row per external file. For details, it is the fixed rows
// and then one row per stream.
std::vector<TProjectTreeModel::ENodeKind> TProjectTreeModel::WantedChildren(const TNode& Node) const {
    std::vector<ENodeKind> W;
    if (&Node == Root_.get()) {
        if (MenuVisible()) W.push_back(NK_MENU);
        W.insert(W.end(), static_cast<std::size_t>(Project_.Count()), NK_TITLE);
        return W;
    }
    const TNodeRef R = RefOf(&Node);
    const TVideoSegmentstorage* T = TitleOf(R);
    switch (Node.Kind) {
        case NK_MENU: W.assign(MenuRowCount, NK_MENU_ROW); break;
        case NK_TITLE: W.assign(TitleGroupCount, NK_GROUP); break;
        case NK_GROUP:
            if (!T) break;
            switch (R.Group) {
                case TG_AUDIO: W.assign(static_cast<std::size_t>(T->AudioStreamCount()), NK_AUDIO); break;
                case TG_SUBTITLES:
                    W.push_back(NK_SUB_INTERNAL);
                    W.insert(W.end(), static_cast<std::size_t>(T->External_Subts().Count()), NK_SUB_FILE);
                    break;
                case TG_CHAPTERS: W.assign(static_cast<std::size_t>(T->Chapters().Count()), NK_CHAPTER); break;
                case TG_DETAILS:
                    W.assign(DetailsRowCount, NK_DETAILS_ROW);
                    W.insert(W.end(), static_cast<std::size_t>(T->Streams().Count()), NK_DETAILS_STREAM);
                    break;
                default: break;
            }
            break;
        case NK_SUB_INTERNAL:
            if (T) W.assign(static_cast<std::size_t>(T->SubtitleStreamCount()), NK_SUB_INTERNAL_STREAM);
            break;
        case NK_SUB_FILE:
            if (T && R.Item >= 0 && R.Item < T->External_Subts().Count())
                W.assign(static_cast<std::size_t>(T->External_Subts()[R.Item].Streams().Count()), NK_SUB_FILE_STREAM);
            break;
        default: break;
    }
    return W;
}

void TProjectTreeModel::BuildChildren(TNode& Node) {
    // Only for rows that no view knows yet.
    Node.Children.clear();
    for (ENodeKind K : WantedChildren(Node)) {
        auto C = std::make_unique<TNode>();
        C->Kind = K;
        C->Parent = &Node;
        C->Row = static_cast<int>(Node.Children.size());
        Node.Children.push_back(std::move(C));
        BuildChildren(*Node.Children.back());
    }
}

// An empty range (First > Last) does nothing, which happens when no stale rows remain.
void TProjectTreeModel::RemoveRows(TNode& Node, int First, int Last) {
    if (First > Last) return;
    beginRemoveRows(IndexOf(&Node), First, Last);
    Node.Children.erase(Node.Children.begin() + First, Node.Children.begin() + Last + 1);
    Node.Renumber();
    endRemoveRows();
}

// Keeps the longest prefix whose kinds match Wanted and removes everything after it. It then
// recurses into the kept rows, marks them changed, and appends new nodes for the rest. Example:
// existing [INTERNAL, FILE, FILE] and wanted [INTERNAL, FILE] give Same = 2, so row 2 is removed.
// Since only kinds are compared, only trailing rows go; the remove methods below take out the
// exact row before calling this.
void TProjectTreeModel::SyncChildren(TNode& Node) {
    const std::vector<ENodeKind> Wanted = WantedChildren(Node);
    std::size_t Same = 0;
    while (Same < Wanted.size() && Same < Node.Children.size() && Node.Children[Same]->Kind == Wanted[Same]) ++Same;
    RemoveRows(Node, static_cast<int>(Same), static_cast<int>(Node.Children.size()) - 1);
    for (std::size_t i = 0; i < Same; ++i) SyncChildren(*Node.Children[i]);
    // Kept rows may now show different data, so they are repainted.
    if (Same > 0) emit dataChanged(index(0, 0, IndexOf(&Node)), index(static_cast<int>(Same) - 1, 0, IndexOf(&Node)));
    if (Wanted.size() > Same) {
        // New nodes get their whole subtree built before endInsertRows, so the view sees them
        // complete.
        beginInsertRows(IndexOf(&Node), static_cast<int>(Same), static_cast<int>(Wanted.size()) - 1);
        for (std::size_t i = Same; i < Wanted.size(); ++i) {
            auto C = std::make_unique<TNode>();
            C->Kind = Wanted[i];
            C->Parent = &Node;
            C->Row = static_cast<int>(i);
            Node.Children.push_back(std::move(C));
            BuildChildren(*Node.Children.back());
        }
        endInsertRows();
    }
}

// The order matters. A menu that is no longer wanted is removed first, so Offset reflects the rows
// as they are. Title rows are then trimmed or appended at the end. A newly wanted menu is inserted
// at row 0 last, and Renumber shifts every title row by one.
void TProjectTreeModel::SyncRoot() {
    TNode& R = *Root_;
    // The menu row comes and goes at row 0 without touching the title rows.
    const bool HasMenu = !R.Children.empty() && R.Children[0]->Kind == NK_MENU;
    if (HasMenu && !MenuVisible()) RemoveRows(R, 0, 0);
    const int Offset = MenuIndex().isValid() ? 1 : 0;
    const int Titles = static_cast<int>(R.Children.size()) - Offset;
    // Example: menu plus 5 title rows (6 children) and 3 titles remove rows 4 to 5.
    if (Titles > Project_.Count()) RemoveRows(R, Offset + Project_.Count(), static_cast<int>(R.Children.size()) - 1);
    if (Titles < Project_.Count()) {
        beginInsertRows(QModelIndex(), static_cast<int>(R.Children.size()), Offset + Project_.Count() - 1);
        while (static_cast<int>(R.Children.size()) < Offset + Project_.Count()) {
            auto C = std::make_unique<TNode>();
            C->Kind = NK_TITLE;
            C->Parent = &R;
            C->Row = static_cast<int>(R.Children.size());
            R.Children.push_back(std::move(C));
            BuildChildren(*R.Children.back());
        }
        endInsertRows();
    }
    if (MenuVisible() && !MenuIndex().isValid()) {
        beginInsertRows(QModelIndex(), 0, 0);
        auto C = std::make_unique<TNode>();
        C->Kind = NK_MENU;
        C->Parent = &R;
        R.Children.insert(R.Children.begin(), std::move(C));
        R.Renumber();
        BuildChildren(*R.Children[0]);
        endInsertRows();
    }
}

// Brings the root in line first, then each top-level subtree, and finally repaints all top-level
// rows.
void TProjectTreeModel::Sync() {
    SyncRoot();
    for (auto& C : Root_->Children) SyncChildren(*C);
    if (!Root_->Children.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(Root_->Children.size()) - 1, 0));
}

// Resyncs one title's subtree; an unknown title is ignored.
void TProjectTreeModel::SyncTitle(int Title) {
    const QModelIndex T = TitleIndex(Title);
    if (!T.isValid()) return;
    SyncChildren(*NodeOf(T));
    emit dataChanged(T, T);
}

// Emits dataChanged for the node and its child range, recursing only into children that have
// children. Nothing changes shape.
void TProjectTreeModel::RepaintSubtree(const TNode& Node) {
    if (&Node != Root_.get()) emit dataChanged(IndexOf(&Node), IndexOf(&Node));
    if (Node.Children.empty()) return;
    const QModelIndex P = IndexOf(&Node);
    emit dataChanged(index(0, 0, P), index(static_cast<int>(Node.Children.size()) - 1, 0, P));
    for (const auto& C : Node.Children)
        if (!C->Children.empty()) RepaintSubtree(*C);
}

// --- QAbstractItemModel ---

QModelIndex TProjectTreeModel::index(int Row, int Column, const QModelIndex& Parent) const {
    // Only column 0 exists; rows past the children give an invalid index.
    if (Column != 0 || Row < 0) return QModelIndex();
    if (Parent.isValid() && Parent.column() != 0) return QModelIndex();
    const TNode* P = NodeOf(Parent);
    if (Row >= static_cast<int>(P->Children.size())) return QModelIndex();
    return createIndex(Row, 0, P->Children[static_cast<std::size_t>(Row)].get());
}

QModelIndex TProjectTreeModel::parent(const QModelIndex& Child) const {
    if (!Child.isValid()) return QModelIndex();
    // IndexOf maps Root_ to an invalid index, so top-level rows report no parent.
    return IndexOf(NodeOf(Child)->Parent);
}

int TProjectTreeModel::rowCount(const QModelIndex& Parent) const {
    if (Parent.isValid() && Parent.column() != 0) return 0;
    return static_cast<int>(NodeOf(Parent)->Children.size());
}

int TProjectTreeModel::columnCount(const QModelIndex&) const { return 1; }

QString TProjectTreeModel::Text(const TNodeRef& R) const {
    const TVideoSegmentstorage* T = TitleOf(R);
    // Menu rows need no title; every other kind shows nothing once its title is gone.
    switch (R.Kind) {
        case NK_MENU: return Q(MenuNodeText(Menu_, Translate_));
        case NK_MENU_ROW: return Q(MenuRowText(Menu_, R.Item, Translate_));
        default: break;
    }
    if (!T) return QString();
    switch (R.Kind) {
        case NK_TITLE: return Q(TitleNodeText(*T, Translate_));
        case NK_GROUP: return Q(TitleGroupText(*T, R.Group, Translate_));
        case NK_AUDIO: {
            const Tsegment_stream* S = T->AudioStream(R.Item);
            return S ? Q(AudioStreamText(*S, Translate_)) : QString();
        }
        case NK_SUB_INTERNAL: return Q(InternalSubtitlesRowText(*T, Translate_));
        case NK_SUB_FILE:
            return R.Item < T->External_Subts().Count() ? Q(ExternalFileRowText(T->External_Subts()[R.Item], Translate_))
                                                        : QString();
        case NK_SUB_INTERNAL_STREAM: return Q(InternalSubtitleStreamText(*T, R.Sub, Translate_));
        case NK_SUB_FILE_STREAM: return Q(ExternalSubtitleStreamText(*T, R.Item, R.Sub, Translate_));
        case NK_CHAPTER: return Q(ChapterText(T->Chapters(), R.Item, Translate_));
        case NK_DETAILS_ROW: return Q(DetailsRowText(*T, R.Item, Translate_));
        case NK_DETAILS_STREAM: return Q(DetailsRowText(*T, R.Item + DetailsRowCount, Translate_));
        default: return QString();
    }
}

// Menu row 0 (the menu title) is the only editable menu row. Titles and the menu-text group can be
// renamed only while the menu is visible. An external subtitle stream can be edited only when its
// file is a text subtitle format.
bool TProjectTreeModel::Editable(const TNodeRef& R) const {
    const TVideoSegmentstorage* T = TitleOf(R);
    switch (R.Kind) {
        case NK_MENU_ROW: return R.Item == 0;
        case NK_TITLE: return T && MenuVisible();
        case NK_GROUP: return T && R.Group == TG_MENU_TEXT && MenuVisible();
        case NK_AUDIO: return T && T->AudioStream(R.Item);
        case NK_CHAPTER: return T && R.Item < T->Chapters().Count();
        case NK_DETAILS_STREAM: return T && R.Item < T->Streams().Count();
        case NK_SUB_FILE_STREAM:
            return T && R.Item < T->External_Subts().Count() && IsTextSubtitle(T->External_Subts()[R.Item].Format) &&
                   R.Sub < T->External_Subts()[R.Item].Streams().Count();
        default: return false;
    }
}

bool TProjectTreeModel::Checkable(const TNodeRef& R) const {
    const TVideoSegmentstorage* T = TitleOf(R);
    switch (R.Kind) {
        // Menu rows 2, 3 and 4 are the auto_play, loop_playback and sequential_play toggles that
        // CheckValue and WriteCheck use.
        case NK_MENU_ROW: return R.Item >= 2 && R.Item <= 4;
        // A stream the input leaves out has no box: no choice would bring it onto the disc.
        case NK_AUDIO: return T && T->AudioStream(R.Item) && !T->AudioStream(R.Item)->LeftOut;
        case NK_SUB_INTERNAL_STREAM: return T && T->SubtitleStream(R.Sub) && !T->SubtitleStream(R.Sub)->LeftOut;
        case NK_SUB_FILE_STREAM:
            return T && R.Item < T->External_Subts().Count() && R.Sub < T->External_Subts()[R.Item].Streams().Count();
        default: return false;
    }
}

QVariant TProjectTreeModel::CheckValue(const TNodeRef& R) const {
    // An empty value shows no box at all. For streams, a tick means the stream is not discarded.
    if (!Checkable(R)) return QVariant();
    const TVideoSegmentstorage* T = TitleOf(R);
    bool On = false;
    switch (R.Kind) {
        case NK_MENU_ROW:
            On = R.Item == 2 ? Menu_.auto_play : R.Item == 3 ? Menu_.loop_playback : Menu_.sequential_play;
            break;
        case NK_AUDIO: On = !T->AudioStream(R.Item)->discard; break;
        case NK_SUB_INTERNAL_STREAM: On = !T->SubtitleStream(R.Sub)->discard; break;
        case NK_SUB_FILE_STREAM: On = !T->External_Subts()[R.Item].Streams()[R.Sub].Discard; break;
        default: break;
    }
    return static_cast<int>(On ? Qt::Checked : Qt::Unchecked);
}

// Chapters are edited in whole seconds, truncated: a start of 90500 ms gives 90. Stream offsets
// are clamped to MinStreamOffsetMs..MaxStreamOffsetMs. A text subtitle stream gives a list of its
// language and then its style. Any other kind falls back to the display text.
QVariant TProjectTreeModel::EditValue(const TNodeRef& R) const {
    const TVideoSegmentstorage* T = TitleOf(R);
    switch (R.Kind) {
        case NK_MENU_ROW:
            if (R.Item == 0) return Q(Menu_.title);
            break;
        case NK_TITLE:
            if (T) return Q(T->friendly_name);
            break;
        case NK_GROUP:
            if (T && R.Group == TG_MENU_TEXT) return Q(T->friendly_name);
            break;
        case NK_AUDIO:
            if (T && T->AudioStream(R.Item)) return Q(T->AudioStream(R.Item)->language);
            break;
        case NK_CHAPTER:
            if (T && R.Item < T->Chapters().Count())
                return static_cast<qlonglong>(T->Chapters()[R.Item].start / 1000);
            break;
        case NK_DETAILS_STREAM:
            if (T && R.Item < T->Streams().Count())
                return static_cast<qlonglong>(std::clamp<std::int64_t>(StreamOffsetMs(T->Streams()[R.Item]),
                                                                        MinStreamOffsetMs, MaxStreamOffsetMs));
            break;
        case NK_SUB_FILE_STREAM:
            if (Editable(R)) {
                const TExternal_Subt_Stream& S = T->External_Subts()[R.Item].Streams()[R.Sub];
                return QStringList{Q(S.language), Q(S.Style)};
            }
            break;
        default: break;
    }
    return Text(R);
}

// Icons are created once per kind in Icons_ and shared by all rows. During conversion,
// CurrentTitleset_ counts title sets from 1, and 0 means the closing menus. Example: with 3,
// titles 0 and 1 are done, title 2 is converting and later ones wait. At -1, before any title set,
// every title waits.
QIcon TProjectTreeModel::Icon(const TNodeRef& R) const {
    ETreeIcon Which = TI_COUNT;
    switch (R.Kind) {
        case NK_MENU: Which = TI_MENU; break;
        case NK_MENU_ROW:
            if (R.Item == 1) Which = TI_BACKGROUND;
            if (R.Item == 5 || R.Item == 6) Which = TI_FONT;
            break;
        case NK_TITLE:
            if (!Converting_)
                Which = TI_TITLE;
            else if (CurrentTitleset_ == 0 || (CurrentTitleset_ > 0 && R.Title + 1 < CurrentTitleset_))
                Which = TI_TITLE_DONE;  // the menus after the title sets
            else if (R.Title + 1 == CurrentTitleset_)
                Which = TI_TITLE_CONVERTING;
            else
                Which = TI_TITLE_WAITING;
            break;
        case NK_GROUP: {
            // Indexed by the group row; a group outside the range gets no icon.
            static constexpr ETreeIcon Groups[TitleGroupCount] = {TI_AUDIO, TI_SUBTITLES, TI_CHAPTERS, TI_MENU_TEXT,
                                                                  TI_DETAILS};
            if (R.Group >= 0 && R.Group < TitleGroupCount) Which = Groups[R.Group];
            break;
        }
        default: break;
    }
    if (Which == TI_COUNT) return QIcon();
    QIcon& I = Icons_[static_cast<std::size_t>(Which)];
    if (I.isNull()) I = TreeIcon(Which);
    return I;
}

QVariant TProjectTreeModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.model() != this) return QVariant();
    const TNodeRef R = Ref(Index);
    switch (Role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return Text(R);
        case Qt::EditRole: return EditValue(R);
        case Qt::CheckStateRole: return CheckValue(R);
        case Qt::DecorationRole: {
            QIcon I = Icon(R);
            return I.isNull() ? QVariant() : QVariant(I);
        }
        case NodeKindRole: return static_cast<int>(R.Kind);
        case TitleIndexRole: return R.Title;
        // Reads the title's style list with GetItem until it returns null.
        case StyleNamesRole: {
            QStringList Names;
            if (const TVideoSegmentstorage* T = TitleOf(R)) {
                const TTypeSettingList& L = T->External_Subts().type_setting_list();
                for (int i = 0; L.GetItem(i); ++i) Names << Q(L.GetItem(i)->Name());
            }
            return Names;
        }
        default: return QVariant();
    }
}

Qt::ItemFlags TProjectTreeModel::flags(const QModelIndex& Index) const {
    // The empty area accepts drops unless a conversion is running.
    if (!Index.isValid()) return Converting_ ? Qt::NoItemFlags : Qt::ItemIsDropEnabled;
    const TNodeRef R = Ref(Index);
    Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // While converting, rows can only be selected.
    if (Converting_) return F;
    if (Editable(R)) F |= Qt::ItemIsEditable;
    if (Checkable(R)) F |= Qt::ItemIsUserCheckable;
    if (R.Kind == NK_TITLE) F |= Qt::ItemIsDragEnabled;
    if (R.Kind != NK_MENU && R.Kind != NK_MENU_ROW) F |= Qt::ItemIsDropEnabled;
    return F;
}

// Callers check Checkable first, which guarantees that T and the stream exist. Checked clears
// discard.
bool TProjectTreeModel::WriteCheck(const TNodeRef& R, bool On) {
    TVideoSegmentstorage* T = TitleOf(R);
    switch (R.Kind) {
        case NK_MENU_ROW:
            (R.Item == 2 ? Menu_.auto_play : R.Item == 3 ? Menu_.loop_playback : Menu_.sequential_play) = On;
            return true;
        case NK_AUDIO: T->AudioStream(R.Item)->discard = !On; return true;
        case NK_SUB_INTERNAL_STREAM: T->SubtitleStream(R.Sub)->discard = !On; return true;
        case NK_SUB_FILE_STREAM: T->External_Subts()[R.Item].Streams()[R.Sub].Discard = !On; return true;
        default: return false;
    }
}

bool TProjectTreeModel::WriteEdit(const QModelIndex& Index, const TNodeRef& R, const QVariant& Value) {
    TVideoSegmentstorage* T = TitleOf(R);
    const std::string S = Value.toString().toStdString();
    switch (R.Kind) {
        // Only menu row 0 is editable, so this is the menu title. The menu node's text and the
        // preview are refreshed too.
        case NK_MENU_ROW:
            Menu_.title = S;
            emit dataChanged(Index, Index);
            emit dataChanged(MenuIndex(), MenuIndex());
            emit MenuPreviewChanged();
            return true;
        case NK_TITLE:
        case NK_GROUP:
            // An empty name would leave the title without a menu entry: the old name stays.
            if (S.find_first_not_of(" \t") == std::string::npos) return false;
            // SetFriendlyName refreshes both the title row and its menu-text row.
            SetFriendlyName(R.Title, S);
            return true;
        case NK_AUDIO:
            T->AudioStream(R.Item)->language = S;
            emit dataChanged(Index, Index);
            return true;
        case NK_CHAPTER: {
            bool Ok = false;
            const qlonglong Seconds = Value.toLongLong(&Ok);
            // A start of zero or below is refused.
            if (!Ok || Seconds <= 0) return false;
            const std::int64_t Ms = static_cast<std::int64_t>(Seconds) * 1000;
            // A chapter at or past the end would be dropped from the disc without a word. A
            // chapter committed unchanged is not refused (it may lie past an end measured later).
            if (Seconds != T->Chapters()[R.Item].start / 1000 && !ChapterInsideTitle(Ms, TitleDurationUs(*T) / 1000)) {
                emit ChapterOutsideTitle(R.Title);
                return false;
            }
            // All chapter rows are repainted after the move, since they all read the collection
            // MoveTo changed.
            T->Chapters().MoveTo(R.Item, Ms);
            RepaintSubtree(*NodeOf(GroupIndex(R.Title, TG_CHAPTERS)));
            return true;
        }
        case NK_DETAILS_STREAM: {
            bool Ok = false;
            const qlonglong Ms = Value.toLongLong(&Ok);
            if (!Ok) return false;
            Tsegment_stream& St = T->Streams()[R.Item];
            // The offset goes back into the stream's delay through StreamDelayForOffset, the
            // counterpart of the StreamOffsetMs read in EditValue.
            St.delay = StreamDelayForOffset(St, Ms);
            emit dataChanged(Index, Index);
            return true;
        }
        case NK_SUB_FILE_STREAM: {
            // The language is required; the style is taken only when a second item is present.
            const QStringList L = Value.toStringList();
            if (L.isEmpty()) return false;
            TExternal_Subt_Stream& St = T->External_Subts()[R.Item].Streams()[R.Sub];
            St.language = L[0].toStdString();
            if (L.size() >= 2) St.Style = L[1].toStdString();
            RepaintSubtree(*NodeOf(GroupIndex(R.Title, TG_SUBTITLES)));
            return true;
        }
        default: return false;
    }
}

bool TProjectTreeModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    // Nothing is written while converting.
    if (Converting_ || !Index.isValid() || Index.model() != this) return false;
    const TNodeRef R = Ref(Index);
    if (Role == Qt::CheckStateRole) {
        if (!Checkable(R)) return false;
        const bool On = Value.toInt() == Qt::Checked;
        if (!WriteCheck(R, On)) return false;
        emit dataChanged(Index, Index, {Qt::CheckStateRole});
        return true;
    }
    // WriteEdit emits its own change signals, which can be wider than this row.
    if (Role == Qt::EditRole) return Editable(R) && WriteEdit(Index, R, Value);
    return false;
}

QStringList TProjectTreeModel::mimeTypes() const { return {QString::fromLatin1(TitleRowsMimeType)}; }

// Writes the title numbers joined by commas, for example "0,2"; rows that are not titles are
// skipped. With no titles it returns nullptr, and the view then starts no drag.
QMimeData* TProjectTreeModel::mimeData(const QModelIndexList& Indexes) const {
    QStringList Titles;
    for (const QModelIndex& I : Indexes) {
        const TNodeRef R = Ref(I);
        if (R.Kind == NK_TITLE && TitleOf(R)) Titles << QString::number(R.Title);
    }
    if (Titles.isEmpty()) return nullptr;
    auto* M = new QMimeData();
    M->setData(QString::fromLatin1(TitleRowsMimeType), Titles.join(QLatin1Char(',')).toLatin1());
    return M;
}

// Drops may move or copy, but drags out of the tree are always moves.
Qt::DropActions TProjectTreeModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }
Qt::DropActions TProjectTreeModel::supportedDragActions() const { return Qt::MoveAction; }

// --- Converting ---

void TProjectTreeModel::SetConverting(bool Converting) {
    if (Converting == Converting_) return;
    Converting_ = Converting;
    CurrentTitleset_ = -1;
    Sync();
}

void TProjectTreeModel::SetCurrentTitleset(int N) {
    // The menus are made first (so that the titles share what they leave of the target)
    // and again at the end when titles were left out: every title waits before the first
    // title set and is done after the last.
    if (N == 0 && CurrentTitleset_ < 0) return;
    CurrentTitleset_ = N;
    // Only the top-level icons change.
    if (!Root_->Children.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(Root_->Children.size()) - 1, 0), {Qt::DecorationRole});
}

// --- Changes made through the tree ---

void TProjectTreeModel::RemoveTitles(std::vector<int> Titles) {
    // Descending order keeps the indexes of titles not yet removed valid. The final Sync also
    // drops the menu row once the last title is gone.
    for (int T : SortedUnique(std::move(Titles), true)) {
        const QModelIndex I = TitleIndex(T);
        if (!I.isValid() || T >= Project_.Count()) continue;
        beginRemoveRows(QModelIndex(), I.row(), I.row());
        Project_.Delete(T);
        Root_->Children.erase(Root_->Children.begin() + I.row());
        Root_->Renumber();
        endRemoveRows();
    }
    Sync();
}

// With the menu absent, SyncRoot removes row 0.
void TProjectTreeModel::HideMenu() {
    Menu_.Setpresent(false);
    SyncRoot();
}

void TProjectTreeModel::MenuChanged() {
    SyncRoot();
    // The menu row may have appeared or vanished in SyncRoot; if it is shown, its texts are
    // refreshed.
    if (const QModelIndex M = MenuIndex(); M.isValid()) RepaintSubtree(*NodeOf(M));
    for (int T = 0; T < Project_.Count(); ++T) {
        // The title rows and menu-text rows are editable only while the menu is shown.
        const QModelIndex TI = TitleIndex(T);
        if (TI.isValid()) emit dataChanged(TI, TI);
    }
}

void TProjectTreeModel::ClearProject() {
    Project_.Clear();
    Sync();
}

// Invalid and duplicate titles are dropped, and false means nothing moved. Example: N = 5, Titles
// {1, 3} and Before 4 give Rest {0, 2, 4}. At is 2, so Order is {0, 2, 1, 3, 4}: one move, of row
// 2 up to row 1.
bool TProjectTreeModel::MoveTitles(std::vector<int> Titles, int Before) {
    const int N = Project_.Count();
    Titles = SortedUnique(std::move(Titles), false);
    Titles.erase(std::remove_if(Titles.begin(), Titles.end(), [N](int T) { return T < 0 || T >= N; }), Titles.end());
    if (Titles.empty()) return false;
    Before = std::clamp(Before, 0, N);
    // The new order: the other titles, with the moved ones in their order where Before was.
    std::vector<int> Rest, Order;
    for (int T = 0; T < N; ++T)
        if (!std::binary_search(Titles.begin(), Titles.end(), T)) Rest.push_back(T);
    const auto At = std::count_if(Rest.begin(), Rest.end(), [Before](int T) { return T < Before; });
    Order.assign(Rest.begin(), Rest.begin() + At);
    Order.insert(Order.end(), Titles.begin(), Titles.end());
    Order.insert(Order.end(), Rest.begin() + At, Rest.end());
    bool Moved = false;
    for (int i = 0; i < N; ++i) Moved = Moved || Order[static_cast<std::size_t>(i)] != i;
    if (!Moved) return false;

    const std::string Name = Project_.Project_Name();  // a derived name becomes the stored one
    // Current tracks which original title sits at each position, so each wanted title can be found
    // after earlier moves.
    std::vector<int> Current(static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) Current[static_cast<std::size_t>(i)] = i;
    const int Offset = MenuIndex().isValid() ? 1 : 0;
    for (int i = 0; i < N; ++i) {
        const int From = static_cast<int>(std::find(Current.begin(), Current.end(), Order[static_cast<std::size_t>(i)]) -
                                          Current.begin());
        if (From == i) continue;
        // From > i: the rows before i are already in place.
        beginMoveRows(QModelIndex(), From + Offset, From + Offset, QModelIndex(), i + Offset);
        Project_.MoveTitle(From, i);
        auto Node = std::move(Root_->Children[static_cast<std::size_t>(From + Offset)]);
        Root_->Children.erase(Root_->Children.begin() + From + Offset);
        Root_->Children.insert(Root_->Children.begin() + i + Offset, std::move(Node));
        Root_->Renumber();
        const int Moving = Current[static_cast<std::size_t>(From)];
        Current.erase(Current.begin() + From);
        Current.insert(Current.begin() + i, Moving);
        endMoveRows();
    }
    // The name read before the moves is stored back, so it does not change with the title order.
    Project_.SetProject_Name(Name);
    return true;
}

// Returns the new chapter's position, or -1 for an unknown title or when AddAt refuses.
// SyncChildren appends the extra row at the end, and the repaint then corrects the texts of every
// chapter row.
int TProjectTreeModel::AddChapter(int Title, std::int64_t StartMs) {
    if (Title < 0 || Title >= Project_.Count()) return -1;
    const int At = Project_[Title].Chapters().AddAt(StartMs);
    if (At < 0) return -1;
    const QModelIndex G = GroupIndex(Title, TG_CHAPTERS);
    if (G.isValid()) {
        SyncChildren(*NodeOf(G));
        RepaintSubtree(*NodeOf(G));
    }
    return At;
}

void TProjectTreeModel::RemoveChapters(int Title, std::vector<int> Chapters) {
    if (Title < 0 || Title >= Project_.Count()) return;
    TChapter_collection& C = Project_[Title].Chapters();
    const QModelIndex G = GroupIndex(Title, TG_CHAPTERS);
    for (int i : SortedUnique(std::move(Chapters), true)) {
        if (i < 0 || i >= C.Count()) continue;
        // The chapter is deleted even when it has no row. The SyncChildren call afterwards brings
        // the row count back in line.
        const bool HasRow = G.isValid() && i < rowCount(G);
        if (HasRow) beginRemoveRows(G, i, i);
        C.Delete(i);
        if (HasRow) {
            TNode* N = NodeOf(G);
            N->Children.erase(N->Children.begin() + i);
            N->Renumber();
            endRemoveRows();
        }
    }
    if (G.isValid()) {
        SyncChildren(*NodeOf(G));
        RepaintSubtree(*NodeOf(G));
    }
}

void TProjectTreeModel::RemoveSubtitleFiles(int Title, std::vector<int> Files) {
    if (Title < 0 || Title >= Project_.Count()) return;
    Texternal_subt_collection& F = Project_[Title].External_Subts();
    const QModelIndex G = GroupIndex(Title, TG_SUBTITLES);
    for (int i : SortedUnique(std::move(Files), true)) {
        if (i < 0 || i >= F.Count()) continue;
        // Row 0 of the subtitles group is the internal-subtitles row, so file i is row i + 1.
        const bool HasRow = G.isValid() && i + 1 < rowCount(G);
        if (HasRow) beginRemoveRows(G, i + 1, i + 1);
        // The collection keeps the title's default subtitle pair on the same stream (or clears it).
        F.Delete(i);
        if (HasRow) {
            TNode* N = NodeOf(G);
            N->Children.erase(N->Children.begin() + i + 1);
            N->Renumber();
            endRemoveRows();
        }
    }
    if (G.isValid()) {
        SyncChildren(*NodeOf(G));
        RepaintSubtree(*NodeOf(G));
    }
}

// Refuses during conversion and for blank names. Otherwise it refreshes both rows showing the name
// and asks for the menu page that lists the title.
void TProjectTreeModel::SetFriendlyName(int Title, const std::string& Name) {
    if (Converting_ || Title < 0 || Title >= Project_.Count()) return;
    if (Name.find_first_not_of(" \t") == std::string::npos) return;  // an empty name keeps the old one
    Project_[Title].friendly_name = Name;
    const QModelIndex TI = TitleIndex(Title);
    const QModelIndex MT = GroupIndex(Title, TG_MENU_TEXT);
    if (TI.isValid()) emit dataChanged(TI, TI);
    if (MT.isValid()) emit dataChanged(MT, MT);
    emit MenuPageRequested(MenuPageOfTitle(Title, Menu_.entries_per_pages()));
}

bool TProjectTreeModel::IsDefaultSubtitle(const QModelIndex& Index) const {
    const TNodeRef R = Ref(Index);
    const TVideoSegmentstorage* T = TitleOf(R);
    if (!T) return false;
    // File -1 stands for the streams inside the title.
    if (R.Kind == NK_SUB_INTERNAL_STREAM) return T->IsDefaultSubtitle(-1, R.Sub);
    if (R.Kind == NK_SUB_FILE_STREAM) return T->IsDefaultSubtitle(R.Item, R.Sub);
    return false;
}

// Any negative File selects an internal stream. Both indexes are checked against the project
// before the title changes its default, and then the subtitles group is repainted.
void TProjectTreeModel::SetDefaultSubtitle(int Title, int File, int Stream, bool On) {
    if (Converting_ || Title < 0 || Title >= Project_.Count()) return;
    TVideoSegmentstorage& T = Project_[Title];
    if (File >= 0) {
        if (File >= T.External_Subts().Count() || Stream < 0 || Stream >= T.External_Subts()[File].Streams().Count())
            return;
    } else if (Stream < 0 || Stream >= T.SubtitleStreamCount()) {
        return;
    }
    T.SetDefaultSubtitle(File, Stream, On);
    const QModelIndex G = GroupIndex(Title, TG_SUBTITLES);
    if (G.isValid()) RepaintSubtree(*NodeOf(G));
}

}  // namespace orv
