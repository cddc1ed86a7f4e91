// The character's per-tick step through a world that ticks it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/Characters/Character.h"
#include "game/Characters/DefaultCharacters.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Core/KZSimulation.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

using worldtest::WorldFixture;

// Logs the steps of later subsystems the update drives, in order.
class SpyCharacter : public TCharacterE {
 public:
  // The log grows over all ticks until a test clears it, so a test can compare either one tick or
  // a whole run.
  std::vector<std::string> calls;
  std::vector<int64_t> behaviorSteps;  // the elapsed time of each behaviour step
  int32_t placements = 0;

 protected:
  // Most overrides log and do nothing else, which cuts the real subsystems out. Whatever state
  // changes in a test therefore comes from the update itself or from the steps left in place.
  void UpdateMovementController(int64_t) override { calls.push_back("movement"); }
  void UpdateEffects(int64_t) override { calls.push_back("effects"); }
  void UpdateBehaviors(int64_t stepElapsed, int64_t) override {
    calls.push_back("behaviors");
    behaviorSteps.push_back(stepElapsed);
  }
  void UpdateMotion(int64_t) override { calls.push_back("motion"); }
  void UpdateActions(int64_t, int64_t) override { calls.push_back("actions"); }
  void UpdateMixerPose(int64_t time, int64_t elapsed) override {
    calls.push_back("pose");
    // The base step still runs here, because tests check whether the pose was evaluated or left
    // pending.
    TCharacterE::UpdateMixerPose(time, elapsed);
  }
  void PlaceAttachedThings() override {
    calls.push_back("attach");
    ++placements;
  }
  void UpdateMultimedia(int64_t) override { calls.push_back("multimedia"); }
  void UpdateCatchMount() override { calls.push_back("catch-mount"); }
  void UpdateSuckedInto() override { calls.push_back("sucked-into"); }
  void PerformMount() override { calls.push_back("mount"); }
  void PerformDismountStep() override { calls.push_back("dismount"); }
};

// Names the one world whose characters count as seen. With null, every character that is in a
// world counts as unseen.
const TKZWorld* g_seeingWorld = nullptr;
bool SeenInSeeingWorld(TCharacterE* character) { return character->GetEntityWorld() == g_seeingWorld; }

class CharacterUpdate : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterCharacterClasses();
    Start();
    // The visibility test is static and so applies to all characters; the teardown has to reset
    // it, or it would stay in force for later tests.
    TCharacterE::SetVisibilityTest(&SeenInSeeingWorld);
  }
  void TearDown() override {
    TCharacterE::SetVisibilityTest(nullptr);
    g_seeingWorld = nullptr;
    map.Deactivate();  // the characters leave before their resource goes
    WorldFixture::TearDown();
  }
  // The world is a parameter so that characters in two worlds can share one resource, which leaves
  // visibility as the difference between them.
  SpyCharacter* Add(TKZWorld& into) {
    auto* character = new SpyCharacter;
    held.emplace_back(character);
    character->Release();
    EXPECT_EQ(character->BindResource(&kind), 0);
    character->lifeTracker.Bind(&kind.lifeValues);
    EXPECT_EQ(into.GetEntityManager().GetRoot().AddEntity(character), 0);
    return character;
  }
  int32_t Tick(TKZWorld& on, int64_t duration = 33333) {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = duration;
    return on.RunWorldTick(data.As<TKZSimulationData>());
  }

  TCharacterR kind;
  std::vector<TERef> held;
};

}  // namespace

