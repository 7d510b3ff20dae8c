// The project tree of the main window: the view over TProjectTreeModel with its actions,
// context menus, double-click and button behaviour, in-place editors, moves of titles (by
// action and by dragging) and drops of files from outside. The window owns the project, the
// menu settings and the settings; the tree edits them and tells the window through signals.
#pragma once

#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeView>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "components/U_ExtensionFilter_Known.h"
#include "engine/project/U_VTHelper.h"
#include "ui/project_tree/U_ProjectTreeModel.h"
#include "ui/project_tree/U_ProjectTreePrompts.h"
#include "ui/settings/U_TrevantoSettings.h"

class QAction;
class QMenu;
class QMimeData;
class QTimer;

namespace orv {

class TProjectTreeDelegate;

class TProjectTree : public QTreeView {
    Q_OBJECT
public:
    TProjectTree(TVideo_segments_collection& Project, TMenuStorage& Menu, TTrevantoSettings& Settings,
                 TTranslate Translate, QWidget* Parent = nullptr);
    ~TProjectTree() override;

    void SetPrompts(TProjectTreePrompts* Prompts);   // not owned; nullptr = the Qt defaults
    void SetConverting(bool Converting);             // refuses every edit, check, drag, context editing
    bool Converting() const;
    void SetCurrentTitleset(int N);                  // title icons while converting (any thread)
    void ProjectReset();                             // rows rebuilt from the project (after add/load/clear)
    void TitleChanged(int TitleIndex);               // a title's rows follow it again (subtitles added, ...)
    void MenuSettingsChanged();                      // the menu node follows present; its rows repainted
    void SetTranslate(TTranslate Translate);         // texts and action captions in another language
    int CurrentTitle() const;                        // index of the current title node, -1 when none
    void SetAudioPlaying(bool Playing);              // "Play Audio" / "Stop Audio"
    TProjectTreeModel* Model() const { return Model_; }

    // What the user does, callable without the mouse (the tests use them as well).
    void ActivateNode(const QModelIndex& Index);     // the double-click handling
    void MenuButtonClicked(int Row);                 // the buttons of menu rows 0, 1, 5 and 6
    // The context menu of a node (nullptr when it offers none); the context node is set.
    std::unique_ptr<QMenu> BuildContextMenu(const QModelIndex& Index);
    // Where a drop at Pos would go (viewport coordinates): whether it is accepted, and the
    // title it attaches to (-1: outside any title).
    bool DropTarget(const QPoint& Pos, int& TitleIndex) const;
    // The title index before which titles dragged to Pos are put (Count: after the last).
    int MoveTargetAt(const QPoint& Pos) const;

    QAction* ActRemoveSegment = nullptr;
    QAction* ActMoveUp = nullptr;
    QAction* ActMoveDown = nullptr;
    QAction* ActExpandCollapse = nullptr;
    QAction* ActNewProject = nullptr;
    QAction* ActAddChapter = nullptr;
    QAction* ActRemoveChapter = nullptr;
    QAction* ActRemoveStt = nullptr;
    QAction* ActEditStt = nullptr;                 // "Edit subtitles" (the context node's file)
    QAction* ActPlayAudio = nullptr;               // "Play Audio" / "Stop Audio"
    QAction* ActChangeSttSettings = nullptr;       // "Change settings for this subtitle"
    QAction* ActSetLanguage = nullptr;             // "Set Language"
    std::array<QAction*, 9> ActOptions{};  // "General" ... "Encoding": OptionsRequested(0..8)

signals:
    void FilesDropped(QStringList Paths, int TitleIndex);   // TitleIndex -1: dropped outside any title
    void SummaryChanged();                                  // the window runs UpdateSummary
    void PreviewToggleRequested();
    void TitlePreviewRequested(int TitleIndex);
    void MenuPageRequested(int Page);
    void MenuPreviewChanged();
    void OptionsRequested(int Page);                        // 0..8
    void AddSubtitleRequested(int TitleIndex);              // "Add Subtitle Channel"
    void PlayAudioRequested(int TitleIndex, int AudioOrdinal);
    void PriorityMenuRequested(QPoint GlobalPos);           // context menu while converting
    void PreviewStopRequested();                            // before titles are removed
    void CurrentTitleChanged(int TitleIndex);               // the information panel follows
    void ProjectCleared();                                  // after "New Project"

protected:
    bool edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) override;
    void closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint Hint) override;
    void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
    void selectionChanged(const QItemSelection& Selected, const QItemSelection& Deselected) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void startDrag(Qt::DropActions Actions) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    TProjectTreePrompts& Prompts();
    std::string Tr(const char* English) const;
    void CreateActions();
    void RetranslateActions();
    void UpdateActions();
    void SetCurrentRoot(const QModelIndex& Index);
    QModelIndexList SelectedInTreeOrder() const;
    std::vector<int> SelectedTitlesToMove() const;
    void OpenEditorOn(const QModelIndex& Index);
    // The row whose item (check box, icon, text) is at Pos; none over its expand arrow.
    QModelIndex ItemAt(const QPoint& Pos) const;

    void RemoveSelected();
    void MoveSelected(bool Up);
    void ToggleExpandCollapse();
    void NewProject();
    void AddChapter();
    // The message for a chapter time at or past the end of the title.
    void WarnChapterOutsideTitle(int Title);
    void RemoveChapters();
    void RemoveSubtitleFiles();
    void EditSubtitleFile();
    void PlayAudio();

    TProjectTreeModel* Model_;
    TProjectTreeDelegate* Delegate_;
    TVideo_segments_collection& Project_;
    TMenuStorage& Menu_;
    TTrevantoSettings& Settings_;
    TTranslate Translate_;
    TProjectTreePrompts* Prompts_ = nullptr;
    std::unique_ptr<TProjectTreeQtPrompts> QtPrompts_;
    QPersistentModelIndex ContextNode_;
    QPersistentModelIndex CurrentRoot_;
    bool Expanded_ = false;
    bool AudioPlaying_ = false;
    QKeySequence RemoveShortcut_;
    QPoint PressPos_;
    bool PressOnSelected_ = false;
    QTimer* EditTimer_ = nullptr;
    QPersistentModelIndex PendingEdit_;
};

}  // namespace orv
