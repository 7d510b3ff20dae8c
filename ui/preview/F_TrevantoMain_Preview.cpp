/*
 * Runs the main window's preview pane: a video window fed through a shared TPreviewSink, a slider,
 * and a label showing details. The panel is in one of four modes (none, logo, menu pages, source
 * file). StopPreview switches between them, and the slider's signals lead to ShowMenuPreview or
 * SeekPreview depending on the mode. During a conversion the worker pushes into the sink through
 * ConversionFeed's callbacks. The sink's notices come back on any thread through Listen, which
 * only posts work to the GUI thread. The screen saver is suppressed, and the reactivate action is
 * enabled, only while a conversion runs and the panel is visible.
 */
#include "ui/preview/F_TrevantoMain_Preview.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "engine/base/U_Format.h"
#include "engine/project/U_VTHelper.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/dvd/U_Menu_50.h"
#include "engine/ffmpeg/U_AvPointers.h"
#include "engine/ffmpeg/U_AvUtils_50.h"
#include "ui/preview/F_TrevantoMain_PreviewVideo.h"
#include "ui/preview/F_TrevantoMain_Preview_Rules.h"

namespace orv {

namespace {

// Packets read at most by one seek before it gives up without a picture.
constexpr int SeekPacketLimit = 800;

// Wraps Child in a named panel whose layout carries the margins. FloatingSizeFor reads these
// margins back through the panel's layout(), so the layout must stay attached.
QWidget* MarginPanel(const char* Name, QWidget* Child, int Left, int Top, int Right, int Bottom, QWidget* Parent) {
    auto* Panel = new QWidget(Parent);
    Panel->setObjectName(QString::fromLatin1(Name));
    auto* Layout = new QHBoxLayout(Panel);
    Layout->setContentsMargins(Left, Top, Right, Bottom);
    Layout->addWidget(Child);
    return Panel;
}

}  // namespace

// The sink is shared because ConversionFeed copies it into the worker's callbacks. When no
// Inhibitor is given, a D-Bus screen saver is used, and it logs through the host.
TPreviewPanel::TPreviewPanel(IPreviewHost& Host, QWidget* Parent, std::unique_ptr<IScreenSaverInhibitor> Inhibitor)
    : QWidget(Parent),
      Host_(Host),
      Sink_(std::make_shared<TPreviewSink>()),
      Suppressor_(Inhibitor ? std::move(Inhibitor)
                            : std::make_unique<TDBusScreenSaver>(
                                  [this](TSeverity S, const std::string& Text) { Host_.Log(S, Text); })) {
    setObjectName(QStringLiteral("PreviewPanel"));

    // Created without a parent; adding it to MarginPanel's layout reparents it to that panel. The
    // slider and the label below are created the same way.
    Video_ = new TPreviewVideoWindow(Sink_);
    Ap_VideoWindow_ = MarginPanel("Ap_VideoWindow", Video_, 8, 8, 8, 8, this);

    SlPreview_ = new QSlider(Qt::Horizontal);
    SlPreview_->setObjectName(QStringLiteral("SlPreview"));
    Ap_PreviewSlider_ = MarginPanel("Ap_PreviewSlider", SlPreview_, 8, 4, 8, 4, this);

    LbpreviewDetails_ = new QLabel;
    LbpreviewDetails_->setObjectName(QStringLiteral("LbpreviewDetails"));
    Ap_PreviewLabel_ = MarginPanel("Ap_PreviewLabel", LbpreviewDetails_, 8, 4, 8, 4, this);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    // Stretch 1 gives all spare height to the video; the slider and the label keep their size
    // hints.
    Layout->addWidget(Ap_VideoWindow_, 1);
    Layout->addWidget(Ap_PreviewSlider_);
    Layout->addWidget(Ap_PreviewLabel_);

    ActReactivatePreview_ = new QAction(QStringLiteral("Reactivate preview"), this);
    ActReactivatePreview_->setObjectName(QStringLiteral("ActReactivatePreview"));
    ActReactivatePreview_->setToolTip(QStringLiteral("Try this if the preview is black"));
    ActReactivatePreview_->setStatusTip(ActReactivatePreview_->toolTip());
    // Kept in step with Converting_ and Visible_ by ActReactivatePreviewUpdate.
    ActReactivatePreview_->setEnabled(false);
    connect(ActReactivatePreview_, &QAction::triggered, this, [this] { ActReactivatePreviewExecute(); });

    // Every move of the slider shows its position, not only its release.
    connect(SlPreview_, &QSlider::valueChanged, this, [this] { SlPreviewChanged(); });
    // Release repeats the show of the final position, which valueChanged has already requested.
    connect(SlPreview_, &QSlider::sliderReleased, this, [this] { SlPreviewStopChanged(); });

    // Starts with a disabled, hidden slider whose range is 0..0.
    SetSliderQuietly(false, 0, 0);
    ShowSlider(false);

    // Set last, so notices only arrive once every widget exists.
    Sink_->SetListener([this](TPreviewNotice N) { Listen(N); });
}

TPreviewPanel::~TPreviewPanel() {
    // After this no push reaches the panel (the worker may go on pushing into the sink).
    Sink_->SetListener(nullptr);
    // Closes any source file still open.
    if (Input_) Input_->Close();
}

// Under the sink's lock, on any thread: only posts.
void TPreviewPanel::Listen(TPreviewNotice Notice) {
    // PictureQueued_ lets only one repaint wait in the queue at a time, so a burst of pictures
    // from the worker causes a single update. The flag is cleared on the GUI thread before
    // update(), so the next picture posts again.
    if (Notice == TPreviewNotice::Picture) {
        if (PictureQueued_.exchange(true)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                PictureQueued_.store(false);
                Video_->update();
            },
            Qt::QueuedConnection);
    } else {
        // Every other notice asks for a floating size that fits the sink's last format.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const TPreviewFormat F = Sink_->LastFormat();
                emit floatingSizeWanted(FloatingSizeFor(F.Width, F.Height));
            },
            Qt::QueuedConnection);
    }
}

