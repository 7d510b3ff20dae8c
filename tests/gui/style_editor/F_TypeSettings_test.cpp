// The subtitle style editor: every style field survives the trip to the form and back,
// contrast fields are opacity, values the lists lack are kept, the list handling, the
// seams of its dialogs, and the live preview's pixels.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/subtitles/U_SubtitleMap8.h"
#include "platform/TextEngineFake.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempDir.h"
#include "ui/style_editor/F_Font_NameCombo.h"
#include "ui/style_editor/F_TypeSettings.h"
#include "ui/style_editor/F_TypeSettingsPreview.h"
#include "ui/style_editor/F_TypeSettingsPreview_Render.h"

namespace orv::test {
namespace {

// The fields of two styles that differ, one per line ("" when none does).
std::string Differences(const TTypeSettingEntry& A, const TTypeSettingEntry& B) {
    // Collects one line for each differing field, so a failed comparison names the fields and does
    // not just report "not equal".
    std::ostringstream D;
    auto Check = [&](const char* Name, auto X, auto Y) {
        // The unary plus promotes byte-sized fields to int, so they print as numbers instead of
        // characters. Strings cannot take it, which is why Name and Font.Name are compared
        // separately.
        if (!(X == Y)) D << Name << ": " << +X << " != " << +Y << "\n";
    };
    if (A.Name() != B.Name()) D << "Name: " << A.Name() << " != " << B.Name() << "\n";
    if (A.Font().Name != B.Font().Name) D << "Font.Name: " << A.Font().Name << " != " << B.Font().Name << "\n";
    Check("Font.Height", A.Font().Height, B.Font().Height);
    Check("Font.Style", A.Font().Style, B.Font().Style);
    Check("Font.Color", A.Font().Color, B.Font().Color);
    Check("Font.Charset", A.Font().Charset, B.Font().Charset);
    Check("RenderResX", A.RenderResX(), B.RenderResX());
    Check("RenderResY", A.RenderResY(), B.RenderResY());
    Check("CodePage", A.CodePage(), B.CodePage());
    Check("RTLReadingOrder", A.RTLReadingOrder(), B.RTLReadingOrder());
    Check("CText", A.CText(), B.CText());
    Check("CShadow", A.CShadow(), B.CShadow());
    Check("COutline", A.COutline(), B.COutline());
    Check("CBackground", A.CBackground(), B.CBackground());
    Check("LeftMargin", A.LeftMargin(), B.LeftMargin());
    Check("RightMargin", A.RightMargin(), B.RightMargin());
    Check("VertMargin", A.VertMargin(), B.VertMargin());
    // The enums are cast to int so that Check can compare and print them like the number fields.
    Check("Align", int(A.Align()), int(B.Align()));
    Check("OutlineSize", A.OutlineSize(), B.OutlineSize());
    Check("ShadowOffset", A.ShadowOffset(), B.ShadowOffset());
    Check("ShadowAlign", int(A.ShadowAlign()), int(B.ShadowAlign()));
    Check("OpaqueBox", A.OpaqueBox(), B.OpaqueBox());
    Check("ScaleX", A.ScaleX(), B.ScaleX());
    Check("ScaleY", A.ScaleY(), B.ScaleY());
    Check("Angle", A.Angle(), B.Angle());
    Check("Spacing", A.Spacing(), B.Spacing());
    Check("LineBreak", A.LineBreak(), B.LineBreak());
    Check("WrapStyle", int(A.WrapStyle()), int(B.WrapStyle()));
    Check("FullConnexity", A.FullConnexity(), B.FullConnexity());
    return D.str();
}

// Label names the case in SCOPED_TRACE, and Set writes that case's values into a default entry.
struct TStyleCase {
    const char* Label;
    std::function<void(TTypeSettingEntry&)> Set;
};

// Non-default values in every field, in several combinations.
const TStyleCase StyleCases[] = {
    {"everything changed",
     [](TTypeSettingEntry& S) {
         S.SetName("Karaoke");
         S.SetRenderResX(704);
         S.SetRenderResY(480);
         S.FontRef().Name = "DejaVu Serif";
         S.FontRef().SetSize(31);
         S.FontRef().Style = fsItalic | fsUnderline | fsStrikeOut;
         S.FontRef().Color = 0x00336699;
         S.FontRef().Charset = 204;
         S.SetCodePage(1251);
         // The fourth argument is a transparency, which the contrast field shows as 255 minus it.
         // These four give 254, 1, 127 and 255.
         S.SetCText(SttColor32(0x11, 0x22, 0x33, 0x01));
         S.SetCShadow(SttColor32(0x44, 0x55, 0x66, 0xFE));
         S.SetCOutline(SttColor32(0x77, 0x88, 0x99, 0x80));
         S.SetCBackground(SttColor32(0xAA, 0xBB, 0xCC, 0x00));
         S.SetLeftMargin(7);
         S.SetRightMargin(65535);
         S.SetVertMargin(123);
         S.SetAlign(STTA_MIDDLE_LEFT);
         S.SetOutlineSize(9);
         S.SetShadowOffset(12);
         S.SetShadowAlign(STTA_TOPLEFT);
         S.SetOpaqueBox(true);
         S.SetScaleX(150);
         S.SetScaleY(75);
         // The angle is held in tenths of a degree, so the form shows -123.4.
         S.SetAngle(-1234);
         S.SetSpacing(255);
         S.SetLineBreak(17);
         S.SetWrapStyle(WS_EOL_WORDWRAP);
         S.SetFullConnexity(true);
     }},
    {"a face that is not installed, right-to-left page",
     [](TTypeSettingEntry& S) {
         S.SetName("Hebrew");
         S.FontRef().Name = "No Such Face Orvandel";
         S.FontRef().Height = -19;  // no whole point size
         S.SetCodePage(1255);
         S.SetAlign(STTA_TOPRIGHT);
         S.SetShadowAlign(STTA_MIDDLE_CENTER);
         S.SetAngle(1);
         S.SetWrapStyle(WS_NO_WORDWRAP);
     }},
    {"reading order of its own, a page this system does not list",
     [](TTypeSettingEntry& S) {
         S.SetName("Odd");
         // A code page the list does not offer must still come back unchanged.
         S.SetCodePage(4242);
         S.SetRTLReadingOrder(true);
         S.FontRef().Height = 20;  // a cell height
         S.SetWrapStyle(WS_BOTTOM_WIDER);
         S.SetAlign(STTA_BOTTOM_LEFT);
         S.SetCText(SttColor32(0, 0, 0, 0xFF));
     }},
};

// The fixture replaces the dialog's colour, font, balloon and message hooks with lambdas. They
// record what was asked and answer from NextColor and NextFont, so no real dialog or popup opens.
// Tests set those answers before they click.
class TypeSettingsEditor : public ::testing::Test {
protected:
    TypeSettingsEditor() {
        // Exact rectangles for glyphs, and quick; the preview test draws with the real engine.
        Dlg.fr_preview->CreateEngine = [] { return std::make_unique<TFakeTextEngine>(); };
        // The colour the dialog offers is recorded. An empty NextColor answers as if the colour
        // dialog were cancelled.
        Dlg.ChooseColor = [this](QWidget*, std::uint32_t Initial) {
            ColorAsked = Initial;
            return NextColor;
        };
        Dlg.EditFont = [this](QWidget*, TTextFont& F) {
            FontAsked = F;
            // With no NextFont the font dialog counts as cancelled: it returns false and leaves F
            // as it was.
            if (!NextFont) return false;
            F = *NextFont;
            return true;
        };
        Dlg.ShowBalloon = [this](QWidget*, const std::string& Title, const std::string& Text, int Ms) {
            Balloons.push_back(Title + "|" + Text + "|" + std::to_string(Ms));
        };
        Dlg.ShowMessage = [this](QWidget*, const std::string& Text) { Messages.push_back(Text); };
    }
    // A list of the given names, each with the defaults.
    static void Names(TTypeSettingList& L, std::initializer_list<const char*> Names) {
        // Add returns the new entry, which is named and otherwise left at its defaults.
        for (const char* N : Names) L.Add()->SetName(N);
    }

