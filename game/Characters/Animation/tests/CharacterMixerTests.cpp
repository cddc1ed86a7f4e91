// The character mixer: the bone table of both naming schemes, the lazy pose
// with its motion bone and pose source, the lock-step evaluation of unread
// poses, and the deformation lists.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/FootprintCollider.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "platform/FacialAnimation.h"

using namespace mixertest;

namespace {

// Checks the character mixer from binding a model to reading the finished pose. SetModel builds
// the bone table, the rest pose and the lists derived from the resource, so the tests fill the
// resource before they bind. DeferPose only records a tick; a later read such as GetBoneMatrix has
// the owner bring the pose up to date, while UpdatePose evaluates at once. Deformations, a pose
// source and the root rotation shape the pose during evaluation. Other tests cover Reset,
// ChangeModel, the turn animations, the face mixer and the preview accessors, which climb to the
// root character.
class CharacterMixerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
  }
};

// An avatar's resource answers as the avatar resource class.
class CharacterMixerAvatarResource : public TCharacterR {
  // Nothing but the class information differs from TCharacterR, so the choice of bone names can
  // only depend on the class.
  TE_CLASS_INFO(CharacterMixerAvatarResource, TCharacterR, 0x46401c)
};

TEST_F(CharacterMixerTest, TheBoneTableFollowsTheNamingSchemeOfTheResource) {
  TERef modelHeld;
  modelHeld.Adopt(new TREModelResource);
  auto* model = modelHeld.As<TREModelResource>();
  // Avatar names, plus three bones only other skeletons name: avatars never
  // look them up.
  BuildFrames(&model->frameSet, {{"HIPS", -1},
                                 {"MOTION", 0},
                                 {"spine1", 0},
                                 {"spine2", 2},
                                 {"neck", 3},
                                 {"head", 4},
                                 {"left", 0},
                                 {"right", 0},
                                 {"R_hand_item", 5},
                                 {"L_hand_item", 5},
                                 {"Head_item", 5},
                                 {"shield_item", 5},
                                 {"bow_item", 5},
                                 {"Forward", 0},
                                 {"leftUpLeg", 0},
                                 {"rightUpLeg", 0}});
  CharacterMixerAvatarResource avatarCharacterMixer;
  TCharacterMixer mixer;
  ASSERT_EQ(mixer.SetModel(model, &avatarCharacterMixer), 0);
  ASSERT_EQ(mixer.boneTable.GetCount(), TCharacterMixer::kBoneSlotCount);
  // The model has these bones as frames 11, 12 and 13, yet the avatar scheme leaves their slots at
  // -2, the mark for a slot without a bone.
  for (int32_t slot : {3, 5, 21}) EXPECT_EQ(mixer.GetBoneIndex(slot), -2) << "slot " << slot;
  EXPECT_EQ(mixer.GetBoneIndex(20), 0) << "\"hips\" found without regard to case";
  EXPECT_EQ(mixer.GetBoneIndex(19), 5);
  EXPECT_EQ(mixer.GetBoneIndex(23), 9);
  EXPECT_EQ(mixer.GetBoneIndex(22), 1);
  EXPECT_EQ(mixer.GetBoneIndex(11), -2) << "\"leftLeg\" is missing";

  // The same frames for another resource: the other names.
  TCharacterR plain;
  // The second bind uses the same mixer and has to replace the whole table, so the three slots
  // that were -2 now hold their frames.
  ASSERT_EQ(mixer.SetModel(model, &plain), 0);
  EXPECT_EQ(mixer.GetBoneIndex(3), 11);
  EXPECT_EQ(mixer.GetBoneIndex(5), 12);
  EXPECT_EQ(mixer.GetBoneIndex(21), 13);
  EXPECT_EQ(mixer.GetBoneIndex(19), 5) << "\"Head\" finds \"head\"";
  // Slot 20 is the root slot. This scheme asks for "Root" and not for "hips", so HIPS is taken
  // only because it is frame 0.
  EXPECT_EQ(mixer.GetBoneIndex(20), 0) << "no \"Root\": the first frame";
}

