// The preview panel in the window's "Dkp_Preview" dock: its host (the window's project,
// tree, menu, settings and converter), the driver's preview events, the tree's choices, the
// conversion's start, pause and end and the dock's visibility.
#pragma once

#include <atomic>
#include <memory>

#include "ui/preview/F_TrevantoMain_Preview.h"

class QDockWidget;

namespace orv {

class TFrm_TrevantoMain;

class TMainPreviewWire : public IPreviewHost {
public:
    TMainPreviewWire(TFrm_TrevantoMain& Window, QDockWidget* Dock);
    ~TMainPreviewWire() override;

    TPreviewPanel* Panel() const { return Panel_; }
    // Pictures of the conversion handed to the panel so far (any thread).
    int ConversionFrames() const { return Frames_->load(); }

    // The window's events.
    void EngineReady();        // the converter exists: its preview events go to the panel
    void TreeReady();          // the tree exists: its choices reach the panel
    void TitlesAdded() { Panel_->TitlesAdded(); }
    void ConversionStarting() { Panel_->ConversionStarting(); }
    void ConversionStarted() { Panel_->ConversionStarted(); }
    void ConversionFinished() { Panel_->ConversionFinished(); }
    void SetPaused(bool Paused) { Panel_->SetPaused(Paused); }
    // Before the dock and its panel go.
    void Shutdown();

    // IPreviewHost
    const TVideo_segments_collection& Project() const override;
    int CurrentTitle() const override;
    const TMenuStorage& MenuSettings() const override;
    bool Converting() const override;
    bool FlipPreview() const override;
    std::string Translate(const std::string& Text) const override;
    void Log(TSeverity Severity, const std::string& Text) override;
    void SetConverterPreviewEnabled(bool Enabled) override;

private:
    void SelectionChanged();

    TFrm_TrevantoMain& W_;
    QDockWidget* Dock_;
    TPreviewPanel* Panel_ = nullptr;
    std::shared_ptr<std::atomic<int>> Frames_ = std::make_shared<std::atomic<int>>(0);
    bool Down_ = false;
};

}  // namespace orv
