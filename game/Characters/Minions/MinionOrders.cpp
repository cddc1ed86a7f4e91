// What the player's orders do to a minion: sending, calling back, the
// remembered target, the reach of an interaction and the follow
// destination.
#include <cmath>
#include <limits>

#include "base/System/EHooks.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionInternal.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZWorld.h"

namespace {

// These stay empty until the setters below fill them, so each use tests its entry first and has an
// answer for a missing one.
TMinionSendCalls g_sendCalls;
TMinionObjectInteractionQuery g_objectInteractionQuery = nullptr;
TMinionGroundWalk g_groundWalk = nullptr;

constexpr uint32_t kMinionMissileEffectClassId = 0x46b07d;  // TCMinionMissileEffect
constexpr int32_t kInteractionAttack = 4;
constexpr int32_t kInteractionAttackFormation = 37;
// Kinds refused to a direct call-back. When the request comes from a task only 39 is refused, so a
// minion on kind 29 can be let go by its task but not directly.
constexpr int32_t kTaskKindsNotCalledBack[] = {2, 29, 39};
constexpr int32_t kTaskKindNotCalledBackFromTask = 39;



// As soon as either side has an entity, only the entities count, and a moved target still matches.
// Without entities the node and the position must match exactly, with no tolerance.
bool SameLocation(const TCLocation& a, const TCLocation& b) {
  if (a.entity.Get() || b.entity.Get()) return a.entity.Get() == b.entity.Get();
  return a.node == b.node && a.position.x == b.position.x && a.position.y == b.position.y &&
         a.position.z == b.position.z;
}

}  // namespace

void SetMinionSendCalls(const TMinionSendCalls& calls) { g_sendCalls = calls; }
const TMinionSendCalls& GetMinionSendCalls() { return g_sendCalls; }

namespace {
TMinionSendTargetCalls g_sendTargetCalls;
}  // namespace
void SetMinionSendTargetCalls(const TMinionSendTargetCalls& calls) { g_sendTargetCalls = calls; }
const TMinionSendTargetCalls& GetMinionSendTargetCalls() { return g_sendTargetCalls; }
void SetMinionObjectInteractionQuery(TMinionObjectInteractionQuery query) { g_objectInteractionQuery = query; }
void SetMinionGroundWalk(TMinionGroundWalk walk) { g_groundWalk = walk; }
// Each hook pairs a setter's name with a test of whether its slot has been filled.
VT_HOOK("SetMinionSendCalls", IsSetRecord(g_sendCalls))
VT_HOOK("SetMinionSendTargetCalls", IsSetRecord(g_sendTargetCalls))
VT_HOOK("SetMinionObjectInteractionQuery", g_objectInteractionQuery != nullptr)
VT_HOOK("SetMinionGroundWalk", g_groundWalk != nullptr)

void TMinionE::ClearPlayerTask() {
  TEObject* holding = task.Get();
  if (!holding) return;
  if (GetMinionTaskCalls().removeMinion) GetMinionTaskCalls().removeMinion(holding, this);
  // Tested again because removeMinion was handed this minion and can have cleared its task
  // already.
  if (task) SetPlayerTask(nullptr);
  // What the minion may do without the task.
  behaviorManager.RebuildCandidates();
}

// ---- Send and call-back -----------------------------------------------------------

int32_t TMinionE::Send(const TMinionSendData& data) {
  // The behavior is made and checked before anything on the minion changes, so a failed send
  // leaves it with its task and command state.
  if (!g_sendCalls.make) return -1;
  TERef made;
  if (g_sendCalls.make(this, data, made) < 0 || !made || !made->IsKindOf(TCBehavior::kClassId)) return -1;
  ClearPlayerTask();
  behaviorManager.QueueBehavior(made.As<TCBehavior>());
  SetCommandState(kCommandSent);
  if (const TMinionR* own = MinionResourceOf(GetCharacterResource())) multimedia.Start(&own->sendMultimedia, this, 0);
  return 0;
}

// A task of any kind but kTaskGuard decides alone, and so does a guard task that lets go. A guard
// task that holds on falls through to the last line, where a remembered target without holds, or a
// send under way, still allows the call-back.
bool TMinionE::CanBeCalledBack(bool fromTask) {
  if ((stateFlags & kStateBehaviorsOff) || callbackDisabled) return false;
  const TMinionTaskCalls& calls = GetMinionTaskCalls();
  if (TEObject* holding = task.Get(); holding && calls.kind) {
    const int32_t kind = calls.kind(holding);
    if (kind != kTaskGuard || (calls.guardLetsGo && calls.guardLetsGo(holding))) {
      if (fromTask) return kind != kTaskKindNotCalledBackFromTask;
      for (int32_t refused : kTaskKindsNotCalledBack)
        if (kind == refused) return false;
      return true;
    }
  }
  return (HasRememberedTarget() && taskHolds == 0) || beingSent;
}

