// The skill families beyond the ranged ones: their stored forms, the live
// skill each resource makes, the setters' limits, the uses that queue their
// actions and the triggers that charge the mana, the toggle spells' mana
// rule, and the class table that registers them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "game/Characters/Catalogue/SkillClassTable.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Combat/DamageCapsule.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEOctree.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace skillfamilytest {

using testsupport::ArchiveChunk;

// One use as a skill handed it to the action factory: the action class asked for and a copy of its
// record. Pointers inside the record, such as multimedia or centerMedia, still point into the
// resource that was used, so the tests compare them by address with the resource's own members.
struct Queued {
  uint32_t classId;
  SkillActionRecord record;
};
// The factory is a plain function pointer without a context argument, so it reaches the running
// fixture's vector through this global. SetUp points it at the vector and TearDown clears it.
// RecordingFactory dereferences it unchecked, so it must be set for as long as that factory is
// installed.
std::vector<Queued>* g_queued = nullptr;

// Takes the place of the factory that would make real actions: a use ends in a stored record and
// nothing runs. The answer is 70 plus the number of records after the push, so the first use of a
// test gets 71. Seeing 71 come back from Use proves that the skill passes the factory's answer on.
int32_t RecordingFactory(uint32_t classId, const SkillActionRecord& record, TCharacterE*) {
  g_queued->push_back({classId, record});
  // The stored copy gets an empty target, so a record left in the vector has no tie to the entity
  // the use was aimed at. Tests can therefore not check a use's target through the queue.
  g_queued->back().record.target = TMoveTarget();
  return 70 + static_cast<int32_t>(g_queued->size());
}

// Every prefix of the form read into a fresh object of the class: no fault.
template <class Resource>
void ReadEveryCut(const ArchiveChunk& form) {
  // Cuts run from 0 bytes, an empty input, to one byte short of the full form. Each cut gets its
  // own new object, so nothing read from an earlier cut can hide a problem. The result of the read
  // is ignored on purpose, since a cut form may be accepted or refused; what counts is that the
  // read returns.
  const std::vector<uint8_t> bytes = form.Bytes();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    Resource cutRead;
    testsupport::ReadArchive(cutRead, bytes.data(), cut);
  }
}

// A field can have two defaults: the value a constructor gives it and the value a read stores when
// the archive has no entry for it. For minorRadius these are 5 and 6. A writer that left out
// values equal to the constructor's would therefore turn a saved 5 into a 6 on loading.
TEST(SkillFamilyForms, AreaHealAndMinionSkillsReadTheirFieldsAndDefaults) {
  TCRangedAreaSR fresh;
  EXPECT_EQ(fresh.minorRadius, 5.0f) << "a new resource";
  EXPECT_EQ(fresh.rangeMax, 15.0f);
  TCRangedAreaSR absent;
  ASSERT_TRUE(testsupport::ReadArchive(absent, ArchiveChunk().Bytes()));
  EXPECT_EQ(absent.minorRadius, 6.0f) << "absent from the archive";
  TCRangedAreaSR written;
  ASSERT_TRUE(testsupport::ReadArchive(written, testsupport::WriteArchive(fresh)));
  EXPECT_EQ(written.minorRadius, 5.0f) << "a new resource's 5 is written, not taken for the 6 of absence";
  EXPECT_EQ(absent.totalShots, 5);
  EXPECT_TRUE(absent.canCollapse);

  // Ids have a meaning only within their own class and chunk: 80 is the damage here, a search
  // radius in the blue minion's form and a level in the red champion's. Inside an embedded damage
  // chunk, 34 is the physical amount and 30 the fire amount, as the checks on the channels show.
  const ArchiveChunk areaForm = ArchiveChunk()
                                    .Float(71, 20.0f)
                                    .Chunk(80, ArchiveChunk().Float(34, 7.0f))
                                    .Float(81, 3.0f)
                                    .Byte(82, 0)
                                    .Int(83, 9)
                                    .Float(84, 0.5f)
                                    .Float(94, 2.0f)
                                    .Float(95, 0.2f)
                                    .Float(96, 1.5f)
                                    .Float(97, 4.0f)
                                    .Float(98, 0.75f);
  TCRangedAreaSR area;
  ASSERT_TRUE(testsupport::ReadArchive(area, areaForm.Bytes()));
  EXPECT_EQ(area.rangeMax, 20.0f);
  EXPECT_EQ(area.damage.Amount(kChannelPhysical), 7.0f) << "the damage is embedded at 80";
  EXPECT_EQ(area.damageRadius, 3.0f);
  EXPECT_FALSE(area.canCollapse);
  EXPECT_EQ(area.GetTotalShots(), 9);
  EXPECT_EQ(area.repeatDelay, 0.5f);
  EXPECT_EQ(area.majorDelay, 2.0f);
  EXPECT_EQ(area.minorDelay, 0.2f);
  EXPECT_EQ(area.majorRadius, 1.5f);
  EXPECT_EQ(area.minorRadius, 4.0f);
  EXPECT_EQ(area.initialDelay, 0.75f);
  // Written and read back alike, into the fire storm that keeps no count.
  TCRangedAreaSR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(area)));
  EXPECT_EQ(back.damage.Amount(kChannelPhysical), 7.0f);
  EXPECT_EQ(back.minorRadius, 4.0f);
  EXPECT_EQ(back.totalShots, 9);
  // The fire storm reads the same ids as the area attack, so the 9 stored at 83 lands in its
  // field, yet its getter answers -1 whatever the field holds. Code that needs the count has to
  // ask GetTotalShots, because reading totalShots directly would give the storm a limit of 9.
  TCFireStormSR storm;
  ASSERT_TRUE(testsupport::ReadArchive(storm, areaForm.Bytes()));
  EXPECT_EQ(storm.totalShots, 9);
  EXPECT_EQ(storm.GetTotalShots(), -1);
  storm.SetTotalShots(3);
  EXPECT_EQ(storm.totalShots, 9) << "the setter is ignored";

  TCHealSR heal;
  ASSERT_TRUE(testsupport::ReadArchive(heal, ArchiveChunk().Int(90, 25).Bytes()));
  EXPECT_EQ(heal.hitPoints, 25);
  TCResurrectSR resurrect;
  ASSERT_TRUE(testsupport::ReadArchive(resurrect, ArchiveChunk().Byte(90, 1).Bytes()));
  EXPECT_TRUE(resurrect.onTheSpot);

  TCBlueMinionResurrectSR blue;
  // The limits of the setters hold for stored values too: the 150 in the form arrives as 100, just
  // as SetRestoredLife(150) would leave it. A pack can therefore not bring in a restored life
  // above the cap.
  ASSERT_TRUE(testsupport::ReadArchive(
      blue, ArchiveChunk().Float(80, 2.0f).Int(81, 3).Float(82, 15.0f).Float(83, 150.0f).Float(84, 4.0f).Bytes()));
  EXPECT_EQ(blue.searchRadius, 2.0f);
  EXPECT_EQ(blue.GetLevel(), 3);
  EXPECT_EQ(blue.guardingSearchRadius, 15.0f);
  EXPECT_EQ(blue.restoredLife, 100.0f) << "clamped when read";
  EXPECT_EQ(blue.pickUpRegenBonus, 4.0f);

  TCRedChampionFlamePillarSR red;
  ASSERT_TRUE(testsupport::ReadArchive(red, ArchiveChunk()
                                                .Int(80, 2)
                                                .Float(82, 0.5f)
                                                .Chunk(83, ArchiveChunk().Float(30, 9.0f))
                                                .Float(84, 0.25f)
                                                .Float(85, 6.0f)
                                                .Float(87, 3.0f)
                                                .Float(88, 12.0f)
                                                .Bytes()));
  EXPECT_EQ(red.GetLevel(), 2);
  EXPECT_EQ(red.dpsScale, 0.5f);
  EXPECT_EQ(red.bonusDamage.Amount(kChannelFire), 9.0f);
  EXPECT_EQ(red.chargeUpDuration, 0.25f);
  EXPECT_EQ(red.repeatDelay, 6.0f);
  EXPECT_EQ(red.overrideMinRange, 3.0f);
  EXPECT_EQ(red.overrideMaxRange, 12.0f);
  // The form contains an embedded damage chunk, so some of the cuts end inside the nested chunk
  // and others between or within the outer fields.
  ReadEveryCut<TCRangedAreaSR>(areaForm);

  // Resolving reaches every one of the seven media lists.
  TEObject holder;
  // Media() lists pointers to the resource's own media members, and resolving must set the owner
  // of each. A media member added to the class but not to the resolving step would show here only
  // if Media() names it. The links are released again before the resource on the stack goes away.
  area.ResolveLinks(&holder, nullptr);
  for (TMultimediaR* media : area.Media()) EXPECT_EQ(media->ownerResource, &area);
  area.ReleaseLinks();
}