    TFrm_TypeSettings Dlg;
    std::optional<std::uint32_t> NextColor;
    std::uint32_t ColorAsked = 0;
    std::optional<TTextFont> NextFont;
    TTextFont FontAsked;
    std::vector<std::string> Balloons;
    std::vector<std::string> Messages;
};

// The case's style is the second of two entries, so Prepare must find it by name and not by
// position. Expected is copied before the dialog touches anything, and Commit's second item is
// compared with it field by field. Finish must then empty the working list and drop the current
// entry.
TEST_F(TypeSettingsEditor, EveryFieldSurvivesTheFormAndBack) {
    for (const TStyleCase& C : StyleCases) {
        SCOPED_TRACE(C.Label);
        TTypeSettingList Styles;
        Names(Styles, {"First"});
        TTypeSettingEntry* Original = Styles.Add();
        C.Set(*Original);
        const std::string Name = Original->Name();
        TTypeSettingEntry Expected;
        Expected.Assign(*Original);

        Dlg.Prepare(Styles, Name);
        ASSERT_EQ(Dlg.CurrentEntry()->Name(), Name);
        // Every control is read back: through a change and its undoing, and once more directly.
        Dlg.ck_opaque->click();
        Dlg.ck_opaque->click();
        Dlg.spe_left->setValue(Dlg.spe_left->value() == 0 ? 1 : 0);
        Dlg.spe_left->setValue(Expected.LeftMargin());
        Dlg.ReadEntry(Dlg.CurrentEntry());
        TTypeSettingList Result;
        std::string ResultName;
        Dlg.Commit(Result, ResultName);
        Dlg.Finish();
        EXPECT_EQ(ResultName, Name);
        ASSERT_EQ(Result.Count(), 2);
        EXPECT_EQ(Differences(*Result.GetItem(1), Expected), "");
        EXPECT_EQ(Dlg.WorkingList().Count(), 0);
        EXPECT_EQ(Dlg.CurrentEntry(), nullptr);
    }
}

TEST_F(TypeSettingsEditor, ControlsShowTheStyle) {
    TTypeSettingList Styles;
    StyleCases[0].Set(*Styles.Add());
    Dlg.Prepare(Styles, "Karaoke");
    // The title shows the style's name and its render resolution, 704 by 480.
    EXPECT_EQ(Dlg.gb_style_name->title(), "Current Style [Karaoke], Resolution 704x480");
    EXPECT_EQ(Dlg.cb_font_name->currentText(), "DejaVu Serif");
    EXPECT_EQ(Dlg.cb_font_size->currentText(), "31");
    EXPECT_FALSE(Dlg.bt_bold->isChecked());
    EXPECT_TRUE(Dlg.bt_italic->isChecked());
    // The second text-alignment button is middle-left, and the first shadow-alignment button is
    // top-left, matching the case's settings.
    EXPECT_TRUE(Dlg.rbta[1]->isChecked());  // CL
    EXPECT_EQ(Dlg.rbta[1]->text(), "CL");
    EXPECT_TRUE(Dlg.rbs[0]->isChecked());   // TL
    // The fields show 255 minus each transparency: 0x01 shows as 254, 0xFE as 1, 0x80 as 127 and
    // 0x00 as 255.
    EXPECT_EQ(Dlg.spe_contrast[sciText]->value(), 254);
    EXPECT_EQ(Dlg.spe_contrast[sciShadow]->value(), 1);
    EXPECT_EQ(Dlg.spe_contrast[sciOutline]->value(), 127);
    EXPECT_EQ(Dlg.spe_contrast[sciBack]->value(), 255);
    // ItemColor gives only the red, green and blue of the outline, without its transparency byte.
    EXPECT_EQ(Dlg.ItemColor(sciOutline), 0x778899u);
    EXPECT_EQ(Dlg.cb_wrap_style->currentText(), "EOL word wrap :\\N new line, \\n space, Target larger line length");
    EXPECT_DOUBLE_EQ(Dlg.spe_angle->value(), -123.4);
    EXPECT_EQ(Dlg.SlCodePage->currentData().toInt(), 1251);
    Dlg.Finish();
    // After Finish no style is shown, and the title drops the resolution.
    EXPECT_EQ(Dlg.gb_style_name->title(), "Current Style [-]");
}

// Each case pairs a field value with the transparency stored for it, which is 255 minus the field.
// The ends 0 and 255 are included.
TEST_F(TypeSettingsEditor, ContrastFieldsAreOpacity) {
    struct Case {
        int Field;
        std::uint8_t Transparency;
    } Cases[] = {{0, 255}, {1, 254}, {128, 127}, {254, 1}, {255, 0}};
    TTypeSettingList Styles;
    Names(Styles, {"S"});
    Styles.GetItem(0)->SetCText(SttColor32(0x10, 0x20, 0x30, 0x40));
    Styles.GetItem(0)->SetCBackground(SttColor32(0x50, 0x60, 0x70, 0x80));
    Dlg.Prepare(Styles, "S");
    EXPECT_EQ(Dlg.spe_contrast[sciText]->maximum(), 255);
    EXPECT_EQ(Dlg.spe_contrast[sciText]->minimum(), 0);
    EXPECT_EQ(Dlg.spe_contrast[sciText]->toolTip(), "0 = Transparent, 256=Opaque");
    for (const Case& C : Cases) {
        Dlg.spe_contrast[sciText]->setValue(C.Field);
        Dlg.spe_contrast[sciBack]->setValue(C.Field);
        // Only the transparency byte follows the field. Red, green and blue stay as they were.
        EXPECT_EQ(Dlg.CurrentEntry()->CText(), SttColor32(0x10, 0x20, 0x30, C.Transparency)) << C.Field;
        EXPECT_EQ(Dlg.CurrentEntry()->CBackground(), SttColor32(0x50, 0x60, 0x70, C.Transparency)) << C.Field;
    }
    // Nothing above the field's top gets in: 256 is held as 255, opaque, never a wrapped
    // transparency; typed, its last digit is refused.
    Dlg.spe_contrast[sciText]->setValue(0);
    Dlg.spe_contrast[sciText]->setValue(256);
    EXPECT_EQ(Dlg.spe_contrast[sciText]->value(), 255);
    EXPECT_EQ(SttTransparency(Dlg.CurrentEntry()->CText()), 0);
    Dlg.spe_contrast[sciText]->selectAll();
    // Typing "256" gives "25" and then refuses the 6, because 256 is over the maximum. The field
    // holds 25, which is transparency 230.
    QTest::keyClicks(Dlg.spe_contrast[sciText], "256");
    Dlg.spe_contrast[sciText]->interpretText();
    EXPECT_EQ(Dlg.spe_contrast[sciText]->value(), 25);
    EXPECT_EQ(SttTransparency(Dlg.CurrentEntry()->CText()), 230);
}

// WS_BOTTOM_WIDER is not among the four listed wrap styles. The combo gets a fifth item, "Wrap
// style 4", at index 4, so the value is shown and kept rather than replaced.
TEST_F(TypeSettingsEditor, WrapStyleTheListLacksIsShownAndKept) {
    TTypeSettingList Styles;
    Names(Styles, {"Known", "Unknown"});
    Styles.GetItem(1)->SetWrapStyle(WS_BOTTOM_WIDER);
    Dlg.Prepare(Styles, "Unknown");
    ASSERT_EQ(Dlg.cb_wrap_style->count(), 5);
    EXPECT_EQ(Dlg.cb_wrap_style->currentIndex(), 4);
    EXPECT_EQ(Dlg.cb_wrap_style->currentText(), "Wrap style 4");
    Dlg.spe_line_length->setValue(33);  // any change reads every control back
    EXPECT_EQ(Dlg.CurrentEntry()->WrapStyle(), WS_BOTTOM_WIDER);

    // Another style shows only the four; coming back shows the fifth again.
    Dlg.cb_style_nameSelect(0);
    EXPECT_EQ(Dlg.cb_wrap_style->count(), 4);
    Dlg.cb_style_nameSelect(1);
    EXPECT_EQ(Dlg.cb_wrap_style->currentText(), "Wrap style 4");
    // Choosing one of the four replaces it.
    Dlg.cb_wrap_style->setCurrentIndex(1);
    EXPECT_EQ(Dlg.CurrentEntry()->WrapStyle(), WS_TOP_WIDER);

    TTypeSettingList Result;
    std::string Name;
    Dlg.Commit(Result, Name);
    EXPECT_EQ(Result.GetItem(1)->WrapStyle(), WS_TOP_WIDER);
    // The first style was never edited, so it keeps the default wrap style and line length of 40.
    EXPECT_EQ(Result.GetItem(0)->WrapStyle(), WS_SMART_EVEN);
    EXPECT_EQ(Result.GetItem(0)->LineBreak(), 40);
}

// A name the list lacks opens on the first style. OK writes that style's name back into Name, and
// the working list is emptied afterwards.
TEST_F(TypeSettingsEditor, ExecuteWithAnUnknownNameShowsAndReturnsTheFirst) {
    TTypeSettingList Styles;
    Names(Styles, {"Alpha", "Beta"});
    std::string Name = "Gamma";
    SetModalExpected(true);
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(Dlg.CurrentEntry()->Name(), "Alpha");
        Dlg.spe_vertical->setValue(77);
        Dlg.Bt_ok->click();
    });
    EXPECT_TRUE(Dlg.Execute(Styles, Name));
    EXPECT_EQ(Name, "Alpha");
    EXPECT_EQ(Styles.GetItem(0)->VertMargin(), 77);
    EXPECT_EQ(Dlg.WorkingList().Count(), 0);
}

