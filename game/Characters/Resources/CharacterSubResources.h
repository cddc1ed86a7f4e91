// The small records a character resource embeds: its slippery surface and
// multiplayer overrides, the boss settings with their extra camera colliders,
// the effect defences, the perception and detection settings and the damage
// values of its own attacks. Data only: the character code reads them.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "game/Entity/Values/Damage.h"
#include "game/Settings/Records/AttachPoints.h"
#include "game/Settings/Records/SharedRecords.h"

class TCharacterE;
class TCharacterMixer;
class TCharacterR;
class TKZEntity;
class TREModelResource;
struct Sphere;

// How slippery the character's surface is for characters attached to it.
class TCSlipperyDetachInfo : public TEObject {
  TE_CLASS_INFO(TCSlipperyDetachInfo, TEObject, 0x46007d)

 public:
  // 30 delay (3.0), 31 initial chance (10.0), 32 maximum chance (50.0), 33
  // increment (10.0), 34 interval (1.0), 35 slowed down by attachers (0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float slipDelay = 3.0f;
  float initialSlipChance = 10.0f;
  float maximumSlipChance = 50.0f;
  float slipChanceIncrement = 10.0f;
  float incrementInterval = 1.0f;
  uint8_t slowedDownByAttachers = 0;
};

class TCMultiplayerLifeTrackerOverrides : public TEObject {
  TE_CLASS_INFO(TCMultiplayerLifeTrackerOverrides, TEObject, 0x464112)

 public:
  // 40 enabled, 41 maximum hit points, 43 maximum mana, 44 resist modifiers.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t enabled = 0;
  float maximumHitPoints = 0.0f;
  TDamageResists resistModifiers;
  float maximumManaPoints = 0.0f;
};

class TCMultiplayerSlipperyDetachOverrides : public TEObject {
  TE_CLASS_INFO(TCMultiplayerSlipperyDetachOverrides, TEObject, 0x464113)

 public:
  // 40 enabled, 41 the slippery surface.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t enabled = 0;
  TCSlipperyDetachInfo info;
};

class TCMultiplayerAttrOverrides : public TEObject {
  TE_CLASS_INFO(TCMultiplayerAttrOverrides, TEObject, 0x464111)

 public:
  // 40 life, 41 slippery detach.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TCMultiplayerLifeTrackerOverrides life;
  TCMultiplayerSlipperyDetachOverrides slipperyDetach;
};

// "MultiPlayer Info": the kill score and the multiplayer overrides.
class TCMultiPlayerStats : public TEObject {
  TE_CLASS_INFO(TCMultiPlayerStats, TEObject, 0x4600ab)

 public:
  // 30 score value, 31 overrides.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t scoreValue = 0;
  TCMultiplayerAttrOverrides overrides;
};

class TBossCRSpellImmunities : public TEObject {
  TE_CLASS_INFO(TBossCRSpellImmunities, TEObject, 0x4640f2)

 public:
  static constexpr int32_t kCount = 6;
  // 40-45: confusion, betrayal, slow, submission, legion of terror, legion
  // of honor.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t immune[kCount] = {};
};

// One camera collider sphere on a bone.
class TBossCRExtraCameraCollider : public TEObject {
  TE_CLASS_INFO(TBossCRExtraCameraCollider, TEObject, 0x46416e)

 public:
  // 40 bone, 41 sphere radius (1.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TBoneSelection bone;
  float sphereRadius = 1.0f;
};

class TBossCRExtraCameraColliders : public TEObject {
  TE_CLASS_INFO(TBossCRExtraCameraColliders, TEObject, 0x46416d)

 public:
  static constexpr int32_t kCount = 20;
  TBossCRExtraCameraColliders() { ResetColliders(); }

  // Entry i as object 40 + i; the count is not saved.
  void SerializeFields(TEStorageStream* stream) override;
  // "Collider 00" to "Collider 19".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The number of entries with a named bone, wherever they stand.
  void CountColliders();
  // Every entry back to no bone and radius 1.0.
  void ResetColliders();

