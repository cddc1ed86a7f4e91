// Surround targets: the ring of surround slots around a target, who may
// take them (lower kinds put higher ones out unless mixed), and the wider
// ring of queue slots where minions wait.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/System/EDebug.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskTargets.h"
#include "game/Player/PlayerTasks.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZWorld.h"

TSystemResourcePack* TaskSystemPack(TKZWorld* world);

namespace {

// A full circle in radians, which LaySlots divides by the slot count.
constexpr float kRingTurn = 6.28318530718f;

float SquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

TKZWorld* WorldOf(const TMoveTarget& target) {
  auto* entity = target.entity.As<TKZEntity>();
  return entity ? entity->GetEntityWorld() : nullptr;
}

// The result is initialised before the lookup, and any negative outcome becomes -1. Callers build
// points from worldPosition and use layerPosition only to notice that the target has moved.
int32_t ResolveSurroundTarget(const TMoveTarget& target, TKZMoveDestination* out) {
  InitMoveDestination(out);
  return ResolveMoveTarget(out, target, WorldOf(target)) < 0 ? -1 : 0;
}

}  // namespace

// ---- Surround slots ---------------------------------------------------------------------

void TSurroundSlot::SetOccupant(TMinionE* minion) {
  // Setting the same occupant again must keep its placement, since everything below discards it.
  if (occupant == minion) return;
  TKZEntity* entity = owner ? owner->target.entity.As<TKZEntity>() : nullptr;
  if (entity && entity->IsKindOf(TCharacterE::kClassId)) {
    auto* character = static_cast<TCharacterE*>(entity);
    // The target character's count changes only between empty and held. Null to A adds 1, A to B
    // leaves it alone, and B to null takes 1 away but not below 0.
    if (!occupant && minion) ++character->occupiedSurroundSlots;
    if (occupant && !minion && character->occupiedSurroundSlots > 0) --character->occupiedSurroundSlots;
  }
  occupant = minion;
  // The old place was chosen with the former occupant's reach. Unsetting the cached target makes
  // the next UpdatePlacement choose again, even if the target has not moved.
  cachedTarget = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  node = TKZNode{};
  position = {kMoveTargetUnset, kMoveTargetUnset, kMoveTargetUnset};
  slack = 0.0f;
}

// Resolves the target at each call, so the point follows a moving target without UpdatePlacement.
// The height is the target's own. On false, out is left untouched.
bool TSurroundSlot::GetDesiredPoint(TEVector3* out) const {
  TKZMoveDestination resolved;
  if (!owner || ResolveSurroundTarget(owner->target, &resolved) < 0) return false;
  *out = {resolved.worldPosition.x + offsetX, resolved.worldPosition.y, resolved.worldPosition.z + offsetZ};
  return true;
}

void TSurroundSlot::UpdatePlacement() {
  TKZMoveDestination resolved;
  if (!owner || ResolveSurroundTarget(owner->target, &resolved) < 0) return;
  const TEVector3& at = resolved.layerPosition;
  // The comparison is exact, so the slightest movement of the target leads to a new search, while
  // a still target costs one lookup.
  if (at.x == cachedTarget.x && at.y == cachedTarget.y && at.z == cachedTarget.z) return;
  ChoosePlace();
  // Stored even when ChoosePlace found nothing, so a failed search is not repeated until the
  // target moves or the occupant changes.
  cachedTarget = at;
}

