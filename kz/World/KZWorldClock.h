// What the entity model reads of its world besides the world object itself:
// the world's current simulation time, its layer ID registry, the engine
// core's editing mode and the views' entity command ring, and the
// simulation-thread check of the entity model.
//
// The world, the map layers and the view managers supply these through a hook
// record; without hooks the time is the entity manager's last tick time, no
// layer knows an ID, editing mode is off, image commands are refused and no
// view is queued.
#pragma once
#include <cstdint>

class TKZEntity;
class TKZScriptData;
class TKZWorld;

// The world's three entity-script dispatchers.
enum TKZScriptDispatcher : int32_t {
  kDispatchSimulationStart = 0,
  kDispatchCreation = 1,
  kDispatchDestruction = 2,
};

struct TKZWorldClockHooks {
  // Current simulation time of the world (64-bit microseconds).
  int64_t (*currentTime)(const TKZWorld* world) = nullptr;
  // The entity that the world's map layers (deactivated ones included) hold
  // under the ID, or null.
  TKZEntity* (*findLayerEntity)(const TKZWorld* world, int32_t id) = nullptr;
  // True while the engine core is in editing mode.
  bool (*editingMode)() = nullptr;
  // Posts a numbered image command with a copy of the data to the images of
  // the entity (by ID) through the entity command ring; -1 when the ring is
  // full. Each command posted counts in the statistics' process-wide
  // counters.
  int32_t (*postEntityCommand)(TKZEntity* entity, int32_t command, const void* data, int32_t size) = nullptr;
  // Queues the entity's view for refresh.
  void (*queueViewUpdate)(TKZEntity* entity) = nullptr;
  // Hands {entity, script} to one of the world's script dispatchers, whose
  // callback may refuse it, then runs or queues the script. True when taken.
  bool (*dispatchEntityScript)(TKZWorld* world, TKZScriptDispatcher dispatcher, TKZEntity* entity,
                               TKZScriptData* script) = nullptr;
};

// Installs the hooks (null restores the defaults). The record is copied
// whole: to change some entries, copy GetWorldClockHooks, change them and
// install the copy.
void SetWorldClockHooks(const TKZWorldClockHooks* hooks);
const TKZWorldClockHooks& GetWorldClockHooks();
// Whether a time hook is installed.
bool HasWorldTimeHook();
// 0 for a null world or without a time hook.
int64_t GetWorldCurrentTime(const TKZWorld* world);
TKZEntity* FindLayerEntityById(const TKZWorld* world, int32_t id);
bool IsEngineEditingMode();
int32_t PostEntityCommand(TKZEntity* entity, int32_t command, const void* data, int32_t size);
void QueueViewUpdate(TKZEntity* entity);
// Dispatches an entity's script: nothing (false) for a null script, one that
// holds no script and no positive run count, or in editing mode.
bool DispatchEntityScript(TKZWorld* world, TKZScriptDispatcher dispatcher, TKZEntity* entity,
                          TKZScriptData* script);

// The thread that runs the simulation claims the entity model while it runs
// and releases it when it stops; until then any thread may use it (loading,
// tests). Debug builds assert that entity operations run on the claiming
// thread.
void ClaimSimulationThread();
void ReleaseSimulationThread();
bool IsOnSimulationThread();

#ifdef NDEBUG
#define KZ_ASSERT_SIMULATION_THREAD() ((void)0)
#else
#include <cassert>
#define KZ_ASSERT_SIMULATION_THREAD() assert(IsOnSimulationThread())
#endif
