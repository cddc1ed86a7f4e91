// Mouse trap settings: clamps and the coupled reset delays, the stored
// forms against hand-laid bytes (the bait keeps its attach bone as 46),
// the defaults a reset gives, the bone search and the links resolved and
// released with the state object resource.
#include <gtest/gtest.h>

#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/MouseTrap.h"
#include "game/Objects/Objects.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

namespace {

using Bytes = std::vector<uint8_t>;

bool SetFloat(TEObject* object, const char* name, float v) {
  return SetObjectProperty(object, name, PropertyWordFromFloat(v));
}

ByteFixture Form(TEObject& object) {
  const Bytes bytes = testsupport::WriteArchive(object);
  return ByteFixture().Bytes(bytes.data(), bytes.size());
}

}  // namespace

TEST(MouseTrapSettings, SetsClampAndDragTheOtherDelay) {
  TCMouseTrapCheeseConstraintsR constraints;
  struct Case {
    const char* name;
    float set;
    float* field;
    float stored;
  } cases[] = {
      {"Max. Victim Approach Angle (>= 0.0) (degrees)", 270.0f, &constraints.maxApproachAngle, 180.0f},
      {"Max. Victim Approach Angle (>= 0.0) (degrees)", -5.0f, &constraints.maxApproachAngle, 0.0f},
      {"Max. Victim Forward Angle (>= 0.0f) (degrees)", 181.0f, &constraints.maxForwardAngle, 180.0f},
      {"Activation Radius (>= 0.0) (m)", -2.0f, &constraints.activationRadius, 0.0f},
      {"Activation Radius (>= 0.0) (m)", 7.5f, &constraints.activationRadius, 7.5f},
      {"Approach Direction Offset Angle (degrees)", -400.0f, &constraints.approachOffsetAngle, -400.0f},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFloat(&constraints, c.name, c.set)) << c.name;
    EXPECT_EQ(*c.field, c.stored) << c.name << " set to " << c.set;
  }

  TCMouseTrapTriggerResetR reset;
  reset.maxDelay = 2.0f;
  ASSERT_TRUE(SetFloat(&reset, "Min. Delay (>= 0.0) (s)", 4.0f));
  EXPECT_EQ(reset.minDelay, 4.0f);
  EXPECT_EQ(reset.maxDelay, 4.0f);
  ASSERT_TRUE(SetFloat(&reset, "Max. Delay (>= 0.0) (s)", 1.0f));
  EXPECT_EQ(reset.minDelay, 1.0f);
  EXPECT_EQ(reset.maxDelay, 1.0f);
  ASSERT_TRUE(SetFloat(&reset, "Max. Delay (>= 0.0) (s)", -3.0f));
  EXPECT_EQ(reset.minDelay, 0.0f);
  EXPECT_EQ(reset.maxDelay, 0.0f);

  TCMouseTrapBehaviorControlR control;
  ASSERT_TRUE(SetFloat(&control, "Max. Start Duration", -1.0f));
  EXPECT_EQ(control.maxStartDuration, 0.0f);
}

TEST(MouseTrapSettings, ResetGivesTheDefaults) {
  TCMouseTrapR trap;
  trap.initiallyEnabled = 1;
  trap.victimFilter.kindBits = TEntityFilter::kVorthane;
  trap.triggerReset.maxDelay = 3.0f;
  trap.behaviorControl.priorityMode = 1;
  trap.cheeses[7].attachBone = 4;
  trap.cheeses[7].attachBoneName = "Bone01";
  trap.cheeses[7].constraints.maxForwardAngle = 10.0f;
  trap.cheeses[7].victimRelease.mode = 2;
  trap.Reset();
  EXPECT_EQ(trap.initiallyEnabled, 0);
  EXPECT_EQ(trap.victimFilter.kindBits, 0u);
  EXPECT_EQ(trap.triggerReset.maxDelay, 0.0f);
  EXPECT_EQ(trap.behaviorControl.priorityMode, 5);
  EXPECT_EQ(trap.behaviorControl.maxStartDuration, 2.0f);
  const TCMouseTrapCheeseR& cheese = trap.cheeses[7];
  EXPECT_EQ(cheese.attachBone, -1);
  EXPECT_TRUE(cheese.attachBoneName.IsEmpty());
  EXPECT_EQ(cheese.constraints.maxForwardAngle, 90.0f);
  EXPECT_EQ(cheese.victimRelease.mode, 0);
  EXPECT_EQ(cheese.attachDuration, 0.5f);
}

