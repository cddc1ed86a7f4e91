// Smart avoid: a weak character that sees an enemy close by finds a safe
// spot, runs there for a limited time and turns back to face the way it
// faced. Members of one group share spots: a character first settles,
// spaced, beside a nearby member that found one (or stands calmly), and
// only without one searches itself through jump targeting. A member it
// followed is ignored for a while so that two never walk toward each other.
//
// Simulation thread only; the searches draw from the simulation's
// generator and read simulation state alone.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "kz/Grid/KZNodeManager.h"

class TCSmartAvoidSafePosInfo;

// "Smart Avoid". Stored: 30-42.
class TSmartAvoidBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSmartAvoidBR, TCBehaviorResource, 0x464132)

 public:
  static constexpr uint32_t kPropertyTypeMoveMode = 0x464303;
  static constexpr uint32_t kPropertyTypeAvoidType = 0x46be16;

  void SerializeFields(TEStorageStream* stream) override;
  // Floats marked ">= 0.0" store 0 for 0 or less, the turn multiplier at
  // least 0.001; the search radii pull each other along.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Smart Avoid"; }

  void SetMinSearchRadius(float value);
  void SetMaxSearchRadius(float value);

  float avoidDistance = 10.0f;
  float minSearchRadius = 0.0f;
  float maxSearchRadius = 10.0f;
  float jumpNodeSearchRadius = 2.0f;
  uint8_t highDetailTouchRange = 1;
  float maxMoveDuration = 2.5f;
  float escapeDestinationRadius = 1.0f;
  int32_t moveMode = 2;
  float clusteringSearchRadius = 5.0f;
  float clusteringSpacingRadius = 0.5f;
  float clusteringIgnoreDuration = 3.0f;
  float turnSpeedMultiplier = 1.0f;
  int32_t avoidType = 0;  // 0 hostile characters, 1 also players' characters
};

class TSmartAvoidB : public TCBehavior {
  TE_CLASS_INFO(TSmartAvoidB, TCBehavior, 0x464131)

 public:
  static constexpr int32_t kPriority = 81;
  static constexpr int64_t kNoThreatHold = 500000;
  static constexpr int64_t kRepathInterval = 250000;
  static constexpr float kClusterNodeRadius = 2.0f;
  enum : int32_t { kNone = -1, kFinding = 0, kMoving = 1, kTurning = 2, kDone = 3 };

  TSmartAvoidB();
  ~TSmartAvoidB() override;

  bool IsApplicable() override;
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }

  const TSmartAvoidBR* GetSmartAvoidResource() const;
  // A counting entry of the perception list lies within "Avoid Distance".
  bool IsThreatInRange();
  // The nearest group member's spot between the minimum and the clustering
  // radius, spaced toward the character; false without one.
  bool FindClusterSpot();
  // The character's own search; false without a destination.
  bool SearchOwnSpot();
  void SetState(int32_t state);
  void EndFailed();
  int32_t IssueMoveOrder();

  int32_t avoidState = kNone;
  int32_t actionId = -1;
  uint8_t failed = 0;
  TKZNode escapeNode;
  TEVector3 escapePosition;
  int64_t moveTimer = 0;
  uint8_t needsMove = 0;
  int64_t repathTimer = 0;
  TERef safeSpot;  // TCSmartAvoidSafePosInfo, one user held
  TEVector3 startFacing = {0.0f, 0.0f, 1.0f};
  int64_t noRepeatUntil = 0;

 private:
  void ResetMembers();
  void ReleaseSafeSpot();
  // Replaces the character's published spot by a new one on the node,
  // held by this behaviour.
  void PublishSafeSpot(const TKZNode& node, bool ownSearch);
};

// Whether a carrier holds the character (a subdued victim being carried).
bool IsHeldByCarrier(TCharacterE* character);
