// What a level designer edits for a kind of troop formation: speeds and
// ranges, the starting shape, charging, morale and breaking, turtling, the
// combat modifiers per row kind, the task a player targets it with, and the
// march and charge multimedia chosen by head count.
//
// Simulation thread only (resolving links runs when the pack loads).
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterLife.h"
#include "game/Entity/Values/Damage.h"
#include "game/Objects/ObjectBase.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "sound/Multimedia.h"

// Enumeration property types and their values.
constexpr uint32_t kPropertyTypeFormationChargeMode = 0x46BC33;
constexpr uint32_t kPropertyTypeFormationShape = 0x46BC34;
constexpr uint32_t kPropertyTypeFormationTurtlingMode = 0x46BC36;

constexpr int32_t kFormationShapeSquare = 1;
constexpr int32_t kFormationShapeCircle = 2;
constexpr int32_t kFormationShapeWedge = 3;

constexpr int32_t kFormationChargeTurnAndCharge = 0;
constexpr int32_t kFormationChargeWedgeTurnAndCharge = 1;
constexpr int32_t kFormationChargeJustCharge = 2;
constexpr int32_t kFormationChargeTeleport = 3;

constexpr int32_t kFormationTurtlingNever = 0;
constexpr int32_t kFormationTurtlingAuto = 1;
constexpr int32_t kFormationTurtlingAlways = 2;

// The script words of the enumerations by value; null outside them.
const char* FormationShapeName(int32_t shape);
const char* FormationChargeModeName(int32_t mode);
const char* FormationTurtlingModeName(int32_t mode);

// How the marching animation runs, to keep its sounds in step.
class TFormationMMAnimConfig : public TEObject {
  TE_CLASS_INFO(TFormationMMAnimConfig, TEObject, 0x46BC50)

 public:
  // 1 base animation length, 2 base animation speed (both 1.0).
  void SerializeFields(TEStorageStream* stream) override;
  // "Base Animation Length (seconds)", "Base Animation Speed"; stored as set.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float baseAnimationLength = 1.0f;
  float baseAnimationSpeed = 1.0f;
};

// The march and charge multimedia by head count, and the two shield
// animations.
class TFormationMMR : public TEObject {
  TE_CLASS_INFO(TFormationMMR, TEObject, 0x46BC4F)

 public:
  static constexpr int32_t kBandCount = 4;

  // 10-13 march and 15-18 charge multimedia, 21 shield in front and 22
  // shield over head animation, all embedded.
  void SerializeFields(TEStorageStream* stream) override;
  // The eight multimedia, then the two animations; all get only.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The eight items' links, in the order march 0, charge 0, march 1, ...
  virtual HRESULT ResolveItemLinks();
  virtual HRESULT ReleaseItemLinks();
  virtual void Unused() {}

  // The band of a head count: at most 8, 16, 30, and more.
  static int32_t BandOf(int32_t memberCount);
  TMultimediaR* GetMarchMultimedia(int32_t memberCount) { return &march[BandOf(memberCount)]; }
  TMultimediaR* GetChargeMultimedia(int32_t memberCount) { return &charge[BandOf(memberCount)]; }
  // The shield over head animation for the turtle shape codes 2, 4, 6,
  // else the shield in front.
  TFormationMMAnimConfig* GetAnimConfig(int32_t shapeCode);

  TMultimediaR march[kBandCount];
  TMultimediaR charge[kBandCount];
  TFormationMMAnimConfig shieldInFront;
  TFormationMMAnimConfig shieldOverHead;
};

class TFormationR : public TObjectR {
  TE_CLASS_INFO(TFormationR, TObjectR, 0x46BC23)

 public:
  TFormationR() = default;

  // The object resource's fields, then its own in ascending field order
  // (70-106).
  void SerializeFields(TEStorageStream* stream) override;
  // Its own properties only, none of its bases'.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's first (stopping on its failure), then the task's priority
  // set from the game settings and the multimedia's items.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  const char* GetTypeTag() override { return "Formation"; }
  // A TFormationE.
  HRESULT CreateEntity(TERef& out) override;
  TTaskResource* GetTaskResource() { return &task; }
  const TTaskResource* GetTaskResource() const { return &task; }

  // Setters with the editor's rules.
  void SetTurnSpeedDegrees(float degrees);
  float GetTurnSpeedDegrees() const;

  float moveSpeed = 2.0f;                     // 70, m/s
  float turnSpeed = 1.0471976f;               // 71, rad/s
  float spacing = 1.0f;                       // 72, m (layouts use at least 0.1)
  float attackRange = 2.0f;                   // 73, m
  float stopAndFightProportion = 0.2f;        // 94
  int32_t shape = kFormationShapeSquare;      // 93
  float followDistance = 8.0f;                // 99, m
  TTaskResource task;                         // 102
  TFormationMMR multimedia;                   // 104
  float chargeAttackRange = 5.0f;             // 86, m
  float chargeRange = 10.0f;                  // 79, m
  float chargeSpeed = 4.0f;                   // 78, m/s
  int32_t chargeMode = kFormationChargeTurnAndCharge;  // 92
  uint8_t autoCharge = 1;                     // 98
  float maxBreakPoints = 10.0f;               // 87
  float breakPointsFalloff = 0.5f;            // 88, per second
  TDamageValues lowMoraleDamageReduction;     // 106
  TDamageResists lowMoraleResistMod;          // 105
  float lowMoraleChargeMod = 0.8f;            // 91
  float waitForReformTime = 11.0f;            // 100, s
  int32_t minimumMembers = 4;                 // 103
  TCombatStatsModifier frontRowModifier;      // 74, row kind 0
  TCombatStatsModifier backRowModifier;       // 75, row kind 1
  TCombatStatsModifier sideModifier;          // 76, row kind 2
  TCombatStatsModifier defaultModifier;       // 77, row kind 3
  float chargeKnockbackThreshold = 2.0f;      // 82
  float chargeTumbleThreshold = 4.0f;         // 83
  float chargeCollisionTime = 1.0f;           // 84, s
  float chargeCollisionRechargeTime = 5.0f;   // 85, s
  int32_t turtlingMode = kFormationTurtlingAuto;  // 95
  int32_t hitsBeforeTurtling = 5;             // 96
  float turtleTime = 5.0f;                    // 97, s
};

// The modifier of a row kind: 0 front, 1 back, 2 side, anything else the
// default.
const TCombatStatsModifier& FormationRowModifier(const TFormationR& resource, int32_t rowKind);

// Seconds from a resource as microseconds: NaN and negative give 0, values
// beyond a day saturate there.
int64_t FormationSecondsToMicros(float seconds);
