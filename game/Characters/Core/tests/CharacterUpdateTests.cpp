// The character's per-tick step through a world that ticks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/DefaultCharacters.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Core/KZSimulation.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Combat/DamageCapsule.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEOctree.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "game/Entity/Values/WornItems.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZWorldClock.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/View/CharacterImage.h"
#include "render/Models/REModelResource.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace {

using worldtest::WorldFixture;

// Logs the update's numbered steps as they begin and, inside them, the
// steps of later subsystems they drive, in order.
class SpyCharacter : public TCharacterE, public TCharacterE::UpdateStepListener {
 public:
  // Both the numbered step listener and the hooks append here, so a hook's entry stands behind the
  // number of the step that drives it. The state recorder adds to the same list through
  // g_recorded.
  std::vector<std::string> calls;
  std::vector<int64_t> behaviorSteps;  // the elapsed time of each behaviour step
  // Counts the calls of PlaceAttachedThings, so that two worlds can be compared without searching
  // the log.
  int32_t placements = 0;

 protected:
  // Heard once the spy is the character's step listener.
  void OnUpdateStep(int32_t step) override { calls.push_back(std::to_string(step)); }
  // Hooks like this one that only log replace the base's work. The character does not move by
  // itself in a tick, and a position written by a test stays as it was put.
  void UpdateMovementController(int64_t) override { calls.push_back("movement"); }
  // The base is not called, so effects do not advance through this hook during a tick. Events and
  // digests that tests see with a spy therefore come from other parts of the update, and a test
  // that needs an effect to end switches it off by hand.
  void UpdateEffects(int64_t) override { calls.push_back("effects"); }
  // Keeps the first argument, the time since the last behaviour step, and ignores the second. No
  // behaviour runs here, so whatever a test forces or queues is still there to be inspected after
  // the tick.
  void UpdateBehaviors(int64_t stepElapsed, int64_t) override {
    calls.push_back("behaviors");
    behaviorSteps.push_back(stepElapsed);
  }
  void UpdateMotion(int64_t) override { calls.push_back("motion"); }
  void UpdateActions(int64_t, int64_t) override { calls.push_back("actions"); }
  // Forwards to the base, because tests read the mixer's posePending afterwards and only the real
  // evaluation can clear it.
  void UpdateMixerPose(int64_t time, int64_t elapsed) override {
    calls.push_back("pose");
    TCharacterE::UpdateMixerPose(time, elapsed);
  }
  // Does not forward, so nothing attached is moved. The attachStamp that the order test reads is
  // set by the caller, not by this hook.
  void PlaceAttachedThings() override {
    calls.push_back("attach");
    ++placements;
  }
  void RefreshPoseIfDue() override {
    calls.push_back("pose-refresh");
    TCharacterE::RefreshPoseIfDue();
  }
  void ReapplyPoseMultimedia() override { calls.push_back("pose-multimedia"); }
  void LeaveFootprint() override {
    calls.push_back("footprint");
    TCharacterE::LeaveFootprint();
  }
  void ApplyMixerRootMotion() override { calls.push_back("root-motion"); }
  void PlaceItemsOnBones() override {
    calls.push_back("items");
    TCharacterE::PlaceItemsOnBones();
  }
  void UpdateMultimedia(int64_t, int64_t) override { calls.push_back("multimedia"); }
  void UpdateHostilityToPlayer() override {
    calls.push_back("hostility");
    TCharacterE::UpdateHostilityToPlayer();
  }
  void UpdateDeathEffectProgress() override {
    calls.push_back("death-effects");
    TCharacterE::UpdateDeathEffectProgress();
  }
  void EnsureDeathBehavior() override {
    calls.push_back("death-behaviour");
    TCharacterE::EnsureDeathBehavior();
  }
  void UpdateDamageCapsule(float seconds) override {
    calls.push_back("damage-capsule");
    TCharacterE::UpdateDamageCapsule(seconds);
  }

 public:
  // Direct hits received (0x70009), with their senders.
  std::vector<TEObject*> struckBy;
  // Public, so that tests can ask directly. Each direct question also leaves a "bounds" entry in
  // the log, just as the one from the tick does.
  bool IsBoundsStale() override {
    calls.push_back("bounds");
    return TCharacterE::IsBoundsStale();
  }
  int32_t poseUpdates = 0;
  // Counts the choices of a new pose and then makes them. Tests compare the count before and after
  // an update instead of expecting an exact number.
  void UpdatePose(bool force) override {
    ++poseUpdates;
    TCharacterE::UpdatePose(force);
  }
  // The message may be null, so it is checked before its code is read, and it goes on to the base
  // either way. Senders are kept as plain pointers without a reference: compare them only while
  // the characters are held.
  void Notify(TENotifyMessage* message) override {
    if (message && message->code == TLifeTrackerE::kMessageDirectDamage) struckBy.push_back(message->sender);
    TCharacterE::Notify(message);
  }

 protected:
  void UpdateCatchMount() override { calls.push_back("catch-mount"); }
  void UpdateSuckedInto() override { calls.push_back("sucked-into"); }
  // The mount and dismount hooks change nothing. When a test finds mountTarget empty and
  // dismountPending 0 after a tick, the update step itself has cleared them.
  void PerformMount() override { calls.push_back("mount"); }
  void PerformDismountStep() override { calls.push_back("dismount"); }
};

// The visibility test is a plain function and finds its answer here: characters in this world are
// seen, those in another world are not. With null, every character that is in a world counts as
// unseen.
const TKZWorld* g_seeingWorld = nullptr;
// The character whose states the network state recorder logs.
SpyCharacter* g_recorded = nullptr;
// The recorder is called for other characters in the world as well, such as the rider in the order
// test. Comparing with g_recorded keeps their records out of the log under test.
void RecordState(TKZEntity* entity) {
  if (entity == g_recorded) g_recorded->calls.push_back("state-record");
}
bool SeenInSeeingWorld(TCharacterE* character) { return character->GetEntityWorld() == g_seeingWorld; }

// Puts spy characters into a real world and map and ticks them. All of them share one resource,
// and the process-wide hooks that decide visibility and recording are set or cleared around each
// test.
class CharacterUpdate : public WorldFixture {
 protected:
  // The knock-back and death behaviours of the right classes.
  behaviordoubles::BehaviorDoublesScope behaviorDoubles;
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterCharacterClasses();
    Start();
    TCharacterE::SetVisibilityTest(&SeenInSeeingWorld);
  }
  // The visibility test, the recorder and the globals outlive the fixture, so they are reset here
  // for the next test. The map is deactivated while the kind and the held references still exist,
  // since leaving the map can still use both.
  void TearDown() override {
    TCharacterE::SetVisibilityTest(nullptr);
    g_seeingWorld = nullptr;
    SetNetStateRecorder(nullptr);
    g_recorded = nullptr;
    map.Deactivate();  // the characters leave before their resource goes
    WorldFixture::TearDown();
  }
  // Returns a spy that is bound to the shared kind and active in the world. The reference from new
  // is released once held has its own, so held keeps the character alive and callers can use the
  // plain pointer for the whole test. Values of the kind that activation reads must be set before
  // this call.
  SpyCharacter* Add(TKZWorld& into) {
    auto* character = new SpyCharacter;
    held.emplace_back(character);
    character->Release();
    EXPECT_EQ(character->BindResource(&kind), 0);
    character->lifeTracker.Bind(&kind.lifeValues);
    EXPECT_EQ(into.GetEntityManager().GetRoot().AddEntity(character), 0);
    return character;
  }
  // Runs one world tick and returns its result, 0 for success. Durations are in microseconds: the
  // default of 33333 is a thirtieth of a second, and the tick counts expected in the tests are
  // worked out from it.
  int32_t Tick(TKZWorld& on, int64_t duration = 33333) {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = duration;
    return on.RunWorldTick(data.As<TKZSimulationData>());
  }

  // One resource for every character that Add makes, so a change to it reaches them all at once.
  // It is declared before held: members are destroyed in reverse order, so the last references to
  // the characters go first.
  TCharacterR kind;
  std::vector<TERef> held;
};

}  // namespace

