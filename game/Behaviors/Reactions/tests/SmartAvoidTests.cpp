// Smart avoid on walkable ground: the threat test by avoid type, group
// clustering (radius band, nearest member, ignore list, own-search spots),
// the failed search, the timed-out move that turns back, the editor's
// clamps and the stored form.
#include <gtest/gtest.h>

#include "game/Behaviors/Reactions/SmartAvoidBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Core/MovementController.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace smartavoidtest {

using behaviorworld::BehaviorWorldFixture;
using behaviorworld::HeldAction;
using locomotiontest::kTerrain;

// Answers one fixed hostility whoever is asked about. The default 2 is the hostile answer; the
// fixture lowers its runner to 1, and the tests that need a hostile raise it to 2 again.
class Enemy : public TCharacterE {
 public:
  uint8_t GetHostility(TKZEntity*) override { return hostility; }
  uint8_t hostility = 2;
};

// Only the group decides whether a character counts as a player's, so a member of this one is a
// threat for avoid type 1 without being hostile.
class PlayerGroup : public TGroupE {
 public:
  bool IsPlayerGroup() const override { return true; }
};

// Nodes are half a metre apart: a member 2 m away stands 4 nodes off.
class SmartAvoid : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterObjectClass(0x464410, TActionEntity::kClassId, &TECreateObject<HeldAction>);  // the turn
    ASSERT_EQ(kind.ResolveLinks(), 0);
    runner = PlaceKind<Enemy>(&kind, 30, 30);
    // With 1 a character in the perception list is no hostile by itself, so a test must ask for a
    // hostile threat explicitly.
    runner->hostility = 1;
    group.Adopt(new TGroupE);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(group.As<TGroupE>()), 0);
    group.As<TGroupE>()->AddMember(runner);
    own.CreateBehavior(made);
    // The behaviour is made and reset by hand, without a behaviour manager. It points at the
    // fixture's own resource, so a radius or type changed in a test takes effect at once.
    Avoid()->resource = &own;
    Avoid()->Reset(runner);
  }
  void TearDown() override {
    // The behaviour goes first, since it refers to the runner and to the spot it uses. Partners
    // hold references to other characters and are cleared before the characters are released.
    made = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->interactionManager.partners.clear();
      c->safePosInfo.ReleaseRef();
      c->actionControl.Reset();
    }
    // The group is still empty when SetUp stopped at its first assertion, hence the check. The
    // member list is cut to zero directly, before the members are released.
    if (auto* g = group.As<TGroupE>()) g->members.members.SetCount(0);
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  TSmartAvoidB* Avoid() { return made.As<TSmartAvoidB>(); }
  TCharacterE* Member(int32_t x, int32_t z) {
    // The coordinates are nodes, not metres. The member joins the runner's group, which is where
    // clustering looks for someone to follow.
    TCharacterE* m = PlaceKind(&kind, x, z);
    group.As<TGroupE>()->AddMember(m);
    return m;
  }

  TCharacterR kind;
  TSmartAvoidBR own;
  Enemy* runner = nullptr;
  TERef group, made;
};

TEST_F(SmartAvoid, ClusteringTakesTheNearestMemberInsideTheBand) {
  // The band now starts at 3 m. The member 2 m away is nearer but falls out of it, which leaves
  // the one at 4 m.
  own.SetMinSearchRadius(3.0f);
  TCharacterE* tooNear = Member(34, 30);  // 2 m
  TCharacterE* far = Member(38, 30);      // 4 m
  (void)tooNear;
  ASSERT_TRUE(Avoid()->FindClusterSpot());
  // Half a metre from the 4 m member toward the runner.
  EXPECT_EQ(Avoid()->escapeNode.z, 30);
  // The member stands at x 38 and half a metre is one node, so the expected place is about 37; the
  // bounds allow one node to either side.
  EXPECT_GE(Avoid()->escapeNode.x, 36);
  EXPECT_LE(Avoid()->escapeNode.x, 38);
  EXPECT_TRUE(runner->IsEntityRemembered(far)) << "the followed member is ignored";
  const auto* spot = runner->safePosInfo.As<TCSmartAvoidSafePosInfo>();
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->holdCount, 1);
  EXPECT_EQ(spot->valid, 0) << "not the runner's own search";
  EXPECT_EQ(Avoid()->safeSpot.Get(), spot);

  // Ignored for 3 s even though it is the only (and nearest) member left.
  Avoid()->Stop();
  // The spot object is still there after the stop; only its use count falls from 1 to 0.
  EXPECT_EQ(spot->holdCount, 0) << "the stop gives its use back";
  EXPECT_FALSE(Avoid()->FindClusterSpot());
  // Emptying the list stands in for waiting out the 3 s, as the runner's clock does not move in
  // this test.
  runner->timedList.clear();  // the ignore time ran out
  EXPECT_TRUE(Avoid()->FindClusterSpot());
}

