// The in-place editors of the project tree: a line edit for texts, a list of the DVD
// languages, a spin box of chapter times shown as minutes and seconds, a spin box of stream
// offsets in milliseconds, and the subtitle settings frame (language, style, style editor)
// for a stream of a text subtitle file.
#pragma once

#include <QComboBox>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSpinBox>
#include <QStyledItemDelegate>

#include <functional>
#include <string>

#include "components/U_ExtensionFilter_Known.h"

namespace orv {

class TTypeSettingList;

// Seconds shown as "mm:ss"; typed text is minutes ":" seconds or a bare number of minutes.
class TChapterTimeSpinBox : public QSpinBox {
    Q_OBJECT
public:
    static constexpr int MinSeconds = 15;
    explicit TChapterTimeSpinBox(QWidget* Parent = nullptr);

protected:
    QString textFromValue(int Value) const override;
    int valueFromText(const QString& Text) const override;
    QValidator::State validate(QString& Text, int& Pos) const override;
};

// A stream's offset in milliseconds with the suffix " ms". The arrows step within the limits;
// a number typed past a limit is taken and stands for that limit.
class TStreamDelaySpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit TStreamDelaySpinBox(QWidget* Parent = nullptr);

protected:
    int valueFromText(const QString& Text) const override;
    QValidator::State validate(QString& Text, int& Pos) const override;

private:
    // The whole number in Text (suffix optional), saturated to the limits; false when Text
    // holds no whole number.
    bool ReadTyped(const QString& Text, int& Value) const;
};

// The DVD languages, sorted, each "Name (xx)" with its two-letter code as item data.
void FillLanguageCombo(QComboBox& Combo, const QString& SelectedCode);

class TProjectTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The subtitle frame's texts and its style editor (see TFrame_SetSttFont).
    TTranslate Translate;
    std::function<bool(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText)> EditStyles;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;
    void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                              const QModelIndex& Index) const override;
    // The editor open now (nullptr when none).
    QWidget* OpenEditor() const { return Open_; }

signals:
    // The style list of a title was edited through the subtitle frame of Index.
    void StylesEdited(const QModelIndex& Index);

protected:
    // Keys of an open editor: Enter stores the value and opens the next row's editor (when
    // there is a next row); Escape drops the edit; Up and Down (no modifier, a language list
    // only while closed) store the value and move to the neighbouring row, whose editor opens
    // for chapter times and stream offsets.
    bool eventFilter(QObject* Object, QEvent* Event) override;

private:
    // Stores and closes Editor, then makes Next current and, with Open, edits it.
    void CommitAndMove(QWidget* Editor, const QModelIndex& Next, bool Open);

    mutable QPointer<QWidget> Open_;
    mutable QPersistentModelIndex OpenIndex_;
};

}  // namespace orv
