// The shield effects.
//
// Simulation thread only; no locks.
#include "game/Characters/Skills/ShieldEffects.h"

#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/EntityFilter.h"

namespace {

// Runs a shield around its owner: each pulse deals area damage about the owner and records the
// sphere that blocks projectiles. SetupShield copies the settings before the effect starts.
// OnStarted sends a first pulse without charging mana, and Tick then pays before each further one.
// Finish gives back what the shield held on its owner: the attach lock and the mana buffer.
constexpr int32_t kRootBoneSlot = 20;
constexpr int32_t kAnyAttachPoint = 254;
constexpr float kNoDamagePush = 10.0f;

// 1 spares the entity: what the shield's filter refuses.
int32_t SparedByFilter(TKZEntity* entity, void* data) {
  const auto* shield = static_cast<const TCAbstractShieldEffect*>(data);
  return shield->filter && !shield->filter->Accepts(entity) ? 1 : 0;
}

}  // namespace

TCAbstractShieldEffect::~TCAbstractShieldEffect() = default;

void TCAbstractShieldEffect::SetupShield(const TCShieldSetup& setup) {
  TCEffect::Setup(setup);
  damage = setup.damageValues;
  radius = setup.radius;
  manaCost = setup.manaCost;
  manaPerMaxHealth = setup.manaPerMaxHealth;
  targetMultimedia = setup.targetMultimedia;
  blocksAttaching = setup.blocksAttaching;
  blocksProjectiles = setup.blocksProjectiles;
  knocksBackAirborne = setup.knocksBackAirborne;
  filter = setup.filter;
}

void TCForceFieldEffect::SetupShield(const TCShieldSetup& setup) {
  TCAbstractShieldEffect::SetupShield(setup);
  ownerTag = setup.ownerTag;
}

void TCAbstractShieldEffect::OnStarted() {
  active = 1;
  Pulse();
  // attachBlockHeld makes this shield take the lock at most once, so the single decrement in
  // ReleaseAttachBlock balances it.
  if (!owner || !blocksAttaching || attachBlockHeld) return;
  TCAttachTrackerParentE& parent = owner->attachParent;
  parent.Lock();
  attachBlockHeld = 1;
  parent.DetachAllOfType(kAnyAttachPoint, nullptr);
}

void TCAbstractShieldEffect::Tick() {
  if (!owner) return;
  const float cost = static_cast<float>(manaCost);
  // Mana equal to the cost still pays: with 10 mana and a cost of 10 the tick spends all of it and
  // pulses, and Pulse then sets remainingCount to -1.
  if (cost > owner->GetMana()) {
    remainingCount = -1;
    return;
  }
  owner->SpendMana(cost);
  Pulse();
}

void TCAbstractShieldEffect::Pulse() {
  if (!owner) return;
  TEVector3 at = {0.0f, 0.0f, 0.0f};
  if (owner->GetBonePosition(kRootBoneSlot, &at) < 0) at = owner->GetWorldTransform().position;
  centre = at;
  TDamageEvent event;
  InitDamageEvent(&event);
  event.source = owner;
  event.damage = damage;
  float sum = 0.0f;
  for (float amount : damage.channels) sum += amount;
  // A shield without damage still sends its event, flagged noDamage, with a physical value of 10
  // in place of the zero.
  if (sum == 0.0f) {
    event.noDamage = 1;
    event.damage.SetPhysical(kNoDamagePush);
  }
  if (TGroupE* group = owner->GetGroup()) event.sparedGroupId = group->id;
  event.manaPerMaxHealth = manaPerMaxHealth;
  event.targetMultimedia = targetMultimedia;
  event.infernal = IsInfernal() ? 1 : 0;
  event.airborneKnockback = knocksBackAirborne;
  if (filter) {
    event.victimFilter = &SparedByFilter;
    event.filterData = this;
  }
  // Holds a reference across the damage call, since the owner is read again after it.
  TERef keep(owner);
  TCharacterE::DealAreaDamage(owner->GetEntityWorld(), TRESphere{centre, radius}, &event);
  // A shield with no mana cost carries on at zero mana.
  if (owner->GetMana() <= 0.0f && manaCost != 0)
    remainingCount = -1;
  else if (ShieldsWithMana())
    owner->lifeTracker.manaBuffer = owner->GetMana();
  DestroyDamageEvent(&event);
}

void TCAbstractShieldEffect::ReleaseAttachBlock() {
  if (!attachBlockHeld || !owner) return;
  TCAttachTrackerParentE& parent = owner->attachParent;
  --parent.lockCount;
  parent.OnLockChanged();
  attachBlockHeld = 0;
}

void TCAbstractShieldEffect::Finish(bool* recompute) {
  TCEffect::Finish(recompute);
  ReleaseAttachBlock();
  if (owner && ShieldsWithMana()) owner->lifeTracker.manaBuffer = 0.0f;
  active = 0;
}

bool TCAbstractShieldEffect::GetProjectileBlockSphere(TRESphere* out) const {
  if (!blocksProjectiles || !active) return false;
  // The centre is the one stored by the latest pulse, so the sphere does not follow the owner
  // between pulses.
  if (out) *out = {centre, radius};
  return true;
}
