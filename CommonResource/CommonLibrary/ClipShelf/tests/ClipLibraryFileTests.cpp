// The clip library file: its form, values read back as written, and loading
// and saving that lose nothing.
#include "ClipShelf.h"

#include "TestSupport.h"
#include "WinText.h"
#include "XmlHelper.h"

#include <cmath>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::u16string U(const std::string& s) { return win::ToUtf16(s); }

// Skips the two bytes of the byte-order mark and joins the rest low byte first, so 3C 00 becomes
// "<". The casts to uint8_t keep bytes above 0x7F from being sign-extended into the high half.
std::u16string ReadUtf16(const fs::path& path)
{
    std::string bytes = testsupport::readFile(path);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return text;
}

// Leaving out the audio or video part makes the item incomplete for the loader. The file name goes
// in unescaped, which lets the hostile cases plant raw bytes. The blank in "30, 40" checks that
// blanks before a number are skipped.
std::string Item(const std::string& file, bool withAudio = true, bool withVideo = true)
{
    std::string xml = "<TVideoFileInfo><FileName>" + file + "</FileName><ThumbName>/t/" + file +
                      ".bmp</ThumbName><ChangeTime>30, 40</ChangeTime>";
    if (withAudio)
        xml += "<QZAudioInfo><sample_rate>44100</sample_rate><channels>2</channels><bitspersample>16"
               "</bitspersample><bytespersecond>176400</bytespersecond><length>61500</length></QZAudioInfo>";
    if (withVideo)
        xml += "<QZVideoInfo><width>640</width><height>360</height><frame_rate>299700300</frame_rate>"
               "<total_frames>1843</total_frames></QZVideoInfo>";
    return xml + "</TVideoFileInfo>";
}

// Gives each test a fresh shelf and a temporary folder of its own, so no list or file carries over
// from one test to another.
class ClipLibraryFileTest : public ::testing::Test {
protected:
    void SetUp() override { shelf = VLCreateClipShelf(); }
    void TearDown() override { VLDestroyClipShelf(shelf); }

    std::u16string Path(const std::string& name) { return U((dir / name).string()); }
    // Writes a library around the given items and returns its path, ready to pass to VLLoadXml.
    // The same name overwrites the earlier file, which the table-driven test relies on. The
    // declaration names no encoding, so the bytes are read as UTF-8.
    std::u16string Write(const std::string& name, const std::string& items, const char* version = "1.0")
    {
        testsupport::writeFile(dir / name,
                               std::string("<?xml version=\"1.0\"?><TVideoFileMgr version=\"") + version + "\">" +
                                   items + "</TVideoFileMgr>");
        return Path(name);
    }
    int AddItem(const std::string& path, double length, double fps)
    {
        int index = VLInsertVideoItem(shelf, U(path).c_str(), -1);
        // Filled by position, so the order must match the structure's fields. The byte rate agrees
        // with the rest: 48000 samples * 2 channels * 2 bytes = 192000.
        QZAudioInfo audio{48000, 2, 16, 192000, length, {0, 0}};
        QZVideoInfo video{720, 480, fps, 900, 0, 0, 0, 0, 0};
        VLSetAudioInfo(shelf, index, &audio);
        VLSetVideoInfo(shelf, index, &video);
        return index;
    }
    // For an existing index only, because a refused call leaves the buffer unset. A path of more
    // than 510 units comes back as an empty text.
    std::string FilePath(int index)
    {
        WCHAR buffer[512];
        VLGetFilePath(shelf, index, buffer, 511);
        return win::ToUtf8(buffer);
    }

    TempDir dir;
    ClipShelf* shelf = nullptr;
};

