// The object-class table of the game: the placed-object classes (world
// objects, machines and the entity model's local entities) registered in
// one step, in the table's order (see ObjectClasses.cpp).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

struct TObjectClassRow {
  int32_t number;  // 1 .. 199
  const char* name;
  uint32_t classId;
  uint32_t baseClassId;
  TECreatorFn creator;
  uint8_t shell;  // class information only, so far
};

constexpr int32_t kObjectClassRowCount = 199;

// The rows in registration order.
const TObjectClassRow* GetObjectClassRows();
// Registers every row in order; a class registered earlier by its own
// folder keeps that entry.
void RegisterObjectClassTable();
