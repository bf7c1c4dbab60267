// The clip library: items, their order, the text getters, and the library
// file with its value forms and its failure handling.
#include "ClipShelf.h"

#include "TestSupport.h"
#include "WinText.h"

#include <cstring>
#include <climits>
#include <gtest/gtest.h>

namespace {

std::u16string U(const std::string& s) { return win::ToUtf16(s); }

class ClipShelfTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with an empty shelf
    // and no test depends on what another left behind.
    void SetUp() override { shelf = VLCreateClipShelf(); }
    void TearDown() override { VLDestroyClipShelf(shelf); }

    // Appends in the order given, because position -1 means the end. The returned index is
    // dropped, so a failed insertion shows up only later, in Paths() or in a count.
    void Add(std::initializer_list<const char*> paths)
    {
        for (const char* p : paths)
            VLInsertVideoItem(shelf, U(p).c_str(), -1);
    }
    // Joins the paths in shelf order with commas, so that one string comparison checks content,
    // order and count together. An empty shelf gives an empty string.
    std::string Paths()
    {
        std::string out;
        for (int i = 0; i < VLGetVideoCount(shelf); ++i) {
            WCHAR buffer[512];
            VLGetFilePath(shelf, i, buffer, 511);
            out += (i ? "," : "") + win::ToUtf8(buffer);
        }
        return out;
    }
    ClipShelf* shelf = nullptr;
};

TEST_F(ClipShelfTest, InsertingAndRemoving)
{
    Add({"A", "B"});
    // With two items, position 2 is refused although it is just past the end; appending takes -1.
    // A successful insertion returns the new item's index, hence 2 on the next line.
    EXPECT_EQ(VLInsertVideoItem(shelf, u"C", 2), -1);
    EXPECT_EQ(VLInsertVideoItem(shelf, u"C", -1), 2);
    EXPECT_EQ(VLInsertVideoItem(shelf, u"Z", 0), 0);
    EXPECT_EQ(VLInsertVideoItem(shelf, u"Y", -2), -1);
    EXPECT_EQ(VLInsertVideoItem(shelf, nullptr, -1), -1);
    EXPECT_EQ(Paths(), "Z,A,B,C");
    EXPECT_EQ(VLRemoveVideoItem(shelf, 1), 1);
    // The previous removal left three items, so index 3 is now out of range and the list must stay
    // as it was.
    EXPECT_EQ(VLRemoveVideoItem(shelf, 3), 0);
    EXPECT_EQ(Paths(), "Z,B,C");
    // Index -1 clears the whole shelf, and doing so again on an empty shelf still counts as
    // success.
    EXPECT_EQ(VLRemoveVideoItem(shelf, -1), 1);
    EXPECT_EQ(VLGetVideoCount(shelf), 0);
    EXPECT_EQ(VLRemoveVideoItem(shelf, -1), 1);

    // A null shelf reports -1, which keeps it distinct from an empty shelf's 0.
    EXPECT_EQ(VLGetVideoCount(nullptr), -1);
    EXPECT_EQ(VLInsertVideoItem(nullptr, u"A", -1), -1);
    EXPECT_EQ(VLRemoveVideoItem(nullptr, -1), 0);
    VLDestroyClipShelf(nullptr);
}

TEST_F(ClipShelfTest, NewItemsAreEmpty)
{
    Add({"/v/a.mpg"});
    QZVideoInfo video;
    QZAudioInfo audio;
    // The fill pattern makes a field that the getter leaves untouched fail the byte comparison
    // with a zeroed record.
    std::memset(&video, 0xAB, sizeof video);
    std::memset(&audio, 0xAB, sizeof audio);
    ASSERT_EQ(VLGetVideoInfo(shelf, 0, &video), 1);
    ASSERT_EQ(VLGetAudioInfo(shelf, 0, &audio), 1);
    QZVideoInfo zeroVideo{};
    QZAudioInfo zeroAudio{};
    EXPECT_EQ(std::memcmp(&video, &zeroVideo, sizeof video), 0);
    EXPECT_EQ(std::memcmp(&audio, &zeroAudio, sizeof audio), 0);
    DWORD low = 1, high = 1;
    ASSERT_EQ(VLGetVideoChangeTime(shelf, 0, &low, &high), 1);
    EXPECT_EQ(low + high, 0u);
    WCHAR name[8] = u"x";
    // The result counts the terminator, so an empty name gives 1 and not 0.
    EXPECT_EQ(VLGetThumbnailName(shelf, 0, name, 8), 1);
    EXPECT_EQ(name[0], u'\0');
}

