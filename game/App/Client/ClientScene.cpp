/*
 * Presents the local game on top of the engine's scene: dialogue, cut-scenes, videos, the banner
 * and task icons. HandleMessage lets the engine's scene go first, then hands types from 8192 up to
 * a switch that checks a message's block before acting on it. Update moves on the fades, letterbox
 * and timers, and Render adds debris and debug lines after the engine's pass. Starts and ends
 * share state here and in the client, so they must pair: EndCutScene puts back the HUD flag that
 * BeginCutScene saved. While skipping is set, new speech, fades and cut-scenes are dropped,
 * whereas messages that end them still act.
 */
#include "game/App/Client/ClientScene.h"

#include <cmath>
#include <cstring>

#include "base/Storage/EByteOrder.h"
#include "base/System/EHooks.h"
#include "game/Physics/SceneDebrisWorld.h"
#include "base/Text/EDictionary.h"
#include "effects/FXManager.h"
#include "effects/FXSoundPlay.h"
#include "game/App/Client/SceneEffects.h"
#include "game/Commands/ClientCommands.h"
#include "game/App/Client/Client.h"
#include "game/App/Display/VideoPlayer.h"
#include "game/Camera/CameraManager.h"
#include "game/Menus/Play/MinimapFog.h"
#include "kz/Core/KZCore.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Sound/KZSoundEngine.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REDebugRenderer.h"
#include "game/Player/PlayerImage.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"

