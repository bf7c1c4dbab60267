// The document: document element, declaration values, the writer's three
// formats, the save code page and the loaders.
#include "XmlTestUtil.h"

#include "RKStreams.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

TEST(XmlDocument, DocumentElementIsMadeWhenMissing)
{
    IntfPtr<IXMLDocument> doc(new TXMLDocument());
    EXPECT_TRUE(doc->IsEmpty());
    // Asking for the element changes the document: an empty one gains an element with an empty
    // name. The two IsEmpty checks therefore have to stand on either side of this call.
    IntfPtr<IXMLElement> e = doc->GetDocumentElement();
    EXPECT_EQ(N(e->GetNodeName()), "");
    EXPECT_EQ(doc->GetChildNodes()->GetLength(), 1);
    EXPECT_FALSE(doc->IsEmpty());
    // A document has no owner, while the element just made names the document as its own.
    EXPECT_FALSE(doc->GetOwnerDocument());
    EXPECT_EQ(e->GetOwnerDocument(), doc);
}

TEST(XmlDocument, SetDocumentElementReplacesTheFirstElement)
{
    IntfPtr<IXMLDocument> doc = Parse("<?xml version='1.0'?><old/>");
    // The new element takes the place of the old one, behind the declaration. The declaration's
    // single quotes come back unchanged in the output, because its data is kept as text and not
    // rebuilt.
    doc->SetDocumentElement(doc->CreateElement(u"new").get());
    EXPECT_EQ(Written(doc.get(), 0), "<?xml version='1.0'?><new/>");
    EXPECT_EQ(doc->GetDocumentElement()->GetParentNode(), IntfPtr<IXMLNode>(doc));
}

TEST(XmlDocument, DeclarationValuesComeFromTheFirstChildOnly)
{
    IntfPtr<IXMLDocument> doc = Parse("<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>");
    EXPECT_EQ(N(doc->GetVersion()), "1.0");
    EXPECT_EQ(N(doc->GetEncoding()), "utf-8");
    EXPECT_EQ(N(doc->GetStandalone()), "");

    IntfPtr<IXMLDocument> late = Parse("<!--c--><?xml version=\"1.0\" encoding=\"utf-8\"?><r/>");
    EXPECT_EQ(N(late->GetEncoding()), "");
    // The target is compared with case, unlike element and attribute names, so "XML" does not
    // count as a declaration.
    IntfPtr<IXMLDocument> upper = Parse("<?XML version=\"1.0\"?><r/>");
    EXPECT_EQ(N(upper->GetVersion()), "");
}

