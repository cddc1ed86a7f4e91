/*
 * Resolves aliases from the Lua stack to riders, mounts, groups and places, then reads or changes
 * the links between them. A ride is known from both ends, the rider's riddenCharacter and the
 * mount's rider, and each query reads the end its argument stands for. Dismounting writes only a
 * wait and a pending flag, while SpawnChar does its work at once: resource, entity, group,
 * appearance, then placement. A failed lookup ends a command early, though the queries still push
 * an answer.
 */
#include "game/Script/MountCommands.h"

#include <lua5.1/lua.h>

#include <cmath>

#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Player/Player.h"
#include "game/Script/ScriptNumbers.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint8_t kMountLookupPlain = kLookupReport | kLookupAcceptFrozen;

TKZScriptManager* MountCmdManager(lua_State* state) { return TKZScriptManager::FromState(state); }

// Callers static_cast the result without another test, so the class id passed here must be the
// cast's class or one derived from it. Null means that nothing suitable was found, and callers
// check for that.
TKZEntity* MountCmdFind(lua_State* state, int index, uint32_t classId) {
  return ScriptFindEntityOfClass(ScriptArgText(state, index), MountCmdManager(state), classId, kMountLookupPlain);
}

// The rider starts dismounting in its next update; the mount keeps the wait.
void MountCmdDismount(TCharacterE* rider, int64_t delay) {
  auto* mount = rider->riddenCharacter.As<TCharacterE>();
  // A character that rides nothing is left untouched, so DismountAll can run over a group in which
  // only some members are mounted.
  if (!mount) return;
  mount->SetDismountDelay(delay);
  rider->dismountPending = 1;
}

int Dismount(lua_State* state) {
  auto* rider = static_cast<TCharacterE*>(MountCmdFind(state, 1, TCharacterE::kClassId));
  if (rider) MountCmdDismount(rider, ScriptDismountDelay(ScriptArgNumber(state, 2)));
  return 0;
}

int DismountAll(lua_State* state) {
  auto* group = static_cast<TGroupE*>(MountCmdFind(state, 1, TGroupE::kClassId));
  if (!group) return 0;
  const int64_t delay = ScriptDismountDelay(ScriptArgNumber(state, 2));
  for (int32_t i = 0; i < group->GetMemberCount(); ++i)
    if (TCharacterE* member = group->GetMember(i)) MountCmdDismount(member, delay);
  return 0;
}

int IsRidingMount(lua_State* state) {
  auto* rider = static_cast<TCharacterE*>(MountCmdFind(state, 1, TCharacterE::kClassId));
  // An alias that finds no character also gives false, so the script can't tell it from a
  // character on foot.
  lua_pushboolean(state, rider && rider->riddenCharacter.Get() != nullptr);
  return 1;
}

int IsCarryingMount(lua_State* state) {
  auto* mount = static_cast<TMountableCharacterE*>(MountCmdFind(state, 1, TMountableCharacterE::kClassId));
  lua_pushboolean(state, mount && mount->rider.Get() != nullptr);
  return 1;
}

// An empty reference pushes a default TEString and not nil, so both alias commands return a text
// in either case. Callers may pass a temporary TERef, since it lives until this call ends.
void MountCmdPushAlias(lua_State* state, const TERef& held) {
  const auto* entity = held.As<TKZEntity>();
  ScriptPushText(state, entity ? AliasOrIdText(entity) : TEString());
}

int GetMountCarrierAlias(lua_State* state) {
  auto* rider = static_cast<TCharacterE*>(MountCmdFind(state, 1, TCharacterE::kClassId));
  MountCmdPushAlias(state, rider ? rider->riddenCharacter : TERef());
  return 1;
}

int GetMountRiderAlias(lua_State* state) {
  auto* mount = static_cast<TMountableCharacterE*>(MountCmdFind(state, 1, TMountableCharacterE::kClassId));
  MountCmdPushAlias(state, mount ? mount->rider : TERef());
  return 1;
}

