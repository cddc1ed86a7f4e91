#include "tools/SampleWall.h"

#include <cstdio>
#include <string>

#include "game/Physics/FragmentList.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleMaterials.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCollision.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample wall: %s\n", message.c_str());
  return 1;
}

std::string Own(const std::string& name) { return PackResourceName(kWallPackNumber, name.c_str()); }

// A box from `low` to `high` in the blocker's material as a mesh and a
// model of it named `name`_MESH and `name`_MODEL.
int AddBox(TKZResourcePack& pack, const std::string& name, const TEVector3& low, const TEVector3& high) {
  TERef mesh = NewRootBoxMesh(low, high);
  TERef model = NewRootBoxModel(mesh, Own(name + "_MESH"), PackResourceName(kMaterialPackNumber, "BLOCKER_MATERIAL"));
  if (AddToPackLibrary(pack, mesh, (name + "_MESH").c_str()) < 0 ||
      AddToPackLibrary(pack, model, (name + "_MODEL").c_str()) < 0)
    return Fail("cannot make the box " + name);
  return 0;
}

// The pieces as the collision file's groups lay them out (the ridge drawn
// as its bounding box), the whole wall and the footing a destroyed wall
// leaves.
struct Box {
  const char* name;
  TEVector3 low, high;
};
constexpr Box kPieces[kWallPieceCount] = {{"Piece01", {0.0f, 0.0f, -0.15f}, {1.5f, 2.0f, 0.15f}},
                                          {"Piece02", {1.5f, 0.0f, -0.15f}, {3.0f, 2.0f, 0.15f}},
                                          {"Piece03", {3.0f, 0.0f, -0.15f}, {4.0f, 2.0f, 0.15f}},
                                          {"Piece04", {0.0f, 2.0f, -0.15f}, {4.0f, 2.4f, 0.15f}}};
constexpr Box kWhole = {"WALL", {0.0f, 0.0f, -0.15f}, {kWallLength, 2.4f, 0.15f}};
constexpr Box kFooting = {"WALL_FOOTING", {0.0f, 0.0f, -0.15f}, {kWallLength, 0.05f, 0.15f}};

// The fragment list: every piece linked to its neighbours, the first and
// the third becoming breakable.
TERef NewFragments() {
  TERef held;
  held.Adopt(new TFragmentListInfoResource);
  TFragmentListInfo& info = held.As<TFragmentListInfoResource>()->info;
  // A pack's library carries no folder: the name is the game folder's.
  info.objFileName = kWallCollisionFile;
  info.breakableResource.life.maximumLife = kWallBreakableLife;
  // The pieces fly off away from a point behind the wall's middle: the wall
  // falls forwards (+z), its ridge over the blocks.
  info.blastCentreOffset = {kWallLength * 0.5f, 0.5f, -1.5f};
  for (int32_t i = 0; i < kWallPieceCount; ++i) {
    TERef piece;
    piece.Adopt(new TFragmentInfo);
    auto* fragment = piece.As<TFragmentInfo>();
    fragment->model.SetTargetByName(Own(std::string(kPieces[i].name) + "_MODEL").c_str());
    fragment->collisionMeshName = kPieces[i].name;
    fragment->linked = true;
    fragment->becomesBreakable = i == 0 || i == 2;
    fragment->minSpeed = 1.5f;
    fragment->maxSpeed = 3.0f;
    fragment->maxSpin = 1.0f;
    info.Add(piece.Get());
  }
  return held;
}

TERef NewWall() {
  TERef held;
  held.Adopt(new TPhysicsDamageOR);
  auto* wall = held.As<TPhysicsDamageOR>();
  wall->modelLink.SetTargetByName(Own(std::string(kWhole.name) + "_MODEL").c_str());
  wall->dataVersion = TCustomOR::kDataVersion;
  wall->life.maximumLife = kWallLife;
  wall->life.destroyOnDeath = 0;
  wall->stateAnimations.defaultStateIndex = 0;
  wall->stateAnimations.states[1].modelOverride.SetTargetByName(
      Own(std::string(kFooting.name) + "_MODEL").c_str());
  wall->physicsFragments.SetTargetByName(Own("WALL_FRAGMENTS").c_str());
  wall->collapseKickForce = kWallKickForce;
  return held;
}

int WritePack(int32_t* wallId) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kWallPackNumber);
  pack.SetPackName("SampleWall");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kWallPackPath).c_str());
  for (const Box& box : kPieces)
    if (int result = AddBox(pack, box.name, box.low, box.high)) return result;
  for (const Box* box : {&kWhole, &kFooting})
    if (int result = AddBox(pack, box->name, box->low, box->high)) return result;
  TERef fragments = NewFragments();
  if (AddToPackLibrary(pack, fragments, "WALL_FRAGMENTS") < 0) return Fail("cannot make the wall's fragment list");
  TERef wall = NewWall();
  *wallId = AddToPackLibrary(pack, wall, "WALL");
  if (*wallId < 0) return Fail("cannot make the wall");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kWallPackPath);
  return 0;
}

int AddWall(const char* mapPath, int32_t wallId) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  TERef wallHeld;
  wallHeld.Adopt(new TPhysicsDamageOE);
  auto* wall = wallHeld.As<TPhysicsDamageOE>();
  wall->id = kWallId;
  wall->resourceId = wallId;
  StandOnGround(*map, wall, kWallPosition[0], kWallPosition[1], 0.0f);
  wall->enabled = 1;
  base->entities.Add(wall);
  if (!SaveMapWithPack(map, mapPath, kWallPackNumber, "SampleWall", kWallPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleWall(const char* mapPath) {
  int32_t wallId = -1;
  if (int result = WritePack(&wallId)) return result;
  return AddWall(mapPath, wallId);
}

}  // namespace sample
