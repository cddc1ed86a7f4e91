// What entity components ask of characters: bones, clock, side and group,
// contact mode, movement, effects and stumbles. Installed at start-up with
// the character classes.
#pragma once

void InstallComponentCharacterServices();