TEST_F(CharacterMixerTest, ARootlessSkeletonTakesItsFirstFrameAndMissingModelsFail) {
  TERef modelHeld;
  modelHeld.Adopt(new TREModelResource);
  auto* model = modelHeld.As<TREModelResource>();
  BuildFrames(&model->frameSet, {{"Pelvis", -1}, {"Head", 0}});
  TCharacterR resource;
  TCharacterMixer mixer;
  EXPECT_EQ(mixer.SetModel(nullptr, &resource), -1);
  EXPECT_EQ(mixer.SetModel(model, nullptr), -1);
  ASSERT_EQ(mixer.SetModel(model, &resource), 0);
  // Only the root slot falls back to the first frame: the pelvis serves as root, but a missing
  // motion bone stays missing.
  EXPECT_EQ(mixer.GetBoneIndex(20), 0);
  EXPECT_EQ(mixer.GetBoneIndex(22), -2);
  EXPECT_EQ(mixer.poseMatrices.GetCount(), 2);

  TERef emptyHeld;
  emptyHeld.Adopt(new TREModelResource);
  ASSERT_EQ(mixer.SetModel(emptyHeld.As<TREModelResource>(), &resource), 0);
  EXPECT_EQ(mixer.GetBoneIndex(20), -2) << "no frames: no fallback";
  EXPECT_EQ(mixer.GetBoneMatrix(20), nullptr);
  // FindBoneMatrixIndex tells a name that the model lacks (-1) from a mixer that has no model at
  // all (-2).
  EXPECT_EQ(mixer.FindBoneMatrixIndex("Head"), -1);
  TCharacterMixer unbound;
  EXPECT_EQ(unbound.FindBoneMatrixIndex("Head"), -2);
}

TEST_F(CharacterMixerTest, SlotsAndRawIndicesAddressThePose) {
  Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterMixer& mixer = rig.character.mixer;
  const TEMatrix4x4* pose = mixer.poseMatrices.GetMatrices();
  // The bit 0x8000 marks a raw pose index in the lower bits: 0x8013 is 0x8000 + 19, while a plain
  // 19 is a slot and leads to the head at pose index 5.
  EXPECT_EQ(mixer.GetBoneMatrix(0x8013), &pose[19]) << "raw index 19";
  EXPECT_EQ(mixer.GetBoneMatrix(19), &pose[kHead]) << "slot 19, the head";
  EXPECT_EQ(mixer.GetBoneMatrix(3), nullptr) << "no shield";
  EXPECT_EQ(mixer.GetBoneMatrix(24), nullptr);
  EXPECT_EQ(mixer.GetBoneMatrix(-1), nullptr);
  EXPECT_EQ(mixer.GetBoneMatrix(0x8000 | 20), nullptr) << "raw index past the pose";

  // The rest pose: every frame 0.1 above its parent.
  TEVector3 head;
  // Back_Low hangs directly on Root, so five frames of 0.1 add up to 0.5; MOTION is a root of its
  // own and adds nothing.
  ASSERT_EQ(mixer.GetHeadPosition(&head), 0);
  EXPECT_NEAR(head.y, 0.5f, 1e-5f) << "Root, Back_Low, Back_High, Neck, Head";

  TEMatrix4x4 copy;
  EXPECT_EQ(mixer.CopyBoneMatrixScaled(19, 2.0f, &copy, true), 0);
  EXPECT_NEAR(copy.m[3][1], 1.0f, 1e-5f);
  EXPECT_EQ(mixer.CopyBoneMatrixScaled(3, 1.0f, &copy, true), -1);
  // This call takes a pose index, not a slot, so the head is 5 here and was 19 above.
  EXPECT_EQ(mixer.CopyPoseMatrixScaled(kHead, &copy, 1.0f), 0);
  EXPECT_NEAR(copy.m[3][1], 0.5f, 1e-5f);
  // Indices from data are checked against the pose and the model.
  EXPECT_EQ(mixer.CopyPoseMatrixScaled(-1, &copy, 1.0f), -1);
  EXPECT_EQ(mixer.CopyPoseMatrixScaled(20, &copy, 1.0f), -1);
  EXPECT_EQ(mixer.CopyPoseMatrixScaled(0x12345, &copy, 1.0f), -1);
  // This one takes a frame number. In this skeleton frame and matrix numbers agree, so Neck is 4
  // either way; 20 is one past the last frame.
  EXPECT_EQ(mixer.CopyFramePoseMatrixScaled(kNeck, &copy, 1.0f), 0);
  EXPECT_NEAR(copy.m[3][1], 0.4f, 1e-5f);
  EXPECT_EQ(mixer.CopyFramePoseMatrixScaled(20, &copy, 1.0f), -1);
  EXPECT_EQ(mixer.FindBoneMatrixIndex("neck"), kNeck);
}