TEST_F(ClipLibraryFileTest, ItemsReadBackAsWritten)
{
    // The accented letters and the ampersand test encoding and escaping together, and the length
    // has more decimals than the file keeps.
    int a = AddItem("/v/\xC3\xA9t\xC3\xA9 & co.mpg", 12.3456, 25.0);
    VLSetThumbnailName(shelf, a, u"/t/a.bmp");
    VLSetVideoChangeTime(shelf, a, 0x89ABCDEF, 0x01D2A3B4);
    AddItem("/v/b.mp4", 1.001, 30000.0 / 1001.0);
    AddItem("/v/c.mkv", 3600.25, 240.0);
    ASSERT_EQ(VLSaveXml(shelf, Path("lib.xml").c_str()), 1);

    std::u16string text = ReadUtf16(dir / "lib.xml");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
    // declaration and root on one line, then one more tab per level.
    EXPECT_EQ(text.rfind(u"<?xml version='1.0' encoding='UTF-16'?><TVideoFileMgr version=\"1.0\">\r\n\t<TVideoFileInfo>"
                         u"\r\n\t\t<FileName>",
                         0),
              0u)
        << win::ToUtf8(text.substr(0, 200));
    // Change time is high word first: 0x01D2A3B4 is 30581684 and 0x89ABCDEF is 2309737967. The
    // length 12.3456 s rounds to 12346 ms, and 30000/1001 frames per second to 299700300. The
    // 2400000000 for 240 frames per second fits 32 bits only without a sign.
    for (const char16_t* fragment : {u"<ChangeTime>30581684,2309737967</ChangeTime>", u"<length>12346</length>",
                                  u"<frame_rate>250000000</frame_rate>", u"<length>1001</length>",
                                  u"<frame_rate>299700300</frame_rate>", u"<frame_rate>2400000000</frame_rate>",
                                  u"<ThumbName>/t/a.bmp</ThumbName>", u"&amp; co.mpg"})
        EXPECT_NE(text.find(fragment), std::u16string::npos) << win::ToUtf8(fragment);

    ClipShelf* loaded = VLCreateClipShelf();
    ASSERT_EQ(VLLoadXml(loaded, Path("lib.xml").c_str()), 1);
    ASSERT_EQ(VLGetVideoCount(loaded), 3);
    // The values as the file can hold them, not as they were set: 12.3456 returns as 12.346 and
    // 30000/1001 as 29.97003.
    struct Expect {
        double length, fps;
    } expected[] = {{12.346, 25.0}, {1.001, 29.97003}, {3600.25, 240.0}};
    for (int i = 0; i < 3; ++i) {
        QZAudioInfo audio{};
        QZVideoInfo video{};
        VLGetAudioInfo(loaded, i, &audio);
        VLGetVideoInfo(loaded, i, &video);
        EXPECT_DOUBLE_EQ(audio.length, expected[i].length);
        EXPECT_DOUBLE_EQ(video.frame_rate, expected[i].fps);
        EXPECT_EQ(audio.sample_rate, 48000);
        EXPECT_EQ(audio.bytespersecond, 192000);
        EXPECT_EQ(video.width, 720);
        EXPECT_EQ(video.total_frames, 900);
    }
    WCHAR buffer[512];
    VLGetFilePath(loaded, 0, buffer, 511);
    EXPECT_EQ(win::ToUtf8(buffer), "/v/\xC3\xA9t\xC3\xA9 & co.mpg");
    DWORD low = 0, high = 0;
    VLGetVideoChangeTime(loaded, 0, &low, &high);
    EXPECT_EQ(low, 0x89ABCDEFu);
    EXPECT_EQ(high, 0x01D2A3B4u);
    VLDestroyClipShelf(loaded);
}

