/*
 * Takes a character out of reach of a threat: it finds a spot, walks there and turns back to its
 * first facing. SetState does the work of entering and leaving each state, and finding runs to its
 * end inside that call, passing straight on to moving or to failure. Update drives the walk only,
 * and HandleEvent closes the turn. The chosen spot is published on the character, where group
 * members running the same search read it and may settle beside it.
 */
#include "game/Behaviors/Reactions/SmartAvoidBehavior.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Reactions/FleeBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Movement/JumpTargeting.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr float kInfinity = __builtin_huge_valf();

bool IsFinitePoint(const TEVector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

float SquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// ">= 0.0": 0 or less stores 0.
float NonNegative(float value) { return value > 0.0f ? value : 0.0f; }

// The queue counts as well as the running behaviour, because a member about to avoid will not stay
// where it stands.
bool IsAvoiding(TCharacterE* member) {
  const TCBehaviorManager& manager = member->behaviorManager;
  const auto avoiding = [](const TCBehavior* b) {
    return b && (b->IsKindOf(TAvoidB::kClassId) || b->IsKindOf(TSmartAvoidB::kClassId));
  };
  if (avoiding(manager.GetRunning())) return true;
  for (int32_t i = 0; i < manager.GetQueueCount(); ++i)
    if (avoiding(manager.GetQueueEntry(i).behavior.As<TCBehavior>())) return true;
  return false;
}

}  // namespace

bool IsHeldByCarrier(TCharacterE* character) {
  if (!character) return false;
  const TCBehavior* running = character->behaviorManager.GetRunning();
  return IsHeldBySubduedBehavior(running);
}

// ---- The resource ---------------------------------------------------------------------

void TSmartAvoidBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(avoidDistance, 10.0f, 30);
  stream->SerializeFloatDefault(minSearchRadius, 0.0f, 31);
  stream->SerializeFloatDefault(maxSearchRadius, 10.0f, 32);
  // The integer field goes through a bool for the stream and comes back as exactly 0 or 1.
  bool highDetail = highDetailTouchRange != 0;
  stream->SerializeBoolDefault(highDetail, true, 33);
  highDetailTouchRange = highDetail ? 1 : 0;
  stream->SerializeFloatDefault(maxMoveDuration, 2.5f, 34);
  stream->SerializeFloatDefault(escapeDestinationRadius, 1.0f, 35);
  stream->SerializeIntDefault(moveMode, 2, 36);
  stream->SerializeFloatDefault(clusteringSearchRadius, 5.0f, 37);
  stream->SerializeFloatDefault(clusteringSpacingRadius, 0.5f, 38);
  stream->SerializeFloatDefault(clusteringIgnoreDuration, 3.0f, 39);
  stream->SerializeFloatDefault(turnSpeedMultiplier, 1.0f, 40);
  stream->SerializeIntDefault(avoidType, 0, 41);
  stream->SerializeFloatDefault(jumpNodeSearchRadius, 2.0f, 42);
}

// The minimum pulls the maximum up with it: with 0 and 10 stored, setting the minimum to 12 leaves
// both at 12.
void TSmartAvoidBR::SetMinSearchRadius(float value) {
  minSearchRadius = NonNegative(value);
  if (minSearchRadius > maxSearchRadius) maxSearchRadius = minSearchRadius;
}

// The mirror case: with a minimum of 5, setting the maximum to 3 brings the minimum down to 3.
// Both setters thus keep the minimum at or below the maximum.
void TSmartAvoidBR::SetMaxSearchRadius(float value) {
  maxSearchRadius = NonNegative(value);
  if (maxSearchRadius < minSearchRadius) minSearchRadius = maxSearchRadius;
}

void TSmartAvoidBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The answer writes the raw value into the field, so the clamp follows afterwards, and only when
  // this property was the one being set; a read leaves the field alone.
  const auto clamped = [&](const char* name, const char* description, float* field) {
    answer.Float(name, description, field);
    if (answer.IsSetOf(name)) *field = NonNegative(*field);
  };
  clamped("Avoid Distance (>= 0.0) (m)", "When an enemy comes this close the behavior will kick-in.", &avoidDistance);
  {
    static const char* const kName = "Min. Search Radius (>= 0.0f) (m)";
    float held = minSearchRadius;
    answer.Float(kName,
                 "If we fail to find a safe spot outside this radius then the behavior will abort (and maybe let "
                 "melee take over?)",
                 &minSearchRadius);
    if (answer.IsSetOf(kName)) {
      // The raw value is taken back out of the field and passed through the setter, so that the
      // other radius follows when the two would cross.
      const float written = minSearchRadius;
      minSearchRadius = held;
      SetMinSearchRadius(written);
    }
  }
  {
    static const char* const kName = "Max. Search Radius (>= 0.0f) (m)";
    float held = maxSearchRadius;
    answer.Float(kName, "Try to find a safe spot within this radius.", &maxSearchRadius);
    if (answer.IsSetOf(kName)) {
      const float written = maxSearchRadius;
      maxSearchRadius = held;
      SetMaxSearchRadius(written);
    }
  }
  clamped("Ideal Jump Pos. Node Search Radius (>= 0.0) (m)",
          "While the behavior is searching for valid escape positions it will scan the world at regular intervals "
          "around the character. When we need to find matching nodes for these points then we will use this search "
          "radius. You may need to increase it if the character is walking around hills and slopes for example. But "
          "be careful because the performance penalties become larger!",
          &jumpNodeSearchRadius);
  answer.Bool("Use High Detail Touch Range",
              "If set to true then we'll use high-detail touch range computation that is more expensive.",
              &highDetailTouchRange);
  clamped("Max. Move Duration (>= 0.0) (s)",
          "The maximum amount of time the behavior should try to move the character before aborting. This will allow "
          "other behaviors to run and will automatically restart the behavior so that it can anticipate dynamically "
          "on enemy movement.",
          &maxMoveDuration);
  clamped("Escape Destination Radius (>= 0.0) (m)",
          "The radius in which to search for accessible nodes around a destination escape position in the world.",
          &escapeDestinationRadius);
  answer.Enum("Move Mode", "Which move mode use when moving to the escape position.", kPropertyTypeMoveMode,
              &moveMode);
  clamped("Group Clustering Search Radius (0.0 = disabled) (> 0.0) (m)",
          "We will first look within this radius for group members that have found a safe-spot so that we can use "
          "that spot as well.",
          &clusteringSearchRadius);
  clamped("Group Clustering Spacing Radius (>= 0.0) (m)",
          "When sharing safe-spots between group members, we need to apply a bit of spacing between the characters.",
          &clusteringSpacingRadius);
  clamped("Group Clustering Character Ignore Duration (>= 0.0) (s)",
          "How long a character should be ignored when it was being follow previously due to the clustering effect. "
          "This setting is used to prevent 'dead-locks' whereby characters keep targeting eachother to walk towards. "
          "Normally this situation is avoid by using a large enough minimum search radius. So this property only "
          "serves as a backup mechanism.",
          &clusteringIgnoreDuration);
  {
    static const char* const kName = "Turn Speed Multiplier (> 0.0)";
    answer.Float(kName, "After the character has run towards its safe-spot it will turn around again to face a "
                        "possible enemy.",
                 &turnSpeedMultiplier);
    // Written as a negation so that NaN is caught too; the floor of 0.001 keeps the turn's speed
    // factor above zero.
    if (answer.IsSetOf(kName) && !(turnSpeedMultiplier > 0.001f)) turnSpeedMultiplier = 0.001f;
  }
  answer.Enum("Avoid Type", "Defines what the behavior is trying to avoid", kPropertyTypeAvoidType, &avoidType);
}

void TSmartAvoidBR::CreateBehavior(TERef& out) { TECreateObject<TSmartAvoidB>(out); }

// ---- The behaviour --------------------------------------------------------------------

TSmartAvoidB::TSmartAvoidB() { ResetMembers(); }

// The hold on a published spot is a separate count that the reference does not give back, so it
// must be released here even if Stop never ran.
TSmartAvoidB::~TSmartAvoidB() { ReleaseSafeSpot(); }

const TSmartAvoidBR* TSmartAvoidB::GetSmartAvoidResource() const {
  return resource && resource->IsKindOf(TSmartAvoidBR::kClassId) ? static_cast<const TSmartAvoidBR*>(resource)
                                                                   : nullptr;
}

// Shared by the constructor and Stop. An infinite position and a default node stand for no
// destination, which IssueMoveOrder checks before it gives an order. Clearing noRepeatUntil also
// lifts any wait set by CanStart.
void TSmartAvoidB::ResetMembers() {
  avoidState = kNone;
  actionId = -1;
  failed = 0;
  escapeNode = TKZNode{};
  escapePosition = {kInfinity, kInfinity, kInfinity};
  moveTimer = 0;
  needsMove = 0;
  repathTimer = 0;
  ReleaseSafeSpot();
  startFacing = {0.0f, 0.0f, 1.0f};
  noRepeatUntil = 0;
}

