// Mounting: the classes around a rider and its mount. The context a rider
// makes while mounting, the minion that rides, the mountable character with
// its "being mounted" list, and the catch-mount task's behaviour. The
// dismount behaviours are the behaviour families' (game/Behaviors), queued
// here by class id.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/View/CharacterImage.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Core/CharacterServices.h"
#include "base/Object/EObjectList.h"
#include "kz/Core/KZResourceLink.h"
#include "sound/Multimedia.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/World/KZResourceScript.h"

class TCMountContext : public TEObject {
  TE_CLASS_INFO(TCMountContext, TEObject, 0x464127)
};

// Runs to a mount to climb on; gives up when told.
class TCatchMountB : public TPlayerTaskB {
  TE_CLASS_INFO(TCatchMountB, TPlayerTaskB, 0x464123)

 public:
  TCLocation target;  // the mount
  uint8_t abort = 0;
};
class TCatchMountBR : public TCBehaviorResource {
  TE_CLASS_INFO(TCatchMountBR, TCBehaviorResource, 0x464124)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Catch Mount"; }
};

// A link that takes a minion resource (a mounted minion's too).
class TMinionLinkR : public TKZResourceLink {
  TE_CLASS_INFO(TMinionLinkR, TKZResourceLink, 0x464122)

 public:
  static constexpr uint32_t kTargetClassId = 0x464028;  // TMinionR
  uint32_t GetTargetClassId() override;
  bool AcceptsResource(TEResource* resource) override;
};

// A link that takes only a mounted minion's resource.
class TMountedMinionLinkR : public TKZResourceLink {
  TE_CLASS_INFO(TMountedMinionLinkR, TKZResourceLink, 0x46411e)

 public:
  static constexpr uint32_t kTargetClassId = 0x46411c;  // TMountedMinionR
  uint32_t GetTargetClassId() override;
  bool AcceptsResource(TEResource* resource) override;
};

// One rider kind of a mount: 40 name, 41 "Mountable By" (0 none, skipped;
// 1 brown, 2 red, 3 green, 4 blue; above ends the search), 42 the mounted
// minion resource the rider turns into.
class TMCBeingMountedAttr : public TEObject {
  TE_CLASS_INFO(TMCBeingMountedAttr, TEObject, 0x464120)

 public:
  TMCBeingMountedAttr();
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString name;
  int32_t mountableBy = 0;
  TMountedMinionLinkR morphTarget;
};

class TMCBeingMountedAttrList : public TEObjectList {
  TE_CLASS_INFO(TMCBeingMountedAttrList, TEObjectList, 0x46411f)

 public:
  TMCBeingMountedAttr* GetAttribute(int32_t index) const;
  // Every attribute's link by its id, in list order; the first failure
  // answered.
  HRESULT ResolveLinks(TEResourceManager* manager);
  HRESULT ReleaseLinks();
};

// Who may ride a mount: 40 the rider kinds, 41-43 whether friendly,
// neutral and hostile masters may (true each).
class TMCBeingMountedR : public TEObject {
  TE_CLASS_INFO(TMCBeingMountedR, TEObject, 0x46411d)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Remembers the owner, then the attributes' links.
  HRESULT ResolveLinks(TEObject* owningResource, TEResourceManager* manager);
  HRESULT ReleaseLinks();

  TMCBeingMountedAttrList attributes;
  uint8_t byFriendlies = 1;
  uint8_t byNeutrals = 1;
  uint8_t byHostiles = 1;
  TEObject* owner = nullptr;  // not counted
};

// A mount's resource. After the character resource's fields: 200 who may
// ride it, 201 the catch-mount task settings, 202/203 the scripts run when
// a rider mounts and dismounts, 204 the dismount multimedia, 205 the hit
// point bonus while possessed (10).
class TMountableCharacterR : public TCharacterR {
  TE_CLASS_INFO(TMountableCharacterR, TCharacterR, 0x464118)

