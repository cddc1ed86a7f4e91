// Each record a character resource embeds, read alone over hostile bytes:
// the first byte chooses the record (and bit 7 the byte-swapping reader);
// whatever was read writes and reads back to the same bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

namespace {

constexpr uint8_t kKinds = 16;

TEObject* MakeRecord(uint8_t kind) {
  switch (kind % kKinds) {
    case 0:
      return new TCSlipperyDetachInfo;
    case 1:
      return new TCMultiPlayerStats;
    case 2:
      return new TBossCharacterResource;
    case 3:
      return new TCEffectDefenses;
    case 4:
      return new TCPerceptionR;
    case 5:
      return new TCDetectionR;
    case 6:
      return new TDamageValues;
    case 7:
      return new TCFootprintR;
    case 8:
      return new TCColliderR;
    case 9:
      return new TLookAtConfiguration;
    case 10:
      return new TDeformationConstraints;
    case 11:
      return new TCAppearance;
    case 12:
      return new TCAppearanceManager;
    case 13:
      return new TCParticleDropSettingsList;
    case 14:
      return new TMorphInfo;
    default:
      return new TCBehaviorResourceManager;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  fuzzarchive::ReadStable(&MakeRecord, data[0] & 0x7f, data + 1, size - 1, (data[0] & 0x80) != 0);
  return 0;
}