// On Cancel, both the margin change and the added style are thrown away. The caller's list keeps
// two entries and the default margin of 33. The third argument of Execute becomes the preview's
// sample text.
TEST_F(TypeSettingsEditor, CancelLeavesTheCallersListUntouched) {
    TTypeSettingList Styles;
    Names(Styles, {"Alpha", "Beta"});
    std::string Name = "Beta";
    SetModalExpected(true);
    QTimer::singleShot(0, [&] {
        Dlg.spe_vertical->setValue(77);
        Dlg.bt_new_styleClick();
        Dlg.bt_cancel->click();
    });
    EXPECT_FALSE(Dlg.Execute(Styles, Name, "Sample line"));
    EXPECT_EQ(Name, "Beta");
    ASSERT_EQ(Styles.Count(), 2);
    EXPECT_EQ(Styles.GetItem(1)->VertMargin(), 33);
    EXPECT_EQ(Dlg.fr_preview->SampleText(), "Sample line");
}

TEST_F(TypeSettingsEditor, NewDeleteRenameAndDefault) {
    TTypeSettingList Styles;
    Names(Styles, {"Alpha", "Beta"});
    Dlg.Prepare(Styles, "Beta");
    // Shown, so that the buttons are clicked and the keys typed as a user does.
    Dlg.show();
    Dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg));
    EXPECT_TRUE(Dlg.bt_delete_style->isEnabled());

    // Renaming to another style's name in another case is refused, and the editor says why.
    EXPECT_FALSE(Dlg.RenameStyle("ALPHA"));
    EXPECT_EQ(Dlg.CurrentEntry()->Name(), "Beta");
    EXPECT_EQ(Dlg.cb_style_name->currentText(), "Beta");
    // An empty name is refused too. Both refusals reach ShowMessage in order, and the shown name
    // stays "Beta".
    EXPECT_FALSE(Dlg.RenameStyle(""));
    EXPECT_EQ(Messages, (std::vector<std::string>{"The name \"ALPHA\" is already taken by another style (names are "
                                                  "compared without regard to case).",
                                                  "A style needs a name."}));
    // Typed into the combo (where the keys of a user who clicked into it go) and accepted.
    QTest::mouseClick(Dlg.cb_style_name->lineEdit(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Dlg.cb_style_name);
    // Ctrl+A selects the whole name, so the typed text replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "Gamma");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Dlg.CurrentEntry()->Name(), "Gamma");
    EXPECT_EQ(Dlg.cb_style_name->itemText(1), "Gamma");
    EXPECT_EQ(Dlg.gb_style_name->title().left(21), "Current Style [Gamma]");

    // A new style is appended at the end of the list and becomes the shown style.
    QTest::mouseClick(Dlg.bt_new_style, Qt::LeftButton);
    ASSERT_EQ(Dlg.WorkingList().Count(), 3);
    TTypeSettingEntry* Added = Dlg.CurrentEntry();
    EXPECT_EQ(Added, Dlg.WorkingList().GetItem(2));
    EXPECT_FALSE(Added->NameInUse(Added->Name()));
    EXPECT_EQ(Dlg.cb_style_name->count(), 3);

    // Delete shows the style before the deleted one.
    QTest::mouseClick(Dlg.bt_delete_style, Qt::LeftButton);
    EXPECT_EQ(Dlg.CurrentEntry()->Name(), "Gamma");
    // The first style chosen from the list (the arrow key in the name box).
    QTest::keyClick(Dlg.cb_style_name, Qt::Key_Up);
    EXPECT_EQ(Dlg.CurrentEntry()->Name(), "Alpha");
    QTest::mouseClick(Dlg.bt_delete_style, Qt::LeftButton);
    EXPECT_EQ(Dlg.CurrentEntry()->Name(), "Gamma");
    EXPECT_EQ(Dlg.WorkingList().Count(), 1);
    // With one style left, Delete is disabled, and a click on it removes nothing.
    EXPECT_FALSE(Dlg.bt_delete_style->isEnabled());
    QTest::mouseClick(Dlg.bt_delete_style, Qt::LeftButton);
    EXPECT_EQ(Dlg.WorkingList().Count(), 1);

    // Default: the defaults and a fresh name, shown again.
    Dlg.spe_outline_size->setValue(8);
    QTest::mouseClick(Dlg.bt_default, Qt::LeftButton);
    EXPECT_EQ(Dlg.CurrentEntry()->OutlineSize(), 2);
    EXPECT_EQ(Dlg.spe_outline_size->value(), 2);
    EXPECT_EQ(Dlg.cb_style_name->itemText(0), QString::fromStdString(Dlg.CurrentEntry()->Name()));
    EXPECT_TRUE(Dlg.isVisible());
    Dlg.hide();
    Dlg.Finish();
}

