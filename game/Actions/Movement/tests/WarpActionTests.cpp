// The warp: its resource's stored form and setters, and characters warping
// on the fixture grid with the action control ticking: timing, fades,
// turns, the arrival and the vanish count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Movement/WarpActions.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using namespace locomotiontest;
using testsupport::ArchiveChunk;

namespace {

// Packs the float's bits into the machine word that SetObjectProperty takes as a value. The word
// starts at zero because the copy fills only four of its bytes where words are wider than a float.
uintptr_t WarpActionFloatWord(float value) {
  uintptr_t word = 0;
  std::memcpy(&word, &value, sizeof value);
  return word;
}

TEST(WarpResource, StoredScalarsAndSetters) {
  TCWarpAR warp;
  EXPECT_EQ(warp.significance, 1);
  warp.rotateForwardsDuration = -1.0f;
  warp.rotateForwardsXZ = false;
  warp.fadeOutValue = 25.0f;
  warp.syncWithWayPoint = true;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(warp);
  std::vector<int32_t> ids;
  // Ids 20 to 36 are 17 numbers. Without 25, the flag cleared above, 16 remain, and their order
  // counts too.
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 20, 40)) ids.push_back(e.first);
  std::vector<int32_t> expectedIds;
  for (int32_t id = 20; id <= 36; ++id)
    if (id != 25) expectedIds.push_back(id);  // a false flag is left out
  EXPECT_EQ(ids, expectedIds);
  // Both bounds are inclusive. Floats nobody set are written as well: the 0.5 under 26, 28 and 32
  // comes from the constructor, while 24 and 27 carry the values set above.
  auto scalars = testsupport::ArchiveEntriesBetween(bytes, 24, 34);
  const auto expected = testsupport::ArchiveEntries(ArchiveChunk()
                                                        .Float(24, -1.0f)
                                                        .Float(26, 0.5f)
                                                        .Float(27, 25.0f)
                                                        .Float(28, 0.5f)
                                                        .Byte(29, 1)
                                                        .Byte(30, 1)
                                                        .Byte(31, 1)
                                                        .Float(32, 0.5f)
                                                        .Byte(33, 1)
                                                        .Byte(34, 1)
                                                        .Bytes());
  EXPECT_EQ(scalars, expected);
  TCWarpAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.fadeOutValue, 25.0f);
  EXPECT_TRUE(read.syncWithWayPoint);
  EXPECT_FALSE(read.rotateForwardsXZ);
  // Tries prefixes of 0, 3, 6 and so on bytes, each on a new resource. The result is ignored,
  // since the point is only that reading a cut archive returns.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    TCWarpAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);  // never crashes
  }

  struct Case {
    const char* name;
    float set;
    float TCWarpAR::*field;
    float stored;
  };
  // The two durations treat negatives differently: -0.2 for the forward turn becomes -1, the value
  // that means no forward turn, while -3 for the arrival turn becomes 0. The percentage is held to
  // 0 to 100, so 140 is stored as 100.
  const Case cases[] = {
      {"Rotate Forwards Duration (s)", -0.2f, &TCWarpAR::rotateForwardsDuration, -1.0f},
      {"Rotate Forwards Duration (s)", 0.0f, &TCWarpAR::rotateForwardsDuration, 0.0f},
      {"Rotate Arrival Duration (s)", -3.0f, &TCWarpAR::rotateArrivalDuration, 0.0f},
      {"Transparency Fade-Out Duration (s)", 0.0f, &TCWarpAR::fadeOutDuration, 0.0f},
      {"Transparency Fade-In Duration (s)", 0.7f, &TCWarpAR::fadeInDuration, 0.7f},
      {"Transparency Fade-Out Value (%)", 140.0f, &TCWarpAR::fadeOutValue, 100.0f},
      {"Transparency Fade-Out Value (%)", -5.0f, &TCWarpAR::fadeOutValue, 0.0f},
  };
  for (const Case& c : cases) {
    TCWarpAR edited;
    EXPECT_TRUE(SetObjectProperty(&edited, c.name, WarpActionFloatWord(c.set))) << c.name;
    EXPECT_EQ(edited.*c.field, c.stored) << c.name << " " << c.set;
  }
}

// Records events in two parallel lists, kind and the character's clock at delivery. The tests also
// use a non-empty list as the sign that the warp has ended.
class WarpActionEvents : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    kinds.push_back(event.kind);
    times.push_back(character->localTime);
  }
  std::vector<int32_t> kinds;
  std::vector<int64_t> times;
};

