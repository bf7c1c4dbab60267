// Whole builds through DiscForge's exports with the real ButtonLoom (spumux)
// and VobSmith (dvdauthor), read back with libdvdread.
#include "DiscForge.h"
#include "ForgeFixture.h"
#include "ForgeUtil.h"
#include "MenuMux.h"
#include "ToolContract.h"
#include "WinProcess.h"
#include "WinMessages.h"
#include "WinOwnedNames.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace forgetest {
namespace {

std::u16string U16(const fs::path& p)
{
    return win::ToUtf16(p.string());
}

// One build's inputs: streams in a temporary folder, a store of two pages
// over three titles, a DVD folder and the message window VobSmith is given.
class Build : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = MakeTwoPageStore();
        titles = MakeTitles(3);
        window = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
    }
    void TearDown() override
    {
        DestroyWindow(window);
        MTReleaseMenuData(store);
        TLRlease(titles);
    }

    struct Outcome {
        int started = -1;
        int result = -99;
        fs::path output;
        std::string error;  // why it failed, as the build tells it
    };

    Outcome Run(const Norm& norm, DWORD kind = 1)
    {
        Outcome out;
        MKHANDLE forge = MKCreateDiscForge();
        MKRegisterMsgHwnd(forge, window);
        MKSetMenuData(forge, store);
        MKSetTitleList(forge, titles);
        MKSetTempPath(forge, U16(temp).c_str());
        MKSetDVDFolder(forge, U16(dvd).c_str());
        MKSetTVNorm(forge, norm.norm);
        MKSetAspect(forge, norm.aspect);
        MKSetResolution(forge, 720, norm.height);
        MKSetDVDType(forge, kind);
        out.started = MKMakeDVDStart(forge);
        EXPECT_EQ(MKWait(forge, INFINITE), 0);
        out.result = MKGetResult(forge);
        WCHAR folder[1024] = {};
        MKGetOutputFolder(forge, folder, 1024);
        out.output = win::ToUtf8(win::View(folder));
        out.error = win::ToUtf8(win::CopyIn([&](WCHAR* b, int n) { return MKGetErrorText(forge, b, n); }));
        EXPECT_EQ(MKDestroyDiscForge(forge), 1);
        return out;
    }

    testsupport::TempDir dir;
    fs::path temp = dir / "work";
    fs::path dvd = dir / "My DVD";
    HMENUDATA store = nullptr;
    TLHANDLE titles = nullptr;
    HWND window = nullptr;
};

struct Case {
    const Norm* norm;
    int videoFormat; // libdvdread's: 0 NTSC, 1 PAL
    int aspect;      // libdvdread's: 0 4:3, 3 16:9
};

class WholeDisc : public Build, public ::testing::WithParamInterface<Case> {};

TEST_P(WholeDisc, TitlesAndMenuPagesWithTheirButtons)
{
    const Case& c = GetParam();
    CopyStreams(*c.norm, temp);
    LogWatch log;
    const Outcome out = Run(*c.norm);
    ASSERT_EQ(out.started, 1);
    ASSERT_EQ(out.result, 0) << log.Since();
    EXPECT_EQ(out.output, dvd);
    EXPECT_TRUE(fs::is_directory(dvd / "AUDIO_TS"));
    EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS" / "VIDEO_TS")) << "VIDEO_TS inside VIDEO_TS";
    EXPECT_FALSE(fs::exists(temp / "mux.tmp"));

    const Disc disc = ReadDisc(dvd);
    ASSERT_TRUE(disc.opened);
    EXPECT_EQ(disc.titles, 3);
    EXPECT_EQ(disc.titlesetVideoFormat, c.videoFormat);
    EXPECT_EQ(disc.titlesetAspect, c.aspect);
    EXPECT_EQ(disc.menuSubpictureStreams, 1);
    ASSERT_EQ(disc.menus.size(), 2u);
    // Page 0: two titles, play, next. Page 1: one title, previous, play.
    EXPECT_EQ(disc.menus[0].buttons.size(), 4u);
    EXPECT_EQ(disc.menus[1].buttons.size(), 3u);
    for (const Disc::Menu& menu : disc.menus) {
        EXPECT_EQ(menu.stillTime, 255) << "a menu holds until the viewer chooses";
        EXPECT_TRUE(menu.subpictureOn) << "the highlights are shown";
        for (const Disc::Button& b : menu.buttons) {
            EXPECT_TRUE(b.hasCommand);
            EXPECT_LT(b.x0, b.x1);
            EXPECT_LT(b.y0, b.y1);
            EXPECT_LT(b.y1, c.norm->height);
        }
    }
    // The second page's title button (0.25, 0.5, 0.5, 0.75) covers its frame
    // with even top and bottom lines.
    const int h = c.norm->height;
    const Disc::Button& title3 = disc.menus[1].buttons[0];
    EXPECT_EQ(title3.x0, 179);
    EXPECT_EQ(title3.x1, 361);
    EXPECT_EQ(title3.y0, (h / 2 - 1) & ~1);
    EXPECT_EQ(title3.y0 % 2, 0);
    EXPECT_EQ(title3.y1 % 2, 0);
}

