// The dynamic walk-plane component resource (with its embedded walk-plane
// resource and hook-up), the live component's saved layer id and the
// flat-bottom placer resource, each read from the same hostile archive
// bytes. The component then registers its plane in a world through its
// entity's grid entry, rays are cast down through it and a flat-bottom
// placement with the placer's sizes samples the ground; the plane leaves the
// world again. The hook-up's angles stay within -360..360, the plane's layer
// id is a walk-plane id while registered (an enabled component registers)
// and placer sizes set through the setters are never negative.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZFlatBottomPlacer.h"
#include "kz/Grid/KZWalkPlaneComponent.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"

namespace {

void Read(TEObject* object, const uint8_t* data, size_t size) {
  TEDataReadStream in(data, static_cast<int32_t>(size));
  TEReadStorageStream reader(&in);
  object->Serialize(&reader);
}

bool InRange(float degrees) { return degrees >= -360.0f && degrees <= 360.0f; }

// A 64 m world whose entity manager is open, made once.
TKZWorld* World() {
  static TKZWorld* world = [] {
    RegisterWalkPlaneComponentClasses();
    RegisterFlatBottomPlacerClasses();
    RegisterObjectClass<TKZDynamicWalkPlaneField>();
    RegisterObjectClass<TKZDynamicWalkPlaneFieldList>();
    RegisterObjectClass<TEVectorList2>();
    auto* w = new TKZWorld;
    w->GetNodeManagerObject().SetNodeSize(128, 128);
    w->GetNodeManagerObject().Init(16, 16);
    w->GetEntityManager().Open(w);
    return w;
  }();
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  TKZWorld* world = World();
  TKZDynamicWalkPlaneCR resource;
  Read(&resource, data, size);
  const TKZDynamicWalkPlaneCHookUpR& hook = resource.hookUp;
  if (!InRange(hook.rotationX) || !InRange(hook.rotationY) || !InRange(hook.rotationZ)) std::abort();
  for (int32_t i = 0; i < resource.walkPlane.fields.GetCount(); ++i)
    if (TKZDynamicWalkPlaneField* field = resource.walkPlane.fields.GetField(i)) ComputeBoundingSphere(field);
  resource.walkPlane.ComputeResourceSphere();

  TERef componentRef;
  if (resource.CreateComponent(componentRef) < 0) std::abort();
  auto* component = componentRef.As<TKZDynamicWalkPlaneCE>();
  Read(component, data, size);
  component->BindResource(&resource);

  TERef entityRef;
  entityRef.Adopt(new TKZLocalEntity);
  auto* entity = entityRef.As<TKZLocalEntity>();
  entity->manager = &world->GetEntityManager();
  entity->worldTransform = {{32.0f, 4.0f, 32.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  entity->AddComponent(component);
  entity->AddToGrid(&world->GetNodeManagerObject());
  // A component the data disables stays out of the grid.
  if (component->IsRegistered() != component->IsEnabled()) std::abort();
  if (component->IsRegistered() && component->GetPlane().layerId < TKZNodeManager::kFirstWalkPlaneLayer) std::abort();
  entity->SetWorldTransform({{31.0f, 5.0f, 33.0f}, {0.0f, 0.38268343f, 0.0f, 0.9238795f}}, true);
  world->GetDynamicWalkPlanes().ApplyPendingPlacements();

  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  for (int32_t k = 0; k < 4; ++k) {
    TKZNodeRayQuery query;
    InitNodeRayQuery(&query, {28.0f + 2.5f * k, 40.0f, 30.0f + k}, {0.0f, -1.0f, 0.0f}, 80.0f, nullptr);
    TKZNodeRayHit hit;
    nodes.RayCastNodes(query, &hit);
  }

  TKZFlatBottomPlacerResource placer;
  Read(&placer, data, size);
  // Read sizes are kept as stored; set through the setters none is negative.
  TKZFlatBottomPlacerResource set;
  set.SetWidth(placer.width);
  set.SetHeight(placer.height);
  set.SetMaxHeightChange(placer.maxHeightChange);
  if (!(set.width >= 0.0f && set.height >= 0.0f && set.maxHeightChange >= 0.0f)) std::abort();
  TKZPlacementContext context;
  InitPlacementContext(&context, world);
  TKZPlacementRequest request;
  InitPlacementRequest(&request);
  request.position = {32.0f, 5.0f, 32.0f};
  if (!Vector3IsNotFinite(placer.forward)) request.forward = placer.forward;
  // Sizes beyond the world are sampled as the world's size.
  request.width = std::isfinite(placer.width) && placer.width < 64.0f ? placer.width : 64.0f;
  request.height = std::isfinite(placer.height) && placer.height < 64.0f ? placer.height : 64.0f;
  request.maxHeightChange = std::isfinite(placer.maxHeightChange) && placer.maxHeightChange < 100.0f
                                ? placer.maxHeightChange
                                : 100.0f;
  request.deepestLevel = 2;
  TKZTransform placement;
  ComputeFlatBottomPlacement(&placement, context, request);
  ReleasePlacementContext(&context);

  entity->RemoveFromGrid();
  if (component->IsRegistered() || world->GetDynamicWalkPlanes().GetPlaneCount() != 0) std::abort();
  entity->RemoveComponent(component);
  entity->manager = nullptr;
  return 0;
}
