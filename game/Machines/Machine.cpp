#include "game/Machines/Machine.h"

void RegisterMachineClasses() {
  RegisterObjectClass<TMachineOE>();
  RegisterObjectClass<TBaseCatapultOE>();
  RegisterObjectClass<TCatapultOE>();
  RegisterObjectClass<TBallistaOE>();
}
