/*
 * Turns script calls into movement orders, forced targets, teleports, look-ats and spawns for
 * entities named by alias. The move, patrol and rally commands share one path: find the mover,
 * find the target, read the order from the stack, then build one request per character, with a
 * group's order spread over its members. PuppetMoveCharacter switches a character's behaviours
 * off, and SetPuppetFootprintEnabled refuses to act until that has happened. A failed lookup
 * leaves the entities as they were, and only IsSpawnOf returns a value to the script.
 */
#include "game/Script/MoveCommands.h"

#include <lua5.1/lua.h>

#include <cmath>
#include <cstring>

#include "base/System/EDebug.h"
#include "game/Behaviors/Creatures/StaggerAndTeleportBehaviors.h"
#include "game/Blocks/Blocks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Machines/WorkObjects.h"
#include "game/Entity/Core/Perception.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/Spawners/Spawners.h"
#include "game/Objects/Transportables.h"
#include "game/Script/ScriptNumbers.h"
#include "game/World/World.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

// The plain flags serve for move targets and for characters that only receive a home or a
// footprint change; the second set is for those that must move, teleport or take a forced target.
// The teleport destination and the spawner lookups use kLookupReport alone.
constexpr uint8_t kMoveLookupPlain = kLookupReport | kLookupAcceptFrozen;
constexpr uint8_t kMoveLookupThawing = kLookupReport | kLookupLiveInstance;
// Rally points this far (squared metres) or farther are ignored without a
// search radius.
constexpr float kRallyDefaultLimitSquared = 10000.0f;

TKZScriptManager* MoveCmdManager(lua_State* state) { return TKZScriptManager::FromState(state); }

// Gives the square, without a root, so whatever it is compared with must be squared too: 5 metres
// apart is 25 here.
float MoveCmdDistanceSquared(const TKZLocalEntity* a, const TKZLocalEntity* b) {
  const TEVector3& p = a->worldTransform.position;
  const TEVector3& q = b->worldTransform.position;
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return dx * dx + dy * dy + dz * dz;
}

// The mover: a character alone, else a group's members; null otherwise
// (after the message).
TKZEntity* MoveCmdMover(lua_State* state) {
  const char* alias = ScriptArgText(state, 1);
  TKZEntity* mover = ScriptFindEntity(alias, MoveCmdManager(state), kMoveLookupThawing);
  if (!mover) return nullptr;
  // MoveCmdGive relies on this test: what is not a character there is cast to TGroupE without
  // asking again.
  if (mover->IsCharacter() || mover->IsKindOf(TGroupE::kClassId)) return mover;
  DebugPrintf("Move script command failed, %s is not a group or character\n", kDebugError, alias ? alias : "");
  return nullptr;
}

// One order is read per command and shared as const by the whole group, so anything that differs
// per member, such as a patrol's start, has to stay in a local of MoveCmdGiveOne. The type and
// mode are the script's raw numbers until BuildScriptMoveRequest maps them.
struct MoveCmdOrder {
  TKZEntity* target = nullptr;
  int32_t movementType = 0;
  int32_t behaviourMode = 0;
  double arrival = 0.0;
  bool face = false;
  bool patrol = false;
  bool startAtNearest = false;
  bool exact = false;
};

void MoveCmdGiveOne(TKZScriptManager* manager, TCharacterE* character, const MoveCmdOrder& order) {
  // The check is repeated for each character because finding a group by alias says nothing about
  // its members. A member that fails it is skipped and the rest still get the order.
  auto* live = static_cast<TCharacterE*>(ScriptCheckNotFrozen(manager, kLookupLiveInstance, character));
  if (!live) return;
  TKZEntity* target = order.target;
  // The start depends on where each character stands, so members of one group may begin at
  // different markers. A target that is not a way-point marker is kept as it is. The manager
  // serves merely as a unique address to mark visited markers with.
  if (order.patrol && order.startAtNearest && target->IsKindOf(TWaypointMarkerOE::kClassId))
    target = ChoosePatrolStart(static_cast<TWaypointMarkerOE*>(target), live, manager);
  TCScriptedMoveRequest request;
  BuildScriptMoveRequest(target, order.movementType, order.behaviourMode, order.arrival, order.face, order.patrol,
                         order.exact, &request);
  live->SetScriptedMove(request);
}

