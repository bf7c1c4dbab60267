/*
 * Exercises the menu data store through its exported calls, checking both the results and the
 * failure values. The handle tests make their own stores, because they end or mix them; the rest
 * run on StoreFixture, which gives each test a fresh store and drops it afterwards. MakeDib builds
 * the input pictures, each filled with one byte value, so a wrong offset, a missing copy or a mix
 * of two pictures shows up as an unexpected byte. The last test runs a reader thread against a
 * writer and counts such mixed pictures.
 */
#include "QZ_DVDMenuData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A packed DIB: header directly followed by rows filled with one byte value.
std::vector<BYTE> MakeDib(int width, int height, int bits, BYTE fill, DWORD sizeImage = 0)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = BI_RGB;
    // Left at 0 unless the caller passes a size, so the picture tests can see the store work it
    // out.
    h.biSizeImage = sizeImage;
    // Rows are padded to 4 bytes: 7 pixels of 24 bits are 168 bits, (168 + 31) / 32 = 6 units of
    // 32 bits, so 24 bytes a row. A negative height only turns the row order round, so its
    // absolute value counts the rows.
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    const size_t rows = stride * size_t(height < 0 ? -height : height);
    std::vector<BYTE> dib(sizeof h + rows, fill);
    std::memcpy(dib.data(), &h, sizeof h);
    return dib;
}

// Dropping the store's only reference also ends its pages, so tests on this fixture never clean
// pages up themselves.
struct StoreFixture : ::testing::Test {
    HMENUDATA store = MTCreateMenuData();
    ~StoreFixture() override { MTReleaseMenuData(store); }

    HMENUPAGE Append()
    {
        HMENUPAGE page = MTCreateMenuPage(store);
        MTInsertMenuPage(store, page, -1);
        return page;
    }
};

TEST(MenuDataHandles, StoreLivesUntilItsLastReference)
{
    // The count goes 1, 2 with the added reference, 1 after the first release and 0 after the
    // second; the page must work up to the last step and fail after it.
    HMENUDATA store = MTCreateMenuData();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(MTAddRefMenuData(store), store);
    HMENUPAGE page = MTCreateMenuPage(store);
    ASSERT_EQ(MTInsertMenuPage(store, page, -1), 0);

    EXPECT_EQ(MTReleaseMenuData(store), 1);
    EXPECT_EQ(MTGetMenuPageCount(store), 1);
    EXPECT_EQ(MTGetTitleButtonCount(page), 0);

    EXPECT_EQ(MTReleaseMenuData(store), 0);
    // Every handle of the freed store is refused from now on.
    EXPECT_EQ(MTGetMenuPageCount(store), -1);
    EXPECT_EQ(MTAddRefMenuData(store), nullptr);
    EXPECT_EQ(MTReleaseMenuData(store), -1);
    EXPECT_EQ(MTGetTitleButtonCount(page), -1);
    EXPECT_EQ(MTAddTitleButton(page, -1, {0, 0, 1, 1}), -1);
    EXPECT_EQ(MTGetMenuPagePicture(page), nullptr);

    // A new store never gets an old handle back.
    HMENUDATA again = MTCreateMenuData();
    // The dead handle is only compared here, never used to reach a store.
    EXPECT_NE(again, store);
    MTReleaseMenuData(again);
}

TEST(MenuDataHandles, NullAndForeignHandlesAreRefused)
{
    EXPECT_EQ(MTReleaseMenuData(nullptr), -1);
    EXPECT_EQ(MTGetMenuPageCount(nullptr), -1);
    EXPECT_EQ(MTGetMenuPage(nullptr, 0), nullptr);
    EXPECT_EQ(MTCreateMenuPage(nullptr), nullptr);
    EXPECT_EQ(MTGetMenuPageAudio(nullptr, nullptr, 0), -1);
    EXPECT_EQ(MTReleaseMenuPage(nullptr), -1);

    HMENUDATA a = MTCreateMenuData();
    HMENUDATA b = MTCreateMenuData();
    HMENUPAGE page = MTCreateMenuPage(a);
    // The refused insert must leave the page free, as the next line puts the same page into its
    // own store.
    EXPECT_EQ(MTInsertMenuPage(b, page, -1), -1) << "a page joins only its own store";
    EXPECT_EQ(MTInsertMenuPage(a, page, -1), 0);
    EXPECT_EQ(MTInsertMenuPage(a, page, -1), -1) << "a page is in the list once";
    EXPECT_EQ(MTGetMenuPageCount(a), 1);
    EXPECT_EQ(MTGetMenuPageCount(b), 0);
    MTReleaseMenuData(a);
    MTReleaseMenuData(b);
}

