/*
 * Picks an opponent among the character's interaction partners, turns towards it, starts a charge
 * action at it and, unless the resource ends the run after one charge, turns round to charge
 * again. Update drives the search and the turn made by steering; a turn or charge that runs as an
 * action advances through HandleEvent, matched by its id. The search, the turn and the charge
 * share one stored target, the hostility link and the charge state. Reset draws the range that the
 * search in Start measures candidates against, so it belongs before Start. The resource class
 * supplies the distances, angles and switches that steer these choices.
 */
#include "game/Behaviors/Charges/ChargeBehavior.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"

namespace chargebehavior {

constexpr const char* kChannel = "Charge";
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kInverseTwoPi = 0.15915494f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kThreeQuarterTurns = 4.712389f;

TEVector3 ForwardOf(TCharacterE* character) { return QuaternionAxisZ(character->GetWorldTransform().rotation); }

// The cast is unchecked, so the entity must be a TKZLocalEntity and not null.
TEVector3 PositionOf(TKZEntity* entity) {
  return static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
}

float ChargeDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The unit vector from the character to the entity; zero when they meet.
TEVector3 DirectionTo(TCharacterE* character, TKZEntity* entity) {
  const TEVector3 from = character->GetWorldTransform().position, to = PositionOf(entity);
  TEVector3 d = {to.x - from.x, to.y - from.y, to.z - from.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Entities at the same point would divide by zero here; the zero vector is kept instead, which
  // gives a dot product of 0 and so an angle of a quarter turn.
  if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
  return d;
}

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void Say(const char* text) { DebugChannelWrite(kChannel, text); }

}  // namespace chargebehavior

// ---------------------------------------------------------------------------
// The resource.

void TChargeBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(maxRange, 64.0f, 30);
  stream->SerializeFloatDefault(maxRangeDeviation, 5.0f, 31);
  stream->SerializeFloatDefault(chargeStartDistance, 15.0f, 41);
  stream->SerializeByteDefault(terminateAfterCharge, 0, 42);
  stream->SerializeEmbedded(&action, this, 43);
  stream->SerializeByteDefault(spawnSweepTasks, 1, 44);
  stream->SerializeFloatDefault(maxTurnAngle, -1.0f, 45);
  stream->SerializeByteDefault(attackImmuneTargets, 1, 46);
  stream->SerializeFloatDefault(startAngle, 0.1f, 47);
}

void TChargeBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Charge start distance",
               "Minimum distance at which a charge action can be started - within this range, no targets will be "
               "picked.",
               &chargeStartDistance);
  answer.Bool("Terminate after charge",
              "True, if the behavior needs to terminate after charge, thus overriding the 'one behavior'-principle "
              "of the target behavior.",
              &terminateAfterCharge);
  answer.Member("Action",
                "Link to the charge action that will be started when charging - if this is not set, one will be "
                "searched.",
                0x464094, &action);
  answer.Bool("Spawn sweep tasks while charging", "True, if sweep tasks can be spawned while charging.",
              &spawnSweepTasks);
  answer.Float("MaxRange (m)", "Maximum range at which a character can be charged at.", &maxRange);
  answer.Float("dMaxRange (+-)", "Maximum deviation for FMaxRange.", &maxRangeDeviation);
  answer.Float("Max angle to turn",
               "Maximum angle to turn while in turn mode, to prevent endless turning. (Radians, -1 to turn off).",
               &maxTurnAngle);
  answer.Bool("Attack Immune Targets",
              "If set to true then candidates that are actually immune to the damage that will be inflicted will "
              "still be targeted.",
              &attackImmuneTargets);
  answer.Float("Start Angle", "Angle at which the character starts the charge (Radians, default 0.1).", &startAngle);
}

void TChargeBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  // The action is looked up among the actions of this character kind, so without a kind the link
  // is left as it was.
  if (kind) action.Resolve(&kind->actionManager);
}

void TChargeBR::ReleaseLinks() {
  // The own link goes before the base's links, the reverse of the order in ResolveLinks.
  action.ReleaseLink();
  TCBehaviorResource::ReleaseLinks();
}

void TChargeBR::CreateBehavior(TERef& out) { TECreateObject<TChargeB>(out); }

// ---------------------------------------------------------------------------
// The behaviour.

TChargeB::TChargeB() { InitHostilityLink(&hostilityLink); }

