// Deformations: the weight encoding and its fades, targets, the turning per
// update, the shares of a turn between bones, and the constraint lookups of
// the configurations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"

using namespace mixertest;

namespace {

// Checks how a deformation fades, picks its angles and bends bones. Tests that need a character
// build a Rig, add configurations and bind the model before poses are read. Update advances the
// signed weight and leaves the elapsed time in pendingElapsed; the next ApplyToBone spends that
// time on one turn of currentYaw and currentPitch, then rotates the bone by its share. Many tests
// set the weight, the pending time or the angles by hand to enter this chain at one step. The last
// two cover the choice of constraint entry and entity targets.
class CharacterDeformations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
  static float YawOf(const TEMatrix4x4& m) {
    TEQuaternion q;
    QuaternionFromMatrix(&q, m);
    // A pure turn by a about y has the quaternion (0, sin(a/2), 0, cos(a/2)), so twice the
    // arctangent of y over w gives a back.
    return 2.0f * std::atan2(q.y, q.w);
  }
};

TEST_F(CharacterDeformations, WeightsFadeInAndOutInSteps) {
  Rig rig;
  TDeformationConfiguration* look = rig.AddConfiguration<TLookAtConfiguration>(1.0f, {{kHead, 1.0f}});
  look->fadeIn = 0.5f;
  look->fadeOut = 0.5f;
  TERef held = Rig::MakeDeformation(look, &rig.character);
  TDeformation* d = held.As<TDeformation>();
  TCMixerUpdate update;
  // Elapsed time is in microseconds: 100000 is 0.1 s, a fifth of the 0.5 s fade, so each step of a
  // running fade moves the weight by 0.2.
  d->Update(update, 100000);
  EXPECT_EQ(d->weight, 0.0f) << "no target: no fade";
  d->SetTarget({1.0f, 0.0f, 1.0f});
  for (float expected : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}) {
    d->Update(update, 100000);
    EXPECT_NEAR(d->weight, expected, 1e-5f);
  }
  // The latest time replaces the earlier ones: with no bone turned in between, seven updates leave
  // 100000 and not 700000.
  EXPECT_EQ(d->pendingElapsed, 100000);

  d->weight = 0.6f;
  d->SetTarget({std::numeric_limits<float>::infinity(), 0.0f, 0.0f});
  EXPECT_EQ(d->targetMode, TDeformation::kTargetNone) << "an infinite coordinate switches off";
  // The sign gives the direction of the fade and the magnitude its level, so switching off at 0.6
  // goes on from there without a jump.
  EXPECT_EQ(d->weight, -0.6f);
  d->currentYaw = 0.7f;
  for (float expected : {-0.4f, -0.2f}) {
    d->Update(update, 100000);
    EXPECT_NEAR(d->weight, expected, 1e-5f);
  }
  // The third step takes -0.2 to 0, which ends the fade: the weight becomes the finished mark and
  // the leftover yaw is cleared.
  d->Update(update, 100000);
  EXPECT_EQ(d->weight, TDeformation::kFinished);
  EXPECT_EQ(d->currentYaw, 0.0f);
  d->Update(update, 100000);
  EXPECT_EQ(d->weight, TDeformation::kFinished) << "finished stays";

  // Fade times of 0 act at once.
  look->fadeIn = 0.0f;
  d->SetTarget({1.0f, 0.0f, 1.0f});
  EXPECT_EQ(d->weight, 0.0f) << "switched on from finished: from 0";
  d->Update(update, 1);
  EXPECT_EQ(d->weight, 1.0f);
  look->fadeOut = 0.0f;
  d->SwitchWeightOff();
  d->Update(update, 1);
  EXPECT_EQ(d->weight, TDeformation::kFinished);
}

