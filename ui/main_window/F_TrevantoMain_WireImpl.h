// What F_TrevantoMain_Wire*.cpp share: the pieces the window embeds and their adapters.
#pragma once

#include <memory>

#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Adding.h"
#include "ui/main_window/F_TrevantoMain_Convert.h"
#include "ui/project_file/F_TrevantoMain_ProjectFile.h"
#include "ui/project_tree/U_ProjectTree.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"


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

// The convert action's boxes through the window's prompts.
class TWindowConvertPrompts : public TConvertPrompts {
public:
    explicit TWindowConvertPrompts(TFrm_TrevantoMain& W) : W_(W) {}
    bool AskOverwrite(const std::string& Text) override;
    void ErrorBox(const std::string& Text) override;
    void WarningBox(const std::string& Text) override;
    void ProcessEvents() override;

private:
    TFrm_TrevantoMain& W_;
};

// The convert action's events, shown by the window (main thread).
class TWindowConvertListener : public TConvertListener {
public:
    explicit TWindowConvertListener(TFrm_TrevantoMain& W) : W_(W) {}
    void ConversionStarted() override;
    void ConversionProgress(int Value, const std::string& Caption, const std::string& TrayHint) override;
    void StatusText(const std::string& Text) override;
    void TitlesetChanged(int N) override;
    void ConversionFinished(const TJobResult& Result) override;

private:
    TFrm_TrevantoMain& W_;
};

// The tree's dialogs: Qt's, but its warnings go through the window's prompts and its files to
// the window's desktop opener.
class TWindowTreePrompts : public TProjectTreeQtPrompts {
public:
    explicit TWindowTreePrompts(TFrm_TrevantoMain& W);
    bool ChapterTime(int& Seconds) override;
    bool Language(std::string& TwoLetterCode) override;
    bool Font(TTextFont& Font) override;
    void Warning(const std::string& Text) override;
    void OpenWithShell(const std::string& Path) override;
    bool EditStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) override;

private:
    TFrm_TrevantoMain& W_;
};

class TG32_ProgressBar;

struct TMainPieces::TImpl {
    explicit TImpl(TFrm_TrevantoMain& Window)
        : W(Window),
          AddPrompts(Window),
          ProjectPrompts(Window),
          ConvertPrompts(Window),
          ConvertListener(Window),
          TreePrompts(Window) {}
    TFrm_TrevantoMain& W;
    TProjectTree* Tree = nullptr;
    TG32_ProgressBar* Progress = nullptr;
    TWindowAddPrompts AddPrompts;
    TWindowProjectPrompts ProjectPrompts;
    TWindowConvertPrompts ConvertPrompts;
    TWindowConvertListener ConvertListener;
    TWindowTreePrompts TreePrompts;
    std::unique_ptr<TFileAdder> Adder;
    std::unique_ptr<TConvertAction> Convert;

    void CreateConvertAction();
    void CreateTree();
    void AddSubtitleFiles(int TitleIndex);

    void CreateAdder();
    void BatchFinished(bool AnyFailed);
    bool LoadProject(const std::string& Path);
};

}  // namespace orv
