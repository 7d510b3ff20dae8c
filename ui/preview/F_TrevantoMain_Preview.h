// The main window's preview panel: the video window (painting the preview sink's picture),
// the slider and the details label. It shows the program's logo, a page of the project's
// menu, a picture of the selected title's source file at the slider's position, or the
// pictures a conversion writes.
//
// Threads: everything here runs on the main thread except the conversion feed
// (ConversionFeed), whose two events run on the conversion worker. The feed holds the sink,
// never the panel, so the panel may be hidden, rebuilt or destroyed while the worker
// pushes; the sink's listener only posts queued calls to the panel.
#pragma once

#include <QAction>
#include <QLabel>
#include <QSize>
#include <QSlider>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/drawing/U_Bitmap32.h"
#include "engine/base/U_LogConsts.h"
#include "engine/convert/U_av_convert_50.h"
#include "ui/preview/U_PreviewSink.h"
#include "ui/preview/U_ScreenSaver.h"

struct AVFrame;

namespace orv {

class TAv_input_file;
class TDVD_Menu_collection;
class TFileCluster;
class TMenuStorage;
class TPreviewVideoWindow;
class TVideo_segments_collection;

// What the panel needs from the main window (tests give their own).
class IPreviewHost {
public:
    virtual ~IPreviewHost() = default;
    virtual const TVideo_segments_collection& Project() const = 0;
    // The title the tree's selection belongs to; -1 for none.
    virtual int CurrentTitle() const = 0;
    virtual const TMenuStorage& MenuSettings() const = 0;
    virtual bool Converting() const = 0;
    // The settings' Gen_FlipPreview.
    virtual bool FlipPreview() const { return false; }
    // The window's string table (Ts).
    virtual std::string Translate(const std::string& Text) const { return Text; }
    // Main thread only.
    virtual void Log(TSeverity Severity, const std::string& Text) = 0;
    // The converter's PreviewEnabled (when a converter exists).
    virtual void SetConverterPreviewEnabled(bool Enabled) { (void)Enabled; }
};

// The driver's two preview events for AvConverter::OnVideoFormat and OnPreviewFrame
// (run on the worker). They keep the sink alive on their own.
struct TPreviewConversionFeed {
    TVideoFormatEvent OnVideoFormat;
    TPreviewFrameEvent OnPreviewFrame;
};

enum TPreviewMode : std::uint8_t { pmNone = 0, pmLogo = 1, pmMenuPages = 2, pmSourceFile = 3 };

class TPreviewPanel : public QWidget {
    Q_OBJECT
public:
    // Inhibitor: the screen saver's desktop side (the session bus's when none is given).
    TPreviewPanel(IPreviewHost& Host, QWidget* Parent = nullptr,
                  std::unique_ptr<IScreenSaverInhibitor> Inhibitor = nullptr);
    ~TPreviewPanel() override;

    // ---- wiring ----
    // Log: called on the worker for a failed push ("Exception in Preview: ..."); must be
    // safe on any thread (the logger's add is).
    TPreviewConversionFeed ConversionFeed(std::function<void(TSeverity, const std::string&)> Log) const;
    std::shared_ptr<TPreviewSink> Sink() const { return Sink_; }
    QAction* ActReactivatePreview() const { return ActReactivatePreview_; }

    // ---- the preview's operations (main thread) ----
    void InitPreview(int Width, int Height, int AspectNum, int AspectDen, int FrameRate);
    void RemovePreviewFilter();
    void StopPreview(TPreviewMode Mode);
    void ShowLogo();
    void PreviewMenuPages();
    void ShowMenuPreview(int Page);
    void PreviewSourceFile(const TFileCluster& Files, std::int64_t Seconds);
    void SeekPreview(std::int64_t Seconds);
    void PushPreviewBitmap(const TBitmap32& Bitmap);
    void PushPreviewFrame(const AVFrame* Picture);
    void SetPreviewUnavailable(bool Flag);
    void SetSessionLocked(bool Flag);
    void SetPaused(bool Flag);
    void SlPreviewChanged();
    void SlPreviewStopChanged();
    void ActReactivatePreviewExecute();
    void ActReactivatePreviewUpdate();
    // Whether Dkp_Preview's popup (the priority menu) may open: only while converting.
    bool ContextPopupAllowed() const { return Converting_; }

