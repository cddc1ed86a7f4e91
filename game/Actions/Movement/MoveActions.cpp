/*
 * Walks a character along a planned path and supplies the shared base for movement actions. Setup
 * or FillRequest stores the targets, Start plans through BeginPath and hands the track to the
 * character's motion, and Update polls that motion until it rests. On a target the move has
 * arrived; elsewhere it waits and replans while the time limit allows. The arrived flag carries
 * the outcome from Update to Stop, which turns it into the success flag.
 */
#include "game/Actions/Movement/MoveActions.h"

#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMultimedia.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/LocomotionPlanning.h"

namespace {

// Shared by all movement actions and raised in TCCustomMoveAE::Start without any locking, so
// starts must stay on one thread.
int64_t startedMoves = 0;

}  // namespace

void InitMoveMotion(TCMoveMotion* motion) { *motion = TCMoveMotion(); }

// ---------------------------------------------------------------------------
// The movement actions' base.

int64_t TCCustomMoveAE::StartedCount() { return startedMoves; }

int32_t TCCustomMoveAE::Start(const int64_t* now) {
  const int32_t result = TCActionE::Start(now);
  ++startedMoves;
  if (character && footsteps)
    SetMultimediaSlot(&character->multimediaSlots, kFootstepSlot, footsteps, kFootstepArgument);
  return result;
}

// Must run before Start, which needs both the character and the footsteps. Footsteps set earlier
// win over the resource's; otherwise the pointer leads into the resource itself and is valid only
// while that resource lives.
void TCCustomMoveAE::BindToCharacter(TCharacterE* value) {
  runningFlags |= kActionBound;
  character = value;
  primaryMultimedia = nullptr;
  secondaryMultimedia = nullptr;
  if (resource && !footsteps && resource->IsKindOf(TCCustomMoveAR::kClassId))
    footsteps = &static_cast<TCCustomMoveAR*>(resource)->footsteps;
}

void TCCustomMoveAE::SetPrimaryMultimedia(TMultimediaR* list, int32_t) {
  if (character) SetMultimediaSlot(&character->multimediaSlots, 0, list, -1);
}

void ReportMissingMoveAction(TCharacterE* character) {
  TEString text("Move action missing for ");
  if (TCharacterR* kind = character ? character->GetCharacterResource() : nullptr) text.Append(kind->GetName());
  DebugWrite(3, text.CStr());
}

bool TCCustomMoveAE::SetMoveAnimation(TMultimediaR* list, TREAnimationResource* animation, float speed) {
  // Checked before the character, so a missing animation fails even on an unbound action, while a
  // present one without a character does nothing and succeeds.
  if (!animation) {
    ReportMissingMoveAction(character);
    return false;
  }
  if (!character) return true;
  if (list) SetMultimediaSlot(&character->multimediaSlots, 0, list, -1);
  character->GetMixer()->SetMotionAnimation({animation, speed});
  return true;
}

TCMoveAR* FindMoveResource(TCharacterE* character, const TEObject* selection, int32_t moveKind, int32_t direction) {
  if (!character) return nullptr;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCMoveAR::kClassId;
  query.mode = moveKind;
  query.direction = direction;
  query.weaponKind = character->GetWeaponKind();
  const auto* chosen = selection && selection->IsKindOf(TCActionSelection::kClassId)
                           ? static_cast<const TCActionSelection*>(selection)
                           : nullptr;
  TCActionR* found = character->FindActionResource(chosen, query);
  return found && found->IsKindOf(TCMoveAR::kClassId) ? static_cast<TCMoveAR*>(found) : nullptr;
}

bool IsCharacterMoving(TCharacterE* character) {
  if (!character) return false;
  // Points left on the track count as movement even in blocked mode. With an empty track a blocked
  // character counts as at rest, which lets the updates that poll this end or replan.
  if (character->moveTrack.Count() > 0) return true;
  const int32_t mode = character->motion.mode;
  return mode != kMotionNone && mode != kMotionBlocked;
}

// ---------------------------------------------------------------------------
// The path move.

TCMoveAE::TCMoveAE() { ConstructMoveSearch(&targets); }

int32_t TCMoveAE::Setup(TCharacterE*, const TKZMoveSearchRecord& search) {
  CopyMoveSearch(&targets, search);
  targets.farSpeedMultiplier = search.farSpeedMultiplier;
  targets.farDistanceStart = search.farDistanceStart;
  targets.farDistanceRange = search.farDistanceRange;
  // Progress from an earlier run has to go, since a leftover arrived or waiting would decide the
  // next Update or Stop.
  arrived = 0;
  pathPlanned = 0;
  reservedValues[0] = reservedValues[1] = 0;
  waiting = 0;
  retryTime = 0;
  finalNode = TKZNode();
  reservedNode = TKZNode();
  return 0;
}

