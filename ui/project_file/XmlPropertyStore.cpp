/*
 * A small XML writer and a strict reader for project files, plus a property store over one
 * element. WriteXmlDocument writes an ISO-8859-1 declaration and then the tree, indented two
 * spaces per level, with CRLF line ends. Elements hold either children or escaped text. TXmlReader
 * accepts only that shape: the declaration first, no attributes, no DTD, processing instruction or
 * CDATA, and no text beside children. It enforces byte, depth and element-count limits and throws
 * EXmlError with the current line. TXmlPropertyStore reads and writes named children of one
 * element.
 */
#include "ui/project_file/XmlPropertyStore.h"

#include <algorithm>

#include "engine/base/U_Format.h"
#include "engine/base/U_CodePageText.h"

namespace orv {

namespace {

// Only A-Z change; bytes from 0x80 up pass unchanged.
char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; }

std::string Lowered(std::string_view S) {
    std::string R(S);
    for (char& C : R) C = LowerAscii(C);
    return R;
}

// Names are ASCII only; a digit, '-' or '.' may follow but cannot start a name.
bool IsNameStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == ':'; }
bool IsNameChar(char C) { return IsNameStart(C) || (C >= '0' && C <= '9') || C == '-' || C == '.'; }
bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Element names keep letters, digits, ':', '_', '-' and '.'.
std::string CleanName(std::string_view Name) {
    // Any other character is dropped, so "a b<c" is written as "abc".
    std::string R;
    for (char C : Name)
        if (IsNameChar(C)) R += C;
    return R;
}

void WriteElement(std::string& Out, const TXmlElement& E, int Level) {
    const std::string Name = CleanName(E.Name);
    const std::string Indent(static_cast<std::size_t>(2 * Level), ' ');
    Out += Indent;
    // Children take precedence: an element with both children and a Value writes only the
    // children.
    if (!E.Children.empty()) {
        Out += "<" + Name + ">\r\n";
        for (const auto& C : E.Children) WriteElement(Out, *C, Level + 1);
        Out += Indent + "</" + Name + ">\r\n";
    } else if (E.Value.empty()) {
        // An empty value is written self-closed, and the reader reads "<x/>" back as an empty
        // Value.
        Out += "<" + Name + "/>\r\n";
    } else {
        Out += "<" + Name + ">" + EscapeXmlValue(E.Value) + "</" + Name + ">\r\n";
    }
}

// Text of the file quoted in a message: printable ASCII, at most 40 bytes.
std::string Shown(std::string_view S) {
    std::string R;
    // For example, a 50-byte value shows its first 40 bytes with "..." appended, and a tab inside
    // it shows as '?'.
    for (char C : S.substr(0, 40)) R += (C >= 0x20 && C < 0x7F) ? C : '?';
    return S.size() > 40 ? R + "..." : R;
}

// P_ moves only through Advance, which counts '\n' into Line_, so Fail always names the line where
// parsing stopped.
class TXmlReader {
public:
    explicit TXmlReader(std::string_view Bytes) : B_(Bytes) {}

