// What the character resource holds of the character actions: the action
// resource bases with their stored fields, the owning list of action
// resources with its numbering, and the action manager that keeps the
// action sets built from it, with the links and selections that name
// actions and sets.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "kz/World/KZHookUp.h"
#include "render/Models/REModelLinks.h"
#include "sound/Multimedia.h"

class TREAnimationResource;
class TEResourceManager;
class TEStrings;
class TActionEntity;
class TCActionListR;

// What a search of a character's actions asks each action resource.
struct TCActionQuery {
  uint32_t classId = 0x46400b;  // TCActionR
  uint8_t exact = 0;
  int32_t weaponKind = 0;
  uint32_t conditions = 0xffffffffu;
  int32_t mode = 0;  // the kind the lookups ask for
  int32_t direction = 0;
  TEObject* context = nullptr;
  int32_t option = 1;
  TEObject* target = nullptr;  // the character a strike is aimed at, or none
  uint32_t stance = 0;         // the strike's stance word
};
// Every filter open: class TCActionR, kind 2, option 1.
void InitActionQuery(TCActionQuery* query);

// Editor type of the "Significance" level.
constexpr uint32_t kPropertyTypeSignificance = 0x46c018;

// The action resource base: its name, its number within its owner's list
// and the significance it lends the character performing it.
class TActionResource : public TEObject {
  TE_CLASS_INFO(TActionResource, TEObject, 0x467003)

 public:
  // 10 "Name", 17 action id (-1), 18 "Significance" (0; a stream with mode
  // bit 0 keeps the current value as the default).
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", "Significance".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEObject* owner = nullptr;  // the character resource that resolved the links; not counted
  TEString name;
  int32_t actionId = -1;
  int32_t significance = 0;
};

// The resource of every action kind: its "Multimedia", the running action
// it makes and the query test.
class TCActionR : public TActionResource {
  TE_CLASS_INFO(TCActionR, TActionResource, 0x46400b)

 public:
  // The base fields, then 15 the "Multimedia" list.
  void SerializeFields(TEStorageStream* stream) override;
  // The base properties, then "Multimedia" while HasMultimedia.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // A new running action of the matching class (the base: a TCActionE,
  // through the class registry).
  virtual void CreateActionEntity(TERef& out);
  // Stores the owner, then resolves the links of the "Multimedia" list's
  // items (and of a move's "MM Footstep"); ReleaseLinks releases them.
  virtual void ResolveLinks(TEObject* owner, TEResourceManager* table);
  virtual void ReleaseLinks();
  virtual const char* GetDisplayName() const { return ""; }
  // The only way callers make running actions: CreateActionEntity, then the
  // action's perception withdrawn, its resource set, its perception posted.
  virtual int32_t CreateAction(TERef& out);
  virtual bool HasMultimedia() const { return true; }
  virtual void EditorPreview(TEObject* preview) { PreviewMultimedia(preview); }
  virtual void GetPhaseNames(TEStrings* names) { (void)names; }
  // Microseconds; 0 without an animation.
  virtual int64_t GetAnimationDuration() { return 0; }
  // The editor's preview of the list at the fraction of the preview's
  // action-track animation (the lists' preview comes with the multimedia
  // playback: nothing yet).
  virtual void PreviewMultimedia(TEObject* preview) { (void)preview; }
  // Exact: the same class id; else is-kind-of the query's class.
  virtual bool MatchesQuery(const TCActionQuery& query) const;
  // The reach of an action that takes hold of a target (the grasp): whether
  // a target at `target` is within it from `from`, and the far end of its
  // range in metres. None for the other actions.
  virtual bool IsInHoldReach(const TEVector3& target, const TEVector3& from) const {
    (void)target;
    (void)from;
    return false;
  }
  virtual float GetHoldRange() const { return 0.0f; }

  // The editor's previews on a preview character (a TCharacterE): unless
  // its action track plays the animation at the same speed already (the
  // link's "Speed"; 1.0 for a bare animation), the animation starts there
  // with a fade-in of 100,000 microseconds, looping over the whole
  // animation. Nothing without an animation or a character.
  static void PreviewAnimationLink(TKZAnimationLink* link, TEObject* preview);
  static void PreviewAnimation(TREAnimationResource* animation, TEObject* preview);
  // PreviewAnimation when an animation is given.
  static void PreviewAnimationAndMultimedia(TREAnimationResource* animation, TEObject* preview, TMultimediaR* list);