INSTANTIATE_TEST_SUITE_P(Norms, WholeDisc,
                         ::testing::Values(Case{&kNtsc43, 0, 0}, Case{&kPal169, 1, 3}),
                         [](const auto& info) { return std::string(info.param.norm->name); });

TEST_F(Build, AMenuWithMusicLoopsInsteadOfStopping)
{
    CopyStreams(kNtsc43, temp);
    MTSetMenuPageAudio(MTGetMenuPage(store, 1), u"/music/theme.mp3");
    const Outcome out = Run(kNtsc43);
    ASSERT_EQ(out.result, 0);
    const Disc disc = ReadDisc(dvd);
    ASSERT_EQ(disc.menus.size(), 2u);
    EXPECT_EQ(disc.menus[0].stillTime, 255);
    EXPECT_EQ(disc.menus[1].stillTime, 0);
    EXPECT_TRUE(disc.menus[1].postLoops);
}

// The disc is built in a hidden folder named with the process id, and named
// with the time stamp only once it plays: a build cut short (the program
// killed, say) never leaves a half-made disc under a name that looks made,
// and one that fails leaves nothing.
// Another local user made first every /dev/shm name a build of this process
// could be given by counting (both hand-over kinds, with a number for a
// tail), far more than a maker that gives up would try: the build still
// makes its whole disc with the menus' highlights, and their blocks stay as
// they made them.
TEST_F(Build, BlockNamesAnotherUserTookFirstStopNothing)
{
    if (!testsupport::OtherUsersBlocks::CanTake())
        GTEST_SKIP() << "only root can make blocks of another user here";
    testsupport::OtherUsersBlocks theirs;
    std::vector<std::string> taken;
    for (const char* kind : {toolcontract::kVobSmithBlock, toolcontract::kButtonLoomBlock})
        for (int n = 0; n <= 300; ++n)
            taken.push_back(win::OwnedPrefix(std::string(kind) + "-" + std::to_string(::getuid())) +
                            std::to_string(n));
    for (const std::string& name : taken)
        theirs.Take(name);
    CopyStreams(kNtsc43, temp);
    LogWatch log;
    const Outcome out = Run(kNtsc43);
    ASSERT_EQ(out.result, 0) << out.error << "\n" << log.Since();
    const Disc disc = ReadDisc(dvd);
    EXPECT_EQ(disc.titles, 3);
    ASSERT_EQ(disc.menus.size(), 2u);
    EXPECT_EQ(disc.menus[0].buttons.size(), 4u);
    EXPECT_EQ(disc.menus[1].buttons.size(), 3u);
    for (const std::string& name : taken)
        EXPECT_TRUE(testsupport::OtherUsersBlocks::StillTheirs(name)) << name;
}

