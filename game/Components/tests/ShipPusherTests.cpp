// The ship pusher: its fall-off, its stored fields and range rules, and a
// one-shot and a continuous pusher on an entity of a running test world
// pushing from their offset point.
#include <gtest/gtest.h>

#include <vector>

#include "base/Object/EProperty.h"
#include "game/Components/ShipPusher.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityScheduler.h"
#include "game/Components/tests/ComponentWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace shippushertest {

TEST(ShipPushForce, FullInsideLinearBetweenNoneBeyond) {
  // Between the ranges the force falls as (maxRange - distance) / (maxRange - minRange). At 27.5
  // this is 22.5 / 45, half of 100. At minRange the force is still full and at maxRange it is
  // already 0. With equal ranges that division would be by zero, so the two rows with 8 pin the
  // result on the edge and just inside it.
  struct Case {
    float distance, minRange, maxRange, force, expected;
  } cases[] = {
      {2.0f, 5.0f, 50.0f, 100.0f, 100.0f},  {5.0f, 5.0f, 50.0f, 100.0f, 100.0f},
      {27.5f, 5.0f, 50.0f, 100.0f, 50.0f},  {50.0f, 5.0f, 50.0f, 100.0f, 0.0f},
      {60.0f, 5.0f, 50.0f, 100.0f, 0.0f},   {8.0f, 8.0f, 8.0f, 10.0f, 0.0f},  // equal ranges: none at the edge
      {7.9f, 8.0f, 8.0f, 10.0f, 10.0f},     {3.0f, 5.0f, 50.0f, -40.0f, -40.0f},  // a negative force pulls
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ShipPushForce(c.distance, c.minRange, c.maxRange, c.force), c.expected) << c.distance;
}

TEST(ShipPushResource, StoredFieldsAndRangeRules) {
  TShipPushCR r;
  // The default matters to the world tests below, which fire the pusher with Trigger() and never
  // set a trigger type.
  EXPECT_EQ(r.triggerType, kTriggerOnTrigger);
  ASSERT_TRUE(ReadArchive(r, ArchiveChunk()
                                 .Vec3(50, 1.0f, 2.0f, 3.0f)
                                 .Float(51, 20.0f)
                                 .Float(52, 4.0f)
                                 .Float(53, -7.0f)
                                 .Byte(54, 1)
                                 .Bytes()));
  EXPECT_EQ(r.offset.y, 2.0f);
  EXPECT_EQ(r.maxRange, 20.0f);
  EXPECT_EQ(r.minRange, 4.0f);
  EXPECT_EQ(r.force, -7.0f);
  EXPECT_EQ(r.continuous, 1);
  TShipPushCR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(r)));
  EXPECT_EQ(back.offset.z, 3.0f);
  EXPECT_EQ(back.minRange, 4.0f);
  EXPECT_EQ(back.continuous, 1);
  // Minimum: at least 1, at most the maximum; maximum: at least the minimum.
  EXPECT_TRUE(SetObjectProperty(&r, "Min Effect Range", PropertyWordFromFloat(0.5f)));
  // The three property checks build on each other, so their order counts. Here the range becomes 1
  // to 20.
  EXPECT_EQ(r.minRange, 1.0f);
  EXPECT_TRUE(SetObjectProperty(&r, "Min Effect Range", PropertyWordFromFloat(30.0f)));
  // 30 is above the maximum of 20 left by the archive, so the minimum stops at 20 and the maximum
  // does not move.
  EXPECT_EQ(r.minRange, 20.0f);
  EXPECT_TRUE(SetObjectProperty(&r, "Max Effect Range", PropertyWordFromFloat(10.0f)));
  EXPECT_EQ(r.maxRange, 20.0f) << "not above the minimum: the minimum";
}

// What the component hands over in one push, without the world. There is no height: the push point
// is given by x and z alone.
struct PushCall {
  float x, z, minRange, maxRange, force;
};
std::vector<PushCall> g_pushes;

// Reports itself scheduled as well as placed, since the continuous pusher's component takes part
// in the scheduler's passes.
class Pusher : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

