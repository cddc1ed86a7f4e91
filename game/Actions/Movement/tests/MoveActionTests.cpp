// The path move and its resource: the resource's stored form and query
// test, and characters walking on the fixture grid with the action control
// and the motion ticking as the character's update runs them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Movement/MoveActions.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "render/Models/REAnimation.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

using namespace locomotiontest;
using testsupport::ArchiveChunk;

namespace {

// Checks the written bytes first and the read-back second, so a mistake made alike in writing and
// reading still shows. Entries 22 to 26 hold speed, mode, weapon mask, type and direction in that
// order; for 19 to 21 and 27 only the ids are checked.
TEST(MoveResource, StoredFieldsInOrder) {
  TCMoveAR move;
  move.speed = 2.5f;
  move.mode = 3;
  // Bits 1 and 31 are set, so the mask survives only if the top bit is carried as an unsigned
  // value.
  move.weaponMask = 0x80000002u;
  move.type = 1;
  move.direction = 5;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(move);
  const auto entries = testsupport::ArchiveEntriesBetween(bytes, 19, 27);
  std::vector<int32_t> ids;
  for (const auto& e : entries) ids.push_back(e.first);
  EXPECT_EQ(ids, (std::vector<int32_t>{19, 20, 21, 22, 23, 24, 25, 26, 27}));
  const auto scalars = testsupport::ArchiveEntriesBetween(bytes, 22, 26);
  const auto expected = testsupport::ArchiveEntries(
      ArchiveChunk().Float(22, 2.5f).UInt(23, 3).UInt(24, 0x80000002u).UInt(25, 1).UInt(26, 5).Bytes());
  EXPECT_EQ(scalars, expected);

  TCMoveAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.speed, 2.5f);
  EXPECT_EQ(read.mode, 3);
  EXPECT_EQ(read.weaponMask, 0x80000002u);
  EXPECT_EQ(read.direction, 5);
  // Cuts fall at 0, 5, 10 bytes and so on, each read into a new object. The result is ignored,
  // since the loop only asks that reading short data returns.
  for (size_t cut = 0; cut < bytes.size(); cut += 5) {
    TCMoveAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);  // never crashes
  }
}

TEST(MoveResource, QueryByModeDirectionAndWeapon) {
  RegisterActionClasses();
  struct Case {
    int32_t mode, direction, queryMode, queryDirection, weaponKind;
    bool fits;
  };
  // A row fits when mode, direction and weapon all agree. Resource direction 1 against query
  // direction 2 fails, while query direction 4 accepts 0, 3 and 5 alike. In the last row weapon
  // kind 1 needs bit 1, and a mask of 1 has only bit 0.
  const Case cases[] = {
      {2, 0, 2, 4, 0, true},  {2, 3, 2, 4, 0, true},   {2, 5, 2, 4, 0, true},  // direction 4: any
      {2, 1, 2, 1, 0, true},  {2, 1, 2, 2, 0, false},  {1, 0, 2, 0, 0, false},  // mode 2 only "Mode" 2
      {3, 0, 2, 4, 0, false}, {2, 0, 2, 0, 1, false},
  };
  for (const Case& c : cases) {
    TCMoveAR move;
    move.mode = c.mode;
    move.direction = c.direction;
    move.weaponMask = 1;  // kind 0 only
    TCActionQuery query;
    InitActionQuery(&query);
    query.classId = TCMoveAR::kClassId;
    query.mode = c.queryMode;
    query.direction = c.queryDirection;
    query.weaponKind = c.weaponKind;
    EXPECT_EQ(move.MatchesQuery(query), c.fits) << c.mode << " " << c.direction << " " << c.queryDirection;
  }
}

TEST(MoveResource, DurationIsLengthTimesSpeedAndPropertiesEdit) {
  TCMoveAR move;
  EXPECT_EQ(move.GetAnimationDuration(), 0) << "no animation";
  EXPECT_EQ(move.speed, 3.5f);
  uintptr_t word = 0;
  float speed = 1.25f;
  // Properties travel as a machine word, so the float's bits are copied in, not its value
  // converted: 1.25f goes in as 0x3FA00000, where a cast would give 1. The word starts at zero
  // because the copy fills only four bytes.
  std::memcpy(&word, &speed, sizeof speed);
  EXPECT_TRUE(SetObjectProperty(&move, "Speed (m/period)", word));
  EXPECT_EQ(move.speed, 1.25f);
  EXPECT_TRUE(SetObjectProperty(&move, "Direction", 4));
  EXPECT_EQ(move.direction, 4);
  EXPECT_FALSE(SetObjectProperty(&move, "MM Footstep", 0)) << "get only";
  EXPECT_TRUE(GetObjectProperty(&move, "MM Footstep", &word));
  // The getter hands out the address of the move's own member, so the pointer is good only as long
  // as the move lives.
  EXPECT_EQ(reinterpret_cast<TMultimediaR*>(word), &move.footsteps);
}

