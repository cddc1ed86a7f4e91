// The run-and-gun tracker: its states driven through the character's step,
// the volley rhythm, the aim deformation's life in the mixer, the target
// choice and the volley itself.
#include <gtest/gtest.h>

#include <map>

#include <vector>

#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"

namespace {

// A minion as far as its class id goes.
class FakeMinion : public TCharacterE {
  // The class id is all that differs from a plain character. VolleyBurstAndLaunchPoint relies on
  // it to get the minion's launch height.
  TE_CLASS_INFO(FakeMinion, TCharacterE, 0x464026)
};

// Set only while a fixture is up. Outside that time RecordUse still counts but stores nothing.
std::vector<TCSkillUseRequest>* gUses = nullptr;
std::map<const TCSkill*, int32_t> gUseCounts;
// A skill that was never used reads as 0, because the lookup adds an empty entry for it.
int32_t UsesOf(const TCSkill* skill) { return gUseCounts[skill]; }

// Takes the place of the real skill use: nothing is launched, and 0 reports success to the
// tracker. The count is kept per skill, the requests in one list for all skills.
int32_t RecordUse(TCSkill* skill, const TCSkillUseRequest& request) {
  ++gUseCounts[skill];
  if (gUses) {
    // Only the flag, the launch point and the target are carried over, so a test cannot rely on
    // other fields of a stored request.
    gUses->emplace_back();
    gUses->back().flag = request.flag;
    gUses->back().launchPoint = request.launchPoint;
    AssignMoveTarget(&gUses->back().target, request.target);
  }
  return 0;
}

class RunAndGun : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    TCRunAndGunServices services;
    services.useSkill = &RecordUse;
    SetRunAndGunServices(services);
    gUses = &uses;
    gUseCounts.clear();  // skills of earlier tests may share addresses with this one's
    aimConfig.Adopt(new TAimAtConfiguration);
    settingsHeld.Adopt(new TCRunAndGunSR);
    settings = settingsHeld.As<TCRunAndGunSR>();
    settings->deformation.configuration = aimConfig.Get();
    // The gunners here stand still.
    settings->allowedWhile[0] = 1;
  }
  void TearDown() override {
    // The gunners are plain pointers to characters the base fixture placed, so their trackers are
    // destroyed before the base TearDown runs, and before the recording service is taken away.
    for (TCharacterE* c : gunners) c->DestroyRunAndGunTracker();
    SetRunAndGunServices(TCRunAndGunServices());
    gUses = nullptr;
    LocomotionFixture::TearDown();
  }
  // A character with a level-0 bolt (range 0..10) and the run-and-gun
  // skill, its tracker made as activation makes it.
  template <class T = TCharacterE>
  T* Gunner(int32_t x, int32_t z) {
    // The order of the two additions matters: Bolt reads item 0 of the skill list and Gun reads
    // item 1.
    T* c = Place<T>(x, z);
    TERef bolt;
    bolt.Adopt(new TCBoltS);
    bolt.As<TCSkill>()->maximumRange = 10.0f;
    c->skillManager.list.Add(TERef(bolt).Get());
    TERef gun;
    gun.Adopt(new TCRunAndGunS);
    // All gunners of a test share this one settings object, so a change made through settings
    // reaches them even after they are built.
    gun.As<TCRunAndGunS>()->skillResource = settings;
    gun.As<TCRunAndGunS>()->SetOwner(c);
    c->skillManager.list.Add(TERef(gun).Get());
    // Both skills are in the list and the run-and-gun skill has its owner by the time the tracker
    // is made.
    EXPECT_EQ(c->EnsureRunAndGunTracker(), 0);
    gunners.push_back(c);
    return c;
  }
  static TCRunAndGunTracker* Tracker(TCharacterE* c) { return c->runAndGunTracker.As<TCRunAndGunTracker>(); }
  static TCSkill* Bolt(TCharacterE* c) { return TERef(c->skillManager.list.GetItem(0)).As<TCSkill>(); }
  static TCRunAndGunS* Gun(TCharacterE* c) { return TERef(c->skillManager.list.GetItem(1)).As<TCRunAndGunS>(); }
  // Writes the entry straight into the list the target choice searches. It is one-sided: the other
  // entity gets no entry in return. The order of calls is the order of the list, which decides
  // between equal targets.
  static void Partner(TCharacterE* c, TKZEntity* other) {
    TCInteractionManager::Partner entry;
    entry.entity = other;
    entry.interaction = 4;
    c->interactionManager.partners.push_back(std::move(entry));
  }
  // Aim deformations in the mixer that are not on their way out.
  static int32_t LiveAims(TCharacterE* c) {
    // A released aim stays among the deformations while it fades out, so one that is also in the
    // releasing list is left out of the count.
    int32_t live = 0;
    for (int32_t i = 0; i < c->mixer.deformations.GetCount(); ++i) {
      TEObject* d = c->mixer.deformations.GetItem(i);
      if (d && d->IsKindOf(TAimAtDeformation::kClassId) && c->mixer.releasingDeformations.IndexOf(d) < 0) ++live;
    }
    return live;
  }

  TERef aimConfig;
  TERef settingsHeld;
  TCRunAndGunSR* settings = nullptr;
  std::vector<TCSkillUseRequest> uses;
  std::vector<TCharacterE*> gunners;
};

