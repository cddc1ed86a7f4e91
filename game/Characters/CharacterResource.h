// The character resource: the designer data of one kind of character (its
// ranges, speeds and turn rates, mana, damage and defences, models and
// appearances, actions, skills and behaviours, collider and footprint,
// perception and detection, multimedia, movement abilities, multiplayer and
// boss settings), its stored fields and its editor properties.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Storage/EDataBuffer.h"
#include "base/Text/EString.h"
#include "game/Characters/Appearance.h"
#include "game/Characters/CharacterActions.h"
#include "game/Characters/CharacterBehaviors.h"
#include "game/Characters/CharacterSkills.h"
#include "game/Characters/CharacterSubResources.h"
#include "game/Characters/Deformations.h"
#include "game/Characters/FootprintCollider.h"
#include "game/Entity/AttachTracker.h"
#include "game/Entity/LifeTracker.h"
#include "game/Settings/LODCrossFader.h"
#include "game/Settings/PriorityCharacter.h"
#include "game/Settings/SettingsRecords.h"
#include "game/Settings/SharedRecords.h"
#include "game/Settings/TargetPriorities.h"
#include "kz/World/KZResourceScript.h"
#include "render/Models/REModelLinks.h"
#include "sound/Multimedia.h"

class TCharacterR : public TPriorityCharacterR {
  TE_CLASS_INFO(TCharacterR, TLocalEntityResource, 0x464019)

 public:
  TCharacterR();

  // The local entity resource's fields, then ids 50 to 194 (see the .cpp);
  // a reader converts the legacy radius and height and the old footprint
  // form.
  void SerializeFields(TEStorageStream* stream) override;
  // The local entity resource's properties, then the character's 88.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // The editor's rules of these properties.
  void SetScaleMin(float value);
  void SetScaleMax(float value);
  void SetReactionSpeed(int32_t value);
  void SetRetreatChance(int32_t value);
  void SetCameraCollide(bool on);

  // The appearance with that id, searched from the end; null when absent.
  TCAppearance* FindAppearance(int32_t appearanceId) const;
  // The index of the last appearance named exactly so (case included), or -1.
  int32_t FindAppearanceByName(const char* name) const;

  // A new character bound to this resource into `out`, with the appearance
  // (kept, not interpreted yet); -1 without an appearance.
  virtual int32_t SpawnWithAppearance(TEObject* appearance, TERef& out);

  TCActionListR actionList;
  TCActionManager actionManager;
  TCSkillResourceList skillList;
  float touchRange = 1.0f;          // "Touch Range(m)"
  float strikeRange = 1.0f;         // "Strike Range(m)"
  float defaultWeaponRange = 0.5f;  // "Default Weapon Range(m)"
  float scaleMin = 1.0f;            // "Scale Min"
  float scaleMax = 1.0f;            // "Scale Max"
  TLifeTrackerR lifeValues;         // "Defenses (Life)"
  TCEffectDefenses effectDefenses;  // "Defenses (Effects)"
  float mana = 0.0f;                // "Mana": maximum mana
  float manaRegen = 1.0f;           // "ManaRR (pcnt/sec)"
  TDamageValuesR baseDamage;        // "Base Damage"
  TCFootprintR footprint;           // "Footprint"
  TCColliderR colliderSettings;
  int32_t moralePoints = 0;
  float moveAcceleration = 8.0f;
  float moveStopAngle = 1.5707964f;
  float walkSpeed = 2.5f;
  float runSpeed = 4.5f;
  float sprintSpeed = 6.5f;
  float stepSpeed = 1.5f;
  float turnSpeed = 10.0f;
  float turnAcceleration = 100.0f;
  uint8_t collapsable = 0;
  float contactRadius = 25.0f;
  float contactRadiusOnHit = -1.0f;  // below 0: "Contact Radius"
  uint8_t dismemberable = 0;
  uint8_t liftable = 1;
  int32_t gender = 0;
  float gibDelay = 0.0f;
  float gibThreshold = 1.0f;
  float gibFadeTime = 1.0f;
  float burnThreshold = 0.3f;
  uint8_t hasTunnelAction = 0;  // set at link resolution
  float walkUpPenalty = 0.5f;
  float walkDownBonus = 0.5f;
  float floatInWaterBonus = 1.0f;
  float deadFadeMoment = -1.0f;
  float deadFadeDuration = -1.0f;
  // Kept as stored; users bound it to 0..3.
  int32_t moveNodeRadius = 1;
  TCAppearanceManager appearances;
  uint8_t reactionSpeed = 5;
  uint8_t retreatChance = 0;
  float lookAngleUp = 1.2566371f;
  float lookAngleDown = 0.62831855f;
  float lookAngleYaw = 1.4137167f;
  float torsoAngleYaw = 0.7853982f;
  float torsoAnglePitch = 0.0f;
  int32_t reservedInteger = -1;  // kept and saved; nothing reads it
  uint8_t avoidHazards = 0;
  TREModelLink body;
  TREModelLink bodyLowDetail;
  TREModelLink head;
  TREModelLink headHelmet;
  TREModelLink gibbedBody;
  TCBehaviorResourceManager behaviorResources;
  TTaskResource task;
  TTaskResource resurrectTask;
  TMultimediaR multimedia;
  TMultimediaR impactMultimedia;
  TMorphInfo morphInfo;
  TAttachTrackerR attachTracker;
  TCSlipperyDetachInfo slipperySurface;
  float attachedSlipChance = 100.0f;
  float attachedSlowDown = 0.0f;
  int32_t forwardMethod = 1;  // 0 the entity's matrix, 1 the root bone, 2 the "Forward" bone
  TEVector3 forwardVector{0.0f, 0.0f, -1.0f};
  float brightness = 1.0f;
  float driveback = 0.0f;
  float drivebackMaxAngle = 3.1415927f;
  TEString faceFXFile;
  TEDataBuffer faceFXData;
  void* faceFXActor = nullptr;  // made at link resolution
  TCMultiPlayerStats multiPlayerInfo;
  TCPerceptionR perception;
  TCDetectionR detection;
  float lookatAngleSpeed = 3.1415927f;
  TMultimediaR normalDeathEffect;
  TMultimediaR beingResurrectedEffect;
  float attachEncirclementOverride = -1.0f;
  uint8_t critter = 0;
  TBossCharacterResource bossProperties;
  uint8_t allowIcons = 1;
  int32_t footprintFormatMark = 0;
  float knockBackAttachBlock = 0.0f;
  TEditSphere visibleArea;
  float chargeStrengthScore = 1.0f;
  float chargeCheckRange = 3.0f;
  TDamageValuesR chargeDamage;
  uint8_t movesOnOpenGround = 1;
  uint8_t movesInShallowWater = 1;
  uint8_t movesInDeepWater = 0;
  uint8_t movesOnWalls = 0;
  float floatHeightOffset = 0.0f;
  int32_t jumpAbility = 1;      // 0 none, 2 long jumps too
  uint8_t lacksTurnAction = 1;  // set at link resolution
  TDeformationsList deformationConfigs;
  TSourceInfoLink sourceInfo;
  TKZScriptData globalOnEventScript;
  TSuckIntoCharacterBufferTrackerR vacuumImpactBuffer;
  TREColliderResourceLink cameraColliderOverride;
  uint8_t cameraCollide = 0;
  TLODCrossFaderR lodCrossFade;
  TEIntList bodyBoneMap;
};
