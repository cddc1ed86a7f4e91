// Test builds of the program: until the player's control hands entity events
// to the characters, an online match's command script makes them act this
// way. In every world step of a networked match (the test entity's hook), an
// entity-event command addressed to a character starts the character's
// action whose id is the event's number (from its kind's action list),
// queued on its action control; events for other entities, or numbers no
// action has, do nothing.
#pragma once

class TKZSimulationData;
class TKZWorld;

namespace testsupport {

void StartScriptedCharacterActions(TKZWorld* world, TKZSimulationData* data);

}  // namespace testsupport
