/*
 * Packs what the player's screen needs into small payloads, hands them to the entity's image
 * command, and folds a negative result into -1 and anything else into 0. The script operations
 * change the tower first and post afterwards, dropping the post's result, so a refused post does
 * not undo the change. Their notices carry no amount or skill, just the message number.
 */
#include "game/Player/PlayerMessages.h"

#include <cstring>
#include <vector>

#include "game/Player/Player.h"
#include "game/Player/PlayerServices.h"
#include "game/Settings/Campaign/CampaignCaps.h"
#include "kz/Entity/KZViewManager.h"

namespace player_messages {

int32_t MaxMessageBytes() { return TKZSharedViewManager::kRingBlockLimit - 1; }

int32_t PostImageEvent(TPlayerE& player, const uint8_t (&event)[12]) {
  return player.SendImageCommand(kImageEvent, event, static_cast<int32_t>(sizeof event)) < 0 ? -1 : 0;
}

int32_t PostPlaySoundMessage(TPlayerE& player, const TKZSFXLink* sound) {
  // The payload is the pointer's own bytes, not the link's, so the link must still exist when the
  // image handles the message.
  return player.SendImageCommand(kPlaySound, &sound, static_cast<int32_t>(sizeof sound)) < 0 ? -1 : 0;
}

int32_t PostControlFeedback(TPlayerE& player) {
  return player.SendImageCommand(kControlFeedback, nullptr, 0) < 0 ? -1 : 0;
}

int32_t PostPlaced(TPlayerE& player) { return player.SendImageCommand(kPlaced, nullptr, 0) < 0 ? -1 : 0; }

int32_t PostTaskFeedback(TPlayerE& player) { return player.SendImageCommand(kTaskFeedback, nullptr, 0) < 0 ? -1 : 0; }

int32_t PostMaxMinions(TPlayerE& player) {
  const int32_t maximum = player.GetMaxMinions();
  return player.SendImageCommand(kMaxMinions, &maximum, 4) < 0 ? -1 : 0;
}

int32_t PostDungeonPortal(TPlayerE& player, int32_t value) {
  return player.SendImageCommand(kDungeonPortal, &value, 4) < 0 ? -1 : 0;
}

int32_t ShowPlayerMessage(TPlayerE& player, const char* text) {
  if (!text) text = "";
  // One byte is kept back for the zero: were MaxMessageBytes 100, the limit would be 99, and 99
  // characters plus the zero make 100.
  const size_t limit = static_cast<size_t>(MaxMessageBytes()) - 1;
  const size_t length = strnlen(text, limit);
  // The second test is reached when strnlen stopped at the limit; a zero there means the text fits
  // exactly and needs no cut.
  if (length < limit || text[length] == '\0')
    return player.SendImageCommand(kShowMessage, text, static_cast<int32_t>(length + 1)) < 0 ? -1 : 0;
  // Too long for the queue: cut, with its zero.
  std::vector<char> cut(text, text + length);
  cut.push_back('\0');
  return player.SendImageCommand(kShowMessage, cut.data(), static_cast<int32_t>(cut.size())) < 0 ? -1 : 0;
}

int32_t PostEntryCamera(TPlayerE& player) {
  uint8_t record[kEntryCameraBytes] = {};
  // Layout: four ids in bytes 0-15, the rail numbers from 16, five pose floats from 24, and 24 + 5
  // * 4 = 44 = kEntryCameraBytes.
  const int32_t ids[4] = {-1, -1, player.cameraRailId, player.cameraRailTargetId};
  std::memcpy(record, ids, sizeof ids);
  std::memcpy(record + 16, player.cameraRailNumbers, sizeof player.cameraRailNumbers);
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEVector2 facing = {0.0f, 0.0f};
  player_services::GetLeaderPose(player, &position, &facing, nullptr);
  const float pose[5] = {position.x, position.y, position.z, facing.x, facing.y};
  std::memcpy(record + 24, pose, sizeof pose);
  // Set before the post and whatever its result.
  player.spawnFlags[2] = 1;
  return player.SendImageCommand(kEntryCamera, record, kEntryCameraBytes) < 0 ? -1 : 0;
}

void IncreaseGold(TPlayerE& player, int32_t amount) {
  AddCappedGold(player.GetTower(), amount);
  player.SendImageCommand(kGoldChanged, nullptr, 0);
}

void IncreaseValue2(TPlayerE& player, int32_t amount) {
  player.GetTower().IncreaseValue2(amount);
  player.SendImageCommand(kValue2Changed, nullptr, 0);
}

void IncreaseValue3(TPlayerE& player, int32_t amount) {
  player.GetTower().IncreaseValue3(amount);
  player.SendImageCommand(kValue3Changed, nullptr, 0);
}

void EnableVorthaneSkill(TPlayerE& player, const char* skill, int32_t value) {
  // Returning here also skips the post, so no notice goes out for a change that was not made.
  if (!skill) return;
  player.GetTower().EnableSkill(skill, value);
  player.SendImageCommand(kSkillsChanged, nullptr, 0);
}

void DisableVorthaneSkill(TPlayerE& player, const char* skill, int32_t value) {
  if (!skill) return;
  player.GetTower().DisableSkill(skill, value);
  player.SendImageCommand(kSkillsChanged, nullptr, 0);
}

}  // namespace player_messages