TEST_F(CharacterUpdate, TheStepsRunInOrderSeenOrNotAndBothEvaluateThePose) {
  // One attach point, which a rider reserves: attached things are placed
  // only while a point is taken.
  auto* point = new TAttachPoint;
  // The list takes its own reference, so the one from new is released right after. The prop below
  // is handled the same way.
  kind.attachTracker.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  kind.attachTracker.props.Add(prop);
  prop->Release();
  SetNetStateRecorder(&RecordState);
  for (const bool seen : {true, false}) {
    g_seeingWorld = seen ? &world : nullptr;
    SpyCharacter* character = Add(world);
    character->updateStepListener = character;
    g_recorded = character;
    // A second character reserves point 0 of the first. Without a taken point the "attach" entry
    // would be absent from the log.
    ASSERT_GE(Add(world)->attachChild.RequestAttach(0, 0, character, nullptr, nullptr, nullptr), 0);
    // Behaviour steps normally come on every other tick, depending on the update group. Forcing
    // one makes "behaviors" appear whatever the parity of this tick is.
    character->forceBehaviorStep = 1;
    // Any character will do to reach the mount step, and since the spy's PerformMount only logs,
    // naming the character itself as the target has no further effect.
    character->mountTarget = character;
    character->dismountPending = 1;
    TCActionR pose;
    character->currentPose = &pose;
    // Drops what joining the world and attaching the rider may have logged, so that the list holds
    // exactly one tick.
    character->calls.clear();
    ASSERT_EQ(Tick(world), 0);
    // The pose is local to this pass of the loop while the character lives on in the fixture, so
    // the pointer is taken away before the pose is destroyed.
    character->currentPose = nullptr;
    // Each step's number, then what it drives.
    const std::vector<std::string> expected = {
        "1",  "2",  "3",  "4",  "5",  "6",       "movement",     "7",  "8", "state-record", "9",
        "10", "effects",  "11", "12", "13", "14", "15",  "behaviors", "16", "motion",
        "17", "footprint", "18", "actions", "19", "20", "pose-refresh", "pose-multimedia", "21",
        "22", "pose", "23", "root-motion", "24", "items", "25", "attach", "26", "multimedia",
        "27", "28", "hostility", "29", "damage-capsule", "30", "death-effects", "31",
        "32", "death-behaviour", "33", "34", "bounds", "35", "36", "37", "38", "39",
        "40", "catch-mount", "41", "42", "sucked-into", "43", "mount", "44", "45", "dismount"};
    // Compares the whole list: a step that is missing, doubled, moved or new fails, and so does
    // one that depends on being seen. Whoever adds a step or moves a hook to another one must
    // change the list above as well.
    EXPECT_EQ(character->calls, expected) << (seen ? "seen" : "unseen");
    EXPECT_EQ(character->visibilityState, seen ? 1 : 2);
    EXPECT_FALSE(character->mixer.posePending) << "the pose is evaluated, not deferred";
    EXPECT_EQ(character->attachStamp, character->localTime) << "attached things are placed";
    EXPECT_FALSE(character->mountTarget);
    EXPECT_EQ(character->dismountPending, 0);
    EXPECT_EQ(character->mountTransition, 0);
  }
}

// A character with a view hands its tick to its image every tick, seen or
// not: a standing character's pose (a strike's swing, which its trail and
// hand effects follow) reaches the image only through the refresh.
std::vector<TKZEntity*> g_queuedViews;
TEST_F(CharacterUpdate, ACharacterWithAViewQueuesItsRefreshEveryTickSeenOrNot) {
  // The hooks are process-wide. The old set is kept and put back at the end, and only the one
  // entry is replaced in the copy.
  const TKZWorldClockHooks saved = GetWorldClockHooks();
  TKZWorldClockHooks hooks = saved;
  // A hook is a plain function pointer, so the lambda can capture nothing and writes to a global
  // list.
  hooks.queueViewUpdate = [](TKZEntity* entity) { g_queuedViews.push_back(entity); };
  SetWorldClockHooks(&hooks);
  for (const bool seen : {true, false}) {
    g_seeingWorld = seen ? &world : nullptr;
    SpyCharacter* character = Add(world);
    // The counterpart: it is ticked in the same world but has no view, so it must not appear in
    // the queue at all.
    SpyCharacter* viewless = Add(world);
    character->CreateView(character->view);
    ASSERT_TRUE(character->view);
    ASSERT_EQ(Tick(world), 0);  // the first tick places both
    g_queuedViews.clear();
    for (int tick = 0; tick < 5; ++tick) ASSERT_EQ(Tick(world), 0);
    // Counts by pointer, since the pair from the first pass is still in the world during the
    // second. Exactly 5 for 5 ticks rules out a skipped tick as well as a character queued twice
    // in one.
    EXPECT_EQ(std::count(g_queuedViews.begin(), g_queuedViews.end(), character), 5) << (seen ? "seen" : "unseen");
    EXPECT_EQ(std::count(g_queuedViews.begin(), g_queuedViews.end(), viewless), 0) << (seen ? "seen" : "unseen");
    EXPECT_EQ(character->visibilityState, seen ? 1 : 2);
  }
  SetWorldClockHooks(&saved);
  g_queuedViews.clear();
}

TEST_F(CharacterUpdate, TheTimeFactorIsTheClampedMeanUnlessLocked) {
  struct Case {
    std::vector<float> values;
    int32_t lock;
    float factor;
  };
  // The mean of 0.5 and 0.25 is 0.375. A mean of 2 is cut to 1 and one of -1 to 0. No sources, a
  // lock, or a NaN among the values all give full speed, 1.
  const Case cases[] = {{{0.5f, 0.25f}, 0, 0.375f},
                        {{2.0f}, 0, 1.0f},
                        {{}, 0, 1.0f},
                        {{0.5f, 0.25f}, 1, 1.0f},
                        {{-1.0f}, 0, 0.0f},
                        {{0.5f, std::numeric_limits<float>::quiet_NaN()}, 0, 1.0f}};
  for (const Case& test : cases) {
    TCharacterE character;
    // Sized once and not grown afterwards, because the mixer is given the addresses of the
    // elements.
    std::vector<TKZFloatSource> sources(test.values.size());
    for (size_t i = 0; i < sources.size(); ++i) {
      sources[i].value = test.values[i];
      ASSERT_TRUE(character.timeScaleMixer.AddFloatSource(&sources[i]));
    }
    character.timeScaleLock = test.lock;
    EXPECT_FLOAT_EQ(character.GetTimeFactor(), test.factor);
    // The sources are declared after the character and so are destroyed before it. They are taken
    // out first, so that the mixer is not left with pointers to them.
    for (TKZFloatSource& source : sources) character.timeScaleMixer.RemoveFloatSource(&source);
  }
}

TEST_F(CharacterUpdate, ScaledTimeTruncatesTowardZero) {
  SpyCharacter* character = Add(world);
  TKZFloatSource half{0.5f, nullptr};
  ASSERT_TRUE(character->timeScaleMixer.AddFloatSource(&half));
  character->Update(0, 1);
  EXPECT_EQ(character->localTime, 0);
  // Half of 33333 is 16666.5, cut to 16666. The half microsecond lost in the update before is not
  // carried over either: with it the sum would be 16667.
  character->Update(0, 33333);
  EXPECT_EQ(character->localTime, 16666);
  // The source is on the stack while the character lives on in the fixture, so it must leave the
  // mixer before the test ends.
  character->timeScaleMixer.RemoveFloatSource(&half);
}

TEST_F(CharacterUpdate, BehaviourStepsAlternateByGroupWithTheWholeLocalTime) {
  SpyCharacter* first = Add(world);
  SpyCharacter* second = Add(world);
  // The parities checked below hold only for these groups, so the test stops here if the two
  // characters are not given 1 and 2 in the order they were added.
  ASSERT_EQ(first->updateGroup, 1);
  ASSERT_EQ(second->updateGroup, 2);
  std::vector<int32_t> firstTicks, secondTicks;
  for (int i = 0; i < 6; ++i) {
    const size_t a = first->behaviorSteps.size(), b = second->behaviorSteps.size();
    ASSERT_EQ(Tick(world), 0);
    // A longer list of steps after the tick means that the character had its behaviour step in it,
    // and the world's tick number is noted for the parity check.
    if (first->behaviorSteps.size() > a) firstTicks.push_back(world.GetTickCount());
    if (second->behaviorSteps.size() > b) secondTicks.push_back(world.GetTickCount());
  }
  // The forced first step runs on any parity; then group 1 steps on even
  // ticks and group 2 on odd ones, each with two ticks' time.
  ASSERT_GE(firstTicks.size(), 3u);
  ASSERT_GE(secondTicks.size(), 3u);
  // Starts at 1 because entry 0 is the forced first step, which may fall on either parity.
  for (size_t i = 1; i < firstTicks.size(); ++i) EXPECT_EQ(firstTicks[i] % 2, 0);
  for (size_t i = 1; i < secondTicks.size(); ++i) EXPECT_EQ(secondTicks[i] % 2, 1);
  EXPECT_EQ(first->behaviorSteps.back(), 66666);
  EXPECT_EQ(second->behaviorSteps.back(), 66666);

  // Forcing runs it on the resting parity with the whole local time since
  // the last step.
  const int64_t before = first->localTime;
  const int64_t last = first->lastBehaviorStepTime;
  first->forceBehaviorStep = 1;
  const size_t count = first->behaviorSteps.size();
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
  // Half a second would end before the full second already granted, so the call changes neither
  // the end nor the holder.
  corpse->Reserve(other, 0.5f);
  EXPECT_EQ(corpse->reservedUntil, until);
  EXPECT_EQ(corpse->reservedBy.Get(), first);
  EXPECT_TRUE(corpse->IsReservedFor(first));
  // A null asker is told yes although the reservation names a character. Only a different
  // character is refused.
  EXPECT_TRUE(corpse->IsReservedFor(nullptr));
  EXPECT_FALSE(corpse->IsReservedFor(other));
  // 40 ticks of 33333 us are about 1.33 s, past the one second reserved. An expired reservation is
  // cleared completely, so even its former holder is refused.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(Tick(world), 0);
  EXPECT_FALSE(corpse->IsReservedFor(first));
  EXPECT_EQ(corpse->reservedUntil, 0);
  EXPECT_FALSE(corpse->reservedBy);
}

