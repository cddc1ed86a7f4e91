// A point list drawn and walked as a polyline (the rail camera's path).
#pragma once
#include "base/Object/EList.h"

class TRELineList : public TEVectorList3 {
  TE_CLASS_INFO(TRELineList, TEVectorList3, 0x4100c3)
};
