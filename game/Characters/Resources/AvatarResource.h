// The avatar's resource: a character resource with the armour sets and their
// models, the corruption levels (colours, spike models, multimedia by
// corruption percentage), the spike-dependent models, the single-player
// banner colours, the respawn and idle timings, the multiplayer damage
// bonuses and the look-at deformations. The records here are data; the look
// built from them is in AvatarLook.h.
#pragma once
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Entity/Values/EffectResources.h"
#include "render/Models/REModelLinks.h"
#include "sound/Multimedia.h"

class TAvatarR;
class TEResourceManager;
class TELibrary;

// The multiplayer damage bonuses the avatar and minions take in matches:
// versus avatars and the four minion colours (each 1.0), and the effect's
// duration (archived, not shown).
class TCMultiplayerBalanceBuffEffectR : public TCEffectR {
  TE_CLASS_INFO(TCMultiplayerBalanceBuffEffectR, TCEffectR, 0x46be04)

 public:
  // 20 duration (0.0), 30-34 the five bonuses (1.0 each).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Multiplayer Balance Effect"; }
  uint32_t GetEffectClassId() const override { return 0x46be03; }

  float duration = 0.0f;
  float avatarBonus = 1.0f;
  float brownBonus = 1.0f;
  float redBonus = 1.0f;
  float greenBonus = 1.0f;
  float blueBonus = 1.0f;
};

// The avatar's sub-resources that resolve their own links: a display name,
// link resolution with the owning resource, and release.
class TAvatarSubResource : public TEObject {
 public:
  virtual const char* GetDisplayName() const = 0;
  virtual int32_t ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) = 0;
  virtual int32_t ReleaseLinks() = 0;
};

// Skin and armour model of one armour level.
class TAvatarArmorSetLevelAttr : public TEObject {
  TE_CLASS_INFO(TAvatarArmorSetLevelAttr, TEObject, 0x4640e4)

 public:
  // 40 "Skin Model", 41 "Armor Model".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TREModelLink skinModel;
  TREModelLink armorModel;
};

// Four armour levels and the four legacy armour links older data held.
class TAvatarArmorSet : public TEObject {
  TE_CLASS_INFO(TAvatarArmorSet, TEObject, 0x46404c)

 public:
  static constexpr int32_t kLevels = 4;

  // 20-22 legacy links of levels 1-3, 23 the conversion flag (0), 24 the
  // legacy link of level 4, 40-43 the levels. Read with the flag 0 (absent
  // too), the legacy links replace the levels' armour models and the flag
  // becomes 1.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void AttachLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library);
  void DetachLinks();

  TREModelLink legacy[kLevels];
  // A set made here is in the current form already (1): its levels keep their
  // models when read back. Only data written without the flag converts.
  int32_t converted = 1;
  TAvatarArmorSetLevelAttr levels[kLevels];
};

// A colour with a validity switch.
class TAvatarCorruptionColor : public TAvatarSubResource {
  TE_CLASS_INFO(TAvatarCorruptionColor, TEObject, 0x4640e7)

 public:
  // 40 valid (0), 41 the colour (no default: absent reads 0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Avatar Corruption Color"; }
  int32_t ResolveLinks(TAvatarR*, TEResourceManager*, TELibrary*) override { return 0; }
  int32_t ReleaseLinks() override { return 0; }

  uint8_t valid = 0;
  uint32_t color = 0xFF000000u;
};

// Spike model and banner model of one spike level.
class TAvatarSpikeModelAttrs : public TAvatarSubResource {
  TE_CLASS_INFO(TAvatarSpikeModelAttrs, TEObject, 0x4640ef)

 public:
  // 40 "Spike Model", 41 "Banner Model".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Spike Model Attributes"; }
  int32_t ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) override;
  int32_t ReleaseLinks() override;

  TREModelLink spikeModel;
  TREModelLink bannerModel;
};

// Spike and banner models of spike levels 0 to 5.
class TAvatarSpikeAttrs : public TAvatarSubResource {
  TE_CLASS_INFO(TAvatarSpikeAttrs, TEObject, 0x4640e5)

 public:
  static constexpr int32_t kSpikeLevels = 6;

  // 50-55 the spike levels.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Spike Attributes"; }
  int32_t ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) override;
  int32_t ReleaseLinks() override;

  TAvatarSpikeModelAttrs levels[kSpikeLevels];
};

