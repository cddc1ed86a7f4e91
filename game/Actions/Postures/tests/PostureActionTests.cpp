// Tumbles, falls and stand-ups: the arcs, whole somersaults and landing
// sides, and bodies tumbling and getting up on walkable ground with the
// action control ticking.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Actions/Postures/PostureActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using bodytest::BodyWorld;

namespace {

// 18.849556 rad/s is three turns a second, so 0.4 s makes 1.2 turns and 0.6 s makes 1.8. The
// expected 1 and 2 pin rounding to the nearest whole turn; truncation would give 1 for both.
TEST(PostureArcs, WholeTurnsAndArcs) {
  EXPECT_EQ(TumbleTurns(400000, 18.849556f), 1) << "1.2 turns";
  EXPECT_EQ(TumbleTurns(600000, 18.849556f), 2) << "1.8 turns";
  EXPECT_EQ(TumbleTurns(100000, 0.0f), 0);
  TCArc low, high;
  // Two launch angles reach 5 m at 12 m/s: sin(2a) = 9.81 * 5 / 144 = 0.341, so a is about 10 or
  // 80 degrees. The flag picks the steeper one. Flight time is distance over horizontal speed,
  // about 0.42 s for the flat arc, in microseconds.
  ASSERT_TRUE(SolveTumbleArc(5.0f, 0.0f, 12.0f, false, &low));
  ASSERT_TRUE(SolveTumbleArc(5.0f, 0.0f, 12.0f, true, &high));
  EXPECT_LT(low.angle, high.angle);
  EXPECT_NEAR(static_cast<double>(low.flightTime), 5.0 / (12.0 * std::cos(low.angle)) * 1e6, 2.0);
  // Too slow to reach: 45 degrees at the speed that does.
  TCArc slow;
  // At 45 degrees the speed needed is x * sqrt(g / (x - y)), here about 7.0 m/s, which replaces
  // the 1 m/s asked for.
  ASSERT_TRUE(SolveTumbleArc(5.0f, 0.0f, 1.0f, false, &slow));
  EXPECT_FLOAT_EQ(slow.angle, 0.7853982f);
  EXPECT_NEAR(slow.speed, 5.0f * std::sqrt(9.81f / 5.0f), 1e-4f);
  // The 45-degree speed divides by x - y. That is zero for a point at (5, 5) and negative for (5,
  // 7), so neither has a solution and the solver must return false.
  EXPECT_FALSE(SolveTumbleArc(5.0f, 5.0f, 0.0f, false, &slow)) << "x equal to y";
  EXPECT_FALSE(SolveTumbleArc(5.0f, 7.0f, 0.0f, false, &slow)) << "no root";
  // A fall that cannot reach a point that is not below it fails; below it
  // a horizontal launch reaches it.
  TCArc fall;
  EXPECT_FALSE(SolveFallArc(5.0f, 0.0f, 0.0f, 9.81f, &fall));
  // A horizontal launch drops 2 m in sqrt(2 * 2 / 9.81) = 0.64 s. Covering 4 m in that time takes
  // about 6.26 m/s, which is the speed expected below.
  ASSERT_TRUE(SolveFallArc(4.0f, -2.0f, 0.0f, 9.81f, &fall));
  EXPECT_EQ(fall.angle, 0.0f);
  EXPECT_NEAR(fall.speed, 4.0f * std::sqrt(9.81f / 4.0f), 1e-4f);
}

TEST(PostureResources, StoredFieldsInOrder) {
  TCTumbleAR tumble;
  tumble.disableFootprint = true;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(tumble);
  std::vector<int32_t> ids;
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 20, 40)) ids.push_back(e.first);
  // The ids are compared in the order they were written, which is not ascending: 21 comes before
  // 20 and 31 before 30. Sorting the fields when writing would fail here.
  EXPECT_EQ(ids, (std::vector<int32_t>{21, 20, 22, 31, 30, 32}));
  TCTumbleAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_TRUE(read.disableFootprint);
  // Reads prefixes of the archive, five bytes apart. The result is ignored because the point is
  // that a cut-off archive can be read without crashing.
  for (size_t cut = 0; cut < bytes.size(); cut += 5) {
    TCTumbleAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

// Keeps the kind and the character's local time of an event at the same index in two lists. An
// empty kinds list is how the tests tell that an action is still running.
class PostureActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    times.push_back(character->localTime);
  }
  std::vector<int32_t> kinds;
  std::vector<int64_t> times;
};

