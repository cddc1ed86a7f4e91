/*
 * Turns script calls into speech requests. A forcing command resolves its players and its
 * announcement from the Lua arguments, fills one request through a shared helper, hands it to a
 * speech manager and then runs the announcement's own check script. The mute commands only set a
 * flag on a character or on the world, and the talking query reads the character's current action.
 * Lookups that find nothing end a command without a Lua error.
 */
#include "game/Script/AnnouncementTextCommands.h"

#include <lua5.1/lua.h>

#include <cstring>

#include "game/Actions/Items/TalkActions.h"
#include "game/Characters/Core/Character.h"
#include "game/CutScene/CutScene.h"
#include "game/CutScene/Dialogue.h"
#include "game/Player/Player.h"
#include "game/World/World.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZAnnouncement.h"

namespace {

// Counted without the closing zero: a key of 39 characters passes, one of 40 makes the forcing
// commands do nothing.
constexpr size_t kLongestLine = 39;

TKZScriptManager* TextManager(lua_State* state) { return TKZScriptManager::FromState(state); }

// Null when the script's world is missing or is not a TWorld. The kind check has to come before
// the cast, which checks nothing itself.
TWorld* TextWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(TextManager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// The announcement, silently; none when its line is too long to name.
TKZAnnouncementE* ForcedLine(lua_State* state, int index) {
  auto* line = static_cast<TKZAnnouncementE*>(ScriptFindEntityOfClass(ScriptArgText(state, index), TextManager(state),
                                                                     TAnnouncementE::kClassId, kLookupAcceptFrozen));
  // The length is tested here, before SubmitForcedLine copies the key into the request with
  // StoreShortName.
  if (!line || std::strlen(line->text.GetKey().CStr()) > kLongestLine) return nullptr;
  return line;
}

// One line on the manager, then the announcement's "OnCheck" without a
// context entity. Flat lines sound at the origin; a spoken one at its
// speaker.
void SubmitForcedLine(TKZAnnouncementE* line, TSpeechService* speech, float firstValue, TCharacterE* speaker) {
  TSpeechRequest request;
  // Must come first: it initialises the whole request, and the assignments below then replace
  // single fields.
  InitSpeechRequest(&request);
  StoreShortName(&request, line->text.GetKey().CStr());
  request.line.zero = 0;
  request.line.volume = firstValue;
  request.line.interruptible = 0;
  request.line.stopCurrent = 1;
  // The speaker decides both fields together: with one, the line plays in 3D at the place the
  // speaker has at this moment; without one it is flat and the position is just zeros.
  request.line.playIn3D = speaker ? 1 : 0;
  request.line.position = speaker ? speaker->GetWorldTransform().position : TEVector3{0.0f, 0.0f, 0.0f};
  request.line.ducking = line->ducking;
  request.priority = kForcedAnnouncementRequest;
  request.announcement = line;
  request.character = speaker;
  // Without a speech manager nothing is submitted, yet the check script below still runs.
  if (speech) speech->SubmitRequest(request);
  // Runs once per call of this function, so a line sent to two players runs the script twice.
  line->scriptControl.onCheck.Execute(nullptr, nullptr);
}

// Argument 1 is the announcement and argument 2 an optional player. Without argument 2, or with an
// empty one, `named` stays null and the loop skips nobody.
int Force2DAnnounceByAlias(lua_State* state) {
  TWorld* world = TextWorld(state);
  if (!world) return 0;
  TKZEntity* named = nullptr;
  const char* alias = ScriptArgText(state, 2);
  if (alias && alias[0])
    named = ScriptFindEntityOfClass(alias, TextManager(state), TPlayerE::kClassId, kLookupAcceptFrozen);
  TKZAnnouncementE* line = ForcedLine(state, 1);
  if (!line) return 0;
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    if (!player || (named && player != named)) continue;
    // The world's shared manager, when it is switched on, takes the place of the player's own.
    SubmitForcedLine(line, world->sharedSpeech ? &world->speech : &player->speech, 1.0f, nullptr);
  }
  return 0;
}

// Split-screen players each hear the line at 0; over the network the first
// player at 0 and every further one at 1.
int Force2DAnnouncementByAliasMultiplayer(lua_State* state) {
  TWorld* world = TextWorld(state);
  if (!world) return 0;
  const bool local = GetSetupDoneFlag();
  const bool networked = GetNetworkedFlag();
  // With neither flag set there is no multiplayer game to announce to, so not even the alias is
  // looked up.
  if (!local && !networked) return 0;
  TKZAnnouncementE* line = ForcedLine(state, 1);
  if (!line) return 0;
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i) {
    TPlayerE* player = world->GetPlayer(i);
    if (!player) continue;
    // The condition reads as (local || i == 0). Three networked players get 0, 1, 1 and three
    // local ones 0, 0, 0. `i` is the slot, so an empty first slot does not pass its 0 on to the
    // next player.
    SubmitForcedLine(line, &player->speech, local || i == 0 ? 0.0f : 1.0f, nullptr);
  }
  return 0;
}

