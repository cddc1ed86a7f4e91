// The hostility tracker an attackable entity carries: the entities that
// currently treat it as their target, each with the number of links through
// which it does so. An entity that drops its last link stays listed for one
// more second. Behaviours hold a hostility link that registers their
// character with the target's tracker while the link points at it.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"

class TKZEntity;

class THostilityTrackerE : public TEObject {
  TE_CLASS_INFO(THostilityTrackerE, TEObject, 0x463081)

 public:
  static constexpr int64_t kLinger = 1000000;  // microseconds

  struct Record {
    TERef entity;  // TKZEntity
    int32_t count = 0;
    int64_t linger = 0;
  };

  THostilityTrackerE() = default;

  // An entity got its first record; nothing here.
  virtual void OnHostileAdded(TKZEntity* entity);
  // A record was dropped after its linger; nothing here.
  virtual void OnHostileRemoved(TKZEntity* entity);

  // Releases the owner and forgets every record (no removal is heard).
  void Reset();
  // Forgets every record and keeps the owner.
  void ClearRecords();
  // The record's index; -1 for none or a null entity.
  int32_t FindRecord(const TKZEntity* entity) const;
  // False while there is no owner; else counts the entity once more (a new
  // record is heard).
  bool Register(TKZEntity* entity);
  // Counts the entity once less; at 0 the record lingers one second.
  // Nothing without an owner or a record.
  void Unregister(TKZEntity* entity);
  // Ages the records whose count is 0 by the elapsed microseconds and drops
  // those whose linger ran out.
  void Tick(int64_t elapsed);

  TERef owner;  // the entity that carries it
  std::vector<Record> records;
  int32_t tickDepth = 0;
};

// A behaviour's link to its target's tracker.
struct THostilityLink {
  uint8_t enabled = 0;
  uint8_t registered = 0;
  TERef owner;   // TKZEntity: the behaviour's character
  TERef target;  // TKZEntity
};
// No owner, no target, neither enabled nor registered.
void InitHostilityLink(THostilityLink* link);
// Enables the link; a new owner first leaves the current target.
void SetHostilityLinkOwner(THostilityLink* link, TKZEntity* owner);
// Aims the enabled, owned link at the entity (or none): unregisters from the
// old target's tracker, registers with the new one's.
void SetHostilityLinkTarget(TKZEntity* target, THostilityLink* link);
// Releases owner and target without telling the target's tracker.
void ClearHostilityLink(THostilityLink* link);
// Unregisters a registered link, then releases target and owner.
void DestroyHostilityLink(THostilityLink* link);

void RegisterHostilityClasses();
