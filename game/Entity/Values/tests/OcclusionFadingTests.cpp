// Occlusion fading settings: the coupled setters an editor reaches through
// the properties, and the record as the entity resources' global record
// archives it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Object/EProperty.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Values/OcclusionFading.h"
#include "testsupport/ArchiveIO.h"

namespace {

// Writes by property name, not through a setter, so an unknown name fails here. The ASSERT leaves
// only this helper; the calling test then goes on to its own checks.
void Set(TEObject& object, const char* name, float value) {
  ASSERT_TRUE(SetObjectProperty(&object, name, PropertyWordFromFloat(value))) << name;
}

constexpr const char* kStrongest = "Strongest Fade Alpha [0.0 .. 1.0]";
constexpr const char* kWeakest = "Weakest Fade Alpha [0.0 .. 1.0]";
constexpr const char* kWeak = "Weak Fade Threshold Distance (>= 0.0)";
constexpr const char* kStrong = "Strong Fade Threshold Distance (>= 0.0)";
constexpr const char* kFadeIn = "Fade-In Smoothing Speed (>= 0.0f)";
constexpr const char* kFadeOut = "Fade-Out Smoothing Speed (>= 0.0f)";

// Each case writes one property of a fresh gradient and compares all six fields, so a side effect
// on an unrelated field fails too.
TEST(OcclusionFading, GradientSettersKeepThePairsOrdered) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* property;
    float value;
    // The whole state expected after the one write. For a weak threshold of -2, the value is
    // raised to 0 and the strong threshold of 0.1 then follows it down to 0; for a strongest alpha
    // of 1.5, the value is cut to 1, which the weakest already equals.
    float strongest, weakest, weak, strong, fadeIn, fadeOut;
  } cases[] = {
      // defaults: strongest 0, weakest 1, weak 1.6, strong 0.1, in 10, out 1.5
      {kWeak, 0.05f, 0.0f, 1.0f, 0.05f, 0.05f, 10.0f, 1.5f},  // lowers the strong threshold
      {kStrong, 3.0f, 0.0f, 1.0f, 3.0f, 3.0f, 10.0f, 1.5f},   // raises the weak threshold
      {kWeak, -2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 10.0f, 1.5f},
      {kFadeIn, -1.0f, 0.0f, 1.0f, 1.6f, 0.1f, 0.0f, 1.5f},
      {kFadeOut, nan, 0.0f, 1.0f, 1.6f, 0.1f, 10.0f, 0.0f},
      {kStrongest, 1.5f, 1.0f, 1.0f, 1.6f, 0.1f, 10.0f, 1.5f},
  };
  for (const Case& c : cases) {
    TOcclusionFadingGradientR gradient;
    Set(gradient, c.property, c.value);
    EXPECT_FLOAT_EQ(gradient.strongestAlpha, c.strongest) << c.property;
    EXPECT_FLOAT_EQ(gradient.weakestAlpha, c.weakest) << c.property;
    EXPECT_FLOAT_EQ(gradient.weakThreshold, c.weak) << c.property;
    EXPECT_FLOAT_EQ(gradient.strongThreshold, c.strong) << c.property;
    EXPECT_FLOAT_EQ(gradient.fadeInSpeed, c.fadeIn) << c.property;
    EXPECT_FLOAT_EQ(gradient.fadeOutSpeed, c.fadeOut) << c.property;
  }
  // Strongest 0.8 over a weakest of 0.5 raises the weakest; the reverse lowers.
  TOcclusionFadingGradientR gradient;
  // These writes build on one another: 0.5 stays above the strongest alpha of 0 and moves nothing,
  // 0.8 then pushes the weakest up, and 0.3 pulls the strongest down. The value written last is
  // the one that holds.
  Set(gradient, kWeakest, 0.5f);
  Set(gradient, kStrongest, 0.8f);
  EXPECT_FLOAT_EQ(gradient.weakestAlpha, 0.8f);
  Set(gradient, kWeakest, 0.3f);
  EXPECT_FLOAT_EQ(gradient.strongestAlpha, 0.3f);

  TOcclusionFadingVolumeR volume;
  Set(volume, "Sphere Radius (>= 0.0) (m)", -4.0f);
  EXPECT_FLOAT_EQ(volume.radius, 0.0f);
}

TEST(OcclusionFading, TheGlobalRecordKeepsItsSettingsAsField40) {
  RegisterOcclusionFadingClasses();
  TLocalEntityGlobalResource global;
  TOcclusionFadingR& fading = global.occlusionFading;
  // The values differ from the defaults checked at the end (0 for enabled, 1 for useHitVolumes, -1
  // for the scan distance), so a field lost in the archive can't pass by accident.
  fading.enabled = 1;
  fading.useHitVolumes = 0;
  fading.overrideGradientEnabled = 1;
  fading.overrideGradient.SetStrongestAlpha(0.25f);
  fading.maxScanDistance = 12.0f;
  // The two volumes differ in type, and only the first is named here, so a swap in their order
  // shows up after reading.
  fading.AddVolume(0, {1.0f, 2.0f, 3.0f}, 0.5f)->name = "Head";
  fading.AddVolume(2, {0.0f, 0.0f, 0.0f}, 4.0f);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(global);

  TLocalEntityGlobalResource read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  const TOcclusionFadingR& back = read.occlusionFading;
  EXPECT_EQ(back.enabled, 1);
  EXPECT_EQ(back.useHitVolumes, 0);
  EXPECT_EQ(back.overrideGradientEnabled, 1);
  EXPECT_FLOAT_EQ(back.overrideGradient.strongestAlpha, 0.25f);
  EXPECT_FLOAT_EQ(back.maxScanDistance, 12.0f);
  // Stops the test on a wrong count, because the next lines dereference both volumes.
  ASSERT_EQ(back.volumes.GetCount(), 2);
  EXPECT_STREQ(back.volumes.GetVolume(0)->name.CStr(), "Head");
  EXPECT_FLOAT_EQ(back.volumes.GetVolume(0)->centre.z, 3.0f);
  EXPECT_EQ(back.volumes.GetVolume(1)->type, 2);

  // A record without the field reads the defaults; every cut of the archive
  // reads without harm and leaves only volumes behind.
  TLocalEntityGlobalResource fresh;
  EXPECT_EQ(fresh.occlusionFading.enabled, 0);
  EXPECT_EQ(fresh.occlusionFading.useHitVolumes, 1);
  EXPECT_FLOAT_EQ(fresh.occlusionFading.maxScanDistance, -1.0f);
  // Tries prefixes of 0, 7, 14 and so on bytes, all shorter than the archive. The result of the
  // read is ignored on purpose: only the state it leaves is checked.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TLocalEntityGlobalResource partial;
    testsupport::ReadArchive(partial, bytes.data(), cut);
    // No volumes at all is a valid outcome for a cut archive; any entry that exists must be a real
    // volume, not null or another class.
    for (int32_t i = 0; i < partial.occlusionFading.volumes.GetCount(); ++i)
      EXPECT_TRUE(partial.occlusionFading.volumes.GetItem(i)->IsKindOf(TOcclusionFadingVolumeR::kClassId));
  }
}

}  // namespace