    std::unique_ptr<TXmlElement> Document() {
        // The size limit is checked before any parsing.
        if (B_.size() > MaxXmlDocumentBytes)
            Fail(orv::Format("the file is larger than %d bytes", {static_cast<std::int64_t>(MaxXmlDocumentBytes)}));
        if (StartsWith("\xEF\xBB\xBF")) Fail("the file begins with a byte-order mark; project files have none");
        Declaration();
        Misc();
        if (AtEnd()) Fail("the file holds no element");
        if (Peek() != '<') Fail("text before the root element");
        // The root counts as depth 1 for MaxXmlDepth.
        auto Root = Element(1);
        Misc();
        if (!AtEnd()) Fail("more after the end of the root element");
        return Root;
    }

private:
    [[noreturn]] void Fail(const std::string& What) const {
        throw EXmlError(orv::Format("line %d: %s", {Line_, What}));
    }
    bool AtEnd() const { return P_ >= B_.size(); }
    // Callers check AtEnd first.
    char Peek() const { return B_[P_]; }
    bool StartsWith(std::string_view S) const { return B_.substr(P_).starts_with(S); }
    void Advance(std::size_t N) {
        // Stops at the end of the bytes, so a count past the end leaves P_ at the end.
        for (std::size_t i = 0; i < N && P_ < B_.size(); ++i, ++P_)
            if (B_[P_] == '\n') ++Line_;
    }
    void Expect(char C, std::string_view Where) {
        if (AtEnd()) Fail(orv::Format("the file ends inside %s", {std::string(Where)}));
        if (Peek() != C) Fail(orv::Format("'%s' expected in %s", {std::string(1, C), std::string(Where)}));
        Advance(1);
    }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(Peek())) Advance(1);
    }

    void Declaration() {
        // The declaration must be the very first bytes, with no blank before it. "<?xml" must be
        // followed by a blank, so "<?xml-..." is refused here.
        if (!StartsWith("<?xml") || B_.size() < P_ + 6 || !IsSpace(B_[P_ + 5]))
            Fail("the file does not begin with an XML declaration");
        Advance(5);
        std::string Version, Encoding;
        for (;;) {
            SkipSpace();
            if (AtEnd()) Fail("the file ends inside the XML declaration");
            if (StartsWith("?>")) {
                Advance(2);
                break;
            }
            const std::string Key = Name("the XML declaration");
            SkipSpace();
            Expect('=', "the XML declaration");
            SkipSpace();
            if (AtEnd() || (Peek() != '"' && Peek() != '\'')) Fail("a quoted value expected in the XML declaration");
            const char Quote = Peek();
            Advance(1);
            const std::size_t End = B_.find(Quote, P_);
            // The search starts after the opening quote; a value longer than 64 bytes is refused
            // as unterminated.
            if (End == std::string_view::npos || End - P_ > 64) Fail("an unterminated value in the XML declaration");
            const std::string Value(B_.substr(P_, End - P_));
            Advance(End - P_ + 1);
            // A repeated key keeps its last value. "standalone" is accepted and ignored.
            if (Key == "version")
                Version = Value;
            else if (Key == "encoding")
                Encoding = Value;
            else if (Key != "standalone")
                Fail(orv::Format("\"%s\" in the XML declaration", {Shown(Key)}));
        }
        // A missing version stays empty and fails here, as does any text other than "1.0".
        if (Version != "1.0") Fail(orv::Format("XML version \"%s\" is not 1.0", {Shown(Version)}));
        if (Encoding.empty()) Fail("the XML declaration names no encoding (project files are ISO-8859-1)");
        if (!SameAsciiText(Encoding, "iso-8859-1"))
            Fail(orv::Format("the encoding \"%s\" is not ISO-8859-1", {Shown(Encoding)}));
    }

    // Blanks and comments between elements.
    void Misc() {
        for (;;) {
            // Loops, so blanks and any number of comments may come in any order before and after
            // the root.
            SkipSpace();
            if (StartsWith("<!--")) {
                Comment();
            } else if (StartsWith("<!")) {
                Fail("document type declarations are not accepted");
            } else if (StartsWith("<?")) {
                Fail("processing instructions are not accepted");
            } else {
                return;
            }
        }
    }

    void Comment() {
        // The search starts after "<!--". So "<!---->" ends at offset 4 and is skipped whole,
        // while "<!-->" does not close itself.
        const std::size_t End = B_.find("-->", P_ + 4);
        if (End == std::string_view::npos) Fail("the file ends inside a comment");
        Advance(End + 3 - P_);
    }

    std::string Name(std::string_view Where) {
        if (AtEnd()) Fail(orv::Format("the file ends inside %s", {std::string(Where)}));
        if (!IsNameStart(Peek())) Fail(orv::Format("a name expected in %s", {std::string(Where)}));
        const std::size_t Start = P_;
        while (!AtEnd() && IsNameChar(Peek())) Advance(1);
        // The length is checked after the whole name has been scanned.
        if (P_ - Start > 256) Fail("a name longer than 256 characters");
        return std::string(B_.substr(Start, P_ - Start));
    }

    // One character reference or predefined entity, as bytes.
    std::string Reference() {
        Advance(1);  // '&'
        const std::size_t Semi = B_.find(';', P_);
        // The ';' must come within 12 bytes after '&'.
        if (Semi == std::string_view::npos || Semi - P_ > 12) Fail("an unterminated reference ('&' without ';')");
        const std::string_view Ref = B_.substr(P_, Semi - P_);
        Advance(Ref.size() + 1);
        if (Ref == "amp") return "&";
        if (Ref == "lt") return "<";
        if (Ref == "gt") return ">";
        if (Ref == "quot") return "\"";
        if (Ref == "apos") return "'";
        if (!Ref.starts_with("#")) Fail(orv::Format("unknown entity \"&%s;\"", {Shown(Ref)}));
        // Only a lowercase 'x' marks hex. In "&#X41;" the 'X' is read as a decimal digit and
        // refused.
        const bool Hex = Ref.size() > 1 && (Ref[1] == 'x');
        const std::string_view Digits = Ref.substr(Hex ? 2 : 1);
        // At most 8 digits, so Code fits in 32 bits even for "&#xFFFFFFFF;".
        if (Digits.empty() || Digits.size() > 8) Fail(orv::Format("bad character reference \"&%s;\"", {Shown(Ref)}));
        std::uint32_t Code = 0;
        for (char C : Digits) {
            int D;
            if (C >= '0' && C <= '9')
                D = C - '0';
            else if (Hex && C >= 'a' && C <= 'f')
                D = C - 'a' + 10;
            else if (Hex && C >= 'A' && C <= 'F')
                D = C - 'A' + 10;
            else
                Fail(orv::Format("bad character reference \"&%s;\"", {Shown(Ref)}));
            Code = Code * (Hex ? 16 : 10) + static_cast<std::uint32_t>(D);
        }
        // Every byte the writer writes comes back, the control characters included.
        if (Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
            Fail(orv::Format("character reference \"&%s;\" names no character", {Shown(Ref)}));
        std::string Out;
        // Codes up to 0xFF become that single byte, so "&#xE9;" gives byte 0xE9 back. Larger codes
        // go through AppendUtf8.
        if (Code <= 0xFF)
            Out += static_cast<char>(Code);
        else
            AppendUtf8(Out, static_cast<char32_t>(Code));
        return Out;
    }

    std::unique_ptr<TXmlElement> Element(int Depth) {
        // Depth is checked, and Elements_ counts every element of the document, before the tag is
        // read.
        if (Depth > MaxXmlDepth) Fail(orv::Format("elements nested deeper than %d levels", {MaxXmlDepth}));
        if (++Elements_ > MaxXmlElements)
            Fail(orv::Format("more than %d elements", {static_cast<std::int64_t>(MaxXmlElements)}));
        // Callers have already seen '<' here.
        Advance(1);  // '<'
        auto E = std::make_unique<TXmlElement>();
        E->Name = Name("a start tag");
        const std::string Where = "element \"" + E->Name + "\"";
        SkipSpace();
        // Blanks before "/>" are skipped, so "<a />" is read the same as "<a/>": empty Value, no
        // children.
        if (StartsWith("/>")) {
            Advance(2);
            return E;
        }
        if (AtEnd()) Fail("the file ends inside the start tag of " + Where);
        // A name after the element's name can only be an attribute.
        if (IsNameStart(Peek())) Fail("attributes are not accepted (" + Where + ")");
        Expect('>', "the start tag of " + Where);
        std::string Text;
        for (;;) {
            if (AtEnd()) Fail("the file ends inside " + Where);
            const char C = Peek();
            if (C == '<') {
                if (StartsWith("</")) {
                    Advance(2);
                    const std::string EndName = Name("an end tag");
                    // End tags must repeat the start tag's name exactly, letter case included.
                    if (EndName != E->Name)
                        Fail(orv::Format("the end tag \"%s\" does not close \"%s\"", {EndName, E->Name}));
                    // Blanks are allowed between the end tag's name and '>'.
                    SkipSpace();
                    Expect('>', "the end tag of " + Where);
                    break;
                }
                if (StartsWith("<!--")) {
                    Comment();
                } else if (StartsWith("<![CDATA[")) {
                    Fail("CDATA sections are not accepted");
                } else if (StartsWith("<!")) {
                    Fail("document type declarations are not accepted");
                } else if (StartsWith("<?")) {
                    Fail("processing instructions are not accepted");
                } else {
                    E->Children.push_back(Element(Depth + 1));
                }
            } else if (C == '&') {
                // References are decoded as they come, so "&lt;" adds '<' to the text and never
                // starts a tag.
                Text += Reference();
            } else {
                const auto U = static_cast<unsigned char>(C);
                // Raw control bytes other than tab, LF and CR are refused; the writer always
                // escapes them as references.
                if (U < 0x20 && C != '\t' && C != '\n' && C != '\r')
                    Fail(orv::Format("control character 0x%.2x in the text of %s", {static_cast<unsigned>(U), Where}));
                Advance(1);
                // CRLF and a lone CR both become LF. An escaped "&#x0D;" still gives CR back,
                // because it goes through Reference.
                if (C == '\r') {  // line ends read as LF
                    if (!AtEnd() && Peek() == '\n') Advance(1);
                    Text += '\n';
                } else {
                    Text += C;
                }
            }
        }
        // A leaf keeps its text exactly. Between children only blanks such as indentation are
        // allowed, and they are dropped.
        if (E->Children.empty())
            E->Value = std::move(Text);
        else if (!std::all_of(Text.begin(), Text.end(), IsSpace))
            Fail("text beside child elements in " + Where);
        return E;
    }

    // A view only: the bytes must outlive the reader, which ParseXmlDocument guarantees by using
    // the reader within one call.
    std::string_view B_;
    std::size_t P_ = 0;
    int Line_ = 1;
    std::size_t Elements_ = 0;
};

}  // namespace