  TMultimediaR multimedia;  // "Multimedia"
};

// Makes a running action of a class id through the class registry; the slot
// keeps what it held when the class is not registered.
void CreateActionEntityById(uint32_t classId, TERef& out);

// The action resource with one animation: "Animation" (speed 1, fades 0.2
// seconds, loop 0 to 1); its running action plays it on the action track.
class TCCustomAR : public TCActionR {
  TE_CLASS_INFO(TCCustomAR, TCActionR, 0x464406)

 public:
  TCCustomAR() = default;
  // The action resource's fields, 15 "Multimedia", 20 "Animation".
  void SerializeFields(TEStorageStream* stream) override;
  // The base properties, then "Animation".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464404, out); }
  // Owner kept twice, "Multimedia" resolved, then the animation attached.
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // The animation's length over "Speed", truncated; 0 without one.
  int64_t GetAnimationDuration() override;
  // PreviewMultimedia, then the "Animation" on the preview's action track.
  void EditorPreview(TEObject* preview) override {
    PreviewMultimedia(preview);
    PreviewAnimationLink(&animation, preview);
  }
  TREAnimationResource* GetAnimation() const;

  TKZAnimationLink animation;  // "Animation"
  TEObject* customOwner = nullptr;  // not counted
};

// The base of the movement action resources: their footstep multimedia.
class TCCustomMoveAR : public TCActionR {
  TE_CLASS_INFO(TCCustomMoveAR, TCActionR, 0x464417)

 public:
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464008, out); }
  // The action resource's fields, 15 "Multimedia", 19 "MM Footstep".
  void SerializeFields(TEStorageStream* stream) override;
  // The base properties, then "MM Footstep" (get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TMultimediaR footsteps;  // "MM Footstep"
};

class TCAnimationAR : public TCCustomAR {
  TE_CLASS_INFO(TCAnimationAR, TCCustomAR, 0x464403)

 public:
  const char* GetDisplayName() const override { return "Animation"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464404, out); }
  uint32_t usageType = 0;   // "Type"
  uint32_t weaponMask = 0;  // "Weapons"
  int32_t frequency = 0;    // "Frequency", 0-3
};

// The path move's resource: a locomotion animation by move kind, direction
// and weapon kind (CharacterMoveResources.cpp).
class TCMoveAR : public TCCustomMoveAR {
  TE_CLASS_INFO(TCMoveAR, TCCustomMoveAR, 0x46440b)

 public:
  const char* GetDisplayName() const override { return "Move"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464408, out); }
  // The custom move's fields, then 20 "Animation", 21 "AnimationUp", 22
  // speed, 23 mode, 24 weapons, 25 type, 26 direction, 27
  // "AnimationUpperBody".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // Kind, weapon, direction (4 accepts any) and mode tests.
  bool MatchesQuery(const TCActionQuery& query) const override;
  // The animation's length times "Speed (m/period)", truncated; 0 without.
  int64_t GetAnimationDuration() override;
  // The animation "Animation" resolves to, or null.
  TREAnimationResource* GetAnimation() const;

  float speed = 3.5f;       // "Speed (m/period)"
  int32_t mode = 0;         // "Mode"
  int32_t type = 0;         // "Type"
  int32_t direction = 0;    // "Direction"
  TREAnimationLink animation;    // "Animation"
  TREAnimationLink animationUp;  // "AnimationUp"
  TKZAnimationLink upperBody;    // "AnimationUpperBody"
  uint32_t weaponMask = 0;  // "Weapons"
};

class TCGestureAR : public TCCustomAR {
  TE_CLASS_INFO(TCGestureAR, TCCustomAR, 0x464477)

 public:
  const char* GetDisplayName() const override { return "Gesture"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464476, out); }
  int32_t gestureType = 0;  // "Gesture Type"
};

class TCTurnAR : public TCCustomAR {
  TE_CLASS_INFO(TCTurnAR, TCCustomAR, 0x4644b5)

