// The dynamic walk-plane component: its resource carries the walk plane an
// entity gives the world, its live component owns the run-time plane and
// keeps it on the entity's transform. Only the classes are here so far, so
// that data naming them can be created; their fields and behaviour come with
// the movement grid.
#pragma once

#include "kz/Entity/KZEntityComponent.h"

class TKZDynamicWalkPlaneCE : public TKZLocalEntityComponentE {
  TE_CLASS_INFO(TKZDynamicWalkPlaneCE, TKZLocalEntityComponentE, 0x40000E2)
};

class TKZDynamicWalkPlaneCHookUpR : public TEObject {
  TE_CLASS_INFO(TKZDynamicWalkPlaneCHookUpR, TEObject, 0x400010D)
};

class TKZDynamicWalkPlaneCR : public TKZLocalEntityComponentR {
  TE_CLASS_INFO(TKZDynamicWalkPlaneCR, TKZLocalEntityComponentR, 0x40000E3)
};

// Registers the three classes (a class registered before keeps its first
// registration).
void RegisterWalkPlaneComponentClasses();
