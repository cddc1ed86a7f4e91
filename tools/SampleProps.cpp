/*
 * Builds a pack of six props and places one of each in the base layer of an existing map. Each
 * maker starts from a crate object, hangs components on it and returns an empty reference on
 * failure, which AddResource then turns into false. WriteSampleProps registers the component
 * classes first, since the makers create components of them, then adds all six resources and saves
 * the pack. Only after that does it read the map, where Place ties each entity to its prop by the
 * resource id handed back from the pack.
 */
#include "tools/SampleProps.h"

#include <cstdio>
#include <string>

#include "game/Components/MultimediaComponents.h"
#include "game/Components/PressurePlate.h"
#include "game/Components/ShipDock.h"
#include "game/Components/ShipPusher.h"
#include "game/Components/WalkPlanes.h"
#include "kz/Grid/KZWalkPlaneResource.h"
#include "game/Components/WaterFloater.h"
#include "game/Objects/Objects.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZResourceScript.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample props: %s\n", message.c_str());
  return 1;
}

// The plate: two living entities for half a second sink it over a second.
TERef NewPlate() {
  TERef held = NewCrateObject();
  auto* plate = AddComponent<TPressurePlateCR>(held.As<TCustomOR>(), "PLATE");
  if (!plate) return TERef();
  plate->box.box.extents[0] = plate->box.box.extents[2] = 1.5f;
  plate->box.box.extents[1] = 0.5f;
  plate->entitiesNeeded = kPlateEntitiesNeeded;
  plate->stayUpTime = 0.5f;
  // "On Down" runs the resource's script that marks the plate down.
  auto* custom = held.As<TCustomOR>();
  TERef script;
  TECreateObject<TKZResourceScript>(script);
  auto* down = script.As<TKZResourceScript>();
  down->scriptId = kPlateDownScriptId;
  down->name = "Sample plate down";
  // The global's name lands inside a quoted string in the script, so kPlateDownGlobal must not
  // hold a quote, a backslash or a line break.
  const std::string text = std::string("-- The sample plate went down.\nSetGlobalBool(\"") + kPlateDownGlobal +
                           "\", true)\nreturn true\n";
  down->data.name = down->name;
  down->data.SetSource(text.c_str());
  down->data.SetChunk(text.c_str(), static_cast<int32_t>(text.size()));
  custom->helper.scripts.Add(down);
  TERef link;
  TECreateObject<TKZResourceScriptLink>(link);
  // The trigger refers to the script by number alone; the script itself was added to the
  // resource's helper above, under the same id.
  link.As<TKZResourceScriptLink>()->scriptId = kPlateDownScriptId;
  plate->scripts.GetTrigger(TPressurePlateCRSC::kOnDown)->links.Add(link.Get());
  return held;
}

// The fountain: its multimedia plays for 5 s once it is in the world.
TERef NewFountain() {
  TERef held = NewCrateObject();
  auto* media = AddComponent<TMultimediaComponentR>(held.As<TCustomOR>(), "SPRAY");
  if (!media) return TERef();
  media->triggerType = kTriggerOnActivate;
  media->mode = TMultimediaComponentR::kModeTimed;
  media->timeToLive = 5.0f;
  return held;
}

// The floating crate: it rises at 2 m/s and bobs.
TERef NewFloatingCrate() {
  TERef held = NewCrateObject();
  auto* floater = AddComponent<TWaterFloaterCR>(held.As<TCustomOR>(), "FLOATER");
  if (!floater) return TERef();
  floater->heightOffset = kFloatingCrateOffset;
  floater->speed = 2.0f;
  return held;
}

// The dock: a steady zone on the water, facing north into the basin, and a
// pusher that keeps ships off the shore.
TERef NewDock() {
  TERef held = NewCrateObject();
  auto* dock = AddComponent<TShipDockComponentCR>(held.As<TCustomOR>(), "DOCKZONE");
  if (!dock) return TERef();
  dock->centre = {kDockZoneCentre[0], kDockZoneCentre[1], kDockZoneCentre[2]};
  dock->radius = kDockZoneRadius;
  // Ships that come near are pushed off the shore all the time.
  auto* pusher = AddComponent<TShipPushCR>(held.As<TCustomOR>(), "PUSHER");
  if (!pusher) return TERef();
  pusher->triggerType = kTriggerOnActivate;
  pusher->continuous = 1;
  // The pusher sits at the dock zone's x and z but at the owner's own height, as its y offset is
  // 0.
  pusher->offset = {kDockZoneCentre[0], 0.0f, kDockZoneCentre[2]};
  return held;
}

