// The configuration tree of a language file: loading (merging, leaf texts),
// lookups by path, changes, and writing back.
#include "XMLConfig.h"

#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace {

std::u16string U(const std::string& s) { return win::ToUtf16(s); }
// Null gets a visible form of its own, so that a null answer cannot pass for an empty text.
std::string S(const WCHAR* s) { return s ? win::ToUtf8(s) : std::string("<null>"); }

// Each test starts with an empty tree and an empty folder; tests that need content load it or
// build it with SetText.
class XMLConfigTest : public ::testing::Test {
protected:
    // Writes the file and returns its full path in UTF-16, ready to be passed to Load.
    std::u16string Write(const std::string& name, const std::string& xml)
    {
        auto path = dir / name;
        testsupport::writeFile(path, xml);
        return U(path.string());
    }

    TempDir dir;
    XMLConfig config;
};

// Holds the awkward cases on purpose: two Text elements, the key Shared in both of them, an empty
// element, and a Menu with both a child and loose text.
const char kLanguage[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<LanguageResource version="1.0" company="Norvale" name="English">
  <Text>
    <Title size="12">First title</Title>
    <Empty></Empty>
    <Shared>early</Shared>
  </Text>
  <Text>
    <Shared>late</Shared>
    <Menu><Open tip="Opens">Open...</Open>stray text</Menu>
  </Text>
  <Image><Logo>logo.png</Logo></Image>
</LanguageResource>
)";

TEST_F(XMLConfigTest, ElementsOfOneNameMergeAndLeafTextsAreRead)
{
    ASSERT_EQ(config.Load(Write("a.dat", kLanguage).c_str(), u"LanguageResource"), 1);
    EXPECT_EQ(S(config.GetText(u"/Text", u"Title")), "First title");
    // Title comes from the first Text and Menu from the second, so both were merged; where they
    // share a key, the later text wins.
    EXPECT_EQ(S(config.GetText(u"/Text", u"Shared")), "late");
    EXPECT_EQ(S(config.GetText(u"/Text/Menu", u"Open")), "Open...");
    // An element holding a child element keeps no text of its own.
    EXPECT_EQ(S(config.GetText(u"/Text", u"Menu")), "");
    // The leading slash of a path may be left out.
    EXPECT_EQ(S(config.GetText(u"Image", u"Logo")), "logo.png");
    // The file has three elements below the root, but the two named Text count as one child.
    EXPECT_EQ(config.Root().children.size(), 2u);
}

TEST_F(XMLConfigTest, MissingAndEmptyKeysAnswerDifferently)
{
    ASSERT_EQ(config.Load(Write("a.dat", kLanguage).c_str(), u"LanguageResource"), 1);
    // Null means that there is no such node, while an empty string means a node without text.
    // Callers can tell the two apart only by the pointer.
    const WCHAR* empty = config.GetText(u"/Text", u"Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(S(empty), "");
    EXPECT_EQ(config.GetText(u"/Text", u"Nothing"), nullptr);
    EXPECT_EQ(config.GetText(u"/Nowhere/Text", u"Title"), nullptr);
    // A slash at the end makes the path miss, although the node Text exists.
    EXPECT_EQ(config.GetText(u"/Text/", u"Title"), nullptr);
    // A null or empty key is the node at the path itself.
    EXPECT_EQ(S(config.GetText(u"/Text/Title", nullptr)), "First title");
    EXPECT_EQ(S(config.GetText(u"/Text/Title", u"")), "First title");
}

TEST_F(XMLConfigTest, AttributesByKeyAndName)
{
    ASSERT_EQ(config.Load(Write("a.dat", kLanguage).c_str(), u"LanguageResource"), 1);
    EXPECT_EQ(S(config.GetAttribute(u"/Text", u"Title", u"size")), "12");
    EXPECT_EQ(S(config.GetAttribute(u"/Text/Menu", u"Open", u"tip")), "Opens");
    // A missing attribute on an existing node is empty; a missing node gives null.
    EXPECT_EQ(S(config.GetAttribute(u"/Text", u"Title", u"colour")), "");
    EXPECT_EQ(config.GetAttribute(u"/Text", u"Nothing", u"size"), nullptr);
    // With neither path nor key the node is the root itself, which carries the file's name
    // attribute.
    EXPECT_EQ(S(config.GetAttribute(nullptr, nullptr, u"name")), "English");
}

TEST_F(XMLConfigTest, ChildrenAreOrderedByCodeUnits)
{
    // Nothing is loaded, so the first call creates Text as well. The keys go in as b, a, C and
    // come back as C (0x43), a (0x61), b (0x62).
    config.SetText(u"/Text", u"b", u"B text");
    config.SetText(u"/Text", u"a", u"A text");
    config.SetText(u"/Text", u"C", u"C text");
    const WCHAR* name = nullptr;
    const char* expected[][2] = {{"C", "C text"}, {"a", "A text"}, {"b", "B text"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(S(config.GetChildByIndex(u"/Text", i, &name)), expected[i][1]);
        EXPECT_EQ(S(name), expected[i][0]);
    }
    // An index past the end, a negative one and an unknown path give the same null.
    EXPECT_EQ(config.GetChildByIndex(u"/Text", 3, &name), nullptr);
    EXPECT_EQ(config.GetChildByIndex(u"/Text", -1, &name), nullptr);
    EXPECT_EQ(config.GetChildByIndex(u"/Missing", 0, &name), nullptr);
}

TEST_F(XMLConfigTest, SetTextCreatesTheMissingNodesAndSaveWritesThem)
{
    // The tree is empty, so this one call has to create Text, Menu and Open.
    ASSERT_EQ(config.SetText(u"/Text/Menu", u"Open", u"Open a file"), 1);
    ASSERT_EQ(config.SetAttribute(u"/Text/Menu", u"Open", u"tip", u"t"), 1);
    auto path = U((dir / "out.dat").string());
    ASSERT_EQ(config.Save(path.c_str(), u"LanguageResource", u"1.0", u"Norvale", u"English"), 1);

    std::string bytes = testsupport::readFile(dir / "out.dat");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2)); // UTF-16 with a byte-order mark

    XMLConfig reread;
    ASSERT_EQ(reread.Load(path.c_str(), u"LanguageResource"), 1);
    EXPECT_EQ(S(reread.GetText(u"/Text/Menu", u"Open")), "Open a file");
    EXPECT_EQ(S(reread.GetAttribute(u"/Text/Menu", u"Open", u"tip")), "t");
    // The tree had no root attributes, so the values passed to Save are the ones written.
    EXPECT_EQ(S(reread.GetAttribute(nullptr, nullptr, u"version")), "1.0");
    EXPECT_EQ(S(reread.GetAttribute(nullptr, nullptr, u"company")), "Norvale");
    EXPECT_EQ(S(reread.GetAttribute(nullptr, nullptr, u"name")), "English");
}

