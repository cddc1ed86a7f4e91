// Skill resources' stored forms, the live skill's cost check and the lookup
// by id that skill actions use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/Skills/Skill.h"
#include "game/Skills/SkillResources.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

TEST(SkillResources, StoredFieldsAndTheirDefaults) {
  TCSkillResource absent;
  ASSERT_TRUE(testsupport::ReadArchive(absent, ArchiveChunk().Bytes()));
  EXPECT_EQ(absent.skillId, -1);
  EXPECT_EQ(absent.triggerMoment, 0.75f);
  EXPECT_EQ(absent.interruptMoment, 0.75f);
  EXPECT_TRUE(absent.attackImmuneTargets);
  EXPECT_EQ(absent.scriptKind, -1);

  const ArchiveChunk form = ArchiveChunk()
                                .Int(39, 4).String(40, "Fire Ball").Int(41, 25).Float(44, 0.4f).Float(45, 0.6f)
                                .Int(47, 2).String(48, "FIRE").Byte(49, 1).Byte(500, 0);
  TCSkillResource read;
  ASSERT_TRUE(testsupport::ReadArchive(read, form.Bytes()));
  EXPECT_EQ(read.skillId, 4);
  EXPECT_STREQ(read.name.CStr(), "Fire Ball");
  EXPECT_EQ(read.mana, 25);
  EXPECT_EQ(read.triggerMoment, 0.4f);
  EXPECT_EQ(read.interruptMoment, 0.6f);
  EXPECT_EQ(read.scriptIndex, 2);
  EXPECT_EQ(read.scriptKind, 0);
  EXPECT_TRUE(read.alwaysEnabled);
  EXPECT_FALSE(read.attackImmuneTargets) << "\"Attack Immune Targets\" is field 500";

  const struct {
    const char* name;
    int32_t kind;
  } kinds[] = {{"FIRE", 0}, {"SHIELD", 1}, {"MINION", 2}, {"HOLD", 3}, {"fire", -1}, {"FIRE ", -1}};
  for (const auto& k : kinds) {
    TCSkillResource scripted;
    ASSERT_TRUE(testsupport::ReadArchive(scripted, ArchiveChunk().String(48, k.name).Bytes()));
    EXPECT_EQ(scripted.scriptKind, k.kind) << k.name;
  }

  // The touch skill's ranges read 2 and 3 when absent, 0 when new.
  TCTouchSR fresh;
  EXPECT_EQ(fresh.rangeMin, 0.0f);
  EXPECT_EQ(fresh.rangeMax, 0.0f);
  TCTouchSR touch;
  ASSERT_TRUE(testsupport::ReadArchive(touch, ArchiveChunk().Int(67, 3).Float(65, 0.1f).Bytes()));
  EXPECT_EQ(touch.rangeMin, 2.0f);
  EXPECT_EQ(touch.rangeMax, 3.0f);
  EXPECT_EQ(touch.maxTargets, 3);
  EXPECT_EQ(touch.damageStart, 0.1f);
  EXPECT_EQ(touch.damageEnd, 0.75f);
  EXPECT_FLOAT_EQ(touch.startAngle, -0.7853982f);

  TCShockwaveSR shock;
  ASSERT_TRUE(testsupport::ReadArchive(shock, ArchiveChunk().Float(51, 0.3f).Int(57, 2).Bytes()));
  EXPECT_EQ(shock.attachStart, 0.3f);
  EXPECT_EQ(shock.attachEnd, 1.0f);
  EXPECT_EQ(shock.GetLevel(), 2);

  TCRangedSR ranged;
  const ArchiveChunk rangedForm = ArchiveChunk()
                                      .Vec3(64, 0.0f, 1.5f, 0.5f).Vec3(65, 0.0f, 1.5f, 2.0f).Byte(66, 0)
                                      .Int(67, 3).Float(60, 10.0f).Float(61, 90.0f).Int(62, 4)
                                      .Chunk(69, ArchiveChunk().Float(40, 1.0f).Float(41, 12.0f));
  ASSERT_TRUE(testsupport::ReadArchive(ranged, rangedForm.Bytes()));
  EXPECT_EQ(ranged.triggerSource.y, 1.5f);
  EXPECT_EQ(ranged.triggerDestination.z, 2.0f);
  EXPECT_FALSE(ranged.useWeapon);
  EXPECT_EQ(ranged.GetLevel(), 3);
  EXPECT_EQ(ranged.attachedStart, 10.0f);
  EXPECT_EQ(ranged.attachedEnd, 90.0f);
  EXPECT_EQ(ranged.attachedBone, 4);
  EXPECT_EQ(ranged.ranges.minRange, 1.0f);
  EXPECT_EQ(ranged.ranges.maxRange, 12.0f);
  TCRangedSR rangedAbsent;
  ASSERT_TRUE(testsupport::ReadArchive(rangedAbsent, ArchiveChunk().Bytes()));
  EXPECT_TRUE(rangedAbsent.useWeapon);
  EXPECT_EQ(rangedAbsent.attachedEnd, 100.0f);
  EXPECT_EQ(rangedAbsent.attachedBone, -1);
  EXPECT_EQ(rangedAbsent.ranges.maxRange, -1.0f);

  // Cut anywhere, nothing is read out of bounds.
  const std::vector<uint8_t> bytes = rangedForm.Bytes();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCRangedSR cutRanged;
    testsupport::ReadArchive(cutRanged, bytes.data(), cut);
  }
}

TEST(LiveSkills, CostCheckAndLookupById) {
  TERef kindHeld;
  kindHeld.Adopt(new TCSkillResource);
  auto* kind = kindHeld.As<TCSkillResource>();
  kind->mana = 30;
  TERef held;
  kind->CreateSkill(held);
  auto* skill = held.As<TCSkill>();
  ASSERT_NE(skill, nullptr);
  skill->resource = kind;
  const TMoveTarget target;
  const char* message = nullptr;
  EXPECT_EQ(skill->CanUse(target, 30.0f, &message), -1) << "unbound";
  EXPECT_STREQ(message, "Out of mana!");
  skill->SetOwner(reinterpret_cast<TCharacterE*>(skill));  // any owner; the check reads only the mana
  message = nullptr;
  EXPECT_EQ(skill->CanUse(target, 30.0f, &message), 0) << "cost equal to the mana";
  EXPECT_EQ(message, nullptr);
  EXPECT_EQ(skill->CanUse(target, 29.0f, nullptr), -1);
  skill->ClearOwner();

  std::vector<TERef> skills(3);
  for (int i = 0; i < 3; ++i) {
    skills[i].Adopt(new TCSkill);
    skills[i].As<TCSkill>()->skillId = i == 2 ? 7 : i + 6;  // 6, 7, 7
  }
  EXPECT_EQ(FindSkillById(skills, 7), skills[2].Get()) << "the later of two";
  EXPECT_EQ(FindSkillById(skills, 6), skills[0].Get());
  EXPECT_EQ(FindSkillById(skills, -1), nullptr);
  TCTouchSR touch;
  TERef made;
  touch.CreateSkill(made);
  EXPECT_TRUE(made.As<TCTouchS>() != nullptr);
}

}  // namespace