// The first update gets from searching to aiming. From then on volleys and renewed aims alternate,
// so shots fall on every second update.
TEST_F(RunAndGun, VolleysEverySecondUpdateWithARenewedAim) {
  settings->SetPitchVelocity(45.0f);
  TCharacterE* gunner = Gunner(20, 20);
  // Eight cells make 4 m, so a cell is half a metre; the distances noted in the other tests follow
  // from that.
  TCharacterE* enemy = Place(28, 20);  // 4 m
  Partner(gunner, enemy);
  TCRunAndGunTracker* tracker = Tracker(gunner);
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(tracker->state, TCRunAndGunTracker::kSearching) << "bound: searching";
  TEVector3 aim;
  EXPECT_FALSE(tracker->GetAimPoint(&aim)) << "no target yet";

  // One update both raises the enable count to 1 and carries the tracker through to an aim at the
  // partner.
  gunner->UpdateRunAndGun(100000);
  EXPECT_EQ(tracker->enableCount, 1);
  EXPECT_EQ(tracker->state, TCRunAndGunTracker::kAiming) << "passing is never held";
  ASSERT_NE(tracker->aimDeformation.Get(), nullptr);
  // The aim turns at the targeting's angular velocities (90 and 45 deg/s).
  EXPECT_NEAR(tracker->aimDeformation.As<TDeformation>()->yawRate, 1.5707964f, 1e-6f);
  EXPECT_NEAR(tracker->aimDeformation.As<TDeformation>()->pitchRate, 0.7853982f, 1e-6f);
  EXPECT_EQ(tracker->target.entity.Get(), enemy);
  EXPECT_EQ(tracker->hostilityLink.target.Get(), enemy);
  ASSERT_TRUE(tracker->GetAimPoint(&aim));
  EXPECT_EQ(aim.x, enemy->worldTransform.position.x);

  // Running totals, not shots per update: steps 0, 2 and 4 fire, steps 1 and 3 go back to aiming.
  const int32_t expectedUses[] = {1, 1, 2, 2, 3};
  TEObject* previousAim = tracker->aimDeformation.Get();
  for (int32_t step = 0; step < 5; ++step) {
    gunner->UpdateRunAndGun(100000);
    EXPECT_EQ(UsesOf(Bolt(gunner)), expectedUses[step]) << "update " << step;
    EXPECT_EQ(tracker->firing, 1);
    EXPECT_EQ(LiveAims(gunner), 1) << "one aim at a time";
    // Odd steps are the ones that leave the volley, so only there must the aim be a new object.
    if (step % 2 == 1) {
      EXPECT_NE(tracker->aimDeformation.Get(), previousAim) << "leaving the volley renews the aim";
      previousAim = tracker->aimDeformation.Get();
    }
  }
  ASSERT_FALSE(uses.empty());
  EXPECT_EQ(uses[0].flag, 1);
  EXPECT_EQ(uses[0].target.entity.Get(), enemy);

  // A bolt hold keeps it from firing.
  gunner->boltHoldTime = 1000000;
  // Taken once the hold is set. The four updates add up to 400000, well inside the hold of
  // 1000000.
  const int32_t before = UsesOf(Bolt(gunner));
  for (int i = 0; i < 4; ++i) gunner->UpdateRunAndGun(100000);
  EXPECT_EQ(UsesOf(Bolt(gunner)), before);
  EXPECT_EQ(tracker->firing, 0);
}