 public:
  const char* GetDisplayName() const override { return "Turn"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x4644b6, out); }
  // As the custom resource's, then the turn angle from the animation.
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;

  float turnAngle = 0.0f;  // radians; computed, not saved
};

// The yaw the animation's "MOTION" track turns through: the absolute yaw of
// its rotation at the track's end, negative when the yaw at half its length
// is. `previous` without an animation or without such a track.
float ComputeTurnAngle(const TREAnimationResource* animation, float previous);

class TCTurnOldAR : public TCActionR {
  TE_CLASS_INFO(TCTurnOldAR, TCActionR, 0x46440f)

 public:
  const char* GetDisplayName() const override { return "Turn(Old)"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464410, out); }
  // The animations the links resolve to; null when they resolve to none.
  TREAnimationResource* GetTurnLeftAnimation() const;
  TREAnimationResource* GetTurnRightAnimation() const;
  // The action resource's fields, 15 "Multimedia", 22 speed, 23 type, 25
  // start moment, 26 "Animation Left", 27 "Animation Right", 28 end moment;
  // a type of 1 reads and writes as 0 (CharacterMoveResources.cpp).
  void SerializeFields(TEStorageStream* stream) override;
  // "Speed (rad/sec)" set below 0 stores 0.01, above 9 stores 9; the
  // moments are kept in order.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  // The length of "Animation Left" in microseconds; 0 without.
  int64_t GetAnimationDuration() override;
  void SetSpeed(float value);
  void SetStartMoment(float value);
  void SetEndMoment(float value);

  int32_t turnType = 0;  // "Type"
  TKZAnimationLink turnLeft;   // "Animation Left"
  TKZAnimationLink turnRight;  // "Animation Right"
  float speed = 0.25f;         // "Speed (rad/sec)"
  float startMoment = 0.0f;    // "Start Moment[0..1]"
  float endMoment = 1.0f;      // "End Moment[0..1]"
  float referenceTurnRate = 1.0f;  // radians per second at which the turns play at speed 1
};

class TCTriggerAR : public TCCustomAR {
  TE_CLASS_INFO(TCTriggerAR, TCCustomAR, 0x464411)

 public:
  const char* GetDisplayName() const override { return "Trigger"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464412, out); }
  int32_t triggerType = 0;  // "Type"
};

class TCStrikeAR : public TCCustomAR {
  TE_CLASS_INFO(TCStrikeAR, TCCustomAR, 0x464415)

 public:
  const char* GetDisplayName() const override { return "Strike"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464416, out); }
};

class TCPickupAR : public TCCustomAR {
  TE_CLASS_INFO(TCPickupAR, TCCustomAR, 0x464422)

 public:
  const char* GetDisplayName() const override { return "Pickup Item"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464423, out); }
  int32_t pickupType = 0;  // "Type"
};

class TCTurnWheelAR : public TCCustomAR {
  TE_CLASS_INFO(TCTurnWheelAR, TCCustomAR, 0x464448)

 public:
  const char* GetDisplayName() const override { return "Turn Wheel"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464449, out); }
};

class TCTransportAR : public TCCustomAR {
  TE_CLASS_INFO(TCTransportAR, TCCustomAR, 0x464463)

 public:
  const char* GetDisplayName() const override { return "Transport"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x464464, out); }
};

class TCHoverAR : public TCActionR {
  TE_CLASS_INFO(TCHoverAR, TCActionR, 0x46447f)

 public:
  const char* GetDisplayName() const override { return "Hover"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x46447e, out); }
  int32_t hoverMode = 0;  // "Hover Mode"
};

class TCTransitionAR : public TCActionR {
  TE_CLASS_INFO(TCTransitionAR, TCActionR, 0x46448f)

 public:
  const char* GetDisplayName() const override { return "Transition"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x46448e, out); }
  int32_t fromState = 0;          // "From State"
  int32_t intoState = 0;          // "Into State"
  float selectionWeight = 0.0f;   // "Randomized Selection Weight (>= 0.0f)"
};

class TCTunnelAR : public TCActionR {
  TE_CLASS_INFO(TCTunnelAR, TCActionR, 0x46bc54)

