// The rows of the project tree, computed from the project and the menu settings: the menu
// node (while the menu is present and there is a title) with its seven rows, and one node per
// title with its audio, subtitle, chapter, menu-text and source-details rows. The model keeps
// only the shape of the rows (kind and position); every text, check state and editor value is
// read from the project when asked. Edits, checks and drags are refused while converting.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <array>
#include <memory>
#include <vector>

#include "components/U_ExtensionFilter_Known.h"
#include "engine/project/U_VTHelper.h"
#include "ui/project_tree/U_ProjectTreeIcons.h"

namespace orv {

class TProjectTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum ENodeKind {
        NK_NONE,
        NK_MENU,
        NK_MENU_ROW,
        NK_TITLE,
        NK_GROUP,              // the five rows under a title (ETitleGroup by row)
        NK_AUDIO,              // audio stream n under the audio group
        NK_SUB_INTERNAL,       // row 0 of the subtitle group
        NK_SUB_FILE,           // row f >= 1: external file f - 1
        NK_SUB_INTERNAL_STREAM,
        NK_SUB_FILE_STREAM,
        NK_CHAPTER,
        NK_DETAILS_ROW,        // rows 0 to 6 of the source details
        NK_DETAILS_STREAM,     // row r >= 7: stream r - 7
    };
    // What a row stands for. Title: the title's index (-1 for the menu); Group: the row under
    // the title; Item: the position under the group (audio ordinal, file index, chapter index,
    // details row or stream index); Sub: stream index under a subtitle row.
    struct TNodeRef {
        ENodeKind Kind = NK_NONE;
        int Title = -1;
        int Group = -1;
        int Item = -1;
        int Sub = -1;
    };
    enum ERole { NodeKindRole = Qt::UserRole + 1, TitleIndexRole, StyleNamesRole };
    static constexpr const char* TitleRowsMimeType = "application/x-orvandel-title-rows";

    TProjectTreeModel(TVideo_segments_collection& Project, TMenuStorage& Menu, TTranslate Translate,
                      QObject* Parent = nullptr);
    ~TProjectTreeModel() override;

    QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    TVideo_segments_collection& Project() { return Project_; }
    TMenuStorage& Menu() { return Menu_; }
    void SetTranslate(TTranslate Translate);
    const TTranslate& Translate() const { return Translate_; }

    void SetConverting(bool Converting);
    bool Converting() const { return Converting_; }
    // The title set being converted (1-based; 0 the menus, which come after every title;
    // -1 none announced yet).
    void SetCurrentTitleset(int N);
    int CurrentTitleset() const { return CurrentTitleset_; }

    TNodeRef Ref(const QModelIndex& Index) const;
    // The title a row belongs to (nullptr for the menu, its rows and rows past the project).
    TVideoSegmentstorage* TitleOf(const QModelIndex& Index) const;
    bool MenuVisible() const;
    QModelIndex MenuIndex() const;
    QModelIndex TitleIndex(int Title) const;
    QModelIndex GroupIndex(int Title, int Group) const;
    // The root-level row holding Index (itself at root level).
    static QModelIndex RootOf(const QModelIndex& Index);

    // Rows follow the project again (after adding, loading, clearing; after the menu's present
    // flag changed); rows that stay keep their place, so expansion and selection stay.
    void Sync();
    void SyncTitle(int Title);

    // Changes made through the tree: the project and the rows change together.
    void RemoveTitles(std::vector<int> Titles);
    void HideMenu();
    void ClearProject();
    // Titles (any order) go, in their order, before the title at index Before (Count: the end).
    // False when nothing moved.
    bool MoveTitles(std::vector<int> Titles, int Before);
    int AddChapter(int Title, std::int64_t StartMs);
    void RemoveChapters(int Title, std::vector<int> Chapters);
    void RemoveSubtitleFiles(int Title, std::vector<int> Files);
    // Internal stream (File -1) or stream of an external file becomes the default (On) or not.
    void SetDefaultSubtitle(int Title, int File, int Stream, bool On);
    bool IsDefaultSubtitle(const QModelIndex& Index) const;
    void MenuChanged();  // menu texts repainted (title, background, fonts)
    // The title's menu entry text; shows the menu page that holds the title.
    void SetFriendlyName(int Title, const std::string& Name);

signals:
    void MenuPageRequested(int Page);
    void MenuPreviewChanged();
    // A chapter time at or past the end of its title was refused (the chapter stays).
    void ChapterOutsideTitle(int Title);

private:
    struct TNode;
    TNode* NodeOf(const QModelIndex& Index) const;
    QModelIndex IndexOf(const TNode* Node) const;
    TNodeRef RefOf(const TNode* Node) const;
    void BuildChildren(TNode& Node);
    std::vector<ENodeKind> WantedChildren(const TNode& Node) const;
    void SyncChildren(TNode& Node);
    void SyncRoot();
    void RemoveRows(TNode& Node, int First, int Last);
    void RepaintSubtree(const TNode& Node);
    TVideoSegmentstorage* TitleOf(const TNodeRef& R) const;
    QString Text(const TNodeRef& R) const;
    QVariant EditValue(const TNodeRef& R) const;
    QVariant CheckValue(const TNodeRef& R) const;
    QIcon Icon(const TNodeRef& R) const;
    bool Editable(const TNodeRef& R) const;
    bool Checkable(const TNodeRef& R) const;
    bool WriteCheck(const TNodeRef& R, bool Checked);
    bool WriteEdit(const QModelIndex& Index, const TNodeRef& R, const QVariant& Value);

    TVideo_segments_collection& Project_;
    TMenuStorage& Menu_;
    TTranslate Translate_;
    std::unique_ptr<TNode> Root_;
    bool Converting_ = false;
    int CurrentTitleset_ = -1;
    mutable std::array<QIcon, TI_COUNT> Icons_;
};

}  // namespace orv