// Enter in the name box finishes the rename and leaves the dialog open; a refused name goes
// back with a message saying why, and a name that only differs in case from another style's
// never switches to that style.
TEST_F(TypeSettingsEditor, EnterInTheNameBoxRenamesWithoutClosing) {
    TTypeSettingList Styles;
    Names(Styles, {"Default", "Big"});
    Dlg.Prepare(Styles, "Big");
    Dlg.show();
    Dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg));
    // Counts the dialog's finished signal. Enter in the name box must not close the dialog the way
    // its default button would.
    int Closed = 0;
    QObject::connect(&Dlg, &QDialog::finished, [&] { ++Closed; });
    struct TCase {
        const char* Typed;
        const char* Name;  // the shown style's name afterwards
        const char* Message;  // "" when none
    };
    // The rows run in order, and each one starts from the name the row before left. A lower-case
    // match with another style's name is refused, as is an exact match and an empty name. "Large"
    // is accepted and renames the shown style.
    const TCase Cases[] = {
        {"default", "Big", "The name \"default\" is already taken by another style (names are compared without regard to case)."},
        {"Default", "Big", "The name \"Default\" is already taken by another style (names are compared without regard to case)."},
        {"", "Big", "A style needs a name."},
        {"Large", "Large", ""},
    };
    // The user clicks into the box and types: the keys go where the focus is (the combo box,
    // not its inner line edit).
    auto ClickIntoTheBox = [&] {
        QTest::mouseClick(Dlg.cb_style_name->lineEdit(), Qt::LeftButton);
        QWidget* Focus = QApplication::focusWidget();
        EXPECT_EQ(Focus, Dlg.cb_style_name);
        return Focus;
    };
    for (const TCase& C : Cases) {
        Messages.clear();
        QWidget* Box = ClickIntoTheBox();
        ASSERT_NE(Box, nullptr);
        QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
        // For the empty row, Delete clears the selected text instead of typing.
        if (*C.Typed) QTest::keyClicks(Box, QString::fromUtf8(C.Typed)); else QTest::keyClick(Box, Qt::Key_Delete);
        // Both the main Return key and the keypad Enter are pressed, and neither may close the
        // dialog.
        for (Qt::Key Enter : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(Box, Enter);
        QApplication::processEvents();
        EXPECT_TRUE(Dlg.isVisible()) << C.Typed;
        EXPECT_EQ(Closed, 0) << C.Typed;
        ASSERT_TRUE(Dlg.CurrentEntry()) << C.Typed;
        EXPECT_EQ(Dlg.CurrentEntry()->Name(), C.Name) << C.Typed;
        EXPECT_EQ(Dlg.cb_style_name->currentText().toStdString(), C.Name) << C.Typed;
        EXPECT_EQ(Messages, *C.Message ? std::vector<std::string>{C.Message} : std::vector<std::string>{}) << C.Typed;
    }
    EXPECT_EQ(Dlg.WorkingList().GetItem(0)->Name(), "Default");
    EXPECT_EQ(Dlg.cb_style_name->itemText(1), "Large");

    // Leaving the box with a refused name: the text goes back and the message follows (the
    // other style is not chosen instead).
    Messages.clear();
    QWidget* Box = ClickIntoTheBox();
    ASSERT_NE(Box, nullptr);
    QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Box, "DEFAULT");
    // Clicking another control moves the focus away. The refusal is handled after the focus
    // leaves, so the message is awaited for up to 5000 ms instead of being checked at once.
    QTest::mouseClick(Dlg.spe_left, Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), Dlg.cb_style_name);
    ASSERT_TRUE(WaitFor([&] { return !Messages.empty(); }, 5000));
    EXPECT_EQ(Dlg.CurrentEntry()->Name(), "Large");
    EXPECT_EQ(Dlg.cb_style_name->currentText(), "Large");
    EXPECT_EQ(Messages, std::vector<std::string>{"The name \"DEFAULT\" is already taken by another style (names are "
                                                 "compared without regard to case)."});
    Dlg.hide();
    Dlg.Finish();
}

