/*
 * Drives the player's side of a running game: each frame Update looks up the images it follows,
 * feeds the cameras, runs countdowns and lets the view be reported to the simulation. The player's
 * image speaks to it in two ways, through camera commands taken once a frame and through events
 * sent to a listener. The windows share a few fields, above all questState, hudHidden and
 * hudSuppressed, that decide what may show, so new code that opens one has to respect them.
 * Activate and Deactivate bracket a map, and the view report and compass start afresh with each
 * activation.
 */
#include "game/App/Client/Client.h"

#include "game/Menus/Core/TextHelpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "base/System/EDebug.h"
#include "base/System/ETime.h"
#include "base/Text/EDictionary.h"
#include "effects/FXSoundPlay.h"
#include "effects/MultimediaFeedback.h"
#include "game/App/Client/GamepadInputControl.h"
#include "input/InputDevice.h"
#include "game/App/Client/InputControl.h"
#include "game/App/Client/SaveGameManager.h"
#include "game/Camera/Camera.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/FollowCamera.h"
#include "game/Camera/ManualCameras.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Commands/ClientCommands.h"
#include "game/Menus/Core/WindowClient.h"
#include "game/Settings/Records/TutorialItems.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerImage.h"
#include "game/Settings/Maps/Map.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/World/World.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZImage.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Sound/KZSoundEngine.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REDevice.h"
#include "render/Scene/REScene.h"
#include "ui/Widgets/Component.h"

namespace {

// Works per component, so one bad number does not cost the others: {NaN, 2, 3} becomes {0, 2, 3}.
TEVector3 FiniteOrZero(const TEVector3& v) {
  return {std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f, std::isfinite(v.z) ? v.z : 0.0f};
}

// A shake item's record (TMultimediaShakeRecord's layout) as the camera's
// request; numbers that are not finite act as 0.
TCameraShakeRequest ShakeOfRecord(const uint8_t* record) {
  // Copies the bytes instead of casting the pointer, since a record inside a message need not be
  // aligned for a float. There is no length here: callers must have checked that the record is
  // whole.
  auto number = [&](int32_t at) {
    float value = 0.0f;
    std::memcpy(&value, record + at, 4);
    return std::isfinite(value) ? value : 0.0f;
  };
  TCameraShakeRequest request;
  request.minFrequency = number(0);
  request.maxFrequency = number(4);
  request.minAmplitude = number(8);
  request.maxAmplitude = number(12);
  request.relaxation = number(16);
  request.duration = number(20);
  // A single byte, so 0 to 255; the three bytes after it are skipped and the direction starts at
  // 28.
  request.iterations = record[24];
  request.direction = {number(28), number(32), number(36)};
  return request;
}

}  // namespace

// The hooks are plain functions that get the client back through the user pointer, so the camera
// manager must stop calling them before the client goes; the destructor shuts it down for that. If
// the manager could not be created, cameraManager stays null and the code below treats that as
// having no cameras.
TClient::TClient() {
  TECreateObject<TCameraManager>(ownedCameras_);
  cameraManager = ownedCameras_.As<TCameraManager>();
  TCameraClientHooks hooks;
  hooks.user = this;
  hooks.beginCutSceneInput = [](void* user) { static_cast<TClient*>(user)->BeginCutSceneInput(); };
  hooks.restoreInputControl = [](void* user) { static_cast<TClient*>(user)->ApplyRequestedControl(); };
  hooks.sequenceCompleted = [](void* user, TEObject* sequence) {
    static_cast<TClient*>(user)->SendCameraSequenceComplete(sequence);
  };
  if (cameraManager) cameraManager->SetClientHooks(hooks);
  TGameWindow* windows[kWindowListSize];
  GetWindowList(windows);
  for (TGameWindow* window : windows) window->windowOption = kListWindowOption;
  for (TClientWindow* window : ClientWindows()) window->SetOwnerClient(this);
  announceWindow.SetOwner(&announceState);
  worldStoneWindow.SetClient(&travel);
  dungeonWindow.SetClient(&travel);
}

// The order matters: windows leave their manager first, then forget the client, then the image
// listener that holds this pointer is removed, and the cameras are shut down last.
TClient::~TClient() {
  AttachWindows(nullptr);
  // A modal window hidden while the client goes asks nothing of it.
  for (TClientWindow* window : ClientWindows()) window->SetOwnerClient(nullptr);
  worldStoneWindow.SetClient(nullptr);
  dungeonWindow.SetClient(nullptr);
  UnbindPlayerImage();
  avatarImage.ReleaseRef();
  controlledImage.ReleaseRef();
  // The cameras go before the client's references they were bound through.
  if (auto* own = ownedCameras_.As<TCameraManager>()) own->Shutdown();
  // Cleared before the owning reference is released, as this raw pointer borrows from it.
  cameraManager = nullptr;
  ownedCameras_.ReleaseRef();
}

// Reacts to some codes and then passes the message on to the base class, also when it is null.
void TClient::HandleCoreMessage(TKZCoreMessage* message) {
  if (message && message->code == kCoreStatusPlayersReady) flags_ |= kFlagInPlay;
  // From the simulation's start on, frames send frustum updates; the
  // console actions' kind buttons show what the player may select.
  if (message && message->code == kCoreStatusSimulationStarted) {
    forceFullFrustum = false;
    if (const TPlayerI* image = playerImage.As<TPlayerI>()) consoleActions.RefreshKindButtons(image->kindAvailable);
  }
  if (message && message->code == kCoreMessageShowHud && !hudSuppressed && !hudHidden && !worldStoneWindow.IsShown())
    hud.Show(locationKind, 0.0f, false);
  TKZClient::HandleCoreMessage(message);
}

// The numbered steps depend on their order. The images are looked up before the cameras read them,
// camera commands are handled before the camera update so that they act in the same frame, and the
// base update runs after the cameras have moved.
void TClient::Update(const TKZClientFrameRecord& record) {
  const float elapsed = static_cast<float>(record.frameDuration) * 1e-6f;
  // 1. The end-game fade.
  if (!hudHidden && fadeStartTime != 0) {
    const int64_t now = fadeClock ? fadeClock() : static_cast<int64_t>(GetMicroseconds());
    fadeProgress = std::clamp(static_cast<float>(now - fadeStartTime) / static_cast<float>(kFadeDuration), 0.0f, 1.0f);
    ApplySceneFade(fadeProgress);
    if (now - fadeStartTime > kEndGameDelay && !endGameWindow.IsResultShown()) endGameWindow.Open();
  }
  // 2. The avatar and the controlled character, as the image names them.
  TPlayerI* image = playerImage.As<TPlayerI>();
  TKZScene* scene = GetEngineScene();
  if (image && scene) {
    // Both images are looked up by id again in each frame, so one that has left the scene is let
    // go here. An id of -1 stands for none.
    TKZImageManager& images = scene->GetImageManager();
    avatarImage = image->avatarId != -1 ? images.FindImageById(image->avatarId) : nullptr;
    controlledImage = image->controlledId != -1 ? images.FindImageById(image->controlledId) : nullptr;
  } else {
    avatarImage.ReleaseRef();
    controlledImage.ReleaseRef();
  }
  // 3. The request countdown.
  if (requestCountdownArmed && requestCountdown != 0.0f) {
    requestCountdown = std::max(0.0f, requestCountdown - elapsed);
    if (requestCountdown == 0.0f) {
      requestCountdownArmed = false;
      AddPlayRequest(kRequestDeath);
    }
  }
  // 4. The tutorial requests the images raised, then the message's display
  // time while its window is shown.
  ApplyTutorialRequests();
  // The QA menu's frame rate counter follows its switch.
  if (qaState.IsOn(kQAShowFps) != frameRateWindow.IsShown()) {
    if (frameRateWindow.IsShown()) {
      frameRateWindow.Hide();
    } else {
      frameRateWindow.Show();
    }
  }
  if (tutorialMessageWindow.IsShown() && tutorialManager.GetWindow()) tutorialManager.Update(record.simulatedTime);
  // 5. An answered message box ends its pending callback with the answer.
  PollMessageBox();
  // 6. The controlled character's place from the image; the cameras follow
  // it.
  if (IsActive()) {
    // Without an image the last position and facing are kept, so the cameras stay where the
    // character was and do not jump to the origin.
    if (image) {
      controlledPosition = image->characterPosition;
      controlledFacing = image->characterFacing;
      controlledValid = true;
    }
    if (image) {
      image->TakeCameraCommands(&cameraCommands_);
      for (const TPlayerI::CameraCommand& command : cameraCommands_)
        HandlePlayerCameraCommand(command.command, command.data, command.length);
    }
    if (cameraManager) {
      TCameraFrameInfo frame;
      frame.time = record.simulatedTime;
      frame.elapsed = record.frameDuration;
      frame.focus = controlledPosition;
      // Without a controlled character the cameras look at the ground
      // under the focus rather than below it.
      if (!image || image->controlledId < 0) frame.focus.y = std::max(frame.focus.y, GroundHeightUnder(frame.focus));
      frame.facing[0] = controlledFacing.x;
      frame.facing[1] = controlledFacing.y;
      cameraManager->Update(frame);
    }
  }
  // 7. The scene, the control, the frustum, the saves.
  TKZClient::Update(record);
  // 8. The player image of the client's player.
  if (IsActive()) BindPlayerImage();
  // 9. The teleport countdown.
  if (teleportCountdown > 0.0f) {
    teleportCountdown = std::max(0.0f, teleportCountdown - elapsed);
    if (teleportCountdown == 0.0f) {
      TERef ref;
      if (TTeleportToGateCommand* command = NewClientCommand<TTeleportToGateCommand>(ref)) {
        command->gate = teleportGate;
        QueueClientCommand(command);
      }
      if (TInputControl* control = GetInputControl()) control->EnableInput();
      transitionFade = 1.0f;
    }
  }
  // 10. The frustum throttle runs in network games only.
  if (IsNetworkGame() && frustumThrottle > 0) frustumThrottle = std::max<int64_t>(0, frustumThrottle - record.frameDuration);
  // Not clamped, so it can end slightly below 0; test it with a greater-than, not for equality
  // with 0.
  if (screenFadeRemaining > 0.0f) screenFadeRemaining -= elapsed;
}

