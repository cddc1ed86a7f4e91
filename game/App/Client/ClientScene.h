// TScene: the game's client scene, one per local client, over the engine's
// map scene. On top of the world it shows spoken dialogue with subtitles,
// cut-scenes with their camera, letterbox and fade, videos played in the
// scene, the weapon and arrow trails and the task icons; it keeps the cut-scene
// fade (the display's fade is the game states'), sends the debug-info mode to
// the simulation when it changes, and keeps four image selections (players,
// characters, the minimap and its markers) current for the render side.
//
// The game's view messages (8192 and up) arrive through HandleMessage after
// the engine's; each carries a fixed little-endian block (below), and a block
// of another size is ignored.
//
// Main thread only.
#pragma once
#include "game/App/Client/LetterboxBars.h"
#include <cstdint>
#include <vector>

#include "base/Text/EString.h"
#include "game/App/Client/MotionTrails.h"
#include "game/App/Display/ScreenFade.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Entity/Core/LocalImage.h"
#include "kz/Effects/KZEffectLinks.h"
#include "kz/World/KZScene.h"

class TClient;
class TREDebugRenderer;

// --- Selection images ---------------------------------------------------------------
class TPlayerSelectionI : public TKZImageSelection {
  TE_CLASS_INFO(TPlayerSelectionI, TKZImageSelection, 0x46002c)

 public:
  static constexpr uint32_t kImageClassId = 0x46002a;  // TPlayerI
  bool AcceptsImage(TKZImage* image) override;
};

class TMinimapSelectionI : public TKZImageSelection {
  TE_CLASS_INFO(TMinimapSelectionI, TKZImageSelection, 0x46bc07)

 public:
  static constexpr uint32_t kImageClassId = 0x46bbf1;  // TMinimapManagerI
  bool AcceptsImage(TKZImage* image) override;
};

class TMinimapMarkerSelectionI : public TKZImageSelection {
  TE_CLASS_INFO(TMinimapMarkerSelectionI, TKZImageSelection, 0x46bc15)

 public:
  static constexpr uint32_t kImageClassId = 0x46bc11;  // TMinimapMarkerI
  bool AcceptsImage(TKZImage* image) override;
};

class TCharacterSelectionI : public TKZImageSelection {
  TE_CLASS_INFO(TCharacterSelectionI, TKZImageSelection, 0x460034)

 public:
  static constexpr uint32_t kImageClassId = 0x464017;  // TCharacterI
  bool AcceptsImage(TKZImage* image) override;
};

// --- The game's view messages ---------------------------------------------------------
enum TSceneGameMessage : int32_t {
  kSceneGameMessageFirst = 8192,
  kSceneStartSpeech = 8201,        // TSpeechRecord, kSpeechRecordBytes
  kSceneCutSceneFadeOut = 8232,    // none, or {float seconds, uint32 colour}
  kSceneCutSceneFadeIn = 8233,     // the same
  kSceneBeginCutScene = 8236,      // TCutSceneRecord, kCutSceneRecordBytes
  kSceneEndCutScene = 8237,        // none
  kSceneStopSpeechOf = 8239,       // {int32 speech id, uint8 stop sound, 3 bytes}
  kSceneCutSceneCamera = 8257,     // TCutSceneCameraRecord, kCutSceneCameraBytes
  kScenePlayVideo = 8262,          // a zero-terminated file name, 2 to 260 bytes
  kSceneStopVideo = 8263,          // none
  kSceneShowBanner = 8265,         // {int32 location id, int32 entry index}
  kSceneLetterbox = 8266,          // {float amount}
  kSceneHideBanner = 8267,         // none
  kSceneStopSpeech = 8286,         // none
  kSceneKeptControl = 8319,        // none
  kSceneActiveControl = 8320,      // none
};

// A line of dialogue: 152 bytes, the text key zero-terminated at 24.
struct TSpeechRecord {
  static constexpr int32_t kKeySize = 128;
  int32_t speechId = -1;
  int32_t speaker = -1;  // entity id, -1 none
  float volume = 1.0f;
  float pitch = 1.0f;
  float fade = 0.0f;
  uint8_t positional = 1;
  uint8_t looping = 0;
  uint8_t skipped = 0;  // a line that may be skipped does not stop the current one
  char textKey[kKeySize] = {};
};
constexpr int32_t kSpeechRecordBytes = 152;
void PackSpeechRecord(const TSpeechRecord& record, uint8_t out[kSpeechRecordBytes]);
// False, nothing read, unless size is 152 and the key is terminated.
bool UnpackSpeechRecord(const void* data, int32_t size, TSpeechRecord* out);

