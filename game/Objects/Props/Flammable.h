// Flammable objects: placed custom objects that catch fire (a fire hit, a
// spread from a burning neighbour, or their own life tracker running out),
// burn for a while hurting what stands in their flames, pass the fire on to
// flammable objects within their fire radius, and end burnt (their burnt
// model, or the intact one darkened), optionally despawning later. The
// number of burning objects is kept per world; above 226 it damps every
// spread so that a forest fire cannot grow without bound.
//
// Entities on the simulation thread; the image on the render side.
#pragma once
#include <cstdint>

#include "game/Entity/Values/EffectResources.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Objects/CustomObject.h"
#include "game/Objects/OwnedFactories.h"

class TKZNodeList;
class TKZWorld;
struct TDamageEvent;

// The flammable resource's footprint: the base settings and the number of
// node rings by which burning and burn damage grow it.
class TFlammableFootprintR : public TOFootprintR {
  TE_CLASS_INFO(TFlammableFootprintR, TOFootprintR, 0x464672)

 public:
  // The base's fields, then 50 "Damage Outline" (absent: the value stays).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t damageOutline = 0;
};

class TFlammableObjectR : public TCustomOR {
  TE_CLASS_INFO(TFlammableObjectR, TCustomOR, 0x464607)

 public:
  TFlammableObjectR();

  // The custom object's fields, then 55-80.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Also the burnt model, the burn multimedia and the life-tracker settings.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  TOFootprintR* GetFootprintSettings() override { return &flammableFootprint; }
  TREModelResource* GetBurntModel() const { return burntModel; }

  float lifespan = -1.0f;                 // 55, seconds; -1 never despawns
  float despawnDuration = 3.0f;           // 56
  uint8_t lifeTrackerEnabled = 0;         // 57
  TLifeTrackerR lifeTrackerSettings;      // 58
  uint8_t flammability = 0;               // 60, percent
  float ignitionTime = 0.0f;              // 61
  float burnTime = 0.0f;                  // 62
  float fireRadius = 0.0f;                // 63
  uint8_t transformMesh = 1;              // 64
  TREModelLink burntModelLink;            // 65
  TMultimediaR burnMultimedia;            // 66
  uint8_t spreadRate = 0;                 // 67, percent
  uint8_t spreadRequired = 0;             // 68, percent
  uint8_t redNodesDisabled = 1;           // 69
  TCEffectRList damageEffects;            // 70
  TFlammableFootprintR flammableFootprint;  // 71
  float transformFadeBegin = 0.2f;        // 72
  float transformFadeStop = 0.8f;         // 73
  float burnBaseDamage = 0.1f;            // 74
  float burnDamageDelay = 1.0f;           // 75
  float ignitionVariation = 0.0f;         // 76
  int32_t colliderMode = 0;               // 77: 0 sphere, 1 own collision test
  float colliderRadius = 1.0f;            // 78
  TEVector3 colliderOffset = {0.0f, 0.0f, 0.0f};  // 79
  uint8_t disableOcclusionWhenBurning = 1;        // 80
  TREModelResource* burntModel = nullptr;  // the link's target while resolved
};

class TFlammableObjectE : public TCustomOE {
  TE_CLASS_INFO(TFlammableObjectE, TCustomOE, 0x464604)

 public:
  static constexpr int32_t kMessageFireHit = 0x70017;
  static constexpr int32_t kMessageFireSpread = 0x70019;  // word 2 chance, word 3 kind
  static constexpr int32_t kSpreadBetweenFlammables = 3;
  static constexpr int32_t kSpreadBypassingLimit = 5;
  static constexpr uint32_t kProjectileClassId = 0x463000;    // TProjectileE
  static constexpr uint32_t kStagedSpellClassId = 0x46bccb;   // TPlayerStagedSpell
  static constexpr int32_t kIntact = 0;
  static constexpr int32_t kBurning = 1;
  static constexpr int32_t kBurnt = 2;
  static constexpr uint8_t kExtraOcclusion = 0x2;

  // The world's burning-object count (null: none kept); the game world
  // installs it.
  using BurningCounter = int32_t* (*)(TKZWorld* world);
  static void SetBurningCounter(BurningCounter counter);
  // Area damage to the entities on the nodes: the number of victims.
  using NodeDamageDealer = int32_t (*)(const TKZNodeList& nodes, TKZWorld* world, TDamageEvent* event);
  static void SetNodeDamageDealer(NodeDamageDealer dealer);
  // Whether the moving character avoids hazards ("Avoid Hazards" in force).
  using HazardAvoidance = bool (*)(TKZEntity* mover);
  static void SetHazardAvoidance(HazardAvoidance query);
  // Whether the mover is a red minion (fire never bars its way).
  using RedMinionQuery = bool (*)(TKZEntity* mover);
  static void SetRedMinionQuery(RedMinionQuery query);
  // The spread damping from the count: 1 up to 226, then (256 - n) within
  // 0 .. 30 times 1/30.
  static float BurningFactor(int32_t burning);

  TFlammableObjectE();
  ~TFlammableObjectE() override;

