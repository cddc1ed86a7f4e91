/*
 * Carries a character through a slide as a chain of actions, with the id of the current one in
 * actionId. Start begins the slide action, its successful end reaches HandleEvent, and LeaveSlide
 * then puts a jump or a landing in its place; the end of that second action finishes the
 * behaviour. Velocity and steering go through the function table in g_slideActionCalls, which must
 * be set before they have an effect. Stop clears the plane, state and action id for the next run.
 */
#include "game/Behaviors/Reactions/SlideBehavior.h"

#include "base/System/EHooks.h"
#include "game/Behaviors/Reactions/SmartAvoidBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Components/ForcedSlide.h"
#include "game/Grid/GoalData.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"

namespace {

TSlideActionCalls g_slideActionCalls;

TForcedSlideDWPCE* SlideBehaviorPlaneUnder(TCharacterE* character) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  // A missing character gives layer -1, which the test below rejects together with the ordinary
  // layers, so only walk-plane layers are looked up.
  const int32_t layer = character ? character->GetNode().layer : -1;
  if (!world || layer < TKZNodeManager::kFirstWalkPlaneLayer) return nullptr;
  return FindForcedSlide(world->GetDynamicWalkPlanes().FindPlane(layer));
}

// The state flag is changed first, so that the footprint update already finds the new state.
void SlideBehaviorFootprint(TCharacterE* character, bool on) {
  if (on)
    character->stateFlags |= TCharacterE::kStateActive;
  else
    character->stateFlags &= ~TCharacterE::kStateActive;
  character->UpdateFootprints();
}

// The landing area of a jump edge: its target goal node's covered nodes.
TCMovementLink SlideBehaviorLanding(const TKZGoalEdge* edge) {
  TCMovementLink link;
  const TKZGoalNode* target = edge->Target();
  link.nodeCount = target->covered.GetCount();
  // Points into the goal node's own array instead of copying it, so the link must not outlive that
  // node. The count is tested first because an empty array has no element 0.
  link.nodes = link.nodeCount > 0 ? &target->covered[0] : nullptr;
  link.centre = target->worldPosition;
  link.radius = target->radius;
  link.entityFlags = edge->flags & kGoalEdgeLongJumpOnly;
  return link;
}

}  // namespace

void SetSlideActionCalls(const TSlideActionCalls& calls) { g_slideActionCalls = calls; }
VT_HOOK("SetSlideActionCalls", IsSetRecord(g_slideActionCalls))
const TSlideActionCalls& GetSlideActionCalls() { return g_slideActionCalls; }

TForcedSlideDWPCE* FindActiveSlideUnder(TCharacterE* character) {
  TForcedSlideDWPCE* slide = SlideBehaviorPlaneUnder(character);
  return slide && slide->IsActive() ? slide : nullptr;
}

void TSlideBR::CreateBehavior(TERef& out) { TECreateObject<TSlideB>(out); }

bool TSlideB::IsApplicable() {
  return character && !IsHeldByCarrier(character) && FindActiveSlideUnder(character) != nullptr;
}

bool TSlideB::CanStart() {
  if (!TCBehavior::CanStart()) return false;
  // The plane found here is remembered for Start, which looks again only when none is stored.
  TForcedSlideDWPCE* slide = SlideBehaviorPlaneUnder(character);
  if (!slide) return false;
  slidePlane = slide;
  return true;
}

int32_t TSlideB::Start(TCharacterE* owner) {
  if (TCBehavior::Start(owner) < 0 || !character) return -1;
  SlideBehaviorFootprint(character, false);
  if (!slidePlane) slidePlane = SlideBehaviorPlaneUnder(character);
  actionId = slidePlane ? character->StartSlide(GetActionSelection(), slidePlane) : -1;
  if (actionId < 0) {
    actionId = -1;
    return -1;
  }
  slideState = kSliding;
  return 0;
}