namespace {

struct TNodeAt {
  TKZNode node;
  TEVector3 position;
};

// The user pointer must be the vector that NodesAround passes in.
void CollectNode(const TKZNode& node, const TEVector3& position, void* user) {
  static_cast<std::vector<TNodeAt>*>(user)->push_back({node, position});
}

// The nodes within the radius of the point, in the node stores' order.
std::vector<TNodeAt> NodesAround(TKZWorld* world, const TEVector3& point, float radius) {
  // Without a world the list stays empty, which the callers take as no place found.
  std::vector<TNodeAt> found;
  if (world) world->GetNodeManagerObject().VisitNodesInRadius(point, radius, &CollectNode, &found, nullptr);
  return found;
}

// Height is left out because ChoosePlace builds its cell centres with y 0.
float HorizontalSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// How far the point lies from the target's nearest point; false when the
// target does not resolve.
bool DistanceToTarget(const TEVector3& point, const TMoveTarget& target, float* out) {
  TEVector3 closest;
  return GetMoveTargetClosestPoint(point, target, &closest, out) >= 0;
}

}  // namespace

// The offsets give the slot its side of the target only: the place is the
// cell on that side, nearest the target's side point from which the
// occupant reaches the target with half its reach to spare.
void TSurroundSlot::ChoosePlace() {
  // Cleared first, so each early return below leaves the slot unplaced. Position and slack may
  // then still hold old values, and readers have to test node before using them.
  node = TKZNode{};
  TEVector3 desired;
  if (!occupant || !GetDesiredPoint(&desired)) return;
  TKZMoveDestination resolved;
  if (ResolveSurroundTarget(owner->target, &resolved) < 0) return;
  const TEVector3 centre = resolved.worldPosition;
  const float length = std::sqrt(offsetX * offsetX + offsetZ * offsetZ);
  // A slot without an offset has no side, and the length is a divisor below.
  if (!(length > 0.0f)) return;
  const float reach = occupant->GetStrikeReach();
  TEVector3 side = desired;
  // Walks from the slot's offset towards the centre in quarter steps until the target is within
  // half the reach. With length 1, reach 1 and a target edge 0.3 from its centre, the distances
  // are 0.7 and then 0.45, so it stops at 0.75. If no point qualifies, the innermost one tested is
  // used.
  for (float along = length; along >= 0.0f; along -= 0.25f) {
    const TEVector3 point = {centre.x + offsetX / length * along, centre.y, centre.z + offsetZ / length * along};
    float distance = 0.0f;
    if (!DistanceToTarget(point, owner->target, &distance)) return;
    side = point;
    if (distance <= reach * 0.5f) break;
  }
  const std::vector<TNodeAt> cells = NodesAround(occupant->GetEntityWorld(), side, 1.0f);
  const TNodeAt* chosen = nullptr;
  for (const TNodeAt& cell : cells) {
    // Cells are half a unit wide: node x 3 spans 1.5 to 2.0 and has its centre at 1.75.
    const TEVector3 cellCentre = {static_cast<float>(cell.node.x) * 0.5f + 0.25f, 0.0f,
                                  static_cast<float>(cell.node.z) * 0.5f + 0.25f};
    // The strict comparison keeps the first visited of two equally near cells.
    if (!chosen || HorizontalSquared(cellCentre, side) <
                       HorizontalSquared({static_cast<float>(chosen->node.x) * 0.5f + 0.25f, 0.0f,
                                          static_cast<float>(chosen->node.z) * 0.5f + 0.25f},
                                         side))
      chosen = &cell;
  }
  float distance = 0.0f;
  if (!chosen || !DistanceToTarget(chosen->position, owner->target, &distance)) return;
  // How far the occupant may stand from the place and still strike: reach 1.5 with the target 0.6
  // away leaves 0.9. IsAt uses it as its tolerance and GetSlotMoveTargets to widen its search.
  // Below kMinimumSlack the slot stays unplaced.
  const float room = reach - distance;
  if (!(room >= kMinimumSlack)) return;
  slack = room;
  node = chosen->node;
  position = chosen->position;
}

bool TSurroundSlot::IsAt(const TEVector3& point) const {
  // A node of all -1 means unplaced; position and slack mean nothing then.
  if (node.x == -1 && node.z == -1 && node.layer == -1) return false;
  const float dx = point.x - position.x, dz = point.z - position.z;
  return std::sqrt(dx * dx + dz * dz) <= slack;
}

