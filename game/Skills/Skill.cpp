/*
 * Turns skill resources into live skills and keeps those bound to their owner. RebuildSkills has a
 * resource create its skill, links the skill back to that resource and binds it if the manager has
 * an owner. Calls into character and action code go through g_ownerServices and g_actionFactory,
 * which start empty; until they are installed, CanUse and QueueSkillAction answer -1. TCSkill
 * itself queues nothing, so its Use always answers -1.
 */
#include "game/Skills/Skill.h"

#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Skills/SkillResources.h"
#include "render/Models/REAnimation.h"

namespace {

// The position in kKinds is the stored kind, so the order of the names matters. The match is
// exact: "FIRE" gives 0, while "fire", an unknown name or null gives -1.
int32_t ScriptKindOf(const char* name) {
  static const char* const kKinds[] = {"FIRE", "SHIELD", "MINION", "HOLD"};
  for (int32_t i = 0; i < 4; ++i)
    if (name && std::strcmp(name, kKinds[i]) == 0) return i;
  return -1;
}

TCSkillResource* SkillResourceOf(TEObject* object) {
  return object && object->IsKindOf(TCSkillResource::kClassId) ? static_cast<TCSkillResource*>(object) : nullptr;
}

TSkillOwnerServices g_ownerServices;
TSkillActionFactory g_actionFactory = nullptr;

}  // namespace

VT_HOOK("SetSkillOwnerServices", IsSetRecord(g_ownerServices))
VT_HOOK("SetSkillActionFactory", g_actionFactory != nullptr)

void SetSkillOwnerServices(const TSkillOwnerServices& services) { g_ownerServices = services; }
const TSkillOwnerServices& GetSkillOwnerServices() { return g_ownerServices; }
void SetSkillActionFactory(TSkillActionFactory factory) { g_actionFactory = factory; }

int32_t QueueSkillAction(uint32_t actionClassId, const SkillActionRecord& request, TCharacterE* character) {
  return g_actionFactory && character ? g_actionFactory(actionClassId, request, character) : -1;
}

void InitSkillUseRequest(TSkillUseRequest* request) {
  ClearMoveTarget(&request->target);
  request->use = TSkillUseParameters();
}

void ClearSkillUseRequest(TSkillUseRequest* request) {
  ClearMoveTarget(&request->target);
  request->use = TSkillUseParameters();
}

void TCSkillResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(skillId, -1, 39);
  stream->SerializeString(name, 40);
  stream->SerializeIntDefault(mana, 0, 41);
  stream->SerializeEmbedded(&icon, this, 42);
  stream->SerializeEmbedded(&animation, this, 43);
  stream->SerializeFloatDefault(triggerMoment, 0.75f, 44);
  stream->SerializeFloatDefault(interruptMoment, 0.75f, 45);
  stream->SerializeEmbedded(&multimedia, this, 46);
  stream->SerializeIntDefault(scriptIndex, 0, 47);
  stream->SerializeString(scriptName, 48);
  stream->SerializeBoolDefault(alwaysEnabled, false, 49);
  stream->SerializeBoolDefault(attackImmuneTargets, true, 500);
  // The kind has no archive id of its own. It is derived here, after scriptName has been read, and
  // a later change to scriptName alone does not update it.
  scriptKind = ScriptKindOf(scriptName.CStr());
}

void TCSkillResource::CreateSkill(TERef& out) { TECreateObject<TCSkill>(out); }

int32_t TCSkillResource::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  owner = newOwner;
  // Without a table the owner is still recorded, but the icon and animation links are left as they
  // were.
  if (table) {
    icon.Attach(newOwner, table, nullptr);
    animation.AttachAnimation(newOwner, table);
  }
  return 0;
}

int64_t TCSkillResource::GetDuration() const {
  auto& link = const_cast<TKZAnimationLink&>(animation);
  TREAnimationResource* played = link.GetAnimation();
  return played ? PlayDurationAtSpeed(played->duration, link.GetSpeed()) : 0;
}