// With an empty list there is no current entry, and the controls are disabled. Commit then empties
// the caller's list and name, even though they held a style before.
TEST_F(TypeSettingsEditor, NoStyleDisablesTheControls) {
    TTypeSettingList Empty;
    Dlg.Prepare(Empty, "x");
    EXPECT_EQ(Dlg.CurrentEntry(), nullptr);
    EXPECT_FALSE(Dlg.pnl_controls->isEnabled());
    EXPECT_FALSE(Dlg.bt_delete_style->isEnabled());
    TTypeSettingList Result;
    Names(Result, {"kept"});
    std::string Name = "kept";
    Dlg.Commit(Result, Name);
    EXPECT_EQ(Result.Count(), 0);
    EXPECT_EQ(Name, "");
}

TEST_F(TypeSettingsEditor, ColourAndFontDialogs) {
    TTypeSettingList Styles;
    Names(Styles, {"S"});
    Styles.GetItem(0)->SetCOutline(SttColor32(0x01, 0x02, 0x03, 0x40));
    Dlg.Prepare(Styles, "S");

    // The colour button offers the outline's current colour as 0x00BBGGRR. Red 01, green 02 and
    // blue 03 are offered as 0x00030201.
    NextColor = 0x00CCBBAAu;  // 0x00BBGGRR: red AA, green BB, blue CC
    Dlg.bt_color[sciOutline]->click();
    EXPECT_EQ(ColorAsked, 0x00030201u);
    // The chosen colour replaces red, green and blue, and the outline keeps its transparency of
    // 0x40.
    EXPECT_EQ(Dlg.CurrentEntry()->COutline(), SttColor32(0xAA, 0xBB, 0xCC, 0x40));
    NextColor.reset();
    // NextColor is now empty, so the colour dialog counts as cancelled and the outline keeps its
    // colour.
    Dlg.bt_color[sciOutline]->click();
    EXPECT_EQ(Dlg.CurrentEntry()->COutline(), SttColor32(0xAA, 0xBB, 0xCC, 0x40));

    TTextFont Chosen;
    Chosen.Name = "DejaVu Sans Mono";
    Chosen.SetSize(40);
    Chosen.Style = fsBold | fsStrikeOut;
    Chosen.Color = 0x00102030;  // red 30, green 20, blue 10
    NextFont = Chosen;
    Dlg.cb_font_size->setEditText("abc");  // not a number: the dialog opens on 24
    Dlg.bt_fontdlg->click();
    EXPECT_EQ(FontAsked.Size(), 24);
    const TTypeSettingEntry& E = *Dlg.CurrentEntry();
    EXPECT_EQ(E.Font().Name, "DejaVu Sans Mono");
    EXPECT_EQ(E.Font().Size(), 40);
    EXPECT_EQ(E.Font().Style, fsBold | fsStrikeOut);
    // The font dialog's colour sets the text colour with its bytes in the other order. 0x00102030
    // becomes 0x00302010 in the low 24 bits of CText.
    EXPECT_EQ(E.CText() & 0x00FFFFFFu, 0x00302010u);
    EXPECT_TRUE(Dlg.bt_strikeout->isChecked());
}

