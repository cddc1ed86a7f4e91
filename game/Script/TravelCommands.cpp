/*
 * Implements Lua commands that start map transitions, change or stop characters and pass
 * presentation requests on. A command resolves the world or a named entity from the Lua state,
 * checks it, and then acts on the object directly or posts a message to the world, to a player's
 * image or, through TravelCmdPostCore, to the main thread. None of them pushes a result, not even
 * after a failed lookup, so a script cannot tell success from failure. The two conversion
 * functions after the anonymous namespace use nothing but their argument.
 */
#include "game/Script/TravelCommands.h"

#include <lua5.1/lua.h>

#include <cmath>

#include "base/System/EDebug.h"
#include "game/Camera/CameraResources.h"
#include "game/Characters/Core/Character.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerParts.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/World/World.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

TKZScriptManager* TravelCmdManager(lua_State* state) { return TKZScriptManager::FromState(state); }

// For commands that need TWorld's own members, such as its players, location and transitions.
// Commands content with the base world call ScriptWorld directly.
TWorld* TravelCmdWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(TravelCmdManager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

TKZEntity* TravelCmdFind(lua_State* state, int index, uint32_t classId, uint8_t flags) {
  return ScriptFindEntityOfClass(ScriptArgText(state, index), TravelCmdManager(state), classId, flags);
}

// A number from a script as a float: NaN gives 0, the rest saturates.
float TravelCmdFloat(lua_State* state, int index) {
  const double value = ScriptArgNumber(state, index);
  // NaN fails both comparisons below and would pass through the cast unchanged, so it needs a test
  // of its own.
  if (std::isnan(value)) return 0.0f;
  // Converting a double outside float's range is undefined in C++, so the limit is applied before
  // the cast. For example 1e40 and infinity both become 3.0e38, just under float's largest value
  // of about 3.4e38.
  return value > 3.0e38 ? 3.0e38f : (value < -3.0e38 ? -3.0e38f : static_cast<float>(value));
}

// Without a world or a core the message is dropped silently. The payload is optional, and only the
// autosave sends one.
void TravelCmdPostCore(lua_State* state, int32_t code, TEObject* payload = nullptr) {
  TKZWorld* world = ScriptWorld(TravelCmdManager(state));
  TKZCore* core = world ? world->GetCore() : nullptr;
  if (!core) return;
  TERef message(new TKZCoreMessage(code, 0, 0, payload));
  // Gives up the creating reference once the TERef holds the message; the TERef keeps it alive
  // until it has been posted.
  message.Get()->Release();
  core->PostMessageToMainThread(message.As<TKZCoreMessage>());
}

// FadeIn and FadeOut read their arguments and change nothing.
int TravelReadArgumentsOnly(lua_State* state) {
  (void)ScriptArgText(state, 1);
  return 0;
}

int ReturnToTower(lua_State* state) {
  TWorld* world = TravelCmdWorld(state);
  if (!world) return 0;
  TGameTransitionInfo transition;
  transition.location.kind = 1;
  const char* name = ScriptArgText(state, 1);
  // A missing argument becomes an empty name. Domain and map are not set here, as the kind alone
  // selects the tower.
  transition.location.name = name ? name : "";
  world->StartMapTransition(transition);
  return 0;
}

int TeleportToMap(lua_State* state) {
  TWorld* world = TravelCmdWorld(state);
  TGameplayRS* settings = world ? world->GetGameplaySettings() : nullptr;
  if (!settings) return 0;
  const char* domainName = ScriptArgText(state, 1);
  const int32_t domain = domainName ? settings->FindDomainIndex(domainName) : -1;
  // Nothing has been started yet at this point or at the map check below, so a wrong name leaves
  // the players where they are.
  if (domain < 0) {
    DebugPrintf("Domain could not be found: %s", kDebugError, domainName ? domainName : "");
    return 0;
  }
  const char* mapName = ScriptArgText(state, 2);
  TDomainSettings* domainSettings = settings->GetDomainSettings(domain);
  const int32_t map = domainSettings && mapName ? domainSettings->FindMapIndex(mapName) : -1;
  // An index of 0 or more is possible only when domainSettings was not null, so this call needs no
  // second test.
  TMapSettings* mapSettings = map >= 0 ? domainSettings->GetMap(map) : nullptr;
  if (!mapSettings) {
    DebugPrintf("Map could not be found: %s", kDebugError, mapName ? mapName : "");
    return 0;
  }
  TGameTransitionInfo transition;
  transition.location.kind = TransitionKindOfMapType(mapSettings->type);
  transition.location.domain = domain;
  transition.location.map = map;
  const char* location = ScriptArgText(state, 3);
  transition.location.name = location ? location : "";
  world->StartMapTransition(transition);
  return 0;
}

int SetDepthOfField(lua_State* state) {
  if (TKZWorld* world = ScriptWorld(TravelCmdManager(state))) world->PostDepthOfField(ScriptArgStrictBool(state, 1));
  return 0;
}

int SetDepthOfFieldFocus(lua_State* state) {
  TKZWorld* world = ScriptWorld(TravelCmdManager(state));
  if (!world) return 0;
  // Each value passes through TravelCmdFloat, so a NaN from the script arrives as 0. The mode
  // travels separately, as the fifth value.
  const float values[4] = {TravelCmdFloat(state, 1), TravelCmdFloat(state, 2), TravelCmdFloat(state, 3),
                           TravelCmdFloat(state, 4)};
  world->PostDepthOfFieldFocus(values, kScriptDepthOfFieldMode);
  return 0;
}

// Only reports what it cannot find.
int SetCamera(lua_State* state) {
  // The two lookups do not depend on each other, so one call can report both the player and the
  // camera setting as missing.
  if (!TravelCmdFind(state, 1, TPlayerE::kClassId, kLookupReport)) DebugWrite(kDebugError, "Player was not found");
  if (!TravelCmdFind(state, 2, TCameraSetting::kClassId, kLookupReport))
    DebugWrite(kDebugError, "CameraSetting was not found");
  return 0;
}

int ResetCamera(lua_State* state) {
  TWorld* world = TravelCmdWorld(state);
  // Only the first player's camera is reset, however many players there are.
  TPlayerE* player = world && world->GetPlayerCount() > 0 ? world->GetPlayer(0) : nullptr;
  if (player) player->SendImageCommand(kImageResetCamera, nullptr, 0);
  return 0;
}

// A character, or every member of a group, forgets its scripted move.
int TravelStopMoveToTarget(lua_State* state) {
  // The lookup accepts the base entity class because the same function serves the character and
  // the group command. The branches below tell the two apart, and an entity of another class is
  // left alone without a report.
  TKZEntity* entity = TravelCmdFind(state, 1, TKZEntity::kClassId, kLookupReport | kLookupLiveInstance);
  if (!entity) {
    DebugWrite(kDebugError, "StopMoveToTarget - Character not found");
    return 0;
  }
  if (entity->IsCharacter()) {
    static_cast<TCharacterE*>(entity)->scriptedMove.reset();
  } else if (entity->IsKindOf(TGroupE::kClassId)) {
    auto* group = static_cast<TGroupE*>(entity);
    // A null member is skipped and the rest of the group is still handled.
    for (int32_t i = 0; i < group->GetMemberCount(); ++i)
      if (TCharacterE* member = group->GetMember(i)) member->scriptedMove.reset();
  }
  return 0;
}

int SetVorthaneHealthTimer(lua_State* state) {
  TWorld* world = TravelCmdWorld(state);
  if (!world || (world->GetFlags() & TKZWorld::kFlagPassive)) return 0;
  // The rate is worked out once and given to each player's avatar. 20 seconds give -5, a drain; 0
  // seconds or less give 0, which ends a drain set earlier.
  const float rate = HealthTimerRate(ScriptArgNumber(state, 1));
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    TCharacterE* avatar = player ? player->GetAvatar() : nullptr;
    if (avatar) avatar->lifeTracker.SetRegenerationRate(rate);
  }
  return 0;
}