// Sibling classes store like fields under different ids: the critical strike keeps its damage
// bonus and level at 31 and 32, the sneak attack at 101 and 102. Forms of the two are therefore
// not interchangeable, although the resources look the same in memory.
TEST(SkillFamilyForms, GlobalConsumeAndToggleSkillsReadTheirFields) {
  TCCriticalStrikeSR critical;
  ASSERT_TRUE(testsupport::ReadArchive(critical, ArchiveChunk().Chunk(31, ArchiveChunk().Float(34, 5.0f)).Int(32, 2).Bytes()));
  EXPECT_EQ(critical.damageBonus.Amount(kChannelPhysical), 5.0f);
  EXPECT_EQ(critical.GetLevel(), 2);
  TCSneakAttackStrikeSR sneak;
  ASSERT_TRUE(testsupport::ReadArchive(sneak, ArchiveChunk().Chunk(101, ArchiveChunk().Float(34, 6.0f)).Int(102, 4).Bytes()));
  EXPECT_EQ(sneak.damageBonus.Amount(kChannelPhysical), 6.0f);
  EXPECT_EQ(sneak.GetLevel(), 4);
  TCSneakAttackStrikeSR anyLevel;
  // The 9 is planted first so that the 0 afterwards can come only from the read. If an absent id
  // left the field alone, the 9 would still be there.
  anyLevel.level = 9;
  ASSERT_TRUE(testsupport::ReadArchive(anyLevel, ArchiveChunk().Bytes()));
  EXPECT_EQ(anyLevel.GetLevel(), 0) << "absent: any level";
  TCKnockbackSR knockback;
  ASSERT_TRUE(testsupport::ReadArchive(knockback, ArchiveChunk().Float(51, 2.0f).Bytes()));
  EXPECT_EQ(knockback.damageThreshold, 0.9f);
  EXPECT_EQ(knockback.duration, 2.0f);
  TCPowerStrikeSR power;
  ASSERT_TRUE(testsupport::ReadArchive(power, ArchiveChunk().Float(50, 0.5f).Bytes()));
  EXPECT_EQ(power.knockbackBonus, 0.5f);
  EXPECT_EQ(power.damageMultiplier, 1.5f);
  TCShakeSR shakeAbsent;
  // Set to true beforehand for the same reason as the level above: the false after reading an
  // empty archive proves that absence writes the default over an old value.
  shakeAbsent.preferWater = true;
  ASSERT_TRUE(testsupport::ReadArchive(shakeAbsent, ArchiveChunk().Bytes()));
  EXPECT_FALSE(shakeAbsent.preferWater);
  EXPECT_EQ(shakeAbsent.attachImmunity, 3.0f);
  TCShakeSR shake;
  ASSERT_TRUE(testsupport::ReadArchive(shake, ArchiveChunk().Float(100, 5.0f).Byte(101, 1).Bytes()));
  EXPECT_EQ(shake.attachImmunity, 5.0f);
  EXPECT_TRUE(shake.preferWater);

  // The form has no entry for attachEnd, which must then read as 1 beside the given attachStart of
  // 0.2. With hitFriendlies stored as 0 and knockbackAirborne as 1, neither of the two flags can
  // pass by both being read alike.
  const ArchiveChunk shockForm = ArchiveChunk()
                                     .Chunk(50, ArchiveChunk().Float(34, 8.0f))
                                     .Float(51, 0.2f)
                                     .Float(53, 4.0f)
                                     .Byte(56, 0)
                                     .Int(57, 3)
                                     .Byte(58, 1)
                                     .Vec3(59, 0.0f, 1.0f, 2.0f);
  TCShockwaveSR shock;
  ASSERT_TRUE(testsupport::ReadArchive(shock, shockForm.Bytes()));
  EXPECT_EQ(shock.damage.Amount(kChannelPhysical), 8.0f);
  EXPECT_EQ(shock.attachStart, 0.2f);
  EXPECT_EQ(shock.attachEnd, 1.0f);
  EXPECT_EQ(shock.damageRadius, 4.0f);
  EXPECT_FALSE(shock.hitFriendlies);
  EXPECT_EQ(shock.GetLevel(), 3);
  EXPECT_TRUE(shock.knockbackAirborne);
  EXPECT_EQ(shock.offset.z, 2.0f);

  const ArchiveChunk fieldForm = ArchiveChunk()
                                     .Chunk(50, ArchiveChunk().Float(34, 2.0f))
                                     .Float(51, 3.0f)
                                     .Float(53, 2.9f)
                                     .Byte(54, 1)
                                     .Byte(55, 1)
                                     .Float(56, 0.5f)
                                     .Float(57, 0.25f);
  TCForceFieldSR field;
  ASSERT_TRUE(testsupport::ReadArchive(field, fieldForm.Bytes()));
  EXPECT_EQ(field.damage.Amount(kChannelPhysical), 2.0f);
  EXPECT_EQ(field.radius, 3.0f);
  EXPECT_EQ(field.duration, 2.9f);
  EXPECT_TRUE(field.antiProjectileCollider);
  EXPECT_TRUE(field.knockBackAirborne);
  EXPECT_EQ(field.tickStartDelay, 0.5f);
  EXPECT_EQ(field.tickDuration, 0.25f);
  {
    // Writing one id twice in a form is reported to the debug log as an error, so the capture has
    // to exist before WriteArchive runs. The values are compared as well, because a clean log
    // alone would not show a field that was left out.
    testsupport::DebugCapture log;
    TCForceFieldSR fieldBack;
    ASSERT_TRUE(testsupport::ReadArchive(fieldBack, testsupport::WriteArchive(field)));
    EXPECT_FALSE(log.Contains(kDebugError, "Property Double Defined"));
    EXPECT_EQ(fieldBack.radius, 3.0f);
    EXPECT_EQ(fieldBack.tickDuration, 0.25f);
  }
  TCForceFieldSR filtered;
  ASSERT_TRUE(testsupport::ReadArchive(filtered, ArchiveChunk().Chunk(58, ArchiveChunk().Int(12, 1)).Bytes()));
  EXPECT_EQ(filtered.damageFilter.modeFlags, 1u) << "the damage filter is embedded at 58";

  TCConsumeSR consume;
  ASSERT_TRUE(testsupport::ReadArchive(consume, ArchiveChunk().Int(67, 2).Float(71, 1.5f).Bytes()));
  EXPECT_EQ(consume.maxTargets, 2);
  EXPECT_EQ(consume.duration, 1.5f);
  EXPECT_EQ(consume.rangeMax, 3.0f) << "the touch's absent default";

  // Another field with two defaults: an empty archive gives 0.1, while a new resource holds 0. A
  // shield saved with 0 must carry that 0 in its form, or it would come back with 0.1.
  TOShieldSR absentShield;
  ASSERT_TRUE(testsupport::ReadArchive(absentShield, ArchiveChunk().Bytes()));
  EXPECT_EQ(absentShield.manaPerMaxHealth, 0.1f) << "absent from the archive";
  EXPECT_EQ(TOShieldSR().manaPerMaxHealth, 0.0f) << "a new resource";
  TOInfernalShieldSR shield;
  ASSERT_TRUE(testsupport::ReadArchive(shield, ArchiveChunk()
                                                   .Int(41, 20)
                                                   .Chunk(80, ArchiveChunk().Float(30, 4.0f))
                                                   .Float(81, 2.0f)
                                                   .Float(84, 0.3f)
                                                   .Byte(85, 1)
                                                   .Float(87, 0.5f)
                                                   .Float(88, 2.0f)
                                                   .Int(89, 7)
                                                   .Bytes()));
  EXPECT_EQ(shield.damage.Amount(kChannelFire), 4.0f);
  EXPECT_EQ(shield.radius, 2.0f);
  EXPECT_EQ(shield.manaPerMaxHealth, 0.3f);
  EXPECT_TRUE(shield.antiProjectileCollider);
  EXPECT_EQ(shield.tickStartDelay, 0.5f);
  EXPECT_EQ(shield.tickDuration, 2.0f);
  EXPECT_EQ(shield.GetMultiplayerManaCost(), 7);
  EXPECT_EQ(shield.mana, 20);

  TOBerzerkMinionSR minion;
  ASSERT_TRUE(testsupport::ReadArchive(
      minion, ArchiveChunk().Float(80, 0.25f).Float(82, 0.5f).Chunk(83, ArchiveChunk().Float(34, 0.75f)).Bytes()));
  EXPECT_EQ(minion.damageBonus, 0.25f);
  EXPECT_EQ(minion.healthBonus, 0.5f);
  EXPECT_EQ(minion.resistMod.values[kChannelPhysical], 0.75f);
  TOSlowSR slow;
  ASSERT_TRUE(testsupport::ReadArchive(slow, ArchiveChunk().Float(81, 8.0f).Float(100, 0.25f).Bytes()));
  EXPECT_EQ(slow.radius, 8.0f);
  EXPECT_EQ(slow.manaPerMaxHealth, 0.1f);
  EXPECT_EQ(slow.slowScalar, 0.25f);
  ReadEveryCut<TCShockwaveSR>(shockForm);
  ReadEveryCut<TCForceFieldSR>(fieldForm);
}

TEST(SkillFamilyForms, VacuumGunAndRunAndGunReadTheirRecords) {
  TCVacuumGunSR gun;
  ASSERT_TRUE(testsupport::ReadArchive(
      gun, ArchiveChunk()
               .Chunk(80, ArchiveChunk().Float(40, 30.0f).Float(41, 50.0f).Float(42, 1.0f).Float(43, 2.0f).Float(44, 9.0f))
               .Bytes()));
  EXPECT_EQ(gun.suctionForce.minAcceleration, 30.0f);
  EXPECT_EQ(gun.suctionForce.maxAcceleration, 50.0f);
  EXPECT_EQ(gun.suctionForce.minInitialSpeed, 1.0f);
  EXPECT_EQ(gun.suctionForce.maxInitialSpeed, 2.0f);
  EXPECT_EQ(gun.suctionForce.maxSpeed, 9.0f);

  TCRunAndGunSR fresh;
  // The record keeps the cosine of the allowed angle beside the angle itself. Ten degrees are
  // about 0.1745 radians, and their cosine is about 0.985.
  EXPECT_NEAR(fresh.restrictionCosine, std::cos(10.0f * 0.017453292f), 1e-6f) << "a new record: 10 degrees";
  // The nested chunks have id spaces of their own, and the form uses that on purpose. In the
  // targeting chunk 83 is the player character flag, 85 the priority link and 87 the pitch
  // velocity; one level up, 83 is onlyWhenBoosted, 85 the burst count and 87 the angle
  // restriction. A reader that mixed up the levels would fail on several fields.
  const ArchiveChunk gunForm = ArchiveChunk()
                                   .Chunk(80, ArchiveChunk()
                                                  .Byte(80, 1)
                                                  .Byte(83, 0)
                                                  .Chunk(85, ArchiveChunk().Int(20, 7))
                                                  .Float(86, -5.0f)
                                                  .Float(87, 45.0f))
                                   .Byte(83, 1)
                                   .Chunk(84, ArchiveChunk().Byte(40, 1).Byte(41, 0))
                                   .Int(85, 3)
                                   .Chunk(87, ArchiveChunk().Byte(40, 1).Float(42, 180.0f));
  TCRunAndGunSR runAndGun;
  ASSERT_TRUE(testsupport::ReadArchive(runAndGun, gunForm.Bytes()));
  EXPECT_EQ(runAndGun.canTarget[TCTargetTest::kFriendly], 1);
  EXPECT_EQ(runAndGun.canTarget[TCTargetTest::kPlayerCharacter], 0);
  EXPECT_EQ(runAndGun.canTarget[TCTargetTest::kOtherCharacter], 1) << "absent: its default";
  EXPECT_EQ(runAndGun.targetPriorities.id, 7) << "the priority link is the targeting's 85";
  EXPECT_EQ(runAndGun.yawVelocity, 0.0f) << "0 or less stores 0";
  EXPECT_EQ(runAndGun.pitchVelocity, 45.0f);
  EXPECT_EQ(runAndGun.onlyWhenBoosted, 1);
  EXPECT_EQ(runAndGun.allowedWhile[0], 1);
  EXPECT_EQ(runAndGun.allowedWhile[1], 0);
  EXPECT_EQ(runAndGun.allowedWhile[2], 1);
  EXPECT_EQ(runAndGun.burstCount, 3);
  EXPECT_EQ(runAndGun.restrictionsEnabled, 1);
  // A direction is accepted by comparing cosines, which lie between -1 and 1. The cosine of 180
  // degrees is -1, the lowest possible bound, so no direction can fall below it even with the
  // restriction enabled.
  EXPECT_NEAR(runAndGun.restrictionCosine, -1.0f, 1e-6f) << "180 degrees accepts every direction";
  TCRunAndGunSR deformed;
  ASSERT_TRUE(testsupport::ReadArchive(deformed, ArchiveChunk().Chunk(86, ArchiveChunk().Int(11, 3)).Bytes()));
  EXPECT_EQ(deformed.deformation.index, 3) << "the deformation link is embedded at 86";
  testsupport::DebugCapture log;
  TCRunAndGunSR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(runAndGun)));
  EXPECT_FALSE(log.Contains(kDebugError, "Property Double Defined"));
  EXPECT_EQ(back.canTarget[TCTargetTest::kFriendly], 1);
  EXPECT_EQ(back.allowedWhile[1], 0);
  EXPECT_EQ(back.burstCount, 3);
  EXPECT_NEAR(back.restrictionCosine, -1.0f, 1e-6f);
  ReadEveryCut<TCRunAndGunSR>(gunForm);
}

