/*
 * Describes the minion settings as tables of rows, where a row ties a member to its property name,
 * id, starting value and clamp. The table macros turn kFieldRows into the kFields that the
 * constructors hand to InitSettingsFields, so the starting values are kept here and not in the
 * header's zero initialisers. Nested groups such as drowning and stealth have tables of their own
 * and appear in the minion table as object rows. The stealth group also brings its two delays back
 * into order after one of them is set.
 */
#include "game/Settings/System/MinionSettings.h"

namespace {

// A number without a declared default: absent reads 0 whatever the start.
#define VT_ROW_INT0(Class, member, name, id, start, clamp)                                                      \
  SettingRow(name, "", kPropertyTypeInt, id, TSettingsFieldKind::Int, 4, false, 0, start, clamp, \
             VT_SETTING_AT(Class, member))
// The member has to be a uint8_t, because the row gives a size of one byte although the property
// itself is a plain integer. The clamp must therefore keep values within a byte. There is no start
// argument: these members begin at 0.
#define VT_ROW_BYTE0(Class, member, name, id, clamp)                                                             \
  SettingRow(name, "", kPropertyTypeInt, id, TSettingsFieldKind::Byte, 1, false, 0, 0, clamp, \
             VT_SETTING_AT(Class, member))
// Float counterpart of the integer row above. With a start of 2, as for the sustain time, a new
// object holds 2 but an archive without the id reads 0.
#define VT_ROW_FLOAT0(Class, member, name, id, start, clamp)                                                    \
  SettingRow(name, "", kPropertyTypeFloat, id, TSettingsFieldKind::FloatNoDefault, 4, false, 0, start, clamp, \
             VT_SETTING_AT(Class, member))
// An embedded group has no start value or clamp in its row; those come from the group's own table
// when its constructor runs.
#define VT_ROW_GROUP(Class, member, name, id) VT_SETTING_OBJECT(Class, member, name, "", kPropertyTypeObject, id)

}  // namespace

// --- Groups -------------------------------------------------------------------------------

const TSettingsField TMinionMoraleLink::kFieldRows[] = {
    VT_ROW_INT0(TMinionMoraleLink, requiredPoints, "Required Points (>=0)", 20, 0, AtLeast(0)),
    VT_ROW_BYTE0(TMinionMoraleLink, moveSpeedBonus, "Move Speed Bonus (%)", 21, BytePercent()),
    VT_ROW_BYTE0(TMinionMoraleLink, attackSpeedBonus, "Attack Speed Bonus (%)", 22, BytePercent()),
    VT_SETTING_INT(TMinionMoraleLink, damageBonus, "Damage Bonus (>=0)", "", 23, 0, AtLeast(0)),
};
VT_SETTINGS_TABLE(TMinionMoraleLink);

const TSettingsField TMinionDrownRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TMinionDrownRS, damageFraction, "Damage Pcnt [0..1]", "", 20, 0.2, NoClamp()),
    VT_SETTING_FLOAT(TMinionDrownRS, damageInterval, "Damage Interval [sec]", "", 21, 0.5, NoClamp()),
    VT_SETTING_FLOAT(TMinionDrownRS, moveSpeed, "Move Speed [m/sec]", "", 22, 1, NoClamp()),
    VT_SETTING_FLOAT(TMinionDrownRS, holdTime, "Hold Time [sec]", "", 23, 1, NoClamp()),
};
VT_SETTINGS_TABLE(TMinionDrownRS);

// Level n sits at index n - 1 in both arrays, so they must stay parallel: the starting values 10,
// 20 and 40 go with brownResistMods[0], [1] and [2]. The resist ids start at 29 and do not
// continue from 22.
const TSettingsField TChampionRS::kFieldRows[] = {
    VT_SETTING_INT(TChampionRS, levelMinions[0], "Level 1", "", 20, 10, NoClamp()),
    VT_SETTING_INT(TChampionRS, levelMinions[1], "Level 2", "", 21, 20, NoClamp()),
    VT_SETTING_INT(TChampionRS, levelMinions[2], "Level 3", "", 22, 40, NoClamp()),
    VT_ROW_GROUP(TChampionRS, brownResistMods[0], "Brown Resist Mod Level 1", 29),
    VT_ROW_GROUP(TChampionRS, brownResistMods[1], "Brown Resist Mod Level 2", 30),
    VT_ROW_GROUP(TChampionRS, brownResistMods[2], "Brown Resist Mod Level 3", 31),
};
VT_SETTINGS_TABLE(TChampionRS);