TEST_F(TypeSettingsEditor, SizeChoiceSuggestsALineLength) {
    TTypeSettingList Styles;
    Names(Styles, {"S"});
    Styles.GetItem(0)->FontRef().Name = "Tahoma";
    Styles.GetItem(0)->FontRef().Style = 0;
    Dlg.Prepare(Styles, "S");
    Dlg.cb_font_size->setCurrentIndex(Dlg.cb_font_size->findText("24"));
    // The size handler is called after the index is set, so it reads 24. It sets the line-length
    // tooltip and shows one balloon with the same text for 15000 ms.
    Dlg.cb_font_sizeSelect();
    const int Expected = DefaultLineBreak("Tahoma", 24, false, false);
    const std::string Text = "Line length:\nWith the current font settings, we recommend a value of " +
                             std::to_string(Expected);
    EXPECT_EQ(Dlg.spe_line_length->toolTip().toStdString(), Text);
    ASSERT_EQ(Balloons.size(), 1u);
    EXPECT_EQ(Balloons[0], "Suggestion|" + Text + "|15000");
    EXPECT_EQ(Dlg.CurrentEntry()->Font().Size(), 24);
}

TEST_F(TypeSettingsEditor, CodePageChoiceExplainsItself) {
    TTypeSettingList Styles;
    Names(Styles, {"S"});
    Dlg.Prepare(Styles, "S");
    const int Item = Dlg.SlCodePage->findData(1253);
    ASSERT_GE(Item, 0);
    Dlg.SlCodePage->setCurrentIndex(Item);
    // The handler stores the chosen page and names it in the code-page menu's tooltip.
    Dlg.SlCodePageSelect();
    EXPECT_EQ(Dlg.CurrentEntry()->CodePage(), 1253u);
    EXPECT_EQ(Dlg.SubMnu_CodePage->toolTip(),
              "Text written with Code Page #1253: " + Dlg.SlCodePage->itemText(Item));
}

