// Appearances: the ways one kind of character looks and fights (models,
// default items, portrait, modifiers, death drops, the models other clients
// see), the manager and list the character resource keeps them in, and the
// particle drops an appearance spawns when its character dies.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Object/ESettings.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/ItemLink.h"
#include "game/Settings/Records/AttachPoints.h"
#include "render/Models/REModelLinks.h"
#include "render/Resources/REImage.h"

class TCAppearance;
class TCharacterE;
class TCharacterR;
class TEResourceManager;
class TELibrary;
class TREModelResource;

// One drop: a model spawned at a bone of the dying character.
class TCParticleDropSettings : public TESettings {
  TE_CLASS_INFO(TCParticleDropSettings, TESettings, 0x46be1a)

 public:
  TCParticleDropSettings() = default;
  // A bound model link is detached first.
  ~TCParticleDropSettings() override;

  // The record's 1 and 2, then 40 bone, 41 model.
  void SerializeFields(TEStorageStream* stream) override;
  // "Model", "Bone"; no "Name".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // A bound drop detaches its model link and is unbound; else nothing.
  void Detach() override;
  bool HasNameProperty() const override { return false; }

  TBoneSelection bone;
  TREModelLink model;
  uint8_t modelBound = 0;  // not saved
};

class TCParticleDropSettingsList : public TESettingsList {
  TE_CLASS_INFO(TCParticleDropSettingsList, TESettingsList, 0x46be1b)

 public:
  const char* GetNamePrefix() const override { return "Particle Drops"; }
  uint32_t GetItemClassId() const override { return TCParticleDropSettings::kClassId; }
  // The base's creation, then the new drop is bound.
  void CreateItem(TERef& out) override;
  // Numbered with the next id, added once, attached to the context when
  // it is not, then bound.
  int32_t AddItem(TESettings* item) override;
  // The base's, then the appearance is forgotten.
  void DetachContext() override;
  // The context attached, the appearance kept, every unbound drop bound.
  void AttachToAppearance(TCAppearance* owner, TEObject* context);
  // Model link attached (owner the appearance), the bone given the
  // appearance's body model or else the resource's; marked bound.
  void BindDrop(TCParticleDropSettings* drop);

  TCAppearance* appearance = nullptr;  // not counted
};

// The models other clients see.
class TCMultiplayerAppearance : public TEObject {
  TE_CLASS_INFO(TCMultiplayerAppearance, TEObject, 0x464110)

 public:
  // 40, 41 the two links.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Map activation and link changes resolve both models and rebuild the
  // frame map; map deactivation clears them.
  void Notify(TENotifyMessage* message) override;
  void ResolveLinks(TEResourceManager* manager, TELibrary* library);
  void ReleaseLinks();
  void RefreshModels();

  TREModelLink otherClientBody;
  TREModelLink otherClientBodyLowDetail;
  TREModelResource* bodyModel = nullptr;  // not counted
  TREModelResource* lowDetailModel = nullptr;
  TEIntList frameMap;
};

class TCAppearance : public TEObject {
  TE_CLASS_INFO(TCAppearance, TEObject, 0x464010)

 public:
  static constexpr uint32_t kMinionResourceClassId = 0x464028;  // TMinionR
  TCAppearance();

  // 30-82 in their order (see the .cpp).
  void SerializeFields(TEStorageStream* stream) override;
  // The minion rows only for a minion resource's appearance.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Forwards to the multiplayer appearance.
  void Notify(TENotifyMessage* message) override;
  // Attaches the item, body and portrait links, the multiplayer appearance
  // and the death drops, and builds lodFrameMap.
  virtual void ResolveLinks(TEResourceManager* manager, TELibrary* library);
  virtual void ReleaseLinks();
  // The body model (null when the link has no target).
  TREModelResource* GetBodyModel();
  TREModelResource* GetLowDetailModel();
  // The translated "Screen Name" text key.
  const TEString& GetScreenName() const { return screenName; }

  int32_t id = 0;
  TCharacterR* owner = nullptr;  // set by the manager after reading; not counted
  TEString name;
  TEString screenName;  // "Screen Name"
  float scaleMinMod = 0.0f;
  float scaleMaxMod = 0.0f;
  TItemLinkR weapon;
  TItemLinkR shield;
  TItemLinkR helmet;
  TItemLinkR armor;
  int32_t hitPointsMod = 0;
  int32_t attackMod = 0;  // edited, not saved
  int32_t attackSpeedMod = 0;
  int32_t colorShift = 0;
  float regenRateMod = 0.0f;
  int32_t minionAbsorbLevel = 0;
  float walkSpeedMod = 0.0f;
  float runSpeedMod = 0.0f;
  float sprintSpeedMod = 0.0f;
  float stepSpeedMod = 0.0f;
  TREModelLink body;
  TREModelLink bodyLowDetail;
  TREImageLink portraitIcon;
  TDamageValues damageBonus;
  TDamageResists resistMod;
  uint8_t minionLevel = 1;
  int32_t outfitType = 0;
  TELocalizedString minionTitle;
  int32_t scoreValueMod = 0;
  TCParticleDropSettingsList onDeathDrops;
  TEString onDeathAppearance;
  float onDeathDropMinSpeed = 1.5f;
  float onDeathDropMaxSpeed = 3.0f;
  float onDeathDropDuration = 2.5f;
  TCMultiplayerAppearance multiplayer;
  TEString mappingName;
  TEIntList lodFrameMap;
};

class TCAppearanceList : public TEObjectList {
  TE_CLASS_INFO(TCAppearanceList, TEObjectList, 0x464011)

 public:
  TCAppearance* GetAppearance(int32_t index) const;
  // The index of the last appearance named exactly so (case included), or -1.
  int32_t FindByName(const char* text) const;
};

// The character resource's appearances.
class TCAppearanceManager : public TEObject {
  TE_CLASS_INFO(TCAppearanceManager, TEObject, 0x464013)

 public:
  // 20 the list; after reading every appearance's owner is set.
  void SerializeFields(TEStorageStream* stream) override;
  void Notify(TENotifyMessage* message) override { list.Notify(message); }
  void ResolveLinks(TEResourceManager* manager, TELibrary* library);
  void ReleaseLinks();
  void SetOwners();

  TCAppearanceList list;
  TCharacterR* owner = nullptr;  // not counted
  TELibrary* library = nullptr;
  TEResourceManager* resourceManager = nullptr;
};

