// Weapons: the weapon resource (base damage, attack-speed multiplier, impact
// multimedia, minion title), the strike (melee) weapon with its blade
// length, reach, dismember switch, base effects and swing multimedia, the
// ranged weapon, their entities, views and images, and the strike settings
// that forge weapons add per group of attack types.
//
// Entities run on the simulation thread.
#pragma once
#include <cstdint>

#include "base/Text/ELocalizedString.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Items/Item.h"
#include "game/Items/ItemView.h"

// What one group of attack types of a forge weapon adds to a strike.
class TStrikeSettings : public TEObject {
  TE_CLASS_INFO(TStrikeSettings, TEObject, 0x46212e)

 public:
  // 20 damage, 21 impact override, 22 swing override, 23 effects, 25 swing
  // speed (default 0.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  virtual TDamageValues* GetDamageValues() { return &damage; }
  virtual TCEffectRList* GetEffectList() { return &effects; }
  virtual float GetNumber() const { return swingSpeedMod; }

  TDamageValues damage;         // 20 "Damage (mod)"
  TMultimediaR impactOverride;   // 21 "MM Impact (override)"
  TMultimediaR swingOverride;    // 22 "MM Swing (override)"
  TCEffectRList effects;         // 23 "Effects (mod)"
  float swingSpeedMod = 0.0f;    // 25 "Swing Speed (mod)"
};

// The area part of a power or forward strike of a forge weapon.
class TStrikeAreaSettings : public TEObject {
  TE_CLASS_INFO(TStrikeAreaSettings, TEObject, 0x46212f)

 public:
  // 20 damage, 21 impact, 22 effects, 23 radius (default 0.0).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  virtual TDamageValues* GetDamageValues() { return &damage; }
  virtual TCEffectRList* GetEffectList() { return &effects; }
  virtual float GetNumber() const { return radius; }

  TDamageValues damage;   // 20 "Damage"
  TMultimediaR impact;     // 21 "MM Impact"
  TCEffectRList effects;   // 22 "Effects"
  float radius = 0.0f;     // 23 "Radius (m)"
};

class TWeaponIR : public TItemR {
  TE_CLASS_INFO(TWeaponIR, TItemR, 0x462027)

 public:
  // The item's fields, then 40 damage, 41 impact, 42 speed multiplier
  // (default 1.0), 43 minion title.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  int32_t GetDefaultSignificance() const override { return 2; }

  virtual TDamageValues* GetDamageValues() { return &damage; }
  virtual float GetWeaponRange() const { return 0.0f; }
  // Attack types outside the forge weapons' table: none.
  virtual TStrikeSettings* GetStrikeSettings(int32_t attackType) {
    (void)attackType;
    return nullptr;
  }
  virtual TStrikeAreaSettings* GetStrikeAreaSettings(int32_t attackType) {
    (void)attackType;
    return nullptr;
  }
  virtual TMultimediaR* GetSwingMultimedia() { return nullptr; }
  virtual TMultimediaR* GetImbuedMultimedia() { return nullptr; }
  float GetSpeedMultiplier() const { return speedMultiplier; }

  TDamageValues damage;            // 40 "DamageBase"
  TMultimediaR impact;              // 41 "MM Impact"
  float speedMultiplier = 1.0f;     // 42 "Speed (multiplier)"
  TELocalizedString minionTitle;    // 43 "Minion Title"
};

// The resource of every melee weapon.
class TStrikeIR : public TWeaponIR {
  TE_CLASS_INFO(TStrikeIR, TWeaponIR, 0x462029)

 public:
  static constexpr uint32_t kPreviewLengthColour = 0xFFFF00;
  static constexpr uint32_t kPreviewRangeColour = 0x00FFFF;

  // The weapon's fields, then 70 length (default -1.0), 71 dismember, 74
  // range, 75 base effects, 76 swing.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The item's links, then the length from the model when it is -1.0;
  // always 0. A length that cannot be computed (no model) stays -1.0.
  HRESULT ResolveLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  void OnEditorChange() override { ComputeLengthFromModel(); }
  // The item preview, then the length and range markers.
  bool DrawPreview(TLocalImageScene* scene, const TEVector3& position, bool withTaskIcon) override;
  TCEffectRList* GetEffects() override { return &effectsBase; }
  TMultimediaR* GetSwingMultimedia() override { return &swing; }
  float GetWeaponRange() const override { return weaponRange; }