TEST_F(CharacterMixerTest, ColliderBonesAreLookedUpInOrder) {
  Rig rig;
  // The colliders have to be in the resource before Bind, which resolves their bones. An unknown
  // bone such as "Tail" keeps its place with -1, so that entry i still belongs to collider i.
  for (const char* bone : {"Head", "Tail", ""}) {
    TERef held;
    held.Adopt(new TCDynamicColliderR);
    held.As<TCDynamicColliderR>()->bone.boneName = bone;
    rig.resource.colliderSettings.dynamicColliders.Add(held.Get());
  }
  ASSERT_EQ(rig.Bind(), 0);
  const TEIntList& indices = rig.character.mixer.colliderBoneIndices;
  ASSERT_EQ(indices.GetCount(), 3);
  EXPECT_EQ(indices.GetAt(0), kHead);
  EXPECT_EQ(indices.GetAt(1), -1);
  EXPECT_EQ(indices.GetAt(2), -1);
  EXPECT_TRUE(rig.character.mixer.colliderBonesValid);
}

// ---- The lazy pose ---------------------------------------------------------------------

TEST_F(CharacterMixerTest, ADeferredPoseIsEvaluatedOnceByTheFirstRead) {
  Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterMixer& mixer = rig.character.mixer;
  // The head turns; the motion bone walks 10 forward over the second.
  TERef turn =
      MakeAnimation({{"Head", 1.0f, {0.0f, 0.1f, 0.0f}}, {"MOTION", 0.0f, {0.0f, 0.0f, 0.0f}}}, 1000000);
  TREAnimationList& keys = turn.As<TREAnimationResource>()->animations;
  // The second key makes the motion bone cover 10 in 1000000 microseconds, which is 1 for every
  // 0.1 s.
  keys.GetAnimation(1)->translation.AddKey(1000000, {0.0f, 0.0f, 10.0f});
  TCTrackBlendParams blend;
  blend.animation = turn.As<TREAnimationResource>();
  blend.fade = 0;
  blend.rootMotion = true;
  ASSERT_EQ(mixer.BlendTrackAnimation(0, blend, nullptr), 0);

  TCMixerUpdate update;
  update.time = 100000;
  update.elapsed = 100000;
  mixer.DeferPose(update);
  EXPECT_TRUE(mixer.IsPosePending());
  const int64_t evaluations = mixer.animationMixer.GetEvaluationCount();
  EXPECT_EQ(rig.character.poseUpdates, 0) << "recording a tick evaluates nothing";

  const TEMatrix4x4* head = mixer.GetBoneMatrix(19);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(rig.character.poseUpdates, 1) << "the owner is asked once";
  EXPECT_EQ(mixer.animationMixer.GetEvaluationCount(), evaluations + 1);
  EXPECT_FALSE(mixer.IsPosePending());
  // A turn by 1 radian about y gives sin 1, about 0.84, as the size of this element.
  EXPECT_GT(std::fabs(head->m[0][2]), 0.5f) << "the head turned by the animation";
  mixer.GetBoneMatrix(19);
  EXPECT_EQ(rig.character.poseUpdates, 1) << "the second read finds the pose current";
  EXPECT_EQ(mixer.animationMixer.GetEvaluationCount(), evaluations + 1);

  // The motion bone's movement leaves the pose.
  EXPECT_TRUE(IsIdentity(*mixer.GetBoneMatrix(22)));
  update.time = 200000;
  // Time moves on by 0.1 s, so the motion bone covers 1 of its 10. That movement goes to
  // motionTranslation, and the bone itself stays at the identity.
  mixer.UpdatePose(update);
  EXPECT_TRUE(IsIdentity(*mixer.GetBoneMatrix(22)));
  EXPECT_NEAR(mixer.motionTranslation.z, 1.0f, 1e-4f) << "a tenth of the walk";
  EXPECT_NEAR(mixer.motionRotation.w, 1.0f, 1e-6f);

  // A read through the animation mixer (anything that asks it for frame
  // transforms) brings a deferred pose up to date as well.
  update.time = 300000;
  mixer.DeferPose(update);
  TEMatrix4x4 scratch[20];
  mixer.animationMixer.ComputeFrameMatrices(nullptr, scratch, 20, mixer.frameSet);
  EXPECT_FALSE(mixer.IsPosePending());
  // One update came from the first read and one from ComputeFrameMatrices; the direct call of
  // mixer.UpdatePose does not pass through the owner and is not counted.
  EXPECT_EQ(rig.character.poseUpdates, 2);
}

