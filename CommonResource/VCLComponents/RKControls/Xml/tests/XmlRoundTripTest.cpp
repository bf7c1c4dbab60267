// Round trips: the program's own kinds of XML files and XML files of the
// system are read, compared with pugixml's reading of the same bytes, written
// in every format and read back to the same tree.
#include "XmlTestUtil.h"

#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>

using namespace xmltest;

namespace {

// Test data folder, given by the build through RK_XML_TEST_DATA; the tests append plain file names
// to it.
const std::filesystem::path kData = RK_XML_TEST_DATA;

// One node in a form both readers can be put into: kind, name, value,
// attributes and children. Texts are compared without the white space at
// their ends (the model never starts a text with white space), line ends
// as line feeds, and the XML declaration is left out.
struct Tree {
    // e element, t text, c CDATA section, ! comment, ? processing instruction, d document type, D
    // for whatever else a reader returns, the document itself included.
    char kind = 0;
    std::string name, value;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Tree> children;

    // One line per node, parents before children, two spaces per depth. Trees are compared through
    // this text alone, so a field left out here would no longer be checked. Attributes are printed
    // in the order they were read, which makes a changed order count as a difference.
    std::string Dump(int depth = 0) const
    {
        std::ostringstream out;
        out << std::string(size_t(depth) * 2, ' ') << kind << " " << name << " [" << value << "]";
        for (auto& [k, v] : attributes)
            out << " " << k << "=" << v;
        out << "\n";
        for (auto& c : children)
            out << c.Dump(depth + 1);
        return out.str();
    }
};

// A carriage return before a line feed is dropped and a lone one becomes a line feed, then both
// ends are trimmed: "  a\r\nb\rc " gives "a\nb\nc".
std::string Clean(std::string text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i] == '\r' ? '\n' : text[i]);
    size_t b = out.find_first_not_of(" \t\r\n"), e = out.find_last_not_of(" \t\r\n");
    // Text of nothing but white space has no first character to keep; without this test substr
    // would get npos as its start and throw.
    return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

// Texts that Clean has emptied are dropped, so that indentation between elements makes no
// difference between the trees. Both builders ask this for children only, so the root is kept
// whatever it is.
bool Keep(const Tree& t) { return !(t.kind == 't' && t.value.empty()) && !(t.kind == '?' && t.name == "xml"); }

Tree FromModel(IXMLNode* node)
{
    Tree t;
    switch (node->GetNodeType()) {
    case ELEMENT_NODE:
        t.kind = 'e';
        break;
    case TEXT_NODE:
        t.kind = 't';
        break;
    case CDATA_SECTION_NODE:
        t.kind = 'c';
        break;
    case COMMENT_NODE:
        t.kind = '!';
        break;
    case PROCESSING_INSTRUCTION_NODE:
        t.kind = '?';
        break;
    case DOCUMENT_TYPE_NODE:
        t.kind = 'd';
        break;
    default:
        t.kind = 'D';
    }
    // Other kinds keep an empty name, as in FromPugi; a name filled in on one side only would make
    // the dumps differ.
    if (t.kind == 'e' || t.kind == '?')
        t.name = N(node->GetNodeName());
    // The x on both sides keeps Clean from trimming a CDATA section: " a " becomes "x a x" with
    // its spaces, while line ends are still unified. Attribute values below get the same guard.
    if (t.kind != 'e' && t.kind != 'D')
        t.value = t.kind == 'c' ? Clean("x" + N(node->GetNodeValue()) + "x") : Clean(N(node->GetNodeValue()));
    // The map is used without a null test for text, comment and document nodes too, so this relies
    // on GetAttributes returning one for each kind of node.
    IntfPtr<IXMLNamedNodeMap> attrs = node->GetAttributes();
    for (int32_t i = 0; i < attrs->GetLength(); ++i) {
        IntfPtr<IXMLNode> a = attrs->GetItem(i);
        std::string v = N(a->GetNodeValue());
        t.attributes.emplace_back(N(a->GetNodeName()), Clean("x" + v + "x"));
    }
    IntfPtr<IXMLNodeList> children = node->GetChildNodes();
    for (int32_t i = 0; i < children->GetLength(); ++i) {
        Tree c = FromModel(children->GetItem(i).get());
        if (Keep(c))
            t.children.push_back(std::move(c));
    }
    return t;
}

