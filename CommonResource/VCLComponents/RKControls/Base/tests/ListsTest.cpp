/*
 * Pins down the behaviour of four list classes: a key list with optional sorting, a list of method
 * pointers, an object list that may own its items, and a plain pointer list. Small helpers turn a
 * list into its keys and an exception into its text, so contents and error messages can be
 * compared directly. Shared rules run through the tests: capacity grows in fixed steps, a refused
 * call leaves the contents as they were, and indexes are checked before use. Change and ownership
 * events are observed through receivers and a log that must outlive the objects writing to it.
 */
#include "RKLists.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// An object that writes into a log when it is freed.
struct Tracked : TObject {
    // The log is kept by reference and written by the destructor, so it has to be declared before,
    // and so outlive, whatever frees these objects.
    Tracked(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    ~Tracked() override { log.push_back("freed " + name); }
    std::vector<std::string>& log;
    std::string name;
};

std::vector<int32_t> KeysOf(const TIdentList& list)
{
    std::vector<int32_t> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.push_back(list.Keys(i));
    return keys;
}

// Returns the message of an EListError, or a fixed text when nothing is raised, so a missing error
// shows up as a plain mismatch. Other exception types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EListError& e) {
        return e.Message();
    }
    return "no error";
}

// Two handlers of the same signature allow tests to vary the code while keeping the object, and
// two receivers vary the object while keeping the code.
struct Receiver {
    int calls = 0;
    void OnEvent(TObject*) { ++calls; }
    void OnOther(TObject*) {}
};

} // namespace

TEST(Lists, GrowthStepsFromEmpty)
{
    // Capacity after the n-th insertion into an empty list.
    const std::vector<std::pair<int, int>> table = {
        {1, 4}, {4, 4}, {5, 8}, {9, 12}, {13, 28}, {29, 44}, {45, 60}, {61, 76}, {77, 95}, {96, 118}};
    // Up to 8 the capacity grows by 4, from 9 to 64 by 16, and above that by a quarter rounded
    // down: 12 + 16 = 28, 76 + 19 = 95, 95 + 23 = 118.
    for (const auto& [inserts, capacity] : table) {
        TIdentList idents;
        TRKEventList events;
        // The event list drops duplicates, so each method needs its own object address. The vector
        // is sized once and never grows, which keeps those addresses distinct and valid; the code
        // pointer is only a placeholder and is not called.
        std::vector<int> receivers(static_cast<size_t>(inserts));
        for (int i = 0; i < inserts; ++i) {
            idents.Add(i, nullptr);
            events.Add(TMethod{reinterpret_cast<void*>(&GrowCapacity), &receivers[size_t(i)]});
        }
        EXPECT_EQ(idents.Capacity(), capacity) << inserts;
        EXPECT_EQ(events.Capacity(), capacity) << inserts;
        EXPECT_EQ(events.Count(), inserts);
    }
    EXPECT_EQ(GrowCapacity(80), 100);
    EXPECT_EQ(GrowCapacity(64), 80);
    EXPECT_EQ(GrowCapacity(8), 12);
    EXPECT_EQ(GrowCapacity(9), 25);
}

TEST(Lists, EventListGrowsByAQuarterAbove64)
{
    TRKEventList events;
    std::vector<int> receivers(81);
    // The first 80 entries fit; the 81st forces one growth of 80 / 4 = 20.
    events.SetCapacity(80);
    for (int i = 0; i < 81; ++i)
        events.Add(TMethod{nullptr, &receivers[size_t(i)]});
    EXPECT_EQ(events.Capacity(), 100);
}

TEST(IdentList, UnsortedKeepsOrderAndSearchesLinearly)
{
    TIdentList list;
    TObject a, b, c;
    EXPECT_EQ(list.Add(5, &a), 0);
    EXPECT_EQ(list.Add(3, &b), 1);
    EXPECT_EQ(list.Add(9, &c), 2);
    EXPECT_EQ(list.Add(3, &c), 3); // no duplicate test when unsorted
    EXPECT_EQ(KeysOf(list), (std::vector<int32_t>{5, 3, 9, 3}));
    EXPECT_EQ(list.IndexOf(3), 1);
    EXPECT_EQ(list.IndexOf(7), -1);
    // With two entries under key 3, the linear search returns the object of the earlier one.
    EXPECT_EQ(list.FindObject(3), &b);
    EXPECT_EQ(list.FindObject(7), nullptr);
    EXPECT_EQ(list.Objects(2), &c);
}

