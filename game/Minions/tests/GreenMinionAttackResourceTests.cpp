// The green minion attack resource: its stored form with the byte and the
// angle under one id, the defaults of absent values, the editor's order and
// the rules of a set, and the class the program registers for its id.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Minions/GreenMinionAttackResource.h"
#include "game/Minions/MinionBehaviorClasses.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// Every field away from its default.
TGreenMinionAttackBR& Changed(TGreenMinionAttackBR& r) {
  // Each number is the id its field is stored under, so directionChangeChance, filed under 43,
  // holds 43.0. Two fields swapped in the reader or writer would then show up as wrong values. The
  // switches have only two states, so they take the opposite of their default instead.
  r.blinkAllowed = 0;
  r.attackFriendly = 1;
  r.attackInanimate = 1;
  r.directionChangeChance = 43.0f;
  r.encirclementRadiusScale = 44.0f;
  r.minEncirclementRadius = 45.0f;
  r.minHopDistance = 46.0f;
  r.maxHopDistance = 47.0f;
  r.hopDestinationRadius = 48.0f;
  r.minAggressionDelay = 49.0f;
  r.maxAggressionDelay = 50.0f;
  r.afterLargeHopIdle = 51.0f;
  r.jumpInLandRadius = 52.0f;
  r.jumpBackLandRadius = 53.0f;
  r.groundStrikeRecoveryIdle = 54.0f;
  // The angle shares id 55 with blinkAllowed, and the extra half sets it apart from a plain id
  // number. A float holds 55.5 exactly, so the tests can compare it with EXPECT_EQ.
  r.idleMaxLookAtAngle = 55.5f;
  r.attachingAutomatic = 0;
  r.maxAttachRange = 57.0f;
  r.attachedStrikeRecoveryIdle = 58.0f;
  r.firstStrikeJumpBackSpread = 59.0f;
  r.groundStrikeMaxOffset = 60.0f;
  r.firstStrikeAllowGroundStrike = 1;
  r.groundStrikeJumpChance = 62.0f;
  r.homingThreshold = 63.0f;
  r.runInVelocity = 64.0f;
  r.largeHopChance = 65.0f;
  r.afterSmallHopIdle = 66.0f;
  r.encirclementBandWidth = 67.0f;
  r.attackImmuneTargets = 0;
  r.groundStrikesEnabled = 0;
  r.allowSneakAttack = 1;
  r.skillLevel = 71;
  r.encircleFailureTimeOut = 72.0f;
  r.encircleUnreachableHandling = TGreenMinionAttackBR::kUnreachableGiveUp;
  return r;
}

// The stored form of Changed(): the byte under 55 first, 40-54, the angle
// as a second 55, 56-73. `angle` false leaves the second 55 out.
ArchiveChunk ChangedBytes(TGreenMinionAttackBR& r, bool angle = true) {
  // The inherited part is built from r itself, so the comparison is about the ids added after it.
  // The order of the calls below matters because the tests compare whole byte vectors, not sets of
  // chunks.
  ArchiveChunk c = behaviorworld::BehaviorResourceBaseChunk(r);
  c.Byte(55, 0).Byte(40, 1).Byte(41, 1);
  {
    // Changed() does not touch the target priorities. Their bytes come from the archive writer
    // itself and are wrapped under 42, so this pins where the link sits in the stream and not what
    // it contains.
    std::vector<uint8_t> link = testsupport::WriteArchive(r.targetPriorities);
    c.Raw(42, testsupport::ByteFixture().Bytes(link.data(), link.size()));
  }
  // Twelve floats, 43 to 54, each worth its own id. The loop matches only while Changed() keeps
  // that numbering, so a field given another value there needs its own call here.
  for (int32_t id = 43; id <= 54; ++id) c.Float(id, static_cast<float>(id));
  if (angle) c.Float(55, 55.5f);
  c.Byte(56, 0).Float(57, 57.0f).Float(58, 58.0f).Float(59, 59.0f).Float(60, 60.0f).Byte(61, 1).Float(62,
                                                                                                      62.0f);
  c.Float(63, 63.0f).Float(64, 64.0f).Float(65, 65.0f).Float(66, 66.0f).Float(67, 67.0f);
  // The 2 under 73 is kUnreachableGiveUp written as a plain number, so renumbering the enum would
  // fail the test instead of silently changing the meaning of stored packs.
  c.Byte(68, 0).Byte(69, 0).Byte(70, 1).Int(71, 71).Float(72, 72.0f).Int(73, 2);
  return c;
}

