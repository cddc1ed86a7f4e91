/*
 * Puts a player's minions to work on one transportable, either by forcing carry behaviours onto
 * them or by aiming them at the characters that hold it. AddMinion picks the mode from the
 * transportable's holder on each join; RemoveMinion, Update and IsFull then branch on that value,
 * which belongs to the task and not to a single minion. The target is looked up and type-checked
 * again on each use, so one that is gone or of another class reads as null. Focus takes a lock on
 * the transportable that losing focus or detaching gives back.
 */
#include "game/Player/TransportTask.h"

#include <vector>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Tasks/TransportTaskBehavior.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Transportables.h"
#include "game/Player/PushTask.h"
#include "game/Settings/Maps/Sides.h"

namespace {

// The holder counts as friendly: the minion's own player, the same side, or
// a side whose relation to the minion's side is friendly.
bool IsFriendlyHolder(TGroupE* holder, TGroupE* player) {
  // A minion without a player group finds no friendly holder, so a held transportable sends it to
  // attack.
  if (!holder || !player) return false;
  if (holder->sideId == player->sideId) return true;
  // The relation is read from the holder's side towards the player's, not the other way round.
  TSideE* side = holder->GetSide();
  return side && side->relations.GetRelation(player->sideId) == TTransportPT::kFriendlyRelation;
}

}  // namespace

TTransportableOE* TTransportPT::GetTransportable() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TTransportableOE::kClassId) ? static_cast<TTransportableOE*>(entity) : nullptr;
}

bool TTransportPT::IsTargetValid() {
  TTransportableOE* transportable = GetTransportable();
  if (!transportable || !transportable->IsActive()) return false;
  TEIntList offered;
  if (transportable->ListInteractions(&offered) < 0) return false;
  for (int32_t i = 0; i < offered.GetCount(); ++i)
    if (offered.GetAt(i) == kKind) return true;
  return false;
}

TKZEntity* TTransportPT::PickCarrier() const {
  TTransportableOE* transportable = GetTransportable();
  if (!transportable) return nullptr;
  std::vector<TCharacterE*> living;
  for (int32_t i = 0; i < transportable->tracker.GetPointCount(); ++i) {
    // Reserved points count as well as attached ones, so a carrier that has not yet taken hold can
    // be attacked too.
    const TAttachPointState* state = transportable->tracker.GetState(i);
    if (!state || (state->state != TAttachTrackerParentE::kStateReserved &&
                   state->state != TAttachTrackerParentE::kStateAttached))
      continue;
    TEObject* child = state->child.Get();
    if (!child || !child->IsKindOf(TCharacterE::kClassId)) continue;
    auto* carrier = static_cast<TCharacterE*>(child);
    if (!carrier->IsDead() && carrier->lifeTracker.life > 0.0f) living.push_back(carrier);
  }
  if (living.empty()) return nullptr;
  // The early return above keeps the size at least 1, so the random index has a valid range.
  return living[static_cast<size_t>(RandomIndex(static_cast<int32_t>(living.size())))];
}

int32_t TTransportPT::AddMinion(TMinionE* minion) {
  if (!minion || (minion->stateFlags & kRefusedStateFlag)) return -1;
  TTransportableOE* transportable = GetTransportable();
  if (!transportable) return -1;
  TGroupE* player = minion->GetOwningPlayerGroup();
  TEObject* held = transportable->holder.Get();
  // A holder that is not a group is treated as no holder, which leads to carry mode.
  auto* holder = held && held->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(held) : nullptr;
  if (holder && holder != player) {
    if (IsFriendlyHolder(holder, player)) return -1;
    mode = kModeAttack;
    // The carrier is found before the base takes the minion, so a failure here leaves no
    // membership to undo.
    TKZEntity* carrier = PickCarrier();
    if (!carrier) return -1;
    const int32_t result = TPlayerTask::AddMinion(minion);
    if (result < 0) return result;
    SetMoveTargetEntity(carrier, &minion->attackTarget);
    minion->behaviorManager.ClearForced();
    minion->behaviorManager.SetModeByName("ATTACK");
    return 0;
  }
  mode = kModeCarry;
  TAttachTrackerParentE* tracker = GetParentTracker(transportable);
  if (!tracker || !tracker->HasFreeAttachPoint(minion, TTransportPB::kColour, nullptr)) return -1;
  // The behaviours are made and aimed first but forced only after the base accepts the minion, so
  // a refused one keeps what it was doing.
  TEObjectList made;
  if (InstantiateKindBehaviors(minion, TTransportPB::kClassId, &made) == 0) return -1;
  for (int32_t i = 0; i < made.GetCount(); ++i)
    AssignMoveTarget(&static_cast<TTransportPB*>(made.GetItem(i))->target, target);
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  minion->behaviorManager.ForceBehaviors(made);
  return 0;
}