// Row positions matter here: OnSettingSet knows the two delays as rows 3 and 4, counted from 0. A
// row inserted above them, or a swap, needs the same change there.
const TSettingsField TMinionStealthRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TMinionStealthRS, friendlyAlpha, "Alpha for Friendly Observers [0.0 .. 1.0]", "", 20, 0.2,
                     Between(0, 1)),
    VT_SETTING_FLOAT(TMinionStealthRS, neutralAlpha, "Alpha for Neutral Observers [0.0 .. 1.0]", "", 21, 0.2,
                     Between(0, 1)),
    VT_SETTING_FLOAT(TMinionStealthRS, hostileAlpha, "Alpha for Hostile Observers [0.0 .. 1.0]", "", 22, 0,
                     Between(0, 1)),
    VT_SETTING_FLOAT(TMinionStealthRS, minDelay, "Going Into Stealth Min. Delay (> 0.0) (s)", "", 23, 2, AtLeast(0)),
    VT_SETTING_FLOAT(TMinionStealthRS, maxDelay, "Going Into Stealth Max. Delay (> 0.0) (s)", "", 24, 2.3,
                     AtLeast(0)),
};
VT_SETTINGS_TABLE(TMinionStealthRS);

// Keeps minDelay <= maxDelay by moving the other delay, so the value just set wins. It compares
// the members themselves, so the new value must already be stored when this runs.
void TMinionStealthRS::OnSettingSet(int32_t row) {
  // From 2 and 2.3, setting the minimum to 3 raises the maximum to 3.
  if (row == 3 && maxDelay < minDelay) maxDelay = minDelay;
  // From 2 and 2.3, setting the maximum to 1 lowers the minimum to 1.
  if (row == 4 && minDelay > maxDelay) minDelay = maxDelay;
}

const TSettingsField TGreenMinionSpecialsRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TGreenMinionSpecialsRS, omniscientSphereReduction,
                     "Omniscient Sphere Detection Reduction [0.0 .. 1.0]", "", 40, 1, Between(0, 1)),
};
VT_SETTINGS_TABLE(TGreenMinionSpecialsRS);

// --- Minion settings -----------------------------------------------------------------------

#define VT_ROW_MORALE(n) VT_ROW_GROUP(TMinionRS, moraleLevels[n - 1], "Morale Level " #n, 34 + n)
// Levels count from 1 and the array from 0: level 1 is stealthLevels[0] with id 70, level 10 is
// stealthLevels[9] with id 79, just below the 80 of the next row. The two-digit text is a separate
// argument because 08 and 09 are not valid integer literals. The morale rows work alike, with ids
// 35 to 43.
#define VT_ROW_STEALTH(n, text) VT_ROW_GROUP(TMinionRS, stealthLevels[n - 1], "Minion Stealth Level #" text, 69 + n)

