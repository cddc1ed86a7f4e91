// The character interaction resource: the stored form of every settings
// record, the editor clamps, the owner kinds with the "Interfacing" records
// they list, the owners it accepts, and the bait's derived values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Components/InteractionResource.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;
using testsupport::ArchiveEntriesBetween;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace interactionresourcetest {

// Checks the interaction resource on its own, without a world: what its records write to an
// archive, how they clamp edited values, and how resolving against an owner resource prepares them
// for the live component. Archive tests compare written bytes or single entries with hand-built
// chunks and read some back. Clamp tests go through the named properties, because plain field
// assignments and archive reads skip the clamps. The later tests install global sources for
// interaction types and state models, resolve, create components from the result, and then put the
// sources back and empty the type list for the next test.
void Register() {
  RegisterEntityTableClasses();
  RegisterInteractionResourceClasses();
}

// Sets a value through the property's name, the way an editor does, so the clamps and the
// follow-up changes to other fields run. Callers assert the result, so that a property that was
// not set is not mistaken for one that kept its value.
bool SetFloat(TEObject* o, const char* name, float v) { return SetObjectProperty(o, name, PropertyWordFromFloat(v)); }
bool SetInt(TEObject* o, const char* name, int32_t v) { return SetObjectProperty(o, name, PropertyWordFromInt(v)); }

// Reads the property list as the object offers it at this moment; for some records it depends on
// the owner kind set by the last resolve.
std::vector<std::string> Listed(TEObject* o) {
  TEPropertyInfoList list;
  EnumerateObjectProperties(o, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.push_back(list.items[i].name);
  return names;
}
bool Lists(TEObject* o, const char* name) {
  for (const std::string& n : Listed(o))
    if (n == name) return true;
  return false;
}

// Owner resources of each kind, by class identity alone.
class StateObjectR : public TLocalEntityResource {
  TE_CLASS_INFO(StateObjectR, TLocalEntityResource, 0x46300d)
};
class CustomObjectR : public TLocalEntityResource {
  TE_CLASS_INFO(CustomObjectR, TLocalEntityResource, 0x46461d)
};
class StateBlockR : public TLocalEntityResource {
  TE_CLASS_INFO(StateBlockR, TLocalEntityResource, 0x465013)
};

TEST(InteractionRecords, LeafRecordsStoreTheirFieldsUnderTheirIds) {
  Register();
  TCICLoopAnimationTimingR loop;
  // Fields that equal their default are left out of the archive, so the values here differ from
  // the defaults to make each entry appear.
  loop.timingMode = 2;
  loop.minCycles = 3;
  loop.maxCycles = -1;
  loop.minDuration = 1.5f;
  loop.maxDuration = 7.0f;
  EXPECT_EQ(WriteArchive(loop),
            ArchiveChunk().Int(40, 2).Int(41, 3).Int(42, -1).Float(43, 1.5f).Float(44, 7.0f).Bytes());
  TCICTimingR timing;
  timing.initialMinDelay = 1.0f;
  timing.initialMaxDelay = 2.0f;
  timing.minDelay = 3.0f;
  timing.maxDelay = 4.0f;
  // Zero is written because the default of the lure delays is -1, not 0; it is the difference from
  // the default that counts.
  timing.minLureDelay = 0.0f;
  timing.maxLureDelay = 6.0f;
  EXPECT_EQ(WriteArchive(timing), ArchiveChunk()
                                      .Float(40, 1.0f)
                                      .Float(41, 2.0f)
                                      .Float(42, 3.0f)
                                      .Float(43, 4.0f)
                                      .Float(44, 0.0f)
                                      .Float(45, 6.0f)
                                      .Bytes());
  TCICCharacterScalingR scaling;
  scaling.maxDifference = 0.25f;
  scaling.syncScale = 0;
  scaling.leadInSyncEnd = 50.0f;
  scaling.leadOutDesyncStart = 20.0f;
  EXPECT_EQ(WriteArchive(scaling),
            ArchiveChunk().Float(40, 0.25f).Byte(41, 0).Float(42, 50.0f).Float(43, 20.0f).Bytes());
  TCICPeerControlR peers;
  peers.blockPeers = 0;
  peers.syncDelays = 0;
  EXPECT_EQ(WriteArchive(peers), ArchiveChunk().Byte(40, 0).Byte(41, 0).Bytes());
  TCICBaitRestrictionsRepeatsR repeats;
  repeats.waitUntilOutOfRange = 0;
  repeats.extraRange = 2.0f;
  EXPECT_EQ(WriteArchive(repeats), ArchiveChunk().Byte(40, 0).Float(41, 2.0f).Bytes());
  // The following records all use id 40 for their first field. Ids need to be unique only within
  // one record, since a nested record is stored as a chunk of its own.
  TCICStateEntityAnimationStateR entered;
  entered.stateIndex = 4;
  EXPECT_EQ(WriteArchive(entered), ArchiveChunk().Int(40, 4).Bytes());
  TCICBRStateEntityOwnerRequirementsR required;
  required.stateIndex = 2;
  EXPECT_EQ(WriteArchive(required), ArchiveChunk().Int(40, 2).Bytes());
  TCICStateEntityTerminationStateR ended;
  ended.stateIndex = 7;
  EXPECT_EQ(WriteArchive(ended), ArchiveChunk().Int(40, 7).Bytes());
  TCICAnimationStateInterruptHandlingR interrupts;
  interrupts.handlingMode = 2;
  EXPECT_EQ(WriteArchive(interrupts), ArchiveChunk().Int(40, 2).Bytes());
  TCICGeneralR general;
  general.interactionType.id = 9;
  EXPECT_EQ(WriteArchive(general), ArchiveChunk().Chunk(40, ArchiveChunk().Int(20, 9)).Bytes());
  // Defaults are not written; reading them back gives the table's values.
  TCICLoopAnimationTimingR defaults, fresh;
  EXPECT_EQ(WriteArchive(defaults), ArchiveChunk().Bytes());
  ASSERT_TRUE(ReadArchive(fresh, WriteArchive(defaults)));
  EXPECT_EQ(fresh.minCycles, 1);
  EXPECT_EQ(fresh.maxDuration, 5.0f);
  TCICTimingR lures;
  ASSERT_TRUE(ReadArchive(lures, ArchiveChunk().Bytes()));
  EXPECT_EQ(lures.minLureDelay, -1.0f);
  EXPECT_EQ(lures.maxLureDelay, -1.0f);
}

TEST(InteractionRecords, NestedRecordsEmbedTheirsAlwaysSavingInterfacing) {
  Register();
  TCICAnimationStateR phase;
  phase.interfacing.stateIndex = 3;
  phase.interrupts.handlingMode = 1;
  phase.invulnerable = 1;
  EXPECT_EQ(WriteArchive(phase), ArchiveChunk()
                                     .Chunk(40, ArchiveChunk().Int(40, 3))
                                     .Chunk(41, ArchiveChunk().Int(40, 1))
                                     .Byte(42, 1)
                                     .Bytes())
      << "saved whatever the owner kind";
  // Left untouched, yet the loop's interrupt handling is written as 1. Its value is set by the
  // enclosing record, while the test for leaving a field out uses the default of the handling
  // record itself, which is 0. The other nested records are written as empty chunks and not
  // dropped, so their ids stay present.
  TCICAnimationsR animations;
  EXPECT_EQ(animations.phases[TCICAnimationsR::kLoop].interrupts.handlingMode, 1) << "the loop goes on when interrupted";
  EXPECT_EQ(animations.phases[TCICAnimationsR::kLeadIn].interrupts.handlingMode, 0);
  EXPECT_EQ(WriteArchive(animations), ArchiveChunk()
                                          .Chunk(40, ArchiveChunk().Chunk(40, ArchiveChunk()).Chunk(41, ArchiveChunk()))
                                          .Chunk(41, ArchiveChunk()
                                                         .Chunk(40, ArchiveChunk())
                                                         .Chunk(41, ArchiveChunk().Int(40, 1)))
                                          .Chunk(42, ArchiveChunk().Chunk(40, ArchiveChunk()).Chunk(41, ArchiveChunk()))
                                          .Chunk(43, ArchiveChunk())
                                          .Bytes());
  TCICBaitRestrictionsOwnerRequirementsR owner;
  owner.enabled = 0;
  owner.interfacing.stateIndex = 5;
  EXPECT_EQ(WriteArchive(owner), ArchiveChunk().Byte(40, 0).Chunk(41, ArchiveChunk().Int(40, 5)).Bytes());
  TCICTerminationR termination;
  termination.alwaysUseSuccessState = 0;
  termination.onInterrupted.instantDeath = 2;
  termination.onInterrupted.fall = 1;
  termination.onInterrupted.interfacing.stateIndex = 6;
  // Both bounds are included, so 40 to 42 yields three entries. The last one is the record for
  // interruption, which is opened again below to reach its own fields.
  const auto ends = ArchiveEntriesBetween(WriteArchive(termination), 40, 42);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[0].second, testsupport::ByteFixture().U8(0).Vector());
  const auto interrupted = ArchiveEntriesBetween(ends[2].second, 40, 43);
  ASSERT_EQ(interrupted.size(), 4u);
  EXPECT_EQ(interrupted[0].first, 40) << "the damage, embedded";
  EXPECT_EQ(interrupted[1], (std::pair<int32_t, std::vector<uint8_t>>(41, testsupport::ByteFixture().I32(2).Vector())));
  EXPECT_EQ(interrupted[2], (std::pair<int32_t, std::vector<uint8_t>>(42, testsupport::ByteFixture().U8(1).Vector())));
  EXPECT_EQ(interrupted[3].second, ArchiveChunk().Int(40, 6).Bytes());
  TCICBaitR bait;
  bait.triggerDistance = 0.5f;
  bait.lureDistance = 8.0f;
  bait.distanceMode = 1;
  bait.orientationSync = 1;
  bait.restrictions.angle = 45.0f;
  const auto baitEntries = ArchiveEntriesBetween(WriteArchive(bait), 40, 45);
  // The entries come in id order, so index i holds id 40 + i: index 1 is the trigger distance, 2
  // the lure distance and 4 the nested restrictions. The pose settings at index 0 are checked by
  // id alone.
  ASSERT_EQ(baitEntries.size(), 6u);
  const int32_t ids[] = {40, 41, 42, 43, 44, 45};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(baitEntries[i].first, ids[i]);
  EXPECT_EQ(baitEntries[1].second, testsupport::ByteFixture().F32(0.5f).Vector());
  EXPECT_EQ(baitEntries[2].second, testsupport::ByteFixture().F32(8.0f).Vector());
  EXPECT_EQ(baitEntries[3].second, testsupport::ByteFixture().I32(1).Vector());
  EXPECT_EQ(baitEntries[5].second, testsupport::ByteFixture().I32(1).Vector());
  const auto restrictions = ArchiveEntriesBetween(baitEntries[4].second, 40, 43);
  ASSERT_EQ(restrictions.size(), 4u);
  EXPECT_EQ(restrictions[1].second, testsupport::ByteFixture().F32(45.0f).Vector());
  // The resource: its seven records under 200 to 206, after the base's.
  TCharacterInteractionCR r;
  // Changed so that the last record, 206, has something to write. Its other field keeps the
  // default 1 and is left out, and it must still be 1 after reading back.
  r.peers.syncDelays = 0;
  const auto records = ArchiveEntriesBetween(WriteArchive(r), 200, 206);
  ASSERT_EQ(records.size(), 7u);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(records[i].first, 200 + i);
  EXPECT_EQ(records[6].second, ArchiveChunk().Byte(41, 0).Bytes());
  TCharacterInteractionCR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(r)));
  EXPECT_EQ(back.peers.syncDelays, 0);
  EXPECT_EQ(back.peers.blockPeers, 1);
}

