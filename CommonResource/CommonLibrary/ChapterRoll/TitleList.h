// The object behind a title list handle.
#pragma once
#include "ChapterRoll.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TitleItem {
    std::u16string name;
    std::vector<BYTE> thumbnail; // packed picture, empty when none
};

class TitleList {
public:
    // Every call takes the list's lock: JobPilot's and DiscForge's worker
    // threads read the list while the GUI thread may change it.
    int Count() const;
    void Insert(int index);
    int Remove(int index, bool& removed);
    bool SetName(int index, std::u16string_view name);
    bool GetName(int index, std::u16string& name) const;
    bool SetThumbnail(int index, const BITMAPINFOHEADER& header, const void* bits);
    const BITMAPINFOHEADER* Thumbnail(int index) const;
    void SetSlot(int slot, std::u16string_view path);
    std::u16string Slot(int slot) const;
    bool AddCallback(LPARAM userData, TLCallBack callback);
    // Calls every registered callback in order, outside the lock.
    void Notify(WPARAM kind) const;

private:
    struct Registration {
        LPARAM userData;
        TLCallBack callback;
    };
    bool IsTitle(int index) const { return index >= 0 && index < int(titles_.size()); }

    mutable std::recursive_mutex mutex_;
    std::vector<Registration> callbacks_;
    std::vector<std::unique_ptr<TitleItem>> titles_;
    std::array<std::u16string, TL_THUMBNAIL_SLOTS> slots_;
};