// Returns the first child whose name matches, in document order.
TXmlElement* TXmlElement::FindChild(std::string_view ChildName) const {
    for (const auto& C : Children)
        if (SameAsciiText(C->Name, ChildName)) return C.get();
    return nullptr;
}

// Appends even when a child of that name already exists.
TXmlElement& TXmlElement::AddChild(std::string ChildName) {
    Children.push_back(std::make_unique<TXmlElement>());
    Children.back()->Name = std::move(ChildName);
    return *Children.back();
}

std::string EscapeXmlValue(std::string_view Bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Out;
    Out.reserve(Bytes.size());
    for (char C : Bytes) {
        const auto U = static_cast<unsigned char>(C);
        switch (C) {
            case '"': Out += "&quot;"; break;
            case '&': Out += "&amp;"; break;
            case '\'': Out += "&apos;"; break;
            case '<': Out += "&lt;"; break;
            case '>': Out += "&gt;"; break;
            default:
                // Every byte below 0x20 or from 0x80 up becomes a two-digit hex reference, so the
                // file stays ASCII. For example, byte 0xE9 is written as "&#xE9;", and Reference
                // maps it back to that same byte.
                if (U >= 0x80 || U < 0x20) {
                    Out += "&#x";
                    Out += Digits[U >> 4];
                    Out += Digits[U & 15];
                    Out += ';';
                } else {
                    Out += C;
                }
        }
    }
    return Out;
}

