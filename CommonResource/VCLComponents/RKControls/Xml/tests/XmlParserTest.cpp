// The parser: error codes with their line and position, what it builds, and
// the limits that keep cut or hostile input from loading as good.
#include "XmlTestUtil.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

// Lines and positions count from 1, and the position is that of the character at which the parser
// gave up. In <r a/> that is the slash, fifth in the line; a mismatched end tag is reported at its
// closing >, so <a></b> gives 7.
TEST(XmlParser, ErrorsCarryTheirCodeLineAndPosition)
{
    const struct {
        const char* xml;
        int code, line, linePos;
    } cases[] = {
        {"<r a/>", 10, 1, 5},
        {"<r a b='1'/>", 4, 1, 6},
        {"<r a=1/>", 7, 1, 6},
        {"<r a$='1'/>", 10, 1, 5},
        {"<r a='<'/>", 11, 1, 7},
        {"<1r/>", 9, 1, 2},
        {"<r$/>", 10, 1, 3},
        {"<r 1='x'/>", 9, 1, 4},
        {"<r/ >", 24, 1, 4},
        {"<r/x>", 15, 1, 4},
        {"<a></b>", 67, 1, 7},
        {"</a>", 67, 1, 4},
        {"<r>\n<a>\n</A></r>", 67, 3, 4},
        {"<?pi?>", 10, 1, 5},
        {"<?1pi x?>", 9, 1, 3},
        {"<?pi \x01?>", 10, 1, 6},
        {"<r>&#y;</r>", 19, 1, 6},
        {"<r>&bogus;</r>", 91, 1, 10},
        {"<r a='&#x0;'/>", 36, 1, 11},
        {"<r>&#55296;</r>", 36, 1, 11},
        {"<r><!-x--></r>", 8, 1, 7},
        {"<r><!ELEMENT r ANY></r>", 59, 1, 6},
        {"<!ELEMENT r ANY><r/>", 59, 1, 3},
        {"<!DOCTYP r><r/>", 59, 1, 9},
        {"<r><![CDAT[x]]></r>", 59, 1, 12},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so a Parse that failed to set it would be
        // noticed.
        bool ok = true;
        IntfPtr<IXMLDocument> doc = Parse(c.xml, &ok);
        EXPECT_FALSE(ok) << c.xml;
        IntfPtr<IXMLParseError> e = doc->GetParseError();
        EXPECT_EQ(e->GetErrorCode(), c.code) << c.xml;
        EXPECT_EQ(e->GetLine(), c.line) << c.xml;
        EXPECT_EQ(e->GetLinePos(), c.linePos) << c.xml;
        // Compared with the message looked up by code, so the table need not repeat any wording.
        EXPECT_EQ(e->GetReason(), XMLParseMessage(c.code)) << c.xml;
    }
}

// The code depends on the construct that was cut off: an open tag or element content gives 52, an
// attribute value 54, a comment 55, a CDATA section 58. A partial terminator does not count, so a
// comment ending in two hyphens without the > is still open.
TEST(XmlParser, InputEndingInsideAConstructIsAnError)
{
    const struct {
        const char* xml;
        int code;
    } cases[] = {
        {"<r", 52},
        {"<r>", 52},
        {"<r><a/>", 52},
        {"<r>text", 52},
        {"<r>&am", 52},
        {"<r a", 52},
        {"<r a=", 52},
        {"<r a='x", 54},
        {"<r/", 52},
        {"<r></r", 53},
        {"<r><!--x", 55},
        {"<r/><!--x--", 55},
        {"<r><![CDATA[x]]", 58},
        {"<?xml version='1.0'", 51},
        {"<!DOCTYPE r [", 56},
        {"<r/><", 47},
        {"<r/><!", 56},
    };
    for (const auto& c : cases) {
        bool ok = true;
        IntfPtr<IXMLDocument> doc = Parse(c.xml, &ok);
        EXPECT_FALSE(ok) << c.xml;
        EXPECT_EQ(ErrorCode(doc.get()), c.code) << c.xml;
    }
}

// A document needs no root element to load, and text or comments may follow the root.
TEST(XmlParser, WhatMayEndTheInput)
{
    for (const char* xml : {"", " \r\n\t ", "<r/>", "<r/>\n", "<r/>tail", "<r/><!--c-->"}) {
        bool ok = false;
        Parse(xml, &ok);
        EXPECT_TRUE(ok) << xml;
    }
    // Text after the root becomes a child of the document itself, whereas input of nothing but
    // white space produces no node.
    IntfPtr<IXMLDocument> doc = Parse("<r/>tail");
    EXPECT_EQ(N(doc->GetLastChild()->GetNodeValue()), "tail");
    EXPECT_FALSE(Parse(" ")->HasChildNodes());
}