// ---- Queue slots ------------------------------------------------------------------------

bool TQueueSlot::IsAvailable(int64_t now) const {
  // A stamp of 0 means there is nothing to wait for. Otherwise more than the full delay must have
  // passed, and both waits must be over.
  const bool reused = lastUsedTime == 0 || now - lastUsedTime > kReuseDelay;
  const bool unblocked = blockedTime == 0 || now - blockedTime > kBlockDelay;
  return reused && unblocked;
}

void TQueueSlot::UpdatePlacement() {
  TKZMoveDestination resolved;
  if (!owner || ResolveSurroundTarget(owner->target, &resolved) < 0) return;
  const TEVector3& at = resolved.layerPosition;
  if (at.x == cachedTarget.x && at.y == cachedTarget.y && at.z == cachedTarget.z) return;
  const int64_t now = owner->Now();
  // Returns before cachedTarget is updated, so the first call after the delay still sees the move
  // and places the slot.
  if (blockedTime != 0 && now - blockedTime < kBlockDelay) return;
  const TEVector3 ground = {resolved.worldPosition.x + directionX * radius, resolved.worldPosition.y,
                            resolved.worldPosition.z + directionZ * radius};
  const float dx = ground.x - resolved.worldPosition.x, dz = ground.z - resolved.worldPosition.z;
  if (std::fabs(std::sqrt(dx * dx + dz * dz) - radius) < kRingTolerance) {
    node = TKZNode{resolved.nodeX, resolved.nodeZ, resolved.nodeLayer};
    position = ground;
    blockedTime = 0;
  } else {
    node = TKZNode{};
    blockedTime = now;
  }
  cachedTarget = at;
  // The target has moved and the slot with it, so the wait left over from its last use no longer
  // applies.
  lastUsedTime = 0;
}

bool TQueueSlot::IsAt(TMinionE* minion) const {
  if (!minion || (node.x == -1 && node.z == -1 && node.layer == -1)) return false;
  // The limit is squared: 0.25 allows half a unit. Height counts here, unlike in
  // TSurroundSlot::IsAt.
  return SquaredDistance(minion->GetWorldTransform().position, position) <= 0.25f;
}

// ---- Surround targets -------------------------------------------------------------------

TSurroundTarget::~TSurroundTarget() {
  // Slots are held by reference and may outlive this target. Clearing owner makes their methods
  // stop at the owner test instead of following a dangling pointer.
  for (int32_t i = 0; i < surroundSlots.GetCount(); ++i)
    if (TSurroundSlot* slot = surroundSlots.GetSlot(i)) slot->owner = nullptr;
  for (int32_t i = 0; i < queueSlots.GetCount(); ++i)
    if (TQueueSlot* slot = queueSlots.GetSlot(i)) slot->owner = nullptr;
}

// World time of the target's entity, or 0 without an entity or world. Since 0 also stands for "not
// set" in the slot time stamps, a stamp taken then starts no wait.
int64_t TSurroundTarget::Now() const {
  auto* entity = target.entity.As<TKZEntity>();
  return entity && entity->GetEntityWorld() ? entity->GetEntityWorldTime() : 0;
}

int32_t TSurroundTarget::SetUp(TPlayerSurroundManager* owner, const TMoveTarget& newTarget) {
  manager = owner;
  // Stored before the checks, so a record whose setup fails still matches later lookups of the
  // same target.
  AssignMoveTarget(&target, newTarget);
  auto* entity = target.entity.As<TKZEntity>();
  // The kind test also guards the cast to TLocalEntity below.
  if (!entity || !entity->IsActive() || !entity->IsKindOf(TLocalEntity::kClassId)) return -1;
  TSurroundSettings settings;
  if (static_cast<TLocalEntity*>(entity)->GetSurroundSettings(&settings) < 0) return -1;
  TSystemResourcePack* pack = TaskSystemPack(entity->GetEntityWorld());
  // Without a system pack the queue slots are laid 0.7 apart.
  const float spacing = pack ? pack->GetMinionSettings().surroundQueueSlotSpacing : 0.7f;
  LaySlots(settings, spacing);
  return 0;
}

