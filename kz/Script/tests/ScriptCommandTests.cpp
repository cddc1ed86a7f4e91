// The engine's script commands and the lookups they share, run from Lua in
// an attached world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Core/KZTimer.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZUserData.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/DebugCapture.h"

using testsupport::DebugCapture;

namespace {

// Records what it is notified of; its trigger event runs `onTrigger`.
class NotedEntity : public TKZEntity {
  // The class name given here surfaces in the lookup's report on a frozen entity, "ICE is frozen
  // NotedEntity", so renaming the class changes a text that the lookup test expects.
  TE_CLASS_INFO(NotedEntity, TKZEntity, 0x7F3101)

 public:
  // Records first and acts second: the message is stored before its script runs, so a nested
  // notification would come after the outer one in codes. The base class gets the message last,
  // once the script has finished.
  void Notify(TENotifyMessage* message) override {
    codes.push_back({message->code, message->words[2]});
    senders.push_back(message->sender);
    // 0x50001 is the message that the Trigger command delivers. The script runs inside this call,
    // with this entity as its current entity, while the script that called Trigger is still
    // running.
    if (message->code == 0x50001 && !onTrigger.empty()) {
      TKZScriptManager* manager = world ? world->GetScriptManager() : nullptr;
      if (manager) manager->ExecuteScriptText(this, onTrigger.c_str(), nullptr, nullptr);
    }
    TKZEntity::Notify(message);
  }
  // Pairs the message code with words[2], which carries the on/off value for the enable and
  // disable messages. Shares its index with senders: entry i of both belongs to the same message.
  std::vector<std::pair<int32_t, intptr_t>> codes;
  // Plain pointers without a reference, meant for comparing with an entity that the test still
  // holds.
  std::vector<TEObject*> senders;
  std::string onTrigger;
  // Set by Add and not owned. While it is null, a trigger event is recorded but its script does
  // not run.
  TKZWorld* world = nullptr;
};

class ScriptCommandTest : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    // Assigned ahead of the base SetUp so that the value is in place when the world is prepared.
    mapEdge = 64;
    WorldFixture::SetUp();
    RegisterObjectClass<NotedEntity>();
    Attach();
    // Taken from the world after Attach. The fixture borrows this pointer, and TearDown uses it
    // before the base class takes the world down.
    manager = world.GetScriptManager();
    // A closed manager answers -1 to any text, which would make the check in Run fail.
    manager->Open();
  }
  void TearDown() override {
    // The alias table belongs to the world and is told of each entity's end while the references
    // in entities still keep the object alive. This covers what Add registered; a test that
    // registers an entity by itself has to unregister it by itself.
    for (TERef& entity : entities) UnregisterEntityAlias(static_cast<TKZEntity*>(entity.Get()), &world.GetEntityManager().GetAliasTable());
    manager->Close();
    WorldFixture::TearDown();
  }
  // Makes an entity, names it and registers it under the alias. The returned pointer stays valid
  // for the whole test because entities keeps a reference.
  NotedEntity* Add(const char* alias, bool frozen = false) {
    auto* entity = new NotedEntity;
    TERef ref(entity);
    // Gives back the reference that came with new, after ref has taken its own. In the other order
    // the entity would be gone before ref could hold it.
    entity->Release();
    entity->world = &world;
    // The alias has to be set before the registration below, which files the entity under it.
    SetAliasText(entity->alias, alias);
    // A paused entity is what the lookup calls "frozen".
    if (frozen) entity->flags |= TKZEntity::kFlagPaused;
    EXPECT_TRUE(RegisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable()));
    entities.push_back(ref);
    return entity;
  }
  // Runs the text; the flag of a returned true.
  bool Run(const std::string& text, TKZEntity* entity = nullptr) {
    // Starts at 0, so a run that ends before it writes the flag counts as false.
    uint8_t flag = 0;
    // A syntax or run-time error gives -1 and fails here with the script's text. The flag rises
    // for the boolean true alone: "return 1" leaves it at 0, so the checks in the scripts end in a
    // comparison.
    EXPECT_EQ(0, manager->ExecuteScriptText(entity, text.c_str(), &flag, nullptr)) << text;
    return flag != 0;
  }

  TKZScriptManager* manager = nullptr;
  // Owns the entities made by Add. As a member it is destroyed after TearDown, so the pointers are
  // still good while aliases are unregistered.
  std::vector<TERef> entities;
};

}  // namespace

