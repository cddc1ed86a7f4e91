// The minion behaviour resources' stored forms and editor rules, the live
// classes they make, their embedded parts, and the registration table.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <iterator>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Minions/GreenGuardBehaviors.h"
#include "game/Minions/MinionBehaviorClasses.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Minions/MinionCommandBehaviors.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// An archive with just an empty chunk 16, the base part. Read alone it makes a resource fall back
// on its defaults; the tests append single fields to it.
ArchiveChunk BaseOnly() { return ArchiveChunk().Chunk(16, ArchiveChunk()); }

// Collects the names in enumeration order, which the tests compare as the editor's order.
std::vector<std::string> PropertyNames(TEObject* object) {
  TEPropertyInfoList list;
  EnumerateObjectProperties(object, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.emplace_back(list.items[i].name);
  return names;
}

// The names after those of `base`, in the order the editor lists them.
std::vector<std::string> OwnPropertyNames(TEObject* object, TEObject* base) {
  std::vector<std::string> all = PropertyNames(object);
  // Skips as many names as the base has, without comparing them. This relies on the object listing
  // its inherited properties first and having at least as many as `base`.
  const size_t skip = PropertyNames(base).size();
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(skip), all.end());
}

}  // namespace

TEST(MinionBehaviorResource, StoredFormsPinTheFieldTables) {
  // The red guard: its base's 55 and 100, then 200-204, 207, 209.
  TRedGuardMBR red;
  // Each field is moved off its default, for example blinkAllowed from 1 to 0 and
  // canTargetFriendly from 0 to 1, so that each one has to appear in the archive.
  red.blinkAllowed = 0;
  red.attackImmuneTargets = 0;
  red.canTargetFriendly = 1;
  red.canTargetInanimate = 1;
  red.canTargetImmune = 0;
  red.canTargetPlayerControlled = 0;
  red.canTargetNonPlayerControlled = 0;
  red.canTargetBoltableInanimate = 1;
  red.targetPriorities.id = 7;
  // The expected bytes are put together by hand in ascending id order. The comparison covers the
  // whole archive, so a changed id, width or order fails here, and such a change would also stop
  // stored data from loading.
  ArchiveChunk redBytes = behaviorworld::BehaviorResourceBaseChunk(red);
  redBytes.Byte(55, 0).Byte(100, 0).Byte(200, 1).Byte(201, 1).Byte(202, 0).Byte(203, 0).Byte(204, 0);
  {
    // The link is a nested object: its own archive becomes the content of entry 207.
    std::vector<uint8_t> link = testsupport::WriteArchive(red.targetPriorities);
    redBytes.Raw(207, testsupport::ByteFixture().Bytes(link.data(), link.size())).Byte(209, 1);
  }
  EXPECT_EQ(testsupport::WriteArchive(red), redBytes.Bytes());
  // Reads into a fresh object, so the values checked can come only from the bytes.
  TRedGuardMBR redBack;
  ASSERT_TRUE(testsupport::ReadArchive(redBack, redBytes.Bytes()));
  EXPECT_EQ(redBack.blinkAllowed, 0);
  EXPECT_EQ(redBack.canTargetFriendly, 1);
  EXPECT_EQ(redBack.canTargetImmune, 0);
  EXPECT_EQ(redBack.canTargetBoltableInanimate, 1);
  EXPECT_EQ(redBack.targetPriorities.id, 7);

  // The green guard: 200 its link, floats 201-203, 204 without property,
  // 206-210; 205 unused.
  TGreenGuardMBR green;
  // Again all off their defaults, such as 2.0 against 1.0 and 12.0 against 10.0. blinkAllowed is
  // left alone and so has no entry 55 in the expected bytes.
  green.stealthedFirstAttackDelay = 2.0f;
  green.stealthedTargetingRetryDelay = 0.25f;
  green.assistAttachRangeDeviation = 4.0f;
  green.attackFriendlyTargets = 1;
  green.jumpBackIntoStealthDistance = 12.0f;
  green.allowSneakAttack = 0;
  green.skillLevel = 3;
  green.attachedStrikeRecoveryIdleDuration = 1.5f;
  green.attackImmuneTargets = 0;
  ArchiveChunk greenBytes = behaviorworld::BehaviorResourceBaseChunk(green);
  {
    std::vector<uint8_t> link = testsupport::WriteArchive(green.targetPriorities);
    greenBytes.Raw(200, testsupport::ByteFixture().Bytes(link.data(), link.size()));
  }
  // The immune-target flag sits at 210 here and not at 100, because this class derives directly
  // from the minion behaviour resource and not from the guard resource.
  greenBytes.Float(201, 2.0f).Float(202, 0.25f).Float(203, 4.0f).Byte(204, 1).Float(206, 12.0f).Byte(207, 0)
      .Int(208, 3).Float(209, 1.5f).Byte(210, 0);
  EXPECT_EQ(testsupport::WriteArchive(green), greenBytes.Bytes());

  // The flag's move mode (4 bytes), the stealth guard's level, the green
  // attack's delay.
  TFlagMBR flag;
  // 3 differs from the default of 1; the default would leave no entry 92 to compare.
  flag.moveMode = 3;
  EXPECT_EQ(testsupport::WriteArchive(flag), behaviorworld::BehaviorResourceBaseChunk(flag).Int(92, 3).Bytes());
  // This one does derive from the guard resource, so it writes the guard's flag at 100. Its own
  // 200 is an integer level, while the green guard's 200 is a link.
  TGreenGuardStealthMBR stealth;
  stealth.skillLevel = 2;
  stealth.attackImmuneTargets = 0;
  EXPECT_EQ(testsupport::WriteArchive(stealth),
            behaviorworld::BehaviorResourceBaseChunk(stealth).Byte(100, 0).Int(200, 2).Bytes());
  TGreenAttackMBR attack;
  attack.encirclementAttachDelay = 0.75f;
  EXPECT_EQ(testsupport::WriteArchive(attack),
            behaviorworld::BehaviorResourceBaseChunk(attack).Float(100, 0.75f).Bytes());
  TFollowMBR follow;
  follow.syncCloakingWithLeader = 0;
  EXPECT_EQ(testsupport::WriteArchive(follow), behaviorworld::BehaviorResourceBaseChunk(follow).Byte(100, 0).Bytes());
}

