/*
 * Tests the project-file XML layer from both ends. EscapeXmlValue turns markup characters into
 * entities, and control bytes and high bytes into references. WriteXmlDocument lays a TXmlElement
 * tree out one element per CRLF line under a fixed declaration. ParseXmlDocument reads that layout
 * back, or throws EXmlError whose message starts with "line ". The round-trip test parses the
 * writer's output and writes it again, so writer and reader must agree byte for byte.
 * TXmlPropertyStore is then checked as a case-insensitive, first-match lookup over one element's
 * children.
 */
#include "ui/project_file/XmlPropertyStore.h"

#include <gtest/gtest.h>

#include <random>

namespace orv {
namespace {

// The exact first line the writer emits, CRLF included. Tests prepend it to build input the reader
// must accept, so a change to the writer's declaration has to be made here as well.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";

// Markup characters become named entities. Bytes below 0x20 and from 0x80 up become two-digit
// uppercase hex references, one per byte, so a two-byte sequence gives two references rather than
// one code point. Printable ASCII and 0x7F pass through unchanged.
TEST(XmlValueEscapes, BytesAsTheLayoutWritesThem) {
    struct TCase {
        std::string In, Out;
    };
    const TCase Cases[] = {
        {"plain text 123", "plain text 123"},
        {"\"&'<>", "&quot;&amp;&apos;&lt;&gt;"},
        {"\xC3\xA9", "&#xC3;&#xA9;"},
        {"\x80\xFF", "&#x80;&#xFF;"},
        {std::string("\x00\x01\t\n\r\x1F", 6), "&#x00;&#x01;&#x09;&#x0A;&#x0D;&#x1F;"},
        {"\x7F ~", "\x7F ~"},
    };
    for (const TCase& C : Cases) EXPECT_EQ(EscapeXmlValue(C.In), C.Out);
}

// Children are indented two spaces per depth. An element with neither value nor children is
// self-closed, and values are escaped on the way out.
TEST(XmlWriter, OneElementPerLineTwoBlanksPerLevel) {
    TXmlElement Root;
    Root.Name = "Root";
    Root.AddChild("Value").Value = "a<b";
    Root.AddChild("Empty");
    TXmlElement& Inner = Root.AddChild("Inner");
    Inner.AddChild("Deep").Value = "1";
    Root.AddChild("Bad name!").Value = "x";  // characters outside names are dropped
    EXPECT_EQ(WriteXmlDocument(Root), Declaration +
                                          "<Root>\r\n"
                                          "  <Value>a&lt;b</Value>\r\n"
                                          "  <Empty/>\r\n"
                                          "  <Inner>\r\n"
                                          "    <Deep>1</Deep>\r\n"
                                          "  </Inner>\r\n"
                                          "  <Badname>x</Badname>\r\n"
                                          "</Root>\r\n");
}

// Accepts single quotes in the declaration, any letter case in the encoding name, a standalone
// attribute, comments before, inside and after the root, tabs, and LF-only line ends.
TEST(XmlReader, AcceptsTheLayoutAndHarmlessVariants) {
    const auto Root = ParseXmlDocument(
        "<?xml version='1.0' encoding='ISO-8859-1' standalone=\"yes\"?>\n<!-- a comment -->\n"
        "<R>\n\t<A>caf&#xE9;&#233; &lt;&amp;&gt;&quot;&apos; \xE9</A><B></B><C/>\n"
        "  <D>line\r\nnext\rlast</D><E>&#x20AC;&#x1;</E><!-- inside --><F> </F>\n</R>\n<!-- end -->\n");
    ASSERT_EQ(Root->Name, "R");
    // Comments and the whitespace between elements add no children, so only A to F count.
    ASSERT_EQ(Root->Children.size(), 6u);
    // The lookup "a" finds "A", so FindChild ignores case. The hex reference, the decimal
    // reference and the raw 0xE9 byte each yield a single byte.
    EXPECT_EQ(Root->FindChild("a")->Value, "caf\xE9\xE9 <&>\"' \xE9");  // characters up to U+00FF are bytes
    EXPECT_EQ(Root->FindChild("B")->Value, "");
    EXPECT_EQ(Root->FindChild("C")->Value, "");
    // CRLF and a lone CR inside a value both come back as LF.
    EXPECT_EQ(Root->FindChild("D")->Value, "line\nnext\nlast");
    EXPECT_EQ(Root->FindChild("E")->Value, "\xE2\x82\xAC\x01");  // beyond U+00FF: UTF-8
    // Whitespace between elements is dropped, but a value made only of a space is kept.
    EXPECT_EQ(Root->FindChild("F")->Value, " ");
}

// Each input must throw EXmlError whose text contains the listed reason and begins with "line ";
// an input that parses counts as a failure. Reasons are matched as substrings, so rewording a
// message breaks its case.
TEST(XmlReader, RefusesWithAReason) {
    const std::string D = Declaration;
    struct TCase {
        std::string Bytes, Reason;
    };
    const TCase Cases[] = {
        {"", "XML declaration"},
        {"<R/>", "XML declaration"},
        {"\xEF\xBB\xBF" + D + "<R/>", "byte-order mark"},
        {"<?xml version=\"1.0\"?><R/>", "names no encoding"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R/>", "is not ISO-8859-1"},
        {"<?xml version=\"2.0\" encoding=\"iso-8859-1\"?><R/>", "not 1.0"},
        {D, "no element"},
        {D + "<!DOCTYPE R [<!ENTITY a \"b\">]><R>&a;</R>", "document type"},
        {D + "<R>&a;</R>", "unknown entity \"&a;\""},
        {D + "<R>&#xZZ;</R>", "bad character reference"},
        {D + "<R>&#x110000;</R>", "names no character"},
        {D + "<R>&#xD800;</R>", "names no character"},
        {D + "<R>&amp</R>", "unterminated reference"},
        {D + "<R a=\"1\"/>", "attributes are not accepted"},
        {D + "<R><A></B></R>", "does not close"},
        {D + "<R><A>", "ends inside element \"A\""},
        {D + "<R>text<A/></R>", "text beside child elements"},
        {D + "<R><![CDATA[x]]></R>", "CDATA"},
        {D + "<R><?pi x?></R>", "processing instructions"},
        {D + "<R>\x01</R>", "control character"},
        {D + "<R/><S/>", "more after the end"},
        {D + "<R/>junk", "more after the end"},
        {D + "<1R/>", "a name expected"},
        {D + "<R><!-- open</R>", "inside a comment"},
        {D + std::string(40, '<'), "name expected"},
    };
    for (const TCase& C : Cases) {
        try {
            ParseXmlDocument(C.Bytes);
            ADD_FAILURE() << "accepted: " << C.Bytes;
        } catch (const EXmlError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Reason), std::string::npos) << E.what();
            // rfind starting at position 0 can only match at the start, so this checks the "line "
            // prefix.
            EXPECT_EQ(std::string(E.what()).rfind("line ", 0), 0u) << E.what();
        }
    }
}

// Exactly MaxXmlDepth nested elements still parse; a far deeper nesting must throw.
TEST(XmlReader, LimitsDepthElementsAndSize) {
    std::string Deep = Declaration;
    for (int i = 0; i < MaxXmlDepth; ++i) Deep += "<a>";
    for (int i = 0; i < MaxXmlDepth; ++i) Deep += "</a>";
    EXPECT_NO_THROW(ParseXmlDocument(Deep));
    std::string TooDeep = Declaration;
    for (int i = 0; i < 100000; ++i) TooDeep += "<a>";
    EXPECT_THROW(ParseXmlDocument(TooDeep), EXmlError);

    // With the root, this is MaxXmlElements + 1 elements, one over the limit, so the limit counts
    // the root too.
    std::string Many = Declaration + "<R>";
    for (std::size_t i = 0; i < MaxXmlElements; ++i) Many += "<a/>";
    Many += "</R>";
    EXPECT_THROW(ParseXmlDocument(Many), EXmlError);
    // A value of MaxXmlDocumentBytes bytes, plus the declaration and tags, pushes the input past
    // the size limit.
    EXPECT_THROW(ParseXmlDocument(Declaration + "<R>" + std::string(MaxXmlDocumentBytes, 'x') + "</R>"), EXmlError);
}

// Any bytes in values and any tree shape come back as they were written.
TEST(XmlReader, ReadsBackWhatTheWriterWrote) {
    // The fixed seed 7 yields the same 200 trees on every run, so a failing round reproduces.
    std::mt19937 Random(7);
    for (int Round = 0; Round < 200; ++Round) {
        TXmlElement Root;
        Root.Name = "Root";
        std::vector<TXmlElement*> Open{&Root};
        for (int i = 0; i < 40; ++i) {
            // A new element goes under a random element from Open. Open holds only the root and
            // the elements turned into parents, and it stops growing at 20.
            TXmlElement& Parent = *Open[Random() % Open.size()];
            TXmlElement& E = Parent.AddChild("N" + std::to_string(Random() % 5));
            if (Random() % 3 == 0 && Open.size() < 20) {
                Open.push_back(&E);
            } else {
                // Each value is 0 to 11 random bytes, NUL and high bytes included, to exercise
                // escaping and reference decoding.
                std::string V(Random() % 12, '\0');
                for (char& C : V) C = static_cast<char>(Random());
                E.Value = V;
            }
        }
        // A parent that got children keeps no value (the rules never write both).
        for (TXmlElement* E : Open) E->Value.clear();
        const std::string Bytes = WriteXmlDocument(Root);
        const auto Back = ParseXmlDocument(Bytes);
        // Comparing the written bytes avoids needing tree equality. It passes only if parsing
        // keeps everything the writer can express.
        EXPECT_EQ(WriteXmlDocument(*Back), Bytes);
    }
}

// Writing to a missing name appends a child, giving 43 entries: 2 names, 40 items and the new
// Item40. Child with true creates a sub-element whose store reads back what was written.
TEST(XmlPropertyStore, FindsWithoutCaseTheFirstMatch) {
    TXmlElement Root;
    Root.AddChild("Name").Value = "first";
    Root.AddChild("NAME").Value = "second";
    for (int i = 0; i < 40; ++i) Root.AddChild("Item" + std::to_string(i)).Value = std::to_string(i);
    TXmlPropertyStore Store(Root);
    EXPECT_EQ(Store.ReadText("name"), "first");
    EXPECT_EQ(Store.ReadText("ITEM39"), "39");
    EXPECT_FALSE(Store.ReadText("Item40"));
    Store.WriteText("item40", "new");
    EXPECT_EQ(Store.ReadText("Item40"), "new");
    // WriteInteger rewrites the first case-insensitive match in place, so Children[0] ("Name")
    // changes and "NAME" does not.
    Store.WriteInteger("NAME", -5);
    EXPECT_EQ(Root.Children[0]->Value, "-5");
    EXPECT_EQ(Store.EntryCount(), 43u);
    EXPECT_EQ(Store.Child("missing", false), nullptr);
    Store.Child("Sub", true)->WriteText("X", "1");
    EXPECT_EQ(Store.Child("sub", false)->ReadText("x"), "1");
}

}  // namespace
}  // namespace orv
