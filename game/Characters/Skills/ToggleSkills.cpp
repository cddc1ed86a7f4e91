// The player's hold and evil presence spells beyond their shared trigger:
// the hold's target rating and the obelisk claim.
//
// Simulation thread only; no locks.
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Values/ObeliskQuery.h"
#include "kz/Grid/KZMoveTarget.h"

namespace {
// Null until a claim is installed, and null again if null is passed in; ApplyEffect tests it
// before each call.
TEvilPresenceClaim g_evilPresenceClaim = nullptr;
}  // namespace

void SetEvilPresenceClaim(TEvilPresenceClaim claim) { g_evilPresenceClaim = claim; }
VT_HOOK("SetEvilPresenceClaim", g_evilPresenceClaim != nullptr)

int32_t TOAbstractHoldS::RateHoldTarget(TCharacterE* reference, const TMoveTarget& target, float* out) const {
  TEObject* entity = target.entity.Get();
  if (!reference || !entity || !entity->IsKindOf(TCharacterE::kClassId)) return -1;
  TKZMoveDestination resolved;
  InitMoveDestination(&resolved);
  if (ResolveMoveTarget(&resolved, target, reference->GetEntityWorld()) < 0) return -1;
  const TKZTransform& placed = reference->GetWorldTransform();
  TEVector3 facing;
  QuaternionRotateVector(placed.rotation, {0.0f, 0.0f, 1.0f}, &facing);
  // Distance along the reference's facing (+z turned by its rotation), so sideways offset does not
  // count. The rating is its negative: for an unrotated reference at the origin a target at (3, 0,
  // 5) rates -5 and one at (0, 0, -2) rates 2.
  const float along = (resolved.worldPosition.x - placed.position.x) * facing.x +
                      (resolved.worldPosition.y - placed.position.y) * facing.y +
                      (resolved.worldPosition.z - placed.position.z) * facing.z;
  if (out) *out = -along;
  return 0;
}

int32_t TOEvilPresenceS::CanUse(const TSkillUseRequest& request, const char** message) {
  if (TVorthaneToggleS::CanUse(request, message) < 0) return -1;
  // Only the prepared state passes. A refusal here sets no message of its own.
  return GetPossessionObeliskState(request.target.entity.Get()) == kObeliskPrepared ? 0 : -1;
}

int32_t TOEvilPresenceS::ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect) {
  if (TVorthaneToggleS::ApplyEffect(record, effect) < 0) return -1;
  // Comes after the base has applied the effect, so a failed apply claims nothing; without a claim
  // installed the effect still succeeds.
  if (g_evilPresenceClaim) g_evilPresenceClaim(owner);
  return 0;
}