HRESULT TClient::CreateScene() {
  TKZCore* core = GetCore();
  if (!core) return E_FAIL;
  TKZSceneSettings parameters;
  parameters.camera = cameraManager ? cameraManager->GetOutputCamera() : nullptr;
  parameters.mapWidth = 512;
  parameters.mapDepth = 512;
  parameters.primaryDistance = 100.0f;
  parameters.secondaryDistance = 80.0f;
  parameters.environmentPreview = core->GetCoreMode();
  parameters.client = this;
  parameters.fadeRecord = GetSettings().fadeRecord;
  TERef scene;
  const HRESULT result = core->CreateAndInitScene(scene, &parameters);
  // Set before the result is looked at, so the client's scene matches what the core handed out,
  // also after a failure.
  SetScene(scene.Get());
  return result;
}

// Falls back to the point's own height without a terrain or its data, so the caller's maximum then
// changes nothing. The read lock covers both fetching the data and reading the height from it.
float TClient::GroundHeightUnder(const TEVector3& point) {
  TEObject* scene = GetScene();
  TKZTerrain* terrain =
      scene && scene->IsKindOf(TKZScene::kClassId) ? static_cast<TKZScene*>(scene)->GetTerrain() : nullptr;
  if (!terrain) return point.y;
  terrain->GetLock().BeginRead();
  const TKZTerrainData* data = terrain->GetData();
  const float height = data ? data->GetHeight(point.x, point.z) : point.y;
  terrain->GetLock().EndRead();
  return height;
}

// When it returns false, the output is left as it was.
bool TClient::GetFocusPoint(TEVector3* out) const {
  if (!controlledValid || !out) return false;
  *out = controlledPosition;
  return true;
}

TEVector3 TClient::GetListenerPosition() {
  TEObject* scene = GetScene();
  const TRECamera* camera =
      scene && scene->IsKindOf(TKZScene::kClassId) ? static_cast<TKZScene*>(scene)->GetCamera() : nullptr;
  return camera ? camera->GetPosition() : TEVector3{0.0f, 0.0f, 0.0f};
}

// Initializes twice when needed: the first call gives the manager the world from which it takes
// its camera settings, and just then can the clip planes be read and passed in by the second.
// Planes that are not positive or not in order leave the first setup as it is.
void TClient::BindCameras(TEObject* world, float fieldOfViewDegrees) {
  if (!cameraManager) return;
  TCameraInitRecord init;
  init.world = world;
  init.scene = GetScene();
  // Degrees to radians, for example 60 to about 1.047. An angle of 0 or less, or of 180 or more,
  // keeps the record's default.
  if (fieldOfViewDegrees > 0.0f && fieldOfViewDegrees < 180.0f) init.fieldOfView = fieldOfViewDegrees * 0.017453292f;
  cameraManager->Initialize(init);
  // The world's camera settings give the clip planes when they name them.
  const TCameraRS* settings = cameraManager->GetCameraSettings();
  if (settings && settings->farPlane > 0.0f && settings->nearPlane > 0.0f && settings->nearPlane < settings->farPlane) {
    init.farPlane = settings->farPlane;
    init.nearPlane = settings->nearPlane;
    cameraManager->Initialize(init);
  }
}

void TClient::EnterCutSceneCamera() {
  // The active camera is compared first, so entering twice does not restart the cut-scene camera;
  // LeaveCutSceneCamera has the matching test.
  if (cameraManager && cameraManager->GetActiveCamera() != cameraManager->GetCutSceneCamera())
    cameraManager->EnterCutScene(nullptr);
}

void TClient::LeaveCutSceneCamera() {
  if (cameraManager && cameraManager->GetActiveCamera() == cameraManager->GetCutSceneCamera())
    cameraManager->LeaveCutScene();
}

// Goes through the scene's listener set when there is one and asks the engine directly otherwise.
// The handle -1 means no sound, which is what the play functions below return for a missing link,
// so their result can be passed here unchecked.
void TClient::StopSound(int32_t handle) {
  if (handle == -1) return;
  TKZScene* scene = GetEngineScene();
  if (scene && scene->listenerSet)
    scene->listenerSet->RequestStop(handle);
  else if (ISESoundEngine* engine = GetSoundEngine())
    engine->QueueStopSound(handle);
}

int32_t TClient::PlayInterfaceSound(const TKZSFXLink* link) { return link ? PlaySFXLink(link, false) : -1; }

int32_t TClient::PlayInterfaceSoundLooped(const TKZSFXLink* link) { return link ? PlaySFXLink(link, true) : -1; }

void TClient::SendCameraSequenceComplete(TEObject* sequence) {
  TERef ref;
  if (auto* command = NewClientCommand<TCameraSequenceCompleteCommand>(ref)) {
    // A sequence that is missing or not an entity is still reported, with the id -1.
    command->sequence =
        sequence && sequence->IsKindOf(TKZEntity::kClassId) ? static_cast<TKZEntity*>(sequence)->id : -1;
    QueueClientCommand(command);
  }
}

void TClient::ImageEventThunk(void* user, int32_t event, const TPlayerImageEvent& data) {
  static_cast<TClient*>(user)->OnPlayerImageEvent(event, data);
}

// The listener is removed while the image is still held. The score and end-game lists point into
// the scene's player selection, so they are cleared too and cannot be read after the map has gone.
void TClient::UnbindPlayerImage() {
  if (TPlayerI* image = playerImage.As<TPlayerI>()) image->RemoveListener(&ImageEventThunk, this);
  playerImage.ReleaseRef();
  hud.Bind(nullptr);
  hud.score.list = hud.endGame.list = nullptr;
  hud.score.players.clear();
  hud.endGame.players.clear();
}

// Runs in each active frame and returns at once while the bound image still belongs to the local
// player. When the player index changes, the old image is released first, so there is never more
// than one listener registered from here.
void TClient::BindPlayerImage() {
  const int32_t player = GetLocalPlayerIndex();
  const TPlayerI* bound = playerImage.As<TPlayerI>();
  if (bound && bound->playerId == player) return;
  if (bound) UnbindPlayerImage();
  TScene* scene = GetGameScene();
  if (!scene) return;
  TPlayerSelectionI& players = scene->GetPlayerSelection();
  // Walks from the last image to the first, so if two carry the same player id the later one is
  // taken.
  for (int32_t i = players.GetCount() - 1; i >= 0; --i) {
    TEObject* item = players.GetImage(i);
    if (!item || !item->IsKindOf(TPlayerI::kClassId) || static_cast<TPlayerI*>(item)->playerId != player) continue;
    auto* image = static_cast<TPlayerI*>(item);
    playerImage = image;
    image->AddListener(&ImageEventThunk, this);
    hud.Bind(image, this);
    // The match's players as the score and end-game windows compare them.
    hud.score.list = hud.endGame.list = &players;
    hud.score.Rebuild();
    hud.endGame.Rebuild();
    return;
  }
}

// With lastFrustumValid and updateSent_ cleared, the first view reported on the new map is a full
// frustum and not a change against the previous map's.
void TClient::Activate(const int32_t* record) {
  TKZClient::Activate(record);
  lastFrustumValid = false;
  updateSent_ = false;
  aspectPending = false;
  fieldOfViewPending = false;
  frustumThrottle = 0;
  fadeStartTime = 0;
  avatarImage.ReleaseRef();
  tutorialManager.Link(&tutorialMessageWindow, this);
  tutorialManager.SetClient(this);
  // Chat lines are shown and aged only in a network match.
  hud.chatOutput.SetEnabled(IsNetworkGame());
  hud.timer.Hide();
  compassMinimap.Reset();
  compassTexturesLoaded_ = false;
  // No real viewport has -1 on all sides, so the first DrawCompass lays the compass out.
  for (int32_t& side : compassViewport_) side = -1;
}

HRESULT TClient::RestoreDeviceObjects(void* device) {
  const HRESULT result = TKZClient::RestoreDeviceObjects(device);
  compassMinimap.RestoreDeviceObjects(device);
  return result;
}

HRESULT TClient::RenderExtra(const TKZClientRenderRecord& record) {
  const HRESULT result = TKZClient::RenderExtra(record);
  // The compass is drawn after the base's output and before the letterbox, so the bars cover it.
  DrawCompass(record.currentTime);
  // The cinematic bars go over everything else.
  if (TScene* scene = GetGameScene()) scene->letterbox.Draw(scene->GetDevice());
  return result;
}

