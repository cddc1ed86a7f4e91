// Counted start-up and shut-down of the engine core: brings up the modules the
// core stands on, enters the goal-graph debug channels, registers the core's
// classes with the class registry and owns the process-wide content-pack
// manager.
#pragma once
#include <cstdint>

// Start-up and shut-down entry points of the modules above the engine core
// that it starts (effects, sound) and of the network control thread. Those
// modules register their entry points here; an entry left null counts as a
// step that succeeded with result 0. The render engine, below the core, is
// started and stopped directly.
struct TKZEngineModuleHooks {
  int32_t (*startupEffects)() = nullptr;
  int32_t (*startupSound)() = nullptr;
  // The sound module's counted shut-down; negative on failure.
  int32_t (*shutdownSound)() = nullptr;
  // The effects module's counted shut-down; negative on failure.
  int32_t (*shutdownEffects)() = nullptr;
  // Stops the network control thread and waits for it.
  void (*shutDownNetworkThread)() = nullptr;
  // Told every class id the start-up registers, in registration order.
  void (*classRegistered)(uint32_t classId) = nullptr;
};

// Installs the hooks (copied; null restores the empty set). Main thread only,
// outside a start-up or shut-down.
void SetEngineModuleHooks(const TKZEngineModuleHooks* hooks);

// First call: starts the base library, the render engine, the effects and sound
// modules, registers every engine-core class and creates the content-pack
// manager, then returns the sound module's result (not negative), or the
// first negative module result (the count stays 0 then). Later calls only
// count and return 0.
int32_t StartupEngineCore();
// Takes one from the count; the call that reaches 0 destroys the content-pack
// manager and shuts the modules down, returning the first negative step result
// or the render engine's last shut-down result. Class registrations stay.
int32_t ShutdownEngineCore();
int32_t GetEngineCoreStartupCount();
