// The level-script commands that take over the player's view and controls:
// camera profiles, magnets, moves, sequences and rails, the player's input
// controls, sweep spawn mode, tutorial and text messages, and the
// cut-scenes. They post image commands to the player entity (which drops
// them while the player has no image), keep what the player stores, or hand
// the request to the world's cut-scene manager.
#pragma once
#include <cstdint>

struct lua_State;

// Image command numbers the commands post.
constexpr int32_t kImageStopSequence = 0x200B;
constexpr int32_t kImageMoveCamera = 0x201F;
constexpr int32_t kImagePlaySequence = 0x2021;
constexpr int32_t kImageDisplayTutorial = 0x2023;
constexpr int32_t kImageCloseTutorial = 0x2024;
constexpr int32_t kImageSetCameraRail = 0x2026;
constexpr int32_t kImageResetCameraRail = 0x2027;
constexpr int32_t kImageShowMessage = 0x2037;
constexpr int32_t kImageControlsEnabled = 0x2045;
constexpr int32_t kImageCameraMagnet = 0x2074;
constexpr int32_t kImageResetCameraMagnet = 0x2075;

// MoveCamera's data: two placements of nine floats, two zero words, the
// time.
constexpr int32_t kMoveCameraRecordBytes = 84;

// SetCameraMagnet's data: the target's id, then the three numbers in the
// order the camera reads them (third, first, second), then the flag byte.
constexpr int32_t kCameraMagnetRecordBytes = 20;
void BuildCameraMagnetRecord(int32_t targetId, float first, float second, float third, bool flag,
                             uint8_t (&record)[kCameraMagnetRecordBytes]);

void RegisterCameraScriptCommands(lua_State* state);
