// Every text shows whole, in English and in French: each text's needed size, measured with the
// font metrics of its widget, against the room the widget gives it. The window's dialogs (their
// captions in a desktop's title bar and their controls), the media check dialog with writers'
// names and speeds, the information panel as the window opens it at 1024x768 and 1920x1080 and
// at its first size, and the subtitle style preview, whose sample must show letters at least as
// tall as the dialog's own.
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "engine/subtitles/U_SttBase.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/LangTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "tests/gui/TextRoomSupport.h"
#include "tests/support/RequireTool.h"
#include "ui/dialogs/F_CheckMedia.h"
#include "ui/main_window/F_TrevantoMain_LangForms.h"
#include "ui/main_window/F_TrevantoMain_Wire.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/options/F_Options.h"
#include "ui/style_editor/F_TypeSettings.h"
#include "ui/style_editor/F_TypeSettingsPreview.h"

namespace orv {
namespace {

using test::CutTexts;
using test::English;
using test::French;
using test::Settle;
using test::TWindowFixture;

std::string Lines(const std::vector<std::string>& Cut) {
    std::string R;
    for (const std::string& L : Cut) R += "\n  " + L;
    return R;
}

const char* LanguageName(std::uint32_t Lang) { return Lang == French ? "French" : "English"; }

// A window in Lang, started over a fixture whose program folder holds our language files.
std::unique_ptr<TFrm_TrevantoMain> WindowIn(TWindowFixture& F, std::uint32_t Lang, bool Shown = false) {
    F.ProgramDataFolder = test::ProgramWithLanguages(F);
    auto W = F.Make();
    W->Lang().List().UserLanguage = [] { return std::uint16_t{English}; };
    if (Shown) W->show();
    EXPECT_TRUE(W->Startup());
    if (Lang == French) {
        EXPECT_TRUE(W->Lang().List().SelectLanguageByCode(French));
    }
    Settle();
    return W;
}

class TextRoom : public ::testing::TestWithParam<std::uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Languages, TextRoom, ::testing::Values(English, French),
                         [](const auto& Info) { return std::string(LanguageName(Info.param)); });

// Every dialog the window makes, as the window opens it: its caption fits a title bar as wide
// as the dialog, and no label, button, box, group title or list item of it is cut.
TEST_P(TextRoom, EveryDialogShowsItsCaptionAndItsTextsWhole) {
    TWindowFixture F;
    auto W = WindowIn(F, GetParam());
    TTypeSettingList Styles;
    Styles.Add()->SetName("default");
    std::vector<std::unique_ptr<QWidget>> Forms = MakeReferenceForms(*W);
    ASSERT_GE(Forms.size(), 10u);
    for (auto& Form : Forms) {
        SCOPED_TRACE(Form->objectName().toStdString());
        W->Lang().Localize(Form.get());
        if (auto* O = qobject_cast<TFrm_Options*>(Form.get())) {
            O->TranslateTitle = W->Translator();
            W->Lang().AttachChoice(*O);
            O->Prepare(W->Settings(), nullptr, 0, nullptr);
        }
        if (auto* S = qobject_cast<TFrm_TypeSettings*>(Form.get())) S->Prepare(Styles, "default");
        Form->show();
        Settle();
        const std::vector<std::string> Cut = CutTexts(*Form);
        EXPECT_TRUE(Cut.empty()) << Lines(Cut);
        Form->hide();
        if (auto* S = qobject_cast<TFrm_TypeSettings*>(Form.get())) S->Finish();
    }
}

// A caption that changes (another language applied to a dialog already shown) keeps its room.
TEST_P(TextRoom, ACaptionKeepsItsRoomWhenTheLanguageChanges) {
    TWindowFixture F;
    auto W = WindowIn(F, English);
    for (auto& Form : MakeReferenceForms(*W)) {
        SCOPED_TRACE(Form->objectName().toStdString());
        Form->show();
        Settle();
        ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(GetParam()));
        Settle();
        EXPECT_GE(Form->width(), test::CaptionNeed(Form->windowTitle()))
            << "\"" << Form->windowTitle().toStdString() << "\"";
        Form->hide();
        ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(English));
    }
}

// The media check dialog's writers as a drive reports them, and the list filled again with
// a longer name (the dialog is made once and reused): each name shows whole, also once the
// speeds of a ready disc stand beside the list.
class TWritersEngine : public TCheckMediaEngine {
public:
    TEngineLines Writers = {{"HL-DT-ST DVDRAM GH24NSD1", 'D'},
                            {"Image file /home/someone/Videos/Holiday by the sea.iso", 'E'}};
    bool Ready = false;
    TEngineEvent Event;
    TEngineEvent GetOnEngineEvent() override { return Event; }
    void SetOnEngineEvent(TEngineEvent E) override { Event = std::move(E); }
    void SetEnablePolling(bool) override {}
    void ListWriters(TEngineLines& Lines) override { Lines = Writers; }
    void SetWriter(int32_t) override {}
    bool MediaReady() override { return Ready; }
    int32_t EmptyMediaSize() override { return 2295104; }
    void GetSuitableMediaList(int32_t, std::string& Text) override { Text = "DVD+R"; }
    bool OpenTray() override { return true; }
    int32_t GetMediaType() override { return 0x1B; }  // DVD+R
    void FillWriteSpeeds(TEngineLines& Lines) override { Lines = {{"x16", 22320}, {"x8", 11160}, {"x2.4", 3348}}; }
    void SelectWriteSpeed(const TEngineLines&, int) override {}
};

