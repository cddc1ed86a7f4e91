/*
 * Implements Lua commands that play and stop streams and samples, make characters speak, and
 * switch announcement lines and sets. A play command for streams fills a TSEStreamPlayInfo, whose
 * path SetScriptStreamPath must accept, and hands it to the world or to the cut-scene manager.
 * Announcement commands either queue a behavior on the character or submit a request straight to a
 * player's speech manager through SpeakAtOnce. Ambient playback depends on two flags kept on the
 * world, which decide whether a start or a stop is honoured. GetCurrentAnnouncement alone returns
 * a value to the script.
 */
#include "game/Script/VoiceCommands.h"

#include <lua5.1/lua.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/System/EDebug.h"
#include "effects/FXEvents.h"
#include "effects/FXSoundResource.h"
#include "game/Behaviors/Reactions/AnnounceBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/CutScene/CutScene.h"
#include "game/CutScene/Dialogue.h"
#include "game/Player/Player.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Sound/KZSoundRecords.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZResourceManager.h"

namespace {

// Values for the channel field of a stream record. -1 is for streams that belong to neither the
// music nor the ambient channel.
constexpr int32_t kStreamCategoryMusic = 0;
constexpr int32_t kStreamCategoryAmbient = 1;
constexpr int32_t kStreamCategoryOther = -1;
constexpr int32_t kAnnouncementRequest = 6;

TKZScriptManager* VoiceManager(lua_State* state) { return TKZScriptManager::FromState(state); }

TWorld* VoiceWorld(lua_State* state) {
  TKZWorld* world = ScriptWorld(VoiceManager(state));
  return world && world->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(world) : nullptr;
}

// Lua converts numbers to strings, so an alias made of digits is accepted in either form. Nil, a
// boolean or a table stops the command before any lookup is made.
bool HasAliasArgument(lua_State* state, int index) {
  const int type = lua_type(state, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

TCharacterE* VoiceCharacter(lua_State* state) {
  if (!HasAliasArgument(state, 1)) return nullptr;
  return static_cast<TCharacterE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), VoiceManager(state), TCharacterE::kClassId, kLookupReport));
}

// Seconds of a stop command: anything but a number reads as 0.
int64_t StopSeconds(lua_State* state, int index) {
  // The type test is strict: the text "2" is a string to Lua and also gives 0, although Lua could
  // convert it to a number.
  return lua_type(state, index) == LUA_TNUMBER ? ScriptSecondsToMicroseconds(lua_tonumber(state, index)) : 0;
}

// The record of the song-like commands: the name under its folder, looping
// unless play-once, the fade from argument 2.
bool BuildScriptStream(lua_State* state, TScriptStreamFolder folder, TSEStreamPlayInfo* record) {
  // The path comes first, so after a refusal the other fields are not filled and the record must
  // not be posted.
  if (!SetScriptStreamPath(record, folder, ScriptArgText(state, 1))) return false;
  // 1 plays the stream once and 0 loops it, so a script has to ask for play-once explicitly.
  record->loopCount = ScriptArgStrictBool(state, 3) ? 1 : 0;
  record->reverbLevel = 0.0f;
  record->fadeTime = ScriptSecondsToMicroseconds(ScriptArgNumber(state, 2));
  return true;
}

int PlaySong(lua_State* state) {
  TWorld* world = VoiceWorld(state);
  TSEStreamPlayInfo record;
  if (!world || !BuildScriptStream(state, TScriptStreamFolder::kSongs, &record)) return 0;
  // The shared builder leaves songFlag and channel to its callers, and each of them must set both.
  // Only PlaySong sets songFlag to 1.
  record.songFlag = 1;
  record.channel = kStreamCategoryMusic;
  world->PostPlayStream(record);
  return 0;
}

int StopSong(lua_State* state) {
  if (TWorld* world = VoiceWorld(state)) world->PostStopSong(StopSeconds(state, 1));
  return 0;
}

