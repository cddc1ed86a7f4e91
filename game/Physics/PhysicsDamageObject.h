// The physics damage object: a destructible object that collapses into
// simulated fragments when its life runs out, with a kick that throws the
// pieces apart. Without a physics world (a networked match) it falls as a
// plain destructible object: no pieces, no kick, no draw.
#pragma once
#include <cstdint>

#include "game/Objects/Objects.h"
#include "game/Objects/States/DamageObject.h"
#include "game/Physics/FragmentList.h"

class TPhysicsDamageOR : public TDamageOR {
  TE_CLASS_INFO(TPhysicsDamageOR, TDamageOR, 0x46BB10)

 public:
  // Where the kick is centred when the record names no point.
  static constexpr float kKickRadius = 2.0f;

  TPhysicsDamageOR() = default;
  // The damage object's fields, then 250 the fragments link, 251 the kick
  // force (0 when absent) and 254 the attach radius.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  // The list info of the fragments resource; null when the link is unset or
  // does not resolve.
  TFragmentListInfo* GetFragmentListInfo();

  TFragmentListInfoResourceLink physicsFragments;
  float collapseKickForce = 50000.0f;
  float attachPointRadius = 1.0f;
};

class TPhysicsDamageOE : public TDamageOE {
  TE_CLASS_INFO(TPhysicsDamageOE, TDamageOE, 0x46BB11)

 public:
  // The damage object's update; the fragment list's tick; every tick while
  // the list is busy.
  void Update(int64_t time, int64_t elapsed) override;
  // Binds the fragment list to the resource's info and the world.
  void Activate(TKZWorld* world) override;
  // Lets go of the fragment list's links and pieces.
  void Deactivate() override;
  // The damage object's destruction, then the collapse at the object's pose
  // and the kick (see the .cpp).
  void OnDestroyed(const TDamageRecord* record) override;
  // Not paused, and life above 0: a paused wall offers no task and cannot
  // be attacked.
  bool IsAlive() override { return !(flags & kFlagPaused) && lifeTracker.life > 0.0f; }
  // The damage object's answer; failing that, while alive, the attack task
  // (kind 4) of the resource's task. -1 when the lock-out refuses the asker.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  // The damage object's list; then, while alive with an attach point free
  // for the actor, the attach type (24).
  int32_t ListInteractionTypes(TLocalEntity* actor, TEIntList* kinds) override;

  TPhysicsDamageOR* GetPhysicsDamageResource() const;

  TFragmentList fragments;
};

// Where a destruction's kick is centred: the hit point (kind 1), the
// projectile's (2) or the area's centre (3, 4); otherwise a random point
// beside a piece (the origin without pieces, with no draw).
TEVector3 KickCentre(const TDamageRecord* record, TFragmentList* fragments);

void RegisterPhysicsDamageObjectClasses();
