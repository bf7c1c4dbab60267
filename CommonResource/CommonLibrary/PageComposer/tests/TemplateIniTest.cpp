/*
 * Checks that reading a template's ini file never changes the disk and that paths read from it
 * can't leave the template's folder. The tests write an ini into a temporary folder, read it
 * through TemplateIni and compare values, file content and time stamp. The last test calls the
 * path helpers directly, without a file.
 */
#include "TemplateIni.h"

#include "TestSupport.h"
#include "WinText.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

std::u16string U(const fs::path& p) { return win::ToUtf16(p.string()); }

TEST(TemplateIni, MissingFileReadsDefaultsAndCreatesNothing)
{
    TempDir dir;
    const fs::path ini = dir / "template.ini";
    TemplateIni reader(U(ini));
    EXPECT_EQ(reader.ReadString("main", "bkgnd"), u"");
    EXPECT_EQ(reader.ReadInt("main", "frame_num"), 0);
    EXPECT_EQ(reader.Folder(), U(dir.path()) + u"/");
    EXPECT_FALSE(fs::exists(ini));
    // The whole folder is checked, so a file created under another name would be noticed too.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(TemplateIni, ReadsValuesWithoutTouchingTheFile)
{
    TempDir dir;
    const fs::path ini = dir / "template.ini";
    const std::string text = "[main]\nbkgnd=back.png\nframe_num=3\nword=abc\nlong=" + std::string(300, 'x') + "\n";
    testsupport::writeFile(ini, text);
    const auto before = fs::last_write_time(ini);
    TemplateIni reader(U(ini));
    EXPECT_EQ(reader.ReadString("main", "bkgnd"), u"back.png");
    EXPECT_EQ(reader.ReadInt("main", "frame_num"), 3);
    EXPECT_EQ(reader.ReadInt("main", "word"), 0);
    // The 300 characters written are cut to 259. A word read as a number, as above, gives 0.
    EXPECT_EQ(reader.ReadString("main", "long").size(), 259u);
    EXPECT_EQ(reader.ReadString("other", "bkgnd"), u"");
    EXPECT_EQ(testsupport::readFile(ini), text);
    EXPECT_EQ(fs::last_write_time(ini), before);
}

// A path is judged step by step: "a/../b.png" goes down and back and is kept as written, while
// "a/../../x.png" ends one level above the folder. A refused or missing value gives the bare
// folder, not an empty string. Backslashes become slashes.
TEST(TemplateIni, PathsStayInsideTheTemplateFolder)
{
    TempDir dir;
    const fs::path ini = dir / "t" / "template.ini";
    fs::create_directories(ini.parent_path());
    testsupport::writeFile(ini, "[main]\n"
                                "plain=frame.png\n"
                                "sub=frames\\gold.png\n"
                                "dotted=./a/../b.png\n"
                                "climb=../../etc/passwd\n"
                                "sneak=a/../../x.png\n"
                                "absolute=/etc/passwd\n");
    TemplateIni reader(U(ini));
    const std::u16string folder = reader.Folder();
    EXPECT_EQ(reader.ReadPath("main", "plain"), folder + u"frame.png");
    EXPECT_EQ(reader.ReadPath("main", "sub"), folder + u"frames/gold.png");
    EXPECT_EQ(reader.ReadPath("main", "dotted"), folder + u"./a/../b.png");
    for (const char* key : {"climb", "sneak", "absolute", "missing"})
        EXPECT_EQ(reader.ReadPath("main", key), folder) << key;
}

TEST(TemplatePath, InsideAndFolderOf)
{
    using namespace templatepath;
    EXPECT_EQ(FolderOf(u"/a/b/c.png"), u"/a/b/");
    EXPECT_EQ(FolderOf(u"c.png"), u"");
    EXPECT_TRUE(IsInside(u"/t/x/", u"/t/x/y.png"));
    EXPECT_TRUE(IsInside(u"/t/x", u"/t/x/sub/y.png"));
    // A shared beginning is not enough: "/t/xy" is a sibling of "/t/x".
    EXPECT_FALSE(IsInside(u"/t/x/", u"/t/xy/y.png"));
    EXPECT_FALSE(IsInside(u"/t/x/", u"/t/x/../y.png"));
    EXPECT_FALSE(IsInside(u"", u"/t/x/y.png"));
    EXPECT_EQ(Inside(u"/t/x/", u"y.png"), u"/t/x/y.png");
    EXPECT_EQ(Inside(u"/t/x", u"y.png"), u"/t/x/y.png");
    // Here a refused name gives an empty string, unlike ReadPath, which gives the folder.
    EXPECT_EQ(Inside(u"/t/x/", u"../y.png"), u"");
    EXPECT_EQ(Inside(u"/t/x/", u"/y.png"), u"");
}

} // namespace