TEST(InteractionRecords, LoopCycleClamps) {
  struct Step {
    const char* name;
    int32_t typed;
  };
  // The typed value is clamped first, 0 to 1 and anything below to -1, and then the other end
  // follows where it must. Typing 6 as the minimum of (2, 4) raises the maximum to 6, and typing 2
  // as the maximum of (4, 6) lowers the minimum to 2. Infinity is shared: -1 at one end sets both,
  // and a finite value replaces it at both.
  struct Case {
    int32_t min, max;
    Step step;
    int32_t wantMin, wantMax;
  } cases[] = {
      {1, 1, {"Min. Animation Loop Cycles (> 0) (-1 = infinite)", 0}, 1, 1},
      {3, 4, {"Min. Animation Loop Cycles (> 0) (-1 = infinite)", -5}, -1, -1},
      {-1, -1, {"Min. Animation Loop Cycles (> 0) (-1 = infinite)", 3}, 3, 3},   // the maximum takes it
      {2, 4, {"Min. Animation Loop Cycles (> 0) (-1 = infinite)", 6}, 6, 6},     // raises the maximum
      {2, 4, {"Min. Animation Loop Cycles (> 0) (-1 = infinite)", 3}, 3, 4},
      {2, 4, {"Max. Animation Loop Cycles (> 0) (-1 = infinite)", -2}, -1, -1},
      {-1, -1, {"Max. Animation Loop Cycles (> 0) (-1 = infinite)", 5}, 5, 5},   // the minimum takes it
      {4, 6, {"Max. Animation Loop Cycles (> 0) (-1 = infinite)", 2}, 2, 2},     // lowers the minimum
      {4, 6, {"Max. Animation Loop Cycles (> 0) (-1 = infinite)", 0}, 1, 1},
  };
  for (const Case& c : cases) {
    TCICLoopAnimationTimingR loop;
    // Assigned directly so that the starting pair is exactly what the row says; the one property
    // set below is the only step that clamps.
    loop.minCycles = c.min;
    loop.maxCycles = c.max;
    ASSERT_TRUE(SetInt(&loop, c.step.name, c.step.typed));
    EXPECT_EQ(loop.minCycles, c.wantMin) << c.step.name << " " << c.step.typed << " from " << c.min << "," << c.max;
    EXPECT_EQ(loop.maxCycles, c.wantMax) << c.step.name << " " << c.step.typed << " from " << c.min << "," << c.max;
  }
  TCICLoopAnimationTimingR loop;
  ASSERT_TRUE(SetFloat(&loop, "Min. Duration Time (>= 0.0) (s)", 9.0f));
  EXPECT_EQ(loop.maxDuration, 9.0f) << "raised";
  // The steps build on each other. The pair is (9, 9) here, so a maximum of 2 pulls the minimum
  // down, and the -1 that follows is clamped to 0 and takes the minimum with it.
  ASSERT_TRUE(SetFloat(&loop, "Max. Duration Time (>= 0.0) (s)", 2.0f));
  EXPECT_EQ(loop.minDuration, 2.0f) << "lowered";
  ASSERT_TRUE(SetFloat(&loop, "Max. Duration Time (>= 0.0) (s)", -1.0f));
  EXPECT_EQ(loop.maxDuration, 0.0f);
  EXPECT_EQ(loop.minDuration, 0.0f);
}

