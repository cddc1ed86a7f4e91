// The level-script commands from Lua texts with arguments the bytes
// choose: nil, NaN, infinities and huge numbers, whole numbers, the world's
// aliases, long texts and path-like names. Each byte pair picks a command
// of kCommands (with a first byte 0xC4, of kCampaignCommands, the players'
// campaign state) and its argument count; every argument takes one more
// byte. A run must never raise a Lua error out of a command, leave the
// stack unbalanced, post a stream whose name is not a terminated path below
// the resources, or post a sample record of another size. New commands and
// arguments go at the end of their tables: the seeds name them by place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <lua5.1/lua.h>

#include "effects/FXEvents.h"
#include "effects/FXSoundResource.h"
#include "game/App/Engine/Core.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/CutScene/CutScene.h"
#include "game/CutScene/Dialogue.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Player/Player.h"
#include "game/Script/GameScriptCommands.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Sound/KZSoundRecords.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorldClock.h"
#include "sound/SoundResources.h"

namespace {

// Entries are pasted into the Lua text as the function to call, so each must be spelled as the
// script knows it. A command byte is reduced modulo the table length, so bytes below that length
// keep their meaning when a name is appended, while larger ones wrap to another name.
const char* const kCommands[] = {
    "PlaySong", "StopSong", "PlayAmbient", "StopAmbient", "PlayStream", "StartCutsceneStream", "StopCutsceneStream",
    "PlaySound2D", "ForceAnnounce", "ForceAnnounceByAlias", "ForceDynamicAnnouncement",
    "ForceDynamicAnnouncementByAlias", "SetInfiniteDynamicAnnouncement", "AssignAnnouncementSet",
    "ResetLinesCountAnnouncementSet", "SetAnnouncementSetEnabled", "SetAnnouncementEnabled",
    "SetAnnouncementAutomatic", "GetCurrentAnnouncement", "TerminateActiveAnnouncement", "TerminateActiveSpeech",
    "Force2DAnnounceByAlias", "Force2DAnnouncementByAliasMultiplayer", "Force3DAnnouncementByAliasMultiplayer",
    "QueueMinionMasterText", "ShowMistressText", "SetMuteCharacterAnnouncements", "SetMuteAnnouncements",
    "IsAnnouncing", "SpawnObject", "SpawnDungeonCharacter", "CloneCharacter", "CloneEntity", "ConcealFrozenGroup",
    "ConcealFrozenCharacters", "ConcealFrozenEntity", "MakePuppet", "ResetPuppet", "Morph",
    "SetCharacterAppearance", "GetCharacterAppearance", "ToggleInvulnerability", "SetCharacterMoveSpeedMul",
    "SetCharacterWalkAway", "SendCharacterCommand", "TriggerCharacterEffect", "TriggerCharacterResistEffect",
    "RemoveCharacterEffect", "IsCharacterEffectActive", "EnableCustomTargetPriority",
    "DisableCustomTargetPriority", "IsCustomTargetPriorityEnabled", "GetCustomTargetPriority",
    "SetSharedVisionForgetDelay", "SetSharedVisionForgetDelayIfMore", "SetSharedVisionForgetDelayIfLess",
    "SetCharacterUseEnemySpotted", "GetInteractionAlias", "GetInteractionComponentName", "IncWeakenedLock",
    "DecWeakenedLock", "IsDecWeakened", "IncTakeFatalityLock", "DecTakeFatalityLock", "CanTakeFatality",
    "IncRunAndGunSkillBlockLock", "DecRunAndGunSkillBlockLock", "ForceStealthDelay", "SetCharacterBullyable",
    "GetCharacterBullyable", "SetPlayerEnslaved", "IsPlayerEnslaved", "GetOutfit", "WearOutfit",
    "SetMinionNameIndex", "GetDungeonEnemyTypeAlias", "SpawnItemObjectSet", "CloneSelectedBarracksMinion",
    "CloneLastResurrectedMinion", "CloneSelectedGraveyardMinion", "SetNextBehavior", "GetNextBehavior",
    "GetInteractionTypeName", "SpawnCharacterSet", "SpawnCharacterAmount", "IsSpawnOf",
    // The tower, player, world, match, permission, time, debug and test
    // commands.
    "IsMapUnlocked", "SetMapUnlocked", "GetBrownTowerMinionCount", "AdjustRedTowerMinionCount",
    "AdjustBlueTowerMinionCount", "GetGreenDeadMinionCount", "ReturnBrownMinionsToTower", "SetBrownMinionUpgradeLevel",
    "GetBlueMinionUpgradeLevel", "IsResurrectionEnabled", "SetResurrectionEnabled", "SetStartMapType",
    "SetCorruptionOverride", "SetSpellUpgradeLevel", "GetSpellUpgradeLevel", "SetSpellUpgrades", "DI", "DIINFO",
    "KillTTY", "TriggerPossession", "CheatPossession", "CancelPossession", "FadeEnvironmentSet",
    "SelectRenderProfile", "GetCurrentRenderProfile", "SetLoadingTipEnabled", "GetLoadingTipEnabled",
    "LockMapTransition", "AllowGlobalSubduedCarrying", "CancelTaskOnEntity", "SetSelectedMistress",
    "ReturnBestMinionsAsCocoonsToTower", "GetCocoonedMinionsInTowerAmount", "RespawnStrongestCocoonedMinionFromTower",
    "GetCurrentQuest", "GetCurrentQuestTask", "IsDLContentInstalled", "EndMultiplayerGame", "IsOKCancelSwapped",
    "SetAllowSweep", "SetAllowTargetLocking", "IsPlayerTargetLocking", "IsPlayerLockedOnTo", "SetPlayerFocus",
    "ResetPlayerFocus", "GetPlayerIdleTime", "ShowEndDemoInterface", "StopVideo", "GetWorldTime", "GetSessionTime",
    "GetDifficultyLevel", "ToggleGodMode", "ToggleMinionGodMode", "ToggleAI", "SpawnCharacter", "ListGroups",
    "ListLayers", "GiveSkills", "ExecuteScript", "DesignerAssert", "TestFunc", "Test", "ShowDebugPerception",
    "BeBunny",
    // Components and world objects; rotating and path-moving objects.
    "TriggerComponent", "EnableComponent", "DisableComponent", "GetNumEntitiesOnPressurePlate", "SetSlideSpeed",
    "SetSlideDirection", "AttachObjectToCharacterBone", "SetStateNonCloned", "GetStateNonCloned",
    "MakeMinionGuardMarker", "SetInvulnerableForHit", "RotateObject", "SnapRotateObject", "LinkObjectRotationToWheel",
    "ContinuouslyRotateObject", "StopMovingObjectRotating", "SnapToPathPoint", "MoveToPathPoint",
    "ContinuouslyMoveAlongPath", "LinkObjectToWheelAndMovePath", "StopMovingObjectOnPath",
    // Placement, goal links, thunder and markers; character, minion and
    // object commands; entity enumerators.
    "SetOrientation", "SetPosition", "GetPositionX", "GetPositionY", "GetPositionZ", "SetGoalLinkActive",
    "SetLinkFireBlocked", "SetLinkWaterBlocked", "SetLinkPoisonBlocked", "SetLinkDeepWaterBlocked",
    "AddThunderDuration", "SetThunderDuration", "SetMarkerVisible", "SetMarkerQuest", "SetMarkerQuestTask",
    "ChangeMarker", "RemoveMarker", "DisableForceField", "ResetMinions", "IgniteExplosiveItem", "HasDamageType",
    "GetLivingMembersInAreaAmount", "IncTargetLockPreventionLock", "DecTargetLockPreventionLock",
    "IncInvulnerableLock", "DecInvulnerableLock", "CancelBehavior", "GetCurrentBehaviorAlias",
    "GetCurrentBehaviorType", "RefreshEnumeratedEntities", "ClearEnumeratedEntities", "GetEnumeratedEntityCount",
    "GetEnumeratedEntity", "GetRandomEnumeratedEntity", "RemoveEnumeratedEntity", "IncAttachLock", "DecAttachLock",
    "TriggerSkill", "CharacterUsesItem"};

// The campaign-state commands: values, permissions, titles and skills, the
// tower's interfaces, gates and dungeon, buyables, banners and forge plans.
const char* const kCampaignCommands[] = {
    "GetMana", "IncreaseMana", "IncreaseGold", "IncreaseValue2", "IncreaseReputation", "GetMaxHitPoints",
    "IncreaseMaxHitPoints", "IncreaseMaxMana", "IncreaseMaxMinions", "UpgradeDurium", "SetMinionKnockback",
    "IncreaseFireMagicObjectCount", "ChangePlayerScore", "GetNumTimesPlayerKilledCreature",
    "ChangePlayerTowerObjectCounter", "GetTyrannyRating", "SetTyranny", "AdjustTyranny", "SetDungeonLocked",
    "IsGreenMinionsAllowed", "AddTowerObjectToTowerList", "ActivateCorruptionTitle", "DumpActiveCorruptionTitles",
    "CorruptionTitleIsActivated", "EnableVorthaneSkill", "DisableVorthaneSkill", "IsVorthaneSkillEnabled",
    "IsGateActivated", "SetGateActivated", "ForgeItem", "RefreshQuestMarkers", "GetCurrentDomain",
    "GetSelectedThroneGate", "GetSelectedGraveyardMinionType", "GetSelectedBarracksMinionType",
    "GetSelectedForgeGold", "GetSelectedForgeItemType", "GetSelectedForgeItemName", "IsForgeActive",
    "ActivateTowerBlockInterface", "DungeonPortal", "ShowDungeonInterface", "ClearQuestMessages",
    "IsDungeonEnemyTypeEnabled", "EnableDungeonEnemyType", "DefeatDungeonEnemyType", "ShowBuyableInterface",
    "ShowGraveyardInterface", "GetMinionTowerCount", "SetBuyableUnlocked", "SetBuyableBought", "GetBuyableUnlocked",
    "GetCurrentBanner", "SetCurrentBanner", "ExtractMinionFromGate", "AddItemAsForgePlan", "SelectMinionType",
    "GetImbuedMinions", "GetForgedPlanCount"};

// Each entry is Lua source, not a value: texts carry their own quotes, and 0/0 is worked out by
// Lua itself. Backslashes are escaped twice, once for C++ and once for Lua, so four here make one
// in the final string. With 41 entries, bytes 16 and 57 both pick 'ORC'. The aliases and the
// number 42 match what Fixture sets up and must change with it.
const char* const kArguments[] = {
    "nil", "0/0", "1/0", "-1/0", "1e300", "-1e300", "2147483648", "-2147483649", "true", "false", "0", "1", "-1",
    "2.5", "12", "'12a'", "'ORC'", "'IMP'", "'PLAYER1'", "'PLAYER2'", "'LINE'", "'SET'", "'BAND'", "'SPOT'",
    "'NOBODY'", "'#7'", "''", "'..\\\\x'", "'C:/x'", "'/x'", "'a/../../b'", "'Battle/Intro'", "string.rep('a', 150)",
    "string.rep('a', 151)", "string.rep('x', 5000)", "{}", "42", "'a/..'", "'a\\\\..\\\\b'", "'halo'", "'NEAR'"};

// True when a component of the path between separators is "..".
bool StepsUpward(const char* path) {
  // Walks the path one component at a time. For "a/.." the first pass sees "a" with length 1, the
  // second sees ".." and returns true. An empty path never enters the loop.
  for (const char* at = path; *at;) {
    // Both separators end a component, so paths that mix them are split correctly.
    const size_t length = std::strcspn(at, "\\/");
    // The length must be exactly 2, so names such as "..." or "a..b" do not count as a step
    // upward.
    if (length == 2 && at[0] == '.' && at[1] == '.') return true;
    at += length;
    // Steps over one separator, but never over the terminator, which would send the loop past the
    // end of the text. Doubled separators just give an empty component.
    if (*at) ++at;
  }
  return false;
}

// Installed by Fixture as the world clock's postEntityCommand hook, so it sees commands as scripts
// post them. A broken record aborts the process at once; otherwise it returns 0, whatever the
// command.
int32_t CheckPost(TKZEntity*, int32_t command, const void* data, int32_t size) {
  if (command == kScenePlaySample) {
    TSESamplePlayInfo sample;
    // The unpacker gets the posted size and its refusal is fatal, which is how a sample record of
    // the wrong size shows up.
    if (!UnpackSampleRecord(data, size, &sample)) abort();
    return 0;
  }
  // Other commands pass unchecked; from here on the record is a stream.
  if (command != kScenePlayStream) return 0;
  TSEStreamPlayInfo stream;
  if (!UnpackStreamRecord(data, size, &stream)) abort();
  // Must come before the text checks below: strncmp, strstr and StepsUpward rely on a terminator
  // inside the name array.
  if (std::memchr(stream.name, 0, sizeof stream.name) == nullptr) abort();
  // The prefix is 10 characters long, nine letters and the backslash. A colon is refused anywhere
  // in the name, which rules out drive letters.
  if (std::strncmp(stream.name, "Resources\\", 10) != 0 || std::strstr(stream.name, ":")) abort();
  // Index 10 is the first character after the prefix, and reading it is valid because the prefix
  // has just matched. A separator there would mean the script's part began at a root, as with
  // '/x'.
  if (stream.name[10] == '\\' || stream.name[10] == '/' || StepsUpward(stream.name)) abort();
  return 0;
}

// One small world shared by all runs: a map, two players, a few aliased entities and one playable
// sound. The constructor's order matters, since later steps use what earlier ones made, and Reset
// restores the parts that runs fill up.
struct Fixture {
  Fixture() {
    if (RegisterGameClasses() < 0) abort();
    InstallGameScriptCommands();
    if (map.Create(32, 32) != 0) abort();
    TKZWorldAttachRecord record;
    // The world is given pointers to sibling members, so map and resources have to live as long as
    // it does.
    record.map = &map;
    record.resources = &resources;
    if (world.AttachMap(record) != 0) abort();
    map.SetMapWorld(&world);
    manager = world.GetScriptManager();
    // The fuzz entry point takes its Lua state from this manager, so it is opened here, before any
    // script text runs.
    manager->Open();
    TKZWorldClockHooks hooks;
    hooks.postEntityCommand = &CheckPost;
    SetWorldClockHooks(&hooks);
    // Made without an alias, so no argument text can name it; it serves as the dispatcher for the
    // world's scene commands.
    scene = Make<TLocalEntity>(nullptr);
    TECreateObject<TEObject>(scene->view);
    world.SetSceneDispatcher(scene);
    for (const char* name : {"PLAYER1", "PLAYER2"}) {
      world.players.Add(Make<TPlayerE>(name));
      // Make has just raised count, so count - 1 is the slot of the player added on the line
      // before.
      kept[count - 1].As<TPlayerE>()->GetTower().world = &world;
    }
    orc = Make<TCharacterE>("ORC");
    orc->lifeTracker.life = 10.0f;
    // Make sets only the id and the alias, so back pointers like this one are filled in by hand
    // for each character.
    orc->behaviorManager.character = orc;
    orc->effects.owner = orc;
    imp = Make<TMinionE>("IMP");
    imp->lifeTracker.life = 3.0f;
    imp->behaviorManager.character = imp;
    band = Make<TGroupE>("BAND");
    orc->group = band;
    // Membership is stored twice, as a pointer and as an id, and the two must agree.
    orc->groupId = band->id;
    Make<TLocalEntity>("SPOT");
    // The orc's set holds the line, so the random forms pick it; the first
    // player is led by a plain character beside the orc.
    auto* line = Make<TAnnouncementE>("LINE");
    line->text.SetKey("FUZZ_LINE");
    auto* set = Make<TAnnouncementSetE>("SET");
    set->flags |= TKZEntity::kFlagOwned;
    set->announcements.Add(line);
    // The link runs both ways: the set lists the line, and the line points back to its set.
    line->set = set;
    if (world.GetEntityManager().Open(&world) != 0) abort();
    orc->manager = &world.GetEntityManager();
    // Has no alias, so scripts reach this character through the first player rather than by name.
    auto* leader = Make<TCharacterE>(nullptr);
    leader->flags |= TKZEntity::kFlagActive;
    auto* first = static_cast<TPlayerE*>(world.GetPlayer(0));
    first->flags |= TKZEntity::kFlagActive;
    first->AddMember(leader);
    first->SetLeader(leader);
    // Sound event 42 with one entry, for PlaySound2D.
    sample.Adopt(new TSESFXResource);
    sound.Adopt(new TSFXResource);
    TERef entry;
    sound.As<TSFXResource>()->events.CreateItem(entry);
    if (auto* settings = entry.As<TFXEventSettings>()) {
      // The target is given by name and must equal the name the sample is registered under below.
      settings->sample.SetTargetByName("FuzzHit");
      sound.As<TSFXResource>()->events.Add(settings);
    }
    // The sample is registered before the sound, so its name is already known when the sound's
    // links are resolved.
    if (resources.RegisterResource(sample.As<TEResource>(), "FuzzHit", -1) != 0) abort();
    if (resources.RegisterResource(sound.As<TEResource>(), "FuzzSound", 42) != 0) abort();
    // Resolves the links only if registration has not already flagged them as done.
    if (!(sound.As<TEResource>()->GetFlags() & TEResource::kFlagLinksResolved)) sound.As<TEResource>()->ResolveLinks();
    // Comes last because it uses the players, the orc, the imp and the alias "SET". It also gives
    // the orc its first link to the announcement set.
    Reset();
  }
  template <class T>
  T* Make(const char* alias) {
    // Creates an entity, numbers it, registers its alias if there is one, and returns a plain
    // pointer that stays valid because kept holds a reference.
    TERef held;
    TECreateObject<T>(held);
    T* entity = held.As<T>();
    // The id is 100 plus the slot in kept: the scene, made first, gets id 100 and slot 0. Count
    // rises in the same step, hence count - 1 below.
    entity->id = 100 + count++;
    if (alias) {
      SetAliasText(entity->alias, alias);
      RegisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable());
    }
    // Held goes out of scope on return, so this reference keeps the entity alive. The constructor
    // makes ten entities; kept has room for 16.
    kept[count - 1] = held;
    return entity;
  }
  // What a run may pile up goes between runs.
  void Reset() {
    orc->effects.RemoveAllEffects();
    orc->behaviorManager.FlushQueue();
    imp->behaviorManager.FlushQueue();
    // Emptied first so that the link added below is the only one; otherwise each run would leave
    // the orc with one more.
    orc->announcementSets.SetCount(0);
    for (int32_t i = 0; i < world.GetPlayerCount(); ++i) world.GetPlayer(i)->speech = TSpeechManager{};
    world.speech = TSpeechManager{};
    world.ambientPosted = 0;
    TERef link;
    TECreateObject<TKZAnnouncementSetLinkE>(link);
    if (auto* made = link.As<TKZAnnouncementSetLinkE>()) {
      // The set is looked up by alias, so SET must be registered before the first Reset.
      made->SetTarget(FindEntityByAlias(&world.GetEntityManager().GetAliasTable(), "SET"));
      orc->announcementSets.Add(made);
    }
  }