TEST_F(SmartAvoid, OwnSearchSpotsAreOfferedEvenByIgnoredMembers) {
  TCharacterE* member = Member(36, 30);
  // The member is put on the ignore list before the first search, so only the spot it publishes
  // can make a difference below.
  runner->RememberEntity(member, 3.0f);
  member->safePosInfo.Adopt(new TCSmartAvoidSafePosInfo());
  auto* published = member->safePosInfo.As<TCSmartAvoidSafePosInfo>();
  published->node[0] = 40;
  published->node[1] = 30;
  published->node[2] = kTerrain;
  published->valid = 0;
  EXPECT_FALSE(Avoid()->FindClusterSpot()) << "a shared spot of an ignored member";
  // Nothing but this mark changes between the two searches: with 1 the spot counts as the member's
  // own search and is offered despite the ignore list.
  published->valid = 1;
  ASSERT_TRUE(Avoid()->FindClusterSpot());
  // The published node is at x 40 and the member at 36. A place taken from the member itself would
  // lie below 38, so this shows the published node was used.
  EXPECT_GE(Avoid()->escapeNode.x, 38);
}

TEST_F(SmartAvoid, ClusteringRadiusZeroOrBelowTheMinimumDisables) {
  Member(34, 30);
  own.clusteringSearchRadius = 0.0f;
  EXPECT_FALSE(Avoid()->FindClusterSpot());
  // With a search radius of 1 m and a minimum of 3 m no distance fits both, so the search finds
  // nobody.
  own.clusteringSearchRadius = 1.0f;
  own.SetMinSearchRadius(3.0f);
  EXPECT_FALSE(Avoid()->FindClusterSpot());
  // From 0 to 5 m the member 2 m away is inside, so the same set-up now succeeds.
  own.clusteringSearchRadius = 5.0f;
  own.SetMinSearchRadius(0.0f);
  EXPECT_TRUE(Avoid()->FindClusterSpot());
  // Radius 0 disables even a spot right where the runner stands.
  Avoid()->Stop();
  // The search above put its member on the ignore list. Clearing it leaves the radius as the only
  // reason for the refusal that follows.
  runner->timedList.clear();
  // This member is at distance 0 and would fit even a band from 0 to 0, so a radius of 0 has to be
  // treated as switched off and not as a very small band.
  Member(30, 30);
  own.clusteringSearchRadius = 0.0f;
  EXPECT_FALSE(Avoid()->FindClusterSpot());
}

TEST_F(SmartAvoid, AvoidTypeDecidesWhoIsAThreat) {
  Enemy* enemy = PlaceKind<Enemy>(&kind, 34, 30);
  enemy->hostility = 1;
  TERef players;
  players.Adopt(new PlayerGroup);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(players.As<TGroupE>()), 0);
  players.As<TGroupE>()->AddMember(enemy);
  ASSERT_EQ(enemy->GetGroup(), players.Get());
  // The perception list is filled by hand because the interaction manager is not updated here.
  runner->interactionManager.partners.push_back({TERef(enemy), 0});
  own.avoidType = 0;
  EXPECT_FALSE(Avoid()->IsApplicable()) << "type 0 without a hostile";
  EXPECT_FALSE(Avoid()->CanStart());
  // A refused CanStart() is not free of effects: it holds the behaviour back for a while from the
  // runner's local time.
  EXPECT_EQ(Avoid()->noRepeatUntil, runner->localTime + TSmartAvoidB::kNoThreatHold);
  // The hold is lifted by hand so that it cannot refuse the next CanStart() in place of the avoid
  // type.
  Avoid()->noRepeatUntil = 0;
  own.avoidType = 1;
  EXPECT_TRUE(Avoid()->IsApplicable());
  EXPECT_TRUE(Avoid()->CanStart()) << "a player's character within the avoid distance";
  // The enemy stands four nodes or 2 m away, so half a metre no longer reaches it. Nothing else
  // changes from the line above.
  own.avoidDistance = 0.5f;
  EXPECT_FALSE(Avoid()->CanStart()) << "beyond the avoid distance";
  // This group is local to the test and the fixture's teardown empties only its own, so its
  // members are dropped here.
  players.As<TGroupE>()->members.members.SetCount(0);
}

// The perception list the interaction manager keeps is what the character
// checks for hostiles.
TEST_F(SmartAvoid, APerceivedHostileCountsForTheCachedCheck) {
  Enemy* enemy = PlaceKind<Enemy>(&kind, 34, 30);
  runner->hostility = 2;
  runner->interactionManager.partners.push_back({TERef(enemy), 0});
  EXPECT_TRUE(runner->IsHostileNearby());
  own.avoidType = 0;
  EXPECT_TRUE(Avoid()->IsApplicable());
  EXPECT_TRUE(Avoid()->CanStart());
}

