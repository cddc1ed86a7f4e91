// The player control's handlers that act on the acting character: the move
// (stopping, stepping while facing, walking, running, turning on the spot),
// the action and the spin attack, aim mode, and the character's per-tick
// upkeep (the reference direction, scripted movement, idle animations, send
// facing, slides and falls, the minimap reveal).
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/Player.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kStrikeAction = 0x464416;
constexpr uint32_t kTurnOldAction = 0x464410;
constexpr uint32_t kGestureAction = 0x464476;
constexpr uint32_t kMultiBoltSkillAction = 0x464461;
constexpr uint32_t kSlideBehavior = 0x464330;
// The step kind of a move while no spell names one.
constexpr int32_t kPlainStepKind = 15;
constexpr int32_t kImageAimStarted = 0x207C;
constexpr int32_t kImageAimEnded = 0x207D;
constexpr int32_t kImageAimTarget = 0x207E;
// How far the minimap reveal lets the character go before it reveals again.
constexpr float kRevealStep = 2.0f;

PlayerForcedSlideQuery g_forcedSlideQuery = nullptr;
PlayerMinimapReveal g_minimapReveal = nullptr;

float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

bool IsZero(const TEVector2& v) { return v.x == 0.0f && v.y == 0.0f; }

// The horizontal forward axis (0, 0, 1) turned by the rotation.
TEVector2 FacingOf(const TEQuaternion& q) {
  return {2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
}

bool HasForcedBehavior(const TCharacterE* character) { return character->behaviorManager.forced.GetCount() > 0; }

// The character's own behaviour of the class, queued unless it already
// runs, waits in the queue or is forced.
void QueueOwnBehavior(TCharacterE* character, uint32_t classId) {
  TCBehaviorManager& manager = character->behaviorManager;
  TCBehavior* behavior = manager.FindLastBehavior(classId);
  if (!behavior || manager.IsRunningOrQueued(behavior)) return;
  for (int32_t i = 0; i < manager.forced.GetCount(); ++i)
    if (manager.forced.GetItem(i) == behavior) return;
  manager.QueueBehavior(behavior);
}

// Seconds from a resource with a spread: value + uniform [-spread/2,
// spread/2], as microseconds (the simulation thread's generator draws).
int64_t DrawIdleTime(float seconds, float spread) {
  const float drawn = Finite(seconds) + RandomRangeFloat(-0.5f * Finite(spread), 0.5f * Finite(spread));
  int64_t out = 0;
  SecondsToMicroseconds(drawn, &out);
  return out;
}

}  // namespace

void SetPlayerForcedSlideQuery(PlayerForcedSlideQuery query) { g_forcedSlideQuery = query; }
void SetPlayerMinimapReveal(PlayerMinimapReveal reveal) { g_minimapReveal = reveal; }
VT_HOOK("SetPlayerForcedSlideQuery", g_forcedSlideQuery != nullptr)
VT_HOOK("SetPlayerMinimapReveal", g_minimapReveal != nullptr)

void TPlayerControl::PostImage(int32_t code, const void* data, int32_t size) {
  if (player) player->SendImageCommand(code, data, size);
}

// ---------------------------------------------------------------------------
// Moves, strikes and the spin attack.

bool TPlayerControl::CanStartAction() const {
  TCharacterE* acting = GetActingCharacter();
  if (lastActionId == -1 || !acting) return true;
  TActionEntity* running = acting->actionControl.GetCurrentAction();
  if (!running || !running->IsKindOf(kStrikeAction)) return true;
  // A strike queues the next action within "Strike queue time" of the
  // moment it may be cut short (its duration up to there).
  int64_t queueTime = 0;
  if (!SecondsToMicroseconds(controlSettings ? controlSettings->strikeQueueTime : 0.2f, &queueTime)) queueTime = 0;
  const int64_t interrupt = running->GetDuration();
  if (interrupt < 0) return false;
  const int64_t left = running->startTime + interrupt - acting->localTime;
  return (left > 0 ? left : 0) <= queueTime;
}