TEST(SkillFamilyForms, EachResourceMakesItsOwnLiveSkillWithItsNameAndPassivity) {
  // Each row ties a resource class to the live skill it must create, the name it shows and whether
  // it is passive. General classes such as the global, touch and toggle skills answer with an
  // empty name. A new family needs a row here, since the loop checks just what the table lists.
  const struct {
    TCSkillResource* resource;
    uint32_t skillClass;
    const char* display;
    bool passive;
  } cases[] = {
      {new TCRangedAreaSR, TCRangedAreaS::kClassId, "Area Attack", false},
      {new TCFireStormSR, TCFireStormS::kClassId, "Fire Storm", false},
      {new TCFirePillarSR, TCFirePillarS::kClassId, "Fire Pillar", false},
      {new TCHealSR, TCHealS::kClassId, "Heal", false},
      {new TCResurrectSR, TCResurrectS::kClassId, "Resurrect", false},
      {new TCBlueMinionResurrectSR, TCBlueMinionResurrectS::kClassId, "Blue Minion Resurrect", false},
      {new TCRedChampionFlamePillarSR, TCRedChampionFlamePillarS::kClassId, "Red Champion Flame Pillar", false},
      {new TCGlobalSR, TCGlobalS::kClassId, "", false},
      {new TCCriticalStrikeSR, TCCriticalStrikeS::kClassId, "Critical Strike", true},
      {new TCSneakAttackStrikeSR, TCSneakAttackStrikeS::kClassId, "Sneak Attack Strike", true},
      {new TCKnockbackSR, TCKnockbackS::kClassId, "Knockback (OLD - REMOVE)", true},
      {new TCPowerStrikeSR, TCPowerStrikeS::kClassId, "Power Strike", true},
      {new TCHurtReactionSR, TCHurtReactionS::kClassId, "Hurt Reaction", true},
      {new TCDamageCapuleSR, TCDamageCapuleS::kClassId, "Damage Capsule", true},
      {new TCShakeSR, TCShakeS::kClassId, "Shake", false},
      {new TCShockwaveSR, TCShockwaveS::kClassId, "Shockwave", false},
      {new TCForceFieldSR, TCForceFieldS::kClassId, "Force Field", false},
      {new TCTouchSR, TCTouchS::kClassId, "", false},
      {new TCConsumeSR, TCConsumeS::kClassId, "Consume", false},
      {new TCVacuumGunSR, TCVacuumGunS::kClassId, "Vacuum Gun", false},
      {new TCRunAndGunSR, TCRunAndGunS::kClassId, "Run & Gun", false},
      {new TVorthaneToggleSR, TVorthaneToggleS::kClassId, "", false},
      {new TOAbstractShieldSR, TOAbstractShieldS::kClassId, "", false},
      {new TOShieldSR, TOShieldS::kClassId, "Shield", false},
      {new TOForceShieldSR, TOForceShieldS::kClassId, "Force Shield", false},
      {new TOInfernalShieldSR, TOInfernalShieldS::kClassId, "Infernal Shield", false},
      {new TOHeavenlyShieldSR, TOHeavenlyShieldS::kClassId, "Heavenly Shield", false},
      {new TOAbstractMinionSR, TOAbstractMinionS::kClassId, "", false},
      {new TODefenseMinionSR, TODefenseMinionS::kClassId, "Defensive Minions", false},
      {new TOBerzerkMinionSR, TOBerzerkMinionS::kClassId, "Berzerk Minions", false},
      {new TOTerrorMinionSR, TOTerrorMinionS::kClassId, "Legion of Terror", false},
      {new TOHonorMinionSR, TOHonorMinionS::kClassId, "Legion of Honor", false},
      {new TOAbstractHoldSR, TOAbstractHoldS::kClassId, "", false},
      {new TOSlowSR, TOSlowS::kClassId, "Slow", false},
      {new TOEvilPresenceSR, TOEvilPresenceS::kClassId, "Evil Presence", false},
  };
  for (const auto& c : cases) {
    TERef kindHeld;
    // Adopt takes over the reference a new object starts with, so the resource is freed at the end
    // of the pass. Adding to a list is different: the list takes a reference of its own, which is
    // why other tests call Release after Add.
    kindHeld.Adopt(c.resource);
    TERef made;
    c.resource->CreateSkill(made);
    ASSERT_NE(made.Get(), nullptr) << c.display;
    EXPECT_EQ(made->GetClassId(), c.skillClass) << c.display;
    EXPECT_STREQ(c.resource->GetDisplayName(), c.display);
    EXPECT_EQ(c.resource->IsPassive(), c.passive) << c.display;
  }
  // The hurt reaction takes its threshold; the toggles name their effects.
  TCHurtReactionSR hurt;
  hurt.healthThreshold = 0.3f;
  TERef reaction;
  hurt.CreateSkill(reaction);
  EXPECT_EQ(reaction.As<TCHurtReactionS>()->healthFraction, 0.3f);
  EXPECT_EQ(TOHeavenlyShieldS().GetEffectClassId(), 0x46b020u);
  EXPECT_EQ(TOHonorMinionS().GetEffectClassId(), 0x46b02au);
  EXPECT_EQ(TOSlowS().GetEffectClassId(), 0x46b02cu);
  EXPECT_EQ(TOEvilPresenceS().GetEffectClassId(), 0x46b05du);
  // The general shield has no effect to raise and says so with -1, which as an unsigned id is
  // 0xFFFFFFFF. A caller has to compare with the same cast. The general minion spell shows the
  // other side of this: its CreateEffect leaves the reference empty, so the result must be tested
  // before use.
  EXPECT_EQ(TOAbstractShieldS().GetEffectClassId(), static_cast<uint32_t>(-1));
  TERef none;
  TOAbstractMinionS().CreateEffect(none);
  EXPECT_EQ(none.Get(), nullptr);
  // The answer decides what a trigger does with an unresolved target. A skill that needs none,
  // like the shockwave, goes ahead and charges on an empty record; one that needs a target, like
  // the global skill, stops and charges nothing. Two tests below follow these two paths.
  EXPECT_FALSE(TCShakeS().NeedsTarget());
  EXPECT_FALSE(TCShockwaveS().NeedsTarget());
  EXPECT_FALSE(TCForceFieldS().NeedsTarget());
  EXPECT_TRUE(TCGlobalS().NeedsTarget());
  // These two answers shape the damage of an area tick. HitsFriendlies leaves the attacking side
  // off the damage event, so the owner's side is not spared, and a false AffectsObjects adds a
  // victim filter that spares whatever is not a character.
  EXPECT_TRUE(TCFireStormS().HitsFriendlies());
  EXPECT_FALSE(TCRangedAreaS().HitsFriendlies());
  EXPECT_FALSE(TCFirePillarS().AffectsObjects());
  EXPECT_TRUE(TCFireStormS().AffectsObjects());
}

TEST(SkillFamilyForms, SettersKeepTheirLimits) {
  TCBlueMinionResurrectSR blue;
  blue.SetRestoredLife(150.0f);
  EXPECT_EQ(blue.restoredLife, 100.0f);
  blue.SetRestoredLife(-5.0f);
  EXPECT_EQ(blue.restoredLife, 0.0f);
  blue.SetRestoredLife(40.0f);
  EXPECT_EQ(blue.restoredLife, 40.0f);

  TCRedChampionFlamePillarSR red;
  red.SetOverrideMaxRange(10.0f);
  // The value set last wins and drags its partner along: with the maximum at 10, a minimum of 12
  // raises the maximum to 12, and a maximum of 5 then lowers the minimum to 5. This keeps the
  // minimum at or below the maximum whatever the order of the calls.
  red.SetOverrideMinRange(12.0f);
  EXPECT_EQ(red.overrideMaxRange, 12.0f) << "a minimum above the maximum raises it";
  red.SetOverrideMaxRange(5.0f);
  EXPECT_EQ(red.overrideMinRange, 5.0f) << "a maximum below the minimum lowers it";
  // A negative range means that the override is off, and it is stored as -1, not as the -3 given.
  // The next call sets the maximum to 2 and must leave this minimum alone, since a limit that is
  // off takes no part in the pairing.
  red.SetOverrideMinRange(-3.0f);
  EXPECT_EQ(red.overrideMinRange, -1.0f);
  red.SetOverrideMaxRange(2.0f);
  EXPECT_EQ(red.overrideMinRange, -1.0f) << "a disabled minimum stays";
  red.SetOverrideMaxRange(0.0f);
  EXPECT_EQ(red.overrideMaxRange, 0.0f) << "0 is a range";
  red.SetOverrideMinRange(0.0f);
  EXPECT_EQ(red.overrideMinRange, 0.0f);
  // The maximum is switched off, the minimum set to 3, and the maximum then set to 0, which pulls
  // the minimum down to 0. Were 0 taken as switched off, the minimum would stay at 3. Tests for an
  // active override therefore have to include 0.
  red.SetOverrideMaxRange(-1.0f);
  red.SetOverrideMinRange(3.0f);
  red.SetOverrideMaxRange(0.0f);
  EXPECT_EQ(red.overrideMinRange, 0.0f) << "a maximum of 0 lowers the minimum";

  // One input goes through several setters with two different floors. Delays and the consume
  // duration stop at 0, tick lengths at 0.001, so that a repeating tick cannot have a period of
  // zero. The input 0.0005 tells the two apart: it stays as a delay but becomes 0.001 as a tick.
  const struct {
    float value;
    float startDelay;  // shake immunity, force field and shield start delays, consume duration
    float tick;        // force field and shield tick durations
  } cases[] = {{0.0f, 0.0f, 0.001f}, {-1.0f, 0.0f, 0.001f}, {0.0005f, 0.0005f, 0.001f}, {2.0f, 2.0f, 2.0f}};
  for (const auto& c : cases) {
    TCShakeSR shake;
    shake.SetAttachImmunity(c.value);
    TCForceFieldSR field;
    field.SetTickStartDelay(c.value);
    field.SetTickDuration(c.value);
    TOShieldSR shield;
    shield.SetTickStartDelay(c.value);
    shield.SetTickDuration(c.value);
    TCConsumeSR consume;
    consume.SetDuration(c.value);
    TCDamageCapuleSR capsule;
    capsule.SetCapsuleRadius(c.value);
    capsule.SetDamageInterval(c.value);
    // The capsule's radius and interval have a floor of 0 and are otherwise kept as given, so
    // 0.0005 stays 0.0005 and -1 becomes 0. The interval does not share the 0.001 floor of the
    // tick lengths.
    const float kept = c.value > 0.0f ? c.value : 0.0f;
    EXPECT_EQ(capsule.capsuleRadius, kept) << c.value;
    EXPECT_EQ(capsule.damageInterval, kept) << c.value;
    EXPECT_EQ(shake.attachImmunity, c.startDelay) << c.value;
    EXPECT_EQ(field.tickStartDelay, c.startDelay) << c.value;
    EXPECT_EQ(shield.tickStartDelay, c.startDelay) << c.value;
    EXPECT_EQ(consume.duration, c.startDelay) << c.value;
    EXPECT_EQ(field.tickDuration, c.tick) << c.value;
    EXPECT_EQ(shield.tickDuration, c.tick) << c.value;
  }

  TCTouchSR touch;
  // Here the partner limits the new value and is not moved by it, unlike the override ranges
  // above. The start is held between 0 and the end, and the end between the start and 1. A new
  // touch ends at 0.75, so a start of 0.9 becomes 0.75; with the start at 0.5, an end of 0.25
  // becomes 0.5.
  touch.SetDamageStart(-0.5f);
  EXPECT_EQ(touch.damageStart, 0.0f);
  touch.SetDamageStart(0.9f);
  EXPECT_EQ(touch.damageStart, 0.75f) << "at most the end";
  touch.SetDamageEnd(1.5f);
  EXPECT_EQ(touch.damageEnd, 1.0f);
  touch.SetDamageStart(0.5f);
  touch.SetDamageEnd(0.25f);
  EXPECT_EQ(touch.damageEnd, 0.5f) << "at least the start";

  TCVGSSuctionForceR force;
  // The suction limits follow the dragging rule: the value set last moves its partner. A minimum
  // of 100 lifts the maximum to 100. A maximum of -4 is first raised to 0 and then takes the
  // minimum down to 0 with it. The maximum speed has a floor of its own at 0.001, so it cannot
  // reach zero.
  force.SetMinAcceleration(100.0f);
  EXPECT_EQ(force.maxAcceleration, 100.0f);
  force.SetMaxAcceleration(-4.0f);
  EXPECT_EQ(force.maxAcceleration, 0.0f);
  EXPECT_EQ(force.minAcceleration, 0.0f);
  force.SetMaxInitialSpeed(5.0f);
  EXPECT_EQ(force.minInitialSpeed, 5.0f);
  force.SetMinInitialSpeed(30.0f);
  EXPECT_EQ(force.maxInitialSpeed, 30.0f);
  force.SetMaxSpeed(0.0f);
  EXPECT_EQ(force.maxSpeed, 0.001f);

  TCRunAndGunSR runAndGun;
  // Setting the angle must also refresh the stored cosine, or the two would disagree. The cap at
  // 180 degrees matters because a cosine rises again past that point: an uncapped 270 would give
  // 0, the same as 90 degrees, and a wider angle would allow fewer directions.
  runAndGun.SetMaxDeviationAngle(0.0f);
  EXPECT_EQ(runAndGun.restrictionCosine, 1.0f) << "only straight ahead";
  runAndGun.SetMaxDeviationAngle(270.0f);
  EXPECT_EQ(runAndGun.maxDeviationAngle, 180.0f);
  runAndGun.SetYawVelocity(-1.0f);
  EXPECT_EQ(runAndGun.yawVelocity, 0.0f);
}

TEST(SkillFamilyForms, AForceFieldRunsItsWholeSecondsOrUntilSwitchedOff) {
  // The field counts whole seconds, so 2.9 gives 2 and 0.5 gives 0. A duration of zero, or as
  // close to it as 0.000001, means endless and gives -1. A negative one gives 0 and must not be
  // confused with that -1. A value too large for the count, such as 1e30, saturates at INT32_MAX.
  const struct {
    float duration;
    int32_t count;
  } cases[] = {{2.9f, 2}, {0.0f, -1}, {0.000001f, -1}, {1.0f, 1}, {0.5f, 0}, {-3.0f, 0}, {1e30f, INT32_MAX}};
  for (const auto& c : cases) {
    TCForceFieldSR field;
    field.duration = c.duration;
    EXPECT_EQ(field.GetPeriodCount(), c.count) << c.duration;
  }
  TCForceFieldSR notANumber;
  // Comparisons with NaN are false, and converting it to an integer is undefined in C++, so it has
  // to be sorted out before the conversion. It must end as 0, not as the -1 of an endless field.
  notANumber.duration = std::nanf("");
  EXPECT_EQ(notANumber.GetPeriodCount(), 0) << "no endless field from a broken pack";
}

