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
    return items_.back().get();
}

TMediaTask* TMediaTaskList::FindById(int32_t id) const
{
    for (const auto& item : items_)
        if (item->Id == id)
            return item.get();
    return nullptr;
}

int32_t TMediaTaskMgr::NextId()
{
    // Past the largest value the numbering starts again at 1, stepping over
    // identifiers that items still hold.
    do
        lastId_ = lastId_ >= std::numeric_limits<int32_t>::max() || lastId_ < 0 ? 1 : lastId_ + 1;
    while (list_.FindById(lastId_));
    return lastId_;
}
