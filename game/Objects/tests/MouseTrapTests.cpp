// Mouse trap settings: clamps and the coupled reset delays, the stored
// forms against hand-laid bytes (the bait keeps its attach bone as 46),
// the defaults a reset gives, the bone search, the links resolved and
// released with the state object resource, and the editor's preview of a
// bait through the debug renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Entity/Values/DebugLineList.h"
#include "game/Objects/MouseTrap.h"
#include "game/Objects/Objects.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

namespace {

using Bytes = std::vector<uint8_t>;

// Goes through the property by its display name so that the setter's clamping and coupling run;
// writing the field directly would skip both.
bool SetFloat(TEObject* object, const char* name, float v) {
  return SetObjectProperty(object, name, PropertyWordFromFloat(v));
}

// Gives an object's own stored bytes for nesting in an expected chunk. It serves members whose
// inner layout the calling test does not spell out, so those checks cover only id, order and
// presence.
ByteFixture Form(TEObject& object) {
  const Bytes bytes = testsupport::WriteArchive(object);
  return ByteFixture().Bytes(bytes.data(), bytes.size());
}

}  // namespace

// Both angle limits are held to 0..180 and the radius to 0 or more, while the offset angle is
// signed and passes unclamped: -400 stays -400. The field pointers lead into the one constraints
// object, so a row may overwrite what an earlier row left.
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
  // Written directly, which leaves the minimum alone. Setting the minimum to 4 then finds a
  // maximum of 2 below it and raises that to 4.
  reset.maxDelay = 2.0f;
  ASSERT_TRUE(SetFloat(&reset, "Min. Delay (>= 0.0) (s)", 4.0f));
  EXPECT_EQ(reset.minDelay, 4.0f);
  EXPECT_EQ(reset.maxDelay, 4.0f);
  // The drag works the other way too: a maximum of 1 pulls the minimum down from 4 to 1.
  ASSERT_TRUE(SetFloat(&reset, "Max. Delay (>= 0.0) (s)", 1.0f));
  EXPECT_EQ(reset.minDelay, 1.0f);
  EXPECT_EQ(reset.maxDelay, 1.0f);
  // The clamp comes before the coupling: -3 becomes 0, and the minimum of 1 follows it to 0, so
  // neither delay goes negative.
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
  // A bait far from the first is changed, so a reset that reached only the start of the array
  // would fail.
  trap.cheeses[7].attachBone = 4;
  trap.cheeses[7].attachBoneName = "Bone01";
  trap.cheeses[7].constraints.maxForwardAngle = 10.0f;
  trap.cheeses[7].victimRelease.mode = 2;
  trap.Reset();
  EXPECT_EQ(trap.initiallyEnabled, 0);
  EXPECT_EQ(trap.victimFilter.kindBits, 0u);
  EXPECT_EQ(trap.triggerReset.maxDelay, 0.0f);
  // Not every default is zero: the mode returns to 5, the start duration to 2.0 and, below, the
  // bone to -1, so a reset that merely cleared memory would not pass.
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
  // Ids 40, 43, 45, 46 and 47 are missing because those plain values still hold their defaults.
  // The nested objects at 41, 42, 44 and 48 are written regardless.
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
  // With every plain value changed, all ids from 40 to 48 appear in rising order. The comparison
  // is byte for byte, so a changed id, type or order breaks it.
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
  // Set beforehand so that the -1 below shows the read putting an absent value back to its default
  // instead of keeping what the object held.
  older.attachBone = 6;
  ASSERT_TRUE(testsupport::ReadArchive(older, ArchiveChunk().Byte(40, 1).Int(45, 1).Bytes()));
  EXPECT_EQ(older.attachBone, -1) << "a file without 46 reads -1";
}

