/*
 * Recognises SRT style tags at the head of a text and applies them to a stack of text states. The
 * tags are italic, underline and bold in set, clear and closing forms, plus a font colour and its
 * closing tag. Consume asks MatchLength how long the tag is, lets Take read the matched text, then
 * erases it. Apply pushes a copy of the enclosing state and changes one style bit or the colour,
 * while a closing tag pops the top state whichever tag pushed it. GetText writes a tag back as
 * text.
 */
#include "engine/subtitles/U_SrtTag.h"

#include "platform/TextFont.h"

namespace orv {

namespace {

bool StartsWith(std::u32string_view Text, std::size_t Pos, std::u32string_view What) {
    // The size is checked first, so substr is never called past the end.
    return Text.size() >= Pos + What.size() && Text.substr(Pos, What.size()) == What;
}

// Skips spaces (code 32 only) from Pos, never over the text's last character.
void SkipSpaces(std::u32string_view Text, std::size_t& Pos) {
    while (Pos + 1 < Text.size() && Text[Pos] == U' ') ++Pos;
}

int HexValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    return -1;
}

// Recognises a font colour tag at the head of Text: its length and colour (HasColor false for
// "<font >"); 0 when Text does not begin with one.
std::size_t MatchFontTag(std::u32string_view Text, bool& HasColor, TSttColor& Color) {
    HasColor = false;
    if (!StartsWith(Text, 0, U"<font ")) return 0;
    // Six is the length of "<font ". Spaces may follow it, and "<font >" is accepted without a
    // colour.
    std::size_t p = 6;
    SkipSpaces(Text, p);
    if (p < Text.size() && Text[p] == U'>') return p + 1;
    auto expect = [&](std::u32string_view What) {
        if (!StartsWith(Text, p, What)) return false;
        p += What.size();
        SkipSpaces(Text, p);
        return true;
    };
    // Spaces may also follow "color", "=" and the opening quote. For example, <font color =
    // "#FF0000"> matches with length 24.
    if (!expect(U"color") || !expect(U"=") || !expect(U"\"")) return 0;
    if (p >= Text.size() || Text[p] != U'#') return 0;
    ++p;
    TSttColor value = 0;
    int digits = 0;
    // At most 8 digits, never the text's last character.
    while (digits < 8 && p + 1 < Text.size() && HexValue(Text[p]) >= 0) {
        value = (value << 4) | static_cast<TSttColor>(HexValue(Text[p]));
        ++p;
        ++digits;
    }
    // A single digit is not a colour tag. A ninth digit stops the loop, so the closing-quote check
    // then fails.
    if (digits < 2) return 0;
    SkipSpaces(Text, p);
    if (!expect(U"\"")) return 0;
    if (p >= Text.size() || Text[p] != U'>') return 0;
    HasColor = true;
    Color = value;
    return p + 1;
}

// Widens each byte to one character, which keeps the text only for ASCII input.
std::u32string Ascii(const char* s) {
    std::u32string r;
    while (*s) r += static_cast<char32_t>(static_cast<unsigned char>(*s++));
    return r;
}

}  // namespace

// --- TSrtTagStateStack ---

TSrtTagStateStack::TSrtTagStateStack() : states_(64) {}

// Grows by doubling when full. The new top starts as a copy of the state below, so a tag changes
// only what it sets. At depth 0 the slot keeps whatever it held before.
void TSrtTagStateStack::Push() {
    if (depth_ >= Capacity()) states_.resize(states_.size() * 2);
    if (depth_ > 0) states_[static_cast<std::size_t>(depth_)] = states_[static_cast<std::size_t>(depth_ - 1)];
    ++depth_;
}

// A closing tag with nothing open does nothing.
void TSrtTagStateStack::Pop() {
    if (depth_ > 0) --depth_;
}

void TSrtTagStateStack::Clear() { depth_ = 0; }

void TSrtTagStateStack::SetTop(const TSrtTagState& State) {
    if (depth_ > 0) states_[static_cast<std::size_t>(depth_ - 1)] = State;
}

void TSrtTagStateStack::GetTop(TSrtTagState& State) const {
    if (depth_ > 0) State = states_[static_cast<std::size_t>(depth_ - 1)];
}

// --- TSrtTag ---

std::u32string TSrtTag::GetText() const { return U"\"TAG ERROR!!!\""; }
bool TSrtTag::Matches(const std::u32string& Text) const { return MatchLength(Text) > 0; }
// Nothing is erased when the head of Text is not this tag.
void TSrtTag::Consume(std::u32string& Text) {
    const std::size_t n = MatchLength(Text);
    if (n == 0) return;
    Take(std::u32string_view(Text).substr(0, n));
    Text.erase(0, n);
}
// The base tag matches nothing and changes no state.
void TSrtTag::Apply(TSrtTagStateStack&) const {}
std::size_t TSrtTag::MatchLength(std::u32string_view) const { return 0; }
void TSrtTag::Take(std::u32string_view) {}

// --- simple tags ---