TEST(MinionBehaviorResource, AbsentFieldsTakeTheirDefaults) {
  TBlueGuardMBR blue;
  // Set to the opposite of the default first: the read has to put the default back for an absent
  // field, not leave the old value standing.
  blue.blinkAllowed = 0;
  blue.attackImmuneTargets = 0;
  ASSERT_TRUE(testsupport::ReadArchive(blue, BaseOnly().Bytes()));
  EXPECT_EQ(blue.blinkAllowed, 1);
  EXPECT_EQ(blue.attackImmuneTargets, 1);
  TRedGuardMBR red;
  ASSERT_TRUE(testsupport::ReadArchive(red, BaseOnly().Bytes()));
  EXPECT_EQ(red.canTargetFriendly, 0);
  EXPECT_EQ(red.canTargetInanimate, 0);
  EXPECT_EQ(red.canTargetBoltableInanimate, 0);
  EXPECT_EQ(red.canTargetImmune, 1);
  EXPECT_EQ(red.canTargetPlayerControlled, 1);
  EXPECT_EQ(red.canTargetNonPlayerControlled, 1);
  TGreenGuardMBR green;
  ASSERT_TRUE(testsupport::ReadArchive(green, BaseOnly().Bytes()));
  EXPECT_EQ(green.stealthedFirstAttackDelay, 1.0f);
  EXPECT_EQ(green.stealthedTargetingRetryDelay, 0.5f);
  EXPECT_EQ(green.assistAttachRangeDeviation, 3.0f);
  EXPECT_EQ(green.jumpBackIntoStealthDistance, 10.0f);
  EXPECT_EQ(green.attachedStrikeRecoveryIdleDuration, 3.0f);
  EXPECT_EQ(green.allowSneakAttack, 1);
  EXPECT_EQ(green.attackImmuneTargets, 1);
  TFlagMBR flag;
  ASSERT_TRUE(testsupport::ReadArchive(flag, BaseOnly().Bytes()));
  EXPECT_EQ(flag.moveMode, 1);
}

// Id 100 is a different field in each of the three classes: data written by
// one is read by the others as their own field of that id.
TEST(MinionBehaviorResource, IdHundredIsEachClassesOwnField) {
  // The same bytes go to two classes and clear two unrelated flags. The third class stores a float
  // under the id and gets its own archive.
  const std::vector<uint8_t> zero = BaseOnly().Byte(100, 0).Bytes();
  TFollowMBR follow;
  ASSERT_TRUE(testsupport::ReadArchive(follow, zero));
  EXPECT_EQ(follow.syncCloakingWithLeader, 0);
  TGuardMBR guard;
  ASSERT_TRUE(testsupport::ReadArchive(guard, zero));
  EXPECT_EQ(guard.attackImmuneTargets, 0);
  TGreenAttackMBR attack;
  ASSERT_TRUE(testsupport::ReadArchive(attack, BaseOnly().Float(100, 2.5f).Bytes()));
  EXPECT_EQ(attack.encirclementAttachDelay, 2.5f);
}

