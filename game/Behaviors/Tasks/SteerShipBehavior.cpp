/*
 * Runs one avatar action on a machine while the player controls it. SteerMachine stores the
 * machine in a behaviour and queues it, Start picks the action by the machine's class, and Update
 * sets the finished flag once the machine is gone or inactive or the player's control has ended.
 */
#include "game/Behaviors/Tasks/SteerShipBehavior.h"

#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Machines/Machine.h"
#include "game/Machines/Ship.h"

int32_t TSteerShipBE::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  auto* target = machine.As<TKZEntity>();
  if (!character || !target || !target->IsActive()) return -1;
  int32_t started = -1;
  if (target->IsKindOf(TShipOE::kClassId))
    started = character->StartAvatarShipSteer(target);
  else if (target->IsKindOf(TBallistaOE::kClassId))
    started = character->StartAvatarBallista(target);
  else if (target->IsKindOf(TCatapultOE::kClassId))
    started = character->StartAvatarCatapult(target);
  return started < 0 ? -1 : 0;
}

void TSteerShipBE::Stop() {
  TCBehavior::Stop();
  // Without a machine IsApplicable is false, so a stopped behaviour stays inapplicable until it is
  // given a machine again.
  machine.ReleaseRef();
}

void TSteerShipBE::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

void TSteerShipBE::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character || (flags & kFlagFinished)) return;
  auto* target = machine.As<TKZEntity>();
  const auto controls = GetBehaviorPlayerServices().controlsMachine;
  if (!target || !target->IsActive() || !controls || !controls(character->GetGroup())) RequestStop(nullptr);
}

int32_t SteerMachine(TCharacterE* character, TKZEntity* machine) {
  if (!character || !machine) return -1;
  TCBehaviorManager& manager = character->behaviorManager;
  TCBehavior* found = manager.FindApplicableOfKind(TSteerShipBE::kClassId);
  if (!found) {
    TERef made;
    made.Adopt(new TSteerShipBE);
    found = made.As<TCBehavior>();
    manager.AddBehavior(found);
    found->Reset(character);
    manager.RebuildCandidates();
  }
  // Set before queueing, because IsApplicable refuses a behaviour with no machine. A behaviour
  // found in the list has its former machine replaced here.
  static_cast<TSteerShipBE*>(found)->machine = machine;
  return manager.QueueBehavior(found) < 0 ? -1 : 0;
}
