// The engine's script commands and the lookups they share, run from Lua in
// an attached world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/DebugCapture.h"

using testsupport::DebugCapture;

namespace {

// Records what it is notified of; its trigger event runs `onTrigger`.
class NotedEntity : public TKZEntity {
  TE_CLASS_INFO(NotedEntity, TKZEntity, 0x7F3101)

 public:
  void Notify(TENotifyMessage* message) override {
    codes.push_back({message->code, message->words[2]});
    senders.push_back(message->sender);
    if (message->code == 0x50001 && !onTrigger.empty()) {
      TKZScriptManager* manager = world ? world->GetScriptManager() : nullptr;
      if (manager) manager->ExecuteScriptText(this, onTrigger.c_str(), nullptr, nullptr);
    }
    TKZEntity::Notify(message);
  }
  std::vector<std::pair<int32_t, intptr_t>> codes;
  std::vector<TEObject*> senders;
  std::string onTrigger;
  TKZWorld* world = nullptr;
};

class ScriptCommandTest : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    mapEdge = 64;
    WorldFixture::SetUp();
    RegisterObjectClass<NotedEntity>();
    Attach();
    manager = world.GetScriptManager();
    manager->Open();
  }
  void TearDown() override {
    for (TERef& entity : entities) UnregisterEntityAlias(static_cast<TKZEntity*>(entity.Get()), &world.GetEntityManager().GetAliasTable());
    manager->Close();
    WorldFixture::TearDown();
  }
  NotedEntity* Add(const char* alias, bool frozen = false) {
    auto* entity = new NotedEntity;
    TERef ref(entity);
    entity->Release();
    entity->world = &world;
    SetAliasText(entity->alias, alias);
    if (frozen) entity->flags |= TKZEntity::kFlagPaused;
    EXPECT_TRUE(RegisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable()));
    entities.push_back(ref);
    return entity;
  }
  // Runs the text; the flag of a returned true.
  bool Run(const std::string& text, TKZEntity* entity = nullptr) {
    uint8_t flag = 0;
    EXPECT_EQ(0, manager->ExecuteScriptText(entity, text.c_str(), &flag, nullptr)) << text;
    return flag != 0;
  }

  TKZScriptManager* manager = nullptr;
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
  for (const char* name : names)
    EXPECT_TRUE(Run(std::string("return ") + name + " ~= nil and debug.getinfo(" + name + ").what == 'C'")) << name;
  EXPECT_TRUE(Run("return _TRACEBACK ~= nil and print == nil"));
}

TEST_F(ScriptCommandTest, LookupFlagsDecideWhatIsFoundAndWhatIsReported) {
  Add("DOOR");
  Add("ICE", true);
  const uint32_t otherClass = TKZMap::kClassId;  // no entity is a map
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
    DebugCapture capture;
    TKZEntity* found = ScriptFindEntityOfClass(c.alias, manager, c.classId, c.flags);
    EXPECT_EQ(c.found, found != nullptr) << (c.alias ? c.alias : "null") << " " << int(c.flags);
    const std::vector<std::string> lines = capture.Messages();
    if (!c.message) {
      EXPECT_TRUE(lines.empty()) << lines.front();
      continue;
    }
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("4:]#[ Script stack trace:", lines[0]);
    EXPECT_EQ(std::string("4:") + c.message, lines[2]);
  }
  const int32_t classes[] = {static_cast<int32_t>(TKZMap::kClassId), 0x7EEEEEE, -1};
  TEString text;
  FormatClassIdList(classes, text);
  EXPECT_STREQ("TKZMap <Unknown:133099246>", text.CStr());
}

TEST_F(ScriptCommandTest, SetEnabledNotifiesTheEntityANumberNamesByItsText) {
  NotedEntity* five = Add("5");
  NotedEntity* self = Add("SELF");
  Run("SetEnabled(5, true) SetEnabled('5', false)", self);
  ASSERT_EQ(2u, five->codes.size());
  EXPECT_EQ(std::make_pair(0x50005, intptr_t{1}), five->codes[0]);
  EXPECT_EQ(std::make_pair(0x50005, intptr_t{0}), five->codes[1]);
  EXPECT_EQ(self, five->senders[0]) << "the current entity sends";
}

TEST_F(ScriptCommandTest, TriggerOnItsOwnRunningEntityIsRefused) {
  NotedEntity* lever = Add("LEVER");
  lever->onTrigger = "Trigger('LEVER')";
  DebugCapture capture;
  Run("Trigger('LEVER')");
  EXPECT_TRUE(capture.Contains(1, "Recursive trigger event detected and aborted!"));
  EXPECT_EQ(1u, std::count_if(lever->codes.begin(), lever->codes.end(), [](auto c) { return c.first == 0x50001; }));
}

TEST_F(ScriptCommandTest, AliasesOfTheRunningScriptsEntities) {
  NotedEntity* self = Add("SELF");
  EXPECT_TRUE(Run("return GetAlias() == 'SELF' and GetTargetAlias() == nil", self));
  DebugCapture capture;
  EXPECT_TRUE(Run("return GetAlias() == nil"));
  EXPECT_TRUE(capture.Contains(3, "GetAlias() called on an invalid entity!"));
  EXPECT_TRUE(Run("return IsAliasValid('self') and not IsAliasValid('other')"));
}

