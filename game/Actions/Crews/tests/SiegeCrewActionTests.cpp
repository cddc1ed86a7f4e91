// Catapult and ballista crews started through the character's machine
// starters and ticked by its action control: the idle on the base track,
// the one-shots on machine states 5 and 6, the Vorthane's steering.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Crews/SiegeCrewActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Machines/Machine.h"
#include "testsupport/AnimationLinks.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Drives one character's action control by hand with Step and does not rely on world ticks. A
// machine's state is therefore what the test last wrote, and times can be checked to the
// microsecond.
class SiegeCrews : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    // The idle draws a random speed from the generator, which needs a slot for this thread; one
    // that is already there is kept.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    // Shots last 0.5 s, reloads 0.8 s, idles are "[SYSTEM]SWING\1".
    shot = mixertest::MakeTimedAnimation(500000);
    reload = mixertest::MakeTimedAnimation(800000);
    ASSERT_EQ(resources.RegisterResource(shot.As<TREAnimationResource>(), "[SYSTEM]SHOT\\11", 11), S_OK);
    ASSERT_EQ(resources.RegisterResource(reload.As<TREAnimationResource>(), "[SYSTEM]RELOAD\\12", 12), S_OK);
  }
  // Actions stop before the crew and the world go, since a running one still refers to its
  // character and machine. The animations are released after the base teardown, when no track
  // plays them any more.
  void TearDown() override {
    for (TERef& held : crew) {
      if (auto* c = held.As<TCharacterE>()) c->actionControl.Reset();
    }
    crew.clear();
    if (characterHeld) Character()->actionControl.Reset();
    ActionWorld::TearDown();
    shot.ReleaseRef();
    reload.ReleaseRef();
  }
  static void Link(TKZAnimationLink& link, const char* name) { link.GetAnimationResourceLink()->SetTargetByName(name); }
  // The starters find crews in the character resource's sets.
  template <class T>
  T* Crew(uint32_t classId, void (*link)(T*)) {
    auto* crewResource = AddAction<T>(classId);
    // The links are filled in before the resource enters the default set, so a starter that finds
    // it there finds it complete.
    link(crewResource);
    Character();
    InDefaultSet(crewResource);
    return crewResource;
  }
  // Idles "[SYSTEM]SWING\1", reloads and shots their own.
  template <class T>
  T* MinionCrew(uint32_t classId) {
    return Crew<T>(classId, [](T* crewResource) {
      // Follows the resources' phase order, three to a side: idle, reload, shoot. With the
      // ballista's eight, indices 6 and 7 come out as idle and reload, which fits the reload
      // point, as it has no shot.
      for (int32_t i = 0; i < T::kAnimationCount; ++i)
        Link(crewResource->animations[i], i % 3 == 0   ? "[SYSTEM]SWING\\1"
                                          : i % 3 == 1 ? "[SYSTEM]RELOAD\\12"
                                                       : "[SYSTEM]SHOT\\11");
    });
  }
  TCharacterE* Another() {
    TCharacterE* first = Character();
    (void)first;
    TERef held;
    held.Adopt(new TCharacterE());
    auto* c = held.As<TCharacterE>();
    EXPECT_EQ(c->BindResource(kind()), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    // Keeps the character alive for the raw pointer returned below and lets TearDown reset its
    // action.
    crew.push_back(held);
    return c;
  }
  // Moves the local time on first and then passes it with the elapsed time, in microseconds. The
  // default is 0.1 s, so a 0.5 s shot is used up in five steps after the one that begins it.
  static void Step(TCharacterE* c, int64_t elapsed = 100000) {
    c->localTime += elapsed;
    c->actionControl.Update(&c->localTime, &elapsed);
  }
  // Track 0 is the base track, with a minion's idle or the pose; track 3 is the action track, with
  // the one-shots and the steering. Null stands for no track or no animation.
  static TREAnimationResource* OnTrack(TCharacterE* c, int32_t track) {
    const TRETrackAM* t = c->GetMixer()->GetTrack(track);
    return t ? t->GetAnimation() : nullptr;
  }
  // The base fixture's own animation, the one the links call "[SYSTEM]SWING\1".
  TREAnimationResource* Idle() { return animation.As<TREAnimationResource>(); }
  TREAnimationResource* Shot() { return shot.As<TREAnimationResource>(); }
  TREAnimationResource* Reload() { return reload.As<TREAnimationResource>(); }
  template <class T>
  T* Machine() {
    return Place<T>({102.0f, 0.0f, 100.0f}, 1.0f);
  }

  TERef shot, reload;
  std::vector<TERef> crew;
};