void TClient::DrawCompass(int64_t now) {
  TScene* scene = GetGameScene();
  TREDevice* device = scene ? scene->GetDevice() : nullptr;
  if (!device || !hud.shown || hudHidden) return;
  const TREViewport& view = device->viewport;
  // The layout depends on the viewport alone, so it is redone just when a side changes.
  if (view.left != compassViewport_[0] || view.top != compassViewport_[1] || view.right != compassViewport_[2] ||
      view.bottom != compassViewport_[3]) {
    compassViewport_[0] = view.left;
    compassViewport_[1] = view.top;
    compassViewport_[2] = view.right;
    compassViewport_[3] = view.bottom;
    const int32_t height = view.bottom - view.top;
    // For example, 1920 by 1080 gives about 1.78. An empty viewport counts as square, which avoids
    // a division by zero.
    const float aspect = height > 0 ? static_cast<float>(view.right - view.left) / static_cast<float>(height) : 1.0f;
    compassMinimap.Layout(view.left, view.top, view.right, view.bottom, height, aspect);
    compassMinimap.SetIconScale(0.4f);
    compassMinimap.SetZoom(0.7f);
  }
  // The flag is cleared by Activate, so the textures are asked for once per activation.
  if (!compassTexturesLoaded_) {
    compassMinimap.LoadTextures(GetResourceManager());
    compassTexturesLoaded_ = true;
  }
  compassMinimap.SetOpacity(compassOpacity);
  // State 4 means that the minion info window has the message area; the compass fades out for it
  // and back in for the other states.
  compassMinimap.StartFade(questState == 4 ? TMinimapDisplay::kFadingOut : TMinimapDisplay::kFadingIn, now);
  // The avatar's place wins over the controlled character's, so the map stays centred on the
  // avatar while the player controls something else.
  TEVector3 centre = controlledPosition;
  if (auto* avatar = avatarImage.As<TKZLocalImage>()) centre = avatar->transform.position;
  compassMinimap.SetCenter(centre.x, centre.z);
  compassMinimap.SetRotationFromDirection({-lastFrustum.forward.x, -lastFrustum.forward.y, -lastFrustum.forward.z});
  TMinimapFrame frame;
  compassMinimap.SetImage(FillMinimapFrame(&frame));
  compassMinimap.Update(frame, now);
}

// Without a scene or device it returns null and leaves the frame untouched; TInfoMinimap::Draw
// tells this from frame.device. With both, the frame is filled even if no minimap image was found,
// and the result alone is null.
const IMinimapSource* TClient::FillMinimapFrame(TMinimapFrame* frame) {
  TScene* scene = GetGameScene();
  TREDevice* device = scene ? scene->GetDevice() : nullptr;
  if (!scene || !device) return nullptr;
  const IMinimapSource* source = nullptr;
  TMinimapSelectionI& minimaps = scene->GetMinimapSelection();
  for (int32_t i = 0; i < minimaps.GetCount() && !source; ++i)
    source = dynamic_cast<const IMinimapSource*>(minimaps.GetImage(i));
  frame->device = device;
  frame->markers = &scene->GetMarkerSelection();
  frame->markerResources = GetMinimapMarkerResources();
  // Prefers the source's own fog texture and falls back to the device's render target named
  // "Minimap".
  frame->fogTarget =
      source && source->GetFogTexture() ? source->GetFogTexture() : FindRenderTargetTexture(device, "Minimap");
  frame->cinematic = scene->letterbox.IsCinematic();
  frame->cameraPosition = lastFrustum.position;
  frame->cameraForward = lastFrustum.forward;
  return source;
}

TClient::TInfoMinimap::~TInfoMinimap() {
  auto* window = window_.As<TGameInfoWindow>();
  // Lets go just if the window still shows this minimap, as another may have been attached since.
  if (window && window->GetMinimap() == this) window->SetMinimap(nullptr);
}

void TClient::TInfoMinimap::Attach(TGameInfoWindow* window) {
  window_ = window;
  if (window) window->SetMinimap(this);
}

void TClient::TInfoMinimap::LoadTextures() { display.LoadTextures(owner_->GetResourceManager()); }

void TClient::TInfoMinimap::Draw(int64_t now) {
  TMinimapFrame frame;
  display.SetImage(owner_->FillMinimapFrame(&frame));
  if (frame.device) display.Update(frame, now);
}

void TClient::GetWindowList(TGameWindow* (&out)[kWindowListSize]) {
  // Keep kWindowListSize equal to the number of entries: with one too many the array does not
  // compile, and with one too few it ends in a null pointer that the loops over the list would
  // use.
  TGameWindow* const list[kWindowListSize] = {&dungeonWindow,       &itemRackWindow,    &spawningPitWindow,
                                              &spellUpgradeWindow,  &worldStoneWindow,  &buyableWindow,
                                              &qaWindow,            &announceWindow,    &tutorialMessageWindow,
                                              &questMessageWindow,  &minionInfoWindow};
  std::copy(std::begin(list), std::end(list), std::begin(out));
}

TScene* TClient::GetGameScene() const {
  TEObject* object = GetScene();
  return object && object->IsKindOf(TScene::kClassId) ? static_cast<TScene*>(object) : nullptr;
}

TKZScene* TClient::GetEngineScene() const {
  TEObject* object = GetScene();
  return object && object->IsKindOf(TKZScene::kClassId) ? static_cast<TKZScene*>(object) : nullptr;
}

std::array<TClientWindow*, 3> TClient::ClientWindows() { return {&dungeonWindow, &worldStoneWindow, &qaWindow}; }

// The services are free functions without state, so each finds its client from the argument. The
// dynamic_cast makes them do nothing for a client of another type.
void InstallClientWindowServices() {
  TWindowClientServices services;
  // A modal window takes the player's input from the play state while it
  // shows and gives it back when it hides.
  services.suspendInput = [](TKZClient* client, TWindow*, bool suspended) {
    if (auto* game = dynamic_cast<TClient*>(client))
      game->AddPlayRequest(suspended ? TClient::kRequestTakeInput : TClient::kRequestGiveInput);
  };
  // The console's lines go out as console commands of the player.
  services.sendConsoleText = [](TKZClient* client, const char* text) {
    auto* game = dynamic_cast<TClient*>(client);
    if (TInputControl* control = game ? game->GetInputControl() : nullptr) control->SendConsoleText(text);
  };
  // The HUD's warnings join the message pop-up's queue.
  services.showMessage = [](TKZClient* client, const char* key) {
    auto* game = dynamic_cast<TClient*>(client);
    if (!game || !key) return;
    TELocalizedString text;
    MakeLocalisedText(key, &text);
    game->questMessageWindow.AddMessage(game, text);
  };
  SetWindowClientServices(services);
}

void InstallClientFeedbackServices() {
  // Rumble items shake the pad of the client whose scene shows them.
  TMultimediaRumblePlayer rumble;
  rumble.rumbleEnabled = [](TKZScene* scene, TKZImage** ownImage) {
    auto* client = scene ? dynamic_cast<TClient*>(scene->client) : nullptr;
    auto* pad = client ? dynamic_cast<TGamepadInputControl*>(client->GetInputControl()) : nullptr;
    // The image is handed back just when rumble is possible; on false the caller's pointer is not
    // written.
    if (!pad || !pad->pad || !pad->pad->IsRumbleEnabled()) return false;
    *ownImage = client->controlledImage.As<TKZImage>();
    return true;
  };
  rumble.rumble = [](TKZScene* scene, float left, float right, float seconds) {
    auto* client = scene ? dynamic_cast<TClient*>(scene->client) : nullptr;
    if (TInputControl* control = client ? client->GetInputControl() : nullptr) control->Rumble(left, right, seconds);
  };
  SetMultimediaRumblePlayer(rumble);
}

void TClient::AttachWindows(TWindowManager* manager) {
  TGameWindow* windows[kWindowListSize];
  GetWindowList(windows);
  for (TGameWindow* window : windows) window->AttachTo(manager);
  transitionWindow.AttachTo(manager);
  frameRateWindow.AttachTo(manager);
  hud.AttachTo(manager);
  if (TSaveGameManager* saves = GetSaveGames()) saves->GetSaveMessageWindow().AttachTo(manager);
  // The message box is moved just when the manager differs. Attaching it to the same one again is
  // skipped, and null detaches it without a new manager.
  if (messageBox.GetManager() != manager) {
    if (messageBox.GetManager()) messageBox.Detach();
    if (manager) messageBox.AttachToManager(manager);
  }
}

void TClient::ApplySceneFade(float progress) {
  TScene* scene = GetGameScene();
  if (!scene) return;
  scene->screenEffect.SwitchOn(progress);
  // Just the last two of the four values follow the progress; the first two stay fixed during the
  // whole fade.
  const float values[4] = {100000.0f, 100001.0f, progress, progress};
  std::copy(std::begin(values), std::end(values), std::begin(scene->depthOfFieldValues));
  scene->depthOfFieldMode = 2;
  scene->depthOfField = 1;
}

void TClient::ClearSceneFade() {
  TScene* scene = GetGameScene();
  if (!scene) return;
  scene->screenEffect.SwitchOff();
  // Switching depthOfField off is enough here, since the values and mode are set again by the next
  // ApplySceneFade.
  scene->depthOfField = 0;
}

