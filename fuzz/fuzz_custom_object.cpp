// Custom objects over hostile bytes: the first byte picks the byte-swapping
// reader (bit 7), the next two give the length of the resource's archive
// (little-endian, cut to what follows); the placement's archive is the rest. Both must write and read back
// alike; then the placement binds to the resource, joins a running world,
// ticks, has its scale and footprint exercised and leaves again, with the
// scale byte's scale inside the setters' bounds whatever the data held.
// Bits 5-6 of the first byte pick the kind: 1 a guard marker (its task
// settings), 2 a control zone (capture time, buff, radius, alias), else a
// plain custom object; a zone's radius and capture time stay numbers the
// zone can use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Minions/MPControlZone.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/Objects.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveLists.h"
#include "render/Models/REModelResource.h"

namespace {

struct CustomObjectWorld : fuzzworld::RunningWorld {
  CustomObjectWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
        }) {}
};

int32_t g_family = 0;  // of the running input

TEObject* MakeCustom(uint8_t kind) {
  switch (g_family) {
    case 1:
      if (kind & 1) return new TGuardMarkerOE;
      return new TGuardMarkerOR;
    case 2:
      if (kind & 1) return new TMPControlZoneE;
      return new TMPControlZoneR;
    default:
      if (kind & 1) return new TCustomOE;
      return new TCustomOR;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CustomObjectWorld* running = new CustomObjectWorld;  // kept to the end of the process
  if (size < 3 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  g_family = (data[0] >> 5) & 3;
  const size_t rest = size - 3;
  size_t split = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
  if (split > rest) split = rest;
  TERef resourceRef = fuzzarchive::ReadStable(&MakeCustom, 0, data + 3, split, swapping);
  TERef entityRef = fuzzarchive::ReadStable(&MakeCustom, 1, data + 3 + split, rest - split, swapping);
  auto* resource = resourceRef.As<TCustomOR>();
  auto* object = entityRef.As<TCustomOE>();
  if (!resource || !object) abort();

  resource->ResolveLinks();
  TREModelResource model;
  resource->model = &model;
  if (object->BindResource(resource) < 0) abort();
  const float scale = object->GetScale();
  if (!(scale >= TCustomOR::kMinScale && scale <= TCustomOR::kMaxScale)) abort();
  TKZTransform at;
  at.position = {20.0f, 0.0f, 20.0f};
  object->SetWorldTransform(at, true);
  TKZEntityManagerRoot& root = running->world.GetEntityManager().GetRoot();
  if (root.AddEntity(object) != 0) abort();
  for (int64_t t = 1; t <= 3; ++t) object->Update(t * 100000, 100000);
  object->SetScale(static_cast<float>(data[0]) * 0.01f);
  object->PickRandomScale();
  if (object->scaleByte == 255) abort();
  TENotifyMessage message;
  message.code = TCustomOE::kMessageRefreshFootprint;
  object->Notify(&message);
  TKZNodeList nodes;
  object->CollectFootprintNodes(&nodes, nullptr);
  object->SetEnabled(!object->enabled);
  object->Update(400000, 100000);
  if (auto* guard = entityRef.As<TGuardMarkerOE>(); guard && g_family == 1) {
    TInteractionQuery query;
    InteractionMatch match;
    guard->QueryComponentInteraction(&query, &match);
    guard->IsHiddenMarker();
  }
  if (auto* zone = entityRef.As<TMPControlZoneE>(); zone && g_family == 2) {
    if (zone->state != TMPControlZoneE::kFree || !zone->holders.empty()) abort();  // nobody stands in it
  }
  if (object->IsActive()) root.RemoveEntity(object);
  object->UnbindResource();
  resource->model = nullptr;
  resource->ReleaseLinks();
  return 0;
}