// The callbacks capture the shared sink rather than the panel, so the sink lives as long as they
// do. An exception from PushPicture is caught and logged through Log when one is given.
TPreviewConversionFeed TPreviewPanel::ConversionFeed(std::function<void(TSeverity, const std::string&)> Log) const {
    TPreviewConversionFeed Feed;
    std::shared_ptr<TPreviewSink> Sink = Sink_;
    Feed.OnVideoFormat = [Sink](TObject*, int Width, int Height, int AspectNum, int AspectDen, int FrameRate) {
        Sink->InitPreview({Width, Height, AspectNum, AspectDen, FrameRate}, true);
    };
    Feed.OnPreviewFrame = [Sink, Log = std::move(Log)](TObject*, const AVFrame* Picture) {
        try {
            Sink->PushPicture(Picture);
        } catch (const std::exception& E) {
            if (Log) Log(EVT_ERROR, std::string("Exception in Preview: ") + E.what());
        }
    };
    return Feed;
}

// Adds the video panel's margins plus the slider's and label's hinted heights. For example, a
// 720×576 picture with 8-pixel margins gives a width of 736 and a height of 592 plus both hints.
QSize TPreviewPanel::FloatingSizeFor(int Width, int Height) const {
    const QMargins M = Ap_VideoWindow_->layout()->contentsMargins();
    return QSize(Width + M.left() + M.right(), Height + M.top() + M.bottom() +
                                                   Ap_PreviewSlider_->sizeHint().height() +
                                                   Ap_PreviewLabel_->sizeHint().height());
}

// ---- the graph ----

void TPreviewPanel::InitPreview(int Width, int Height, int AspectNum, int AspectDen, int FrameRate) {
    // The flip is read from the host again before each format is set.
    Sink_->SetFlip(Host_.FlipPreview());
    Sink_->InitPreview({Width, Height, AspectNum, AspectDen, FrameRate});
}

