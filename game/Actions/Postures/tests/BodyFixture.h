// The action world with walkable ground under it: a character standing on
// a node of the terrain, animations of known lengths to link, and ticks of
// the world's step, for the actions that move bodies over the ground.
#pragma once
#include <gtest/gtest.h>

#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/tests/MoveGrid.h"

namespace bodytest {

constexpr int32_t kTerrain = 127;

class BodyWorld : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    move_grid::Floor(MoveSystem(), 0, 0, 63, 63, kTerrain);
    // "[SYSTEM]LAND\\2" lasts 0.6 s, "[SYSTEM]RISE\\4" 0.8 s.
    land = mixertest::MakeTimedAnimation(600000);
    rise = mixertest::MakeTimedAnimation(800000);
    ASSERT_EQ(resources.RegisterResource(land.As<TREAnimationResource>(), "[SYSTEM]LAND\\2", 2), S_OK);
    ASSERT_EQ(resources.RegisterResource(rise.As<TREAnimationResource>(), "[SYSTEM]RISE\\4", 4), S_OK);
  }
  void TearDown() override {
    if (characterHeld) Character()->actionControl.Reset();
    ActionWorld::TearDown();
    land.ReleaseRef();
    rise.ReleaseRef();
  }
  TKZMoveSystem& MoveSystem() { return *world.GetNodeManagerObject().GetMoveSystem(); }
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p;
    EXPECT_GE(world.GetNodeManagerObject().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  // The character on node (x, z), facing +z, with 100 life points.
  TCharacterE* Stand(int32_t x, int32_t z) {
    TCharacterE* c = Character();
    c->nodeX = x;
    c->nodeZ = z;
    c->nodeLayer = kTerrain;
    const TEVector3 p = At(x, z);
    c->SetWorldTransform({p, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    c->layerTransform.position = p;
    c->layerTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    c->lifeTracker.maximumLife = 100.0f;
    c->lifeTracker.life = 100.0f;
    c->stateFlags |= TCharacterE::kStateActive;
    return c;
  }
  static void Link(TKZAnimationLink& link, const char* name) {
    link.GetAnimationResourceLink()->SetTargetByName(name);
  }
  // Steps the character's action control by the elapsed time.
  void Step(int64_t elapsed = 33333) {
    TCharacterE* c = Character();
    c->localTime += elapsed;
    c->actionControl.Update(&c->localTime, &elapsed);
  }
  TERef land, rise;
};

}  // namespace bodytest
