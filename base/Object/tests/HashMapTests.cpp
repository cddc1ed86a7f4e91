#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Math/EHash.h"
#include "base/Object/EHashMap.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

namespace {

int g_liveRecords = 0;

class Record : public TEObject {
  TE_CLASS_INFO(Record, TEObject, 0x7F5201)

 public:
  explicit Record(const char* n = "", const char* second = "") : name(n), secondName(second) {
    ++g_liveRecords;
  }
  ~Record() override { --g_liveRecords; }
  TEString name;
  TEString secondName;
};

class SpecialRecord : public Record {
  TE_CLASS_INFO(SpecialRecord, Record, 0x7F5202)

 public:
  using Record::Record;
};

template <class T = Record>
TERef Make(const char* name = "", const char* second = "") {
  TERef ref;
  ref.Adopt(new T(name, second));
  return ref;
}

// Keys each record by the case-insensitive CRC-32 of its name.
class NameKeyedMap : public TEObjectHashMap {
 public:
  TEHashKey GetKey(const TERef& reference) override {
    return Crc32OfStringNoCase(static_cast<Record*>(reference.Get())->name.CStr());
  }
};

const char* RecordName(const TEObject* object) { return static_cast<const Record*>(object)->name.CStr(); }
const char* RecordSecondName(const TEObject* object) {
  return static_cast<const Record*>(object)->secondName.CStr();
}
const TEResourceNameAccess kRecordAccess{&RecordName, &RecordSecondName};

}  // namespace

TEST(ObjectHashMap, BaseKeysByAddressAndFindTakesACountedReference) {
  TERef a = Make("a");
  TERef b = Make("b");
  {
    TEObjectHashMap map;
    map.Insert(a);
    map.Insert(b);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(map.GetCount(), 2);

    TERef found;
    ASSERT_TRUE(map.Find(reinterpret_cast<TEHashKey>(a.Get()), found));
    EXPECT_EQ(found.Get(), a.Get());
    EXPECT_EQ(a->GetRefCount(), 3);
    // Finding into a reference that already holds the object changes no count.
    ASSERT_TRUE(map.Find(reinterpret_cast<TEHashKey>(a.Get()), found));
    EXPECT_EQ(a->GetRefCount(), 3);
    // Finding another object releases the one held before.
    ASSERT_TRUE(map.Find(reinterpret_cast<TEHashKey>(b.Get()), found));
    EXPECT_EQ(found.Get(), b.Get());
    EXPECT_EQ(a->GetRefCount(), 2);

    // Any other key: false, the reference left as it was.
    EXPECT_FALSE(map.Find(reinterpret_cast<TEHashKey>(a.Get()) + 1, found));
    EXPECT_FALSE(map.Find(0, found));
    EXPECT_EQ(found.Get(), b.Get());
  }
  // The map's destructor released its references.
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
}

TEST(ObjectHashMap, ANullEntryIsFoundAsNull) {
  TEObjectHashMap map;
  map.Insert(TERef());
  TERef found = Make();
  const int before = g_liveRecords;
  ASSERT_TRUE(map.Find(0, found));
  EXPECT_FALSE(found);
  EXPECT_EQ(g_liveRecords, before - 1);
}

TEST(ObjectHashMap, DerivedKeyFindsByNameInAnyCaseAndKeepsInsertionOrder) {
  NameKeyedMap map;
  TERef first = Make("Goblin");
  TERef second = Make("GOBLIN");  // same key
  map.Insert(first);
  map.Insert(second);
  // Enough records to force several table enlargements.
  std::vector<TERef> others;
  for (int i = 0; i < 200; ++i) {
    others.push_back(Make(("creature " + std::to_string(i)).c_str()));
    map.Insert(others.back());
  }
  TERef found;
  ASSERT_TRUE(map.Find(Crc32OfStringNoCase("goblin"), found));
  EXPECT_EQ(found.Get(), first.Get());
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(map.Find(Crc32OfStringNoCase(("CREATURE " + std::to_string(i)).c_str()), found)) << i;
    EXPECT_EQ(found.Get(), others[i].Get());
  }
  EXPECT_FALSE(map.Find(Crc32OfStringNoCase("troll"), found));
  EXPECT_EQ(map.GetCount(), 202);

  map.Clear();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_FALSE(map.Find(Crc32OfStringNoCase("goblin"), found));
  map.Insert(second);  // usable again after Clear
  EXPECT_TRUE(map.Find(Crc32OfStringNoCase("goblin"), found));
  EXPECT_EQ(found.Get(), second.Get());
}

namespace {

// Removes itself from the map that holds it when destroyed.
TEObjectHashMap* g_clearingMap = nullptr;
class SelfRemoving : public TEObject {
 public:
  ~SelfRemoving() override {
    if (g_clearingMap) seenCount = g_clearingMap->GetCount();
  }
  static inline int32_t seenCount = -1;
};

}  // namespace

TEST(ObjectHashMap, ReleasingTheLastReferenceDuringClearSeesAnEmptyMap) {
  TEObjectHashMap map;
  {
    TERef item;
    item.Adopt(new SelfRemoving);
    map.Insert(item);
  }
  g_clearingMap = &map;
  map.Clear();
  g_clearingMap = nullptr;
  EXPECT_EQ(SelfRemoving::seenCount, 0);
}