// The row order differs from the id order: 64 stands before 63, 88 before 66, and 55 and 56 come
// last. A new row needs an id that no other row here uses, including those the morale and stealth
// macros compute. Rows without a declared default start differently from how they read when
// absent: maxMoralePoints is 1200 in a new object but 0 from an archive that lacks id 44.
const TSettingsField TMinionRS::kFieldRows[] = {
    VT_SETTING_INT(TMinionRS, respawnRange, "Minion Respawn Range", "", 33, 48, NoClamp()),
    VT_SETTING_FLOAT(TMinionRS, carrySpeed, "Minion Carry Speed", "", 34, 1, NoClamp()),
    VT_ROW_MORALE(1), VT_ROW_MORALE(2), VT_ROW_MORALE(3), VT_ROW_MORALE(4), VT_ROW_MORALE(5),
    VT_ROW_MORALE(6), VT_ROW_MORALE(7), VT_ROW_MORALE(8), VT_ROW_MORALE(9),
    VT_ROW_INT0(TMinionRS, maxMoralePoints, "Max Morale Points", 44, 1200, AtLeast(0)),
    VT_ROW_FLOAT0(TMinionRS, sustainMoraleTime, "Sustain Morale Time (>=0.0 Sec)", 45, 2, AtLeast(0)),
    VT_ROW_INT0(TMinionRS, moraleReductionAtMinionDeath, "Morale Reduction at Minion Death", 46, 1, AtLeast(0)),
    VT_ROW_INT0(TMinionRS, moraleReductionAtAvatarDown, "Morale Reduction at Avatar Down", 47, 1, AtLeast(0)),
    VT_ROW_FLOAT0(TMinionRS, moraleMultiplierAtDismemberment, "Morale Multiplier at Enemy Dismemberment", 48, 2,
                  NoClamp()),
    VT_ROW_FLOAT0(TMinionRS, moraleMultiplierAtCollapse, "Morale Multiplier at Enemy Collapse", 49, 3, NoClamp()),
    VT_SETTING_INT(TMinionRS, moraleIncreaseAtBeverage, "Morale Increase at Beverage", "", 50, 0, AtLeast(0)),
    VT_SETTING_LIST(TMinionRS, targetPriorities, "Target Priorities", "", 51),
    VT_SETTING_FLOAT(TMinionRS, searchDistance, "Minion Search Dist (>=0.0)", "", 54, 4, AtLeast(0)),
    VT_SETTING_FLOAT(TMinionRS, searchRadiusMin, "Minion Search Radius Min (0.0-40.0m)", "", 58, 5, Between(0, 40)),
    VT_SETTING_FLOAT(TMinionRS, searchRadiusMax, "Minion Search Radius Max (0.0-40.0m)", "", 59, 20, Between(0, 40)),
    VT_SETTING_BOOL(TMinionRS, redAllowed, "Red Minions Allowed (Default)", "", 62, 0),
    VT_SETTING_BOOL(TMinionRS, greenAllowed, "Green Minions Allowed (Default)", "", 64, 0),
    VT_SETTING_BOOL(TMinionRS, blueAllowed, "Blue Minions Allowed (Default)", "", 63, 0),
    VT_ROW_GROUP(TMinionRS, drown, "Drown Settings", 65),
    VT_ROW_GROUP(TMinionRS, champion, "Champion Settings", 88),
    VT_SETTING_FLOAT(TMinionRS, attackTaskSpawnRadius[0], "Brown Minion Attack Task Spawn Radius (>= 0.0) (m)", "",
                     66, 0, AtLeast(0)),
    VT_SETTING_FLOAT(TMinionRS, attackTaskSpawnRadius[1], "Red Minion Attack Task Spawn Radius (>= 0.0) (m)", "", 67,
                     7.5, AtLeast(0)),
    VT_SETTING_FLOAT(TMinionRS, attackTaskSpawnRadius[2], "Green Minion Attack Task Spawn Radius (>= 0.0) (m)", "",
                     68, 4, AtLeast(0)),
    VT_SETTING_FLOAT(TMinionRS, attackTaskSpawnRadius[3], "Blue Minion Attack Task Spawn Radius (>= 0.0) (m)", "", 69,
                     0, AtLeast(0)),
    VT_ROW_STEALTH(1, "01"), VT_ROW_STEALTH(2, "02"), VT_ROW_STEALTH(3, "03"), VT_ROW_STEALTH(4, "04"),
    VT_ROW_STEALTH(5, "05"), VT_ROW_STEALTH(6, "06"), VT_ROW_STEALTH(7, "07"), VT_ROW_STEALTH(8, "08"),
    VT_ROW_STEALTH(9, "09"), VT_ROW_STEALTH(10, "10"),
    VT_SETTING_FLOAT(TMinionRS, followFailGuardTime, "Follow Fail Guard Time", "", 80, 10, NoClamp()),
    VT_ROW_GROUP(TMinionRS, physics, "Physics Properties", 86),
    VT_SETTING_FLOAT(TMinionRS, magnetRadius, "Minion Magnet Radius", "", 87, 10, NoClamp()),
    VT_SETTING_FLOAT(TMinionRS, surroundSlotSpacing, "Surround Slot Spacing", "", 89, 0.7, NoClamp()),
    VT_SETTING_FLOAT(TMinionRS, surroundQueueSlotSpacing, "Surround Queue Slot Spacing", "", 90, 0.7, NoClamp()),
    VT_ROW_GROUP(TMinionRS, greenSpecials, "Green Minion Specials", 91),
    SettingRow("Blue Minion OnDeath killer effects", "", TMinionRS::kPropertyTypeEffectList, 92,
               TSettingsFieldKind::List, 0, false, 0, 0, NoClamp(), VT_SETTING_AT(TMinionRS, blueKillerEffects)),
    VT_SETTING_BOOL(TMinionRS, bluesBlinkInMixedSweepGroup, "Blues Blink In Mixed Sweep Group", "", 93, 0),
    // Saved without a property.
    VT_SETTING_FLOAT(TMinionRS, savedValue55, nullptr, "", 55, 0.15, NoClamp()),
    VT_SETTING_FLOAT(TMinionRS, savedValue56, nullptr, "", 56, 0.15, NoClamp()),
};
// The by-id form goes with a table whose rows are not listed in ascending id order.
VT_SETTINGS_TABLE_BY_ID(TMinionRS);

// The embedded groups are built before this body runs, so their own tables have already been
// applied to them.
TMinionRS::TMinionRS() {
  SetDisplayName("Minion");
  InitSettingsFields(this, kFields);
}

// The class of the physics member, TMinionPhysicsR, is not registered here but in
// RegisterPhysicsSettingsClasses.
void RegisterMinionSettingsClasses() {
  RegisterObjectClass<TMinionMoraleLink>();
  RegisterObjectClass<TMinionDrownRS>();
  RegisterObjectClass<TChampionRS>();
  RegisterObjectClass<TMinionStealthRS>();
  RegisterObjectClass<TGreenMinionSpecialsRS>();
  RegisterObjectClass<TMinionRS>();
}

#undef VT_ROW_INT0
#undef VT_ROW_BYTE0
#undef VT_ROW_FLOAT0
#undef VT_ROW_GROUP
#undef VT_ROW_MORALE
#undef VT_ROW_STEALTH
