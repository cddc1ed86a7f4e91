#include "game/Player/Player.h"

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

void RegisterPlayerClasses() { RegisterObjectClass<TPlayerE>(); }
