// What a minion asks of its player: where to follow, where the player
// stands, and the alert record of its colour.
#include "game/Player/Player.h"

bool TPlayerE::GetFollowPoint(TCharacterE* follower, TEVector3* out) {
  TCharacterE* main = GetMainCharacter();
  if (!follower || !out || !main) return false;
  *out = main->GetWorldTransform().position;
  return true;
}

bool TPlayerE::GetPlayerNode(TKZNode* node, TEVector3* position) {
  TCharacterE* main = GetMainCharacter();
  if (!node || !position || !main) return false;
  *node = main->GetNode();
  *position = main->GetWorldTransform().position;
  return true;
}

void TPlayerE::RefreshColourAlert(int32_t colourIndex, const TEVector3& position, int64_t time) {
  if (colourIndex < 0 || colourIndex >= 4) return;
  colourAlerts[colourIndex].position = position;
  colourAlerts[colourIndex].time = time;
}