void TSurroundTarget::LaySlots(const TSurroundSettings& settings, float queueSpacing) {
  surroundSlots.SetCount(0);
  queueSlots.SetCount(0);
  int32_t count = settings.slots;
  if (count > kMaximumSlots) {
    DebugPrintf("Surround slot count %d cut to %d\n", 4, count, kMaximumSlots);
    count = kMaximumSlots;
  }
  // Custom settings get no surround slots here, but the queue ring below is still laid. Starting
  // half a step in, four slots stand at 45, 135, 225 and 315 degrees, with angle 0 along positive
  // z.
  if (!settings.custom && count > 0) {
    const float step = kRingTurn / static_cast<float>(count);
    for (int32_t i = 0; i < count; ++i) {
      const float angle = step * 0.5f + static_cast<float>(i) * step;
      TERef made;
      made.Adopt(new TSurroundSlot);
      auto* slot = made.As<TSurroundSlot>();
      slot->owner = this;
      slot->offsetX = kRingRadius * std::sin(angle);
      slot->offsetZ = kRingRadius * std::cos(angle);
      surroundSlots.Add(slot);
    }
  }
  radius = settings.radius;
  // Written as negated comparisons so that NaN is turned away as well.
  if (!(queueSpacing > 0.0f) || !(settings.radius >= 0.0f)) return;
  // The ring's circumference divided by the spacing. Radius 2.1 and spacing 0.7 give about 18.85,
  // cut down to 18 slots that stand 20 degrees apart, the first at 10 degrees. Less than one whole
  // slot means no queue.
  const double wanted = static_cast<double>(settings.radius) / static_cast<double>(queueSpacing) * 6.283185307179586;
  if (!std::isfinite(wanted) || wanted < 1.0) return;
  // The limit is tested on the double before the cast, because converting a value too large for
  // int32_t is undefined.
  int32_t queued = wanted > kMaximumSlots ? kMaximumSlots : static_cast<int32_t>(wanted);
  if (wanted > kMaximumSlots) DebugPrintf("Surround queue slot count cut to %d\n", 4, kMaximumSlots);
  const float step = kRingTurn / static_cast<float>(queued);
  for (int32_t i = 0; i < queued; ++i) {
    const float angle = step * 0.5f + static_cast<float>(i) * step;
    TERef made;
    made.Adopt(new TQueueSlot);
    auto* slot = made.As<TQueueSlot>();
    slot->owner = this;
    slot->directionX = std::sin(angle);
    slot->directionZ = std::cos(angle);
    slot->radius = settings.radius;
    queueSlots.Add(slot);
  }
}

bool TSurroundTarget::IsEligible(const TSurroundSlot* slot, int32_t kind, int64_t now) const {
  if (!slot) return false;
  // A lock-out closes the slot to every kind, even while it is empty.
  if (slot->lockOutTime != 0 && now - slot->lockOutTime <= kLockOut) return false;
  if (!slot->occupant) return true;
  // Only a strictly lower kind may put an occupant out, so minions of equal kind never displace
  // each other. In a mixed target only empty slots can be taken.
  return !mixed && kind < slot->occupant->GetMinionKind();
}

bool TSurroundTarget::CanTakeSlot(TMinionE* minion) {
  if (!minion) return false;
  const int32_t kind = minion->GetMinionKind();
  // A kind above the lowest one present is refused even when slots are empty. If the lowest is 1,
  // a minion of kind 2 gets nothing, while kinds 0 and 1 go on to the slot test.
  if (lowestKind < kind) return false;
  const int64_t now = Now();
  for (int32_t i = 0; i < surroundSlots.GetCount(); ++i)
    if (IsEligible(surroundSlots.GetSlot(i), kind, now)) return true;
  return false;
}

