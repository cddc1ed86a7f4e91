// What the player entity posts to its image (TPlayerI) for the player's
// screen, and the script-facing operations that change the campaign state and
// then post. Every post goes through the entity's image command (posted only
// while the player has an image, or its presence flags say it is seen
// through its view); the state changes happen either way.
//
// References cross as 4-byte entity ids (-1 none), which the image resolves
// on its side; a sound crosses as the pointer to its link, which lives with
// its resource.
//
// Simulation thread only.
#pragma once
#include <cstdint>

class TKZEntity;
class TKZSFXLink;
class TPlayerE;

namespace player_messages {

constexpr int32_t kImageEvent = 0x2002;
constexpr int32_t kControlFeedback = 0x200A;
constexpr int32_t kPlaced = 0x200C;
constexpr int32_t kPlaySound = 0x200D;
constexpr int32_t kGateUsed = 0x201B;
constexpr int32_t kSkillsChanged = 0x201D;
constexpr int32_t kEntryCamera = 0x2025;
constexpr int32_t kGoldChanged = 0x2032;
constexpr int32_t kDungeonPortal = 0x2033;
constexpr int32_t kShowMessage = 0x2037;
constexpr int32_t kTaskFeedback = 0x203A;
constexpr int32_t kMaxMinions = 0x2044;
constexpr int32_t kValue2Changed = 0x2077;
constexpr int32_t kValue3Changed = 0x2078;

// The most a posted text may take with its zero: the command queue refuses
// a block of its limit or more.
int32_t MaxMessageBytes();

// The result of each post: 0 posted, -1 not (no image, or the queue
// refused it).
int32_t PostImageEvent(TPlayerE& player, const uint8_t (&event)[12]);
int32_t PostPlaySoundMessage(TPlayerE& player, const TKZSFXLink* sound);
int32_t PostControlFeedback(TPlayerE& player);
int32_t PostPlaced(TPlayerE& player);
int32_t PostTaskFeedback(TPlayerE& player);
// {GetMaxMinions}.
int32_t PostMaxMinions(TPlayerE& player);
// Script "DungeonPortal": {value}.
int32_t PostDungeonPortal(TPlayerE& player, int32_t value);
// Script "ShowPlayerMessage": the text and its zero; no text posts the zero
// alone, a text too long for the queue is cut, keeping its zero.
int32_t ShowPlayerMessage(TPlayerE& player, const char* text);
// Scripts "IncreaseGold", "IncreaseValue2", "IncreaseValue3": the tower adds
// the amount (gold within the game-wide cap, CampaignCaps.h), then the
// change is posted.
void IncreaseGold(TPlayerE& player, int32_t amount);
void IncreaseValue2(TPlayerE& player, int32_t amount);
void IncreaseValue3(TPlayerE& player, int32_t amount);
// After the world activated the player: {the current entry point's old
// camera sequence and entry cut-scene (ids, -1 none), the camera rail (its
// id, target id and two numbers), the leader's position and facing (x,
// z)}; the third spawn flag is set. The entry point's links come with the
// entry-point markers; until then both are -1.
constexpr int32_t kEntryCameraBytes = 44;
int32_t PostEntryCamera(TPlayerE& player);
// Scripts "EnableVorthaneSkill", "DisableVorthaneSkill": the tower's
// enabled skills under its lock, then the change is posted. No skill name
// changes nothing.
void EnableVorthaneSkill(TPlayerE& player, const char* skill, int32_t value);
void DisableVorthaneSkill(TPlayerE& player, const char* skill, int32_t value);

}  // namespace player_messages
