// The minion gate as the behaviours that send minions to the tower use it:
// who heads for it, its arrival radius and a minion's entry. The gate
// object is here; the gate block (game/Blocks) shares the same rules.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Objects/CustomObject.h"

// What both gate kinds keep: the user count (one for each minion on its
// way into the gate, raised when the minion heads for it and lowered once,
// by its entry or its release) and a radius of its own (negative: the gate
// resource's).
class TMinionGateUsers {
 public:
  // The gate resource's radius until the gate resource reads its own.
  static constexpr float kResourceRadius = 2.0f;

  void AddUser() { ++userCount; }
  // Down by one while above 0.
  void ReleaseUser() {
    if (userCount > 0) --userCount;
  }
  // A minion went through: its user count given back.
  void OnMinionEntered() { ReleaseUser(); }
  // The own radius when 0 or more, else the resource's.
  float GetArrivalRadius() const { return radius >= 0.0f ? radius : kResourceRadius; }

  int32_t userCount = 0;
  float radius = -1.0f;
};

// What a gate hands a minion it lets out, ten words: the jump's two arc
// heights and its distance, the exit point, whether any walk node will do
// (else one near the exit point's height the minion may stand on), and the
// landing band around the exit point with its height tolerance.
struct TGateExitJump {
  float jumpHeights[2] = {0.0f, 0.0f};
  float jumpDistance = 0.0f;
  TEVector3 exitPoint = {0.0f, 0.0f, 0.0f};
  int32_t anyNode = 0;
  float minimumRadius = 3.0f;
  float maximumRadius = 7.5f;
  float heightTolerance = 4.0f;
};

// The exit side of a gate as far as the minions' jump out reads it: the
// gate's position lowered by its exit drop, the jump-out arc; the gate
// resource's values replace these defaults once it reads its own.
struct TMinionGateExit {
  float exitDrop = 0.0f;
  float jumpHeights[2] = {1.0f, 2.0f};
  float jumpDistance = 0.0f;
};
// The record for a minion leaving the gate at `position`.
inline TGateExitJump MakeGateExitJump(const TMinionGateExit& exit, const TEVector3& position) {
  TGateExitJump jump;
  jump.jumpHeights[0] = exit.jumpHeights[0];
  jump.jumpHeights[1] = exit.jumpHeights[1];
  jump.jumpDistance = exit.jumpDistance;
  jump.exitPoint = {position.x, position.y - exit.exitDrop, position.z};
  return jump;
}

class TMinionGateOE : public TCustomOE, public TMinionGateUsers {
  TE_CLASS_INFO(TMinionGateOE, TCustomOE, 0x464684)

 public:
  // The jump record for a minion the gate lets out.
  TGateExitJump GetExitJump() { return MakeGateExitJump(exit, GetWorldTransform().position); }
  TMinionGateExit exit;

  // What the gate offers the characters that perceive it: while enabled,
  // the way into the tower, so that a stray minion finds it among its
  // perceived entities.
  static constexpr int32_t kInteractionEnterGate = 11;
  int32_t ListInteractions(TEIntList* list) override {
    if (!list) return -1;
    if (enabled) list->Add(kInteractionEnterGate);
    return 0;
  }
};

// The gate for mounted minions: a minion gate the tasks use the same way.
class TMountGateOE : public TMinionGateOE {
  TE_CLASS_INFO(TMountGateOE, TMinionGateOE, 0x46be18)

 public:
  int32_t mountValue = 20;  // set on construction after the gate's own part
};
