#include "tools/SampleBodies.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/Objects/MarkerObjects.h"
#include "game/Physics/DebrisComponents.h"
#include "game/Physics/FloatingDriver.h"
#include "game/Physics/PXObject.h"
#include "game/Physics/PhysicsClasses.h"
#include "game/Physics/PhysicsComponents.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelFrameSet.h"
#include "render/Models/REModelResource.h"
#include "render/Resources/REMeshResource.h"
#include "testsupport/SampleMaterials.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCollision.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample bodies: %s\n", message.c_str());
  return 1;
}

std::string Own(const char* name) { return PackResourceName(kBodyPackNumber, name); }

// The bodies leave the move grid as it is wherever they go.
constexpr int32_t kNoFootprint = 3;
// Collision types of the physics components: one ball about the model's
// box (its largest half extent) and the model's box itself.
constexpr int32_t kCollideAsBall = 3;
constexpr int32_t kCollideAsBox = 1;

// A custom object on a box of its own (`name`_MESH, `name`_MODEL) in the
// material, or on the model named; null when not made.
TCustomOR* NewBodyObject(TKZResourcePack& pack, TERef& held, const char* name, const TEVector3& low,
                         const TEVector3& high, const std::string& material) {
  const std::string mesh = std::string(name) + "_MESH", model = std::string(name) + "_MODEL";
  TERef meshHeld = NewRootBoxMesh(low, high);
  TERef modelHeld = NewRootBoxModel(meshHeld, Own(mesh.c_str()), material);
  if (AddToPackLibrary(pack, meshHeld, mesh.c_str()) < 0 || AddToPackLibrary(pack, modelHeld, model.c_str()) < 0)
    return nullptr;
  held.Adopt(new TCustomOR);
  auto* object = held.As<TCustomOR>();
  object->modelLink.SetTargetByName(Own(model.c_str()).c_str());
  object->footprint.mode = kNoFootprint;
  object->dataVersion = TCustomOR::kDataVersion;
  return object;
}

// A model of boxes, one component each, as `name`_MODEL (its meshes
// `name`_MESHn), boxed about them all; with `collider`, the boxes are its
// collider too (`name`_COLLIDER). False when not made.
bool AddBoxesModel(TKZResourcePack& pack, const char* name, const TEVector3* low, const TEVector3* high,
                   int32_t count, const std::string& material, bool collider) {
  std::vector<TERef> meshes;
  std::vector<TREOrientedBox> boxes;
  for (int32_t i = 0; i < count; ++i) {
    meshes.push_back(NewRootBoxMesh(low[i], high[i]));
    const std::string mesh = std::string(name) + "_MESH" + std::to_string(i);
    if (AddToPackLibrary(pack, meshes.back(), mesh.c_str()) < 0) return false;
    boxes.push_back({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                     {(high[i].x - low[i].x) * 0.5f, (high[i].y - low[i].y) * 0.5f, (high[i].z - low[i].z) * 0.5f},
                     {(high[i].x + low[i].x) * 0.5f, (high[i].y + low[i].y) * 0.5f, (high[i].z + low[i].z) * 0.5f}});
  }
  TERef held = NewRootBoxModel(meshes[0], Own((std::string(name) + "_MESH0").c_str()), material);
  auto* model = held.As<TREModelResource>();
  if (!model) return false;
  TEVector3 all[2] = {low[0], high[0]};
  for (int32_t i = 1; i < count; ++i) {
    AddMeshComponent(model, *meshes[i].As<TREMeshResource>(),
                     Own((std::string(name) + "_MESH" + std::to_string(i)).c_str()), material);
    all[0] = {std::min(all[0].x, low[i].x), std::min(all[0].y, low[i].y), std::min(all[0].z, low[i].z)};
    all[1] = {std::max(all[1].x, high[i].x), std::max(all[1].y, high[i].y), std::max(all[1].z, high[i].z)};
  }
  model->box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                {(all[1].x - all[0].x) * 0.5f, (all[1].y - all[0].y) * 0.5f, (all[1].z - all[0].z) * 0.5f},
                {(all[1].x + all[0].x) * 0.5f, (all[1].y + all[0].y) * 0.5f, (all[1].z + all[0].z) * 0.5f}};
  if (collider) {
    TERef list;
    list.Adopt(new TREColliderResource);
    list.As<TREColliderResource>()->SetBoxes(boxes.data(), count);
    const std::string colliderName = std::string(name) + "_COLLIDER";
    if (AddToPackLibrary(pack, list, colliderName.c_str()) < 0) return false;
    model->collider.SetTargetByName(Own(colliderName.c_str()).c_str());
  }
  return AddToPackLibrary(pack, held, (std::string(name) + "_MODEL").c_str()) >= 0;
}