int ChangeVorthane(lua_State* state) {
  auto* player = static_cast<TPlayerE*>(TravelCmdFind(state, 1, TPlayerE::kClassId, kLookupReport | kLookupAcceptFrozen));
  if (player) player->ChangeAvatar(ScriptArgText(state, 2), ScriptArgText(state, 3));
  return 0;
}

// Single player only: the main thread saves at the world's location named
// after the marker, gate index -1.
int DoAutosave(lua_State* state) {
  // The marker only supplies the name. Without it the world is not even looked up and nothing is
  // saved.
  TKZEntity* marker = TravelCmdFind(state, 1, TEntryPointLink::kEntryPointMarkerClassId, kLookupReport);
  TWorld* world = marker ? TravelCmdWorld(state) : nullptr;
  if (!world || world->GetPlayerCount() != 1) return 0;
  TERef copy;
  TECreateObject<TLocationData>(copy);
  auto* location = copy.As<TLocationData>();
  if (!location) return 0;
  // The fields are copied now because the main thread handles the message later, when the world's
  // own location may have changed.
  location->kind = world->location.kind;
  location->domain = world->location.domain;
  location->map = world->location.map;
  location->name = marker->alias;
  location->index = -1;
  TravelCmdPostCore(state, kCoreMessageAutosave, location);
  return 0;
}

