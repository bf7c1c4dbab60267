// Lists: the pointer list and the lists built on it, the keyed object list
// and the list of event handlers. None of them is thread-safe.
#pragma once
#include "RKSysUtils.h"

#include <cstdint>

enum TListNotification { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };
enum TDuplicates { dupIgnore = 0, dupAccept = 1, dupError = 2 };

constexpr int MaxListSize = 0x7FFFFFF;

// The growth step of the lists: a quarter above 64 entries, 16 from 9 to 64,
// 4 up to 8.
int GrowCapacity(int capacity);

// A list of untyped pointers. Removing an item notifies lnDeleted, extracting
// it lnExtracted, adding it lnAdded (never for a null item). A derived list
// that overrides Notify clears itself in its own destructor.
class TList : public TObject {
public:
    TList() = default;
    ~TList() override;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    int Remove(void* item);
    void* Extract(void* item);
    virtual void Clear();
    int IndexOf(void* item) const;
    void* Get(int index) const;
    void Put(int index, void* item);
    void* operator[](int index) const { return Get(index); }
    void* First() const { return Get(0); }
    void* Last() const { return Get(count_ - 1); }
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void Pack();

    int Count() const { return count_; }
    void SetCount(int newCount);
    int Capacity() const { return capacity_; }
    void SetCapacity(int newCapacity);
    void** List() { return items_; }

    // Raises EListError with the message formatted with data.
    [[noreturn]] static void Error(const char* message, intptr_t data);

protected:
    virtual void Grow();
    virtual void Notify(void* item, TListNotification action);

private:
    void** items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

// A pointer list of objects that may own them: deleting, removing or clearing
// an owned item frees it after the OnNotify handler has seen it.
class TRKObjectList : public TList {
public:
    using TNotifyHandler = TEvent<void*, TListNotification>;

    explicit TRKObjectList(bool ownsObjects);
    ~TRKObjectList() override;

    int Add(TObject* object) { return TList::Add(object); }
    TObject* Items(int index) const { return static_cast<TObject*>(Get(index)); }

    bool OwnsObjects = false;
    TNotifyHandler OnNotify;

protected:
    void Notify(void* item, TListNotification action) override;
};

// (key, object) pairs, appended, or in key order with a halving search when
// Sorted. Objects are not owned; entries only go with the list.
class TIdentList : public TObject {
public:
    TIdentList() = default;
    ~TIdentList() override;
    TIdentList(const TIdentList&) = delete;
    TIdentList& operator=(const TIdentList&) = delete;

    int Add(int32_t key, TObject* object);
    bool Find(int32_t key, int& index) const;
    int IndexOf(int32_t key) const;
    TObject* FindObject(int32_t key) const;
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    int32_t Keys(int index) const;
    TObject* Objects(int index) const;

    bool Sorted() const { return sorted_; }
    // Switching sorting on puts the entries present into key order.
    void SetSorted(bool value);
    TDuplicates Duplicates = dupIgnore;
    TNotifyEvent OnChange;

private:
    struct Entry {
        int32_t key;
        TObject* object;
    };

    void InsertItem(int index, int32_t key, TObject* object);

    Entry* items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    bool sorted_ = false;
};

// Event handlers in registration order, without duplicates (the same code on
// the same object is one entry). Calling them is the owner's business.
class TRKEventList : public TObject {
public:
    TRKEventList() = default;
    ~TRKEventList() override;
    TRKEventList(const TRKEventList&) = delete;
    TRKEventList& operator=(const TRKEventList&) = delete;

    int Add(const TMethod& method);
    int Remove(const TMethod& method);
    void Delete(int index);
    int IndexOf(const TMethod& method) const;
    // No range check: callers iterate 0..Count()-1.
    TMethod GetItem(int index) const { return items_[index]; }
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    void SetCapacity(int newCapacity);

    template <typename... A>
    int Add(const TEvent<A...>& handler) { return Add(handler.AsMethod()); }
    template <typename... A>
    int Remove(const TEvent<A...>& handler) { return Remove(handler.AsMethod()); }
    template <typename... A>
    int IndexOf(const TEvent<A...>& handler) const { return IndexOf(handler.AsMethod()); }

private:
    TMethod* items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};
