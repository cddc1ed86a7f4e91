// Camera profiles (sampling by view position, the path through the views,
// overlays and blends), the profile resource and the shake parameters as
// stored, and the shake manager's slots.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/CameraShake.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

using testsupport::ByteFixture;

namespace {

// Fills the numeric values of one view. The last two are the same for every view; the camera
// offset, the tilting angles and the override flags keep their defaults, so a test that needs them
// sets them itself.
void SetView(TCameraViewSettings& v, float hmin, float hmax, float vert, float fov, float look) {
  v.distanceHorizMin = hmin;
  v.distanceHorizMax = hmax;
  v.distanceVert = vert;
  v.fov = fov;
  v.lookAtOffsetY = look;
  v.rotationSpeed = 2.0f;
  v.rotationPointOffset = 0.5f;
}

// The shared example profile. Halfway between neighbouring views its distances, heights and
// offsets are exact in binary floating point, which is what lets the sampling test compare with
// EXPECT_EQ.
TCameraProfile MakeProfile() {
  TCameraProfile p;
  SetView(p.closeUpView, 2.0f, 4.0f, 1.0f, 50.0f, 1.0f);
  SetView(p.lowView, 4.0f, 8.0f, 2.0f, 60.0f, 1.5f);
  SetView(p.highView, 10.0f, 20.0f, 8.0f, 80.0f, 2.5f);
  p.lowView.cameraOffset = {1.0f, 0.0f, 0.0f};
  p.highView.cameraOffset = {3.0f, 2.0f, 0.0f};
  return p;
}

}  // namespace

TEST(CameraProfile, SamplesInterpolateByViewPosition) {
  const TCameraProfile p = MakeProfile();
  struct Case {
    float t, vert, hmin, dist;
  } cases[] = {
      {-3.0f, 1.0f, 2.0f, 3.0f},    // below 0: the close-up view
      {0.5f, 1.5f, 3.0f, 4.5f},     // close-up and low
      {1.5f, 5.0f, 7.0f, 10.5f},    // the exact mean of low and high
      {2.0f, 8.0f, 10.0f, 15.0f},   // the high view
      {7.0f, 8.0f, 10.0f, 15.0f},   // beyond: still the high view
  };
  // View position 0 is the close-up view, 1 the low and 2 the high, with linear steps between. At
  // 1.5 the height is (2 + 8) / 2 = 5 and the horizontal range runs from (4 + 10) / 2 = 7 to (8 +
  // 20) / 2 = 14.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(c.vert, p.VerticalDistance(c.t));
    EXPECT_EQ(c.hmin, p.HorizontalMin(c.t));
    // The first argument is the fraction of the way from the minimum to the maximum distance: 0.5
    // between 7 and 14 gives 10.5.
    EXPECT_EQ(c.dist, p.HorizontalDistance(0.5f, c.t));
  }
  // The view stores degrees and the sampled value is in radians: (60 + 80) / 2 = 70 degrees. The
  // conversion rounds, hence the looser comparison.
  EXPECT_FLOAT_EQ(70.0f * 0.017453292f, p.FieldOfView(1.5f));
  const TEVector3 offset = p.CameraOffset(1.5f);
  EXPECT_EQ(2.0f, offset.x);
  EXPECT_EQ(1.0f, offset.y);
  EXPECT_EQ(2.0f, p.LookAtHeight(1.5f));
}

