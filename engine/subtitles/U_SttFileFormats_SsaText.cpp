// SSA/ASS event text to tagged lines.
//
// Every switch leaves the text in a definite state: the converter keeps the font style in
// force and the tags it has opened, and writes the tag that gets from the one state to the
// next. Turning a switch back off right after it was turned on closes the tag ("<i>x</i>");
// otherwise the negated tags ("<!i>") set the style without regard to what lies below, since
// a closing tag of this markup pops whatever state was pushed last.
#include "engine/subtitles/U_SttFileFormats_SsaText.h"

#include <cctype>

#include "engine/base/U_CodePageText.h"
#include "engine/subtitles/U_SrtTag.h"
#include "platform/TextFont.h"

namespace orv {

namespace {

constexpr std::uint32_t SwitchedStyles = fsBold | fsItalic | fsUnderline;

std::string TagText(const TSrtTag& Tag) { return Utf32ToUtf8(Tag.GetText()); }

// The tags of one style bit: switching on, switching off, and their closings.
struct TSwitchTags {
    std::uint32_t Bit;
    std::string On, Off, CloseOn, CloseOff;
};

class TSsaTextConverter {
public:
    explicit TSsaTextConverter(std::uint32_t BaseStyle)
        : Base_(BaseStyle & SwitchedStyles),
          Tags_{{fsItalic, TagText(TSrtTagI()), TagText(TSrtTagUI()), TagText(TSrtTagSI()), TagText(TSrtTagSUI())},
                {fsBold, TagText(TSrtTagB()), TagText(TSrtTagUB()), TagText(TSrtTagSB()), TagText(TSrtTagSUB())},
                {fsUnderline, TagText(TSrtTagU()), TagText(TSrtTagUU()), TagText(TSrtTagSU()),
                 TagText(TSrtTagSUU())}} {}

    std::vector<std::string> Convert(std::string_view Text) {
        Lines_.assign(1, std::string());
        const std::size_t N = Text.size();
        // Past the last '}' no '{' is closed: searching again from every '{' would cost
        // time in the square of the text's length.
        const std::size_t LastClose = Text.rfind('}');
        for (std::size_t i = 0; i < N; ++i) {
            const char C = Text[i];
            if (C == '{' && LastClose != std::string_view::npos && i < LastClose) {
                const std::size_t Close = Text.find('}', i + 1);
                if (Close != std::string_view::npos) {
                    Block(Text.substr(i + 1, Close - i - 1));
                    i = Close;
                    continue;
                }
            }
            if (Drawing_) continue;
            if (C == '\\' && i + 1 < N) {
                const char Next = Text[i + 1];
                if (Next == 'N' || Next == 'n') {
                    Lines_.emplace_back();
                    ++i;
                    continue;
                }
                if (Next == 'h') {
                    Lines_.back() += ' ';
                    ++i;
                    continue;
                }
                if (Next == '\\') {
                    Lines_.back() += "\\\\";  // the layout makes one backslash of it
                    ++i;
                    continue;
                }
            }
            Lines_.back() += C;
        }
        return std::move(Lines_);
    }

private:
    struct TOpened {
        const TSwitchTags* Tags;
        bool On;
        std::uint32_t Before;  // the style under the tag
    };

    std::uint32_t Current() const { return Opened_.empty() ? Base_ : Opened_.back().Before ^ Opened_.back().Tags->Bit; }

    void Switch(const TSwitchTags& T, bool On) {
        const std::uint32_t Now = Current();
        const std::uint32_t Wanted = On ? (Now | T.Bit) : (Now & ~T.Bit);
        if (Wanted == Now) return;
        if (!Opened_.empty() && Opened_.back().Tags == &T && Opened_.back().Before == Wanted) {
            CloseLast();
            return;
        }
        Lines_.back() += On ? T.On : T.Off;
        Opened_.push_back({&T, On, Now});
    }

    void CloseLast() {
        const TOpened& O = Opened_.back();
        Lines_.back() += O.On ? O.Tags->CloseOn : O.Tags->CloseOff;
        Opened_.pop_back();
    }

    void Reset() {
        while (!Opened_.empty()) CloseLast();
    }

    // The overrides of one block; text between them is a comment.
    void Block(std::string_view B) {
        std::size_t P = B.find('\\');
        while (P != std::string_view::npos) {
            std::size_t E = P + 1;
            while (E < B.size() && std::isalpha(static_cast<unsigned char>(B[E]))) ++E;
            const std::string_view Name = B.substr(P + 1, E - P - 1);
            // The value runs to the next override; parentheses may hold backslashes.
            std::size_t V = E;
            int Depth = 0;
            while (V < B.size() && (Depth > 0 || B[V] != '\\')) {
                if (B[V] == '(') ++Depth;
                else if (B[V] == ')' && Depth > 0) --Depth;
                ++V;
            }
            Override(Name, B.substr(E, V - E));
            P = V < B.size() ? V : std::string_view::npos;
        }
    }

    void Override(std::string_view Name, std::string_view Value) {
        if (Name == "r") {
            Reset();
            return;
        }
        const TSwitchTags* T = nullptr;
        for (const auto& S : Tags_)
            if ((Name == "i" && S.Bit == fsItalic) || (Name == "b" && S.Bit == fsBold) ||
                (Name == "u" && S.Bit == fsUnderline))
                T = &S;
        if (!T && Name != "p") return;

        std::size_t D = 0;
        while (D < Value.size() && Value[D] == ' ') ++D;
        std::int64_t Number = 0;
        std::size_t Digits = 0;
        while (D < Value.size() && std::isdigit(static_cast<unsigned char>(Value[D]))) {
            if (Digits < 9) Number = Number * 10 + (Value[D] - '0');
            ++Digits;
            ++D;
        }
        while (D < Value.size() && Value[D] == ' ') ++D;
        if (D != Value.size()) return;  // not a plain number: nothing known

        if (!T) {
            if (Digits > 0) Drawing_ = Number > 0;
            return;
        }
        if (Digits == 0) {
            Switch(*T, (Base_ & T->Bit) != 0);  // back to the style's own
        } else if (T->Bit == fsBold) {
            Switch(*T, Number == 1 || Number >= 700);
        } else {
            Switch(*T, Number != 0);
        }
    }

    std::uint32_t Base_;
    const TSwitchTags Tags_[3];
    std::vector<TOpened> Opened_;
    std::vector<std::string> Lines_;
    bool Drawing_ = false;
};

}  // namespace

std::vector<std::string> SsaTextToTaggedLines(std::string_view Text, std::uint32_t BaseStyle) {
    return TSsaTextConverter(BaseStyle).Convert(Text);
}

}  // namespace orv
