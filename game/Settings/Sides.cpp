/*
 * Keeps faction relations in a flat list searched front to back: setting overwrites a listed
 * faction's entry and appends otherwise, so no faction is listed twice.
 */
#include "game/Settings/Sides.h"

uint8_t TSideRelationList::GetRelation(int32_t faction) const {
  for (const Entry& entry : entries_)
    if (entry.faction == faction) return entry.relation;
  return kHostile;
}

void TSideRelationList::SetRelation(int32_t faction, uint8_t relation) {
  for (Entry& entry : entries_)
    if (entry.faction == faction) {
      entry.relation = relation;
      return;
    }
  entries_.push_back(Entry{faction, relation});
}

void TSideE::OnRelationChanged(int32_t, uint8_t, uint8_t) { ++relationChanges; }

TGameSettings& GetGameSettings() {
  // Built on the first call, so it is ready whoever asks first.
  static TGameSettings settings;
  return settings;
}

void RegisterSideClasses() { RegisterObjectClass<TSideE>(); }