int32_t TSlideB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Once LeaveSlide has stored a new id, a late event of the finished slide no longer matches and
  // is ignored.
  if (actionId < 0 || event.actionId != actionId) return event.kind;
  if (event.kind != TCBehaviorEvent::kActionFailed && event.kind != TCBehaviorEvent::kActionSucceeded)
    return event.kind;
  // Only a slide that ended in success has run out and goes on to a jump or landing. A failed
  // slide, and any end of the jump or landing, finishes the behaviour.
  if (slideState == kSliding && event.kind == TCBehaviorEvent::kActionSucceeded) {
    // Without the velocity call or the action the velocity is zero: LeaveSlide then looks along
    // the facing, and a landing begins with no speed.
    const TEVector3 velocity = g_slideActionCalls.velocity && event.action ? g_slideActionCalls.velocity(event.action)
                                                                           : TEVector3{0.0f, 0.0f, 0.0f};
    LeaveSlide(velocity);
  } else if (slideState == kSliding || slideState == kLeaving) {
    RequestStop(nullptr);
  }
  return event.kind;
}

void TSlideB::LeaveSlide(const TEVector3& velocity) {
  TKZWorld* world = character->GetEntityWorld();
  const TWorldGoalRecords records = GetWorldGoalRecords(world);
  TEVector3 ahead = velocity;
  // Only the horizontal part decides: a velocity of (0, -3, 0) searches for a link along the
  // facing, while the landing below still gets the velocity as it was.
  if (ahead.x == 0.0f && ahead.z == 0.0f) ahead = character->motion.worldFacing;
  if (records.links && character->CanJump()) {
    TLinkMover mover;
    mover.character = character;
    mover.position = character->GetWorldTransform().position;
    mover.node = character->GetNode();
    mover.canJump = true;
    mover.canLongJump = character->CanLongJump();
    mover.canMoveOnWalls = character->CanMoveOnWalls();
    const TMoveLink* link = FindMoveLinkAhead(mover, ahead, *records.links, records.data, world);
    if (link && link->edge && (link->edge->flags & kJumpLinkFlag)) {
      // A jump that cannot start gives a negative id and falls through to the landing, so finding
      // a link does not commit the character to it.
      const int32_t id = character->StartLinkJump(SlideBehaviorLanding(link->edge), nullptr);
      if (id >= 0) {
        actionId = id;
        slideState = kLeaving;
        return;
      }
    }
  }
  // The landing never settles back on the plane it slid down, and another
  // active slide under it ends the landing at once for the next slide.
  TCLaunchRecord landing;
  landing.velocity = velocity;
  landing.ignoredLayer = slidePlane ? slidePlane->GetPlane().layerId : -1;
  landing.failOnForcedSlide = 1;
  actionId = character->StartPlummet(GetActionSelection(), landing);
  slideState = kLeaving;
  if (actionId >= 0) return;
  // No action is left whose end could finish the behaviour, so it has to ask for its own stop
  // after the death.
  actionId = -1;
  character->Die(nullptr, kDeathKindFall, false, false, nullptr);
  RequestStop(nullptr);
}

void TSlideB::Stop() {
  TCBehavior::Stop();
  // Cleared so that a later Start cannot take up the plane of this slide.
  slidePlane = nullptr;
  slideState = kIdle;
  actionId = -1;
  if (character && (character->flags & TKZEntity::kFlagActive) && !(character->flags & TKZEntity::kFlagLeaving))
    SlideBehaviorFootprint(character, true);
}

void TSlideB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

void TSlideB::Steer(float x, float z, float strength) {
  if (slideState != kSliding || !character || !g_slideActionCalls.steer) return;
  // Steering goes to whatever action is current on the character, not to actionId; telling whether
  // that action can be steered is left to the installed call.
  TActionEntity* current = character->actionControl.GetCurrentAction();
  if (current) g_slideActionCalls.steer(current, x, z, strength);
}

TEString TSlideB::GetDebugStateName() {
  switch (slideState) {
    case kSliding:
      return "Sliding";
    case kLeaving:
      return "Leaving";
    default:
      return "Idle";
  }
}