class Postures : public BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    tumble = AddAction<TCTumbleAR>(TCTumbleAR::kClassId);
    Link(tumble->forwardAnimation, "[SYSTEM]SWING\\1");
    Link(tumble->backwardAnimation, "[SYSTEM]SWING\\1");
    Link(tumble->fallForward, "[SYSTEM]LAND\\2");
    Link(tumble->fallBackward, "[SYSTEM]LAND\\2");
    standUp = AddAction<TCStandUpAR>(TCStandUpAR::kClassId);
    Link(standUp->forwardAnimation, "[SYSTEM]RISE\\4");
    fall = AddAction<TCFallAR>(TCFallAR::kClassId);
    Link(fall->forwardAnimation, "[SYSTEM]SWING\\1");
    Link(fall->backwardAnimation, "[SYSTEM]SWING\\1");
  }
  // Made from the resource, filled with the request and queued (2, 5).
  template <class T, class R>
  T* Begin(TCActionR* from, int32_t kind, const R& request) {
    // The listener goes in before the action is queued, so an event raised in the first step is
    // recorded too.
    Character()->actionListener = &events;
    TERef made;
    EXPECT_GE(from->CreateAction(made), 0);
    auto* action = made.As<T>();
    EXPECT_GE(action->FillRequest(MakeActionRequest(kind, request)), 0);
    EXPECT_GE(Character()->actionControl.QueueAction(action, 2, 0x05), 0);
    // Holds a reference for the rest of the test, because the tests read the returned raw pointer
    // after the action has ended.
    actions.push_back(made);
    return action;
  }
  void RunToEnd() {
    // Stops at the first event, so kinds must be cleared before a second action or this returns at
    // once. The limit of 200 steps turns an action that never ends into a failed check instead of
    // a hang.
    for (int32_t i = 0; i < 200 && events.kinds.empty(); ++i) Step();
  }
  TCTumbleAR* tumble = nullptr;
  TCStandUpAR* standUp = nullptr;
  TCFallAR* fall = nullptr;
  PostureActionEvents events;
};

TEST_F(Postures, TumbleLandingSideAndDistance) {
  struct Case {
    const char* name;
    float dirX, dirZ, distance;
    int32_t side;
    float dz;
  };
  // An infinite directionX stands for no direction. Side 1 is a landing toward +z and side 2 one
  // toward -z; dz is the signed distance from start to landing point. The requested distance is
  // held between 1 and 20 m.
  const Case cases[] = {
      {"no direction, no push: backwards", __builtin_huge_valf(), 0.0f, 3.0f, 2, -3.0f},
      {"distance 0 flies 1 m", 0.0f, 1.0f, 0.0f, 1, 1.0f},
      {"distance 50 flies 20 m", 0.0f, 1.0f, 50.0f, 1, 20.0f},
      {"a point behind", 0.0f, -1.0f, 4.0f, 2, -4.0f},
  };
  for (const Case& c : cases) {
    // Row 12 leaves room both ways: 4 m back is eight nodes, to row 4, and 20 m forward is forty,
    // to row 52.
    TCharacterE* body = Stand(30, 12);  // nodes are half a metre apart
    // Two neighbouring cases both expect posture 1, so a value left from the earlier one would
    // hide a tumble that sets nothing.
    body->posture = 0;
    events.kinds.clear();
    TCTumbleRequest request;
    request.directionX = c.dirX;
    request.directionZ = c.dirZ;
    request.distance = c.distance;
    request.speed = 12.0f;
    request.spinRate = 18.849556f;
    auto* action = Begin<TCTumbleAE>(tumble, kActionRequestTumble, request);
    Step();
    ASSERT_EQ(body->actionControl.GetCurrentAction(), action) << c.name;
    EXPECT_EQ(action->side, c.side) << c.name;
    EXPECT_EQ(body->posture, c.side) << c.name;
    EXPECT_NEAR(action->landingPoint.z - action->startPosition.z, c.dz, 1e-4f) << c.name;
    EXPECT_NEAR(action->landingPoint.x, action->startPosition.x, 1e-4f) << c.name;
    EXPECT_FALSE(action->CanBeInterruptedBy(nullptr, nullptr));
    RunToEnd();
    EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded})) << c.name;
    body->actionControl.Reset();
  }
}

