// Hiding in a gnome hole: never without holes or a tunnel action, which
// holes are usable and the strict search range, the counted hole whose end
// ends the hide unhidden, a negative time that hides until minions come,
// the dig-out in mode 2 on a stop while hiding, an exitless dig-out, and
// "Time To Hide" written saturated.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Behaviors/Creatures/HideInGnomeHoleBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Machines/GnomeHole.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

// The holes the fixture's services report as the world's. It sits at file scope because the
// service lambdas capture nothing. The pointers own nothing: the references in Hiding::holes keep
// the holes alive.
std::vector<TKZEntity*> g_holes;

// The tunnel action as far as the behaviour sees it: the mode it was given.
class HeldTunnel : public behaviorworld::HeldAction {
 public:
  // Answers -1 to a request without a tunnel record and logs nothing, so modes holds only real
  // tunnel requests, oldest first.
  int32_t FillRequest(const TCActionRequest& request) override {
    const auto* record = RequestRecord<TCTunnelRequest>(request, kActionRequestTunnel);
    if (!record) return -1;
    modes.push_back(record->value);
    return 0;
  }
  // Static because the resource creates the action itself and the tests keep no pointer to it.
  // SetUp empties it, so a test sees only its own requests.
  static std::vector<int32_t> modes;
};
std::vector<int32_t> HeldTunnel::modes;

class TunnelStandIn : public TCActionR {
  TE_CLASS_INFO(TunnelStandIn, TCActionR, 0x46bc54)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<HeldTunnel>(out); }
};

class Hiding : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // The services are shared beyond this fixture, so the previous set is saved here and put back
    // in TearDown. Working on a copy replaces the two hole entries and leaves the others as they
    // were.
    kept = GetBehaviorWorldServices();
    TBehaviorWorldServices services = kept;
    services.gnomeHoleCount = [](TKZWorld*) { return static_cast<int32_t>(g_holes.size()); };
    services.gnomeHole = [](TKZWorld*, int32_t i) { return g_holes[static_cast<size_t>(i)]; };
    SetBehaviorWorldServices(services);
    tunnel.Adopt(new TunnelStandIn);
    tunnel.As<TCActionR>()->actionId = 1;
    ASSERT_EQ(kind.ResolveLinks(), 0);
    kind.actionList.Add(tunnel.Get());
    behaviorworld::ListInDefaultSet(&kind, 1);
    // Set by hand, apart from the action list entry, so that a test can switch it off while the
    // action stays listed.
    kind.hasTunnelAction = 1;
    gnome = PlaceKind(&kind, 20, 20);
    behavior.resource = &own;
    behavior.Reset(gnome);
    HeldTunnel::modes.clear();
  }
  void TearDown() override {
    // Stopped first, while the gnome, the holes and the replaced services are all still there for
    // it to use.
    behavior.Stop();
    gnome->actionControl.Reset();
    for (TERef& ref : holes) {
      auto* hole = ref.As<TGnomeHoleOE>();
      hole->exits.clear();  // its own exit: a cycle
      // A test may already have taken its hole out of the world, so only those still active are
      // removed.
      if (hole->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(hole);
    }
    g_holes.clear();
    kind.actionList.SetCount(0);
    SetBehaviorWorldServices(kept);
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
  }
  // A usable hole at the distance along x, with one exit.
  TGnomeHoleOE* HoleAt(float dx) {
    // Growing the vector may move the references but not the holes they point to, so pointers
    // returned earlier stay valid.
    holes.emplace_back();
    TECreateObject<TGnomeHoleOE>(holes.back());
    auto* hole = holes.back().As<TGnomeHoleOE>();
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(hole), 0);
    // Starting from the gnome's own transform makes dx the whole distance between the two.
    TKZTransform at = gnome->GetWorldTransform();
    at.position.x += dx;
    hole->SetWorldTransform(at, false);
    hole->activeState = TGnomeHoleOE::kActive;
    hole->openingPhase = TGnomeHoleOE::kFullyOpen;
    hole->exits.emplace_back(hole);
    // The node is the same whatever dx is; the distance comes from the transform alone.
    hole->holeNode = TKZNode{24, 20, 127};
    g_holes.push_back(hole);
    return hole;
  }
  // Straight into hiding: the dig-in done.
  void DigInto(TGnomeHoleOE* hole) {
    // Sets the hole directly instead of through CanStart, so the search and its range play no part
    // here.
    behavior.hole = hole;
    ASSERT_EQ(behavior.Start(gnome), 0);
    behavior.character = gnome;
    // No walking is simulated: the movement controller is put into the state of having arrived,
    // and the next Update begins the dig-in.
    gnome->GetMovementController()->arrived = 1;
    gnome->GetMovementController()->stage = kMoveStageIdle;
    behavior.Update(0, 33333);
    ASSERT_EQ(behavior.hideState, THideInGnomeHoleB::kDiggingIn);
    behavior.HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, behavior.actionId, nullptr});
    ASSERT_EQ(behavior.hideState, THideInGnomeHoleB::kHiding);
  }

  TBehaviorWorldServices kept;
  TCharacterR kind;
  TERef tunnel;
  std::vector<TERef> holes;
  TCharacterE* gnome = nullptr;
  THideInGnomeHoleBR own;
  THideInGnomeHoleB behavior;
};