// Picks the eligible slot whose desired point is nearest the minion, not the nearest placed node,
// so slots that were never placed can be compared too. The slot gets its place later, through
// UpdatePlacement.
int32_t TSurroundTarget::TakeNearestSlot(TMinionE* minion, int32_t* outIndex) {
  if (!minion) return -1;
  const int32_t kind = minion->GetMinionKind();
  if (lowestKind < kind) return -1;
  const int64_t now = Now();
  const TEVector3 at = minion->GetWorldTransform().position;
  int32_t chosen = -1;
  float bound = 0.0f;
  int32_t freeCount = 0;
  for (int32_t i = 0; i < surroundSlots.GetCount(); ++i) {
    TSurroundSlot* slot = surroundSlots.GetSlot(i);
    // Counted before the eligibility test, so locked-out empty slots are included and the target
    // is not reported surrounded while one of them is open.
    if (slot && !slot->occupant) ++freeCount;
    if (!IsEligible(slot, kind, now)) continue;
    TEVector3 desired;
    if (!slot->GetDesiredPoint(&desired)) continue;
    const float distance = SquaredDistance(at, desired);
    if (chosen < 0 || distance < bound) {
      chosen = i;
      bound = distance;
    }
  }
  if (chosen < 0) return -1;
  TSurroundSlot* slot = surroundSlots.GetSlot(chosen);
  auto* entity = target.entity.As<TKZEntity>();
  // Fired just before the last empty slot is filled. Taking over an occupied slot does not fire
  // it.
  if (!slot->occupant && freeCount == 1 && entity && entity->IsKindOf(TCharacterE::kClassId))
    static_cast<TCharacterE*>(entity)->FireScriptEvent(kEventSurrounded, nullptr);
  slot->SetOccupant(minion);
  // Must follow SetOccupant, as the newcomer may be the new lowest kind, which clears the higher
  // kinds from the other slots.
  RecomputeLowestKind();
  if (outIndex) *outIndex = chosen;
  return 0;
}

void TSurroundTarget::RecomputeLowestKind() {
  // Nobody is put out while mixed, and kNoKind lets the lowestKind tests pass.
  if (mixed) {
    lowestKind = kNoKind;
    return;
  }
  int32_t lowest = kNoKind;
  for (int32_t i = 0; i < surroundSlots.GetCount(); ++i)
    if (TSurroundSlot* slot = surroundSlots.GetSlot(i); slot && slot->occupant)
      lowest = std::min(lowest, slot->occupant->GetMinionKind());
  // Needs the finished minimum, hence a second pass. With occupants of kinds 2, 2 and 1, the
  // lowest is 1 and both minions of kind 2 lose their slots.
  for (int32_t i = 0; i < surroundSlots.GetCount(); ++i)
    if (TSurroundSlot* slot = surroundSlots.GetSlot(i); slot && slot->occupant && slot->occupant->GetMinionKind() > lowest)
      slot->SetOccupant(nullptr);
  lowestKind = lowest;
}

void TSurroundTarget::LeaveSlot(int32_t* index) {
  if (!index) return;
  if (TSurroundSlot* slot = surroundSlots.GetSlot(*index)) slot->SetOccupant(nullptr);
  // When the last minion of the lowest kind leaves, the limit rises and higher kinds may join
  // again.
  RecomputeLowestKind();
  *index = -1;
}

