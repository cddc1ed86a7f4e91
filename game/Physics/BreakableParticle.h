// Breakable physics particles: fragments that, once at rest, stay in the
// world as obstacles with a life of their own; the player's avatar pushes
// them when it strikes them, and when their life runs out they burst into
// a particle explosion with an effect and a sound and leave the world.
#pragma once
#include <cstdint>

#include "game/Entity/Core/LifeTracker.h"
#include "game/Objects/ObjectBase.h"
#include "game/Objects/ObjectFootprint.h"
#include "game/Objects/Objects.h"
#include "game/Physics/ParticleExplosion.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/Effects/KZEffectLinks.h"

struct TDamageRecord;

// The breakable configuration every fragment list info carries.
class TBreakableSimPhysicsParticleR : public TObjectR {
  TE_CLASS_INFO(TBreakableSimPhysicsParticleR, TObjectR, 0x46BA22)

 public:
  // The player's avatar: the only striker that pushes a breakable.
  static constexpr uint32_t kAvatarClassId = 0x46401A;
  // The push per kilogram of the piece.
  static constexpr float kPushPerMass = 300.0f;

  // The placed object's fields, then 30 task, 31 life, 32 the destroy
  // explosion, 33 the destroy effect, 34 the destroy sound.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // With the owning fragment list info's links; the task's priority set
  // from the system pack of the manager's game.
  void ResolveOwnLinks(TEObject* owner, TEResourceManager* manager, TELibrary* library);
  void ReleaseOwnLinks();

  TTaskResource task;
  TLifeTrackerR life;
  TPhysicsParticleExplosionInfo destroyExplosion;
  TKZFXLink destroyEffect;
  TKZSFXLink destroySound;
};

class TBreakableSimPhysicsParticleE : public TSimPhysicsParticleE {
  TE_CLASS_INFO(TBreakableSimPhysicsParticleE, TSimPhysicsParticleE, 0x46BA21)

 public:
  TBreakableSimPhysicsParticleE() { lifeTracker.owner = this; }

  // Breakables never fade.
  void SetFadeWhenIdle() override {}
  // The particle's update, then the footprint follows it.
  void Update(int64_t time, int64_t elapsed) override;
  // The particle's activation; the footprint registers with this owner.
  void Activate(TKZWorld* world) override;
  // The particle's deactivation; the footprint's nodes leave the grid and
  // the life tracker forgets its death.
  void Deactivate() override;
  // The placed object's; a struck avatar's hit (kind 1) pushes, the end of
  // the life bursts the piece apart; then the life tracker hears it.
  void Notify(TENotifyMessage* message) override;
  TLifeTrackerE* GetLifeTracker() override { return &lifeTracker; }
  TLifeTrackerE* GetOwnLifeTracker() override { return &lifeTracker; }
  bool CanBeTargetedBy(const DamageQuery*) override { return IsStanding(); }
  // Refused by the multiplayer lock-out; the components' interaction first;
  // then, while standing, the attack task (kind 4) of the resource's task
  // (the record is `taskOffer`): -1 when it names no priority set.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  // While standing the bar floats at the piece's centre raised by the
  // task's icon offset; answers 0 either way.
  int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player) override;
  // Settled and in the world.
  bool IsStanding() const { return settled && IsActive(); }
  // While standing: the resting place's node and the piece's centre, in the
  // world and in the node layer's frame; -1 while it moves.
  int32_t GetCenterLocation(LocationRecord* out) override;
  // While standing on a known node: that node grown through the footprint
  // by the asker's rings + 1, as move targets; -1 when none has a place.
  int32_t CollectApproachNodes(const TApproachRequest& request, TKZMoveTargetList* out) override;
  // The attackers' ring: 0.4 of the bounds' diagonal over the slot spacing,
  // in slots round a full turn, queueing a metre beyond it.
  int32_t GetSurroundSettings(TSurroundSettings* out) override;
  // The attack task (kind 4) while standing; -1 when the lock-out refuses
  // the actor.
  int32_t ListInteractionTypes(TLocalEntity* actor, TEIntList* kinds);
  // What a player's task asks of its target (no asker): the list above.
  int32_t ListInteractions(TEIntList* list) override { return ListInteractionTypes(nullptr, list); }

  // Only the avatar pushes: away from it, by the piece's mass x 300, at the
  // hit point when the record has one.
  void Push(TEObject* sender, const TDamageRecord* record);
  // The destroy explosion, effect and sound at the world centre; then the
  // piece leaves the world.
  void BurstApart();

  TBreakableSimPhysicsParticleR* GetBreakableResource() const;
  // While standing: the footprint moves to the piece's resting place once
  // it is more than 0.5 m from where it was last placed.
  void UpdateFootprint();

  TOFootprint footprint;
  TLifeTrackerE lifeTracker;
  TEVector3 worldCentre = {0.0f, 0.0f, 0.0f};
  TKZNode restingNode = {-1, -1, -1};  // the node nearest the resting place
  bool footprintPlaced = false;
  TEVector3 footprintPosition = {0.0f, 0.0f, 0.0f};
  TREModelResource* explosionModel = nullptr;  // null: the destroy explosion's own model
  TDamageTaskOffer taskOffer;  // the record of the last interaction answer
};

void CreateBreakableSimPhysicsParticle(TERef& out);

void RegisterBreakableParticleClasses();