TEST_F(Hiding, NoHolesOrNoTunnelActionNeverApplies) {
  EXPECT_FALSE(behavior.IsApplicable()) << "no holes";
  HoleAt(3.0f);
  EXPECT_TRUE(behavior.IsApplicable());
  kind.hasTunnelAction = 0;
  EXPECT_FALSE(behavior.IsApplicable());
}

TEST_F(Hiding, OnlyUsableHolesStrictlyWithinTheRangeAreChosen) {
  own.searchRange = 10.0f;
  // Each unusable hole breaks one condition and lies nearer than the usable one at 6, so a missed
  // check would change the choice. Either minion count alone rules a hole out.
  HoleAt(1.0f)->activeState = 1;
  HoleAt(1.5f)->openingPhase = 1;
  HoleAt(2.0f)->exits.clear();
  HoleAt(2.5f)->minionCounts[0] = 1;
  HoleAt(3.0f)->minionCounts[1] = 2;
  HoleAt(10.0f);  // exactly at the range
  EXPECT_FALSE(behavior.CanStart());
  TGnomeHoleOE* usable = HoleAt(6.0f);
  HoleAt(6.0f);  // equally near: the first wins
  ASSERT_TRUE(behavior.CanStart());
  EXPECT_EQ(behavior.hole.Get(), usable);
}

TEST_F(Hiding, ANegativeTimeHidesUntilAMinionComesThenDigsOutAtTheSecondPoint) {
  own.timeToHide = -1;
  TGnomeHoleOE* hole = HoleAt(2.0f);
  DigInto(hole);
  EXPECT_TRUE(gnome->stateFlags & THideInGnomeHoleB::kStateUnderground);
  EXPECT_FALSE(gnome->stateFlags & TCharacterE::kStateInPlay);
  EXPECT_EQ(gnome->lifeTracker.protectionCount, 1);
  // A hundred updates of 1,000,000 microseconds make 100 s of hiding. The first argument stays 0,
  // so only the elapsed time moves.
  for (int32_t i = 0; i < 100; ++i) behavior.Update(0, 1000000);
  EXPECT_EQ(behavior.hideState, THideInGnomeHoleB::kHiding) << "no time limit";
  hole->minionCounts[1] = 1;
  behavior.Update(0, 33333);
  EXPECT_EQ(behavior.hideState, THideInGnomeHoleB::kLeaving);
  EXPECT_EQ(HeldTunnel::modes.back(), THideInGnomeHoleB::kDigOutSecond);
  // Protection and the in-play state return as soon as leaving begins, before the dig-out action
  // has ended.
  EXPECT_EQ(gnome->lifeTracker.protectionCount, 0);
  EXPECT_TRUE(gnome->stateFlags & TCharacterE::kStateInPlay);
}

