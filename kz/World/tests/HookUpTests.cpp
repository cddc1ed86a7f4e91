// Animation links, bone selections, hook-ups and their poses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZHookUp.h"

namespace {

// Reports which archive ids a hook-up archive holds.
class HookUpArchiveProbe : public TEObject {
  TE_CLASS_INFO(HookUpArchiveProbe, TEObject, 0x7F3101)

 public:
  // Asks for each id from 40 to 48 and keeps those present in rising order, so a test can compare
  // the result with a literal list. No value is read.
  void SerializeFields(TEStorageStream* stream) override {
    for (int32_t id = 40; id <= 48; ++id)
      if (stream->HasValue(id)) ids.push_back(id);
  }
  std::vector<int32_t> ids;
};

// Writes the hook-up, then reads the same bytes into a probe instead of a second hook-up. The
// probe's SerializeFields therefore sees exactly which ids were stored.
std::vector<int32_t> ArchivedIds(TKZHookUpR& hookUp) {
  TEMemoryStream stream;
  EXPECT_EQ(WriteObjectToStream(&hookUp, &stream), S_OK);
  HookUpArchiveProbe probe;
  EXPECT_EQ(ReadObjectFromMemory(&probe, stream.GetBuffer(), stream.GetSize()), S_OK);
  return probe.ids;
}

TEST(HookUp, WholeTurnsWithoutOffsetsStayTheIdentityAndAnglesAreClamped) {
  TKZHookUpR hookUp;
  SetHookUpRotationX(&hookUp, 360.0f);
  SetHookUpRotationY(&hookUp, -360.0f);
  EXPECT_TRUE(hookUp.IsIdentity());
  // 720 lies outside -360 to 360 and is stored as 360, not wrapped to 0. It is a whole turn, so
  // the hook-up still counts as the identity.
  SetHookUpRotationZ(&hookUp, 720.0f);
  EXPECT_EQ(hookUp.rotationZ, 360.0f);
  EXPECT_TRUE(hookUp.IsIdentity());
  // -1000 stops at -360 too; taking off whole turns would have left -280, which is no identity.
  SetHookUpRotationZ(&hookUp, -1000.0f);
  EXPECT_EQ(hookUp.rotationZ, -360.0f);
  SetHookUpRotationY(&hookUp, 90.0f);
  EXPECT_FALSE(hookUp.IsIdentity());
  SetHookUpRotationY(&hookUp, 0.0f);
  EXPECT_TRUE(hookUp.IsIdentity());
  EXPECT_EQ(hookUp.combinedRotation.w, 1.0f);
}

TEST(HookUp, OffsetsAndRotationCombineInOrder) {
  TKZHookUpR hookUp;
  // Assigning the offsets computes nothing by itself; the angle setter below brings the combined
  // transform up to date.
  hookUp.preOffset = {1.0f, 0.0f, 0.0f};
  hookUp.postOffset = {0.0f, 0.0f, 2.0f};
  SetHookUpRotationY(&hookUp, 90.0f);
  ASSERT_FALSE(hookUp.IsIdentity());
  // (1, 0, 0) turned a quarter about Y lies on -z; then the post offset.
  EXPECT_NEAR(hookUp.combinedPosition.x, 0.0f, 1e-6f);
  // The turned pre offset (0, 0, -1) plus the post offset (0, 0, 2) gives z = 1. If the post
  // offset were turned as well, the sum would be (2, 0, -1).
  EXPECT_NEAR(hookUp.combinedPosition.z, 1.0f, 1e-6f);
  // A quarter turn has sin(45°) = 0.7071 in y. The sign is dropped because a quaternion and its
  // negative are the same rotation.
  EXPECT_NEAR(std::fabs(hookUp.combinedRotation.y), 0.70710677f, 1e-6f);
  // An offset set through the editor recomputes.
  TKZHookUpR edited;
  const TEVector3 offset = {0.0f, 3.0f, 0.0f};
  ASSERT_TRUE(SetObjectProperty(&edited, "Pre Rotation Offset", PropertyWordFromPointer(&offset)));
  EXPECT_FALSE(edited.IsIdentity());
  EXPECT_EQ(edited.combinedPosition.y, 3.0f);
}

TEST(HookUp, AnIdentitySavesNoCombinedTransformARotatedOneDoes) {
  TKZHookUpR plain;
  plain.bone.boneName = "Hand";
  EXPECT_EQ(ArchivedIds(plain), (std::vector<int32_t>{40}));
  TKZHookUpR turned;
  turned.preOffset = {0.0f, 1.0f, 0.0f};
  SetHookUpRotationX(&turned, 45.0f);
  const std::vector<int32_t> ids = ArchivedIds(turned);
  // Ids 43 to 45 are missing although the probe asks for them, so the list checks what is left out
  // as well as what is stored.
  EXPECT_EQ(ids, (std::vector<int32_t>{40, 41, 42, 46, 47, 48}));

  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&turned, &stream), S_OK);
  TKZHookUpR copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_FALSE(copy.IsIdentity());
  EXPECT_EQ(copy.rotationX, 45.0f);
  EXPECT_EQ(copy.combinedRotation.x, turned.combinedRotation.x);
  EXPECT_EQ(copy.combinedPosition.z, turned.combinedPosition.z);
}

