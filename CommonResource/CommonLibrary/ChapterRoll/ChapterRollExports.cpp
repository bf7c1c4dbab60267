// The ChapterRoll exports over the registry of title list references; no
// exception leaves them.
#include "ChapterRoll.h"

#include "ExportGuard.h"
#include "TitleList.h"
#include "WinText.h"
#include "XmlHelper.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// The handle registry: one entry per reference handed out. Handles are
// numbers counted up from 1 and never reused, so a handle whose list was
// freed stays dead even when a new list is made.
struct Registry {
    std::mutex mutex;
    std::map<uintptr_t, std::pair<std::shared_ptr<TitleList>, int>> lists; // list, references
    // Starts at 1, so a null handle matches no entry.
    uintptr_t next = 1;
};

Registry& Reg()
{
    // Allocated once and never deleted, so exports called while the process shuts down still find
    // a live registry.
    static Registry* registry = new Registry;
    return *registry;
}

// Hands back a shared pointer, so the list stays alive through the caller's work even if another
// thread gives up the last reference meanwhile. The registry lock is held only for the lookup, and
// callbacks therefore run without it.
std::shared_ptr<TitleList> Find(TLHANDLE handle)
{
    std::lock_guard lock(Reg().mutex);
    auto it = Reg().lists.find(uintptr_t(handle));
    return it == Reg().lists.end() ? nullptr : it->second.first;
}

// Fills the thumbnail path slots from the frames of every page of a menu XML.
bool FillSlotsFromMenuXml(TitleList& list, const WCHAR* menuXml)
{
    XMLParse parser;
    if (!parser.LoadXml(menuXml))
        return false;
    XmlNode* root = parser.GetRootElement();
    if (!root)
        return false;
    std::u16string name;
    parser.GetNodeName(root, name);
    // The root's name is compared exactly, so a root called "menus" is refused before a slot is
    // touched.
    if (name != u"Menus") {
        parser.ReleaseNode(root);
        return false;
    }
    // Counts frames across all menus and is not reset for each page: with three frames in the
    // first menu, the second menu's first frame goes to slot 3.
    int slot = 0;
    for (int m = 0;; ++m) {
        XmlNode* menu = parser.SelectNode(root, u"Menu", m);
        if (!menu)
            break;
        XmlNode* info = parser.SelectNode(menu, u"MenuPageInfo", 0);
        // Each step depends on the one before; a menu that lacks a level ends with null frames and
        // adds nothing to the count.
        XmlNode* page = info ? parser.SelectNode(info, u"QZMenuPage", 0) : nullptr;
        XmlNode* frames = page ? parser.SelectNode(page, u"FrameList", 0) : nullptr;
        for (int f = 0; frames; ++f) {
            XmlNode* frame = parser.SelectNode(frames, u"Frame", f);
            if (!frame)
                break;
            std::u16string path;
            // Frames past the last slot have no slot to go to.
            if (parser.GetNodeText(frame, u"ThumbnailPath", path) && !path.empty() && slot < TL_THUMBNAIL_SLOTS)
                list.SetSlot(slot, path);
            // Counted even when the path is empty or missing, so later frames keep their positions
            // and the skipped slot keeps its old text.
            ++slot;
            parser.ReleaseNode(frame);
        }
        parser.ReleaseNode(frames);
        parser.ReleaseNode(page);
        parser.ReleaseNode(info);
        parser.ReleaseNode(menu);
    }
    parser.ReleaseNode(root);
    return true;
}

} // namespace

TL_EXPORT TLHANDLE TLCreate()
{
    return ExportGuard<TLHANDLE>(nullptr, [&]() -> TLHANDLE {
        std::lock_guard lock(Reg().mutex);
        // The first list gets handle 1 and the next 2; the creator holds the single reference.
        uintptr_t id = Reg().next++;
        Reg().lists[id] = {std::make_shared<TitleList>(), 1};
        return reinterpret_cast<TLHANDLE>(id);
    });
}

TL_EXPORT TLHANDLE TLGetSafeHandle(TLHANDLE list)
{
    return ExportGuard<TLHANDLE>(nullptr, [&]() -> TLHANDLE {
        std::lock_guard lock(Reg().mutex);
        auto it = Reg().lists.find(uintptr_t(list));
        if (it == Reg().lists.end())
            return nullptr;
        // The same handle value comes back, so each successful call must be matched by one
        // TLRlease.
        ++it->second.second;
        return list;
    });
}

TL_EXPORT int TLRlease(TLHANDLE list)
{
    return ExportGuard<int>(0, [&]() -> int {
        // Declared before the lock guard, because locals are destroyed in reverse order: the lock
        // is released first, then the list is freed.
        std::shared_ptr<TitleList> last; // freed outside the registry's lock
        std::lock_guard lock(Reg().mutex);
        auto it = Reg().lists.find(uintptr_t(list));
        if (it == Reg().lists.end())
            return 0;
        int left = --it->second.second;
        if (left == 0) {
            // A call still running on another thread may share the list through Find; the list
            // then goes when that call ends.
            last = std::move(it->second.first);
            Reg().lists.erase(it);
        }
        return 1;
    });
}