void MoveCmdGive(TKZScriptManager* manager, TKZEntity* mover, const MoveCmdOrder& order) {
  if (mover->IsCharacter()) {
    MoveCmdGiveOne(manager, static_cast<TCharacterE*>(mover), order);
    return;
  }
  auto* group = static_cast<TGroupE*>(mover);
  for (int32_t i = 0; i < group->GetMemberCount(); ++i)
    if (TCharacterE* member = group->GetMember(i)) MoveCmdGiveOne(manager, member, order);
}

// The order's values from arguments 3 to 6 (type, mode, arrival, face)
// and the exact flag at `exactIndex`: the move and rally commands read it
// at 7, the patrols at 8 after their start-at-nearest.
void MoveCmdReadOrder(lua_State* state, int exactIndex, MoveCmdOrder* order) {
  // Leaves target, patrol and startAtNearest alone, so callers may set those before or after this
  // call.
  order->movementType = ScriptArgInt(state, 3);
  order->behaviourMode = ScriptArgInt(state, 4);
  order->arrival = ScriptArgNumber(state, 5);
  order->face = ScriptArgBool(state, 6);
  order->exact = ScriptArgStrictBool(state, exactIndex);
}

// The move and patrol commands: the mover, then the target by alias.
int MoveCmdToTarget(lua_State* state, bool patrol) {
  TKZEntity* mover = MoveCmdMover(state);
  if (!mover) return 0;
  MoveCmdOrder order;
  order.target = ScriptFindEntityOfClass(ScriptArgText(state, 2), MoveCmdManager(state), TLocalEntity::kClassId,
                                         kMoveLookupPlain);
  if (!order.target) return 0;
  MoveCmdReadOrder(state, patrol ? 8 : 7, &order);
  order.patrol = patrol;
  order.startAtNearest = patrol && ScriptArgBool(state, 7);
  MoveCmdGive(MoveCmdManager(state), mover, order);
  return 0;
}

int MoveToTarget(lua_State* state) { return MoveCmdToTarget(state, false); }
int PatrolToTarget(lua_State* state) { return MoveCmdToTarget(state, true); }

// The second argument means two things. For a single character it is a resource name, matched
// against the world's rally points to find the nearest; for a group it is the alias of one local
// entity, and neither distance nor radius plays a part.
int MoveCharacterToNearestRallyPoint(lua_State* state) {
  TKZScriptManager* manager = MoveCmdManager(state);
  TKZEntity* mover = MoveCmdMover(state);
  if (!mover) return 0;
  // The default of 10000 is 100 squared, so without a numeric eighth argument the search reaches
  // just short of 100 metres.
  float limit = kRallyDefaultLimitSquared;
  if (lua_type(state, 8) == LUA_TNUMBER) {
    double radius = lua_tonumber(state, 8);
    // NaN and negative radii become 0, which finds nothing: a squared distance is never below 0
    // and the comparison further down is strict.
    if (std::isnan(radius)) radius = 0.0;
    if (radius < 0.0) {
      manager->PrintScriptStackTrace();
      radius = 0.0;
    }
    // A radius of 30 gives a limit of 900, so a point 29 metres away (841) passes and one at
    // exactly 30 does not. From 1.0e19 upwards the square is replaced by a large finite value,
    // since a big enough one would no longer fit a float.
    limit = radius >= 1.0e19 ? 3.0e38f : static_cast<float>(radius * radius);
  }
  const char* name = ScriptArgText(state, 2);
  MoveCmdOrder order;
  if (mover->IsCharacter()) {
    TKZWorld* world = ScriptWorld(manager);
    // The name must be tested before the loop because strcmp can't take null, and the kind test is
    // what makes the cast to TWorld valid.
    if (!name || !world || !world->IsKindOf(TWorld::kClassId)) return 0;
    const TRallyPointSelectionE& points = static_cast<TWorld*>(world)->rallyPoints;
    const auto* from = static_cast<const TKZLocalEntity*>(mover);
    float best = limit;
    for (int32_t i = 0; i < points.GetCount(); ++i) {
      auto* point = static_cast<TRallyPointMarkerOE*>(points.GetEntity(i));
      // Several markers may share a resource name; each enabled one is a candidate. The comparison
      // is case-sensitive.
      if (!point || !point->enabled || !point->resource || std::strcmp(point->resource->GetName().CStr(), name) != 0)
        continue;
      const float d = MoveCmdDistanceSquared(point, from);
      // Starting from the limit lets one comparison do both jobs, range check and search for the
      // nearest. At equal distance the point earlier in the list wins.
      if (d < best) {
        best = d;
        order.target = point;
      }
    }
  } else {
    order.target = ScriptFindEntityOfClass(name, manager, TLocalEntity::kClassId, kMoveLookupPlain);
  }
  if (!order.target) return 0;
  MoveCmdReadOrder(state, 7, &order);
  MoveCmdGive(manager, mover, order);
  return 0;
}

