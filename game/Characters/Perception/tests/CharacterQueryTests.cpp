// The character's queries and placement overrides, through characters in a
// world.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

using worldtest::WorldFixture;

// A character whose later subsystems answer as the test sets them, logging
// what is asked of them.
class ProbeCharacter : public TCharacterE {
 public:
  // An empty optional makes that ray test miss; a value is the distance it reports.
  std::optional<float> modelHit, colliderHit;
  bool movementIdle = true, atRest = true, jumpOrStrike = false;
  // Keeps the order of the resets, so a test can check the sequence as well as the fact of a call.
  std::vector<std::string> calls;
  // Borrowed: the test that sets it owns the tracker.
  TAttachTrackerParentE* tracker = nullptr;

  TEObject* GetAttachTrackerParent() override { return tracker; }

 protected:
  // The tags 1 and 2 let a test tell which of the two records the character passed on.
  bool RayCastEntityModel(const TKZPickProbe&, TCRayHit* out, int32_t) override { return Hit(modelHit, 1.0f, out); }
  bool RayTestCollider(const TKZPickProbe&, TCRayHit* out) override { return Hit(colliderHit, 2.0f, out); }
  bool IsMovementIdle() override { return movementIdle; }
  void ResetMovementToIdle() override { calls.push_back("idle"); }
  void ResetMotion(bool release) override { calls.push_back(release ? "motion-release" : "motion"); }
  bool IsMotionAtRest() override { return atRest; }
  bool IsJumpOrStrikeRunning() override { return jumpOrStrike; }

 private:
  // Tags the record's first float with the source.
  static bool Hit(const std::optional<float>& distance, float tag, TCRayHit* out) {
    // A miss leaves the record untouched, so a value put there beforehand shows that nothing was
    // written.
    if (!distance) return false;
    out->values[0] = tag;
    out->values[TCRayHit::kDistance] = *distance;
    return true;
  }
};

// Characters in a started world. Members are destroyed in reverse order, so the references in held
// go first, while the two resources the characters are bound to still exist.
class CharacterQueries : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterCharacterClasses();
    Start();
  }
  void TearDown() override {
    map.Deactivate();
    WorldFixture::TearDown();
  }
  // Adds a character to the world, bound to kind unless another resource is given. Once held has
  // its reference, the one from new is released, so the returned pointer is borrowed. The life
  // tracker uses kind's values even for a character bound to riderKind.
  ProbeCharacter* Add(TCharacterR* resource = nullptr) {
    auto* character = new ProbeCharacter;
    held.emplace_back(character);
    character->Release();
    EXPECT_EQ(character->BindResource(resource ? resource : &kind), 0);
    character->lifeTracker.Bind(&kind.lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
    return character;
  }

  // Runs one world tick of a fixed, positive duration, so that a character's local time can be
  // seen to advance. The result is the world's own, 0 for success.
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = 33333;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }

  TCharacterR kind;
  TCharacterR riderKind;
  std::vector<TERef> held;
};

}  // namespace

TEST_F(CharacterQueries, RayCastAnswersTheNearerHitAndTheModelOnATie) {
  ProbeCharacter* character = Add();
  struct Case {
    std::optional<float> model, collider;
    bool hit;
    float source;  // 1 model, 2 collider
  };
  // With the model at 3 and the collider at 2 the collider wins; at 2 and 2 the model does. The
  // last two pairs drop one source each, and the final case drops both.
  const Case cases[] = {{3.0f, 2.0f, true, 2.0f},           {2.0f, 2.0f, true, 1.0f},
                        {2.0f, 3.0f, true, 1.0f},           {std::nullopt, 5.0f, true, 2.0f},
                        {4.0f, std::nullopt, true, 1.0f},   {std::nullopt, std::nullopt, false, 0.0f}};
  for (const Case& test : cases) {
    character->modelHit = test.model;
    character->colliderHit = test.collider;
    TCRayHit out;
    // The marker must survive the case without a hit, where neither source writes to the record.
    out.values[0] = -1.0f;
    EXPECT_EQ(character->RayCastModel(TKZPickProbe{}, &out, 0), test.hit);
    EXPECT_EQ(out.values[0], test.hit ? test.source : -1.0f);
  }
}

