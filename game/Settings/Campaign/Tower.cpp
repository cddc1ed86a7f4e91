/*
 * Resets, archives, copies and queries the campaign state of one player. The same members pass
 * through Reset, SerializeFields and CopyFrom, so a new member has to be considered in each of the
 * three. The record lists hold general objects, so the map, buyable and item queries check the
 * class with IsKindOf before they cast. Settings and the world are handed in by the caller and
 * joined to the stored records by id or index at the time of the query, so a query that needs
 * settings passes over a record whose settings are not found. Gold and corruption points are
 * changed together with their counters in the statistics, which is why SetGold and
 * ActivateCorruptionTitle do more than assign.
 */
#include "game/Settings/Campaign/Tower.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/Records/SettingsRecords.h"

namespace {

void TowerEmptyList(TEObjectList& list) {
  list.SetCount(0);
  list.SetCapacity(0);
}

// The list carries a count for each colour beside its entries, and emptying the entries alone
// would leave those counts at their former values.
void EmptyRoster(TMinionDataList& list) {
  TowerEmptyList(list);
  for (int32_t& count : list.counts) count = 0;
}

// Colour rank for the roster order: brown first, no colour last.
int32_t RosterRank(const TEObject* item) {
  // Rank 4 lies just past the colour ranks 0 to 3. Null entries, objects of another class and
  // minions without a known colour share it and end up behind every coloured minion.
  if (!item || !item->IsKindOf(TMinionData::kClassId)) return 4;
  const int32_t colour = MinionColourIndex(static_cast<const TMinionData*>(item)->minionType);
  return colour >= 0 ? colour : 4;
}

// Sorts the roster by colour weight, then strength, larger first (the
// weight and strength compared apart, so no strength crosses a colour).
void SortRoster(TMinionDataList& list) {
  // The references keep the records alive while the list is emptied and filled again below.
  std::vector<TERef> items;
  for (int32_t i = 0; i < list.GetCount(); ++i) items.emplace_back(list.GetItem(i));
  // Roster entries brown 80, red 300, brown 120 come out as brown 120, brown 80, red 300. The
  // stable sort leaves minions of equal colour and strength in the order they had.
  std::stable_sort(items.begin(), items.end(), [](const TERef& a, const TERef& b) {
    const int32_t ra = RosterRank(a.Get()), rb = RosterRank(b.Get());
    if (ra != rb) return ra < rb;
    // Entries of rank 4 need not be minions at all, so the casts below must not be reached for
    // them. Answering false both ways makes them equal and keeps their order.
    if (ra == 4) return false;
    return a.As<TMinionData>()->strength > b.As<TMinionData>()->strength;
  });
  TowerEmptyList(list);
  // The qualified call takes the base list's Add. The colour counts are stale from the emptying
  // onwards and are put right once by Recount after the loop.
  for (TERef& item : items) list.TEObjectList::Add(item.Get());
  list.Recount();
}

// The source is passed through a const_cast because CopyObject takes both objects by plain
// pointer.
void CopyInto(TEObject& target, const TEObject& source) { CopyObject(&target, const_cast<TEObject*>(&source)); }

// Null settings count as a missing domain, so a caller has a single pointer to test.
TDomainSettings* DomainOf(const TGameplayRS* settings, int32_t domain) {
  return settings ? settings->GetDomainSettings(domain) : nullptr;
}

// A stored maximum (hit points, mana) is never below 0; one that is no
// finite number reads as 0.
float StoredMaximum(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

}  // namespace

void ClearLocationData(TLocationData& location) {
  location.kind = location.domain = location.map = 0;
  location.name.Clear();
  location.index = -1;
}

// One routine serves both directions, and the last argument of each call is the field's id. Saved
// towers are matched by these ids, so giving an id to another field would misread them. The order
// of the calls matters as well: the roster, field 23, has to be in place before the sorted marker,
// field 88, is evaluated.
void TTower::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const bool reading = IsReadingStorage(stream);
  stream->SerializeEmbedded(&variables, this, 20);
  stream->SerializeEmbedded(&statistics, this, 21);
  stream->SerializeEmbedded(&minions, this, 23);
  stream->SerializeEmbedded(&items, this, 24);
  stream->SerializeEmbedded(&bonuses, this, 25);
  stream->SerializeEmbedded(&quests, this, 26);
  stream->SerializeIntDefault(savedInt27, 0, 27);
  stream->SerializeIntDefault(maxMinions, 20, 28);
  stream->SerializeIntDefault(gold, 0, 29);
  stream->SerializeIntDefault(savedInt30, 0, 30);
  stream->SerializeIntDefault(savedInt31, 0, 31);
  stream->SerializeEmbedded(&savedIntList32, this, 32);
  stream->SerializeIntDefault(reputation, 0, 33);
  stream->SerializeByteDefault(redMinionsAllowed, 0, 34);
  stream->SerializeByteDefault(greenMinionsAllowed, 0, 35);
  stream->SerializeByteDefault(blueMinionsAllowed, 0, 36);
  stream->SerializeByteDefault(towerRoomsOpen, 0, 37);
  stream->SerializeByteDefault(teleportationGateEnabled, 0, 38);
  stream->SerializeByteDefault(dungeonLocked, 1, 39);
  stream->SerializeByteDefault(goodMistressJoined, 0, 40);
  stream->SerializeByteDefault(darkMistressJoined, 0, 41);
  // The two loops take the ids 42 to 45 and 46 to 49, so a fifth entry in the first would collide
  // with the second.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeByteDefault(magicObjectCounts[i], 0, 42 + i);
  for (int32_t i = 0; i < 4; ++i) stream->SerializeByteDefault(minionsUpgraded[i], 0, 46 + i);
  stream->SerializeByteDefault(duriumUpgraded, 0, 51);
  stream->SerializeByteDefault(arcaniumUpgraded, 0, 52);
  stream->SerializeEmbedded(&mapStatuses, this, 53);
  // Written twice; a reader takes 33, then 54 when present.
  if (reading)
    SerializeIntKeep(stream, reputation, reputation, 54);
  else
    stream->SerializeIntDefault(reputation, 0, 54);
  stream->SerializeFloatDefault(maxHitPoints, 0.0f, 55);
  stream->SerializeFloatDefault(maxMana, 0.0f, 56);
  // The check runs on reading alone: a NaN, an infinity or a negative number from an archive
  // becomes 0 before other code can use it, while writing leaves the members as they are.
  if (reading) {
    maxHitPoints = StoredMaximum(maxHitPoints);
    maxMana = StoredMaximum(maxMana);
  }
  stream->SerializeEmbedded(&buyables, this, 75);
  stream->SerializeIntDefault(currentBanner, -1, 76);
  stream->SerializeEmbedded(&forgePlans, this, 81);
  stream->SerializeByteDefault(redMinionsAllowedTemp, 0, 82);
  stream->SerializeByteDefault(greenMinionsAllowedTemp, 0, 83);
  stream->SerializeByteDefault(blueMinionsAllowedTemp, 0, 84);
  SerializeByteKeep(stream, savedByte85, 0, 85);
  SerializeByteKeep(stream, achievement9Awarded, 0, 86);
  stream->SerializeIntDefault(tyranny, 0, 87);
  // A writer stores 1, which differs from the default 0. A reader starts from 0, so an archive
  // without the marker leaves it at 0 and triggers the sort below.
  uint8_t sorted = 1;
  if (reading) sorted = 0;
  stream->SerializeByteDefault(sorted, 0, 88);
  // A roster of one entry has nothing to sort. The sort covers minions alone; the dead and
  // cocooned lists are read further down and keep their stored order.
  if (reading && sorted == 0 && minions.GetCount() > 1) SortRoster(minions);
  stream->SerializeEmbedded(&lastLocation, this, 89);
  stream->SerializeEnumDefault(&difficultyLevel, 4, 0, 90);
  SerializeIntKeep(stream, activeQuest, 0, 91);
  stream->SerializeIntDefault(lastGateAccessed, -1, 92);
  stream->SerializeEmbedded(&deadMinions, this, 94);
  // The loop takes the ids 95 to 97 for the three spells. Id 100 comes next, so kSpellCount can
  // grow to five at most before the ids collide.
  for (int32_t i = 0; i < kSpellCount; ++i) SerializeIntKeep(stream, spellUpgradeLevels[i], 0, 95 + i);
  SerializeIntKeep(stream, spellUpgrades, 0, 100);
  stream->SerializeIntDefault(value2, 0, 102);
  stream->SerializeIntDefault(value3, 0, 103);
  stream->SerializeEmbedded(&enabledLoadingTips, this, 104);
  stream->SerializeByteDefault(resurrectionEnabled, 0, 106);
  // The archive default here is 1 while Reset stores 2, so the two must not be taken for the same
  // default.
  stream->SerializeEnumDefault(&startMapType, 4, 1, 107);
  // Takes the ids 108 to 111, one for each colour. The default -1 stands for a counter not yet
  // drawn, which NextNameIndex replaces on first use.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeIntDefault(nameIndices[i], -1, 108 + i);
  stream->SerializeEnumDefault(&selectedMistress, 4, 0, 112);
  SerializeByteKeep(stream, achievement23Awarded, 0, 113);
  SerializeByteKeep(stream, achievement25Awarded, 0, 114);
  SerializeIntKeep(stream, achievement10Count, 0, 115);
  SerializeIntKeep(stream, achievement11Count, 0, 116);
  stream->SerializeByteDefault(achievement32Awarded, 0, 117);
  stream->SerializeEmbedded(&cocoonedMinions, this, 118);
}