TCharacterE* MoveCmdCharacter(lua_State* state, uint8_t flags) {
  return static_cast<TCharacterE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), MoveCmdManager(state), TCharacterE::kClassId, flags));
}

// Minions choose their own targets: a forced one may confuse them.
void MoveCmdWarnMinion(lua_State* state, TCharacterE* character, const char* command) {
  // This only prints: the caller goes on to set or clear the target, for a minion as for any other
  // character.
  if (!character->IsKindOf(TMinionE::kClassId)) return;
  const char* alias = ScriptArgText(state, 1);
  DebugPrintf("%s used on minion %s, watch out because this could mess them up!", kDebugWarning, command,
              alias ? alias : "");
}

// The move target naming the entity copied into `out`.
void MoveCmdAssignEntity(TKZEntity* entity, TMoveTarget* out) {
  TMoveTarget named;
  SetMoveTargetEntity(entity, &named);
  AssignMoveTarget(out, named);
}

int SetForcedTarget(lua_State* state) {
  TCharacterE* character = MoveCmdCharacter(state, kMoveLookupThawing);
  if (!character) return 0;
  TKZEntity* target = ScriptFindEntityOfClass(ScriptArgText(state, 2), MoveCmdManager(state),
                                              TLocalEntity::kClassId, kMoveLookupPlain);
  if (!target) return 0;
  MoveCmdWarnMinion(state, character, "SetForcedTarget");
  MoveCmdAssignEntity(target, &character->forcedTarget);
  return 0;
}

int ClearForcedTarget(lua_State* state) {
  TCharacterE* character = MoveCmdCharacter(state, kMoveLookupThawing);
  if (!character) return 0;
  MoveCmdWarnMinion(state, character, "ClearForcedTarget");
  ClearMoveTarget(&character->forcedTarget);
  return 0;
}

int SetCharacterHome(lua_State* state) {
  TCharacterE* character = MoveCmdCharacter(state, kMoveLookupPlain);
  if (!character) return 0;
  TKZEntity* home = ScriptFindEntityOfClass(ScriptArgText(state, 2), MoveCmdManager(state), TLocalEntity::kClassId,
                                            kMoveLookupPlain);
  // If the home can't be found, the character keeps the one it had.
  if (home) MoveCmdAssignEntity(home, &character->homeLocation);
  return 0;
}