TEST_F(CharacterMixerTest, APoseSourceLackingABoneGivesTheIdentityThere) {
  Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TERef sourceModelHeld;
  sourceModelHeld.Adopt(new TREModelResource);
  auto* sourceModel = sourceModelHeld.As<TREModelResource>();
  // Neck is frame 1 here but frame 4 in the rig, so the pose has to be mapped bone by bone and
  // cannot be copied by index.
  BuildFrames(&sourceModel->frameSet, {{"Root", -1}, {"Neck", 0}});
  TCharacterR sourceResource;
  TERef sourceHeld;
  sourceHeld.Adopt(new TCharacterMixer);
  auto* source = sourceHeld.As<TCharacterMixer>();
  ASSERT_EQ(source->SetModel(sourceModel, &sourceResource), 0);
  // Written straight into the source's pose. No tick is pending there, so the value is still in
  // place when the rig's mixer reads it.
  source->poseMatrices.GetMatrices()[1] = Translation(7.0f, 0.0f, 0.0f);

  TCharacterMixer& mixer = rig.character.mixer;
  TCharacterMixer unbound;
  EXPECT_EQ(unbound.SetPoseSource(source), -1) << "no frame set of its own";
  ASSERT_EQ(mixer.SetPoseSource(source), 0);
  TCMixerUpdate update;
  update.time = 100000;
  mixer.UpdatePose(update);
  EXPECT_NEAR(mixer.GetBoneMatrix(6)->m[3][0], 7.0f, 1e-6f) << "the neck is the source's";
  EXPECT_TRUE(IsIdentity(*mixer.GetBoneMatrix(19))) << "the source has no head";

  // A source whose tick nobody has read yet is brought up to date first.
  TERef lift = MakeAnimation({{"Neck", 0.0f, {0.0f, 3.0f, 0.0f}}}, 1000000);
  TCTrackBlendParams blend;
  blend.animation = lift.As<TREAnimationResource>();
  blend.fade = 0;
  ASSERT_EQ(source->BlendTrackAnimation(0, blend, nullptr), 0);
  update.time = 200000;
  // The source now has a recorded tick and an old pose. Updating the rig's mixer has to evaluate
  // the source first, or the neck would still be at x = 7.
  source->DeferPose(update);
  update.time = 300000;
  mixer.UpdatePose(update);
  EXPECT_FALSE(source->IsPosePending());
  EXPECT_NEAR(mixer.GetBoneMatrix(6)->m[3][1], 3.1f, 1e-5f)
      << "the source's neck of this tick (above its root)";
  EXPECT_EQ(mixer.SetPoseSource(nullptr), 0);
  EXPECT_EQ(mixer.poseSourceMap.GetCount(), 0);
}

// Two characters fed the same ticks: one read every tick, one never. Their
// deformations fade, turn and bend the same bones alike.
TEST_F(CharacterMixerTest, UnreadPosesAdvanceLikeReadOnes) {
  Rig seen, unseen;
  TDeformationConfiguration* seenLook =
      seen.AddConfiguration<TLookAtConfiguration>(1.0f, {{kNeck, 0.5f}, {kHead, 1.0f}});
  TDeformationConfiguration* unseenLook =
      unseen.AddConfiguration<TLookAtConfiguration>(1.0f, {{kNeck, 0.5f}, {kHead, 1.0f}});
  for (TDeformationConfiguration* c : {seenLook, unseenLook}) {
    // A fade of 2 s takes 61 ticks of 0.033 s, so after 100 ticks, 3.3 s, both weights are full.
    // The cross-fade of 3 s limits a turn at full weight to pi / 3 per second, about 0.035 per
    // tick.
    c->fadeIn = 2.0f;
    c->crossFade = 3.0f;
  }
  ASSERT_EQ(seen.Bind(), 0);
  ASSERT_EQ(unseen.Bind(), 0);
  TERef a = Rig::MakeDeformation(seenLook, &seen.character);
  TERef b = Rig::MakeDeformation(unseenLook, &unseen.character);
  seen.character.mixer.AddDeformation(a.As<TDeformation>());
  unseen.character.mixer.AddDeformation(b.As<TDeformation>());
  a.As<TDeformation>()->SetTarget({3.0f, 0.5f, -1.0f});
  b.As<TDeformation>()->SetTarget({3.0f, 0.5f, -1.0f});

  TCMixerUpdate update;
  for (int32_t tick = 1; tick <= 100; ++tick) {
    update.time = tick * 33000;
    update.elapsed = 33000;
    seen.character.mixer.DeferPose(update);
    unseen.character.mixer.DeferPose(update);
    // Only this character is read inside the loop; the other one is first read after the last
    // tick.
    ASSERT_NE(seen.character.mixer.GetBoneMatrix(19), nullptr);
  }
  const TEMatrix4x4 seenHead = *seen.character.mixer.GetBoneMatrix(19);
  const TEMatrix4x4 unseenHead = *unseen.character.mixer.GetBoneMatrix(19);
  const TDeformation& da = *a.As<TDeformation>();
  const TDeformation& db = *b.As<TDeformation>();
  EXPECT_FLOAT_EQ(da.weight, 1.0f);
  // Compared without tolerance: the ticks nobody read must have brought the weight and the angles
  // to the same values as the ticks read at once.
  EXPECT_EQ(da.weight, db.weight);
  EXPECT_NE(da.currentYaw, 0.0f);
  EXPECT_EQ(da.currentYaw, db.currentYaw);
  EXPECT_EQ(da.currentPitch, db.currentPitch);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(seenHead.m[r][c], unseenHead.m[r][c]) << r << "," << c;
  EXPECT_GT(std::fabs(seenHead.m[0][2]), 0.1f) << "the head turned towards the target";
}

