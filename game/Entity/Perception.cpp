/*
 * Keeps the perceptions that are active in a world and tells listeners when one appears or ends.
 * Post stamps a perception, delivers it to listeners in range and stores it; Withdraw or
 * ExpirePerceptions takes it out and tells the listeners. The perception kinds differ in where
 * their position comes from and how their intensity is worked out. A set enters itself in a map
 * keyed by world, which is how entities find it through ForWorld.
 */
#include "game/Entity/Perception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/Math/EMatrix.h"
#include "game/Entity/LocalEntity.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kIntensity[6] = {0.0f, 1.0f / 15.0f, 0.2f, 0.4f, 2.0f / 3.0f, 1.0f};

// The map holds plain pointers, so a set must take itself out before it goes; its destructor does
// so through DetachFromWorld.
std::map<const TKZWorld*, TPerceptionSet*>& WorldSets() {
  static std::map<const TKZWorld*, TPerceptionSet*> sets;
  return sets;
}

int32_t SignificanceOf(TKZEntity* entity) {
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return 0;
  int32_t significance = 0;
  static_cast<TLocalEntity*>(entity)->GetSignificance(&significance);
  return significance;
}

}  // namespace

float PerceptionIntensity(int32_t level) { return level >= 0 && level < 6 ? kIntensity[level] : 0.0f; }

float CombinePerceptionIntensity(int32_t significance, int32_t level) {
  if (level == 0) return 0.0f;
  const float x = PerceptionIntensity(significance);
  // The level fills part of the gap between the significance's intensity and 1. Significance 3
  // (0.4) with level 2 (0.2) gives 0.4 + 0.6 * 0.2 = 0.52, so the result can't pass 1.
  return x + (1.0f - x) * PerceptionIntensity(level);
}

// ---------------------------------------------------------------------------
// Perceptions.

TKZEntity* TPerception::GetSourceEntity() {
  TEObject* object = source.Get();
  return object && object->IsKindOf(TKZEntity::kClassId) ? static_cast<TKZEntity*>(object) : nullptr;
}

void TPerception::UpdatePosition() {
  TKZEntity* entity = GetSourceEntity();
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) {
    // An infinite position lies outside any finite radius, so a perception without a placed entity
    // reaches nobody by distance.
    const float inf = std::numeric_limits<float>::infinity();
    position = {inf, inf, inf};
    return;
  }
  position = static_cast<TKZLocalEntity*>(entity)->worldTransform.position;
}

bool TPerception::IsExpired(int64_t) {
  if (!GetSourceEntity()) return true;
  // The expiry test also moves the perception along with its entity, so positions in the active
  // list are only as fresh as the last ExpirePerceptions pass.
  UpdatePosition();
  return false;
}

namespace {

// The entity's perception point (characters), else its world position;
// false without a placed entity.
bool PerceptionPointOf(TKZEntity* entity, TEVector3* out) {
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return false;
  if (entity->IsKindOf(TLocalEntity::kClassId) && static_cast<TLocalEntity*>(entity)->GetPerceptionPoint(out))
    return true;
  *out = static_cast<TKZLocalEntity*>(entity)->worldTransform.position;
  return true;
}

void SetInfinite(TEVector3* position) {
  const float inf = std::numeric_limits<float>::infinity();
  *position = {inf, inf, inf};
}

}  // namespace

void TEntityPerception::UpdatePosition() {
  if (!PerceptionPointOf(GetSourceEntity(), &position)) SetInfinite(&position);
}

void TActionPerception::UpdatePosition() {
  if (!PerceptionPointOf(GetSourceEntity(), &position)) SetInfinite(&position);
}

void TSpellPerception::UpdatePosition() {
  TKZEntity* caster = GetSourceEntity();
  // A negative result means that the bone has no position; the caster's world position is used
  // instead.
  if (caster && caster->IsKindOf(TLocalEntity::kClassId) &&
      static_cast<TLocalEntity*>(caster)->GetBonePosition(kCasterBone, &position) >= 0)
    return;
  TPerception::UpdatePosition();
}

TKZEntity* TLeveledPerception::GetSourceEntity() {
  // The source is the action, state or spell, and the entity is held separately. Once the source
  // is gone the answer is null even if the entity is still held, which makes the perception
  // expire.
  if (!source) return nullptr;
  TEObject* object = entity.Get();
  return object && object->IsKindOf(TKZEntity::kClassId) ? static_cast<TKZEntity*>(object) : nullptr;
}

void TEntityPerception::GetIntensity(float* out) {
  if (out) *out = PerceptionIntensity(SignificanceOf(GetSourceEntity()));
}

void TLeveledPerception::GetIntensity(float* out) {
  if (out) *out = CombinePerceptionIntensity(SignificanceOf(GetSourceEntity()), level);
}

void TCustomPerception::UpdatePosition() {
  TKZEntity* entity = GetSourceEntity();
  if (entity && entity->IsKindOf(TKZLocalEntity::kClassId)) {
    const auto& transform = static_cast<TKZLocalEntity*>(entity)->worldTransform;
    // The offset is in the entity's own space: unrotated at (10, 0, 5), an offset of (0, 2, 0)
    // gives (10, 2, 5).
    QuaternionRotateVector(transform.rotation, offset, &position);
    position.x += transform.position.x;
    position.y += transform.position.y;
    position.z += transform.position.z;
  } else {
    // Without a placed entity the offset itself serves as the world position.
    position = offset;
  }
}

bool TCustomPerception::IsExpired(int64_t now) {
  if (TPerception::IsExpired(now)) return true;
  // Posted at 1000000 with duration 500000, it is still active at 1500000 and expired at 1500001.
  // A negative duration sets no time limit.
  return duration >= 0 && now > postTime + duration;
}

