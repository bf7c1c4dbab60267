/*
 * Keeps each list in a realloc array that grows in steps and is moved as raw bytes. TList reports
 * added and removed items through Notify once the array is up to date, and shrinking goes through
 * Delete so that those items are reported too. TRKObjectList relies on this to free what it owns.
 * TIdentList and TRKEventList manage arrays of their own and share only the growth, resizing and
 * error helpers.
 */
#include "RKLists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr char kIndexError[] = "List index out of bounds (%d)";
constexpr char kCapacityError[] = "List capacity out of bounds (%d)";
constexpr char kCountError[] = "List count out of bounds (%d)";
constexpr char kDuplicateError[] = "String list does not allow duplicates";

// T must survive being moved bytewise. When realloc fails the old block stays valid, and since
// callers assign only a returned result, the list remains intact. Zero is handled apart because
// realloc's behaviour for it varies.
template <typename T>
T* Resize(T* items, int capacity)
{
    if (capacity == 0) {
        std::free(items);
        return nullptr;
    }
    void* p = std::realloc(items, size_t(capacity) * sizeof(T));
    if (!p)
        throw std::bad_alloc();
    return static_cast<T*>(p);
}

} // namespace

// From empty, the capacities run 4, 8, 12, 28, 44, 60, 76, 95; the last step is the first to add a
// quarter (76 + 19).
int GrowCapacity(int capacity)
{
    if (capacity > 64)
        return capacity + capacity / 4;
    if (capacity > 8)
        return capacity + 16;
    return capacity + 4;
}

// ---- TList ----

TList::~TList()
{
    // A derived list's Notify is gone by now; it clears itself first.
    TList::Clear();
}

void TList::Error(const char* message, intptr_t data)
{
    throw EListError(Format(message, int(data)));
}

void TList::Grow() { SetCapacity(GrowCapacity(capacity_)); }

void TList::Notify(void*, TListNotification) {}

int TList::Add(void* item)
{
    const int index = count_;
    if (count_ == capacity_)
        Grow();
    items_[index] = item;
    ++count_;
    if (item)
        Notify(item, lnAdded);
    return index;
}

void TList::Insert(int index, void* item)
{
    if (index < 0 || index > count_)
        Error(kIndexError, index);
    if (count_ == capacity_)
        Grow();
    if (index < count_)
        std::memmove(items_ + index + 1, items_ + index, size_t(count_ - index) * sizeof(void*));
    items_[index] = item;
    ++count_;
    if (item)
        Notify(item, lnAdded);
}

void TList::Delete(int index)
{
    if (index < 0 || index >= count_)
        Error(kIndexError, index);
    void* item = items_[index];
    // Lowered first, so with five items Delete(1) moves the three behind it. The gap is closed
    // before Notify runs, which may free the item.
    --count_;
    if (index < count_)
        std::memmove(items_ + index, items_ + index + 1, size_t(count_ - index) * sizeof(void*));
    if (item)
        Notify(item, lnDeleted);
}

int TList::Remove(void* item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void* TList::Extract(void* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return nullptr;
    // Emptied first, so Delete finds a null and sends no lnDeleted, on which an owning list would
    // free the object being handed out.
    items_[index] = nullptr;
    Delete(index);
    Notify(item, lnExtracted);
    return item;
}

void TList::Clear()
{
    SetCount(0);
    SetCapacity(0);
}

int TList::IndexOf(void* item) const
{
    for (int i = 0; i < count_; ++i) {
        if (items_[i] == item)
            return i;
    }
    return -1;
}

void* TList::Get(int index) const
{
    if (index < 0 || index >= count_)
        Error(kIndexError, index);
    return items_[index];
}

void TList::Put(int index, void* item)
{
    if (index < 0 || index >= count_)
        Error(kIndexError, index);
    void* old = items_[index];
    // Without this, putting an owned item back in its own place would free it while the list still
    // holds it.
    if (old == item)
        return;
    items_[index] = item;
    if (old)
        Notify(old, lnDeleted);
    if (item)
        Notify(item, lnAdded);
}

void TList::Exchange(int index1, int index2)
{
    if (index1 < 0 || index1 >= count_)
        Error(kIndexError, index1);
    if (index2 < 0 || index2 >= count_)
        Error(kIndexError, index2);
    std::swap(items_[index1], items_[index2]);
}

// newIndex counts after the removal: in A B C D, Move(0, 2) gives B C A D. A null takes the item's
// place in Delete and Insert, so neither notifies and an owned object survives.
void TList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    if (newIndex < 0 || newIndex >= count_)
        Error(kIndexError, newIndex);
    void* item = Get(curIndex);
    items_[curIndex] = nullptr;
    Delete(curIndex);
    Insert(newIndex, nullptr);
    items_[newIndex] = item;
}

void TList::Pack()
{
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        if (items_[i])
            items_[kept++] = items_[i];
    }
    count_ = kept;
}

void TList::SetCount(int newCount)
{
    if (newCount < 0 || newCount > MaxListSize)
        Error(kCountError, newCount);
    if (newCount > capacity_)
        SetCapacity(newCount);
    if (newCount > count_) {
        // Slots above count_ hold leftovers of deleted items or memory never set, so they are
        // cleared before they become entries.
        std::fill(items_ + count_, items_ + newCount, nullptr);
        count_ = newCount;
        return;
    }
    // Going from the end means nothing has to be moved up.
    for (int i = count_ - 1; i >= newCount; --i)
        Delete(i);
    count_ = newCount;
}

