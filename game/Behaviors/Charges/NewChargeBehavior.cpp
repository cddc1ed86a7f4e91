/*
 * Picks a victim, turns the character toward it and launches one charge action. CanStart fills
 * target, Start enters the turning state, and each Update in that state either steers a little
 * further or calls LaunchCharge. The turn ends when the victim is nearly ahead, when the turn
 * limit is passed or when the victim is lost; in all three cases the charge is still tried. The
 * end of the charge action, a refused action or a stop request sets the finished flag, and Stop
 * resets the state and the action id.
 */
#include "game/Behaviors/Charges/NewChargeBehavior.h"

#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/World/KZWorld.h"

namespace {


float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The vector with its vertical part dropped, made unit (zero stays zero).
TEVector3 Flat(TEVector3 v) {
  // Y is the vertical axis, so the result is a heading on the ground; the length test avoids a
  // division by zero for a purely vertical vector.
  v.y = 0.0f;
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  if (length > 0.0f) {
    v.x /= length;
    v.z /= length;
  }
  return v;
}

void StorePositive(float* field) {
  // The negated test also turns NaN into 0, since NaN fails every ordered comparison; a plain
  // "less than 0" would let it through.
  if (!(*field > 0.0f)) *field = 0.0f;
}

}  // namespace

void TNewChargeBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(maxRange, 15.0f, 30);
  stream->SerializeFloatDefault(maxTurnAngle, 3.1415927f, 32);
  stream->SerializeFloatDefault(startAngle, 0.19634955f, 33);
  stream->SerializeEmbedded(&targetPriorities, this, 34);
}

void TNewChargeBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Max Range", "Get max distance for choosing a charge target", &maxRange);
  if (answer.IsSetOf("Max Range")) StorePositive(&maxRange);
  answer.Float("Max Turn Angle",
               "Get max angle that we can turn towards our target before we give up and charge anyway",
               &maxTurnAngle);
  if (answer.IsSetOf("Max Turn Angle")) StorePositive(&maxTurnAngle);
  answer.Float("Start Angle", "Angle between charger and target before charge will start", &startAngle);
  if (answer.IsSetOf("Start Angle")) StorePositive(&startAngle);
  answer.Member("Target Priorities", "Priorities to use for choosing targets", kPropertyTypeSettingsLink,
                &targetPriorities);
}

void TNewChargeBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

void TNewChargeBR::ReleaseLinks() {
  targetPriorities.Unresolve();
  TCBehaviorResource::ReleaseLinks();
}

void TNewChargeBR::CreateBehavior(TERef& out) { TECreateObject<TNewChargeBE>(out); }

TNewChargeBE::TNewChargeBE() { InitHostilityLink(&hostilityLink); }

TNewChargeBE::~TNewChargeBE() {
  ClearMoveTarget(&target);
  DestroyHostilityLink(&hostilityLink);
}

const TNewChargeBR* TNewChargeBE::Own() const {
  return resource && resource->IsKindOf(TNewChargeBR::kClassId) ? static_cast<const TNewChargeBR*>(resource)
                                                                : nullptr;
}

bool TNewChargeBE::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  // A running behaviour must keep its victim, and the search below starts by clearing target.
  if (flags & kFlagRunning) return true;
  if (FindNewChargeTarget()) return true;
  ArmActivateDelay();
  return false;
}

bool TNewChargeBE::FindNewChargeTarget() {
  ClearMoveTarget(&target);
  if (!character) return false;
  // A forced target wins outright: range, cone, hostility and priorities are not consulted for it.
  if (character->forcedTarget.entity.Get()) {
    target.entity = character->forcedTarget.entity;
    target.node = character->forcedTarget.node;
    target.x = character->forcedTarget.x;
    target.y = character->forcedTarget.y;
    target.z = character->forcedTarget.z;
    return true;
  }
  const TNewChargeBR* own = Own();
  TKZWorld* world = character->GetEntityWorld();
  if (!own || !world) return false;
  const float range = own->maxRange;
  const TEVector3 here = character->GetWorldTransform().position;
  // The characters within the range, in the octree's order.
  std::vector<TCharacterE*> found;
  TKZEOctreeHandler handler;
  handler.user = &found;
  // The lambda captures nothing, so the list reaches it through user. It only collects characters;
  // the filtering and scoring follow once the visit is over.
  handler.callback = [](TKZLocalEntity* entity, void* user, bool*) {
    if (entity->IsCharacter()) static_cast<std::vector<TCharacterE*>*>(user)->push_back(static_cast<TCharacterE*>(entity));
  };
  world->GetEntityManager().GetEntityOctree().VisitSphere(TRESphere{here, range}, handler);
  const TEVector3 forward = QuaternionAxisZ(character->GetWorldTransform().rotation);
  // Cosine falls as the angle grows, so a dot product above this value means the victim lies
  // inside the cone. A limit of π/2 gives about 0 and admits the front half; the default of π
  // gives -1 and admits nearly every direction.
  const float cone = std::cos(own->maxTurnAngle);
  const TTargetPrioritySet* priorities = own->targetPriorities.GetSet();
  float best = 0.0f;
  for (TCharacterE* q : found) {
    if (q == character || !q->IsAlive() || character->GetHostility(q) != 2) continue;
    const TEVector3 p = q->GetWorldTransform().position;
    const TEVector3 d = {p.x - here.x, p.y - here.y, p.z - here.z};
    const float dist = std::sqrt(Dot(d, d));
    // A character at exactly the same position has no direction, and dividing by its distance
    // would spoil the cone test.
    if (!(dist > 0.0f)) continue;
    const TEVector3 unit = {d.x / dist, d.y / dist, d.z / dist};
    if (!(Dot(unit, forward) > cone) || !(dist < range)) continue;
    // Nearer is better, scaled by priority. With a range of 15, a victim at 5 scores 10 and one at
    // 12 scores 3, but a priority of 4 lifts the second to 12 and it wins. A score of 0 is never
    // chosen, and on a tie the first one found stays.
    float score = range - dist;
    if (priorities) score *= priorities->GetPriority(q);
    if (score > best) {
      best = score;
      SetMoveTargetEntity(q, &target);
    }
  }
  return target.entity.Get() != nullptr;
}

