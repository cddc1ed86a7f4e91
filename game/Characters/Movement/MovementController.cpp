// The movement controller and its four states.
#include "game/Entity/Core/AttachTracker.h"
#include "game/Characters/Core/MovementController.h"

#include <algorithm>
#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Resources/PropertyRules.h"
#include "game/Entity/Values/DebugLineList.h"
#include "game/Grid/GoalData.h"
#include "game/Grid/GoalSearch.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace {

// Added to the entity world time when a leg fails: an edge that fails at 4000000 is listed as
// avoided with the time 5500000.
constexpr int64_t kEdgeBlockTime = 1500000;

// Switches by name; a pending change is applied at once.
void SwitchTo(TMovementController* c, const char* name) {
  c->machine.ChangeState(name);
  // The update runs the change inside this call, so the new state's Enter may already have started
  // an action, or switched again, when SwitchTo returns. Handlers of the old state therefore do
  // nothing more after it.
  c->machine.Update();
}

void GoIdleArrived(TMovementController* c) {
  // ResetMovementToIdle leaves this flag alone, and GetMovementStatus reads idle plus arrived as
  // 2, so the flag is what tells an arrival from giving up.
  c->arrived = 1;
  ResetMovementToIdle(c);
}

TEVector3 WorldPosition(const TMovementController* c) { return c->character->GetWorldTransform().position; }

const TKZNodeManager* NodesOf(const TMovementController* c) {
  return &c->character->GetEntityWorld()->GetNodeManagerObject();
}

bool CharacterOnTarget(const TMovementController* c) {
  const TKZNode own = c->character->GetNode();
  const TKZMoveTargetList& targets = c->search.targets;
  for (int32_t i = 0; i < targets.GetCount(); ++i)
    if (targets.points[i].node == own) return true;
  return false;
}

// Starts the move along a search (kind 32) when move actions are allowed.
bool StartMove(TMovementControllerState* s, const TKZMoveSearchRecord& search) {
  TMovementController* c = s->controller;
  if (!(c->methodFlags & kMoveMethodMoveActions)) return false;
  const int32_t id = c->Starters().StartMoveAction(c->character, search);
  // A refused start leaves actionId and actionKind as they were, so the caller can try another
  // way. On success OnMovementActionEnded matches the end report against the id.
  if (id < 0) return false;
  s->actionId = id;
  s->actionKind = kMoveActionMove;
  return true;
}

bool StartDirect(TMovementControllerState* s) {
  TMovementController* c = s->controller;
  if (!(c->methodFlags & kMoveMethodMoveActions)) return false;
  const int32_t id = c->Starters().StartDirectMove(c->character, c->direct);
  if (id < 0) return false;
  s->actionId = id;
  s->actionKind = kMoveActionMove;
  return true;
}

// The landing area of a jump edge: its target goal node's covered nodes,
// centre and radius; the long-jump bit goes with it.
TCMovementLink LandingOf(const TKZGoalEdge* edge) {
  TCMovementLink link;
  const TKZGoalNode* target = edge->Target();
  link.nodeCount = target->covered.GetCount();
  // Points into the goal node's own array rather than a copy, so the link is only good while that
  // covered list stays unchanged. An empty list gives null, since there is no element 0.
  link.nodes = link.nodeCount > 0 ? &target->covered[0] : nullptr;
  link.centre = target->worldPosition;
  link.radius = target->radius;
  link.entityFlags = edge->flags & kGoalEdgeLongJumpOnly;
  return link;
}

// Jumps the edge (kind 16) when jumps are allowed: the direction becomes the
// last link direction and the jump request takes the direct move's kind,
// destination and speed, with no node.
bool StartJumpOver(TMovementControllerState* s, TKZGoalEdge* edge, const TEVector3& direction) {
  TMovementController* c = s->controller;
  if (!(c->methodFlags & kMoveMethodJumps) || !edge || !c->jumpRequest) return false;
  c->lastLinkDirection = direction;
  TCHopDescription& request = *c->jumpRequest;
  request.moveKind = c->direct.moveKind;
  request.target = c->direct.destination;
  request.speed = c->direct.speed;
  request.node = TKZNode();
  const int32_t id = c->Starters().StartLinkJump(c->character, LandingOf(edge), &request);
  if (id < 0) return false;
  s->actionId = id;
  s->actionKind = kMoveActionJump;
  return true;
}

// Tunnels through the edge (kind 64) when tunnels are allowed.
bool StartTunnelThrough(TMovementControllerState* s, TKZGoalEdge* edge) {
  TMovementController* c = s->controller;
  if (!(c->methodFlags & kMoveMethodTunnels) || !edge) return false;
  // The starter receives the address of this controller field, not of the parameter, so the
  // pointer still refers to live storage after this function returns. The field is set even if the
  // start is then refused.
  c->tunnelEdge = edge;
  const int32_t id = c->Starters().StartTunnelAction(c->character, &c->tunnelEdge);
  if (id < 0) return false;
  s->actionId = id;
  s->actionKind = kMoveActionTunnel;
  return true;
}

