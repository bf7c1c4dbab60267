// Comparing two project files: each kind of change is found, layout and the
// order of a page's text items are not changes, and a file that cannot be
// read never compares as equal.
#include "ProjectFixtures.h"

#include <gtest/gtest.h>
#include <regex>

using namespace discplan_test;
using testsupport::TempDir;

namespace {

// The searches in EachKindOfChangeIsFound look for pieces of this text, such as the dLength of
// 5000, so a change here has to be made there too.
const std::string kClip = "<ClipInfo><uType>1</uType><dBeginTime>0</dBeginTime><dLength>5000</dLength>"
                          "<szFileName>/v/a.mpg</szFileName><WaterMark><hasWaterMark>0</hasWaterMark></WaterMark>"
                          "</ClipInfo>";

// The parts of a project file that tests vary, each with a default; Xml() sets them into fixed
// surroundings. A test changes one member and compares with an untouched object, so the result
// hangs on that member alone.
struct ProjectText {
    std::string temp = "/tmp/w/";
    std::string iso = "/home/u/a.iso";
    std::string quality = "1";
    std::string clips = kClip;
    std::string pages = MenuPage(3, StandardTexts()) + MenuPage(2, StandardTexts());

    std::string Xml() const
    {
        // The declaration says UTF-16 while the string is still 8-bit; it becomes true when
        // Compare passes the text through Utf16File. The line breaks and tabs between elements are
        // layout for the tests to strip or add to.
        return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Reelpress version=\"1.0\">\r\n\t<DiscScribeParam>"
               "<TempPath>" + temp + "</TempPath><DvdFolder>/dvd/</DvdFolder><IsoFileName>" + iso +
               "</IsoFileName><VolumeLabel>DISC</VolumeLabel><IsBurnToIso>0</IsBurnToIso><IsSaveDvdFolder>0"
               "</IsSaveDvdFolder><BurnDriver>0</BurnDriver><BurnEngine>0</BurnEngine><Norm>0</Norm><Aspect>0"
               "</Aspect><DiskType>0</DiskType><Quality>" + quality + "</Quality></DiscScribeParam>\r\n\t"
               "<StoryPanel><Slideshow><EncodeParam><bVideoDisable>0</bVideoDisable></EncodeParam>" + clips +
               "</Slideshow></StoryPanel>\r\n\t" + MenusXml(pages) + "\r\n</Reelpress>";
    }
};

// Every test gets its own folder and an untouched base project. Both texts are written to files
// first because the function under test takes paths, and its result is handed on: 0 for equal, 1
// for different.
class ProjectCompareTest : public ::testing::Test {
protected:
    int Compare(const std::string& a, const std::string& b)
    {
        // The two names are reused, so each call overwrites the files of the one before and a test
        // can compare as often as it likes.
        testsupport::writeFile(dir / "a.rlp", Utf16File(a));
        testsupport::writeFile(dir / "b.rlp", Utf16File(b));
        return PDCompareXmlDocs(U((dir / "a.rlp").string()).c_str(), U((dir / "b.rlp").string()).c_str());
    }
    int CompareWithBase(const ProjectText& changed) { return Compare(base.Xml(), changed.Xml()); }

