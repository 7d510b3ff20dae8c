// The subtitle style preview: sample text drawn with a style over a background picture,
// in the colours and transparencies a player shows, in a 4:3 or 16:9 frame. The style
// editor embeds it; it can stand on its own as well.
#pragma once

#include <QFrame>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/drawing/U_Bitmap32.h"
#include "engine/subtitles/U_SttBase.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace orv {

class TTextEngine;

// The least width of the preview's picture: the DVD picture at no less than 4/9 of its width,
// where a subtitle of the recommended sizes (18-24) shows its letters about as tall as the
// dialog's own, so a style can be judged.
inline constexpr int PreviewMinWidth = 320;

// Shows a bitmap at its top-left corner, pixel for pixel; tells when its size changes.
class TPreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewImage(QWidget* Parent = nullptr);
    void SetImage(const QImage& Image);
    const QImage& Image() const { return Image_; }
    QSize sizeHint() const override { return {360, 286}; }

signals:
    void Resized();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    QImage Image_;
};

class Tstt_preview_frame : public QFrame {
    Q_OBJECT
public:
    explicit Tstt_preview_frame(QWidget* Parent = nullptr);
    ~Tstt_preview_frame() override;

    // Shows Style (copied, rescaled to the preview's 720 x 572) and redraws.
    void SetTypeSetting(const TTypeSettingEntry& Style);
    // Redraws the sample text over the background into the display bitmap.
    void Render();

    // The sample text, one subtitle line per line.
    void SetSampleText(const QString& Text);
    QString SampleText() const;
    bool Widescreen() const { return Wide_; }
    // Loads a background picture; a file that cannot be read gives the plain background.
    // True when the picture was read.
    bool LoadBackground(const std::string& FileName);

    const TTypeSettingEntry& TypeSetting() const { return Style_; }
    const TBitmap32& Background() const { return Background_; }
    // The display bitmap, and the same pixels seen as a QImage (no copy; valid until the
    // next redraw or resize).
    const TBitmap32& Display() const { return Display_; }
    QImage DisplayImage() const;

    // Seams: the picture chooser (nothing when cancelled) and the text engine to draw with.
    std::function<std::optional<std::string>(QWidget* Parent)> ChoosePicture;
    // The frame's texts in the language of the form that holds it; English when not set.
    std::function<std::string(const std::string& English)> Translate;
    std::function<std::unique_ptr<TTextEngine>()> CreateEngine;

    // Handlers.
    void ed_subtitleChange();
    void cb_widescreenClick();
    void im_drawResize();
    void bt_openbitmapClick();

    TPreviewImage* im_draw = nullptr;
    QPlainTextEdit* ed_subtitle = nullptr;
    QToolButton* bt_openbitmap = nullptr;
    QLabel* lb_openfile = nullptr;
    QCheckBox* cb_widescreen = nullptr;

private:
    TTypeSettingEntry Style_;
    TBitmap32 Background_;
    TBitmap32 Display_;
    bool Wide_ = false;
};

}  // namespace orv