TEST_F(CharacterDeformations, SwitchingOnResumesFromTheCurrentLevel) {
  // Each row gives a weight and what switching on or off makes of it. A fade-out at -0.3 turns
  // round to 0.3; -1 has lost no level yet and returns to 1; -2 has none left and starts at 0.
  // Switching off leaves negative weights alone, so a second call does not restart the fade.
  struct Case {
    float from, on, off;
  } cases[] = {{-1.0f, 1.0f, -1.0f},
               {-2.0f, 0.0f, -2.0f},
               {-0.3f, 0.3f, -0.3f},
               {0.0f, 0.0f, 0.0f},
               {0.4f, 0.4f, -0.4f}};
  for (const Case& c : cases) {
    TDeformation d;
    d.weight = c.from;
    d.SwitchWeightOn();
    EXPECT_EQ(d.weight, c.on) << c.from;
    d.weight = c.from;
    d.SwitchWeightOff();
    EXPECT_EQ(d.weight, c.off) << c.from;
  }
  TDeformation inactive;
  inactive.weight = -1.0f;
  // Without Activate the target mode is stored but the weight is not switched on, which would have
  // made 1 of the -1.
  inactive.SetTargetDirection({0.0f, 0.0f, 1.0f});
  EXPECT_EQ(inactive.targetMode, TDeformation::kTargetDirection);
  EXPECT_EQ(inactive.weight, -1.0f) << "inactive: the weight stays";
  EXPECT_EQ(inactive.ApplyToBone(0, nullptr), -1);
}

TEST_F(CharacterDeformations, TargetAnglesFollowTheDirection) {
  // Yaw is measured from +z towards +x, and a target above gives a negative pitch: (0, 1, 1) rises
  // as far as it reaches, hence -pi/4. In the third row the height of 0.000005 would give a pitch
  // outside the tolerance of 0.000001, yet 0 is expected, so tiny angles are flattened.
  struct Case {
    TEVector3 v;
    float pitch, yaw;
  } cases[] = {{{0.0f, 0.0f, -1.0f}, 0.0f, kPi},
               {{1.0f, 0.0f, 0.0f}, 0.0f, kHalfPi},
               {{0.0f, 0.000005f, 1.0f}, 0.0f, 0.0f},
               {{0.0f, 1.0f, 1.0f}, -kPi / 4.0f, 0.0f}};
  for (const Case& c : cases) {
    float pitch, yaw;
    DeformationAngles(c.v, &pitch, &yaw);
    EXPECT_NEAR(pitch, c.pitch, 1e-6f);
    EXPECT_NEAR(yaw, c.yaw, 1e-6f);
  }

  // A point straight behind the eye (the neck, 0.4 up in the rest pose).
  Rig rig;
  TDeformationConfiguration* look =
      rig.AddConfiguration<TLookAtConfiguration>(1.0f, {{kNeck, 1.0f}, {kHead, 1.0f}});
  ASSERT_EQ(rig.Bind(), 0);
  TERef held = Rig::MakeDeformation(look, &rig.character);
  TDeformation* d = held.As<TDeformation>();
  TEVector3 eye;
  // Root, Back_Low, Back_High and Neck each add 0.1, so the eye is at 0.4; the head, listed as
  // well, would give 0.5.
  d->GetEyePosition(&eye);
  EXPECT_NEAR(eye.y, 0.4f, 1e-5f);
  rig.character.worldTransform.position = {0.0f, 1.0f, 0.0f};
  d->GetEyePosition(&eye);
  EXPECT_NEAR(eye.y, 1.4f, 1e-5f) << "in world space";
  d->SetTarget({0.0f, 1.4f, -5.0f});
  // Set after SetTarget, which may change the weight. Below 1 the turn is not limited, and
  // pendingElapsed takes the place of an Update to allow one turn.
  d->weight = 0.5f;
  d->pendingElapsed = 100000;
  TEMatrix4x4 m = IdentityMatrix();
  EXPECT_EQ(d->ApplyToBone(kNeck, &m), 0);
  EXPECT_NEAR(d->currentYaw, kPi, 1e-5f) << "below full weight the angles are taken at once";
  EXPECT_NEAR(d->currentPitch, 0.0f, 1e-6f);
  EXPECT_EQ(d->pendingElapsed, -1) << "turned once";
}

