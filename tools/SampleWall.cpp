#include "tools/SampleWall.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/Physics/FragmentList.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "render/Models/REModelFrameSet.h"
#include "render/Models/REModelResource.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelComponent.h"
#include "render/Resources/REMeshResource.h"
#include "testsupport/SampleEffects.h"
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
// model of it named `name`_MESH and `name`_MODEL; with `collider`, the box
// is the model's collider too (`name`_COLLIDER), which blows, picks and the
// footprint meet.
int AddBox(TKZResourcePack& pack, const std::string& name, const TEVector3& low, const TEVector3& high,
           bool collider = false) {
  TERef mesh = NewRootBoxMesh(low, high);
  TERef model = NewRootBoxModel(mesh, Own(name + "_MESH"), PackResourceName(kMaterialPackNumber, "BLOCKER_MATERIAL"));
  if (collider) {
    TERef boxes;
    boxes.Adopt(new TREColliderResource);
    boxes.As<TREColliderResource>()->SetBoxes(&model.As<TREModelResource>()->box, 1);
    if (AddToPackLibrary(pack, boxes, (name + "_COLLIDER").c_str()) < 0)
      return Fail("cannot make the collider " + name);
    model.As<TREModelResource>()->collider.SetTargetByName(Own(name + "_COLLIDER").c_str());
  }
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

// The crate debris a breakable piece bursts into: six boards of a broken
// crate, one model component each (every component with geometry is a
// piece of debris).
constexpr Box kDebrisBoards[kWallDebrisBoardCount] = {
    {"Board01", {-0.30f, 0.00f, -0.25f}, {0.30f, 0.06f, -0.13f}},
    {"Board02", {-0.30f, 0.00f, 0.13f}, {0.30f, 0.06f, 0.25f}},
    {"Board03", {-0.25f, 0.10f, -0.30f}, {-0.13f, 0.16f, 0.30f}},
    {"Board04", {0.13f, 0.10f, -0.30f}, {0.25f, 0.16f, 0.30f}},
    {"Board05", {-0.28f, 0.20f, -0.05f}, {0.28f, 0.26f, 0.05f}},
    {"Board06", {-0.05f, 0.30f, -0.28f}, {0.05f, 0.36f, 0.28f}}};

// The boards' meshes and the model holding them all, as CRATE_DEBRIS_MODEL.
int AddCrateDebris(TKZResourcePack& pack) {
  std::vector<TERef> meshes;
  for (const Box& board : kDebrisBoards) {
    meshes.push_back(NewRootBoxMesh(board.low, board.high));
    if (AddToPackLibrary(pack, meshes.back(), (std::string(board.name) + "_MESH").c_str()) < 0)
      return Fail(std::string("cannot make the debris board ") + board.name);
  }
  const std::string material = PackResourceName(kMaterialPackNumber, "BLOCKER_MATERIAL");
  TERef held = NewRootBoxModel(meshes[0], Own(std::string(kDebrisBoards[0].name) + "_MESH"), material);
  auto* model = held.As<TREModelResource>();
  if (!model) return Fail("cannot make the crate debris");
  TEVector3 low = kDebrisBoards[0].low, high = kDebrisBoards[0].high;
  for (int32_t i = 1; i < kWallDebrisBoardCount; ++i) {
    AddMeshComponent(model, *meshes[i].As<TREMeshResource>(), Own(std::string(kDebrisBoards[i].name) + "_MESH"),
                     material);
    low = {std::min(low.x, kDebrisBoards[i].low.x), std::min(low.y, kDebrisBoards[i].low.y),
           std::min(low.z, kDebrisBoards[i].low.z)};
    high = {std::max(high.x, kDebrisBoards[i].high.x), std::max(high.y, kDebrisBoards[i].high.y),
            std::max(high.z, kDebrisBoards[i].high.z)};
  }
  model->box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                {(high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f, (high.z - low.z) * 0.5f},
                {(high.x + low.x) * 0.5f, (high.y + low.y) * 0.5f, (high.z + low.z) * 0.5f}};
  if (AddToPackLibrary(pack, held, "CRATE_DEBRIS_MODEL") < 0) return Fail("cannot add the crate debris");
  return 0;
}

// What a breakable piece does when its life runs out: it bursts into the
// crate debris, short-lived, with the effects pack's dust burst and its
// impact sounds at its centre.
void SetBreakableBurst(TBreakableSimPhysicsParticleR& breakable) {
  TPhysicsParticleExplosionInfo& burst = breakable.destroyExplosion;
  burst.model.SetTargetByName(Own("CRATE_DEBRIS_MODEL").c_str());
  burst.minSpeed = 2.0f;
  burst.maxSpeed = 4.0f;
  burst.minSpin = 2.0f;
  burst.maxSpin = 6.0f;
  burst.solidLifetime = kWallDebrisSolidLifetime;
  burst.fadeTime = kWallDebrisFadeTime;
  breakable.destroyEffect.effect.SetResourceId(kEffectsId);
  breakable.destroyEffect.effect.SetTargetName(PackResourceName(kEffectPackNumber, kEffectsName).c_str());
  breakable.destroyEffect.index = kDustIndex;
  breakable.destroySound.settings.SetResourceId(SoundEventListId(kImpactEventsIndex));
  breakable.destroySound.settings.SetTargetName(
      PackResourceName(kEffectPackNumber, kSoundEventNames[kImpactEventsIndex]).c_str());
}

// The fragment list: every piece linked to its neighbours, the first and
// the third becoming breakable.
TERef NewFragments() {
  TERef held;
  held.Adopt(new TFragmentListInfoResource);
  TFragmentListInfo& info = held.As<TFragmentListInfoResource>()->info;
  // A pack's library carries no folder: the name is the game folder's.
  info.objFileName = kWallCollisionFile;
  info.breakableResource.life.maximumLife = kWallBreakableLife;
  SetBreakableBurst(info.breakableResource);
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
  // The pieces meet blows through their boxes: a resting breakable one can
  // be struck down.
  for (const Box& box : kPieces)
    if (int result = AddBox(pack, box.name, box.low, box.high, true)) return result;
  for (const Box* box : {&kWhole, &kFooting})
    if (int result = AddBox(pack, box->name, box->low, box->high)) return result;
  if (int result = AddCrateDebris(pack)) return result;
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
