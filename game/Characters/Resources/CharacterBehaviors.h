// What the character resource holds of the behaviours: its behaviour
// resources with their links, its behaviour modes and the manager that keeps
// both, and the morph record used when the character is turned into
// another. The operations are defined in game/Characters/Behaviors.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Resource/ELink.h"
#include "base/Text/EString.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Skills/Conditions.h"
#include "kz/World/KZResourceScript.h"
#include "sound/Multimedia.h"

class TCBehaviorResource;
class TCBehaviorResourceManager;
class TCBehaviorMode;
class TCharacterR;
class TCharacterE;

// The "Next Behavior" link: a behaviour resource of the same character
// resource, by id (20, -1 none).
class TCBehaviorResourceLink : public TELink {
  TE_CLASS_INFO(TCBehaviorResourceLink, TELink, 0x46408d)

 public:
  static constexpr uint32_t kPropertyType = 0x46408e;

  void SerializeFields(TEStorageStream* stream) override;
  // Owner set; for a character resource, the resource of that id (the last
  // one), else none.
  virtual void Resolve(TEObject* owner);
  // Forgets the target and the character resource. (Not named Release: that
  // would hide the count release, and a link made by its class id would leak.)
  virtual void ReleaseTarget();

  int32_t targetId = -1;
  TCBehaviorResource* target = nullptr;      // not counted
  TCharacterR* characterResource = nullptr;  // not counted
};

// The name scripts find the behaviour under (40), kept in upper case.
class TCBehaviorResourceScripting : public TEObject {
  TE_CLASS_INFO(TCBehaviorResourceScripting, TEObject, 0x464a02)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString scriptName;
};

// Files the resource's scripts, footprint changes, look-at and scripting in
// a chunk of their own (the resource's field 16): 20, 21, 22, 23, 24, 25
// (default 1), 27, 28.
class TCBehaviorResourceRWHelper : public TEObject {
  TE_CLASS_INFO(TCBehaviorResourceRWHelper, TEObject, 0x464a01)

 public:
  explicit TCBehaviorResourceRWHelper(TCBehaviorResource* resource = nullptr) : owner(resource) {}
  void SerializeFields(TEStorageStream* stream) override;

  TCBehaviorResource* owner;  // not counted
};

// The designer data of one behaviour; each resource class makes the live
// behaviour of its class. Stored: 16 the helper's chunk, 17, 18, 19, 20, 21,
// 22, 23 (0.0), 24, 25, 26 (1024), 27, 28, 29 (0).
class TCBehaviorResource : public TEObject {
  TE_CLASS_INFO(TCBehaviorResource, TEObject, 0x46402b)

 public:
  // "Condition" values that do something.
  static constexpr int32_t kConditionEnemyBurned = 11;
  static constexpr int32_t kConditionLeaderDead = 18;
  // GetCandidateKind answers.
  static constexpr int32_t kCandidateByMode = 1;
  static constexpr int32_t kCandidateAlways = 2;

  TCBehaviorResource();
  TCBehaviorResource(const TCBehaviorResource&) = delete;
  TCBehaviorResource& operator=(const TCBehaviorResource&) = delete;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // A new behaviour of the resource's class into `out`; nothing here.
  virtual void CreateBehavior(TERef& out) { (void)out; }
  virtual bool SupportsStumbleInterrupt() { return true; }
  virtual int32_t GetCandidateKind() { return kCandidateByMode; }
  // CreateBehavior; -1 when nothing was made, else the behaviour's resource
  // is this one and 0.
  virtual int32_t Instantiate(TERef& out);
  virtual bool AcceptsCharacterResource(TCharacterR* kind) {
    (void)kind;
    return true;
  }
  virtual const char* GetDisplayName() { return ""; }
  // Next behaviour, actions, conditions, look-at.
  virtual void ResolveLinks(TEObject* table, TCharacterR* kind);
  virtual void ReleaseLinks();

  TCBehaviorResourceRWHelper rwHelper;
  TEString name;
  int32_t id = 0;
  int32_t pickWeight = 1024;  // "Priority"
  float repeatDelay = 0.0f;
  float repeatDelaySpread = 0.0f;
  float activateDelay = 0.0f;
  float activateDelaySpread = 0.0f;
  int32_t condition = 0;
  float conditionValue = 0.0f;
  TCBehaviorResourceLink nextBehavior;
  uint8_t checkConditionsWhileRunning = 0;
  TCActionSelection actions;  // "Actions": what the behaviour prefers
  TCConditionList conditions;
  TKZScriptData onStartScript;
  TKZScriptData onEndScript;
  // Rings added to the character's footprint for friends and enemies while
  // the behaviour runs ("Footprint Mod (Friendly)", "Footprint Mod
  // (Enemy)"); -1 takes the footprint away.
  int32_t footprintModFriendly = 0;
  int32_t footprintModEnemy = 0;
  uint8_t ignoreCharacterFootprints = 0;
  uint8_t allowStumbleInterrupt = 1;
  TLookAtDeformationLink lookAt;
  TCBehaviorResourceScripting scripting;
};

// One behaviour of a mode (20 its resource id, 21 extra conditions).
class TCBehaviorModeItem : public TEObject {
  TE_CLASS_INFO(TCBehaviorModeItem, TEObject, 0x464322)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  virtual void ResolveLinks(TCBehaviorMode* mode);
  virtual void ReleaseLinks();

