/*
 * Runs a minion's last trip into a forge's smelter as a state machine that Update steps. Start
 * picks a nearby forge, keeps its slot marker and begins the walk. Update polls the pending action
 * and moves from walk to jump, while HandleEvent turns a failed action into a state that Update
 * retries. The two meet in actionId, which names the walk or jump last started and is -1 after a
 * failure. A landing and a final failure both end in Leave, which takes the minion out of the
 * world.
 */
#include "game/Behaviors/Tasks/PlungeInSmelterBehavior.h"

#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Blocks/Forge.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

// For draws between 0 and 1 the height runs from 1.5 to 3, and an option is 0 just for a draw
// below 0.25. The target strays up to 0.35 from the jump point in x and z: r[4] = 0.9 adds 0.28 to
// x.
TSmelterJump SmelterJumpFromDraws(const float r[6], const TEVector3& jumpPoint) {
  TSmelterJump out;
  out.height = (r[0] + 1.0f) * 1.5f;
  // The clamp keeps a draw of exactly 1, which would give 4, in range. Style 0 takes half the
  // draws and styles 1 and 2 a quarter each: r[1] = 0.6 gives k = 2 and so style 1.
  const int32_t k = std::clamp(static_cast<int32_t>(std::floor(r[1] * 4.0f)), 0, 3);
  out.style = k == 2 ? 1 : k == 3 ? 2 : 0;
  out.optionA = static_cast<int32_t>(std::floor(r[2] * 4.0f)) != 0 ? 1 : 0;
  out.optionB = static_cast<int32_t>(std::floor(r[3] * 4.0f)) != 0 ? 1 : 0;
  out.target = {jumpPoint.x + (r[4] - 0.5f) * 0.7f, jumpPoint.y, jumpPoint.z + (r[5] - 0.5f) * 0.7f};
  return out;
}

TForgeBE* TPlungeInSmelterPB::GetForge() const {
  TEObject* entity = forge.Get();
  return entity && entity->IsKindOf(TForgeBE::kClassId) ? static_cast<TForgeBE*>(entity) : nullptr;
}

int32_t TPlungeInSmelterPB::Start(TCharacterE* owner) {
  TPlayerTaskB::Start(owner);
  release = 1;
  retries = 0;
  actionId = -1;
  forge = nullptr;
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!world) return -1;
  TEObjectList nearby;
  const TRESphere around{character->GetWorldTransform().position, kForgeRange};
  world->GetEntityManager().GetEntityOctree().CollectSphere(around, &nearby, character);
  for (int32_t i = 0; i < nearby.GetCount(); ++i) {
    TEObject* entity = nearby.GetItem(i);
    if (!entity || !entity->IsKindOf(TForgeBE::kClassId)) continue;
    auto* found = static_cast<TForgeBE*>(entity);
    forge = found;
    // A forge without a marker for this slot is passed over. The first match in list order is
    // taken; distances are not compared.
    if (!found->GetSlotMarker(slot, &markerNode, &markerPosition)) continue;
    Walk();
    state = kWalking;
    return 0;
  }
  return -1;
}

int32_t TPlungeInSmelterPB::Walk() {
  // Cleared first, so that a walk that cannot start leaves no old id for Update or HandleEvent to
  // match.
  actionId = -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  TKZMoveTargetPoint only;
  only.node = markerNode;
  only.x = markerPosition.x;
  only.y = markerPosition.y;
  only.z = markerPosition.z;
  search.targets.Add(only);
  search.lookAt = markerPosition;
  const int32_t id = character->StartMoveAction(search);
  if (id < 0) return -1;
  actionId = id;
  return id;
}

