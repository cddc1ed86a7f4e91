/*
 * Moves a hit character by one of three actions: a push, a fall or a tumble. BindDriveBackInfo
 * stores the hit before the run, Start has StartDriveBack work out a direction and draw the
 * chances, and Push, Fall or Tumble starts the action. driveState records which one runs, and
 * HandleEvent uses it to decide whether the character has to stand up before the behaviour
 * finishes.
 */
#include "game/Behaviors/Reactions/DriveBackBehavior.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

constexpr float kDriveBackTwoPi = 6.2831853f;
constexpr uint32_t kDriveBackRollLimit = 1u << 29;  // one 31-bit draw in four

bool DriveBackIsPlayer(const TCharacterE* character) {
  return (character->stateFlags & TCharacterE::kStateControlled) != 0;
}

bool DriveBackIsZero(const TEVector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

float DriveBackDot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// Must come before Start, which reads driveInfo. The state and action id are reset as well, so
// events of an earlier action no longer match. Null or another class of behaviour is ignored.
void BindDriveBackInfo(TEObject* behavior, const TDriveBackInfo& info) {
  auto* drive = behavior && behavior->IsKindOf(TDriveBackB::kClassId) ? static_cast<TDriveBackB*>(behavior) : nullptr;
  if (!drive) return;
  drive->driveInfo = info;
  drive->driveState = 0;
  drive->actionId = -1;
}

bool TDriveBackB::CanRunOn(TCharacterE* owner) {
  return owner && !owner->IsDead() && !(owner->stateFlags & TCharacterE::kStateNotTargetable);
}

int32_t TDriveBackB::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  if (!character) return 0;
  actionId = StartDriveBack();
  StopCharacterSpeaking(character);
  return 0;
}

void TDriveBackB::Stop() {
  driveInfo.reference = nullptr;
  TCBehavior::Stop();
}

void TDriveBackB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  // Other requests do not set kFlagFinished here, so the running action can play out and
  // HandleEvent ends the behaviour.
  if (next && (next->IsKindOf(kTeleportBehaviorClassId) || next->IsKindOf(kResetBehaviorClassId))) {
    if (character) character->characterState = 0;
    flags |= kFlagFinished;
  }
}

void TDriveBackB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character || character->IsDead()) flags |= kFlagFinished;
}

int32_t TDriveBackB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (actionId < 0 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    flags |= kFlagFinished;
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    const bool alive = character && !character->IsDead();
    // A fall or tumble takes two actions: its success starts the stand-up under a new id, and the
    // success of that one, in kStandingUp, reaches the last branch and finishes. A push finishes
    // at its first success.
    if ((driveState == kFalling && alive) || (driveState == kTumbling && character)) {
      actionId = character->StartStandUp();
      driveState = kStandingUp;
      if (actionId < 0) flags |= kFlagFinished;
    } else {
      flags |= kFlagFinished;
    }
  }
  return event.kind;
}

bool TDriveBackB::ContinueDriveBack() {
  // Direction and chances are worked out afresh from the character's present position, so a
  // repeated push may turn into a fall or tumble.
  if (driveState == kPushed) actionId = StartDriveBack();
  return true;
}

// The direction runs from the source to the character: source (0, 0, 0) and character (3, 0, 4)
// give length 5 and (0.6, 0, 0.8). At the source itself the length is 0, and the zero vector
// avoids a division by zero.
int32_t TDriveBackB::StartDriveBack() {
  const TEVector3 at = character->GetWorldTransform().position;
  TEVector3 direction = {at.x - driveInfo.source.x, at.y - driveInfo.source.y, at.z - driveInfo.source.z};
  const float length = std::sqrt(DriveBackDot(direction, direction));
  direction = length > 0.0f ? TEVector3{direction.x / length, direction.y / length, direction.z / length}
                            : TEVector3{0.0f, 0.0f, 0.0f};
  directionFromSource = 1;
  if (!DriveBackIsZero(driveInfo.push)) {
    if (DriveBackIsZero(direction)) {
      direction = driveInfo.push;
    } else if (DriveBackDot(direction, driveInfo.push) < 0.0f) {
      direction = driveInfo.push;
      directionFromSource = 0;
    }
  }
  driveDirection = direction;
  // Source and character coincide and there is no push, so there is nowhere to go and no action
  // starts.
  if (DriveBackIsZero(direction)) return -1;
  int32_t id = -1;
  // The tests before RandomChance keep the generator untouched when no tumble can happen; moving
  // them would shift all later draws.
  if (driveInfo.tumbleChance > 0.0f && directionFromSource && RandomChance(driveInfo.tumbleChance)) {
    id = Tumble();
    if (id >= 0) {
      driveState = kTumbling;
    } else {
      id = Fall();
      if (id >= 0) driveState = kFalling;
    }
  }
  if (driveInfo.fallChance > 0.0f && RandomChance(driveInfo.fallChance)) {
    id = Fall();
    if (id >= 0) {
      driveState = kFalling;
    } else {
      driveState = kPushed;
      return Push();
    }
  }
  if (id < 0) {
    driveState = kPushed;
    id = Push();
  }
  return id;
}

int32_t TDriveBackB::Push() {
  // The push-back walks to the point half the push distance along the
  // direction.
  const float half = driveInfo.distance * 0.5f;
  const TEVector3 at = character->GetWorldTransform().position;
  TCPushBackDescription push;
  // With distance 3 and direction (0.6, 0, 0.8), half is 1.5 and the point lies (0.9, 0, 1.2) from
  // the character.
  push.point = {at.x + driveDirection.x * half, at.y + driveDirection.y * half, at.z + driveDirection.z * half};
  push.distance = half;
  push.speed = kPushSpeed;
  return character->StartPushBack(push);
}

int32_t TDriveBackB::Fall() {
  TCFallRequest fall;
  fall.push = driveDirection;
  fall.speed = 12.0f + 4.0f * RandomUnit();
  fall.distance = 4.0f + 2.0f * RandomUnit();
  // Drawn for players too, although their extraTime is 0, so both cases use up the same number of
  // draws. For others a draw of 0.5 gives 1000000 + 1000000 = 2000000.
  const float r3 = RandomUnit();
  fall.gravity = 9.81f;
  fall.unused = 1.0f;
  fall.side = 2;
  fall.extraTime = DriveBackIsPlayer(character) ? 0 : 1000000 + static_cast<int64_t>(2000000.0f * r3);
  return character->StartFall(fall);
}

int32_t TDriveBackB::Tumble() {
  TCTumbleRequest tumble;
  tumble.push = driveDirection;
  // The draws go into locals first, which fixes their order; the arc roll comes fourth.
  const float r1 = RandomUnit();
  const float r2 = RandomUnit();
  const float r3 = RandomUnit();
  tumble.highArc = static_cast<uint32_t>(RandomInt()) < kDriveBackRollLimit ? 1 : 0;
  // A high arc halves the speed: with r1 at 0.5 it is 14 normally and 7 on a high arc.
  tumble.speed = (12.0f + 4.0f * r1) * (tumble.highArc ? 0.5f : 1.0f);
  tumble.distance = 4.0f + 2.0f * r2;
  tumble.spinRate = (r3 + 2.0f) * kDriveBackTwoPi;
  return character->StartTumble(tumble);
}