TEST_F(ScriptCommandTest, EveryEngineCommandAndConstantIsRegistered) {
  const char* const names[] = {
      "SetEnabled", "Print", "GetAlias", "IsAliasValid", "Trigger", "GetTargetAlias", "ShowMessage",
      "LoadResourcePack", "SetTimerEnabled", "ResetTimer", "GetGlobalInt", "GetGlobalBool", "GetGlobalString",
      "SetGlobalInt", "SetGlobalBool", "SetGlobalString", "SetGlobalFloat", "GetGlobalFloat", "PurgeGlobalVar",
      "IncreaseProgressionEvent", "DecreaseProgressionEvent", "SetProgressionEventCounter",
      "GetProgressionEventCounter", "SetProgressionEvent", "GetProgressionEventTriggered",
      "DumpActiveProgressionEvents", "DumpProgressionEvents", "GetUserData", "SetUserData", "Chat",
      "SetRichPresence", "SetRichPresenceProgression", "AwardAchievementToPlayer",
      "AwardAchievementToPlayerMultiplayer", "GetRandomNumber", "GetRandomNumberRound", "FadeMusicVolume"};
  // The test for nil comes first and cuts the expression short, so a missing command yields false
  // instead of an error from debug.getinfo. The 'C' tells a native function from one written in
  // Lua.
  for (const char* name : names)
    EXPECT_TRUE(Run(std::string("return ") + name + " ~= nil and debug.getinfo(" + name + ").what == 'C'")) << name;
  EXPECT_TRUE(Run("return _TRACEBACK ~= nil and print == nil"));
}

// Reads the flags as bits: 1 reports a failed lookup, 2 accepts a frozen entity. With 0 the frozen
// ICE is missed in silence, with 1 it is missed and reported, with 2 or 3 it is found and nothing
// is logged.
TEST_F(ScriptCommandTest, LookupFlagsDecideWhatIsFoundAndWhatIsReported) {
  Add("DOOR");
  Add("ICE", true);
  const uint32_t otherClass = TKZMap::kClassId;  // no entity is a map
  // One lookup and its outcome. Aliases match without regard to case, as "ice" finds ICE. The
  // frozen report prints the entity's own spelling, while the report of an unknown alias prints
  // the one asked for, with null shown as an empty name.
  struct Case {
    const char* alias;
    uint32_t classId;
    uint8_t flags;
    bool found;
    const char* message;  // null: nothing logged
  } cases[] = {
      {"NOPE", TKZEntity::kClassId, 0, false, nullptr},
      {"NOPE", TKZEntity::kClassId, 1, false, "Alias: 'NOPE' not found!"},
      {"NOPE", TKZEntity::kClassId, 3, false, "Alias: 'NOPE' not found!"},
      {nullptr, TKZEntity::kClassId, 1, false, "Alias: '' not found!"},
      {"ice", TKZEntity::kClassId, 0, false, nullptr},
      {"ice", TKZEntity::kClassId, 1, false, "Object with alias 'ICE is frozen NotedEntity'!"},
      {"ice", TKZEntity::kClassId, 2, true, nullptr},
      {"ice", TKZEntity::kClassId, 3, true, nullptr},
      {"door", otherClass, 0, false, nullptr},
      {"door", otherClass, 1, false, "Object with alias 'door' is not derived from type 'TKZMap'!"},
      {"door", otherClass, 4, false, nullptr},
      {"door", TKZEntity::kClassId, 5, true, nullptr},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the lines counted below come from this one lookup.
    DebugCapture capture;
    TKZEntity* found = ScriptFindEntityOfClass(c.alias, manager, c.classId, c.flags);
    EXPECT_EQ(c.found, found != nullptr) << (c.alias ? c.alias : "null") << " " << int(c.flags);
    const std::vector<std::string> lines = capture.Messages();
    if (!c.message) {
      // The streamed part is evaluated just when the check fails, so lines.front() is not called
      // on an empty list.
      EXPECT_TRUE(lines.empty()) << lines.front();
      continue;
    }
    // A report takes three lines: the heading of the stack trace, one line for the empty script
    // stack (the lookup is called from C++ here, with no script running) and the message. ASSERT
    // stops the test before a shorter list is indexed.
    ASSERT_EQ(3u, lines.size());
    // The capture puts the message level and a colon before each text, so "4:" here is the level
    // that Contains takes as its first argument.
    EXPECT_EQ("4:]#[ Script stack trace:", lines[0]);
    EXPECT_EQ(std::string("4:") + c.message, lines[2]);
  }
  // The -1 ends the list and adds nothing to the text. 0x7EEEEEE belongs to no known class and is
  // printed as its decimal value, 133099246.
  const int32_t classes[] = {static_cast<int32_t>(TKZMap::kClassId), 0x7EEEEEE, -1};
  TEString text;
  FormatClassIdList(classes, text);
  EXPECT_STREQ("TKZMap <Unknown:133099246>", text.CStr());
}

