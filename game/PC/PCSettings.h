// The PC build's machine-specific choices: the settings file "Settings.dat"
// in the save folder (a TKZRegistry property list), the one-word language
// file "Language.dat" in the game folder, the keyboard and mouse binding
// tables built from the settings, and the graphics, display and audio keys.
//
// Every key is read through the property list's getters, which add a missing
// key with its default, so the next save writes the complete set of keys.
// Every function accepts a null settings list and then answers the defaults.
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "base/Text/LanguageWord.h"
#include "base/System/ETypes.h"

class TKZPropertyList;

inline constexpr const char* kSettingsFileName = "Settings.dat";

// --- Language -------------------------------------------------------------------

// The language: the settings' "Language", overridden by "Language.dat" in the
// game folder (basePath ends with "\"), normalised.
TEString GetSettingsLanguage(TKZPropertyList* settings, const char* basePath);

// --- Key bindings -----------------------------------------------------------------

// Actions a key or mouse input can be bound to.
enum TPCKeyAction : int32_t {
  kActionNone = -1,
  kActionCameraManual = 0,
  kActionMoveForward = 1,
  kActionMoveLeft = 2,
  kActionMoveBackward = 3,
  kActionMoveRight = 4,
  kActionAction = 5,
  kActionSelectBrown = 6,
  kActionSelectRed = 7,
  kActionSelectGreen = 8,
  kActionSelectBlue = 9,
  kActionSelectAll = 10,
  kActionNextMinion = 11,
  kActionPrevMinion = 12,
  kActionLock = 25,
  kActionHold = 26,
  kActionMarker = 27,
  kActionCast = 28,
  kActionSend = 29,
  kActionSweep = 30,
  kActionRecall = 31,
  kActionCameraCenter = 35,
  kActionPrevTarget = 36,
  kActionNextTarget = 37,
};

// Mouse input codes.
inline constexpr int32_t kMouseWheelFirst = 271;
inline constexpr int32_t kMouseWheelSecond = 272;
inline constexpr int32_t kMouseButton1 = 273;
inline constexpr int32_t kMouseButton2 = 274;
inline constexpr int32_t kMouseButton3 = 275;

inline constexpr int32_t kKeyboardBindingCount = 255;  // indexed by virtual-key code
inline constexpr int32_t kMouseBindingCount = 281;     // indexed by mouse input code

// Action per code, kActionNone where nothing is bound.
struct TPCKeyBindings {
  int32_t keyboard[kKeyboardBindingCount];
  int32_t mouse[kMouseBindingCount];

  TPCKeyBindings() { Clear(); }
  void Clear();
};

// Reads every binding key (adding the missing ones with their defaults, which
// depend on the language for four keys) and binds each code of 0 or more to
// the key's action; a later key wins a code. A code outside its table is
// ignored with one log line. The tables are not cleared first.
void BuildKeyBindings(TKZPropertyList* settings, const char* language, TPCKeyBindings* bindings);

// --- The settings file --------------------------------------------------------------

// Reads the settings file at `path` into `settings` (emptied first).
// 0 when the file exists: a damaged, empty or unreadable one is logged and
// leaves the list empty, so the defaults apply (*damaged set when given).
// E_FAIL when there is no such file: the caller ends the program. (The
// Windows build launches its configuration program here; this build
// launches nothing.)
HRESULT LoadSettingsFile(const char* path, TKZPropertyList* settings, bool* damaged = nullptr);

// The name a damaged settings file is kept under, beside the new one.
inline constexpr const char* kDamagedSettingsSuffix = ".bad";

// What the display's LoadSettings needs back.
struct TPCSettingsState {
  bool mouseControl = true;   // "MouseControl"
  bool exitRequested = false;  // set when the settings file is missing
  bool damaged = false;        // the file was damaged: the defaults apply
  TEString keptAs;             // where the damaged file was kept (empty: it was not)
  TPCKeyBindings bindings;
};
// The display's LoadSettings: reads saveFolder + "Settings.dat" into
// `settings`; when it exists, reads "MouseControl" and builds the binding
// tables for the language (basePath: the game folder, for "Language.dat") and
// answers 0. A damaged file is renamed to "Settings.dat.bad" (replacing an
// older one) and a file of the defaults written in its place (both logged).
// When it is missing: exitRequested is set (the display sets its
// exit-requested bit) and E_FAIL is answered.
HRESULT LoadPCSettings(const char* saveFolder, const char* basePath, TKZPropertyList* settings,
                       TPCSettingsState* state);