TEST_F(CharacterUpdate, TheStepsRunInOrderSeenOrNotAndBothEvaluateThePose) {
  // One attach point, which a rider reserves: attached things are placed
  // only while a point is taken.
  auto* point = new TAttachPoint;
  // The tracker's list keeps its own reference, so the creating one is released right after. The
  // prop below is handled the same way.
  kind.attachTracker.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  kind.attachTracker.props.Add(prop);
  prop->Release();
  // Both passes use the same world, and the characters of the first pass stay in it. Each pass
  // judges a new character by its own log.
  for (const bool seen : {true, false}) {
    g_seeingWorld = seen ? &world : nullptr;
    SpyCharacter* character = Add(world);
    // A second character acts as the rider and reserves point 0 on the first one. A result of 0 or
    // more means that the request was accepted; without it the "attach" step would be missing from
    // the log.
    ASSERT_GE(Add(world)->attachChild.RequestAttach(0, 0, character, nullptr, nullptr, nullptr), 0);
    // Behaviour steps normally run on every second tick, so one is forced to have "behaviors" in
    // this tick's log whatever the parity.
    character->forceBehaviorStep = 1;
    // The mount target and the pending dismount make the last two steps run. Since their overrides
    // only log, the cleared target and flag checked below are the update's own work.
    character->mountTarget = character;
    character->dismountPending = 1;
    // Drops anything logged while the character was being added, so that the comparison covers
    // exactly one tick.
    character->calls.clear();
    ASSERT_EQ(Tick(world), 0);
    const std::vector<std::string> expected = {"movement", "effects",  "behaviors",   "motion",      "actions", "pose",
                                               "attach",   "multimedia", "catch-mount", "sucked-into", "mount",   "dismount"};
    EXPECT_EQ(character->calls, expected) << (seen ? "seen" : "unseen");
    // 1 stands for seen and 2 for unseen; the order of steps above is the same for both.
    EXPECT_EQ(character->visibilityState, seen ? 1 : 2);
    EXPECT_FALSE(character->mixer.posePending) << "the pose is evaluated, not deferred";
    EXPECT_EQ(character->attachStamp, character->localTime) << "attached things are placed";
    EXPECT_FALSE(character->mountTarget);
    EXPECT_EQ(character->dismountPending, 0);
    EXPECT_EQ(character->mountTransition, 0);
  }
}

TEST_F(CharacterUpdate, TheTimeFactorIsTheClampedMeanUnlessLocked) {
  struct Case {
    std::vector<float> values;
    int32_t lock;
    float factor;
  };
  // Two sources give (0.5 + 0.25) / 2 = 0.375. A mean of 2 is cut to 1 and one of -1 is raised to
  // 0. No source at all, or a lock, gives the normal speed 1.
  const Case cases[] = {{{0.5f, 0.25f}, 0, 0.375f}, {{2.0f}, 0, 1.0f}, {{}, 0, 1.0f}, {{0.5f, 0.25f}, 1, 1.0f},
                        {{-1.0f}, 0, 0.0f}};
  for (const Case& test : cases) {
    TCharacterE character;
    // The vector gets its full size before any address is handed to the mixer, because growing it
    // later would move the sources.
    std::vector<TKZFloatSource> sources(test.values.size());
    for (size_t i = 0; i < sources.size(); ++i) {
      sources[i].value = test.values[i];
      ASSERT_TRUE(character.timeScaleMixer.AddFloatSource(&sources[i]));
    }
    character.timeScaleLock = test.lock;
    EXPECT_FLOAT_EQ(character.GetTimeFactor(), test.factor);
    // The sources are destroyed before the character, so they are taken out of its mixer first.
    for (TKZFloatSource& source : sources) character.timeScaleMixer.RemoveFloatSource(&source);
  }
}

TEST_F(CharacterUpdate, ScaledTimeTruncatesTowardZero) {
  SpyCharacter* character = Add(world);
  TKZFloatSource half{0.5f, nullptr};
  ASSERT_TRUE(character->timeScaleMixer.AddFloatSource(&half));
  // Half of 1 is 0.5 and becomes 0. The next step gives 16666.5 and becomes 16666. The lost
  // fractions are not carried over: the sum of 33334 would have given 16667.
  character->Update(0, 1);
  EXPECT_EQ(character->localTime, 0);
  character->Update(0, 33333);
  EXPECT_EQ(character->localTime, 16666);
  // The source lives on the stack while the character stays in the world, so it has to be removed
  // before the test returns.
  character->timeScaleMixer.RemoveFloatSource(&half);
}

