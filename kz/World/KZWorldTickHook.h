// A hook into every world step, for test builds: their test entity reports
// its state to the out-of-sync check from there (testsupport/NetTestEntity).
#pragma once

class TKZWorld;
class TKZSimulationData;

// Called on the simulation thread in every world step, after the clients'
// commands ran and before the entities are ticked. None by default.
using TKZWorldTickHook = void (*)(void* context, TKZWorld* world, TKZSimulationData* data);
void SetWorldTickHook(TKZWorldTickHook hook, void* context);
// The hook in place (null for none) and its context, so a second user can
// chain to it.
TKZWorldTickHook GetWorldTickHook(void** context);