 public:
  // A rider kind as resolved: type 0 skipped; 1 to 4 match the kinds 1, 2,
  // 4 and 8; above 4 ends the list.
  struct BeingMountedEntry {
    int32_t type = 0;
    TERef resource;  // TCharacterR
  };
  TMountableCharacterR();
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Mountable Character"; }
  // The character resource's links, then the rider kinds' (a failure
  // answered at once; the resolved kinds then fill beingMounted), the task
  // settings and the multimedia; released in the reverse order.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  // The first matching entry's resource; null without a match.
  TCharacterR* FindMountedResource(int32_t minionKind) const;

  TMCBeingMountedR riders;
  TTaskResource catchMountTask;
  TKZScriptData onMountedScript;
  TKZScriptData onDismountedScript;
  TMultimediaR becomeDismountedMultimedia;
  float possessedHitPoints = 10.0f;
  std::vector<BeingMountedEntry> beingMounted;  // the riders' kinds resolved
};

class TMountableCharacterE;

// The mount's scripts ("Global Script OnMountedByRider" and "Global Script
// OnDismountedByRider") run through its script control for the event of
// that name with the rider; the scripted controls install it. Unset, they
// do not run.
using TMountScriptRunner = void (*)(TMountableCharacterE* mount, const TKZScriptData& script, const char* event,
                                    TCharacterE* rider);
void SetMountScriptRunner(TMountScriptRunner runner);

// The mount's script control: the character's, and the triggers
// "OnMountedByRider" (filed as 100) and "OnDismountedByRider" (101).
class TMountableCharacterESC : public TCharacterESC {
  TE_CLASS_INFO(TMountableCharacterESC, TCharacterESC, 0x464503)

 public:
  TMountableCharacterESC();
  ~TMountableCharacterESC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;
  void Renew(TERef& holder) override;

  TKZScriptTrigger onMountedByRider;
  TKZScriptTrigger onDismountedByRider;
};

// The mount's view makes the character image of its class.
class TMountableCharacterV : public TCharacterV {
  TE_CLASS_INFO(TMountableCharacterV, TCharacterV, 0x46411a)

 public:
  void CreateImage(TERef& out) override;
};

// Applies the character view's snapshot as any character image does.
class TMountableCharacterI : public TCharacterI {
  TE_CLASS_INFO(TMountableCharacterI, TCharacterI, 0x46411b)
};

// A character a minion can ride: carrying a rider it is the rider's slave,
// held where the rider puts it and in its resource's "MOUNT_SLAVE" mode.
class TMountableCharacterE : public TCharacterE {
  TE_CLASS_INFO(TMountableCharacterE, TCharacterE, 0x464119)

 public:
  static constexpr int32_t kInteractionMount = 35;
  static constexpr uint32_t kParkedMountResourceClassId = 0x464142;
  static constexpr uint32_t kParkedMountBehaviorClassId = 0x464143;
  static constexpr const char* kSlaveModeName = "MOUNT_SLAVE";

  // Its script control is a TMountableCharacterESC.
  TMountableCharacterE();
  bool KeepsOwnOccupancyTest() const override;
  void CreateView(TERef& out) override;