TEST_F(CharacterUpdate, BehaviourStepsAlternateByGroupWithTheWholeLocalTime) {
  SpyCharacter* first = Add(world);
  SpyCharacter* second = Add(world);
  // Groups follow from the order of adding here, and the parity checks below rely on these two
  // values.
  ASSERT_EQ(first->updateGroup, 1);
  ASSERT_EQ(second->updateGroup, 2);
  std::vector<int32_t> firstTicks, secondTicks;
  for (int i = 0; i < 6; ++i) {
    // The number of steps is taken before each tick, so a longer list afterwards shows on which
    // tick count each character stepped.
    const size_t a = first->behaviorSteps.size(), b = second->behaviorSteps.size();
    ASSERT_EQ(Tick(world), 0);
    if (first->behaviorSteps.size() > a) firstTicks.push_back(world.GetTickCount());
    if (second->behaviorSteps.size() > b) secondTicks.push_back(world.GetTickCount());
  }
  // The forced first step runs on any parity; then group 1 steps on even
  // ticks and group 2 on odd ones, each with two ticks' time.
  ASSERT_GE(firstTicks.size(), 3u);
  ASSERT_GE(secondTicks.size(), 3u);
  // The loop starts at 1 to leave out the forced first step, which may fall on either parity.
  for (size_t i = 1; i < firstTicks.size(); ++i) EXPECT_EQ(firstTicks[i] % 2, 0);
  for (size_t i = 1; i < secondTicks.size(); ++i) EXPECT_EQ(secondTicks[i] % 2, 1);
  // A step covers the time since the character's previous one, two ticks here: 2 * 33333 = 66666.
  // No time is lost on the resting tick.
  EXPECT_EQ(first->behaviorSteps.back(), 66666);
  EXPECT_EQ(second->behaviorSteps.back(), 66666);

  // Forcing runs it on the resting parity with the whole local time since
  // the last step.
  const int64_t before = first->localTime;
  const int64_t last = first->lastBehaviorStepTime;
  first->forceBehaviorStep = 1;
  const size_t count = first->behaviorSteps.size();
  // Calling Update directly leaves the world's tick count, and with it the parity, unchanged. With
  // no time sources the factor is 1, so local time moves by the full 1000.
  first->Update(world.GetCurrentTime(), 1000);
  ASSERT_EQ(first->behaviorSteps.size(), count + 1);
  EXPECT_EQ(first->behaviorSteps.back(), before + 1000 - last);
}

TEST_F(CharacterUpdate, ReservationsOnlyExtendAndExpire) {
  SpyCharacter* corpse = Add(world);
  SpyCharacter* first = Add(world);
  SpyCharacter* other = Add(world);
  corpse->Reserve(first, 1.0f);
  const int64_t until = corpse->reservedUntil;
  // Half a second would end before the running reservation does, so the call changes neither the
  // end time nor the holder.
  corpse->Reserve(other, 0.5f);
  EXPECT_EQ(corpse->reservedUntil, until);
  EXPECT_EQ(corpse->reservedBy.Get(), first);
  EXPECT_TRUE(corpse->IsReservedFor(first));
  // Null asks whether the character is reserved at all; a given entity has to be the holder.
  EXPECT_TRUE(corpse->IsReservedFor(nullptr));
  EXPECT_FALSE(corpse->IsReservedFor(other));
  // 40 ticks of 33333 make 1333320 microseconds, which is past the one second reserved. The expiry
  // also clears the holder and the end time.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(Tick(world), 0);
  EXPECT_FALSE(corpse->IsReservedFor(first));
  EXPECT_EQ(corpse->reservedUntil, 0);
  EXPECT_FALSE(corpse->reservedBy);
}