TEST_F(Hiding, AStopWhileHidingDigsOutInModeTwoAndEndsWithThatAction) {
  DigInto(HoleAt(2.0f));
  behavior.RequestStop(nullptr);
  EXPECT_EQ(behavior.hideState, THideInGnomeHoleB::kLeaving);
  EXPECT_EQ(HeldTunnel::modes.back(), THideInGnomeHoleB::kDigOutFirst);
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished) << "until the dig-out ends";
  // The stop queued a new action, so actionId is read afresh here and names the dig-out, not the
  // dig-in.
  behavior.HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionSucceeded, behavior.actionId, nullptr});
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.hidden, 0);
}

// The hole is held counted: removed from the world, it ends the hide with
// the character unhidden; an exitless hole fails the dig-out unhidden.
TEST_F(Hiding, AHoleGoneOrWithoutExitsEndsTheHideUnhidden) {
  TGnomeHoleOE* hole = HoleAt(2.0f);
  DigInto(hole);
  // The fixture still holds a reference, so the hole object lives on; its removal from the world
  // is what ends the hide, within one Update and without a dig-out.
  world.GetEntityManager().GetRoot().RemoveEntity(hole);
  g_holes.clear();
  behavior.Update(0, 33333);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.hidden, 0);
  EXPECT_EQ(gnome->lifeTracker.protectionCount, 0);
  behavior.Stop();

  TGnomeHoleOE* other = HoleAt(3.0f);
  DigInto(other);
  // Emptied only after the dig-in, so hiding starts normally and the dig-out alone finds no exit.
  // The stop then finishes at once instead of waiting for an action.
  other->exits.clear();
  behavior.RequestStop(nullptr);
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.hidden, 0);
  EXPECT_EQ(other->PickRandomExit(), nullptr);
}

// Seconds are stored as whole microseconds: 2.5 becomes 2,500,000. 1e30 would need 1e36, far above
// the 64-bit maximum of about 9.2e18, so it is held at that maximum, and NaN becomes 0.
TEST_F(Hiding, TimeToHideIsWrittenSaturatedAndTheTimerRunsOut) {
  const struct {
    float seconds;
    int64_t stored;
  } rows[] = {{2.5f, 2500000},
              {-1.0f, -1000000},
              {std::numeric_limits<float>::quiet_NaN(), 0},
              {1e30f, std::numeric_limits<int64_t>::max()}};
  for (const auto& row : rows) {
    THideInGnomeHoleBR resource;
    ASSERT_TRUE(props::SetFloat(&resource, "Time To Hide", row.seconds));
    EXPECT_EQ(resource.timeToHide, row.stored) << row.seconds;
  }
  // The stored form: the base's fields, then 31 the time in microseconds
  // (always), 32 the range unless 30, 33 the carry actions.
  THideInGnomeHoleBR stored;
  stored.timeToHide = -1000000;
  // Any value but 30 would do: at 30 the range field would be left out of the expected bytes.
  stored.searchRange = 12.5f;
  testsupport::ArchiveChunk expected = behaviorworld::BehaviorResourceBaseChunk(stored);
  const std::vector<uint8_t> carry = testsupport::WriteArchive(stored.carryActions);
  expected.Eight(31, static_cast<uint64_t>(int64_t{-1000000}))
      .Float(32, 12.5f)
      .Raw(33, testsupport::ByteFixture().Bytes(carry.data(), carry.size()));
  EXPECT_EQ(testsupport::WriteArchive(stored), expected.Bytes());
  own.timeToHide = 1000000;
  DigInto(HoleAt(2.0f));
  EXPECT_STREQ(behavior.GetDebugStateName().CStr(), "Hiding (1.00s)");
  // The countdown starts with hiding, so the update inside DigInto does not count. 1,000,000 -
  // 1,000,000 leaves 0, which still hides; one more microsecond gives -1 and the gnome leaves.
  behavior.Update(0, 1000000);
  EXPECT_EQ(behavior.hideState, THideInGnomeHoleB::kHiding) << "not below 0 yet";
  behavior.Update(0, 1);
  EXPECT_EQ(behavior.hideState, THideInGnomeHoleB::kLeaving);
}

}  // namespace
