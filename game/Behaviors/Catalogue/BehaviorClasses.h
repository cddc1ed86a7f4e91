// The behaviour class table: the 217 behaviour, behaviour-resource and
// auxiliary classes in registration order, each registered once and only
// here. Classes whose behaviour has not arrived yet are shells that carry
// their class information only (archived resources keep their ids, names and
// display names); each row names its real class when that class is built.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

struct TBehaviorClassRow {
  uint32_t classId;
  uint32_t baseClassId;
  TECreatorFn creator;
};

constexpr int32_t kBehaviorClassRowCount = 217;

// The rows in registration order.
const TBehaviorClassRow* GetBehaviorClassRows();

// The minion module's creator of one of the minion classes in this table
// (the green minion attack, the minion resurrected behaviour, the green
// critter chase and attack and the green non-character attach); null when it
// has none, and the row's own creator registers.
using TMinionBehaviorCreatorLookup = TECreatorFn (*)(uint32_t classId);

// Registers every row in order (results ignored: a refused id keeps its
// first registration) with the minion module's creators where it has them,
// and installs the behaviour services.
void RegisterBehaviorClassTable(TMinionBehaviorCreatorLookup minionCreators);
