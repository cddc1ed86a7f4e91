// The absorbable damage dealer's task, read and resolved with the game
// settings its class belongs to.
#pragma once

void InstallAbsorbTaskServices();
