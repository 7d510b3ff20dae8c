// The SSA/ASS reader: script info, styles (which become subtitle styles and streams) and
// events.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <optional>

#include "engine/base/U_CodePageText.h"
#include "engine/base/U_Round.h"
#include "engine/base/Various_utils.h"
#include "engine/subtitles/U_SttFileFormats.h"

namespace orv {

namespace {

// Compares only the first P.size() characters, ASCII case folded, so a string shorter than the
// prefix never matches.
bool StartsWithNoCase(const std::string& S, const std::string& P) {
    return S.size() >= P.size() && LowerAscii(S.substr(0, P.size())) == LowerAscii(P);
}

// An integer, decimal or "&H" hexadecimal (a trailing "&" allowed); nothing when unreadable.
std::optional<std::int64_t> ReadInt(const std::string& Text) {
    std::string T = TrimBlanks(Text);
    int Base = 10;
    // The "&H" prefix switches to base 16: "&H00FF00&" loses its prefix and trailing "&" and reads
    // as 0xFF00, that is 65280.
    if (StartsWithNoCase(T, "&H")) {
        T = T.substr(2);
        if (!T.empty() && T.back() == '&') T.pop_back();
        Base = 16;
    }
    if (T.empty()) return std::nullopt;
    bool Neg = false;
    std::size_t P = 0;
    // A sign is taken only in decimal; in hexadecimal a '-' is not a digit and makes the text
    // unreadable.
    if (Base == 10 && (T[0] == '-' || T[0] == '+')) {
        Neg = T[0] == '-';
        P = 1;
    }
    // A lone sign, or "&H" with nothing after it, is unreadable.
    if (P >= T.size()) return std::nullopt;
    std::int64_t V = 0;
    for (; P < T.size(); ++P) {
        const char C = T[P];
        int D;
        if (C >= '0' && C <= '9')
            D = C - '0';
        else if (Base == 16 && C >= 'a' && C <= 'f')
            D = C - 'a' + 10;
        else if (Base == 16 && C >= 'A' && C <= 'F')
            D = C - 'A' + 10;
        else
            return std::nullopt;
        V = V * Base + D;
        // Magnitudes past 0xFFFFFFFF are refused at once, which keeps V * 16 far from overflowing;
        // the lowest decimal value read is therefore -4294967295.
        if (V > 0xFFFFFFFFll) return std::nullopt;
    }
    return Neg ? -V : V;
}

// A field missing from a row comes back from Value as an empty string, so it reads as 0 here.
std::int64_t IntOr0(const std::string& Text) { return ReadInt(Text).value_or(0); }

// A decimal number with a full stop; 0 when unreadable.
double FloatOr0(const std::string& Text) {
    const std::string T = TrimBlanks(Text);
    if (T.empty()) return 0;
    std::size_t Used = 0;
    try {
        // The whole trimmed text must be used: "12px" gives 0, not 12; infinities, NaN and the
        // out-of-range or no-number cases that std::stod throws on all give 0.
        const double V = std::stod(T, &Used);
        return Used == T.size() && std::isfinite(V) ? V : 0;
    } catch (...) {
        return 0;
    }
}

// An SSA colour (AABBGGRR, transparency 0 opaque) as a colour word.
TSttColor SsaColor(const std::string& Text) {
    // A negative decimal wraps to its 32-bit pattern; the low byte (RR of AABBGGRR) is passed
    // first and the top byte (AA) last, so "&H80FF0000" passes 0x00, 0x00, 0xFF, 0x80.
    const std::uint32_t V = static_cast<std::uint32_t>(IntOr0(Text));
    return SttColor32(static_cast<std::uint8_t>(V), static_cast<std::uint8_t>(V >> 8),
                      static_cast<std::uint8_t>(V >> 16), static_cast<std::uint8_t>(V >> 24));
}


// "h:mm:ss.cc" (hours of any length, a fraction of a second); nothing when unreadable.
std::optional<std::int64_t> SsaTime(const std::string& Text) {
    const std::string T = TrimBlanks(Text);
    std::size_t P = 0;
    auto Digits = [&](std::int64_t& V, std::size_t Max) {
        const std::size_t B = P;
        V = 0;
        while (P < T.size() && std::isdigit(static_cast<unsigned char>(T[P])) && P - B < Max) V = V * 10 + (T[P++] - '0');
        return P > B;
    };
    std::int64_t H, M, S, F = 0;
    // Hours take up to six digits; a seventh is left unread and then fails the ':' test, as does a
    // missing minutes or seconds part.
    if (!Digits(H, 6) || P >= T.size() || T[P++] != ':') return std::nullopt;
    if (!Digits(M, 2) || P >= T.size() || T[P++] != ':') return std::nullopt;
    if (!Digits(S, 2) || M > 59 || S > 59) return std::nullopt;
    // Only a full stop opens the fraction. It is scaled to milliseconds: "5" gives 500, "25"
    // (centiseconds) gives 250 and "123" gives 123; digits past the third are skipped, not
    // rounded. "0:01:02.25" is 62250.
    if (P < T.size() && T[P] == '.') {
        ++P;
        const std::size_t B = P;
        if (!Digits(F, 3)) return std::nullopt;
        for (std::size_t N = P - B; N < 3; ++N) F *= 10;
        while (P < T.size() && std::isdigit(static_cast<unsigned char>(T[P]))) ++P;
    }
    if (P != T.size()) return std::nullopt;
    return ((H * 60 + M) * 60 + S) * 1000 + F;
}

// Alignment of an SSA style: numbered as a keypad, or in the old numbering of "[V4 Styles]"
// (1-3 bottom, 5-7 top, 9-11 middle).
E_Subtitle_Align SsaAlign(std::int64_t V, bool Legacy) {
    if (Legacy) {
        switch (V) {
            case 1: return STTA_BOTTOM_LEFT;
            case 2: return STTA_BOTTOM_CENTER;
            case 3: return STTA_BOTTOM_RIGHT;
            case 5: return STTA_TOPLEFT;
            case 6: return STTA_TOPCENTER;
            case 7: return STTA_TOPRIGHT;
            case 9: return STTA_MIDDLE_LEFT;
            case 10: return STTA_MIDDLE_CENTER;
            case 11: return STTA_MIDDLE_RIGHT;
            // Legacy numbers 4, 8 and any value above 11 or below 1 fall back to bottom centre.
            default: return STTA_BOTTOM_CENTER;
        }
    }
    // Keypad numbers 1-9 become the enumerator numbered V-1; anything else, such as 0 from an
    // unreadable or missing field, is bottom centre.
    return V >= 1 && V <= 9 ? static_cast<E_Subtitle_Align>(V - 1) : STTA_BOTTOM_CENTER;
}

// The section the reading loop is in; lines under Ignored ([Fonts], [Graphics]) are passed over.
enum class TSection { None, Info, Styles, Events, Ignored };

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sections

void TSSASection::Clear() {
    Fields_.clear();
    Rows_.clear();
    RowLines_.clear();
    // Clearing the flag lets SetFormat take the next load's format line; without it that line
    // would be refused.
    HasFormat_ = false;
}

bool TSSASection::SetFormat(const std::string& Line) {
    // Only the first format line of a section counts.
    if (HasFormat_) return false;
    // Index 0 is named "Format" so that field i of Fields_ matches element i of a row, whose
    // element 0 is the row's key (e.g. "Dialogue").
    Fields_ = {"Format"};
    const std::size_t Colon = Line.find(':');
    // Callers pass lines beginning "Format:"; without a colon, npos + 1 wraps to 0 and the whole
    // line would be split.
    const std::string Rest = Line.substr(Colon + 1);
    std::size_t P = 0;
    // Running to P == Rest.size() makes a trailing comma yield an empty last field name; "Format:
    // Name, Fontsize" gives {"Format", "Name", "Fontsize"}.
    while (P <= Rest.size()) {
        const std::size_t C = Rest.find(',', P);
        Fields_.push_back(TrimBlanks(Rest.substr(P, C == std::string::npos ? std::string::npos : C - P)));
        if (C == std::string::npos) break;
        P = C + 1;
    }
    HasFormat_ = true;
    return true;
}

bool TSSASection::AddRow(const std::string& Line, int LineNumber) {
    if (!HasFormat_) return false;
    const std::size_t Colon = Line.find(':');
    if (Colon == std::string::npos) return false;
    std::vector<std::string> Row = {TrimBlanks(Line.substr(0, Colon))};
    // AddRow refuses a line with no colon or with a repeated format line and stores nothing for
    // it.
    if (LowerAscii(Row[0]) == "format") return false;  // a repeated format line declares nothing
    const std::string Rest = Line.substr(Colon + 1);
    std::size_t P = 0;
    const std::size_t Values = Fields_.size() - 1;
    for (std::size_t i = 0; i < Values && P <= Rest.size(); ++i) {
        // The last declared field takes the rest of the line, so an event text "Hi, there" stays
        // whole.
        const std::size_t C = i + 1 < Values ? Rest.find(',', P) : std::string::npos;
        // The last field takes the rest of the line with its commas.
        Row.push_back(Rest.substr(P, C == std::string::npos ? std::string::npos : C - P));
        if (C == std::string::npos) break;
        P = C + 1;
    }
    // Every value but the last is trimmed; a row with too few commas is shorter than Fields_, and
    // Value returns empty for its missing fields.
    for (std::size_t i = 1; i + 1 < Row.size(); ++i) Row[i] = TrimBlanks(Row[i]);
    // A short row's last value is not trimmed at all.
    if (Row.size() > 1 && Row.size() == Fields_.size()) {
        // Only leading blanks of the last field go; its text may end in spaces on purpose.
        std::string& Last = Row.back();
        std::size_t B = 0;
        while (B < Last.size() && (Last[B] == ' ' || Last[B] == '\t')) ++B;
        Last.erase(0, B);
    }
    Rows_.push_back(std::move(Row));
    // RowLines_ runs in step with Rows_, index for index, so RowLine can report where a row came
    // from.
    RowLines_.push_back(LineNumber);
    return true;
}

int TSSASection::RowLine(int Row) const {
    // 0 for an out-of-range row, the same "not known" that a frame's SourceLine uses.
    return Row >= 0 && Row < RowCount() ? RowLines_[static_cast<std::size_t>(Row)] : 0;
}

// Names match case-insensitively and the first match wins when a name is repeated; "Format" finds
// index 0, the row key.
int TSSASection::FieldIndex(const std::string& Name) const {
    const std::string L = LowerAscii(Name);
    for (std::size_t i = 0; i < Fields_.size(); ++i)
        if (LowerAscii(Fields_[i]) == L) return static_cast<int>(i);
    return -1;
}

std::string TSSASection::Value(int Row, const std::string& Field) const {
    const int F = FieldIndex(Field);
    // Empty for a bad row, an unknown field or a row too short to hold the field.
    if (Row < 0 || Row >= RowCount() || F < 0) return {};
    const auto& R = Rows_[static_cast<std::size_t>(Row)];
    return static_cast<std::size_t>(F) < R.size() ? R[static_cast<std::size_t>(F)] : std::string();
}

// ---------------------------------------------------------------------------------------------
// Reader

TSSaSubtitleFile::TSSaSubtitleFile() { Format_ = SFF_SSA; }

bool TSSaSubtitleFile::Load() {
    // Every piece of state from an earlier load is reset, so a second Load starts from nothing.
    ZeroFrameCounts();
    Styles_.Clear();
    Events_.Clear();
    TypeSettings_.Clear();
    Info_ = TSSAScriptInfo();
    LegacyStyles_ = false;
    TextForm_ = TTextLinesForm();
    BeginLoad();
    if (!CheckFile()) return false;

    TSubtitleTextLines Text;
    try {
        Text = ReadSubtitleTextLines(FileNames_.front());
    } catch (const std::exception& E) {
        LoadFailed(EVT_WARNING, "SSA/ASS file loading error: [%s]", E.what());
        return false;
    }
    TextForm_ = Text.Form(true);
    const auto& L = Text.Lines;
    // Fewer than six lines cannot hold the info header plus the format and row lines of both
    // sections.
    if (L.size() < 6) {
        LoadFailed(EVT_WARNING, "subtitle file \"%s\" is empty.", FileNames_.front());
        return false;
    }
    // The first line must be "[Script Info]", trimmed and case-folded; reading then starts below
    // it.
    if (LowerAscii(TrimBlanks(L[0])) != "[script info]") {
        LoadFailed(EVT_WARNING, "SSA header in subtitle file \"%s\" not found.", FileNames_.front());
        return false;
    }
    const std::string Prefix = orv::Format("SSA file \"%s\": ", {FileNames_.front()});

    TSection Section = TSection::Info;
    for (std::size_t i = 1; i < L.size(); ++i) {
        // The abort check runs once every 1024 lines, and only when a frame list is set.
        if (FrameList_ && (i & 1023) == 0 && FrameList_->Aborted()) return false;
        const std::string Line = TrimBlanks(L[i]);
        // Lines shorter than two characters, ';' comments and "!:" lines are skipped.
        if (Line.size() < 2 || Line[0] == ';' || Line.starts_with("!:")) continue;
        // A line that opens with '[' or ends with ']' is tested as a header; one that names no
        // known section is handled as a line of the section in force.
        if (Line.front() == '[' || Line.back() == ']') {
            const std::string H = LowerAscii(Line);
            if (H == "[script info]") {
                Section = TSection::Info;
                continue;
            }
            if (H == "[v4 styles]" || H == "[v4 styles+]" || H == "[v4+ styles]") {
                Section = TSection::Styles;
                // Only "[V4 Styles]" selects the old alignment numbering that SsaAlign applies.
                LegacyStyles_ = H == "[v4 styles]";
                continue;
            }
            if (H == "[events]") {
                Section = TSection::Events;
                continue;
            }
            if (H == "[fonts]" || H == "[graphics]") {
                Section = TSection::Ignored;
                continue;
            }
        }
        switch (Section) {
            case TSection::Info: {
                // The info keys are matched case-sensitively, unlike the section headers; the
                // value is the rest of the line, trimmed.
                auto After = [&](const char* Key) { return TrimBlanks(Line.substr(std::string(Key).size())); };
                if (Line.starts_with("Title:"))
                    Info_.Title = After("Title:");
                else if (Line.starts_with("Original Script:"))
                    Info_.OriginalScript = After("Original Script:");
                else if (Line.starts_with("ScriptType:"))
                    Info_.ScriptType = After("ScriptType:");
                else if (Line.starts_with("Collisions:"))
                    Info_.Collisions = After("Collisions:").find("Normal") != std::string::npos;
                else if (Line.starts_with("PlayResX:"))
                    Info_.PlayResX = static_cast<int>(IntOr0(After("PlayResX:")));
                else if (Line.starts_with("PlayResY:"))
                    Info_.PlayResY = static_cast<int>(IntOr0(After("PlayResY:")));
                else if (Line.starts_with("PlayDepth:"))
                    Info_.PlayDepth = static_cast<int>(IntOr0(After("PlayDepth:")));
                else if (Line.starts_with("WrapStyle:"))
                    Info_.WrapStyle = static_cast<int>(IntOr0(After("WrapStyle:")));
                else if (Line.starts_with("Timer:"))
                    Info_.Timer = FloatOr0(After("Timer:"));
                break;
            }
            case TSection::Styles:
            case TSection::Events: {
                TSSASection& S = Section == TSection::Styles ? Styles_ : Events_;
                // Lines of a section that come before its format line are dropped.
                if (!S.HasFormat()) {
                    if (Line.starts_with("Format:")) S.SetFormat(Line);
                } else {
                    // Event rows take the untrimmed line so the trailing spaces of their Text
                    // survive; style rows take the trimmed one. The row number is 1-based.
                    S.AddRow(Section == TSection::Events ? L[i] : Line, static_cast<int>(i + 1));
                }
                break;
            }
            default:
                break;
        }
    }
    if (!Styles_.HasFormat()) {
        LoadFailed(EVT_WARNING, "%sno styles section with a \"Format:\" line", Prefix);
        return false;
    }
    if (!Events_.HasFormat()) {
        LoadFailed(EVT_WARNING, "%sno [Events] section with a \"Format:\" line", Prefix);
        return false;
    }
    if (Events_.RowCount() == 0) {
        LoadFailed(EVT_WARNING, "%sno events in the [Events] section", Prefix);
        return false;
    }

    // Styles must exist before events are counted, because StreamOfEvent looks events up in
    // TypeSettings_.
    MakeStyles();
    bool Refused = false, Shown = false;
    // This pass only checks and counts; SetFrameListAndLoad builds the frames afterwards with the
    // same tests.
    for (int Row = 0; Row < Events_.RowCount(); ++Row) {
        if (!IsShownEvent(Row)) continue;
        Shown = true;
        const std::string Start = Events_.Value(Row, "Start"), End = Events_.Value(Row, "End");
        if (!SsaTime(Start) || !SsaTime(End)) {
            // Names whichever time failed, the start when both did.
            const std::string Bad = ShortenForMessage(TrimBlanks(SsaTime(Start) ? End : Start));
            NoteProblem(Prefix, orv::Format("bad time at line %d: \"%s\"; the event is left out",
                                            {Events_.RowLine(Row), Bad}));
            continue;
        }
        const int Stream = StreamOfEvent(Row);
        if (Stream < 0) {
            Refused = true;
            continue;
        }
        AddFrameCount(Stream);
    }
    EndProblems(Prefix);
    if (Refused)
        LogFmt(EVT_WARNING, "%sevents of styles beyond the first %d are left out", Prefix, MaxSubtitleFileStreams);
    if (!HasAnyFrame()) {
        if (!Shown)
            LoadFailed(EVT_WARNING, "%sno subtitle could be read (no \"Dialogue:\" event)", Prefix);
        else if (!FirstProblem().empty())
            LoadFailed(EVT_WARNING, "%sno subtitle could be read (%s)", Prefix, FirstProblem());
        else
            LoadFailed(EVT_WARNING, "%sno subtitle could be read", Prefix);
        return false;
    }
    return true;
}

void TSSaSubtitleFile::MakeStyles() {
    // Without a play resolution the script's pixel measures are those of the format's default.
    int ResX = Info_.PlayResX, ResY = Info_.PlayResY;
    // With neither resolution the 384 x 288 default is used; with only PlayResY = 480, X becomes
    // 640; with only PlayResX = 640, Y becomes 480, while 1280 gives 1024.
    if (ResX <= 0 && ResY <= 0) {
        ResX = 384;
        ResY = 288;
    } else if (ResX <= 0) {
        ResX = ResY * 4 / 3;
    } else if (ResY <= 0) {
        ResY = ResX == 1280 ? 1024 : ResX * 3 / 4;
    }
    for (int Row = 0; Row < Styles_.RowCount(); ++Row) {
        auto V = [&](const char* Field) { return Styles_.Value(Row, Field); };
        TTypeSettingEntry* E = TypeSettings_.Add();
        E->SetName(V("Name"));
        // Style row i names stream i; StreamOfEvent makes the style's index the event's stream, so
        // only the first MaxSubtitleFileStreams styles can carry events.
        if (Row < MaxSubtitleFileStreams) SetStreamName(Row, V("Name"));
        // Clamped to 1-65535 so the 16-bit setters never get 0 or a wrapped value.
        E->SetRenderResX(static_cast<std::uint16_t>(std::clamp(ResX, 1, 0xFFFF)));
        E->SetRenderResY(static_cast<std::uint16_t>(std::clamp(ResY, 1, 0xFFFF)));

        TTextFont& F = E->FontRef();
        if (!V("Fontname").empty()) F.Name = V("Fontname");
        // The size is rounded half-even and clamped to 0-10000 before the sign is flipped: "20.5"
        // gives -20.
        F.Height = -static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(FloatOr0(V("Fontsize"))), 0, 10000));
        F.Style = 0;
        // Any nonzero value, such as the -1 that SSA files use, sets the flag.
        if (IntOr0(V("Bold"))) F.Style |= fsBold;
        if (IntOr0(V("Italic"))) F.Style |= fsItalic;
        if (IntOr0(V("Underline"))) F.Style |= fsUnderline;
        if (IntOr0(V("Strikeout"))) F.Style |= fsStrikeOut;