TEST(CameraProfile, PathLengthAndItsInverse) {
  TCameraProfile p = MakeProfile();
  // s = 0: places (2, 1), (4, 2), (10, 8).
  const float l1 = std::sqrt(5.0f), l2 = std::sqrt(72.0f);
  // The path joins the three views' places, each a pair of horizontal distance and height. The
  // first leg is (2, 1) long and the second (6, 6), giving the roots of 5 and 72. Positions
  // outside 0 to 2 are clamped to the ends.
  EXPECT_EQ(0.0f, p.PathLength(0.0f, -1.0f));
  EXPECT_FLOAT_EQ(l1 * 0.5f, p.PathLength(0.0f, 0.5f));
  // Position 1.25 is the whole first leg plus a quarter of the second.
  EXPECT_FLOAT_EQ(l1 + l2 * 0.25f, p.PathLength(0.0f, 1.25f));
  EXPECT_FLOAT_EQ(l1 + l2, p.PathLength(0.0f, 9.0f));
  for (float t : {0.25f, 0.9f, 1.1f, 1.75f}) EXPECT_NEAR(t, p.ViewPositionAtLength(0.0f, p.PathLength(0.0f, t)), 1e-5f);
  // The inverse clamps as well: a negative length gives the first view and one past the end gives
  // the last.
  EXPECT_EQ(0.0f, p.ViewPositionAtLength(0.0f, -2.0f));
  EXPECT_EQ(2.0f, p.ViewPositionAtLength(0.0f, 1000.0f));

  // Close-up and low at the same place: L1 = 0, every length maps into [1, 2].
  TCameraProfile::CopyValues(p.lowView, &p.closeUpView);
  // Position 0.7 lies on the first leg, which now has no length.
  EXPECT_EQ(0.0f, p.PathLength(0.0f, 0.7f));
  const float total = p.PathLength(0.0f, 2.0f);
  // The inverse can't divide by the first leg's length here, so even a tiny positive length must
  // land on the second leg. The last sample stops just short of the total, so the result stays
  // below 2.
  for (float length : {0.001f, total * 0.5f, total - 0.001f}) {
    const float t = p.ViewPositionAtLength(0.0f, length);
    EXPECT_GE(t, 1.0f);
    EXPECT_LT(t, 2.0f);
  }
  EXPECT_FLOAT_EQ(1.5f, p.ViewPositionAtLength(0.0f, total * 0.5f));
}

TEST(CameraProfile, OverlayCopiesOnlySetValuesAndBlendKeepsFlags) {
  const TCameraProfile defaults = MakeProfile();
  TCameraProfile result = defaults;
  const TCameraViewSettings blank;  // every value -1, flags clear
  // The value -1 marks a setting as not given, so overlaying an untouched view must change
  // nothing.
  TCameraProfile::OverlayValues(blank, &result.lowView);
  // Comparing the archived bytes checks all stored values at once instead of a chosen few.
  const std::vector<uint8_t> before = testsupport::WriteArchive(const_cast<TCameraProfile&>(defaults));
  EXPECT_EQ(before, testsupport::WriteArchive(result));

  TCameraViewSettings over;
  over.distanceVert = 5.0f;
  over.overrideTiltingAngles = true;
  over.tiltingUpAngle = 0.1f;
  over.tiltingDownAngle = 0.2f;
  over.cameraOffset = {9.0f, 9.0f, 9.0f};  // its flag is clear: not copied
  TCameraProfile::OverlayValues(over, &result.lowView);
  EXPECT_EQ(5.0f, result.lowView.distanceVert);
  // The overlay's minimum distance was left at -1, so the low view keeps its own 4.
  EXPECT_EQ(4.0f, result.lowView.distanceHorizMin);
  EXPECT_TRUE(result.lowView.overrideTiltingAngles);
  EXPECT_EQ(0.1f, result.lowView.tiltingUpAngle);
  EXPECT_EQ(0.2f, result.lowView.tiltingDownAngle);
  EXPECT_EQ(1.0f, result.lowView.cameraOffset.x);

  TCameraProfile blended;
  // A quarter of the way from 2 to 5 is 2.75. The second source has its tilting flag set, yet the
  // target keeps the clear flag it started with.
  TCameraProfile::Blend(&blended, defaults, result, 0.25f);
  EXPECT_EQ(2.75f, blended.lowView.distanceVert);
  EXPECT_FALSE(blended.lowView.overrideTiltingAngles) << "flags are not blended";
  EXPECT_FALSE(blended.lowView.overrideCameraOffset);
}