TEST_F(ClipShelfTest, RecordsAndTimesAreCopiedInAndOut)
{
    Add({"/v/a.mpg"});
    QZVideoInfo video{720, 576, 25.0, 250, 4, 3, 0x32315659, 12, 1};
    QZAudioInfo audio{48000, 2, 16, 192000, 10.5, {0, 0}};
    EXPECT_EQ(VLSetVideoInfo(shelf, 0, &video), 1);
    EXPECT_EQ(VLSetAudioInfo(shelf, 0, &audio), 1);
    // The two halves differ, so swapping low and high on the way in or out would be caught.
    EXPECT_EQ(VLSetVideoChangeTime(shelf, 0, 0x89ABCDEF, 0x01234567), 1);
    QZVideoInfo videoOut{};
    QZAudioInfo audioOut{};
    VLGetVideoInfo(shelf, 0, &videoOut);
    VLGetAudioInfo(shelf, 0, &audioOut);
    EXPECT_EQ(std::memcmp(&video, &videoOut, sizeof video), 0);
    EXPECT_EQ(std::memcmp(&audio, &audioOut, sizeof audio), 0);
    DWORD low = 0, high = 0;
    VLGetVideoChangeTime(shelf, 0, &low, &high);
    EXPECT_EQ(low, 0x89ABCDEFu);
    EXPECT_EQ(high, 0x01234567u);

    // The shelf holds one item, so index 1 is the first invalid one.
    EXPECT_EQ(VLSetVideoInfo(shelf, 1, &video), 0);
    EXPECT_EQ(VLGetAudioInfo(shelf, -1, &audio), 0);
    EXPECT_EQ(VLGetVideoInfo(shelf, 0, nullptr), 0);
    EXPECT_EQ(VLGetVideoChangeTime(shelf, 0, nullptr, &high), 0);
    EXPECT_EQ(VLSetVideoChangeTime(nullptr, 0, 1, 1), 0);
    EXPECT_EQ(VLSetThumbnailName(shelf, 0, nullptr), 0);
    EXPECT_EQ(VLSetThumbnailName(shelf, 1, u"t.bmp"), 0);
}

TEST_F(ClipShelfTest, TextGetters)
{
    Add({"/v/abc.mpg"}); // 10 characters
    VLSetThumbnailName(shelf, 0, u"/t/abc.bmp");
    WCHAR buffer[16];
    EXPECT_EQ(VLGetFilePath(shelf, 0, nullptr, 16), -1);
    EXPECT_EQ(VLGetFilePath(shelf, 1, buffer, 16), -1);
    EXPECT_EQ(VLGetFilePath(nullptr, 0, buffer, 16), -1);
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The path needs 11 characters with its terminator. One too few still returns 11, but the text
    // is not cut short: only the first character is set to zero, and the next keeps its '#'.
    EXPECT_EQ(VLGetFilePath(shelf, 0, buffer, 10), 11);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'#');
    EXPECT_EQ(VLGetFilePath(shelf, 0, buffer, 11), 11);
    EXPECT_EQ(std::u16string(buffer), u"/v/abc.mpg");

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(VLGetThumbnailName(shelf, 0, buffer, 10), 11);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(VLGetThumbnailName(shelf, 0, buffer, 16), 11);
    EXPECT_EQ(std::u16string(buffer), u"/t/abc.bmp");
    // This slot held '#' and lies beyond the 11 characters of the name, so the thumbnail getter
    // must also write a zero at the end of the size it was given.
    EXPECT_EQ(buffer[15], u'\0');
    EXPECT_EQ(VLGetThumbnailName(shelf, 0, nullptr, 16), -1);

    // A buffer that holds nothing is only asked for the length: not one
    // character is written into it.
    for (auto get : {VLGetFilePath, VLGetThumbnailName}) {
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(get(shelf, 0, buffer, 0), 11);
        EXPECT_EQ(buffer[0], u'#');
    }
}