TEST_F(Build, AFolderBuildGoesIntoATimeStampedSubFolderOnlyOnceTheDiscPlays)
{
    fs::create_directories(dvd / "AUDIO_TS"); // an earlier disc's folder stays untouched
    auto names = [](const std::vector<std::string>& listed) {
        std::vector<std::string> sorted = listed;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    auto inDvd = [&] {
        std::vector<std::string> listed;
        for (const auto& entry : fs::directory_iterator(dvd))
            listed.push_back(entry.path().filename().string());
        return names(listed);
    };
    const fs::path seen = dir / "seen";
    const struct {
        const char* what;
        std::string script;
        int result;
    } cases[] = {
        {"a disc that plays", "ls -A '" + dvd.string() + "' > '" + seen.string() + "'\nexec /usr/bin/dvdauthor \"$@\"\n", 0},
        {"a disc without its title VOB",
         "/usr/bin/dvdauthor \"$@\" || exit $?\nrm '" + dvd.string() + "'/.reel-dvd-*/VIDEO_TS/VTS_01_1.VOB\n",
         MK_NOTHING_MADE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp);
        CopyStreams(kNtsc43, temp);
        const std::vector<std::string> before = inDvd();
        StandInTool dvdauthor("dvdauthor", c.script);
        const Outcome out = Run(kNtsc43, 2);
        ASSERT_EQ(out.result, c.result) << out.error;
        if (c.result != 0) {
            EXPECT_EQ(inDvd(), before) << "nothing of a failed build is left";
            continue;
        }
        EXPECT_EQ(out.output.parent_path(), dvd);
        EXPECT_EQ(out.output.filename().string().size(), 17u) << out.output; // 2024-01-31-235959
        EXPECT_EQ(ReadDisc(out.output).titles, 3);
        EXPECT_EQ(inDvd(), names({out.output.filename().string(), "AUDIO_TS"}));
        // While dvdauthor wrote: the earlier disc's folder, and the one it
        // wrote into, hidden with our id and a random tail.
        std::vector<std::string> during;
        std::istringstream listed(testsupport::readFile(seen));
        for (std::string name; std::getline(listed, name);)
            during.push_back(name);
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(names(during)[1], "AUDIO_TS");
        EXPECT_TRUE(win::IsOwnedName(names(during)[0], toolcontract::kDiscFolder, win::NameTail::Random))
            << names(during)[0];
        EXPECT_EQ(names(during)[0].rfind(win::OwnedPrefix(toolcontract::kDiscFolder), 0), 0u);
    }
}

// Links planted at the names of the coming minutes in the DVD folder (the
// stamp is predictable to the second; the hidden name once was too): the
// build makes its folders new, the disc's at the stamp with a random tail,
// and nothing goes where the links point.
TEST_F(Build, AFolderBuildNeverGoesThroughALinkAtItsTimeStamp)
{
    CopyStreams(kNtsc43, temp);
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(dvd);
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now - 2; t < now + 120; ++t) {
        std::tm local{};
        char stamp[32] = {};
        localtime_r(&t, &local);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
        fs::create_directory_symlink(elsewhere, dvd / stamp);
        fs::create_directory_symlink(elsewhere, dvd / (win::OwnedPrefix(toolcontract::kDiscFolder) + stamp));
    }
    const Outcome out = Run(kNtsc43, 2);
    ASSERT_EQ(out.result, 0) << out.error;
    EXPECT_EQ(out.output.parent_path(), dvd);
    EXPECT_FALSE(fs::is_symlink(out.output));
    EXPECT_TRUE(fs::is_symlink(fs::path(out.output.string().substr(0, out.output.string().size() - 7))))
        << out.output << " has a random tail after a link";
    EXPECT_TRUE(std::regex_match(out.output.filename().string().substr(17), std::regex("-[A-Za-z0-9]{6}")))
        << out.output;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing was written through a link";
    EXPECT_EQ(ReadDisc(out.output).titles, 3);
}

// ---- failures: reported by the result and the log, never as success ----

