// Groups: membership in joining order, the leader, saved fields, alerts,
// threat counts and what deactivation leaves behind.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/GroupFormation.h"
#include "game/Entity/Core/Hostility.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEntityManager.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// Puts groups through joining, leaving, saving, alerting, threat counting and changes of side or
// formation, mostly by calling the group directly without an entity manager. The fixture's make
// helpers keep a reference to each object in one of three vectors and hand out raw pointers, which
// stay good for the whole test body even when a vector grows, because only the references move.
// Flags, ids, managers and trackers are set by hand where a test needs them. At the end the links
// between characters and groups are cut first, and only then do the vectors let go of the objects.
class GroupTest : public ::testing::Test {
 protected:
  // The active flag is not set here, unlike for a character, so a test that needs a running group
  // sets it or calls Activate itself.
  TGroupE* MakeGroup(int32_t id) {
    groups.emplace_back();
    groups.back().Adopt(new TGroupE);
    auto* g = groups.back().As<TGroupE>();
    g->id = id;
    return g;
  }
  TCharacterE* MakeCharacter(int32_t id) {
    characters.emplace_back();
    characters.back().Adopt(new TCharacterE);
    auto* c = characters.back().As<TCharacterE>();
    c->id = id;
    // A group's update drops members that lack this flag, so a character made without it would
    // vanish from the list at the first UpdateGroup.
    c->flags |= TKZEntity::kFlagActive;
    return c;
  }
  // Stands in for whatever a group is alerted to or threatened by. Both take a plain entity, so no
  // character is needed.
  TKZEntity* MakeEntity(int32_t id) {
    others.emplace_back();
    others.back().Adopt(new TKZEntity);
    auto* e = others.back().As<TKZEntity>();
    e->id = id;
    return e;
  }
  void TearDown() override {
    // A member refers to its group while the group refers to its members and leader. Both
    // directions are cut here, before the vectors release anything, so no object is kept alive by
    // the other.
    for (TERef& c : characters) c.As<TCharacterE>()->group.ReleaseRef();
    for (TERef& g : groups) {
      auto* group = g.As<TGroupE>();
      ClearEntityMembers(&group->members);
      group->leader.ReleaseRef();
      group->alerts.clear();
      group->threats.clear();
      group->side.ReleaseRef();
    }
  }

  std::vector<TERef> groups, characters, others;
};

// Lists the ids by place and keeps repeats, so one comparison checks the order and the number of
// entries together.
std::vector<int32_t> MemberIds(const TGroupE& group) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < group.GetMemberCount(); ++i) ids.push_back(group.GetMember(i)->id);
  return ids;
}

TEST_F(GroupTest, MembersInJoiningOrderWithDuplicates) {
  TGroupE* group = MakeGroup(50);
  TCharacterE* a = MakeCharacter(1);
  TCharacterE* b = MakeCharacter(2);
  group->AddMember(a);
  group->AddMember(b);
  // The same character may be listed twice: a second join adds an entry and does not move the
  // first one.
  group->AddMember(a);
  EXPECT_EQ(MemberIds(*group), (std::vector<int32_t>{1, 2, 1}));
  EXPECT_EQ(a->group.Get(), group);
  EXPECT_EQ(a->groupId, 50);

  // Only the first matching entry goes, so 1, 2, 1 becomes 2, 1. The character's link to the group
  // is cleared all the same, although one entry is still listed.
  group->RemoveMember(a);
  EXPECT_EQ(MemberIds(*group), (std::vector<int32_t>{2, 1})) << "the first entry leaves";
  EXPECT_EQ(a->group.Get(), nullptr);
  EXPECT_EQ(a->groupId, 50) << "the last group's id stays";
  // The link is already null at this point, yet the remaining entry is found and removed. Removal
  // therefore goes by the list and not by the character's link.
  group->RemoveMember(a);
  EXPECT_EQ(MemberIds(*group), (std::vector<int32_t>{2}));

  // A non-member's removal changes nothing, not even its other group's link.
  TGroupE* other = MakeGroup(60);
  TCharacterE* c = MakeCharacter(3);
  other->AddMember(c);
  group->RemoveMember(c);
  EXPECT_EQ(c->group.Get(), other);
  EXPECT_EQ(c->groupId, 60);
  EXPECT_EQ(MemberIds(*other), (std::vector<int32_t>{3}));
}

