#include "WinProfile.h"
#include "WinText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::u16string U(const char* s) { return win::ToUtf16(s); }

class Profile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::u16string file = U((dir / "test.ini").c_str());

    void Write(const std::string& text) { testsupport::writeFile(dir / "test.ini", text); }
    std::string Text() { return testsupport::readFile(dir / "test.ini"); }

    std::u16string Get(const char* section, const char* key, const char* def = "dflt")
    {
        char16_t buf[256];
        auto s = U(section), k = U(key), d = U(def);
        DWORD n = GetPrivateProfileStringW(s.c_str(), k.c_str(), d.c_str(), buf, 256, file.c_str());
        EXPECT_EQ(n, win::StrLen(buf));
        return buf;
    }
    BOOL Put(const char* section, const char* key, const char* value)
    {
        auto s = U(section), k = U(key ? key : ""), v = U(value ? value : "");
        return WritePrivateProfileStringW(s.c_str(), key ? k.c_str() : nullptr,
                                          value ? v.c_str() : nullptr, file.c_str());
    }
};

const char* kSample =
    "; settings of the program\n"
    "[System]\n"
    "Language = English \n"
    "Skin=\"Blue sky\"\n"
    "\n"
    "[HTTP]\n"
    "UpdateUrl=abc\n"
    "; trailing comment\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(Profile, ReadsIgnoreCaseTrimAndFallBackToTheDefault)
{
    Write(kSample);
    const ReadCase cases[] = {
        {"System", "Language", "English"}, // value trimmed
        {"SYSTEM", "language", "English"}, // names compared without case
        {"System", "Skin", "Blue sky"},    // surrounding quotes dropped
        {"Http", "UpdateUrl", "abc"},
        {"System", "Missing", "dflt"},     // absent key: the default
        {"Nowhere", "Language", "dflt"},   // absent section: the default
        {"System", "; settings of the program", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.section, c.key), U(c.expected)) << c.section << "/" << c.key;
    EXPECT_EQ(Get("System", "Missing", "pad  "), u"pad"); // default loses trailing spaces
}

TEST_F(Profile, MissingFileGivesDefaultsAndIsCreatedOnWrite)
{
    EXPECT_EQ(Get("System", "Language"), u"dflt");
    EXPECT_TRUE(Put("System", "Language", "Deutsch"));
    EXPECT_EQ(Get("system", "LANGUAGE"), u"Deutsch");
}

TEST_F(Profile, RewriteKeepsCommentsBlankLinesAndOrder)
{
    Write(kSample);
    EXPECT_TRUE(Put("system", "LANGUAGE", "French")); // rewritten in place
    EXPECT_TRUE(Put("HTTP", "NewKey", "1"));           // after the last key of the section
    EXPECT_TRUE(Put("Extra", "A", "b"));               // new section at the end
    EXPECT_EQ(Text(),
              "; settings of the program\n"
              "[System]\n"
              "LANGUAGE=French\n"
              "Skin=\"Blue sky\"\n"
              "\n"
              "[HTTP]\n"
              "UpdateUrl=abc\n"
              "; trailing comment\n"
              "NewKey=1\n"
              "\n"
              "[Extra]\n"
              "A=b\n");
}

TEST_F(Profile, KeysAndSectionsAreErased)
{
    Write(kSample);
    EXPECT_TRUE(Put("System", "Skin", nullptr));
    EXPECT_EQ(Get("System", "Skin"), u"dflt");
    EXPECT_EQ(Get("System", "Language"), u"English");
    EXPECT_TRUE(Put("http", nullptr, nullptr));
    EXPECT_EQ(Get("HTTP", "UpdateUrl"), u"dflt");
    EXPECT_EQ(Text().find("[HTTP]"), std::string::npos);
    EXPECT_NE(Text().find("[System]"), std::string::npos);
}

TEST_F(Profile, SectionAndKeyListsAreDoubleZeroTerminated)
{
    Write(kSample);
    char16_t buf[64];
    DWORD n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, 64, file.c_str());
    EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"System\0HTTP\0\0", 13));
    auto sys = U("System");
    n = GetPrivateProfileStringW(sys.c_str(), nullptr, nullptr, buf, 64, file.c_str());
    EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"Language\0Skin\0\0", 15));
    n = GetPrivateProfileSectionW(sys.c_str(), buf, 64, file.c_str());
    EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"Language=English\0Skin=Blue sky\0\0", 32));
    // Too small: truncated and still ended by two zeros.
    n = GetPrivateProfileStringW(sys.c_str(), nullptr, nullptr, buf, 6, file.c_str());
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(buf[4], 0);
    EXPECT_EQ(buf[5], 0);
}

TEST_F(Profile, ValueTruncatedToTheBuffer)
{
    Write(kSample);
    char16_t buf[4];
    auto s = U("System"), k = U("Language");
    EXPECT_EQ(GetPrivateProfileStringW(s.c_str(), k.c_str(), u"", buf, 4, file.c_str()), 3u);
    EXPECT_EQ(std::u16string(buf), u"Eng");
}

TEST_F(Profile, IntegersReadAsFarAsTheyAreDecimal)
{
    Write("[N]\na=42\nb=-7\nc=12abc\nd=abc\n");
    auto n = U("N");
    EXPECT_EQ(GetPrivateProfileIntW(n.c_str(), u"a", 5, file.c_str()), 42u);
    EXPECT_EQ(INT(GetPrivateProfileIntW(n.c_str(), u"b", 5, file.c_str())), -7);
    EXPECT_EQ(GetPrivateProfileIntW(n.c_str(), u"c", 5, file.c_str()), 12u);
    EXPECT_EQ(GetPrivateProfileIntW(n.c_str(), u"d", 5, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(n.c_str(), u"e", 5, file.c_str()), 5u);
}

TEST_F(Profile, Utf16FilesStayUtf16AndCrLfStays)
{
    std::u16string text = u"[S]\r\nName=Gr\u00fc\u00dfe\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    Write(bytes);
    EXPECT_EQ(Get("S", "Name"), u"Gr\u00fc\u00dfe");
    EXPECT_TRUE(Put("S", "Other", "x"));
    std::string after = Text();
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Get("S", "Name"), u"Gr\u00fc\u00dfe");
    EXPECT_EQ(Get("S", "Other"), u"x");
    EXPECT_NE(after.find(std::string("\r\0\n\0", 4)), std::string::npos);
}

TEST_F(Profile, WriteToAnUnwritablePlaceFails)
{
    auto bad = U((dir / "no-such-dir" / "x.ini").c_str());
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", bad.c_str()));
}

} // namespace
