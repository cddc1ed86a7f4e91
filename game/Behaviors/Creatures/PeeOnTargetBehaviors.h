// Peeing on targets: the character looks for a suitable entity close by
// (filtered by side, kind and life state, thinned by an activation roll,
// rejected ones ignored for a while), walks up to it and plays its
// "Actions" there. A peed-on character may answer with a queued response
// that strikes back at the one who peed, at a set chance per strike.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Entity/Values/Damage.h"
#include "kz/Grid/KZMoveTarget.h"

class TKZEntity;

// 40-47: the sides, kinds and life states taken (each a byte, default off).
class TPeeOnTargetFilterR : public TEObject {
  TE_CLASS_INFO(TPeeOnTargetFilterR, TEObject, 0x46410d)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Whether the seeker may take the entity: a character on its node, of a
  // kind, side and life state the filter takes.
  bool Accepts(TKZEntity* entity, TCharacterE* seeker) const;

  uint8_t sideFriendly = 0, sideNeutral = 0, sideHostile = 0;
  uint8_t typeAvatar = 0, typeMinion = 0, typeCharacter = 0;
  uint8_t stateCorpse = 0, stateAlive = 0;
};

// 40 "Enabled", 41 "Response Delay", 42 "Priority Mode", 43 "Max. Start
// Duration", 44 "Strike Chance" (clamped 0..100), 45 "Strike Damage".
class TPeeOnTargetResponseR : public TEObject {
  TE_CLASS_INFO(TPeeOnTargetResponseR, TEObject, 0x46410e)

 public:
  static constexpr uint32_t kPriorityModeType = 0x46603a;
  static constexpr int32_t kForcedMode = 5;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t enabled = 1;
  float responseDelay = 1.0f;
  int32_t priorityMode = 2;
  float maxStartDuration = 1.0f;
  float strikeChance = 100.0f;
  TDamageValues strikeDamage;
};

// 40 "Filter", 41 "Max. Walk Duration", 42 "Search Radius", 43 "Priority
// Mode", 46 "Response", 47 "Entity Ignore Duration", 48 "Activation
// Chance". Durations and the radius store 0 unless above 0; the chance is
// clamped to 0..100.
class TPeeOnTargetBR : public TCBehaviorResource {
  TE_CLASS_INFO(TPeeOnTargetBR, TCBehaviorResource, 0x46410c)

 public:
  static constexpr uint32_t kPriorityModeType = 0x466039;

  TPeeOnTargetBR() = default;
  TPeeOnTargetBR(const TPeeOnTargetBR&) = delete;
  TPeeOnTargetBR& operator=(const TPeeOnTargetBR&) = delete;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Pee On Target"; }

  TPeeOnTargetFilterR filter;
  float maxWalkDuration = 4.0f;
  float searchRadius = 5.0f;
  int32_t priorityMode = 2;
  TPeeOnTargetResponseR response;
  float ignoreDuration = 5.0f;
  float activationChance = 100.0f;
};

// The priority of a mode: 1 18, 2 64, 3 81, 4 96 (and 5 for a response,
// forced), else 16.
int32_t PeePriorityOfMode(int32_t mode, bool response);

class TPeeOnTargetResponseB;

class TPeeOnTargetB : public TCBehavior {
  TE_CLASS_INFO(TPeeOnTargetB, TCBehavior, 0x46410b)

 public:
  enum Step : int32_t { kNone = 0, kSearching, kWalking, kPeeing, kDone };
  struct Ignored {
    TERef entity;
    int64_t until = 0;
  };

  TPeeOnTargetB() = default;
  TPeeOnTargetB(const TPeeOnTargetB&) = delete;
  TPeeOnTargetB& operator=(const TPeeOnTargetB&) = delete;
  ~TPeeOnTargetB() override;

  int32_t GetIdlePriority() override;
  int32_t GetRunningPriority() override { return GetIdlePriority(); }
  bool IsApplicable() override;
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  // The first rolled candidate (rejects ignored), or a random candidate
  // without the roll; false when none.
  bool FindTarget(TMoveTarget* out, bool roll);
  void Ignore(TKZEntity* entity);
  void Purge(int64_t now);
  bool IsIgnored(const TKZEntity* entity) const;
  void Finish();

  int32_t step = kNone;
  int64_t walkDeadline = -1;
  int32_t actionId = -1;
  uint8_t started = 0;
  std::vector<Ignored> ignored;
  TMoveTarget target;
  uint8_t targetAlive = 0;
  int64_t resumeTime = 0;
  TEVector3 walkFrom = {0.0f, 0.0f, 0.0f};
  int64_t nextReplan = 0;
  TERef lastResponse;  // TPeeOnTargetResponseB
  int64_t nextResponse = 0;

 private:
  const TPeeOnTargetBR* Own() const;
  void ReleaseLastResponse();
  void Search();
  int32_t Walk();
  void Walking();
  void Pee();
  void Peeing();
  void ActionEnded(bool success);
};

class TPeeOnTargetResponseB : public TCBehavior {
  TE_CLASS_INFO(TPeeOnTargetResponseB, TCBehavior, 0x46410f)

 public:
  enum Step : int32_t { kNone = 0, kDeciding, kStriking, kFinished };

  TPeeOnTargetResponseB() = default;
  TPeeOnTargetResponseB(const TPeeOnTargetResponseB&) = delete;
  TPeeOnTargetResponseB& operator=(const TPeeOnTargetResponseB&) = delete;

  int32_t GetIdlePriority() override;
  int32_t GetRunningPriority() override { return GetIdlePriority(); }
  bool IsApplicable() override { return static_cast<bool>(peer); }
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // The one to strike and the settings to strike with.
  void Bind(TCharacterE* peeing, const TPeeOnTargetResponseR* with);
  // Lets the peeing character go: no longer applicable.
  void ReleasePeer() { peer.ReleaseRef(); }

  int32_t actionId = -1;
  uint8_t done = 0;
  int32_t step = kNone;
  TERef peer;  // TCharacterE
  const TPeeOnTargetResponseR* settings = nullptr;  // not owned

 private:
  void Decide();
  void Strike();
  void Finish();
};
