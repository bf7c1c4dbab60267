#include "Folders.h"

#include "SysConfigs.h"
#include "TestSupport.h"
#include "WinOwnedNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A home folder of its own (with a documents folder) for each test, so that
// the guards are tried on real folders holding real files.
struct FoldersTest : ::testing::Test {
    testsupport::TempDir dir;
    fs::path home = dir / "home";
    fs::path documents = home / "Documents";
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::string savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";

    void SetUp() override
    {
        fs::create_directories(documents);
        testsupport::writeFile(home / "notes.txt", "mine");
        testsupport::writeFile(documents / "letter.odt", "mine too");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", savedHome.c_str(), 1);
        if (savedData.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    }

    static std::string S(const fs::path& p) { return p.string(); }
    static void Mark(const fs::path& p) { testsupport::writeFile(p / kWorkFolderMarker, ""); }
};

TEST_F(FoldersTest, ProtectedFoldersAreTheRootHomeDocumentsAndAboveThem)
{
    struct Case {
        std::string folder;
        bool protectedFolder;
    };
    const Case cases[] = {
        {"/", true},
        {"//", true},
        {"/tmp/..", true},
        {"", true},
        {"relative/Temp", true},
        {S(home), true},
        {S(home) + "/", true},
        {S(home / "Documents/../"), true},
        {S(documents), true},
        {S(dir.path()), true},  // above the home folder
        {S(home / "Temp"), false},
        {S(documents / "Reelpress" / "ISO"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProtectedFolder(c.folder), c.protectedFolder) << c.folder;
}

// No job folder is made, and nothing is removed, in a folder the program
// never empties, marked or not, or in one that holds what the program did
// not put there.
TEST_F(FoldersTest, NoJobStartsInAFolderTheProgramDidNotMakeOrNeverEmpties)
{
    Mark(home);
    Mark(documents);
    const fs::path videos = home / "Videos";
    fs::create_directories(videos / "Holiday");
    testsupport::writeFile(videos / "Holiday" / "day1.mp4", "video");
    testsupport::writeFile(videos / (win::OwnedPrefix(kJobFolder, 77) + "ab12cd"), "mine");
    for (const fs::path& folder : {home, documents, dir.path(), videos}) {
        win::OwnedFolder job;
        win::SweepResult swept;
        std::string why;
        EXPECT_FALSE(MakeJobFolder(S(folder) + "/", job, swept, why)) << folder;
        EXPECT_EQ(why, WhyNoWorkFolder(S(folder))) << folder;
        EXPECT_FALSE(job.Made());
    }
    EXPECT_FALSE(MakeWorkFolder(S(videos)));
    EXPECT_TRUE(fs::exists(videos / "Holiday" / "day1.mp4"));
    EXPECT_TRUE(fs::exists(videos / (win::OwnedPrefix(kJobFolder, 77) + "ab12cd")));
    EXPECT_FALSE(fs::exists(videos / kWorkFolderMarker));
    EXPECT_EQ(testsupport::readFile(home / "notes.txt"), "mine");
    EXPECT_EQ(testsupport::readFile(documents / "letter.odt"), "mine too");
}

// Why a folder cannot serve as the work folder, for the message of a job
// that cannot start: in the program's words for its own rules, in the
// system's for what the system refuses.
TEST_F(FoldersTest, AFolderThatCannotBeTheWorkFolderIsToldWhy)
{
    if (!testsupport::normalUser())
        return testsupport::runAsNormalUser();
    const fs::path videos = home / "Videos", closed = dir / "closed";
    fs::create_directories(videos);
    testsupport::writeFile(videos / "day2.mp4", "video");
    testsupport::writeFile(dir / "a-file", "x");
    fs::create_directories(closed);
    fs::permissions(closed, fs::perms(0555));
    // Empty, but open to everyone's writing.
    const fs::path open = dir / "open";
    fs::create_directories(open);
    fs::permissions(open, fs::perms(0777));
    const struct {
        fs::path folder;
        std::string why;
    } cases[] = {
        {home, "the program never empties it: it is no full path, the root, your home or documents folder, or lies "
               "above them"},
        {videos, "it holds files the program did not put there"},
        {dir / "a-file", "it is no folder"},
        {dir / "a-file" / "Temp", (dir / "a-file").string() + " is no folder"},
        {closed / "Temp", "Permission denied"},
        {open, "it is " + win::NameHolder(open) +
                   " with mode 0777: only a folder of your own that no one else can write into serves as the work "
                   "folder"},
        {dir / "fresh" / "Temp", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhyNoWorkFolder(S(c.folder) + "/"), c.why) << c.folder;
    fs::permissions(closed, fs::perms::owner_all);
}

// A missing or empty folder becomes the work folder, the user's alone; so
// does a work folder of the user's that others could write into (an
// earlier version made it under a umask of 002), closed to them now.
TEST_F(FoldersTest, AMissingOrEmptyFolderBecomesTheWorkFolder)
{
    fs::create_directories(home / "Chosen");
    fs::create_directories(home / "Earlier");
    Mark(home / "Earlier");
    fs::permissions(home / "Earlier", fs::perms(0775));
    for (const fs::path& temp : {home / "ReelpressTemp", home / "Chosen", home / "Earlier"}) {
        win::OwnedFolder job;
        win::SweepResult swept;
        std::string why;
        ASSERT_TRUE(MakeJobFolder(S(temp) + "/", job, swept, why)) << why;
        EXPECT_TRUE(IsWorkFolder(S(temp)));
        EXPECT_EQ(job.path().parent_path(), temp);
        EXPECT_EQ(fs::status(temp).permissions() & (fs::perms::group_write | fs::perms::others_write),
                  fs::perms::none)
            << temp;
    }
}

// Every job works in a folder of its own. A job's start removes the folders
// of jobs that are gone (real processes, killed with SIGKILL, in this pid
// namespace or as pid 1 of another), and what they held, and tells them;
// the folder of a job that runs (in another copy, in a pid namespace of its
// own) stays with all it holds, and so do the user's look-alikes.
TEST_F(FoldersTest, AJobStartRemovesOnlyTheFoldersOfJobsThatAreGone)
{
    if (!testsupport::holdTask().empty()) {
        static win::OwnedFolder held;
        win::SweepResult swept;
        std::string why;
        if (MakeJobFolder(testsupport::holdTask(), held, swept, why))
            testsupport::writeFile(held.path() / "slide0.mpg", "mpg");
        testsupport::holdAndTell(held.Made() ? held.path().string() : why);
    }
    const bool pidSpaces = testsupport::Holder::WhyNoPidSpace().empty();
    if (!pidSpaces)
        std::cout << "Only jobs in this pid namespace are tried: " << testsupport::Holder::WhyNoPidSpace() << "\n";
    const fs::path temp = dir / "ReelpressTemp";
    struct Job {
        bool killed;
        fs::path folder;
        std::unique_ptr<testsupport::Holder> holder;
    };
    std::vector<Job> jobs;
    for (auto [space, killed] : {std::pair{testsupport::PidSpace::Shared, true},
                                 std::pair{testsupport::PidSpace::Shared, false},
                                 std::pair{testsupport::PidSpace::OwnAsPidOne, true},
                                 std::pair{testsupport::PidSpace::OwnWithHighPid, false}}) {
        if (space != testsupport::PidSpace::Shared && !pidSpaces)
            continue;
        Job job{killed, {}, std::make_unique<testsupport::Holder>(S(temp) + "/", space)};
        job.folder = job.holder->Told();
        ASSERT_TRUE(fs::exists(job.folder / "slide0.mpg")) << job.folder;
        jobs.push_back(std::move(job));
    }
    for (Job& job : jobs)
        if (job.killed)
            job.holder->Kill();
    // The user's own, named like a job's folder, and a link at such a name.
    const fs::path lookAlike = temp / (win::OwnedPrefix(kJobFolder, 77) + "notes0");
    const fs::path link = temp / (win::OwnedPrefix(kJobFolder, 78) + "link00");
    fs::create_directories(lookAlike);
    testsupport::writeFile(lookAlike / "mine.txt", "mine");
    fs::create_directory_symlink(jobs[0].folder, link);

    win::OwnedFolder mine;
    win::SweepResult swept;
    std::string why;
    ASSERT_TRUE(MakeJobFolder(S(temp) + "/", mine, swept, why)) << why;
    std::vector<fs::path> gone;
    for (const Job& job : jobs) {
        EXPECT_EQ(fs::exists(job.folder), !job.killed) << job.folder;
        EXPECT_NE(mine.path(), job.folder);
        if (job.killed)
            gone.push_back(job.folder);
        else
            EXPECT_EQ(testsupport::readFile(job.folder / "slide0.mpg"), "mpg") << job.folder;
    }
    std::sort(gone.begin(), gone.end());
    std::sort(swept.removed.begin(), swept.removed.end());
    EXPECT_EQ(swept.removed, gone);
    EXPECT_EQ(testsupport::readFile(lookAlike / "mine.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(win::ProbeMark(mine.path() / win::kOwnerMarkName), win::MarkState::Live);

    // Once the running jobs are killed too, the program's next start removes
    // their folders; this job's, held, stays until it ends.
    for (Job& job : jobs)
        job.holder->Kill();
    swept = RemoveGoneJobFolders(S(temp));
    EXPECT_EQ(swept.removed.size(), jobs.size() - gone.size());
    const fs::path made = mine.path();
    EXPECT_TRUE(fs::exists(made / win::kOwnerMarkName));
    mine.Remove();
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(FoldersTest, ForceDirectoriesMakesTheMissingFoldersOnly)
{
    const fs::path deep = home / "a" / "b" / "c";
    EXPECT_TRUE(ForceDirectoriesW(deep.u16string()));
    EXPECT_TRUE(fs::is_directory(deep));
    const auto before = fs::last_write_time(deep);
    EXPECT_FALSE(ForceDirectoriesW(deep.u16string()));  // everything existed
    EXPECT_FALSE(ForceDirectoriesW((deep.u16string()) + u"/"));
    EXPECT_EQ(fs::last_write_time(deep), before);
    EXPECT_FALSE(ForceDirectoriesW(u""));
    EXPECT_FALSE(ForceDirectoriesW(u"no-slash"));
}

TEST_F(FoldersTest, DocumentsFolderEndsWithADelimiter)
{
    EXPECT_EQ(GetMyDocumentsFolder(), S(documents) + "/");
}

// Started without a usable HOME, the program's folders lie in the account's
// home, never in the temporary folder all users share.
TEST_F(FoldersTest, WithoutAHomeTheFoldersLieInTheAccountsHome)
{
    const passwd* account = ::getpwuid(::geteuid());
    std::error_code ec;
    if (!account || !account->pw_dir || !fs::is_directory(account->pw_dir, ec))
        GTEST_SKIP() << "this account has no home";
    const fs::path own = account->pw_dir;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedCache = cache ? cache : "", savedConfig = config ? config : "";
    unsetenv("XDG_CACHE_HOME");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);  // no documents folder named elsewhere
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(value ? "HOME=\"" + std::string(value) + "\"" : "HOME unset");
        if (value)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(GetMyDocumentsFolder(), S(own / "Documents") + "/");
        EXPECT_EQ(UserCacheFolder(), S(own / ".cache/Reelpress"));
        EXPECT_TRUE(IsProtectedFolder(S(own)));
    }
    if (cache)
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    if (config)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(FoldersTest, ImageFileNameIsNeverPlacedAtTheRoot)
{
    testsupport::writeFile(dir / "Reelpress.ini", "[System]\nname=Reelpress\n");
    const TConfig saved = SysConfig;
    SysConfig.Init((dir / "Reelpress.ini").u16string());
    const TDateTime time = EncodeDateTime(2026, 3, 4, 5, 6, 7, 0);
    const std::u16string fallback = (documents / "Reelpress" / "ISO" / "2026-03-04-050607.iso").u16string();
    struct Case {
        std::u16string folder;
        std::u16string name;
    };
    const Case cases[] = {
        {u"/media/out", u"/media/out/2026-03-04-050607.iso"},
        {u"/media/out/", u"/media/out/2026-03-04-050607.iso"},
        {u"", fallback},
        {u"/", fallback},
        {u"///", fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeISOFileNameIn(c.folder, time), c.name);
    EXPECT_NE(MakeISOFileName().substr(0, 2), u"/2");
    SysConfig = saved;
}

TEST_F(FoldersTest, PerUserCopyIsPickedWhenOnlyItExists)
{
    const std::u16string settings = (dir / "program" / "Reelpress.ini").u16string();
    const std::u16string copy = VirtualStorePath(settings) + u"Reelpress.ini";
    EXPECT_EQ(copy, (dir / "data" / "VirtualStore").u16string() + u"/" + (dir / "program").u16string().substr(1) +
                        u"/Reelpress.ini");
    EXPECT_EQ(PickNewerFileCopy(settings), settings);  // neither exists, not a system folder
    EXPECT_EQ(PickNewerFileCopy(u"/usr/share/reelpress/Reelpress.ini"),
              VirtualStorePath(u"/usr/share/reelpress/Reelpress.ini") + u"Reelpress.ini");
    fs::create_directories(fs::path(copy).parent_path());
    testsupport::writeFile(fs::path(copy), "[System]\n");
    EXPECT_EQ(PickNewerFileCopy(settings), copy);
    fs::create_directories(dir / "program");
    testsupport::writeFile(fs::path(settings), "[System]\n");
    fs::last_write_time(fs::path(settings), fs::last_write_time(fs::path(copy)) + std::chrono::hours(1));
    EXPECT_EQ(PickNewerFileCopy(settings), settings);  // the file is newer
    fs::last_write_time(fs::path(settings), fs::last_write_time(fs::path(copy)) - std::chrono::hours(1));
    EXPECT_EQ(PickNewerFileCopy(settings), copy);
}

} // namespace