// A custom object on the model named, leaving the move grid as it is.
TCustomOR* NewModelObject(TERef& held, const std::string& model) {
  held.Adopt(new TCustomOR);
  auto* object = held.As<TCustomOR>();
  object->modelLink.SetTargetByName(model.c_str());
  object->footprint.mode = kNoFootprint;
  object->dataVersion = TCustomOR::kDataVersion;
  return object;
}

struct BodyIds {
  int32_t crate = -1, rock = -1, target = -1, barrel = -1, slab = -1;
  int32_t weight = -1, pxObjects[kPXObjectCount] = {-1, -1}, ruin = -1, urn = -1;
};

// The PX objects, the weights, the ruin and the urn.
int WriteStillBodies(TKZResourcePack& pack, BodyIds* ids) {
  const std::string stone = PackResourceName(kMaterialPackNumber, "DAIS_MATERIAL");
  const std::string marker = PackResourceName(kCharacterPackNumber, "MARKER_MATERIAL");

  // The weight: a small block the driver boxes.
  TERef weight;
  const float w = kWeightHalfSize;
  TCustomOR* weightObject = NewBodyObject(pack, weight, "WEIGHT", {-w, 0.0f, -w}, {w, 2.0f * w, w}, stone);
  auto* weightDriver = weightObject ? AddComponent<TPhysicsDriverComponentR>(weightObject, "DRIVER") : nullptr;
  if (!weightDriver) return Fail("cannot make the weight");
  weightDriver->collisionType = kCollideAsBox;
  weightDriver->renderPresence = false;
  ids->weight = AddToPackLibrary(pack, weight, "WEIGHT");

  // The PX crate: drawn as the characters' crate, shaped by the collision
  // file's group; the PX barrel: the floating barrel's model, boxed.
  TERef pxCrate, pxBarrel;
  pxCrate.Adopt(new TPXObjectR);
  pxCrate.As<TPXObjectR>()->modelLink.SetTargetByName(PackResourceName(kCharacterPackNumber, "CRATE_MODEL").c_str());
  pxCrate.As<TPXObjectR>()->objFileName = kCrateCollisionFile;
  pxCrate.As<TPXObjectR>()->objGroups.Add("Crate", 0);
  ids->pxObjects[0] = AddToPackLibrary(pack, pxCrate, "PX_CRATE");
  pxBarrel.Adopt(new TPXObjectR);
  pxBarrel.As<TPXObjectR>()->modelLink.SetTargetByName(Own("BARREL_MODEL").c_str());
  ids->pxObjects[1] = AddToPackLibrary(pack, pxBarrel, "PX_BARREL");

  // The ruin: its blocks the collider's boxes, which its static presence
  // makes into one actor each.
  TEVector3 low[kRuinBlockCount], high[kRuinBlockCount];
  for (int32_t i = 0; i < kRuinBlockCount; ++i) {
    low[i] = {kRuinBlocks[i][0], 0.0f, -kRuinBlocks[i][3]};
    high[i] = {kRuinBlocks[i][1], kRuinBlocks[i][2], kRuinBlocks[i][3]};
  }
  if (!AddBoxesModel(pack, "RUIN", low, high, kRuinBlockCount, stone, true)) return Fail("cannot make the ruin's model");
  TERef ruin;
  auto* presence = AddComponent<TPhysicsStaticPresenceComponentR>(NewModelObject(ruin, Own("RUIN_MODEL")), "PRESENCE");
  if (!presence) return Fail("cannot make the ruin's presence");
  presence->renderPresence = false;
  ids->ruin = AddToPackLibrary(pack, ruin, "RUIN");

  // The urn and the shards it bursts into.
  TERef urnMesh = NewRootBoxMesh({-0.2f, 0.0f, -0.2f}, {0.2f, 0.6f, 0.2f});
  TERef urnModel = NewRootBoxModel(urnMesh, Own("URN_MESH"), marker);
  if (AddToPackLibrary(pack, urnMesh, "URN_MESH") < 0 || AddToPackLibrary(pack, urnModel, "URN_MODEL") < 0)
    return Fail("cannot make the urn's model");
  const TEVector3 shardLow[kUrnShardCount] = {
      {-0.2f, 0.0f, -0.2f}, {0.0f, 0.0f, -0.2f}, {-0.2f, 0.3f, 0.0f}, {0.0f, 0.3f, 0.0f}};
  const TEVector3 shardHigh[kUrnShardCount] = {
      {0.0f, 0.3f, 0.02f}, {0.2f, 0.3f, 0.02f}, {0.0f, 0.6f, 0.2f}, {0.2f, 0.6f, 0.2f}};
  if (!AddBoxesModel(pack, "URN_SHARDS", shardLow, shardHigh, kUrnShardCount, marker, false))
    return Fail("cannot make the urn's shards");
  TERef urn;
  auto* burst = AddComponent<TParticleExplosionComponentR>(NewModelObject(urn, Own("URN_MODEL")), kUrnBurst);
  if (!burst) return Fail("cannot make the urn's burst");
  burst->explosion.model.SetTargetByName(Own("URN_SHARDS_MODEL").c_str());
  burst->explosion.minSpeed = 2.0f;
  burst->explosion.maxSpeed = 4.0f;
  burst->explosion.solidLifetime = 3000000;
  ids->urn = AddToPackLibrary(pack, urn, "URN");
  if (ids->weight < 0 || ids->pxObjects[0] < 0 || ids->pxObjects[1] < 0 || ids->ruin < 0 || ids->urn < 0)
    return Fail("cannot add the still bodies to the pack");
  return 0;
}