  TResourceManager resources;
  TWorld world;
  TKZMap map;
  // This and the four pointers after it own nothing: the world provides the manager, and kept
  // holds the entities.
  TKZScriptManager* manager = nullptr;
  TLocalEntity* scene = nullptr;
  TCharacterE* orc = nullptr;
  TMinionE* imp = nullptr;
  TGroupE* band = nullptr;
  TERef kept[16];
  TERef sample, sound;
  // Serves both as the next free slot in kept and as the offset for the next id.
  int32_t count = 0;
};

// Built on the first input and never deleted, so the costly setup happens once and no destructor
// runs at exit. State that Reset does not touch carries over to later inputs.
Fixture& GetFixture() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

}  // namespace

// Turns the bytes into a script of up to eight calls and runs it. For example, the bytes 0, 2, 10,
// 16 give "local r = PlaySong(0, 'ORC')".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  Fixture& fixture = GetFixture();
  std::string text;
  // The marker byte is consumed here, so command pairs then start at index 1.
  const bool campaign = size > 0 && data[0] == 0xC4;
  size_t at = campaign ? 1 : 0;
  // A command needs two bytes, so a single byte left at the end is ignored. Eight calls of at most
  // 2 + 7 bytes use no more than 72 bytes after the marker.
  for (int32_t calls = 0; calls < 8 && at + 2 <= size; ++calls) {
    const char* command =
        campaign ? kCampaignCommands[data[at] % (sizeof kCampaignCommands / sizeof kCampaignCommands[0])]
                 : kCommands[data[at] % (sizeof kCommands / sizeof kCommands[0])];
    const int32_t arguments = data[at + 1] % 8;
    at += 2;
    text += "local r = ";
    text += command;
    text += "(";
    // Input may run out before the requested number of arguments; the call is then made with
    // fewer, and the text is still complete Lua.
    for (int32_t i = 0; i < arguments && at < size; ++i, ++at) {
      if (i) text += ", ";
      text += kArguments[data[at] % (sizeof kArguments / sizeof kArguments[0])];
    }
    text += ")\n";
  }
  lua_State* state = fixture.manager->GetState();
  // Taken before the run, because the check afterwards compares against this depth rather than
  // against zero.
  const int top = lua_gettop(state);
  uint8_t flag = 0;
  // A non-zero result means the text failed to run, which includes an error raised by a command.
  // Empty input still runs, as an empty script.
  if (fixture.manager->ExecuteScriptText(nullptr, text.c_str(), &flag, nullptr) != 0) abort();
  if (lua_gettop(state) != top) abort();
  // Clears up for the next input, which uses the same fixture.
  fixture.Reset();
  return 0;
}
