// Life force, treasure, potions, usable items, equipment pick-ups,
// explosives and flags over hostile bytes: the first byte picks the class
// (low four bits) and the byte-swapping reader (bit 7). The resource then
// resolves its links, its entity joins a running world (activation), is
// updated, lit by a chain (a finite fuse, not negative) and detonated (explosives), received (the collected kinds),
// and leaves; nothing may crash or leak whatever the fields read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Items/ItemClasses.h"
#include "kz/Entity/KZEntityManager.h"
#include "render/Models/REModelResource.h"

namespace {

// One running world with a plain map for every input.
struct FuzzWorld : fuzzworld::RunningWorld {
  FuzzWorld()
      : RunningWorld([] {
          RegisterItemClassTable();
          RegisterObjectClasses();
        }) {}
};

TERef Make(uint32_t classId) {
  TERef object;
  if (CreateObjectByClassId(classId, object) != S_OK) abort();
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzWorld* running = new FuzzWorld;  // kept to the end of the process
  static const uint32_t kClasses[] = {TLifeForceIR::kClassId, TTreasureIR::kClassId,  TPotionIR::kClassId,
                                      TUseIR::kClassId,       TBeerIR::kClassId,      TFoodIR::kClassId,
                                      TEquipmentPickupIR::kClassId, TExplosiveIR::kClassId, TFlagIR::kClassId};
  if (size < 1 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  const uint32_t classId = kClasses[(data[0] & 0x0F) % (sizeof kClasses / sizeof kClasses[0])];
  TERef object = Make(classId);
  auto* resource = object.As<TItemR>();
  fuzzarchive::Read(resource, data + 1, size - 1, swapping);
  resource->ResolveLinks();
  TREModelResource model;
  resource->model = &model;
  TERef entity;
  if (resource->SpawnEntity(entity) != 0) abort();
  auto* item = entity.As<TItemE>();
  TKZEntityManagerRoot& root = running->world.GetEntityManager().GetRoot();
  if (root.AddEntity(item) != 0) abort();
  for (int64_t t = 1; t <= 3; ++t) item->Update(t * 100000, 100000);
  if (item->IsKindOf(TExplosiveIE::kClassId)) {
    auto* bomb = static_cast<TExplosiveIE*>(item);
    LightFuse(bomb, TFuseLighting::kChain, nullptr);
    if (!(bomb->remaining >= 0.0f) || !std::isfinite(bomb->remaining)) abort();
    bomb->UpdateFootprintShape();
    TKZNodeList nodes;
    bomb->GetFootprintNodes(&nodes, nullptr);
    Detonate(bomb);
  }
  ReceiveLifeForce(item, nullptr);
  ReceivePotion(item, nullptr);
  ReceiveEquipment(nullptr, item);
  OnTreasureReceive(nullptr, item);
  if (item->IsActive()) root.RemoveEntity(item);
  resource->model = nullptr;
  entity.ReleaseRef();
  resource->ReleaseLinks();
  return 0;
}
