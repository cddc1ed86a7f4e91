// Local entities collected for a while by the game's code (searches, area
// effects, perception).
#pragma once
#include "kz/Entity/KZEntityList.h"

class TLocalEntityList : public TKZLocalEntityList {
  TE_CLASS_INFO(TLocalEntityList, TKZLocalEntityList, 0x463038)
};