// ---- Deformation lists ---------------------------------------------------------------------

TEST_F(CharacterMixerTest, EqualPrioritiesKeepInsertionOrderAndTheFirstTakesASharedBone) {
  Rig rig;
  TDeformationConfiguration* late = rig.AddConfiguration<TAimAtConfiguration>(3.0f, {{kHead, 1.0f}});
  TDeformationConfiguration* first = rig.AddConfiguration<TPointAtConfiguration>(2.0f, {{kHead, 1.0f}});
  TDeformationConfiguration* second = rig.AddConfiguration<TPointAtConfiguration>(2.0f, {{kHead, 1.0f}});
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterMixer& mixer = rig.character.mixer;
  // The marks come from the configurations that the resource holds at Bind; no deformation has
  // been made yet.
  EXPECT_TRUE(mixer.deformableBones.Test(kHead));
  EXPECT_FALSE(mixer.deformableBones.Test(kNeck));

  TERef d3 = Rig::MakeDeformation(late, &rig.character);
  TERef d1 = Rig::MakeDeformation(first, &rig.character);
  TERef d2 = Rig::MakeDeformation(second, &rig.character);
  // The list sorts by rising priority, and an equal priority goes behind those already there. So
  // d1 and d2, both 2, end up before d3 with 3, although d3 is added first.
  mixer.AddDeformation(d3.As<TDeformation>());
  mixer.AddDeformation(d1.As<TDeformation>());
  mixer.AddDeformation(d2.As<TDeformation>());
  ASSERT_EQ(mixer.deformations.GetCount(), 3);
  EXPECT_EQ(mixer.deformations.GetItem(0), d1.Get());
  EXPECT_EQ(mixer.deformations.GetItem(1), d2.Get());
  EXPECT_EQ(mixer.deformations.GetItem(2), d3.Get());

  // Angle targets, fully on: the first turns the head by 0.5, the second
  // would by 1.0 and is not asked.
  for (TERef* held : {&d1, &d2, &d3}) {
    TDeformation* d = held->As<TDeformation>();
    d->targetMode = TDeformation::kTargetAngles;
    d->targetPoint = {0.0f, held == &d1 ? 0.5f : 1.0f, 0.0f};
    d->weight = 1.0f;
  }
  TCMixerUpdate update;
  update.time = 100000;
  update.elapsed = 100000;
  mixer.UpdatePose(update);  // advances: pending turns for the next evaluation
  update.time = 200000;
  mixer.UpdatePose(update);
  EXPECT_NEAR(d1.As<TDeformation>()->currentYaw, 0.5f, 1e-6f);
  // A deformation that is not asked for any bone does not turn at all, so its own yaw stays 0 as
  // well.
  EXPECT_EQ(d2.As<TDeformation>()->currentYaw, 0.0f) << "never asked for the shared bone";
  EXPECT_EQ(d3.As<TDeformation>()->currentYaw, 0.0f);
  TEQuaternion q;
  // The head is the only bone with limits, so it gets the whole yaw of 0.5, which is within its
  // limit of 1.
  QuaternionFromMatrix(&q, *mixer.GetBoneMatrix(19));
  EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), 0.5f, 1e-4f);

  mixer.RemoveDeformation(d1.As<TDeformation>());
  mixer.RemoveDeformation(d1.As<TDeformation>());
  EXPECT_EQ(mixer.deformations.GetCount(), 2);
}

