/*
 * Works on small pieces of character state: planned routes, way-point links, a dismount's gate
 * count, briefly remembered entities, a stepped percentage and the script trigger for events. The
 * pieces don't call one another; each is driven by its caller, which passes in the time where it
 * matters. Route and event stack both keep a count of live items, and the route's spare slots stay
 * allocated behind it. Two parts rely on order: the dismount context gives its count back before
 * it clears its locations, and an event id stays on the stack for as long as its trigger runs.
 */
#include "game/Characters/Core/CharacterComponents.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/System/EHooks.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Entity/KZEntity.h"

// ---------------------------------------------------------------------------
// Move track.

void TCMoveTrack::SetCount(int32_t n) {
  // Storage never shrinks here. Lowering the count and raising it again within the capacity brings
  // back the old points in those slots, so a caller that raises the count must fill them, as
  // CopyFrom does.
  if (n < 0) n = 0;
  int32_t capacity = Capacity();
  while (capacity < n) capacity = TEGrowCapacity(capacity);
  if (capacity != Capacity()) storage.resize(static_cast<size_t>(capacity), TCMovePoint{});
  count = n;
}

void TCMoveTrack::CopyFrom(const TCMoveTrack& other) {
  if (&other == this) return;
  SetCount(other.count);
  for (int32_t i = 0; i < other.count; ++i) Point(i) = other.Point(i);
}

void TCMoveTrack::AppendPoint(const TEVector3& position, const TKZNode& node, uint8_t passOver) {
  // The vector's size is the capacity, not the number of points, so a new point goes into slot
  // count and push_back would put it after the spare slots.
  if (count == Capacity()) storage.resize(static_cast<size_t>(TEGrowCapacity(Capacity())), TCMovePoint{});
  storage[static_cast<size_t>(count++)] = TCMovePoint{node, position, passOver};
}

int32_t TCMoveTrack::FindPointByNode(const TKZNode& node) const {
  // Searching from the end makes the latest visit win when a route crosses the same node twice.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (Point(i).node == node) return i;
  }
  return -1;
}

int32_t TCMoveTrack::NextStopIndex(int32_t i) const {
  if (count <= 0) return -1;
  // A negative i starts at the first point. With flags 0, 1, 1, 0 a search from 1 gives 3; an i
  // past the end skips the loop and gives the last index.
  for (int32_t k = i < 0 ? 0 : i; k < count; ++k) {
    if (!Point(k).passOver) return k;
  }
  return count - 1;
}

namespace {
float SquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
}  // namespace

void TCMoveTrack::TrimToDistance(const TEVector3& point, float distance) {
  if (distance == 0.0f) return;
  const float limit = distance * distance;
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (SquaredDistance(Point(i).position, point) < limit) {
      found = i;
      break;
    }
  }
  // Past this test the predecessor exists and, as the first hit ends the search, lies outside the
  // distance.
  if (found <= 0) return;  // none inside, or already the first
  TCMovePoint& before = Point(found - 1);
  TCMovePoint& inside = Point(found);
  const float a = std::sqrt(SquaredDistance(before.position, point));
  const float b = std::sqrt(SquaredDistance(inside.position, point));
  // The share of the segment to keep, from the two ends' distances to the point: with a 10, b 2
  // and distance 4 it is 6 / 8 = 0.75, so the cut lies three quarters of the way to the inside
  // point.
  const float t = (a - distance) / (a - b);
  const TEVector3 cut = {before.position.x * (1.0f - t) + inside.position.x * t,
                         before.position.y * (1.0f - t) + inside.position.y * t,
                         before.position.z * (1.0f - t) + inside.position.z * t};
  // Nodes are half a unit wide: an x of 3.7 falls in node 7. The layer is not compared.
  const bool inBeforeNode = static_cast<int32_t>(cut.x * 2.0f) == before.node.x &&
                            static_cast<int32_t>(cut.z * 2.0f) == before.node.z;
  if (inBeforeNode) {
    before.position = cut;
    count = found;
  } else {
    // The inside point keeps its node and flag and only its position moves; it becomes the last
    // point.
    inside.position = cut;
    count = found + 1;
  }
}

