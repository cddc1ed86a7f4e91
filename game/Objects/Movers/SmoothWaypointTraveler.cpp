/*
 * Moves a point along linked markers by signed arc length. StartAt picks a segment and makes the
 * traveller active; Advance then alternates between StepSegment, which reports a marker at a
 * segment's end and switches to the neighbouring segment, and a move along the current curve.
 * SetSegment keeps the two markers, the curve, the parameter and the position in step, and
 * direction and transform are read from that same state. Parameter 0 is the segment's start and 1
 * its end, whichever way the point travels.
 */
#include "game/Objects/Movers/SmoothWaypointTraveler.h"

#include <cmath>

#include "base/Math/EMatrix.h"

namespace {

constexpr float kDirectionStep = 0.01f;

TEVector3 PositionOf(TSmoothWaypointMarkerOE* marker) {
  return marker ? marker->GetWorldTransform().position : AbsentPosition();
}

}  // namespace

TStrictSmoothWaypointTraveler::TStrictSmoothWaypointTraveler() { Reset(); }

// Leaves active_ alone, so Stop and StartAt clear it themselves.
void TStrictSmoothWaypointTraveler::Reset() {
  start_.ReleaseRef();
  end_.ReleaseRef();
  lastReported_.ReleaseRef();
  InitCatmullRomSegment(&curve_);
  position_ = AbsentPosition();
  t_ = 0.0f;
  motion_ = kInactive;
}

void TStrictSmoothWaypointTraveler::OnMarkerReached(TSmoothWaypointMarkerOE*, bool) {}

int32_t TStrictSmoothWaypointTraveler::Begin(TSmoothWaypointMarkerOE* marker) {
  if (active_) return -1;
  Reset();
  if (StartAt(marker) < 0) {
    Reset();
    return -1;
  }
  return 0;
}

int32_t TStrictSmoothWaypointTraveler::StartAt(TSmoothWaypointMarkerOE* marker) {
  active_ = 0;
  Reset();
  if (!marker) return -1;
  if (TSmoothWaypointMarkerOE* next = marker->GetOpenNextWaypoint()) {
    if (SetSegment(marker, next, true) < 0) return -1;
  } else if (TSmoothWaypointMarkerOE* before = marker->FindPredecessor()) {
    if (SetSegment(before, marker, false) < 0) return -1;
  } else {
    // A lone marker has no end marker, and its curve shrinks to one point, so GetDirection fails
    // there.
    start_ = marker;
    t_ = 0.0f;
    position_ = PositionOf(marker);
    for (TEVector3& p : curve_.points) p = position_;
  }
  motion_ = kMoving;
  active_ = 1;
  return 0;
}

int32_t TStrictSmoothWaypointTraveler::SetSegment(TSmoothWaypointMarkerOE* from, TSmoothWaypointMarkerOE* to,
                                                  bool forward) {
  start_ = from;
  end_ = to;
  // Going backward, the segment is entered at its end.
  t_ = forward ? 0.0f : 1.0f;
  position_ = PositionOf(forward ? from : to);
  TSmoothWaypointMarkerOE* before = from ? from->FindPredecessor() : nullptr;
  TSmoothWaypointMarkerOE* after = to ? to->GetOpenNextWaypoint() : nullptr;
  if (BuildPathSegment(&curve_, PositionOf(before), PositionOf(from), PositionOf(to), PositionOf(after)) < 0) {
    InitCatmullRomSegment(&curve_);
    return -1;
  }
  return 0;
}

bool TStrictSmoothWaypointTraveler::CanGoForward() const {
  if (!active_) return false;
  TSmoothWaypointMarkerOE* start = GetStartMarker();
  TSmoothWaypointMarkerOE* end = GetEndMarker();
  if (t_ <= 0.0f) {
    if (!start) return false;
    return end || start->GetOpenNextWaypoint();
  }
  if (t_ < 1.0f) return true;
  return end && end->GetOpenNextWaypoint();
}

bool TStrictSmoothWaypointTraveler::CanGoBackward() const {
  if (!active_) return false;
  TSmoothWaypointMarkerOE* start = GetStartMarker();
  TSmoothWaypointMarkerOE* end = GetEndMarker();
  if (t_ <= 0.0f) return start && start->FindPredecessor();
  if (t_ < 1.0f) return true;
  if (!end) return false;
  return start || end->FindPredecessor();
}

