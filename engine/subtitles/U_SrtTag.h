// Subtitle markup tags (<i>, <u>, <b>, <font color="#...">, their negations and closings)
// and the stack of text states they act on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/subtitles/U_SttColor.h"

namespace orv {

struct TSrtTagState {
    std::uint32_t Style = 0;  // fsBold | fsItalic | fsUnderline | fsStrikeOut
    TSttColor Color = 0;
    std::u32string Text;      // set by no tag
};

class TSrtTagStateStack {
public:
    TSrtTagStateStack();

    int Depth() const { return depth_; }
    int Capacity() const { return static_cast<int>(states_.size()); }
    // The new top is a copy of the old top (with depth 0 it keeps what its slot held).
    void Push();
    void Pop();  // never below depth 0
    void Clear();
    void SetTop(const TSrtTagState& State);  // nothing at depth 0
    void GetTop(TSrtTagState& State) const;  // State unchanged at depth 0
    // The state at a depth index 0 .. Depth() - 1.
    const TSrtTagState& At(int Index) const { return states_[static_cast<std::size_t>(Index)]; }

private:
    std::vector<TSrtTagState> states_;
    int depth_ = 0;
};

class TSrtTag {
public:
    virtual ~TSrtTag() = default;
    // The tag as written back into a line.
    virtual std::u32string GetText() const;
    // Whether Text begins with this tag (Text unchanged).
    virtual bool Matches(const std::u32string& Text) const;
    // Removes the tag from the head of Text (after Matches).
    virtual void Consume(std::u32string& Text);
    virtual void Apply(TSrtTagStateStack& Stack) const;

    // The length of this tag at the head of Text; 0 when Text does not begin with it.
    // Matches and Consume are built on these two, which never copy the text, so that a
    // parser walking a long line does work in proportion to it.
    virtual std::size_t MatchLength(std::u32string_view Text) const;
    // Takes over what the tag at the head of Text carries (MatchLength above 0).
    virtual void Take(std::u32string_view Text);
};

// A simple tag: "<" [Prefix] Letter ">" with the letter in either case. Open tags push a
// state and set or clear StyleBit; close tags pop.
class TSrtSimpleTag : public TSrtTag {
public:
    enum class TEffect { Set, Clear, Pop };
    TSrtSimpleTag(std::u32string Prefix, char32_t Letter, TEffect Effect, std::uint32_t StyleBit);
    std::u32string GetText() const override;
    void Apply(TSrtTagStateStack& Stack) const override;
    std::size_t MatchLength(std::u32string_view Text) const override;

private:
    std::u32string prefix_;
    char32_t letter_;
    TEffect effect_;
    std::uint32_t styleBit_;
};

class TSrtTagI : public TSrtSimpleTag { public: TSrtTagI(); };
class TSrtTagU : public TSrtSimpleTag { public: TSrtTagU(); };
class TSrtTagB : public TSrtSimpleTag { public: TSrtTagB(); };
class TSrtTagUI : public TSrtSimpleTag { public: TSrtTagUI(); };
class TSrtTagUU : public TSrtSimpleTag { public: TSrtTagUU(); };
class TSrtTagUB : public TSrtSimpleTag { public: TSrtTagUB(); };
class TSrtTagSI : public TSrtSimpleTag { public: TSrtTagSI(); };
class TSrtTagSU : public TSrtSimpleTag { public: TSrtTagSU(); };
class TSrtTagSB : public TSrtSimpleTag { public: TSrtTagSB(); };
class TSrtTagSUI : public TSrtSimpleTag { public: TSrtTagSUI(); };
class TSrtTagSUU : public TSrtSimpleTag { public: TSrtTagSUU(); };
class TSrtTagSUB : public TSrtSimpleTag { public: TSrtTagSUB(); };

// <font color="#RRGGBB">: keeps the colour of the tag it consumed last.
class TSrtTagColor : public TSrtTag {
public:
    std::u32string GetText() const override;
    void Apply(TSrtTagStateStack& Stack) const override;
    std::size_t MatchLength(std::u32string_view Text) const override;
    void Take(std::u32string_view Text) override;

    TSttColor Color() const { return color_; }

private:
    TSttColor color_ = 0;
};

// Exactly "</font>".
class TSrtTagSColor : public TSrtTag {
public:
    std::u32string GetText() const override;
    void Apply(TSrtTagStateStack& Stack) const override;
    std::size_t MatchLength(std::u32string_view Text) const override;
};

}  // namespace orv
