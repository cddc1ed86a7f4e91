#include "game/Entity/MinimapMarker.h"

#include "base/Resource/EResource.h"

namespace {
const TEResourceList* g_markerResources = nullptr;
}  // namespace

HRESULT TMinimapMarkerE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TKZEntity::BindResource(newResource);
  if (result >= 0 && newResource && newResource->IsKindOf(TMinimapMarkerR::kClassId))
    visible = static_cast<TMinimapMarkerR*>(newResource)->visible;
  return result;
}

void SetMinimapMarkerResources(const TEResourceList* list) { g_markerResources = list; }

const TEResourceList* GetMinimapMarkerResources() { return g_markerResources; }

void RegisterMinimapMarkerClasses() {
  RegisterObjectClass<TMinimapMarkerR>();
  RegisterObjectClass<TMinimapMarkerE>();
}
