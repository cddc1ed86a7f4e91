// The spawning, cloning and character state commands as a level script
// calls them: what SpawnObject makes and where it puts it, the clones and
// their groups, concealing, puppets, appearances and the small switches.
#include <gtest/gtest.h>

#include <lua5.1/lua.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/System/EDebug.h"
#include "game/Behaviors/Creatures/SleepBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Player/Player.h"
#include "game/Script/CharacterStateCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "testsupport/DebugCapture.h"

namespace character_state_tests {

// Keeps what it spawns so the test can look at it after the command let
// it go.
class KeptResource : public TLocalEntityResource {
 public:
  HRESULT CreateEntity(TERef& out) override {
    TECreateObject<TLocalEntity>(out);
    return out ? S_OK : E_FAIL;
  }
  HRESULT SpawnEntity(TERef& out) override {
    const HRESULT result = TLocalEntityResource::SpawnEntity(out);
    last = out;
    ++spawned;
    return result;
  }
  TERef last;
  int32_t spawned = 0;
};

int32_t CountTraces(testsupport::DebugCapture& capture) {
  int32_t traces = 0;
  for (const std::string& m : capture.Messages()) traces += m.find("Script stack trace") != std::string::npos;
  return traces;
}

class CharacterStateTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    kept.Adopt(new KeptResource);
    fallback.Adopt(new KeptResource);
    ASSERT_EQ(S_OK, resources.RegisterResource(kept.As<TEResource>(), "CRATE", 12));
    ASSERT_EQ(S_OK, resources.RegisterResource(fallback.As<TEResource>(), "ZERO", 0));
    place = Make<TLocalEntity>("SPOT", 10.0f, 20.0f);
    place->worldTransform.rotation = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
  }
  void TearDown() override {
    for (TERef* r : {&kept, &fallback}) resources.UnregisterResource(r->As<TEResource>());
    world.ClearFlags(TKZWorld::kFlagActive);
    ScriptCommandTest::TearDown();
  }
  KeptResource* Kept() { return kept.As<KeptResource>(); }
  TKZLocalEntity* Spawned() { return Kept()->last.As<TKZLocalEntity>(); }

  TERef kept, fallback;
  TLocalEntity* place = nullptr;
};

// The id must be wholly a base-10 number: "12a" spawns nothing, not even
// from the resource whose id is the fallback 0.
TEST_F(CharacterStateTest, SpawnObjectNeedsAWholeNumberIdAndItsPlace) {
  const struct {
    const char* script;
    int32_t spawned;
    int32_t fallbacks;
  } cases[] = {
      {"SpawnObject('12a', 'SPOT', 0, 0, 0, nil, 'BOX')", 0, 0},
      {"SpawnObject('', 'SPOT', 0, 0, 0, nil, 'BOX')", 0, 0},
      {"SpawnObject('12', 'NOWHERE', 0, 0, 0, nil, 'BOX')", 0, 0},
      {"SpawnObject('13', 'SPOT', 0, 0, 0, nil, 'BOX')", 0, 0},
      {"SpawnObject('12', 'SPOT', 0, 0, 0, nil, 'BOX')", 1, 0},
      {"SpawnObject(12, 'SPOT', 0, 0, 0, nil, 'BOX')", 2, 0},
      {"SpawnObject('0', 'SPOT', 0, 0, 0, nil, 'BOX')", 2, 1},
  };
  for (const auto& c : cases) {
    Run(c.script);
    EXPECT_EQ(c.spawned, Kept()->spawned) << c.script;
    EXPECT_EQ(c.fallbacks, fallback.As<KeptResource>()->spawned) << c.script;
  }
}

// While the world is not running the entity is made and named but not
// placed.
TEST_F(CharacterStateTest, SpawnObjectInAStoppedWorldNamesButDoesNotPlace) {
  Run("SpawnObject('12', 'SPOT', 1, 0, 0, nil, 'Box1')");
  ASSERT_NE(nullptr, Spawned());
  EXPECT_STREQ("BOX1", Spawned()->alias);
  EXPECT_EQ(0, world.GetEntityManager().GetRoot().GetEntityCount());
  EXPECT_FALSE(Spawned()->IsActive());
}