TEST(IdentList, SortedDuplicatePolicies)
{
    {
        TIdentList list;
        list.SetSorted(true);
        for (int32_t k : {5, 3, 9})
            list.Add(k, nullptr);
        // By default a sorted list ignores a duplicate and returns the index of the entry already
        // there, here 0.
        EXPECT_EQ(list.Add(3, nullptr), 0);
        EXPECT_EQ(KeysOf(list), (std::vector<int32_t>{3, 5, 9}));
    }
    {
        TIdentList list;
        list.SetSorted(true);
        list.Duplicates = dupError;
        for (int32_t k : {5, 3, 9})
            list.Add(k, nullptr);
        // The error comes before any change, so the keys checked next are still the original
        // three.
        EXPECT_EQ(ErrorOf([&] { list.Add(3, nullptr); }), "String list does not allow duplicates");
        EXPECT_EQ(KeysOf(list), (std::vector<int32_t>{3, 5, 9}));
    }
    {
        TIdentList list;
        list.SetSorted(true);
        list.Duplicates = dupAccept;
        TObject first, second;
        for (int32_t k : {5, 3, 9})
            list.Add(k, nullptr);
        list.Add(3, &second);
        list.Add(3, &first);
        EXPECT_EQ(KeysOf(list), (std::vector<int32_t>{3, 3, 3, 5, 9}));
        int index = -1;
        // Among equal keys Find gives the first index, which is also where the next equal key goes
        // in; the entry added last therefore ends up in front.
        EXPECT_TRUE(list.Find(3, index));
        EXPECT_EQ(index, 0);
        EXPECT_EQ(list.Objects(0), &first); // inserted before the equal keys
    }
}

TEST(IdentList, SortedSearchHoldsAcrossTheWholeKeyRange)
{
    TIdentList list;
    list.SetSorted(true);
    // These keys rule out comparing by subtraction: 2000000000 - (-2000000000) does not fit in 32
    // bits and would turn the order round.
    for (int32_t k : {INT_MAX, 0, INT_MIN, -1, 2000000000, -2000000000})
        list.Add(k, nullptr);
    EXPECT_EQ(KeysOf(list), (std::vector<int32_t>{INT_MIN, -2000000000, -1, 0, 2000000000, INT_MAX}));
    EXPECT_EQ(list.IndexOf(INT_MIN), 0);
    EXPECT_EQ(list.IndexOf(INT_MAX), 5);
    int index = -1;
    // For a missing key Find returns false but still sets the index to the insertion place: 1
    // belongs between 0 at index 3 and 2000000000 at index 4.
    EXPECT_FALSE(list.Find(1, index));
    EXPECT_EQ(index, 4);
}

TEST(IdentList, SortingOnOrdersThePresentEntries)
{
    TIdentList list;
    for (int32_t k : {5, 3, 9})
        list.Add(k, nullptr);
    // Switching sorting on has to reorder what is already there, or later sorted searches would
    // run over unordered keys.
    list.SetSorted(true);
    EXPECT_EQ(KeysOf(list), (std::vector<int32_t>{3, 5, 9}));
    EXPECT_EQ(list.IndexOf(9), 2);
}

TEST(IdentList, RangeErrorsAndChangeNotification)
{
    TIdentList list;
    Receiver receiver;
    list.OnChange = TNotifyEvent::Of<&Receiver::OnEvent>(&receiver);
    list.Add(1, nullptr);
    list.Add(2, nullptr);
    EXPECT_EQ(receiver.calls, 2);
    // The valid range ends at Count - 1, so index 2 is already out of bounds with two entries.
    EXPECT_EQ(ErrorOf([&] { list.Keys(2); }), "List index out of bounds (2)");
    EXPECT_EQ(ErrorOf([&] { list.Objects(-1); }), "List index out of bounds (-1)");
    list.SetSorted(true);
    // Read after SetSorted, so a notification from the sorting itself cannot disturb the
    // comparison.
    const int calls = receiver.calls;
    list.Add(2, nullptr); // ignored duplicate: no change
    EXPECT_EQ(receiver.calls, calls);
}