// Arguments are the listening player, the speaking character and the announcement. The
// announcement is looked up only when both others were found, and only this one player's manager
// receives the line.
int Force3DAnnouncementByAliasMultiplayer(lua_State* state) {
  TKZScriptManager* manager = TextManager(state);
  auto* player = static_cast<TPlayerE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), manager, TPlayerE::kClassId, kLookupAcceptFrozen));
  auto* speaker = static_cast<TCharacterE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 2), manager, TCharacterE::kClassId, kLookupAcceptFrozen));
  TKZAnnouncementE* line = player && speaker ? ForcedLine(state, 3) : nullptr;
  if (line) SubmitForcedLine(line, &player->speech, 1.0f, speaker);
  return 0;
}

// Registered all the same, because calling a global that does not exist raises a Lua error and
// would break off the script.
int QueueMinionMasterText(lua_State*) { return 0; }

int ShowMistressText(lua_State* state) {
  (void)ScriptArgText(state, 1);
  (void)ScriptArgNumber(state, 2);
  return 0;
}

// Unlike the forcing commands' lookups, this one asks for a report when the alias finds no
// character.
TCharacterE* TextCharacter(lua_State* state) {
  return static_cast<TCharacterE*>(ScriptFindEntityOfClass(ScriptArgText(state, 1), TextManager(state),
                                                           TCharacterE::kClassId, kLookupReport | kLookupAcceptFrozen));
}

int SetMuteCharacterAnnouncements(lua_State* state) {
  if (TCharacterE* character = TextCharacter(state))
    character->muteAnnouncements = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

int SetMuteAnnouncements(lua_State* state) {
  if (TWorld* world = TextWorld(state)) world->muteAnnouncements = ScriptArgStrictBool(state, 1) ? 1 : 0;
  return 0;
}

// Exactly the talk action: a kind derived from it does not count.
int IsAnnouncing(lua_State* state) {
  TCharacterE* character = TextCharacter(state);
  const TActionEntity* current = character ? character->actionControl.GetCurrentAction() : nullptr;
  // A missing character or no current action pushes false, so the script receives a boolean in
  // every case.
  lua_pushboolean(state, current && current->GetClassId() == TCTalkAE::kClassId);
  return 1;
}

}  // namespace

// The strings are the names level scripts call, so changing one breaks the scripts that use it,
// while the C++ names are free to change.
void RegisterAnnouncementTextScriptCommands(lua_State* state) {
  SetScriptFunction(state, "Force2DAnnounceByAlias", &Force2DAnnounceByAlias);
  SetScriptFunction(state, "Force2DAnnouncementByAliasMultiplayer", &Force2DAnnouncementByAliasMultiplayer);
  SetScriptFunction(state, "Force3DAnnouncementByAliasMultiplayer", &Force3DAnnouncementByAliasMultiplayer);
  SetScriptFunction(state, "QueueMinionMasterText", &QueueMinionMasterText);
  SetScriptFunction(state, "ShowMistressText", &ShowMistressText);
  SetScriptFunction(state, "SetMuteCharacterAnnouncements", &SetMuteCharacterAnnouncements);
  SetScriptFunction(state, "SetMuteAnnouncements", &SetMuteAnnouncements);
  SetScriptFunction(state, "IsAnnouncing", &IsAnnouncing);
}
