// The blow the program's tests deal the sample wall: physical damage ten
// times its life through the world's area damage, from a sphere behind its
// upper middle, so the kick there throws it forwards.
#pragma once
#include <cstdint>

#include "game/Entity/Values/Damage.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "testsupport/SampleWall.h"

namespace sample {

// The number of entities the blow reached.
inline int32_t StrikeSampleWall(TWorld* world, const TEVector3& wallPosition) {
  TDamageEvent event;
  InitDamageEvent(&event);
  event.damage.SetPhysical(kWallLife * 10.0f);
  TRESphere sphere;
  sphere.centre = wallPosition;
  sphere.centre.x += kWallLength * 0.5f;
  sphere.centre.y += 1.6f;
  sphere.centre.z -= 0.8f;
  sphere.radius = 3.0f;
  const int32_t victims = DealAreaDamage(world, &sphere, &event);
  DestroyDamageEvent(&event);
  return victims;
}

}  // namespace sample