TEST(MinionBehaviorResource, EditorOrderAndSetRules) {
  // The editor order is independent of the storage order: the boltable flag is listed third
  // although its id 209 is the highest, and the green guard's level comes first although it is
  // stored at 208.
  TRedGuardMBR red;
  TGuardMBR guard;
  EXPECT_EQ(OwnPropertyNames(&red, &guard),
            (std::vector<std::string>{"Can Target Friendly", "Can Target Inanimate", "Can Target Boltable Inanimate",
                                      "Can Target Immune", "Can Target PC", "Can Target NPC", "Target Priorities"}));
  TGreenGuardMBR green;
  TMinionBehaviorR minion;
  EXPECT_EQ(OwnPropertyNames(&green, &minion),
            (std::vector<std::string>{"Skill Level", "Target Priorities", "Stealthed First Attack Delay (>= 0.0) (s)",
                                      "Stealthed Targeting Retry Delay (>= 0.0) (s)",
                                      "Assist Attach Range Deviation (>= 0.0) (m)",
                                      "Jump Back Into Stealth (>= 0.0) (m)", "Allow Sneak Attack",
                                      "Attached Strike Recovery Idle Duration (>= 0.0) (s)", "Attack Immune Targets"}));
  TCBehaviorResource plain;
  EXPECT_EQ(OwnPropertyNames(&minion, &plain), (std::vector<std::string>{"Blink Allowed"}));
  TBrownAttackMBR brown;
  EXPECT_EQ(PropertyNames(&brown), PropertyNames(&minion)) << "a class without fields answers as its parent";

  // The bounds and the unit are part of the name, so a lookup needs the whole string.
  const char* retry = "Stealthed Targeting Retry Delay (>= 0.0) (s)";
  struct {
    // Negative values become 0, and there is no upper limit, as 1e30 is kept.
    float set;
    float stored;
  } const floats[] = {{-2.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1e30f, 1e30f}};
  for (const auto& row : floats) {
    ASSERT_TRUE(props::SetFloat(&green, retry, row.set));
    EXPECT_EQ(green.stealthedTargetingRetryDelay, row.stored) << row.set;
  }
  // A comparison with NaN is false, so the clamp does not catch it and the value is stored
  // unchanged. Code that reads such a delay must be ready for a NaN.
  ASSERT_TRUE(props::SetFloat(&green, retry, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(std::isnan(green.stealthedTargetingRetryDelay)) << "a NaN is not at or below 0";
  TGreenAttackMBR attack;
  ASSERT_TRUE(props::SetFloat(&attack, "Encirclement Attach Delay (>= 0.0) (s)", -1.0f));
  EXPECT_EQ(attack.encirclementAttachDelay, 0.0f);
  // Integer levels have the same floor: -3 is stored as 0, while 4 is kept.
  ASSERT_TRUE(props::SetInt(&green, "Skill Level", -3));
  EXPECT_EQ(green.skillLevel, 0);
  ASSERT_TRUE(props::SetInt(&green, "Skill Level", 4));
  EXPECT_EQ(props::GetInt(&green, "Skill Level"), 4);
  TGreenGuardStealthMBR stealth;
  ASSERT_TRUE(props::SetInt(&stealth, "Skill Level", -1));
  EXPECT_EQ(stealth.skillLevel, 0);
  // A flag is stored as 0 or 1, so the 7 becomes 1.
  ASSERT_TRUE(SetObjectProperty(&red, "Can Target Friendly", 7));
  EXPECT_EQ(red.canTargetFriendly, 1);
  // 204 has no property; an unknown name leaves the record untouched.
  EXPECT_FALSE(props::Has(&green, "Attack Friendly"));
  // The record is filled with the marks 99 and 5 beforehand; if the object wrote a result for an
  // unknown name, one of them would change.
  TEPropertyRequest request{kPropertyGet, "No Such Property"};
  TEPropertyValue value;
  value.value = 99;
  value.status = 5;
  green.AccessProperty(&request, &value);
  EXPECT_EQ(value.value, 99u);
  EXPECT_EQ(value.status, 5);
  TFlagMBR flag;
  ASSERT_TRUE(props::SetInt(&flag, "Move Mode", 2));
  EXPECT_EQ(flag.moveMode, 2);
}

// Which resources a character resource accepts, and what each resource
// answers for stumbling and candidacy.
TEST(MinionBehaviorResource, AcceptedByMinionResourcesOnly) {
  TCharacterR plainKind;
  TMinionR minionKind;
  TMountedMinionR mountedKind;
  TERef made;
  // Walks the registration table itself, so a resource class added there is checked without
  // touching this test. Behaviour rows are skipped by the kind check.
  for (int32_t i = 0; i < kMinionBehaviorClassRowCount; ++i) {
    const TBehaviorClassRow& row = GetMinionBehaviorClassRows()[i];
    if (!row.creator) continue;
    row.creator(made);
    ASSERT_TRUE(made.Get());
    if (!made->IsKindOf(TMinionBehaviorR::kClassId)) continue;
    auto* resource = made.As<TMinionBehaviorR>();
    // A plain character resource and null are refused alike, so a caller may ask before a resource
    // is set.
    EXPECT_FALSE(resource->AcceptsCharacterResource(&plainKind)) << made->GetClassName();
    EXPECT_FALSE(resource->AcceptsCharacterResource(nullptr)) << made->GetClassName();
    EXPECT_TRUE(resource->AcceptsCharacterResource(&minionKind)) << made->GetClassName();
    EXPECT_TRUE(resource->AcceptsCharacterResource(&mountedKind)) << made->GetClassName();
    const uint32_t id = row.classId;
    // Drowning is the one behaviour that a stumble may not interrupt.
    EXPECT_EQ(resource->SupportsStumbleInterrupt(), id != TDrownMBR::kClassId) << made->GetClassName();
    // The expected answer is 2 for send, sweep, search and drown, 0 for the two obelisk behaviours
    // and 1 for the rest. A new class therefore has to answer 1 or be named here.
    const int32_t kind = id == TSendMBR::kClassId || id == TSweepMBR::kClassId || id == TSearchMBR::kClassId ||
                                 id == TDrownMBR::kClassId
                             ? 2
                         : id == TStandOnPossessionObeliskMBR::kClassId || id == TDanceRoundPossessionObeliskMBR::kClassId
                             ? 0
                             : 1;
    EXPECT_EQ(resource->GetCandidateKind(), kind) << made->GetClassName();
  }
}

namespace {

// Registration order; for a resource also the behaviour it makes (0 none).
struct ClassRow {
  uint32_t id;
  const char* name;
  uint32_t base;
  // Null marks a behaviour class. The table test tells the two sorts of row apart by this, so a
  // resource row needs a string even if it is an empty one.
  const char* displayName;  // resources only
  uint32_t creates;
};

// Compared with the registration table index by index, so the order counts as well as the content.
// A base need not come before its derived class: the red attack's row stands ahead of the blue
// attack it derives from.
constexpr ClassRow kRows[] = {
    {0x46402d, "TMinionBehaviorR", 0x46402b, "", 0},
    {0x464904, "TFollowMB", 0x46402c, nullptr, 0},
    {0x464905, "TFollowMBR", 0x46402d, "Follow (minion)", 0x464904},
    {0x46a00c, "TGuardMB", 0x46402c, nullptr, 0},
    {0x46a00d, "TGuardMBR", 0x46402d, "Guard(Minion)", 0x46a00c},
    {0x46a012, "TFlagMB", 0x46402c, nullptr, 0},
    {0x46a013, "TFlagMBR", 0x46402d, "", 0x46a012},
    {0x46a014, "TBrownFlagMB", 0x46a012, nullptr, 0},
    {0x46a015, "TBrownFlagMBR", 0x46a013, "Brown Flag", 0x46a014},
    {0x46a016, "TRedFlagMB", 0x46a012, nullptr, 0},
    {0x46a017, "TRedFlagMBR", 0x46a013, "Red Flag", 0x46a016},
    {0x46a01a, "TRedGuardMB", 0x46a00c, nullptr, 0},
    {0x46a01b, "TRedGuardMBR", 0x46a00d, "Red Guard", 0x46a01a},
    {0x46a018, "TBrownGuardMB", 0x46a00c, nullptr, 0},
    {0x46a019, "TBrownGuardMBR", 0x46a00d, "Brown Guard", 0x46a018},
    {0x46a020, "TAttackMB", 0x46402c, nullptr, 0},
    {0x46a021, "TAttackMBR", 0x46402d, "", 0x46a020},
    {0x46a01c, "TBrownAttackMB", 0x46a020, nullptr, 0},
    {0x46a01d, "TBrownAttackMBR", 0x46a021, "Brown Attack", 0x46a01c},
    {0x46a01e, "TRedAttackMB", 0x46a02b, nullptr, 0},
    {0x46a01f, "TRedAttackMBR", 0x46a02c, "Red Attack", 0x46a01e},
    {0x46a02b, "TBlueAttackMB", 0x46a020, nullptr, 0},
    {0x46a02c, "TBlueAttackMBR", 0x46a021, "Blue Attack", 0x46a02b},
    {0x46a02d, "TGreenAttackMB", 0x46a020, nullptr, 0},
    {0x46a02e, "TGreenAttackMBR", 0x46a021, "Green Attack (slot-based)", 0x46a02d},
    {0x46bc48, "TStandOnPossessionObeliskMB", 0x46402c, nullptr, 0},
    {0x46bc4b, "TDanceRoundPossessionObeliskMB", 0x46402c, nullptr, 0},
    {0x46bc85, "TStandOnPossessionObeliskMBR", 0x46402d, "Stand On Possession Obelisk (minion)", 0x46bc48},
    {0x46bc86, "TDanceRoundPossessionObeliskMBR", 0x46402d, "Dance Round Possession Obelisk (minion)", 0x46bc4b},
    {0x46bc4c, "TLockIdleMB", 0x46402c, nullptr, 0},
    {0x469029, "TSweepMBR", 0x46402d, "Sweep (minion)", 0x46490a},
    {0x46902a, "TSearchMBR", 0x46402d, "Search (minion)", 0x46a005},
    {0x469028, "TSendMBR", 0x46402d, "Send (minion)", 0},
    {0x46902c, "TDrownMBR", 0x46402d, "Drown (minion)", 0x46a006},
    {0x46a030, "TGreenFlagMBR", 0x46a013, "Green Flag", 0x46a02f},
    {0x46a02f, "TGreenFlagMB", 0x46a012, nullptr, 0},
    {0x46a034, "TGreenGuardMBR", 0x46402d, "Green Guard", 0x46a033},
    {0x46a033, "TGreenGuardMB", 0x46402c, nullptr, 0},
    {0x46a035, "TBlueFlagMB", 0x46a014, nullptr, 0},
    {0x46a036, "TBlueFlagMBR", 0x46a015, "Blue Flag", 0x46a035},
    {0x46a037, "TBlueGuardMB", 0x46a018, nullptr, 0},
    {0x46a038, "TBlueGuardMBR", 0x46a019, "Blue Guard", 0x46a037},
    {0x46a03a, "TGreenGuardStealthMBR", 0x46a00d, "Green Guard (Stealth, Non-Flag)", 0x46a03b},
    {0x46a03b, "TGreenGuardStealthMB", 0x46a00c, nullptr, 0},
    {0x46bdff, "TBullyMBR", 0x46402d, "Minion Bully", 0x46be00},
    {0x46be00, "TBullyMB", 0x46402c, nullptr, 0},
    {0x464910, "TDefendMBR", 0x46402d, "Minion Defend", 0x46490d},
    {0x46490d, "TDefendMB", 0x46402c, nullptr, 0},
};
// Keeps the two tables the same length, so the shared index below stays inside both; a class added
// to one alone stops the build.
static_assert(std::size(kRows) == kMinionBehaviorClassRowCount);

}  // namespace

TEST(MinionBehaviorClasses, TableRowsIdentitiesAndCreations) {
  for (int32_t i = 0; i < kMinionBehaviorClassRowCount; ++i) {
    const ClassRow& want = kRows[i];
    const TBehaviorClassRow& row = GetMinionBehaviorClassRows()[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(row.classId, want.id);
    EXPECT_EQ(row.baseClassId, want.base);
    ASSERT_NE(row.creator, nullptr) << "every row makes its class";
    TERef made;
    row.creator(made);
    ASSERT_TRUE(made.Get());
    // The creator hands over the sole reference; a higher count here would mean a leak.
    EXPECT_EQ(made->GetRefCount(), 1);
    EXPECT_STREQ(made->GetClassName(), want.name);
    EXPECT_EQ(made->GetClassId(), want.id);
    EXPECT_EQ(made->GetBaseClassId(), want.base);
    EXPECT_TRUE(made->IsKindOf(want.base));
    EXPECT_TRUE(made->IsKindOf(0x400009));
    // The name check must ignore case, so it is asked with the lower-case spelling.
    std::string lower = want.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(made->IsKindOfName(lower.c_str()));
    // Behaviour rows end here; what follows concerns resources and what they create.
    if (!want.displayName) {
      EXPECT_TRUE(made->IsKindOf(TMinionBehavior::kClassId));
      EXPECT_TRUE(made->IsKindOf(TCBehavior::kClassId));
      continue;
    }
    auto* resource = made.As<TMinionBehaviorR>();
    ASSERT_TRUE(made->IsKindOf(TMinionBehaviorR::kClassId));
    EXPECT_STREQ(resource->GetDisplayName(), want.displayName);
    // The resource makes its behaviour, or nothing and leaves the caller's
    // reference as it was.
    TERef out;
    resource->CreateBehavior(out);
    // Holds for the common base resource and for the send resource, which have no live class of
    // their own to make.
    if (want.creates == 0) {
      EXPECT_EQ(out.Get(), nullptr);
      TFollowMB held;
      // `held` lives on the stack. The extra reference keeps its count above zero when `kept` lets
      // go, as otherwise the object would try to delete itself.
      held.AddRef();
      TERef kept(&held);
      EXPECT_EQ(resource->Instantiate(kept), -1);
      EXPECT_EQ(kept.Get(), &held);
      kept = nullptr;
      continue;
    }
    ASSERT_TRUE(out.Get());
    EXPECT_EQ(out->GetClassId(), want.creates);
    TERef instance;
    ASSERT_EQ(resource->Instantiate(instance), 0);
    // Instantiate also links the new behaviour to its resource; CreateBehavior alone leaves that
    // link null, as the test of the parts shows.
    EXPECT_EQ(instance.As<TCBehavior>()->resource, resource);
  }
}

TEST(MinionBehaviorClasses, KindOfChainsAndRegistryBases) {
  // The red attack reaches the attack class by way of the blue one, so code asking for a blue
  // attack accepts a red one too.
  TRedAttackMB redAttack;
  for (uint32_t id : {TBlueAttackMB::kClassId, TAttackMB::kClassId, TMinionBehavior::kClassId, TCBehavior::kClassId})
    EXPECT_TRUE(redAttack.IsKindOf(id)) << std::hex << id;
  // Despite its name the green guard is no guard by class, neither as behaviour nor as resource.
  // Code that looks for guards by class id has to ask for it separately.
  TGreenGuardMB greenGuard;
  EXPECT_FALSE(greenGuard.IsKindOf(TGuardMB::kClassId));
  TGreenGuardMBR greenGuardR;
  EXPECT_FALSE(greenGuardR.IsKindOf(TGuardMBR::kClassId));
  TRedAttackMBR redAttackR;
  EXPECT_TRUE(redAttackR.IsKindOf(TBlueAttackMBR::kClassId));
  EXPECT_TRUE(redAttackR.IsKindOf(TAttackMBR::kClassId));
  TBlueFlagMBR blueFlagR;
  EXPECT_TRUE(blueFlagR.IsKindOf(TBrownFlagMBR::kClassId));

  // An id registered before the table keeps its first creator.
  uint32_t before = 0;
  // The registry outlives a single test, so the drown id may be registered already. Only if it is
  // not can this test plant a creator first; it plants one that makes the sweep resource, to tell
  // the two apart later.
  const bool fresh = Failed(GetBaseClassId(TDrownMBR::kClassId, &before)) &&
                     Succeeded(RegisterObjectClass(TDrownMBR::kClassId, TMinionBehaviorR::kClassId,
                                                   &TECreateObject<TSweepMBR>));
  // Called twice because repeating the registration must do no harm.
  RegisterMinionBehaviorClassTable();
  RegisterMinionBehaviorClassTable();
  uint32_t base = 0;
  ASSERT_TRUE(Succeeded(GetBaseClassId(0x46a02e, &base)));
  EXPECT_EQ(base, TAttackMBR::kClassId);
  TERef made;
  ASSERT_TRUE(Succeeded(CreateObjectByClassId(0x46a02e, made)));
  EXPECT_STREQ(made->GetClassName(), "TGreenAttackMBR");
  // Here the registry answers from the stored base ids, with no object made, so these chains
  // depend on the table rows and not on the classes' own kind checks.
  EXPECT_TRUE(IsClassDerivedFrom(TRedAttackMB::kClassId, TBlueAttackMB::kClassId));
  EXPECT_TRUE(IsClassDerivedFrom(TBlueFlagMB::kClassId, TBrownFlagMB::kClassId));
  EXPECT_TRUE(IsClassDerivedFrom(TBlueGuardMB::kClassId, TBrownGuardMB::kClassId));
  // The planted creator must have survived the table: the drown id still makes a sweep resource.
  if (fresh) {
    TERef drown;
    ASSERT_TRUE(Succeeded(CreateObjectByClassId(TDrownMBR::kClassId, drown)));
    EXPECT_STREQ(drown->GetClassName(), "TSweepMBR");
  }
  for (uint32_t id : {TLockIdleMB::kClassId, TStandOnPossessionObeliskMB::kClassId,
                      TDanceRoundPossessionObeliskMB::kClassId}) {
    TERef task;
    ASSERT_TRUE(Succeeded(CreateObjectByClassId(id, task))) << "forced by its task: 0x" << std::hex << id;
  }
}

TEST(MinionBehaviorClasses, PartsAndStartingState) {
  TERef made;
  TBrownAttackMBR brownR;
  brownR.CreateBehavior(made);
  auto* brown = made.As<TBrownAttackMB>();
  ASSERT_TRUE(brown && made->IsKindOf(TBrownAttackMB::kClassId));
  // The two melee parts are separate objects, each pointing back at the behaviour that contains
  // it. A part copied or moved elsewhere would keep the wrong owner.
  EXPECT_NE(&brown->melee, &brown->secondaryMelee);
  EXPECT_EQ(brown->melee.owner, brown);
  EXPECT_EQ(brown->secondaryMelee.owner, brown);
  EXPECT_EQ(brown->encircle.owner, brown);
  EXPECT_EQ(brown->held.Get(), nullptr);
  EXPECT_EQ(brown->melee.state, TMeleeMBC::kIdle);
  // For slots, actions and the deadline, -1 means none; 0 would be a valid value.
  EXPECT_EQ(brown->melee.slotIndex, -1);
  EXPECT_EQ(brown->melee.strikeActionId, -1);
  EXPECT_EQ(brown->melee.approachMoveMode, 2);
  // A negative time means that a blocked approach is never given up, which is therefore the
  // starting behaviour until data sets a time.
  EXPECT_EQ(brown->melee.blockedGiveUpTime, -1.0f);
  EXPECT_EQ(brown->melee.giveUpDeadline, -1);
  // Infinity stands for a position not yet known, as no real target position can equal it.
  EXPECT_TRUE(std::isinf(brown->melee.lastTargetPosition.x));
  EXPECT_TRUE(std::isinf(brown->victim.x));
  EXPECT_EQ(brown->encircle.slotIndex, -1);
  EXPECT_EQ(brown->encircle.currentActionId, -1);
  EXPECT_EQ(brown->GetRefCount(), 1);
  // A behaviour made this way is not attached to anything: the character comes with Start, the
  // resource with Instantiate.
  EXPECT_EQ(brown->character, nullptr);
  EXPECT_EQ(brown->resource, nullptr);

  TBlueAttackMB blue;
  EXPECT_EQ(blue.attackState, 3);
  TRedAttackMB red;
  EXPECT_EQ(red.attackState, 3);
  TRedFlagMB redFlag;
  EXPECT_EQ(redFlag.bolt.owner, &redFlag);
  EXPECT_EQ(redFlag.melee.owner, &redFlag);
  EXPECT_EQ(redFlag.bolt.actionId, -1);
  TDefendMB defend;
  EXPECT_EQ(defend.bolt.owner, &defend);

  // The melee reset keeps the blocked give-up time; the ring's reset keeps
  // its surround record.
  TMeleeMBC melee;
  // The values below are all moved off their starting state, so that the reset has something to
  // undo and the one survivor stands out.
  melee.blockedGiveUpTime = 2.5f;
  melee.state = TMeleeMBC::kStriking;
  melee.slotIndex = 4;
  melee.mode = TMeleeMBC::kModeSelectedAction;
  melee.approachMoveMode = 7;
  melee.giveUpDeadline = 10;
  TFollowMB record;
  // The record is on the stack as well and gets a reference of its own, so that the parts
  // releasing it cannot bring its count to zero.
  record.AddRef();
  melee.surroundRecord = &record;
  melee.Reset();
  EXPECT_EQ(melee.state, TMeleeMBC::kIdle);
  EXPECT_EQ(melee.slotIndex, -1);
  EXPECT_EQ(melee.mode, TMeleeMBC::kModePlain);
  EXPECT_EQ(melee.approachMoveMode, 2);
  EXPECT_EQ(melee.giveUpDeadline, -1);
  EXPECT_EQ(melee.surroundRecord.Get(), nullptr);
  EXPECT_EQ(melee.blockedGiveUpTime, 2.5f);
  TEncircleMBC ring;
  ring.surroundRecord = &record;
  ring.state = TEncircleMBC::kStopped;
  ring.suspended = 1;
  ring.slotIndex = 2;
  ring.Reset();
  EXPECT_EQ(ring.state, TEncircleMBC::kIdle);
  EXPECT_EQ(ring.suspended, 0);
  EXPECT_EQ(ring.slotIndex, -1);
  EXPECT_EQ(ring.surroundRecord.Get(), &record);
  // The ring still holds the record after its reset, so the test lets go by hand before counting.
  ring.surroundRecord = nullptr;
  // A new object begins with one reference and AddRef made it two. Being back at 2 shows that both
  // parts returned what they took.
  EXPECT_EQ(record.GetRefCount(), 2);

  // The squares must add up to about 1: 0.36 + 0.64 does, while 1 + 1 and 0 + 0 do not. NaN has to
  // be refused as well, since a comparison with it is false.
  EXPECT_TRUE(IsUnitDirection(0.6f, 0.8f));
  EXPECT_FALSE(IsUnitDirection(1.0f, 1.0f));
  EXPECT_FALSE(IsUnitDirection(0.0f, 0.0f));
  EXPECT_FALSE(IsUnitDirection(std::numeric_limits<float>::quiet_NaN(), 0.0f));
}

TEST(MinionBehavior, StartRefusesADeadMinion) {
  TCharacterR kind;
  TCharacterE character;
  ASSERT_EQ(character.BindResource(&kind), 0);
  // A minion needs life above zero to start, so the tracker is bound and filled before the first
  // attempt.
  character.lifeTracker.Bind(&kind.lifeValues);
  character.lifeTracker.life = 1.0f;
  TLockIdleMB alive;
  EXPECT_EQ(alive.Start(&character), 0);
  // Stop is called after each attempt, refused ones too, so it has to cope with a behaviour that
  // never started.
  alive.Stop();
  character.dead = 1;
  TLockIdleMB dead;
  EXPECT_EQ(dead.Start(&character), -1);
  dead.Stop();
  character.dead = 0;
  // The dead flag is cleared again, so the refusal now rests on the life value alone: either
  // condition is enough.
  character.lifeTracker.life = 0.0f;
  TBrownAttackMB lifeless;
  EXPECT_EQ(lifeless.Start(&character), -1);
  lifeless.Stop();
  character.UnbindResource();
}

// The blocked give-up time from data: armed by the first failed slot move,
// due at or after it; never for a negative or NaN time; a huge time
// saturates instead of wrapping into the past.
TEST(MinionMeleePart, GiveUpAfterTheBlockedTimeEndsWithoutFailing) {
  // Times are in microseconds. With 2.5 s and a first failure at 1000000 the deadline is 3500000,
  // so 3500000 gives up and 3499999 does not. The last row starts 10 below the largest integer,
  // where a plain addition would overflow and seem long past due.
  struct {
    float seconds;
    int64_t firstFail;
    int64_t laterFail;
    bool givesUp;
  } const rows[] = {
      {2.5f, 1000000, 3500000, true},  {2.5f, 1000000, 3499999, false}, {-1.0f, 0, 1000000000, false},
      {std::numeric_limits<float>::quiet_NaN(), 0, 1000000000, false},     {0.0f, 5, 5, true},
      {1e30f, INT64_MAX - 10, INT64_MAX - 1, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.seconds);
    TGuardMB owner;
    TMeleeMBC& melee = owner.melee;
    melee.blockedGiveUpTime = row.seconds;
    melee.state = TMeleeMBC::kApproaching;
    melee.engaged = 1;
    melee.slotIndex = 3;
    // The first failure only sets the deadline and returns false, even for a time of 0 s, where
    // the second call at the same moment already gives up.
    EXPECT_FALSE(melee.GiveUpAfterFailedMove(row.firstFail));
    EXPECT_EQ(melee.state, TMeleeMBC::kApproaching);
    // Giving up puts the part back to idle and frees its slot; otherwise state, engagement and
    // slot stay as they were, so the approach can go on.
    EXPECT_EQ(melee.GiveUpAfterFailedMove(row.laterFail), row.givesUp);
    EXPECT_EQ(melee.state, row.givesUp ? TMeleeMBC::kIdle : TMeleeMBC::kApproaching) << "0, not 5";
    EXPECT_EQ(melee.engaged, row.givesUp ? 0 : 1);
    EXPECT_EQ(melee.slotIndex, row.givesUp ? -1 : 3);
  }
}

TEST(MinionBoltPart, FacingTestAndReachScore) {
  const TEVector3 at = {10.0f, 0.0f, 10.0f};
  const TEVector3 facingX = {1.0f, 0.0f, 0.0f};
  // The test is the offset along the facing direction, with the height ignored, against 0.8 m. For
  // the target at (30, 40) the offset is (20, 30) and its part along x is 20, so it passes
  // although it lies more than 45 degrees to the side.
  struct {
    TEVector3 target;
    bool faces;
  } const facing[] = {
      {{10.8f, 5.0f, 10.0f}, true},   // 0.8 m ahead, the height not counted
      {{10.79f, 0.0f, 10.0f}, false},  // less than 0.8 m ahead
      {{10.0f, 0.0f, 14.0f}, false},   // beside it
      {{30.0f, 0.0f, 40.0f}, true},    // far ahead and aside: not normalised
      {{9.0f, 0.0f, 10.0f}, false},    // behind
  };
  for (const auto& row : facing)
    EXPECT_EQ(TBoltMBC::FacesTarget(at, facingX, row.target), row.faces) << row.target.x << " " << row.target.z;

  // Distances and their squares are separate fields that nothing here keeps in step, so both have
  // to be set: 2 with 4, and 20 with 400.
  TBoltMBCSettings reach;
  reach.origin = {0.0f, 0.0f, 0.0f};
  reach.minDistance = 2.0f;
  reach.minDistanceSquared = 4.0f;
  reach.maxDistance = 20.0f;
  reach.maxDistanceSquared = 400.0f;
  // A mark that no scoring below produces; finding it again after the first refusal shows that a
  // refused target leaves the score alone.
  float score = -5.0f;
  EXPECT_EQ(TBoltMBC::ScoreReach(reach, {1.0f, 0.0f, 0.0f}, &score), -1) << "inside the minimum";
  EXPECT_EQ(score, -5.0f);
  EXPECT_EQ(TBoltMBC::ScoreReach(reach, {21.0f, 0.0f, 0.0f}, &score), -1) << "beyond the maximum";
  EXPECT_EQ(TBoltMBC::ScoreReach(reach, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}, &score), -1);
  // The score falls with distance: 1 - 5 / 20 = 0.75, and 0 at the full 20 m. Nearer targets thus
  // score higher.
  ASSERT_EQ(TBoltMBC::ScoreReach(reach, {0.0f, 0.0f, 5.0f}, &score), 0);
  EXPECT_FLOAT_EQ(score, 0.75f);
  ASSERT_EQ(TBoltMBC::ScoreReach(reach, {20.0f, 0.0f, 0.0f}, &score), 0) << "the maximum is in reach";
  EXPECT_FLOAT_EQ(score, 0.0f);
  // Only the plain maximum is zeroed, the squared one stays 400. The target remains in reach and
  // scores 1.0, so the division by the maximum must be left out here.
  reach.maxDistance = 0.0f;
  ASSERT_EQ(TBoltMBC::ScoreReach(reach, {0.0f, 0.0f, 5.0f}, &score), 0);
  EXPECT_EQ(score, 1.0f);
  // Settings that were never filled refuse even a target at the origin itself, so an unread reach
  // cannot let a shot through.
  TBoltMBCSettings unset;
  EXPECT_EQ(TBoltMBC::ScoreReach(unset, {0.0f, 0.0f, 0.0f}, &score), -1) << "no reach read yet";
}