TEST_P(TextRoom, TheWritersNamesShowWholeBesideTheSpeeds) {
    TWindowFixture F;
    auto W = WindowIn(F, GetParam());
    TWritersEngine E;
    TFrm_CheckMedia D(W.get());
    W->Lang().Localize(&D);
    for (const char* Longer : {"", "Image file /home/someone/Videos/DVD images/The whole summer by the sea.iso"}) {
        SCOPED_TRACE(Longer);
        if (*Longer) E.Writers.push_back({Longer, 'F'});
        E.Ready = false;
        ASSERT_TRUE(D.Begin(&E, 'D', 1000, "x8"));
        D.show();
        Settle();
        std::vector<std::string> Cut = CutTexts(D);
        EXPECT_TRUE(Cut.empty()) << "waiting for a disc:" << Lines(Cut);
        E.Ready = true;
        E.Event(nullptr, 2, 0);
        Settle();
        ASSERT_TRUE(D.CbSpeeds->isVisible());
        Cut = CutTexts(D);
        EXPECT_TRUE(Cut.empty()) << "a disc ready:" << Lines(Cut);
        D.hide();
        D.End(false);
    }
}

// The information panel as the window opens it beside the preview, with the defaults of a
// fresh store: at its first size and at 1024x768 and 1920x1080, its lines show whole, with
// no title chosen and with a title's details (at the first size those scroll: the window
// grows for the panel only when the panel opens).
struct TInfoCase {
    int Width, Height;  // 0: the window's first size
    bool Details;
};

class InfoPanelRoom : public ::testing::TestWithParam<std::tuple<std::uint32_t, TInfoCase>> {};

INSTANTIATE_TEST_SUITE_P(
    Sizes, InfoPanelRoom,
    ::testing::Combine(::testing::Values(English, French),
                       ::testing::Values(TInfoCase{0, 0, false}, TInfoCase{1024, 768, false},
                                         TInfoCase{1024, 768, true}, TInfoCase{1920, 1080, true})),
    [](const auto& Info) {
        const TInfoCase& C = std::get<1>(Info.param);
        return std::string(LanguageName(std::get<0>(Info.param))) + "_" +
               (C.Width ? std::to_string(C.Width) + "x" + std::to_string(C.Height) : std::string("FirstSize")) +
               (C.Details ? "_Details" : "");
    });

TEST_P(InfoPanelRoom, ItsLinesShowWhole) {
    ORV_REQUIRE_TOOL("ffmpeg");
    const auto [Lang, C] = GetParam();
    TWindowFixture F;
    const std::string Film = test::Clip(F, 2);
    TLayoutRegistry R(F.Store);
    for (const char* Panel : {"Dkp_Info", "Dkp_Preview", "Dkp_Log"}) R.WriteRegBool(std::string(Panel) + "_Visible", true);
    if (C.Width) {
        R.WriteRegInteger("Main_Width", C.Width);
        R.WriteRegInteger("Main_Height", C.Height);
    }
    auto W = WindowIn(F, Lang, true);
    if (C.Details) {
        W->AddFiles({Film});
        ASSERT_TRUE(test::WaitFor([&] { return W->Project().Count() == 1 && !W->Pieces().AddBusy(); }));
        W->ShowSourceDetails(0);
        Settle();
        ASSERT_GT(W->DockInfo()->findChild<QLabel*>("LbSourceDetails")->text().count('\n'), 4);
    }
    ASSERT_TRUE(W->DockPreview()->isVisible());
    const std::vector<std::string> Cut = CutTexts(*W->DockInfo());
    EXPECT_TRUE(Cut.empty()) << "window " << W->width() << "x" << W->height() << ", panel "
                             << W->DockInfo()->height() << " high:" << Lines(Cut);
}

// The rows of the picture that hold the sample's text colour (the default style's white).
int TextRows(const QImage& Picture) {
    int Rows = 0;
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            if ((Picture.pixel(X, Y) & 0xFFFFFFu) == 0xFFFFFFu) {
                ++Rows;
                break;
            }
    return Rows;
}

// The style editor's preview, drawn with the program's own text engine: a sample of capital
// letters in the default style shows them at least as tall as the dialog's own capitals, as
// the dialog opens and after its preview was hidden and shown again.
TEST_P(TextRoom, TheStylePreviewShowsItsSampleLargeEnoughToJudge) {
    TWindowFixture F;
    auto W = WindowIn(F, GetParam());
    TFrm_TypeSettings E(W.get());
    W->Lang().Localize(&E);
    TTypeSettingList Styles;
    Styles.Add()->SetName("default");
    E.Prepare(Styles, "default", "HHHH");
    E.show();
    Settle();
    const int Capitals = QFontMetrics(E.font()).capHeight();
    EXPECT_GE(TextRows(E.fr_preview->DisplayImage()), Capitals)
        << "picture " << E.fr_preview->im_draw->width() << "x" << E.fr_preview->im_draw->height();
    E.bt_preview->click();
    Settle();
    ASSERT_FALSE(E.Dkp_Preview->isVisible());
    E.bt_preview->click();
    Settle();
    ASSERT_TRUE(E.Dkp_Preview->isVisible());
    EXPECT_GE(TextRows(E.fr_preview->DisplayImage()), Capitals)
        << "shown again: picture " << E.fr_preview->im_draw->width() << "x" << E.fr_preview->im_draw->height();
    const std::vector<std::string> Cut = CutTexts(E);
    EXPECT_TRUE(Cut.empty()) << Lines(Cut);
    E.hide();
    E.Finish();
}

}  // namespace
}  // namespace orv
