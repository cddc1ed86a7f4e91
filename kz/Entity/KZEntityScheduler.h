// The entity scheduler and the component scheduler.
//
// The scheduler keeps the entities that asked for updates in intrusive,
// doubly linked lists threaded through the entities' schedule links and ticks
// them once per world step in the order in which they were linked. Entities
// may link and unlink themselves and others while it walks: an unlinked entity
// that the walk would visit next moves the walk's cursor on, and an entity
// linked during a step waits in the late list until the step ends.
//
// Entities reach LinkEntity / UnlinkEntity only through their own scheduling
// operations (ScheduleUpdate, Pause, Unpause, EnterWorld, LeaveWorld), which
// also keep the entity's linked flag.
//
// Simulation thread only; no locks, no allocation in the entity scheduler.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TKZEComponentE;
class TKZEntity;
class TKZEntityManager;

// Components that asked for a call once per step. A removed component leaves a
// null entry until the end of the pass, so the list keeps its length while it
// is walked.
class TKZEComponentScheduler : public TEObject {
  TE_CLASS_INFO(TKZEComponentScheduler, TEObject, 0x40000E6)

 public:
  TKZEComponentScheduler() = default;
  ~TKZEComponentScheduler() override = default;

  // Nothing when the component's entity is leaving the world or the component
  // is already scheduled; else appends it and marks it scheduled.
  void AddComponent(TKZEComponentE* component);
  // Replaces the component's entry by null and marks the list changed; the
  // caller clears the component's scheduled flag.
  void RemoveComponent(TKZEComponentE* component);
  // ScheduledTick(time) on every non-null entry that is not paused, in list
  // order; then, when entries were removed, drops the null entries.
  void Tick(int64_t time);

  int32_t GetCount() const { return components_.GetCount(); }
  TEObject* GetEntry(int32_t index) const { return components_.GetItem(index); }

 private:
  TEObjectList components_;
  uint8_t changed_ = 0;
};

class TKZEScheduler : public TEObject {
  TE_CLASS_INFO(TKZEScheduler, TEObject, 0x4000011)

 public:
  TKZEScheduler() = default;
  TKZEScheduler(const TKZEScheduler&) = delete;
  TKZEScheduler& operator=(const TKZEScheduler&) = delete;
  ~TKZEScheduler() override = default;

  void SetOwner(TKZEntityManager* owner) { owner_ = owner; }
  TKZEntityManager* GetOwner() const { return owner_; }

  // Appends the entity to the late list while a tick runs, else to the main
  // list; raises the count and sets the entity's linked flag. An entity that
  // is in a list already stays where it is.
  void LinkEntity(TKZEntity* entity);
  // Moves the cursor past the entity when it is the cursor, clears the
  // entity's linked flag and takes it out of whichever list holds it (an
  // entity in no list only loses the flag).
  void UnlinkEntity(TKZEntity* entity);
  // Whether the entity is in one of the lists.
  bool HoldsEntity(const TKZEntity* entity) const;
  // One step: ticks every linked entity without a member owner whose last
  // tick time is earlier than `time`, through the owner's guarded tick; then
  // moves the entities linked meanwhile to the main list and ticks the
  // component scheduler.
  void TickScheduler(int64_t time);

  int32_t GetCount() const { return count_; }
  bool IsTicking() const { return depth_ > 0; }
  TKZEntity* GetCursor() const { return cursor_; }
  TKZEntity* GetMainHead() const { return mainHead_; }
  TKZEntity* GetLateHead() const { return lateHead_; }
  TKZEComponentScheduler& GetComponentScheduler() { return components_; }

 private:
  TKZEntityManager* owner_ = nullptr;
  TKZEntity* cursor_ = nullptr;
  int32_t count_ = 0;
  TKZEntity* mainHead_ = nullptr;
  TKZEntity* mainTail_ = nullptr;
  TKZEntity* lateHead_ = nullptr;
  TKZEntity* lateTail_ = nullptr;
  int32_t depth_ = 0;
  TKZEComponentScheduler components_;
};
