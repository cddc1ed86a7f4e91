// The sandworm: the tremor's view record and who gets it, the shake ended
// once by a stop mid-tremor, prey found only where the sandworm can stand
// (else through the nearby-spot fallback), and the strict and inclusive
// waits of the tremor and the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Creatures/GraspBehavior.h"
#include "game/Behaviors/Creatures/tests/GraspPoint.h"
#include "game/Behaviors/Creatures/SandwormBehavior.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/ArchiveIO.h"

namespace {

using behaviorworld::BehaviorWorldFixture;

struct Posted {
  TKZEntity* to = nullptr;
  int32_t command = 0;
  std::string data;
};
std::vector<Posted> g_posted;
int32_t RecordPost(TKZEntity* to, int32_t command, const void* data, int32_t size) {
  g_posted.push_back({to, command, size > 0 ? std::string(static_cast<const char*>(data), size) : std::string()});
  return 0;
}

// A player seen without a place in the world: its view reaches the images.
class PlayerStandIn : public TKZEntity {
 public:
  uint32_t GetPresenceFlags() override { return presence; }
  uint32_t presence = kPresenceView;
};

std::vector<PlayerStandIn*> g_players;
std::vector<TCharacterE*> g_avatars;

// The grasp action the stand-in makes: the seize limit it was handed.
class SandwormHeldGrasp : public behaviorworld::HeldAction {
 public:
  int32_t FillRequest(const TCActionRequest& request) override {
    const auto* start = RequestRecord<TCGraspStart>(request, kActionRequestGrasp);
    if (!start) return -1;
    lastSeizeLimit = start->value;
    return 0;
  }
  static inline int32_t lastSeizeLimit = 0;
};

// Stands in for the grasp action resource (its class id) with a set reach.
class GraspStandIn : public TCActionR {
  TE_CLASS_INFO(GraspStandIn, TCActionR, 0x464097)

 public:
  bool IsInHoldReach(const TEVector3& target, const TEVector3& from) const override {
    const float dx = target.x - from.x, dz = target.z - from.z;
    return dx * dx + dz * dz <= range * range;
  }
  float GetHoldRange() const override { return range; }
  void CreateActionEntity(TERef& out) override { out.Adopt(new SandwormHeldGrasp); }
  float range = 2.0f;
};

class Sandworms : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    kept = GetWorldClockHooks();
    TKZWorldClockHooks recording = kept;
    recording.postEntityCommand = &RecordPost;
    SetWorldClockHooks(&recording);
    keptPlayers = GetBehaviorPlayerCharacters();
    TBehaviorPlayerCharacters players;
    players.playerCount = [](TKZWorld*) { return static_cast<int32_t>(g_players.size()); };
    players.player = [](TKZWorld*, int32_t i) -> TKZEntity* { return g_players[static_cast<size_t>(i)]; };
    players.playerCharacter = [](TKZWorld*, int32_t i) { return g_avatars[static_cast<size_t>(i)]; };
    SetBehaviorPlayerCharacters(players);
    g_posted.clear();
    ASSERT_EQ(wormKind.ResolveLinks(), 0);
    grasp.Adopt(new GraspStandIn);
    grasp.As<TCActionR>()->actionId = 1;
    worm = PlaceKind(&wormKind, 20, 20);
    behavior.resource = &own;
    behavior.Reset(worm);
  }
  void TearDown() override {
    behavior.Stop();
    g_players.clear();
    g_avatars.clear();
    g_posted.clear();
    wormKind.actionList.SetCount(0);
    SetBehaviorPlayerCharacters(keptPlayers);
    SetWorldClockHooks(&kept);
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
  }
  void GiveGrasp() {
    wormKind.actionList.Add(grasp.Get());
    behaviorworld::ListInDefaultSet(&wormKind, 1);
  }
  TCharacterE* Prey(int32_t x, int32_t z) {
    TCharacterE* prey = PlaceKind(&preyKind, x, z);
    // Its footprint out of the way, so that the sandworm may come up under it.
    prey->freezeCount = 1;
    worm->interactionManager.partners.push_back({TERef(prey), 0});
    return prey;
  }
  // A player whose avatar stands at the distance from the sandworm along x.
  PlayerStandIn* PlayerAt(float distance) {
    TCharacterE* avatar = PlaceKind(&preyKind, 20, 30);
    TKZTransform at = worm->GetWorldTransform();
    at.position.x += distance;
    avatar->SetWorldTransform(at, false);
    EXPECT_EQ(avatar->GetWorldTransform().position.x, at.position.x);
    auto* player = new PlayerStandIn;
    players.emplace_back(player);
    player->Release();
    g_players.push_back(player);
    g_avatars.push_back(avatar);
    return player;
  }
  int32_t CountPosted(int32_t command, TKZEntity* to) const {
    int32_t n = 0;
    for (const Posted& p : g_posted) n += p.command == command && p.to == to;
    return n;
  }

  TKZWorldClockHooks kept;
  TBehaviorPlayerCharacters keptPlayers;
  TCharacterR wormKind, preyKind;
  TERef grasp;
  std::vector<TERef> players;
  TCharacterE* worm = nullptr;
  TSandwormBR own;
  TSandwormB behavior;
};