TEST_F(StoreFixture, PagesKeepMenuOrder)
{
    // The names give the final positions: p2 starts at index 1 and moves to 2 when p1 is inserted
    // before it.
    HMENUPAGE p0 = Append();
    HMENUPAGE p2 = Append();
    HMENUPAGE p1 = MTCreateMenuPage(store);
    EXPECT_EQ(MTGetMenuPageCount(store), 2) << "a made page is not in the list yet";
    EXPECT_EQ(MTInsertMenuPage(store, p1, 1), 1);
    HMENUPAGE last = MTCreateMenuPage(store);
    EXPECT_EQ(MTInsertMenuPage(store, last, 99), 3) << "a position past the end appends";

    ASSERT_EQ(MTGetMenuPageCount(store), 4);
    EXPECT_EQ(MTGetMenuPage(store, 0), p0);
    EXPECT_EQ(MTGetMenuPage(store, 1), p1);
    EXPECT_EQ(MTGetMenuPage(store, 2), p2);
    EXPECT_EQ(MTGetMenuPage(store, 3), last);
    EXPECT_EQ(MTGetMenuPage(store, 4), nullptr);
    EXPECT_EQ(MTGetMenuPage(store, -1), nullptr);

    // Removing index 1 ends p1 and moves p2 down from 2 to 1, while index 5 of the three pages
    // left is refused and changes nothing.
    EXPECT_EQ(MTRemoveMenuPage(store, 1), 0);
    EXPECT_EQ(MTRemoveMenuPage(store, 5), -1);
    EXPECT_EQ(MTGetMenuPageCount(store), 3);
    EXPECT_EQ(MTGetMenuPage(store, 1), p2);
    EXPECT_EQ(MTGetTitleButtonCount(p1), -1) << "a removed page is dead";
    EXPECT_EQ(MTReleaseMenuPage(p0), 0);
    EXPECT_EQ(MTGetTitleButtonCount(p0), 0) << "giving a page back does not end it";
}