TEST(InteractionRecords, DelayClamps) {
  // The pairs do not all follow one rule. A trigger minimum raises its maximum, but a lure minimum
  // of 3 leaves a maximum of 2 alone. A maximum lowers its minimum, except that a trigger maximum
  // of 0 leaves it: (2, 5) becomes (2, 0), while typing 1 gives (1, 1). A negative lure value
  // becomes -1 at both ends, and a lure maximum of 2 leaves a minimum of -1 as it is.
  struct Case {
    float values[6];  // initial min, max, min, max, lure min, lure max
    const char* name;
    float typed;
    float want[6];
  } cases[] = {
      {{2, 5, 0, 0, -1, -1}, "Initial Max. Trigger Delay (>= 0.0) (s)", 0.0f, {2, 0, 0, 0, -1, -1}},
      {{2, 5, 0, 0, -1, -1}, "Initial Max. Trigger Delay (>= 0.0) (s)", 1.0f, {1, 1, 0, 0, -1, -1}},
      {{0, 1, 0, 0, -1, -1}, "Initial Min. Trigger Delay (>= 0.0) (s)", 3.0f, {3, 3, 0, 0, -1, -1}},
      {{0, 0, 0, 4, -1, -1}, "Min. Trigger Delay (>= 0.0) (s)", -2.0f, {0, 0, 0, 4, -1, -1}},
      {{0, 0, 3, 4, -1, -1}, "Max. Trigger Delay (>= 0.0) (s)", 2.0f, {0, 0, 2, 2, -1, -1}},
      {{0, 0, 0, 0, 1, 4}, "Max. Character Lure Delay (>= 0.0) (s) (-1.0 = default)", -1.0f, {0, 0, 0, 0, -1, -1}},
      {{0, 0, 0, 0, 1, 2}, "Min. Character Lure Delay (>= 0.0) (s) (-1.0 = default)", 3.0f, {0, 0, 0, 0, 3, 2}},
      {{0, 0, 0, 0, 1, 4}, "Min. Character Lure Delay (>= 0.0) (s) (-1.0 = default)", -0.5f, {0, 0, 0, 0, -1, -1}},
      {{0, 0, 0, 0, 3, 4}, "Max. Character Lure Delay (>= 0.0) (s) (-1.0 = default)", 1.0f, {0, 0, 0, 0, 1, 1}},
      {{0, 0, 0, 0, -1, -1}, "Max. Character Lure Delay (>= 0.0) (s) (-1.0 = default)", 2.0f, {0, 0, 0, 0, -1, 2}},
  };
  for (const Case& c : cases) {
    TCICTimingR t;
    // The pointers stand in the order of the table's columns, so one loop fills the fields and
    // another compares all six. That also catches an edit that changes a field outside its own
    // pair.
    float* fields[6] = {&t.initialMinDelay, &t.initialMaxDelay, &t.minDelay, &t.maxDelay, &t.minLureDelay,
                        &t.maxLureDelay};
    for (int i = 0; i < 6; ++i) *fields[i] = c.values[i];
    ASSERT_TRUE(SetFloat(&t, c.name, c.typed)) << c.name;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(*fields[i], c.want[i]) << c.name << " " << c.typed << " field " << i;
  }
}