TChargeB::~TChargeB() {
  DestroyHostilityLink(&hostilityLink);
  ClearMoveTarget(&chargeTarget);
}

// Answers null both without a resource and for a resource of another class, so callers check the
// result before reading a setting.
const TChargeBR* TChargeB::GetChargeResource() const {
  return resource && resource->IsKindOf(TChargeBR::kClassId) ? static_cast<const TChargeBR*>(resource) : nullptr;
}

void TChargeB::Reset(TCharacterE* owner) {
  TCBehavior::Reset(owner);
  chargeState = kSearching;
  hasCharged = 0;
  actionId = -1;
  const TChargeBR* own = GetChargeResource();
  // The simulation's generator: every station draws the same range.
  const float r = RandomUnit();
  // The deviation is the full width of the spread, half of it on each side: with 64 and 5, r = 0
  // gives 61.5, r = 0.5 gives 64 and r = 1 gives 66.5. The drawn range stays in force until the
  // next Reset.
  chargeRange = own ? own->maxRange - own->maxRangeDeviation * 0.5f + r * own->maxRangeDeviation : 0.0f;
}

int32_t TChargeB::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  stopping = 0;
  SetHostilityLinkOwner(&hostilityLink, character);
  // The link gets its owner before the search, because a successful search sets the link's target
  // straight away and begins the turn within this same call.
  SelectChargeTarget();
  return 0;
}

void TChargeB::Stop() {
  // A repeated call does nothing, so the script event is fired once per run. The mark is set
  // before the base and the script are called, so a nested Stop returns here and HandleEvent
  // ignores action events arriving meanwhile.
  if (stopping) return;
  stopping = 1;
  TCBehavior::Stop();
  if (character) character->FireScriptEvent(kScriptEventStopped, nullptr);
  ClearHostilityLink(&hostilityLink);
  actionId = -1;
}

// Sets the finished flag, after which Update does nothing, whatever state is passed; a failed
// action passes kSearching, yet no new search follows from Update while the flag stands.
void TChargeB::Finish(int32_t state) {
  flags |= kFlagFinished;
  chargeState = state;
}

void TChargeB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  chargebehavior::Say("Behavior: Terminate!");
  if (character) {
    // A charge is an action and has to be interrupted, while a turn has to give up its deformation
    // and motion. The state is read here because Finish overwrites it below.
    if (chargeState == kCharging) {
      character->QueueInterruptAction();
    } else if (chargeState == kTurning) {
      character->ReleaseActiveDeformation();
      ResetMotion(character, true);
    }
  }
  Finish(kTerminated);
}

void TChargeB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // Charging and turning by action need no work per update; their progress arrives in HandleEvent.
  if ((flags & kFlagFinished) || !character) return;
  if (chargeState == kSearching)
    SelectChargeTarget();
  else if (chargeState == kTurning && turningByMovement)
    UpdateTurn();
}

int32_t TChargeB::HandleEvent(const TCBehaviorEvent& event) {
  // The test for -1 matters because -1 means that no action is running: without it, an event
  // carrying -1 would match during a search or a steered turn. The event's kind is returned
  // unchanged on every path.
  if (stopping || event.actionId != actionId || actionId == -1) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    Finish(kSearching);
    actionId = -1;
    phase = kPhaseFailed;
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    if (chargeState == kTurning) {
      StartCharge();
    } else if (chargeState == kCharging) {
      const TChargeBR* own = GetChargeResource();
      if (own && own->terminateAfterCharge) {
        Finish(kTerminated);
        phase = kPhaseFailed;
      } else {
        chargebehavior::Say("Behavior: Start turn!");
        // The target is not searched for again here, so the next charge goes for the same one as
        // long as the turn action starts.
        BeginTurn(kTurnByAction);
      }
    }
  }
  return event.kind;
}

bool TChargeB::StartChase() {
  // A failed condition sets a delay and leaves the charge state alone; a met one returns to
  // searching, so a later Update picks the target.
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  chargebehavior::Say("Behavior: Start chase!");
  hasCharged = 0;
  chargeState = kSearching;
  return true;
}