TEST_F(StoreFixture, TitleAndNavigationButtons)
{
    HMENUPAGE page = Append();
    EXPECT_EQ(MTAddTitleButton(page, -1, {0.1, 0.2, 0.3, 0.4}), 0);
    EXPECT_EQ(MTAddTitleButton(page, -1, {0.5, 0.6, 0.7, 0.8}), 1);
    // Inserting at 0 shifts the earlier buttons up, so the first one added is read back at index 1
    // below.
    EXPECT_EQ(MTAddTitleButton(page, 0, {0.0, 0.0, 0.05, 0.05}), 0);
    ASSERT_EQ(MTGetTitleButtonCount(page), 3);
    double l, t, r, b;
    ASSERT_EQ(MTGetTitleButton(page, 1, &l, &t, &r, &b), 0);
    // Exact comparison of doubles is right here, since the values are stored and returned without
    // arithmetic.
    EXPECT_EQ((std::vector<double>{l, t, r, b}), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_LT(MTGetTitleButton(page, 3, &l, &t, &r, &b), 0);

    EXPECT_EQ(MTSetNavButton(page, 2, {0.9, 0.9, 0.95, 0.95}), 0);
    EXPECT_EQ(MTSetNavButton(page, 3, {0, 0, 0, 0}), -1);
    // Starting at -1, a value no flag can have, proves that the call wrote the zeros.
    INT prev = -1, play = -1, next = -1;
    EXPECT_EQ(MTGetNavButtonState(page, &prev, &play, &next), 0);
    EXPECT_EQ(prev, 0);
    EXPECT_EQ(play, 0);
    EXPECT_EQ(next, 1);

    // The record carries the rectangle in its last 32 bytes.
    BYTE record[40];
    // Read through raw bytes so that the layout itself is tested: two INTs take bytes 0 to 7, and
    // the four doubles follow from byte 8 as left, top, right, bottom.
    ASSERT_EQ(MTGetNavButton(page, 2, reinterpret_cast<MTNavButton*>(record)), 0);
    double rect[4];
    std::memcpy(rect, record + 8, sizeof rect);
    EXPECT_EQ(rect[0], 0.9);
    EXPECT_EQ(rect[3], 0.95);
    EXPECT_LT(MTGetNavButton(page, 0, reinterpret_cast<MTNavButton*>(record)), 0);

    EXPECT_EQ(MTClearMenuPageButtons(page), 0);
    EXPECT_EQ(MTGetTitleButtonCount(page), 0);
    MTGetNavButtonState(page, &prev, &play, &next);
    // Each flag is 0 or 1, so a sum of 0 means all three buttons are absent; next was 1 before the
    // clear.
    EXPECT_EQ(prev + play + next, 0);
}

TEST_F(StoreFixture, PictureIsCopiedWithItsSizeFilledIn)
{
    HMENUPAGE page = Append();
    EXPECT_EQ(MTGetMenuPagePicture(page), nullptr);

    struct Case {
        int width, height, bits;
        DWORD sizeImage; // rows padded to 4 bytes
    };
    // The expected sizes are 24 bytes a row times 5 rows = 120 for either row order, and 720 * 4 *
    // 480 = 1382400, where 32-bit rows need no padding.
    for (const Case& c : {Case{7, 5, 24, 120}, Case{7, -5, 24, 120}, Case{720, 480, 32, 1382400}}) {
        SCOPED_TRACE(c.width * 1000 + c.bits);
        std::vector<BYTE> dib = MakeDib(c.width, c.height, c.bits, 0x5A);
        ASSERT_EQ(MTSetMenuPagePicture(page, dib.data()), 0);
        // If the store had kept the caller's pointer, the row checks below would read 0 instead of
        // 0x5A.
        std::fill(dib.begin() + 40, dib.end(), 0); // the store keeps its own copy
        const BITMAPINFOHEADER* h = MTGetMenuPagePicture(page);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, c.width);
        EXPECT_EQ(h->biHeight, c.height);
        EXPECT_EQ(h->biSizeImage, c.sizeImage);
        const BYTE* rows = reinterpret_cast<const BYTE*>(h) + h->biSize;
        EXPECT_EQ(rows[0], 0x5A);
        // The last byte shows that the copy runs to the full length the header states.
        EXPECT_EQ(rows[h->biSizeImage - 1], 0x5A);
    }

    // A larger header is read past, and the copy gets the 40-byte one.
    std::vector<BYTE> v4 = MakeDib(4, 2, 32, 0x11);
    // The 68 extra bytes after the first 40 make a 108-byte header. Rows wrongly taken from offset
    // 40 would start with 0xEE instead of 0x11.
    v4.insert(v4.begin() + 40, 68, 0xEE);
    reinterpret_cast<BITMAPINFOHEADER*>(v4.data())->biSize = 108;
    ASSERT_EQ(MTSetMenuPagePicture(page, v4.data()), 0);
    const BITMAPINFOHEADER* h = MTGetMenuPagePicture(page);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(h)[40], 0x11);

    // Depths and forms the readers cannot use are refused; the picture stays.
    std::vector<BYTE> palette = MakeDib(8, 8, 8, 1);
    std::vector<BYTE> empty = MakeDib(0, 8, 24, 1);
    EXPECT_EQ(MTSetMenuPagePicture(page, palette.data()), -1);
    EXPECT_EQ(MTSetMenuPagePicture(page, empty.data()), -1);
    // Width 4 is that of the picture set before the two refused ones.
    EXPECT_EQ(MTGetMenuPagePicture(page)->biWidth, 4);

    EXPECT_EQ(MTSetMenuPagePicture(page, nullptr), 0);
    EXPECT_EQ(MTGetMenuPagePicture(page), nullptr);
}

