#include "game/Minions/MinionBehaviors.h"

#include <cmath>

#include "game/Characters/Core/Character.h"
#include "kz/World/KZAnnouncement.h"

int32_t TMinionBehavior::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (character && character->IsDead()) return -1;
  return started;
}

TMeleeMBC::~TMeleeMBC() = default;

void TMeleeMBC::Reset() {
  state = kIdle;
  engaged = 0;
  ClearMoveTarget(&target);
  slotIndex = -1;
  lastTargetPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  surroundRecord = nullptr;
  strikeActionId = -1;
  giveUpDeadline = -1;
  mode = kModePlain;
  approachMoveMode = 2;
  approachActionSet = nullptr;
}

void TMeleeMBC::EndAttack() {
  surroundRecord = nullptr;
  slotIndex = -1;
  ClearMoveTarget(&target);
  state = kIdle;
  engaged = 0;
}

bool TMeleeMBC::GiveUpAfterFailedMove(int64_t now) {
  if (!(blockedGiveUpTime >= 0.0f)) return false;
  if (giveUpDeadline < 0) {
    giveUpDeadline = AddMicrosecondsSaturated(now, MicrosecondsFromSeconds(blockedGiveUpTime));
    return false;
  }
  if (now < giveUpDeadline) return false;
  EndAttack();
  giveUpDeadline = -1;
  return true;
}

TEncircleMBC::~TEncircleMBC() = default;

void TEncircleMBC::Reset() {
  state = kIdle;
  ClearMoveTarget(&target);
  slotIndex = -1;
  lastTargetPosition = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  idleActionSet = nullptr;
  currentActionId = -1;
  engaged = 0;
  suspended = 0;
}

TBoltMBC::~TBoltMBC() = default;

bool TBoltMBC::FacesTarget(const TEVector3& position, const TEVector3& facing, const TEVector3& target) {
  const float ahead = (target.x - position.x) * facing.x + (target.z - position.z) * facing.z;
  return ahead >= kFacingAhead;
}

bool TBoltMBC::IsInReach(const TBoltMBCSettings& settings, const TEVector3& target, float* squaredDistance) {
  const float dx = target.x - settings.origin.x;
  const float dy = target.y - settings.origin.y;
  const float dz = target.z - settings.origin.z;
  const float squared = dx * dx + dy * dy + dz * dz;
  if (squaredDistance) *squaredDistance = squared;
  // An unread reach (its origin at infinity) or a NaN distance is in no band.
  return std::isfinite(squared) && squared >= settings.minDistanceSquared && squared <= settings.maxDistanceSquared;
}

int32_t TBoltMBC::ScoreReach(const TBoltMBCSettings& settings, const TEVector3& target, float* score) {
  float squared = 0.0f;
  if (!IsInReach(settings, target, &squared)) return -1;
  const float distance = squared > 0.0f ? std::sqrt(squared) : 0.0f;
  if (score)
    *score = settings.maxDistance > 0.0f ? (settings.maxDistance - distance) / settings.maxDistance : 1.0f;
  return 0;
}

bool IsUnitDirection(float x, float z) { return std::fabs(x * x + z * z - 1.0f) < 0.000001f; }

// Members go in reverse order of construction: the held reference (declared
// last) first, then the parts, then the behaviour.
TDefendMB::TDefendMB() {
  melee.owner = this;
  bolt.owner = this;
}
TDefendMB::~TDefendMB() = default;

TBullyMB::TBullyMB() {
  melee.owner = this;
  encircle.owner = this;
}
TBullyMB::~TBullyMB() = default;

TGuardMB::TGuardMB() { melee.owner = this; }
TGuardMB::~TGuardMB() = default;

TFlagMB::TFlagMB() { melee.owner = this; }
TFlagMB::~TFlagMB() = default;

TRedFlagMB::TRedFlagMB() { bolt.owner = this; }
TRedFlagMB::~TRedFlagMB() = default;

TBrownAttackMB::TBrownAttackMB() {
  melee.owner = this;
  encircle.owner = this;
  secondaryMelee.owner = this;
}
TBrownAttackMB::~TBrownAttackMB() = default;

TBlueAttackMB::TBlueAttackMB() {
  melee.owner = this;
  encircle.owner = this;
  secondaryMelee.owner = this;
}
TBlueAttackMB::~TBlueAttackMB() = default;

TGreenAttackMB::TGreenAttackMB() { melee.owner = this; }
TGreenAttackMB::~TGreenAttackMB() = default;