TEST(InteractionRecords, OtherClampsAndTheArchiveRestoresValuesUnchanged) {
  Register();
  // Holds the record for the property call and a pointer to the field inside it for the check, so
  // one table covers records of different classes. The records are locals declared before the
  // table and have to outlive it.
  struct Case {
    TEObject* record;
    const char* name;
    int32_t typed;
    const int32_t* field;
    int32_t want;
  };
  TCICStateEntityAnimationStateR entered;
  TCICBRStateEntityOwnerRequirementsR required;
  TCICStateEntityTerminationStateR ended;
  const Case ints[] = {
      {&entered, "State Index", -7, &entered.stateIndex, -1},
      {&entered, "State Index", 40, &entered.stateIndex, 40},  // no upper clamp
      {&required, "State Index [-1 .. 8]", 12, &required.stateIndex, 8},
      {&required, "State Index [-1 .. 8]", -3, &required.stateIndex, -1},
      {&ended, "State Index [-1 .. 8]", 9, &ended.stateIndex, 8},
  };
  for (const Case& c : ints) {
    ASSERT_TRUE(SetInt(c.record, c.name, c.typed)) << c.name;
    EXPECT_EQ(*c.field, c.want) << c.name << " " << c.typed;
  }
  TCICCharacterScalingR scaling;
  ASSERT_TRUE(SetFloat(&scaling, "Max. Allowed Scale Difference (>= 0.0)", -1.0f));
  EXPECT_EQ(scaling.maxDifference, 0.0f);
  ASSERT_TRUE(SetFloat(&scaling, "Lead-In Scale Sync End Percentage [0.0 .. 100.0]", 150.0f));
  EXPECT_EQ(scaling.leadInSyncEnd, 100.0f);
  ASSERT_TRUE(SetFloat(&scaling, "Lead-Out Scale De-sync Start Percentage [0.0 .. 100.0]", -5.0f));
  EXPECT_EQ(scaling.leadOutDesyncStart, 0.0f);
  TCICBaitRestrictionsRepeatsR repeats;
  ASSERT_TRUE(SetFloat(&repeats, "Extra Range Distance (>= 0.0) (m)", -1.0f));
  EXPECT_EQ(repeats.extraRange, 0.0f);
  // Stored values come back as they were, and setting another property
  // leaves them.
  TCICBRStateEntityOwnerRequirementsR read;
  // Reading an archive does not clamp: 20 stays although the editor would limit this index to 8.
  // Data stored out of range therefore reaches the code that uses it and survives being loaded and
  // saved.
  ASSERT_TRUE(ReadArchive(read, ArchiveChunk().Int(40, 20).Bytes()));
  EXPECT_EQ(read.stateIndex, 20);
  TCICTimingR timing;
  // The values read break the editor's rules on purpose, with a negative initial minimum and a
  // minimum of 9 above a maximum of 1. Setting one other property must not tidy them up.
  ASSERT_TRUE(ReadArchive(timing, ArchiveChunk().Float(40, -3.0f).Float(42, 9.0f).Float(43, 1.0f).Bytes()));
  ASSERT_TRUE(SetFloat(&timing, "Initial Max. Trigger Delay (>= 0.0) (s)", 0.0f));
  EXPECT_EQ(timing.initialMinDelay, -3.0f);
  EXPECT_EQ(timing.minDelay, 9.0f);
  EXPECT_EQ(timing.maxDelay, 1.0f);
}

