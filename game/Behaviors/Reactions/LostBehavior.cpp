/*
 * Lets a minion that has lost its player search for the group leader, panic in stages and finally
 * die if it cannot get there. Start checks the minion and sends it off; each Update then tests for
 * arrival, derives the panic level from the time lost, and searches again when the leader has
 * moved or the walk has ended. Levels 1 to 3 select the resource's panic actions, which the
 * character holds by pointer until Stop clears them. Level 4 ends in GiveUp once the minion no
 * longer moves.
 */
#include "game/Behaviors/Reactions/LostBehavior.h"

#include <cstdio>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Core/Character.h"
#include "game/Behaviors/Core/DeadBehavior.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Minions/Minion.h"
#include "kz/World/KZAnnouncement.h"

namespace {

const char* const kDurationNames[3] = {"Panic Duration 1", "Panic Duration 2", "Panic Duration 3"};
const char* const kDurationTexts[3] = {
    "Duration of the first stage of panick (seconds, default 1).",
    "Duration of the second stage of panick (seconds, default 1).",
    "Duration of the third stage of panick (seconds, default 1).",
};
const char* const kActionNames[3] = {"Panic Actions 1", "Panic Actions 2", "Panic Actions 3"};
const char* const kActionTexts[3] = {
    "Action which is picked in the first stage of panick",
    "Action which is picked in the second stage of panick",
    "Action which is picked in the third stage of panick",
};

bool MovementIdle(const TMovementController* controller) {
  // A missing controller counts as idle, so callers that read the controller afterwards need their
  // own null check.
  return !controller || controller->stage == kMoveStageIdle;
}

}  // namespace

// ---------------------------------------------------------------------------
// The resource.

void TGoalGraphLostBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  // Ids 70 to 72 hold the durations and 73 to 75 the embedded selections, both in stage order.
  for (int32_t i = 0; i < 3; ++i) stream->SerializeFloatDefault(durations[i], kAbsentDuration, 70 + i);
  for (int32_t i = 0; i < 3; ++i) stream->SerializeEmbedded(&panicActions[i], this, 73 + i);
}

void TGoalGraphLostBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < 3; ++i) {
    answer.Object(kActionNames[i], kActionTexts[i], &panicActions[i]);
    answer.Float(kDurationNames[i], kDurationTexts[i], &durations[i]);
  }
}

void TGoalGraphLostBR::CreateBehavior(TERef& out) { TECreateObject<TGoalGraphLostB>(out); }

void TGoalGraphLostBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TCBehaviorResource::ResolveLinks(table, kind);
  if (!kind) return;
  // The selections resolve against the kind's own action manager, so without a kind they stay
  // unresolved.
  for (TCActionSelection& selection : panicActions) selection.Resolve(&kind->actionManager);
}

void TGoalGraphLostBR::ReleaseLinks() {
  // Undoes ResolveLinks in reverse: last selection first, the base class at the end.
  for (int32_t i = 2; i >= 0; --i) panicActions[i].ReleaseLinks();
  TCBehaviorResource::ReleaseLinks();
}

// ---------------------------------------------------------------------------
// The behaviour.

TMinionE* TGoalGraphLostB::Minion() const {
  return character && character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
}

const TGoalGraphLostBR* TGoalGraphLostB::Own() const {
  return resource && resource->IsKindOf(TGoalGraphLostBR::kClassId) ? static_cast<TGoalGraphLostBR*>(resource)
                                                                     : nullptr;
}

// Tested only at the start. A minion that is dead, drowning, in a snap state or outside a player's
// group does not begin a search.
bool TGoalGraphLostB::IsLostCandidate() {
  TMinionE* minion = Minion();
  if (!minion || minion->IsDead()) return false;
  if (minion->HasBehavior(TMinionE::kDrownBehaviorClassId)) return false;
  if (minion->snapState != 0) return false;
  TGroupE* group = minion->GetGroup();
  constexpr uint32_t kPlayerClassId = 0x46001f;  // TPlayerE
  return group && group->IsKindOf(kPlayerClassId);
}

int64_t TGoalGraphLostB::TimeLost() const {
  const TMinionE* minion = Minion();
  // The never marker is sorted out before the subtraction, and a loss time ahead of the clock
  // gives 0 instead of a negative time.
  if (!minion || minion->lostSince == TMinionE::kNever) return 0;
  const int64_t lost = AddMicrosecondsSaturated(minion->GetEntityWorldTime(), -minion->lostSince);
  return lost > 0 ? lost : 0;
}

int32_t TGoalGraphLostB::PanicLevel() {
  const TGoalGraphLostBR* own = Own();
  if (!own) return 1;
  const int64_t lost = TimeLost();
  int64_t end = 0;
  // Adds up the durations and returns the first stage whose end lies after the time lost. With 1
  // second each, 0.5 gives level 1, exactly 1.0 gives level 2 and 3.0 gives level 4. A first
  // duration of 0 skips level 1. Without a resource the level stays 1, so the minion never gives
  // up.
  for (int32_t level = 1; level <= 3; ++level) {
    end = AddMicrosecondsSaturated(end, MicrosecondsFromSeconds(own->durations[level - 1]));
    if (lost < end) return level;
  }
  return 4;
}

