/*
 * Sends a character on a stroll to a random reachable node around its home, then optionally plays
 * idles there. CanStart comes first, as its call to PlanMove chooses the destination that Start
 * and StartMove turn into a move action. The id of the walk, and later of the current idle, sits
 * in moveActionId; HandleEvent passes the ending of that action to the completion or failure
 * method, and phase tells walk from idle. The distances, move mode and idle settings are read from
 * the resource.
 */
#include "game/Behaviors/Core/MoveBehavior.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/System/CombatSettings.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZWorld.h"

namespace {

// Metres as a step count: NaN 0, saturating at the ends of the int range.
int32_t StepsFromMetres(float metres) {
  // The tests precede the cast because converting a NaN or an out-of-range float to an integer is
  // undefined in C++. The cast cuts toward zero, so 7.9 gives 7.
  if (std::isnan(metres)) return 0;
  if (metres >= 2147483647.0f) return INT32_MAX;
  if (metres <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(metres);
}

// How close to a player's character a stroll may end: the behaviour
// settings of the character kind's pack, else their default.
float AvoidDistance(TCharacterE* character) {
  const TBehaviorRS* settings = FindBehaviorSettings(character->GetCharacterResource());
  return settings ? settings->npcAvoidBlockDistance : TBehaviorRS().npcAvoidBlockDistance;
}

// Whether a character a player controls stands within the distance of the
// point: the nearest as the player entity answers, else any avatar.
bool PlayerCharacterWithin(TKZWorld* world, const TEVector3& point, float distance) {
  // Written as a negation so that a NaN distance is turned away together with zero and negative
  // ones; no player then blocks a node.
  if (!(distance > 0.0f)) return false;
  if (const auto nearest = GetBehaviorPlayerCharacters().nearestDistance) {
    const float d = nearest(world, point);
    // A negative answer counts as no player near, and a player at exactly the distance counts as
    // within it.
    return d >= 0.0f && !(d > distance);
  }
  struct Walk {
    bool found = false;
  } walk;
  TKZEOctreeHandler handler;
  handler.user = &walk;
  // The lambda captures nothing, so its result travels through the user pointer. One avatar
  // settles the question, hence carryOn is cleared at the first.
  handler.callback = [](TKZLocalEntity* entity, void* user, bool* carryOn) {
    if (!entity->IsKindOf(TAvatarE::kClassId)) return;
    static_cast<Walk*>(user)->found = true;
    *carryOn = false;
  };
  world->GetEntityManager().GetEntityOctree().VisitSphere(TRESphere{point, distance}, handler);
  return walk.found;
}

}  // namespace

// ---------------------------------------------------------------------------
// The resource.

void TMoveBehaviorR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  // The default passed for a field equals its initialiser in the class, and the last argument is
  // its field number. Change a default in both places to keep them in agreement.
  stream->SerializeFloatDefault(walkDistance, 10.0f, 30);
  stream->SerializeFloatDefault(walkDistanceSpread, 5.0f, 31);
  stream->SerializeFloatDefault(destinationTime, 0.0f, 32);
  stream->SerializeFloatDefault(destinationTimeSpread, 0.0f, 33);
  stream->SerializeIntDefault(moveMode, 1, 34);
  stream->SerializeByteDefault(playIdle, 0, 35);
  stream->SerializeIntDefault(moveDirection, 0, 36);
  stream->SerializeIntDefault(idlePlayCount, 1, 37);
}

void TMoveBehaviorR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("MoveMode", "MoveMode to use, character must have a move action that matches", kPropertyTypeMoveMode,
              &moveMode);
  answer.Enum("MoveDirection", "Direction to move, character must have a move action that matches",
              kPropertyTypeMoveDirection, &moveDirection);
  answer.Float("WalkDistance (m)", "How far to move (in meters)", &walkDistance);
  answer.Float("dWalkDistance (+-)", "Random +- to add to WalkDistance", &walkDistanceSpread);
  answer.Float("DestinationTime (s)", "How long to spend at the destination before ending the Behavior",
               &destinationTime);
  answer.Float("dDestinationTime (+-)", "Random +- to add to DestinationTime", &destinationTimeSpread);
  answer.Bool("Play Idle", "If true an idle is played after each move action", &playIdle);
  answer.IntInRange("Idle Play Count", "Number of times to play the idle when we finish moving", &idlePlayCount, 1,
                    INT32_MAX);
}