// Offsets are whole numbers; without a look-at the rotation is the
// identity, not the place's; a look-at straight above has no basis and
// gives the place's rotation.
TEST_F(CharacterStateTest, SpawnObjectPlacesAtTheWholeOffsetsWithItsRotation) {
  world.SetFlags(TKZWorld::kFlagActive);
  Make<TLocalEntity>("ABOVE", 11.0f, 19.0f)->worldTransform.position.y = 30.0f;
  Make<TLocalEntity>("EAST", 40.0f, 19.0f);
  const struct {
    const char* script;
    TEQuaternion rotation;
  } cases[] = {
      {"SpawnObject('12', 'SPOT', 1.9, 0, -1.9, nil, 'BOX')", {0.0f, 0.0f, 0.0f, 1.0f}},
      {"SpawnObject('12', 'SPOT', 1.9, 0, -1.9, 'ABOVE', 'BOX')", {0.0f, 0.7071068f, 0.0f, 0.7071068f}},
  };
  for (const auto& c : cases) {
    testsupport::DebugCapture capture;
    Run(c.script);
    ASSERT_NE(nullptr, Spawned()) << c.script;
    const TKZTransform& at = Spawned()->worldTransform;
    EXPECT_EQ(11.0f, at.position.x) << c.script;
    EXPECT_EQ(0.0f, at.position.y) << c.script;
    EXPECT_EQ(19.0f, at.position.z) << c.script;
    EXPECT_EQ(c.rotation.y, at.rotation.y) << c.script;
    EXPECT_EQ(c.rotation.w, at.rotation.w) << c.script;
    EXPECT_EQ(1, CountTraces(capture)) << "no node near the spawn point: the place's node";
    EXPECT_STREQ("BOX", Spawned()->alias);
    world.GetEntityManager().GetRoot().RemoveEntity(Spawned());
  }
  // Looking east along x turns the entity a quarter about y.
  Run("SpawnObject('12', 'SPOT', 1, 0, -1, 'EAST', 'BOX')");
  ASSERT_NE(nullptr, Spawned());
  EXPECT_NEAR(0.7071068f, std::fabs(Spawned()->worldTransform.rotation.y), 1e-5f);
  world.GetEntityManager().GetRoot().RemoveEntity(Spawned());
}

TEST_F(CharacterStateTest, SpawnDungeonCharacterRefusesAnAppearanceIndexOutsideTheList) {
  TERef orc;
  orc.Adopt(new TCharacterR);
  ASSERT_EQ(S_OK, resources.RegisterResource(orc.As<TEResource>(), "ORC", 40));
  Make<TGroupE>("BAND");
  testsupport::DebugCapture capture;
  EXPECT_TRUE(Returns("return SpawnDungeonCharacter('SPOT', 40, 0, 'BAND') == nil"));
  EXPECT_FALSE(capture.Contains(kDebugError, "Either target, group or Character Resource is missing."));
  EXPECT_TRUE(Returns("return SpawnDungeonCharacter('SPOT', 40, 0, 'NOBAND') == nil"));
  EXPECT_TRUE(capture.Contains(kDebugError, "Either target, group or Character Resource is missing."));
  resources.UnregisterResource(orc.As<TEResource>());
}

class CloneTest : public CharacterStateTest {
 protected:
  void SetUp() override {
    CharacterStateTest::SetUp();
    // Clones are made through the class table; alone the test fills it.
    uint32_t base = 0;
    if (Failed(GetBaseClassId(TCharacterE::kClassId, &base))) RegisterObjectClass<TCharacterE>();
    if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
    RegisterPlayerClasses();
    entities = &world.GetEntityManager();
    player = Register(Make<TPlayerE>("PLAYER1"));
    band = Register(Make<TGroupE>("BAND"));
    grunt = Register(Make<TCharacterE>("GRUNT"));
  }
  void TearDown() override {
    entities->ResetCreatedEntities();
    for (TKZEntity* e : registered) entities->UnregisterEntity(e);
    CharacterStateTest::TearDown();
  }
  template <class T>
  T* Register(T* entity) {
    entity->id = 5000 + static_cast<int32_t>(registered.size());
    EXPECT_EQ(0, entities->RegisterEntity(entity, nullptr));
    registered.push_back(entity);
    return entity;
  }
  TCharacterE* Clone(const char* script) {
    Run(std::string("CLONE = ") + script);
    lua_State* state = manager->GetState();
    lua_getglobal(state, "CLONE");
    const std::string alias = lua_tostring(state, -1) ? lua_tostring(state, -1) : "";
    lua_pop(state, 1);
    TKZEntity* e = FindEntityByAliasText(&entities->GetAliasTable(), alias.c_str());
    if (!e && alias.size() > 1 && alias[0] == '#') e = entities->FindEntityById(std::stoi(alias.substr(1), nullptr, 16));
    return dynamic_cast<TCharacterE*>(e);
  }

