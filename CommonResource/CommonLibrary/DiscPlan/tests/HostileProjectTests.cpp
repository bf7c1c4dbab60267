// Project files and menu XML that must not harm the program: crafted nesting,
// broken or undecodable bytes and foreign roots are refused, and the project
// in hand stays as it was; a legacy code page reads right.
#include "ProjectFixtures.h"

#include <gtest/gtest.h>

using namespace discplan_test;
using testsupport::TempDir;

namespace {

// The path holds an e-acute, two bytes in UTF-8 and one in Latin-1, so a file read in the wrong
// encoding shows up in TempPath.
const std::string kDisc = "<DiscScribeParam><TempPath>/tmp/caf\xC3\xA9/</TempPath><Quality>1</Quality></DiscScribeParam>";

// The encoding cases pass the same parts with another declaration and other bytes. The empty
// StoryPanel is needed, since a project without one does not load.
std::string Project(const std::string& declaration, const std::string& disc, const std::string& menus)
{
    return declaration + "<Reelpress version=\"1.0\">" + disc + "<StoryPanel/>" + menus + "</Reelpress>";
}

// The bytes of a 8-bit file in ISO-8859-1 / windows-1252 (the UTF-8 text's
// characters below 256 as one byte each).
std::string Latin1(const std::string& utf8)
{
    std::string bytes;
    // U gives UTF-16 units and the cast keeps the low byte: e-acute, U+00E9, becomes the single
    // byte E9. A character from 256 up would lose its high byte, so the text must not hold one.
    for (char16_t c : U(utf8))
        bytes += char(c);
    return bytes;
}

// What a case must do in the two calls under test: loading, and comparing the file with itself.
// They differ only for the wrong root, which is well-formed XML but no project.
struct ProjectCase {
    const char* name;
    std::string bytes;
    bool reads;
    // Whether the file compares equal to itself: a document that parses
    // but is no project holds nothing to compare.
    bool parses = reads;
};

std::vector<ProjectCase> ProjectCases()
{
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string menus = MenusXml(MenuPage(1, StandardTexts()));
    const std::string whole = Project(utf8, kDisc, menus);
    // The undecodable case declares UTF-8 but holds E9 followed by a slash, which is no valid
    // sequence; the windows-1252 case has the same disc bytes under a declaration that fits them.
    // For the titles, 998 nested elements below the root and the StoryPanel must still load, while
    // 100000 must be refused.
    return {
        {"menu data nested 100000 deep", Project(utf8, kDisc, MenusXml(testsupport::nestedElements("Menu", 100000))),
         false},
        {"titles nested 100000 deep", utf8 + "<Reelpress version=\"1.0\">" + kDisc + "<StoryPanel>" +
                                          testsupport::nestedElements("Slideshow", 100000) + "</StoryPanel></Reelpress>",
         false},
        {"titles nested to the limit", utf8 + "<Reelpress version=\"1.0\">" + kDisc + "<StoryPanel>" +
                                           testsupport::nestedElements("Slideshow", 998) + "</StoryPanel></Reelpress>",
         true},
        {"truncated", whole.substr(0, whole.size() * 2 / 3), false},
        {"wrong root", utf8 + "<Project version=\"1.0\">" + kDisc + "<StoryPanel/></Project>", false, true},
        {"undecodable bytes", Project(utf8, Latin1(kDisc), menus), false},
        {"windows-1252", Project("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", Latin1(kDisc), Latin1(menus)),
         true},
        {"UTF-16", Utf16File(Project("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", kDisc, menus)), true},
    };
}

void CheckProjectFiles(const std::filesystem::path& dir)
{
    auto path = [&](const char* name) { return U((dir / name).string()); };
    for (const ProjectCase& c : ProjectCases()) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(dir / "case.rlp", c.bytes);
        // Each case starts from a new project with known disc parameters and menus, so what a
        // refused load leaves behind can be told from what an earlier case loaded.
        DiscPlan* project = PDCreateDiscPlan();
        DiscScribeParam disc = MakeDiscParam();
        PDSetDiscScribeParam(project, &disc);
        ASSERT_EQ(PDSetMenuXml(project, u"<Menus><Menu/></Menus>"), 1);

        EXPECT_EQ(PDLoadFromFile(project, path("case.rlp").c_str()), c.reads ? 1 : 0);
        PDGetDiscScribeParam(project, &disc);
        // A refused file leaves the path set before the load. An accepted one gives the e-acute
        // back as the same two UTF-8 bytes, whatever encoding the file used.
        EXPECT_EQ(Get(disc.TempPath), c.reads ? "/tmp/caf\xC3\xA9/" : "/tmp/reel work/");
        // The first call, without a buffer, asks for the size; the second fills the buffer.
        std::vector<WCHAR> menu(size_t(PDGetMenuXml(project, nullptr, 0)));
        PDGetMenuXml(project, menu.data(), int(menu.size()));
        // The old menus must still be there exactly when the file was refused. The accepted case
        // of nested titles has no Menus element, so it also checks that a load clears the old
        // ones.
        EXPECT_EQ(win::ToUtf8(menu.data()) == "<Menus><Menu/></Menus>", !c.reads);

        // A file that does not parse never compares equal, not even to itself.
        EXPECT_EQ(PDCompareXmlDocs(path("case.rlp").c_str(), path("case.rlp").c_str()), c.parses ? 0 : 1);
        PDDestroyDiscPlan(project);
    }
}