// Gives up this behaviour's hold and reference only. The record stays on the character until the
// next publication replaces it.
void TSmartAvoidB::ReleaseSafeSpot() {
  if (auto* spot = safeSpot.As<TCSmartAvoidSafePosInfo>())
    if (spot->holdCount > 0) --spot->holdCount;
  safeSpot.ReleaseRef();
}

void TSmartAvoidB::PublishSafeSpot(const TKZNode& node, bool ownSearch) {
  // The earlier spot is let go first; otherwise its hold would be lost when safeSpot is
  // overwritten below.
  ReleaseSafeSpot();
  character->safePosInfo.Adopt(new TCSmartAvoidSafePosInfo());
  auto* spot = character->safePosInfo.As<TCSmartAvoidSafePosInfo>();
  spot->node[0] = node.x;
  spot->node[1] = node.z;
  spot->node[2] = node.layer;
  // Marks a spot the character found itself. A spot taken over from a member gets 0, and
  // FindClusterSpot passes over such a spot while its owner is remembered, which keeps two members
  // from following each other in turn.
  spot->valid = ownSearch ? 1 : 0;
  ++spot->holdCount;
  safeSpot = spot;
}

bool TSmartAvoidB::IsApplicable() {
  if (!character || GetCurrentTime() < noRepeatUntil || IsHeldByCarrier(character)) return false;
  const TSmartAvoidBR* own = GetSmartAvoidResource();
  // With avoid type 0, or without a resource, a hostile must be near. Other types skip this test
  // and leave the decision to the threat scan in CanStart.
  if ((!own || own->avoidType == 0) && !character->IsHostileNearby()) return false;
  return true;
}

// Looks only at the characters among the interaction manager's partners and stops at the first one
// close enough, so it tells that there is a threat but not which is nearest.
bool TSmartAvoidB::IsThreatInRange() {
  const TSmartAvoidBR* own = GetSmartAvoidResource();
  if (!own || !character) return false;
  const TEVector3 here = character->GetWorldTransform().position;
  for (const auto& partner : character->interactionManager.partners) {
    auto* other = partner.entity.As<TKZEntity>();
    if (!other || other == character || !other->IsKindOf(TCharacterE::kClassId)) continue;
    auto* enemy = static_cast<TCharacterE*>(other);
    TGroupE* group = enemy->GetGroup();
    // With avoid type 1 a member of a player group counts whatever its hostility; for the other
    // types only a hostility of 2 toward this character does.
    const bool counts = (own->avoidType == 1 && group && group->IsPlayerGroup()) ||
                        enemy->GetHostility(character) == 2;
    if (!counts) continue;
    float distance = -1.0f;
    TEVector3 closest;
    if (own->highDetailTouchRange && enemy->GetClosestPoint(here, &closest, &distance) >= 0) {
      distance = distance > 0.0f ? distance : 0.0f;
    } else {
      // Used when high detail is off or gives no answer: centre distance less the enemy's touch
      // range. At 12 m with a touch range of 3 m this is 9, which is inside an avoid distance of
      // 10.
      distance = std::sqrt(SquaredDistance(here, enemy->GetWorldTransform().position)) - enemy->GetTouchRange();
      // An overlap gives a negative distance, which becomes 0; the negated test sends NaN to 0 as
      // well, so it counts as close.
      if (!(distance > 0.0f)) distance = 0.0f;
    }
    if (distance <= own->avoidDistance) return true;
  }
  return false;
}

// The two refusals wait in different ways. A failed condition sets the behaviour's delay, while a
// missing threat sets noRepeatUntil, which makes IsApplicable refuse and so spares the partner
// scan until the time has passed.
bool TSmartAvoidB::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  if (IsThreatInRange()) return true;
  noRepeatUntil = AddMicrosecondsSaturated(GetCurrentTime(), kNoThreatHold);
  return false;
}

int32_t TSmartAvoidB::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  if (!character) return -1;
  // Taken before the character moves, since the turn at the end goes back to this facing.
  startFacing = QuaternionAxisZ(character->GetWorldTransform().rotation);
  // The whole search runs inside this call. A search that finds nothing still lets Start return 0;
  // the failure shows in the finished flag and in failed.
  if (avoidState != kFinding) SetState(kFinding);
  return 0;
}

