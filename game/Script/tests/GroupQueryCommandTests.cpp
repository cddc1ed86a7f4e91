// The kind, group, side and marker queries as a level script calls them.
#include <gtest/gtest.h>

#include <string>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Script/GroupQueryCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/DebugCapture.h"

namespace group_query_command_tests {

// Runs the queries about kinds, groups, sides, waypoints and events on a small cast: GROUP1 with
// the minion GRUB and the plain character GUARD as its members. The tests change these entities
// directly or by script, then ask a script for the answer or read the fields. Sides, waypoints, a
// boss resource and an extra layer are made by the tests that need them, which also undo the links
// they leave behind. TearDown takes both members out of the group before the base fixture removes
// the entities.
class GroupQueryCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    group = Make<TGroupE>("GROUP1");
    minion = Make<TMinionE>("GRUB");
    minion->id = 0x2f;
    npc = Make<TCharacterE>("GUARD");
    Unalias(minion);
    // The order of joining fixes the indices that scripts see: GRUB is member 0 and GUARD is
    // member 1.
    group->AddMember(minion);
    group->AddMember(npc);
    Alias(minion, "GRUB");
  }
  void TearDown() override {
    group->RemoveMember(npc);
    group->RemoveMember(minion);
    ScriptCommandTest::TearDown();
  }
  TGroupE* group = nullptr;
  TMinionE* minion = nullptr;
  TCharacterE* npc = nullptr;
};

