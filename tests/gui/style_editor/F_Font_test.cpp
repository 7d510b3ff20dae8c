// The font dialog: the font into the controls and back, the HTML colour field, the
// character sets of a face, and Execute's OK and Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"
#include "ui/style_editor/F_Font.h"
#include "ui/style_editor/F_Font_Charsets.h"
#include "ui/style_editor/F_Font_NameCombo.h"

namespace orv::test {
namespace {

// A font with a value in every field the dialog shows that differs from the sort a fresh dialog
// would hold, so each control is tested. Each call builds it anew, and the tests compare the
// dialog's working font against a fresh call.
TTextFont SampleFont() {
    TTextFont F;
    F.Name = "DejaVu Sans";
    F.SetSize(20);
    F.Style = fsItalic | fsUnderline;
    // The colour is held with red in the low byte, so the HTML field shows the bytes in reverse
    // order, as #804020.
    F.Color = 0x00204080;  // red 80, green 40, blue 20
    F.Charset = RUSSIAN_CHARSET;
    return F;
}

// ShowFont fills every control from one font, and WorkingFont reads them all back. Getting
// SampleFont back unchanged shows that the round trip loses no field.
TEST(FontDialog, ShowsTheFont) {
    TfrmFont Dlg;
    Dlg.ShowFont(SampleFont());
    EXPECT_EQ(Dlg.windowTitle(), "Font");
    EXPECT_EQ(Dlg.cbFont->currentText(), "DejaVu Sans");
    EXPECT_EQ(Dlg.cbSize->currentText(), "20");
    EXPECT_FALSE(Dlg.CxBold->isChecked());
    EXPECT_TRUE(Dlg.CxItalic->isChecked());
    EXPECT_TRUE(Dlg.cxUnderline->isChecked());
    EXPECT_EQ(Dlg.edHtmlColor->text(), "#804020");
    EXPECT_EQ(Dlg.ButtonColor(), 0x00204080u);
    EXPECT_EQ(Dlg.cbCharset->currentText(), "RUSSIAN_CHARSET");
    // The sample panel's text comes from the sample string of the chosen character set, not from
    // the face.
    EXPECT_EQ(Dlg.pnlSample->text().toStdString(), FontCharsetSample(RUSSIAN_CHARSET));
    EXPECT_EQ(Dlg.WorkingFont(), SampleFont());
}

// Each case starts from the colour the case before left. Refused input keeps that colour. "#1234"
// is too short and keeps the sample's 0x00204080. "#FF8000" is stored with its bytes reversed, as
// 0x000080FF. "00ff00" is taken without the hash and in lower case. "#GG0000" is not hex, so the
// green of the case before stays.
TEST(FontDialog, HtmlColourField) {
    TfrmFont Dlg;
    Dlg.ShowFont(SampleFont());
    struct Case {
        const char* Typed;
        std::uint32_t Bgr;
    } Cases[] = {{"#1234", 0x00204080u}, {"#FF8000", 0x000080FFu}, {"00ff00", 0x0000FF00u}, {"#GG0000", 0x0000FF00u}};
    for (const Case& C : Cases) {
        // All the text is selected so that the typed characters replace it instead of being added
        // to it.
        Dlg.edHtmlColor->selectAll();
        QTest::keyClicks(Dlg.edHtmlColor, C.Typed);
        EXPECT_EQ(Dlg.ButtonColor(), C.Bgr) << C.Typed;
        EXPECT_EQ(Dlg.edHtmlColor->text(), C.Typed);  // never written back while typing
        EXPECT_EQ(Dlg.WorkingFont().Color, C.Bgr) << C.Typed;
    }
    // Seven characters are room for the hash and six hex digits.
    EXPECT_EQ(Dlg.edHtmlColor->maxLength(), 7);

    // The colour button writes the field.
    Dlg.ChooseColor = [](QWidget*, std::uint32_t) { return std::optional<std::uint32_t>(0x00ABCDEFu); };
    Dlg.ColorButton->click();
    EXPECT_EQ(Dlg.edHtmlColor->text(), "#EFCDAB");
    EXPECT_EQ(Dlg.WorkingFont().Color, 0x00ABCDEFu);
}

// Latin adds ANSI, Turkish, East European and Baltic, Cyrillic adds Russian, and Greek adds Greek,
// in the list's fixed order. A face with Symbol offers only the symbol set, even beside Latin. An
// empty list falls back to the default set.
TEST(FontDialog, CharacterSetsOfTheFace) {
    using WS = QFontDatabase::WritingSystem;
    EXPECT_EQ(CharsetsOfWritingSystems({WS::Latin, WS::Cyrillic, WS::Greek}),
              (std::vector<std::uint8_t>{ANSI_CHARSET, GREEK_CHARSET, TURKISH_CHARSET, EASTEUROPE_CHARSET,
                                         RUSSIAN_CHARSET, BALTIC_CHARSET}));
    EXPECT_EQ(CharsetsOfWritingSystems({WS::Symbol, WS::Latin}), std::vector<std::uint8_t>{SYMBOL_CHARSET});
    EXPECT_EQ(CharsetsOfWritingSystems({}), std::vector<std::uint8_t>{DEFAULT_CHARSET});
    EXPECT_EQ(FontCharsetName(HEBREW_CHARSET), "HEBREW_CHARSET");
    // A number with no name is shown with its value.
    EXPECT_EQ(FontCharsetName(99), "Unknown charset 99");
    EXPECT_EQ(FontCharsets().size(), 19u);

    // A set the face does not offer selects the first item.
    TfrmFont Dlg;
    TTextFont F = SampleFont();
    F.Charset = THAI_CHARSET;
    Dlg.ShowFont(F);
    ASSERT_GT(Dlg.cbCharset->count(), 0);
    // The fallback to the first item is checked only when the installed face lacks Thai. Otherwise
    // the test checks nothing more.
    if (Dlg.cbCharset->findText("THAI_CHARSET") < 0) {
        EXPECT_EQ(Dlg.cbCharset->currentIndex(), 0);
    }
}

// Execute runs a modal loop. The zero-delay timer fires inside that loop, changes the controls and
// presses OK, so Execute returns with the controls' values written into F.
TEST(FontDialog, ExecuteOkTakesTheControlsAndCancelNothing) {
    TfrmFont Dlg;
    TTextFont F = SampleFont();
    SetModalExpected(true);
    QTimer::singleShot(0, [&] {
        Dlg.CxBold->setChecked(true);
        Dlg.cxUnderline->setChecked(false);
        // The size is typed as text and is parsed only when OK is pressed.
        Dlg.cbSize->setEditText("36");
        Dlg.btOK->click();
    });
    ASSERT_TRUE(Dlg.Execute(F));
    EXPECT_EQ(F.Name, "DejaVu Sans");
    EXPECT_EQ(F.Size(), 36);
    EXPECT_EQ(F.Style, fsBold | fsItalic);
    // The colour was not touched in the dialog, so OK writes back the colour F came with.
    EXPECT_EQ(F.Color, 0x00204080u);

    // Cancel must leave F as it was, even after a box was unchecked.
    const TTextFont Before = F;
    QTimer::singleShot(0, [&] {
        Dlg.CxItalic->setChecked(false);
        Dlg.btCancel->click();
    });
    EXPECT_FALSE(Dlg.Execute(F));
    EXPECT_EQ(F, Before);

    // A size that is not a number keeps the last one.
    QTimer::singleShot(0, [&] {
        Dlg.cbSize->setEditText("");
        Dlg.btOK->click();
    });
    ASSERT_TRUE(Dlg.Execute(F));
    EXPECT_EQ(F.Size(), 36);
}

// A face that is not installed is added to the list as one extra item, so its name is not lost. A
// second missing face replaces that extra item instead of adding another. An installed face typed
// in another case removes the extra item and is shown in the list's own spelling.
TEST(FontDialog, FaceThatIsNotInstalledIsKept) {
    TFontNameCombo Box;
    ASSERT_GT(Box.count(), 0);
    const int Installed = Box.count();
    Box.SetFontName("No Such Face Orvandel");
    EXPECT_EQ(Box.FontName(), "No Such Face Orvandel");
    EXPECT_EQ(Box.count(), Installed + 1);
    Box.SetFontName("Another Missing Face");
    EXPECT_EQ(Box.count(), Installed + 1);  // only the face shown last is added
    Box.SetFontName(Box.itemText(Box.count() - 1).toUpper().toStdString());
    EXPECT_EQ(Box.count(), Installed);
    EXPECT_EQ(Box.FontName(), Box.itemText(Box.count() - 1).toStdString());  // the list's spelling
}

}  // namespace
}  // namespace orv::test