TEST(MouseTrapStoredForm, BaitIdsOrderAndTheAttachBone) {
  TCMouseTrapCheeseR fresh;
  // The constraints and the release leave their defaults out: empty chunks.
  ArchiveChunk expected;
  expected.Chunk(41, ArchiveChunk()).Raw(42, Form(fresh.victimControlAnimation));
  expected.Raw(44, Form(fresh.victimTrappedAnimation)).Chunk(48, ArchiveChunk());
  EXPECT_EQ(testsupport::WriteArchive(fresh), expected.Bytes());

  TCMouseTrapCheeseR bait;
  bait.enabled = 1;
  bait.constraints.activationRadius = 2.0f;
  bait.attachBoneName = "Hook";
  bait.attachMode = 2;
  bait.attachBone = 3;
  bait.attachDuration = 1.5f;
  bait.victimRelease.mode = 1;
  ArchiveChunk full;
  full.Byte(40, 1).Chunk(41, ArchiveChunk().Float(40, 2.0f)).Raw(42, Form(bait.victimControlAnimation));
  full.String(43, "Hook").Raw(44, Form(bait.victimTrappedAnimation)).Int(45, 2).Int(46, 3).Float(47, 1.5f);
  full.Chunk(48, ArchiveChunk().Int(40, 1));
  EXPECT_EQ(testsupport::WriteArchive(bait), full.Bytes());

  TCMouseTrapCheeseR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, full.Bytes()));
  EXPECT_EQ(read.attachBone, 3) << "the editor's bone survives a save";
  EXPECT_STREQ(read.attachBoneName.CStr(), "Hook");
  EXPECT_EQ(read.attachMode, 2);
  EXPECT_EQ(read.constraints.activationRadius, 2.0f);
  EXPECT_EQ(read.victimRelease.mode, 1);

  TCMouseTrapCheeseR older;
  older.attachBone = 6;
  ASSERT_TRUE(testsupport::ReadArchive(older, ArchiveChunk().Byte(40, 1).Int(45, 1).Bytes()));
  EXPECT_EQ(older.attachBone, -1) << "a file without 46 reads -1";
}

TEST(MouseTrapStoredForm, TrapOrderLeavesThePreviewOut) {
  TCMouseTrapR trap;
  trap.initiallyEnabled = 1;
  trap.preview.cheeseNumber = 2;
  trap.triggerConstraints.mode = 1;
  trap.triggerReset.minDelay = 1.0f;
  trap.triggerReset.maxDelay = 2.0f;
  trap.behaviorControl.priorityMode = 3;
  ArchiveChunk expected;
  expected.Byte(40, 1).Raw(41, Form(trap.victimFilter)).Raw(42, Form(trap.bonesModel));
  expected.Chunk(43, ArchiveChunk().Int(40, 1));
  expected.Chunk(44, ArchiveChunk().Float(41, 1.0f).Float(42, 2.0f));
  expected.Chunk(45, ArchiveChunk().Int(40, 3));
  for (int32_t i = 0; i < TCMouseTrapR::kCheeseCount; ++i) expected.Raw(100 + i, Form(trap.cheeses[i]));
  EXPECT_EQ(testsupport::WriteArchive(trap), expected.Bytes());

  TCMouseTrapR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, expected.Bytes()));
  EXPECT_EQ(read.preview.cheeseNumber, -1);
  EXPECT_EQ(read.behaviorControl.priorityMode, 3);
  EXPECT_EQ(read.triggerReset.maxDelay, 2.0f);

  TCMouseTrapPreviewR preview;
  preview.cheeseNumber = 2;
  preview.showHumanoids = 0;
  EXPECT_EQ(testsupport::WriteArchive(preview), ArchiveChunk().Int(40, 2).Byte(41, 0).Bytes());

  const Bytes bytes = expected.Bytes();
  for (size_t cut = 0; cut < bytes.size(); cut += 5) {
    TCMouseTrapR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

TEST(MouseTrapBones, AttachBoneIgnoresCase) {
  TREModelResource model;
  TEMatrix4x4 identity;
  MatrixIdentity(&identity);
  const int32_t root = model.frameSet.AddFrame(identity, "Root", -1);
  const int32_t hook = model.frameSet.AddFrame(identity, "Trap_Hook", root);
  TCMouseTrapCheeseR bait;
  EXPECT_EQ(bait.FindAttachBone(&model), -1) << "empty name";
  bait.attachBoneName = "trap_HOOK";
  EXPECT_EQ(bait.FindAttachBone(&model), hook);
  EXPECT_EQ(bait.FindAttachBone(nullptr), -1);
  bait.attachBoneName = "Trap";
  EXPECT_EQ(bait.FindAttachBone(&model), -1);
}

TEST(MouseTrapLinks, TheStateResourceResolvesAndReleasesEveryLink) {
  TEResourceManager manager;
  TCMouseTrapR trap;
  EXPECT_EQ(trap.ResolveLinks(nullptr, &manager, nullptr), 0);
  EXPECT_TRUE(trap.bonesModel.IsAttached());
  for (const TCMouseTrapCheeseR& cheese : trap.cheeses) {
    EXPECT_TRUE(cheese.victimControlAnimation.IsAttached());
    EXPECT_TRUE(cheese.victimTrappedAnimation.IsAttached());
  }
  trap.ReleaseLinks();
  EXPECT_FALSE(trap.bonesModel.IsAttached());
  EXPECT_FALSE(trap.cheeses[7].victimTrappedAnimation.IsAttached());

  TStateOR state;
  const Bytes bytes = testsupport::WriteArchive(state);
  state.mouseTrap.cheeses[2].attachBone = 9;
  TStateOR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(state)));
  EXPECT_EQ(read.mouseTrap.cheeses[2].attachBone, 9) << "the state resource carries its trap";
  EXPECT_NE(bytes, testsupport::WriteArchive(state));
}
