#include "tools/SampleAreas.h"

#include <cstdio>
#include <string>

#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Areas/TransitionMarkers.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample areas: %s\n", message.c_str());
  return 1;
}

struct ResourceIds {
  int32_t area = -1, hidden = -1, transition = -1;
};

template <class R>
int32_t AddAreaResource(TKZResourcePack& pack, const char* name) {
  TERef held;
  held.Adopt(new R);
  held.As<R>()->dataVersion = TCustomOR::kDataVersion;
  return AddToPackLibrary(pack, held, name);
}

int WritePack(ResourceIds* ids) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kAreaPackNumber);
  pack.SetPackName("SampleAreas");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kAreaPackPath).c_str());
  TERef area;
  area.Adopt(new TAreaMarkerOR);
  auto* marker = area.As<TAreaMarkerOR>();
  marker->dataVersion = TCustomOR::kDataVersion;
  const std::string source = std::string("SetGlobalInt(\"") + kAreaEnterCounter + "\", GetGlobalInt(\"" +
                             kAreaEnterCounter + "\", 0) + 1)\r\nreturn true\r\n";
  marker->enterScript.name = "[Area: OnEnter]";
  marker->enterScript.SetSource(source.c_str());
  marker->enterScript.SetChunk(source.data(), static_cast<int32_t>(source.size()));
  ids->area = AddToPackLibrary(pack, area, "AREA_MARKER");
  ids->hidden = AddAreaResource<TNonRenderingAreaMarkerOR>(pack, "NON_RENDERING_AREA_MARKER");
  ids->transition = AddAreaResource<TTransitionAreaMarkerOR>(pack, "TRANSITION_AREA_MARKER");
  if (ids->area < 0 || ids->hidden < 0 || ids->transition < 0) return Fail("cannot make the area resources");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kAreaPackPath);
  return 0;
}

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

int AddAreas(const char* mapPath, const ResourceIds& ids) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  auto* start = Place<TAreaMarkerOE>(*map, base, kStartAreaId, ids.area, kStartAreaPosition);
  start->area.radius = kStartAreaRadius;
  start->area.filter.kindBits = TEntityFilter::kAnyCharacter;
  auto* hidden = Place<TNonRenderingAreaMarkerOE>(*map, base, kHiddenAreaId, ids.hidden, kHiddenAreaPosition);
  hidden->area.radius = kHiddenAreaRadius;
  hidden->area.filter.kindBits = TEntityFilter::kAnyCharacter;
  auto* exit = Place<TTransitionAreaMarkerOE>(*map, base, kTransitionId, ids.transition, kTransitionPosition);
  exit->area.radius = kTransitionRadius;
  exit->borderRadius = kTransitionBorderRadius;
  exit->mapIndex = kTransitionMapIndex;
  if (!SaveMapWithPack(map, mapPath, kAreaPackNumber, "SampleAreas", kAreaPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleAreas(const char* mapPath) {
  ResourceIds ids;
  if (int result = WritePack(&ids)) return result;
  return AddAreas(mapPath, ids);
}

}  // namespace sample
