// A plain list of entity ids (the entities a touch keeps so that it hits each
// once). Its array is freed with the list.
#pragma once
#include "base/Object/EList.h"

class TKZEntityIDList : public TEList {
  TE_CLASS_INFO(TKZEntityIDList, TEList, 0x4000053)
};