int MakeCharacterPlummetTowards(lua_State* state) {
  TCharacterE* character = MoveCmdCharacter(state, kMoveLookupThawing);
  if (!character) return 0;
  auto* target = static_cast<TKZLocalEntity*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 2), MoveCmdManager(state), TLocalEntity::kClassId, kMoveLookupPlain));
  if (!target) return 0;
  // The character's fall behaviour with the launch velocity (it plummets),
  // not the posture fall a push plays.
  character->BeginFalling(PlummetVelocity(character->worldTransform.position, target->worldTransform.position,
                                          ScriptArgFloat(state, 3), ScriptArgFloat(state, 4)));
  return 0;
}

// TeleportCharacterToEntity and TeleportEntityToEntity: a character gets a
// teleport behaviour to the destination's node and placement (placed at
// once too when the core runs in a mode other than the game's); any other
// entity takes the node and the placement directly. Blocks and pushables
// stay where they are.
int TeleportToEntity(lua_State* state) {
  TKZScriptManager* manager = MoveCmdManager(state);
  TKZEntity* entity =
      ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TKZLocalEntity::kClassId, kMoveLookupThawing);
  if (!entity) return 0;
  if (entity->IsKindOf(TBlockE::kClassId) || entity->IsKindOf(TPushableOE::kClassId)) {
    if (manager) manager->PrintScriptStackTrace();
    return 0;
  }
  TKZEntity* found = ScriptFindEntityOfClass(ScriptArgText(state, 2), manager, TKZLocalEntity::kClassId, kLookupReport);
  if (!found) {
    if (manager) manager->PrintScriptStackTrace();
    DebugWrite(kDebugError, "Could not Teleport, Destination Entity could not be found");
    return 0;
  }
  auto* destination = static_cast<TKZLocalEntity*>(found);
  // Node and placement are copied before anything moves, so the values stay those of the
  // destination at the time of the call even if moving the entity were to shift it.
  const TKZTransform placement = destination->GetWorldTransform();
  const TKZNode node = destination->GetNode();
  auto* moved = static_cast<TKZLocalEntity*>(entity);
  // The node is set first for both kinds. A transportable then goes through its own TeleportTo,
  // any other entity through SetWorldTransform.
  if (!entity->IsCharacter()) {
    moved->SetNode(node);
    if (entity->IsKindOf(TTransportableOE::kClassId))
      static_cast<TTransportableOE*>(entity)->TeleportTo(placement);
    else
      moved->SetWorldTransform(placement, true);
    return 0;
  }
  // A refused request ends the command, so the direct placement below never happens without an
  // accepted teleport. In core mode 0 the request alone is left to move the character.
  if (RequestCharacterTeleport(static_cast<TCharacterE*>(entity), destination) < 0) return 0;
  TKZWorld* world = ScriptWorld(manager);
  TKZCore* core = world ? world->GetCore() : nullptr;
  if (core && core->GetCoreMode() != 0) {
    moved->SetNode(node);
    moved->SetWorldTransform(placement, true);
  }
  return 0;
}

// The character becomes a puppet (its behaviours off, the candidates
// rebuilt, a running behaviour asked to stop) and walks over the nodes
// around the target with the move kind.
int PuppetMoveCharacter(lua_State* state) {
  TCharacterE* character = MoveCmdCharacter(state, kMoveLookupThawing);
  if (!character) return 0;
  auto* target = static_cast<TKZLocalEntity*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 2), MoveCmdManager(state), TLocalEntity::kClassId, kMoveLookupPlain));
  if (!target) return 0;
  TCBehaviorManager& behaviors = character->behaviorManager;
  // A character that is already a puppet skips this block, so a second order neither rebuilds the
  // candidates nor asks for another stop. The flag goes in before RebuildCandidates so that the
  // rebuild sees it. None of these commands clears it again, so the character stays a puppet after
  // the walk.
  if (!(character->stateFlags & TCBehaviorManager::kStateBehaviorsOff)) {
    character->stateFlags |= TCBehaviorManager::kStateBehaviorsOff;
    behaviors.RebuildCandidates();
    if (behaviors.GetRunning()) behaviors.stopRequested = 1;
  }
  TKZWorld* world = ScriptWorld(MoveCmdManager(state));
  if (!world) return 0;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  const TKZNode node = target->GetNode();
  TKZMoveTargetQuery query;
  query.point = target->worldTransform.position;
  query.outerRadius = ScriptArgFloat(state, 4);
  // The query holds a pointer to the local node, which therefore has to live until
  // CollectMoveTargets returns.
  query.primary = &node;
  world->GetNodeManagerObject().CollectMoveTargets(query, &search.targets);
  // The script's number goes in unchanged; the type table of BuildScriptMoveRequest does not apply
  // here, so the same number can mean something else than in the move commands.
  search.moveKind = ScriptArgInt(state, 3);
  character->StartMoveAction(search);
  return 0;
}

