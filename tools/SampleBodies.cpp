#include "tools/SampleBodies.h"

#include <cstdio>
#include <string>

#include "game/Objects/MarkerObjects.h"
#include "game/Physics/FloatingDriver.h"
#include "game/Physics/PhysicsClasses.h"
#include "game/Physics/PhysicsComponents.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleMaterials.h"
#include "tools/SampleCharacters.h"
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

struct BodyIds {
  int32_t crate = -1, rock = -1, target = -1, barrel = -1, slab = -1;
};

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
