/*
 * Builds the sample's area content in three steps: a song file for the ambient stream, a pack of
 * nine marker resources, and the markers themselves in the map's base layer. The resource ids tie
 * the last two together: WritePack fills a ResourceIds as it adds to the pack, and AddAreas gives
 * each marker the id of its resource. The map therefore comes last, and a failed step returns 1 at
 * once, before the map is read or saved. Files that earlier steps wrote stay on disk.
 */
#include "tools/SampleAreas.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/Objects/Areas/AmbientMarkers.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Areas/BarrierMarkers.h"
#include "game/Objects/Areas/Triggers.h"
#include "game/Objects/Areas/TransitionMarkers.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EFileReplace.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

constexpr int32_t kNoFootprintMode = 3;  // neither collider nor circle

// The result is 1 so that a caller can report and leave in one statement, `return Fail(...)`.
int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample areas: %s\n", message.c_str());
  return 1;
}

// Every id starts at -1, and a negative id also stands for a failed add, so one test for values
// below zero covers both.
struct ResourceIds {
  int32_t area = -1, hidden = -1, transition = -1, ambientStart = -1, ambientEnd = -1;
  int32_t barrier = -1, twoZone = -1, ooze = -1, visibility = -1;
};

// A resource drawn with the characters' crate box (the barrier's post, the
// ooze's puddle), whose footprint takes no ground: the sample's paths stay
// as they were.
template <class R>
int32_t AddModelResource(TKZResourcePack& pack, const char* name, R** made) {
  TERef held;
  held.Adopt(new R);
  auto* r = held.As<R>();
  r->dataVersion = TCustomOR::kDataVersion;
  r->modelLink.SetTargetByName(PackResourceName(kCharacterPackNumber, "CRATE_MODEL").c_str());
  r->footprint.mode = kNoFootprintMode;
  *made = r;
  return AddToPackLibrary(pack, held, name);
}

// For kinds that need nothing beyond the data version; all other fields keep what the constructor
// of R gives them.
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
  // Each run adds one to a global counter, read with 0 as the second argument for a counter not
  // yet set: the first run stores 1, the second 2. The count shows how often the script ran.
  const std::string source = std::string("SetGlobalInt(\"") + kAreaEnterCounter + "\", GetGlobalInt(\"" +
                             kAreaEnterCounter + "\", 0) + 1)\r\nreturn true\r\n";
  marker->enterScript.name = "[Area: OnEnter]";
  marker->enterScript.SetSource(source.c_str());
  // The chunk is the same source text, passed with its length, not a separately compiled form.
  // Both calls must be given the same string if the script is edited.
  marker->enterScript.SetChunk(source.data(), static_cast<int32_t>(source.size()));
  ids->area = AddToPackLibrary(pack, area, "AREA_MARKER");
  ids->hidden = AddAreaResource<TNonRenderingAreaMarkerOR>(pack, "NON_RENDERING_AREA_MARKER");
  ids->transition = AddAreaResource<TTransitionAreaMarkerOR>(pack, "TRANSITION_AREA_MARKER");
  ids->ambientStart = AddAreaResource<TAmbientStartMarkerOR>(pack, "AMBIENT_START_MARKER");
  ids->ambientEnd = AddAreaResource<TAmbientEndMarkerOR>(pack, "AMBIENT_END_MARKER");
  TBarrierAreaMarkerOR* barrier = nullptr;
  ids->barrier = AddModelResource(pack, "BARRIER_AREA_MARKER", &barrier);
  if (barrier) barrier->warningRadius = kBarrierWarningRadius;
  ids->twoZone = AddAreaResource<TTwoZoneTriggerOR>(pack, "TWO_ZONE_TRIGGER");
  TOozeTriggerOR* ooze = nullptr;
  ids->ooze = AddModelResource(pack, "OOZE_TRIGGER", &ooze);
  if (ooze) {
    // The ooze has its radius and filter set here on the resource, while the area markers get
    // theirs on the placed entity in AddAreas.
    ooze->radius = kOozeRadius;
    ooze->filter.SetAcceptAll();
  }
  ids->visibility = AddAreaResource<TVisibilityTriggerOR>(pack, "VISIBILITY_TRIGGER");
  // One check after all the adds: a single failed resource stops the pack from being saved, though
  // the message does not tell which one it was.
  if (ids->area < 0 || ids->hidden < 0 || ids->transition < 0 || ids->ambientStart < 0 || ids->ambientEnd < 0 ||
      ids->barrier < 0 || ids->twoZone < 0 || ids->ooze < 0 || ids->visibility < 0)
    return Fail("cannot make the area resources");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kAreaPackPath);
  return 0;
}

