// The attack behaviour and the shared attack target search over a fixture
// perception list: groups and sides, priority weights, strike range, the
// non-bomber's explosive carriers and the forced target; the resource's
// stored form; the start without a strike and the stop.
#include <gtest/gtest.h>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Items/Explosives.h"
#include "game/Settings/Maps/Sides.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace attacktest {

using behaviorworld::BehaviorWorldFixture;

// A character whose carry slot holds what the test gives it.
class Carrier : public TCharacterE {
 public:
  TKZEntity* GetCarriedItem() override { return carried.As<TKZEntity>(); }
  TERef carried;
};

class AttackSearch : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    seekerKind.strikeRange = 3.0f;
    side.Adopt(new TSideE);
    side.As<TSideE>()->id = 1;
    for (TERef& g : groups) {
      g.Adopt(new TGroupE);
      g.As<TGroupE>()->Activate(nullptr);
      g.As<TGroupE>()->SetSide(side.As<TSideE>());
    }
    seeker = PlaceKind(&seekerKind, 20, 20);
    Join(seeker, 0);
  }
  void TearDown() override {
    for (TERef& ref : held) ref.As<TCharacterE>()->group.ReleaseRef();
    for (TERef& g : groups) {
      g.As<TGroupE>()->members.members.SetCount(0);
      g.As<TGroupE>()->SetSide(nullptr);
    }
    for (TERef& b : behaviors) b = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  void Join(TCharacterE* c, int32_t group) {
    c->group = groups[group];
    groups[group].As<TGroupE>()->AddMember(c);
  }
  TAttackB* Make(TAttackBR* own) {
    behaviors.emplace_back();
    own->CreateBehavior(behaviors.back());
    auto* made = behaviors.back().As<TAttackB>();
    made->resource = own;
    made->Reset(seeker);
    return made;
  }
  TKZEntity* Search(TAttackB* behavior, std::initializer_list<TCharacterE*> perceived) {
    seeker->interactionManager.partners.clear();
    for (TCharacterE* c : perceived) seeker->interactionManager.partners.push_back({TERef(c), 0});
    TMoveTarget found;
    FindAttackTarget(&behavior->targeting, &found);
    auto* entity = found.entity.As<TKZEntity>();
    ClearMoveTarget(&found);
    return entity;
  }

  TCharacterR seekerKind, otherKind;
  TCharacterR immuneKind, red, brown;  // outlive the world's characters
  TERef side;
  TERef groups[3];
  TCharacterE* seeker = nullptr;
  std::vector<TERef> behaviors;
};

TEST_F(AttackSearch, CandidatesAreChosenByTheirRules) {
  TAttackBR plain, friendly;
  friendly.attackFriendly = 1;
  TAttackNonBomberBR nonBomber;
  TTargetPrioritySet none;
  none.mountedMinionSelection = TTargetPrioritySet::kOnlyRiding;  // nobody rides: 0 for all
  TAttackBR weighted;
  weighted.targetPriorities.target = &none;

  auto* mate = PlaceKind(&otherKind, 21, 20);     // own group
  auto* cousin = PlaceKind(&otherKind, 20, 21);   // another group of the side
  auto* stranger = PlaceKind(&otherKind, 19, 20);  // no group: hostile
  auto* far = PlaceKind(&otherKind, 40, 20);       // hostile, out of strike range
  auto* bomber = PlaceKind<Carrier>(&otherKind, 20, 19);
  bomber->carried.Adopt(new TExplosiveIE);
  Join(mate, 0);
  Join(cousin, 1);

  struct Case {
    const char* what;
    TCBehaviorResource* resource;
    std::initializer_list<TCharacterE*> perceived;
    TKZEntity* expected;
  };
  const Case cases[] = {
      {"friends are not attacked", &plain, {mate, cousin}, nullptr},
      {"friendly of another group", &friendly, {mate, cousin}, cousin},
      {"never the own group", &friendly, {mate}, nullptr},
      {"priority factor 0", &weighted, {stranger}, nullptr},
      {"out of strike range", &plain, {far}, nullptr},
      {"in range after one out of it", &plain, {far, stranger}, stranger},
      {"an explosive carrier for the plain one", &plain, {bomber}, bomber},
      {"none for the non-bomber", &nonBomber, {bomber, stranger}, stranger},
      {"equal scores: the first perceived", &plain, {bomber, stranger}, bomber},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Search(Make(static_cast<TAttackBR*>(c.resource)), c.perceived), c.expected) << c.what;

  // Objects, NPCs and player characters by the resource's switches.
  EXPECT_FALSE(Make(&plain)->targeting.AllowsInanimate());
  plain.attackInanimate = 1;
  EXPECT_TRUE(Make(&plain)->targeting.AllowsInanimate());
  plain.attackInanimate = 0;
  plain.attackNPC = 0;
  EXPECT_EQ(Search(Make(&plain), {stranger}), nullptr);
  plain.attackNPC = 1;

  // A forced target out of range leaves none, however close a perceived one.
  SetMoveTargetEntity(far, &seeker->forcedTarget);
  EXPECT_EQ(Search(Make(&plain), {stranger}), nullptr);
  SetMoveTargetEntity(stranger, &seeker->forcedTarget);
  EXPECT_EQ(Search(Make(&plain), {}), stranger);
  ClearMoveTarget(&seeker->forcedTarget);
}

