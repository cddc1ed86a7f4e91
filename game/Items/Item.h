// The item resource and the live item entity: the common base of every item
// (weapons, armour, helmets, shields, consumables, life force, treasure,
// explosives, flags). The resource keeps the model, power level, task
// settings, the five media, life span and blink-out; the entity lies in the
// world, blinks out and vanishes, is picked up, carried, equipped and
// dropped.
//
// Entities run on the simulation thread.
#pragma once
#include <cstdint>

#include "game/Entity/Values/ItemLink.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "render/Models/REModelLinks.h"
#include "sound/Multimedia.h"

class TCEffectRList;
class TEIntList;
class TELocalizedString;
class TItemE;
class TLocalImageScene;

// Item states.
constexpr int32_t kItemEquipped = 0;
constexpr int32_t kItemPlaced = 1;
constexpr int32_t kItemCarried = 2;
constexpr int32_t kItemReleased = 3;

// Item types (the character slot an item is equipped in).
constexpr int32_t kItemTypeWeapon = 1;
constexpr int32_t kItemTypeArmour = 2;
constexpr int32_t kItemTypeHelmet = 3;
constexpr int32_t kItemTypeOther = 4;

// Editor property types of the item resource.
constexpr uint32_t kPropertyTypeModelLink = 0x410801;
constexpr uint32_t kPropertyTypeItemLink = 0x400a002;

// Makes an object of the class into `out` through the thread heap, releasing
// what `out` held; on a failed allocation `out` is left as it was and the
// answer is -1.
template <class T>
HRESULT CreateItemObject(TERef& out) {
  T* object = new T;
  if (!object) return -1;
  out = object;
  object->Release();
  return 0;
}

class TItemR : public TLocalEntityResource {
  TE_CLASS_INFO(TItemR, TLocalEntityResource, 0x462003)

 public:
  static constexpr int32_t kMaxPowerLevel = 10;

  TItemR();

  // The base's fields, then 30 model, 34 power level (one byte, default 0),
  // 35 task, 36 multimedia, 137 drop media, 138 minion pickup variant, 139
  // glitter media, 140 pickup media, 141 spawn media, 142 life span (-1.0),
  // 143 detection, 144 forgeable (0), 145 minimum transparency (0.0), 146
  // blink-out time (4.0), 147 blink speed (0.05).
  void SerializeFields(TEStorageStream* stream) override;
  // The base's properties, then the item's in the editor's order; the setters
  // keep the power level at most 10, forgeable 0 or 1, the minimum
  // transparency in 0..1 and the blink times at least 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's; the model link attached and its model cached, the task's
  // priority set resolved against the game settings, the five media and the
  // pickup variant attached.
  HRESULT ResolveLinks() override;
  // The model link, the task, the media and the variant link, then the base's.
  HRESULT ReleaseLinks() override;
  // 0x20001 calls the editor hook; 0x10001 and 0x20001 also re-extract the
  // attach tracker when the resource has one.
  void Notify(TENotifyMessage* message) override;
  // A TItemE.
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return ""; }

  // The setters' rules.
  void SetPowerLevel(int32_t value);
  void SetForgeable(int32_t value);
  void SetMinTransparency(float value);
  void SetBlinkOutTime(float value);
  void SetBlinkSpeed(float value);

  virtual TTaskResource* GetTask() { return &task; }
  // The weapon kind (weapon resources); 0 here.
  virtual int32_t GetWeaponKind() const { return 0; }
  // The default of the entity's "Significance" setting.
  virtual int32_t GetDefaultSignificance() const { return 0; }
  // Called on editor changes (0x20001); nothing here.
  virtual void OnEditorChange() {}
  // Queues the task icon at the position plus the task's icon offset (size
  // 1.0); false without a scene.
  virtual bool DrawTaskIcon(TLocalImageScene* scene, const TEVector3& position);
  // The model with the preview pose and the multimedia's preview, the task
  // icon when asked; the preview drawing is the editor's and draws nothing
  // here. False without a model.
  virtual bool DrawPreview(TLocalImageScene* scene, const TEVector3& position, bool withTaskIcon);
  virtual void UpdatePreviewEffects() {}
  // The forge interface: 0, none and false for items that are not forge
  // items.
  virtual int32_t GetForgeKind() const { return 0; }
  virtual int32_t GetForgeBrowns() const { return 0; }
  virtual int32_t GetForgeReds() const { return 0; }
  virtual int32_t GetForgeGreens() const { return 0; }
  virtual int32_t GetForgeBlues() const { return 0; }
  virtual int32_t GetForgeGold() const { return 0; }
  virtual int32_t GetForgeValue2() const { return 0; }
  virtual int32_t GetForgeValue3() const { return 0; }
  virtual TELocalizedString* GetDescription() { return nullptr; }
  virtual TCEffectRList* GetEffects() { return nullptr; }
  virtual bool IsChampionItem() const { return false; }

  TREModelLink modelLink;                 // 30
  uint8_t powerLevel = 0;                 // 34
  TTaskResource task;                     // 35
  TMultimediaR multimedia;                // 36
  TMultimediaR dropMedia;                 // 137
  TItemLinkR minionPickupVariant;         // 138
  TMultimediaR glitterMedia;              // 139
  TMultimediaR pickupMedia;               // 140
  TMultimediaR spawnMedia;                // 141
  float lifeSpan = -1.0f;                 // 142
  TLocalEntityDetectionR detection;       // 143
  uint8_t forgeable = 0;                  // 144
  float minTransparency = 0.0f;           // 145
  float blinkOutTime = 5.0f;              // 146 (read default 4.0)
  float blinkSpeed = 0.05f;               // 147
};