// The record's ten slots from the field table.
TEST(SandwormRecord, TheTremorRecordHoldsTheShakeWithTheTremorTimeAsDuration) {
  TCameraShakeLink shake;
  shake.minFrequency = 1.5f;
  shake.maxFrequency = 2.5f;
  shake.minAmplitude = 0.25f;
  shake.maxAmplitude = 0.5f;
  shake.relaxation = 3.0f;
  shake.duration = 99.0f;  // replaced by the tremor time
  shake.iterations = 4;
  shake.direction = {1.0f, -2.0f, 0.75f};
  uint8_t record[kTremorRecordSize];
  std::memset(record, 0xAA, sizeof record);
  WriteTremorRecord(shake, 2.0f, record);
  const uint8_t expected[kTremorRecordSize] = {
      0x00, 0x00, 0xC0, 0x3F,  // 1.5
      0x00, 0x00, 0x20, 0x40,  // 2.5
      0x00, 0x00, 0x80, 0x3E,  // 0.25
      0x00, 0x00, 0x00, 0x3F,  // 0.5
      0x00, 0x00, 0x40, 0x40,  // 3.0
      0x00, 0x00, 0x00, 0x40,  // tremor time 2.0
      0x04, 0x00, 0x00, 0x00,  // iterations, padding
      0x00, 0x00, 0x80, 0x3F,  // 1.0
      0x00, 0x00, 0x00, 0xC0,  // -2.0
      0x00, 0x00, 0x40, 0x3F,  // 0.75
  };
  EXPECT_EQ(std::memcmp(record, expected, sizeof expected), 0);
}

TEST_F(Sandworms, ThePlayerExactlyAtTheTremorRadiusGetsNoShakeJustInsideDoes) {
  own.tremorRadius = 10.0f;
  PlayerStandIn* at = PlayerAt(10.0f);
  PlayerStandIn* inside = PlayerAt(9.99f);
  PlayerStandIn* viewless = PlayerAt(1.0f);
  viewless->presence = TKZEntity::kPresencePlaced | TKZEntity::kPresenceView;
  ASSERT_EQ(behavior.Start(worm), 0);
  behavior.StartTremor();
  EXPECT_EQ(CountPosted(kTremorShakeCommand, at), 0);
  EXPECT_EQ(CountPosted(kTremorShakeCommand, viewless), 0) << "a placed player without its own view";
  ASSERT_EQ(CountPosted(kTremorShakeCommand, inside), 1);
  for (const Posted& p : g_posted) {
    if (p.command == kTremorShakeCommand) {
      EXPECT_EQ(p.data.size(), static_cast<size_t>(kTremorRecordSize));
    }
  }
  EXPECT_TRUE(worm->multimedia.IsPlaying(&own.tremorMultimedia));
}

// A sandworm stopped mid-tremor (killed, a map restart) ends the shake
// exactly once, whatever stops it again.
TEST_F(Sandworms, StoppingMidTremorEndsTheShakeOnce) {
  PlayerStandIn* near = PlayerAt(3.0f);
  ASSERT_EQ(behavior.Start(worm), 0);
  behavior.StartTremor();
  behavior.StartTremor();
  EXPECT_EQ(CountPosted(kTremorShakeCommand, near), 1);
  behavior.Stop();
  behavior.Stop();
  EXPECT_EQ(CountPosted(kTremorEndCommand, near), 1);
  EXPECT_FALSE(worm->multimedia.IsPlaying(&own.tremorMultimedia));
  EXPECT_EQ(behavior.tremorActive, 0);
}

