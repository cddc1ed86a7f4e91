// The tower object settings of the system pack (TForgeInfoRS, "Tower
// Objects"): the forge's and the item kinds' description texts, how many
// minions an item can be imbued with, the minion cut-off and reduction, and
// the graveyard's resurrection costs.
#pragma once
#include <cstdint>

#include "base/Text/ELocalizedString.h"
#include "game/Settings/System/ResourceSettings.h"

// The graveyard's resurrection costs in life force.
class TGraveyardSettings : public TSettingsGroup {
  VT_SETTINGS_CLASS(TGraveyardSettings, TSettingsGroup, 0x460129)

 public:
  TGraveyardSettings() { InitSettingsFields(this, kFields); }

  int32_t GetBaseCost() const { return baseCost; }
  int32_t GetCostPerLevel() const { return costPerLevel; }
  // What resurrecting a minion of the level costs: per level x level + base.
  int32_t GetResurrectionCost(int32_t level) const { return costPerLevel * level + baseCost; }

  int32_t baseCost = 1;
  int32_t costPerLevel = 1;
};

class TForgeInfoRS : public TResourceSettings {
  VT_SETTINGS_CLASS(TForgeInfoRS, TResourceSettings, 0x460055)

 public:
  static constexpr int32_t kTextCount = 24;

  TForgeInfoRS();

  // Binds every text without a dictionary to the engine core's dictionary
  // manager and translates it; then the graveyard's links.
  int32_t ResolveLinks(TResourceManager* manager) override;
  // The graveyard's links.
  int32_t ReleaseLinks() override;

  // Kinds 1-3 (weapons) the weapon maximum, 4 the armour's, 5 the helmet's,
  // any other 0.
  int32_t GetMaxImbuedMinions(int32_t itemKind) const;

  TGraveyardSettings graveyard;
  int32_t weaponMaxImbued = 1000;
  int32_t armorMaxImbued = 1000;
  int32_t helmetMaxImbued = 1000;
  // In the editor's order: forge, total minions, upgrade item, forge new
  // item, forge from plans, sword, axe, mace, armour, helmet, the seven
  // damage kinds, knockback, defence, max health, max mana, minion cap, power
  // strike bonus, regeneration rate bonus.
  TELocalizedString texts[kTextCount];
  int32_t minionCutoff = 100;
  int32_t minionReduction = 10;  // percent
};

void RegisterTowerObjectSettingsClasses();
