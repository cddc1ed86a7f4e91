/*
 * Keeps one process-wide engine pointer, null until installed, stored with release and read with
 * acquire.
 */
#include "kz/Sound/KZSoundEngine.h"

#include <atomic>

namespace {
std::atomic<ISESoundEngine*> g_engine{nullptr};
}

void SetSoundEngine(ISESoundEngine* engine) { g_engine.store(engine, std::memory_order_release); }
ISESoundEngine* GetSoundEngine() { return g_engine.load(std::memory_order_acquire); }
