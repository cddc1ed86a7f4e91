// The character's announcements: which lines of its announcement sets may
// play now for a listener at a distance, the random pick that counts the
// line against its set, and the lookup of a line by name.
#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace {

void EmptyCandidates(TKZAnnouncementListE* list) {
  list->SetCount(0);
  list->SetCapacity(0);
}

}  // namespace

void TCharacterE::CollectAnnouncements(float distance) {
  EmptyCandidates(&announcementCandidates);
  const TKZWorld* world = GetEntityWorld();
  for (int32_t i = 0; i < announcementSets.GetCount(); ++i) {
    TEObject* item = announcementSets.GetItem(i);
    auto* link = item && item->IsKindOf(TKZAnnouncementSetLinkE::kClassId) ? static_cast<TKZAnnouncementSetLinkE*>(item)
                                                                            : nullptr;
    // A set no longer registered is let go by its link.
    TKZEntity* target = link ? link->GetTarget() : nullptr;
    if (!target || !target->IsKindOf(TKZAnnouncementSetE::kClassId)) continue;
    auto* set = static_cast<TKZAnnouncementSetE*>(target);
    // Enabled, under its line limit, its check passing, its repeat delay
    // over, and the listener strictly nearer than "Minimum distance".
    if (!set->TakesPart(this, distance)) continue;
    for (int32_t a = 0; a < set->announcements.GetCount(); ++a) {
      TKZAnnouncementE* announcement = set->GetAnnouncement(a);
      if (IsAnnouncementCandidate(announcement, this, distance, world)) announcementCandidates.Add(announcement);
    }
  }
}

TKZAnnouncementE* TCharacterE::PickRandomAnnouncement() {
  const int32_t count = announcementCandidates.GetCount();
  if (count <= 0) return nullptr;
  TEObject* picked = announcementCandidates.GetItem(RandomRange(0, count - 1));
  TERef keep(picked);
  auto* announcement = static_cast<TKZAnnouncementE*>(picked);
  if (announcement && announcement->set) ++announcement->set->linesPlayed;
  EmptyCandidates(&announcementCandidates);
  return announcement;
}

TKZAnnouncementE* TCharacterE::FindAnnouncementByName(const char* text) {
  TKZWorld* world = GetEntityWorld();
  TKZMap* map = world ? world->GetMap() : nullptr;
  if (!map || !text) return nullptr;
  TKZAnnouncementSetListE& sets = map->GetAnnouncementSets();
  for (int32_t i = 0; i < sets.GetCount(); ++i) {
    TEObject* item = sets.GetItem(i);
    if (!item || !item->IsKindOf(TKZAnnouncementSetE::kClassId)) continue;
    auto* set = static_cast<TKZAnnouncementSetE*>(item);
    for (int32_t a = 0; a < set->announcements.GetCount(); ++a) {
      TKZAnnouncementE* announcement = set->GetAnnouncement(a);
      if (!announcement || !announcement->alias || CompareCStrings(announcement->alias, text) != 0) continue;
      ++set->linesPlayed;
      return announcement;
    }
  }
  return nullptr;
}
