/*
 * Gives movers the marker's open link and drops the links on deactivation.
 */
#include "game/Objects/WaypointMarkers.h"

TWaypointMarkerOE* TWaypointMarkerOE::GetOpenNextWaypoint() const {
  if (openIndex < 0 || openIndex >= kNextCount) return nullptr;
  auto* next = nextWaypoints[openIndex].As<TWaypointMarkerOE>();
  return next && (next->flags & TKZEntity::kFlagOwned) ? next : nullptr;
}

void TWaypointMarkerOE::Deactivate() {
  // Counted links that form a loop would keep each other alive, so they go before the base
  // deactivates.
  for (TERef& next : nextWaypoints) next.ReleaseRef();
  TCustomOE::Deactivate();
}

void RegisterWaypointMarkerClasses() { RegisterObjectClass<TWaypointMarkerOE>(); }