// A playing ambient is not replaced, and a cut-scene stream keeps the
// ambient channel to itself.
int PlayAmbient(lua_State* state) {
  TWorld* world = VoiceWorld(state);
  if (!world || world->cutsceneStreamPosted || world->ambientPosted) return 0;
  TSEStreamPlayInfo record;
  if (!BuildScriptStream(state, TScriptStreamFolder::kAmbient, &record)) return 0;
  record.songFlag = 0;
  record.channel = kStreamCategoryAmbient;
  // The flag is raised only after the path was accepted, so a refused name does not block the next
  // call. From here on PlayAmbient does nothing until the flag is lowered, which StopAmbient does;
  // a script that wants another ambient stops the first one before it starts the new one.
  world->ambientPosted = 1;
  world->ambientStream.CopyFrom(record);
  world->PostPlayStream(record);
  return 0;
}

int StopAmbient(lua_State* state) {
  TWorld* world = VoiceWorld(state);
  // While a cut-scene stream is posted the stop is ignored and ambientPosted stays 1, so the
  // ambient still counts as playing afterwards.
  if (!world || !world->ambientPosted || world->cutsceneStreamPosted) return 0;
  world->ambientPosted = 0;
  const int64_t fade = StopSeconds(state, 1);
  // The 8 is the size in bytes of the int64_t fade and has to change with its type.
  world->PostSceneMessage(kSceneStopAmbient, &fade, 8);
  return 0;
}

int PlayStream(lua_State* state) {
  TWorld* world = VoiceWorld(state);
  TSEStreamPlayInfo record;
  // Only argument 1 is read. Unlike the song and ambient commands, this one takes no fade and no
  // loop choice: the stream plays once and starts without a fade.
  if (!world || !SetScriptStreamPath(&record, TScriptStreamFolder::kResources, ScriptArgText(state, 1))) return 0;
  record.loopCount = 1;
  record.reverbLevel = 0.0f;
  record.fadeTime = 0;
  record.songFlag = 0;
  record.channel = kStreamCategoryOther;
  world->PostPlayStream(record);
  return 0;
}

// The cut-scene manager keeps the stream until its cut-scene plays.
int StartCutsceneStream(lua_State* state) {
  TWorld* world = VoiceWorld(state);
  TSEStreamPlayInfo record;
  if (!world || !BuildScriptStream(state, TScriptStreamFolder::kSongs, &record)) return 0;
  record.songFlag = 0;
  record.channel = kStreamCategoryOther;
  // The record is stored and not posted, so this call by itself starts no sound.
  world->cutScenes.SetStream(record);
  return 0;
}

// One entry of the sound event, drawn on the view side's generator, played
// without a position.
int PlaySound2D(lua_State* state) {
  TWorld* world = VoiceWorld(state);
  TKZResourceManager* resources = world ? world->GetResourceManager() : nullptr;
  const int32_t id = lua_type(state, 1) == LUA_TNUMBER ? ScriptArgInt(state, 1) : 0;
  TEResource* found = resources ? resources->FindResourceById(id) : nullptr;
  // An id can belong to a resource of another kind, so the class is checked before the cast.
  if (!found || !found->IsKindOf(TSFXResource::kClassId)) return 0;
  TSESamplePlayInfo sample;
  // A negative result means that no entry could be drawn, and then nothing is posted.
  if (FillRandomSamplePlayInfo(&static_cast<TSFXResource*>(found)->events, &sample) < 0) return 0;
  world->PostPlaySample(sample);
  return 0;
}

// --- Announcements ------------------------------------------------------------------

void QueueForcedAnnounce(TCharacterE* character, bool pick, const char* alias) {
  // Serves two modes. With pick set, the line is left to a random choice and the name stays empty;
  // otherwise the name carries the alias of the wanted line, and a null alias becomes an empty
  // text.
  TERef made;
  TECreateObject<TForcedAnnounceB>(made);
  auto* forced = made.As<TForcedAnnounceB>();
  if (!forced) return;
  // Reset runs before the fields below are filled in, so nothing it initializes can undo them.
  forced->Reset(character);
  forced->forced = 1;
  forced->randomPick = pick ? 1 : 0;
  forced->forcedName.Assign(alias ? alias : "");
  // Set before the behavior is queued, so the queue already sees it with the forced priority.
  forced->runningPriority = TAnnounceB::kForcedPriority;
  character->behaviorManager.QueueBehavior(forced);
}

int ForceAnnounce(lua_State* state) {
  if (TCharacterE* character = VoiceCharacter(state)) QueueForcedAnnounce(character, true, nullptr);
  return 0;
}