int32_t TGoalGraphLostB::StartSearch() {
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  TCharacterE* leader = character ? character->GetGroupLeader() : nullptr;
  if (!controller) return -1;
  // The old movement is stopped and the controller set up again before the leader is checked, so a
  // search that fails here has already ended the previous walk.
  if (!MovementIdle(controller)) character->ResetMovementToIdle();
  InitMovementController(controller);
  const TKZNode node = leader ? leader->GetNode() : TKZNode{};
  if (!leader || node.layer == -1) return -1;
  const TEVector3 there = leader->GetWorldTransform().position;
  if (SetMovementDestination(node, controller, there) < 0) return -1;
  // The direct walk, the node path and the goal graph, with the optional
  // jumps, move actions and tunnels the character can use.
  SetMovementFlags(controller, 14u, 112u);
  // Both values are written only on success; after a failed search NeedsNewSearch still measures
  // from the last one that worked.
  leaderAtSearch = there;
  searchStart = character->GetEntityWorldTime();
  return 0;
}

int32_t TGoalGraphLostB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  // No level equals -1, so the first Update applies its stage.
  stage = -1;
  // The script event is fired only once the search is under way; a failed start reports nothing to
  // scripts.
  if (IsLostCandidate() && StartSearch() >= 0) {
    character->FireScriptEvent(kEventLost, nullptr);
    result = kSearching;
    return 0;
  }
  result = kFailedToStart;
  return -1;
}

void TGoalGraphLostB::Stop() {
  TCBehavior::Stop();
  stage = -1;
  // The pointer leads into the resource's selections, so it must not outlive the behaviour's run.
  // The pose is refreshed only if a panic action was set.
  if (character && character->panicActions) {
    character->panicActions = nullptr;
    character->UpdatePose(false);
  }
}

void TGoalGraphLostB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  if (!next) return;
  // These successors cannot wait for the search to end, so the behaviour is marked finished at
  // once; for others the base's handling stands.
  const bool givesWayAtOnce = next->GetClassId() == kResetBehaviorClassId || next->IsKindOf(TDeadB::kClassId) ||
                              next->IsKindOf(kSuckedIntoBehaviorClassId) || next->IsKindOf(TBoneAttachedB::kClassId);
  if (givesWayAtOnce) flags |= kFlagFinished;
}

void TGoalGraphLostB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  // With 1 second per stage the priority is 18 for the first 2 seconds lost and 88 from then on.
  priority = PanicLevel() < 3 ? 18 : 88;
}

TEString TGoalGraphLostB::GetDebugStateName() {
  TEString text;
  text.Format("Time %.2f, Panic Level %d", static_cast<double>(TimeLost()) / 1000000.0, PanicLevel());
  return text;
}

void TGoalGraphLostB::ApplyStage(int32_t level) {
  const TGoalGraphLostBR* own = Own();
  // The level must be 1 to 3, as it indexes the array; Update checks this. Comparing pointers
  // below avoids a pose update when the selection is already in place.
  const TCActionSelection* selection = own ? &own->panicActions[level - 1] : nullptr;
  if (character->panicActions != selection) {
    character->panicActions = selection;
    character->UpdatePose(false);
  }
  stage = level;
}

bool TGoalGraphLostB::CheckArrived() {
  const TMovementController* controller = character->GetMovementController();
  // Idle alone is not enough, since a failed walk also ends idle; the controller must report the
  // arrival.
  if (!controller || !MovementIdle(controller) || !controller->arrived) return false;
  if (TMinionE* minion = Minion(); minion && minion->task) {
    const auto kind = GetMinionTaskCalls().kind;
    // Only a task of the lost kind is cleared, so an order of another kind survives the arrival.
    if (kind && kind(minion->task.Get()) == kLostTaskKind) minion->ClearPlayerTask();
  }
  result = kArrived;
  flags |= kFlagFinished;
  return true;
}

bool TGoalGraphLostB::NeedsNewSearch() {
  const TMovementController* controller = character->GetMovementController();
  // An idle minion waits out kIdleResearch since its last search before trying again. A moving one
  // searches anew only when the leader is more than kLeaderMoved from where that search aimed;
  // squared values spare the root.
  if (MovementIdle(controller))
    return AddMicrosecondsSaturated(character->GetEntityWorldTime(), -searchStart) >= kIdleResearch;
  TCharacterE* leader = character->GetGroupLeader();
  if (!leader) return false;
  return DistanceSquared3(leader->GetWorldTransform().position, leaderAtSearch) > kLeaderMoved * kLeaderMoved;
}

void TGoalGraphLostB::GiveUp() {
  result = kGaveUp;
  phase = kPhaseFailed;
  flags |= kFlagFinished;
  TMinionE* minion = Minion();
  if (!minion) return;
  const auto unlocked = GetBehaviorPlayerServices().minionTypeUnlocked;
  // The event goes out before Die, while the minion is still alive, and only if the player's
  // service reports the type unlocked. The death follows in either case.
  if (unlocked && unlocked(minion->GetGroup(), minion->GetMinionKind())) minion->FireScriptEvent(kEventGaveUp, nullptr);
  minion->Die(nullptr, kGiveUpDeathKind, false, false, nullptr);
}

void TGoalGraphLostB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character || (flags & kFlagFinished)) return;
  // Arrival comes first, so a minion that gets there just as its time runs out is not killed.
  if (CheckArrived()) return;
  const int32_t level = PanicLevel();
  if (level != stage) {
    if (level >= 1 && level <= 3) {
      ApplyStage(level);
    } else if (level == 4) {
      const TMovementController* controller = character->GetMovementController();
      // A minion still walking at level 4 may finish its walk. The stage is not advanced to 4, so
      // this test repeats on each Update, with the third stage's actions left in place.
      if (MovementIdle(controller) && !(controller && controller->arrived)) {
        GiveUp();
        return;
      }
    }
  }
  // Reached at level 4 only while the minion is still moving, as an idle one has given up above.
  if (NeedsNewSearch()) StartSearch();
}
