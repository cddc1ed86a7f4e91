/*
 * Answers scripts' questions about entities (kind, group, contact, behaviour mode, way-points,
 * last damager, distance) and makes a few changes to them. Most commands find their entity through
 * GroupCmdFind, whose flags decide whether a failed lookup is reported and whether a frozen entity
 * counts as found. A failed query still pushes one value: false for tests, nil for texts, -1 for
 * most numbers and 0 for treasure gold. Commands that change something push nothing and print or
 * write a line for some refusals. SetMutualSideRelation stands outside the unnamed namespace and
 * can be called without a script.
 */
#include "game/Script/GroupQueryCommands.h"

#include <lua5.1/lua.h>

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Math/EMath.h"
#include "base/System/EDebug.h"
#include "base/System/EThread.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Items/Explosives.h"
#include "game/Items/LifeForce.h"
#include "game/Items/Projectiles.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Settings/Maps/Sides.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"

namespace {

TKZScriptManager* GroupCmdManager(lua_State* state) { return TKZScriptManager::FromState(state); }

// The class id decides which cast is valid on the result, so the two must be changed together.
// Flags of 0 make the lookup silent and leave frozen entities out.
TKZEntity* GroupCmdFind(lua_State* state, int index, uint32_t classId, uint8_t flags) {
  return ScriptFindEntityOfClass(ScriptArgText(state, index), GroupCmdManager(state), classId, flags);
}

// An entity's alias for a script: nil without an entity or alias text.
void GroupCmdPushAliasOf(lua_State* state, TKZEntity* entity) {
  if (!entity) {
    lua_pushnil(state);
    return;
  }
  // An alias that is not set goes on as an empty text, so no null pointer reaches TEString.
  ScriptPushText(state, TEString(entity->alias ? entity->alias : ""));
}

// --- Kind tests (silent: frozen entities and other classes give false) ----

bool GroupCmdIsOfKind(lua_State* state, uint32_t classId) { return GroupCmdFind(state, 1, classId, 0) != nullptr; }

// Lua calls a plain function with the state as its one argument, so the class id is fixed as a
// template argument and each class gets a function of its own.
template <uint32_t ClassId>
int IsTypeOf(lua_State* state) {
  lua_pushboolean(state, GroupCmdIsOfKind(state, ClassId));
  return 1;
}

// Compares the minion's kind for equality. The registration below uses 1 for brown, 2 for red, 4
// for green and 8 for blue, so a minion of kind 4 answers true to IsTypeGreenMinion and false to
// the other three colours.
template <int32_t Colour>
int IsTypeMinionOfColour(lua_State* state) {
  auto* minion = static_cast<TMinionE*>(GroupCmdFind(state, 1, TMinionE::kClassId, 0));
  lua_pushboolean(state, minion && minion->GetMinionKind() == Colour);
  return 1;
}

// Only a plain character: no subclass.
int IsTypeNPC(lua_State* state) {
  // The lookup also finds subclasses, which is why the exact class id is compared afterwards.
  TKZEntity* found = GroupCmdFind(state, 1, TCharacterE::kClassId, 0);
  lua_pushboolean(state, found && found->GetClassId() == TCharacterE::kClassId);
  return 1;
}

// --- Groups -------------------------------------------------------------------

TGroupE* GroupCmdGroupOf(TCharacterE* character) { return character ? character->group.As<TGroupE>() : nullptr; }

int IsInGroup(lua_State* state) {
  // Frozen characters are not accepted here, though GetGroup accepts them. For a frozen member
  // this command can answer false while GetGroup still gives the group's alias.
  auto* character = static_cast<TCharacterE*>(GroupCmdFind(state, 1, TCharacterE::kClassId, kLookupReport));
  if (!character) {
    DebugWrite(kDebugError, "Character could not be found.");
    lua_pushboolean(state, false);
    return 1;
  }
  const char* name = ScriptArgText(state, 2);
  TGroupE* group = GroupCmdGroupOf(character);
  const char* alias = group ? group->alias : nullptr;
  // Both pointers are tested before strcasecmp, which cannot take a null. The test for an empty
  // alias keeps an empty name from matching a group that has no alias. Case does not matter:
  // "Guards" matches "guards".
  lua_pushboolean(state, name && alias && alias[0] && strcasecmp(alias, name) == 0);
  return 1;
}

int GetGroup(lua_State* state) {
  auto* character = static_cast<TCharacterE*>(
      GroupCmdFind(state, 1, TCharacterE::kClassId, kLookupReport | kLookupAcceptFrozen));
  GroupCmdPushAliasOf(state, GroupCmdGroupOf(character));
  return 1;
}

int GetAssignedGroup(lua_State* state) {
  // Asks the character's GetGroup method, while the GetGroup command reads the character's group
  // field itself. The two commands have different sources and may give different answers.
  auto* character = static_cast<TCharacterE*>(
      GroupCmdFind(state, 1, TCharacterE::kClassId, kLookupReport | kLookupAcceptFrozen));
  GroupCmdPushAliasOf(state, character ? character->GetGroup() : nullptr);
  return 1;
}

// Shared by the three commands that count or read members. A frozen group is accepted, so its
// members can still be counted.
TGroupE* GroupCmdGroup(lua_State* state) {
  return static_cast<TGroupE*>(GroupCmdFind(state, 1, TGroupE::kClassId, kLookupReport | kLookupAcceptFrozen));
}

int GetGroupCount(lua_State* state) {
  TGroupE* group = GroupCmdGroup(state);
  // The -1 sets a missing group apart from an empty one, which gives 0.
  lua_pushnumber(state, group ? group->GetMemberCount() : -1);
  return 1;
}

int GetGroupAliveCount(lua_State* state) {
  TGroupE* group = GroupCmdGroup(state);
  // Null entries and dead members are passed over. For five entries with one null and one dead
  // member this gives 3, while GetGroupCount gives 5.
  int32_t alive = 0;
  if (group)
    for (int32_t i = 0; i < group->GetMemberCount(); ++i)
      if (TCharacterE* member = group->GetMember(i); member && member->IsAlive()) ++alive;
  lua_pushnumber(state, group ? alive : -1);
  return 1;
}

// An index outside the member list gives nil; a member without an alias
// gives its "#" form.
int GetGroupCharacter(lua_State* state) {
  TGroupE* group = GroupCmdGroup(state);
  const int32_t index = ScriptArgInt(state, 2);
  // The index starts at 0, so a group of three takes 0 to 2. The group is tested first and the
  // range next, so GetMember is not called with an index outside the list.
  TCharacterE* member = group && index >= 0 && index < group->GetMemberCount() ? group->GetMember(index) : nullptr;
  if (!member) {
    lua_pushnil(state);
    return 1;
  }
  ScriptPushText(state, AliasOrIdText(member));
  return 1;
}

// --- Sides ----------------------------------------------------------------------

void GroupCmdWriteSideMissing(const char* alias) {
  // A null alias is replaced by the empty text because a std::string must not be built from a null
  // pointer.
  const std::string text = std::string("SetSideRelationship failed, reason: The side with name \"") +
                           (alias ? alias : "") + "\" could not be found.";
  DebugWrite(kDebugWarning, text.c_str());
}

int SetSideRelationship(lua_State* state) {
  const char* firstAlias = ScriptArgText(state, 1);
  const char* secondAlias = ScriptArgText(state, 2);
  // Both sides are looked up before either is tested, so two wrong names are both reported by the
  // lookups, though the warning below names the first one alone.
  auto* first = static_cast<TSideE*>(GroupCmdFind(state, 1, TSideE::kClassId, kLookupReport));
  auto* second = static_cast<TSideE*>(GroupCmdFind(state, 2, TSideE::kClassId, kLookupReport));
  if (!first) {
    GroupCmdWriteSideMissing(firstAlias);
    return 0;
  }
  if (!second) {
    GroupCmdWriteSideMissing(secondAlias);
    return 0;
  }
  // The relation code is a single byte, so the argument is narrowed before it is stored and
  // compared.
  const auto code = static_cast<uint8_t>(ScriptArgInt(state, 3));
  SetMutualSideRelation(first, second, code);
  // Reads the relation back to learn whether the change took hold, from the first side's view.
  // SetMutualSideRelation does nothing for a side with itself, and such a pair counts as friendly;
  // naming one side twice therefore reports success for the friendly code and an error for any
  // other.
  const uint8_t now = first == second ? TSideRelationList::kFriendly : first->relations.GetRelation(second->id);
  if (now == code) {
    const std::string text = std::string("Relationship between \"") + (firstAlias ? firstAlias : "") + "\" and \"" +
                             (secondAlias ? secondAlias : "") + "\" has been changed.";
    DebugWrite(kDebugInfo, text.c_str());
  } else {
    DebugWrite(kDebugError, "SetSideRelationship: Unknown error. Relationship not changed.");
  }
  return 0;
}

// --- Contact ----------------------------------------------------------------------

// A character's value; a group's largest member value, never below -1; any
// other entity -1.
template <class Read>
float GroupCmdContact(TKZEntity* entity, Read read) {
  // The read function is given a character that is never null, so the callers' lambdas need no
  // test.
  if (!entity) return -1.0f;
  if (entity->IsCharacter()) return read(static_cast<TCharacterE*>(entity));
  if (!entity->IsKindOf(TGroupE::kClassId)) return -1.0f;
  auto* group = static_cast<TGroupE*>(entity);
  // Starting from -1 makes an empty group answer -1. Members with the values 0, 2 and 1 give 2.
  float best = -1.0f;
  for (int32_t i = 0; i < group->GetMemberCount(); ++i)
    if (TCharacterE* member = group->GetMember(i)) best = std::max(best, read(member));
  return best;
}

int GetContactMode(lua_State* state) {
  TKZEntity* entity = GroupCmdFind(state, 1, TKZEntity::kClassId, kLookupReport | kLookupAcceptFrozen);
  // The stance is converted to float so that this command can share the helper with
  // GetContactRadius.
  lua_pushnumber(state, GroupCmdContact(entity, [](TCharacterE* c) { return static_cast<float>(c->stance); }));
  return 1;
}

int GetContactRadius(lua_State* state) {
  TKZEntity* entity = GroupCmdFind(state, 1, TKZEntity::kClassId, kLookupReport | kLookupAcceptFrozen);
  lua_pushnumber(state, GroupCmdContact(entity, [](TCharacterE* c) { return c->contactRadius; }));
  return 1;
}

// A group's members are capped at 50 whatever their own cap; the character
// applies its own cap after.
int SetContactRadius(lua_State* state) {
  TKZEntity* entity = GroupCmdFind(state, 1, TKZEntity::kClassId, kLookupReport | kLookupAcceptFrozen);
  if (!entity) return 0;
  const double value = ScriptArgNumber(state, 2);
  // The NaN test has to come first: fmin and fmax return their other operand for a NaN, so it
  // would otherwise end up as the upper limit of a million. The limits are applied to the double
  // before it is narrowed to float. 5e9 becomes 1e6, -7 becomes -1 and a NaN becomes 0.
  const float radius = std::isnan(value) ? 0.0f : static_cast<float>(std::fmax(-1.0, std::fmin(value, 1.0e6)));
  if (entity->IsCharacter()) {
    static_cast<TCharacterE*>(entity)->SetContactRadius(radius);
  } else if (entity->IsKindOf(TGroupE::kClassId)) {
    auto* group = static_cast<TGroupE*>(entity);
    // The minimum limits the upper end alone: 80 becomes 50 for each member, while -1 passes
    // through unchanged.
    const float capped = std::min(radius, TCharacterE::kContactRadiusLimit);
    for (int32_t i = 0; i < group->GetMemberCount(); ++i)
      if (TCharacterE* member = group->GetMember(i)) member->SetContactRadius(capped);
  }
  return 0;
}

// --- Behaviour modes --------------------------------------------------------------

int SetBehaviorMode(lua_State* state) {
  auto* character = static_cast<TCharacterE*>(GroupCmdFind(state, 1, TCharacterE::kClassId, kLookupReport));
  if (!character) {
    DebugWrite(kDebugError, "SetBehaviorMode - Character not found");
    return 0;
  }
  const char* name = ScriptArgText(state, 2);
  // A missing or empty name is the way back to the default mode, not an error.
  if (!name || !name[0]) {
    character->behaviorManager.SetDefaultMode();
    return 0;
  }
  // A negative result is reported as a mode that was not found; the script itself gets no return
  // value to test.
  if (character->behaviorManager.SetModeByName(name) < 0) DebugWrite(kDebugError, "SetBehaviorMode - pMode notfound");
  return 0;
}

int GetBehaviorMode(lua_State* state) {
  auto* character = static_cast<TCharacterE*>(
      GroupCmdFind(state, 1, TCharacterE::kClassId, kLookupReport | kLookupAcceptFrozen));
  // Nil covers both a character that was not found and one without a mode, so a script cannot tell
  // the two apart.
  const TCBehaviorMode* mode = character ? character->behaviorManager.mode : nullptr;
  if (!mode) {
    lua_pushnil(state);
    return 1;
  }
  ScriptPushText(state, mode->name);
  return 1;
}

// --- Way-points ----------------------------------------------------------------------

const int32_t kMarkerClasses[] = {static_cast<int32_t>(TWaypointMarkerOE::kClassId),
                                  static_cast<int32_t>(TSmoothWaypointMarkerOE::kClassId), -1};

// The list of classes ends with -1, which must stay its last entry. Any marker found belongs to
// one of the two classes, and the callers rely on this: what is not a TWaypointMarkerOE they cast
// to TSmoothWaypointMarkerOE.
TKZEntity* GroupCmdMarker(lua_State* state) {
  return ScriptFindEntityOfClasses(GroupCmdManager(state), ScriptArgText(state, 1), kMarkerClasses, kLookupReport);
}

int GetOpenWayPointIndex(lua_State* state) {
  TKZEntity* marker = GroupCmdMarker(state);
  // Both classes have an openIndex of their own, so the marker's class must be settled before the
  // field is read. Without a marker the result stays -1.
  int32_t index = -1;
  if (marker && marker->IsKindOf(TWaypointMarkerOE::kClassId))
    index = static_cast<TWaypointMarkerOE*>(marker)->openIndex;
  else if (marker)
    index = static_cast<TSmoothWaypointMarkerOE*>(marker)->openIndex;
  lua_pushnumber(state, index);
  return 1;
}

int SetOpenWayPointIndex(lua_State* state) {
  TKZEntity* marker = GroupCmdMarker(state);
  const int32_t index = ScriptArgInt(state, 2);
  // As in the getter, the class decides the cast. The index goes to the marker's setter as the
  // script gave it.
  if (marker && marker->IsKindOf(TWaypointMarkerOE::kClassId))
    static_cast<TWaypointMarkerOE*>(marker)->SetOpenWaypointIndex(index);
  else if (marker)
    static_cast<TSmoothWaypointMarkerOE*>(marker)->SetOpenWaypointIndex(index);
  return 0;
}

// A marker links only to markers of its own class, by an index 0 to 3; a
// refused combination or index prints the stack trace and changes nothing.
int SetWayPointLink(lua_State* state) {
  TKZScriptManager* manager = GroupCmdManager(state);
  // The start of the link may also be a character, so this list holds one class more than the
  // marker list; the target is looked up among markers alone.
  static const int32_t kFromClasses[] = {static_cast<int32_t>(TWaypointMarkerOE::kClassId),
                                         static_cast<int32_t>(TSmoothWaypointMarkerOE::kClassId),
                                         static_cast<int32_t>(TCharacterE::kClassId), -1};
  TKZEntity* from = ScriptFindEntityOfClasses(manager, ScriptArgText(state, 1), kFromClasses, kLookupReport);
  if (!from) return 0;
  const int32_t index = ScriptArgInt(state, 2);
  const char* targetAlias = ScriptArgText(state, 3);
  // A missing or empty target alias leaves the target null, and the code below then sets the link
  // to null, which clears it. An alias that is given but not found ends the command instead, so a
  // misspelt name does not wipe an existing link.
  TKZEntity* target = nullptr;
  if (targetAlias && targetAlias[0]) {
    target = ScriptFindEntityOfClasses(manager, targetAlias, kMarkerClasses, kLookupReport);
    if (!target) return 0;
  }
  // Returns 0, the number of Lua results, so that a refusal can end the command in one statement.
  const auto refuse = [manager]() {
    if (manager) manager->PrintScriptStackTrace();
    return 0;
  };
  if (from->IsKindOf(TWaypointMarkerOE::kClassId) || from->IsKindOf(TSmoothWaypointMarkerOE::kClassId)) {
    const bool smooth = from->IsKindOf(TSmoothWaypointMarkerOE::kClassId);
    const uint32_t own = smooth ? TSmoothWaypointMarkerOE::kClassId : TWaypointMarkerOE::kClassId;
    // A null target skips the class test but not the index test, so clearing a link also needs a
    // valid index. The index must be checked before the array access below.
    if ((target && !target->IsKindOf(own)) || index < 0 || index >= TWaypointMarkerOE::kNextCount) return refuse();
    if (smooth)
      static_cast<TSmoothWaypointMarkerOE*>(from)->nextWaypoints[index].SetTarget(target);
    else
      static_cast<TWaypointMarkerOE*>(from)->nextWaypoints[index].SetTarget(target);
    return 0;
  }
  // From here on the start can only be a character, the one class left in its list. It takes a
  // TWaypointMarkerOE or a null target, and the index is judged by SetMarker, whose false result
  // counts as a refusal.
  if (target && !target->IsKindOf(TWaypointMarkerOE::kClassId)) return refuse();
  if (!static_cast<TCharacterE*>(from)->wayPoints.SetMarker(target, index)) return refuse();
  return 0;
}

// --- Markers, treasure, damage, distance, events, layers ------------------------------

int SetNonRenderingMarkerEnabled(lua_State* state) {
  // Any other type in argument 1, nil included, ends the command silently, before the lookup could
  // report it.
  if (lua_type(state, 1) != LUA_TSTRING && lua_type(state, 1) != LUA_TNUMBER) return 0;
  auto* marker = static_cast<TNonRenderingAreaMarkerOE*>(
      GroupCmdFind(state, 1, TNonRenderingAreaMarkerOE::kClassId, kLookupReport));
  if (marker) marker->SetEnabled(ScriptArgStrictBool(state, 2));
  return 0;
}

int GetTreasureGold(lua_State* state) {
  auto* treasure = static_cast<TTreasureIE*>(GroupCmdFind(state, 1, TTreasureIE::kClassId, kLookupReport));
  // Gives 0 for treasure that was not found, the same as for treasure without gold.
  lua_pushnumber(state, treasure ? treasure->gold : 0);
  return 1;
}

int GetLastDamagerAlias(lua_State* state) {
  TKZEntity* entity = nullptr;
  // An argument left out and an explicit nil are different types in Lua, so both are tested.
  // Either one means the entity the script is running for, which must be a TLocalEntity because
  // the cast below depends on it.
  if (lua_type(state, 1) == LUA_TNONE || lua_type(state, 1) == LUA_TNIL) {
    TKZEntity* current = ScriptCurrentEntity(GroupCmdManager(state));
    entity = current && current->IsKindOf(TLocalEntity::kClassId) ? current : nullptr;
  } else {
    entity = GroupCmdFind(state, 1, TLocalEntity::kClassId, kLookupReport);
  }
  TLifeTrackerE* tracker = entity ? static_cast<TLocalEntity*>(entity)->GetOwnLifeTracker() : nullptr;
  if (!tracker) {
    lua_pushnil(state);
    return 1;
  }
  // The name comes from the text kept in the tracker; the attacker itself is not looked up.
  ScriptPushText(state, tracker->lastAttackerName);
  return 1;
}

int GetDistanceBetween(lua_State* state) {
  auto* first = static_cast<TKZLocalEntity*>(GroupCmdFind(state, 1, TLocalEntity::kClassId, kLookupReport));
  auto* second = static_cast<TKZLocalEntity*>(GroupCmdFind(state, 2, TLocalEntity::kClassId, kLookupReport));
  // Measured in three dimensions between the two world positions: (0, 0, 0) and (3, 4, 0) give 5.
  // A distance is never negative, so -1 clearly marks an entity that was not found.
  lua_pushnumber(state, first && second
                            ? Distance3(first->worldTransform.position, second->worldTransform.position)
                            : -1.0f);
  return 1;
}

int GetEvent(lua_State* state) {
  TKZScriptManager* manager = GroupCmdManager(state);
  // The manager's class is tested before the cast, since the values belong to the world script
  // manager. Any other manager counts as having no events.
  const TEIntList* events =
      manager && manager->IsKindOf(TWorldScriptManager::kClassId) ? &static_cast<TWorldScriptManager*>(manager)->values
                                                                  : nullptr;
  // Gives the last value in the list and leaves the list unchanged: with 3 and 7 in it the result
  // is 7, again on a second call. An empty list gives -1.
  lua_pushnumber(state, events && events->GetCount() > 0 ? events->GetAt(events->GetCount() - 1) : -1);
  return 1;
}

// Entities on the map's other layers move to its base layer, under the
// map's lock; nothing for a map without layers.
int RecoverEntities(lua_State* state) {
  TKZWorld* world = ScriptWorld(GroupCmdManager(state));
  TKZMap* map = world ? world->GetMap() : nullptr;
  // A missing map or one without layers ends the command before the lock is taken.
  if (!map || map->GetLayerManager().GetLayers().GetCount() == 0) return 0;
  TECriticalSectionGuard guard(map->GetMapLock());
  // The raise and the lower form a pair around the merge, so no return may be put between them.
  // The guard is a local, declared before the pair, and so outlives it until the function returns.
  map->RaiseLayerOperations();
  map->MergeLayersIntoBase();
  map->LowerLayerOperations();
  return 0;
}

}  // namespace