TEST_F(ClipLibraryFileTest, AFileWrittenByHandIsRead)
{
    ASSERT_EQ(VLLoadXml(shelf, Write("lib.xml", Item("a.mpg") + Item("b.mpg")).c_str()), 1);
    ASSERT_EQ(VLGetVideoCount(shelf), 2);
    EXPECT_EQ(FilePath(1), "b.mpg");
    QZAudioInfo audio{};
    QZVideoInfo video{};
    VLGetAudioInfo(shelf, 0, &audio);
    VLGetVideoInfo(shelf, 0, &video);
    EXPECT_EQ(audio.sample_rate, 44100);
    EXPECT_DOUBLE_EQ(audio.length, 61.5);
    EXPECT_EQ(video.height, 360);
    EXPECT_DOUBLE_EQ(video.frame_rate, 29.97003);
    EXPECT_EQ(video.total_frames, 1843);
    DWORD low = 0, high = 0;
    VLGetVideoChangeTime(shelf, 0, &low, &high);
    EXPECT_EQ(high, 30u);
    EXPECT_EQ(low, 40u);
}

// An incomplete item is reported and left out; the items after it are still read.
TEST_F(ClipLibraryFileTest, AnIncompleteItemDoesNotCostTheItemsAfterIt)
{
    // b.mpg lacks its video part and d.mpg its audio part. The load returns 0 and still keeps the
    // three complete items in file order.
    EXPECT_EQ(VLLoadXml(shelf, Write("lib.xml", Item("a.mpg") + Item("b.mpg", true, false) + Item("c.mpg") +
                                                   Item("d.mpg", false, true) + Item("e.mpg")).c_str()),
              0);
    ASSERT_EQ(VLGetVideoCount(shelf), 3);
    EXPECT_EQ(FilePath(0), "a.mpg");
    EXPECT_EQ(FilePath(1), "c.mpg");
    EXPECT_EQ(FilePath(2), "e.mpg");
}

// The item with one element's text replaced.
std::string WithValue(std::string item, const std::string& element, const std::string& value)
{
    // The 2 stands for the angle brackets around the name. In "<width>640</width>" start is 0 + 5
    // + 2 = 7 and end is 10, so just "640" is replaced. The element must be present in the item,
    // without attributes.
    size_t start = item.find("<" + element + ">") + element.size() + 2;
    size_t end = item.find("</" + element + ">", start);
    return item.replace(start, end - start, value);
}