Tree FromPugi(const pugi::xml_node& node)
{
    Tree t;
    switch (node.type()) {
    case pugi::node_element:
        t.kind = 'e';
        t.name = node.name();
        break;
    case pugi::node_pcdata:
        t.kind = 't';
        t.value = Clean(node.value());
        break;
    case pugi::node_cdata:
        t.kind = 'c';
        t.value = Clean(std::string("x") + node.value() + "x");
        break;
    case pugi::node_comment:
        t.kind = '!';
        t.value = Clean(node.value());
        break;
    case pugi::node_pi:
        t.kind = '?';
        t.name = node.name();
        t.value = Clean(node.value());
        break;
    // pugixml has a node type of its own for the declaration. Mapped to a processing instruction
    // named xml, it meets the same test in Keep as the model's node.
    case pugi::node_declaration:
        t.kind = '?';
        t.name = "xml";
        break;
    case pugi::node_doctype:
        t.kind = 'd';
        t.value = Clean(node.value());
        break;
    default:
        t.kind = 'D';
    }
    for (const pugi::xml_attribute& a : node.attributes())
        if (t.kind == 'e')
            t.attributes.emplace_back(a.name(), Clean(std::string("x") + a.value() + "x"));
    for (const pugi::xml_node& c : node.children()) {
        Tree child = FromPugi(c);
        if (Keep(child))
            t.children.push_back(std::move(child));
    }
    return t;
}

// By default pugixml turns line breaks and tabs inside attribute values into spaces, which would
// hide what the file holds, so that flag is taken out. Comments, processing instructions, the
// declaration and the document type are skipped by default and have to be asked for.
constexpr unsigned kPugiOptions = (pugi::parse_default & ~pugi::parse_wconv_attribute) | pugi::parse_comments |
                                  pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;

Tree PugiTree(const std::string& bytes)
{
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), kPugiOptions);
    EXPECT_TRUE(result) << result.description();
    // The tree copies names and values into its own strings, so it may outlive doc, which owns
    // pugixml's nodes.
    return FromPugi(doc);
}

Tree ModelTree(const std::string& bytes)
{
    bool ok = false;
    IntfPtr<IXMLDocument> doc = Parse(bytes, &ok);
    // A failed load is recorded but does not stop the helper; the tree is then built from whatever
    // the document holds.
    EXPECT_TRUE(ok) << N(doc->GetParseError()->GetSrcText()) << " line " << doc->GetParseError()->GetLine();
    return FromModel(doc.get());
}

void ExpectSameTree(const Tree& a, const Tree& b, const std::string& what)
{
    std::string da = a.Dump(), db = b.Dump();
    if (da == db)
        return;
    size_t at = 0;
    while (at < da.size() && at < db.size() && da[at] == db[at])
        ++at;
    // For a difference inside a line this goes back to the line's start, which both dumps share.
    // With "D  []\n  e a []" against "D  []\n  e b []", at is 10, the line feed is at 5 and from
    // is 6.
    size_t from = da.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    ADD_FAILURE() << what << " differs at:\n  " << da.substr(from, 200) << "\nvs\n  " << db.substr(from, 200);
}

