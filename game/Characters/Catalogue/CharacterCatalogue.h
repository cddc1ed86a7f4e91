// The class catalogue of the characters: the identity constants of every
// class the characters name (class id, base id, name, registered or not),
// the rows the character registration registers in order, and the classes
// of rows whose own subsystems have not grown them yet: the slow effect.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/Skills/HoldEffects.h"
#include "game/Characters/View/CharacterImage.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "kz/Core/KZResourceLink.h"

// One row of the catalogue. `number` is the registration position (1 to
// 93) or 0 for a class the character registration leaves alone; `creator`
// is the class's creator where the class lives at or below the characters,
// null for classes of the layers above.
struct TCharacterClassRow {
  int32_t number;
  uint32_t classId;
  uint32_t baseClassId;
  const char* name;
  TECreatorFn creator;
  // Who registers an unnumbered row: 0 nobody, 1 the game core, 2 the
  // object classes, 3 the behaviours, 4 the engine core or entity model.
  int32_t registrar;
};

// Every row, numbered rows first in registration order.
const TCharacterClassRow* CharacterClassRows(int32_t* count);
// Rows 1 to 92 in order (row 93 comes after the four further registrars).
void RegisterCharacterClassRows();
// Classes of other subsystems whose first forms live with the characters
// (behaviours, skills and effects, the player's minion spell, damage values)
// and, from `actionRegistrar` when given, else the characters' own first
// forms, the action classes.
void RegisterCharacterNeighbourClasses(void (*actionRegistrar)());
// Row 93, the slow effect.
void RegisterSlowEffectClass();

// Registers the character classes and gives the resource manager its
// appearance lookup and spawning. The action classes come from the
// registrar installed before (the whole action class table); without one,
// the least action resource classes the character's lookups read.
void RegisterCharacterClasses();
void SetActionClassRegistrar(void (*registrar)());