  TKZEntityManager* entities = nullptr;
  TPlayerE* player = nullptr;
  TGroupE* band = nullptr;
  TCharacterE* grunt = nullptr;
  std::vector<TKZEntity*> registered;
};

TEST_F(CloneTest, ACloneKeepsAPlayerGroupAndCopiesAPlainGroup) {
  grunt->groupId = player->id;
  TCharacterE* clone = Clone("CloneCharacter('GRUNT')");
  ASSERT_NE(nullptr, clone);
  EXPECT_NE(grunt, clone);
  EXPECT_EQ(player->id, clone->groupId);
  entities->ResetCreatedEntities();
  grunt->groupId = band->id;
  clone = Clone("CloneCharacter('GRUNT', 'SPOT')");
  ASSERT_NE(nullptr, clone);
  EXPECT_NE(band->id, clone->groupId);
  TKZEntity* copy = entities->FindEntityById(clone->groupId);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(TGroupE::kClassId, copy->GetClassId());
  EXPECT_EQ(10.0f, clone->worldTransform.position.x) << "the clone takes the place's transform";
  clone->MoveToGroup(nullptr);
}

TEST_F(CloneTest, CloneEntityRefusesACharacterWithTwoStackTraces) {
  testsupport::DebugCapture capture;
  EXPECT_TRUE(Returns("return CloneEntity('GRUNT') == nil"));
  EXPECT_EQ(2, CountTraces(capture));
}

// Only frozen entities that are not concealed yet are concealed.
TEST_F(CharacterStateTest, ConcealTakesOnlyFrozenEntities) {
  auto* frozen = Make<TLocalEntity>("ICE");
  auto* live = Make<TLocalEntity>("LIVE");
  frozen->flags |= TKZEntity::kFlagPaused;
  Run("ConcealFrozenEntity('ICE') ConcealFrozenEntity('LIVE') ConcealFrozenEntity()");
  EXPECT_TRUE(frozen->flags & TKZEntity::kFlagSuspended);
  EXPECT_FALSE(live->flags & TKZEntity::kFlagSuspended);
}

TEST_F(CharacterStateTest, PuppetsAppearancesAndSwitches) {
  auto* orc = Make<TCharacterE>("ORC");
  orc->behaviorManager.character = orc;
  auto* sleep = new TSleepB;
  orc->behaviorManager.behaviors.Add(sleep);
  sleep->Release();
  orc->lifeTracker.life = 5.0f;
  Run("MakePuppet('ORC')");
  EXPECT_TRUE(orc->stateFlags & TCBehaviorManager::kStateBehaviorsOff);
  Run("ResetPuppet('ORC')");
  EXPECT_FALSE(orc->stateFlags & TCBehaviorManager::kStateBehaviorsOff);
  EXPECT_TRUE(Returns("return GetCharacterAppearance('ORC') == -1 and GetCharacterAppearance('NOBODY') == -1"));
  orc->appearanceId = 3;
  Run("SetCharacterAppearance('ORC', 4)");
  EXPECT_EQ(-1, orc->appearanceId) << "an id its resource does not have";
  Run("SetCharacterMoveSpeedMul('ORC', 0.5) SetCharacterWalkAway('ORC', 1) ToggleInvulnerability('ORC', true)");
  TCMoveMotionParams walk;
  walk.speed = 4.0f;
  BeginMoveMotion(TCMoveTrack{}, orc, walk);
  EXPECT_EQ(2.0f, orc->motion.targetSpeed) << "a move started after it takes the multiplier";
  EXPECT_EQ(0, orc->walkAway);
  EXPECT_EQ(1, orc->lifeTracker.invulnerable);
  Run("SetCharacterMoveSpeedMul('ORC', 0/0) SendCharacterCommand('ORC', 2)");
  EXPECT_EQ(0.0f, orc->motion.speedFactor);
  EXPECT_EQ(0, sleep->ordered);
  EXPECT_EQ(TSleepB::kPriority, sleep->GetIdlePriority());
  Run("SendCharacterCommand('ORC', CHARACTER_COMMAND_SLEEP or 1)");
  EXPECT_EQ(TSleepB::kOrderedPriority, sleep->GetIdlePriority());
}

// The avatar does not morph.
TEST_F(CharacterStateTest, MorphLeavesTheAvatar) {
  auto* hero = Make<TAvatarE>("HERO");
  hero->behaviorManager.character = hero;
  hero->lifeTracker.life = 5.0f;
  Run("Morph('HERO', 40, 0)");
  EXPECT_EQ(0, hero->behaviorManager.GetQueueCount());
}

}  // namespace character_state_tests
