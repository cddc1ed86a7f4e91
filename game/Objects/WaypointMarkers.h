// The way-point marker as far as the movers follow it: up to four next
// way-points and the index of the one that is open. Its stored form, links,
// view and delay come with the marker objects.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Objects/Objects.h"

class TWaypointMarkerOE : public TCustomOE {
  TE_CLASS_INFO(TWaypointMarkerOE, TCustomOE, 0x464638)

 public:
  static constexpr int32_t kNextCount = 4;

  // The next way-point of the open index when the index is 0-3 and that
  // way-point is set and owned by a world; else null.
  TWaypointMarkerOE* GetOpenNextWaypoint() const;
  // Indices outside 0-3 are stored as -1 (none open).
  void SetOpenWaypointIndex(int32_t index) { openIndex = index >= 0 && index < kNextCount ? index : -1; }
  // Lets go of the next way-points (paths may loop), then the entity's
  // deactivation.
  void Deactivate() override;

  TERef nextWaypoints[kNextCount];  // TWaypointMarkerOE
  int32_t openIndex = 0;            // "Default Open Waypoint Index"
};

void RegisterWaypointMarkerClasses();
