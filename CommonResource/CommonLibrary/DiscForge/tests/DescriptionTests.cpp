// The dvdauthor description and its hand-over, without running the tools.
#include "DVDAuthor.h"
#include "DiscForge.h"
#include "ForgeFixture.h"
#include "ForgeUtil.h"
#include "ToolContract.h"
#include "WinSharedMemory.h"
#include "WinText.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sys/stat.h>

namespace forgetest {
namespace {

using forge::DVDAuthor;

// Takes direct children only, in document order. An element without text gives an empty string, so
// positions in the result still match the elements.
std::vector<std::string> Texts(const pugi::xml_node& parent, const char* name)
{
    std::vector<std::string> out;
    for (pugi::xml_node n : parent.children(name))
        out.push_back(n.text().get());
    return out;
}

// Page 0: three titles and play; page 1: two titles, previous and play.
class Description : public ::testing::Test {
protected:
    // Builds the menu by hand so that every expected jump can be counted: pages are appended with
    // -1, and navigation slot 0 is previous, 1 is play, 2 is next.
    void SetUp() override
    {
        store = MTCreateMenuData();
        for (int titlesOnPage : {3, 2}) {
            HMENUPAGE page = MTCreateMenuPage(store);
            MTInsertMenuPage(store, page, -1);
            // Buttons stand side by side, 0.2 apart and 0.15 wide: j = 2 spans 0.5 to 0.65.
            for (int j = 0; j < titlesOnPage; ++j)
                MTAddTitleButton(page, -1, {0.1 + 0.2 * j, 0.2, 0.25 + 0.2 * j, 0.4});
            MTSetNavButton(page, 1, {0.45, 0.8, 0.55, 0.9});
        }
        MTSetNavButton(MTGetMenuPage(store, 1), 0, {0.1, 0.8, 0.2, 0.9});
        // Five titles match the 3 + 2 title buttons, so page 1 starts at title 4.
        titles = MakeTitles(5);
    }
    // The authors are locals of the test bodies and are gone by now, so nothing still uses the
    // handles they were given.
    void TearDown() override
    {
        MTReleaseMenuData(store);
        TLRlease(titles);
    }

    // Complete settings that a test can then vary. The defaults, norm 2 and aspect 3, describe an
    // NTSC disc with 16:9 titles.
    DVDAuthor::Settings Settings(DWORD norm = 2, DWORD aspect = 3) const
    {
        DVDAuthor::Settings s;
        s.tempFolder = u"/jobs/tmp";
        s.programFolder = u"/opt/reel";
        s.dvdFolder = u"/discs/My DVD";
        s.store = store;
        s.titles = titles;
        s.norm = norm;
        s.aspect = aspect;
        s.kind = 1;
        // No window stands behind this value; it only has to be non-null, because Make refuses
        // settings without a window.
        s.window = reinterpret_cast<HWND>(uintptr_t(0x1234));
        return s;
    }

    // Uses EXPECT because ASSERT needs a function that returns void. After a failure the caller
    // gets an empty document, whose lookups yield null nodes and empty strings, so its own checks
    // fail without a crash.
    pugi::xml_document Write(DVDAuthor& author)
    {
        pugi::xml_document doc;
        EXPECT_EQ(author.WriteDescription(), 0);
        const std::string xml = win::ToUtf8(author.Description());
        // Searching backwards from position 0 can match only at the very start, so nothing may
        // come before the XML declaration.
        EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
        EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
        return doc;
    }

