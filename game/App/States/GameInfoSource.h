// What the game-information screen shows, read from the local player's
// records on the main thread: the minion counts of the player's image, and
// the tower record (roster, treasury, spells, tyranny, quests) under the
// tower's read lock, the world found under the core's lock.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Menus/Play/GameInfoWindow.h"

class TTower;
class TGameplayRS;
class TQuestSettingsList;
class TLocationData;

class TGameInfoSource : public IGameInfoSource {
 public:
  bool ReadStatus(TKZClient* client, TGameInfoStatus* out) override;
  void ReadQuests(TKZClient* client, int32_t view, std::vector<TGameInfoQuest>* out) override;
};

// The tower record's part of the status (counts from the roster, gold, the
// spell levels in the gauges' order, tyranny, the followed quest).
void ReadTowerStatus(const TTower& tower, const TGameplayRS* settings, TGameInfoStatus* out);
// The view's quests of the tower record: list line, name, tasks, whether the
// quest's map is another than `here`.
void ReadTowerQuests(const TTower& tower, const TQuestSettingsList* quests, int32_t view, const TLocationData& here,
                     std::vector<TGameInfoQuest>* out);