namespace {

// Radians in one degree; camera records carry degrees, while the camera is given radians.
constexpr float kDegrees = 0.017453292f;
// Frame times are in microseconds: an elapsed 16667 becomes about 0.0167 seconds.
constexpr float kSeconds = 0.000001f;
// Change of pulse per second, so one sweep from 0 to 1 takes a quarter of a second.
constexpr float kPulseSpeed = 4.0f;
// Counted in bytes with the terminating zero, so the name itself has at most 259 characters.
constexpr int32_t kVideoNameMax = 260;

// Reads four bytes at the offset with no bounds check, so callers must have checked the block's
// size first.
int32_t ReadInt(const void* data, int32_t offset) {
  return static_cast<int32_t>(LoadLE32(static_cast<const uint8_t*>(data) + offset));
}
float ReadFloat(const void* data, int32_t offset) {
  const uint32_t bits = LoadLE32(static_cast<const uint8_t*>(data) + offset);
  float value;
  // Copying the bits keeps the float exact and avoids reading an integer through a float pointer,
  // which the language does not allow.
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}
void WriteInt(uint8_t* out, int32_t offset, int32_t value) { StoreLE32(out + offset, static_cast<uint32_t>(value)); }
void WriteFloat(uint8_t* out, int32_t offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  StoreLE32(out + offset, bits);
}

TCutSceneCameraValues ReadCamera(const void* data) {
  TCutSceneCameraValues camera;
  camera.position = {ReadFloat(data, 0), ReadFloat(data, 4), ReadFloat(data, 8)};
  camera.target = {ReadFloat(data, 12), ReadFloat(data, 16), ReadFloat(data, 20)};
  camera.fieldOfView = ReadFloat(data, 24);
  return camera;
}

// Counts the places where a word starts, so repeated or leading blanks add nothing: "  Hold   the
// line" gives 3. Null and empty text give 0.
int32_t CountWords(const char* text) {
  int32_t words = 0;
  bool inWord = false;
  for (const char* c = text; c && *c; ++c) {
    const bool space = *c == ' ' || *c == '\t' || *c == '\r' || *c == '\n';
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

// A video name a map may give: a plain relative name, no drive, no root and
// no step out of the video folder.
bool IsSafeVideoName(const char* name) {
  if (!name[0] || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
  const char* part = name;
  while (*part) {
    const size_t length = std::strcspn(part, "\\/");
    // Only a whole component of two dots is refused: "intro\..\x" fails, while "part..two" passes
    // because its component is longer than two characters.
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    part += length;
    // Steps over one separator. A doubled one gives an empty component, which passes, and the loop
    // still moves forward.
    if (*part) ++part;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Selections

bool TPlayerSelectionI::AcceptsImage(TKZImage* image) { return image && image->IsKindOf(kImageClassId); }
bool TMinimapSelectionI::AcceptsImage(TKZImage* image) { return image && image->IsKindOf(kImageClassId); }
bool TMinimapMarkerSelectionI::AcceptsImage(TKZImage* image) { return image && image->IsKindOf(kImageClassId); }
bool TCharacterSelectionI::AcceptsImage(TKZImage* image) { return image && image->IsKindOf(kImageClassId); }

// ---------------------------------------------------------------------------
// Message records

void PackCutSceneCameraRecord(const TCutSceneCameraKey& record, uint8_t out[kCutSceneCameraBytes]) {
  // Clearing first matters beyond the padding: the text length at 52 is not written below and must
  // be zero, or UnpackCutSceneCameraRecord refuses the block.
  std::memset(out, 0, kCutSceneCameraBytes);
  const float floats[] = {record.position.x, record.position.y, record.position.z, record.rotation.x,
                          record.rotation.y, record.rotation.z, record.rotation.w, record.blend,
                          record.fieldOfView, record.focusDistance, record.frontLength, record.depthOfField};
  for (int32_t i = 0; i < 12; ++i) WriteFloat(out, i * 4, floats[i]);
  out[48] = record.absolute;
  WriteInt(out, 56, record.gridType);
}

bool UnpackCutSceneCameraRecord(const void* data, int32_t size, TCutSceneCameraKey* out) {
  if (!data || size != kCutSceneCameraBytes || !out) return false;
  // The floats go to a local array first, so a refused block leaves the caller's record untouched.
  float f[12];
  for (int32_t i = 0; i < 12; ++i) f[i] = ReadFloat(data, i * 4);
  for (float value : f)
    if (!std::isfinite(value)) return false;
  // The rotation may arrive with any usable length and is scaled to 1: (0, 0, 0, 2) becomes (0, 0,
  // 0, 1). A length of 1e-6 or less is refused, since it gives no direction to scale.
  const float length = std::sqrt(f[3] * f[3] + f[4] * f[4] + f[5] * f[5] + f[6] * f[6]);
  if (!(length > 1e-6f) || !(f[7] >= 0.0f && f[7] <= 1.0f) || ReadInt(data, 52) != 0) return false;
  out->position = {f[0], f[1], f[2]};
  out->rotation = {f[3] / length, f[4] / length, f[5] / length, f[6] / length};
  out->blend = f[7];
  out->fieldOfView = f[8];
  out->focusDistance = f[9];
  out->frontLength = f[10];
  out->depthOfField = f[11];
  // Any non-zero byte counts as set, and the record then holds exactly 1.
  out->absolute = static_cast<const uint8_t*>(data)[48] ? 1 : 0;
  out->text.Clear();
  out->gridType = ReadInt(data, 56);
  return true;
}

void PackSpeechRecord(const TSpeechRecord& record, uint8_t out[kSpeechRecordBytes]) {
  std::memset(out, 0, kSpeechRecordBytes);
  WriteInt(out, 0, record.speechId);
  WriteInt(out, 4, record.speaker);
  WriteFloat(out, 8, record.volume);
  WriteFloat(out, 12, record.pitch);
  WriteFloat(out, 16, record.fade);
  out[20] = record.positional;
  out[21] = record.looping;
  out[22] = record.skipped;
  std::memcpy(out + 24, record.textKey, TSpeechRecord::kKeySize);
  // The key fills bytes 24 to 151, so this is its last byte. A key that used all 128 characters is
  // cut to 127, and the result passes the terminator check in UnpackSpeechRecord.
  out[kSpeechRecordBytes - 1] = 0;
}

bool UnpackSpeechRecord(const void* data, int32_t size, TSpeechRecord* out) {
  if (!data || size != kSpeechRecordBytes) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // A zero must lie within the key's 128 bytes; StartSpeech later uses the key as a C string and
  // would otherwise read past the array.
  if (!std::memchr(bytes + 24, 0, TSpeechRecord::kKeySize)) return false;
  out->speechId = ReadInt(data, 0);
  out->speaker = ReadInt(data, 4);
  out->volume = ReadFloat(data, 8);
  out->pitch = ReadFloat(data, 12);
  out->fade = ReadFloat(data, 16);
  out->positional = bytes[20];
  out->looping = bytes[21];
  out->skipped = bytes[22];
  std::memcpy(out->textKey, bytes + 24, TSpeechRecord::kKeySize);
  return true;
}

// ---------------------------------------------------------------------------
// Construction

TScene::TScene() {
  // The references own the selections; the typed pointers taken from them below are plain
  // shortcuts and stay valid as long as the references do.
  TECreateObject<TPlayerSelectionI>(playerSelectionRef_);
  TECreateObject<TMinimapSelectionI>(minimapSelectionRef_);
  TECreateObject<TMinimapMarkerSelectionI>(markerSelectionRef_);
  TECreateObject<TCharacterSelectionI>(characterSelectionRef_);
  playerSelection_ = playerSelectionRef_.As<TPlayerSelectionI>();
  minimapSelection_ = minimapSelectionRef_.As<TMinimapSelectionI>();
  markerSelection_ = markerSelectionRef_.As<TMinimapMarkerSelectionI>();
  characterSelection_ = characterSelectionRef_.As<TCharacterSelectionI>();
  TKZImageSelectionList& selections = GetImageManager().GetSelections();
  selections.Add(playerSelection_);
  selections.Add(minimapSelection_);
  selections.Add(markerSelection_);
  // Clear at first: the display takes the larger of its fade and this one,
  // and only a cut-scene fades this one in again.
  cutSceneFade.colour = 0xFFFFFF;
  cutSceneFade.level = 0.0f;
}

TScene::~TScene() { GetImageManager().GetSelections().Remove(playerSelection_); }

// Gives null when there is no client or it is of another class. Callers test for that, so the
// scene's own state keeps working without a game client.
TClient* TScene::GetGameClient() const {
  return client && client->IsKindOf(TClient::kClassId) ? static_cast<TClient*>(client) : nullptr;
}

HRESULT TScene::Initialize(const TKZSceneSettings* settings) {
  const HRESULT result = TKZScene::Initialize(settings);
  // The record is cast without a check, so whoever fills the settings must put a TScreenFade there
  // or leave it null.
  displayFade_ = settings ? static_cast<TScreenFade*>(settings->fadeRecord) : nullptr;
  if (TKZTerrainScene* terrainScene = GetTerrainScene()) terrainScene->SetDetailRange(detail.terrainDetailRange);
  // The effects manager from the start: the images' multimedia places its
  // effects there and makes none of its own.
  SceneEffectsOf(this);
  return result;
}

// ---------------------------------------------------------------------------
// Activation and device objects

HRESULT TScene::Activate(bool refresh) {
  // What an earlier activation left is cleared before the engine's part runs, so a cut-scene or
  // skip cannot carry over.
  cutScene = 0;
  skipping = 0;
  keptCamera = TCutSceneCameraValues();
  trails_.enabled = 1;
  letterbox.Reset();
  const HRESULT result = TKZScene::Activate(refresh);
  // With a world running the client's cameras bind to it and this scene.
  TKZCore* core = GetCore();
  if (TClient* game = GetGameClient(); game && core && result == 0) {
    // The world is fetched and bound under one hold of the core's lock, so no other holder of that
    // lock can change it in between.
    TECriticalSectionGuard guard(core->GetCoreLock());
    if (TKZWorld* world = core->GetWorld()) game->BindCameras(world, 0.0f);
  }
  return result;
}

HRESULT TScene::Deactivate() {
  const HRESULT result = TKZScene::Deactivate();
  if (TClient* game = GetGameClient(); game && game->videoPlayer) game->videoPlayer->Close();
  // Called whether or not a cut-scene runs: EndCutScene applies the requested control first and
  // only then checks for one.
  EndCutScene();
  trails_.enabled = 0;
  trails_.FreeTrails();
  choice = 0;
  letterbox.colour = 0xFFFFFF;
  return result;
}

HRESULT TScene::RestoreDeviceObjects(TREDevice* device) {
  HRESULT result = TKZScene::RestoreDeviceObjects(device);
  // The minimap fog and picture are made again by the next frame.
  if (result >= 0) result = ResetMinimapImages(*minimapSelection_);
  // A scene without the trail texture just has no trails.
  if (result >= 0) trails_.RestoreTrailDeviceObjects(device, this);
  return result;
}

HRESULT TScene::ReleaseDeviceObjects() {
  const HRESULT result = TKZScene::ReleaseDeviceObjects();
  trails_.ReleaseTrailDeviceObjects();
  ReleaseMinimapImages(*minimapSelection_);
  return result;
}

// ---------------------------------------------------------------------------
// Frames

void TScene::PlaySoundSetAt(TEObject* set, const TEVector3& position) {
  // A null set or an object that is not a resource is silently ignored.
  if (set && set->IsKindOf(TEResource::kClassId)) PlaySettingsSoundEvent(static_cast<TEResource*>(set), this, position, false);
}

void TScene::Update(const TKZSceneFrameTime& frame) {
  const float seconds = static_cast<float>(frame.elapsed) * kSeconds;
  TKZScene::Update(frame);
  trails_.UpdateTrails(frame.currentTime);
  letterbox.Advance(frame.elapsed);
  cutSceneFade.UpdateFade(seconds);

  blinkTimer -= seconds;
  // The timer restarts at a full period and the overshoot is dropped, so blink flips at most once
  // a frame. With the default of 0.5 it changes about twice a second.
  if (blinkTimer < 0.0f) {
    blinkTimer = blinkPeriod;
    blink = blink ? 0 : 1;
  }
  // Counted in microseconds; 0 means that no countdown runs, so the subtitle is then left alone.
  if (subtitleTimer > 0) {
    // A negative elapsed time counts as none, so the countdown can never grow.
    subtitleTimer -= frame.elapsed > 0 ? frame.elapsed : 0;
    if (subtitleTimer <= 0) {
      subtitleTimer = 0;
      subtitle.Clear();
    }
  }
  // If the speaker's image is gone or has no transform of this kind, the last known position stays
  // in use.
  if (speechPositional && speechEntity >= 0)
    if (TKZImage* speaker = GetImageManager().FindImageById(speechEntity);
        speaker && speaker->IsKindOf(TKZLocalImage::kClassId))
      speakerPosition = static_cast<TKZLocalImage*>(speaker)->transform.position;
  // The pulse moves in a triangle between 0 and 1, a quarter of a second each way. Each end is
  // clamped before turning round, so a long frame cannot push it out of range.
  if (pulseRising) {
    pulse += kPulseSpeed * seconds;
    if (pulse >= 1.0f) {
      pulse = 1.0f;
      pulseRising = 0;
    }
  } else {
    pulse -= kPulseSpeed * seconds;
    if (pulse <= 0.0f) {
      pulse = 0.0f;
      pulseRising = 1;
    }
  }
  SendDebugInfoMode();
}

int32_t TScene::DrawPathDebug(TREDebugRenderer* renderer) {
  TKZCore* core = GetCore();
  if (!pathDebugMode || !renderer || !core) return -1;
  TEObject* nodes = nullptr;
  if (core->BeginNodeAccess(&nodes) < 0) return -1;
  // A node object of another class skips the drawing but must not return here: the access taken
  // above has to be given back by EndNodeAccess.
  if (nodes && nodes->IsKindOf(TKZNodeManager::kClassId))
    static_cast<TKZNodeManager*>(nodes)->RenderDebug(renderer, cameraFrustum, pathDebugMode);
  core->EndNodeAccess();
  return 0;
}

HRESULT TScene::Render(const TKZSceneRenderRecord& record) {
  // The minimap's textures before the scene's own targets.
  RenderMinimapImages(*minimapSelection_, GetDevice());
  const HRESULT result = TKZScene::Render(record);
  if (debrisWorld_ && record.renderer && IsActive()) debrisWorld_->Render({record.renderer, &cameraFrustum});
  if (record.renderer && pathDebugMode) {
    TKZSceneDebugLines lines(record.renderer);
    DrawPathDebug(&lines);
  }
  // Each player image's debug drawings.
  if (record.renderer)
    for (int32_t i = 0; i < playerSelection_->GetCount(); ++i) {
      TEObject* item = playerSelection_->GetImage(i);
      if (!item || !item->IsKindOf(TPlayerI::kClassId)) continue;
      static_cast<TPlayerI*>(item)->DrawExtras(
          [](void* user, const TEVector3& from, const TEVector3& to, uint32_t colour) {
            static_cast<TRERenderer*>(user)->DrawDebugSegment(from, to, colour);
          },
          record.renderer);
    }
  // Lines are pairs of points with one colour per pair: points 4 and 5 take colour 2. The bounds
  // skip a point without a partner and a pair without a colour.
  if (record.renderer)
    for (size_t i = 0; i + 1 < debugLines.size() && i / 2 < debugColours.size(); i += 2)
      record.renderer->DrawDebugSegment(debugLines[i], debugLines[i + 1], debugColours[i / 2]);
  // The queues are emptied even when there was no renderer, so lines last one Render call and do
  // not pile up.
  debugLines.clear();
  debugColours.clear();
  return result;
}

// Two points and one colour go in together; Render relies on that ratio to match them again.
void TScene::QueueDebugLine(const TEVector3& from, const TEVector3& to, uint32_t colour) {
  debugLines.push_back(from);
  debugLines.push_back(to);
  debugColours.push_back(colour);
}

// ---------------------------------------------------------------------------
// Messages

void TScene::HandleMessage(int32_t type, const void* data, int32_t size) {
  TKZScene::HandleMessage(type, data, size);
  // Lower types belong to the engine's scene, which has already had them. Null data is accepted
  // only with size 0, so the cases below may read a block once its size is checked.
  if (type < kSceneGameMessageFirst || size < 0 || (size > 0 && !data)) return;
  HandleGameMessage(type, data, size);
}

void TScene::HandleGameMessage(int32_t type, const void* data, int32_t size) {
  TClient* game = GetGameClient();
  switch (type) {
    case kSceneStartSpeech: {
      TSpeechRecord record;
      if (!skipping && UnpackSpeechRecord(data, size, &record)) StartSpeech(record);
      break;
    }
    case kSceneCutSceneFadeOut:
    case kSceneCutSceneFadeIn: {
      // An empty message fades to or from white over the default duration; an 8-byte block gives
      // its own seconds and colour. Other sizes are dropped.
      if (skipping || (size != 0 && size != 8)) break;
      float seconds = cutSceneFade.defaultDuration;
      uint32_t colour = 0xFFFFFF;
      if (size == 8) {
        seconds = ReadFloat(data, 0);
        colour = LoadLE32(static_cast<const uint8_t*>(data) + 4);
      }
      if (!std::isfinite(seconds) || seconds < 0.0f) break;
      if (type == kSceneCutSceneFadeOut)
        cutSceneFade.StartFadeOut(seconds, colour);
      else
        cutSceneFade.StartFadeIn(seconds, colour);
      break;
    }
    case kSceneBeginCutScene:
      if (!skipping && size == kCutSceneRecordBytes) {
        TCutSceneRecord record;
        record.camera = ReadCamera(data);
        record.flags = LoadLE32(static_cast<const uint8_t*>(data) + 28);
        BeginCutScene(record);
      }
      break;
    case kSceneEndCutScene:
      EndCutScene();
      break;
    case kSceneStopSpeechOf:
      // The id must match the current line, so a late stop for an earlier line cannot cut off the
      // one that replaced it.
      if (size == 8 && speech.speechId != -1 && ReadInt(data, 0) == speech.speechId)
        StopSpeech(static_cast<const uint8_t*>(data)[4] != 0);
      break;
    case kSceneCutSceneCamera: {
      TCutSceneCameraKey record;
      if (!UnpackCutSceneCameraRecord(data, size, &record)) break;
      TRECamera* sceneCamera = GetCamera();
      // In cut-scene camera mode the scene's own camera is placed directly; otherwise the key goes
      // to the camera manager's cut-scene camera, if there is one.
      if (cutSceneCameraMode && sceneCamera) {
        PlaceCutSceneCamera(sceneCamera, record);
      } else if (game && game->cameraManager) {
        game->cameraManager->GetCutSceneCamera()->ApplyKey(record);
      }
      const float a = record.focusDistance;
      const float b = record.frontLength;
      depthOfFieldValues[0] = a - b;
      depthOfFieldValues[1] = b * b + a;
      depthOfFieldValues[2] = record.depthOfField;
      depthOfFieldValues[3] = record.depthOfField;
      depthOfFieldMode = record.gridType;
      break;
    }
    case kScenePlayVideo: {
      // The shortest name is one character and its zero. The terminator is then looked for within
      // the block, because PlayVideoMessage takes a plain C string.
      if (size < 2 || size > kVideoNameMax) break;
      const auto* name = static_cast<const char*>(data);
      if (std::memchr(name, 0, static_cast<size_t>(size))) PlayVideoMessage(name);
      break;
    }
    case kSceneStopVideo:
      if (game && game->videoPlayer) game->videoPlayer->Close();
      break;
    case kSceneShowBanner:
      if (size != 8) break;
      choice = 1;
      if (game) {
        game->hudShown = false;
        // The banner list of the location belongs to the game settings.
        if (ReadInt(data, 4) >= 0) game->bannerText.Clear();
      }
      break;
    case kSceneLetterbox:
      // The amount scales a bar of 0.15: 0.5 gives 0.075 for both bars, the same as BeginCutScene
      // uses. A value that is not finite is ignored.
      if (size == 4 && std::isfinite(ReadFloat(data, 0)))
        letterbox.SetTargets(ReadFloat(data, 0) * 0.15f, ReadFloat(data, 0) * 0.15f);
      break;
    case kSceneHideBanner:
      // Without a banner up there is nothing to undo. Acting anyway would open the letterbox and
      // show the HUD in the middle of a cut-scene.
      if (!choice) break;
      letterbox.SetTargets(0.0f, 0.0f);
      choice = 0;
      if (game) {
        game->hudShown = true;
        ++game->mainWindowRefreshes;
      }
      break;
    case kSceneStopSpeech:
      StopSpeech(true);
      break;
    case kSceneKeptControl:
      if (!skipping && game) game->BeginCutSceneInput();
      break;
    case kSceneActiveControl:
      if (game) game->ApplyRequestedControl();
      break;
    default:
      break;
  }
}

void TScene::PlayVideoMessage(const char* name) {
  TClient* game = GetGameClient();
  if (!game || !game->videoPlayer) return;
  // The name comes from a message, so it is checked before it is joined to the folder.
  if (!IsSafeVideoName(name)) {
    DebugPrintf("Video \"%s\" not played: not a name inside the video folder", kDebugWarning, name);
    return;
  }
  // The folder must already end with a separator, since none is added: "intro.avi" gives the
  // folder followed by "VIDEO\intro.avi".
  TEString path = videoFolder;
  path.Append("VIDEO\\");
  path.Append(name);
  TVideoOpenRecord open;
  // This points into the local path string, which lives until the method returns and so covers the
  // Open call.
  open.fileName = path.CStr();
  open.device = GetDevice();
  game->videoPlayer->Open(open);
}

// ---------------------------------------------------------------------------
// Dialogue

int32_t TScene::StartSpeech(const TSpeechRecord& record) {
  if (skipping) return -1;
  TEDictionaryManager* dictionary = TEDictionaryManager::GetInstance();
  // The refusals come before any change, so a line that cannot be spoken leaves the current one
  // running.
  if (!dictionary || !dictionary->FindItem(record.textKey).hasSpeech) return -1;
  if (std::strlen(record.textKey) >= TSEStreamPlayInfo::kNameSize - 1) return -1;

  // 0 stands for no stream. Without a sound engine the line still becomes current and gets its
  // subtitle, and StopSpeech then has no sound to stop.
  int32_t playId = 0;
  if (ISESoundEngine* engine = GetSoundEngine()) {
    TSEStreamPlayInfo stream;
    stream.SetName(record.textKey);
    stream.positional = record.positional;
    // Only speech without a position is scaled by speechVolume here; a positional line goes out
    // with the record's own volume.
    stream.volume = record.positional ? record.volume : record.volume * speechVolume;
    // The record's fade is in seconds and the stream's in microseconds: 0.5 becomes 500000.
    stream.fadeTime = static_cast<int64_t>(record.fade * 1000000.0f);
    stream.SetLooping(record.looping);
    stream.playId = playId = engine->NextPlayId();
    engine->PlayStream(soundListener, stream);
  }
  // This has to come before the new line is stored, because StopSpeech reports the old id and then
  // clears the id, stream and subtitle. With false the old line's sound is not stopped here.
  if (speech.speechId != -1 && !record.skipped) StopSpeech(false);
  speech = record;
  speechStream = playId;
  speechPositional = record.positional;
  speechEntity = record.positional ? record.speaker : -1;

  TClient* game = GetGameClient();
  if (!(flags & kFlagHidden) && game) game->speechLineShown = true;
  TELocalizedString text;
  subtitle = dictionary->Lookup(record.textKey, text) ? text.GetText() : TEString();
  if (game && game->timedSubtitles) {
    float t = static_cast<float>(CountWords(subtitle.CStr())) * 0.25f;
    if (t < 2.0f) t += 2.0f;
    game->subtitleTime = static_cast<int64_t>(t * 1000000.0f);
  }
  return 0;
}

void TScene::StopSpeech(bool stopSound) {
  TClient* game = GetGameClient();
  if (game && speechPositional) {
    game->speechLineShown = false;
    ++game->speechLinesEnded;
    TEndSpeechCommand ended;
    // The id is copied into the command before it is reset to -1 below.
    ended.speech = speech.speechId;
    game->QueueClientCommand(&ended);
  }
  if (stopSound && speechStream != 0) StopSound(speechStream);
  speechStream = 0;
  speech.speechId = -1;
  subtitle.Clear();
}

void TScene::OnSpeechFinished(int32_t speechId) {
  subtitleTimer = kSubtitleHold;
  // The finish of a line that has since been replaced carries another id and must not stop the
  // current one.
  if (speechId == speech.speechId && speechId != -1) StopSpeech(true);
}

// ---------------------------------------------------------------------------
// Cut-scenes

void TScene::BeginCutScene(const TCutSceneRecord& record) {
  // A second start is ignored while one runs; otherwise the kept camera and the saved HUD flag
  // would be overwritten with the cut-scene's own state, and the end could not restore them.
  if (cutScene) return;
  keptCamera = record.camera;
  if (speech.speechId != -1) StopSpeech(true);
  // Saved before the flag is cleared two steps on; EndCutScene puts it back from here.
  previousHud = (flags & kFlagHud) ? 1 : 0;
  if (cutSceneCameraMode) cutSceneSounds = 1;
  flags &= ~kFlagHud;
  if (record.flags & TCutSceneRecord::kLetterbox) letterbox.SetTargets(0.075f, 0.075f);
  TClient* game = GetGameClient();
  cutSceneStartTime = currentTime;
  if (game) {
    game->BeginCutSceneInput();
    game->hudShown = false;
  }
  cutScene = 1;
  if (game) game->EnterCutSceneCamera();
}

void TScene::PlaceCutSceneCamera(TRECamera* camera, const TCutSceneCameraKey& record) {
  TEQuaternion rotation = record.rotation;
  TEVector3 position = record.position;
  // An absolute placement, or a blend of 1, is used as it stands and the kept camera plays no
  // part.
  if (!record.absolute && record.blend < 1.0f) {
    // Blended from the camera the cut-scene kept at its start.
    camera->SetPosition(keptCamera.position);
    // The kept values hold a target but no rotation, so the camera itself is turned to it and
    // asked for the orientation. That pose is temporary and is replaced below.
    camera->LookAt(keptCamera.target);
    TEQuaternion kept;
    camera->GetOrientation(&kept);
    const float t = record.blend;
    // At blend 0.25 an x of 2 kept and 10 in the record gives 4; blend 0 is the kept position.
    position = {keptCamera.position.x + (record.position.x - keptCamera.position.x) * t,
                keptCamera.position.y + (record.position.y - keptCamera.position.y) * t,
                keptCamera.position.z + (record.position.z - keptCamera.position.z) * t};
    TEQuaternion mixed;
    QuaternionSlerp(kept, record.rotation, &mixed, t);
    NormalizeQuaternion(mixed, &rotation);
  }
  camera->SetPosition(position);
  camera->SetOrientation(rotation);
  // Zero or a negative value, such as -1, keeps the camera's present angle. 60 degrees goes in as
  // about 1.047 radians.
  if (record.fieldOfView > 0.0f) camera->SetFieldOfView(record.fieldOfView * kDegrees);
}

void TScene::EndCutScene() {
  TClient* game = GetGameClient();
  // Control is applied even when no cut-scene runs, so this must stay ahead of the check below.
  if (game) game->ApplyRequestedControl();
  if (!cutScene) return;
  keptCamera = TCutSceneCameraValues();
  letterbox.SetTargets(0.0f, 0.0f);
  cutScene = 0;
  cutSceneStartTime = -1;
  cutSceneSounds = 0;
  if (game) {
    // The client's HUD comes back only if the scene's flag asks for it, apart from the scene's own
    // HUD flag, which is restored below to what it was before.
    if (flags & kFlagHudAfterCutScene) game->hudShown = true;
    game->LeaveCutSceneCamera();
    if (game->videoPlayer) game->videoPlayer->Close();
  }
  subtitle.Clear();
  flags = previousHud ? (flags | kFlagHud) : (flags & ~kFlagHud);
}

// ---------------------------------------------------------------------------
// Settings, debug info, pause, split screen

void TScene::ApplyMapSceneSettings(TEObject* settings, int32_t kind, const TSceneDetailValues& values) {
  mapSceneSettings = settings;
  settingsKind = kind;
  detail = values;
  waterReflection = values.waterReflection ? 1 : 0;
  ApplyWaterReflection();
  SetSunGlareEnabled(values.sunGlare);
  waterBlend = values.waterColourKind == 1 ? 0.85f : 0.7f;
  const float d = values.shadowDistance;
  // With the default of 60 the four distances are 60, 51, 15 and 30.
  shadowDistances[0] = d;
  shadowDistances[1] = 0.85f * d;
  shadowDistances[2] = 0.25f * d;
  shadowDistances[3] = 0.5f * d;
  shadowDistance = d;
  // The terrain scene may not exist yet; the range is kept in detail, and Initialize applies it
  // then.
  if (TKZTerrainScene* terrainScene = GetTerrainScene()) terrainScene->SetDetailRange(values.terrainDetailRange);
  if (auto* effects = dynamic_cast<TFXManager*>(GetEffects())) effects->detailScale = values.particleDetail;
}

void TScene::ApplyWaterReflection() {
  if (TKZTerrainScene* terrainScene = GetTerrainScene()) terrainScene->GetWater().reflection = waterReflection;
}

void TScene::SendDebugInfoMode() {
  // Update calls this every frame, so the comparison keeps an unchanged mode from sending a
  // command each time.
  if (debugInfoMode == lastDebugInfoMode) return;
  if (client && (client->GetFlags() & TKZClient::kFlagActive)) {
    TDebugInfoCommand command;
    command.values[0] = 1;
    command.values[1] = debugInfoMode;
    client->QueueClientCommand(&command);
  }
  lastDebugInfoMode = debugInfoMode;
}

void TScene::RequestPause(int32_t value) {
  if (TClient* game = GetGameClient()) game->RequestPause(value);
}

void TScene::EnterSplitScreen() {
  // Reflection that is already off is left alone, so the release counter rises only when it is
  // really switched off.
  if (waterReflection) {
    waterReflection = 0;
    ++reflectionReleases;
    ApplyWaterReflection();
  }
  listenerMode = 2;
  listenerWeight = 0.3f;
}

void TScene::LeaveSplitScreen() {
  // Reflection returns to the detail setting, not to its state on entering, so settings applied
  // during split-screen are respected.
  waterReflection = detail.waterReflection ? 1 : 0;
  ApplyWaterReflection();
  listenerMode = 1;
  listenerWeight = 1.0f;
}

// ---------------------------------------------------------------------------
// Image services

void TScene::GetFrameTimes(int32_t out[2]) {
  // The 64-bit time is split into its low and high halves: 5000000000 gives 705032704 and 1.
  out[0] = static_cast<int32_t>(currentTime & 0xFFFFFFFF);
  out[1] = static_cast<int32_t>(currentTime >> 32);
}

int32_t TScene::GetPlayerCount() { return playerSelection_->GetCount(); }

TTaskIconSprite TScene::MakeTaskIconSprite(const TTaskIconRecord& icon) const {
  TTaskIconSprite sprite;
  sprite.position = icon.position;
  const TRECamera* camera = GetCamera();
  const TEVector3 eye = camera ? camera->GetPosition() : TEVector3{0.0f, 0.0f, 0.0f};
  const float dx = icon.position.x - eye.x, dy = icon.position.y - eye.y, dz = icon.position.z - eye.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  float alpha = icon.strength;
  const float inner2 = iconSettings.innerFade * iconSettings.innerFade;
  const float outer2 = iconSettings.outerFade * iconSettings.outerFade;
  // The icon fades as the eye comes near, by squared distance. With the defaults 10 and 20, a
  // distance of 15 gives (225 - 100) / (400 - 100), about 0.42 of its strength; at 10 or nearer it
  // is 0, and from 20 on it is full. Requiring the outer square to be larger rules out a division
  // by zero.
  if (d < iconSettings.outerFade && outer2 > inner2) {
    const float share = (d * d - inner2) / (outer2 - inner2);
    alpha *= share > 0.0f ? share : 0.0f;
  }
  // Growing with distance offsets the shrinking that perspective brings: with the defaults, 15
  // units away gives 0.8.
  sprite.size = d * iconSettings.sizeSlope + iconSettings.sizeOffset;
  uint32_t colour = 0;
  // An icon with a reference shows its own colour while blink is 0 and its kind's colour while it
  // is 1, so it flashes between them. A kind other than 0 or 1 has no table entry and stays black.
  if (icon.hasReference && !blink)
    colour = static_cast<uint32_t>(icon.words[0]);
  else if (icon.kind == 0 || icon.kind == 1)
    colour = iconSettings.taskColours[icon.kind];
  sprite.frame = iconSettings.frames[icon.words[1] == 1 ? 0 : 1];
  float clamped = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  // The opacity goes into the top byte, cut to a whole number: 0.42 becomes 107. Any top byte in
  // the chosen colour is masked off below.
  const uint32_t top = static_cast<uint32_t>(clamped * 255.0f) << 24;
  for (uint32_t& c : sprite.colours) c = (colour & 0xFFFFFF) | top;
  return sprite;
}

// The sprite is worked out at once, so its size, opacity and colour follow the camera and blink
// state at the time of queueing.
void TScene::QueueTaskIcon(const TTaskIconRecord& icon) { taskIcons.push_back(MakeTaskIconSprite(icon)); }

namespace {
// One player shared by the scenes, not one for each.
TSceneEffectsPlayer g_effectsPlayer = nullptr;
}  // namespace
VT_HOOK("SetSceneEffectsPlayer", g_effectsPlayer != nullptr)

void SetSceneEffectsPlayer(TSceneEffectsPlayer player) { g_effectsPlayer = player; }

void TScene::PlayEffect(int32_t effectReference, int32_t index, const TMultimediaPlayRecord& record, int32_t volume,
                        int32_t channel) {
  // Until a player is set, effects are dropped silently.
  if (g_effectsPlayer) g_effectsPlayer(this, effectReference, index, record, volume, channel);
}

void TScene::ReleaseSwingTrailOf(const void* owner) { trails_.ReleaseTrailsOf(const_cast<void*>(owner)); }
