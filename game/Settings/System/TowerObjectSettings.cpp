/*
 * Keeps the tower settings: the graveyard's costs, the imbue limits and 24 localised texts. Two
 * row tables drive both classes, and the graveyard is an embedded group that appears as a single
 * row of the outer table. Resolving gives the texts a dictionary and translates them, then passes
 * on to the graveyard; releasing concerns the graveyard alone.
 */
#include "game/Settings/System/TowerObjectSettings.h"

#include "kz/Core/KZLanguageLoad.h"

// With both defaults at 1, resurrecting a minion of level 3 costs 1 * 3 + 1 = 4.
const TSettingsField TGraveyardSettings::kFieldRows[] = {
    VT_SETTING_INT(TGraveyardSettings, baseCost, "Cost (Base)", "", 21, 1, NoClamp()),
    VT_SETTING_INT(TGraveyardSettings, costPerLevel, "Cost (per Level)", "", 22, 1, NoClamp()),
};
VT_SETTINGS_TABLE(TGraveyardSettings);

#define VT_FORGE_TEXT(n, name, id) \
  VT_SETTING_OBJECT(TForgeInfoRS, texts[n], name, "", kPropertyTypeLocalizedText, id)

const TSettingsField TForgeInfoRS::kFieldRows[] = {
    VT_SETTING_OBJECT(TForgeInfoRS, graveyard, "Graveyard", "", kPropertyTypeObject, 115),
    VT_SETTING_INT(TForgeInfoRS, weaponMaxImbued, "Weapon Max Imbued Minions", "", 112, 1000, NoClamp()),
    VT_SETTING_INT(TForgeInfoRS, armorMaxImbued, "Armor Max Imbued Minions", "", 113, 1000, NoClamp()),
    VT_SETTING_INT(TForgeInfoRS, helmetMaxImbued, "Helmet Max Imbued Minions", "", 114, 1000, NoClamp()),
    VT_FORGE_TEXT(0, "Forge Description", 73),
    VT_FORGE_TEXT(1, "Total Minions Description", 106),
    VT_FORGE_TEXT(2, "Upgrade Item Description", 71),
    VT_FORGE_TEXT(3, "Forge New Item Description", 72),
    VT_FORGE_TEXT(4, "Forge from Plans Description", 109),
    VT_FORGE_TEXT(5, "Sword Description", 74),
    VT_FORGE_TEXT(6, "Axe Description", 75),
    VT_FORGE_TEXT(7, "Mace Description", 76),
    VT_FORGE_TEXT(8, "Armor Description", 77),
    VT_FORGE_TEXT(9, "Helmet Description", 78),
    VT_FORGE_TEXT(10, "PhysicalDamage Description", 85),
    VT_FORGE_TEXT(11, "FireDamage Description", 86),
    VT_FORGE_TEXT(12, "ColdDamage Description", 87),
    VT_FORGE_TEXT(13, "LightningDamage Description", 88),
    VT_FORGE_TEXT(14, "ExplosiveDamage Description", 89),
    VT_FORGE_TEXT(15, "MagicDamage Description", 90),
    VT_FORGE_TEXT(16, "PoisonDamage Description", 91),
    VT_FORGE_TEXT(17, "Knockback Description", 92),
    VT_FORGE_TEXT(18, "Defence Description", 93),
    VT_FORGE_TEXT(19, "MaxHealth Description", 94),
    VT_FORGE_TEXT(20, "MaxMana Description", 95),
    VT_FORGE_TEXT(21, "MinionCap Description", 96),
    VT_FORGE_TEXT(22, "Power Strike Bonus Description", 110),
    VT_FORGE_TEXT(23, "Regen Rate Bonus Description", 111),
    VT_SETTING_INT(TForgeInfoRS, minionCutoff, "Minion Cuttoff (>0)", "", 107, 100, AtLeast(0)),
    VT_SETTING_INT(TForgeInfoRS, minionReduction, "Minion Reduction (%)", "", 108, 10, Between(0, 100)),
};
// By id, the archive starts with the text at position 2 (id 71) and ends with the graveyard (id
// 115), which comes first in the editor.
VT_SETTINGS_TABLE_BY_ID(TForgeInfoRS);

TForgeInfoRS::TForgeInfoRS() {
  SetDisplayName("Tower Objects");
  InitSettingsFields(this, kFields);
}

int32_t TForgeInfoRS::ResolveLinks(TResourceManager* manager) {
  for (TELocalizedString& text : texts) {
    // A dictionary manager set earlier is kept; the core one only fills a gap. This must precede
    // Translate, which then has a dictionary to work with.
    if (!text.GetManager()) text.SetManager(GetCoreDictionaryManager());
    text.Translate();
  }
  // The resource manager is needed only here; the texts do not use it.
  graveyard.ResolveLinks(manager);
  return 0;
}

// The texts keep their dictionary manager, so a later resolve skips the binding but translates
// them again.
int32_t TForgeInfoRS::ReleaseLinks() {
  graveyard.ReleaseLinks();
  return 0;
}

int32_t TForgeInfoRS::GetMaxImbuedMinions(int32_t itemKind) const {
  switch (itemKind) {
    case 1:
    case 2:
    case 3:
      return weaponMaxImbued;
    case 4:
      return armorMaxImbued;
    case 5:
      return helmetMaxImbued;
    // An unknown kind gives 0, which a caller cannot tell from a limit that was set to 0.
    default:
      return 0;
  }
}

void RegisterTowerObjectSettingsClasses() {
  RegisterObjectClass<TGraveyardSettings>();
  RegisterObjectClass<TForgeInfoRS>();
}

#undef VT_FORGE_TEXT
