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
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterBonePose.h"
#include "game/Characters/Resources/CharacterSkills.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Characters/Resources/FaceExpressions.h"
#include "game/Characters/Resources/FootprintCollider.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Settings/System/LODCrossFader.h"
#include "game/Settings/Records/PriorityCharacter.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/Records/SharedRecords.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/World/KZResourceScript.h"
#include "render/Models/REModelLinks.h"
#include "sound/Multimedia.h"

struct TEMatrix4x4;
class TEStrings;
class TREModelResource;
class TCBoneBits;


// The models an appearance shows (none counted).
class TCharacterE;
class TCActionSelection;

// The record a running strike fills: the striking character, the action set
// it strikes from, a value and its stance word.
struct TCStrikeContext {
  TCharacterE* character = nullptr;
  const TCActionSelection* actionSet = nullptr;
  int32_t value = 0;
  uint32_t stance = 0;
};

struct TCAppearanceModels {
  TREModelResource* body = nullptr;
  TREModelResource* lowDetail = nullptr;
  const TEIntList* boneMap = nullptr;
};

// Movement-grid masks: a cell passes with bit 0x10, none of `exclude` and at
// least one of `include`.
struct TCNodeMasks {
  uint32_t exclude = 0;
  uint32_t include = 0;
};

class TCharacterR : public TPriorityCharacterR {
  TE_CLASS_INFO(TCharacterR, TLocalEntityResource, 0x464019)

 public:
  TCharacterR();
  ~TCharacterR() override;

  // The local entity resource's fields, then ids 50 to 194 (see the .cpp);
  // a reader converts the legacy radius and height and the old footprint
  // form.
  void SerializeFields(TEStorageStream* stream) override;
  // The local entity resource's properties, then the character's 89.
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

  // From the first appearance; an empty or null text matches only an
  // appearance without a mapping name.
  TCAppearance* FindAppearanceByMappingName(const char* text) const;
  // From the last appearance.
  TCAppearance* FindAppearanceByAbsorbLevel(int32_t level) const;
  TCAppearance* FindAppearanceByOutfitType(int32_t type) const;
  // The appearance's models where it has them, else the resource's; mode 1
  // (another client's character) takes the multiplayer models and map.
  void GetAppearanceModels(int32_t appearanceId, TCAppearanceModels* out, int32_t mode);
  // The body model for an appearance worn over an armour kind; a plain
  // character resource ignores the kind (the avatar's picks its armour set).
  virtual TREModelResource* GetAppearanceModel(int32_t appearanceId, int32_t armorKind, int32_t mode);
  TREModelResource* GetAppearanceLowDetailModel(int32_t appearanceId, int32_t unused, int32_t mode);
  // The "Body" link's target, null when unset.
  TREModelResource* GetBodyModel();
  TREModelResource* GetBodyLowDetailModel();
  // bodyBoneMap from the body's frames to the low-detail model's by name;
  // empty without both models or when the mapping fails.
  void BuildBodyBoneMap();

  // "Forward Direction Vector" turned into the horizontal plane by the
  // method's matrix and normalised; the fallback when that is zero. Method 1
  // and 2 take the root or "Forward" bone of the mixer (identity without it)
  // times the matrix; other methods answer (0, 0, 0).
  void GetForwardDirection(TCharacterBonePose* mixer, TEVector3* out, const TEVector3& fallback,
                           const TEMatrix4x4& matrix) const;
  TCNodeMasks ComputeNodeMasks() const;
  // "Dead Fade Duration" when 0 or more, else the game-wide one (0 without
  // game settings).
  float GetDeadFadeDuration() const;
  // The corpse time, seconds: "Dead Fade Moment" when 0 or more, else the
  // game-wide one (0 without game settings).
  float GetCorpseTime() const;
  // The death animation time of a body handed over whole ("Gib Delay"):
  // -1 the length of its death action, 0 none, else seconds.
  float GetDeathAnimationTime() const { return gibDelay; }
  // The set rule of the encirclement override; a value of 0 or more also
  // logs the suggested attach jump distance.
  void SetAttachEncirclementOverride(float value);