bool TPlayerControl::MoveDrivesActingCharacter() const {
  const TCharacterE* acting = GetActingCharacter();
  if (!acting) return false;
  // The move it started last runs on (a new one would stop it at once).
  if (lastActionId >= 0 && acting->actionControl.IsActionPending(lastActionId)) return false;
  return !HasForcedBehavior(acting);
}

void TPlayerControl::ExecuteMove(float x, float z, float strength) {
  // Values from outside that are no numbers act as 0 on every station.
  x = Finite(x);
  z = Finite(z);
  strength = Finite(strength);
  if (strength < 0.0001f) x = z = 0.0f;
  Move(x, z, strength, spellManager.IsBusy() ? spellManager.GetMoveKind() : kPlainStepKind);
}

void TPlayerControl::Move(float x, float z, float strength, int32_t stepKind) {
  TCharacterE* acting = GetActingCharacter();
  if (!acting) return;
  if ((x == 0.0f && z == 0.0f) || !CanStartAction() || moveBlockCount > 0) {
    StopOrTurn(acting);
    return;
  }
  idleTime = 0;
  if (focusLocked || sendFacingActive) {
    StepWhileFacing(acting, x, z);
    return;
  }
  const float turnZone = controlSettings ? controlSettings->stickTurnZone : 0.4f;
  const float walkZone = controlSettings ? controlSettings->stickWalkZone : 0.4f;
  if (acting->actionControl.IsCurrentActionOfClass(kMultiBoltSkillAction)) {
    MoveInDirection({x, 0.0f, z}, acting, strength);
  } else if (strength > turnZone || IsMoving(acting)) {
    const TCharacterR* own = acting->GetCharacterResource();
    TCDirectionMoveDescription description;
    description.direction = {x, 0.0f, z};
    description.distance = 3.0f;
    if (spellManager.IsBusy()) {
      description.moveKind = stepKind;
      if (own) description.speed = own->walkSpeed;
    } else {
      const bool run = strength > turnZone + walkZone;
      description.moveKind = run ? 2 : 1;
      if (own) description.speed = run ? own->runSpeed : own->walkSpeed;
    }
    lastActionId = acting->StartDirectionMove(description);
  } else {
    // A slow push while standing turns the character on the spot.
    lastActionId = QueueTurn(acting, x, z);
  }
  if (strength > 0.1f) {
    const float dot = x * turnInput.x + z * turnInput.y;
    if (!(!IsZero(turnInput) && dot <= 0.0f && strength <= 0.4f)) turnInput = {x, z};
  }
}

bool TPlayerControl::IsMoving(const TCharacterE* character) {
  return character->moveTrack.Count() > 0 || character->motion.currentSpeed != 0.0f;
}

int32_t TPlayerControl::QueueTurn(TCharacterE* character, float x, float z) {
  TCStrikeTurnRequest request;
  InitStrikeTurnRequest(&request);
  request.direction = {x, 0.0f, z};
  request.speedFactor = 1.0f;
  return character->QueueTurnAction(request);
}

void TPlayerControl::StopOrTurn(TCharacterE* acting) {
  // A character standing still with nothing to carry on (no heading to
  // move along, or a turn or gesture of its own) is left alone.
  const bool heading =
      acting->motion.mode == kMotionHeading && (acting->motion.headingX != 0.0f || acting->motion.headingZ != 0.0f);
  const bool turningOrGesturing = acting->actionControl.HasActionOfClass(kTurnOldAction) ||
                                  acting->actionControl.HasActionOfClass(kGestureAction);
  if (!IsMoving(acting) && (!heading || turningOrGesturing)) return;
  if (!IsZero(turnInput))
    QueueTurn(acting, turnInput.x, turnInput.y);
  else
    acting->InterruptMovement();
  turnInput = {0.0f, 0.0f};
}

void TPlayerControl::StepWhileFacing(TCharacterE* acting, float x, float z) {
  TCStepDescription description;
  description.direction = {x, 0.0f, z};
  description.distance = 3.0f;
  // Facing the focus target, else, while sending without one, the send's
  // direction.
  if (!FocusTargetCentre(&description.facePoint) && sendFacingActive && !focusTarget) {
    const TEVector3 here = acting->GetWorldTransform().position;
    const TEVector2 ahead = GetReferenceDirection();
    description.facePoint = {here.x + ahead.x, here.y, here.z + ahead.y};
  }
  lastActionId = acting->StartStep(description);
  turnInput = {0.0f, 0.0f};
}