TEVector3 EdgeDirection(TKZGoalEdge* edge, const TKZNodeManager* nodes) {
  TMoveLink link;
  link.edge = edge;
  return GetLinkDirection(link, nodes);
}

// The world's first movement link ahead of the character along the
// direction: a jump link is jumped, a tunnel link tunnelled.
bool StartLinkAhead(TMovementControllerState* s, const TEVector3& direction) {
  TMovementController* c = s->controller;
  if (!(c->methodFlags & (kMoveMethodJumps | kMoveMethodTunnels))) return false;
  if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) return false;
  TCharacterE* character = c->character;
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  const TWorldGoalRecords records = GetWorldGoalRecords(world);
  if (!records.links) return false;
  TLinkMover mover;
  mover.character = character;
  mover.position = WorldPosition(c);
  mover.node = character->GetNode();
  // Jumping and tunnelling each need the method flag and the character's own ability; a jump also
  // needs the request that StartJumpOver fills in. Otherwise the search could return a link that
  // the starters below refuse.
  mover.canJump = (c->methodFlags & kMoveMethodJumps) && c->jumpRequest && character->CanJump();
  mover.canLongJump = character->CanLongJump();
  mover.canTunnel = (c->methodFlags & kMoveMethodTunnels) && character->CanTunnel();
  mover.canMoveOnWalls = character->CanMoveOnWalls();
  const TMoveLink* link = FindMoveLinkAhead(mover, direction, *records.links, records.data, world);
  if (!link) return false;
  switch (GetLinkKind(*link)) {
    case 1:
      return StartJumpOver(s, link->edge, GetLinkDirection(*link, records.links->nodes));
    case 2:
      return StartTunnelThrough(s, link->edge);
    default:
      return false;
  }
}

// ---- Debug drawing ------------------------------------------------------------------------

constexpr float kMarkerSize = 0.6f;

void DrawMarker(TCDebugLineList* target, const TEVector3& p, uint32_t colour) {
  const float h = kMarkerSize * 0.5f;
  AppendDebugSegment(target, {p.x - h, p.y, p.z}, {p.x + h, p.y, p.z}, colour);
  AppendDebugSegment(target, {p.x, p.y - h, p.z}, {p.x, p.y + h, p.z}, colour);
  AppendDebugSegment(target, {p.x, p.y, p.z - h}, {p.x, p.y, p.z + h}, colour);
}

