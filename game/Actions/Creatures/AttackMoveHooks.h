// The attack-move behaviour's action starters and state reads, filled in by
// the action classes' registration.
#pragma once

void InstallAttackMoveHooks();