void TPreviewPanel::RemovePreviewFilter() { Sink_->RemovePreviewFilter(); }

void TPreviewPanel::PushPreviewBitmap(const TBitmap32& Bitmap) { Sink_->PushBitmap(Bitmap); }

void TPreviewPanel::PushPreviewFrame(const AVFrame* Picture) {
    try {
        Sink_->PushPicture(Picture);
    } catch (const std::exception& E) {
        Host_.Log(EVT_ERROR, std::string("Exception in Preview: ") + E.what());
    }
}

// While Unavailable_ is set, StopPreview changes no mode.
void TPreviewPanel::SetPreviewUnavailable(bool Flag) {
    Unavailable_ = Flag;
    Sink_->SetUnavailable(Flag);
    emit previewUnavailableChanged(Flag);
}

void TPreviewPanel::SetSessionLocked(bool Flag) { Sink_->SetSessionLocked(Flag); }

void TPreviewPanel::SetPaused(bool Flag) { Sink_->SetPaused(Flag); }

void TPreviewPanel::VisibleChanged(bool Visible) {
    Visible_ = Visible;
    Host_.SetConverterPreviewEnabled(Visible);
    Sink_->SetVisible(Visible);
    UpdateSuppressor();
    ActReactivatePreviewUpdate();
}

// Mode_ is left as it is; the pane's selection handlers return early while the host reports a
// conversion.
void TPreviewPanel::ConversionStarting() {
    // The worker's format events build with the flip chosen now.
    Sink_->SetFlip(Host_.FlipPreview());
    if (Input_) Input_->Close();
    ShowSlider(false);
    RemovePreviewFilter();
    Converting_ = true;
    UpdateSuppressor();
    ActReactivatePreviewUpdate();
}

void TPreviewPanel::ConversionStarted() {
    // The menu page or preview time of before says nothing about the pictures converted now.
    SetDetails({});
}

void TPreviewPanel::ConversionFinished() {
    Converting_ = false;
    // Unpauses the sink so the next preview does not start paused.
    Sink_->SetPaused(false);
    UpdateSuppressor();
    ActReactivatePreviewUpdate();
}

void TPreviewPanel::UpdateSuppressor() { Suppressor_.SetActive(Converting_ && Visible_); }

void TPreviewPanel::ActReactivatePreviewUpdate() { ActReactivatePreview_->setEnabled(Converting_ && Visible_); }

void TPreviewPanel::ActReactivatePreviewExecute() {
    // Has no effect when no conversion is running.
    if (Converting_) Sink_->Rebuild();
}

// ---- modes ----

void TPreviewPanel::StopPreview(TPreviewMode Mode) {
    // Choosing the mode already active does nothing, so StopPreview(pmSourceFile) keeps an open
    // file. Leaving source-file mode closes it. Source-file mode opens nothing here;
    // PreviewSourceFile does that afterwards.
    if (Unavailable_ || Mode == Mode_) return;
    if (Mode_ == pmSourceFile && Input_) Input_->Close();
    switch (Mode) {
        case pmNone: RemovePreviewFilter(); break;
        case pmLogo: ShowLogo(); break;
        case pmMenuPages: PreviewMenuPages(); break;
        case pmSourceFile: break;
    }
    Mode_ = Mode;
}

// Mode_ stays pmNone while the logo is set up, so slider handlers reached in the meantime do
// nothing. The logo is built once and kept.
void TPreviewPanel::ShowLogo() {
    Mode_ = pmNone;
    if (Logo_.Empty()) Logo_ = MakePreviewLogo();
    InitPreview(Logo_.Width(), Logo_.Height(), 0, 0, 5);
    PushPreviewBitmap(Logo_);
    // Keeps the slider's range and value but disables it.
    SetSliderQuietly(false, SlPreview_->maximum(), SlPreview_->value());
    ShowSlider(false);
    SetDetails({});
    Mode_ = pmLogo;
}

