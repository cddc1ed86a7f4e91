#include "game/Script/PlacedThingCommands.h"

#include <lua5.1/lua.h>

#include <strings.h>

#include <cstring>

#include "base/Resource/EResourceManager.h"
#include "base/System/EDebug.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/CustomObject.h"
#include "game/Objects/States/StateObject.h"
#include "game/Script/DamageCommands.h"
#include "game/World/Selections.h"
#include "kz/Core/KZCore.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/World/KZLayerState.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "render/Resources/REResource.h"

namespace {

TKZScriptManager* PlacedCmdManager(lua_State* state) { return TKZScriptManager::FromState(state); }

TKZEntity* PlacedCmdFind(lua_State* state, int index, uint32_t classId, uint8_t flags) {
  return ScriptFindEntityOfClass(ScriptArgText(state, index), PlacedCmdManager(state), classId, flags);
}

// The command's own name in the message of a receiver whose subsystem is
// not built, as a command registered unavailable writes it.
void PlacedCmdNotAvailable(lua_State* state, const char* name) {
  if (TKZScriptManager* manager = PlacedCmdManager(state)) manager->PrintScriptStackTrace();
  TEString message("Script command not available: ");
  message.AppendCString(name);
  DebugWrite(kDebugProgress, message.CStr());
}

// State objects answer the state messages; state blocks and commit gates
// take them once the level blocks are built. (Animation blocks join the
// list with their class.)
const int32_t kStateReceivers[] = {static_cast<int32_t>(TStateOE::kClassId), static_cast<int32_t>(TStateBE::kClassId),
                                   static_cast<int32_t>(gameclass::kCommitGate), -1};

}  // namespace

void NotifySetObjectState(TKZScriptManager* manager, TKZEntity* target, int32_t stateNumber, bool flag) {
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = ScriptCurrentEntity(manager);
  message.code = TStateOE::kMessageSetState;
  message.words[2] = stateNumber;
  message.words[3] = flag ? 1 : 0;
  target->Notify(&message);
}

int32_t NotifyGetObjectState(TKZScriptManager* manager, TKZEntity* target) {
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = ScriptCurrentEntity(manager);
  message.code = TStateOE::kMessageGetState;
  target->Notify(&message);
  return static_cast<int32_t>(message.words[2]);
}

