/*
 * Checks the effect resource as a whole: its records, its three lists, its links, and the module
 * that registers the classes. Records are written to an archive and read back, including a layout
 * with fewer fields, and lists are filled through their own CreateItem so that each supplies its
 * class, id and name. The link tests follow the resolved flag from ResolveLinks to ReleaseLinks.
 * The module tests compare start and stop counts with those found at the beginning, because the
 * counters are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "effects/FXModule.h"
#include "effects/FXResource.h"
#include "render/Module/RenderModule.h"
#include "effects/FXSoundResource.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

struct EffectResources : ::testing::Test {
  void SetUp() override { RegisterEffectsClasses(); }
};

// What an older editor wrote: sizes along X only and the angles' first
// components as single floats.
struct OlderRecord : TEObject {
  // The numbers after the values are the field numbers the reader looks up. As the test below
  // shows, 30 lands in the X minimum, 29 in the X maximum, 36 in angle.x and 41 in
  // angleAccelerationDelta.x. No Y size is written, and that absence is what triggers the copy
  // from X.
  void SerializeFields(TEStorageStream* stream) override {
    int32_t id = 4;
    float sizeMin = 2.0f, sizeMax = 3.0f, angle = 0.25f, spin = 0.5f;
    stream->SerializeInt(id, 1);
    stream->SerializeFloat(sizeMin, 30);
    stream->SerializeFloat(sizeMax, 29);
    stream->SerializeFloat(angle, 36);
    stream->SerializeFloat(spin, 41);
  }
};

TEST_F(EffectResources, OlderRecordsTakeSizeYFromSizeXAndAnglesFromSingleFloats) {
  OlderRecord older;
  TFXParticleSettings item;
  // The 9 must disappear. It proves that a missing Y size is taken from X, giving 2 and 3, and
  // does not just keep what the object held before reading.
  item.sizeYMin = item.sizeYMax = 9.0f;
  ASSERT_TRUE(ReadArchive(item, WriteArchive(older)));
  EXPECT_EQ(item.id, 4);
  EXPECT_EQ(item.sizeXMin, 2.0f);
  EXPECT_EQ(item.sizeXMax, 3.0f);
  EXPECT_EQ(item.sizeYMin, 2.0f);
  EXPECT_EQ(item.sizeYMax, 3.0f);
  EXPECT_EQ(item.angle.x, 0.25f);
  EXPECT_EQ(item.angleAccelerationDelta.x, 0.5f);
  // The single float under 41 belongs to the acceleration's delta, so the angle's velocity stays
  // at 0. The time and minDetail checked next have no field in this archive and keep their
  // defaults.
  EXPECT_EQ(item.angleVelocity.x, 0.0f);
  EXPECT_EQ(item.time, 1.0f);
  EXPECT_EQ(item.minDetail, 0.1f);
}

TEST_F(EffectResources, EveryFieldSurvivesItsArchive) {
  TFXAbstractSettings from;
  from.id = 12;
  from.name = "FX12";
  TEVector3* const vectors[] = {&from.position,          &from.velocity,      &from.acceleration,
                                &from.positionDelta,     &from.velocityDelta, &from.accelerationDelta,
                                &from.angle,             &from.angleDelta,    &from.angleVelocity,
                                &from.angleVelocityDelta, &from.angleAcceleration, &from.angleAccelerationDelta};
  // Every vector gets its own values, so two fields swapped in the archive code would show up.
  // Index 2, for example, is {3, -4, 1}.
  for (int32_t i = 0; i < 12; ++i) *vectors[i] = {1.0f + i, -2.0f - i, 0.5f * i};
  from.sizeXMin = 0.25f;
  from.sizeXMax = 0.75f;
  from.sizeYMin = 1.25f;
  from.sizeYMax = 1.75f;
  from.sizeMode = 2;
  // A negative time has a meaning of its own and must come through the archive unclamped.
  from.time = -1.0f;
  from.timeDelta = 0.5f;
  from.moveMode = 2;
  // Zero differs from the 0.1 a particle record holds when the archive lacks this field, so a zero
  // that was skipped on writing could be noticed.
  from.minDetail = 0.0f;
  from.maxParticles = 40;
  TFXAbstractSettings to;
  ASSERT_TRUE(ReadArchive(to, WriteArchive(from)));
  EXPECT_EQ(to.id, 12);
  EXPECT_STREQ(to.GetName(), "FX12");
  // The order must match the array of source vectors above, because the loop compares the two by
  // index alone.
  const TEVector3* const read[] = {&to.position,          &to.velocity,      &to.acceleration,
                                   &to.positionDelta,     &to.velocityDelta, &to.accelerationDelta,
                                   &to.angle,             &to.angleDelta,    &to.angleVelocity,
                                   &to.angleVelocityDelta, &to.angleAcceleration, &to.angleAccelerationDelta};
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(read[i]->x, vectors[i]->x) << i;
    EXPECT_EQ(read[i]->y, vectors[i]->y) << i;
    EXPECT_EQ(read[i]->z, vectors[i]->z) << i;
  }
  EXPECT_EQ(to.sizeXMin, 0.25f);
  EXPECT_EQ(to.sizeXMax, 0.75f);
  EXPECT_EQ(to.sizeYMin, 1.25f);
  EXPECT_EQ(to.sizeYMax, 1.75f);
  EXPECT_EQ(to.sizeMode, 2);
  EXPECT_EQ(to.time, -1.0f);
  EXPECT_EQ(to.timeDelta, 0.5f);
  EXPECT_EQ(to.moveMode, 2);
  EXPECT_EQ(to.minDetail, 0.0f);
  EXPECT_EQ(to.maxParticles, 40);
  // The life's two properties after the name.
  uintptr_t word = 0;
  // Property values travel as plain words, so a float has to be unpacked with
  // FloatFromPropertyWord after reading and packed with its counterpart before setting.
  ASSERT_TRUE(GetObjectProperty(&to, "Time (s)", &word));
  EXPECT_EQ(FloatFromPropertyWord(word), -1.0f);
  ASSERT_TRUE(SetObjectProperty(&to, "Time (+-)", PropertyWordFromFloat(0.125f)));
  EXPECT_EQ(to.timeDelta, 0.125f);
}

// Appends count records, each made by the list itself so that it has the list's class. The
// function must return void for ASSERT_TRUE to compile, and a failure there leaves only this
// function: the calling test runs on with a shorter list.
void Fill(TFXAbstractSettingsList& list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    TERef item;
    list.CreateItem(item);
    ASSERT_TRUE(item);
    list.Add(item.Get());
  }
}

// Lists of lengths 3, 1 and 2: three effects, the second index has a particle
// and a trail part only; the records come back as their lists' classes.
TEST_F(EffectResources, TheThreeListsRoundTripAndTheLongestCountsTheEffects) {
  TFXResource from;
  Fill(from.particles, 3);
  Fill(from.lightnings, 1);
  Fill(from.trails, 2);
  // Names are the list's prefix followed by the record's id, and ids start at 1, so index 2 is FX3
  // and index 1 of the trails is Trail2.
  EXPECT_STREQ(from.particles.GetSettings(2)->GetName(), "FX3");
  EXPECT_STREQ(from.trails.GetSettings(1)->GetName(), "Trail2");
  TFXResource to;
  ASSERT_TRUE(testsupport::RoundTripData(from, to));
  EXPECT_EQ(to.GetEffectCount(), 3);
  ASSERT_EQ(to.particles.GetCount(), 3);
  ASSERT_EQ(to.lightnings.GetCount(), 1);
  ASSERT_EQ(to.trails.GetCount(), 2);
  EXPECT_TRUE(to.particles.GetItem(1)->IsKindOf(TFXParticleSettings::kClassId));
  EXPECT_TRUE(to.lightnings.GetItem(0)->IsKindOf(TFXLightningSettings::kClassId));
  EXPECT_TRUE(to.trails.GetItem(1)->IsKindOf(TFXSwordTrailSettings::kClassId));
  EXPECT_EQ(to.particles.GetSettings(2)->id, 3);
  EXPECT_EQ(to.GetMemoryUsage(), 4 + 3 * 4);
  EXPECT_STREQ(to.GetTypeTag(), "FX");
}

TEST_F(EffectResources, LinksResolveOnceAndReleasingEmptiesTheLightningAndTrailLists) {
  TFXResource resource;
  Fill(resource.particles, 2);
  Fill(resource.lightnings, 2);
  Fill(resource.trails, 1);
  // Released unresolved: a failure, the two lists emptied all the same.
  EXPECT_EQ(resource.ReleaseLinks(), E_FAIL);
  EXPECT_EQ(resource.lightnings.GetCount(), 0);
  EXPECT_EQ(resource.trails.GetCount(), 0);
  EXPECT_EQ(resource.particles.GetCount(), 2);
  // A record numbered past the list's next id raises it.
  resource.particles.GetSettings(1)->id = 7;
  // The next id is put at 2, below the id 7 in use. Resolving must move it to 8, one past the
  // highest id, or a later record could receive an id that is already taken.
  resource.particles.SetNextId(2);
  EXPECT_EQ(resource.ResolveLinks(), 0);
  EXPECT_NE(resource.GetFlags() & TEResource::kFlagLinksResolved, 0);
  EXPECT_EQ(resource.particles.GetNextId(), 8);
  // This release succeeds because the resolved flag is set. It clears the flag and detaches the
  // particle records but keeps them in their list.
  EXPECT_EQ(resource.ReleaseLinks(), 0);
  EXPECT_EQ(resource.GetFlags() & TEResource::kFlagLinksResolved, 0);
  for (int32_t i = 0; i < 2; ++i) EXPECT_FALSE(resource.particles.GetSettings(i)->IsAttached());
}

// Every row of the module's table, made by its id under its base; the
// render engine's effect link is a class of the module without a creator.
TEST_F(EffectResources, RegisteredClassesAreMadeByTheirIdsUnderTheirBases) {
  // One class id and the id of the class it must derive from.
  struct Row {
    uint32_t id, base;
  };
  const Row rows[] = {{0x73000a, 0x400033}, {0x730004, 0x73000a}, {0x730005, 0x73003d}, {0x730057, 0x73000a},
                      {0x730058, 0x73003d}, {0x730067, 0x73000a}, {0x730068, 0x73003d}, {0x730008, 0x73000a},
                      {0x730017, 0x73003d}, {0x73003e, 0x400036}, {0x730014, 0x400009}, {0x730001, 0x400009},
                      {0x730034, 0x410025}, {0x73003f, 0x410025}, {0x730042, 0x400033}, {0x730043, 0x400034},
                      {0x730044, 0x40000a}, {0x730045, 0x400009}, {0x730046, 0x40000a}};
  for (const Row& row : rows) {
    TERef made;
    ASSERT_EQ(CreateObjectByClassId(row.id, made), 0) << std::hex << row.id;
    ASSERT_TRUE(made) << std::hex << row.id;
    // Comparing the made object's own id catches a creator registered under the wrong number,
    // which a successful creation alone would not reveal.
    EXPECT_EQ(made->GetClassId(), row.id);
    uint32_t base = 0;
    ASSERT_EQ(GetBaseClassId(row.id, &base), 0) << std::hex << row.id;
    EXPECT_EQ(base, row.base) << std::hex << row.id;
  }
  TERef link;
  // Creation must report a negative result and leave the reference empty, so callers can test
  // either one.
  EXPECT_LT(CreateObjectByClassId(TFXResourceLink::kClassId, link), 0);
  EXPECT_FALSE(link);
}

// The module's start-up starts the render engine once and counts; the last
// shut-down stops it again.
TEST_F(EffectResources, TheModuleStartsTheRenderEngineOnceAndCounts) {
  // Both counts are taken first because something earlier in the process may have started the
  // modules; the later checks are relative to them.
  const int32_t render = GetRenderEngineModuleCount();
  const int32_t effects = GetEffectsModuleCount();
  ASSERT_GE(StartupEffectsModule(), 0);
  ASSERT_EQ(StartupEffectsModule(), 0);
  EXPECT_EQ(GetEffectsModuleCount(), effects + 2);
  // If the effects count was 0, the first start raised the render count by one and the second did
  // not. If it was already above 0, neither start touches it.
  EXPECT_EQ(GetRenderEngineModuleCount(), effects == 0 ? render + 1 : render);
  // This ends one of the two starts, so the render engine must still be running. Only the next
  // shut-down may bring its count back.
  EXPECT_EQ(ShutdownEffectsModule(), 0);
  EXPECT_EQ(GetRenderEngineModuleCount(), effects == 0 ? render + 1 : render);
  ShutdownEffectsModule();
  EXPECT_EQ(GetEffectsModuleCount(), effects);
  EXPECT_EQ(GetRenderEngineModuleCount(), render);
  // One shut-down too many answers 0 and stops nothing.
  if (effects == 0) {
    EXPECT_EQ(ShutdownEffectsModule(), 0);
    EXPECT_EQ(GetEffectsModuleCount(), 0);
    EXPECT_EQ(GetRenderEngineModuleCount(), render);
  }
}

// The render engine's effect link takes effect resources only and offers
// none; its target class is the base object's.
TEST_F(EffectResources, TheRenderEffectLinkAcceptsEffectResourcesOnly) {
  TFXResourceLink link;
  TFXResource effect;
  TSFXResource sound;
  EXPECT_TRUE(link.AcceptsResource(&effect));
  EXPECT_FALSE(link.AcceptsResource(&sound));
  // A null resource is refused with false, so callers may pass an empty target.
  EXPECT_FALSE(link.AcceptsResource(nullptr));
  TEResourceList candidates;
  EXPECT_EQ(link.CollectCandidates(&candidates), 0);
  EXPECT_EQ(link.GetTargetClassId(), TEObject::kClassId);
}

}  // namespace
