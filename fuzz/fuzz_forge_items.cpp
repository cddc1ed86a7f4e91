// Weapons, armour, helmets, shields, forge items and their strike settings
// over hostile bytes: the first byte picks the class (low five bits) and the
// byte-swapping reader (bit 7). Each is read, written and read back stable
// (the legendary helmet's two entries under one id among them), then a
// resource resolves its links, answers every attack type, binds an entity
// that takes a hit and an area strike outside a world, and releases them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Items/ItemClasses.h"
#include "render/Models/REModelResource.h"

namespace {

const uint32_t kForgeItemsClassIds[] = {
    TWeaponIR::kClassId,         TStrikeIR::kClassId,          TRangedIR::kClassId,
    TSwordIR::kClassId,          TBowIR::kClassId,             TDaggerIR::kClassId,
    TForgeSwordDoubleIR::kClassId, TForgeAxeDoubleIR::kClassId, TForgeBludgeonDoubleIR::kClassId,
    TArmorIR::kClassId,          THelmetIR::kClassId,          TShieldIR::kClassId,
    TForgeHelmetIR::kClassId,    TForgeLegendaryHelmetIR::kClassId, TForgeArmorIR::kClassId,
    TStrikeSettings::kClassId,   TStrikeAreaSettings::kClassId,
};
constexpr size_t kForgeItemsClassCount = sizeof kForgeItemsClassIds / sizeof kForgeItemsClassIds[0];

TEObject* ForgeItemsMake(uint8_t kind) {
  TERef made;
  if (CreateObjectByClassId(kForgeItemsClassIds[kind], made) != S_OK) abort();
  TEObject* object = made.Get();
  object->AddRef();
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterItemClassTable(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  const uint8_t kind = static_cast<uint8_t>((data[0] & 0x1F) % kForgeItemsClassCount);
  TERef object = fuzzarchive::ReadStable(&ForgeItemsMake, kind, data + 1, size - 1, swapping);
  if (!object->IsKindOf(TItemR::kClassId)) return 0;
  auto* resource = object.As<TItemR>();
  resource->ResolveLinks();
  if (resource->IsKindOf(TWeaponIR::kClassId)) {
    auto* weapon = static_cast<TWeaponIR*>(resource);
    for (int32_t type = -1; type <= 20; ++type) {
      weapon->GetStrikeSettings(type);
      if (weapon->GetStrikeAreaSettings(type) && type != 4 && type != 16) abort();
    }
  }
  TREModelResource model;
  resource->model = &model;
  TERef entity;
  if (resource->SpawnEntity(entity) != 0) abort();
  if (auto* weapon = entity.As<TWeaponIE>()) {
    TERef victim;
    victim.Adopt(new TCharacterE);
    weapon->carrier = victim.As<TKZEntity>();
    for (int32_t type : {2, 4, 16, 17}) {
      weapon->OnStrikeHit(victim.As<TKZEntity>(), type, 1.0f);
      weapon->OnAreaStrike(type);
    }
    weapon->carrier = nullptr;
  }
  resource->model = nullptr;
  entity.ReleaseRef();
  resource->ReleaseLinks();
  return 0;
}