  // |z of the model box's centre| + the box's half-extent along z, the
  // model's data held for the moment; false (length unchanged) without a
  // model, logged the first time for this resource.
  bool ComputeLengthFromModel();
  void SetCanDismember(int32_t value) { canDismember = value != 0 ? 1 : 0; }

  // What the preview last drew: the two markers (start and end points).
  struct TPreviewMarker {
    TEVector3 from = {0.0f, 0.0f, 0.0f};
    TEVector3 to = {0.0f, 0.0f, 0.0f};
    uint32_t colour = 0;
  };
  TPreviewMarker previewMarkers[2];

  float length = -1.0f;         // 70 "Length"
  uint8_t canDismember = 0;     // 71 "Can Dismember"
  float weaponRange = 0.0f;     // 74 "WeaponRange"
  TCEffectRList effectsBase;    // 75 "Effects Base"
  TMultimediaR swing;           // 76 "MM Swing"
  uint8_t missingModelLogged = 0;
};

class TRangedIR : public TWeaponIR {
  TE_CLASS_INFO(TRangedIR, TWeaponIR, 0x462007)

 public:
  HRESULT CreateEntity(TERef& out) override;
};

class TWeaponII : public TItemI {
  TE_CLASS_INFO(TWeaponII, TItemI, 0x462040)
};

// Keeps the swing flag of the last view; a rising flag has the scene free
// the image's swing trail.
class TStrikeII : public TWeaponII {
  TE_CLASS_INFO(TStrikeII, TWeaponII, 0x462031)

 public:
  void ApplySwing(uint8_t value);
  uint8_t swinging = 0;
};

class TWeaponIV : public TItemV {
  TE_CLASS_INFO(TWeaponIV, TItemV, 0x462041)

 public:
  void CreateImage(TERef& out) override;
};

class TStrikeIV : public TWeaponIV {
  TE_CLASS_INFO(TStrikeIV, TWeaponIV, 0x462030)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;
  uint8_t swinging = 0;
};

class TWeaponIE : public TItemE {
  TE_CLASS_INFO(TWeaponIE, TItemE, 0x462026)

 public:
  uint32_t GetResourceClassId() override { return TWeaponIR::kClassId; }
  void CreateView(TERef& out) override;
  int32_t GetItemType() override { return kItemTypeWeapon; }
  // The item's; then "MM Impact" joins the item's multimedia.
  void Activate(TKZWorld* world) override;
  // The item's, then "MM Impact" removed.
  void Deactivate() override;

  TWeaponIR* GetWeaponResource() const;
  // Forwarded to the resource; none without one.
  virtual TDamageValues* GetDamageValues();
  virtual TStrikeSettings* GetStrikeSettings(int32_t attackType);
  virtual TStrikeAreaSettings* GetStrikeAreaSettings(int32_t attackType);
  // Plain and ranged weapons: "MM Impact" fired once; the arguments are not
  // used. 0.
  virtual int32_t OnStrikeHit(TKZEntity* victim, int32_t attackType, float damage);
  // Nothing here; 0.
  virtual int32_t OnAreaStrike(int32_t attackType);
};

class TStrikeIE : public TWeaponIE {
  TE_CLASS_INFO(TStrikeIE, TWeaponIE, 0x462028)

 public:
  void CreateView(TERef& out) override;
  // The impact (the settings' override when it has items, else the
  // weapon's) fired for the victim's impact material; then, for damage
  // above 0 on a character, "Effects Base" and the settings' "Effects
  // (mod)" added to its effects with the carrier as source. 0.
  int32_t OnStrikeHit(TKZEntity* victim, int32_t attackType, float damage) override;
  // The area settings' impact fired once; 0 without area settings.
  int32_t OnAreaStrike(int32_t attackType) override;
  // Set while a strike of the carrier runs; the view is queued on a change.
  void SetSwinging(bool value);
  // None here; the forge weapons answer their forge multimedia object.
  virtual TMultimediaE* GetForgeMultimedia() { return nullptr; }

  uint8_t swinging = 0;
};

class TRangedIE : public TWeaponIE {
  TE_CLASS_INFO(TRangedIE, TWeaponIE, 0x462006)
};

// The weapon services the strike action and the characters reach through
// the worn-item interface (installed by RegisterWeaponServices).
void RegisterWeaponServices();
