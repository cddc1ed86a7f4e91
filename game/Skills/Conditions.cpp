#include "game/Skills/Conditions.h"

void RegisterConditionClasses() {}