TEST(ResourceNameHashMap, FindsByExactKeyComparingNamesWithoutCase) {
  TEResourceNameHashMap map(&kRecordAccess);
  TERef tex = Make("[SYSTEM]TX\\5", "stone.tga");
  TERef mesh = Make<SpecialRecord>("[SYSTEM]MS\\1", "rock.mesh");
  map.Insert(tex.Get());
  map.Insert(mesh.Get());
  EXPECT_EQ(tex->GetRefCount(), 2);

  EXPECT_EQ(map.Find("[SYSTEM]TX\\5"), tex.Get());
  EXPECT_EQ(map.Find("[system]tx\\5"), nullptr);  // another spelling hashes elsewhere
  EXPECT_EQ(map.Find(nullptr), nullptr);
  EXPECT_EQ(map.Find(""), nullptr);

  // Renamed in place (the key still is the old spelling's): found by the old
  // spelling because the names compare without case.
  static_cast<Record*>(tex.Get())->name = "[system]tx\\5";
  EXPECT_EQ(map.Find("[SYSTEM]TX\\5"), tex.Get());
  // Remove uses the key of the current name, so it no longer finds the entry.
  EXPECT_EQ(map.Remove(tex.Get()), E_FAIL);
  static_cast<Record*>(tex.Get())->name = "[SYSTEM]TX\\5";
  EXPECT_EQ(map.Remove(tex.Get()), S_OK);
  EXPECT_EQ(tex->GetRefCount(), 1);
  EXPECT_EQ(map.Remove(tex.Get()), E_FAIL);
  EXPECT_EQ(map.Find("[SYSTEM]TX\\5"), nullptr);

  EXPECT_EQ(map.FindBySecondName("ROCK.MESH"), mesh.Get());
  EXPECT_EQ(map.FindBySecondName("stone.tga"), nullptr);
}

TEST(ResourceNameHashMap, RemoveTakesThisVeryResourceAmongEqualNames) {
  TEResourceNameHashMap map(&kRecordAccess);
  TERef a = Make("same");
  TERef b = Make("same");
  map.Insert(a.Get());
  map.Insert(b.Get());
  EXPECT_EQ(map.Find("same"), a.Get());
  EXPECT_EQ(map.Remove(b.Get()), S_OK);
  EXPECT_EQ(map.Find("same"), a.Get());
  EXPECT_EQ(map.Remove(a.Get()), S_OK);
  EXPECT_EQ(map.Find("same"), nullptr);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
}

namespace {

struct Visit {
  TEResourceNameHashMap* map;
  std::vector<std::string> names;
};

void RemoveWhileVisiting(TEObject* resource, void* context) {
  auto* visit = static_cast<Visit*>(context);
  visit->names.push_back(RecordName(resource));
  visit->map->Remove(resource);  // may drop the map's reference mid-walk
}

}  // namespace

TEST(ResourceNameHashMap, ForEachVisitsEveryResourceEvenWhenTheCallbackRemovesThem) {
  TEResourceNameHashMap map(&kRecordAccess);
  for (int i = 0; i < 20; ++i) {
    TERef r = Make(("r" + std::to_string(i)).c_str());
    map.Insert(r.Get());
  }
  const int live = g_liveRecords;
  Visit visit{&map, {}};
  map.ForEach(&RemoveWhileVisiting, &visit);
  EXPECT_EQ(visit.names.size(), 20u);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(g_liveRecords, live - 20);
}

TEST(ResourceNameHashMap, CollectKindOfAppendsMatchingResources) {
  TEResourceNameHashMap map(&kRecordAccess);
  TERef plain = Make("plain");
  TERef special1 = Make<SpecialRecord>("s1");
  TERef special2 = Make<SpecialRecord>("s2");
  for (TERef* r : {&plain, &special1, &special2}) map.Insert(r->Get());
  TEObjectList list;
  EXPECT_EQ(map.CollectKindOf(list, SpecialRecord::kClassId), 2);
  EXPECT_EQ(map.CollectKindOf(list, Record::kClassId), 3);
  EXPECT_EQ(list.GetCount(), 5);
  EXPECT_EQ(map.CollectKindOf(list, 0x7F52FF), 0);
}

TEST(ResourceNameHashMap, WithoutNameAccessEveryNameIsEmpty) {
  TEResourceNameHashMap map;
  TERef r = Make("name");
  map.Insert(r.Get());
  EXPECT_EQ(map.Find("name"), nullptr);
  EXPECT_EQ(map.Find(""), r.Get());
  EXPECT_EQ(map.Remove(r.Get()), S_OK);
}

TEST(ResourceIDHashMap, MapsIdsToUncountedPointers) {
  TEResourceIDHashMap map;
  TERef a = Make("a");
  TERef b = Make("b");
  map.Insert(7, a.Get());
  map.Insert(-1, b.Get());
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(map.Find(7), a.Get());
  EXPECT_EQ(map.Find(-1), b.Get());
  EXPECT_EQ(map.Find(8), nullptr);
  map.Insert(7, b.Get());  // replaces
  EXPECT_EQ(map.Find(7), b.Get());
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_TRUE(map.Erase(7));
  EXPECT_FALSE(map.Erase(7));
  EXPECT_EQ(map.Find(7), nullptr);
  for (int32_t id = 0; id < 1000; ++id) map.Insert(id * 3, a.Get());
  for (int32_t id = 0; id < 1000; ++id) ASSERT_EQ(map.Find(id * 3), a.Get());
  EXPECT_EQ(map.Find(1), nullptr);
  EXPECT_EQ(a->GetRefCount(), 1);
}