// A shot belongs to the change into state 5, not to the state itself, which is why the action
// remembers the state it saw last.
TEST_F(SiegeCrews, MachineStatesPlayTheShotOncePerChange) {
  MinionCrew<TCMinionCatapultAR>(TCMinionCatapultAR::kClassId);
  auto* catapult = Machine<TCatapultOE>();
  TCharacterE* c = Character();
  struct Case {
    std::vector<int32_t> states;
    int32_t shots;
  };
  // In {5, 0, 5} the steps leave 500000, 400000 and 500000 again: the second change restarts a
  // shot that was still running. In {5, 5} the second step finds no change and leaves 400000, so
  // one shot is counted. States 3 and 4 start nothing.
  const Case cases[] = {{{5, 0, 5}, 2}, {{5, 5}, 1}, {{0, 3, 4}, 0}};
  for (const Case& t : cases) {
    // The case before may have ended in state 5; from 0 the first 5 of this one is a change again.
    catapult->machineState = 0;
    ASSERT_GE(c->StartMinionCatapult(catapult, kCatapultLeft), 0);
    Step(c);  // starts
    auto* action = static_cast<TCMinionCatapultAE*>(c->actionControl.GetCurrentAction());
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->IsKindOf(TCMinionCatapultAE::kClassId));
    EXPECT_EQ(action->post.machine.Get(), catapult);
    int32_t shots = 0;
    for (int32_t state : t.states) {
      catapult->machineState = state;
      Step(c);
      // A shot just begun has its whole length left.
      if (action->post.oneShotLeft == 500000) ++shots;
    }
    EXPECT_EQ(shots, t.shots) << t.states.size();
    if (t.shots > 0) {
      EXPECT_EQ(OnTrack(c, 3), Shot());
    }
    c->actionControl.Reset();
  }
}

TEST_F(SiegeCrews, IdleOnTheBaseTrackThenTheOneShotThenIdleAgain) {
  // The character's own pose plays the shot's animation on the base track.
  auto* pose = AddAction<TCPoseAR>(TCPoseAR::kClassId);
  // Gives pose and idle different animations, so track 0 tells which of the two chose it last.
  Link(pose->animation, "[SYSTEM]SHOT\\11");
  MinionCrew<TCMinionBallistaAR>(TCMinionBallistaAR::kClassId);
  auto* ballista = Machine<TBallistaOE>();
  TCharacterE* c = Character();
  ASSERT_GE(c->StartMinionBallista(ballista, kBallistaLeft), 0);
  Step(c);
  auto* action = static_cast<TCMinionBallistaAE*>(c->actionControl.GetCurrentAction());
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->IsKindOf(TCMinionBallistaAE::kClassId));
  const TERef kept(action);  // read after its stop
  EXPECT_EQ(OnTrack(c, 0), Idle());
  // The override is what keeps the pose off the base track; the forced pose update that follows
  // would otherwise put the shot's animation there.
  EXPECT_EQ(c->poseOverride, 1);
  c->UpdatePose(true);
  EXPECT_EQ(OnTrack(c, 0), Idle()) << "the pose choice leaves the base track alone";

  ballista->machineState = 6;  // reloading: the left position's reload
  Step(c);
  EXPECT_EQ(OnTrack(c, 3), Reload());
  EXPECT_EQ(action->post.oneShotLeft, 800000) << "the animation's length, not over its speed";
  // The step that begins the reload takes nothing off, so eight more of 100000 bring 800000 to
  // exactly 0. That still counts as running; the ninth goes below zero and sets -1.
  for (int32_t i = 0; i < 8; ++i) Step(c);
  EXPECT_EQ(action->post.oneShotLeft, 0);
  Step(c);
  EXPECT_EQ(action->post.oneShotLeft, -1) << "idle again once below zero";
  EXPECT_EQ(c->actionControl.GetCurrentAction(), action) << "never ends by itself";

  // The stop clears the override and chooses the pose again within the call, so track 0 shows the
  // pose without another step. It also lets go of the machine, which is read through the kept
  // reference.
  c->actionControl.Reset();
  EXPECT_EQ(c->poseOverride, 0);
  EXPECT_EQ(OnTrack(c, 0), Shot()) << "the pose is chosen again";
  EXPECT_FALSE(action->post.machine);
}