void SetMutualSideRelation(TSideE* first, TSideE* second, uint8_t code) {
  // A side has no stored relation to itself to change, so the same side twice is passed over like
  // a null.
  if (!first || !second || first == second) return;
  TSideE* sides[2][2] = {{first, second}, {second, first}};
  for (auto& pair : sides) {
    // The two directions are handled one by one, because they can differ beforehand. If the first
    // side holds 1 for the second, the second holds 2 for the first and the code is 2, just the
    // first side's entry is written and one notification goes out.
    const uint8_t old = pair[0]->relations.GetRelation(pair[1]->id);
    if (old == code) continue;
    // The old code is read before this write, as it is lost afterwards, and the notification comes
    // after it, so code that reads the relation while being notified finds the new value.
    pair[0]->relations.SetRelation(pair[1]->id, code);
    pair[0]->NotifyRelationChanged(pair[1]->id, old, code);
  }
}

// Ties the names that scripts call to the functions above. The type tests are template instances,
// so a new one needs a line here and no new function.
void RegisterGroupQueryScriptCommands(lua_State* state) {
  SetScriptFunction(state, "SetSideRelationship", &SetSideRelationship);
  SetScriptFunction(state, "IsTypeExplosive", &IsTypeOf<TExplosiveIE::kClassId>);
  SetScriptFunction(state, "IsTypeCharacter", &IsTypeOf<TCharacterE::kClassId>);
  SetScriptFunction(state, "IsTypeMountableCharacter", &IsTypeOf<TMountableCharacterE::kClassId>);
  SetScriptFunction(state, "IsTypeMinion", &IsTypeOf<TMinionE::kClassId>);
  // The numbers are the minion kinds compared with GetMinionKind, not positions in a list; a wrong
  // number would make the command answer for another colour.
  SetScriptFunction(state, "IsTypeBrownMinion", &IsTypeMinionOfColour<1>);
  SetScriptFunction(state, "IsTypeGreenMinion", &IsTypeMinionOfColour<4>);
  SetScriptFunction(state, "IsTypeRedMinion", &IsTypeMinionOfColour<2>);
  SetScriptFunction(state, "IsTypeBlueMinion", &IsTypeMinionOfColour<8>);
  SetScriptFunction(state, "IsTypeAvatar", &IsTypeOf<TAvatarE::kClassId>);
  SetScriptFunction(state, "IsTypeNPC", &IsTypeNPC);
  SetScriptFunction(state, "IsTypeProjectile", &IsTypeOf<TProjectileE::kClassId>);
  SetScriptFunction(state, "GetTreasureGold", &GetTreasureGold);
  SetScriptFunction(state, "IsInGroup", &IsInGroup);
  SetScriptFunction(state, "SetBehaviorMode", &SetBehaviorMode);
  SetScriptFunction(state, "GetBehaviorMode", &GetBehaviorMode);
  SetScriptFunction(state, "GetGroup", &GetGroup);
  SetScriptFunction(state, "GetAssignedGroup", &GetAssignedGroup);
  SetScriptFunction(state, "GetLastDamagerAlias", &GetLastDamagerAlias);
  SetScriptFunction(state, "SetNonRenderingMarkerEnabled", &SetNonRenderingMarkerEnabled);
  SetScriptFunction(state, "GetEvent", &GetEvent);
  SetScriptFunction(state, "GetOpenWayPointIndex", &GetOpenWayPointIndex);
  SetScriptFunction(state, "SetOpenWayPointIndex", &SetOpenWayPointIndex);
  SetScriptFunction(state, "SetWayPointLink", &SetWayPointLink);
  SetScriptFunction(state, "GetContactMode", &GetContactMode);
  SetScriptFunction(state, "GetContactRadius", &GetContactRadius);
  SetScriptFunction(state, "SetContactRadius", &SetContactRadius);
  SetScriptFunction(state, "GetGroupAliveCount", &GetGroupAliveCount);
  SetScriptFunction(state, "GetGroupCharacter", &GetGroupCharacter);
  SetScriptFunction(state, "GetGroupCount", &GetGroupCount);
  SetScriptFunction(state, "GetDistanceBetween", &GetDistanceBetween);
  SetScriptFunction(state, "RecoverEntities", &RecoverEntities);
}
