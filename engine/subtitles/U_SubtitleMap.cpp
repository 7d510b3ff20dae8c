#include "engine/subtitles/U_SubtitleMap.h"

#include <algorithm>

#include "engine/subtitles/U_SrtTagParser.h"
#include "engine/subtitles/U_SubtitleMap8.h"

namespace orv {

const TBreakChars& SubtitleBreakChars() {
    static const TBreakChars chars = MakeBreakChars(std::string("\t ,-.:;"));
    return chars;
}

// --- escapes and wrapping ---

std::vector<std::u32string> SplitSubtitleEscapes(const std::u32string& Line, E_Wrap_Style Style) {
    const bool bigBreaks = Style == WS_EOL_WORDWRAP || Style == WS_NO_WORDWRAP;
    const bool smallBreaks = Style == WS_NO_WORDWRAP;
    std::vector<std::u32string> segments;
    std::u32string cur;
    for (std::size_t i = 0; i < Line.size(); ++i) {
        const char32_t c = Line[i];
        if (c != U'\\' || i + 1 >= Line.size()) {
            cur += c;
            continue;
        }
        const char32_t n = Line[++i];
        if ((n == U'N' && bigBreaks) || (n == U'n' && smallBreaks)) {
            segments.push_back(cur);
            cur.clear();
        } else if (n == U'N' || n == U'n') {
            cur += U' ';
        } else if (n == U'\\') {
            cur += U'\\';
        } else {
            cur += c;
            cur += n;
        }
    }
    if (!cur.empty() || segments.empty()) segments.push_back(cur);
    return segments;
}

namespace {

using TCutter = void (*)(std::u32string&, const TBreakChars&, int, std::u32string&, int);

// One cut that always makes progress: a cutter that took nothing gives up the first character.
void CutOnce(TCutter Cutter, std::u32string& Seg, int N, int Max, std::u32string& Line) {
    const std::u32string before = Seg;
    Cutter(Seg, SubtitleBreakChars(), std::max(N, 1), Line, std::max(Max, 1));
    if (!Seg.empty() && Seg == before) {
        Line = Seg.substr(0, 1);
        Seg = TrimControls(Seg.substr(1));
    }
}

// The mirror of CutLineBalanced: cuts the last line off the end of Text.
void CutLineBalancedFromEnd(std::u32string& Text, const TBreakChars& BreakChars, int N, std::u32string& Line,
                            int Max) {
    const int len = static_cast<int>(Text.size());
    if (len <= Max) {
        Line = TrimControls(Text);
        Text.clear();
        return;
    }
    const int low = std::max(1, 2 * N - Max);
    for (int q = std::min(Max, len - 1); q >= low; --q) {
        const int k = len - q;  // the character before the last line, 1-based
        if (BreakChars.test(Text[static_cast<std::size_t>(k - 1)] & 0xFF)) {
            Line = TrimControls(Text.substr(static_cast<std::size_t>(k)));
            Text = TrimControls(Text.substr(0, static_cast<std::size_t>(k)));
            return;
        }
    }
    const int q = std::clamp((N + Max) / 2, 1, len);
    Line = TrimControls(Text.substr(static_cast<std::size_t>(len - q)));
    Text = Text.substr(0, static_cast<std::size_t>(len - q)) + U"-";
}

void CutFromEndOnce(std::u32string& Seg, int N, int Max, std::u32string& Line) {
    const std::u32string before = Seg;
    CutLineBalancedFromEnd(Seg, SubtitleBreakChars(), std::max(N, 1), Line, std::max(Max, 1));
    if (!Seg.empty() && Seg == before) {
        Line = Seg.substr(Seg.size() - 1);
        Seg = TrimControls(Seg.substr(0, Seg.size() - 1));
    }
}

}  // namespace

TSttLines WrapSubtitleLines(const TSttLines& Lines, E_Wrap_Style Style, int L, std::vector<int>* Origins) {
    L = std::max(L, 1);
    TSttLines out;
    if (Origins) Origins->clear();
    auto emit = [&](const std::u32string& Line, int Origin) {
        out.push_back(Line);
        if (Origins) Origins->push_back(Origin);
    };

    if (Style == WS_BOTTOM_WIDER) {
        // The mirror of WS_TOP_WIDER: lines are cut from the end of the text, the limit
        // carrying upwards, so that upper lines are at most as long as the ones below.
        struct TSeg {
            std::u32string Text;
            int Origin;
        };
        std::vector<TSeg> segs;
        for (std::size_t i = 0; i < Lines.size(); ++i)
            for (auto& s : SplitSubtitleEscapes(Lines[i], WS_TOP_WIDER)) segs.push_back({s, static_cast<int>(i)});
        int limit = L;
        std::vector<std::pair<std::u32string, int>> reversed;
        for (auto it = segs.rbegin(); it != segs.rend(); ++it) {
            std::u32string seg = it->Text, line;
            if (seg.empty()) reversed.emplace_back(seg, it->Origin);
            while (!seg.empty()) {
                CutFromEndOnce(seg, 3 * L / 4, limit, line);
                reversed.emplace_back(line, it->Origin);
                limit = std::max(static_cast<int>(line.size()), L / 3);
            }
        }
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) emit(it->first, it->second);
        return out;
    }