TEST(CameraProfile, ResourceKeepsItsValueUnderFiveAndReadsTheProfile) {
  // Resource fields: 5 the 32-bit value, 50 the embedded profile whose low
  // view (22) holds a vertical distance (22) and a negative tilting down
  // angle (30).
  const ByteFixture view = ByteFixture{0x02, 22, 0, 30, 4}.F32(3.5f).F32(-0.5f);
  const ByteFixture profile = ByteFixture{0x01, 22, 0}.Append(view);
  const std::vector<uint8_t> bytes = ByteFixture{0x02, 5, 0, 50, 4}.I32(0x12345678).Append(profile).Vector();
  TCameraProfileResource resource;
  ASSERT_TRUE(testsupport::ReadArchive(resource, bytes));
  EXPECT_EQ(0x12345678, resource.kind);
  EXPECT_EQ(3.5f, resource.profile.lowView.distanceVert);
  EXPECT_EQ(0.5f, resource.profile.lowView.tiltingDownAngle) << "read as its absolute value";
  // A view absent from the bytes keeps its unset values.
  EXPECT_EQ(-1.0f, resource.profile.highView.distanceVert);

  TCameraProfileResource back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(resource)));
  EXPECT_EQ(0x12345678, back.kind);

  // Truncated anywhere: no crash, the reader reports the damage.
  for (size_t n = 1; n < bytes.size(); ++n) {
    TCameraProfileResource cut;
    EXPECT_FALSE(testsupport::ReadArchive(cut, bytes.data(), n)) << n;
  }
}

TEST(CameraProfile, LinkOffersNothingWithoutAManagerAndAcceptsProfilesOnly) {
  TCameraProfileResourceLink link;
  EXPECT_EQ(0, link.CollectCandidates(nullptr));
  EXPECT_EQ(0x460122u, link.GetClassId());
  TCameraProfileResource profile;
  TKZResource other;
  EXPECT_TRUE(link.AcceptsResource(&profile));
  EXPECT_FALSE(link.AcceptsResource(&other));
  // Asking whether a resource is acceptable does not link it, so there is still no profile.
  EXPECT_EQ(nullptr, link.GetProfile());
}

// --- Shakes ------------------------------------------------------------------------------

