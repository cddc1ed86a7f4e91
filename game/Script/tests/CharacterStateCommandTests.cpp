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
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/LocomotionMotion.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Items/ItemSets.h"
#include "game/Items/ItemSpawners.h"
#include "game/Items/Projectiles.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/Spawners/Spawners.h"
#include "game/Player/Player.h"
#include "game/Script/CharacterStateCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/ResourceLists.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityAlias.h"
#include "testsupport/DebugCapture.h"

namespace character_state_tests {

// Keeps what it spawns so the test can look at it after the command let
// it go.
class KeptResource : public TLocalEntityResource {
 public:
  // Returns E_FAIL when no entity came out, so a failed creation shows in the result and not just
  // as an empty reference.
  HRESULT CreateEntity(TERef& out) override {
    TECreateObject<TLocalEntity>(out);
    return out ? S_OK : E_FAIL;
  }
  // Lets the base class do the real spawning, then takes a reference of its own in last. The
  // counter goes up whatever the result, so it counts spawn requests that reached this resource,
  // not successes.
  HRESULT SpawnEntity(TERef& out) override {
    const HRESULT result = TLocalEntityResource::SpawnEntity(out);
    last = out;
    ++spawned;
    return result;
  }
  TERef last;
  int32_t spawned = 0;
};

// Adds one for each captured message holding the text, so a message with two traces in it would
// still count once.
int32_t CountTraces(testsupport::DebugCapture& capture) {
  int32_t traces = 0;
  for (const std::string& m : capture.Messages()) traces += m.find("Script stack trace") != std::string::npos;
  return traces;
}

// Shared ground for the tests below: a world that is not running, a resource under id 12, another
// under id 0, and the place SPOT at x 10, z 20. SetUp registers both resources and TearDown takes
// them out again, so a test must unregister just what it adds itself.
class CharacterStateTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    kept.Adopt(new KeptResource);
    fallback.Adopt(new KeptResource);
    ASSERT_EQ(S_OK, resources.RegisterResource(kept.As<TEResource>(), "CRATE", 12));
    // Id 0 is what a failed number conversion would typically give. Registering a resource there
    // makes such a slip visible as a spawn in fallback.
    ASSERT_EQ(S_OK, resources.RegisterResource(fallback.As<TEResource>(), "ZERO", 0));
    place = Make<TLocalEntity>("SPOT", 10.0f, 20.0f);
    // A quarter turn about y (half angle 45 degrees, sine and cosine both 0.7071068). It differs
    // from the identity, so a test can tell whether a spawned entity took the place's rotation.
    place->worldTransform.rotation = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
  }
  void TearDown() override {
    for (TERef* r : {&kept, &fallback}) resources.UnregisterResource(r->As<TEResource>());
    // Several tests set the world running and leave it so. The flag is cleared here, before the
    // base class takes the world down.
    world.ClearFlags(TKZWorld::kFlagActive);
    ScriptCommandTest::TearDown();
  }
  KeptResource* Kept() { return kept.As<KeptResource>(); }
  // The entity of the latest spawn through id 12, or null before the first one. The next spawn
  // replaces it.
  TKZLocalEntity* Spawned() { return Kept()->last.As<TKZLocalEntity>(); }

  TERef kept, fallback;
  TLocalEntity* place = nullptr;
};

// The id must be wholly a base-10 number: "12a" spawns nothing, not even
// from the resource whose id is the fallback 0.
TEST_F(CharacterStateTest, SpawnObjectNeedsAWholeNumberIdAndItsPlace) {
  // Both counts are running totals, since nothing resets them between cases. The text '12' brings
  // spawned to 1, the number 12 brings it to 2, and '0' leaves it at 2 while fallbacks goes to 1.
  // Moving or adding a case changes the numbers after it.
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
  // SetUp leaves the running flag alone, so this is the stopped world. The mixed-case name also
  // shows that the alias is stored in capitals.
  Run("SpawnObject('12', 'SPOT', 1, 0, 0, nil, 'Box1')");
  ASSERT_NE(nullptr, Spawned());
  EXPECT_STREQ("BOX1", Spawned()->alias);
  // SPOT exists at this point and the count is still 0, so entities from Make do not sit in the
  // root. A count above 0 would mean the command had added its entity.
  EXPECT_EQ(0, world.GetEntityManager().GetRoot().GetEntityCount());
  EXPECT_FALSE(Spawned()->IsActive());
}