TSrtSimpleTag::TSrtSimpleTag(std::u32string Prefix, char32_t Letter, TEffect Effect, std::uint32_t StyleBit)
    : prefix_(std::move(Prefix)), letter_(Letter), effect_(Effect), styleBit_(StyleBit) {}

std::u32string TSrtSimpleTag::GetText() const { return U"<" + prefix_ + letter_ + U">"; }

std::size_t TSrtSimpleTag::MatchLength(std::u32string_view Text) const {
    // The tag is '<', the prefix, the letter and '>'. For example, prefix "/!" gives 5, so "</!I>"
    // matches.
    const std::size_t n = prefix_.size() + 3;
    if (Text.size() < n || Text[0] != U'<' || !StartsWith(Text, 1, prefix_) || Text[n - 1] != U'>') return 0;
    const char32_t c = Text[n - 2];
    return c == letter_ || c == letter_ - 32 ? n : 0;  // the letter in lower or upper case
}

// Set and clear push a new state with the bit changed, so the matching closing tag's pop restores
// the earlier style.
void TSrtSimpleTag::Apply(TSrtTagStateStack& Stack) const {
    if (effect_ == TEffect::Pop) {
        Stack.Pop();
        return;
    }
    Stack.Push();
    TSrtTagState s;
    Stack.GetTop(s);
    if (effect_ == TEffect::Set) s.Style |= styleBit_;
    else s.Style &= ~styleBit_;
    Stack.SetTop(s);
}

TSrtTagI::TSrtTagI() : TSrtSimpleTag(U"", U'i', TEffect::Set, fsItalic) {}
TSrtTagU::TSrtTagU() : TSrtSimpleTag(U"", U'u', TEffect::Set, fsUnderline) {}
TSrtTagB::TSrtTagB() : TSrtSimpleTag(U"", U'b', TEffect::Set, fsBold) {}
// "!" tags clear a bit in a new state, while "/" and "/!" tags only pop.
TSrtTagUI::TSrtTagUI() : TSrtSimpleTag(U"!", U'i', TEffect::Clear, fsItalic) {}
TSrtTagUU::TSrtTagUU() : TSrtSimpleTag(U"!", U'u', TEffect::Clear, fsUnderline) {}
TSrtTagUB::TSrtTagUB() : TSrtSimpleTag(U"!", U'b', TEffect::Clear, fsBold) {}
TSrtTagSI::TSrtTagSI() : TSrtSimpleTag(U"/", U'i', TEffect::Pop, 0) {}
TSrtTagSU::TSrtTagSU() : TSrtSimpleTag(U"/", U'u', TEffect::Pop, 0) {}
TSrtTagSB::TSrtTagSB() : TSrtSimpleTag(U"/", U'b', TEffect::Pop, 0) {}
TSrtTagSUI::TSrtTagSUI() : TSrtSimpleTag(U"/!", U'i', TEffect::Pop, 0) {}
TSrtTagSUU::TSrtTagSUU() : TSrtSimpleTag(U"/!", U'u', TEffect::Pop, 0) {}
TSrtTagSUB::TSrtTagSUB() : TSrtSimpleTag(U"/!", U'b', TEffect::Pop, 0) {}

// --- font colour ---

std::u32string TSrtTagColor::GetText() const {
    // Upper-case hexadecimal without leading zeros, but at least two digits so that the
    // written tag is read back as a tag (a single digit is not one).
    static const char kHex[] = "0123456789ABCDEF";
    std::u32string hex;
    TSttColor v = color_;
    do {
        hex.insert(hex.begin(), static_cast<char32_t>(kHex[v & 15]));
        v >>= 4;
    } while (v != 0);
    // For example, colour 5 gives "5", which is written as <font color="#05">.
    if (hex.size() < 2) hex.insert(hex.begin(), U'0');
    return Ascii("<font color=\"#") + hex + Ascii("\">");
}

std::size_t TSrtTagColor::MatchLength(std::u32string_view Text) const {
    bool has = false;
    TSttColor c = 0;
    return MatchFontTag(Text, has, c);
}

void TSrtTagColor::Take(std::u32string_view Text) {
    bool has = false;
    TSttColor c = 0;
    // A tag without a colour keeps the colour of the previous one.
    if (MatchFontTag(Text, has, c) > 0 && has) color_ = c;
}

// Pushes a state carrying the last colour Take read, so </font> restores the enclosing colour.
void TSrtTagColor::Apply(TSrtTagStateStack& Stack) const {
    Stack.Push();
    TSrtTagState s;
    Stack.GetTop(s);
    s.Color = color_;
    Stack.SetTop(s);
}

std::u32string TSrtTagSColor::GetText() const { return U"</font>"; }
// Seven is the length of "</font>".
std::size_t TSrtTagSColor::MatchLength(std::u32string_view Text) const {
    return StartsWith(Text, 0, U"</font>") ? 7 : 0;
}
void TSrtTagSColor::Apply(TSrtTagStateStack& Stack) const { Stack.Pop(); }

}  // namespace orv