using FloatField = float TGreenMinionAttackBR::*;
// Pairs a pointer to each float member with its default, so one loop can check any instance
// through object.*field. The stored form test uses only the pointers, the defaults test the values
// too. Switches and integers are not in the table, so a new one has to be checked by name in both
// tests.
const std::vector<std::pair<FloatField, float>>& FloatDefaults() {
  using R = TGreenMinionAttackBR;
  // Static because the function hands out a reference: the rows are built on the first call and
  // outlive it.
  static const std::vector<std::pair<FloatField, float>> rows = {
      {&R::directionChangeChance, 15.0f},
      {&R::encirclementRadiusScale, 200.0f},
      {&R::minEncirclementRadius, 6.0f},
      {&R::minHopDistance, 0.5f},
      {&R::maxHopDistance, 2.5f},
      {&R::hopDestinationRadius, 2.0f},
      {&R::minAggressionDelay, 2.0f},
      {&R::maxAggressionDelay, 4.0f},
      {&R::afterLargeHopIdle, 1.0f},
      {&R::jumpInLandRadius, 1.5f},
      {&R::jumpBackLandRadius, 2.5f},
      {&R::groundStrikeRecoveryIdle, 2.0f},
      {&R::idleMaxLookAtAngle, 25.0f},
      {&R::maxAttachRange, 10.0f},
      {&R::attachedStrikeRecoveryIdle, 3.0f},
      {&R::firstStrikeJumpBackSpread, 2.0f},
      {&R::groundStrikeMaxOffset, 2.0f},
      {&R::groundStrikeJumpChance, 0.0f},
      {&R::homingThreshold, 0.5f},
      {&R::runInVelocity, 10.0f},
      {&R::largeHopChance, 10.0f},
      {&R::afterSmallHopIdle, 0.1f},
      {&R::encirclementBandWidth, 2.0f},
      {&R::encircleFailureTimeOut, 2.0f},
  };
  return rows;
}

}  // namespace

// Checks writing against hand-built bytes, reading into a default object, and writing again.
// Reading alone would not show that the two values under 55 keep their places when a loaded
// resource is saved.
TEST(GreenMinionAttackResource, StoredFormCarriesTheByteAndTheAngleUnderFiftyFive) {
  TGreenMinionAttackBR written;
  // Changed() alters `written` in place inside this expression, so the next line already writes
  // the changed object. Building the bytes first is what makes the two comparable.
  const std::vector<uint8_t> bytes = ChangedBytes(Changed(written)).Bytes();
  EXPECT_EQ(testsupport::WriteArchive(written), bytes);

  TGreenMinionAttackBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.blinkAllowed, 0) << "the first 55 is the byte";
  EXPECT_EQ(back.idleMaxLookAtAngle, 55.5f) << "the second 55 is the angle";
  TGreenMinionAttackBR expected;
  Changed(expected);
  for (const auto& [field, unused] : FloatDefaults()) EXPECT_EQ(back.*field, expected.*field);
  EXPECT_EQ(back.attachingAutomatic, 0);
  EXPECT_EQ(back.firstStrikeAllowGroundStrike, 1);
  EXPECT_EQ(back.attackImmuneTargets, 0);
  EXPECT_EQ(back.groundStrikesEnabled, 0);
  EXPECT_EQ(back.allowSneakAttack, 1);
  EXPECT_EQ(back.skillLevel, 71);
  EXPECT_EQ(back.encircleUnreachableHandling, 2);
  EXPECT_EQ(testsupport::WriteArchive(back), bytes) << "saved again, both values stay";

  // One 55 is the byte alone: the angle keeps its default.
  TGreenMinionAttackBR once;
  // 3.0 is neither the default nor a stored value. Ending at 25.0 shows that loading resets an
  // absent angle instead of leaving what the object held before.
  once.idleMaxLookAtAngle = 3.0f;
  ASSERT_TRUE(testsupport::ReadArchive(once, ChangedBytes(written, false).Bytes()));
  EXPECT_EQ(once.blinkAllowed, 0);
  EXPECT_EQ(once.idleMaxLookAtAngle, 25.0f);
  // A field filed after the gap still arrives, so the missing second 55 does not shift the values
  // behind it.
  EXPECT_EQ(once.maxAttachRange, 57.0f);
}