TEST_F(SmartAvoid, AnOwnSearchSpotAwayFromTheHostileIsWalkedTo) {
  Enemy* enemy = PlaceKind<Enemy>(&kind, 34, 30);
  runner->hostility = 2;
  runner->interactionManager.partners.push_back({TERef(enemy), 0});
  own.avoidType = 0;
  // Clustering is off, so a spot can only come from the runner's own search.
  own.clusteringSearchRadius = 0.0f;
  runner->GetMovementController();
  ASSERT_EQ(Avoid()->Start(runner), 0);
  EXPECT_EQ(Avoid()->avoidState, TSmartAvoidB::kMoving) << "its own spot found";
  EXPECT_EQ(Avoid()->failed, 0);
  const auto* spot = runner->safePosInfo.As<TCSmartAvoidSafePosInfo>();
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->valid, 1) << "published as the runner's own search";
}

TEST_F(SmartAvoid, NoSpotEndsAsFailed) {
  own.avoidType = 2;  // finds nothing by itself
  own.clusteringSearchRadius = 0.0f;
  // Start() answers 0 although no spot was found. The failure shows in the failed mark and the
  // finished flag, so a caller cannot tell it from the return value.
  ASSERT_EQ(Avoid()->Start(runner), 0);
  EXPECT_EQ(Avoid()->avoidState, TSmartAvoidB::kDone);
  EXPECT_TRUE(Avoid()->flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(Avoid()->failed, 1);
}

TEST_F(SmartAvoid, ATimedOutMoveTurnsBackAndSucceeds) {
  Member(38, 30);
  runner->GetMovementController();
  ASSERT_EQ(Avoid()->Start(runner), 0);
  ASSERT_EQ(Avoid()->avoidState, TSmartAvoidB::kMoving);
  // Timers count microseconds, so this is 2.5 s.
  EXPECT_EQ(Avoid()->moveTimer, 2500000);
  // Start() only marks the move as needed. The order itself is given by the first Update(), which
  // also sets the repath timer.
  EXPECT_EQ(Avoid()->needsMove, 1);
  Avoid()->Update(0, 33333);
  EXPECT_EQ(Avoid()->repathTimer, TSmartAvoidB::kRepathInterval) << "a move order issued";
  // Set to zero instead of running some 75 updates of 33333 microseconds. The movement is made
  // idle as well, so the next update finds the runner standing.
  Avoid()->moveTimer = 0;
  ResetMovementToIdle(runner->GetMovementController());
  Avoid()->Update(0, 33333);
  ASSERT_EQ(Avoid()->avoidState, TSmartAvoidB::kTurning);
  ASSERT_GE(Avoid()->actionId, 0);
  TCBehaviorEvent done;
  done.kind = TCBehaviorEvent::kActionSucceeded;
  // The behaviour matches the event by this id, so it is taken from the turn that was just
  // started.
  done.actionId = Avoid()->actionId;
  Avoid()->HandleEvent(done);
  EXPECT_EQ(Avoid()->avoidState, TSmartAvoidB::kDone);
  EXPECT_TRUE(Avoid()->flags & TCBehavior::kFlagFinished);
  // Running out of time is no failure as long as the turn at the end succeeds.
  EXPECT_EQ(Avoid()->failed, 0);
}

TEST_F(SmartAvoid, AStopWhileTurningEndsAsFailed) {
  Member(38, 30);
  ASSERT_EQ(Avoid()->Start(runner), 0);
  // The time is up before any update has given a move order, so the first one goes straight to the
  // turn.
  Avoid()->moveTimer = 0;
  Avoid()->Update(0, 33333);
  ASSERT_EQ(Avoid()->avoidState, TSmartAvoidB::kTurning);
  // The same turn that ends as a success when its action succeeds ends as failed when it is
  // interrupted, and its action id is cleared.
  Avoid()->RequestStop(nullptr);
  EXPECT_EQ(Avoid()->avoidState, TSmartAvoidB::kDone);
  EXPECT_EQ(Avoid()->failed, 1);
  EXPECT_EQ(Avoid()->actionId, -1);
}

TEST(SmartAvoidResource, EditorClamps) {
  TSmartAvoidBR own;
  // The last bound written wins and moves the other one. From a maximum of 10, writing minimum 2
  // changes nothing else; maximum 1 pulls the minimum down to 1, and minimum 4 pushes the maximum
  // up to 4.
  own.SetMinSearchRadius(2.0f);
  EXPECT_EQ(own.maxSearchRadius, 10.0f);
  own.SetMaxSearchRadius(1.0f);
  EXPECT_EQ(own.minSearchRadius, 1.0f) << "the maximum below the minimum lowers it";
  EXPECT_EQ(own.maxSearchRadius, 1.0f);
  own.SetMinSearchRadius(4.0f);
  EXPECT_EQ(own.maxSearchRadius, 4.0f) << "the minimum above the maximum raises it";
  const struct {
    const char* name;
    float written, stored;
    float TSmartAvoidBR::*field;
  } rows[] = {
      {"Avoid Distance (>= 0.0) (m)", -1.0f, 0.0f, &TSmartAvoidBR::avoidDistance},
      {"Max. Move Duration (>= 0.0) (s)", -0.5f, 0.0f, &TSmartAvoidBR::maxMoveDuration},
      {"Group Clustering Spacing Radius (>= 0.0) (m)", 0.75f, 0.75f, &TSmartAvoidBR::clusteringSpacingRadius},
      {"Group Clustering Search Radius (0.0 = disabled) (> 0.0) (m)", -2.0f, 0.0f,
       &TSmartAvoidBR::clusteringSearchRadius},
      {"Turn Speed Multiplier (> 0.0)", 0.0f, 0.001f, &TSmartAvoidBR::turnSpeedMultiplier},
      {"Turn Speed Multiplier (> 0.0)", 2.0f, 2.0f, &TSmartAvoidBR::turnSpeedMultiplier},
      {"Min. Search Radius (>= 0.0f) (m)", -3.0f, 0.0f, &TSmartAvoidBR::minSearchRadius},
  };
  // Each row edits a fresh resource, so a clamp cannot depend on the row before. Negative values
  // end at 0, except that the turn speed must stay above zero and stops at 0.001.
  for (const auto& row : rows) {
    TSmartAvoidBR edited;
    uintptr_t word = 0;
    static_assert(sizeof(float) <= sizeof(word));
    // A property value travels as one word, so the float's bytes are copied in unchanged instead
    // of being converted to an integer. The word starts at zero because the copy may not fill it.
    __builtin_memcpy(&word, &row.written, sizeof(float));
    ASSERT_TRUE(SetObjectProperty(&edited, row.name, word)) << row.name;
    EXPECT_EQ(edited.*row.field, row.stored) << row.name << " " << row.written;
  }
  TSmartAvoidBR coupled;
  float two = 2.0f, one = 1.0f;
  uintptr_t word = 0;
  __builtin_memcpy(&word, &two, sizeof(float));
  ASSERT_TRUE(SetObjectProperty(&coupled, "Min. Search Radius (>= 0.0f) (m)", word));
  __builtin_memcpy(&word, &one, sizeof(float));
  // Writing through the property moves the other bound just as the setter does: minimum 2 followed
  // by maximum 1 leaves both at 1.
  ASSERT_TRUE(SetObjectProperty(&coupled, "Max. Search Radius (>= 0.0f) (m)", word));
  EXPECT_EQ(coupled.minSearchRadius, 1.0f);
  EXPECT_EQ(coupled.maxSearchRadius, 1.0f);
}

TEST(SmartAvoidResource, StoredForm) {
  using testsupport::ArchiveChunk;
  TSmartAvoidBR read;
  // Only a few values are stored, so the rest must keep what the constructor gave them, as the
  // avoid distance of 10 does.
  ASSERT_TRUE(testsupport::ReadArchive(
      read, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(31, 3.0f).Int(36, 1).Int(41, 1).Float(42, 4.0f).Bytes()));
  EXPECT_EQ(read.avoidDistance, 10.0f) << "30 absent";
  EXPECT_EQ(read.minSearchRadius, 3.0f);
  EXPECT_EQ(read.moveMode, 1);
  EXPECT_EQ(read.avoidType, 1);
  EXPECT_EQ(read.jumpNodeSearchRadius, 4.0f);
  EXPECT_EQ(read.highDetailTouchRange, 1);
  EXPECT_EQ(read.clusteringIgnoreDuration, 3.0f);
  TSmartAvoidBR back;
  // Writing and reading back is compared by fields and not by bytes, so the layout may differ from
  // the hand-built archive.
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(read)));
  EXPECT_EQ(back.minSearchRadius, 3.0f);
  EXPECT_EQ(back.jumpNodeSearchRadius, 4.0f);
  EXPECT_EQ(back.avoidType, 1);
  TSmartAvoidB b;
  // The priority is the same idle and running, so a running avoid gains no extra hold over other
  // behaviours.
  EXPECT_EQ(b.GetIdlePriority(), 81);
  EXPECT_EQ(b.GetRunningPriority(), 81);
}

}  // namespace smartavoidtest
