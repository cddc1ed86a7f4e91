// Two triggerable components that put the debris machinery to work on
// ordinary entities: the fragments component collapses a prepared fragment
// list once when triggered (never in a multiplayer game, whose stations
// share no physics world); the particle explosion component posts a
// cosmetic burst of debris at its entity, at the entity's scale.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Components/Triggerable.h"
#include "game/Physics/FragmentList.h"
#include "game/Physics/ParticleExplosion.h"

class TPhysicsFragmentsComponentR : public TTriggerableComponentR {
  TE_CLASS_INFO(TPhysicsFragmentsComponentR, TTriggerableComponentR, 0x46BB1C)

 public:
  // Triggered explicitly.
  TPhysicsFragmentsComponentR();
  // The triggerable fields, then 50 the fragment list link.
  void SerializeFields(TEStorageStream* stream) override;
  // "Fragment List".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Physics Fragment List".
  void GetTypeText(TEString& out) override;
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  HRESULT ReleaseLinks() override;
  // The linked list info; null when unset or not a fragment list.
  TFragmentListInfo* GetListInfo();

  TFragmentListInfoResourceLink fragmentList;
};

class TPhysicsFragmentsComponentE : public TTriggerableComponentE {
  TE_CLASS_INFO(TPhysicsFragmentsComponentE, TTriggerableComponentE, 0x46BB1B)

 public:
  static constexpr uint32_t kEntityFlagNoUpdate = 0x100000;

  // Binds the list to the resource's info and the world, then the
  // triggerable's activation.
  void EnterWorld() override;
  // Off the per-tick list; the list's pieces let go, the list unbound.
  void LeaveWorld() override;
  // Collapses the list at the entity's pose, once (see the .cpp).
  void Execute() override;
  // The list's tick; off the per-tick list once it is no longer busy.
  void ScheduledTick(int64_t time) override;

  TFragmentList fragments;
  int32_t updateWords[2] = {-1, -1};
  int64_t lastTickTime = -1;
};

class TParticleExplosionComponentR : public TTriggerableComponentR {
  TE_CLASS_INFO(TParticleExplosionComponentR, TTriggerableComponentR, 0x46BB16)

 public:
  // Triggered explicitly.
  TParticleExplosionComponentR();
  // The triggerable fields, then 50 the explosion info (embedded).
  void SerializeFields(TEStorageStream* stream) override;
  // "Explosion Info".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  // "Physics Particle Explosion".
  void GetTypeText(TEString& out) override;
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  HRESULT ReleaseLinks() override;

  TPhysicsParticleExplosionInfo explosion;
};

class TParticleExplosionComponentE : public TTriggerableComponentE {
  TE_CLASS_INFO(TParticleExplosionComponentE, TTriggerableComponentE, 0x46BB17)

 public:
  // Posts the explosion at the entity's pose and scale.
  void Execute() override;
  // What Execute posts through; a test may record it instead.
  using PostFn = int32_t (*)(TKZWorld* world, TREModelResource* model, const PhysicsPose& pose,
                             TPhysicsParticleExplosionInfo* info, float scale);
  static void SetPost(PostFn post);
};
