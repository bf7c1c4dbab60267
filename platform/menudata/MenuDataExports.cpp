// The menu data store: stores and pages behind never-reused handles, one lock
// for all of them (every call is short; the longest copies one picture). No
// exception leaves the exports.
#include "QZ_DVDMenuData.h"

#include "ExportGuard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Picture = std::vector<BYTE>; // 40-byte header + pixel rows

// While registered, a page sits in exactly one of its store's two lists, and storeId ties it to
// that store for good. The position in titleButtons is the button's index.
struct Page {
    uintptr_t id = 0;
    uintptr_t storeId = 0;
    std::vector<MTRect> titleButtons;
    std::array<bool, 3> navPresent{};
    std::array<MTRect, 3> navRects{};
    // Replaced whole and not edited in place, so a thread still holding the old picture keeps
    // reading unchanged bytes.
    std::shared_ptr<const Picture> picture;
    std::u16string music;
};

// The count starts at 1 for the caller that created the store; the store goes when it reaches 0.
struct Store {
    uintptr_t id = 0;
    int references = 1;
    std::vector<std::shared_ptr<Page>> pages; // menu order
    std::vector<std::shared_ptr<Page>> loose; // made, not inserted yet
};

// Guards the id counter, both maps and everything in the stores and pages. The helpers below do
// not take it: their callers must already hold it, and it cannot be locked twice by one thread.
std::mutex g_lock;
// Stores and pages draw from this one counter, so a page's handle never equals a store's. The
// first id given out is 0x1010.
uintptr_t g_nextId = 0x1000;
std::unordered_map<uintptr_t, std::shared_ptr<Store>> g_stores;
std::unordered_map<uintptr_t, std::shared_ptr<Page>> g_pages;

// Each thread keeps the pictures it was handed until it asks again or gives
// the page back, so a reader's pointer survives a writer's change.
thread_local std::unordered_map<uintptr_t, std::shared_ptr<const Picture>> t_heldPictures;

uintptr_t NewId()
{
    g_nextId += 0x10;
    return g_nextId;
}

// The handle is only a number to look up and is not dereferenced, so a null or outdated one simply
// gives null. The returned pointer is good only while the lock is held.
Store* FindStore(HMENUDATA handle)
{
    auto it = g_stores.find(reinterpret_cast<uintptr_t>(handle));
    return it == g_stores.end() ? nullptr : it->second.get();
}

Page* FindPage(HMENUPAGE handle)
{
    auto it = g_pages.find(reinterpret_cast<uintptr_t>(handle));
    return it == g_pages.end() ? nullptr : it->second.get();
}

HMENUPAGE PageHandle(const Page& page)
{
    return reinterpret_cast<HMENUPAGE>(page.id);
}

// Drops only the handles; the pages live on through the list passed in until that list goes too.
void Unregister(const std::vector<std::shared_ptr<Page>>& pages)
{
    for (const auto& page : pages)
        g_pages.erase(page->id);
}

// Bytes of pixel rows of an uncompressed picture, 0 when it is not one we hold.
size_t PixelBytes(const BITMAPINFOHEADER& h)
{
    // Longer headers than the 40-byte one are accepted, since the caller skips biSize bytes to
    // reach the rows.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes > 1)
        return 0;
    if (h.biBitCount != 24 && h.biBitCount != 32)
        return 0;
    if (h.biCompression != BI_RGB)
        return 0;
    // Widened before the sign is changed, because negating the smallest 32-bit height would
    // overflow. A negative height marks rows stored top first.
    const long long width = h.biWidth;
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    // At the limit of 16384 x 16384 with 32 bits the rows take 2^30 bytes, which still fits the
    // 32-bit biSizeImage.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 0;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes for 15 used.
    const long long stride = ((width * h.biBitCount + 31) / 32) * 4;
    return static_cast<size_t>(stride * height);
}

} // namespace

HMENUDATA MTCreateMenuData()
{
    return ExportGuard<HMENUDATA>(nullptr, [&]() -> HMENUDATA {
        std::lock_guard lock(g_lock);
        auto store = std::make_shared<Store>();
        store->id = NewId();
        g_stores.emplace(store->id, store);
        return reinterpret_cast<HMENUDATA>(store->id);
    });
}

// Gives back the same handle, so each successful call needs its own MTReleaseMenuData.
HMENUDATA MTAddRefMenuData(HMENUDATA handle)
{
    return ExportGuard<HMENUDATA>(nullptr, [&]() -> HMENUDATA {
        std::lock_guard lock(g_lock);
        Store* store = FindStore(handle);
        if (!store)
            return nullptr;
        ++store->references;
        return handle;
    });
}

// Returns the references left. At 0 the store's handle and those of all its pages stop working,
// and later calls with them fail.
INT MTReleaseMenuData(HMENUDATA handle)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Store* store = FindStore(handle);
        if (!store)
            return -1;
        // Kept in a local because store dangles once the map entry is erased.
        const int left = --store->references;
        if (left == 0) {
            // The page map shares ownership, so without this the pages would outlive their store
            // and still be found by handle.
            Unregister(store->pages);
            Unregister(store->loose);
            g_stores.erase(store->id); // frees the store and every page no thread holds
        }
        return left;
    });
}

