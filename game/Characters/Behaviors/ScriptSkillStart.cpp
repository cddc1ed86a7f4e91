// The character's script skill request: a script skill behaviour, made
// through the behaviour services, for every matching skill.
#include <strings.h>

#include <vector>

#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/ScriptedSkill.h"

namespace {

// A script skill behaviour for every skill of the list whose resource the
// test accepts, bound to the skill its id names (the later of two with one
// id), queued with {88, 500000} when it can run on the character.
template <class Accepts>
void QueueScriptSkills(TCharacterE* character, const TCSkillList& skills, Accepts accepts) {
  const TBehaviorServices& services = GetBehaviorServices();
  for (int32_t index = 0; index < skills.GetCount(); ++index) {
    const TCSkill* skill = skills.GetSkill(index);
    const TCSkillResource* own = skill ? skill->GetResource() : nullptr;
    if (!own || !accepts(*own)) continue;
    TCSkill* bound = FindSkillById(skills, skill->skillId);
    if (!bound) continue;
    TERef made;
    MakeBehaviorById(kScriptSkillBehaviorClassId, made);
    auto* behavior = made.As<TCBehavior>();
    if (!behavior || !behavior->IsKindOf(kScriptSkillBehaviorClassId) || !services.bindScriptSkill) continue;
    services.bindScriptSkill(behavior, bound);
    if (behavior->CanRunOn(character))
      character->behaviorManager.QueueBehaviorWithPriority(
          behavior, TCBehaviorQueueRequest{kScriptSkillPriority, kScriptSkillTimeToLive});
  }
}

}  // namespace

// Every skill whose resource's script name (any case) and script index match.
void TCharacterE::StartScriptSkill(const char* scriptName, int32_t key) {
  if (!scriptName) return;
  QueueScriptSkills(this, skillManager.list, [&](const TCSkillResource& own) {
    return own.scriptIndex == key && strcasecmp(own.scriptName.GetCharacters(), scriptName) == 0;
  });
}

// Every skill whose resource's "Name" (any case) and script index match.
void TCharacterE::UseSkillByName(const char* skillName, int32_t key) {
  if (!skillName) return;
  QueueScriptSkills(this, skillManager.list, [&](const TCSkillResource& own) {
    return own.scriptIndex == key && strcasecmp(own.name.GetCharacters(), skillName) == 0;
  });
}