int32_t TCMoveAE::FillRequest(const TCActionRequest& request) {
  const auto* fill = RequestRecord<TCMoveActionFill>(request, kActionRequestMoveAction);
  if (!fill || !fill->search) return -1;
  return Setup(fill->character, *fill->search);
}

bool TCMoveAE::BeginPath() {
  if (!character) return false;
  TCMoveTrack track;
  if (PlanPathMove(character, targets, &track) < 0) {
    pathPlanned = 0;
    return false;
  }
  // A track that never leaves the character's node: it stands on a target.
  const TKZNode here = character->GetNode();
  bool stays = true;
  // An empty track also leaves stays true, so the last-point lookup below runs with at least one
  // point.
  for (int32_t i = 0; i < track.Count() && stays; ++i) stays = track.Point(i).node == here;
  if (stays) {
    finalNode = here;
    pathPlanned = 1;
    return true;
  }
  finalNode = track.Point(track.Count() - 1).node;
  TCMoveMotion motion;
  InitMoveMotion(&motion);
  motion.moveKind = targets.moveKind;
  motion.speed = targets.speed;
  motion.acceleration = targets.acceleration;
  motion.speedBoost = targets.turnSpeed;
  motion.farSpeedMultiplier = targets.farSpeedMultiplier;
  motion.farDistanceStart = targets.farDistanceStart;
  motion.farDistanceRange = targets.farDistanceRange;
  BeginMoveMotion(track, character, motion);
  TCMoveAR* move = resource && resource->IsKindOf(TCMoveAR::kClassId)
                       ? static_cast<TCMoveAR*>(resource)
                       : FindMoveResource(character, targets.actionSet, targets.moveKind, 0);
  if (TREAnimationResource* clip = move ? move->GetAnimation() : nullptr)
    character->GetMixer()->SetMotionAnimation({clip, move->speed});
  else
    ReportMissingMoveAction(character);
  pathPlanned = 1;
  return true;
}

int32_t TCMoveAE::Start(const int64_t* now) {
  // A failed plan is fatal only without a time limit. With one, the action starts without a track
  // and Update puts it into waiting.
  if (!BeginPath() && TimeLimit() == 0.0f) {
    if (character) StopMoving(character, true);
    return -1;
  }
  const int32_t result = TCCustomMoveAE::Start(now);
  if (result >= 0 && resource && resource->IsKindOf(TCMoveAR::kClassId)) {
    auto* move = static_cast<TCMoveAR*>(resource);
    SetMoveAnimation(&move->multimedia, move->GetAnimation(), move->speed);
  }
  return 0;
}

bool TCMoveAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  const float limit = TimeLimit();
  // Microseconds against seconds: with a limit of 2.5, 2000000 elapsed gives 2.0 and is in time,
  // 2500000 is not. A limit of 0 makes this false, so such a move does not wait.
  const bool inTime = limit != 0.0f && static_cast<double>(*now - startTime) * 0.000001 < limit;
  if (waiting) {
    if (!inTime) return false;
    if (*now > retryTime) {
      // The result is not needed here: without a path, the next Update finds a resting character
      // off its targets and judges again.
      BeginPath();
      waiting = 0;
    }
    return true;
  }
  if (IsCharacterMoving(character)) return true;
  // Tested after movement, so a stopped character first comes to rest. The arrived flag stays 0
  // and the move ends without success.
  if (runningFlags & kActionStopRequested) return false;
  const TKZNode node = character ? character->GetNode() : TKZNode();
  // The planned end node counts as arrival even when it is not in the target list.
  if (targets.targets.FindNode(node) == -1 && node != finalNode) {
    if (!inTime) return false;
    waiting = 1;
    retryTime = *now + static_cast<int64_t>(0.00001);
    return true;
  }
  arrived = 1;
  return false;
}

void TCMoveAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (arrived)
    runningFlags |= kActionSucceeded;
  else
    runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
}

bool TCMoveAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && next->IsKindOf(TCCustomMoveAE::kClassId)) return true;
  // The flag makes StopMoving run once, however often this is asked.
  if (!(runningFlags & kActionStopRequested)) {
    if (character) StopMoving(character, true);
    runningFlags |= kActionStopRequested;
  }
  return waiting != 0;
}