bool Finite(const TEVector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// ---- States -----------------------------------------------------------------------------

class IdleState : public TMovementControllerState {
 public:
  explicit IdleState(TMovementController* c) : TMovementControllerState("Idle", c) {}
};

// Walks straight at the destination and looks for a jump or tunnel link when the walk cannot start
// or breaks off. When neither helps, TryNextMovementMethod takes over.
class DirectMoveState : public TMovementControllerState {
 public:
  explicit DirectMoveState(TMovementController* c) : TMovementControllerState("DirectMove", c) {}

  void Enter(uint32_t previous) override {
    TMovementControllerState::Enter(previous);
    ComputeDirection(nullptr);
    if (StartDirect(this)) return;
    if (StartLinkAhead(this, direction)) return;
    TryNextMovementMethod(controller);
  }
  void Step(int64_t) override {
    TMovementController* c = controller;
    if (actionKind != kMoveActionMove) return;
    // An arrival distance of 0, the value InitMovementController sets, turns this early stop off.
    // Squares are compared to avoid a root: with a distance of 5, an offset of (3, 0, 4) gives 25
    // <= 25 and counts as arrived.
    if (c->arrivalDistance > 0.0f) {
      const TEVector3 p = WorldPosition(c);
      const float dx = p.x - c->destination.x, dy = p.y - c->destination.y, dz = p.z - c->destination.z;
      if (dx * dx + dy * dy + dz * dz <= c->arrivalDistance * c->arrivalDistance) {
        StopMoving(c->character, true);
        actionId = -1;
        GoIdleArrived(c);
        return;
      }
    }
    // Starting the link replaces actionId and actionKind before the walk is stopped, so the walk's
    // own end report no longer matches and is not taken for an abort of the link.
    if ((c->methodFlags & kMoveMethodLinksWhileDirect) && StartLinkAhead(this, direction))
      StopMoving(c->character, true);
  }
  void OnActionAborted() override {
    // Only a broken-off walk looks for a link. A jump or tunnel that aborts goes on to the next
    // method, since searching again from the same place could find the same link over and over.
    if (actionKind == kMoveActionMove && StartLinkAhead(this, direction)) return;
    TryNextMovementMethod(controller);
  }
  void OnActionCompleted() override {
    TMovementController* c = controller;
    // A finished walk is an arrival. A finished jump or tunnel only means the link is behind, so
    // the straight walk is tried again from the new place.
    if (actionKind == kMoveActionMove) {
      GoIdleArrived(c);
      return;
    }
    if (StartDirect(this)) return;
    float distance = 0.0f;
    const TEVector3 before = direction;
    ComputeDirection(&distance);
    if (distance < 0.1f) {
      GoIdleArrived(c);
      return;
    }
    // A heading that turns from (1, 0, 0) to (-1, 0, 0) gives -1: the link carried the character
    // past the destination, so no further link is tried and the next method takes over.
    const float dot = before.x * direction.x + before.y * direction.y + before.z * direction.z;
    if (dot < 0.0f || !StartLinkAhead(this, direction)) TryNextMovementMethod(c);
  }

  void DrawDebug(TCDebugLineList* target) override {
    const TEVector3& to = controller->destination;
    if (!Finite(to)) return;
    AppendDebugSegment(target, WorldPosition(controller), to, kDirectColour);
    DrawMarker(target, to, kDirectColour);
  }

  static constexpr uint32_t kDirectColour = 0xffff0000;
  TEVector3 direction = {0.0f, 0.0f, 0.0f};

 private:
  // From (0, 0, 0) to (3, 0, 4) the length is 5 and the direction (0.6, 0, 0.8). A zero or
  // non-finite length keeps the previous direction, which a division would turn into NaN, and
  // reports distance 0, which OnActionCompleted takes as arrival.
  void ComputeDirection(float* distance) {
    const TEVector3 p = WorldPosition(controller);
    TEVector3 d = {controller->destination.x - p.x, controller->destination.y - p.y, controller->destination.z - p.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f && std::isfinite(length)) direction = {d.x / length, d.y / length, d.z / length};
    if (distance) *distance = std::isfinite(length) ? length : 0.0f;
  }
};

// Follows the controller's search as one route. A failed start or an abort arms the retry timer
// and Step makes the next attempt. With 3 retries there are up to four attempts, counting the one
// in Enter, before the next method is tried.
class PathFindState : public TMovementControllerState {
 public:
  explicit PathFindState(TMovementController* c) : TMovementControllerState("PathFind", c) {}

  void Enter(uint32_t previous) override {
    TMovementControllerState::Enter(previous);
    retry.Load(controller->pathRetries);
    Attempt();
  }
  void Step(int64_t elapsed) override {
    switch (retry.Tick(elapsed)) {
      case 1:
        Attempt();
        break;
      case 2:
        TryNextMovementMethod(controller);
        break;
      default:
        break;
    }
  }
  // Only arms the timer, so the new attempt comes from a later Step and not from inside the end
  // report.
  void OnActionAborted() override { retry.armed = 1; }
  void OnActionCompleted() override { GoIdleArrived(controller); }
  void DrawDebug(TCDebugLineList* target) override {
    const TKZMoveTargetList& targets = controller->search.targets;
    if (targets.GetCount() == 0) return;
    const TKZMoveTargetPoint& first = targets.points[0];
    TEVector3 to = {first.x, first.y, first.z};
    if (!Finite(to) && controller->character->GetEntityWorld() &&
        NodesOf(controller)->GetNodePosition(first.node, &to) < 0)
      return;
    AppendDebugSegment(target, WorldPosition(controller), to, kPathColour);
    DrawMarker(target, to, kPathColour);
  }

  static constexpr uint32_t kPathColour = 0xff00ffff;
  TRetryTimer retry;

 private:
  void Attempt() {
    if (CharacterOnTarget(controller)) {
      GoIdleArrived(controller);
      return;
    }
    if (!StartMove(this, controller->search)) retry.armed = 1;
  }
};

// The goal searches' context while the character's own cannot be made: the
// movers' edge test, so the edges blocked after aborted legs (the manager
// disables them for the search) and the ways the mover may not take (its
// jump and tunnel flags) are refused.
class ControllerGoalSearchInfo : public TKZGoalSearchSessionInfo {
 public:
  int32_t RefuseEdge(TKZGoalEdge* edge) override { return TestEdge(edge); }
};

// Asks the goal graph manager for a route, waits for it in Step, then follows it leg by leg,
// ending with a move along the controller's own search. A failed leg marks its edge as avoided and
// arms the timer for a fresh search. The manager gets solution and avoided by address, so both
// have to stay in place while a request is open.
class GoalGraphState : public TMovementControllerState {
 public:
  explicit GoalGraphState(TMovementController* c) : TMovementControllerState("GoalGraphPathFind", c) {}

  void SetOwner(TKZStateMachine* machine) override {
    TMovementControllerState::SetOwner(machine);
    request = 0;
    leg = -1;
    legMode = 0;
  }
  void Enter(uint32_t previous) override {
    TMovementControllerState::Enter(previous);
    retry.Load(controller->goalRetries);
    uint32_t& flags = controller->moverFlags;
    // A set bit forbids the way. Both outcomes are written because the flags outlast a visit to
    // this state: from 0, with jumps allowed and tunnels not, the result is 0x8000.
    flags = (controller->methodFlags & kMoveMethodJumps) ? (flags & ~0x1000u) : (flags | 0x1000u);
    flags = (controller->methodFlags & kMoveMethodTunnels) ? (flags & ~0x8000u) : (flags | 0x8000u);
    StartSearch();
  }
  void Exit(uint32_t next) override {
    solution.Reset();
    // An open request was given the address of solution, so it is cancelled before the state is
    // left.
    if (TKZGoalGraphManager* manager = Manager(); manager && request) manager->CancelRequest(request);
    request = 0;
    TMovementControllerState::Exit(next);
  }
  void Step(int64_t elapsed) override {
    TKZGoalGraphManager* manager = Manager();
    // With no request open, the timer does nothing unless a failure armed it, so legs under way
    // pass through here untouched.
    if (!request || !manager) {
      switch (retry.Tick(elapsed)) {
        case 1:
          StartSearch();
          break;
        case 2:
          TryNextMovementMethod(controller);
          break;
        default:
          break;
      }
      return;
    }
    if (manager->IsRequestPending(request)) return;
    const int32_t result = manager->TakeResult(request);
    request = 0;
    if (result < 0 || solution.GetNodeCount() < 1) {
      retry.armed = 1;
      return;
    }
    leg = -1;
    legMode = 2;
    if (!FollowNextLeg()) Fail();
  }
  void OnActionAborted() override {
    if (legMode == 1) {
      leg = -1;
      legMode = 2;
      if (!FollowNextLeg()) Fail();
      return;
    }
    TKZGoalNode* goal = solution.GetNode(leg);
    // A broken-off walk to a goal node is started once more toward the same node, with mode 3
    // marking that second try. An abort in mode 3, an aborted jump or tunnel, and a leg without a
    // goal node all fail the route.
    if (legMode == 3 || actionKind != kMoveActionMove || !goal) {
      Fail();
      return;
    }
    legMode = 3;
    TKZMoveSearchRecord toGoal;
    ConstructMoveSearch(&toGoal);
    CopyMoveSearch(&toGoal, controller->search);
    toGoal.targets.points.Empty();
    goal->AppendMoveTargets(&toGoal.targets, Nodes());
    // The mode is already 3, so this call goes straight to Fail and cannot recurse any deeper.
    if (!StartMove(this, toGoal)) OnActionAborted();
  }
  void OnActionCompleted() override {
    legMode = 2;
    // Goal nodes take legs 0 to count - 1 and the controller's own search takes leg count. With 3
    // nodes, completing leg 2 goes on to leg 3, and completing leg 3 gives 4 >= 4 and arrival.
    if (leg + 1 >= solution.GetNodeCount() + 1) {
      GoIdleArrived(controller);
      return;
    }
    if (!FollowNextLeg()) {
      if (leg < solution.GetNodeCount()) {
        Fail();
      } else {
        GoIdleArrived(controller);
      }
    }
  }

  void DrawDebug(TCDebugLineList* target) override {
    TKZWorld* world = controller->character->GetEntityWorld();
    if (!world) return;
    const TKZNodeManager* nodes = &world->GetNodeManagerObject();
    TEVector3 end;
    const bool hasEnd = nodes->GetNodePosition(controller->search.search.heuristic, &end) >= 0;
    const TEVector3 here = WorldPosition(controller);
    const int32_t count = solution.GetNodeCount();
    // Leg -1 means none has begun, so drawing starts at node 0. With 4 nodes and leg 1, the lines
    // are 1 to 2, 2 to 3, the character to 1, and 3 to the destination.
    const int32_t next = leg < 0 ? 0 : leg;
    if (next < count) {
      // The rest of the route, then from the character to the next goal
      // node and from the last one to the destination.
      for (int32_t i = next; i + 1 < count; ++i)
        AppendDebugSegment(target, solution.GetNode(i)->worldPosition, solution.GetNode(i + 1)->worldPosition,
                           kRouteColour);
      AppendDebugSegment(target, here, solution.GetNode(next)->worldPosition, kRouteColour);
      if (hasEnd) {
        AppendDebugSegment(target, solution.GetNode(count - 1)->worldPosition, end, kRouteColour);
        DrawMarker(target, end, kRouteColour);
      }
      return;
    }
    if (!hasEnd) return;
    AppendDebugSegment(target, here, end, kNoRouteColour);
    DrawMarker(target, end, kNoRouteColour);
  }

  static constexpr uint32_t kRouteColour = 0xff0000ff;
  static constexpr uint32_t kNoRouteColour = 0xff0077ff;
  TKZGoalGraphSolution solution;
  ControllerGoalSearchInfo info;
  TGoalSearchContextHolder context;
  TKZAvoidedEdgeList avoided;
  TKZGoalRequestHandle request = 0;
  int32_t leg = -1;
  // 2 marks a route being followed normally, 3 the second try of a walk to the same goal node.
  int32_t legMode = 0;
  TRetryTimer retry;

 private:
  TKZGoalGraphManager* Manager() {
    TKZWorld* world = controller->character ? controller->character->GetEntityWorld() : nullptr;
    return world ? world->GetGoalGraphManager() : nullptr;
  }
  const TKZNodeManager* Nodes() { return &controller->character->GetEntityWorld()->GetNodeManagerObject(); }
  void StartSearch() {
    solution.Reset();
    leg = -1;
    TKZGoalGraphManager* manager = Manager();
    if (!manager) {
      retry.armed = 1;
      return;
    }
    request = manager->QueueRequest(controller->character->GetNode(), controller->search.search.heuristic,
                                    BindContext(), &solution, &avoided);
    if (!request) retry.armed = 1;
  }
  // The character's own context (its traits, the map's edge filters and the
  // movers' collection hooks); the controller's jump and tunnel flags are
  // added to what it cannot do.
  TKZGoalSearchSessionInfo* BindContext() {
    const uint32_t forbidden = controller->moverFlags & (kGoalEdgeJumpOnly | kGoalEdgeTunnelOnly);
    TCharacterE* character = controller->character;
    TKZMap* map = character->GetEntityWorld() ? character->GetEntityWorld()->GetMap() : nullptr;
    if (CreateCharacterSearchContext(character, MakeGoalSearchTraits(character), map ? &map->GetGoalGraph() : nullptr,
                                     &context) == 0) {
      // Added to the bits so that what the character's own context rules out is kept. The fallback
      // below is a reused member and is assigned instead, which drops bits from an earlier search.
      context.context->incapable |= forbidden;
      return context.context.get();
    }
    info.incapable = forbidden;
    return &info;
  }
  TKZGoalSearchSessionInfo* Context() { return context.context ? context.context.get() : &info; }
  void Fail() {
    // The edge leading into node leg has index leg - 1: a failure on the way to node 2 avoids edge
    // 1. The null test covers a leg with no such edge. StartSearch hands the list to the next
    // request.
    if (TKZGoalEdge* edge = solution.GetEdge(leg - 1)) {
      const int64_t now = controller->character->GetEntityWorldTime();
      AddAvoidedEdge(&avoided, edge, now + kEdgeBlockTime);
    }
    retry.armed = 1;
  }
  // The next leg: a move to the next goal node's area, or along the
  // controller's own search when the route is done. False when none starts.
  bool FollowNextLeg() {
    // On false, leg stays at the one that could not start, and Fail uses it to find the edge to
    // avoid. From leg -1 with 2 nodes the order is node 0, node 1, then the controller's own
    // search as leg 2.
    const int32_t count = solution.GetNodeCount();
    for (;;) {
      if (leg >= count) return false;
      ++leg;
      TKZGoalNode* goal = solution.GetNode(leg);
      if (!goal) return StartMove(this, controller->search);
      TKZGoalEdge* edge = solution.GetEdge(leg - 1);
      if (edge) {
        // Tested again at the moment of use, as an edge may have become refused after the route
        // was found. The link tests come before the area test below, so a jump or tunnel is not
        // skipped when the character already stands in the target area.
        if (Context()->RefuseEdge(edge) != 0) return false;
        if (edge->flags & kGoalEdgeJumpOnly) return StartJumpOver(this, edge, EdgeDirection(edge, Nodes()));
        if (edge->flags & kGoalEdgeTunnelOnly) return StartTunnelThrough(this, edge);
      }
      TKZMoveSearchRecord toGoal;
      ConstructMoveSearch(&toGoal);
      // The copy starts from the controller's record and exchanges only the targets, so the
      // controller's own search stays ready for the last leg.
      CopyMoveSearch(&toGoal, controller->search);
      toGoal.targets.points.Empty();
      goal->AppendMoveTargets(&toGoal.targets, Nodes());
      const TKZNode own = controller->character->GetNode();
      // The character already stands in this node's area, so the leg needs no walk.
      if (toGoal.targets.FindNode(own) >= 0) continue;
      return StartMove(this, toGoal);
    }
  }
};

}  // namespace

