// The damage-capsule skill's resource and the character's capsule step.
#include "game/Characters/Combat/DamageCapsule.h"

#include <algorithm>

#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

// The defaults passed here equal the member initialisers in the header, so a default changed in
// one place has to change in the other.
void TCDamageCapuleSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(capsuleVector, &zero, 90);
  stream->SerializeFloatDefault(capsuleRadius, 0.0f, 91);
  stream->SerializeVector3Default(capsuleOffset, &zero, 92);
  stream->SerializeFloatDefault(damageInterval, 1.0f, 93);
  stream->SerializeEmbedded(&damage, this, 94);
  stream->SerializeBoolDefault(charactersOnly, true, 95);
}

void TCDamageCapuleSR::CreateSkill(TERef& out) { TECreateObject<TCDamageCapuleS>(out); }
// NaN fails the comparison and so takes the same branch as a negative value: -2 and NaN both store
// 0, 1.5 stores 1.5.
void TCDamageCapuleSR::SetCapsuleRadius(float metres) { capsuleRadius = metres >= 0.0f ? metres : 0.0f; }
void TCDamageCapuleSR::SetDamageInterval(float seconds) { damageInterval = seconds >= 0.0f ? seconds : 0.0f; }

namespace {

// Carried through the octree visit as the callback's user pointer. It holds plain pointers, so it
// takes no references on what it collects.
struct CapsuleVictims {
  TCharacterE* striker = nullptr;
  const TCDamageCapuleSR* kind = nullptr;
  std::vector<TLocalEntity*> found;
};

// Only collects; UpdateDamageCapsule strikes once the visit is over, so no victim's handler runs
// in the middle of the octree walk. carryOn is set before the first test, so a rejected entity
// does not end the visit.
void CollectCapsuleVictim(TKZLocalEntity* entity, void* user, bool* carryOn) {
  *carryOn = true;
  auto* victims = static_cast<CapsuleVictims*>(user);
  if (!entity || entity == victims->striker || !entity->IsKindOf(TLocalEntity::kClassId)) return;
  if (victims->kind->charactersOnly && !entity->IsKindOf(TCharacterE::kClassId)) return;
  auto* target = static_cast<TLocalEntity*>(entity);
  if (!victims->striker->CanTarget(target, victims->kind->attackImmuneTargets)) return;
  victims->found.push_back(target);
}

// Expects a unit quaternion. A quarter turn about Y, q = (0, 0.7071, 0, 0.7071), takes v = (0, 0,
// 1) to t = (1.4142, 0, 0) and the result (1, 0, 0).
TEVector3 RotateByCharacter(const TEQuaternion& q, const TEVector3& v) {
  // v + 2 w (u x v) + 2 u x (u x v)
  const TEVector3 u = {q.x, q.y, q.z};
  const TEVector3 t = {2.0f * (u.y * v.z - u.z * v.y), 2.0f * (u.z * v.x - u.x * v.z), 2.0f * (u.x * v.y - u.y * v.x)};
  return {v.x + q.w * t.x + (u.y * t.z - u.z * t.y), v.y + q.w * t.y + (u.z * t.x - u.x * t.z),
          v.z + q.w * t.z + (u.x * t.y - u.y * t.x)};
}

}  // namespace

void TCharacterE::UpdateDamageCapsule(float seconds) {
  TCDamageCapuleS* skill = nullptr;
  // The loop does not stop at a match, so with several capsule skills the last one in the list is
  // used.
  for (const TERef& held : skillManager.list)
    if (held && held->IsKindOf(TCDamageCapuleS::kClassId)) skill = held.As<TCDamageCapuleS>();
  if (!skill) return;
  const auto* kind = skill->resource.As<TCDamageCapuleSR>();
  TKZWorld* world = GetEntityWorld();
  if (!kind || !world || world->IsPassive() || IsDead()) return;
  // A pack's negative or NaN radius holds nothing.
  if (!(kind->capsuleRadius >= 0.0f)) return;
  // Clamping ends the wait at exactly 0, which the next test relies on. With 0.1 s left, a step of
  // 0.25 s strikes now and the extra 0.15 s is not carried over.
  if (damageCapsuleCooldown > 0.0f) damageCapsuleCooldown = std::max(0.0f, damageCapsuleCooldown - seconds);
  if (damageCapsuleCooldown != 0.0f) return;

  const TKZTransform& placement = GetWorldTransform();
  const float scale = GetScale();
  // The offset names one end of the axis, not its middle. Vector (0, 0, 4), offset (0, 1, 0) and
  // scale 2 give the middle (0, 2, 4) and half axis (0, 0, 4): before rotation the axis runs from
  // (0, 2, 0) to (0, 2, 8).
  const TEVector3 half = {kind->capsuleVector.x * 0.5f, kind->capsuleVector.y * 0.5f, kind->capsuleVector.z * 0.5f};
  const TEVector3 middle = {(kind->capsuleOffset.x + half.x) * scale, (kind->capsuleOffset.y + half.y) * scale,
                            (kind->capsuleOffset.z + half.z) * scale};
  const TEVector3 centre = RotateByCharacter(placement.rotation, middle);
  const TEVector3 axis = RotateByCharacter(placement.rotation, {half.x * scale, half.y * scale, half.z * scale});
  TRECapsule capsule;
  capsule.centre = {placement.position.x + centre.x, placement.position.y + centre.y, placement.position.z + centre.z};
  capsule.halfAxis = axis;
  capsule.radius = kind->capsuleRadius * scale;
  CapsuleVictims victims;
  victims.striker = this;
  victims.kind = kind;
  TKZEOctreeHandler handler;
  handler.callback = &CollectCapsuleVictim;
  handler.user = &victims;
  world->GetEntityManager().GetEntityOctree().VisitCapsule(capsule, handler);

  // Each victim is struck from the character's position, one record shared
  // and read while the victim handles the notice.
  TDirectDamageRecord direct;
  direct.values = kind->damage;
  direct.hitOrigin = placement.position;
  // The cooldown member is written after the loop, so the character must outlive whatever the
  // victims' handlers release.
  TERef keep(this);
  for (TLocalEntity* victim : victims.found) {
    TERef held(victim);
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = this;
    message.code = TLifeTrackerE::kMessageDirectDamage;
    message.words[0] = reinterpret_cast<intptr_t>(&direct);
    victim->Notify(&message);
  }
  // The wait restarts even when nothing was hit. An interval of 0 strikes at every call.
  damageCapsuleCooldown = std::max(0.0f, kind->damageInterval);
}