// The preview's pixels, read back from the image the panel shows.
int CountColour(const QImage& Image, QRgb Colour) {
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixel(X, Y) == Colour) ++N;
    return N;
}

// This test uses the real text engine. The text is red and opaque, the outline blue, and the
// shadow and box fully transparent. Only the text and outline show over the light-green preview
// background, which covers more than half the image.
TEST_F(TypeSettingsEditor, PreviewShowsTheStyleInItsColours) {
    TTypeSettingList Styles;
    Names(Styles, {"S"});
    TTypeSettingEntry& S = *Styles.GetItem(0);
    S.SetCText(SttColor32(0xFF, 0x00, 0x00, 0));
    S.SetCOutline(SttColor32(0x00, 0x00, 0xFF, 0));
    S.SetCShadow(SttColor32(0x00, 0x00, 0x00, 255));
    S.SetCBackground(SttColor32(0x00, 0x00, 0x00, 255));
    Dlg.fr_preview->CreateEngine = [] { return CreateTextEngine(); };
    Dlg.Prepare(Styles, "S", "Orvandel");
    Tstt_preview_frame& P = *Dlg.fr_preview;
    const QImage Image = P.DisplayImage();
    ASSERT_FALSE(Image.isNull());
    // The image shows the display's own pixel buffer, so what the panel paints is what the test
    // reads.
    EXPECT_EQ(Image.constBits(), reinterpret_cast<const uchar*>(P.Display().Bits()));  // no copy
    EXPECT_GT(CountColour(Image, qRgb(0xFF, 0, 0)), 20);
    EXPECT_GT(CountColour(Image, qRgb(0, 0, 0xFF)), 20);
    EXPECT_GT(CountColour(Image, qRgb(0xC0, 0xDC, 0xC0)), Image.width() * Image.height() / 2);

    // A change of the text colour in the form shows at once.
    NextColor = 0x0000FF00u;
    Dlg.bt_color[sciText]->click();
    const QImage After = P.DisplayImage();
    EXPECT_EQ(CountColour(After, qRgb(0xFF, 0, 0)), 0);
    EXPECT_GT(CountColour(After, qRgb(0, 0xFF, 0)), 20);

    // Half transparent text mixes with the background.
    Dlg.spe_contrast[sciText]->setValue(127);
    const QImage Half = P.DisplayImage();
    EXPECT_EQ(CountColour(Half, qRgb(0, 0xFF, 0)), 0);
    EXPECT_GT(CountColour(Half, qRgb((0xC0 * 128) / 255, (0xFF * 127 + 0xDC * 128 + 127) / 255, (0xC0 * 128) / 255)) +
                  CountColour(Half, qRgb((0xC0 * 128 + 127) / 255, (0xFF * 127 + 0xDC * 128 + 127) / 255,
                                         (0xC0 * 128 + 127) / 255)),
              20);
}

