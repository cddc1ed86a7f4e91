// Area markers from hostile archives: byte 0 gives the marker count (1 to
// 6); then for each marker a kind byte (modulo 7: area marker,
// non-rendering marker, barrier, mount and possess barrier, two-zone and
// visibility trigger) and a length byte, and that many bytes of the marker's stored form
// (radius, pulse limit, kind, box sizes and angle, anchor, offset, pivot:
// kinds and anchors out of range, negative and huge sizes). The markers join
// a running world with four detectable walkers that the remaining bytes
// move for eight ticks; the non-rendering ones are switched on and off
// between; then everything leaves the world with every region gone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Areas/BarrierMarkers.h"
#include "game/Objects/Areas/Triggers.h"
#include "game/Objects/Objects.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

constexpr int32_t kMaxMarkers = 6;
constexpr int32_t kWalkers = 4;

struct AreaWorld : fuzzworld::RunningWorld {
  AreaWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
        }) {}
  TAreaMarkerOR areaResource;
  TNonRenderingAreaMarkerOR hiddenResource;
  TBarrierAreaMarkerOR barrierResource;
  TMountBarrierOR mountResource;
  TPossessBarrierOR possessResource;
  TTwoZoneTriggerOR twoZoneResource;
  TVisibilityTriggerOR visibilityResource;
  TOozeTriggerOR oozeResource;
};

constexpr int32_t kKinds = 8;

// The ooze without a model: the fuzz world has no model resources.
class ModellessOoze : public TOozeTriggerOE {
 public:
  bool RequiresModel() override { return false; }
};

TEObject* MakeMarker(uint8_t kind) {
  switch (kind % kKinds) {
    case 1: return new TNonRenderingAreaMarkerOE;
    case 2: return new TBarrierAreaMarkerOE;
    case 3: return new TMountBarrierOE;
    case 4: return new TPossessBarrierOE;
    case 5: return new TTwoZoneTriggerOE;
    case 6: return new TVisibilityTriggerOE;
    case 7: return new ModellessOoze;
    default: return new TAreaMarkerOE;
  }
}

TKZEntityResource* ResourceOf(AreaWorld* running, uint8_t kind) {
  switch (kind % kKinds) {
    case 1: return &running->hiddenResource;
    case 2: return &running->barrierResource;
    case 3: return &running->mountResource;
    case 4: return &running->possessResource;
    case 5: return &running->twoZoneResource;
    case 6: return &running->visibilityResource;
    case 7: return &running->oozeResource;
    default: return &running->areaResource;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AreaWorld* running = new AreaWorld;  // kept to the end of the process
  if (size < 1 || size > (1 << 14)) return 0;
  const int32_t count = data[0] % kMaxMarkers + 1;
  size_t at = 1;
  std::vector<TERef> markers;
  TKZWorld& world = running->world;
  TKZEntityManager& manager = world.GetEntityManager();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t kind = at < size ? data[at] : 0;
    size_t length = at + 1 < size ? data[at + 1] : 0;
    at = at + 2 < size ? at + 2 : size;
    if (length > size - at) length = size - at;
    TERef marker = fuzzarchive::ReadStable(&MakeMarker, kind, data + at, length, false);
    at += length;
    auto* entity = marker.As<TLocalEntity>();
    if (!entity) abort();
    entity->id = i + 1;
    if (entity->BindResource(ResourceOf(running, kind)) < 0) abort();
    if (auto* area = marker.As<TAreaMarkerOE>()) area->area.filter.SetAcceptAll();
    TKZTransform place;
    place.position = {10.0f + 6.0f * i, 0.0f, 20.0f};
    place.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    entity->SetWorldTransform(place, true);
    markers.push_back(marker);
  }
  for (TERef& marker : markers) manager.GetRoot().AddEntity(marker.As<TKZEntity>());
  std::vector<TERef> walkers;
  for (int32_t i = 0; i < kWalkers; ++i) {
    walkers.push_back(TERef());
    walkers.back().Adopt(new TLocalEntity);
    auto* walker = walkers.back().As<TLocalEntity>();
    walker->flags |= TKZEntity::kFlagRegionTreeTested;
    walker->worldTransform.position = {10.0f, 1.0f, 20.0f};
    manager.GetRoot().AddEntity(walker);
    walker->SetBoundingSphere({{10.0f, 1.0f, 20.0f}, 1.0f});
  }
  for (int64_t tick = 1; tick <= 8; ++tick) {
    for (TERef& ref : walkers) {
      const uint8_t step = at < size ? data[at++] : 0;
      auto* walker = ref.As<TLocalEntity>();
      TRESphere sphere = walker->GetEntityBoundingSphere();
      sphere.centre.x += static_cast<float>(static_cast<int8_t>(step)) * 0.25f;
      sphere.centre.y = static_cast<float>(step & 7) - 2.0f;
      walker->SetBoundingSphere(sphere);
    }
    for (TERef& marker : markers)
      if (auto* hidden = marker.As<TNonRenderingAreaMarkerOE>()) SetNonRenderingMarkerEnabled(hidden, tick & 1);
    manager.TickManager(tick);
  }
  for (TERef& ref : walkers) manager.GetRoot().RemoveEntity(ref.As<TLocalEntity>());
  for (TERef& marker : markers) {
    auto* entity = marker.As<TLocalEntity>();
    if (entity->IsActive()) manager.GetRoot().RemoveEntity(entity);
    if (auto* area = marker.As<TAreaMarkerOE>()) {
      if (area->area.region.owner) abort();
      if (std::isnan(area->area.region.bounds.radius)) abort();
    }
    if (auto* barrier = marker.As<TBarrierAreaMarkerOE>(); barrier && barrier->warningRegion.owner) abort();
    if (auto* gate = marker.As<TTwoZoneTriggerOE>(); gate && gate->region.owner) abort();
    if (auto* ooze = marker.As<TOozeTriggerOE>(); ooze && ooze->region.owner) abort();
    entity->UnbindResource();
  }
  return 0;
}
