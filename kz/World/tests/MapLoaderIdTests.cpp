// Map images read by the map reader whose ids leave no room or whose layers
// hold objects of the wrong kind: the map is refused, or the entry dropped,
// with a log line; nothing is wrapped or used as what it is not.
#include <gtest/gtest.h>

#include <climits>

#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/World/KZMapState.h"
#include "kz/World/tests/TwoNodeGoalMap.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/DebugCapture.h"

namespace {

// The map written as an image and read back; 0 when it loaded.
int32_t ReadBack(TKZMap& source, TERef& loaded) {
  TEMemoryStream image;
  if (WriteMapImage(&source, &image) != 0) return -2;
  image.SetPosition(0);
  return ReadMapImage(&image, loaded);
}

TEST(MapLoaderIds, TheNextWalkPlaneIdMustLeaveRoom) {
  worldtest::RegisterWorldTestClasses();
  const struct {
    int32_t id;
    bool loads;
  } cases[] = {{0, true}, {-1, true}, {128, true}, {INT_MAX - 1, true}, {INT_MAX, false}};
  for (const auto& c : cases) {
    testsupport::DebugCapture log;
    TKZMap source;
    ASSERT_EQ(0, source.Create(64, 64));
    source.nextWalkPlaneId = c.id;
    TERef loaded;
    EXPECT_EQ(c.loads, ReadBack(source, loaded) == 0) << c.id;
    EXPECT_EQ(c.loads, loaded.Get() != nullptr) << c.id;
    if (c.loads) {
      EXPECT_EQ(c.id, loaded.As<TKZMap>()->nextWalkPlaneId);
    }
    EXPECT_EQ(!c.loads, log.Contains(kDebugError, "walk-plane id")) << c.id;
  }
}

TEST(MapLoaderIds, TheGoalMetaCounterMustLeaveRoom) {
  worldtest::RegisterWorldTestClasses();
  for (const auto& [counter, loads] : {std::pair{INT_MAX - 1, true}, std::pair{INT_MAX, false}}) {
    testsupport::DebugCapture log;
    TKZMap source;
    ASSERT_EQ(0, source.Create(128, 128));
    ASSERT_NE(nullptr, worldtest::AddTwoNodeGoalGraph(source));
    source.GetGoalGraph().nodeFactory.counter = counter;
    TERef loaded;
    EXPECT_EQ(loads, ReadBack(source, loaded) == 0) << counter;
    EXPECT_EQ(!loads, log.Contains(kDebugError, "leaves no room")) << counter;
    if (!loads) continue;
    // The last id is handed out; after it the factory refuses.
    TKZGoalMetaObjectFactory& nodes = loaded.As<TKZMap>()->GetGoalGraph().nodeFactory;
    TKZGoalMetaObject* last = nodes.CreateMetaObject(TKZSphereGoalMetaNode::kClassId);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(INT_MAX, last->id);
    EXPECT_EQ(nullptr, nodes.CreateMetaObject(TKZSphereGoalMetaNode::kClassId));
  }
}

// A layer's entity list that holds a map state: the entry goes at resolve
// (the map's register), with a log line; the entities stay.
TEST(MapLoaderIds, ALayerEntryThatIsNoEntityIsDroppedAtResolve) {
  worldtest::RegisterWorldTestClasses();
  testsupport::DebugCapture log;
  TKZMap source;
  ASSERT_EQ(0, source.Create(64, 64));
  TKZLayer* base = source.GetLayerManager().GetLayers().FindById(0);
  ASSERT_NE(nullptr, base);
  TERef state, entity;
  TECreateObject<TKZMapState>(state);
  TECreateObject<TKZEntity>(entity);
  base->entities.Add(entity.Get());
  base->entities.Add(state.Get());
  TERef loaded;
  ASSERT_EQ(0, ReadBack(source, loaded));
  auto* map = loaded.As<TKZMap>();
  TKZLayer* layer = map->GetLayerManager().GetLayers().FindById(0);
  ASSERT_EQ(2, layer->entities.GetCount());
  worldtest::TestWorld world;
  TKZWorldAttachRecord record;
  record.map = map;
  ASSERT_EQ(0, world.AttachMap(record));
  map->SetMapWorld(&world);
  ASSERT_EQ(0, map->Register(nullptr, nullptr, 1));
  ASSERT_EQ(1, layer->entities.GetCount());
  EXPECT_TRUE(layer->entities.GetItem(0)->IsKindOf(TKZEntity::kClassId));
  EXPECT_TRUE(log.Contains(kDebugWarning, "is no entity"));
  map->Unregister();
}

}  // namespace
