// The projectile resources: the model, collision capsule, damage, media,
// deflection rules and the launch data launchers read when they aim, for
// every projectile kind (arrows, bolts, siege stones, vacuum shots); the
// deflection and special-effect objects they embed, the link to projectile
// resources and the class registration of the projectile family.
#pragma once
#include <cstdint>

#include "game/Camera/ScriptedCameras.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Entity/Values/ItemLink.h"
#include "game/Entity/Values/ItemValues.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Settings/Records/SharedRecords.h"
#include "render/Models/REModelLinks.h"
#include "sound/Multimedia.h"

// Editor property types of the projectile resources.
constexpr uint32_t kPropertyTypeAccuracyLevel = 0x463008;

// Nothing stored: a placeholder embedded in every projectile resource.
class TProjectileSpecialEffectsR : public TEObject {
  TE_CLASS_INFO(TProjectileSpecialEffectsR, TEObject, 0x463122)
};

// How a projectile deflects off walls and shields.
class TProjectileDeflectionR : public TEObject {
  TE_CLASS_INFO(TProjectileDeflectionR, TEObject, 0x463127)

 public:
  static constexpr int32_t kMaxDeflections = 25;

  // 40 maximum deflections (0), 41 fade-out start delay (1.0), 42 fade-out
  // duration (1.0), 43 filter of entities that took damage, 44 filter of
  // immune entities, 45 always deflect from blocks (1), 46 velocity loss in
  // percent (0.0), 47 deflection media.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The two filters' caches prepared.
  void ResolveLinks();

  void SetMaxDeflections(int32_t value);  // 0..25
  void SetFadeDelay(float value);         // 0 or less stores 0
  void SetFadeDuration(float value);      // 0 or less stores 0
  void SetVelocityLoss(float value);      // 0..100

  int32_t maxDeflections = 0;
  float fadeDelay = 1.0f;
  float fadeDuration = 1.0f;
  TEntityFilter damagedFilter;
  TEntityFilter immuneFilter;
  uint8_t alwaysDeflectFromBlocks = 1;
  float velocityLoss = 0.0f;
  TMultimediaR media;
};

class TProjectileR : public TLocalEntityResource {
  TE_CLASS_INFO(TProjectileR, TLocalEntityResource, 0x463003)

 public:
  // The smallest values the editor lets a capsule and the impact search take.
  static constexpr float kMinColliderSize = 0.01f;
  static constexpr float kMinImpactThreshold = 0.1f;

  TProjectileR() = default;

  // The base's fields, then 30-81 in ascending order (see the members).
  void SerializeFields(TEStorageStream* stream) override;
  // The base's properties, then the projectile's with their setter rules.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's; the model attached and cached, the transform-to item link,
  // then the deflection object.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  // A TProjectileE.
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return ""; }

  // The archive default of field 77: blocked by ranged immunity.
  virtual bool GetDefaultBlockedByRangedImmune() const { return true; }
  // Whether a projectile of this resource sticks to the characters it hits.
  bool SticksToTarget() const { return stickToTarget != 0; }

  // Setter rules of the editor.
  void SetColliderLength(float value);     // below 0.01 stores 0.01
  void SetColliderRadius(float value);     // below 0.01 stores 0.01
  void SetImpactThreshold(float value);    // 0.1 or less stores 0.1
  void SetAreaDamageRadius(float value);   // 0 or less stores 0
  void SetBackScanDistance(float value);   // 0 or less stores 0
  void SetImpactFadeDuration(float value); // 0 or less stores 0

  // The values as flight and hits use them: pack data is taken as found,
  // so a length, radius or threshold below the editor's limit (or NaN)
  // is used at that limit.
  float UsableColliderLength() const;
  float UsableColliderRadius() const;
  float UsableImpactThreshold() const;

  // The total of the resource's damage channels.
  float GetDamageTotal() const;

  TREModelLink modelLink;                  // 30
  int32_t accuracy = 3;                    // 32, written always
  float trailLengthFactor = 1.0f;          // 36, written always
  float launchSpeed = 25.0f;               // 38
  uint8_t gravity = 1;                     // 39
  float colliderLength = 1.0f;             // 42 (read default 2.0)
  float colliderRadius = 0.5f;             // 43 (read default 1.0)
  float areaDamageRadius = 0.0f;           // 46
  TDamageValues damage;                   // 47
  uint8_t alignWithMovement = 0;           // 48
  TItemLinkR transformToItem;              // 49
  TMultimediaR impactMedia;                // 50
  uint8_t friendlyFire = 0;                // 51
  TMultimediaR trailMedia;                 // 52
  TCEffectRList effects;                   // 53
  float rangeMin = 0.0f;                   // 54
  float rangeMax = 15.0f;                  // 55
  uint8_t dissolve = 0;                    // 56, written always
  uint8_t canCollapse = 0;                 // 57, written always
  float impactThreshold = 0.1f;            // 58
  float modelOffset = 0.0f;                // 59
  float backScanDistance = 0.0f;           // 60
  float impactFadeDuration = 0.0f;         // 61
  float scale = 1.0f;                      // 66
  float rangeModifier = 0.0f;              // 67
  TEVector3 rotationAxis = {0.0f, 0.0f, 0.0f};  // 71, written always
  uint8_t transformUsesImpactPose = 1;     // 74
  uint8_t stickToTarget = 0;               // 75
  float fadeOutDelay = 0.0f;               // 76
  uint8_t blockedByRangedImmune = 1;       // 77, the kind's default
  TProjectileSpecialEffectsR specialEffects;  // 78
  TProjectileDeflectionR deflection;       // 79
  float transformSpawnYOffset = 0.0f;      // 80
  uint8_t transformSnapToNode = 0;         // 81
  // Editor only: never archived.
  TMultimediaR dissolveMedia;

 protected:
  // The kinds' own default of field 77 set on a new resource.
  void InitBlockedDefault() { blockedByRangedImmune = GetDefaultBlockedByRangedImmune() ? 1 : 0; }
};

