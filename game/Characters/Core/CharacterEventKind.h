// Raising a character event that carries only its kind.
#pragma once
#include <cstdint>

class TCharacterE;

// Broadcasts the event `kind` with both words 0 to the character's behaviour
// and listeners; nothing for no character.
void RaiseCharacterEventKind(TCharacterE* character, int32_t kind);
