// The campaign's progression data as the designers lay it out: groups of
// progression event resources, and the table of resource scripts their
// triggers link to. The gameplay settings carry one and attach it to the
// resource manager while they are resolved; live events (TKZProgressionEvent)
// are built from the resources when a map joins the world.
//
// Every event resource has an alias (an upper-case identifier, unique in the
// data), an ID, the IDs it depends on (groups separated by -1) and a script
// control of eight named triggers; its kind makes the live event.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/World/KZResourceScript.h"

class TKZProgressionGroupResource;
class TKZProgressionResourceData;

// The script control of an event resource: eight triggers, all saved (30
// "OnTriggered", 31/32 "OnPostLoad - (Not) Triggered", 33/34 "OnPreLoad -
// (Not) Triggered", 35/36 "OnLoadResourcePack - (Not) Triggered", 37
// "OnValueModified"), of which a kind lists only those it offers.
class TKZProgressionResourceSC : public TKZResourceScriptControl {
  TE_CLASS_INFO(TKZProgressionResourceSC, TKZResourceScriptControl, 0x400090B)

 public:
  // The triggers in list order.
  enum Trigger : int32_t {
    kOnTriggered,
    kOnPreLoadTriggered,
    kOnPreLoadNotTriggered,
    kOnPostLoadTriggered,
    kOnPostLoadNotTriggered,
    kOnLoadResourcePackTriggered,
    kOnLoadResourcePackNotTriggered,
    kOnValueModified,
    kTriggerCount
  };

  TKZProgressionResourceSC();
  ~TKZProgressionResourceSC() override;
  void SerializeFields(TEStorageStream* stream) override;

  // Takes a trigger off the list (the editor offers no links for it); it
  // stays a member and is saved.
  void Withdraw(Trigger which) { triggers.Remove(&members[which]); }
  TKZResourceScriptTrigger& Get(Trigger which) { return members[which]; }

  TKZResourceScriptTrigger members[kTriggerCount];
};

// One progression event as designed: 21 ID (default -1), 24 the script
// control, 25 the IDs it depends on, 26 alias (all embedded but the ints and
// the text). Properties "Alias" and "Scripts".
class TKZProgressionEventResource : public TEObject {
  TE_CLASS_INFO(TKZProgressionEventResource, TEObject, 0x4000902)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Keeps the data, binds the script control to the data's resource scripts
  // and rebuilds the dependents list.
  virtual void Attach(TKZProgressionResourceData* data);
  virtual void Detach();
  virtual void SetGroup(TKZProgressionGroupResource* group) { group_ = group; }
  virtual void ClearGroup() { group_ = nullptr; }
  // A new live event of the kind (reference count 1 in `out`); the base
  // makes none and leaves `out` empty.
  virtual void CreateEvent(TERef& out) { out.ReleaseRef(); }
  virtual const char* GetTypeName() const { return ""; }
  // The alias when it is valid, else "No Alias!".
  virtual void GetDescription(TEString* out);

  // Takes the text in upper case; an invalid or taken alias is refused (see
  // IsValidAlias) and the old one stays.
  void SetAlias(const char* text);
  // Non-empty; first A-Z, '_' or '@', then also 0-9; not another resource's
  // alias in the data. The two refusals are logged at level 1.
  bool IsValidAlias() const;
  // Whether `id` stands in the dependency list.
  bool DependsOn(int32_t id) const;

  bool IsAttached() const { return attached_; }
  TKZProgressionResourceData* GetData() const { return data_; }
  TKZProgressionGroupResource* GetGroup() const { return group_; }

  TEString alias;
  int32_t id = -1;
  TEIntList dependencies;
  TEIntList dependents;  // rebuilt at Attach
  TKZProgressionResourceSC scripts;

 private:
  bool attached_ = false;
  TKZProgressionResourceData* data_ = nullptr;   // not counted
  TKZProgressionGroupResource* group_ = nullptr;  // not counted
};

// Items of other classes are refused when the list is read (logged).
class TKZProgressionEventResourceList : public TEObjectList {
  TE_CLASS_INFO(TKZProgressionEventResourceList, TEObjectList, 0x4000901)

 public:
  void SerializeItems(TEStorageStream* stream) override;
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
  void SerializeItems(TEStorageStream* stream) override;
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

  // Whether a resource other than `self`, in any group, has exactly this
  // alias.
  bool FindOtherResourceByAlias(const char* alias, const TKZProgressionEventResource* self) const;

  bool IsAttached() const { return attached_; }
  TEObject* GetOwner() const { return owner_; }

  TKZProgressionGroupResourceList groups;
  TKZResourceScriptList scripts;

 private:
  TEObject* owner_ = nullptr;  // not counted
  bool attached_ = false;
};

// The kinds. Each withdraws the triggers it does not offer from its control's
// list.
class TKZBooleanEventPER : public TKZProgressionEventResource {
  TE_CLASS_INFO(TKZBooleanEventPER, TKZProgressionEventResource, 0x4000313)

 public:
  TKZBooleanEventPER() { scripts.Withdraw(TKZProgressionResourceSC::kOnValueModified); }
  void CreateEvent(TERef& out) override;
  const char* GetTypeName() const override { return "Boolean Event"; }
};

// 40 count threshold (default 5) after the base fields; property "Count
// Treshold".
class TKZCounterEventPER : public TKZProgressionEventResource {
  TE_CLASS_INFO(TKZCounterEventPER, TKZProgressionEventResource, 0x4000314)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateEvent(TERef& out) override;
  const char* GetTypeName() const override { return "Counter Event"; }

  int32_t countThreshold = 5;
};

class TKZDependencyEventPER : public TKZProgressionEventResource {
  TE_CLASS_INFO(TKZDependencyEventPER, TKZProgressionEventResource, 0x4000317)

 public:
  TKZDependencyEventPER() {
    scripts.Withdraw(TKZProgressionResourceSC::kOnTriggered);
    scripts.Withdraw(TKZProgressionResourceSC::kOnValueModified);
  }
  void CreateEvent(TERef& out) override;
  const char* GetTypeName() const override { return "Dependency Event"; }
};

class TKZAchievementPER : public TKZProgressionEventResource {
  TE_CLASS_INFO(TKZAchievementPER, TKZProgressionEventResource, 0x4000316)

 public:
  void CreateEvent(TERef& out) override;
  const char* GetTypeName() const override { return "Achievement"; }
};

class TKZQuestPER : public TKZProgressionEventResource {
  TE_CLASS_INFO(TKZQuestPER, TKZProgressionEventResource, 0x4000315)

 public:
  void CreateEvent(TERef& out) override;
  const char* GetTypeName() const override { return "Quest"; }
};
