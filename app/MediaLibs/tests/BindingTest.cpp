#include "IfoProbeLib.h"
#include "LibraryBinding.h"
#include "QZLogFile.h"

#include "DvdFixture.h"
#include "WideFileUtils.h"
#include "WinText.h"
#include "TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class TMissingLib : public TLibraryBinding {
public:
    TMissingLib() : TLibraryBinding("libNoSuchReelLibrary.so") {}
    void (*Entry)() = nullptr;

protected:
    void BindEntries() override { Bind(Entry, "Entry"); }
    void ClearEntries() override { Entry = nullptr; }
};

TEST(LibraryBinding, AMissingLibraryRaisesTheLoadErrorAndStaysUnloaded)
{
    TMissingLib lib;
    try {
        lib.Load();
        FAIL() << "no error raised";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), 126u);
        EXPECT_EQ(e.Message(), "System Error.  Code: 126.\r\nThe specified module could not be found.\r\n"
                               "libNoSuchReelLibrary.so");
    }
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.Entry, nullptr);
}

TEST(LibraryBinding, LoadedOnceAndUnloadedWhole)
{
    TIfoProbeLib lib;
    EXPECT_TRUE(lib.Load());
    EXPECT_NE(lib.Open, nullptr);
    EXPECT_TRUE(lib.Load()); // a second load keeps the first
    lib.Unload();
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.Open, nullptr);
}

TEST(DVDIFOInfo, TrackListsAndTitleIdentifiers)
{
    ASSERT_FALSE(disctest::DvdFolder().empty());
    TDVDIFOInfo dvd(win::ToUtf16(disctest::DvdFolder().string()));
    ASSERT_NE(dvd.Handle(), nullptr);
    TTrackList list = {{u"stale", 9}, {u"stale", 10}};
    EXPECT_EQ(dvd.GetSubtitleList(0, list), 0);
    EXPECT_TRUE(list.empty()); // cleared even though it held lines
    EXPECT_EQ(dvd.GetAudioTrackList(0, list), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].second, 0x80);
    MediaFileInfo* info = dvd.GetFileInfo();
    EXPECT_EQ(TDVDIFOInfo::GetTitleId(info, 1), 2);
    EXPECT_EQ(TDVDIFOInfo::GetTitleId(info, info->titleCount), 0);
    EXPECT_EQ(TDVDIFOInfo::GetTitleId(nullptr, 0), 0);

    TDVDIFOInfo none(u"/no/such/dvd");
    EXPECT_EQ(none.Handle(), nullptr);
    EXPECT_EQ(none.GetTitleCount(), 0);
}

// Another instance holding a log file: flock is what the platform's sharing
// rules use, so a descriptor of our own stands in for it.
int Hold(const std::string& path, int lock = LOCK_EX)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_EQ(flock(fd, lock | LOCK_NB), 0);
    return fd;
}

// A plain name lies in "Log" beside the program; the program itself names a
// full path in the user's state folder, and a second copy must not write
// into the file the first one holds there either.
TEST(LogSetUp, NumberedNamesWhileEarlierLogsAreHeld)
{
    std::u16string folder, besideProgram;
    BuildAppSubPath(u"Log", u"SetUpTest.txt", folder, besideProgram);
    const testsupport::TempDir state;
    const std::u16string fullPath = win::ToUtf16((state / "SetUpTest.txt").string());
    const struct {
        std::u16string name, held, numbered;
    } cases[] = {
        {u"SetUpTest.txt", besideProgram, u"SetUpTest"},
        {fullPath, fullPath, fullPath.substr(0, fullPath.size() - 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(win::ToUtf8(c.name));
        int first = Hold(win::ToUtf8(c.held));
        EXPECT_EQ(InitLog(c.name, -1, 0, 0), c.numbered + u"(1).txt");
        // The log now holds that one itself, as a running instance would.
        EXPECT_EQ(InitLog(c.name, -1, 0, 0), c.numbered + u"(2).txt");
        close(first);
    }
    EXPECT_EQ(InitLog(u"NoExtension", -1, 0, 0), u"NoExtension");
    // Only this test's logs go: the folder beside the program is every test
    // program's, and others may be writing theirs into it now.
    std::u16string path;
    for (const char16_t* made : {u"SetUpTest.txt", u"SetUpTest(1).txt", u"SetUpTest(2).txt", u"NoExtension"}) {
        BuildAppSubPath(u"Log", made, folder, path);
        std::filesystem::remove(win::ToUtf8(path));
    }
    std::error_code ec;
    std::filesystem::remove(win::ToUtf8(folder), ec);
}

// Two copies starting at the same moment: the other one has the file open
// (for its own look at it) when this one opens it, so this one cannot hold
// it, and takes the next name instead of sharing a file it does not hold.
// Each copy's lines go into a log of its own.
TEST(LogSetUp, AFileAnotherCopyOpensAtTheSameMomentIsPassedOver)
{
    const testsupport::TempDir state;
    const std::string log = (state / "Log.txt").string();
    const int other = Hold(log, LOCK_SH);
    EXPECT_EQ(InitLog(win::ToUtf16(log), -1, 0, 0), win::ToUtf16((state / "Log(1).txt").string()));
    WriteLog("the second copy's line");
    close(other);
    EXPECT_EQ(testsupport::readFile(log), "");
    EXPECT_NE(testsupport::readFile(state / "Log(1).txt").find("the second copy's line"), std::string::npos);
}

} // namespace