TEST(HostileProjectFile, IsRefusedOrReadRightAndTheProjectKept)
{
    TempDir dir;
    CheckProjectFiles(dir.path());
}

// The same cases on little stack: deep nesting has to end in a refusal, not in a stack overflow,
// and the titles nested to the limit still have to load.
TEST(HostileProjectFile, IsRefusedOnASmallStack)
{
    TempDir dir;
    testsupport::runOnSmallStack([&] { CheckProjectFiles(dir.path()); });
}

// One file has one byte per character and the other is UTF-16, so they can only compare equal by
// their decoded content.
TEST(HostileProjectFile, ALegacyFileComparesEqualToTheSameProjectInUtf16)
{
    TempDir dir;
    const std::string menus = MenusXml(MenuPage(2, StandardTexts()));
    testsupport::writeFile(dir / "legacy.rlp",
                           Project("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", Latin1(kDisc), Latin1(menus)));
    testsupport::writeFile(dir / "utf16.rlp",
                           Utf16File(Project("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", kDisc, menus)));
    EXPECT_EQ(PDCompareXmlDocs(U((dir / "legacy.rlp").string()).c_str(), U((dir / "utf16.rlp").string()).c_str()), 0);
}

// Menu XML handed in: only a document whose root is the menus of all pages.
TEST(HostileMenuXml, OnlyTheMenusDocumentIsTaken)
{
    // The root decides: a whole project is refused although it has a Menus element inside, and so
    // is a single page.
    const struct {
        const char* name;
        std::string xml;
        BOOL taken;
    } cases[] = {
        {"the menus of all pages", MenusXml(MenuPage(1, StandardTexts())), 1},
        {"nested 100000 deep", MenusXml(testsupport::nestedElements("Menu", 100000)), 0},
        {"one page", MenuPage(1, StandardTexts()), 0},
        {"a whole project", Project("", kDisc, MenusXml("")), 0},
        {"a page's own document", "<MenuPageInfo version=\"1.0\"/>", 0},
        {"truncated", "<Menus><Menu>", 0},
        {"empty", "", 0},
    };
    // The small stack is for the menus nested 100000 deep, which must be refused without running
    // out of it.
    testsupport::runOnSmallStack([&] {
        DiscPlan* project = PDCreateDiscPlan();
        ASSERT_EQ(PDSetMenuXml(project, u"<Menus><Menu/></Menus>"), 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(PDSetMenuXml(project, U(c.xml).c_str()), c.taken);
            std::vector<WCHAR> text(size_t(PDGetMenuXml(project, nullptr, 0)));
            PDGetMenuXml(project, text.data(), int(text.size()));
            // Accepted XML has to come back character for character; after a refusal the menus set
            // before must still be there.
            EXPECT_EQ(win::ToUtf8(text.data()), c.taken ? c.xml : "<Menus><Menu/></Menus>");
            // Puts the known menus back after an accepted case, so that the next refusal is not
            // measured against that case's text.
            PDSetMenuXml(project, u"<Menus><Menu/></Menus>");
        }
        PDDestroyDiscPlan(project);
    });
}

} // namespace