TEST(XmlDocument, SetEncodingWritesADeclaration)
{
    IntfPtr<IXMLDocument> doc = Parse("<r/>");
    // Without a declaration to change, one is put in as the first child, and version 1.0 is
    // supplied along with the encoding.
    doc->SetEncoding(u"windows-1252");
    IntfPtr<IXMLNode> first = doc->GetFirstChild();
    EXPECT_EQ(first->GetNodeType(), PROCESSING_INSTRUCTION_NODE);
    EXPECT_EQ(N(first->GetNodeName()), "xml");
    EXPECT_EQ(N(first->GetNodeValue()), "version=\"1.0\" encoding=\"windows-1252\"");
    EXPECT_EQ(first->GetParentNode(), IntfPtr<IXMLNode>(doc));
    doc->SetStandalone(u"yes");
    EXPECT_EQ(N(doc->GetFirstChild()->GetNodeValue()),
              "version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"");
    // Still the declaration and r: setting standalone changed the existing declaration and did not
    // add a second.
    EXPECT_EQ(doc->GetChildNodes()->GetLength(), 2);
    // An empty value removes the encoding from the declaration and leaves the version and
    // standalone in place.
    doc->SetEncoding(u"");
    EXPECT_EQ(N(doc->GetFirstChild()->GetNodeValue()), "version=\"1.0\" standalone=\"yes\"");
}

TEST(XmlWriter, WritesTheThreeFormats)
{
    // Format 0 writes no breaks, 1 adds line breaks, and 2 also adds two spaces a level and a
    // space before the "/>" of an empty element. In the nested case r is at level 0, a at 1 and b
    // at 2, so b stands behind four spaces. Elements that hold just text stay on one line in all
    // three.
    const struct {
        const char* xml;
        uint8_t format;
        const char* written;
    } cases[] = {
        {"<r><b>t</b></r>", 0, "<r><b>t</b></r>"},
        {"<r><b>t</b></r>", 1, "<r>\r\n<b>t</b>\r\n</r>"},
        {"<r><b>t</b></r>", 2, "<r>\r\n  <b>t</b>\r\n</r>"},
        {"<r><a><b/></a></r>", 2, "<r>\r\n  <a>\r\n    <b />\r\n  </a>\r\n</r>"},
        {"<e/>", 0, "<e/>"},
        {"<e/>", 1, "<e/>"},
        {"<e/>", 2, "<e />"},
        {"<?xml version=\"1.0\"?><r x='1'><b/></r>", 2,
         "<?xml version=\"1.0\"?>\r\n<r x=\"1\">\r\n  <b />\r\n</r>"},
        {"<r>a&#10;b</r>", 0, "<r>a&#10;b</r>"},
        {"<r>it's &lt;</r>", 0, "<r>it&apos;s &lt;</r>"},
        {"<r a=\"it's &quot;\"/>", 0, "<r a=\"it's &quot;\"/>"},
        {"<r><!--one\ntwo--></r>", 0, "<r><!--one\r\ntwo--></r>"},
        {"<r><!--c--></r>", 1, "<r>\r\n<!--c-->\r\n</r>"},
        {"<r><![CDATA[<x>]]></r>", 0, "<r><![CDATA[<x>]]></r>"},
        {"<!DOCTYPE r [<!ENTITY a \"x\">]><r/>", 0, "<!DOCTYPE r [<!ENTITY a \"x\">]><r/>"},
        {"<?pi?><r/>", 0, "<?pi ?><r/>"},
        {"<r><e></e></r>", 0, "<r><e/></r>"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        IntfPtr<IXMLDocument> doc = Parse(c.xml, &ok);
        if (std::string(c.xml) == "<?pi?><r/>") {
            EXPECT_FALSE(ok); // a target right before "?>" is an error
            continue;
        }
        ASSERT_TRUE(ok) << c.xml;
        EXPECT_EQ(Written(doc.get(), c.format), c.written) << c.xml << " format " << int(c.format);
    }
}

TEST(XmlWriter, ProcessingInstructionWithoutDataKeepsTheSpace)
{
    // Built through the document, because the same instruction without its space does not load
    // from text.
    IntfPtr<IXMLDocument> doc(new TXMLDocument());
    doc->AppendChild(doc->CreateProcessingInstruction(u"pi", u"").get());
    EXPECT_EQ(Written(doc.get(), 0), "<?pi ?>");
}

TEST(XmlWriter, TextWithEmptyValueWritesAnEmptyElement)
{
    IntfPtr<IXMLDocument> doc = Parse("<r><e>x</e></r>");
    // The element keeps its text child; the short form comes from the child's value being empty.
    doc->GetDocumentElement()->GetFirstChild()->GetFirstChild()->SetNodeValue(u"");
    EXPECT_EQ(Written(doc.get(), 0), "<r><e/></r>");
}

TEST(XmlWriter, SaveCodePageFollowsTheDeclaration)
{
    // The unknown name "klingon" does not stop the save, which comes out as UTF-8 with a byte
    // order mark. Output in windows-1252 has no such mark and starts with the declaration itself.
    const struct {
        const char* encoding;
        std::string start;
    } cases[] = {
        {"utf-16", "\xFF\xFE<\0?\0"},
        {"UTF-8", "\xEF\xBB\xBF<?"},
        {"klingon", "\xEF\xBB\xBF<?"},
        {"windows-1252", "<?xml"},
    };
    for (const auto& c : cases) {
        IntfPtr<IXMLDocument> doc = Parse("<r>\xC3\xA9</r>");
        doc->SetEncoding(XMLFromUtf8(c.encoding));
        std::string bytes = static_cast<TXMLDocument*>(doc.get())->SaveToBytes(0, XML_CP_UTF8);
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start) << c.encoding;
        // The round trip shows that the bytes and the declaration agree: the letter U+00E9 is
        // stored differently in these code pages, yet it comes back the same.
        IntfPtr<IXMLDocument> back = Parse(bytes);
        EXPECT_EQ(N(back->GetDocumentElement()->GetText()), "\xC3\xA9") << c.encoding;
    }
}

TEST(XmlDocument, LoadXmlReportsAnErrorWithItsPlace)
{
    IntfPtr<IXMLDocument> doc(new TXMLDocument());
    EXPECT_FALSE(doc->LoadXML(u"<r>\n  <a></b>\n</r>"));
    IntfPtr<IXMLParseError> error = doc->GetParseError();
    EXPECT_EQ(error->GetErrorCode(), 67);
    EXPECT_EQ(error->GetLine(), 2);
    // The second line is two spaces, three units of start tag and four of end tag, 9 in all, so
    // the error is raised once the whole end tag has been read.
    EXPECT_EQ(error->GetLinePos(), 9);
    // The reason is the message pattern with its places left open; the names are not filled in.
    EXPECT_EQ(error->GetReason(), "End tag %s does not match the start tag %s.");
    EXPECT_EQ(N(error->GetSrcText()), "  <a></b>");
    EXPECT_EQ(error->GetURL(), "");
    // The text is UTF-16 already, so the encoding named in the declaration must not lead to a
    // second decoding.
    EXPECT_TRUE(doc->LoadXML(u"<?xml version='1.0' encoding='UTF-8'?><r>\u00E9</r>"));
    EXPECT_EQ(N(doc->GetDocumentElement()->GetText()), "\xC3\xA9");
    EXPECT_EQ(doc->GetParseError()->GetErrorCode(), 67); // kept from the failed load
}

TEST(XmlDocument, LoadsAndSavesFilesAndStreams)
{
    testsupport::TempDir dir;
    const std::u16string name = XMLFromUtf8((dir / "doc.xml").string());
    IntfPtr<IXMLDocument> doc = Parse("<?xml version=\"1.0\" encoding=\"utf-16\"?><r a='1'>\xE2\x82\xAC</r>");
    doc->Save(name, XML_FORMAT_INDENT, XML_CP_UTF8);
    std::string bytes = testsupport::readFile(dir / "doc.xml");
    ASSERT_GE(bytes.size(), 2u);
    // The declared encoding wins over the code page passed to Save: these two bytes are the
    // little-endian UTF-16 mark.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

    IntfPtr<IXMLDocument> back(XMLDocumentFromFile(name));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetParseError()->GetErrorCode(), 0);
    EXPECT_EQ(N(back->GetDocumentElement()->GetText()), "\xE2\x82\xAC");

    TMemoryStream memory;
    memory.Write("xx", 2);
    doc->SaveToStream(memory, XML_FORMAT_FLAT, XML_CP_UTF8);
    // The indented file has one line break, between the declaration and r. Its CR and LF take two
    // bytes each in UTF-16, which makes the 4; r holds just text and gets no break inside.
    EXPECT_EQ(memory.Size(), int64_t(bytes.size()) - 4); // no line breaks, and the "xx" gone
    // Loading starts at the stream's current position, which the save has moved past the written
    // bytes.
    memory.SetPosition(0);
    IntfPtr<IXMLDocument> fromStream(new TXMLDocument());
    EXPECT_TRUE(fromStream->LoadFromStream(memory, XML_CP_UTF8));
    // The attribute was written as "a" and is found as "A", since names are matched with case
    // ignored.
    EXPECT_EQ(N(fromStream->GetDocumentElement()->GetAttribute(u"A")), "1");
}

