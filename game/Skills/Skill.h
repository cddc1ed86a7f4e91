// Skills: the skill resource a character resource lists, the live skill a
// character holds, and the records a skill and its skill action exchange.
// The live skill's work at the trigger moment comes with the skill families;
// the base answers the cost check and takes the action's notices.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZHookUp.h"
#include "sound/Multimedia.h"

class TCharacterE;
class TEResourceManager;

// What the caller of a skill use passes through the action back to the
// skill: an aim offset, a flag byte and a burst modifier (not counted).
struct TSkillUseParameters {
  TEVector3 aimOffset = {0.0f, 0.0f, 0.0f};
  uint8_t flag = 0;
  const void* burst = nullptr;
};

// What the skill action hands its skill when it triggers: the target, the
// pass-through values, the launch point in the world and the use's length.
struct TSkillTriggerRecord {
  TMoveTarget target;
  TSkillUseParameters use;
  TEVector3 launchPoint = {0.0f, 0.0f, 0.0f};
  float duration = 0.0f;  // seconds
};

class TCSkillResource : public TEObject {
  TE_CLASS_INFO(TCSkillResource, TEObject, 0x464022)

 public:
  // 39 skill id, 40 "Name", 41 "Mana", 43 "Animation", 44 "Trigger Moment
  // [0.0 .. 1.0]", 45 "Interrupt Moment", 46 "Multimedia", 47 "Script
  // index", 48 "Script name", 49 "Always enabled", 500 "Attack Immune
  // Targets"; the script kind follows the script name.
  void SerializeFields(TEStorageStream* stream) override;
  virtual const char* GetDisplayName() const { return ""; }
  // The appearance "Minion Level" the skill needs; 0 for any.
  virtual int32_t GetLevel() const { return 0; }
  // A plain TCSkill in `out`.
  virtual void CreateSkill(TERef& out);
  // Remembers the owner and attaches the animation.
  virtual int32_t ResolveLinks(TEObject* newOwner, TEResourceManager* table);
  virtual void ReleaseLinks();

  int32_t skillId = -1;
  TEString name;
  int32_t mana = 0;
  TKZAnimationLink animation;
  float triggerMoment = 0.75f;
  float interruptMoment = 0.75f;
  TMultimediaR multimedia;
  int32_t scriptIndex = 0;
  TEString scriptName;
  bool alwaysEnabled = false;
  bool attackImmuneTargets = true;
  int32_t scriptKind = -1;  // "FIRE" 0, "SHIELD" 1, "MINION" 2, "HOLD" 3
  TEObject* owner = nullptr;  // not counted
};

class TCSkillResourceList : public TEObjectList {
  TE_CLASS_INFO(TCSkillResourceList, TEObjectList, 0x464023)

 public:
  // Drops the empty entries.
  void ResolveLinks() { RemoveNulls(); }
  // Drops the empty entries, then resolves every resource's links.
  void ResolveLinks(TEObject* owner, TEResourceManager* table);
  void ReleaseLinks();
};

// A live skill: its owner (not counted), its resource, its id; whether it is
// in use and how often it was used.
class TCSkill : public TEObject {
  TE_CLASS_INFO(TCSkill, TEObject, 0x464021)

 public:
  // 30 skill id (-1).
  void SerializeFields(TEStorageStream* stream) override;
  virtual void SetOwner(TCharacterE* character) { owner = character; }
  virtual void ClearOwner() { owner = nullptr; }
  // The skill action's notices: started, triggered, stopped.
  virtual void OnActionStart() { ++actionStarts; }
  virtual void OnTrigger(const TSkillTriggerRecord& record) {
    (void)record;
    ++triggers;
  }
  virtual bool NeedsTarget() { return true; }
  virtual void OnActionEnd() { ++actionEnds; }
  // The cost check: 0 when the skill is bound and its resource's mana cost
  // is not above the owner's mana (`ownerMana`); else -1 with "Out of
  // mana!" in `message` when one is given.
  virtual int32_t CanUse(const TMoveTarget& target, float ownerMana, const char** message);
  virtual int32_t Use() {
    ++uses;
    return 0;
  }
  TCSkillResource* GetResource() const { return resource.As<TCSkillResource>(); }

  TCharacterE* owner = nullptr;  // not counted
  TERef resource;                // TCSkillResource
  int32_t skillId = -1;
  // The attack range of a bolt skill (negative: none).
  float minimumRange = 0.0f;
  float maximumRange = 0.0f;
  int32_t level = 0;
  uint8_t inUse = 0;
  int32_t uses = 0;
  int32_t actionStarts = 0;
  int32_t triggers = 0;
  int32_t actionEnds = 0;
};

// The skill of the id, searched from the last to the first; null for none.
TCSkill* FindSkillById(const std::vector<TERef>& skills, int32_t skillId);

void RegisterSkillClasses();
