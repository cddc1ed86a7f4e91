// What the character interaction resource asks of the game above the
// components, installed at start-up: the game's interaction-type list and
// an interaction type's index and Trigger Mode, and the model a state object
// shows for a state index.
#pragma once

void InstallInteractionResourceSources();
