// The region of an armoury block: a sphere region that keeps the sphere
// region's class id (it has none of its own) and reports the region base's
// id as its base, as archives of blocks expect.
#pragma once

#include "kz/Entity/KZRegion.h"

class TArmouryRegion : public TKZESphereRegion {
  TE_CLASS_INFO_WITH_BASE_ID(TArmouryRegion, TKZESphereRegion, TKZESphereRegion::kClassId, TKZERegion::kClassId)
};