void TStrictSmoothWaypointTraveler::Report(TSmoothWaypointMarkerOE* marker, bool forward) {
  if (!marker) return;
  // StepSegment runs again at the same end with later calls, which would otherwise report the
  // marker twice.
  if (lastReported_.Get() == marker && (lastForward_ != 0) == forward) return;
  lastReported_ = marker;
  lastForward_ = forward ? 1 : 0;
  OnMarkerReached(marker, forward);
}

int32_t TStrictSmoothWaypointTraveler::StepSegment(bool forward) {
  if (t_ >= 1.0f && forward) {
    // Reported before the check for a way on, so the path's last marker is reported too.
    Report(GetEndMarker(), true);
    if (!CanGoForward()) return kStopped;
    // Holds the marker while SetSegment replaces end_.
    TERef from(end_);
    auto* marker = from.As<TSmoothWaypointMarkerOE>();
    if (SetSegment(marker, marker->GetOpenNextWaypoint(), true) < 0) return kStopped;
  } else if (t_ >= 1.0f) {
    if (!CanGoBackward() || !start_) return kStopped;
  } else if (t_ <= 0.0f && forward) {
    if (!CanGoForward() || !end_) return kStopped;
  } else if (t_ <= 0.0f) {
    Report(GetStartMarker(), false);
    if (!CanGoBackward()) return kStopped;
    TERef to(start_);
    auto* marker = to.As<TSmoothWaypointMarkerOE>();
    if (SetSegment(marker->FindPredecessor(), marker, false) < 0) return kStopped;
  }
  // A reversal forgets the last report, so going forward to a marker, back part of the way and
  // forward again reports it twice.
  if (lastReported_ && (lastForward_ != 0) != forward) lastReported_.ReleaseRef();
  return kMoving;
}

int32_t TStrictSmoothWaypointTraveler::Advance(float distance) {
  if (!active_) return kInactive;
  if (distance == 0.0f) return motion_;
  const bool forward = distance > 0.0f;
  float remaining = std::fabs(distance);
  // Stopped at one end, the point can still leave the other way.
  if (motion_ == kStopped) {
    if (!(forward ? CanGoForward() : CanGoBackward())) return kStopped;
    motion_ = kMoving;
  } else if (motion_ != kMoving) {
    return kInactive;
  }
  for (int32_t round = 0; round < kMaxRounds && remaining > 0.0f; ++round) {
    motion_ = StepSegment(forward);
    if (motion_ != kMoving) return motion_;
    TRECatmullRomMoveRequest request;
    request.start = t_;
    request.distance = forward ? remaining : -remaining;
    TRECatmullRomMoveResult result;
    if (MoveAlongCatmullRomSegment(&result, &request, &curve_) < 0) return kInactive;
    t_ = result.parameter;
    position_ = result.point;
    // A move of 3 m from the start of a 2 m segment leaves 1 m for the next round, on the next
    // segment.
    remaining = std::fabs(result.remaining);
  }
  // One more call, so that a marker reached exactly at the end of the distance is reported, and a
  // path's end returned, now and not on the next move.
  motion_ = StepSegment(forward);
  return motion_;
}

int32_t TStrictSmoothWaypointTraveler::GetDirection(TEVector3* out) const {
  if (!out) return -1;
  TEVector3 other;
  TEVector3 d;
  // Samples ahead in the first half and behind in the second, so the sample stays within the
  // segment: 0.01 at t = 0, 0.99 at t = 1. Both differences point from start to end, also when
  // moving backward.
  if (t_ < 0.5f) {
    EvaluateCatmullRomSegment(curve_, t_ + kDirectionStep, &other);
    d = {other.x - position_.x, other.y - position_.y, other.z - position_.z};
  } else {
    EvaluateCatmullRomSegment(curve_, t_ - kDirectionStep, &other);
    d = {position_.x - other.x, position_.y - other.y, position_.z - other.z};
  }
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(length > 0.0f)) return -1;
  *out = d;
  return 0;
}

int32_t TStrictSmoothWaypointTraveler::GetTransform(TKZTransform* out) const {
  TEVector3 direction;
  if (!out || GetDirection(&direction) < 0) return -1;
  TEQuaternion rotation;
  if (!QuaternionFromForwardUp(nullptr, direction, &rotation)) return -1;
  out->position = position_;
  out->rotation = rotation;
  return 0;
}
