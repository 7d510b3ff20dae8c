/*
 * Builds the strings the project tree, its summary and the source-details panel show, from the
 * project, its titles and the menu settings. It also holds the small time, fraction and paging
 * rules those texts rest on. Most texts go through TreeTr for translation and then through Format
 * to fill placeholders. Per-title durations, frame rate and aspect come from the title's first
 * file cluster, with default values when there is none. Stream offsets convert both ways between
 * the stored delay and shown milliseconds, and minutes:seconds text both parses and prints.
 */
#include "ui/project_tree/U_ProjectTreeTexts.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "components/U_CountText.h"
#include "components/U_SizeText.h"
#include "engine/base/U_Round.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/base/Various_utils.h"
#include "engine/dvd/U_IFO_Languages.h"

namespace orv {

// With no translate function set, the English text is returned as is, so every caller works
// without one.
std::string TreeTr(const TTranslate& Translate, const std::string& English) {
    return Translate ? Translate(English) : English;
}

namespace {

// Translation happens before Format, so a translated string must keep the same placeholders in the
// same order.
std::string Fmt(const TTranslate& Tr, const std::string& English, std::initializer_list<TFmtArg> Args) {
    return Format(TreeTr(Tr, English), Args);
}

// Only the first cluster of the file set feeds durations and details. The result is nullptr when
// the title has no file.
const TAvFileCluster* FirstCluster(const TVideoSegmentstorage& Title) {
    return Title.FileSet().Count() > 0 ? &Title.FileSet().GetCluster(0) : nullptr;
}

// For example, {"en", "fr"} gives "[en, fr]" and an empty list gives "[]".
std::string JoinedLanguages(const std::vector<std::string>& Languages) {
    std::string S = "[";
    for (std::size_t i = 0; i < Languages.size(); ++i) {
        if (i > 0) S += ", ";
        S += Languages[i];
    }
    return S + "]";
}

std::string DefaultPrefixed(bool IsDefault, std::string Text, const TTranslate& Tr) {
    return IsDefault ? TreeTr(Tr, "<DVD Default>") + " " + Text : Text;
}

std::string LanguageText(const std::string& Code, const TTranslate& Tr) {
    return Fmt(Tr, "%s[%s] language", {LanguageName(Code), Code});
}

// A stream no disc holds is shown, but not as one the disc will carry.
std::string LeftOutMarked(const Tsegment_stream& Stream, std::string Text, const TTranslate& Tr) {
    return Stream.LeftOut ? Fmt(Tr, "%s (left out)", {Text}) : Text;
}

}  // namespace

// --- Durations and rules ---

std::int64_t TitleDurationUs(const TVideoSegmentstorage& Title) {
    const TAvFileCluster* C = FirstCluster(Title);
    return C ? C->duration_from_user : 0;
}

int TitleMinutes(std::int64_t DurationUs) {
    const std::int64_t Us = std::max<std::int64_t>(DurationUs, 0);
    // Microseconds are truncated to milliseconds and then rounded half up to minutes: 90,000,000
    // us is 90,000 ms, and (90,000 + 30,000) / 60,000 gives 2.
    const std::int64_t Minutes = (Us / 1000 + 30000) / 60000;
    // At least one minute is shown, even for an empty or zero-length title, and the result is
    // capped at the int range.
    return static_cast<int>(std::clamp<std::int64_t>(Minutes, 1, std::numeric_limits<int>::max()));
}

std::string DurationHms(std::int64_t DurationUs) {
    // Negative durations show as zero, and fractions of a second are dropped: 3,725,500,000 us
    // gives 01:02:05.
    const std::int64_t S = std::max<std::int64_t>(DurationUs, 0) / 1000000;
    return Format("%.2d:%.2d:%.2d", {S / 3600, (S / 60) % 60, S % 60});
}

std::string DurationHmsz(std::int64_t DurationUs) {
    // Milliseconds are truncated, not rounded: 1,234,999 us gives 00:00:01.234.
    const std::int64_t Ms = std::max<std::int64_t>(DurationUs, 0) / 1000;
    const std::int64_t S = Ms / 1000;
    return Format("%.2d:%.2d:%.2d.%.3d", {S / 3600, (S / 60) % 60, S % 60, Ms % 1000});
}

TFraction NearestFraction(double Value, int MaxTerm) {
    TFraction Best;
    // Zero, negative, infinite or NaN values, or a MaxTerm below one, return a default-constructed
    // fraction.
    if (!(Value > 0) || !std::isfinite(Value) || MaxTerm < 1) return Best;
    double BestError = std::numeric_limits<double>::infinity();
    for (int Den = 1; Den <= MaxTerm; ++Den) {
        // For each denominator the nearest numerator is taken and clamped, so both terms stay
        // within MaxTerm.
        const std::int64_t Num = std::clamp<std::int64_t>(RoundHalfEven(Value * Den), 0, MaxTerm);
        const double Error = std::fabs(static_cast<double>(Num) / Den - Value);
        // The strict comparison keeps the smallest denominator on ties: 1.5 matches 3/2 at Den 2,
        // and 6/4 at Den 4 does not replace it.
        if (Error < BestError) {
            BestError = Error;
            Best = {static_cast<int>(Num), Den};
        }
    }
    return Best;
}

std::string AutomaticTargetText(double F, const TTranslate& Tr) {
    // Rates between 24.9 and 29.9 target PAL: 23.976 falls below 24.9 and goes to NTSC, 25.0 needs
    // no pulldown, and 27 needs pulldown.
    if (F > 24.9 && F < 29.9)
        return TreeTr(Tr, "Auto target: Pal 25 Fps, ") +
               TreeTr(Tr, F > 24.97 && F < 25.03 ? "no pulldown required" : "pulldown required");
    std::string Way;
    // 29.97 lies past the PAL band's 29.9 bound and between 29.94 and 30.03, so it needs no
    // pulldown. 15 fps gets frame duplication, and 23.976 gets pulldown.
    if (F < 19.5)
        Way = "by Frame duplication";
    else if (F > 29.94 && F < 30.03)
        Way = "no pulldown required";
    else
        Way = "pulldown required";
    return TreeTr(Tr, "Auto target: Ntsc 29.97 Fps, ") + TreeTr(Tr, Way);
}

// --- Summary ---

TSummaryTexts SummaryTexts(const TVideo_segments_collection& Project, const TTranslate& Tr,
                           std::string_view DecimalPoint) {
    std::int64_t TotalUs = 0;
    // Negative title durations count as zero in the total.
    for (int i = 0; i < Project.Count(); ++i) TotalUs += std::max<std::int64_t>(TitleDurationUs(Project[i]), 0);
    TSummaryTexts S;
    S.Segments = Fmt(Tr, "Number of video segments: %d", {Project.Count()});
    S.Duration = Fmt(Tr, "Duration: %s", {DurationHms(TotalUs)});
    if (Project.Count() == 0)
        S.Status = TreeTr(Tr, "Drag && drop video files to the list or click the add button");
    else
        // The status line shows only with titles: no form for none.
        S.Status = CountText(Tr, Project.Count(), nullptr, "%d video, ~ %s - %s on media",
                             "%d videos, ~ %s - %s on media",
                             {Project.Count(), DurationHms(TotalUs),
                              ByteSizeText(TotalUs / 1000000 * EstimatedBytesPerSecond, Tr, DecimalPoint)});
    return S;
}

// --- Menu ---

std::string MenuNodeText(const TMenuStorage& Menu, const TTranslate& Tr) {
    return Fmt(Tr, "Menu - \"%s\"", {Menu.title});
}

std::string MenuRowText(const TMenuStorage& Menu, int Row, const TTranslate& Tr) {
    // Rows 0 to 6 are the menu node's fixed children in order; any other row gives an empty text.
    switch (Row) {
        case 0: return Fmt(Tr, "Title : \"%s\"", {Menu.title});
        case 1: return Fmt(Tr, "Background : \"%s\"", {UniExtractFileName(Menu.background)});
        case 2: return TreeTr(Tr, "Auto start playback");
        case 3: return TreeTr(Tr, "Loop Playback");
        case 4: return TreeTr(Tr, "Sequential playback");
        case 5: return Fmt(Tr, "Title Font : %s, size %d", {Menu.Title_Font().Name, Menu.Title_Font().Size()});
        case 6: return Fmt(Tr, "Items Font : %s, size %d", {Menu.Items_Font().Name, Menu.Items_Font().Size()});
        default: return std::string();
    }
}

// --- Titles ---

std::string TitleNodeText(const TVideoSegmentstorage& Title, const TTranslate& Tr) {
    return Fmt(Tr, "%s - (~ %d min.)", {Title.friendly_name, TitleMinutes(TitleDurationUs(Title))});
}

std::string TitleGroupText(const TVideoSegmentstorage& Title, int Group, const TTranslate& Tr) {
    // Group is an ETitleGroup value, and an unknown value gives an empty string.
    switch (Group) {
        case TG_AUDIO: {
            const int N = Title.AudioStreamCount();
            return CountText(Tr, N, "Audio (no stream)", "Audio (%d stream)", "Audio (%d streams)", {N});
        }
        case TG_SUBTITLES: {
            const int Internal = Title.SubtitleStreamCount();
            const int External = Title.External_Subts().StreamCount();
            // The subtitle group counts streams, not files: the internal streams plus every stream
            // of every external file.
            const int Total = Internal + External;
            return CountText(Tr, Total, "No Subtitle stream", "%d Subtitle stream - %d internal, %d external",
                             "%d Subtitle streams - %d internal, %d external", {Total, Internal, External});
        }
        case TG_CHAPTERS: {
            const int N = Title.Chapters().Count();
            return CountText(Tr, N, "Chapter (no entry)", "Chapter (%d entry)", "Chapter (%d entries)", {N});
        }
        case TG_MENU_TEXT: return Fmt(Tr, "Menu text: \"%s\"", {Title.friendly_name});
        case TG_DETAILS: return TreeTr(Tr, "Source Details");
        default: return std::string();
    }
}

std::string AudioStreamText(const Tsegment_stream& Stream, const TTranslate& Tr) {
    // The first six characters of the description are dropped. A description of six characters or
    // fewer shows nothing after the dash.
    const std::string Description = Stream.description.size() > 6 ? Stream.description.substr(6) : std::string();
    return LeftOutMarked(Stream, Format("[%s] - %s", {Stream.language, Description}), Tr);
}

std::string InternalSubtitlesRowText(const TVideoSegmentstorage& Title, const TTranslate& Tr) {
    const int N = Title.SubtitleStreamCount();
    if (N == 0) return TreeTr(Tr, "No internal subtitle stream");
    std::vector<std::string> Languages;
    for (int i = 0; i < N; ++i) Languages.push_back(Title.SubtitleStream(i)->language);
    return Fmt(Tr, "%s, Internal", {JoinedLanguages(Languages)});
}

std::string ExternalFileRowText(const TExternal_Subt& File, const TTranslate& Tr) {
    std::vector<std::string> Languages;
    for (int i = 0; i < File.Streams().Count(); ++i) Languages.push_back(File.Streams()[i].language);
    return Fmt(Tr, "%s %s, External %s",
               {JoinedLanguages(Languages), UniExtractFileNameNoExt(File.filename), SubtitleFormatName(File.Format)});
}

std::string InternalSubtitleStreamText(const TVideoSegmentstorage& Title, int N, const TTranslate& Tr) {
    const Tsegment_stream* S = Title.SubtitleStream(N);
    // An out-of-range N gives an empty text instead of a row.
    if (!S) return std::string();
    return LeftOutMarked(*S, DefaultPrefixed(Title.IsDefaultSubtitle(-1, N), LanguageText(S->language, Tr), Tr), Tr);
}

std::string ExternalSubtitleStreamText(const TVideoSegmentstorage& Title, int File, int Stream, const TTranslate& Tr) {
    const Texternal_subt_collection& Files = Title.External_Subts();
    // Both indices are checked, so a row that no longer matches the lists gets an empty text.
    if (File < 0 || File >= Files.Count()) return std::string();
    const TExternal_Subt& F = Files[File];
    if (Stream < 0 || Stream >= F.Streams().Count()) return std::string();
    const TExternal_Subt_Stream& S = F.Streams()[Stream];
    std::string Text = LanguageText(S.language, Tr);
    // Only SRT and SSA files name a rendering style. Other formats show the language and entry
    // count alone.
    if (F.Format == SFF_SRT || F.Format == SFF_SSA) {
        // The style entry the stream renders with; looked up without adding one to the list.
        std::string Style = S.Style;
        const TTypeSettingList& Styles = Files.type_setting_list();
        // A name found in the list is shown as the list spells it. Otherwise the first entry's
        // name is used, and with an empty list the stream's own Style text stays.
        if (const TTypeSettingEntry* E = Styles.FindByName(S.Style))
            Style = E->Name();
        else if (const TTypeSettingEntry* First = Styles.GetItem(0))
            Style = First->Name();
        Text += ", " + Fmt(Tr, "\"%s\" rendering style", {Style});
    }
    Text += ", " + CountText(Tr, S.FrameCount, "no entry", "%d entry", "%d entries", {S.FrameCount});
    // Default marking is applied last, so "<DVD Default>" leads the whole text.
    return DefaultPrefixed(Title.IsDefaultSubtitle(File, Stream), Text, Tr);
}

std::string ChapterText(const TChapter_collection& Chapters, int Index, const TTranslate& Tr) {
    // A chapter index outside the list shows a marker text instead of failing.
    if (Index < 0 || Index >= Chapters.Count()) return TreeTr(Tr, "Index error...");
    const Tchapter& C = Chapters[Index];
    // Chapters are numbered from 1 with two digits, so index 0 shows as #01.
    return Format("#%.2d - %d:%.2d", {Index + 1, C.StartMinutes(), C.StartSeconds()});
}

// --- Source details ---

std::int64_t StreamOffsetMs(const Tsegment_stream& Stream) { return (Stream.delay + Stream.Pts_Offset) / 1000; }

std::int64_t StreamDelayForOffset(const Tsegment_stream& Stream, std::int64_t Ms) {
    // This inverts StreamOffsetMs after clamping to the allowed range. With Pts_Offset 40,000 and
    // Ms 100, the delay is 60,000, and (60,000 + 40,000) / 1000 gives back 100.
    return std::clamp<std::int64_t>(Ms, MinStreamOffsetMs, MaxStreamOffsetMs) * 1000 - Stream.Pts_Offset;
}

namespace {

std::string AspectText(double Aspect, const TTranslate& Tr) {
    // The aspect is shown with four decimals beside its nearest fraction under NearestFraction's
    // default bound.
    const TFraction F = NearestFraction(Aspect);
    return Fmt(Tr, "Aspect ratio: %1.4f (%d:%d)", {Aspect, F.Num, F.Den});
}

std::string AutoSizeText(double Aspect, const TTranslate& Tr) {
    // An aspect above 1.5 counts as wide: 1.7778 gives 16:9 and 1.3333 gives 4:3.
    return Fmt(Tr, "Automatic size: %s", {TreeTr(Tr, Aspect > 1.5 ? "WideScreen (16:9)" : "FullScreen (4:3)")});
}

}  // namespace

std::string DetailsRowText(const TVideoSegmentstorage& Title, int Row, const TTranslate& Tr) {
    const TAvFileCluster Empty(nullptr);  // a title without a file shows the defaults
    const TAvFileCluster* CP = FirstCluster(Title);
    const TAvFileCluster& C = CP ? *CP : Empty;
    switch (Row) {
        case 0: return Fmt(Tr, "Input file type: %s", {C.file_type});
        case 1: return Fmt(Tr, "Estimated Frame rate: %.2f", {static_cast<double>(C.frame_rate)});
        case 2: return AutomaticTargetText(C.frame_rate, Tr);
        case 3: return Fmt(Tr, "Duration: %s", {DurationHmsz(C.duration_from_user)});
        case 4: return AspectText(C.aspect_ratio, Tr);
        case 5: return AutoSizeText(C.aspect_ratio, Tr);
        case 6:
            return Fmt(Tr, "Stream count: %d", {Title.Streams().Count()}) + " " +
                   TreeTr(Tr, "(click once on a selected stream to change its Offset)");
        default: break;
    }
    // Rows past the fixed ones are streams. With DetailsRowCount at seven, row 7 is stream 0 and
    // is labelled #1 by Row - 6.
    const int N = Row - DetailsRowCount;
    if (N < 0 || N >= Title.Streams().Count()) return std::string();
    const Tsegment_stream& S = Title.Streams()[N];
    return Fmt(Tr, "#%d - %s, Offset %d ms", {Row - 6, S.description, StreamOffsetMs(S)});
}

TSourceDetailsTexts SourceDetailsTexts(const TVideoSegmentstorage* Title, const TTranslate& Tr) {
    TSourceDetailsTexts D;
    // Without a title, only FileType is filled, with a prompt, and every other field keeps its
    // default.
    if (!Title) {
        D.FileType = TreeTr(Tr, "Select a file to obtains details");
        return D;
    }
    // The fixed texts reuse the details rows, so the panel and the tree read the same.
    D.FileType = DetailsRowText(*Title, 0, Tr);
    D.Duration = DetailsRowText(*Title, 3, Tr);
    D.StreamCount = Fmt(Tr, "Stream count: %d", {Title->Streams().Count()});
    D.AspectRatio = DetailsRowText(*Title, 4, Tr);
    D.AutomaticSize = DetailsRowText(*Title, 5, Tr);
    for (int i = 0; i < Title->Streams().Count(); ++i) {
        // Descriptions are joined with CR LF, one per line, with no trailing break.
        if (i > 0) D.Streams += "\r\n";
        D.Streams += Title->Streams()[i].description;
    }
    return D;
}

std::string SubtitleFormatName(E_SubtitleFileFormat Format) {
    switch (Format) {
        case SFF_SRT: return "SRT";
        case SFF_SUBIDX: return "SUB/IDX";
        case SFF_SSA: return "SSA/ASS";
        default: return std::string();
    }
}

std::string LanguageName(const std::string& Code) { return std::string(DvdLanguageByCode(Code)->Name); }

// --- Small rules ---

int MenuPageOfTitle(int TitleIndex, int EntriesPerPage) {
    // Negative indices count as title 0, and a page size below one counts as one: title 7 with 6
    // entries per page is on page 1.
    return std::max(TitleIndex, 0) / std::max(EntriesPerPage, 1);
}

namespace {

bool ReadDigits(std::string_view Text, std::int64_t& Value) {
    // At most nine digits are read, so minutes times 60 stays well inside int64. Signs, inner
    // spaces and empty parts are refused.
    if (Text.empty() || Text.size() > 9) return false;
    Value = 0;
    for (char C : Text) {
        if (C < '0' || C > '9') return false;
        Value = Value * 10 + (C - '0');
    }
    return true;
}

// Every byte at or below a space counts as blank, control characters included.
std::string_view Trimmed(std::string_view S) {
    while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
    return S;
}

}  // namespace

bool ParseMinSec(std::string_view Text, std::int64_t& Seconds) {
    Text = Trimmed(Text);
    const std::size_t Colon = Text.find(':');
    std::int64_t Minutes = 0, Secs = 0;
    // A bare number is read as minutes: "5" gives 300 seconds.
    if (Colon == std::string_view::npos) {
        if (!ReadDigits(Text, Minutes)) return false;
    } else {
        // Each side is trimmed separately, so " 3 : 07 " gives 187. Seconds are not limited to
        // below 60: "2:75" gives 195, and a second colon makes the seconds part fail.
        if (!ReadDigits(Trimmed(Text.substr(0, Colon)), Minutes) || !ReadDigits(Trimmed(Text.substr(Colon + 1)), Secs))
            return false;
    }
    Seconds = Minutes * 60 + Secs;
    return true;
}

std::string MinSecText(std::int64_t Seconds) {
    // Negative values show as 00:00, and minutes are not wrapped into hours, so 3725 seconds gives
    // 62:05.
    const std::int64_t S = std::max<std::int64_t>(Seconds, 0);
    return Format("%.2d:%.2d", {S / 60, S % 60});
}

}  // namespace orv
