/*
 * Positions perceptions, rates their intensity, and runs the per-world manager that delivers and
 * retires them. A posting helper fills in a new perception and passes it to Post, which stamps the
 * time, resolves the position from the source, offers it to the perceptors in reach and then lists
 * it. From there Update asks each listed perception whether it has expired, a question that also
 * moves it along with its source, and announces those that ended. The perception and perceptor
 * lists are the shared state, and a map from world to manager lets other code find the right one.
 */
#include "game/Entity/Core/Perception.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/Math/EMatrix.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/World/KZWorld.h"

namespace {

// Indexed by level. Values stay within 0 to 1, which keeps combined intensities in that range too;
// the bound 6 is repeated in PerceptionIntensity.
constexpr float kIntensity[6] = {0.0f, 1.0f / 15.0f, 0.2f, 0.4f, 2.0f / 3.0f, 1.0f};

std::map<const TKZWorld*, TPerceptionManager*>& WorldManagers() {
  static std::map<const TKZWorld*, TPerceptionManager*> managers;
  return managers;
}

// Anything that is not a TLocalEntity counts as 0, which the table turns into an intensity of 0.
int32_t SignificanceOf(TKZEntity* entity) {
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return 0;
  int32_t significance = 0;
  static_cast<TLocalEntity*>(entity)->GetSignificance(&significance);
  return significance;
}

}  // namespace

float PerceptionIntensity(int32_t level) { return level >= 0 && level < 6 ? kIntensity[level] : 0.0f; }

// The level closes part of the gap between the significance's intensity and 1. Significance 2 with
// level 3 gives 0.2 + 0.8 × 0.4 = 0.52. Level 0 needs its own test, since the formula would
// otherwise return the significance's share alone.
float CombinePerceptionIntensity(int32_t significance, int32_t level) {
  if (level == 0) return 0.0f;
  const float x = PerceptionIntensity(significance);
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
    // An infinite position lies beyond every finite radius, so a perception without a placed
    // source reaches no one by distance.
    const float inf = std::numeric_limits<float>::infinity();
    position = {inf, inf, inf};
    return;
  }
  position = static_cast<TKZLocalEntity*>(entity)->worldTransform.position;
}

// GetSourceEntity and UpdatePosition are virtual, so derived perceptions apply their own idea of a
// source and a position here.
bool TPerception::IsExpired(int64_t) {
  if (!GetSourceEntity()) return true;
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
  // A negative result from GetBonePosition means the bone gave no position, and the base's world
  // position is used instead.
  if (caster && caster->IsKindOf(TLocalEntity::kClassId) &&
      static_cast<TLocalEntity*>(caster)->GetBonePosition(kCasterBone, &position) >= 0)
    return;
  TPerception::UpdatePosition();
}

// Both references must be present: once the event's object is released the perception counts as
// ended, even if the entity is still held.
TKZEntity* TLeveledPerception::GetSourceEntity() {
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
    // The offset is in the entity's local space, so it is rotated before the translation is added.
    // With no rotation, an offset of (0, 0, 2) on an entity at (10, 0, 5) gives (10, 0, 7).
    QuaternionRotateVector(transform.rotation, offset, &position);
    position.x += transform.position.x;
    position.y += transform.position.y;
    position.z += transform.position.z;
  } else {
    position = offset;
  }
}

bool TCustomPerception::IsExpired(int64_t now) {
  // A free-standing perception skips the base check, which would end it at once for having no
  // source.
  if (freeStanding)
    UpdatePosition();
  else if (TPerception::IsExpired(now))
    return true;
  // The end is inclusive: posted at 1000 with duration 500, it is still active at 1500 and expired
  // at 1501. The tick must come from the same clock as postTime.
  return duration >= 0 && now > postTime + duration;
}

// 2.5 seconds become 2500000. NaN is tested first because it passes the other comparisons, and the
// limit sits just below the largest int64_t because casting a larger double is undefined.
int64_t CustomPerceptionDuration(float seconds) {
  if (std::isnan(seconds)) return 0;
  if (seconds < 0.0f) return -1;
  const double micro = static_cast<double>(seconds) * 1000000.0;
  return micro >= 9.2e18 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(micro);
}

void TCustomPerception::GetIntensity(float* out) {
  // The kind doubles as the intensity level; kinds outside 0 to 5 give 0.
  if (out) *out = PerceptionIntensity(kind);
}

// ---------------------------------------------------------------------------
// The manager.

TPerceptionManager::~TPerceptionManager() { SetWorld(nullptr); }

TPerceptionManager* TPerceptionManager::ForWorld(const TKZWorld* world) {
  auto it = WorldManagers().find(world);
  return world && it != WorldManagers().end() ? it->second : nullptr;
}

void TPerceptionManager::SetWorld(TKZWorld* world) {
  if (world_ == world) return;
  if (world_) {
    auto it = WorldManagers().find(world_);
    // The entry is erased only if it is still this manager's, since another manager may have
    // registered for the same world and replaced it.
    if (it != WorldManagers().end() && it->second == this) WorldManagers().erase(it);
  }
  world_ = world;
  if (world) WorldManagers()[world] = this;
}

int64_t TPerceptionManager::Now() const { return world_ ? world_->GetCurrentTime() : currentTime; }

