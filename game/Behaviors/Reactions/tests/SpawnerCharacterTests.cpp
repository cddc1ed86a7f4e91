// Characters a spawner brings into a running map from its set: the entry's
// settings on the new character, the free place around the spawner, the
// group, and each failure with its line.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Behaviors/Reactions/MorphBehaviors.h"
#include "game/Behaviors/Reactions/SpawnerCharacters.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/Spawners/Spawners.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScript.h"
#include "testsupport/DebugCapture.h"

namespace {

// Both ids are used twice, on the kind or its appearance and on the set's entry. The spawn finds
// its resource only while the two agree; the failure cases break the match with 99999 and 9.
constexpr int32_t kKindId = 5801;
constexpr int32_t kLookId = 4;

class SpawnerCharacters : public behaviorworld::BehaviorWorldFixture {
 protected:
  // Done in the constructor because the base SetUp starts the world with these resources. The
  // library is a member, so it is ready before this body runs.
  SpawnerCharacters() { startResources = library.manager; }
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    ASSERT_TRUE(library.ready);
    ASSERT_EQ(spawned.ResolveLinks(), 0);
    spawned.SetId(kKindId);
    ASSERT_EQ(library.library->AddResource(&spawned, "SPAWNED"), S_OK);
    TERef look;
    TCharacterR::CreateAppearance(look);
    look.As<TCAppearance>()->id = kLookId;
    spawned.appearances.list.Add(look.Get());

    setRef.Adopt(new TCharacterSet);
    set = setRef.As<TCharacterSet>();
    TERef item;
    item.Adopt(new TCharacterSetItem);
    // A plain pointer for the tests to edit. The set holds the item after SetUp has let go of its
    // own reference.
    entry = item.As<TCharacterSetItem>();
    entry->itemResourceId = kKindId;
    entry->itemAppearanceId = kLookId;
    entry->itemName = "Grunt";
    entry->behaviorMode.modeName = "GUARD";
    entry->characterScripts.viewRange = 2;
    set->setItems.Add(item.Get());
    // The alias is stored in capitals, which is why the expected log line names the set GRUNTS.
    SetAliasText(set->alias, "Grunts");
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(set), 0);

    groupRef.Adopt(new TGroupE);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(groupRef.As<TGroupE>()), 0);

    spawnerRef.Adopt(new TCharacterSpawnerOE);
    spawner = spawnerRef.As<TCharacterSpawnerOE>();
    ASSERT_EQ(spawner->BindResource(&spawnerKind), 0);
    TEVector3 at;
    // The spawner is placed by position, not by node, so the node is turned into its world
    // position first. Tests can then expect the character at 30, 30.
    ASSERT_GE(Nodes().GetNodePosition({30, 30, locomotiontest::kTerrain}, &at), 0);
    TKZTransform place;
    place.position = at;
    place.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    spawner->SetWorldTransform(place, true);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(spawner), 0);
    spawner->characters.SetTarget(set);
    spawner->targetGroup.SetTarget(groupRef.As<TGroupE>());
    // With no radius the place is not scattered around the spawner. The fixed seed below keeps any
    // other random choice the same in each run.
    spawner->spawnRadius = 0.0f;
    SeedRandom(11);
  }
  void TearDown() override {
    TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
    // Counted down from the end, since removing a character may shorten the list being walked.
    // With three characters the order is 2, 1, 0.
    for (int32_t i = spawner->spawnedCharacters.GetCount() - 1; i >= 0; --i) {
      auto* made = static_cast<TCharacterE*>(spawner->spawnedCharacters.GetEntity(i));
      // Behaviours still waiting in the queue are dropped before the character leaves the world.
      made->behaviorManager.queue.clear();
      root.RemoveEntity(made);
    }
    root.RemoveEntity(spawner);
    // The member list is emptied before the group itself is removed. The spawned kind is a member
    // of the fixture, so it also leaves the library before the base teardown.
    groupRef.As<TGroupE>()->members.members.SetCapacity(0);
    root.RemoveEntity(groupRef.As<TGroupE>());
    root.RemoveEntity(set);
    ReleaseCharacters();
    library.library->RemoveResource(&spawned);
    BehaviorWorldFixture::TearDown();
  }
  TCharacterE* Spawn() {
    // SpawnEntry() gives no character back here, so success is read from the spawner's list: a new
    // one sits at the old count, for example index 0 after the first spawn. An unchanged count
    // means the spawn failed, and the answer is null.
    const int32_t before = spawner->spawnedCharacters.GetCount();
    spawner->SpawnEntry(0, world.GetCurrentTime());
    if (spawner->spawnedCharacters.GetCount() == before) return nullptr;
    return static_cast<TCharacterE*>(spawner->spawnedCharacters.GetEntity(before));
  }

  characterstest::SystemPackLibrary library;
  TCharacterR spawned;
  TCharacterSpawnerOR spawnerKind;
  TERef setRef, groupRef, spawnerRef;
  TCharacterSet* set = nullptr;
  TCharacterSetItem* entry = nullptr;
  TCharacterSpawnerOE* spawner = nullptr;
};

