/*
 * Copies the state of the local player's tower into plain structs for the travel, pit, spell, shop
 * and rack windows, and passes input, HUD, prompt and teleport requests on to the client. Each
 * read method of the class goes through WithTower, whose callback hands the tower to a free
 * function that resets the output and then fills it. Because the reset happens inside the
 * callback, the output keeps its old content when no tower can be read, and callers have to check
 * the returned bool. World and settings pointers are fetched inside the callback too, so they are
 * used only while the tower is being read.
 */
#include "game/App/Client/ClientTravel.h"

#include "game/App/Client/Client.h"
#include "game/App/Client/InputControl.h"

#include <string>

#include "base/System/EThread.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/Tower.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/World/TowerRead.h"
#include "game/World/World.h"
#include "kz/Core/KZCore.h"

// A client without an input control counts as inactive, and suspending or resuming input then does
// nothing.
bool TClientTravel::IsPlayerInputActive() {
  TInputControl* control = client_->GetInputControl();
  return control && control->IsInputEnabled();
}

void TClientTravel::SuspendPlayerInput() {
  if (TInputControl* control = client_->GetInputControl()) control->DisableInput();
}

void TClientTravel::ResumePlayerInput() {
  if (TInputControl* control = client_->GetInputControl()) control->EnableInput();
}

void TClientTravel::HideHud() { client_->HideHud(0, 0.0f); }

void TClientTravel::RestoreHud() { client_->ShowHud(0.0f); }

void TClientTravel::SetModalWindow(TWindow* window) { client_->promptWindow = window; }

TWindow* TClientTravel::GetModalWindow() { return client_->promptWindow; }

int32_t TClientTravel::LocationKind() { return client_->locationKind; }

TLocationData TClientTravel::CurrentLocation() { return client_->currentLocation; }

void TClientTravel::TeleportToGate(int32_t gate) { client_->StartTeleport(gate); }

namespace clienttravel {

// The characters are copied into a std::string because the localized text is a by-value parameter
// that ends with this call.
std::string TextOf(TELocalizedString text) { return text.GetText().CStr(); }

// The lookup goes by id alone and returns the base type, so the class check is what makes the cast
// valid. A null list, an unknown id and an entry of another class all give null, which leaves
// callers a single case to test.
const TQuestSettings* QuestOf(const TQuestSettingsList* quests, int32_t id) {
  TESettings* found = quests ? quests->FindById(id) : nullptr;
  return found && found->IsKindOf(TQuestSettings::kClassId) ? static_cast<const TQuestSettings*>(found) : nullptr;
}

const TTaskSettings* TaskOf(const TQuestSettings* quest, int32_t id) {
  TESettings* found = quest ? quest->tasks.FindById(id) : nullptr;
  return found && found->IsKindOf(TTaskSettings::kClassId) ? static_cast<const TTaskSettings*>(found) : nullptr;
}

// Quests of the map itself take precedence over those in the gameplay settings. The result is null
// when neither exists, which QuestOf accepts. The world must not be null.
const TQuestSettingsList* QuestsOf(TWorld* world) {
  if (const TQuestSettingsList* mapQuests = world->GetMapQuests()) return mapQuests;
  const TGameplayRS* settings = world->GetGameplaySettings();
  return settings ? &settings->quests : nullptr;
}

// Runs `read` on the local player's tower (ReadFirstPlayerTower).
template <class Read>
bool WithTower(TClient* client, Read&& read) {
  // Callers capture locals by reference and use them right after this returns. The result tells
  // whether a tower was read.
  return ReadFirstPlayerTower(client->GetCore(), read);
}

}  // namespace clienttravel
using namespace clienttravel;

