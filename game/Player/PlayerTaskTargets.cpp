/*
 * Decides which entities a minion may work on and puts swept minions to work. The minion is asked
 * what it could do with an entity; the answer carries one priority per colour, and PriorityUnder
 * turns that into a usable priority or -1. The sphere search, the view search and the choice of a
 * swept minion apply this verdict and add their own geometry and ranking. Only RunAutomaticTasks
 * assigns work, by handing its pick to the player's task manager. Results reflect live tasks and
 * command states, so they hold only until those change.
 */
#include "game/Player/PlayerTaskTargets.h"

#include <cmath>

#include "game/Characters/Minions/Minion.h"
#include "game/Items/Item.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerFocus.h"
#include "game/Player/PlayerRoster.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZLocalEntity.h"

namespace task_targets {
namespace {

constexpr int32_t kInteractionAttack = 4;
constexpr int32_t kInteractionAttackFormation = 37;
constexpr uint32_t kFlagItemClassId = 0x462047;

// Null or an entity without a transform reads as the world origin, which can't be told from a real
// position there; code that measures against a target has to check for TKZLocalEntity itself.
TEVector3 PositionOf(TKZEntity* entity) {
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return {0.0f, 0.0f, 0.0f};
  return static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
}

float DistanceSquared(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool IsAttackKind(int32_t kind) { return kind == kInteractionAttack || kind == kInteractionAttackFormation; }

// The description the target answers the minion's player, and its kind.
const TTargetPrioritySet* DescriptionOf(TKZEntity* target, TMinionE* minion, int32_t* kind) {
  if (!target || !minion) return nullptr;
  TCharacterE::TaskDetail detail;
  if (minion->QueryTargetInteraction(target, &detail) < 0 || !detail.prioritySet) return nullptr;
  if (kind) *kind = detail.interaction;
  return detail.prioritySet;
}

// The entities in the sphere but the excluded one, in the octree's order
// (none without a world).
void CollectSphere(TKZEntity* around, const TEVector3& centre, float radius, TKZEntityList* out,
                   const TKZLocalEntity* excluded = nullptr) {
  TKZEOctree* octree = GetEntityOctree(around);
  // The negated comparison refuses NaN along with negative radii; the list then stays as it was
  // passed in.
  if (!octree || !(radius >= 0.0f) || !std::isfinite(radius)) return;
  octree->CollectSphere(TRESphere{centre, radius}, out, excluded);
}

}  // namespace

TPlayerE* PlayerOf(const TMinionE* minion) {
  TGroupE* group = minion ? minion->GetOwningPlayerGroup() : nullptr;
  return group && group->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(group) : nullptr;
}

int32_t GetColourPriority(TKZEntity* target, TMinionE* minion) {
  const TTargetPrioritySet* set = DescriptionOf(target, minion, nullptr);
  const int32_t colour = minion ? minion->GetColourIndex() : -1;
  if (!set || colour < 0 || colour > 3) return -1;
  return set->colourPriorities[colour];
}

namespace {

// The priority the description gives the minion for the entity, or -1 (the
// rules of IsTaskTargetFor past the description).
int32_t PriorityUnder(const TTargetPrioritySet* set, TKZEntity* entity, TMinionE* minion) {
  const int32_t colour = minion->GetColourIndex();
  if (!set || colour < 0 || colour > 3) return -1;
  // The priority sets keep one priority per colour, mounted minions'
  // attacks included.
  const int32_t priority = set->colourPriorities[colour];
  // Folding 0 into -1 lets callers test only the sign. GetColourPriority, in contrast, passes a 0
  // through.
  if (priority <= 0) return -1;
  const bool mounted = roster::IsMounted(minion);
  if (set->mountedMinionSelection == TTargetPrioritySet::kOnlyRiding && !mounted) return -1;
  if (set->mountedMinionSelection == TTargetPrioritySet::kOnlyNotRiding && mounted) return -1;
  if (!set->multipleMinions) {
    if (TPlayerE* player = PlayerOf(minion)) {
      TMoveTarget target;
      target.entity = entity;
      TPlayerTask* task = player->taskManager.FindTaskByTarget(target);
      // Only another minion blocks: with A alone in the task, A still gets its priority while B
      // gets -1. Emptied references are passed over.
      for (int32_t i = 0; task && i < task->GetMinionCount(); ++i)
        if (task->GetMinion(i) && task->GetMinion(i) != minion) return -1;
    }
  }
  if (entity->IsKindOf(TItemE::kClassId) && !minion->IsBetterItem(entity)) return -1;
  return priority;
}

}  // namespace

int32_t IsTaskTargetFor(const TMoveTarget& target, TMinionE* minion) {
  auto* entity = target.entity.As<TKZEntity>();
  if (!entity || !entity->IsActive() || !minion) return -1;
  return PriorityUnder(DescriptionOf(entity, minion, nullptr), entity, minion);
}

void CollectTaskTargets(const TEVector3& centre, TMinionE* minion, float radius, std::vector<TKZEntity*>* out) {
  if (!out) return;
  // Cleared before the minion is checked, so a null minion leaves an empty list and not the last
  // call's targets.
  out->clear();
  if (!minion) return;
  TKZEntityList found;
  CollectSphere(minion, centre, radius, &found);
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    TKZEntity* entity = found.GetEntity(i);
    if (!entity || !entity->IsActive()) continue;
    TMoveTarget target;
    target.entity = entity;
    if (IsTaskTargetFor(target, minion) >= 0) out->push_back(entity);
  }
}

int32_t PickTaskTargetInView(const ViewRequest& request, TMoveTarget* out) {
  TPlayerE* player = PlayerOf(request.minion);
  TCharacterE* acting = player ? player->control.GetActingCharacter() : nullptr;
  const TControlRS* settings = player ? player->control.controlSettings : nullptr;
  if (!acting || !settings) return -1;
  const float length = std::sqrt(request.direction.x * request.direction.x + request.direction.y * request.direction.y);
  if (!(length > 1e-6f) || !std::isfinite(length)) return -1;
  const float range = std::fmin(settings->focusRange, kViewFarDistance);
  const float angle = settings->focusAngle * 0.017453292f;
  if (!(range > 0.0f) || !(angle >= 0.0f)) return -1;
  // The view is a strip as wide as the focus cone at its far end: a focus range of 10 at 45
  // degrees gives a half width of 10. The uncapped setting is used, so beyond 50 m the width keeps
  // growing while the range does not.
  const float halfWidth = std::tan(angle) * settings->focusRange;
  TFocusFrame frame;
  frame.origin = acting->GetWorldTransform().position;
  frame.forward = {request.direction.x / length, request.direction.y / length};
  // The search sphere has to reach the strip's far corners, not just its end: range 10 with half
  // width 10 needs about 14.1.
  const float reach = std::sqrt(range * range + halfWidth * halfWidth);
  TKZEntityList found;
  CollectSphere(acting, frame.origin, std::isfinite(reach) ? reach : range, &found, acting);
  TKZEntity* best = nullptr;
  float bestScore = 0.0f;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    TKZEntity* entity = found.GetEntity(i);
    if (!entity || !entity->IsActive() || !entity->IsKindOf(TKZLocalEntity::kClassId)) continue;
    int32_t kind = 0;
    const TTargetPrioritySet* set = DescriptionOf(entity, request.minion, &kind);
    if (PriorityUnder(set, entity, request.minion) < 0 || (request.attackOnly && !IsAttackKind(kind))) continue;
    const TEVector3 p = PositionOf(entity);
    const float dx = p.x - frame.origin.x, dz = p.z - frame.origin.z;
    // Dot products with the view direction and its perpendicular, where forward.y holds world z.
    // Looking along (0, 1), an offset of dx 3 and dz 4 gives forward 4 and side -3.
    const float forward = dx * frame.forward.x + dz * frame.forward.y;
    const float side = -dx * frame.forward.y + dz * frame.forward.x;
    if (!(forward >= 0.0f) || forward > range || std::fabs(side) > halfWidth) continue;
    const float u = std::fabs(SignedFocusAngle(frame, p));
    if (!(u <= angle)) continue;
    // Scores are zero or below and the highest wins. The first 5 degrees off axis cost nothing:
    // forward 10 on axis scores about -1.75, while forward 10 at 15 degrees scores -3.49, the same
    // as forward 20 dead ahead.
    float score = -(forward * (std::fmax(u - kViewAngleSlack, 0.0f) + kViewAngleWeight));
    if (!set->multipleMinions) {
      for (int32_t m = 0; m < player->GetMemberCount(); ++m) {
        TMinionE* other = roster::MinionAt(*player, m);
        // PriorityUnder refuses a target whose task another minion holds; this finds swept minions
        // that merely remember it. The target stays in the running far below ordinary scores, so
        // it can still win when nothing else is left.
        if (other && other != request.minion && other->commandState == TMinionE::kCommandSweep &&
            other->rememberedTarget.entity.Get() == entity) {
          score = kTakenScore;
          break;
        }
      }
    }
    if (!best || score > bestScore) {
      best = entity;
      bestScore = score;
    }
  }
  if (!best) return -1;
  if (out) {
    out->entity = best;
    out->node = static_cast<TKZLocalEntity*>(best)->GetNode();
    const TEVector3 p = PositionOf(best);
    out->x = p.x;
    out->y = p.y;
    out->z = p.z;
  }
  return 0;
}

