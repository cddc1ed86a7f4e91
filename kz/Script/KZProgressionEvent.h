// Progression events: named, triggerable states of a campaign that travel
// from map to map with the game. The world keeps one progression-event
// manager holding a live event for every event resource of the game's
// progression data; attaching a map binds the events to their resources by
// ID (carried states stay), detaching it undoes the bindings while the events
// keep their states.
//
// Scripts set, count and test events by alias among the active events (the
// events of the active groups). Triggering runs the resource's "OnTriggered"
// scripts and evaluates the events that depend on it, at once; counters run
// "OnValueModified"; the load passes run each active event's pass trigger.
// Everything runs on the simulation thread, on these calls only.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TKZProgressionEventManager;
class TKZProgressionEventResource;
class TKZProgressionResourceData;

class TKZProgressionEvent : public TEObject {
  TE_CLASS_INFO(TKZProgressionEvent, TEObject, 0x4000907)

 public:
  TKZProgressionEvent() = default;
  ~TKZProgressionEvent() override = default;

  // 20 ID, 21 triggered (byte), 22 alias.
  void SerializeFields(TEStorageStream* stream) override;

  // Tests the event's conditions and triggers it when they hold; whether it
  // counts as triggered afterwards. The base: false.
  virtual bool Evaluate() { return false; }
  // The same while a map loads, where dependencies are not asked.
  virtual bool EvaluateOnLoad() { return false; }
  // " Triggered=true" or " Triggered=false"; kinds append their own.
  virtual void DescribeState(TEString* out) const;
  virtual void SetManager(TKZProgressionEventManager* manager);
  virtual void ClearManager();

  // Once: marks the event triggered, runs its resource's "OnTriggered"
  // scripts, then evaluates every untriggered dependent. The mark comes
  // first, so loops in the data end.
  void Trigger();
  // Whether one of the resource's dependency groups (split at -1) names only
  // triggered events; an empty list holds.
  bool DependenciesHold() const;

  // The group the event belongs to: the upper 16 bits of its ID.
  int32_t GetGroupId() const { return static_cast<int16_t>(static_cast<uint32_t>(id) >> 16); }
  TKZProgressionEventManager* GetManager() const { return manager_; }
  TKZProgressionEventResource* GetResource() const { return resource_; }
  void SetResource(TKZProgressionEventResource* resource) { resource_ = resource; }

  int32_t id = -1;
  uint8_t triggered = 0;
  TEString alias;

 private:
  TKZProgressionEventManager* manager_ = nullptr;    // not counted
  TKZProgressionEventResource* resource_ = nullptr;  // not counted
};

// 50 set (byte): triggers once set and its dependencies hold.
class TKZBooleanEventPE : public TKZProgressionEvent {
  TE_CLASS_INFO(TKZBooleanEventPE, TKZProgressionEvent, 0x4000318)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  bool Evaluate() override;
  bool EvaluateOnLoad() override;
  void DescribeState(TEString* out) const override;

  uint8_t set = 0;
};

// 40 counter, 41 forced (byte): triggers when forced or when the counter
// reaches the resource's threshold, and its dependencies hold.
class TKZCounterEventPE : public TKZProgressionEvent {
  TE_CLASS_INFO(TKZCounterEventPE, TKZProgressionEvent, 0x4000319)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  bool Evaluate() override;
  bool EvaluateOnLoad() override;
  void DescribeState(TEString* out) const override;

  int32_t counter = 0;
  uint8_t forced = 0;
};

// Triggers as soon as its dependencies hold.
class TKZDependencyEventPE : public TKZProgressionEvent {
  TE_CLASS_INFO(TKZDependencyEventPE, TKZProgressionEvent, 0x400031C)

 public:
  bool Evaluate() override;
};

class TKZAchievementPE : public TKZProgressionEvent {
  TE_CLASS_INFO(TKZAchievementPE, TKZProgressionEvent, 0x400031B)
};

