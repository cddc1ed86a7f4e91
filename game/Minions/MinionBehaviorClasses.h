// The minion classes that the behaviour class table registers among the
// behaviours (the green minion attack, the minion resurrected behaviour, the
// green critter chase and attack, the green non-character attach), and the
// minion behaviour class table: the 48 minion behaviours and their
// resources, registered in order by the program's start-up.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"

// The creator of such a class once the minion module has built it; null
// while the behaviour table's shell stands for it.
TECreatorFn FindMinionBehaviorCreator(uint32_t classId);

constexpr int32_t kMinionBehaviorClassRowCount = 48;

// The rows in registration order. The follow behaviour the roster asks for
// by id has no creator until its logic lands.
const TBehaviorClassRow* GetMinionBehaviorClassRows();

// Registers every row that has a creator, in order; an id already
// registered keeps its first creator.
void RegisterMinionBehaviorClassTable();
