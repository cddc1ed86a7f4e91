#include "game/Script/CharacterLockCommands.h"

#include <lua5.1/lua.h>

#include <cmath>

#include "base/System/EDebug.h"
#include "game/Behaviors/Tasks/GateTaskBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace {

TCharacterE* LockCharacter(lua_State* state, uint8_t flags) {
  return static_cast<TCharacterE*>(ScriptFindEntityOfClass(ScriptArgText(state, 1), TKZScriptManager::FromState(state),
                                                           TCharacterE::kClassId, flags));
}

TCharacterE* Plain(lua_State* state) { return LockCharacter(state, kLookupReport | kLookupAcceptFrozen); }
TCharacterE* Thawing(lua_State* state) { return LockCharacter(state, kLookupReport | kLookupLiveInstance); }

TMinionE* LockMinion(lua_State* state) {
  return static_cast<TMinionE*>(ScriptFindEntityOfClass(ScriptArgText(state, 1), TKZScriptManager::FromState(state),
                                                        TMinionE::kClassId, kLookupReport | kLookupAcceptFrozen));
}

// The counts have no lower bound.
int IncWeakenedLock(lua_State* state) {
  if (TCharacterE* character = Plain(state)) ++character->weakenedLock;
  return 0;
}

int DecWeakenedLock(lua_State* state) {
  if (TCharacterE* character = Plain(state)) --character->weakenedLock;
  return 0;
}

int IsDecWeakened(lua_State* state) {
  TCharacterE* character = Plain(state);
  lua_pushboolean(state, character && (character->IsKnockedBack() || character->weakenedLock > 0));
  return 1;
}

int IncTakeFatalityLock(lua_State* state) {
  if (TCharacterE* character = Plain(state)) ++character->takeFatalityLock;
  return 0;
}

int DecTakeFatalityLock(lua_State* state) {
  if (TCharacterE* character = Plain(state)) --character->takeFatalityLock;
  return 0;
}

int CanTakeFatality(lua_State* state) {
  TCharacterE* character = Plain(state);
  lua_pushboolean(state, character && character->takeFatalityLock > 0);
  return 1;
}

int IncRunAndGunSkillBlockLock(lua_State* state) {
  if (TCharacterE* character = Thawing(state)) character->IncRunAndGunSkillBlockLock();
  return 0;
}

int DecRunAndGunSkillBlockLock(lua_State* state) {
  if (TCharacterE* character = Thawing(state)) character->DecRunAndGunSkillBlockLock();
  return 0;
}

// The later of the running end and now plus the delay: never shortened.
int ForceStealthDelay(lua_State* state) {
  TCharacterE* character = Thawing(state);
  if (!character) return 0;
  const double seconds = ScriptArgNumber(state, 2);
  character->ForceStealthDelay(std::isnan(seconds) ? 0.0f : static_cast<float>(seconds > 3.0e38 ? 3.0e38 : seconds));
  return 0;
}

int SetCharacterBullyable(lua_State* state) {
  if (TCharacterE* character = Thawing(state)) {
    if (ScriptArgStrictBool(state, 2))
      character->stateFlags |= TCharacterE::kStateBullyable;
    else
      character->stateFlags &= ~TCharacterE::kStateBullyable;
  }
  return 0;
}

int GetCharacterBullyable(lua_State* state) {
  TCharacterE* character = Thawing(state);
  lua_pushboolean(state, character && (character->stateFlags & TCharacterE::kStateBullyable));
  return 1;
}

int SetPlayerEnslaved(lua_State* state) {
  if (TCharacterE* character = Thawing(state)) character->playerEnslaved = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

int IsPlayerEnslaved(lua_State* state) {
  TCharacterE* character = Thawing(state);
  lua_pushboolean(state, character && character->playerEnslaved);
  return 1;
}

int GetOutfit(lua_State* state) {
  TMinionE* minion = LockMinion(state);
  lua_pushnumber(state, minion ? ScriptOutfitNumber(minion->outfitKey) : 0);
  return 1;
}

// At once only for true; otherwise a living minion walks off to change
// through the queued change-outfit behaviour (no room to walk to).
int WearOutfit(lua_State* state) {
  TMinionE* minion = LockMinion(state);
  if (!minion) {
    DebugWrite(kDebugInfo, "Invalid character for WearOutfit");
    return 0;
  }
  const int32_t outfit = ScriptOutfitNumber(ScriptArgInt(state, 2));
  if (ScriptArgStrictBool(state, 3)) {
    minion->SetOutfit(outfit);
    return 0;
  }
  if (!minion->IsAlive()) return 0;
  TERef made;
  TECreateObject<TChangeOutfitPB>(made);
  auto* change = made.As<TChangeOutfitPB>();
  if (!change) return 0;
  change->Bind(TMoveTarget{});
  change->outfit = outfit;
  minion->behaviorManager.QueueBehavior(change);
  return 0;
}

int SetMinionNameIndex(lua_State* state) {
  TMinionE* minion = LockMinion(state);
  const int32_t index = ScriptArgInt(state, 2);
  if (minion && index >= 0) minion->nameIndex = index;
  return 0;
}

}  // namespace

int32_t ScriptOutfitNumber(int32_t number) { return number >= 1 && number <= 5 ? number : 0; }

void RegisterCharacterLockScriptCommands(lua_State* state) {
  SetScriptFunction(state, "IncWeakenedLock", &IncWeakenedLock);
  SetScriptFunction(state, "DecWeakenedLock", &DecWeakenedLock);
  SetScriptFunction(state, "IsDecWeakened", &IsDecWeakened);
  SetScriptFunction(state, "IncTakeFatalityLock", &IncTakeFatalityLock);
  SetScriptFunction(state, "DecTakeFatalityLock", &DecTakeFatalityLock);
  SetScriptFunction(state, "CanTakeFatality", &CanTakeFatality);
  SetScriptFunction(state, "IncRunAndGunSkillBlockLock", &IncRunAndGunSkillBlockLock);
  SetScriptFunction(state, "DecRunAndGunSkillBlockLock", &DecRunAndGunSkillBlockLock);
  SetScriptFunction(state, "ForceStealthDelay", &ForceStealthDelay);
  SetScriptFunction(state, "SetCharacterBullyable", &SetCharacterBullyable);
  SetScriptFunction(state, "GetCharacterBullyable", &GetCharacterBullyable);
  SetScriptFunction(state, "SetPlayerEnslaved", &SetPlayerEnslaved);
  SetScriptFunction(state, "IsPlayerEnslaved", &IsPlayerEnslaved);
  SetScriptFunction(state, "GetOutfit", &GetOutfit);
  SetScriptFunction(state, "WearOutfit", &WearOutfit);
  SetScriptFunction(state, "SetMinionNameIndex", &SetMinionNameIndex);
}