// Seconds from scripts that are no number, far too long or far below 0
// saturate: a reservation or a memory lasts for ever or not past the next
// update, and the update counts it down without overflowing.
TEST_F(CharacterUpdate, HostileSecondsSaturateReservationsAndMemories) {
  SpyCharacter* corpse = Add(world);
  SpyCharacter* holder = Add(world);
  SpyCharacter* other = Add(world);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  corpse->Reserve(holder, -1e30f);
  corpse->Reserve(holder, kNaN);
  // Accepts either outcome: no reservation at all, or one whose end is not later than the current
  // time.
  EXPECT_FALSE(corpse->IsReservedFor(holder) && world.GetCurrentTime() < corpse->reservedUntil);
  corpse->Reserve(holder, 1e30f);
  EXPECT_EQ(corpse->reservedUntil, INT64_MAX);
  // The countdown runs on the saturated value. If it overflowed, the reservation would end within
  // these ticks and the holder would be refused.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Tick(world), 0);
  EXPECT_TRUE(corpse->IsReservedFor(holder));
  EXPECT_FALSE(corpse->IsReservedFor(other));

  corpse->RememberEntity(holder, 1e30f);
  corpse->RememberEntity(other, -1e30f);
  corpse->RememberEntity(corpse, kNaN);
  // Entries with no time left are still added. They go at the next update, not at the call, which
  // is why all three are in the list here.
  ASSERT_EQ(corpse->timedList.size(), 3u);
  EXPECT_EQ(corpse->timedList[0].remaining, INT64_MAX);
  EXPECT_EQ(corpse->timedList[1].remaining, 0);
  EXPECT_EQ(corpse->timedList[2].remaining, 0);
  // One tick removes the two entries that stand at 0, while the saturated one merely counts down.
  ASSERT_EQ(Tick(world), 0);
  EXPECT_TRUE(corpse->IsEntityRemembered(holder));
  EXPECT_FALSE(corpse->IsEntityRemembered(other));
  EXPECT_FALSE(corpse->IsEntityRemembered(corpse));
}

TEST_F(CharacterUpdate, VelocityParentMemoryAndRememberedEntities) {
  SpyCharacter* rider = Add(world);
  SpyCharacter* mount = Add(world);
  rider->worldTransform.position = {0.0f, 0.0f, 0.0f};
  ASSERT_EQ(Tick(world), 0);
  EXPECT_EQ(rider->averageVelocity.x, 0.0f) << "the first sample is zero";
  EXPECT_EQ(rider->stepDistance, 0.0f);
  rider->worldTransform.position.x += 1.0f;
  ASSERT_EQ(Tick(world), 0);
  EXPECT_NEAR(rider->stepDistance, 1.0f, 1e-6f);
  // One metre in 0.033333 s is 30 m/s. The average takes a quarter of the new sample and starts
  // from zero, which gives about 7.5 m/s.
  EXPECT_NEAR(rider->averageVelocity.x, 0.25f / 0.033333f, 1e-2f);

  mount->worldTransform.position = {3.0f, 0.0f, 4.0f};
  // One tick with a parent is enough to record the parent's position. After that the rider keeps
  // the recorded value, not the parent itself.
  rider->parentCharacter = mount;
  ASSERT_EQ(Tick(world), 0);
  rider->parentCharacter = nullptr;
  const int64_t left = world.GetCurrentTime();
  // The position holds up to and including 4 s. 120 ticks make 3,999,960 us, so the loop body runs
  // once more, and after tick 121, at 4,033,293 us, the position has become infinite, which stands
  // for none.
  while (world.GetCurrentTime() - left <= 4000000) {
    EXPECT_EQ(rider->parentPosition.x, 3.0f);
    ASSERT_EQ(Tick(world), 0);
  }
  EXPECT_TRUE(std::isinf(rider->parentPosition.x)) << "forgotten after 4 s";

  rider->RememberEntity(mount, 0.1f);
  rider->RememberEntity(mount, 0.05f);  // never shortened
  ASSERT_EQ(rider->timedList.size(), 1u);
  EXPECT_EQ(rider->timedList[0].remaining, 100000);
  EXPECT_TRUE(rider->IsEntityRemembered(nullptr));
  // Three ticks take 99,999 us of the 100,000, so 1 us is left and the entity is still known. The
  // fourth tick uses it up.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Tick(world), 0);
  EXPECT_TRUE(rider->IsEntityRemembered(mount));
  ASSERT_EQ(Tick(world), 0);
  EXPECT_FALSE(rider->IsEntityRemembered(mount));
}

