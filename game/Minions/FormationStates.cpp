/*
 * Moves a formation's transform towards controller.commandTransform, by turning and stepping, by
 * stepping alone or by jumping there. Update joins two words into a microsecond count and passes
 * it to the state's UpdateState, which acts on the formation directly. TurnAndMove runs through
 * turning, re-forming and moving, and TurnAndCharge reuses that cycle with its own wait, speed and
 * multimedia. The phase also decides what GetMoveParams, IsMoving and IsCharging answer, so they
 * change in step with the movement. Speeds and ranges come from the formation's resource and are 0
 * without one, which leaves the members no speed.
 */
#include "game/Minions/FormationStates.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "kz/World/KZWorld.h"

const char* const kFormationStateNames[7] = {"Idle",     "TurnAndMove",    "TurnAndCharge", "Charge",
                                             "Teleport", "ChargeTeleport", "StandAndFight"};

namespace {

constexpr float kTurnedEnough = 0.01f;
constexpr float kBackToTurning = 0.5235988f;  // 30 degrees
constexpr float kReadyToMarch = 0.99f;

// Only the low 32 bits of the span count, so it holds for ticks below about 4295 s; 16667
// microseconds give about 0.0167 s.
float Seconds(int64_t elapsed) { return static_cast<float>(static_cast<uint32_t>(elapsed)) * 0.000001f; }

// The horizontal direction from the formation to the command target; false
// when the target lies exactly above or below.
bool DirectionToTarget(TFormationE* formation, TEVector3* out) {
  const TEVector3& at = formation->worldTransform.position;
  const TEVector3& target = formation->controller.commandTransform.position;
  const float dx = target.x - at.x, dz = target.z - at.z;
  if (dx == 0.0f && dz == 0.0f) return false;
  const float length = std::sqrt(dx * dx + dz * dz);
  *out = {dx / length, 0.0f, dz / length};
  return true;
}

float AngleTo(TFormationE* formation, const TEVector3& d) {
  const TEVector3 heading = formation->GetHeading();
  float dot = heading.x * d.x + heading.y * d.y + heading.z * d.z;
  // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos gives NaN.
  dot = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
  return std::acos(dot);
}

}  // namespace

void TFormationState::Exit(uint32_t nextId) {
  (void)nextId;
  formation->StoreLeadTransform();
}

void TFormationState::Update(uint32_t word0, uint32_t word1) {
  UpdateState(static_cast<int64_t>((static_cast<uint64_t>(word1) << 32) | word0));
}

TFormationMoveParams TFormationState::GetMoveParams(TCharacterE* member) {
  (void)member;
  return Params(MoveSpeed(), 1.5f, -1.0f);
}

float TFormationState::GetAttackRange() {
  const TFormationR* kind = formation->GetFormationResource();
  return kind ? kind->attackRange : 0.0f;
}

void TFormationState::ResetDistance() {
  if (!IsMoving()) formation->distanceTravelled = 0.0f;
}

float TFormationState::MoveSpeed() const {
  const TFormationR* kind = formation->GetFormationResource();
  return kind ? kind->moveSpeed : 0.0f;
}

float TFormationState::ChargeSpeed() const {
  const TFormationR* kind = formation->GetFormationResource();
  return kind ? kind->chargeSpeed : 0.0f;
}

float TFormationState::ChargeAttackRange() const {
  const TFormationR* kind = formation->GetFormationResource();
  return kind ? kind->chargeAttackRange : 0.0f;
}

// --- TurnAndMove -------------------------------------------------------------

void TFormationTurnAndMoveState::Enter(uint32_t previousId) {
  (void)previousId;
  // Must run before the phase is set: IsMoving still sees the phase of the last run here, so a
  // march left in its moving phase keeps its distance on re-entry. TurnAndCharge answers false to
  // IsMoving, so its distance is cleared.
  ResetDistance();
  phase = kPhaseTurning;
  reformWait = -1;
}

// Turning ends below 0.01 rad, but only a deviation of 30 degrees leads back to it, so small
// target shifts do not stop the march. Re-forming ends when the wait runs out or 99% of the
// members are ready. With the target straight above or below, nothing advances, not even the wait.
void TFormationTurnAndMoveState::UpdateState(int64_t elapsed) {
  TEVector3 d;
  if (!DirectionToTarget(formation, &d)) return;
  const float dt = Seconds(elapsed);
  if (phase == kPhaseTurning) {
    if (formation->TurnTowards(d, dt) < kTurnedEnough) {
      phase = kPhaseReforming;
      TKZWorld* world = formation->GetEntityWorld();
      reformWait = GetReformWait(world ? world->GetCurrentTime() : 0);
    }
  } else if (phase == kPhaseReforming) {
    if (AngleTo(formation, d) > kBackToTurning) {
      phase = kPhaseTurning;
    } else {
      reformWait -= elapsed;
      if (reformWait < 0 || formation->GetReadyFraction() >= kReadyToMarch) phase = kPhaseMoving;
    }
  } else if (phase == kPhaseMoving) {
    if (formation->TurnTowards(d, dt) >= kBackToTurning)
      phase = kPhaseTurning;
    else
      formation->StepTowards(formation->controller.commandTransform.position, dt);
  }
}