    // ---- what the window calls on its events ----
    // The tree's selection: nothing or several nodes; one title (root level); the menu node.
    void ChooseNothing();
    void ChooseTitle(int Title);
    void ChooseCurrentTitle() { ChooseTitle(Host_.CurrentTitle()); }
    void ChooseMenu();
    // Titles were added (the last page shows when the menu pages are shown) or removed.
    void TitlesAdded();
    void TitlesRemoved() { StopPreview(pmLogo); }
    // Dkp_Preview's visibility changed.
    void VisibleChanged(bool Visible);
    // The convert action starts (the preview input is closed and the graph torn down, the
    // mode kept), the conversion has started (the details label is cleared) and it ends.
    void ConversionStarting();
    void ConversionStarted();
    void ConversionFinished();

    // ---- state ----
    TPreviewMode Mode() const { return Mode_; }
    bool PreviewUnavailable() const { return Unavailable_; }
    bool SeekingDisabled() const { return SeekingDisabled_; }
    bool ScreenSaverSuppressed() const { return Suppressor_.Active(); }
    const TAv_input_file* PreviewInput() const { return Input_.get(); }
    TPreviewVideoWindow* VideoWindow() const { return Video_; }
    QSlider* Slider() const { return SlPreview_; }
    QLabel* DetailsLabel() const { return LbpreviewDetails_; }
    // The details label written again in the current language (after a language switch).
    void RetranslateDetails();
    // Dkp_Preview's floating size for a picture of Width x Height.
    QSize FloatingSizeFor(int Width, int Height) const;

signals:
    // Apply to Dkp_Preview's floating size.
    void floatingSizeWanted(QSize Size);
    // Hide Dkp_Preview and disable its toggles (true), enable the toggles (false).
    void previewUnavailableChanged(bool Unavailable);

private:
    void Listen(TPreviewNotice Notice);
    void SeekTo(std::int64_t Seconds);
    void ShowSlider(bool Shown);
    void SetSliderQuietly(bool Enabled, int Maximum, int Position);
    void UpdateSuppressor();
    void LogMenuMessage(TSeverity Severity, const std::string& Text);
    // The details label's text, made again from its values when the language changes; none
    // clears the label.
    void SetDetails(std::function<std::string()> Text);

    IPreviewHost& Host_;
    std::shared_ptr<TPreviewSink> Sink_;
    TScreenSaverSuppressor Suppressor_;
    std::atomic<bool> PictureQueued_{false};

    QWidget* Ap_VideoWindow_ = nullptr;
    TPreviewVideoWindow* Video_ = nullptr;
    QWidget* Ap_PreviewSlider_ = nullptr;
    QSlider* SlPreview_ = nullptr;
    QWidget* Ap_PreviewLabel_ = nullptr;
    QLabel* LbpreviewDetails_ = nullptr;
    QAction* ActReactivatePreview_ = nullptr;

    TPreviewMode Mode_ = pmNone;
    bool Unavailable_ = false;
    bool SeekingDisabled_ = false;
    bool Converting_ = false;
    bool Visible_ = false;
    std::unique_ptr<TAv_input_file> Input_;
    std::unique_ptr<TDVD_Menu_collection> Menus_;
    std::string MenuWarned_;
    std::function<std::string()> DetailsText_;
    TBitmap32 Logo_;
};

// The program's logo as the preview shows it (540 x 444), drawn by us.
TBitmap32 MakePreviewLogo();

}  // namespace orv