// The kinds that add nothing but their display name.
class TArrowPR : public TProjectileR {
  TE_CLASS_INFO(TArrowPR, TProjectileR, 0x463006)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Arrow"; }
};

class TLurePR : public TProjectileR {
  TE_CLASS_INFO(TLurePR, TProjectileR, 0x463063)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Luring Bolt"; }
};

class TCorruptPR : public TProjectileR {
  TE_CLASS_INFO(TCorruptPR, TProjectileR, 0x463065)

 public:
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Corrupting Bolt"; }
};

// The heavy shot that may plough on through what it hits.
class TMassivePR : public TProjectileR {
  TE_CLASS_INFO(TMassivePR, TProjectileR, 0x463105)

 public:
  TMassivePR();

  // The projectile's fields, then 100 allow multiple collisions (written
  // always), 101 trail camera parameters, 102 friction damage reduction
  // (10.0), 103 minimum scale (0.0), 104 rolling media, 105 damage-loss
  // media, 106 damage loss amount (10.0), 107 stopped media, 108 major
  // impact damage, 109 attach tracker, 110 elasticity (0.0), 111 major
  // impact drive-back (0.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // 0x10001 and 0x20001 extract the attach points from the model and
  // generate their priorities.
  void Notify(TENotifyMessage* message) override;
  // The projectile's, then the attach tracker against the model.
  HRESULT ResolveLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Massive Projectile"; }
  bool GetDefaultBlockedByRangedImmune() const override { return false; }
  TAttachTrackerR* GetAttachTrackerResource() override { return &attachTracker; }

  void SetMajorImpactDriveBack(float value);  // 0 or less stores 0
  void SetMinScale(float value);              // at most the resource's scale

  uint8_t allowMultipleCollisions = 0;     // 100
  TTrailCameraParamsO trailCamera;         // 101
  float frictionDamageReduction = 10.0f;   // 102
  float minScale = 0.0f;                   // 103
  TMultimediaR rollingMedia;               // 104
  TMultimediaR damageLossMedia;            // 105
  float damageLossAmount = 10.0f;          // 106
  TMultimediaR stoppedMedia;               // 107
  TDamageValues majorImpactDamage;        // 108
  TAttachTrackerR attachTracker;           // 109
  float elasticity = 0.0f;                 // 110
  float majorImpactDriveBack = 0.0f;       // 111
};

// The vacuum gun's shot: suckable props left behind and its own damage per
// kind of victim.
class TSuctionPR : public TProjectileR {
  TE_CLASS_INFO(TSuctionPR, TProjectileR, 0x463124)

 public:
  static constexpr int32_t kOnDestroyCount = 8;
  static constexpr int32_t kOnHitCount = 6;  // brown, red, green, blue, avatar, other

  // The projectile's fields, then 100-107 on-destroy props, 108-113 on-hit
  // props, 114 suction damage (1.0), 115 and 116 feed-back strengths (0.5),
  // 117 feed-back duration (0.25), 118-120 minion, avatar and other
  // character impact damage, 121 forced cloaking delay (1.0), 122 damage
  // object impact damage.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The projectile's (its failure ends it), the eight on-destroy links in
  // order (the first failure ends it), then the on-hit links (results
  // ignored).
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Suction Projectile"; }
  const TSuctionHitValues* GetSuctionHitValues() const override;

  void SetSuctionDamage(float value);      // 0 or less stores 0
  void SetFeedbackLeft(float value);       // 0..1
  void SetFeedbackRight(float value);      // 0..1
  void SetFeedbackDuration(float value);   // 0 or less stores 0
  void SetCloakingDelay(float value);      // 0 or less stores 0

  TSuckablePropOLinkR onDestroy[kOnDestroyCount];  // 100-107
  TSuckablePropOLinkR onHit[kOnHitCount];          // 108-113
  float suctionDamage = 1.0f;              // 114
  float feedbackLeft = 0.5f;               // 115
  float feedbackRight = 0.5f;              // 116
  float feedbackDuration = 0.25f;          // 117
  TDamageValues minionDamage;             // 118
  TDamageValues avatarDamage;             // 119
  TDamageValues otherCharacterDamage;     // 120
  float cloakingDelay = 1.0f;              // 121
  TDamageValues damageObjectDamage;       // 122

 private:
  mutable TSuctionHitValues hitValues_{};
};

// A link to a projectile resource.
class TProjectileLinkR : public TKZResourceLink {
  TE_CLASS_INFO(TProjectileLinkR, TKZResourceLink, 0x463005)

 public:
  uint32_t GetTargetClassId() override { return TProjectileR::kClassId; }
};

// A level block's animation-state level of detail: its model link.
class TAnimationStateDataLODR : public TEObject {
  TE_CLASS_INFO(TAnimationStateDataLODR, TEObject, 0x463128)

 public:
  TREModelLink model;
};

// Registers the projectile family (resources, entities, the embedded
// objects and links) in its order; ids already registered keep their entry.
void RegisterProjectileClassTable();