// Same pmNone guard as in ShowLogo. Menu pages are shown at 720×540 with a 4:3 aspect. The slider
// keeps its value, which QSlider clamps into the new range.
void TPreviewPanel::PreviewMenuPages() {
    Mode_ = pmNone;
    InitPreview(720, 540, 4, 3, 5);
    const int Last = MenuLastPage(Host_.Project().Count(), Host_.MenuSettings().entries_per_pages());
    // One position per page: a single page leaves none of the source file's range behind.
    if (Last >= 1)
        SetSliderQuietly(true, Last, SlPreview_->value());
    else
        SetSliderQuietly(false, 0, 0);
    ShowSlider(true);
    Ap_PreviewLabel_->setVisible(true);
    SetDetails({});
    Mode_ = pmMenuPages;
}

void TPreviewPanel::LogMenuMessage(TSeverity Severity, const std::string& Text) {
    // A background that cannot be read is said once, not at every slider move.
    if (Severity == EVT_WARNING) {
        // Only the last warning is remembered, so a different warning in between lets the first
        // one be logged again. Other severities are always passed on.
        if (MenuWarned_ == Text) return;
        MenuWarned_ = Text;
    }
    Host_.Log(Severity, Text);
}

// The menu collection is created once and reused, but the host's settings are copied into it on
// every call, so changed settings show at once. With no pages built, nothing is pushed.
void TPreviewPanel::ShowMenuPreview(int Page) {
    if (Mode_ != pmMenuPages) return;
    if (!Menus_) {
        Menus_ = std::make_unique<TDVD_Menu_collection>(true);
        Menus_->OnLog = [this](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
            LogMenuMessage(S, Format(Fmt, Args));
        };
    }
    const TMenuStorage& Settings = Host_.MenuSettings();
    TDVD_Menu_collection& M = *Menus_;
    M.SetPal(true);
    M.Title = Settings.title;
    M.SetEntriesPerPage(Settings.entries_per_pages());
    M.Background = Settings.background;
    M.SetTitleFont(Settings.Title_Font());
    M.SetItemsFont(Settings.Items_Font());

    const TVideo_segments_collection& Project = Host_.Project();
    std::vector<std::string> Names;
    for (int i = 0; i < Project.Count(); ++i) Names.push_back(Project.GetItem(i).friendly_name);
    const int Pages = M.BuildPages(Names);
    if (Pages <= 0) return;
    // A slider position beyond the built pages is clamped into them.
    Page = ClampMenuPage(Page, Pages);

    TBitmap32 Bitmap;
    TMenuPage::SetPreviewSize(Bitmap, true, false);
    TMenuPage& P = M.GetPage(Page);
    P.Render(Bitmap.Width(), Bitmap.Height());
    P.DrawTo(Bitmap, 255, true, Bitmap.Width(), Bitmap.Height());
    PushPreviewBitmap(Bitmap);
    // Stores a function rather than text, so a retranslation rebuilds the label; the page is shown
    // counting from 1.
    SetDetails([this, Page] { return Format(Host_.Translate("Menu page #%d"), {Page + 1}); });
}

// ---- the source file ----

void TPreviewPanel::PreviewSourceFile(const TFileCluster& Files, std::int64_t Seconds) {
    // Does nothing outside source-file mode or for an empty cluster. If the same first file is
    // already open, it is kept and the slider stays where it is.
    if (Mode_ != pmSourceFile || Files.Count() == 0) return;
    if (Input_ && Input_->Opened) {
        if (Input_->Files.Count() > 0 && Input_->Files.GetItem(0).FileName == Files.GetItem(0).FileName) return;
        Input_->Close();
        SetSliderQuietly(false, SlPreview_->maximum(), SlPreview_->value());
        ShowSlider(false);
    }
    // The hourglass while the file opens (restored however this ends).
    struct TWaitCursor {
        TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    } const WaitCursor;
    // The old input is destroyed before the new one is made, so at most one is open at a time.
    Input_.reset();
    Input_ = std::make_unique<TAv_input_file>();
    Input_->OnLog = [this](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
        Host_.Log(S, Format(Fmt, Args));
    };
    Input_->SetFiles(Files);
    // If opening fails, no picture is pushed and the slider is left as it is.
    if (Input_->Open() && Input_->OpenDecoders()) {
        const AVRational Aspect = AvD2Q(Input_->AspectRatio, 100);
        InitPreview(Input_->Width, Input_->Height, Aspect.num, Aspect.den, 30);
        const TSourceSlider S = SourceSlider(Seconds);
        ShowSlider(true);
        emit floatingSizeWanted(FloatingSizeFor(Input_->Width, Input_->Height));
        if (!S.Enabled) {
            SetSliderQuietly(false, 0, 0);
            // The first picture, though the slider cannot move.
            SeekTo(0);
        } else {
            SetSliderQuietly(true, S.Maximum, S.Position);
            // The quiet set emitted no signal, so this seeks to the slider's position explicitly.
            SlPreviewStopChanged();
        }
    }
}