// Lets go of what belongs to the map before the base class does its own part. The windows and the
// HUD are hidden while the player image is still bound, and the tutorial manager drops the client
// before the images go.
void TClient::Deactivate() {
  if (TScene* scene = GetGameScene()) scene->screenEffect.SwitchOff();
  compassMinimap.Clear();
  // Stays set until the simulation of the next map has started, so until then each report is a
  // full frustum.
  forceFullFrustum = true;
  TGameWindow* windows[kWindowListSize];
  GetWindowList(windows);
  for (TGameWindow* window : windows) window->Hide();
  frameRateWindow.Hide();
  promptWindow = nullptr;
  if (cameraManager) cameraManager->Shutdown();
  updateSent_ = false;
  playEvents.clear();
  tutorialManager.DetachClient();
  avatarImage.ReleaseRef();
  controlledImage.ReleaseRef();
  controlledValid = false;
  announceWindow.frameShown = false;
  announceWindow.Hide();
  // The HUD group and the chat output go with the map.
  if (hud.shown) hud.FadeOut(0.0f);
  hud.shown = false;
  hud.chatOutput.Hide();
  UnbindPlayerImage();
  TKZClient::Deactivate();
}

// The output is reset first, so on false it holds an empty record. A camera whose far plane is not
// beyond its near plane, or whose aspect is not positive, gives no frustum.
bool TClient::GetCameraFrustum(TREFrustumRecord* out) const {
  TEObject* scene = GetScene();
  TRECamera* camera = scene && scene->IsKindOf(TREScene::kClassId) ? static_cast<TREScene*>(scene)->GetCamera() : nullptr;
  *out = TREFrustumRecord();
  if (!camera || camera->GetFar() <= camera->GetNear() || camera->GetAspect() <= 0.0f) return false;
  out->position = camera->GetPosition();
  out->forward = camera->GetDirection();
  out->up = camera->GetUp();
  out->right = camera->GetSide();
  out->fieldOfView = camera->GetFieldOfView();
  out->aspect = camera->GetAspect();
  out->nearDistance = camera->GetNear();
  out->farDistance = camera->GetFar();
  FrustumRecordRebuild(out);
  return out->valid;
}

namespace {

// A new update command (held by `ref`) with the frustum's position and
// direction.
template <class T>
T* NewFrustumUpdate(TERef& ref, const TREFrustumRecord& frustum) {
  T* command = NewClientCommand<T>(ref);
  if (!command) return nullptr;
  command->position = frustum.position;
  command->direction = frustum.forward;
  return command;
}

}  // namespace

// The least costly of the three reports, with position and direction alone. The comparison is by
// bytes, so 0 and -0 count as a change, while an unmoved camera gives identical bytes and sends
// nothing.
void TClient::SendFrustumUpdate(const TREFrustumRecord& frustum) {
  // The same position and direction as the update sent last: the collector
  // drops it (whether it passed or dropped that one), so none is made.
  if (updateSent_ && std::memcmp(&updatePosition_, &frustum.position, sizeof(TEVector3)) == 0 &&
      std::memcmp(&updateDirection_, &frustum.forward, sizeof(TEVector3)) == 0)
    return;
  TERef ref;
  TFrustumUpdateCommand* command = NewFrustumUpdate<TFrustumUpdateCommand>(ref, frustum);
  // A failed send forgets the last update, so the same view is tried again in the next frame and
  // not taken for a repeat.
  if (!command || Failed(QueueClientCommand(command))) {
    updateSent_ = false;
    return;
  }
  updateSent_ = true;
  updatePosition_ = frustum.position;
  updateDirection_ = frustum.forward;
}

// Chooses one of three reports: the full frustum when it is forced, first or has a new aspect; a
// field-of-view update when just the angle changed; otherwise position and direction. In a network
// game the first two start a throttle, and changes that fall into it wait in the pending flags.
void TClient::UpdateFrustum() {
  if (TInputControl* control = GetInputControl(); control && (control->stateWord & TInputControl::kStateAttached))
    control->SendContinuousCommands();
  TREFrustumRecord frustum;
  if (!GetCameraFrustum(&frustum)) return;
  const bool throttled = IsNetworkGame() && frustumThrottle > 0;
  bool full = forceFullFrustum || !lastFrustumValid;
  // A new aspect during the throttle is noted, and the frame goes on to the lighter reports. Once
  // the throttle has run out, aspectPending makes the report full even though the aspect no longer
  // differs from the last frame's.
  if (!full && (frustum.aspect != lastFrustum.aspect || aspectPending)) {
    if (throttled)
      aspectPending = true;
    else
      full = true;
  }
  TERef ref;
  if (full) {
    if (TFrustumCommand* command = NewClientCommand<TFrustumCommand>(ref)) {
      command->frustum = frustum;
      QueueClientCommand(command);
    }
    // The full frustum carries aspect and angle, so it settles both waiting changes.
    aspectPending = false;
    fieldOfViewPending = false;
    frustumThrottle = kFrustumThrottle;
  } else if (!fieldOfViewPending && frustum.fieldOfView == lastFrustum.fieldOfView) {
    SendFrustumUpdate(frustum);
  } else if (throttled) {
    fieldOfViewPending = true;
    // The angle has to wait, but the position must not, so the plain update still goes out.
    SendFrustumUpdate(frustum);
  } else {
    if (TFrustumFOVUpdateCommand* command = NewFrustumUpdate<TFrustumFOVUpdateCommand>(ref, frustum)) {
      command->fieldOfView = frustum.fieldOfView;
      QueueClientCommand(command);
    }
    fieldOfViewPending = false;
    frustumThrottle = kFrustumThrottle;
  }
  // Stored even when a change was held back. The next frame then sees no difference, which is why
  // the pending flags have to remember it.
  lastFrustum = frustum;
  lastFrustumValid = true;
}

// Starts what step 9 of Update finishes: the input is off and the transition fade is at 0 until
// the countdown has run. Does nothing while a prompt is shown.
void TClient::StartTeleport(int32_t gate) {
  if (promptShown) return;
  if (TInputControl* control = GetInputControl()) control->DisableInput();
  transitionFade = 0.0f;
  teleportGate = gate;
  teleportCountdown = 1.0f;
}

TEString TClient::NormalizeMapPath(const char* path) const {
  TKZCore* core = GetCore();
  return NormalizeMapPathIn(core ? core->GetBasePath().CStr() : "", path);
}

// Makes a map path relative to the Maps folder, in lower case. With the folder "C:\Game\", both
// "C:\Game\Maps\Town.map" and "C:\Game\Expansion\Maps\Town.map" become "town.map". A path outside
// that folder is just lowered.
TEString TClient::NormalizeMapPathIn(const char* gameFolder, const char* path) {
  std::string base = gameFolder ? gameFolder : "";
  base += "Maps\\";
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string text = path ? path : "";
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t expansion = text.find("\\expansion\\");
  if (expansion != std::string::npos && expansion > 0) {
    // The search starts inside the expansion part, so a Maps folder earlier in the path is not
    // taken. Adding 6 skips "\maps\" itself.
    const size_t maps = text.find("\\maps\\", expansion + 1);
    if (maps != std::string::npos) text = base + text.substr(maps + 6);
  }
  if (!base.empty() && text.compare(0, base.size(), base) == 0) text.erase(0, base.size());
  return TEString(text.c_str());
}

// The class is checked along with the id, so an id that belongs to another kind of camera resource
// is not returned.
TEObject* TClient::FindMapCameraResource(int32_t id, uint32_t classId) const {
  TEObject* world = cameraManager ? cameraManager->GetWorld() : nullptr;
  TKZMap* map = world && world->IsKindOf(TKZWorld::kClassId) ? static_cast<TKZWorld*>(world)->GetMap() : nullptr;
  if (!map || !map->IsKindOf(TMap::kClassId) || id < 0) return nullptr;
  const TCameraMRList& resources = static_cast<TMap*>(map)->cameraResources;
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    TEObject* item = resources.GetItem(i);
    if (item && item->IsKindOf(classId) && static_cast<TKZEntity*>(item)->id == id) return item;
  }
  return nullptr;
}

