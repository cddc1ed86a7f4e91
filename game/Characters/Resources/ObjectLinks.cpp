/*
 * Ties each link class to one target class id: the id it reports is also the one it tests a
 * resource against, and null is refused.
 */
#include "game/Characters/Resources/ObjectLinks.h"

#include "game/Objects/Objects.h"

uint32_t TTransportableOLinkR::GetTargetClassId() { return TTransportableOR::kClassId; }

bool TTransportableOLinkR::AcceptsResource(TEResource* resource) {
  return resource && resource->IsKindOf(TTransportableOR::kClassId);
}

uint32_t TWebCocoonOLinkR::GetTargetClassId() { return TWebCocoonOR::kClassId; }

bool TWebCocoonOLinkR::AcceptsResource(TEResource* resource) {
  return resource && resource->IsKindOf(TWebCocoonOR::kClassId);
}
