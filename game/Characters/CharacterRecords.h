// Character records that ride with maps and resources: character sets placed
// in a map and their items, the entity links that accept character sets,
// groups or characters, and what the character editor's preview shows.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"

// An item of a character set (its fields come with the characters).
class TCharacterSetItem : public TEObject {
  TE_CLASS_INFO(TCharacterSetItem, TEObject, 0x460062)
};

class TCharacterSetList : public TEObjectList {
  TE_CLASS_INFO(TCharacterSetList, TEObjectList, 0x460063)
};

// A character set placed in a map: the entity's fields, then 21 its items.
class TCharacterSet : public TKZEntity {
  TE_CLASS_INFO(TCharacterSet, TKZEntity, 0x460064)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TCharacterSetList items;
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