int SetPuppetFootprintEnabled(lua_State* state) {
  TCharacterE* character = MoveCmdCharacter(state, kMoveLookupPlain);
  if (!character) return 0;
  if (!(character->stateFlags & TCBehaviorManager::kStateBehaviorsOff)) {
    const char* alias = ScriptArgText(state, 1);
    DebugPrintf("SetPuppetFootprintEnabled can't affect %s, character is not a puppet!\n", kDebugWarning,
                alias ? alias : "");
    return 0;
  }
  if (ScriptArgStrictBool(state, 2))
    character->stateFlags |= TCharacterE::kStateActive;
  else
    character->stateFlags &= ~TCharacterE::kStateActive;
  // Has to come after the flag change, so that the footprints are worked out from the new state.
  character->UpdateFootprints();
  return 0;
}

// A look-at of the entity (kind 0 withdraws it), or with no alias a free
// one at the point; the weight is the perception's reach.
int LookAt(lua_State* state) {
  const char* alias = ScriptArgText(state, 1);
  const int32_t kind = ScriptArgInt(state, 2);
  const float seconds = ScriptArgFloat(state, 3);
  const float weight = ScriptArgFloat(state, 4);
  const TEVector3 point = {ScriptArgFloat(state, 5), ScriptArgFloat(state, 6), ScriptArgFloat(state, 7)};
  TKZScriptManager* manager = MoveCmdManager(state);
  // A missing alias and an empty one both mean a free look-at. An alias that is given but finds
  // nothing ends the command and does not fall back to the point.
  if (alias && alias[0]) {
    auto* entity = static_cast<TLocalEntity*>(
        ScriptFindEntityOfClass(alias, manager, TLocalEntity::kClassId, kMoveLookupPlain));
    if (entity) entity->SetCustomPerception(kind, seconds, weight, point);
    return 0;
  }
  TKZWorld* world = ScriptWorld(manager);
  if (TPerceptionManager* perceptions = TPerceptionManager::ForWorld(world))
    perceptions->AddLookAtPerception(kind, seconds, weight, point);
  return 0;
}

int RemoveLookAt(lua_State* state) {
  auto* entity = static_cast<TLocalEntity*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 1), MoveCmdManager(state), TLocalEntity::kClassId, kMoveLookupPlain));
  // The lookup goes by alias, so a free look-at added by LookAt without one is not reached from
  // here.
  if (entity) entity->SetCustomPerception(0, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});
  return 0;
}

}  // namespace

