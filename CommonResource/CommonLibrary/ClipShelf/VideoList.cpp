/*
 * Edits the ordered list of videos in place: inserting, moving a block and sorting. Indexes are
 * checked before anything changes, so a refused call leaves the list as it was.
 */
#include "VideoList.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

int ClipShelf::Insert(const std::u16string& path, int index)
{
    VideoItem item;
    item.path = path;
    if (index == -1) {
        items.push_back(std::move(item));
        return int(items.size()) - 1;
    }
    // An index equal to the item count is refused too; appending takes -1.
    if (!Has(index))
        return -1;
    items.insert(items.begin() + index, std::move(item));
    return index;
}

bool ClipShelf::Move(int destination, int first, int count)
{
    // In 64 bits: first + count must not wrap around for any count a caller passes.
    const int64_t last = int64_t(first) + count - 1;
    if (count < 1 || !Has(first) || last >= int64_t(items.size()))
        return false;
    if (destination >= first && destination <= last)
        return false;
    // Past the check above, a larger destination lies behind the block. Negative ones pass and
    // mean the end.
    if (destination > first && !Has(destination))
        return false;
    std::vector<VideoItem> block(std::make_move_iterator(items.begin() + first),
                                 std::make_move_iterator(items.begin() + first + count));
    items.erase(items.begin() + first, items.begin() + first + count);
    // Positions count after the erase. Moving A B (first 0, count 2) to 3 in A B C D E leaves C D
    // E, and 3 - 2 + 1 = 2 gives C D A B E.
    size_t at = destination < 0 ? items.size()
                : destination < first ? size_t(destination)
                                      : size_t(destination - count + 1);
    items.insert(items.begin() + at, std::make_move_iterator(block.begin()),
                 std::make_move_iterator(block.end()));
    return true;
}

bool ClipShelf::Sort(int key, bool ascending)
{
    auto byPath = [](const VideoItem& a, const VideoItem& b) { return a.path < b.path; };
    auto byLength = [](const VideoItem& a, const VideoItem& b) { return a.audio.length < b.audio.length; };
    // Descending swaps the arguments instead of reversing the result, so equal items keep their
    // order either way.
    auto sortBy = [&](auto less) {
        if (ascending)
            std::stable_sort(items.begin(), items.end(), less);
        else
            std::stable_sort(items.begin(), items.end(),
                             [&](const VideoItem& a, const VideoItem& b) { return less(b, a); });
    };
    switch (key) {
    case 0: sortBy(byPath); return true;
    case 1: sortBy(byLength); return true;
    default: return false;
    }
}
