/*
 * Checks the source cache as a round trip: records are saved to an INI file, a new cache object
 * reads that file, and the records must come back unchanged. Hand-written text covers what the
 * reader accepts, and paths and failed writes are checked for staying inside the given folder and
 * leaving other files alone. Most cases pass a temporary documents folder directly. The one that
 * takes it from the user's home uses a fixture that redirects the environment and the main
 * settings and puts them back.
 */
#include "SourcesList.h"
#include "StreamInfo.h"

#include "SysConfigs.h"
#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Makes a record with values that are hard to write as text. The caller chooses the upper half of
// the time, up to the largest 32-bit value.
TSourceData Entry(const std::u16string& file, uint32_t high)
{
    TSourceData e;
    e.FileName = file;
    // "/films/b.mkv" becomes "b.mkv.jpg". For a name without a slash rfind gives npos, and adding
    // 1 wraps to 0, which takes the whole name.
    e.ThumbnailName = u"/home/u/.cache/Reelpress/thumbs/" + file.substr(file.rfind(u'/') + 1) + u".jpg";
    // The frame rate has no finite decimal form, and the four-byte code has its top bit set: one
    // tests the digits written, the other the sign.
    e.VideoInfo = QZVideoInfo{720, 480, 30000.0 / 1001.0, 2997, 16, 9, 0xFF323449, 12, 2};
    e.AudioInfo = QZAudioInfo{48000, 2, 16, 192000, 100.1, {}};
    AudioCapsFlags(e.AudioInfo) = int32_t(0xFFFFFFFF);
    e.LastWriteTime = FILETIME{0x89ABCDEF, high};
    return e;
}

void ExpectSame(const TSourceData& a, const TSourceData& b)
{
    EXPECT_EQ(a.FileName, b.FileName);
    EXPECT_EQ(a.ThumbnailName, b.ThumbnailName);
    // Byte by byte, so a double that is off in its last digit fails.
    EXPECT_EQ(std::memcmp(&a.VideoInfo, &b.VideoInfo, sizeof a.VideoInfo), 0);
    EXPECT_EQ(std::memcmp(&a.AudioInfo, &b.AudioInfo, sizeof a.AudioInfo), 0);
    EXPECT_EQ(a.LastWriteTime.dwLowDateTime, b.LastWriteTime.dwLowDateTime);
    EXPECT_EQ(a.LastWriteTime.dwHighDateTime, b.LastWriteTime.dwHighDateTime);
}

TEST(SourcesCache, AnEmptyListWritesJustTheSectionAndCount)
{
    TempDir docs;
    TFileSourcesList cache(docs.path(), u"");
    EXPECT_TRUE(cache.SaveAll({}));
    // The whole text is compared, so an extra key, blank line or other line ending would show.
    EXPECT_EQ(readFile(cache.Path()), "[SourcesFile]\nCount=0\n");
    EXPECT_EQ(cache.GetCount(), 0);
}