// Offsets are whole numbers; without a look-at the rotation is the
// identity, not the place's; a look-at straight above has no basis and
// gives the place's rotation.
TEST_F(CharacterStateTest, SpawnObjectPlacesAtTheWholeOffsetsWithItsRotation) {
  world.SetFlags(TKZWorld::kFlagActive);
  // The spawn point is x 10 + 1 = 11 and z 20 - 1 = 19. ABOVE shares both and differs in y alone,
  // so the direction to it is exactly vertical.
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
    // A fresh capture for each case, so the trace count below belongs to one script call.
    testsupport::DebugCapture capture;
    Run(c.script);
    ASSERT_NE(nullptr, Spawned()) << c.script;
    const TKZTransform& at = Spawned()->worldTransform;
    // The fraction is cut off towards zero: 1.9 becomes 1 and gives 11, -1.9 becomes -1 and gives
    // 19. Rounding down would turn -1.9 into -2 and give 18.
    EXPECT_EQ(11.0f, at.position.x) << c.script;
    EXPECT_EQ(0.0f, at.position.y) << c.script;
    EXPECT_EQ(19.0f, at.position.z) << c.script;
    // Comparing y and w is enough to tell the two expected rotations apart, as x and z are 0 in
    // both.
    EXPECT_EQ(c.rotation.y, at.rotation.y) << c.script;
    EXPECT_EQ(c.rotation.w, at.rotation.w) << c.script;
    EXPECT_EQ(1, CountTraces(capture)) << "no node near the spawn point: the place's node";
    EXPECT_STREQ("BOX", Spawned()->alias);
    // Takes the entity out of the root before the next case. Kept()->last still refers to it until
    // another spawn replaces it.
    world.GetEntityManager().GetRoot().RemoveEntity(Spawned());
  }
  // Looking east along x turns the entity a quarter about y.
  Run("SpawnObject('12', 'SPOT', 1, 0, -1, 'EAST', 'BOX')");
  ASSERT_NE(nullptr, Spawned());
  // A quaternion and its negative describe the same rotation, so the sign is dropped. The
  // tolerance allows for the rounding of a computed look-at, where the cases above compare copied
  // or constant values exactly.
  EXPECT_NEAR(0.7071068f, std::fabs(Spawned()->worldTransform.rotation.y), 1e-5f);
  world.GetEntityManager().GetRoot().RemoveEntity(Spawned());
}

// A bad index and a failed lookup both answer nil, so the error message is what tells them apart.
// The orc resource starts with no appearances, which puts even index 0 out of range.
TEST_F(CharacterStateTest, SpawnDungeonCharacterRefusesAnAppearanceIndexOutsideTheList) {
  TERef orc;
  orc.Adopt(new TCharacterR);
  ASSERT_EQ(S_OK, resources.RegisterResource(orc.As<TEResource>(), "ORC", 40));
  Make<TGroupE>("BAND");
  testsupport::DebugCapture capture;
  EXPECT_TRUE(Returns("return SpawnDungeonCharacter('SPOT', 40, 0, 'BAND') == nil"));
  // This check has to come before the NOBAND call, because the capture keeps collecting and that
  // call brings the very message that must be absent here.
  EXPECT_FALSE(capture.Contains(kDebugError, "Either target, group or Character Resource is missing."));
  EXPECT_TRUE(Returns("return SpawnDungeonCharacter('SPOT', 40, 0, 'NOBAND') == nil"));
  EXPECT_TRUE(capture.Contains(kDebugError, "Either target, group or Character Resource is missing."));
  // With one appearance index 0 spawns: in the group, at the target.
  TERef look;
  TCharacterR::CreateAppearance(look);
  // The id 2 differs from the list index 0, so the check on appearanceId below proves that the
  // index was turned into the appearance's id and not stored as it is.
  look.As<TCAppearance>()->id = 2;
  orc.As<TCharacterR>()->appearances.list.Add(look.Get());
  world.SetFlags(TKZWorld::kFlagActive);
  Run("SPAWNED = SpawnDungeonCharacter('SPOT', 40, 0, 'BAND')");
  lua_getglobal(manager->GetState(), "SPAWNED");
  // The text is copied into a std::string before the pop, since Lua may free a string once it is
  // off the stack. A nil result has no text and becomes the empty string.
  const std::string alias =
      lua_tostring(manager->GetState(), -1) ? lua_tostring(manager->GetState(), -1) : "";
  lua_pop(manager->GetState(), 1);
  ASSERT_EQ('#', alias.empty() ? ' ' : alias[0]);
  // The returned name is '#' followed by the entity id in hexadecimal, so '#1F' would be id 31.
  // The check above has to pass first, because std::stoi throws on text that is no number.
  auto* spawned = dynamic_cast<TCharacterE*>(
      world.GetEntityManager().FindEntityById(std::stoi(alias.substr(1), nullptr, 16)));
  ASSERT_NE(nullptr, spawned);
  EXPECT_EQ(2, spawned->appearanceId);
  // The group is stored as an entity id, not as a pointer, so the alias is looked up and the ids
  // are compared.
  EXPECT_EQ(FindEntityByAliasText(&world.GetEntityManager().GetAliasTable(), "BAND")->id, spawned->groupId);
  EXPECT_EQ(10.0f, spawned->worldTransform.position.x);
  EXPECT_EQ(20.0f, spawned->worldTransform.position.z);
  world.GetEntityManager().GetRoot().RemoveEntity(spawned);
  resources.UnregisterResource(orc.As<TEResource>());
}