TEST_F(CharacterQueries, ActiveOnlyInTheWorldInPlayAndNotVanished) {
  ProbeCharacter* character = Add();
  ASSERT_EQ(Tick(), 0);
  EXPECT_TRUE(character->IsEntityActive());
  character->vanishCount = 1;
  EXPECT_FALSE(character->IsEntityActive()) << "inside a warp";
  // Vanished characters still update: the answer gates no scheduling.
  const int64_t before = character->localTime;
  ASSERT_EQ(Tick(), 0);
  EXPECT_GT(character->localTime, before);
  character->vanishCount = 0;
  // The vanish count is back at 0, so the cleared flag alone has to make the answer false.
  character->stateFlags &= ~TCharacterE::kStateInPlay;
  EXPECT_FALSE(character->IsEntityActive());
  character->stateFlags |= TCharacterE::kStateInPlay;
  // Never added to the world, which is enough to make it inactive.
  ProbeCharacter outside;
  EXPECT_FALSE(outside.IsEntityActive());
  // In sight asks only the vanish count, in the world or not.
  for (const auto& [count, inSight] : {std::pair{-1, true}, {0, true}, {1, false}, {3, false}}) {
    // A negative count is still in sight; of the values tried, those above 0 hide the character.
    outside.vanishCount = count;
    EXPECT_EQ(outside.IsInSight(), inSight) << count;
  }
}

TEST_F(CharacterQueries, IdleNeedsAnEmptyTrackRestIdleMovementAndNoJumpOrStrike) {
  ProbeCharacter* character = Add();
  EXPECT_TRUE(character->IsIdle());
  // One point on the track is enough to end idleness, although movement and motion still report
  // rest. Each condition below is likewise put back before the next is broken, so each one is
  // tested alone.
  character->moveTrack.AppendPoint({1.0f, 0.0f, 0.0f}, TKZNode{2, 0, 127}, 0);
  EXPECT_FALSE(character->IsIdle()) << "walking a track";
  character->moveTrack.SetCount(0);
  character->jumpOrStrike = true;
  EXPECT_FALSE(character->IsIdle()) << "blocked with a strike running";
  character->jumpOrStrike = false;
  EXPECT_TRUE(character->IsIdle()) << "after the strike";
  character->atRest = false;
  EXPECT_FALSE(character->IsIdle());
  character->atRest = true;
  character->movementIdle = false;
  EXPECT_FALSE(character->IsIdle());
}

TEST_F(CharacterQueries, PendingSnapStopsMovementAndMotionBeforeTheEntitySnap) {
  ProbeCharacter* character = Add();
  character->snapState = 1;
  character->ApplyPendingSnap();
  // Movement already reports idle, so no "idle" call is logged and the motion reset is the sole
  // entry.
  EXPECT_EQ(character->calls, std::vector<std::string>{"motion-release"});
  EXPECT_EQ(character->snapState, 2) << "snapped to the node, then left it";
  character->calls.clear();
  // The second call starts from snap state 2, as the first left it, and now finds movement
  // running. It must be set to idle before the motion is released.
  character->movementIdle = false;
  // The interrupt is asked of the installed maker (which makes none here).
  static int32_t interruptsAsked;
  // A lambda without captures can still count in a static. The reset matters when the test runs
  // more than once in a process, since the static is initialised just once.
  interruptsAsked = 0;
  TCharacterE::SetInterruptActionCreator([](TERef&) { ++interruptsAsked; });
  character->ApplyPendingSnap();
  // The creator is set on the class and not on this character, so it is taken out again before the
  // test goes on.
  TCharacterE::SetInterruptActionCreator(nullptr);
  EXPECT_EQ(character->calls, (std::vector<std::string>{"idle", "motion-release"}));
  EXPECT_EQ(interruptsAsked, 1);
}