// The multiplayer test is a plain function pointer, so the lambda installed below cannot capture
// anything. It reads this global, which lets the test switch between the two kinds of match
// without installing another function.
bool g_multiplayer = false;

// The cost is worked out at each call and not stored: the same shield answers 20, then 5, then 20
// again as the match changes. Without a test function installed, the match counts as
// single-player. The function is shared by the whole program, so the test removes it again at its
// end.
TEST(SkillFamilyForms, AToggleSpellSpendsTheMultiplayerCostOnlyInAMatchOfSeveral) {
  TOShieldSR shield;
  shield.mana = 20;
  shield.multiplayerMana = 5;
  TOSlowSR slow;
  slow.mana = 12;
  SetToggleSkillMultiplayerTest(nullptr);
  EXPECT_EQ(shield.GetTriggerManaCost(), 20) << "no network game: a single-player match";
  SetToggleSkillMultiplayerTest([] { return g_multiplayer; });
  g_multiplayer = true;
  EXPECT_EQ(shield.GetTriggerManaCost(), 5);
  EXPECT_EQ(slow.GetTriggerManaCost(), 12) << "only the shields have a cost of their own";
  g_multiplayer = false;
  EXPECT_EQ(shield.GetTriggerManaCost(), 20);
  SetToggleSkillMultiplayerTest(nullptr);
}

TEST(SkillClassTable, EveryClassIsRegisteredOnceAndEachLiveSkillFollowsItsResource) {
  // The order of this table is part of its contract, not only its contents. Each skill resource
  // must stand directly before the live skill it creates, so a new pair has to be inserted
  // together. Because of the set comparison, a class listed twice fails even when the total is
  // right.
  const std::vector<uint32_t>& ids = GetCharacterSkillClassIds();
  EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), ids.size()) << "no class twice";
  // The skills' 98 classes and the manager's two.
  EXPECT_EQ(ids.size(), 100u);
  RegisterCharacterSkillClasses();  // already registered: refused, changes nothing
  for (size_t i = 0; i < ids.size(); ++i) {
    TERef made;
    ASSERT_GE(CreateObjectByClassId(ids[i], made), 0) << std::hex << ids[i];
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClassId(), ids[i]);
    uint32_t base = 0;
    EXPECT_GE(GetBaseClassId(ids[i], &base), 0);
    // Live skills, managers and plain records go no further. The pairing is checked from the
    // resource's side, where the entry after it must have the class id of the skill it creates.
    if (!made->IsKindOf(TCSkillResource::kClassId)) continue;
    // A resource: the next entry is the live skill it makes.
    ASSERT_LT(i + 1, ids.size());
    TERef skill;
    made.As<TCSkillResource>()->CreateSkill(skill);
    ASSERT_NE(skill.Get(), nullptr);
    EXPECT_EQ(skill->GetClassId(), ids[i + 1]) << std::hex << ids[i];
  }
  EXPECT_EQ(ids.front(), TCSkillResource::kClassId);
  EXPECT_EQ(ids.back(), TCVGSSuctionForceR::kClassId);
}

// Every resource and record of the table writes each of its ids once and
// reads back what it wrote.
TEST(SkillClassTable, EveryStoredFormWritesEachIdOnce) {
  for (uint32_t id : GetCharacterSkillClassIds()) {
    TERef made;
    ASSERT_GE(CreateObjectByClassId(id, made), 0);
    // Live skills and managers are left out, which leaves the resources and the records embedded
    // in them as the classes with a stored form under test.
    if (made->IsKindOf(TCSkill::kClassId) || made->IsKindOf(TCSkillManager::kClassId)) continue;
    // A new capture for each class, so that a doubled id is reported for the class that wrote it
    // and not for those after it. The form is then read into a second object made from the same
    // id, which starts with nothing of the first one's state.
    testsupport::DebugCapture log;
    const std::vector<uint8_t> written = testsupport::WriteArchive(*made.Get());
    EXPECT_FALSE(log.Contains(kDebugError, "Property Double Defined")) << std::hex << id;
    TERef back;
    ASSERT_GE(CreateObjectByClassId(id, back), 0);
    EXPECT_TRUE(testsupport::ReadArchive(*back.Get(), written)) << std::hex << id;
  }
}

// ---- Uses on a character -------------------------------------------------------------

class SkillFamilies : public locomotiontest::LocomotionFixture {
 protected:
  // The global pointer is set before the factory is installed, so there is no moment at which a
  // use could reach RecordingFactory without a vector behind it.
  void SetUp() override {
    LocomotionFixture::SetUp();
    g_queued = &queued;
    SetSkillActionFactory(&RecordingFactory);
  }
  // The order runs from users to what they use. The records go first, as they hold pointers into
  // the resources; then the characters, whose live skills were made from the resources; then the
  // kind's list of those resources. The factory is removed before its vector pointer is cleared,
  // because it does not check that pointer.
  void TearDown() override {
    queued.clear();
    ReleaseCharacters();
    kind.skillList.SetCount(0);
    SetSkillActionFactory(nullptr);
    g_queued = nullptr;
    LocomotionFixture::TearDown();
  }
  // A character of the kind whose list holds the resource; its skill.
  TCSkill* Holder(TCSkillResource* resource, float mana = 100.0f) {
    // Emptying the list first gives the next character exactly one skill, even when a test calls
    // Holder several times. The resource has to be in the kind's list before Place, since the
    // checks below expect the character to have its live skill as soon as it stands there. The
    // mana is set afterwards and so overrides whatever placing gave it.
    kind.skillList.SetCount(0);
    kind.skillList.Add(resource);
    TCharacterE* c = Place(20, 20);
    c->mana = mana;
    // Expectations and not assertions, because the fatal ones need a function that returns void.
    // The skill may therefore come back null, and the callers have to assert on it before they use
    // it.
    EXPECT_EQ(c->skillManager.list.GetCount(), 1);
    TCSkill* skill = c->skillManager.list.GetSkill(0);
    EXPECT_NE(skill, nullptr);
    EXPECT_EQ(skill ? skill->owner : nullptr, c);
    return skill;
  }
  std::vector<Queued> queued;
};

TEST_F(SkillFamilies, GlobalSkillsCheckTheCostQueueTheirActionAndChargeAtTheTrigger) {
  TERef held;
  held.Adopt(new TCShockwaveSR);
  auto* shock = held.As<TCShockwaveSR>();
  shock->mana = 30;
  shock->attachStart = 0.25f;
  shock->attachEnd = 0.5f;
  shock->skillId = 4;
  // With 29 mana against a cost of 30 the use is one point short. It must be refused before the
  // factory is reached, so that no action is left waiting for a cost that cannot be paid. At
  // exactly 30 the same request goes through, which makes the limit inclusive.
  TCSkill* skill = Holder(shock, 29.0f);
  ASSERT_NE(skill, nullptr);
  ASSERT_EQ(skill->GetClassId(), TCShockwaveS::kClassId);
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  const char* message = nullptr;
  EXPECT_EQ(skill->Use(request, &message), -1);
  EXPECT_STREQ(message, "Out of mana!");
  EXPECT_TRUE(queued.empty()) << "refused before queueing";
  skill->owner->mana = 30.0f;
  EXPECT_EQ(skill->Use(request, nullptr), 71);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].classId, kShockwaveSkillActionClassId);
  EXPECT_EQ(queued[0].record.skillId, 4);
  EXPECT_EQ(queued[0].record.attachStart, 0.25f);
  EXPECT_EQ(queued[0].record.attachEnd, 0.5f);
  EXPECT_EQ(queued[0].record.multimedia, &shock->multimedia);
  EXPECT_EQ(skill->owner->mana, 30.0f) << "nothing charged at the use";
  // The trigger needs no target and charges the cost.
  TSkillTriggerRecord record;
  // The payment belongs to the trigger: 30 mana are still there after the use and 0 after this
  // call. The record is empty, which is enough for a skill that needs no target. A queued action
  // that does not reach its trigger therefore costs nothing.
  skill->OnTrigger(record);
  EXPECT_EQ(skill->owner->mana, 0.0f);
}

TEST_F(SkillFamilies, AGlobalSkillThatNeedsATargetChargesNothingWhenItDoesNotResolve) {
  TERef held;
  held.Adopt(new TCCriticalStrikeSR);
  held.As<TCSkillResource>()->mana = 10;
  TCSkill* skill = Holder(held.As<TCSkillResource>());
  ASSERT_NE(skill, nullptr);
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  EXPECT_GE(skill->Use(request, nullptr), 0);
  EXPECT_EQ(queued.at(0).classId, kGlobalSkillActionClassId);
  TSkillTriggerRecord nowhere;
  skill->OnTrigger(nowhere);
  EXPECT_EQ(skill->owner->mana, 100.0f) << "an unset target does not resolve";
  TSkillTriggerRecord somewhere;
  // A bare position is enough for a target to resolve; no entity is needed. The cost of 10 is
  // taken once, 100 to 90, which also confirms that the failed trigger before it took nothing.
  SetMoveTargetPosition({10.0f, 0.0f, 10.0f}, &somewhere.target);
  skill->OnTrigger(somewhere);
  EXPECT_EQ(skill->owner->mana, 90.0f);
}

TEST_F(SkillFamilies, TouchAndAreaUsesHandTheirDataToTheirActions) {
  TERef touchHeld;
  touchHeld.Adopt(new TCConsumeSR);
  auto* consume = touchHeld.As<TCConsumeSR>();
  consume->maxTargets = 3;
  consume->damageStart = 0.1f;
  consume->damageEnd = 0.6f;
  consume->rangeMin = 1.0f;
  consume->rangeMax = 4.0f;
  TCSkill* touch = Holder(consume);
  ASSERT_NE(touch, nullptr);
  EXPECT_EQ(touch->GetClassId(), TCConsumeS::kClassId);
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  EXPECT_GE(touch->Use(request, nullptr), 0);
  ASSERT_EQ(queued.size(), 1u);
  // The consume skill queues the general touch action, just as the fire storm further down queues
  // the general area action. What sets the families apart travels in the record, so a value
  // missing from the record would be lost to the action.
  EXPECT_EQ(queued[0].classId, kTouchSkillActionClassId);
  EXPECT_EQ(queued[0].record.maxTargets, 3);
  EXPECT_EQ(queued[0].record.damageStart, 0.1f);
  EXPECT_EQ(queued[0].record.damageEnd, 0.6f);
  EXPECT_EQ(queued[0].record.rangeMin, 1.0f);
  EXPECT_EQ(queued[0].record.rangeMax, 4.0f);

  TERef stormHeld;
  stormHeld.Adopt(new TCFireStormSR);
  auto* storm = stormHeld.As<TCFireStormSR>();
  storm->mana = 6;
  storm->repeatDelay = 0.5f;
  storm->initialDelay = 0.25f;
  storm->majorRadius = 2.0f;
  storm->minorRadius = 7.0f;
  storm->rangeMax = 9.0f;
  TCSkill* area = Holder(storm);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetClassId(), TCFireStormS::kClassId);
  EXPECT_EQ(area->maximumRange, 9.0f) << "the behaviours' range follows the resource";
  EXPECT_GE(area->Use(request, nullptr), 0);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[1].classId, kRangedAreaSkillActionClassId);
  EXPECT_EQ(queued[1].record.totalShots, -1) << "the fire storm keeps no count";
  EXPECT_EQ(queued[1].record.repeatDelay, 0.5f);
  EXPECT_EQ(queued[1].record.initialDelay, 0.25f);
  EXPECT_EQ(queued[1].record.majorRadius, 2.0f);
  EXPECT_EQ(queued[1].record.minorRadius, 7.0f);
  // The resource's mana goes along as a price per shot, since an area skill pays at each of its
  // ticks and not once for the whole action.
  EXPECT_EQ(queued[1].record.manaPerShot, 6.0f);
  EXPECT_EQ(queued[1].record.centerMedia, &storm->centerMedia);
  EXPECT_EQ(queued[1].record.attachedModel, nullptr);
  ClearSkillUseRequest(&request);
}