// Adds a player, a group and a character that are registered with the entity manager, so that they
// can be found by id as well as by alias. Groups are compared by id in these tests, and the copy
// of a group is reached that way.
class CloneTest : public CharacterStateTest {
 protected:
  void SetUp() override {
    CharacterStateTest::SetUp();
    // Clones are made through the class table; alone the test fills it.
    uint32_t base = 0;
    // The lookup fails for a class that is not in the table yet. Asking first avoids registering a
    // class again when another test in the same process has already done so.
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
    // Undoes each Register call while the entities still exist, ahead of the base TearDown.
    for (TKZEntity* e : registered) entities->UnregisterEntity(e);
    CharacterStateTest::TearDown();
  }
  template <class T>
  T* Register(T* entity) {
    // The id comes from the count before the entity is added: PLAYER1 gets 5000, BAND 5001 and
    // GRUNT 5002. Google Test builds a new fixture object for each test, so the numbers start over
    // every time.
    entity->id = 5000 + static_cast<int32_t>(registered.size());
    EXPECT_EQ(0, entities->RegisterEntity(entity, nullptr));
    registered.push_back(entity);
    return entity;
  }
  // Runs the script with its result in the Lua global CLONE, then resolves the returned name to an
  // entity. Answers null for a nil result, an unknown name or an entity that is no character.
  TCharacterE* Clone(const char* script) {
    Run(std::string("CLONE = ") + script);
    lua_State* state = manager->GetState();
    lua_getglobal(state, "CLONE");
    const std::string alias = lua_tostring(state, -1) ? lua_tostring(state, -1) : "";
    lua_pop(state, 1);
    TKZEntity* e = FindEntityByAliasText(&entities->GetAliasTable(), alias.c_str());
    // A name missing from the alias table may still be an id in the '#' and hexadecimal form. The
    // length check keeps a lone '#' away from std::stoi, which throws on empty text.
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
  // A player's id serves as a group id here. The clone must join that same player, not a copy of
  // it.
  grunt->groupId = player->id;
  TCharacterE* clone = Clone("CloneCharacter('GRUNT')");
  ASSERT_NE(nullptr, clone);
  EXPECT_NE(grunt, clone);
  EXPECT_EQ(player->id, clone->groupId);
  entities->ResetCreatedEntities();
  grunt->groupId = band->id;
  clone = Clone("CloneCharacter('GRUNT', 'SPOT')");
  ASSERT_NE(nullptr, clone);
  // A different id alone would also fit a clone without a group, so the lookup below makes sure
  // the id belongs to a real entity of the group class.
  EXPECT_NE(band->id, clone->groupId);
  TKZEntity* copy = entities->FindEntityById(clone->groupId);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(TGroupE::kClassId, copy->GetClassId());
  EXPECT_EQ(10.0f, clone->worldTransform.position.x) << "the clone takes the place's transform";
  // The clone leaves the copied group before TearDown resets the created entities.
  clone->MoveToGroup(nullptr);
}

TEST_F(CloneTest, CloneEntityRefusesACharacterWithTwoStackTraces) {
  testsupport::DebugCapture capture;
  // GRUNT is a name the test above clones from without trouble, so the nil here comes from the
  // kind of entity and not from a failed lookup.
  EXPECT_TRUE(Returns("return CloneEntity('GRUNT') == nil"));
  EXPECT_EQ(2, CountTraces(capture));
}

// The first player's tower with one kept red minion in the barracks and
// one in the graveyard, and the red kind with appearances for levels 1, 3
// and 3 (ids 10, 11, 12).
class KeptMinionTest : public CharacterStateTest {
 protected:
  void SetUp() override {
    CharacterStateTest::SetUp();
    // The world is given the address of a fixture member. TearDown sets it back to null, so that
    // it does not outlive the tower it points to.
    world.SetFirstPlayerTower(&tower);
    for (TMinionDataList* list : {&tower.tower.minions, &tower.tower.deadMinions}) {
      TERef record;
      record.Adopt(new TMinionData);
      record.As<TMinionData>()->minionType = TMinionData::kRed;
      // The name index marks the list a record came from: 4 for the barracks, 9 for the graveyard.
      // The tests read it back from the clone.
      record.As<TMinionData>()->nameIndex = list == &tower.tower.minions ? 4 : 9;
      list->Add(record.Get());
    }
    // Slot 1 is the upgrade level of the red kind. With 3 here and a record of level 1, the higher
    // value 3 decides.
    tower.tower.minionUpgradeLevels[1] = 3;
    kind.Adopt(new TMinionR);
    auto* red = kind.As<TMinionR>();
    red->SetSecondName("RedMinion");
    // Two appearances share level 3 so that a test can tell the last match, id 12, from the first,
    // id 11.
    const int32_t levels[] = {1, 3, 3};
    for (int32_t i = 0; i < 3; ++i) {
      TERef look;
      TCharacterR::CreateAppearance(look);
      look.As<TCAppearance>()->id = 10 + i;
      look.As<TCAppearance>()->minionLevel = levels[i];
      red->appearances.list.Add(look.Get());
    }
    // The kind goes straight into the character list without RegisterResource, so TearDown removes
    // it from that list in the same direct way.
    resources.GetCharacters().Add(red);
  }
  void TearDown() override {
    // The clones were added to the world, so they are taken out of the root before the kind and
    // the tower go.
    for (TMinionE* minion : clones) world.GetEntityManager().GetRoot().RemoveEntity(minion);
    resources.GetCharacters().Remove(kind.Get());
    world.SetFirstPlayerTower(nullptr);
    CharacterStateTest::TearDown();
  }
  // The minion the script's clone names, or null for nil.
  TMinionE* Cloned(const std::string& script) {
    Run("CLONE = " + script);
    lua_State* state = manager->GetState();
    lua_getglobal(state, "CLONE");
    const std::string alias = lua_tostring(state, -1) ? lua_tostring(state, -1) : "";
    lua_pop(state, 1);
    // Accepts the '#' and hexadecimal form alone. A nil result arrives as empty text and ends here
    // too, so it does not reach std::stoi.
    if (alias.size() < 2 || alias[0] != '#') return nullptr;
    auto* minion = dynamic_cast<TMinionE*>(
        world.GetEntityManager().FindEntityById(std::stoi(alias.substr(1), nullptr, 16)));
    // Remembered for removal in TearDown. Null results are not stored, so the positions in clones
    // count successful calls.
    if (minion) clones.push_back(minion);
    return minion;
  }