TEST(InteractionRecords, TheBaitsDerivedValues) {
  TCICBaitR bait;
  // A new bait already has its squared values: the trigger distance of 0.01 m gives 0.0001 and the
  // lure distance of 5 m gives 25. Range checks can compare squares without taking a root.
  EXPECT_FLOAT_EQ(bait.triggerDistanceSq, 0.0001f);
  EXPECT_FLOAT_EQ(bait.lureDistanceSq, 25.0f);
  EXPECT_FLOAT_EQ(bait.outOfRangeDistanceSq, 5.5f * 5.5f) << "the larger distance plus the extra range";
  ASSERT_TRUE(SetFloat(&bait, "Trigger Distance (>= 0.0) (m)", 7.0f));
  EXPECT_FLOAT_EQ(bait.triggerDistanceSq, 49.0f);
  EXPECT_FLOAT_EQ(bait.outOfRangeDistanceSq, 7.5f * 7.5f);
  // The negative distance is clamped to 0 before it is squared; otherwise -2 would turn into a
  // square of 4 and keep the lure on.
  ASSERT_TRUE(SetFloat(&bait, "Lure Distance (>= 0.0) (m) (0.0 = disable)", -2.0f));
  EXPECT_EQ(bait.lureDistance, 0.0f);
  EXPECT_EQ(bait.lureDistanceSq, 0.0f);
  // The extra range alone does not recompute.
  ASSERT_TRUE(SetFloat(&bait.restrictions.repeats, "Extra Range Distance (>= 0.0) (m)", 3.0f));
  EXPECT_FLOAT_EQ(bait.outOfRangeDistanceSq, 7.5f * 7.5f);
  // The extra range is a field of a nested record, whose property does not reach the bait. Until
  // this call the old 7.5 m limit stands; afterwards it is the trigger distance of 7 m plus 3 m,
  // squared to 100.
  bait.UpdateDistances();
  EXPECT_FLOAT_EQ(bait.outOfRangeDistanceSq, 100.0f);
  // The angle: clamped, radians and cosine; 180 disables the test.
  TCICBaitRestrictionsR& limits = bait.restrictions;
  EXPECT_NEAR(limits.angleCosine, 0.98480775f, 1e-6f) << "10 degrees by default";
  // The angle is clamped in degrees first, and the radians and the cosine come from the clamped
  // value: 200 is stored as 180 with a cosine of -1, and 60 gives 0.5. A larger allowed angle
  // means a smaller cosine.
  struct Case {
    float typed, stored, cosine;
  } cases[] = {{200.0f, 180.0f, -1.0f}, {-4.0f, 0.0f, 1.0f}, {60.0f, 60.0f, 0.5f}, {180.0f, 180.0f, -1.0f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFloat(&limits, "Max. Allowed Trigger Deviation Angle [0.0 .. 180.0] (deg)", c.typed));
    EXPECT_EQ(limits.angle, c.stored) << c.typed;
    EXPECT_NEAR(limits.angleRadians, c.stored * 0.017453292f, 1e-6f) << c.typed;
    EXPECT_NEAR(limits.angleCosine, c.cosine, 1e-6f) << c.typed;
  }
  // A pose that cannot be computed: the identity.
  bait.localPosition = {1.0f, 2.0f, 3.0f};
  bait.hookUp.preOffset = {0.0f, 1.0f, 0.0f};
  // The hook-up is marked as no longer the identity and its transform rebuilt before the pose is
  // computed from it. Changing the offset alone would leave the earlier transform in use. In the
  // resulting matrix the translation is in row 3.
  bait.hookUp.identity = 0;
  UpdateHookUpTransform(&bait.hookUp);
  bait.UpdateLocalPose(nullptr);
  EXPECT_NEAR(bait.localPosition.y, 1.0f, 1e-6f) << "posed without a model: its offsets";
  EXPECT_NEAR(bait.localMatrix.m[3][1], 1.0f, 1e-6f);
}

