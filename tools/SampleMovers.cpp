/*
 * Writes a pack with two box objects and a quest marker, then places one of each in an existing
 * map along with a closed move path for the platform. WritePack runs first because the placed
 * entities refer to its resources by the ids it leaves in MoverIds. Resources inside the pack link
 * to each other by names from Own, while the boxes' stone and the marker's icon come from
 * elsewhere by name.
 */
#include "tools/SampleMovers.h"

#include <cstdio>
#include <string>

#include "game/Entity/Core/MinimapMarker.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Settings/Maps/MapResources.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleMaterials.h"
#include "testsupport/SampleMinimap.h"
#include "testsupport/SampleTerrain.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample movers: %s\n", message.c_str());
  return 1;
}

std::string Own(const char* name) { return PackResourceName(kMoverPackNumber, name); }

// A footprint mode that marks no nodes: the movers leave the move grid as
// it is wherever they go.
constexpr int32_t kNoFootprint = 3;

// A custom object on a box of its own (`name`_MESH, `name`_MODEL) in the
// dais's stone; its id in the pack, or -1.
int32_t AddBoxObject(TKZResourcePack& pack, const char* name, const TEVector3& low, const TEVector3& high) {
  // The same strings name the resources when they are added and when they are linked, so the links
  // resolve only while both uses agree.
  const std::string mesh = std::string(name) + "_MESH", model = std::string(name) + "_MODEL";
  TERef meshHeld = NewRootBoxMesh(low, high);
  TERef modelHeld =
      NewRootBoxModel(meshHeld, Own(mesh.c_str()), PackResourceName(kMaterialPackNumber, "DAIS_MATERIAL"));
  // A failed mesh stops here before the model is added; nothing is undone, as the caller gives up
  // the whole pack.
  if (AddToPackLibrary(pack, meshHeld, mesh.c_str()) < 0 || AddToPackLibrary(pack, modelHeld, model.c_str()) < 0)
    return -1;
  TERef held;
  held.Adopt(new TCustomOR);
  auto* object = held.As<TCustomOR>();
  object->modelLink.SetTargetByName(Own(model.c_str()).c_str());
  object->footprint.mode = kNoFootprint;
  object->dataVersion = TCustomOR::kDataVersion;
  return AddToPackLibrary(pack, held, name);
}

// Ids of the three resources in the pack; -1 stands for not made, and WritePack checks for it
// before saving.
struct MoverIds {
  int32_t wing = -1, platform = -1, marker = -1;
};

// The quest's minimap marker (the treasure's diamond, not sticky, under the
// fog) and the marker object that names it.
int32_t AddQuestMarker(TKZResourcePack& pack) {
  TERef made;
  made.Adopt(new TMinimapMarkerR);
  auto* marker = made.As<TMinimapMarkerR>();
  marker->SetSecondName(kQuestMarkerName);
  marker->fixedImage.SetTargetByName(("[MINIMAP]TX\\" + std::to_string(kTreasureIconTexture)).c_str());
  marker->rotateWithEntity = 0;
  marker->sticky = 0;
  marker->aboveFog = 0;
  marker->scale = 1.0f;
  // The marker goes in first because the object below carries its id as well as its name.
  const int32_t markerId = AddToPackLibrary(pack, made, "QUEST_MARKER");
  if (markerId < 0) return -1;
  TERef held;
  held.Adopt(new TMarkerObjectR);
  auto* object = held.As<TMarkerObjectR>();
  object->dataVersion = TCustomOR::kDataVersion;
  object->global.minimapMarker.SetResourceId(markerId);
  object->global.minimapMarker.SetTargetName(Own("QUEST_MARKER").c_str());
  return AddToPackLibrary(pack, held, "QUEST_MARKER_OBJECT");
}

int WritePack(MoverIds* ids) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kMoverPackNumber);
  pack.SetPackName("SampleMovers");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kMoverPackPath).c_str());
  // The wing hangs from its hinge at the origin.
  ids->wing = AddBoxObject(pack, "GATE_WING", {0.0f, 0.0f, -0.1f}, {kGateWingLength, kGateWingHeight, 0.1f});
  // Centred on the origin in x and z with its underside at y = 0, so its position is the middle of
  // its base; it is 2 by 2 across and 0.3 high.
  ids->platform = AddBoxObject(pack, "PLATFORM", {-1.0f, 0.0f, -1.0f}, {1.0f, 0.3f, 1.0f});
  ids->marker = AddQuestMarker(pack);
  if (ids->wing < 0 || ids->platform < 0 || ids->marker < 0) return Fail("cannot make the wing, platform and marker");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kMoverPackPath);
  return 0;
}

// movePathsOf is called only once the base layer has been read; a null from it fails with the same
// message, before anything is changed.
int PlaceMovers(const char* mapPath, const MoverIds& ids, TMovePathManager* (*movePathsOf)(TKZMap* map)) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  auto* map = held.As<TKZMap>();
  TMovePathManager* paths = base ? movePathsOf(map) : nullptr;
  if (!paths) return Fail(std::string("cannot read the map's base layer and move paths ") + mapPath);
  TERef pathHeld;
  pathHeld.Adopt(new TMovePath);
  auto* path = pathHeld.As<TMovePath>();
  path->alias = kPlatformPathAlias;
  path->circular = 1;
  for (int32_t i = 0; i < kPlatformPointCount; ++i) {
    const float x = kPlatformPoints[i][0], z = kPlatformPoints[i][1];
    // kPlatformPoints holds just x and z, so each point's height is taken from the terrain there.
    path->AddPoint({x, ReliefHeight(x, z), z}, kPlatformPointAliases[i]);
  }
  paths->Add(path);
  PlaceGroundObject<TCustomOE>(*map, base, kGateWingId, ids.wing, kGateWingPosition, kGateWingAlias);
  // The platform starts on the first point of its own path.
  PlaceGroundObject<TCustomOE>(*map, base, kPlatformId, ids.platform, kPlatformPoints[0], kPlatformAlias);
  PlaceGroundObject<TMarkerObjectE>(*map, base, kQuestMarkerId, ids.marker, kQuestMarkerPosition, kQuestMarkerAlias);
  if (!SaveMapWithPack(map, mapPath, kMoverPackNumber, "SampleMovers", kMoverPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

// Stops at the first step that fails, so without a written pack the map is not touched.
int WriteSampleMovers(const char* mapPath, TMovePathManager* (*movePathsOf)(TKZMap* map)) {
  MoverIds ids;
  if (int result = WritePack(&ids)) return result;
  return PlaceMovers(mapPath, ids, movePathsOf);
}

}  // namespace sample
