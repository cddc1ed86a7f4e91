// What a minion asks of its player: where to follow, where the player
// stands, the alert record of its colour, and what its follow and sweep
// behaviours ask (its slot, the leading character, the lost gathering
// points and the sweep).
#include <cmath>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/World/KZWorld.h"

// Writes the member's place to out and answers 0, or a negative number with out untouched. The
// place comes from the sweep for a sweeping minion and from the follow formation for the others.
int32_t TPlayerE::GetMemberSlot(TCharacterE* member, TEVector3* out) {
  if (!member || !out || !member->IsKindOf(TMinionE::kClassId)) return -1;
  auto* minion = static_cast<TMinionE*>(member);
  if (minion->commandState == TMinionE::kCommandSweep) {
    TEVector3 at;
    // A failed sweep lookup ends here and does not fall back to the formation, where a sweeping
    // minion has no business being sent.
    if (sweepManager.GetMinionTarget(minion, nullptr, &at, nullptr, false) < 0) return -1;
    *out = at;
    return 0;
  }
  // The sort is put off until a slot is asked for. It has to run before formationSlot is read
  // below, so that a slot it changes is the one looked up.
  if (formationDirty) SortFollowers();
  // The formation is laid out on the ground plane, so the frame has no height; the answer takes
  // its height from the anchor.
  const TFormationFrame frame{anchorPosition.x, anchorPosition.z, anchorDirection.x, anchorDirection.y};
  TFormationPlacement place;
  const int32_t result = followFormation.GetSlotPlacement(frame, minion->formationSlot, &place);
  if (result < 0) return result;
  *out = {place.x, anchorPosition.y, place.z};
  return 0;
}

// Fails just for a null argument or a player without a main character; a follower with no usable
// slot still gets a point to walk to.
bool TPlayerE::GetFollowPoint(TCharacterE* follower, TEVector3* out) {
  TCharacterE* main = GetMainCharacter();
  if (!follower || !out || !main) return false;
  // The follower's formation slot once the formation has one for it, else
  // the main character's place.
  TEVector3 slot;
  // A slot that is not a finite number counts as no slot, so it cannot reach the follower as a
  // destination. Height is not tested.
  if (follower->IsKindOf(TMinionE::kClassId) && GetMemberSlot(follower, &slot) >= 0 && std::isfinite(slot.x) &&
      std::isfinite(slot.z)) {
    *out = slot;
    return true;
  }
  *out = main->GetWorldTransform().position;
  return true;
}

// Both outputs are written together or not at all.
bool TPlayerE::GetPlayerNode(TKZNode* node, TEVector3* position) {
  TCharacterE* main = GetMainCharacter();
  if (!node || !position || !main) return false;
  *node = main->GetNode();
  *position = main->GetWorldTransform().position;
  return true;
}

// One report feeds two records: colourAlerts keeps the latest place and time, while minionAlerts
// decides from repeated reports whether the colour is raised.
void TPlayerE::RefreshColourAlert(int32_t colourIndex, const TEVector3& position, int64_t time) {
  if (colourIndex < 0 || colourIndex >= 4) return;
  colourAlerts[colourIndex].position = position;
  colourAlerts[colourIndex].time = time;
  minionAlerts.Hit(colourIndex, position, time);
}

// ---- The follow and sweep behaviours' calls ------------------------------------------

namespace {

// Null and objects of another class both become null, so a callback below can turn either into its
// own neutral answer.
TPlayerE* AsPlayer(TEObject* player) {
  return player && player->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(player) : nullptr;
}

TMinionE* AsMinion(TCharacterE* character) {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

}  // namespace

void InstallPlayerMinionCalls() {
  // The callbacks capture nothing and find the player through their argument, so one table serves
  // whichever player is passed.
  TMinionPlayerCalls calls;
  calls.memberSlot = [](TEObject* player, TCharacterE* member, TEVector3* position) {
    TPlayerE* own = AsPlayer(player);
    return own ? own->GetMemberSlot(member, position) : -1;
  };
  calls.leadingCharacter = [](TEObject* player) -> TCharacterE* {
    TPlayerE* own = AsPlayer(player);
    return own ? own->control.GetActingCharacter() : nullptr;
  };
  calls.lostTask = [](TEObject* player, const TKZNode& node, const TEVector3& point) -> TEObject* {
    TPlayerE* own = AsPlayer(player);
    if (!own) return nullptr;
    // A lost task that is already near is shared, so stragglers gather there instead of each
    // opening a new one.
    if (TPlayerTask* near = own->taskManager.FindNearestLostTask(point)) return near;
    TMoveTarget target;
    SetMoveTargetPosition(point, node, &target);
    TPlayerTask* made = own->taskManager.FindOrCreateTask(TPlayerTaskManager::kKindLost, target);
    // The target is a local that the task call has finished with; it is cleared before it goes out
    // of scope.
    ClearMoveTarget(&target);
    return made;
  };
  calls.addToTask = [](TEObject* task, TCharacterE* minion) {
    TMinionE* own = AsMinion(minion);
    if (!task || !own || !task->IsKindOf(TPlayerTask::kClassId)) return -1;
    return static_cast<TPlayerTask*>(task)->AddMinion(own);
  };
  calls.joinSweep = [](TEObject* player, TCharacterE* minion) {
    if (TPlayerE* own = AsPlayer(player)) own->sweepManager.AddMinion(AsMinion(minion));
  };
  calls.leaveSweep = [](TEObject* player, TCharacterE* minion) {
    if (TPlayerE* own = AsPlayer(player)) own->sweepManager.RemoveMinion(AsMinion(minion));
  };
  calls.sweepSlot = [](TEObject* player, TCharacterE* minion, TKZNode* node, TEVector3* position, bool pathFinding) {
    (void)pathFinding;
    TPlayerE* own = AsPlayer(player);
    TMinionE* swept = AsMinion(minion);
    TEVector3 at;
    // node and position are written after the last check, so a caller that gets -1 keeps its old
    // values.
    if (!own || !swept || !node || !position || own->sweepManager.GetMinionTarget(swept, nullptr, &at, nullptr, false) < 0)
      return -1;
    // The slot's own node: the manager answers its anchor's.
    TKZWorld* world = own->GetEntityWorld();
    TKZSnappedPoint snapped;
    // The position is snapped to find the node under this minion's own slot. On node layers of 128
    // and up the unsnapped position is answered with that node; on lower layers the snapped point
    // is.
    if (!world || SnapPointToNode(at, &world->GetNodeManagerObject(), nullptr, &snapped) < 0) return -1;
    *node = snapped.node;
    *position = snapped.node.layer >= 128 ? at : snapped.point;
    return 0;
  };
  calls.sweepState = [](TEObject* player, TMinionSweepState* out) {
    TPlayerE* own = AsPlayer(player);
    if (!own || !out) return false;
    const TPlayerSweepManager& sweep = own->sweepManager;
    out->sweeping = own->sweepActive != 0;
    out->held = sweep.coasting != 0;
    out->direction = sweep.direction3;
    out->radius = sweep.radius;
    // The centre is the acting character's place, else the avatar's, else the centre the sweep
    // manager holds, so it follows a possessed minion.
    TCharacterE* central = own->control.GetActingCharacter();
    if (!central) central = own->GetAvatar();
    out->centre = central ? central->GetWorldTransform().position : sweep.centre;
    out->speed = sweep.leaderSpeed;
    out->boostSpeed = sweep.boostSpeed;
    out->leader = sweep.GetLeader();
    return true;
  };
  SetMinionPlayerCalls(calls);
}