void TTransportPT::RemoveMinion(TMinionE* minion) {
  if (!minion) return;
  // Leaving the task may drop the last other reference; this one keeps the minion alive to the end
  // of the call.
  TERef keep(minion);
  if (mode == kModeCarry)
    minion->behaviorManager.ClearForced();
  else
    minion->behaviorManager.SetModeByName("DEFAULT");
  minion->ClearTaskTarget();
  TPlayerTask::RemoveMinion(minion);
}

void TTransportPT::Update(int64_t* elapsed, TPlayerTaskManager* owner) {
  // Removing minions may drop the task itself, which the loop below still reads.
  TERef keep(this);
  TPlayerTask::Update(elapsed, owner);
  if (mode != kModeAttack) return;
  // The index moves on only past an entry that stays. After a removal the next minion has slid
  // into the same index.
  for (int32_t i = 0; i < GetMinionCount();) {
    TMinionE* minion = GetMinion(i);
    if (!minion) {
      ++i;
      continue;
    }
    TEObject* aimed = minion->attackTarget.entity.Get();
    auto* victim = aimed && aimed->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(aimed) : nullptr;
    if (victim && !victim->IsDead() && victim->lifeTracker.life > 0.0f) {
      ++i;
      continue;
    }
    if (TKZEntity* carrier = PickCarrier()) {
      SetMoveTargetEntity(carrier, &minion->attackTarget);
      ++i;
      continue;
    }
    const int32_t before = GetMinionCount();
    RemoveMinion(minion);
    // A removal that keeps the minion would never end.
    if (GetMinionCount() >= before) ++i;
  }
}

void TTransportPT::SetFocused() {
  TPlayerTask::SetFocused();
  if (TTransportableOE* transportable = GetTransportable()) transportable->Lock();
}

void TTransportPT::ClearFocused() {
  TPlayerTask::ClearFocused();
  if (TTransportableOE* transportable = GetTransportable()) transportable->Unlock();
}

void TTransportPT::Detach() {
  // An unfocused task holds no lock, so it must not unlock one.
  if (focused)
    if (TTransportableOE* transportable = GetTransportable()) transportable->Unlock();
  TPlayerTask::Detach();
}

void TTransportPT::Steer(const TEVector3& direction, const TEVector3& stick, float strength, bool* handled) {
  // The threshold only sets the answer to the caller: 0.2 is not handled, 0.21 is. The steering is
  // passed on at any strength.
  if (handled) *handled = strength > kSteerThreshold;
  if (TTransportableOE* transportable = GetTransportable())
    transportable->SetSteering(direction.x, direction.z, stick.x, stick.z, strength);
}

bool TTransportPT::IsFull() {
  if (mode != kModeCarry) return false;
  TTransportableOE* transportable = GetTransportable();
  // With the transportable gone the task reports full.
  if (!transportable) return true;
  if (transportable->full) return true;
  return !transportable->tracker.HasFreeAttachPoint(nullptr, TTransportPB::kColour, nullptr);
}

void RegisterTransportTaskClasses() {
  RegisterObjectClass<TTransportPT>();
  RegisterTransportBehaviorClasses();
}