TEST_F(CharacterUpdate, StanceChangesRaiseTheirEventsOnce) {
  SpyCharacter* character = Add(world);
  ASSERT_EQ(Tick(world), 0);
  kind.globalOnEventScript.name = "global";
  // The second argument is the length of the text: "return true" has 11 characters.
  ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
  worldtest::Log().clear();
  std::vector<int32_t> events;
  // The event id is read while the script runs, since it is on the stack only during the call and
  // is popped right after.
  world.Scripts()->onRun = [&](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
  character->SetStance(0);  // already 0
  EXPECT_TRUE(events.empty());
  character->SetStance(2);
  character->SetStance(2);
  character->SetStance(1);
  character->SetStance(0);
  // Stance 2 raises 14, stance 1 raises 16 and stance 0 raises 15. Setting the stance it already
  // has adds nothing, neither the first 0 nor the second 2.
  EXPECT_EQ(events, (std::vector<int32_t>{14, 16, 15}));
  EXPECT_EQ(world.Scripts()->GetEventDepth(), 0) << "each id popped again";
}

// A script event runs the character's "OnEvent" trigger, then its kind's
// global script as "ON EVENT", each with the id on top of its list; a
// character out of the world raises nothing, one without a kind only the
// trigger, and none runs while the engine edits.
TEST_F(CharacterUpdate, ScriptEventsRunTheOnEventTriggerThenTheKindsGlobalScript) {
  SpyCharacter* character = Add(world);
  ASSERT_EQ(Tick(world), 0);
  kind.globalOnEventScript.name = "global";
  ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
  TCharacterESC* control = character->GetCharacterScriptControl();
  ASSERT_NE(control, nullptr);
  TERef script;
  TECreateObject<TKZScript>(script);
  script.As<TKZScript>()->data.name = "trigger";
  ASSERT_TRUE(script.As<TKZScript>()->data.SetChunk("return true", 11));
  TERef link;
  TECreateObject<TKZScriptTriggerLink>(link);
  link.As<TKZScriptTriggerLink>()->script = script.Get();
  control->onEvent.links.Add(link.Get());

  std::vector<std::string> runs;
  world.Scripts()->onRun = [&](const std::string& name) {
    // The two scripts find the id in different places: the trigger in the list of the character's
    // own control, the global script in the list of the world's scripts.
    const int32_t id = name == "trigger" ? control->GetCurrentEventId() : world.Scripts()->GetEvent();
    runs.push_back(name + ":" + std::to_string(id));
  };
  const auto fire = [&](int32_t id) {
    worldtest::Log().clear();
    runs.clear();
    character->FireScriptEvent(id, nullptr);
    EXPECT_EQ(world.Scripts()->GetEventDepth(), 0) << "popped again";
    // -1 is what the control answers when its list is empty.
    EXPECT_EQ(control->GetCurrentEventId(), -1);
  };
  fire(47);
  EXPECT_EQ(worldtest::Log(), (std::vector<std::string>{"run:OnEvent:trigger", "run:ON EVENT:global"}));
  EXPECT_EQ(runs, (std::vector<std::string>{"trigger:47", "global:47"}));

  // Clearing the flag is enough for the event code to treat the character as out of the world. It
  // stays in the map, and the flag is restored before the next part needs it.
  character->flags &= ~TKZEntity::kFlagActive;
  fire(3);
  EXPECT_TRUE(runs.empty()) << "out of the world";
  character->flags |= TKZEntity::kFlagActive;

  {
    // While the engine edits, scripts are suppressed.
    struct EditingMode {
      // Initialised before the constructor's body runs, so it holds the hooks as they were. The
      // destructor puts them back when the block ends, however it is left.
      TKZWorldClockHooks before = GetWorldClockHooks();
      EditingMode() {
        TKZWorldClockHooks editing = before;
        editing.editingMode = [] { return true; };
        SetWorldClockHooks(&editing);
      }
      ~EditingMode() { SetWorldClockHooks(&before); }
    } editing;
    fire(4);
    EXPECT_TRUE(runs.empty()) << "editing";
  }

  // The kind is taken away only for the one call and put back before anything is checked, because
  // the fixture's later ticks and teardown need it.
  TKZEntityResource* own = character->resource;
  character->resource = nullptr;
  fire(57);
  character->resource = own;
  EXPECT_EQ(runs, (std::vector<std::string>{"trigger:57"})) << "no kind: the trigger only";
  // The callback refers to local variables of this test, so it is removed before they go.
  world.Scripts()->onRun = nullptr;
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

  character->viewRegionKind = 3;  // a large character
  // Each hand-over has two halves: the view first copies the entity's state into a numbered slot,
  // then gives that slot to the image. Changes to the character after the copy do not reach the
  // image until the next one.
  view->CopyFromEntity(0, character);
  view->ApplyToImage(0, image);
  EXPECT_EQ(image->drawDistanceClass, 3);
  EXPECT_EQ(image->appearanceId, 4);
  EXPECT_EQ(image->mana, 7.0f);
  EXPECT_EQ(image->transform.position.x, 1.0f);
  EXPECT_EQ(image->viewFlags, TCharacterV::kViewDrawn) << "drawn, not moving, alive";
  TKZLocalImage::Transform between{};
  // Interpolation needs two snapshots. With one it returns -1, and the caller has to use the
  // image's own transform.
  EXPECT_EQ(image->GetInterpolatedTransform(0, &between), -1) << "one snapshot";

  const int64_t first = world.GetCurrentTime();
  character->worldTransform.position = {3.0f, 0.0f, 0.0f};
  character->moveDirection = {1.0f, 0.0f, 0.0f};
  character->stateFlags |= 0x80000000u;
  ASSERT_EQ(Tick(world), 0);
  view->CopyFromEntity(1, character);
  view->ApplyToImage(1, image);
  // The whole value is compared, so besides gaining the moving flag the view must have lost the
  // drawn one after the two changes above.
  EXPECT_EQ(image->viewFlags, TCharacterV::kViewMoving);
  EXPECT_EQ(image->moving, 1);
  // Halfway between the two snapshots, x lies halfway between 1 and 3. The halved time is cut to
  // 16666 of 33333 us, which the tolerance covers.
  ASSERT_EQ(image->GetInterpolatedTransform((world.GetCurrentTime() - first) / 2, &between), 0);
  EXPECT_NEAR(between.position.x, 2.0f, 1e-3f);
}

// Lock-step: whether a station's players see the characters changes no
// simulation state.
TEST_F(CharacterUpdate, SeenAndUnseenWorldsKeepEqualCharacterStates) {
  // A second world with a map of its own, set up by hand as the fixture does for the first. The
  // visibility test goes by world, so equal characters in the two differ only in being seen.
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
    seen.push_back(Add(world));
    unseen.push_back(Add(other));
  }
  for (int tick = 0; tick < 300; ++tick) {
    for (size_t i = 0; i < seen.size(); ++i) {
      // A path that runs 1.6 along x and jumps back every 17 ticks, shifted by i for each
      // character. Both worlds get the same values, so any difference must come from visibility.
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
    // Compares the logs of all 300 ticks, so a single step that was run or left out for being
    // unseen shows up here.
    EXPECT_EQ(seen[i]->calls, unseen[i]->calls);
    EXPECT_EQ(seen[i]->behaviorSteps, unseen[i]->behaviorSteps);
    EXPECT_EQ(seen[i]->placements, unseen[i]->placements);
    EXPECT_EQ(seen[i]->localTime, unseen[i]->localTime);
    EXPECT_EQ(seen[i]->mixer.posePending, unseen[i]->mixer.posePending);
    EXPECT_EQ(seen[i]->averageVelocity.x, unseen[i]->averageVelocity.x);
  }
  // The characters are held by the fixture and outlive this map and its world. They leave the map
  // here, before both are destroyed.
  otherMap.Deactivate();
}

TEST_F(CharacterUpdate, ObserverFadesStandForTheFriendlyValueAndNeedAView) {
  const TObserverFadeRecord negative = TCharacterE::MakeObserverFade(-1.0f, 0.3f, 0.5f, 0.7f);
  // The arguments are the seconds and then the values for friendly, neutral and hostile observers.
  // A negative time becomes 0, an immediate change.
  EXPECT_EQ(negative.duration, 0);
  EXPECT_EQ(negative.force, 1);
  EXPECT_EQ(negative.neutral, 0.5f);
  const TObserverFadeRecord same = TCharacterE::MakeObserverFade(0.25f, 0.3f, -1.0f, -1.0f);
  EXPECT_EQ(same.duration, 250000);
  // A value of -1 means "not given", and the friendly value 0.3 takes its place for neutral and
  // hostile observers.
  EXPECT_EQ(same.neutral, 0.3f);
  EXPECT_EQ(same.hostile, 0.3f);
  SpyCharacter* character = Add(world);  // no view: presence placed and viewed, not 2 alone
  EXPECT_EQ(character->FadeImageOpacity(1.0f, 0.0f, -1.0f, -1.0f), -1);
  EXPECT_EQ(character->HideFromObservers(), -1);
}

TEST_F(CharacterUpdate, FloatHeightNodeRadiusAndPosture) {
  SpyCharacter* character = Add(world);
  EXPECT_TRUE(std::isinf(character->GetFloatHeight())) << "no deep water";
  kind.movesInDeepWater = 1;
  kind.floatHeightOffset = 0.5f;
  ASSERT_NE(world.GetTerrainObject().GetData(), nullptr);
  world.GetTerrainObject().GetData()->waterLevel = 3.0f;
  // The water level of 3 plus the kind's offset of 0.5. Without movesInDeepWater the height is
  // infinite, whatever the level.
  EXPECT_EQ(character->GetFloatHeight(), 3.5f);
  kind.moveNodeRadius = 2;
  EXPECT_EQ(character->GetMoveNodeRadius(), 2);
  // While this state bit is set the radius is 0, whatever the kind says.
  character->stateFlags |= 0x400u;
  EXPECT_EQ(character->GetMoveNodeRadius(), 0);
  const std::pair<int32_t, bool> postures[] = {{0, true}, {5, true}, {1, false}, {4, false}};
  for (const auto& [posture, upright] : postures) {
    character->posture = posture;
    EXPECT_EQ(character->IsUpright(), upright) << posture;
  }
}

// A kind that moves in deep water floats on a water node whose ground lies
// below the float height, rising at most a metre per second; entering and
// leaving the water chooses the pose again; out of the water it returns to
// the ground of a water node, unless a node move was pending as it left.
TEST_F(CharacterUpdate, DeepWaterFloatsTheCharacterAndItReturnsToTheGround) {
  // Must be set before Add here: the character has its floatState only if the kind already moves
  // in deep water when it joins.
  kind.movesInDeepWater = 1;
  kind.floatHeightOffset = 0.5f;
  world.GetTerrainObject().GetData()->waterLevel = 3.0f;
  SpyCharacter* character = Add(world);
  ASSERT_NE(character->floatState, nullptr);
  TCFloatState& state = *character->floatState;
  EXPECT_EQ(state.floatHeight, 3.5f);
  const TKZNode node{20, 20, 127};
  float ground = 0.0f;
  ASSERT_EQ(world.GetNodeManagerObject().GetSurfaceHeightAt(127, 10.2f, 10.2f, &ground), 0);
  TKZCellAttributes deep;
  deep.deepWater = 1;
  // The second argument selects which attributes are written, so only the deep-water one changes
  // and the cell keeps the rest.
  world.GetNodeManagerObject().GetMoveSystem()->SetCellAttributes(node, kCellAttrDeep, deep);
  character->SetNode(node);
  character->SetLayerPosition(TEVector3{10.2f, ground, 10.2f});
  ASSERT_EQ(Tick(world), 0);
  ASSERT_TRUE(character->IsFloating());
  ASSERT_EQ(character->snapState, 0);
  const float start = character->GetLayerTransform().position.y;
  // Makes the first step below meaningful: from under 1 m, two seconds of rising end below 3 m, so
  // the climb is limited by its speed and not by the surface at 3.5 m.
  ASSERT_LT(start, 1.0f);

  struct Step {
    int64_t elapsed;
    float floatHeight;  // as the water rises or falls
    bool floating;
    float height;
    bool poseChosen;
  };
  const float top = 3.5f;
  // In the second step 4 s would allow 4 m, but the climb stops at 3.5. In the third the water
  // sinks below the ground, so the character stops floating and comes down 1 m in its one second.
  // The last gives it time to reach the ground. Only the third changes between floating and not,
  // so only there is a pose chosen.
  const Step steps[] = {
      {2000000, top, true, start + 2.0f, false},  // at most 2 m in 2 s
      {4000000, top, true, top, false},
      {1000000, ground - 1.0f, false, top - 1.0f, true},  // left: back towards the ground
      {9000000, ground - 1.0f, false, ground, false},
  };
  for (const Step& step : steps) {
    // Written straight into the state, which the next update compares with the ground. The
    // terrain's water level stays at 3 throughout.
    state.floatHeight = step.floatHeight;
    const int32_t poses = character->poseUpdates;
    character->Update(world.GetCurrentTime(), step.elapsed);
    EXPECT_EQ(character->IsFloating(), step.floating) << step.elapsed;
    EXPECT_NEAR(character->GetLayerTransform().position.y, step.height, 1e-4f) << step.elapsed;
    EXPECT_EQ(character->poseUpdates > poses, step.poseChosen) << step.elapsed;
  }
  EXPECT_EQ(state.states[1], 0) << "back on the ground";
  EXPECT_TRUE(std::isinf(character->floatGroundHeight));

  // Afloat again, then out of the water with a node move pending: no return.
  state.floatHeight = top;
  character->Update(world.GetCurrentTime(), 9000000);
  ASSERT_TRUE(character->IsFloating());
  // On entering the water the ground height is kept as the height to return to. It was infinite
  // just before, since the earlier return had finished.
  EXPECT_EQ(character->floatGroundHeight, ground);
  character->snapState = 2;
  // Called directly, so that only the float state is advanced and no other step of the update can
  // act on the pending node move.
  character->UpdateFloatState(1000000);
  EXPECT_FALSE(character->IsFloating());
  EXPECT_EQ(state.states[1], 0);
  character->snapState = 0;
  // The pending move is gone, so the height is lowered as well. With the water still above the
  // ground the next update would set the character afloat again instead of showing that it stays
  // put.
  state.floatHeight = ground - 1.0f;
  character->Update(world.GetCurrentTime(), 1000000);
  EXPECT_NEAR(character->GetLayerTransform().position.y, top, 1e-4f) << "stays where it left the water";
}

TEST_F(CharacterUpdate, ImagesReadObserverRecordsOnlyWhenTheLengthCoversThem) {
  TCharacterI image;
  const TObserverAlphaRecord hide;
  // One byte less than the record. The image must check the length before it reads anything, so
  // its alpha values keep their initial 1.
  image.HandleCommand(TCharacterE::kCommandObserverAlpha, &hide, static_cast<int32_t>(sizeof(hide)) - 1);
  EXPECT_EQ(image.observerAlpha.values[0], 1.0f) << "a short record is ignored";
  image.HandleCommand(TCharacterE::kCommandObserverAlpha, &hide, static_cast<int32_t>(sizeof(hide)));
  EXPECT_EQ(image.observerAlpha.values[2], 0.0f);
  const TObserverFadeRecord fade = TCharacterE::MakeObserverFade(0.5f, 0.8f, -1.0f, 0.2f);
  image.HandleCommand(TCharacterE::kCommandObserverFade, &fade, static_cast<int32_t>(sizeof(fade)) - 1);
  EXPECT_EQ(image.fadeEnd.values[0], 0.0f) << "a short record is ignored";
  image.HandleCommand(TCharacterE::kCommandObserverFade, &fade, static_cast<int32_t>(sizeof(fade)));
  // The values are in the order friendly, neutral, hostile. The neutral one was given as -1, so it
  // carries the friendly 0.8.
  EXPECT_EQ(image.fadeEnd.values[1], 0.8f);
  EXPECT_EQ(image.fadeEnd.values[2], 0.2f);
  EXPECT_EQ(image.fadeEnd.time - image.fadeStart.time, 500000);
  // A null record with a length that would otherwise do is ignored too: the times of the last fade
  // are unchanged.
  image.HandleCommand(TCharacterE::kCommandObserverFade, nullptr, 64);
  EXPECT_EQ(image.fadeEnd.time - image.fadeStart.time, 500000);
}

// A fade's seconds from a script and a command block's delay and duration
// saturate: the fade holds its start, or jumps to its end, without an
// overflow on the way.
TEST_F(CharacterUpdate, HostileObserverFadesSaturate) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(TCharacterE::MakeObserverFade(kNaN, 0.5f, -1.0f, -1.0f).duration, 0);
  EXPECT_EQ(TCharacterE::MakeObserverFade(-1e30f, 0.5f, -1.0f, -1.0f).duration, 0);
  EXPECT_EQ(TCharacterE::MakeObserverFade(1e30f, 0.5f, -1.0f, -1.0f).duration, INT64_MAX);
  TCharacterI image;
  TObserverFadeRecord fade = TCharacterE::MakeObserverFade(1e30f, 0.0f, 0.0f, 0.0f);
  // With delay and duration both saturated, start plus duration would overflow. The start is at
  // the largest time and the end must stay there too.
  fade.delay = 1e30f;
  image.HandleCommand(TCharacterE::kCommandObserverFade, &fade, static_cast<int32_t>(sizeof(fade)));
  EXPECT_EQ(image.fadeStart.time, INT64_MAX);
  EXPECT_EQ(image.fadeEnd.time, INT64_MAX);
  image.UpdateObserverAlpha();
  EXPECT_EQ(image.observerAlpha.values[0], 1.0f) << "the fade has not begun";
  fade.delay = -1e30f;
  image.HandleCommand(TCharacterE::kCommandObserverFade, &fade, static_cast<int32_t>(sizeof(fade)));
  EXPECT_EQ(image.fadeStart.time, INT64_MIN);
  // The start is saturated at the smallest time and the duration is the largest value, and those
  // two add up to exactly -1.
  EXPECT_EQ(image.fadeEnd.time, -1);
  image.UpdateObserverAlpha();
  EXPECT_EQ(image.observerAlpha.values[0], 0.0f) << "begun in the far past, it is over";
  fade.delay = kNaN;
  fade.duration = 250000;
  image.HandleCommand(TCharacterE::kCommandObserverFade, &fade, static_cast<int32_t>(sizeof(fade)));
  EXPECT_EQ(image.fadeEnd.time - image.fadeStart.time, 250000) << "no delay";
}