void TMinionE::CallBack() {
  if (IsDead()) return;
  if (TEObject* holding = task.Get()) {
    const auto release = GetMinionTaskCalls().releaseMinion;
    // A task that will not release the minion ends the call-back here, with the remembered target
    // and the command state as they were.
    if (!release || release(holding, this) < 0) return;
    FlashImage();
  }
  if (HasRememberedTarget() && taskHolds == 0) ClearRememberedTarget();
  // abort is given the running behavior, so beingSent alone is not enough: the send behavior must
  // be the current one.
  if (beingSent && IsCurrentBehavior(kSendBehaviorClassId)) {
    if (g_sendCalls.abort) g_sendCalls.abort(behaviorManager.GetRunning());
    if (const TMinionR* own = MinionResourceOf(GetCharacterResource()))
      multimedia.Start(&own->callBackMultimedia, this, 0);
  }
  commandState = kCommandNone;
}

// ---- Remembered target and reach --------------------------------------------------

int32_t TMinionE::QueryTargetInteraction(TKZEntity* target, TCharacterE::TaskDetail* out) {
  // Characters answer through their components, other entities through the installed query.
  // Success needs an interaction above 0, so callers may use the detail without testing it again.
  TGroupE* player = GetOwningPlayerGroup();
  if (!player || !target || !target->IsActive() || !out) return -1;
  int32_t answer = -1;
  if (target->IsKindOf(TCharacterE::kClassId)) {
    TaskRequest request;
    request.group = player;
    answer = static_cast<TCharacterE*>(target)->QueryComponentInteraction(request, out);
  } else if (g_objectInteractionQuery) {
    answer = g_objectInteractionQuery(target, player, out);
  }
  return answer < 0 || out->interaction <= 0 ? -1 : 0;
}

// While a target is remembered, a different one is refused, but the same one passes and refreshes
// its destination and interaction. A location without an entity fails at the query. The fields are
// written only after the last check, so a failure keeps the old target whole.
int32_t TMinionE::RememberTarget(const TCLocation& target) {
  if (HasRememberedTarget() && !SameLocation(target, rememberedTarget)) return -1;
  auto* entity = target.entity.As<TKZEntity>();
  TaskDetail detail;
  if (QueryTargetInteraction(entity, &detail) < 0) return -1;
  TMoveTarget move;
  move.entity = entity;
  move.node = target.node;
  TKZMoveDestination destination;
  InitMoveDestination(&destination);
  // An infinite x is taken as no destination, even if the resolve call itself succeeded.
  if (ResolveMoveTarget(&destination, move, GetEntityWorld()) < 0 || std::isinf(destination.worldPosition.x))
    return -1;
  rememberedDestination = destination.worldPosition;
  rememberedValue = detail.interaction;
  rememberedTarget.entity = target.entity.Get();
  rememberedTarget.node = target.node;
  rememberedTarget.position = target.position;
  return 0;
}

// Infinity stands for a target without a usable interaction. IsTargetInReach then accepts any
// finite distance, so a caller that needs an interaction must query for it separately.
float TMinionE::GetInteractionReach(TKZEntity* target) {
  TaskDetail detail;
  if (QueryTargetInteraction(target, &detail) < 0) return std::numeric_limits<float>::infinity();
  float reach = detail.spawnRadius;
  if (detail.interaction == kInteractionAttack || detail.interaction == kInteractionAttackFormation) {
    int32_t colour = GetColourIndex();
    // A minion with this effect is measured with the setting of colour 0, whatever its own colour.
    if (effects.FindKindOf(kMinionMissileEffectClassId)) colour = 0;
    const TMinionRS* settings = MinionSettingsOfResource(GetCharacterResource());
    // The range test keeps the index inside the four entries. A spawnRadius of 2 with a setting of
    // 1.5 gives a reach of 3.5.
    if (settings && colour >= 0 && colour < 4) reach += settings->attackTaskSpawnRadius[colour];
  }
  return reach;
}

