/*
 * Collects the figures and quest lines for the game-information screen from two places: the minion
 * counts of the client's player image, and the local player's tower record. ReadStatus and
 * ReadQuests are the entry points, and both pass a callback to WithLocalTower, which runs it with
 * the world and the tower. The free functions ReadTowerStatus and ReadTowerQuests copy from a
 * given tower and do not look for a player or a world.
 */
#include "game/App/States/GameInfoSource.h"

#include "base/System/EThread.h"
#include "game/App/Client/Client.h"
#include "game/App/Engine/Core.h"
#include "game/Player/PlayerImage.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/Tower.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/World/TowerRead.h"
#include "game/World/World.h"

namespace {

constexpr int32_t kInfoKinds[4] = {1, 2, 4, 8};  // brown, red, green, blue

// The map's own quest list replaces the general one outright; the two are not merged. Null when
// the world has neither.
const TQuestSettingsList* InfoQuestsOf(TWorld* world) {
  if (const TQuestSettingsList* mapQuests = world->GetMapQuests()) return mapQuests;
  const TGameplayRS* settings = world->GetGameplaySettings();
  return settings ? &settings->quests : nullptr;
}

// Null for a missing list, an unknown id or an entry of another class, so callers need a single
// test before using the settings.
const TQuestSettings* InfoQuestSettingsOf(const TQuestSettingsList* quests, int32_t id) {
  TESettings* found = quests ? quests->FindById(id) : nullptr;
  return found && found->IsKindOf(TQuestSettings::kClassId) ? static_cast<const TQuestSettings*>(found) : nullptr;
}

// Runs `read` on the local player's tower (ReadFirstPlayerTower).
template <class Read>
bool WithLocalTower(Read&& read) {
  return ReadFirstPlayerTower(TCore::GetGameCore(), read);
}

}  // namespace

void ReadTowerStatus(const TTower& tower, const TGameplayRS* settings, TGameInfoStatus* out) {
  for (int32_t i = 0; i < 4; ++i) out->minionsAfter[i] = tower.minions.GetKindCount(kInfoKinds[i]);
  out->hordeMax = tower.maxMinions;
  out->gold[0] = tower.gold;
  out->gold[1] = tower.value2;
  out->gold[2] = tower.value3;
  // The record keeps target, halo, minion; the gauges show target, minion, halo.
  out->spellLevels[0] = tower.spellUpgradeLevels[0];
  out->spellLevels[1] = tower.spellUpgradeLevels[2];
  out->spellLevels[2] = tower.spellUpgradeLevels[1];
  out->tyrannyPercent = tower.CorruptionPercent(settings);
  out->trackedQuest = tower.activeQuest;
}

void ReadTowerQuests(const TTower& tower, const TQuestSettingsList* quests, int32_t view, const TLocationData& here,
                     std::vector<TGameInfoQuest>* out) {
  TEObjectList records;
  switch (view) {
    case IGameInfoSource::kViewTownControl: tower.CollectTownControlQuests(quests, &records); break;
    case IGameInfoSource::kViewJournal: tower.CollectDoneQuests(quests, &records); break;
    default: tower.CollectOpenQuests(quests, &records, true); break;
  }
  for (int32_t i = 0; i < records.GetCount(); ++i) {
    auto* record = static_cast<const TQuestData*>(records.GetItem(i));
    const TQuestSettings* quest = InfoQuestSettingsOf(quests, record->id);
    if (!quest) continue;
    TGameInfoQuest line;
    line.id = record->id;
    line.state = record->state;
    BuildQuestJournalText(quest, record, &line.line);
    quest->GetDescriptionText(&line.name, record->state);
    for (int32_t t = 0; t < record->tasks.GetCount(); ++t) {
      TEObject* item = record->tasks.GetItem(t);
      if (!item || !item->IsKindOf(TTaskData::kClassId)) continue;
      auto* task = static_cast<const TTaskData*>(item);
      // Hidden and inactive tasks stay off the list, so line.tasks can be shorter than
      // record->tasks and its indexes need not match.
      if (task->hidden || task->state == TAbstractQuestData::kInactive) continue;
      TESettings* found = quest->tasks.FindById(task->id);
      if (!found || !found->IsKindOf(TTaskSettings::kClassId)) continue;
      TELocalizedString text;
      static_cast<const TTaskSettings*>(found)->GetDescriptionText(&text, task->state);
      line.tasks.push_back(text);
    }
    // A quest tied to a map of its own: another map than where the player is.
    line.otherMap = quest->map.index >= 0 && (quest->domain.index != here.domain || quest->map.index != here.map);
    out->push_back(line);
  }
  records.SetCount(0);
}

bool TGameInfoSource::ReadStatus(TKZClient* client, TGameInfoStatus* out) {
  TGameInfoStatus status;
  // minionsBefore comes from the player image and needs no tower; with another client class or no
  // image it keeps its initial values.
  if (client && client->IsKindOf(TClient::kClassId)) {
    if (TPlayerI* image = static_cast<TClient*>(client)->playerImage.As<TPlayerI>()) {
      for (int32_t i = 0; i < 4; ++i) status.minionsBefore[i] = image->GetMinionCount(kInfoKinds[i]);
    }
  }
  const bool read = WithLocalTower([&](TWorld& world, const TTower& tower) {
    ReadTowerStatus(tower, world.GetGameplaySettings(), &status);
  });
  // The status is built in a local, so on failure the caller's out keeps what it held.
  if (!read) return false;
  int32_t living = 0;
  for (int32_t count : status.minionsBefore) living += count;
  // Percent of the horde limit in whole numbers, rounded down: 7 living of 30 gives 700 / 30 = 23.
  // A limit of 0 gives 0 instead of a division by zero.
  status.hordePower = status.hordeMax > 0 ? living * 100 / status.hordeMax : 0;
  *out = status;
  return true;
}

void TGameInfoSource::ReadQuests(TKZClient* client, int32_t view, std::vector<TGameInfoQuest>* out) {
  // Cleared before the tower is looked for, so a failed read leaves an empty list, not the lines
  // of an earlier view.
  out->clear();
  TLocationData here;
  if (client && client->IsKindOf(TClient::kClassId)) {
    const TLocationData& current = static_cast<TClient*>(client)->currentLocation;
    here.domain = current.domain;
    here.map = current.map;
  }
  WithLocalTower([&](TWorld& world, const TTower& tower) { ReadTowerQuests(tower, InfoQuestsOf(&world), view, here, out); });
}