TEST(XmlParser, NestingIsBounded)
{
    // Builds balanced tags, so depth is the one thing that can make the parse fail.
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<a>";
        for (int i = 0; i < depth; ++i)
            xml += "</a>";
        return xml;
    };
    bool ok = false;
    // Exactly the limit must still load; the check refuses what goes beyond it.
    Parse(nested(XML_MAX_NESTING), &ok);
    EXPECT_TRUE(ok);
    // Far beyond the limit, the parser has to stop with an error of its own and not go on nesting
    // until the stack runs out.
    IntfPtr<IXMLDocument> deep = Parse(nested(200000), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ErrorCode(deep.get()), XML_ERR_NESTED_TOO_DEEP);
    EXPECT_EQ(deep->GetParseError()->GetReason(), "Elements are nested too deeply.");
}

TEST(XmlParser, ElementsAndWhiteSpace)
{
    // White space standing alone between tags makes no nodes, so b is the single child.
    IntfPtr<IXMLDocument> doc = Parse("<a>\n  <b/>  \n</a>");
    IntfPtr<IXMLNode> a(doc->GetDocumentElement());
    ASSERT_EQ(a->GetChildNodes()->GetLength(), 1);
    EXPECT_EQ(a->GetFirstChild()->GetNodeType(), ELEMENT_NODE);

    // Even with white space preserved, the blank straight after the start tag is lost and just the
    // trailing one remains. With preservation off both go.
    IntfPtr<IXMLDocument> text = Parse("<a> x </a>");
    EXPECT_EQ(N(text->GetDocumentElement()->GetFirstChild()->GetNodeValue()), "x ");
    IntfPtr<IXMLDocument> trimmed(new TXMLDocument());
    trimmed->SetPreserveWhiteSpace(false);
    ASSERT_TRUE(trimmed->LoadXML(u"<a> x </a>"));
    EXPECT_EQ(N(trimmed->GetDocumentElement()->GetFirstChild()->GetNodeValue()), "x");
    // Loading again replaces the earlier content, so the last child read here is y and not the
    // former x.
    ASSERT_TRUE(trimmed->LoadXML(u"<a>x<b/>\r\n\t y \r\n</a>"));
    EXPECT_EQ(N(trimmed->GetDocumentElement()->GetLastChild()->GetNodeValue()), "y");
}

// CR LF and a lone CR both become one line feed. The reference &#x1F600; lies beyond 16 bits, so
// it also shows that such a character survives the conversion to four UTF-8 bytes.
TEST(XmlParser, TextKeepsLineEndsAsLineFeedsAndDecodesReferences)
{
    IntfPtr<IXMLDocument> doc = Parse("<a>1\r\n2\r3 &lt;&amp;&#x1F600;&eacute;</a>");
    EXPECT_EQ(N(doc->GetDocumentElement()->GetText()), "1\n2\n3 <&\xF0\x9F\x98\x80\xC3\xA9");
}

// Attribute values keep CR, LF and tab as written, unlike text, though references are still
// decoded: &#65; becomes A. Blanks around the equals sign are allowed.
TEST(XmlParser, AttributesInEitherQuoteKeepTheirValueAsWritten)
{
    IntfPtr<IXMLDocument> doc = Parse("<r a='say \"x\"' b = \"it's\" c='1\r\n\t2&#65;'/>");
    IntfPtr<IXMLNode> r(doc->GetDocumentElement());
    EXPECT_EQ(N(r->GetAttribute(u"a")), "say \"x\"");
    EXPECT_EQ(N(r->GetAttribute(u"b")), "it's");
    EXPECT_EQ(N(r->GetAttribute(u"c")), "1\r\n\t2A");
    // A repeated attribute is no error: both are kept, and lookup by name returns the first.
    IntfPtr<IXMLDocument> dup = Parse("<r a='1' a='2'/>");
    EXPECT_EQ(dup->GetDocumentElement()->GetAttributes()->GetLength(), 2);
    EXPECT_EQ(N(dup->GetDocumentElement()->GetAttribute(u"a")), "1");
}