// The target supplies only the horizontal direction; its height is ignored and the angle decides
// rise or fall. From (0, 5, 0) to (3, 0, 4) at speed 10 and angle 0, the length is 5 and the
// result (6, 0, 8). Angles beyond a quarter turn either way give straight up or straight down.
TEVector3 PlummetVelocity(const TEVector3& from, const TEVector3& to, float speed, float angle) {
  constexpr float kQuarterTurn = 1.5707964f;
  if (std::isnan(speed) || std::isnan(angle)) return {0.0f, 0.0f, 0.0f};
  const float up = std::fabs(speed);
  if (angle < -kQuarterTurn) return {0.0f, -up, 0.0f};
  if (angle > kQuarterTurn) return {0.0f, up, 0.0f};
  float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Uses the signed speed while the vertical part uses its absolute value: a negative speed turns
  // the launch away from the target, but a positive angle still points up.
  const float horizontal = std::cos(angle) * speed;
  // A target straight above or below has length 0 and gives no direction. The horizontal part is
  // then dropped, which avoids dividing by zero, and only the vertical part remains. A length that
  // overflows is treated alike.
  if (length > 0.0f && std::isfinite(length)) {
    dx = dx / length * horizontal;
    dz = dz / length * horizontal;
  } else {
    dx = dz = 0.0f;
  }
  return {dx, std::sin(angle) * up, dz};
}

void BuildScriptMoveRequest(TKZEntity* target, int32_t movementType, int32_t behaviourMode, double arrival,
                            bool face, bool patrol, bool exact, TCScriptedMoveRequest* out) {
  static const int32_t kTypes[] = {2, 1, 3, 4, 5, 7};
  out->target = target;
  // Types 1 to 5 become 1, 3, 4, 5 and 7; anything else, such as 0 or 9, becomes 2. The range test
  // also keeps a script's number from indexing outside the table.
  out->movementKind = movementType >= 1 && movementType <= 5 ? kTypes[movementType] : 2;
  // Half a unit is the least arrival value: 0.2 and negatives give 0.5, while 2.0 stays. NaN fails
  // the comparison and gives 0.5 too.
  out->firstParameter = arrival > 0.5 ? SaturatedScriptFloat(arrival) : 0.5f;
  out->secondParameter = 500000;
  out->thirdParameter = 5;
  out->flags[0] = face ? 1 : 0;
  out->flags[1] = patrol ? 1 : 0;
  out->flags[2] = exact ? 1 : 0;
  // Modes 1 and 2 pass through and any other number becomes 0.
  out->fourthParameter = behaviourMode == 1 || behaviourMode == 2 ? behaviourMode : 0;
}

// Walks the chain once for the two markers nearest to the character, and picks the second if it
// directly follows the nearest, so that a character between them goes on and not back. With linked
// markers at x = 0, 10 and 20, a character at 14 has squares 196, 16 and 36 and starts at 20; one
// at 6 has 36, 16 and 196 and starts at 10.
TWaypointMarkerOE* ChoosePatrolStart(TWaypointMarkerOE* first, const TCharacterE* character, const void* mark) {
  const auto* identity = static_cast<const TEObject*>(mark);
  TWaypointMarkerOE* nearest = nullptr;
  TWaypointMarkerOE* second = nullptr;
  float nearestDistance = 0.0f, secondDistance = 0.0f;
  for (TWaypointMarkerOE* marker = first; marker;) {
    marker->visitMark = identity;
    const float d = MoveCmdDistanceSquared(marker, character);
    if (!nearest || d < nearestDistance) {
      // The former nearest moves down to second place before it is overwritten; otherwise the
      // runner-up would be lost whenever a closer marker turns up.
      second = nearest;
      secondDistance = nearestDistance;
      nearest = marker;
      nearestDistance = d;
    } else if (!second || d < secondDistance) {
      second = marker;
      secondDistance = d;
    }
    TWaypointMarkerOE* next = marker->GetOpenNextWaypoint();
    // Comparing with the first marker alone would not end each walk: in a chain A, B, C that leads
    // back to B, only the mark on B stops it. An inactive marker also ends the walk, so those
    // behind it are not considered, but the first one is taken without that test.
    if (!next || next == first || next->visitMark == identity || !(next->flags & TKZEntity::kFlagActive)) break;
    marker = next;
  }
  // The marks must go before the next walk. Members of a group are handled in turn with the same
  // manager as mark, and leftovers would end the next member's walk after its first marker.
  ClearVisitMarks(first, identity);
  if (nearest && second && nearest->GetOpenNextWaypoint() == second) return second;
  return nearest ? nearest : first;
}

