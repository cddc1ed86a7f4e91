// The character's script skill request: a script skill behaviour, made
// through the behaviour services, for every matching skill.
#include <strings.h>

#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/ScriptedSkill.h"

void TCharacterE::StartScriptSkill(const char* scriptName, int32_t key) {
  if (!scriptName) return;
  const TBehaviorServices& services = GetBehaviorServices();
  for (const TERef& entry : skills) {
    const auto* skill = dynamic_cast<const TCScriptedSkill*>(entry.Get());
    if (!skill || skill->key != key || strcasecmp(skill->scriptName.GetCharacters(), scriptName) != 0)
      continue;
    TERef made;
    MakeBehaviorById(kScriptSkillBehaviorClassId, made);
    auto* behavior = made.As<TCBehavior>();
    if (!behavior || !behavior->IsKindOf(kScriptSkillBehaviorClassId) || !services.bindScriptSkill) continue;
    services.bindScriptSkill(behavior, entry.Get());
    if (behavior->CanRunOn(this))
      behaviorManager.QueueBehaviorWithPriority(behavior,
                                                TCBehaviorQueueRequest{kScriptSkillPriority, kScriptSkillTimeToLive});
  }
}