TEST(MouseTrapStoredForm, TrapOrderLeavesThePreviewOut) {
  TCMouseTrapR trap;
  trap.initiallyEnabled = 1;
  // The preview is changed but has no entry in the expected bytes, so the trap read back from them
  // still has its default of -1.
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
  // Each bait is stored under 100 plus its index, so bait 2 is entry 102. Changing the array order
  // would move baits in stored data.
  for (int32_t i = 0; i < TCMouseTrapR::kCheeseCount; ++i) expected.Raw(100 + i, Form(trap.cheeses[i]));
  EXPECT_EQ(testsupport::WriteArchive(trap), expected.Bytes());

  TCMouseTrapR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, expected.Bytes()));
  EXPECT_EQ(read.preview.cheeseNumber, -1);
  EXPECT_EQ(read.behaviorControl.priorityMode, 3);
  EXPECT_EQ(read.triggerReset.maxDelay, 2.0f);

  // The preview object can still be stored by itself; it is the trap that leaves it out.
  TCMouseTrapPreviewR preview;
  preview.cheeseNumber = 2;
  preview.showHumanoids = 0;
  EXPECT_EQ(testsupport::WriteArchive(preview), ArchiveChunk().Int(40, 2).Byte(41, 0).Bytes());

  const Bytes bytes = expected.Bytes();
  // Reads prefixes of 0, 5, 10 and so on bytes. The result is ignored because a cut may fall
  // anywhere; the point is that the read returns on each one.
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
  // "Trap" is only the beginning of "Trap_Hook": the whole name has to match, and a prefix gives
  // -1.
  bait.attachBoneName = "Trap";
  EXPECT_EQ(bait.FindAttachBone(&model), -1);
}

TEST(MouseTrapLinks, TheStateResourceResolvesAndReleasesEveryLink) {
  TEResourceManager manager;
  TCMouseTrapR trap;
  // No resource has been registered with the manager, yet the links count as attached afterwards.
  // Being attached therefore does not mean that a target was found.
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
  // Taken before the bone is changed, so the last check can show that the change reaches the
  // state's stored bytes.
  const Bytes bytes = testsupport::WriteArchive(state);
  state.mouseTrap.cheeses[2].attachBone = 9;
  TStateOR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(state)));
  EXPECT_EQ(read.mouseTrap.cheeses[2].attachBone, 9) << "the state resource carries its trap";
  EXPECT_NE(bytes, testsupport::WriteArchive(state));
}

namespace {

struct DrawnLine {
  TEVector3 start;
  TEVector3 end;
  uint32_t colour;
};

// Stands in for the renderer and keeps each line in the order drawn. The preview tests index into
// that order: 0 is the forward line, 1 the approach line, and the sectors follow.
class RecordingLines : public TREDebugRenderer {
 public:
  HRESULT DrawLine(const TEVector3& a, const TEVector3& b, uint32_t colour, uint8_t) override {
    lines.push_back({a, b, colour});
    return 0;
  }
  // A colour that was not drawn gets no entry, so comparing the whole map also rejects unexpected
  // colours.
  std::map<uint32_t, int> Counts() const {
    std::map<uint32_t, int> counts;
    for (const DrawnLine& line : lines) ++counts[line.colour];
    return counts;
  }
  std::vector<DrawnLine> lines;
};

void ExpectNear(const TEVector3& a, const TEVector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// A bones model whose "Hook" frame rests at (7, 7, 7), and a control
// animation that carries it from (2, 0, 3) at 0 to (4, 0, 3) at one second.
class TrapPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    TEMatrix4x4 identity, resting;
    MatrixIdentity(&identity);
    // The rest position differs from every animated position, so a result shows at once whether
    // the animation or the resting frame was used.
    MatrixFromTranslation(&resting, {7.0f, 7.0f, 7.0f});
    const int32_t root = model.frameSet.AddFrame(identity, "Root", -1);
    hook = model.frameSet.AddFrame(resting, "Hook", root);
    ASSERT_EQ(manager.RegisterResource(&model, "[T]BONES", 1), S_OK);

    animationHeld.Adopt(new TREAnimationResource);
    auto* animation = animationHeld.As<TREAnimationResource>();
    auto* track = new TREAnimation;
    track->SetName("Hook");
    // Times are in microseconds, so the track lasts one second.
    track->duration = 1000000;
    track->translation.AddKey(0, {2.0f, 0.0f, 3.0f});
    track->translation.AddKey(1000000, {4.0f, 0.0f, 3.0f});
    // A single identity key keeps the bone's forward along +z throughout, which the expected line
    // ends rely on.
    track->rotation.AddKey(0, {0.0f, 0.0f, 0.0f, 1.0f});
    animation->animations.Add(track);
    // The animation's list holds its own reference by now, so the one from new is given up here.
    track->Release();
    ASSERT_EQ(manager.RegisterResource(animation, "[T]SPRING", 2), S_OK);

    trap.bonesModel.SetTargetByName("[T]BONES");
    TCMouseTrapCheeseR& bait = trap.cheeses[2];
    // Lower case on purpose: the frame and the track are both called "Hook", so the whole fixture
    // depends on matching without regard to case.
    bait.attachBoneName = "hook";
    bait.victimControlAnimation.SetTargetByName("[T]SPRING");
    trap.preview.cheeseNumber = 2;
    // Figures are off by default in this fixture, so line counts cover only the direction lines
    // and sectors; the humanoid test turns them on.
    trap.preview.showHumanoids = 0;
    ASSERT_EQ(trap.ResolveLinks(nullptr, &manager, nullptr), 0);
  }
  // The links go first, while their targets are still registered. Both resources are then
  // unregistered before the members are destroyed, so the manager is not left holding a resource
  // that has gone.
  void TearDown() override {
    trap.ReleaseLinks();
    manager.UnregisterResource(animationHeld.As<TREAnimationResource>());
    manager.UnregisterResource(&model);
  }