// Runs one command from the player's image. The word and number readers do not check bounds, so a
// case has to test the length before it reads; short messages are dropped there. Numbers that are
// not finite act as 0.
void TClient::HandlePlayerCameraCommand(int32_t command, const uint8_t* data, int32_t length) {
  auto word = [&](int32_t at) {
    int32_t value = 0;
    std::memcpy(&value, data + at, 4);
    return value;
  };
  auto number = [&](int32_t at) {
    float value = 0.0f;
    std::memcpy(&value, data + at, 4);
    return std::isfinite(value) ? value : 0.0f;
  };
  switch (command) {
    case 0x2021: {  // {sequence, 0, input control, 0}
      if (length < 8 || !cameraManager) return;
      TEObject* sequence = FindMapCameraResource(word(0), TCameraSequenceMR::kClassId);
      if (!sequence) return;
      TCameraSequenceRequest request;
      request.resource = sequence;
      request.inputControl = data[5];
      cameraManager->StartSequence(request);
      return;
    }
    // The player's counters changed (their values are on the image).
    case TPlayerI::kGoldChanged: hud.info.OnGoldChanged(); return;
    case TPlayerI::kFairyGemsChanged: hud.info.OnFairyGemsChanged(); return;
    case TPlayerI::kHeartsChanged: hud.info.OnHeartsOfDarknessChanged(); return;
    case 0x200B:
      if (cameraManager && cameraManager->IsSequenceRunning()) cameraManager->EndSequence();
      return;
    case 0x2026: {  // {rail, target image, rate, height}
      if (length < 16 || !cameraManager) return;
      TEObject* rail = FindMapCameraResource(word(0), TCameraRailMR::kClassId);
      if (!rail) return;
      TCameraRailRequest request;
      request.rail = rail;
      request.targetImageId = word(4);
      request.transitionRate = number(8);
      request.heightOffset = number(12);
      cameraManager->StartRail(request);
      return;
    }
    case 0x2027:
      if (length >= 4 && cameraManager) cameraManager->StopRail(number(0));
      return;
    case 0x200A: {  // control feedback: the follow camera turns with the player
      TFollowCamera* follow = cameraManager ? cameraManager->GetFollowCamera() : nullptr;
      if (!follow) return;
      follow->ClearTurnPoint();
      // A zero facing has no direction to turn to, so the camera then keeps its own.
      if (controlledFacing.x != 0.0f || controlledFacing.y != 0.0f) follow->ForceDirection(controlledFacing);
      return;
    }
    case 0x200C:
      if (cameraManager) cameraManager->RequestFirstUpdate();
      return;
    case 0x200D: {  // {sound link}: the link lives with its resource
      const TKZSFXLink* link = nullptr;
      if (length < static_cast<int32_t>(sizeof link)) return;
      std::memcpy(&link, data, sizeof link);
      PlayInterfaceSound(link);
      return;
    }
    case 0x202A: {
      const TKZSFXLink* link = nullptr;
      // One looped sound is held at a time: another request is ignored until 0x202B stops the
      // first. A null link leaves the handle at -1, so the next request is still accepted.
      if (length < static_cast<int32_t>(sizeof link) || loopedSound_ != -1) return;
      std::memcpy(&link, data, sizeof link);
      loopedSound_ = PlayInterfaceSoundLooped(link);
      return;
    }
    case 0x202B:
      StopSound(loopedSound_);
      loopedSound_ = -1;
      return;
    case 0x2025: {  // the camera once the player entered the map; the world plays the cut-scene
      if (length < kEntryCameraBytes) return;
      // The placement points to the sequence and rail records on this stack frame, so
      // PlacePlayerCamera has to use them before it returns. An id of -1, or one the map does not
      // have, leaves that part out, and the camera is still placed at the point.
      CameraPlacement placement;
      TCameraSequenceRequest sequence;
      if (TEObject* found = word(0) != -1 ? FindMapCameraResource(word(0), TCameraSequenceMR::kClassId) : nullptr) {
        sequence.resource = found;
        placement.sequence = &sequence;
      }
      TCameraRailRequest rail;
      if (TEObject* found = word(8) != -1 ? FindMapCameraResource(word(8), TCameraRailMR::kClassId) : nullptr) {
        rail.rail = found;
        rail.targetImageId = word(12);
        rail.transitionRate = number(16);
        rail.heightOffset = number(20);
        placement.rail = &rail;
      }
      placement.point = {number(24), number(28), number(32)};
      const TEVector2 facing = {number(36), number(40)};
      if (facing.x != 0.0f || facing.y != 0.0f) placement.direction = facing;
      PlacePlayerCamera(placement);
      return;
    }
    case 0x2038:
      if (TInputControl* control = GetInputControl(); control && length >= 4) control->FocusCameraOnGroup(word(0));
      return;
    case 0x2039:
      if (TInputControl* control = GetInputControl()) control->ReleaseCameraFocus();
      return;
    case 0x203D:
      if (cameraManager) cameraManager->GetShakeManager().FadeAll();
      return;
    case TMultimediaShakeItem::kImageShake: {  // a shake item's record
      if (length < static_cast<int32_t>(sizeof(TMultimediaShakeRecord))) return;
      const TCameraShakeRequest request = ShakeOfRecord(data);
      DebugPrintf("Camera shake reached the player's image: amplitude %.3f to %.3f, %d iterations", kDebugProgress,
                  static_cast<double>(request.minAmplitude), static_cast<double>(request.maxAmplitude),
                  static_cast<int32_t>(request.iterations));
      if (cameraManager) cameraManager->GetShakeManager().AddShake(request);
      return;
    }
    case 0x2048:  // {kind, variant}
      if (TInputControl* control = GetInputControl(); control && length >= 8) control->SelectMinions(2, word(0), word(4));
      return;
    case 0x204C:
      AcceptBuyable();
      return;
    case 0x2068:
      if (TInputControl* control = GetInputControl()) control->SetFreeLook(false);
      if (cameraManager) cameraManager->LeaveManual();
      return;
    case 0x206B:
      if (cameraManager) cameraManager->StopTrail();
      ShowHud(0.0f);
      return;
    case 0x2069: {  // {entity, optionally the trail block and its shake record}
      if (length < 4 || !cameraManager) return;
      TKZImage* target = FindSceneImage(word(0));
      if (!target) return;
      TCameraTrailParameters parameters;
      // The eight numbers lie at 4, 8 and so on up to 32, and the shake record follows at 36. A
      // shorter message keeps the default trail settings.
      if (length >= kTrailCameraBytes) {
        float* block[] = {&parameters.distance, &parameters.transitionSpeed, &parameters.overshootFactor,
                          &parameters.zoomOutDuration, &parameters.zoomOutSpeed, &parameters.zoomOutAcceleration,
                          &parameters.maxZoomOutDistance, &parameters.lagFactor};
        for (int32_t i = 0; i < 8; ++i) *block[i] = number(4 + 4 * i);
        parameters.shake = ShakeOfRecord(data + 36);
      }
      // The trail camera runs without the HUD and without a fixed camera; 0x206B stops the trail
      // and brings the HUD back.
      HideHud(0, 0.0f);
      StopFixedCamera();
      cameraManager->StartTrail(target, parameters);
      return;
    }
    case 0x206A: {  // {entity}: its chase ends
      TTrailCamera* trail = cameraManager ? cameraManager->GetTrailCamera() : nullptr;
      if (length < 4 || !trail || trail->state != TTrailCamera::kChasing) return;
      const auto* chased = trail->image.As<TKZImage>();
      // Ends the chase just if it follows the named entity, so a late message about an earlier
      // target does not stop the present one.
      if (chased && chased->entityId == word(0)) trail->EndChase();
      return;
    }
    case 0x206C:
    case 0x206E: {  // {position, orientation, field of view}
      if (length < kFixedCameraBytes || !cameraManager) return;
      TFixedCameraSetup setup;
      setup.position = {number(0), number(4), number(8)};
      const TEQuaternion rotation = {number(12), number(16), number(20), number(24)};
      // Four zeros are no rotation, so the setup's default stays; the same holds for a field of
      // view that is not above 0.
      if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f || rotation.w != 0.0f) setup.rotation = rotation;
      if (number(28) > 0.0f) setup.fieldOfView = number(28);
      if (command == 0x206C)
        cameraManager->StartFixed(setup);
      else
        cameraManager->UpdateFixed(setup);
      return;
    }
    case 0x206D:
      StopFixedCamera();
      return;
    case 0x2005:  // {tower object kind, object entity, object number}
      if (length >= 12) UseTowerObjectKind(word(0), FindSceneImage(word(4)), word(8));
      return;
    case 0x201B:  // {gate id}
      if (length >= 4) OpenWorldStone(word(0));
      return;
    case 0x203E:  // {rack entity}
      if (TKZImage* rack = length >= 4 ? FindSceneImage(word(0)) : nullptr) OpenItemRack(rack);
      return;
    // The scene's on-screen message is its speech line, the timed overlay its
    // fade in from a colour.
    case 0x2009:  // a speech line (TSpeechRecord, packed)
      if (TScene* scene = GetGameScene()) scene->HandleMessage(kSceneStartSpeech, data, length);
      return;
    case 0x202F: {  // {speech id, optionally a stop-its-voice byte (else 1)}
      TScene* scene = GetGameScene();
      if (!scene || length < 4) return;
      // The scene reads a fixed block of 8 bytes, so the shorter message is widened here: the id
      // in the first four, the stop byte next, the rest 0.
      uint8_t stop[8] = {};
      std::memcpy(stop, data, 4);
      stop[4] = length >= 5 ? data[4] : 1;
      scene->HandleMessage(kSceneStopSpeechOf, stop, 8);
      return;
    }
    case 0x205E:
      if (TScene* scene = GetGameScene()) scene->HandleMessage(kSceneStopSpeech, nullptr, 0);
      return;
    case 0x2029: {  // {seconds, colour}; none: the fade's default time from black
      TScene* scene = GetGameScene();
      if (!scene || (length != 0 && length < 8)) return;
      uint8_t overlay[8] = {};
      // An empty message takes the scene's default duration and leaves the colour bytes at 0.
      // Lengths from 1 to 7 were refused above, as they hold just a part of the record.
      if (length == 0) {
        std::memcpy(overlay, &scene->cutSceneFade.defaultDuration, 4);
      } else {
        std::memcpy(overlay, data, 8);
      }
      scene->HandleMessage(kSceneCutSceneFadeIn, overlay, 8);
      return;
    }
    case 0x2071:  // the script's render profile: what the renderer draws with from the next frame
      if (length >= 4) SelectRenderProfile(word(0), 0);
      return;
    case 0x2074: {  // {image, timeout, angle limit, turn rate, override}
      TFollowCamera* follow = cameraManager ? cameraManager->GetFollowCamera() : nullptr;
      // The override is the byte at 16, so 17 bytes are needed.
      if (follow && length >= 17) follow->SetLockOn(word(0), number(4), number(8), number(12), data[16]);
      return;
    }
    case 0x2075:
      if (cameraManager) cameraManager->ClearLockOn();
      return;
    case 0x207C: {  // aim mode: {first-person settings, acting character, bone owner}
      TAimCameraMessage aim;
      if (length < static_cast<int32_t>(sizeof aim) || !cameraManager) return;
      // Copied out whole so that its fields can be read aligned. The vectors and the transition
      // time are checked for finite values one by one after that.
      std::memcpy(&aim, data, sizeof aim);
      TKZImage* seat = FindSceneImage(aim.characterId);
      if (!seat) return;
      TFPCameraSettings settings;
      settings.bone = aim.camera.bone;
      settings.offset = FiniteOrZero(aim.camera.offset);
      settings.SetTransitionTime(std::isfinite(aim.camera.transitionTime) ? aim.camera.transitionTime : 0.0f);
      settings.field13 = aim.camera.second;
      settings.SetTilt(FiniteOrZero(aim.camera.tilt));
      // The fixed camera ends first, so it cannot stay in force beside the first-person one.
      StopFixedCamera();
      // Without a bone owner the seat is the character's pivot.
      cameraManager->StartFirstPerson(&settings, seat, aim.boneOwnerId != -1 ? aim.camera.bone : -1);
      return;
    }
    case 0x207D:
      if (!cameraManager) return;
      cameraManager->StopFirstPerson();
      // Puts the follow camera behind the character on leaving aim mode, so the view goes on in
      // the direction the character faces.
      if (TFollowCamera* follow = cameraManager->GetFollowCamera()) follow->PlaceBehind(controlledPosition, controlledFacing);
      return;
    case 0x2045:
      if (length < 1) return;
      if (TInputControl* control = GetInputControl()) {
        if (data[0] == 1)
          control->EnableInput();
        else
          control->DisableInput();
      }
      return;
    case 0x206F:
    case 0x2070: {
      // The two commands differ in layout: 0x206F holds a profile index and a number at 4, 0x2070
      // just the number at 0. The second passes a null profile on to the manager.
      if (!cameraManager || length < (command == 0x206F ? 8 : 4)) return;
      const TCameraProfile* profile = nullptr;
      if (command == 0x206F) {
        TKZCore* core = GetCore();
        auto* resources = core ? dynamic_cast<TResourceManager*>(core->GetResourceManager()) : nullptr;
        const int32_t index = word(0);
        TEResource* found = resources && index >= 0 ? resources->GetCameraProfiles().GetResource(index) : nullptr;
        // An unknown index returns before SetProfile, so the profile in use stays.
        if (!found || !found->IsKindOf(TCameraProfileResource::kClassId)) return;
        profile = &static_cast<TCameraProfileResource*>(found)->profile;
      }
      cameraManager->SetProfile(profile, number(command == 0x206F ? 4 : 0));
      return;
    }
    default: return;
  }
}

