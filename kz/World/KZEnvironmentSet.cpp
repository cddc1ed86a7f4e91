#include "kz/World/KZEnvironmentSet.h"

bool TKZEnvironmentSetResourceLink::AcceptsResource(TEResource* resource) {
  return resource && resource->IsKindOf(kEnvironmentSetResourceClassId);
}