int32_t TPlungeInSmelterPB::Jump() {
  actionId = -1;
  TForgeBE* own = GetForge();
  TEVector3 jumpPoint;
  // Tested before the draws, so a missing forge or jump point takes nothing from the generator.
  if (!own || !own->GetSlotJumpPoint(slot, &jumpPoint)) return -1;
  // Six draws, always in this order, so that every station draws alike.
  float r[6];
  for (float& one : r) one = RandomUnit();
  jump = SmelterJumpFromDraws(r, jumpPoint);
  TCMoveRequest request;
  InitMoveRequest(&request);
  request.targetKind = kMoveTargetKindPosition;
  request.targetPosition = jump.target;
  request.arcMode = 2;
  request.minimumHeight = request.maximumHeight = jump.height;
  request.jumpKind = jump.style;
  request.anticipate = jump.optionA;
  request.land = jump.optionB;
  request.animationKind = 1;
  request.orientationMode = 1;
  const int32_t id = character->StartJumpAction(request, nullptr);
  own->NoteMinionJump(character);
  if (id < 0) return -1;
  actionId = id;
  return id;
}

void TPlungeInSmelterPB::Leave(int32_t newState) {
  state = newState;
  actionId = -1;
  TERef keep(character);
  TERef keepSelf(this);  // the minion's behaviours may go with it
  if (character && character->manager) character->manager->GetRoot().RemoveEntity(character);
}

void TPlungeInSmelterPB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  TMinionE* minion = character->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(character) : nullptr;
  const int32_t current = minion ? minion->GetPlayerTaskId() : -1;
  // A changed task is noted here but does not end the plunge: the switch below still runs.
  if (taskId != current && !(flags & kFlagStopRequested)) NoteStopRequest();
  // A forge gone from the world takes no more minions.
  TForgeBE* own = GetForge();
  // Placed before the switch so that a lost forge is acted on in this same Update. States from
  // kFailed up are left alone.
  if (state < kFailed && (!own || !own->IsActive())) state = kFailed;
  switch (state) {
    case kWalking:
      // An action that is no longer pending counts as an arrival, so a failed walk has to be moved
      // to kWalkEndedEarly by HandleEvent before this test sees it.
      if (actionId != -1 && character->actionControl.IsActionPending(actionId)) return;
      // The jump gets its full number of retries, whatever the walk used up.
      retries = 0;
      state = Jump() < 0 ? kJumpEndedEarly : kJumping;
      return;
    case kWalkEndedEarly:
      // A retry that cannot even start falls through to kFailed at once; the remaining retries are
      // for walks that start and then fail.
      if (retries < kRetries) {
        ++retries;
        if (Walk() >= 0) {
          state = kWalking;
          return;
        }
      }
      state = kFailed;
      return;
    case kJumping:
      if (actionId != -1 && character->actionControl.IsActionPending(actionId)) return;
      flags |= kFlagFinished;
      // The landing is reported here, before the minion is removed. The kFailed path removes the
      // minion without reporting one.
      if (own) own->MinionLanded(slot, last != 0);
      Leave(kLanded);
      return;
    case kJumpEndedEarly:
      if (retries < kRetries) {
        ++retries;
        if (Jump() >= 0) {
          state = kJumping;
          return;
        }
      }
      state = kFailed;
      return;
    case kFailed:
      flags |= kFlagFinished;
      Leave(kLanded);
      return;
    default:
      flags |= kFlagFinished;
      return;
  }
}

int32_t TPlungeInSmelterPB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    if (!(flags & kFlagStopRequested)) NoteStopRequest();
    return event.kind;
  }
  // The id is compared so that the failure of some other action does not disturb the plunge.
  // Success needs no case here, because Update polls for the end of the action.
  if (event.kind == TCBehaviorEvent::kActionFailed && actionId != -1 && event.actionId == actionId) {
    actionId = -1;
    if (state == kWalking) state = kWalkEndedEarly;
    else if (state == kJumping) state = kJumpEndedEarly;
  }
  return event.kind;
}

void RegisterPlungeInSmelterClasses() { RegisterObjectClass<TPlungeInSmelterPB>(); }
