#include "game/Skills/Skill.h"

#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "game/Skills/SkillResources.h"

namespace {

int32_t ScriptKindOf(const char* name) {
  static const char* const kKinds[] = {"FIRE", "SHIELD", "MINION", "HOLD"};
  for (int32_t i = 0; i < 4; ++i)
    if (name && std::strcmp(name, kKinds[i]) == 0) return i;
  return -1;
}

TCSkillResource* SkillResourceOf(TEObject* object) {
  return object && object->IsKindOf(TCSkillResource::kClassId) ? static_cast<TCSkillResource*>(object) : nullptr;
}

}  // namespace

void TCSkillResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(skillId, -1, 39);
  stream->SerializeString(name, 40);
  stream->SerializeIntDefault(mana, 0, 41);
  stream->SerializeEmbedded(&animation, this, 43);
  stream->SerializeFloatDefault(triggerMoment, 0.75f, 44);
  stream->SerializeFloatDefault(interruptMoment, 0.75f, 45);
  stream->SerializeEmbedded(&multimedia, this, 46);
  stream->SerializeIntDefault(scriptIndex, 0, 47);
  stream->SerializeString(scriptName, 48);
  stream->SerializeBoolDefault(alwaysEnabled, false, 49);
  stream->SerializeBoolDefault(attackImmuneTargets, true, 500);
  scriptKind = ScriptKindOf(scriptName.CStr());
}

void TCSkillResource::CreateSkill(TERef& out) { TECreateObject<TCSkill>(out); }

int32_t TCSkillResource::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  owner = newOwner;
  if (table) animation.AttachAnimation(newOwner, table);
  return 0;
}

void TCSkillResource::ReleaseLinks() {
  animation.DetachAnimation();
  owner = nullptr;
}

void TCSkillResourceList::ResolveLinks(TEObject* owner, TEResourceManager* table) {
  RemoveNulls();
  for (int32_t index = 0; index < GetCount(); ++index)
    if (TCSkillResource* skill = SkillResourceOf(GetItem(index))) skill->ResolveLinks(owner, table);
}

void TCSkillResourceList::ReleaseLinks() {
  for (int32_t index = 0; index < GetCount(); ++index)
    if (TCSkillResource* skill = SkillResourceOf(GetItem(index))) skill->ReleaseLinks();
}

void TCSkill::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(skillId, -1, 30);
}

int32_t TCSkill::CanUse(const TMoveTarget& target, float ownerMana, const char** message) {
  (void)target;
  const TCSkillResource* kind = GetResource();
  if (owner && kind && !(static_cast<float>(kind->mana) > ownerMana)) return 0;
  if (message) *message = "Out of mana!";
  return -1;
}

TCSkill* FindSkillById(const std::vector<TERef>& skills, int32_t skillId) {
  for (size_t i = skills.size(); i-- > 0;) {
    auto* skill = skills[i].As<TCSkill>();
    if (skill && skill->skillId == skillId) return skill;
  }
  return nullptr;
}

void RegisterSkillClasses() { RegisterSkillResourceClasses(); }
