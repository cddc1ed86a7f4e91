/*
 * Resolves a link to its minimap marker resource among a list of candidates, and copies a bound
 * marker's visibility to the marker entity.
 */
#include "game/Entity/MinimapMarker.h"

#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"

namespace {
// Shared by all users and not owned here, so whoever sets the list must keep it alive or set null.
const TEResourceList* g_markerResources = nullptr;
}  // namespace

HRESULT TMinimapMarkerE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TKZEntity::BindResource(newResource);
  // A negative result means failure; the entity then keeps its previous visibility.
  if (result >= 0 && newResource && newResource->IsKindOf(TMinimapMarkerR::kClassId))
    visible = static_cast<TMinimapMarkerR*>(newResource)->visible;
  return result;
}

void TMinimapMarkerLink::AttachToCandidates(TEObject* owner, const TEResourceList* candidates) {
  SetOwner(owner);
  marker_ = nullptr;
  if (!candidates) return;
  int32_t found = -1;
  // Searches from the end, so the last of several equal ids wins. An id of -1 skips the search and
  // leaves the name to decide.
  for (int32_t i = candidates->GetCount() - 1; i >= 0 && found < 0 && GetResourceId() != -1; --i) {
    const TEResource* resource = candidates->GetResource(i);
    if (resource && resource->GetId() == GetResourceId()) found = i;
  }
  if (found < 0 && GetTargetName().CStr()[0]) found = candidates->IndexOfName(GetTargetName().CStr());
  TEResource* resource = found >= 0 ? candidates->GetResource(found) : nullptr;
  // A match of the wrong class leaves the link without a marker.
  if (resource && resource->IsKindOf(GetTargetClassId())) marker_ = resource;
}

HRESULT TMinimapMarkerLink::Detach() {
  marker_ = nullptr;
  return TKZResourceLink::Detach();
}

void SetMinimapMarkerResources(const TEResourceList* list) { g_markerResources = list; }

const TEResourceList* GetMinimapMarkerResources() { return g_markerResources; }

void TMarkerData::SerializeFields(TEStorageStream* stream) {
  stream->SerializeFloatDefault(x, 0.0f, 20);
  stream->SerializeFloatDefault(y, 0.0f, 21);
  stream->SerializeIntDefault(index, -1, 22);
}

void RegisterMinimapMarkerClasses() { RegisterObjectClass<TMinimapMarkerE>(); }
