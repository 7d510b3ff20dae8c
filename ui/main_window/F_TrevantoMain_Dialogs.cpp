// The window's dialogs: made once, on first use, over the window (they live as long as it).
#include "ui/main_window/F_TrevantoMain_Dialogs.h"

#include <QDialog>
#include <QScreen>

#include <algorithm>
#include <cstdint>

#include "components/C_EngineBase.h"
#include "engine/inputs/U_av_inputs.h"
#include "engine/subtitles/U_SttBase.h"
#include "ui/dialogs/F_About.h"
#include "ui/dialogs/F_AddChapter.h"
#include "ui/style_editor/F_Font.h"
#include "ui/dialogs/F_Movieduration.h"
#include "ui/options/F_Options.h"
#include "ui/options/F_Options_Seams.h"
#include "ui/dialogs/F_SelectLang.h"
#include "ui/main_window/F_TrevantoMain.h"
#include "ui/main_window/F_TrevantoMain_Burn.h"
#include "ui/main_window/F_TrevantoMain_Themes.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/style_editor/F_TypeSettings.h"

namespace orv {

namespace {

// The options dialog's prompts: the desktop's boxes and choosers, our style editor and font
// dialog.
class TWindowOptionsPrompts : public TOptionsDialogs {
public:
    explicit TWindowOptionsPrompts(TQtMainDialogs::TImpl& D) : D_(D) {}
    bool ChangeFont(QWidget* Parent, TTextFont& Font) override;
    void EditSubtitleStyles(QWidget* Parent, TTypeSettingList& Styles, const std::string& StyleName) override;

private:
    TQtMainDialogs::TImpl& D_;
};

}  // namespace

struct TQtMainDialogs::TImpl {
    TFrm_TrevantoMain& W;
    TRunModal RunModal;
    TWindowOptionsPrompts OptionsPrompts{*this};
    std::unique_ptr<TFrm_Options> Options;
    std::unique_ptr<TFrm_TypeSettings> Styles;
    std::unique_ptr<TfrmFont> Font;

    TImpl(TFrm_TrevantoMain& Window, TRunModal Run) : W(Window), RunModal(std::move(Run)) {}
    bool Run(QDialog& D) { return RunModal ? RunModal(D) : D.exec() == QDialog::Accepted; }
    // A dialog just made gets the current language before its caller fills it.
    void Localize(QWidget* Dialog) { W.Lang().Localize(Dialog); }
    // The style editor the options dialog and the project tree share: made once, over Parent.
    bool EditStyles(QWidget* Parent, TTypeSettingList& List, std::string& StyleName, const std::string& SampleText) {
        if (!Styles) {
            Styles = std::make_unique<TFrm_TypeSettings>(Parent);
            Localize(Styles.get());
        }
        TFrm_TypeSettings& E = *Styles;
        E.Prepare(List, StyleName, SampleText);
        const bool Ok = Run(E);
        if (Ok) E.Commit(List, StyleName);
        E.Finish();
        return Ok;
    }
};

bool TWindowOptionsPrompts::ChangeFont(QWidget* Parent, TTextFont& Font) {
    if (!D_.Font) {
        D_.Font = std::make_unique<TfrmFont>(Parent);
        D_.Localize(D_.Font.get());
    }
    return D_.Font->Execute(Font);
}

void TWindowOptionsPrompts::EditSubtitleStyles(QWidget* Parent, TTypeSettingList& Styles,
                                               const std::string& StyleName) {
    std::string Name = StyleName;
    D_.EditStyles(Parent, Styles, Name, {});
}

TQtMainDialogs::TQtMainDialogs(TFrm_TrevantoMain& Window, TRunModal RunModal)
    : Impl_(std::make_unique<TImpl>(Window, std::move(RunModal))) {}

TQtMainDialogs::~TQtMainDialogs() = default;

bool TQtMainDialogs::Options(int Page) {
    TFrm_TrevantoMain& W = Impl_->W;
    if (!Impl_->Options) {
        Impl_->Options = std::make_unique<TFrm_Options>(*W.Store(), &W);
        Impl_->Options->SetPrompts(&Impl_->OptionsPrompts);
        Impl_->Options->SetThemes(&W.Themes());
        // The interface-language list on its page, and the current language on the form.
        W.Lang().AttachChoice(*Impl_->Options);
        Impl_->Options->TranslateTitle = W.TitleTranslator();
        Impl_->Localize(Impl_->Options.get());
    }
    TFrm_Options& D = *Impl_->Options;
    // The writers of the burning engine, when it loaded.
    TAbstractHeadlessEngine* Engine = W.Burn().Engine && W.Burn().Engine->Active() ? W.Burn().Engine.get() : nullptr;
    // Placed by the dialog as it shows: centred on the window.
    D.Prepare(W.Settings(), Engine, Page, &W.Menu());
    if (!Impl_->Run(D)) return false;
    D.Commit();
    return true;
}

bool TQtMainDialogs::AskDuration(TAv_input_file& Input) {
    TFrm_TrevantoMain& W = Impl_->W;
    // An unattended run never waits for a click: the film is measured as the dialog's
    // "Automatic" button would (read through on the main thread).
    if (W.StartOptions().AutoConvert && W.StartOptions().Close) {
        TAv_input_file Measure;
        Measure.SetFiles(Input.Files);
        if (!Measure.Open()) return false;
        const std::int64_t Duration = Measure.MeasureDuration();
        if (Duration <= 0) return false;
        Input.SetUserDuration(Duration);
        return true;
    }
    TFrm_MovieDuration D(&W);
    Impl_->Localize(&D);
    return D.Execute(Input);
}

bool TQtMainDialogs::ChapterTime(int& Seconds) {
    TFrm_AddChapter D(&Impl_->W);
    Impl_->Localize(&D);
    std::int64_t S = Seconds;
    if (!D.Execute(S)) return false;
    Seconds = static_cast<int>(std::clamp<std::int64_t>(S, 0, INT32_MAX));
    return true;
}

bool TQtMainDialogs::Language(std::string& TwoLetterCode) {
    TFrm_SelectLang D(&Impl_->W);
    Impl_->Localize(&D);
    return D.Execute(TwoLetterCode);
}

bool TQtMainDialogs::Font(TTextFont& Font) {
    TfrmFont D(&Impl_->W);
    Impl_->Localize(&D);
    return D.Execute(Font);
}

bool TQtMainDialogs::SubtitleStyles(TTypeSettingList& Styles, std::string& StyleName, const std::string& SampleText) {
    return Impl_->EditStyles(&Impl_->W, Styles, StyleName, SampleText);
}

void TQtMainDialogs::About() {
    TFrm_About D(&Impl_->W);
    Impl_->Localize(&D);
    TFrm_TrevantoMain& W = Impl_->W;
    D.OpenLink = [&W](const std::string& Url) { W.OpenWithDesktop(Url); };
    Impl_->Run(D);
}

}  // namespace orv