void TSmartAvoidB::Stop() {
  // Has to come before ResetMembers, which forgets the action id.
  if (actionId >= 0 && character) character->QueueInterruptAction();
  ResetMembers();
  TCBehavior::Stop();
}

void TSmartAvoidB::EndFailed() {
  flags |= kFlagFinished;
  failed = 1;
  // Going through SetState, not just assigning the state, interrupts a walk or turn that is still
  // under way.
  SetState(kDone);
}

void TSmartAvoidB::RequestStop(TCBehavior* next) {
  if (flags & (kFlagStopRequested | kFlagFinished)) return;
  // Finding and turning can be cut off at once. A walk goes on after the request until Update
  // finds a gap between two stretches, and then ends with the turn.
  if (avoidState == kFinding || avoidState == kTurning) EndFailed();
  TCBehavior::RequestStop(next);
}

// Picks the nearest group member, or the spot that member has published, and aims slightly short
// of it. It leaves the escape fields untouched when it returns false, so SearchOwnSpot can follow.
bool TSmartAvoidB::FindClusterSpot() {
  const TSmartAvoidBR* own = GetSmartAvoidResource();
  TGroupE* group = character->GetGroup();
  TKZWorld* world = character->GetEntityWorld();
  if (!own || !group || !world || !(own->clusteringSearchRadius > 0.0f)) return false;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  const TEVector3 here = character->GetWorldTransform().position;
  // Distances are compared as squares: with a minimum of 2 and a clustering radius of 5 the limits
  // are 4 and 25, so a member 3 m away (9) fits and one 1 m away (1) is too near.
  const float lowest = own->minSearchRadius * own->minSearchRadius;
  const float highest = own->clusteringSearchRadius * own->clusteringSearchRadius;
  TCharacterE* winner = nullptr;
  TKZNode winnerNode;
  TEVector3 winnerPosition = {kInfinity, kInfinity, kInfinity};
  float best = kInfinity;
  const TKZEntityList& members = group->members.members;
  for (int32_t i = 0; i < members.GetCount(); ++i) {
    TKZEntity* entity = members.GetEntity(i);
    if (!entity || entity == character || !entity->IsKindOf(TCharacterE::kClassId)) continue;
    auto* member = static_cast<TCharacterE*>(entity);
    const auto* spot = member->safePosInfo.As<TCSmartAvoidSafePosInfo>();
    const bool ignored = character->IsEntityRemembered(member);
    TKZNode node;
    // A published spot stands for where the member is going, so it is used in place of the
    // member's present node. Only a member without one is judged by where it stands, and then not
    // if it is itself avoiding.
    if (spot) {
      if (!spot->valid && ignored) continue;
      node = {spot->node[0], spot->node[1], spot->node[2]};
    } else {
      if (ignored || IsAvoiding(member) || (IsHeldByCarrier(member) && !member->IsAlive())) continue;
      node = member->GetNode();
    }
    // The horizontal part alone bounds the distance from below: a node
    // already too far or no nearer skips its height lookup.
    float nodeX = 0.0f, nodeZ = 0.0f;
    if (node.layer >= 0 && node.layer < TKZNodeManager::kFirstWalkPlaneLayer &&
        nodes.GetNodeXZ(node, &nodeX, &nodeZ) == 0) {
      const float flat = (here.x - nodeX) * (here.x - nodeX) + (here.z - nodeZ) * (here.z - nodeZ);
      if (flat > highest || !(flat < best)) continue;
    }
    TEVector3 at;
    if (nodes.GetNodePosition(node, &at) < 0) continue;
    const float d = SquaredDistance(here, at);
    if (d < lowest || d > highest || !(d < best)) continue;
    best = d;
    winner = member;
    winnerNode = node;
    winnerPosition = at;
  }
  if (!winner) return false;
  // The follower forgets whom it followed for a while (the clustering
  // ignore list is the character's remembered entities).
  character->RememberEntity(winner, own->clusteringIgnoreDuration);
  TEVector3 toward = {here.x - winnerPosition.x, here.y - winnerPosition.y, here.z - winnerPosition.z};
  const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y + toward.z * toward.z);
  // At distance zero there is no direction; the vector stays zero and the query is made at the
  // winner's position.
  if (length > 0.0f) toward = {toward.x / length, toward.y / length, toward.z / length};
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  // The point lies on the line back to this character: with the winner 4 m away and a spacing of
  // 0.5, it is 3.5 m from here.
  query.point = {winnerPosition.x + toward.x * own->clusteringSpacingRadius,
                 winnerPosition.y + toward.y * own->clusteringSpacingRadius,
                 winnerPosition.z + toward.z * own->clusteringSpacingRadius};
  query.radius = kClusterNodeRadius;
  query.character = character;
  TKZNode goal;
  // If no node is found around the spaced point, the winner's own node is taken and the spacing is
  // given up.
  if (nodes.SearchNearestNode(query, &goal) < 0 || goal.layer == -1) goal = winnerNode;
  TEVector3 goalPosition;
  if (nodes.GetNodePosition(goal, &goalPosition) < 0 || !IsFinitePoint(goalPosition)) return false;
  PublishSafeSpot(goal, false);
  escapeNode = goal;
  escapePosition = goalPosition;
  return true;
}