// ---------------------------------------------------------------------------

class MoveActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE*, const TCActionEvent& event) override { kinds.push_back(event.kind); }
  std::vector<int32_t> kinds;
};

// Tests place a character, queue a move towards one target node and tick until an event arrives.
// The action is started by one tick and first updated by the next, which is why several tests tick
// twice before looking at the motion.
class PathMove : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterActionClasses();
    kind.moveNodeRadius = 0;
  }
  // The controls let go of their actions while the characters still exist; the base fixture is
  // torn down after that.
  void TearDown() override {
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    LocomotionFixture::TearDown();
  }
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p;
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  // The time limit goes into actionValue and is counted in seconds of local time, so 5.0 stands
  // for 5000000. With 0 there is no replanning: the move ends at once when no path is found.
  TKZMoveSearchRecord SearchTo(int32_t x, int32_t z, float timeLimit) {
    TKZMoveSearchRecord search;
    ConstructMoveSearch(&search);
    TKZMoveTargetPoint point;
    SetMoveTargetPointLocation(At(x, z), TKZNode{x, z, kTerrain}, &point);
    search.targets.Add(point);
    search.actionValue = timeLimit;
    return search;
  }
  // The action is created directly, not from a TCMoveAR, so it has no resource of its own. Setup
  // gives it the search before it is queued, and the reference in actions keeps the returned
  // pointer valid after the move ends.
  TCMoveAE* QueueMove(TCharacterE* c, const TKZMoveSearchRecord& search) {
    actions.emplace_back();
    actions.back().Adopt(new TCMoveAE);
    auto* move = actions.back().As<TCMoveAE>();
    move->Setup(c, search);
    EXPECT_GE(c->actionControl.QueueAction(move, 1, 0x09), 0);
    return move;
  }
  // One tick as the character's update runs it: motion, then actions.
  void Tick(TCharacterE* c) {
    // Motion goes first, so the action's update judges the position this tick has reached, not the
    // one before it.
    UpdateCharacterMotion(c, kTick);
    c->localTime += kTick;
    c->actionControl.Update(&c->localTime, &kTick);
  }
  static constexpr int64_t kTick = 33333;
  MoveActionEvents events;
  std::vector<TERef> actions;  // kept past their end for the checks
};

TEST_F(PathMove, OnTheTargetItSucceedsAtTheFirstUpdate) {
  TCharacterE* c = Place(10, 10);
  c->actionListener = &events;
  QueueMove(c, SearchTo(10, 10, 0.0f));
  Tick(c);  // starts
  // Starting alone does not report success even on the target node; the arrival is noticed by the
  // first update.
  Tick(c);  // first update
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(c->motion.mode, kMotionNone) << "no motion started";
}

TEST_F(PathMove, WalksAroundAWallToTheTarget) {
  // The wall covers z 5 to 25 and both ends of the walk lie at z 15, so the straight line is
  // blocked in its middle and the path has to go round one end. The connections are rebuilt after
  // the walls are written, so that the search takes them into account.
  for (int32_t z = 5; z <= 25; ++z) Wall(15, z);
  MoveSystem().RebuildAllConnections();
  TCharacterE* c = Place(10, 15);
  c->actionListener = &events;
  QueueMove(c, SearchTo(20, 15, 0.0f));
  for (int32_t i = 0; i < 600 && events.kinds.empty(); ++i) Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(c->GetNode(), (TKZNode{20, 15, kTerrain}));
}

TEST_F(PathMove, AnUnreachableTargetReplansUntilTheTimeLimit) {
  // The target node walled in on every side.
  for (int32_t x = 29; x <= 31; ++x)
    for (int32_t z = 29; z <= 31; ++z)
      if (x != 30 || z != 30) Wall(x, z);
  MoveSystem().RebuildAllConnections();
  TCharacterE* c = Place(10, 10);
  c->actionListener = &events;
  // Node (30, 30) itself stays free, so the search fails for want of a route and not because the
  // target is blocked.
  const TCMoveAE* move = QueueMove(c, SearchTo(30, 30, 5.0f));
  int64_t endedAt = -1;
  int32_t waits = 0;
  // 300 ticks make 9999900, about twice the limit, so a move that never gave up would leave
  // endedAt at -1 and fail the check below.
  for (int32_t i = 0; i < 300 && endedAt < 0; ++i) {
    Tick(c);
    if (move->waiting) ++waits;
    if (!events.kinds.empty()) endedAt = c->localTime;
  }
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  ASSERT_GE(endedAt, 0);
  // The first tick starts the move, when local time has advanced by one tick.
  const int64_t started = kTick;
  EXPECT_GE(endedAt - started, 5000000);
  // After 150 ticks 4999950 has passed, just short of the limit, so the end is due on the 151st,
  // at 5033283. Two ticks of slack cover that.
  EXPECT_LE(endedAt - started, 5000000 + 2 * kTick);
  EXPECT_GT(waits, 60) << "it kept planning again";
}

