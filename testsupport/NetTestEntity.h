// The test entity of test builds of the program: until characters and
// transportable objects report their state, it gives the out-of-sync check
// of an online match an entity to compare. In every world step of a
// networked match it moves by the tick's seed and by the entity-event
// commands sent to its id, then reports its state (RegisterEntityState).
// With a flip tick, one bit of its position flips in the world step of that
// tick, so this station diverges from then on.
#pragma once
#include <cstdint>

class TKZLocalEntity;

namespace testsupport {

constexpr int32_t kNetTestEntityId = 42;

// Installs the entity's world-step hook; flipTick < 0: no flip.
void InstallNetTestEntity(int32_t flipTick);
// Removes the hook and the entity (after the game has shut down).
void RemoveNetTestEntity();
// The entity while installed (for tests), else null.
TKZLocalEntity* GetNetTestEntity();

}  // namespace testsupport
