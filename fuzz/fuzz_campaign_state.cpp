// The saved game's campaign state over hostile bytes: the bytes are read as a
// save-game image (root TGame). Whatever the lists' counters, minion types
// and name counters said, the rosters come out grouped and counted, name
// draws stay inside their colour, a player tower copied from the game works,
// and a game that loads saves again and reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EStream.h"
#include "fuzz/FuzzRoster.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "kz/Core/KZMapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterCampaignStateClasses(), true);
  (void)registered;
  if (size > (1 << 20)) return 0;
  TERef root;
  if (ParseSaveGameImage(data, static_cast<int32_t>(size), root) != 0 || !root || !root->IsKindOf(TGame::kClassId))
    return 0;
  TGame* game = root.As<TGame>();
  fuzzroster::CheckRoster(game->tower.minions);
  fuzzroster::CheckRoster(game->tower.deadMinions);
  fuzzroster::CheckRoster(game->tower.cocoonedMinions);

  const TMinionNameCounts names{{10, 6, 5, 7}, 4};
  const int32_t begin[4] = {0, 10, 16, 21};
  for (int32_t c = 0; c < 4; ++c) {
    const int32_t index = game->tower.NextNameIndex(1 << c, names);
    if (index < begin[c] || index >= begin[c] + names.counts[c]) abort();
  }
  game->PruneTravellingMinions();
  for (int32_t i = 0; i < game->travellingMinions.GetCount(); ++i)
    if (!game->tower.IsMinionTypeUnlocked(game->travellingMinions.GetMinion(i)->minionType)) abort();

  TPlayerTower player;
  HandGameToPlayer(*game, player, game->nextLocation, nullptr);
  player.IncreaseGold(5);
  player.SelectBarracksMinion(1, 3);
  player.SelectGraveyardMinion(2);
  player.ReviveDeadMinion(0);
  player.tower.statistics.kills.GetKillCount(nullptr);
  TEObjectList open;
  player.tower.CollectOpenQuests(nullptr, &open, true);

  TEMemoryStream again;
  if (BuildSaveGameImage(game, &again) != 0) abort();
  TERef reread;
  if (ParseSaveGameImage(again.GetBuffer(), again.GetSize(), reread) != 0 || !reread) abort();
  return 0;
}
