/*
 * Feeds the XML DOM raw bytes through a file, or UTF-16 text directly, and checks both the load
 * result and the exact error code. The byte cases form one table, which runs twice: on the
 * ordinary stack and on a small one. Each document that loads is then copied into a second
 * document and written out, so the deepest accepted tree also goes through those paths. The
 * remaining tests cover in-memory text, an absent file and the order in which nested text is
 * collected.
 */
#include "MsXml.h"

#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>

namespace {

using testsupport::nestedElements;

// Writes the low byte of each unit first, so U+4E2D becomes 2D 4E, whatever the byte order of the
// host. Surrogates pass through unpaired, which the lone surrogate case relies on.
std::string Utf16LE(const std::u16string& text, bool mark)
{
    std::string bytes = mark ? "\xFF\xFE" : "";
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

struct LoadCase {
    const char* name;
    std::string bytes;
    // Compared with LastLoadError().code in either outcome, so a load that fails for the wrong
    // reason also fails the test.
    int code;          // 0: the document loads
    std::u16string text; // the root element's text when it loads
};

// Expected text is given as UTF-16, so a wrong decoding table shows up as a mismatch. The
// ISO-8859-2 literal is split before "d" because a hex escape takes in every hex digit that
// follows: \xF3d would be one oversized character.
std::vector<LoadCase> Cases()
{
    return {
        {"nested 100000 deep", nestedElements("a", 100000), 131, {}},
        {"nested one past the limit", nestedElements("a", msxml::kMaxNesting + 1), 131, {}},
        {"nested to the limit", nestedElements("a", msxml::kMaxNesting), 0, u"x"},
        {"truncated", "<?xml version='1.0'?><a><b>text</b", msxml::kEndsEarly, {}},
        {"truncated inside a text", "<?xml version='1.0'?><a>\r\n\t<b>hello wor", msxml::kEndsEarly, {}},
        {"truncated after an element", "<a>\r\n\t<b></b>\r\n\t", msxml::kEndsEarly, {}},
        {"truncated inside an attribute", "<a>\r\n\t<b name=\"long na", msxml::kEndsEarly, {}},
        {"truncated inside a section", "<a><![CDATA[x < y", msxml::kEndsEarly, {}},
        {"only a declaration", "<?xml version='1.0'?>", msxml::kEndsEarly, {}},
        {"tags that do not match", "<a></b>text after the fault</a>", -1, {}},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>caf\xE9 \x80</a>", 0,
         u"caf\u00E9 \u20AC"},
        {"iso-8859-2 named in capitals", "<?xml version='1.0' encoding='ISO-8859-2'?><a>\xB3\xF3" "d\xBC</a>", 0,
         u"\u0142\u00F3d\u017A"},
        {"shift-jis", "<?xml version='1.0' encoding='shift-jis'?><a>\x93\xfa\x96\x7b</a>", 0, u"\u65E5\u672C"},
        {"UTF-8 without a declaration", "<a>caf\xC3\xA9</a>", 0, u"caf\u00E9"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF<a>\xE2\x82\xAC</a>", 0, u"\u20AC"},
        {"8-bit text that says UTF-16", "<?xml version='1.0' encoding='UTF-16'?><a>ok</a>", 0, u"ok"},
        {"UTF-16 with a mark", Utf16LE(u"<?xml version='1.0' encoding='UTF-16'?><a>\u00E9\u4E2D</a>", true), 0,
         u"\u00E9\u4E2D"},
        {"UTF-16 without a mark", Utf16LE(u"<a>x\u00E9</a>", false), 0, u"x\u00E9"},
        {"legacy byte in a UTF-8 file", "<a>caf\xE9</a>", 13, {}},
        {"legacy byte in a file declared UTF-8", "<?xml version='1.0' encoding='utf-8'?><a>\xE9t\xE9</a>", 13, {}},
        {"lone surrogate in UTF-16", Utf16LE(std::u16string(u"<a>") + char16_t(0xD800) + u"</a>", true), 13, {}},
        {"input cut inside a character", "<a>x</a>\xE2\x82", 25, {}},
        {"encoding nobody knows", "<?xml version='1.0' encoding='x-no-such-code-page'?><a/>", 68, {}},
    };
}

void CheckLoads(const LoadCase& c, const std::filesystem::path& file)
{
    SCOPED_TRACE(c.name);
    testsupport::writeFile(file, c.bytes);
    msxml::Document doc;
    bool loaded = doc.Load(win::ToUtf16(file.string()));
    EXPECT_EQ(loaded, c.code == 0);
    EXPECT_EQ(doc.LastLoadError().code, c.code) << doc.LastLoadError().reason;
    if (!loaded) {
        // A parser can have built part of a tree before it meets the fault, as with the mismatched
        // tags; none of it may remain reachable.
        EXPECT_FALSE(doc.DocumentElement());
        return;
    }
    msxml::Node root = doc.DocumentElement();
    EXPECT_EQ(root.Text(), c.text);
    // Copying and writing a tree as deep as may load take no deep recursion.
    msxml::Document copy;
    msxml::Node copied = copy.AsNode().AppendChild(root);
    // Leaves only this function on failure, so the loop in the caller still goes on to the next
    // case.
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied.Text(), c.text);
    EXPECT_FALSE(copy.Xml().empty());
}

TEST(DocumentLoad, RefusesHostileBytesAndDecodesTheDeclaredEncoding)
{
    testsupport::TempDir dir;
    for (const LoadCase& c : Cases())
        CheckLoads(c, dir / "doc.xml");
}

// A loader that recursed once per element could pass on a large stack and overflow here, at the
// 1000 levels that load or the 100000 that are refused.
TEST(DocumentLoad, RefusesHostileBytesOnASmallStack)
{
    testsupport::TempDir dir;
    testsupport::runOnSmallStack([&] {
        for (const LoadCase& c : Cases())
            CheckLoads(c, dir / "doc.xml");
    });
}

TEST(DocumentLoad, TextRefusesDeepNestingAndLoneSurrogates)
{
    testsupport::runOnSmallStack([] {
        msxml::Document doc;
        EXPECT_FALSE(doc.LoadXml(win::ToUtf16(nestedElements("Menus", 100000))));
        EXPECT_EQ(doc.LastLoadError().code, 131);
        EXPECT_FALSE(doc.LoadXml(std::u16string(u"<a>") + char16_t(0xDC00) + u"</a>"));
        EXPECT_EQ(doc.LastLoadError().code, 13);
        // The text's own declaration does not matter: it is UTF-16 already.
        ASSERT_TRUE(doc.LoadXml(u"\uFEFF<?xml version='1.0' encoding='windows-1252'?><a>\u00E9</a>"));
        // The same document has just failed twice, so this also shows that a successful load
        // resets the error.
        EXPECT_EQ(doc.LastLoadError().code, 0);
        EXPECT_EQ(doc.DocumentElement().Text(), u"\u00E9");
    });
}

TEST(DocumentLoad, MissingFileIsAnError)
{
    msxml::Document doc;
    EXPECT_FALSE(doc.Load(u"/nonexistent/doc.xml"));
    EXPECT_EQ(doc.LastLoadError().code, -2);
}

// The digits are numbered in reading order across three levels; the empty d adds nothing, and the
// text of b stops at its own subtree, giving 234.
TEST(DocumentText, CollectsTextsInDocumentOrder)
{
    msxml::Document doc;
    ASSERT_TRUE(doc.LoadXml(u"<a>1<b>2<c>3</c><d/>4</b>5<e><f>6</f></e>7</a>"));
    EXPECT_EQ(doc.DocumentElement().Text(), u"1234567");
    EXPECT_EQ(doc.DocumentElement().SelectSingleNode(u"b").Text(), u"234");
}

} // namespace