TFormationMoveParams TFormationTurnAndMoveState::GetMoveParams(TCharacterE* member) {
  TFormationMoveParams params = Params(MoveSpeed(), 1.5f, -1.0f);
  if (phase == kPhaseTurning) {
    // The speed at which the member's slot swings while the block turns on
    // the spot.
    const int32_t index = formation->GetMemberIndex(member);
    float offset = 0.0f;
    if (index >= 0 && index < static_cast<int32_t>(formation->slotOffsets.size())) {
      const TEVector3& o = formation->slotOffsets[static_cast<size_t>(index)];
      offset = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
    }
    const TFormationR* kind = formation->GetFormationResource();
    // Arc speed is radius times turn rate, here reduced to 80%. A slot 2 m from the origin at
    // 1.0472 rad/s gives 2 * 1.0472 * 0.8, about 1.68 m/s; a member without a slot gets 0.
    params.speed = offset * (kind ? kind->turnSpeed : 0.0f) * 0.8f;
    params.speedFactor = 1.0f;
  } else if (formation->moraleState == TTroopFormation::kMoraleNormal) {
    // Covers re-forming as well as moving. With normal morale a move speed of 2 becomes 3; in
    // other morale states it stays 2.
    params.speed = 1.5f * MoveSpeed();
  }
  return params;
}

// --- TurnAndCharge -----------------------------------------------------------

void TFormationTurnAndChargeState::Enter(uint32_t previousId) {
  TFormationTurnAndMoveState::Enter(previousId);
  chargeStarted = 0;
}

void TFormationTurnAndChargeState::UpdateState(int64_t elapsed) {
  TFormationTurnAndMoveState::UpdateState(elapsed);
  if (phase == kPhaseMoving && !chargeStarted) {
    // Set once per entry, so falling back to turning and moving again does not pick the charge
    // multimedia a second time.
    chargeStarted = 1;
    formation->SelectChargeMultimedia();
  }
}

TFormationMoveParams TFormationTurnAndChargeState::GetMoveParams(TCharacterE* member) {
  TFormationMoveParams params = TFormationTurnAndMoveState::GetMoveParams(member);
  if (phase == kPhaseMoving) params.speed = ChargeSpeed();
  return params;
}

int64_t TFormationTurnAndChargeState::GetReformWait(int64_t now) {
  // Waits until 1.5 s after the family change, but at least 0.5 s. A change at 10.0 s seen at 10.4
  // s leaves 1.1 s; seen at 11.2 s, the remaining 0.3 s is raised to 0.5 s.
  const int64_t wait = formation->familyChangeTime + kAfterFamilyChange - now;
  return wait < kLeastWait ? kLeastWait : wait;
}

// --- Charge, Teleport, ChargeTeleport, StandAndFight -------------------------

void TFormationChargeState::Enter(uint32_t previousId) {
  (void)previousId;
  ResetDistance();
  formation->SelectChargeMultimedia();
}

void TFormationChargeState::UpdateState(int64_t elapsed) {
  formation->StepTowards(formation->controller.commandTransform.position, Seconds(elapsed));
}

void TFormationTeleportState::UpdateState(int64_t elapsed) {
  (void)elapsed;
  const TKZTransform& target = formation->controller.commandTransform;
  const TKZTransform& at = formation->worldTransform;
  // Exact comparison is enough because the target was copied over on arrival. Without this test
  // the revision would rise and a view would be queued on each tick.
  if (target.position.x == at.position.x && target.position.y == at.position.y &&
      target.position.z == at.position.z && target.rotation.x == at.rotation.x && target.rotation.y == at.rotation.y &&
      target.rotation.z == at.rotation.z && target.rotation.w == at.rotation.w)
    return;
  formation->SetNode(formation->controller.commandNode);
  formation->SetWorldTransform(target, true);
  ++formation->revision;
  formation->QueueEntityView();
}

void TFormationChargeTeleportState::Enter(uint32_t previousId) {
  (void)previousId;
  ResetDistance();
  formation->SelectChargeMultimedia();
}

void TFormationStandAndFightState::Enter(uint32_t previousId) {
  (void)previousId;
  ResetDistance();
  formation->ApplyMemberModifiers();
}

void TFormationStandAndFightState::Exit(uint32_t nextId) {
  TFormationState::Exit(nextId);
  // Repeats the call made on entry, since this is the one state here whose KeepsRanks answers
  // false and leaving it changes that answer's source.
  formation->ApplyMemberModifiers();
}