void ReadTravelCampaign(const TTower& tower, const TGameplayRS* settings, const TQuestSettingsList* quests,
                        bool inTower, TTravelCampaign* out) {
  *out = TTravelCampaign();
  TEObjectList statuses;
  tower.CollectTravelDestinations(settings, &statuses);
  for (int32_t i = 0; i < statuses.GetCount(); ++i) {
    // This cast is unchecked and relies on CollectTravelDestinations adding nothing but TMapStatus
    // objects.
    auto* status = static_cast<TMapStatus*>(statuses.GetItem(i));
    TTravelMap map;
    map.domain = status->domain;
    map.map = status->mapIndex;
    map.unlocked = status->unlocked != 0;
    for (int32_t g = 0; g < status->activatedGates.GetCount(); ++g) map.gates.push_back(status->activatedGates.GetAt(g));
    const TDomainSettings* domain = settings ? settings->GetDomainSettings(map.domain) : nullptr;
    // A map without settings is still listed with its gates and quest count; only its name and
    // gate names stay empty.
    if (const TMapSettings* mapSettings = domain ? domain->GetMap(map.map) : nullptr) {
      map.name = TextOf(mapSettings->displayName);
      for (int32_t g = 0; g < mapSettings->gates.GetCount(); ++g) {
        TEObject* gate = mapSettings->gates.GetItem(g);
        // An item that is no gate adds an empty name instead of being skipped, so a name's index
        // stays equal to the gate's index in the settings. With the second of three gates unusable
        // the list is "A", "", "C".
        map.gateNames.push_back(gate && gate->IsKindOf(TGateSettings::kClassId)
                                    ? TextOf(static_cast<TGateSettings*>(gate)->displayName)
                                    : std::string());
      }
    }
    TLocationData at;
    // Kind 2 addresses a place on a map by domain and map index, while the tower below is kind 1
    // and needs neither.
    at.kind = 2;
    at.domain = map.domain;
    at.map = map.map;
    map.questCount = tower.CountEnabledQuestsAt(at, quests);
    out->maps.push_back(std::move(map));
  }
  // The tower's name comes from the first map of type 1 that the settings find; without settings
  // it stays empty.
  if (const TMapSettings* home = settings ? settings->FindMapByType(1) : nullptr) out->towerName = TextOf(home->displayName);
  TLocationData towerPlace;
  towerPlace.kind = 1;
  out->towerQuestCount = tower.CountEnabledQuestsAt(towerPlace, quests);

  TEObjectList listed;
  tower.CollectOpenQuests(quests, &listed, inTower);
  for (int32_t i = 0; i < listed.GetCount(); ++i) {
    auto* record = static_cast<TQuestData*>(listed.GetItem(i));
    const TQuestSettings* quest = QuestOf(quests, record->id);
    // Hidden records and records whose quest has no settings are dropped, so the output can be
    // shorter than the collected list while keeping its order.
    if (!quest || record->hidden) continue;
    TTravelQuest entry;
    entry.id = record->id;
    entry.state = record->state;
    entry.domain = quest->domain.index;
    entry.map = quest->map.index;
    entry.gate = quest->gate.index;
    TELocalizedString line;
    BuildQuestJournalText(quest, record, &line);
    entry.line = TextOf(line);
    // The record holds a task's progress and the settings hold its place and priority, so a task
    // is listed only when both are found.
    for (int32_t t = 0; t < record->tasks.GetCount(); ++t) {
      TEObject* item = record->tasks.GetItem(t);
      if (!item || !item->IsKindOf(TTaskData::kClassId)) continue;
      auto* taskRecord = static_cast<TTaskData*>(item);
      const TTaskSettings* task = TaskOf(quest, taskRecord->id);
      if (!task) continue;
      TTravelTask place;
      place.id = taskRecord->id;
      place.state = taskRecord->state;
      place.domain = task->domain.index;
      place.map = task->map.index;
      place.gate = task->gate.index;
      place.priority = task->priority;
      TELocalizedString taskLine;
      // The description depends on the task's state, so the line has to be built again after the
      // state changes.
      task->GetDescriptionText(&taskLine, taskRecord->state);
      place.line = TextOf(taskLine);
      entry.tasks.push_back(std::move(place));
    }
    out->quests.push_back(std::move(entry));
  }
}