TEST(SourcesCache, EveryValueReadsBackAsWritten)
{
    TempDir docs;
    std::vector<TSourceData> entries = {Entry(u"/films/Été à Nice.mp4", 4294967295u),
                                        Entry(u"/films/b.mkv", 0x01D9ABCD)};
    // The second record gets a whole number and a third, so that short and endless fractions both
    // make the trip.
    entries[1].VideoInfo.frame_rate = 25;
    entries[1].AudioInfo.length = 1.0 / 3.0;
    {
        TFileSourcesList cache(docs.path(), u"Reelpress");
        ASSERT_TRUE(cache.SaveAll(entries));
    }
    const std::string text = readFile(docs.path() / "Reelpress" / "PlatterwiseSource.ini");
    // The line breaks on both sides make whole lines match, not the tail of a longer key or the
    // start of a longer value.
    EXPECT_NE(text.find("\nWidth0=720\n"), std::string::npos);
    EXPECT_NE(text.find("\nframe_rate0=29.97002997002997\n"), std::string::npos);
    // This code is written as a signed number: 0xFF323449 minus 2^32 is -13487031. The flags and
    // time halves below are written unsigned, so the same kind of bits looks different there.
    EXPECT_NE(text.find("\ndwFourCC0=-13487031\n"), std::string::npos);
    EXPECT_NE(text.find("\nAudiodwCapsFlag0=4294967295\n"), std::string::npos);
    EXPECT_NE(text.find("\ndwHighDateTime0=4294967295\n"), std::string::npos);

    TFileSourcesList cache(docs.path(), u"Reelpress"); // as at the next start
    ASSERT_EQ(cache.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TSourceData read;
        ASSERT_TRUE(cache.ReadItem(i, read));
        ExpectSame(read, entries[size_t(i)]);
    }
    // Outside the entries the record comes back all zero.
    for (int index : {2, -1}) {
        // Starts from a filled record, so that the zeros can only come from ReadItem() clearing
        // it.
        TSourceData read = entries[0];
        EXPECT_FALSE(cache.ReadItem(index, read));
        ExpectSame(read, TSourceData{});
    }

    // Saving again replaces everything.
    ASSERT_TRUE(cache.SaveAll({entries[1]}));
    EXPECT_EQ(cache.GetCount(), 1);
    TSourceData read;
    ASSERT_TRUE(cache.ReadItem(0, read));
    ExpectSame(read, entries[1]);
}

TEST(SourcesCache, NumbersOfEitherDecimalFormAndBadValues)
{
    TempDir docs;
    // The count must come from the right section, whose name and keys are found in any letter
    // case: 2, not the 9 above it.
    writeFile(docs / "PlatterwiseSource.ini",
              "[Other]\nCount=9\n"
              "[sourcesfile]\ncount=2\n"
              "FileName0=/v/a.avi\nframe_rate0=29,97\nlength0=12.5\nWidth0=abc\nHeight0= 480 \n"
              "dwLowDateTime0=-1\ndwHighDateTime0=4294967296\nAudiodwCapsFlag0=7x\n");
    TFileSourcesList cache(docs.path(), u"");
    ASSERT_EQ(cache.GetCount(), 2);
    TSourceData e;
    ASSERT_TRUE(cache.ReadItem(0, e));
    EXPECT_EQ(e.FileName, u"/v/a.avi");
    // A comma works as the decimal sign as well as a point.
    EXPECT_DOUBLE_EQ(e.VideoInfo.frame_rate, 29.97);
    EXPECT_DOUBLE_EQ(e.AudioInfo.length, 12.5);
    EXPECT_EQ(e.VideoInfo.width, 0);
    // Blanks around a number are ignored, but a value such as "abc" or "7x" is refused as a whole;
    // the latter does not read as 7.
    EXPECT_EQ(e.VideoInfo.height, 480);
    EXPECT_EQ(e.LastWriteTime.dwLowDateTime, 0xFFFFFFFFu); // a signed writer's form
    // The value is 2^32, one more than fits, and reads as zero instead of the largest number.
    EXPECT_EQ(e.LastWriteTime.dwHighDateTime, 0u);        // out of range
    EXPECT_EQ(AudioCapsFlags(e.AudioInfo), 0);
    // Entry 1 has no keys at all.
    ASSERT_TRUE(cache.ReadItem(1, e));
    ExpectSame(e, TSourceData{});
}

TEST(SourcesCache, TheFileStaysInsideTheDocumentsFolder)
{
    const std::filesystem::path docs = "/home/u/Documents";
    struct Case {
        const char16_t* name;
        const char* path;
    } cases[] = {
        {u"", "/home/u/Documents/PlatterwiseSource.ini"},
        {u"Reelpress Studio", "/home/u/Documents/Reelpress Studio/PlatterwiseSource.ini"},
        {u"Reelpress\\", "/home/u/Documents/Reelpress/PlatterwiseSource.ini"},
        {u"Reelpress/", "/home/u/Documents/Reelpress/PlatterwiseSource.ini"},
        {u"..", "/home/u/Documents/PlatterwiseSource.ini"},
        {u".", "/home/u/Documents/PlatterwiseSource.ini"},
        {u"../../etc", "/home/u/Documents/PlatterwiseSource.ini"},
        {u"/etc", "/home/u/Documents/PlatterwiseSource.ini"},
        {u"a\\..\\..", "/home/u/Documents/PlatterwiseSource.ini"},
    };
    // Only the path is computed, so these folders need not exist. A separator at the end is
    // dropped, and a backslash separates folders here as a slash does, which is why "a\..\.." is
    // refused as a path.
    for (const Case& c : cases)
        EXPECT_EQ(TFileSourcesList::CachePath(docs, c.name).string(), c.path) << win::ToUtf8(c.name);
}