// Puts one warp resource into the kind's action list, so StartWarp can find it, and drives the
// characters by hand. Tests change the resource through the warp pointer before they call Begin.
class Warping : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterActionClasses();
    kind.moveNodeRadius = 0;
    warpHeld.Adopt(new TCWarpAR);
    warp = warpHeld.As<TCWarpAR>();
    kind.actionList.Add(warp);
  }
  void TearDown() override {
    // Actions go first, while the resource and the listener they may still use are alive. Only
    // then is the kind's list emptied and the base fixture taken down.
    for (TERef& ref : held) ref.As<TCharacterE>()->actionControl.Reset();
    kind.actionList.SetCount(0);
    LocomotionFixture::TearDown();
  }
  TEVector3 At(int32_t x, int32_t z) {
    TEVector3 p;
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  // Kind 2 makes the node the target. The reset comes first because it would overwrite the fields
  // set after it; tests add extras such as keepOpacity to the returned copy.
  TCWarpRequest ToNode(int32_t x, int32_t z, int64_t time) {
    TCWarpRequest request;
    ResetWarpRequest(&request);
    request.kind = 2;
    request.node = {x, z, kTerrain};
    request.warpTime = time;
    return request;
  }
  // Starts the warp on a placed character; it starts at the next tick.
  TCWarpAE* Begin(TCharacterE* c, const TCWarpRequest& request) {
    // Set before the start so that no event is missed. Characters begun in the same test share
    // this one listener.
    c->actionListener = &events;
    TCWarpResult result;
    EXPECT_GE(StartWarp(c, request, &result), 0);
    // The member holds the action after the control has finished with it, so tests can still read
    // the returned pointer. A second Begin replaces the reference, and the earlier pointer should
    // not be used after that.
    action = result.action;
    return action.As<TCWarpAE>();
  }
  void Tick(TCharacterE* c, int64_t elapsed = kTick) {
    // The clock moves before the update, so the time an action sees already includes this tick.
    c->localTime += elapsed;
    c->actionControl.Update(&c->localTime, &elapsed);
  }
  static constexpr int64_t kTick = 100000;
  TERef warpHeld, action;
  TCWarpAR* warp = nullptr;
  WarpActionEvents events;
};

TEST_F(Warping, FadesShareAShortWarpAndKeepOpacityNeverFades) {
  TCharacterE* c = Place(10, 10);
  TCWarpAE* w = Begin(c, ToNode(20, 10, 600000));
  Tick(c);
  // The fades split the 600000 evenly and meet in the middle: the fade-in starts 300000 after the
  // start, just when the fade-out ends.
  EXPECT_EQ(w->fadeOutTime, 300000);
  EXPECT_EQ(w->fadeInTime, 300000);
  EXPECT_EQ(w->fadeInStart, c->localTime + 600000 - 300000);
  EXPECT_EQ(w->opacityChanges, 1);
  for (int32_t i = 0; i < 10 && events.kinds.empty(); ++i) Tick(c);
  EXPECT_EQ(w->opacityChanges, 2) << "faded back in once";

  TCharacterE* other = Place(12, 12);
  TCWarpRequest request = ToNode(22, 12, 600000);
  request.keepOpacity = 1;
  TCWarpAE* kept = Begin(other, request);
  // A fixed count, because the shared listener already holds the first character's event and a
  // loop waiting for an empty list would not run at all.
  for (int32_t i = 0; i < 10; ++i) Tick(other);
  EXPECT_EQ(kept->opacityChanges, 0);
}

TEST_F(Warping, ArrivesAfterTheWarpTimeAtTheNodeAndTheVanishCountReturns) {
  TCharacterE* c = Place(10, 10);
  const TEVector3 from = c->GetLayerTransform().position;
  TCWarpAE* w = Begin(c, ToNode(20, 10, 1000000));
  Tick(c);  // starts: no leave animation, straight into the warp
  EXPECT_EQ(w->phase, TCWarpAE::kWarping);
  EXPECT_EQ(c->vanishCount, 1);
  const int64_t started = c->localTime;
  // Five ticks of 100000 are half of the 1000000, so even movement puts the character at the
  // midpoint of the two x positions.
  for (int32_t i = 0; i < 5; ++i) Tick(c);
  const TEVector3 to = At(20, 10);
  EXPECT_NEAR(c->GetLayerTransform().position.x, (from.x + to.x) * 0.5f, 1e-4f) << "halfway at half time";
  for (int32_t i = 0; i < 20 && events.kinds.empty(); ++i) Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  EXPECT_EQ(events.times.at(0) - started, 1000000) << "the update after the warp time ends it";
  // Compared exactly, unlike the halfway point: the arrival has to land on the node's own
  // position, without rounding left over from the movement.
  EXPECT_EQ(c->GetLayerTransform().position.x, to.x);
  EXPECT_EQ(c->GetNode(), (TKZNode{20, 10, kTerrain}));
  EXPECT_EQ(c->vanishCount, 0);
}