// Camera values a cut-scene keeps: position, target, field of view (degrees).
struct TCutSceneCameraValues {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEVector3 target = {0.0f, 0.0f, 1.0f};
  float fieldOfView = 0.0f;
};

// A cut-scene's start: its camera and flags (bit 0 letterbox); 32 bytes.
struct TCutSceneRecord {
  static constexpr uint32_t kLetterbox = 0x1;
  TCutSceneCameraValues camera;
  uint32_t flags = 0;
};
constexpr int32_t kCutSceneRecordBytes = 32;

// A cut-scene camera message, little-endian, 60 bytes: position (3 floats,
// 0), rotation quaternion x, y, z, w (12), blend 0..1 (28: 0 the gameplay
// camera, 1 this placement), field of view in degrees, -1 keeps the
// camera's (32), focus distance, -1 none (36), front focus length (40),
// depth-of-field value (44), absolute byte (48: the placement as it is,
// without blending; 49-51 zero), the length of the record's text, always 0
// (52), the depth-of-field grid type (56).
constexpr int32_t kCutSceneCameraBytes = 60;
void PackCutSceneCameraRecord(const TCutSceneCameraKey& record, uint8_t out[kCutSceneCameraBytes]);
// False, nothing read, unless size is 60, every float is finite, the
// rotation has a length (it is normalised), the blend lies in 0..1 and the
// text length is 0.
bool UnpackCutSceneCameraRecord(const void* data, int32_t size, TCutSceneCameraKey* out);

// The detail values a scene takes with its map scene settings.
struct TSceneDetailValues {
  bool waterReflection = true;
  bool sunGlare = true;
  int32_t waterColourKind = 0;
  float shadowDistance = 60.0f;
  // How far the terrain's high-detail patches reach before the low-detail
  // terrain takes over (the detail level's "High Detail Terrain Range").
  float terrainDetailRange = 80.0f;
  // The detail level's "Max Particle Detail % (0-1)": the effects manager's
  // detail scale with one view.
  float particleDetail = 1.0f;
  // The detail level's "Normal Mapping" (trees cross-fade their levels of
  // detail only with it).
  bool normalMapping = true;
};

// A task icon as the scene files it for drawing.
struct TTaskIconSprite {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  float size = 0.0f;
  uint32_t colours[3] = {0, 0, 0};
  uint8_t frame = 0;
};

// The icon settings of the game's render settings.
struct TTaskIconSettings {
  float innerFade = 10.0f;
  float outerFade = 20.0f;
  float sizeSlope = 0.02f;
  float sizeOffset = 0.5f;
  uint32_t taskColours[2] = {0xFFFFFF, 0xFFFF00};
  uint8_t frames[2] = {0, 1};
};

// The full-screen effect over the scene: two effect resources and a colour;
// switched on with a strength (0..1) by the client's fades.
struct TSceneScreenEffect {
  TERef effects[2];
  uint32_t colour = 0xFFFFFF;
  bool on = false;
  float strength = 0.0f;
  void Clear() {
    effects[0].ReleaseRef();
    effects[1].ReleaseRef();
    colour = 0xFFFFFF;
  }
  void SwitchOn(float value) {
    on = true;
    strength = value;
  }
  void SwitchOff() { on = false; }
};

class TScene;
class SceneDebrisWorld;

// The scene's effects player: plays the effect (its reference and index)
// that an image's command 8293 names at the record's world point, with the
// volume and channel the image gives. Filled by the effects manager at
// start-up; none: the scene plays no effects.
using TSceneEffectsPlayer = void (*)(TScene* scene, int32_t effectReference, int32_t index,
                                     const TMultimediaPlayRecord& record, int32_t volume, int32_t channel);
void SetSceneEffectsPlayer(TSceneEffectsPlayer player);

class TScene : public TKZScene, public TLocalImageScene {
  TE_CLASS_INFO(TScene, TKZScene, 0x460004)

 public:
  // Scene flags besides the engine's: 1 the HUD returns after a cut-scene,
  // 4 hidden (no subtitles, no trails, no interface), 0x10 the HUD flag a
  // cut-scene clears.
  static constexpr uint32_t kFlagHudAfterCutScene = 0x1;
  static constexpr uint32_t kFlagHidden = 0x4;
  static constexpr uint32_t kFlagHud = 0x10;
  static constexpr int64_t kSubtitleHold = 1000000;     // after the speech ends