// Refreshes the slot's placement, then offers one point the minion can really use, replacing
// whatever out held. Returns -1, with out unchanged, when the slot is unplaced or no cell passes.
int32_t TSurroundTarget::GetSlotMoveTargets(int32_t index, TMinionE* minion, TKZMoveTargetList* out) {
  TSurroundSlot* slot = surroundSlots.GetSlot(index);
  if (!slot || !minion || !out) return -1;
  slot->UpdatePlacement();
  if (slot->node.x == -1 && slot->node.z == -1 && slot->node.layer == -1) return -1;
  TEVector3 desired;
  if (!slot->GetDesiredPoint(&desired)) return -1;
  // The cells around the place, nearest the desired point first; the first
  // the minion may stand on and strike the target from is taken.
  std::vector<TNodeAt> cells = NodesAround(minion->GetEntityWorld(), slot->position, slot->slack + 1.0f);
  // Pairs of squared distance and index into cells. The stable sort keeps the visiting order for
  // equal distances.
  std::vector<std::pair<float, size_t>> order;
  order.reserve(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) order.emplace_back(SquaredDistance(cells[i].position, desired), i);
  std::stable_sort(order.begin(), order.end(),
                   [](const std::pair<float, size_t>& a, const std::pair<float, size_t>& b) { return a.first < b.first; });
  const float reach = minion->GetStrikeReach();
  for (const auto& [score, i] : order) {
    float distance = 0.0f;
    // The distance is checked again for each cell, because the search radius is one unit wider
    // than the slack and takes in cells that are out of reach.
    if (!DistanceToTarget(cells[i].position, target, &distance) || !(distance < reach)) continue;
    if (!minion->CanStandAt(cells[i].node)) continue;
    out->points.Empty();
    TKZMoveTargetPoint point;
    SetMoveTargetPointLocation(cells[i].position, cells[i].node, &point);
    // Negated, so a nearer cell has the greater weight.
    point.weight = -score;
    out->Add(point);
    return 0;
  }
  return -1;
}

// Works out each slot's point from the target's present position, so slots need not be placed
// first. Returns the index of the nearest unoccupied slot whose waits are over, or -1.
int32_t TSurroundTarget::FindNearestQueueSlot(TMinionE* minion) {
  if (!minion) return -1;
  TKZMoveDestination resolved;
  if (ResolveSurroundTarget(target, &resolved) < 0) return -1;
  const int64_t now = Now();
  const TEVector3 at = minion->GetWorldTransform().position;
  int32_t chosen = -1;
  float bound = 0.0f;
  for (int32_t i = 0; i < queueSlots.GetCount(); ++i) {
    TQueueSlot* slot = queueSlots.GetSlot(i);
    if (!slot || slot->occupant || !slot->IsAvailable(now)) continue;
    const TEVector3 point = {resolved.worldPosition.x + slot->directionX * slot->radius, resolved.worldPosition.y,
                             resolved.worldPosition.z + slot->directionZ * slot->radius};
    const float distance = SquaredDistance(at, point);
    if (chosen < 0 || distance < bound) {
      chosen = i;
      bound = distance;
    }
  }
  return chosen;
}

int32_t TSurroundTarget::TakeQueueSlot(TMinionE* minion, int32_t* outIndex) {
  // Each failed slot is blocked, so the loop ends within the slot count.
  for (int32_t tries = 0; tries <= queueSlots.GetCount(); ++tries) {
    const int32_t index = FindNearestQueueSlot(minion);
    if (index < 0) return -1;
    TQueueSlot* slot = queueSlots.GetSlot(index);
    // The search judged only direction and distance; this gives the slot its node, or leaves it
    // without one.
    slot->UpdatePlacement();
    if (slot->node.layer != -1 || slot->node.x != -1) {
      slot->occupant = minion;
      if (outIndex) *outIndex = index;
      return 0;
    }
    // Keeps the next search from returning this slot. When Now gives 0 the stamp has no effect,
    // and the try count is what ends the loop.
    slot->blockedTime = Now();
  }
  return -1;
}