TEST(InteractionResource, OwnerKindsListInterfacingOnlyForStateBasedOwners) {
  Register();
  StateObjectR state;
  CustomObjectR custom;
  StateBlockR block;
  TLocalEntityResource other;
  // Two different resource classes count as state-based and one as custom. An unrelated resource
  // and null both fall into the third kind, which the resource does not accept as an owner.
  EXPECT_EQ(ClassifyInteractionOwner(&state), kInteractionOwnerStateBased);
  EXPECT_EQ(ClassifyInteractionOwner(&block), kInteractionOwnerStateBased);
  EXPECT_EQ(ClassifyInteractionOwner(&custom), kInteractionOwnerCustom);
  EXPECT_EQ(ClassifyInteractionOwner(&other), kInteractionOwnerOther);
  EXPECT_EQ(ClassifyInteractionOwner(nullptr), kInteractionOwnerOther);
  TCharacterInteractionCR r;
  EXPECT_TRUE(r.AcceptsResource(&state));
  EXPECT_TRUE(r.AcceptsResource(&block));
  EXPECT_TRUE(r.AcceptsResource(&custom));
  EXPECT_FALSE(r.AcceptsResource(&other)) << "neither state-based nor a custom object";
  EXPECT_FALSE(r.AcceptsResource(nullptr));
  ASSERT_EQ(r.ResolveLinks(nullptr, &state), 0);
  // The six records whose property list depends on the owner kind. Resolving has to pass the kind
  // on to every one of them, and doing so again for another owner has to replace it.
  TEObject* interfacing[] = {&r.animations.phases[0], &r.animations.phases[1], &r.animations.phases[2],
                             &r.bait.restrictions.ownerRequirements, &r.termination.onSuccess,
                             &r.termination.onInterrupted};
  for (TEObject* record : interfacing) EXPECT_TRUE(Lists(record, "Interfacing")) << record->GetClassName();
  EXPECT_EQ(r.termination.ownerKind, kInteractionOwnerStateBased);
  // Set while the owner is state-based, so that the check after switching to a custom owner can
  // tell a hidden value from a lost one. Entry 201, read back below, is the animations record.
  r.animations.phases[2].interfacing.stateIndex = 5;
  ASSERT_EQ(r.ResolveLinks(nullptr, &custom), 0);
  for (TEObject* record : interfacing) EXPECT_FALSE(Lists(record, "Interfacing")) << record->GetClassName();
  const auto records = ArchiveEntriesBetween(WriteArchive(r), 201, 201);
  ASSERT_EQ(records.size(), 1u);
  TCICAnimationsR back;
  ASSERT_TRUE(ReadArchive(back, records[0].second));
  EXPECT_EQ(back.phases[2].interfacing.stateIndex, 5) << "hidden, still saved";
  EXPECT_TRUE(Lists(&r.animations.phases[0], "Interrupt Handling"));
  TEString text;
  r.GetTypeText(text);
  EXPECT_STREQ(text.CStr(), "Character Interaction");
}

// The interaction types the start-up installs, and the state models.
TESettingsList g_types;
int g_modelAsks = 0;
// Starts at a value that no test uses as a state, so a model source that was never asked shows up
// in the comparison.
int32_t g_askedState = -99;
TESettingsList* Types() { return &g_types; }
// Ten times the id, so that a component carrying the plain id instead of the looked-up index fails
// the check: type 3 has to give 30.
int32_t TypeIndex(const TESettings* type) { return type->id * 10; }
int32_t TypeMode(const TESettings*) { return 2; }
// Counts the request and answers with no model, which resolving has to accept: it still returns 0.
TREModelResource* NoModel(TKZEntityResource*, int32_t state) {
  ++g_modelAsks;
  g_askedState = state;
  return nullptr;
}