TEST_F(RunAndGun, SwitchingOffWhileAimingTakesTheAimOutOfTheMixer) {
  TCharacterE* gunner = Gunner(20, 20);
  TCharacterE* enemy = Place(28, 20);
  Partner(gunner, enemy);
  gunner->boltHoldTime = 1000000000;  // aims, never fires
  TCRunAndGunTracker* tracker = Tracker(gunner);
  gunner->UpdateRunAndGun(100000);
  // The update that would fire the first volley; the hold keeps the tracker aiming instead.
  gunner->UpdateRunAndGun(100000);
  ASSERT_EQ(tracker->state, TCRunAndGunTracker::kAiming);
  ASSERT_EQ(LiveAims(gunner), 1);

  // The skill is blocked: the count falls to 0 in state 3.
  Gun(gunner)->blockLockCount = 1;
  gunner->UpdateRunAndGun(100000);
  EXPECT_EQ(tracker->enableCount, 0);
  EXPECT_EQ(LiveAims(gunner), 0) << "switched off from aiming";
  EXPECT_EQ(tracker->aimDeformation.Get(), nullptr);

  // Unblocked: searching and aiming again with one aim only.
  Gun(gunner)->blockLockCount = 0;
  // A single update is enough to come back, as it was for the first aim.
  gunner->UpdateRunAndGun(100000);
  ASSERT_EQ(tracker->state, TCRunAndGunTracker::kAiming);
  EXPECT_EQ(LiveAims(gunner), 1);
  // The count dropping inside the tracker's own step: state 5, no aim.
  tracker->enableCount = 0;
  // Goes round UpdateRunAndGun, which would work the count out again from the now unblocked skill
  // and so undo the 0 set above.
  tracker->Update(100000);
  EXPECT_EQ(tracker->state, TCRunAndGunTracker::kSwitchedOff);
  EXPECT_EQ(LiveAims(gunner), 0);
  // The count is still 0 here: leaving the switched-off state does not wait for it to rise.
  tracker->Update(100000);
  EXPECT_EQ(tracker->state, TCRunAndGunTracker::kSearching);
}