// A pack's fade-ins outside the range saturate: the crew's idle and the pose
// chosen after the crew blend in without an overflow.
TEST_F(SiegeCrews, HostileFadesOfTheIdleAndThePoseSaturate) {
  auto* pose = AddAction<TCPoseAR>(TCPoseAR::kClassId);
  Link(pose->animation, "[SYSTEM]SHOT\\11");
  auto* crewResource = MinionCrew<TCMinionBallistaAR>(TCMinionBallistaAR::kClassId);
  auto* ballista = Machine<TBallistaOE>();
  TCharacterE* c = Character();
  // One value far above any usable time, one far below, and NaN, which makes every ordered
  // comparison false and so needs handling of its own when a range is applied.
  for (const float fade : {1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f}) {
    for (TKZAnimationLink* link : testsupport::AnimationLinksOf(*crewResource)) link->SetFadeIn(fade);
    // The pose needs the value too: the crew's idle blends in at the start, but the pose blends in
    // at the reset, and both conversions are to be exercised.
    pose->animation.SetFadeIn(fade);
    ASSERT_GE(c->StartMinionBallista(ballista, kBallistaLeft), 0) << fade;
    Step(c);
    EXPECT_EQ(OnTrack(c, 0), Idle()) << fade;
    c->actionControl.Reset();
    EXPECT_EQ(OnTrack(c, 0), Shot()) << fade;
  }
}

TEST_F(SiegeCrews, PositionsTheResourceDoesNotKnowPlayNothing) {
  MinionCrew<TCMinionCatapultAR>(TCMinionCatapultAR::kClassId);
  auto* catapult = Machine<TCatapultOE>();
  TCharacterE* c = Character();
  // The catapult's positions are 8 and 9. The test takes two of the ballista's, 7 and 5, and the
  // -1 that a post holds before it is given a position.
  for (const int32_t position : {int32_t{kBallistaReloadPoint}, int32_t{kBallistaLeft}, int32_t{-1}}) {
    ASSERT_GE(c->StartMinionCatapult(catapult, position), 0);
    Step(c);
    auto* action = static_cast<TCMinionCatapultAE*>(c->actionControl.GetCurrentAction());
    ASSERT_NE(action, nullptr);
    // The action starts and stays current even so. Having no idle it does not claim the base
    // track, which remains with the character's pose.
    EXPECT_EQ(c->poseOverride, 0) << position;
    catapult->machineState = 5;
    Step(c);
    EXPECT_EQ(action->post.oneShotLeft, -1) << position;
    EXPECT_EQ(OnTrack(c, 3), nullptr) << position;
    // Without this the next pass would start with the machine already shooting, and its change to
    // 5 would be none.
    catapult->machineState = 0;
    c->actionControl.Reset();
  }
}