  std::vector<TMinionE*> clones;
  TPlayerTower tower;
  TERef kind;
};

// Both barracks names clone the selected record at the higher of its level
// and the colour's upgrade (the last appearance of that level), in the
// world with the record's name index, at the place when one is named.
TEST_F(KeptMinionTest, TheBarracksClonesTakeTheSelectedRecordAtItsUpgradeLevel) {
  EXPECT_EQ(nullptr, Cloned("CloneSelectedBarracksMinion('redminion')")) << "nothing selected";
  tower.tower.selectedBarracksMinion = 0;
  for (const char* script :
       {"CloneSelectedBarracksMinion('redminion')", "CloneLastResurrectedMinion('REDMINION', 'SPOT')"}) {
    TMinionE* minion = Cloned(script);
    ASSERT_NE(nullptr, minion) << script;
    // The higher of record level 1 and upgrade 3 is 3. Ids 11 and 12 both have that level and the
    // later one wins.
    EXPECT_EQ(12, minion->appearanceId) << script;
    EXPECT_EQ(4, minion->nameIndex) << script;
    EXPECT_TRUE(minion->IsOwned()) << "added to the world";
  }
  // The call with nothing selected stored no clone, so index 0 is the clone without a place and
  // index 1 the one made at SPOT.
  ASSERT_EQ(2u, clones.size());
  EXPECT_NE(10.0f, clones[0]->worldTransform.position.x) << "no place: not moved";
  EXPECT_EQ(10.0f, clones[1]->worldTransform.position.x) << "the second clone stands at the place";
  tower.tower.minionUpgradeLevels[1] = 0;
  // With the upgrade at 0 the higher level is the record's 1, which only appearance 10 has.
  EXPECT_EQ(10, Cloned("CloneSelectedBarracksMinion('RedMinion')")->appearanceId)
      << "the record's own level 1";
  // The higher level becomes 7. There is no step down to the best level available, so the answer
  // is nil and not the level 3 look.
  tower.tower.minionUpgradeLevels[1] = 7;
  EXPECT_EQ(nullptr, Cloned("CloneSelectedBarracksMinion('RedMinion')")) << "no appearance of level 7";
  // Back to a level that works, so the nil below comes from the name BlueMinion and not from the
  // level.
  tower.tower.minionUpgradeLevels[1] = 3;
  EXPECT_EQ(nullptr, Cloned("CloneSelectedBarracksMinion('BlueMinion')"));
  // The barracks list holds one record, at index 0, so 1 is the first index beyond it.
  tower.tower.selectedBarracksMinion = 1;
  EXPECT_EQ(nullptr, Cloned("CloneSelectedBarracksMinion('RedMinion')")) << "past the list";
}

TEST_F(KeptMinionTest, TheGraveyardCloneTakesTheSelectedDeadRecord) {
  // A selection in the barracks must not count for the graveyard, which has its own index into its
  // own list.
  tower.tower.selectedBarracksMinion = 0;
  EXPECT_EQ(nullptr, Cloned("CloneSelectedGraveyardMinion('RedMinion')"))
      << "nothing selected in the graveyard";
  tower.tower.selectedGraveyardMinion = 0;
  TMinionE* minion = Cloned("CloneSelectedGraveyardMinion('RedMinion')");
  ASSERT_NE(nullptr, minion);
  EXPECT_EQ(9, minion->nameIndex);
}

// Only frozen entities that are not concealed yet are concealed.
TEST_F(CharacterStateTest, ConcealTakesOnlyFrozenEntities) {
  auto* frozen = Make<TLocalEntity>("ICE");
  auto* live = Make<TLocalEntity>("LIVE");
  // The paused flag is what the command takes as frozen, and the suspended flag is how concealment
  // shows.
  frozen->flags |= TKZEntity::kFlagPaused;
  // The last call passes no name at all, and the two checks below must hold after it as well.
  Run("ConcealFrozenEntity('ICE') ConcealFrozenEntity('LIVE') ConcealFrozenEntity()");
  EXPECT_TRUE(frozen->flags & TKZEntity::kFlagSuspended);
  EXPECT_FALSE(live->flags & TKZEntity::kFlagSuspended);
}

TEST_F(CharacterStateTest, PuppetsAppearancesAndSwitches) {
  auto* orc = Make<TCharacterE>("ORC");
  orc->behaviorManager.character = orc;
  auto* sleep = new TSleepB;
  orc->behaviorManager.behaviors.Add(sleep);
  // The behaviour list keeps its own reference, so the one from new is given up here. The plain
  // pointer stays usable for as long as the list holds the behaviour.
  sleep->Release();
  orc->lifeTracker.life = 5.0f;
  Run("MakePuppet('ORC')");
  EXPECT_TRUE(orc->stateFlags & TCBehaviorManager::kStateBehaviorsOff);
  Run("ResetPuppet('ORC')");
  EXPECT_FALSE(orc->stateFlags & TCBehaviorManager::kStateBehaviorsOff);
  // -1 stands both for a character without a set appearance and for an unknown name, so a script
  // cannot tell the two apart by this value.
  EXPECT_TRUE(Returns("return GetCharacterAppearance('ORC') == -1 and GetCharacterAppearance('NOBODY') == -1"));
  orc->appearanceId = 3;
  Run("SetCharacterAppearance('ORC', 4)");
  // A refused id does not leave the old appearance 3 in place. The field falls back to -1.
  EXPECT_EQ(-1, orc->appearanceId) << "an id its resource does not have";
  Run("SetCharacterMoveSpeedMul('ORC', 0.5) SetCharacterWalkAway('ORC', 1) ToggleInvulnerability('ORC', true)");
  TCMoveMotionParams walk;
  walk.speed = 4.0f;
  BeginMoveMotion(TCMoveTrack{}, orc, walk);
  // 4.0 times the multiplier 0.5 gives 2.0. The motion is begun after the script has run, since
  // the multiplier is applied when a move starts.
  EXPECT_EQ(2.0f, orc->motion.targetSpeed) << "a move started after it takes the multiplier";
  // The number 1 leaves walkAway at 0, while the boolean true passed to ToggleInvulnerability sets
  // its switch to 1.
  EXPECT_EQ(0, orc->walkAway);
  EXPECT_EQ(1, orc->lifeTracker.invulnerable);
  // In Lua 0/0 is NaN. It must end as a factor of 0, because a stored NaN would spread to every
  // speed multiplied by it. Command 2 must leave the sleep behaviour without an order.
  Run("SetCharacterMoveSpeedMul('ORC', 0/0) SendCharacterCommand('ORC', 2)");
  EXPECT_EQ(0.0f, orc->motion.speedFactor);
  EXPECT_EQ(0, sleep->ordered);
  EXPECT_EQ(TSleepB::kPriority, sleep->GetIdlePriority());
  // If the constant is not defined as a Lua global it reads as nil, and "nil or 1" gives 1.
  Run("SendCharacterCommand('ORC', CHARACTER_COMMAND_SLEEP or 1)");
  EXPECT_EQ(TSleepB::kOrderedPriority, sleep->GetIdlePriority());
}

// The selected type's name from the gameplay settings; the selection is
// added as -1 when the world has none, and no type gives nil.
TEST_F(CharacterStateTest, DungeonEnemyTypeAliasNamesTheSelectedType) {
  EXPECT_TRUE(Returns("return GetDungeonEnemyTypeAlias() == nil"));
  // The 7 is the default for a missing property. Getting -1 instead proves that the call above
  // added the property.
  EXPECT_EQ(-1, world.GetPropertyList().GetInt("SelectedDungeonEnemy", 7)) << "added with -1";
  TERef packHeld;
  TECreateObject<TSystemResourcePack>(packHeld);
  resources.HoldSystemPack(packHeld.As<TSystemResourcePack>());
  TDungeonEnemySettingsList& types = packHeld.As<TSystemResourcePack>()->GetGameplaySettings().dungeonEnemies;
  for (const char* name : {"Elves", "Dwarves"}) {
    TERef made;
    made.Adopt(new TDungeonEnemySettings);
    made.As<TESettings>()->name = name;
    // A negative result from AddItem means the type was not added, and the lookup by position
    // below relies on both being there.
    ASSERT_LE(0, types.AddItem(made.As<TESettings>()));
  }
  // The selection holds the id of the settings, not their position in the list, so the id is read
  // back from the second entry.
  const int32_t dwarves = types.GetSettings(1)->id;
  world.GetPropertyList().SetInt("SelectedDungeonEnemy", dwarves);
  EXPECT_TRUE(Returns("return GetDungeonEnemyTypeAlias() == 'Dwarves'"));
  // An id that no added type has gives nil again, not the nearest type.
  world.GetPropertyList().SetInt("SelectedDungeonEnemy", dwarves + 1);
  EXPECT_TRUE(Returns("return GetDungeonEnemyTypeAlias() == nil"));
}

// Counts the entries it is asked to spawn.
class CountingItemSpawner : public TItemSpawnerOE {
 public:
  // Runs the real spawning first and then counts the request, whether or not an object came of it.
  void SpawnEntry(int32_t index, int64_t now) override {
    TItemSpawnerOE::SpawnEntry(index, now);
    ++entries;
  }
  int32_t entries = 0;
};

// At its limit the spawner fills its set only when forced (strictly true);
// a missing spawner is named in a message after the lookup's report.
TEST_F(CharacterStateTest, SpawnItemObjectSetFillsTheWholeSetUnlessAtItsLimit) {
  TERef setHeld;
  setHeld.Adopt(new TItemObjectSet);
  auto* set = setHeld.As<TItemObjectSet>();
  for (int32_t i = 0; i < 3; ++i) {
    TERef entry;
    entry.Adopt(new TItemSetItem);
    set->items.Add(entry.Get());
  }
  TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
  root.AddEntity(set);
  auto* spawner = Make<CountingItemSpawner>("CHEST");
  spawner->items.SetTarget(set);
  spawner->spawnMode = TSpawnerIF::kModeInOrder;
  // A capacity of 0 puts the spawner at its limit before it has made anything.
  spawner->spawnCapacity = 0;
  // The second call passes 1, which Lua's own conditions treat as true. The command must not take
  // it as force.
  Run("SpawnItemObjectSet('CHEST') SpawnItemObjectSet('CHEST', 1)");
  EXPECT_EQ(0, spawner->entries) << "at its limit and not forced";
  Run("SpawnItemObjectSet('CHEST', true)");
  EXPECT_EQ(3, spawner->entries);
  spawner->spawnCapacity = 5;
  Run("SpawnItemObjectSet('CHEST', false)");
  // The count runs on from the forced fill: 3 + 3 = 6. Passing false is fine here because the
  // spawner is now below its limit.
  EXPECT_EQ(6, spawner->entries);
  testsupport::DebugCapture capture;
  Run("SpawnItemObjectSet('NOCHEST', true)");
  EXPECT_EQ(1, CountTraces(capture));
  // The trace above comes from the failed lookup, and this warning is the command's own, with the
  // name as the script gave it.
  EXPECT_TRUE(capture.Contains(kDebugWarning, "Spawner \"NOCHEST\" could not be found."));
  // The spawner lets go of the set before the set leaves the root.
  spawner->items.SetTarget(nullptr);
  root.RemoveEntity(set);
}

// Stands in for its set: each entry asked for lists a new character.
class CountingCharacterSpawner : public TCharacterSpawnerOE {
 public:
  // The base class is not called. The index is noted and a bare character is listed as spawned,
  // while characters_ keeps a reference of its own to it.
  void SpawnEntry(int32_t index, int64_t) override {
    indices.push_back(index);
    TERef made;
    made.Adopt(new TCharacterE);
    spawnedCharacters.Add(made.Get());
    characters_.push_back(made);
  }
  std::vector<int32_t> indices;
  std::vector<TERef> characters_;
};

// The whole set or an amount of drawn entries, unforced only below the
// limit; whether a listed character came from the spawner; a missing
// spawner is named.
TEST_F(CharacterStateTest, CharacterSpawnerCommandsSpawnTheSetOrAnAmountAndKnowTheirCharacters) {
  TERef setHeld;
  setHeld.Adopt(new TCharacterSet);
  auto* set = setHeld.As<TCharacterSet>();
  for (int32_t i = 0; i < 3; ++i) {
    TERef entry;
    entry.Adopt(new TCharacterSetItem);
    set->setItems.Add(entry.Get());
  }
  TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
  root.AddEntity(set);
  // The services are shared by the whole process. The full set is saved, one entry is replaced in
  // a copy, and the saved set goes back at the end so that later tests see what was there before.
  const TObjectServices saved = GetObjectServices();
  TObjectServices services = saved;
  services.characterSetEntries = [](TKZEntity* entity) -> TEObjectList* {
    // The class is checked before the static_cast, which would otherwise read an unrelated entity
    // as a character set. A null entity also answers null.
    return entity && entity->IsKindOf(TCharacterSet::kClassId) ? &static_cast<TCharacterSet*>(entity)->setItems
                                                               : nullptr;
  };
  SetObjectServices(services);
  auto* spawner = Make<CountingCharacterSpawner>("PIT");
  spawner->characters.SetTarget(set);
  spawner->spawnMode = TSpawnerIF::kModeInOrder;
  spawner->spawnCapacity = 0;
  // The last call passes 1 as its force argument. Like the item command, this one must accept
  // nothing but true.
  Run("SpawnCharacterSet('PIT') SpawnCharacterAmount('PIT', 2) SpawnCharacterAmount('PIT', 2, 1)");
  EXPECT_TRUE(spawner->indices.empty()) << "at its limit and not forced";
  Run("SpawnCharacterSet('PIT', true)");
  // The in-order mode makes the sequence predictable: each of the three entries once, from 0 to 2.
  EXPECT_EQ(spawner->indices, (std::vector<int32_t>{0, 1, 2}));
  Run("SpawnCharacterAmount('PIT', 0, true) SpawnCharacterAmount('PIT', 'x', true)");
  EXPECT_EQ(spawner->indices.size(), 3u) << "a count of 0 (or no number) spawns nothing";
  Run("SpawnCharacterAmount('PIT', 4, true)");
  // 3 + 4 = 7. The amount is not cut to the size of the set, so four draws from three entries must
  // repeat one.
  EXPECT_EQ(spawner->indices.size(), 7u);

  auto* listed = Make<TCharacterE>("SPAWNED");
  Make<TCharacterE>("STRANGER");
  // This character was not made by the spawner. Being in its list is all that IsSpawnOf goes by,
  // as the removal below shows from the other side.
  spawner->spawnedCharacters.Add(listed);
  EXPECT_TRUE(Returns("return IsSpawnOf('PIT', 'SPAWNED')"));
  EXPECT_TRUE(Returns("return not IsSpawnOf('PIT', 'STRANGER')"));
  spawner->spawnedCharacters.Remove(listed);
  EXPECT_TRUE(Returns("return not IsSpawnOf('PIT', 'SPAWNED')")) << "no longer listed";

  testsupport::DebugCapture capture;
  Run("SpawnCharacterSet('NOPIT', true)");
  EXPECT_TRUE(capture.Contains(kDebugWarning, "CharacterSpawner \"NOPIT\" could not be found."));
  spawner->ReleaseSpawned();
  spawner->characters.SetTarget(nullptr);
  root.RemoveEntity(set);
  // Goes last, after the spawner and the set have been detached with the replaced services still
  // in place.
  SetObjectServices(saved);
}

// The named behaviour (any case) becomes the successor of the running one,
// with the skip-conditions flag only for true; an unknown name traces.
TEST_F(CharacterStateTest, SetNextBehaviorMakesTheNamedBehaviourTheSuccessor) {
  auto* orc = Make<TCharacterE>("ORC");
  orc->behaviorManager.character = orc;
  TERef resourcesHeld[2];
  TCBehavior* made[2] = {};
  const char* names[2] = {"Guard", "Patrol"};
  for (int32_t i = 0; i < 2; ++i) {
    // Both behaviours are of the same class and differ in their resource's name alone, so a match
    // can only come from the name.
    resourcesHeld[i].Adopt(new TSleepBR);
    resourcesHeld[i].As<TCBehaviorResource>()->name = names[i];
    made[i] = new TSleepB;
    made[i]->resource = resourcesHeld[i].As<TCBehaviorResource>();
    orc->behaviorManager.behaviors.Add(made[i]);
    made[i]->Release();
  }
  // The first behaviour is made the running one by hand, as a successor needs something to follow.
  orc->behaviorManager.running = made[0];
  EXPECT_TRUE(Returns("return GetNextBehavior('ORC') == nil and GetNextBehavior('NOBODY') == nil"));
  Run("SetNextBehavior('ORC', 'patrol', true)");
  EXPECT_EQ(made[1], orc->behaviorManager.pendingSuccessor);
  EXPECT_TRUE(made[1]->flags & TCBehavior::kFlagSkipConditions);
  // The answer has the resource's own spelling, not the lower-case text that the script passed.
  EXPECT_TRUE(Returns("return GetNextBehavior('ORC') == 'Patrol'"));
  // Guard is the running behaviour, so a behaviour may be named as its own successor. It also
  // replaces the pending Patrol.
  Run("SetNextBehavior('ORC', 'GUARD', 1)");
  EXPECT_EQ(made[0], orc->behaviorManager.pendingSuccessor);
  EXPECT_FALSE(made[0]->flags & TCBehavior::kFlagSkipConditions) << "only true skips the conditions";
  testsupport::DebugCapture capture;
  // One unknown name and one missing name, each with its own trace. Neither may clear the
  // successor set before.
  Run("SetNextBehavior('ORC', 'Dance') SetNextBehavior('ORC')");
  EXPECT_EQ(2, CountTraces(capture));
  EXPECT_EQ(made[0], orc->behaviorManager.pendingSuccessor);
  orc->behaviorManager.running.ReleaseRef();
  orc->behaviorManager.pendingSuccessor = nullptr;
  // resourcesHeld ends with this function, while the orc and its behaviours stay until the fixture
  // is taken down. Clearing the links keeps the behaviours from referring to resources that may be
  // gone by then.
  for (TCBehavior* b : made) b->resource = nullptr;
}

// Frozen projectiles that are not concealed yet are concealed; others and
// entities of other classes stay.
TEST_F(CharacterStateTest, ConcealFrozenProjectilesTakesOnlyFrozenProjectiles) {
  TKZEntityManager& entities = world.GetEntityManager();
  // One entity for each part of the rule: index 0 becomes a frozen projectile, 1 stays a
  // projectile that is not frozen, and 2 becomes frozen but is no projectile. They have no alias,
  // so they are registered by hand under ids 7000 to 7002.
  TKZEntity* made[3] = {Make<TProjectileE>(nullptr), Make<TProjectileE>(nullptr),
                        Make<TLocalEntity>(nullptr)};
  for (int32_t i = 0; i < 3; ++i) {
    made[i]->id = 7000 + i;
    ASSERT_EQ(0, entities.RegisterEntity(made[i], nullptr));
  }
  made[0]->flags |= TKZEntity::kFlagPaused;
  made[2]->flags |= TKZEntity::kFlagPaused;
  // The result is 0 although one projectile gets concealed, so it is not a count. A null world
  // below gives 0 as well.
  EXPECT_EQ(0, ConcealFrozenProjectiles(&world));
  EXPECT_TRUE(made[0]->flags & TKZEntity::kFlagSuspended);
  EXPECT_FALSE(made[1]->flags & TKZEntity::kFlagSuspended);
  EXPECT_FALSE(made[2]->flags & TKZEntity::kFlagSuspended);
  for (TKZEntity* e : made) entities.UnregisterEntity(e);
  EXPECT_EQ(0, ConcealFrozenProjectiles(nullptr));
}

// The avatar does not morph.
TEST_F(CharacterStateTest, MorphLeavesTheAvatar) {
  auto* hero = Make<TAvatarE>("HERO");
  hero->behaviorManager.character = hero;
  hero->lifeTracker.life = 5.0f;
  Run("Morph('HERO', 40, 0)");
  // An empty queue shows that no morph was lined up for the avatar.
  EXPECT_EQ(0, hero->behaviorManager.GetQueueCount());
}

}  // namespace character_state_tests
