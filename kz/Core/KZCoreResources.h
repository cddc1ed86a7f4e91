// The packs every game needs, loaded by core command 8 on the simulation
// thread: the tutorial messages, the system pack, the two system content packs,
// the English voice data and the interface, then the packs they depend on.
#pragma once
#include <cstdint>

class TKZCore;

// Loads the core resources into the core's resource manager. Every
// installation pack that cannot be read is reported with status 36; status
// 11 and the core-resources-loaded completion follow (result 0, or -1 when a
// pack was missing). -1, completion -1, without a resource manager.
int32_t LoadCoreResourcePacks(TKZCore* core);