// A file that is not a clip library, or not one this system can read, is
// refused and the list that was loaded stays; a legacy code page reads right.
void CheckHostileLibraries(const fs::path& dir)
{
    const std::string head = "<?xml version=\"1.0\"?><TVideoFileMgr version=\"1.0\">";
    const std::string whole = head + Item("a.mpg") + "</TVideoFileMgr>";
    // The truncated case loses 30 characters, which cuts into the item's own end tag and leaves
    // "</T". A lone 0xE9 is not valid UTF-8, so the file without a declared encoding is refused,
    // while the same byte under windows-1252 reads as the accented letter.
    const struct {
        const char* name;
        std::string content;
        const char* path; // the file's one item, null when refused
    } cases[] = {
        {"nested 200000 deep", head + "<TVideoFileInfo>" + testsupport::nestedElements("FileName", 200000) +
                                   "</TVideoFileInfo></TVideoFileMgr>", nullptr},
        {"nested in a file name", head + WithValue(Item("a.mpg"), "FileName", testsupport::nestedElements("b", 5000)) +
                                      "</TVideoFileMgr>", nullptr},
        {"other version", "<TVideoFileMgr version=\"2.0\">" + Item("a.mpg") + "</TVideoFileMgr>", nullptr},
        {"no version", "<TVideoFileMgr>" + Item("a.mpg") + "</TVideoFileMgr>", nullptr},
        {"wrong root", "<Library version=\"1.0\">" + Item("a.mpg") + "</Library>", nullptr},
        {"truncated", whole.substr(0, whole.size() - 30), nullptr},
        {"undecodable bytes", head + Item("caf\xE9.mpg") + "</TVideoFileMgr>", nullptr},
        {"windows-1252 file name",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><TVideoFileMgr version=\"1.0\">" + Item("caf\xE9.mpg") +
             "</TVideoFileMgr>", "caf\xC3\xA9.mpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function makes its own shelf and does not use the fixture's, so it needs nothing but
        // a folder and can also run inside runOnSmallStack.
        ClipShelf* shelf = VLCreateClipShelf();
        const std::u16string kept = U((dir / "kept.xml").string());
        // Two items are loaded first so that the outcomes differ: a refused file must leave both,
        // and an accepted one must replace them with its single item.
        testsupport::writeFile(dir / "kept.xml", head + Item("old1.mpg") + Item("old2.mpg") + "</TVideoFileMgr>");
        ASSERT_EQ(VLLoadXml(shelf, kept.c_str()), 1);
        testsupport::writeFile(dir / "case.xml", c.content);
        EXPECT_EQ(VLLoadXml(shelf, U((dir / "case.xml").string()).c_str()), c.path ? 1 : 0);
        WCHAR buffer[512];
        if (c.path) {
            ASSERT_EQ(VLGetVideoCount(shelf), 1);
            VLGetFilePath(shelf, 0, buffer, 511);
            EXPECT_EQ(win::ToUtf8(buffer), c.path);
        } else {
            ASSERT_EQ(VLGetVideoCount(shelf), 2);
            // The second item is checked because the case files hold at most one, so finding it
            // shows that the old list survived whole.
            VLGetFilePath(shelf, 1, buffer, 511);
            EXPECT_EQ(win::ToUtf8(buffer), "old2.mpg");
        }
        VLDestroyClipShelf(shelf);
    }
}

TEST_F(ClipLibraryFileTest, AHostileFileIsRefusedAndTheListKept)
{
    CheckHostileLibraries(dir.path());
    // A missing file, a null path and a null handle must all come back as 0 and not crash.
    EXPECT_EQ(VLLoadXml(shelf, Path("missing.xml").c_str()), 0);
    EXPECT_EQ(VLLoadXml(shelf, nullptr), 0);
    EXPECT_EQ(VLLoadXml(nullptr, Path("missing.xml").c_str()), 0);
    EXPECT_EQ(VLSaveXml(shelf, nullptr), 0);
}

// Repeats the cases with little stack, where a reader that called itself once per level would run
// out on the element nested 200000 deep.
TEST_F(ClipLibraryFileTest, AHostileFileIsRefusedOnASmallStack)
{
    testsupport::runOnSmallStack([&] { CheckHostileLibraries(dir.path()); });
}

// Numbers no source can have are not cut down to size: their item is left
// out like an incomplete one. The largest sane values still read.
TEST_F(ClipLibraryFileTest, AnItemWithAbsurdNumbersIsLeftOut)
{
    // Most limits are tried on the last value allowed and the first one refused: 10000000000 is
    // 1000 frames per second times ten million, and 864000000 is ten days in milliseconds.
    // 4611686018427387904 is 2^62, where the digit scanner stops counting, and the 23-digit height
    // ends at that cap too, so it is refused instead of wrapping round to a small number.
    const struct {
        const char* element;
        const char* value;
        bool read;
    } cases[] = {
        {"frame_rate", "4611686018427387904", false}, {"frame_rate", "10000000001", false},
        {"frame_rate", "10000000000", true},          {"frame_rate", "-250000000", false},
        {"width", "16385", false},                    {"width", "16384", true},
        {"height", "-1", false},                      {"height", "99999999999999999999999", false},
        {"total_frames", "2147483648", false},        {"total_frames", "2147483647", true},
        {"length", "864000001", false},               {"length", "864000000", true},
        {"sample_rate", "1000001", false},            {"channels", "256", false},
        {"bitspersample", "65", false},               {"bytespersecond", "-176400", false},
        {"ChangeTime", "4294967296,0", false},        {"ChangeTime", "30,-1", false},
        {"ChangeTime", "4294967295,4294967295", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.value);
        // The changed item stands between two good ones. If it is read, index 1 is b.mpg; if it is
        // left out, c.mpg moves up to index 1, which also shows that reading went on after it.
        EXPECT_EQ(VLLoadXml(shelf, Write("lib.xml", Item("a.mpg") + WithValue(Item("b.mpg"), c.element, c.value) +
                                                        Item("c.mpg")).c_str()),
                  c.read ? 1 : 0);
        ASSERT_EQ(VLGetVideoCount(shelf), c.read ? 3 : 2);
        EXPECT_EQ(FilePath(1), c.read ? "b.mpg" : "c.mpg");
    }
    // The table checks only that the item is kept; this checks its value. 10000000000 does not fit
    // 32 bits, so the number must stay wide until it is divided down to 1000.
    ASSERT_EQ(VLLoadXml(shelf, Write("lib.xml", WithValue(Item("a.mpg"), "frame_rate", "10000000000")).c_str()), 1);
    QZVideoInfo video{};
    VLGetVideoInfo(shelf, 0, &video);
    EXPECT_DOUBLE_EQ(video.frame_rate, 1000.0);
}

TEST_F(ClipLibraryFileTest, AnEmptyLibraryRoundTrips)
{
    ASSERT_EQ(VLSaveXml(shelf, Path("empty.xml").c_str()), 1);
    // Put in after the save, so that the count of 0 below can come only from the load replacing
    // the list.
    VLInsertVideoItem(shelf, u"x", -1);
    EXPECT_EQ(VLLoadXml(shelf, Path("empty.xml").c_str()), 1);
    EXPECT_EQ(VLGetVideoCount(shelf), 0);
}

// A save that cannot be completed leaves the library file that was there.
TEST_F(ClipLibraryFileTest, AFailedSaveKeepsTheOldFile)
{
    // Fifty items take far more than the 4096 bytes allowed below, so the save fails partway
    // through writing and not at opening the file.
    for (int i = 0; i < 50; ++i)
        AddItem("/videos/a-rather-long-folder-name/clip" + std::to_string(i) + ".mpg", 1.0, 25.0);
    ASSERT_EQ(VLSaveXml(shelf, Path("lib.xml").c_str()), 1);
    std::string before = testsupport::readFile(dir / "lib.xml");
    // Makes the list differ from the saved file, so a save that went through would show in the
    // comparison with before.
    AddItem("/v/new.mpg", 2.0, 25.0);

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. It must
    // be ignored before the limit drops, so that the write returns an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    // Only the soft limit is lowered; a process may raise it again up to the hard limit without
    // special rights.
    lowered.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &lowered);
    BOOL result = VLSaveXml(shelf, Path("lib.xml").c_str());
    // Restored before any check runs, and the limit before the signal, so that neither a failing
    // check nor a later write meets the lowered limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(testsupport::readFile(dir / "lib.xml"), before);
    // One entry in the folder means that lib.xml is alone and the failed save left no temporary
    // file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(VLSaveXml(shelf, Path("no/folder/lib.xml").c_str()), 0);
}

} // namespace

