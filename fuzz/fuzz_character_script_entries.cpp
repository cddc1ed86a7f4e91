// The character entries level scripts reach with arbitrary numbers: the
// forced stealth delay ("ForceStealthDelay", seconds) and the launched fall
// ("MakeCharacterPlummetTowards", target, angle, speed). The input is a run
// of 24-byte steps: an operation byte, three spare bytes, then five floats
// (seconds or angle, speed, target x, y, z); the clock moves by the first
// float's bits between steps. The stealth limit must never move back, and
// every value must stay clean under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "kz/Entity/KZEntity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size > (1 << 14)) return 0;
  TCharacterE character;
  constexpr size_t kStep = 24;
  for (size_t at = 0; at + kStep <= size; at += kStep) {
    const uint8_t operation = data[at];
    float values[5];
    std::memcpy(values, data + at + 4, sizeof(values));
    int32_t clockStep = 0;
    std::memcpy(&clockStep, data + at + 4, sizeof(clockStep));
    const int64_t before = character.stealthBlockedUntil;
    switch (operation % 3) {
      case 0:
        character.ForceStealthDelay(values[0]);
        if (character.stealthBlockedUntil < before) std::abort();
        break;
      case 1:
        character.PlummetTowards({values[2], values[3], values[4]}, values[0], values[1]);
        break;
      default:
        // The clock only moves forward, and stops at the end of its range.
        if (clockStep > 0) character.localTime += std::min<int64_t>(clockStep, INT64_MAX - character.localTime);
        character.CanEnterStealth();
        break;
    }
  }
  return 0;
}
