// The campaign's progression data as the designers lay it out: groups of
// progression event resources, and the table of resource scripts their
// triggers link to. The gameplay settings carry one and attach it to the
// resource manager while they are resolved; live events (TKZProgressionEvent)
// are built from the resources when a map joins the world.
//
// Carried here: the groups and event resources with their saved fields and
// their attachment. The event kinds, their script controls and the
// dependency rules come with level scripting.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/World/KZResourceScript.h"

class TKZProgressionGroupResource;
class TKZProgressionResourceData;

// One progression event as designed: 21 ID (default -1), 25 the IDs it
// depends on (embedded), 26 alias.
class TKZProgressionEventResource : public TEObject {
  TE_CLASS_INFO(TKZProgressionEventResource, TEObject, 0x4000902)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  virtual void Attach(TKZProgressionResourceData* data);
  virtual void Detach();
  virtual void SetGroup(TKZProgressionGroupResource* group) { group_ = group; }
  virtual void ClearGroup() { group_ = nullptr; }

  bool IsAttached() const { return attached_; }
  TKZProgressionResourceData* GetData() const { return data_; }
  TKZProgressionGroupResource* GetGroup() const { return group_; }

  TEString alias;
  int32_t id = -1;
  TEIntList dependencies;

 private:
  bool attached_ = false;
  TKZProgressionResourceData* data_ = nullptr;   // not counted
  TKZProgressionGroupResource* group_ = nullptr;  // not counted
};

class TKZProgressionEventResourceList : public TEObjectList {
  TE_CLASS_INFO(TKZProgressionEventResourceList, TEObjectList, 0x4000901)

 public:
  TKZProgressionEventResource* GetResource(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZProgressionEventResource::kClassId)
               ? static_cast<TKZProgressionEventResource*>(item)
               : nullptr;
  }
};

// A group of event resources: 20 the resources (embedded), 21 name, 22 ID
// (default -1), 23 active at start (byte).
class TKZProgressionGroupResource : public TEObject {
  TE_CLASS_INFO(TKZProgressionGroupResource, TEObject, 0x4000904)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  // Keeps the data, marks the group attached, then hands every resource the
  // group and attaches it to the data, in order.
  virtual void Attach(TKZProgressionResourceData* data);
  // Every resource leaves the group and detaches; the group forgets the data.
  virtual void Detach();

  bool IsAttached() const { return attached_; }
  TKZProgressionResourceData* GetData() const { return data_; }

  int32_t id = -1;
  TEString name;
  TKZProgressionEventResourceList resources;
  uint8_t activeAtStart = 0;

 private:
  bool attached_ = false;
  TKZProgressionResourceData* data_ = nullptr;  // not counted
};

class TKZProgressionGroupResourceList : public TEObjectList {
  TE_CLASS_INFO(TKZProgressionGroupResourceList, TEObjectList, 0x4000905)

 public:
  TKZProgressionGroupResource* GetGroup(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZProgressionGroupResource::kClassId)
               ? static_cast<TKZProgressionGroupResource*>(item)
               : nullptr;
  }
};

// 31 the groups, 32 the resource scripts (both embedded).
class TKZProgressionResourceData : public TEObject {
  TE_CLASS_INFO(TKZProgressionResourceData, TEObject, 0x400090A)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  // Keeps the owner (the resource manager; not counted), marks the data
  // attached and attaches every group to it, in order. 0.
  int32_t Attach(TEObject* owner);
  // Detaches every group, then clears the mark and the owner. 0.
  int32_t Detach();

  bool IsAttached() const { return attached_; }
  TEObject* GetOwner() const { return owner_; }

  TKZProgressionGroupResourceList groups;
  TKZResourceScriptList scripts;

 private:
  TEObject* owner_ = nullptr;  // not counted
  bool attached_ = false;
};