    HMENUDATA store = nullptr;
    TLHANDLE titles = nullptr;
};

// Buttons come in the order titles, previous, play. Play goes to the first title of its own page:
// title 1 on page 0, title 4 on page 1.
TEST_F(Description, MenusJumpToTheirTitlesAndPages)
{
    DVDAuthor author(Settings());
    pugi::xml_document doc = Write(author);
    const pugi::xml_node root = doc.child("dvdauthor");
    EXPECT_STREQ(root.attribute("dest").value(), "/discs/My DVD") << "dvdauthor adds VIDEO_TS";

    const pugi::xml_node vmgm = root.child("vmgm").child("menus").child("pgc");
    EXPECT_STREQ(vmgm.child_value("pre"), "g0=1;jump titleset 1 menu;");
    EXPECT_STREQ(vmgm.child("vob").attribute("file").value(), "/jobs/tmp/blank.mpg");

    const pugi::xml_node menus = root.child("titleset").child("menus");
    // The nodes are light handles into doc, copied out only to be indexed; doc has to outlive
    // them.
    std::vector<pugi::xml_node> pages(menus.children("pgc").begin(), menus.children("pgc").end());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_STREQ(pages[0].child("vob").attribute("file").value(), "/jobs/tmp/menu0.mpg");
    EXPECT_STREQ(pages[1].child("vob").attribute("file").value(), "/jobs/tmp/menu1.mpg");
    EXPECT_EQ(Texts(pages[0], "button"),
              (std::vector<std::string>{"g0=0;jump title 1;", "g0=0;jump title 2;",
                                        "g0=0;jump title 3;", "g0=0;jump title 1;"}));
    // Menus count from 1 but the stream files from 0, so previous on page 1 (menu1.mpg) leads to
    // menu 1, which shows menu0.mpg.
    EXPECT_EQ(Texts(pages[1], "button"),
              (std::vector<std::string>{"g0=0;jump title 4;", "g0=0;jump title 5;",
                                        "jump menu 1;", "g0=0;jump title 4;"}));
    for (const auto& page : pages) {
        EXPECT_STREQ(page.child("vob").attribute("pause").value(), "inf")
            << "a still menu holds until the viewer chooses";
        EXPECT_FALSE(page.child("post"));
    }
}

// A title goes on to the next one only while g0 is 1, and the title buttons set it to 0 first.
// Titles count from 1 and files from 0: slide0.mpg is title 1 and continues with title 2. The last
// title has no successor, so its commands hold just the menu call.
TEST_F(Description, TitlesGoOnToTheNextOneOrBackToTheMenu)
{
    DVDAuthor author(Settings());
    pugi::xml_document doc = Write(author);
    const pugi::xml_node titlesNode = doc.child("dvdauthor").child("titleset").child("titles");
    std::vector<std::string> files, posts;
    for (pugi::xml_node pgc : titlesNode.children("pgc")) {
        files.push_back(pgc.child("vob").attribute("file").value());
        posts.push_back(pgc.child_value("post"));
    }
    EXPECT_EQ(files, (std::vector<std::string>{"/jobs/tmp/slide0.mpg", "/jobs/tmp/slide1.mpg",
                                               "/jobs/tmp/slide2.mpg", "/jobs/tmp/slide3.mpg",
                                               "/jobs/tmp/slide4.mpg"}));
    EXPECT_EQ(posts, (std::vector<std::string>{
                         "if(g0==1){jump title 2;}call menu;", "if(g0==1){jump title 3;}call menu;",
                         "if(g0==1){jump title 4;}call menu;", "if(g0==1){jump title 5;}call menu;",
                         "call menu;"}));
}

TEST_F(Description, NormAndAspectTexts)
{
    struct Case {
        DWORD norm, aspect;
        const char* format;
        const char* titleAspect;
    };
    // Norm 1 gives pal; 0, 2 and the unknown 7 give ntsc. Aspect 3 gives 16:9, while 1 and 2 give
    // 4:3.
    for (const Case& c : {Case{2, 3, "ntsc", "16:9"}, Case{1, 2, "pal", "4:3"},
                          Case{0, 1, "ntsc", "4:3"}, Case{7, 2, "ntsc", "4:3"}}) {
        // Puts both codes in one number: 23 is norm 2 with aspect 3.
        SCOPED_TRACE(c.norm * 10 + c.aspect);
        DVDAuthor author(Settings(c.norm, c.aspect));
        pugi::xml_document doc = Write(author);
        const pugi::xml_node ts = doc.child("dvdauthor").child("titleset");
        for (pugi::xml_node video : {doc.child("dvdauthor").child("vmgm").child("menus").child("video"),
                                     ts.child("menus").child("video"), ts.child("titles").child("video")})
            EXPECT_STREQ(video.attribute("format").value(), c.format);
        // Menus stay 4:3 even when the titles are 16:9, as in the first case.
        EXPECT_STREQ(ts.child("menus").child("video").attribute("aspect").value(), "4:3");
        EXPECT_STREQ(ts.child("titles").child("video").attribute("aspect").value(), c.titleAspect);
        EXPECT_STREQ(ts.child("titles").child("audio").attribute("format").value(), "ac3");
    }
    // Unlike an unknown norm, an unknown aspect has no fallback and fails the description.
    DVDAuthor unknown(Settings(2, 9));
    EXPECT_EQ(unknown.WriteDescription(), MK_DESCRIPTION_FAILED);
}

// A jump past either end is held at the nearest menu: previous on page 0 stays at menu 1, next on
// page 1 at menu 2. A page with music has no endless pause, but replays its cell from the post
// commands.
TEST_F(Description, MusicPagesLoopAndEdgePagesStayInRange)
{
    // Page 0 gets a previous button and page 1 a next one: menus 0 and 3 do not exist.
    MTSetNavButton(MTGetMenuPage(store, 0), 0, {0.1, 0.8, 0.2, 0.9});
    MTSetNavButton(MTGetMenuPage(store, 1), 2, {0.8, 0.8, 0.9, 0.9});
    MTSetMenuPageAudio(MTGetMenuPage(store, 1), u"/music/theme.ogg");
    DVDAuthor author(Settings());
    pugi::xml_document doc = Write(author);
    const pugi::xml_node menus = doc.child("dvdauthor").child("titleset").child("menus");
    std::vector<pugi::xml_node> pages(menus.children("pgc").begin(), menus.children("pgc").end());
    ASSERT_EQ(pages.size(), 2u);
    // Index 3 is the first entry after the page's three titles, which is previous.
    EXPECT_EQ(Texts(pages[0], "button")[3], "jump menu 1;");
    EXPECT_EQ(Texts(pages[1], "button").back(), "jump menu 2;");
    EXPECT_FALSE(pages[1].child("vob").attribute("pause"));
    EXPECT_STREQ(pages[1].child_value("post"), "jump cell 1;");
}

// The inner scope sets the lifetime of the author and so of the block; the name is kept outside to
// look for the block afterwards.
TEST_F(Description, HandOverBlockIsOwnerOnlyAndGoesWithTheAuthor)
{
    // Both lengths end at 1232, which is 154 times 8.
    EXPECT_EQ(forge::HandOverSize(100), 1232u);
    EXPECT_EQ(forge::HandOverSize(101), 1232u) << "rounded down to a multiple of 8";
    std::u16string text;
    std::string name;
    {
        DVDAuthor author(Settings());
        ASSERT_EQ(author.WriteDescription(), 0);
        ASSERT_EQ(author.HandOver(), 0);
        text = author.Description();
        name = author.BlockName();
        EXPECT_EQ(name.rfind(std::string(toolcontract::kVobSmithBlock) + "-", 0), 0u) << name;

        // Opens the block by name, as a separate process would, while the author still holds it.
        win::SharedMemory reader;
        ASSERT_TRUE(reader.Open(name));
        EXPECT_EQ(reader.Size(), forge::HandOverSize(text.size()));
        // Building the string from a bare pointer reads up to the first zero, so this also shows
        // that the text in the block is terminated.
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(reader.Data())), text);
        // On Linux a named shared memory block appears as a file in /dev/shm, so its permissions
        // can be read there; 0600 lets only the owner read and write.
        struct stat st {};
        ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(author.VobSmithCommand().size(), 0u);
    }
    win::SharedMemory after;
    EXPECT_FALSE(after.Open(name)) << "the block is removed after use";
}

