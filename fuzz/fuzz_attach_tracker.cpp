// The attach tracker resource over hostile bytes: its points, properties and
// volumes read, validate against a small model, write and read back alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/World/KZResourceScript.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ModelNodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (RegisterEntityTableClasses(), RegisterAttachTrackerClasses(), RegisterResourceScriptClasses(), true);
  (void)registered;
  if (size > (1 << 16)) return 0;
  TAttachTrackerR tracker;
  ReadObjectFromMemory(&tracker, data, static_cast<int32_t>(size));

  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&tracker, &stream))) abort();
  TAttachTrackerR copy;
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  if (copy.points.GetCount() != tracker.points.GetCount() || copy.props.GetCount() != tracker.props.GetCount() ||
      copy.volumes.volumes.GetCount() != tracker.volumes.volumes.GetCount() ||
      copy.centreIndex != tracker.centreIndex)
    abort();

  // Whatever was read, validation leaves one property per point.
  TREModelResource model;
  testsupport::AddModelNode(&model, "Hookup_1", 1.0f, 0.0f, 0.0f);
  if (tracker.Validate("fuzz", &model) < 0) abort();
  if (tracker.points.GetCount() != tracker.props.GetCount()) abort();
  tracker.GeneratePriorities();
  std::vector<TAttachVolumePreview> previews;
  tracker.BuildVolumePreview(&tracker.points, nullptr, 1.0f, &previews);
  return 0;
}
