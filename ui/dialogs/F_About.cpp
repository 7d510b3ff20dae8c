/*
 * Builds the About dialog: an icon, the product name in bold, a website label styled as a link, a
 * two-column file and version list, and a Close button, all in a fixed-size layout. The
 * constructor creates and lays out the widgets, then calls `FormCreate` to pick the icon and fill
 * the version list. A left click released on the website label is caught by the dialog's own event
 * filter and passed to the `OpenLink` callback, if one is set.
 */
#include "ui/dialogs/F_About.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "components/C_VersionInfo.h"
#include "components/C_VersionInfo_Av.h"
#include "engine/base/Various_utils.h"
#include "ui/widgets/U_CaptionRoom.h"

namespace orv {

TFrm_About::TFrm_About(QWidget* Parent) : QDialog(Parent) {
    setObjectName("Frm_About");
    setWindowTitle("About");

    img_Icon = new QLabel(this);
    img_Icon->setObjectName("img_Icon");
    lb_ProdName = new QLabel("Orvandel", this);
    lb_ProdName->setObjectName("lb_ProdName");
    QFont Bold = lb_ProdName->font();
    Bold.setBold(true);
    lb_ProdName->setFont(Bold);
    lb_Website = new QLabel(OrvandelWebsite, this);
    lb_Website->setObjectName("lb_Website");
    // Plain text means the label's text is shown exactly as given and never read as markup.
    lb_Website->setTextFormat(Qt::PlainText);
    QFont Link = lb_Website->font();
    Link.setUnderline(true);
    lb_Website->setFont(Link);
    QPalette Blue = lb_Website->palette();
    Blue.setColor(QPalette::WindowText, Qt::blue);
    lb_Website->setPalette(Blue);
    lb_Website->setCursor(Qt::PointingHandCursor);
    // Without this filter, clicks on the label would never reach `eventFilter`.
    lb_Website->installEventFilter(this);
    lv_VersionInfo = new QTreeWidget(this);
    lv_VersionInfo->setObjectName("lv_VersionInfo");
    lv_VersionInfo->setRootIsDecorated(false);
    lv_VersionInfo->setColumnCount(2);
    lv_VersionInfo->setHeaderLabels({"File", "Version"});
    lv_VersionInfo->setColumnWidth(0, 150);
    lv_VersionInfo->setColumnWidth(1, 80);
    lv_VersionInfo->setFixedHeight(140);
    bt_Close = new QPushButton("Close", this);
    bt_Close->setObjectName("bt_Close");
    bt_Close->setDefault(true);
    // Close accepts the dialog, so `exec` returns Accepted.
    connect(bt_Close, &QPushButton::clicked, this, &QDialog::accept);

    auto* Head = new QHBoxLayout;
    Head->addWidget(img_Icon);
    auto* Names = new QVBoxLayout;
    Names->addWidget(lb_ProdName);
    Names->addWidget(lb_Website);
    Head->addLayout(Names, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(bt_Close);
    auto* Main = new QVBoxLayout(this);
    Main->addLayout(Head);
    Main->addWidget(lv_VersionInfo);
    Main->addLayout(Buttons);
    // The dialog takes its size from the layout's size hint and cannot be resized.
    Main->setSizeConstraint(QLayout::SetFixedSize);
    KeepCaptionWhole(*this, *Main);

    // This must run after the widgets exist, since it writes to `img_Icon` and `lv_VersionInfo`.
    FormCreate();
}

void TFrm_About::FormCreate() {
    // The program's icon: its main window's (the owner), else the application's.
    QIcon Icon = parentWidget() ? parentWidget()->window()->windowIcon() : QIcon();
    if (Icon.isNull()) Icon = QApplication::windowIcon();
    if (Icon.isNull()) Icon = QIcon::fromTheme("applications-multimedia");
    // The pixmap is requested at 48x48.
    if (!Icon.isNull()) img_Icon->setPixmap(Icon.pixmap(48, 48));
    ShowVersionRows(AboutVersionRows(ExecutablePath(), AvLibraryVersions()));
}

void TFrm_About::ShowVersionRows(const std::vector<TAboutVersionRow>& Rows) {
    // Clearing first means a second call replaces the rows instead of appending to them.
    lv_VersionInfo->clear();
    for (const TAboutVersionRow& R : Rows)
        new QTreeWidgetItem(lv_VersionInfo, {QString::fromStdString(R.File), QString::fromStdString(R.Version)});
}

void TFrm_About::lb_WebsiteClick() {
    // The label's text is passed on; nothing happens when no callback is set.
    if (OpenLink) OpenLink(lb_Website->text().toStdString());
}

bool TFrm_About::eventFilter(QObject* Watched, QEvent* Event) {
    // Only a left-button release on the website label counts as a click; presses and other buttons
    // fall through.
    if (Watched == lb_Website && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        lb_WebsiteClick();
        // Returning true consumes the release, so the label does not handle it as well.
        return true;
    }
    // All other events go to the base filter.
    return QDialog::eventFilter(Watched, Event);
}

}  // namespace orv
