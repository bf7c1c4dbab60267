/*
 * Drives the title list through its exported functions only, as its holders do. Two recording
 * callbacks append to one shared vector, from which the tests read who was told what and in which
 * order. The fixture gives each test a new list and an empty record. The remaining tests cover the
 * life of a handle, menu XML that is good, broken or too long, and use from several threads.
 */
#include "ChapterRoll.h"

#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct Change {
    LPARAM user;
    UINT code;
    WPARAM kind;
};
// Shared by both callbacks and not locked, so only tests that change the list on one thread may
// register them.
std::vector<Change> changes;

LRESULT Record(LPARAM user, UINT code, WPARAM kind, LPARAM)
{
    changes.push_back({user, code, kind});
    return 0;
}
LRESULT Other(LPARAM user, UINT code, WPARAM kind, LPARAM)
{
    // The added 1000 tells this callback's entries from those of Record.
    changes.push_back({user + 1000, code, kind});
    return 0;
}

std::vector<WPARAM> Kinds()
{
    std::vector<WPARAM> k;
    for (auto& c : changes)
        k.push_back(c.kind);
    return k;
}

std::u16string Name(TLHANDLE l, int i)
{
    WCHAR buf[64];
    // A negative result means there is no such title, and the buffer was not written.
    if (TLGetTitleName(l, i, buf, 64) < 0)
        return u"<none>";
    return buf;
}

class TitleListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        changes.clear();
        list = TLCreate();
        ASSERT_NE(list, nullptr);
    }
    // Gives up the creating reference, which frees the list unless a test still holds another.
    void TearDown() override { TLRlease(list); }
    // Titles named "t0".."tn-1".
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i) {
            TLInsertTitle(list, -1);
            // Builds the name from one digit, so n may be at most 10.
            std::u16string name = u"t" + std::u16string(1, char16_t(u'0' + i));
            TLSetTitleName(list, i, name.c_str());
        }
        // Forgets the notices of the filling itself, so a test that registered its callback
        // earlier sees only what follows.
        changes.clear();
    }
    TLHANDLE list = nullptr;
};

TEST(TitleListLife, SharedReferencesKeepTheListUntilTheLastRelease)
{
    TLHANDLE l = TLCreate();
    EXPECT_EQ(TLGetSafeHandle(l), l);
    EXPECT_EQ(TLGetSafeHandle(l), l);
    // Three references are open by now, one from TLCreate and two from TLGetSafeHandle; these two
    // releases leave one.
    TLRlease(l);
    TLRlease(l);
    EXPECT_EQ(TLGetTitleCount(l), 0); // still live
    TLRlease(l);
    // Dead now: every export gives its failure value and does nothing.
    EXPECT_EQ(TLRlease(l), 0);
    EXPECT_EQ(TLGetSafeHandle(l), nullptr);
    EXPECT_EQ(TLGetTitleCount(l), -1);
    EXPECT_EQ(TLInsertTitle(l, -1), -1);
    EXPECT_EQ(TLRemoveTitle(l, -1), -1);
    EXPECT_EQ(TLSetTitleName(l, 0, u"x"), -1);
    EXPECT_EQ(TLGetTitleName(l, 0, nullptr, 0), -1);
    EXPECT_EQ(TLGetTitleThumbnail(l, 0), nullptr);
    EXPECT_EQ(TLSetTitleThumbnailPath(l, 0, u"p"), -1);
    EXPECT_EQ(TLSetCallBack(l, 0, Record), 0);
    EXPECT_EQ(TLSetMenuXml(l, u"<Menus/>"), 0);
    WCHAR buf[4] = u"abc";
    EXPECT_EQ(TLGetTitleThumbnailPath(l, 0, buf), 0);
    // The buffer keeps its text, because a dead handle is turned away before anything is written.
    EXPECT_EQ(std::u16string(buf), u"abc");
    // A new list never takes the dead handle's value.
    TLHANDLE again = TLCreate();
    EXPECT_NE(again, l);
    EXPECT_EQ(TLGetTitleCount(l), -1);
    TLRlease(again);
    EXPECT_EQ(TLGetTitleCount(nullptr), -1);
}