// SetEnabled sends the enable and disable messages (not 0x50005, which
// turns the entities that answer it).
TEST_F(ScriptCommandTest, SetEnabledNotifiesTheEntityANumberNamesByItsText) {
  NotedEntity* five = Add("5");
  NotedEntity* self = Add("SELF");
  // The number 5 is turned into the text "5" and so finds the same entity as the string. The
  // second argument of Run makes self the current entity, which becomes the sender.
  Run("SetEnabled(5, true) SetEnabled('5', false) SetEnabled('5')", self);
  // Exactly three, one for each call: registering the entity has sent it no message that would
  // shift the indexes below.
  ASSERT_EQ(3u, five->codes.size());
  EXPECT_EQ(std::make_pair(0x7000B, intptr_t{1}), five->codes[0]);
  EXPECT_EQ(std::make_pair(0x7000C, intptr_t{0}), five->codes[1]);
  EXPECT_EQ(std::make_pair(0x7000C, intptr_t{0}), five->codes[2]) << "no flag disables";
  EXPECT_EQ(self, five->senders[0]) << "the current entity sends";
}

TEST_F(ScriptCommandTest, TriggerOnItsOwnRunningEntityIsRefused) {
  NotedEntity* lever = Add("LEVER");
  // Makes the lever trigger itself again from inside its own trigger event, which would go on
  // without end if the command did not refuse it.
  lever->onTrigger = "Trigger('LEVER')";
  DebugCapture capture;
  // The path is Trigger, Notify with 0x50001, the onTrigger script with lever as current entity,
  // and then the second Trigger, which logs at level 1 and sends nothing. Both scripts still end
  // without an error, so Run passes.
  Run("Trigger('LEVER')");
  EXPECT_TRUE(capture.Contains(1, "Recursive trigger event detected and aborted!"));
  // One event: the one sent by the outer script, recorded before the nested script ran.
  EXPECT_EQ(1u, std::count_if(lever->codes.begin(), lever->codes.end(), [](auto c) { return c.first == 0x50001; }));
}

TEST_F(ScriptCommandTest, AliasesOfTheRunningScriptsEntities) {
  NotedEntity* self = Add("SELF");
  EXPECT_TRUE(Run("return GetAlias() == 'SELF' and GetTargetAlias() == nil", self));
  // Opened after the first run, so the message found below belongs to the run without an entity.
  DebugCapture capture;
  // Run passes no entity here. The command then answers nil and logs at level 3, but the script
  // goes on.
  EXPECT_TRUE(Run("return GetAlias() == nil"));
  EXPECT_TRUE(capture.Contains(3, "GetAlias() called on an invalid entity!"));
  EXPECT_TRUE(Run("return IsAliasValid('self') and not IsAliasValid('other')"));
}

TEST_F(ScriptCommandTest, GlobalsKeepTheirFirstDefaultAndTheirKind) {
  // The first read creates the global with its default of 7, and the second finds it without
  // giving one.
  EXPECT_TRUE(Run("return GetGlobalInt('x', 7) == 7 and GetGlobalInt('x') == 7"));
  EXPECT_TRUE(Run("return GetGlobalFloat('f', 2.5) == 2.5 and GetGlobalFloat('f') == 2.5"));
  // A global that exists wins over the default even when it is empty, and an empty string is read
  // as nil, not as 'd'.
  EXPECT_TRUE(Run("SetGlobalString('s', '') return GetGlobalString('s', 'd') == nil"));
  // The number 1 counts as true here, unlike in SetUserData, where a boolean variable takes just
  // the real true.
  EXPECT_TRUE(Run("SetGlobalBool('b', 1) return GetGlobalBool('b') == true"));
  // Conversion to an integer drops the fraction (3.9 becomes 3) and does not round.
  EXPECT_TRUE(Run("SetGlobalInt('n', 3.9) return GetGlobalInt('n') == 3"));
  // Values beyond 32 bits stop at the nearest limit instead of wrapping.
  EXPECT_TRUE(Run("SetGlobalInt('big', 1e300) return GetGlobalInt('big') == 2147483647"));
  EXPECT_TRUE(Run("SetGlobalInt('low', -1e300) return GetGlobalInt('low') == -2147483648"));
  // In Lua 0/0 is NaN, which has no integer value and is stored as 0.
  EXPECT_TRUE(Run("SetGlobalInt('nan', 0/0) return GetGlobalInt('nan') == 0"));
  // Floats saturate at +-3e38 and NaN reads as 0, set or as a default.
  EXPECT_TRUE(Run("SetGlobalFloat('huge', 1e39) local v = GetGlobalFloat('huge') return v > 2.9e38 and v < 3.1e38"));
  EXPECT_TRUE(Run("SetGlobalFloat('fnan', 0/0) return GetGlobalFloat('fnan') == 0"));
  // The default is limited before it is stored, so the second read gives the same value as the
  // first. The limits are checked with a margin because a float holds 3e38 only approximately.
  EXPECT_TRUE(Run("local v = GetGlobalFloat('fresh', -1e39) return v < -2.9e38 and v > -3.1e38 "
                  "and GetGlobalFloat('fresh') == v"));
  EXPECT_TRUE(Run("return GetGlobalFloat('fresh2', 0/0) == 0"));
  // Without the purge, x would still be 7 from the first script and the new default of 1 would be
  // ignored.
  EXPECT_TRUE(Run("PurgeGlobalVar('x') return GetGlobalInt('x', 1) == 1"));
  // The globals live in the map, so C++ code reads the value the script has set. The default of 0
  // is not used because n exists.
  EXPECT_EQ(3, map.GetGlobals().GetInt("n", 0));
}

