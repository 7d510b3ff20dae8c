/*
 * The subtitle style preview frame and its picture widget. The frame keeps a copy of the style
 * rescaled to the render size, a background bitmap and a display bitmap. Any change of sample
 * text, widescreen box, widget size, background or style ends in Render, which draws through
 * RenderStylePreview and gives the picture widget a QImage over the display pixels. The picture
 * widget only paints the image it is given and signals its resizes, and the frame answers by
 * resizing the display bitmap. The picture chooser and the text engine are function members set
 * here and can be replaced before use.
 */
#include "ui/style_editor/F_TypeSettingsPreview.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/drawing/U_Bitmap32_File.h"
#include "platform/TextEngine.h"
#include "ui/style_editor/F_TypeSettingsPreview_Render.h"

namespace orv {

TPreviewImage::TPreviewImage(QWidget* Parent) : QWidget(Parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The least height is three quarters of the least width (320 gives 240), so the smallest area
    // is 4:3.
    setMinimumSize(PreviewMinWidth, PreviewMinWidth * 3 / 4);
}

void TPreviewImage::SetImage(const QImage& Image) {
    Image_ = Image;
    update();
}

void TPreviewImage::paintEvent(QPaintEvent*) {
    QPainter P(this);
    // The image is drawn unscaled at the top-left corner; a null image, as set while a redraw
    // runs, paints nothing.
    if (!Image_.isNull()) P.drawImage(0, 0, Image_);
}

void TPreviewImage::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // The base class handles the event first, so the frame reads the new size when it answers the
    // signal.
    emit Resized();
}

Tstt_preview_frame::Tstt_preview_frame(QWidget* Parent) : QFrame(Parent) {
    setObjectName("stt_preview_frame");
    // A frame names its inner controls through itself in language files.
    setProperty("orvOwner", true);
    Background_ = DefaultPreviewBackground();
    // The display bitmap has the render size until the first resize gives it the widget's size.
    Display_.SetSize(PreviewRenderWidth, PreviewRenderHeight);
    Display_.DrawMode = TDrawMode::Blend;
    CreateEngine = [] { return CreateTextEngine(); };
    // The filter words go through Translate when it is set and stay English otherwise; a cancelled
    // dialog returns an empty name, which becomes nullopt.
    ChoosePicture = [this](QWidget* P) -> std::optional<std::string> {
        auto Tr = [this](const std::string& English) { return Translate ? Translate(English) : English; };
        const std::string Filter =
            Tr("Pictures") + " (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.webp);;" + Tr("All files") + " (*)";
        const QString F = QFileDialog::getOpenFileName(P, QString(), QString(), QString::fromStdString(Filter));
        if (F.isEmpty()) return std::nullopt;
        return F.toStdString();
    };

    im_draw = new TPreviewImage(this);
    im_draw->setObjectName("im_draw");
    // The sample text is set before the signals are connected (below), so this initial text does
    // not trigger a Render.
    ed_subtitle = new QPlainTextEdit(this);
    ed_subtitle->setObjectName("ed_subtitle");
    ed_subtitle->setLineWrapMode(QPlainTextEdit::NoWrap);
    ed_subtitle->setPlainText("Multiline subtitle test zone. Type here your text");
    ed_subtitle->setMaximumHeight(72);
    bt_openbitmap = new QToolButton(this);
    bt_openbitmap->setObjectName("bt_openbitmap");
    bt_openbitmap->setText("...");
    lb_openfile = new QLabel("Background", this);
    lb_openfile->setObjectName("lb_openfile");
    cb_widescreen = new QCheckBox("16/9", this);
    cb_widescreen->setObjectName("cb_widescreen");

    auto* Controls = new QHBoxLayout;
    Controls->addWidget(lb_openfile);
    Controls->addWidget(bt_openbitmap);
    Controls->addStretch(1);
    Controls->addWidget(cb_widescreen);
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(2, 2, 2, 2);
    Main->addWidget(im_draw, 1);
    Main->addWidget(ed_subtitle);
    Main->addLayout(Controls);

    connect(ed_subtitle, &QPlainTextEdit::textChanged, this, &Tstt_preview_frame::ed_subtitleChange);
    connect(cb_widescreen, &QCheckBox::clicked, this, &Tstt_preview_frame::cb_widescreenClick);
    connect(im_draw, &TPreviewImage::Resized, this, &Tstt_preview_frame::im_drawResize);
    connect(bt_openbitmap, &QToolButton::clicked, this, &Tstt_preview_frame::bt_openbitmapClick);
}