// ---- Retry settings and timer --------------------------------------------------------------

void TRetryControllerConfig::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(retries, 0, 5);
  stream->SerializeFloatDefault(delay, 0.0f, 6);
}

void TRetryControllerConfig::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  int32_t count = 0;
  if (charprops::IntSet(answer, "Number Of Retries", "Number of times to retry before giving up", 0x400200, retries,
                        &count))
    retries = count < 0 ? 0 : count;
  charprops::ClampedFloat(answer, "Retry Delay", "Time in seconds to wait between retries", &delay, 0.0f,
                          charprops::kNoBound);
}

void TRetryTimer::Load(const TRetryControllerConfig& config) {
  retriesLeft = config.retries < 0 ? 0 : config.retries;
  // An archive can hold what the property refuses: below 0 or not a number
  // is no delay, too large saturates.
  reload = config.delay > 0.0f ? MicrosecondsFromSeconds(config.delay) : 0;
  timeLeft = reload;
  armed = 0;
}

// Returns 0 to keep waiting, 1 to try now and 2 when no retries are left. With one retry and a
// delay of 500000, ticks of 200000 return 0, 0 and 1, and the reload drops the overshoot of
// 100000. Once armed again, the next tick returns 2 without waiting.
int32_t TRetryTimer::Tick(int64_t elapsed) {
  if (!armed) return 0;
  if (retriesLeft <= 0) return 2;
  timeLeft -= elapsed;
  if (timeLeft > 0) return 0;
  timeLeft = reload;
  --retriesLeft;
  // A failed attempt has to arm the timer again to get another.
  armed = 0;
  return 1;
}