TEST_F(Build, AnExistingVideoTsIsRefusedWithError10)
{
    CopyStreams(kNtsc43, temp);
    fs::create_directories(dvd / "VIDEO_TS");
    testsupport::writeFile(dvd / "VIDEO_TS" / "VIDEO_TS.IFO", "an earlier disc");
    LogWatch log;
    const Outcome out = Run(kNtsc43, 1);
    EXPECT_EQ(out.result, MK_FOLDER_FAILED);
    EXPECT_TRUE(log.Has("Make DVD failed with ERROR[10]")) << log.Since();
    EXPECT_TRUE(log.Has("DiscForge: Make DVD Failed!"));
    EXPECT_EQ(testsupport::readFile(dvd / "VIDEO_TS" / "VIDEO_TS.IFO"), "an earlier disc");
}

TEST_F(Build, AMissingTitleStreamFailsBeforeAuthoring)
{
    CopyStreams(kNtsc43, temp);
    fs::remove(temp / "slide1.mpg");
    LogWatch log;
    const Outcome out = Run(kNtsc43);
    EXPECT_EQ(out.result, MK_STREAM_MISSING);
    EXPECT_TRUE(log.Has("slide1.mpg is missing")) << log.Since();
    EXPECT_TRUE(log.Has("Make DVD failed with ERROR[23]"));
    EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS")) << "no half-made disc is left";
}

TEST_F(Build, AFailingDvdauthorIsReportedWithItsOwnWords)
{
    CopyStreams(kNtsc43, temp);
    std::ofstream(temp / "slide1.mpg", std::ios::binary | std::ios::trunc)
        << std::string(300000, '\x5a'); // not an MPEG stream
    LogWatch log;
    const Outcome out = Run(kNtsc43);
    EXPECT_EQ(out.result, MK_AUTHORING_FAILED);
    EXPECT_TRUE(log.Has("DVD Author ERROR CODE =")) << log.Since();
    EXPECT_TRUE(log.Has("VobSmith: ")) << "dvdauthor's own lines reach the log";
    EXPECT_TRUE(log.Has("Make DVD failed with ERROR[22]"));
    EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
}

TEST_F(Build, AMissingMenuStreamFailsTheMenusAndSkipsAuthoring)
{
    CopyStreams(kNtsc43, temp);
    fs::remove(temp / "menu1.mpg");
    LogWatch log;
    const Outcome out = Run(kNtsc43);
    EXPECT_EQ(out.result, MK_MENU_FAILED);
    EXPECT_TRUE(log.Has("DiscForge: Make Menu Failed!")) << log.Since();
    EXPECT_FALSE(log.Has("Make DVD failed"));
    EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
}

TEST_F(Build, AStoreWithoutPagesFailsTheMenus)
{
    CopyStreams(kNtsc43, temp);
    MTRemoveMenuPage(store, 1);
    MTRemoveMenuPage(store, 0);
    LogWatch log;
    const Outcome out = Run(kNtsc43);
    EXPECT_EQ(out.result, MK_MENU_FAILED);
    EXPECT_TRUE(log.Has("MenuPageNumber = 0.")) << log.Since();
}

TEST_F(Build, AStaleMultiplexOutputIsNeverTakenForANewOne)
{
    // No ButtonLoom in the program folder: the page fails, and the output of
    // an earlier job does not take the page stream's place.
    fs::create_directories(temp);
    testsupport::writeFile(temp / "menu0.mpg", "this job's page");
    testsupport::writeFile(temp / "mux.tmp", "left from an earlier job");
    HMENUPAGE page = MTGetMenuPage(store, 0);
    LogWatch log;
    EXPECT_FALSE(forge::MultiplexPage(temp, page, 720, 480, dir / "no tools here", temp / "menu0.mpg"));
    EXPECT_TRUE(log.Has("qz_spumux() return FALSE!")) << log.Since();
    EXPECT_EQ(testsupport::readFile(temp / "menu0.mpg"), "this job's page");
    EXPECT_FALSE(fs::exists(temp / "mux.tmp"));
}