bool TClientTravel::ReadCampaign(bool inTower, TTravelCampaign* out) {
  return WithTower(client_, [&](TWorld& world, const TTower& tower) {
    ReadTravelCampaign(tower, world.GetGameplaySettings(), QuestsOf(&world), inTower, out);
  });
}

TLocationData TClientTravel::LastLocation() {
  // The client's current location is the fallback and is replaced only if a tower can be read.
  TLocationData last = client_->currentLocation;
  WithTower(client_, [&](TWorld&, const TTower& tower) { last = tower.lastLocation; });
  return last;
}

int32_t TClientTravel::CurrentQuestId() {
  // Stays -1 when no tower can be read.
  int32_t quest = -1;
  WithTower(client_, [&](TWorld&, const TTower& tower) { quest = tower.activeQuest; });
  return quest;
}

void ReadPitCampaign(const TTower& tower, TKZWorld* world, int32_t colourMask, TPitCampaign* out) {
  *out = TPitCampaign();
  // This order fixes the slots of alive and lost: brown 0, red 1, green 2, blue 3. Base levels are
  // copied by the same index, so minionUpgradeLevels has to use that order as well.
  static constexpr int32_t kColours[4] = {TMinionData::kBrown, TMinionData::kRed, TMinionData::kGreen,
                                          TMinionData::kBlue};
  for (int32_t i = 0; i < 4; ++i) {
    out->alive[i] = tower.minions.GetKindCount(kColours[i]);
    out->lost[i] = tower.deadMinions.GetKindCount(kColours[i]);
    out->baseLevel[i] = tower.minionUpgradeLevels[i];
  }
  out->graveyardUsable = tower.resurrectionEnabled != 0;
  auto* campaignWorld = dynamic_cast<TWorld*>(world);
  // The revive price needs a TWorld. For a null world or another world class the cast gives null
  // and both price fields keep their defaults.
  if (campaignWorld) campaignWorld->GetRevivePrice(&out->resurrectBase, &out->resurrectFactor);
  // The all-colours mask selects the fallen minions and turns the colour filter off. Any other
  // value lists living minions whose type equals it exactly; it is not tested bit by bit.
  const bool graveyard = colourMask == TSpawningPitWindow::kAllColours;
  const TMinionDataList& list = graveyard ? tower.deadMinions : tower.minions;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    if (!item || !item->IsKindOf(TMinionData::kClassId)) continue;
    const auto* record = static_cast<const TMinionData*>(item);
    if (!graveyard && record->minionType != colourMask) continue;
    TPitMinion minion;
    minion.colour = record->minionType;
    minion.nameNumber = record->nameIndex;
    minion.level = record->level;
    TELocalizedString title;
    // A minion whose title cannot be built is still listed, with its title left empty.
    if (world && record->GetTitle(world, &title)) minion.title = TextOf(title);
    out->minions.push_back(std::move(minion));
  }
}

bool TClientTravel::ReadPit(int32_t colourMask, TPitCampaign* out) {
  return WithTower(client_, [&](TWorld& world, const TTower& tower) { ReadPitCampaign(tower, &world, colourMask, out); });
}

void ReadSpellCampaign(const TTower& tower, TKZWorld* world, const TGameplayRS* settings, TSpellCampaign* out) {
  *out = TSpellCampaign();
  for (int32_t c = 0; c < 3; ++c) out->levels[c] = tower.spellUpgradeLevels[c];
  out->tokens = tower.spellUpgrades;
  out->tyranny = tower.tyranny;
  // Without settings the tyranny bounds keep their default values.
  if (settings) {
    out->tyrannyMin = settings->tyrannyMin;
    out->tyrannyMax = settings->tyrannyMax;
  }
  // Slot 0 holds the cost asked for level 1 and slot 3 the one for level 4, so the cost of leaving
  // level n is at n - 1.
  if (auto* campaignWorld = dynamic_cast<TWorld*>(world))
    for (int32_t level = 1; level <= 4; ++level) out->costs[level - 1] = campaignWorld->GetSpellUpgradeCost(0, level);
}

