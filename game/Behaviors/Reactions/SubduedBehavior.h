// A subdued victim: hit by the subdue spell the character falls onto its
// knees and kneels, slowed, while the spell lasts; then it kneels as a
// transportable victim for a window in which minions may take hold of the
// transportable object spawned at it and carry it off. Delivered, it plays
// its become-enslaved phase; left uncarried (or dropped too long) it stands
// up and, by the resource's mode, becomes enslaved, recovers or dies. Every
// pose is a phase of the character's subdued action.
//
// The enslaved character then follows the nearest friendly avatar
// (TSubduedFollowB).
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/ObjectLinks.h"
#include "game/Objects/Transportables.h"
#include "kz/World/KZResourceScript.h"

class TSubduedB;

// "Subdued". Stored: 70 window, 71 transportable, 72 stand-up delay, 73 the
// become-enslaved script, 74 the become-enslaved mode.
class TSubduedBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSubduedBR, TCBehaviorResource, 0x46414b)

 public:
  static constexpr uint32_t kPropertyTypeEnslavedMode = 0x46604b;
  static constexpr uint32_t kPropertyTypeScript = 0x466008;
  // "Become Enslaved Mode" values the behaviour tells apart.
  static constexpr int32_t kModeEnslave = 0;
  static constexpr int32_t kModeStandUp = 1;

  TSubduedBR() = default;
  TSubduedBR(const TSubduedBR&) = delete;
  TSubduedBR& operator=(const TSubduedBR&) = delete;

  void SerializeFields(TEStorageStream* stream) override;
  // The two times store 0 for 0 or less.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Subdued"; }
  // The base's, then the transportable against the character resource's
  // table; released the other way round.
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  float transportableWindow = 4.0f;
  float standupDelay = 3.0f;
  TTransportableOLinkR transportable;
  TKZScriptData onBecomeEnslavedScript;
  int32_t becomeEnslavedMode = kModeEnslave;
};

// Tells its behaviour that the transportable was delivered. The behaviour
// clears the pointer when it unregisters the receiver or goes, so a late
// notice changes nothing.
class TTOEEventReceiverSubduedB : public TTransportableOEEventReceiver {
  TE_CLASS_INFO(TTOEEventReceiverSubduedB, TTransportableOEEventReceiver, 0x46414c)

 public:
  void OnDelivered() override;

  TSubduedB* behavior = nullptr;  // not counted
};

class TSubduedB : public TSubduedHoldB {
  TE_CLASS_INFO_WITH_BASE_ID(TSubduedB, TCBehavior, kSubduedBehaviorClassId, TCBehavior::kClassId)

 public:
  static constexpr int32_t kPriority = 88;
  static constexpr int32_t kResetPriority = 16;
  static constexpr int32_t kCanStartDelay = 500000;
  // Script event raised when the victim becomes enslaved.
  static constexpr int32_t kEventBecomeEnslaved = 38;
  static constexpr const char* kBecomeEnslavedLabel = "Subdued behavior: OnBecomeEnslaved";
  // subduedState values.
  enum : int32_t {
    kNotStarted = -1,
    kFallingOntoKnees = 0,
    kKneelingSlowed = 1,
    kKneelingTransportable = 2,
    kStandingUpFromKneeling = 3,
    kCollapsingForward = 4,
    kLyingGrounded = 5,
    kWaitingForCarriers = 6,
    kCarried = 7,
    kStandingUpAfterTransport = 8,
    kBecomingEnslaved = 9,
    kDone = 10,
  };
  // The character state values the kneeling and the collapse set.
  static constexpr int32_t kCharacterStateKneeling = 5;
  static constexpr int32_t kCharacterStateCollapsed = 1;

  TSubduedB() = default;
  TSubduedB(const TSubduedB&) = delete;
  TSubduedB& operator=(const TSubduedB&) = delete;
  // The transportable removed and the parked count given back; the
  // receiver forgets this behaviour.
  ~TSubduedB() override;

  // Not enslaved by a player, subdued, and not held.
  bool IsApplicable() override;
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void RequestStop(TCBehavior* next) override;
  bool AllowsStumbleInterrupt() override { return false; }

  void SetState(int32_t state);
  void EndFailed();
  // 0; negative when the transportable could not be spawned (no resource,
  // no node, no world); nothing is left spawned then.
  int32_t SpawnTransportable();
  void RemoveTransportable();
  TTransportableOE* GetTransportable() const { return transportable.As<TTransportableOE>(); }
  // The receiver's notice.
  void OnDelivered() { delivered = 1; }

  int32_t subduedState = kNotStarted;
  int32_t actionId = -1;
  uint8_t failed = 0;
  int64_t windowTimer = 0;
  int64_t groundTimer = 0;
  int32_t priority = kResetPriority;
  TERef transportable;  // TTransportableOE
  uint8_t delivered = 0;
  uint8_t parkedLock = 0;
  TERef receiver;  // TTOEEventReceiverSubduedB

 private:
  const TSubduedBR* Own() const;
  // Held by another character (attached to it), not by its own carriers.
  bool IsHeld() const;
  bool IsCharacterDead() const;
  void LeaveState();
  void StartPhase(int32_t phase);
  void StartStandUpAction();
  void EnterTransportable();
  void RunBecomeEnslavedScript();
  void ActionDone();
  void ActionFailed();
  void Step(int64_t elapsed);
  void ResetMembers();
};

// The enslaved character's follow: the nearest friendly avatar's spot.
class TSubduedFollowBR : public TTargetBR {
  TE_CLASS_INFO(TSubduedFollowBR, TTargetBR, 0x464159)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Subdued Follow"; }
};

class TSubduedFollowB : public TTargetB {
  TE_CLASS_INFO(TSubduedFollowB, TTargetB, 0x46415a)

 public:
  void FindTarget(TMoveTarget* out) override;
  bool UsesWideMoveFlags() override { return true; }
  int32_t Start(TCharacterE* owner) override;
};
