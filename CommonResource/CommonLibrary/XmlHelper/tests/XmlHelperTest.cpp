/*
 * Checks the XML writer, the reader and GetNodeDepth through their public calls. Writer tests
 * build a tree from the root down, close the elements and compare the complete saved file or the
 * GetXml string, so a changed line end or tab fails them. Reader tests load small literal
 * documents, and one test feeds a saved file back to the reader. Nodes go back through
 * CloseElement or ReleaseNode while the object that handed them out still exists.
 */
#include "XmlHelper.h"

#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>

namespace {

// Returns a temporary, so its c_str() may only be used within the same full expression, as the
// Save and Load calls below do.
std::u16string Path(const std::filesystem::path& p)
{
    return win::ToUtf16(p.string());
}

// The saved bytes of a UTF-16 file, back as UTF-8 text without the byte-order mark.
std::string ReadUtf16(const std::filesystem::path& p)
{
    std::string bytes = testsupport::readFile(p);
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::u16string text;
    // Joins two bytes, low one first: 3C 00 becomes 0x003C, "<". The uint8_t casts stop bytes
    // above 0x7F from sign-extending into the other half, and an odd last byte is left out.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    return win::ToUtf8(text);
}

TEST(XMLMake, IndentsChildrenByDepthAndClosesUnderTheStartTag)
{
    // An element at depth n gets n tabs, so Grand, two levels below the root, gets two. An end tag
    // goes on its own line only after child elements; Second holds just text and stays on one
    // line, since white space there would become part of its text.
    testsupport::TempDir dir;
    XMLMakeEx make;
    XmlNode* root = make.CreateElement(nullptr, u"Root");
    XmlNode* first = make.CreateElement(root, u"First");
    XmlNode* grand = make.CreateElement(first, u"Grand");
    // Special characters are passed in raw; the expected output shows them escaped exactly once.
    make.SetAttribute(grand, u"id", u"1 & 2");
    make.CloseElement(grand);
    EXPECT_EQ(grand, nullptr);
    make.CloseElement(first);
    EXPECT_EQ(make.AddTextElement(root, u"Second", u"text <here>"), 1);
    make.CloseElement(root);
    ASSERT_EQ(make.Save(Path(dir / "out.xml").c_str()), 1);

    EXPECT_EQ(ReadUtf16(dir / "out.xml"),
              "<?xml version='1.0' encoding='UTF-16'?>"
              "<Root>\r\n"
              "\t<First>\r\n"
              "\t\t<Grand id=\"1 &amp; 2\"/>\r\n"
              "\t</First>\r\n"
              "\t<Second>text &lt;here&gt;</Second>\r\n"
              "</Root>");
}

TEST(XMLMake, WithoutIndentNothingIsAddedAndEncodingIsNamed)
{
    XMLMake make(0, u"UTF-8");
    XmlNode* root = make.CreateElement(nullptr, u"R");
    XmlNode* child = make.CreateElement(root, u"C");
    make.CloseElement(child);
    make.CloseElement(root);
    testsupport::TempDir dir;
    ASSERT_EQ(make.Save(Path(dir / "r.xml").c_str()), 1);
    // Compares raw bytes, so this also proves that a UTF-8 file starts without a byte-order mark.
    EXPECT_EQ(testsupport::readFile(dir / "r.xml"), "<?xml version='1.0' encoding='UTF-8'?><R><C/></R>");
}

TEST(XMLMake, AppendNodeCopiesFromAnotherDocument)
{
    XMLParse parse;
    ASSERT_EQ(parse.LoadXml(u"<Page><Frame n=\"1\"><Path>a.png</Path></Frame></Page>"), 1);
    XmlNode* page = parse.GetRootElement();

    XMLMakeEx make;
    XmlNode* root = make.CreateElement(nullptr, u"Menus");
    EXPECT_EQ(make.AppendNode(root, page), 1);
    make.CloseElement(root);
    // The appended node still belongs to the caller and is released separately. This happens
    // before GetXml, so the output must not depend on the caller's handle.
    parse.ReleaseNode(page);
    std::u16string xml;
    ASSERT_EQ(make.GetXml(xml), 1);
    // Only the appended Page itself is indented; the content below it keeps the layout of its
    // source.
    EXPECT_EQ(win::ToUtf8(xml), "<?xml version='1.0' encoding='UTF-16'?><Menus>\r\n\t<Page><Frame n=\"1\"><Path>a.png</Path></Frame></Page>\r\n</Menus>");
}

TEST(XMLMake, SaveIntoAnUnwritablePlaceFails)
{
    XMLMakeEx make;
    XmlNode* root = make.CreateElement(nullptr, u"R");
    make.CloseElement(root);
    EXPECT_EQ(make.Save(u"/nonexistent-dir/x.xml"), 0);
}

// Other sits between the first two Items, so an index among Items differs from a position among
// all children.
class Parse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(parse.LoadXml(u"<List><Item>a</Item><Other/><Item>b</Item><Item x=\"7\">c</Item></List>"), 1);
        root = parse.GetRootElement();
        ASSERT_NE(root, nullptr);
    }
    // Runs before the members are destroyed, so the node goes back while parse still exists.
    void TearDown() override { parse.ReleaseNode(root); }
    XMLParse parse;
    XmlNode* root = nullptr;
};