TEST_F(CharacterDeformations, CrossFadeLimitsTheTurnPerUpdate) {
  // A positive crossFade is the time in seconds for a turn by pi: with 1.0, 0.1 s allows 0.1 * pi,
  // about 0.314 of the wanted 1. Zero or a negative value sets no limit, and the target is reached
  // in one update.
  struct Case {
    float crossFade;
    float yawAfterOne;
  } cases[] = {{1.0f, 0.1f * kPi}, {0.0f, 1.0f}, {-1.0f, 1.0f}};
  for (const Case& c : cases) {
    Rig rig;
    TDeformationConfiguration* aim = rig.AddConfiguration<TAimAtConfiguration>(3.0f, {{kHead, 2.0f}});
    aim->crossFade = c.crossFade;
    ASSERT_EQ(rig.Bind(), 0);
    TERef held = Rig::MakeDeformation(aim, &rig.character);
    TDeformation* d = held.As<TDeformation>();
    d->targetMode = TDeformation::kTargetAngles;
    d->targetPoint = {-1.0f, 1.0f, 0.0f};  // pitch -1, yaw 1
    d->weight = 1.0f;
    TCMixerUpdate update;
    d->Update(update, 100000);
    TEMatrix4x4 m = IdentityMatrix();
    EXPECT_EQ(d->ApplyToBone(kHead, &m), 0);
    EXPECT_NEAR(d->currentYaw, c.yawAfterOne, 1e-5f) << c.crossFade;
    EXPECT_NEAR(d->currentPitch, -c.yawAfterOne, 1e-5f) << c.crossFade;
    // No Update came in between, so the pending time is already spent; a second turn would have
    // brought the first row to 0.2 * pi.
    m = IdentityMatrix();
    EXPECT_EQ(d->ApplyToBone(kHead, &m), 0);
    EXPECT_NEAR(d->currentYaw, c.yawAfterOne, 1e-5f) << "once per update";
  }
}

TEST_F(CharacterDeformations, TurnRatesLimitEachAxisOnItsOwn) {
  // Rates are in radians per second: 2 and 4 give 0.2 and -0.4 in 0.1 s. A rate of 0 holds its
  // axis still, while a negative one falls back to the speed from crossFade. At 20 the step of 2
  // is longer than the way to go, so the pitch stops at -1.
  struct Case {
    float yawRate, pitchRate;
    float yawAfterOne, pitchAfterOne;  // after 0.1 s towards yaw 1, pitch -1
  } cases[] = {{2.0f, 4.0f, 0.2f, -0.4f}, {0.0f, -1.0f, 0.0f, -0.1f * kPi}, {-1.0f, 20.0f, 0.1f * kPi, -1.0f}};
  for (const Case& c : cases) {
    Rig rig;
    TDeformationConfiguration* aim = rig.AddConfiguration<TAimAtConfiguration>(3.0f, {{kHead, 2.0f}});
    aim->crossFade = 1.0f;
    ASSERT_EQ(rig.Bind(), 0);
    TERef held = Rig::MakeDeformation(aim, &rig.character);
    TDeformation* d = held.As<TDeformation>();
    d->yawRate = c.yawRate;
    d->pitchRate = c.pitchRate;
    d->targetMode = TDeformation::kTargetAngles;
    d->targetPoint = {-1.0f, 1.0f, 0.0f};  // pitch -1, yaw 1
    d->weight = 1.0f;
    TCMixerUpdate update;
    d->Update(update, 100000);
    TEMatrix4x4 m = IdentityMatrix();
    d->ApplyToBone(kHead, &m);
    EXPECT_NEAR(d->currentYaw, c.yawAfterOne, 1e-5f) << c.yawRate;
    EXPECT_NEAR(d->currentPitch, c.pitchAfterOne, 1e-5f) << c.pitchRate;
  }
}

