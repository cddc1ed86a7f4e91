// Grasps: the resource's stored form, the zone and the reach weights, and
// grasps run by a character's action control that close on a crowd.
#include <gtest/gtest.h>

#include <vector>

#include "base/Text/EStrings.h"
#include "game/Actions/GraspActions.h"
#include "game/Actions/tests/ActionWorldFixture.h"
#include "game/Entity/AttachTracker.h"
#include "game/Entity/LifeTracker.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// Covers the stored form in four steps: defaults from an empty archive, values from a full one, a
// write that must give the same fields back, and reads of every shortened copy.
TEST(GraspResource, StoredFieldsWithTheirDefaults) {
  TCGraspAR fresh;
  EXPECT_EQ(fresh.significance, 3);
  TCGraspAR empty;
  // An archive without entries still reads successfully, so the values checked next are the ones a
  // field gets when it was not stored.
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.farDistance, 5.0f);
  EXPECT_EQ(empty.attachStart, 0.2f);
  EXPECT_EQ(empty.attachEnd, 0.5f);
  EXPECT_EQ(empty.turnSpeedMul, 2.0f);
  // The ids stand out of order on purpose of the check: 43 comes before 42, and 43's 0.1 must
  // arrive as attachStart while 42's 0.6 arrives as attachEnd. A reader that pairs them by rising
  // id fails below.
  const ArchiveChunk form = ArchiveChunk()
                                .Float(34, 2.0f).Float(35, 6.0f).Float(36, -1.0f).Float(37, 3.0f).Float(38, 0.25f)
                                .Byte(44, 1).Float(45, 0.5f).Chunk(47, ArchiveChunk().Float(34, 7.0f))
                                .Float(48, 3.0f).Float(39, 1.5f).Float(40, 0.3f).Float(41, 0.4f).Float(43, 0.1f)
                                .Float(42, 0.6f).Byte(49, 1);
  TCGraspAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.nearDistance, 2.0f);
  EXPECT_EQ(read.lowHeight, -1.0f);
  EXPECT_EQ(read.triggerMoment, 0.25f);
  EXPECT_TRUE(read.triggerAim && read.targetedOnly);
  EXPECT_EQ(read.graspDamage.values.channels[kChannelPhysical], 7.0f);
  EXPECT_EQ(read.speed, 1.5f);
  EXPECT_EQ(read.attachStart, 0.1f);
  EXPECT_EQ(read.attachEnd, 0.6f);
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(read));
  // Entries are matched by id, so the write order is free. For 47, the nested damage chunk, just
  // its presence is compared, not its bytes.
  for (const auto& entry : testsupport::ArchiveEntries(form.Bytes())) {
    bool found = false;
    for (const auto& mine : written) found = found || mine.first == entry.first;
    EXPECT_TRUE(found) << "field " << entry.first;
    for (const auto& mine : written)
      if (mine.first == entry.first && entry.first != 47) {
        EXPECT_EQ(mine.second, entry.second) << "field " << entry.first;
      }
  }
  const std::vector<uint8_t> bytes = form.Bytes();
  // Cuts the archive at each length from 0 to one byte short of whole. The result is ignored: a
  // shortened read may fail, but it has to return.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCGraspAR cutGrasp;
    testsupport::ReadArchive(cutGrasp, bytes.data(), cut);
  }
  TEStringList phases;
  read.GetPhaseNames(&phases);
  ASSERT_EQ(phases.GetCount(), 4);
  EXPECT_STREQ(phases.GetItem(1)->CStr(), "Far Low");
}

