/*
 * Supplies the creature actions with animation lengths, ground steps and turns, fades of the
 * action track and the end of held characters. It keeps no state of its own: the action, character
 * or tracker comes in with the call, and results leave by return value or out parameter. The track
 * helpers go through the action's playing track to the character's mixer and do nothing without
 * one. The ground helpers work in the x-z plane from the character's layer transform; StepOnGrid
 * only reports where a step would end, while TurnOnTheSpot writes the new rotation back.
 */
#include "game/Actions/Core/CreatureActionSupport.h"

#include <cmath>
#include <string>

#include "base/System/EDebug.h"
#include "base/Text/EString.h"

#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REMixer.h"

namespace creature {

int64_t LinkLength(TKZAnimationLink& link) {
  TREAnimationResource* animation = AnimationOfLink(link);
  if (!animation) return -1;
  const float speed = link.GetSpeed();
  // Written as a negated test so that a not-a-number speed, like zero or a negative one, gives the
  // unscaled duration.
  if (!(speed > 0.0f)) return animation->duration;
  return PlayDurationAtSpeed(animation->duration, speed);
}

void StopActionTrack(TCActionE* action, int64_t fade) {
  if (TRETrackAM* track = action->GetPlayingActionTrack())
    action->character->GetMixer()->animationMixer.StopTrack(track, fade);
}

void FadeActionTrackOut(TCActionE* action, int64_t delay) {
  if (TRETrackAM* track = action->GetPlayingActionTrack()) {
    const int64_t mixerTime = action->character->GetMixer()->animationMixer.GetCurrentTime();
    // The key is placed on the mixer's own clock, not on the time the action's calls receive.
    track->SetWeightKey(0.0f, mixerTime, delay);
  }
}

void GroundFacing(const TCharacterE* character, float* fx, float* fz) {
  const TEVector3 forward = QuaternionAxisZ(character->GetLayerTransform().rotation);
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  if (!(length > 0.0f)) {
    *fx = 0.0f;
    *fz = 1.0f;
    return;
  }
  *fx = forward.x / length;
  *fz = forward.z / length;
}

int32_t StepOnGrid(TCharacterE* character, float dirX, float dirZ, float distance, TEVector3* reached,
                   TKZNode* node) {
  TKZWorld* world = character->GetEntityWorld();
  TKZNodeManager* nodes = world ? &world->GetNodeManagerObject() : nullptr;
  // This return comes before the out parameters are written, so after -1 the caller must not read
  // them.
  if (!nodes || character->nodeLayer == -1) return -1;
  const TKZNode start = character->GetNode();
  const TEVector3 at = character->GetLayerTransform().position;
  const TEVector3 end = {at.x + dirX * distance, at.y, at.z + dirZ * distance};
  int32_t endX = 0, endZ = 0;
  TKZNodeManager::PointToNodeXZ(end.x, end.z, &endX, &endZ);
  *node = start;
  *reached = end;
  // A step that ends within the starting node is granted in full, without asking whether that node
  // may be occupied.
  if (endX == start.x && endZ == start.z) return 0;
  TKZNodeLineWalker walker;
  walker.Start(start.x, start.z, endX, endZ);
  while (walker.NextNode()) {
    const TKZNode next = {walker.x, walker.z, start.layer};
    if (!nodes->IsValidNode(next) || !character->CanOccupyNode(nodes, next)) {
      // Stopped short: the centre of the last node allowed, on the line.
      TEVector3 centre;
      if (nodes->GetNodeLocalPosition(*node, &centre) < 0) centre = at;
      const float along = (centre.x - at.x) * dirX + (centre.z - at.z) * dirZ;
      // With the character at x 10, direction (1, 0) and distance 5, a last allowed centre at x
      // 12.5 gives 2.5 and ends the step there. A centre at x 9.8 gives -0.2, held at 0, so a
      // blocked step never goes backwards. This needs (dirX, dirZ) to be of unit length.
      const float clamped = along < 0.0f ? 0.0f : (along > distance ? distance : along);
      *reached = {at.x + dirX * clamped, at.y, at.z + dirZ * clamped};
      return 0;
    }
    *node = next;
  }
  return 0;
}

void TurnOnTheSpot(TCharacterE* character, float wantX, float wantZ, int64_t elapsed, float speed) {
  const float wantLength = std::sqrt(wantX * wantX + wantZ * wantZ);
  if (!(wantLength > 0.0f)) return;
  wantX /= wantLength;
  wantZ /= wantLength;
  TEQuaternion rotation = character->GetLayerTransform().rotation;
  const TEVector3 forward = QuaternionAxisZ(rotation);
  const float forwardLength = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  if (!(forwardLength > 0.0f)) return;
  const float angle = ClampedAcos((forward.x * wantX + forward.z * wantZ) / forwardLength);
  if (angle <= 0.01f) return;
  float step = static_cast<float>(static_cast<double>(elapsed) * 0.000001) * speed;
  // A negative or not-a-number step becomes 0, so the character never turns away from the wanted
  // direction.
  if (!(step > 0.0f)) step = 0.0f;
  if (step > angle) step = angle;
  // The right axis is the rotation's x axis.
  TEVector3 z, y, x;
  QuaternionToAxes(&z, &y, &x, rotation);
  // The arc cosine gives only the size of the angle; the side comes from the right axis. A
  // direction exactly behind gives about 0 here and may turn either way.
  if (x.x * wantX + x.z * wantZ < 0.0f) step = -step;
  QuaternionRotateY(&rotation, step);
  character->SetLayerRotation(rotation);
}

void ReportMissingAnimation(TCharacterE* character, const char* text, const char* what) {
  TEString described;
  if (character) character->Describe(described);
  std::string line = described.CStr() ? described.CStr() : "";
  line += text;
  line += what;
  DebugWrite(1, line.c_str());
}

void DevourHeldCharacters(TCharacterE* character, TAttachTrackerParentE& tracker, int32_t pointType,
                          int32_t limit) {
  if (!tracker.resource) return;
  int32_t count = static_cast<int32_t>(tracker.states.size());
  // The limit counts points, not victims: with a limit of 2 and the first point free, at most one
  // character is devoured.
  if (limit >= 0 && limit < count) count = limit;
  for (int32_t i = 0; i < count; ++i) {
    const TAttachPointState& state = tracker.states[static_cast<size_t>(i)];
    if (state.state == TAttachTrackerParentE::kStateFree || !state.child) continue;
    const TATRAttachPointProp* prop = tracker.resource->GetAttachPointProp(i);
    if (!prop || prop->type != pointType || !state.child.Get()->IsKindOf(TCharacterE::kClassId)) continue;
    TERef held = state.child;  // devouring may free the point
    auto* victim = held.As<TCharacterE>();
    TCharacterR* kind = victim->GetCharacterResource();
    if (kind && kind->gibbedBody.GetResource()) {
      TCharacterE::KillCharacter(character, victim);
    } else {
      TLifeTrackerE* life = victim->GetLifeTracker();
      life->ApplyDamageAmount(character, 10.0f * life->maximumLife, 5);
    }
  }
}

}  // namespace creature