Tstt_preview_frame::~Tstt_preview_frame() = default;

// The style is rescaled to 720 x 572 whatever resolution the caller's style has, so sizes are
// judged against the preview's own picture.
void Tstt_preview_frame::SetTypeSetting(const TTypeSettingEntry& Style) {
    Style_.Assign(Style);
    Style_.Rescale(PreviewRenderWidth, PreviewRenderHeight);
    Display_.DrawMode = TDrawMode::Blend;
    Render();
}

void Tstt_preview_frame::SetSampleText(const QString& Text) { ed_subtitle->setPlainText(Text); }

QString Tstt_preview_frame::SampleText() const { return ed_subtitle->toPlainText(); }

// The QImage views the display bitmap's pixels without copying them, so it is only valid while the
// bitmap keeps its size and memory; an empty bitmap gives a null image.
QImage Tstt_preview_frame::DisplayImage() const {
    if (Display_.Empty()) return {};
    return QImage(reinterpret_cast<const uchar*>(Display_.Bits()), Display_.Width(), Display_.Height(),
                  Display_.Stride(), QImage::Format_ARGB32);
}

void Tstt_preview_frame::Render() {
    TSttLines Lines;
    // Splitting on '\n' turns "a\nb" into two lines and "a\n" into "a" plus an empty line; an
    // empty memo splits into a single empty string, the case excluded below.
    const QStringList Text = ed_subtitle->toPlainText().split('\n');
    // An empty memo has no line at all: only the background shows.
    if (!(Text.size() == 1 && Text.front().isEmpty()))
        for (const QString& L : Text) Lines.push_back(L.toStdU32String());
    // The widget drops its view of the display pixels before they are redrawn; with no
    // CreateEngine a null engine is passed, which means the program's own engine.
    im_draw->SetImage(QImage());
    RenderStylePreview(Style_, Lines, Background_, Display_, Wide_, CreateEngine ? CreateEngine() : nullptr);
    im_draw->SetImage(DisplayImage());
}

void Tstt_preview_frame::ed_subtitleChange() { Render(); }

void Tstt_preview_frame::cb_widescreenClick() {
    Wide_ = cb_widescreen->isChecked();
    Render();
}

void Tstt_preview_frame::im_drawResize() {
    const QSize S = im_draw->size();
    // An unchanged size returns at once, so repeated resize events with the same size cause no
    // redraw.
    if (S.width() == Display_.Width() && S.height() == Display_.Height()) return;
    im_draw->SetImage(QImage());  // the old pixels go with the old size
    Display_.SetSize(S.width(), S.height());
    Render();
}

bool Tstt_preview_frame::LoadBackground(const std::string& FileName) {
    TBitmap32 Picture;
    std::string Error;
    // Only a non-empty picture that loads is kept. On any failure the default background replaces
    // the current one, which also drops a picture chosen earlier.
    if (LoadPicture(FileName, Picture, Error) && !Picture.Empty()) {
        Background_ = std::move(Picture);
        return true;
    }
    Background_ = DefaultPreviewBackground();
    return false;
}

void Tstt_preview_frame::bt_openbitmapClick() {
    // Without a chooser, or when it is cancelled, nothing changes and nothing is redrawn; a file
    // that fails to load is drawn over the default background.
    if (!ChoosePicture) return;
    const std::optional<std::string> File = ChoosePicture(this);
    if (!File) return;
    LoadBackground(*File);
    Render();
}

}  // namespace orv