// ---- Plain starters ----------------------------------------------------------------------

int32_t TMovementStarters::StartMoveAction(TCharacterE* character, const TKZMoveSearchRecord& search) {
  return character->StartMoveAction(search);
}

int32_t TMovementStarters::StartDirectMove(TCharacterE* character, const TCDirectMoveDescription& description) {
  return character->StartDirectMove(description);
}

int32_t TMovementStarters::StartLinkJump(TCharacterE* character, const TCMovementLink& link,
                                         TCHopDescription* request) {
  return character->StartLinkJump(link, request);
}

int32_t TMovementStarters::StartTunnelAction(TCharacterE* character, TKZGoalEdge* const* edge) {
  return character->StartTunnelAction(nullptr, edge, 0);
}

// ---- Controller ----------------------------------------------------------------------------

TMovementController::TMovementController() { ConstructMovementController(this); }

// The states keep a plain pointer to this controller, so the machine is shut down here, while the
// other members still exist.
TMovementController::~TMovementController() { machine.Shutdown(); }

TMovementControllerState* TMovementController::Current() const {
  // The cast holds because ConstructMovementController adds only states of this type. The result
  // can be null, so callers test it.
  return static_cast<TMovementControllerState*>(machine.GetCurrentState());
}

TMovementStarters& TMovementController::Starters() {
  static TMovementStarters plain;
  return starters ? *starters : plain;
}

