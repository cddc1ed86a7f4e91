#include "game/Script/CharacterCommands.h"

#include <lua5.1/lua.h>

#include <cctype>
#include <string>

#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Behaviors/Reactions/MorphBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Script/DamageCommands.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace {

// Morph(character, resource id, appearance id[, group]): nothing for a
// negative id or the avatar; a group that is named but not found is
// reported and the morph goes on without one.
int Morph(lua_State* state) {
  TKZScriptManager* manager = TKZScriptManager::FromState(state);
  auto* character = static_cast<TCharacterE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TCharacterE::kClassId, kLookupReport));
  if (!character) return 0;
  const int32_t resourceId = ScriptArgInt(state, 2);
  const int32_t appearanceId = ScriptArgInt(state, 3);
  if (resourceId < 0 || appearanceId < 0) return 0;
  TGroupE* group = nullptr;
  if (const char* alias = ScriptArgText(state, 4))
    group = static_cast<TGroupE*>(ScriptFindEntityOfClass(alias, manager, TGroupE::kClassId, kLookupReport));
  RequestCharacterMorph(character, resourceId, appearanceId, group);
  return 0;
}

// The attack-move resource a script asks for: by its scripting name
// (upper-cased; one of several drawn), else the last of exactly that class.
TAttackMoveBR* ScriptAttackMoveResource(TCharacterR* kind, const char* name) {
  if (!kind) return nullptr;
  const TCBehaviorResourceManager& resources = kind->behaviorResources;
  int32_t index = -1;
  if (name) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    TCBehaviorResourceQuery query;
    query.pickRandom = 1;
    query.classId = static_cast<int32_t>(TAttackMoveBR::kClassId);
    query.scriptingName = upper.c_str();
    index = resources.PickResource(query);
  } else {
    index = resources.resources.FindClassId(TAttackMoveBR::kClassId);
  }
  TCBehaviorResource* found = index >= 0 ? resources.GetResource(index) : nullptr;
  return found && found->IsKindOf(TAttackMoveBR::kClassId) ? static_cast<TAttackMoveBR*>(found) : nullptr;
}

// AttackMoveTo(character[, way-point[, radius[, behaviour name]]]): the
// radius is 1 when missing, 0 when negative; a way-point named but not
// found leaves the move without a destination.
int AttackMoveTo(lua_State* state) {
  TKZScriptManager* manager = TKZScriptManager::FromState(state);
  auto* character = static_cast<TCharacterE*>(ScriptFindEntityOfClass(
      ScriptArgText(state, 1), manager, TCharacterE::kClassId, kLookupReport | kLookupLiveInstance));
  if (!character) return 0;
  const bool named = !lua_isnoneornil(state, 2);
  TKZEntity* waypoint =
      named ? ScriptFindEntityOfClass(ScriptArgText(state, 2), manager, TWaypointMarkerOE::kClassId, kLookupReport)
            : nullptr;
  const float radius = lua_isnoneornil(state, 3) ? 1.0f : ScriptArgFloat(state, 3);
  TAttackMoveBR* resource = ScriptAttackMoveResource(character->GetCharacterResource(), ScriptArgText(state, 4));
  if (!resource) {
    manager->PrintScriptStackTrace();
    return 0;
  }
  TERef made;
  if (resource->Instantiate(made) < 0) return 0;
  auto* move = made.As<TAttackMoveB>();
  if (!move) return 0;
  move->Reset(character);
  TCBehaviorQueueRequest request;
  request.priority = 88;
  request.timeToLive = 500000;
  if (character->behaviorManager.QueueBehaviorWithPriority(move, request) < 0) return 0;
  if (named)
    move->SetDestinationEntity(waypoint, radius);
  else
    move->ClearDestination();
  return 0;
}

// PlayCharacterMultiMedia(character, kind, seconds): the character's
// scripted multimedia window, replacing the one before.
int PlayCharacterMultiMedia(lua_State* state) {
  TKZScriptManager* manager = TKZScriptManager::FromState(state);
  auto* character = static_cast<TCharacterE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TCharacterE::kClassId, kLookupReport));
  if (!character) return 0;
  character->scriptMultimediaKind = static_cast<uint8_t>(ScriptArgInt(state, 2));
  character->scriptMultimediaTime = ScriptSecondsToMicroseconds(ScriptArgNumber(state, 3));
  return 0;
}

}  // namespace

void RegisterCharacterScriptCommands(lua_State* state) {
  SetScriptFunction(state, "Morph", &Morph);
  SetScriptFunction(state, "AttackMoveTo", &AttackMoveTo);
  SetScriptFunction(state, "PlayCharacterMultiMedia", &PlayCharacterMultiMedia);
}