TEST(AnimationLink, LoopRangeClampsAndResetRestoresDefaults) {
  TKZAnimationLink link;
  link.SetLoopEnd(0.5f);
  link.SetLoopStart(0.8f);
  EXPECT_EQ(link.GetLoopStart(), 0.5f) << "above the loop end stores the loop end";
  link.SetLoopStart(-1.0f);
  EXPECT_EQ(link.GetLoopStart(), 0.0f);
  link.SetLoopEnd(3.0f);
  EXPECT_EQ(link.GetLoopEnd(), 1.0f);
  link.SetLoopStart(0.4f);
  // An end of 0.1 under a start of 0.4 moves up to 0.4. The value being set gives way, never the
  // other bound, so start <= end holds.
  link.SetLoopEnd(0.1f);
  EXPECT_EQ(link.GetLoopEnd(), 0.4f) << "below the loop start stores the loop start";
  link.SetSpeed(-3.0f);
  EXPECT_EQ(link.GetSpeed(), -3.0f) << "unclamped";
  link.ResetAnimationLink();
  EXPECT_EQ(link.GetSpeed(), 1.0f);
  EXPECT_EQ(link.GetFadeIn(), 0.2f);
  EXPECT_EQ(link.GetLoopEnd(), 1.0f);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&link, "Fade Out Time", &word));
  EXPECT_EQ(FloatFromPropertyWord(word), 0.2f);
}

TEST(AnimationLink, PlayDurationDividesByTheSpeed) {
  TKZAnimationLink link;
  EXPECT_EQ(link.GetPlayDuration(), 0) << "no animation";
  TREAnimationResource* animation = new TREAnimationResource;
  TERef held(animation);
  // The reference from new is given back once held has its own, so held alone keeps the animation
  // alive.
  animation->Release();
  animation->duration = 3000000;
  link.animation.SetTarget(animation);
  ASSERT_EQ(link.GetAnimation(), animation);
  link.SetSpeed(2.0f);
  EXPECT_EQ(link.GetPlayDuration(), 1500000);
  link.SetSpeed(0.0f);
  EXPECT_EQ(link.GetPlayDuration(), 0) << "no play duration at speed 0";
  // Locals are destroyed in reverse order, so held lets go of the animation before link is
  // destroyed. Clearing the target first leaves the link pointing at nothing by then.
  link.animation.SetTarget(nullptr);
}

// A local entity placed by hand.
class Placed : public TKZLocalEntity {};