int ForceAnnounceByAlias(lua_State* state) {
  if (TCharacterE* character = VoiceCharacter(state)) QueueForcedAnnounce(character, false, ScriptArgText(state, 2));
  return 0;
}

// The pointer leads into the player itself and is valid only as long as that player. It is null
// when there is no first player.
TSpeechManager* FirstPlayerSpeech(TWorld* world) {
  TPlayerE* player = world && world->GetPlayerCount() > 0 ? world->GetPlayer(0) : nullptr;
  return player ? &player->speech : nullptr;
}

// Speaks the line for the character at once on the manager, then runs the
// line's check and counts it against its set whether it was taken or not.
void SpeakAtOnce(TCharacterE* speaker, TKZAnnouncementE* line, TSpeechManager* speech, bool repeat) {
  TSpeechRequest request;
  // Gives the request its starting values, so it has to come before any field is stored.
  InitSpeechRequest(&request);
  StoreShortName(&request, line->text.GetKey().CStr());
  // The position is the speaker's at this moment, copied into the request.
  request.line.position = speaker->GetWorldTransform().position;
  request.line.volume = 1.0f;
  request.line.ducking = line->ducking;
  request.announcement = line;
  request.character = speaker;
  request.priority = kAnnouncementRequest;
  // A repeating line is ended by clearing this flag on the manager's current request, as
  // SetInfiniteDynamicAnnouncement does when it is switched off.
  request.repeat = repeat;
  speech->SubmitRequest(request);
  line->scriptControl.onCheck.Execute(nullptr, nullptr);
  // A line need not belong to a set. The counter is the one that ResetLinesCountAnnouncementSet
  // puts back to 0.
  if (line->set) ++line->set->linesPlayed;
}

TKZAnnouncementE* PickLine(TCharacterE* speaker, TCharacterE* listener) {
  const TEVector3 a = speaker->GetWorldTransform().position;
  const TEVector3 b = listener->GetWorldTransform().position;
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  // Collecting comes before picking, because the random pick draws from what was collected for
  // this distance. The distance is a straight line including height: offsets of 3, 4 and 0 give 5.
  // The pick can be null, so callers test it.
  speaker->CollectAnnouncements(std::sqrt(dx * dx + dy * dy + dz * dz));
  return speaker->PickRandomAnnouncement();
}

// The first player's controlled character listens; it need not be an
// avatar.
int ForceDynamicAnnouncement(lua_State* state) {
  TCharacterE* speaker = VoiceCharacter(state);
  TWorld* world = VoiceWorld(state);
  // The player count is tested here because the next line takes player 0 without a further check.
  if (!speaker || !world || speaker->IsDead() || world->GetPlayerCount() <= 0) return 0;
  TPlayerE* player = world->GetPlayer(0);
  TCharacterE* listener = player ? player->GetMainCharacter() : nullptr;
  // The active flag tested here is the player's, while SetInfiniteDynamicAnnouncement tests that
  // of the listening character.
  if (!listener || !(player->flags & TKZEntity::kFlagActive)) return 0;
  if (TKZAnnouncementE* line = PickLine(speaker, listener)) SpeakAtOnce(speaker, line, &player->speech, false);
  return 0;
}

int ForceDynamicAnnouncementByAlias(lua_State* state) {
  TCharacterE* speaker = VoiceCharacter(state);
  TWorld* world = VoiceWorld(state);
  if (!speaker || !world || speaker->IsDead()) return 0;
  auto* line = static_cast<TKZAnnouncementE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 2), VoiceManager(state), TAnnouncementE::kClassId, kLookupReport));
  // The line is named by the script, so no listener and no distance are involved, and it is spoken
  // however far away the first player's character is.
  TSpeechManager* speech = FirstPlayerSpeech(world);
  if (line && speech) SpeakAtOnce(speaker, line, speech, false);
  return 0;
}