// The constructor runs this too, so the values here and the member initialisers in the class
// should agree. The three minion lists go through EmptyRoster because they also hold colour
// counts; the other record lists need only the plain emptying.
void TTower::Reset() {
  savedInt30 = savedInt31 = 0;
  EmptyRoster(minions);
  EmptyRoster(deadMinions);
  EmptyRoster(cocoonedMinions);
  TowerEmptyList(items);
  TowerEmptyList(bonuses);
  TowerEmptyList(quests);
  TowerEmptyList(forgePlans);
  TowerEmptyList(buyables);
  TowerEmptyList(mapStatuses);
  TowerEmptyList(dungeonEnemies);
  TowerEmptyList(enabledSkills);
  variables.Clear();
  gold = value2 = value3 = 0;
  activeQuest = 0;
  reputation = tyranny = 0;
  maxMinions = 20;
  savedInt27 = 0;
  currentBanner = -1;
  achievement23Awarded = achievement9Awarded = achievement25Awarded = achievement32Awarded = 0;
  redMinionsAllowed = greenMinionsAllowed = blueMinionsAllowed = 0;
  redMinionsAllowedTemp = greenMinionsAllowedTemp = blueMinionsAllowedTemp = 0;
  towerRoomsOpen = teleportationGateEnabled = goodMistressJoined = darkMistressJoined = 0;
  dungeonLocked = 1;
  for (int32_t i = 0; i < 4; ++i) {
    magicObjectCounts[i] = 0;
    minionsUpgraded[i] = 0;
    // Upgrade levels start at 1, unlike the neighbouring counters and flags, which start at 0.
    minionUpgradeLevels[i] = 1;
    nameIndices[i] = -1;
  }
  duriumUpgraded = arcaniumUpgraded = 0;
  maxHitPoints = maxMana = 0.0f;
  selectedMistress = 0;
  achievement10Count = achievement11Count = 0;
  // An index of -1 means nothing is selected; 0 would point at the first entry.
  selectedForgeItem = selectedBarracksMinion = selectedGraveyardMinion = -1;
  towerInterfaceFailureReason = 0;
  savedByte85 = 0;
  resurrectionEnabled = 0;
  lastGateAccessed = -1;
  statistics.Reset();
  savedIntList32.SetCount(0);
  activeCorruptionTitles.SetCount(0);
  activeCorruptionTitles.SetCapacity(0);
  difficultyLevel = 0;
  for (int32_t& level : spellUpgradeLevels) level = 0;
  spellUpgrades = 0;
  startMapType = 2;
}