TEST_F(CharacterDeformations, BonesShareATurnByTheirLimits) {
  Rig rig;
  TDeformationConfiguration* look =
      rig.AddConfiguration<TLookAtConfiguration>(1.0f, {{kNeck, 0.5f}, {kHead, 1.5f}});
  ASSERT_EQ(rig.Bind(), 0);
  TERef held = Rig::MakeDeformation(look, &rig.character);
  TDeformation* d = held.As<TDeformation>();
  d->weight = 1.0f;
  d->currentYaw = 1.0f;
  // The limits add up to 2, so the neck takes 0.5 / 2 and the head 1.5 / 2 of the yaw of 1.
  struct Case {
    int32_t frame;
    float yaw;
  } cases[] = {{kNeck, 0.25f}, {kHead, 0.75f}};
  for (const Case& c : cases) {
    TEMatrix4x4 m = Translation(1.0f, 2.0f, 3.0f);
    ASSERT_EQ(d->ApplyToBone(c.frame, &m), 0);
    EXPECT_NEAR(YawOf(m), c.yaw, 1e-5f);
    EXPECT_EQ(m.m[3][1], 2.0f) << "the translation stays";
  }
  // Half the weight halves the share; a negative yaw shares by the minima.
  d->weight = -0.5f;
  // The minima are -0.5 and -1.5, so the head's part is again 0.75; times the level of 0.5, the
  // yaw of -1 becomes -0.375.
  d->currentYaw = -1.0f;
  TEMatrix4x4 m = IdentityMatrix();
  ASSERT_EQ(d->ApplyToBone(kHead, &m), 0);
  EXPECT_NEAR(YawOf(m), -0.375f, 1e-5f);
  // A share beyond the bone's limit is clamped.
  d->weight = 1.0f;
  // The neck's quarter of 4 is 1, twice its limit of 0.5.
  d->currentYaw = 4.0f;
  m = IdentityMatrix();
  ASSERT_EQ(d->ApplyToBone(kNeck, &m), 0);
  EXPECT_NEAR(YawOf(m), 0.5f, 1e-5f);

  // Not applicable, or not this deformation's bone: nothing moves.
  const TEMatrix4x4 untouched = Translation(1.0f, 2.0f, 3.0f);
  // -5 means that the deformation has no usable limits for the bone, whether the model has it
  // (Back_Low) or not; -1 means that the weight leaves nothing to apply.
  struct Refusal {
    int32_t frame;
    float weight;
    int32_t result;
  } refusals[] = {
      {kBackLow, 1.0f, -5}, {99, 1.0f, -5}, {-1, 1.0f, -5}, {kHead, 0.0f, -1}, {kHead, -2.0f, -1}};
  for (const Refusal& r : refusals) {
    d->weight = r.weight;
    m = untouched;
    EXPECT_EQ(d->ApplyToBone(r.frame, &m), r.result) << r.frame;
    EXPECT_EQ(std::memcmp(&m, &untouched, sizeof m), 0) << r.frame;
  }
}

TEST_F(CharacterDeformations, ABoneNumberPastTheModelMovesNothing) {
  Rig rig;
  TDeformationConfiguration* look =
      rig.AddConfiguration<TLookAtConfiguration>(1.0f, {{500, 1.0f}, {kHead, 1.0f}});
  ASSERT_EQ(rig.Bind(), 0);
  EXPECT_FALSE(rig.character.mixer.deformableBones.Test(500));
  TERef held = Rig::MakeDeformation(look, &rig.character);
  TDeformation* d = held.As<TDeformation>();
  d->weight = 1.0f;
  d->currentYaw = 1.0f;
  TEMatrix4x4 m = IdentityMatrix();
  EXPECT_EQ(d->ApplyToBone(500, &m), -5);
  EXPECT_TRUE(IsIdentity(m));
  // The sum is 1 + 1 with the entry for bone 500, so the head gets half of the yaw and the other
  // half goes to no bone.
  EXPECT_EQ(d->ApplyToBone(kHead, &m), 0);
  EXPECT_NEAR(YawOf(m), 0.5f, 1e-5f) << "the bone past the model still counts in the sums";
}