void ConstructMovementController(TMovementController* c) {
  ConstructMoveSearch(&c->search);
  // The names given in the state constructors are the ones SwitchTo asks for, so the two have to
  // change together.
  c->machine.AddState(new IdleState(c));
  c->machine.AddState(new DirectMoveState(c));
  c->machine.AddState(new PathFindState(c));
  c->machine.AddState(new GoalGraphState(c));
  c->machine.Start();
}

void TMovementControllerState::SetOwner(TKZStateMachine* machine) {
  TKZBaseState::SetOwner(machine);
  actionId = -1;
}

void TMovementControllerState::Enter(uint32_t) {
  // With -1 no end report can match, so the end of an action begun in an earlier visit does not
  // reach this one.
  actionId = -1;
  actionKind = kMoveActionNone;
}

void TMovementControllerState::Update(uint32_t word0, uint32_t word1) {
  // The widening cast comes before the shift, because shifting a 32-bit value by 32 is undefined.
  // Words 5 and 1 give 4294967301, reversing the split in UpdateMovementController.
  Step(static_cast<int64_t>((static_cast<uint64_t>(word1) << 32) | word0));
}

void TMovementControllerState::Restart() {
  Exit(kKZNoStateId);
  Enter(kKZNoStateId);
}

void ActivateMovementController(TCharacterE* character, TMovementController* c) {
  c->character = character;
  // SetMovementFlags and StartJumpOver take a null request to mean that the character does not
  // jump.
  if (character && character->CanJump()) c->jumpRequest = std::make_unique<TCHopDescription>();
  SwitchTo(c, "Idle");
  InitMovementController(c);
}

void DeactivateMovementController(TMovementController* c) {
  c->stage = kMoveStageIdle;
  // The state is exited while the character is still set: GoalGraphState reaches the manager
  // through it and could not cancel its open request otherwise.
  if (TMovementControllerState* state = c->Current()) state->Exit(kKZNoStateId);
  c->machine.ClearStates();
  c->character = nullptr;
  ResetMoveSearch(&c->search);
  c->jumpRequest.reset();
  c->tunnelEdge = nullptr;
}

void InitMovementController(TMovementController* c) {
  c->arrivalDistance = 0.0f;
  if (c->character) ConfigureMoveTargetList(&c->search, c->character);
  c->search.lookAt = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  // The direct move takes its kind, acceleration and speeds from the search, so this has to follow
  // ConfigureMoveTargetList.
  c->direct = TCDirectMoveDescription();
  c->direct.moveKind = c->search.moveKind;
  c->direct.acceleration = c->search.acceleration;
  c->direct.speed = c->search.speed;
  c->direct.turnSpeed = c->search.turnSpeed;
  if (c->jumpRequest) *c->jumpRequest = TCHopDescription();
}

void UpdateMovementController(TMovementController* c, int64_t elapsed) {
  c->machine.Update();
  if (TMovementControllerState* state = c->Current()) {
    const uint64_t word = static_cast<uint64_t>(elapsed);
    state->Update(static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32));
  }
  // The state is fetched again because the step may have switched to another one.
  if (c->debugDraw && c->debugTarget && c->character)
    if (TMovementControllerState* state = c->Current()) state->DrawDebug(c->debugTarget);
}

void ResetMovementToIdle(TMovementController* c) {
  c->destination = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  c->search.search.heuristic = TKZNode();
  c->search.targets.points.Empty();
  c->stage = kMoveStageIdle;
  SwitchTo(c, "Idle");
}

