// The minimap marker records over hostile bytes: the marker resource, the
// per-entity override and a list of marker data read, write and read back
// alike; the read rotation shows in whole degrees without faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"

namespace {

// Writes object to memory and reads it into copy, which is returned so that a caller can compare a
// field in the same expression. Either step failing aborts, since whatever was read must be
// writable.
template <class T>
T* ReadBack(T& object, T& copy) {
  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&object, &stream))) abort();
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
  return &copy;
}

}  // namespace

// Each of the three records reads the same whole input from its start. The result of that first
// read is ignored, so a record left partly filled must round-trip as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityTableClasses(), RegisterMinimapMarkerClasses(), true);
  (void)registered;
  if (size > (1 << 16)) return 0;
  const int32_t length = static_cast<int32_t>(size);

  TMinimapMarkerR marker, markerCopy;
  ReadObjectFromMemory(&marker, data, length);
  ReadBack(marker, markerCopy);
  // NaN never equals itself, so a NaN scale is let through here instead of failing the comparison.
  if (markerCopy.sticky != marker.sticky || markerCopy.aboveFog != marker.aboveFog ||
      markerCopy.quest.id != marker.quest.id || !(markerCopy.scale == marker.scale || marker.scale != marker.scale))
    abort();
  (void)MarkerRadiansToDegrees(marker.rotation);

  TMinimapMarkerER override, overrideCopy;
  ReadObjectFromMemory(&override, data, length);
  if (ReadBack(override, overrideCopy)->overrideVisible != override.overrideVisible) abort();
  (void)override.ApplyVisible(1);

  TMarkerDataList places, placesCopy;
  ReadObjectFromMemory(&places, data, length);
  if (ReadBack(places, placesCopy)->GetCount() != places.GetCount()) abort();
  for (int32_t i = 0; i < places.GetCount(); ++i) {
    TEObject* item = places.GetItem(i);
    // The cast holds only for TMarkerData, so null items and other classes are passed over.
    if (item && item->IsKindOf(TMarkerData::kClassId))
      (void)FindMinimapMarkerById(nullptr, static_cast<TMarkerData*>(item)->markerId);
  }
  return 0;
}
