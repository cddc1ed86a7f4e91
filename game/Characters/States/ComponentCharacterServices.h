// What entity components ask of characters: bones, clock, side and group,
// contact mode, movement, effects, stumbles and lures. Installed at
// start-up with the game's component classes.
#pragma once

void InstallComponentCharacterServices();