    int limit = L;  // WS_TOP_WIDER: carries over segments and lines
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const int origin = static_cast<int>(i);
        for (std::u32string seg : SplitSubtitleEscapes(Lines[i], Style)) {
            std::u32string line;
            // An empty segment stays one empty line, so that every line keeps its place.
            if (seg.empty() || Style == WS_NO_WORDWRAP) {
                emit(seg, origin);
                continue;
            }
            switch (Style) {
                case WS_SMART_EVEN: {
                    const int n = static_cast<int>(seg.size());
                    if (n <= L) {
                        emit(seg, origin);
                        break;
                    }
                    const int target = n / (n / L + 1) + 1;
                    while (!seg.empty()) {
                        CutOnce(&CutLine, seg, target, L, line);
                        emit(line, origin);
                    }
                    break;
                }
                case WS_TOP_WIDER:
                    while (!seg.empty()) {
                        CutOnce(&CutLineBalanced, seg, 3 * L / 4, limit, line);
                        emit(line, origin);
                        limit = std::max(static_cast<int>(line.size()), L / 3);
                    }
                    break;
                default:  // WS_EOL_WORDWRAP
                    while (!seg.empty()) {
                        CutOnce(&CutLineBalanced, seg, L / 2, L, line);
                        emit(line, origin);
                    }
                    break;
            }
        }
    }
    return out;
}

// --- TSubtitleMap ---

TSubtitleMap::TSubtitleMap(TDVDPalette* Palette, const TTypeSettingEntry* Style)
    : breakChars_(SubtitleBreakChars()), style_(std::make_unique<TTypeSettingEntry>()), palette_(Palette) {
    TSubtitleMap::AssignTypeSetting(Style);
}

TSubtitleMap::~TSubtitleMap() = default;

void TSubtitleMap::AssignTypeSetting(const TTypeSettingEntry* Style) {
    if (!Style) return;
    Style->AssignTo(style_.get());
    // The private copy is drawn: a font height no picture can use is brought into range
    // (the conversion has warned about it already).
    style_->ClampMeasures();
}

void TSubtitleMap::SetLines(const TSttLines& Lines) {
    sourceLines_ = Lines;
    dirty_ = true;
}

void TSubtitleMap::Prepare() {
    if (!dirty_) return;
    if (palette_) {
        palette_->AddColor(style_->CBackground());
        palette_->AddColor(style_->COutline());
        palette_->AddColor(style_->CShadow());
        palette_->AddColor(style_->CText());
    }
    ChooseColors();
    LayoutText();
    Render();
    dirty_ = false;
}

void TSubtitleMap::ChooseColors() {
    TSttColor first = style_->CText(), second = first, third = first;
    std::u32string joined;
    for (std::size_t i = 0; i < sourceLines_.size(); ++i) {
        if (i > 0) joined += U'\n';
        joined += sourceLines_[i];
    }
    TSrtTagFactory parser;
    colorCount_ = CountFontColors(joined, first, second, third, parser);
    if (palette_) palette_->AddColor(first);
    style_->SetCText(first);
    if (colorCount_ >= 2) {
        if (palette_) palette_->AddColor(second);
        style_->SetCShadow(second);
    }
    if (colorCount_ >= 3) {
        if (palette_) palette_->AddColor(third);
        style_->SetCOutline(third);
    }
}