// What an item's carrier answers: the appearance it shows and an avatar's
// equipment colour. Characters install it (a carrier that is not a
// character answers neither).
struct TItemCarrierServices {
  // True when the carrier shows an appearance other than its own.
  bool (*showsBorrowedAppearance)(TKZEntity* carrier) = nullptr;
  // True for an avatar, with its packed equipment colour (white when none
  // is set).
  bool (*getAvatarColour)(TKZEntity* carrier, uint32_t* colour) = nullptr;
};
void SetItemCarrierServices(const TItemCarrierServices& services);
const TItemCarrierServices& GetItemCarrierServices();
bool CarrierShowsBorrowedAppearance(TKZEntity* carrier);

// What an item spawner offers its items: the item leaves its list, and its
// "OnItemPickup" trigger set runs with the spawner acting and the item as
// the other entity. World objects install it.
struct TItemSpawnerServices {
  void (*removeSpawnedEntity)(TKZEntity* spawner, TKZEntity* entity) = nullptr;
  void (*runItemPickup)(TKZEntity* spawner, TKZEntity* item) = nullptr;
};
void SetItemSpawnerServices(const TItemSpawnerServices& services);

// The interaction record a query of an item fills.
struct TItemInteraction {
  int32_t kind = 0;  // 19 with a power level, else 5
  TTargetPrioritySet* prioritySet = nullptr;
  float spawnRadius = 0.0f;
  uint8_t sweepEnabled = 0;
};

class TItemE : public TLocalEntity {
  TE_CLASS_INFO(TItemE, TLocalEntity, 0x462000)

 public:
  // Messages the item reacts to while it lies in the world.
  static constexpr int32_t kMessageWalkPlaneRemoved = 0x5000E;
  static constexpr int32_t kMessageGroundChanged = 0x50008;
  // Image command of the tint: {r, g, b, a, rate}.
  static constexpr int32_t kImageCommandTint = 8251;
  static constexpr int32_t kInteractionPickUp = 40;
  static constexpr int32_t kInteractionKindPowered = 19;
  static constexpr int32_t kInteractionKindPlain = 5;
  static constexpr int32_t kTerrainLayer = 127;

  TItemE() = default;
  ~TItemE() override;