TEST_F(SiegeCrews, EachMinionIdlesAtItsOwnSpeed) {
  MinionCrew<TCMinionBallistaAR>(TCMinionBallistaAR::kClassId);
  auto* ballista = Machine<TBallistaOE>();
  TCharacterE* first = Character();
  TCharacterE* second = Another();
  // Seeded after both characters exist, so the first start's draw comes right after the seed and
  // can be repeated below.
  SeedRandom(77);
  ASSERT_GE(first->StartMinionBallista(ballista, kBallistaLeft), 0);
  Step(first);
  ASSERT_GE(second->StartMinionBallista(ballista, kBallistaRight), 0);
  Step(second);
  const TRETrackAM* a = first->GetMixer()->GetTrack(0);
  const TRETrackAM* b = second->GetMixer()->GetTrack(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Copied now, because the track may be gone or changed once the action is reset.
  const float firstSpeed = a->GetSpeed();
  EXPECT_NE(firstSpeed, b->GetSpeed());
  for (float speed : {a->GetSpeed(), b->GetSpeed()}) {
    EXPECT_GE(speed, 0.8f);
    EXPECT_LE(speed, 1.3f);
  }
  // The same draws give the same speed: the simulation's generator alone.
  first->actionControl.Reset();
  second->actionControl.Reset();
  // The same seed followed by the same start has to give exactly the same speed, hence the
  // comparison without a tolerance. A draw from any other source would break it.
  SeedRandom(77);
  ASSERT_GE(first->StartMinionBallista(ballista, kBallistaLeft), 0);
  Step(first);
  EXPECT_EQ(first->GetMixer()->GetTrack(0)->GetSpeed(), firstSpeed);
}

TEST_F(SiegeCrews, TheVorthaneSteersShootsAndHasNoReload) {
  Crew<TCAvatarBallistaAR>(TCAvatarBallistaAR::kClassId, [](TCAvatarBallistaAR* steering) {
    Link(steering->idleAnimation, "[SYSTEM]SWING\\1");
    Link(steering->shootAnimation, "[SYSTEM]SHOT\\11");
  });
  auto* ballista = Machine<TBallistaOE>();
  TCharacterE* c = Character();
  ASSERT_GE(c->StartAvatarBallista(ballista), 0);
  Step(c);
  auto* action = static_cast<TCAvatarCatapultAE*>(c->actionControl.GetCurrentAction());
  ASSERT_NE(action, nullptr);
  // Compares the exact class id, where IsKindOf would also let a derived class through.
  ASSERT_EQ(action->GetClassId(), TCAvatarCatapultAE::kClassId) << "the ballista steering makes the catapult's";
  const TERef kept(action);
  // Unlike a minion's, this idle runs on the action track, so the base track stays with the pose
  // and no override is set.
  EXPECT_EQ(OnTrack(c, 3), Idle());
  EXPECT_EQ(c->poseOverride, 0);

  // There is no reload animation here, so the change to 6 leaves the idle playing. The step to 5
  // after it is still a change and starts the shot.
  ballista->machineState = 6;
  Step(c);
  EXPECT_EQ(action->oneShotLeft, -1);
  EXPECT_EQ(OnTrack(c, 3), Idle());
  ballista->machineState = 5;
  Step(c);
  EXPECT_EQ(OnTrack(c, 3), Shot());
  EXPECT_EQ(action->oneShotLeft, 500000);
  // Five steps bring 500000 to 0 and the sixth goes below it. The idle shared the track with the
  // shot, so it has to be put back there, whereas a minion's idle stays on the base track.
  for (int32_t i = 0; i < 6; ++i) Step(c);
  EXPECT_EQ(action->oneShotLeft, -1);
  EXPECT_EQ(OnTrack(c, 3), Idle()) << "back to the idle";
  EXPECT_EQ(c->actionControl.GetCurrentAction(), action);
  c->actionControl.Reset();
  EXPECT_FALSE(action->machine);
}

TEST(SiegeCrewResources, StoredFieldsPropertiesAndPhases) {
  struct Case {
    TERef resource;
    std::vector<int32_t> fields;
    std::vector<std::string> phases;
    const char* display;
  };
  TERef ballista, catapult, avatar, avatarBallista;
  ballista.Adopt(new TCMinionBallistaAR());
  catapult.Adopt(new TCMinionCatapultAR());
  avatar.Adopt(new TCAvatarCatapultAR());
  avatarBallista.Adopt(new TCAvatarBallistaAR());
  // The two steering resources have the same fields and phases and differ in the display name, as
  // the ballista's inherits the rest. The minion ballista has two more of each than the catapult,
  // for the reload point.
  const Case cases[] = {
      {ballista,
       {30, 31, 32, 33, 34, 35, 36, 37},
       {"Left Idle", "Left Reload", "Left Shoot", "Right Idle", "Right Reload", "Right Shoot", "Reload Idle",
        "Reload Reload"},
       "Minion Ballista"},
      {catapult,
       {30, 31, 32, 33, 34, 35},
       {"Left Idle", "Left Reload", "Left Shoot", "Right Idle", "Right Reload", "Right Shoot"},
       "Minion Catapult"},
      {avatar, {30, 31}, {"Idle", "Shoot"}, "Avatar Catapult Steering"},
      {avatarBallista, {30, 31}, {"Idle", "Shoot"}, "Avatar Ballista Steering"},
  };
  for (const Case& t : cases) {
    auto* resource = t.resource.As<TCActionR>();
    EXPECT_STREQ(resource->GetDisplayName(), t.display);
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(*resource);
    std::vector<int32_t> ids;
    for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 30, 60)) ids.push_back(e.first);
    EXPECT_EQ(ids, t.fields) << t.display;
    TEStringList names;
    resource->GetPhaseNames(&names);
    ASSERT_EQ(names.GetCount(), static_cast<int32_t>(t.phases.size())) << t.display;
    for (int32_t i = 0; i < names.GetCount(); ++i) EXPECT_STREQ(names.GetItem(i)->CStr(), t.phases[i].c_str());
  }
  // The stored links come back in their places; damaged archives read safely.
  auto* written = ballista.As<TCMinionBallistaAR>();
  // Two links and two different members are changed, while link 3 keeps its default speed of 1. A
  // link read back into the wrong place would show in one of the three checks.
  written->animations[4].speed = 2.5f;
  written->animations[7].loopEnd = 0.5f;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(*written);
  TCMinionBallistaAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.animations[4].speed, 2.5f);
  EXPECT_EQ(read.animations[7].loopEnd, 0.5f);
  EXPECT_EQ(read.animations[3].speed, 1.0f);
  // Cuts the archive at every seventh length, starting with none. Whether a read succeeds is not
  // checked, just that it comes back.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TCMinionBallistaAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
  // Property names reach their links.
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(written, "Left Reload Anim", &word));
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&written->animations[1]));
  ASSERT_TRUE(GetObjectProperty(written, "Reload Reload Anim", &word));
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&written->animations[7]));
  // A name from the ballista's reload point must fail on the catapult, whose six animations end at
  // the right side's shot.
  EXPECT_FALSE(GetObjectProperty(catapult.Get(), "Reload Idle Anim", &word));
  ASSERT_TRUE(GetObjectProperty(avatar.Get(), "Shoot Anim", &word));
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&avatar.As<TCAvatarCatapultAR>()->shootAnimation));
}

}  // namespace
