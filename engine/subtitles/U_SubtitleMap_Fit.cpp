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

// The tagged line split before its visible character First; the characters from First to
// Rest (blanks at the cut) are dropped, tags among them go with the second part.
void SplitTagged(const std::u32string& Tagged, std::size_t First, std::size_t Rest, TSrtTagFactory& Parser,
                 std::u32string& Head, std::u32string& Tail) {
    std::u32string_view T = Tagged;
    Head.clear();
    Tail.clear();
    std::size_t Visible = 0;
    while (!T.empty()) {
        if (TSrtTag* Tag = Parser.ParseTag(T)) {
            (Visible < First ? Head : Tail) += Tag->GetText();
            continue;
        }
        const char32_t C = TakeChar(T);
        if (Visible < First) Head += C;
        else if (Visible >= Rest) Tail += C;
        ++Visible;
    }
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
    for (std::size_t i = 0; i < lines_.size() && i < sourceLines_.size(); ++i) {
        if (Aborted()) return;
        const TSrtTagStateStack AtStart = Stack;
        // Where each visible character of the line ends, in pixels, and its font style.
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
        if (X <= Room || Ends.size() != W.size()) continue;

        // The last break that leaves a first part within the room: blanks at the cut go,
        // another break character ends the first part.
        std::size_t First = 0, Rest = 0;
        for (std::size_t j = 1; j < W.size(); ++j) {
            if (W[j] > 0xFF || !breakChars_.test(W[j] & 0xFF)) continue;
            std::size_t End = IsBlank(W[j]) ? j : j + 1;
            while (End > 0 && IsBlank(W[End - 1])) --End;
            std::size_t Next = j + 1;
            while (Next < W.size() && IsBlank(W[Next])) ++Next;
            if (End == 0 || Next >= W.size()) continue;
            if (Ends[End - 1] > Room) break;
            First = End;
            Rest = Next;
        }
        bool Hyphen = false;
        if (First == 0) {
            // No break leaves a first part that fits: the first word is wider than the room.
            // It is cut after the most characters that fit with a hyphen (at least one).
            std::size_t K = 0;
            while (K < W.size() && Ends[K] + CharAdvance(U'-', Styles[K]) <= Room) ++K;
            First = Rest = std::max<std::size_t>(K, 1);
            if (First >= W.size()) continue;  // a single character wider than the room
            Hyphen = !IsBlank(W[First - 1]) && W[First - 1] != U'-';
            // Blanks at the cut go.
            while (Rest < W.size() && IsBlank(W[Rest])) ++Rest;
            if (Rest >= W.size()) continue;
        }

        std::u32string Head, Tail;
        SplitTagged(sourceLines_[i], First, Rest, Parser, Head, Tail);
        std::u32string FirstPart = W.substr(0, First);
        if (Hyphen) {
            Head += U'-';
            FirstPart += U'-';
        }
        sourceLines_[i] = Head;
        sourceLines_.insert(sourceLines_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Tail);
        const std::u32string Second = W.substr(Rest);
        lines_[i] = FirstPart;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Second);
        // The next line starts in the state the first part leaves.
        Stack = AtStart;
        std::u32string_view H = Head;
        while (!H.empty())
            if (TSrtTag* Tag = Parser.ParseTag(H)) Tag->Apply(Stack);
            else TakeChar(H);
    }
}

}  // namespace orv