// valueChanged and release both go to the same show.
void TPreviewPanel::SlPreviewChanged() { SlPreviewStopChanged(); }

void TPreviewPanel::SlPreviewStopChanged() {
    if (Mode_ == pmMenuPages)
        ShowMenuPreview(SlPreview_->value());
    else if (Mode_ == pmSourceFile)
        SeekPreview(SlPreview_->value());
}

void TPreviewPanel::SeekPreview(std::int64_t Seconds) {
    // A disabled slider blocks seeks (after a seek exception, for instance). SeekTo is called
    // directly when the first picture is wanted anyway.
    if (!SlPreview_->isEnabled()) return;
    SeekTo(Seconds);
}

void TPreviewPanel::SeekTo(std::int64_t Seconds) {
    // Needs an open input with a format context and a valid video stream index; otherwise nothing
    // is shown.
    if (!Input_ || !Input_->Opened || !Input_->FormatContext) return;
    const int V = Input_->VideoStream;
    if (V < 0 || static_cast<unsigned>(V) >= Input_->FormatContext->nb_streams) return;
    const AVStream* Stream = Input_->FormatContext->streams[V];
    const int Codec = static_cast<int>(Stream->codecpar->codec_id);
    // Target is in microseconds on the input's time line, the same scale that PictureTime returns.
    const std::int64_t Target = PreviewSeekTarget(Seconds, Input_->StartPosition);
    // Seeks back to at or before Ahead of the target, to the very start once that lies before
    // the input's start; false when the seek raised.
    auto SeekBack = [&](std::int64_t Ahead) {
        if (SeekingDisabled_) return false;
        try {
            // Back to the key picture at or before the time; the pictures up to it are
            // decoded below and only the chosen one is shown.
            const std::int64_t Aim = Target - Ahead;
            // Once a step back would reach the input's start, the seek goes to the earlier of zero
            // and StartPosition.
            Input_->SeekAtOrBefore(Ahead > 0 && Aim <= Input_->StartPosition
                                       ? std::min<std::int64_t>(0, Input_->StartPosition)
                                       : Aim);
            return true;
        } catch (const std::exception&) {
            // After this, SeekingDisabled_ makes SeekBack return false without seeking, and Take
            // accepts the next picture that comes.
            SetSliderQuietly(false, SlPreview_->maximum(), SlPreview_->value());
            Host_.Log(EVT_WARNING, "Seek throwed an exception. Seek bar disabled.");
            SeekingDisabled_ = true;
            return false;
        }
    };
    std::int64_t Ahead = 0;
    // The first attempt seeks straight to the target, with no step back.
    bool Seeked = SeekBack(Ahead);
    TAvPacketPtr Packet = MakeAvPacket();
    TAvFramePtr Picture = MakeAvFrame();
    TAvFramePtr Shown = MakeAvFrame();
    // If an allocation fails, the seek ends without a picture.
    if (!Packet || !Picture || !Shown) return;
    // A picture counts from half a frame before the target, so rounding never skips one.
    const AVRational Rate = Stream->avg_frame_rate.num > 0 && Stream->avg_frame_rate.den > 0 ? Stream->avg_frame_rate
                                                                                             : Stream->r_frame_rate;
    // Half a frame in microseconds, that is 500000·den/num. For example, 25/1 gives 20000 and
    // 30000/1001 gives 16683. An unknown rate gives 0.
    const std::int64_t HalfFrame =
        Rate.num > 0 && Rate.den > 0 ? AvUtil.av_rescale(500000, Rate.den, Rate.num) : 0;
    bool HaveShown = false;
    std::int64_t ShownUs = AV_NOPTS_VALUE;
    // The picture's time in microseconds of the input's time line (the packet's when it has none).
    auto PictureTime = [&](const AVFrame* F) {
        std::int64_t T = F->pts;
        if (T == AV_NOPTS_VALUE) T = F->best_effort_timestamp;
        if (T == AV_NOPTS_VALUE) T = Packet->pts != AV_NOPTS_VALUE ? Packet->pts : Packet->dts;
        return T == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : AvUtil.av_rescale_q(T, Stream->time_base, AVRational{1, 1000000});
    };
    // Keeps Picture as the candidate; true when it is the one to show.
    auto Take = [&]() {
        const std::int64_t Us = PictureTime(Picture.get());
        AvUtil.av_frame_unref(Shown.get());
        AvUtil.av_frame_move_ref(Shown.get(), Picture.get());
        HaveShown = true;
        ShownUs = Us;
        // A seek that failed or was switched off shows the next picture, as it comes.
        return SeekingDisabled_ || Us == AV_NOPTS_VALUE || Us >= Target - HalfFrame;
    };
    // For such codecs, decoding starts only at a key packet. Non-key video packets are skipped
    // until one is seen, and this restarts after every new seek.
    const bool WaitsForKey = PreviewSeekWaitsForKeyFrame(Codec);
    bool KeySeen = !WaitsForKey;
    // Whether the first picture after the seek has been looked at. Formats without an index
    // (program and transport streams) land the seek anywhere, often after the key picture
    // that the time needs; the first picture decoded after it then lies after the target, and
    // the seek goes further back.
    bool FirstChecked = false;
    bool Reached = false, AtEnd = false;
    // Read is reset to 0 after each step back, so the 800-packet limit applies to each attempt.
    // Packets of other streams count toward it too.
    for (int Read = 0; Read < SeekPacketLimit && !Reached; ++Read) {
        if (!Input_->ReadPacket(Packet.get())) {
            // A seek that landed at the end (a forward seek after a failed backward one)
            // goes back as one that landed after the picture.
            if (!FirstChecked && Seeked && PreviewSeekGoesFurtherBack(Target + HalfFrame + 1, Target, HalfFrame, Ahead,
                                                                      Input_->StartPosition)) {
                Ahead = PreviewSeekNextStep(Ahead);
                Seeked = SeekBack(Ahead);
                KeySeen = !WaitsForKey;
                Read = 0;
                continue;
            }
            AtEnd = true;
            break;
        }
        if (Packet->stream_index != V) continue;
        if (!KeySeen) {
            if (!(Packet->flags & AV_PKT_FLAG_KEY)) continue;
            KeySeen = true;
        }
        bool Got = false;
        // A decode error ends the seek without pushing anything.
        if (!Input_->DecodeVideoFrame(Packet.get(), Picture.get(), Got)) return;
        if (!Got) continue;
        if (!FirstChecked) {
            FirstChecked = true;
            // Only the first picture decoded after each seek is checked. If it lies too late, it
            // is dropped and the seek steps back further by PreviewSeekNextStep.
            if (Seeked && PreviewSeekGoesFurtherBack(PictureTime(Picture.get()), Target, HalfFrame, Ahead,
                                                     Input_->StartPosition)) {
                AvUtil.av_frame_unref(Picture.get());
                Ahead = PreviewSeekNextStep(Ahead);
                Seeked = SeekBack(Ahead);
                KeySeen = !WaitsForKey;
                FirstChecked = false;
                Read = 0;
                continue;
            }
        }
        Reached = Take();
    }
    if (AtEnd && !Reached) {
        // The pictures the decoder still holds; the last of the film when the time is beyond it.
        for (int Drain = 0; Drain < SeekPacketLimit && !Reached; ++Drain) {
            bool Got = false;
            if (!Input_->DecodeVideoFrame(nullptr, Picture.get(), Got) || !Got) break;
            Reached = Take();
        }
        try {
            // Rewinds the input from its end; an error here is ignored.
            Input_->Seek(0);
        } catch (const std::exception&) {
        }
    }
    // If no picture was decoded, nothing is pushed and the details stay as they were.
    if (!HaveShown) return;
    PushPreviewFrame(Shown.get());
    // The time shown counts from the input's start; a picture without a time leaves the details
    // unchanged.
    if (ShownUs != AV_NOPTS_VALUE)
        SetDetails([this, Time = ShownUs - Input_->StartPosition] {
            return Format(Host_.Translate("Preview time: %s"), {PreviewTimeText(Time)});
        });
}

