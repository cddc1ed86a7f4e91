// The least world-object classes the characters name: the object resource
// and entity bases, the custom object resource and the two object
// resources character links accept (a transportable object and a web
// cocoon). Their own data and behaviour belong to the world objects; here
// they carry their class identity only, so that links and kind tests work.
// Also the footprint settings that object and item resources embed, and the
// collision-part visit custom objects (and explosives) share.
#pragma once
#include <cstdint>

#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/CustomTargetPriorities.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Values/SuctionBuffer.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/MouseTrap.h"
#include "game/Objects/ObjectBase.h"
#include "game/Objects/CustomObject.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/ObjectFootprint.h"
#include "game/Objects/OwnedFactories.h"
#include "game/Objects/Props/Flammable.h"
#include "game/Objects/Props/Props.h"
#include "game/Objects/States/StateObject.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Models/REModelLinks.h"

class TEResourceManager;
class TREColliderResource;
class TREModelResource;
class TDamageOR;
class TKZMoveNodeList;
class TTargetPrioritySet;

// Makes transportables (TTransportableOE, game/Objects/Transportables.h).
class TTransportableOR : public TCustomOR {
  TE_CLASS_INFO(TTransportableOR, TCustomOR, 0x46305b)

 public:
  HRESULT CreateEntity(TERef& out) override;
};

// The web cocoon's animation states as far as they are built: the duration
// of each (0 wrap, 1 hold, 2 release) and the length of the release
// animation, microseconds. Not stored yet: a cocoon read from a pack has all
// zeros (each state passes at once and the hold lasts the web's whole hold
// time).
struct TWebCocoonTimings {
  int64_t stateDurations[3] = {0, 0, 0};
  int64_t releaseAnimationLength = 0;
};

// Makes web cocoons (TWebCocoonOE, game/Objects/States/WebCocoon.h).
class TWebCocoonOR : public TStateOR {
  TE_CLASS_INFO(TWebCocoonOR, TStateOR, 0x463119)

 public:
  const char* GetTypeTag() override { return "Web Cocoon"; }
  HRESULT CreateEntity(TERef& out) override;
  void CreatePreviewData(TERef& out) override;

  TWebCocoonTimings timings;
};

// What the attack task offers an asking character.
struct TDamageTaskOffer {
  int32_t kind = 0;
  TTargetPrioritySet* prioritySet = nullptr;
  float radius = 0.0f;
  uint8_t sweep = 0;
};

class TDamageOE;

// A damage object's attach tracker (the object alive by its own answer).
// Reports the base's class identity.
class TDOEAttachTrackerParentE : public TLiveHostAttachTrackerParentE {
 public:
  explicit TDOEAttachTrackerParentE(TDamageOE* owningObject) : object(owningObject) {}

  TDamageOE* object;  // not counted: the object holds the tracker

 protected:
  bool IsHostAlive() override;
  TKZEntity* GetHost() override;
};

// The objects projectiles meet: damage objects (a live state object with a
// life tracker), props a vacuum shot leaves behind, and flammable objects
// a burning projectile passes. Damage objects: game/Objects/States/
// DamageObject.cpp.
class TDamageOE : public TStateOE {
  TE_CLASS_INFO(TDamageOE, TStateOE, 0x463015)

 public:
  static constexpr int32_t kAttackTaskKind = 4;
  static constexpr int32_t kAttachTaskKind = 24;
  static constexpr int32_t kCommandHit = 8195;        // world time, then the hit direction
  static constexpr int32_t kCommandDestroyed = 8196;  // no data
  static constexpr uint32_t kSuctionProjectileClassId = 0x463125;
  // The region tree tests the object's bounding sphere against its regions.
  static constexpr uint32_t kEntityFlagRegionChecked = 0x20000;

  TDamageOE();
  ~TDamageOE() override;

  // A released child attaches nowhere for a second.
  static constexpr int64_t kReleaseLockout = 1000000;