TEST(InteractionResource, ResolvingFindsTheTypeAndTheLeadInStatesModel) {
  Register();
  RegisterObjectClass<TESettings>();
  TERef type = Adopted(new TESettings);
  type.As<TESettings>()->id = 4;
  g_types.Add(type.Get());
  TInteractionResourceSources sources;
  sources.interactionTypes = &Types;
  sources.stateModel = &NoModel;
  SetInteractionResourceSources(sources);
  // Reset here because the counter is a global; the checks expect exactly one request from the
  // state-based owner and none from the custom one.
  g_modelAsks = 0;
  TCharacterInteractionCR r;
  r.general.interactionType.id = 4;
  r.animations.phases[TCICAnimationsR::kLeadIn].interfacing.stateIndex = 3;
  // Assigned directly, so the stored square is still that of the default distance until resolving
  // recomputes it to 4.
  r.bait.triggerDistance = 2.0f;
  StateObjectR state;
  ASSERT_EQ(r.ResolveLinks(nullptr, &state), 0);
  EXPECT_EQ(r.GetInteractionType(), type.Get());
  EXPECT_EQ(g_modelAsks, 1);
  EXPECT_EQ(g_askedState, 3) << "the lead-in's state";
  EXPECT_FLOAT_EQ(r.bait.triggerDistanceSq, 4.0f) << "recomputed on resolve";
  CustomObjectR custom;
  ASSERT_EQ(r.ResolveLinks(nullptr, &custom), 0);
  EXPECT_EQ(g_modelAsks, 1) << "a custom object has no model to ask for";
  // A link notification recomputes the bait.
  r.bait.triggerDistance = 3.0f;
  // The message is reused with three codes, and the distance is changed before each one. The
  // square follows for the first two, to 9 and 16; for the third it stays at 16 although the
  // distance is already 5.
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = 0x10001;
  r.Notify(&message);
  EXPECT_FLOAT_EQ(r.bait.triggerDistanceSq, 9.0f);
  r.bait.triggerDistance = 4.0f;
  message.code = 0x20001;
  r.Notify(&message);
  EXPECT_FLOAT_EQ(r.bait.triggerDistanceSq, 16.0f);
  message.code = 0x30001;
  r.bait.triggerDistance = 5.0f;
  r.Notify(&message);
  EXPECT_FLOAT_EQ(r.bait.triggerDistanceSq, 16.0f) << "other messages leave it";
  // Releasing drops the interaction type found by resolving, so the getter returns null although
  // the id is still set.
  ASSERT_EQ(r.ReleaseLinks(), 0);
  EXPECT_EQ(r.GetInteractionType(), nullptr);
  SetInteractionResourceSources(TInteractionResourceSources());
  g_types.SetCount(0);
}