int WritePack(BodyIds* ids) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kBodyPackNumber);
  pack.SetPackName("SampleBodies");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kBodyPackPath).c_str());
  const std::string stone = PackResourceName(kMaterialPackNumber, "DAIS_MATERIAL");
  const std::string marker = PackResourceName(kCharacterPackNumber, "MARKER_MATERIAL");
  // The placed bodies have no render-side presence: no debris of the scene
  // falls near them, and with presences the shared run's later pictures of
  // characters move.

  // The crate: the characters' crate model, boxed.
  TERef crate = NewCrateObject();
  crate.As<TCustomOR>()->footprint.mode = kNoFootprint;
  auto* crateDriver = AddComponent<TPhysicsDriverComponentR>(crate.As<TCustomOR>(), "DRIVER");
  if (!crateDriver) return Fail("cannot make the crate's driver");
  crateDriver->collisionType = kCollideAsBox;
  crateDriver->renderPresence = false;
  ids->crate = AddToPackLibrary(pack, crate, kBodyCrateResource);

  // The rock: a stone block rolling as a ball, slowed by its dampings. The
  // block is centred on its origin: the body turns about its origin, and a
  // ball about any other point would only slide.
  TERef rock;
  const float r = kKickedRockHalfSize;
  TCustomOR* rockObject = NewBodyObject(pack, rock, "ROCK", {-r, -r, -r}, {r, r, r}, stone);
  auto* rockDriver = rockObject ? AddComponent<TPhysicsDriverComponentR>(rockObject, "DRIVER") : nullptr;
  if (!rockDriver) return Fail("cannot make the rock");
  rockDriver->collisionType = kCollideAsBall;
  rockDriver->renderPresence = false;
  rockDriver->linearDamping = 0.4f;
  rockDriver->angularDamping = 0.4f;
  ids->rock = AddToPackLibrary(pack, rock, "ROCK");

  TERef target;
  target.Adopt(new TMarkerObjectR);
  target.As<TMarkerObjectR>()->dataVersion = TCustomOR::kDataVersion;
  ids->target = AddToPackLibrary(pack, target, "ROCK_TARGET");

  // The barrel: upright, floating under the surface once it reaches it.
  TERef barrel;
  TCustomOR* barrelObject = NewBodyObject(pack, barrel, "BARREL", {-0.3f, 0.0f, -0.3f}, {0.3f, 0.9f, 0.3f}, marker);
  auto* floater = barrelObject ? AddComponent<TWaterFloaterPhysicsDriverCR>(barrelObject, "FLOATER") : nullptr;
  if (!floater) return Fail("cannot make the barrel");
  floater->collisionType = kCollideAsBox;
  floater->renderPresence = false;
  floater->floatOffset = kFloatingBarrelOffset;
  // A stiff, well damped bob: it settles within a few seconds.
  floater->bob.negativeMultiplier = floater->bob.positiveMultiplier = 20.0f;
  floater->bob.drain = 3.0f;
  floater->velocityCarryOver = 0.25f;
  ids->barrel = AddToPackLibrary(pack, barrel, "BARREL");

  // The slab: kinematic, following its entity wherever it is moved.
  TERef slab;
  TCustomOR* slabObject = NewBodyObject(pack, slab, "SLAB", {-1.0f, 0.0f, -1.0f}, {1.0f, 0.3f, 1.0f}, stone);
  auto* presence = slabObject ? AddComponent<TPhysicsMovingPresenceComponentR>(slabObject, "PRESENCE") : nullptr;
  if (!presence) return Fail("cannot make the slab");
  presence->collisionType = kCollideAsBox;
  ids->slab = AddToPackLibrary(pack, slab, kBodySlabResource);

  if (ids->crate < 0 || ids->rock < 0 || ids->target < 0 || ids->barrel < 0 || ids->slab < 0)
    return Fail("cannot add the bodies to the pack");
  if (int result = WriteStillBodies(pack, ids)) return result;
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kBodyPackPath);
  return 0;
}

