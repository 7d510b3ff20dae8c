// The progress bar of the main window and of the duration dialog: a flat or framed
// background, a bar shaded from light at the top to dark at the bottom, and the caption
// centred on top. What is painted comes from ProgressBarLayout (G32_ProgressBar_Layout.h).
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "ui/widgets/G32_ProgressBar_Layout.h"

namespace orv {

class TG32_ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit TG32_ProgressBar(QWidget* Parent = nullptr);

    int Min() const { return Min_; }
    void SetMin(int Value);
    int Max() const { return Max_; }
    void SetMax(int Value);
    int Position() const { return Position_; }
    // Kept within Min .. Max (when Min <= Max); redrawn only when the value changes.
    void SetPosition(int Value);
    QColor BackColor() const { return BackColor_; }
    void SetBackColor(const QColor& Value);
    // The bar's colour.
    QColor Color() const { return Color_; }
    void SetColor(const QColor& Value);
    int Contrast() const { return Contrast_; }
    void SetContrast(int Value);
    bool Framed() const { return Framed_; }
    void SetFramed(bool Value);
    QString Caption() const { return Caption_; }
    void SetCaption(const QString& Value);

    // Redraws asked for since the bar was made (each change of a property that shows asks once).
    int UpdatesRequested() const { return Updates_; }
    // What a paint draws at the current size.
    TProgressBarLook Look() const;

    QSize sizeHint() const override { return QSize(150, 16); }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void Changed();

    int Min_ = 0, Max_ = 100, Position_ = 0;
    int Contrast_ = 64;
    bool Framed_ = true;
    QColor BackColor_;
    QColor Color_;
    QString Caption_;
    int Updates_ = 0;
};

}  // namespace orv