// Gives the marker its id, resource, position and enabled flag, then adds it to the layer. The
// pointer returned lets AddAreas fill in the fields particular to E afterwards, which must happen
// before the map is saved.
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
  // `held` keeps the map for the whole function; `base` and the markers are plain pointers, so it
  // must outlive their use, up to the save below.
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  auto* watched = Place<TAreaMarkerOE>(*map, base, kStartAreaId, ids.area, kStartAreaPosition);
  watched->area.radius = kStartAreaRadius;
  watched->area.filter.kindBits = TEntityFilter::kAnyCharacter;
  auto* hidden = Place<TNonRenderingAreaMarkerOE>(*map, base, kHiddenAreaId, ids.hidden, kHiddenAreaPosition);
  hidden->area.radius = kHiddenAreaRadius;
  hidden->area.filter.kindBits = TEntityFilter::kAnyCharacter;
  auto* exit = Place<TTransitionAreaMarkerOE>(*map, base, kTransitionId, ids.transition, kTransitionPosition);
  exit->area.radius = kTransitionRadius;
  exit->borderRadius = kTransitionBorderRadius;
  exit->mapIndex = kTransitionMapIndex;
  auto* start = Place<TAmbientStartMarkerOE>(*map, base, kAmbientStartId, ids.ambientStart, kAmbientStartPosition);
  start->area.radius = kAmbientStartRadius;
  start->streamFile = kAmbientStreamText;
  // Stored as a whole number of millionths: a fade of 1.5 would become 1500000, and any smaller
  // fraction is cut off by the cast.
  start->fadeInTime = static_cast<int64_t>(kAmbientFadeIn * 1000000.0f);
  auto* end = Place<TAmbientEndMarkerOE>(*map, base, kAmbientEndId, ids.ambientEnd, kAmbientEndPosition);
  end->area.radius = kAmbientEndRadius;
  auto* barrier = Place<TBarrierAreaMarkerOE>(*map, base, kBarrierId, ids.barrier, kBarrierPosition);
  barrier->area.radius = kBarrierRadius;
  // The barrier's resource gets this same constant in WritePack; a different radius for one side
  // has to be set apart from the other.
  barrier->warningRadius = kBarrierWarningRadius;
  // These three need no settings of their own on the entity, so the returned pointers are dropped.
  Place<TTwoZoneTriggerOE>(*map, base, kTwoZoneId, ids.twoZone, kTwoZonePosition);
  Place<TOozeTriggerOE>(*map, base, kOozeId, ids.ooze, kOozePosition);
  Place<TVisibilityTriggerOE>(*map, base, kVisibilityId, ids.visibility, kVisibilityPosition);
  if (!SaveMapWithPack(map, mapPath, kAreaPackNumber, "SampleAreas", kAreaPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleAreas(const char* mapPath) {
  // The ambient stream: the title song's wave, as a file of the ambient
  // songs folder.
  MakeDirectoryPath("C:\\Resources\\Songs\\Ambient");
  const std::vector<uint8_t> song = TitleSong();
  // The start marker names its stream by kAmbientStreamText, not by this path, so a change to
  // either constant needs a look at the other.
  const std::string stream = std::string("C:\\") + kAmbientStreamFile;
  if (Failed(ReplaceFileContents(stream.c_str(), song.data(), static_cast<int32_t>(song.size()))))
    return Fail("cannot write " + stream);
  ResourceIds ids;
  // A result other than 0 means the message is already printed; it is passed on unchanged and the
  // map stays as it was.
  if (int result = WritePack(&ids)) return result;
  return AddAreas(mapPath, ids);
}

}  // namespace sample
