// The options dialog's own properties: what the settings see in place of a control where a
// list or spinner shows a value in other units.
#include <QComboBox>
#include <QLineEdit>

#include "engine/project/U_PublishedProperties.h"
#include "engine/project/U_PublishedProperties_Styles.h"
#include "ui/options/F_Options.h"
#include "ui/options/F_Options_Rules.h"
#include "ui/widgets/U_MinSecSpinEdit.h"

namespace orv {

namespace {

// The combo's current index is used directly as an index into the language list. No selection (-1)
// is left to CodeOfLanguageEntry, which reads it as entry 0.
std::string LanguageOf(const TDvdLanguageList& List, const QComboBox* Box) {
    return CodeOfLanguageEntry(List, Box->currentIndex());
}

}  // namespace

// An unknown code selects the first entry for the table's first language, or entry 0. An empty
// language list leaves the combo with no selection.
std::string TFrm_Options::Aud_default_language() const { return LanguageOf(Languages_, cb_aud_language); }
void TFrm_Options::SetAud_default_language(const std::string& Code) {
    cb_aud_language->setCurrentIndex(LanguageEntryOfCode(Languages_, Code));
}
std::string TFrm_Options::Stt_default_language() const { return LanguageOf(Languages_, cb_stt_language); }
void TFrm_Options::SetStt_default_language(const std::string& Code) {
    cb_stt_language->setCurrentIndex(LanguageEntryOfCode(Languages_, Code));
}

// With no writers, 0 is returned and saved as the letter. On the way in, a letter not among the
// writers selects the first writer, and an empty list selects nothing.
std::uint8_t TFrm_Options::burn_writer() const {
    return WriterLetterOfEntry(Writers_, dvd_writers_list->currentIndex());
}
void TFrm_Options::Setburn_writer(std::uint8_t Letter) {
    dvd_writers_list->setCurrentIndex(WriterEntryOfLetter(Writers_, Letter));
}

// Entry 0, no selection, and any index past the known speeds all read as the first speed text.
std::string TFrm_Options::burn_speed() const { return SpeedOfEntry(dvd_speed_list->currentIndex()); }
void TFrm_Options::Setburn_speed(const std::string& Speed) { dvd_speed_list->setCurrentIndex(SpeedEntryOf(Speed)); }

// Only the first TargetSizeEntries.size() items are compared with the shown text. A typed size
// that matches none of them is parsed directly: "5000 MB" gives 5000, clamped to
// MinTargetSize..MaxTargetSize.
std::int32_t TFrm_Options::Enc_target_size() const {
    // The entries as shown (in the current language) stand for their English texts.
    const QString Shown = CbTargetSize->currentText();
    for (int I = 0; I < CbTargetSize->count() && I < static_cast<int>(TargetSizeEntries.size()); ++I)
        if (Shown == CbTargetSize->itemText(I))
            return TargetSizeFromText(TargetSizeEntries[static_cast<std::size_t>(I)]);
    return TargetSizeFromText(Shown.toStdString());
}
// A size with no entry of its own gets index -1 and its text. Within the clamp range, 5000 shows
// "5000 MB" in the edit.
void TFrm_Options::SetEnc_target_size(std::int32_t Value) {
    const TTargetSizeShown Shown = TargetSizeToForm(Value);
    CbTargetSize->setCurrentIndex(Shown.Entry);
    if (Shown.Entry < 0) CbTargetSize->setEditText(QString::fromStdString(Shown.Text));
}

// The spinners hold whole seconds while the settings hold milliseconds. 90500 ms shows 90 and is
// saved back as 90000, so reopening and pressing OK drops sub-second parts.
std::int64_t TFrm_Options::Chap_Duration_Ms() const { return ChapterSpinToMs(sp_chap_duration->value()); }
void TFrm_Options::SetChap_Duration_Ms(std::int64_t Value) { sp_chap_duration->setValue(ChapterMsToSpin(Value)); }
std::int64_t TFrm_Options::Chap_Minimum_Segment_Duration_Ms() const {
    return ChapterSpinToMs(sp_min_chap_duration->value());
}
void TFrm_Options::SetChap_Minimum_Segment_Duration_Ms(std::int64_t Value) {
    sp_min_chap_duration->setValue(ChapterMsToSpin(Value));
}

// No selection, or an index beyond PriorityEntries, reads as 3, which is "tpNormal" in the
// enumeration names below. On the way in, a value beyond the combo's entries clears the selection,
// and it then reads back as tpNormal.
TThreadPriority TFrm_Options::Enc_Conversion_priority() const {
    const int I = Cb_Conv_Priority->currentIndex();
    return static_cast<TThreadPriority>(I >= 0 && I < static_cast<int>(PriorityEntries.size()) ? I : 3);
}
void TFrm_Options::SetEnc_Conversion_priority(TThreadPriority Value) {
    const int I = static_cast<int>(Value);
    Cb_Conv_Priority->setCurrentIndex(I >= 0 && I < Cb_Conv_Priority->count() ? I : -1);
}

// Only qmin 1, 2 and 3 survive the round trip. Any other stored value shows the middle entry and
// is saved back as 2: for example, 5 goes to entry 1 and back to 2.
std::int32_t TFrm_Options::Enc_video_qmin() const { return QminOfQualityEntry(cb_enc_quality->currentIndex()); }
void TFrm_Options::SetEnc_video_qmin(std::int32_t Value) { cb_enc_quality->setCurrentIndex(QualityEntryOfQmin(Value)); }

// These setters redraw the swatches, but the object properties below return references, and copies
// made through them bypass these setters.
void TFrm_Options::SetMenu_Title_Font(const TTextFont& Font) {
    TitleFont_ = Font;
    ShowFontColors();
}
void TFrm_Options::SetMenu_Font(const TTextFont& Font) {
    ItemsFont_ = Font;
    ShowFontColors();
}

// The table is built once and shared by every dialog. Each name here is found before any control
// of the same name, so it hides that control from the assigner. The enumeration names follow
// TThreadPriority's order, so a combo index is the priority value.
const TPropertyTable& TFrm_Options::Properties() {
    using D = TFrm_Options;
    static const TPropertyTable Table =
        TPropertyTableBuilder<D>("TFrm_Options")
            .AnsiString("Aud_default_language", &D::Aud_default_language, &D::SetAud_default_language)
            .AnsiString("Stt_default_language", &D::Stt_default_language, &D::SetStt_default_language)
            .Char("burn_writer", &D::burn_writer, &D::Setburn_writer)
            .AnsiString("burn_speed", &D::burn_speed, &D::Setburn_speed)
            .Integer<std::int32_t>("Enc_target_size", &D::Enc_target_size, &D::SetEnc_target_size)
            .Int64("Chap_Duration_Ms", &D::Chap_Duration_Ms, &D::SetChap_Duration_Ms)
            .Int64("Chap_Minimum_Segment_Duration_Ms", &D::Chap_Minimum_Segment_Duration_Ms,
                   &D::SetChap_Minimum_Segment_Duration_Ms)
            .Enumeration<TThreadPriority>("Enc_Conversion_priority",
                                          {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest",
                                           "tpTimeCritical"},
                                          &D::Enc_Conversion_priority, &D::SetEnc_Conversion_priority)
            .Integer<std::int32_t>("Enc_video_qmin", &D::Enc_video_qmin, &D::SetEnc_video_qmin)
            .Object<TTextFont>("Menu_Title_Font", &FontProperties,
                               [](D& Dialog) -> TTextFont& { return Dialog.Menu_Title_Font(); })
            .Object<TTextFont>("Menu_Font", &FontProperties,
                               [](D& Dialog) -> TTextFont& { return Dialog.Menu_Font(); })
            .Build();
    return Table;
}

}  // namespace orv