namespace {

// Equal amplitude bounds pin the starting amplitude to 0.5 whatever is drawn, and a relaxation of
// 1.0 takes 1.0 off it per second. The decay test's expected numbers rest on both.
TCameraShakeRequest Request(uint8_t iterations, float duration = 0.0f) {
  TCameraShakeLink link;
  link.iterations = iterations;
  link.duration = duration;
  link.minAmplitude = link.maxAmplitude = 0.5f;
  link.relaxation = 1.0f;
  return MakeShakeRequest(link);
}

// Adds up the active marks, so the count is right only while each is 0 or 1.
int ActiveSlots(const TCameraShakeManager& m) {
  int n = 0;
  for (int i = 0; i < TCameraShakeManager::kSlotCount; ++i) n += m.GetSlot(i).active;
  return n;
}

float Length(const TEVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

TEST(CameraShake, ShakeParametersAreReadFromTheirStoredForm) {
  // 20 iterations (byte), 21-25 floats, 27 duration, 26 the direction block.
  const std::vector<uint8_t> bytes = ByteFixture{0x08, 20, 0, 21, 1, 22, 5, 23, 9, 24, 13, 25, 17, 27, 21, 26, 25}
                                         .U8(4).F32(10.0f).F32(20.0f).F32(0.5f).F32(1.5f).F32(0.05f).F32(2.0f)
                                         .F32(0.0f).F32(1.0f).F32(-1.0f)
                                         .Vector();
  TCameraShakeLink link;
  ASSERT_TRUE(testsupport::ReadArchive(link, bytes));
  const TCameraShakeRequest r = MakeShakeRequest(link);
  EXPECT_EQ(4, r.iterations);
  EXPECT_EQ(10.0f, r.minFrequency);
  EXPECT_EQ(20.0f, r.maxFrequency);
  EXPECT_EQ(1.5f, r.maxAmplitude);
  EXPECT_EQ(0.05f, r.relaxation);
  EXPECT_EQ(2.0f, r.duration);
  EXPECT_EQ(-1.0f, r.direction.z);
  // Writing must reproduce the input byte for byte, including the order of the fields.
  EXPECT_EQ(bytes, testsupport::WriteArchive(link));
  for (size_t n = 1; n < bytes.size(); ++n) {
    TCameraShakeLink cut;
    EXPECT_FALSE(testsupport::ReadArchive(cut, bytes.data(), n)) << n;
  }

  TCameraShakeLink edited;
  ASSERT_TRUE(SetObjectProperty(&edited, "Relaxation (0.1-10.0)", PropertyWordFromFloat(0.05f)));
  EXPECT_EQ(0.05f, edited.relaxation) << "the lower bound is 0.01";
}

TEST(CameraShake, IterationsChooseTheSlotsRestarted) {
  TCameraShakeManager none;
  none.AddShake(Request(0));
  EXPECT_EQ(0, ActiveSlots(none));

  TCameraShakeManager m;
  m.AddShake(Request(2));
  EXPECT_EQ(2, ActiveSlots(m));
  // Nine iterations are limited to the five slots, and the two already running are reused rather
  // than added to.
  m.AddShake(Request(9));
  EXPECT_EQ(5, ActiveSlots(m));
  // A slot's direction has length 2, not 1, which agrees with a shake peaking at twice its
  // amplitude.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(2.0f, Length(m.GetSlot(i).direction)) << i;
}

TEST(CameraShake, DecayFreezeAndPeak) {
  TCameraShakeManager m;
  m.AddShake(Request(1, 0.0f));
  // Times are in microseconds: 0.1 s at 1.0 per second takes 0.5 down to 0.4.
  m.Update(100000);  // duration 0: decays from the first update
  EXPECT_FLOAT_EQ(0.4f, m.GetSlot(0).amplitude);

  TEVector3 before, after;
  m.GetOffset(&before);
  // Had this step counted, 0.6 s of decay would have used up the remaining 0.4.
  m.Update(600000);  // longer than half a second: frozen
  m.GetOffset(&after);
  EXPECT_FLOAT_EQ(0.4f, m.GetSlot(0).amplitude);
  EXPECT_EQ(before.x, after.x);
  EXPECT_EQ(before.y, after.y);

  // A held shake keeps its amplitude and reaches twice it at its peak.
  TCameraShakeManager held;
  // The 100 s duration far outlasts the 0.2 s simulated below, so no decay sets in and the
  // amplitude can be compared exactly.
  held.AddShake(Request(1, 100.0f));
  float peak = 0.0f;
  // Steps of 1 ms sample the swing finely enough for the largest offset seen to come within 0.01
  // of the true peak.
  for (int i = 0; i < 200; ++i) {
    held.Update(1000);
    TEVector3 o;
    held.GetOffset(&o);
    peak = std::fmax(peak, Length(o));
  }
  EXPECT_EQ(0.5f, held.GetSlot(0).amplitude);
  EXPECT_NEAR(1.0f, peak, 0.01f);
  EXPECT_LE(peak, 1.0f + 1e-5f);

  // Fading ends the hold at once, although most of the 100 s is still to run.
  held.FadeAll();
  // The second is split into ten steps because a single update that long would be frozen and decay
  // nothing.
  for (int i = 0; i < 10; ++i) held.Update(100000);
  EXPECT_EQ(0, ActiveSlots(held)) << "0.5 amplitude at 1.0 per second is gone after a second";
  TEVector3 o;
  held.GetOffset(&o);
  EXPECT_EQ(0.0f, Length(o));
}