// Copies member by member. This also carries enabledSkills, dungeonEnemies, activeCorruptionTitles
// and minionUpgradeLevels, for which SerializeFields has no field, so archiving a tower and
// reading it back is no substitute for this call.
void TTower::CopyFrom(const TTower& source) {
  // Without this check a copy onto itself would lose its statistics, since the target's are reset
  // before the source's are read.
  if (&source == this) return;
  CopyInto(variables, source.variables);
  // The statistics leave zero counters out of their archive and a read keeps
  // what it does not meet: the target starts from zero, so that every counter
  // ends as the source's.
  statistics.Reset();
  CopyInto(statistics, source.statistics);
  CopyInto(minions, source.minions);
  CopyInto(deadMinions, source.deadMinions);
  CopyInto(items, source.items);
  CopyInto(bonuses, source.bonuses);
  CopyInto(quests, source.quests);
  CopyInto(buyables, source.buyables);
  CopyInto(forgePlans, source.forgePlans);
  CopyInto(mapStatuses, source.mapStatuses);
  CopyInto(enabledSkills, source.enabledSkills);
  CopyInto(dungeonEnemies, source.dungeonEnemies);
  CopyInto(lastLocation, source.lastLocation);
  CopyInto(selectedLocation, source.selectedLocation);
  enabledLoadingTips.Copy(source.enabledLoadingTips);
  savedIntList32.Copy(source.savedIntList32);
  CopyInto(cocoonedMinions, source.cocoonedMinions);
  // The source comes first here, the reverse of the argument order of CopyInto.
  AssignFrom(source.activeCorruptionTitles, activeCorruptionTitles);

  savedInt27 = source.savedInt27;
  maxMinions = source.maxMinions;
  gold = source.gold;
  value2 = source.value2;
  value3 = source.value3;
  reputation = source.reputation;
  tyranny = source.tyranny;
  savedInt30 = source.savedInt30;
  savedInt31 = source.savedInt31;
  redMinionsAllowed = source.redMinionsAllowed;
  greenMinionsAllowed = source.greenMinionsAllowed;
  blueMinionsAllowed = source.blueMinionsAllowed;
  towerRoomsOpen = source.towerRoomsOpen;
  teleportationGateEnabled = source.teleportationGateEnabled;
  dungeonLocked = source.dungeonLocked;
  goodMistressJoined = source.goodMistressJoined;
  darkMistressJoined = source.darkMistressJoined;
  for (int32_t i = 0; i < 4; ++i) {
    magicObjectCounts[i] = source.magicObjectCounts[i];
    minionsUpgraded[i] = source.minionsUpgraded[i];
    minionUpgradeLevels[i] = source.minionUpgradeLevels[i];
    nameIndices[i] = source.nameIndices[i];
  }
  duriumUpgraded = source.duriumUpgraded;
  arcaniumUpgraded = source.arcaniumUpgraded;
  maxHitPoints = source.maxHitPoints;
  maxMana = source.maxMana;
  startMapType = source.startMapType;
  activeQuest = source.activeQuest;
  currentBanner = source.currentBanner;
  savedByte85 = source.savedByte85;
  achievement9Awarded = source.achievement9Awarded;
  achievement25Awarded = source.achievement25Awarded;
  achievement10Count = source.achievement10Count;
  achievement11Count = source.achievement11Count;
  achievement23Awarded = source.achievement23Awarded;
  difficultyLevel = source.difficultyLevel;
  lastGateAccessed = source.lastGateAccessed;
  spellUpgrades = source.spellUpgrades;
  for (int32_t i = 0; i < kSpellCount; ++i) spellUpgradeLevels[i] = source.spellUpgradeLevels[i];
  resurrectionEnabled = source.resurrectionEnabled;
  selectedMistress = source.selectedMistress;
  achievement32Awarded = source.achievement32Awarded;
}

