// The map's move paths over hostile bytes: the path list reads, writes and
// reads back alike, and every path's geometry answers for any stored
// points (NaN, infinite and coincident ones included) without faults or
// endless steps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/Settings/Maps/MapResources.h"
#include "testsupport/ArchiveIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (RegisterObjectClass<TMovePathManager>(), RegisterMovePathResourceClasses(), true);
  (void)registered;
  if (size > (1 << 16)) return 0;
  TMovePathManager paths;
  testsupport::ReadArchive(paths, data, size);
  TMovePathManager copy;
  testsupport::ReadArchive(copy, testsupport::WriteArchive(paths));
  if (copy.GetCount() != paths.GetCount()) abort();
  for (int32_t i = 0; i < paths.GetCount(); ++i) {
    TEObject* item = paths.GetItem(i);
    if (!item || !item->IsKindOf(TMovePath::kClassId)) continue;
    auto* path = static_cast<TMovePath*>(item);
    if (paths.FindPath(path->alias.CStr()) == nullptr) abort();
    if (!(path->length >= 0.0f) && !std::isnan(path->length)) abort();
    const float steps[] = {0.5f, 7.0f, 1.0e6f, 3.0e38f, INFINITY, NAN};
    for (const float step : steps) {
      TMovePathPosition at;
      path->Advance(&at, step, -1);
      (void)path->GetPosition(at);
      path->Retreat(&at, -step, 0);
      (void)path->GetPosition(at);
      if (at.index < 0 || (path->GetCount() > 0 && at.index >= path->GetCount())) abort();
    }
    TMovePathPosition at;
    path->PositionAtFraction(&at, 0.5f);
    (void)path->GetPosition(at);
    (void)path->FindPointByAlias(nullptr);
  }
  return 0;
}
