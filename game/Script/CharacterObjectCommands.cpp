#include "game/Script/CharacterObjectCommands.h"

#include <lua5.1/lua.h>

#include <cmath>

#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Skills/ShieldEffects.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Items/Explosives.h"
#include "game/Items/Item.h"
#include "game/Machines/WorkObjects.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Transportables.h"
#include "game/Player/Player.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace character_object_commands {

constexpr uint8_t kStrict = kLookupReport;
constexpr uint8_t kSilent = kLookupAcceptFrozen;
constexpr uint8_t kPlain = kLookupReport | kLookupAcceptFrozen;
constexpr uint8_t kThawing = kLookupReport | kLookupLiveInstance;
// The attach point type that names every type.
constexpr int32_t kAnyAttachPoint = 254;

TKZScriptManager* Manager(lua_State* state) { return TKZScriptManager::FromState(state); }

TKZEntity* Find(lua_State* state, int index, uint32_t classId, uint8_t flags) {
  return ScriptFindEntityOfClass(ScriptArgText(state, index), Manager(state), classId, flags);
}

void Trace(lua_State* state) {
  if (TKZScriptManager* manager = Manager(state)) manager->PrintScriptStackTrace();
}

void NotAvailable(lua_State* state, const char* name) {
  Trace(state);
  TEString message("Script command not available: ");
  message.AppendCString(name);
  DebugWrite(kDebugProgress, message.CStr());
}

// Every skill whose script name and index match runs through a queued
// script skill behaviour.
int TriggerSkill(lua_State* state) {
  auto* character = static_cast<TCharacterE*>(Find(state, 1, TCharacterE::kClassId, kStrict));
  if (!character) {
    DebugWrite(kDebugInfo, "Invalid character for TriggerSkill");
    return 0;
  }
  const char* name = ScriptArgText(state, 2);
  character->StartScriptSkill(name ? name : "", ScriptArgInt(state, 3));
  return 0;
}

// The force field's command shares the skill command's message.
int DisableForceField(lua_State* state) {
  auto* character = static_cast<TCharacterE*>(Find(state, 1, TCharacterE::kClassId, kStrict));
  if (!character) {
    DebugWrite(kDebugInfo, "Invalid character for TriggerSkill");
    return 0;
  }
  character->effects.EndEffectsOfClass(TCForceFieldEffect::kClassId);
  return 0;
}

// Without a target the minions go to the player's avatar.
int ResetMinions(lua_State* state) {
  auto* player = static_cast<TPlayerE*>(Find(state, 1, TPlayerE::kClassId, kSilent));
  if (!player) return 0;
  const char* targetAlias = ScriptArgText(state, 2);
  TKZEntity* target = targetAlias && *targetAlias ? Find(state, 2, TLocalEntity::kClassId, kSilent) : nullptr;
  if (!target) target = player->GetAvatar();
  ::ResetMinions(player, target, ScriptArgInt(state, 3));
  return 0;
}

// Lit directly, without an igniter.
int IgniteExplosiveItem(lua_State* state) {
  if (auto* bomb = static_cast<TExplosiveIE*>(Find(state, 1, TExplosiveIE::kClassId, kThawing)))
    LightFuse(bomb, TFuseLighting::kDirect, nullptr);
  return 0;
}

// True only inside the tracker's damage scripts, while it applies a hit.
int HasDamageType(lua_State* state) {
  auto* entity = static_cast<TLocalEntity*>(Find(state, 1, TLocalEntity::kClassId, kThawing));
  TLifeTrackerE* tracker = entity ? entity->GetOwnLifeTracker() : nullptr;
  const bool dealt =
      tracker && tracker->damageContext && tracker->GetDamageChannel(ScriptArgInt(state, 2)) > 0.0f;
  lua_pushboolean(state, dealt);
  return 1;
}