// The balance follows the change that really takes place, not the one asked for. With 50 gold,
// SetGold(-20) stores 0 and lowers the balance by 50, not by 70.
int32_t TTower::SetGold(int32_t value) {
  const int32_t stored = std::max(0, value);
  // This must come before gold is overwritten, as it needs the old amount. The difference is taken
  // in 64 bits so that it cannot overflow, and the sum stops at the limits of the counter.
  statistics.goldBalance = SaturatedAdd(statistics.goldBalance, static_cast<int64_t>(stored) - gold);
  gold = stored;
  return gold;
}

// Looks at the lasting permissions alone; the three Temp permissions have no influence here.
bool TTower::IsMinionTypeUnlocked(int32_t type) const {
  switch (type) {
    case TMinionData::kBrown: return true;
    case TMinionData::kRed: return redMinionsAllowed != 0;
    case TMinionData::kGreen: return greenMinionsAllowed != 0;
    case TMinionData::kBlue: return blueMinionsAllowed != 0;
    default: return false;
  }
}

// The pointer leads into the tower's own array, so writing through it changes the level directly.
// It must not be used after the tower is gone.
uint8_t* TTower::UpgradeLevelOf(int32_t type) {
  const int32_t colour = MinionColourIndex(type);
  return colour >= 0 ? &minionUpgradeLevels[colour] : nullptr;
}

