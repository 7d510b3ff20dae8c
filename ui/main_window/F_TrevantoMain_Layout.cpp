// The titles area, and the window's and panels' layout kept in the registry.
//
// The panels are QDockWidgets. The stored values map onto them this way: "_CurrentDock" names
// the dock area ("MdLeft", "Mdright", "MdTop", "MdBottom"; the toolbar docks "DockLeft", ...
// are read as the same areas), empty when the panel floats; "_DockPos" is the panel's offset
// along its area (its top in a side area, its left in a top or bottom area), which orders the
// panels sharing an area; "_Width" of a side panel and "_Height" of a top or bottom panel are
// its docked size; "_SplitHeight" ("_SplitWidth") is its share of a side (top or bottom) area
// shared with other panels; the "_Floating*" values are the floating window's geometry.
#include <QDockWidget>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Themes.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/U_MainIcons.h"

namespace orv {

namespace {

struct TPanelDefaults {
    const char* Name;
    int DockedWidth, DockedHeight, FloatingWidth, FloatingHeight, SplitHeight;
};

// The panels' sizes when nothing is stored.
constexpr TPanelDefaults PanelDefaults[] = {
    {"Dkp_Log", 192, 82, 160, 230, 250},
    {"Dkp_Info", 181, 93, 240, 320, 93},
    {"Dkp_Preview", 181, 142, 160, 320, 142},
};

const TPanelDefaults& DefaultsOf(const QDockWidget* Panel) {
    for (const auto& D : PanelDefaults)
        if (Panel->objectName() == D.Name) return D;
    return PanelDefaults[0];
}

Qt::DockWidgetArea AreaOfDockName(const std::string& Name) {
    if (Name == "MdLeft" || Name == "DockLeft") return Qt::LeftDockWidgetArea;
    if (Name == "Mdright" || Name == "DockRight") return Qt::RightDockWidgetArea;
    if (Name == "MdTop" || Name == "DockTop") return Qt::TopDockWidgetArea;
    if (Name == "MdBottom" || Name == "DockBottom") return Qt::BottomDockWidgetArea;
    return Qt::NoDockWidgetArea;
}

bool IsSideArea(Qt::DockWidgetArea A) { return A == Qt::LeftDockWidgetArea || A == Qt::RightDockWidgetArea; }

// The available areas of the screens (none without a screen: nothing is clamped then).
std::vector<TLayoutRect> ScreenAreas() {
    std::vector<TLayoutRect> Areas;
    for (const QScreen* S : QGuiApplication::screens()) {
        const QRect A = S->availableGeometry();
        Areas.push_back({A.x(), A.y(), A.width(), A.height()});
    }
    return Areas;
}

// The widest or highest screen's extent; a size beyond it is cut to it.
std::int32_t MaxScreenExtent() {
    std::int32_t Max = 0;
    for (const QScreen* S : QGuiApplication::screens())
        Max = std::max({Max, S->geometry().width(), S->geometry().height()});
    return Max > 0 ? Max : 16384;
}

}  // namespace

void TFrm_TrevantoMain::CreateTitlesArea() {
    TwSegments_ = new QWidget(this);
    TwSegments_->setObjectName("Tw_Segments");
    auto* Grid = new QGridLayout(TwSegments_);
    Grid->setObjectName("ap_segments");
    Grid->setContentsMargins(16, 8, 6, 6);
    Grid->setHorizontalSpacing(6);
    Grid->setVerticalSpacing(5);

    TreeSlot_ = Pieces_->Tree();
    TreeSlot_->setMinimumSize(TreeMinSize, TreeMinSize);
    TreeSlot_->setParent(TwSegments_);
    Grid->addWidget(TreeSlot_, 0, 0, 1, 2);

    ApButtonBar_ = new QToolBar(TwSegments_);
    ApButtonBar_->setObjectName("apButtonBar");
    ApButtonBar_->setOrientation(Qt::Vertical);
    ApButtonBar_->setIconSize(QSize(24, 24));
    ApButtonBar_->addAction(ActAdd);
    ApButtonBar_->addAction(ActRemove);
    ApButtonBar_->addAction(ActMoveUp);
    ApButtonBar_->addAction(ActMoveDown);
    ApButtonBar_->addSeparator();
    ApButtonBar_->addAction(ActOptions);
    ApButtonBar_->addWidget(BtTogglePreview);
    Grid->addWidget(ApButtonBar_, 0, 2, Qt::AlignTop);

    QWidget* Progress = Pieces_->ProgressBar();
    Progress->setParent(TwSegments_);
    Progress->setMinimumHeight(18);
    Grid->addWidget(Progress, 1, 0);
    LbStatus_ = new QLabel(TwSegments_);
    LbStatus_->setObjectName("LbStatus");
    LbStatus_->setTextFormat(Qt::PlainText);
    Grid->addWidget(LbStatus_, 2, 0);

    BtConvert_ = new QToolButton(TwSegments_);
    BtConvert_->setObjectName("BtConvert");
    BtConvert_->setDefaultAction(ActConvert);
    BtConvert_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BtConvert_->setIconSize(QSize(32, 32));
    BtConvert_->setMinimumSize(120, 44);
    QFont F = BtConvert_->font();
    F.setBold(true);
    F.setPointSizeF(F.pointSizeF() * 1.2);
    BtConvert_->setFont(F);
    auto* ApConvert = new QWidget(TwSegments_);
    ApConvert->setObjectName("apConvertBt");
    auto* ConvertLayout = new QGridLayout(ApConvert);
    ConvertLayout->setContentsMargins(0, 0, 0, 0);
    ConvertLayout->addWidget(BtConvert_);
    Grid->addWidget(ApConvert, 1, 1, 2, 1, Qt::AlignRight | Qt::AlignTop);

    Grid->setRowStretch(0, 1);
    Grid->setColumnStretch(0, 1);
    setCentralWidget(TwSegments_);
}

void TFrm_TrevantoMain::CreateTray() {
    const bool Available = QSystemTrayIcon::isSystemTrayAvailable();
    ActTray->setEnabled(Available);
    if (!Available) return;
    Tray_ = new QSystemTrayIcon(MainIcon(TMainIcon::Program), this);
    Tray_->setToolTip("Orvandel");
    auto* Menu = new QMenu(this);
    QAction* Restore = Menu->addAction(QString::fromStdString(Translate("Restore")));
    QFont Bold = Restore->font();
    Bold.setBold(true);
    Restore->setFont(Bold);
    connect(Restore, &QAction::triggered, this, [this] { ActTray->setChecked(false); });
    Menu->addAction(ActPause);
    Menu->addAction(ActConvert);
    Tray_->setContextMenu(Menu);
    connect(Tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason R) {
        if (R == QSystemTrayIcon::DoubleClick) ActTray->setChecked(false);
    });
}