TEST_F(Sandworms, HibernatingTheSandwormIsNoTarget) {
  ASSERT_EQ(behavior.Start(worm), 0);
  EXPECT_EQ(behavior.step, TSandwormB::kHibernating);
  EXPECT_FALSE(worm->stateFlags & TCharacterE::kStateInPlay);
  EXPECT_EQ(behavior.GetIdlePriority(), 80);
  EXPECT_EQ(behavior.GetRunningPriority(), 80);
}

// Prey on the terrain starts the tremor; the eruption waits strictly more
// than the tremor time, and puts the sandworm back in play.
// The tremor's timed multimedia follows the tremor's updates only.
TEST_F(Sandworms, TheEruptionComesStrictlyAfterTheTremorTime) {
  PlayerStandIn* near = PlayerAt(2.0f);
  TCharacterE* prey = Prey(24, 20);
  ASSERT_EQ(behavior.Start(worm), 0);
  behavior.step = TSandwormB::kHunting;
  worm->localTime = 1000000;
  worm->multimedia.recordCalls = true;
  const auto timedCalls = [&] { return std::count(worm->multimedia.calls.begin(), worm->multimedia.calls.end(), "Timed"); };
  behavior.Update(worm->localTime, 33333);
  EXPECT_EQ(timedCalls(), 0) << "no tremor in that update yet";
  ASSERT_EQ(behavior.step, TSandwormB::kTremor);
  behavior.Update(worm->localTime, 33333);
  EXPECT_EQ(timedCalls(), 1);
  EXPECT_EQ(behavior.prey.entity.Get(), prey);
  EXPECT_EQ(CountPosted(kTremorShakeCommand, near), 1);
  worm->localTime = 1000000 + 2000000;  // exactly the tremor time
  behavior.Update(worm->localTime, 33333);
  EXPECT_EQ(behavior.step, TSandwormB::kTremor);
  worm->localTime += 1;
  behavior.Update(worm->localTime, 1);
  EXPECT_EQ(behavior.step, TSandwormB::kErupting);
  EXPECT_TRUE(worm->stateFlags & TCharacterE::kStateInPlay);
  EXPECT_EQ(CountPosted(kTremorEndCommand, near), 1);
  const auto afterTremor = timedCalls();
  behavior.Update(worm->localTime, 33333);
  EXPECT_EQ(timedCalls(), afterTremor) << "the tremor is over";
  worm->multimedia.recordCalls = false;
}

TEST_F(Sandworms, LosingThePreyMidTremorGoesBackToTheHunt) {
  PlayerStandIn* near = PlayerAt(2.0f);
  Prey(24, 20);
  ASSERT_EQ(behavior.Start(worm), 0);
  behavior.step = TSandwormB::kHunting;
  behavior.Update(0, 33333);
  ASSERT_EQ(behavior.step, TSandwormB::kTremor);
  worm->interactionManager.partners.clear();
  behavior.Update(0, 33333);
  EXPECT_EQ(behavior.step, TSandwormB::kHunting);
  EXPECT_EQ(CountPosted(kTremorEndCommand, near), 1);
}

// Prey on a block layer is never taken directly; the fallback takes a node
// near it (a place, no entity) and is skipped for a grasp range that gives
// no positive count of cells.
TEST_F(Sandworms, PreyOffTheTerrainIsReachedOnlyThroughTheFallback) {
  TCharacterE* prey = Prey(24, 20);
  prey->nodeLayer = 3;
  TMoveTarget found;
  behavior.Reset(worm);
  behavior.FindPrey(&found, false);
  EXPECT_FALSE(IsMoveTargetSet(found)) << "no grasp action: no fallback";

  GiveGrasp();
  behavior.FindPrey(&found, true);
  EXPECT_FALSE(IsMoveTargetSet(found)) << "the hunt takes no fallback";
  behavior.FindPrey(&found, false);
  ASSERT_TRUE(IsMoveTargetSet(found));
  EXPECT_EQ(found.entity.Get(), nullptr);
  EXPECT_EQ(found.node.layer, 127);
  EXPECT_GE(found.node.x, 24 - 4);
  EXPECT_LE(found.node.x, 24 + 3);

  for (float range : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
    grasp.As<GraspStandIn>()->range = range;
    behavior.FindPrey(&found, false);
    EXPECT_FALSE(IsMoveTargetSet(found)) << range;
  }
  ClearMoveTarget(&found);
}

