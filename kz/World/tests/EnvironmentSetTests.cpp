/*
 * Checks how an environment set limits values that come in through the editor, fills in fields an
 * archive lacks, copies itself and works out its shadow direction. The archive tests work on byte
 * buffers in memory: an object writes its fields through the testsupport helpers and an
 * environment set reads them back. Each test builds its own sets, so the tests do not depend on
 * their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/World/KZEnvironmentSet.h"
#include "testsupport/ArchiveIO.h"

namespace {

// An archive holding only the fields the test writes.
class PartialArchive : public TEObject {
 public:
  explicit PartialArchive(std::function<void(TEStorageStream*)> write) : write_(std::move(write)) {}
  // Runs the test's function in place of a fixed field list, so the archive holds just the ids
  // that function writes.
  void SerializeFields(TEStorageStream* stream) override { write_(stream); }

 private:
  std::function<void(TEStorageStream*)> write_;
};

// Writes the chosen fields and reads them into a new set, which shows what the reader does about
// the ids that are absent. EXPECT_TRUE is needed because the ASSERT macros cannot be used in a
// function that returns a value.
TKZEnvironmentSet ReadPartial(std::function<void(TEStorageStream*)> write) {
  PartialArchive archive(std::move(write));
  TKZEnvironmentSet set;
  EXPECT_TRUE(testsupport::ReadArchive(set, testsupport::WriteArchive(archive)));
  return set;
}

float GetFloat(TEObject& object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(&object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}

}  // namespace

TEST(EnvironmentSet, EditorSettersClampAsDocumented) {
  TKZEnvironmentSet set;
  const struct {
    const char* name;
    float value;
    float stored;
  } floats[] = {
      {"Range Start", -5.0f, 0.0f},         {"Range Start", 7.0f, 7.0f},
      {"Range End", -3.0f, -3.0f},          {"Sun Height", 250.0f, 100.0f},
      {"Sun Height", -250.0f, -100.0f},     {"Avatar Light Radius", -3.0f, 0.0f},
      {"Avatar Light Radius", 1000.0f, 400.0f}, {"Avatar Light Effect Speed", -1.0f, 0.0f},
      {"Light 1 DX0", 0.25f, 0.25f},
  };
  for (const auto& c : floats) {
    ASSERT_TRUE(SetObjectProperty(&set, c.name, PropertyWordFromFloat(c.value))) << c.name;
    EXPECT_FLOAT_EQ(c.stored, GetFloat(set, c.name)) << c.name << " " << c.value;
  }
  EXPECT_FLOAT_EQ(0.25f, set.light1Direction[0]);

  const struct {
    int32_t value;
    uint8_t stored;
  } glare[] = {{300, 20}, {15, 15}, {21, 20}, {256 + 3, 3}};
  for (const auto& c : glare) {
    ASSERT_TRUE(SetObjectProperty(&set, "Glare Additive Red (0-20)", PropertyWordFromInt(c.value)));
    EXPECT_EQ(c.stored, set.glareAdditive[0]) << c.value;
  }
}

TEST(EnvironmentSet, AbsentFieldsReadTheirArchiveDefaults) {
  // A new set and one read from an archive without fields differ: maxLightY is -1 against -0.5 and
  // rangeStart 20 against 0. Reading therefore has to assign the archive default and not leave the
  // constructor's value in place.
  const TKZEnvironmentSet fresh;
  EXPECT_FLOAT_EQ(-1.0f, fresh.maxLightY);
  EXPECT_FLOAT_EQ(20.0f, fresh.rangeStart);
  EXPECT_FLOAT_EQ(1.0f, fresh.windSpeed);

  TKZEnvironmentSet empty = ReadPartial([](TEStorageStream*) {});
  EXPECT_FLOAT_EQ(-0.5f, empty.maxLightY);
  EXPECT_FLOAT_EQ(0.0f, empty.rangeStart);
  EXPECT_FLOAT_EQ(0.6f, empty.shadowStrength);
  EXPECT_FLOAT_EQ(15.0f, empty.nearSliceEnd);
  EXPECT_FLOAT_EQ(0.0f, empty.fogStart);
  EXPECT_FLOAT_EQ(1.0f, empty.windSpeed);

  // 3059 without 3067: the later id decides, with its default.
  TKZEnvironmentSet only3059 = ReadPartial([](TEStorageStream* s) {
    float speed = 3.0f;
    s->SerializeFloat(speed, 3059);
  });
  // The 3 read under 3059 is replaced by the default of 1 that the absent 3067 yields. With both
  // present, the 2 under 3067 wins, so the order of the two reads matters.
  EXPECT_FLOAT_EQ(1.0f, only3059.windSpeed);
  TKZEnvironmentSet both = ReadPartial([](TEStorageStream* s) {
    float a = 3.0f, b = 2.0f;
    s->SerializeFloat(a, 3059);
    s->SerializeFloat(b, 3067);
  });
  EXPECT_FLOAT_EQ(2.0f, both.windSpeed);
}

TEST(EnvironmentSet, ArchiveRoundTripKeepsEveryValue) {
  TKZEnvironmentSet source;
  source.fogColor = 0x80112233;
  // Values far into the arrays, such as index 39 here and 13 below, would be lost if a loop over
  // the fields stopped too early.
  source.skyColors[39] = 0x01020304;
  source.curveValues[3] = 0.75f;
  source.windDirection[1] = -2.0f;
  source.glareAdditive[2] = 17;
  source.shadowDirectionOverride = 1;
  source.shadowDirection[2] = 0.5f;
  source.colorCorrection.enabled = 1;
  source.colorCorrection.strength = 0.3f;
  source.terrainValues[13] = 4.0f;
  TKZEnvironmentSet copy;
  ASSERT_TRUE(testsupport::ReadArchive(copy, testsupport::WriteArchive(source)));
  EXPECT_EQ(0x80112233u, copy.fogColor);
  EXPECT_EQ(0x01020304u, copy.skyColors[39]);
  EXPECT_FLOAT_EQ(0.75f, copy.curveValues[3]);
  EXPECT_FLOAT_EQ(-2.0f, copy.windDirection[1]);
  EXPECT_EQ(17, copy.glareAdditive[2]);
  EXPECT_EQ(1, copy.shadowDirectionOverride);
  EXPECT_FLOAT_EQ(0.5f, copy.shadowDirection[2]);
  EXPECT_EQ(1, copy.colorCorrection.enabled);
  EXPECT_FLOAT_EQ(0.3f, copy.colorCorrection.strength);
  EXPECT_FLOAT_EQ(4.0f, copy.terrainValues[13]);

  // A truncated archive never fails hard: what is there is read.
  std::vector<uint8_t> bytes = testsupport::WriteArchive(source);
  for (size_t cut : {size_t{0}, size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
    TKZEnvironmentSet damaged;
    // The result is left unchecked: what counts is that the read returns after 0 bytes, 3 bytes,
    // half the archive and all but the last byte.
    testsupport::ReadArchive(damaged, bytes.data(), cut);
  }
}

TEST(EnvironmentSet, CopiesMoveTheChangedFlagAndRespectTheCorrection) {
  TKZEnvironmentSet source;
  source.fogStart = 12.0f;
  source.colorCorrection.strength = 0.4f;
  source.colorCorrection.enabled = 0;
  source.MarkChanged();
  TKZEnvironmentSet target;
  // Cleared first, so that the flag seen after the copy must have come from the source.
  target.ClearChanged();
  target.CopyFrom(source);
  EXPECT_FLOAT_EQ(12.0f, target.fogStart);
  // The source holds 0.4, but with its correction disabled the copy gets a strength of 0.
  EXPECT_FLOAT_EQ(0.0f, target.colorCorrection.strength);  // disabled source
  EXPECT_TRUE(target.IsChanged());
  EXPECT_FALSE(source.IsChanged());

  source.colorCorrection.enabled = 1;
  source.skyColors[5] = 7;
  // The first copy took the flag away from the source, so it has to be set again before the second
  // way of copying can be tested.
  source.MarkChanged();
  TKZEnvironmentSet serialized;
  serialized.ClearChanged();
  serialized.CopyBySerialization(source);
  EXPECT_EQ(7u, serialized.skyColors[5]);
  EXPECT_FLOAT_EQ(0.4f, serialized.colorCorrection.strength);
  EXPECT_TRUE(serialized.IsChanged());
  EXPECT_FALSE(source.IsChanged());
}

TEST(EnvironmentSet, ShadowDirectionIsCappedByMaxLightY) {
  TKZEnvironmentSet set;
  set.light0Direction[0] = 0.0f, set.light0Direction[1] = 0.2f, set.light0Direction[2] = 1.0f;
  set.maxLightY = -0.5f;
  const TEVector3 d = set.GetShadowDirection();
  // The light's y of 0.2 lies above the cap and is lowered to -0.5 before the vector is
  // normalised. (0, -0.5, 1) has the length sqrt(1.25), about 1.118, which gives a y of about
  // -0.447 and a z of about 0.894.
  const float n = std::sqrt(0.25f + 1.0f);
  EXPECT_FLOAT_EQ(0.0f, d.x);
  EXPECT_FLOAT_EQ(-0.5f / n, d.y);
  EXPECT_FLOAT_EQ(1.0f / n, d.z);
  // With the override on, the set's own shadow direction replaces the light's and is normalised
  // too: (3, -4, 0) has length 5 and becomes (0.6, -0.8, 0).
  set.shadowDirectionOverride = 1;
  set.shadowDirection[0] = 3.0f, set.shadowDirection[1] = -4.0f, set.shadowDirection[2] = 0.0f;
  const TEVector3 o = set.GetShadowDirection();
  EXPECT_FLOAT_EQ(0.6f, o.x);
  EXPECT_FLOAT_EQ(-0.8f, o.y);
}
