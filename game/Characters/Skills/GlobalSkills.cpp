// The hurt reaction at work: what a character's fall through its threshold
// sets off, once.
#include "base/Object/EObject.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Skills/SkillFamilies.h"

void TCHurtReactionS::OnTrigger(const TSkillTriggerRecord& record) {
  (void)record;
  if (!owner || fired) return;
  fired = 1;
  TERef keep(owner);
  if (const auto* kind = resource.As<TCHurtReactionSR>()) {
    owner->multimedia.Start(&kind->multimedia, owner, 0);
    // The character set these off itself: no source.
    owner->effects.AddEffectsFromResources(&kind->effects, nullptr);
  }
  const TSkillOwnerServices& services = GetSkillOwnerServices();
  if (services.fireScriptEvent) services.fireScriptEvent(owner, kReactionScriptEvent);
}