bool TMinionE::IsTargetInReach(TKZEntity* target, float extra) {
  if (!target || !target->IsKindOf(TKZLocalEntity::kClassId)) return false;
  const TEVector3 own = GetWorldTransform().position;
  const TEVector3 other = static_cast<TKZLocalEntity*>(target)->GetWorldTransform().position;
  const float dx = other.x - own.x, dy = other.y - own.y, dz = other.z - own.z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Needed because the reach can be infinite, and an infinite distance would then pass the
  // comparison below.
  if (!std::isfinite(distance)) return false;
  // The limit itself counts as in reach. An offset of 3, 0, 4 is a distance of 5, which passes
  // with a reach of 3.5, an extra of 0.5 and a touch range of 1.
  return distance <= GetInteractionReach(target) + extra + GetTouchRange();
}

// ---- Following ---------------------------------------------------------------------

int32_t TMinionE::FindFollowDestination(TKZNode* outNode, TEVector3* outPoint, bool useFootprints) {
  TGroupE* player = GetOwningPlayerGroup();
  TEVector3 follow;
  TKZNode playerNode;
  TEVector3 playerPoint;
  if (!player || !outNode || !outPoint || !player->GetFollowPoint(this, &follow)) return -1;
  if (!player->GetPlayerNode(&playerNode, &playerPoint) || playerNode.layer == -1) return -1;
  const float dx = follow.x - playerPoint.x, dz = follow.z - playerPoint.z;
  // Height is left out, so a follow point straight above the player counts as the player's own
  // place. Written as a negation, the test also sends a NaN offset this way instead of into the
  // walk.
  if (!(dx * dx + dz * dz > 0.0f)) {
    *outNode = playerNode;
    *outPoint = playerPoint;
    return 0;
  }
  if (!g_groundWalk) return -1;
  TKZNode reached;
  TEVector3 point;
  if (g_groundWalk(this, playerNode, playerPoint, follow, useFootprints, &reached, &point) < 0) return -1;
  TKZWorld* world = GetEntityWorld();
  const TKZNodeManager* nodes = world ? &world->GetNodeManagerObject() : nullptr;
  // The walk checks a node only when it steps onto a new one, so the player's node, where it
  // starts, has not been checked for this minion. If the walk never left it, that is made up for
  // here.
  if (reached == playerNode && !(nodes && CanOccupyNode(nodes, reached))) return -1;
  *outNode = reached;
  *outPoint = point;
  return 0;
}

// ---- Gates and the tower -------------------------------------------------------------

namespace {
TMinionGateCalls g_gateCalls;
TMinionTowerStore g_towerStore = nullptr;
}  // namespace

void SetMinionGateCalls(const TMinionGateCalls& calls) { g_gateCalls = calls; }
VT_HOOK("SetMinionGateCalls", IsSetRecord(g_gateCalls))
void SetMinionTowerStore(TMinionTowerStore store) { g_towerStore = store; }
VT_HOOK("SetMinionTowerStore", g_towerStore != nullptr)

int32_t TMinionE::JumpIntoGate(TKZEntity* gate) {
  if (!gate) return -1;
  TCMoveRequest request;
  InitMoveRequest(&request);
  request.targetKind = kMoveTargetKindPosition;
  TMinionGateJump jump;
  // With the hook set, the gate supplies the landing position and heights, and its refusal ends
  // the jump.
  if (g_gateCalls.jumpIn) {
    if (!g_gateCalls.jumpIn(gate, &jump)) return -1;
    request.targetPosition = jump.position;
    // The height changes sign: a jumpInHeight of 1.5 becomes an offset of -1.5.
    request.nodeOffset = -jump.jumpInHeight;
    request.arcMode = 2;
    request.minimumHeight = jump.minimumHeight;
    request.maximumHeight = jump.maximumHeight;
  } else if (gate->IsKindOf(TKZLocalEntity::kClassId)) {
    // Until the gates answer their heights: a plain jump to the gate.
    request.targetPosition = static_cast<TKZLocalEntity*>(gate)->GetWorldTransform().position;
  } else {
    return -1;
  }
  return StartJumpAction(request, nullptr);
}

int32_t TMinionE::EnterTower(TKZEntity* gate) {
  if (!gate || !manager) return -1;
  // Removal can drop the manager's reference. This one keeps the minion alive until the function
  // returns.
  TERef keep(this);
  // The store runs first, while the minion is still among the manager's entities.
  if (g_towerStore) g_towerStore(this);
  TMinionGateJump jump;
  // jumpIn serves only as a test here and its heights go unused. The gate hears of the minion only
  // if it accepts, but the removal below goes ahead either way.
  if (g_gateCalls.jumpIn && g_gateCalls.jumpIn(gate, &jump) && g_gateCalls.minionEntered)
    g_gateCalls.minionEntered(gate, this);
  // The root defers the removal while it runs its buckets.
  return manager->GetRoot().RemoveEntity(this) < 0 ? -1 : 0;
}
