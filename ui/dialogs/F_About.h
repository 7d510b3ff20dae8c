// The about box: the program's icon and name, the web address (a click opens it) and the
// versions of the program and the libraries it runs with.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "ui/dialogs/F_About_Rows.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace orv {

inline constexpr const char* OrvandelWebsite = "https://orvandel.example.org/";

class TFrm_About : public QDialog {
    Q_OBJECT
public:
    // Fills the list once (FormCreate) from the running program and the loaded libraries.
    explicit TFrm_About(QWidget* Parent = nullptr);

    // Shows the box modally (the main window's "About..." entry); it closes with OK.
    void Execute() { exec(); }

    void FormCreate();
    // Fills the version list (FormCreate uses the running program's rows).
    void ShowVersionRows(const std::vector<TAboutVersionRow>& Rows);
    // Hands the web address to OpenLink.
    void lb_WebsiteClick();

    // Hands the link to the desktop and returns at once; the owner says a failure when the
    // opener ends (the main window: in its log). Unset: the click opens nothing.
    std::function<void(const std::string& Url)> OpenLink;

    QLabel* img_Icon = nullptr;
    QLabel* lb_ProdName = nullptr;
    QLabel* lb_Website = nullptr;
    QTreeWidget* lv_VersionInfo = nullptr;
    QPushButton* bt_Close = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};

}  // namespace orv