TEST_F(XMLConfigTest, SaveWritesRootAttributesInOrder)
{
    config.SetText(u"/Text", u"Key", u"Value");
    auto path = dir / "out.dat";
    ASSERT_EQ(config.Save(U(path.string()).c_str(), u"LanguageResource", u"1.0", u"Norvale", u"English"), 1);
    std::u16string text;
    std::string bytes = testsupport::readFile(path);
    // Starts at 2 to skip the byte-order mark and joins two bytes at a time, low byte first: 3C 00
    // becomes 0x003C, the character <. The casts to uint8_t stop a byte of 0x80 or more from being
    // sign-extended into the upper half, and the i + 1 test ignores an odd last byte.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    // The order is checked in the raw text because reading the attributes back by name could not
    // show it.
    EXPECT_NE(text.find(u"<LanguageResource version=\"1.0\" company=\"Norvale\" name=\"English\">"),
              std::u16string::npos)
        << win::ToUtf8(text);
}

TEST_F(XMLConfigTest, SavedTreeKeepsTheFilesOwnRootAttributes)
{
    ASSERT_EQ(config.Load(Write("a.dat", kLanguage).c_str(), u"LanguageResource"), 1);
    auto path = U((dir / "copy.dat").string());
    // The version, company and name passed here differ from those loaded, and the loaded ones win.
    // The arguments serve only a tree without root attributes of its own.
    ASSERT_EQ(config.Save(path.c_str(), u"LanguageResource", u"9.9", u"Other", u"Renamed"), 1);
    XMLConfig copy;
    ASSERT_EQ(copy.Load(path.c_str(), u"LanguageResource"), 1);
    EXPECT_EQ(S(copy.GetAttribute(nullptr, nullptr, u"version")), "1.0");
    EXPECT_EQ(S(copy.GetAttribute(nullptr, nullptr, u"name")), "English");
    EXPECT_EQ(S(copy.GetText(u"/Text", u"Shared")), "late");
}

TEST_F(XMLConfigTest, AFailedLoadKeepsTheTreeAndANullPathEmptiesIt)
{
    ASSERT_EQ(config.Load(Write("a.dat", kLanguage).c_str(), u"LanguageResource"), 1);
    // Three kinds of failure follow: another root element, XML that breaks off, and a file that
    // does not exist. The title is still there after all three.
    EXPECT_EQ(config.Load(Write("b.dat", "<Other><Text><Title>x</Title></Text></Other>").c_str(),
                          u"LanguageResource"),
              0);
    EXPECT_EQ(config.Load(Write("c.dat", "<LanguageResource><Text>").c_str(), u"LanguageResource"), 0);
    EXPECT_EQ(config.Load(U((dir / "missing.dat").string()).c_str(), u"LanguageResource"), 0);
    EXPECT_EQ(S(config.GetText(u"/Text", u"Title")), "First title");

    // The answer is 0 as for a failure, but here the tree is emptied, so the return value alone
    // does not tell whether the old content survived.
    EXPECT_EQ(config.Load(nullptr, u"LanguageResource"), 0);
    EXPECT_EQ(config.GetText(u"/Text", u"Title"), nullptr);
    EXPECT_TRUE(config.Root().children.empty());
}

TEST_F(XMLConfigTest, DefaultRootName)
{
    // A null root name stands for config_root.
    EXPECT_EQ(config.Load(Write("a.dat", "<config_root><A>1</A></config_root>").c_str(), nullptr), 1);
    EXPECT_EQ(S(config.GetText(nullptr, u"A")), "1");
}

} // namespace