TEST_F(CharacterMixerTest, AReleasedDeformationLeavesBothListsOnceFadedOut) {
  Rig rig;
  TDeformationConfiguration* look = rig.AddConfiguration<TLookAtConfiguration>(1.0f, {{kHead, 1.0f}});
  // Each update below covers 0.1 s, half of this fade: the weight goes from -1 to -0.5 and then to
  // the finished mark.
  look->fadeOut = 0.2f;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterMixer& mixer = rig.character.mixer;
  TERef held = Rig::MakeDeformation(look, &rig.character);
  TDeformation* d = held.As<TDeformation>();
  d->SetTarget({0.0f, 0.0f, 5.0f});
  d->weight = 1.0f;
  mixer.AddDeformation(d);
  // The deformation enters the release list but stays in the main one as well, so that it goes on
  // bending its bones while it fades.
  mixer.ReleaseDeformation(d);
  EXPECT_EQ(d->targetMode, TDeformation::kTargetNone);
  EXPECT_EQ(d->weight, -1.0f);

  TCMixerUpdate update;
  update.elapsed = 100000;
  update.time = 100000;
  mixer.UpdatePose(update);
  EXPECT_EQ(mixer.deformations.GetCount(), 1) << "fading";
  EXPECT_EQ(mixer.releasingDeformations.GetCount(), 1);
  update.time = 200000;
  mixer.UpdatePose(update);
  EXPECT_EQ(d->weight, TDeformation::kFinished);
  EXPECT_EQ(mixer.deformations.GetCount(), 0) << "faded out: out of both lists";
  EXPECT_EQ(mixer.releasingDeformations.GetCount(), 0);
  EXPECT_FALSE(d->active);

  // Released and switched on again before it has faded.
  TERef againHeld = Rig::MakeDeformation(look, &rig.character);
  TDeformation* again = againHeld.As<TDeformation>();
  again->weight = 1.0f;
  mixer.AddDeformation(again);
  mixer.ReleaseDeformation(again);
  // The new target turns the fade round, from -1 to 1, while the deformation is still in the
  // release list; the next update takes it out there and keeps it active.
  again->SetTarget({0.0f, 0.0f, 5.0f});
  EXPECT_EQ(again->weight, 1.0f);
  update.time = 300000;
  mixer.UpdatePose(update);
  EXPECT_EQ(mixer.deformations.GetCount(), 1) << "still active";
  EXPECT_EQ(mixer.releasingDeformations.GetCount(), 0) << "out of the release list only";
  EXPECT_TRUE(again->active);
}

TEST_F(CharacterMixerTest, ResetKeepsThePoseAndTheDeformableBones) {
  Rig rig;
  rig.AddConfiguration<TLookAtConfiguration>(1.0f, {{kHead, 1.0f}, {99, 1.0f}});
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterMixer& mixer = rig.character.mixer;
  EXPECT_TRUE(mixer.deformableBones.Test(kHead));
  // Bit 5 for the head fits into the first byte; bone 99 would have needed 13 bytes.
  EXPECT_EQ(mixer.deformableBones.GetByteCount(), 1) << "a bone past the model marks nothing";
  mixer.Reset();
  EXPECT_EQ(mixer.poseMatrices.GetCount(), 20);
  EXPECT_TRUE(mixer.deformableBones.Test(kHead));
  EXPECT_EQ(mixer.boneTable.GetCount(), 0);
  EXPECT_EQ(mixer.frameSet, nullptr);
  EXPECT_EQ(mixer.owner, nullptr);
  // The 20 pose matrices are still there, but the emptied table no longer leads to them, so a slot
  // gives null after Reset.
  EXPECT_EQ(mixer.GetBoneMatrix(19), nullptr);
}