TPerception* TPerceptionManager::Post(TPerception* perception, TEObject* sourceObject, float radius) {
  if (!perception) return nullptr;
  perception->postTime = Now();
  // The source must be set before Refresh, which derives the position from it, and Deliver then
  // measures from that position.
  perception->source = sourceObject;
  perception->radius = radius;
  perception->Refresh();
  Deliver(perception);
  perceptions.Add(perception);
  return perception;
}

namespace {

template <class Kind>
TPerception* PostLeveled(TPerceptionManager* manager, TEObject* source, TKZEntity* entity, int32_t level,
                         float radius) {
  if (!source || level == 0) return nullptr;
  TERef made;
  // The local reference owns the new object until Post has put it in the list; after that the
  // list's reference keeps the returned pointer valid.
  made.Adopt(new Kind());
  auto* perception = static_cast<Kind*>(made.Get());
  perception->level = level;
  // Set before Post, because the position and the significance are both found through this entity.
  perception->entity = entity;
  return manager->Post(perception, source, radius);
}

}  // namespace

TPerception* TPerceptionManager::PostActionPerception(TEObject* action, TKZEntity* character, int32_t level) {
  return PostLeveled<TActionPerception>(this, action, character, level, 20.0f);
}

TPerception* TPerceptionManager::PostStatePerception(TEObject* state, TKZEntity* entity, int32_t stateIndex,
                                                     int32_t level) {
  // The index only decides whether to post; it is not stored in the perception.
  if (stateIndex < 0 || stateIndex > 7) return nullptr;
  return PostLeveled<TStatePerception>(this, state, entity, level, 30.0f);
}

TPerception* TPerceptionManager::PostSpellPerception(TEObject* spell, TKZEntity* caster, int32_t level) {
  return PostLeveled<TSpellPerception>(this, spell, caster, level, 30.0f);
}

TCustomPerception* TPerceptionManager::AddLookAtPerception(int32_t kind, float durationSeconds, float radius,
                                                           const TEVector3& point) {
  TERef made;
  made.Adopt(new TCustomPerception());
  auto* custom = static_cast<TCustomPerception*>(made.Get());
  custom->kind = kind;
  custom->duration = CustomPerceptionDuration(durationSeconds);
  // Without a source, UpdatePosition takes the offset as the world point, so it has to be in place
  // before Post delivers.
  custom->offset = point;
  custom->freeStanding = 1;
  Post(custom, nullptr, radius);
  return custom;
}

void TPerceptionManager::Deliver(TPerception* perception) {
  const TEVector3& p = perception->position;
  for (int32_t i = 0; i < perceptors.GetCount(); ++i) {
    // The reference keeps the perceptor alive during its callback, and the count is read again on
    // each pass in case the callback changes the list.
    TERef held(perceptors.GetItem(i));
    auto* perceptor = static_cast<TPerceptor*>(held.Get());
    if (!perceptor) continue;
    TEVector3 at;
    perceptor->GetListenerPosition(&at);
    const double dx = at.x - p.x, dy = at.y - p.y, dz = at.z - p.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= perception->radius) perceptor->Perceive(perception);
  }
}

void TPerceptionManager::NotifyPerceptionWithdrawn(TPerception* perception) {
  for (int32_t i = 0; i < perceptors.GetCount(); ++i) {
    TERef held(perceptors.GetItem(i));
    if (auto* perceptor = static_cast<TPerceptor*>(held.Get())) perceptor->PerceptionWithdrawn(perception);
  }
}

void TPerceptionManager::Withdraw(TPerception* perception) {
  if (!perception) return;
  // Removal may drop the last other reference. The source is released last, so perceptors can
  // still ask for it while being told.
  TERef keep(perception);
  perceptions.Remove(perception);
  NotifyPerceptionWithdrawn(perception);
  perception->ReleaseSource();
}

void TPerceptionManager::Update(int64_t tick) {
  for (int32_t i = 0; i < perceptions.GetCount();) {
    // Held past RemoveAt, so the perception still exists when the perceptors are told.
    TERef held(perceptions.GetItem(i));
    auto* perception = static_cast<TPerception*>(held.Get());
    if (!perception || !perception->IsExpired(tick)) {
      ++i;
      continue;
    }
    // The perception that followed moves into this place and is the next
    // one updated.
    perceptions.RemoveAt(i);
    NotifyPerceptionWithdrawn(perception);
  }
}

// To go through all matches, call again with the returned index plus one until the count comes
// back. A negative start is treated as 0.
int32_t TPerceptionManager::FindNextPerceptionInRange(int32_t start, const TEVector3& point) const {
  const int32_t count = perceptions.GetCount();
  for (int32_t i = std::max(start, 0); i < count; ++i) {
    const auto* perception = static_cast<const TPerception*>(perceptions.GetItem(i));
    if (!perception) continue;
    // A negative radius matches any point here, whatever the position.
    if (perception->radius < 0.0f) return i;
    const float dx = point.x - perception->position.x, dy = point.y - perception->position.y,
                dz = point.z - perception->position.z;
    if (dx * dx + dy * dy + dz * dz <= perception->radius * perception->radius) return i;
  }
  return count;
}

// Perceptors are dropped as well, so they must be added again before later postings can reach
// them.
void TPerceptionManager::Clear() {
  perceptions.SetCount(0);
  perceptions.SetCapacity(0);
  perceptors.SetCount(0);
  perceptors.SetCapacity(0);
}