void TFrm_TrevantoMain::TrayToggled(bool Checked) {
    if (!Tray_) return;
    if (Checked) {
        Tray_->show();
        hide();
    } else {
        show();
        raise();
        Tray_->hide();
    }
}

void TFrm_TrevantoMain::SetTrayHint(const std::string& Hint) {
    TrayHint_ = Hint;
    if (Tray_) Tray_->setToolTip(QString::fromStdString(Hint));
}

// --- Registry ---

std::string TFrm_TrevantoMain::DockName(QDockWidget* Panel) const {
    if (!Panel || Panel->isFloating()) return {};
    switch (dockWidgetArea(Panel)) {
        case Qt::LeftDockWidgetArea:
            return "MdLeft";
        case Qt::RightDockWidgetArea:
            return "Mdright";
        case Qt::TopDockWidgetArea:
            return "MdTop";
        case Qt::BottomDockWidgetArea:
            return "MdBottom";
        default:
            return {};
    }
}

void TFrm_TrevantoMain::SetPanelDock(QDockWidget* Panel, const std::string& Dock) {
    const Qt::DockWidgetArea Area = AreaOfDockName(Dock);
    if (!Panel || Area == Qt::NoDockWidgetArea) return;
    Panel->setFloating(false);
    addDockWidget(Area, Panel, IsSideArea(Area) ? Qt::Vertical : Qt::Horizontal);
}