TEST_F(Build, ATitleButtonPastTheTitleListFailsWithItsOwnErrorBeforeAnythingChanges)
{
    CopyStreams(kNtsc43, temp);
    TLRlease(titles);
    titles = MakeTitles(2); // the store's three title buttons jump to titles 1, 2 and 3
    fs::remove(temp / "slide2.mpg");
    const std::string page = testsupport::readFile(temp / "menu0.mpg");
    LogWatch log;
    const Outcome out = Run(kNtsc43);
    EXPECT_EQ(out.result, MK_TITLE_BUTTONS);
    EXPECT_TRUE(log.Has("the menus hold 3 title buttons but the title list only 2 titles"))
        << log.Since();
    EXPECT_FALSE(log.Has("DVD Author ERROR CODE")) << "never left to dvdauthor";
    EXPECT_EQ(testsupport::readFile(temp / "menu0.mpg"), page) << "no menu was multiplexed";
    EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
}

TEST_F(Build, AToolThatOutrunsItsTimeLimitIsStoppedWithItsOwnWordsInTheLog)
{
    CopyStreams(kNtsc43, temp);
    // The menus pass through at once whatever the machine's load, so that
    // the limit meets dvdauthor, not spumux.
    StandInTool menus("spumux", "cat\n");
    StandInTool tool("dvdauthor");
    setenv("REEL_TOOL_TIME_LIMIT_MS", "1500", 1);
    LogWatch log;
    const auto begin = std::chrono::steady_clock::now();
    const Outcome out = Run(kNtsc43);
    const auto took = std::chrono::steady_clock::now() - begin;
    unsetenv("REEL_TOOL_TIME_LIMIT_MS");
    EXPECT_TRUE(tool.Started());
    EXPECT_EQ(out.result, MK_AUTHORING_FAILED);
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_TRUE(log.Has("VobSmith: stopped after 1 s, longer than its time limit.")) << log.Since();
    EXPECT_TRUE(log.Has("VobSmith: VobSmith: stopped by its caller")) << "the tool's own words";
    EXPECT_TRUE(log.Has("Make DVD failed with ERROR[22]"));
    EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return tool.Ended(); }, std::chrono::seconds(2)));
}

TEST_F(Build, AToolEndedByASignalFailsItsStepWithItsOwnWords)
{
    CopyStreams(kNtsc43, temp);
    StandInTool tool("dvdauthor", "kill -SEGV $$\n");
    LogWatch log;
    const Outcome out = Run(kNtsc43);
    EXPECT_EQ(out.result, MK_AUTHORING_FAILED);
    EXPECT_TRUE(log.Has("VobSmith: VobSmith: dvdauthor was ended by signal 11")) << log.Since();
    EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
}

// A system's temporary folder that takes no files (a read-only file system):
// the tool that cannot make its work folder there says so in the system's
// words, and the build's failure carries them, not a bare exit code.
TEST_F(Build, AToolThatCannotMakeItsWorkFolderSaysWhyInTheSystemsWords)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnReadOnlyDisk(dir.path());
    const char* saved = std::getenv("TMPDIR");
    const std::string oldTmp = saved ? saved : "";
    setenv("TMPDIR", testsupport::smallDisk().c_str(), 1);
    CopyStreams(kNtsc43, temp);
    const Outcome out = Run(kNtsc43);
    if (saved)
        setenv("TMPDIR", oldTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(out.result, MK_MENU_FAILED);
    EXPECT_NE(out.error.find("ButtonLoom ended with code 4:\nButtonLoom: cannot make a work folder in " +
                             testsupport::smallDisk().string() + ": Read-only file system"),
              std::string::npos)
        << out.error;
    EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
}

