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
  // Every attribute's link in list order; the first failure answered.
  HRESULT ResolveLinks(TEResourceManager* manager, TELibrary* library);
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
  HRESULT ResolveLinks(TEObject* owningResource, TEResourceManager* manager, TELibrary* library);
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

// A character a minion can ride: carrying a rider it is the rider's slave.
class TMountableCharacterE : public TCharacterE {
  TE_CLASS_INFO(TMountableCharacterE, TCharacterE, 0x464119)

 public:
  bool KeepsOwnOccupancyTest() const override;
  static constexpr int32_t kScriptEventMountedByRider = 0;  // "OnMountedByRider"

  int32_t IsMounted() override;
  // -1 with a rider already; else the rider leads it, its mixer follows the
  // rider's, it freezes, takes the "MOUNT_SLAVE" mode, raises
  // "OnMountedByRider" and runs its script.
  int32_t AcceptRider(TCharacterE* rider) override;
  // Its dismounted script runs; free again: without a delay it unfreezes at
  // once. With a delay it is parked for it when its resource has a parked
  // mount, else it unfreezes once the delay has run on its own clock.
  void ReleaseRider(int64_t delay) override;
  // The wait before it may be mounted again (microseconds); negative blocks
  // it for good.
  void SetDismountDelay(int64_t delay) override { dismountDelay = delay; }
  // Parks the mount its rider left for the time (microseconds): the
  // parked-mount behaviour of its resource's list takes the rider and the
  // time, the forced list empties and the behaviour is queued; the rider
  // keeps the mount.
  // -1 without such a resource, -2 when none can be made, else the
  // refusal of the behaviour or of the queue (a dead mount).
  int32_t ParkAfterDismount(TCharacterE* leftBy, int64_t time);
  static constexpr uint32_t kParkedMountResourceClassId = 0x464142;
  bool CanBeMountedNow() const { return dismountDelay == 0; }
  // The character's update; the remount wait counts down to 0 (a negative
  // one stays).
  void Update(int64_t time, int64_t elapsed) override;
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
  static constexpr int32_t kInteractionMount = 35;

  TERef rider;                 // TCharacterE
  int64_t dismountDelay = 0;   // the remount wait, microseconds; negative: for good
  int64_t unfreezeAt = -1;     // localTime of a delayed release
  TEString behaviorModeName;   // "MOUNT_SLAVE" while ridden
  int32_t mountedEvents = 0;   // "OnMountedByRider" raised
};

