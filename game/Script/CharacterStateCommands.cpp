/*
 * Binds Lua level-script commands that spawn and clone entities, conceal frozen ones, and steer a
 * character's behaviour, look and speed. A command reads its arguments from the Lua stack,
 * resolves aliases to entities through StateFind or ScriptFindEntityOfClass, changes the entity or
 * world, and returns the number of results it pushed. Commands that make something mostly finish
 * in PushAlias, so a script gets an alias it can pass to the next command, or nil on failure. The
 * state shared between calls lives in the world, its entities and the first player's tower, not in
 * this code. RegisterCharacterStateScriptCommands has to run on a Lua state before its scripts can
 * call any of these commands.
 */
#include "game/Script/CharacterStateCommands.h"

#include <lua5.1/lua.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "game/Behaviors/Creatures/SleepBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Items/ItemSpawners.h"
#include "game/Items/Projectiles.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/ResourceLists.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceManager.h"

namespace {

constexpr float kSpawnNodeRadius = 5.0f;
constexpr int32_t kSpawnNodeSteps = 3;

TKZScriptManager* StateManager(lua_State* state) { return TKZScriptManager::FromState(state); }

// Null when the manager has no world or the world is not a TWorld, so callers test the result
// before using it. The class check is what makes the static_cast valid.
TWorld* StateWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(StateManager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// A number counts as an alias because Lua converts it to text, so both "42" and 42 pass. Nil, a
// missing argument or a table gives false, which lets callers skip the lookup.
bool HasAlias(lua_State* state, int index) {
  const int type = lua_type(state, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// The result is typed as the base entity; callers static_cast it, which holds only while the cast
// matches the classId they passed in.
TKZEntity* StateFind(lua_State* state, int index, uint32_t classId, uint8_t flags) {
  return ScriptFindEntityOfClass(ScriptArgText(state, index), StateManager(state), classId, flags);
}

TCharacterE* StateCharacter(lua_State* state, uint8_t flags) {
  return static_cast<TCharacterE*>(StateFind(state, 1, TCharacterE::kClassId, flags));
}

// Pushes exactly one value in both cases, so a caller can return 1 without testing the entity
// first.
void PushAlias(lua_State* state, TKZEntity* entity) {
  if (!entity) {
    lua_pushnil(state);
    return;
  }
  // The text is kept in a local so that its characters outlive the lua_pushstring call, which
  // makes Lua's own copy.
  const TEString text = AliasOrIdText(entity);
  lua_pushstring(state, text.CStr());
}

float Length(const TEVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// {3, 0, 4} has length 5 and gives {0.6, 0, 0.8}. A zero vector stays zero instead of dividing by
// zero, and ScriptLookAtRotation detects that case by its length.
TEVector3 Unit(const TEVector3& v) {
  const float length = Length(v);
  return length > 0.0f ? TEVector3{v.x / length, v.y / length, v.z / length} : TEVector3{0.0f, 0.0f, 0.0f};
}

// The order of the operands matters, since swapping them flips the sign: {0, 1, 0} with {0, 0, 1}
// gives {1, 0, 0}, the reverse gives {-1, 0, 0}.
TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Three axes of length 1 at right angles, each within 0.001. An axis that collapsed to zero fails
// the length test, and so does NaN, because every comparison with it is false.
bool IsOrthonormal(const TEVector3& a, const TEVector3& b, const TEVector3& c) {
  const float tolerance = 0.001f;
  return std::fabs(Length(a) - 1.0f) < tolerance && std::fabs(Length(b) - 1.0f) < tolerance &&
         std::fabs(Length(c) - 1.0f) < tolerance && std::fabs(Dot(a, b)) < tolerance &&
         std::fabs(Dot(b, c)) < tolerance && std::fabs(Dot(a, c)) < tolerance;
}

// The first node reachable within three steps of the nearest node within 5
// of the point; false when there is none.
bool SpawnNode(TWorld* world, const TEVector3& point, TKZNode* node, float* height) {
  TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNodeSphereQuery query;
  ResetNodeSphereQuery(&query);
  query.point = point;
  query.radius = kSpawnNodeRadius;
  TKZNode nearest;
  // A negative result means no node was found; node and height are then left as the caller set
  // them.
  if (nodes.SearchNearestNode(query, &nearest) < 0) return false;
  TKZMoveSystem* moves = nodes.GetMoveSystem();
  if (!moves) return false;
  std::vector<TKZNode> reachable;
  TKZMoveSystem::ReachParams params;
  params.steps = kSpawnNodeSteps;
  moves->CollectReachableNodes(nearest, &reachable, params);
  if (reachable.empty()) return false;
  *node = reachable.front();
  TEVector3 at;
  // The height is written only when the node's position can be read. The function still returns
  // true otherwise, so the caller must set height to a usable value beforehand.
  if (nodes.GetNodePosition(*node, &at) >= 0) *height = at.y;
  return true;
}

// SpawnObject(resource id text, place, x, y, z[, look-at], alias): the id
// must be a whole base-10 number; the offsets are whole numbers. Placed
// only in a running world; named either way.
int SpawnObject(lua_State* state) {
  TWorld* world = StateWorld(state);
  if (!world) return 0;
  int32_t id = 0;
  // The parse result is kept instead of returning at once, so the place and look-at lookups still
  // run when the id is bad; the command gives up after them.
  const bool whole = ParseInt(ScriptArgText(state, 1), &id) >= 0;
  auto* place = static_cast<TKZLocalEntity*>(StateFind(state, 2, TLocalEntity::kClassId, kLookupReport));
  TKZLocalEntity* lookAt = nullptr;
  // The look-at is optional but keeps its slot: a script that wants none passes nil as the sixth
  // argument, because the alias is read from the seventh.
  if (!lua_isnoneornil(state, 6))
    lookAt = static_cast<TKZLocalEntity*>(StateFind(state, 6, TLocalEntity::kClassId, kLookupReport));
  if (!whole || !place) return 0;
  TKZResourceManager* resources = world->GetResourceManager();
  TEResource* found = resources ? resources->FindResourceById(id) : nullptr;
  if (!found || !found->IsKindOf(TKZEntityResource::kClassId)) return 0;
  TERef made;
  if (static_cast<TKZEntityResource*>(found)->SpawnEntity(made) < 0) return 0;
  auto* entity = made.As<TKZEntity>();
  if (!entity) return 0;
  const TKZTransform& from = place->GetWorldTransform();
  TKZPlacement placement;
  placement.position = {from.position.x + static_cast<float>(ScriptArgInt(state, 3)),
                        from.position.y + static_cast<float>(ScriptArgInt(state, 4)),
                        from.position.z + static_cast<float>(ScriptArgInt(state, 5))};
  // The place's own rotation stands in when the look-at yields none, for instance when both points
  // coincide or the target is straight above or below.
  if (lookAt && !ScriptLookAtRotation(placement.position, lookAt->GetWorldTransform().position, &placement.rotation))
    placement.rotation = from.rotation;
  // Starts at the offset height so that it survives a node whose position can't be read. With the
  // place at y 10 and an offset of 2 it is 12, and a node at 10.5 then lowers it to 10.5.
  float height = placement.position.y;
  if (SpawnNode(world, placement.position, &placement.node, &height)) {
    placement.position.y = height;
  } else {
    // Having no node nearby is not fatal: the script's stack trace is printed and the object keeps
    // its offset position with the node of the place.
    StateManager(state)->PrintScriptStackTrace();
    placement.node = place->GetNode();
  }
  // PlaceAt has to succeed before the entity is added under the root, so a failed placement does
  // not enter the entity tree.
  if (world->IsActive() && entity->IsKindOf(TKZLocalEntity::kClassId)) {
    auto* local = static_cast<TKZLocalEntity*>(entity);
    if (local->PlaceAt(world, placement) >= 0) world->GetEntityManager().GetRoot().AddEntity(local);
  }
  entity->SetAlias(ScriptArgText(state, 7));
  return 0;
}

// SpawnDungeonCharacter(target, resource id, appearance index, group): the
// new character's alias, or nil.
int SpawnDungeonCharacter(lua_State* state) {
  TWorld* world = StateWorld(state);
  auto* target = static_cast<TKZLocalEntity*>(StateFind(state, 1, TLocalEntity::kClassId, kLookupReport));
  auto* group = static_cast<TGroupE*>(StateFind(state, 4, TGroupE::kClassId, kLookupReport));
  TKZResourceManager* resources = world ? world->GetResourceManager() : nullptr;
  TEResource* found = resources ? resources->FindResourceById(ScriptArgInt(state, 2)) : nullptr;
  // This test also covers a missing world: without one, resources and then found are null. Past
  // this point world can be used unchecked.
  if (!target || !group || !found || !found->IsKindOf(TCharacterR::kClassId)) {
    DebugWrite(kDebugError, "Either target, group or Character Resource is missing.");
    lua_pushnil(state);
    return 1;
  }
  auto* resource = static_cast<TCharacterR*>(found);
  const int32_t index = ScriptArgInt(state, 3);
  // The index comes straight from the script, so it is checked on both sides: a list of 3 accepts
  // 0 to 2. Anything else leaves the appearance null and the command returns nil.
  TEObject* appearance =
      index >= 0 && index < resource->appearances.list.GetCount() ? resource->appearances.list.GetItem(index) : nullptr;
  TERef made;
  auto* character = appearance && resource->SpawnWithAppearance(appearance, made) >= 0 ? made.As<TCharacterE>() : nullptr;
  if (!character) {
    lua_pushnil(state);
    return 1;
  }
  // Set before the placement, so the character already carries its group when it enters the world.
  character->groupId = group->id;
  TCSpawnRequest request;
  InitSpawnRequest(&request);
  // Position, rotation and node are all taken from the target, so the node agrees with the
  // position and no node search is needed here.
  request.position = target->GetWorldTransform().position;
  request.rotation = target->GetWorldTransform().rotation;
  request.node = target->GetNode();
  if (PlaceEntityInWorld(world, &request, character) < 0) {
    lua_pushnil(state);
    return 1;
  }
  PushAlias(state, character);
  return 1;
}

// GetDungeonEnemyTypeAlias(): the name of the dungeon enemy type the world's
// "SelectedDungeonEnemy" names (added as -1 when missing); nil for none.
int GetDungeonEnemyTypeAlias(lua_State* state) {
  TWorld* world = StateWorld(state);
  const int32_t id = world ? world->GetPropertyList().GetInt("SelectedDungeonEnemy", -1) : -1;
  TGameplayRS* settings = world ? world->GetGameplaySettings() : nullptr;
  const TESettings* type = settings ? settings->dungeonEnemies.FindById(id) : nullptr;
  ScriptPushText(state, TEString(type ? type->GetName() : ""));
  return 1;
}

// SpawnItemObjectSet(spawner, force): every entry of the spawner's set;
// unforced, nothing while the spawner is at its limit.
int SpawnItemObjectSet(lua_State* state) {
  auto* spawner = static_cast<TItemSpawnerOE*>(
      StateFind(state, 1, TItemSpawnerOE::kClassId, kLookupReport | kLookupLiveInstance));
  if (!spawner) {
    // The alias text can be null when the argument is not text, so the message falls back to an
    // empty name.
    const char* alias = ScriptArgText(state, 1);
    TEString message("Spawner \"");
    message.Append(TEString(alias ? alias : ""));
    message.Append(TEString("\" could not be found."));
    DebugWrite(kDebugWarning, message.CStr());
    return 0;
  }
  spawner->SpawnWholeSet(ScriptArgStrictBool(state, 2));
  return 0;
}

// CloneCharacter(character[, place]): a character of a plain group gets a
// clone of the group too; one of a player (or another kind of group) stays
// in that group.
int CloneCharacter(lua_State* state) {
  TWorld* world = StateWorld(state);
  TCharacterE* character = StateCharacter(state, kLookupReport | kLookupAcceptFrozen);
  if (!world || !character) {
    lua_pushnil(state);
    return 1;
  }
  TKZEntityManager& entities = world->GetEntityManager();
  TERef made;
  auto* clone = entities.CreateEntity(character, made) >= 0 ? made.As<TCharacterE>() : nullptr;
  if (!clone) {
    lua_pushnil(state);
    return 1;
  }
  // The clone has a group id as soon as CreateEntity returns; -1 means no group, and there is then
  // nothing to copy.
  if (clone->groupId != -1) {
    TKZEntity* group = entities.FindEntityById(clone->groupId);
    // Compares the exact class instead of using IsKindOf, so a class derived from TGroupE does not
    // match and its group is not duplicated.
    if (group && group->GetClassId() == TGroupE::kClassId) {
      TERef groupCopy;
      auto* copy = entities.CreateEntity(group, groupCopy) >= 0 ? groupCopy.As<TKZEntity>() : nullptr;
      if (!copy) {
        lua_pushnil(state);
        return 1;
      }
      // The id must change before JoinGroupById, which takes no argument and goes by groupId. If
      // the source is in group 40 and the copy gets id 57, the clone switches from 40 to 57 and
      // then joins.
      clone->groupId = copy->id;
      clone->JoinGroupById();
    }
  }
  // Without a place, or with one that can't be found, the clone keeps the transform it was created
  // with and its alias is still returned.
  const char* alias = ScriptArgText(state, 2);
  if (alias && alias[0]) {
    auto* place = static_cast<TKZLocalEntity*>(
        ScriptFindEntityOfClass(alias, StateManager(state), TLocalEntity::kClassId, kLookupReport | kLookupAcceptFrozen));
    if (place) clone->SetWorldTransform(place->GetWorldTransform(), true);
  }
  PushAlias(state, clone);
  return 1;
}

// Characters are cloned by CloneCharacter only.
int CloneEntity(lua_State* state) {
  TWorld* world = StateWorld(state);
  TKZEntity* entity = StateFind(state, 1, TLocalEntity::kClassId, kLookupReport | kLookupAcceptFrozen);
  TKZScriptManager* manager = StateManager(state);
  if (!world || !entity) {
    lua_pushnil(state);
    return 1;
  }
  // The lookup asks for TLocalEntity, which characters also satisfy, so they have to be turned
  // away here. CloneCharacter also deals with the group, which this command does not.
  if (entity->IsKindOf(TCharacterE::kClassId)) {
    manager->PrintScriptStackTrace();
    manager->PrintScriptStackTrace();
    lua_pushnil(state);
    return 1;
  }
  TERef made;
  auto* clone = world->GetEntityManager().CreateEntity(entity, made) >= 0 ? made.As<TKZEntity>() : nullptr;
  // A null clone is not returned early: PushAlias turns it into nil.
  if (!clone) manager->PrintScriptStackTrace();
  PushAlias(state, clone);
  return 1;
}

// What a clone of a kept minion takes from its record.
struct TKeptMinion {
  // Plain values copied from the record, so they stay usable after SelectedKeptMinion has ended
  // its read lock.
  int32_t minionType = 0;
  int32_t level = 0;
  int32_t nameIndex = -1;
  int32_t upgradeLevel = 0;  // the first player's for the record's colour; 0 for none
};

// The first player's selected barracks (or graveyard) record, read under
// the tower's read lock; false when none is selected or the index is past
// the list.
bool SelectedKeptMinion(TWorld* world, bool graveyard, TKeptMinion* out) {
  TPlayerTower* tower = world ? world->GetFirstPlayerTower() : nullptr;
  if (!tower) return false;
  // Every path from here must reach EndRead, which is why a bad index or an entry of another class
  // leads to a null record instead of an early return.
  tower->GetLock().BeginRead();
  TTower& state = tower->tower;
  const int32_t index = graveyard ? state.selectedGraveyardMinion : state.selectedBarracksMinion;
  const TMinionDataList& list = graveyard ? state.deadMinions : state.minions;
  const TMinionData* record =
      index >= 0 && index < list.GetCount() ? KindCast<TMinionData>(list.GetItem(index)) : nullptr;
  if (record) {
    out->minionType = record->minionType;
    out->level = record->level;
    out->nameIndex = record->nameIndex;
    // Null when there is no upgrade level for the type, which counts as 0. It points into the
    // tower's state, so it is read while the lock is held.
    const uint8_t* upgrade = state.UpgradeLevelOf(record->minionType);
    out->upgradeLevel = upgrade ? *upgrade : 0;
  }
  tower->EndRead();
  // The pointer is compared with null but not followed, since the lock has ended.
  return record != nullptr;
}

// The last appearance of the kind made for the minion level.
TCAppearance* AppearanceForLevel(const TCharacterR& kind, int32_t level) {
  // Walking from the end makes the last match win: with looks for level 3 at indices 2 and 5,
  // index 5 is returned. The level must match exactly; with looks for levels 1 to 3, level 4 gives
  // null.
  for (int32_t i = kind.appearances.list.GetCount() - 1; i >= 0; --i)
    if (TCAppearance* look = kind.appearances.list.GetAppearance(i); look && look->minionLevel == level)
      return look;
  return nullptr;
}

// CloneSelectedBarracksMinion(kind, [place]) and the graveyard's: a minion
// of the kind named by its second name (any case), of the level the record
// and the first player's upgrades give, added to the world with the
// record's name index; the alias, or nil.
TKZEntity* CloneKeptMinion(lua_State* state, bool graveyard) {
  TWorld* world = StateWorld(state);
  TKeptMinion kept;
  // Also handles a null world, so world can be used freely after this line.
  if (!SelectedKeptMinion(world, graveyard, &kept)) return nullptr;
  // A resource manager of another class gives null here. That null runs through kinds, index, kind
  // and look, and the single test of look below ends the command.
  auto* resources = dynamic_cast<TResourceManager*>(world->GetResourceManager());
  const char* name = ScriptArgText(state, 1);
  TCharacterListR* kinds = resources && name ? &resources->GetCharacters() : nullptr;
  const int32_t index = kinds ? kinds->IndexOfSecondName(name) : -1;
  auto* kind = index >= 0 ? KindCast<TCharacterR>(kinds->GetResource(index)) : nullptr;
  // The higher of the two levels counts: a record of level 2 with an upgrade level of 4 asks for
  // the level 4 look, and a level 5 record with upgrade 4 for the level 5 one.
  TCAppearance* look = kind ? AppearanceForLevel(*kind, std::max(kept.upgradeLevel, kept.level)) : nullptr;
  TERef made;
  if (!look || kind->SpawnWithAppearance(look, made) < 0) return nullptr;
  auto* minion = made.As<TCharacterE>();
  if (!minion) return nullptr;
  // Added to the world first; the optional place then moves the minion. If the place can't be
  // found, the minion stays in the world where it is and its alias is returned.
  world->GetEntityManager().GetRoot().AddEntity(minion);
  // The record's state; its equipment waits for items equipped from records.
  if (auto* own = KindCast<TMinionE>(static_cast<TEObject*>(minion))) own->nameIndex = kept.nameIndex;
  const char* alias = ScriptArgText(state, 2);
  if (alias && alias[0]) {
    auto* place = static_cast<TKZLocalEntity*>(ScriptFindEntityOfClass(
        alias, StateManager(state), TLocalEntity::kClassId, kLookupReport | kLookupAcceptFrozen));
    if (place) minion->SetWorldTransform(place->GetWorldTransform(), true);
  }
  return minion;
}

int CloneSelectedBarracksMinion(lua_State* state) {
  PushAlias(state, CloneKeptMinion(state, false));
  return 1;
}

int CloneSelectedGraveyardMinion(lua_State* state) {
  PushAlias(state, CloneKeptMinion(state, true));
  return 1;
}

// Frozen and not yet concealed.
void ConcealIfFrozen(TKZEntity* entity) {
  // Frozen is the paused flag and concealed the suspended one. Null is accepted so that callers
  // can pass list entries and lookup results directly, and a second call on the same entity does
  // nothing.
  if (entity && (entity->flags & TKZEntity::kFlagPaused) && !(entity->flags & TKZEntity::kFlagSuspended))
    entity->Suspend();
}

int ConcealFrozenGroup(lua_State* state) {
  auto* group = static_cast<TGroupE*>(StateFind(state, 1, TGroupE::kClassId, kLookupReport | kLookupAcceptFrozen));
  if (!group) return 0;
  TKZEntityList& members = group->members.members;
  // Runs backwards, so the remaining indices stay valid even if suspending a member were to take
  // it out of the list.
  for (int32_t i = members.GetCount() - 1; i >= 0; --i) ConcealIfFrozen(members.GetEntity(i));
  return 0;
}

int ConcealFrozenCharacters(lua_State* state) {
  TWorld* world = StateWorld(state);
  if (!world) return 0;
  for (int32_t i = world->characters.GetCount() - 1; i >= 0; --i) ConcealIfFrozen(world->characters.GetEntity(i));
  return 0;
}

int ConcealFrozenEntity(lua_State* state) {
  // Without an alias the command ends quietly, before any lookup.
  if (HasAlias(state, 1)) ConcealIfFrozen(StateFind(state, 1, TLocalEntity::kClassId, kLookupReport | kLookupAcceptFrozen));
  return 0;
}

// While a puppet the character's candidate list stays empty: it starts no
// behaviour of its own.
void SetPuppet(lua_State* state, bool puppet) {
  if (!HasAlias(state, 1)) return;
  TCharacterE* character = StateCharacter(state, kLookupReport | kLookupLiveInstance);
  if (!character) return;
  if (puppet)
    character->stateFlags |= TCBehaviorManager::kStateBehaviorsOff;
  else
    character->stateFlags &= ~TCBehaviorManager::kStateBehaviorsOff;
  // Must follow the flag change, because the flag decides what the rebuilt list holds. The flag
  // does not count calls: one ResetPuppet undoes several MakePuppet calls.
  character->behaviorManager.RebuildCandidates();
}

int MakePuppet(lua_State* state) {
  SetPuppet(state, true);
  return 0;
}

int ResetPuppet(lua_State* state) {
  SetPuppet(state, false);
  return 0;
}

// SetNextBehavior(character, behaviour name, skip conditions): the last
// behaviour of that resource name runs next; the stack trace when there is
// none.
int SetNextBehavior(lua_State* state) {
  TCharacterE* character = StateCharacter(state, kLookupReport | kLookupLiveInstance);
  if (!character) return 0;
  const char* name = ScriptArgText(state, 2);
  TCBehaviorManager& behaviors = character->behaviorManager;
  TCBehavior* found = name ? behaviors.FindBehaviorByResourceName(name) : nullptr;
  // The behaviour is forced through its resource, so one without a resource is treated like one
  // that was not found.
  if (!found || !found->resource) {
    StateManager(state)->PrintScriptStackTrace();
    return 0;
  }
  behaviors.ForceBehaviorByResource(found->resource, ScriptArgStrictBool(state, 3));
  return 0;
}

// The behaviour the character runs next: the successor the running one
// hands over to, else the head of the queue.
TCBehavior* NextBehavior(const TCBehaviorManager& behaviors) {
  // Looks without taking anything: neither the successor nor the queue is changed, so asking does
  // not affect what runs. Null when both are empty.
  if (behaviors.pendingSuccessor) return behaviors.pendingSuccessor;
  return behaviors.GetQueueCount() > 0 ? behaviors.GetQueueEntry(0).behavior.As<TCBehavior>() : nullptr;
}

int GetNextBehavior(lua_State* state) {
  TCharacterE* character = StateCharacter(state, kLookupReport | kLookupAcceptFrozen);
  TCBehavior* next = character ? NextBehavior(character->behaviorManager) : nullptr;
  // A missing character, behaviour or resource all end in the same empty text, so a script can't
  // tell them apart.
  ScriptPushText(state, next && next->resource ? next->resource->name : TEString());
  return 1;
}

int SetCharacterAppearance(lua_State* state) {
  TCharacterE* character = StateCharacter(state, kLookupReport | kLookupLiveInstance);
  if (!character) return 0;
  const int32_t id = ScriptArgInt(state, 2);
  // Asking for the current id does nothing, so ApplyAppearance is not run again for it.
  if (id == character->appearanceId) return 0;
  TCharacterR* resource = character->GetCharacterResource();
  TCAppearance* appearance = resource ? resource->FindAppearance(id) : nullptr;
  // The pointer and the id change together. An unknown id clears both, giving null and -1, and
  // ApplyAppearance is skipped.
  character->appearance = appearance;
  if (!appearance) {
    character->appearanceId = -1;
    return 0;
  }
  // Both fields are set before ApplyAppearance, which takes no argument.
  character->appearanceId = id;
  character->ApplyAppearance();
  return 0;
}

int GetCharacterAppearance(lua_State* state) {
  TCharacterE* character = StateCharacter(state, kLookupReport | kLookupLiveInstance);
  // Gives -1 whenever there is no appearance, whatever the id field holds, and also when the
  // character is not found.
  lua_pushnumber(state, character && character->appearance ? character->appearanceId : -1);
  return 1;
}

int ToggleInvulnerability(lua_State* state) {
  if (!HasAlias(state, 1)) return 0;
  TCharacterE* character = StateCharacter(state, kLookupReport);
  // A character without a life tracker of its own is left alone.
  TLifeTrackerE* tracker = character ? character->GetOwnLifeTracker() : nullptr;
  if (tracker) tracker->invulnerable = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

// The speed multiplier of the character's motion, which every move started
// after it takes. NaN gives 0; the rest saturates at the float range.
int SetCharacterMoveSpeedMul(lua_State* state) {
  TCharacterE* character = StateCharacter(state, kLookupReport | kLookupAcceptFrozen);
  if (!character) return 0;
  // Converting a double outside the float range is undefined in C++, so the limits are applied
  // before the cast: 1e39 becomes 3.0e38, just under the largest float. NaN is tested first
  // because it would pass both comparisons and reach the cast.
  const double value = ScriptArgNumber(state, 2);
  character->motion.speedFactor =
      std::isnan(value) ? 0.0f : (value > 3.0e38 ? 3.0e38f : (value < -3.0e38 ? -3.0e38f : static_cast<float>(value)));
  return 0;
}

int SetCharacterWalkAway(lua_State* state) {
  if (TCharacterE* character = StateCharacter(state, kLookupReport | kLookupAcceptFrozen))
    character->walkAway = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

// The sleep command orders the character's last sleep behaviour; every
// other command does nothing.
int SendCharacterCommand(lua_State* state) {
  TCharacterE* character = StateCharacter(state, kLookupReport);
  if (!character || ScriptArgInt(state, 2) != kCharacterCommandSleep) return 0;
  TEObject* sleep = TCBehaviorManager::FindLastOfClassId(character->behaviorManager.behaviors, TSleepB::kClassId);
  // Only marks the behaviour as ordered; nothing is started here, and a character without a sleep
  // behaviour ignores the command.
  if (sleep) static_cast<TSleepB*>(sleep)->ordered = 1;
  return 0;
}

}  // namespace

// Takes the world itself instead of a Lua state, so C++ code can call it directly. The result is 0
// in every case and is not a count.
int32_t ConcealFrozenProjectiles(TKZWorld* world) {
  if (!world) return 0;
  TEObjectList projectiles;
  // The projectiles are gathered into a separate list first, so suspending them can't disturb the
  // walk through the entity manager.
  world->GetEntityManager().CollectEntitiesOfClass(TProjectileE::kClassId, &projectiles);
  for (int32_t i = 0; i < projectiles.GetCount(); ++i)
    ConcealIfFrozen(static_cast<TKZEntity*>(projectiles.GetItem(i)));
  return 0;
}

// Turns the +z axis from one point towards another, keeping world y as up. Writes out only when it
// returns true, so the caller needs its own fallback rotation.
bool ScriptLookAtRotation(const TEVector3& from, const TEVector3& at, TEQuaternion* out) {
  const TEVector3 forward = Unit({at.x - from.x, at.y - from.y, at.z - from.z});
  // Coinciding points give a zero direction, whose length differs from 1 by 1, and end here.
  if (std::fabs(Length(forward) - 1.0f) >= 0.001f) return false;
  // Looking from the origin at {4, 0, 0}, forward is {1, 0, 0}, side {0, 0, -1}, up {0, 1, 0} and
  // right {0, 0, -1}. Straight up or down, the cross product with world y is zero, so side, up and
  // right collapse and IsOrthonormal rejects them.
  const TEVector3 side = Unit(Cross({0.0f, 1.0f, 0.0f}, forward));
  const TEVector3 up = Unit(Cross(forward, side));
  const TEVector3 right = Cross(up, forward);
  if (!IsOrthonormal(right, up, forward)) return false;
  TEMatrix3x3 basis;
  // The row order sets which axis faces the target: right is x, up is y, forward is z.
  const TEVector3 rows[3] = {right, up, forward};
  for (int i = 0; i < 3; ++i) {
    basis.m[i][0] = rows[i].x;
    basis.m[i][1] = rows[i].y;
    basis.m[i][2] = rows[i].z;
  }
  TEQuaternion rotation;
  QuaternionFromMatrix3x3(&rotation, basis);
  // The identity rotation is reported as no result, and out stays untouched. A target straight
  // along +z, such as {0, 0, 5} seen from the origin, ends here, and SpawnObject then takes the
  // place's rotation.
  if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f && rotation.w == 1.0f) return false;
  *out = rotation;
  return true;
}

// Scripts find the commands by these strings, so changing one breaks the scripts that call it,
// while the C++ functions can be renamed freely.
void RegisterCharacterStateScriptCommands(lua_State* state) {
  SetScriptFunction(state, "SpawnObject", &SpawnObject);
  SetScriptFunction(state, "SpawnDungeonCharacter", &SpawnDungeonCharacter);
  SetScriptFunction(state, "GetDungeonEnemyTypeAlias", &GetDungeonEnemyTypeAlias);
  SetScriptFunction(state, "SpawnItemObjectSet", &SpawnItemObjectSet);
  SetScriptFunction(state, "CloneCharacter", &CloneCharacter);
  SetScriptFunction(state, "CloneEntity", &CloneEntity);
  // The last resurrected minion is the selected barracks minion.
  SetScriptFunction(state, "CloneSelectedBarracksMinion", &CloneSelectedBarracksMinion);
  SetScriptFunction(state, "CloneLastResurrectedMinion", &CloneSelectedBarracksMinion);
  SetScriptFunction(state, "CloneSelectedGraveyardMinion", &CloneSelectedGraveyardMinion);
  SetScriptFunction(state, "ConcealFrozenGroup", &ConcealFrozenGroup);
  SetScriptFunction(state, "ConcealFrozenCharacters", &ConcealFrozenCharacters);
  SetScriptFunction(state, "ConcealFrozenEntity", &ConcealFrozenEntity);
  SetScriptFunction(state, "MakePuppet", &MakePuppet);
  SetScriptFunction(state, "ResetPuppet", &ResetPuppet);
  SetScriptFunction(state, "SetNextBehavior", &SetNextBehavior);
  SetScriptFunction(state, "GetNextBehavior", &GetNextBehavior);
  SetScriptFunction(state, "SetCharacterAppearance", &SetCharacterAppearance);
  SetScriptFunction(state, "GetCharacterAppearance", &GetCharacterAppearance);
  SetScriptFunction(state, "ToggleInvulnerability", &ToggleInvulnerability);
  SetScriptFunction(state, "SetCharacterMoveSpeedMul", &SetCharacterMoveSpeedMul);
  SetScriptFunction(state, "SetCharacterWalkAway", &SetCharacterWalkAway);
  SetScriptFunction(state, "SendCharacterCommand", &SendCharacterCommand);
}