TEST_F(CharacterUpdate, VelocityParentMemoryAndRememberedEntities) {
  SpyCharacter* rider = Add(world);
  SpyCharacter* mount = Add(world);
  rider->worldTransform.position = {0.0f, 0.0f, 0.0f};
  ASSERT_EQ(Tick(world), 0);
  // There is no earlier position to compare with on the first tick, so being placed in the world
  // must not count as movement.
  EXPECT_EQ(rider->averageVelocity.x, 0.0f) << "the first sample is zero";
  EXPECT_EQ(rider->stepDistance, 0.0f);
  rider->worldTransform.position.x += 1.0f;
  ASSERT_EQ(Tick(world), 0);
  EXPECT_NEAR(rider->stepDistance, 1.0f, 1e-6f);
  // Moving one unit in a tick of 0.033333 s is a speed of about 30. A quarter of it enters the
  // average, about 7.5.
  EXPECT_NEAR(rider->averageVelocity.x, 0.25f / 0.033333f, 1e-2f);

  mount->worldTransform.position = {3.0f, 0.0f, 4.0f};
  rider->parentCharacter = mount;
  // The parent's position is recorded during this tick, so the link can be cut afterwards and the
  // position is still known.
  ASSERT_EQ(Tick(world), 0);
  rider->parentCharacter = nullptr;
  const int64_t left = world.GetCurrentTime();
  // The position must still be there after 120 ticks, at 3999960 microseconds; tick 121 brings the
  // time to 4033293 and it is forgotten. Infinity then marks that there is no position.
  while (world.GetCurrentTime() - left <= 4000000) {
    EXPECT_EQ(rider->parentPosition.x, 3.0f);
    ASSERT_EQ(Tick(world), 0);
  }
  EXPECT_TRUE(std::isinf(rider->parentPosition.x)) << "forgotten after 4 s";

  rider->RememberEntity(mount, 0.1f);
  rider->RememberEntity(mount, 0.05f);  // never shortened
  ASSERT_EQ(rider->timedList.size(), 1u);
  EXPECT_EQ(rider->timedList[0].remaining, 100000);
  // Null asks whether anything is remembered, and one entry is enough.
  EXPECT_TRUE(rider->IsEntityRemembered(nullptr));
  // Three ticks take 99999 of the 100000 microseconds, so one is left and the entry survives. The
  // fourth tick removes it.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Tick(world), 0);
  EXPECT_TRUE(rider->IsEntityRemembered(mount));
  ASSERT_EQ(Tick(world), 0);
  EXPECT_FALSE(rider->IsEntityRemembered(mount));
}