int32_t TNewChargeBE::Start(TCharacterE* owner) {
  // The base start comes first; if it fails, neither the hostility link nor the charge state is
  // touched.
  if (TCBehavior::Start(owner) < 0) return -1;
  SetHostilityLinkOwner(&hostilityLink, character);
  BeginChargeTurn();
  return 0;
}

void TNewChargeBE::Stop() {
  TCBehavior::Stop();
  ClearHostilityLink(&hostilityLink);
  chargeState = kIdle;
  actionId = -1;
}

void TNewChargeBE::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

void TNewChargeBE::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (chargeState == kTurning) TurnTowardChargeTarget();
}

int32_t TNewChargeBE::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
             chargeState == kCharging && actionId != -1 && event.actionId == actionId) {
    // Only the end of the charge action itself finishes the run; failure and success count alike.
    flags |= kFlagFinished;
  }
  return event.kind;
}

void TNewChargeBE::BeginChargeTurn() {
  chargeState = kTurning;
  // The heading is kept flat because it is compared with the flattened facing on each turning
  // tick.
  startFacing = character ? Flat(QuaternionAxisZ(character->GetWorldTransform().rotation))
                          : TEVector3{0.0f, 0.0f, 0.0f};
  turnedAngle = 0.0f;
}

void TNewChargeBE::TurnTowardChargeTarget() {
  const TNewChargeBR* own = Own();
  auto* victim = target.entity.As<TKZEntity>();
  // A victim that vanished during the turn does not cancel the run: the charge is launched with
  // whatever target still holds.
  if (!character || !own || !victim || !victim->IsKindOf(TKZLocalEntity::kClassId)) {
    LaunchCharge();
    return;
  }
  const TEVector3 here = character->GetWorldTransform().position;
  const TEVector3 there = static_cast<TKZLocalEntity*>(victim)->GetWorldTransform().position;
  const TEVector3 f = Flat(QuaternionAxisZ(character->GetWorldTransform().rotation));
  const TEVector3 t = Flat({there.x - here.x, there.y - here.y, there.z - here.z});
  // Both vectors are flat, so a height difference does not count. The default start angle of
  // 0.19634955 is π/16, about 11 degrees to either side.
  if (ClampedAcos(Dot(t, f)) < own->startAngle) {
    LaunchCharge();
    return;
  }
  // The whole deviation from the facing at the turn's start, every tick.
  turnedAngle += ClampedAcos(Dot(startFacing, f));
  // The sum grows faster than the turn itself: ticks at 0.1, 0.2 and 0.3 rad from the starting
  // heading add up to 0.6. Passing the limit launches the charge from the present facing.
  if (turnedAngle > own->maxTurnAngle) {
    LaunchCharge();
    return;
  }
  MoveInDirection(t, character, 1.0f);
}

void TNewChargeBE::LaunchCharge() {
  TCLocation at;
  at.entity = target.entity;
  at.node = target.node;
  at.position = {target.x, target.y, target.z};
  actionId = character ? character->StartCharge(GetActionSelection(), at) : -1;
  // A refused charge ends the run through the finished flag. The hostility link gets its target
  // and the state becomes kCharging only once an action has been accepted.
  if (actionId < 0) {
    actionId = -1;
    RequestStop(nullptr);
    return;
  }
  SetHostilityLinkTarget(target.entity.As<TKZEntity>(), &hostilityLink);
  chargeState = kCharging;
}
