// The live character interaction component: it keeps the bait in world
// space, tells a character's interaction search whether it may interact now
// and how far along it is, holds one interaction session at a time, tells a
// state-based owner which state to enter at each phase and at the end, and
// keeps its re-enable time and the characters that may not be lured again
// yet. The interaction behaviour runs the interaction and calls it; the
// calls that reach the behaviour and the character go through the session
// services start-up installs.
//
// Simulation thread only; delays come from the simulation's generator.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Components/InteractionResource.h"
#include "game/Entity/Core/LocalEntity.h"

class TKZLocalEntity;

// Messages the component sends and answers.
constexpr int32_t kInteractionEnterState = 0x70005;  // word 3 state index, word 4 activation
constexpr int32_t kInteractionOwnerDamaged = 0x7000d;
constexpr int32_t kInteractionOwnerGone = 0x70014;

// What the component asks of the behaviour and the character: an
// interaction behaviour's character (null for anything else), the
// behaviour's interruption, its session binding (it keeps the component and
// joins the member lists) and unbinding (it forgets the component), what
// a user needs to walk to the bait (its movement controller), the user's interaction action for a phase (0
// lead-in, 1 loop, 2 lead-out) with its duration mode (0 loops, 1 open, 2
// time, 3 time in whole loops) and amount (loops or microseconds): its id or
// -1, the state's length in `length`; and an owner's state index when it has
// one (false else).
struct TInteractionSessionServices {
  TKZLocalEntity* (*partnerCharacter)(TEObject* behavior) = nullptr;
  void (*interrupt)(TEObject* behavior) = nullptr;
  void (*bind)(TEObject* behavior, TCharacterInteractionCE* component) = nullptr;
  void (*unbind)(TEObject* behavior) = nullptr;
  void (*prepareUser)(TKZLocalEntity* user) = nullptr;
  int32_t (*startAnimation)(TLocalEntity* user, int32_t typeId, int32_t phase, int32_t durationMode, int64_t amount,
                            int64_t* length) = nullptr;
  bool (*ownerStateIndex)(TKZEntity* owner, int32_t* index) = nullptr;
};
void SetInteractionSessionServices(const TInteractionSessionServices& services);
const TInteractionSessionServices& GetInteractionSessionServices();

// One character not to lure again before its expiry (or, waiting, before it
// has left the out-of-range distance).
struct TInteractionLureBlock {
  TERef character;
  int64_t expiry = 0;
  uint8_t waits = 0;
};

// A drawn delay: the re-enable delay and, for a character, its lure delay
// (seconds).
struct TInteractionDelay {
  float delay = 0.0f;
  TKZEntity* character = nullptr;  // not counted
  float lureDelay = 0.0f;
};

class TLiveCharacterInteractionCE : public TCharacterInteractionCE {
  TE_CLASS_INFO_WITH_BASE_ID(TLiveCharacterInteractionCE, TCharacterInteractionCE, 0x460150,
                             TLocalEntityComponentE::kClassId)

 public:
  // ClassifyApproach's answers.
  static constexpr int32_t kApproachNone = 0;
  static constexpr int32_t kApproachLure = 1;
  static constexpr int32_t kApproachTurn = 2;
  static constexpr int32_t kApproachStart = 3;

  TLiveCharacterInteractionCE();
  ~TLiveCharacterInteractionCE() override;

  // Activation: the bait pose, the scheduler, the initial delay, availability.
  void EnterWorld() override;
  // Deactivation: ends a session from this side, empties the blocks, resets.
  void LeaveWorld() override;
  // Each pass: prunes the lure blocks, availability, and with a partner asks
  // the owner to update at once.
  void ScheduledTick(int64_t time) override;
  void OnTransformChanged() override;
  // While activated: the owner's damage or departure interrupts the partner.
  void Notify(TENotifyMessage* message) override;

  // The behaviour's side.
  TCharacterInteraction* MatchInteraction(const TInteractionQuery& query) override;
  bool GetBaitLocation(TInteractionBait* out) override;
  // The behaviour's start: the partner's character made ready to walk, then
  // ClassifyApproach for it; a bare position (no partner) counts as aligned.
  int32_t TestStartPosition(const TEVector3& position, float tolerance) override;
  int32_t StartUserAnimation(TLocalEntity* user, int32_t phase, int32_t* variant, int64_t* length,
                             int64_t loopLength) override;
  void SetPhase(int32_t newPhase) override;
  // The owner's termination state, then the delays when the session reached
  // its lead-in, then the session's end.
  void ReportOutcome(bool wasInterrupted) override;

  // The operations.
  bool IsAvailable() const;
  // The offered interaction type, or null.
  TESettings* TestCandidate(TKZLocalEntity* character, const TEIntList* types);
  int32_t ClassifyApproach(TKZLocalEntity* character, float extra) const;
  int32_t ClassifyPoint(const TEVector3& position, const TEVector3& forward, float extra) const;
  // 7 floats: position and rotation; -1 without an output.
  int32_t GetBaitPose(float* out) const;
  int32_t StartSession(TEObject* behavior) override;
  void EndSession() override;
  // 0, or -1 for a phase the owner cannot take.
  int32_t SendPhase(int32_t newPhase);
  void ApplyInteractionDelays();
  void ApplyDelay(const TInteractionDelay& drawn);
  void AddLureBlock(TKZEntity* character, int64_t expiry, bool waits);
  void PruneLureBlocks(int64_t now);
  void NotifyOwnerOfTermination(bool interrupted);
  bool IsLureBlocked(const TKZEntity* character) const;
  void UpdateBaitPose();
  void ResetFields();
  TCharacterInteractionCR* GetInteractionResource() const;
  TKZLocalEntity* PartnerCharacter() const;

  uint8_t available = 0;
  uint8_t activated = 0;
  uint8_t reachedLeadIn = 0;
  TERef partner;  // the behaviour in session
  TEVector3 baitPosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion baitRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TEVector3 baitForward = {0.0f, 0.0f, 1.0f};
  int64_t reenableTime = 0;
  std::vector<TInteractionLureBlock> lureBlocks;
  int32_t waitingCount = 0;
  int64_t earliestExpiry = -1;
};

// The rotation's local +Z axis, normalised.
TEVector3 ForwardOfRotation(const TEQuaternion& q);
// Seconds as microseconds of a delay: truncated, NaN 0, saturated.
int64_t DelayMicroseconds(float seconds);
