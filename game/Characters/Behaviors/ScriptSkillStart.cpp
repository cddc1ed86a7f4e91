// The character's script skill request: a script skill behaviour, made
// through the behaviour services, for every matching skill.
#include <strings.h>

#include <vector>

#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/ScriptedSkill.h"

namespace {

// A script skill behaviour for every scripted skill of the list the test
// accepts, queued with {88, 500000} when it can run on the character.
template <class Accepts>
void QueueScriptSkills(TCharacterE* character, const TCSkillList& skills, Accepts accepts) {
  const TBehaviorServices& services = GetBehaviorServices();
  for (const TERef& entry : skills) {
    const auto* skill = dynamic_cast<const TCScriptedSkill*>(entry.Get());
    if (!skill || !accepts(*skill)) continue;
    TERef made;
    MakeBehaviorById(kScriptSkillBehaviorClassId, made);
    auto* behavior = made.As<TCBehavior>();
    if (!behavior || !behavior->IsKindOf(kScriptSkillBehaviorClassId) || !services.bindScriptSkill) continue;
    services.bindScriptSkill(behavior, entry.Get());
    if (behavior->CanRunOn(character))
      character->behaviorManager.QueueBehaviorWithPriority(
          behavior, TCBehaviorQueueRequest{kScriptSkillPriority, kScriptSkillTimeToLive});
  }
}

}  // namespace

void TCharacterE::StartScriptSkill(const char* scriptName, int32_t key) {
  if (!scriptName) return;
  QueueScriptSkills(this, skillManager.list, [&](const TCScriptedSkill& skill) {
    return skill.key == key && strcasecmp(skill.scriptName.GetCharacters(), scriptName) == 0;
  });
}

void TCharacterE::UseSkillByName(const char* skillName, int32_t key) {
  if (!skillName) return;
  QueueScriptSkills(this, skillManager.list, [&](const TCScriptedSkill& skill) {
    const TCSkillResource* own = skill.GetResource();
    return skill.key == key && own && strcasecmp(own->name.GetCharacters(), skillName) == 0;
  });
}
