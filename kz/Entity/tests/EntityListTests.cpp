/*
 * Checks the entity hash map, the class registrations of the entity module and the entity list
 * lookup. The map is driven by random inserts and removals next to a std::unordered_map, and the
 * two are compared along the way and at the end. The class tests create objects by ID and compare
 * their base classes and names with a fixed table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

// Makes a distinct, aligned pointer that the map may store but nobody may dereference. For n = 1
// the address is 16; callers start at 1 so that it is not null.
TKZEntity* FakeEntity(uintptr_t n) { return reinterpret_cast<TKZEntity*>(n * 16); }

TEST(EntityHashMap, MatchesAReferenceMapThroughRandomWork) {
  TKZEntityHashMap map;
  std::unordered_map<int32_t, TKZEntity*> reference;
  // The fixed seed keeps the sequence the same on each run.
  std::mt19937 random(7);
  // IDs from a small range so that inserts, replacements and removals meet,
  // plus runs of consecutive map IDs and the extremes.
  std::uniform_int_distribution<int32_t> pick(0, 3000);
  for (int step = 0; step < 40000; ++step) {
    int32_t id = pick(random);
    // 0, 1 and 2 are replaced by the extremes and -1, so those IDs are never inserted and have to
    // stay unfound.
    if (id == 0) id = INT32_MAX;
    if (id == 1) id = -1;
    if (id == 2) id = INT32_MIN;
    // Two inserts to one removal, so the map grows over time.
    const int op = step % 3;
    if (op < 2) {
      TKZEntity* e = FakeEntity(static_cast<uintptr_t>(step + 1));
      ASSERT_TRUE(map.Insert(id, e));
      reference[id] = e;
    } else {
      // erase returns how many entries it removed, 0 or 1, which must agree with the map's answer.
      EXPECT_EQ(map.Remove(id), reference.erase(id) == 1) << id;
    }
    // Probing all IDs at each step would be slow, so it is done once in 997 steps.
    if (step % 997 == 0) {
      for (int32_t probe = -1; probe < 3001; ++probe) {
        auto it = reference.find(probe);
        ASSERT_EQ(map.Find(probe), it == reference.end() ? nullptr : it->second) << probe;
      }
    }
  }
  EXPECT_EQ(map.GetCount(), static_cast<int32_t>(reference.size()));
  int32_t visited = 0;
  map.Visit([&](int32_t id, TKZEntity* e) {
    ++visited;
    EXPECT_EQ(reference.at(id), e);
  });
  EXPECT_EQ(visited, map.GetCount());
  map.Clear();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.Find(5), nullptr);
  EXPECT_FALSE(map.Remove(5));
}

TEST(EntityModuleClasses, NamesIdsAndRegistrations) {
  TKZEntitySelectionList selections;
  // Names are compared without regard to case, and base class names count too.
  EXPECT_TRUE(selections.IsKindOfName("tEobjECTlist"));
  EXPECT_TRUE(selections.IsKindOfName("TKZEntitySelectionList"));
  EXPECT_FALSE(selections.IsKindOfName("TEList"));
  EXPECT_STREQ(selections.GetClassName(), "TKZEntitySelectionList");

  // The lookups and creations by ID below depend on this call.
  RegisterEntityModuleClasses();
  struct Row {
    uint32_t id;
    uint32_t base;
  };
  const Row rows[] = {{0x4000003, 0x400009},  {0x400000D, 0x40000A}, {0x400000B, 0x400005F}, {0x4000072, 0x4000003},
                      {0x4000073, 0x400000D}, {0x4000074, 0x400000B}, {0x40000A7, 0x400009},
                      {0x4000053, 0x40000D}};
  for (const Row& row : rows) {
    uint32_t base = 0;
    ASSERT_EQ(GetBaseClassId(row.id, &base), S_OK) << std::hex << row.id;
    EXPECT_EQ(base, row.base) << std::hex << row.id;
    TERef object;
    ASSERT_EQ(CreateObjectByClassId(row.id, object), S_OK);
    EXPECT_EQ(object->GetClassId(), row.id);
    // The creation reference has been handed to the TERef, with none left over.
    EXPECT_EQ(object->GetRefCount(), 1);
  }
  TERef local;
  ASSERT_EQ(CreateObjectByClassId(TKZLocalEntity::kClassId, local), S_OK);
  EXPECT_TRUE(local->IsKindOf(0x4000003));
  EXPECT_STREQ(local->GetClassName(), "TKZLocalEntity");
  TERef list;
  ASSERT_EQ(CreateObjectByClassId(0x4000073, list), S_OK);
  EXPECT_TRUE(list->IsKindOf(TKZEntityList::kClassId));
  EXPECT_TRUE(list->IsKindOfName("tkzentitylist"));
  // The id list is a plain list: its grown array goes with it.
  TERef ids;
  ASSERT_EQ(CreateObjectByClassId(0x4000053, ids), S_OK);
  EXPECT_TRUE(ids->IsKindOfName("tkzentityidlist"));
  EXPECT_FALSE(ids->IsKindOf(TEObjectList::kClassId));
  auto* idList = dynamic_cast<TEList*>(ids.Get());
  ASSERT_NE(idList, nullptr);
  // IDs start at 1, so index 39 holds 40. Index 40 is past the end and reads as 0.
  for (uintptr_t id = 1; id <= 40; ++id) idList->Add(id);
  EXPECT_EQ(idList->GetAt(39), 40u);
  EXPECT_EQ(idList->GetAt(40), 0u);
}

TEST(EntityLists, ListContainsEntityFindsThePointer) {
  TKZEntityList list;
  auto* entity = new TKZEntity;
  list.Add(entity);
  EXPECT_TRUE(ListContainsEntity(&list, entity));
  EXPECT_FALSE(ListContainsEntity(&list, nullptr));
  EXPECT_FALSE(ListContainsEntity(nullptr, entity));
  EXPECT_EQ(list.GetEntity(0), entity);
  // The list has its own reference, so only the creation reference is given up here.
  entity->Release();
}

}  // namespace
