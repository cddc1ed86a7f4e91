// The weapon kinds: which strike settings each forge weapon answers by
// attack type, that every other weapon answers none, the kind numbers the
// action masks and the shield slot read, and one stored form for all
// strike kinds.
#include <gtest/gtest.h>

#include "base/Storage/EStorageStream.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Items/ItemClasses.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

using testsupport::ArchiveChunk;

namespace {

class WeaponKindTest : public ::testing::Test {
 protected:
  // Runs before each test, so every test has the table registered even when it is run alone.
  void SetUp() override { RegisterItemClassTable(); }
};

TEST_F(WeaponKindTest, ForgeWeaponsAnswerTheirSettingsByAttackType) {
  TForgeSwordDoubleIR sword;
  TForgeAxeDoubleIR axe;
  TForgeBludgeonDoubleIR bludgeon;
  using M = TForgeWeaponMembers;
  // Expected group per type (-1 none): sword and bludgeon, axe, area.
  struct Row {
    int32_t type, plain, axe, area;
  };
  // Types 2 and 3 are answered by the axe alone, and only 4 and 16 have area settings. For type 16
  // the sword must return strikes[kForward] and areas[kAreaForward]. The rows for -1, 18 and 1000
  // check that a type outside the known range gives null instead of indexing the arrays.
  const Row rows[] = {
      {0, -1, -1, -1},           {1, -1, -1, -1},           {2, -1, M::kForward, -1},
      {3, -1, M::kForward, -1},  {4, M::kPower, M::kPower, M::kAreaPower},
      {5, M::kFinal, M::kFinal, -1},
      {6, -1, -1, -1},           {7, -1, -1, -1},           {11, -1, -1, -1},
      {12, M::kSide, M::kSide, -1},   {13, M::kSide, M::kSide, -1},  {14, M::kFlip, M::kFlip, -1},
      {15, M::kFlip, M::kFlip, -1},   {16, M::kForward, M::kForward, M::kAreaForward},
      {17, M::kCircular, M::kCircular, -1}, {18, -1, -1, -1}, {-1, -1, -1, -1}, {1000, -1, -1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // Both helpers take the members by reference because the checks compare addresses: each weapon
    // must return the entry inside its own forge member, not an equal copy.
    const auto strike = [](TForgeWeaponMembers& m, int32_t group) { return group < 0 ? nullptr : &m.strikes[group]; };
    const auto area = [](TForgeWeaponMembers& m, int32_t group) { return group < 0 ? nullptr : &m.areas[group]; };
    EXPECT_EQ(sword.GetStrikeSettings(row.type), strike(sword.forge, row.plain));
    EXPECT_EQ(bludgeon.GetStrikeSettings(row.type), strike(bludgeon.forge, row.plain));
    EXPECT_EQ(axe.GetStrikeSettings(row.type), strike(axe.forge, row.axe));
    EXPECT_EQ(sword.GetStrikeAreaSettings(row.type), area(sword.forge, row.area));
    EXPECT_EQ(axe.GetStrikeAreaSettings(row.type), area(axe.forge, row.area));
    // The area column serves all three weapons, although the axe differs from the others in its
    // strike column.
    EXPECT_EQ(bludgeon.GetStrikeAreaSettings(row.type), area(bludgeon.forge, row.area));
  }
}

TEST_F(WeaponKindTest, EveryOtherWeaponAnswersNoneAndItsEntityForwardsIt) {
  // The plain two-handed kinds are listed too: being two-handed does not give a weapon strike
  // settings, only the forge classes have them.
  const uint32_t plain[] = {TWeaponIR::kClassId,   TStrikeIR::kClassId,   TRangedIR::kClassId,
                            TSwordIR::kClassId,    TSwordDoubleIR::kClassId, TAxeIR::kClassId,
                            TAxeDoubleIR::kClassId, TSpearIR::kClassId,   TBowIR::kClassId,
                            TBludgeonIR::kClassId, TBludgeonDoubleIR::kClassId, TDaggerIR::kClassId};
  // Declared outside the loop so that it outlives each resource that points to it.
  TREModelResource model;
  for (uint32_t id : plain) {
    SCOPED_TRACE(id);
    TERef made;
    ASSERT_EQ(CreateObjectByClassId(id, made), S_OK);
    auto* res = made.As<TWeaponIR>();
    res->model = &model;
    TERef entity;
    ASSERT_EQ(res->SpawnEntity(entity), 0);
    auto* weapon = entity.As<TWeaponIE>();
    ASSERT_NE(weapon, nullptr);
    // The entity returns the address of its resource's record, so a later change to the resource
    // shows through the entity.
    EXPECT_EQ(weapon->GetDamageValues(), &res->damage);
    // 0 to 20 spans every type the forge weapons answer, 2 to 5 and 12 to 17, and some on both
    // sides.
    for (int32_t type = 0; type <= 20; ++type) {
      EXPECT_EQ(res->GetStrikeSettings(type), nullptr);
      EXPECT_EQ(weapon->GetStrikeSettings(type), nullptr);
      EXPECT_EQ(weapon->GetStrikeAreaSettings(type), nullptr);
    }
    EXPECT_EQ(res->GetImbuedMultimedia(), nullptr);
  }
  // The forge entity forwards its resource's answer.
  TForgeAxeDoubleIR axe;
  axe.model = &model;
  TERef entity;
  ASSERT_EQ(axe.SpawnEntity(entity), 0);
  // Type 3 is one that only the axe answers among the forge weapons, and 16 is one with area
  // settings, so neither result can come from a default.
  EXPECT_EQ(entity.As<TWeaponIE>()->GetStrikeSettings(3), &axe.forge.strikes[TForgeWeaponMembers::kForward]);
  EXPECT_EQ(entity.As<TWeaponIE>()->GetStrikeAreaSettings(16), &axe.forge.areas[TForgeWeaponMembers::kAreaForward]);
}

TEST_F(WeaponKindTest, KindNumbersMeetTheActionMasksAndTheShieldSlot) {
  struct Row {
    uint32_t classId;
    int32_t kind;
    bool singleGroup, doubleGroup, excludesShield;
  };
  // Spear and bow belong to neither group and still exclude the shield, so that rule cannot be
  // derived from the two-handed group alone. A forge weapon shares the number of its plain kind:
  // both two-handed swords are 2.
  const Row rows[] = {
      {TSwordIR::kClassId, 1, true, false, false},
      {TSwordDoubleIR::kClassId, 2, false, true, true},
      {TForgeSwordDoubleIR::kClassId, 2, false, true, true},
      {TAxeIR::kClassId, 3, true, false, false},
      {TForgeAxeDoubleIR::kClassId, 4, false, true, true},
      {TSpearIR::kClassId, 5, false, false, true},
      {TBowIR::kClassId, 6, false, false, true},
      {TBludgeonIR::kClassId, 7, true, false, false},
      {TForgeBludgeonDoubleIR::kClassId, 8, false, true, true},
      {TDaggerIR::kClassId, 9, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    TERef made;
    ASSERT_EQ(CreateObjectByClassId(row.classId, made), S_OK);
    const int32_t kind = made.As<TItemR>()->GetWeaponKind();
    EXPECT_EQ(kind, row.kind);
    // Bit 31 of a mask stands for the one-handed group, kinds 1, 3, 7 and 9, and bit 30 for the
    // two-handed group, kinds 2, 4 and 8.
    EXPECT_EQ(WeaponMaskFits(0x80000000u, kind), row.singleGroup);
    EXPECT_EQ(WeaponMaskFits(0x40000000u, kind), row.doubleGroup);
    // A kind also has its own bit, for the spear 1 << 5 = 0x20. A new kind number must stay below
    // 30 to keep clear of the two group bits.
    EXPECT_TRUE(WeaponMaskFits(1u << kind, kind));
    EXPECT_EQ(WeaponKindExcludesShield(kind), row.excludesShield);
  }
  // No weapon has these kinds. A bare 32-bit shift by -1 or 40 would be undefined, so such values
  // have to be answered without one.
  EXPECT_FALSE(WeaponKindExcludesShield(0));
  EXPECT_FALSE(WeaponKindExcludesShield(-1));
  EXPECT_FALSE(WeaponKindExcludesShield(40));
}

// Holds one object stored with its class id.
class Holder : public TEObject {
 public:
  // The same call writes and reads the object. On reading, held starts empty and the stored class
  // id decides what is created.
  void SerializeFields(TEStorageStream* stream) override { stream->SerializeObject(held, this, 20); }
  TERef held;
};

TEST_F(WeaponKindTest, OneStoredFormServesEveryStrikeKindTheClassIdPicksTheKind) {
  TERef made = testsupport::Make<TSwordIR>();
  TSwordIR& sword = *made.As<TSwordIR>();
  sword.length = 0.9f;
  sword.weaponRange = 0.4f;
  sword.speedMultiplier = 1.2f;
  Holder holder;
  // The holder and made now refer to the same sword.
  holder.held = made;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(holder);
  Holder read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  ASSERT_TRUE(read.held);
  EXPECT_EQ(read.held->GetClassId(), TSwordIR::kClassId);
  auto* again = read.held.As<TSwordIR>();
  // Exact comparison is right here, since the stored floats come back unchanged.
  EXPECT_EQ(again->length, 0.9f);
  EXPECT_EQ(again->weaponRange, 0.4f);
  EXPECT_EQ(again->speedMultiplier, 1.2f);
  // The sword's own archive is a strike weapon's.
  TStrikeIR strike;
  strike.length = 0.9f;
  strike.weaponRange = 0.4f;
  strike.speedMultiplier = 1.2f;
  // Equal bytes mean that the sword adds no field of its own and that its archive does not name
  // its class. The id is written only where an object is stored through a holder. A field added to
  // one strike kind would break this.
  EXPECT_EQ(testsupport::WriteArchive(sword), testsupport::WriteArchive(strike));
}

}  // namespace