int GetLivingMembersInAreaAmount(lua_State* state) {
  auto* area = static_cast<TAreaMarkerOE*>(Find(state, 1, TAreaMarkerOE::kClassId, kThawing));
  TKZEntity* group = area ? Find(state, 2, TGroupE::kClassId, kThawing) : nullptr;
  lua_pushnumber(state, group ? area->CountLivingGroupMembers(group) : 0);
  return 1;
}

const int32_t kLockTargets[] = {
    static_cast<int32_t>(TCharacterE::kClassId), static_cast<int32_t>(TDamageOE::kClassId),
    static_cast<int32_t>(TPushableOE::kClassId), static_cast<int32_t>(TTransportableOE::kClassId), -1};

// The damage objects keep the counter (no lower bound); characters,
// pushables and transportables take it once their counters are built.
template <int32_t kStep>
int ChangeTargetLockPrevention(lua_State* state) {
  TKZEntity* entity =
      ScriptFindEntityOfClasses(Manager(state), ScriptArgText(state, 1), kLockTargets, kPlain);
  if (!entity) return 0;
  if (entity->IsCharacter() || !entity->IsKindOf(TDamageOE::kClassId)) {
    NotAvailable(state, kStep > 0 ? "IncTargetLockPreventionLock" : "DecTargetLockPreventionLock");
    return 0;
  }
  static_cast<TDamageOE*>(entity)->targetLockPrevention += kStep;
  return 0;
}

template <int32_t kStep>
int ChangeInvulnerableLock(lua_State* state) {
  auto* entity = static_cast<TLocalEntity*>(Find(state, 1, TLocalEntity::kClassId, kPlain));
  if (!entity) return 0;
  if (TLifeTrackerE* tracker = entity->GetOwnLifeTracker())
    tracker->protectionCount += kStep;
  else
    Trace(state);
  return 0;
}

// Arguments 2 (flush) and 3 (clear forced) hold unless they are false.
int CancelBehavior(lua_State* state) {
  auto* character = static_cast<TCharacterE*>(Find(state, 1, TCharacterE::kClassId, kPlain));
  if (!character) return 0;
  TCBehaviorManager& behaviors = character->behaviorManager;
  const auto unlessFalse = [&](int index) {
    return !(lua_type(state, index) == LUA_TBOOLEAN && !lua_toboolean(state, index));
  };
  if (behaviors.GetRunning()) behaviors.stopRequested = 1;
  if (unlessFalse(2)) behaviors.FlushQueue();
  if (unlessFalse(3) && behaviors.forced.GetCount() > 0) {
    behaviors.forced.SetCount(0);
    behaviors.RebuildCandidates();
  }
  return 0;
}

const int32_t kAttachLockTargets[] = {static_cast<int32_t>(TCharacterE::kClassId),
                                      static_cast<int32_t>(TDamageBE::kClassId),
                                      static_cast<int32_t>(TDamageOE::kClassId),
                                      static_cast<int32_t>(TPushableOE::kClassId),
                                      static_cast<int32_t>(TTransportableOE::kClassId),
                                      static_cast<int32_t>(TWheelAxleOE::kClassId),
                                      -1};

TAttachTrackerParentE* AttachTracker(lua_State* state) {
  auto* entity = static_cast<TLocalEntity*>(
      ScriptFindEntityOfClasses(Manager(state), ScriptArgText(state, 1), kAttachLockTargets, kPlain));
  TEObject* tracker = entity ? entity->GetAttachTrackerParent() : nullptr;
  return tracker && tracker->IsKindOf(TAttachTrackerParentE::kClassId)
             ? static_cast<TAttachTrackerParentE*>(tracker)
             : nullptr;
}

// Locks, detaches every attached child (a minion also leaves its attach
// state when asked) and, for a delay of 0 or more seconds, schedules the
// release; a missing delay keeps the lock until DecAttachLock. A NaN delay
// counts as 0, one beyond the range waits for ever.
int IncAttachLock(lua_State* state) {
  TAttachTrackerParentE* tracker = AttachTracker(state);
  if (!tracker) return 0;
  const double seconds = lua_type(state, 2) == LUA_TNUMBER ? lua_tonumber(state, 2) : -1.0;
  tracker->Lock();
  TAttachDetachInfo info;
  info.knockOff = ScriptArgStrictBool(state, 3) ? 1 : 0;
  tracker->ForEachAttachPoint(kAnyAttachPoint, &info, 0, 0);
  if (!(seconds < 0.0))
    tracker->AddDelayedUnlock(SaturatedScriptFloat(seconds), ScriptCurrentEntity(Manager(state)));
  return 0;
}