TEST_F(ScriptCommandTest, ResourcePacksAreRequestedByName) {
  // The call without a name adds no request, which is why the count below is 1.
  Run("LoadResourcePack('Extra') LoadResourcePack()");
  ASSERT_EQ(1, world.GetRequestedPacks().GetCount());
  EXPECT_STREQ("Extra", world.GetRequestedPacks().GetItem(0)->CStr());
}

TEST_F(ScriptCommandTest, RandomNumbersStayBetweenTheirBoundsAndRoundAwayFromZero) {
  // Equal bounds leave one possible value, so the rounding can be checked without knowing the
  // generator's state.
  EXPECT_TRUE(Run("return GetRandomNumberRound(-1, -1) == -1"));
  // The bounds may come in either order: 5 and 1 span the same range as 1 and 5.
  EXPECT_TRUE(Run("for i = 1, 50 do local v = GetRandomNumber(5, 1) if v < 1 or v > 5 then return false end end "
                  "return true"));
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Adding 0.5 and rounding down would
  // give -2 for the second.
  EXPECT_TRUE(Run("return GetRandomNumberRound(2.5, 2.5) == 3 and GetRandomNumberRound(-2.5, -2.5) == -3"));
  // Bounds beyond a float's range saturate; a NaN bound reads as 0.
  EXPECT_TRUE(Run("local v = GetRandomNumber(1e39, 1e39) return v > 2.9e38 and v < 3.1e38"));
  // Written as not (v >= 0 and v <= 1) because comparisons with NaN are false: a NaN result fails
  // this check, while "v < 0 or v > 1" would let it pass.
  EXPECT_TRUE(Run("for i = 1, 20 do local v = GetRandomNumber(0/0, 1) if not (v >= 0 and v <= 1) then return false end "
                  "end return true"));
}

TEST_F(ScriptCommandTest, CommandsAnswerNilWhereTheyHaveNothing) {
  // The meta variable commands are not part of what Open registers; they exist after the call
  // below.
  EXPECT_TRUE(Run("return GetMetaInt == nil"));
  RegisterMetaVariableScriptCommands(manager->GetState());
  // The functions have to exist for this to pass, since calling a nil value would be an error and
  // fail inside Run.
  EXPECT_TRUE(Run("return GetMetaInt('a') == nil and DoesMetaVarExist('a') == nil"));
  // -1 stands for "no such counter event", so a script cannot tell it from a counter that really
  // is at -1.
  EXPECT_TRUE(Run("return GetProgressionEventCounter('NONE') == -1 and GetProgressionEventTriggered('NONE') == false"));
  EXPECT_TRUE(Run("return GetUserData(USERDATA_TYPE_STRING, 'NOPE', 'v') == nil"));
  RegisterUnavailableScriptCommand(manager->GetState(), "OpenGate");
  DebugCapture capture;
  // The nil is a real result: with nothing pushed, the call would hand back its argument 'A'.
  EXPECT_TRUE(Run("return OpenGate('A') == nil"));
  EXPECT_TRUE(capture.Contains(2, "Script command not available: OpenGate"));
  EXPECT_TRUE(capture.Contains(4, "]#[ Script stack trace:"));
}

TEST(ScriptCommandRecords, PresenceAndFadeRecordsKeepTheirLayout) {
  // Left uninitialized on purpose of the comparison below: all 64 bytes have to be written by the
  // builder, the unused ones as zeros.
  uint8_t record[kScriptPresenceRecordBytes];
  BuildPresenceRecord("MAIN_STRING", 6, true, record);
  // The layout: four zero bytes, the name from byte 4 to 55 padded with zeros, the number from
  // byte 56 and the flag from byte 60.
  uint8_t expected[64] = {};
  std::memcpy(expected + 4, "MAIN_STRING", 11);
  expected[56] = 6;
  expected[60] = 1;
  EXPECT_EQ(0, std::memcmp(expected, record, 64));
  // 80 characters are more than the field takes. 51 of them fill bytes 4 to 54, and byte 55 stays
  // for the terminating zero.
  const std::string longName(80, 'N');
  BuildPresenceRecord(longName.c_str(), -1, false, record);
  EXPECT_EQ(std::string(51, 'N'), std::string(reinterpret_cast<const char*>(record + 4)));
  EXPECT_EQ(0, record[55]) << "cut to 51 bytes and ended";
  EXPECT_EQ(0xFF, record[56]);
  // The volume is held between 0 and 1, so 2.0 gives 1. The time goes from seconds to microseconds
  // with a floor of 10000, so even a fade of 0 seconds takes a hundredth of a second.
  const TKZSceneFadeRecord fade = BuildFadeMusicRecord(2.0, 0.0);
  EXPECT_EQ(1.0f, fade.volume);
  EXPECT_EQ(10000, fade.fadeTime);
  EXPECT_EQ(0.0f, BuildFadeMusicRecord(-3.0, 1.0).volume);
  EXPECT_EQ(1500000, BuildFadeMusicRecord(0.5, 1.5).fadeTime);
  EXPECT_EQ(BuildFadeMusicRecord(0.5, 1e9).fadeTime, BuildFadeMusicRecord(0.5, 1e300).fadeTime) << "held within range";
  // Together with the line above this pins the upper limit: above 999,999,000 seconds and not
  // above 1e9. The int64_t factor makes the product 64 bits wide; as int it would overflow.
  EXPECT_GT(BuildFadeMusicRecord(0.5, 1e300).fadeTime, int64_t{999999} * 1000000000);
}