  uint32_t GetResourceClassId() override { return TItemR::kClassId; }
  void Notify(TENotifyMessage* message) override;
  // A TItemV.
  void CreateView(TERef& out) override;
  // The base binding, then the resource must be an item resource with a
  // model (unless RequiresNoModel); else -1.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // The model's box centre placed by the item, radius the half-extent's
  // length; without a model +infinity and 0.
  void UpdateBoundingSphere() override;
  // The carrier's scale while carried, else 1.0.
  float GetScale() override;
  // Lying on a node of its world: that node, the place a character picks it
  // up from (weighted as asked), 0; else -1 and nothing appended.
  int32_t CollectApproachNodes(const TApproachRequest& request, TKZMoveTargetList* out) override;
  // Refused (-1) by the lock-out test or when not active; visible and
  // Placed: the item's own record (kind 19 or 5) as the match's record, 0;
  // otherwise the base's (the components).
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  // Appends 40 when the asking side passes the lock-out test; else -1.
  int32_t ListInteractions(TEIntList* list) override;
  TREModelResource* GetModel() override;
  // Mode 1 probes only: the ray against the model drawn at the item's
  // placement and scale; a nearer hit records the item.
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override;

  // On the terrain layer the height becomes the terrain's at x, z.
  void SnapToTerrain();
  // Active and Placed: the ground nodes within (size + 1) x 0.5 m into the
  // asker's move-target list; 0, else -1.
  int32_t CollectApproachTargets(int32_t askerSizeClass, TKZMoveTargetList* targets);
  // Active, visible and Placed, passing the lock-out test: the record of
  // kind 19 or 5 with the task settings, 0; else -1.
  int32_t QueryItemInteraction(TLocalEntity* asking, TItemInteraction* out);

  virtual bool RequiresNoModel() { return false; }
  // Pickup media fired, glitter gone, the spawner's "OnItemPickup" run,
  // shown again, countdown stopped, a Placed item Released.
  virtual void TakeFromWorld();
  // Placed again, the life span restarted.
  virtual void PlaceInWorld();
  virtual int32_t GetItemType() { return kItemTypeOther; }
  virtual int32_t GetItemDataValue0() { return 0; }
  virtual int32_t GetItemDataValue1() { return 0; }
  virtual int32_t GetItemDataValue2() { return 0; }
  virtual int32_t GetItemDataValue3() { return 0; }
  virtual void SetItemData(const int32_t values[4]) { (void)values; }

  void SetState(int32_t value);
  void SetCarrier(TKZEntity* character);
  // Tint (1, 1, 1, alpha), with command 8251 to the image when the item is
  // seen; rate 0 applies at once.
  void SetItemAlpha(float alpha, float rate);
  void SetItemAlphaZero() { SetItemAlpha(0.0f, 0.0f); }
  // Set by the item spawner that made the item.
  void SetSpawner(TKZEntity* spawnerEntity);
  // The item leaves its spawner's list and forgets the spawner.
  void LeaveSpawner();
  // The bound resource when it is an item resource, else null. The kind
  // check runs once per bound resource: its answer is kept with the pointer
  // it was asked of (every update asks).
  TItemR* GetItemResource() const;

  // What every update and every view copy reads comes first, so that either
  // touches few cache lines of the item (two with the media's item lists).
  int32_t state = kItemPlaced;
  uint8_t visible = 1;
  uint8_t removePending = 0;
  uint8_t cameFromSpawner = 0;
  uint8_t carrierColourKnown = 0;
  TKZEntity* carrier = nullptr;  // not counted
  int64_t remainingLife = 0;

 private:
  mutable const TKZEntityResource* kindCheckedResource_ = nullptr;  // the resource the last check asked of
  mutable TItemR* checkedItemResource_ = nullptr;                   // its answer
  // The resource's blink-out time last converted and its microseconds (the
  // update compares against them every tick; NaN never matches, so it is
  // converted each time).
  int64_t blinkOutLimit_ = 0;
  float blinkOutSeconds_ = 0.0f;

  // The carrier's avatar colour taken again (a carried item's update only,
  // kept out of the lying item's path).
  void UpdateCarrierColour();

 public:
  uint32_t carrierColour = 0;
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  TMultimediaE multimediaObject;
  TKZEntity* spawner = nullptr;  // not counted
  TItemInteraction interaction;  // the record the last query handed out
  uint8_t loosePlacement = 0;    // dropped by a character: lies loose in the world
  uint8_t received = 0;          // a pick-up taken by a player
};

// Whether the item is worth taking for the character: the power level
// difference to the item equipped in its slot (written only when both have
// one) and the better flag. The equipped item of a slot is the one the
// character's items answer (GetWornItem).
bool ComparePowerLevel(TItemE* item, TKZEntity* character, int32_t* difference);