TEST_F(CharacterMixerTest, ChangingTheModelKeepsTracksAndRebuildsTheTable) {
  Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterMixer& mixer = rig.character.mixer;
  TERef idle = MakeAnimation({{"Head", 0.0f, {0.0f, 0.3f, 0.0f}}}, 1000000);
  TCTrackBlendParams blend;
  blend.animation = idle.As<TREAnimationResource>();
  ASSERT_EQ(mixer.BlendTrackAnimation(0, blend, nullptr), 0);
  TRETrackAM* track = mixer.GetTrack(0);

  TERef otherHeld;
  otherHeld.Adopt(new TREModelResource);
  auto* other = otherHeld.As<TREModelResource>();
  BuildFrames(&other->frameSet, {{"Root", -1}, {"Head", 0}, {"MOTION", -1}});
  EXPECT_EQ(mixer.ChangeModel(nullptr), -1);
  EXPECT_EQ(mixer.ChangeModel(rig.model), 0);
  ASSERT_EQ(mixer.ChangeModel(other), 0);
  // This is the same track object as before, so a change of model does not drop what is playing.
  EXPECT_EQ(mixer.GetTrack(0), track);
  EXPECT_EQ(mixer.GetBoneIndex(19), 1);
  EXPECT_EQ(mixer.GetBoneIndex(22), 2);
  EXPECT_EQ(mixer.poseMatrices.GetCount(), 3);
  // The array is read directly, without GetBoneMatrix. MOTION would rest 0.1 up, so the identity
  // shows that ChangeModel has already evaluated a pose and taken out the motion bone.
  EXPECT_TRUE(IsIdentity(mixer.poseMatrices.GetMatrices()[2])) << "evaluated with the hooks";
}

TEST_F(CharacterMixerTest, BindingTakesTheTurnAnimationsOfTheOwnersTurnAction) {
  Rig rig;
  TERef left = MakeAnimation({{"Head", 0.5f, {}}}, 1000000);
  TERef right = MakeAnimation({{"Head", -0.5f, {}}}, 1000000);
  ASSERT_EQ(rig.manager.RegisterResource(left.As<TREAnimationResource>(), "[SYSTEM]LEFT\\5", 5), S_OK);
  ASSERT_EQ(rig.manager.RegisterResource(right.As<TREAnimationResource>(), "[SYSTEM]RIGHT\\6", 6), S_OK);
  TERef turnHeld;
  turnHeld.Adopt(new TCTurnOldAR);
  auto* turn = turnHeld.As<TCTurnOldAR>();
  turn->turnLeft.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]LEFT\\5");
  turn->turnLeft.AttachAnimation(turn, &rig.manager);
  turn->turnRight.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]RIGHT\\6");
  turn->turnRight.AttachAnimation(turn, &rig.manager);
  turn->referenceTurnRate = 2.5f;
  // The action has to be in the list before Bind, when the mixer takes the two animations and the
  // rate from it.
  rig.resource.actionList.Add(turn);

  ASSERT_EQ(rig.Bind(), 0);
  TCharacterMixer& mixer = rig.character.mixer;
  EXPECT_EQ(mixer.turnLeftAnimation, left.As<TREAnimationResource>());
  EXPECT_EQ(mixer.turnRightAnimation, right.As<TREAnimationResource>());
  EXPECT_EQ(mixer.turnReferenceRate, 2.5f);
  // Model and resource are the same, but the turn action is looked up through the owner.
  TCharacterMixer ownerless;
  ASSERT_EQ(ownerless.SetModel(rig.model, &rig.resource), 0);
  EXPECT_EQ(ownerless.turnLeftAnimation, nullptr) << "no owner, no turn action";
  // The rig's destructor detaches only the constraint models and the body, so these links and the
  // action are let go here, while the manager and the resource still exist.
  turn->turnLeft.DetachAnimation();
  turn->turnRight.DetachAnimation();
  rig.resource.actionList.SetCount(0);
}

TEST_F(CharacterMixerTest, TheFaceMixerBindsAnActorInstanceOnlyWithASource) {
  Rig rig;
  const char block[10] = {};
  rig.resource.faceFXActor = plat::CreateFaceActor(block, sizeof block);
  TCharacterMixer& mixer = rig.character.mixer;
  ASSERT_EQ(rig.Bind(), 0);
  EXPECT_EQ(mixer.faceMixer.actor, nullptr) << "no facial-animation source";
  TEObject source;
  // Setting the source changes nothing until the next Bind, which then makes the face mixer's
  // instance from the resource's actor.
  mixer.faceMixer.source = &source;
  ASSERT_EQ(rig.Bind(), 0);
  ASSERT_NE(mixer.faceMixer.actor, nullptr);
  EXPECT_EQ(mixer.faceMixer.actor->dataSize, sizeof block);
  EXPECT_EQ(mixer.faceMixer.frameSet, mixer.frameSet);
  TEMatrix4x4 local = Translation(1.0f, 2.0f, 3.0f);
  mixer.faceMixer.weight = 1.0f;
  mixer.faceMixer.ApplyToBone(kHead, &local);
  EXPECT_EQ(local.m[3][2], 3.0f) << "the stand-in drives no bone";
  mixer.Reset();
  EXPECT_EQ(mixer.faceMixer.actor, nullptr);
  // Reset drops the source too, so it has to be set again before a later Bind can give the mixer
  // an actor.
  EXPECT_EQ(mixer.faceMixer.source, nullptr);
  EXPECT_EQ(mixer.faceMixer.Bind(nullptr, &source, &rig.resource), -1);
}

