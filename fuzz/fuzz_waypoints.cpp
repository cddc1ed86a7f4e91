// Marker graphs from hostile archives: byte 0 gives the marker count (1 to
// 12); then for each marker a kind byte (bit 0: smooth, else waypoint) and a
// length byte, and that many bytes of the marker's stored form (links 70-73,
// open index 80, delay 81; short records end the data early). The markers get
// ids 1..n, so their links make cycles, miss their targets or name the other
// family; they join a running world whose linker links them, a traveller
// walks every smooth marker's path both ways, every waypoint's visit marks
// are set and cleared, and the markers leave again with no predecessor left.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/Movers/SmoothWaypointTraveler.h"
#include "game/Objects/Objects.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

constexpr int32_t kMaxMarkers = 12;

struct PathWorld : fuzzworld::RunningWorld {
  PathWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
        }) {}
  TWaypointMarkerOR waypointResource;
  TSmoothWaypointMarkerOR smoothResource;
};

TEObject* MakeMarker(uint8_t kind) {
  if (kind & 1) return new TSmoothWaypointMarkerOE;
  return new TWaypointMarkerOE;
}

bool Finite(const TEVector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PathWorld* running = new PathWorld;  // kept to the end of the process
  if (size < 1 || size > (1 << 14)) return 0;
  const int32_t count = data[0] % kMaxMarkers + 1;
  size_t at = 1;
  std::vector<TERef> markers;
  TKZWorld& world = running->world;
  TECreateObject<TSmoothWaypointMarkerLinker>(world.waypointLinker);
  TKZEntityManagerRoot& root = world.GetEntityManager().GetRoot();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t kind = at < size ? data[at] : 0;
    size_t length = at + 1 < size ? data[at + 1] : 0;
    at = at + 2 < size ? at + 2 : size;
    if (length > size - at) length = size - at;
    TERef marker = fuzzarchive::ReadStable(&MakeMarker, kind, data + at, length, false);
    at += length;
    auto* entity = marker.As<TCustomOE>();
    if (!entity) abort();
    entity->id = i + 1;
    TKZEntityResource* resource = (kind & 1) ? static_cast<TKZEntityResource*>(&running->smoothResource)
                                             : &running->waypointResource;
    if (entity->BindResource(resource) < 0) abort();
    TKZTransform place;
    place.position = {10.0f + 3.0f * i, 0.0f, 10.0f + (i % 3) * 2.0f};
    place.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    entity->SetWorldTransform(place, true);
    markers.push_back(marker);
  }
  for (TERef& marker : markers) root.AddEntity(marker.As<TKZEntity>());
  for (TERef& marker : markers) {
    auto* entity = marker.As<TCustomOE>();
    for (int32_t i = 0; i < 4; ++i) {
      TKZELink* link = nullptr;
      if (auto* w = marker.As<TWaypointMarkerOE>()) link = &w->nextWaypoints[i];
      if (auto* s = marker.As<TSmoothWaypointMarkerOE>()) link = &s->nextWaypoints[i];
      if (link) link->Resolve(entity->manager);
    }
  }
  if (auto* linker = GetWorldWaypointLinker(&world)) linker->LinkAll();
  for (TERef& marker : markers) {
    if (auto* smooth = marker.As<TSmoothWaypointMarkerOE>()) {
      TStrictSmoothWaypointTraveler traveler;
      if (traveler.Begin(smooth) < 0) continue;
      for (float step : {0.7f, 5.0f, 400.0f, -3.0f, -1000.0f, 0.0f, 2.0f}) {
        const int32_t answer = traveler.Advance(step);
        if (answer < 0 || answer > 2) abort();
        if (traveler.GetMotionState() == TStrictSmoothWaypointTraveler::kMoving && !Finite(traveler.GetPosition()))
          abort();
        TKZTransform facing;
        traveler.GetTransform(&facing);
      }
    } else if (auto* waypoint = marker.As<TWaypointMarkerOE>()) {
      for (TERef& other : markers)
        if (auto* w = other.As<TWaypointMarkerOE>()) w->visitMark = waypoint;
      ClearVisitMarks(waypoint, waypoint);
      if (waypoint->visitMark) abort();
      (void)GetOpenWaypointIndex(waypoint);
      if (waypoint->GetOpenNextWaypoint() && (waypoint->openIndex < 0 || waypoint->openIndex > 3)) abort();
    }
  }
  for (TERef& marker : markers) {
    auto* entity = marker.As<TCustomOE>();
    if (entity->IsActive()) root.RemoveEntity(entity);
  }
  for (TERef& marker : markers) {
    if (auto* smooth = marker.As<TSmoothWaypointMarkerOE>()) {
      if (smooth->predecessors.GetCount() != 0) abort();
    }
    marker.As<TCustomOE>()->UnbindResource();
  }
  world.waypointLinker.ReleaseRef();
  return 0;
}