int32_t SetMovementFlags(TMovementController* c, uint32_t fixed, uint32_t optional) {
  if (c->stage != kMoveStageIdle) {
    c->stage = kMoveStageIdle;
    // Only the state returns to Idle here; ResetMovementToIdle would also wipe the destination
    // that the coming methods need.
    SwitchTo(c, "Idle");
  }
  c->arrived = 0;
  // Just the optional set is filtered; fixed bits pass through as given. Without a jump request,
  // an optional set of path and jumps comes down to path.
  if (!c->jumpRequest) optional &= ~kMoveMethodJumps;
  if (!c->character || !c->character->CanTunnel()) optional &= ~kMoveMethodTunnels;
  c->methodFlags = fixed | optional;
  return TryNextMovementMethod(c);
}

// 0 while a method is running, 2 after an arrival, and 1 when idle without one, whether nothing
// was started or the methods gave up.
int32_t GetMovementStatus(const TMovementController* c) {
  if (c->stage != kMoveStageIdle) return 0;
  return c->arrived ? 2 : 1;
}

// The stage moves on even when its method is not allowed: with only path allowed, an idle
// controller passes over DirectMove and enters PathFind. Each stage is stored before its switch,
// because Enter may call this function again and has to see the new stage. The result is 0 even
// when no method was left.
int32_t TryNextMovementMethod(TMovementController* c) {
  if (c->stage == kMoveStageIdle) {
    c->stage = kMoveStageDirect;
    if (c->methodFlags & kMoveMethodDirect) {
      SwitchTo(c, "DirectMove");
      return 0;
    }
  }
  if (c->stage == kMoveStageDirect) {
    c->stage = kMoveStagePath;
    if (c->methodFlags & kMoveMethodPath) {
      SwitchTo(c, "PathFind");
      return 0;
    }
  }
  if (c->stage == kMoveStagePath) {
    c->stage = kMoveStageGoalGraph;
    if (c->methodFlags & kMoveMethodGoalGraph) {
      SwitchTo(c, "GoalGraphPathFind");
      return 0;
    }
  }
  ResetMovementToIdle(c);
  return 0;
}

namespace {

// Does not touch the search's heuristic node; each caller sets it once its target is known.
void BeginDestination(TMovementController* c, const TEVector3& position) {
  c->search.targets.points.Empty();
  c->destination = position;
  c->search.lookAt = position;
  c->direct.destination = position;
}

void AddTarget(TMovementController* c, const TKZNode& node, const TEVector3& position) {
  TKZMoveTargetPoint point;
  SetMoveTargetPointLocation(position, node, &point);
  point.primary = 1;
  c->search.targets.Add(point);
}

}  // namespace

int32_t SetMovementDestination(const TKZNode& node, TMovementController* c, const TEVector3& position) {
  // Tested before anything is written, so a refused call keeps the previous destination.
  if (std::isinf(position.x) || std::isinf(position.y) || std::isinf(position.z) || node.layer == -1) return -1;
  BeginDestination(c, position);
  AddTarget(c, node, position);
  c->search.search.heuristic = node;
  return 0;
}

int32_t SetMovementDestinationAtPoint(TMovementController* c, const TEVector3& position) {
  TKZWorld* world = c->character ? c->character->GetEntityWorld() : nullptr;
  if (!world) return -1;
  TKZSnappedPoint snapped;
  // Snapping comes before BeginDestination, so a failure returns its code and keeps the previous
  // destination.
  const int32_t result = SnapPointToNode(position, &world->GetNodeManagerObject(), nullptr, &snapped);
  if (result < 0) return result;
  BeginDestination(c, position);
  // The target keeps a place: a walk's last track point is the target's
  // (the point clamped into its node's square; a walk plane's in world).
  TKZMoveTargetPoint point;
  SetMoveTargetPointLocation(snapped.node.layer >= 128 ? position : snapped.point, snapped.node, &point);
  c->search.targets.Add(point);
  c->search.search.heuristic = snapped.node;
  return 0;
}

int32_t SetMovementDestinationPlaced(TMovementController* c, const TEVector3& position, const TKZNode& node) {
  BeginDestination(c, position);
  AddTarget(c, node, position);
  c->search.search.heuristic = node;
  return 0;
}

int32_t SetMovementDestinationByPosition(TMovementController* c, const TEVector3& position, float radius,
                                         const TKZNode* node) {
  TKZWorld* world = c->character ? c->character->GetEntityWorld() : nullptr;
  if (!world) return -1;
  BeginDestination(c, position);
  TKZMoveTargetQuery query;
  query.point = position;
  query.innerRadius = 0.0f;
  query.outerRadius = radius;
  query.primary = node;
  world->GetNodeManagerObject().CollectMoveTargets(query, &c->search.targets);
  // The earlier destination is already replaced here, so on -1 the controller holds the new
  // position with no targets.
  if (c->search.targets.GetCount() == 0) return -1;
  c->search.search.heuristic = node ? *node : c->search.targets.points[0].node;
  return 0;
}