TEST_F(GroupQueryCommandTest, KindTestsAreSilentAndNPCMeansOnlyAPlainCharacter) {
  const struct {
    const char* script;
  } cases[] = {{"return IsTypeNPC('GRUB') == false"},      {"return IsTypeCharacter('GRUB') == true"},
               {"return IsTypeMinion('GRUB') == true"},    {"return IsTypeNPC('GUARD') == true"},
               {"return IsTypeMinion('GUARD') == false"},  {"return IsTypeAvatar('GRUB') == false"},
               {"return IsTypeMinion('NOBODY') == false"}, {"return IsTypeProjectile('GROUP1') == false"}};
  // Captures from here to the end of the test, so neither a failed lookup such as 'NOBODY' nor a
  // kind that does not match may write a message.
  testsupport::DebugCapture log;
  for (const auto& c : cases) EXPECT_TRUE(Returns(c.script)) << c.script;
  // With this flag set, even the right kind answers false; the flag is cleared again below.
  minion->flags |= 0x2000;  // frozen
  EXPECT_TRUE(Returns("return IsTypeMinion('GRUB') == false and IsTypeCharacter('GRUB') == false"));
  minion->flags &= ~0x2000u;
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(GroupQueryCommandTest, GroupMembershipCountsAndMembersByIndex) {
  // Group names match in any case. A member index of -1, or one equal to the count, gives nil,
  // while the count of an unknown group is -1.
  const struct {
    const char* script;
  } cases[] = {{"return IsInGroup('GUARD', 'group1')"},
               {"return IsInGroup('GUARD', 'GROUP2') == false and IsInGroup('GUARD') == false"},
               {"return GetGroup('GRUB') == 'GROUP1'"},
               {"return GetGroupCount('GROUP1') == 2 and GetGroupCount('NOBODY') == -1"},
               {"return GetGroupCharacter('GROUP1', 0) == 'GRUB'"},
               {"return GetGroupCharacter('GROUP1', -1) == nil"},
               {"return GetGroupCharacter('GROUP1', GetGroupCount('GROUP1')) == nil"},
               {"return GetGroupCharacter('GROUP1', 1) == 'GUARD'"}};
  for (const auto& c : cases) EXPECT_TRUE(Returns(c.script)) << c.script;
  // Without an alias, the member is named by '#' and its id. The alias is put back afterwards, as
  // SetUp left it.
  Unalias(npc);
  EXPECT_TRUE(Returns("return GetGroupCharacter('GROUP1', 1) == '#" + std::to_string(npc->id) + "'"));
  Alias(npc, "GUARD");
}

TEST_F(GroupQueryCommandTest, AliveCountFallsAsMembersDie) {
  // Both members need life above 0 to be counted as alive at the start.
  minion->lifeTracker.maximumLife = npc->lifeTracker.maximumLife = 10.0f;
  minion->lifeTracker.life = npc->lifeTracker.life = 10.0f;
  EXPECT_TRUE(Returns("return GetGroupAliveCount('GROUP1') == 2"));
  // Sets tracker 0 of GUARD, its life, to 0, so one of the two drops out of the count.
  Run("SetTrackerValue('GUARD', 0, 0)");
  EXPECT_TRUE(Returns("return GetGroupAliveCount('GROUP1') == 1"));
}

TEST_F(GroupQueryCommandTest, ContactRadiusOfAGroupIsCappedAtFiftyEvenForABoss) {
  characterstest::SystemPackLibrary library;
  ASSERT_TRUE(library.ready);
  TCharacterR boss;
  boss.SetId(5792);
  boss.bossProperties.bigBadBoss = 1;
  boss.bossProperties.allowLargeContactRadius = 1;
  ASSERT_EQ(S_OK, library.library->AddResource(&boss, "BOSS"));
  ASSERT_EQ(0, npc->BindResource(&boss));
  // Addressed by its own name, the boss may take the full 80, since that is below its cap.
  Run("SetContactRadius('GUARD', 80)");
  EXPECT_EQ(80.0f, npc->contactRadius) << "the boss's own cap is 100";
  // Addressed through the group, every member gets at most 50, which also pulls the boss down from
  // 80.
  Run("SetContactRadius('GROUP1', 80)");
  EXPECT_EQ(50.0f, npc->contactRadius);
  EXPECT_EQ(50.0f, minion->contactRadius);
  // A negative radius reads back as -1, whatever its size, and the group still answers 50.
  Run("SetContactRadius('GRUB', -3)");
  EXPECT_TRUE(Returns("return GetContactRadius('GRUB') == -1 and GetContactRadius('GROUP1') == 50"));
  EXPECT_TRUE(Returns("return GetContactMode('GROUP1') == 0 and GetContactMode('NOBODY') == -1"));
  // The resource is a local object that dies before the library does, so both the character and
  // the library must let go of it here.
  npc->UnbindResource();
  library.library->RemoveResource(&boss);
}

TEST_F(GroupQueryCommandTest, SideRelationsChangeBothWaysAndTheSameSideReportsAnError) {
  auto* red = Make<TSideE>("RED");
  // Each side files its relations under the other side's id, so the two ids must differ and are
  // used for the lookups below.
  red->id = 40;
  auto* blue = Make<TSideE>("BLUE");
  blue->id = 41;
  testsupport::DebugCapture log;
  Run("SetSideRelationship('RED', 'BLUE', 1)");
  EXPECT_EQ(TSideRelationList::kFriendly, red->relations.GetRelation(41));
  EXPECT_EQ(TSideRelationList::kFriendly, blue->relations.GetRelation(40));
  EXPECT_TRUE(log.Contains(kDebugInfo, "Relationship between \"RED\" and \"BLUE\" has been changed."));
  // Pairing a side with itself is refused with an error rather than stored.
  Run("SetSideRelationship('RED', 'RED', 2)");
  EXPECT_TRUE(log.Contains(kDebugError, "SetSideRelationship: Unknown error. Relationship not changed."));
  // An unknown side only warns, and the friendly relation set above must survive.
  Run("SetSideRelationship('RED', 'GREEN', 2)");
  EXPECT_TRUE(log.Contains(kDebugWarning, "The side with name \"GREEN\" could not be found."));
  EXPECT_EQ(TSideRelationList::kFriendly, red->relations.GetRelation(41));
}

TEST_F(GroupQueryCommandTest, WayPointIndicesAndLinks) {
  auto* post = Make<TWaypointMarkerOE>("POST");
  auto* next = Make<TWaypointMarkerOE>("NEXT");
  auto* smooth = Make<TSmoothWaypointMarkerOE>("SMOOTH");
  for (TKZEntity* e : {static_cast<TKZEntity*>(post), static_cast<TKZEntity*>(next), static_cast<TKZEntity*>(smooth)})
    e->flags |= TKZEntity::kFlagOwned;  // links point only at entities a manager holds
  // An index of 7 is refused and the field keeps its -1, while 2 is accepted.
  Run("SetOpenWayPointIndex('POST', 7)");
  EXPECT_EQ(-1, post->openIndex);
  Run("SetOpenWayPointIndex('POST', 2)");
  EXPECT_TRUE(Returns("return GetOpenWayPointIndex('POST') == 2 and GetOpenWayPointIndex('NOBODY') == -1"));
  Run("SetWayPointLink('POST', 2, 'NEXT')");
  EXPECT_EQ(next->id, post->nextWaypoints[2].targetId);
  testsupport::DebugCapture log;
  // Two refusals in one script: -1 is no link index on a waypoint, and a smooth waypoint is not
  // taken as the target of a plain one, so link 1 stays empty.
  Run("SetWayPointLink('POST', -1, 'NEXT') SetWayPointLink('POST', 1, 'SMOOTH')");
  EXPECT_EQ(next->id, post->nextWaypoints[2].targetId) << "a refused index changes nothing";
  EXPECT_EQ(-1, post->nextWaypoints[1].targetId);
  EXPECT_TRUE(log.Contains(kDebugWarning, "Script stack trace"));
  Run("SetWayPointLink('POST', 2, '')");
  EXPECT_EQ(-1, post->nextWaypoints[2].targetId);
  // On a character, the index -1 is valid and sets its home, unlike on a waypoint.
  Run("SetWayPointLink('GUARD', -1, 'POST')");
  EXPECT_EQ(post->id, npc->wayPoints.home.targetId);
  // The links are released by hand so that none still points at an entity when the fixture removes
  // them.
  npc->wayPoints.ReleaseLinks();
  for (auto& link : post->nextWaypoints) link.SetTarget(nullptr);
}

TEST_F(GroupQueryCommandTest, EventsDistancesAndTheLastDamager) {
  EXPECT_TRUE(Returns("return GetEvent() == -1"));
  auto* scripts = static_cast<TWorldScriptManager*>(manager);
  // GetEvent reads the value added last: with 33 and then 12 in the list it answers 12, and with
  // an empty list -1.
  scripts->values.Add(33);
  scripts->values.Add(12);
  EXPECT_TRUE(Returns("return GetEvent() == 12"));
  scripts->values.SetCount(0);
  // GRUB stands at the origin, so the distance is the root of 9 + 16, which is 5. An unknown name
  // gives -1.
  npc->worldTransform.position = {3.0f, 0.0f, 4.0f};
  EXPECT_TRUE(Returns("return GetDistanceBetween('GUARD', 'GRUB') == 5 and GetDistanceBetween('GUARD', 'X') == -1"));
  // The attacker is kept as a name, and a character that nobody has hit gives nil.
  npc->lifeTracker.lastAttackerName = "GRUB";
  EXPECT_TRUE(Returns("return GetLastDamagerAlias('GUARD') == 'GRUB' and GetLastDamagerAlias('GRUB') == nil"));
}

// The layer-operation count each view update queued during a recovery saw.
std::vector<int32_t> g_operationsSeen;
// The hook below is a lambda without captures, so it can reach the map and the list above only
// through globals.
TKZMap* g_recoveredMap = nullptr;

TEST_F(GroupQueryCommandTest, RecoveryMovesLayerEntitiesToTheBaseWithTheLayerOperationRaised) {
  TERef layerHeld;
  TECreateObject<TKZLayer>(layerHeld);
  TKZLayer* layer = layerHeld.As<TKZLayer>();
  layer->id = -1;
  ASSERT_EQ(0, map.GetLayerManager().AddLayer(layer));
  TKZLayer* base = map.GetLayerManager().GetLayers().FindById(TKZLayer::kBaseLayerId);
  ASSERT_NE(nullptr, base);
  ASSERT_NE(base, layer);
  // The character is put on the extra layer by hand, in the layer's list and in its own layerId,
  // because the recovery is expected to change both.
  layer->entities.Add(npc);
  npc->layerId = layer->id;
  // The hooks are shared by the whole process, so the old set is kept and put back as soon as the
  // script has run.
  const TKZWorldClockHooks saved = GetWorldClockHooks();
  TKZWorldClockHooks hooks = saved;
  g_recoveredMap = &map;
  g_operationsSeen.clear();
  // Notes the layer operation count at the moment the update is queued; reading it after the
  // script would only show the lowered value.
  hooks.queueViewUpdate = [](TKZEntity*) { g_operationsSeen.push_back(g_recoveredMap->GetLayerOperationCount()); };
  SetWorldClockHooks(&hooks);
  Run("RecoverEntities()");
  SetWorldClockHooks(&saved);
  EXPECT_EQ(0, layer->entities.GetCount());
  EXPECT_EQ(TKZLayer::kBaseLayerId, npc->layerId);
  EXPECT_TRUE(ListContainsEntity(&base->entities, npc));
  EXPECT_EQ(std::vector<int32_t>{1}, g_operationsSeen) << "raised by one while the entity moved";
  EXPECT_EQ(0, map.GetLayerOperationCount()) << "lowered again after";
  // The recovery added the character to the base layer's list, so it is taken out before the
  // fixture removes the character.
  base->entities.RemoveAt(base->entities.IndexOf(npc));
}

}  // namespace group_query_command_tests
