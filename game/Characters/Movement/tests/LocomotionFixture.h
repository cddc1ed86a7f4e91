// A world whose terrain cells around the origin are plain walkable ground, a
// footprint controller on it and characters placed on nodes, for the
// locomotion tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Catalogue/DefaultCharacters.h"
#include "game/Grid/MoveFinder.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace locomotiontest {

constexpr int32_t kTerrain = 127;

// Marks its own node blocked in every session but its own.
class Blocker : public TCharacterE {
 public:
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override {
    if (request.entity == this) return;
    TKZNodeList nodes;
    nodes.Add(GetNode());
    session->MarkNodesBlocked(nodes);
  }
};

class LocomotionFixture : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterCharacterClasses();
    Start(false, nullptr, startResources);
    footprints.Init(&world, &MoveSystem());
    world.SetFootprintController(&footprints);
    move_grid::Floor(MoveSystem(), 0, 0, 63, 63, kTerrain);
    ASSERT_EQ(CreateMoveFinder(&world.GetNodeManagerObject(), finder), 0);
    world.SetMoveFinder(finder.Get());
  }
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      if (c->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(c);
    }
    world.SetFootprintController(nullptr);
    world.SetMoveFinder(nullptr);
    map.Deactivate();
    WorldFixture::TearDown();
  }
  // Lets go of what the placed characters hold: their effects, their place
  // in the world, their group, dead set-up and queued behaviours.
  void ReleaseCharacters() {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->effects.RemoveAllEffects();
      if (c->IsActive()) c->Deactivate();
      c->group.ReleaseRef();
      c->deadSetup.ReleaseRef();
      c->behaviorManager.queue.clear();
    }
  }
  TKZMoveSystem& MoveSystem() { return *world.GetNodeManagerObject().GetMoveSystem(); }
  const TKZNodeManager& Nodes() { return world.GetNodeManagerObject(); }
  // A cell nothing enters or stands on: not walkable, not open, no links.
  void Wall(int32_t x, int32_t z) { move_grid::Write(MoveSystem(), x, z, kTerrain, false, 0, 0, false); }

  // A character of the type on node (x, z) of the terrain, in the world and
  // its entity octree.
  template <class T = TCharacterE>
  T* Place(int32_t x, int32_t z) {
    auto* character = new T;
    held.emplace_back(character);
    character->Release();
    EXPECT_EQ(character->BindResource(&kind), 0);
    character->lifeTracker.Bind(&kind.lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
    MoveTo(character, x, z);
    character->lifeTracker.life = 10.0f;
    character->stateFlags |= TCharacterE::kStateActive;
    TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
    if (character->octreeNode)
      octree.MoveEntity(character);
    else
      octree.InsertEntity(character);
    return character;
  }
  void MoveTo(TCharacterE* character, int32_t x, int32_t z) {
    character->nodeX = x;
    character->nodeZ = z;
    character->nodeLayer = kTerrain;
    TEVector3 p;
    ASSERT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    character->worldTransform.position = p;
    character->layerTransform.position = p;
    character->boundingSphere = {p, 0.5f};
  }

  // No footprint session is left open.
  void ExpectSessionClosed() {
    EXPECT_FALSE(footprints.active);
    EXPECT_EQ(footprints.touched.GetCount(), 0);
  }

  // The world's resource manager, when a suite sets one before SetUp.
  TKZResourceManager* startResources = nullptr;
  TKZFootPrintSessionControler footprints;
  TERef finder;
  TCharacterR kind;
  std::vector<TERef> held;
};

}  // namespace locomotiontest
