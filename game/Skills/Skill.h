// Skills: the skill resource a character resource lists, the live skill a
// character holds, the skill manager that makes and binds them, and the
// records a skill and its skill action exchange. A use queues a skill
// action on the owner (through the factory game/Actions installs); at the
// action's trigger moment the skill does its work and charges the mana.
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
#include "render/Resources/REImage.h"
#include "sound/Multimedia.h"

class TCharacterE;
class TEResourceManager;

// What the caller of a skill use passes through the action back to the
// skill: an aim offset, a flag byte and a burst modifier (not counted).
struct TSkillBurstModifier;
struct TSkillUseParameters {
  TEVector3 aimOffset = {0.0f, 0.0f, 0.0f};
  uint8_t flag = 0;
  const TSkillBurstModifier* burst = nullptr;
};

// What a multi-bolt use may add to its burst.
struct TSkillBurstModifier {
  float extraFactor = 0.0f;
  int32_t extraShots = 0;
  float extraDelay = 0.0f;  // seconds
};

// What a requester hands a skill: the target and the pass-through values.
struct TSkillUseRequest {
  TMoveTarget target;
  TSkillUseParameters use;
};
void InitSkillUseRequest(TSkillUseRequest* request);
void ClearSkillUseRequest(TSkillUseRequest* request);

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
  // 39 skill id, 40 "Name", 41 "Mana", 42 "Icon", 43 "Animation", 44 "Trigger Moment
  // [0.0 .. 1.0]", 45 "Interrupt Moment", 46 "Multimedia", 47 "Script
  // index", 48 "Script name", 49 "Always enabled", 500 "Attack Immune
  // Targets"; the script kind follows the script name.
  void SerializeFields(TEStorageStream* stream) override;
  virtual const char* GetDisplayName() const { return ""; }
  // The animation's length over the link's speed in microseconds; 0 when
  // the link does not resolve.
  virtual int64_t GetDuration() const;
  // Data that strike and damage code consults rather than a use.
  virtual bool IsPassive() const { return false; }
  // The appearance "Minion Level" the skill needs; 0 for any.
  virtual int32_t GetLevel() const { return 0; }
  // A plain TCSkill in `out`.
  virtual void CreateSkill(TERef& out);
  // Remembers the owner and attaches the icon and the animation.
  virtual int32_t ResolveLinks(TEObject* newOwner, TEResourceManager* table);
  virtual void ReleaseLinks();

  int32_t skillId = -1;
  TEString name;
  int32_t mana = 0;
  TREImageLink icon;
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

// A live skill: its owner (not counted) and the resource it was made from.
class TCSkill : public TEObject {
  TE_CLASS_INFO(TCSkill, TEObject, 0x464021)

 public:
  // 30 skill id (-1).
  void SerializeFields(TEStorageStream* stream) override;
  virtual void SetOwner(TCharacterE* character) { owner = character; }
  virtual void ClearOwner() { owner = nullptr; }
  // The skill action's notices: started, triggered, stopped.
  virtual void OnActionStart() {}
  virtual void OnTrigger(const TSkillTriggerRecord& record) { (void)record; }
  virtual bool NeedsTarget() { return true; }
  virtual void OnActionEnd() {}
  // The cost check: 0 when the skill is bound and its resource's mana cost
  // is not above the owner's mana; else -1 with "Out of mana!" in
  // `message` when one is given.
  virtual int32_t CanUse(const TSkillUseRequest& request, const char** message);
  // Starts a use: the id of the queued action, or -1 (the base never).
  virtual int32_t Use(const TSkillUseRequest& request, const char** message);
  TCSkillResource* GetResource() const { return resource.As<TCSkillResource>(); }

  TCharacterE* owner = nullptr;  // not counted
  TERef resource;                // TCSkillResource
  int32_t skillId = -1;
  // The attack range of a bolt skill (negative: none).
  float minimumRange = 0.0f;
  float maximumRange = 0.0f;
  int32_t level = 0;
  uint8_t inUse = 0;
};

// The live skills of a character, one counted reference each.
class TCSkillList : public TEObjectList {
  TE_CLASS_INFO(TCSkillList, TEObjectList, 0x464025)

 public:
  // Walks the entries in order, each as a reference of its own.
  struct Iterator {
    TEObject* const* at;
    TERef operator*() const { return TERef(*at); }
    Iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at != other.at; }
  };
  Iterator begin() const { return {items_}; }
  Iterator end() const { return {items_ + count_}; }
  TCSkill* GetSkill(int32_t index) const;
};

// The skill manager every character embeds: its live skills and the owner
// they are bound to (null while unbound).
class TCSkillManager : public TEObject {
  TE_CLASS_INFO(TCSkillManager, TEObject, 0x464024)

 public:
  TCSkillList list;
  TCharacterE* owner = nullptr;  // not counted
};

// Unbinds every skill and empties the list.
void ClearSkills(TCSkillManager* manager);
// Binds every skill to the character.
void BindSkillOwner(TCSkillManager* manager, TCharacterE* character);
// One live skill per distinct resource of the list, in its order (bound
// when the manager has an owner).
void RebuildSkills(TCSkillManager* manager, const TEObjectList& resources);
// The first skill of exactly the class whose resource asks the level, else
// the last of the class whose resource asks level 0; null for none.
TCSkill* FindSkillOfClass(const TCSkillList& skills, uint32_t classId, int32_t level);

class TCShockwaveSR;
// What the skills ask of their owner, installed by the characters.
struct TSkillOwnerServices {
  float (*getMana)(const TCharacterE* owner) = nullptr;
  // 0, or -1 without change when the amount is above the mana.
  int32_t (*spendMana)(TCharacterE* owner, float amount) = nullptr;
  // The target resolved in the owner's world: 0, or negative.
  int32_t (*resolveTarget)(TCharacterE* owner, const TMoveTarget& target, TKZMoveDestination* out) = nullptr;
  // The shockwave's blast around its owner, dealt in the owner's world: 0,
  // or negative when it could not be dealt.
  int32_t (*blastShockwave)(TCharacterE* owner, const TCShockwaveSR& kind) = nullptr;
  // Raises a script event on the owner.
  void (*fireScriptEvent)(TCharacterE* owner, int32_t eventId) = nullptr;
};
void SetSkillOwnerServices(const TSkillOwnerServices& services);
const TSkillOwnerServices& GetSkillOwnerServices();

struct SkillActionRecord;
// Creates the skill action of the class, sets it up from the request and
// queues it on the character with the values 1 and 9: the action id, or
// negative. Installed by the character actions.
using TSkillActionFactory = int32_t (*)(uint32_t actionClassId, const SkillActionRecord& request,
                                        TCharacterE* character);
void SetSkillActionFactory(TSkillActionFactory factory);
// -1 without a factory.
int32_t QueueSkillAction(uint32_t actionClassId, const SkillActionRecord& request, TCharacterE* character);

// The skill of the id, searched from the last to the first; null for none.
TCSkill* FindSkillById(const TCSkillList& skills, int32_t skillId);

