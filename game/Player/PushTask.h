// The push task: minions sent to a pushable take its pusher attach points
// and push it along; with auto-push mode 1 the player steers the push
// through the task. Each minion runs a push behaviour the task forces onto
// it, made from the push behaviour resource its kind lists.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Player/PlayerTasks.h"

class TPushableOE;

// How the work tasks (push, turn wheel, control machine, catch mount) let a
// minion go: its forced behaviours dropped (the candidates rebuilt only
// when there were any), its task target cleared, then the base removal.
void RemoveWorkMinion(TPlayerTask* task, TMinionE* minion);
// Fresh copies, from their resources, of the minion's behaviours of the
// class, each reset to the minion: what a work task forces onto it. Their
// number (0: its kind lists none).
int32_t InstantiateKindBehaviors(TMinionE* minion, uint32_t classId, TEObjectList* made);

class TPushPT : public TPlayerTask {
  TE_CLASS_INFO(TPushPT, TPlayerTask, 0x46900f)

 public:
  static constexpr int32_t kKind = 15;
  static constexpr float kSteerThreshold = 0.2f;
  // The character state bit of an attached character: never added.
  static constexpr uint32_t kRefusedStateFlag = 0x4000;

  // The pushable still offers the push task's kind.
  bool IsTargetValid() override;
  // -1 for an attached minion, a target without a free pusher point or a
  // minion whose kind has no push behaviour; else the new behaviours forced.
  int32_t AddMinion(TMinionE* minion) override;
  void RemoveMinion(TMinionE* minion) override { RemoveWorkMinion(this, minion); }
  int32_t GetKind() override { return kKind; }
  // The focus flag and the pushable's steering input cleared.
  void ClearFocused() override;
  // A pushable whose auto-push mode is 1.
  bool IsSteerable() override;
  // Accepted from strength 0.2; the input is stored on the pushable either
  // way.
  void Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled) override;
  // No free pusher point (or no pushable).
  bool IsFull() override;

  TPushableOE* GetPushable() const;
};

// The work task classes and the behaviour classes their resources make.
void RegisterWorkTaskClasses();