void TPreviewPanel::SetDetails(std::function<std::string()> Text) {
    // An empty function clears the label; a set one is called again on every retranslation.
    DetailsText_ = std::move(Text);
    RetranslateDetails();
}

void TPreviewPanel::RetranslateDetails() {
    LbpreviewDetails_->setText(DetailsText_ ? QString::fromStdString(DetailsText_()) : QString());
}

// ---- the tree's selection ----

void TPreviewPanel::ChooseNothing() {
    // Selection is ignored while the host reports a conversion; the same holds for the other
    // Choose methods.
    if (Host_.Converting()) return;
    StopPreview(pmLogo);
}

void TPreviewPanel::ChooseTitle(int Title) {
    if (Host_.Converting()) return;
    const TVideo_segments_collection& Project = Host_.Project();
    // A title index out of range shows the logo.
    if (Title < 0 || Title >= Project.Count()) {
        StopPreview(pmLogo);
        return;
    }
    const TVideoSegmentstorage& T = Project.GetItem(Title);
    StopPreview(pmSourceFile);
    // A title without files stays in source-file mode with no picture. The duration is divided
    // from microseconds into seconds; for example, 5,400,000,000 becomes 5400.
    if (T.FileSet().Count() == 0) return;
    const TAvFileCluster& First = T.FileSet().GetCluster(0);
    PreviewSourceFile(First.Cluster(), First.duration_from_user / 1000000);
}