// Unlike GetSlotMoveTargets, it offers the slot's own position without looking for other cells or
// testing whether the minion can stand there.
int32_t TSurroundTarget::GetQueueSlotMoveTargets(int32_t index, TMinionE* minion, TKZMoveTargetList* out) {
  TQueueSlot* slot = queueSlots.GetSlot(index);
  if (!slot || !minion || !out) return -1;
  slot->UpdatePlacement();
  if (slot->node.x == -1 && slot->node.z == -1 && slot->node.layer == -1) return -1;
  out->points.Empty();
  TKZMoveTargetPoint point;
  SetMoveTargetPointLocation(slot->position, slot->node, &point);
  out->Add(point);
  return 0;
}

int32_t TPlayerSurroundManager::FindOrCreateTarget(const TMoveTarget& target, TSurroundTarget** out) {
  // Finds a record only if entity, node and all three coordinates are exactly equal, searching
  // from the newest. The same entity aimed at with another node or position gets a separate
  // record, with its own slots and occupants.
  for (int32_t i = targets.GetCount() - 1; i >= 0; --i) {
    TSurroundTarget* held = targets.GetTarget(i);
    if (!held) continue;
    const TMoveTarget& own = held->target;
    if (own.entity.Get() == target.entity.Get() && own.node == target.node && own.x == target.x &&
        own.y == target.y && own.z == target.z) {
      if (out) *out = held;
      return 0;
    }
  }
  TERef made;
  made.Adopt(new TSurroundTarget);
  auto* created = made.As<TSurroundTarget>();
  // The result is not used: a target that cannot be set up still gets a record.
  created->SetUp(this, target);
  targets.AddTarget(created);
  if (out) *out = created;
  return 0;
}