TEST_F(Parse, SelectNodeCountsTheIndexFromZero)
{
    for (auto [index, text] : {std::pair{0, u"a"}, {1, u"b"}, {2, u"c"}}) {
        XmlNode* n = parse.SelectNode(root, u"Item", index);
        ASSERT_NE(n, nullptr) << index;
        std::u16string t;
        parse.GetText(n, t);
        EXPECT_EQ(t, text);
        parse.ReleaseNode(n);
        EXPECT_EQ(n, nullptr);
    }
    EXPECT_EQ(parse.SelectNode(root, u"Item", 3), nullptr);
    EXPECT_EQ(parse.SelectNode(root, u"item", 0), nullptr); // names are exact
}

TEST_F(Parse, NullParentFindsTheRootWhateverTheIndex)
{
    // With a null parent only the root's own name is compared: index 5 still finds List, while
    // Item, a child of the root, is not found.
    XmlNode* n = parse.SelectNode(nullptr, u"List", 5);
    ASSERT_NE(n, nullptr);
    // Compares the nodes, not the pointers, as two calls may hand out different handles for one
    // node.
    EXPECT_EQ(*n, *root);
    parse.ReleaseNode(n);
    EXPECT_EQ(parse.SelectNode(nullptr, u"Item", 0), nullptr);
}

TEST_F(Parse, CountsAndTextsAndAttributes)
{
    EXPECT_EQ(parse.CountNodes(root, u"Item"), 3);
    // A null name counts every child element: three Items and one Other.
    EXPECT_EQ(parse.CountNodes(root, nullptr), 4);
    EXPECT_EQ(parse.CountNodes(nullptr, u"Item"), 0);

    // The preset text shows that a failed lookup leaves the output argument untouched.
    std::u16string text = u"unchanged";
    EXPECT_EQ(parse.GetNodeText(root, u"Missing", text), 0);
    EXPECT_EQ(text, u"unchanged");
    EXPECT_EQ(parse.GetNodeText(root, u"Item", text), 1);
    EXPECT_EQ(text, u"a");

    XmlNode* third = parse.SelectNode(root, u"Item", 2);
    std::u16string value = u"keep";
    EXPECT_EQ(parse.GetAttribute(third, u"y", value), 0);
    EXPECT_EQ(value, u"keep");
    EXPECT_EQ(parse.GetAttribute(third, u"x", value), 1);
    EXPECT_EQ(value, u"7");
    EXPECT_EQ(parse.GetAttributeCount(third), 1);
    std::u16string name;
    EXPECT_EQ(parse.GetAttributeByIndex(third, 0, name, value), 1);
    EXPECT_EQ(name, u"x");
    EXPECT_EQ(parse.GetAttributeByIndex(third, 1, name, value), 0);
    parse.ReleaseNode(third);
}

TEST(XMLParse, BadDocumentsLeaveNoDocument)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "bad.xml", "<a><b></a>");
    XMLParse parse;
    // A good document comes first, so that the failed Load must also drop what was loaded before.
    ASSERT_EQ(parse.LoadXml(u"<ok/>"), 1);
    EXPECT_EQ(parse.Load(Path(dir / "bad.xml").c_str()), 0);
    EXPECT_EQ(parse.SelectNode(nullptr, u"a", 0), nullptr);
    EXPECT_EQ(parse.GetRootElement(), nullptr);
    EXPECT_EQ(parse.Load(Path(dir / "missing.xml").c_str()), 0);
    EXPECT_EQ(parse.Load(nullptr), 0);
    EXPECT_EQ(parse.LoadXml(u""), 0);
}

TEST(XMLParse, ReadsBackWhatTheWriterSaved)
{
    testsupport::TempDir dir;
    {
        // The inner block destroys the writer before the file is read, so the reader sees only
        // what Save put on disk.
        XMLMakeEx make;
        XmlNode* root = make.CreateElement(nullptr, u"Doc");
        make.AddTextElement(root, u"Name", u"Caf\u00e9 \u6f22\u5b57");
        make.CloseElement(root);
        ASSERT_EQ(make.Save(Path(dir / "d.xml").c_str()), 1);
    }
    XMLParse parse;
    ASSERT_EQ(parse.Load(Path(dir / "d.xml").c_str()), 1);
    XmlNode* root = parse.GetRootElement();
    std::u16string name;
    EXPECT_EQ(parse.GetNodeText(root, u"Name", name), 1);
    EXPECT_EQ(name, u"Caf\u00e9 \u6f22\u5b57");
    EXPECT_EQ(parse.CountNodes(root, nullptr), 1); // indentation is not an element
    parse.ReleaseNode(root);
}

TEST(NodeDepth, CountsStepsUpToTheDocument)
{
    XMLParse parse;
    ASSERT_EQ(parse.LoadXml(u"<a><b><c/></b></a>"), 1);
    XmlNode* a = parse.GetRootElement();
    XmlNode* b = parse.SelectNode(a, u"b", 0);
    XmlNode* c = parse.SelectNode(b, u"c", 0);
    EXPECT_EQ(GetNodeDepth(nullptr), 0);
    // The root counts as 1, which keeps it apart from the 0 of a null node.
    EXPECT_EQ(GetNodeDepth(a), 1);
    EXPECT_EQ(GetNodeDepth(b), 2);
    EXPECT_EQ(GetNodeDepth(c), 3);
    parse.ReleaseNode(c);
    parse.ReleaseNode(b);
    parse.ReleaseNode(a);
}

} // namespace