TEST_F(TitleListTest, InsertPositionsAndNotifications)
{
    Fill(2);
    TLSetCallBack(list, 7, Record);
    // Starting from t0 and t1: -1 appends at 2, 0 goes to the front, 4 equals the count by then
    // and so appends, and 1000 and -5 name no title and append at 5 and 6.
    struct { int index; const char16_t* name; int at; } cases[] = {
        {-1, u"end1", 2}, {0, u"front", 0}, {4, u"end2", 4}, {1000, u"end3", 5}, {-5, u"end4", 6},
    };
    for (auto& c : cases) {
        EXPECT_EQ(TLInsertTitle(list, c.index), 0);
        // Names the new title at the place it should have taken; a wrong place would show up in
        // the names below.
        TLSetTitleName(list, c.at, c.name);
    }
    EXPECT_EQ(TLGetTitleCount(list), 7);
    EXPECT_EQ(Name(list, 0), u"front");
    EXPECT_EQ(Name(list, 1), u"t0");
    EXPECT_EQ(Name(list, 6), u"end4");
    // Each insert told once (kind 0), each name once (kind 2), in order, to user data 7.
    EXPECT_EQ(Kinds(), (std::vector<WPARAM>{0, 2, 0, 2, 0, 2, 0, 2, 0, 2}));
    for (auto& c : changes) {
        EXPECT_EQ(c.user, 7);
        EXPECT_EQ(c.code, WM_CHAPTERROLL_CHANGED);
    }
}

TEST_F(TitleListTest, RemoveResultsAndNotifications)
{
    TLSetCallBack(list, 1, Record);
    EXPECT_EQ(TLRemoveTitle(list, -1), 0); // empty: nothing told
    EXPECT_TRUE(changes.empty());
    // Adds three titles while the callback is registered; Fill clears those notices, which keeps
    // the next emptiness check valid.
    Fill(3);
    EXPECT_EQ(TLRemoveTitle(list, 5), -1);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(TLRemoveTitle(list, 1), 1); // t2 now at 1
    EXPECT_EQ(Name(list, 1), u"t2");
    // The title is removed although the result is -1, as no title follows it.
    EXPECT_EQ(TLRemoveTitle(list, 1), -1); // the last one
    EXPECT_EQ(TLRemoveTitle(list, -1), 0);
    EXPECT_EQ(TLGetTitleCount(list), 0);
    // Three real removals, three notices; the empty list and index 5 added none.
    EXPECT_EQ(Kinds(), (std::vector<WPARAM>{0, 0, 0}));
}

TEST_F(TitleListTest, OneRegistrationPerFunction)
{
    EXPECT_NE(TLSetCallBack(list, 1, Record), 0);
    EXPECT_NE(TLSetCallBack(list, 2, Record), 0); // ignored: same function
    EXPECT_NE(TLSetCallBack(list, 3, Other), 0);
    TLInsertTitle(list, -1);
    // Three registrations but two calls: the second was dropped, so Record still reports user data
    // 1.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].user, 1);
    // User data 3 plus the 1000 that Other adds.
    EXPECT_EQ(changes[1].user, 1003);
}