  TBossCRExtraCameraCollider colliders[kCount];
  int32_t colliderCount = 0;
};

// "Boss Properties".
class TBossCharacterResource : public TEObject {
  TE_CLASS_INFO(TBossCharacterResource, TEObject, 0x4640ea)

 public:
  // 40 boss switch, 41 search space, 42 immunities, 43 task cancel sphere, 44
  // large contact radius, 45 extra camera colliders.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t bigBadBoss = 0;
  int32_t searchSpace = 0;
  TBossCRSpellImmunities spellImmunities;
  TEditSphere taskCancelSphere;
  uint8_t allowLargeContactRadius = 0;
  TBossCRExtraCameraColliders extraCameraColliders;
};

// "Defenses (Effects)": 36 floats in their stored order. A new record and a
// record read without fields differ (pools 100 against 1000 and so on).
class TCEffectDefenses : public TEObject {
  TE_CLASS_INFO(TCEffectDefenses, TEObject, 0x464147)

 public:
  static constexpr int32_t kCount = 36;
  // Indices of the values the set rules and the callers name.
  enum : int32_t {
    kBurnDamageOnBurning = 0,
    kBurnPoints = 1,
    kBurnRegen = 2,
    kTargetSpellSlowdown = 29,
    kTargetSpellExecuteResistance = 30,
    kHitHardMinDistance = 34,
    kHitHardMaxDistance = 35,
  };
  TCEffectDefenses();
  // The member index of the property name, -1 for none.
  static int32_t IndexOf(const char* property);

  // Ids 20 to 55 in id order, each left out at its read default.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float values[kCount];
};

// The cheap-mode eye point and look direction of a character's perception.
class TCCheapPerceptionInfoR : public TEObject {
  TE_CLASS_INFO(TCCheapPerceptionInfoR, TEObject, 0x463121)

 public:
  // 40 activation rule, 41 look direction mode, 42 manual look direction,
  // 43 manual eye point, 44 and 45 the computed direction and eye point.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The vector as given; a vector that does not normalise to unit length
  // gives (0, 0, 1).
  void SetManualLookDirection(const TEVector3& direction);
  // Every field to the value of a new record.
  void Init();
  // The computed part back to direction (0, 0, 1) and eye (0, 0, 0); the
  // designer's settings stay.
  void ResetModelValues();
  // Model space: mode 0 the manual, mode 1 the computed eye point (times the
  // scale) and direction as stored. -1 for other modes or a missing output;
  // then every given output holds eye (0, 0, 0) and direction (0, 0, 1).
  int32_t GetEyeAndLookDirection(float scale, TEVector3* eye, TEVector3* direction) const;
  // Whether a perception refresh runs cheap: rule 1 while no player sees the
  // character (visibility state 2). A network game never does, so that every
  // station perceives alike whatever its own players see.
  bool UsesCheapMode(int32_t visibilityState, bool networkGame) const;

  int32_t activationRule = 1;
  int32_t lookDirectionMode = 1;
  TEVector3 manualEyePoint{0.0f, 0.0f, 0.0f};
  TEVector3 manualLookDirection{0.0f, 0.0f, 1.0f};
  TEVector3 modelLookDirection{0.0f, 0.0f, 0.0f};
  TEVector3 modelEyePoint{0.0f, 0.0f, 0.0f};
};

class TCPerceptionSeeThroughR : public TEObject {
  TE_CLASS_INFO(TCPerceptionSeeThroughR, TEObject, 0x4640d9)

 public:
  // 20-24: friendly, neutral, hostile characters, damage blocks, other.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  uint8_t friendly = 1;
  uint8_t neutral = 1;
  uint8_t hostile = 0;
  uint8_t damageBlocks = 0;
  uint8_t other = 0;
};

class TCPerceptionKnowledgeSphereR : public TEObject {
  TE_CLASS_INFO(TCPerceptionKnowledgeSphereR, TEObject, 0x4640f3)

 public:
  // 20 radius, 21-24 beer, food, potion items, friendly characters.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float radius = 0.0f;
  uint8_t beerItems = 0;
  uint8_t foodItems = 0;
  uint8_t potionItems = 0;
  uint8_t friendlyCharacters = 0;
};