int TSubtitleMap::LineBreakForFont(const TTextFont& Font) { return DefaultLineBreakForFont(Font); }

namespace {

bool IsBreakEscape(std::u32string_view T) {
    return T.size() >= 2 && T[0] == U'\\' && (T[1] == U'N' || T[1] == U'n');
}

// Step c of the re-insertion: T trimmed; the tags at its head go to Head (as written), the
// blanks and escapes between and after them go.
void TrimRest(std::u32string_view& T, std::u32string& Head, TSrtTagFactory& Parser) {
    while (!T.empty() && T.back() <= 32) T.remove_suffix(1);
    while (!T.empty()) {
        if (TSrtTag* tag = Parser.ParseTag(T)) {
            Head += tag->GetText();
        } else if (T[0] < 33) {
            T.remove_prefix(1);
        } else if (IsBreakEscape(T)) {
            T.remove_prefix(2);  // the break (or the blank a cut removed) this line ended at
        } else {
            break;
        }
    }
}

}  // namespace

void TSubtitleMap::LayoutText() {
    TSrtTagFactory parser;
    lines_ = sourceLines_;
    for (auto& line : lines_) line = StripSubtitleTags(line, parser);

    if (style_->LineBreak() == 0)
        style_->SetLineBreak(static_cast<std::uint16_t>(std::clamp(LineBreakForFont(style_->Font()), 1, 65535)));
    std::vector<int> origins;
    lines_ = WrapSubtitleLines(lines_, style_->WrapStyle(), style_->LineBreak(), &origins);

    // The tags go back into the wrapped lines. The rest of a tagged line that carries over
    // to its next wrapped line is a view into it (and the texts of the tags at its head),
    // so a long line is walked once.
    const TSttLines source = std::move(sourceLines_);
    sourceLines_.assign(lines_.size(), std::u32string());
    std::u32string_view T;
    std::u32string head;  // tags at the head of the rest, as written
    int current = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (Aborted()) {  // nothing is drawn
            lines_.clear();
            sourceLines_.clear();
            return;
        }
        const int origin = origins[i];
        if (origin != current) {
            current = origin;
            T = origin >= 0 && static_cast<std::size_t>(origin) < source.size()
                    ? std::u32string_view(source[static_cast<std::size_t>(origin)])
                    : std::u32string_view();
            head.clear();
        }
        const std::u32string& W = lines_[i];
        std::u32string R;
        std::size_t p = 0;
        auto appendTags = [&] {
            R += head;
            head.clear();
            while (TSrtTag* tag = parser.ParseTag(T)) R += tag->GetText();
        };
        while (p < W.size() && (!head.empty() || !T.empty())) {
            appendTags();
            if (T.empty()) break;
            if (IsBreakEscape(T) && W[p] == U' ') {
                T.remove_prefix(2);  // an escape the wrap turned into a blank
                R += U' ';
            } else if (T.size() >= 2 && T[0] == U'\\' && T[1] == U'\\' && W[p] == U'\\') {
                T.remove_prefix(2);
                R += U'\\';
            } else if (T[0] == W[p]) {
                R += T[0];
                T.remove_prefix(1);
            } else {
                R += W[p];  // a character the wrap added, such as a hyphen
            }
            ++p;
            appendTags();
        }
        // Text of the wrapped line is never lost, even when the tagged line ran out first.
        if (p < W.size()) R += W.substr(p);
        TrimRest(T, head, parser);
        const bool lastOfItsLine = i + 1 >= lines_.size() || origins[i + 1] != origins[i];
        if (lastOfItsLine && (!head.empty() || !T.empty())) {
            // What is left belongs to no further wrapped line: its tags end this line (their
            // effect carries on), the rest is what the wrap dropped.
            R += head;
            head.clear();
            while (!T.empty())
                if (TSrtTag* tag = parser.ParseTag(T)) R += tag->GetText();
                else TakeChar(T);
        }
        sourceLines_[i] = std::move(R);
    }
    FitLinesToRoom();
}

}  // namespace orv