// Tag matching respects case, unlike the lookups by name on nodes, but blanks before the closing >
// are accepted.
TEST(XmlParser, EndTagsMatchExactly)
{
    bool ok = false;
    Parse("<Item></item>", &ok);
    EXPECT_FALSE(ok);
    Parse("<Item></Item  >", &ok);
    EXPECT_TRUE(ok);
    try {
        // Thrown by hand to check how the message is filled in: the end tag comes first in the
        // list, the start tag second.
        throw EXMLException(67, XML_DOM_HIERARCHY_REQUEST, {u"x", u"r"});
    } catch (const EXMLException& e) {
        EXPECT_STREQ(e.what(), "End tag x does not match the start tag r.");
    }
}

// Blanks between target and data are dropped, and a question mark ends the instruction only when >
// follows it directly.
TEST(XmlParser, ProcessingInstructions)
{
    IntfPtr<IXMLDocument> doc = Parse("<?pi  some ?data? here?><r/>");
    IntfPtr<IXMLProcessingInstruction> pi = doc->GetFirstChild().as<IXMLProcessingInstruction>();
    ASSERT_TRUE(pi);
    EXPECT_EQ(N(pi->GetTarget()), "pi");
    EXPECT_EQ(N(pi->GetData()), "some ?data? here");
    EXPECT_EQ(N(pi->GetNodeValue()), "some ?data? here");
}

// Bytes are chosen so the result reveals the decoder: C3 A9 is one letter in UTF-8 but would be
// two in windows-1252. An unknown name, blanks around the equals sign or a leading byte order mark
// all leave the input as UTF-8.
TEST(XmlParser, DeclarationSwitchesTheEncodingOfWhatFollows)
{
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xE9\x80</r>", "\xC3\xA9\xE2\x82\xAC"},
        {"<?xml version='1.0' encoding='ISO-8859-5'?><r>\xB0</r>", "\xD0\x90"},
        {"<?xml version=\"1.0\" encoding = \"windows-1252\"?><r>\xC3\xA9</r>", "\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"x-unknown\"?><r>\xC3\xA9</r>", "\xC3\xA9"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xC3\xA9</r>", "\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"shift-jis\"?><r>\x82\xA0</r>", "\xE3\x81\x82"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        IntfPtr<IXMLDocument> doc = Parse(c.bytes, &ok);
        ASSERT_TRUE(ok) << c.bytes;
        EXPECT_EQ(N(doc->GetDocumentElement()->GetText()), c.text) << c.bytes;
    }
}

TEST(XmlParser, CommentsCDataAndDoctype)
{
    // The comment's value stops at the double hyphen, and what follows up to the > is dropped; a
    // single hyphen is ordinary content. In the CDATA section the last two brackets belong to the
    // terminator, so the one before them stays in the value.
    IntfPtr<IXMLDocument> doc = Parse("<r><!-- a - b -- dropped ><![CDATA[x]]y]]]></r>");
    IntfPtr<IXMLNode> r(doc->GetDocumentElement());
    ASSERT_EQ(r->GetChildNodes()->GetLength(), 2);
    EXPECT_EQ(N(r->GetFirstChild()->GetNodeValue()), " a - b ");
    EXPECT_EQ(N(r->GetLastChild()->GetNodeValue()), "x]]y]");

    // A > inside quotes or inside the bracketed part must not end the document type, whose value
    // is kept as raw text.
    IntfPtr<IXMLDocument> dt = Parse("<!DOCTYPE r [\n<!ENTITY e \"a>b\">\n<!ATTLIST r x CDATA '[>]'>\n]><r/>");
    ASSERT_TRUE(dt->GetDocType());
    EXPECT_EQ(N(dt->GetDocType()->GetNodeValue()),
              "r [\n<!ENTITY e \"a>b\">\n<!ATTLIST r x CDATA '[>]'>\n]");
    EXPECT_EQ(dt->GetChildNodes()->GetLength(), 2);
}

// Several top-level elements and loose text are accepted side by side, with the text and its
// decoded reference forming one node. A blank before the name in a start tag is accepted too.
TEST(XmlParser, LenientWhereTheFilesAreLenient)
{
    bool ok = false;
    IntfPtr<IXMLDocument> doc = Parse("<a/><b/>text &amp; more", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(doc->GetChildNodes()->GetLength(), 3);
    Parse("< r></r>", &ok);
    EXPECT_TRUE(ok);
}

} // namespace