void TCSkillResource::ReleaseLinks() {
  icon.Detach();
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

int32_t TCSkill::CanUse(const TSkillUseRequest& request, const char** message) {
  (void)request;
  const TCSkillResource* kind = GetResource();
  // A cost equal to the owner's mana passes: cost 30 with 30 mana gives 0, with 29.5 it gives -1.
  // A missing owner, resource or getMana service ends in the same refusal and message.
  if (owner && kind && g_ownerServices.getMana &&
      !(static_cast<float>(kind->mana) > g_ownerServices.getMana(owner)))
    return 0;
  if (message) *message = "Out of mana!";
  return -1;
}

int32_t TCSkill::Use(const TSkillUseRequest& request, const char** message) {
  (void)request;
  (void)message;
  return -1;
}

TCSkill* TCSkillList::GetSkill(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TCSkill::kClassId) ? static_cast<TCSkill*>(item) : nullptr;
}

TCSkill* FindSkillById(const TCSkillList& skills, int32_t skillId) {
  for (int32_t i = skills.GetCount(); i-- > 0;)
    if (TCSkill* skill = skills.GetSkill(i); skill && skill->skillId == skillId) return skill;
  return nullptr;
}

TCSkill* FindSkillOfClass(const TCSkillList& skills, uint32_t classId, int32_t level) {
  TCSkill* anyLevel = nullptr;
  for (int32_t i = 0; i < skills.GetCount(); ++i) {
    TCSkill* skill = skills.GetSkill(i);
    if (!skill || skill->GetClassId() != classId) continue;
    const TCSkillResource* kind = skill->GetResource();
    // A skill without a resource is judged by its own level field instead.
    const int32_t needs = kind ? kind->GetLevel() : skill->level;
    if (needs == level) return skill;
    // Later matches overwrite earlier ones. Asked for level 2 with skills needing 0, 1 and 0, the
    // loop finds no exact match and returns the third.
    if (needs == 0) anyLevel = skill;
  }
  return anyLevel;
}

// The manager keeps its own owner, so RebuildSkills can bind the new skills to the same character
// afterwards.
void ClearSkills(TCSkillManager* manager) {
  for (int32_t i = 0; i < manager->list.GetCount(); ++i)
    if (TCSkill* skill = manager->list.GetSkill(i)) skill->ClearOwner();
  // Emptying comes after the unbinding loop, because a skill still referenced elsewhere would
  // otherwise keep its uncounted owner pointer with no list left to clear it.
  manager->list.SetCount(0);
}

void BindSkillOwner(TCSkillManager* manager, TCharacterE* character) {
  manager->owner = character;
  for (int32_t i = 0; i < manager->list.GetCount(); ++i)
    if (TCSkill* skill = manager->list.GetSkill(i)) skill->SetOwner(character);
}

void RebuildSkills(TCSkillManager* manager, const TEObjectList& resources) {
  if (manager->owner) ClearSkills(manager);
  manager->list.SetCount(0);
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    TCSkillResource* kind = SkillResourceOf(resources.GetItem(i));
    if (!kind) continue;
    bool made = false;
    // Duplicates are recognised by the resource object, not by skill id: resources A, B, A give
    // two skills, while two separate resources sharing an id give one each.
    for (int32_t j = manager->list.GetCount(); j-- > 0 && !made;)
      if (TCSkill* skill = manager->list.GetSkill(j)) made = skill->resource.Get() == kind;
    if (made) continue;
    TERef created;
    kind->CreateSkill(created);
    auto* skill = created.As<TCSkill>();
    if (!skill) continue;
    skill->resource = kind;
    skill->skillId = kind->skillId;
    // The list takes its own counted reference, which keeps the skill alive when `created` goes
    // out of scope at the end of this pass.
    manager->list.Add(skill);
    // Binding comes last, so an override of SetOwner finds the resource and skill id already set.
    if (manager->owner) skill->SetOwner(manager->owner);
  }
}

