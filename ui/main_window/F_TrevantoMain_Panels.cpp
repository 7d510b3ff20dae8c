// The three dockable panels: the log list, the project information and the preview.
#include <QDockWidget>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/base/U_PrintableText.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_LogModel.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WirePreview.h"
#include "ui/main_window/U_MainIcons.h"

namespace orv {

namespace {

QDockWidget* MakePanel(QMainWindow* Window, const char* Name, const QString& Title, int MinWidth, int MinHeight) {
    auto* D = new QDockWidget(Title, Window);
    D->setObjectName(Name);
    D->setAllowedAreas(Qt::AllDockWidgetAreas);
    D->setMinimumSize(MinWidth, MinHeight);
    D->hide();
    return D;
}

}  // namespace

void TFrm_TrevantoMain::CreateLogPanel() {
    DkpLog_ = MakePanel(this, "Dkp_Log", QString::fromStdString(Translate("Log")), 120, 20 + 24);
    LogModel_ = new TLogListModel(*Log_, this);
    LogModel_->SetCaptions(QString::fromStdString(Translate("When")),
                           QString::fromStdString(Translate("Time when the log entry has been added - most recent first")),
                           QString::fromStdString(Translate("Description")),
                           QString::fromStdString(Translate("Short description of the logged event")));
    LvLog_ = new QTreeView(DkpLog_);
    LvLog_->setObjectName("LvLog");
    LvLog_->setRootIsDecorated(false);
    LvLog_->setUniformRowHeights(true);
    LvLog_->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvLog_->setModel(LogModel_);
    LvLog_->header()->setStretchLastSection(true);
    LvLog_->header()->resizeSection(0, LvLog_->fontMetrics().horizontalAdvance("00:00:00") + 16);
    DkpLog_->setWidget(LvLog_);
    addDockWidget(Qt::BottomDockWidgetArea, DkpLog_);
    DkpLog_->installEventFilter(this);
    // Something went wrong before the panel existed (the settings): it shows.
    for (int i = 0; i < Log_->EntryCount(); ++i)
        if (const TSeverity S = Log_->GetEntry(i).Severity(); S == EVT_WARNING || S == EVT_ERROR || S == EVT_CRITICAL)
            DkpLog_->show();
}

void TFrm_TrevantoMain::LogEntryAdded(TSeverity Severity, const std::string& Text) {
    if (LogModel_) LogModel_->EntryAdded();
    if ((Severity == EVT_ERROR || Severity == EVT_CRITICAL) && JobFirstError_.empty()) JobFirstError_ = Text;
    SetTrayHint(Text);
    if (DkpLog_ && (Severity == EVT_WARNING || Severity == EVT_ERROR || Severity == EVT_CRITICAL)) DkpLog_->show();
    // No one watches an unattended run's window: its errors and warnings (what was left out
    // or replaced, and why) go to the standard error as well.
    if (UnattendedRun() && (Severity == EVT_ERROR || Severity == EVT_CRITICAL))
        WriteStderrLine("Orvandel: " + Text);
    else if (UnattendedRun() && Severity == EVT_WARNING)
        WriteStderrLine("Orvandel: warning: " + Text);
}

void TFrm_TrevantoMain::CreateInfoPanel() {
    DkpInfo_ = MakePanel(this, "Dkp_Info", QString::fromStdString(Translate("Information")), 120, 50 + 24);
    // The labels scroll when the panel is lower than they are, rather than being squeezed
    // over each other.
    auto* Scroll = new QScrollArea(DkpInfo_);
    Scroll->setObjectName("Sb_Info");
    Scroll->setWidgetResizable(true);
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* Box = new QWidget(Scroll);
    auto* L = new QVBoxLayout(Box);
    L->setContentsMargins(8, 6, 8, 6);
    L->setSizeConstraint(QLayout::SetMinAndMaxSize);
    auto Label = [&](const char* Name) {
        auto* Lb = new QLabel(Box);
        Lb->setObjectName(Name);
        Lb->setTextFormat(Qt::PlainText);
        Lb->setWordWrap(true);
        L->addWidget(Lb);
        return Lb;
    };
    LbSegments_ = Label("LbSegments");
    LbDuration_ = Label("LbDuration");
    LbSourceDetails_ = Label("LbSourceDetails");
    LbSourceDetails_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L->addStretch(1);
    Scroll->setWidget(Box);
    InfoBox_ = Box;
    InfoView_ = Scroll->viewport();
    DkpInfo_->setWidget(Scroll);
    addDockWidget(Qt::RightDockWidgetArea, DkpInfo_);
    DkpInfo_->installEventFilter(this);

    // The summary line stands in the status bar, beside its messages.
    LbProjectStatus_ = new QLabel(statusBar());
    LbProjectStatus_->setObjectName("LbProjectStatus");
    LbProjectStatus_->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(LbProjectStatus_);
}

void TFrm_TrevantoMain::CreatePreviewPanel() {
    DkpPreview_ = MakePanel(this, "Dkp_Preview", QString::fromStdString(Translate("Video Preview")), 120, 120 + 24);
    PreviewWire_ = std::make_unique<TMainPreviewWire>(*this, DkpPreview_);
    addDockWidget(Qt::RightDockWidgetArea, DkpPreview_);
    splitDockWidget(DkpPreview_, DkpInfo_, Qt::Vertical);
    DkpPreview_->installEventFilter(this);
}

void TFrm_TrevantoMain::UpdateSummary() {
    if (!LbSegments_ || !Pieces_) return;
    const TSummaryLines S = Pieces_->Summary();
    LbSegments_->setText(QString::fromStdString(S.Segments));
    LbDuration_->setText(QString::fromStdString(S.Duration));
    LbDuration_->setVisible(!S.Duration.empty());
    // "&&" stands for one "&" in the texts (as in a caption); the label shows plain text.
    LbProjectStatus_->setText(QString::fromStdString(S.Status).replace(QLatin1String("&&"), QLatin1String("&")));
    UpdateProjectActions();
    RequestInfoFit();
}

void TFrm_TrevantoMain::RequestInfoFit(bool Opening) {
    InfoFitOpening_ = InfoFitOpening_ || Opening;
    if (InfoFitPending_ || !DkpInfo_) return;
    InfoFitPending_ = true;
    // After the labels' new texts are laid out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            InfoFitPending_ = false;
            const bool Opening = std::exchange(InfoFitOpening_, false);
            if (DkpInfo_->isHidden() || Closing_) return;
            // The lines at the width they have now: with a scroll bar shown, the scroll area
            // takes it away only once the lines fit at the narrower width.
            const int Lines = InfoBox_->hasHeightForWidth() ? InfoBox_->heightForWidth(InfoView_->width())
                                                            : InfoBox_->sizeHint().height();
            // The panel's title bar and frames around what shows the lines.
            const int Before = DkpInfo_->height();
            const int Wanted = Lines + Before - InfoView_->height();
            if (Wanted <= Before) return;
            if (DkpInfo_->isFloating()) {
                const QScreen* S = DkpInfo_->screen();
                const int Room = S ? S->availableGeometry().bottom() - DkpInfo_->geometry().top() : Wanted;
                DkpInfo_->resize(DkpInfo_->width(), std::max(DkpInfo_->height(), std::min(Wanted, Room)));
            } else {
                // The panels stacked with it in a side area give way, down to their least height.
                const Qt::DockWidgetArea Area = dockWidgetArea(DkpInfo_);
                QList<QDockWidget*> Docks{DkpInfo_};
                QList<int> Heights{Wanted};
                int Missing = Wanted - Before;
                if (Area == Qt::LeftDockWidgetArea || Area == Qt::RightDockWidgetArea)
                    for (QDockWidget* Other : {DkpPreview_, DkpLog_})
                        if (!Other->isHidden() && !Other->isFloating() && dockWidgetArea(Other) == Area) {
                            const int Give = std::clamp(Other->height() - Other->minimumHeight(), 0, Missing);
                            Missing -= Give;
                            Docks << Other;
                            Heights << Other->height() - Give;
                        }
                Heights[0] -= Missing;
                resizeDocks(Docks, Heights, Qt::Vertical);
                // A panel that opens in a window too low for it: the window grows, as far as
                // the screen allows (a maximized one stays as it is).
                const QScreen* S = screen();
                if (Opening && Missing > 0 && S && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
                    const int Grow = std::min(Missing, S->availableGeometry().bottom() - frameGeometry().bottom());
                    if (Grow > 0) {
                        resize(width(), height() + Grow);
                        RequestInfoFit();
                    }
                }
            }
            // Once more after the new layout: the panels beside may have given less (or more).
            if (DkpInfo_->height() > Before) RequestInfoFit();
        },
        Qt::QueuedConnection);
}

void TFrm_TrevantoMain::TogglePreview() {
    // A preview that cannot run stays hidden.
    if (PreviewWire_ && PreviewWire_->Panel()->PreviewUnavailable()) return;
    const Qt::DockWidgetArea Area = dockWidgetArea(DkpPreview_);
    if (DkpPreview_->isHidden() && !DkpPreview_->isFloating() &&
        (Area == Qt::LeftDockWidgetArea || Area == Qt::RightDockWidgetArea)) {
        const int Client = centralWidget() ? width() : 0;
        if (Client - DkpPreview_->width() < 200) resizeDocks({DkpPreview_}, {std::max(120, Client - 200)}, Qt::Horizontal);
    }
    DkpPreview_->setVisible(DkpPreview_->isHidden());
}

void TFrm_TrevantoMain::ShowSourceDetails(int TitleIndex) {
    if (LbSourceDetails_) LbSourceDetails_->setText(QString::fromStdString(Pieces_->SourceDetails(TitleIndex)));
    RequestInfoFit();
}

}  // namespace orv
