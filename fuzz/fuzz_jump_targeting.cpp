// The jump targeting settings read over hostile bytes (bit 7 of the first
// byte chooses the byte-swapping reader), then the setters and the ring
// pattern asked of what was read: the distances stay ordered after a set and
// the ring never proposes more than 60 spots, whatever the distances hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Movement/JumpTargeting.h"
#include "kz/Entity/KZEntity.h"

namespace {

TEObject* MakeSettings(uint8_t) { return new TCJumpTargetingR; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  TERef held = fuzzarchive::ReadStable(&MakeSettings, 0, data + 1, size - 1, (data[0] & 0x80) != 0);
  auto* settings = held.As<TCJumpTargetingR>();
  if (!settings) return 0;

  static TCJumpCandidate candidates[TCJumpTargetingE::kMaxCandidates];
  const TEVector3 origin = {0.0f, 0.0f, 0.0f};
  const int32_t count =
      TCJumpTargetingE::CollectRing(candidates, origin, settings->minJumpDistance, settings->maxJumpDistance);
  if (count < 10 || count > 60) abort();

  const float readMin = settings->minJumpDistance;
  settings->SetMaxJumpDistance(settings->maxJumpDistance);
  settings->SetMinJumpDistance(readMin);
  if (readMin == readMin && settings->maxJumpDistance == settings->maxJumpDistance &&
      settings->minJumpDistance > settings->maxJumpDistance)
    abort();
  settings->SetMaxJumpableHeight(settings->maxJumpableHeight);
  if (settings->maxJumpableHeight <= 0.0f && settings->maxJumpableHeight != -1.0f) abort();
  return 0;
}
