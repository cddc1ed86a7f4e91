/*
 * Binds Lua commands that move and turn entities, switch and block goal links, change the scene's
 * thunder time and manage minimap markers. Each command reads its arguments by position, finds its
 * entity or world through the script manager of the calling Lua state, and returns the number of
 * values it pushed. When the lookup fails, the setters change nothing and the position getters
 * push 0. The link commands share one walk over the links of an alias, and the marker commands
 * share one way from an entity to its marker.
 */
#include "game/Script/PlacementCommands.h"

#include <lua5.1/lua.h>

#include "base/Math/EMatrix.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/World/World.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace placement_commands {

constexpr uint8_t kPlain = kLookupReport | kLookupAcceptFrozen;
// Scripts give angles in degrees while the quaternion is built from radians: 90 becomes about
// 1.5708.
constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

// The entity named by argument 1, or null. The static_cast is unchecked and rests on the class id
// handed to the lookup, so classId must be TKZLocalEntity's or that of a class derived from it.
TKZLocalEntity* Placed(lua_State* state, uint32_t classId = TKZLocalEntity::kClassId) {
  return static_cast<TKZLocalEntity*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), TKZScriptManager::FromState(state), classId, kPlain));
}

// Null when there is no world or when it is not a TWorld. The kind test has to come before the
// cast, because ScriptWorld returns the base type.
TWorld* GameWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(TKZScriptManager::FromState(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// Arguments 2 to 4 are the three Euler angles, passed on in the order the script gives them.
int SetOrientation(lua_State* state) {
  TKZLocalEntity* entity = Placed(state);
  if (!entity) return 0;
  TEQuaternion q;
  QuaternionFromEuler(&q, ScriptArgFloat(state, 2) * kRadiansPerDegree,
                      ScriptArgFloat(state, 3) * kRadiansPerDegree,
                      ScriptArgFloat(state, 4) * kRadiansPerDegree);
  entity->SetLayerRotation(q);
  return 0;
}

// Writes through SetLayerPosition, whereas GetPosition reads worldTransform directly.
int SetPosition(lua_State* state) {
  if (TKZLocalEntity* entity = Placed(state))
    entity->SetLayerPosition({ScriptArgFloat(state, 2), ScriptArgFloat(state, 3), ScriptArgFloat(state, 4)});
  return 0;
}

// The axis is fixed at compile time: 0 is x, 1 is y and anything else z. One number is pushed even
// without an entity, so the script always gets a value to calculate with.
template <int kAxis>
int GetPosition(lua_State* state) {
  TKZLocalEntity* entity = Placed(state);
  const TEVector3* at = entity ? &entity->worldTransform.position : nullptr;
  lua_pushnumber(state, !at ? 0.0 : kAxis == 0 ? at->x : kAxis == 1 ? at->y : at->z);
  return 1;
}

// Every goal link registered under the exact name.
template <class Visit>
void ForEachLink(lua_State* state, Visit&& visit) {
  TWorld* world = GameWorld(state);
  TKZGoalGraphManager* goals = world ? world->GetGoalGraphManager() : nullptr;
  const char* name = ScriptArgText(state, 1);
  if (!goals || !name) return;
  TKZGoalGraph::AliasMap::iterator first, last;
  if (!goals->GetGoalGraph().FindEdgesByAlias(name, &first, &last)) return;
  // One alias can cover several edges, so each is visited in turn and null entries are skipped.
  // The iterators stay live during the walk, so a visitor should change the edge itself and leave
  // the alias table alone.
  for (auto at = first; at != last; ++at)
    if (at->second) visit(at->second);
}

// A link between a moving walk plane and another layer keeps its usable
// flag: the planes' own pass sets it.
int SetGoalLinkActive(lua_State* state) {
  const uint8_t active = ScriptArgBool(state, 2) ? 1 : 0;
  ForEachLink(state, [&](TKZGoalEdge* edge) {
    edge->switchedOn = active;
    // A missing end counts as layer -1. With P as the first walk plane layer, a link from P to P
    // is updated through the equality test, while one from P - 1 to P or from P to P + 1 only has
    // its switch stored.
    const int32_t from = edge->Source() ? edge->Source()->anchor.layer : -1;
    const int32_t to = edge->Target() ? edge->Target()->anchor.layer : -1;
    if ((from < TKZNodeManager::kFirstWalkPlaneLayer && to < TKZNodeManager::kFirstWalkPlaneLayer) ||
        from == to)
      edge->UpdateDistance();
  });
  return 0;
}

// kBit is a mask, not a bit number. Setting and clearing leave the other causes alone: flags 0x11
// with the water bit 0x10 cleared become 0x1, still blocked by fire.
template <uint32_t kBit>
int SetLinkBlocked(lua_State* state) {
  const bool blocked = ScriptArgStrictBool(state, 2);
  ForEachLink(state, [&](TKZGoalEdge* edge) {
    if (blocked)
      edge->flags |= kBit;
    else
      edge->flags &= ~kBit;
  });
  return 0;
}

// Whole seconds (saturating, NaN 0) for the scene's thunder time.
template <int32_t kType>
int PostThunder(lua_State* state) {
  // The value is passed by address with its size in bytes, so the 4 must change together with the
  // int32_t.
  const int32_t seconds = ScriptArgInt(state, 1);
  if (TKZWorld* world = ScriptWorld(TKZScriptManager::FromState(state)))
    world->PostSceneMessage(kType, &seconds, 4);
  return 0;
}

// Accepts null so that it can wrap Placed directly. Placed may return any TKZLocalEntity, but the
// marker member belongs to TLocalEntity, hence the second kind test.
TMinimapMarkerE* MarkerOf(TKZLocalEntity* entity) {
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return nullptr;
  return static_cast<TLocalEntity*>(entity)->minimapMarker.As<TMinimapMarkerE>();
}

int SetMarkerVisible(lua_State* state) {
  if (TMinimapMarkerE* marker = MarkerOf(Placed(state))) {
    marker->visible = ScriptArgStrictBool(state, 2) ? 1 : 0;
    marker->QueueEntityView();
  }
  return 0;
}

// The marker's quest link becomes the record, or none (id -1).
void LinkMarker(TMinimapMarkerE* marker, TESettings* record) {
  // Pointer and id are written as a pair so that they always name the same record. The base type
  // TESettings lets quests and tasks share this function.
  marker->quest.target = record;
  marker->quest.id = record ? record->id : TESettingsLink::kNoRecord;
  marker->QueueEntityView();
}

TQuestSettings* FindQuest(lua_State* state, int index) {
  TWorld* world = GameWorld(state);
  TPlayerTower* tower = world ? world->GetFirstPlayerTower() : nullptr;
  const char* name = ScriptArgText(state, index);
  return tower && name ? tower->FindQuestSettings(name) : nullptr;
}

int SetMarkerQuest(lua_State* state) {
  // An unknown or missing quest name gives a null record, which clears the marker's link instead
  // of leaving the old one.
  if (TMinimapMarkerE* marker = MarkerOf(Placed(state))) LinkMarker(marker, FindQuest(state, 2));
  return 0;
}

int SetMarkerQuestTask(lua_State* state) {
  TMinimapMarkerE* marker = MarkerOf(Placed(state));
  if (!marker) return 0;
  const TQuestSettings* quest = FindQuest(state, 2);
  const char* taskName = ScriptArgText(state, 3);
  // A task is searched only inside its quest, so a failure at either level ends in null and clears
  // the link.
  const TTaskSettings* task = quest && taskName ? quest->FindTask(taskName) : nullptr;
  LinkMarker(marker, const_cast<TTaskSettings*>(task));
  return 0;
}

// While the world records markers, the change is kept with the entity's
// place and the new marker's resource id (-1 without one).
int ChangeMarker(lua_State* state) {
  TKZLocalEntity* entity = Placed(state);
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return 0;
  auto* local = static_cast<TLocalEntity*>(entity);
  const char* name = ScriptArgText(state, 2);
  local->SetMinimapMarker(name ? name : "");
  TWorld* world = GameWorld(state);
  // The marker has already been changed here; returning early only skips the record.
  if (!world || !world->recordMarkers) return 0;
  TERef made;
  TECreateObject<TMarkerData>(made);
  auto* record = made.As<TMarkerData>();
  record->x = entity->worldTransform.position.x;
  record->z = entity->worldTransform.position.z;
  // Fetched after SetMinimapMarker so that the recorded id belongs to the new marker, not the
  // replaced one.
  TMinimapMarkerE* marker = MarkerOf(entity);
  TMinimapMarkerR* resource = marker ? marker->GetMarkerResource() : nullptr;
  record->markerId = resource ? resource->GetId() : -1;
  world->markerRecords.Add(record);
  return 0;
}

// Asks the lookup for TLocalEntity itself, which is what allows the downcast without another kind
// test.
int RemoveMarker(lua_State* state) {
  if (auto* entity = static_cast<TLocalEntity*>(Placed(state, TLocalEntity::kClassId)))
    entity->RemoveMinimapMarker();
  return 0;
}

}  // namespace placement_commands

void RegisterPlacementScriptCommands(lua_State* state) {
  using namespace placement_commands;
  SetScriptFunction(state, "SetOrientation", &SetOrientation);
  SetScriptFunction(state, "SetPosition", &SetPosition);
  SetScriptFunction(state, "GetPositionX", &GetPosition<0>);
  SetScriptFunction(state, "GetPositionY", &GetPosition<1>);
  SetScriptFunction(state, "GetPositionZ", &GetPosition<2>);
  SetScriptFunction(state, "SetGoalLinkActive", &SetGoalLinkActive);
  SetScriptFunction(state, "SetLinkFireBlocked", &SetLinkBlocked<kLinkFireBlocked>);
  SetScriptFunction(state, "SetLinkWaterBlocked", &SetLinkBlocked<kLinkWaterBlocked>);
  SetScriptFunction(state, "SetLinkPoisonBlocked", &SetLinkBlocked<kLinkPoisonBlocked>);
  SetScriptFunction(state, "SetLinkDeepWaterBlocked", &SetLinkBlocked<kLinkDeepWaterBlocked>);
  SetScriptFunction(state, "AddThunderDuration", &PostThunder<kSceneAddThunderTime>);
  SetScriptFunction(state, "SetThunderDuration", &PostThunder<kSceneSetThunderTime>);
  SetScriptFunction(state, "SetMarkerVisible", &SetMarkerVisible);
  SetScriptFunction(state, "SetMarkerQuest", &SetMarkerQuest);
  SetScriptFunction(state, "SetMarkerQuestTask", &SetMarkerQuestTask);
  SetScriptFunction(state, "ChangeMarker", &ChangeMarker);
  SetScriptFunction(state, "RemoveMarker", &RemoveMarker);
}
