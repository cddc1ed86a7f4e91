// A point that travels along a path of smooth-waypoint markers: forward along
// the open next way-points, backward along the predecessors, by an arc length
// per call, on the Catmull-Rom segment through the markers' positions. It
// tells its owner of every marker it reaches (once per marker and
// direction) and stops at the ends of the path. Movers embed a subclass and
// read its position and direction after every step.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "kz/Grid/KZNodeManager.h"
#include "render/Materials/RECurve.h"

class TStrictSmoothWaypointTraveler {
 public:
  static constexpr int32_t kInactive = 0;
  static constexpr int32_t kMoving = 1;
  static constexpr int32_t kStopped = 2;
  // Segments walked by one Advance at most; a longer distance is dropped.
  static constexpr int32_t kMaxRounds = 100;

  TStrictSmoothWaypointTraveler();
  virtual ~TStrictSmoothWaypointTraveler() = default;
  TStrictSmoothWaypointTraveler(const TStrictSmoothWaypointTraveler&) = delete;
  TStrictSmoothWaypointTraveler& operator=(const TStrictSmoothWaypointTraveler&) = delete;

  void Reset();
  // Inactive and reset, so that Begin may start it elsewhere.
  void Stop() {
    active_ = 0;
    Reset();
  }
  // Refused (-1) while active; else places the traveller at the marker.
  int32_t Begin(TSmoothWaypointMarkerOE* marker);
  // On the segment to the marker's open next way-point, else on the one
  // from its predecessor (at its end), else standing at the lone marker.
  int32_t StartAt(TSmoothWaypointMarkerOE* marker);
  bool CanGoForward() const;
  bool CanGoBackward() const;
  // Moves by the signed arc length: 0 inactive (or a curve failure), 1
  // moving, 2 stopped at an end.
  int32_t Advance(float distance);
  // The direction of motion at the current parameter (not normalised); -1
  // when it has no length.
  int32_t GetDirection(TEVector3* out) const;
  // The position, facing along the direction; -1 when there is none.
  int32_t GetTransform(TKZTransform* out) const;

  bool IsActive() const { return active_ != 0; }
  int32_t GetMotionState() const { return motion_; }
  float GetParameter() const { return t_; }
  const TEVector3& GetPosition() const { return position_; }
  TSmoothWaypointMarkerOE* GetStartMarker() const { return start_.As<TSmoothWaypointMarkerOE>(); }
  TSmoothWaypointMarkerOE* GetEndMarker() const { return end_.As<TSmoothWaypointMarkerOE>(); }

 protected:
  // Called when the traveller reaches a marker; nothing here.
  virtual void OnMarkerReached(TSmoothWaypointMarkerOE* marker, bool forward);

 private:
  int32_t SetSegment(TSmoothWaypointMarkerOE* from, TSmoothWaypointMarkerOE* to, bool forward);
  void Report(TSmoothWaypointMarkerOE* marker, bool forward);
  int32_t StepSegment(bool forward);

  uint8_t active_ = 0;
  TERef start_;  // TSmoothWaypointMarkerOE
  TERef end_;    // TSmoothWaypointMarkerOE
  TRECatmullRomSegment curve_;
  float t_ = 0.0f;
  int32_t motion_ = kInactive;
  TEVector3 position_;
  TERef lastReported_;  // TSmoothWaypointMarkerOE
  uint8_t lastForward_ = 0;
};