TEST_F(TitleListTest, NameCopyOutFollowsTheBufferRules)
{
    TLInsertTitle(list, -1);
    TLSetTitleName(list, 0, u"Hello");
    EXPECT_EQ(TLGetTitleName(list, 0, nullptr, 0), 6);
    WCHAR buf[8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // One short of the 6 that "Hello" needs with its terminator.
    EXPECT_EQ(TLGetTitleName(list, 0, buf, 5), 6);
    EXPECT_EQ(buf[0], 0); // too small: emptied, nothing else
    EXPECT_EQ(buf[1], u'#');
    // Exactly enough room, the smallest capacity that gets the text.
    EXPECT_EQ(TLGetTitleName(list, 0, buf, 6), 6);
    EXPECT_EQ(std::u16string(buf), u"Hello");
    EXPECT_EQ(TLGetTitleName(list, 1, buf, 8), -1);
    EXPECT_EQ(TLSetTitleName(list, 0, nullptr), -1);
    EXPECT_EQ(TLSetTitleName(list, 3, u"x"), -1);
}

TEST_F(TitleListTest, ThumbnailIsCopiedAsOnePackedBlock)
{
    TLSetCallBack(list, 0, Record);
    TLInsertTitle(list, -1);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = 16; // rows of 6 bytes padded to 8
    std::vector<BYTE> bits(16);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = BYTE(i + 1);
    EXPECT_EQ(TLGetTitleThumbnail(list, 0), nullptr);
    EXPECT_EQ(TLSetTitleThumbnail(list, 0, &h, bits.data()), 0);
    bits[0] = 99; // the list holds its own copy
    const BITMAPINFOHEADER* packed = TLGetTitleThumbnail(list, 0);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->biWidth, 2);
    // The rows begin biSize bytes into the block, not after a fixed header size.
    const BYTE* rows = reinterpret_cast<const BYTE*>(packed) + packed->biSize;
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[15], 16);
    EXPECT_EQ(changes.back().kind, TLThumbnailChanged);

    // An uncompressed picture that leaves biSizeImage 0 keeps all its rows.
    h.biSizeImage = 0;
    EXPECT_EQ(TLSetTitleThumbnail(list, 0, &h, bits.data()), 0);
    // The size is worked out from width, height and depth: two rows of 8 bytes.
    EXPECT_EQ(TLGetTitleThumbnail(list, 0)->biSizeImage, 16u);

    EXPECT_EQ(TLSetTitleThumbnail(list, 0, nullptr, bits.data()), -1);
    EXPECT_EQ(TLSetTitleThumbnail(list, 0, &h, nullptr), -1);
    // Only title 0 exists, so index 1 is refused.
    EXPECT_EQ(TLSetTitleThumbnail(list, 1, &h, bits.data()), -1);
    h.biSize = 12; // not a whole header
    EXPECT_EQ(TLSetTitleThumbnail(list, 0, &h, bits.data()), -1);
}

TEST_F(TitleListTest, PathSlotsKeepTheirTextAgainstEmptyPaths)
{
    TLSetCallBack(list, 0, Record);
    // The export takes no capacity, so the buffer must hold MAX_PATH characters.
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(TLSetTitleThumbnailPath(list, 3, u"/tmp/a.png"), 0);
    EXPECT_EQ(TLSetTitleThumbnailPath(list, 3, u""), -1);
    EXPECT_EQ(TLSetTitleThumbnailPath(list, 3, nullptr), -1);
    // Slots run from 0 to 19, so 20 is the first one out of range.
    EXPECT_EQ(TLSetTitleThumbnailPath(list, 20, u"x"), -1);
    TLGetTitleThumbnailPath(list, 3, buf);
    EXPECT_EQ(std::u16string(buf), u"/tmp/a.png");
    TLGetTitleThumbnailPath(list, 4, buf);
    // A slot that was never set still writes a terminator.
    EXPECT_EQ(std::u16string(buf), u"");
    EXPECT_TRUE(changes.empty()); // slots tell nobody
}

// Six frames in the first and third menus; the second has no frame list, and the fifth frame has
// an empty path.
const char16_t* kMenuXml =
    u"<Menus>"
    u"<Menu><MenuPageInfo><QZMenuPage><FrameList>"
    u"<Frame><ThumbnailPath>p0</ThumbnailPath></Frame>"
    u"<Frame><ThumbnailPath>p1</ThumbnailPath></Frame>"
    u"<Frame><ThumbnailPath>p2</ThumbnailPath></Frame>"
    u"</FrameList></QZMenuPage></MenuPageInfo></Menu>"
    u"<Menu><MenuPageInfo><QZMenuPage></QZMenuPage></MenuPageInfo></Menu>"
    u"<Menu><MenuPageInfo><QZMenuPage><FrameList>"
    u"<Frame><ThumbnailPath>p3</ThumbnailPath></Frame>"
    u"<Frame><ThumbnailPath></ThumbnailPath></Frame>"
    u"<Frame><ThumbnailPath>p5</ThumbnailPath></Frame>"
    u"</FrameList></QZMenuPage></MenuPageInfo></Menu>"
    u"</Menus>";