TEST(InteractionResource, TheLiveComponentOffersWhatTheResourceSays) {
  Register();
  RegisterObjectClass<TESettings>();
  TERef type = Adopted(new TESettings);
  type.As<TESettings>()->id = 3;
  g_types.Add(type.Get());
  TInteractionResourceSources sources;
  sources.interactionTypes = &Types;
  sources.typeIndex = &TypeIndex;
  sources.typeTriggerMode = &TypeMode;
  SetInteractionResourceSources(sources);
  TCharacterInteractionCR r;
  CustomObjectR custom;
  TERef made;
  // Creating a component from a resource that was never resolved succeeds, but the component
  // offers no interaction.
  ASSERT_EQ(r.CreateComponent(made), 0);
  EXPECT_EQ(made.As<TCharacterInteractionCE>()->hasInteraction, 0) << "no type, no offer";
  r.general.interactionType.id = 3;
  // One field is changed per group and its neighbours keep their defaults, so the checks below
  // also show that a value did not land in the wrong phase or the wrong outcome.
  r.animations.phases[TCICAnimationsR::kLeadOut].interrupts.handlingMode = 2;
  r.animations.phases[TCICAnimationsR::kLoop].invulnerable = 1;
  r.animations.loopTiming.timingMode = 1;
  r.animations.loopTiming.minCycles = -1;
  r.animations.loopTiming.maxDuration = 8.0f;
  r.scaling.syncScale = 0;
  r.scaling.leadInSyncEnd = 40.0f;
  r.scaling.leadOutDesyncStart = 60.0f;
  r.termination.alwaysUseSuccessState = 0;
  r.termination.onSuccess.damage.channels[0] = 12.0f;
  r.termination.onInterrupted.instantDeath = 2;
  r.termination.onInterrupted.fall = 1;
  ASSERT_EQ(r.ResolveLinks(nullptr, &custom), 0);
  // Reuses the reference, so the component made without a type is replaced by one that sees the
  // resolved type and the settings above.
  ASSERT_EQ(r.CreateComponent(made), 0);
  auto* c = made.As<TCharacterInteractionCE>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->hasInteraction, 1);
  EXPECT_EQ(c->interaction.order, 30) << "the type's index";
  EXPECT_EQ(c->interactionKind, 2) << "its Trigger Mode";
  EXPECT_EQ(c->settings.states[0].handlingMode, 0);
  // The three phases give 0, 1 and 2: the lead-in's default, the loop's own default of 1 and the
  // value set on the lead-out. That fixes the order in which they are copied.
  EXPECT_EQ(c->settings.states[1].handlingMode, 1);
  EXPECT_EQ(c->settings.states[2].handlingMode, 2);
  EXPECT_EQ(c->settings.states[1].userBecomesInvulnerable, 1);
  EXPECT_EQ(c->settings.states[0].userBecomesInvulnerable, 0);
  EXPECT_EQ(c->settings.loop.timingMode, 1);
  // The minimum arrives as -1 with a maximum of 1, a pair the property clamps would have made
  // equal. Fields assigned directly are handed over as they are, without another clamp.
  EXPECT_EQ(c->settings.loop.minCycles, -1);
  EXPECT_EQ(c->settings.loop.maxCycles, 1);
  EXPECT_EQ(c->settings.loop.minDuration, 5.0f);
  EXPECT_EQ(c->settings.loop.maxDuration, 8.0f);
  EXPECT_EQ(c->settings.scaling.enabled, 0);
  EXPECT_FLOAT_EQ(c->settings.scaling.leadInFraction, 0.4f);
  EXPECT_FLOAT_EQ(c->settings.scaling.leadOutFraction, 0.6f);
  EXPECT_EQ(c->settings.alwaysUseSuccessState, 0);
  EXPECT_EQ(c->settings.onSuccess.damage.channels[0], 12.0f);
  EXPECT_EQ(c->settings.onSuccess.instantDeath, 0);
  EXPECT_EQ(c->settings.onInterrupted.instantDeath, 2);
  EXPECT_EQ(c->settings.onInterrupted.fall, 1);
  EXPECT_EQ(c->settings.onSuccess.fall, 0);
  r.ReleaseLinks();
  SetInteractionResourceSources(TInteractionResourceSources());
  g_types.SetCount(0);
}

TEST(InteractionResource, TheBaitHangsOnTheOwnerByItsHookUp) {
  Register();
  TCharacterInteractionCR r;
  r.bait.hookUp.postOffset = {0.0f, 0.5f, 2.0f};
  // Needed before resolving, which poses the bait from the rebuilt transform and not from the raw
  // offset.
  UpdateHookUpTransform(&r.bait.hookUp);
  CustomObjectR custom;
  ASSERT_EQ(r.ResolveLinks(nullptr, &custom), 0);
  EXPECT_NEAR(r.bait.localPosition.z, 2.0f, 1e-5f) << "posed without a model: the offsets";
  TERef made;
  ASSERT_EQ(r.CreateComponent(made), 0);
  auto* c = made.As<TCharacterInteractionCE>();
  // The resource and the owner are locals, so the component is taken off the owner and unbound
  // again at the end, before either of them is destroyed.
  c->BindResource(&r);
  TLocalEntity owner;
  owner.worldTransform.position = {10.0f, 0.0f, 10.0f};
  // A quarter turn about y. It carries the offset (0, 0.5, 2) to (2, 0.5, 0), and adding the
  // owner's position gives the bait at (12, 0.5, 10), turned the same way as the owner.
  owner.worldTransform.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};  // +z turns to +x
  owner.AddComponent(c);
  TInteractionBait bait;
  ASSERT_TRUE(c->GetBaitLocation(&bait));
  EXPECT_NEAR(bait.position.x, 12.0f, 1e-5f) << "the offset turned with the owner";
  EXPECT_NEAR(bait.position.y, 0.5f, 1e-5f);
  EXPECT_NEAR(bait.position.z, 10.0f, 1e-5f);
  EXPECT_NEAR(bait.orientation.y, 0.70710677f, 1e-5f);
  EXPECT_NEAR(bait.orientation.w, 0.70710677f, 1e-5f);
  // The first point is the bait itself and can start the lead-in. The owner's origin is about 2.06
  // m away, outside the 0.1 m tolerance, so the user has to approach first.
  EXPECT_EQ(c->TestStartPosition({12.0f, 0.5f, 10.0f}, 0.1f), TCharacterInteractionCE::kBeginLeadIn);
  EXPECT_EQ(c->TestStartPosition({10.0f, 0.0f, 10.0f}, 0.1f), TCharacterInteractionCE::kBeginApproach)
      << "the owner's origin is not the bait";
  owner.RemoveComponent(c);
  c->UnbindResource();
}

}  // namespace interactionresourcetest
