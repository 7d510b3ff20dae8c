/*
 * Serves the logger's entries to a two-column Qt table view. FormatLogTime turns an entry's time
 * into text by reading runs of format letters, and SeverityColor picks the row colours.
 * TLogListModel keeps Rows_ as the count of entries shown, capped by Limit. EntryAdded must be
 * called once for each new entry so that the view's rows follow the log.
 */
#include "ui/main_window/F_TrevantoMain_LogModel.h"

#include <algorithm>

namespace orv {

namespace {

// Pads with leading zeros up to N digits but never cuts: Digits(5, 2) gives "05", and Digits(123,
// 2) gives "123".
std::string Digits(int V, size_t N) {
    std::string S = std::to_string(V);
    while (S.size() < N) S.insert(S.begin(), '0');
    return S;
}

}  // namespace

std::string FormatLogTime(const std::string& Format, TDateTime T) {
    // A zero time gives empty text.
    if (T == 0) return {};
    const TDateParts P = DecodeDateTime(T);
    std::string R;
    for (size_t i = 0; i < Format.size();) {
        auto Run = [&](char C) {
            size_t n = 0;
            while (i + n < Format.size() && (Format[i + n] | 0x20) == C) ++n;
            return n;
        };
        const char C = static_cast<char>(Format[i] | 0x20);
        // In "hh:nn", the run of two 'h' gives a two-digit hour and ':' is copied as it is. 'm' is
        // the month and 'n' the minute; any other character is copied one at a time.
        size_t n = (C == 'h' || C == 'n' || C == 's' || C == 'd' || C == 'm' || C == 'y' || C == 'z') ? Run(C) : 0;
        if (n == 0) {
            R += Format[i++];
            continue;
        }
        switch (C) {
            case 'h': R += Digits(P.Hour, n >= 2 ? 2 : 1); break;
            case 'n': R += Digits(P.Minute, n >= 2 ? 2 : 1); break;
            case 's': R += Digits(P.Second, n >= 2 ? 2 : 1); break;
            // For 7 ms, "zzz" gives "007" and "z" gives "7".
            case 'z': R += Digits(P.MilliSecond, n >= 3 ? 3 : 1); break;
            case 'd': R += Digits(P.Day, n >= 2 ? 2 : 1); break;
            case 'm': R += Digits(P.Month, n >= 2 ? 2 : 1); break;
            // For the year 2024, "yyyy" gives "2024" while "yy" and "y" both give "24".
            case 'y': R += n >= 4 ? Digits(P.Year, 4) : Digits(P.Year % 100, 2); break;
        }
        // The whole run is consumed, so "hhh" prints a two-digit hour once.
        i += n;
    }
    return R;
}

QColor SeverityColor(TSeverity S) {
    if (S == EVT_WARNING) return QColor(255, 204, 0);
    if (S == EVT_ERROR) return QColor(227, 92, 47);
    return QColor();
}

TLogListModel::TLogListModel(TLog& Log, QObject* Parent) : QAbstractTableModel(Parent), Log_(Log) {
    Rows_ = std::min(Log_.EntryCount(), Limit());
}

// A LogSize of zero or less means no cap, in practice.
int TLogListModel::Limit() const { return Log_.LogSize > 0 ? Log_.LogSize : 1 << 30; }

void TLogListModel::EntryAdded() {
    // The rows show entries 0 .. Rows_-1: the new entry goes in at the top, the oldest row
    // drops out when the list is full.
    const int Want = std::min(Log_.EntryCount(), Limit());
    // At the cap, the last row goes first. With LogSize 100 and Rows_ 100, row 99 is removed and a
    // row is inserted at 0, so Rows_ stays 100.
    if (Rows_ >= Want) {
        beginRemoveRows(QModelIndex(), Rows_ - 1, Rows_ - 1);
        --Rows_;
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, 0);
    ++Rows_;
    endInsertRows();
}

void TLogListModel::SetCaptions(const QString& When, const QString& WhenHint, const QString& Description,
                                const QString& DescriptionHint) {
    Captions_[0] = When;
    Captions_[1] = Description;
    Hints_[0] = WhenHint;
    Hints_[1] = DescriptionHint;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

int TLogListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : Rows_; }
int TLogListModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : 2; }

QVariant TLogListModel::data(const QModelIndex& Index, int Role) const {
    // The EntryCount check keeps GetEntry in range even if the log holds fewer entries than Rows_.
    if (!Index.isValid() || Index.row() >= Rows_ || Index.row() >= Log_.EntryCount()) return {};
    const TLoggedEvent& E = Log_.GetEntry(Index.row());
    switch (Role) {
        case Qt::DisplayRole:
            return Index.column() == 0 ? QString::fromStdString(FormatLogTime(Log_.DateFormat, E.Time()))
                                       : QString::fromStdString(E.Text());
        case Qt::ToolTipRole:
            return Index.column() == 1 ? QString::fromStdString(E.Text()) : QVariant();
        case Qt::BackgroundRole:
            if (const QColor C = SeverityColor(E.Severity()); C.isValid()) return C;
            return {};
        case Qt::ForegroundRole:
            // Coloured rows get black text whatever the view's palette is.
            if (SeverityColor(E.Severity()).isValid()) return QColor(Qt::black);
            return {};
        default:
            return {};
    }
}

QVariant TLogListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    // Only the two horizontal sections have captions or hints.
    if (Orientation != Qt::Horizontal || Section < 0 || Section > 1) return {};
    if (Role == Qt::DisplayRole) return Captions_[Section];
    if (Role == Qt::ToolTipRole) return Hints_[Section];
    return {};
}

}  // namespace orv