void TChargeB::SelectChargeTarget() {
  FindChargeTarget(&chargeTarget);
  auto* entity = chargeTarget.entity.As<TKZEntity>();
  // An entity that is not active is still accepted when the target holds a set x coordinate. When
  // both tests fail the state stays at searching, and Update tries again unless the run is
  // finished.
  if (entity && (entity->IsActive() || chargeTarget.x != kMoveTargetUnset)) {
    SetHostilityLinkTarget(entity, &hostilityLink);
    chargebehavior::Say("Behavior: Start turn!");
    BeginTurn(kTurnByMovement);
    return;
  }
  chargeState = kSearching;
  phase = kPhaseFailed;
}

void TChargeB::FindChargeTarget(TMoveTarget* out) {
  TKZEntity* best = nullptr;
  if (character) {
    // Starting at 0 with a strict comparison means that a candidate scoring 0, such as one out of
    // range, is never chosen, and that the earlier of two equal scores wins.
    float bestScore = 0.0f;
    for (const auto& partner : character->interactionManager.partners) {
      auto* entity = partner.entity.As<TKZEntity>();
      if (!entity || !entity->IsCharacter()) continue;
      // Entities on the character's failure list are passed over, so the search does not return to
      // them while they are listed.
      if (FindFailure(&character->behaviorManager.failures, entity) >= 0) continue;
      if (!IsValidChargeTarget(static_cast<TCharacterE*>(entity))) continue;
      const float score = GetChargeTargetScore(entity);
      if (score > bestScore) {
        bestScore = score;
        best = entity;
      }
    }
  }
  // The previous target is read before the result is written, since both may be the same object.
  // In that case, as when SelectChargeTarget calls, the change is not logged.
  TKZEntity* previous = chargeTarget.entity.As<TKZEntity>();
  if (out != &chargeTarget && best != previous) {
    if (previous) {
      // The name is an argument: a resource name holding '%' prints as it is.
      const TKZEntityResource* kind = previous->GetResource();
      DebugChannelPrintf(chargebehavior::kChannel, "Different target: %s", 3, kind ? kind->GetName().CStr() : "");
    } else {
      chargebehavior::Say("No valid target");
    }
  }
  if (best)
    SetMoveTargetEntity(best, out);
  else
    ClearMoveTarget(out);
}

// Checks the near limit but not the far one, which GetChargeTargetScore applies by answering 0.
// With a start distance of 15, a candidate at 14.9 is refused and one at exactly 15 passes.
bool TChargeB::IsValidChargeTarget(TCharacterE* candidate) {
  const TChargeBR* own = GetChargeResource();
  if (!character || !candidate || !own) return false;
  const float d = chargebehavior::ChargeDistance(character->GetWorldTransform().position,
                                                 candidate->GetWorldTransform().position);
  if (d < own->chargeStartDistance) return false;
  if (!character->CanTarget(candidate, own->attackImmuneTargets != 0)) return false;
  return candidate->IsAlive();
}

float TChargeB::GetAngleToTarget(TKZEntity* entity) {
  if (!character || !entity) return 0.0f;
  const float dot = chargebehavior::Dot(chargebehavior::DirectionTo(character, entity),
                                        chargebehavior::ForwardOf(character));
  float angle;
  // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos would
  // give NaN.
  if (dot > 1.0f)
    angle = 0.0f;
  else if (dot < -1.0f)
    angle = chargebehavior::kPi;
  else
    angle = std::acos(dot);
  if (dot < 0.0f) angle = chargebehavior::kTwoPi - angle;
  return angle;
}

float TChargeB::GetChargeTargetScore(TKZEntity* entity) {
  // A range of 0 or less (a resource made new) reaches nobody.
  if (!character || !entity || !entity->IsCharacter() || !(chargeRange > 0.0f)) return 0.0f;
  const float d =
      chargebehavior::ChargeDistance(character->GetWorldTransform().position, chargebehavior::PositionOf(entity));
  if (d > chargeRange) return 0.0f;
  const float a = GetAngleToTarget(entity);
  // The first term reduces to d / chargeRange, so a farther target scores higher, but direction
  // weighs four times as much. With a range of 60, a target 30 away straight ahead gets 0.5 * 0.2
  // + 1 * 0.8 = 0.9, and one at the same distance directly behind (angle pi) gets 0.1 + 0.4 = 0.5.
  return (1.0f - (chargeRange - d) / chargeRange) * 0.2f + (1.0f - a * chargebehavior::kInverseTwoPi) * 0.8f;
}

