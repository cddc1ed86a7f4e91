/*
 * Applies what happens in play to one player's tower: currencies, minions, items, buyables, maps,
 * kills and score. Changes to the tower are made inside a WriteSection, and sections nest, since
 * methods that hold one call others that open their own. Spawning, resource lookups, messages and
 * achievements go through the world pointer, which may be null. Gold and score changes lead to
 * CheckMatchEnd, which in a multiplayer game may go on to EndMatch; the match record has its own
 * guard, held just for short blocks. Two functions at the end copy the tower to and from the saved
 * game.
 */
#include "game/Settings/Campaign/PlayerTower.h"

#include <algorithm>

#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/Records/SettingsRecords.h"

namespace {

// Brown, red, green, blue: the same order as the cost arrays below, which are walked with the same
// index.
constexpr int32_t kColours[4] = {TMinionData::kBrown, TMinionData::kRed, TMinionData::kGreen, TMinionData::kBlue};

// Adds and holds the result at 0 or above: 30 with a delta of -50 gives 0. The delta has 64 bits
// so that callers can negate any 32-bit cost without overflow.
int32_t ClampedAdd(int32_t value, int64_t delta) { return std::max(0, SaturatedAdd(value, delta)); }

bool SameItem(const TItemData& a, const TItemData& b) {
  if (a.resourceId != b.resourceId) return false;
  for (int32_t i = 0; i < 4; ++i)
    if (a.values[i] != b.values[i]) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers.

TGameplayRS* TPlayerTower::Gameplay() const { return world ? world->GetGameplaySettings() : nullptr; }

void TPlayerTower::SendImage(int32_t command, const void* data, int32_t size) {
  if (world) world->SendPlayerImageCommand(command, data, size);
}

// The flag handed to the world is true for numbers 11 and 23 and false for the others that come
// through here.
void TPlayerTower::RaiseAchievement(int32_t number) {
  if (world) world->RaiseAchievement(number, number == 11 || number == 23);
}

// Opens no section of its own; the caller must already hold one.
int32_t TPlayerTower::SetGoldLocked(int32_t value) { return tower.SetGold(value); }

void TPlayerTower::GrantMultiKillAchievement() {
  {
    // The flag is tested and set in one section, so of two callers at the same time just one goes
    // on. The world is called after the section closes, and directly, as RaiseAchievement would
    // pass false for 25.
    WriteSection section(*this);
    if (multiKillGranted) return;
    multiKillGranted = 1;
  }
  if (world) world->RaiseAchievement(25, true);
}

// ---------------------------------------------------------------------------
// Currencies and values.

void TPlayerTower::IncreaseGold(int32_t delta) {
  // Below -1.0 on the session timer the change is dropped; exactly -1.0 still counts.
  // ChangePlayerScore and EndMatch use the same limit.
  if (world && world->GetSessionTimer() < -1.0f) return;
  WriteSection section(*this);
  SetGoldLocked(ClampedAdd(tower.gold, delta));
  const bool multiplayer = world && world->IsMultiplayer();
  // Tested on the gold after the change: 49900 plus 200 reaches 50100 and awards it. A single gain
  // of 50000 or more does not, though a later smaller one does if the gold is still at 50000 or
  // above. The saved flag keeps it to one award.
  if (!multiplayer && delta < 50000 && tower.gold >= 50000 && !tower.achievement23Awarded) {
    tower.achievement23Awarded = 1;
    RaiseAchievement(23);
  }
  CheckMatchEnd();
}

void TPlayerTower::SetGold(int32_t value) {
  WriteSection section(*this);
  SetGoldLocked(value);
  CheckMatchEnd();
}

void TPlayerTower::IncreaseValue2(int32_t delta) {
  WriteSection section(*this);
  tower.value2 = ClampedAdd(tower.value2, delta);
  CheckMatchEnd();
}

void TPlayerTower::IncreaseValue3(int32_t delta) {
  WriteSection section(*this);
  tower.value3 = ClampedAdd(tower.value3, delta);
  CheckMatchEnd();
}

void TPlayerTower::AddTowerGold(int32_t amount) {
  IncreaseGold(amount);
  SendImage(kImageGoldAdded, &amount, 4);
}

void TPlayerTower::AddTowerFairyGems(int32_t amount) {
  IncreaseValue2(amount);
  SendImage(kImageFairyGemsAdded, &amount, 4);
}

void TPlayerTower::AddTowerDarkCrystals(int32_t amount) {
  IncreaseValue3(amount);
  SendImage(kImageDarkCrystalsAdded, &amount, 4);
}

void TPlayerTower::SetMaxHitPoints(float value) {
  {
    WriteSection section(*this);
    tower.maxHitPoints = std::max(0.0f, value);
  }
  // Called after the section has closed, so the new maximum is in place and this method's lock is
  // not held during the call.
  if (world) world->UpdateAvatarLife();
}

void TPlayerTower::SetMaxMana(float value) {
  WriteSection section(*this);
  tower.maxMana = std::max(0.0f, value);
}

void TPlayerTower::SetCurrentBanner(int32_t index) {
  WriteSection section(*this);
  tower.currentBanner = index;
  SendImage(kImageBoughtChanged);
}

int32_t TPlayerTower::GetCurrentBanner() {
  WriteSection section(*this);
  return tower.currentBanner;
}

void TPlayerTower::SetSpellUpgradeLevel(int32_t level, int32_t spell) {
  if (spell < 0 || spell >= TTower::kSpellCount) return;
  WriteSection section(*this);
  tower.spellUpgradeLevels[spell] = std::clamp(level, 0, TTower::kMaxSpellLevel);
}

void TPlayerTower::UpgradeSpell(int32_t spell) {
  if (spell < 0 || spell >= TTower::kSpellCount) return;
  WriteSection section(*this);
  int32_t& level = tower.spellUpgradeLevels[spell];
  // The price depends on the level before the raise, so it is fetched first; level is a reference
  // and changes below. From level 0 the cost is 0, so the first level is free. With too few
  // upgrade points neither the level nor the points change.
  const int32_t cost = level >= 1 && level <= 4 && world ? world->GetSpellUpgradeCost(spell, level) : 0;
  if (tower.spellUpgrades < cost) return;
  level = std::min(TTower::kMaxSpellLevel, level + 1);
  tower.spellUpgrades -= cost;
}

void TPlayerTower::ActivateCorruptionTitle(const char* name) {
  WriteSection section(*this);
  tower.ActivateCorruptionTitle(name, Gameplay());
}

int32_t TPlayerTower::NextNameIndex(int32_t type) {
  WriteSection section(*this);
  return tower.NextNameIndex(type, nameCounts);
}

void TPlayerTower::AwardAchievement9() {
  WriteSection section(*this);
  tower.achievement9Awarded = 1;
  RaiseAchievement(9);
}

void TPlayerTower::AwardAchievement25() {
  WriteSection section(*this);
  // A second call raises nothing, while achievements 9 and 32 are raised on each call. This flag
  // is separate from the one GrantMultiKillAchievement keeps for the same number.
  if (tower.achievement25Awarded) return;
  tower.achievement25Awarded = 1;
  RaiseAchievement(25);
}

void TPlayerTower::AwardAchievement32() {
  WriteSection section(*this);
  tower.achievement32Awarded = 1;
  RaiseAchievement(32);
}

void TPlayerTower::CountAchievement10() {
  WriteSection section(*this);
  tower.achievement10Count = SaturatedAdd(tower.achievement10Count, 1);
  // Compared with equality, so it is raised on the 50th count and not again at 51.
  if (tower.achievement10Count == 50) RaiseAchievement(10);
}

void TPlayerTower::CountAchievement11() {
  if (world && world->IsMultiplayer()) return;
  WriteSection section(*this);
  tower.achievement11Count = SaturatedAdd(tower.achievement11Count, 1);
  if (tower.achievement11Count == 50) RaiseAchievement(11);
}

void TPlayerTower::EnableSkill(const char* name, int32_t key) {
  WriteSection section(*this);
  tower.enabledSkills.Add(key, name);
  SendImage(kImageSkillEnabled, &key, 4);
}

void TPlayerTower::DisableSkill(const char* name, int32_t key) {
  WriteSection section(*this);
  if (TEnabledSkill* skill = tower.enabledSkills.Find(name, key)) tower.enabledSkills.Remove(skill);
}

// ---------------------------------------------------------------------------
// Minion roster.

void TPlayerTower::AddNewMinions(int32_t type, int32_t n) {
  {
    WriteSection section(*this);
    const int32_t colour = MinionColourIndex(type);
    // Without a world the loop does not run at all. A record that cannot be made is skipped and
    // the rest are still tried, so fewer than n may be added.
    for (int32_t i = 0; i < n && world; ++i) {
      const int32_t nameIndex = tower.NextNameIndex(type, nameCounts);
      TERef record;
      if (world->CreateMinionRecord(type, nameIndex, record) < 0 || !record.As<TMinionData>()) continue;
      AddMinionRecord(record.As<TMinionData>());
      // Counted here because AddMinionRecord does not touch the statistics; CountNewMinion does
      // the same for minions that arrive another way.
      if (colour >= 0) tower.statistics.minionsGained[colour] = SaturatedAdd(tower.statistics.minionsGained[colour], 1);
    }
  }
  if (world) world->QueuePlayerViewRefresh();
}

void TPlayerTower::AddMinionRecord(TMinionData* record) {
  if (!record) return;
  WriteSection section(*this);
  tower.minions.Add(record);
  const int32_t type = record->minionType;
  SendImage(kImageMinionAdded, &type, 4);
}

void TPlayerTower::CountNewMinion(int32_t type) {
  WriteSection section(*this);
  const int32_t colour = MinionColourIndex(type);
  if (colour >= 0) tower.statistics.minionsGained[colour] = SaturatedAdd(tower.statistics.minionsGained[colour], 1);
}

// Adds the given records themselves, not copies. Unlike AddMinionRecord it sends no message for
// them, and the gained count is not changed.
void TPlayerTower::AddMinionRecords(const TEObjectList& records) {
  WriteSection section(*this);
  for (int32_t i = 0; i < records.GetCount(); ++i) {
    TEObject* item = records.GetItem(i);
    if (item && item->IsKindOf(TMinionData::kClassId)) tower.minions.Add(static_cast<TMinionData*>(item));
  }
}

void TPlayerTower::RemoveWeakestMinions(int32_t n, int32_t type) {
  {
    WriteSection section(*this);
    tower.RemoveWeakest(n, type);
  }
  if (world) world->QueuePlayerViewRefresh();
}

int32_t TPlayerTower::StoreMinion(TEObject* minion) {
  if (!minion || !world) return -1;
  WriteSection section(*this);
  TERef record;
  record.Adopt(new TMinionData);
  const int32_t result = world->FillMinionData(minion, record.As<TMinionData>());
  if (result >= 0) tower.minions.Add(record.As<TMinionData>());
  return result;
}

int32_t TPlayerTower::StoreDeadMinion(TEObject* minion, int32_t deathKind, TEObject* killer) {
  if (!minion || !world) return -1;
  WriteSection section(*this);
  TERef record;
  record.Adopt(new TMinionData);
  auto* data = record.As<TMinionData>();
  const int32_t result = world->FillMinionData(minion, data);
  if (result < 0) return result;
  data->deathCauseId = world->GetDeathCauseId(deathKind, killer);
  tower.deadMinions.Add(data);
  return result;
}

int32_t TPlayerTower::TakeMinion(int32_t type, TERef& out) {
  // Takes the last record of the colour's group: with a range of 3 to 7, end excluded, that is
  // index 6. The record is removed even when the spawn fails, so callers that use this as payment,
  // such as ForgeItem and ReviveDeadMinion, have spent the minion either way.
  WriteSection section(*this);
  int32_t begin = 0, end = 0;
  if (tower.minions.GroupRange(type, &begin, &end) < 0 || begin >= end) return -1;
  const int32_t index = end - 1;
  TMinionData* record = tower.minions.GetMinion(index);
  if (!record) return -1;
  const int32_t result = world ? world->SpawnMinion(*record, true, out) : -1;
  tower.minions.RemoveAt(index);
  return result;
}

int32_t TPlayerTower::ExtractMinion(int32_t type, TERef& out) {
  WriteSection section(*this);
  const bool colour = MinionColourIndex(type) >= 0;
  for (;;) {
    // The argument is either a colour or, when it is no colour, a plain index into the roster. For
    // a colour the first record of the group is taken, where TakeMinion takes the last.
    int32_t index = type;
    if (colour) {
      int32_t end = 0;
      if (tower.minions.GroupRange(type, &index, &end) < 0 || index >= end) return -1;
    }
    TMinionData* record = tower.minions.GetMinion(index);
    if (!record || !world) return -1;
    const int32_t result = world->SpawnMinion(*record, true, out);
    // A record that cannot be spawned is thrown away and the next one tried. Each turn either
    // returns or shortens the list, so the loop ends.
    if (result < 0) {
      tower.minions.RemoveAt(index);
      continue;
    }
    // Lifts the minion to the tower's upgrade level and never lowers it: level 2 with upgrade 4
    // becomes 4, level 5 stays 5. The record is still read here, so it is removed afterwards.
    if (const uint8_t* upgrade = tower.UpgradeLevelOf(record->minionType)) {
      if (world->GetMinionLevel(out.Get()) < *upgrade) world->SetMinionLevel(out.Get(), *upgrade);
    }
    tower.minions.RemoveAt(index);
    return result;
  }
}

int32_t TPlayerTower::StoreCocoon(TEObject* minion) {
  // The results differ: -1 for no minion, -2 for no world or a failed fill, 0 for success.
  if (!minion) return -1;
  if (!world) return -2;
  WriteSection section(*this);
  TERef record;
  record.Adopt(new TMinionData);
  if (world->FillMinionData(minion, record.As<TMinionData>()) < 0) return -2;
  tower.cocoonedMinions.Add(record.As<TMinionData>());
  return 0;
}

void TPlayerTower::ClearCocoons() {
  WriteSection section(*this);
  tower.cocoonedMinions.SetCount(0);
  tower.cocoonedMinions.Recount();
}

int32_t TPlayerTower::RespawnStrongestCocoon(TERef& minion) {
  WriteSection section(*this);
  // The caller's reference is emptied first and set again only on success. With no cocoon left the
  // result is also 0, so the caller has to look at the reference to tell the two apart. A failed
  // spawn keeps the cocoon, unlike TakeMinion.
  minion.ReleaseRef();
  TMinionData* record = tower.cocoonedMinions.GetMinion(0);
  if (!record) return 0;
  TERef spawned;
  const int32_t result = world ? world->SpawnMinion(*record, true, spawned) : -1;
  if (result < 0) return result;
  tower.cocoonedMinions.RemoveAt(0);
  minion = spawned;
  return 0;
}

int32_t TPlayerTower::ReviveDeadMinion(int32_t index) {
  WriteSection section(*this);
  TMinionData* dead = tower.deadMinions.GetMinion(index);
  if (!dead) return -1;
  const int32_t type = dead->minionType;
  // The world's answer for the first player comes first; if it is negative, this tower's own level
  // is used, and 1 when the type has none.
  int32_t upgrade = world ? world->GetFirstPlayerUpgradeLevel(type) : -1;
  if (upgrade < 0) {
    const uint8_t* own = tower.UpgradeLevelOf(type);
    upgrade = own ? *own : 1;
  }
  int32_t base = 0, perLevel = 0;
  if (world) world->GetRevivePrice(&base, &perLevel);
  // The price is a number of minions. With base 5, 2 per level, upgrade 1 and a dead minion of
  // level 3 it is 5 + 3 * 2 = 11. Without a world both rates are 0 and the revival is free.
  const int64_t price =
      static_cast<int64_t>(base) + static_cast<int64_t>(std::max<int32_t>(upgrade, dead->level)) * perLevel;
  const int32_t available = MinionColourIndex(type) >= 0 ? tower.minions.GetKindCount(type) : tower.minions.GetCount();
  // Tested before the first minion is taken, so a price that cannot be met costs nothing. A colour
  // pays with its own kind; for another type the whole roster is counted.
  if (price > available) return -1;
  for (int64_t i = 0; i < price; ++i) {
    TERef taken;
    TakeMinion(type, taken);
  }
  return tower.ReviveFromGraveyard(index);
}

int32_t TPlayerTower::SelectBarracksMinion(int32_t type, int32_t offset) {
  WriteSection section(*this);
  // For a colour the offset counts from the start of its group: a group starting at 4 with offset
  // 2 selects 6. Otherwise the type itself is the starting index. The sum has 64 bits so it cannot
  // overflow before the range check, and a refused index leaves the old selection.
  int64_t index = 0;
  if (MinionColourIndex(type) >= 0) {
    int32_t begin = 0, end = 0;
    tower.minions.GroupRange(type, &begin, &end);
    if (begin >= end) return -1;
    index = static_cast<int64_t>(begin) + offset;
  } else {
    if (type < 0) return -1;
    index = static_cast<int64_t>(type) + offset;
  }
  if (index < 0 || index >= tower.minions.GetCount()) return -1;
  tower.selectedBarracksMinion = static_cast<int32_t>(index);
  return 0;
}

int32_t TPlayerTower::SelectGraveyardMinion(int32_t index) {
  WriteSection section(*this);
  if (index < 0 || index >= tower.deadMinions.GetCount()) return -1;
  tower.selectedGraveyardMinion = index;
  return 0;
}

void TPlayerTower::ClearTowerObjectSelection(int32_t kind) {
  WriteSection section(*this);
  // The failure reason is cleared for any kind; a kind that none of the branches names clears
  // nothing more.
  tower.towerInterfaceFailureReason = 0;
  if (kind == 5) {
    tower.selectedForgeItem = -1;
  } else if (kind >= 8 && kind <= 11) {
    tower.selectedBarracksMinion = -1;
  } else if (kind == 16) {
    tower.selectedGraveyardMinion = -1;
    tower.selectedBarracksMinion = -1;
  } else if (kind == 13) {
    ClearLocationData(tower.selectedLocation);
  }
}

void TPlayerTower::SetSelectedLocation(const TLocationData& location) {
  WriteSection section(*this);
  tower.selectedLocation.kind = location.kind;
  tower.selectedLocation.domain = location.domain;
  tower.selectedLocation.map = location.map;
  tower.selectedLocation.index = location.index;
  tower.selectedLocation.name = location.name;
}

void TPlayerTower::SetTowerInterfaceFailureReason(int32_t reason) {
  WriteSection section(*this);
  tower.towerInterfaceFailureReason = reason;
}

void TPlayerTower::ApplyMapTowerSettings(const TMapTowerSettings& map) {
  {
    WriteSection section(*this);
    tower.redMinionsAllowed = map.redAllowed;
  }
  {
    WriteSection section(*this);
    tower.greenMinionsAllowed = map.greenAllowed;
  }
  {
    WriteSection section(*this);
    tower.blueMinionsAllowed = map.blueAllowed;
  }
  {
    WriteSection section(*this);
    tower.maxMinions = std::max(0, map.maxMinions);
  }
  // The grants are stored brown, red, green, blue but added with brown last. They go through
  // AddNewMinions, so they count as minions gained.
  AddNewMinions(TMinionData::kRed, map.grants[1]);
  AddNewMinions(TMinionData::kGreen, map.grants[2]);
  AddNewMinions(TMinionData::kBlue, map.grants[3]);
  AddNewMinions(TMinionData::kBrown, map.grants[0]);
}

void TPlayerTower::SetLastLocation(const TLocationData& location) {
  WriteSection section(*this);
  tower.lastLocation.kind = location.kind;
  tower.lastLocation.domain = location.domain;
  tower.lastLocation.map = location.map;
  tower.lastLocation.name = location.name;
  tower.lastLocation.index = location.index;
}

// ---------------------------------------------------------------------------
// Items and the forge.

TItemData* TPlayerTower::FindStoredItem(const TItemData& data) const {
  // Takes no section, so the caller must hold one. Items are matched by content, id and four
  // values, and the pointer returned still belongs to the list.
  for (int32_t i = 0; i < tower.items.GetCount(); ++i) {
    TEObject* item = tower.items.GetItem(i);
    if (item && item->IsKindOf(TItemData::kClassId) && SameItem(*static_cast<TItemData*>(item), data))
      return static_cast<TItemData*>(item);
  }
  return nullptr;
}

void TPlayerTower::EquipStoredItem(const TItemData& data) {
  WriteSection section(*this);
  TItemData* record = FindStoredItem(data);
  if (!record || !world) return;
  // Keeps the record alive while the list changes, whatever the list does with its own reference.
  TERef held(record);
  TItemResourceInfo info;
  if (!world->FindItemResource(record->resourceId, &info)) return;
  // Kind 4 goes to slot 2, kind 5 to slot 3 and any other kind to slot 1.
  const int32_t slot = info.itemKind == 4 ? 2 : info.itemKind == 5 ? 3 : 1;
  TERef item;
  if (world->SpawnItem(record->resourceId, record->values, item) < 0) return;
  int32_t replacedValues[4] = {};
  int32_t replacedId = -1;
  // On true, the id and values handed back become a new stored record. The equipped one is removed
  // below, so a swap leaves the number of stored items as it was.
  if (world->EquipAvatarItem(slot, item.Get(), replacedValues, &replacedId)) {
    TERef replaced;
    replaced.Adopt(new TItemData);
    auto* stored = replaced.As<TItemData>();
    for (int32_t i = 0; i < 4; ++i) stored->values[i] = replacedValues[i];
    stored->resourceId = replacedId;
    tower.items.Add(stored);
  }
  tower.items.Remove(record);
}

void TPlayerTower::SellStoredItem(const TItemData& data) {
  WriteSection section(*this);
  TItemData* record = FindStoredItem(data);
  TItemResourceInfo info;
  if (!record || !world || !world->FindItemResource(record->resourceId, &info)) return;
  // Half the value, rounded down: an item worth 75 brings 37 gold.
  SetGoldLocked(ClampedAdd(tower.gold, info.value / 2));
  tower.items.Remove(record);
}

int32_t TPlayerTower::TakeStoredItem(const TItemData& data, TERef& item) {
  WriteSection section(*this);
  TItemData* record = FindStoredItem(data);
  if (!record || !world) return -1;
  const int32_t result = world->SpawnItem(record->resourceId, record->values, item);
  if (result >= 0) tower.items.Remove(record);
  return result;
}

void TPlayerTower::ExecuteItemCommand(int32_t action, const TItemData& data) {
  if (!world) return;
  {
    // A trial spawn: if the item cannot be made, neither action runs. The block ends before the
    // action, which releases this reference first. Actions other than 1 and 2 do nothing more.
    TERef made;
    if (world->SpawnItem(data.resourceId, data.values, made) < 0) return;
  }
  if (action == 1) EquipStoredItem(data);
  if (action == 2) SellStoredItem(data);
}

void TPlayerTower::AddForgePlan(int32_t itemId) {
  WriteSection section(*this);
  tower.forgePlans.FindOrAdd(itemId);
}

void TPlayerTower::SelectForgeItem(int32_t itemKind, int32_t browns, int32_t reds, int32_t greens, int32_t blues) {
  if (!world) return;
  WriteSection section(*this);
  const int32_t need[4] = {browns, reds, greens, blues};
  const int32_t id = world->FindForgeableItem(itemKind, need);
  if (id < 0) return;
  // The item is selected only if the tower has a plan for it; otherwise the earlier selection
  // stays.
  for (int32_t i = 0; i < tower.forgePlans.GetCount(); ++i) {
    TEObject* plan = tower.forgePlans.GetItem(i);
    if (plan && plan->IsKindOf(TForgePlan::kClassId) && static_cast<TForgePlan*>(plan)->itemId == id) {
      tower.selectedForgeItem = id;
      return;
    }
  }
}

void TPlayerTower::GetSelectedForgeItemName(TEString* out) {
  if (!out) return;
  WriteSection section(*this);
  TItemResourceInfo info;
  if (tower.selectedForgeItem >= 0 && world && world->FindItemResource(tower.selectedForgeItem, &info))
    *out = info.name ? info.name : "";
  else
    out->Clear();
}

void TPlayerTower::ForgeItem() {
  WriteSection section(*this);
  const int32_t id = tower.selectedForgeItem;
  if (id < 0) return;
  // The selection is used up before anything can fail, so a second call finds nothing to forge.
  tower.selectedForgeItem = -1;
  TItemResourceInfo info;
  if (!world || !world->FindItemResource(id, &info)) return;
  TERef item;
  // info.minions serves twice: as the item's four data values and, below, as the minions it costs.
  // With 5, 0, 0, 2 the item gets those values and 5 browns and 2 blues are taken.
  if (world->SpawnItem(id, info.minions, item) >= 0) {
    TERef record;
    record.Adopt(new TItemData);
    auto* data = record.As<TItemData>();
    for (int32_t i = 0; i < 4; ++i) data->values[i] = info.minions[i];
    data->resourceId = id;
    tower.items.Add(data);
    // The record has to be in tower.items by now, since EquipStoredItem looks it up there by
    // content and takes it out again. The local reference keeps data valid after that.
    EquipStoredItem(*data);
    SetGoldLocked(ClampedAdd(tower.gold, -static_cast<int64_t>(info.gold)));
    tower.value2 = ClampedAdd(tower.value2, -static_cast<int64_t>(info.value2));
    tower.value3 = ClampedAdd(tower.value3, -static_cast<int64_t>(info.value3));
  }
  // The minions walk to the forge and are lost to the tower.
  for (int32_t c = 0; c < 4; ++c) {
    // Stops early when a colour runs out: with 5 wanted and 3 present, 3 are taken and 3 counted
    // as lost.
    for (int32_t i = 0; i < info.minions[c] && tower.minions.GetKindCount(kColours[c]) > 0; ++i) {
      TERef minion;
      TakeMinion(kColours[c], minion);
      tower.statistics.minionsLost[c] = SaturatedAdd(tower.statistics.minionsLost[c], 1);
    }
  }
  for (int32_t i = 0; i < tower.forgePlans.GetCount(); ++i) {
    TEObject* plan = tower.forgePlans.GetItem(i);
    if (plan && plan->IsKindOf(TForgePlan::kClassId) && static_cast<TForgePlan*>(plan)->itemId == id)
      static_cast<TForgePlan*>(plan)->isNew = 0;
  }
}

// ---------------------------------------------------------------------------
// Buyables, dungeon enemies, maps.

bool TPlayerTower::GetBuyableUnlocked(const TBuyableSettings* buyable) {
  if (!buyable) return false;
  WriteSection section(*this);
  for (int32_t i = 0; i < tower.buyables.GetCount(); ++i) {
    auto* record = static_cast<TBuyableData*>(tower.buyables.GetItem(i));
    // State 0 is locked, 1 unlocked and 2 bought, so a bought buyable counts as unlocked too. One
    // without a record counts as locked.
    if (record && record->IsKindOf(TBuyableData::kClassId) && record->id == buyable->id) return record->state != 0;
  }
  return false;
}

void TPlayerTower::SetBuyableUnlocked(const TBuyableSettings* buyable, bool unlocked) {
  WriteSection section(*this);
  TBuyableData* record = tower.buyables.FindOrAdd(buyable);
  if (!record) return;
  // Locking drops any state to 0, a bought one included, while unlocking leaves 1 and 2 as they
  // are.
  if (!unlocked)
    record->state = 0;
  else if (record->state == 0)
    record->state = 1;
}

bool TPlayerTower::GetBuyableBought(const TBuyableSettings* buyable) {
  if (!buyable) return false;
  WriteSection section(*this);
  for (int32_t i = 0; i < tower.buyables.GetCount(); ++i) {
    auto* record = static_cast<TBuyableData*>(tower.buyables.GetItem(i));
    if (record && record->IsKindOf(TBuyableData::kClassId) && record->id == buyable->id) return record->state == 2;
  }
  return false;
}

void TPlayerTower::SetBuyableBought(const TBuyableSettings* buyable, bool bought) {
  WriteSection section(*this);
  TBuyableData* record = tower.buyables.FindOrAdd(buyable);
  // No change sends no message. Taking back a purchase goes from 2 to 1, so the buyable stays
  // unlocked; a locked one asked to be not bought stays at 0.
  if (!record || bought == (record->state == 2)) return;
  record->state = bought ? 2 : 1;
  SendImage(kImageBoughtChanged);
}

bool TPlayerTower::CanBuyBuyable(int32_t buyableId) {
  TGameplayRS* settings = Gameplay();
  const TBuyableSettings* buyable = settings ? settings->FindBuyableById(buyableId) : nullptr;
  if (!buyable) return false;
  WriteSection section(*this);
  bool offered = false;
  // Only state 1 is on offer, so a buyable that is already bought cannot be bought again.
  for (int32_t i = 0; i < tower.buyables.GetCount() && !offered; ++i) {
    auto* record = static_cast<TBuyableData*>(tower.buyables.GetItem(i));
    offered = record && record->IsKindOf(TBuyableData::kClassId) && record->id == buyable->id && record->state == 1;
  }
  if (!offered || tower.gold < buyable->gold || tower.value2 < buyable->value2 || tower.value3 < buyable->value3)
    return false;
  const int32_t counts[4] = {buyable->browns, buyable->reds, buyable->greens, buyable->blues};
  for (int32_t c = 0; c < 4; ++c)
    if (tower.minions.GetKindCount(kColours[c]) < counts[c]) return false;
  return true;
}

void TPlayerTower::BuyBuyable(int32_t action, int32_t buyableId) {
  TGameplayRS* settings = Gameplay();
  const TBuyableSettings* buyable = settings ? settings->FindBuyableById(buyableId) : nullptr;
  if (!buyable) return;
  WriteSection section(*this);
  // Any action but 1 is a mere selection: its script runs and nothing is paid.
  if (action != 1) {
    RunQuestScript(nullptr, buyable->onSelected);
    return;
  }
  // Just pays, with each value held at 0 or above; the tests of price and state are in
  // CanBuyBuyable. The record's state is set through SetBuyableBought, not here.
  SetGoldLocked(ClampedAdd(tower.gold, -static_cast<int64_t>(buyable->gold)));
  tower.value2 = ClampedAdd(tower.value2, -static_cast<int64_t>(buyable->value2));
  tower.value3 = ClampedAdd(tower.value3, -static_cast<int64_t>(buyable->value3));
  const int32_t counts[4] = {buyable->browns, buyable->reds, buyable->greens, buyable->blues};
  for (int32_t c = 0; c < 4; ++c) {
    for (int32_t i = 0; i < counts[c] && tower.minions.GetKindCount(kColours[c]) > 0; ++i) {
      TERef minion;
      TakeMinion(kColours[c], minion);
    }
  }
  // Runs after the payment and with the section still held, so the script meets the reduced
  // values.
  RunQuestScript(nullptr, buyable->onBought);
}

bool TPlayerTower::IsDungeonEnemyTypeEnabled(int32_t typeId) {
  WriteSection section(*this);
  for (int32_t i = 0; i < tower.dungeonEnemies.GetCount(); ++i) {
    auto* record = static_cast<TDungeonEnemyData*>(tower.dungeonEnemies.GetItem(i));
    if (record && record->IsKindOf(TDungeonEnemyData::kClassId) && record->typeId == typeId) return record->enabled;
  }
  return false;
}

bool TPlayerTower::IsDungeonEnemyTypeDefeated(int32_t typeId) {
  WriteSection section(*this);
  for (int32_t i = 0; i < tower.dungeonEnemies.GetCount(); ++i) {
    auto* record = static_cast<TDungeonEnemyData*>(tower.dungeonEnemies.GetItem(i));
    if (record && record->IsKindOf(TDungeonEnemyData::kClassId) && record->typeId == typeId) return record->defeated;
  }
  return false;
}

void TPlayerTower::SetDungeonEnemyTypeEnabled(int32_t typeId, bool enabled) {
  WriteSection section(*this);
  if (TDungeonEnemyData* record = tower.dungeonEnemies.FindOrAdd(typeId)) record->enabled = enabled ? 1 : 0;
}

void TPlayerTower::DefeatDungeonEnemyType(int32_t typeId) {
  WriteSection section(*this);
  if (TDungeonEnemyData* record = tower.dungeonEnemies.FindOrAdd(typeId)) record->defeated = 1;
}

void TPlayerTower::ExecuteDungeonEnemyCommand(int32_t action, int32_t typeId) {
  // Selecting a type runs one of its scripts; an unknown type runs nothing.
  if (action == 1 || action == 2) {
    TGameplayRS* gameplay = Gameplay();
    TESettings* type = gameplay ? gameplay->dungeonEnemies.FindById(typeId) : nullptr;
    if (!type || !type->IsKindOf(TDungeonEnemySettings::kClassId)) return;
    const auto* enemy = static_cast<const TDungeonEnemySettings*>(type);
    RunQuestScript(nullptr, action == 1 ? enemy->onSelected : enemy->onSelectedDelay);
    return;
  }
  WriteSection section(*this);
  SendImage(kImageDungeonEnemy);
}

void TPlayerTower::SetMapUnlocked(int32_t domain, int32_t map, bool unlocked) {
  WriteSection section(*this);
  // A map that has no record yet gets one, even when it is being set to locked.
  tower.FindOrAddMapStatus(domain, map, Gameplay())->unlocked = unlocked ? 1 : 0;
}

void TPlayerTower::ActivateGate(int32_t domain, int32_t map, int32_t gate) {
  WriteSection section(*this);
  tower.FindOrAddMapStatus(domain, map, Gameplay())->ActivateGate(gate);
}

void TPlayerTower::DeactivateGate(int32_t domain, int32_t map, int32_t gate) {
  WriteSection section(*this);
  TEIntList& gates = tower.FindOrAddMapStatus(domain, map, Gameplay())->activatedGates;
  // Searches again after each removal, so repeated entries all go: 3, 5, 3 without gate 3 leaves
  // 5.
  for (int32_t i = gates.IndexOf(gate); i >= 0; i = gates.IndexOf(gate)) gates.RemoveAt(i);
}

// ---------------------------------------------------------------------------
// Kills, deaths and score.

int32_t TPlayerTower::GetKillCount(const char* name) {
  WriteSection section(*this);
  return tower.statistics.kills.GetKillCount(name);
}

void TPlayerTower::RecordKill(const char* creatureName, int32_t typeId, int32_t resourceScore,
                              int32_t appearanceScore) {
  WriteSection section(*this);
  tower.statistics.kills.AddKill(creatureName, typeId);
  int32_t& score = tower.statistics.playerScore;
  // The two scores are added in 64 bits first, so their sum cannot overflow; a negative sum takes
  // the score down to 0 at the lowest.
  score = ClampedAdd(score, static_cast<int64_t>(resourceScore) + appearanceScore);
  CheckMatchEnd();
}

void TPlayerTower::OnAvatarDied(bool noScoreLoss) {
  {
    WriteSection section(*this);
    TGameStatistics& statistics = tower.statistics;
    if (!noScoreLoss) statistics.playerScore = ClampedAdd(statistics.playerScore, -kAvatarDeathScoreLoss);
    statistics.deaths = SaturatedAdd(statistics.deaths, 1);
  }
  if (!world || !world->IsMultiplayer()) return;
  {
    // The guard has to be gone before EndMatch, which takes it again for the end time, and it is
    // not re-entrant. Other modes leave here, so a death ends a match only in modes 1 and 4.
    const TMatchRecord::Guard guard;
    TMatchRecord& match = TMatchRecord::Get();
    if (match.mode != 1 && match.mode != 4) return;
    match.decidingPlayer = playerNumber;
  }
  EndMatch();
}

void TPlayerTower::ChangePlayerScore(int32_t delta) {
  if (world && world->GetSessionTimer() < -1.0f) return;
  WriteSection section(*this);
  tower.statistics.playerScore = ClampedAdd(tower.statistics.playerScore, delta);
  CheckMatchEnd();
}

void TPlayerTower::ChangePlayerTowerObjectCounter(int32_t delta) {
  WriteSection section(*this);
  // Not held at 0, unlike gold and score, so this counter can go negative.
  tower.statistics.playerTowerObjectCounter = SaturatedAdd(tower.statistics.playerTowerObjectCounter, delta);
  CheckMatchEnd();
}

void TPlayerTower::RecordMinionLost(int32_t type) {
  const int32_t colour = MinionColourIndex(type);
  if (colour < 0) return;
  WriteSection section(*this);
  tower.statistics.minionsLost[colour] = SaturatedAdd(tower.statistics.minionsLost[colour], 1);
}

void TPlayerTower::CheckMatchEnd() {
  if (!world || !world->IsMultiplayer()) return;
  int32_t mode, scoreLimit;
  {
    // Mode and limit are copied out so that the guard is released before the section is taken and
    // before EndMatch asks for the guard itself.
    const TMatchRecord::Guard guard;
    mode = TMatchRecord::Get().mode;
    scoreLimit = TMatchRecord::Get().scoreLimit;
  }
  if (scoreLimit <= 0) return;
  WriteSection section(*this);
  // Reaching the limit is enough: with a limit of 1000 in mode 2 the match ends at 1000 gold. Mode
  // 3 looks at the score; modes 1 and 4 end through OnAvatarDied.
  if ((mode == 2 && tower.gold >= scoreLimit) || (mode == 3 && tower.statistics.playerScore >= scoreLimit))
    EndMatch();
}

void TPlayerTower::EndMatch() {
  if (!world) return;
  world->CountMatchEndOnAvatars();
  const float timer = world->GetSessionTimer();
  if (timer < -1.0f) return;
  {
    const TMatchRecord::Guard guard;
    // Written before the command is posted, so whoever handles the command finds the end time in
    // place.
    TMatchRecord::Get().endTime = timer;
  }
  world->PostNetworkThreadCommand(kNetworkEndMatch, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Exchanges with the saved game.

void StorePlayerIntoGame(TPlayerTower& player, TGame& game, ICampaignWorld* world, const TPlayerStoreArgs& args) {
  // The read lock is taken and given back by hand and spans the whole store. A return added in
  // between would have to call EndRead too, or the lock would stay held.
  player.GetLock().BeginRead();
  // Microseconds to seconds: 90000000 adds 90. The sum is made in double and narrowed to float at
  // the end.
  game.playTime = static_cast<float>(game.playTime + static_cast<double>(args.elapsedMicroseconds) * 0.000001);
  game.tower.CopyFrom(player.tower);
  game.savedMode26 = args.savedMode;
  if (args.minimapData) game.StoreMinimapData(*args.minimapData);
  // The records of the last store go first, so storing twice does not double the travelling
  // minions. With no list given, the game ends up with none.
  game.travellingMinions.SetCount(0);
  game.travellingMinions.Recount();
  for (int32_t i = 0; args.travellingMinions && i < args.travellingMinions->GetCount(); ++i)
    game.AddTravellingMinion(world, args.travellingMinions->GetItem(i));
  // Without avatar data the game keeps what it had stored before.
  if (args.avatar) {
    game.avatarData.hitPoints = args.avatar->hitPoints;
    game.avatarData.mana = args.avatar->mana;
    game.avatarData.shield = args.avatar->shield;
    game.avatarData.weapon = args.avatar->weapon;
    game.avatarData.armour = args.avatar->armour;
    game.avatarData.helmet = args.avatar->helmet;
    game.avatarData.armourSet = args.avatar->armourSet;
    // The items' data values go along with their ids (forge items keep them).
    for (int32_t slot = 0; slot < 4; ++slot)
      for (int32_t i = 0; i < 4; ++i) game.avatarData.itemValues[slot][i] = args.avatar->itemValues[slot][i];
    game.avatarData.items.Copy(args.avatar->items);
  }
  player.EndRead();
}

void HandGameToPlayer(const TGame& game, TPlayerTower& player, const TLocationData& location,
                      TEObjectList* minimapOut) {
  {
    // The section covers just the copy of the tower. The minimap entries are collected after it
    // from the game, which this player's lock does not cover; they are the game's own objects, and
    // a null list is accepted.
    TPlayerTower::WriteSection section(player);
    player.tower.CopyFrom(game.tower);
  }
  game.CollectMinimapData(location, minimapOut);
}