int PlaceBodies(const char* mapPath, const BodyIds& ids) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  auto* map = held.As<TKZMap>();
  if (!base) return Fail(std::string("cannot read the map's base layer ") + mapPath);
  const auto raise = [](TKZLocalEntity* entity, float by) {
    entity->layerTransform.position.y += by;
    entity->worldTransform = entity->layerTransform;
  };
  for (int32_t i = 0; i < kBodyCrateCount; ++i)
    raise(PlaceGroundObject<TCustomOE>(*map, base, kFirstBodyCrateId + i, ids.crate, kBodyCratePositions[i]),
          kBodyCrateDrops[i]);
  raise(PlaceGroundObject<TCustomOE>(*map, base, kKickedRockId, ids.rock, kKickedRockPosition, kKickedRockAlias),
        kKickedRockHalfSize + 0.05f);
  PlaceGroundObject<TMarkerObjectE>(*map, base, kKickedRockTargetId, ids.target, kKickedRockTargetPosition, kKickedRockTargetAlias);
  const float barrelAt[2] = {kFloatingBarrelPosition[0], kFloatingBarrelPosition[2]};
  TCustomOE* barrel = PlaceGroundObject<TCustomOE>(*map, base, kFloatingBarrelId, ids.barrel, barrelAt);
  raise(barrel, kFloatingBarrelPosition[1] - barrel->layerTransform.position.y);
  for (int32_t i = 0; i < kPXObjectCount; ++i) {
    raise(PlaceGroundObject<TPXObjectE>(*map, base, kFirstPXObjectId + i, ids.pxObjects[i], kPXObjectPositions[i]),
          kPXObjectLift);
    raise(PlaceGroundObject<TCustomOE>(*map, base, kFirstPXWeightId + i, ids.weight, kPXObjectPositions[i]),
          kPXObjectLift + kPXObjectHeights[i] + kWeightDrop);
  }
  PlaceGroundObject<TCustomOE>(*map, base, kRuinId, ids.ruin, kRuinPosition);
  const float onRuin[2] = {kRuinPosition[0] + 0.5f * (kRuinBlocks[0][0] + kRuinBlocks[0][1]), kRuinPosition[1]};
  raise(PlaceGroundObject<TCustomOE>(*map, base, kRuinWeightId, ids.weight, onRuin), kRuinBlocks[0][2] + kWeightDrop);
  PlaceGroundObject<TCustomOE>(*map, base, kUrnId, ids.urn, kUrnPosition, kUrnAlias);
  if (!SaveMapWithPack(map, mapPath, kBodyPackNumber, "SampleBodies", kBodyPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleBodies(const char* mapPath) {
  RegisterPhysicsModuleClasses();
  BodyIds ids;
  if (int result = WritePack(&ids)) return result;
  return PlaceBodies(mapPath, ids);
}

}  // namespace sample
