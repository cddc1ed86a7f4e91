// Collider resources over hostile bytes: the resource and its box list read
// from an archive, then every placed query.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "render/Models/REColliderResource.h"
#include "render/Module/RenderModule.h"

// libFuzzer calls this once before the first input, so the module setup is not repeated for each
// run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  // The cap of 1 MiB also keeps the size within int32_t for the cast below.
  if (size > (1u << 20)) return 0;
  TREColliderResource collider;
  // The read's result is dropped on purpose of coverage: after a failed read, the queries still
  // run on whatever the collider then holds.
  ReadObjectFromMemory(&collider, input, static_cast<int32_t>(size));
  // A quarter turn about Y plus a shift of 3 along x, with the translation in the last row: (1, 2,
  // 3) lands on (6, 2, -1).
  TEMatrix4x4 m = {};
  m.m[0][2] = -1;
  m.m[1][1] = 1;
  m.m[2][0] = 1;
  m.m[3][0] = 3;
  m.m[3][3] = 1;
  const TEVector3 point = {1, 2, 3};
  // Eight corners per box, exactly sized; with no boxes the call must return 0.
  std::vector<TEVector3> corners(static_cast<size_t>(collider.GetBoxCount()) * 8);
  if (collider.GetBoxCorners(&m, 2, corners.data()) != collider.GetBoxCount()) __builtin_trap();
  // Answers go unchecked here; the queries only have to complete, unscaled and doubled.
  for (float scale : {1.0f, 2.0f}) {
    float distance;
    ClosestPointResult result;
    SurfacePoint surface;
    TREAABox bounds;
    collider.ContainsPoint(point, m, scale);
    collider.GetWorldBounds(&bounds, &m, scale);
    collider.OverlapsSphere({point, 1}, m, scale);
    collider.OverlapsCapsule({point, {0, 1, 0}, 1}, m, scale);
    collider.OverlapsBox(m, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, point}, scale);
    collider.OverlapsPlacedShape({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, point}, m, scale);
    collider.IntersectRay(&distance, {0, 0, 1}, m, point, scale);
    collider.IntersectPlane({{0, 1, 0}, -1}, &result, m, scale);
    collider.IntersectSegment({point, {0, 5, 0}}, &result, m, scale);
    collider.FindClosestPoint(point, &result, m, scale);
    collider.FindSurfacePoint(point, &surface, m, scale);
  }
  collider.GetMemoryUsage();
  return 0;
}