TEST_F(SpawnerCharacters, TheEntryComesOutInTheWorldWithItsModeViewRangeGroupAndSpawnAnimation) {
  TCharacterE* made = Spawn();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->resource, &spawned);
  EXPECT_EQ(world.GetEntityManager().FindEntityById(made->id), made) << "placed into the running world";
  EXPECT_STREQ(made->defaultBehaviorMode.modeName.CStr(), "GUARD");
  // The entry's view range, set to 2 in SetUp, arrives as the character's visibility range.
  EXPECT_EQ(made->visibilityRange, 2);
  EXPECT_EQ(made->GetGroup(), groupRef.As<TGroupE>());
  const TKZNode node = made->GetNode();
  EXPECT_EQ(node.x, 30);
  EXPECT_EQ(node.z, 30);
}

TEST_F(SpawnerCharacters, TheSpawnAnimationIsQueuedOnlyWhenTheSpawnerSchedulesIt) {
  // Asked directly: the spawner's own update of the new character would
  // start the behaviour (and, without a spawn animation, end it).
  for (const uint8_t schedule : {uint8_t{1}, uint8_t{0}}) {
    spawner->scheduleSpawnBehavior = schedule;
    // The character comes straight from the spawn function and not through SpawnEntry(), so the
    // queue can be read before any update has touched it.
    auto* made = static_cast<TCharacterE*>(SpawnSpawnerCharacter(spawner, set, 0, world.GetCurrentTime()));
    ASSERT_NE(made, nullptr);
    bool spawning = false;
    for (const auto& queued : made->behaviorManager.queue)
      spawning = spawning || (queued.behavior && queued.behavior->IsKindOf(TSpawningB::kClassId));
    EXPECT_EQ(spawning, schedule == 1);
    // Each round cleans up after itself: the queue first, then the group, then the world. The
    // second round starts without the first character on the spawner's node.
    made->behaviorManager.queue.clear();
    made->GetGroup()->RemoveMember(made);
    world.GetEntityManager().GetRoot().RemoveEntity(made);
  }
}

TEST_F(SpawnerCharacters, ANodeUnderAnotherFootprintIsPassedOverForTheNextReachableOne) {
  // The blocker stands on the node the spawner would choose first. It is of the fixture's ordinary
  // kind, not of the spawned one.
  auto* blocker = PlaceKind<locomotiontest::Blocker>(&kind, 30, 30);
  (void)blocker;
  TCharacterE* made = Spawn();
  ASSERT_NE(made, nullptr);
  const TKZNode node = made->GetNode();
  EXPECT_FALSE(node.x == 30 && node.z == 30) << "the blocker's node is taken";
  // Steps are counted along the two axes, so a character at 28, 33 would be 2 + 3 = 5 steps away
  // and still pass.
  EXPECT_LE(std::abs(node.x - 30) + std::abs(node.z - 30), 5) << "within five steps of the nearest node";
  EXPECT_FALSE(footprints.active) << "the pass's marks are cleared";
}

TEST_F(SpawnerCharacters, TheEntrysScriptsAndTheSpawnersRemoteTriggersJoinTheCharactersOwn) {
  // Each trigger gets a link with a number of its own, so the lists read back at the end show
  // which source a link came from.
  const auto link = [](TKZScriptTrigger& trigger, int32_t scriptId) {
    TERef made;
    made.Adopt(new TKZScriptTriggerLink);
    made.As<TKZScriptTriggerLink>()->scriptId = scriptId;
    trigger.links.Add(made.Get());
  };
  // Links without a script of the map are dropped once the character's
  // controls attach.
  std::vector<TERef> scripts;
  for (const int32_t id : {71, 72, 73}) {
    scripts.emplace_back();
    scripts.back().Adopt(new TKZScript);
    scripts.back().As<TKZScript>()->id = id;
    // The scripts join the map before the spawn, because the links are checked when the controls
    // attach.
    map.GetScripts().Add(scripts.back().Get());
  }
  link(spawner->remoteLifeTriggers.onKill, 71);
  link(entry->lifeTrackerScripts.onKill, 72);
  link(entry->characterScripts.onEvent, 73);
  TCharacterE* made = Spawn();
  ASSERT_NE(made, nullptr);
  const auto ids = [](const TKZScriptTrigger& trigger) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < trigger.links.GetCount(); ++i)
      out.push_back(static_cast<TKZScriptTriggerLink*>(trigger.links.GetItem(i))->scriptId);
    return out;
  };
  // The order matters as well as the content: the spawner's remote trigger 71 comes before the
  // entry's own 72.
  EXPECT_EQ(ids(made->lifeTracker.scriptControl.onKill), (std::vector<int32_t>{71, 72}));
  ASSERT_NE(made->GetCharacterScriptControl(), nullptr);
  EXPECT_EQ(ids(made->GetCharacterScriptControl()->onEvent), (std::vector<int32_t>{73}));
}