TEST_F(CharacterUpdate, StanceChangesRaiseTheirEventsOnce) {
  SpyCharacter* character = Add(world);
  ASSERT_EQ(Tick(world), 0);
  // The script is set up after the first tick, so nothing raised while the character was being
  // added reaches the event list.
  kind.globalOnEventScript.name = "global";
  ASSERT_TRUE(kind.globalOnEventScript.SetChunk("x", 1));
  worldtest::Log().clear();
  std::vector<int32_t> events;
  // The event id is read while the script runs, since it is on the event stack just for that time;
  // the depth check at the end confirms that it was popped.
  world.Scripts()->onRun = [&](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
  character->SetStance(0);  // already 0
  EXPECT_TRUE(events.empty());
  // Going from 0 to 2 raises 14, the repeated 2 raises nothing, 2 to 1 raises 16 and 1 to 0 raises
  // 15.
  character->SetStance(2);
  character->SetStance(2);
  character->SetStance(1);
  character->SetStance(0);
  EXPECT_EQ(events, (std::vector<int32_t>{14, 16, 15}));
  EXPECT_EQ(world.Scripts()->GetEventDepth(), 0) << "each id popped again";
}

TEST_F(CharacterUpdate, ViewsHandTheTickedStateToImagesThatInterpolateAfterTwoSnapshots) {
  SpyCharacter* character = Add(world);
  character->worldTransform.position = {1.0f, 0.0f, 0.0f};
  character->appearanceId = 4;
  character->mana = 7.0f;
  character->lifeTracker.life = 10.0f;
  ASSERT_EQ(Tick(world), 0);
  TERef viewRef;
  character->CreateView(viewRef);
  auto* view = viewRef.As<TCharacterV>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->viewFlags, 0xC0);
  EXPECT_EQ(view->GetAppearanceVariant(), 0);
  TERef imageRef;
  view->CreateImage(imageRef);
  auto* image = imageRef.As<TCharacterI>();
  ASSERT_NE(image, nullptr);

  // State travels from the entity to the view and then to the image. The view has to copy the
  // ticked state first, because ApplyToImage passes on what the view holds.
  view->CopyFromEntity(0, character);
  view->ApplyToImage(0, image);
  EXPECT_EQ(image->appearanceId, 4);
  EXPECT_EQ(image->mana, 7.0f);
  EXPECT_EQ(image->transform.position.x, 1.0f);
  EXPECT_EQ(image->viewFlags, TCharacterV::kViewDrawn) << "drawn, not moving, alive";
  TKZLocalImage::Transform between{};
  // Interpolation needs two snapshots, so the call fails with -1 after the first one.
  EXPECT_EQ(image->GetInterpolatedTransform(0, &between), -1) << "one snapshot";

  const int64_t first = world.GetCurrentTime();
  character->worldTransform.position = {3.0f, 0.0f, 0.0f};
  character->moveDirection = {1.0f, 0.0f, 0.0f};
  // With this bit set the drawn flag disappears from the image, which leaves the moving flag alone
  // in the comparison below.
  character->stateFlags |= 0x80000000u;
  ASSERT_EQ(Tick(world), 0);
  view->CopyFromEntity(1, character);
  view->ApplyToImage(1, image);
  EXPECT_EQ(image->viewFlags, TCharacterV::kViewMoving);
  EXPECT_EQ(image->moving, 1);
  // The time given is half a tick after the first snapshot, so x lies midway between 1 and 3. The
  // halved tick is rounded down, hence the small tolerance.
  ASSERT_EQ(image->GetInterpolatedTransform((world.GetCurrentTime() - first) / 2, &between), 0);
  EXPECT_NEAR(between.position.x, 2.0f, 1e-3f);
}

// Lock-step: whether a station's players see the characters changes no
// simulation state.
TEST_F(CharacterUpdate, SeenAndUnseenWorldsKeepEqualCharacterStates) {
  // The second world is built by hand because the fixture provides one. Its map has to be
  // attached, registered and activated before characters are added.
  worldtest::TestWorld other;
  TKZMap otherMap;
  otherMap.Create(512, 512);
  TKZWorldAttachRecord record;
  record.map = &otherMap;
  ASSERT_EQ(0, other.AttachMap(record));
  otherMap.SetMapWorld(&other);
  ASSERT_EQ(0, otherMap.Register(nullptr, nullptr, 1));
  ASSERT_EQ(0, otherMap.Activate());
  g_seeingWorld = &world;

  std::vector<SpyCharacter*> seen, unseen;
  for (int i = 0; i < 4; ++i) {
    // Characters join both worlds in the same order, so that each pair lands in the same update
    // group; otherwise their behaviour steps would fall on different ticks.
    seen.push_back(Add(world));
    unseen.push_back(Add(other));
  }
  for (int tick = 0; tick < 300; ++tick) {
    for (size_t i = 0; i < seen.size(); ++i) {
      // Each x climbs by 0.1 a tick up to 1.6 above its start and then jumps back, so velocities
      // keep changing through the run. Both worlds get identical positions before they tick.
      const float x = static_cast<float>(tick % 17) * 0.1f + static_cast<float>(i);
      seen[i]->worldTransform.position = {x, 0.0f, 0.0f};
      unseen[i]->worldTransform.position = {x, 0.0f, 0.0f};
    }
    ASSERT_EQ(Tick(world), 0);
    ASSERT_EQ(Tick(other), 0);
  }
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i]->visibilityState, 1);
    EXPECT_EQ(unseen[i]->visibilityState, 2);
    // The complete logs of all 300 ticks are compared, so a step skipped or added on any tick
    // would show.
    EXPECT_EQ(seen[i]->calls, unseen[i]->calls);
    EXPECT_EQ(seen[i]->behaviorSteps, unseen[i]->behaviorSteps);
    EXPECT_EQ(seen[i]->placements, unseen[i]->placements);
    EXPECT_EQ(seen[i]->localTime, unseen[i]->localTime);
    EXPECT_EQ(seen[i]->mixer.posePending, unseen[i]->mixer.posePending);
    EXPECT_EQ(seen[i]->averageVelocity.x, unseen[i]->averageVelocity.x);
  }
  // The fixture's teardown deactivates just its own map, so this one is shut down here, while its
  // world and the shared resource still exist.
  otherMap.Deactivate();
}

