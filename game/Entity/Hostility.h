// The hostility tracker an entity may carry: which entities it counts as
// hostile, with timed entries. Characters fill it; the entity resets it when
// it enters and leaves the world and advances it on each update.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"

class THostilityTrackerE : public TEObject {
  TE_CLASS_INFO(THostilityTrackerE, TEObject, 0x463081)

 public:
  THostilityTrackerE() = default;

  // Releases the owner and forgets every entry.
  virtual void Reset();
  // Counts the timed entries down by the elapsed microseconds and drops
  // those that ran out.
  virtual void Advance(int64_t elapsed);
  // Adds (or refreshes) a hostile entity for the given microseconds.
  void AddHostile(int32_t entityId, int64_t duration);
  bool IsHostile(int32_t entityId) const;

  struct Entry {
    int32_t entityId = -1;
    int64_t remaining = 0;
  };
  TERef owner;  // the entity that carries it
  std::vector<Entry> entries;
};

void RegisterHostilityClasses();
