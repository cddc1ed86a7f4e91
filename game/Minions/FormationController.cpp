/*
 * Decides each tick what a formation should do and in which shape, and leaves the answer in the
 * controller's command fields and requestedShapeCode. Tick runs a fixed list of modules in
 * priority order until one returns true; the others only adjust shared state, such as the
 * automatic target or the shape, for those after them. Orders live in the controller as a mode and
 * a target, and the module that serves an order also ends it. Script events are raised on the
 * owning formation when contact, targets or orders change.
 */
#include "game/Minions/FormationController.h"

#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

constexpr float kArrived = 0.25f;     // 0.5 m, squared
// Largest finite float: the start value for a minimum search, and the distance reported when none
// can be measured, so such a target reads as out of range.
constexpr float kBestStart = 3.3028235e38f;
constexpr float kControllerPi = 3.14159265f;

TKZLocalEntity* AsLocal(TKZEntity* entity) { return dynamic_cast<TKZLocalEntity*>(entity); }

TCharacterE* AsCharacter(TEObject* object) {
  return object && object->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(object) : nullptr;
}

// A living character of a side hostile to the group's.
bool IsEnemyOf(TGroupE* group, TEObject* candidate) {
  TCharacterE* character = AsCharacter(candidate);
  TSideE* own = group ? group->GetSide() : nullptr;
  // A group without a side has no enemies, and neither sideless nor dead characters count.
  // FindBestTarget relies on the character check here for its unchecked cast.
  if (!character || !own) return false;
  TSideE* side = character->GetSide();
  if (!side || side == own || !character->IsAlive()) return false;
  return own->relations.GetRelation(side->id) == TSideRelationList::kHostile;
}

}  // namespace

int32_t FormationShapeCode(int32_t shape) {
  switch (shape) {
    case kFormationShapeSquare: return kFormationShapeCodeBox;
    case kFormationShapeCircle: return kFormationShapeCodeCircle;
    case kFormationShapeWedge: return kFormationShapeCodeWedge;
    default: return kFormationShapeCodeNone;
  }
}

int32_t FormationTurtleCode(int32_t shape) {
  switch (shape) {
    case kFormationShapeSquare: return kFormationShapeCodeTurtleBox;
    case kFormationShapeCircle: return kFormationShapeCodeTurtleCircle;
    case kFormationShapeWedge: return kFormationShapeCodeTurtleWedge;
    default: return kFormationShapeCodeNone;
  }
}

// Characters are judged by being alive, other entities by being active; null counts as not alive,
// so callers may pass a lost target straight in.
bool FormationTargetAlive(TKZEntity* entity) {
  if (!entity) return false;
  if (TCharacterE* character = AsCharacter(entity)) return character->IsAlive();
  return entity->IsActive();
}

// --- The controller ----------------------------------------------------------

TFormationController::TFormationController() {
  // The order is the priority. Reset also casts entries 0 and 1 by position, so those two must
  // stay first. Turtling has to precede charging, which reads the shape it requested, and idle
  // must be last because it always ends the tick.
  modules.push_back(std::make_unique<TFormationBrokenModule>(this));
  modules.push_back(std::make_unique<TFormationFindEnemiesModule>(this));
  modules.push_back(std::make_unique<TFormationStopAndFightModule>(this));
  modules.push_back(std::make_unique<TFormationTurtlingModule>(this));
  modules.push_back(std::make_unique<TFormationChargeModule>(this));
  modules.push_back(std::make_unique<TFormationMoveToModule>(this));
  modules.push_back(std::make_unique<TFormationFollowModule>(this));
  modules.push_back(std::make_unique<TFormationPatrolModule>(this));
  modules.push_back(std::make_unique<TFormationIdleModule>(this));
}

TFormationController::~TFormationController() = default;