// An id of -1 gives null without a search, so callers can pass a message's entity word straight
// on.
TKZImage* TClient::FindSceneImage(int32_t entityId) const {
  TKZScene* scene = GetEngineScene();
  return scene && entityId != -1 ? scene->GetImageManager().FindImageById(entityId) : nullptr;
}

void TClient::StopFixedCamera() {
  if (!cameraManager) return;
  cameraManager->StopFixed();
  if (TFollowCamera* follow = cameraManager->GetFollowCamera()) follow->ClearLookAtPoint();
}

// The placing comes first, since a sequence or a rail takes over from the follow camera placed
// here. kFlagPlaced is set even without cameras; the world stone and dungeon windows refuse to
// open before it is.
void TClient::PlacePlayerCamera(const CameraPlacement& placement) {
  placedFlags |= kFlagPlaced;
  if (cameraManager) {
    cameraManager->PlaceFollowCamera(placement.point, placement.direction);
    if (!placement.skipSequence && placement.sequence) cameraManager->StartSequence(*placement.sequence);
    if (placement.rail) cameraManager->StartRail(*placement.rail);
  }
  if (TScene* scene = GetGameScene()) scene->screenEffect.Clear();
}

void TClient::SelectRenderProfile(int32_t index, int32_t flag) {
  TKZClient::SelectRenderProfile(index, flag);
  // The base class decides whether the profile is taken. Going on after a refusal would set a view
  // distance that does not match the profile drawn with.
  if (GetCurrentRenderProfile() != index) return;  // refused
  SetViewDistance(index, flag != 0);
}

// Applies a profile's render distance to the camera and tells the simulation the view radius. The
// index is stored before the profile is looked up, so a repeat with the same index returns at once
// unless forced.
void TClient::SetViewDistance(int32_t index, bool force) {
  if (index == viewDistanceIndex && !force) return;
  viewDistanceIndex = index;
  const auto* profiles = dynamic_cast<const TRERenderProfileList*>(GetRenderProfiles());
  const TRERenderProfile* profile = profiles ? profiles->GetProfile(index) : nullptr;
  if (!profile || !cameraManager) return;
  cameraManager->SetFarPlane(profile->renderDistance);
  // The lens as the manager set it: far plane and the scaled field of view.
  const TMainCamera* lens = cameraManager->GetOutputCamera();
  const float halfTan = std::tan(lens->GetFieldOfView() * 0.5f);
  TERef ref;
  if (auto* command = NewClientCommand<TChangeViewRadiusCommand>(ref)) {
    // The length of a ray to the far plane at half the field of view, as sqrt(1 + tan^2) is 1 /
    // cos. For a far plane at 100 and a field of view of 90 degrees, tan is 1 and the radius about
    // 141.4.
    command->radius = lens->GetFar() * std::sqrt(1.0f + halfTan * halfTan);
    QueueClientCommand(command);
  }
}

TInputControl* TClient::GetInputControl() const {
  TEObject* control = GetActiveControl();
  return control && control->IsKindOf(TInputControl::kClassId) ? static_cast<TInputControl*>(control) : nullptr;
}

HRESULT TClient::CreateSaveGameManager(TERef& out) {
  out.Adopt(new TSaveGameManager);
  return 0;
}

TSaveGameManager* TClient::GetSaveGames() const {
  TEObject* manager = GetSaveGameManager();
  return manager && manager->IsKindOf(TSaveGameManager::kClassId) ? static_cast<TSaveGameManager*>(manager) : nullptr;
}

// Hides the box and takes the callback out before calling it, so the callback may open a new
// message box without this code closing it afterwards. Returns true when an answer was handled,
// even if no callback was waiting.
bool TClient::PollMessageBox() {
  if (!messageBox.IsShown() || messageBox.GetAnswer() == TMessageBoxWindow::kNoAnswer) return false;
  const int32_t answer = messageBox.GetAnswer();
  messageBox.Hide();
  PendingCallback callback = nullptr;
  void* datum = nullptr;
  if (messageBox.TakeCallback(&callback, &datum)) callback(datum, answer);
  return true;
}

// A box still open with a callback is settled first: a given answer is passed on, a cancellable
// box is answered with cancel, and otherwise its callback is dropped without a call. Then the new
// text, buttons and callback take its place.
void TClient::ShowMessageBox(const char* text, int32_t buttons, PendingCallback callback, void* datum,
                             uint32_t options) {
  if (messageBox.IsShown() && messageBox.HasCallback()) {
    const int32_t answer = messageBox.GetAnswer();
    const bool cancellable = messageBox.IsCancellable();
    PendingCallback previous = nullptr;
    void* previousDatum = nullptr;
    messageBox.TakeCallback(&previous, &previousDatum);
    if (answer != TMessageBoxWindow::kNoAnswer)
      previous(previousDatum, answer);
    else if (cancellable)
      previous(previousDatum, TMessageBoxWindow::kAnswerCancel);
  }
  messageBoxOptions = options;
  if (TintComponent* root = messageBox.GetRootComponent()) root->SetIgnoresFade((options & kBoxIgnoresFade) != 0);
  messageBox.Open(buttons, TELocalizedString::FromKey(text ? text : ""), callback, datum,
                  (options & kBoxCancellable) != 0, (options & kBoxCheer) != 0);
  messageBox.Show();
}

int32_t TClient::RunPendingCallback() {
  PendingCallback callback = nullptr;
  void* datum = nullptr;
  // Answers the waiting callback with 1 without looking at the box's own answer; 0 comes back when
  // none was waiting.
  return messageBox.TakeCallback(&callback, &datum) ? callback(datum, 1) : 0;
}

int32_t TClient::CurrentSaveSlot() const {
  const TSaveGameManager* saves = GetSaveGames();
  return saves ? saves->GetCurrentSlot() : -1;
}

int32_t TClient::SaveState() const {
  const TSaveGameManager* saves = GetSaveGames();
  return saves ? saves->GetState() : 0;
}

void TClient::ClearCurrentSaveSlot() {
  if (TSaveGameManager* saves = GetSaveGames()) saves->ClearCurrentSlot();
}

void TClient::ShowTimedMessage(const char* key, float seconds) {
  messageKey = key ? key : "";
  TELocalizedString translated;
  TEDictionaryManager* dictionary = TEDictionaryManager::GetInstance();
  // A key the dictionary does not know is shown as it stands.
  messageLine = key && dictionary && dictionary->Lookup(key, translated) ? translated.GetText() : TEString(key);
  messageLineSeconds = seconds;
}

// Counts each request, also those that change nothing. The control is replaced just when a
// cut-scene control exists and is not active already.
void TClient::BeginCutSceneInput() {
  ++keptControlSwitches;
  TInputControl* cutScene = cutSceneControl && cutSceneControl->IsKindOf(TInputControl::kClassId)
                                ? static_cast<TInputControl*>(cutSceneControl.Get())
                                : nullptr;
  if (!cutScene || cutScene == GetActiveControl()) return;
  ReplaceActiveControl(cutScene);
}

// ---------------------------------------------------------------------------
// HUD and windows.