TEST_F(ScriptCommandTest, MusicFadesAndAchievementsArePostedToTheScene) {
  // The hooks are shared by the whole process, so the old set is kept and put back before the test
  // ends.
  const TKZWorldClockHooks saved = GetWorldClockHooks();
  TKZWorldClockHooks hooks = saved;
  hooks.postEntityCommand = &worldtest::RecordPost;
  SetWorldClockHooks(&hooks);
  // The log is shared as well and may still hold entries of an earlier test.
  worldtest::PostLog().clear();
  Run("FadeMusicVolume(2, 0) AwardAchievementToPlayer(7)");
  EXPECT_TRUE(worldtest::PostLog().empty()) << "nothing while the world has no scene view";
  TERef dispatcher = worldtest::LoggingEntity::Make("scene");
  // The world needs a dispatcher that also has a view. Without one the same commands post nothing,
  // as the first run has shown.
  TECreateObject<TEObject>(worldtest::AsLogging(dispatcher)->view);
  world.SetSceneDispatcher(worldtest::AsLogging(dispatcher));
  // Four commands give four posts in this order. 12.9 loses its fraction and -1e300 stops at the
  // lowest int32_t.
  Run("FadeMusicVolume(2, 0) FadeMusicVolume(-1, 1.5) AwardAchievementToPlayer(12.9) AwardAchievementToPlayer(-1e300)");
  // Dispatcher and hooks are reset before the ASSERTs below, which leave the function at once when
  // they fail. Both refer to locals of this test.
  world.SetSceneDispatcher(nullptr);
  SetWorldClockHooks(&saved);

  ASSERT_EQ(4u, worldtest::PostLog().size());
  // The expected fades: volume 2 is cut to 1 with the shortest time, and volume -1 is raised to 0
  // with 1.5 seconds as 1500000.
  struct Fade {
    float volume;
    int64_t microseconds;
  } fades[] = {{1.0f, 10000}, {0.0f, 1500000}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(kSceneFadeMusic, worldtest::PostLog()[i].type);
    // The size is checked first because the copy below reads a whole record from the posted bytes.
    ASSERT_EQ(sizeof(TKZSceneFadeRecord), worldtest::PostLog()[i].bytes.size());
    TKZSceneFadeRecord record;
    std::memcpy(&record, worldtest::PostLog()[i].bytes.data(), sizeof record);
    EXPECT_EQ(fades[i].volume, record.volume) << i;
    EXPECT_EQ(fades[i].microseconds, record.fadeTime) << i;
  }
  const int32_t achievements[] = {12, INT32_MIN};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(kSceneAchievement, worldtest::PostLog()[2 + i].type);
    ASSERT_EQ(4u, worldtest::PostLog()[2 + i].bytes.size());
    int32_t number = 0;
    std::memcpy(&number, worldtest::PostLog()[2 + i].bytes.data(), 4);
    EXPECT_EQ(achievements[i], number);
  }
}

// Chat posts network-thread command 9 with the text's bytes, without the
// terminating zero; without a text it posts nothing. (Without a running
// network thread the command is logged as lost instead of queued.)
TEST_F(ScriptCommandTest, ChatPostsItsTextToTheNetworkThread) {
  TKZNetworkControlThread& network = GetNetworkControlThread();
  const struct {
    const char* script;
    int32_t bytes;  // -1: nothing posted
  } cases[] = {{"Chat('hello')", 5}, {"Chat(42)", 2}, {"Chat()", -1}, {"Chat({})", -1}, {"Chat(nil)", -1}};
  for (const auto& c : cases) {
    testsupport::DebugCapture capture;
    // The control thread is shared, so the difference to this count is used, not the count itself.
    const int32_t queued = network.GetQueuedCommandCount();
    Run(c.script);
    const int32_t posted = network.GetQueuedCommandCount() - queued;
    // A missing argument, nil and a table hold no text. The number 42 does, and is sent as its two
    // digits.
    if (c.bytes < 0) {
      EXPECT_EQ(0, posted) << c.script;
      EXPECT_FALSE(capture.Contains(kDebugError, "Network command 9")) << c.script;
      continue;
    }
    const std::string lost = "Network command 9 (" + std::to_string(c.bytes) + " bytes) lost";
    // The sum has to be exactly 1, whichever way the command went: one more in the queue or one
    // message about its loss, which also confirms the byte count.
    EXPECT_EQ(1, posted + (capture.Contains(kDebugError, lost.c_str()) ? 1 : 0)) << c.script;
  }
}