// With counts 5, 3, 4, 4 and 4 unique names, the lower limit is the least of 4, 4, 2, 3 and 3,
// thus 2. Brown is then drawn from 2 to 4, red gets exactly 2, and green and blue get 2 or 3.
void TTower::InitNameIndices(const TMinionNameCounts& names) {
  int32_t a = names.unique;
  for (int32_t n : names.counts) a = std::min(a, n - 1);
  // A colour without names contributes -1 above; the clamp turns that into a lower limit of 0 for
  // the colours that do have names.
  a = std::max(a, 0);
  for (int32_t c = 0; c < 4; ++c)
    nameIndices[c] = names.counts[c] > 0 ? RandomRange(std::min(a, names.counts[c] - 1), names.counts[c] - 1) : -1;
}

// The counter holds the next position within the colour, while the result is a position in the
// whole table. With ten names a colour, a blue counter of 9 gives 30 + 9 = 39 and then wraps to 0.
// With two unique names, a brown counter of 9 gives 9 and then wraps to 2.
int32_t TTower::NextNameIndex(int32_t type, const TMinionNameCounts& names) {
  int32_t colour = MinionColourIndex(type);
  if (colour < 0) colour = 0;
  const int32_t n = names.counts[colour];
  // Leaves before the counter is touched, so the code below can rely on at least one name.
  if (n <= 0) return -1;
  // Brown wraps past its unique names; the others to their first name.
  const int32_t wrap = colour == 0 && names.unique > 0 && names.unique < n ? names.unique : 0;
  int32_t& counter = nameIndices[colour];
  if (counter < 0 || counter >= n) counter = wrap;  // a counter from an old save or never drawn
  // The names of the preceding colours are summed in 64 bits, so large counts cannot overflow
  // here. An index too large for 32 bits is reported as -1 at the end, though the counter has
  // moved on by then.
  int64_t offset = 0;
  for (int32_t c = 0; c < colour; ++c) offset += std::max(0, names.counts[c]);
  const int64_t index = offset + counter;
  if (++counter >= n) counter = wrap;
  return index > INT32_MAX ? -1 : static_cast<int32_t>(index);
}

int32_t TTower::ReviveFromGraveyard(int32_t index) {
  TMinionData* dead = deadMinions.GetMinion(index);
  if (!dead) return -1;
  // Removing the record from the graveyard may drop its last reference. This one keeps it alive
  // until the roster has taken it.
  TERef held(dead);
  deadMinions.RemoveAt(index);
  minions.Add(dead);
  // Keeps the selection inside the shortened list. With three dead and index 2 selected, a revival
  // leaves two and selects index 1; when the last one leaves, the selection becomes -1.
  if (selectedGraveyardMinion >= deadMinions.GetCount()) selectedGraveyardMinion = deadMinions.GetCount() - 1;
  // The position is looked up rather than assumed to be the end, so the selection is right
  // wherever Add puts the record.
  selectedBarracksMinion = minions.IndexOf(dead);
  return 0;
}

