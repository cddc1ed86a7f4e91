// A benchmark's world: an active map of walkable floor with its footprint
// session and move finder, on which characters stand on nodes four apart
// (twenty to a row from node (16, 16)) in the world's root and entity octree.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Object/EObject.h"
#include "game/Characters/Core/Character.h"
#include "game/Grid/MoveFinder.h"
#include "game/World/World.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "kz/World/KZWorld.h"
#include "testsupport/ActiveMap.h"

class BenchFloorWorld {
 public:
  // Whether the map is active (`ready` is set by the caller once its
  // characters stand).
  explicit BenchFloorWorld(int32_t side) {
    RegisterEntityModuleClasses();
    if (testsupport::AttachActiveMap(world, map, side, side) != 0) return;
    TKZMoveSystem& moves = *world.GetNodeManagerObject().GetMoveSystem();
    move_grid::Floor(moves, 0, 0, side - 1, side - 1, TKZNodeManager::kTerrainLayer);
    footprints_ = std::make_unique<TKZFootPrintSessionControler>();
    footprints_->Init(&world, &moves);
    world.SetFootprintController(footprints_.get());
    CreateMoveFinder(&world.GetNodeManagerObject(), finder_);
    world.SetMoveFinder(finder_.Get());
    active_ = true;
  }
  ~BenchFloorWorld() {
    for (TERef& ref : placed_) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      if (c->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(c);
      world.GetEntityManager().GetRoot().RemoveEntity(c);
    }
    placed_.clear();
    world.SetFootprintController(nullptr);
    world.SetMoveFinder(nullptr);
    map.Deactivate();
  }
  BenchFloorWorld(const BenchFloorWorld&) = delete;
  BenchFloorWorld& operator=(const BenchFloorWorld&) = delete;

  // The `index`th place: the character joins the root, stands active and in
  // play on its node and enters the octree; its node, or false.
  bool Place(TCharacterE* c, int32_t index, TKZNode* at = nullptr) {
    if (!active_ || world.GetEntityManager().GetRoot().AddEntity(c) != 0) return false;
    placed_.emplace_back(c);
    const TKZNode node{16 + (index % 20) * 4, 16 + (index / 20) * 4, TKZNodeManager::kTerrainLayer};
    TEVector3 position;
    if (world.GetNodeManagerObject().GetNodePosition(node, &position) < 0) return false;
    c->nodeX = node.x;
    c->nodeZ = node.z;
    c->nodeLayer = node.layer;
    c->worldTransform.position = c->layerTransform.position = position;
    c->boundingSphere = {position, 0.5f};
    c->stateFlags |= TCharacterE::kStateActive | TCharacterE::kStateInPlay;
    world.GetEntityManager().GetEntityOctree().InsertEntity(c);
    if (at) *at = node;
    return true;
  }

  TWorld world;
  TKZMap map;
  bool ready = false;

 private:
  TERef finder_;
  std::unique_ptr<TKZFootPrintSessionControler> footprints_;
  std::vector<TERef> placed_;
  bool active_ = false;
};

// Each character perceives `perceived` others: the ones `stride`, 2 x
// `stride`, ... places after it, round the list.
inline void PerceiveEachOther(std::vector<TERef>& held, int32_t perceived, int32_t stride) {
  const auto count = static_cast<int32_t>(held.size());
  for (int32_t i = 0; i < count; ++i)
    for (int32_t k = 1; k <= perceived; ++k)
      held[static_cast<size_t>(i)].As<TCharacterE>()->interactionManager.partners.push_back(
          {held[static_cast<size_t>((i + k * stride) % count)], 0});
}