void TFormationController::Reset() {
  SetCommand(nullptr, nullptr, kFormationCommandIdle);
  autoTarget = nullptr;
  orderMode = kFormationOrderNone;
  orderTarget = nullptr;
  chargeMode = 0;
  turtlingMode = 1;
  shape = 1;
  requestedShapeCode = 1;
  autoCharge = 1;
  followDistance = 8.0f;
  chargeRange = 8.0f;
  stopAndFightProportion = 0.5f;
  // A brokenTime of -1 means no break is being waited out. The contact flag below is cleared
  // directly rather than through SetContact, so a reset raises no contact-lost event.
  static_cast<TFormationBrokenModule*>(modules[0].get())->brokenTime = -1;
  auto* find = static_cast<TFormationFindEnemiesModule*>(modules[1].get());
  find->contact = 0;
  find->lastScanTime = 0;
}

// A null resource keeps the current settings; only the proportion is then replaced. It is clamped
// to 0..1, so 1.4 becomes 1, and NaN becomes 0.
void TFormationController::Configure(const TFormationR* resource, float formationProportion) {
  if (resource) {
    chargeMode = resource->chargeMode;
    shape = resource->shape;
    turtlingMode = resource->turtlingMode;
    autoCharge = resource->autoCharge;
    followDistance = resource->followDistance;
    chargeRange = resource->chargeRange;
  }
  const float p = formationProportion;
  stopAndFightProportion = p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f;
}

void TFormationController::Tick(int64_t now) {
  // The shape starts afresh from the configured one each tick, so a turtle or wedge requested last
  // tick lasts only if a module asks for it again.
  requestedShapeCode = FormationShapeCode(shape);
  for (auto& module : modules)
    if (module->Run(now)) break;
}

void TFormationController::ClearOrder() {
  orderMode = kFormationOrderNone;
  orderTarget = nullptr;
}

