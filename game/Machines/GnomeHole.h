// The gnome hole as far as the creatures that hide in it need it: whether
// it is active and fully open, its exits (each with two dig-out points),
// its node and the nodes of its linked area, and the two counts of nearby
// minions it keeps from its trigger messages. The world lists its holes.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "kz/Grid/KZNodeManager.h"

class TKZNodeList;

class TGnomeHoleOE : public TLocalEntity {
  TE_CLASS_INFO(TGnomeHoleOE, TLocalEntity, 0x46bc61)

 public:
  static constexpr int32_t kActive = 2;
  static constexpr int32_t kFullyOpen = 2;

  TGnomeHoleOE() = default;
  TGnomeHoleOE(const TGnomeHoleOE&) = delete;
  TGnomeHoleOE& operator=(const TGnomeHoleOE&) = delete;

  bool IsActiveHole() const { return activeState == kActive; }
  bool IsFullyOpen() const { return openingPhase == kFullyOpen; }
  int32_t GetExitCount() const { return static_cast<int32_t>(exits.size()); }
  // An exit drawn with the simulation's generator (modulo the exit count,
  // along the list); null without exits.
  TKZEntity* PickRandomExit() const;
  // The hole's node, then the nodes of its linked area.
  void AppendNodes(TKZNodeList* out) const;

  int32_t activeState = 0;
  int32_t openingPhase = 0;
  std::vector<TERef> exits;  // TLocalEntity: each offers two dig-out points
  TKZNode holeNode;
  std::vector<TKZNode> areaNodes;
  int32_t minionCounts[2] = {0, 0};
};

void RegisterGnomeHoleClasses();