namespace {

// A counter event (or another event) of the alias, made active.
template <class Event>
Event* AddActiveEvent(TKZProgressionEventManager& events, const char* alias, std::vector<TERef>& held) {
  // The event is added to the active list by its plain pointer, and held keeps a reference for the
  // test, so the returned pointer stays valid until held is destroyed.
  TERef made;
  TECreateObject<Event>(made);
  made.As<Event>()->alias = alias;
  events.GetActiveEvents().Add(made.Get());
  held.push_back(made);
  return made.As<Event>();
}

}  // namespace

TEST_F(ScriptCommandTest, ProgressionEventsAreFoundByAliasAmongTheActiveOnes) {
  TKZProgressionEventManager& events = world.GetProgressionEventManager();
  std::vector<TERef> held;
  TKZProgressionEvent* gate = AddActiveEvent<TKZBooleanEventPE>(events, "GATE_OPEN", held);
  EXPECT_TRUE(Run("return GetProgressionEventTriggered('GATE_OPEN') == false"));
  // The lookup for progression events compares case, unlike the one for entity aliases. The call
  // with 'gate_open' matches nothing, changes nothing and raises no error.
  EXPECT_TRUE(Run("SetProgressionEvent('gate_open') return GetProgressionEventTriggered('GATE_OPEN') == false"))
      << "aliases are matched with case";
  EXPECT_TRUE(Run("SetProgressionEvent('GATE_OPEN') return GetProgressionEventTriggered('GATE_OPEN')"));
  EXPECT_EQ(1, gate->triggered);
  // The answer for an event of another kind is the same -1 as for an unknown alias.
  EXPECT_TRUE(Run("return GetProgressionEventCounter('GATE_OPEN') == -1")) << "not a counter event";
  // Of two events with one alias, the later one answers.
  TKZProgressionEvent* later = AddActiveEvent<TKZBooleanEventPE>(events, "GATE_OPEN", held);
  // The first event is already triggered, so false can come just from the one added later.
  EXPECT_FALSE(Run("return GetProgressionEventTriggered('GATE_OPEN')"));
  EXPECT_EQ(later, events.FindActiveEvent("GATE_OPEN"));
  // Empties the active list while held still keeps the events alive.
  events.GetActiveEvents().SetCapacity(0);
}

TEST_F(ScriptCommandTest, CounterCommandsCountTheActiveCounterEvent) {
  TKZProgressionEventManager& events = world.GetProgressionEventManager();
  std::vector<TERef> held;
  TKZCounterEventPE* kills = AddActiveEvent<TKZCounterEventPE>(events, "KILLS", held);
  // The rows build on each other, as all of them run on one counter: 2, 1, 1, 7, 0, -3, then the
  // two limits and 0. A string is not converted, so '9' sets 0. Counting up at INT32_MAX or down
  // at INT32_MIN stays there instead of wrapping.
  const struct {
    const char* script;
    int32_t counter;
  } cases[] = {
      {"IncreaseProgressionEvent('KILLS') IncreaseProgressionEvent('KILLS')", 2},
      {"DecreaseProgressionEvent('KILLS')", 1},
      {"IncreaseProgressionEvent('kills') IncreaseProgressionEvent('NONE') IncreaseProgressionEvent()", 1},
      {"SetProgressionEventCounter('KILLS', 7.9)", 7},
      {"SetProgressionEventCounter('KILLS', '9')", 0},
      {"SetProgressionEventCounter('KILLS', -3)", -3},
      {"SetProgressionEventCounter('KILLS', 1e300) IncreaseProgressionEvent('KILLS')", INT32_MAX},
      {"SetProgressionEventCounter('KILLS', -1e300) DecreaseProgressionEvent('KILLS')", INT32_MIN},
      {"SetProgressionEventCounter('KILLS', 0/0)", 0},
  };
  for (const auto& c : cases) {
    Run(c.script);
    EXPECT_EQ(c.counter, kills->counter) << c.script;
    // The getter has to agree with the field. The limits compare exactly because a Lua number is a
    // double, which holds any 32-bit integer.
    EXPECT_TRUE(Run("return GetProgressionEventCounter('KILLS') == " + std::to_string(c.counter))) << c.script;
  }
  EXPECT_FALSE(kills->triggered) << "without its resource the counter has no threshold";
  // Setting a counter event forces it: it triggers and stays triggered.
  EXPECT_TRUE(Run("SetProgressionEvent('KILLS') return GetProgressionEventTriggered('KILLS')"));
  EXPECT_EQ(1, kills->forced);
  // Taking the counter back to 0 does not undo a forced trigger.
  Run("SetProgressionEventCounter('KILLS', 5) SetProgressionEventCounter('KILLS', 0)");
  EXPECT_EQ(1, kills->triggered);

  // While a network match is played the setters change nothing; the getters
  // still answer.
  TKZCounterEventPE* online = AddActiveEvent<TKZCounterEventPE>(events, "ONLINE", held);
  // Written directly to the field, so the value does not depend on the commands under test. 4
  // differs from the 9 that the script tries to set.
  online->counter = 4;
  SetNetworkGameFlags(true, false);
  Run("IncreaseProgressionEvent('ONLINE') DecreaseProgressionEvent('ONLINE') SetProgressionEventCounter('ONLINE', 9) "
      "SetProgressionEvent('ONLINE')");
  // Read while the match flag is on and checked after it is reset, since the flag is not part of
  // the fixture and would reach later tests.
  const bool read = Run("return GetProgressionEventCounter('ONLINE') == 4");
  SetNetworkGameFlags(false, false);
  EXPECT_TRUE(read);
  EXPECT_EQ(4, online->counter);
  // Shows that SetProgressionEvent was held back too, not just the three counter commands.
  EXPECT_EQ(0, online->forced);
  EXPECT_EQ(0, online->triggered);
  events.GetActiveEvents().SetCapacity(0);
}

