// The behaviour core's classes for tests below the behaviour class table,
// which is what registers them in the program.
#pragma once

#include "base/Object/EObject.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

inline void RegisterBehaviorCoreClasses() {
  RegisterObjectClass<TCBehaviorModeItem>();
  RegisterObjectClass<TCBehaviorMode>();
  RegisterObjectClass<TCBehaviorResource>();
  RegisterObjectClass<TCBehaviorResourceList>();
  RegisterObjectClass<TCBehavior>();
  RegisterObjectClass<TCBehaviorResourceLink>();
}
