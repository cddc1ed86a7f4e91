// The registry rows of the game's own classes (see GameClasses.cpp).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

struct TGameClassRow {
  uint32_t classId;
  uint32_t baseClassId;
  TECreatorFn creator;
};

constexpr int32_t kGameClassRowCount = 200;

// The rows in registration order.
const TGameClassRow* GetGameClassRows();
// Registers every row in order.
void RegisterGameClassTable();
