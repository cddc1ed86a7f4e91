// The world's smooth-path linker: made when the entity manager opens, run
// once every entity has started, and kept afterwards only in an editor's
// world, where link changes relink at once.
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/World/World.h"

void TWorld::CreateWaypointLinker() {
  TECreateObject<TSmoothWaypointMarkerLinker>(waypointLinker);
}

void TWorld::LinkWaypoints() {
  TSmoothWaypointMarkerLinker* linker = GetWorldWaypointLinker(this);
  if (!linker) return;
  linker->LinkAll();
  if (!(GetFlags() & kFlagPassive)) waypointLinker.ReleaseRef();
}

void TWorld::ResetWaypointLinker() {
  if (TSmoothWaypointMarkerLinker* linker = GetWorldWaypointLinker(this)) linker->UnlinkAll();
  waypointLinker.ReleaseRef();
}