TPanelLayout TFrm_TrevantoMain::MeasurePanel(QDockWidget* Panel) {
    TPanelLayout L = PanelLayouts_[Panel];
    L.Visible = !Panel->isHidden();
    L.Floating = Panel->isFloating();
    if (L.Floating) {
        const QRect G = Panel->geometry();
        L.FloatingX = G.x();
        L.FloatingY = G.y();
        L.FloatingWidth = G.width();
        L.FloatingHeight = G.height();
        L.DockPos = 0;
    } else if (!Panel->isHidden()) {
        const Qt::DockWidgetArea Area = dockWidgetArea(Panel);
        L.DockPos = IsSideArea(Area) ? Panel->y() : Panel->x();
        if (IsSideArea(Area)) {
            L.Width = Panel->width();
            L.SplitHeight = Panel->height();
        } else {
            L.Height = Panel->height();
            L.SplitWidth = Panel->width();
        }
    }
    L.CurrentDock = DockName(Panel);
    return L;
}

void TFrm_TrevantoMain::LoadDockPanel(QDockWidget* Panel, const std::string& DefaultDock) {
    const TPanelDefaults& D = DefaultsOf(Panel);
    TPanelLayout Current;
    Current.FloatingX = Placement_.FramePos().x() + 5;
    Current.FloatingY = Placement_.FramePos().y() + 5;
    Current.FloatingWidth = D.FloatingWidth;
    Current.FloatingHeight = D.FloatingHeight;
    Current.Width = D.DockedWidth;
    Current.Height = D.DockedHeight;
    Current.SplitHeight = D.SplitHeight;
    Current.SplitWidth = D.DockedWidth;
    const std::string P = Panel->objectName().toStdString();
    TPanelLayout L = LoadPanelLayout(Registry_, P, Current);
    Panel->setVisible(L.Visible);
    const std::string Dock = L.CurrentDock == "*" ? DefaultDock : L.CurrentDock;
    if (L.Floating || AreaOfDockName(Dock) == Qt::NoDockWidgetArea) {
        // Left where it is; a floating panel goes back to its floating place.
        if (L.Floating) {
            Panel->setFloating(true);
            const TLayoutRect G = ClampToScreens({L.FloatingX, L.FloatingY, L.FloatingWidth, L.FloatingHeight},
                                                 ScreenAreas(), 120, 20);
            Panel->setGeometry(static_cast<int>(G.X), static_cast<int>(G.Y), static_cast<int>(G.Width),
                               static_cast<int>(G.Height));
        }
    } else {
        SetPanelDock(Panel, Dock);
    }
    PanelLayouts_[Panel] = L;
}

