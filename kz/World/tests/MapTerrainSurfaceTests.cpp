// A registered map hands the world the surface kinds of its terrain set's
// terrain types (what the ground sounds like underfoot), by type number.
#include <gtest/gtest.h>

#include "kz/Terrain/KZTerrainSet.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

TEST(MapTerrainSurfaces, RegisteringTheMapFillsTheWorldsTableFromItsTerrainSet) {
  worldtest::RegisterWorldTestClasses();
  TERef setRef;
  setRef.Adopt(new TKZTerrainSet);
  auto* set = setRef.As<TKZTerrainSet>();
  for (int32_t footstep : {1, 2, 7}) {
    auto* type = new TKZTerrainType;
    type->footstepType = footstep;
    set->types.Add(type);
    type->Release();
  }
  set->types.Add(new TEObject);  // not a type: no entry
  static_cast<TEObject*>(set->types.GetItem(3))->Release();

  TKZResourceManager resources;
  ASSERT_EQ(0, resources.RegisterResource(set, "Ground", 21));
  worldtest::TestWorld world;
  TKZMap map;
  ASSERT_EQ(0, map.Create(64, 64));
  TKZWorldAttachRecord record;
  record.map = &map;
  record.resources = &resources;
  ASSERT_EQ(0, world.AttachMap(record));
  map.SetMapWorld(&world);
  map.GetTerrainSetLink().SetResourceId(21);
  EXPECT_EQ(world.GetTerrainSurfaceTable(), nullptr);
  ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
  const TKZTerrainSurfaceTable* table = world.GetTerrainSurfaceTable();
  ASSERT_NE(table, nullptr);
  for (int32_t n = 0; n < 3; ++n) {
    ASSERT_NE(table->GetEntry(n), nullptr) << n;
    EXPECT_EQ(table->GetEntry(n)->footstepType, n == 2 ? 7 : n + 1) << n;
  }
  EXPECT_EQ(table->GetEntry(3), nullptr);
  EXPECT_EQ(0, map.Unregister());
  resources.UnregisterResource(set);
}

}  // namespace