TEST_F(Postures, TumbleLandsUprightOnThePointAndTakesItsShareOfLife) {
  TCharacterE* body = Stand(30, 30);
  TCTumbleRequest request;
  request.directionX = 0.0f;
  request.directionZ = 1.0f;
  request.distance = 6.0f;
  request.speed = 12.0f;
  request.spinRate = 6.2831855f;  // one turn a second: the landing keeps its length
  request.damageFactor = 0.5f;
  auto* action = Begin<TCTumbleAE>(tumble, kActionRequestTumble, request);
  Step();
  // Taken after the first step, in which the action starts, so the end time below is measured from
  // the start and not from the queueing.
  const int64_t started = body->localTime;
  EXPECT_EQ(action->landingTime, 600000);
  EXPECT_EQ(action->totalTime, action->flightTime + 600000);
  bool rolled = false;
  // Steps by hand instead of calling RunToEnd, to look at the body between steps while it is in
  // the air.
  for (int32_t i = 0; i < 200 && events.kinds.empty(); ++i) {
    Step();
    // For a turn about x this quaternion component is the sine of half the angle, so 0.1 means
    // about 11 degrees of pitch. The absolute value accepts a roll either way.
    if (!action->landed && std::fabs(body->GetLayerTransform().rotation.x) > 0.1f) rolled = true;
    if (!action->landed) {
      EXPECT_EQ(body->posture, 1);
    }
  }
  EXPECT_TRUE(rolled) << "somersaults in flight";
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_GE(events.times[0] - started, action->totalTime);
  EXPECT_TRUE(action->HasLanded());
  const TKZTransform& at = body->GetLayerTransform();
  EXPECT_NEAR(at.position.z, At(30, 42).z, 1e-4f) << "six metres on";
  // A w of 1 is the identity rotation: whole somersaults bring the body back to no pitch and no
  // turn.
  EXPECT_NEAR(at.rotation.w, 1.0f, 1e-5f) << "upright";
  EXPECT_FLOAT_EQ(body->lifeTracker.life, 50.0f);
  EXPECT_GE(body->lastKnockBackTime, started + action->totalTime) << "the knock-back ends with the tumble";
}

TEST_F(Postures, ATumbleDropsTheCarriedItemWhenItEnds) {
  TCharacterE* body = Stand(30, 30);
  TERef item;
  item.Adopt(new TLocalEntity);
  item.As<TLocalEntity>()->id = 77;
  const int32_t index = body->items.AddItem(item.As<TLocalEntity>());
  ASSERT_GE(index, 0);
  ASSERT_EQ(body->items.SetEquipSlot(TCItems::kSlotCarried, index, true), 0);
  ASSERT_EQ(body->GetCarriedItem(), item.Get());
  TCTumbleRequest request;
  request.directionX = 0.0f;
  request.directionZ = 1.0f;
  request.distance = 2.0f;
  request.speed = 12.0f;
  request.spinRate = 6.2831855f;
  Begin<TCTumbleAE>(tumble, kActionRequestTumble, request);
  Step();
  // Checked after the start so that dropping the item too early fails here, not just a missing
  // drop at the end.
  EXPECT_EQ(body->GetCarriedItem(), item.Get()) << "carried through the flight";
  RunToEnd();
  ASSERT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(body->GetCarriedItem(), nullptr);
  EXPECT_EQ(body->items.FindItemById(77), nullptr) << "dropped out of the items";
  body->items.ClearAll();
}