        E->SetCText(SsaColor(V("PrimaryColour")));
        TSttColor Shadow = SsaColor(V("BackColour"));
        // A shadow colour whose transparency reads 0 gets bit 31 set.
        if (SttTransparency(Shadow) == 0) Shadow |= 0x80000000u;
        E->SetCShadow(Shadow);
        TSttColor Outline = SsaColor(V("TertiaryColour"));
        // TertiaryColour comes first; when it reads 0 (an absent field does too), OutlineColour is
        // used.
        if (Outline == 0) Outline = SsaColor(V("OutlineColour"));
        E->SetCOutline(Outline);
        // The background's top byte is always forced to 0xFF.
        E->SetCBackground(SsaColor(V("SecondaryColour")) | 0xFF000000u);

        // A scale of 0, which is also what a missing field reads as, means 100; 150 stays 150.
        const auto Scale = [](std::int64_t S) { return static_cast<std::uint16_t>(S == 0 ? 100 : std::clamp<std::int64_t>(S, 0, 0xFFFF)); };
        E->SetScaleX(Scale(RoundHalfEven(FloatOr0(V("ScaleX")))));
        E->SetScaleY(Scale(RoundHalfEven(FloatOr0(V("ScaleY")))));
        E->SetSpacing(static_cast<std::uint8_t>(std::clamp<std::int64_t>(RoundHalfEven(FloatOr0(V("Spacing"))), 0, 255)));
        E->SetAngle(static_cast<std::int32_t>(RoundHalfEven(FloatOr0(V("Angle")))));