TEST_F(RunAndGun, TargetChoice) {
  TCharacterE* gunner = Gunner(20, 20);
  TCRunAndGunTracker* tracker = Tracker(gunner);
  // No update runs in this test, so what the search needs is set by hand: the bolt for its range
  // of 10, the run-and-gun skill for its settings, and the count.
  tracker->appearanceSkill = Bolt(gunner);
  tracker->SetRunAndGunSkill(Gun(gunner));
  tracker->enableCount = 1;
  TCharacterE* far = Place(30, 20);    // 5 m
  TCharacterE* near = Place(20, 26);   // 3 m
  TCharacterE* twin = Place(14, 20);   // 3 m, listed after near
  TCharacterE* dead = Place(21, 21);   // close but without life
  TCharacterE* beyond = Place(50, 20); // 15 m: out of range
  dead->lifeTracker.life = 0.0f;
  // The unfit ones are listed first, and dead, about 0.7 m away, is the closest of all. Taking the
  // first entry or the plain nearest would therefore fail.
  for (TCharacterE* c : {beyond, dead, far, near, twin}) Partner(gunner, c);
  TMoveTarget chosen;
  TEVector3 aim;
  ASSERT_EQ(tracker->FindBestTarget(&chosen, &aim), 0);
  EXPECT_EQ(chosen.entity.Get(), near) << "nearest wins; the first of equals";

  // With a priority set: exactly at the maximum range scores 0, excluded.
  TTargetPrioritySet priorities;
  settings->targetPriorities.target = &priorities;
  TCharacterE* edge = Place(40, 20);  // 10 m
  // Leaves edge as the only candidate, so its exclusion shows as a failed search.
  gunner->interactionManager.partners.clear();
  Partner(gunner, edge);
  EXPECT_EQ(tracker->FindBestTarget(&chosen, &aim), -1);
  Partner(gunner, far);
  // At 5 m, half the range, far scores above 0 and is chosen although edge is listed before it.
  ASSERT_EQ(tracker->FindBestTarget(&chosen, &aim), 0);
  EXPECT_EQ(chosen.entity.Get(), far);
  // The set is a local while the settings belong to the fixture, so the link is taken off before
  // the set goes away.
  settings->targetPriorities.target = nullptr;

  // The own attack target comes first, even out of range (then nothing).
  gunner->currentTarget = far;
  ASSERT_EQ(tracker->FindBestTarget(&chosen, &aim), 0);
  EXPECT_EQ(chosen.entity.Get(), far);
  gunner->currentTarget = beyond;
  // far is still a partner within range, yet the search does not fall back on it when the attack
  // target is too distant.
  EXPECT_EQ(tracker->FindBestTarget(&chosen, &aim), -1);
  // The earlier choice is emptied on failure, so a caller does not go on with far.
  EXPECT_EQ(chosen.entity.Get(), nullptr);
  EXPECT_FALSE(tracker->GetAimPoint(&aim)) << "cleared by the failed choice";
  gunner->currentTarget = nullptr;

  // Without a run-and-gun skill no test is built: only the attack target.
  tracker->SetRunAndGunSkill(nullptr);
  EXPECT_EQ(tracker->FindBestTarget(&chosen, &aim), -1);
}

// The burst count sets the bolts of one volley, with one as the least: 0 and -3 still fire a
// single bolt.
TEST_F(RunAndGun, VolleyBurstAndLaunchPoint) {
  FakeMinion* minion = Gunner<FakeMinion>(20, 20);
  TCharacterE* enemy = Place(28, 20);
  Partner(minion, enemy);
  TCRunAndGunTracker* tracker = Tracker(minion);
  struct Case {
    int32_t burst, bolts;
  } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}};
  for (const Case& c : cases) {
    settings->burstCount = c.burst;
    uses.clear();
    // Stops at the first update that fires, so the list holds one volley. After an earlier case
    // the tracker first has to renew its aim, which is why one update may not do.
    for (int i = 0; i < 4 && uses.empty(); ++i) minion->UpdateRunAndGun(100000);
    EXPECT_EQ(tracker->state, TCRunAndGunTracker::kFired);
    ASSERT_EQ(static_cast<int32_t>(uses.size()), c.bolts) << "burst " << c.burst;
    EXPECT_NEAR(uses[0].launchPoint.y, minion->worldTransform.position.y + 0.6f, 1e-5f) << "a minion: 0.6 up";
  }
  // Only when boosted: a minion that is not boosted never fires.
  settings->onlyWhenBoosted = 1;
  uses.clear();
  // Four updates were enough for each case above, so an empty list means the volley was refused
  // and not just late.
  for (int i = 0; i < 4; ++i) minion->UpdateRunAndGun(100000);
  EXPECT_TRUE(uses.empty());
}

// An action of the class the run-and-gun holds its fire for.
template <uint32_t ClassId>
class RunAndGunHeldAction : public TActionEntity {
 public:
  static constexpr uint32_t kClassId = ClassId;
  uint32_t GetClassId() const override { return ClassId; }
  // The base class is asked as well, so the object still passes as a TActionEntity. Each template
  // argument gives a class with its own id.
  bool IsKindOf(uint32_t id) const override { return id == ClassId || TActionEntity::IsKindOf(id); }
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return true; }
  int32_t Start(const int64_t*) override { return 0; }
  void Stop(const int64_t*) override {}
  bool Update(const int64_t*, const int64_t*) override { return true; }
  void BindToCharacter(TCharacterE*) override {}
  void End() override {}
};

