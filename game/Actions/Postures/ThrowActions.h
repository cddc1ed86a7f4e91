// Bodies in flight: the plummet (a ballistic fall under gravity up to a
// terminal velocity that bounces off blocks, lands or dies, lies stunned and
// stands up), the thrown action (a plummet whose contacts deal damage and
// may gib the body) and the throw (the thrower's animation that launches
// the character it holds at a target at its release time).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObjectList.h"
#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterSubResources.h"

class TKZWorld;

class TCPlummetAR : public TCCustomAR {
  TE_CLASS_INFO(TCPlummetAR, TCCustomAR, 0x46c009)

 public:
  static constexpr float kDefaultRadius = 1.5f;

  TCPlummetAR() { significance = 2; }
  // The custom action's fields, 30 "Terminal Velocity", 31 "Max Survivable
  // Speed", 33 "Stand Up Anim", 34 "Ground Hit Anim", 35 "Stun Time", 36
  // "Character Radius".
  void SerializeFields(TEStorageStream* stream) override;
  // Negative speeds and stun times are set as 0; the radius as given.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Plummet"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  // The radius the fall walks with: "Character Radius" when it is a finite
  // positive number, else the default 1.5 m (a stored 0, a negative value
  // or not a number would never advance).
  float WalkRadius() const;

  float terminalVelocity = 30.0f;    // "Terminal Velocity"
  float maxSurvivableSpeed = 20.0f;  // "Max Survivable Speed"
  TKZAnimationLink groundHitAnimation;  // "Ground Hit Anim"
  TKZAnimationLink standUpAnimation;    // "Stand Up Anim"
  float stunTime = 1.0f;             // "Stun Time"
  float characterRadius = 1.5f;      // "Character Radius"
};

class TCThrownAR : public TCPlummetAR {
  TE_CLASS_INFO(TCThrownAR, TCPlummetAR, 0x46bca5)

 public:
  // The plummet's fields, 45 "Gib On Contact".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Thrown"; }
  void CreateActionEntity(TERef& out) override;

  bool gibOnContact = false;  // "Gib On Contact"
};

class TCThrowAR : public TCCustomAR {
  TE_CLASS_INFO(TCThrowAR, TCCustomAR, 0x46bca3)

 public:
  TCThrowAR() { significance = 2; }
  // The custom action's fields, 30 "Release Time (Seconds)", 31
  // "Projectile Damage", 32 "Throw Speed", 33 "Damage Radius".
  void SerializeFields(TEStorageStream* stream) override;
  // A release time not above 0 is set as 0, a speed below 5 as 5.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Throw"; }
  void CreateActionEntity(TERef& out) override;

  float releaseTime = 0.0f;       // "Release Time (Seconds)"
  TDamageValues projectileDamage;  // "Projectile Damage"
  float throwSpeed = 10.0f;       // "Throw Speed"
  float damageRadius = 2.0f;      // "Damage Radius" (kept; launches use 2.0)
};

class TCPlummetAE : public TCCustomAE {
  TE_CLASS_INFO(TCPlummetAE, TCCustomAE, 0x46c008)

 public:
  enum : int32_t { kNotStarted = 0, kFalling = 1, kStunned = 3, kStandingUp = 4, kDone = 5 };
  enum : int32_t { kContactNone = 0, kContactBounce = 1, kContactFatal = 2 };
  static constexpr float kGravity = 9.8f;
  static constexpr float kGroundSearchRadius = 1.5f;
  static constexpr float kMostFallSteps = 256.0f;  // sub-steps of one update's fall, at the most
  static constexpr uint32_t kStateSavedBit = 0x100;
  static constexpr uint32_t kBlockEntity = 0x461030;

  // The launch record's velocity, ignored layer and entity, flags and
  // damage.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // Lying stunned counts as knocked back.
  bool CountsAsKnockedBack() const override { return phase == kStunned; }
  virtual int32_t GetContactResponse(TKZLocalEntity* entity);
  // The entities whose regions meet the sphere, the character excluded.
  virtual void CollectContacts(const TEVector3& centre, float radius, TEObjectList* out);

  // One falling step of the elapsed microseconds.
  void FallStep(int64_t elapsed);
  // Survives on a node no faster than "Max Survivable Speed": lies stunned
  // (or ends on hazard ground); else dies.
  void Land(const TKZNode* node, const TEVector3& position);
  void StandUp();
  TCPlummetAR* Plummet() const;
  // A node the fall may land on (used by the ground search).
  bool AcceptLandingNode(const TKZNode& node);

  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  int32_t ignoredLayer = -1;
  uint8_t failOnForcedSlide = 0;
  int32_t phase = kNotStarted;
  int64_t phaseTimer = 0;
  uint8_t savedStateBit = 0;
  TEObjectList contacts;
  TERef ignoredEntity;
  const TDamageValues* damage = nullptr;  // the thrower resource's; not counted
  float damageRadius = 0.0f;
  int32_t refusedNodes = 0;  // of the current ground search
  int32_t subSteps = 0;      // walked since Start
  int32_t responses = 0;     // contact responses asked since Start
};

class TCThrownAE : public TCPlummetAE {
  TE_CLASS_INFO(TCThrownAE, TCPlummetAE, 0x46bca4)

 public:
  // Area damage around a point, as the game's world deals it; installed by
  // the world, else the thrown action sends the area hit to every entity
  // with a life tracker in the sphere.
  using AreaDamageDealer = int32_t (*)(TKZWorld* world, const TEVector3& centre, float radius, TKZEntity* source,
                                       const TDamageValues& damage, const TEVector3& direction);
  static void SetAreaDamageDealer(AreaDamageDealer dealer);

  // Damages the entity (directly, or around it within the damage radius),
  // then 2 with "Gib On Contact", else 1 for a block, else 0.
  int32_t GetContactResponse(TKZLocalEntity* entity) override;
};

class TCThrowAE : public TCCustomAE {
  TE_CLASS_INFO(TCThrowAE, TCCustomAE, 0x46bca2)

 public:
  static constexpr int32_t kHoldPoint = 5;
  static constexpr float kLaunchGravity = 9.8f;
  static constexpr float kLaunchDamageRadius = 2.0f;

  // The target entity (counted).
  int32_t FillRequest(const TCActionRequest& request) override;
  // -1 without a held character or a target; else the throw animation.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // A throw stopped before its release still launches.
  void Stop(const int64_t* now) override;
  // The first taken attach point of kind 5 holding a character.
  int32_t FindHeldCharacter();
  // The launch velocity toward the point from the held character's
  // position; straight up or down when the point lies above or below it.
  static TEVector3 LaunchVelocity(const TEVector3& from, const TEVector3& to, float speed);
  // The release: the held body launched through a new thrown behaviour.
  // (Named apart from the reference count's Release.)
  void LetGo();

  TERef heldCharacter;
  TERef target;
  TKZNode targetNode;
  TEVector3 targetPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  uint8_t released = 0;
};