class TKZQuestPE : public TKZProgressionEvent {
  TE_CLASS_INFO(TKZQuestPE, TKZProgressionEvent, 0x400031A)
};

// Read from an archive, it keeps only events of the five kinds (others are
// dropped, logged).
class TKZProgressionEventList : public TEObjectList {
  TE_CLASS_INFO(TKZProgressionEventList, TEObjectList, 0x4000908)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  TKZProgressionEvent* GetEvent(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZProgressionEvent::kClassId) ? static_cast<TKZProgressionEvent*>(item)
                                                                   : nullptr;
  }
  // The event with the ID, searched from the last to the first; null for none.
  TKZProgressionEvent* FindById(int32_t id) const;
};

class TKZProgressionEventManager : public TEObject {
  TE_CLASS_INFO(TKZProgressionEventManager, TEObject, 0x4000909)

 public:
  TKZProgressionEventManager() = default;
  ~TKZProgressionEventManager() override = default;

  // 30 the events (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  // Adds the ID of every group of the data marked active at start, then
  // rebuilds the active list.
  void ActivateGroups(TKZProgressionResourceData* data);
  // Adds a group ID to the active groups unless it is there.
  void AddActiveGroup(int32_t groupId);
  // The data the events bind to while a map is attached (null: none).
  void SetResourceData(TKZProgressionResourceData* data) { resourceData_ = data; }
  // Binds an event to every resource of the data by ID (carried states stay;
  // a resource without one gets a new event), then drops the events that no
  // resource bound. Without data the events stay as they are.
  void SyncEvents();
  // The events whose group is active, in the order of the events list.
  void RebuildActiveList();
  // SetManager on every event / every event loses its resource and manager
  // and the data is forgotten; the states and active groups stay.
  void AttachEvents();
  void DetachEvents();

  // The active event whose alias is the text exactly (case counts), searched
  // from the last to the first; null for none or a null text.
  TKZProgressionEvent* FindActiveEvent(const char* alias) const;
  // Sets a boolean event or forces a counter event, then evaluates it; other
  // kinds and a missing alias: nothing.
  void SetEvent(const char* alias);
  // Stores a new value as an active counter event's counter, runs
  // "OnValueModified" (game mode only), then evaluates the event. Nothing
  // when the value is the counter already, or for another kind or a missing
  // alias. Lowering a counter never un-triggers it.
  void SetEventCounter(const char* alias, int32_t value);
  // 0 with the counter of an active counter event in `value`; -1 otherwise
  // (`value` unchanged).
  int32_t GetEventCounter(const char* alias, int32_t* value) const;
  // The triggered flag of the active event; false when there is none.
  bool IsEventTriggered(const char* alias) const;

  // The load passes (game mode only): every active event runs the triggered
  // or not-triggered variant of the pass's trigger.
  void RunLoadResourcePackScripts();
  void RunPreLoadScripts();
  void RunPostLoadScripts();

  // Runs one of the event's resource triggers (TKZProgressionResourceSC's
  // order) through the world's script manager with the event as the run's
  // progression event. Nothing without a resource, world or manager.
  void RunEventTrigger(TKZProgressionEvent* event, int32_t trigger);

  void SetWorld(TEObject* world) { world_ = world; }
  TEObject* GetWorld() const { return world_; }
  TKZProgressionResourceData* GetResourceData() const { return resourceData_; }
  TKZProgressionEventList& GetEvents() { return events_; }
  const TKZProgressionEventList& GetEvents() const { return events_; }
  TKZProgressionEventList& GetActiveEvents() { return activeEvents_; }
  const TEIntList& GetActiveGroups() const { return activeGroups_; }

 private:
  void RunLoadPass(int32_t triggered, int32_t notTriggered);

  TKZProgressionEventList events_;
  TEObject* world_ = nullptr;                           // not counted
  TKZProgressionResourceData* resourceData_ = nullptr;  // not counted
  TKZProgressionEventList activeEvents_;
  TEIntList activeGroups_;
};

// Registers the progression resources and events in the engine core's order.
void RegisterProgressionClasses();
