/*
 * Keeps the titles, thumbnail path slots and callback registrations of one list behind a single
 * lock. Changes do not announce themselves: the caller makes the change first and then calls
 * Notify, which works on a copy of the registrations. Indexes are checked under the same lock as
 * the access, so a title cannot vanish in between.
 */
#include "TitleList.h"

#include <cstring>

namespace {

// Bytes of pixel rows of an uncompressed picture, each row padded to 4 bytes.
DWORD UncompressedImageSize(const BITMAPINFOHEADER& h)
{
    // Width 2 at 24 bits: (48 + 31) / 32 = 2 words, so 8 bytes a row and 16 for two rows. The
    // absolute values allow for negative, top-down heights.
    uint64_t stride = ((uint64_t(std::abs(int64_t(h.biWidth))) * h.biBitCount + 31) / 32) * 4;
    uint64_t size = stride * uint64_t(std::abs(int64_t(h.biHeight)));
    return size > 0x7FFFFFFF ? 0 : DWORD(size);
}

} // namespace

int TitleList::Count() const
{
    std::lock_guard lock(mutex_);
    return int(titles_.size());
}

void TitleList::Insert(int index)
{
    std::lock_guard lock(mutex_);
    auto at = IsTitle(index) ? titles_.begin() + index : titles_.end();
    titles_.insert(at, std::make_unique<TitleItem>());
}

int TitleList::Remove(int index, bool& removed)
{
    std::lock_guard lock(mutex_);
    removed = false;
    // Index -1 means the last title; on an empty list that counts as success with nothing removed.
    if (index == -1) {
        if (titles_.empty())
            return 0;
        titles_.pop_back();
        removed = true;
        return 0;
    }
    if (!IsTitle(index))
        return -1;
    titles_.erase(titles_.begin() + index);
    removed = true;
    // Gives the index of the title that moved into the gap, or -1 when the removed one was last:
    // of three, removing 1 gives 1, removing 2 gives -1.
    return index < int(titles_.size()) ? index : -1;
}

bool TitleList::SetName(int index, std::u16string_view name)
{
    std::lock_guard lock(mutex_);
    if (!IsTitle(index))
        return false;
    titles_[index]->name = name;
    return true;
}

bool TitleList::GetName(int index, std::u16string& name) const
{
    std::lock_guard lock(mutex_);
    if (!IsTitle(index))
        return false;
    name = titles_[index]->name;
    return true;
}

bool TitleList::SetThumbnail(int index, const BITMAPINFOHEADER& header, const void* bits)
{
    // The header must at least be a whole BITMAPINFOHEADER (the larger
    // versions of it are accepted); an uncompressed picture that leaves
    // biSizeImage 0 gets its true size, so that readers find every row.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > 124)
        return false;
    BITMAPINFOHEADER h = header;
    if (h.biSizeImage == 0 && (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS))
        h.biSizeImage = UncompressedImageSize(h);
    // Built before the lock is taken, so copying pixels does not hold up other threads.
    std::vector<BYTE> block(size_t(h.biSize) + h.biSizeImage, 0);
    std::memcpy(block.data(), &header, h.biSize);
    // The first copy brings the whole, possibly longer header; this one then overwrites its
    // leading part with the corrected biSizeImage.
    std::memcpy(block.data(), &h, sizeof h);
    std::memcpy(block.data() + h.biSize, bits, h.biSizeImage);

    std::lock_guard lock(mutex_);
    if (!IsTitle(index))
        return false;
    titles_[index]->thumbnail = std::move(block);
    return true;
}

const BITMAPINFOHEADER* TitleList::Thumbnail(int index) const
{
    std::lock_guard lock(mutex_);
    if (!IsTitle(index) || titles_[index]->thumbnail.empty())
        return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(titles_[index]->thumbnail.data());
}

void TitleList::SetSlot(int slot, std::u16string_view path)
{
    std::lock_guard lock(mutex_);
    if (slot >= 0 && slot < TL_THUMBNAIL_SLOTS)
        slots_[slot] = path;
}

std::u16string TitleList::Slot(int slot) const
{
    std::lock_guard lock(mutex_);
    return slot >= 0 && slot < TL_THUMBNAIL_SLOTS ? slots_[slot] : std::u16string();
}

bool TitleList::AddCallback(LPARAM userData, TLCallBack callback)
{
    std::lock_guard lock(mutex_);
    for (const auto& r : callbacks_)
        if (r.callback == callback)
            return false;
    callbacks_.push_back({userData, callback});
    return true;
}

void TitleList::Notify(WPARAM kind) const
{
    std::vector<Registration> copy;
    {
        std::lock_guard lock(mutex_);
        // With the lock released, a callback may wait for another thread that uses the list; one
        // registered during the round is first called at the next change.
        copy = callbacks_;
    }
    for (const auto& r : copy)
        if (r.callback)
            r.callback(r.userData, WM_CHAPTERROLL_CHANGED, kind, 0);
}