// A counter event keeps its count and forced flag in the saved events list.
TEST(ProgressionCounterEvent, TheCounterAndTheForcedFlagFollowTheBaseFields) {
  // This test has no world fixture, so it registers the classes itself before the object is
  // copied.
  RegisterProgressionClasses();
  TKZCounterEventPE event;
  // The group is the upper half of the id: 0x30002 shifted right by 16 bits is 3, which GetGroupId
  // returns below.
  event.id = 0x30002;
  event.triggered = 1;
  event.alias = "KILLS";
  event.counter = -7;
  event.forced = 1;
  TERef copy;
  ASSERT_TRUE(Succeeded(CloneObject(&event, copy)));
  auto* read = copy.As<TKZCounterEventPE>();
  // As gives null for an object of another class, so this also confirms that the copy is a counter
  // event.
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(0x30002, read->id);
  EXPECT_EQ(3, read->GetGroupId());
  EXPECT_EQ(1, read->triggered);
  EXPECT_STREQ("KILLS", read->alias.CStr());
  EXPECT_EQ(-7, read->counter);
  EXPECT_EQ(1, read->forced);
}

TEST_F(ScriptCommandTest, TimersAreFoundByAliasOrReported) {
  TERef clock;
  TECreateObject<TKZTimer>(clock);
  auto* timer = clock.As<TKZTimer>();
  SetAliasText(timer->alias, "CLOCK");
  // Not made through Add, so TearDown does not know this timer and the test has to unregister it
  // at its end.
  ASSERT_TRUE(RegisterEntityAlias(timer, &world.GetEntityManager().GetAliasTable()));
  {
    DebugCapture capture;
    // The timer is found in either spelling. Resetting it leaves it disabled, as the check below
    // reads the field after both commands.
    Run("SetTimerEnabled('clock', false) ResetTimer('CLOCK')");
    EXPECT_EQ(0, timer->enabled);
    EXPECT_FALSE(capture.Contains(4, "Timer was not found."));
  }
  // Two messages come from one failed call: the shared lookup names the alias, then the command
  // adds its own.
  for (const char* script : {"SetTimerEnabled('NONE', true)", "ResetTimer('NONE')"}) {
    DebugCapture capture;
    Run(script);
    EXPECT_TRUE(capture.Contains(4, "Alias: 'NONE' not found!")) << script;
    EXPECT_TRUE(capture.Contains(4, "Timer was not found.")) << script;
  }
  Run("SetTimerEnabled('CLOCK', true)");
  EXPECT_EQ(1, timer->enabled);
  UnregisterEntityAlias(timer, &world.GetEntityManager().GetAliasTable());
}