// The character spawner the first argument names; not found: also the
// spawner's own line.
TCharacterSpawnerOE* SpawnerArgument(lua_State* state) {
  const char* alias = ScriptArgText(state, 1);
  TKZEntity* found = ScriptFindEntityOfClass(alias, MoveCmdManager(state), TCharacterSpawnerOE::kClassId, kLookupReport);
  if (!found) DebugPrintf("CharacterSpawner \"%s\" could not be found.", kDebugWarning, alias ? alias : "");
  return static_cast<TCharacterSpawnerOE*>(found);
}

// SpawnCharacterSet(spawner, force): one character of every entry, unless
// at the limit unforced.
int SpawnCharacterSet(lua_State* state) {
  if (TCharacterSpawnerOE* spawner = SpawnerArgument(state)) spawner->SpawnWholeSet(ScriptArgStrictBool(state, 2));
  return 0;
}

// SpawnCharacterAmount(spawner, count, force): count characters of entries
// drawn at random, unless at the limit unforced.
int SpawnCharacterAmount(lua_State* state) {
  if (TCharacterSpawnerOE* spawner = SpawnerArgument(state))
    spawner->SpawnAmount(ScriptArgInt(state, 2), ScriptArgStrictBool(state, 3));
  return 0;
}

// IsSpawnOf(spawner, character): whether the spawner still lists the
// character it spawned.
int IsSpawnOf(lua_State* state) {
  TKZScriptManager* manager = MoveCmdManager(state);
  TKZEntity* spawner =
      ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TCharacterSpawnerOE::kClassId, kLookupReport);
  TKZEntity* character = ScriptFindEntityOfClass(ScriptArgText(state, 2), manager, TCharacterE::kClassId, kLookupReport);
  // A lookup that fails on either side gives false, and a value is pushed in each case, as the
  // returned count of 1 requires.
  lua_pushboolean(state, spawner && character && static_cast<TCharacterSpawnerOE*>(spawner)->HasSpawned(character));
  return 1;
}

// The character and group names share one handler, since MoveCmdMover accepts both kinds; a group
// alias therefore works under the character name too. Both teleport names likewise lead to one
// handler that decides by the entity's kind.
void RegisterMoveScriptCommands(lua_State* state) {
  SetScriptFunction(state, "MoveCharacterToTarget", &MoveToTarget);
  SetScriptFunction(state, "MoveGroupToTarget", &MoveToTarget);
  SetScriptFunction(state, "PatrolCharacterToTarget", &PatrolToTarget);
  SetScriptFunction(state, "PatrolGroupToTarget", &PatrolToTarget);
  SetScriptFunction(state, "MoveCharacterToNearestRallyPoint", &MoveCharacterToNearestRallyPoint);
  SetScriptFunction(state, "MakeCharacterPlummetTowards", &MakeCharacterPlummetTowards);
  SetScriptFunction(state, "SetForcedTarget", &SetForcedTarget);
  SetScriptFunction(state, "ClearForcedTarget", &ClearForcedTarget);
  SetScriptFunction(state, "SetCharacterHome", &SetCharacterHome);
  SetScriptFunction(state, "SpawnCharacterSet", &SpawnCharacterSet);
  SetScriptFunction(state, "SpawnCharacterAmount", &SpawnCharacterAmount);
  SetScriptFunction(state, "IsSpawnOf", &IsSpawnOf);
  SetScriptFunction(state, "TeleportCharacterToEntity", &TeleportToEntity);
  SetScriptFunction(state, "TeleportEntityToEntity", &TeleportToEntity);
  SetScriptFunction(state, "PuppetMoveCharacter", &PuppetMoveCharacter);
  SetScriptFunction(state, "SetPuppetFootprintEnabled", &SetPuppetFootprintEnabled);
  SetScriptFunction(state, "LookAt", &LookAt);
  SetScriptFunction(state, "RemoveLookAt", &RemoveLookAt);
}
