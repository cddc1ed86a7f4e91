#include "game/Blocks/Blocks.h"

void RegisterBlockClassTable() {
  RegisterObjectClass<TBlockE>();
  RegisterObjectClass<TCustomBE>();
  RegisterObjectClass<TStateBE>();
  RegisterObjectClass<TDamageBE>();
  RegisterObjectClass<TMinionGateBE>();
}
