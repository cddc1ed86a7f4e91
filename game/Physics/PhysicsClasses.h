// The physics module's class table: the component, debris and damage
// classes with their bases and factories, in the order the module registers
// them at start-up (after the PX object and fragment classes). The material
// rows are registered by the settings and the physics layer, which keep
// their places in the start-up; the table lists them so that the whole
// module can be checked by id.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

struct TPhysicsClassRow {
  uint32_t classId;
  uint32_t baseClassId;
  const char* name;
  TECreatorFn creator;
  bool registeredElsewhere;
};

const TPhysicsClassRow* GetPhysicsClassRows(int32_t* count);

// The PX object and fragment classes, then every row not registered
// elsewhere, each on the calling thread's heap.
void RegisterPhysicsModuleClasses();
