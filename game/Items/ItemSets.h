// Item and object sets placed in a map: named groups of item and object
// resources that level logic picks from.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"

class TEResource;
class TEResourceManager;
class TItemR;

// One member of a set: 20 the resource's name, 21 its id. Absent fields keep
// their values. (No class identity of its own: the two kinds answer as
// TEObjects.)
class TSetMemberRecord : public TEObject {
 public:
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  int32_t id = -1;
};

class TItemSetItem : public TSetMemberRecord {
  TE_CLASS_INFO(TItemSetItem, TSetMemberRecord, 0x4600a0)

 public:
  // The resource of the id in the game's resources when it is an item
  // resource; none for id -1 or another kind.
  TItemR* GetItemResource(TEResourceManager* resources) const;
};

class TObjectSetItem : public TSetMemberRecord {
  TE_CLASS_INFO(TObjectSetItem, TSetMemberRecord, 0x4600a9)

 public:
  static constexpr uint32_t kObjectResourceClassId = 0x461043;  // TObjectR
  // The same for an object resource.
  TEResource* GetObjectResource(TEResourceManager* resources) const;
};

// A set placed in a map: the entity's fields, then 21 its items.
class TItemObjectSet : public TKZEntity {
  TE_CLASS_INFO(TItemObjectSet, TKZEntity, 0x46009f)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TEObjectList items;
};

// An entity link that accepts item sets.
class TItemSetLink : public TKZELink {
  TE_CLASS_INFO(TItemSetLink, TKZELink, 0x4600a2)

 public:
  const uint32_t* GetClassFilter() override;
};