  // The state object's fields, then 61 the life tracker and 62 the attach
  // tracker.
  void SerializeFields(TEStorageStream* stream) override;
  // The state object's, then "Life" (get only).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The state object's messages; then the vacuum-gun check on area damage
  // and projectile hits, OnDamaged or OnDestroyed on the tracker's damaged
  // report, leaving the world on its destroy report; every message but the
  // destroy report then reaches the life tracker.
  void Notify(TENotifyMessage* message) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override;
  // The state object's binding; then the life tracker takes the resource's
  // life settings.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  // The state object's update; regeneration; the suction; while the impact
  // buffer is below its maximum it refills and asks for the next tick.
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // The state's model as the one collision mesh, none without it.
  int32_t GetCollisionModelCount() override;
  TREModelResource* GetCollisionModel(int32_t index) override;
  // The footprint's cells into the session while alive (or always with
  // "Enable Footprint After Death"), not for the object itself moving.
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override;
  // Whether the footprint is marked for the moving entity (none: null).
  bool MarksFootprintFor(const TKZLocalEntity* mover);
  // The footprint's cells on the move grid: their count, -1 off a grid.
  int32_t CollectFootprintCells(TKZMoveNodeList* out);
  TLifeTrackerE* GetLifeTracker() override { return &lifeTracker; }
  TLifeTrackerE* GetOwnLifeTracker() override { return &lifeTracker; }
  // The level script's custom target priorities, which attackers' sets read.
  CustomTargetPriorities* GetCustomTargetPriorities() override { return &customTargetPriorities; }
  const TKZPriorityOverride* GetPriorityOverrides() override { return customTargetPriorities.slots; }
  // Alive, and the damage not fully resisted unless the query ignores
  // immunity.
  bool CanBeTargetedBy(const DamageQuery* query) override;
  // Active and no target-lock prevention.
  bool IsEntityActive() override;
  // The base's bar, else life / maximum within 0..1.
  int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player) override;
  int32_t GetSurroundSettings(TSurroundSettings* out) override;
  TEObject* GetAttachTrackerParent() override { return &attachTracker; }
  TKZEntityMemberList* GetMemberList() override { return &members; }
  // The components' interaction first; then the attack task's offer while
  // attackable (the record is `taskOffer`); -1 when refused by the
  // lock-out or while sucked in.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  // The highest reference point of the collision models' shapes, placed
  // by the object's transform and scale; the object's position without
  // one.
  int32_t GetCenterLocation(LocationRecord* out) override;

  // The damaged media, the hit shake (image command 8195).
  virtual void OnDamaged(const TDamageRecord* record);
  // The destroyed media, command 8196, then state 1 with its activation.
  virtual void OnDestroyed(const TDamageRecord* record);
  // Alive, with collision geometry, no target-lock prevention, not being
  // sucked in.
  virtual bool IsAttackable();
  virtual bool IsAlive() { return lifeTracker.life > 0.0f; }
  bool IsTargetLockable() const { return targetLockPrevention <= 0; }
  // The attack task (kind 4) while attackable: -1 when refused by the
  // lock-out, while sucked in or not attackable, or when the task's
  // priority set is not resolved.
  int32_t QueryAttackTask(TLocalEntity* asking, TDamageTaskOffer* out);
  // Appends 4 while attackable, 24 while a point of type 0 is free for the
  // actor, then the character interactions (42); -1 when the lock-out
  // refuses the actor.
  virtual int32_t ListInteractionTypes(TLocalEntity* actor, TEIntList* kinds);
  // What a player's task asks of its target (no asker): the list above.
  int32_t ListInteractions(TEIntList* list) override { return ListInteractionTypes(nullptr, list); }
  // A suction projectile's hit (projectile, attacker) drains the impact
  // buffer; empty, it starts the pull towards a character attacker.
  void CheckVacuumGun(TKZEntity* projectile, TKZEntity* attacker);
  // Starts the pull towards the character: nothing while being sucked or
  // for an attacker that is no character.
  void StartSuction(TKZEntity* attacker);
  TDamageOR* GetDamageResource() const;
  // Its resource's "Targetable By Guarding Greens": green minions on guard
  // flags may pick it as a victim. False without a resource.
  bool IsTargetableByGuardingGreens() const;
  // Releases every attached child, each locked out of attaching for a
  // second.
  void ReleaseAttachedChildren();
  // The tracker's placement: the resource's model at the object's
  // transform, scale 1.
  void PlaceAttachTracker(bool bind);

  TLifeTrackerE lifeTracker;
  TDOEAttachTrackerParentE attachTracker{this};
  TKZEntityMemberList members{this};
  TDamageTaskOffer taskOffer;  // the record of the last interaction answer
  int32_t targetLockPrevention = 0;  // positive: not attackable, not lockable
  CustomTargetPriorities customTargetPriorities;
  // Its resource's "Boltable" and "Boltable By Minions": ranged skills may
  // aim at it, and minions' too.
  uint8_t boltable = 0;
  uint8_t boltableByMinions = 0;
  uint8_t beingSucked = 0;
  uint8_t suctionMediaPlaying = 0;
  int64_t lastSuctionStep = -1;  // world time, -1 none
  SuckIntoCharacterTracker suctionMover;
  TERef sucker;                  // TKZEntity pulling the object in
  struct ImpactBuffer {
    const TSuckIntoCharacterBufferTrackerR* settings = nullptr;  // not counted
    float points = 0.0f;
  };
  ImpactBuffer impactBuffer;
};



// The world objects' classes outside the game's object-class table (views,
// images, footprints, preview data), which the program registers after it.
void RegisterObjectSupportClasses();
// Those and the table's classes that this folder builds, for tests and tools
// that run without the game's table (a class id already registered keeps
// its first entry).
void RegisterObjectClasses();