  TEResourceManager manager;
  TREModelResource model;
  TERef animationHeld;
  int32_t hook = -1;
  TCMouseTrapR trap;
};

}  // namespace

TEST_F(TrapPreview, TheTrapTransformIsTheAttachBoneAtTheAnimationsStart) {
  AllocRandomSlot();
  // Gives the thread's generator a known state. Reading 4321 back after the sample shows that no
  // random number was drawn, or that the state was restored.
  SeedRandom(4321);
  TEMatrix4x4 at;
  TCMouseTrapCheeseR& bait = trap.cheeses[2];
  ASSERT_EQ(bait.GetTrapTransform(&model, &at), 0);
  // The translation sits in row 3 of the matrix. At time 0 it equals the first key, not the
  // resting (7, 7, 7).
  ExpectNear({at.m[3][0], at.m[3][1], at.m[3][2]}, {2.0f, 0.0f, 3.0f}, "the animated bone, not its rest");
  EXPECT_EQ(GetRandomState(), 4321u) << "the preview leaves the thread's generator alone";
  // Halfway between the keys, x is 2 + (4 - 2) x 0.5 = 3.
  ASSERT_EQ(bait.SampleAttachBone(&model, 500000, &at), 0);
  ExpectNear({at.m[3][0], at.m[3][1], at.m[3][2]}, {3.0f, 0.0f, 3.0f}, "half way");

  EXPECT_EQ(bait.GetTrapTransform(nullptr, &at), -1);
  TCMouseTrapCheeseR& other = trap.cheeses[3];
  // The bone name is valid here, so only the missing animation can cause the failure. The "Tail"
  // case below is the reverse: an animation but no bone.
  other.attachBoneName = "Hook";
  EXPECT_EQ(other.GetTrapTransform(&model, &at), -1) << "no control animation";
  bait.attachBoneName = "Tail";
  EXPECT_EQ(bait.GetTrapTransform(&model, &at), -1) << "no such bone";
}

