/*
 * Builds one table of class id, base id and creator for the skill classes and uses it twice: to
 * register the classes and to list their ids. The table is made on first use and then kept, so
 * both uses see the same rows in the same order. A class added to one of the lists below therefore
 * reaches the registry and the id list together.
 */
#include "game/Characters/Catalogue/SkillClassTable.h"

#include "base/Object/EObject.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Combat/DamageCapsule.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Skills/BehaviorSkills.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Skills/Skill.h"
#include "game/Skills/SkillResources.h"

namespace {

struct SkillClassEntry {
  uint32_t classId;
  uint32_t baseClassId;
  TECreatorFn creator;
};

// Expands to one row per class in argument order, so Entries<TCSkillResource, TCSkill> gives two
// rows, the resource first. A class listed here must have both id constants and be one that
// TECreateObject can make.
template <class... Classes>
std::vector<SkillClassEntry> Entries() {
  return {SkillClassEntry{Classes::kClassId, Classes::kBaseClassId, &TECreateObject<Classes>}...};
}

const std::vector<SkillClassEntry>& Table() {
  // A local static is filled once, on the first call, even if several threads arrive together, and
  // does not depend on the order in which other globals are set up.
  static const std::vector<SkillClassEntry> table = [] {
    std::vector<SkillClassEntry> all;
    // Appends a group behind the rows already there, so the order of the add calls is the order of
    // registration.
    auto add = [&all](std::vector<SkillClassEntry> part) { all.insert(all.end(), part.begin(), part.end()); };
    // The bases and the manager (the resource list is made only embedded).
    add(Entries<TCSkillResource, TCSkill, TCSkillManager, TCSkillList>());
    // Ranged, projectile, bolts.
    add(Entries<TCRangedSR, TCRangedS, TCCustomRangedSR, TCCustomRangedS, TCProjectileSR, TCProjectileS, TCLureSR,
                TCLureS, TCCorruptSR, TCCorruptS, TCBoltSR, TCBoltS, TCAbstractMultiBoltSR, TCAbstractMultiBoltS,
                TCMultiBoltSR, TCMultiBoltS, TCTwinMultiBoltSR, TCTwinMultiBoltS>());
    // Area, heal, resurrect and the minions' data skills.
    add(Entries<TCRangedAreaSR, TCRangedAreaS, TCFireStormSR, TCFireStormS, TCFirePillarSR, TCFirePillarS, TCHealSR,
                TCHealS, TCResurrectSR, TCResurrectS, TCBlueMinionResurrectSR, TCBlueMinionResurrectS,
                TCRedChampionFlamePillarSR, TCRedChampionFlamePillarS>());
    // Global skills.
    add(Entries<TCGlobalSR, TCGlobalS, TCCriticalStrikeSR, TCCriticalStrikeS, TCSneakAttackStrikeSR,
                TCSneakAttackStrikeS, TCKnockbackSR, TCKnockbackS, TCPowerStrikeSR, TCPowerStrikeS, TCHurtReactionSR,
                TCHurtReactionS, TCDamageCapuleSR, TCDamageCapuleS, TCShakeSR, TCShakeS, TCShockwaveSR, TCShockwaveS,
                TCForceFieldSR, TCForceFieldS>());
    // Touch, consume, vacuum gun, run-and-gun.
    add(Entries<TCTouchSR, TCTouchS, TCConsumeSR, TCConsumeS, TCVacuumGunSR, TCVacuumGunS, TCRunAndGunSR,
                TCRunAndGunS>());
    // The player's toggle spells.
    add(Entries<TVorthaneToggleSR, TVorthaneToggleS, TOAbstractShieldSR, TOAbstractShieldS, TOShieldSR, TOShieldS,
                TOForceShieldSR, TOForceShieldS, TOInfernalShieldSR, TOInfernalShieldS, TOHeavenlyShieldSR,
                TOHeavenlyShieldS, TOAbstractMinionSR, TOAbstractMinionS, TODefenseMinionSR, TODefenseMinionS,
                TOBerzerkMinionSR, TOBerzerkMinionS, TOTerrorMinionSR, TOTerrorMinionS, TOHonorMinionSR,
                TOHonorMinionS, TOAbstractHoldSR, TOAbstractHoldS, TOSlowSR, TOSlowS, TOEvilPresenceSR,
                TOEvilPresenceS>());
    // The records.
    add(Entries<TCPSTargetAnticipationR, TCPSprayModeR, TCRangedSExtendedR, TCRAGSTargetingR, TCRAGSMinionSpecificR,
                TCRAGSUseRestrictionsR, TCRAGSFiringRestrictionsR, TCVGSSuctionForceR>());
    return all;
  }();
  return table;
}

}  // namespace

void RegisterCharacterSkillClasses() {
  for (const SkillClassEntry& entry : Table()) RegisterObjectClass(entry.classId, entry.baseClassId, entry.creator);
}

const std::vector<uint32_t>& GetCharacterSkillClassIds() {
  // The ids are copied once and kept, so the returned reference outlives the call. Index 0 holds
  // the id of TCSkillResource, and index 4, after the four classes of the first group, that of
  // TCRangedSR.
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> out;
    for (const SkillClassEntry& entry : Table()) out.push_back(entry.classId);
    return out;
  }();
  return ids;
}