// Reads a file with both readers, compares, then writes it in each format
// and checks that both readers read the written bytes to the same tree.
void RoundTrip(const std::filesystem::path& file)
{
    SCOPED_TRACE(file.string());
    const std::string bytes = testsupport::readFile(file);
    IntfPtr<IXMLDocument> doc(XMLDocumentFromFile(XMLFromUtf8(file.string())));
    // A failed ASSERT leaves only this function, so the calling loop still goes on to its next
    // file.
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->GetParseError()->GetErrorCode(), 0)
        << doc->GetParseError()->GetReason() << " line " << doc->GetParseError()->GetLine();
    // Taken once, before anything is written, so each format is held against the first reading and
    // not against the format before it.
    const Tree original = FromModel(doc.get());
    ExpectSameTree(original, PugiTree(bytes), "first reading");
    for (uint8_t format : {XML_FORMAT_FLAT, XML_FORMAT_LINES, XML_FORMAT_INDENT}) {
        std::string written = static_cast<TXMLDocument*>(doc.get())->SaveToBytes(format, XML_CP_UTF8);
        ExpectSameTree(original, ModelTree(written), "model reading of format " + std::to_string(format));
        ExpectSameTree(original, PugiTree(written), "pugixml reading of format " + std::to_string(format));
    }
}

TEST(XmlRoundTrip, TheProgramsOwnFiles)
{
    for (const char* name : {"Controls.xml", "TMainForm.xfm", "update.xml", "Deutsch.dat"})
        RoundTrip(kData / name);
}

TEST(XmlRoundTrip, FilesOfTheSystem)
{
    int found = 0;
    for (const char* path : {"/etc/fonts/fonts.conf", "/usr/share/mime/packages/freedesktop.org.xml",
                             "/usr/share/xml/iso-codes/iso_3166-1.xml", "/usr/share/X11/xkb/rules/evdev.xml",
                             "/usr/share/dbus-1/interfaces/org.freedesktop.PackageKit.xml"}) {
        if (!std::filesystem::exists(path))
            continue;
        // Counted before the round trip, so a file that fails still counts as found and the test
        // is not reported as skipped.
        ++found;
        RoundTrip(path);
    }
    if (found == 0)
        GTEST_SKIP() << "none of the system's XML files is installed";
}

TEST(XmlRoundTrip, LanguageFileInUtf16ReadsItsTexts)
{
    IntfPtr<IXMLDocument> doc(XMLDocumentFromFile(XMLFromUtf8((kData / "Deutsch.dat").string())));
    ASSERT_TRUE(doc);
    EXPECT_EQ(N(doc->GetEncoding()), "UTF-16");
    IntfPtr<IXMLNode> root(doc->GetDocumentElement());
    EXPECT_EQ(N(root->GetAttribute(u"name")), "Deutsch");
    // The section is asked for as "text" here and as "Text" in the path below; both spellings have
    // to find a node.
    IntfPtr<IXMLNode> text = root->GetChildNodes()->GetNode(u"text");
    EXPECT_EQ(N(text->GetChildValue(u"Msg_DiskFull")), "Nicht gen\xC3\xBCgend Speicherplatz auf \xE2\x80\x9E%s\xE2\x80\x9C.");
    // The last four bytes are U+1F3AC, which UTF-16 stores as the pair D83C DFAC; the pair must
    // come out as one character.
    EXPECT_EQ(N(text->GetChildValue(u"Greek")), "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1 \xF0\x9F\x8E\xAC");
    EXPECT_EQ(N(doc->SelectSingleNode(u"/LanguageResource/Text/MainForm/btnStart")->GetAttribute(u"hint")),
              "Brennen starten");
    // Written back in the encoding it names.
    std::string written = static_cast<TXMLDocument*>(doc.get())->SaveToBytes(XML_FORMAT_INDENT, XML_CP_UTF8);
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
}