void TCustomPerception::GetIntensity(float* out) {
  if (out) *out = PerceptionIntensity(kind);
}

// ---------------------------------------------------------------------------
// The set.

TPerceptionSet* TPerceptionSet::ForWorld(const TKZWorld* world) {
  auto it = WorldSets().find(world);
  return world && it != WorldSets().end() ? it->second : nullptr;
}

void TPerceptionSet::AttachToWorld(const TKZWorld* world) {
  // Leaving the old world first keeps the set from being listed under two worlds.
  DetachFromWorld();
  world_ = world;
  if (world) WorldSets()[world] = this;
}

void TPerceptionSet::DetachFromWorld() {
  if (world_) WorldSets().erase(world_);
  world_ = nullptr;
}

TPerceptionSet::~TPerceptionSet() { DetachFromWorld(); }

int64_t TPerceptionSet::Now() const { return world_ ? world_->GetCurrentTime() : currentTime; }

TPerception* TPerceptionSet::Post(TPerception* perception, TEObject* sourceObject, float radius) {
  if (!perception) return nullptr;
  // The stamp, source and refresh must precede Deliver, which measures distances from the
  // position. The perception joins the active list only afterwards, so a listener that searches
  // the set while being told doesn't find it yet.
  perception->postTime = Now();
  perception->source = sourceObject;
  perception->radius = radius;
  perception->Refresh();
  Deliver(perception);
  active.emplace_back(perception);
  return perception;
}

namespace {

template <class Kind>
TPerception* PostLeveled(TPerceptionSet* set, TEObject* source, TKZEntity* entity, int32_t level, float radius) {
  if (!source || level == 0) return nullptr;
  // This reference ends with the function; the one in the active list keeps the perception alive,
  // so the returned pointer is not counted.
  TERef made;
  made.Adopt(new Kind());
  auto* perception = static_cast<Kind*>(made.Get());
  perception->level = level;
  perception->entity = entity;
  return set->Post(perception, source, radius);
}

}  // namespace

TPerception* TPerceptionSet::PostActionPerception(TEObject* action, TKZEntity* character, int32_t level) {
  return PostLeveled<TActionPerception>(this, action, character, level, 20.0f);
}

TPerception* TPerceptionSet::PostStatePerception(TEObject* state, TKZEntity* entity, int32_t stateIndex,
                                                 int32_t level) {
  // The index is only checked against 0 to 7; it isn't stored in the perception.
  if (stateIndex < 0 || stateIndex > 7) return nullptr;
  return PostLeveled<TStatePerception>(this, state, entity, level, 30.0f);
}

TPerception* TPerceptionSet::PostSpellPerception(TEObject* spell, TKZEntity* caster, int32_t level) {
  return PostLeveled<TSpellPerception>(this, spell, caster, level, 30.0f);
}

void TPerceptionSet::Deliver(TPerception* perception) {
  const TEVector3& p = perception->position;
  // The index and the re-read size let the vector grow while a listener is being told, which would
  // invalidate iterators.
  for (size_t i = 0; i < listeners.size(); ++i) {
    TPerceptionListener* listener = listeners[i];
    TEVector3 at;
    listener->GetListenerPosition(&at);
    const double dx = at.x - p.x, dy = at.y - p.y, dz = at.z - p.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= perception->radius) listener->Perceive(perception);
  }
}

void TPerceptionSet::NotifyPerceptionWithdrawn(TPerception* perception) {
  // Goes to all listeners whatever their distance, so a listener must cope with the withdrawal of
  // a perception it was never told about.
  for (size_t i = 0; i < listeners.size(); ++i) {
    TEVector3 at;
    listeners[i]->GetListenerPosition(&at);
    listeners[i]->PerceptionWithdrawn(perception);
  }
}

void TPerceptionSet::Withdraw(TPerception* perception) {
  if (!perception) return;
  // The active list may hold the last other reference; this one keeps the object alive until the
  // listeners are told and the source is released.
  TERef keep(perception);
  auto it = std::find_if(active.begin(), active.end(), [&](const TERef& r) { return r.Get() == perception; });
  if (it != active.end()) active.erase(it);
  NotifyPerceptionWithdrawn(perception);
  // Released last, so listeners can still ask for the source while they are told.
  perception->ReleaseSource();
}

void TPerceptionSet::ExpirePerceptions(int64_t now) {
  size_t i = 0;
  while (i < active.size()) {
    TERef keep = active[i];  // held while the listeners are told
    auto* perception = static_cast<TPerception*>(keep.Get());
    if (!perception->IsExpired(now)) {
      ++i;
      continue;
    }
    // The index stays put because the next perception moves into this place.
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
    NotifyPerceptionWithdrawn(perception);
  }
}

int32_t TPerceptionSet::FindNextPerceptionInRange(int32_t start, const TEVector3& point) const {
  const int32_t count = static_cast<int32_t>(active.size());
  for (int32_t i = std::max(start, 0); i < count; ++i) {
    const auto* perception = static_cast<const TPerception*>(active[static_cast<size_t>(i)].Get());
    // A negative radius matches any point.
    if (perception->radius < 0.0f) return i;
    const float dx = point.x - perception->position.x, dy = point.y - perception->position.y,
                dz = point.z - perception->position.z;
    if (dx * dx + dy * dy + dz * dz <= perception->radius * perception->radius) return i;
  }
  // The list size means none was found. To go on searching, pass the last result plus 1 as the
  // start.
  return count;
}

void TPerceptionSet::RemoveListener(TPerceptionListener* listener) {
  // Removes repeated entries of the listener too; an unknown one changes nothing.
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}