TEST_F(CharacterUpdate, ObserverFadesStandForTheFriendlyValueAndNeedAView) {
  // The duration is in seconds and is stored in microseconds, so 0.25 becomes 250000, while a
  // negative one becomes 0. The values that follow are friendly, neutral and hostile; a negative
  // neutral or hostile takes the friendly one.
  const TObserverFadeRecord negative = TCharacterE::MakeObserverFade(-1.0f, 0.3f, 0.5f, 0.7f);
  EXPECT_EQ(negative.duration, 0);
  EXPECT_EQ(negative.force, 1);
  EXPECT_EQ(negative.neutral, 0.5f);
  const TObserverFadeRecord same = TCharacterE::MakeObserverFade(0.25f, 0.3f, -1.0f, -1.0f);
  EXPECT_EQ(same.duration, 250000);
  EXPECT_EQ(same.neutral, 0.3f);
  EXPECT_EQ(same.hostile, 0.3f);
  SpyCharacter* character = Add(world);  // no view: presence placed and viewed, not 2 alone
  EXPECT_EQ(character->FadeImageOpacity(1.0f, 0.0f, -1.0f, -1.0f), -1);
  EXPECT_EQ(character->HideFromObservers(), -1);
}

TEST_F(CharacterUpdate, FloatHeightNodeRadiusAndPosture) {
  SpyCharacter* character = Add(world);
  // Infinity means that there is no height to float at; the character gets one once its resource
  // allows deep water.
  EXPECT_TRUE(std::isinf(character->GetFloatHeight())) << "no deep water";
  kind.movesInDeepWater = 1;
  kind.floatHeightOffset = 0.5f;
  ASSERT_NE(world.GetTerrainObject().GetData(), nullptr);
  world.GetTerrainObject().GetData()->waterLevel = 3.0f;
  // The height is the water level plus the resource's offset: 3.0 + 0.5.
  EXPECT_EQ(character->GetFloatHeight(), 3.5f);
  kind.moveNodeRadius = 2;
  EXPECT_EQ(character->GetMoveNodeRadius(), 2);
  character->stateFlags |= 0x400u;
  // This state bit overrides the resource's radius of 2 while it is set.
  EXPECT_EQ(character->GetMoveNodeRadius(), 0);
  const std::pair<int32_t, bool> postures[] = {{0, true}, {5, true}, {1, false}, {4, false}};
  for (const auto& [posture, upright] : postures) {
    character->posture = posture;
    EXPECT_EQ(character->IsUpright(), upright) << posture;
  }
}

