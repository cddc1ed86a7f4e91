/*
 * Keeps one hook pointer in an atomic and loads it once per call, so the pointer tested is the
 * pointer called.
 */
#include "kz/Core/KZLayerHooks.h"

#include <atomic>

namespace {
std::atomic<TKZReleaseCollisionDataFn> g_releaseCollisionData{nullptr};
}  // namespace

void SetReleaseUnusedCollisionDataHook(TKZReleaseCollisionDataFn hook) {
  g_releaseCollisionData.store(hook, std::memory_order_release);
}

void ReleaseUnusedCollisionData() {
  if (TKZReleaseCollisionDataFn hook = g_releaseCollisionData.load(std::memory_order_acquire)) hook();
}
