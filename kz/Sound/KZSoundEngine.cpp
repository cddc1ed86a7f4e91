#include "kz/Sound/KZSoundEngine.h"

#include <atomic>

namespace {
std::atomic<ISESoundEngine*> g_engine{nullptr};
}

void SetSoundEngine(ISESoundEngine* engine) { g_engine.store(engine, std::memory_order_release); }
ISESoundEngine* GetSoundEngine() { return g_engine.load(std::memory_order_acquire); }

int32_t TSESharedSoundScene::PlaySample(const TSESamplePlayInfo& record, const TEVector3& ownListener) {
  ISESoundEngine* engine = GetSoundEngine();
  if (!engine) return 0;
  TSESamplePlayInfo moved = record;
  moved.position[0] += firstListener.x - ownListener.x;
  moved.position[1] += firstListener.y - ownListener.y;
  moved.position[2] += firstListener.z - ownListener.z;
  if (moved.playId == 0) moved.playId = engine->NextPlayId();
  engine->QueuePlaySample(moved);
  return moved.playId;
}
