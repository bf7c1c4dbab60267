// Language files and paths that must not harm the program: crafted nesting,
// broken or undecodable bytes, legacy code pages; added files outside the
// language folder; saves that fail half-way; instances made and closed often.
#include "Phrasery.h"
#include "PhraseryTestFiles.h"
#include "WinSystem.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

using namespace phrasery_test;
namespace fs = std::filesystem;

namespace {

struct FileCase {
    const char* name;
    std::string bytes;      // the file named "Case"
    const char* caseText;   // its text of key a when it reads, null when refused
};

std::string Declared(const std::string& encoding, const std::string& text)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\"?><LanguageResource version=\"1.0\" name=\"Case\"><Text><a>" + text + "</a></Text></LanguageResource>";
}

std::vector<FileCase> FileCases()
{
    std::string whole = LanguageXml("Case", "<a>Case</a>");
    return {
        {"nested 100000 deep",
         "<LanguageResource name=\"Case\"><Text>" + testsupport::nestedElements("a", 100000) + "</Text></LanguageResource>",
         nullptr},
        {"truncated", whole.substr(0, whole.size() / 2), nullptr},
        {"wrong root", "<Other name=\"Case\"><Text><a>Case</a></Text></Other>", nullptr},
        {"undecodable bytes", Declared("UTF-8", "Caf\xE9"), nullptr},
        {"unknown encoding", Declared("x-no-such-code-page", "Case"), nullptr},
        {"windows-1252 with accents", Declared("windows-1252", "Caf\xE9 cr\xE8me"), "Caf\u00E9 cr\u00E8me"},
        {"iso-8859-1 with accents", Declared("ISO-8859-1", "\xC9t\xE9"), "\u00C9t\u00E9"},
    };
}

// The global language and an instance over a folder holding a good file and
// the case's file; then the good file is replaced by the case's bytes and
// reloaded, which must keep what was loaded when the bytes are refused.
void CheckLanguageFile(const FileCase& c)
{
    SCOPED_TRACE(c.name);
    LanguageFolder folder;
    folder.Add("a-good.dat", LanguageXml("Good", "<a>Good</a>"));
    folder.Add("b-case.dat", c.bytes);
    const int expected = c.caseText ? 2 : 1;

    MLClose();
    ASSERT_EQ(MLInit(folder.Pattern().c_str()), expected);
    EXPECT_EQ(S(MLGetText(u"a")), "Good");
    EXPECT_EQ(MLLoadLanguageResByName(u"Case"), c.caseText ? 1 : 0);
    EXPECT_EQ(S(MLGetText(u"a")), c.caseText ? c.caseText : "Good");

    CLanguageInstance* instance = MLIInit(folder.Pattern().c_str());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(MLIGetLanguageCount(instance), expected);

    // A file that loaded once and now holds the case's bytes.
    folder.Add("a-good.dat", c.bytes);
    ASSERT_EQ(MLLoadLanguageRes(0), c.caseText ? 1 : 0);
    EXPECT_EQ(MLILoadLanguageResByName(instance, u"Good"), c.caseText ? 1 : 0);
    EXPECT_EQ(S(MLIGetText(instance, u"a")), c.caseText ? c.caseText : "Good");
    EXPECT_EQ(S(MLGetText(u"a")), c.caseText ? c.caseText : "Good");
    MLIClose(instance);
    MLClose();
}

TEST(HostileLanguageFile, IsRefusedOrReadRightAndKeepsTheLoadedLanguage)
{
    for (const FileCase& c : FileCases())
        CheckLanguageFile(c);
}

TEST(HostileLanguageFile, IsRefusedOnASmallStack)
{
    testsupport::runOnSmallStack([] {
        for (const FileCase& c : FileCases())
            CheckLanguageFile(c);
    });
}

TEST(HostileLanguageFile, NestingUpToTheLimitStillReadsOnASmallStack)
{
    LanguageFolder folder;
    // LanguageResource, Text and the keys: 1000 levels in all.
    folder.Add("deep.dat", "<LanguageResource name=\"Deep\"><Text>" + testsupport::nestedElements("k", 998) +
                               "</Text></LanguageResource>");
    testsupport::runOnSmallStack([&] {
        CLanguageInstance instance;
        ASSERT_EQ(instance.Init(folder.Pattern().c_str()), 1);
        EXPECT_EQ(S(instance.GetText(u"k")), "");
        EXPECT_EQ(instance.SetText(u"new", u"text"), 1);
        EXPECT_EQ(instance.Save(), 1);
        ASSERT_EQ(instance.LoadLanguageResByName(u"Deep"), 1);
        EXPECT_EQ(S(instance.GetText(u"new")), "text");
    });
}