// Counts inserted pages only; a page fresh from MTCreateMenuPage is not included.
INT MTGetMenuPageCount(HMENUDATA handle)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Store* store = FindStore(handle);
        return store ? static_cast<INT>(store->pages.size()) : -1;
    });
}

HMENUPAGE MTGetMenuPage(HMENUDATA handle, INT index)
{
    return ExportGuard<HMENUPAGE>(nullptr, [&]() -> HMENUPAGE {
        std::lock_guard lock(g_lock);
        Store* store = FindStore(handle);
        if (!store || index < 0 || index >= static_cast<INT>(store->pages.size()))
            return nullptr;
        return PageHandle(*store->pages[index]);
    });
}

// Does not remove the page or change any count. It lets go of the picture this thread holds for
// the page, even when the page itself is already gone and the result is -1.
INT MTReleaseMenuPage(HMENUPAGE handle)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        t_heldPictures.erase(reinterpret_cast<uintptr_t>(handle));
        std::lock_guard lock(g_lock);
        return FindPage(handle) ? 0 : -1;
    });
}

// The new page can be filled through its handle at once, but has no index until MTInsertMenuPage
// moves it into the menu order. If that never happens, it goes with the store.
HMENUPAGE MTCreateMenuPage(HMENUDATA handle)
{
    return ExportGuard<HMENUPAGE>(nullptr, [&]() -> HMENUPAGE {
        std::lock_guard lock(g_lock);
        Store* store = FindStore(handle);
        if (!store)
            return nullptr;
        auto page = std::make_shared<Page>();
        page->id = NewId();
        page->storeId = store->id;
        store->loose.push_back(page);
        g_pages.emplace(page->id, page);
        return PageHandle(*page);
    });
}

// Returns the index the page got. A negative position or one past the end appends: with 3 pages,
// position 7 gives 3, while 0 puts it first and shifts the others up.
INT MTInsertMenuPage(HMENUDATA handle, HMENUPAGE pageHandle, INT position)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Store* store = FindStore(handle);
        Page* page = FindPage(pageHandle);
        if (!store || !page || page->storeId != store->id)
            return -1;
        auto loose = std::find_if(store->loose.begin(), store->loose.end(),
                                  [&](const auto& p) { return p.get() == page; });
        if (loose == store->loose.end())
            return -1; // already in the list
        // Takes its own reference first, as the erase below makes the iterator invalid.
        std::shared_ptr<Page> owned = *loose;
        store->loose.erase(loose);
        const INT count = static_cast<INT>(store->pages.size());
        const INT at = (position < 0 || position > count) ? count : position;
        store->pages.insert(store->pages.begin() + at, std::move(owned));
        return at;
    });
}

// Final for the page: its handle is forgotten, so it cannot be inserted again. Pages behind it
// move down by one index, so a caller removing several should go from the back.
INT MTRemoveMenuPage(HMENUDATA handle, INT index)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Store* store = FindStore(handle);
        if (!store || index < 0 || index >= static_cast<INT>(store->pages.size()))
            return -1;
        // Must come before the list erase, after which the index would name the following page or
        // none.
        g_pages.erase(store->pages[index]->id);
        store->pages.erase(store->pages.begin() + index);
        return 0;
    });
}

// The picture and the music of the page stay.
INT MTClearMenuPageButtons(HMENUPAGE handle)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Page* page = FindPage(handle);
        if (!page)
            return -1;
        page->titleButtons.clear();
        page->navPresent = {};
        page->navRects = {};
        return 0;
    });
}

// Places the button as MTInsertMenuPage places a page: with 2 buttons, index 5 gives 2, and an
// index in between shifts the later buttons up.
INT MTAddTitleButton(HMENUPAGE handle, INT index, MTRect rect)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Page* page = FindPage(handle);
        if (!page)
            return -1;
        const INT count = static_cast<INT>(page->titleButtons.size());
        const INT at = (index < 0 || index > count) ? count : index;
        page->titleButtons.insert(page->titleButtons.begin() + at, rect);
        return at;
    });
}

// Kind 0 is previous, 1 play and 2 next, the order in which MTGetNavButtonState reads them.
// Setting a kind again replaces its rectangle.
INT MTSetNavButton(HMENUPAGE handle, INT kind, MTRect rect)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Page* page = FindPage(handle);
        if (!page || kind < 0 || kind > 2)
            return -1;
        page->navPresent[kind] = true;
        page->navRects[kind] = rect;
        return 0;
    });
}

INT MTGetTitleButtonCount(HMENUPAGE handle)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Page* page = FindPage(handle);
        return page ? static_cast<INT>(page->titleButtons.size()) : -1;
    });
}

