#include "kz/Grid/KZMotionManager.h"

void TKZMotionManager::Initialize(TEObject* core, int32_t count) {
  core_ = core;
  poolSize_ = count > 0 ? count : 0;
}

void TKZMotionManager::Update(int64_t currentTime, int64_t) { lastUpdate_ = currentTime; }