void TMoveBehaviorR::CreateBehavior(TERef& out) { TECreateObject<TMoveBehavior>(out); }

// ---------------------------------------------------------------------------
// The behaviour.

const TMoveBehaviorR* TMoveBehavior::GetMoveResource() const {
  // The class test is what makes the cast valid. Null means no usable settings, and PlanMove,
  // StartMove and PlayIdle then give up.
  return resource && resource->IsKindOf(TMoveBehaviorR::kClassId) ? static_cast<const TMoveBehaviorR*>(resource)
                                                                   : nullptr;
}

bool TMoveBehavior::CanStart() {
  if (TestCondition() && character && character->IsAlive()) {
    const TMoveBehaviorR* own = GetMoveResource();
    const TCharacterR* kind = character->GetCharacterResource();
    // A character kind that lacks the move action, or a missing kind, gets kNoMoveActionDelay and
    // the delayed phase. The other refusals below get kFailedStartDelay and leave the phase as it
    // was.
    if (own && !(kind && kind->HasMoveAction(own->moveMode, own->moveDirection, character->GetWeaponKind()))) {
      delay = kNoMoveActionDelay;
      phase = kPhaseDelayed;
      return false;
    }
    // This class's PlanMove writes its output only on success, so a failed search keeps the
    // previous destination.
    if (PlanMove(&destination)) return true;
  }
  delay = kFailedStartDelay;
  return false;
}

bool TMoveBehavior::PlanMove(TKZNode* out) {
  const TMoveBehaviorR* own = GetMoveResource();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!own || !world) return false;
  TKZMoveDestination home;
  InitMoveDestination(&home);
  if (ResolveMoveTarget(&home, character->GetHomePosition(), world) < 0) return false;
  const TEVector3 at = character->GetWorldTransform().position;
  const float dx = at.x - home.worldPosition.x, dy = at.y - home.worldPosition.y, dz = at.z - home.worldPosition.z;
  // The character may be at most twice the longest stroll from home: with the default 10 and 5 the
  // limit is 30 metres, compared below as 900 squared. The negated test also refuses a NaN
  // distance.
  const float limit = 2.0f * (own->walkDistance + own->walkDistanceSpread);
  if (!(dx * dx + dy * dy + dz * dz <= limit * limit)) return false;
  TKZMoveSystem* moves = world->GetNodeManagerObject().GetMoveSystem();
  if (!moves) return false;
  int32_t fewest = StepsFromMetres(own->walkDistance - own->walkDistanceSpread);
  const int32_t most = StepsFromMetres(own->walkDistance + own->walkDistanceSpread);
  // A spread larger than the distance makes the minimum negative: 3 with a spread of 5 gives -2,
  // which becomes 0. The defaults search from 5 to 15 steps.
  if (fewest < 0) fewest = 0;
  TKZMoveSystem::ReachParams reach;
  reach.innerRings = fewest;
  reach.steps = most;
  // The list lives for this search only: nothing of it outlives the world.
  std::vector<TKZNode> nodes;
  // The search starts from home and not from where the character stands, so repeated strolls do
  // not drift away.
  moves->CollectReachableNodes({home.nodeX, home.nodeZ, home.nodeLayer}, &nodes, reach);
  // For a node radius of 1 and 15 steps this is 17 times 0.707106, about 12.02.
  const float radius =
      (static_cast<float>(character->GetMoveNodeRadius()) + static_cast<float>(most) + 1.0f) * 0.707106f;
  // The scope lasts until the function returns, so it spans the CanOccupyNode tests in the loop.
  TCFootprintSessionScope footprints(world, character, at, radius);
  const float avoid = AvoidDistance(character);
  const TKZNodeManager& nodeManager = world->GetNodeManagerObject();
  // Draws without putting back: a refused node is erased, so it cannot use up a second draw. With
  // 40 nodes all can be tried; with 500 at most 100 are, and false may then be returned although a
  // usable node exists.
  for (int32_t draw = 0; draw < kMaxDraws && !nodes.empty(); ++draw) {
    const auto index = static_cast<size_t>(RandomIndex(static_cast<int32_t>(nodes.size())));
    const TKZNode node = nodes[index];
    TEVector3 position;
    // The position lookup has to stay first, as it fills the point that the player test reads.
    if (nodeManager.GetNodePosition(node, &position) >= 0 && !PlayerCharacterWithin(world, position, avoid) &&
        character->CanOccupyNode(&nodeManager, node)) {
      *out = node;
      return true;
    }
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return false;
}