  // 2 while ridden, else the character's answer.
  int32_t IsMounted() override;
  // The mounted-minion resource a rider turns into: none for a rider that
  // is no minion; else the first of the resource's rider kinds that
  // matches the rider's kind (see FindMountedResource).
  TCharacterR* GetMorphTarget(TCharacterE* newRider);
  // -1 with a rider already. Else the rider leads it, its mixer follows the
  // rider's, it is held and parked (no footprints), takes the "MOUNT_SLAVE"
  // mode its resource lists and raises "OnMountedByRider". A refused mixer
  // link or mode, or a rider that died or left the world during the event,
  // undoes all of it: the refusal (-1 for the rider) is answered and the
  // mount is free.
  int32_t AcceptRider(TCharacterE* newRider) override;
  // Lets its rider go (once, also when the rider leaves the world during
  // it): it takes the rider's place, stops what it did, drops its mixer
  // link, raises "OnDismountedByRider", plays its resource's "Become
  // Dismounted Multimedia" and, with a park time (µs, above 0),
  // is parked by its resource's parked-mount behaviour; without one it
  // returns to its resource's default mode.
  void ReleaseRider(int64_t parkTime) override;
  // The remount wait (µs), kept as given; negative blocks for good. After
  // the mount's death the block stays until it is resurrected (the death
  // hands a plain dismount to its catcher too).
  void SetDismountDelay(int64_t delay) override;
  // The wait in seconds: negative blocks for good, a NaN means none, and
  // values past the range saturate (they count down like any other).
  void SetRemountDelay(float seconds);
  // Parks the mount its rider left for the time (microseconds): the
  // parked-mount behaviour of its resource's list takes the rider and the
  // time, the forced list empties and the behaviour is queued; the rider
  // keeps the mount.
  // -1 without such a resource, -2 when none can be made, else the
  // refusal of the behaviour or of the queue (a dead mount).
  int32_t ParkAfterDismount(TCharacterE* leftBy, int64_t time);
  bool CanBeMountedNow() const { return remountDelay == 0; }
  // The running, a queued or one of its own behaviours is a parked mount's.
  static bool HasAnyParkedMountBehavior(TCharacterE* character);
  // The character's update; while ridden it stands where its rider does;
  // the remount wait counts down to 0 (a negative one stays).
  void Update(int64_t time, int64_t elapsed) override;
  // Lets its catcher and rider go and is no longer held or parked by them,
  // then the character's.
  void Deactivate() override;
  // Its riders leave and it can never be mounted again; then the
  // character's.
  void DieFromDamage(TKZEntity* killer, const TCHitRecord* record, const TCHitRecord* extra) override;
  int32_t Resurrect(TKZEntity* source, const TKZNode& node, float fraction) override;
  // A ridden mount hands the hit to its rider.
  void OnVacuumProjectileHit(TKZEntity* projectile, TKZEntity* owner) override;
  bool IsNotMountedOrKnockedBack() override;
  // The character's; a rider that is its player's possessed minion adds the
  // resource's "PossessedHP (mod)".
  void GetMultiplayerDefenses(TDefenseValues* values) override;
  // The asker may mount it now: the lock-out allows it, it is interactable,
  // the relation (0 neutral, 1 friendly, 2 hostile; others refuse) is one
  // its resource lets mount, no rider and no remount wait.
  bool MayBeMountedBy(TLocalEntity* asker);
  // The character's listing; then 35 for an asker that rides nothing and may
  // mount it.
  int32_t ListInteractionsFor(TLocalEntity* actor, TEIntList* list) override;
  // For a player whose character may mount it: 35 with the catch-mount
  // task's spawn radius, priority set and sweep flag; otherwise the
  // character's answer.
  int32_t QueryComponentInteraction(const TaskRequest& request, TaskDetail* out) override;
  using TCharacterE::QueryComponentInteraction;
  // The resource's script for the event, then the control's trigger of
  // that name with the mount as subject and the rider as the other.
  void FireMountedByRider(TCharacterE* by);
  void FireDismountedByRider(TCharacterE* by);
  void FireRiderTrigger(bool mounted, TCharacterE* by);

  TERef catcher;              // TCharacterE catching it (the catch-mount task's)
  TERef rider;                // TCharacterE
  int64_t remountDelay = 0;   // microseconds; negative: for good

 private:
  // Steps 2-4 of accepting undone: the rider and leader go, the mixer link,
  // the hold and the parked count.
  void UndoAccept();
  uint8_t heldByRider_ = 0;
  uint8_t blockedByDeath_ = 0;
};

