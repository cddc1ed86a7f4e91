/*
 * Makes the death behaviour by class id, binds the setup to it, and leaves out untouched when the
 * class or binder is unavailable.
 */
#include "game/Characters/Core/DeathBehaviorStep.h"

#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"

void MakeDeathBehavior(const TERef& setup, TERef& out) {
  const auto bind = GetBehaviorServices().setDeathSetup;
  TERef made;
  MakeBehaviorById(kDeadBehaviorClassId, made);
  if (!made || !made->IsKindOf(kDeadBehaviorClassId) || !bind) return;
  bind(made.Get(), setup.Get());
  out = made;
}