// A title already active returns at once, which is what keeps its points from counting twice. A
// title that is not found, or null settings, is logged and changes nothing.
void TTower::ActivateCorruptionTitle(const char* name, const TGameplayRS* settings) {
  if (!name || activeCorruptionTitles.IndexOf(name) >= 0) return;
  TESettings* found = settings ? settings->corruptionTitles.FindByName(name) : nullptr;
  if (!found || !found->IsKindOf(TCorruptionTitle::kClassId)) {
    DebugPrintf("Tyring to activate corruption title: '%s'", 4, name);
    return;
  }
  const int32_t points = static_cast<TCorruptionTitle*>(found)->corruptionPoints;
  activeCorruptionTitles.Add(name, 0);
  // The same points go to the tower's tyranny and to the statistics. Both sums stop at the limits
  // of their type instead of wrapping round.
  tyranny = SaturatedAdd(tyranny, points);
  statistics.titleTyranny = SaturatedAdd(statistics.titleTyranny, points);
}

void TTower::DumpActiveCorruptionTitles(const TGameplayRS* settings) const {
  if (activeCorruptionTitles.GetCount() == 0) DebugWrite(2, "No corruption titles activated!");
  for (int32_t i = 0; i < activeCorruptionTitles.GetCount(); ++i) {
    const char* name = activeCorruptionTitles.GetItem(i)->CStr();
    TESettings* found = settings ? settings->corruptionTitles.FindByName(name) : nullptr;
    const char* text = found && found->IsKindOf(TCorruptionTitle::kClassId)
                           ? static_cast<TCorruptionTitle*>(found)->displayName.CStr()
                           : "";
    // Null strings are replaced by empty ones, because passing null for %s is undefined in the
    // printf family.
    DebugPrintf("%s - %s", 2, name ? name : "", text ? text : "");
  }
}

// Tyranny 50 with a maximum of 200 gives 25. Tyranny -50 with a minimum of -200 also divides to 25
// and is negated to -25, so the result carries the sign of the tyranny as long as tyrannyMin is
// negative. Nothing is clamped: tyranny 300 against 200 gives 150.
float TTower::CorruptionPercent(const TGameplayRS* settings) const {
  if (!settings) return 0.0f;
  const int32_t bound = tyranny >= 0 ? settings->tyrannyMax : settings->tyrannyMin;
  if (bound == 0) return 0.0f;
  const float share = static_cast<float>(tyranny) / static_cast<float>(bound) * 100.0f;
  return tyranny >= 0 ? share : -share;
}

// Both thresholds belong to the middle band. With -25 and 25, a share of -25 gives 2, -30 gives 1
// and 40 gives 0.
int32_t TTower::TyrannyBand(const TGameplayRS* settings, float lower, float upper) const {
  const float p = CorruptionPercent(settings);
  if (p < lower) return 1;
  if (p > upper) return 0;
  return 2;
}

// Returns the first match. The record stays in the tower's list, and although the method is const
// the caller can change the record through the pointer.
TMapStatus* TTower::FindMapStatus(int32_t domain, int32_t mapIndex) const {
  for (int32_t i = 0; i < mapStatuses.GetCount(); ++i) {
    TEObject* item = mapStatuses.GetItem(i);
    if (!item || !item->IsKindOf(TMapStatus::kClassId)) continue;
    auto* status = static_cast<TMapStatus*>(item);
    if (status->domain == domain && status->mapIndex == mapIndex) return status;
  }
  return nullptr;
}

