// The stumble behaviours: a character pushed hard (a stumble request) or hit
// hard stumbles away from the push in the stumble action whose direction
// matches the push as the character sees it, for a random distance, and the
// behaviour ends with that action. Neither is chosen from behaviour modes:
// the character queues or forces them.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

// "Stumble Back": the distance range and whether sideways stumbles are
// chosen. Stored: 30, 31, 32.
class TStumbleBackBR : public TCBehaviorResource {
  TE_CLASS_INFO(TStumbleBackBR, TCBehaviorResource, 0x46bcd9)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // "Min Distance" stores 0 for a negative value; "Max Distance" at least
  // the current minimum.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() override { return "Stumble Back"; }
  void CreateBehavior(TERef& out) override;
  // Runs only when queued.
  int32_t GetCandidateKind() override { return 0; }

  float minDistance = 1.0f;
  float maxDistance = 3.0f;
  uint8_t useSidewaysActions = 0;
};

// What the two behaviours share: the source point the caller gives, the
// stumble action they hold, and their ending with it.
// (No class of its own: each of the two keeps the behaviour's class line.)
class TStumbleBehaviorBase : public TCBehavior {
 public:
  static constexpr int32_t kPriority = 88;

  void Stop() override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  // Whether the source point is known on every axis.
  bool HasSourcePoint() const;

  TEVector3 sourcePoint = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int32_t actionId = -1;
};

class TStumbleBackBE : public TStumbleBehaviorBase {
  TE_CLASS_INFO(TStumbleBackBE, TCBehavior, 0x46bcda)

 public:
  static constexpr int32_t kEventStumbledBack = 29;

  // The stumble started (its failure answered), then event 29; -1 without
  // a source point.
  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  // A following stumble ends this one at once when the resource allows
  // stumble interrupts.
  void RequestStop(TCBehavior* next) override;
};

// The hard-hit stumble: sideways directions always, the distance from the
// character resource's hit-hard range, the actions from the character's own.
class THitHardBE : public TStumbleBehaviorBase {
  TE_CLASS_INFO(THitHardBE, TCBehavior, 0x46c025)

 public:
  int32_t Start(TCharacterE* owner) override;
  // Ends when the base condition fails or the character is dead.
  void Update(int64_t now, int64_t elapsed) override;
};

// The direction code of a push for a character facing `forward` with its
// right along `right` (0 forward, 1 right, 2 backward, 3 left): sideways
// only when allowed and the push is more sideways than along.
int32_t StumbleDirectionCode(const TEVector3& push, const TEVector3& forward, const TEVector3& right,
                             bool sideways);