    TempDir dir;
    ProjectText base;
};

TEST_F(ProjectCompareTest, SameProjectInAnyLayoutIsEqual)
{
    EXPECT_EQ(CompareWithBase(base), 0);
    // Only whitespace standing between a closing and an opening angle bracket is removed, so the
    // values inside elements stay as they are. The second pattern goes the other way and puts a
    // line break and four spaces wherever two tags touch.
    std::string flat = std::regex_replace(base.Xml(), std::regex(">[\r\n\t ]+<"), "><");
    std::string spread = std::regex_replace(base.Xml(), std::regex("><"), ">\n    <");
    EXPECT_EQ(Compare(flat, spread), 0);
}

// Neither is the work: the output page makes a fresh image name, and the
// temporary folder is the setting of whoever saved the file (a project
// saved by another user holds theirs).
TEST_F(ProjectCompareTest, TheImageFileNameAndTheTemporaryFolderAreNotCompared)
{
    ProjectText otherImage, otherUser;
    otherImage.iso = "/home/u/b.iso";
    otherUser.temp = "/home/other/.cache/Reelpress/ReelpressTemp/";
    EXPECT_EQ(CompareWithBase(otherImage), 0);
    EXPECT_EQ(CompareWithBase(otherUser), 0);
}

TEST_F(ProjectCompareTest, TextItemsOfAPageMatchInAnyOrder)
{
    // Items of both kinds are shuffled on the first page, number 3. Page 2 and the order of the
    // pages stay as in the base, so the order of the items is the only difference.
    ProjectText reordered;
    reordered.pages = MenuPage(3, TextItem("Text", "2024") + TextItem("FrameText", "Title 2") +
                                      TextItem("FrameText", "Title 1") + TextItem("Text", "My Holiday")) +
                      MenuPage(2, StandardTexts());
    EXPECT_EQ(CompareWithBase(reordered), 0);
}

TEST_F(ProjectCompareTest, EachKindOfChangeIsFound)
{
    // Starts from a fresh base text each time, so a case holds one change. The occurrence counts
    // from 0: 1 takes the second hit, which for text found once per page lies on the second page,
    // number 2.
    auto replaced = [&](const std::string& from, const std::string& to, int occurrence = 0) {
        std::string xml = base.Xml();
        size_t at = xml.find(from);
        for (int i = 0; i < occurrence && at != std::string::npos; ++i)
            at = xml.find(from, at + 1);
        // If the text is not found, the file would equal the base and the case would fail without
        // a clue; this names the text that was searched for.
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? xml : xml.replace(at, from.size(), to);
    };
    // Elements are added by replacing a closing tag with the new element followed by that same
    // tag, which makes the addition the last child.
    struct Case {
        const char* what;
        std::string changed;
    } cases[] = {
        {"quality", replaced("<Quality>1", "<Quality>2")},
        {"clip setting", replaced("<dLength>5000", "<dLength>5001")},
        {"encode parameter", replaced("<bVideoDisable>0", "<bVideoDisable>1")},
        {"one clip more", replaced("</Slideshow>", kClip + "</Slideshow>")},
        {"one page more", replaced("</Menus>", MenuPage(1, "") + "</Menus>")},
        {"template path", replaced("/templates/Classic</TemplatePath>", "/templates/Modern</TemplatePath>", 1)},
        {"frame on the second page", replaced("</FrameList>",
                                              "<Frame><FrameRect>0,0,1,1</FrameRect></Frame></FrameList>", 1)},
        {"thumbnail of the third frame", replaced("/t/thumb2.bmp", "/t/other.bmp")},
        {"frame visibility", replaced("<IsVisible>1</IsVisible><IsFocus>0</IsFocus><IsSel>0</IsSel><Thumbnail",
                                      "<IsVisible>0</IsVisible><IsFocus>0</IsFocus><IsSel>0</IsSel><Thumbnail")},
        {"button type", replaced("<ButtonType>3", "<ButtonType>1")},
        {"text content", replaced("My Holiday", "My Trip")},
        {"frame text", replaced("Title 2", "Title Two")},
        {"text font", replaced("<FontName>Sans", "<FontName>Serif")},
        {"background music", replaced("/music/theme.mp3", "/music/other.mp3")},
        {"background picture", replaced("bg.jpg", "bg2.jpg")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compare(base.Xml(), c.changed), 1) << c.what;
}

// Both pages have two items, so their number alone does not tell them apart. Looking up each item
// of a in b would find x twice and miss the change; only y, looked up in a, has no partner. Items
// must therefore be paired one to one, and the result must be the same in both directions.
TEST_F(ProjectCompareTest, RepeatedTextItemsMustMatchInNumber)
{
    ProjectText a, b;
    a.pages = MenuPage(1, TextItem("Text", "x") + TextItem("Text", "x"));
    b.pages = MenuPage(1, TextItem("Text", "x") + TextItem("Text", "y"));
    EXPECT_EQ(Compare(a.Xml(), b.Xml()), 1);
    EXPECT_EQ(Compare(b.Xml(), a.Xml()), 1);
}

TEST_F(ProjectCompareTest, SettingsAndVersionAreNotCompared)
{
    std::string withSetting = base.Xml();
    // The last closing root tag marks the place, so the settings become the final child of the
    // root, where a save puts them.
    withSetting.insert(withSetting.rfind("</Reelpress>"), "<ProjSetting><A>1</A></ProjSetting>");
    EXPECT_EQ(Compare(base.Xml(), withSetting), 0);
}

TEST_F(ProjectCompareTest, AFileThatCannotBeReadIsNeverEqual)
{
    auto path = [&](const char* name) { return U((dir / name).string()); };
    testsupport::writeFile(dir / "good.rlp", Utf16File(base.Xml()));
    // Cut off with two elements still open, and written as plain bytes without a declaration.
    testsupport::writeFile(dir / "bad.rlp", "<Reelpress version=\"1.0\"><StoryPanel>");
    EXPECT_EQ(PDCompareXmlDocs(path("good.rlp").c_str(), path("missing.rlp").c_str()), 1);
    EXPECT_EQ(PDCompareXmlDocs(path("bad.rlp").c_str(), path("good.rlp").c_str()), 1);
    // Two files that are both missing have nothing to differ in, yet must not count as the same
    // project. The other checks put the unreadable file on either side, and a null path counts as
    // one too.
    EXPECT_EQ(PDCompareXmlDocs(path("missing.rlp").c_str(), path("other-missing.rlp").c_str()), 1);
    EXPECT_EQ(PDCompareXmlDocs(path("good.rlp").c_str(), nullptr), 1);
}

TEST_F(ProjectCompareTest, ASavedProjectMatchesItselfAndNotAChangedOne)
{
    DiscPlan* project = PDCreateDiscPlan();
    EncodeParam param = MakeEncodeParam(0);
    PDAddSlideshow(project, &param);
    ClipInfo clip = MakeClip(0, 0);
    PDAddClip(project, 0, &clip);
    PDSetMenuXml(project, U(MenusXml(MenuPage(2, StandardTexts()))).c_str());
    auto a = U((dir / "a.rlp").string()), b = U((dir / "b.rlp").string());
    ASSERT_EQ(PDSaveToFile(project, a.c_str()), 1);
    // Two saves of an unchanged project have to compare equal before the reload below can be
    // judged.
    ASSERT_EQ(PDSaveToFile(project, b.c_str()), 1);
    EXPECT_EQ(PDCompareXmlDocs(a.c_str(), b.c_str()), 0);

    DiscPlan* reloaded = PDCreateDiscPlan();
    ASSERT_EQ(PDLoadFromFile(reloaded, a.c_str()), 1);
    // b is overwritten with what was loaded from a, so the comparison covers the whole way from
    // save through load to save.
    ASSERT_EQ(PDSaveToFile(reloaded, b.c_str()), 1);
    EXPECT_EQ(PDCompareXmlDocs(a.c_str(), b.c_str()), 0);

    // The reloaded title already holds the first clip. This adds a second one to it with the
    // volume set to 50, so b then has one clip more than a.
    clip.nVolume = 50;
    PDAddClip(reloaded, 0, &clip);
    ASSERT_EQ(PDSaveToFile(reloaded, b.c_str()), 1);
    EXPECT_EQ(PDCompareXmlDocs(a.c_str(), b.c_str()), 1);
    PDDestroyDiscPlan(reloaded);
    PDDestroyDiscPlan(project);
}

} // namespace