// The documents folder of a home made for the test, and the main settings.
class SourcesCacheAtHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* v = std::getenv(name);
            // The value is copied at once because setenv may invalidate the pointer from getenv.
            // An empty optional stands for a variable that was not set, as distinct from one set
            // to nothing.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", home_.path().c_str(), 1);
        // Otherwise a setting of the user running this could lead the search away from the
        // temporary home.
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::create_directory(home_ / "Documents");
        // Has to be saved before Init() points the settings at the temporary file.
        savedConfig_ = SysConfig.FileName;
        SysConfig.Init(win::ToUtf16((home_ / "Reelpress.ini").string()));
    }
    void TearDown() override
    {
        SysConfig.FileName = savedConfig_;
        // A variable that was not set before is removed again, not left behind empty.
        for (auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

    TempDir home_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
    std::u16string savedConfig_;
};

TEST_F(SourcesCacheAtHome, TheFolderNamedInTheSettingsIsMade)
{
    // The constructor reads the name, so it must be in the settings before the cache is made.
    SysConfig.WriteString(u"System", u"name", u"Reelpress");
    TFileSourcesList cache;
    EXPECT_EQ(cache.Path(), home_ / "Documents" / "Reelpress" / "PlatterwiseSource.ini");
    EXPECT_TRUE(std::filesystem::is_directory(home_ / "Documents" / "Reelpress"));
    EXPECT_TRUE(cache.SaveAll({Entry(u"/v/a.mp4", 1)}));

    SysConfig.WriteString(u"System", u"name", u"");
    TFileSourcesList direct;
    EXPECT_EQ(direct.Path(), home_ / "Documents" / "PlatterwiseSource.ini");
    // The entry saved above lies in the other file, in the named folder, and does not appear here.
    EXPECT_EQ(direct.GetCount(), 0);
}

TEST(SourcesCache, AFailedWriteIsReportedNotRaised)
{
    TempDir docs;
    TFileSourcesList cache(docs.path(), u"Reelpress");
    ASSERT_TRUE(cache.SaveAll({Entry(u"/v/a.mp4", 1)}));
    // The folder goes away and a file takes its name: nothing can be written there.
    std::filesystem::remove_all(docs / "Reelpress");
    // A plain file now stands where the folder should be, so neither making the folder nor writing
    // below it can succeed.
    writeFile(docs / "Reelpress", "not a folder");
    EXPECT_FALSE(cache.SaveAll({Entry(u"/v/b.mp4", 2)}));
    EXPECT_EQ(readFile(docs / "Reelpress"), "not a folder");
}

TEST(SourcesCache, NamesWithLineBreaksAreLeftOut)
{
    TempDir docs;
    TFileSourcesList cache(docs.path(), u"");
    // Written as it is, the first name would break into two lines, the second being
    // "Count=50.mp4", a false key in the section. The entry is dropped and the rest close up:
    // b.mp4 becomes entry 0 and the count is 1.
    ASSERT_TRUE(cache.SaveAll({Entry(u"/v/a\nCount=50.mp4", 1), Entry(u"/v/b.mp4", 2)}));
    ASSERT_EQ(cache.GetCount(), 1);
    TSourceData e;
    ASSERT_TRUE(cache.ReadItem(0, e));
    EXPECT_EQ(e.FileName, u"/v/b.mp4");
}

} // namespace