void TFrm_TrevantoMain::RestoreLayout() {
    TMainLayout M = LoadMainLayout(Registry_);
    // Stored values of any size: the window fits a screen.
    const TLayoutRect Fit = ClampToScreens({std::max(M.Left, 0), std::max(M.Top, 0), M.Width, M.Height},
                                           ScreenAreas(), 1, 2);
    M.Width = static_cast<std::int32_t>(Fit.Width);
    M.Height = static_cast<std::int32_t>(Fit.Height);
    if (M.Left > -1) M.Left = static_cast<std::int32_t>(Fit.X);
    if (M.Top > -1) M.Top = static_cast<std::int32_t>(Fit.Y);
    resize(std::max(M.Width, 1), std::max(M.Height - 1, 1));
    // The stored left and top are the frame's (its title bar's corner), as they are saved; a
    // maximized window goes back there when it is restored.
    if (M.Left > -1 && M.Top > -1) {
        Placement_.Place(QPoint(M.Left, M.Top), M.Maximized);
    } else if (const QScreen* S = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // Centred on the screen.
        const QRect A = S->availableGeometry();
        Placement_.Place(QPoint(A.x() + (A.width() - width()) / 2, A.y() + (A.height() - height()) / 2),
                         M.Maximized);
    } else if (M.Maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }

    LoadDockPanel(DkpLog_, "MdBottom");
    LoadDockPanel(DkpInfo_, "Mdright");
    LoadDockPanel(DkpPreview_, "Mdright");

    // Panels sharing an area stand in the order of their stored offsets, then get their sizes.
    for (Qt::DockWidgetArea Area :
         {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea}) {
        std::vector<QDockWidget*> InArea;
        for (QDockWidget* Panel : {DkpLog_, DkpInfo_, DkpPreview_})
            if (!Panel->isFloating() && dockWidgetArea(Panel) == Area) InArea.push_back(Panel);
        if (InArea.empty()) continue;
        std::stable_sort(InArea.begin(), InArea.end(), [this](QDockWidget* A, QDockWidget* B) {
            return PanelLayouts_[A].DockPos < PanelLayouts_[B].DockPos;
        });
        const Qt::Orientation Along = IsSideArea(Area) ? Qt::Vertical : Qt::Horizontal;
        for (size_t i = 1; i < InArea.size(); ++i) splitDockWidget(InArea[i - 1], InArea[i], Along);
        QList<QDockWidget*> Docks;
        QList<int> Across, AlongSizes;
        // Sizes beyond any screen are cut to it.
        const std::int32_t Largest = MaxScreenExtent();
        auto Fit = [Largest](std::int32_t V) { return std::clamp<std::int32_t>(V, 0, Largest); };
        for (QDockWidget* Panel : InArea) {
            const TPanelLayout& L = PanelLayouts_[Panel];
            Docks << Panel;
            Across << Fit(IsSideArea(Area) ? L.Width : L.Height);
            AlongSizes << Fit(IsSideArea(Area) ? L.SplitHeight : L.SplitWidth);
        }
        resizeDocks(Docks, Across, IsSideArea(Area) ? Qt::Horizontal : Qt::Vertical);
        if (Docks.size() > 1) resizeDocks(Docks, AlongSizes, Along);
    }
    for (QDockWidget* Panel : {DkpLog_, DkpInfo_, DkpPreview_}) PanelVisibleChanged(Panel, !Panel->isHidden());
    // One pixel more: the window regains its stored height and the docks lay themselves out again.
    if (!M.Maximized) resize(width(), height() + 1);
    // The look of the whole window ("Default": the platform's own).
    Themes_->Apply(Settings_->Gen_Theme);
    // The stored (or default) share of the information panel may be too low for its lines.
    RequestInfoFit(true);
}

void TFrm_TrevantoMain::SaveDockPanel(QDockWidget* Panel) {
    const TPanelLayout L = MeasurePanel(Panel);
    PanelLayouts_[Panel] = L;
    SavePanelLayout(Registry_, Panel->objectName().toStdString(), L);
}

void TFrm_TrevantoMain::SaveLayout() {
    // Every value in one change of the store: the file is written once at most.
    Registry_.WriteTogether([this] {
        SaveDockPanel(DkpPreview_);
        SaveDockPanel(DkpInfo_);
        SaveDockPanel(DkpLog_);
        TMainLayout M;
        M.Maximized = Placement_.Maximized();
        // The window's frame position (where the next start puts the frame) and its size, also
        // when maximized.
        const QPoint Frame = Placement_.FramePos();
        M.Left = Frame.x();
        M.Top = Frame.y();
        M.Height = height();
        M.Width = width();
        SaveMainLayout(Registry_, M);
    });
}

void TFrm_TrevantoMain::PanelVisibleChanged(QDockWidget* Panel, bool Visible) {
    if (Closing_) return;
    auto It = PanelVisible_.find(Panel);
    if (It != PanelVisible_.end() && It->second == Visible) return;
    PanelVisible_[Panel] = Visible;
    Registry_.WriteRegBool(Panel->objectName().toStdString() + "_Visible", Visible);
}

bool TFrm_TrevantoMain::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::HideToParent)
        for (QDockWidget* Panel : {DkpLog_, DkpInfo_, DkpPreview_})
            if (Watched == Panel) PanelVisibleChanged(Panel, Event->type() == QEvent::ShowToParent);
    // The information panel opens as high as its lines need.
    if (Watched == DkpInfo_ && (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::Show))
        RequestInfoFit(true);
    return QMainWindow::eventFilter(Watched, Event);
}

}  // namespace orv