int StartEndingCredits(lua_State* state) {
  TravelCmdPostCore(state, kCoreMessageEndingCredits);
  return 0;
}

int ToggleNexusWindow(lua_State* state) {
  TravelCmdPostCore(state, kCoreMessageNexusWindow);
  return 0;
}

}  // namespace

// Map types and transition kinds are different number ranges and must not be mixed: type 2 becomes
// kind 3, while type 3 is not listed and becomes kind 2, as does any other unlisted type.
int32_t TransitionKindOfMapType(int32_t type) {
  switch (type) {
    case 1: return 1;
    case 2: return 3;
    case 4: return 4;
    case 17: return 5;
    case 18: return 6;
    default: return 2;
  }
}

float HealthTimerRate(double seconds) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also ends
  // here. It also keeps a zero out of the division.
  if (!(seconds > 0.0)) return 0.0f;
  const double rate = -100.0 / seconds;
  // 50 seconds give -2, while 0.5 seconds would give -200 and are held at -100.
  return static_cast<float>(rate < -100.0 ? -100.0 : (rate > 100.0 ? 100.0 : rate));
}

// The strings are the names that scripts call, and they need not match the function names. FadeIn
// and FadeOut share one function, as do the two stop-move commands, so a change to either function
// affects both names.
void RegisterTravelScriptCommands(lua_State* state) {
  SetScriptFunction(state, "ReturnToTower", &ReturnToTower);
  SetScriptFunction(state, "TeleportToMap", &TeleportToMap);
  SetScriptFunction(state, "SetCamera", &SetCamera);
  SetScriptFunction(state, "ResetCamera", &ResetCamera);
  SetScriptFunction(state, "SetVorthaneHealthTimer", &SetVorthaneHealthTimer);
  SetScriptFunction(state, "DoAutosave", &DoAutosave);
  SetScriptFunction(state, "SetDepthOfField", &SetDepthOfField);
  SetScriptFunction(state, "SetDepthOfFieldFocus", &SetDepthOfFieldFocus);
  SetScriptFunction(state, "FadeIn", &TravelReadArgumentsOnly);
  SetScriptFunction(state, "FadeOut", &TravelReadArgumentsOnly);
  SetScriptFunction(state, "StartEndingCredits", &StartEndingCredits);
  SetScriptFunction(state, "ToggleNexusWindow", &ToggleNexusWindow);
  SetScriptFunction(state, "ChangeVorthane", &ChangeVorthane);
  SetScriptFunction(state, "StopMoveCharacterToTarget", &TravelStopMoveToTarget);
  SetScriptFunction(state, "StopMoveGroupToTarget", &TravelStopMoveToTarget);
}