// Runs a world whose ship push is replaced by a recorder. A test may change the pusher resource
// until it calls Add(), which binds it to an entity.
class ShipPusherWorld : public WorldFixture {
 protected:
  void SetUp() override {
    mapEdge = 64;
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterTriggerableComponentClasses();
    RegisterShipPusherClasses();
    g_pushes.clear();
    // Records the call instead of moving ships. The ranges arrive next to the full force, so the
    // fall-off by distance has not been applied at this point.
    SetPushWorldShips([](TKZWorld*, float x, float z, float minRange, float maxRange, float force) {
      g_pushes.push_back({x, z, minRange, maxRange, force});
    });
    pusher = componentworld::ListComponent<TShipPushCR>(resource, 1);
    pusher->offset = {0.0f, 0.0f, 2.0f};
    Start();
  }
  void TearDown() override {
    // The entity goes first, while the recorder is still set, and the world goes last.
    componentworld::TakeOut(world, owner);
    SetPushWorldShips(nullptr);
    WorldFixture::TearDown();
  }
  // Places an entity with the pusher in the world and returns its component, which callers check
  // for null. The checks in here are EXPECT because ASSERT returns without a value and cannot be
  // used in a function that returns one. The fixture's owner reference keeps the entity alive for
  // the returned pointer.
  TShipPushCE* Add() {
    owner = Adopted(new Pusher);
    auto* entity = owner.As<Pusher>();
    EXPECT_EQ(entity->BindResource(&resource), 0);
    entity->worldTransform.position = {10.0f, 0.0f, 10.0f};
    entity->worldTransform.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};  // +z turns to +x
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    return componentworld::FindComponent<TShipPushCE>(entity);
  }
  TLocalEntityResource resource;
  TShipPushCR* pusher = nullptr;
  TERef owner;
};

TEST_F(ShipPusherWorld, AOneShotPushesOncePerTriggerFromItsOffset) {
  TShipPushCE* c = Add();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(g_pushes.empty()) << "nothing before its trigger";
  c->Trigger();
  ASSERT_EQ(g_pushes.size(), 1u);
  // The offset (0, 0, 2) turns to (2, 0, 0), so from x = 10 the push comes from x = 12 while z
  // stays 10. Without the turn it would be x = 10, z = 12.
  EXPECT_NEAR(g_pushes[0].x, 12.0f, 1e-5f) << "the offset turned with the owner";
  EXPECT_NEAR(g_pushes[0].z, 10.0f, 1e-5f);
  EXPECT_EQ(g_pushes[0].force, 100.0f);
  EXPECT_EQ(g_pushes[0].minRange, 5.0f);
  EXPECT_EQ(g_pushes[0].maxRange, 50.0f);
  // The push is made inside Trigger() itself, so a one-shot needs no pass and stays off the
  // scheduler.
  EXPECT_FALSE(c->flags & TKZEComponentE::kFlagScheduled);
  c->Trigger();
  EXPECT_EQ(g_pushes.size(), 2u);
}

TEST_F(ShipPusherWorld, AContinuousPusherPushesEveryPassByItsSeconds) {
  // Set on the resource before Add(), so the component is bound to a continuous pusher from the
  // start.
  pusher->continuous = 1;
  TShipPushCE* c = Add();
  ASSERT_NE(c, nullptr);
  c->Trigger();
  EXPECT_TRUE(g_pushes.empty()) << "the trigger starts the passes";
  EXPECT_TRUE(c->flags & TKZEComponentE::kFlagScheduled);
  TKZEComponentScheduler& passes = world.GetEntityManager().GetScheduler().GetComponentScheduler();
  // Tick takes a time in microseconds. Counting from the component's own lastTime makes the
  // elapsed time exactly 0.25 and 0.5 seconds, wherever the world's clock stands, and so the
  // forces 25 and 50.
  passes.Tick(c->lastTime + 250000);
  passes.Tick(c->lastTime + 500000);
  ASSERT_EQ(g_pushes.size(), 2u);
  EXPECT_FLOAT_EQ(g_pushes[0].force, 25.0f) << "100 a second for a quarter of a second";
  EXPECT_FLOAT_EQ(g_pushes[1].force, 50.0f);
  c->Trigger();
  EXPECT_EQ(g_pushes.size(), 2u) << "triggered again: still one set of passes";
}

TEST(ShipPusherOutsideAWorld, ATriggerSchedulesNothing) {
  // No fixture runs for this test, so it registers the classes it needs itself.
  RegisterTriggerableComponentClasses();
  RegisterShipPusherClasses();
  TLocalEntityResource resource;
  auto* pusher = new TShipPushCR;
  pusher->index = 1;
  pusher->continuous = 1;
  resource.dynamicComponents.Add(pusher);
  // Gives up the reference from new. The list holds its own, which keeps the pusher alive for
  // BindResource below.
  pusher->Release();
  TERef owner = Adopted(new Pusher);
  auto* entity = owner.As<Pusher>();
  ASSERT_EQ(entity->BindResource(&resource), 0);
  for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext())
    if (c->IsKindOf(TShipPushCE::kClassId)) {
      c->Trigger();
      EXPECT_FALSE(c->flags & TKZEComponentE::kFlagScheduled) << "no world, no scheduler";
    }
  // No world teardown does this here, so the entity lets go of the resource before both locals are
  // destroyed.
  entity->UnbindResource();
}

}  // namespace shippushertest