TMinionE* PickSweptMinionFor(TPlayerE& player, TKZEntity* target) {
  if (!target) return nullptr;
  const TEVector3 at = PositionOf(target);
  TMinionE* leader = player.sweepManager.GetLeader();
  TMoveTarget move;
  move.entity = target;
  TMinionE* best = nullptr;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TMinionE* minion = roster::MinionAt(player, i);
    if (!minion || minion->commandState != TMinionE::kCommandSweep || minion->task.Get()) continue;
    // Lured (and corrupted) minions are out of the player's hands.
    if (!minion->IsUnderPlayerControl() || IsTaskTargetFor(move, minion) < 0) continue;
    float d = DistanceSquared(PositionOf(minion), at);
    // Added to a squared distance, so a leader right at the target still loses to another minion
    // up to about 31.6 m away.
    if (minion == leader) d += kLeaderHandicap;
    if (!best || d < bestDistance) {
      best = minion;
      bestDistance = d;
    }
  }
  return best;
}

int32_t RunAutomaticTasks(TPlayerE& player) {
  TCharacterE* avatar = player.GetAvatar();
  TMinionE* leader = player.sweepManager.GetLeader();
  if (!leader || (avatar && avatar->IsDead())) return 0;
  const TEVector3 centre = PositionOf(leader);
  TPlayerControl& control = player.control;
  std::vector<TKZEntity*> targets;
  // A locked focus within 5 m becomes the sole candidate, so nothing else nearby is started; with
  // a focus farther off the sphere is searched as usual.
  auto* focus = control.focusLocked ? control.focusTarget.As<TKZEntity>() : nullptr;
  if (focus && focus->IsKindOf(TKZLocalEntity::kClassId) &&
      DistanceSquared(PositionOf(focus), centre) <= kAutoTaskRadius * kAutoTaskRadius) {
    targets.push_back(focus);
  } else {
    TKZEntityList found;
    CollectSphere(leader, centre, kAutoTaskRadius, &found);
    for (int32_t i = 0; i < found.GetCount(); ++i) {
      TKZEntity* entity = found.GetEntity(i);
      if (!entity || !entity->IsActive() || entity->IsKindOf(kFlagItemClassId)) continue;
      targets.push_back(entity);
    }
  }
  for (TKZEntity* target : targets) {
    TCharacterE::TaskDetail detail;
    if (leader->QueryTargetInteraction(target, &detail) < 0 || !detail.prioritySet || detail.interaction <= 0)
      continue;
    if (!target->IsKindOf(TKZLocalEntity::kClassId)) continue;
    // The leader's closest point: its distance to the target's bounding
    // sphere.
    const TRESphere& bounds = static_cast<TKZLocalEntity*>(target)->GetEntityBoundingSphere();
    const TEVector3 middle = std::isfinite(bounds.centre.x) ? bounds.centre : PositionOf(target);
    // Distance to the bounding sphere's surface, negative inside it: a target 4 m away with radius
    // 1.5 has a gap of 2.5 and passes with a spawnRadius of 2 or more.
    const float gap = std::sqrt(DistanceSquared(middle, centre)) - (std::isfinite(bounds.radius) ? bounds.radius : 0.0f);
    if (!(gap <= detail.spawnRadius + kAutoTaskReachExtra)) continue;
    TMoveTarget move;
    move.entity = target;
    if (!detail.prioritySet->multipleMinions && player.taskManager.FindTaskByTarget(move)) continue;
    TMinionE* minion = PickSweptMinionFor(player, target);
    if (!minion) continue;
    // A refusal, such as a full task or a live task of another kind on this target, moves on to
    // the next candidate; a success ends the check, so one call assigns at most one minion. The 0
    // switches the task's status report off.
    if (player.taskManager.AssignMinion(move, detail.interaction, minion, 0) < 0) continue;
    return 1;
  }
  return 0;
}

}  // namespace task_targets