// Each condition is set alone and undone before the next, so a refusal can only come from the one
// under test.
TEST_F(RunAndGun, CanFireRefusesForManaLocksDeathAttachmentAndHeldActions) {
  TCharacterE* gunner = Gunner(20, 20);
  TCRunAndGunS* gun = Gun(gunner);
  TSkillUseRequest empty;
  InitSkillUseRequest(&empty);
  const char* message = nullptr;
  // The starting point: with nothing in the way the skill may fire, and the message stays null.
  EXPECT_EQ(gun->CanFire(empty, &message), 0);
  EXPECT_EQ(message, nullptr);

  // Mana equal to the cost fires; one point short does not.
  settings->mana = 10;
  gunner->mana = 10.0f;
  EXPECT_EQ(gun->CanFire(empty, &message), 0);
  gunner->mana = 9.0f;
  EXPECT_EQ(gun->CanFire(empty, &message), -1);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message, "Out of mana!");
  // Back to no cost, or the 9 mana left on the gunner would refuse every check that follows.
  settings->mana = 0;

  gun->blockLockCount = 1;
  // The message is optional: from here on null is passed, and a refusal must cope with that.
  EXPECT_EQ(gun->CanFire(empty, nullptr), -1) << "block lock";
  gun->blockLockCount = 0;
  gunner->stateFlags |= TCharacterE::kStateAttached;
  EXPECT_EQ(gun->CanFire(empty, nullptr), -1) << "attached";
  gunner->stateFlags &= ~TCharacterE::kStateAttached;
  gunner->dead = 1;
  EXPECT_EQ(gun->CanFire(empty, nullptr), -1) << "dead";
  gunner->dead = 0;
  // Confirms that the conditions above are really undone before the held actions are tried.
  ASSERT_EQ(gun->CanFire(empty, nullptr), 0);

  struct Held {
    TERef action;
    int32_t expected;
    const char* what;
  } held[] = {{TERef(), 0, "none"},
              {TERef(), -1, "interrupt"},
              {TERef(), -1, "jump"},
              {TERef(), -1, "tunnel"},
              {TERef(), 0, "another action"}};
  // The indexes must match the rows of the table, which hold an empty reference until here. Row 0
  // stays empty for the case without an action.
  held[1].action.Adopt(new RunAndGunHeldAction<0x46440e>);
  held[2].action.Adopt(new RunAndGunHeldAction<0x464429>);
  held[3].action.Adopt(new RunAndGunHeldAction<0x46bc55>);
  held[4].action.Adopt(new RunAndGunHeldAction<0x464410>);
  for (Held& h : held) {
    // The action is only put in place, not started, so its class is all that CanFire has to go by.
    gunner->actionControl.current = h.action.Get();
    EXPECT_EQ(gun->CanFire(empty, nullptr), h.expected) << h.what;
  }
  // The held actions are locals, so the control lets go of the last one before they are released.
  gunner->actionControl.current = nullptr;

  EXPECT_EQ(TCRunAndGunS().CanFire(empty, &message), -1) << "unbound";
  ClearSkillUseRequest(&empty);
}

