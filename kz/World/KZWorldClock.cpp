/*
 * Passes the entity model's questions about its world on to one process-wide record of function
 * pointers, and gives a neutral answer where the record has no entry. Posting an image command
 * takes a longer path: the observer is told first, then the hook posts, then an accepted post is
 * counted in the statistics. The observer, its context and the simulation's owner thread are
 * atomics, while the hook record is a plain struct, so it has to be installed before other threads
 * call in here.
 */
#include "kz/World/KZWorldClock.h"

#include "kz/World/KZResourceScript.h"
#include "kz/World/KZStatistics.h"
#include "kz/World/KZWorldTickHook.h"

#include <atomic>
#include <thread>

namespace {

TKZWorldClockHooks g_hooks;
// A default-constructed id belongs to no running thread, so it stands for "unclaimed", and
// IsOnSimulationThread then accepts whichever thread asks.
std::atomic<std::thread::id> g_simulationThread{std::thread::id()};
std::atomic<TKZEntityCommandObserver> g_commandObserver{nullptr};
std::atomic<void*> g_commandObserverContext{nullptr};

}  // namespace

void SetWorldClockHooks(const TKZWorldClockHooks* hooks) { g_hooks = hooks ? *hooks : TKZWorldClockHooks{}; }

const TKZWorldClockHooks& GetWorldClockHooks() { return g_hooks; }

int64_t GetWorldCurrentTime(const TKZWorld* world) {
  return world && g_hooks.currentTime ? g_hooks.currentTime(world) : 0;
}

TKZEntity* FindLayerEntityById(const TKZWorld* world, int32_t id) {
  return world && g_hooks.findLayerEntity ? g_hooks.findLayerEntity(world, id) : nullptr;
}

bool HasWorldTimeHook() { return g_hooks.currentTime != nullptr; }

void SetEntityCommandObserver(TKZEntityCommandObserver observer, void* context) {
  // The function is cleared first and stored last, so a poster that reads the new function also
  // finds the context stored before it.
  g_commandObserver.store(nullptr, std::memory_order_release);
  g_commandObserverContext.store(context, std::memory_order_release);
  g_commandObserver.store(observer, std::memory_order_release);
}

TKZEntityCommandObserver GetEntityCommandObserver(void** context) {
  if (context) *context = g_commandObserverContext.load(std::memory_order_acquire);
  return g_commandObserver.load(std::memory_order_acquire);
}

int32_t PostEntityCommand(TKZEntity* entity, int32_t command, const void* data, int32_t size) {
  if (const TKZEntityCommandObserver observer = g_commandObserver.load(std::memory_order_acquire))
    observer(g_commandObserverContext.load(std::memory_order_acquire), entity, command, size);
  // A missing hook gives -1, the same answer as a full ring, so callers need a single check.
  // Results of 0 and above count as posted.
  const int32_t result = g_hooks.postEntityCommand ? g_hooks.postEntityCommand(entity, command, data, size) : -1;
  if (result >= 0) GetStatisticCounters().entityCommandsPosted.fetch_add(1, std::memory_order_relaxed);
  return result;
}

void QueueViewUpdate(TKZEntity* entity) {
  if (g_hooks.queueViewUpdate) g_hooks.queueViewUpdate(entity);
}

bool DispatchEntityScript(TKZWorld* world, TKZScriptDispatcher dispatcher, TKZEntity* entity,
                          TKZScriptData* script) {
  if (!script || (!script->HasScript() && script->runCount <= 0) || IsEngineEditingMode()) return false;
  return g_hooks.dispatchEntityScript && g_hooks.dispatchEntityScript(world, dispatcher, entity, script);
}

bool IsEngineEditingMode() { return g_hooks.editingMode && g_hooks.editingMode(); }

void ClaimSimulationThread() { g_simulationThread.store(std::this_thread::get_id(), std::memory_order_release); }

void ReleaseSimulationThread() { g_simulationThread.store(std::thread::id(), std::memory_order_release); }

bool IsOnSimulationThread() {
  const std::thread::id owner = g_simulationThread.load(std::memory_order_acquire);
  return owner == std::thread::id() || owner == std::this_thread::get_id();
}
