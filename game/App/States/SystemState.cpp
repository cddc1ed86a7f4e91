/*
 * Connects a screen state to the engine while it is current: Enter registers it for core messages
 * and three pad buttons, and Exit removes both and closes the video the state opened. SetOwner has
 * to run first, because it fetches the display and core that the other methods rely on. Core
 * messages and pad presses arrive through static thunks, which recover the state from the
 * registered pointer and call its virtual handlers. A derived state that overrides Enter or Exit
 * must call these versions to keep registration and removal paired.
 */
#include "game/App/States/SystemState.h"

#include "base/System/EDebug.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/GameServices.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/VideoPlayer.h"
#include "input/InputManager.h"
#include "kz/Core/KZCoreMessage.h"

namespace {
constexpr uint8_t kAllPads = 15;
constexpr int32_t kSystemStateMapAnnounced = 14;
}  // namespace

TSystemState::~TSystemState() = default;

void TSystemState::SetOwner(TKZStateMachine* machine) {
  TKZBaseState::SetOwner(machine);
  auto* screens = static_cast<TSystemStateMachine*>(machine);
  display_ = screens ? screens->GetDisplay() : nullptr;
  core_ = display_ ? reinterpret_cast<TKZCore*>(display_->GetCore()) : nullptr;
  videoStarted_ = 0;
  listening_ = 0;
  // -1 marks a slot without a listener, which Exit skips.
  for (int32_t& handle : actions_) handle = -1;
}

void TSystemState::Enter(uint32_t) {
  DebugPrintf("Screen state %s", kDebugProgress, name_);
  videoStarted_ = 0;
  // The core may have come after SetOwner.
  if (!core_ && display_) core_ = reinterpret_cast<TKZCore*>(display_->GetCore());
  // The flag stops a repeated Enter from adding the handler twice, and stays clear without a core
  // so that a later Enter can try again.
  if (!listening_ && core_) {
    listening_ = 1;
    core_->AddMessageHandler(&TSystemState::CoreMessageThunk, this);
  }
  TInputManager* input = display_ ? display_->GetInputManager() : nullptr;
  if (input && !display_->IsMouseControl()) {
    const int32_t codes[3] = {kPadCentre2, kPadCentre1, kPadA};
    for (int32_t i = 0; i < 3; ++i)
      actions_[i] = input->AddListener(this, &TSystemState::ActionThunk, codes[i], kAllPads, kListenPresses);
  }
}

void TSystemState::Update(uint32_t word0, uint32_t word1) {
  // word0 is the low half, so word0 = 5 and word1 = 1 give 4294967301.
  const uint64_t bits = (static_cast<uint64_t>(word1) << 32) | word0;
  OnUpdate(static_cast<int64_t>(bits));
}

void TSystemState::Exit(uint32_t) {
  CloseStateVideo();
  TInputManager* input = display_ ? display_->GetInputManager() : nullptr;
  for (int32_t& handle : actions_) {
    if (handle != -1 && input) input->RemoveListener(handle);
    handle = -1;
  }
  if (listening_) {
    listening_ = 0;
    if (core_) core_->RemoveMessageHandler(&TSystemState::CoreMessageThunk, this);
  }
}

// An override that doesn't call this one loses the map announcements.
bool TSystemState::HandleMessage(int32_t message, const void* data, int32_t length) {
  if (message != kSystemStateMapAnnounced) return false;
  AddMultiplayerMapEntry(data, length);
  return true;
}

void TSystemState::OnCoreMessage(TKZCoreMessage* message) {
  if (message && message->code == kCoreStatusInstallFileUnreadable) ChangeState("DirtyDisc");
}

bool TSystemState::PlayStateVideo(const char* fileName, bool loop) {
  if (!display_ || !display_->GetVideoPlayer()) return false;
  const TEString path = TEString(display_->GetBasePath()).AppendCString("VIDEO\\").AppendCString(fileName);
  return PlayVideoPath(path.CStr(), loop);
}

bool TSystemState::PlayVideoPath(const char* path, bool loop) {
  TVideoPlayer* player = display_ ? display_->GetVideoPlayer() : nullptr;
  if (!player) return false;
  TVideoOpenRecord record;
  record.fileName = path;
  record.device = display_->GetDevice();
  record.ambient = display_->GetAmbientEffectsManager();
  if (!player->OpenVideo(record)) return false;
  // Set after the open succeeds, so a failed open doesn't claim a video for CloseStateVideo.
  videoStarted_ = 1;
  player->Play(loop);
  return true;
}

void TSystemState::CloseStateVideo() {
  TVideoPlayer* player = display_ ? display_->GetVideoPlayer() : nullptr;
  // The player belongs to the display, so a video this state didn't start is left alone.
  if (videoStarted_ && player && player->IsOpen()) {
    player->SetFlags(TVideoPlayer::kFlagReleasePending);
    player->CloseVideo();
    player->SetState(TVideoPlayer::kClosed);
  }
  videoStarted_ = 0;
}

void TSystemState::CoreMessageThunk(TKZCoreMessage* message, void* state) {
  static_cast<TSystemState*>(state)->OnCoreMessage(message);
}

void TSystemState::ActionThunk(void* state, TInputEvent* event) {
  static_cast<TSystemState*>(state)->OnInputAction(*event);
}