// An existing record is returned as it stands and is not refreshed from the settings. The defaults
// below therefore apply only when a map is first recorded.
TMapStatus* TTower::FindOrAddMapStatus(int32_t domain, int32_t mapIndex, const TGameplayRS* settings) {
  if (TMapStatus* found = FindMapStatus(domain, mapIndex)) return found;
  TERef created;
  created.Adopt(new TMapStatus);
  auto* status = created.As<TMapStatus>();
  status->domain = domain;
  status->mapIndex = mapIndex;
  // This is the fallback for a map the settings do not know: unlocked in domain 1, locked
  // elsewhere. When the settings have the map, their flag replaces it, even in domain 1.
  status->unlocked = domain == 1 ? 1 : 0;
  TDomainSettings* domainSettings = DomainOf(settings, domain);
  if (TMapSettings* map = domainSettings ? domainSettings->GetMap(mapIndex) : nullptr) {
    status->unlocked = map->defaultUnlocked ? 1 : 0;
    // Gates are activated by their position in the map's gate list, so IsGateActivated expects
    // that position and not a settings id.
    for (int32_t g = 0; g < map->gates.GetCount(); ++g) {
      TESettings* gate = map->gates.GetSettings(g);
      if (gate && gate->IsKindOf(TGateSettings::kClassId) && static_cast<TGateSettings*>(gate)->defaultUnlocked)
        status->ActivateGate(g);
    }
  }
  // The list must hold the record before this method returns, since the local reference goes away
  // with it.
  mapStatuses.Add(status);
  return status;
}

// Domains count from 1 but maps from 0. A map that already has a record keeps its state, so a
// repeated call adds no duplicates.
void TTower::UnlockDefaultMaps(const TGameplayRS* settings) {
  if (!settings) return;
  for (int32_t domain = 1; domain <= kDomainCount; ++domain) {
    TDomainSettings* domainSettings = DomainOf(settings, domain);
    for (int32_t j = 0; domainSettings && j < domainSettings->maps.GetCount(); ++j) {
      TMapSettings* map = domainSettings->GetMap(j);
      if (map && map->defaultUnlocked) FindOrAddMapStatus(domain, j, settings);
    }
  }
}

bool TTower::IsMapUnlocked(int32_t domain, int32_t mapIndex) const {
  const TMapStatus* status = FindMapStatus(domain, mapIndex);
  return status && status->unlocked;
}

// Says nothing about the map itself: a gate can be activated on a map whose unlocked flag is 0.
bool TTower::IsGateActivated(int32_t domain, int32_t mapIndex, int32_t gate) const {
  const TMapStatus* status = FindMapStatus(domain, mapIndex);
  return status && status->activatedGates.IndexOf(gate) >= 0;
}

void TTower::CollectTravelDestinations(const TGameplayRS* settings, TEObjectList* out) const {
  if (!out) return;
  for (int32_t i = 0; i < mapStatuses.GetCount(); ++i) {
    TEObject* item = mapStatuses.GetItem(i);
    if (!item || !item->IsKindOf(TMapStatus::kClassId)) continue;
    auto* status = static_cast<TMapStatus*>(item);
    if (!status->unlocked) continue;
    TDomainSettings* domain = DomainOf(settings, status->domain);
    TMapSettings* map = domain ? domain->GetMap(status->mapIndex) : nullptr;
    // Type 0 and types 5 to 14 qualify, both ends included, so 4 and 15 do not. Without settings
    // the map is null and nothing is collected.
    if (map && (map->type == 0 || (map->type >= 5 && map->type <= 14))) out->Add(status);
  }
}

void TTower::CollectOfferedBuyables(const TGameplayRS* settings, int32_t category, TEObjectList* out) const {
  if (!out || !settings) return;
  for (int32_t i = 0; i < buyables.GetCount(); ++i) {
    TEObject* item = buyables.GetItem(i);
    if (!item || !item->IsKindOf(TBuyableData::kClassId)) continue;
    auto* record = static_cast<TBuyableData*>(item);
    // Only records in state 1 are offered. The category is not stored in the record, so it is
    // taken from the settings found by the record's id.
    if (record->state != 1) continue;
    const TBuyableSettings* buyable = settings->FindBuyableById(record->id);
    if (buyable && buyable->listType == category) out->Add(record);
  }
}

