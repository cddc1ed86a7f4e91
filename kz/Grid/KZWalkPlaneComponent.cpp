#include "kz/Grid/KZWalkPlaneComponent.h"

void RegisterWalkPlaneComponentClasses() {
  RegisterObjectClass<TKZDynamicWalkPlaneCE>();
  RegisterObjectClass<TKZDynamicWalkPlaneCHookUpR>();
  RegisterObjectClass<TKZDynamicWalkPlaneCR>();
}
