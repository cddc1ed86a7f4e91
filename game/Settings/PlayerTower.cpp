/*
 * Keeps the active quest behind the tower's write section, for reads too.
 */
#include "game/Settings/PlayerTower.h"

void TPlayerTower::SetActiveQuest(int32_t questId) {
  WriteSection section(*this);
  tower.activeQuest = questId;
}

int32_t TPlayerTower::GetActiveQuest() {
  WriteSection section(*this);
  return tower.activeQuest;
}