// A group lists its members without owning them: each keeps ticking in the
// scheduler, and a mount stays with the rider that carries it.
TEST_F(GroupTest, MembersAreListedNotOwned) {
  TGroupE* group = MakeGroup(50);
  TCharacterE* walker = MakeCharacter(1);
  TCharacterE* rider = MakeCharacter(2);
  TCharacterE* mount = MakeCharacter(3);
  // The mount gets its owner from the rider's own member list. Joining and leaving the group must
  // both leave that owner as it is.
  AddEntityMember(rider->GetMemberList(), mount);
  group->AddMember(walker);
  group->AddMember(mount);
  EXPECT_EQ(MemberIds(*group), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(walker->memberOwner, nullptr);
  EXPECT_EQ(mount->memberOwner, rider);
  EXPECT_TRUE(ListContainsEntity(&rider->members.members, mount));
  group->RemoveMember(mount);
  EXPECT_EQ(mount->memberOwner, rider);
  // TearDown empties the groups' lists but not a character's own, so the rider has to let go of
  // the mount here.
  ClearEntityMembers(rider->GetMemberList());
}

// A change of troop formation: the one before lets go, a new one gives each
// member its behaviours; none resets each member's combat stats.
std::vector<std::pair<TEObject*, int32_t>> g_formationCalls;  // formation, member id (-1: released)

TEST_F(GroupTest, AFormationChangeReleasesThenEquipsOrResetsTheMembers) {
  TGroupE* group = MakeGroup(50);
  for (int32_t id : {1, 2}) group->AddMember(MakeCharacter(id));
  TCharacterE* a = group->GetMember(0);
  // Plain objects can serve as formations because the change only hands them on to the calls, and
  // the test compares nothing but their addresses.
  TERef first, second;
  first.Adopt(new TEObject);
  second.Adopt(new TEObject);
  // The reset value is 1.0, so a 2.0 that survives shows the stats were left alone and a 1.0 shows
  // they were reset.
  a->combatStats.chargeStrengthModifier = 2.0f;

  ChangeGroupFormation(group, first.Get(), second.Get());  // no calls set: nothing to ask
  EXPECT_EQ(a->combatStats.chargeStrengthModifier, 2.0f) << "a new formation keeps the stats";

  TGroupFormationCalls calls;
  // A release is recorded once for the whole group with -1 in place of a member id, while the
  // behaviours are recorded once for each member.
  calls.releaseMembers = [](TEObject* formation, TGroupE*) { g_formationCalls.emplace_back(formation, -1); };
  calls.addFormationBehaviors = [](TEObject* formation, TCharacterE* member) {
    g_formationCalls.emplace_back(formation, member->id);
  };
  SetGroupFormationCalls(calls);
  g_formationCalls.clear();
  ChangeGroupFormation(group, first.Get(), second.Get());
  // The order is part of the check: the old formation lets go before the new one equips anyone,
  // and members follow in joining order.
  EXPECT_EQ(g_formationCalls, (std::vector<std::pair<TEObject*, int32_t>>{
                                  {first.Get(), -1}, {second.Get(), 1}, {second.Get(), 2}}));
  EXPECT_EQ(a->combatStats.chargeStrengthModifier, 2.0f);

  g_formationCalls.clear();
  // With no new formation there is one release and no equipping, and the member's modifier goes
  // from 2.0 back to 1.0.
  ChangeGroupFormation(group, second.Get(), nullptr);
  EXPECT_EQ(g_formationCalls, (std::vector<std::pair<TEObject*, int32_t>>{{second.Get(), -1}}));
  EXPECT_EQ(a->combatStats.chargeStrengthModifier, 1.0f) << "no formation: reset";
  // The record is not cleared before this change, so the one release from the step above and two
  // new equip calls make three.
  ChangeGroupFormation(group, nullptr, second.Get());
  EXPECT_EQ(g_formationCalls.size(), 3u) << "nothing to release the first time";
  // The calls are set without naming a group and so outlast this test. Empty ones are put back so
  // that later tests do not write into the record.
  SetGroupFormationCalls({});
}

TEST_F(GroupTest, LeaderByIdAndPlace) {
  TGroupE* group = MakeGroup(50);
  // The id is set before anyone joins, so the matching character becomes leader through AddMember
  // alone, without SetLeader.
  group->leaderId = 7;
  TCharacterE* a = MakeCharacter(1);
  TCharacterE* leader = MakeCharacter(7);
  group->AddMember(a);
  group->AddMember(leader);
  EXPECT_EQ(group->GetLeader(), leader) << "joined with the leader id";

  group->MoveLeaderTo(0);
  EXPECT_EQ(MemberIds(*group), (std::vector<int32_t>{7, 1}));
  // Two members leave only places 0 and 1. A place beyond them is ignored and not pulled back to
  // the last one, which would give 1, 7.
  group->MoveLeaderTo(5);
  EXPECT_EQ(MemberIds(*group), (std::vector<int32_t>{7, 1})) << "outside the list";

  // The leader's link and the leader's id are separate. Clearing the link leaves 7 in leaderId,
  // and Activate uses that id to find the leader among the members.
  group->SetLeader(nullptr);
  EXPECT_EQ(group->leaderId, 7) << "clearing keeps the id";
  group->Activate(nullptr);
  EXPECT_EQ(group->GetLeader(), leader) << "activation binds it again";

  // Leaving the group clears the link to the leader. The next Activate then finds no member with
  // id 7 and sets the id to -1.
  group->RemoveMember(leader);
  EXPECT_EQ(group->GetLeader(), nullptr);
  group->Activate(nullptr);
  EXPECT_EQ(group->leaderId, -1) << "no member has the id";
  // Without a leader there is nothing to move, so even a valid place changes nothing.
  group->MoveLeaderTo(0);
  EXPECT_EQ(MemberIds(*group), (std::vector<int32_t>{1}));
}

TEST_F(GroupTest, PurgeRemovesInvalidMembersOnce) {
  TGroupE* group = MakeGroup(50);
  TCharacterE* alive = MakeCharacter(1);
  TCharacterE* dead = MakeCharacter(2);
  TCharacterE* gone = MakeCharacter(3);
  // The list starts as 1, 2, 3, 2, so one pass has to take out neighbouring entries as well as a
  // repeated one.
  for (TCharacterE* c : {alive, dead, gone, dead}) group->AddMember(c);
  group->leaderId = 2;
  group->SetLeader(dead);
  // Two separate conditions make a member invalid: the death fade state, here with the active flag
  // still set, and a missing active flag.
  dead->stateFlags |= TCharacterE::kStateDeathFade;
  gone->flags &= ~TKZEntity::kFlagActive;
  // No time passes in this update, so the removal does not depend on elapsed time. Three of the
  // four entries go in the one call.
  group->UpdateGroup(0);
  EXPECT_EQ(MemberIds(*group), (std::vector<int32_t>{1}));
  EXPECT_EQ(group->GetLeader(), nullptr);
  EXPECT_EQ(dead->group.Get(), nullptr);
}

TEST_F(GroupTest, SavedFields) {
  TGroupE* group = MakeGroup(5);
  // The entity's own fields, then 60-64; an empty name and the defaults of
  // 62-64 left out.
  const auto entity = [] {
    // Field 10 is the id given to MakeGroup. Each call builds a new chunk, so the short and the
    // full form start from the same entity fields.
    return ArchiveChunk().Int(10, 5).Int(11, -1).Chunk(13, ArchiveChunk()).Chunk(14, ArchiveChunk());
  };

  // The side id is written even at its initial -1. A reader that finds no field 61 takes 0, so
  // leaving it out would turn "no side" into side 0.
  EXPECT_EQ(WriteArchive(*group), entity().Int(61, -1).Bytes()) << "an empty name is left out";

  // Each value set here differs from what an absent field reads as, so all five fields have to
  // appear in the bytes.
  group->name = TEString("Squad");
  group->sideId = 3;
  group->leaderId = 9;
  group->onDamageHostile = 2;
  group->onDeathHostile = 3;
  const std::vector<uint8_t> full =
      entity().String(60, "Squad").Int(61, 3).Int(62, 9).Int(63, 2).Int(64, 3).Bytes();
  EXPECT_EQ(WriteArchive(*group), full);

  TERef readRef;
  readRef.Adopt(new TGroupE);
  auto* read = readRef.As<TGroupE>();
  ASSERT_TRUE(ReadArchive(*read, full));
  EXPECT_STREQ(read->name.CStr(), "Squad");
  EXPECT_EQ(read->sideId, 3);
  EXPECT_EQ(read->leaderId, 9);
  EXPECT_EQ(read->onDamageHostile, 2);
  EXPECT_EQ(read->onDeathHostile, 3);

  // Without 61 the side id reads 0; without 62 the leader id -1.
  TERef sparseRef;
  sparseRef.Adopt(new TGroupE);
  auto* sparse = sparseRef.As<TGroupE>();
  ASSERT_TRUE(ReadArchive(*sparse, ArchiveChunk().Int(10, 5).String(60, "X").Bytes()));
  EXPECT_EQ(sparse->sideId, 0);
  EXPECT_EQ(sparse->leaderId, -1);
  EXPECT_EQ(sparse->onDamageHostile, 0);
}

TEST_F(GroupTest, AlertModes) {
  TGroupE* group = MakeGroup(50);
  TKZEntity* seen = MakeEntity(1);
  struct Case {
    const char* label;
    int64_t stored;  // set first in mode 0; 0 = fresh entry
    int64_t time;
    int32_t mode;
    int64_t expected;
  };
  // Mode 0 stores the time as given, mode 1 takes the smaller and mode 2 the larger. A stored time
  // below 0 gives way to the new one in modes 1 and 2. A fresh entry counts as 0, so 1000000 in
  // mode 1 leaves 0, and -5 in mode 2 leaves 0 too.
  const Case cases[] = {
      {"mode 2 keeps the larger", 3000000, 1000000, 2, 3000000},
      {"mode 1 keeps the smaller", 3000000, 1000000, 1, 1000000},
      {"mode 0 stores", 3000000, 1000000, 0, 1000000},
      {"a negative stored time is replaced in mode 1", -1, 1000000, 1, 1000000},
      {"and in mode 2", -1, 1000000, 2, 1000000},
      {"a fresh entry is 0: mode 1 keeps 0", 0, 1000000, 1, 0},
      {"mode 2 stores a positive time", 0, 1000000, 2, 1000000},
      {"mode 2 never a negative one", 0, -5, 2, 0},
      {"only mode 0 a negative one", 0, -5, 0, -5},
      {"an unknown mode changes nothing", 3000000, 1000000, 3, 3000000},
  };
  for (const Case& t : cases) {
    group->alerts.clear();
    // The starting value goes in by mode 0 because mode 2 would not put a negative time into a
    // fresh entry, and the rows that begin at -1 need one.
    if (t.stored != 0) group->SetAlert(seen, t.stored, 0);
    group->SetAlert(seen, t.time, t.mode);
    // An entry is made even when its time stays 0, so the list holds exactly one. The check comes
    // first because the next line reads element 0.
    ASSERT_EQ(group->alerts.size(), 1u) << t.label;
    EXPECT_EQ(group->alerts[0].time, t.expected) << t.label;
    // Alerted means that the time is not 0, so -5 counts as alerted and a fresh 0 does not.
    EXPECT_EQ(group->IsAlertedTo(seen), t.expected != 0) << t.label;
  }
  group->alerts.clear();
  group->RaiseAlert(seen, 9);
  group->RaiseAlert(seen, 4);
  EXPECT_EQ(group->alerts[0].time, 9) << "raising is mode 2";
}

TEST_F(GroupTest, AlertsExpireAndAreSweptInIdOrder) {
  TGroupE* group = MakeGroup(50);
  TKZEntity* late = MakeEntity(30);
  TKZEntity* early = MakeEntity(10);
  TKZEntity* forever = MakeEntity(20);
  // The alerts are raised for ids 30, 10 and 20 in turn, so the order 10, 20, 30 checked below
  // cannot come from the order of insertion.
  group->RaiseAlert(late, 1000000);
  group->RaiseAlert(early, 8000000);
  group->SetAlert(forever, -1, 0);
  ASSERT_EQ(group->alerts.size(), 3u);
  EXPECT_EQ(group->alerts[0].entity.Get(), early) << "kept in entity-id order";
  EXPECT_EQ(group->alerts[2].entity.Get(), late);

  // The entity with id 30 had 1000000 left and runs out, while id 10 goes from 8000000 to 6000000.
  // The expiry starts the sweep timer at its full length, and this update's own time is not taken
  // off it.
  group->UpdateAlerts(2000000);
  EXPECT_FALSE(group->IsAlertedTo(late)) << "expired at once";
  EXPECT_EQ(group->alerts.size(), 3u) << "but kept until the sweep";
  EXPECT_EQ(group->alertSweep, TGroupE::kAlertSweepTime);
  // After 4000000 of the five seconds, 1000000 remains on the sweep, so the expired entry is still
  // listed.
  group->UpdateAlerts(4000000);
  EXPECT_EQ(group->alerts.size(), 3u);
  // The last 1000000 brings the sweep to its end. The expired entry goes, the timer returns to -1,
  // and id 10 still has 8000000 - 7000000 = 1000000 left.
  group->UpdateAlerts(1000000);
  EXPECT_EQ(group->alerts.size(), 2u) << "the five-second sweep";
  EXPECT_EQ(group->alertSweep, -1);
  EXPECT_TRUE(group->IsAlertedTo(forever)) << "a negative time never runs down";
  EXPECT_TRUE(group->IsAlertedTo(early));

  group->alerts.clear();
  group->RaiseAlert(early, 1000000);
  // The elapsed time equals the time left, and reaching exactly 0 already counts as expired. With
  // no other alert running, the list is emptied without waiting for the timer.
  group->UpdateAlerts(1000000);
  EXPECT_TRUE(group->alerts.empty()) << "nothing alerted: swept at once";
}

TEST_F(GroupTest, ThreatCountsAndDeactivation) {
  TGroupE* group = MakeGroup(50);
  TKZEntity* a = MakeEntity(1);
  TKZEntity* b = MakeEntity(2);
  // Threats are counted, not just marked. Two additions need two removals, so the entity is still
  // a threat after the first and stops being one after the second.
  group->AddThreat(a);
  group->AddThreat(a);
  group->AddThreat(nullptr);
  group->RemoveThreat(b);
  EXPECT_TRUE(group->IsThreat(a));
  EXPECT_FALSE(group->IsThreat(b)) << "removing one never added is ignored";
  group->RemoveThreat(a);
  EXPECT_TRUE(group->IsThreat(a));
  group->RemoveThreat(a);
  EXPECT_FALSE(group->IsThreat(a));

  // A deactivated group holds nothing of its run.
  TCharacterE* leader = MakeCharacter(7);
  group->AddMember(leader);
  group->SetLeader(leader);
  group->AddThreat(a);
  group->RaiseAlert(b, 5000000);
  // MakeGroup does not set this flag, so it is set by hand to let Deactivate end a group that
  // counts as running.
  group->flags |= TKZEntity::kFlagActive;
  group->Deactivate();
  EXPECT_TRUE(group->alerts.empty());
  EXPECT_TRUE(group->threats.empty());
  EXPECT_EQ(group->GetLeader(), nullptr);
  // The id outlives the link to the leader, which lets AddMember bind the same leader again below,
  // before any Activate.
  EXPECT_EQ(group->leaderId, 7);
  EXPECT_EQ(group->GetMemberCount(), 0);
  group->AddMember(leader);
  EXPECT_EQ(group->GetLeader(), leader) << "bound again by its id";
  group->Activate(nullptr);
  EXPECT_EQ(group->GetLeader(), leader);
  EXPECT_FALSE(group->IsAlertedTo(b));
}

TEST_F(GroupTest, MembersBringTheirTrackedThreats) {
  TKZEntityManager manager;
  TGroupE* group = MakeGroup(50);
  TCharacterE* member = MakeCharacter(1);
  TKZEntity* hunter = MakeEntity(40);
  ASSERT_EQ(manager.RegisterEntity(hunter, nullptr), 0);
  // The member is wired up by hand: it gets a manager and a tracker, and the tracker is told its
  // owner, through which it reaches the member's group.
  member->manager = &manager;
  member->hostilityTracker.Adopt(new TCHostilityTrackerE);
  auto* tracker = member->hostilityTracker.As<THostilityTrackerE>();
  tracker->owner = member;
  // The hostile is tracked before the member joins, so the group cannot learn of it from the
  // tracker's news and has to take it over in AddMember.
  ASSERT_TRUE(tracker->Register(hunter));
  EXPECT_FALSE(group->IsThreat(hunter)) << "no group yet";
  group->AddMember(member);
  EXPECT_TRUE(group->IsThreat(hunter));
  group->RemoveMember(member);
  EXPECT_FALSE(group->IsThreat(hunter));
  // A member's tracker tells its group of new and dropped hostiles.
  group->AddMember(member);
  TKZEntity* second = MakeEntity(41);
  ASSERT_EQ(manager.RegisterEntity(second, nullptr), 0);
  ASSERT_TRUE(tracker->Register(second));
  EXPECT_TRUE(group->IsThreat(second));
  tracker->Unregister(second);
  // A tick of the full linger time follows the unregistering, so the drop has reached the group by
  // the next check. The other hostile stays a threat.
  tracker->Tick(THostilityTrackerE::kLinger);
  EXPECT_FALSE(group->IsThreat(second));
  EXPECT_TRUE(group->IsThreat(hunter));
  // The member leaves while its tracker is still whole, so the group can take back the threats it
  // brought. The manager is local to this test, so the member's pointer to it is cleared before it
  // goes out of scope.
  group->RemoveMember(member);
  manager.UnregisterEntity(second);
  tracker->owner = nullptr;
  member->hostilityTracker.ReleaseRef();
  member->manager = nullptr;
  manager.UnregisterEntity(hunter);
}

// Changes nothing but the answer to whether this is a player's group, which together with the
// alias decides the number.
class PlayerLikeGroup : public TGroupE {
 public:
  bool IsPlayerGroup() const override { return true; }
};

TEST_F(GroupTest, PlayerNumberFromTheAlias) {
  struct Case {
    const char* alias;
    bool player;
    int32_t number;
  };
  // Only the numbers 1 to 4 count, and the whole alias has to match: PLAYER10 gives 0 and is not
  // read as 1 with something after it. A plain group gets 0 even with a fitting alias.
  const Case cases[] = {{"PLAYER1", true, 1},  {"PLAYER4", true, 4},  {"PLAYER5", true, 0},
                        {"PLAYER10", true, 0}, {"PLAYER2", false, 0}, {nullptr, true, 0}};
  for (const Case& t : cases) {
    TERef held;
    held.Adopt(t.player ? new PlayerLikeGroup : new TGroupE);
    auto* group = held.As<TGroupE>();
    if (t.alias) group->SetAlias(t.alias);
    // The number is worked out on activation, so the alias has to be set before this call.
    group->Activate(nullptr);
    EXPECT_EQ(group->playerNumber, t.number) << (t.alias ? t.alias : "none");
  }
}

// The out-of-sync value follows what every station must share: the same
// state gives the same value, and the members' order, the leader, an alert
// or a threat each change it.
TEST_F(GroupTest, TheSyncValueFollowsTheSharedState) {
  TGroupE* one = MakeGroup(1);
  TGroupE* two = MakeGroup(2);
  TCharacterE* a = MakeCharacter(11);
  TCharacterE* b = MakeCharacter(12);
  TKZEntity* seen = MakeEntity(30);
  one->AddMember(a);
  one->AddMember(b);
  two->AddMember(MakeCharacter(11));  // the same ids on another station
  two->AddMember(MakeCharacter(12));
  ASSERT_EQ(MemberIds(*one), (std::vector<int32_t>{11, 12}));
  const int32_t base = one->GetSyncStateValue();
  // The two groups have different ids and different member objects but equal values, so neither
  // the group's own id nor an address may enter the value.
  EXPECT_EQ(two->GetSyncStateValue(), base);
  std::vector<int32_t> values{base};
  one->MoveLeaderTo(0);  // no leader: nothing moves
  EXPECT_EQ(one->GetSyncStateValue(), base);
  one->SetLeader(b);
  values.push_back(one->GetSyncStateValue());
  one->MoveLeaderTo(0);
  ASSERT_EQ(MemberIds(*one), (std::vector<int32_t>{12, 11}));
  values.push_back(one->GetSyncStateValue());
  one->RaiseAlert(seen, 3000000);
  values.push_back(one->GetSyncStateValue());
  // The alert goes from 3000000 to 2000000 and stays active, so the value has to depend on the
  // time left and not just on the alert being there.
  one->UpdateAlerts(1000000);
  values.push_back(one->GetSyncStateValue());
  one->AddThreat(seen);
  values.push_back(one->GetSyncStateValue());
  // Each of the six values is compared with every later one, so a change that brings back an
  // earlier value fails as well.
  for (size_t i = 0; i < values.size(); ++i)
    for (size_t k = i + 1; k < values.size(); ++k) EXPECT_NE(values[i], values[k]) << i << " " << k;
}

}  // namespace

