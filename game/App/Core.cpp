/*
 * Keeps a global pointer to the latest game core and a count of class registrations. The core
 * notes each frame's duration before the engine base steps. Registrations and shutdowns must pair,
 * as the last shutdown alone tears the modules down.
 */
#include "game/App/Core.h"

#include "game/App/AmbientEffects.h"

#include "game/App/GameServices.h"
#include "kz/Core/KZModule.h"
#include "platform/CallLog.h"

namespace {
TCore* g_gameCore = nullptr;
int32_t g_gameClassesCount = 0;
}  // namespace

TCore::TCore() { g_gameCore = this; }

TCore::~TCore() {
  // A newer core may have taken the pointer, so only its current holder clears it.
  if (g_gameCore == this) g_gameCore = nullptr;
  // The engine core's commands may still run on the simulation thread.
  Shutdown();
}

int32_t TCore::Initialize(const TKZCoreSettings& settings) {
  plat::CallLogAdd("TCore::Initialize");
  return TKZCore::Initialize(settings);
}

void TCore::Update(const TKZFrameRecord& frame) {
  lastFrameDuration_ = frame.duration;
  ++updateCount_;
  TKZCore::Update(frame);
}

int32_t TCore::CloseWorld() { return TKZCore::CloseWorld() < 0 ? -1 : 0; }

TCore* TCore::GetGameCore() { return g_gameCore; }

int32_t RegisterGameClasses() {
  if (g_gameClassesCount != 0) {
    ++g_gameClassesCount;
    return 0;
  }
  // The count stays 1 even when startup fails, so later calls return 0 without retrying.
  g_gameClassesCount = 1;
  int32_t result = StartupEngineCore();
  RegisterAmbientEffectsClasses();
  plat::CallLogAdd("RegisterGameClasses");
  return result;
}

int32_t ShutdownGameClasses() {
  if (g_gameClassesCount <= 0) return 0;
  if (--g_gameClassesCount != 0) return 0;
  ReleaseCampaignCache();
  int32_t result = ShutdownEngineCore();
  if (result >= 0) ShutdownFaceAnimationKit();
  return result;
}

int32_t GetGameClassesCount() { return g_gameClassesCount; }
