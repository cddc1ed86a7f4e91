// The level-script commands that take over the player's view and controls:
// camera magnets and sequences, the player's input controls and text
// messages, and the cut-scene stop. They only post image commands to the
// player entity (which drops them while the player has no image) or hand
// the request to the world's cut-scene manager.
#pragma once
#include <cstdint>

struct lua_State;

// Image command numbers the commands post.
constexpr int32_t kImageStopSequence = 0x200B;
constexpr int32_t kImagePlaySequence = 0x2021;
constexpr int32_t kImageShowMessage = 0x2037;
constexpr int32_t kImageControlsEnabled = 0x2045;
constexpr int32_t kImageCameraMagnet = 0x2074;
constexpr int32_t kImageResetCameraMagnet = 0x2075;

// SetCameraMagnet's data: the target's id, then the three numbers in the
// order the camera reads them (third, first, second), then the flag byte.
constexpr int32_t kCameraMagnetRecordBytes = 20;
void BuildCameraMagnetRecord(int32_t targetId, float first, float second, float third, bool flag,
                             uint8_t (&record)[kCameraMagnetRecordBytes]);

void RegisterCameraScriptCommands(lua_State* state);