TEST_F(TrapPreview, TheChosenBaitDrawsItsLinesAndSectorsInTheirColours) {
  TCMouseTrapCheeseConstraintsR& c = trap.cheeses[2].constraints;
  c.activationRadius = 2.0f;
  c.approachOffsetAngle = 90.0f;
  c.maxApproachAngle = 90.0f;  // 4 segments a side
  c.maxForwardAngle = 45.0f;   // 2 a side
  RecordingLines lines;
  TCMouseTrapPreviewContext context;
  context.renderer = &lines;
  // One forward line, one approach line with 2 x 4 arc segments, and one stand line with 2 x 2,
  // which makes 15. The return value is the number of lines drawn.
  ASSERT_EQ(trap.DrawPreview(context), 1 + 1 + 8 + 1 + 4);
  // White is the forward line, green the approach line with its 8 segments, and blue the stand
  // line with its 4.
  EXPECT_EQ(lines.Counts(), (std::map<uint32_t, int>{{0xFFFFFF, 1}, {0x00FF00, 9}, {0x0000FF, 5}}));
  const TEVector3 origin = {2.0f, 0.0f, 3.0f};
  ExpectNear(lines.lines[0].start, origin, "forward from the bone");
  // The bone is at z 3 and the radius is 2, so the line ends at 3 + 2 x 2 = 7.
  ExpectNear(lines.lines[0].end, {2.0f, 0.0f, 7.0f}, "twice the radius along the bone's forward");
  // The approach line: the radius long, square to the forward direction.
  const DrawnLine& approach = lines.lines[1];
  // Later checks use this measured vector and not a fixed direction, so they hold whichever side
  // the 90 degree offset turns to.
  const TEVector3 d = {approach.end.x - origin.x, approach.end.y - origin.y, approach.end.z - origin.z};
  EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 2.0f, 1e-4f);
  EXPECT_NEAR(d.z, 0.0f, 1e-4f);
  // Every approach arc point lies on the radius; the stand sector's first
  // line starts 2.5 radii out along the approach and points back.
  for (size_t i = 2; i < 10; ++i) {
    const float dx = lines.lines[i].end.x - origin.x, dz = lines.lines[i].end.z - origin.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 2.0f, 1e-4f) << i;
  }
  const DrawnLine& stand = lines.lines[10];
  // The approach vector is 2 long, so the stand point lies 5 from the bone. The line ends 3.5 from
  // it and is therefore 1.5 long, 0.75 of the radius.
  ExpectNear(stand.start, {origin.x + d.x * 2.5f, 0.0f, origin.z + d.z * 2.5f}, "stand point");
  ExpectNear(stand.end, {origin.x + d.x * 1.75f, 0.0f, origin.z + d.z * 1.75f}, "towards the trap, 0.75 radii");

  // The placement moves everything.
  lines.lines.clear();
  // The recorder was emptied first, so index 0 is again the forward line. Its start moves from x 2
  // to 2 + 10 = 12.
  TEMatrix4x4 placed;
  MatrixFromTranslation(&placed, {10.0f, 0.0f, 0.0f});
  context.placement = &placed;
  ASSERT_GT(trap.DrawPreview(context), 0);
  ExpectNear(lines.lines[0].start, {12.0f, 0.0f, 3.0f}, "placed");
}

// 90 degrees is 1.571 radians, giving 4.49 and so 4; 180 gives 8.98 and so 8. 10 degrees gives
// 0.499, which truncates to 0 and is raised to 1. 400 gives 19.9 and is cut to 16. Negative angles
// and NaN end at 1.
TEST_F(TrapPreview, SegmentsPerSideFollowTheAngle) {
  // n = trunc(radians x 2.857143) within 1..16, for both sectors.
  struct Case {
    float degrees;
    int perSide;
  } cases[] = {{0.0f, 1},   {10.0f, 1},   {90.0f, 4}, {180.0f, 8},
               {400.0f, 16}, {1e30f, 16}, {-90.0f, 1}, {std::nanf(""), 1}};
  for (const Case& k : cases) {
    trap.cheeses[2].constraints.maxApproachAngle = k.degrees;
    trap.cheeses[2].constraints.maxForwardAngle = k.degrees;
    RecordingLines lines;
    TCMouseTrapPreviewContext context;
    context.renderer = &lines;
    trap.DrawPreview(context);
    // One direction line plus the segments on both sides: 90 degrees gives 1 + 2 x 4 = 9.
    EXPECT_EQ(lines.Counts()[0x00FF00], 1 + 2 * k.perSide) << k.degrees;
    EXPECT_EQ(lines.Counts()[0x0000FF], 1 + 2 * k.perSide) << k.degrees;
  }
}