// Turns either by a queued action, whose end HandleEvent reports, or by steering, which UpdateTurn
// follows. Without a target the direction is straight backwards, so the character turns round.
void TChargeB::BeginTurn(int32_t mode) {
  if (!character) return;
  auto* target = chargeTarget.entity.As<TKZEntity>();
  TEVector3 direction;
  if (target) {
    direction = chargebehavior::DirectionTo(character, target);
  } else {
    const TEVector3 forward = chargebehavior::ForwardOf(character);
    direction = {-forward.x, -forward.y, -forward.z};
  }
  if (mode == kTurnByAction) {
    TCStrikeTurnRequest request;
    InitStrikeTurnRequest(&request);
    request.direction = direction;
    request.speedFactor = 1.0f;
    request.oldStyle = 1;
    actionId = character->QueueTurnAction(request);
    turningByMovement = 0;
    // If no action could be queued the state falls back to searching, and the next Update looks
    // for a target afresh.
    chargeState = actionId != -1 ? kTurning : kSearching;
    return;
  }
  MoveInDirection(direction, character, 1.0f);
  turningByMovement = 1;
  chargeState = kTurning;
  // A steered turn has no action, so the id is cleared to keep events of an earlier action from
  // being taken for its end.
  actionId = -1;
  initialTargetAngle = GetAngleToTarget(target);
  turnedAngle = 0.0f;
  lastForward = chargebehavior::ForwardOf(character);
}

bool TChargeB::UpdateTurn() {
  const TChargeBR* own = GetChargeResource();
  if (!character || !own) return false;
  const TEVector3 forward = chargebehavior::ForwardOf(character);
  float c = chargebehavior::Dot(lastForward, forward);
  // Keeps acos within its domain; a NaN would stay in turnedAngle for the rest of the turn.
  c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
  // Adds the unsigned angle between successive headings, so swaying 0.2 left and 0.2 right counts
  // as 0.4 towards the limit.
  if (std::fabs(c) > 0.00001f) turnedAngle += std::acos(c);
  // A negative limit switches the check off. Passing the limit counts as facing, so the charge can
  // begin although the target is not yet ahead.
  const bool exceeded = own->maxTurnAngle >= 0.0f && own->maxTurnAngle < turnedAngle;
  lastForward = forward;
  auto* target = chargeTarget.entity.As<TKZEntity>();
  const float a = GetAngleToTarget(target);
  const bool facing = exceeded || a < own->startAngle ||
                      (initialTargetAngle > chargebehavior::kThreeQuarterTurns && a < chargebehavior::kQuarterTurn) ||
                      (initialTargetAngle < chargebehavior::kQuarterTurn && a > chargebehavior::kThreeQuarterTurns);
  if (facing) {
    const float d = target ? chargebehavior::ChargeDistance(character->GetWorldTransform().position,
                                                            chargebehavior::PositionOf(target))
                           : 0.0f;
    // The first charge of a run starts at any distance, even if the target came closer during the
    // turn. After a charge, a target nearer than the start distance keeps the character steering
    // instead.
    if (d >= own->chargeStartDistance || !hasCharged) {
      // The steered motion is released before the charge begins, so the two do not both drive the
      // character.
      character->ReleaseActiveDeformation();
      ResetMotion(character, true);
      BeginCharge();
      return true;
    }
  }
  // The target may move, so the direction is renewed on each update that does not begin the
  // charge.
  if (target) MoveInDirection(chargebehavior::DirectionTo(character, target), character, 1.0f);
  return false;
}

void TChargeB::StartCharge() {
  if (!character) return;
  chargebehavior::Say("Behavior: Start charge!");
  auto* target = chargeTarget.entity.As<TKZEntity>();
  SetHostilityLinkTarget(target, &hostilityLink);
  TCChargeMoveRequest request;
  request.target.entity = chargeTarget.entity;
  request.target.node = chargeTarget.node;
  request.target.position = {chargeTarget.x, chargeTarget.y, chargeTarget.z};
  const TChargeBR* own = GetChargeResource();
  request.resource = own ? own->action.action : nullptr;
  actionId = character->StartChargeMove(request);
  // The state and hasCharged change only when an action really started, so a refused request does
  // not count as a charge in UpdateTurn's distance test.
  if (actionId != -1) {
    hasCharged = 1;
    chargeState = kCharging;
  }
}
