// Physics actor components: the family of entity components that give an
// entity a body in its world's physics world when triggered (on activation
// by default). The static presence is fixed collision that may outlive its
// entity; the moving presence a kinematic body following the entity; the
// driver a dynamic body the entity follows, whose contacts become impact
// sounds and script events. Each may mirror its shapes on the render side
// (messages 24 to 26 to the scene's debris world) so that debris collides
// with it.
//
// Simulation thread only; contacts arrive inside the physics world's step
// on the same thread. A multiplayer game never creates a body: lock-step
// stations have no physics world to agree on.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Components/Triggerable.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "physics/PhysicsWorld.h"

class PresencePoseBatch;
class TKZWorld;
class TREModelResource;

// The render-side pose batch of a game world (null without one); game/World
// installs the source at start-up.
using TPresencePoseBatchSource = PresencePoseBatch* (*)(TKZWorld* world);
void SetPresencePoseBatchSource(TPresencePoseBatchSource source);
PresencePoseBatch* GetPresencePoseBatch(TKZWorld* world);

class TPhysicsActorComponentR : public TTriggerableComponentR {
  TE_CLASS_INFO(TPhysicsActorComponentR, TTriggerableComponentR, 0x46BC3C)

 public:
  static constexpr uint32_t kPropertyTypeCollisionType = 0x46BC3E;
  static constexpr int32_t kMaxCollisionType = 4;

  // Triggered on activation.
  TPhysicsActorComponentR();
  // The triggerable fields, then 50 material (embedded), 51 collision type
  // (default 2), 52 render-side presence (default true).
  void SerializeFields(TEStorageStream* stream) override;
  // "Material", "Collision Type" (values above 4 refused), "Create Render
  // Side Presence".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  void GetTypeText(TEString& out) override;
  // Stores the owner and attaches the material link to its library.
  HRESULT ResolveLinks(TELibrary* library, TKZEntityResource* owner) override;
  HRESULT ReleaseLinks() override;
  // Game entity resources only, and for each kind its refusals (see the
  // kinds' overrides).
  bool AcceptsResource(TKZEntityResource* resource) override;
  // No other component of the family in the list; the static presence and
  // the drivers no water floater either.
  bool AcceptsComponentList(TEObject* list) override;

  // The three queries the live component asks.
  virtual bool IsPersistent() const { return false; }
  virtual bool IsDynamic() const { return false; }
  virtual bool IsStatic() const { return false; }
  virtual bool RefusesWaterFloater() const { return false; }
  // The material's density; 1,000 without a material.
  float GetDensity();
  TPhysicsMaterialR* GetMaterial();

  TPhysicsMaterialRLink material;
  int32_t collisionType = 2;
  bool renderPresence = true;
};

class TPhysicsActorComponentE : public TTriggerableComponentE {
  TE_CLASS_INFO(TPhysicsActorComponentE, TTriggerableComponentE, 0x46BC3D)

 public:
  static constexpr int32_t kMessageAddPresence = 24;
  static constexpr int32_t kMessageRemovePresence = 25;
  // An entity carrying this flag keeps no persistent presence of its own.
  static constexpr uint32_t kEntityFlagNoPersistentPresence = 0x10000;
  static constexpr uint32_t kWorldStateShuttingDown = 0x10;

  ~TPhysicsActorComponentE() override;
  // Creates the presence (the triggerable action).
  void Execute() override;
  // The base's, then the actors released and a persistent presence's
  // entity forgotten by the physics world.
  void LeaveWorld() override;

  // Nothing in a multiplayer game, with actors already made, for a
  // persistent presence of an entity with flag 0x10000, or without a model;
  // else the actors and message 24.
  void CreatePresence();
  // 0, or -1 with nothing left behind.
  int32_t CreateActors(TREModelResource* model);
  // What each kind does to its new actors; nothing here.
  virtual void ConfigureActors() {}
  // Releases every actor; message 25 for a render-side presence that is
  // not persistent. 0.
  int32_t ReleaseActors();

  TPhysicsActorComponentR* GetActorResource() const;
  TLocalEntity* GetOwner() const;
  TPXCWorld* GetPhysicsWorld() const;
  TPXCActor* GetFirstActor() const { return actors.empty() ? nullptr : actors[0]; }

  std::vector<TPXCActor*> actors;
};

class TPhysicsStaticPresenceComponentR : public TPhysicsActorComponentR {
  TE_CLASS_INFO(TPhysicsStaticPresenceComponentR, TPhysicsActorComponentR, 0x46BC42)

 public:
  // The actor fields, then 60 "Kill Presence With Entity".
  void SerializeFields(TEStorageStream* stream) override;
  // The actor properties; "Kill Presence With Entity" not for a state
  // block's or state object's resource.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  void GetTypeText(TEString& out) override;
  bool AcceptsResource(TKZEntityResource* resource) override;
  // Unless the owner is a state block or state object or the presence dies
  // with its entity.
  bool IsPersistent() const override;
  bool IsStatic() const override { return true; }
  bool RefusesWaterFloater() const override { return true; }
  bool OwnerIsState() const;

  bool killWithEntity = false;
};