TEST_F(TrapPreview, HumanoidsStandAtTheStandPointAndFollowTheEditorClock) {
  trap.preview.showHumanoids = 1;
  RecordingLines lines;
  TCMouseTrapPreviewContext context;
  context.renderer = &lines;
  context.editorTime = 1500000;  // half way through the second run
  const int32_t drawn = trap.DrawPreview(context);
  const std::map<uint32_t, int> counts = lines.Counts();
  ASSERT_EQ(counts.count(0xFF0000), 1u);
  // The size of a figure is taken from the red lines because no other part of the drawing is red.
  // Blue cannot serve, since the stand sector shares that colour.
  const int figure = counts.at(0xFF0000);
  EXPECT_GT(figure, 0);
  // The forward line, two sectors of 9 lines at the default angles, and the two figures.
  EXPECT_EQ(drawn, 1 + 9 + 9 + 2 * figure) << "a blue figure as large as the red one";
  // The red figure's first segment starts at a foot, 0.1 x 1.8 beside the
  // bone at half a second.
  for (const DrawnLine& line : lines.lines)
    if (line.colour == 0xFF0000) {
      ExpectNear(line.start, {3.0f - 0.18f, 0.0f, 3.0f}, "the pose at the editor time modulo the length");
      break;
    }
  float top = 0.0f;
  // The blue sector lies flat at height 0, so the highest blue point belongs to the figure.
  for (const DrawnLine& line : lines.lines)
    if (line.colour == 0x0000FF) top = std::max({top, line.start.y, line.end.y});
  EXPECT_NEAR(top, 1.8f, 1e-4f) << "drawn at scale 1.8";
}

TEST_F(TrapPreview, NothingIsDrawnWithoutABaitNumberOrBonesModel) {
  // Both ends of the range: -1 means no bait is chosen, and 8 is one past the last bait, index 7.
  for (const int32_t number : {-1, 8}) {
    trap.preview.cheeseNumber = number;
    RecordingLines lines;
    TCMouseTrapPreviewContext context;
    context.renderer = &lines;
    EXPECT_EQ(trap.DrawPreview(context), 0) << number;
    EXPECT_TRUE(lines.lines.empty()) << number;
  }
  trap.preview.cheeseNumber = 2;
  // The bait number is valid again, so only the bones model, whose name matches nothing
  // registered, can stop the drawing.
  trap.bonesModel.SetTargetByName("[T]NONE");
  RecordingLines lines;
  TCMouseTrapPreviewContext context;
  context.renderer = &lines;
  EXPECT_EQ(trap.DrawPreview(context), 0);
  EXPECT_TRUE(lines.lines.empty());
}

TEST(DebugLineList, ResetsAndDropsSegmentsBeyondItsCapacity) {
  TCDebugLineList list;
  ResetDebugLineList(&list);
  EXPECT_EQ(list.colour, 0x00FF00u);
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(std::isinf(list.point.x) && list.point.x > 0.0f);
  // The reset reaches the last slot too, and gives the segments white while the list's own colour
  // is green.
  EXPECT_EQ(list.segments[99].colour, 0x00ffffffu);
  for (int32_t i = 0; i < TCDebugLineList::kCapacity; ++i)
    ASSERT_EQ(AppendDebugSegment(&list, {0, 0, 0}, {1, 0, 0}, 5), 1);
  // A full list refuses the segment with 0 and leaves its count alone. It uses colour 6, so the
  // colour count at the end would reveal it had it overwritten a slot.
  EXPECT_EQ(AppendDebugSegment(&list, {0, 0, 0}, {2, 0, 0}, 6), 0);
  EXPECT_EQ(list.count, TCDebugLineList::kCapacity);
  RecordingLines lines;
  EXPECT_EQ(DrawDebugLineList(list, &lines, nullptr), 100);
  EXPECT_EQ(lines.Counts(), (std::map<uint32_t, int>{{5, 100}}));
}