// What the character perceives.
class TCPerceptionR : public TEObject {
  TE_CLASS_INFO(TCPerceptionR, TEObject, 0x4640d5)

 public:
  // Ids 20 to 34 in id order.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float fieldOfView = 90.0f;
  int32_t omniscientVolumeMode = 0;
  float omniscientRadius = 0.5f;
  TEVector3 omniscientCentre{0.0f, 0.0f, 0.0f};
  int32_t lookDirectionMode = 1;
  TEVector3 fixedLookDirection{0.0f, 0.0f, 1.0f};
  TEVector3 fixedEyePoint{0.0f, 1.0f, 0.0f};
  uint8_t detectCharactersOnly = 1;
  int32_t lookDirectionBoneAxis = 6;
  int32_t lineOfSightMode = 2;
  TEVector3 lookDirectionBoneVector{0.0f, 0.0f, 1.0f};
  float forgetDelay = 5.0f;
  TCPerceptionSeeThroughR seeThrough;
  TCPerceptionKnowledgeSphereR knowledgeSphere;
  TCCheapPerceptionInfoR cheapPerception;

  // Kinds of GetEyeAndLookDirection.
  static constexpr int32_t kEyeFull = 1;
  static constexpr int32_t kEyeCheap = 2;
  // Model space eye point and unit look direction (CharacterPerception.cpp).
  // Kind 2 asks the cheap settings; kind 1 takes the fixed values (mode 0)
  // or a bone of the mixer (modes 1-4: head, head item, forward marker,
  // root) and its axis. Both outputs start at +infinity; -1 for other kinds,
  // modes or axes, a failing bone, or a direction that is not unit length.
  int32_t GetEyeAndLookDirection(int32_t kind, TCharacterMixer* mixer, float scale, TEVector3* eye,
                                 TEVector3* direction);
  // Computes the cheap settings' model values from the model at rest (a
  // mixer made for the purpose); they are reset first and stored only on
  // success. -1 without resource or model.
  int32_t SetUpFromModel(TCharacterR* resource, TREModelResource* model);
  // Model space: mode 1 the fixed sphere, mode 2 the origin with the given
  // radius (at least 0), mode 0 from the resource's collider settings plus
  // 1.0. -1 for other modes or without resource or output.
  int32_t GetOmniscientSphere(TCharacterR* resource, float scale, float radius, Sphere* out) const;
  // Whether the observer sees through the blocking entity by the switches:
  // characters by the observer's relation to them, damage blocks, other.
  static bool CanSeeThrough(TKZEntity* blocking, TCharacterE* observer, const TCPerceptionSeeThroughR& switches);
};

// How the character is detected.
class TCDetectionR : public TEObject {
  TE_CLASS_INFO(TCDetectionR, TEObject, 0x4640d8)

 public:
  // Ids 20 to 24.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t visibilityVolumeMode = 0;
  float fixedSphereRadius = 1.0f;
  TEVector3 fixedSphereCentre{0.0f, 0.0f, 0.0f};
  int32_t coreGenerationMode = 0;
  TEVector3 primaryFixedCore{0.0f, 0.0f, 0.0f};

  // Model space (CharacterPerception.cpp): mode 1 the fixed sphere scaled;
  // mode 0 by the resource's collider settings (capsule, model box or the
  // collider sphere), enclosing the collider sphere when given. -1 without
  // resource or output, for other modes, or when nothing gives a sphere.
  int32_t GetVisibilitySphere(TCharacterR* resource, const Sphere* colliderSphere, float scale, Sphere* out) const;
  // The points line-of-sight rays aim at, model space: mode 1 the primary
  // fixed core scaled, mode 0 the visibility sphere's centre raised by 0.4
  // of its radius. The list is emptied first; -1 without resource or list,
  // for other modes or when the sphere fails.
  int32_t BuildLineOfSightCores(TCharacterR* resource, std::vector<TEVector3>* out, const Sphere* colliderSphere,
                                float scale, const Sphere* visibilitySphere) const;
};