void TCMoveTrack::MarkPassThroughPoints() {
  auto manhattan = [](const TKZNode& p, const TKZNode& q) { return std::abs(p.x - q.x) + std::abs(p.z - q.z); };
  // Flags set here are seen by the next step, so flagged points never adjoin through this loop: on
  // a fresh run of five neighbouring nodes, points 1 and 3 are flagged and 0, 2 and 4 remain
  // stops. Only step length is tested, so a corner can be flagged too.
  for (int32_t i = 1; i + 1 < count; ++i) {
    const TCMovePoint& prev = Point(i - 1);
    TCMovePoint& here = Point(i);
    const TCMovePoint& next = Point(i + 1);
    if (prev.passOver || here.passOver || next.passOver) continue;
    if (manhattan(prev.node, here.node) == 1 && manhattan(here.node, next.node) == 1) here.passOver = 1;
  }
}

TKZNode TCMoveTrack::LastNode(const TKZNode& fallback) const {
  return count > 0 ? Point(count - 1).node : fallback;
}

// ---------------------------------------------------------------------------
// Way points.

const uint32_t* TCWPMarkerOELink::GetClassFilter() {
  // Static because the caller receives a pointer to the list, which must outlive the call;
  // kFilterEnd closes it.
  static const uint32_t kFilter[] = {kWaypointMarkerClassId, kFilterEnd};
  return kFilter;
}

TCWayPointTable::TCWayPointTable() = default;

void TCWayPointTable::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  for (int32_t i = 0; i < kMarkerCount; ++i) stream->SerializeEmbedded(&markers[i], this, 20 + i);
  stream->SerializeEmbedded(&home, this, 40);
  // The default given here equals the member's initial value in the class; change both together.
  stream->SerializeFloatDefault(homeRadius, 5.0f, 41);
}

void TCWayPointTable::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // One name per marker: raising kMarkerCount without adding names would leave null entries in
  // this array.
  static const char* const kNames[kMarkerCount] = {"Marker #0", "Marker #1", "Marker #2", "Marker #3"};
  for (int32_t i = 0; i < kMarkerCount; ++i) answer.Object(kNames[i], "Link to a way-point marker.", &markers[i]);
  answer.Object("Home Marker", "Link to the home way-point marker.", &home);
  if (answer.Declare("Home Marker Radius (>= 0.0) (m)",
                     "The radius around the home way-point marker that defines the 'home area'.",
                     kPropertyTypeFloat)) {
    if (answer.IsSet()) {
      // Goes through the setter so that an edited radius at or below 0 is stored as 0.
      SetHomeRadius(FloatFromPropertyWord(answer.Word()));
    } else {
      answer.SetWord(PropertyWordFromFloat(homeRadius));
    }
    answer.Answered();
  }
}

void TCWayPointTable::ResolveLinks(TKZEntityManager* manager) {
  for (TCWPMarkerOELink& marker : markers) marker.Resolve(manager);
  home.Resolve(manager);
}

void TCWayPointTable::ReleaseLinks() {
  for (TCWPMarkerOELink& marker : markers) marker.target.ReleaseRef();
  home.target.ReleaseRef();
}

bool TCWayPointTable::SetMarker(TKZEntity* entity, int32_t index) {
  if (index == -1) {
    home.SetTarget(entity);
    return true;
  }
  if (index < 0 || index >= kMarkerCount) return false;
  markers[index].SetTarget(entity);
  return true;
}

void TCWayPointTable::SetHomeRadius(float radius) { homeRadius = radius <= 0.0f ? 0.0f : radius; }

// ---------------------------------------------------------------------------
// Dismount behaviour context.

namespace {
// One slot for the whole program: a later installation replaces the earlier one, and while it is
// null no count is given back.
TDismountGateRelease g_dismountGateRelease = nullptr;
}  // namespace

void SetDismountGateRelease(TDismountGateRelease release) { g_dismountGateRelease = release; }
VT_HOOK("SetDismountGateRelease", g_dismountGateRelease != nullptr)

TDismountBehaviorContext::~TDismountBehaviorContext() {
  if (carriesGateCount) {
    carriesGateCount = 0;
    // Must come before to.Clear(), since the gate is read from that location's entity.
    if (g_dismountGateRelease) g_dismountGateRelease(to.entity.As<TKZEntity>());
  }
  to.Clear();
  from.Clear();
  reference.ReleaseRef();
}

// ---------------------------------------------------------------------------
// Timed entities.

void TCTimedEntities::Remember(TKZEntity* entity, int64_t now) {
  if (!entity) return;
  const int64_t expiry = now + kLifetime;
  for (Entry& entry : entries) {
    // An entity has at most one entry; seeing it again only moves the expiry later. Remembered at
    // 200000 and again at 700000, it expires at 1700000.
    if (entry.entity == entity) {
      if (entry.expiry < expiry) entry.expiry = expiry;
      return;
    }
  }
  Entry entry;
  entry.entity = entity;
  entry.expiry = expiry;
  entries.push_back(std::move(entry));
}

