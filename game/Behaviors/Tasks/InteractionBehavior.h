// The interaction behaviour: a character uses the interaction another
// entity offers through its character-interaction component. It walks to
// the bait, lines up with it, plays the component's lead-in, loop and
// lead-out, blends its scale toward the owner's, and the component's
// termination (damage, death, a fall check) applies once at the end. The
// engagement is the component's lock: one behaviour at a time.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Settings/Records/SettingsRecords.h"

// 70 "Interaction Type Set", 71 "Trigger Script Events".
class TInteractionBR : public TCBehaviorResource {
  TE_CLASS_INFO(TInteractionBR, TCBehaviorResource, 0x464163)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  bool SupportsStumbleInterrupt() override { return false; }
  const char* GetDisplayName() override { return "Interaction"; }
  // The base's, then the set against the game settings' type sets.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  TInteractionTypeSetLink typeSet;
  uint8_t triggerScriptEvents = 0;
};

class TInteractionB : public TCBehavior {
  TE_CLASS_INFO(TInteractionB, TCBehavior, 0x464164)

 public:
  enum State : int32_t {
    kIdle = 0,
    kApproach = 1,
    kOrient = 2,
    kLeadIn = 3,
    kLoop = 4,
    kLeadOut = 5,
    kSuccess = 6,
    kTerminated = 7,
    kDone = 8,
  };
  static constexpr int64_t kApproachRetry = 750000;
  static constexpr float kNodeRadius = 0.6f;
  static constexpr float kStartTolerance = 2.5f;
  static constexpr int64_t kRefusedDelay = 10000;
  // Script events raised with "Trigger Script Events".
  static constexpr int32_t kEventLeadIn = 48;
  static constexpr int32_t kEventLoop = 49;
  static constexpr int32_t kEventLeadOut = 50;
  static constexpr int32_t kEventSucceeded = 51;
  static constexpr int32_t kEventInterrupted = 52;

  TInteractionB() = default;
  TInteractionB(const TInteractionB&) = delete;
  TInteractionB& operator=(const TInteractionB&) = delete;
  ~TInteractionB() override;

  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  bool AllowsStumbleInterrupt() override { return false; }
  bool IsApplicable() override;
  bool CanStart() override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  void OnDequeued(int32_t reason) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  // The session's binding on the behaviour's side: keeps the component
  // (counted) and joins the member lists (the character the owner's, or the
  // owner the character's when the owner keeps none). False when another
  // behaviour holds the component.
  bool BindSession(TCharacterInteractionCE* component);
  // Leaves the member lists and lets the component go.
  void UnbindSession();
  // The component's call: the current phase's handling of an interruption.
  void Interrupt() { HandleInterruption(); }
  // Whether the caller may go on; sets `interrupted`.
  bool HandleInterruption();
  // Applied once: events, outcome, the termination's damage, death and fall.
  void Finish();
  void Abort();
  void SetState(int32_t newState);

  int32_t state = kIdle;
  int32_t actionId = -1;
  uint8_t aborted = 0;
  TInteractionBait baitLocation;
  uint8_t baitKnown = 0;
  int64_t approachStart = -1;
  int64_t approachRetryTime = -1;
  int32_t priority = 16;
  TERef offer;             // TCharacterInteractionCE
  TERef engagedComponent;  // TCharacterInteractionCE
  uint8_t interrupted = 0;
  uint8_t outcomeApplied = 0;
  uint8_t inAnimation = 0;
  int32_t animationVariant = 0;
  float startScale = 1.0f;
  // The component's answer; off when the scales already agree.
  TInteractionScalingInfo scaleSync;
  uint8_t scalingUp = 0;
  int64_t scaleStart = -1;
  int64_t scaleEnd = -1;
  uint8_t invulnerableCounted = 0;
  uint8_t interactingCounted = 0;
  // Where the membership went: the owner's list (1) or the character's (2).
  uint8_t membership = 0;

 private:
  const TInteractionBR* Own() const;
  TCharacterInteractionCE* Component() const;
  TKZLocalEntity* ComponentOwner() const;
  // The component's end of the session, then the behaviour's.
  void LeaveSession();
  bool CharacterCanGoOn() const;
  bool MovementCanBreakOff() const;
  int32_t PlanApproach();
  bool LookUpBait(TKZNode* node);
  void EnterState(int32_t newState);
  void ExitState(int32_t oldState);
  void EnterAnimation(int32_t phase);
  void UpdateAnimation(bool blend);
  void Terminate();
  void GiveBackCounts();
  void ScaleBlend(int64_t now);
  void FireEvent(int32_t event);
  void ResetFields();
};

// The interaction types of the behaviour's type set, in set order (the
// characters' nearest-partner search asks them).
void ListInteractionTypes(TCBehavior* behavior, TEIntList* types);