TEST_F(CharacterQueries, CopiedPlacementCarriesFloatStateAndNodeChecks) {
  ProbeCharacter* character = Add();
  ProbeCharacter* source = Add();
  source->nodeX = 7;
  source->nodeZ = 8;
  source->nodeLayer = 127;
  source->worldTransform.position = {3.5f, 1.0f, 4.0f};
  source->snapState = 0;
  // Cleared first, so that the flag is set afterwards only if the copy sets it.
  character->stateFlags &= ~TCharacterE::kStateNodeCheck;
  character->CopyPlacementFrom(source);
  EXPECT_EQ(character->GetNode().x, 7);
  EXPECT_EQ(character->worldTransform.position.x, 3.5f);
  EXPECT_EQ(character->stateFlags & TCharacterE::kStateNodeCheck, 0u) << "a settled source";

  // Both characters now have a float state with different heights: 9 here and 1 in the source.
  // After the copy the 9 remains, while the second height and the states come from the source.
  character->floatState = std::make_unique<TCFloatState>();
  character->floatState->floatHeight = 9.0f;
  source->floatState = std::make_unique<TCFloatState>();
  *source->floatState = {1.0f, 2.0f, {1, 1}};
  // The snap state is still 0, so falling alone must bring the node check.
  source->stateFlags |= 0x20000u;  // falling
  character->CopyPlacementFrom(source);
  EXPECT_EQ(character->floatState->floatHeight, 9.0f) << "its own float height stays";
  EXPECT_EQ(character->floatState->secondHeight, 2.0f);
  EXPECT_EQ(character->floatState->states[1], 1);
  EXPECT_NE(character->stateFlags & TCharacterE::kStateNodeCheck, 0u);

  character->stateFlags &= ~TCharacterE::kStateNodeCheck;
  // With falling switched off again, the snap state of 3 is the one remaining cause for the check.
  source->stateFlags &= ~0x20000u;
  source->snapState = 3;
  character->CopyPlacementFrom(source);
  EXPECT_NE(character->stateFlags & TCharacterE::kStateNodeCheck, 0u) << "a node move pending";
  // A null source must be accepted; nothing is checked beyond the call returning.
  character->CopyPlacementFrom(nullptr);
}

TEST_F(CharacterQueries, RidersOnColourZeroPointsSlowTheCharacter) {
  ProbeCharacter* mount = Add();
  ProbeCharacter* first = Add(&riderKind);
  ProbeCharacter* second = Add(&riderKind);
  TAttachTrackerR points;
  // Colourless points between the colour-0 points (1 and 3) and one of
  // colour 3 last: three points have a colour.
  for (const int32_t colour : {255, 0, 255, 0, 3}) {
    auto* prop = new TATRAttachPointProp;
    prop->type = colour;
    points.props.Add(prop);
    prop->Release();
  }
  TAttachTrackerParentE tracker;
  tracker.resource = &points;
  // One state for each of the five points, so an index means the same point in both lists.
  tracker.states.resize(5);
  mount->tracker = &tracker;
  // Seats a rider by setting both the attached state and the child.
  auto occupy = [&](int32_t index, TCharacterE* rider) {
    tracker.states[static_cast<size_t>(index)].state = TAttachTrackerParentE::kStateAttached;
    tracker.states[static_cast<size_t>(index)].child = rider;
  };

  // A percentage: 30 on one counted rider gives 0.3.
  riderKind.attachedSlowDown = 30.0f;
  occupy(3, first);
  EXPECT_EQ(mount->GetAttachedSlowDown(), 0.0f) << "the settings do not ask for it";
  kind.slipperySurface.slowedDownByAttachers = 1;
  // The occupied colour-0 point lies at index 3, past the number of
  // coloured points, and still counts.
  EXPECT_NEAR(mount->GetAttachedSlowDown(), 0.3f, 1e-6f);
  occupy(4, second);
  EXPECT_NEAR(mount->GetAttachedSlowDown(), 0.3f, 1e-6f) << "colour 3 does not slow";
  // Empties the colour-3 point, because the second rider moves to a colour-0 point next.
  tracker.states[4] = TAttachPointState{};
  // Both riders share this resource, so the sum is 120 %.
  riderKind.attachedSlowDown = 60.0f;
  occupy(1, second);
  EXPECT_EQ(mount->GetAttachedSlowDown(), 1.0f) << "two riders of 60 % clamp to 1";
  riderKind.attachedSlowDown = -500.0f;
  EXPECT_EQ(mount->GetAttachedSlowDown(), 0.0f) << "a negative sum gives 0";

  // A network game reads the multiplayer overrides when they are enabled.
  riderKind.attachedSlowDown = 20.0f;
  SetNetworkGameFlags(true, false);
  // Two riders of 20 % give 0.4, still by the ordinary settings.
  EXPECT_NEAR(mount->GetAttachedSlowDown(), 0.4f, 1e-6f) << "overrides not enabled";
  kind.multiPlayerInfo.overrides.slipperyDetach.enabled = 1;
  // The enabled override replaces the ordinary setting and is not merged with it: its own switch
  // is still off, so the answer is 0 although slipperySurface asks for the slowdown.
  EXPECT_EQ(mount->GetAttachedSlowDown(), 0.0f);
  kind.multiPlayerInfo.overrides.slipperyDetach.info.slowedDownByAttachers = 1;
  EXPECT_NEAR(mount->GetAttachedSlowDown(), 0.4f, 1e-6f);
  // Leaves network mode, so that later tests do not run as a network game.
  SetNetworkGameFlags(false, false);
  // The riders and the resource are let go while the local points list is still alive.
  tracker.states.clear();
  tracker.resource = nullptr;
}