TEST_F(CharacterDeformations, ConstraintsFitModelsWhoseFramesLeadTheCharactersFrames) {
  Rig rig;
  TDeformationConfiguration* look = rig.AddConfiguration<TLookAtConfiguration>(1.0f, {{kHead, 1.0f}});
  // A smaller model whose frames match the body's first six.
  TERef smallHeld, largeHeld;
  smallHeld.Adopt(new TREModelResource);
  largeHeld.Adopt(new TREModelResource);
  auto* small = smallHeld.As<TREModelResource>();
  auto* large = largeHeld.As<TREModelResource>();
  BuildFrames(&small->frameSet,
              {{"Root", -1}, {"MOTION", -1}, {"Back_Low", 0}, {"Back_High", 2}, {"Neck", 3}, {"Head", 4}});
  BuildPlainSkeleton(&large->frameSet);
  BuildFrames(&large->frameSet, {{"Tail", 0}});
  ASSERT_EQ(rig.manager.RegisterResource(small, "[SYSTEM]SMALL\\2", 2), S_OK);
  ASSERT_EQ(rig.manager.RegisterResource(large, "[SYSTEM]LARGE\\3", 3), S_OK);
  auto* entry = static_cast<TDeformationConstraints*>(look->constraints.GetItem(0));
  // The link looks up its target by name when it is attached, so the new name is set between
  // Detach and Attach, and both models have to be registered first.
  auto retarget = [&](const char* name) {
    entry->model.Detach();
    entry->model.SetTargetByName(name);
    entry->model.Attach(entry, &rig.manager, nullptr);
  };
  EXPECT_EQ(look->GetConstraintsFor(&rig.character), entry) << "the body itself";
  retarget("[SYSTEM]SMALL\\2");
  ASSERT_EQ(entry->GetModel(), small);
  EXPECT_EQ(look->GetConstraintsFor(&rig.character), entry) << "fewer frames, all matching";
  retarget("[SYSTEM]LARGE\\3");
  ASSERT_EQ(entry->GetModel(), large);
  EXPECT_EQ(look->GetConstraintsFor(&rig.character), nullptr) << "one frame more";
  // The head now hangs on Back_High instead of Neck, while the frame count and the names still
  // match.
  small->frameSet.GetFrame(5).parent = 3;
  retarget("[SYSTEM]SMALL\\2");
  EXPECT_EQ(look->GetConstraintsFor(&rig.character), nullptr) << "a parent differs";

  EXPECT_EQ(look->GetConstraintsFor(nullptr), nullptr) << "no default entry";
  look->defaultConstraints = entry;
  EXPECT_EQ(look->GetConstraintsFor(nullptr), entry);
  TCharacterE unbound;
  // The default serves a null character only; this one exists but has no model, so it gets nothing
  // although the default is set.
  EXPECT_EQ(look->GetConstraintsFor(&unbound), nullptr) << "no resource, no model";

  // Frames of the character's model map into the entry's model by matrix
  // index; the entry's own frames by identity.
  retarget("[SYSTEM]BODY\\1");
  EXPECT_EQ(entry->FrameIndexInModel(&rig.model->frameSet.GetFrame(kHead)), kHead);
  EXPECT_EQ(entry->FrameIndexInModel(&small->frameSet.GetFrame(kNeck)), kNeck);
  EXPECT_EQ(entry->FrameIndexInModel(&large->frameSet.GetFrame(20)), -1) << "no frame of matrix index 20";
  EXPECT_EQ(entry->FrameIndexInModel(nullptr), -1);
  look->defaultConstraints = nullptr;
}

TEST_F(CharacterDeformations, AnEntityTargetFollowsItsBoneWhileItIsActive) {
  Rig rig, other;
  TDeformationConfiguration* look = rig.AddConfiguration<TLookAtConfiguration>(1.0f, {{kNeck, 1.0f}});
  ASSERT_EQ(rig.Bind(), 0);
  ASSERT_EQ(other.Bind(), 0);
  other.character.worldTransform.position = {5.0f, 0.0f, 0.0f};
  other.character.flags |= TKZEntity::kFlagActive;
  TERef held = Rig::MakeDeformation(look, &rig.character);
  TDeformation* d = held.As<TDeformation>();
  d->targetMode = TDeformation::kTargetEntity;
  d->targetEntity = &other.character;
  // This is a pose index, not a slot of the mixer's bone table, where the head is 19.
  d->targetBone = kHead;
  d->weight = 0.5f;
  d->pendingElapsed = 1;
  TEMatrix4x4 m = IdentityMatrix();
  // The target becomes (5, 0.5, 0) and the eye is 0.4 up, so the direction (5, 0.1, 0) gives a
  // quarter turn and a slight upward pitch.
  ASSERT_EQ(d->ApplyToBone(kNeck, &m), 0);
  EXPECT_NEAR(d->targetPoint.x, 5.0f, 1e-5f) << "the entity's position";
  EXPECT_NEAR(d->targetPoint.y, 0.5f, 1e-5f) << "plus its head";
  EXPECT_NEAR(d->currentYaw, kHalfPi, 1e-5f);
  EXPECT_NEAR(d->currentPitch, std::atan2(-0.1f, 5.0f), 1e-4f);

  other.character.flags &= ~TKZEntity::kFlagActive;
  // Following the entity to here would turn the yaw to -pi/2. The pending time has to be set again
  // below, because the first call spent it.
  other.character.worldTransform.position = {-5.0f, 0.0f, 0.0f};
  d->pendingElapsed = 1;
  ASSERT_EQ(d->ApplyToBone(kNeck, &m), 0);
  EXPECT_EQ(d->targetEntity.Get(), nullptr) << "an inactive entity is let go";
  EXPECT_NEAR(d->targetPoint.x, 5.0f, 1e-5f) << "the last point stays";
  EXPECT_NEAR(d->currentYaw, kHalfPi, 1e-5f);
}

}  // namespace
