// Progression events: named, triggerable states of a campaign that travel
// from map to map with the game. The world keeps one progression-event
// manager; a map that joins the world binds the manager's events to the
// progression data and attaches every event to the manager, and detaching the
// map undoes the bindings while the events keep their states.
//
// Scripts set, count and test events by alias among the active events (the
// events of the active groups). Of the kinds, the counter is here; the
// others, the event resources that create and bind events, and the scripts
// that triggering and the load passes run come with level scripting's
// progression data.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TKZProgressionEventManager;

class TKZProgressionEvent : public TEObject {
  TE_CLASS_INFO(TKZProgressionEvent, TEObject, 0x4000907)

 public:
  TKZProgressionEvent() = default;
  ~TKZProgressionEvent() override = default;

  // 20 ID, 21 triggered (byte), 22 alias.
  void SerializeFields(TEStorageStream* stream) override;

  // Tests the event's conditions and triggers it when they hold; whether the
  // event is triggered afterwards. The base has no conditions: false.
  virtual bool Evaluate() { return false; }
  // Attaches the event to its manager / detaches it.
  virtual void SetManager(TKZProgressionEventManager* manager);
  virtual void ClearManager();

  // Marks the event triggered, once; nothing when it is already.
  void Trigger();

  // The group the event belongs to: the upper 16 bits of its ID.
  int32_t GetGroupId() const { return static_cast<int16_t>(static_cast<uint32_t>(id) >> 16); }
  TKZProgressionEventManager* GetManager() const { return manager_; }

  int32_t id = -1;
  uint8_t triggered = 0;
  TEString alias;

 private:
  TKZProgressionEventManager* manager_ = nullptr;  // not counted
};

// An event that counts: it triggers when forced (or, with its resource, when
// the counter reaches the resource's threshold). 40 counter, 41 forced
// (byte), after the base fields.
class TKZCounterEventPE : public TKZProgressionEvent {
  TE_CLASS_INFO(TKZCounterEventPE, TKZProgressionEvent, 0x4000319)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // True when already triggered; forced: triggers, true. The count threshold
  // and the dependencies come with the event's resource, which binds none
  // yet: unbound, the counter alone triggers nothing.
  bool Evaluate() override;

  int32_t counter = 0;
  uint8_t forced = 0;
};

class TKZProgressionEventList : public TEObjectList {
  TE_CLASS_INFO(TKZProgressionEventList, TEObjectList, 0x4000908)

 public:
  TKZProgressionEvent* GetEvent(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZProgressionEvent::kClassId) ? static_cast<TKZProgressionEvent*>(item)
                                                                   : nullptr;
  }
};

class TKZProgressionEventManager : public TEObject {
  TE_CLASS_INFO(TKZProgressionEventManager, TEObject, 0x4000909)

 public:
  static constexpr uint32_t kFlagAttached = 0x1;
  static constexpr uint32_t kFlagBound = 0x2;

  TKZProgressionEventManager() = default;
  ~TKZProgressionEventManager() override = default;

  // 30 the events (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  // Binds the manager to the resource manager and its progression data
  // (either may be null) and sets kFlagBound.
  void Bind(TEObject* resourceManager, TEObject* progressionData);
  // Forgets both and clears kFlagBound.
  void Unbind();
  // Adds a group ID to the active groups unless it is there.
  void AddActiveGroup(int32_t groupId);
  // Binds the events to the progression data (with none, the events stay as
  // they are), then rebuilds the active list.
  void BuildEvents();
  // The events whose group is active, in the order of the events list.
  void RebuildActiveList();
  // Every event attaches (SetManager) and kFlagAttached is set / every event
  // detaches (ClearManager) and the flag is cleared.
  void AttachEvents();
  void DetachEvents();

  // The active event whose alias is the text exactly (case counts), searched
  // from the last to the first; null for none or a null text.
  TKZProgressionEvent* FindActiveEvent(const char* alias) const;
  // Forces an active counter event and evaluates it; any other active event
  // (the boolean kind's stand-in until the kinds arrive) triggers. Nothing
  // for a missing alias.
  void SetEvent(const char* alias);
  // Stores the value as an active counter event's counter and evaluates the
  // event; nothing when the value is already the counter, or for another
  // kind or a missing alias. Lowering a counter never un-triggers it.
  void SetEventCounter(const char* alias, int32_t value);
  // 0 with the counter of an active counter event in `value`; -1 otherwise
  // (`value` unchanged).
  int32_t GetEventCounter(const char* alias, int32_t* value) const;
  // The triggered flag of the active event; false when there is none.
  bool IsEventTriggered(const char* alias) const;

  // The passes that run before the resource-pack load script, before the
  // map's activation script and before its post-load script. They run the
  // events' pass triggers, which the progression resources bring; without
  // them there is nothing to run.
  void RunLoadResourcePackScripts() {}
  void RunPreLoadScripts() {}
  void RunPostLoadScripts() {}

  void SetWorld(TEObject* world) { world_ = world; }
  TEObject* GetWorld() const { return world_; }
  uint32_t GetFlags() const { return flags_; }
  TEObject* GetProgressionData() const { return progressionData_; }
  TKZProgressionEventList& GetEvents() { return events_; }
  TKZProgressionEventList& GetActiveEvents() { return activeEvents_; }
  const TEIntList& GetActiveGroups() const { return activeGroups_; }

 private:
  TKZProgressionEventList events_;
  TEObject* world_ = nullptr;            // not counted
  TEObject* progressionData_ = nullptr;  // not counted
  TEObject* resourceManager_ = nullptr;  // not counted
  TKZProgressionEventList activeEvents_;
  TEIntList activeGroups_;
  uint32_t flags_ = 0;
};

// Registers the progression data, the event resource list, the event
// resource and the group resource, then the manager, the list, the event and
// the counter event.
void RegisterProgressionClasses();