TEST_F(AttackSearch, ARedMinionSkipsAFireImmuneEnemyUnlessImmuneTargetsCount) {
  immuneKind.lifeValues.resists.values[kChannelFire] = 1.0f;
  red.minionColour = 2;
  brown.minionColour = 1;
  red.strikeRange = brown.strikeRange = 3.0f;
  auto* immune = PlaceKind(&immuneKind, 21, 20);
  TAttackBR own;
  own.attackImmuneTargets = 0;
  for (TCharacterR* colour : {&red, &brown}) {
    seeker = PlaceKind<TMinionE>(colour, 20, 20);
    EXPECT_EQ(Search(Make(&own), {immune}) == immune, colour == &brown) << colour->minionColour;
  }
  // The non-bomber always tests Physical.
  TAttackNonBomberBR nonBomber;
  nonBomber.attackImmuneTargets = 0;
  seeker = PlaceKind<TMinionE>(&red, 20, 20);
  EXPECT_EQ(Search(Make(&nonBomber), {immune}), immune);
  own.attackImmuneTargets = 1;
  EXPECT_EQ(Search(Make(&own), {immune}), immune);
  for (TERef& ref : held) ref.As<TCharacterE>()->interactionManager.partners.clear();
}

TEST_F(AttackSearch, WithoutATargetOrAStrikeNothingIsQueuedAndNoLinkKept) {
  TAttackBR own;
  TAttackB* behavior = Make(&own);
  EXPECT_FALSE(behavior->CanStart());
  EXPECT_EQ(behavior->delay, 10000);
  EXPECT_EQ(behavior->Start(seeker), -1);
  EXPECT_EQ(behavior->hostilityLink.target.Get(), nullptr);
  // A target but no strike action: the strike's failure, no link target.
  auto* stranger = PlaceKind(&otherKind, 21, 20);
  seeker->interactionManager.partners.push_back({TERef(stranger), 0});
  EXPECT_TRUE(behavior->CanStart());
  EXPECT_LT(behavior->Start(seeker), 0);
  EXPECT_EQ(behavior->hostilityLink.target.Get(), nullptr);
  EXPECT_EQ(behavior->hostilityLink.registered, 0);
  EXPECT_EQ(seeker->actionControl.GetQueueCount(), 0);
  // A strike no longer held ends it at once; the stop lets the link go.
  behavior->strikeActionId = 77;
  behavior->Update(0, 1000);
  EXPECT_NE(behavior->flags & TCBehavior::kFlagFinished, 0u);
  behavior->Stop();
  EXPECT_EQ(behavior->strikeActionId, -1);
  EXPECT_EQ(behavior->hostilityLink.enabled, 0);
  EXPECT_EQ(behavior->GetPriority(), 80);
  seeker->interactionManager.partners.clear();
}

TEST(AttackBehaviorResource, FieldsRoundTripAndAbsentOnesTakeTheirDefaults) {
  RegisterBehaviorClassTable(nullptr);
  TAttackBR read;
  ASSERT_TRUE(testsupport::ReadArchive(
      read, testsupport::ArchiveChunk().Chunk(16, testsupport::ArchiveChunk()).Byte(40, 1).Byte(45, 0).Bytes()));
  EXPECT_EQ(read.attackFriendly, 1);
  EXPECT_EQ(read.attackInanimate, 0);
  EXPECT_EQ(read.attackImmuneTargets, 1);
  EXPECT_EQ(read.attackPlayerCharacters, 1);
  EXPECT_EQ(read.attackNPC, 0);
  TAttackBR linked;
  ASSERT_TRUE(testsupport::ReadArchive(linked, testsupport::ArchiveChunk()
                                                   .Chunk(16, testsupport::ArchiveChunk())
                                                   .Chunk(42, testsupport::ArchiveChunk().Int(20, 7))
                                                   .Bytes()));
  EXPECT_EQ(linked.targetPriorities.id, 7) << "the priority set's link is field 42";
  TAttackBR written;
  written.attackInanimate = 1;
  written.attackImmuneTargets = 0;
  written.attackPlayerCharacters = 0;
  TAttackBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(written)));
  EXPECT_EQ(back.attackInanimate, 1);
  EXPECT_EQ(back.attackImmuneTargets, 0);
  EXPECT_EQ(back.attackPlayerCharacters, 0);
  ASSERT_TRUE(SetObjectProperty(&back, "Attack NPC", 7));
  EXPECT_EQ(back.attackNPC, 1);
  TERef made;
  TAttackNonBomberBR nonBomber;
  nonBomber.CreateBehavior(made);
  EXPECT_TRUE(made.Get() && made.Get()->IsKindOf(TAttackNonBomberB::kClassId));
}

}  // namespace attacktest