bool TSmartAvoidB::SearchOwnSpot() {
  const TSmartAvoidBR* own = GetSmartAvoidResource();
  if (!own) return false;
  TERef targeting;
  targeting.Adopt(new TCJumpTargetingE());
  auto* search = targeting.As<TCJumpTargetingE>();
  if (search->Init(character->GetEntityWorld(), character) < 0) return false;
  TCJumpRequest request;
  // Avoid types other than 0 and 1 give kind 0, which is refused below before any search is made.
  request.kind = own->avoidType == 0 ? TCJumpRequest::kAvoid
                 : own->avoidType == 1 ? TCJumpRequest::kAvoidPlayers
                                       : 0;
  request.minDistance = own->minSearchRadius;
  request.maxDistance = own->maxSearchRadius;
  request.reservedFlag = 0;
  request.maxJumpableHeight = -1.0f;
  request.ignoreDisabledWayPoints = 1;
  request.ignoreHomeWayPoint = 0;
  request.nodeObstructionTest = 1;
  request.prioritySet = nullptr;
  request.nodeSearchRadius = own->jumpNodeSearchRadius;
  TCJumpDestination destination;
  destination.Init();
  if (request.kind == 0 || search->FindJumpDestination(request, &destination) < 0 || !destination.valid) return false;
  escapeNode = destination.node;
  escapePosition = destination.position;
  PublishSafeSpot(destination.node, true);
  return true;
}

// Leaves the old state first and then enters the new one, so the checks on avoidState must stay
// above the assignment. Entering can call SetState again, from finding to moving or by EndFailed
// to done; those branches return straight after it, so the nested state stands.
void TSmartAvoidB::SetState(int32_t state) {
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  // A walk the controller still has under way is stopped here, whichever state comes next.
  if (avoidState == kMoving && controller && GetMovementStatus(controller) == 0) {
    ResetMovementToIdle(controller);
    character->QueueInterruptAction();
  }
  if (avoidState == kTurning && actionId >= 0 && character) {
    character->QueueInterruptAction();
    // Forgotten at once, so that the end event of the interrupted turn no longer matches in
    // HandleEvent.
    actionId = -1;
  }
  avoidState = state;
  switch (state) {
    case kFinding:
      escapeNode = TKZNode{};
      escapePosition = {kInfinity, kInfinity, kInfinity};
      // The group is tried first, and the character's own search runs only when no member offers a
      // spot. Without a resource both return false and the behaviour fails.
      if (!FindClusterSpot() && !SearchOwnSpot()) {
        EndFailed();
        return;
      }
      SetState(kMoving);
      return;
    case kMoving: {
      const TSmartAvoidBR* own = GetSmartAvoidResource();
      // Without a resource the time is 0, and the next Update goes straight to the turn.
      moveTimer = own ? MicrosecondsFromSeconds(own->maxMoveDuration) : 0;
      if (controller) {
        controller->pathRetries.retries = 0;
        controller->pathRetries.delay = 0.0f;
        InitMovementController(controller);
        controller->pathRetries.retries = 1;
        controller->pathRetries.delay = 0.25f;
      }
      // Entering the state gives no order; the flag leaves that to Update, which also repeats it
      // when needed.
      needsMove = 1;
      return;
    }
    case kTurning: {
      const TSmartAvoidBR* own = GetSmartAvoidResource();
      TCStrikeTurnRequest request;
      InitStrikeTurnRequest(&request);
      request.direction = startFacing;
      request.speedFactor = own ? own->turnSpeedMultiplier : 1.0f;
      actionId = character->QueueTurnAction(request);
      if (actionId < 0) {
        // Reset before EndFailed, so that leaving the turning state does not interrupt a turn that
        // never began.
        actionId = -1;
        EndFailed();
      }
      return;
    }
    default:
      return;
  }
}

