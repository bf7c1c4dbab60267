// The list of every source item and its manager, which hands out the items'
// identifiers. Items live until the manager goes.
#pragma once
#include "MediaTask.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TMediaTaskMgr;

// The identifier no item has.
constexpr int32_t kNoMediaTaskId = 0;

class TMediaTaskList : public TObject {
public:
    explicit TMediaTaskList(TMediaTaskMgr* mgr) : mgr_(mgr) {}
    TMediaTaskList(const TMediaTaskList&) = delete;
    TMediaTaskList& operator=(const TMediaTaskList&) = delete;

    // A new item with the manager's next identifier and no display name, appended.
    TMediaTask* Add(const std::u16string& fileName, int32_t openMode);
    // A new item with a given identifier, appended.
    TMediaTask* AddItem(int32_t id, const std::string& displayName, const std::u16string& fileName,
                        int32_t openMode);
    // Takes an item over.
    TMediaTask* Append(std::unique_ptr<TMediaTask> item);
    // The first item with the identifier, null when none.
    TMediaTask* FindById(int32_t id) const;
    // The latest item whose file was probed while it was as it is now (the
    // same size and time of its last change), opened the same way; null
    // when there is none.
    const TMediaTask* ProbedLike(const TMediaTask& item) const;
    // The item's probe is the latest of its file.
    void RememberProbe(const TMediaTask& item);

    int Count() const { return int(items_.size()); }
    TMediaTask* Items(int index) const { return items_.at(size_t(index)).get(); }
    TMediaTaskMgr* Manager() const { return mgr_; }

private:
    TMediaTaskMgr* mgr_;
    std::vector<std::unique_ptr<TMediaTask>> items_;
    // The first item of each identifier, so that a project's thousands of
    // clips find their identifiers at once.
    std::unordered_map<int32_t, TMediaTask*> byId_;
    // The latest probe of each file, with the file's size and time of last
    // change then: a project's clips of one file probe it once. The probe is
    // a copy taken when it was made, so that what is later set on the item
    // that made it never passes to the next item of the file.
    struct Probe {
        std::unique_ptr<TMediaTask> item;
        std::uintmax_t size;
        std::filesystem::file_time_type changed;
    };
    std::unordered_map<std::u16string, Probe> probes_;
};

// The profile settings the manager carries for its sources: made and freed
// with the manager. They hold nothing of their own yet, and nothing reads them.
class TCustomProfileSettings : public TObject {};

class TMediaTaskMgr : public TObject {
public:
    TMediaTaskMgr() : list_(this), profileSettings_(std::make_unique<TCustomProfileSettings>()) {}
    TMediaTaskMgr(const TMediaTaskMgr&) = delete;
    TMediaTaskMgr& operator=(const TMediaTaskMgr&) = delete;

    TMediaTaskList& List() { return list_; }
    TCustomProfileSettings& ProfileSettings() { return *profileSettings_; }
    // A flag byte of the manager: 1 from its making; nothing reads it yet.
    uint8_t Flag() const { return flag_; }
    void SetFlag(uint8_t flag) { flag_ = flag; }
    // The next identifier: one above the last, after the largest value back
    // to 1; never kNoMediaTaskId and never one an item still has.
    int32_t NextId();
    int32_t LastId() const { return lastId_; }
    // Continues the numbering after a given identifier.
    void SetLastId(int32_t id) { lastId_ = id; }

private:
    TMediaTaskList list_;
    std::unique_ptr<TCustomProfileSettings> profileSettings_;
    int32_t lastId_ = 0;
    uint8_t flag_ = 1;
};