// Movement is read from two sources, the motion mode and the mixer's state, and the pair must come
// down to a single flag. Heading alone counts as moving, for example, but heading under a motion
// override counts as turning.
TEST_F(RunAndGun, UseRestrictionsFollowTheMovementState) {
  TCharacterE* gunner = Gunner(20, 20);
  TCRunAndGunS* gun = Gun(gunner);
  TSkillUseRequest empty;
  InitSkillUseRequest(&empty);
  struct Case {
    int32_t mode, animated;
    int32_t deciding;  // the flag that decides
  } cases[] = {
      {kMotionNone, TCharacterMixer::kIdle, kAllowedWhileStationary},
      {kMotionBlocked, TCharacterMixer::kIdle, kAllowedWhileStationary},
      {kMotionTrack, TCharacterMixer::kIdle, kAllowedWhileMoving},
      {kMotionHeading, TCharacterMixer::kIdle, kAllowedWhileMoving},
      {kMotionNone, TCharacterMixer::kMoving, kAllowedWhileMoving},
      {kMotionNone, TCharacterMixer::kTurning, kAllowedWhileTurning},
      {kMotionHeading, TCharacterMixer::kMotionOverride, kAllowedWhileTurning},  // a turn animation
      {kMotionSkid, TCharacterMixer::kIdle, kAllowedWhileSkidding},
      {kMotionNone, TCharacterMixer::kSkidding, kAllowedWhileSkidding},
  };
  for (const Case& c : cases) {
    gunner->motion.mode = c.mode;
    gunner->mixer.motionState = c.animated;
    EXPECT_EQ(MovementRestrictionOf(gunner), c.deciding) << "mode " << c.mode << ", mixer " << c.animated;
    // Clears one flag at a time with the others set. Only the deciding flag may cause a refusal,
    // so a state that also looked at a second flag would fail here.
    for (int32_t cleared = 0; cleared < 4; ++cleared) {
      for (uint8_t& flag : settings->allowedWhile) flag = 1;
      settings->allowedWhile[cleared] = 0;
      EXPECT_EQ(gun->CanFire(empty, nullptr), cleared == c.deciding ? -1 : 0)
          << "mode " << c.mode << ", mixer " << c.animated << ", flag " << cleared << " cleared";
    }
  }
  // Puts the gunner back to standing idle before the fixture takes it down.
  gunner->motion.mode = kMotionNone;
  gunner->mixer.motionState = TCharacterMixer::kIdle;
  ClearSkillUseRequest(&empty);
}

TEST_F(RunAndGun, AMinionNotAllowedWhileStationaryFiresOnlyOnceItMoves) {
  TCharacterE* gunner = Gunner(20, 20);
  TCharacterE* enemy = Place(28, 20);
  Partner(gunner, enemy);
  settings->allowedWhile[0] = 0;  // the stored default
  TCRunAndGunTracker* tracker = Tracker(gunner);
  // Four updates are enough for two volleys when firing is allowed, so no use at all means the
  // gunner was held back.
  for (int i = 0; i < 4; ++i) gunner->UpdateRunAndGun(100000);
  EXPECT_EQ(UsesOf(Bolt(gunner)), 0) << "standing still";
  EXPECT_EQ(tracker->enableCount, 0);
  // Only the mode changes; the gunner stays on its cell, so the enemy remains at the same
  // distance.
  gunner->motion.mode = kMotionTrack;
  for (int i = 0; i < 4; ++i) gunner->UpdateRunAndGun(100000);
  EXPECT_GT(UsesOf(Bolt(gunner)), 0) << "moving";
  gunner->motion.mode = kMotionNone;
}