TEST_F(ScriptCommandTest, UserDataIsReadAndWrittenByKindName) {
  TERef chest;
  TECreateObject<TKZLocalEntity>(chest);
  auto* entity = chest.As<TKZLocalEntity>();
  // The id is the link to the data: variables are stored under the entity's id and the hash of
  // their name, so it has to match the 42 passed to Insert.
  entity->id = 42;
  SetAliasText(entity->alias, "CHEST");
  ASSERT_TRUE(RegisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable()));
  TKZUserDataMap& data = world.GetUserDataManager().GetMap();
  TERef text, open, speed;
  ASSERT_EQ(S_OK, CreateUserDataVariable(text, TKZUserDataString::kClassId));
  ASSERT_EQ(S_OK, CreateUserDataVariable(open, TKZUserDataBool::kClassId));
  ASSERT_EQ(S_OK, CreateUserDataVariable(speed, TKZUserDataFloat::kClassId));
  const char* names[] = {"NAME", "OPEN", "SPEED"};
  TERef* variables[] = {&text, &open, &speed};
  for (int i = 0; i < 3; ++i) {
    // The identifier and the hashed key come from the same name, so the stored variable and its
    // place in the map agree.
    variables[i]->As<TKZUserDataVariable>()->identifier = names[i];
    data.Insert(42, HashStringDjb2(names[i]), variables[i]->As<TKZUserDataVariable>());
  }
  text.As<TKZUserDataString>()->value = "gold";
  open.As<TKZUserDataBool>()->value = 1;
  speed.As<TKZUserDataFloat>()->value = 2.5f;
  EXPECT_TRUE(Run("return GetUserData(1, 'chest', 'NAME') == 'gold' and GetUserData(2, 'CHEST', 'OPEN') == true "
                  "and GetUserData(3, 'CHEST', 'SPEED') == 2.5"));
  // Three ways to get nil: a kind that does not fit the variable, a name in other case (the
  // entity's alias ignores case, the variable's name does not) and a kind number that does not
  // exist.
  EXPECT_TRUE(Run("return GetUserData(2, 'CHEST', 'NAME') == nil and GetUserData(1, 'CHEST', 'name') == nil "
                  "and GetUserData(4, 'CHEST', 'NAME') == nil"));
  // Found: one result without a push (its last argument); not found: nil.
  EXPECT_TRUE(Run("return SetUserData(1, 'CHEST', 'NAME', 'silver') == 'silver' "
                  "and SetUserData(1, 'CHEST', 'MISSING', 'x') == nil and SetUserData(2, 'CHEST', 'NAME', true) == nil"));
  // Also shows that the failed write with kind 2 left the text alone.
  EXPECT_STREQ("silver", text.As<TKZUserDataString>()->value.CStr());
  // Each row lists all three values, so a write that touched the wrong variable would show. The
  // rows build on each other: open drops to 0 with the number 1 and returns with true. A numeric
  // string is converted for a float, and a table clears a text or a float.
  const struct {
    const char* script;
    const char* name;
    int32_t boolean;
    float number;
  } cases[] = {{"SetUserData(1, 'CHEST', 'NAME', 5)", "5", 1, 2.5f},
               {"SetUserData(1, 'CHEST', 'NAME', {})", "", 1, 2.5f},
               {"SetUserData(2, 'CHEST', 'OPEN', 1)", "", 0, 2.5f},
               {"SetUserData(2, 'CHEST', 'OPEN', true)", "", 1, 2.5f},
               {"SetUserData(3, 'CHEST', 'SPEED', '7.5')", "", 1, 7.5f},
               {"SetUserData(3, 'CHEST', 'SPEED', {})", "", 1, 0.0f},
               {"SetUserData(3, 'CHEST', 'SPEED', 1e39)", "", 1, 3.0e38f},
               {"SetUserData(3, 'CHEST', 'SPEED', -1e39)", "", 1, -3.0e38f},
               {"SetUserData(3, 'CHEST', 'SPEED', 0/0)", "", 1, 0.0f}};
  for (const auto& c : cases) {
    Run(c.script);
    EXPECT_STREQ(c.name, text.As<TKZUserDataString>()->value.CStr()) << c.script;
    EXPECT_EQ(c.boolean, open.As<TKZUserDataBool>()->value) << c.script;
    // An exact comparison: the limit is the float nearest to 3e38, not just a value close to it.
    EXPECT_EQ(c.number, speed.As<TKZUserDataFloat>()->value) << c.script;
  }
  DebugCapture capture;
  EXPECT_TRUE(Run("return GetUserData(1, 'NOPE', 'NAME') == nil"));
  EXPECT_TRUE(capture.Contains(4, "Alias: 'NOPE' not found!")) << "the lookup reports";
  // Has to happen before chest releases the entity at the end of the test.
  UnregisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable());
}

// A command whose result is nothing returns one result without pushing: the
// script receives the value then on top of the stack, its last argument.
TEST_F(ScriptCommandTest, CommandsWithoutAResultHandBackTheirLastArgument) {
  Add("DOOR");
  // In a Lua C function the arguments lie on the stack with the last one on top, and returning 1
  // hands back whatever is there. Found or not makes no difference: 'NOPE' still yields 'x'. A
  // command changed to leave something else on the stack would change what scripts receive.
  EXPECT_TRUE(Run("return SetEnabled('DOOR', true) == true and SetEnabled('NOPE', 'x') == 'x' "
                  "and SetProgressionEventCounter('NONE', 3) == 3 and IncreaseProgressionEvent('NONE') == 'NONE'"));
}
