// Three small behaviours without resources, made by class id or by a level
// script: the confused stagger (short walks in random directions until it
// is stopped), the stop (the current action interrupted, ended after one
// update) and the teleport (the character and the weapons it holds put at a
// node and transform in one step).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "kz/Grid/KZNodeManager.h"

// The stop family's request: the stop time once, then stop-requested and
// finished together.
class TStopB : public TCBehavior {
  TE_CLASS_INFO(TStopB, TCBehavior, 0x46490c)

 public:
  static constexpr int32_t kPriority = 87;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  int32_t GetStartMode() override { return 1; }
  // Finished without success: the manager stops it after its next update.
  int32_t Start(TCharacterE* owner) override;
  void RequestStop(TCBehavior* next) override;
};

class TConfusedB : public TCBehavior {
  TE_CLASS_INFO(TConfusedB, TCBehavior, 0x46490b)

 public:
  static constexpr int32_t kPriority = 87;
  // The direction move's kind and the state animation played when no walk
  // could be queued.
  static constexpr int32_t kStaggerMoveKind = 12;
  static constexpr int32_t kStaggerAnimation = 0x4000000;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  int32_t Start(TCharacterE* owner) override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // A walk of a random length in a random direction, else a state
  // animation; its id becomes the current action.
  void Stagger();

  int32_t actionId = -1;
  float minDistance = 5.0f;
  float maxDistance = 20.0f;
};

class TTeleportB : public TCBehavior {
  TE_CLASS_INFO(TTeleportB, TCBehavior, 0x4640e1)

 public:
  // The level scripts' queue request.
  static constexpr int32_t kScriptPriority = 88;
  static constexpr int32_t kTeleportEndedEvent = 39;

  int32_t GetStartMode() override { return 1; }
  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  // Raises the teleport's end event (once per start) on the character.
  void Stop() override;

  TKZNode node;
  TKZTransform transform{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

 private:
  uint8_t endPending = 0;
};

// The level scripts' teleport of a character to an entity: a teleport to
// the entity's node and world transform queued with {88, never dropped}
// when the character accepts it. 0, or -1 (nothing changes).
int32_t RequestCharacterTeleport(TCharacterE* character, TKZEntity* destination);