TEST(HookUpPose, AnEmptyBoneSelectionFollowsTheEntity) {
  TERef entity(new Placed);
  entity.Get()->Release();
  auto* placed = entity.As<TKZLocalEntity>();
  placed->worldTransform.position = {5.0f, 1.0f, -2.0f};
  TKZHookUpR hookUp;
  TKZHookUpInstance instance;
  // Null for the model is accepted here because the hook-up names no bone; the pose then comes
  // from the entity's world transform.
  ASSERT_EQ(AttachHookUpInstance(nullptr, nullptr, &instance, &hookUp, placed, 0.5f), 0);
  EXPECT_EQ(instance.value, 0.5f);
  TKZHookUpPose pose;
  ASSERT_EQ(GetHookUpInstancePose(&instance, &pose), 0);
  EXPECT_EQ(pose.position.x, 5.0f);
  EXPECT_EQ(pose.position.z, -2.0f);
  EXPECT_EQ(pose.rotation.w, 1.0f);

  hookUp.postOffset = {0.0f, 2.0f, 0.0f};
  // A directly written offset needs this call. The instance is not attached again: the next pose
  // request picks up the change, 1 + 2 = 3 in y.
  UpdateHookUpTransform(&hookUp);
  ASSERT_EQ(GetHookUpInstancePose(&instance, &pose), 0);
  EXPECT_EQ(pose.position.y, 3.0f) << "the offset is added";

  ResetHookUpInstance(&instance);
  EXPECT_EQ(instance.entity.Get(), nullptr);
  EXPECT_EQ(instance.value, 1.0f);
  EXPECT_EQ(GetHookUpInstancePose(&instance, &pose), -1);
  EXPECT_EQ(pose.rotation.w, 1.0f);
}

TEST(HookUpPose, ANamedBoneNeedsAModelThatHasIt) {
  TKZHookUpR hookUp;
  hookUp.bone.SetBoneName("Spine");
  TKZBoneBinding binding;
  EXPECT_EQ(BindHookUp(nullptr, &binding, &hookUp), -1) << "no model";
  // The first hook turns a bone name into an index, 3 for "Spine" and -1 for others. The second
  // gives a bone's matrix, here 10 up.
  SetHookUpBoneHooks(
      [](const TREModelResource*, const char* name) { return std::strcmp(name, "Spine") == 0 ? 3 : -1; },
      [](const void*, const TREModelResource*, int32_t, TEMatrix4x4* out) {
        MatrixFromTranslation(out, {0.0f, 10.0f, 0.0f});
        return 0;
      });
  auto* model = reinterpret_cast<TREModelResource*>(&binding);  // only passed through to the hooks
  ASSERT_EQ(BindHookUp(model, &binding, &hookUp), 0);
  EXPECT_EQ(binding.boneIndex, 3);
  EXPECT_EQ(binding.bound, 1);
  TKZHookUpContext context;
  context.model = model;
  // The matrix hook ignores this pointer, so the address of the context will do.
  context.mixer = &context;
  context.position = {1.0f, 0.0f, 0.0f};
  TKZHookUpPose pose;
  ASSERT_EQ(ComputeHookUpPose(&context, &hookUp, &pose), 0);
  EXPECT_EQ(pose.position.y, 10.0f) << "the bone's matrix comes before the entity's";
  EXPECT_EQ(pose.position.x, 1.0f);
  // "Tail" gets -1 from the name hook. The pose still holds (1, 10, 0) from the call before, so x
  // = 0 shows that a failure overwrites it.
  hookUp.bone.SetBoneName("Tail");
  EXPECT_EQ(ComputeHookUpPose(&context, &hookUp, &pose), -1);
  EXPECT_EQ(pose.position.x, 0.0f) << "the identity pose on failure";
  // The hooks outlast the test body; without this, later tests in the same process would still get
  // these lambdas.
  SetHookUpBoneHooks(nullptr, nullptr);
}

}  // namespace
