// The player control's hand-overs: a machine taking the control, a
// possessed minion becoming the acting character, and their undoing; the
// reset after the avatar's death.
#include <cmath>

#include "game/Behaviors/Tasks/SteerShipBehavior.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Machines/Machine.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerServices.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/Player/PlayerTaskKinds.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kEvilPresenceEffectClassId = 0x46b05d;  // TCEvilPresenceSourceEffect
constexpr int32_t kStagedSendSpellType = 5;

// Null for an empty reference and for an object that is not a machine, so callers need one test.
TMachineOE* MachineOf(const TERef& ref) {
  TEObject* object = ref.Get();
  return object && object->IsKindOf(TMachineOE::kClassId) ? static_cast<TMachineOE*>(object) : nullptr;
}

// A running spell of kind 5 ends; else the send and call-back timers clear.
void EndSendSpellOrTimers(TPlayerControl& control) {
  // When the spell is stopped the timers are left as they are; they are cleared here just for the
  // case without such a spell.
  TPlayerSpell* spell = control.spellManager.GetSpell();
  if (spell && spell->GetSpellType() == kStagedSendSpellType) {
    control.spellManager.StopSpell();
    return;
  }
  control.sendStart = 0;
  control.sendLastPulse = 0;
  control.callBackStart = 0;
  control.callBackLastPulse = 0;
}

TGroupE* GroupOf(TCharacterE* character) {
  TEObject* group = character ? character->group.Get() : nullptr;
  return group && group->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(group) : nullptr;
}