// A walkable 4 m square, 0.6 m above its owner: one field of 64 vertices.
bool BuildSquarePlane(TKZDynamicWalkPlaneResource* plane) {
  // The vertices form an 8 x 8 grid at 0.5 m steps, each in the middle of its cell, so -1.75 ..
  // 1.75 covers the whole -2 .. 2. The low three bits of `cell` are the column (x), the rest the
  // row (z): cell 10 is column 2, row 1, at x -0.75, z -1.25.
  TKZWalkPlaneVertex vertices[64];
  for (int32_t cell = 0; cell < 64; ++cell) {
    TKZWalkPlaneVertex& v = vertices[cell];
    v.position = {-1.75f + 0.5f * static_cast<float>(cell & 7), 0.6f, -1.75f + 0.5f * static_cast<float>(cell >> 3)};
    v.green = 255;
  }
  return plane->RebuildFieldsFromVertices(vertices, 64, nullptr) == 0;
}

TERef NewDeck() {
  TERef held = NewCrateObject();
  auto* deck = AddComponent<TDynamicWalkplaneCR>(held.As<TCustomOR>(), "DECKPLANE");
  if (!deck || !BuildSquarePlane(&deck->walkPlane)) return TERef();
  return held;
}

TERef NewSlide() {
  TERef held = NewCrateObject();
  auto* slide = AddComponent<TForcedSlideDWPCR>(held.As<TCustomOR>(), "SLIDEPLANE");
  if (!slide || !BuildSquarePlane(&slide->walkPlane)) return TERef();
  slide->slideSpeed = kSlideSpeed;
  slide->direction = kSlideDirection;
  return held;
}

bool AddResource(TKZResourcePackLibrary* library, TERef held, const char* name, int32_t* id) {
  auto* resource = held.As<TEResource>();
  // An empty reference from a maker that failed gives null here, so callers can pass the maker's
  // result in without testing it.
  if (!resource) return false;
  resource->SetName(PackResourceName(kPropPackNumber, name).c_str());
  // `*id` is written only after the add succeeded; on failure the caller's value stays.
  if (Failed(library->AddResource(resource, name))) return false;
  *id = resource->GetId();
  return true;
}

void Place(TKZLayer* base, int32_t id, int32_t resourceId, const float* at) {
  TERef made;
  made.Adopt(new TCustomOE);
  auto* prop = made.As<TCustomOE>();
  prop->id = id;
  prop->resourceId = resourceId;
  prop->layerTransform.position = {at[0], at[1], at[2]};
  prop->worldTransform = prop->layerTransform;
  // Nodes are half a metre wide, so x 3.7 becomes node 7. The cast cuts toward zero, so 0.3 and
  // -0.3 both give node 0.
  prop->nodeX = static_cast<int32_t>(at[0] * 2.0f);
  prop->nodeZ = static_cast<int32_t>(at[2] * 2.0f);
  prop->nodeLayer = TKZNodeManager::kTerrainLayer;
  prop->enabled = 1;
  base->entities.Add(prop);
}

}  // namespace

void RegisterPropContentClasses() {
  RegisterPressurePlateClasses();
  RegisterMultimediaComponentClasses();
  RegisterWaterFloaterClasses();
  RegisterShipDockClasses();
  RegisterWalkPlaneClasses();
  RegisterShipPusherClasses();
}

int WriteSampleProps(const char* mapPath) {
  RegisterPropContentClasses();
  TKZResourcePack pack;
  pack.AssignPackNumber(kPropPackNumber);
  pack.SetPackName("SampleProps");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kPropPackPath).c_str());
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  int32_t plateId = -1, fountainId = -1, crateId = -1, dockId = -1, deckId = -1, slideId = -1;
  // The makers run one at a time, in this order, and the first failure skips the rest. The pack
  // has not been saved by then.
  if (!library || !AddResource(library, NewPlate(), "PLATE", &plateId) ||
      !AddResource(library, NewFountain(), "FOUNTAIN", &fountainId) ||
      !AddResource(library, NewFloatingCrate(), "FLOATINGCRATE", &crateId) ||
      !AddResource(library, NewDock(), "DOCK", &dockId) || !AddResource(library, NewDeck(), "DECK", &deckId) ||
      !AddResource(library, NewSlide(), "SLIDE", &slideId))
    return Fail("cannot make the props");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kPropPackPath);
  TERef held;
  // `base` points into the map that `held` owns, so `held` has to live until the map is saved.
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  Place(base, kPlateId, plateId, kPlatePosition);
  Place(base, kFountainId, fountainId, kFountainPosition);
  Place(base, kFloatingCrateId, crateId, kFloatingCratePosition);
  Place(base, kDockId, dockId, kDockPosition);
  Place(base, kDeckId, deckId, kDeckPosition);
  Place(base, kSlideId, slideId, kSlidePosition);
  // This save also records the pack in the map. If it or the read above fails, the pack file is
  // already written and stays.
  if (!SaveMapWithPack(held.As<TKZMap>(), mapPath, kPropPackNumber, "SampleProps", kPropPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