// The speech of the player whose controlled character is nearest to the
// speaker.
int SetInfiniteDynamicAnnouncement(lua_State* state) {
  TCharacterE* speaker = VoiceCharacter(state);
  TWorld* world = VoiceWorld(state);
  if (!speaker || !world || speaker->IsDead()) return 0;
  const TEVector3 at = speaker->GetWorldTransform().position;
  TCharacterE* listener = FindNearestPlayerCharacter(&at, world);
  if (!listener || !(listener->flags & TKZEntity::kFlagActive)) return 0;
  TSpeechManager* speech = nullptr;
  // Leads from the nearest character back to the player who controls it, since the speech manager
  // belongs to the player. The loop ends at the first match.
  for (int32_t i = 0; i < world->GetPlayerCount() && !speech; ++i) {
    TPlayerE* player = world->GetPlayer(i);
    if (player && player->GetMainCharacter() == listener) speech = &player->speech;
  }
  if (!speech) return 0;
  // Switching off only clears the repeat flag; this call does not cut the current line short. The
  // speaker is needed here too, because its position decides which player's speech is meant.
  if (!ScriptArgStrictBool(state, 2)) {
    speech->current.repeat = false;
    return 0;
  }
  if (TKZAnnouncementE* line = PickLine(speaker, listener)) SpeakAtOnce(speaker, line, speech, true);
  return 0;
}

// A second argument that is missing looks nothing up and assigns nothing.
int AssignAnnouncementSetCommand(lua_State* state) {
  TCharacterE* character = VoiceCharacter(state);
  if (!character || lua_isnoneornil(state, 2)) return 0;
  TKZEntity* set =
      ScriptFindEntityOfClass(ScriptArgText(state, 2), VoiceManager(state), TAnnouncementSetE::kClassId, kLookupReport);
  if (!set) return 0;
  // The character receives a link to the set and not the set itself. Characters linked to one set
  // therefore share its line count and its enabled state.
  TERef link;
  TECreateObject<TKZAnnouncementSetLinkE>(link);
  if (auto* made = link.As<TKZAnnouncementSetLinkE>()) {
    made->SetTarget(set);
    character->announcementSets.Add(made);
  }
  return 0;
}

// Returns the base entity type. Callers cast it to match the class id they pass, so the two must
// be changed together.
TKZEntity* VoiceFind(lua_State* state, uint32_t classId) {
  if (!HasAliasArgument(state, 1)) return nullptr;
  return ScriptFindEntityOfClass(ScriptArgText(state, 1), VoiceManager(state), classId, kLookupReport);
}

int ResetLinesCountAnnouncementSetCommand(lua_State* state) {
  // Only the counter is reset; whether the set is enabled stays as it was.
  if (auto* set = static_cast<TKZAnnouncementSetE*>(VoiceFind(state, TAnnouncementSetE::kClassId)))
    set->linesPlayed = 0;
  return 0;
}

