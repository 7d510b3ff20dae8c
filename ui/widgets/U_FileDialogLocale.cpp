#include "ui/widgets/U_FileDialogLocale.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeView>

#include <algorithm>

namespace orv {

namespace {

// The columns of Qt's file model.
enum { ColSize = 1, ColType = 2, ColDate = 3 };

class TLocalizedFileModel : public QIdentityProxyModel {
public:
    TLocalizedFileModel(TTranslate Translate, QObject* Parent)
        : QIdentityProxyModel(Parent), Translate_(std::move(Translate)) {}

    QString Word(const char* English) const {
        return QString::fromStdString(Translate_ ? Translate_(English) : std::string(English));
    }

    QVariant data(const QModelIndex& Index, int Role) const override {
        const auto* Files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (Role != Qt::DisplayRole || !Files || !Index.isValid()) return QIdentityProxyModel::data(Index, Role);
        const QModelIndex Source = mapToSource(Index);
        switch (Index.column()) {
            case ColSize:
                // Folders have no size.
                if (!Files->isDir(Source)) return QLocale().formattedDataSize(Files->size(Source));
                break;
            case ColType:
                // Files are typed by their MIME comment, which already follows the default locale.
                if (Files->isDir(Source))
                    return Word(Files->filePath(Source) == QDir::rootPath() ? "Drive" : "Folder");
                break;
            case ColDate:
                return QLocale().toString(Files->lastModified(Source), QLocale::ShortFormat);
            default: break;
        }
        return QIdentityProxyModel::data(Index, Role);
    }

private:
    TTranslate Translate_;
};

// Qt sizes these columns for English samples; they get at least their title and a long sample
// of the current locale.
void WidenColumns(QTreeView& View, const TLocalizedFileModel& Model) {
    QHeaderView* Header = View.header();
    const QFontMetrics Metrics(View.font());
    const int Margin = Metrics.horizontalAdvance(QStringLiteral("MM"));
    const QLocale L;
    const std::pair<int, QString> Samples[] = {
        {ColSize, L.formattedDataSize((1023LL << 30) + (900LL << 20))},
        {ColType, Model.Word("Folder")},
        {ColDate, L.toString(QDateTime(QDate(2000, 12, 28), QTime(22, 22)), QLocale::ShortFormat)},
    };
    for (const auto& [Column, Sample] : Samples) {
        if (Column >= Header->count()) continue;
        const int Wanted = std::max(Header->sectionSizeHint(Column), Metrics.horizontalAdvance(Sample) + Margin);
        if (Header->sectionSize(Column) < Wanted) Header->resizeSection(Column, Wanted);
    }
}

}  // namespace

void LocalizeFileDialog(QFileDialog& Dialog, const TTranslate& Translate) {
    // A proxy of someone else's stays; a desktop dialog has no view of Qt's to adjust.
    QTreeView* View = Dialog.findChild<QTreeView*>();
    if (Dialog.proxyModel() || !View) return;
    // The new model drops the view's selection: the name in the name field is selected again.
    auto* NameEdit = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString Typed = NameEdit ? NameEdit->text() : QString();
    auto* Model = new TLocalizedFileModel(Translate, &Dialog);
    Dialog.setProxyModel(Model);
    if (Dialog.proxyModel() != Model) return;
    if (!Typed.isEmpty()) Dialog.selectFile(Typed);
    WidenColumns(*View, *Model);
}

}  // namespace orv