TEST_F(CharacterUpdate, ActivationFillsTheImpactBufferAndTheUpdateRegeneratesOnTheCharactersClock) {
  // Set before Add, because activation fills the impact buffer from the kind and keeps a pointer
  // to these settings.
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
  // One second at full speed: the buffer gains 2 from 0, mana gains 10 from 20 and life gains 2
  // from 10. The regeneration pause is 0, so life begins to grow at once.
  character->Update(0, 1000000);
  EXPECT_FLOAT_EQ(character->vacuumImpactBuffer.value, 2.0f);
  EXPECT_FLOAT_EQ(character->mana, 30.0f) << "10 % of 100 a second";
  EXPECT_FLOAT_EQ(character->lifeTracker.life, 12.0f);
  // Another second would bring the buffer to 4, which is above the kind's 3.
  character->Update(0, 1000000);
  EXPECT_FLOAT_EQ(character->vacuumImpactBuffer.value, 3.0f) << "capped at the maximum";

  // Half speed: half the refill.
  TKZFloatSource half{0.5f, nullptr};
  ASSERT_TRUE(character->timeScaleMixer.AddFloatSource(&half));
  character->vacuumImpactBuffer.value = 0.0f;
  // At half speed one second of world time is half a second for the character: 2 a second gives 1.
  character->Update(0, 1000000);
  EXPECT_FLOAT_EQ(character->vacuumImpactBuffer.value, 1.0f);
  character->timeScaleMixer.RemoveFloatSource(&half);
}

// The node check: a node that is still there ends the check and a stacked
// fall; one that went away is dropped and the character falls, as does one
// with no node at all.
TEST_F(CharacterUpdate, TheNodeCheckKeepsAValidNodeAndDropsAVanishedOne) {
  SpyCharacter* character = Add(world);
  ASSERT_EQ(Tick(world), 0);
  TKZMoveSystem* moves = world.GetNodeManagerObject().GetMoveSystem();
  ASSERT_NE(moves, nullptr);
  const TKZNode node{20, 20, 127};
  ASSERT_TRUE(world.GetNodeManagerObject().IsValidNode(node)) << "open terrain";

  // Still there: the check ends and the stacked fall goes.
  character->SetNode(node);
  TERef fall;
  fall.Adopt(new TFallB);
  character->behaviorManager.forced.Add(fall.Get());
  character->stateFlags |= TCharacterE::kStateFalling;
  character->RequestNodeCheck();
  // Puts the forced fall among the candidates now. Without this the later check that it has gone
  // from them would hold even if the tick rebuilt nothing.
  character->behaviorManager.RebuildCandidates();
  ASSERT_TRUE(character->behaviorManager.selection.Contains(fall.As<TCBehavior>()));
  ASSERT_EQ(Tick(world), 0);
  EXPECT_EQ(character->stateFlags & TCharacterE::kStateNodeCheck, 0u);
  EXPECT_EQ(character->stateFlags & TCharacterE::kStateFalling, 0u);
  EXPECT_EQ(character->behaviorManager.forced.GetCount(), 0);
  EXPECT_FALSE(character->behaviorManager.selection.Contains(fall.As<TCBehavior>())) << "the candidates were rebuilt";
  EXPECT_EQ(character->GetNode().layer, 127);

  // Gone (the cell walled): no node, falling from rest.
  moves->SetCellAttributes(node, kCellAttrWalkable, TKZCellAttributes{});
  ASSERT_FALSE(world.GetNodeManagerObject().IsValidNode(node));
  character->RequestNodeCheck();
  ASSERT_EQ(Tick(world), 0);
  // Layer -1 stands for having no node.
  EXPECT_EQ(character->GetNode().layer, -1);
  EXPECT_NE(character->stateFlags & TCharacterE::kStateFalling, 0u);
  auto* falling = static_cast<TFallB*>(character->behaviorManager.FindLastBehavior(TFallB::kClassId));
  ASSERT_NE(falling, nullptr);
  EXPECT_EQ(falling->velocity.x, 0.0f);
  EXPECT_EQ(falling->velocity.y, 0.0f);
  EXPECT_EQ(character->stateFlags & TCharacterE::kStateNodeCheck, 0u);
}

// Every dead body ends in a death behaviour queued for good, unless it
// fades or already has one; the set-up is made when the death left none.
TEST_F(CharacterUpdate, ADeadBodyWithoutADeathBehaviourGetsOneQueuedForGood) {
  struct Case {
    uint32_t flags;
    bool hasSetup;
    bool queued;
  };
  // Dead, dead and gibbed, and dead with a set-up made beforehand each get one behaviour. A body
  // that fades and a living character get none.
  const Case cases[] = {{TCharacterE::kStateDead, false, true},
                        {TCharacterE::kStateDead | TCharacterE::kStateGibbed, false, true},
                        {TCharacterE::kStateDead, true, true},
                        {TCharacterE::kStateDead | TCharacterE::kStateDeathFade, false, false},
                        {0, false, false}};
  for (const Case& test : cases) {
    SpyCharacter* character = Add(world);
    character->stateFlags |= test.flags;
    if (test.hasSetup) {
      // Stands for a death that left its own set-up. Kind 7 differs from the default, so the check
      // below shows that this set-up was kept and not replaced.
      ASSERT_EQ(character->PrepareDeathSetup(7, false, true, nullptr), 0);
    }
    // Naming the class skips the spy's override and runs only this step, without a tick. The
    // second call finds the behaviour of the first in the queue and adds nothing.
    character->TCharacterE::EnsureDeathBehavior();
    character->TCharacterE::EnsureDeathBehavior();  // never twice
    const TCBehaviorManager& manager = character->behaviorManager;
    ASSERT_EQ(manager.GetQueueCount(), test.queued ? 1 : 0) << test.flags;
    if (!test.queued) continue;
    const TCBehaviorQueueEntry& entry = manager.GetQueueEntry(0);
    EXPECT_EQ(entry.timeToLive, -1) << "kept until it runs";
    auto* dead = entry.behavior.As<behaviordoubles::DeadDouble>();
    ASSERT_NE(dead, nullptr);
    auto* setup = dead->setup.As<TDeadBSetupInfo>();
    ASSERT_NE(setup, nullptr);
    // The behaviour and the character must share one set-up object, so that a later change to it
    // reaches both.
    EXPECT_EQ(setup, character->deadSetup.Get());
    EXPECT_EQ(setup->deathKind, test.hasSetup ? 7 : kDeathNormal);
    EXPECT_EQ(setup->gibbed, (test.flags & TCharacterE::kStateGibbed) ? 1 : 0);
  }
}