// The radius widens the distance range but not the height range: near 1 - 1 = 0 and far 5 + 1 = 6
// are both outside, and a height of 5.5 fails although it is within one radius of High.
TEST(GraspResource, ZoneAndReachWeights) {
  TCGraspAR grasp;  // near 1, far 5, low 0, high 5, radius 1, fades 0.1 s
  const TEVector3 at = {0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(grasp.IsInGraspZone({0.0f, 0.0f, 0.5f}, at)) << "near less the radius, open";
  EXPECT_FALSE(grasp.IsInGraspZone({0.0f, 0.0f, 0.0f}, at));
  EXPECT_FALSE(grasp.IsInGraspZone({0.0f, 5.5f, 3.0f}, at)) << "above High";
  EXPECT_FALSE(grasp.IsInGraspZone({0.0f, 0.0f, 6.0f}, at));
  // Weights are the product of a distance share, a height share and the fade. For distance 3 and
  // height 2.5 the shares are (3 - 1) / 4 = 0.5 and 2.5 / 5 = 0.5, giving 0.25 in each slot; 50000
  // of the 100000 microseconds of fade halve that to 0.125.
  const struct {
    float distance, height;
    int64_t since;
    float weights[4];  // near low, near high, far low, far high
  } cases[] = {
      {1.0f, 0.0f, 500000, {1, 0, 0, 0}},      // exactly Near and Low
      {9.0f, 9.0f, 500000, {0, 0, 0, 1}},      // beyond Far, above High
      {3.0f, 2.5f, 500000, {0.25f, 0.25f, 0.25f, 0.25f}},
      {1.0f, 0.0f, 50000, {0.5f, 0, 0, 0}},    // half the fade-in
      {3.0f, 2.5f, 50000, {0.125f, 0.125f, 0.125f, 0.125f}},
      {1.0f, 0.0f, 950000, {0.5f, 0, 0, 0}},   // half the fade-out
  };
  for (const auto& c : cases) {
    float w[4];
    grasp.ComputeWeights(c.distance, c.height, c.since, 1000000, w);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], c.weights[i], 1e-5f) << c.distance << " " << c.since << " " << i;
  }
}

// A crowd member: records the damage it gets.
class Member : public TCharacterE {
 public:
  // Nothing is passed on to TCharacterE, so a damage message is counted here and has no further
  // effect on the member.
  void Notify(TENotifyMessage* message) override {
    if (message->code == TLifeTrackerE::kMessageDirectDamage) ++damaged;
  }
  // Shape never rules a member out, so the members need no model to be found by the grasp.
  bool ModelsIntersectSphere(const TRESphere&) override { return true; }
  int32_t damaged = 0;
};

// A grasp that lifts every liftable candidate and records the order.
class LiftingGraspAE : public TCGraspAE {
 public:
  // Returning true reports the candidate as taken, which is what uses up the seize limit.
  bool Seize(TCharacterE* candidate) override {
    seized.push_back(candidate);
    return true;
  }
  std::vector<TCharacterE*> seized;
};

// A grasper with an attach tracker of its own.
class Grasper : public TCharacterE {
 public:
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  TAttachTrackerParentE tracker;
};