TEST_F(SkillFamilies, ARebuiltHealTakesItsAmountAndHealsOnlyCharacters) {
  TERef held;
  held.Adopt(new TCHealSR);
  auto* heal = held.As<TCHealSR>();
  heal->hitPoints = 12;
  heal->rangeMin = 1.0f;
  heal->rangeMax = 8.0f;
  TCSkill* skill = Holder(heal);
  ASSERT_NE(skill, nullptr);
  ASSERT_EQ(skill->GetClassId(), TCHealS::kClassId);
  auto* live = static_cast<TCHealS*>(skill);
  EXPECT_EQ(live->healAmount, 12);
  EXPECT_EQ(live->minimumRange, 1.0f);
  EXPECT_EQ(live->maximumRange, 8.0f);
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  EXPECT_GE(live->Use(request, nullptr), 0);
  EXPECT_EQ(queued.at(0).classId, kHealSkillActionClassId);
  TCharacterE* patient = Place(22, 20);
  patient->lifeTracker.maximumLife = 100.0f;
  patient->lifeTracker.life = 50.0f;
  TSkillTriggerRecord record;
  // Apply is called directly here, past the trigger that would normally resolve the target. The
  // data must then be built by hand, and the destination has to be initialised before its entity
  // is set.
  TRangedTriggerData data;
  data.record = &record;
  InitMoveDestination(&data.destination);
  EXPECT_EQ(live->Apply(data), -1) << "no target";
  // The record's own target stays unset, so a success shows that Apply takes the patient from the
  // resolved destination. The heal adds the whole amount copied from the resource: 50 + 12 = 62,
  // well below the maximum of 100.
  data.destination.entity = patient;
  EXPECT_EQ(live->Apply(data), 0);
  EXPECT_EQ(patient->lifeTracker.life, 62.0f);

  // A use on a character marks it being healed for one tick a second on.
  EXPECT_EQ(patient->effects.GetCount(), 1) << "the heal's own healed marker";
  SetMoveTargetEntity(patient, &request.target);
  EXPECT_GE(live->Use(request, nullptr), 0);
  TCEffect* marker = nullptr;
  for (int32_t i = 0; i < patient->effects.GetCount(); ++i)
    if (TCEffect* e = patient->effects.effects[static_cast<size_t>(i)].As<TCEffect>();
        e && e->GetClassId() == TCBeingHealedEffect::kClassId)
      marker = e;
  ASSERT_NE(marker, nullptr);
  // A remaining count of 0 goes with one tick that is still to come: the next one is due in
  // 1000000 microseconds, which is one second. A count of 1 here would mark the patient for longer
  // than the single tick intended.
  EXPECT_EQ(marker->remainingCount, 0) << "one tick";
  EXPECT_EQ(marker->timeToNextTick, 1000000);
  EXPECT_EQ(marker->period, 1000000);
  ClearSkillUseRequest(&request);
}

// The heal and the resurrection check only the mana: "Out of mana!" below
// the cost, and at the cost any target, none, a place, a stranger's
// corpse or a living character, is accepted.
TEST_F(SkillFamilies, HealAndResurrectAskOnlyForTheirManaWhateverTheTarget) {
  TCharacterE* living = Place(24, 20);
  TCharacterE* corpse = Place(25, 20);
  corpse->dead = 1;
  corpse->stateFlags |= TCharacterE::kStateDead;
  for (const bool heal : {true, false}) {
    TERef held;
    if (heal)
      held.Adopt(new TCHealSR);
    else
      held.Adopt(new TCResurrectSR);
    held.As<TCSkillResource>()->mana = 30;
    TCSkill* skill = Holder(held.As<TCSkillResource>(), 29.0f);
    ASSERT_NE(skill, nullptr);
    // The four targets in turn: 0 leaves the request empty, 1 is a place, 2 the corpse and 3 the
    // living character. Each is tried just below the cost and exactly at it, for both skills, so a
    // target check slipping into CanUse would show in at least one pass.
    for (int32_t target = 0; target < 4; ++target) {
      TSkillUseRequest request;
      InitSkillUseRequest(&request);
      if (target == 1) SetMoveTargetPosition({3.0f, 0.0f, 4.0f}, &request.target);
      if (target == 2) SetMoveTargetEntity(corpse, &request.target);
      if (target == 3) SetMoveTargetEntity(living, &request.target);
      skill->owner->mana = 29.0f;
      const char* message = nullptr;
      EXPECT_EQ(skill->CanUse(request, &message), -1) << heal << target;
      EXPECT_STREQ(message, "Out of mana!");
      skill->owner->mana = 30.0f;
      // Cleared again because the refusal just before has filled it. If it stays null, the
      // accepted use has written no message.
      message = nullptr;
      EXPECT_EQ(skill->CanUse(request, &message), 0) << heal << target;
      EXPECT_EQ(message, nullptr);
      ClearSkillUseRequest(&request);
    }
  }
}

// Deaths and rising for the resurrect tests.
namespace skillfamilyresurrect {
// Puts the character straight into the state of death without dealing damage. The dead field and
// the state flag are set together, so code that looks at either one sees the same. The maximum
// life of 100 is what makes half a life come out as 50 when the corpse rises.
void Kill(TCharacterE* c) {
  c->lifeTracker.maximumLife = 100.0f;
  c->lifeTracker.life = 0.0f;
  c->dead = 1;
  c->stateFlags |= TCharacterE::kStateDead;
}
// Stands in for the resurrected behaviour the behaviours register.
class WaitingToRise : public TCBehavior {
 public:
  // Accepts the dead and no one else, so it can be queued on a corpse. A null character is refused
  // as well.
  bool CanRunOn(TCharacterE* c) override { return c && c->IsDead(); }
};
// Counts effects of exactly this class that are still running. Ended ones are skipped, so an
// effect that has finished but is still in the list does not count as a mark on the corpse.
int32_t CountOf(TCharacterE* c, uint32_t classId) {
  int32_t n = 0;
  for (const TERef& held : c->effects.effects)
    if (auto* e = held.As<TCEffect>(); e && e->GetClassId() == classId && !e->ended) ++n;
  return n;
}
}  // namespace skillfamilyresurrect

TEST_F(SkillFamilies, AResurrectUseMarksTheCorpseAndItsTriggerRaisesItAtItsSpot) {
  using namespace skillfamilyresurrect;
  TERef held;
  held.Adopt(new TCResurrectSR);
  // This local hides the fixture's member of the same name: from here on, kind is the resurrect
  // resource. Holder still works with the fixture's character kind.
  auto* kind = held.As<TCResurrectSR>();
  kind->rangeMax = 4.0f;
  kind->mana = 5;
  TCSkill* skill = Holder(kind);
  ASSERT_NE(skill, nullptr);
  ASSERT_EQ(skill->GetClassId(), TCResurrectS::kClassId);
  auto* live = static_cast<TCResurrectS*>(skill);
  ASSERT_EQ(live->maximumRange, 4.0f);
  // Must happen before the use, which puts a behaviour of this class id on the corpse. With the
  // class registered here, that behaviour is a WaitingToRise, which the check on the queue then
  // recognises.
  RegisterObjectClass(kResurrectedBehaviorClassId, TCBehavior::kClassId, &TECreateObject<WaitingToRise>);
  TCharacterE* corpse = Place(26, 20);  // 6 cells: within twice the range
  Kill(corpse);
  ASSERT_EQ(corpse->flags & 3u, 3u) << "registered and in the world";

  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  // Nothing registered and in the world: refused, nothing queued.
  TERef stray;
  // This character exists but was not placed in the world. The use must refuse it before it queues
  // anything, so the queue is checked along with the answer.
  stray.Adopt(new TCharacterE);
  SetMoveTargetEntity(stray.As<TCharacterE>(), &request.target);
  EXPECT_EQ(live->Use(request, nullptr), -1);
  EXPECT_TRUE(queued.empty());
  SetMoveTargetEntity(corpse, &request.target);
  EXPECT_GE(live->Use(request, nullptr), 0);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].classId, kResurrectSkillActionClassId);
  ASSERT_EQ(CountOf(corpse, TCBeingResurrectedEffect::kClassId), 1);
  // A use on a corpse has three results that belong together: the queued action, the effect that
  // marks the corpse as being resurrected, and the behaviour in which it waits. Each is checked by
  // itself, since the first could succeed without the others.
  ASSERT_EQ(corpse->behaviorManager.GetQueueCount(), 1) << "the corpse waits in its resurrected behaviour";
  EXPECT_NE(dynamic_cast<WaitingToRise*>(corpse->behaviorManager.GetQueueEntry(0).behavior.Get()), nullptr);
  // Six ticks, and the death it is there for does not end it.
  corpse->effects.AdvanceEffects(1000);
  EXPECT_EQ(CountOf(corpse, TCBeingResurrectedEffect::kClassId), 1) << "outlasts the death";
  EXPECT_TRUE(corpse->IsBeingResurrected());
  ClearSkillUseRequest(&request);

  // The spot: its own node near the owner; on the spot, its own node even far
  // away; far away otherwise, a node near the owner within the range.
  TKZNode spot;
  ASSERT_EQ(live->FindSpot(corpse, &spot), 0);
  EXPECT_EQ(spot, corpse->GetNode());
  TCharacterE* far = Place(40, 20);  // 20 cells
  Kill(far);
  ASSERT_EQ(live->FindSpot(far, &spot), 0);
  EXPECT_NE(spot, far->GetNode());
  // The owner stands at cell 20,20, so this adds up the steps along x and z and allows 8 in all.
  // The corpse at 6 cells kept its own node; this one at 20 cells has to be given another one
  // close to the owner.
  EXPECT_LE(std::abs(spot.x - 20) + std::abs(spot.z - 20), 8) << spot.x << "," << spot.z;
  kind->onTheSpot = true;
  ASSERT_EQ(live->FindSpot(far, &spot), 0);
  EXPECT_EQ(spot, far->GetNode());
  kind->onTheSpot = false;
  EXPECT_EQ(live->FindSpot(nullptr, &spot), -1) << "no target";

  // The trigger: the corpse rises with half its life. Without a stand-up
  // action to queue the trigger answers -1 and charges nothing.
  TSkillTriggerRecord record;
  SetMoveTargetEntity(corpse, &record.target);
  skill->OnTrigger(record);
  EXPECT_FALSE(corpse->IsDead());
  EXPECT_EQ(corpse->lifeTracker.life, 50.0f);
  EXPECT_EQ(skill->owner->mana, 100.0f) << "no stand-up queued: nothing charged";
  // A living target does not rise again.
  TRangedTriggerData data;
  data.record = &record;
  InitMoveDestination(&data.destination);
  data.destination.entity = corpse;
  EXPECT_EQ(live->Apply(data), -1);
  data.destination.entity = nullptr;
  EXPECT_EQ(live->Apply(data), -1) << "no target";
  ClearMoveTarget(&record.target);
}

TEST_F(SkillFamilies, RebuiltVacuumGunAndRunAndGunSkillsFindTheirResources) {
  TERef gunHeld;
  gunHeld.Adopt(new TCVacuumGunSR);
  TCSkill* gun = Holder(gunHeld.As<TCSkillResource>());
  ASSERT_NE(gun, nullptr);
  ASSERT_EQ(gun->GetClassId(), TCVacuumGunS::kClassId);
  // The address is compared, not the contents: the live skill must lead back to the very resource
  // it was made from, so that later changes to the resource reach it.
  EXPECT_EQ(static_cast<TCVacuumGunS*>(gun)->GetGun(), gunHeld.Get());
  EXPECT_EQ(static_cast<TCVacuumGunS*>(gun)->Suck(), -1);
  TERef runHeld;
  runHeld.Adopt(new TCRunAndGunSR);
  TCSkill* run = Holder(runHeld.As<TCSkillResource>());
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(run->GetClassId(), TCRunAndGunS::kClassId);
  EXPECT_EQ(static_cast<TCRunAndGunS*>(run)->GetResource(), runHeld.Get());
}