TEST_F(Postures, FastSpinsShortenTheLanding) {
  Stand(30, 30);
  TCTumbleRequest request;
  request.directionX = 0.0f;
  request.directionZ = 1.0f;
  request.distance = 6.0f;
  request.speed = 12.0f;
  // Asks for 18 turns a second, six times the rate above which the landing gets shorter.
  request.spinRate = 6.0f * 18.849556f;
  auto* action = Begin<TCTumbleAE>(tumble, kActionRequestTumble, request);
  Step();
  // spinSpeed is in radians per microsecond. The rate is read back from the action because fitting
  // whole turns into the flight can change the one requested.
  const double turnsPerSecond = std::fabs(action->spinSpeed) * 1e6 / 6.2831855;
  ASSERT_GT(turnsPerSecond, 3.0);
  // Above three turns a second the landing shrinks in proportion: at six turns a second, 0.6 s
  // would become 0.3 s.
  EXPECT_NEAR(static_cast<double>(action->landingTime), 600000.0 / (turnsPerSecond / 3.0), 600.0);
}

TEST_F(Postures, StandUpByPosture) {
  TCharacterE* body = Stand(30, 30);
  struct Case {
    int32_t posture;
    std::vector<int32_t> events;
    int64_t length;  // from start to the end event
  };
  const Case cases[] = {
      {1, {TCActionEvent::kSucceeded}, 800000},
      {3, {TCActionEvent::kSucceeded}, 0},  // nothing to play: ends at its first update
      {7, {TCActionEvent::kEnded}, 0},      // invalid: fails
  };
  for (const Case& c : cases) {
    events.kinds.clear();
    body->posture = c.posture;
    // Begin is not used because a stand-up gets no request here; the posture set on the body
    // selects what it does.
    TERef made;
    ASSERT_GE(standUp->CreateAction(made), 0);
    body->actionListener = &events;
    ASSERT_GE(body->actionControl.QueueAction(made.As<TActionEntity>(), 2, 0x02), 0);
    Step();
    const int64_t started = body->localTime;
    // The posture is cleared at the start even when it was invalid, so the action must have read
    // it by then.
    EXPECT_EQ(body->posture, 0) << c.posture;
    RunToEnd();
    EXPECT_EQ(events.kinds, c.events) << c.posture;
    if (!events.times.empty() && c.length > 0) {
      EXPECT_GE(events.times[0] - started, c.length);
    }
    if (!events.times.empty() && c.length == 0) {
      // 33333 microseconds is a thirtieth of a second, so the end may come in the starting step or
      // one such tick later.
      EXPECT_LE(events.times[0] - started, 33333) << c.posture;
    }
    // Cleared along with kinds, or times[0] in the next case would still be this case's end.
    events.times.clear();
  }
}

TEST_F(Postures, FallsOntoTheBackAndFailsOffTheGrid) {
  TCharacterE* body = Stand(30, 30);
  TCFallRequest request;
  request.directionX = 0.0f;
  request.directionZ = -1.0f;
  request.distance = 2.0f;
  request.speed = 8.0f;
  auto* action = Begin<TCFallAE>(fall, kActionRequestFall, request);
  Step();
  ASSERT_EQ(body->actionControl.GetCurrentAction(), action);
  // A fall numbers its sides differently from a tumble: side 1 here goes with posture 2, while a
  // tumble's side and posture are the same number.
  EXPECT_EQ(action->side, 1) << "behind the facing";
  EXPECT_EQ(body->posture, 2);
  RunToEnd();
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_TRUE(action->HasLanded());
  // Exact equality holds because RunToEnd stops on the step that raised the event; another step
  // before this check would move localTime on.
  EXPECT_EQ(body->lastKnockBackTime, body->localTime) << "the knock-back ends with the fall";

  events.kinds.clear();
  body->nodeLayer = -1;
  // Cleared first, so finding the flag set at the end proves that the failed fall set it.
  body->stateFlags &= ~TCharacterE::kStateNodeCheck;
  Begin<TCFallAE>(fall, kActionRequestFall, request);
  Step();
  Step();
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kEnded}));
  EXPECT_TRUE(body->stateFlags & TCharacterE::kStateNodeCheck) << "marked off the grid";
}

}  // namespace