// An angle to file files the byte with it even at the byte's default, so
// that a reader never takes the angle's bytes for the byte.
TEST(GreenMinionAttackResource, AnAngleIsNeverTheOnlyFiftyFive) {
  TGreenMinionAttackBR angleOnly;
  angleOnly.idleMaxLookAtAngle = 40.0f;
  ArchiveChunk expected = behaviorworld::BehaviorResourceBaseChunk(angleOnly);
  {
    std::vector<uint8_t> link = testsupport::WriteArchive(angleOnly.targetPriorities);
    // The full expected output has three entries: the byte at its default of 1, the link, then the
    // angle. The other fields are at their defaults and are not filed, while the link is written
    // even though nobody changed it.
    expected.Byte(55, 1).Raw(42, testsupport::ByteFixture().Bytes(link.data(), link.size())).Float(55, 40.0f);
  }
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(angleOnly);
  EXPECT_EQ(bytes, expected.Bytes());
  TGreenMinionAttackBR back;
  // Starts from the opposite value, so the 1 checked below has to be put there by the load.
  back.blinkAllowed = 0;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_EQ(back.blinkAllowed, 1);
  EXPECT_EQ(back.idleMaxLookAtAngle, 40.0f);

  // The reverse case: the switch is changed and the angle left at 25. Only the round trip is
  // checked here, not the bytes.
  TGreenMinionAttackBR byteOnly;
  byteOnly.blinkAllowed = 0;
  TGreenMinionAttackBR byteBack;
  ASSERT_TRUE(testsupport::ReadArchive(byteBack, testsupport::WriteArchive(byteOnly)));
  EXPECT_EQ(byteBack.blinkAllowed, 0);
  EXPECT_EQ(byteBack.idleMaxLookAtAngle, 25.0f);
}

