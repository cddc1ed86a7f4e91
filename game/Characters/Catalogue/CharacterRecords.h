// Character records that ride with maps and resources: character sets placed
// in a map and their items, the entity links that accept character sets,
// groups or characters, and what the character editor's preview shows.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"

class TCAppearance;
class TCharacterR;
class TKZWorld;

// One kind of character a set spawns: its resource and appearance, the
// behaviour mode it starts in, the scripts of its life and its events, and
// its view range.
class TCharacterSetItem : public TEObject {
  TE_CLASS_INFO(TCharacterSetItem, TEObject, 0x460062)

 public:
  static constexpr uint32_t kPropertyTypeScripts = 0x400a006;
  static constexpr uint32_t kPropertyTypeViewRange = 0x4600e6;

  // 20 name, 21 appearance id, 22 resource id (both 0 when absent), 26
  // life-tracker scripts, 27 character scripts, 28 behaviour mode, 29 view
  // range (127).
  void SerializeFields(TEStorageStream* stream) override;
  // "Behavior Mode", "LifeTracker Scripts", "Character Scripts", "View Range".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Registers both script controls with the world's script manager, then
  // binds the behaviour mode to the named resource's modes.
  void Activate(TKZWorld* world);
  // Unregisters the scripts and forgets the world and the mode.
  void Deactivate();
  // The world's resource registered under `itemResourceId` when it is a
  // character resource, else null.
  TCharacterR* GetCharacterResource() const;
  // The first appearance of that resource, in list order, with
  // `itemAppearanceId`; null for -1 or when none.
  TCAppearance* FindAppearance() const;

  TKZWorld* itemWorld = nullptr;
  int32_t itemResourceId = -1;
  int32_t itemAppearanceId = -1;
  TEString itemName;
  TCBehaviorModeLink behaviorMode;
  TLifeTrackerSC lifeTrackerScripts;
  TCharacterESC characterScripts;  // holds the view range
  uint8_t itemActive = 0;
  uint8_t itemActivating = 0;
};

class TCharacterSetList : public TEObjectList {
  TE_CLASS_INFO(TCharacterSetList, TEObjectList, 0x460063)
};

// A character set placed in a map. It spawns nothing itself: while active
// its items' scripts are registered and their modes bound.
class TCharacterSet : public TKZEntity {
  TE_CLASS_INFO(TCharacterSet, TKZEntity, 0x460064)

 public:
  // The entity's fields, then 21 the items.
  void SerializeFields(TEStorageStream* stream) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;

  TCharacterSetList setItems;
  TKZWorld* setWorld = nullptr;
};

// Entity links that accept one class each.
class TCharacterSetLink : public TKZELink {
  TE_CLASS_INFO(TCharacterSetLink, TKZELink, 0x460061)

 public:
  const uint32_t* GetClassFilter() override;
};

class TGroupELink : public TKZELink {
  TE_CLASS_INFO(TGroupELink, TKZELink, 0x46007c)

 public:
  const uint32_t* GetClassFilter() override;
};

class TCharacterELink : public TKZELink {
  TE_CLASS_INFO(TCharacterELink, TKZELink, 0x464501)

 public:
  const uint32_t* GetClassFilter() override;
};

// What the character editor's preview shows: 30 forward direction, 32
// encirclement radius, 33 multi-player colour (128 none), 34 single-player
// colour, 35 the other client's appearance, 36 visible area, 37 cancel-task
// sphere, 38 cheap perception.
class TCharacterResourcePreview : public TEObject {
  TE_CLASS_INFO(TCharacterResourcePreview, TEObject, 0x4640df)

 public:
  static constexpr int32_t kNoMultiPlayerColour = 128;
  static constexpr uint32_t kPropertyTypeMultiPlayerColour = 0x466029;
  static constexpr uint32_t kPropertyTypeSinglePlayerColour = 0x46602a;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  bool modelForwardDirection = false;
  bool overrideEncirclementRadius = false;
  int32_t multiPlayerColour = kNoMultiPlayerColour;
  int32_t singlePlayerColour = 0;
  bool otherClientAppearance = false;
  bool visibleArea = false;
  bool cancelTaskSphere = false;
  bool cheapPerception = false;
};