bool TPlayerControl::FocusTargetCentre(TEVector3* out) const {
  auto* target = focusTarget.As<TKZEntity>();
  if (!target || !target->IsKindOf(TKZLocalEntity::kClassId)) return false;
  auto* local = static_cast<TKZLocalEntity*>(target);
  const TEVector3 centre = local->GetEntityBoundingSphere().centre;
  *out = std::isfinite(centre.x) ? centre : local->GetWorldTransform().position;
  return true;
}

void TPlayerControl::ExecuteAction(float x, float z, bool release) {
  TCharacterE* acting = GetActingCharacter();
  if (release || !acting) return;
  if (CanStartAction()) {
    TStrikeRequest request;
    InitStrikeRequest(&request);
    request.direction = {Finite(x), 0.0f, Finite(z)};
    lastActionId = acting->Strike(request, nullptr);
    DestroyStrikeInfo(&request);
  }
  lastStrikeTime = Now();
}

void TPlayerControl::ExecuteSpinAttack() {
  constexpr int32_t kSpinStrike = 17;
  TCharacterE* acting = GetActingCharacter();
  if (!acting || spellManager.IsBusy() || HasForcedBehavior(acting)) {
    lastActionId = -1;
    return;
  }
  TStrikeRequest request;
  InitStrikeRequest(&request);
  request.kind = kSpinStrike;
  lastActionId = acting->Strike(request, nullptr);
  DestroyStrikeInfo(&request);
}

// ---------------------------------------------------------------------------
// Aim mode.

void TPlayerControl::EnterAimMode(const TAimCameraSettings& settings, float turnRate) {
  controlMode = kModeAiming;
  aimTurnRate = Finite(turnRate);
  TAimCameraMessage message;
  message.camera = settings;
  TCharacterE* acting = GetActingCharacter();
  message.characterId = acting ? acting->id : -1;
  message.boneOwnerId = settings.bone != -1 && acting ? acting->id : -1;
  PostImage(kImageAimStarted, &message, sizeof message);
}

void TPlayerControl::LeaveAimMode() {
  controlMode = kModeNormal;
  const int32_t none = 0;
  PostImage(kImageAimEnded, &none, sizeof none);
}

void TPlayerControl::SetAimTarget(TCharacterE* character, int32_t aimValue) {
  const int32_t message[2] = {character ? character->id : -1, character ? aimValue : -1};
  PostImage(kImageAimTarget, message, sizeof message);
}

void TPlayerControl::ExecuteAim(float x, float z, float magnitude, float turn) {
  TCharacterE* acting = GetActingCharacter();
  if (!acting) return;
  x = Finite(x);
  z = Finite(z);
  magnitude = Finite(magnitude);
  turn = Finite(turn);
  if (magnitude > 0.00001f) {
    // The stick's direction in the character's facing frame: up is ahead.
    const TEVector2 ahead = FacingOf(acting->GetWorldTransform().rotation);
    const float length = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y);
    const TEVector2 f = length > 1e-6f ? TEVector2{ahead.x / length, ahead.y / length} : TEVector2{0.0f, 1.0f};
    TCStepDescription step;
    step.direction = {f.x * z + f.y * x, 0.0f, f.y * z - f.x * x};
    step.motionValues[0] = magnitude;
    if (!FocusTargetCentre(&step.facePoint)) {
      const TEVector3 here = acting->GetWorldTransform().position;
      step.facePoint = {here.x + 10.0f * f.x, here.y, here.z + 10.0f * f.y};
    }
    lastActionId = acting->StartStep(step);
  }
  if (std::fabs(turn) > 0.00001f) {
    TKZWorld* world = GetWorld();
    const float seconds = world ? static_cast<float>(static_cast<double>(world->GetTickDuration()) * 0.000001) : 0.0f;
    const float angle = -(seconds * aimTurnRate * turn);
    if (std::isfinite(angle) && angle != 0.0f) {
      TEQuaternion turned = acting->GetLayerTransform().rotation;
      QuaternionRotateY(&turned, angle);
      acting->SetLayerRotation(turned);
    }
  }
}

