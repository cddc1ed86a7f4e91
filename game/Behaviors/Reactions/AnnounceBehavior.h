// The announce behaviour: a character with announcement sets speaks one of
// its lines to the nearest player's avatar once that avatar comes within
// the reaction radius, and follows a line's chain of next lines. The forced
// variant speaks a named line at once; the converse behaviour is a stub
// that is never picked.
//
// Simulation thread only; no locks. Whether speech runs comes from the
// simulation's own speech request, never from local playback.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TKZAnnouncementE;

// 50 "Reaction Radius (m)" (2).
class TAnnounceBR : public TCBehaviorResource {
  TE_CLASS_INFO(TAnnounceBR, TCBehaviorResource, 0x464907)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Announce"; }

  float reactionRadius = 2.0f;
};

class TAnnounceB : public TCBehavior {
  TE_CLASS_INFO(TAnnounceB, TCBehavior, 0x464906)

 public:
  static constexpr int32_t kPriority = 17;
  static constexpr int32_t kForcedPriority = 88;
  static constexpr int64_t kCooldown = 800000;
  static constexpr int64_t kRetryDelay = 1000000;
  enum : int32_t { kIdle = 0, kTalking = 1, kTurning = 2 };

  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return forced ? kForcedPriority : kPriority; }
  int32_t GetRunningPriority() override { return runningPriority; }
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  // Allowed for a push or any positive damage, else refused.
  int32_t GetDriveBackResponse(const TDriveBackInfo& request) override;

  virtual void ArmCooldown() { cooldown = kCooldown; }
  // Speaks the next line: the action id, or -1 without one.
  virtual int32_t Announce();

  // The listener kept while active and in a group; else dropped.
  TCharacterE* KeptListener();
  float ListenerDistance() const;
  // The talk of the line: its action id (-1 when none starts).
  int32_t Talk(TKZAnnouncementE* line);
  // The current line's next one, taken once the set's repeat time has
  // passed since the current one started; null when there is none or it
  // must wait (`wait` set then).
  TKZAnnouncementE* NextInChain(bool* wait);

  int32_t announceState = kIdle;
  int32_t actionId = -1;
  TERef currentAnnouncement;  // TKZAnnouncementE
  TERef listener;             // TCharacterE
  uint8_t forced = 0;
  uint8_t randomPick = 0;
  TEString forcedName;
  int64_t cooldown = 0;
  int32_t runningPriority = kPriority;
};

// Made for a character found by name: speaks the named line (or a random
// one) at once at priority 88, its chain following.
class TForcedAnnounceB : public TAnnounceB {
  TE_CLASS_INFO(TForcedAnnounceB, TAnnounceB, 0x4640ab)

 public:
  static constexpr int64_t kForcedCooldown = 5000000;

  int32_t Start(TCharacterE* owner) override;
  int32_t GetIdlePriority() override { return kForcedPriority; }
  void ArmCooldown() override { cooldown = kForcedCooldown; }
  int32_t Announce() override;
};

// A forced announcement of the named line made for the character, reset
// with it and forced on its manager; false without a character.
bool ForceAnnouncement(TCharacterE* character, const char* name);

class TConverseBR : public TCBehaviorResource {
  TE_CLASS_INFO(TConverseBR, TCBehaviorResource, 0x464909)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Converse"; }
};

// Never applicable: the manager never picks it.
class TConverseB : public TCBehavior {
  TE_CLASS_INFO(TConverseB, TCBehavior, 0x464908)

 public:
  bool IsApplicable() override { return false; }
  bool CanStart() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;

  int32_t actionId = -1;
};