// Compares by identity. SetPossessed asks this first so that a character is neither added twice
// nor removed when it is not there.
bool IsMember(TPlayerE* player, TCharacterE* character) {
  for (int32_t i = 0; i < player->GetMemberCount(); ++i)
    if (player->GetMember(i) == character) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Machine control.

void TPlayerControl::EnterMachineControl(TEObject* controlled, int32_t seat) {
  machine = controlled;
  controlMode = kModeMachine;
  machineSeat = seat;
  EndSendSpellOrTimers(*this);
  // The mode is already set by now, even if the object is not a TMachineOE; in that case no camera
  // changes and ExecuteMachineCommand refuses its commands.
  TMachineOE* steered = MachineOf(machine);
  // A negative profile means the machine brings none, and a profile already in force is not
  // applied again. The new one is stored before the call that applies it.
  if (steered && steered->cameraProfile >= 0 && steered->cameraProfile != machineCameraProfile) {
    machineCameraProfile = steered->cameraProfile;
    if (player) player_services::ApplyCameraProfile(*player, steered->cameraProfileBlend);
  }
  // The acting character takes the controls.
  auto* entity = controlled && controlled->IsKindOf(TKZEntity::kClassId) ? static_cast<TKZEntity*>(controlled) : nullptr;
  if (TCharacterE* acting = GetActingCharacter(); acting && entity) SteerMachine(acting, entity);
}

void TPlayerControl::LeaveMachineControl() {
  // Looked up before the reference is released below, because the blend back still uses the
  // machine's own blend value. If the machine is gone the blend is 0.
  TMachineOE* steered = MachineOf(machine);
  if (machineCameraProfile >= 0) {
    machineCameraProfile = -1;
    if (player) player_services::ApplyCameraProfile(*player, steered ? steered->cameraProfileBlend : 0.0f);
  }
  machine.ReleaseRef();
  if (controlMode != kModeNormal) controlMode = kModeNormal;
}

bool TPlayerControl::ExecuteMachineCommand(TKZClientCommand* command) {
  // Commands reach the machine just while the control is in machine mode; otherwise they answer
  // false, as do types not listed below.
  TMachineOE* steered = controlMode == kModeMachine ? MachineOf(machine) : nullptr;
  if (!steered || !command) return false;
  switch (command->typeId) {
    case 40: return steered->MachineUse(command);
    case 41: return steered->MachineAction(command);
    case 42: return steered->MachineCancel(command);
    case 43: return steered->MachineMove(command);
    case 44: return steered->MachineRotation(command);
    case 45: return steered->MachineEndUse(command);
    case 53: return steered->MachineToggleCamera(command);
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Possession.

void TPlayerControl::SetPossessed(TCharacterE* character) {
  // With a character this starts a possession. With null it ends the running one, or returns
  // without touching the avatar if there is none. Callers handle behaviour modes and parked
  // members themselves: StartPossession and EndPossession wrap this call.
  TCharacterE* avatar = avatar_;
  if (character) {
    // Read before possessedCharacter changes, so it is the character that held the control until
    // now and whose callback has to go.
    TCharacterE* old = GetActingCharacter();
    possessedCharacter = character;
    if (avatar && !avatar->IsDead()) avatar->StartPossess();
    if (old && old != character) old->RemoveActionCallback(&OnCharacterEvent, this);
    character->AddActionCallback(&OnCharacterEvent, this);
    character->behaviorManager.FlushQueue();
    // Set back to 1 when the possession ends, if the minion is then alive and active.
    character->behaviorManager.picking = 0;
    TGroupE* group = GroupOf(character);
    // The former group is remembered before the minion leaves it, so the end of the possession can
    // put it back.
    possessedGroup = group;
    // The minion leaves its old group first, then joins the player, and becomes leader once it is
    // a member.
    if (group && group != player) group->RemoveMember(character);
    if (player) {
      if (!IsMember(player, character)) player->AddMember(character);
      player->SetLeader(character);
    }
    character->stateFlags &= ~TMinionE::kStateOutOfPlayerList;
    character->AddEvilPresenceSource();
  } else if (TCharacterE* possessed = possessedCharacter.As<TCharacterE>()) {
    possessed->RemoveActionCallback(&OnCharacterEvent, this);
    if (avatar) {
      avatar->AddActionCallback(&OnCharacterEvent, this);
      avatar->EndPossess();
      avatar->effects.EndEffectsOfClass(kEvilPresenceEffectClassId);
    }
    // The nodes it stands on, before it leaves the player.
    TKZNodeList nodes;
    possessed->footprint.CollectNodes(&nodes, 0);
    // The minion has to outlive its removal from the player and the release of possessedCharacter
    // below; the group is copied for the same reason.
    TERef keep(possessed);
    TERef group = possessedGroup;
    auto* owner = group.As<TGroupE>();
    // A minion that came from another group goes from the player back to that group. One that was
    // the player's own stays a member, and one that had no group leaves the player and joins none.
    if (player && owner != player && IsMember(player, possessed)) player->RemoveMember(possessed);
    // A dead or inactive minion is not handed back to its group, yet the steps after this block
    // still run for it.
    if (possessed->IsAlive() && possessed->IsActive()) {
      possessed->behaviorManager.picking = 1;
      if (owner && owner != player) owner->AddMember(possessed);
      possessed->RemoveEvilPresenceSource();
    }
    // Tells the entities on the nodes collected earlier, with the minion as sender, now that it
    // has changed groups.
    if (TKZWorld* world = possessed->GetEntityWorld(); world && nodes.GetCount() > 0) {
      TENotifyMessage message;
      InitNotifyMessage(&message);
      message.sender = possessed;
      message.code = TAvatarE::kMessageFootprint;
      world->GetNodeManagerObject().NotifyEntitiesOnNodes(nodes, &message);
    }
    possessedCharacter.ReleaseRef();
    possessedGroup.ReleaseRef();
    // Comes after both references are released, so the services no longer find a possessed
    // character on the control.
    if (player) player_services::RestoreAvatarLeader(*player);
  } else {
    return;
  }
  // Reached on the start and on the end alike; it also gives back the marker that StartPossession
  // takes away.
  if (avatar) {
    avatar->SetMinimapMarker("Avatar");
    avatar->QueueEntityView();
  }
}

// Picks the minion and hands it to SetPossessed. With a task it is the task's first minion, and
// the player's other tasks are wound up; without one it is the first member that is a minion with
// no task.
void TPlayerControl::StartPossession(TPlayerTask* task) {
  // The control holds one possessed character, so a running possession is fully undone before the
  // next begins.
  if (possessedCharacter.Get()) EndPossession();
  if (avatar_) avatar_->SetMinimapMarker(nullptr);
  TMinionE* chosen = nullptr;
  if (task && player) {
    // The task is released further down while this function still uses it, so a reference is held
    // until the block ends.
    TERef keepTask(task);
    if (task->IsKindOf(TPossessionObeliskPT::kClassId))
      possessionObject = static_cast<TPossessionObeliskPT*>(task)->GetObelisk();
    TPlayerTaskManager& tasks = player->taskManager;
    // Runs from the end so that a release which shortens the list does not make the loop skip a
    // task. Guard tasks are not released but collected in heldGuardTasks, which EndPossession
    // empties.
    for (int32_t i = tasks.GetTaskCount() - 1; i >= 0; --i) {
      TPlayerTask* other = tasks.GetTask(i);
      if (!other || other == task) continue;
      if (other->IsKindOf(TGuardPT::kClassId)) {
        heldGuardTasks.Add(other);
        continue;
      }
      tasks.ReleaseTask(other, true);
    }
    tasks.UpdateTasks(0);
    player_services::ParkMembersOutsideTask(*player, task);
    // Taken before the task is released, since the release may empty the task of its minions; the
    // reference below keeps the chosen one alive across it.
    chosen = task->GetMinionCount() > 0 ? task->GetMinion(0) : nullptr;
    TERef keepMinion(chosen);
    tasks.ReleaseTask(task, true);
    if (chosen) SetPossessed(chosen);
  } else if (player) {
    for (int32_t i = 0; i < player->GetMemberCount() && !chosen; ++i) {
      TCharacterE* member = player->GetMember(i);
      if (member && member->IsKindOf(TMinionE::kClassId) && !static_cast<TMinionE*>(member)->task.Get())
        chosen = static_cast<TMinionE*>(member);
    }
    if (chosen) SetPossessed(chosen);
  }
  // The mode is set only if the possession took hold, after SetPossessed has flushed the minion's
  // queue.
  if (chosen && possessedCharacter.Get() == chosen) chosen->behaviorManager.SetModeByName("POSSESSED");
}

void TPlayerControl::EndPossession() {
  auto* possessed = possessedCharacter.As<TCharacterE>();
  // The calls below can lead back here; the flag makes such a nested call return, so the undoing
  // runs once.
  if (!possessed || endingPossession) return;
  endingPossession = 1;
  TERef keep(possessed);
  // SetPossessed clears this flag when a possession starts; setting it here is the counterpart.
  possessed->stateFlags |= TMinionE::kStateOutOfPlayerList;
  possessed->behaviorManager.SetModeByName("DEFAULT");
  if (player) player_services::UnparkMembers(*player);
  possessionObject = nullptr;
  possessed->SetMinimapMarker(nullptr);
  // Comes after the mode and marker are reset, as it lets go of the minion; the local reference
  // keeps the object valid until the function returns.
  SetPossessed(nullptr);
  heldGuardTasks.SetCount(0);
  endingPossession = 0;
}

void TPlayerControl::ResetControl() {
  // The focus is released before its history is emptied, so anything the release adds to the
  // history goes too.
  ReleaseFocus();
  if (player) player->QueueViewUpdate();
  focusHistory.SetCount(0);
  focusHistoryStamp = 0;
  EndSendSpellOrTimers(*this);
  inputState_.clear();
  // Clearing alone would keep the buffer's capacity; this asks for the memory to be given back.
  inputState_.shrink_to_fit();
}

// ---------------------------------------------------------------------------

void InstallPlayerMachineCalls() {
  TMachineControlCalls calls;
  // Machines know the player as a plain entity, so each callback checks the class and does nothing
  // for null or another kind.
  calls.releaseFocus = [](TKZEntity* player) {
    if (player && player->IsKindOf(TPlayerE::kClassId)) static_cast<TPlayerE*>(player)->control.ReleaseFocus();
  };
  calls.enterControl = [](TKZEntity* player, TMachineOE* machine, int32_t seat) {
    if (player && player->IsKindOf(TPlayerE::kClassId))
      static_cast<TPlayerE*>(player)->control.EnterMachineControl(machine, seat);
  };
  calls.leaveControl = [](TKZEntity* player) {
    if (player && player->IsKindOf(TPlayerE::kClassId)) static_cast<TPlayerE*>(player)->control.LeaveMachineControl();
  };
  SetMachineControlCalls(calls);
}