 public:
  const char* GetDisplayName() const override { return "Tunnel"; }
  void CreateActionEntity(TERef& out) override { CreateActionEntityById(0x46bc55, out); }
};

// An action of weapon mask `mask` fits weapon kind `kind` (0-31) with bit
// `kind`, or with bit 31 for kinds 1, 3, 7, 9, or bit 30 for 2, 4, 8.
// Inline: the action lookups ask it of every action they walk.
inline bool WeaponMaskFits(uint32_t mask, int32_t kind) {
  if (kind < 0 || kind >= 32) return false;
  const uint32_t bit = 1u << kind;
  constexpr uint32_t kOddKinds = 1u << 1 | 1u << 3 | 1u << 7 | 1u << 9;  // bit 31
  constexpr uint32_t kEvenKinds = 1u << 2 | 1u << 4 | 1u << 8;           // bit 30
  const uint32_t fits = mask | ((mask >> 31) != 0 ? kOddKinds : 0u) | ((mask >> 30 & 1u) != 0 ? kEvenKinds : 0u);
  return (fits & bit) != 0;
}

class TActionResourceList : public TEObjectList {
  TE_CLASS_INFO(TActionResourceList, TEObjectList, 0x467007)
};

// The character resource's actions.
class TCActionListR : public TActionResourceList {
  TE_CLASS_INFO(TCActionListR, TActionResourceList, 0x464012)

 public:
  // Drops the empty entries.
  void ResolveLinks() { RemoveNulls(); }
  // Counts every store, so that a table built over the list can tell that
  // entries came or went.
  void SetItem(int32_t index, TEObject* object) override {
    ++stores_;
    TActionResourceList::SetItem(index, object);
  }
  uint32_t GetStoreCount() const { return stores_; }

 private:
  uint32_t stores_ = 0;
};

// What the action lookups read of an action list, gathered when the
// owner's links are resolved or change, so that they skip the class test of
// every action: the class id of every entry and the animation actions with
// their indices, in list order. The actions' fields are read from the
// actions themselves. The table answers only while the list holds what it
// held then: the same array, count and stores (Describes), and every entry
// of the kind a lookup asks for still at its index, which each lookup checks
// before it trusts the table (moves, swaps and removals store nothing); a
// lookup walks the list otherwise.
class TCActionLookupTable {
 public:
  struct Animation {
    TCAnimationAR* action;
    int32_t index;
  };
  void Build(const TCActionListR& list);
  void Clear();
  bool Describes(const TCActionListR& list) const;
  const std::vector<Animation>& GetAnimations() const { return animations_; }
  // Per list index: the entry's class id (0 for an empty entry) and the
  // entry itself when built.
  const uint32_t* GetClassIds() const { return classIds_.data(); }
  TEObject* const* GetBuiltItems() const { return builtItems_.data(); }

 private:
  std::vector<Animation> animations_;
  std::vector<uint32_t> classIds_;
  std::vector<TEObject*> builtItems_;
  TEObject* const* listItems_ = nullptr;
  int32_t listCount_ = -1;  // -1: not built
  uint32_t listStores_ = 0;
};

// Drops the null entries (order kept), numbers every resource whose id is
// -1 with NextFreeActionId, then resolves each resource's links.
void ResolveActionList(TCActionListR* list, TEObject* owner, TEResourceManager* table);
// The smallest non-negative id no resource of the list has.
int32_t NextFreeActionId(const TEObjectList* list);
// The last resource of the list with the id, or null.
TCActionR* FindActionById(const TEObjectList* list, int32_t id);

class TCActionManager;

// One weighted entry of a set: 20 weight (1), 21 action id (-1).
class TCActionSetItem : public TEObject {
  TE_CLASS_INFO(TCActionSetItem, TEObject, 0x46413c)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // "Weight".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t weight = 1;
  int32_t actionId = -1;
  TCActionR* action = nullptr;  // not counted; set when links are resolved
};

class TCActionSetItemList : public TEObjectList {
  TE_CLASS_INFO(TCActionSetItemList, TEObjectList, 0x46413d)
};