// The stored record has only a resource id, so the kind is asked of the world for each item. Items
// whose resource the world cannot find are left out.
void TTower::CollectStoredItems(ICampaignWorld* world, int32_t storedKind, TEObjectList* out) const {
  if (!out || !world) return;
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    TEObject* item = items.GetItem(i);
    if (!item || !item->IsKindOf(TItemData::kClassId)) continue;
    TItemResourceInfo info;
    if (world->FindItemResource(static_cast<TItemData*>(item)->resourceId, &info) &&
        static_cast<int32_t>(info.storedKind) == storedKind)
      out->Add(item);
  }
}

void TTower::CollectStoredWeapons(ICampaignWorld* world, TEObjectList* out) const {
  CollectStoredItems(world, static_cast<int32_t>(TStoredItemKind::kWeapon), out);
}

void TTower::CollectStoredArmour(ICampaignWorld* world, TEObjectList* out) const {
  CollectStoredItems(world, static_cast<int32_t>(TStoredItemKind::kArmour), out);
}

void TTower::CollectStoredHelmets(ICampaignWorld* world, TEObjectList* out) const {
  CollectStoredItems(world, static_cast<int32_t>(TStoredItemKind::kHelmet), out);
}

void TTower::CollectForgePlans(TEObjectList* out) const {
  if (out) out->AddList(forgePlans);
}

// Starts from an empty list, so running it again discards the defeated marks made so far.
void TTower::InitDungeonEnemies(const TESettingsList& types) {
  TowerEmptyList(dungeonEnemies);
  for (int32_t i = 0; i < types.GetCount(); ++i) {
    const TESettings* type = types.GetSettings(i);
    if (!type) continue;
    TERef created;
    created.Adopt(new TDungeonEnemyData);
    auto* record = created.As<TDungeonEnemyData>();
    record->typeId = type->id;
    // A type of another class still gets its record, but a disabled one, since it has no startup
    // flag to read.
    record->enabled = type->IsKindOf(TDungeonEnemySettings::kClassId)
                          ? static_cast<const TDungeonEnemySettings*>(type)->enabledAtStartup
                          : 0;
    record->defeated = 0;
    dungeonEnemies.Add(record);
  }
}

void TTower::ResetLoadingTips(const TLoadingWindowSettings* settings) {
  // Emptied before the settings are tested, so null settings leave no tip enabled.
  enabledLoadingTips.SetCount(0);
  if (!settings) return;
  for (int32_t i = 0; i < settings->tips.GetCount(); ++i) {
    TESettings* tip = settings->tips.GetSettings(i);
    if (tip && tip->IsKindOf(TLoadingHintSettings::kClassId) && static_cast<TLoadingHintSettings*>(tip)->defaultEnabled)
      enabledLoadingTips.Add(tip->id);
  }
}

// The outputs are written only when a tip is found, so the caller should set both to null
// beforehand. One matching tip fills the first and leaves the second alone.
void TTower::PickLoadingTips(const TLoadingWindowSettings* settings, int32_t category, TLoadingHintSettings** first,
                             TLoadingHintSettings** second) const {
  if (!settings) return;
  std::vector<TLoadingHintSettings*> candidates;
  for (int32_t i = 0; i < enabledLoadingTips.GetCount(); ++i) {
    TESettings* tip = settings->tips.FindById(enabledLoadingTips.GetAt(i));
    if (!tip || !tip->IsKindOf(TLoadingHintSettings::kClassId)) continue;
    auto* hint = static_cast<TLoadingHintSettings*>(tip);
    if (hint->modelType == category) candidates.push_back(hint);
  }
  if (candidates.empty()) return;
  const int32_t a = RandomIndex(static_cast<int32_t>(candidates.size()));
  if (first) *first = candidates[static_cast<size_t>(a)];
  // Taking the first pick out of the candidates keeps it from being drawn again, provided its id
  // is enabled only once.
  candidates.erase(candidates.begin() + a);
  if (candidates.empty()) return;
  if (second) *second = candidates[static_cast<size_t>(RandomIndex(static_cast<int32_t>(candidates.size())))];
}
