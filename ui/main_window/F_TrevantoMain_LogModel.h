// The log list of the log panel: the logger's entries, newest first, at most LogSize rows,
// columns "When" (the entry's time in the logger's date format) and "Description", each
// row's background coloured by the entry's severity (warning and error; others plain).
#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <string>

#include "components/C_Logger.h"

namespace orv {

// "hh:nn:ss"-style date-time formats (letters of the logger's DateFormat) applied to T.
std::string FormatLogTime(const std::string& Format, TDateTime T);
// The row colour of a severity: warning RGB(255, 204, 0), error RGB(227, 92, 47), otherwise
// an invalid colour (the view's own background).
QColor SeverityColor(TSeverity S);

class TLogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TLogListModel(TLog& Log, QObject* Parent = nullptr);

    // The logger added an entry (owner thread): it becomes row 0.
    void EntryAdded();
    void SetCaptions(const QString& When, const QString& WhenHint, const QString& Description,
                     const QString& DescriptionHint);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

private:
    int Limit() const;
    TLog& Log_;
    int Rows_ = 0;
    QString Captions_[2] = {"When", "Description"};
    QString Hints_[2];
};

}  // namespace orv
