// The test entity of test builds of the program: until characters and
// transportable objects report their state, it gives the out-of-sync check
// of an online match an entity to compare. In every world step of a
// networked match it moves by the tick's seed and by the entity-event
// commands sent to its id, then reports its state (RegisterEntityState).
// With a flip tick, the lowest bit of its x position flips in the world step
// of that tick and stays flipped, so this station diverges from then on. A
// flip may name another entity of the world instead (a character): the
// lowest bit of that entity's x position flips once, in the first world step
// at or after the flip tick that finds it. The hook also starts the
// characters' scripted actions (NetTestCharacters.h).
#pragma once
#include <cstdint>

class TKZClientEntityEventCommand;
class TKZLocalEntity;
class TKZSimulationData;
class TKZWorld;

namespace testsupport {

constexpr int32_t kNetTestEntityId = 42;

// Installs the entity's world-step hook; flipTick < 0: no flip. The flip
// entity is the test entity for -1 (or its id), else the world's entity of
// that id.
void InstallNetTestEntity(int32_t flipTick, int32_t flipEntity = -1);
// Removes the hook and the entity (after the game has shut down).
void RemoveNetTestEntity();
// One world step of the installed entity, as its hook runs it in a
// networked match (before reporting its state); a new world restarts it.
void StepNetTestEntity(TKZWorld* world, TKZSimulationData* data);
// The entity while installed (for tests), else null.
TKZLocalEntity* GetNetTestEntity();
// Calls `visit` with every entity-event command of the tick's client data,
// client by client in order.
void ForEachEntityEvent(TKZSimulationData* data,
                        void (*visit)(void* context, TKZClientEntityEventCommand* event), void* context);

}  // namespace testsupport
