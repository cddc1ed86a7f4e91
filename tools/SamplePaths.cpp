/*
 * Writes a pack with one resource for each of five marker kinds, then places markers of those
 * kinds in an existing map and links the waypoints into routes. WritePack leaves the ids in
 * ResourceIds and AddMarkers gives them to the placed entities, so the pack comes first. The
 * routes refer to entity ids, which count up from a first id, so a marker can name one that is not
 * placed yet.
 */
#include "tools/SamplePaths.h"

#include <cstdio>
#include <string>

#include "game/Objects/Markers/MediaMarkers.h"
#include "game/Objects/Markers/TerrainExportMarkers.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleEffects.h"
#include "testsupport/SampleObjects.h"
#include "testsupport/SamplePaths.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample paths: %s\n", message.c_str());
  return 1;
}

struct ResourceIds {
  int32_t waypoint = -1, rally = -1, smooth = -1, terrain = -1, media = -1;
};

// R must be a resource class with a dataVersion; the marker kinds all take the custom object's.
template <class R>
int32_t AddMarkerResource(TKZResourcePack& pack, const char* name) {
  TERef held;
  held.Adopt(new R);
  held.As<R>()->dataVersion = TCustomOR::kDataVersion;
  return AddToPackLibrary(pack, held, name);
}

int WritePack(ResourceIds* ids) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kPathPackNumber);
  pack.SetPackName("SamplePaths");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kPathPackPath).c_str());
  ids->waypoint = AddMarkerResource<TWaypointMarkerOR>(pack, "PATH_WAYPOINT");
  ids->rally = AddMarkerResource<TRallyPointMarkerOR>(pack, "PATH_RALLY_POINT");
  ids->smooth = AddMarkerResource<TSmoothWaypointMarkerOR>(pack, "PATH_SMOOTH_WAYPOINT");
  ids->terrain = AddMarkerResource<TTerrainExportMarkerOR>(pack, "PATH_TERRAIN_EXPORT");
  ids->media = AddMarkerResource<TMediaMarkerOR>(pack, "PATH_MEDIA");
  if (ids->waypoint < 0 || ids->rally < 0 || ids->smooth < 0 || ids->terrain < 0 || ids->media < 0)
    return Fail("cannot make the marker resources");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kPathPackPath);
  return 0;
}

// Returns the marker after adding it to the layer, so the caller can still set the fields of its
// kind; held lets go on return and the layer's list has to keep the entity alive.
template <class E>
E* Place(TKZMap& map, TKZLayer* base, int32_t id, int32_t resourceId, const float at[2]) {
  TERef held;
  held.Adopt(new E);
  auto* marker = held.As<E>();
  marker->id = id;
  marker->resourceId = resourceId;
  StandOnGround(map, marker, at[0], at[1], 0.0f);
  marker->enabled = 1;
  base->entities.Add(marker);
  return marker;
}

int AddMarkers(const char* mapPath, const ResourceIds& ids) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  for (int32_t i = 0; i < kPatrolCount; ++i) {
    auto* marker = Place<TWaypointMarkerOE>(*map, base, kFirstPatrolId + i, ids.waypoint, kPatrolPositions[i]);
    // The modulo closes the patrol into a ring: with four points, i = 3 leads back to the first.
    marker->nextWaypoints[0].targetId = kFirstPatrolId + (i + 1) % kPatrolCount;
    if (i == 0) marker->nextDelay = kPatrolDelay;
    // The fork keeps its ring link in slot 0 and gets a second way in slot 1; openIndex is set on
    // this marker alone.
    if (marker->id == kPatrolForkId) {
      marker->nextWaypoints[1].targetId = kPatrolForkOpenId;
      marker->openIndex = kPatrolForkOpenIndex;
    }
  }
  Place<TRallyPointMarkerOE>(*map, base, kRallyPointId, ids.rally, kRallyPointPosition);
  for (int32_t i = 0; i < kSmoothCount; ++i) {
    auto* marker = Place<TSmoothWaypointMarkerOE>(*map, base, kFirstSmoothId + i, ids.smooth, kSmoothPositions[i]);
    // This route is open: the last point gets no next link.
    if (i + 1 < kSmoothCount) marker->nextWaypoints[0].targetId = kFirstSmoothId + i + 1;
  }
  auto* terrain = Place<TTerrainExportMarkerOE>(*map, base, kTerrainExportId, ids.terrain, kTerrainExportPosition);
  for (int32_t i = 0; i < 3; ++i) terrain->sizes[i] = kTerrainExportSizes[i];
  auto* media = Place<TMediaMarkerOE>(*map, base, kMediaMarkerId, ids.media, kMediaMarkerPosition);
  // The sound is the event list the brazier's clang uses, in the effects pack, linked by id and by
  // name.
  media->sound.settings.SetResourceId(SoundEventListId(kBrazierClangEventsIndex));
  media->sound.settings.SetTargetName(
      PackResourceName(kEffectPackNumber, kSoundEventNames[kBrazierClangEventsIndex]).c_str());
  if (!SaveMapWithPack(map, mapPath, kPathPackNumber, "SamplePaths", kPathPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSamplePaths(const char* mapPath) {
  ResourceIds ids;
  // A pack failure returns before the map is read.
  if (int result = WritePack(&ids)) return result;
  return AddMarkers(mapPath, ids);
}

}  // namespace sample