TEST_F(TitleListTest, MenuXmlFillsSlotsInFrameOrder)
{
    // Old text in every slot makes visible which ones the XML leaves alone.
    for (int s = 0; s < 7; ++s)
        TLSetTitleThumbnailPath(list, s, u"old");
    EXPECT_EQ(TLSetMenuXml(list, kMenuXml), 1);
    // Slot 4 belongs to the frame with the empty path and keeps its text, while p5 still lands in
    // slot 5. Slot 6 has no frame.
    const char16_t* expected[] = {u"p0", u"p1", u"p2", u"p3", u"old", u"p5", u"old"};
    WCHAR buf[MAX_PATH];
    for (int s = 0; s < 7; ++s) {
        TLGetTitleThumbnailPath(list, s, buf);
        EXPECT_EQ(std::u16string(buf), expected[s]) << "slot " << s;
    }
}

TEST_F(TitleListTest, MenuXmlWithAnotherRootOrBrokenTextChangesNothing)
{
    TLSetTitleThumbnailPath(list, 0, u"old");
    std::u16string wrongCase = kMenuXml;
    // The replacement is as long as the original, and the closing tag is changed too, so the text
    // stays well formed and only the root's name is wrong.
    wrongCase.replace(wrongCase.find(u"<Menus>"), 7, u"<menus>");
    wrongCase.replace(wrongCase.rfind(u"</Menus>"), 8, u"</menus>");
    EXPECT_EQ(TLSetMenuXml(list, wrongCase.c_str()), 0);
    EXPECT_EQ(TLSetMenuXml(list, u"<Menus><Menu>"), 0);
    EXPECT_EQ(TLSetMenuXml(list, nullptr), 0);
    const std::u16string nested = win::ToUtf16(testsupport::nestedElements("Menu", 100000));
    // The small stack would expose a parser that recursed once per nested element; the call has to
    // come back with 0 instead.
    testsupport::runOnSmallStack([&] {
        EXPECT_EQ(TLSetMenuXml(list, (u"<Menus>" + nested + u"</Menus>").c_str()), 0);
        // A lone 0xD800 is half of a surrogate pair and so not valid UTF-16 text.
        EXPECT_EQ(TLSetMenuXml(list, (u"<Menus><Menu>" + std::u16string(1, char16_t(0xD800)) + u"</Menu></Menus>").c_str()), 0);
    });
    WCHAR buf[MAX_PATH];
    TLGetTitleThumbnailPath(list, 0, buf);
    EXPECT_EQ(std::u16string(buf), u"old");
}

TEST_F(TitleListTest, MoreFramesThanSlotsNeverWritePastTheSlots)
{
    std::u16string xml = u"<Menus><Menu><MenuPageInfo><QZMenuPage><FrameList>";
    // Thirty frames for twenty slots: frames 0 to 19 are stored, the other ten are only counted.
    for (int i = 0; i < 30; ++i)
        xml += u"<Frame><ThumbnailPath>f</ThumbnailPath></Frame>";
    xml += u"</FrameList></QZMenuPage></MenuPageInfo></Menu></Menus>";
    EXPECT_EQ(TLSetMenuXml(list, xml.c_str()), 1);
    WCHAR buf[MAX_PATH];
    TLGetTitleThumbnailPath(list, 19, buf);
    EXPECT_EQ(std::u16string(buf), u"f");
}

// Worker threads take references and read the count while the owner changes
// the list: nothing may tear or crash.
TEST(TitleListThreads, ReadersOnWorkerThreadsWhileTheOwnerChangesIt)
{
    TLHANDLE l = TLCreate();
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                TLHANDLE mine = TLGetSafeHandle(l);
                // Each reader holds its own reference, so the handle cannot be dead here and -1
                // would be an error.
                int n = TLGetTitleCount(mine);
                EXPECT_GE(n, 0);
                for (int i = 0; i < n; ++i)
                    TLGetTitleName(mine, i, nullptr, 0);
                TLRlease(mine);
            }
        });
    for (int i = 0; i < 2000; ++i) {
        TLInsertTitle(l, i % 3 == 0 ? 0 : -1);
        // The insert just before guarantees that title 0 exists.
        TLSetTitleName(l, 0, u"name");
        if (i % 2)
            TLRemoveTitle(l, -1);
    }
    stop = true;
    for (auto& t : readers)
        t.join();
    // 2000 inserts less one removal on each odd round, 1000 in all, leave 1000 titles.
    EXPECT_EQ(TLGetTitleCount(l), 1000);
    TLRlease(l);
}

} // namespace