void TFormationController::SetCommand(const TKZTransform* transform, const TKZNode* node, int32_t kind) {
  // Without a transform the command holds the world origin with no rotation, and without a node -1
  // in all three fields.
  commandTransform = transform ? *transform : TKZTransform{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  commandNode = node ? *node : TKZNode{-1, -1, -1};
  commandKind = kind;
}

void TFormationController::CommandAt(TKZEntity* target, int32_t kind) {
  TKZLocalEntity* local = AsLocal(target);
  if (!local) {
    SetCommand(nullptr, nullptr, kind);
    return;
  }
  const TKZNode node = local->GetNode();
  // The target's place is copied, not tracked, so modules chasing a moving target issue the
  // command again every tick.
  SetCommand(&local->worldTransform, &node, kind);
}

float TFormationController::DistanceSquaredTo(TKZEntity* entity) const {
  TKZLocalEntity* local = AsLocal(entity);
  if (!local || !owner) return kBestStart;
  const TEVector3& a = owner->worldTransform.position;
  const TEVector3& b = local->worldTransform.position;
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool TFormationController::IsReachable(TKZEntity* candidate, bool withSafeArea) {
  TKZLocalEntity* local = AsLocal(candidate);
  if (!local || !owner) return false;
  if (withSafeArea && !owner->IsInSafeArea(candidate)) return false;
  const TEVector3& from = owner->worldTransform.position;
  const TEVector3& to = local->worldTransform.position;
  TKZNodePlacement reached;
  // Tries the straight ground move to the candidate and accepts it only if it ends within 0.5 m,
  // ignoring height. A move stopped 0.4 m short passes (0.16 < 0.25); one stopped 0.6 m short
  // fails (0.36).
  if (owner->QueryMove(&reached, {to.x - from.x, 0.0f, to.z - from.z}) < 0) return false;
  TEVector3 end;
  GetPlacementWorldPosition(reached, &end);
  const float dx = end.x - to.x, dz = end.z - to.z;
  return dx * dx + dz * dz < kArrived;
}

// --- Modules -----------------------------------------------------------------

bool TFormationBrokenModule::Run(int64_t now) {
  TFormationE* formation = controller->owner;
  if (formation->moraleState == TTroopFormation::kMoraleBroken) {
    // Refreshed on every broken tick, so the reform wait counts from the last moment the formation
    // was broken, not the first.
    brokenTime = now;
    controller->SetCommand(nullptr, nullptr, kFormationCommandIdle);
    return true;
  }
  if (brokenTime < 0) return false;
  // Scales the wait to the unit of `now`: a wait of 5 lasts 5,000,000 of its steps. The hold ends
  // early once enough members are ready.
  const double wait = static_cast<double>(formation->waitForReformTime) * 1000000.0;
  if (formation->GetReadyFraction() < kReformedFraction && static_cast<double>(now - brokenTime) < wait) {
    controller->SetCommand(nullptr, nullptr, kFormationCommandHold);
    return true;
  }
  // Clearing the time makes the reformed event fire once per break. Returning false lets the later
  // modules choose a command in this same tick.
  brokenTime = -1;
  formation->scriptControl.Raise(TFormationSC::kReformedAfterBroken);
  return false;
}

bool TFormationFindEnemiesModule::Run(int64_t now) {
  TFormationE* formation = controller->owner;
  // Checked every tick, ahead of the scan interval, so a follow-and-charge order ends as soon as
  // its target is gone or cannot be reached.
  if (controller->orderMode == kFormationOrderFollowAndCharge &&
      !controller->IsReachable(controller->GetOrderTarget(), false)) {
    controller->ClearOrder();
    formation->scriptControl.Raise(TFormationSC::kFollowTargetLost);
  }
  if (!(now - lastScanTime > kScanInterval)) return false;
  lastScanTime = now;
  if (controller->autoCharge) {
    FindBestTarget();
  } else {
    // Without automatic charging no target may remain for the charge module, but enemy contact is
    // still reported.
    controller->autoTarget = nullptr;
    CheckContact();
  }
  return false;
}

void TFormationFindEnemiesModule::SetContact(bool value) {
  // Events mark changes only; repeated scans with the same result raise nothing.
  if (value == (contact != 0)) return;
  contact = value ? 1 : 0;
  controller->owner->scriptControl.Raise(value ? TFormationSC::kEnemyContact : TFormationSC::kEnemyContactLost);
}

void TFormationFindEnemiesModule::CheckContact() {
  TGroupE* group = controller->owner->group;
  bool found = false;
  if (group)
    for (const TGroupE::AlertEntry& alert : group->alerts)
      if (IsEnemyOf(group, alert.entity.Get())) {
        found = true;
        break;
      }
  SetContact(found);
}

void TFormationFindEnemiesModule::FindBestTarget() {
  TFormationE* formation = controller->owner;
  TKZEntity* current = controller->GetAutoTarget();
  // A living, reachable target is kept without scoring the others, so the formation does not
  // switch whenever another enemy comes closer. The lost event is raised only for a target that
  // lives but is out of reach; a dead one is replaced silently.
  if (current && FormationTargetAlive(current)) {
    if (controller->IsReachable(current, true)) {
      SetContact(true);
      return;
    }
    formation->scriptControl.Raise(TFormationSC::kAutoChargeTargetLost);
  }
  const int32_t code = controller->requestedShapeCode;
  const bool circle = code == kFormationShapeCodeCircle || code == kFormationShapeCodeTurtleCircle;
  const TEVector3 reference = circle ? formation->GetCentre() : formation->worldTransform.position;
  const TEVector3 heading = formation->GetHeading();
  TGroupE* group = formation->group;
  bool enemy = false;
  float best = kBestStart;
  TKZEntity* chosen = nullptr;
  if (group) {
    // The alerts are kept in entity-id order: the first of equal scores stays.
    const std::vector<TGroupE::AlertEntry> alerts = group->alerts;
    // The loop walks a copy, so a change to the group's alerts meanwhile cannot upset it.
    for (const TGroupE::AlertEntry& alert : alerts) {
      if (!IsEnemyOf(group, alert.entity.Get())) continue;
      enemy = true;
      auto* character = static_cast<TCharacterE*>(alert.entity.Get());
      const TEVector3& p = character->worldTransform.position;
      const TEVector3 to = {p.x - reference.x, p.y - reference.y, p.z - reference.z};
      const float D = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
      float score = D;
      // Outside a circle, enemies off the heading cost more: the distance counts once straight
      // ahead, 1.5 times to the side and twice behind. An enemy 18 m ahead (18) thus beats one 10
      // m behind (20). Zero distance skips the division.
      if (!circle && D > 0.0f) {
        float dot = (heading.x * to.x + heading.y * to.y + heading.z * to.z) / D;
        // Rounding can push the cosine slightly past 1, where acos would give NaN.
        dot = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
        score = (std::acos(dot) / kControllerPi + 1.0f) * D;
      }
      // The cheap comparison comes first, so the trial move is made only for candidates that would
      // win.
      if (score < best && controller->IsReachable(character, true)) {
        best = score;
        chosen = character;
      }
    }
  }
  controller->autoTarget = chosen;
  // Contact depends on any enemy among the alerts, even when none is reachable and the target
  // becomes null.
  SetContact(enemy);
}

bool TFormationStopAndFightModule::Run(int64_t now) {
  (void)now;
  TFormationE* formation = controller->owner;
  const int32_t count = formation->group ? formation->group->GetMemberCount() : 0;
  // An empty group never stands to fight, and the division below is kept from a zero count.
  if (count <= 0) return false;
  // With 10 members and a proportion of 0.5, five engaged members stop the formation and four do
  // not. A proportion of 0 is met even with nobody engaged.
  if (static_cast<float>(formation->engagedCount) / static_cast<float>(count) < controller->stopAndFightProportion)
    return false;
  controller->SetCommand(nullptr, nullptr, kFormationCommandStandAndFight);
  return true;
}

bool TFormationTurtlingModule::Run(int64_t now) {
  (void)now;
  TFormationE* formation = controller->owner;
  const TFormationR* kind = formation->GetFormationResource();
  // Automatic turtling needs the formation's resource for its hit threshold; the always mode does
  // not.
  const bool turtle = controller->turtlingMode == kFormationTurtlingAlways ||
                      (controller->turtlingMode == kFormationTurtlingAuto && kind &&
                       formation->rangedHits >= kind->hitsBeforeTurtling);
  // Only the shape changes here; the command is left to the modules after this one, which may
  // still replace the shape.
  if (turtle) controller->requestedShapeCode = FormationTurtleCode(controller->shape);
  return false;
}

bool TFormationChargeModule::Run(int64_t now) {
  (void)now;
  // An ordered target takes precedence over the automatic one. If it has died, the order is
  // dropped without an event and the automatic target is tried in the same tick.
  if (controller->orderMode == kFormationOrderFollowAndCharge) {
    if (TKZEntity* target = controller->GetOrderTarget(); FormationTargetAlive(target)) {
      ChargeAt(target);
      return true;
    }
    controller->ClearOrder();
  }
  if (TKZEntity* target = controller->GetAutoTarget(); target && FormationTargetAlive(target)) {
    ChargeAt(target);
    return true;
  }
  return false;
}

void TFormationChargeModule::ChargeAt(TKZEntity* target) {
  const float range = controller->chargeRange;
  // Beyond the range the formation only marches closer: with a range of 8, any squared distance
  // above 64.
  if (controller->DistanceSquaredTo(target) > range * range) {
    controller->CommandAt(target, kFormationCommandTurnAndMove);
    if (controller->chargeMode == kFormationChargeWedgeTurnAndCharge) {
      const int32_t code = controller->requestedShapeCode;
      // The wedge is taken up during the approach already, keeping the turtle variant if turtling
      // was requested.
      const bool turtle = code == kFormationShapeCodeTurtleBox || code == kFormationShapeCodeTurtleWedge ||
                          code == kFormationShapeCodeTurtleCircle;
      controller->requestedShapeCode = turtle ? kFormationShapeCodeTurtleWedge : kFormationShapeCodeWedge;
    }
    return;
  }
  switch (controller->chargeMode) {
    case kFormationChargeTurnAndCharge:
    case kFormationChargeWedgeTurnAndCharge: controller->CommandAt(target, kFormationCommandTurnAndCharge); break;
    case kFormationChargeJustCharge: controller->CommandAt(target, kFormationCommandCharge); break;
    case kFormationChargeTeleport:
      if (TKZLocalEntity* local = AsLocal(target)) {
        // The jump takes the target's position but keeps the formation's own rotation.
        TKZTransform jump = {local->worldTransform.position, controller->owner->worldTransform.rotation};
        const TKZNode node = local->GetNode();
        controller->SetCommand(&jump, &node, kFormationCommandChargeTeleport);
      }
      break;
    default: break;
  }
  // Within charge range the plain shape is requested, which overrides any turtle shape set earlier
  // in the tick.
  controller->requestedShapeCode = controller->chargeMode == kFormationChargeWedgeTurnAndCharge
                                       ? kFormationShapeCodeWedge
                                       : FormationShapeCode(controller->shape);
}

bool TFormationMoveToModule::Run(int64_t now) {
  (void)now;
  if (controller->orderMode != kFormationOrderMoveTo) return false;
  TKZEntity* target = controller->GetOrderTarget();
  // A missing target ends the order just as arrival within 0.5 m does. Returning false then lets a
  // later module set this tick's command.
  if (target && controller->DistanceSquaredTo(target) >= kArrived) {
    controller->CommandAt(target, kFormationCommandTurnAndMove);
    return true;
  }
  controller->ClearOrder();
  controller->owner->scriptControl.Raise(TFormationSC::kEndOfPathReached);
  return false;
}

bool TFormationFollowModule::Run(int64_t now) {
  (void)now;
  if (controller->orderMode != kFormationOrderFollow) return false;
  TKZEntity* target = controller->GetOrderTarget();
  if (FormationTargetAlive(target) && controller->owner->IsInSafeArea(target)) {
    const float follow = controller->followDistance;
    // Close enough means waiting, not ending the order: at a follow distance of 8, a target 7 m
    // away (49 < 64) leaves the formation idle until it moves off.
    if (controller->DistanceSquaredTo(target) < follow * follow)
      controller->SetCommand(nullptr, nullptr, kFormationCommandIdle);
    else
      controller->CommandAt(target, kFormationCommandTurnAndMove);
    return true;
  }
  // Reached when the target is null, dead or outside the safe area.
  controller->ClearOrder();
  controller->owner->scriptControl.Raise(TFormationSC::kFollowTargetLost);
  return false;
}

bool TFormationPatrolModule::Run(int64_t now) {
  (void)now;
  if (controller->orderMode != kFormationOrderPatrol) return false;
  TKZEntity* target = controller->GetOrderTarget();
  // On arrival the order moves on to the next open waypoint, at most one per tick. A target that
  // is no waypoint marker has no next one, so the patrol ends there.
  if (target && controller->DistanceSquaredTo(target) < kArrived) {
    auto* marker = dynamic_cast<TWaypointMarkerOE*>(target);
    TWaypointMarkerOE* next = marker ? marker->GetOpenNextWaypoint() : nullptr;
    if (!next) {
      controller->ClearOrder();
      controller->owner->scriptControl.Raise(TFormationSC::kEndOfPathReached);
      return false;
    }
    controller->SetOrderTarget(next);
    // Continuing with the new waypoint at once avoids an idle tick between two legs.
    target = next;
  }
  // A target lost on the way ends the patrol without the end-of-path event.
  if (!target) {
    controller->ClearOrder();
    return false;
  }
  controller->CommandAt(target, kFormationCommandTurnAndMove);
  return true;
}

bool TFormationIdleModule::Run(int64_t now) {
  (void)now;
  controller->SetCommand(nullptr, nullptr, kFormationCommandIdle);
  return true;
}
