/*
 * Fills the class registry in a fixed order: the core classes first, then the three classes named
 * here.
 */
#include "game/Behaviors/BehaviorClasses.h"

#include "game/Behaviors/DefaultBehavior.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

void RegisterBehaviorClassTable() {
  RegisterBehaviorCoreClasses();
  RegisterObjectClass<TCActionLink>();
  RegisterObjectClass<TDefaultBehavior>();
  RegisterObjectClass<TDefaultBehaviorR>();
}