TEST(EventList, NoDuplicatesAndOrderOfRegistration)
{
    Receiver a, b;
    TRKEventList list;
    const auto onA = TNotifyEvent::Of<&Receiver::OnEvent>(&a);
    const auto onB = TNotifyEvent::Of<&Receiver::OnEvent>(&b);
    const auto otherA = TNotifyEvent::Of<&Receiver::OnOther>(&a);
    EXPECT_EQ(list.Add(onA), 0);
    // Adding a method again returns its existing index and leaves Count alone. Equality takes both
    // code and object, as the next two additions show.
    EXPECT_EQ(list.Add(onA), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Add(onB), 1); // same code, another object
    EXPECT_EQ(list.Add(otherA), 2);
    EXPECT_EQ(list.IndexOf(otherA), 2);

    // Converts the stored entry back into a callable event and fires it; b's counter proves that
    // code and object both survived storage.
    TNotifyEvent::FromMethod(list.GetItem(1))(nullptr);
    EXPECT_EQ(b.calls, 1);

    // Remove returns the index the entry had, and later entries move down by one. An absent method
    // gives -1.
    EXPECT_EQ(list.Remove(onA), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOf(onB), 0);
    EXPECT_EQ(list.Remove(onA), -1);
    EXPECT_EQ(list.Count(), 2);
}

TEST(EventList, RangeAndCapacityErrors)
{
    Receiver a, b;
    TRKEventList list;
    list.Add(TNotifyEvent::Of<&Receiver::OnEvent>(&a));
    list.Add(TNotifyEvent::Of<&Receiver::OnEvent>(&b));
    EXPECT_EQ(ErrorOf([&] { list.Delete(2); }), "List index out of bounds (2)");
    // A capacity below the two entries held is refused rather than cutting the list short.
    EXPECT_EQ(ErrorOf([&] { list.SetCapacity(1); }), "List capacity out of bounds (1)");
    EXPECT_EQ(ErrorOf([&] { list.SetCapacity(0x8000000); }), "List capacity out of bounds (134217728)");
    EXPECT_EQ(list.Count(), 2);
    list.Delete(0);
    EXPECT_EQ(list.GetItem(0), TNotifyEvent::Of<&Receiver::OnEvent>(&b).AsMethod());
}

TEST(ObjectList, OwnedItemsAreFreedAfterTheNotification)
{
    std::vector<std::string> log;
    {
        TRKObjectList list(true);
        struct Watcher {
            std::vector<std::string>* log;
            void Seen(void* item, TListNotification action)
            {
                // Reads the item's name, which works only because the notification comes before
                // the object is freed. The action is logged as a number: 0 added, 1 extracted, 2
                // deleted.
                log->push_back(static_cast<Tracked*>(item)->name + " " + std::to_string(int(action)));
            }
        } watcher{&log};
        list.OnNotify = TRKObjectList::TNotifyHandler::Of<&Watcher::Seen>(&watcher);
        auto* a = new Tracked(log, "a");
        auto* b = new Tracked(log, "b");
        auto* c = new Tracked(log, "c");
        list.Add(a);
        list.Add(b);
        list.Add(c);
        list.Delete(0);
        // Extract hands the object back without freeing it, so the test has to delete b itself.
        EXPECT_EQ(list.Extract(b), b);
        EXPECT_EQ(list.Count(), 1);
        delete b;
        // The watcher is declared after the list and so is destroyed first. Clearing the handler
        // keeps the list's destructor from calling into it, and is why the log ends with "freed c"
        // and no "c 2".
        list.OnNotify = {};
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a 0", "b 0", "c 0", "a 2", "freed a", "b 1", "freed b",
                                             "freed c"}));
}

TEST(ObjectList, WithoutOwnershipNothingIsFreed)
{
    std::vector<std::string> log;
    // The object lives on the stack, so a list that deleted it would corrupt memory. The log is
    // checked while it is still alive, before its own destructor writes.
    Tracked a(log, "a");
    {
        TRKObjectList list(false);
        list.Add(&a);
        list.Remove(&a);
        list.Add(&a);
    }
    EXPECT_TRUE(log.empty());
}

TEST(PointerList, InsertMoveAndErrors)
{
    int x = 0, y = 0, z = 0;
    TList list;
    list.Add(&x);
    list.Add(&y);
    // The order goes z, x, y; after Move x, y, z; after Exchange y, x, z. Put then blanks the
    // middle entry, and Pack removes it to leave two.
    list.Insert(0, &z);
    EXPECT_EQ(list[0], &z);
    list.Move(0, 2);
    EXPECT_EQ(list.Last(), &z);
    EXPECT_EQ(list.First(), &x);
    list.Exchange(0, 1);
    EXPECT_EQ(list.First(), &y);
    EXPECT_EQ(ErrorOf([&] { list.Get(3); }), "List index out of bounds (3)");
    EXPECT_EQ(ErrorOf([&] { list.Insert(5, nullptr); }), "List index out of bounds (5)");
    EXPECT_EQ(ErrorOf([&] { list.SetCount(-1); }), "List count out of bounds (-1)");
    list.Put(1, nullptr);
    list.Pack();
    EXPECT_EQ(list.Count(), 2);
}
