/*
 * Gives the attack-move behaviour its access to the actions through four function pointers: one
 * reads a state's attributes, the others start a phase, a warp or a hover on the character. Each
 * start hook fills a request on the stack, hands it on and returns the resulting id, negative on
 * failure. The time the action will take comes back through a separate pointer, which is 0 when
 * the start fails.
 */
#include "game/Actions/Creatures/AttackMoveHooks.h"

#include "game/Actions/Core/CreatureActionRequests.h"
#include "game/Actions/Creatures/AttackMoveActions.h"
#include "game/Actions/Movement/WarpActions.h"
#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Characters/Core/Character.h"

namespace {

// The media pointers lead into the resource itself and are valid only while it lives; the fades
// are copied. When this returns false, out has not been touched.
bool ReadAttackMoveState(TCActionR* action, int32_t phase, TAttackMoveStateInfo* out) {
  if (!action || !action->IsKindOf(TCAttackMoveAR::kClassId)) return false;
  TCAMAStateAttributes* state = static_cast<TCAttackMoveAR*>(action)->GetState(phase);
  if (!state) return false;
  out->startMedia = &state->startMultimedia;
  out->endMedia = &state->endMultimedia;
  out->attackMedia = &state->attackMultimedia;
  out->fadeStart = state->fadeStart;
  out->fadeEnd = state->fadeEnd;
  out->fadeAlpha = state->fadeAlpha;
  return true;
}

int32_t StartAttackMovePhase(TCharacterE* character, TCActionR* action, int32_t phase, int64_t* length) {
  *length = 0;
  // The length is already 0 here, so an early return reports no time.
  if (!character || !action) return -1;
  TCAttackMoveReply reply;
  TCAttackMoveRequest record;
  record.resource = action;
  record.state = phase;
  // The record and its reply are locals, so they may be used only during the StartAttackMove call.
  // TCAttackMoveAE::Init fills the reply in that time.
  record.reply = &reply;
  const int32_t id =
      character->StartAttackMove(action, TCActionRequest{kActionRequestAttackMove, &record, sizeof(record)});
  // A length of 0 with a valid id is no failure: it is a state without an animation.
  if (id >= 0) *length = reply.length;
  return id;
}

int32_t StartAttackMoveWarp(TCharacterE* character, const TCJumpDestination& spot, int64_t warpTime,
                            int64_t* duration) {
  TCWarpRequest request;
  ResetWarpRequest(&request);
  request.kind = 2;
  request.point = spot.position;
  request.node = spot.node;
  request.trail = 1;
  request.warpTime = warpTime;
  request.keepOpacity = 1;
  // Orientation and way point are set together. Without a target both keep the values from
  // ResetWarpRequest.
  if (spot.target.Get()) {
    request.orientation = 2;
    request.wayPoint = spot.target.Get();
  }
  TCWarpResult result;
  const int32_t id = StartWarp(character, request, &result);
  *duration = id >= 0 ? result.totalTime : 0;
  return id;
}

int32_t StartAttackMoveHover(TCharacterE* character, const TEVector3& from, const TEVector3& to, int64_t hoverTime,
                             const TCJumpDestination& spot, int64_t* duration) {
  TCHoverRequest request;
  InitHoverRequest(&request);
  request.takeOff = 1;
  request.hoverStart = from;
  request.hoverDuration = hoverTime;
  request.hoverEnd = to;
  request.landingKind = 3;
  request.landPosition = spot.position;
  request.landNode = spot.node;
  TCActionTicket ticket;
  // Ties the request to the character and to the ticket that brings the length back. All of it
  // must outlive the StartHover call.
  const TCHoverFill fill{&request, character, &ticket};
  const int32_t id = character->StartHover(TCActionRequest{kActionRequestHover, &fill, sizeof(fill)});
  *duration = id >= 0 ? ticket.length : 0;
  // The ticket is separate from the request, so this reset does not affect the duration just read.
  InitHoverRequest(&request);
  return id;
}

}  // namespace

void InstallAttackMoveHooks() {
  TAttackMoveActionHooks hooks;
  hooks.readState = &ReadAttackMoveState;
  hooks.startPhase = &StartAttackMovePhase;
  hooks.startWarp = &StartAttackMoveWarp;
  hooks.startHover = &StartAttackMoveHover;
  SetAttackMoveActionHooks(hooks);
}