        const std::int64_t Border = IntOr0(V("BorderStyle"));
        // BorderStyle below 2 (0, 1 or negative) gives an outline and a shadow, and 3 gives an
        // opaque box with neither; any other value sets none of these three.
        if (Border < 2) {
            E->SetOpaqueBox(false);
            E->SetOutlineSize(static_cast<std::uint16_t>(std::clamp<std::int64_t>(RoundHalfEven(FloatOr0(V("Outline"))), 0, 0xFFFF)));
            E->SetShadowOffset(static_cast<std::uint16_t>(std::clamp<std::int64_t>(RoundHalfEven(FloatOr0(V("Shadow"))), 0, 0xFFFF)));
        } else if (Border == 3) {
            E->SetOpaqueBox(true);
            E->SetOutlineSize(0);
            E->SetShadowOffset(0);
        }
        E->SetAlign(SsaAlign(IntOr0(V("Alignment")), LegacyStyles_));
        const auto Margin = [&](const char* Field) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(IntOr0(V(Field)), 0, 0xFFFF)); };
        E->SetLeftMargin(Margin("MarginL"));
        E->SetRightMargin(Margin("MarginR"));
        E->SetVertMargin(Margin("MarginV"));
        // "Encoding" is the font's character set; the text is read in its code page.
        const std::int64_t Charset = IntOr0(V("Encoding"));
        // The font keeps the charset only when it fits a byte; the code page is looked up for any
        // value.
        if (Charset >= 0 && Charset <= 255) F.Charset = static_cast<std::uint8_t>(Charset);
        E->SetCodePage(CharsetCodePage(Charset));
        // WrapStyle 0-2 map one to one; 3 and any other value give the smart, even wrap.
        switch (Info_.WrapStyle) {
            case 0: E->SetWrapStyle(WS_TOP_WIDER); break;
            case 1: E->SetWrapStyle(WS_EOL_WORDWRAP); break;
            case 2: E->SetWrapStyle(WS_NO_WORDWRAP); break;
            default: E->SetWrapStyle(WS_SMART_EVEN); break;
        }
    }
}