TEST_F(CharacterMixerTest, PreviewAccessorsReadTheRootOfTheChain) {
  TCharacterR resource;
  resource.scaleMin = 1.0f;
  resource.scaleMax = 2.0f;
  resource.defaultWeaponRange = 2.0f;
  TCharacterMixer rootMixer, riderMixer;
  TCPreviewCharacter root, rider, passenger;
  root.mixer = &rootMixer;
  root.speed = 3.0f;
  root.tilt = 0.25f;
  root.transform = Translation(4.0f, 0.0f, 0.0f);
  root.resource = &resource;
  root.equippedWeaponRange = 1.0f;
  rider.parent = &root;
  rider.mixer = &riderMixer;
  passenger.parent = &rider;
  // The rider has a mixer of its own, yet the answer is the root's: the accessors climb the
  // parents to the last one.
  EXPECT_EQ(GetRootCharacterMixer(&passenger), &rootMixer);
  EXPECT_EQ(GetRootPreviewSpeed(&passenger), 3.0f);
  EXPECT_EQ(GetRootPreviewTilt(&passenger), 0.25f);
  TEMatrix4x4 m;
  GetRootPreviewMatrix(&passenger, &m);
  EXPECT_EQ(m.m[3][0], 4.0f);
  EXPECT_EQ(GetRootPreviewMeanScale(&passenger), 1.5f);
  EXPECT_EQ(GetRootPreviewWeaponRange(&passenger), 3.0f) << "the resource's 2 over the weapon's 1, x 1.5";
  // The larger range counts: above it was the resource's 2, now it is the weapon's 4, each times
  // the mean scale (1 + 2) / 2 = 1.5.
  root.equippedWeaponRange = 4.0f;
  EXPECT_EQ(GetRootPreviewWeaponRange(&rider), 6.0f);
  root.resource = nullptr;
  EXPECT_EQ(GetRootPreviewMeanScale(&rider), 1.0f);
  EXPECT_EQ(GetRootCharacterMixer(nullptr), nullptr);
  GetRootPreviewMatrix(nullptr, &m);
  EXPECT_TRUE(IsIdentity(m));
}

TEST_F(CharacterMixerTest, TheRootRotationTurnsTheRootAboutItsPositionAndTheForwardDirection) {
  Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterMixer& mixer = rig.character.mixer;
  QuaternionFromAxisAngle(&mixer.rootRotation, {0.0f, 1.0f, 0.0f}, kHalfPi);
  TCMixerUpdate update;
  update.time = 100000;
  mixer.UpdatePose(update);
  const TEMatrix4x4* root = mixer.GetBoneMatrix(20);
  ASSERT_NE(root, nullptr);
  EXPECT_NEAR(root->m[3][1], 0.1f, 1e-6f) << "the position stays";
  EXPECT_NEAR(std::fabs(root->m[2][0]), 1.0f, 1e-5f) << "the z axis turned a quarter";
  // The spine stands on the turning axis, so its heights stay as in the rest pose.
  EXPECT_NEAR(mixer.GetBoneMatrix(19)->m[3][1], 0.5f, 1e-5f) << "children follow";

  // The resource's forward direction reads the root through the mixer.
  rig.resource.forwardMethod = 1;
  rig.resource.forwardVector = {0.0f, 0.0f, 1.0f};
  TEVector3 forward;
  rig.resource.GetForwardDirection(&mixer, &forward, {0.0f, 0.0f, 1.0f}, IdentityMatrix());
  // The forward vector is +z, which the root's rotation carries to the third row of its matrix. So
  // x follows m[2][0], and z drops to 0 after the quarter turn.
  EXPECT_NEAR(forward.x, root->m[2][0], 1e-5f);
  EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
}

}  // namespace