TEST_F(CharacterQueries, SteepWalkPlanes) {
  ProbeCharacter* character = Add();
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  plane->surfaceType = 1;
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);
  // Layer 127 is the terrain, so the plane is not consulted yet.
  character->nodeLayer = 127;
  EXPECT_FALSE(character->IsOnSteepWalkPlane()) << "terrain";
  // The node layer is what ties the character to the plane; the layer id is read after the plane
  // has been added.
  character->nodeLayer = plane->layerId;
  character->snapState = 0;
  EXPECT_TRUE(character->IsOnSteepWalkPlane()) << "a wall";
  // The tick stores the answer in onSteepWalkPlane, while the calls around it work it out afresh.
  ASSERT_EQ(Tick(), 0);
  EXPECT_EQ(character->onSteepWalkPlane, 1) << "the update keeps the answer";
  character->snapState = 2;
  EXPECT_FALSE(character->IsOnSteepWalkPlane()) << "a node move pending";
  character->snapState = 0;
  plane->surfaceType = 2;
  EXPECT_FALSE(character->IsOnSteepWalkPlane()) << "a floor";
  plane->surfaceType = 0;
  EXPECT_FALSE(character->IsOnSteepWalkPlane()) << "judged by angle: no characters settings reached";
  world.GetDynamicWalkPlanes().RemovePlane(plane);
  // Type 1 again, so a plane that was still found would answer true. The character's layer still
  // names the removed plane, and the lookup has to cope with that.
  plane->surfaceType = 1;
  EXPECT_FALSE(character->IsOnSteepWalkPlane()) << "the plane is gone";
}

TEST_F(CharacterQueries, SyncAttackVictimsNeedAnEnabledTableWithTheKeyAndNoneRunning) {
  ProbeCharacter* character = Add();
  TCSyncAttackVictims& victims = character->syncAttackVictims;
  // The key alone decides: the entry's second value is null and 7 is still accepted.
  victims.entries.push_back({7, nullptr});
  EXPECT_FALSE(character->CanBeSyncAttackVictim(7)) << "disabled";
  victims.enabled = 1;
  EXPECT_TRUE(character->CanBeSyncAttackVictim(7));
  EXPECT_FALSE(character->CanBeSyncAttackVictim(8));
  // Any running entry blocks the table, so the character itself serves here.
  victims.running = character;
  EXPECT_FALSE(character->CanBeSyncAttackVictim(7)) << "one runs now";
  // The character would otherwise go on holding a reference to itself.
  victims.running.ReleaseRef();
}