namespace {

// Word 3 the state, word 4 the flag: true unless the script gave false.
int SetState(lua_State* state) {
  TKZScriptManager* manager = PlacedCmdManager(state);
  TKZEntity* target = ScriptFindEntityOfClasses(manager, ScriptArgText(state, 1), kStateReceivers,
                                                kLookupReport | kLookupLiveInstance);
  if (!target) return 0;
  if (!target->IsKindOf(TStateOE::kClassId)) {
    PlacedCmdNotAvailable(state, "SetState");
    return 0;
  }
  NotifySetObjectState(manager, target, ScriptArgInt(state, 2),
                       !(lua_type(state, 3) == LUA_TBOOLEAN && !lua_toboolean(state, 3)));
  return 0;
}

// Silent: whatever is not a state object answers 0.
int GetState(lua_State* state) {
  TKZScriptManager* manager = PlacedCmdManager(state);
  TKZEntity* target = ScriptFindEntityOfClasses(manager, ScriptArgText(state, 1), kStateReceivers, kLookupLiveInstance);
  int32_t answer = 0;
  if (target && target->IsKindOf(TStateOE::kClassId)) answer = NotifyGetObjectState(manager, target);
  lua_pushnumber(state, answer);
  return 1;
}

TKZLayerStateManager* PlacedCmdLayerStates(lua_State* state) {
  TKZWorld* world = ScriptWorld(PlacedCmdManager(state));
  return world ? &world->GetLayerStateManager() : nullptr;
}

int SetLayerState(lua_State* state) {
  const char* name = ScriptArgText(state, 1);
  TKZLayerStateManager* layers = PlacedCmdLayerStates(state);
  if (layers && name) layers->SetLayerState(name, ScriptArgInt(state, 2));
  return 0;
}

int GetLayerState(lua_State* state) {
  const char* name = ScriptArgText(state, 1);
  TKZLayerStateManager* layers = PlacedCmdLayerStates(state);
  lua_pushnumber(state, layers && name ? layers->GetLayerState(name) : -1);
  return 1;
}

// A character killed by a script: the gib multimedia, then death without a
// killer.
void PlacedCmdKill(TCharacterE* character) {
  character->TriggerMultimediaEvent(TCharacterE::kMultimediaGib, nullptr);
  character->Die(nullptr, kDeathNormal, false, false, nullptr);
}

// A mount's rider and a riding minion are killed; a group loses its members
// last first (the group stays); any other placed entity leaves the world.
int Destroy(lua_State* state) {
  TKZEntity* entity = PlacedCmdFind(state, 1, TKZEntity::kClassId, kLookupReport | kLookupLiveInstance);
  TKZWorld* world = entity ? ScriptWorld(PlacedCmdManager(state)) : nullptr;
  if (!world) return 0;
  TKZEntityManagerRoot& root = world->GetEntityManager().GetRoot();
  if (entity->IsKindOf(TMountableCharacterE::kClassId)) {
    auto* mount = static_cast<TMountableCharacterE*>(entity);
    if (auto* rider = mount->rider.As<TCharacterE>()) {
      PlacedCmdKill(rider);
      return 0;
    }
  }
  if (entity->IsKindOf(TMinionE::kClassId)) {
    auto* minion = static_cast<TMinionE*>(entity);
    if (minion->riddenCharacter) {
      PlacedCmdKill(minion);
      return 0;
    }
  }
  if (entity->IsKindOf(TGroupE::kClassId)) {
    auto* group = static_cast<TGroupE*>(entity);
    for (int32_t count = group->GetMemberCount(); count > 0; count = group->GetMemberCount()) {
      TCharacterE* member = group->GetMember(count - 1);
      if (!member) break;
      TERef hold(member);
      root.RemoveEntity(member);
      group->RemoveMember(member);
      if (group->GetMemberCount() >= count) break;  // a member the group would not give up
    }
    return 0;
  }
  if (entity->IsKindOf(TLocalEntity::kClassId)) root.RemoveEntity(entity);
  return 0;
}

void PlacedCmdNotifyLocal(lua_State* state, int32_t code) {
  TKZScriptManager* manager = PlacedCmdManager(state);
  TKZEntity* entity = PlacedCmdFind(state, 1, TLocalEntity::kClassId, kLookupReport | kLookupLiveInstance);
  if (entity) ScriptNotify(manager, entity, code, 0);
}

int Enable(lua_State* state) {
  PlacedCmdNotifyLocal(state, TLocalEntity::kMessageEnable);
  return 0;
}
int Disable(lua_State* state) {
  PlacedCmdNotifyLocal(state, TLocalEntity::kMessageDisable);
  return 0;
}
int EnableShimmer(lua_State* state) {
  PlacedCmdNotifyLocal(state, TLocalEntity::kMessageSetDisplayBit);
  return 0;
}
int DisableShimmer(lua_State* state) {
  PlacedCmdNotifyLocal(state, TLocalEntity::kMessageClearDisplayBit);
  return 0;
}

int IsEnabled(lua_State* state) {
  auto* object = static_cast<TCustomOE*>(PlacedCmdFind(state, 1, TCustomOE::kClassId, kLookupReport));
  lua_pushnumber(state, object && object->enabled ? 1 : 0);
  return 1;
}

// The named resource of a typed list among the world's resource lists; a
// name the lists lack is logged at level 4 and gives null.
TEResource* PlacedCmdFindRenderResource(TKZWorld* world, uint32_t listClassId, const char* name) {
  if (!world || !world->GetResourceManager() || !name || !name[0]) return nullptr;
  TEResource* found = FindListedResource(world, listClassId, name);
  if (!found) DebugPrintf("Resource not found: %s", kDebugWarning, name);
  return found;
}

// Only placed entities have a placement to break at: for any other the
// stack trace is printed and nothing is posted.
int Collapse(lua_State* state) {
  TKZScriptManager* manager = PlacedCmdManager(state);
  TKZEntity* entity = PlacedCmdFind(state, 1, TKZEntity::kClassId, kLookupReport);
  if (!entity) return 0;
  if (!entity->IsKindOf(TKZLocalEntity::kClassId)) {
    if (manager) manager->PrintScriptStackTrace();
    return 0;
  }
  TEResource* model =
      PlacedCmdFindRenderResource(ScriptWorld(manager), TREModelResourceList::kClassId, ScriptArgText(state, 2));
  if (!model) return 0;
  const TKZTransform& placement = static_cast<TKZLocalEntity*>(entity)->worldTransform;
  TCollapseRecord record;
  record.modelId = model->GetId();
  record.position[0] = placement.position.x;
  record.position[1] = placement.position.y;
  record.position[2] = placement.position.z;
  record.rotation[0] = placement.rotation.x;
  record.rotation[1] = placement.rotation.y;
  record.rotation[2] = placement.rotation.z;
  record.rotation[3] = placement.rotation.w;
  TKZWorld* world = ScriptWorld(manager);
  if (TKZCore* core = world ? world->GetCore() : nullptr) core->PostViewMessage(kViewMessageCollapse, &record, static_cast<int32_t>(sizeof record));
  return 0;
}

// The first map state whose name (an unnamed one reads "Untitled") equals
// the argument, case ignored, becomes the current one; nothing else runs.
int SetMapState(lua_State* state) {
  const char* name = ScriptArgText(state, 1);
  TKZWorld* world = ScriptWorld(PlacedCmdManager(state));
  TKZMap* map = world ? world->GetMap() : nullptr;
  if (!map || !name || !name[0]) return 0;
  TKZMapStateList& states = map->GetMapStates().GetStates();
  for (int32_t i = 0; i < states.GetCount(); ++i) {
    TKZMapState* candidate = states.GetState(i);
    if (!candidate) continue;
    const char* own = candidate->name.IsEmpty() ? "Untitled" : candidate->name.CStr();
    if (strcasecmp(own, name) != 0) continue;
    map->SetCurrentMapState(candidate);
    return 0;
  }
  return 0;
}

}  // namespace

void RegisterPlacedThingScriptCommands(lua_State* state) {
  SetScriptFunction(state, "SetState", &SetState);
  SetScriptFunction(state, "GetState", &GetState);
  SetScriptFunction(state, "SetLayerState", &SetLayerState);
  SetScriptFunction(state, "GetLayerState", &GetLayerState);
  SetScriptFunction(state, "Destroy", &Destroy);
  SetScriptFunction(state, "Enable", &Enable);
  SetScriptFunction(state, "Disable", &Disable);
  SetScriptFunction(state, "IsEnabled", &IsEnabled);
  SetScriptFunction(state, "EnableShimmer", &EnableShimmer);
  SetScriptFunction(state, "DisableShimmer", &DisableShimmer);
  SetScriptFunction(state, "Collapse", &Collapse);
  SetScriptFunction(state, "SetMapState", &SetMapState);
}
