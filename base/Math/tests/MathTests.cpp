/*
 * Exercises the float, vector, matrix, projective and quaternion routines, mostly with small cases
 * whose answers can be worked out by hand. Points are row vectors for the 4x4 matrices, so in a
 * product the left matrix acts first, and quaternion products are checked to follow the same
 * order. Comparisons use a tolerance where rounding is allowed and raw bits where two routes must
 * agree exactly. Two pieces of shared state are touched, the thread's random generator and the
 * switch between platform and own maths, and the tests that change them put them back. The last
 * test condenses a long workload into one hash that must stay the same across builds and machines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Copies the representation, so tests can tell 0 from -0 and compare NaNs, which the float
// operators cannot do. memcpy avoids the undefined behaviour of reading a float through an integer
// pointer.
uint32_t Bits(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

float FromBits(uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Stricter than comparing elements with ==: a zero of the other sign counts as a difference, while
// identical NaN patterns count as equal.
bool SameBits(const TEMatrix4x4& a, const TEMatrix4x4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A tolerance of 0 demands equal values but still accepts -0 for 0, unlike the bit comparisons.
void ExpectNear(const TEVector2& v, float x, float y, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
}

void ExpectNear(const TEVector3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

void ExpectNear(const TEVector3& v, const TEVector3& w, float tol = 1e-5f) {
  ExpectNear(v, w.x, w.y, w.z, tol);
}

void ExpectNear(const TEMatrix4x4& a, const TEMatrix4x4& b, float tol = 1e-5f) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "element " << r << "," << c;
  }
}

// q and -q are the same rotation.
void ExpectSameRotation(const TEQuaternion& a, const TEQuaternion& b, float tol = 1e-5f) {
  // The sign of the dot product tells which of b and -b lies nearer to a. For a = (0, 0, 0, 1) and
  // b = (0, 0, 0, -1) it is -1, so b is flipped and the two match.
  const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  const float s = d < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(a.x, s * b.x, tol);
  EXPECT_NEAR(a.y, s * b.y, tol);
  EXPECT_NEAR(a.z, s * b.z, tol);
  EXPECT_NEAR(a.w, s * b.w, tol);
}

// The four numbers must not all be zero, as the division would then give NaN. Unit(1, 1, 0, 0) is
// about (0.7071, 0.7071, 0, 0), a half turn.
TEQuaternion Unit(float x, float y, float z, float w) {
  const float n = std::sqrt(x * x + y * y + z * z + w * w);
  return {x / n, y / n, z / n, w / n};
}

// The thread's generator state from which the next draw is `next`.
uint32_t StateBefore(uint32_t next) {
  constexpr uint32_t kMultiplier = 1103515245u;
  uint32_t inverse = kMultiplier;
  // Newton's iteration for the inverse modulo 2^32. An odd number is its own inverse modulo 8, so
  // the start has 3 correct bits, and each pass doubles them: 6, 12, 24, then past 32. The result
  // holds modulo 2^31 as well, which is what the generator needs.
  for (int i = 0; i < 5; ++i) inverse *= 2u - kMultiplier * inverse;
  return ((next - 12345u) * inverse) & 0x7FFFFFFFu;
}

// Gives the test a generator slot and restores the thread's state afterwards.
class MathRandomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before the allocation. Afterwards the index is valid in either case, and
    // TearDown could not tell a slot made here from one that was already there.
    ownsSlot_ = GetRandomSlotIndex() < 0;
    ASSERT_TRUE(AllocRandomSlot());
    saved_ = GetRandomState();
  }
  void TearDown() override {
    // The state has to go back before the slot is freed, because seeding without a slot stores
    // nothing.
    SeedRandom(saved_);
    if (ownsSlot_) FreeRandomSlot();
  }

 private:
  // True when this fixture made the slot. A slot that existed before the test stays allocated.
  bool ownsSlot_ = false;
  uint32_t saved_ = 0;
};

// ---------------------------------------------------------------------------
// Floats

TEST(MathFloat, ClampedInverseTrigonometry) {
  // Values just outside [-1, 1], as rounding of a dot product can produce, must act like the
  // nearest end: 1.0000001 gives an arc cosine of exactly 0.
  struct Case {
    float x, acos, asin;
  } cases[] = {
      {1.0000001f, 0.0f, kHalfPi},    {-1.0000001f, kPi, -kHalfPi}, {2.0f, 0.0f, kHalfPi},
      {1.0f, 0.0f, kHalfPi},          {-1.0f, kPi, -kHalfPi},       {0.0f, kHalfPi, 0.0f},
      {0.5f, 1.0471976f, 0.5235988f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ClampedAcos(c.x), c.acos) << c.x;
    EXPECT_FLOAT_EQ(ClampedAsin(c.x), c.asin) << c.x;
  }
  // The unclamped function gives NaN for the same input, which is why callers with computed
  // cosines need the clamped form.
  EXPECT_TRUE(std::isnan(FloatAcos(1.0000001f)));
}

// The arguments are y, then x. The origin gives 0, and the negative x axis gives pi rather than
// -pi.
TEST(MathFloat, ArcTan2Quadrants) {
  struct Case {
    float y, x, expected;
  } cases[] = {
      {0.0f, -1.0f, kPi},
      {0.0f, 0.0f, 0.0f},
      {0.0f, 1.0f, 0.0f},
      {-1.0f, 0.0f, -kHalfPi},
      {1.0f, 0.0f, kHalfPi},
      {1.0f, 1.0f, kPi / 4},
      {1.0f, -1.0f, 3 * kPi / 4},
      {-1.0f, -1.0f, -3 * kPi / 4},
      {-1.0f, 1.0f, -kPi / 4},
      {0.3f, -2.0f, std::atan2(0.3f, -2.0f)},
      {-5.0f, 0.1f, std::atan2(-5.0f, 0.1f)},
  };
  for (const Case& c : cases) EXPECT_NEAR(ArcTan2(c.y, c.x), c.expected, 1e-6f) << c.y << ", " << c.x;
}

// The result is the remainder after whole turns and keeps the sign of the input: -7 becomes -7 +
// 6.2832 = -0.7168, not 5.5664. An angle just below a full turn is left as it is instead of
// becoming slightly negative.
TEST(MathFloat, WrapAngleKeepsSign) {
  struct Case {
    float a, expected;
  } cases[] = {{-7.0f, -0.71681469f},     {7.0f, 0.71681469f}, {0.0f, 0.0f},
               {3 * kTwoPi + 0.5f, 0.5f}, {-0.25f, -0.25f},    {kTwoPi - 0.001f, kTwoPi - 0.001f}};
  for (const Case& c : cases) EXPECT_NEAR(WrapAngle(c.a), c.expected, 2e-5f) << c.a;
}

TEST(MathFloat, AngleFromToAndRamp) {
  EXPECT_NEAR(AngleFromTo(0.0f, 1.0f), 1.0f, 1e-6f);
  // The difference is always expressed as a forward turn, so going from 1 back to 0 costs 2 pi -
  // 1, about 5.283.
  EXPECT_NEAR(AngleFromTo(1.0f, 0.0f), kTwoPi - 1.0f, 1e-6f);
  EXPECT_NEAR(AngleFromTo(-0.5f, 0.5f), 1.0f, 1e-6f);
  // A start beyond one turn is wrapped: 7 counts as 0.7168, and 0.5 - 0.7168 + 6.2832 is about
  // 6.066.
  EXPECT_NEAR(AngleFromTo(7.0f, 0.5f), 0.5f + kTwoPi - 0.71681469f, 2e-5f);
  EXPECT_EQ(AngleFromTo(2.0f, 2.0f), 0.0f);

  EXPECT_EQ(AngleRamp30(-0.1f), 0.0f);
  EXPECT_EQ(AngleRamp30(0.0f), 0.0f);
  // The ramp rises linearly from 0 at angle 0 to 1 at pi/6, so half of pi/6 gives 0.5. Angles
  // outside that span stick to the ends.
  EXPECT_NEAR(AngleRamp30(kPiOverSix / 2), 0.5f, 1e-6f);
  EXPECT_EQ(AngleRamp30(0.6f), 1.0f);
}

// A half has 10 fraction bits, and its denormals count in units of 2^-24. So 2^-15 is 512 units,
// or 0x0200, and 1 + 2^-11, which needs an eleventh bit, falls back to 0x3C00.
TEST(MathFloat, FloatToHalfBits) {
  struct Case {
    float x;
    uint16_t expected;
  } cases[] = {
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      {65504.0f, 0x7BFF},
      {65536.0f, 0x7C00},  // too large: infinity
      {-1e10f, 0xFC00},
      {kInf, 0x7C00},
      {-kInf, 0xFC00},
      {1.0f + 0x1p-10f, 0x3C01},
      {1.0f + 0x1p-11f, 0x3C00},  // truncated, not rounded
      {0x1p-14f, 0x0400},         // smallest normal
      {0x1p-15f, 0x0200},         // denormal
      {-0x1p-24f, 0x8001},        // smallest denormal keeps its sign
      {0x1p-25f, 0x0000},
      {-0x1p-26f, 0x0000},  // below the denormal range: positive zero
      {0.0f, 0x0000},
      {-0.0f, 0x0000},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToHalf(c.x), c.expected) << c.x;

  // A NaN must remain a NaN with its sign. The pattern 0x7F800001 is the hard one: its only
  // fraction bit lies among the 13 that a plain shift drops, which would leave infinity.
  for (uint32_t nan : {0x7FC00000u, 0x7F800001u, 0xFFFFE000u}) {
    const uint16_t h = FloatToHalf(FromBits(nan));
    EXPECT_EQ(h & 0x7C00, 0x7C00) << std::hex << nan;
    EXPECT_NE(h & 0x03FF, 0) << std::hex << nan;
    EXPECT_EQ(h & 0x8000, (nan >> 16) & 0x8000) << std::hex << nan;
  }
}

// ---------------------------------------------------------------------------
// 2D vectors

TEST(MathVector2, NormalizeToleratesZero) {
  // A zero vector has no direction. It must come back as zero with a reported length of 0, not as
  // NaN from dividing by the length.
  TEVector2 zero = {0.0f, 0.0f};
  Vector2Normalize(&zero);
  ExpectNear(zero, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Vector2NormalizeLength(&zero), 0.0f);

  TEVector2 v = {3.0f, -4.0f};
  EXPECT_FLOAT_EQ(Vector2NormalizeLength(&v), 5.0f);
  ExpectNear(v, 0.6f, -0.8f, 1e-7f);
}

// The counter-clockwise and clockwise angles of a pair add up to a full turn, except that equal
// directions give 0 for both. A zero vector gives 0 throughout, whereas AngleBetween3D answers
// pi/2 for it.
TEST(MathVector2, Angles) {
  struct Case {
    TEVector2 u, v;
    float between, ccw, cw;
  } cases[] = {
      {{1, 0}, {0, 1}, kHalfPi, kHalfPi, 3 * kHalfPi},
      {{0, 1}, {1, 0}, kHalfPi, 3 * kHalfPi, kHalfPi},
      {{2, 0}, {-3, 0}, kPi, kPi, kPi},
      {{1, 1}, {5, 5}, 0, 0, 0},
      {{0, 0}, {1, 0}, 0, 0, 0},
      {{1, 0}, {0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AngleBetween2D(c.u, c.v), c.between, 1e-6f);
    EXPECT_NEAR(SignedAngle2D(c.u, c.v), c.ccw, 1e-6f);
    EXPECT_NEAR(SignedAngle2DClockwise(c.u, c.v), c.cw, 1e-6f);
  }
  EXPECT_NEAR(Vector2Angle({1, 0}), 0.0f, 1e-7f);
  EXPECT_NEAR(Vector2Angle({0, 1}), kHalfPi, 1e-6f);
  EXPECT_NEAR(Vector2Angle({-1, 0}), kPi, 1e-6f);
  // The angle runs from 0 up to a full turn, so straight down is 3 pi/2 and not -pi/2.
  EXPECT_NEAR(Vector2Angle({0, -1}), 3 * kHalfPi, 1e-6f);
  // Rounding may push the dot product of unit vectors past 1.
  EXPECT_EQ(AngleBetweenUnit2D({1.0000001f, 0}, {1.0f, 0}), 0.0f);
  EXPECT_FLOAT_EQ(AngleBetweenUnit2D({1.0000001f, 0}, {-1.0f, 0}), kPi);
}

TEST(MathVector2, RotateAllowsSameSourceAndDestination) {
  TEVector2 out;
  RotateVector2D({1, 0}, &out, kHalfPi);
  ExpectNear(out, 0.0f, 1.0f, 1e-6f);

  TEVector2 v = {0.3f, -0.8f};
  RotateVector2D(v, &out, 1.2f);
  // Source and destination are the same vector. Storing the new x before y has been computed from
  // the old x would give bits that differ from the separate output above.
  RotateVector2D(v, &v, 1.2f);
  EXPECT_EQ(Bits(v.x), Bits(out.x));
  EXPECT_EQ(Bits(v.y), Bits(out.y));
}

// The direction is turned towards the reference only as far as needed. At 90 degrees apart with a
// limit of 45 it ends halfway, at (r, r), on whichever side the reference lies. A limit of 0 gives
// the reference itself.
TEST(MathVector2, ClampDirectionToAngle) {
  const float r = std::sqrt(0.5f);
  struct Case {
    TEVector2 d, ref;
    float max;
    TEVector2 expected;
  } cases[] = {
      {{1, 0}, {0, 1}, kPi / 4, {r, r}},    // ref counter-clockwise: turned towards it
      {{1, 0}, {0, -1}, kPi / 4, {r, -r}},  // ref clockwise
      {{1, 0}, {r, r}, kHalfPi, {1, 0}},    // already within the limit
      {{1, 0}, {-1, 0.001f}, 0.0f, {-1, 0.001f}}, {{0, 1}, {0, 1}, 0.0f, {0, 1}},
  };
  for (const Case& c : cases) {
    TEVector2 d = c.d;
    ClampDirectionToAngle2D(&d, c.ref, c.max);
    ExpectNear(d, c.expected.x, c.expected.y, 1e-3f);
  }
  // Whatever the start, the result ends within the limit of the reference.
  const TEVector2 ref = {0.6f, 0.8f};
  // Starts spread evenly around the circle cover both turning senses, starts already within the
  // limit and those nearly opposite. The small extra allowance absorbs rounding.
  for (int i = 0; i < 64; ++i) {
    TEVector2 d;
    RotateVector2D({1, 0}, &d, i * kTwoPi / 64);
    ClampDirectionToAngle2D(&d, ref, 0.4f);
    EXPECT_LE(AngleBetween2D(d, ref), 0.4f + 1e-4f) << i;
  }
}

// From (0, -1) to (1, 0) the angles are 270 and 0 degrees. Averaging them would point to 135
// degrees, away from both, while the shorter way passes through 315 degrees, which is (r, -r).
TEST(MathVector2, InterpolateDirectionTakesShorterWay) {
  const float r = std::sqrt(0.5f);
  struct Case {
    TEVector2 from, to;
    float t;
    TEVector2 expected;
  } cases[] = {
      {{1, 0}, {0, 1}, 0.5f, {r, r}}, {{1, 0}, {0, -1}, 0.5f, {r, -r}}, {{0, -1}, {1, 0}, 0.5f, {r, -r}},
      {{1, 0}, {0, 1}, 0.0f, {1, 0}}, {{1, 0}, {0, 1}, 1.0f, {0, 1}},   {{1, 0}, {1, 0}, 0.5f, {1, 0}},
  };
  for (const Case& c : cases) {
    TEVector2 out;
    InterpolateDirection2D(c.from, c.to, c.t, &out);
    ExpectNear(out, c.expected.x, c.expected.y, 1e-5f);
  }
}

TEST(MathVector2, IntersectLines) {
  float s = 7, t = 7;
  // Each line is a point followed by a direction, and the outputs are the multiples of the
  // directions: (0, 0) + 2 * (1, 0) and (2, -1) + 0.5 * (0, 2) both reach (2, 0).
  EXPECT_EQ(IntersectLines2D({0, 0}, {1, 0}, {2, -1}, {0, 2}, &s, &t), S_OK);
  EXPECT_FLOAT_EQ(s, 2.0f);
  EXPECT_FLOAT_EQ(t, 0.5f);

  // Recognisable values are put in first, so that the check on s can show it is left alone when
  // parallel lines fail.
  s = t = 7;
  EXPECT_EQ(IntersectLines2D({0, 0}, {1, 1}, {0, 1}, {2, 2}, &s, &t), E_FAIL);  // parallel, distinct
  EXPECT_EQ(s, 7.0f);
  // Lines on top of each other get their own result code, and both parameters are set to 0.
  EXPECT_EQ(IntersectLines2D({0, 0}, {1, 1}, {3, 3}, {-2, -2}, &s, &t), kLinesCoincide);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(t, 0.0f);
}

TEST_F(MathRandomTest, RandomDirection2D) {
  // A first draw of exactly 2^30 gives x = 0: the answer is (0, +-1) by the
  // parity of the next draw.
  SeedRandom(1u << 30);
  // The state is the value last drawn, so seeding with 2^30 makes this the draw that follows 2^30.
  // It is 2^30 + 12345, an odd number, so y should be 1.
  const bool odd = (RandomInt() & 1) != 0;
  // Rewinding one step makes 2^30 itself the first draw inside the call, and the number inspected
  // above the second.
  SeedRandom(StateBefore(1u << 30));
  TEVector2 v;
  RandomDirection2D(&v);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, odd ? 1.0f : -1.0f);

  // Just outside the band the sample is normalised as drawn.
  SeedRandom(StateBefore((1u << 30) + 200000u));
  // A first draw 200000 above the middle is far enough from it for the ordinary path, so x comes
  // out positive and the vector has unit length.
  RandomDirection2D(&v);
  EXPECT_GT(v.x, 0.0f);
  EXPECT_NEAR(v.x * v.x + v.y * v.y, 1.0f, 1e-6f);

  SeedRandom(12345);
  // A fixed seed makes any failure repeatable, and the assertion stops at the first bad vector
  // instead of reporting thousands.
  for (int i = 0; i < 2000; ++i) {
    RandomDirection2D(&v);
    ASSERT_NEAR(v.x * v.x + v.y * v.y, 1.0f, 1e-5f);
  }
}

// The same seed must replay the same vectors to the last bit, since a sample may depend on nothing
// but the thread's state. The tolerance test alone would miss a stray extra draw.
TEST_F(MathRandomTest, RandomUnitVector3IsUnitAndReproducible) {
  SeedRandom(99);
  TEVector3 first[50];
  for (TEVector3& v : first) {
    RandomUnitVector3(&v);
    ASSERT_TRUE(IsUnitVector3(v));
  }
  SeedRandom(99);
  for (const TEVector3& expected : first) {
    TEVector3 v;
    RandomUnitVector3(&v);
    EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0);
  }
}

// ---------------------------------------------------------------------------
// 3D vectors

TEST(MathVector3, NormalizeAndLength) {
  TEVector3 v = {0, 0, 0};
  // Input and output are the same object, and the length is zero: neither may produce NaN.
  NormalizeVector3Into(v, &v);
  ExpectNear(v, 0, 0, 0, 0);
  EXPECT_EQ(NormalizeVector3(&v), 0.0f);
  ExpectNear(v, 0, 0, 0, 0);

  // The numbers 2, 3, 6 are chosen for their whole length: 4 + 9 + 36 = 49, so 7. The two points
  // compared below differ by the same 2, 3, 6.
  v = {2, 3, 6};
  TEVector3 out;
  NormalizeVector3Into(v, &out);
  ExpectNear(out, 2.0f / 7, 3.0f / 7, 6.0f / 7, 1e-7f);
  NormalizeVector3Into(v, &v);  // out may be the input
  ExpectNear(v, out, 0);

  v = {2, 3, 6};
  EXPECT_FLOAT_EQ(NormalizeVector3(&v), 7.0f);
  EXPECT_FLOAT_EQ(Vector3Length({2, 3, 6}), 7.0f);
  EXPECT_FLOAT_EQ(DistanceSquared3({1, 1, 1}, {3, 4, 7}), 49.0f);
  EXPECT_FLOAT_EQ(Distance3({1, 1, 1}, {3, 4, 7}), 7.0f);
  EXPECT_EQ(Distance3({1, 1, 1}, {1, 1, 1}), 0.0f);
}

// The return value is the length before the change. A zero vector cannot be stretched and stays
// zero, while (3, 0, 4), of length 5, is doubled to reach 10.
TEST(MathVector3, SetAndClampLength) {
  struct Case {
    TEVector3 v;
    float length;
    float former;
    TEVector3 expected;
  } cases[] = {
      {{0, 0, 0}, 5, 0, {0, 0, 0}},
      {{3, 0, 4}, 0, 5, {0, 0, 0}},
      {{3, 0, 4}, 10, 5, {6, 0, 8}},
  };
  for (const Case& c : cases) {
    TEVector3 v = c.v;
    EXPECT_FLOAT_EQ(SetVector3Length(&v, c.length), c.former);
    ExpectNear(v, c.expected);
  }

  TEVector3 v = {3, 0, 4};
  // The result says whether the vector was shortened. A length equal to the limit counts as within
  // it, and the vector is then left untouched.
  EXPECT_FALSE(ClampVector3Length(&v, 5));
  ExpectNear(v, 3, 0, 4, 0);
  EXPECT_TRUE(ClampVector3Length(&v, 2.5f));
  ExpectNear(v, 1.5f, 0, 2, 1e-6f);
}

TEST(MathVector3, UnitTests) {
  EXPECT_TRUE(IsUnitVector3({1, 0, 0}));
  // The tolerance lies between these two cases: an error of 0.0004 in length passes and one of
  // 0.001 does not.
  EXPECT_TRUE(IsUnitVector3({1.0004f, 0, 0}));
  EXPECT_FALSE(IsUnitVector3({1.001f, 0, 0}));
  EXPECT_FALSE(IsUnitVector3({0, 0, 0}));

  EXPECT_TRUE(IsRightHandedUnitTriple({1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  // Swapping the first two axes makes the triple left-handed although every vector is still a
  // unit. The next case is correctly ordered but has an axis of length 2.
  EXPECT_FALSE(IsRightHandedUnitTriple({0, 1, 0}, {1, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(IsRightHandedUnitTriple({2, 0, 0}, {0, 1, 0}, {0, 0, 1}));
}

TEST(MathVector3, CrossProductOrientation) {
  TEVector3 out;
  // The second argument comes first in the product, so x and y give -z. Code that needs the usual
  // a x b has to swap the arguments.
  CrossProduct3({1, 0, 0}, {0, 1, 0}, &out);  // b x a
  ExpectNear(out, 0, 0, -1, 0);
  CrossProductNormalized({2, 0, 0}, {0, 0, 3}, &out);
  ExpectNear(out, 0, 1, 0, 0);

  // The output pointer sits between the second and third corners, which is easy to misplace when
  // adding a call.
  TriangleNormal({0, 1, 0}, {1, 0, 0}, &out, {0, 0, 0});
  ExpectNear(out, 0, 0, 1, 0);
  TriangleNormal({5, 5, 5}, {5, 5, 5}, &out, {1, 2, 3});  // degenerate
  ExpectNear(out, 0, 0, 0, 0);

  TEVector3 a = {1, 2, 3};
  // (4, 5, 6) x (1, 2, 3) = (15 - 12, 6 - 12, 8 - 5) = (3, -6, 3). Writing x early would spoil the
  // other two components.
  CrossProduct3(a, {4, 5, 6}, &a);  // output may be an input
  ExpectNear(a, 3, -6, 3, 0);
}

TEST(MathVector3, LerpRotateTransform) {
  TEVector3 out;
  // The weight belongs to the first vector, the reverse of the usual habit: 0 returns the second,
  // and 0.25 gives 0.25 * 1 + 0.75 * 5 = 4 for x. InterpolateDirection3 runs the other way.
  LerpVector3({1, 2, 3}, {5, 6, 7}, &out, 0.0f);
  ExpectNear(out, 5, 6, 7, 0);
  LerpVector3({1, 2, 3}, {5, 6, 7}, &out, 1.0f);
  ExpectNear(out, 1, 2, 3, 0);
  LerpVector3({1, 2, 3}, {5, 6, 7}, &out, 0.25f);
  ExpectNear(out, 4, 5, 6, 1e-6f);

  // A quarter turn takes x to +z here. MatrixRotationY turns the opposite way, taking z to +x, so
  // the two are not interchangeable for the same angle.
  RotateVector3AboutY({1, 5, 0}, &out, kHalfPi);
  ExpectNear(out, 0, 5, 1, 1e-6f);

  const TEMatrix3x3 m = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
  // Each row is multiplied with the vector: 1 - 3, 4 - 6, 7 - 10. This is the column-vector
  // convention, unlike the 4x4 transforms, where the vector stands on the left.
  TransformVector3By3x3(m, {1, 0, -1}, &out);
  ExpectNear(out, -2, -2, -3, 0);
}

TEST(MathVector3, AngleBetweenOppositeIsPi) {
  EXPECT_FLOAT_EQ(AngleBetween3D({1, 0, 0}, {-3, 0, 0}), kPi);
  EXPECT_NEAR(AngleBetween3D({1, 0, 0}, {0, 0, 2}), kHalfPi, 1e-6f);
  EXPECT_EQ(AngleBetween3D({0, 0, 0}, {1, 0, 0}), kHalfPi);  // the zero vector is perpendicular to all

  // Find a direction whose normalised dot product with itself rounds above 1:
  // the clamp must give exactly 0 and pi rather than NaN.
  bool found = false;
  // Which direction rounds above 1 depends on the arithmetic, so the test searches for one instead
  // of fixing it.
  for (int i = 1; i < 2000 && !found; ++i) {
    const TEVector3 u = {0.37f * i, 1.0f + 0.11f * i, 0.5f - 0.07f * i};
    TEVector3 n;
    NormalizeVector3Into(u, &n);
    if (n.x * n.x + n.y * n.y + n.z * n.z > 1.0f) {
      found = true;
      EXPECT_EQ(AngleBetween3D(u, u), 0.0f);
      EXPECT_EQ(AngleBetween3D(u, {-u.x, -u.y, -u.z}), kPi);
    }
  }
  // Without this check the test would pass even if the search had met no such direction and the
  // clamp had not been exercised.
  EXPECT_TRUE(found);
}

// Axes are ranked by magnitude, so -5 is the largest of (-5, 2, 3). Ties go to the lower index,
// and 3 stands for no answer when the vector is zero or has a component that is not finite.
TEST(MathVector3, AxisClassification) {
  struct Case {
    TEVector3 v;
    int32_t largest, smallest;
  } cases[] = {
      {{0, 0, 0}, 3, 3},  {{kInf, 0, 0}, 3, 3}, {{0, -kInf, 1}, 3, 3}, {{0, kNaN, 1}, 3, 3},
      {{1, 2, 3}, 2, 0},  {{-5, 2, 3}, 0, 1},   {{1, 1, 0}, 0, 2},     {{0, 1, 0}, 1, 0},
      {{0, 0, -1}, 2, 0}, {{2, 2, 2}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LargestAxis(c.v), c.largest) << c.v.x << " " << c.v.y << " " << c.v.z;
    EXPECT_EQ(SmallestAxis(c.v), c.smallest) << c.v.x << " " << c.v.y << " " << c.v.z;
  }

  EXPECT_TRUE(Vector3IsNotFinite({0, 0, -kInf}));
  // The infinity test does not count minus infinity. Vector3IsNotFinite covers both signs and NaN.
  EXPECT_FALSE(Vector3HasInfinity({0, 0, -kInf}));
  EXPECT_TRUE(Vector3HasInfinity({0, kInf, 0}));
  EXPECT_TRUE(Vector3IsNotFinite({kNaN, 0, 0}));
  EXPECT_FALSE(Vector3IsNotFinite({std::numeric_limits<float>::max(), 0, 0}));
}

// The perpendicular has the length of the input and not unit length, so callers that need a
// direction must normalise it.
TEST(MathVector3, PerpendicularVector) {
  for (const TEVector3& v :
       {TEVector3{1, 0, 0}, TEVector3{0, 0, -2}, TEVector3{1, 2, 3}, TEVector3{-4, 0.5f, 0.1f}}) {
    TEVector3 p;
    ASSERT_EQ(PerpendicularVector3(v, &p), S_OK);
    EXPECT_NEAR(p.x * v.x + p.y * v.y + p.z * v.z, 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3Length(p), Vector3Length(v), 1e-5f);
  }
  for (const TEVector3& v : {TEVector3{0, 0, 0}, TEVector3{kNaN, 1, 1}, TEVector3{kInf, 0, 0}}) {
    // Starting from 9s shows that a failure clears the output to zero instead of leaving it as it
    // was.
    TEVector3 p = {9, 9, 9};
    EXPECT_EQ(PerpendicularVector3(v, &p), E_FAIL);
    ExpectNear(p, 0, 0, 0, 0);
  }
  EXPECT_EQ(PerpendicularVector3({1, 2, 3}, nullptr), E_FAIL);
}

TEST(MathVector3, InterpolateDirection) {
  TEVector3 out;
  const TEVector3 x = {1, 0, 0};
  const TEVector3 d60 = {0.5f, std::sqrt(0.75f), 0};
  InterpolateDirection3(x, d60, 0.0f, &out);
  ExpectNear(out, x, 1e-6f);
  InterpolateDirection3(x, d60, 1.0f, &out);
  ExpectNear(out, d60, 1e-6f);
  // Turned by the fraction of the angle, not of the chord.
  InterpolateDirection3(x, d60, 0.25f, &out);
  // A quarter of 60 degrees is 15. Blending the vectors and normalising would give about 13.9
  // degrees instead.
  EXPECT_NEAR(AngleBetween3D(x, out), 0.25f * kPi / 3, 1e-5f);
  EXPECT_NEAR(Vector3Length(out), 1.0f, 1e-6f);
  // At 90 degrees and beyond the blend is linear.
  InterpolateDirection3(x, {0, 0, 1}, 0.5f, &out);
  ExpectNear(out, std::sqrt(0.5f), 0, std::sqrt(0.5f), 1e-6f);
  InterpolateDirection3(x, {-1, 0, 0}, 0.5f, &out);
  // Opposite directions cancel at the midpoint. The sum has no direction, so the zero vector comes
  // back instead of NaN, and callers must be ready for it.
  ExpectNear(out, 0, 0, 0, 0);
  // The sine of a zero angle must not end up as a divisor, so equal inputs are tried as well.
  InterpolateDirection3(x, x, 0.3f, &out);
  ExpectNear(out, x, 1e-7f);
}

TEST(MathBits, TestBitAndBytesEqual) {
  // Bits count from the lowest of the first byte, so index 15 is the top bit of 0x80 and index 8
  // its bottom bit. A negative index is simply not set.
  const uint8_t bytes[] = {0x01, 0x80};
  EXPECT_TRUE(TestBit(0, bytes));
  EXPECT_FALSE(TestBit(1, bytes));
  EXPECT_TRUE(TestBit(15, bytes));
  EXPECT_FALSE(TestBit(8, bytes));
  EXPECT_FALSE(TestBit(-1, bytes));

  // With a count of 0 nothing needs to be read, so null pointers compare equal. Otherwise only the
  // counted bytes matter: "ab" and "ac" agree for one byte.
  EXPECT_TRUE(BytesEqual(0, nullptr, nullptr));
  EXPECT_TRUE(BytesEqual(2, "ab", "ac") == false);
  EXPECT_TRUE(BytesEqual(1, "ab", "ac"));
}

// ---------------------------------------------------------------------------
// Matrices

TEMatrix4x4 Sample(float k) {
  TEMatrix4x4 m;
  for (int r = 0; r < 4; ++r) {
    // Entries have mixed signs and no neat pattern, so swapped rows, columns or operands show up.
    // By the sine addition rule the rows combine just two patterns, so the rank is 2 apart from
    // rounding and the matrix does not suit tests that need an inverse.
    for (int c = 0; c < 4; ++c) m.m[r][c] = std::sin(k + 1.3f * r + 0.7f * c) * 3.0f;
  }
  return m;
}

TEST(MathMatrix, SharedIdentity) {
  TEMatrix4x4 id;
  MatrixIdentity(&id);
  // The shared matrix must lie on a 16-byte boundary, as aligned vector loads require.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&IdentityMatrix()) % 16, 0u);
  EXPECT_TRUE(SameBits(IdentityMatrix(), id));
  // Initialising again must not change the shared matrix, whatever has read it before.
  InitIdentityMatrix();
  EXPECT_TRUE(SameBits(IdentityMatrix(), id));
}

TEST(MathMatrix, MultiplyComposesLeftToRight) {
  TEMatrix4x4 t, r, tr;
  MatrixFromTranslation(&t, {1, 2, 3});
  MatrixRotationZ(&r, kHalfPi);
  MatrixMultiply(t, r, &tr);  // translate, then rotate
  TEVector3 p;
  // The point moves to (2, 2, 3) and is then turned to (-2, 2, 3). Multiplied the other way round,
  // the product would give (1, 3, 3).
  TransformPoint(tr, {1, 0, 0}, &p);
  ExpectNear(p, -2, 2, 3, 1e-6f);
}

// The in-place forms and the post-multiplying builders give the same bits as
// MatrixMultiply into a separate output, for either setting of the switch.
TEST(MathMatrix, InPlaceFormsMatchMultiply) {
  const int32_t saved = GetUseOwnMaths();
  for (int32_t own : {0, 1}) {
    SetUseOwnMaths(own);
    const TEMatrix4x4 m = Sample(0.2f), a = Sample(1.7f);
    TEMatrix4x4 expected, x, got;
    const TEQuaternion q = Unit(0.1f, 0.7f, -0.3f, 0.6f);

    MatrixMultiply(m, a, &expected);
    got = m;
    // This form puts the given matrix on the right, got * a, while MatrixPreMultiply below puts it
    // on the left, a * got. The expected product is recomputed with swapped operands in between.
    MatrixMultiplyInPlace(a, &got);
    EXPECT_TRUE(SameBits(got, expected));
    MatrixMultiplyTo(m, a, &got);
    EXPECT_TRUE(SameBits(got, expected));
    MatrixMultiply(a, m, &expected);
    got = m;
    MatrixPreMultiply(a, &got);
    EXPECT_TRUE(SameBits(got, expected));

    // Pairs an in-place operation with a function that builds the same operation as a matrix of
    // its own. The loop below requires m times the built matrix to equal the in-place result bit
    // for bit, so a new operation needs only one more entry.
    struct Builder {
      void (*apply)(TEMatrix4x4*);
      void (*build)(TEMatrix4x4*);
    } builders[] = {
        {[](TEMatrix4x4* m) { MatrixTranslate(m, 1, -2, 3); },
         [](TEMatrix4x4* m) {
           MatrixFromTranslation(m, {1, -2, 3});
         }},
        {[](TEMatrix4x4* m) {
           MatrixTranslateByPoint({4, 5, 6}, m);
         },
         [](TEMatrix4x4* m) {
           MatrixFromTranslation(m, {4, 5, 6});
         }},
        {[](TEMatrix4x4* m) { MatrixScale(m, 2, 3, 0.5f); },
         [](TEMatrix4x4* m) {
           MatrixIdentity(m);
           m->m[0][0] = 2;
           m->m[1][1] = 3;
           m->m[2][2] = 0.5f;
         }},
        {[](TEMatrix4x4* m) {
           MatrixScaleByPoint({-1, 2, 4}, m);
         },
         [](TEMatrix4x4* m) {
           MatrixIdentity(m);
           m->m[0][0] = -1;
           m->m[1][1] = 2;
           m->m[2][2] = 4;
         }},
        {[](TEMatrix4x4* m) { MatrixRotateX(m, 0.4f); }, [](TEMatrix4x4* m) { MatrixRotationX(m, 0.4f); }},
        {[](TEMatrix4x4* m) { MatrixRotateY(m, -1.1f); }, [](TEMatrix4x4* m) { MatrixRotationY(m, -1.1f); }},
        {[](TEMatrix4x4* m) { MatrixRotateZ(m, 2.5f); }, [](TEMatrix4x4* m) { MatrixRotationZ(m, 2.5f); }},
    };
    for (const Builder& b : builders) {
      b.build(&x);
      MatrixMultiply(m, x, &expected);
      // The in-place call overwrites its operand, so each entry must start again from the
      // unchanged m.
      got = m;
      b.apply(&got);
      EXPECT_TRUE(SameBits(got, expected));
    }
    // Handled outside the table because the entries are plain function pointers, and a lambda that
    // captured q could not be converted to one.
    MatrixFromQuaternion(&x, q);
    MatrixMultiply(m, x, &expected);
    got = m;
    MatrixRotateByQuaternion(q, &got);
    EXPECT_TRUE(SameBits(got, expected));
  }
  // The switch is shared with the tests that follow. The checks above do not end the function on
  // failure, so this line is reached; a fatal assertion inside the loop would skip it.
  SetUseOwnMaths(saved);
}

// The switch's two settings: the platform library's routines and the
// program's own give the same bits.
TEST(MathMatrix, PlatformAndOwnRoutinesAgree) {
  const int32_t saved = GetUseOwnMaths();
  const TEMatrix4x4 a = Sample(0.3f), b = Sample(-1.9f);
  TEMatrix4x4 product[2], transposed[2];
  TEVector3 point[2];
  TEVector4 vector[2];
  // The setting doubles as the array index: results from the platform routines go to element 0 and
  // those of the program's own to element 1.
  for (int32_t own : {0, 1}) {
    SetUseOwnMaths(own);
    MatrixMultiply(a, b, &product[own]);
    MatrixTransposeInto(&transposed[own], a);
    TransformPoint(b, {0.7f, -3.1f, 2.2f}, &point[own]);
    TransformVector4(a, {1.5f, 0.25f, -8.0f, 0.5f}, &vector[own]);
  }
  SetUseOwnMaths(saved);
  EXPECT_TRUE(SameBits(product[0], product[1]));
  EXPECT_TRUE(SameBits(transposed[0], transposed[1]));
  EXPECT_EQ(std::memcmp(&point[0], &point[1], sizeof point[0]), 0);
  EXPECT_EQ(std::memcmp(&vector[0], &vector[1], sizeof vector[0]), 0);
  // Guards against both settings agreeing only because neither did anything but copy an input.
  EXPECT_FALSE(SameBits(product[0], a));
}

TEST(MathMatrix, TransposeAnd3x4Forms) {
  const TEMatrix4x4 m = Sample(0.5f);
  TEMatrix4x4 t = m;
  MatrixTranspose(&t);
  EXPECT_EQ(t.m[1][3], m.m[3][1]);
  TEMatrix4x4 u;
  // Transposing a second time through the other function must restore the original bits, which
  // checks the two forms against each other.
  MatrixTransposeInto(&u, t);
  EXPECT_TRUE(SameBits(u, m));

  // An affine matrix in the transposed 3x4 form moves points the same way.
  TEMatrix4x4 affine;
  MatrixFromEuler(&affine, 0.3f, 0.2f, -0.9f);
  MatrixTranslate(&affine, 4, 5, 6);
  TEMatrix3x4 m34;
  // In the transposed form the translation sits in the last column, and each output coordinate is
  // one row applied to (x, y, z, 1). The last row of the 4x4 is not kept, so only affine matrices
  // survive the conversion.
  MatrixTo3x4Transposed(&m34, affine);
  TEVector3 p1, p2;
  TransformPoint(affine, {1, -2, 3}, &p1);
  TransformPoint3x4({1, -2, 3}, &p2, m34);
  ExpectNear(p1, p2, 1e-5f);

  // MatrixMultiply3x4 treats the three rows as the top of a 4x4.
  TEMatrix4x4 full;
  // Starting from the identity supplies the missing fourth row (0, 0, 0, 1) once the other three
  // have been copied.
  MatrixIdentity(&full);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) full.m[r][c] = m34.m[r][c];
  }
  TEMatrix4x4 expected, got;
  MatrixMultiply(m, full, &expected);
  MatrixMultiply3x4(m, &got, m34);
  EXPECT_TRUE(SameBits(got, expected));

  Matrix3x4Identity(&m34);
  TransformPoint3x4({7, 8, 9}, &p2, m34);
  ExpectNear(p2, 7, 8, 9, 0);
}

TEST(MathMatrix, TransformVectors) {
  TEMatrix4x4 m;
  MatrixFromTranslation(&m, {10, 20, 30});
  TEVector3 p;
  // The three-component form treats its input as a point and adds the translation: 1 + 10 = 11.
  TransformVector3(m, {1, 2, 3}, &p);
  ExpectNear(p, 11, 22, 33, 0);
  TEVector4 v;
  TransformVector4(m, {1, 2, 3, 0}, &v);  // a direction ignores the translation
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.z, 3);
  EXPECT_EQ(v.w, 0);
  // The translation is scaled by w: 1 + 2 * 10 = 21. The result is not divided by w, which stays
  // 2.
  TransformVector4(m, {1, 2, 3, 2}, &v);
  EXPECT_EQ(v.x, 21);
  EXPECT_EQ(v.w, 2);
}

// These fix the turning sense. For positive angles X takes y to z, Y takes z to x and Z takes x to
// y.
TEST(MathMatrix, RotationBuilders) {
  TEMatrix4x4 m;
  TEVector3 p;
  MatrixRotationX(&m, kHalfPi);
  TransformPoint(m, {0, 1, 0}, &p);
  ExpectNear(p, 0, 0, 1, 1e-6f);
  MatrixRotationY(&m, kHalfPi);
  TransformPoint(m, {0, 0, 1}, &p);
  ExpectNear(p, 1, 0, 0, 1e-6f);
  MatrixRotationZ(&m, kHalfPi);
  TransformPoint(m, {1, 0, 0}, &p);
  ExpectNear(p, 0, 1, 0, 1e-6f);

  struct Case {
    TEVector3 axis;
    void (*build)(TEMatrix4x4*, float);
  } axes[] = {{{1, 0, 0}, MatrixRotationX}, {{0, 1, 0}, MatrixRotationY}, {{0, 0, 1}, MatrixRotationZ}};
  for (const Case& c : axes) {
    TEMatrix4x4 expected;
    c.build(&expected, 0.8f);
    // The general builder must agree with the dedicated ones in sense as well as size, so a sign
    // error in its sine terms would show on at least one axis.
    MatrixRotationAxis(&m, c.axis, 0.8f);
    ExpectNear(m, expected, 1e-6f);
  }
}

TEST(MathMatrix, RotateAboutDirectionMatchesAxisRotation) {
  // The lengths vary on purpose, since the function has to cope with directions that are not
  // normalised. Both ends of the z axis and a direction almost on the x axis are the places where
  // an intermediate alignment step could break down.
  const TEVector3 directions[] = {{1, 0, 0}, {0, 1, 0},      {0, 0, 1},     {0, 0, -1},
                                  {1, 2, 3}, {-1, 0.5f, -2}, {3, 0, 0.001f}};
  for (const TEVector3& d : directions) {
    TEVector3 axis;
    NormalizeVector3Into(d, &axis);
    TEMatrix4x4 expected, m;
    MatrixRotationAxis(&expected, axis, 0.9f);
    // With the identity as the starting matrix the order of multiplication cannot affect the
    // comparison.
    MatrixIdentity(&m);
    MatrixRotateAboutDirection(&m, d, 0.9f);
    ExpectNear(m, expected, 2e-6f);
  }
}

// The three angles turn about x, then y, then z, in that order. The matrix builder, the quaternion
// builder and the chain of single-axis products must all follow it, or orientations would change
// when converted from one form to another.
TEST(MathMatrix, EulerMatrixMatchesQuaternionAndAxisProduct) {
  const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {0, 0, 0}, {-2.0f, 1.2f, 3.0f}, {kHalfPi, 0.1f, -kPi}};
  for (const auto& a : angles) {
    TEMatrix4x4 e, fromQ, product, r;
    MatrixFromEuler(&e, a[0], a[1], a[2]);
    TEQuaternion q;
    QuaternionFromEuler(&q, a[0], a[1], a[2]);
    MatrixFromQuaternion(&fromQ, q);
    ExpectNear(e, fromQ, 2e-6f);
    MatrixRotationX(&product, a[0]);
    MatrixRotationY(&r, a[1]);
    MatrixMultiplyInPlace(r, &product);
    MatrixRotationZ(&r, a[2]);
    MatrixMultiplyInPlace(r, &product);
    ExpectNear(e, product, 2e-6f);
  }
}

TEST(MathMatrix, InverseAndDeterminant) {
  TEMatrix4x4 m, inv, product, id;
  MatrixIdentity(&id);
  MatrixFromEuler(&m, 0.4f, -0.2f, 1.0f);
  MatrixScale(&m, 2, 3, 4);
  MatrixTranslate(&m, 5, -6, 7);
  // A rotation has determinant 1 and a translation does not change it, so only the scale counts: 2
  // * 3 * 4 = 24.
  EXPECT_NEAR(MatrixDeterminant(m), 24.0f, 1e-4f);
  ASSERT_EQ(MatrixInverse(m, &inv), S_OK);
  MatrixMultiply(m, inv, &product);
  ExpectNear(product, id, 1e-5f);
  // Overwriting the input must give the same bits as a separate output, so every element has to be
  // read before it is replaced.
  MatrixInverse(m, &m);  // out may be the input
  EXPECT_TRUE(SameBits(m, inv));

  // The adjugate times the matrix is det * I.
  const TEMatrix4x4 s = Sample(0.9f);
  TEMatrix4x4 adj;
  MatrixAdjugate(&adj, s);
  MatrixMultiply(adj, s, &product);
  const float det = MatrixDeterminant(s);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? det : 0.0f, 1e-3f);
  }
}

// Rejection goes by the size of the determinant and not by whether an inverse exists. Scaling by
// 0.001 on three axes is reversible, yet its determinant of 1e-9 is too small. In the flat matrix
// the third row is twice the first, so its determinant is 0.
TEST(MathMatrix, InverseOfNearSingularFails) {
  TEMatrix4x4 tiny;
  MatrixIdentity(&tiny);
  MatrixScale(&tiny, 0.001f, 0.001f, 0.001f);                                           // determinant 1e-9
  const TEMatrix4x4 flat = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {2, 4, 6, 8}, {0, 1, 0, 1}}};  // rank 3
  TEMatrix4x4 det1e9;
  MatrixIdentity(&det1e9);
  det1e9.m[0][0] = 1e-9f;

  for (const TEMatrix4x4& m : {tiny, flat, det1e9}) {
    TEMatrix4x4 out, adj;
    MatrixAdjugate(&adj, m);
    EXPECT_EQ(MatrixInverse(m, &out), E_FAIL);
    // On failure the output is not left untouched: it holds the adjugate, without the division by
    // the determinant. Callers that ignore the result code would go on with that matrix.
    EXPECT_TRUE(SameBits(out, adj));
  }
}

TEST(MathMatrix, RigidInverse) {
  TEMatrix4x4 m, inv, general;
  MatrixFromQuaternionTranslation(Unit(0.2f, -0.5f, 0.4f, 0.7f), {3, -4, 5}, &m);
  // The short form relies on the matrix holding just a rotation and a translation; with a scale it
  // would not match the general inverse it is compared with.
  MatrixInverseRigid(m, &inv);
  ASSERT_EQ(MatrixInverse(m, &general), S_OK);
  ExpectNear(inv, general, 1e-5f);

  TEVector3 p, back;
  TransformPoint(m, {1, 2, 3}, &p);
  InverseTransformPoint(m, p, &back);
  ExpectNear(back, 1, 2, 3, 1e-5f);

  // a x inverse(b), then x b, gives a back; a = b gives the identity.
  TEMatrix4x4 a, delta, again;
  MatrixFromQuaternionTranslation(Unit(-0.1f, 0.6f, 0.2f, 0.3f), {1, 7, -2}, &a);
  // The matrix to be inverted is the first argument and the other factor the second, so this
  // computes a times the inverse of m.
  MatrixMultiplyByRigidInverse(m, a, &delta);
  MatrixMultiply(delta, m, &again);
  ExpectNear(again, a, 1e-5f);
  MatrixMultiplyByRigidInverse(m, m, &delta);
  ExpectNear(delta, IdentityMatrix(), 1e-5f);
}

TEST(MathMatrix, QuaternionMatrices) {
  const TEQuaternion q = Unit(0.3f, 0.1f, -0.6f, 0.5f);
  TEMatrix4x4 r, srt, expected, s;
  MatrixFromQuaternion(&r, q);
  // Orthonormal with determinant 1.
  EXPECT_NEAR(MatrixDeterminant(r), 1.0f, 1e-5f);

  MatrixFromQuaternionScaleTranslation(q, {2, 3, 4}, {7, 8, 9}, &srt);
  MatrixIdentity(&s);
  MatrixScale(&s, 2, 3, 4);
  // The scale is applied first, then the rotation, then the translation. With unequal factors any
  // other order would give a different matrix.
  MatrixMultiply(s, r, &expected);
  MatrixTranslate(&expected, 7, 8, 9);
  ExpectNear(srt, expected, 1e-6f);

  TEMatrix4x4 m = Sample(0.3f);
  // Only the upper-left 3x3 part is replaced. The fourth column and the translation row must keep
  // what was there, so the matrix starts from values that are easy to recognise.
  MatrixSetRotationFromQuaternion(q, &m);
  EXPECT_EQ(m.m[0][3], Sample(0.3f).m[0][3]);
  EXPECT_EQ(m.m[3][1], Sample(0.3f).m[3][1]);
  EXPECT_EQ(m.m[1][2], r.m[1][2]);
}

// The direction becomes the third row unchanged, and a determinant of 1 shows that the other two
// rows complete a right-handed frame. Straight up and nearly straight down are included because a
// side axis derived from y would vanish or become inaccurate there.
TEST(MathMatrix, BasisFromDirection) {
  for (const TEVector3& d : {TEVector3{0, 0, 1}, TEVector3{0, 1, 0}, TEVector3{0, -0.95f, 0.3122499f},
                             TEVector3{0.6f, 0, -0.8f}}) {
    TEMatrix4x4 b;
    BasisFromDirection(d, &b);
    EXPECT_NEAR(MatrixDeterminant(b), 1.0f, 1e-5f);
    EXPECT_EQ(b.m[2][0], d.x);
    EXPECT_EQ(b.m[2][2], d.z);
    EXPECT_EQ(b.m[3][3], 1.0f);
  }
}

// ---------------------------------------------------------------------------
// 3x3 and projective mappings

// (x, y, 1) * m with the projective division.
TEVector2 Project(const TEMatrix3x3& m, TEVector2 p) {
  // The vector stands on the left here, as with the 4x4 matrices, so the translation terms are in
  // the third row and the perspective terms in the third column.
  const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + m.m[2][0];
  const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + m.m[2][1];
  const float w = p.x * m.m[0][2] + p.y * m.m[1][2] + m.m[2][2];
  return {x / w, y / w};
}

TEST(MathProjective, Inverse3x3) {
  const TEMatrix3x3 m = {{{2, 1, 0}, {0, 1, 3}, {1, 0, 1}}};
  TEMatrix3x3 inv;
  ASSERT_EQ(Matrix3x3Inverse(m, &inv), S_OK);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Row r of m times column c of the inverse, which must reproduce the identity.
      const float e = m.m[r][0] * inv.m[0][c] + m.m[r][1] * inv.m[1][c] + m.m[r][2] * inv.m[2][c];
      EXPECT_NEAR(e, r == c ? 1.0f : 0.0f, 1e-6f);
    }
  }
  const TEMatrix3x3 singular = {{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}};
  // A planted value shows that failure clears the whole output. This differs from MatrixInverse,
  // which leaves the adjugate behind.
  inv.m[1][1] = 5;
  EXPECT_EQ(Matrix3x3Inverse(singular, &inv), E_FAIL);
  for (const auto& row : inv.m) {
    for (float e : row) EXPECT_EQ(e, 0.0f);
  }
  TEMatrix3x3 k = m;
  Matrix3x3Scale(&k, 2);
  EXPECT_EQ(k.m[1][2], 6.0f);
}

// The corners correspond in the order (0, 0), (1, 0), (1, 1), (0, 1). In the first quad the
// opposite corners have equal sums, (5, 4), so it is a parallelogram and needs no perspective. The
// second one does.
TEST(MathProjective, SquareToQuad) {
  const TEVector2 quads[][4] = {
      {{1, 1}, {3, 1}, {4, 3}, {2, 3}},         // parallelogram: affine
      {{0, 0}, {4, 0.5f}, {3, 3}, {-0.5f, 2}},  // general quad
  };
  const TEVector2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& quad : quads) {
    TEMatrix3x3 m;
    ASSERT_EQ(SquareToQuadMapping(quad, &m), S_OK);
    for (int i = 0; i < 4; ++i) {
      const TEVector2 p = Project(m, square[i]);
      ExpectNear(p, quad[i].x, quad[i].y, 1e-5f);
    }
  }
  // Three collinear corners: no projective map.
  const TEVector2 bad[4] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}};
  TEMatrix3x3 m = {{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}};
  EXPECT_EQ(SquareToQuadMapping(bad, &m), E_FAIL);
  // Here a failure leaves the output as it was, so a caller can keep its earlier mapping.
  EXPECT_EQ(m.m[0][0], 7.0f);
}

TEST(MathProjective, QuadToRectangle) {
  const TEVector2 quad[4] = {{0, 0}, {4, 0.5f}, {3, 3}, {-0.5f, 2}};
  const TEVector2 lo = {10, 20}, hi = {14, 22};
  const TEVector2 corners[4] = {{10, 20}, {14, 20}, {14, 22}, {10, 22}};
  TEMatrix3x3 m;
  ASSERT_EQ(QuadToRectMapping(quad, lo, hi, &m), S_OK);
  // The mapping must carry each corner of the quad to the matching corner of the rectangle, in the
  // same order round the outline as for the unit square.
  for (int i = 0; i < 4; ++i) ExpectNear(Project(m, quad[i]), corners[i].x, corners[i].y, 1e-4f);

  // The two points must differ in both x and y; a rectangle without area is refused.
  EXPECT_EQ(QuadToRectMapping(quad, lo, {10, 30}, &m), E_FAIL);  // zero width
  EXPECT_EQ(QuadToRectMapping(quad, lo, {20, 20}, &m), E_FAIL);  // zero height

  TEMatrix4x4 p;
  ASSERT_EQ(Matrix3x3To4x4Projective(quad, lo, hi, &p), S_OK);
  EXPECT_EQ(p.m[0][0], m.m[0][0]);
  // Indices 0, 1 and 2 of the 3x3 matrix go to 0, 1 and 3 of the 4x4 one. Row and column 2 are
  // those of the identity, so z passes through while the perspective terms land in the w column.
  EXPECT_EQ(p.m[0][3], m.m[0][2]);
  EXPECT_EQ(p.m[3][1], m.m[2][1]);
  EXPECT_EQ(p.m[3][3], m.m[2][2]);
  EXPECT_EQ(p.m[2][2], 1.0f);
  EXPECT_EQ(p.m[0][2], 0.0f);
  const TEMatrix4x4 before = p;
  EXPECT_EQ(Matrix3x3To4x4Projective(quad, lo, lo, &p), E_FAIL);
  // A refused rectangle must leave the earlier matrix intact down to the last bit.
  EXPECT_TRUE(SameBits(p, before));
}

// ---------------------------------------------------------------------------
// Quaternions

TEST(MathQuaternion, NormalizeAndInvert) {
  TEQuaternion q = {0, 0, 0, 0};
  // The zero quaternion stays zero, with no division by its length. In the later case 1 + 4 + 4 +
  // 16 = 25, so the length is 5 and z becomes 2 / 5.
  NormalizeQuaternion(q, &q);
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.w, 0);
  q = {0, 0, 0, 2};
  NormalizeQuaternion(q, &q);
  EXPECT_EQ(q.w, 1);
  q = {1, 2, 2, 4};
  NormalizeQuaternion(q, &q);
  EXPECT_FLOAT_EQ(q.z, 0.4f);

  TEQuaternion u = Unit(0.3f, -0.2f, 0.5f, 0.6f), inv = u;
  QuaternionInvert(&inv);
  // For a unit quaternion the inverse flips the vector part and keeps w. The zero quaternion has
  // no inverse, and the check below asks only that x is not NaN.
  EXPECT_FLOAT_EQ(inv.x, -u.x);
  EXPECT_EQ(inv.w, u.w);
  TEQuaternion zero = {0, 0, 0, 0};
  QuaternionInvert(&zero);
  EXPECT_FALSE(std::isnan(zero.x));
}

TEST(MathQuaternion, ProductOrderMatchesMatrices) {
  const TEQuaternion q = Unit(0.1f, 0.5f, -0.2f, 0.8f), r = Unit(-0.4f, 0.2f, 0.3f, 0.5f);
  TEMatrix4x4 mq, mr, expected, got;
  MatrixFromQuaternion(&mq, q);
  MatrixFromQuaternion(&mr, r);

  TEQuaternion qr = q;  // q, then r
  // The second rotation is appended, matching MatrixMultiply(mq, mr). QuaternionPreMultiply
  // instead makes the given rotation act first.
  QuaternionMultiply(&qr, r);
  MatrixMultiply(mq, mr, &expected);
  MatrixFromQuaternion(&got, qr);
  ExpectNear(got, expected, 1e-5f);

  TEQuaternion rq = q;  // r, then q
  QuaternionPreMultiply(&rq, r);
  MatrixMultiply(mr, mq, &expected);
  MatrixFromQuaternion(&got, rq);
  ExpectNear(got, expected, 1e-5f);

  TEVector3 v1, v2, v3;
  // Checks the order a third way: rotating by the product must equal rotating by q and then by r.
  // Agreement with the matrices alone could hide an error common to both conversions.
  QuaternionRotateVector(qr, {1, 2, 3}, &v1);
  QuaternionRotateVector(q, {1, 2, 3}, &v2);
  QuaternionRotateVector(r, v2, &v3);
  ExpectNear(v1, v3, 1e-5f);
  QuaternionInverseRotateVector(qr, v1, &v2);
  ExpectNear(v2, 1, 2, 3, 1e-5f);
  TransformPoint(mq, {1, 2, 3}, &v1);
  QuaternionRotateVector(q, {1, 2, 3}, &v2);
  ExpectNear(v1, v2, 1e-6f);
}

TEST(MathQuaternion, AxisRotations) {
  struct Case {
    void (*rotate)(TEQuaternion*, float);
    TEVector3 axis;
  } cases[] = {
      {QuaternionRotateX, {1, 0, 0}}, {QuaternionRotateY, {0, 1, 0}}, {QuaternionRotateZ, {0, 0, 1}}};
  const TEQuaternion start = Unit(0.2f, 0.3f, 0.4f, 0.5f);
  for (const Case& c : cases) {
    TEQuaternion a = start, b = start, r;
    // The turn is appended to the starting rotation. The dedicated functions, the general axis
    // form and an explicit product must agree exactly here, up to the common sign.
    c.rotate(&a, 0.7f);
    QuaternionRotateAxis(c.axis, &b, 0.7f);
    ExpectSameRotation(a, b, 0);
    b = start;
    // An axis five times too long gives the same turn because it is normalised first. That step
    // may round, hence a small tolerance in place of 0.
    QuaternionRotateAxisNormalized({c.axis.x * 5, c.axis.y * 5, c.axis.z * 5}, &b, 0.7f);
    ExpectSameRotation(a, b, 1e-7f);
    QuaternionFromAxisAngle(&r, c.axis, 0.7f);
    TEQuaternion expected = start;
    QuaternionMultiply(&expected, r);
    ExpectSameRotation(a, expected, 0);
  }
  TEQuaternion y1, y2;
  QuaternionRotationY(&y1, 1.3f);
  QuaternionFromAxisAngle(&y2, {0, 1, 0}, 1.3f);
  ExpectSameRotation(y1, y2, 0);

  TEQuaternion q = start;
  QuaternionRotateAxisNormalized({1e-7f, 0, 0}, &q, 1.0f);  // too short: unchanged
  ExpectSameRotation(q, start, 0);
}

TEST(MathQuaternion, AxisAngle) {
  TEVector3 axis;
  float a;
  QuaternionToAxisAngle({0, 0, 0, 1}, &axis, &a);
  ExpectNear(axis, 1, 0, 0, 0);
  EXPECT_EQ(a, 0.0f);

  TEQuaternion q;
  QuaternionFromAxisAngle(&q, {0, 0.6f, 0.8f}, 2.0f);
  QuaternionToAxisAngle(q, &axis, &a);
  ExpectNear(axis, 0, 0.6f, 0.8f, 1e-6f);
  EXPECT_NEAR(a, 2.0f, 1e-5f);

  // Drift can push w past 1, where the arc cosine would be NaN. The value counts as no rotation,
  // and the same default axis is returned.
  QuaternionToAxisAngle({0.1f, 0, 0, 1.5f}, &axis, &a);  // w outside [-1, 1]
  EXPECT_EQ(a, 0.0f);
  ExpectNear(axis, 1, 0, 0, 0);
}

TEST(MathQuaternion, EulerRoundTrip) {
  const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {0, 0, 0}, {-2.5f, 1.2f, 3.0f}, {1.0f, -1.5f, -0.2f}};
  for (const auto& e : angles) {
    TEQuaternion q;
    QuaternionFromEuler(&q, e[0], e[1], e[2]);
    float a, b, c;
    QuaternionToEuler(q, &a, &b, &c);
    EXPECT_NEAR(a, e[0], 2e-4f);
    EXPECT_NEAR(b, e[1], 2e-4f);
    EXPECT_NEAR(c, e[2], 2e-4f);
  }
}

TEST(MathQuaternion, AxesHeadingAndAngle) {
  const TEQuaternion q = Unit(0.3f, 0.1f, -0.6f, 0.5f);
  TEMatrix4x4 m;
  MatrixFromQuaternion(&m, q);
  TEVector3 x, y, z;
  // The outputs are ordered z, y, x, and the axes are the rows of the rotation matrix. All three
  // are vectors, so the compiler cannot catch a swapped pair.
  QuaternionToAxes(&z, &y, &x, q);
  ExpectNear(x, m.m[0][0], m.m[0][1], m.m[0][2], 0);
  ExpectNear(y, m.m[1][0], m.m[1][1], m.m[1][2], 0);
  ExpectNear(z, m.m[2][0], m.m[2][1], m.m[2][2], 0);
  ExpectNear(QuaternionAxisY(q), y, 0);
  ExpectNear(QuaternionAxisZ(q), z, 0);

  for (float yaw : {0.5f, -0.5f, 2.5f, -2.5f, 0.0f}) {
    TEQuaternion h;
    QuaternionRotationY(&h, yaw);
    // The heading has the opposite sign to the angle given to QuaternionRotationY.
    EXPECT_NEAR(QuaternionHeading(h), -yaw, 1e-5f) << yaw;
    QuaternionRotationY(&h, 0);
    QuaternionRotateX(&h, 0.4f);  // a pitch does not change the heading
    QuaternionRotateY(&h, yaw);
    EXPECT_NEAR(QuaternionHeading(h), -yaw, 1e-5f) << yaw;
  }

  EXPECT_EQ(QuaternionAngle(q, q), QuaternionAngle(q, q));  // no NaN when rounding passes 1
  EXPECT_NEAR(QuaternionAngle(q, q), 0.0f, 1e-3f);
  // A quaternion and its negative are the same rotation, so the angle between them is 0 and not a
  // half turn.
  EXPECT_NEAR(QuaternionAngle(q, {-q.x, -q.y, -q.z, -q.w}), 0.0f, 1e-3f);
  TEQuaternion r;
  QuaternionRotationY(&r, kHalfPi);
  // The result is half the angle of the turn between the two: a quarter turn gives pi/4.
  EXPECT_NEAR(QuaternionAngle({0, 0, 0, 1}, r), kPi / 4, 1e-6f);
  // The dot product of 1.5 has to be limited to 1 before the arc cosine.
  EXPECT_EQ(QuaternionAngle({0, 0, 0, 1}, {0, 0, 0, 1.5f}), 0.0f);
}

// QuaternionFromMatrix(MatrixFromQuaternion(q)) is q or -q, through every
// branch: ordinary rotations, half turns (w = 0) and rotations just short of
// a half turn, where the trace is too small for the first branch.
TEST(MathQuaternion, MatrixRoundTrip) {
  const TEQuaternion cases[] = {
      Unit(0.1f, 0.2f, 0.3f, 0.9f),
      {0, 0, 0, 1},
      {1, 0, 0, 0},
      {0, 1, 0, 0},
      {0, 0, 1, 0},
      Unit(1, 1, 0, 0),
      Unit(0, -1, 2, 0),
      Unit(0.9f, 0.3f, -0.1f, 0.0004f),
      Unit(-0.2f, 0.95f, 0.1f, -0.0004f),
      Unit(0.1f, 0.2f, -0.97f, 0.0003f),
      Unit(0.5f, -0.5f, 0.5f, -0.5f),
  };
  // Every case runs through each way of reading a rotation back, so the routines are held to the
  // same inputs. The sign of the result is free, since the matrix of q is also the matrix of -q.
  for (const TEQuaternion& q : cases) {
    TEMatrix4x4 m;
    MatrixFromQuaternion(&m, q);
    TEQuaternion back;
    QuaternionFromMatrix(&back, m);
    ExpectSameRotation(back, q, 2e-5f);
    QuaternionFromRotationMatrix(m, &back);
    ExpectSameRotation(back, q, 2e-5f);
    const TEMatrix3x3 m3 = {{{m.m[0][0], m.m[0][1], m.m[0][2]},
                             {m.m[1][0], m.m[1][1], m.m[1][2]},
                             {m.m[2][0], m.m[2][1], m.m[2][2]}}};
    QuaternionFromMatrix3x3(&back, m3);
    ExpectSameRotation(back, q, 2e-5f);
    // Takes the z and y axes first and the x axis after the output pointer, so the rows are passed
    // in the order 2, 1, 0.
    QuaternionFromAxes({m.m[2][0], m.m[2][1], m.m[2][2]}, {m.m[1][0], m.m[1][1], m.m[1][2]}, &back,
                       {m.m[0][0], m.m[0][1], m.m[0][2]});
    ExpectSameRotation(back, q, 2e-5f);
  }
}

TEST(MathQuaternion, FromForwardUp) {
  TEQuaternion q;
  // Forward along the default up: the world x axis becomes the side axis.
  ASSERT_TRUE(QuaternionFromForwardUp(nullptr, {0, 1, 0}, &q));
  ExpectNear(QuaternionAxisZ(q), 0, 1, 0);
  TEVector3 x, y, z;
  QuaternionToAxes(&z, &y, &x, q);
  ExpectNear(x, 1, 0, 0);

  // Values that are no valid rotation show that a failed call writes the identity instead of
  // leaving the output alone.
  q = {1, 2, 3, 4};
  EXPECT_FALSE(QuaternionFromForwardUp(nullptr, {0, 0, 0}, &q));
  ExpectSameRotation(q, {0, 0, 0, 1}, 0);
  EXPECT_FALSE(QuaternionFromForwardUp(nullptr, {kNaN, 0, 0}, &q));
  ExpectSameRotation(q, {0, 0, 0, 1}, 0);

  const TEVector3 up = {0, 1, 0};
  ASSERT_TRUE(QuaternionFromForwardUp(&up, {3, 0.5f, 4}, &q));
  QuaternionToAxes(&z, &y, &x, q);
  TEVector3 f;
  NormalizeVector3Into({3, 0.5f, 4}, &f);
  ExpectNear(z, f);
  // Forward is matched exactly, while up is only a hint: y is tilted just enough to be
  // perpendicular to z, and x stays level.
  EXPECT_NEAR(y.x * x.x + y.y * x.y + y.z * x.z, 0.0f, 1e-6f);
  EXPECT_GT(y.y, 0.9f);
  EXPECT_NEAR(x.y, 0.0f, 1e-6f);

  // Up parallel to a forward that has no zero component: the rotation still
  // looks along forward.
  const TEVector3 slanted = {1, 2, 3};
  ASSERT_TRUE(QuaternionFromForwardUp(&slanted, slanted, &q));
  NormalizeVector3Into(slanted, &f);
  ExpectNear(QuaternionAxisZ(q), f);
}

TEST(MathQuaternion, Orthonormalize) {
  const TEQuaternion q = Unit(0.3f, 0.1f, -0.6f, 0.5f);
  // Errors of one or two percent imitate the drift from many multiplications. The result must be a
  // unit quaternion again without moving far from the original rotation.
  TEQuaternion drifted = {q.x * 1.01f, q.y * 0.99f, q.z * 1.02f, q.w};
  QuaternionOrthonormalize(&drifted);
  EXPECT_NEAR(drifted.x * drifted.x + drifted.y * drifted.y + drifted.z * drifted.z + drifted.w * drifted.w,
              1.0f, 1e-6f);
  ExpectSameRotation(drifted, q, 0.02f);
  TEQuaternion exact = q;
  QuaternionOrthonormalize(&exact);
  ExpectSameRotation(exact, q, 1e-5f);
}

TEST(MathQuaternion, Slerp) {
  const TEQuaternion from = Unit(0.1f, 0.2f, 0.3f, 0.9f);
  TEQuaternion to;
  QuaternionFromAxisAngle(&to, {0, 0.6f, 0.8f}, 1.5f);
  TEQuaternion out;

  QuaternionSlerp(from, to, &out, 0.0f);
  // At 0 the first rotation must come back bit for bit, so a blend that has not started cannot
  // disturb it. At 1 rounding and a change of sign are allowed.
  EXPECT_EQ(std::memcmp(&out, &from, sizeof out), 0);
  QuaternionSlerp(from, to, &out, 1.0f);
  ExpectSameRotation(out, to, 1e-6f);
  // The shorter arc: to and -to give the same rotations.
  const TEQuaternion negTo = {-to.x, -to.y, -to.z, -to.w};
  TEQuaternion viaNeg;
  // The negated target lies on the far side of the sphere. Without flipping one end the blend
  // would take the long way round and disagree with the direct one.
  QuaternionSlerp(from, negTo, &viaNeg, 0.3f);
  QuaternionSlerp(from, to, &out, 0.3f);
  ExpectSameRotation(out, viaNeg, 1e-6f);
  // The turn must be proportional to t. A ratio is used, so it does not matter that
  // QuaternionAngle returns half the turn.
  EXPECT_NEAR(QuaternionAngle(from, out) / QuaternionAngle(from, to), 0.3f, 1e-4f);
  EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w, 1.0f, 1e-5f);

  // Above the threshold the result is the plain weighted sum.
  const TEQuaternion a = {0, 0, 0, 1}, b = {0.0009999995f, 0, 0, 0.9999995f};  // d = 0.9999995
  QuaternionSlerp(a, b, &out, 0.25f);
  // Comparing bits shows that neither sines nor a final normalisation are applied to such close
  // rotations.
  EXPECT_EQ(Bits(out.x), Bits(0.75f * a.x + 0.25f * b.x));
  EXPECT_EQ(Bits(out.w), Bits(0.75f * a.w + 0.25f * b.w));

  // The coarse form blends linearly from a cosine of 0.9.
  TEQuaternion near;
  QuaternionRotationY(&near, 0.6f);  // cosine 0.955 to the identity
  TEQuaternion fine, coarse;
  QuaternionSlerp(a, near, &fine, 0.5f);
  QuaternionSlerpCoarse(a, near, &coarse, 0.5f);
  // The start contributes nothing to y, so the linear blend is half of sin(0.3), about 0.1478. The
  // true arc gives sin(0.15), about 0.1494, and the normal form must still follow that.
  EXPECT_EQ(Bits(coarse.y), Bits(0.5f * near.y));
  EXPECT_NE(Bits(fine.y), Bits(coarse.y));
  EXPECT_NEAR(fine.y, std::sin(0.15f), 1e-6f);

  QuaternionSlerp({kNaN, 0, 0, 1}, a, &out, 0.5f);  // no trap on NaN input
  EXPECT_TRUE(std::isnan(out.x));
}

// Unlike the slerp checks above, this pins t outside 0 to 1: 2 gives the end and -1 the start.
TEST(MathQuaternion, Nlerp) {
  const TEQuaternion a = {0, 0, 0, 1};
  TEQuaternion b, out;
  QuaternionRotationY(&b, 1.0f);
  QuaternionNlerp(a, b, &out, 2.0f);  // t clamped to 1
  ExpectSameRotation(out, b, 1e-6f);
  QuaternionNlerp(a, b, &out, -1.0f);
  ExpectSameRotation(out, a, 0);
  QuaternionNlerp(a, {-b.x, -b.y, -b.z, -b.w}, &out, 0.5f);
  EXPECT_GT(out.w, 0.0f);  // the shorter arc
  // Halfway through a turn of 1 radian is 0.5, whose half angle is 0.25. Without normalising the
  // sum, y would come out a little smaller.
  EXPECT_NEAR(out.y, std::sin(0.25f), 1e-6f);
}

// A fixed workload whose exact bits must not change between builds, runs or
// machines: a change here means an optimisation, flag or library changed the
// floating-point results that lock-step play depends on. Every tenth step is
// also checked against values known from double-precision maths, so that the
// recorded bits are right ones and not only the same ones.
TEST(MathReproducibility, FixedWorkloadBits) {
  uint32_t hash = 2166136261u;
  // Each value is combined by exclusive or and then a multiplication, so the order matters as well
  // as the values. Moving, adding or removing a call changes the final hash even when the maths is
  // unchanged.
  auto mix = [&hash](float v) {
    hash ^= Bits(v);
    hash *= 16777619u;
  };
  for (int i = 0; i < 200; ++i) {
    // Runs from -10 to about 9.9, which covers several turns on both sides of zero and all
    // quadrants of the arc tangent.
    const float a = -10.0f + 0.1f * static_cast<float>(i);
    mix(FloatSin(a));
    mix(FloatCos(a));
    mix(ArcTan2(a, 1.5f - a));
    mix(WrapAngle(a * 3.0f));
    mix(ClampedAcos(a * 0.01f));
    TEQuaternion q, r, s;
    QuaternionFromEuler(&q, a, a * 0.5f, -a);
    QuaternionFromAxisAngle(&r, {0.6f, 0, 0.8f}, a * 0.3f);
    QuaternionSlerp(q, r, &s, 0.37f);
    TEMatrix4x4 m, n, p;
    MatrixFromQuaternionTranslation(s, {a, 1, 2}, &m);
    // The Euler matrix joins the product so that an error in any earlier step also spreads into
    // the matrix and the quaternion read back from it.
    MatrixFromEuler(&n, a, 0.2f, 0.3f);
    MatrixMultiply(m, n, &p);
    TEQuaternion back;
    QuaternionFromMatrix(&back, p);
    for (float v : {s.x, s.y, s.z, s.w, back.x, back.y, back.z, back.w}) mix(v);
    for (const auto& row : p.m) {
      for (float v : row) mix(v);
    }

    // All mixing for the step must be done by now. The checks below only read results and do not
    // affect the hash.
    if (i % 10 != 0) continue;
    SCOPED_TRACE(a);
    const double d = a;
    EXPECT_NEAR(FloatSin(a), std::sin(d), 1e-6);
    EXPECT_NEAR(FloatCos(a), std::cos(d), 1e-6);
    EXPECT_NEAR(ArcTan2(a, 1.5f - a), std::atan2(d, 1.5 - d), 1e-6);
    // The remainder of a whole number of turns, keeping the sign.
    const float threeA = a * 3.0f;
    // The reference starts from the product already rounded to float, so that only the error of
    // WrapAngle is measured and not that of the multiplication.
    EXPECT_NEAR(WrapAngle(threeA), std::fmod(static_cast<double>(threeA), 2 * M_PI), 2e-5);
    EXPECT_NEAR(ClampedAcos(a * 0.01f), std::acos(static_cast<double>(a * 0.01f)), 1e-6);
    // A quaternion holds the sine and cosine of half the angle. The axis (0.6, 0, 0.8) scales the
    // sine, which is why y is exactly 0.
    const double half = static_cast<double>(a * 0.3f) / 2;
    EXPECT_NEAR(r.x, 0.6 * std::sin(half), 1e-6);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_NEAR(r.z, 0.8 * std::sin(half), 1e-6);
    EXPECT_NEAR(r.w, std::cos(half), 1e-6);
    // Rotations stay rotations: unit quaternions, orthonormal rows, the
    // translation where it was put, and the matrix read back as the rotation
    // it holds (up to sign).
    EXPECT_NEAR(s.x * s.x + s.y * s.y + s.z * s.z + s.w * s.w, 1.0, 1e-5);
    for (int row = 0; row < 3; ++row) {
      const float* v = m.m[row];
      EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 1e-5);
    }
    EXPECT_EQ(m.m[3][0], a);
    EXPECT_EQ(m.m[3][1], 1.0f);
    EXPECT_EQ(m.m[3][2], 2.0f);
    TEQuaternion fromM;
    QuaternionFromMatrix(&fromM, m);
    // The product is near 1 for equal rotations and near -1 for opposite signs; taking the
    // absolute value accepts both.
    EXPECT_NEAR(std::fabs(fromM.x * s.x + fromM.y * s.y + fromM.z * s.z + fromM.w * s.w), 1.0, 1e-5);
  }
  // Small whole numbers multiply exactly: row i of a times column j of b.
  TEMatrix4x4 ia, ib, ip;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The entries lie between -5 and 10, so every product and sum is a whole number that a float
      // holds exactly. Any correct order of additions gives the same result, and the comparison
      // needs no tolerance.
      ia.m[r][c] = static_cast<float>(r * 4 + c - 5);
      ib.m[r][c] = static_cast<float>((r + 2) * (c - 1));
    }
  }
  MatrixMultiply(ia, ib, &ip);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      int expected = 0;
      // For row 0 and column 0 the terms are 10 + 12 + 12 + 10 = 44.
      for (int k = 0; k < 4; ++k) expected += (r * 4 + k - 5) * ((k + 2) * (c - 1));
      EXPECT_EQ(ip.m[r][c], static_cast<float>(expected)) << r << "," << c;
    }
  }
  // Compared last, so that the checks against known values have already reported. If they pass and
  // only this fails, results moved within the tolerances, which is still enough to separate
  // machines in lock-step.
  EXPECT_EQ(hash, 0xB92312D7u) << std::hex << hash;
}

}  // namespace
