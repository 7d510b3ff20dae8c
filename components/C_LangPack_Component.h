// What the language pack sees of the program's named objects: an ownership tree of
// components with a name and a few text properties. The widget side (ui/) implements it
// over Qt objects; tests implement it with plain objects.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The properties a language file reads and sets, by the names the files were made with.
enum class TLangProp {
    Caption,    // a form's title, a label's, button's or menu item's text
    Text,       // an edit's text, for components that have no caption
    Hint,       // the tool tip
    ShowHint,   // 0 or 1
    Items,      // item lines of a list or a text table
    Lines,      // lines of a multi-line edit
    Strings,    // other line lists
    ItemIndex,  // the selected item
    Alignment,  // 0 left, 1 right
    Layout      // 0 glyph or text first, 1 the other way
};

// The kinds the oldest format tells apart.
enum class TLangKind { Control, StringTable, MenuItem, Other };

struct TLangFont {
    std::string Name;
    int Size = 0;  // points; 0 or less when the font is sized otherwise
};

class ILangComponent {
public:
    virtual ~ILangComponent() = default;

    // Empty for components without a name (they are walked through, not listed).
    virtual std::string Name() const = 0;
    virtual TLangKind Kind() const = 0;
    // The components this one owns, in order.
    virtual std::vector<std::unique_ptr<ILangComponent>> Owned() const = 0;

    virtual bool Has(TLangProp P) const = 0;
    // Caption, Text, Hint.
    virtual std::string GetText(TLangProp P) const = 0;
    virtual void SetText(TLangProp P, const std::string& Value) = 0;
    // Items, Lines, Strings.
    virtual std::vector<std::string> GetLines(TLangProp P) const = 0;
    // Replaces line Index, which exists.
    virtual void SetLine(TLangProp P, std::size_t Index, const std::string& Value) = 0;
    // ShowHint, ItemIndex, Alignment, Layout.
    virtual int GetInt(TLangProp P) const = 0;
    virtual void SetInt(TLangProp P, int Value) = 0;

    // The component's own font; none when it has none to set.
    virtual std::optional<TLangFont> Font() const = 0;
    virtual void SetFont(const TLangFont& Font) = 0;
};

// The tree a language is applied to: its root, and the main form's font.
class ILangTree {
public:
    virtual ~ILangTree() = default;
    virtual std::unique_ptr<ILangComponent> Root() const = 0;
    // The font of the main form; none before there is one.
    virtual std::optional<TLangFont> MainFont() const = 0;
};

}  // namespace orv