  // Adds the player, minimap and marker selections to the image manager's.
  TScene();
  ~TScene() override;

  // The engine's, then the display's fade record from the settings.
  HRESULT Initialize(const TKZSceneSettings* settings) override;
  void SetDisplayFade(TScreenFade* fade) { displayFade_ = fade; }
  TScreenFade* GetDisplayFade() const { return displayFade_; }
  // The engine's messages, then the game's; blocks of another size than the
  // message's are ignored.
  void HandleMessage(int32_t type, const void* data, int32_t size) override;
  HRESULT Activate(bool refresh = false) override;
  HRESULT Deactivate() override;
  HRESULT RestoreDeviceObjects(TREDevice* device) override;
  HRESULT ReleaseDeviceObjects() override;
  void Update(const TKZSceneFrameTime& frame) override;
  HRESULT Render(const TKZSceneRenderRecord& record) override;
  float GetSpeechVolumeValue() const { return speechVolumeFromSettings ? speechVolume : 0.0f; }
  bool IsCutSceneRunning() const override { return cutScene != 0; }
  float GetDrawDistance(int32_t distanceClass) const override {
    return distanceClass >= 0 && distanceClass < 4 ? distances[distanceClass] : 0.0f;
  }
  int32_t GetDetailSetting() const override { return settingsKind; }
  bool UsesNormalMapping() const override { return detail.normalMapping; }

  // --- Dialogue -----------------------------------------------------------------------
  // -1 while skipping, for a key without a speech or a stream name of 150
  // characters or more; else the stream plays and the line is current.
  int32_t StartSpeech(const TSpeechRecord& record);
  void StopSpeech(bool stopSound);
  // The stream's finish callback.
  void OnSpeechFinished(int32_t speechId);
  // --- Cut-scenes ---------------------------------------------------------------------
  void BeginCutScene(const TCutSceneRecord& record);
  void EndCutScene();
  // --- Settings, debug info, pause ------------------------------------------------
  // Keeps the settings (counted) and the kind, and applies the detail (the
  // terrain scene's detail range among it, now or when it is initialised).
  void ApplyMapSceneSettings(TEObject* settings, int32_t kind, const TSceneDetailValues& detail);
  // A TDebugInfoCommand goes out when the mode changed since the last one.
  void SendDebugInfoMode();
  // The path debug view: the running world's node manager draws the nodes
  // in the camera's frustum (mode 1 or 2) under a reader's share of its
  // lock, taken through the core. -1 when the flag is clear or no world
  // runs.
  int32_t DrawPathDebug(TREDebugRenderer* renderer);
  // Asks the client's pause callback to pause the game with the value.
  void RequestPause(int32_t value);
  // Split-screen: water reflection off (its targets released), listener
  // mode 2 and weight 0.3; ending it resets the detail state, mode 1, 1.0.
  void EnterSplitScreen();
  void LeaveSplitScreen();
  // The water scene's reflection switch follows waterReflection.
  void ApplyWaterReflection();
  // Whether the interface is not drawn over this scene.
  bool HidesInterface() const { return (flags & kFlagHidden) != 0; }
  // The scene reports a map loaded through it (closed when split-screen ends).
  bool HasLoadedMap() const { return loadedMap != 0; }
  void CloseLoadedMap() { loadedMap = 0; }
  // Fills the sprite of a task icon request (see TTaskIconSprite).
  TTaskIconSprite MakeTaskIconSprite(const TTaskIconRecord& icon) const;
  void QueueDebugLine(const TEVector3& from, const TEVector3& to, uint32_t colour);

  // --- TLocalImageScene -----------------------------------------------------------
  int32_t NextImageIndex() override { return imageCounter++; }
  void GetFrameTimes(int32_t out[2]) override;
  void QueueTaskIcon(const TTaskIconRecord& icon) override;
  int32_t GetPlayerCount() override;
  bool ApplyCameraEffect(const void*) override { return false; }
  // Through the scene's effects player.
  void PlayEffect(int32_t effectReference, int32_t index, const TMultimediaPlayRecord& record, int32_t volume,
                  int32_t channel) override;
  int32_t GetCurrentLayer() override { return -1; }
  bool IsLayerTintOn() override { return false; }
  void ReleaseSwingTrailOf(const void* owner) override;
  void SetLocalPlayerFocus(const TEVector3& position, float radius) override {
    localPlayerFocus = position;
    localPlayerFocusRadius = radius;
  }
  // A hidden scene keeps the players' positional sounds quiet.
  bool SuppressesPlayerSounds() const override { return (flags & kFlagHidden) != 0; }
  void PlaySoundSetAt(TEObject* set, const TEVector3& position) override;