// Each output may be null when the caller does not need it. On failure none is written.
INT MTGetTitleButton(HMENUPAGE handle, INT index, double* left, double* top, double* right,
                     double* bottom)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Page* page = FindPage(handle);
        if (!page || index < 0 || index >= static_cast<INT>(page->titleButtons.size()))
            return -1;
        const MTRect& r = page->titleButtons[index];
        if (left)
            *left = r.left;
        if (top)
            *top = r.top;
        if (right)
            *right = r.right;
        if (bottom)
            *bottom = r.bottom;
        return 0;
    });
}

INT MTGetNavButtonState(HMENUPAGE handle, INT* previous, INT* play, INT* next)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Page* page = FindPage(handle);
        if (!page)
            return -1;
        if (previous)
            *previous = page->navPresent[0] ? 1 : 0;
        if (play)
            *play = page->navPresent[1] ? 1 : 0;
        if (next)
            *next = page->navPresent[2] ? 1 : 0;
        return 0;
    });
}

// A button that was not set counts as a failure here, whereas MTGetNavButtonState reports it as 0.
// With a null button the call only tests whether it is there.
INT MTGetNavButton(HMENUPAGE handle, INT kind, MTNavButton* button)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::lock_guard lock(g_lock);
        Page* page = FindPage(handle);
        if (!page || kind < 0 || kind > 2 || !page->navPresent[kind])
            return -1;
        if (button)
            *button = MTNavButton{kind, 1, page->navRects[kind]};
        return 0;
    });
}

// A null packedDib takes the picture away. Checking and copying happen before the lock, so a large
// picture does not hold up other threads.
INT MTSetMenuPagePicture(HMENUPAGE handle, const void* packedDib)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        // Declared ahead of the lock and so destroyed after it; following the swap it holds the
        // old picture.
        std::shared_ptr<const Picture> copy;
        if (packedDib) {
            BITMAPINFOHEADER header;
            // Copied out so that the source need not be aligned and its header can be adapted
            // without touching the caller's memory.
            std::memcpy(&header, packedDib, sizeof header);
            const size_t bytes = PixelBytes(header);
            if (bytes == 0)
                return -1;
            auto picture = std::make_shared<Picture>(sizeof header + bytes);
            // Read with the caller's header size before that is overwritten: rows after a 124-byte
            // header start at 124 there, but at 40 in the stored copy.
            const BYTE* rows = static_cast<const BYTE*>(packedDib) + header.biSize;
            header.biSize = sizeof header;
            header.biSizeImage = static_cast<DWORD>(bytes);
            std::memcpy(picture->data(), &header, sizeof header);
            std::memcpy(picture->data() + sizeof header, rows, bytes);
            copy = std::move(picture);
        }
        std::lock_guard lock(g_lock);
        Page* page = FindPage(handle);
        if (!page)
            return -1;
        page->picture.swap(copy); // the old picture goes after the lock, unless a reader holds it
        return 0;
    });
}

// The pointer belongs to the calling thread and lasts until that thread asks for this page's
// picture again, releases the page or ends. Removing the page or setting a new picture does not
// end it.
const BITMAPINFOHEADER* MTGetMenuPagePicture(HMENUPAGE handle)
{
    return ExportGuard<const BITMAPINFOHEADER*>(nullptr, [&]() -> const BITMAPINFOHEADER* {
        std::shared_ptr<const Picture> picture;
        {
            std::lock_guard lock(g_lock);
            Page* page = FindPage(handle);
            if (!page || !page->picture)
                return nullptr;
            picture = page->picture;
        }
        // Needs no lock, as the map is the thread's own. The assignment lets go of the picture
        // handed out before, which is freed if nobody else holds it.
        auto& held = t_heldPictures[reinterpret_cast<uintptr_t>(handle)];
        held = std::move(picture);
        return reinterpret_cast<const BITMAPINFOHEADER*>(held->data());
    });
}

// A null path clears the music, leaving an empty string.
INT MTSetMenuPageAudio(HMENUPAGE handle, const WCHAR* path)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::u16string text;
        if (path)
            text = path;
        std::lock_guard lock(g_lock);
        Page* page = FindPage(handle);
        if (!page)
            return -1;
        page->music = std::move(text);
        return 0;
    });
}

// Returns the length without the terminator, so a first call with a null buffer tells the size to
// allocate. The path is never cut short: 5 characters need a capacity of 6, and with 5 the buffer
// gets an empty string while the result is still 5.
INT MTGetMenuPageAudio(HMENUPAGE handle, WCHAR* buffer, INT capacity)
{
    return ExportGuard<INT>(-1, [&]() -> INT {
        std::u16string music;
        {
            std::lock_guard lock(g_lock);
            Page* page = FindPage(handle);
            if (!page)
                return -1;
            // Copied so that the caller's buffer is filled after the lock is released.
            music = page->music;
        }
        const INT n = static_cast<INT>(music.size());
        if (!buffer)
            return n;
        if (capacity >= n + 1) {
            std::copy(music.begin(), music.end(), buffer);
            buffer[n] = 0;
        } else if (capacity > 0) {
            buffer[0] = 0;
        }
        return n;
    });
}