namespace {

// Records come back from the minion code as plain objects. One of another class becomes null,
// which the calls below answer with failure or by doing nothing.
TSurroundTarget* AsRecord(TEObject* record) {
  return record && record->IsKindOf(TSurroundTarget::kClassId) ? static_cast<TSurroundTarget*>(record) : nullptr;
}

TMinionE* AsSurroundMinion(TCharacterE* character) {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

}  // namespace

// Fills the table through which minions use surround records. In its names, "melee" slots are the
// surround slots next to the target and "ring" slots are the queue slots where minions wait.
void InstallPlayerSurroundCalls() {
  TMinionSurroundCalls calls;
  // The record comes from the manager of the minion's own player, so minions of different players
  // do not share slots around one target.
  calls.getRecord = [](TCharacterE* minion, const TMoveTarget& target, TERef& out) {
    TPlayerE* player = task_targets::PlayerOf(AsSurroundMinion(minion));
    TSurroundTarget* record = nullptr;
    if (!player || player->surroundManager.FindOrCreateTarget(target, &record) < 0 || !record) return -1;
    out = record;
    return 0;
  };
  calls.setExclusive = [](TEObject* record, bool exclusive) {
    TSurroundTarget* own = AsRecord(record);
    // An unchanged flag returns early. A change must recompute: setting it lifts the kind limit,
    // and clearing it puts the higher kinds out at once.
    if (!own || (own->mixed != 0) == exclusive) return;
    own->mixed = exclusive ? 1 : 0;
    own->RecomputeLowestKind();
  };
  calls.claimMeleeSlot = [](TEObject* record, TCharacterE* minion, int32_t* index) {
    TSurroundTarget* own = AsRecord(record);
    int32_t taken = -1;
    if (!own || own->TakeNearestSlot(AsSurroundMinion(minion), &taken) < 0) return -1;
    if (index) *index = taken;
    return 0;
  };
  calls.leaveMeleeSlot = [](TEObject* record, int32_t* index, bool failed) {
    TSurroundTarget* own = AsRecord(record);
    if (!own || !index || *index < 0) return;
    // Stamped before LeaveSlot, which sets the index to -1. Only a failed attempt locks the slot;
    // after an ordinary leave it can be taken again straight away.
    if (TSurroundSlot* slot = own->surroundSlots.GetSlot(*index); slot && failed) slot->lockOutTime = own->Now();
    own->LeaveSlot(index);
  };
  calls.getMeleeSlotDestination = [](TEObject* record, int32_t index, TCharacterE* minion, TKZNode* node,
                                     TEVector3* position) {
    TSurroundTarget* own = AsRecord(record);
    TKZMoveTargetList targets;
    // On success the list holds exactly one point, the chosen cell.
    if (!own || own->GetSlotMoveTargets(index, AsSurroundMinion(minion), &targets) < 0 || targets.GetCount() < 1)
      return -1;
    const TKZMoveTargetPoint& chosen = targets.points[0];
    if (node) *node = chosen.node;
    if (position) *position = {chosen.x, chosen.y, chosen.z};
    return 0;
  };
  // SetOccupant does not tell a minion that a lower kind took its slot; this shows who holds the
  // slot now.
  calls.meleeSlotOccupant = [](TEObject* record, int32_t index) -> TCharacterE* {
    TSurroundTarget* own = AsRecord(record);
    TSurroundSlot* slot = own ? own->surroundSlots.GetSlot(index) : nullptr;
    return slot ? slot->occupant : nullptr;
  };
  calls.refreshMeleeSlot = [](TEObject* record, int32_t index) {
    TSurroundTarget* own = AsRecord(record);
    if (TSurroundSlot* slot = own ? own->surroundSlots.GetSlot(index) : nullptr) slot->UpdatePlacement();
  };
  // Tests against the last placement without refreshing it, so after the target moves,
  // refreshMeleeSlot has to come first.
  calls.isInMeleeSlot = [](TEObject* record, int32_t index, const TEVector3& position) {
    TSurroundTarget* own = AsRecord(record);
    TSurroundSlot* slot = own ? own->surroundSlots.GetSlot(index) : nullptr;
    return slot && slot->IsAt(position);
  };
  // Only asks: nothing is reserved, and a later claimMeleeSlot can still fail.
  calls.hasFreeMeleeSlotFor = [](TEObject* record, TCharacterE* minion) {
    TSurroundTarget* own = AsRecord(record);
    return own && own->CanTakeSlot(AsSurroundMinion(minion));
  };
  calls.recordRadius = [](TEObject* record) {
    TSurroundTarget* own = AsRecord(record);
    // -1 marks an object that is not a surround record.
    return own ? own->radius : -1.0f;
  };
  calls.claimRingSlot = [](TEObject* record, TCharacterE* minion, int32_t* index) {
    TSurroundTarget* own = AsRecord(record);
    int32_t taken = -1;
    if (!own || own->TakeQueueSlot(AsSurroundMinion(minion), &taken) < 0) return -1;
    if (index) *index = taken;
    return 0;
  };
  calls.leaveRingSlot = [](TEObject* record, int32_t* index) {
    TSurroundTarget* own = AsRecord(record);
    if (!own || !index || *index < 0) return;
    if (TQueueSlot* slot = own->queueSlots.GetSlot(*index)) {
      slot->occupant = nullptr;
      // Starts the reuse delay, so the place is not taken again at once unless the target moves,
      // which clears the stamp.
      slot->lastUsedTime = own->Now();
    }
    *index = -1;
  };
  calls.getRingSlotDestination = [](TEObject* record, int32_t index, TCharacterE* minion, TKZNode* node,
                                    TEVector3* position) {
    TSurroundTarget* own = AsRecord(record);
    TKZMoveTargetList targets;
    // Called to refresh and check the slot; its list is not read. Success means the slot exists
    // and has a node, so the slot can be used below without a null test.
    if (!own || own->GetQueueSlotMoveTargets(index, AsSurroundMinion(minion), &targets) < 0) return -1;
    TQueueSlot* slot = own->queueSlots.GetSlot(index);
    if (node) *node = slot->node;
    if (position) *position = slot->position;
    return 0;
  };
  SetMinionSurroundCalls(calls);
}
