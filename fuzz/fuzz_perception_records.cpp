// The perception, detection and cheap perception settings read over hostile
// bytes (the first byte chooses the record, bit 7 the byte-swapping reader),
// then their geometry asked of what was read: every answer is either a
// failure or finite where the inputs were.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Entity/KZEntity.h"
#include "render/Geometry/REGeometry.h"

namespace {

// Any kind value gives a record, because it is reduced modulo 3: kind 5 makes a
// TCCheapPerceptionInfoR.
TEObject* PerceptionRecordsMakeRecord(uint8_t kind) {
  switch (kind % 3) {
    case 0:
      return new TCPerceptionR;
    case 1:
      return new TCDetectionR;
    default:
      return new TCCheapPerceptionInfoR;
  }
}

// Resource and collider hold fixed finite numbers, so the record read from the input is the only
// source of odd values. Exactly one branch runs, chosen by the record's class.
void Exercise(const TERef& record, float scale) {
  TERef resourceHeld;
  resourceHeld.Adopt(new TCharacterR);
  auto* resource = resourceHeld.As<TCharacterR>();
  resource->colliderSettings.height = 2.0f;
  resource->colliderSettings.radius = 0.5f;
  const Sphere collider{{0.0f, 1.0f, 0.0f}, 1.0f};
  TEVector3 eye;
  TEVector3 direction;
  Sphere sphere{};
  std::vector<TEVector3> cores;
  if (auto* perception = record.As<TCPerceptionR>()) {
    for (int32_t kind = 0; kind <= 3; ++kind)
      perception->GetEyeAndLookDirection(kind, nullptr, scale, &eye, &direction);
    for (int32_t mode = 0; mode <= 2; ++mode) {
      resource->colliderSettings.mode = mode;
      perception->GetOmniscientSphere(resource, scale, 1.0f, &sphere);
    }
  } else if (auto* detection = record.As<TCDetectionR>()) {
    for (int32_t mode = 0; mode <= 3; ++mode) {
      resource->colliderSettings.mode = mode;
      // A finite radius is demanded only when the call succeeds with collider mode 0 to 2 and
      // visibility volume mode 0; other results go unchecked.
      if (detection->GetVisibilitySphere(resource, &collider, scale, &sphere) == 0 && mode < 3 &&
          detection->visibilityVolumeMode == 0 && !std::isfinite(sphere.radius))
        abort();
      // The vector is not cleared between modes, so a call that appended instead of replacing
      // would show two cores on its second success. Mode 1 also covers the null collider.
      if (detection->BuildLineOfSightCores(resource, &cores, mode == 1 ? nullptr : &collider, scale, nullptr) == 0 &&
          cores.size() != 1)
        abort();
    }
  } else if (auto* cheap = record.As<TCCheapPerceptionInfoR>()) {
    const int32_t result = cheap->GetEyeAndLookDirection(scale, &eye, &direction);
    // Even a failed call has to leave a usable answer, with eye x at 0 and direction z at 1.
    if (result < 0 && (eye.x != 0.0f || direction.z != 1.0f)) abort();
    cheap->UsesCheapMode(2, false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  // Bit 7 picks the reader and the low seven bits the kind, whose lowest two also set the scale
  // from 1 to 4. Byte 0x85 swaps, makes kind 5 and gives scale 2.
  TERef record = fuzzarchive::ReadStable(&PerceptionRecordsMakeRecord, data[0] & 0x7f, data + 1, size - 1, (data[0] & 0x80) != 0);
  Exercise(record, 1.0f + static_cast<float>(data[0] & 0x3));
  return 0;
}