void TClient::ShowHud(float seconds, bool force) {
  // Three things hold the HUD back: suppression, the hidden interface, and the world stone window,
  // which covers it. Callers can ask freely and need no tests of their own.
  if (hudSuppressed || hudHidden || worldStoneWindow.IsShown()) return;
  hud.Show(locationKind, seconds, force);
}

void TClient::HideHud(uint8_t hold, float seconds) {
  // A HUD that is already hidden keeps its earlier hold value and starts no second fade. The chat
  // output is handled apart, as it can be shown on its own.
  if (hud.shown) {
    hud.shown = false;
    hud.hold = hold;
    hud.FadeOut(seconds);
  }
  if (hud.chatOutput.IsShown()) hud.chatOutput.Hide();
}

void TClient::EnterTowerWindow() {
  announceWindow.frameShown = true;
  HideHud(0, 0.0f);
  hud.chatOutput.Hide();
}

void TClient::LeaveTowerWindow() {
  announceWindow.frameShown = false;
  ShowHud(0.0f);
}

// The flag goes up first, so nothing that checks it can show a window during the rest. questState
// is left alone, which lets RestoreInterface bring back the window it names.
void TClient::HideInterface() {
  hudHidden = true;
  HideHud(0, 0.0f);
  hud.chatOutput.Hide();
  fadeProgress = 1.0f;
  ApplySceneFade(1.0f);
  TGameWindow* const hidden[] = {&questMessageWindow, &minionInfoWindow, &transitionWindow,
                                 &tutorialMessageWindow, &announceWindow};
  for (TGameWindow* window : hidden) window->Hide();
  messageBox.Hide();
}

void TClient::RestoreInterface() {
  // Has to come before ShowHud, which refuses while the flag is set.
  hudHidden = false;
  if (TWindow* popup = MessageAreaWindow()) popup->Show();
  if (!hudSuppressed && !worldStoneWindow.IsShown()) ShowHud(0.0f);
  fadeProgress = 0.0f;
  ClearSceneFade();
  if (announceFlag) announceWindow.Show();
}

// questState says who has the message area: 0 nobody, 1 the quest message, 2 the quest message
// with a tutorial waiting behind it, 3 the tutorial, 4 the minion info. A tutorial that arrives
// during 1 does not interrupt; it moves the state to 2 and appears when QuestHide runs.
void TClient::TutorialShow() {
  if (questState == 1) {
    questState = 2;
  } else if (questState != 2 && !hudHidden) {
    tutorialMessageWindow.FadeIn(1.0f);
    questState = 3;
  }
}

// In state 2 just the waiting tutorial is dropped and the quest message stays on screen. In state
// 1 there is no tutorial to hide.
void TClient::TutorialHide() {
  if (questState == 1) return;
  if (questState == 2) {
    questState = 1;
    return;
  }
  tutorialMessageWindow.Hide();
  questState = 0;
}

void TClient::QuestShow(const char* text) {
  QuestShowState();
  questMessageWindow.text = text ? text : "";
  // A plain text reaches the pop-up's queue as a plain message; the
  // client's message-area state shows and hides the window.
  questMessageWindow.AddMessage(this, TELocalizedString::FromUtf8(questMessageWindow.text.c_str()));
}

void TClient::QuestEvent(int32_t code, const TAbstractQuestSettings& quest) {
  QuestShowState();
  questMessageWindow.AddQuestEvent(this, code, quest);
}

// The quest message goes before a tutorial: from 3 it takes the area over and the tutorial waits,
// state 2. The state moves on even while the interface is hidden, so RestoreInterface shows the
// right window later.
void TClient::QuestShowState() {
  if (questState == 3) {
    if (!hudHidden) {
      tutorialMessageWindow.Hide();
      questMessageWindow.Show();
    }
    questState = 2;
  } else if (questState != 2) {
    if (!hudHidden) questMessageWindow.FadeIn(1.0f);
    questState = 1;
  }
}

// Leaves a tutorial in state 3 alone. From 2 the waiting tutorial gets the area, and from the
// other states the area becomes free.
void TClient::QuestHide() {
  if (questState == 3) return;
  if (questState == 2) {
    if (!hudHidden) {
      questMessageWindow.Hide();
      tutorialMessageWindow.Show();
    }
    questState = 3;
    return;
  }
  questMessageWindow.Hide();
  questState = 0;
}

// Opens the window that fits the kind of tower object used. Cases that end in break go on to the
// last line, which sets the tower frame; those that return show no frame from here.
void TClient::UseTowerObjectKind(int32_t kind, TEObject* object, int32_t number) {
  TERef ref;
  auto* image = object && object->IsKindOf(TKZImage::kClassId) ? static_cast<TKZImage*>(object) : nullptr;
  const int32_t objectId = image ? image->entityId : -1;
  auto openShop = [&](int32_t listType) {
    buyableWindow.object = object;
    buyableWindow.Open(this, &travel, &travel, objectId, listType);
  };
  switch (kind) {
    case 5: openShop(TBuyableWindow::kListForge); break;
    case 14:
    case 15: openShop(0); break;
    case 18:
    case 19:
    case 20:
    // Kinds 18 to 21 become the list types 1 to 4.
    case 21: openShop(kind - 17); break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 16: {
      spawningPitWindow.object = object;
      spawningPitWindow.Open(this, &travel, &travel, objectId, kind);
      break;
    }
    case 17: {
      spellUpgradeWindow.object = object;
      spellUpgradeWindow.Open(this, &travel, &travel, objectId);
      break;
    }
    case 13:
      worldStoneWindow.SetMode(number, TWorldStoneWindow::kPageMaps);
      return;
    case 7: return;
    case 22:
    case 23:
    case 24:
    case 25:
      if (TSelectMistressCommand* command = NewClientCommand<TSelectMistressCommand>(ref)) {
        // Kinds 22 to 25 become the choices 1 to 4.
        command->choice = kind - 21;
        QueueClientCommand(command);
      }
      return;
    default:
      DebugPrintf("Trying to use tower object of unknown type", kDebugWarning);
      return;
  }
  announceWindow.frameShown = true;
}

void TClient::AcceptPrompt() {
  if (promptWindow && promptWindow->IsShown()) promptWindow->Accept();
}

void TClient::CancelPrompt() {
  // Held here: a window the request closes can let go of the prompt.
  TGameWindow* window = promptWindow;
  if (!window || !window->IsShown()) return;
  // A modal window learns of the cancel through its request flag too.
  if (window->IsKindOf(TClientWindow::kClassId)) static_cast<TClientWindow*>(window)->RequestCancel();
  window->Cancel();
}

void TClient::OpenWorldStone(int32_t locationIndex) {
  const int32_t kind = locationKind;
  // Refused for three location kinds, before the player's camera has been placed, and while a
  // prompt is shown. Nothing has been changed at that point.
  if (kind == 1 || kind == 5 || kind == 6 || !(placedFlags & kFlagPlaced) || promptShown) return;
  currentLocation.index = locationIndex;
  currentLocation.name.Clear();
  worldStoneWindow.SetMode(-1, TWorldStoneWindow::kPageMaps);
  announceWindow.frameShown = true;
  worldStoneWindow.Show();
}

// Reads the world's objects under the core lock, which the guard gives back on each return. The
// list returned is borrowed from the world's gameplay settings and must not be deleted. On the way
// the dungeon window gets its selection delay.
const TDungeonEnemySettingsList* TClient::ReadDungeonSettings() {
  TKZCore* core = GetCore();
  if (!core) return nullptr;
  TECriticalSectionGuard guard(core->GetCoreLock());
  auto* world = dynamic_cast<TWorld*>(core->GetWorld());
  if (!world) return nullptr;
  auto* resources = dynamic_cast<TResourceManager*>(world->GetResourceManager());
  if (TSystemResourcePack* pack = resources ? resources->GetSystemPack() : nullptr)
    dungeonWindow.selectionDelaySeconds = pack->GetInterfaceSettings().dungeonSelectedDelay;
  const TGameplayRS* settings = world->GetGameplaySettings();
  return settings ? &settings->dungeonEnemies : nullptr;
}

// Expects the caller to hold the player's record; the tower inside has a read lock of its own,
// held just while the list is filled. Without a player record the window is filled from an empty
// list, so it does not keep the entries of an earlier opening.
void TClient::FillDungeonWindow(TEObject* record, const TDungeonEnemySettingsList* kinds) {
  if (record && record->IsKindOf(TPlayerE::kClassId)) {
    TPlayerTower& tower = static_cast<TPlayerE*>(record)->GetTower();
    tower.GetLock().BeginRead();
    dungeonWindow.FillEnemyTypes(tower.tower.dungeonEnemies, kinds);
    tower.EndRead();
    return;
  }
  const TDungeonEnemyDataList none;
  dungeonWindow.FillEnemyTypes(none, kinds);
}

void TClient::OpenItemRack(TEObject* rack) {
  auto* image = rack && rack->IsKindOf(TKZImage::kClassId) ? static_cast<TKZImage*>(rack) : nullptr;
  itemRackWindow.object = rack;
  itemRackWindow.Open(this, &travel, &travel, image ? image->entityId : -1);
  announceWindow.frameShown = true;
}

void TClient::AcceptBuyable() {
  if (!buyableWindow.IsShown()) return;
  buyableWindow.Accept();
  announceWindow.frameShown = true;
}

