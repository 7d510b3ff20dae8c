// The XML form of a property tree, as project files hold it: elements without attributes,
// one per line, indented by two spaces per level, CR LF line ends, an ISO-8859-1 declaration,
// and values written byte by byte (bytes above 0x7F and below 0x20 as "&#xHH;").
//
// The reader is strict and small: it accepts exactly that kind of document (also with LF
// line ends, other indentation and comments) and refuses document types, entities other than
// the five predefined ones, attributes, processing instructions and CDATA sections. Its
// input and nesting are bounded, so a damaged or hostile file gives an error, never a hang.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/project/U_PublishedProperties.h"

namespace orv {

struct TXmlElement {
    std::string Name;
    std::string Value;  // bytes: every character up to U+00FF taken back as one byte
    std::vector<std::unique_ptr<TXmlElement>> Children;

    // The first child of that name without regard to ASCII case; nullptr when none.
    TXmlElement* FindChild(std::string_view ChildName) const;
    TXmlElement& AddChild(std::string ChildName);
};

// Limits of the reader.
inline constexpr std::size_t MaxXmlDocumentBytes = 16u << 20;
inline constexpr int MaxXmlDepth = 32;
inline constexpr std::size_t MaxXmlElements = 500000;

// A document the reader refuses; the message names the line.
class EXmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document's bytes: the declaration, then Root and its children.
std::string WriteXmlDocument(const TXmlElement& Root);
// Value bytes as they are written inside an element.
std::string EscapeXmlValue(std::string_view Bytes);
// The root element of a document; throws EXmlError.
std::unique_ptr<TXmlElement> ParseXmlDocument(std::string_view Bytes);

// A property store over one element: values and children are its child elements.
class TXmlPropertyStore : public TPropertyStore {
public:
    explicit TXmlPropertyStore(TXmlElement& Node) : Node_(Node) {}

    std::optional<std::string> ReadText(std::string_view Name) override;
    void WriteText(std::string_view Name, std::string_view Text) override;
    void WriteInteger(std::string_view Name, std::int32_t Value) override;
    std::unique_ptr<TPropertyStore> Child(std::string_view Name, bool Create) override;
    std::size_t EntryCount() override { return Node_.Children.size(); }

private:
    TXmlElement* Find(std::string_view Name);

    TXmlElement& Node_;
    // Lower-case name -> first child of that name, made for nodes with many children
    // (collections of many items are read by name, item after item).
    std::unordered_map<std::string, TXmlElement*> Index_;
    std::size_t Indexed_ = 0;
};

}  // namespace orv