// Each case spoils one field of otherwise complete settings, so the error can come from that field
// alone.
TEST_F(Description, InputsAreCheckedInOrder)
{
    struct Case {
        void (*spoil)(DVDAuthor::Settings&);
        int error;
    };
    const Case cases[] = {
        {[](DVDAuthor::Settings& s) { s.tempFolder.clear(); }, MK_NO_TEMP_FOLDER},
        {[](DVDAuthor::Settings& s) { s.dvdFolder.clear(); }, MK_NO_DVD_FOLDER},
        {[](DVDAuthor::Settings& s) { s.programFolder.clear(); }, MK_NO_PROGRAM_FOLDER},
        {[](DVDAuthor::Settings& s) { s.window = nullptr; }, MK_NO_MESSAGE_WINDOW},
        {[](DVDAuthor::Settings& s) { s.titles = nullptr; }, MK_NO_TITLE_LIST},
        {[](DVDAuthor::Settings& s) { s.store = nullptr; }, MK_NO_MENU_DATA},
    };
    for (const Case& c : cases) {
        DVDAuthor::Settings s = Settings();
        c.spoil(s);
        // Has to exist before Make runs, since it finds only what is logged after its
        // construction.
        LogWatch log;
        DVDAuthor author(s);
        EXPECT_EQ(author.Make(), c.error);
        EXPECT_TRUE(log.Has("Make DVD failed with ERROR[" + std::to_string(c.error) + "]"));
    }
}

// Just one separator goes, so a doubled one leaves one behind. The root keeps its only separator,
// as it would otherwise become an empty path, and a null path gives an empty one.
TEST(PathCopies, OneTrailingSeparatorIsDropped)
{
    EXPECT_EQ(forge::CopyPath(u"/a/b/"), u"/a/b");
    EXPECT_EQ(forge::CopyPath(u"/a/b//"), u"/a/b/");
    EXPECT_EQ(forge::CopyPath(u"/a/b"), u"/a/b");
    EXPECT_EQ(forge::CopyPath(u"/"), u"/");
    EXPECT_EQ(forge::CopyPath(nullptr), u"");
}

} // namespace
} // namespace forgetest
