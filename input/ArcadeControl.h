// Custom pad mapping: for players 1 and 2, each of 23 pad roles bound to a
// key of the keyboard and/or one object of one DirectInput controller (a
// button, one half of an axis, one direction of a hat). The bindings come
// from "GamePadConf.dat" in the configuration folder, which the game only
// reads. The module keeps its own DirectInput interface and system keyboard,
// scans the bound controllers once per frame and answers for each control
// whether it is pressed and how far.
//
// "GamePadConf.dat" (little-endian): 46 records, player 1 roles 0 to 22 then
// player 2; bytes after the 46th are ignored. A record is an int32 length and
// that many bytes: flags (bit 0 a key follows, bit 1 a controller object
// follows), the int32 DirectInput key code, the 16-byte controller instance
// GUID, the object number and, for object 1, the button number.
//
// Operations report failures as text ("Error in Arcade_Control::%s: %s: %s",
// operation, message, DirectX text); null means success. A returned text
// stays valid until the next call into the module. Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Input.h"

struct TPlatformWindow;

// Pad roles, by index within a player's 23 controls.
enum ArcadeRole : int32_t {
  kRoleMoveForward = 0,
  kRoleMoveRight = 1,
  kRoleMoveBackward = 2,
  kRoleMoveLeft = 3,
  kRoleSweepForward = 4,
  kRoleSweepRight = 5,
  kRoleSweepBackward = 6,
  kRoleSweepLeft = 7,
  kRoleButtonA = 8,
  kRoleButtonB = 9,
  kRoleButtonX = 10,
  kRoleButtonY = 11,
  kRoleLeftTrigger = 12,
  kRoleLeftShoulder = 13,
  kRoleRightTrigger = 14,
  kRoleRightShoulder = 15,
  kRoleDpadUp = 16,
  kRoleDpadRight = 17,
  kRoleDpadDown = 18,
  kRoleDpadLeft = 19,
  kRoleStart = 20,
  kRoleBack = 21,
  kRoleToggleCamera = 22,
  kArcadeRoleCount = 23,
};
constexpr int32_t kArcadePlayers = 2;

class Arcade_Control {
 public:
  class Device_Node;

  virtual ~Arcade_Control();

  bool destroyed = false;
  int32_t mappingFlags = 0;  // bit 0 a key, bit 1 a controller object
  int32_t key = 0;           // DirectInput key code 0 to 255
  plat::Guid guid;
  int32_t object = 0;   // 0 none, 1 button, 2 to 53 half axes and hat directions
  int32_t button = -1;  // 0 to 127 for object 1
  std::string errorText;
  bool readThisFrame = false;
  bool pressed = false;
  bool pressedLastFrame = false;
  float value = 0.0f;
};

// Starts the module with the window and reads the mapping file at `path`.
const char* InitCustomPads(TPlatformWindow* window, const char* path);
// Reads the mapping file into the 46 controls (all cleared first).
const char* ReadPadConfigFile(const char* path);
// Decodes one record's bytes into a control and binds it.
const char* Read_Config_Memory(Arcade_Control* control, const uint8_t* bytes, int32_t length);
// parts: 0 none, bit 0 the key, bit 1 the controller object.
const char* Set_Control_Mapping(Arcade_Control* control, int32_t parts, int32_t key, const plat::Guid& guid,
                                int32_t object, int32_t button);
// The per-frame scan of the system keyboard and every controller.
const char* Scan_All_Devices();
// The system keyboard's cooperative level.
const char* Set_Coop_Level(uint32_t level);
// Whether the control is pressed this frame; also sets its value.
bool ReadControlState(Arcade_Control* control);
// The positive control's value when above 0, else minus the negative one's;
// 0 unless the mapping runs and the player is 0 or 1.
float GetCustomAxis(int32_t player, int32_t positiveRole, int32_t negativeRole);
// Pressed state of one role; false unless the mapping runs and the player is
// 0 or 1.
bool IsCustomRolePressed(int32_t player, int32_t role);
// Releases every controller, the keyboard and the interface.
void ShutdownArcadeControl();

// One of the 46 controls; null outside the range.
Arcade_Control* GetArcadeControl(int32_t player, int32_t role);
bool IsArcadeControlRunning();
// Controllers known to the module (bound to at least one control).
int32_t ArcadeDeviceCount();