TEST_F(Warping, ZeroWarpTimeArrivesInTheFirstUpdate) {
  TCharacterE* c = Place(10, 10);
  Begin(c, ToNode(20, 10, 0));
  Tick(c);
  // The first tick starts the action and the second is its first update. A progress computed as
  // elapsed over warp time would divide by zero here, which the finite checks below would show.
  Tick(c);
  EXPECT_EQ(events.kinds, (std::vector<int32_t>{TCActionEvent::kSucceeded}));
  const TEVector3 at = c->GetLayerTransform().position;
  EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
  EXPECT_EQ(at.x, At(20, 10).x);
}

TEST_F(Warping, AnInterruptedWarpGivesTheVanishCountBack) {
  TCharacterE* c = Place(10, 10);
  // Starting from 3 shows that the warp takes back only its own hold, 3 to 4 to 3, and does not
  // reset the count to 0.
  c->vanishCount = 3;
  Begin(c, ToNode(20, 10, 1000000));
  Tick(c);
  EXPECT_EQ(c->vanishCount, 4);
  ASSERT_GE(c->QueueInterruptAction(), 0);
  Tick(c);
  Tick(c);
  EXPECT_EQ(c->vanishCount, 3);
  EXPECT_EQ(c->weakenedLock, 0) << "no lock hold left behind";
}

TEST_F(Warping, TurnsForwardOrOnlyIntoTheArrival) {
  TCharacterE* c = Place(10, 10);
  warp->rotateForwardsDuration = -1.0f;
  // Two seconds of arrival turn do not fit into a one-second warp, so the turn is cut to start
  // with the warp and not a second before it.
  warp->rotateArrivalDuration = 2.0f;
  TCWarpRequest request = ToNode(10, 20, 1000000);
  request.orientation = 1;
  QuaternionFromAxisAngle(&request.rotation, {0.0f, 1.0f, 0.0f}, 1.5707964f);
  TCWarpAE* w = Begin(c, request);
  Tick(c);
  EXPECT_EQ(w->forwardStart, -1) << "no forward turn";
  EXPECT_EQ(w->arrivalStart, c->localTime) << "the arrival turn takes the whole warp";
  EXPECT_EQ(w->arrivalEnd, c->localTime + 1000000);
  for (int32_t i = 0; i < 20 && events.kinds.empty(); ++i) Tick(c);
  // Compares the directions the rotations produce and not the quaternions, since a quaternion and
  // its negative are the same rotation.
  TEVector3 forward;
  QuaternionRotateVector(c->GetLayerTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  TEVector3 wanted;
  QuaternionRotateVector(request.rotation, {0.0f, 0.0f, 1.0f}, &wanted);
  EXPECT_NEAR(forward.x, wanted.x, 1e-4f);
  EXPECT_NEAR(forward.z, wanted.z, 1e-4f);
}

TEST_F(Warping, RefusedRequests) {
  TCharacterE* c = Place(10, 10);
  // Setup is called directly on a local action, without the action control, so each refusal comes
  // from Setup itself. Only the last case goes through StartWarp.
  TCWarpAE warping;
  warping.resource = warp;
  TCWarpRequest request;
  EXPECT_EQ(warping.Setup(request, c, nullptr), -1) << "kind 0";
  request = ToNode(20, 10, 1000000);
  EXPECT_EQ(warping.Setup(request, nullptr, nullptr), -1) << "no character";
  // The request was complete up to here, so the missing layer is the one reason left to refuse it.
  request.node.layer = -1;
  EXPECT_EQ(warping.Setup(request, c, nullptr), -1) << "a node without a layer";
  kind.actionList.SetCount(0);
  EXPECT_EQ(StartWarp(c, ToNode(20, 10, 1000000), nullptr), -1) << "no warp resource";
}

}  // namespace