void TClient::ApplyTutorialRequests() {
  std::vector<TutorialRequest> requests;
  {
    std::lock_guard<std::mutex> guard(tutorialRequestLock);
    // Swapping empties the shared list in one short step. The tutorial manager is then called
    // without the lock, so new requests can be queued meanwhile and wait for the next frame.
    requests.swap(tutorialRequests);
  }
  TKZCore* core = GetCore();
  TEResourceManager* resources = core ? core->GetResourceManager() : nullptr;
  for (const TutorialRequest& request : requests) {
    TEResource* found = resources ? resources->FindResourceById(request.itemId) : nullptr;
    // An item that is unknown or of another class is skipped, and the requests after it are still
    // handled.
    if (!found || !found->IsKindOf(TTutorialItemR::kClassId)) continue;
    const auto* item = static_cast<const TTutorialItemR*>(found);
    if (request.event == 7) {
      tutorialManager.ShowTutorial(item);
      tutorialManager.SetDisplaySeconds(request.seconds);
    } else {
      tutorialManager.CloseTutorial(item, request.completed);
    }
  }
}

void TClient::ToggleChatInput() {
  ++chatToggles;
  if (!IsNetworkGame()) return;
  TGameChatInputWindow& input = hud.chatInput;
  if (input.IsShown()) {
    input.Send();
  } else {
    input.Show();
  }
  // Read back from the window and not assumed, since sending decides itself whether the input
  // closes.
  chatShown = input.IsShown();
}

void TClient::OpenQAWindow() {
  // Needs console scripts to be allowed, and does not open in a network game or a second time.
  if (!AreConsoleScriptsAllowed() || IsNetworkGame() || qaWindow.IsShown()) return;
  qaWindow.qaState = &qaState;
  qaWindow.Show();
  // The menu is the client's modal window while it shows, with the HUD
  // hidden; closing it brings the HUD back unless it is held hidden.
  promptWindow = &qaWindow;
  // Remembered before the HUD goes, because it selects the close callback: a HUD that was hidden
  // before the menu opened must not appear when it closes.
  const bool hudWasShown = hud.shown;
  if (hudWasShown) {
    hud.FadeOut(0.0f);
    hud.shown = false;
  }
  // The message-area pop-up goes too; it comes back with the menu's close
  // when the quest message state still names it.
  qaHiddenPopup = nullptr;
  if (TWindow* popup = MessageAreaWindow(); popup && popup->IsShown()) {
    popup->Hide();
    qaHiddenPopup = popup;
  }
  qaWindow.SetCloseCallback(hudWasShown ? &TClient::OnQAWindowClosedShowHud : &TClient::OnQAWindowClosed, this);
}

TWindow* TClient::MessageAreaWindow() {
  switch (questState) {
    case 1:
    case 2: return &questMessageWindow;
    case 3: return &tutorialMessageWindow;
    case 4: return &minionInfoWindow;
    default: return nullptr;
  }
}

int32_t TClient::OnQAWindowClosed(TWindow*, void* userData) {
  auto* client = static_cast<TClient*>(userData);
  if (client->promptWindow == &client->qaWindow) client->promptWindow = nullptr;
  // Takes the pointer and clears it in one step, so a pop-up is brought back once at most. It is
  // shown just if questState still names it, as the messages may have changed while the menu was
  // open.
  TWindow* popup = std::exchange(client->qaHiddenPopup, nullptr);
  if (popup && !client->hudHidden && client->MessageAreaWindow() == popup) popup->Show();
  return 0;
}

int32_t TClient::OnQAWindowClosedShowHud(TWindow* window, void* userData) {
  OnQAWindowClosed(window, userData);
  auto* client = static_cast<TClient*>(userData);
  // The shared part has run already; the HUD comes back just if nothing hid the interface and hold
  // is not set in the meantime.
  if (!client->hudHidden && !client->hud.hold) {
    client->hud.FadeIn(0.0f);
    client->hud.shown = true;
  }
  return 0;
}

void TClient::ShowTransitionText(const char* text) {
  transitionWindow.text = text ? text : "";
  // A new text during a fade-in replaces the old one and lets the fade go on. Otherwise the time
  // is what is left of one second: from an opacity of 0.4 it is 0.6 seconds.
  if (transitionWindow.fadingIn) return;
  transitionWindow.fadingIn = true;
  transitionWindow.FadeIn(1.0f - transitionWindow.opacity);
}

namespace {

// A quest notification's {state, counter, settings}, read whole; false when
// the message is short or names no settings.
bool ReadQuestNotification(const TPlayerImageEvent& data, TQuestNotification* out) {
  if (!data.data || data.length < static_cast<int32_t>(sizeof *out)) return false;
  std::memcpy(out, data.data, sizeof *out);
  return out->settings != nullptr;
}

}  // namespace

// Turns events of the player's image into requests, messages and windows. Most act at once; the
// tutorial events 7 and 8 are just queued here and applied by the next Update.
void TClient::OnPlayerImageEvent(int32_t event, const ImageEvent& data) {
  switch (event) {
    case 1:
      if (TInputControl* control = GetInputControl()) control->Rumble(data.values[0], data.values[1], data.values[2]);
      break;
    case 2:
      if (TKZCore* core = GetCore(); core && data.location) {
        // The location is copied into an info object of its own, which travels with the message to
        // the main thread. The local references end with this case, so the message must hold what
        // it needs.
        TERef info;
        info.Adopt(new TGameTransitionInfo);
        static_cast<TGameTransitionInfo*>(info.Get())->SetLocation(*data.location);
        TERef message;
        message.Adopt(new TKZCoreMessage(kCoreMessageTransition, 0, 0, info.Get()));
        core->PostMessageToMainThread(static_cast<TKZCoreMessage*>(message.Get()));
      }
      break;
    case 4: ArmDeathCountdown(4.0f); break;
    case 9:
    case 10: {
      if (!(placedFlags & kFlagPlaced) || promptShown) break;
      TPlayerI* image = playerImage.As<TPlayerI>();
      const TDungeonEnemySettingsList* kinds = ReadDungeonSettings();
      TEObject* record = nullptr;
      // A result of 0 means the record is locked; it has to be unlocked with the same pointer once
      // the window is filled.
      const bool locked = image && image->LockPlayerData(&record) == 0;
      if (locked) {
        // The dungeon window reads the player's record while it is held.
        FillDungeonWindow(record, kinds);
        image->UnlockPlayerData(&record);
      }
      // Event 10 needs the player's record and gives up without it. Event 9 opens the window all
      // the same, without filling it again.
      if (event == 10 && !locked) break;
      dungeonWindow.Show();
      promptWindow = &dungeonWindow;
      announceWindow.frameShown = true;
      break;
    }
    case 11: {
      // A quest's or task's state changed.
      TQuestNotification quest{};
      if (ReadQuestNotification(data, &quest)) QuestEvent(quest.state, *quest.settings);
      break;
    }
    case 12: QuestHide(); break;
    case 13: AddPlayRequest(kRequestEndDemo); break;
    case 14: hud.minion.ShowMaxMinions(data.value); break;
    case 15: {
      // A quest's or task's counter changed.
      TQuestNotification quest{};
      if (ReadQuestNotification(data, &quest)) hud.info.ShowQuestCounter(quest.counter, *quest.settings);
      break;
    }
    case 16:
      if (buyableWindow.IsShown()) buyableWindow.Accept();
      announceWindow.frameShown = true;
      break;
    case 17:
    case 18:
      announceWindow.frameShown = true;
      if (event == 17)
        worldStoneWindow.Show();
      else
        spawningPitWindow.Show();
      break;
    case 19:
      // The level script drops the quest messages.
      questMessageWindow.Clear();
      QuestHide();
      break;
    case 20: {
      // No entity means the minion window goes and the message area is free again.
      if (data.entity == -1) {
        minionInfoWindow.FadeOut(0.5f);
        questState = 0;
        break;
      }
      // Only a minion's image fills the window.
      TKZScene* scene = GetEngineScene();
      TKZImage* found = scene ? scene->GetImageManager().FindImageById(data.entity) : nullptr;
      if (!found || !found->IsKindOf(TMinionI::kClassId)) break;
      questState = 4;
      // Takes half a second from fully transparent and less from a partly visible window: an
      // opacity of 0.6 leaves 0.2 seconds.
      minionInfoWindow.FadeIn((1.0f - minionInfoWindow.opacity) * 0.5f);
      // {entity, name number}: the second word, not a float.
      int32_t nameNumber = 0;
      if (data.data && data.length >= 8) std::memcpy(&nameNumber, static_cast<const uint8_t*>(data.data) + 4, 4);
      minionInfoWindow.SetMinion(static_cast<TMinionI*>(found), nameNumber);
      break;
    }
    case 7:
    case 8:
      // {item id, seconds} or {item id, completed byte}.
      if (data.data && data.length >= 5) {
        // Five bytes are enough for the id and the completed byte of event 8. The seconds of event
        // 7 need eight, so a shorter message keeps the request's default time.
        const auto* bytes = static_cast<const uint8_t*>(data.data);
        TutorialRequest request;
        request.event = event;
        request.itemId = data.value;
        if (event == 7 && data.length >= 8) std::memcpy(&request.seconds, bytes + 4, 4);
        request.completed = event == 8 && bytes[4] != 0;
        // Guards the list that ApplyTutorialRequests swaps out; the request is complete before the
        // lock is taken, so it is held just for the push.
        std::lock_guard<std::mutex> guard(tutorialRequestLock);
        tutorialRequests.push_back(request);
      }
      break;
    default: break;
  }
}