// A named, weighted set of a character resource's actions: 30 set id, 31
// name, 32 the items, 33 name locked.
class TCActionSet : public TEObject {
  TE_CLASS_INFO(TCActionSet, TEObject, 0x464138)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", set only while not name-locked.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // From the last item to the first: the last resource of the manager's
  // list with the item's id; an item without one is removed and written to
  // the debug log ("Action removed from ActionSet: " and the set's name,
  // level 4).
  void ResolveItems();
  // A weighted draw among the items matching the query; null for none.
  static TCActionR* BuildChanceList(const TCActionSet* set, const TCActionQuery& query);
  // Adds every matching item's action to the list; answers how many.
  static int16_t CollectActions(TEObjectList* result, const TCActionSet* set, const TCActionQuery& query);

  int32_t setId = -1;
  TEString name;
  TCActionSetItemList items;
  TCActionManager* manager = nullptr;  // not counted
  uint8_t nameLocked = 0;
};

class TCActionSetList : public TEObjectList {
  TE_CLASS_INFO(TCActionSetList, TEObjectList, 0x464139)
};

// The action sets of a character resource.
class TCActionManager : public TEObject {
  TE_CLASS_INFO(TCActionManager, TEObject, 0x46413a)

 public:
  static constexpr const char* kDefaultSetName = "_DEFAULT_";

  // 30 last set id, 31 the set list.
  void SerializeFields(TEStorageStream* stream) override;
  // Keeps the list; makes the locked "_DEFAULT_" set when there is none;
  // every set's manager and items resolved.
  void ResolveLinks(TCActionListR* list);
  void ReleaseLinks();
  // The smallest non-negative id no set has; kept as the last set id.
  int32_t NextFreeSetId();
  // A set of id -1 gets NextFreeSetId.
  void AssignSetId(TCActionSet* set);
  // Index of the last set named exactly "_DEFAULT_", or -1.
  int32_t FindDefaultSet() const;
  // The last set of the id; null for -1 or none.
  TCActionSet* FindSetById(int32_t id) const;

  TCActionListR* actionList = nullptr;  // set when links are resolved; not counted
  int32_t lastSetId = 0;
  TCActionSetList sets;
  TCActionSet* defaultSet = nullptr;  // not counted
};

// Names one action by its id: 20 action id (-1).
class TCActionLink : public TEObject {
  TE_CLASS_INFO(TCActionLink, TEObject, 0x464078)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Keeps the manager; the action of the id in its list (-1: none).
  virtual void Resolve(TCActionManager* value);
  // (Named apart from the reference count's Release.)
  virtual void ReleaseLink() {
    action = nullptr;
    manager = nullptr;
  }

  int32_t actionId = -1;
  TCActionR* action = nullptr;          // not counted
  TCActionManager* manager = nullptr;   // not counted
};

// Names one set by its id: 20 set id (-1), 21 set name.
class TCActionSetLink : public TEObject {
  TE_CLASS_INFO(TCActionSetLink, TEObject, 0x46413b)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // The manager and its last set of the id.
  void Resolve(TCActionManager* value);
  void ReleaseLink() {
    set = nullptr;
    manager = nullptr;
  }

  TCActionManager* manager = nullptr;  // not counted
  TCActionSet* set = nullptr;          // not counted
  int32_t setId = -1;
  TEString setName;
};

// An action, a set, or both, that behaviours draw from: 30 the action link,
// 31 "Action Weight", 32 the set link.
class TCActionSelection : public TEObject {
  TE_CLASS_INFO(TCActionSelection, TEObject, 0x464140)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // "Action", "Action Weight", "Action Set".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void Resolve(TCActionManager* manager) {
    actionLink.Resolve(manager);
    setLink.Resolve(manager);
  }
  void ReleaseLinks() {
    actionLink.ReleaseLink();
    setLink.ReleaseLink();
  }
  // The single action (weight "Action Weight") and the set's items, drawn
  // by weight among those matching the query; null for none.
  static TCActionR* BuildChanceList(const TCActionSelection* selection, const TCActionQuery& query);
  static int16_t CollectActions(TEObjectList* result, const TCActionSelection* selection,
                                const TCActionQuery& query);

  TCActionSetLink setLink;  // "Action Set"
  TCActionLink actionLink;  // "Action"
  int32_t actionWeight = 1;
};

void RegisterCharacterActionClasses();
