// What F_TrevantoMain_Wire*.cpp share: the pieces the window embeds and their adapters.
#pragma once

#include <memory>

#include "ui/F_TrevantoMain.h"
#include "ui/F_TrevantoMain_Adding.h"
#include "ui/F_TrevantoMain_ProjectFile.h"
#include "ui/F_TrevantoMain_Wire.h"

class QProgressBar;
class QTreeWidget;

namespace orv {

// The adding piece's prompts through the window: boxes through TMainPrompts, the status bar,
// the busy cursor and the event loop.
class TWindowAddPrompts : public TAddFilesPrompts {
public:
    explicit TWindowAddPrompts(TFrm_TrevantoMain& W) : W_(W) {}
    bool AskDuration(TAv_input_file& Input) override;
    void ShowFailureBox() override;
    void ProcessEvents() override;
    void SetStatus(const std::string& Text) override;
    void SetBusyCursor(bool Busy) override;

private:
    TFrm_TrevantoMain& W_;
    int CursorDepth_ = 0;
};

class TWindowProjectPrompts : public TProjectFilePrompts {
public:
    explicit TWindowProjectPrompts(TFrm_TrevantoMain& W) : W_(W) {}
    std::string Translate(const std::string& Text) override { return W_.Translate(Text); }
    void ShowWarning(const std::string& Text) override;

private:
    TFrm_TrevantoMain& W_;
};

struct TMainPieces::TImpl {
    explicit TImpl(TFrm_TrevantoMain& Window) : W(Window), AddPrompts(Window), ProjectPrompts(Window) {}
    TFrm_TrevantoMain& W;
    QTreeWidget* Tree = nullptr;
    QProgressBar* Progress = nullptr;
    TWindowAddPrompts AddPrompts;
    TWindowProjectPrompts ProjectPrompts;
    std::unique_ptr<TFileAdder> Adder;

    void CreateAdder();
    void BatchFinished(bool AnyFailed);
    void LoadProject(const std::string& Path);
};

}  // namespace orv