// The spike attributes of armour levels 1 to 4.
class TAvatarSpikeDependencies : public TAvatarSubResource {
  TE_CLASS_INFO(TAvatarSpikeDependencies, TEObject, 0x4640ed)

 public:
  // 40-43 armour levels 1-4.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Spike Dependencies"; }
  int32_t ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) override;
  int32_t ReleaseLinks() override;

  TAvatarSpikeAttrs armorLevels[TAvatarArmorSet::kLevels];
};

// One corruption level.
class TAvatarCorruptionLevelAttr : public TAvatarSubResource {
  TE_CLASS_INFO(TAvatarCorruptionLevelAttr, TEObject, 0x4640e6)

 public:
  static constexpr int32_t kMaxSpikeIndex = 5;

  // 40 "Corruption %" (0.0), 41 "Spike Model Index" (0), 42 skin, 43 armour,
  // 44 light 1 colour, 45 light 1 vector, 46 light 2 colour, 47 light 2
  // vector, 48 multimedia, 49 banner, 50 item colour.
  void SerializeFields(TEStorageStream* stream) override;
  // "Corruption %" sets clamp to [0, 100], "Spike Model Index" to [0, 5].
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Avatar Corruption Level Attribute"; }
  int32_t ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) override;
  int32_t ReleaseLinks() override { return 0; }

  TAvatarR* owner = nullptr;  // not counted
  float corruptionPercent = 0.0f;
  int32_t spikeModelIndex = 0;
  TAvatarCorruptionColor skinColor;
  TAvatarCorruptionColor armorColor;
  TAvatarCorruptionColor bannerColor;
  TAvatarCorruptionColor light1Color;
  TEVector3 light1Vector{0.0f, 0.0f, 0.0f};
  TAvatarCorruptionColor light2Color;
  TEVector3 light2Vector{0.0f, 0.0f, 0.0f};
  TMultimediaR multimedia;
  TAvatarCorruptionColor itemColor;
};

// The owning list of corruption levels; reading keeps levels only.
class TAvatarCorruptionLevelAttrList : public TEObjectList {
  TE_CLASS_INFO(TAvatarCorruptionLevelAttrList, TEObjectList, 0x4640e8)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  static const char* GetDisplayName() { return "Avatar Corruption Level List"; }
  TAvatarCorruptionLevelAttr* GetLevel(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TAvatarCorruptionLevelAttr::kClassId) ? static_cast<TAvatarCorruptionLevelAttr*>(item)
                                                                        : nullptr;
  }
};

// A model link's target as the look table last read it. A look takes it
// while the link still caches that very object (its type unchanged), else
// it reads the link again: a target found later (packs loaded after the
// resource resolved, links refreshed without a notice) or gone is never
// missed, and nothing here is counted or written by a look.
struct TAvatarLookModel {
  TEResourceLink* link = nullptr;       // a member of the resource; null: no model
  TEResource* seen = nullptr;           // the link's cached target then
  const std::type_info* type = nullptr;  // the type of `seen`
  TREModelResource* model = nullptr;    // `seen` when a model, else null

  // Records the link's target now.
  void Take(TEResourceLink* from);
  TREModelResource* Current() const {
    // A link not attached has no target.
    if (!link || !link->IsAttached()) return nullptr;
    if (link->IsCaching()) {
      TEResource* target = link->GetCachedTarget();
      if (target == seen && (!target || typeid(*target) == *type)) return model;
    }
    return Resolve();
  }

 private:
  TREModelResource* Resolve() const;
};

// The corruption levels and the spike dependencies.
class TAvatarCorruptionResource : public TAvatarSubResource {
  TE_CLASS_INFO(TAvatarCorruptionResource, TEObject, 0x4640e9)

 public:
  // 41 the level list, 42 "Spike Dependencies".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Avatar Corruption Resource"; }
  // The levels, the spike dependencies, then the levels sorted by "Corruption
  // %" ascending (stable; a null entry compares equal). The first negative
  // result stops.
  int32_t ResolveLinks(TAvatarR* owner, TEResourceManager* manager, TELibrary* library) override;
  int32_t ReleaseLinks() override;
  void SetOwner(TAvatarR* owner);