// The fallback tries 30 nodes and gives up: every node about the prey is a
// wall the sandworm cannot stand on.
TEST_F(Sandworms, TheFallbackGivesUpAfterThirtyNodes) {
  GiveGrasp();
  TCharacterE* prey = Prey(40, 40);
  prey->nodeLayer = 3;
  for (int32_t x = 36; x < 44; ++x)
    for (int32_t z = 36; z < 44; ++z) Wall(x, z);
  behavior.Reset(worm);
  TMoveTarget found;
  SeedRandom(7);
  behavior.FindPrey(&found, false);
  EXPECT_FALSE(IsMoveTargetSet(found));
  const uint32_t after = GetRandomState();
  // The prey's pick, then two draws for each of the 30 nodes.
  SeedRandom(7);
  RandomIndex(1);
  for (int32_t i = 0; i < TSandwormB::kFallbackTries; ++i) {
    RandomRange(-4, 3);
    RandomRange(-4, 3);
  }
  EXPECT_EQ(after, GetRandomState());
  ClearMoveTarget(&found);
}

TEST_F(Sandworms, TheRestLastsAtLeastTheIdleTimeThenHibernatesWithoutATarget) {
  ASSERT_EQ(behavior.Start(worm), 0);
  worm->localTime = 500000;
  behavior.step = TSandwormB::kGrasping;
  behavior.actionId = -1;
  behavior.Update(worm->localTime, 33333);
  ASSERT_EQ(behavior.step, TSandwormB::kResting) << "nobody to grasp";
  worm->localTime += 10000000 - 1;
  behavior.Update(worm->localTime, 33333);
  EXPECT_EQ(behavior.step, TSandwormB::kResting);
  worm->localTime += 1;
  behavior.Update(worm->localTime, 1);
  EXPECT_EQ(behavior.step, TSandwormB::kHibernating);
  EXPECT_FALSE(worm->stateFlags & TCharacterE::kStateInPlay);
}

// The grasp after the eruption may lift everyone it closes on: the action
// gets no seize limit (-1), not a limit of none.
TEST_F(Sandworms, TheGraspAtThePreyMayLiftWhatItSeizes) {
  GiveGrasp();
  TCharacterE* prey = Prey(20, 21);
  SandwormHeldGrasp::lastSeizeLimit = 0;
  ASSERT_EQ(behavior.Start(worm), 0);
  behavior.step = TSandwormB::kGrasping;
  behavior.actionId = -1;
  behavior.Update(worm->localTime, 33333);
  ASSERT_EQ(behavior.step, TSandwormB::kGrasping) << "the prey half a metre away is in reach";
  ASSERT_NE(behavior.actionId, -1);
  EXPECT_EQ(SandwormHeldGrasp::lastSeizeLimit, -1);
  (void)prey;
}

// Killed while it holds its prey (the tremor long over), the sandworm lets
// the victim go and ends no shake again, however often it is stopped.
TEST_F(Sandworms, KilledWhileHoldingItsPreyItLetsGoAndEndsTheShakeOnlyOnce) {
  GiveGrasp();
  PlayerStandIn* near = PlayerAt(2.0f);
  TCharacterE* prey = Prey(20, 21);
  TAttachTrackerR trackerKind;
  TAttachPlacement placement;
  ASSERT_EQ(behavior.Start(worm), 0);
  behavior.step = TSandwormB::kHunting;
  worm->localTime = 1000000;
  behavior.Update(worm->localTime, 33333);
  ASSERT_EQ(behavior.step, TSandwormB::kTremor);
  worm->localTime += 2000001;
  behavior.Update(worm->localTime, 33333);
  ASSERT_EQ(behavior.step, TSandwormB::kErupting);
  EXPECT_EQ(CountPosted(kTremorEndCommand, near), 1);
  behavior.step = TSandwormB::kGrasping;
  prey->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
  grasptest::HoldAtGraspPoint(worm, prey, &trackerKind, &placement);
  ASSERT_TRUE(worm->HasGraspAttachment());

  behavior.Stop();
  behavior.Stop();
  EXPECT_FALSE(worm->HasGraspAttachment()) << "the prey is let go";
  EXPECT_NE(prey->attachChild.state, 2) << "its attach child is no longer attached";
  EXPECT_EQ(CountPosted(kTremorEndCommand, near), 1);
  worm->attachParent.Unbind();
}