TEST_F(StoreFixture, MusicPathGetter)
{
    HMENUPAGE page = Append();
    // A null buffer with capacity 0 asks for the length alone, which is 0 while no path is set.
    EXPECT_EQ(MTGetMenuPageAudio(page, nullptr, 0), 0);
    ASSERT_EQ(MTSetMenuPageAudio(page, u"/music/a.mp3"), 0);
    EXPECT_EQ(MTGetMenuPageAudio(page, nullptr, 0), 12);

    WCHAR buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The path has 12 characters and needs 13 places with its zero, so capacity 12 is one short:
    // the length is still returned, but only buffer[0] is written.
    EXPECT_EQ(MTGetMenuPageAudio(page, buffer, 12), 12);
    EXPECT_EQ(buffer[0], 0) << "too small: nothing but an empty string";
    EXPECT_EQ(buffer[1], u'#');
    EXPECT_EQ(MTGetMenuPageAudio(page, buffer, 13), 12);
    EXPECT_EQ(std::u16string(buffer), u"/music/a.mp3");

    MTSetMenuPageAudio(page, u"");
    EXPECT_EQ(MTGetMenuPageAudio(page, buffer, 16), 0);
    EXPECT_EQ(buffer[0], 0);
    // A path is set first so that the null on the next line has something to remove.
    MTSetMenuPageAudio(page, u"x");
    MTSetMenuPageAudio(page, nullptr);
    EXPECT_EQ(MTGetMenuPageAudio(page, nullptr, 0), 0);
}

// A worker reads pages and pictures while the writer replaces pictures and
// removes and re-adds pages: a reader's picture stays intact until it asks
// again, and a page that went away answers with failures, never garbage.
TEST_F(StoreFixture, WorkerReadsWhileWriterChanges)
{
    for (int i = 0; i < 3; ++i)
        Append();
    std::atomic<bool> stop{false};
    // The reader raises both counters, and the writer's loop watches reads while the thread is
    // still running.
    std::atomic<int> torn{0}, reads{0};

    std::thread reader([&] {
        while (!stop) {
            // The count can be out of date by the time a page is fetched. The handle may then be
            // null or dead, and the calls below must simply fail on it.
            const INT count = MTGetMenuPageCount(store);
            for (INT i = 0; i < count; ++i) {
                HMENUPAGE page = MTGetMenuPage(store, i);
                const BITMAPINFOHEADER* h = MTGetMenuPagePicture(page);
                if (h) {
                    const BYTE* rows = reinterpret_cast<const BYTE*>(h) + 40;
                    std::this_thread::yield(); // let the writer replace it meanwhile
                    // Each picture has a single fill value, so any sampled byte that differs from
                    // the first means the reader saw two pictures at once.
                    const BYTE first = rows[0];
                    // A 64 by 48 picture of 24 bits has 192 * 48 = 9216 bytes, so steps of 997
                    // take 10 samples spread over it.
                    for (DWORD k = 0; k < h->biSizeImage; k += 997)
                        if (rows[k] != first)
                            ++torn;
                    ++reads;
                }
                double l;
                // The values are not looked at; the call is there to run against the writer's
                // clearing and adding of buttons.
                MTGetTitleButton(page, 0, &l, &l, &l, &l);
                // This ends the thread's claim on the picture, so h must not be read after it.
                MTReleaseMenuPage(page);
            }
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Runs at least 300 rounds and on until 200 pictures were read, but gives up after 5 seconds
    // so that a stalled reader cannot hang the test.
    for (int round = 0; (round < 300 || reads < 200) && std::chrono::steady_clock::now() < deadline;
         ++round) {
        // The fill changes every round and wraps after 255, so round 256 uses 0 again;
        // neighbouring rounds always differ.
        std::vector<BYTE> dib = MakeDib(64, 48, 24, BYTE(round));
        for (INT i = 0; i < MTGetMenuPageCount(store); ++i) {
            HMENUPAGE page = MTGetMenuPage(store, i);
            MTSetMenuPagePicture(page, dib.data());
            MTClearMenuPageButtons(page);
            MTAddTitleButton(page, -1, {0.1, 0.1, 0.2, 0.2});
        }
        // Taking the first page and appending a new one keeps the count at three, and after three
        // rounds none of the starting pages is left.
        MTRemoveMenuPage(store, 0);
        HMENUPAGE added = Append();
        MTSetMenuPagePicture(added, dib.data());
    }
    // The flag must be set before the join, or the reader never leaves its loop. Nothing between
    // the thread's start and the join may return early, because destroying a joinable std::thread
    // ends the program.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // Without a single read, the zero above would prove nothing.
    EXPECT_GT(reads.load(), 0);
}

} // namespace
