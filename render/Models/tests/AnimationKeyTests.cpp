/*
 * Exercises animation key lists from filling to evaluation, and the tracks and resources that hold
 * them. Lists are filled in rising time order, put through Optimize, Resample or
 * SetUniformKeyTimes, and then checked for their keys, their rates and the values evaluated from
 * them. The float rate and the fixed rate are checked as well as the samples, because they decide
 * how a time is turned into a key index. The storage tests pass objects through a memory stream,
 * in some cases into a different class from the one written. The render module is started before
 * each test and shut down after it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REPose.h"
#include "render/Module/RenderModule.h"

namespace {

constexpr TEQuaternion kIdentity = {0.0f, 0.0f, 0.0f, 1.0f};

// Such a quaternion has y = sin(angle / 2) and w = cos(angle / 2), so comparing y is enough to
// tell the angles used here apart.
TEQuaternion AboutY(float angle) {
  TEQuaternion q;
  QuaternionFromAxisAngle(&q, {0.0f, 1.0f, 0.0f}, angle);
  return q;
}

// Writes rate, a count and a block of its own keys: the counts a reader must
// distrust.
class ForgedKeyList : public TREVectorAKL {
 public:
  int32_t storedCount = 0;
  void SerializeFields(TEStorageStream* stream) override {
    float rate = 0.0f;
    stream->SerializeFloat(rate, 20);
    stream->SerializeInt(storedCount, 21);
    // The block keeps its true size of 16 bytes a key, one integer and three floats, whatever
    // storedCount claims.
    stream->SerializeBytes(keys_, 16 * count_, 22, "ifff");
  }
};

// The target type may differ from the written one, which lets a forged or mixed list be read by
// the real class. A failure on either side gives false.
template <class T>
bool RoundTrip(TEObject& from, T* to) {
  TEMemoryStream stream;
  if (WriteObjectToStream(&from, &stream) != S_OK) return false;
  // Writing leaves the stream at its end, so it is rewound before reading.
  stream.Seek(0, 0);
  return ReadObjectFromStream(to, &stream) == S_OK;
}

class AnimationKeys : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body.
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }
};

TEST_F(AnimationKeys, EvenSpacingSetsTheRateAndOptimiseCollapsesConstants) {
  struct Case {
    int32_t third;
    bool even;
  };
  // Even spacing over 100000 would put the third key at 66666.67. 66666 is within one unit of that
  // and counts as even; 66670 is more than three units away and does not.
  for (const Case& c : {Case{66666, true}, Case{66670, false}}) {
    TREVectorAKL list;
    int32_t times[] = {0, 33333, c.third, 100000};
    for (int32_t i = 0; i < 4; ++i) list.AddKey(times[i], {static_cast<float>(i), 0.0f, 0.0f});
    list.Optimize();
    EXPECT_EQ(list.GetCount(), 4);
    if (c.even) {
      EXPECT_FLOAT_EQ(list.GetRate(), 3.0f / 100000.0f);
      // The fixed rate is the float rate times 2^24, truncated: 0.00003 × 16777216 is 503.3,
      // stored as 503.
      EXPECT_EQ(list.GetFixedRate(), static_cast<int32_t>(3.0f / 100000.0f * 16777216.0f));
    } else {
      EXPECT_EQ(list.GetRate(), 0.0f) << c.third;
      EXPECT_EQ(list.GetFixedRate(), 0);
    }
    TEVector3 v;
    // With the even keys the rate gives index 50000 × 3 / 100000 = 1.5. The uneven list has no
    // rate and must reach nearly the same value from its key times.
    ASSERT_TRUE(EvaluateVector(&list, 50000, &v));  // halfway between keys 1 and 2
    EXPECT_NEAR(v.x, 1.5f, 0.01f);
  }

  TRETranslationAKL zero;
  TRETranslationAKL constant;
  TREScaleAKL unit;
  for (int32_t i = 0; i < 10; ++i) {
    zero.AddKey(i * 1000, {0.0f, 0.0f, 0.0f});
    constant.AddKey(i * 1000, {1.0f, 2.0f, 3.0f});
    unit.AddKey(i * 1000, {1.0f, 1.0f, 1.0f});
  }
  // Constant lists shrink. Zero translations and unit scales change nothing and lose all keys,
  // while any other constant keeps a single key.
  zero.Optimize();
  constant.Optimize();
  unit.Optimize();
  EXPECT_EQ(zero.GetCount(), 0);
  EXPECT_EQ(unit.GetCount(), 0);
  ASSERT_EQ(constant.GetCount(), 1);
  // The remaining key carries the time of the last one, 9 × 1000.
  EXPECT_EQ(constant.GetKeys()[0].time, 9000);
  EXPECT_EQ(constant.GetKeys()[0].value.y, 2.0f);
  // The sevens would show a write by an evaluator that reports no key.
  TEVector3 out = {7.0f, 7.0f, 7.0f};
  EXPECT_FALSE(EvaluateVector(&zero, 0, &out));  // empty: not found, out unchanged
  EXPECT_EQ(out.x, 7.0f);

  TRERotationAKL rotation;
  for (int32_t i = 0; i < 5; ++i) rotation.AddKey(i * 100, kIdentity);
  rotation.Optimize();
  EXPECT_EQ(rotation.GetCount(), 1);  // identity rotations stay
}

TEST_F(AnimationKeys, FastEvaluatorsPickAndBlendKeys) {
  TRERotationAKL list;
  list.AddKey(0, AboutY(0.0f));
  list.AddKey(1000, AboutY(1.0f));
  list.AddKey(3000, AboutY(2.0f));
  TEQuaternion q;
  ASSERT_TRUE(EvaluateRotation(&q, 500, &list, false));  // exactly half-way: the later key
  EXPECT_FLOAT_EQ(q.y, AboutY(1.0f).y);
  ASSERT_TRUE(EvaluateRotation(&q, 499, &list, false));
  EXPECT_FLOAT_EQ(q.y, 0.0f);
  // 2000 is halfway between the keys at 1000 and 3000, so the angle is halfway between 1 and 2.
  ASSERT_TRUE(EvaluateRotation(&q, 2000, &list, true));
  EXPECT_NEAR(q.y, AboutY(1.5f).y, 1e-3f);
  ASSERT_TRUE(EvaluateRotation(&q, -50, &list, true));  // before the first key
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  ASSERT_TRUE(EvaluateRotation(&q, 9000, &list, true));  // after the last
  EXPECT_FLOAT_EQ(q.y, AboutY(2.0f).y);
  ASSERT_TRUE(EvaluateQuatSearched(2000, &list, &q));
  EXPECT_NEAR(q.y, AboutY(1.5f).y, 1e-3f);

  TEMatrix4x4 m;
  MatrixIdentity(&m);
  ASSERT_TRUE(list.ApplyToMatrix(&m, 3000));
  TEQuaternion fromMatrix;
  QuaternionFromMatrix(&fromMatrix, m);
  EXPECT_NEAR(fromMatrix.y, AboutY(2.0f).y, 1e-5f);

  TRETranslationAKL translation;
  translation.AddKey(0, {0.0f, 0.0f, 0.0f});
  translation.AddKey(1000, {10.0f, 0.0f, 0.0f});
  // The matrix still holds the rotation by 2 about y, whose first element is cos 2, about -0.42.
  // Finding 1 there shows that the call replaces the matrix instead of multiplying into it.
  ASSERT_TRUE(translation.ApplyToMatrix(&m, 250));
  EXPECT_FLOAT_EQ(m.m[3][0], 2.5f);
  EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
  TREScaleAKL scale;
  scale.AddKey(0, {2.0f, 3.0f, 4.0f});
  ASSERT_TRUE(scale.ApplyToMatrix(&m, 0));
  EXPECT_EQ(m.m[1][1], 3.0f);
  // The 2.5 from the translation is gone, so the scale replaces the matrix too.
  EXPECT_EQ(m.m[3][0], 0.0f);
}

// The fixed-rate product passes 32 bits for 1,000 keys a second past about
// 32.8 s; the index must still be the one the rate gives.
TEST_F(AnimationKeys, DenseLongListsIndexPastThirtyTwoBits) {
  TREVectorAKL list;
  ASSERT_TRUE(list.SetCapacity(40000));
  for (int32_t i = 0; i < 40000; ++i) list.AddKey(i * 1000, {static_cast<float>(i), 0.0f, 0.0f});
  list.Optimize();
  ASSERT_NE(list.GetFixedRate(), 0);
  TEVector3 v;
  ASSERT_TRUE(EvaluateVector(&list, 39999000, &v));
  EXPECT_EQ(v.x, 39999.0f);
  // Halfway between keys 35000 and 35001, so an index that wrapped would give a value far from
  // this one.
  ASSERT_TRUE(EvaluateVector(&list, 35000500, &v));
  EXPECT_NEAR(v.x, 35000.5f, 0.01f);
  // The extreme times must end at the last and first key without the rate product overflowing.
  ASSERT_TRUE(EvaluateVector(&list, INT64_MAX, &v));
  EXPECT_EQ(v.x, 39999.0f);
  ASSERT_TRUE(EvaluateVector(&list, INT64_MIN, &v));
  EXPECT_EQ(v.x, 0.0f);

  // A stored negative rate indexes key 0 at any time; the blend towards key 1
  // from the far future must not overflow.
  TRERotationAKL odd;
  odd.AddKey(-1000, {0.0f, 0.0f, 0.0f, 1.0f});
  odd.AddKey(0, {0.0f, 1.0f, 0.0f, 0.0f});
  odd.SetRate(-0.001f);
  TEQuaternion q;
  ASSERT_TRUE(EvaluateRotation(&q, INT64_MAX, &odd, false));
  EXPECT_EQ(q.y, 1.0f);
}

TEST_F(AnimationKeys, ResampleAndUniformTimes) {
  TRERotationAKL two;
  two.AddKey(0, kIdentity);
  two.AddKey(1000, AboutY(1.0f));
  // Two keys are too few to thin out and stay as they are.
  two.Resample(0.5f);
  EXPECT_EQ(two.GetCount(), 2);

  TRERotationAKL eleven;
  TRETranslationAKL positions;
  for (int32_t i = 0; i < 11; ++i) {
    eleven.AddKey(i * 1000, AboutY(0.1f * static_cast<float>(i)));
    positions.AddKey(i * 1000, {static_cast<float>(i), 0.0f, 0.0f});
  }
  // Eleven keys span ten intervals. Half of them is five, so six keys remain at 0, 2000 up to
  // 10000, with both ends kept.
  eleven.Resample(0.5f);
  positions.Resample(0.5f);
  ASSERT_EQ(eleven.GetCount(), 6);
  EXPECT_EQ(eleven.GetKeys()[5].time, 10000);
  EXPECT_FLOAT_EQ(eleven.GetKeys()[5].value.y, AboutY(1.0f).y);
  EXPECT_EQ(eleven.GetKeys()[1].time, 2000);
  EXPECT_FLOAT_EQ(eleven.GetRate(), 5.0f / 10000.0f);
  EXPECT_EQ(eleven.GetFixedRate(), 0);
  ASSERT_EQ(positions.GetCount(), 6);
  // Key 3 now lies at 6000, where the original positions held 6.
  EXPECT_FLOAT_EQ(positions.GetKeys()[3].value.x, 6.0f);

  TREScaleAKL scale;  // scale lists keep their keys
  for (int32_t i = 0; i < 5; ++i) scale.AddKey(i * 10, {1.0f, 1.0f, static_cast<float>(i)});
  scale.Resample(0.5f);
  EXPECT_EQ(scale.GetCount(), 5);

  scale.SetUniformKeyTimes(250);
  // Key i is placed at i × 250, so key 4 lands on 1000.
  EXPECT_EQ(scale.GetKeys()[4].time, 1000);
  EXPECT_FLOAT_EQ(scale.GetRate(), 1.0f / 250.0f);
  EXPECT_EQ(scale.GetFixedRate(), static_cast<int32_t>(1.0f / 250.0f * 16777216.0f));
  eleven.SetUniformKeyTimes(100);
  EXPECT_EQ(eleven.GetKeys()[5].time, 500);
  EXPECT_EQ(eleven.GetFixedRate(), 0);  // quaternion lists keep their fixed rate

  // A step of 0 gives no usable rate: the keys (all at 0) are searched.
  scale.SetUniformKeyTimes(0);
  EXPECT_EQ(scale.GetFixedRate(), 0);
  TEVector3 v;
  // Time 10 lies after all the keys, so the last one, with z = 4, is taken.
  ASSERT_TRUE(EvaluateVector(&scale, 10, &v));
  EXPECT_EQ(v.z, 4.0f);
  // Time 0 equals the time of each key, and the search settles on the first.
  ASSERT_TRUE(EvaluateVectorSearched(0, &scale, &v));
  EXPECT_EQ(v.z, 0.0f);
}

TEST_F(AnimationKeys, StoredListsRoundTripAndDistrustTheirCounts) {
  TRERotationAKL list;
  for (int32_t i = 0; i < 3; ++i) list.AddKey(i * 100, AboutY(static_cast<float>(i)));
  list.Optimize();
  TRERotationAKL read;
  ASSERT_TRUE(RoundTrip(list, &read));
  ASSERT_EQ(read.GetCount(), 3);
  EXPECT_EQ(read.GetFixedRate(), list.GetFixedRate());
  // Three keys of 20 bytes: an integer time and four floats.
  EXPECT_EQ(std::memcmp(read.GetKeys(), list.GetKeys(), 60), 0);

  // Three keys are really stored. -1 is negative, 4 is one too many, and 0x7fffffff times 16 does
  // not fit 32 bits; 2 lies within the block and is accepted.
  for (int32_t stored : {-1, 4, 0x7fffffff, 2}) {
    ForgedKeyList forged;
    for (int32_t i = 0; i < 3; ++i) forged.AddKey(i, {1.0f, 2.0f, 3.0f});
    forged.storedCount = stored;
    TRETranslationAKL target;
    // This key must disappear even when the count is refused, so a bad read leaves an empty list
    // and not the old contents.
    target.AddKey(5, {9.0f, 9.0f, 9.0f});
    RoundTrip(forged, &target);
    EXPECT_EQ(target.GetCount(), stored == 2 ? 2 : 0) << stored;
  }
}

TEST_F(AnimationKeys, TracksFoundByExactNameAndTheirDelta) {
  TREAnimationList tracks;
  for (const char* name : {"Hips", "Spine", "Hips"}) {
    auto* track = new TREAnimation;
    track->SetName(name);
    tracks.Add(track);
    // The list keeps its own reference, so the one from new is given up.
    track->Release();
  }
  // Of two tracks with the same name the later index is returned. Hash 0 searches by name alone.
  EXPECT_EQ(FindAnimation("Hips", &tracks, 0), 2);
  EXPECT_EQ(FindAnimation("hips", &tracks, 0), -1);
  EXPECT_EQ(FindAnimation("Spine", &tracks, tracks.GetAnimation(1)->GetNameHash()), 1);
  // A non-zero hash must match as well, even when the name is right.
  EXPECT_EQ(FindAnimation("Spine", &tracks, 12345), -1);
  EXPECT_EQ(FindAnimation(nullptr, &tracks, 0), -1);

  TREAnimation* spine = tracks.GetAnimation(1);
  TEQuaternion delta;
  EvaluateRotationDelta(0, spine, &delta, 1000);  // no rotations: identity
  EXPECT_EQ(delta.w, 1.0f);
  spine->rotation.AddKey(0, AboutY(0.25f));
  spine->rotation.AddKey(1000, AboutY(1.0f));
  // From angle 0.25 to 1.0 the turn is 0.75.
  EvaluateRotationDelta(0, spine, &delta, 1000);
  EXPECT_NEAR(delta.y, AboutY(0.75f).y, 1e-5f);
  EXPECT_NEAR(delta.w, AboutY(0.75f).w, 1e-5f);

  // Compressed samples, when present, replace the keys.
  TECompressedQuat identity = {0, 0, 0, 32767};
  TECompressedQuat half = {0, 16384, 0, 28378};  // about 1.05 rad about y
  spine->compressed.samples.Add(identity);
  spine->compressed.samples.Add(half);
  // At 0.001 samples per unit, time 1000 falls on the second sample. The keys would give a y of
  // about 0.37 instead of 0.5.
  spine->compressed.sampleRate = 0.001f;
  EvaluateRotationDelta(0, spine, &delta, 1000);
  EXPECT_NEAR(delta.y, 16384.0f / 32767.0f, 1e-4f);
}

TEST_F(AnimationKeys, StoredTrackListsHoldTracksOnly) {
  TEObjectList stored;
  TERef other;
  other.Adopt(new TREPoseList);
  TERef track;
  track.Adopt(new TREAnimation);
  track.As<TREAnimation>()->SetName("Hips");
  stored.Add(other.Get());
  stored.Add(track.Get());
  TREAnimationList read;
  ASSERT_TRUE(RoundTrip(stored, &read));
  // The pose list is dropped on reading and does not leave an empty slot.
  ASSERT_EQ(read.GetCount(), 1);
  ASSERT_NE(read.GetAnimation(0), nullptr);
  EXPECT_STREQ(read.GetAnimation(0)->GetName(), "Hips");
  stored.SetCount(0);
}

TEST_F(AnimationKeys, ResourceTimingMemoryAndStoredTracks) {
  TREAnimationResource resource;
  auto* track = new TREAnimation;
  track->SetName("Spine");
  track->duration = 900000;
  for (int32_t i = 0; i < 10; ++i) track->rotation.AddKey(i * 100000, AboutY(0.1f * static_cast<float>(i)));
  // Sets the capacity to the key count, so the memory figures below do not depend on how AddKey
  // grows the array.
  track->rotation.SetCapacity(10);
  resource.animations.Add(track);
  track->Release();
  EXPECT_EQ(GetAnimationListMemorySize(&resource.animations), 288);
  EXPECT_EQ(resource.GetMemoryUsage(), 400);
  ResourceMemoryInfo info;
  resource.GetMemoryInfo(&info);
  EXPECT_EQ(info.counters[1].sum, static_cast<int32_t>(sizeof(TREAnimationResource)) + 288);
  EXPECT_EQ(GetAnimationListDuration(&resource.animations), 900000);
  resource.ComputeTiming();
  // Ten keys lie 100000 microseconds apart, which makes ten samples a second.
  EXPECT_FLOAT_EQ(resource.sampleRate, 10.0f);
  EXPECT_EQ(resource.duration, 900000);

  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&resource, &stream), S_OK);
  stream.Seek(0, 0);
  TREAnimationResource read;
  ASSERT_EQ(ReadObjectFromStream(&read, &stream), S_OK);
  ASSERT_EQ(read.animations.GetCount(), 1);
  const TREAnimation* copy = read.animations.GetAnimation(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), "Spine");
  // The hash must survive storage along with the name, since FindAnimation compares it when one is
  // passed.
  EXPECT_EQ(copy->GetNameHash(), track->GetNameHash());
  EXPECT_EQ(copy->duration, 900000);
  EXPECT_EQ(copy->rotation.GetCount(), 10);
  EXPECT_EQ(read.duration, 900000);
  EXPECT_FLOAT_EQ(read.sampleRate, 10.0f);
}

}  // namespace