// An aim is inside when the cosine of its angle to the pose's forward is at least the stored
// cosine. For 10 degrees that is about 0.985: the aim (1, 0, 10) gives 0.995 and passes, (7, 0, 7)
// gives 0.707 and fails.
TEST(RunAndGunCone, TheCosineOfTheDeviationDecides) {
  // Forward is +z from a pose at the origin.
  TKZHookUpPose pose;
  TCRunAndGunSR cone;
  struct Case {
    float angle;
    TEVector3 aim;
    bool inside;
  } cases[] = {
      {10.0f, {0.0f, 0.0f, 10.0f}, true},
      {10.0f, {7.0f, 0.0f, 7.0f}, false},  // 45 degrees, far along the axis
      {10.0f, {1.0f, 0.0f, 10.0f}, true},  // 5.7 degrees
      {10.0f, {0.0f, 0.0f, -10.0f}, false},
      {180.0f, {0.0f, 0.0f, -10.0f}, true},
      {180.0f, {-3.0f, 4.0f, -0.5f}, true},
      {0.0f, {0.0f, 0.0f, 2.0f}, true},
      {0.0f, {0.2f, 0.0f, 20.0f}, false},
      {0.0f, {0.0f, 0.0f, 0.0f}, true},  // on the hook-up itself: straight ahead
  };
  for (const Case& c : cases) {
    // Turns the degrees into the cosine used below: 180 gives -1, which lets every direction in,
    // and 0 gives 1, which leaves only straight ahead.
    cone.SetMaxDeviationAngle(c.angle);
    EXPECT_EQ(IsWithinFiringCone(pose, c.aim, cone.restrictionCosine), c.inside)
        << c.angle << " deg, aim " << c.aim.x << " " << c.aim.y << " " << c.aim.z;
  }
  // A turned pose: forward along +x.
  QuaternionFromEuler(&pose.rotation, 0.0f, 1.5707964f, 0.0f);
  // The pose is moved as well as turned, so the aim must be taken relative to it: (15, 0, 5) is
  // then 10 along +x, while (5, 0, 15) lies 90 degrees off.
  pose.position = {5.0f, 0.0f, 5.0f};
  cone.SetMaxDeviationAngle(10.0f);
  EXPECT_TRUE(IsWithinFiringCone(pose, {15.0f, 0.0f, 5.0f}, cone.restrictionCosine));
  EXPECT_FALSE(IsWithinFiringCone(pose, {5.0f, 0.0f, 15.0f}, cone.restrictionCosine));
}

TEST(RunAndGunAim, ClampAimAnglesKeepsEachAngleInItsOwnRange) {
  // The two ranges differ at both ends, so mixing up pitch and yaw would change the results. In
  // the last case a yaw of -0.6 stays, but against the pitch range it would become -0.2.
  TBoneConstraints limits;
  limits.minYaw = -1.0f;
  limits.maxYaw = 0.5f;
  limits.minPitch = -0.2f;
  limits.maxPitch = 0.3f;
  struct Case {
    float pitch, yaw, wantPitch, wantYaw;
  } cases[] = {{0.1f, 0.1f, 0.1f, 0.1f}, {0.9f, 0.9f, 0.3f, 0.5f}, {-0.9f, -2.0f, -0.2f, -1.0f},
               {0.4f, -0.6f, 0.3f, -0.6f}};
  for (const Case& c : cases) {
    float pitch = c.pitch, yaw = c.yaw;
    // Both angles are changed in place, so they are copied out of the const case first.
    ClampAimAngles(limits, &pitch, &yaw);
    EXPECT_FLOAT_EQ(pitch, c.wantPitch) << c.pitch << " " << c.yaw;
    EXPECT_FLOAT_EQ(yaw, c.wantYaw) << c.pitch << " " << c.yaw;
  }
}

// The aim deformation is taken from the character resource the skill is
// resolved against, by its index, and let go with the links.
TEST(RunAndGunLinks, TheDeformationFollowsTheOwningCharacterResource) {
  TCharacterR kind;
  TERef other, aim;
  TECreateObject<TAimAtConfiguration>(other);
  TECreateObject<TAimAtConfiguration>(aim);
  // The wanted configuration is the second one, so a lookup that ignored the index and took the
  // first would be noticed.
  kind.deformationConfigs.Add(other.Get());
  kind.deformationConfigs.Add(aim.Get());
  TCRunAndGunSR settings;
  settings.deformation.index = 1;
  // The settings hold only an index until this call; the resource passed here is where it is
  // looked up, and is remembered as the owner.
  settings.ResolveLinks(&kind, nullptr);
  EXPECT_EQ(settings.deformation.GetConfiguration(), aim.Get());
  EXPECT_EQ(settings.deformation.owner, &kind);
  settings.ReleaseLinks();
  EXPECT_EQ(settings.deformation.owner, nullptr);
  // The list is emptied while other and aim still hold the configurations: both are declared after
  // kind and so are released before it.
  kind.deformationConfigs.SetCount(0);
}

}  // namespace