int SetAnnouncementSetEnabled(lua_State* state) {
  if (auto* set = static_cast<TKZAnnouncementSetE*>(VoiceFind(state, TKZAnnouncementSetE::kClassId)))
    set->enabled = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

int SetAnnouncementEnabled(lua_State* state) {
  if (auto* line = static_cast<TKZAnnouncementE*>(VoiceFind(state, TKZAnnouncementE::kClassId)))
    line->enabled = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

int SetAnnouncementAutomatic(lua_State* state) {
  if (auto* line = static_cast<TKZAnnouncementE*>(VoiceFind(state, TKZAnnouncementE::kClassId)))
    line->automatic = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

int GetCurrentAnnouncement(lua_State* state) {
  TSpeechManager* speech = FirstPlayerSpeech(VoiceWorld(state));
  const TEString name = speech ? speech->GetCurrentAnnouncementName() : TEString();
  // The script gets the text "NoneFound", not nil, when nothing is being spoken and also when
  // there is no first player. Lua makes its own copy of the string, so the local name may end with
  // this function.
  lua_pushstring(state, name.IsEmpty() ? "NoneFound" : name.CStr());
  return 1;
}

int TerminateActiveAnnouncement(lua_State* state) {
  TWorld* world = VoiceWorld(state);
  if (!world) return 0;
  // The world has a speech manager of its own besides those of the players, so both have to be
  // told; otherwise a line running on the other would go on.
  world->speech.TerminateAnnouncement();
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i)
    if (TPlayerE* player = world->GetPlayer(i)) player->speech.TerminateAnnouncement();
  return 0;
}

int TerminateActiveSpeech(lua_State* state) {
  TWorld* world = VoiceWorld(state);
  if (!world) return 0;
  for (int32_t i = 0; i < world->GetPlayerCount(); ++i)
    if (TPlayerE* player = world->GetPlayer(i)) player->speech.InterruptCurrentSpeech(world);
  world->speech.InterruptCurrentSpeech(world);
  return 0;
}

}  // namespace

// Turns a name given by a script into a path below the resource folder; the stream commands above
// all depend on its result. A null name is treated as empty and refused.
bool SetScriptStreamPath(TSEStreamPlayInfo* record, TScriptStreamFolder folder, const char* name) {
  if (!record) return false;
  // The name is emptied first, so a record that is refused below does not keep an earlier path.
  record->name[0] = '\0';
  const std::string given = name ? name : "";
  // A colon could introduce a drive and a leading separator would make the path absolute, so
  // neither is accepted.
  bool refused = given.find(':') != std::string::npos || given.empty() || given[0] == '\\' || given[0] == '/';
  // Every component between separators; ".." alone is a step upward.
  for (size_t start = 0; !refused && start <= given.size();) {
    // The name "a/../b" splits into "a" and ".." and is refused there, while "a..b" is a single
    // component and passes. A trailing separator leaves start equal to the length, for which
    // substr gives an empty part and the loop ends.
    const size_t end = given.find_first_of("\\/", start);
    const std::string part = given.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") refused = true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (refused) {
    DebugPrintf("Stream \"%s\" not played: not a name below the resource folder", kDebugWarning, given.c_str());
    return false;
  }
  // Songs and ambients share the Songs folder; only kResources starts one level higher.
  std::string path = folder == TScriptStreamFolder::kResources ? "Resources\\" : "Resources\\Songs\\";
  // For a song, "town/day" becomes Resources\Songs\town\day.
  for (char c : given) path += folder == TScriptStreamFolder::kSongs && c == '/' ? '\\' : c;
  // One character is reserved for the terminating zero. A longer path is refused and not cut,
  // because a shortened path would name a different file.
  if (path.size() > static_cast<size_t>(TSEStreamPlayInfo::kNameSize - 1)) {
    DebugPrintf("Stream \"%s\" not played: its path is longer than %d characters", kDebugWarning, given.c_str(),
                TSEStreamPlayInfo::kNameSize - 1);
    return false;
  }
  return record->SetName(path.c_str());
}

// The strings are the names that scripts call. They are independent of the function names, some of
// which end in Command, so renaming a function does not affect scripts but changing a string does.
void RegisterVoiceScriptCommands(lua_State* state) {
  SetScriptFunction(state, "ForceAnnounce", &ForceAnnounce);
  SetScriptFunction(state, "ForceAnnounceByAlias", &ForceAnnounceByAlias);
  SetScriptFunction(state, "ForceDynamicAnnouncement", &ForceDynamicAnnouncement);
  SetScriptFunction(state, "ForceDynamicAnnouncementByAlias", &ForceDynamicAnnouncementByAlias);
  SetScriptFunction(state, "SetInfiniteDynamicAnnouncement", &SetInfiniteDynamicAnnouncement);
  SetScriptFunction(state, "AssignAnnouncementSet", &AssignAnnouncementSetCommand);
  SetScriptFunction(state, "ResetLinesCountAnnouncementSet", &ResetLinesCountAnnouncementSetCommand);
  SetScriptFunction(state, "SetAnnouncementSetEnabled", &SetAnnouncementSetEnabled);
  SetScriptFunction(state, "SetAnnouncementEnabled", &SetAnnouncementEnabled);
  SetScriptFunction(state, "SetAnnouncementAutomatic", &SetAnnouncementAutomatic);
  SetScriptFunction(state, "GetCurrentAnnouncement", &GetCurrentAnnouncement);
  SetScriptFunction(state, "TerminateActiveAnnouncement", &TerminateActiveAnnouncement);
  SetScriptFunction(state, "TerminateActiveSpeech", &TerminateActiveSpeech);
  SetScriptFunction(state, "PlaySong", &PlaySong);
  SetScriptFunction(state, "StopSong", &StopSong);
  SetScriptFunction(state, "PlayAmbient", &PlayAmbient);
  SetScriptFunction(state, "StopAmbient", &StopAmbient);
  SetScriptFunction(state, "PlayStream", &PlayStream);
  SetScriptFunction(state, "StartCutsceneStream", &StartCutsceneStream);
  SetScriptFunction(state, "PlaySound2D", &PlaySound2D);
}
