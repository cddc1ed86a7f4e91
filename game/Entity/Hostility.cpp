/*
 * Keeps a timed list of entity ids: AddHostile restarts an id's time or appends it, Advance ages
 * the entries, and IsHostile only looks.
 */
#include "game/Entity/Hostility.h"

void THostilityTrackerE::Reset() {
  owner.ReleaseRef();
  entries.clear();
}

void THostilityTrackerE::Advance(int64_t elapsed) {
  size_t kept = 0;
  for (const Entry& entry : entries) {
    // An entry reaching exactly 0 is dropped; survivors move forward in place, keeping their
    // order.
    if (entry.remaining - elapsed <= 0) continue;
    entries[kept] = entry;
    entries[kept++].remaining -= elapsed;
  }
  entries.resize(kept);
}

void THostilityTrackerE::AddHostile(int32_t entityId, int64_t duration) {
  for (Entry& entry : entries) {
    if (entry.entityId != entityId) continue;
    entry.remaining = duration;
    return;
  }
  entries.push_back({entityId, duration});
}

bool THostilityTrackerE::IsHostile(int32_t entityId) const {
  for (const Entry& entry : entries)
    if (entry.entityId == entityId) return true;
  return false;
}

void RegisterHostilityClasses() { RegisterObjectClass<THostilityTrackerE>(); }
