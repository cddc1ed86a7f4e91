// Flammable objects, trees, vegetation, props and flame pillars over hostile
// bytes: the first byte picks the byte-swapping reader (bit 7) and the
// class pair (bits 0-2: flammable, tree, vegetation, suckable prop, flame
// pillar), the next two give the length of the resource's archive
// (little-endian, cut to what follows) and the entity's archive is the
// rest. Both must write and read back alike; then the entity binds, joins a
// running world, takes fire hits, fire spreads with chances and kinds from
// the data, life-tracker reports and projectile hits, and updates, and
// leaves again (or has left by its own handling) with its burn state or
// phase in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Props/FlamePillar.h"
#include "game/Objects/Props/Trees.h"
#include "kz/Entity/KZEntityManager.h"
#include "render/Models/REModelResource.h"

namespace {

struct FireWorld : fuzzworld::RunningWorld {
  FireWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
        }) {}
};

int32_t g_burning = 0;
int32_t* Burning(TKZWorld*) { return &g_burning; }

// Kind bit 0: resource (0) or entity (1); bits 1-3: the class pair.
TEObject* MakeFire(uint8_t kind) {
  const bool entity = (kind & 1) != 0;
  switch ((kind >> 1) % 5) {
    case 1:
      return entity ? static_cast<TEObject*>(new TTreeOE) : new TTreeOR;
    case 2:
      return entity ? static_cast<TEObject*>(new TVegetationOE) : new TVegetationOR;
    case 3:
      return entity ? static_cast<TEObject*>(new TSuckablePropOE) : new TSuckablePropOR;
    case 4:
      return entity ? static_cast<TEObject*>(new TFlamePillarOE) : new TFlamePillarOR;
    default:
      return entity ? static_cast<TEObject*>(new TFlammableObjectE) : new TFlammableObjectR;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FireWorld* running = new FireWorld;  // kept to the end of the process
  if (size < 3 || size > (1 << 16)) return 0;
  TFlammableObjectE::SetBurningCounter(&Burning);
  const bool swapping = (data[0] & 0x80) != 0;
  const uint8_t pair = static_cast<uint8_t>(((data[0] & 7) % 5) << 1);
  const size_t rest = size - 3;
  size_t split = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
  if (split > rest) split = rest;
  TERef resourceRef = fuzzarchive::ReadStable(&MakeFire, pair, data + 3, split, swapping);
  TERef entityRef = fuzzarchive::ReadStable(&MakeFire, pair | 1, data + 3 + split, rest - split, swapping);
  auto* resource = resourceRef.As<TObjectR>();
  auto* object = entityRef.As<TObjectE>();
  if (!resource || !object) abort();
  resource->ResolveLinks();
  TREModelResource model;
  resource->model = &model;
  if (object->BindResource(resource) < 0) abort();
  TKZTransform at;
  at.position = {20.0f, 0.0f, 20.0f};
  object->SetWorldTransform(at, true);
  TKZEntityManagerRoot& root = running->world.GetEntityManager().GetRoot();
  if (root.AddEntity(object) != 0) abort();
  TERef keep(object);
  TDamageRecord report;
  TProjectileHitRecord hit;
  int64_t time = 0;
  for (size_t i = 0; i < 16 && i < size; ++i) {
    const uint8_t byte = data[size - 1 - i];
    TENotifyMessage message;
    InitNotifyMessage(&message);
    switch (byte & 3) {
      case 0:
        message.code = TFlammableObjectE::kMessageFireHit;
        break;
      case 1:
        message.code = TFlammableObjectE::kMessageFireSpread;
        message.words[2] = static_cast<int8_t>(byte) * 2;  // negative chances too
        message.words[3] = (byte >> 2) & 7;
        message.sender = (byte & 0x20) ? object : nullptr;
        break;
      case 2:
        message.code = TLifeTrackerE::kMessageDamaged;
        report.sourceKind = byte >> 4;
        message.words[0] = reinterpret_cast<intptr_t>(&report);
        break;
      default:
        message.code = TLifeTrackerE::kMessageProjectileHit;
        message.words[0] = reinterpret_cast<intptr_t>(&hit);
        break;
    }
    if (object->IsActive()) object->Notify(&message);
    time += 100000 * (1 + (byte >> 5));
    if (object->IsActive()) object->Update(time, 100000 * (1 + (byte >> 5)));
  }
  if (auto* fire = entityRef.As<TFlammableObjectE>(); fire && (fire->burnState < 0 || fire->burnState > 2)) abort();
  if (auto* pillar = entityRef.As<TFlamePillarOE>(); pillar && (pillar->phase < 0 || pillar->phase > 4)) abort();
  if (object->IsActive()) root.RemoveEntity(object);
  object->UnbindResource();
  resource->model = nullptr;
  resource->ReleaseLinks();
  TFlammableObjectE::SetBurningCounter(nullptr);
  if (g_burning != 0) abort();  // every burning object counted out again
  return 0;
}