TEST(XmlDocument, FailedFileLoadNamesTheFile)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "bad.xml", "<r>\n<a x=1/></r>");
    const std::u16string name = XMLFromUtf8((dir / "bad.xml").string());
    IntfPtr<IXMLDocument> doc(XMLDocumentFromFile(name));
    // A file that can be read but not parsed still gives a document, and that document carries the
    // error.
    ASSERT_TRUE(doc);
    IntfPtr<IXMLParseError> error = doc->GetParseError();
    EXPECT_EQ(error->GetErrorCode(), 7);
    EXPECT_EQ(error->GetURL(), (dir / "bad.xml").string());
    EXPECT_EQ(error->GetLine(), 2);
    EXPECT_EQ(N(doc->GetDocumentElement()->GetNodeName()), "r"); // what was read stays
}

TEST(XmlDocument, LoadersAnswerNoneForMissingFilesAndDirectories)
{
    testsupport::TempDir dir;
    EXPECT_EQ(XMLDocumentFromFile(XMLFromUtf8(dir.path().string())), nullptr);
    EXPECT_EQ(XMLDocumentFromFile(XMLFromUtf8((dir / "none.xml").string())), nullptr);
    // Faulty markup is not answered with null as a missing file is, so a caller has to check the
    // error code as well as the pointer.
    IntfPtr<IXMLDocument> bad(XMLDocumentFromString("<r><"));
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->GetParseError()->GetErrorCode(), 0);
}

TEST(XmlDocument, TextOfTheDocumentIsItsElementsText)
{
    IntfPtr<IXMLDocument> doc = Parse("<!--c--><r> x </r>");
    // The comment adds nothing to the text, and the space before x is dropped even while white
    // space is preserved.
    EXPECT_EQ(N(doc->GetText()), "x ");
    // Nothing is loaded again, so the setting takes effect when the text is asked for.
    doc->SetPreserveWhiteSpace(false);
    EXPECT_EQ(N(doc->GetText()), "x");
}

} // namespace