TEST_F(ClipShelfTest, MovingBlocks)
{
    // The destination names an item in the old order. A block moving towards the end lands after
    // that item, one moving towards the front lands before it: {4, 0, 2} puts A,B after E, {1, 4,
    // 1} puts E before B. A negative destination means the end, and one inside the block is
    // refused.
    struct Case {
        int destination, first, count;
        BOOL result;
        const char* after;
    } cases[] = {
        {3, 0, 1, 1, "B,C,D,A,E"}, {0, 3, 2, 1, "D,E,A,B,C"}, {1, 0, 2, 0, "A,B,C,D,E"},
        {4, 0, 2, 1, "C,D,E,A,B"}, {-1, 1, 2, 1, "A,D,E,B,C"}, {2, 3, 3, 0, "A,B,C,D,E"},
        {0, 2, 0, 0, "A,B,C,D,E"}, {1, -1, 1, 0, "A,B,C,D,E"}, {1, 4, 1, 1, "A,E,B,C,D"},
        // Counts and positions that overflow a 32-bit sum.
        {0, 1, INT_MAX, 0, "A,B,C,D,E"}, {-1, 4, INT_MAX, 0, "A,B,C,D,E"}, {0, INT_MAX, 1, 0, "A,B,C,D,E"},
        {INT_MAX, 0, 1, 0, "A,B,C,D,E"}, {INT_MIN, 1, 1, 1, "A,C,D,E,B"}, {0, 1, INT_MIN, 0, "A,B,C,D,E"},
    };
    for (const Case& c : cases) {
        // Successful moves reorder the shelf, so each case rebuilds the same five items first.
        VLRemoveVideoItem(shelf, -1);
        Add({"A", "B", "C", "D", "E"});
        EXPECT_EQ(VLMoveVideoItem(shelf, c.destination, c.first, c.count), c.result)
            << c.destination << " " << c.first << " " << c.count;
        EXPECT_EQ(Paths(), c.after) << c.destination << " " << c.first << " " << c.count;
    }
    EXPECT_EQ(VLMoveVideoItem(nullptr, 0, 1, 1), 0);
}

TEST_F(ClipShelfTest, SortingIsStableByPathOrLength)
{
    Add({"b", "B", "a"});
    // Key 0 is the path and the last argument 1 means ascending. Capitals sort before small
    // letters, so "B" precedes "a".
    EXPECT_EQ(VLSort(shelf, 0, 1), 1);
    EXPECT_EQ(Paths(), "B,a,b");
    EXPECT_EQ(VLSort(shelf, 0, 0), 1);
    EXPECT_EQ(Paths(), "b,a,B");

    VLRemoveVideoItem(shelf, -1);
    Add({"p", "q", "r", "s"});
    // p and r tie at 5.0. They must keep their order in both directions, so descending gives
    // p,r,q,s and not the mirror image of the ascending result.
    double lengths[] = {5.0, 1.5, 5.0, 0.25};
    for (int i = 0; i < 4; ++i) {
        QZAudioInfo audio{};
        audio.length = lengths[i];
        VLSetAudioInfo(shelf, i, &audio);
    }
    EXPECT_EQ(VLSort(shelf, 1, 1), 1);
    EXPECT_EQ(Paths(), "s,q,p,r");
    EXPECT_EQ(VLSort(shelf, 1, 0), 1);
    EXPECT_EQ(Paths(), "p,r,q,s");
    EXPECT_EQ(VLSort(shelf, 2, 1), 0);
    EXPECT_EQ(VLSort(nullptr, 0, 1), 0);
}

} // namespace