  int32_t behaviorId = 0;
  TCConditionList conditions;
  TCBehaviorResource* resolvedResource = nullptr;  // not counted
};

class TCBehaviorModeItemList : public TEObjectList {
  TE_CLASS_INFO(TCBehaviorModeItemList, TEObjectList, 0x464323)

 public:
  void ResolveAll(TCBehaviorMode* mode);
  void ReleaseAll();

  uint8_t resolved = 0;
};

// A behaviour mode: its upper-case name (30), items (31), the actions used
// when the running behaviour names none (32), "Default" (33) and the script
// run when a character switches to it (34).
class TCBehaviorMode : public TEObject {
  TE_CLASS_INFO(TCBehaviorMode, TEObject, 0x464320)

 public:
  TCBehaviorMode() = default;
  TCBehaviorMode(const TCBehaviorMode&) = delete;
  TCBehaviorMode& operator=(const TCBehaviorMode&) = delete;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The index of the last item whose resource is a slide behaviour's, or -1.
  int32_t FindLastSlideItem() const;

  TEString name;
  TCBehaviorModeItemList items;
  TCBehaviorResourceManager* resourceManager = nullptr;  // not counted
  TKZScriptData onSelectScript;
  TCActionSelection actions;  // "Actions"
  uint8_t isDefault = 0;      // "Default": the mode a link without a name takes
  TCharacterR* characterResource = nullptr;  // not counted
  TCActionSet* actionSet = nullptr;          // not counted
};

class TCBehaviorResourceList : public TEObjectList {
  TE_CLASS_INFO(TCBehaviorResourceList, TEObjectList, 0x46402f)
};

class TCBehaviorModeList : public TEObjectList {
  TE_CLASS_INFO(TCBehaviorModeList, TEObjectList, 0x464321)
};

// Which resource PickResource looks for: any class (-1) or one, any
// scripting name (null) or one; the first match or one drawn at random.
struct TCBehaviorResourceQuery {
  uint8_t pickRandom = 0;
  int32_t classId = -1;
  const char* scriptingName = nullptr;
};

class TCBehaviorResourceManager : public TEObject {
  TE_CLASS_INFO(TCBehaviorResourceManager, TEObject, 0x464033)

 public:
  // 20 the resources (a reader then drops the empty entries and those of
  // another class), 22 a value kept as found, 24 the modes.
  void SerializeFields(TEStorageStream* stream) override;
  // Resolves every resource (dropping empty entries), then the modes.
  void ResolveLinks(TEObject* table, TCharacterR* kind);
  void ReleaseLinks();
  // The first resource of the class whose conditions hold for the character
  // (any character: the first of the class).
  TCBehaviorResource* FindResourceOfClass(uint32_t classId, TCharacterE* character) const;
  // Searched from the end.
  TCBehaviorResource* FindResourceById(int32_t resourceId) const;
  // The index of a matching resource, -1 for none; one match draws nothing.
  int32_t PickResource(const TCBehaviorResourceQuery& query) const;
  // Appends every blue-minion resurrect resource to the list: 0, or -1 when
  // there is none.
  int32_t CollectResurrectResources(TEObjectList& out) const;
  TCBehaviorResource* GetResource(int32_t index) const;
  TCBehaviorMode* GetMode(int32_t index) const;

  TCBehaviorResourceList resources;
  TCBehaviorModeList modes;
  TCharacterR* characterResource = nullptr;  // while links are resolved; not counted
  TEObject* resourceTable = nullptr;         // while links are resolved; not counted
  int32_t keptValue = 0;
};

// The modes' side of the resource manager.
// The index of the last mode of exactly that name (case-sensitive), -1.
int32_t FindModeIndexByName(const TCBehaviorModeList& modes, const char* name);
// The first default mode, or none.
TCBehaviorMode* FindDefaultMode(const TCBehaviorResourceManager* manager);
// Upper case and, among the manager's modes, unique: an empty or taken name
// gets the first free number (NONAME1, ATTACK1, ...).
void MakeNameUnique(TCBehaviorMode* mode, TCBehaviorResourceManager* manager);
void ResolveModes(TCBehaviorResourceManager* manager);
void ReleaseModes(TCBehaviorResourceManager* manager);

// Names a behaviour mode by text and resolves it against the modes of a
// behaviour resource manager: the mode of that name, else the manager's
// default mode.
class TCBehaviorModeLink : public TELink {
  TE_CLASS_INFO(TCBehaviorModeLink, TELink, 0x46432c)

 public:
  static constexpr uint32_t kPropertyType = 0x46432d;

  // 30 the mode name.
  void SerializeFields(TEStorageStream* stream) override;
  // Forgets the mode source and the resolved mode; the name stays.
  void Reset();
  // Without a source no mode; else the last mode named exactly `modeName`
  // and, when the name is empty or unknown, the first default mode.
  void Resolve();

  TCBehaviorResourceManager* resourceManager = nullptr;  // not counted
  TEString modeName;
  TCBehaviorMode* mode = nullptr;  // not counted
};

// "Morph Info".
class TMorphInfo : public TEObject {
  TE_CLASS_INFO(TMorphInfo, TEObject, 0x4640b8)

 public:
  // 20 morph time, 21 multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float morphTime = 0.0f;
  TMultimediaR multimedia;
};
