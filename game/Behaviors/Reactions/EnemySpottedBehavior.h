// The reaction to the first sight of an enemy: the character plays its
// enemy-spotted action and commits the new contact mode a little into it;
// after an enemy contact the reaction waits before it plays again. Without
// it (or while it is held back) the character commits contact modes at
// once.
//
// Simulation thread only; the timings count simulation time.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TCharacterE;

// "Enemy Spotted". Stored: 30, 31, 32.
class TEnemySpottedBR : public TCBehaviorResource {
  TE_CLASS_INFO(TEnemySpottedBR, TCBehaviorResource, 0x46bcb8)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // The two times store 0 for a negative value.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Enemy Spotted"; }
  bool SupportsStumbleInterrupt() override { return false; }
  int32_t GetCandidateKind() override { return kCandidateAlways; }

  float changeModeTime = 0.5f;
  float noRepeatTime = 15.0f;
  uint8_t startsEnabled = 1;
};

class TEnemySpottedB : public TCBehavior {
  TE_CLASS_INFO(TEnemySpottedB, TCBehavior, 0x46bc51)

 public:
  static constexpr int32_t kIdlePriority = 16;
  static constexpr int32_t kSpottedPriority = 81;
  static constexpr int32_t kEventEnemySpotted = 32;
  // The character's state bits: it has the reaction; its contact modes go
  // straight to the character (the contact lock).
  static constexpr uint32_t kStateHasEnemySpotted = 0x4000000;
  static constexpr uint32_t kStateContactLock = 0x08000000;
  static constexpr int32_t kNoContact = 0;
  static constexpr int32_t kFriendlyContact = 1;
  static constexpr int32_t kEnemyContact = 2;

  void Reset(TCharacterE* owner) override;
  // Also the level scripts' switch; nothing when unchanged.
  void SetEnabled(bool on);
  // What the character's contact update reports instead of committing.
  void SetContactMode(int32_t mode);
  bool IsApplicable() override { return priority == kSpottedPriority; }
  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  void UpdatePriority(int64_t now, int64_t elapsed) override;
  void RequestStop(TCBehavior* next) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void Stop() override;
  TEString GetDebugStateName() override;
  bool AllowsStumbleInterrupt() override { return false; }
  int32_t GetIdlePriority() override { return priority; }
  int32_t GetRunningPriority() override { return priority; }

  int32_t priority = kIdlePriority;
  int32_t contactMode = kNoContact;
  int32_t actionId = -1;
  int64_t changeAt = -1;
  int64_t noRepeatTimer = -1;
  uint8_t enabled = 1;

 private:
  const TEnemySpottedBR* Own() const;
  void Commit();
};

// The character's contact update hands its mode to the character's
// enemy-spotted behaviour (none: committed at once); installed at start-up.
void InstallEnemySpottedContactHandler();