// The object starts with every listed field changed, so each default found afterwards was written
// by the load and is not left over from construction.
TEST(GreenMinionAttackResource, AbsentValuesTakeTheTablesDefaults) {
  TGreenMinionAttackBR r;
  Changed(r);
  // The archive has one empty chunk under 16 and nothing under 40 to 73.
  ASSERT_TRUE(testsupport::ReadArchive(r, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  for (const auto& [field, value] : FloatDefaults()) EXPECT_EQ(r.*field, value);
  EXPECT_EQ(r.blinkAllowed, 1);
  EXPECT_EQ(r.attackFriendly, 0);
  EXPECT_EQ(r.attackInanimate, 0);
  EXPECT_EQ(r.attachingAutomatic, 1);
  EXPECT_EQ(r.firstStrikeAllowGroundStrike, 0);
  EXPECT_EQ(r.attackImmuneTargets, 1);
  EXPECT_EQ(r.groundStrikesEnabled, 1);
  EXPECT_EQ(r.allowSneakAttack, 0);
  EXPECT_EQ(r.skillLevel, 0);
  EXPECT_EQ(r.encircleUnreachableHandling, 0);
  // The same rows are held against a new object, so the constructor and the loader cannot drift
  // apart on a float default.
  TGreenMinionAttackBR fresh;
  for (const auto& [field, value] : FloatDefaults()) EXPECT_EQ(fresh.*field, value) << "constructed";
}

TEST(GreenMinionAttackResource, EditorOrderTypesAndSetRules) {
  TGreenMinionAttackBR r;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&r, &list);
  TMinionBehaviorR minion;
  // The inherited count is measured on the base resource, not written as a number. Its rows come
  // first in the list, so it is also the index where this class's own rows start.
  TEPropertyInfoList inherited;
  EnumerateObjectProperties(&minion, &inherited);
  ASSERT_GT(list.count, inherited.count);
  // "Blink Allowed" closes the inherited rows, which is why it is missing from the table below
  // although its value is filed among this resource's ids.
  EXPECT_STREQ(list.items[inherited.count - 1].name, "Blink Allowed");
  constexpr uint32_t kF = 0x400201, kB = 0x400206;
  // The order is the editor's, not that of the stored ids: "Skill Level" leads here but is filed
  // under 71. Names are matched to the letter, including the "0.0f" in the run-in velocity row.
  const std::vector<std::pair<std::string, uint32_t>> own = {
      {"Skill Level", 0x400200},
      {"Attack Friendly", kB},
      {"Attack Inanimate", kB},
      {"Target Priorities", 0x400213},
      {"Attack Immune Targets", kB},
      {"Encirclement Direction Change Chance (%)", kF},
      {"Encirclement Radius Scale (>= 0.0) (%)", kF},
      {"Min. Encirclement Radius (>= 0.0) (m)", kF},
      {"Encirclement Band Width (>= 0.0) (m)", kF},
      {"Encircle Failure Time-Out (>= 0.0) (s)", kF},
      {"Encircle Unreachable Handling", 0x46604f},
      {"Encirclement Min. Hop Distance (>= 0.0) (m)", kF},
      {"Encirclement Max. Hop Distance (>= 0.0) (m)", kF},
      {"Encirclement Hop Destination Radius (>= 0.0) (m)", kF},
      {"Large Hop Chance (%)", kF},
      {"After Hop Idle Duration (Large) (>= 0.0) (s)", kF},
      {"After Hop Idle Duration (Small) (>= 0.0) (s)", kF},
      {"Min. Aggression Delay (>= 0.0) (s)", kF},
      {"Max. Aggression Delay (>= 0.0) (s)", kF},
      {"Ground Strike Max. Offset Distance (>= 0.0) (m)", kF},
      {"Ground Strike: Jump-in Land Radius (>= 0.0) (m)", kF},
      {"Ground Strike: Jump Back Land Radius (>= 0.0) (m)", kF},
      {"Ground Strike: Recovery Idle Duration (>= 0.0) (s)", kF},
      {"Ground Strike: Jump Chance (%)", kF},
      {"Ground Strike: Homing Threshold Distance (>= 0.0) (m)", kF},
      {"Ground Strike: Run In Velocity (>= 0.0f) (m)", kF},
      {"Idle Max. Look-at-victim Angle (>= 0.0) (degrees)", kF},
      {"Attaching: Automatic", kB},
      {"Max. Attach Range (>= 0.0) (m)", kF},
      {"Attached Strike Recovery Idle Duration (>= 0.0) (s)", kF},
      {"First Strike: Jump Back Spread Distance (>= 0.0) (m)", kF},
      {"First Strike: Allow Ground Strike", kB},
      {"Ground Strikes Enabled", kB},
      {"Allow Sneak Attack", kB},
  };
  std::vector<std::pair<std::string, uint32_t>> got;
  // Comparing the two vectors whole catches a missing, extra, renamed, retyped or moved property
  // at once.
  for (int32_t i = inherited.count; i < list.count; ++i)
    got.emplace_back(list.items[i].name, list.items[i].type);
  EXPECT_EQ(got, own);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float set;
    float stored;
  };
  // The chances clamp to 0..100; the "(>= 0.0)" floats keep only values
  // above 0; neither keeps a NaN.
  const Case cases[] = {
      {"Large Hop Chance (%)", 150.0f, 100.0f},
      {"Large Hop Chance (%)", -5.0f, 0.0f},
      {"Large Hop Chance (%)", 37.5f, 37.5f},
      {"Large Hop Chance (%)", nan, 0.0f},
      {"Encirclement Direction Change Chance (%)", 101.0f, 100.0f},
      {"Ground Strike: Jump Chance (%)", -0.5f, 0.0f},
      {"Idle Max. Look-at-victim Angle (>= 0.0) (degrees)", -10.0f, 0.0f},
      {"Idle Max. Look-at-victim Angle (>= 0.0) (degrees)", 90.0f, 90.0f},
      {"Max. Attach Range (>= 0.0) (m)", nan, 0.0f},
      {"Ground Strike: Run In Velocity (>= 0.0f) (m)", -1.0f, 0.0f},
  };
  // All cases run on the same object in order, so the NaN for the large hop chance meets a stored
  // 37.5 and must replace it with 0. The setter reports success even when it corrects the value.
  for (const Case& c : cases) {
    ASSERT_TRUE(props::SetFloat(&r, c.name, c.set)) << c.name;
    EXPECT_EQ(props::GetFloat(&r, c.name), c.stored) << c.name << " set to " << c.set;
  }

  // The pairs stay ordered from either end.
  TGreenMinionAttackBR hops;
  ASSERT_TRUE(props::SetFloat(&hops, "Encirclement Max. Hop Distance (>= 0.0) (m)", 0.3f));
  EXPECT_EQ(hops.maxHopDistance, 0.3f);
  EXPECT_EQ(hops.minHopDistance, 0.3f) << "the minimum follows the lowered maximum";
  ASSERT_TRUE(props::SetFloat(&hops, "Encirclement Min. Hop Distance (>= 0.0) (m)", 5.0f));
  EXPECT_EQ(hops.maxHopDistance, 5.0f) << "the maximum follows the raised minimum";
  ASSERT_TRUE(props::SetFloat(&hops, "Encirclement Min. Hop Distance (>= 0.0) (m)", 1.0f));
  EXPECT_EQ(hops.maxHopDistance, 5.0f) << "within the pair nothing else moves";
  // The aggression delays, 2 and 4 by default, follow the same rule: a maximum of 1 drags the
  // minimum to 1, then a minimum of 7 pushes the maximum to 7.
  ASSERT_TRUE(props::SetFloat(&hops, "Max. Aggression Delay (>= 0.0) (s)", 1.0f));
  EXPECT_EQ(hops.minAggressionDelay, 1.0f);
  ASSERT_TRUE(props::SetFloat(&hops, "Min. Aggression Delay (>= 0.0) (s)", 7.0f));
  EXPECT_EQ(hops.maxAggressionDelay, 7.0f);

  // A negative level is stored as 0 and still counts as a successful set.
  ASSERT_TRUE(props::SetInt(&r, "Skill Level", -3));
  EXPECT_EQ(r.skillLevel, 0);
  ASSERT_TRUE(props::SetInt(&r, "Skill Level", 4));
  EXPECT_EQ(r.skillLevel, 4);
  // Unlike the floats and the level, this choice is not limited on the way in, so code that reads
  // the field can meet a number that matches no enum value.
  ASSERT_TRUE(props::SetInt(&r, "Encircle Unreachable Handling", 9));
  EXPECT_EQ(r.encircleUnreachableHandling, 9) << "stored unchanged";
  ASSERT_TRUE(SetObjectProperty(&r, "Ground Strikes Enabled", 0));
  // A switch is stored as 0 or 1: any 7 passed in becomes 1.
  ASSERT_TRUE(SetObjectProperty(&r, "Attaching: Automatic", 7));
  EXPECT_EQ(r.groundStrikesEnabled, 0);
  EXPECT_EQ(r.attachingAutomatic, 1);
  uintptr_t word = 0;
  // For the link, the property word is the address of the member inside the resource, so it is
  // valid only while that resource lives.
  ASSERT_TRUE(GetObjectProperty(&r, "Target Priorities", &word));
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&r.targetPriorities)) << "the editor edits the link in place";
}