TEST_F(PathMove, NoPathAndNoTimeLimitFailsTheStart) {
  for (int32_t x = 29; x <= 31; ++x)
    for (int32_t z = 29; z <= 31; ++z)
      if (x != 30 || z != 30) Wall(x, z);
  MoveSystem().RebuildAllConnections();
  TCharacterE* c = Place(10, 10);
  c->actionListener = &events;
  // The same closed-in target as above, but with a limit of 0, so a single tick must both start
  // and end the move.
  QueueMove(c, SearchTo(30, 30, 0.0f));
  Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_EQ(c->actionControl.GetCurrentAction(), nullptr);
}

TEST_F(PathMove, AMoveReplacesAMoveAtOnceAnythingElseWaitsATick) {
  TCharacterE* c = Place(10, 10);
  c->actionListener = &events;
  QueueMove(c, SearchTo(40, 10, 0.0f));
  Tick(c);
  Tick(c);
  ASSERT_TRUE(IsCharacterMoving(c));
  TCMoveAE* second = QueueMove(c, SearchTo(10, 40, 0.0f));
  Tick(c);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), second) << "replaced in the same tick";
  // The one event is the first move's end; the second is running and has reported nothing yet.
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));

  TERef other;
  other.Adopt(new TCCustomAE);
  // A custom action cannot take over a walking character directly, so this takes two ticks: one in
  // which the move is asked to stop, and one in which it ends and gives way.
  c->actionControl.QueueAction(other.As<TCCustomAE>(), 1, 0x09);
  Tick(c);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), second) << "the move first stops the character";
  EXPECT_FALSE(IsCharacterMoving(c));
  EXPECT_TRUE(second->runningFlags & kActionStopRequested);
  Tick(c);
  EXPECT_EQ(c->actionControl.GetCurrentAction(), other.Get()) << "and ends at its next update";
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded, TCActionEvent::kEnded}));
}

TEST_F(PathMove, WithoutAMoveResourceItStillMovesAndSaysSo) {
  kind.SetName("Hero");
  TCharacterE* c = Place(10, 10);
  // Opened before the first tick, because the message comes while the move starts and runs.
  testsupport::DebugCapture capture;
  QueueMove(c, SearchTo(14, 10, 0.0f));
  Tick(c);
  Tick(c);
  EXPECT_TRUE(IsCharacterMoving(c));
  EXPECT_TRUE(capture.Contains(3, "Move action missing for Hero"));
}

TEST_F(PathMove, TheResourceAnimationDrivesTheLocomotionTrack) {
  TEResourceManager resources;
  TERef clipHeld;
  clipHeld.Adopt(new TREAnimationResource);
  auto* clip = clipHeld.As<TREAnimationResource>();
  clip->duration = 800000;
  // The clip is registered under the very name the resource asks for, and before ResolveLinks
  // looks it up.
  ASSERT_EQ(resources.RegisterResource(clip, "[SYSTEM]RUN\\1", 1), S_OK);
  TERef resourceHeld;
  resourceHeld.Adopt(new TCMoveAR);
  auto* resource = resourceHeld.As<TCMoveAR>();
  resource->mode = 2;
  resource->speed = 2.0f;
  resource->animation.SetTargetByName("[SYSTEM]RUN\\1");
  resource->ResolveLinks(&kind, &resources);
  // 800000 times a speed of 2.0 gives 1600000.
  EXPECT_EQ(resource->GetAnimationDuration(), 1600000) << "length times speed";
  TCharacterE* c = Place(10, 10);
  TERef action;
  // Created through the resource, unlike in QueueMove, so the action knows its animation and the
  // missing-resource message must not appear.
  ASSERT_GE(resource->CreateAction(action), 0);
  auto* move = action.As<TCMoveAE>();
  ASSERT_NE(move, nullptr);
  move->Setup(c, SearchTo(14, 10, 0.0f));
  testsupport::DebugCapture capture;
  c->actionControl.QueueAction(move, 1, 0x09);
  Tick(c);
  EXPECT_FALSE(capture.Contains(3, "Move action missing"));
  EXPECT_EQ(c->GetMixer()->motionAnimation, clip);
  EXPECT_EQ(c->GetMixer()->motionReferenceSpeed, 2.0f);
  // Done here and not left to TearDown, which runs after the local clip, resource and manager are
  // gone. The action is dropped first, then the resource gives up its links.
  c->actionControl.Reset();
  resource->ReleaseLinks();
}

}  // namespace
