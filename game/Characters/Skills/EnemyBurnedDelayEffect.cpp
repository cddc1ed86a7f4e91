#include "game/Characters/Skills/EnemyBurnedDelayEffect.h"

#include <cstdint>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

namespace {

// Whole seconds of the delay from the settings of the leader's pack; the
// setting's default without a pack.
int32_t DelayCount(TCharacterE* leader) {
  TCharacterR* resource = leader->GetCharacterResource();
  auto* manager = resource ? dynamic_cast<TResourceManager*>(resource->GetResourceManager()) : nullptr;
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  // Made once for the process: the simulation thread's heap is gone before
  // the statics are destroyed at exit.
  static const TBehaviorRS& kDefaults = *new TBehaviorRS;
  const float seconds = (pack ? pack->GetBehaviorSettings() : kDefaults).enemyBurnedStatusDelay;
  // Truncated; a value beyond the integers saturates (NaN counts 0).
  if (!(seconds == seconds)) return 0;
  if (seconds >= 2147483647.0f) return INT32_MAX;
  if (seconds <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(seconds);
}

}  // namespace

void TCEnemyBurnedDelayEffect::OnStarted() {
  if (owner) owner->effects.EndEffectsOfClass(TCEnemyBurnedEffect::kClassId);
}

bool StartEnemyBurnedDelay(TCharacterE* leader) {
  const TCEffect* mark = leader ? leader->effects.FindExact(TCEnemyBurnedEffect::kClassId) : nullptr;
  if (!mark || mark->ended) return false;
  TERef made;
  TECreateObject<TCEnemyBurnedDelayEffect>(made);
  auto* delay = made.As<TCEnemyBurnedDelayEffect>();
  if (!delay) return false;
  TCEffectSetup setup;
  setup.count = DelayCount(leader);
  delay->Setup(setup);
  leader->effects.AddEffect(delay);
  return leader->effects.FindExact(TCEnemyBurnedDelayEffect::kClassId) == delay;
}

bool HasEnemyBurnedDelayEffect(TCharacterE* character) {
  return character && character->effects.FindExact(TCEnemyBurnedDelayEffect::kClassId) != nullptr;
}