// A tool that says it succeeded and made nothing fails its step, naming what
// is missing; one that fails is told in its own last words. Nothing of the
// disc is left either way.
TEST_F(Build, AToolThatMakesNothingOrFailsIsToldInItsOwnWords)
{
    struct Case {
        const char* what;
        const char* tool;
        std::string script;
        int result;
        std::vector<std::string> words;
        // What the reader said about anything but the file at fault (its
        // start: no decryption library, no device) is not the failure's.
        std::vector<std::string> notSaid = {};
    } cases[] = {
        {"dvdauthor says yes and makes nothing", "dvdauthor", "exit 0\n", MK_NOTHING_MADE,
         {"dvdauthor ended without an error but made no VIDEO_TS.IFO in "}},
        {"spumux says yes and writes nothing", "spumux", "exit 0\n", MK_MENU_FAILED,
         {"ButtonLoom ended with code 5:", "ButtonLoom: spumux ended without an error but wrote nothing"}},
        // Half a stream is spumux's failure, not left for dvdauthor to find.
        {"spumux says yes and writes half a pack", "spumux", "/usr/bin/spumux \"$@\" | head -c 30000\n",
         MK_MENU_FAILED, {"spumux ended without an error but wrote 30000 bytes, a stream cut within a pack"}},
        {"spumux says yes and writes whole packs, too few", "spumux", "/usr/bin/spumux \"$@\" | head -c 4096\n",
         MK_MENU_FAILED, {"spumux ended without an error but wrote 2 packs, fewer than the "}},
        {"spumux says yes and writes no program stream", "spumux", "head -c \"$(wc -c)\" /dev/zero\n",
         MK_MENU_FAILED, {"spumux ended without an error but wrote no program stream: pack 1 of "}},
        // A disc read as a player reads it: dvdauthor said yes and made half.
        {"dvdauthor says yes and writes half a title VOB", "dvdauthor",
         "/usr/bin/dvdauthor \"$@\" || exit $?\nf=\"" + (dvd / "VIDEO_TS/VTS_01_1.VOB").string() +
             "\"\ntruncate -s $(( $(stat -c %s \"$f\") / 2 )) \"$f\"\n",
         MK_NOTHING_MADE, {"does not play: title set 1: cell ", " of the titles ends at sector ", "VTS_01_1.VOB"}},
        {"dvdauthor says yes and cuts an IFO", "dvdauthor",
         "/usr/bin/dvdauthor \"$@\" || exit $?\ntruncate -s 1000 \"" + (dvd / "VIDEO_TS/VTS_01_0.IFO").string() + "\"\n",
         MK_NOTHING_MADE,
         {"does not play: title set 1: VTS_01_0.IFO (1000 bytes) differs from its backup VTS_01_0.BUP ("}},
        {"dvdauthor says yes and cuts an IFO and its backup", "dvdauthor",
         "/usr/bin/dvdauthor \"$@\" || exit $?\ntruncate -s 1000 \"" + (dvd / "VIDEO_TS/VTS_01_0.IFO").string() +
             "\" \"" + (dvd / "VIDEO_TS/VTS_01_0.BUP").string() + "\"\n",
         MK_NOTHING_MADE,
         {"does not play: title set 1: VTS_01_0.IFO cannot be read (Invalid IFO for title 1 (VTS_01_0.IFO)"},
         {"css", "device name", "; ;", ".;"}},
        {"dvdauthor fails", "dvdauthor", "echo 'ERR:  Cannot write VTS_01_1.VOB: No space left on device' >&2\nexit 1\n",
         MK_AUTHORING_FAILED,
         {"VobSmith ended with code 5:", "ERR:  Cannot write VTS_01_1.VOB: No space left on device",
          "VobSmith: dvdauthor ended with code 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp);
        fs::remove_all(dvd);
        CopyStreams(kNtsc43, temp);
        StandInTool tool(c.tool, c.script);
        const Outcome out = Run(kNtsc43);
        EXPECT_TRUE(tool.Started());
        EXPECT_EQ(out.result, c.result);
        for (const std::string& word : c.words)
            EXPECT_NE(out.error.find(word), std::string::npos) << out.error;
        for (const std::string& word : c.notSaid)
            EXPECT_EQ(out.error.find(word), std::string::npos) << out.error;
        EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
        EXPECT_FALSE(fs::exists(dvd / "AUDIO_TS"));
    }
    // A build that succeeds tells no failure.
    fs::remove_all(temp);
    fs::remove_all(dvd);
    CopyStreams(kNtsc43, temp);
    const Outcome good = Run(kNtsc43);
    EXPECT_EQ(good.result, 0);
    EXPECT_EQ(good.error, "");
}

TEST(ToolTimeLimit, GrowsWithTheInput)
{
    unsetenv("REEL_TOOL_TIME_LIMIT_MS");
    EXPECT_EQ(forge::ToolTimeLimit(0), 60000u);
    EXPECT_EQ(forge::ToolTimeLimit(1), 62000u);
    EXPECT_EQ(forge::ToolTimeLimit(uint64_t(4700) << 20), 60000u + 4700u * 2000u);
}

// Two builds at once in two processes (this program, started again for one
// build each): each makes its own disc, the hand-over blocks never meet.
TEST(TwoProcesses, BuildTheirOwnDiscsAtTheSameTime)
{
    testsupport::TempDir dir;
    CopyStreams(kNtsc43, dir / "ntsc" / "work"); // the streams are made once, before the race
    CopyStreams(kPal169, dir / "pal" / "work");
    std::vector<std::unique_ptr<win::Process>> builds;
    for (const char* norm : {"ntsc", "pal"}) {
        setenv("REEL_CHILD_BUILD", (dir / norm).c_str(), 1);
        builds.push_back(std::make_unique<win::Process>());
        ASSERT_TRUE(builds.back()->Start({fs::read_symlink("/proc/self/exe").string(),
                                          "--gtest_filter=TwoProcesses.OneBuildOfTheRace"},
                                         (dir / (std::string(norm) + ".out")).string()));
    }
    unsetenv("REEL_CHILD_BUILD");
    for (auto& build : builds) {
        EXPECT_EQ(build->Wait(120000), WAIT_OBJECT_0);
        EXPECT_EQ(build->ExitCode(), 0);
    }
    const Disc ntsc = ReadDisc(dir / "ntsc" / "My DVD");
    const Disc pal = ReadDisc(dir / "pal" / "My DVD");
    EXPECT_EQ(ntsc.titles, 3) << testsupport::readFile(dir / "ntsc.out");
    EXPECT_EQ(pal.titles, 3) << testsupport::readFile(dir / "pal.out");
    EXPECT_EQ(ntsc.titlesetVideoFormat, 0);
    EXPECT_EQ(pal.titlesetVideoFormat, 1);
    EXPECT_EQ(ntsc.menus.size(), 2u);
    EXPECT_EQ(pal.menus.size(), 2u);
}

// One build of the race above; does nothing when run on its own.
TEST(TwoProcesses, OneBuildOfTheRace)
{
    const char* folder = std::getenv("REEL_CHILD_BUILD");
    if (!folder)
        GTEST_SKIP() << "started by BuildTheirOwnDiscsAtTheSameTime only";
    const fs::path base(folder);
    const Norm& norm = base.filename() == "pal" ? kPal169 : kNtsc43;
    HMENUDATA store = MakeTwoPageStore();
    TLHANDLE titles = MakeTitles(3);
    HWND window = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
    MKHANDLE forge = MKCreateDiscForge();
    MKRegisterMsgHwnd(forge, window);
    MKSetMenuData(forge, store);
    MKSetTitleList(forge, titles);
    MKSetTempPath(forge, U16(base / "work").c_str());
    MKSetDVDFolder(forge, U16(base / "My DVD").c_str());
    MKSetTVNorm(forge, norm.norm);
    MKSetAspect(forge, norm.aspect);
    MKSetResolution(forge, 720, norm.height);
    MKSetDVDType(forge, 1);
    ASSERT_EQ(MKMakeDVDStart(forge), 1);
    EXPECT_EQ(MKWait(forge, INFINITE), 0);
    EXPECT_EQ(MKGetResult(forge), 0);
    MKDestroyDiscForge(forge);
    DestroyWindow(window);
    MTReleaseMenuData(store);
    TLRlease(titles);
}

// ---- the exports themselves ----

TEST(DiscForgeExports, NullAndUnknownHandles)
{
    EXPECT_EQ(MKWait(nullptr, 0), -1);
    EXPECT_EQ(MKGetResult(nullptr), -1);
    EXPECT_EQ(MKMakeDVDStart(nullptr), 0);
    EXPECT_EQ(MKSetTempPath(nullptr, u"/tmp"), 0);
    EXPECT_EQ(MKDestroyDiscForge(nullptr), 0);
    EXPECT_EQ(MKAbort(nullptr), 0);
    EXPECT_EQ(MKPause(nullptr), -1);
    EXPECT_EQ(MKResume(nullptr), -1);
    int notAForge = 0;
    EXPECT_EQ(MKSetTVNorm(&notAForge, 1), 0);
    EXPECT_EQ(MKAbort(&notAForge), 0);
    EXPECT_EQ(MKWait(&notAForge, 0), -1);
}

TEST(DiscForgeExports, StartNeedsEveryInput)
{
    HMENUDATA store = MTCreateMenuData();
    TLHANDLE titles = MakeTitles(1);
    MKHANDLE forge = MKCreateDiscForge();
    EXPECT_EQ(MKWait(forge, INFINITE), 0) << "never started";
    EXPECT_EQ(MKGetResult(forge), -1);
    MKSetMenuData(forge, store);
    MKSetTitleList(forge, titles);
    MKSetTempPath(forge, u"/tmp");
    EXPECT_EQ(MKMakeDVDStart(forge), 0) << "no DVD folder";
    LogWatch log;
    MKSetDVDFolder(forge, nullptr);
    MKSetDVDFolder(forge, u"");
    EXPECT_TRUE(log.Has("SetDVDFolder : pointer == NULL."));
    EXPECT_TRUE(log.Has("SetDVDFolder : length == 0."));
    EXPECT_EQ(MKMakeDVDStart(forge), 0) << "a refused path leaves none set";
    MKDestroyDiscForge(forge);
    // The forge gave back its references: the creators' are the last.
    EXPECT_EQ(MTReleaseMenuData(store), 0);
    TLRlease(titles);
    EXPECT_EQ(TLGetTitleCount(titles), -1) << "the list is gone";
}

TEST(DiscForgeExports, SettersLogWhatTheyStore)
{
    MKHANDLE forge = MKCreateDiscForge();
    struct Line {
        int (*set)(MKHANDLE, DWORD);
        DWORD value;
        const char* logged; // null: nothing is logged
    };
    const Line lines[] = {
        {MKSetTVNorm, 1, "MKSetTVNorm: dwNorm = PAL"},
        {MKSetTVNorm, 2, "MKSetTVNorm: dwNorm = NTSC"},
        {MKSetTVNorm, 0, nullptr},
        {MKSetAspect, 2, "MKSetAspect: dwAspect = 4:3"},
        {MKSetAspect, 3, "MKSetAspect: dwAspect = 16:9"},
        {MKSetAspect, 5, "MKSetAspect: error"},
        {MKSetDVDType, 1, "MKSetDVDType: dwDVDType = Burn to DVD"},
        {MKSetDVDType, 2, "MKSetDVDType: dwDVDType = Create DVD Folder"},
        {MKSetDVDType, 3, "MKSetDVDType: dwDVDType = Create ISO File"},
        {MKSetDVDType, 7, nullptr},
    };
    for (const Line& line : lines) {
        LogWatch log;
        EXPECT_EQ(line.set(forge, line.value), 1);
        if (line.logged)
            EXPECT_TRUE(log.Has(line.logged)) << line.logged;
        else
            EXPECT_EQ(log.Since(), "") << line.value;
    }
    LogWatch log;
    MKSetResolution(forge, 720, 576);
    EXPECT_TRUE(log.Has("MKSetResolution: width = 720, height = 576"));
    MKDestroyDiscForge(forge);
}

} // namespace
} // namespace forgetest
