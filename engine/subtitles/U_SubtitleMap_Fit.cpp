// Laid-out lines that are wider than the room between the style's margins are cut again at
// their last break character that fits, measured character by character in the font styles
// their tags give: a large font whose lines are short in characters still stays inside
// the picture. A word wider than the room by itself is cut between its characters, with a
// hyphen, so that every piece fits.
#include <algorithm>
#include <vector>

#include "engine/subtitles/U_SrtTagParser.h"
#include "engine/subtitles/U_SubtitleMap.h"

namespace orv {

namespace {

bool IsBlank(char32_t C) { return C < 33; }

// Where a line is cut: its first part ends before visible character First, the characters
// from First to Rest (blanks at the cut) are dropped, and a hyphen may end the first part.
struct TCut {
    std::size_t First;
    std::size_t Rest;
    bool Hyphen;
};

// The tagged line cut into pieces at Cuts (in order); tags go with the visible character
// that follows them, tags among dropped characters with the next piece.
std::vector<std::u32string> SplitTagged(const std::u32string& Tagged, const std::vector<TCut>& Cuts,
                                        TSrtTagFactory& Parser) {
    std::vector<std::u32string> Pieces(Cuts.size() + 1);
    std::u32string_view T = Tagged;
    std::size_t Visible = 0, Cur = 0;
    while (!T.empty()) {
        while (Cur < Cuts.size() && Visible >= Cuts[Cur].First) ++Cur;
        if (TSrtTag* Tag = Parser.ParseTag(T)) {
            Pieces[Cur] += Tag->GetText();
            continue;
        }
        const char32_t C = TakeChar(T);
        if (Cur == 0 || Visible >= Cuts[Cur - 1].Rest) Pieces[Cur] += C;
        ++Visible;
    }
    for (std::size_t P = 0; P < Cuts.size(); ++P)
        if (Cuts[P].Hyphen) Pieces[P] += U'-';
    return Pieces;
}

}  // namespace

int TSubtitleMap::RoomBetweenMargins() const {
    const int Width = style_->RenderResX();
    const int Room = Width - style_->LeftMargin() - style_->RightMargin();
    return Room > 0 ? Room : Width;
}

int TSubtitleMap::CharAdvance(char32_t C, std::uint32_t FontStyle) {
    (void)FontStyle;
    return GetTextExtent(std::u32string(1, C)).cx;
}

void TSubtitleMap::FitLinesToRoom() {
    const int Room = RoomBetweenMargins();
    if (Room <= 0 || style_->WrapStyle() == WS_NO_WORDWRAP) return;
    TSrtTagFactory Parser;
    TSrtTagStateStack& Stack = Parser.States();
    const TSrtTagState Base{style_->Font().Style, style_->CText(), {}};
    Stack.Clear();
    Stack.Push();
    Stack.SetTop(Base);
    TSttLines Laid, Tagged;
    Laid.reserve(lines_.size());
    Tagged.reserve(lines_.size());
    const std::size_t N = std::min(lines_.size(), sourceLines_.size());
    for (std::size_t i = 0; i < N; ++i) {
        if (Aborted()) return;
        // Where each visible character of the line ends, in pixels, and its font style; the
        // state the line leaves is where the next one starts, wherever this one is cut.
        std::vector<int> Ends;
        std::vector<std::uint32_t> Styles;
        std::u32string_view T = sourceLines_[i];
        int X = 0;
        while (!T.empty()) {
            if (TSrtTag* Tag = Parser.ParseTag(T)) {
                Tag->Apply(Stack);
                continue;
            }
            const char32_t C = TakeChar(T);
            TSrtTagState Top = Base;
            Stack.GetTop(Top);
            X += CharAdvance(C, Top.Style);
            Ends.push_back(X);
            Styles.push_back(Top.Style);
        }
        const std::u32string& W = lines_[i];
        if (X <= Room || Ends.size() != W.size()) {
            Laid.push_back(W);
            Tagged.push_back(sourceLines_[i]);
            continue;
        }
        // The width of the characters From .. To - 1.
        auto Width = [&](std::size_t From, std::size_t To) { return Ends[To - 1] - (From > 0 ? Ends[From - 1] : 0); };

        std::vector<TCut> Cuts;
        std::size_t Begin = 0;
        while (Begin < W.size() && Width(Begin, W.size()) > Room) {
            // The last break that leaves a piece within the room: blanks at the cut go,
            // another break character ends the piece.
            bool Found = false;
            TCut Cut{0, 0, false};
            std::size_t Solid = Begin;  // after the last character that is not a blank
            for (std::size_t j = Begin + 1; j < W.size(); ++j) {
                if (!IsBlank(W[j - 1])) Solid = j;
                if (Solid > Begin && Width(Begin, Solid) > Room) break;  // no later break fits
                if (W[j] > 0xFF || !breakChars_.test(W[j] & 0xFF)) continue;
                std::size_t End = IsBlank(W[j]) ? j : j + 1;
                while (End > Begin && IsBlank(W[End - 1])) --End;
                std::size_t Next = j + 1;
                while (Next < W.size() && IsBlank(W[Next])) ++Next;
                if (End == Begin || Next >= W.size()) continue;
                if (Width(Begin, End) > Room) break;
                Cut = {End, Next, false};
                Found = true;
            }
            if (!Found) {
                // The word at the start of the piece is wider than the room: it is cut after
                // the most characters that fit with a hyphen (at least one).
                std::size_t K = Begin;
                while (K < W.size() && Width(Begin, K + 1) + CharAdvance(U'-', Styles[K]) <= Room) ++K;
                Cut.First = std::max(K, Begin + 1);
                if (Cut.First >= W.size()) break;  // a last character wider than the room
                Cut.Hyphen = !IsBlank(W[Cut.First - 1]) && W[Cut.First - 1] != U'-';
                Cut.Rest = Cut.First;
                while (Cut.Rest < W.size() && IsBlank(W[Cut.Rest])) ++Cut.Rest;
                if (Cut.Rest >= W.size()) break;
            }
            Cuts.push_back(Cut);
            Begin = Cut.Rest;
        }
        if (Cuts.empty()) {
            Laid.push_back(W);
            Tagged.push_back(sourceLines_[i]);
            continue;
        }
        std::vector<std::u32string> Pieces = SplitTagged(sourceLines_[i], Cuts, Parser);
        std::size_t From = 0;
        for (std::size_t P = 0; P < Cuts.size(); ++P) {
            Laid.push_back(W.substr(From, Cuts[P].First - From) + (Cuts[P].Hyphen ? U"-" : U""));
            From = Cuts[P].Rest;
        }
        Laid.push_back(W.substr(From));
        for (auto& Piece : Pieces) Tagged.push_back(std::move(Piece));
    }
    for (std::size_t i = N; i < lines_.size(); ++i) Laid.push_back(lines_[i]);
    for (std::size_t i = N; i < sourceLines_.size(); ++i) Tagged.push_back(sourceLines_[i]);
    lines_ = std::move(Laid);
    sourceLines_ = std::move(Tagged);
}

}  // namespace orv
