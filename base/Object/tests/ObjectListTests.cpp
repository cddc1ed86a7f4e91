/*
 * Exercises the reference-counted object list and the uncounted value lists by editing them and
 * comparing entries, capacities and reference counts with worked-out results. Test items bump a
 * global counter when built and lower it when destroyed, and the object-list fixtures reset it
 * before a test and expect zero after it, so a missing or extra release shows up even where no
 * line looks for it. Items carry integer keys, which helpers turn into plain vectors, with -1
 * standing for a null entry. The value-list tests need no such counting and compare the stored
 * words directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"

namespace {

int g_liveItems = 0;
// Keys in the order the items were notified. It is shared by all items, so the fixture clears it
// before each test.
std::vector<int32_t> g_notified;

// Counted item that tracks how many instances are alive and records the
// notifications it receives.
class ListItem : public TEObject {
  // The ids given to the two item classes are used by the kind searches below. 0x7F00FF belongs to
  // neither of them and serves there as the id that matches nothing.
  TE_CLASS_INFO(ListItem, TEObject, 0x7F0001)

 public:
  explicit ListItem(int32_t key = 0) : key(key) { ++g_liveItems; }
  ~ListItem() override { --g_liveItems; }
  // Leaves a trace in two places: the key goes to the global log, which shows order, and is added
  // to the first message word, which shows that one message object travels through all items.
  void Notify(TENotifyMessage* message) override {
    g_notified.push_back(key);
    message->words[0] += key;
    // This must stay the last step. Removing the item can drop its last reference and delete it,
    // after which no member may be touched.
    if (removeFrom) removeFrom->Remove(this);
  }

  int32_t key;
  TEObjectList* removeFrom = nullptr;  // removes itself from this list when notified
  TERef child;
};

// Adds nothing but its own class id, so that kind searches have a derived class to tell from its
// base.
class SpecialItem : public ListItem {
  TE_CLASS_INFO(SpecialItem, ListItem, 0x7F0002)

 public:
  using ListItem::ListItem;
};

// A new object whose only reference is the returned one.
template <class T = ListItem>
TERef ObjectListMake(int32_t key = 0) {
  TERef ref;
  // A new object already starts with a count of one. Adopt takes that count over; a counted
  // assignment would raise it to two and the item would never be freed.
  ref.Adopt(new T(key));
  return ref;
}

// The cast is unchecked, so this works only for lists filled with ListItem or classes derived from
// it. Keys must not be negative, or they could not be told from the -1 of a null.
int32_t Key(TEObject* object) { return object ? static_cast<ListItem*>(object)->key : -1; }

// Keys of the entries below the count, -1 for null.
std::vector<int32_t> Keys(const TEObjectList& list) {
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < list.GetCount(); ++i) keys.push_back(Key(list.GetItem(i)));
  return keys;
}

// Compares instead of subtracting, so no pair of keys can overflow. A null counts as -1 and
// therefore sorts before every item with a key of zero or more.
int32_t CompareKeys(TEObject* a, TEObject* b) {
  const int32_t ka = Key(a);
  const int32_t kb = Key(b);
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

class ObjectListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_liveItems = 0;
    g_notified.clear();
  }
  // Runs after the test body has returned, when its local lists and references are already
  // destroyed, so whatever is still counted here has leaked. A negative number means too many
  // destructor calls.
  void TearDown() override { EXPECT_EQ(g_liveItems, 0) << "items leaked or freed twice"; }
};

TEST_F(ObjectListTest, ClassInformation) {
  TEObjectList list;
  EXPECT_EQ(list.GetClassId(), 0x40000Au);
  EXPECT_EQ(list.GetBaseClassId(), 0x400009u);
  EXPECT_STREQ(list.GetClassName(), "TEObjectList");
  EXPECT_TRUE(list.IsKindOfName("TEObjectList"));
  // Class names match whatever the case of their letters, and ancestors match as well as the class
  // itself.
  EXPECT_TRUE(list.IsKindOfName("teobjectLIST"));
  EXPECT_TRUE(list.IsKindOfName("TEObject"));
  EXPECT_FALSE(list.IsKindOfName("TEList"));
  EXPECT_FALSE(list.IsKindOfName(nullptr));
  EXPECT_TRUE(list.IsKindOf(0x40000A));
  EXPECT_TRUE(list.IsKindOf(0x400009));
  // 0x40000D is the id the value lists report; they share the base class but are no kin of the
  // object list.
  EXPECT_FALSE(list.IsKindOf(0x40000D));
  EXPECT_EQ(list.GetInstanceSize(), sizeof(TEObjectList));
  EXPECT_EQ(list.GetCount(), 0);
  // An empty list owns no storage until something is put in it.
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.GetItems(), nullptr);
  EXPECT_EQ(list.GetRefCount(), 1);
}

TEST_F(ObjectListTest, AddGrowsThroughTheCapacitySequence) {
  TEObjectList list;
  TERef item = ObjectListMake();
  std::vector<int32_t> capacities;
  // 77 additions are one more than capacity 76 can hold, which forces the step to 95. Up to 12 the
  // capacity grows by 4, then by 16 up to 76, and from there by a quarter: 76 + 19 = 95, 95 + 23 =
  // 118.
  for (int i = 0; i < 77; ++i) {
    EXPECT_EQ(list.Add(item.Get()), i);
    if (capacities.empty() || capacities.back() != list.GetCapacity())
      capacities.push_back(list.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95}));
  EXPECT_EQ(TEGrowCapacity(95), 118);
  // The same object fills 77 entries, and each entry holds its own reference: 77 plus the local
  // one.
  EXPECT_EQ(item->GetRefCount(), 78);
  list.SetCount(0);
  EXPECT_EQ(item->GetRefCount(), 1);
}

TEST_F(ObjectListTest, SetItemPastTheEndExtendsWithNulls) {
  TEObjectList list;
  TERef item = ObjectListMake(7);
  list.SetItem(10, item.Get());
  EXPECT_EQ(list.GetCount(), 11);
  // Storing far past the end raises the capacity to exactly index + 1, not to the next step of the
  // growth sequence, which would be 12.
  EXPECT_EQ(list.GetCapacity(), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list.GetItem(i), nullptr);
  EXPECT_EQ(list.GetItem(10), item.Get());
  EXPECT_EQ(item->GetRefCount(), 2);

  list.SetItem(10, item.Get());  // the object already stored
  EXPECT_EQ(item->GetRefCount(), 2);
  list.SetItem(10, nullptr);
  EXPECT_EQ(item->GetRefCount(), 1);
  EXPECT_EQ(list.GetCount(), 11);

  list.SetItem(-1, item.Get());  // ignored
  EXPECT_EQ(list.GetCount(), 11);
  EXPECT_EQ(item->GetRefCount(), 1);
}

TEST_F(ObjectListTest, SetItemTakesTheNewReferenceBeforeDroppingTheOld) {
  // The list holds the only reference to the parent, and the parent the only
  // other reference to its child: replacing the parent by the child must not
  // free the child on the way.
  TEObjectList list;
  TERef parent = ObjectListMake(1);
  static_cast<ListItem*>(parent.Get())->child = ObjectListMake(2);
  // A plain pointer, so that the test itself adds no reference to the child.
  TEObject* child = static_cast<ListItem*>(parent.Get())->child.Get();
  list.Add(parent.Get());
  parent.ReleaseRef();
  list.SetItem(0, child);
  EXPECT_EQ(g_liveItems, 1);
  EXPECT_EQ(list.GetItem(0), child);
  // The count goes from 1 to 2 when the list takes the child, and back to 1 when the dying parent
  // lets go of it.
  EXPECT_EQ(child->GetRefCount(), 1);
  EXPECT_EQ(Key(child), 2);
}

TEST_F(ObjectListTest, ReferencesFollowTheEntries) {
  TERef a = ObjectListMake(1);
  TERef b = ObjectListMake(2);
  auto* list = new TEObjectList;
  list->Add(a.Get());
  list->Add(a.Get());
  EXPECT_EQ(a->GetRefCount(), 3);

  bool added = true;
  // The returned index is that of the first equal entry, here 0 although entry 1 holds the same
  // object. The flag starts out true so that the call has to clear it.
  EXPECT_EQ(list->AddUnique(a.Get(), &added), 0);
  EXPECT_FALSE(added);
  EXPECT_EQ(list->AddUnique(b.Get(), &added), 2);
  EXPECT_TRUE(added);
  // The flag pointer may be left out.
  EXPECT_EQ(list->AddUnique(b.Get()), 2);
  EXPECT_EQ(b->GetRefCount(), 2);

  // Releasing the last reference to the list releases its items.
  a.ReleaseRef();
  // The local reference to the first item is gone, but the two list entries still keep it alive.
  EXPECT_EQ(g_liveItems, 2);
  // The list came from new with a count of one, so this single release deletes it together with
  // its references.
  list->Release();
  EXPECT_EQ(g_liveItems, 1);
  EXPECT_EQ(b->GetRefCount(), 1);
}

TEST_F(ObjectListTest, SetCountAndSetCapacity) {
  TEObjectList list;
  TERef a = ObjectListMake(1);
  list.SetCount(3);
  EXPECT_EQ(list.GetCapacity(), 3);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{-1, -1, -1}));
  list.SetItem(2, a.Get());
  list.SetCount(2);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(list.GetCapacity(), 3);
  // Shrinking keeps the storage but nulls the slot given up, so raising the count later cannot
  // bring back a stale pointer.
  EXPECT_EQ(list.GetItems()[2], nullptr);

  // A capacity below the count releases the entries cut off.
  list.SetItem(1, a.Get());
  // Entry 1 is cut off here, which lowers both the count and the item's references. The slots
  // gained by growing again must read null.
  list.SetCapacity(1);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetCapacity(), 1);
  EXPECT_EQ(a->GetRefCount(), 1);

  list.SetCapacity(6);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(list.GetItems()[i], nullptr);
  list.SetCount(-1);  // ignored
  EXPECT_EQ(list.GetCount(), 1);
  list.SetCapacity(0);
  EXPECT_EQ(list.GetItems(), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
}

class FilledListTest : public ObjectListTest {
 protected:
  void TearDown() override {
    // The list is a member of the fixture and outlives TearDown, so it has to be emptied before
    // the base class expects no live items.
    list.SetCount(0);
    ObjectListTest::TearDown();
  }
  // A list of `n` items with keys 0..n-1; `nulls` marks the null entries.
  void Fill(int32_t n, std::vector<int32_t> nulls = {}) {
    for (int32_t i = 0; i < n; ++i) {
      // A skipped entry still uses up its number, so a key equals the item's original index:
      // Fill(4, {1}) gives keys 0, -1, 2, 3.
      if (std::find(nulls.begin(), nulls.end(), i) != nulls.end()) {
        list.Add(nullptr);
        continue;
      }
      // The local reference ends with each pass, which leaves the list as the sole owner.
      // ExpectSingleOwner relies on this.
      TERef item = ObjectListMake(i);
      list.Add(item.Get());
    }
  }
  // Every item is referenced by the list alone.
  void ExpectSingleOwner() {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      if (list.GetItem(i)) {
        EXPECT_EQ(list.GetItem(i)->GetRefCount(), 1) << "entry " << i;
      }
    }
  }
  // Entries from the count to the capacity are null.
  void ExpectNullTail() {
    for (int32_t i = list.GetCount(); i < list.GetCapacity(); ++i) EXPECT_EQ(list.GetItems()[i], nullptr);
  }

  TEObjectList list;
};

TEST_F(FilledListTest, InsertMovesTheTailUp) {
  Fill(4);  // full at capacity 4
  TERef x = ObjectListMake(9);
  list.Insert(1, x.Get());
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{0, 9, 1, 2, 3}));
  EXPECT_EQ(list.GetCapacity(), 8);
  // The count is 5, so entries 5 and 6 become null and the item lands at 7, which makes the count
  // 8.
  list.Insert(7, x.Get());  // past the count: extends
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{0, 9, 1, 2, 3, -1, -1, 9}));
  list.Insert(-1, x.Get());
  EXPECT_EQ(list.GetCount(), 8);
  // One local reference plus entries 1 and 7; the insert at -1 must not have taken one.
  EXPECT_EQ(x->GetRefCount(), 3);
  ExpectNullTail();
}

TEST_F(FilledListTest, RemoveAndSearch) {
  Fill(5, {3});
  // Has the same key as entry 1 but is another object. The searches compare pointers, not keys, so
  // it is never found.
  TERef extra = ObjectListMake(1);
  list.Add(list.GetItem(1));  // entry 1 twice: [0, 1, 2, null, 4, 1]
  TEObject* one = list.GetItem(1);

  EXPECT_EQ(list.IndexOf(one), 1);
  EXPECT_EQ(list.IndexOf(nullptr), 3);
  EXPECT_EQ(list.IndexOf(extra.Get()), -1);

  // Takes out the first match only: entry 1 goes and the rest close up, which moves the second one
  // from 5 to 4.
  EXPECT_EQ(list.Remove(one), 1);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{0, 2, -1, 4, 1}));
  EXPECT_EQ(one->GetRefCount(), 1);
  EXPECT_EQ(list.Remove(extra.Get()), -1);

  // Nulls the entry in place without moving the others. This was the item's last reference, so the
  // pointer is dangling from here on and must not be followed.
  EXPECT_EQ(list.ClearEntry(one), 4);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{0, 2, -1, 4, -1}));
  EXPECT_EQ(list.ClearEntry(extra.Get()), -1);

  list.RemoveAt(0);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{2, -1, 4, -1}));
  list.RemoveAt(-1);
  // The index equals the count, the first one out of range, and is ignored like the negative one.
  list.RemoveAt(4);
  EXPECT_EQ(list.GetCount(), 4);
  ExpectNullTail();
  ExpectSingleOwner();
}

TEST_F(FilledListTest, RemoveFirstOfFive) {
  Fill(5);
  list.RemoveFirst(3);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(g_liveItems, 2);
  ExpectNullTail();
  list.RemoveFirst(0);
  list.RemoveFirst(-2);
  EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(FilledListTest, RemoveFirstOfAShorterList) {
  Fill(2);
  // Asking for more entries than there are empties the list.
  list.RemoveFirst(3);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(g_liveItems, 0);
  ExpectNullTail();
}

TEST_F(FilledListTest, RemoveNullsKeepsOrder) {
  Fill(4, {1, 3});
  list.RemoveNulls();
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{0, 2}));
  ExpectNullTail();
  ExpectSingleOwner();
}

TEST_F(FilledListTest, CompactFromBackFillsHolesWithTheLastItems) {
  Fill(4, {0, 2});
  list.CompactFromBack();
  // From [null, 1, null, 3] the last item, 3, moves into hole 0. The hole at 2 then lies behind
  // the last item and is simply cut off. Order is lost, but few entries move.
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{3, 1}));
  ExpectNullTail();
  ExpectSingleOwner();
  EXPECT_EQ(g_liveItems, 2);
}

TEST_F(FilledListTest, CompactionTable) {
  struct Case {
    int32_t count;
    std::vector<int32_t> nulls;
    std::vector<int32_t> compacted;  // after CompactFromBack
  };
  // In the last row [-, 1, -, 3, -, 5] puts 5 into hole 0, drops the null at 4 and puts 3 into
  // hole 2, giving 5, 1, 3.
  const Case cases[] = {
      {0, {}, {}},
      {3, {0, 1, 2}, {}},
      {3, {}, {0, 1, 2}},
      {5, {0, 1}, {4, 3, 2}},
      {5, {1, 4}, {0, 3, 2}},
      {6, {0, 2, 4}, {5, 1, 3}},
  };
  for (const Case& c : cases) {
    Fill(c.count, c.nulls);
    // The keys without nulls, in their original order. They have to be gathered before compaction
    // changes the list, and are what RemoveNulls must produce from the same input.
    std::vector<int32_t> kept;
    for (int32_t key : Keys(list))
      if (key >= 0) kept.push_back(key);
    list.CompactFromBack();
    EXPECT_EQ(Keys(list), c.compacted);
    ExpectNullTail();
    ExpectSingleOwner();
    // Fill appends, so the list must be emptied before it is filled again.
    list.SetCount(0);

    Fill(c.count, c.nulls);
    list.RemoveNulls();
    EXPECT_EQ(Keys(list), kept);
    ExpectNullTail();
    list.SetCount(0);
    EXPECT_EQ(g_liveItems, 0);
  }
}

TEST_F(FilledListTest, SwapKeepsReferences) {
  Fill(3, {2});
  // Exchanging with a null entry works like any other swap and leaves the reference counts as they
  // were.
  list.Swap(0, 2);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{-1, 1, 0}));
  list.Swap(-1, 1);
  list.Swap(1, 3);  // past the count
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{-1, 1, 0}));
  ExpectSingleOwner();
  ExpectNullTail();
}

TEST_F(FilledListTest, AddListAppendsEveryEntry) {
  Fill(2);
  TEObjectList other;
  TERef x = ObjectListMake(7);
  other.Add(x.Get());
  other.Add(nullptr);
  other.Add(x.Get());
  list.AddList(other);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{0, 1, 7, -1, 7}));
  // Raised to exactly 2 + 3 entries; a step of the growth sequence would have gone from 4 to 8.
  EXPECT_EQ(list.GetCapacity(), 5);
  EXPECT_EQ(x->GetRefCount(), 5);

  // The source grows while it is being read, so the copy has to stop at the original 5 entries
  // instead of running after its own additions.
  list.AddList(list);  // appending to itself doubles it
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{0, 1, 7, -1, 7, 0, 1, 7, -1, 7}));
  EXPECT_EQ(x->GetRefCount(), 7);
  EXPECT_EQ(list.GetItem(0)->GetRefCount(), 2);
}

TEST_F(ObjectListTest, KindSearches) {
  TEObjectList source;
  TERef plain1 = ObjectListMake<ListItem>(1);
  TERef special2 = ObjectListMake<SpecialItem>(2);
  TERef plain3 = ObjectListMake<ListItem>(3);
  source.Add(plain1.Get());
  source.Add(special2.Get());
  source.Add(nullptr);
  source.Add(plain3.Get());

  // Entry 0 is of this class too, so the answer 3 shows that the last match wins.
  EXPECT_EQ(source.FindClassId(ListItem::kClassId), 3);
  EXPECT_EQ(source.FindClassId(SpecialItem::kClassId), 1);
  EXPECT_EQ(source.FindClassId(0x7F00FF), -1);
  EXPECT_EQ(source.FindByClassId(SpecialItem::kClassId), special2.Get());
  EXPECT_EQ(source.FindByClassId(0x7F00FF), nullptr);
  EXPECT_EQ(source.LastIndexOfKind(ListItem::kClassId), 3);
  EXPECT_EQ(source.LastIndexOfKind(SpecialItem::kClassId), 1);
  // An ancestor's id matches any item derived from it; null entries are passed over.
  EXPECT_EQ(source.LastIndexOfKind(TEObject::kClassId), 3);
  EXPECT_EQ(source.LastIndexOfKind(0x7F00FF), -1);

  TEObjectList target;
  EXPECT_EQ(target.AddItemsOfKind(source, SpecialItem::kClassId), 1);
  // The derived item counts as its base kind, so it is added a second time, and the null is left
  // out. Its references are then the local one, one in the source and two in the target.
  EXPECT_EQ(target.AddItemsOfKind(source, ListItem::kClassId), 3);
  EXPECT_EQ(Keys(target), (std::vector<int32_t>{2, 1, 2, 3}));
  EXPECT_EQ(special2->GetRefCount(), 4);
  EXPECT_EQ(target.AddItemsOfKind(source, 0x7F00FF), 0);
}

TEST_F(ObjectListTest, SortOrdersByKeyAndKeepsReferences) {
  TEObjectList list;
  for (int32_t key : {3, 1, 2}) {
    TERef item = ObjectListMake(key);
    list.Add(item.Get());
  }
  // The second bound is the index of the last entry, inclusive, so an empty list gives the range 0
  // to -1.
  list.Sort(0, list.GetCount() - 1, CompareKeys);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{1, 2, 3}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list.GetItem(i)->GetRefCount(), 1);
}

TEST_F(ObjectListTest, SortMatchesAReferenceSort) {
  // A fixed seed makes a failure repeatable.
  std::mt19937 random(12345);
  for (int32_t size : {0, 1, 2, 3, 5, 8, 17, 64, 200}) {
    // A range of 2 yields almost nothing but equal keys, while 1000 yields few. Only keys are
    // compared, so the order among equal items is left open.
    for (int32_t range : {2, 10, 1000}) {
      TEObjectList list;
      std::vector<int32_t> expected;
      for (int32_t i = 0; i < size; ++i) {
        const int32_t key = static_cast<int32_t>(random() % range);
        TERef item = ObjectListMake(key);
        list.Add(item.Get());
        expected.push_back(key);
      }
      std::sort(expected.begin(), expected.end());
      list.Sort(0, list.GetCount() - 1, CompareKeys);
      EXPECT_EQ(Keys(list), expected) << "size " << size << " range " << range;
    }
  }
  EXPECT_EQ(g_liveItems, 0);
}

TEST_F(FilledListTest, SortBoundsAreKept) {
  for (int32_t key : {9, 8, 7, 6, 5, 4}) {
    TERef item = ObjectListMake(key);
    list.Add(item.Get());
  }
  list.Sort(1, 4, CompareKeys);  // a sub-range only
  // Entries 0 and 5 lie outside the range and keep 9 and 4, although a full sort would exchange
  // them.
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{9, 5, 6, 7, 8, 4}));
  list.Sort(-3, 99, CompareKeys);  // clipped to the entries
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));
  // A compare that is not an order must not lead the scans out of the range.
  list.Sort(0, 5, [](TEObject*, TEObject*) -> int32_t { return -1; });
  list.Sort(0, 5, [](TEObject*, TEObject*) -> int32_t { return 1; });
  list.Sort(0, 5, nullptr);
  // The order after such compares means nothing, so just the count and the ownership are checked.
  EXPECT_EQ(list.GetCount(), 6);
  ExpectSingleOwner();

  TEObjectList empty;
  empty.Sort(0, -1, CompareKeys);
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST_F(FilledListTest, NotifyReachesEveryItemInOrder) {
  Fill(4, {1});
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = 5;
  list.Notify(&message);
  EXPECT_EQ(g_notified, (std::vector<int32_t>{0, 2, 3}));
  // The sum of the keys 0 + 2 + 3, which also requires the initialised message to start with a
  // zero word.
  EXPECT_EQ(message.words[0], 5);
  EXPECT_EQ(message.code, 5);
}

TEST_F(FilledListTest, NotifyCopesWithItemsRemovingThemselves) {
  Fill(4);
  for (int32_t i = 0; i < list.GetCount(); ++i) static_cast<ListItem*>(list.GetItem(i))->removeFrom = &list;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  // Index 0 visits item 0, whose removal leaves [1, 2, 3]. Index 1 then finds item 2, leaving [1,
  // 3], and index 2 is past the end. Items 1 and 3 are never told.
  list.Notify(&message);
  // Each removal moves the next item under the index just visited.
  EXPECT_EQ(g_notified, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{1, 3}));
}

TEST_F(FilledListTest, SerializeWithoutStreamLeavesTheList) {
  Fill(3);
  list.Serialize(nullptr);
  EXPECT_EQ(Keys(list), (std::vector<int32_t>{0, 1, 2}));
}

// ---------------------------------------------------------------------------
// Value lists

std::vector<int32_t> Values(const TEIntList& list) {
  return std::vector<int32_t>(list.GetItems(), list.GetItems() + list.GetCount());
}

TEST(ValueListTest, ClassInformation) {
  TEList list;
  TEIntList ints;
  EXPECT_EQ(list.GetClassId(), 0x40000Du);
  // Both value lists answer with the same id, so a test by id cannot tell them apart; only the
  // name does.
  EXPECT_EQ(ints.GetClassId(), 0x40000Du);
  EXPECT_EQ(list.GetBaseClassId(), 0x400009u);
  EXPECT_EQ(ints.GetBaseClassId(), 0x400009u);
  EXPECT_STREQ(list.GetClassName(), "TEList");
  EXPECT_STREQ(ints.GetClassName(), "TEIntList");
  EXPECT_TRUE(ints.IsKindOfName("TEIntList"));
  EXPECT_TRUE(ints.IsKindOfName("TEObject"));
  EXPECT_FALSE(ints.IsKindOfName("TEList"));
  EXPECT_FALSE(list.IsKindOfName("TEIntList"));
  EXPECT_TRUE(ints.IsKindOf(0x40000D));
  EXPECT_TRUE(ints.IsKindOf(0x400009));
  EXPECT_FALSE(ints.IsKindOf(0x40000A));
  EXPECT_EQ(ints.GetInstanceSize(), sizeof(TEIntList));
  EXPECT_EQ(list.GetInstanceSize(), sizeof(TEList));
}

TEST(ValueListTest, ListHoldsWordsUncounted) {
  TEList list;
  int values[3] = {};
  std::vector<int32_t> capacities;
  for (int i = 0; i < 13; ++i) {
    // The three addresses repeat, so the first one sits at entries 0, 3, 6, 9 and 12.
    EXPECT_EQ(list.Add(&values[i % 3]), i);
    if (capacities.empty() || capacities.back() != list.GetCapacity())
      capacities.push_back(list.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28}));
  EXPECT_EQ(list.GetAt(0), reinterpret_cast<uintptr_t>(&values[0]));
  // Out-of-range reads give zero, which looks the same as a stored zero; compare with the count
  // where that matters.
  EXPECT_EQ(list.GetAt(13), 0u);
  EXPECT_EQ(list.GetAt(-1), 0u);

  // Remove takes the last equal entry.
  EXPECT_EQ(list.Remove(&values[0]), 12);
  EXPECT_EQ(list.Remove(&values[0]), 9);
  EXPECT_EQ(list.GetCount(), 11);
  // Entry 10 has moved down into the gap left at 9.
  EXPECT_EQ(list.GetAt(9), reinterpret_cast<uintptr_t>(&values[1]));
  EXPECT_EQ(list.Remove(uintptr_t{12345}), -1);

  const uintptr_t big = UINTPTR_MAX - 1;  // a full pointer-sized word
  TEList other;
  other.Add(big);
  other.Add(uintptr_t{0});
  list.AddList(other);
  EXPECT_EQ(list.GetCount(), 13);
  // A list that kept only 32 bits for each entry would lose the upper half of this value on a
  // 64-bit platform.
  EXPECT_EQ(list.GetAt(11), big);
  EXPECT_EQ(list.GetAt(12), 0u);

  TEList small;
  small.Add(uintptr_t{1});
  small.AddList(other);
  EXPECT_EQ(small.GetCapacity(), 4);
  small.AddList(list);  // raised to exactly the sum
  // 3 + 13 entries. The growth sequence would have gone past 16 to 28.
  EXPECT_EQ(small.GetCapacity(), 16);
  small.AddList(small);
  EXPECT_EQ(small.GetCount(), 32);
  // The second copy starts at 16 with the list's first word, and ends at 31 with the zero appended
  // last.
  EXPECT_EQ(small.GetAt(16), 1u);
  EXPECT_EQ(small.GetAt(31), 0u);
}

TEST(ValueListTest, IntListSetAtExtendsWithZeros) {
  TEIntList list;
  list.SetAt(5, 7);
  EXPECT_EQ(list.GetCount(), 6);
  EXPECT_EQ(list.GetCapacity(), 6);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0, 0, 0, 0, 0, 7}));
  list.SetAt(1, 3);
  list.SetAt(-1, 9);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0, 3, 0, 0, 0, 7}));

  // Entries exposed again after a shrink are cleared.
  list.SetCount(2);
  list.SetCount(6);
  // Without the clearing, the 7 stored at entry 5 would show up again.
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0, 3, 0, 0, 0, 0}));
  EXPECT_EQ(list.GetCapacity(), 6);
}

TEST(ValueListTest, IntListEditing) {
  TEIntList list;
  for (int32_t v : {4, 5, 4}) list.Add(v);
  // The search runs from the end, unlike AddUnique of the object list, which reported the first
  // equal entry.
  EXPECT_EQ(list.AddUnique(4), 2);  // the later of two equal entries
  EXPECT_EQ(list.AddUnique(6), 3);
  EXPECT_EQ(list.IndexOf(4), 2);
  EXPECT_EQ(list.IndexOf(8), -1);

  list.Insert(1, 9);  // full at capacity 4: grows
  EXPECT_EQ(Values(list), (std::vector<int32_t>{4, 9, 5, 4, 6}));
  list.Insert(7, 1);  // past the count
  EXPECT_EQ(Values(list), (std::vector<int32_t>{4, 9, 5, 4, 6, 0, 0, 1}));
  list.Insert(-1, 1);
  list.RemoveAt(0);
  // Seven entries are left after the first removal, so index 7 is already out of range.
  list.RemoveAt(7);
  list.RemoveAt(-1);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{9, 5, 4, 6, 0, 0, 1}));

  TEIntList copy;
  copy.Add(3);
  copy.Copy(list);
  EXPECT_EQ(Values(copy), Values(list));
  // Copying replaces the old contents and sizes the storage to the 7 entries taken over.
  EXPECT_EQ(copy.GetCapacity(), 7);
  TEIntList empty;
  copy.Copy(empty);
  EXPECT_EQ(copy.GetCount(), 0);
  // Copying a list onto itself must not clear it before reading it.
  list.Copy(list);
  EXPECT_EQ(list.GetCount(), 7);
}

TEST(ValueListTest, IntListSort) {
  struct Case {
    std::vector<int32_t> values;
    int32_t first, last;
    std::vector<int32_t> sorted;
  };
  // Bounds are inclusive: sorting 1 to 3 of {9, 5, 3, 1, 0} leaves the 9 and the 0 in place.
  // Bounds outside the list, such as -4 and 10, are clipped to it.
  const Case cases[] = {
      {{}, 0, -1, {}},
      {{1}, 0, 0, {1}},
      {{3, 1, 2}, 0, 2, {1, 2, 3}},
      {{2, 2, 1, 2}, 0, 3, {1, 2, 2, 2}},
      {{9, 5, 3, 1, 0}, 1, 3, {9, 1, 3, 5, 0}},
      // Differences of these overflow 32 bits.
      {{INT32_MAX, INT32_MIN, -1, 1, 0}, 0, 4, {INT32_MIN, -1, 0, 1, INT32_MAX}},
      {{-2, INT32_MAX, INT32_MIN}, 0, 2, {INT32_MIN, -2, INT32_MAX}},
      {{5, 4, 3}, -4, 10, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    TEIntList list;
    for (int32_t v : c.values) list.Add(v);
    list.Sort(c.first, c.last);
    EXPECT_EQ(Values(list), c.sorted);
  }

  std::mt19937 random(99);
  for (int32_t size : {2, 7, 50, 300}) {
    TEIntList list;
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < size; ++i) {
      // The conversion to a signed value makes about half of the numbers negative.
      const int32_t v = static_cast<int32_t>(random());
      // Turns roughly one value in seven into 3, since full-range random numbers would hardly ever
      // repeat and equal entries need testing too.
      list.Add(v % 7 == 0 ? 3 : v);
      expected.push_back(v % 7 == 0 ? 3 : v);
    }
    std::sort(expected.begin(), expected.end());
    list.Sort(0, list.GetCount() - 1);
    EXPECT_EQ(Values(list), expected);
  }
}

}  // namespace