int SetGroup(lua_State* state) {
  auto* character = static_cast<TCharacterE*>(MountCmdFind(state, 1, TCharacterE::kClassId));
  if (!character) return 0;
  auto* group = static_cast<TGroupE*>(MountCmdFind(state, 2, TGroupE::kClassId));
  if (!group) return 0;
  // A player passes the group lookup above as well, so it has to be turned away before MoveToGroup
  // runs.
  if (group->IsKindOf(TPlayerE::kClassId)) {
    // A player's members join through its own control.
    MountCmdManager(state)->PrintScriptStackTrace();
    return 0;
  }
  character->MoveToGroup(group);
  return 0;
}

// A character of the named resource joins the group at the place; it wears
// the resource's first appearance.
int SpawnChar(lua_State* state) {
  auto* group = static_cast<TGroupE*>(MountCmdFind(state, 2, TGroupE::kClassId));
  auto* place = static_cast<TKZLocalEntity*>(MountCmdFind(state, 3, TLocalEntity::kClassId));
  if (!group || !place) return 0;
  const char* name = ScriptArgText(state, 1);
  TKZWorld* world = ScriptWorld(MountCmdManager(state));
  TKZResourceManager* resources = world ? world->GetResourceManager() : nullptr;
  TEObject* found = resources && name ? resources->GetNameMap().Find(name) : nullptr;
  if (!found) {
    DebugPrintf("SpawnChar can't find a character resource called %s!\n", kDebugWarning, name ? name : "");
    return 0;
  }
  if (!found->IsKindOf(TCharacterR::kClassId)) {
    DebugPrintf("SpawnChar can't use resource called %s, is not a character resource!\n", kDebugWarning, name);
    return 0;
  }
  auto* resource = static_cast<TCharacterR*>(found);
  TERef made;
  // A negative result from SpawnEntity counts as failure, and so does an entity that is not a
  // TCharacterE.
  auto* character = resource->SpawnEntity(made) >= 0 ? made.As<TCharacterE>() : nullptr;
  const char* where = ScriptArgText(state, 3);
  if (!character) {
    DebugPrintf("SpawnChar couldn't spawn character at %s :(\n", kDebugWarning, where ? where : "");
    return 0;
  }
  character->groupId = group->id;
  if (resource->appearances.list.GetCount() > 0) {
    TEObject* first = resource->appearances.list.GetItem(0);
    // The first entry gives -1 when it is null or of another kind. With the character at 3 and a
    // first id of 7, a successful FindAppearance(7) sets pointer and id before ApplyAppearance
    // runs; a failed one sets only the id, to -1. Equal ids skip the work.
    const int32_t id = first && first->IsKindOf(TCAppearance::kClassId) ? static_cast<TCAppearance*>(first)->id : -1;
    if (id != character->appearanceId) {
      if (TCAppearance* appearance = resource->FindAppearance(id)) {
        character->appearance = appearance;
        character->appearanceId = id;
        character->ApplyAppearance();
      } else {
        character->appearanceId = -1;
      }
    }
  }
  TCSpawnRequest request;
  InitSpawnRequest(&request);
  // Only position and node come from the place; its rotation is not passed on, and the remaining
  // fields keep what InitSpawnRequest gave them.
  request.position = place->worldTransform.position;
  request.node = place->GetNode();
  if (PlaceEntityInWorld(world, &request, character) < 0)
    DebugPrintf("SpawnChar couldn't spawn character at %s :(\n", kDebugWarning, where ? where : "");
  return 0;
}

}  // namespace

int64_t ScriptDismountDelay(double seconds) {
  // NaN compares false with 0.0, so without this test it would slip past the next line into the
  // conversion. Otherwise -0.5 and -20 both give -1, and 1.5 gives 1500000.
  if (std::isnan(seconds)) return 0;
  if (seconds < 0.0) return -1;
  return ScriptSecondsToMicroseconds(seconds);
}

void RegisterMountScriptCommands(lua_State* state) {
  SetScriptFunction(state, "Dismount", &Dismount);
  SetScriptFunction(state, "SpawnChar", &SpawnChar);
  SetScriptFunction(state, "DismountAll", &DismountAll);
  SetScriptFunction(state, "IsRidingMount", &IsRidingMount);
  SetScriptFunction(state, "IsCarryingMount", &IsCarryingMount);
  SetScriptFunction(state, "GetMountCarrierAlias", &GetMountCarrierAlias);
  SetScriptFunction(state, "GetMountRiderAlias", &GetMountRiderAlias);
  SetScriptFunction(state, "SetGroup", &SetGroup);
}