TEST_F(SpawnerCharacters, WithoutATargetGroupTheCharacterJoinsTheFirstPlayersAvatarsGroup) {
  spawner->targetGroup.SetTarget(nullptr);
  TCharacterE* avatar = PlaceKind(&kind, 10, 10);
  // Static so that the lambda below can use it without a capture.
  static TGroupE* s_player = nullptr;
  TERef playerRef;
  playerRef.Adopt(new TGroupE);
  s_player = playerRef.As<TGroupE>();
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(s_player), 0);
  s_player->AddMember(avatar);
  s_player->SetLeader(avatar);
  const TObjectServices saved = GetObjectServices();
  TObjectServices services = saved;
  services.player = [](TKZWorld*, int32_t index) -> TKZEntity* { return index == 0 ? s_player : nullptr; };
  SetObjectServices(services);
  TCharacterE* made = Spawn();
  // Restored before the assertion, which leaves the test when it fails and would otherwise keep
  // the replaced services for later tests.
  SetObjectServices(saved);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetGroup(), s_player);
  // This group belongs to the test alone, so it is emptied and removed here and not by the
  // fixture.
  s_player->members.members.SetCapacity(0);
  world.GetEntityManager().GetRoot().RemoveEntity(s_player);
}

TEST_F(SpawnerCharacters, EachFailureLogsItsLineAndLeavesNothingInTheWorld) {
  enum Arrange { kNoResource, kNoAppearance, kNoNode, kNoNodeNamed };
  struct Case {
    const char* what;
    Arrange arrange;
    const char* line;  // null: nothing logged
  };
  const Case cases[] = {
      {"no resource", kNoResource, nullptr},
      {"no appearance", kNoAppearance,
       "A CharacterSpawner could not spawn a \"Grunt\" because the specified appearance could not be found "
       "(anymore). CharacterSet was: \"GRUNTS\"."},
      {"no node", kNoNode, "Characterspawner  failed to spawn because no valid movenode could be found."},
      {"no node, named", kNoNodeNamed,
       "Characterspawner \"PIT\"  failed to spawn because no valid movenode could be found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted anew for each case, so anything a case left behind shows up as a difference in that
    // case.
    const int32_t before = world.GetEntityManager().GetRoot().GetBucketEntityCount();
    if (c.arrange == kNoResource) entry->itemResourceId = 99999;
    if (c.arrange == kNoAppearance) entry->itemAppearanceId = 9;
    if (c.arrange == kNoNodeNamed) SetAliasText(spawner->alias, "Pit");
    // All 64 by 64 nodes are walled, so no search distance can reach a free one.
    if (c.arrange == kNoNode || c.arrange == kNoNodeNamed)
      for (int32_t x = 0; x < 64; ++x)
        for (int32_t z = 0; z < 64; ++z) Wall(x, z);
    // Started after the set-up, so only what the spawn itself logs is captured.
    testsupport::DebugCapture capture;
    EXPECT_EQ(Spawn(), nullptr);
    if (c.line) {
      EXPECT_TRUE(capture.Contains(kDebugError, c.line));
    } else {
      EXPECT_FALSE(capture.Contains(kDebugError, "CharacterSpawner"));
    }
    EXPECT_EQ(world.GetEntityManager().GetRoot().GetBucketEntityCount(), before);
    EXPECT_EQ(groupRef.As<TGroupE>()->GetMemberCount(), 0);
    // Read after each of the four failures and still 1, so it marks the entry as used and does not
    // count attempts.
    EXPECT_EQ(spawner->usedEntries.at(0), 1) << "the entry counts as used";
    // Back to a spawnable set-up.
    entry->itemResourceId = kKindId;
    entry->itemAppearanceId = kLookId;
    // Lays the floor again over the whole grid, 0 to 63 both ways, since the walls would make any
    // later case fail for the wrong reason.
    move_grid::Floor(MoveSystem(), 0, 0, 63, 63, locomotiontest::kTerrain);
    FreeAllocatedText(spawner->alias);
  }
}

TEST_F(SpawnerCharacters, APlacementTheWorldRefusesTakesTheCharacterOutOfItsGroupAgain) {
  // The world refuses the placement while its map is inactive. By then the character has already
  // joined the group, so the failure must undo that; a member count of 0 shows it did.
  map.Deactivate();
  EXPECT_EQ(Spawn(), nullptr);
  EXPECT_EQ(groupRef.As<TGroupE>()->GetMemberCount(), 0);
}

TEST_F(SpawnerCharacters, TheProgramsStartUpInstallsTheSpawn) {
  // The function itself is compared, so a wrapper that does the same work would not pass.
  EXPECT_EQ(GetObjectServices().spawnCharacter, &SpawnSpawnerCharacter);
}

}  // namespace