int DecAttachLock(lua_State* state) {
  if (TAttachTrackerParentE* tracker = AttachTracker(state)) {
    --tracker->lockCount;
    tracker->OnLockChanged();
  }
  return 0;
}

// The system pack's item of the second name (any case) puts its effects on
// the character, without a source; an unknown item changes nothing.
int CharacterUsesItem(lua_State* state) {
  auto* character = static_cast<TCharacterE*>(Find(state, 1, TCharacterE::kClassId, kPlain));
  TKZWorld* world = character ? ScriptWorld(Manager(state)) : nullptr;
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  const char* name = ScriptArgText(state, 2);
  if (!resources || !name) return 0;
  TEResource* found = resources->GetItems().GetResource(resources->GetItems().IndexOfSecondName(name));
  TItemR* item = found && found->IsKindOf(TItemR::kClassId) ? static_cast<TItemR*>(found) : nullptr;
  if (TCEffectRList* effects = item ? item->GetEffects() : nullptr)
    character->effects.AddEffectsFromResources(effects, nullptr);
  return 0;
}

TCBehaviorResource* RunningResource(lua_State* state) {
  auto* character = static_cast<TCharacterE*>(Find(state, 1, TCharacterE::kClassId, kPlain));
  TCBehavior* running = character ? character->behaviorManager.GetRunning() : nullptr;
  return running ? running->resource : nullptr;
}

int GetCurrentBehaviorAlias(lua_State* state) {
  TCBehaviorResource* resource = RunningResource(state);
  if (resource)
    lua_pushstring(state, resource->name.CStr());
  else
    lua_pushnil(state);
  return 1;
}

int GetCurrentBehaviorType(lua_State* state) {
  TCBehaviorResource* resource = RunningResource(state);
  if (resource)
    lua_pushstring(state, resource->GetDisplayName());
  else
    lua_pushnil(state);
  return 1;
}

}  // namespace character_object_commands

void RegisterCharacterObjectScriptCommands(lua_State* state) {
  using namespace character_object_commands;
  SetScriptFunction(state, "TriggerSkill", &TriggerSkill);
  SetScriptFunction(state, "DisableForceField", &DisableForceField);
  SetScriptFunction(state, "ResetMinions", &ResetMinions);
  SetScriptFunction(state, "IgniteExplosiveItem", &IgniteExplosiveItem);
  SetScriptFunction(state, "HasDamageType", &HasDamageType);
  SetScriptFunction(state, "GetLivingMembersInAreaAmount", &GetLivingMembersInAreaAmount);
  SetScriptFunction(state, "IncTargetLockPreventionLock", &ChangeTargetLockPrevention<1>);
  SetScriptFunction(state, "DecTargetLockPreventionLock", &ChangeTargetLockPrevention<-1>);
  SetScriptFunction(state, "IncInvulnerableLock", &ChangeInvulnerableLock<1>);
  SetScriptFunction(state, "DecInvulnerableLock", &ChangeInvulnerableLock<-1>);
  SetScriptFunction(state, "CancelBehavior", &CancelBehavior);
  SetScriptFunction(state, "IncAttachLock", &IncAttachLock);
  SetScriptFunction(state, "DecAttachLock", &DecAttachLock);
  SetScriptFunction(state, "CharacterUsesItem", &CharacterUsesItem);
  SetScriptFunction(state, "GetCurrentBehaviorAlias", &GetCurrentBehaviorAlias);
  SetScriptFunction(state, "GetCurrentBehaviorType", &GetCurrentBehaviorType);
}