void TPreviewPanel::ChooseMenu() {
    if (Host_.Converting()) return;
    StopPreview(pmMenuPages);
    // Runs even when StopPreview returned early because menu mode was already active, so the
    // slider always goes back to page 0.
    SetSliderQuietly(SlPreview_->isEnabled(), SlPreview_->maximum(), 0);
    ShowMenuPreview(0);
}

void TPreviewPanel::TitlesAdded() {
    if (Mode_ != pmMenuPages) return;
    // Rebuilds the slider's range for the new number of titles, then jumps to the last page, where
    // new titles appear.
    PreviewMenuPages();
    SetSliderQuietly(SlPreview_->isEnabled(), SlPreview_->maximum(), SlPreview_->maximum());
    ShowMenuPreview(SlPreview_->maximum());
}

// ---- the slider ----

void TPreviewPanel::ShowSlider(bool Shown) { Ap_PreviewSlider_->setVisible(Shown); }

void TPreviewPanel::SetSliderQuietly(bool Enabled, int Maximum, int Position) {
    // The blocker keeps valueChanged from calling SlPreviewChanged. The value is set after the
    // maximum, so QSlider clamps it into the new range.
    const QSignalBlocker Block(SlPreview_);
    SlPreview_->setMinimum(0);
    SlPreview_->setMaximum(Maximum);
    SlPreview_->setValue(Position);
    SlPreview_->setEnabled(Enabled);
}

}  // namespace orv