TEST_F(SkillFamilies, AShieldNeedsItsManaToBeCastButChargesTheMultiplayerCostAtTheTrigger) {
  TERef held;
  held.Adopt(new TOShieldSR);
  auto* shield = held.As<TOShieldSR>();
  shield->mana = 20;
  shield->multiplayerMana = 5;
  shield->name = "Ward";
  TCSkill* skill = Holder(shield, 19.0f);
  ASSERT_NE(skill, nullptr);
  ASSERT_EQ(skill->GetClassId(), TOShieldS::kClassId);
  // In a match of several the trigger costs 5, but CanUse still asks for the full 20. With 19 mana
  // the cast is therefore refused although the charge itself could be paid. The installed function
  // is global, so it is taken out again further down.
  SetToggleSkillMultiplayerTest([] { return true; });
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  const char* message = nullptr;
  EXPECT_EQ(skill->CanUse(request, &message), -1);
  EXPECT_STREQ(message, "Out of mana!");
  skill->owner->mana = 20.0f;
  EXPECT_EQ(skill->CanUse(request, nullptr), 0);
  TSkillTriggerRecord record;
  skill->OnTrigger(record);
  EXPECT_EQ(skill->owner->mana, 15.0f) << "the multiplayer cost";
  skill->owner->mana = 3.0f;
  // The charge is all or nothing: with 3 mana against a cost of 5, none is taken and the mana does
  // not drop to 0. The same holds after the switch to the single-player cost of 20, until 25 mana
  // pay it and leave 5.
  skill->OnTrigger(record);
  EXPECT_EQ(skill->owner->mana, 3.0f) << "a shortfall spends nothing";
  SetToggleSkillMultiplayerTest(nullptr);
  skill->OnTrigger(record);
  EXPECT_EQ(skill->owner->mana, 3.0f);
  skill->owner->mana = 25.0f;
  skill->OnTrigger(record);
  EXPECT_EQ(skill->owner->mana, 5.0f) << "alone: \"Mana\"";
  // Without an effect class made, nothing joins; a made effect does.
  auto* toggle = static_cast<TVorthaneToggleS*>(skill);
  // The triggers above have already put shields on the owner, so the following checks compare with
  // this count and not with a fixed number.
  const int32_t raised = skill->owner->effects.GetCount();  // the triggers' shields
  EXPECT_EQ(toggle->ApplyEffect(record, nullptr), -1);
  EXPECT_EQ(skill->owner->effects.GetCount(), raised);
  TERef effect;
  TECreateObject<TCHealedEffect>(effect);
  EXPECT_EQ(toggle->ApplyEffect(record, effect.Get()), 0);
  EXPECT_EQ(skill->owner->effects.GetCount(), raised + 1);
  EXPECT_STREQ(effect.As<TCEffect>()->name.CStr(), "Ward") << "named after the resource";
}

TEST_F(SkillFamilies, AForceFieldSwitchesOnAndOffAndAnotherIndexReplacesIt) {
  TERef held;
  held.Adopt(new TCForceFieldSR);
  auto* field = held.As<TCForceFieldSR>();
  field->scriptIndex = 1;
  field->duration = 2.9f;
  field->radius = 4.0f;
  field->mana = 2;
  TCSkill* skill = Holder(field);
  ASSERT_NE(skill, nullptr);
  ASSERT_EQ(skill->GetClassId(), TCForceFieldS::kClassId);
  TCharacterE* owner = skill->owner;
  // A live skill made by hand, with an owner but without the resource that would normally create
  // it. Apply has to notice the missing resource before it reads the radius or duration, and must
  // leave the owner without an effect.
  TCForceFieldS unmade;
  unmade.SetOwner(owner);
  TSkillTriggerRecord none;
  TKZMoveDestination nowhere;
  InitMoveDestination(&nowhere);
  EXPECT_EQ(unmade.Apply(none, nowhere), -1) << "no resource";
  EXPECT_EQ(owner->effects.GetCount(), 0);
  // Counts the fields that are still running. Ended ones are left out, so a field that was
  // switched off but is still in the list does not count as on.
  auto running = [owner]() {
    int32_t count = 0;
    for (const TERef& e : owner->effects.effects)
      if (auto* f = e.As<TCForceFieldEffect>()) count += f->ended ? 0 : 1;
    return count;
  };
  TSkillTriggerRecord record;
  skill->OnTrigger(record);
  ASSERT_EQ(running(), 1);
  auto* on = owner->effects.FindKindOf(TCForceFieldEffect::kClassId);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(static_cast<TCForceFieldEffect*>(on)->radius, 4.0f);
  EXPECT_EQ(static_cast<TCForceFieldEffect*>(on)->ownerTag, 1);
  EXPECT_EQ(owner->mana, 98.0f);
  // The field is a toggle keyed by the script index, which the running effect keeps as its
  // ownerTag. Triggering with the same index ends it, and this costs as much as raising it: 100,
  // then 98, then 96.
  skill->OnTrigger(record);
  EXPECT_EQ(running(), 0) << "the same index switches it off";
  EXPECT_EQ(owner->mana, 96.0f);
  skill->OnTrigger(record);
  ASSERT_EQ(running(), 1);
  // The index is changed on the resource, which the live skill reads anew at each trigger. The
  // running field has tag 1 and the trigger now asks for 2, so the old field ends and a new one
  // starts in the same call, where an equal index would have switched it off.
  field->scriptIndex = 2;
  skill->OnTrigger(record);
  EXPECT_EQ(running(), 1) << "another index replaces the field";
  EXPECT_EQ(static_cast<TCForceFieldEffect*>(owner->effects.FindKindOf(TCForceFieldEffect::kClassId))->ownerTag, 2);
}

TEST_F(SkillFamilies, AuraAndHoldSpellsRefuseImmuneOwnersAndFriendlyOrImmuneTargets) {
  TERef auraHeld;
  auraHeld.Adopt(new TODefenseMinionSR);
  TCSkill* aura = Holder(auraHeld.As<TCSkillResource>());
  ASSERT_NE(aura, nullptr);
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  EXPECT_EQ(aura->CanUse(request, nullptr), 0);
  aura->owner->lifeTracker.invulnerable = 1;
  EXPECT_EQ(aura->CanUse(request, nullptr), -1) << "immune to its own aura";
  // Set back so that the next refusal has a single cause. The hold spell's checks below follow the
  // same pattern, undoing one condition before the next is tried.
  aura->owner->lifeTracker.invulnerable = 0;

  TERef slowHeld;
  slowHeld.Adopt(new TOSlowSR);
  TCSkill* slow = Holder(slowHeld.As<TCSkillResource>());
  ASSERT_NE(slow, nullptr);
  TCharacterE* target = Place(24, 20);
  EXPECT_EQ(slow->CanUse(request, nullptr), -1) << "no target";
  request.target.entity = target;
  EXPECT_EQ(slow->CanUse(request, nullptr), 0);
  target->lifeTracker.invulnerable = 1;
  EXPECT_EQ(slow->CanUse(request, nullptr), -1) << "immune";
  target->lifeTracker.invulnerable = 0;
  TERef side;
  side.Adopt(new TSideE);
  TERef group;
  group.Adopt(new TGroupE);
  group.As<TGroupE>()->Activate(nullptr);
  group.As<TGroupE>()->SetSide(side.As<TSideE>());
  // Two characters are friends here through the side of their group. Both get the group reference
  // and are entered as its members, so that the relation holds from whichever end the code looks
  // at it.
  for (TCharacterE* c : {slow->owner, target}) {
    c->group = group;
    group.As<TGroupE>()->AddMember(c);
  }
  EXPECT_EQ(slow->CanUse(request, nullptr), -1) << "a friend";
  // The group and the side are locals of this test, while the characters belong to the fixture and
  // live on until TearDown. The membership and the side are therefore undone here, before the
  // locals go.
  for (TCharacterE* c : {slow->owner, target}) {
    group.As<TGroupE>()->RemoveMember(c);
    c->group = nullptr;
  }
  group.As<TGroupE>()->SetSide(nullptr);
  ClearSkillUseRequest(&request);
}

TEST_F(SkillFamilies, EvilPresencePlacesItsSourceEffectNamedAfterTheSpell) {
  TERef held;
  held.Adopt(new TOEvilPresenceSR);
  held.As<TCSkillResource>()->name = "Claim";
  held.As<TCSkillResource>()->mana = 4;
  TCSkill* skill = Holder(held.As<TCSkillResource>());
  ASSERT_NE(skill, nullptr);
  ASSERT_EQ(skill->GetClassId(), TOEvilPresenceS::kClassId);
  TSkillTriggerRecord record;
  skill->OnTrigger(record);
  EXPECT_EQ(skill->owner->mana, 96.0f);
  auto* placed = skill->owner->effects.FindExact(TCEvilPresenceSourceEffect::kClassId);
  ASSERT_NE(placed, nullptr);
  EXPECT_STREQ(placed->name.CStr(), "Claim");
  auto* toggle = static_cast<TVorthaneToggleS*>(skill);
  EXPECT_EQ(toggle->ApplyEffect(record, nullptr), -1);
  TERef other;
  TECreateObject<TCEvilPresenceSourceEffect>(other);
  // The trigger has already placed one such effect and this one joins beside it, which gives 2.
  // Unlike the force field, a second source effect does not replace the first.
  EXPECT_EQ(toggle->ApplyEffect(record, other.Get()), 0);
  EXPECT_EQ(skill->owner->effects.GetCount(), 2);
}

// What the world's area damage was handed.
struct DealtArea {
  TRESphere sphere;
  float physical = 0.0f;
  TEObject* side = nullptr;
  TDamageEvent::VictimFilter filter = nullptr;
  TEObject* effects = nullptr;
  TEObject* impact = nullptr;
  TEObject* source = nullptr;
  uint8_t airborne = 0;
};
std::vector<DealtArea>* g_dealt = nullptr;

// Copies what the tests need out of the event during the call, because the event belongs to the
// caller and need not outlive it. The side, media and source are kept as bare pointers, meant for
// comparing addresses.
int32_t RecordingDealer(TKZWorld*, const TRESphere* sphere, TDamageEvent* event) {
  g_dealt->push_back({*sphere, event->damage.Amount(kChannelPhysical), event->attackingSide.Get(),
                      event->victimFilter, event->effects, event->impactMedia, event->source.Get(),
                      event->airborneKnockback});
  return 1;
}

TEST_F(SkillFamilies, AreaTicksSpareTheOwnersSideUnlessTheyHitEveryoneAndThePillarSparesObjects) {
  std::vector<DealtArea> dealt;
  g_dealt = &dealt;
  TCharacterE::SetAreaDamageDealer(&RecordingDealer);
  TERef side;
  side.Adopt(new TSideE);
  TERef group;
  group.Adopt(new TGroupE);
  group.As<TGroupE>()->Activate(nullptr);
  group.As<TGroupE>()->SetSide(side.As<TSideE>());
  // The rows cover what decides whom a tick spares. The plain area attack spares the owner's side
  // unless the use carries the flag 1. The fire storm names no side even with the flag at 0. The
  // pillar spares the side and also has a filter. A null side on the event means that no side is
  // spared.
  const struct {
    TCRangedAreaSR* resource;
    uint8_t flag;
    bool sparesSide;
    bool filtered;
  } cases[] = {
      {new TCRangedAreaSR, 0, true, false},
      {new TCRangedAreaSR, 1, false, false},
      {new TCFireStormSR, 0, false, false},
      {new TCFirePillarSR, 0, true, true},
  };
  for (const auto& c : cases) {
    TERef held;
    held.Adopt(c.resource);
    c.resource->damage.Set(kChannelPhysical, 12.0f);
    c.resource->damageRadius = 3.0f;
    c.resource->mana = 5;
    TCSkill* skill = Holder(c.resource);
    ASSERT_NE(skill, nullptr);
    TCharacterE* owner = skill->owner;
    owner->group = group;
    group.As<TGroupE>()->AddMember(owner);
    TSkillTriggerRecord record;
    SetMoveTargetPosition({12.0f, 0.0f, 11.0f}, &record.target);
    record.use.flag = c.flag;
    dealt.clear();
    skill->OnTrigger(record);
    ASSERT_EQ(dealt.size(), 1u) << c.resource->GetDisplayName();
    EXPECT_EQ(dealt[0].sphere.centre.x, 12.0f);
    EXPECT_EQ(dealt[0].sphere.centre.z, 11.0f);
    EXPECT_EQ(dealt[0].sphere.radius, 3.0f);
    EXPECT_EQ(dealt[0].physical, 12.0f);
    EXPECT_EQ(dealt[0].source, owner);
    EXPECT_EQ(dealt[0].effects, &c.resource->effects);
    EXPECT_EQ(dealt[0].impact, &c.resource->impactMedia);
    EXPECT_EQ(dealt[0].side, c.sparesSide ? side.Get() : nullptr) << c.resource->GetDisplayName();
    EXPECT_EQ(dealt[0].filter != nullptr, c.filtered);
    if (dealt[0].filter) {
      // The filter's answers are easy to read the wrong way round: 1 spares the entity, and 0
      // leaves it to the world's own rule, which may still spare it. A side stands in here for
      // anything that is not a character.
      EXPECT_EQ(dealt[0].filter(owner, nullptr), 0) << "characters: the world's rule";
      EXPECT_EQ(dealt[0].filter(side.As<TSideE>(), nullptr), 1) << "anything else is spared";
    }
    EXPECT_EQ(owner->mana, 95.0f) << "each tick charges";
    group.As<TGroupE>()->RemoveMember(owner);
    owner->group = nullptr;
    ClearMoveTarget(&record.target);
  }
  group.As<TGroupE>()->SetSide(nullptr);
  TCharacterE::SetAreaDamageDealer(nullptr);
  g_dealt = nullptr;
  TDamageEvent event;
  InitDamageEvent(&event);
  // Without a dealer installed the call answers 0 and does nothing with the null world it is
  // given. This runs after the recorder was removed, and the event is destroyed by the one who
  // initialised it.
  EXPECT_EQ(TCharacterE::DealAreaDamage(nullptr, TRESphere{{0.0f, 0.0f, 0.0f}, 1.0f}, &event), 0) << "no dealer";
  DestroyDamageEvent(&event);
}