TEST(XmlRoundTrip, LanguageFileInWindows1252SwitchesAfterTheDeclaration)
{
    IntfPtr<IXMLDocument> doc(XMLDocumentFromFile(XMLFromUtf8((kData / "Francais.dat").string())));
    ASSERT_TRUE(doc);
    IntfPtr<IXMLNode> root(doc->GetDocumentElement());
    // The literal is split because a hex escape takes in all hex digits that follow, and the a of
    // "ais" is one.
    EXPECT_EQ(N(root->GetAttribute(u"name")), "Fran\xC3\xA7" "ais");
    EXPECT_EQ(N(root->SelectSingleNode(u"Text/Caption")->GetText()), "Cr\xC3\xA9" "er un disque \xE2\x80\x93 \xC3\xA9tape 1");
    std::string written = static_cast<TXMLDocument*>(doc.get())->SaveToBytes(XML_FORMAT_FLAT, XML_CP_UTF8);
    EXPECT_NE(written.find("name=\"Fran\xE7" "ais\""), std::string::npos); // windows-1252 again
    EXPECT_NE(written.find("disque \x96 \xE9tape"), std::string::npos);
    // Parse starts in UTF-8, where the single byte E7 is no ç. The name comes out right only if
    // the reader changes to the code page in the declaration.
    IntfPtr<IXMLDocument> back = Parse(written);
    EXPECT_EQ(N(back->GetDocumentElement()->GetAttribute(u"name")), "Fran\xC3\xA7" "ais");
}

TEST(XmlRoundTrip, UpdateResponseReadsThroughTheListOperations)
{
    IntfPtr<IXMLDocument> doc(XMLDocumentFromFile(XMLFromUtf8((kData / "update.xml").string())));
    ASSERT_TRUE(doc);
    IntfPtr<IXMLNode> root(doc->GetDocumentElement());
    EXPECT_EQ(N(root->GetChildValue(u"ExeUrl")), "https://example.com/download/reelpress-setup.exe?lang=en&v=2");
    IntfPtr<IXMLNodeList> items = root->GetChildNodes()->FindNode(u"WhatNews")->GetChildNodes();
    std::vector<std::string> versions;
    // MoveNext comes before the first GetCurrent. The type test keeps nodes such as comments out
    // of the list of versions.
    IntfPtr<IXMLNodeEnumerator> e = items->GetEnumerator();
    while (e->MoveNext())
        if (e->GetCurrent()->GetNodeType() == ELEMENT_NODE)
            versions.push_back(N(e->GetCurrent()->GetChildValue(u"Version")));
    EXPECT_EQ(versions, (std::vector<std::string>{"2.1.0.0", "2.0.0.0"}));
    // GetItem(0) has no type test, so the first item must be the element itself and not white
    // space before it. The b tags are expected as characters of the text, not as child elements.
    EXPECT_EQ(N(items->GetItem(0)->GetChildNodes()->GetNode(u"Text")->GetText()),
              "Faster encoding\nMenus with <b>bold</b> titles");
}

TEST(XmlRoundTrip, FormFileTextElements)
{
    IntfPtr<IXMLDocument> doc(XMLDocumentFromFile(XMLFromUtf8((kData / "TMainForm.xfm").string())));
    ASSERT_TRUE(doc);
    IntfPtr<IXMLNode> form = doc->GetDocumentElement()->GetFirstChild();
    EXPECT_EQ(N(form->GetAttribute(u"name")), "MainForm");
    // The path begins at xform, above the node it is called on, so a leading slash has to start
    // from the top and not from form.
    IntfPtr<IXMLNode> lines = form->SelectSingleNode(u"/xform/TMainForm/TRKMemo/Lines.Strings");
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->IsTextElement());
    EXPECT_EQ(N(lines->GetText()), "first line\nsecond line");
    EXPECT_EQ(N(form->SelectSingleNode(u"/xform/TMainForm/TRKPanel/TRKButton")->GetAttribute(u"Caption")),
              "Start & burn");
    // Asked of the document, this path starts at TMainForm without naming xform, unlike the two
    // above, and must still find both items.
    EXPECT_EQ(doc->SelectNodes(u"/TMainForm/TRKListView/Columns/Item")->GetLength(), 2);
}

} // namespace