  // One entry of the level list as the look reads it, so that a look walks
  // a few small rows instead of the level objects. Key indices are entries of
  // the list (-1 none).
  struct LookRow {
    TAvatarCorruptionLevelAttr* level;  // the entry when a level, else null
    float fraction;   // "Corruption %" / 100; -infinity for an entry that is not a level
    int32_t lowUpTo[4];   // per colour kind: the last level up to this entry with a valid colour
    int32_t highFrom[4];  // per colour kind: the first level from this entry on with a valid colour
    float channels[4][4];  // per colour kind: the colour's channels over 255
    // The level's spike index when the rows were built (-1: none there),
    // and per armour index 1-4 the spike and banner models it picks.
    int32_t spikeIndex;
    TAvatarLookModel spikeModels[4];
    TAvatarLookModel bannerModels[4];
  };
  // The models every look reads whatever its level: the owner's "Body" and
  // per armour index 1-4 the skin and armour models.
  struct LookModels {
    TAvatarLookModel body;
    TAvatarLookModel skin[4];
    TAvatarLookModel armor[4];
  };
  // Rebuilds the rows from the levels as they are now. Called when the links
  // resolve (after sorting), when a level's property is set and on a link or
  // editor change notice of the resource; code that writes the levels'
  // fields directly afterwards calls it too. Never called by a look.
  void RefreshLookTable();
  void ClearLookTable() {
    lookRows.clear();
    lookItems.clear();
    lookModels = LookModels();
  }
  // The rows when they still list the levels' entries in order, else null
  // (the look then walks the levels themselves).
  const LookRow* CurrentLookRows() const;

  TAvatarCorruptionLevelAttrList levels;
  TAvatarSpikeDependencies spikeDependencies;
  std::vector<LookRow> lookRows;
  std::vector<TERef> lookItems;  // the entries the rows were built from (held, so that an address names one)
  LookModels lookModels;          // built with the rows when there is an owner
  TAvatarR* owner = nullptr;      // the resource holding this one (not counted)
};

// The seven single-player banner colours.
class TAvatarBannerColorsResource : public TAvatarSubResource {
  TE_CLASS_INFO(TAvatarBannerColorsResource, TEObject, 0x4640f1)

 public:
  static constexpr int32_t kColors = 7;

  // 40-46 the colours (no default: absent reads 0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Avatar Single Player Banner Colors"; }
  int32_t ResolveLinks(TAvatarR*, TEResourceManager*, TELibrary*) override { return 0; }
  int32_t ReleaseLinks() override { return 0; }

  uint32_t colors[kColors] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                              0xFF000000u, 0xFF000000u, 0xFF000000u};
};

class TAvatarR : public TCharacterR {
  TE_CLASS_INFO(TAvatarR, TCharacterR, 0x46401c)

 public:
  TAvatarR();

  // The character resource's fields, then 300 light offset (no default), 301
  // armour, 303 corruption, 304 banner colours, 305 respawn invulnerability
  // (8.0), 306-309 the idle times (10.0, 1.5, 20.0, 7.5), 211 multiplayer
  // mods, 310 and 311 the look-at links, 312 the avatar type (1).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The character resource's, then the levels' owner, the armour links, the
  // corruption (levels sorted), the banner colours and the look-at owners.
  // A negative corruption result is answered at once; else the character
  // resource's result.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  // The character resource's; a link or editor change (0x10001, 0x20001)
  // also rebuilds the corruption levels' look rows.
  void Notify(TENotifyMessage* message) override;
  const char* GetTypeTag() override { return "Avatar"; }
  HRESULT CreateEntity(TERef& out) override;
  int32_t GetKindCode() const override { return 4; }
  // Armour kind 1-4: the target of that level's legacy link; any other kind,
  // or an empty link, the "Body" target.
  TREModelResource* GetArmorKindModel(int32_t armorKind);
  // The avatar's model follows the armour kind alone: GetArmorKindModel.
  TREModelResource* GetAppearanceModel(int32_t appearanceId, int32_t armorKind, int32_t mode) override;

  TEVector3 lightOffset{0.0f, 3.5f, 0.0f};
  TAvatarArmorSet armor;
  float respawnInvulnerability = 8.0f;
  TAvatarCorruptionResource corruption;
  TAvatarBannerColorsResource bannerColors;
  float idleInitialTime = 10.0f;
  float idleInitialSpread = 1.5f;
  float idleRepeatDelay = 20.0f;
  float idleRepeatSpread = 7.5f;
  TCMultiplayerBalanceBuffEffectR multiplayerMods;
  TLookAtDeformationLink lookAtIdle;
  TLookAtDeformationLink lookAtCombat;
  int32_t avatarType = 1;
};

// The link's target when it is a model, else null.
TREModelResource* ModelTarget(TEResourceLink& link);

