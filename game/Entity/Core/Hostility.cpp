/*
 * Keeps a counted list of the entities that target a tracker's owner, fed by the links at the end.
 * A link finds its target's tracker through TrackerOf, and its registered flag records whether
 * there is a count to give back. Unregister removes no record itself: Tick erases it once the
 * linger has run out.
 */
#include "game/Entity/Core/Hostility.h"

#include "game/Entity/Core/LocalEntity.h"

void THostilityTrackerE::OnHostileAdded(TKZEntity*) {}
void THostilityTrackerE::OnHostileRemoved(TKZEntity*) {}

void THostilityTrackerE::Reset() {
  owner.ReleaseRef();
  records.clear();
}

void THostilityTrackerE::ClearRecords() { records.clear(); }

int32_t THostilityTrackerE::FindRecord(const TKZEntity* entity) const {
  if (!entity) return -1;
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].entity.Get() == entity) return static_cast<int32_t>(i);
  return -1;
}

bool THostilityTrackerE::Register(TKZEntity* entity) {
  if (!owner) return false;
  const int32_t at = FindRecord(entity);
  if (at >= 0) {
    // A lingering record is revived here from 0 to 1 without OnHostileAdded. Its leftover linger
    // is harmless, since Tick skips nonzero counts.
    ++records[static_cast<size_t>(at)].count;
    return true;
  }
  Record record;
  record.entity = entity;
  record.count = 1;
  records.push_back(record);
  // The hook may register or unregister again: it sees the record in place.
  TERef held(this);
  OnHostileAdded(entity);
  return true;
}

void THostilityTrackerE::Unregister(TKZEntity* entity) {
  if (!owner) return;
  const int32_t at = FindRecord(entity);
  if (at < 0) return;
  Record& record = records[static_cast<size_t>(at)];
  if (--record.count <= 0) record.linger = kLinger;
}

void THostilityTrackerE::Tick(int64_t elapsed) {
  TERef held(this);
  ++tickDepth;
  for (size_t i = 0; i < records.size();) {
    Record& record = records[i];
    if (record.count != 0) {
      ++i;
      continue;
    }
    // With ticks of 400000 a fresh linger goes 600000, 200000, -200000, so the third tick drops
    // the record.
    record.linger -= elapsed;
    if (record.linger > 0) {
      ++i;
      continue;
    }
    // The copy outlives the erase, which ends the Record reference. The next record moves into
    // slot i, so i stays.
    TERef gone = record.entity;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
    OnHostileRemoved(gone.As<TKZEntity>());
  }
  --tickDepth;
}

namespace {

THostilityTrackerE* TrackerOf(TEObject* target) {
  auto* local = dynamic_cast<TLocalEntity*>(target);
  return local ? local->GetHostilityTracker() : nullptr;
}

}  // namespace

void InitHostilityLink(THostilityLink* link) {
  link->enabled = 0;
  link->registered = 0;
  link->owner = nullptr;
  link->target = nullptr;
}

void SetHostilityLinkOwner(THostilityLink* link, TKZEntity* owner) {
  link->enabled = 1;
  if (link->owner.Get() == owner) return;
  // This runs while the link still names the old owner, because that is the entity to unregister.
  if (link->owner) SetHostilityLinkTarget(nullptr, link);
  link->owner = owner;
}

void SetHostilityLinkTarget(TKZEntity* target, THostilityLink* link) {
  // Aiming at the same target again must not raise its count twice.
  if (!link->enabled || !link->owner || link->target.Get() == target) return;
  if (link->target) {
    if (link->registered)
      if (THostilityTrackerE* tracker = TrackerOf(link->target.Get()))
        tracker->Unregister(link->owner.As<TKZEntity>());
    link->target = nullptr;
    link->registered = 0;
  }
  if (!target) return;
  link->target = target;
  THostilityTrackerE* tracker = TrackerOf(target);
  // The target is kept even when no tracker takes the registration; registered then stays 0 and
  // leaving it unregisters nothing.
  link->registered = tracker && tracker->Register(link->owner.As<TKZEntity>()) ? 1 : 0;
}

void ClearHostilityLink(THostilityLink* link) {
  link->owner = nullptr;
  link->target = nullptr;
  link->enabled = 0;
  link->registered = 0;
}

void DestroyHostilityLink(THostilityLink* link) {
  if (link->enabled && link->owner && link->target && link->registered)
    if (THostilityTrackerE* tracker = TrackerOf(link->target.Get()))
      tracker->Unregister(link->owner.As<TKZEntity>());
  link->registered = 0;
  link->target = nullptr;
  link->owner = nullptr;
}

void RegisterHostilityClasses() { RegisterObjectClass<THostilityTrackerE>(); }