// The program registers the minion module's class for the id the behaviour
// table holds: a green attack resource read from a pack is this one.
TEST(GreenMinionAttackResource, TheMinionModuleCreatesItForItsId) {
  // The lookup gives a function that fills a reference with a new object. It is asserted before
  // the call, and the class check comes before the cast further down.
  TECreatorFn creator = FindMinionBehaviorCreator(0x4640c5);
  ASSERT_NE(creator, nullptr);
  TERef made;
  creator(made);
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->IsKindOf(TGreenMinionAttackBR::kClassId));
  EXPECT_TRUE(made->IsKindOf(TMinionBehaviorR::kClassId));
  EXPECT_EQ(TGreenMinionAttackBR::kBaseClassId, 0x46402du);
  auto* resource = made.As<TGreenMinionAttackBR>();
  EXPECT_STREQ(resource->GetDisplayName(), "Green Minion Attack");
  EXPECT_EQ(resource->largeHopChance, 10.0f);
  // Two kinds that differ in class: the minion resource is accepted and the general character
  // resource is refused.
  TCharacterR plainKind;
  TMinionR minionKind;
  EXPECT_TRUE(resource->AcceptsCharacterResource(&minionKind));
  EXPECT_FALSE(resource->AcceptsCharacterResource(&plainKind)) << "minion resources only";
}