TEST_F(CharacterUpdate, DeathAndResurrectionEffectsKeepTheirProgress) {
  SpyCharacter* character = Add(world);
  const TMultimediaR* death = &kind.normalDeathEffect;
  // Nothing has started the effect yet, and updating its progress must not start it.
  character->TCharacterE::UpdateDeathEffectProgress();
  EXPECT_FALSE(character->multimedia.IsPlaying(death));
  character->StartDeathEffect();
  character->TCharacterE::UpdateDeathEffectProgress();
  ASSERT_TRUE(character->multimedia.IsPlaying(death));
  // State 1 shows the effect at 1 of 100 and state 2 at 50 of 100. The state is changed by the
  // start and advance calls, and the update carries it over to the playing effect.
  EXPECT_EQ(character->multimedia.FindPlaying(death)->numerator, 1);
  EXPECT_EQ(character->multimedia.FindPlaying(death)->denominator, 100);
  character->AdvanceDeathEffect();
  character->TCharacterE::UpdateDeathEffectProgress();
  EXPECT_EQ(character->deathEffectState, 2);
  EXPECT_EQ(character->multimedia.FindPlaying(death)->numerator, 50);
  character->StopDeathEffect();
  EXPECT_EQ(character->deathEffectState, 0);
  EXPECT_FALSE(character->multimedia.IsPlaying(death));
  character->AdvanceDeathEffect();  // from 0: started and at its middle
  EXPECT_TRUE(character->multimedia.IsPlaying(death));
  EXPECT_EQ(character->deathEffectState, 2);

  const TMultimediaR* rising = &kind.beingResurrectedEffect;
  // The effect is started by hand, since the progress update only moves an effect that is already
  // playing.
  character->multimedia.Start(rising, character, 0);
  character->resurrectEffectOn = 1;
  character->UpdateResurrectEffectProgress();
  EXPECT_EQ(character->multimedia.FindPlaying(rising)->numerator, 1);
}

// The hostility toward the first player's character is kept for the view
// and the burning events follow the burning effect, through the tick.
TEST_F(CharacterUpdate, HostilityToThePlayerAndBurningFollowTheTick) {
  // Static, because the lookup is a plain function pointer and its lambda cannot capture a local
  // variable.
  static TCharacterE* player = nullptr;
  SpyCharacter* character = Add(world);
  player = Add(world);
  TCharacterE::SetFirstPlayerCharacterLookup([](TKZWorld*) { return player; });
  character->currentTarget = player;  // whom it attacks is hostile
  ASSERT_EQ(Tick(world), 0);
  EXPECT_EQ(character->hostileToPlayer, 2);
  // The lookup is removed before the player is cleared, so that later ticks do not ask it.
  TCharacterE::SetFirstPlayerCharacterLookup(nullptr);
  player = nullptr;

  kind.globalOnEventScript.name = "global";
  ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
  std::vector<int32_t> events;
  world.Scripts()->onRun = [&](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
  TERef burning;
  burning.Adopt(new TCBurningDE);
  character->ApplyStatusEffect(burning.As<TCEffect>(), nullptr, -1.0f);
  // Two ticks while it burns raise 23 only once, as the events mark the change and not the state.
  // Switching the effect off then raises 24.
  ASSERT_EQ(Tick(world), 0);
  ASSERT_EQ(Tick(world), 0);
  burning.As<TCBurningDE>()->activated = 0;
  ASSERT_EQ(Tick(world), 0);
  EXPECT_EQ(events, (std::vector<int32_t>{23, 24}));
}

// In a networked match every character reports its effects' digest after
// they advanced; two characters given the same effects agree, and a burn's
// counter alone changes it.
TEST_F(CharacterUpdate, NetworkedTicksReportEachCharactersEffectState) {
  static std::vector<std::pair<int32_t, int32_t>> reports;  // id, digest
  reports.clear();
  SetNetValueRecorder([](int32_t id, uint32_t classId, int32_t value) {
    // Other classes report values through the same recorder, so only those of the effect lists are
    // kept.
    if (classId == TCEffectList::kSyncClassId) reports.emplace_back(id, value);
  });
  SpyCharacter* first = Add(world);
  SpyCharacter* second = Add(world);
  ASSERT_EQ(Tick(world), 0);
  EXPECT_TRUE(reports.empty()) << "offline";
  for (TCharacterE* c : {first, second}) {
    TERef burning;
    burning.Adopt(new TCBurningDE);
    c->ApplyStatusEffect(burning.As<TCEffect>(), nullptr, -1.0f);
  }
  // Switched on for a single tick, so exactly one report per character is expected. The flags and
  // the recorder are process-wide and are reset at once.
  SetNetworkGameFlags(true, false);
  ASSERT_EQ(Tick(world), 0);
  SetNetworkGameFlags(false, false);
  SetNetValueRecorder(nullptr);
  ASSERT_EQ(reports.size(), 2u);
  // The ids are collected and searched, so the test does not depend on which character the world
  // ticks first.
  const std::vector<int32_t> ids = {reports[0].first, reports[1].first};
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), TCEffectList::SyncId(first->id)) != ids.end());
  EXPECT_TRUE(std::find(ids.begin(), ids.end(), TCEffectList::SyncId(second->id)) != ids.end());
  for (const auto& report : reports) EXPECT_LT(report.first, -1) << "below the map's globals";
  EXPECT_EQ(reports[0].second, reports[1].second);
  EXPECT_EQ(static_cast<uint32_t>(reports[0].second), first->effects.GetSyncDigest());
  TCEffectList none;
  EXPECT_NE(none.GetSyncDigest(), first->effects.GetSyncDigest());
  static_cast<TCDamageEffect*>(first->effects.FindExact(TCBurningDE::kClassId))->counter += 1.0f;
  EXPECT_NE(first->effects.GetSyncDigest(), second->effects.GetSyncDigest());
  // Takes the change back, so that the next comparison rests on the time to the next tick alone.
  static_cast<TCDamageEffect*>(first->effects.FindExact(TCBurningDE::kClassId))->counter -= 1.0f;
  first->effects.FindExact(TCBurningDE::kClassId)->timeToNextTick += 1;
  EXPECT_NE(first->effects.GetSyncDigest(), second->effects.GetSyncDigest());
}

TEST_F(CharacterUpdate, TheBoundsGoStaleWithTheScaleOrTheShieldSphere) {
  SpyCharacter* character = Add(world);
  character->UpdateBoundingSphere();
  EXPECT_FALSE(character->IsBoundsStale());
  character->boundingScale = 2.0f;
  EXPECT_TRUE(character->IsBoundsStale());
  ASSERT_EQ(Tick(world), 0);
  EXPECT_FALSE(character->IsBoundsStale()) << "the tick refreshed the sphere";
  TERef shield;
  shield.Adopt(new TCAbstractShieldEffect);
  auto* effect = shield.As<TCAbstractShieldEffect>();
  effect->blocksProjectiles = 1;
  effect->radius = 3.0f;
  effect->active = 1;
  // Put straight into the list, past the usual way of applying effects. Staleness must be found
  // from the shield's current radius, not from a notice sent when an effect is applied.
  character->effects.effects.push_back(shield);
  EXPECT_TRUE(character->IsBoundsStale());
  ASSERT_EQ(Tick(world), 0);
  EXPECT_FALSE(character->IsBoundsStale());
  // The last sphere was made with a radius of 3, so a change on the same, still active shield has
  // to be noticed as well.
  effect->radius = 4.0f;
  EXPECT_TRUE(character->IsBoundsStale());
  character->effects.effects.clear();
}

// The smart-avoid behaviour's safe position runs down on unscaled time while
// nothing holds it and goes once its time is up; a held one stands still.
TEST_F(CharacterUpdate, TheSafePositionRunsDownUnlessHeld) {
  SpyCharacter* character = Add(world);
  TKZFloatSource half{0.5f, nullptr};
  ASSERT_TRUE(character->timeScaleMixer.AddFloatSource(&half));
  TERef info;
  info.Adopt(new TCSmartAvoidSafePosInfo);
  auto* safe = info.As<TCSmartAvoidSafePosInfo>();
  safe->SetRemaining(0.05f);
  safe->holdCount = 1;
  character->safePosInfo = safe;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Tick(world), 0);
  EXPECT_EQ(safe->remaining, 0.05f) << "held";
  safe->holdCount = 0;
  ASSERT_EQ(Tick(world), 0);
  // 0.05 s less one tick leaves about 0.0167 s. Had the half-speed clock been used, about 0.0333 s
  // would be left.
  EXPECT_NEAR(safe->remaining, 0.05f - 0.033333f, 1e-6f) << "the whole elapsed time, not the slowed one";
  ASSERT_EQ(Tick(world), 0);
  // The second free tick needs more than is left, so the character drops its reference. The local
  // one keeps the object alive for the part below.
  EXPECT_FALSE(character->safePosInfo);

  safe->SetRemaining(-1.0f);
  EXPECT_EQ(safe->remaining, 0.0f);
  character->safePosInfo = safe;
  ASSERT_EQ(Tick(world), 0);
  EXPECT_FALSE(character->safePosInfo) << "nothing left";
  character->timeScaleMixer.RemoveFloatSource(&half);
}