// The display is 720 by 572. The 4:3 frame is 720 by 540, centred with a margin of (572 - 540) / 2
// = 16, so row 15 is border and row 16 is background. Widescreen's frame is 720 by 405, starting
// at (572 - 405) / 2 = 83.
TEST(StylePreviewFrame, EmptyTextWidescreenAndBackground) {
    Tstt_preview_frame P;
    TempDir Dir;
    TTypeSettingEntry S;
    S.SetCBackground(SttColor32(0, 0, 0, 255));
    P.SetTypeSetting(S);
    // A new frame shows its own sample text until the text is cleared.
    EXPECT_EQ(P.ed_subtitle->toPlainText(), "Multiline subtitle test zone. Type here your text");
    EXPECT_EQ(P.Display().Width(), 720);
    EXPECT_EQ(P.Display().Height(), 572);
    // 4:3: the frame is 720 x 540, centred.
    EXPECT_EQ(P.Display().Pixel(360, 15), PreviewBorderColor);
    EXPECT_EQ(P.Display().Pixel(0, 16), PreviewBackgroundColor);
    P.cb_widescreen->click();
    EXPECT_TRUE(P.Widescreen());
    EXPECT_EQ(P.Display().Pixel(0, 82), PreviewBorderColor);
    EXPECT_EQ(P.Display().Pixel(0, 83), PreviewBackgroundColor);

    P.ed_subtitle->clear();  // only the background
    const QImage Image = P.DisplayImage();
    // With no text, every pixel of the 720 by 405 widescreen frame is the background colour.
    EXPECT_EQ(CountColour(Image, qRgb(0xC0, 0xDC, 0xC0)), 720 * 405);

    // A file that is not a picture leaves the plain background, without a message.
    const std::string NotAPicture = Dir.file("notes.png");
    std::ofstream(NotAPicture) << "just text";
    P.ChoosePicture = [&](QWidget*) { return std::optional<std::string>(NotAPicture); };
    P.bt_openbitmap->click();
    // The failed load keeps the default 320 by 256 background.
    EXPECT_EQ(P.Background().Width(), 320);
    EXPECT_EQ(P.Background().Height(), 256);
    EXPECT_EQ(P.Background().Pixel(100, 100), PreviewBackgroundColor);
    // An empty answer is a cancelled choice, and it leaves the background as it was.
    P.ChoosePicture = [](QWidget*) { return std::optional<std::string>(); };
    P.bt_openbitmap->click();
    EXPECT_EQ(P.Background().Width(), 320);
}

// Pixel gives the colour with opaque alpha in the top byte, 0xFF2040A0. A new frame is not
// widescreen, so the picture is stretched over all 720 by 540 pixels of the 4:3 frame.
TEST(StylePreviewFrame, ChosenPictureIsTheBackground) {
    Tstt_preview_frame P;
    TempDir Dir;
    const std::string File = Dir.file("sea.png");
    QImage Sea(64, 48, QImage::Format_RGB32);
    Sea.fill(qRgb(0x20, 0x40, 0xA0));
    ASSERT_TRUE(Sea.save(QString::fromStdString(File), "PNG"));
    P.ChoosePicture = [&](QWidget*) { return std::optional<std::string>(File); };
    P.ed_subtitle->clear();
    P.bt_openbitmap->click();
    ASSERT_EQ(P.Background().Width(), 64);
    EXPECT_EQ(P.Background().Pixel(10, 10), 0xFF2040A0u);
    // Stretched into the 4:3 frame of the 720 x 572 display.
    EXPECT_EQ(CountColour(P.DisplayImage(), qRgb(0x20, 0x40, 0xA0)), 720 * 540);
}

}  // namespace
}  // namespace orv::test
