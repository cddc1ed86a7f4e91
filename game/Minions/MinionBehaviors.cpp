#include "game/Minions/MinionBehaviors.h"

#include <cmath>

#include "game/Characters/Core/Character.h"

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