// Radii and durations straight from a pack: negative or NaN covers nothing
// and switches no field on, endless or not.
TEST_F(SkillFamilies, ANegativeOrNaNRadiusOrDurationDealsNothingAndStartsNoField) {
  std::vector<DealtArea> dealt;
  g_dealt = &dealt;
  TCharacterE::SetAreaDamageDealer(&RecordingDealer);
  // Both values are needed because they fail different checks: -1 is caught by asking whether the
  // radius is below 0, while NaN makes that comparison false and slips past. A condition that
  // demands a valid radius, and refuses whatever does not meet it, covers both.
  for (const float broken : {-1.0f, std::nanf("")}) {
    TERef areaHeld;
    areaHeld.Adopt(new TCFireStormSR);
    auto* area = areaHeld.As<TCRangedAreaSR>();
    area->damage.Set(kChannelPhysical, 12.0f);
    area->damageRadius = broken;
    TCSkill* skill = Holder(area);
    ASSERT_NE(skill, nullptr);
    TSkillTriggerRecord record;
    SetMoveTargetPosition({12.0f, 0.0f, 11.0f}, &record.target);
    dealt.clear();
    skill->OnTrigger(record);
    EXPECT_TRUE(dealt.empty()) << "area radius " << broken;
    ClearMoveTarget(&record.target);

    TCShockwaveSR shock;
    shock.damage.Set(kChannelPhysical, 9.0f);
    shock.damageRadius = broken;
    // A broken radius answers 0, meaning that nothing was hit, whereas a missing owner answers -1,
    // as the shockwave test below shows. Callers can thus tell a blast that covers nothing from
    // one that could not be made.
    EXPECT_EQ(BlastShockwave(skill->owner, shock), 0);
    EXPECT_TRUE(dealt.empty()) << "shockwave radius " << broken;

    // One of the two values is broken in each pass and the other keeps its default, so each check
    // has to work without help from the other. The default duration may well be valid, which is
    // why a bad radius has to stop the field by itself.
    for (const bool radiusBroken : {true, false}) {
      TERef fieldHeld;
      fieldHeld.Adopt(new TCForceFieldSR);
      auto* field = fieldHeld.As<TCForceFieldSR>();
      field->mana = 2;
      (radiusBroken ? field->radius : field->duration) = broken;
      TCSkill* fieldSkill = Holder(field);
      ASSERT_NE(fieldSkill, nullptr);
      TSkillTriggerRecord none;
      fieldSkill->OnTrigger(none);
      EXPECT_EQ(fieldSkill->owner->effects.FindKindOf(TCForceFieldEffect::kClassId), nullptr)
          << (radiusBroken ? "radius " : "duration ") << broken;
      EXPECT_EQ(fieldSkill->owner->mana, 100.0f) << "nothing switched, nothing charged";
    }
  }
  TCharacterE::SetAreaDamageDealer(nullptr);
  g_dealt = nullptr;
}

TEST_F(SkillFamilies, ATouchSwingCoversAQuarterCircleInFrontAtTheCharactersScale) {
  TERef held;
  held.Adopt(new TCTouchSR);
  auto* touch = held.As<TCTouchSR>();
  touch->rangeMin = 2.0f;
  touch->rangeMax = 3.0f;
  TCharacterE* c = Place(20, 20);
  c->scaleOverride = 2.0f;
  // Infinity is the mark for an origin that was not given, since 0,0,0 is a real place in the
  // world. For the direction the mark is the zero vector, which cannot point anywhere. Both fall
  // back to the character: its position and its facing.
  const float unset = std::numeric_limits<float>::infinity();
  TSwing swing;
  ASSERT_EQ(BuildTouchSwing(touch, c, {unset, unset, unset}, {0.0f, 0.0f}, &swing), 0);
  // The ranges grow with the character's scale of 2: the outer radius is 3 * 2 = 6 and the inner
  // one 2 * 2 = 4. Scaling just one of them would change the shape of the swing and not only its
  // size.
  EXPECT_EQ(swing.outerRadius, 6.0f);
  EXPECT_EQ(swing.innerRadius, 4.0f);
  EXPECT_EQ(swing.bottom, 1.0f);
  EXPECT_EQ(swing.top, 2.0f);
  const TEVector3 at = c->GetWorldTransform().position;
  EXPECT_EQ(swing.origin.x, at.x);
  EXPECT_EQ(swing.origin.z, at.z);
  EXPECT_NEAR(swing.direction.x, 0.0f, 1e-6f);
  // The direction has two parts, world x and world z, so its y holds the z. An unturned character
  // faces along +z, which gives 0 and 1.
  EXPECT_NEAR(swing.direction.y, 1.0f, 1e-6f) << "the character's facing";
  // Every segment lies in front, within 45 degrees of the facing, and the
  // first and last reach out to both sides.
  ASSERT_GT(swing.segmentCount, 2);
  float leftmost = 0.0f, rightmost = 0.0f;
  for (int32_t i = 0; i < swing.segmentCount; ++i) {
    TREOrientedBox box;
    swing.GetSegmentBox(i, &box);
    // The angle is measured from +z, the facing, because x is passed first and z second. The limit
    // is 0.7854 radians, or 45 degrees, with 0.12 added as a tolerance for the centres of the
    // boxes. The checks after the loop ask for more than 0.6, about 34 degrees, on each side, so a
    // swing that is too narrow fails as well.
    const float angle = std::atan2(box.centre.x - at.x, box.centre.z - at.z);
    EXPECT_LE(std::fabs(angle), 0.7854f + 0.12f) << "segment " << i;
    leftmost = std::min(leftmost, angle);
    rightmost = std::max(rightmost, angle);
  }
  EXPECT_LT(leftmost, -0.6f);
  EXPECT_GT(rightmost, 0.6f);

  // An origin with any infinite part is unset.
  ASSERT_EQ(BuildTouchSwing(touch, c, {1.0f, 2.0f, unset}, {0.0f, 0.0f}, &swing), 0);
  EXPECT_EQ(swing.origin.x, at.x);
  EXPECT_EQ(swing.origin.z, at.z);
  // A given origin and direction are taken as they are.
  ASSERT_EQ(BuildTouchSwing(touch, c, {1.0f, 2.0f, 3.0f}, {1.0f, 0.0f}, &swing), 0);
  EXPECT_EQ(swing.origin.x, 1.0f);
  EXPECT_EQ(swing.origin.y, 2.0f);
  EXPECT_EQ(swing.origin.z, 3.0f);
  EXPECT_EQ(swing.direction.x, 1.0f);
  EXPECT_EQ(swing.direction.y, 0.0f);
  EXPECT_EQ(BuildTouchSwing(nullptr, c, {unset, unset, unset}, {0.0f, 0.0f}, &swing), -1);
  EXPECT_EQ(BuildTouchSwing(touch, nullptr, {unset, unset, unset}, {0.0f, 0.0f}, &swing), -1);
  c->scaleOverride = -1.0f;
}

std::vector<int32_t>* g_scriptEvents = nullptr;
void RecordScriptEvent(TCharacterE*, int32_t eventId) { g_scriptEvents->push_back(eventId); }

TEST_F(SkillFamilies, AShockwaveTriggerBlastsAroundItsOwnerChargesAndRaisesEvent40) {
  std::vector<DealtArea> dealt;
  g_dealt = &dealt;
  std::vector<int32_t> events;
  g_scriptEvents = &events;
  TCharacterE::SetAreaDamageDealer(&RecordingDealer);
  // The owner services are one set for the whole program. The test keeps the installed set,
  // changes a copy and puts the first back at the end, so that later tests do not run with a
  // recorder whose vector is gone.
  const TSkillOwnerServices installed = GetSkillOwnerServices();
  TSkillOwnerServices recording = installed;
  recording.fireScriptEvent = &RecordScriptEvent;
  SetSkillOwnerServices(recording);
  TERef side;
  side.Adopt(new TSideE);
  TERef group;
  group.Adopt(new TGroupE);
  group.As<TGroupE>()->Activate(nullptr);
  group.As<TGroupE>()->SetSide(side.As<TSideE>());
  // The airborne flag is always the opposite of the friendly one, so code that mixed up the two
  // would fail in both passes.
  for (const bool friends : {true, false}) {
    TERef held;
    held.Adopt(new TCShockwaveSR);
    auto* shock = held.As<TCShockwaveSR>();
    shock->mana = 30;
    shock->damage.Set(kChannelPhysical, 9.0f);
    shock->damageRadius = 5.0f;
    // The offset is given in the owner's own frame. After the turn of 1.5707964 radians, a quarter
    // circle, the 2 ahead points along world x and the 1 stays upward, so the centre lies at the
    // owner's position plus 2, 1, 0. An offset added without the rotation would land on z instead.
    shock->offset = {0.0f, 1.0f, 2.0f};
    shock->hitFriendlies = friends;
    shock->knockbackAirborne = !friends;
    TCSkill* skill = Holder(shock, 40.0f);
    ASSERT_NE(skill, nullptr);
    TCharacterE* owner = skill->owner;
    owner->group = group;
    group.As<TGroupE>()->AddMember(owner);
    // Turned a quarter to the right: the offset's 2 m ahead point along +x.
    TKZTransform turned = owner->GetWorldTransform();
    QuaternionFromEuler(&turned.rotation, 0.0f, 1.5707964f, 0.0f);
    owner->SetWorldTransform(turned, true);
    const TEVector3 at = owner->GetWorldTransform().position;
    dealt.clear();
    events.clear();
    TSkillTriggerRecord record;
    skill->OnTrigger(record);
    ASSERT_EQ(dealt.size(), 1u);
    EXPECT_NEAR(dealt[0].sphere.centre.x, at.x + 2.0f, 1e-4f);
    EXPECT_NEAR(dealt[0].sphere.centre.y, at.y + 1.0f, 1e-4f);
    EXPECT_NEAR(dealt[0].sphere.centre.z, at.z, 1e-4f);
    EXPECT_EQ(dealt[0].sphere.radius, 5.0f);
    EXPECT_EQ(dealt[0].physical, 9.0f);
    EXPECT_EQ(dealt[0].source, owner);
    EXPECT_EQ(dealt[0].effects, &shock->effects);
    EXPECT_EQ(dealt[0].side, friends ? nullptr : side.Get()) << "friends " << friends;
    EXPECT_EQ(dealt[0].airborne, friends ? 0 : 1);
    EXPECT_EQ(owner->mana, 10.0f) << "charged once";
    EXPECT_EQ(events, std::vector<int32_t>{40});
    group.As<TGroupE>()->RemoveMember(owner);
    owner->group = nullptr;
  }
  // Without the owner's blast nothing is dealt or charged.
  TERef held;
  held.Adopt(new TCShockwaveSR);
  held.As<TCShockwaveSR>()->mana = 5;
  TCSkill* skill = Holder(held.As<TCSkillResource>(), 40.0f);
  // The skill reaches the blast through this service, so removing it leaves the trigger nothing to
  // do. The owner has 40 mana against a cost of 5; that all 40 remain shows that the charge
  // depends on the blast and not on the mana alone.
  recording.blastShockwave = nullptr;
  recording.fireScriptEvent = nullptr;  // and no event to raise
  SetSkillOwnerServices(recording);
  dealt.clear();
  TSkillTriggerRecord record;
  skill->OnTrigger(record);
  EXPECT_TRUE(dealt.empty());
  EXPECT_EQ(skill->owner->mana, 40.0f);
  EXPECT_EQ(BlastShockwave(nullptr, *held.As<TCShockwaveSR>()), -1);
  group.As<TGroupE>()->SetSide(nullptr);
  SetSkillOwnerServices(installed);
  TCharacterE::SetAreaDamageDealer(nullptr);
  g_dealt = nullptr;
  g_scriptEvents = nullptr;
}