TEST_F(CharacterUpdate, ImagesReadObserverRecordsOnlyWhenTheLengthCoversThem) {
  TCharacterI image;
  const TObserverAlphaRecord hide;
  // One byte less than the record must leave the image untouched, so its first alpha value is
  // still the default 1.
  image.HandleCommand(TCharacterE::kCommandObserverAlpha, &hide, static_cast<int32_t>(sizeof(hide)) - 1);
  EXPECT_EQ(image.observerAlpha.values[0], 1.0f) << "a short record is ignored";
  image.HandleCommand(TCharacterE::kCommandObserverAlpha, &hide, static_cast<int32_t>(sizeof(hide)));
  EXPECT_EQ(image.observerAlpha.values[2], 0.0f);
  const TObserverFadeRecord fade = TCharacterE::MakeObserverFade(0.5f, 0.8f, -1.0f, 0.2f);
  image.HandleCommand(TCharacterE::kCommandObserverFade, &fade, static_cast<int32_t>(sizeof(fade)) - 1);
  EXPECT_EQ(image.fadeEnd.values[0], 0.0f) << "a short record is ignored";
  image.HandleCommand(TCharacterE::kCommandObserverFade, &fade, static_cast<int32_t>(sizeof(fade)));
  // Index 1 is the neutral value, passed as -1 and therefore replaced by the friendly 0.8. Index 2
  // is the hostile value, sent as given.
  EXPECT_EQ(image.fadeEnd.values[1], 0.8f);
  EXPECT_EQ(image.fadeEnd.values[2], 0.2f);
  EXPECT_EQ(image.fadeEnd.time - image.fadeStart.time, 500000);
  // The length of 64 is not enough by itself: with null data the fade already set stays as it was.
  image.HandleCommand(TCharacterE::kCommandObserverFade, nullptr, 64);
  EXPECT_EQ(image.fadeEnd.time - image.fadeStart.time, 500000);
}

TEST_F(CharacterUpdate, ActivationFillsTheImpactBufferAndTheUpdateRegeneratesOnTheCharactersClock) {
  // The resource is filled before the character is added, because activation sets the impact
  // buffer to its maximum from these settings.
  kind.mana = 100.0f;
  kind.manaRegen = 10.0f;
  kind.vacuumImpactBuffer.maxHitPoints = 3.0f;
  kind.vacuumImpactBuffer.regenRate = 2.0f;
  SpyCharacter* character = Add(world);
  EXPECT_EQ(character->vacuumImpactBuffer.settings, &kind.vacuumImpactBuffer);
  EXPECT_FLOAT_EQ(character->vacuumImpactBuffer.value, 3.0f) << "filled on activation";

  character->vacuumImpactBuffer.value = 0.0f;
  character->mana = 20.0f;
  character->lifeTracker.maximumLife = 100.0f;
  character->lifeTracker.life = 10.0f;
  character->lifeTracker.regenerationRate = 2.0f;
  character->lifeTracker.regenerationPause = 0;
  // One second passes with no time source: the buffer gains 2, mana goes from 20 to 30 and life
  // from 10 to 12.
  character->Update(0, 1000000);
  EXPECT_FLOAT_EQ(character->vacuumImpactBuffer.value, 2.0f);
  EXPECT_FLOAT_EQ(character->mana, 30.0f) << "10 % of 100 a second";
  EXPECT_FLOAT_EQ(character->lifeTracker.life, 12.0f);
  character->Update(0, 1000000);
  // Another second would bring 2 + 2 = 4, which the maximum of 3 cuts off.
  EXPECT_FLOAT_EQ(character->vacuumImpactBuffer.value, 3.0f) << "capped at the maximum";

  // Half speed: half the refill.
  TKZFloatSource half{0.5f, nullptr};
  ASSERT_TRUE(character->timeScaleMixer.AddFloatSource(&half));
  character->vacuumImpactBuffer.value = 0.0f;
  character->Update(0, 1000000);
  // The refill uses the scaled time: half a second of local time at 2 a second gives 1.
  EXPECT_FLOAT_EQ(character->vacuumImpactBuffer.value, 1.0f);
  character->timeScaleMixer.RemoveFloatSource(&half);
}
