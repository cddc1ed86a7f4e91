// Riding through the world's ticks on a generated map: a green minion asked
// to mount takes its mounted form at the end of its next update, rides
// while the mount is held, asks to dismount, gets off once its pre-dismount
// behaviour starts, and the mount is free and updating again. The test
// plays the behaviour manager's part: it starts the queued pre-dismount
// behaviour.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Items/tests/DismountStandIns.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "kz/Core/KZSimulation.h"

namespace {

constexpr int64_t kTick = 33333;

class RidingWorld : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    dismountstandin::Install();
    greenKind.minionColour = 4;
    greenMounted.walkSpeed = 2.0f;
    mountKind.beingMounted.resize(1);
    mountKind.beingMounted[0] = {3, &greenMounted};
  }
  void TearDown() override {
    LocomotionFixture::TearDown();  // the characters leave before their resources go
    for (auto& entry : mountKind.beingMounted) entry.resource.ReleaseRef();
    dismountstandin::Uninstall();
  }
  template <class T>
  T* Enter(TCharacterR* own, int32_t x, int32_t z) {
    auto* c = new T;
    held.emplace_back(c);
    c->Release();
    EXPECT_EQ(c->BindResource(own), 0);
    c->lifeTracker.Bind(&own->lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    MoveTo(c, x, z);
    c->mixer.frameSet = &frames;  // a mount's mixer follows its rider's by their frames
    c->lifeTracker.life = 10.0f;
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    if (c->octreeNode)
      octree.MoveEntity(c);
    else
      octree.InsertEntity(c);
    return c;
  }
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = kTick;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
  TREModelFrameSet frames;
  TCharacterR greenKind, greenMounted;
  TMountableCharacterR mountKind;
};

}  // namespace

TEST_F(RidingWorld, AMinionMountsRidesDismountsAndTheMountIsFreeAgain) {
  auto* rider = Enter<TMinionE>(&greenKind, 20, 20);
  auto* mount = Enter<TMountableCharacterE>(&mountKind, 21, 20);
  ASSERT_TRUE(mount->stateFlags & TCharacterE::kStateActive);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Tick(), 0);

  ASSERT_EQ(rider->SetMountTarget(mount), 0);
  EXPECT_EQ(rider->GetResource(), &greenKind) << "nothing happens before the rider's update";
  ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(rider->GetResource(), &greenMounted);
  EXPECT_EQ(rider->riddenCharacter.Get(), mount);
  EXPECT_FALSE(rider->mountTarget) << "the request is used up";
  EXPECT_EQ(mount->rider.Get(), rider);
  EXPECT_EQ(mount->freezeCount, 1);
  EXPECT_FALSE(mount->stateFlags & TCharacterE::kStateActive);

  // Riding: the rider walks in its mounted form; the mount stays held.
  TCMoveTrack track;
  for (int32_t x = 21; x <= 26; ++x) {
    TEVector3 at;
    ASSERT_GE(Nodes().GetNodePosition({x, 20, locomotiontest::kTerrain}, &at), 0);
    track.AppendPoint(at, {x, 20, locomotiontest::kTerrain}, 1);
  }
  TCMoveMotionParams walk;
  walk.moveKind = 1;
  ASSERT_EQ(BeginMoveMotion(track, rider, walk), 0);
  const float startX = rider->worldTransform.position.x;
  for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(Tick(), 0);
  EXPECT_GT(rider->worldTransform.position.x, startX + 0.5f);
  EXPECT_EQ(rider->IsMounted(), 1);
  EXPECT_EQ(mount->freezeCount, 1);

  // The dismount request queues the pre-dismount behaviour at once; the
  // manager starts it in the next update, whose end gets off.
  rider->Dismount(0.0f, nullptr);
  ASSERT_TRUE(rider->behaviorManager.HasBehaviorOfClass(kPreDismountBehaviorClassId));
  EXPECT_EQ(rider->IsMounted(), 1) << "still riding until the behaviour starts";
  ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(rider->GetResource(), &greenKind);
  EXPECT_FALSE(rider->riddenCharacter);
  EXPECT_EQ(rider->mountMode, 0);
  EXPECT_FALSE(mount->rider);
  EXPECT_EQ(mount->freezeCount, 0) << "released without delay";
  EXPECT_TRUE(mount->stateFlags & TCharacterE::kStateActive);
  const int64_t before = mount->localTime;
  ASSERT_EQ(Tick(), 0);
  EXPECT_GT(mount->localTime, before) << "the free mount updates again";
  rider->behaviorManager.Clear();
  rider->behaviorManager.character = rider;  // Clear forgets its character

  // Free again: another rider can take it.
  auto* second = Enter<TMinionE>(&greenKind, 22, 22);
  ASSERT_EQ(second->SetMountTarget(mount), 0);
  ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(mount->rider.Get(), second);
  EXPECT_EQ(second->ForceDismount(), 0);
}