// A shaker whose attach tracker has two points, one taken by a rider.
class SkillFamiliesShake : public SkillFamilies {
 protected:
  void SetUp() override {
    SkillFamilies::SetUp();
    shake.Adopt(new TCShakeSR);
    // Points and props are added in step, one prop for each point. The two points lie at x = 1 and
    // x = 2, both at height 2. Each list takes its own reference, so the one from new is released
    // right after adding.
    for (int32_t i = 0; i < 2; ++i) {
      auto* point = new TAttachPoint;
      point->position = {static_cast<float>(i + 1), 2.0f, 0.0f};
      tracker.points.Add(point);
      point->Release();
      auto* prop = new TATRAttachPointProp;
      tracker.props.Add(prop);
      prop->Release();
    }
    installed = GetSkillOwnerServices();
    TSkillOwnerServices recording = installed;
    recording.fireScriptEvent = &RecordScriptEvent;
    SetSkillOwnerServices(recording);
    g_scriptEvents = &events;
  }
  void TearDown() override {
    // The characters were bound to the tracker and the placement of this fixture by address. They
    // are unbound before the base class releases them, while both objects are still there.
    for (TCharacterE* c : bound) c->attachParent.Unbind();
    SetSkillOwnerServices(installed);
    g_scriptEvents = nullptr;
    SkillFamilies::TearDown();
  }
  // The kind's name is part of the test setup, not a label: a shaker of the kind "Eradicator"
  // takes another path at its start. It is set before Holder places the character. The skill comes
  // back null if it is not a shake, since a function with a result cannot use the fatal
  // assertions.
  TCShakeS* Shaker(const char* kindName) {
    kind.SetName(kindName);
    TCSkill* skill = Holder(shake.As<TCShakeSR>());
    if (!skill || !skill->IsKindOf(TCShakeS::kClassId)) return nullptr;
    EXPECT_EQ(skill->owner->attachParent.Bind(skill->owner, &tracker, &placement), 0);
    bound.push_back(skill->owner);
    return static_cast<TCShakeS*>(skill);
  }

  TAttachTrackerR tracker;
  TAttachPlacement placement;
  TERef shake;  // TCShakeSR
  TSkillOwnerServices installed;
  std::vector<int32_t> events;
  std::vector<TCharacterE*> bound;
};

TEST_F(SkillFamiliesShake, AShakeThrowsOffItsRidersAndBlocksAttachingUntilTheImmunityRunsOut) {
  shake.As<TCShakeSR>()->attachImmunity = 2.5f;
  TCShakeS* skill = Shaker("Brute");
  ASSERT_NE(skill, nullptr);
  TCharacterE* owner = skill->owner;
  TCharacterE* rider = Place(22, 20);
  // The rider has to be attached before the shake begins, because the lock taken at the start
  // turns new attachments away. The request gives a key of 0 or more when it is accepted, and the
  // second call uses that key to carry it out.
  const int32_t key = rider->attachChild.RequestAttach(0, 0, owner, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  ASSERT_TRUE(rider->attachChild.AttachRequest(key, false));
  ASSERT_EQ(owner->attachParent.attachedCount, 1);

  skill->OnActionStart();
  EXPECT_EQ(owner->attachParent.lockCount, 1) << "blocked at the start";
  EXPECT_EQ(events, std::vector<int32_t>{21});
  TSkillTriggerRecord record;
  // The trigger throws the rider off but must not lock a second time. The end of the action
  // schedules a single unlock, so a lock count of 2 would leave the owner closed to riders for
  // good.
  skill->OnTrigger(record);
  EXPECT_EQ(owner->attachParent.attachedCount, 0) << "thrown off";
  EXPECT_EQ(rider->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_EQ(owner->attachParent.lockCount, 1) << "blocked once";
  skill->OnActionEnd();
  EXPECT_EQ(events, (std::vector<int32_t>{21, 22}));
  ASSERT_EQ(owner->attachParent.delayedUnlocks.GetCount(), 1);
  // The lock outlives the action by the immunity: 2.5 seconds are 2500000 microseconds, counted
  // from the world time at the end of the shake. The unlock is due at that moment itself, which is
  // why processing with exactly this time already lifts it.
  EXPECT_EQ(owner->attachParent.delayedUnlocks.GetInfo(0)->unlockTime,
            owner->attachParent.GetWorldTime() + 2500000);
  EXPECT_FALSE(skill->blockedAttach);
  EXPECT_FALSE(skill->startEventSent);
  owner->attachParent.ProcessDelayedUnlocks(owner->attachParent.GetWorldTime() + 2500000);
  EXPECT_EQ(owner->attachParent.lockCount, 0) << "the immunity ran out";

  // An end without a start raises nothing and lifts nothing.
  events.clear();
  // The end acts on what the start recorded in blockedAttach and startEventSent. Both were cleared
  // by the previous end, so this call finds nothing to undo. Without that, an extra end would lift
  // a lock held by someone else.
  skill->OnActionEnd();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(owner->attachParent.delayedUnlocks.GetCount(), 0);

  // A pack's immunity beyond the microsecond range saturates; NaN lifts at once.
  const struct {
    // 1e30 seconds do not fit into 64 bits as microseconds, so the unlock time has to stop at
    // INT64_MAX without wrapping, even with the world time added. NaN counts as no immunity, which
    // puts the unlock at the present world time.
    float seconds;
    int64_t unlockAt;
  } immunities[] = {{1e30f, INT64_MAX}, {std::nanf(""), owner->attachParent.GetWorldTime()}};
  for (const auto& c : immunities) {
    shake.As<TCShakeSR>()->attachImmunity = c.seconds;
    skill->OnActionStart();
    skill->OnActionEnd();
    ASSERT_EQ(owner->attachParent.delayedUnlocks.GetCount(), 1) << c.seconds;
    EXPECT_EQ(owner->attachParent.delayedUnlocks.GetInfo(0)->unlockTime, c.unlockAt) << c.seconds;
    // Processing at the latest possible time carries out even the saturated unlock. That empties
    // the list again, so the next pass can expect exactly one entry.
    owner->attachParent.ProcessDelayedUnlocks(INT64_MAX);
    EXPECT_EQ(owner->attachParent.lockCount, 0);
  }
}

TEST_F(SkillFamiliesShake, TheEradicatorsShakeStartsWithTheEventAloneAndBlocksAtTheTrigger) {
  TCShakeS* skill = Shaker("Eradicator");
  ASSERT_NE(skill, nullptr);
  TCharacterE* owner = skill->owner;
  // For this kind the start raises event 21 and leaves the attach points open; the lock comes at
  // the trigger. The end still schedules an unlock, because it goes by whether a lock was taken
  // and not by where.
  skill->OnActionStart();
  EXPECT_EQ(owner->attachParent.lockCount, 0);
  EXPECT_EQ(events, std::vector<int32_t>{21});
  TSkillTriggerRecord record;
  skill->OnTrigger(record);
  EXPECT_EQ(owner->attachParent.lockCount, 1) << "blocked by the throw-off";
  skill->OnActionEnd();
  EXPECT_EQ(owner->attachParent.delayedUnlocks.GetCount(), 1);
}

// A flammable object that records the ignite notices it gets.
class NoticedFlammable : public TFlammableObjectE {
  // Gives the recorder a class id of its own with the flammable object as its base, so code that
  // looks for flammable objects still finds it.
  TE_CLASS_INFO(NoticedFlammable, TFlammableObjectE, 0x4646f7)

 public:
  // Keeps the ignite notice and does not pass it to the base class, so the object records it
  // without reacting. Other messages and null are ignored, which leaves the counts below free of
  // unrelated traffic.
  void Notify(TENotifyMessage* message) override {
    if (message && message->code == 0x70019)
      notices.push_back({message->sender, message->words[2], message->words[3]});
  }
  struct Notice {
    TEObject* sender;
    intptr_t first, second;
  };
  std::vector<Notice> notices;
};

TEST_F(SkillFamilies, PhysicalAreaTicksNoticeTheFlammableObjectsInsideThemButThePillarNever) {
  TERef near, far;
  near.Adopt(new NoticedFlammable);
  far.Adopt(new NoticedFlammable);
  const TEVector3 centre = {12.0f, 0.0f, 11.0f};
  // Puts an object into the octree directly, at a distance along x from the centre of the tick.
  // Position and bounding sphere are set together before the insertion, since a search of the tree
  // depends on where the sphere lies. With a radius of 3, the near object at 2.5 is inside; the
  // far one, 4 away and 0.1 in size, stays outside.
  auto place = [&](TERef& held, float dx) {
    auto* object = held.As<NoticedFlammable>();
    object->worldTransform.position = {centre.x + dx, centre.y, centre.z};
    object->boundingSphere = {object->worldTransform.position, 0.1f};
    world.GetEntityManager().GetEntityOctree().InsertEntity(object);
  };
  place(near, 2.5f);
  place(far, 4.0f);
  // A notice needs a physical amount and a skill that affects objects. Fire alone, 30 in the
  // second row, gives none. The pillar gives none even with 12 physical, in line with its
  // AffectsObjects being false.
  const struct {
    TCRangedAreaSR* resource;
    float physical, fire;
    bool noticed;
  } cases[] = {
      {new TCRangedAreaSR, 12.0f, 0.0f, true},
      {new TCRangedAreaSR, 0.0f, 30.0f, false},  // fire alone: no notice
      {new TCFireStormSR, 1.0f, 0.0f, true},
      {new TCFirePillarSR, 12.0f, 30.0f, false},
  };
  for (const auto& c : cases) {
    TERef held;
    held.Adopt(c.resource);
    c.resource->damage.Set(kChannelPhysical, c.physical);
    c.resource->damage.Set(kChannelFire, c.fire);
    c.resource->damageRadius = 3.0f;
    TCSkill* skill = Holder(c.resource);
    ASSERT_NE(skill, nullptr);
    // Just the near object's list is emptied for each row. The far one must stay empty through all
    // of them, so a notice that reached it in an earlier row would still be seen later.
    near.As<NoticedFlammable>()->notices.clear();
    TSkillTriggerRecord record;
    SetMoveTargetPosition(centre, &record.target);
    skill->OnTrigger(record);
    ClearMoveTarget(&record.target);
    const auto& notices = near.As<NoticedFlammable>()->notices;
    ASSERT_EQ(notices.size(), c.noticed ? 1u : 0u) << c.resource->GetDisplayName() << " " << c.physical;
    if (c.noticed) {
      EXPECT_EQ(notices[0].sender, skill->owner);
      EXPECT_EQ(notices[0].first, 75);
      EXPECT_EQ(notices[0].second, 3);
    }
    EXPECT_TRUE(far.As<NoticedFlammable>()->notices.empty()) << "outside the radius";
  }
  // The octree belongs to the fixture's world, while the two objects go away with this test. They
  // are taken out first, so that the tree does not list entities that no longer exist.
  world.GetEntityManager().GetEntityOctree().RemoveEntity(near.As<NoticedFlammable>());
  world.GetEntityManager().GetEntityOctree().RemoveEntity(far.As<NoticedFlammable>());
}

}  // namespace skillfamilytest