// Writes the list to saveFolder + "Settings.dat" through a side file, so a
// failed write leaves the previous file whole. 0 or E_FAIL.
HRESULT SaveSettingsFile(const char* saveFolder, TKZPropertyList* settings);

// Adds every key of the settings file with its default (bindings for the
// language; "Language" set to the normalised language when one is given).
void AddDefaultSettings(TKZPropertyList* settings, const char* language);
// Writes a settings file at `path` holding every key with its default; for
// preparing a game and save folder. 0 or E_FAIL.
HRESULT WriteDefaultSettingsFile(const char* path, const char* language);

// --- Display, audio, input and device keys ------------------------------------------

struct TPCDisplayMode {
  int32_t width = -1;
  int32_t height = -1;
  int32_t refresh = 0;  // -1 any
  bool windowed = true;
};

struct TPCDisplaySettings {
  int32_t width = 1024;
  int32_t height = 768;
  int32_t refresh = -1;  // -1 any
  bool windowed = false;
  bool vsync = true;
  TPCDisplayMode lastKnownGood;
};
// "DisplayWidth", "DisplayHeight", "DisplayRefreshRate", "DisplayWindowed",
// "VSync" and the four "LastKnownGood..." keys.
TPCDisplaySettings ReadDisplaySettings(TKZPropertyList* settings);
// Writes "DisplayWindowed" and, when not windowed, the full-screen mode keys.
// The display then makes them its requested mode (or leaves full screen).
void WriteDisplaySettings(TKZPropertyList* settings, int32_t refresh, int32_t width, int32_t height,
                          bool windowed);
void SaveLastKnownGoodDisplay(TKZPropertyList* settings, const TPCDisplayMode& mode);

// The texture detail level for "GameDetailLevel": 0 and 1 as they are, 4
// (custom) "TextureDetail" when it is 0 or 1 (else 2), any other 2.
int32_t GetTextureDetailLevel(TKZPropertyList* settings);

struct TPCSoundSettings {
  int32_t output = 0;   // "AudioOutput"
  int32_t quality = 2;  // "AudioQuality"; 0 also silences videos
};
TPCSoundSettings ReadSoundSettings(TKZPropertyList* settings);

bool GetMouseControlSetting(TKZPropertyList* settings);            // "MouseControl"
void SetMouseControlSetting(TKZPropertyList* settings, bool on);
bool GetAmbientEffectsSetting(TKZPropertyList* settings);          // "amBX"
bool GetCustomGamePadSetting(TKZPropertyList* settings, int32_t player);  // "CustomGamePad", "...Player2"

// Keys of the online back-end, kept as settings with their built-in values.
TEString GetOnlineAccessKey(TKZPropertyList* settings);  // "OnlineAccessKey"
TEString GetOnlineSecretKey(TKZPropertyList* settings);  // "OnlineSecretKey"
// The lobby service: "OnlineServer" (default 127.0.0.1) and "OnlinePort"
// (default 30930; a value outside 1-65535 reads as the default).
TEString GetOnlineServer(TKZPropertyList* settings);
int32_t GetOnlinePort(TKZPropertyList* settings);

// --- Graphics detail ----------------------------------------------------------------

// The values of a graphics detail record.
struct TPCGraphicsDetail {
  bool shadows = true;           // "Shadows Enabled"
  float particleDetail = 1.0f;   // "Max Particle Detail % (0-1)"
  bool bloomFilter = true;       // "Bloom Filter"
  bool soilCover = true;         // "Soil Cover"
  bool waterReflection = true;   // "Water Reflection"
  bool sunGlare = true;          // "Sun glare"
  bool normalMapping = true;     // "Normal Mapping"
  bool distortion = true;        // "Distortion Effect"
  int32_t textureDetail = 2;     // "Texture Detail"
  int32_t viewDistance = 2;      // "View Distance"
  float debrisDetail = 1.0f;     // "Debris Detail (%) [0 .. 1]"
  float highDetailTerrainRange = 80.0f;  // "High Detail Terrain Range"
  bool edgeBlurring = true;
  bool depthOfField = true;
  bool motionBlur = true;
  int32_t shadowDetail = 2;
};
// The detail values for "GameDetailLevel" (its value goes to *level when
// given): levels 0-3 start from that preset (any other level but 4 from
// preset 2, and then behaves as level 2) and set motion blur, edge blurring,
// depth of field and shadow detail by level; level 4 (custom) starts from
// preset 2 and takes the custom keys.
TPCGraphicsDetail BuildGraphicsDetail(TKZPropertyList* settings, const TPCGraphicsDetail presets[4],
                                      int32_t* level);
