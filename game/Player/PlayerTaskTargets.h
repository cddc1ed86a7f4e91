// Which entities a player's minion may work on, and with what priority: the
// target's task description asked on behalf of the minion's player, read
// with the minion's colour and mount, the task manager's workers and the
// items the minion would take; the targets in a sphere or in the view ahead
// of the player's acting character; and the automatic tasks the swept
// minions start on what the sweep leader passes.
//
// Simulation thread only; candidates come in the entity octree's order and
// ties keep the first, so every station picks alike.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "kz/Grid/KZMoveTarget.h"

class TKZEntity;
class TMinionE;
class TPlayerE;

namespace task_targets {

constexpr float kViewFarDistance = 50.0f;
constexpr float kViewAngleSlack = 0.08726646f;   // 5 degrees
constexpr float kViewAngleWeight = 0.17453292f;  // 10 degrees
constexpr float kTakenScore = -10000.0f;
constexpr float kAutoTaskRadius = 5.0f;
constexpr float kAutoTaskReachExtra = 0.5f;
constexpr float kLeaderHandicap = 1000.0f;  // squared metres

// The minion's player, or null (no player, or a group that is no player).
TPlayerE* PlayerOf(const TMinionE* minion);

// The description's priority for the minion's colour; -1 without a
// description (no answer, no priority set, no colour).
int32_t GetColourPriority(TKZEntity* target, TMinionE* minion);
// The priority (above 0) with which the minion may work on the target, or
// -1: no valid target or answer, a priority of 0, the mount rule (1 only
// mounted, 2 only unmounted), a single-worker task another minion holds, an
// item the minion would not take.
int32_t IsTaskTargetFor(const TMoveTarget& target, TMinionE* minion);
// The valid entities in the sphere the minion may work on, in octree order.
void CollectTaskTargets(const TEVector3& centre, TMinionE* minion, float radius, std::vector<TKZEntity*>* out);

struct ViewRequest {
  TEVector2 direction = {0.0f, 1.0f};  // horizontal, from the acting character
  TMinionE* minion = nullptr;
  bool attackOnly = false;  // only interaction kinds 4 and 37 may win
};
// The best target ahead of the minion player's acting character: within
// "Focus Range" (at most 50 m) and the focus angle, scored by forward
// distance times the angle; a single-worker target another swept minion
// already targets scores -10000. 0 with the target, else -1.
int32_t PickTaskTargetInView(const ViewRequest& request, TMoveTarget* out);

// The swept minion to put on the target: swept, without a task, accepted by
// IsTaskTargetFor, under the player's control (not lured); the nearest to the target, the sweep leader
// 1000 square metres farther than it is. Null when none.
TMinionE* PickSweptMinionFor(TPlayerE& player, TKZEntity* target);
// One check of the automatic tasks around the sweep leader (5 m): the first
// target offering a task in the leader's reach, not yet worked on (unless
// it takes several minions), gets a swept minion. The number of minions
// assigned.
int32_t RunAutomaticTasks(TPlayerE& player);

// The calls a sent minion makes on its player: the target along the send
// (the best one in view ahead, only attack kinds for a missile), whether a
// target is one for the minion, the hand-over to the task of the target's
// interaction, the control settings and the missile's blast. Installed at
// start-up.
void InstallPlayerSendTargetCalls();

}  // namespace task_targets