class TPhysicsStaticPresenceComponentE : public TPhysicsActorComponentE {
  TE_CLASS_INFO(TPhysicsStaticPresenceComponentE, TPhysicsActorComponentE, 0x46BC41)

 public:
  static constexpr int32_t kMessageRebuild = 0x70098;

  // Shape group 2, actor group 1.
  void ConfigureActors() override;
  // The triggerable's; 0x70098 rebuilds the presence.
  void Notify(TENotifyMessage* message) override;
};

class TPhysicsMovingPresenceComponentR : public TPhysicsActorComponentR {
  TE_CLASS_INFO(TPhysicsMovingPresenceComponentR, TPhysicsActorComponentR, 0x46BC79)

 public:
  HRESULT CreateComponent(TERef& out) override;
  void GetTypeText(TEString& out) override;
  bool AcceptsResource(TKZEntityResource* resource) override;
  bool IsDynamic() const override { return true; }
};

class TPhysicsMovingPresenceComponentE : public TPhysicsActorComponentE {
  TE_CLASS_INFO(TPhysicsMovingPresenceComponentE, TPhysicsActorComponentE, 0x46BC78)

 public:
  // Kinematic with the material's density, actor group 4.
  void ConfigureActors() override;
  // Every actor to the entity's pose; the render side told.
  void OnTransformChanged() override;
};

class TPhysicsDriverComponentR : public TPhysicsActorComponentR {
  TE_CLASS_INFO(TPhysicsDriverComponentR, TPhysicsActorComponentR, 0x46BC40)

 public:
  // The actor fields, then 61 and 62 the dampings, 63 impact sound, 64 the
  // contact ignore time (seconds, default 0.2).
  void SerializeFields(TEStorageStream* stream) override;
  // The dampings store 0 for a negative (or NaN) input.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateComponent(TERef& out) override;
  void GetTypeText(TEString& out) override;
  bool AcceptsResource(TKZEntityResource* resource) override;
  bool IsDynamic() const override { return true; }
  bool RefusesWaterFloater() const override { return true; }

  float linearDamping = 0.0f;
  float angularDamping = 0.0f;
  bool playImpactSound = false;
  float contactIgnoreTime = 0.2f;
};

class TPhysicsDriverComponentE;

// The driver's contacts: every contact point whose other party is an entity
// (or the terrain) goes to the driver.
class TPhysicsDriverComponentContactReporter : public TPXCContactReporter {
 public:
  TPhysicsDriverComponentContactReporter() { reportLevel = 3; }
  void OnContactPoint(TPXCActor* other, void* otherEntity, uint32_t events, const TEVector3& normal,
                      const TEVector3& point) override;

  TPhysicsDriverComponentE* owner = nullptr;
};

class TPhysicsDriverComponentE : public TPhysicsActorComponentE {
  TE_CLASS_INFO(TPhysicsDriverComponentE, TPhysicsActorComponentE, 0x46BC3F)

 public:
  // Script events raised on a custom object.
  static constexpr int32_t kEventAtRest = 58;
  static constexpr int32_t kEventGroundHit = 59;
  static constexpr int32_t kEventWallHit = 60;
  static constexpr int32_t kEventCharacterHit = 61;
  static constexpr int32_t kEventOtherHit = 62;
  static constexpr float kGroundNormalY = 0.77f;
  static constexpr float kRestSpeedSquared = 0.010000001f;
  static constexpr float kNodeSearchDistanceSquared = 0.25f;
  static constexpr uint32_t kEntityFlagNoUpdate = 0x100000;
  static constexpr uint32_t kBlockEntityClassId = 0x461030;
  static constexpr uint32_t kCharacterEntityClassId = 0x464016;

  TPhysicsDriverComponentE();
  // Dynamic with the material's density, pose and velocity read back, the
  // dampings, actor group 3, the reporter; on the component scheduler; the
  // ignore timer from the resource.
  void ConfigureActors() override;
  // The base's and off the scheduler.
  void LeaveWorld() override;
  // The per-tick update, with the time elapsed since the last one.
  void ScheduledTick(int64_t time) override;
  virtual void Update(int64_t elapsed);
  void HandleContact(TEObject* other, const TEVector3& normal, const TEVector3& point);
  // The event a contact raises: 59 or 60 for the terrain or a block by the
  // normal's steepness, 61 a character, 62 anything else.
  static int32_t ContactEvent(TEObject* other, const TEVector3& normal);

  // 0, or -1 without an actor (the timer then -1).
  int32_t SetContactIgnoreTime(int64_t microseconds);
  // 0, or -1 without an actor or for a force that is not finite.
  int32_t ApplyForce(float x, float y, float z);
  // Along the entity's forward axis (level: no vertical part), of length
  // strength.
  int32_t KickForwards(float strength, bool flat);

  TEVector3 lastNodePosition = {0.0f, 0.0f, 0.0f};
  TPhysicsDriverComponentContactReporter contactReporter;
  int64_t contactIgnoreTimer = -1;
  bool restArmed = false;
  int64_t lastTickTime = -1;
};

// The first driver of the entity's components (active or not), or null.
TPhysicsDriverComponentE* FindPhysicsDriver(TKZEntity* entity);