TL_EXPORT int TLSetCallBack(TLHANDLE list, LPARAM userData, TLCallBack callback)
{
    return ExportGuard<int>(0, [&]() -> int {
        auto l = Find(list);
        if (!l)
            return 0;
        // A function that is already registered is not added again, and the call still answers 1.
        l->AddCallback(userData, callback);
        return 1;
    });
}

TL_EXPORT int TLGetTitleCount(TLHANDLE list)
{
    return ExportGuard<int>(-1, [&]() -> int {
        auto l = Find(list);
        return l ? l->Count() : -1;
    });
}

TL_EXPORT int TLInsertTitle(TLHANDLE list, int index)
{
    return ExportGuard<int>(-1, [&]() -> int {
        auto l = Find(list);
        if (!l)
            return -1;
        // An index that names no title appends, so on a live list a bad index is not an error.
        l->Insert(index);
        l->Notify(TLTitlesChanged);
        return 0;
    });
}

TL_EXPORT int TLRemoveTitle(TLHANDLE list, int index)
{
    return ExportGuard<int>(-1, [&]() -> int {
        auto l = Find(list);
        if (!l)
            return -1;
        // The result alone cannot tell whether to notify: removing index 2 of three titles gives
        // -1 just as a bad index does, and -1 on an empty list gives 0 with nothing removed.
        bool removed = false;
        int result = l->Remove(index, removed);
        if (removed)
            l->Notify(TLTitlesChanged);
        return result;
    });
}

TL_EXPORT int TLSetTitleName(TLHANDLE list, int index, const WCHAR* name)
{
    return ExportGuard<int>(-1, [&]() -> int {
        auto l = Find(list);
        if (!l || !name || !l->SetName(index, win::View(name)))
            return -1;
        // Sent after SetName has returned, so a callback that reads the name gets the new one.
        l->Notify(TLNameChanged);
        return 0;
    });
}

TL_EXPORT int TLGetTitleName(TLHANDLE list, int index, WCHAR* buffer, int capacity)
{
    return ExportGuard<int>(-1, [&]() -> int {
        auto l = Find(list);
        std::u16string name;
        if (!l || !l->GetName(index, name))
            return -1;
        // Counts the terminator: "Hello" needs 6. A null buffer asks for this size only.
        int needed = int(name.size()) + 1;
        if (!buffer)
            return needed;
        buffer[0] = 0;
        // A name is never cut short: a buffer that is too small is left as an empty text, and the
        // result tells the size to come back with.
        if (capacity < needed)
            return needed;
        // Clears the whole buffer, which also supplies the terminator after the copied name;
        // capacity must therefore be the buffer's true length.
        std::fill(buffer, buffer + capacity, WCHAR(0));
        std::copy(name.begin(), name.end(), buffer);
        return needed;
    });
}

TL_EXPORT int TLSetTitleThumbnail(TLHANDLE list, int index, const BITMAPINFOHEADER* header, const void* bits)
{
    return ExportGuard<int>(-1, [&]() -> int {
        auto l = Find(list);
        if (!l || !header || !bits || !l->SetThumbnail(index, *header, bits))
            return -1;
        l->Notify(TLThumbnailChanged);
        return 0;
    });
}

TL_EXPORT const BITMAPINFOHEADER* TLGetTitleThumbnail(TLHANDLE list, int index)
{
    return ExportGuard<const BITMAPINFOHEADER*>(nullptr, [&]() -> const BITMAPINFOHEADER* {
        auto l = Find(list);
        return l ? l->Thumbnail(index) : nullptr;
    });
}

TL_EXPORT int TLSetTitleThumbnailPath(TLHANDLE list, int slot, const WCHAR* path)
{
    return ExportGuard<int>(-1, [&]() -> int {
        auto l = Find(list);
        // An empty path is refused rather than stored, so it cannot be used to clear a slot.
        if (!l || !path || !*path || slot < 0 || slot >= TL_THUMBNAIL_SLOTS)
            return -1;
        l->SetSlot(slot, win::View(path));
        return 0;
    });
}

TL_EXPORT int TLGetTitleThumbnailPath(TLHANDLE list, int slot, WCHAR* buffer)
{
    return ExportGuard<int>(0, [&]() -> int {
        auto l = Find(list);
        if (!l || !buffer || slot < 0 || slot >= TL_THUMBNAIL_SLOTS)
            return 0;
        // Cuts the path to MAX_PATH - 1 characters, which leaves room for the terminator. With a
        // dead handle or a bad slot the buffer is not touched at all.
        std::u16string path = l->Slot(slot).substr(0, MAX_PATH - 1);
        std::copy(path.begin(), path.end(), buffer);
        buffer[path.size()] = 0;
        return 0;
    });
}

TL_EXPORT int TLSetMenuXml(TLHANDLE list, const WCHAR* menuXml)
{
    return ExportGuard<int>(0, [&]() -> int {
        auto l = Find(list);
        if (!l || !menuXml)
            return 0;
        // Answers 1 for any readable menu XML with the right root, even when it held no frames.
        // Slot changes are not announced to the callbacks.
        return FillSlotsFromMenuXml(*l, menuXml) ? 1 : 0;
    });
}