// ---------------------------------------------------------------------------
// The per-tick upkeep.

void TPlayerControl::RefreshReferenceDirection() {
  if (inputDeviceType == 0) {
    useCameraHeading = 1;
    return;
  }
  TCharacterE* acting = GetActingCharacter();
  if (acting && (IsMoving(acting) || acting->IsTurning())) useCameraHeading = 0;
  else if (sweepStrength == 0.0f) useCameraHeading = 1;
}

void TPlayerControl::UpdateScriptedMovement() {
  TCharacterE* acting = GetActingCharacter();
  if (!acting || HasForcedBehavior(acting) || !acting->scriptedMove) return;
  QueueOwnBehavior(acting, kScriptedMovementBehaviorClassId);
}

const TAvatarR* TPlayerControl::GetAvatarResource() const {
  const TCharacterR* own = avatar_ ? avatar_->GetCharacterResource() : nullptr;
  return own && own->IsKindOf(TAvatarR::kClassId) ? static_cast<const TAvatarR*>(own) : nullptr;
}

void TPlayerControl::DrawIdleTimes() {
  idleActionId = -1;
  idleState = 0;
  const TAvatarR* own = GetAvatarResource();
  // Without the avatar's timing no idle ever starts.
  idleThreshold = own ? DrawIdleTime(own->idleInitialTime, own->idleInitialSpread) : INT64_MAX;
  idleInterval = own ? DrawIdleTime(own->idleRepeatDelay, own->idleRepeatSpread) : INT64_MAX;
}

void TPlayerControl::UpdateIdleAnimations(int64_t elapsed) {
  if (!avatar_) return;
  if (idleThreshold == -1) DrawIdleTimes();
  if (idleTime <= idleThreshold) {
    if (idleThresholdPassed) DrawIdleTimes();
    idleThresholdPassed = 0;
    return;
  }
  idleThresholdPassed = 1;
  if (idleState == 2) {
    if (idleInterval > 0) idleInterval -= elapsed;
    if (idleInterval <= 0) idleState = 0;
  } else if (idleState == 0 && !HasForcedBehavior(avatar_)) {
    const TAvatarR* own = GetAvatarResource();
    idleInterval = own ? DrawIdleTime(own->idleRepeatDelay, own->idleRepeatSpread) : INT64_MAX;
    // 0 (busy) and -1 (no idle) start nothing: a later tick tries again.
    const int32_t id = avatar_->PlayAnimationAction(2, nullptr);
    if (id > 0) {
      idleActionId = id;
      idleState = 1;
    }
  }
}

void TPlayerControl::UpdateSendFacing(int64_t elapsed) {
  if (!sendFacingActive) return;
  if (elapsed > sendFacingRemaining) {
    sendFacingRemaining = 0;
    sendFacingActive = 0;
  } else {
    sendFacingRemaining -= elapsed;
  }
}

void TPlayerControl::UpdateSlidesAndFalls() {
  TCharacterE* acting = GetActingCharacter();
  if (!acting) return;
  TCBehaviorManager& manager = acting->behaviorManager;
  if (manager.forced.GetCount() > 0) {
    TEObject* head = manager.forced.GetItem(0);
    if (!head || !head->IsKindOf(kScriptedMovementBehaviorClassId)) return;
  }
  if (g_forcedSlideQuery && g_forcedSlideQuery(acting)) {
    QueueOwnBehavior(acting, kSlideBehavior);
  } else if (acting->stateFlags & TCharacterE::kStateFalling) {
    QueueOwnBehavior(acting, TFallB::kClassId);
  }
}

void TPlayerControl::UpdateMinimapReveal() {
  TCharacterE* acting = GetActingCharacter();
  if (!acting) return;
  const TEVector3 here = acting->GetWorldTransform().position;
  const float dx = here.x - revealPosition.x, dy = here.y - revealPosition.y, dz = here.z - revealPosition.z;
  if (!(dx * dx + dy * dy + dz * dz > kRevealStep * kRevealStep)) return;
  revealPosition = here;
  if (g_minimapReveal) g_minimapReveal(player, acting, here);
}