class GraspsInAWorld : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    grasp = AddAction<TCGraspAR>(TCGraspAR::kClassId);
    // Each reach needs an animation that resolves, or the grasp does not start, as the last test
    // shows.
    for (int32_t which = 0; which < TCGraspAR::kReachCount; ++which)
      grasp->Reach(which)->SetTargetByName("[SYSTEM]SWING\\1");
    // Wide enough for the whole crowd: from the target at (100, 0, 102), a member at (99, 0, 101)
    // is about 1.41 away.
    grasp->graspRadius = 3.0f;
    grasp->graspDamage.values.channels[kChannelPhysical] = 5.0f;
    grasp->fadeIn = 0.0f;
    grasp->fadeOut = 0.0f;
    liftable.Adopt(new TCharacterR());
    heavy.Adopt(new TCharacterR());
    heavy.As<TCharacterR>()->liftable = 0;
    // ClosedCount casts characterHeld to Grasper, so the slot must hold this type.
    characterHeld.Adopt(new Grasper());
    EXPECT_EQ(resources.RegisterResource(kind(), "[SYSTEM]HERO\\3", 3), S_OK);
    // The reach names set above become links here, so this has to follow them and come before the
    // character is bound.
    EXPECT_EQ(kind()->ResolveLinks(), 0);
    auto* c = static_cast<TCharacterE*>(characterHeld.Get());
    EXPECT_EQ(c->BindResource(kind()), 0);
    c->lifeTracker.Bind(&kind()->lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    c->SetWorldTransform({{100.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    Tick();
  }
  void TearDown() override {
    // The base fixture goes first, while liftable and heavy still hold the resources its members
    // were bound to.
    ActionWorld::TearDown();
    liftable.ReleaseRef();
    heavy.ReleaseRef();
  }
  Member* Add(float x, bool canLift) {
    Member* m = Place<Member>({x, 0.0f, 101.0f}, 0.5f);
    EXPECT_EQ(m->BindResource((canLift ? liftable : heavy).As<TCharacterR>()), 0);
    m->lifeTracker.Bind(&kind()->lifeValues);
    return m;
  }
  LiftingGraspAE* Grasp(int32_t limit) {
    TERef made;
    made.Adopt(new LiftingGraspAE);
    auto* action = made.As<LiftingGraspAE>();
    action->resource = grasp;
    action->targetPoint = {100.0f, 0.0f, 102.0f};
    action->seizeLimit = limit;
    // The returned raw pointer outlives made, so it relies on the reference the queued action
    // keeps.
    Queue(made, kQueueReplacesEqual);
    return action;
  }
  int32_t ClosedCount() { return static_cast<Grasper*>(characterHeld.Get())->tracker.lockCount; }
  TCGraspAR* grasp = nullptr;
  TERef liftable, heavy;
};

TEST_F(GraspsInAWorld, TheHandClosesOnceAfterTheMomentWithinTheSeizeLimit) {
  // Collection order is the octree's: find it, then place the crowd so the
  // walk from the end meets heavy, light, heavy.
  Member* a = Add(99.0f, false);
  // The liftable member stands between the heavy ones, so the walk meets it second from either
  // end. Which heavy one comes first is not known, hence the sums over a and c below.
  Member* b = Add(100.0f, true);
  Member* c = Add(101.0f, false);
  const int32_t closedBefore = ClosedCount();
  LiftingGraspAE* action = Grasp(1);
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  for (int i = 0; i < 14; ++i) Tick();  // 0.47 s: before the moment
  EXPECT_FALSE(action->triggered);
  EXPECT_TRUE(action->inAttachWindow);
  EXPECT_EQ(ClosedCount(), closedBefore - 1) << "open during the attach window";
  // Three more ticks bring the time from about 0.47 to about 0.57, past the moment at 0.5.
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_TRUE(action->triggered);
  ASSERT_EQ(action->seized.size(), 1u) << "the limit stops the walk";
  EXPECT_EQ(action->seized[0], b);
  // The walk runs from the last candidate: whichever heavy one came before
  // the light one was damaged, the one after it untouched.
  EXPECT_EQ(a->damaged + c->damaged, 1);
  RunOut(action);
  EXPECT_EQ(a->damaged + c->damaged, 1) << "closes once";
  EXPECT_EQ(ClosedCount(), closedBefore) << "the tracker's closed count is back";
}

TEST_F(GraspsInAWorld, ClosesStrictlyAfterTheMomentAndDamagesACharacterOnce) {
  Member* heavyOne = Add(100.0f, false);
  LiftingGraspAE* action = Grasp(-1);
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  // UpdateTrigger is called directly because whole ticks would step over the boundary: 0.5 must
  // not close the hand, 0.50001 must.
  action->UpdateTrigger(0.5f);
  EXPECT_FALSE(action->triggered) << "exactly the moment";
  action->UpdateTrigger(0.50001f);
  EXPECT_TRUE(action->triggered);
  EXPECT_EQ(heavyOne->damaged, 1);
  // A second close (as a second report of the same character) skips it.
  action->triggered = false;
  // Clearing triggered lets the hand close again, so a count still at 1 shows that the characters
  // already damaged are remembered apart from that flag.
  action->UpdateTrigger(0.9f);
  EXPECT_EQ(heavyOne->damaged, 1);
  RunOut(action);
  EXPECT_EQ(heavyOne->damaged, 1);
}

TEST_F(GraspsInAWorld, AMissingReachAnimationFailsTheStart) {
  grasp->farHigh.SetTargetByName("[SYSTEM]NONE\\9");
  // SetUp has already resolved the old name, so the links are dropped and resolved again for the
  // new one to count.
  grasp->ReleaseLinks();
  grasp->ResolveLinks(kind(), &resources);
  const int32_t closedBefore = ClosedCount();
  LiftingGraspAE* action = Grasp(-1);
  RunOut(action);
  EXPECT_FALSE(action->runningFlags & kActionStarted);
  // A grasp that did not start must leave the tracker's count alone, neither opening the hand nor
  // closing it.
  EXPECT_EQ(ClosedCount(), closedBefore);
}

}  // namespace