int32_t TSmartAvoidB::IssueMoveOrder() {
  TMovementController* controller = character->GetMovementController();
  // Set before any of the returns, so a refused order also waits a full interval before Update
  // tries again.
  repathTimer = kRepathInterval;
  needsMove = 0;
  if (!controller) return -1;
  if (GetMovementStatus(controller) == 0) {
    ResetMovementToIdle(controller);
    character->QueueInterruptAction();
  }
  // Catches the cleared values left by ResetMembers and by entering kFinding.
  if (escapeNode.layer == -1 || !IsFinitePoint(escapePosition)) return -1;
  const TSmartAvoidBR* own = GetSmartAvoidResource();
  controller->search.moveKind = own ? own->moveMode : 2;
  controller->direct.moveKind = own ? own->moveMode : 2;
  if (SetMovementDestinationByPosition(controller, escapePosition, own ? own->escapeDestinationRadius : 1.0f,
                                       &escapeNode) < 0)
    return -1;
  SetMovementFlags(controller, 14u, 0x70u);
  return 0;
}

void TSmartAvoidB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  if (avoidState != kMoving || !character) return;
  TMovementController* controller = character->GetMovementController();
  const bool moving = controller && GetMovementStatus(controller) == 0;
  // Between stretches: no action of the controller's current state runs.
  const auto betweenStretches = [&] {
    const TMovementControllerState* current = controller ? controller->Current() : nullptr;
    return !current || current->actionId < 0;
  };
  const bool incapacitated = character->IsDead() || character->effects.FindExact(TCSubdueDE::kClassId);
  // Three things end the walk: being dead or subdued, a requested stop, and the move time running
  // out.
  if (incapacitated || (flags & kFlagStopRequested) || moveTimer <= 0) {
    // A stop or an expired timer lets the current stretch finish first; only an incapacitated
    // character is halted in the middle of one.
    if (moving && !incapacitated && !betweenStretches()) return;
    if (moving) {
      ResetMovementToIdle(controller);
      character->QueueInterruptAction();
    }
    // An incapacitated character skips the turn and fails; in the other cases it turns back to its
    // first facing before finishing.
    if (incapacitated)
      EndFailed();
    else
      SetState(kTurning);
    return;
  }
  // Both timers count microseconds down to 0 and not below: 2.5 s is 2500000, and an update of
  // 100000 leaves 2400000. A move time that reaches 0 here takes effect at the next update, since
  // its test lies above.
  moveTimer = moveTimer > elapsed ? moveTimer - elapsed : 0;
  repathTimer = repathTimer > elapsed ? repathTimer - elapsed : 0;
  // With no order pending, a walk under way is left alone. One that has ended either arrived,
  // which leads to the turn, or stopped short, which asks for a new order.
  if (!needsMove) {
    if (moving) return;
    if (controller && controller->arrived) {
      SetState(kTurning);
      return;
    }
    needsMove = 1;
  }
  // A new order waits for the repath interval and does not cut into a running stretch. A refused
  // one sets the flag again, so attempts go on at that interval until the move time is over.
  if (needsMove && repathTimer <= 0 && (!moving || betweenStretches()))
    if (IssueMoveOrder() < 0) needsMove = 1;
}

int32_t TSmartAvoidB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // actionId holds only the turn's id, so the ends of walking actions are ignored here and Update
  // learns of them from the controller.
  if (actionId < 0 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    // Cleared before EndFailed, which would otherwise queue an interrupt for an action that has
    // already ended.
    actionId = -1;
    if (avoidState == kTurning) EndFailed();
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    actionId = -1;
    // A completed turn counts as success only if no stop was requested; after a request the
    // behaviour still finishes, but with failed set.
    if (!(flags & kFlagStopRequested)) {
      if (avoidState == kTurning) {
        flags |= kFlagFinished;
        avoidState = kDone;
      }
    } else {
      flags |= kFlagFinished;
      failed = 1;
      avoidState = kDone;
    }
  }
  return event.kind;
}
