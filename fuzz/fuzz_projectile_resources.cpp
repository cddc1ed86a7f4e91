// Projectile resources over hostile bytes: the first byte picks the class
// and the byte-swapping reader (bit 7); the last twelve bytes, when there
// are that many, set the capsule's length and radius and the impact
// threshold as a pack could hold them. The resource resolves its links,
// makes its entity, which is launched and flies ten updates outside a
// world, then fades as on impact; nothing may crash, hang or leak whatever
// the sizes, thresholds and fade times read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzArchive.h"
#include "game/Items/ProjectileKinds.h"
#include "game/Items/ProjectileResources.h"

namespace {

const uint32_t kResourceIds[] = {TProjectileR::kClassId, TArrowPR::kClassId,   TLurePR::kClassId,
                                 TCorruptPR::kClassId,   TMassivePR::kClassId, TSuctionPR::kClassId};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterProjectileClassTable(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  const uint32_t classId = kResourceIds[(data[0] & 0x7F) % (sizeof kResourceIds / sizeof kResourceIds[0])];
  TERef object;
  if (CreateObjectByClassId(classId, object) != S_OK) abort();
  auto* resource = object.As<TProjectileR>();
  if (!resource) abort();
  fuzzarchive::Read(resource, data + 1, size - 1, swapping);
  // The last twelve bytes also stand for pack values of the capsule and the
  // impact threshold as found (zero, negative, NaN, huge).
  if (size >= 13) {
    float sizes[3];
    std::memcpy(sizes, data + size - 12, sizeof sizes);
    resource->colliderLength = sizes[0];
    resource->colliderRadius = sizes[1];
    resource->impactThreshold = sizes[2];
  }
  resource->ResolveLinks();
  TERef made;
  if (resource->CreateEntity(made) < 0) abort();
  auto* projectile = made.As<TProjectileE>();
  if (!projectile) abort();
  projectile->resource = resource;
  ProjectileLaunchParams params;
  InitProjectileLaunchParams(&params);
  params.velocity = {resource->launchSpeed, resource->launchSpeed * 0.5f, 1.0f};
  params.gravity = resource->gravity ? 9.81f : 0.0f;
  projectile->Launch(nullptr, params, nullptr, 1.0f, nullptr);
  int64_t now = 1;
  for (int32_t i = 0; i < 10 && projectile->phase != TProjectileE::kPhaseReset; ++i) {
    projectile->Update(now, 100000);
    now += 100000;
  }
  // The impact fade with the pack's times: it ends no earlier than it
  // starts, and its value stays within 0 to 1.
  projectile->StartFade(resource->fadeOutDelay, resource->impactFadeDuration);
  if (projectile->fadeEnd < projectile->fadeStart) abort();
  for (int64_t at : {now, now + 1000000, int64_t{1} << 62}) {
    projectile->UpdateFade(at);
    if (!(projectile->fade >= 0.0f && projectile->fade <= 1.0f)) abort();
  }
  projectile->resource = nullptr;
  resource->ReleaseLinks();
  return 0;
}
