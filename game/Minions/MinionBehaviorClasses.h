// The minion classes that the behaviour class table registers among the
// behaviours (the green minion attack, the minion resurrected behaviour, the
// green critter chase and attack, the green non-character attach).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

// The creator of such a class once the minion module has built it; null
// while the behaviour table's shell stands for it.
TECreatorFn FindMinionBehaviorCreator(uint32_t classId);