TEST_F(ScriptCommandTest, GlobalsKeepTheirFirstDefaultAndTheirKind) {
  EXPECT_TRUE(Run("return GetGlobalInt('x', 7) == 7 and GetGlobalInt('x') == 7"));
  EXPECT_TRUE(Run("return GetGlobalFloat('f', 2.5) == 2.5 and GetGlobalFloat('f') == 2.5"));
  EXPECT_TRUE(Run("SetGlobalString('s', '') return GetGlobalString('s', 'd') == nil"));
  EXPECT_TRUE(Run("SetGlobalBool('b', 1) return GetGlobalBool('b') == true"));
  EXPECT_TRUE(Run("SetGlobalInt('n', 3.9) return GetGlobalInt('n') == 3"));
  EXPECT_TRUE(Run("SetGlobalInt('big', 1e300) return GetGlobalInt('big') == 2147483647"));
  EXPECT_TRUE(Run("SetGlobalInt('low', -1e300) return GetGlobalInt('low') == -2147483648"));
  EXPECT_TRUE(Run("SetGlobalInt('nan', 0/0) return GetGlobalInt('nan') == 0"));
  EXPECT_TRUE(Run("PurgeGlobalVar('x') return GetGlobalInt('x', 1) == 1"));
  EXPECT_EQ(3, map.GetGlobals().GetInt("n", 0));
}

TEST_F(ScriptCommandTest, ResourcePacksAreRequestedByName) {
  Run("LoadResourcePack('Extra') LoadResourcePack()");
  ASSERT_EQ(1, world.GetRequestedPacks().GetCount());
  EXPECT_STREQ("Extra", world.GetRequestedPacks().GetItem(0)->CStr());
}

TEST_F(ScriptCommandTest, RandomNumbersStayBetweenTheirBoundsAndRoundAwayFromZero) {
  EXPECT_TRUE(Run("return GetRandomNumberRound(-1, -1) == -1"));
  EXPECT_TRUE(Run("for i = 1, 50 do local v = GetRandomNumber(5, 1) if v < 1 or v > 5 then return false end end "
                  "return true"));
  EXPECT_TRUE(Run("return GetRandomNumberRound(2.5, 2.5) == 3 and GetRandomNumberRound(-2.5, -2.5) == -3"));
}

TEST_F(ScriptCommandTest, CommandsAnswerNilWhereTheyHaveNothing) {
  EXPECT_TRUE(Run("return GetMetaInt == nil"));
  RegisterMetaVariableScriptCommands(manager->GetState());
  EXPECT_TRUE(Run("return GetMetaInt('a') == nil and DoesMetaVarExist('a') == nil"));
  EXPECT_TRUE(Run("return GetProgressionEventCounter('NONE') == -1 and GetProgressionEventTriggered('NONE') == false"));
  EXPECT_TRUE(Run("return GetUserData(USERDATA_TYPE_STRING, 'NOPE', 'v') == nil"));
  RegisterUnavailableScriptCommand(manager->GetState(), "OpenGate");
  DebugCapture capture;
  EXPECT_TRUE(Run("return OpenGate('A') == nil"));
  EXPECT_TRUE(capture.Contains(2, "Script command not available: OpenGate"));
  EXPECT_TRUE(capture.Contains(4, "]#[ Script stack trace:"));
}

TEST(ScriptCommandRecords, PresenceAndFadeRecordsKeepTheirLayout) {
  uint8_t record[kScriptPresenceRecordBytes];
  BuildPresenceRecord("MAIN_STRING", 6, true, record);
  uint8_t expected[64] = {};
  std::memcpy(expected + 4, "MAIN_STRING", 11);
  expected[56] = 6;
  expected[60] = 1;
  EXPECT_EQ(0, std::memcmp(expected, record, 64));
  const std::string longName(80, 'N');
  BuildPresenceRecord(longName.c_str(), -1, false, record);
  EXPECT_EQ(std::string(51, 'N'), std::string(reinterpret_cast<const char*>(record + 4)));
  EXPECT_EQ(0, record[55]) << "cut to 51 bytes and ended";
  EXPECT_EQ(0xFF, record[56]);
  const TKZSceneFadeRecord fade = BuildFadeMusicRecord(2.0, 0.0);
  EXPECT_EQ(1.0f, fade.volume);
  EXPECT_EQ(10000, fade.fadeTime);
  EXPECT_EQ(0.0f, BuildFadeMusicRecord(-3.0, 1.0).volume);
  EXPECT_EQ(1500000, BuildFadeMusicRecord(0.5, 1.5).fadeTime);
}

TEST_F(ScriptCommandTest, ProgressionEventsAreFoundByAliasAmongTheActiveOnes) {
  TKZProgressionEventManager& events = world.GetProgressionEventManager();
  TERef made;
  TECreateObject<TKZProgressionEvent>(made);
  made.As<TKZProgressionEvent>()->alias = "GATE_OPEN";
  events.GetActiveEvents().Add(made.Get());
  EXPECT_TRUE(Run("return GetProgressionEventTriggered('GATE_OPEN') == false"));
  EXPECT_TRUE(Run("SetProgressionEvent('GATE_OPEN') return GetProgressionEventTriggered('GATE_OPEN')"));
  EXPECT_EQ(1, made.As<TKZProgressionEvent>()->triggered);
  EXPECT_TRUE(Run("return GetProgressionEventCounter('GATE_OPEN') == -1")) << "not a counter event";
  events.GetActiveEvents().Remove(made.Get());
}
