#include "game/Player/Player.h"

#include "game/Settings/Map.h"

TKZLocalEntity* TPlayerE::GetViewEntity() const {
  if (auto* current = viewEntity.As<TKZLocalEntity>()) return current;
  return defaultViewEntity.As<TKZLocalEntity>();
}

void TPlayerE::SetViewRanges(const float ranges[4]) {
  for (int32_t i = 0; i < 4; ++i) viewRanges[i] = ranges[i];
}

float TPlayerE::GetViewRange(int32_t sizeClass) const {
  return sizeClass >= 0 && sizeClass < 4 ? viewRanges[sizeClass] : -1.0f;
}

bool& MatchWon() {
  static bool won = false;
  return won;
}

namespace {
// A new map's first player: a player entity of the side.
int32_t MakeMapPlayer(TSideE* side, const char*, TERef& out) {
  TECreateObject<TPlayerE>(out);
  auto* player = out.As<TPlayerE>();
  if (!player) return -1;
  player->SetSide(side);
  return 0;
}
}  // namespace

void RegisterPlayerClasses() {
  RegisterObjectClass<TPlayerE>();
  TMap::SetPlayerFactory(&MakeMapPlayer);
}
