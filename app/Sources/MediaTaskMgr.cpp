/*
 * Keeps source items in one owning vector with a map from identifier to item beside it, and hands
 * out identifiers that no listed item holds. Adding runs from Add through AddItem to Append, which
 * alone changes the two containers. A separate store keeps one probed copy per file name, reused
 * only while the file's size and change time still match.
 */
#include "MediaTaskMgr.h"

#include <limits>

TMediaTask* TMediaTaskList::Add(const std::u16string& fileName, int32_t openMode)
{
    return AddItem(mgr_->NextId(), std::string(), fileName, openMode);
}

TMediaTask* TMediaTaskList::AddItem(int32_t id, const std::string& displayName, const std::u16string& fileName,
                                    int32_t openMode)
{
    return Append(std::make_unique<TMediaTask>(this, openMode, fileName, displayName, id));
}

TMediaTask* TMediaTaskList::Append(std::unique_ptr<TMediaTask> item)
{
    items_.push_back(std::move(item));
    // emplace leaves an existing entry alone, so of two items with identifier 7 the earlier one
    // stays findable. The raw pointer survives growth of the vector, which moves the owners and
    // not the items.
    byId_.emplace(items_.back()->Id, items_.back().get());
    return items_.back().get();
}

TMediaTask* TMediaTaskList::FindById(int32_t id) const
{
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

namespace {

// The file's size and time of last change; false when it cannot be read.
bool FileStamp(const std::u16string& fileName, std::uintmax_t& size, std::filesystem::file_time_type& changed)
{
    std::error_code ec;
    const std::filesystem::path path(fileName);
    size = std::filesystem::file_size(path, ec);
    if (ec)
        return false;
    changed = std::filesystem::last_write_time(path, ec);
    return !ec;
}

} // namespace

const TMediaTask* TMediaTaskList::ProbedLike(const TMediaTask& item) const
{
    const auto it = probes_.find(item.FileName);
    if (it == probes_.end() || it->second.item->OpenMode != item.OpenMode)
        return nullptr;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type changed;
    if (!FileStamp(item.FileName, size, changed) || size != it->second.size || changed != it->second.changed)
        return nullptr;
    return it->second.item.get();
}

void TMediaTaskList::RememberProbe(const TMediaTask& item)
{
    Probe probe{std::make_unique<TMediaTask>(nullptr, item.OpenMode, item.FileName, item.DisplayName, item.Id), 0, {}};
    probe.item->TakeProbeOf(item);
    // Without a readable stamp a later match could not be checked, so an older probe of the file
    // goes too.
    if (FileStamp(item.FileName, probe.size, probe.changed))
        probes_.insert_or_assign(item.FileName, std::move(probe));
    else
        probes_.erase(item.FileName);
}

// The limit is tested before adding, so the sum cannot overflow: 2147483647 or a negative value
// leads to 1. With 5 last and 6 held by an item, the result is 7.
int32_t TMediaTaskMgr::NextId()
{
    // Past the largest value the numbering starts again at 1, stepping over
    // identifiers that items still hold.
    do
        lastId_ = lastId_ >= std::numeric_limits<int32_t>::max() || lastId_ < 0 ? 1 : lastId_ + 1;
    while (list_.FindById(lastId_));
    return lastId_;
}