// Added files: only inside the folder the instance searched.
TEST(LanguageInstanceFolder, AddsOnlyFilesInsideTheLanguageFolder)
{
    LanguageFolder folder;
    folder.Add("a.dat", LanguageXml("English", "<a>A</a>"));
    testsupport::TempDir outside;
    fs::create_directory(folder.Path("sub"));
    fs::create_symlink(outside.path() / "linked.dat", folder.Path("link.dat"));
    fs::create_directory_symlink(outside.path(), folder.Path("linkdir"));
    const std::string sibling = folder.Path("").parent_path().string() + "2";
    fs::create_directory(sibling);
    const fs::path program = win::ProgramPath().parent_path();
    auto fromProgram = [&](const fs::path& p) { return fs::relative(p, program).string(); };

    struct PathCase {
        const char* name;
        std::string path;
        bool added;
    } cases[] = {
        {"relative, inside", fromProgram(folder.Path("new.dat")), true},
        {"relative, in a sub-folder", fromProgram(folder.Path("sub/new.dat")), true},
        {"absolute, inside", folder.Path("abs.dat").string(), true},
        {"dot-dot back inside", fromProgram(folder.Path("sub")) + "/../back.dat", true},
        {"dot-dot out", fromProgram(folder.Path("")) + "/../escaped.dat", false},
        {"absolute, elsewhere", (outside.path() / "abs.dat").string(), false},
        {"link to a file outside", fromProgram(folder.Path("link.dat")), false},
        {"through a linked folder", fromProgram(folder.Path("linkdir/x.dat")), false},
        {"a sibling folder with the same beginning", sibling + "/x.dat", false},
        {"the folder itself", fromProgram(folder.Path("")), false},
        {"empty", "", false},
    };
    CLanguageInstance* instance = MLIInit(folder.Pattern().c_str());
    ASSERT_NE(instance, nullptr);
    int count = MLIGetLanguageCount(instance);
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MLIAddLanguageRes(instance, u"Added", U(c.path).c_str()), 0);
        count += c.added ? 1 : 0;
        EXPECT_EQ(MLIGetLanguageCount(instance), count);
    }
    EXPECT_EQ(MLISave(instance), 1);
    MLIClose(instance);

    EXPECT_TRUE(fs::exists(folder.Path("new.dat")));
    EXPECT_TRUE(fs::exists(folder.Path("sub/new.dat")));
    EXPECT_TRUE(fs::exists(folder.Path("abs.dat")));
    EXPECT_TRUE(fs::exists(folder.Path("back.dat")));
    EXPECT_TRUE(fs::is_empty(outside.path())) << "nothing is written outside";
    EXPECT_FALSE(fs::exists(folder.Path("").parent_path() / "escaped.dat"));
    EXPECT_TRUE(fs::is_empty(sibling));
    fs::remove(sibling);
}

// A save that cannot be completed leaves the old file whole and the entry
// changed. The file size limit makes every write past 64 bytes fail, for root too.
TEST(LanguageInstanceSave, AFailedSaveKeepsTheOldFileAndTheChange)
{
    LanguageFolder folder;
    folder.Add("a.dat", LanguageXml("English", "<a>Original text of some length</a>"));
    const std::string before = testsupport::readFile(folder.Path("a.dat"));
    CLanguageInstance instance;
    ASSERT_EQ(instance.Init(folder.Pattern().c_str()), 1);
    ASSERT_EQ(instance.SetText(u"a", u"Changed"), 1);

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const BOOL saved = instance.Save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(saved, 0);
    EXPECT_EQ(testsupport::readFile(folder.Path("a.dat")), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path("")), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
    EXPECT_EQ(instance.Save(), 1) << "the entry stays changed";
    CLanguageInstance reread;
    ASSERT_EQ(reread.Init(folder.Pattern().c_str()), 1);
    EXPECT_EQ(S(reread.GetText(u"a")), "Changed");
}

// MLIClose frees the instance with everything in it: many instances made and
// closed leave the heap as it was.
TEST(LanguageInstanceClose, ManyInitCloseCyclesDoNotGrowTheHeap)
{
    LanguageFolder folder;
    folder.Add("a.dat", LanguageXml("English", "<a>A</a>"));
    auto cycles = [&](int n) {
        for (int i = 0; i < n; ++i) {
            CLanguageInstance* instance = MLIInit(folder.Pattern().c_str());
            ASSERT_NE(instance, nullptr);
            ASSERT_EQ(MLIGetLanguageCount(instance), 1);
            MLIClose(instance);
        }
    };
    cycles(50);
    const size_t before = mallinfo2().uordblks;
    cycles(500);
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 4096) << "grew by " << after - before << " bytes";
}

} // namespace