int TSSaSubtitleFile::StreamOfEvent(int Row) {
    // The stream is the index of the style entry found for the event's Style, entries having been
    // added in row order by MakeStyles; -1 when ValidStream refuses that index.
    const TTypeSettingEntry* E = TypeSettings_.FindOrFirst(Events_.Value(Row, "Style"));
    const int Index = TypeSettings_.IndexOf(E);
    return ValidStream(Index) ? Index : -1;
}

bool TSSaSubtitleFile::SetFrameListAndLoad(TSubtitleFrameList* List) {
    FrameList_ = List;
    // Load has already counted the frames and refused a file without any.
    if (!Load()) return false;
    if (!HasAnyFrame()) return false;
    // Without a list the file is only checked and counted.
    if (!List) return true;
    std::vector<std::unique_ptr<TAbstractSubtitleFrame>> Frames;
    for (int Row = 0; Row < Events_.RowCount(); ++Row) {
        if ((Row & 1023) == 0 && List->Aborted()) return false;
        if (!IsShownEvent(Row)) continue;
        const int Stream = StreamOfEvent(Row);
        // Events of refused or discarded streams and those with bad times are skipped here; Load
        // has already reported the bad times.
        if (Stream < 0 || GetDiscard(Stream)) continue;
        const auto Start = SsaTime(Events_.Value(Row, "Start"));
        const auto End = SsaTime(Events_.Value(Row, "End"));
        if (!Start || !End) continue;
        std::string Name = GetStreamName(Stream);
        // An empty stream name falls back to the event's own Style field.
        if (Name.empty()) Name = Events_.Value(Row, "Style");
        // The whole Text field becomes one line; TextForm_ carries the SSA markup flag for
        // DecodeLines.
        Frames.push_back(MakeTextFrame(this, {Events_.Value(Row, "Text")}, TextForm_, *Start, *End, Stream, Name,
                                       Events_.RowLine(Row)));
    }
    // Handing all the frames over at once lets AddFrames sort them in O(n log n) instead of
    // inserting them one by one.
    List->AddFrames(std::move(Frames));
    return true;
}

bool TSSaSubtitleFile::IsShownEvent(int Row) const {
    // Comments and the other kinds of event are never shown.
    return LowerAscii(Events_.Value(Row, "Format")) == "dialogue";
}

}  // namespace orv