int32_t SetMovementDestinationNodes(TMovementController* c, const TKZNodeList& nodes) {
  TKZWorld* world = c->character ? c->character->GetEntityWorld() : nullptr;
  if (!world || nodes.GetCount() == 0) return -1;
  const TKZNodeManager& manager = world->GetNodeManagerObject();
  c->search.targets.points.Empty();
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TEVector3 p;
    // A node without a position still adds a default target, so the list keeps one entry per node.
    if (manager.GetNodePosition(nodes[i], &p) < 0)
      c->search.targets.Add(TKZMoveTargetPoint());
    else
      AddTarget(c, nodes[i], p);
  }
  TEVector3 first;
  if (manager.GetNodePosition(nodes[0], &first) < 0) return -1;
  // The destination and look-at point lie at height 0, while the targets keep their node heights:
  // (4, 2.5, 7) becomes (4, 0, 7).
  first.y = 0.0f;
  c->destination = first;
  c->search.lookAt = first;
  c->direct.destination = first;
  c->search.search.heuristic = nodes[0];
  return 0;
}

int32_t SetMovementDestinationEntity(TMovementController* c, TLocalEntity* entity) {
  TCharacterE* character = c->character;
  if (!character || !entity) return -1;
  const TEVector3 there = entity->GetWorldTransform().position;
  BeginDestination(c, there);
  TApproachRequest request;
  request.asker = character;
  request.goal = character->GetWorldTransform().position;
  request.steps = character->GetMoveNodeRadius();
  const int32_t result = entity->CollectApproachNodes(request, &c->search.targets);
  // Without targets the answer is -1, whatever the collection returned; otherwise its result is
  // passed on.
  if (c->search.targets.GetCount() == 0) return -1;
  for (int32_t i = 0; i < c->search.targets.GetCount(); ++i) c->search.targets.points[i].primary = 1;
  c->search.search.heuristic = entity->GetNode();
  c->search.stopDistance = character->GetTouchRange();
  return result;
}

void OnMovementActionEnded(TMovementController* c, int32_t actionId, bool completed) {
  TMovementControllerState* state = c->Current();
  // The negative test matters because a state without an action holds -1 and would match an id of
  // -1. The comparison drops reports for replaced actions.
  if (!state || actionId < 0 || state->actionId != actionId) return;
  if (completed)
    state->OnActionCompleted();
  else
    state->OnActionAborted();
}

// ---- The character's controller -----------------------------------------------------------

bool TCharacterE::CanJump() {
  const TCharacterR* own = GetCharacterResource();
  return own && own->jumpAbility != 0;
}

bool TCharacterE::CanLongJump() {
  const TCharacterR* own = GetCharacterResource();
  // A jumpAbility of 1 allows jumps and 2 long jumps as well. The state flag grants the long jump
  // even without a resource.
  return (own && own->jumpAbility == 2) || (stateFlags & kStateLongJumps);
}

bool TCharacterE::CanMoveOnWalls() {
  const TCharacterR* own = GetCharacterResource();
  return own && own->movesOnWalls;
}

bool TCharacterE::CanTunnel() const {
  const TCharacterR* own = GetCharacterResource();
  return own && own->hasTunnelAction;
}

TGoalSearchTraits MakeGoalSearchTraits(TCharacterE* character) {
  TGoalSearchTraits traits;
  if (!character) return traits;
  const TCharacterR* own = character->GetCharacterResource();
  if (own) {
    // The radius is held between 0 and 3, so 5 becomes 3. A character without a resource keeps the
    // defaults of this block.
    traits.nodeRadius = std::clamp(own->moveNodeRadius, 0, 3);
    traits.movesInShallowWater = own->movesInShallowWater;
    traits.movesInDeepWater = own->movesInDeepWater;
    traits.movesOnOpenGround = own->movesOnOpenGround;
    traits.movesOnWalls = own->movesOnWalls;
  }
  traits.fireResistance = character->lifeTracker.resists.values[kChannelFire];
  traits.poisonResistance = character->lifeTracker.resists.values[kChannelPoison];
  traits.canTunnel = character->CanTunnel();
  // -1 marks a character that is not a minion; a minion without a resource gets 0.
  traits.minionType = character->IsKindOf(kMinionClassId) ? (own ? own->minionColour : 0) : -1;
  const TCNodeMasks masks = character->GetNodeMasks();
  traits.excludeMask = masks.exclude;
  traits.includeMask = masks.include;
  // The traits point at the character's live flags, so later changes show through and the traits
  // must not outlive the character.
  traits.stateFlags = &character->stateFlags;
  return traits;
}

TMovementController* TCharacterE::GetMovementController() {
  if (!movementController) {
    movementController = std::make_unique<TMovementController>();
    ActivateMovementController(this, movementController.get());
  }
  return movementController.get();
}

void TCharacterE::UpdateMovementController(int64_t elapsed) {
  // Does not create a controller, so a character that never asked for one does no work here. The
  // leading :: picks the free function; the plain name would find this member.
  if (movementController) ::UpdateMovementController(movementController.get(), elapsed);
}