TEST_F(Sandworms, AFailedActionEndsTheBehaviour) {
  ASSERT_EQ(behavior.Start(worm), 0);
  behavior.actionId = 5;
  behavior.HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionFailed, 6, nullptr});
  EXPECT_FALSE(behavior.flags & TCBehavior::kFlagFinished) << "another action";
  behavior.HandleEvent(TCBehaviorEvent{TCBehaviorEvent::kActionFailed, 5, nullptr});
  EXPECT_TRUE(behavior.flags & TCBehavior::kFlagFinished);
  EXPECT_EQ(behavior.actionId, -1);
}

}  // namespace

namespace {

// The stored form: the base's fields, then 61 to 69 when not at their
// defaults, the shake and the multimedia embedded.
TEST(SandwormResource, StoredFormKeepsEveryFieldUnclampedAndSurvivesTruncation) {
  TSandwormBR resource;
  resource.sleepOnKill = 1;
  resource.tremorTime = -2.0f;
  resource.tremorRadius = std::numeric_limits<float>::quiet_NaN();
  resource.idleTime = 0.25f;
  resource.immuneTargets = 0;
  resource.tremorShake.iterations = 3;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(resource);
  TSandwormBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.sleepOnKill, 1);
  EXPECT_EQ(back.tremorTime, -2.0f);
  EXPECT_TRUE(std::isnan(back.tremorRadius));
  EXPECT_EQ(back.idleTime, 0.25f);
  EXPECT_EQ(back.immuneTargets, 0);
  EXPECT_EQ(back.tremorShake.iterations, 3);
  EXPECT_EQ(back.sleepTime, 5.0f) << "absent: the default";
  // The bytes: the base's fields, then 61-69 in order, defaults left out.
  const auto fix = [](const std::vector<uint8_t>& part) {
    return testsupport::ByteFixture().Bytes(part.data(), part.size());
  };
  testsupport::ArchiveChunk expected = behaviorworld::BehaviorResourceBaseChunk(resource);
  expected.Byte(61, 1)
      .Float(64, -2.0f)
      .Raw(65, fix(testsupport::WriteArchive(resource.tremorShake)))
      .Float(66, 0.25f)
      .Float(67, std::numeric_limits<float>::quiet_NaN())
      .Raw(68, fix(testsupport::WriteArchive(resource.tremorMultimedia)))
      .Byte(69, 0);
  EXPECT_EQ(bytes, expected.Bytes());
  for (size_t keep = 0; keep < bytes.size(); ++keep) {
    TSandwormBR truncated;
    testsupport::ReadArchive(truncated, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
  }
  // Not offered in the editor: the immune-targets switch.
  EXPECT_FALSE(props::Has(&resource, "Immune Targets"));
  EXPECT_TRUE(props::Has(&resource, "Tremor Radius"));
}

// A negative tremor time erupts at the first tremor update; a NaN one the
// same (no wait that never ends).
TEST_F(Sandworms, AMeaninglessTremorTimeDoesNotHoldTheEruptionBack) {
  Prey(24, 20);
  own.tremorTime = std::numeric_limits<float>::quiet_NaN();
  ASSERT_EQ(behavior.Start(worm), 0);
  behavior.step = TSandwormB::kHunting;
  behavior.Update(0, 33333);
  ASSERT_EQ(behavior.step, TSandwormB::kTremor);
  worm->localTime += 1;
  behavior.Update(worm->localTime, 1);
  EXPECT_EQ(behavior.step, TSandwormB::kErupting);
}

}  // namespace