  // Lookups over actionList, skillList and behaviorResources; null when
  // nothing qualifies. "Of class" includes derived classes, "exactly" not.
  // The first animation action whose "Type" shares a bit with the mask and
  // whose "Weapons" fit the weapon kind.
  TCAnimationAR* FindAnimationAction(uint32_t usageMask, int32_t weaponKind) const;
  // Among those, weighted 100, 50, 25, 5 by "Frequency" 0-3, doubled for
  // "Type" exactly 1.
  TCAnimationAR* PickAnimationAction(uint32_t usageMask, int32_t weaponKind) const;
  TCMoveAR* FindMoveAction(int32_t mode, int32_t direction, int32_t weaponKind) const;
  // Whether a move action of the list answers the query for the mode, the
  // direction (4 any) and the weapon kind.
  bool HasMoveAction(int32_t moveMode, int32_t moveDirection, int32_t weaponKind) const;
  // A gesture of "Gesture Type" 1 searched from a random start up, then
  // below the start down.
  TCGestureAR* FindGestureAction() const;
  TCTurnOldAR* FindTurnAction(int32_t turnType) const;
  // Empties the bit set, then sets the bit of every bone that a deformation
  // configuration constrains (by its matrix index in the entry's model).
  void MarkDeformedBones(TCBoneBits* bits) const;
  TCTriggerAR* FindTriggerAction(int32_t triggerType) const;
  TCPickupAR* FindPickupAction() const;
  TCHoverAR* FindHoverAction() const;
  TCTurnWheelAR* FindTurnWheelAction() const;
  TCTransportAR* FindTransportAction() const;
  TCTunnelAR* FindTunnelAction() const;
  // A transition from state 0 or into state 2, weighted by its selection
  // weight; null when the weights sum to 0 or less.
  TCTransitionAR* PickTransitionAction() const;
  // A uniform pick among the first 256 actions exactly of the class, in list
  // order; allocates nothing.
  TEObject* PickRandomAction(uint32_t classId) const;
  // The strike action of a running strike: a query for TCStrikeAR (kind 2,
  // option 1, every filter open) with the weapon kind of the striker's
  // equipped weapon (0 without one), the context as its source, the target
  // and the strike's stance, searched by the striker: the strike's action
  // set, its behaviour's and its mode's, then its resource's. Null without a
  // striker.
  TCActionR* FindStrikeAction(const TCStrikeContext& strike, TCharacterE* target) const;
  // Level below 0: the last skill exactly of the class; else the first of
  // the class whose level equals it.
  TCSkillResource* FindSkill(uint32_t classId, int32_t level) const;
  // The last behaviour resource exactly of the class.
  TEObject* FindBehaviorResource(uint32_t classId) const;

  // After loading or editing: the local entity resource's part, the
  // actions, models, appearances, skills, behaviours, task priority sets,
  // the attach tracker (its failure answered at once, the later steps
  // skipped), the turn and tunnel flags, the boss colliders, deformations,
  // source info, camera collider, bone map and perception. Answers the
  // local entity resource's result.
  HRESULT ResolveLinks() override;
  // Undoes the resolution in its own order; the local entity resource's
  // result.
  HRESULT ReleaseLinks() override;
  // Both component lists and the appearances; a link change (0x10001,
  // 0x20001) refreshes the perception and the lookup table.
  void Notify(TENotifyMessage* message) override;
  // Sets the perception up from the body model; until that exists, the
  // cheap perception's computed look direction (0, 0, 1) and eye point
  // (0, 0, 0) are reset and -1 answered.
  int32_t RefreshPerception();
  TREModelResource* GetModel() const override;
  TAttachTrackerR* GetAttachTrackerResource() override { return &attachTracker; }