  // The custom object's fields, then 30 the script control.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Notify(TENotifyMessage* message) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TFlammableObjectR::kClassId; }
  HRESULT BindResource(TKZEntityResource* newResource) override;
  void Update(int64_t time, int64_t elapsed) override;
  // An object found burning comes back burnt.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // Its footprint's mask bits leave the node-mask record only with "Red
  // Nodes Disabled" clear.
  void ClearRecordMasks(void* unused, TKZEntityMaskRecord* record) override;
  TEObject* GetScriptControl() override { return &fireScripts; }
  // While burning the flames' nodes block movers (or mark them for movers
  // that do not avoid hazards or that fire cannot hurt).
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override;
  TLifeTrackerE* GetLifeTracker() override;
  TLifeTrackerE* GetOwnLifeTracker() override;
  // Only while intact.
  bool CanBeTargetedBy(const DamageQuery* query) override;
  // The burn state, ignition stage and spread chance for the out-of-sync
  // check.
  int32_t GetSyncStateValue() override { return burnState | (ignitionStage << 4) | (spreadChance << 8); }

  virtual bool IsIntact() { return burnState == kIntact; }
  // Whether a fire source's capsule touches it: mode 0 the collider sphere
  // at the offset, mode 1 the bounding sphere, other modes never.
  virtual bool TestFireCollider(const TRECapsule& capsule);
  // The fire hits' and passes' test: intact and its fire reaches it.
  virtual bool IsFlammable() { return IsIntact(); }
  virtual bool TouchesCapsule(const TRECapsule& capsule) { return TestFireCollider(capsule); }

  // Asks for the ignition at the next update.
  void Ignite();
  // 0x70019 {this, spread chance, kind 3} to every entity within the fire
  // radius.
  void SpreadFire();
  // Fire damage to what stands on the footprint grown by the damage outline.
  int32_t DealBurnDamage();
  TFlammableObjectR* GetFlammableResource() const;
  int32_t GetBurningCount() const;

  int32_t burnState = kIntact;
  uint8_t counted = 0;
  int64_t burnStart = 0;
  int32_t ignitionStage = 0;  // 1 ignition (intact) or spread (burning) pending, 2 spread done
  int64_t lastDamageTime = 0;
  int32_t tintColour = 0xFFFFFF;
  uint8_t imageFlag = 1;
  uint8_t spreadChance = 0;
  // 0x2: the resource's extra occlusion volumes block the view (cleared
  // once it burns, when the resource says so).
  uint8_t occlusionFlags = kExtraOcclusion;
  TLifeTrackerE lifeTracker;
  TFlammableObjectSC fireScripts;

 private:
  void ChangeCount(int32_t delta);
  void RaiseFireEvent(TKZScriptTrigger& trigger);
};

class TFlammableObjectV : public TCustomOV {
  TE_CLASS_INFO(TFlammableObjectV, TCustomOV, 0x464606)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  int32_t burnState = 0;
  uint8_t worldFlag8 = 0;
  int32_t tintColour = 0xFFFFFF;
  uint8_t imageFlag = 1;
  uint8_t occlusionFlags = TFlammableObjectE::kExtraOcclusion;
};

// One tinted draw of a burning or burnt object: which model, its grey
// colour multiplier, alpha and transition.
struct TBurnDraw {
  int32_t model = 0;  // kIntactModel or kBurntModel
  float colour = 1.0f;
  float alpha = 1.0f;
  float transition = 1.0f;
};
struct TBurnDrawPlan {
  static constexpr int32_t kIntactModel = 0;
  static constexpr int32_t kBurntModel = 1;
  int32_t count = 0;
  TBurnDraw draws[2];
};

class TFlammableObjectI : public TCustomOI {
  TE_CLASS_INFO(TFlammableObjectI, TCustomOI, 0x464605)

 public:
  // The draws of a burning or burnt object at burn progress p; `clock` is
  // the render clock's microseconds (the fade of a burnt object that has no
  // burnt model to change into).
  static TBurnDrawPlan PlanBurnDraws(const TFlammableObjectR& resource, int32_t state, float progress,
                                     uint32_t clock);
  // Intact: as a custom object; else the burn plan's tinted draws.
  void Render(void* argument) override;
  // While burning the remaining time runs down with the scene's frames.
  void RenderFrame(void* argument) override;
  // Burning loads the remaining time from the resource's burn time.
  void SetBurnState(int32_t state);
  // The burn's progress 0 .. 1 (1 once the time ran out, 0 for burn time 0).
  float BurnProgress() const;
  // The intact model's weight in the cross-fade to the burnt one.
  float TransformFade() const;
  // Burnt with "Transform Mesh" and a burnt model: the burnt model.
  TREModelResource* GetDrawnModel(TCustomOR* custom) override;

  int32_t burnState = 0;
  int64_t remainingBurn = 0;  // microseconds
  int64_t lastFrameTime = -1;
  int32_t tintColour = 0xFFFFFF;
  uint8_t imageFlag = 1;
  uint8_t worldFlag8 = 0;
  TREModelResource* lastDrawn = nullptr;  // not counted
};

// Seconds from map data as microseconds: NaN as 0, saturated at the 64-bit
// range.
int64_t FireSecondsToMicros(float seconds);

// The views, images and footprint settings (outside the object-class table).
void RegisterFlammableSupportClasses();
// The resource, entity and script control.
void RegisterFlammableClasses();