void TCTimedEntities::PurgeExpired(int64_t now) {
  std::erase_if(entries, [now](const Entry& entry) { return entry.expiry <= now; });
}

void TCTimedEntities::Forget(const TKZEntity* entity) {
  if (!entity) return;
  std::erase_if(entries, [entity](const Entry& entry) { return entry.entity == entity; });
}

// Looks at no clock: an entry past its expiry still counts until PurgeExpired drops it, so purge
// first when the answer must be current.
bool TCTimedEntities::Contains(const TKZEntity* entity) const {
  for (const Entry& entry : entries) {
    if (entry.entity == entity) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Stepped regeneration.

void TCSteppedRegeneration::Advance(float seconds) {
  if (!settings || seconds <= 0.0f) return;
  // Without a period there is nothing to step through: the value jumps to the maximum and any
  // delay left is ignored.
  if (settings->period <= 0.0f) {
    value = settings->maximumPercent / 100.0f;
    return;
  }
  const float maximum = settings->maximumPercent * 0.01f;
  if (value >= maximum) return;
  // The end of the delay overwrites the value with the start percentage, and the seconds left over
  // go on into the periods. With start 10, step 5, maximum 20, period 2, delay 1 and periodLeft 2,
  // Advance(4) ends at 0.15 with 1 second of the period left.
  if (delayLeft > 0.0f) {
    if (seconds < delayLeft) {
      delayLeft -= seconds;
      return;
    }
    seconds -= delayLeft;
    delayLeft = 0.0f;
    value = settings->startPercent * 0.01f;
  }
  const float step = settings->stepPercent * 0.01f;
  while (seconds > 0.0f) {
    // Catches a zero or negative step and one too small to change the float, so the value is never
    // lowered here and the loop does not run through periods for nothing.
    if (value + step <= value) {
      // No step can raise the value: only the period's phase moves on.
      if (seconds < periodLeft) {
        periodLeft -= seconds;
      } else {
        // Finds the phase without looping: with period 2, periodLeft 1 and 6 seconds, 5 remain
        // after the first boundary, 1 of them into a new period, so 1 is left.
        periodLeft = settings->period - std::fmod(seconds - periodLeft, settings->period);
      }
      return;
    }
    if (seconds < periodLeft) {
      periodLeft -= seconds;
      return;
    }
    seconds -= periodLeft;
    periodLeft = settings->period;
    value += step;
    if (value >= maximum) {
      value = maximum;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Script control.

TCharacterESC::TCharacterESC() : onEvent(this, "OnEvent") { AddTrigger(&onEvent); }

// Members are destroyed after this body but before the base class, so the trigger must be off the
// base's list by the time the body ends.
TCharacterESC::~TCharacterESC() {
  // The trigger goes with the control, not with the list's reference.
  Detach();
  GetTriggers().Remove(&onEvent);
}

void TCharacterESC::CreateInstance(TERef& out) { TECreateObject<TCharacterESC>(out); }

void TCharacterESC::Renew(TERef& holder) { TECreateObject<TCharacterESC>(holder); }

int32_t TCharacterESC::RaiseOnEvent(TKZEntity* entity, int32_t eventId, TKZEntity* data) {
  TERef keep(this);  // a script may renew the holder's control
  // Raises can nest: if a script handling event 4 causes event 6, GetCurrentEventId gives 6 during
  // the inner raise and 4 again after it.
  eventIds.Add(eventId);
  TKZScriptTriggerArgs args;
  args.entity = entity;
  args.other = data;
  const int32_t result = onEvent.Execute(&args, nullptr);
  // The count is tested again because the trigger has run in between and the stack may have
  // changed.
  if (eventIds.GetCount() > 0) eventIds.SetCount(eventIds.GetCount() - 1);
  return result;
}

int32_t TCharacterESC::GetCurrentEventId() const {
  return eventIds.GetCount() > 0 ? eventIds.GetAt(eventIds.GetCount() - 1) : -1;
}

void RegisterCharacterComponentClasses() {
  RegisterObjectClass<TCMoveTrack>();
  RegisterObjectClass<TCWPMarkerOELink>();
  RegisterObjectClass<TCWayPointTable>();
  RegisterObjectClass<TDismountBehaviorContext>();
  RegisterObjectClass<TCharacterESC>();
  RegisterObjectClass<TCHostilityTrackerE>();
}