  // The facial-animation actor from "FaceFX File"'s data (loaded first
  // when absent); the data is freed either way. 0 without a file or when
  // made, -1 otherwise.
  int32_t CreateFaceFXActor();
  // Reads "FaceFX File" from the "FaceFX\" folder under the manager's root
  // folder into faceFXData, unless it holds data already. A name that is not
  // plainly relative to that folder, or a file above the size cap, is
  // refused (logged; a refused name once, however often it is asked for)
  // and nothing is read.
  void LoadFaceFXData();
  void DestroyFaceFXActor();
  // The engine path of a FaceFX file: root + "FaceFX\" + name; false for a
  // name with a drive, a leading separator or a ".." component, or one that
  // leaves the folder.
  static bool BuildFaceFXPath(const char* root, const char* name, TEString* path);
  // The largest FaceFX file read, in bytes (16 MiB unless set).
  static void SetFaceFXSizeCap(int32_t bytes);
  static int32_t GetFaceFXSizeCap();

  // The editor's lists: {display name, class id} of every registered action
  // resource class (derived from TCActionR) or skill resource class that has
  // a display name, in the registry's order.
  static void ListActionNames(TEStrings* list);
  static void ListSkillNames(TEStrings* list);
  TTaskResource* GetTask() { return &task; }
  // The "Camera Collider Override" link's target, null when unset.
  TEResource* GetCameraCollider() { return cameraColliderOverride.GetResource(); }
  // What the source-info link keeps, or null.
  TESettings* GetSourceInfo() const { return sourceInfo.target; }
  // A new appearance into `out`.
  static void CreateAppearance(TERef& out);
  // 2 for a character resource.
  virtual int32_t GetKindCode() const { return 2; }
  // Whether a character may be bound wearing the appearance over the armour
  // kind: 0 accepts, negative refuses. Every combination is accepted here.
  virtual int32_t CheckAppearanceArmor(int32_t appearanceId, int32_t armorKind) const {
    (void)appearanceId;
    (void)armorKind;
    return 0;
  }

  // A plain character.
  HRESULT CreateEntity(TERef& out) override;
  // A character spawned through SpawnEntity into `out` wearing the
  // appearance of that id from this resource's list. -1 without an
  // appearance or when spawning fails, and when the id is missing from the
  // list (the character then stays in `out` without appearance).
  virtual int32_t SpawnWithAppearance(TEObject* appearance, TERef& out);

  // The resource manager of the resource's library, or null.
  TEResourceManager* GetResourceManager() const;

  TCActionListR actionList;
  // What the action lookups read of actionList, built at link resolution
  // and on link changes; they walk the list when it no longer describes it.
  TCActionLookupTable lookupTable;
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
  TDamageValues baseDamage;        // "Base Damage"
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
  // The refused name last logged, once logging is done (neither stored).
  TEString faceFXRefusedName;
  uint8_t faceFXRefusalLogged = 0;
  TCMultiPlayerStats multiPlayerInfo;
  TCPerceptionR perception;
  TCDetectionR detection;
  float lookatAngleSpeed = 3.1415927f;
  TMultimediaR normalDeathEffect;
  TMultimediaR beingResurrectedEffect;
  TCFaceExpressions faceExpressions;  // edited, not saved
  float attachEncirclementOverride = -1.0f;
  uint8_t critter = 0;
  TBossCharacterResource bossProperties;
  uint8_t allowIcons = 1;
  int32_t footprintFormatMark = 0;
  float knockBackAttachBlock = 0.0f;
  TEditSphere visibleArea;
  float chargeStrengthScore = 1.0f;
  float chargeCheckRange = 3.0f;
  TDamageValues chargeDamage;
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

 protected:
  // Checks the attach tracker against the body model; negative on failure.
  virtual int32_t ResolveAttachTracker(TEResourceManager* manager);
};