// An active group moves from the old side's group list to the new one's; no
// side leaves the id -1, never the 0 a side may carry.
TEST_F(GroupTest, ASideTakesTheActiveGroupAndNoSideIsMinusOne) {
  TGroupE* group = MakeGroup(50);
  TERef first, second;
  first.Adopt(new TSideE);
  second.Adopt(new TSideE);
  first.As<TSideE>()->id = 0;
  second.As<TSideE>()->id = 3;
  // The sides' lists are checked for an active group, and MakeGroup does not set the flag.
  group->flags |= TKZEntity::kFlagActive;
  group->SetSide(first.As<TSideE>());
  EXPECT_EQ(group->sideId, 0);
  EXPECT_EQ(first.As<TSideE>()->groups.IndexOf(group), 0);
  group->SetSide(second.As<TSideE>());
  EXPECT_EQ(first.As<TSideE>()->groups.IndexOf(group), -1);
  EXPECT_EQ(second.As<TSideE>()->groups.IndexOf(group), 0);
  EXPECT_EQ(group->sideId, 3);
  // Leaving the second side also drops the group's link to it before the local references to both
  // sides end with the test.
  group->SetSide(nullptr);
  EXPECT_EQ(group->sideId, -1);
  EXPECT_EQ(second.As<TSideE>()->groups.IndexOf(group), -1);
  group->flags &= ~TKZEntity::kFlagActive;
}
