// How a character takes damage and dies: the reaction to a hit (hit
// animation, hostility, contact radius, stumble, impact multimedia), hurt
// reactions, the killing blow with gibbing, Die with its death set-up, the
// kill operations, corpses and resurrection, the death fade, heals and
// status effects, mana; and the least forms of the effect list the steps
// fill.
#include <climits>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Math/ERandom.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/DeathBehaviorStep.h"
#include "game/Characters/Core/CharacterEventKind.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/World/KZWorld.h"

namespace {

TCharacterE* AsCharacter(TEObject* object) {
  return object && object->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(object) : nullptr;
}

constexpr uint32_t kHitActionClassId = 0x46441b;  // TCHitAR
constexpr uint32_t kWaterCellBits = 0x800080;

// The combat defaults when a character's own values are negative.
const TCombatRS& CombatDefaults() {
  // Made once from the C runtime's heap and never destroyed: the first caller
  // is often the simulation thread, whose own heap is gone by the time the
  // program exits.
  static const TCombatRS* defaults = [] {
    TEHeapScopeGuard crt(nullptr);
    return new TCombatRS;
  }();
  return *defaults;
}

// The largest of the character's, its group's and its side's counts.
int32_t SpreadLevel(int32_t own, const TGroupE* group, const TSideE* side, bool onDeath) {
  int32_t level = own;
  if (group) level = std::max(level, onDeath ? group->onDeathHostile : group->onDamageHostile);
  if (side) level = std::max(level, onDeath ? side->onDeathHostile : side->onDamageHostile);
  return level;
}

// Level 1 the character, 2 its group, 3 every group of its side treat the
// side as hostile.
void SpreadHostility(TCharacterE* character, int32_t level, TSideE* hostile) {
  TGroupE* group = character->group.As<TGroupE>();
  switch (level) {
    case 1:
      character->AddHostileSide(hostile);
      break;
    case 2:
      if (group) group->MakeMembersHostile(hostile);
      break;
    case 3:
      if (TSideE* own = character->GetSide()) own->MakeGroupsHostile(hostile);
      break;
    default:
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Effects.

void TCSelfDestructEffect::SetupSelfDestruct(const TCSelfDestructSetup& setup) {
  Setup(setup);
  damage = setup.damage;
  radius = setup.radius;
  canCollapse = setup.canCollapse;
  gibbed = setup.gibbed;
  if (setup.minimumCount < 0) return;
  // Drawn from the simulation thread's own generator: the same on every station.
  // A count below the minimum draws nothing; the span is taken wide, so an
  // extreme count cannot overflow it.
  const int64_t span = static_cast<int64_t>(setup.count) - setup.minimumCount;
  remainingCount = setup.minimumCount + RandomIndex(span <= 0 ? 0 : span > INT32_MAX ? INT32_MAX : static_cast<int32_t>(span));
  const float first = RandomUnit() * 1000000.0f;
  timeToNextTick = first < 0.0f ? 0 : first > 999999.0f ? 999999 : static_cast<int64_t>(first);
}

// ---------------------------------------------------------------------------
// Hooks of later subsystems.

int32_t TCharacterE::QueueCombatBehavior(TEObject* behavior, int32_t priority) {
  if (!behavior || !behavior->IsKindOf(TCBehavior::kClassId)) return -1;
  TCBehaviorQueueRequest request;
  request.priority = priority;
  return behaviorManager.QueueBehaviorWithPriority(static_cast<TCBehavior*>(behavior), request);
}

void TCharacterE::TriggerMultimediaEvent(int32_t eventId, const TEVector3* at) {
  const TCharacterR* own = GetCharacterResource();
  if (!own) return;
  const float point[3] = {at ? at->x : 0.0f, at ? at->y : 0.0f, at ? at->z : 0.0f};
  multimedia.TriggerEvent(&own->multimedia, eventId, at ? point : nullptr);
}

// ---------------------------------------------------------------------------
// Damage.

namespace {

// The character's view of the tracker's record: direct hits carry their
// origin (kind 1), projectiles their shooter and position (kind 3), area
// damage its centre (kind 4); a kill or a component's hit has no origin.
void HitRecordFromDamage(const TDamageRecord& damage, TCHitRecord* hit, TCProjectileHit* projectile) {
  hit->amount = damage.dealt;
  hit->secondAmount = damage.dealt;
  hit->attacker = static_cast<TKZEntity*>(damage.attacker.Get());
  switch (damage.sourceKind) {
    case 1:
      hit->kind = 1;
      hit->position = damage.hitOrigin;
      break;
    case 2:
      hit->kind = 3;
      if (damage.projectile) {
        projectile->owner = damage.projectile->shooter;
        projectile->position = damage.projectile->position;
      }
      hit->projectile = projectile;
      break;
    case 3:
    case 4:
      hit->kind = 4;
      if (damage.area) {
        projectile->owner = damage.area->creator;
        projectile->position = damage.area->centre;
      }
      hit->projectile = projectile;
      break;
    default:
      hit->kind = 5;
      break;
  }
}

}  // namespace

namespace {

// The damage effect a notification of effect damage makes, null for
// another code.
TCDamageEffect* NewDamageEffect(int32_t code) {
  switch (code) {
    case 0x70017:
      return new TCBurningDE;
    case 0x70018:
      return new TCKnockbackDE;
    case 0x7001c:
      return new TCStunnedDE;
    case 0x7001d:
      return new TCWebbedDE;
    case 0x7001f:
      return new TCPoisonedDE;
    case 0x70020:
      return new TCSubdueDE;
    default:
      return nullptr;
  }
}

}  // namespace

bool TCharacterE::HandleDamageMessage(TENotifyMessage* message) {
  if (!message) return false;
  if (TCDamageEffect* made = NewDamageEffect(message->code)) {
    // Effect damage fills the counter of the kind's damage effect.
    TERef effect;
    effect.Adopt(made);
    float amount = 0.0f;
    std::memcpy(&amount, &message->words[0], sizeof amount);
    TCEffectSetup setup;
    setup.count = -1;
    setup.source = message->sender && message->sender->IsKindOf(TKZEntity::kClassId) ? message->sender : nullptr;
    setup.damage = amount;
    if (message->code == TLifeTrackerE::kMessageKnockback) {
      // Away from where the hit came from; a zero direction is rolled.
      if (const auto* knock = reinterpret_cast<const TKnockbackRecord*>(message->words[2])) {
        const TEVector3& at = GetWorldTransform().position;
        setup.direction = {at.x - knock->origin.x, at.y - knock->origin.y, at.z - knock->origin.z};
        setup.tumbleChance = knock->tumbleChance;
        // A slap carries its amount in the record alone.
        if (amount == 0.0f) setup.damage = knock->amount;
      }
    }
    if (IsInWorld()) {
      made->Setup(setup);
      effects.AddEffect(made);
    }
    return true;
  }
  if (message->code == TLifeTrackerE::kMessageDamaged) {
    const auto* damage = reinterpret_cast<const TDamageRecord*>(message->words[0]);
    TCHitRecord hit;
    TCProjectileHit projectile;
    if (damage) {
      HitRecordFromDamage(*damage, &hit, &projectile);
    } else {
      hit.attacker = AsCharacter(message->sender);
    }
    OnDamaged(hit);
    if (damage) TriggerHurtReactions(hit, lifeTracker.life + damage->dealt);
    return true;
  }
  if (message->code == TLifeTrackerE::kMessageDied) {
    const TDamageRecord* damage = lifeTracker.damageContext;
    if (!damage) {
      DieFromDamage(nullptr, nullptr, nullptr);
      return true;
    }
    TCHitRecord hit;
    TCProjectileHit projectile;
    HitRecordFromDamage(*damage, &hit, &projectile);
    DieFromDamage(hit.attacker, &hit, nullptr);
    return true;
  }
  return false;
}

void TCharacterE::OnDamaged(const TCHitRecord& record) {
  TERef keep(this);
  TCharacterE* attacker = AsCharacter(record.attacker);
  TSideE* ownSide = GetSide();
  TSideE* attackerSide = attacker ? attacker->GetSide() : nullptr;
  TGroupE* ownGroup = group.As<TGroupE>();

  // 1. The aggression report goes to the attacking side's hostility record,
  // which joins with the players' records.

  // 2. Feedback to the controlling player.
  if ((stateFlags & kStateControlled) && record.secondAmount > 0.05f && ownGroup &&
      ownGroup->IsKindOfName("TPlayerE")) {
    const float payload[3] = {0.75f, 0.0f, 0.4f};
    ownGroup->SendImageCommand(kImageEventDamageFeedback, payload, static_cast<int32_t>(sizeof(payload)));
  }

  // 3. Hit reaction, hostility and contact radius.
  if (!record.silent) {
    PlayHitReaction();
    if (attackerSide && ownGroup)
      SpreadHostility(this, SpreadLevel(onDamageHostile, ownGroup, ownSide, false), attackerSide);
    const TCharacterR* own = GetCharacterResource();
    const float onHit = std::max(own ? own->contactRadiusOnHit : -1.0f, contactRadiusOnHit);
    if (onHit > contactRadius) {
      contactRadius = onHit;
      interactionPartners.SetCount(0);
      // Found again with the larger radius.
      interactionManager.Clear();
    }
  }

  // 4. Where the hit came from, and the effects it carries.
  const TEVector3* origin = nullptr;
  switch (record.kind) {
    case 1:
      origin = &record.position;
      break;
    case 2:
      if (record.attack) {
        origin = &record.attack->position;
        effects.AddEffectsFromResources(record.attack->effects, record.attack->entity);
      }
      break;
    case 3:
    case 4:
      if (record.projectile) {
        origin = &record.projectile->position;
        effects.AddEffectsFromResources(record.projectile->effects, record.projectile->owner);
        if (record.projectile->impactMultimedia) {
          multimedia.Start(record.projectile->impactMultimedia, this, 0);
          multimedia.TriggerEvent(record.projectile->impactMultimedia, kMultimediaImpact, nullptr);
        }
      }
      break;
    default:
      break;
  }

  // 5. Stumble toward the origin.
  const TCharacterR* own = GetCharacterResource();
  float threshold = own ? own->effectDefenses.values[31] : -1.0f;
  if (threshold < 0.0f) threshold = CombatDefaults().hitHardThreshold;
  if (record.amount > 0.0f && !record.silent && threshold != 0.0f && origin && lifeTracker.maximumLife > 0.0f &&
      record.amount / lifeTracker.maximumLife >= threshold)
    StartHitHard(*origin);

  // 6. Impact multimedia, once more at the origin.
  if (record.amount > 0.0f && record.kind != 7) {
    TriggerMultimediaEvent(kMultimediaImpact, nullptr);
    if (origin) TriggerMultimediaEvent(kMultimediaImpact, origin);
  }

  // 7. The attacker is remembered, by the character and its group (whose
  // members then perceive it at once); the effects hear of the damage.
  if (record.attacker && record.attacker->IsKindOf(TLocalEntity::kClassId)) {
    constexpr float kAttackerMemorySeconds = 1.0f;
    RememberEntity(record.attacker, kAttackerMemorySeconds);
    if (TGroupE* memberOf = group.As<TGroupE>())
      memberOf->RaiseAlert(record.attacker, MicrosecondsFromSeconds(kAttackerMemorySeconds));
    effects.EndEffectsOnDamage();
  }
}

void TCharacterE::PlayHitReaction() {
  if (HasActiveBehavior()) {
    RaiseCharacterEventKind(this, TCCharacterEvent::kHit);
    return;
  }
  const TCharacterR* own = GetCharacterResource();
  if (!own) return;
  TCCustomAR* hit = nullptr;
  for (int32_t i = own->actionList.GetCount() - 1; i >= 0 && !hit; --i) {
    TEObject* item = own->actionList.GetItem(i);
    if (item && item->GetClassId() == kHitActionClassId) hit = static_cast<TCCustomAR*>(item);
  }
  if (!hit || localTime - lastHitReactionTime <= kHitReactionInterval) return;
  if (TREAnimationResource* animation = hit->GetAnimation()) mixer.PlayHitPose(animation);
  ++hitAnimationCount;
  lastHitReactionTime = localTime;
}

void TCharacterE::TriggerHurtReactions(const TCHitRecord& record, float healthBefore) {
  for (const TERef& held : skillManager.list) {
    TEObject* object = held.Get();
    if (!object || object->GetClassId() != TCHurtReactionS::kClassId) continue;
    auto* skill = static_cast<TCHurtReactionS*>(object);
    if (skill->fired) continue;
    const float threshold = skill->healthFraction * lifeTracker.maximumLife;
    if (healthBefore > threshold && healthBefore - record.secondAmount <= threshold) {
      TSkillTriggerRecord trigger;
      skill->OnTrigger(trigger);
    }
  }
}

void TCharacterE::DieFromDamage(TKZEntity* killer, const TCHitRecord* record, const TCHitRecord* extra) {
  if (extra && extra->kind == 1) {
    GibDie(extra->attacker, kDeathNormal, record);
    return;
  }
  if (!record) {
    Die(killer, kDeathNormal, false, false, nullptr);
    return;
  }
  int32_t kind = kDeathNormal;
  switch (record->kind) {
    case 2:
      kind = record->attack && record->attack->shatter ? kDeathShatter : kDeathNormal;
      break;
    case 3:
    case 4:
      if (record->projectile && record->projectile->burst) {
        Die(killer, kDeathBurst, false, false, record);
        return;
      }
      break;
    case 6:
      kind = kDeathSpecial;
      break;
    default:
      break;
  }
  const TCharacterR* own = GetCharacterResource();
  if (own && own->gibThreshold * lifeTracker.maximumLife <= record->amount)
    GibDie(killer, kind, record);
  else
    Die(killer, kind, false, false, record);
}

void TCharacterE::GibDie(TKZEntity* killer, int32_t deathKind, const TCHitRecord* record) {
  TriggerMultimediaEvent(kMultimediaGib, nullptr);
  Die(killer, deathKind, true, false, record);
}

void TCharacterE::Die(TKZEntity* killer, int32_t deathKind, bool gibbed, bool extraFlag, const TCHitRecord* record) {
  TERef keep(this);
  // 1. The appearance's death step: the dropped parts go to the render side
  // and the death appearance is taken (also for a body already dead).
  DropOnDeath();
  if (stateFlags & kStateDead) return;
  // 2. Off the mount.
  TDismountBehaviorContext plain;
  plain.kind = 1;
  Dismount(0.0f, &plain);
  // 3. Dead, gibbed only with a gibbed body.
  TCharacterR* own = GetCharacterResource();
  gibbed = gibbed && own && own->gibbedBody.GetResource();
  stateFlags |= kStateDead;
  dead = 1;
  if (gibbed) stateFlags |= kStateGibbed;
  interactionManager.Clear();
  // 4. The death event.
  RaiseCharacterEventKind(this, TCCharacterEvent::kDeath);
  // 5. A normal death in water.
  if (deathKind == kDeathNormal) {
    TKZWorld* world = GetEntityWorld();
    const TKZMoveSystem* moves = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
    const TKZNode node{nodeX, nodeZ, nodeLayer};
    if (moves && nodeLayer >= 0 && (moves->GetCellBits(node) & kWaterCellBits)) deathKind = kDeathInWater;
  }
  // 7. The death set-up.
  TERef setupRef;
  setupRef.Adopt(new TDeadBSetupInfo);
  auto* setup = setupRef.As<TDeadBSetupInfo>();
  setup->deathKind = deathKind;
  setup->gibbed = gibbed ? 1 : 0;
  setup->extraFlag = extraFlag ? 1 : 0;
  setup->killer = killer;
  if (record && gibbed) {
    const TEVector3* from =
        record->projectile ? &record->projectile->position : (record->kind == 1 ? &record->position : nullptr);
    if (from) {
      setup->impactPosition = *from;
      TEVector3 direction = {worldTransform.position.x - from->x, worldTransform.position.y - from->y,
                             worldTransform.position.z - from->z};
      NormalizeVector3(&direction);
      setup->impactDirection = direction;
    }
  }
  deadSetup = setupRef;
  // 9. The death behaviour.
  if (IsNotMountedOrKnockedBack()) {
    TERef behavior;
    MakeDeathBehavior(deadSetup, behavior);
    if (behavior) QueueCombatBehavior(behavior.Get(), -1);
  }
  // 10. Hostility toward the killer's side.
  TCharacterE* killerCharacter = AsCharacter(killer);
  TSideE* killerSide = killerCharacter ? killerCharacter->GetSide() : nullptr;
  if (killerSide && group.As<TGroupE>()) {
    const int32_t level = SpreadLevel(onDeathHostile, group.As<TGroupE>(), GetSide(), true);
    if (level >= 2) SpreadHostility(this, level, killerSide);
  }
  // 11 and 12. The ridden character goes with it.
  TCharacterE* mount = riddenCharacter.As<TCharacterE>();
  if (mount && !mount->IsDead() && !(mount->stateFlags & kStateGibbed)) {
    if (gibbed) {
      TCharacterR* mountResource = mount->GetCharacterResource();
      if (mountResource && mountResource->gibbedBody.GetResource())
        mount->Die(killer, kDeathNormal, true, false, nullptr);
      else
        mount->Die(killer, kDeathRemoved, false, false, nullptr);
    } else if (deathKind == kDeathRemoved && mount->IsInWorld()) {
      mount->Die(killer, kDeathRemoved, false, false, nullptr);
    }
  }
}

bool TCharacterE::IsNotMountedOrKnockedBack() {
  if (riddenCharacter) return false;
  if ((stateFlags & kStateFalling) && !riddenCharacter) return false;
  if (!IsKnockedBack() || (stateFlags & kStateGibbed)) return !syncAttackVictims.running;
  return false;
}

void TCharacterE::KillOnRemove(TKZEntity* killer) {
  if (IsInWorld()) Die(killer, kDeathRemoved, false, false, nullptr);
}

void TCharacterE::Kill() {
  if (IsInWorld() && !IsDead()) lifeTracker.Kill();
}

void TCharacterE::KillCharacter(TKZEntity* killer, TCharacterE* victim) {
  if (!victim || !victim->IsInWorld() || victim->IsDead()) return;
  if (!killer) {
    victim->lifeTracker.Kill();
    return;
  }
  // The tracker's kill message names the killer as the hit's attacker.
  TERef keep(killer);
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = killer;
  message.code = TLifeTrackerE::kMessageKill;
  victim->Notify(&message);
}

namespace {
TCharacterE::AreaDamageDealer g_areaDamageDealer = nullptr;
}  // namespace

void TCharacterE::SetAreaDamageDealer(AreaDamageDealer dealer) { g_areaDamageDealer = dealer; }

int32_t TCharacterE::DealAreaDamage(TKZWorld* world, const TRESphere& sphere, TDamageEvent* event) {
  return g_areaDamageDealer ? g_areaDamageDealer(world, &sphere, event) : 0;
}
VT_HOOK("TCharacterE::SetAreaDamageDealer", g_areaDamageDealer != nullptr)

int32_t TCharacterE::Explode(const TRESphere& sphere, TDamageEvent* event, TKZEntity* source, bool hasKiller) {
  if (!IsInWorld()) return -1;
  TERef keep(this);
  TriggerMultimediaEvent(kMultimediaExplode, nullptr);
  if (!IsDead()) {
    if (hasKiller && source)
      KillCharacter(source, this);
    else
      lifeTracker.Kill();
  }
  return g_areaDamageDealer ? g_areaDamageDealer(GetEntityWorld(), &sphere, event) : 0;
}

int32_t TCharacterE::SelfDestruct(const TRESphere& sphere, TDamageEvent* event, bool gibbed) {
  auto* attacker = event ? event->source.As<TKZEntity>() : nullptr;
  // A character's own kill message is refused by its tracker: going off by
  // itself it dies through the tracker's kill, which no invulnerability
  // stops.
  if (!gibbed) return Explode(sphere, event, attacker, attacker && attacker != this);
  if (!IsInWorld()) return -1;
  TERef keep(this);
  TriggerMultimediaEvent(kMultimediaExplode, nullptr);
  if (!IsDead()) GibDie(attacker, 0, nullptr);
  return g_areaDamageDealer ? g_areaDamageDealer(GetEntityWorld(), &sphere, event) : 0;
}

int32_t TCharacterE::PlayImpactMultimedia(TKZEntity* other) {
  const TCharacterR* own = GetCharacterResource();
  if (!own || !multimedia.IsPlaying(&own->impactMultimedia)) return -1;
  int32_t material = 0;
  if (other && other->IsKindOf(TLocalEntity::kClassId))
    if (const TLocalEntityResource* kind = static_cast<TLocalEntity*>(other)->GetLocalResource())
      material = kind->impactMaterial;
  return multimedia.TriggerEvent(&own->impactMultimedia, material, nullptr);
}

void TCharacterE::KillWithoutKiller() { Kill(); }

void TCharacterE::KillUnlessProtected() {
  if (!(stateFlags & 0x100000)) Kill();
}

bool TCharacterE::IsUsableCorpse() {
  if (corpseHoldCount > 0 || !IsDead()) return false;
  return !(stateFlags & (kStateDeathFade | kStateGibbed));
}

int32_t TCharacterE::Resurrect(TKZEntity* source, const TKZNode& node, float fraction) {
  if (!IsInWorld()) return 0;
  if (!IsDead() || !CanStandAt(node) || !IsUsableCorpse()) return -1;
  TERef keep(this);
  behaviorManager.queue.clear();
  if (node.x != nodeX || node.z != nodeZ || node.layer != nodeLayer) {
    SetNode(node);
    TEVector3 position;
    TKZWorld* world = GetEntityWorld();
    if (world && world->GetNodeManagerObject().GetNodePosition(node, &position) >= 0) {
      TKZTransform transform = GetWorldTransform();
      transform.position = position;
      SetWorldTransform(transform, true);
    }
  }
  stateFlags &= ~kStateDead;
  dead = 0;
  interactionManager.Clear();
  Heal(source, lifeTracker.maximumLife * fraction);
  JoinGroupById();
  effects.RemoveAllEffects();
  StopDeathEffect();
  deadSetup.ReleaseRef();
  actionControl.EndAllActions();
  for (int32_t& word : resurrectWords) word = -1;
  resurrectFloats[0] = resurrectFloats[1] = 0.0f;
  resurrectByte = 0;
  resurrectExtraWord = 0;
  animationBusyUntil = -1;
  return 0;
}

void TCharacterE::ResetStats() {
  ApplyAppearanceSettings();
  if (TCharacterR* own = GetCharacterResource()) lifeTracker.Bind(&own->lifeValues);
  UpdateLifeAndDefenses();
  mana = GetMaxMana();
  RebuildOwnSkills();
}

void TCharacterE::StartDeathFade(int64_t duration) {
  deathFadeStart = localTime;
  deathFadeDuration = duration;
  const float seconds = static_cast<float>(duration) * 0.000001f;
  FadeImageOpacity(seconds, 0.0f, 0.0f, 0.0f);
  stateFlags |= kStateDeathFade;
}

float TCharacterE::GetDeathFadeProgress() const {
  if (deathFadeDuration == 0) return 1.0f;
  const float progress = static_cast<float>(localTime - deathFadeStart) / static_cast<float>(deathFadeDuration);
  return std::clamp(progress, 0.0f, 1.0f);
}

void TCharacterE::Heal(TKZEntity* source, float amount) {
  // Living by the state bit: a resurrected body heals before it has life.
  if (stateFlags & kStateDead) return;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = source;
  message.code = TLifeTrackerE::kMessageHeal;
  intptr_t word = 0;
  std::memcpy(&word, &amount, sizeof(float));
  message.words[0] = word;
  Notify(&message);
  TERef healed;
  healed.Adopt(new TCHealedEffect);
  TCEffectSetup setup;
  setup.source = source;
  healed.As<TCEffect>()->Setup(setup);
  effects.AddEffect(healed.As<TCEffect>());
}

void TCharacterE::ApplyStatusEffect(TCEffect* effect, TKZEntity* source, float damage) {
  if (!effect || !IsInWorld()) return;
  TCEffectSetup setup;
  setup.count = -1;
  setup.source = source;
  setup.damage = damage;
  effect->Setup(setup);
  effects.AddEffect(effect);
}

void TCharacterE::AnnounceBurning() {
  if (burningAnnounced || !IsBurning()) return;
  burningAnnounced = 1;
  FireScriptEvent(kScriptEventBurning, nullptr);
}

void TCharacterE::AnnounceBurningEnded() {
  if (!burningAnnounced || IsBurning()) return;
  burningAnnounced = 0;
  FireScriptEvent(kScriptEventBurningEnded, nullptr);
}

// ---------------------------------------------------------------------------
// Mana.

int32_t TCharacterE::SpendMana(float cost) {
  if (lifeTracker.invulnerable || lifeTracker.protectionCount > 0) return 0;
  if (cost > mana) return -1;
  mana -= cost;
  QueueEntityView();
  return 0;
}

void TCharacterE::SetMana(float value) { mana = std::clamp(value, 0.0f, std::max(0.0f, GetMaxMana())); }

void TCharacterE::AddMana(float amount) { mana = std::min(mana + amount, GetMaxMana()); }

void TCharacterE::RegenerateMana(float seconds) {
  const float maximum = GetMaxMana();
  if (mana < 0.0f || !(mana < maximum)) return;
  const TCharacterR* own = GetCharacterResource();
  const float rate = manaRegenOverride >= 0.0f ? manaRegenOverride : (own ? own->manaRegen : 0.0f);
  mana = std::min(mana + maximum * rate * 0.01f * seconds, maximum);
  if (stateFlags & kStateControlled) QueueEntityView();
}
