#include "ui/style_editor/F_Font_NameCombo.h"

#include <QFontDatabase>
#include <QStyledItemDelegate>

namespace orv {

namespace {
// Items one and a half times the normal height, each in its own face at 12 points.
class TFontItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        QSize S = QStyledItemDelegate::sizeHint(Option, Index);
        S.setHeight(Option.fontMetrics.height() * 3 / 2);
        return S;
    }
};
}  // namespace

TFontNameCombo::TFontNameCombo(QWidget* Parent) : QComboBox(Parent) {
    // The installed faces are names, never translated.
    setProperty("orvData", true);
    setItemDelegate(new TFontItemDelegate(this));
    setMaxVisibleItems(16);
    const QStringList Families = QFontDatabase::families();
    for (const QString& F : Families) {
        addItem(F);
        QFont Face(F);
        Face.setPointSize(12);
        setItemData(count() - 1, Face, Qt::FontRole);
    }
}

bool TFontNameCombo::IsInstalled(const std::string& Name) {
    const QString N = QString::fromStdString(Name);
    for (const QString& F : QFontDatabase::families())
        if (F.compare(N, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void TFontNameCombo::SetFontName(const std::string& Name) {
    const QString N = QString::fromStdString(Name);
    // Only the face shown last is kept in the list when it is not installed.
    if (Extra_ && itemText(0).compare(N, Qt::CaseInsensitive) != 0) {
        removeItem(0);
        Extra_ = false;
    }
    if (N.isEmpty()) {
        setCurrentIndex(-1);
        return;
    }
    int I = findText(N, Qt::MatchFixedString);  // case-insensitive
    if (I < 0) {
        insertItem(0, N);
        Extra_ = true;
        I = 0;
    }
    setCurrentIndex(I);
}


std::string TFontNameCombo::FontName() const {
    return currentIndex() < 0 ? std::string() : currentText().toStdString();
}

}  // namespace orv
