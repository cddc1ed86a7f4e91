// A hook into every world step, for test builds: their test entity reports
// its state to the out-of-sync check from there (testsupport/NetTestEntity).
// And an observer of the image commands posted, for traces.
#pragma once
#include <cstdint>

class TKZEntity;
class TKZWorld;
class TKZSimulationData;

// Called on the simulation thread in every world step, after the clients'
// commands ran and before the entities are ticked. None by default.
using TKZWorldTickHook = void (*)(void* context, TKZWorld* world, TKZSimulationData* data);
void SetWorldTickHook(TKZWorldTickHook hook, void* context);
// The hook in place (null for none) and its context, so a second user can
// chain to it.
TKZWorldTickHook GetWorldTickHook(void** context);

// Called on the posting thread (the simulation's) with each image command
// PostEntityCommand is asked to post, before it is posted; output only.
// None by default; may be set and cleared while the simulation runs.
using TKZEntityCommandObserver = void (*)(void* context, TKZEntity* entity, int32_t command, int32_t size);
void SetEntityCommandObserver(TKZEntityCommandObserver observer, void* context);
TKZEntityCommandObserver GetEntityCommandObserver(void** context);
