// The preview panel wired into the window.
#include "ui/main_window/F_TrevantoMain_WirePreview.h"

#include <QAction>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QMenu>

#include "ui/main_window/F_TrevantoMain_WireImpl.h"

namespace orv {

// The panel is created as a child of the dock and becomes the dock's content widget.
TMainPreviewWire::TMainPreviewWire(TFrm_TrevantoMain& Window, QDockWidget* Dock) : W_(Window), Dock_(Dock) {
    Panel_ = new TPreviewPanel(*this, Dock);
    Panel_->setObjectName("Preview");
    Dock->setWidget(Panel_);
    // A size the panel asks for is applied only while the dock floats; a docked panel keeps its
    // place in the layout.
    QObject::connect(Panel_, &TPreviewPanel::floatingSizeWanted, Dock, [Dock](QSize Size) {
        if (Dock->isFloating()) Dock->resize(Size);
    });
    // Becoming unavailable hides the dock and disables its view toggle; becoming available again
    // only re-enables the toggle and does not show the dock.
    QObject::connect(Panel_, &TPreviewPanel::previewUnavailableChanged, Dock, [Dock](bool Unavailable) {
        if (Unavailable) Dock->hide();
        Dock->toggleViewAction()->setEnabled(!Unavailable);
    });
    // After Shutdown, visibility changes no longer reach the panel.
    QObject::connect(Dock, &QDockWidget::visibilityChanged, Panel_, [this](bool Visible) {
        if (!Down_) Panel_->VisibleChanged(Visible);
    });
    // The panel's popup is the priority menu, only while converting.
    Panel_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(Panel_, &QWidget::customContextMenuRequested, Panel_, [this](QPoint Pos) {
        if (Panel_->ContextPopupAllowed() && W_.PriorityMenu) W_.PriorityMenu->popup(Panel_->mapToGlobal(Pos));
    });
    // The panel starts out showing the logo.
    Panel_->StopPreview(pmLogo);
}

TMainPreviewWire::~TMainPreviewWire() { Shutdown(); }

// Runs at most once (Down_), whether called directly or by the destructor: the converter's preview
// callbacks are cleared first, then the panel stops with pmNone.
void TMainPreviewWire::Shutdown() {
    if (Down_) return;
    Down_ = true;
    if (AvConverter* C = W_.Converter()) {
        // The feed holds only the sink, but nothing should be pushed once the panel is gone.
        C->OnVideoFormat = nullptr;
        C->OnPreviewFrame = nullptr;
    }
    if (Panel_) Panel_->StopPreview(pmNone);
}

// Does nothing without a converter. Every frame increments the counter behind Frames_, even when
// the feed gives no frame callback.
void TMainPreviewWire::EngineReady() {
    AvConverter* C = W_.Converter();
    if (!C) return;
    TLog* L = &W_.Log();  // the logger's add is safe on any thread
    TPreviewConversionFeed Feed =
        Panel_->ConversionFeed([L](TSeverity S, const std::string& Text) { L->Add(nullptr, S, Text); });
    C->OnVideoFormat = Feed.OnVideoFormat;
    C->OnPreviewFrame = [Frames = Frames_, F = Feed.OnPreviewFrame](TObject* Sender, const AVFrame* Picture) {
        ++*Frames;
        if (F) F(Sender, Picture);
    };
    // The converter renders preview frames only if the dock is visible at this moment; later
    // changes come through SetConverterPreviewEnabled.
    C->PreviewEnabled = Dock_->isVisible();
}

void TMainPreviewWire::TreeReady() {
    TProjectTree* Tree = W_.Pieces().Impl->Tree;
    QObject::connect(Tree, &TProjectTree::TitlePreviewRequested, Panel_, [this](int T) { Panel_->ChooseTitle(T); });
    QObject::connect(Tree, &TProjectTree::MenuPageRequested, Panel_, [this](int Page) {
        // A page of zero or less picks the menu; a positive page is shown only while no conversion
        // runs.
        if (Page <= 0) {
            Panel_->ChooseMenu();
        } else if (!W_.Converting()) {
            Panel_->StopPreview(pmMenuPages);
            Panel_->ShowMenuPreview(Page);
        }
    });
    QObject::connect(Tree, &TProjectTree::MenuPreviewChanged, Panel_, [this] {
        if (W_.Converting()) return;
        Panel_->StopPreview(pmMenuPages);
        // Redraws the menu preview at the page the slider currently shows.
        Panel_->ShowMenuPreview(Panel_->Slider()->value());
    });
    QObject::connect(Tree, &TProjectTree::PreviewStopRequested, Panel_, [this] { Panel_->TitlesRemoved(); });
    QObject::connect(Tree, &TProjectTree::ProjectCleared, Panel_, [this] { Panel_->TitlesRemoved(); });
    QObject::connect(Tree->selectionModel(), &QItemSelectionModel::selectionChanged, Panel_,
                     [this] { SelectionChanged(); });
}

void TMainPreviewWire::SelectionChanged() {
    // One node: the tree itself asks for its title or the menu.
    const TProjectTree* Tree = W_.Pieces().Impl->Tree;
    QSet<QModelIndex> Rows;
    // Indexes are reduced to their rows: one row selected across three columns gives three indexes
    // but one row, so the choice is kept; no row or several rows clear it.
    for (const QModelIndex& I : Tree->selectionModel()->selectedIndexes()) Rows.insert(I.siblingAtColumn(0));
    if (Rows.size() != 1) Panel_->ChooseNothing();
}

const TVideo_segments_collection& TMainPreviewWire::Project() const { return W_.Project(); }
int TMainPreviewWire::CurrentTitle() const { return W_.Pieces().CurrentTitle(); }
const TMenuStorage& TMainPreviewWire::MenuSettings() const { return W_.Menu(); }
bool TMainPreviewWire::Converting() const { return W_.Converting(); }
bool TMainPreviewWire::FlipPreview() const { return W_.Settings().Gen_FlipPreview; }
std::string TMainPreviewWire::Translate(const std::string& Text) const { return W_.Translate(Text); }
void TMainPreviewWire::Log(TSeverity Severity, const std::string& Text) { W_.Log().Add(nullptr, Severity, Text); }
// Ignored when there is no converter.
void TMainPreviewWire::SetConverterPreviewEnabled(bool Enabled) {
    if (AvConverter* C = W_.Converter()) C->PreviewEnabled = Enabled;
}

}  // namespace orv