std::string WriteXmlDocument(const TXmlElement& Root) {
    // Writes exactly the declaration that Declaration() demands.
    std::string Out = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";
    WriteElement(Out, Root, 0);
    return Out;
}

std::unique_ptr<TXmlElement> ParseXmlDocument(std::string_view Bytes) { return TXmlReader(Bytes).Document(); }

// --- TXmlPropertyStore ---

TXmlElement* TXmlPropertyStore::Find(std::string_view Name) {
    // Below 16 children, lookup is a linear search. From 16 children on, a map keyed by lowercased
    // names is built lazily. Indexed_ records how many children are already in the map, so
    // children added later by AddChild are indexed at the next Find. emplace keeps the first child
    // under a name, so later duplicates are never found.
    if (Node_.Children.size() < 16) return Node_.FindChild(Name);
    for (; Indexed_ < Node_.Children.size(); ++Indexed_) {
        TXmlElement* C = Node_.Children[Indexed_].get();
        Index_.emplace(Lowered(C->Name), C);
    }
    const auto It = Index_.find(Lowered(Name));
    return It == Index_.end() ? nullptr : It->second;
}

std::optional<std::string> TXmlPropertyStore::ReadText(std::string_view Name) {
    const TXmlElement* E = Find(Name);
    // A missing element gives nullopt, while a present but empty one gives "".
    if (!E) return std::nullopt;
    return E->Value;
}

void TXmlPropertyStore::WriteText(std::string_view Name, std::string_view Text) {
    TXmlElement* E = Find(Name);
    if (!E) E = &Node_.AddChild(std::string(Name));
    // Writing text turns the element into a leaf by dropping any children it had.
    E->Children.clear();
    E->Value = std::string(Text);
}

void TXmlPropertyStore::WriteInteger(std::string_view Name, std::int32_t Value) {
    WriteText(Name, std::to_string(Value));
}

// With Create false, a missing child gives nullptr. The returned store points into the tree and
// must not outlive it.
std::unique_ptr<TPropertyStore> TXmlPropertyStore::Child(std::string_view Name, bool Create) {
    TXmlElement* E = Find(Name);
    if (!E && Create) E = &Node_.AddChild(std::string(Name));
    if (!E) return nullptr;
    return std::make_unique<TXmlPropertyStore>(*E);
}

}  // namespace orv