  TClient* GetGameClient() const;
  TPlayerSelectionI& GetPlayerSelection() { return *playerSelection_; }
  TMinimapSelectionI& GetMinimapSelection() { return *minimapSelection_; }
  TMinimapMarkerSelectionI& GetMarkerSelection() { return *markerSelection_; }
  TCharacterSelectionI& GetCharacterSelection() { return *characterSelection_; }
  TMotionTrailManager& GetTrails() { return trails_; }
  // The core's debris world, whose pieces the scene draws each frame (none:
  // no debris).
  void SetDebrisWorld(const SceneDebrisWorld* world) { debrisWorld_ = world; }

  TERef mapSceneSettings;
  // Where the local player's controlled character stands, as its image
  // published it last.
  TEVector3 localPlayerFocus = {0.0f, 0.0f, 0.0f};
  float localPlayerFocusRadius = 0.0f;
  int32_t settingsKind = 2;
  TSceneDetailValues detail;
  float shadowDistances[4] = {60.0f, 51.0f, 15.0f, 30.0f};
  float waterBlend = 0.7f;
  TSpeechRecord speech;
  int32_t speechStream = 0;
  uint8_t blink = 1;
  float blinkTimer = 0.0f;
  float blinkPeriod = 0.5f;
  uint8_t speechPositional = 1;
  int32_t speechEntity = -1;
  TEVector3 speakerPosition = {0.0f, 0.0f, 0.0f};
  TEString subtitle;
  std::vector<TEVector3> debugLines;  // pairs of end points
  std::vector<uint32_t> debugColours;
  uint8_t cutScene = 0;
  // When the running cut-scene began (the scene's time), -1 without one.
  int64_t cutSceneStartTime = -1;
  uint8_t previousHud = 0;
  uint8_t skipping = 0;  // a cut-scene is being skipped
  uint8_t cutSceneSounds = 0;
  // The sounds of the input controls (from the scene's settings): the aim
  // start, looped when aimSoundLoops is set, the aim tick and the camera
  // view toggle.
  TKZSFXLink aimStartSound;
  TKZSFXLink aimTickSound;
  TKZSFXLink cameraToggleSound;
  uint8_t aimSoundLoops = 0;
  // Set while the scene shows no highlights.
  uint8_t highlightsSuppressed = 0;
  TLetterboxBars letterbox;
  TCutSceneCameraValues keptCamera;
  // The scene camera in cut-scene camera mode takes the message's placement,
  // blended from the kept camera unless absolute or fully blended in.
  void PlaceCutSceneCamera(TRECamera* camera, const TCutSceneCameraKey& record);
  uint8_t cutSceneCameraMode = 0;  // the scene camera follows the cut-scene
  float distances[4] = {40.0f, 60.0f, 80.0f, 100.0f};
  TScreenFade cutSceneFade;
  TSceneScreenEffect screenEffect;
  int64_t subtitleTimer = 0;
  float pulse = 0.0f;
  uint8_t pulseRising = 1;
  uint8_t choice = 0;
  int32_t debugInfoMode = 0;
  int32_t lastDebugInfoMode = 0;
  // The path debug flag: 0 off, else the node manager's drawing mode.
  int32_t pathDebugMode = 0;
  float speechVolume = 1.0f;
  uint8_t speechVolumeFromSettings = 0;
  uint8_t waterReflection = 1;
  int32_t reflectionReleases = 0;
  int32_t listenerMode = 1;
  float listenerWeight = 1.0f;
  uint8_t loadedMap = 0;
  int32_t imageCounter = 0;
  TTaskIconSettings iconSettings;
  std::vector<TTaskIconSprite> taskIcons;
  TEString videoFolder;  // the game folder, ending with "\"

 private:
  void HandleGameMessage(int32_t type, const void* data, int32_t size);
  void PlayVideoMessage(const char* name);

  TScreenFade* displayFade_ = nullptr;
  const SceneDebrisWorld* debrisWorld_ = nullptr;  // not owned: the core's
  TERef playerSelectionRef_, minimapSelectionRef_, markerSelectionRef_, characterSelectionRef_;
  TPlayerSelectionI* playerSelection_ = nullptr;
  TMinimapSelectionI* minimapSelection_ = nullptr;
  TMinimapMarkerSelectionI* markerSelection_ = nullptr;
  TCharacterSelectionI* characterSelection_ = nullptr;
  TMotionTrailManager trails_;
};