TEST_F(CharacterUpdate, EntitiesRememberedForASecondAreForgottenByTheTick) {
  SpyCharacter* character = Add(world);
  SpyCharacter* other = Add(world);
  ASSERT_EQ(Tick(world), 0);
  character->timedEntities.Remember(other, character->localTime);
  int32_t ticks = 0;
  // The limit of 100 makes the test fail, rather than run on without end, if the entity is not
  // forgotten.
  while (character->timedEntities.Contains(other) && ticks < 100) {
    ASSERT_EQ(Tick(world), 0);
    ++ticks;
  }
  // 30 ticks are 999,990 us, just short of a second, and 31 are 1,033,323 us.
  EXPECT_EQ(ticks, 31) << "the first tick at or past 1 s of 33,333 us ticks";
}

namespace {

// Stands for the carried flag of the item family (its class id).
class StandInFlag : public TKZLocalEntity {
  // The id is what counts: the offset function below recognises the flag by IsKindOf with this
  // number.
  TE_CLASS_INFO(StandInFlag, TKZLocalEntity, 0x462047)
};

TEMatrix4x4 g_flagOffset;
// Returns true only for the flag, and leaves the output alone for anything else or for null. That
// answer decides between the bow bone and the right hand for a carried item.
bool StandInCarryingOffset(TKZEntity* item, TEMatrix4x4* out) {
  if (!item || !item->IsKindOf(0x462047)) return false;
  *out = g_flagOffset;
  return true;
}

}  // namespace

// Items go onto their bones: the pose's translation scaled, placed by the
// character; an item whose bone is absent stays; a flag goes onto the bow
// bone with its carrying offset, anything else carried onto the right hand.
TEST(CharacterItemsOnBones, EachItemTakesItsBonesPlacement) {
  mixertest::Rig rig;
  mixertest::BuildFrames(&rig.model->frameSet, {{"bow_item", 0}});
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterE& character = rig.character;
  character.items.owner = &character;
  character.worldTransform.position = {10.0f, 0.0f, 5.0f};
  QuaternionFromAxisAngle(&character.worldTransform.rotation, {0.0f, 1.0f, 0.0f}, 1.57079633f);  // x -> -z
  character.scale = 2.0f;
  // Writes the bone matrices directly. No update runs in this test, so nothing evaluates the pose
  // over them.
  auto* pose = const_cast<TEMatrix4x4*>(character.mixer.poseMatrices.GetMatrices());
  const int32_t hand = character.mixer.GetBoneIndex(2), head = character.mixer.GetBoneIndex(4),
                bow = character.mixer.GetBoneIndex(5);
  ASSERT_GE(hand, 0);
  ASSERT_GE(head, 0);
  ASSERT_GE(bow, 0);
  ASSERT_EQ(character.mixer.GetBoneMatrix(3), nullptr) << "no shield bone";
  // Doubled by the scale this is (2, 0, 0), which the quarter turn makes (0, 0, -2). Added to the
  // character's (10, 0, 5) it puts the weapon at (10, 0, 3).
  pose[hand] = mixertest::Translation(1.0f, 0.0f, 0.0f);
  pose[head] = mixertest::Translation(0.0f, 2.0f, 0.0f);
  pose[bow] = mixertest::Translation(0.0f, 0.0f, 1.0f);

  std::vector<TERef> held;
  auto item = [&](TKZLocalEntity* made) {
    held.emplace_back();
    held.back().Adopt(made);
    // A position that no bone gives, so an item that was not moved can be told from one that was.
    made->worldTransform.position = {-7.0f, -7.0f, -7.0f};
    return made;
  };
  TKZLocalEntity* weapon = item(new TKZLocalEntity);
  TKZLocalEntity* helmet = item(new TKZLocalEntity);
  TKZLocalEntity* shield = item(new TKZLocalEntity);
  TKZLocalEntity* flag = item(new StandInFlag);
  const std::pair<TKZLocalEntity*, int32_t> equipped[] = {{weapon, TCItems::kSlotWeapon},
                                                          {helmet, TCItems::kSlotHelmet},
                                                          {shield, TCItems::kSlotShield},
                                                          {flag, TCItems::kSlotCarried}};
  for (const auto& [entity, slot] : equipped) {
    const int32_t index = character.items.AddItem(entity);
    ASSERT_GE(index, 0);
    ASSERT_EQ(character.items.SetEquipSlot(slot, index, true), 0);
  }
  const TCarriedItemOperations saved = GetCarriedItemOperations();
  TCarriedItemOperations operations = saved;
  operations.getCarryingOffset = &StandInCarryingOffset;
  SetCarriedItemOperations(operations);
  g_flagOffset = mixertest::Translation(0.0f, 0.5f, 0.0f);

  character.PlaceItemsOnBones();
  auto near = [](const TEVector3& a, TEVector3 b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
  };
  // Local (x, y, z) x 2 turned a quarter about y: (z, y, -x) x 2.
  EXPECT_TRUE(near(weapon->worldTransform.position, {10.0f, 0.0f, 3.0f}));
  // (0, 2, 0) doubled is (0, 4, 0), which a turn about y leaves as it is.
  EXPECT_TRUE(near(helmet->worldTransform.position, {10.0f, 4.0f, 5.0f}));
  EXPECT_TRUE(near(shield->worldTransform.position, {-7.0f, -7.0f, -7.0f})) << "no bone: stays";
  // The offset is added before scale and turn: (0, 0.5, 1) doubled is (0, 1, 2), turned (2, 1, 0),
  // and from (10, 0, 5) that is (12, 1, 5).
  EXPECT_TRUE(near(flag->worldTransform.position, {12.0f, 1.0f, 5.0f})) << "bow bone with the offset";
  // A quaternion and its negative are the same rotation, so the signs are left out of the
  // comparison.
  EXPECT_NEAR(std::fabs(weapon->worldTransform.rotation.y), std::fabs(character.worldTransform.rotation.y), 1e-4f);

  // Anything else carried goes onto the right hand.
  character.items.SetEquipSlot(TCItems::kSlotCarried, -1, true);
  TKZLocalEntity* box = item(new TKZLocalEntity);
  const int32_t index = character.items.AddItem(box);
  ASSERT_EQ(character.items.SetEquipSlot(TCItems::kSlotCarried, index, true), 0);
  character.PlaceItemsOnBones();
  EXPECT_TRUE(near(box->worldTransform.position, {10.0f, 0.0f, 3.0f}));
  SetCarriedItemOperations(saved);
  character.items.ClearAll();
}

namespace {

// Puts the character at the position with a sphere of radius 0.5 in the
// world's entity octree.
void PlaceInOctree(TKZWorld& world, TCharacterE* c, const TEVector3& at) {
  c->lifeTracker.life = 1000.0f;  // outlives every strike
  c->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  // Set after the transform, so that the sphere in the tree has the radius of 0.5 which the
  // distances in the tests assume.
  c->boundingSphere = {at, 0.5f};
  TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
  // A character that already has a node in the tree is moved, not inserted a second time.
  if (c->octreeNode)
    octree.MoveEntity(c);
  else
    octree.InsertEntity(c);
}

}  // namespace

// A capsule of 2 m along +x, 1 m up, radius 0.5: strikes what it overlaps
// on the first tick and again each interval; an interval of 0 every tick;
// nothing in a dead character's capsule.
TEST_F(CharacterUpdate, TheDamageCapsuleStrikesWhatItOverlapsAtItsInterval) {
  TCDamageCapuleSR capsule;
  capsule.capsuleVector = {2.0f, 0.0f, 0.0f};
  capsule.capsuleOffset = {0.0f, 1.0f, 0.0f};
  capsule.capsuleRadius = 0.5f;
  capsule.damage.SetPhysical(3.0f);
  struct Case {
    float interval;
    int32_t ticks;
    size_t strikes;
  };
  // Nine ticks span 299,997 us. With 0.1 s that leaves room for the first strike and two more, and
  // with 1 s for the first alone.
  const Case cases[] = {{0.0f, 5, 5}, {0.1f, 9, 3}, {1.0f, 9, 1}};
  for (const Case& test : cases) {
    capsule.damageInterval = test.interval;
    SpyCharacter* striker = Add(world);
    SpyCharacter* inside = Add(world);
    SpyCharacter* outside = Add(world);
    PlaceInOctree(world, striker, {100.0f, 0.0f, 100.0f});
    // The capsule runs from (100, 1, 100) to (102, 1, 100), so this centre lies on its axis. The
    // one below is 3 m to the side, beyond the two radii, which add up to 1 m.
    PlaceInOctree(world, inside, {101.5f, 1.0f, 100.0f});
    PlaceInOctree(world, outside, {100.0f, 1.0f, 103.0f});
    TERef skill;
    capsule.CreateSkill(skill);
    ASSERT_NE(skill.As<TCDamageCapuleS>(), nullptr);
    skill.As<TCDamageCapuleS>()->resource = &capsule;
    striker->skillManager.list.Add(TERef(skill).Get());
    for (int32_t i = 0; i < test.ticks; ++i) ASSERT_EQ(Tick(world), 0);
    EXPECT_EQ(inside->struckBy.size(), test.strikes) << test.interval;
    if (!inside->struckBy.empty()) {
      EXPECT_EQ(inside->struckBy[0], striker);
    }
    EXPECT_TRUE(outside->struckBy.empty());
    EXPECT_TRUE(striker->struckBy.empty()) << "never itself";
    // The strikers of all cases stand in the same place. Taking the skill away, and the three
    // characters out of the tree, keeps one case from adding strikes to the next.
    striker->skillManager.list.SetCount(0);
    for (SpyCharacter* c : {striker, inside, outside}) world.GetEntityManager().GetEntityOctree().RemoveEntity(c);
  }

  // Dead: nothing.
  capsule.damageInterval = 0.0f;
  SpyCharacter* striker = Add(world);
  SpyCharacter* inside = Add(world);
  PlaceInOctree(world, striker, {200.0f, 0.0f, 200.0f});
  PlaceInOctree(world, inside, {201.0f, 1.0f, 200.0f});
  TERef skill;
  capsule.CreateSkill(skill);
  skill.As<TCDamageCapuleS>()->resource = &capsule;
  striker->skillManager.list.Add(TERef(skill).Get());
  striker->stateFlags |= TCharacterE::kStateDead;
  striker->dead = 1;
  ASSERT_EQ(Tick(world), 0);
  EXPECT_TRUE(inside->struckBy.empty());
  // Alive again, with a pack's negative or NaN radius: nothing either.
  striker->stateFlags &= ~TCharacterE::kStateDead;
  striker->dead = 0;
  for (const float broken : {-0.5f, std::nanf("")}) {
    capsule.capsuleRadius = broken;
    ASSERT_EQ(Tick(world), 0);
    EXPECT_TRUE(inside->struckBy.empty()) << broken;
  }
  capsule.capsuleRadius = 0.5f;
  ASSERT_EQ(Tick(world), 0);
  // With an interval of 0 there is no waiting time, so the missing strikes above were due to the
  // radius alone.
  EXPECT_EQ(inside->struckBy.size(), 1u) << "the same capsule with its radius back strikes";
  striker->skillManager.list.SetCount(0);
  for (SpyCharacter* c : {striker, inside}) world.GetEntityManager().GetEntityOctree().RemoveEntity(c);
}