namespace {

// The file as the indenting XML writer makes it, element by element.
void WriteWithXmlWriter(ClipShelf* shelf, const fs::path& path)
{
    XMLMakeEx writer;
    XmlNode* root = writer.CreateElement(nullptr, u"TVideoFileMgr");
    writer.SetAttribute(root, u"version", u"1.0");
    for (int i = 0; i < VLGetVideoCount(shelf); ++i) {
        WCHAR file[512], thumb[512];
        VLGetFilePath(shelf, i, file, 511);
        // Capacity 511 stays within the 512 units of the array, which matters because this call
        // fills the buffer up to the capacity given.
        VLGetThumbnailName(shelf, i, thumb, 511);
        QZAudioInfo audio{};
        QZVideoInfo video{};
        DWORD low = 0, high = 0;
        VLGetAudioInfo(shelf, i, &audio);
        VLGetVideoInfo(shelf, i, &video);
        VLGetVideoChangeTime(shelf, i, &low, &high);
        XmlNode* item = writer.CreateElement(root, u"TVideoFileInfo");
        writer.AddTextElement(item, u"FileName", file);
        writer.AddTextElement(item, u"ThumbName", thumb);
        writer.AddTextElement(item, u"ChangeTime", win::Format("%u,%u", high, low).c_str());
        XmlNode* a = writer.CreateElement(item, u"QZAudioInfo");
        writer.AddTextElement(a, u"sample_rate", win::Format("%d", audio.sample_rate).c_str());
        writer.AddTextElement(a, u"channels", win::Format("%d", audio.channels).c_str());
        writer.AddTextElement(a, u"bitspersample", win::Format("%d", audio.bitspersample).c_str());
        writer.AddTextElement(a, u"bytespersecond", win::Format("%d", audio.bytespersecond).c_str());
        // Rounds to the nearest whole number as the saving code does; cutting off the decimals
        // would turn 12.3456 s into 12345 instead of 12346.
        writer.AddTextElement(a, u"length", win::Format("%u", unsigned(std::llround(audio.length * 1000))).c_str());
        writer.CloseElement(a);
        XmlNode* v = writer.CreateElement(item, u"QZVideoInfo");
        writer.AddTextElement(v, u"width", win::Format("%d", video.width).c_str());
        writer.AddTextElement(v, u"height", win::Format("%d", video.height).c_str());
        writer.AddTextElement(v, u"frame_rate", win::Format("%u", unsigned(std::llround(video.frame_rate * 1e7))).c_str());
        writer.AddTextElement(v, u"total_frames", win::Format("%d", video.total_frames).c_str());
        writer.CloseElement(v);
        writer.CloseElement(item);
    }
    writer.CloseElement(root);
    writer.Save(U(path.string()).c_str());
}

TEST_F(ClipLibraryFileTest, TheFileIsWhatTheXmlWriterMakesOfTheLibrary)
{
    // The empty library is compared on its own because its root is written as an empty element, a
    // separate path in the saving code.
    ASSERT_EQ(VLSaveXml(shelf, Path("empty.xml").c_str()), 1);
    WriteWithXmlWriter(shelf, dir / "empty-reference.xml");
    EXPECT_EQ(testsupport::readFile(dir / "empty.xml"), testsupport::readFile(dir / "empty-reference.xml"));

    // Covers the branches of the escaping: markup characters, quotes that stay as they are, tab
    // and line break written raw, 0x01 and 0x1F as "&#01;" and "&#31;", and a last symbol that
    // takes two UTF-16 units. With no thumbnail set, this item also yields an empty ThumbName
    // element.
    AddItem("/v/a & b <c> \"d\" 'e'\tf\r\ng\x01h\x1F \xE2\x82\xAC \xF0\x9F\x8E\xAC.mpg", 12.3456, 25.0);
    int second = AddItem("/v/plain.mpg", 0.0, 0.0);
    VLSetThumbnailName(shelf, second, u"/t/plain.bmp");
    // The largest low word would print as -1 if it were formatted with a sign.
    VLSetVideoChangeTime(shelf, second, 0xFFFFFFFFu, 7);
    ASSERT_EQ(VLSaveXml(shelf, Path("lib.xml").c_str()), 1);
    WriteWithXmlWriter(shelf, dir / "reference.xml");
    EXPECT_EQ(testsupport::readFile(dir / "lib.xml"), testsupport::readFile(dir / "reference.xml"));

    ClipShelf* loaded = VLCreateClipShelf();
    ASSERT_EQ(VLLoadXml(loaded, Path("lib.xml").c_str()), 1);
    WCHAR buffer[512];
    VLGetFilePath(loaded, 0, buffer, 511);
    // The path returns with "\n" where "\r\n" was saved, because an XML reader turns raw line ends
    // into a single line feed. The control characters come back unchanged.
    EXPECT_EQ(win::ToUtf8(buffer), "/v/a & b <c> \"d\" 'e'\tf\ng\x01h\x1F \xE2\x82\xAC \xF0\x9F\x8E\xAC.mpg");
    VLDestroyClipShelf(loaded);
}

} // namespace