bool TClientTravel::ReadSpells(TSpellCampaign* out) {
  return WithTower(client_, [&](TWorld& world, const TTower& tower) {
    ReadSpellCampaign(tower, &world, world.GetGameplaySettings(), out);
  });
}

void ReadShopCampaign(const TTower& tower, const TGameplayRS* settings, int32_t listType, TBuyableCampaign* out) {
  *out = TBuyableCampaign();
  // The slots of owned match those of an entry's costs, and minionsOwned matches minionCosts, so a
  // price can be compared with the stock index by index.
  out->owned[0] = tower.gold;
  out->owned[1] = tower.value2;
  out->owned[2] = tower.value3;
  static constexpr int32_t kColours[4] = {TMinionData::kBrown, TMinionData::kRed, TMinionData::kGreen,
                                          TMinionData::kBlue};
  for (int32_t i = 0; i < 4; ++i) out->minionsOwned[i] = tower.minions.GetKindCount(kColours[i]);
  // What the player has is filled in before this return, so the forge and a missing settings
  // object still give the stock, just with no entries.
  if (listType == TBuyableWindow::kListForge || !settings) return;
  TEObjectList offered;
  tower.CollectOfferedBuyables(settings, listType, &offered);
  for (int32_t i = 0; i < offered.GetCount(); ++i) {
    const auto* record = static_cast<const TBuyableData*>(offered.GetItem(i));
    const TBuyableSettings* buyable = settings->FindBuyableById(record->id);
    // An offer whose id is no longer found in the settings is left out, since its texts and prices
    // come from there.
    if (!buyable) continue;
    TBuyableEntry entry;
    entry.id = record->id;
    entry.type = buyable->type;
    entry.title = TextOf(buyable->title);
    entry.description = TextOf(buyable->description);
    entry.costs[0] = buyable->GetGold();
    entry.costs[1] = buyable->GetValue2();
    entry.costs[2] = buyable->GetValue3();
    entry.minionCosts[0] = buyable->GetBrowns();
    entry.minionCosts[1] = buyable->GetReds();
    entry.minionCosts[2] = buyable->GetGreens();
    entry.minionCosts[3] = buyable->GetBlues();
    out->entries.push_back(std::move(entry));
  }
}

bool TClientTravel::ReadBuyables(int32_t listType, TBuyableCampaign* out) {
  return WithTower(client_, [&](TWorld& world, const TTower& tower) {
    ReadShopCampaign(tower, world.GetGameplaySettings(), listType, out);
  });
}

void ReadRackCampaign(const TTower& tower, TWorld* world, int32_t itemType, TRackCampaign* out) {
  *out = TRackCampaign();
  // The output is already reset here, so a null world gives an empty rack rather than old pieces.
  if (!world) return;
  TEObjectList stored;
  // Any type other than weapons or helmets falls through to armour.
  if (itemType == TItemRackWindow::kWeapons) tower.CollectStoredWeapons(world, &stored);
  else if (itemType == TItemRackWindow::kHelmets) tower.CollectStoredHelmets(world, &stored);
  else tower.CollectStoredArmour(world, &stored);
  for (int32_t i = 0; i < stored.GetCount(); ++i) {
    const auto* item = static_cast<const TItemData*>(stored.GetItem(i));
    TRackPiece piece;
    piece.id = item->resourceId;
    for (int32_t c = 0; c < 4; ++c) piece.minions[c] = item->values[c];
    TItemResourceInfo info;
    // The name is taken only if the resource is found and its name is not null; otherwise the
    // piece is still listed by id, without a name.
    if (world->FindItemResource(item->resourceId, &info) && info.name) piece.name = info.name;
    out->pieces.push_back(std::move(piece));
  }
}

bool TClientTravel::ReadRack(int32_t itemType, TRackCampaign* out) {
  return WithTower(client_, [&](TWorld& world, const TTower& tower) { ReadRackCampaign(tower, &world, itemType, out); });
}