void TMoveBehavior::StartMove() {
  const TMoveBehaviorR* own = GetMoveResource();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  // Cleared ahead of the early returns, because Start takes a negative id as its sign that no walk
  // began.
  moveActionId = -1;
  idleCount = 0;
  if (!own || !world) return;
  const TKZNodeManager& nodeManager = world->GetNodeManagerObject();
  TEVector3 point;
  if (nodeManager.GetNodePosition(destination, &point) < 0) return;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  TKZSnappedPoint snapped;
  // Snapping is optional: when it fails, the node's own position stays in use.
  if (SnapPointToNode(point, &nodeManager, nullptr, &snapped) >= 0) point = snapped.point;
  search.moveKind = own->moveMode;
  search.actionSet = const_cast<TCActionSelection*>(GetActionSelection());
  search.lookAt = point;
  TKZMoveTargetQuery query;
  query.point = point;
  // A virtual call, so a derived behaviour can widen or narrow the area that counts as the
  // destination.
  query.outerRadius = GetDestinationRadius();
  nodeManager.CollectMoveTargets(query, &search.targets);
  // If the character's node is already among the accepted targets there is nothing to walk; the id
  // stays -1 and Start refuses.
  const TKZNode here = character->GetNode();
  for (int32_t i = 0; i < search.targets.GetCount(); ++i)
    if (search.targets.points[i].node == here) {
      phase = kPhaseFailed;
      return;
    }
  moveActionId = character->StartMoveAction(search, own->moveDirection);
  phase = moveActionId < 0 ? kPhaseFailed : kPhaseWalking;
}

int32_t TMoveBehavior::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  StartMove();
  // No walk (none could start, or the character stands at the destination
  // already): the start is refused with nothing queued.
  if (moveActionId < 0) {
    delay = kFailedStartDelay;
    return -1;
  }
  return started;
}

void TMoveBehavior::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

int32_t TMoveBehavior::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (moveActionId != -1 && event.actionId == moveActionId) {
    if (event.kind == TCBehaviorEvent::kActionFailed) OnMoveActionFailed(event);
    if (event.kind == TCBehaviorEvent::kActionSucceeded) OnMoveActionCompleted(event);
  }
  return event.kind;
}

void TMoveBehavior::OnMoveActionFailed(const TCBehaviorEvent& event) {
  (void)event;
  // With the id cleared, no later event of the failed action passes the test in HandleEvent.
  moveActionId = -1;
  phase = kPhaseFailed;
  RequestStop(nullptr);
}

void TMoveBehavior::OnMoveActionCompleted(const TCBehaviorEvent& event) {
  (void)event;
  // A stop under way plays nothing more.
  if (flags & kFlagStopRequested) return;
  if (phase == kPhaseWalking) {
    // No idle starts when the setting is off, no animation action is found or the start is
    // refused; the behaviour then ends right after the walk.
    const int32_t idle = PlayIdle();
    if (idle >= 0) {
      moveActionId = idle;
      phase = kPhaseIdling;
      return;
    }
  } else if (phase == kPhaseIdling) {
    moveActionId = -1;
    const TMoveBehaviorR* own = GetMoveResource();
    // With a count of 3, the walk's end starts the first idle and makes idleCount 1; the next two
    // endings start the second and third, and at the third ending 3 < 3 fails. The first idle is
    // not checked against the count.
    if (own && idleCount < own->idlePlayCount) {
      moveActionId = PlayIdle();
      if (moveActionId >= 0) return;
    }
  } else {
    return;
  }
  // This phase also marks the ordinary end of a stroll, not just a failure.
  phase = kPhaseFailed;
  RequestStop(nullptr);
}

int32_t TMoveBehavior::PlayIdle() {
  const TMoveBehaviorR* own = GetMoveResource();
  if (!own || !own->playIdle || !character) return -1;
  TCActionQuery query;
  query.classId = TCAnimationAR::kClassId;
  query.weaponKind = character->GetWeaponKind();
  TCActionR* found = character->FindActionResource(GetActionSelection(), query);
  if (!found) return -1;
  // Played as an animation action of the resource's "Animation" for its own
  // length, whose end is the idle's completion (the resource's own running
  // action plays nothing and would never end).
  const int32_t id = character->StartAnimationAction(TCAnimationStart{}, found, false);
  // A refused start does not use up one of the idles.
  if (id >= 0) ++idleCount;
  return id;
}
