// Box lists over hostile bytes: the list read from an archive (a negative
// count or a short block leaves it empty), then every list query.
#include <cstddef>
#include <cstdint>

#include "render/Geometry/REOrientedBox.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveIO.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  TREOBBoxDataList list;
  testsupport::ReadArchive(list, input, size);
  const TEVector3 point = {1, 2, 3};
  float distance;
  ClosestPointResult result;
  SurfacePoint surface;
  list.IntersectRay(&distance, point, {0, 0, 1});
  list.IntersectsSphere({point, 2});
  list.IntersectsCapsule({point, {1, 0, 0}, 0.5f});
  list.IntersectsOrientedBox({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, point});
  if (list.GetCount() == 0 && list.DistanceSquared(point) != -1.0f) __builtin_trap();
  list.ClosestPointToPoint(point, &result);
  list.ClosestPointToPlane({{0, 1, 0}, -1}, &result);
  list.ClosestPointToLine({point, {0, 1, 1}}, &result);
  list.SurfacePointOf(point, &surface);
  return 0;
}
