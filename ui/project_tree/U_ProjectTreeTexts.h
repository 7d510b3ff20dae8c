// The texts the project tree and the information panel show for the project: node texts,
// the summary, the source details, and the small rules behind them (minutes of a title,
// the automatic target, the aspect fraction, chapter times typed as minutes and seconds).
// Qt-free, so they are tested without a window. Every format passes through Translate
// before it is filled in; outside text (names, descriptions) is only ever an argument.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "components/U_ExtensionFilter_Known.h"
#include "engine/project/U_VTHelper.h"

namespace orv {

// The text in the user's language; an empty Translate gives the text as it is.
std::string TreeTr(const TTranslate& Translate, const std::string& English);

struct TSummaryTexts {
    std::string Segments, Duration, Status;
};
// DecimalPoint: the language's, in the size on the media.
TSummaryTexts SummaryTexts(const TVideo_segments_collection& Project, const TTranslate& Translate,
                           std::string_view DecimalPoint = ".");

// Bytes a title takes on the disc per second of its duration (the estimate of the status line).
inline constexpr std::int64_t EstimatedBytesPerSecond = 384000;

// The duration of a title (its first cluster's duration_from_user, microseconds; 0 without one).
std::int64_t TitleDurationUs(const TVideoSegmentstorage& Title);
// Whole minutes of (the duration + 30 s), at least 1.
int TitleMinutes(std::int64_t DurationUs);
// "hh:nn:ss" and "hh:nn:ss.zzz" of a duration in microseconds (hours not wrapped; negative as 0).
std::string DurationHms(std::int64_t DurationUs);
std::string DurationHmsz(std::int64_t DurationUs);

// The nearest fraction Num/Den of Value with both terms from 1 (Num from 0) to MaxTerm; the
// smaller denominator wins a tie. Values that are not positive numbers give 0/1.
struct TFraction {
    int Num = 0, Den = 1;
};
TFraction NearestFraction(double Value, int MaxTerm = 100);

// "Auto target: ..." from the frame rate (the tree's own display rule).
std::string AutomaticTargetText(double FrameRate, const TTranslate& Translate);

// --- Node texts ---

std::string MenuNodeText(const TMenuStorage& Menu, const TTranslate& Translate);
inline constexpr int MenuRowCount = 7;
// Rows 0 to 6 under the menu node; "" for other rows.
std::string MenuRowText(const TMenuStorage& Menu, int Row, const TTranslate& Translate);

std::string TitleNodeText(const TVideoSegmentstorage& Title, const TTranslate& Translate);
// The five rows under a title, in this order.
enum ETitleGroup { TG_AUDIO = 0, TG_SUBTITLES = 1, TG_CHAPTERS = 2, TG_MENU_TEXT = 3, TG_DETAILS = 4 };
inline constexpr int TitleGroupCount = 5;
std::string TitleGroupText(const TVideoSegmentstorage& Title, int Group, const TTranslate& Translate);

// The audio stream row (not translated, but for the words that say a stream the input leaves
// out: "%s (left out)").
std::string AudioStreamText(const Tsegment_stream& Stream, const TTranslate& Translate = {});
// Row 0 of the subtitle group and the rows of the external files.
std::string InternalSubtitlesRowText(const TVideoSegmentstorage& Title, const TTranslate& Translate);
std::string ExternalFileRowText(const TExternal_Subt& File, const TTranslate& Translate);
// The n-th internal subtitle stream, and stream s of external file f, with "<DVD Default>" in
// front when it is the title's default; an internal stream the input leaves out says so.
std::string InternalSubtitleStreamText(const TVideoSegmentstorage& Title, int N, const TTranslate& Translate);
std::string ExternalSubtitleStreamText(const TVideoSegmentstorage& Title, int File, int Stream,
                                       const TTranslate& Translate);
// "#nn - m:ss" (not translated); "Index error..." beyond the list.
std::string ChapterText(const TChapter_collection& Chapters, int Index, const TTranslate& Translate);

// Rows under "Source Details": 0 to 6 the details, 7 and later the streams.
inline constexpr int DetailsRowCount = 7;
std::string DetailsRowText(const TVideoSegmentstorage& Title, int Row, const TTranslate& Translate);

// The offset a stream row shows and edits, in milliseconds: (delay + Pts_Offset) div 1000.
std::int64_t StreamOffsetMs(const Tsegment_stream& Stream);
inline constexpr int MinStreamOffsetMs = -30000;
inline constexpr int MaxStreamOffsetMs = 30000;
// The delay that makes the stream show Ms (limited to the range above).
std::int64_t StreamDelayForOffset(const Tsegment_stream& Stream, std::int64_t Ms);

// "SRT", "SUB/IDX", "SSA/ASS"; "" for an unknown format.
std::string SubtitleFormatName(E_SubtitleFileFormat Format);
// The English name of a language code ("Unspecified" for a code the table does not know).
std::string LanguageName(const std::string& Code);

// --- Information panel ---

struct TSourceDetailsTexts {
    std::string FileType, Duration, StreamCount, AspectRatio, AutomaticSize;
    std::string Streams;  // every stream description, CR LF between them
};
// Title nullptr (no current title, or the menu node): only FileType, "Select a file to obtains details".
TSourceDetailsTexts SourceDetailsTexts(const TVideoSegmentstorage* Title, const TTranslate& Translate);

// --- Small rules ---

// The menu page that holds a title (index from 0).
int MenuPageOfTitle(int TitleIndex, int EntriesPerPage);
// A time typed as minutes ":" seconds, or a bare number of minutes; false for anything else.
bool ParseMinSec(std::string_view Text, std::int64_t& Seconds);
// Seconds as at least two digits of total minutes, ":" and two digits of seconds.
std::string MinSecText(std::int64_t Seconds);

}  // namespace orv