TEST(DamageCapsuleResource, StoredFieldsAndTheirDefaults) {
  using testsupport::ArchiveChunk;
  RegisterCharacterClasses();
  TCDamageCapuleSR absent;
  // An archive without fields leaves every member at the value the constructor gave it.
  ASSERT_TRUE(testsupport::ReadArchive(absent, ArchiveChunk().Bytes()));
  EXPECT_EQ(absent.damageInterval, 1.0f);
  EXPECT_TRUE(absent.charactersOnly);
  EXPECT_EQ(absent.capsuleRadius, 0.0f);
  EXPECT_STREQ(absent.GetDisplayName(), "Damage Capsule");

  // The fields in order are the vector, the radius, the offset, the interval, the nested damage
  // record and, as a byte, whether only characters are struck. The values differ from the
  // defaults, so a field that was not read shows up below.
  const ArchiveChunk form = ArchiveChunk()
                                .Vec3(90, 0.0f, 2.0f, 0.0f).Float(91, 0.75f).Vec3(92, 0.5f, 1.0f, 0.0f)
                                .Float(93, 0.25f).Chunk(94, ArchiveChunk().Float(34, 12.0f)).Byte(95, 0);
  TCDamageCapuleSR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.capsuleVector.y, 2.0f);
  EXPECT_EQ(read.capsuleRadius, 0.75f);
  EXPECT_EQ(read.capsuleOffset.x, 0.5f);
  EXPECT_EQ(read.capsuleOffset.y, 1.0f);
  EXPECT_EQ(read.damageInterval, 0.25f);
  EXPECT_EQ(read.damage.channels[kChannelPhysical], 12.0f) << "field 34 of the damage record";
  EXPECT_FALSE(read.charactersOnly);
  TERef skill;
  read.CreateSkill(skill);
  EXPECT_NE(skill.As<TCDamageCapuleS>(), nullptr);

  const std::vector<uint8_t> bytes = form.Bytes();
  // Reads every shorter beginning of the archive, from no bytes to all but the last. The results
  // are not checked: what matters is that each read comes to an end within the bytes it is given.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCDamageCapuleSR cutRead;
    testsupport::ReadArchive(cutRead, bytes.data(), cut);
  }
}

// The view takes the pose through the character: the mixer's own while on
// foot; riding, through the frame map, with the identity for frames nothing
// maps to.
TEST(CharacterViewPose, TheViewTakesThePoseThroughTheFrameMapWhileRiding) {
  mixertest::Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterE& character = rig.character;
  auto* pose = const_cast<TEMatrix4x4*>(character.mixer.poseMatrices.GetMatrices());
  const int32_t count = character.mixer.poseMatrices.GetCount();
  ASSERT_GE(count, 3);
  // Each frame is moved along x by its own number, so a matrix tells which frame it came from. The
  // shift stands in row 3, column 0.
  for (int32_t i = 0; i < count; ++i) pose[i] = mixertest::Translation(static_cast<float>(i), 0.0f, 0.0f);

  TCharacterV onFoot;
  onFoot.CopyFromEntity(0, &character);
  ASSERT_EQ(onFoot.poseList.GetCount(), count);
  std::vector<TEMatrix4x4> out(static_cast<size_t>(count));
  onFoot.poseList.BuildMatrices(0, out.data(), count);
  EXPECT_EQ(out[2].m[3][0], 2.0f);

  TERef mount;
  mount.Adopt(new TCharacterE);
  character.riddenCharacter = mount;
  // Frame 0 goes to 1, frame 1 nowhere and frame 2 to 3. The highest target is 3, so the list has
  // four entries, and 0 and 2 stay without a source.
  character.mountFrameMap = {1, -1, 3};
  TCharacterV riding;
  riding.CopyFromEntity(0, &character);
  ASSERT_EQ(riding.poseList.GetCount(), 4);
  std::vector<TEMatrix4x4> mapped(4);
  riding.poseList.BuildMatrices(0, mapped.data(), 4);
  EXPECT_EQ(mapped[1].m[3][0], 0.0f) << "frame 0's matrix";
  EXPECT_EQ(mapped[3].m[3][0], 2.0f) << "frame 2's matrix";
  EXPECT_TRUE(mixertest::IsIdentity(mapped[0])) << "nothing maps here";
  EXPECT_TRUE(mixertest::IsIdentity(mapped[2]));
  character.riddenCharacter.ReleaseRef();
}

// While riding, the view carries the rider's own models that the kept
// resource names for the current appearance (normal and multiplayer), and a
// changed appearance makes the image draw the normal one; on foot none.
TEST(CharacterViewPose, ARidersViewCarriesItsOwnModelsToTheImage) {
  mixertest::Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterE& character = rig.character;
  TEResourceManager manager;
  TERef bodyHeld;
  bodyHeld.Adopt(new TREModelResource);
  auto* body = bodyHeld.As<TREModelResource>();
  ASSERT_EQ(manager.RegisterResource(body, "[SYSTEM]RIDER\\1", 1), S_OK);
  TREModelResource multiplayerBody;
  TCharacterR kept;
  // The body is named first and resolved by Attach through the manager, so the resource must be
  // registered under this name before that.
  kept.body.SetTargetByName("[SYSTEM]RIDER\\1");
  kept.body.Attach(&kept, &manager, nullptr);
  TERef keptLook;
  keptLook.Adopt(new TCAppearance);
  keptLook.As<TCAppearance>()->id = 4;
  keptLook.As<TCAppearance>()->mappingName = "Knight";
  keptLook.As<TCAppearance>()->owner = &kept;
  keptLook.As<TCAppearance>()->multiplayer.bodyModel = &multiplayerBody;
  kept.appearances.list.Add(keptLook.As<TCAppearance>());
  TERef look;
  look.Adopt(new TCAppearance);
  // The character's look and the kept resource's are two objects that share only this mapping
  // name, and by it the rider's own models are found.
  look.As<TCAppearance>()->mappingName = "Knight";
  character.appearance = look;

  TCharacterV onFoot;
  onFoot.CopyFromEntity(0, &character);
  EXPECT_EQ(onFoot.mounted, 0);
  EXPECT_EQ(onFoot.mountedModels[0], nullptr);

  // The context carries the resource that the rider had on foot. Together with a ridden character
  // it makes the view look up the mounted models.
  TERef context;
  TECreateObject<TCDismountContext>(context);
  context.As<TCDismountContext>()->resource = &kept;
  character.mountContext = context;
  TERef mount;
  mount.Adopt(new TCharacterE);
  character.riddenCharacter = mount;
  TCharacterV riding;
  riding.CopyFromEntity(0, &character);
  EXPECT_EQ(riding.mounted, 1);
  // The first place holds the normal model and the second the multiplayer one.
  EXPECT_EQ(riding.mountedModels[0], body);
  EXPECT_EQ(riding.mountedModels[1], &multiplayerBody);

  TCharacterI image;
  image.appearanceId = riding.appearanceId + 1;  // differs: the snapshot selects
  image.ApplySnapshot(riding);
  EXPECT_EQ(image.mainModel, body);
  EXPECT_EQ(image.lodModel, nullptr);

  character.riddenCharacter.ReleaseRef();
  character.mountContext.ReleaseRef();
  // The context refers to a resource on the stack, and the character in the rig is destroyed after
  // the other locals. The references are let go here while everything they point to still exists.
  context.As<TCDismountContext>()->resource.ReleaseRef();
  character.appearance.ReleaseRef();
  kept.body.Detach();
}