void TList::SetCapacity(int newCapacity)
{
    // Refusing less than count_ keeps a shrink from cutting off items without a notification.
    if (newCapacity < count_ || newCapacity > MaxListSize)
        Error(kCapacityError, newCapacity);
    if (newCapacity == capacity_)
        return;
    items_ = Resize(items_, newCapacity);
    capacity_ = newCapacity;
}

// ---- TRKObjectList ----

TRKObjectList::TRKObjectList(bool ownsObjects) : OwnsObjects(ownsObjects) {}

TRKObjectList::~TRKObjectList() { Clear(); }

void TRKObjectList::Notify(void* item, TListNotification action)
{
    if (OnNotify)
        OnNotify(item, action);
    // Extracted items are spared. The cast needs pointers that were stored as TObject*, which
    // matters for Insert and Put, as they take void*.
    if (OwnsObjects && action == lnDeleted)
        delete static_cast<TObject*>(item);
    TList::Notify(item, action);
}

// ---- TIdentList ----

TIdentList::~TIdentList()
{
    OnChange = {};
    count_ = 0;
    std::free(items_);
}

// Duplicates counts only while the list is sorted; otherwise equal keys are appended whatever it
// says. With dupIgnore the existing entry's index is answered and the new object is not stored.
int TIdentList::Add(int32_t key, TObject* object)
{
    int index = count_;
    if (sorted_ && Find(key, index)) {
        if (Duplicates == dupIgnore)
            return index;
        if (Duplicates == dupError)
            TList::Error(kDuplicateError, 0);
    }
    InsertItem(index, key, object);
    return index;
}

// Needs entries in key order. index is set either way, to the match or to where the key belongs:
// keys 2, 4, 9 and key 5 give 2. With dupAccept the search goes on to the first equal key: 3, 5,
// 5, 8 and key 5 give 1, so Add puts a new equal key in front.
bool TIdentList::Find(int32_t key, int& index) const
{
    int low = 0;
    int high = count_ - 1;
    bool found = false;
    while (low <= high) {
        const int mid = int(unsigned(low + high) >> 1);
        // Compared, not subtracted: keys far apart must not wrap around.
        const int32_t k = items_[mid].key;
        if (k < key) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (k == key) {
                found = true;
                if (Duplicates != dupAccept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

int TIdentList::IndexOf(int32_t key) const
{
    if (sorted_) {
        int index;
        return Find(key, index) ? index : -1;
    }
    for (int i = 0; i < count_; ++i) {
        if (items_[i].key == key)
            return i;
    }
    return -1;
}

// Null means either that the key is absent or that it was stored with a null object.
TObject* TIdentList::FindObject(int32_t key) const
{
    const int index = IndexOf(key);
    return index >= 0 ? items_[index].object : nullptr;
}

int32_t TIdentList::Keys(int index) const
{
    if (index < 0 || index >= count_)
        TList::Error(kIndexError, index);
    return items_[index].key;
}

TObject* TIdentList::Objects(int index) const
{
    if (index < 0 || index >= count_)
        TList::Error(kIndexError, index);
    return items_[index].object;
}

void TIdentList::SetSorted(bool value)
{
    if (value == sorted_)
        return;
    if (value && count_ > 1) {
        // Stable, so equal keys keep their order. Duplicates already present stay, whatever the
        // Duplicates setting.
        std::stable_sort(items_, items_ + count_, [](const Entry& a, const Entry& b) { return a.key < b.key; });
        if (OnChange)
            OnChange(this);
    }
    sorted_ = value;
}

// Has no range check: Add passes either count_ or a position from Find. OnChange comes last, when
// the entry is in place.
void TIdentList::InsertItem(int index, int32_t key, TObject* object)
{
    if (count_ == capacity_) {
        const int grown = GrowCapacity(capacity_);
        items_ = Resize(items_, grown);
        capacity_ = grown;
    }
    if (index < count_)
        std::memmove(items_ + index + 1, items_ + index, size_t(count_ - index) * sizeof(Entry));
    items_[index] = Entry{key, object};
    ++count_;
    if (OnChange)
        OnChange(this);
}

// ---- TRKEventList ----

TRKEventList::~TRKEventList() { std::free(items_); }

// A handler already present keeps its place and its index is answered, so one Remove undoes
// repeated Adds.
int TRKEventList::Add(const TMethod& method)
{
    const int existing = IndexOf(method);
    if (existing >= 0)
        return existing;
    if (count_ == capacity_)
        SetCapacity(GrowCapacity(capacity_));
    items_[count_] = method;
    return count_++;
}

int TRKEventList::Remove(const TMethod& method)
{
    const int index = IndexOf(method);
    if (index >= 0)
        Delete(index);
    return index;
}

// Later handlers move down one index, so a forward walk that deletes the current entry finds the
// next one at the same index.
void TRKEventList::Delete(int index)
{
    if (index < 0 || index >= count_)
        TList::Error(kIndexError, index);
    --count_;
    if (index < count_)
        std::memmove(items_ + index, items_ + index + 1, size_t(count_ - index) * sizeof(TMethod));
}

int TRKEventList::IndexOf(const TMethod& method) const
{
    for (int i = 0; i < count_; ++i) {
        if (items_[i] == method)
            return i;
    }
    return -1;
}

void TRKEventList::SetCapacity(int newCapacity)
{
    if (newCapacity < count_ || newCapacity > MaxListSize)
        TList::Error(kCapacityError, newCapacity);
    if (newCapacity == capacity_)
        return;
    items_ = Resize(items_, newCapacity);
    capacity_ = newCapacity;
}
