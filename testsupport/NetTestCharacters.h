// Test builds of the program: until the player's control hands entity events
// to the characters, an online match's command script makes them act this
// way. In every world step of a networked match (the test entity's hook), an
// entity-event command addressed to a character starts the character's
// action whose id is the event's number (from its kind's action list),
// queued on its action control (a strike goes as the character's attack at
// the nearest plain character, the enemies, within 10 m); events for other
// entities, or numbers no action has, do nothing. The world and the data are the hook's (never null).
#pragma once
#include <cstdint>

class TKZSimulationData;
class TKZWorld;

namespace testsupport {

void StartScriptedCharacterActions(TKZWorld* world, TKZSimulationData* data);
// One such event: the action `actionId` of the character `entityId` started
// as above; false when nothing was queued.
bool StartScriptedCharacterAction(TKZWorld* world, int32_t entityId, int32_t actionId, int32_t tickNumber);

}  // namespace testsupport
