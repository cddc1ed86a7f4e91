// Damage effects: effect damage fills a counter that drains at a
// regeneration rate; at the victim's threshold the effect activates and the
// character burns, is poisoned, knocked back, stunned, webbed, subdued or
// gibbed.
//
// Simulation thread only; every roll comes from the simulation thread's own
// generator, so every station rolls the same.
#include <cmath>

#include "base/Math/ERandom.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/DamageEffects.h"

#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/HealingEffects.h"
#include "game/Characters/Skills/HoldEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Collects effect damage in a counter and activates the effect once that reaches GetPoints.
// OnStarted, SetCounter and Stack lead to Activate; until then Advance drains the counter and ends
// the effect when it runs empty. Once active, burning and poison use the counter as a pool of
// health damage still to deal, while knock-back, stun, web and subdue roll a duration into
// timeToNextTick. Drain rates while active, durations and knock-back distances are read from the
// victim's resource by name through Defense.
constexpr uint32_t kFlammableObjectClassId = 0x464604;
constexpr int32_t kMessageIgnite = 0x70019;
constexpr float kIgniteRadius = 1.5f;
constexpr int32_t kEffectDamageKind = 7;

TCStopSpeechFn g_stopSpeech = nullptr;

// Health damage of burning and poison: the pool drains at the rate while
// it is dealt; the effect finishes once the pool is less than a step.
void DealPoolDamage(TCDamageEffect* effect, int64_t elapsed, const char* rateProperty) {
  // Elapsed time is in microseconds: half a second at 10 points per second deals 5.
  const float d = static_cast<float>(elapsed) * 0.000001f * effect->Defense(rateProperty);
  if (effect->owner) effect->owner->lifeTracker.ApplyDamageAmount(effect->source.As<TKZEntity>(), d, kEffectDamageKind);
  effect->counter -= d;
  // What is left below one step is not dealt. A pool of 12 with steps of 5 goes to 7, then 2, and
  // ends there after 10 points of damage.
  if (effect->counter < d) effect->remainingCount = -1;
}

}  // namespace

void SetEffectSpeechStopper(TCStopSpeechFn stop) { g_stopSpeech = stop; }
VT_HOOK("SetEffectSpeechStopper", g_stopSpeech != nullptr)

void StopSpeakersSpeech(TCharacterE* speaker) {
  // Until a stopper has been set this does nothing, so effects may call it regardless.
  if (g_stopSpeech && speaker) g_stopSpeech(speaker);
}

// ---------------------------------------------------------------------------
// The common part.

float TCDamageEffect::Defense(const char* property) const {
  const TCharacterR* own = owner ? owner->GetCharacterResource() : nullptr;
  const int32_t index = TCEffectDefenses::IndexOf(property);
  // A missing owner, a missing resource and an unknown name all read as 0. The names include their
  // unit text and must match the defence table.
  return own && index >= 0 ? own->effectDefenses.values[index] : 0.0f;
}

int64_t TCDamageEffect::RollDuration(const char* durationProperty, const char* deltaProperty) const {
  const float delta = Defense(deltaProperty);
  // The draw is made even when the delta is 0, so the number of draws does not depend on the
  // victim's values; stations stay in step only if they draw equally often.
  const float r = RandomUnit();
  // The result spreads evenly around the duration: with 3 s and a delta of 1 s, a draw of 0 gives
  // 2 s, 0.5 gives 3 s, and draws near 1 approach 4 s.
  return EffectMicroseconds(r * delta * 2.0f + (Defense(durationProperty) - delta));
}

void TCDamageEffect::ResetTimer() {
  TCEffect::ResetTimer();
  const auto* own = resource && resource->IsKindOf(TCDamageEffectR::kClassId) ? static_cast<TCDamageEffectR*>(resource)
                                                                                 : nullptr;
  counter = own ? own->damage : 0.0f;
}

void TCDamageEffect::Setup(const TCEffectSetup& setup) {
  TCEffect::Setup(setup);
  counter = setup.damage;
  // A fresh setup counts as not activated, so OnStarted compares the new counter with the
  // threshold.
  activated = 0;
}

void TCDamageEffect::OnStarted() {
  // A negative counter stands for exactly the threshold, so such an effect activates at once.
  if (counter < 0.0f) counter = GetPoints();
  if (counter >= GetPoints()) Activate();
}

void TCDamageEffect::SetCounter(float value) {
  counter = value;
  // An active effect is not activated again, only topped up to its cap: with a cap of 20, a value
  // of 26 becomes 20.
  if (activated) {
    const float cap = GetActiveCap();
    if (cap < counter) counter = cap;
  } else if (counter >= GetPoints()) {
    Activate();
  }
}

void TCDamageEffect::Stack(TCEffect* newcomer) {
  if (!newcomer || !newcomer->IsKindOf(TCDamageEffect::kClassId)) return;
  auto* other = static_cast<TCDamageEffect*>(newcomer);
  // The latest hit takes over as the source, so later pool damage, or a gibbing kill, is credited
  // to it.
  source = other->source;
  // Before activation a negative newcomer fills the counter to the threshold, as in OnStarted,
  // instead of being subtracted from it.
  if (!activated && other->counter < 0.0f)
    SetCounter(GetPoints());
  else
    SetCounter(counter + other->counter);
}

bool TCDamageEffect::Advance(int64_t elapsed, bool* recompute) {
  // This drain applies only before activation; afterwards the counter belongs to the active
  // effect. At 4 points per second, a quarter second takes off 1 point.
  if (!activated) {
    counter -= GetRegen() * static_cast<float>(elapsed) * 0.000001f;
    // The end is marked before the base Advance runs, so the base sees it in this same step.
    if (counter <= 0.0f) remainingCount = -1;
  }
  return TCEffect::Advance(elapsed, recompute);
}

// ---------------------------------------------------------------------------
// Burning and poison.

void TCBurningDE::Activate() {
  activated = 1;
  // The pool starts at the full cap, however far the damage went past the threshold.
  counter = GetActiveCap();
}

bool TCBurningDE::Advance(int64_t elapsed, bool* recompute) {
  // The pool is drained before the base call, so a count of -1 set there is seen in the same step.
  // The drain in TCDamageEffect is skipped because activated is set.
  if (activated) DealPoolDamage(this, elapsed, "BurnRegenWhileBurning (pts/s)");
  return TCDamageEffect::Advance(elapsed, recompute);
}

void TCBurningDE::Tick() {
  // Ticks that come while the counter is still filling ignite nothing.
  if (!activated || !owner) return;
  IgniteFlammablesInSphere(owner->GetEntityWorld(), TRESphere{owner->GetWorldTransform().position, kIgniteRadius},
                           owner, 55, 7, true);
}

void IgniteFlammablesInSphere(TKZWorld* world, const TRESphere& sphere, TEObject* sender, intptr_t heat,
                              intptr_t kind, bool lastFirst) {
  if (!world) return;
  // The entities are gathered before any is notified, so igniting one does not disturb the octree
  // query.
  TKZLocalEntityList found;
  world->GetEntityManager().GetEntityOctree().CollectSphere(sphere, &found, nullptr);
  const int32_t count = found.GetCount();
  for (int32_t n = 0; n < count; ++n) {
    // With three found, lastFirst visits 2, 1, 0. The order decides who is notified first, so it
    // must be the same on every station.
    TEObject* entity = found.GetItem(lastFirst ? count - 1 - n : n);
    if (!entity || !entity->IsKindOf(kFlammableObjectClassId)) continue;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.sender = sender;
    message.code = kMessageIgnite;
    message.words[2] = heat;
    message.words[3] = kind;
    entity->Notify(&message);
  }
}

void TCPoisonedDE::Activate() {
  activated = 1;
  counter = GetActiveCap();
}

bool TCPoisonedDE::Advance(int64_t elapsed, bool* recompute) {
  if (activated) DealPoolDamage(this, elapsed, "PoisonRegenWhilePoisoned (pts/s)");
  return TCDamageEffect::Advance(elapsed, recompute);
}

// ---------------------------------------------------------------------------
// Knock-back.

void TCKnockbackDE::Setup(const TCEffectSetup& setup) {
  TCDamageEffect::Setup(setup);
  direction = setup.direction;
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // A zero vector skips the division and is caught by the check below. A direction of (0, 3, 4)
  // has length 5 and becomes (0, 0.6, 0.8).
  if (length > 0.0f) {
    direction.x /= length;
    direction.y /= length;
    direction.z /= length;
  }
  const float unit = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // The negated comparison is also true for a length that is not a number, so a broken direction
  // is replaced by a random one as well.
  if (!(std::fabs(unit - 1.0f) <= 0.001f)) RandomUnitVector3(&direction);
  tumbleChance = setup.tumbleChance;
}

void TCKnockbackDE::Activate() {
  activated = 1;
  // The chance is the mean of the victim's and the blow's: 0.2 and 0.6 give 0.4.
  const float threshold = (Defense("KnockbackTumbleChance (0-1)") + tumbleChance) * 0.5f;
  const float r = RandomUnit();
  // Both draws are made before the branch, so a tumble and a plain fall use up the same number of
  // rolls.
  const float r2 = RandomUnit();
  const float fall = Defense("KnockbackMaxFallDistance (m)");
  TCKnockBackRecord record;
  record.direction = direction;
  if (r < threshold) {
    record.kind = 1;
    // A tumble always goes at least as far as the fall limit if its own maximum is larger. With
    // limits of 2 m and 6 m, a draw of 0.25 gives 3 m here and 0.5 m for a plain fall.
    record.distance = fall + r2 * (Defense("KnockbackMaxTumbleDistance (m)") - fall);
  } else {
    record.kind = 0;
    record.distance = r2 * fall;
  }
  timeToNextTick = RollDuration("KnockbackDuration (s)", "dKnockbackDuration (s)");
  remainingCount = 0;
  // The movement gets the same rolled time as the effect's timer, so both last equally long;
  // rolling again would part them.
  record.duration = timeToNextTick;
  if (owner) owner->ApplyKnockBack(record);
}

// ---------------------------------------------------------------------------
// Stun and web.

TCStunnedDE::~TCStunnedDE() {
  // The mixer was given the address of a member of this effect, so the request has to be removed
  // before the memory goes, even if OnEnded never ran.
  if (speedRequest.mixer) speedRequest.mixer->RemoveFloatSource(&speedRequest);
}

void TCStunnedDE::Activate() {
  activated = 1;
  remainingCount = 0;
  timeToNextTick = RollDuration("StunDuration (s)", "dStunDuration (s)");
  if (!owner) return;
  speedRequest.value = 0.0f;
  // A set mixer pointer marks the request as registered; OnEnded and the destructor both rely on
  // it.
  speedRequest.mixer = &owner->timeScaleMixer;
  owner->timeScaleMixer.AddFloatSource(&speedRequest);
  StopSpeakersSpeech(owner);
}

void TCStunnedDE::OnEnded() {
  if (speedRequest.mixer) speedRequest.mixer->RemoveFloatSource(&speedRequest);
  // Clearing the pointer keeps the destructor from removing the request a second time.
  speedRequest.mixer = nullptr;
}

TCWebbedDE::~TCWebbedDE() {
  if (applied && speedRequest.mixer) speedRequest.mixer->RemoveFloatSource(&speedRequest);
}

void TCWebbedDE::Activate() {
  activated = 1;
  remainingCount = 0;
  timeToNextTick = RollDuration("WebDuration (s)", "dWebDuration (s)");
  holdTime = timeToNextTick;
  holding = 1;
  stateNumber = kStateHolding;
  // The timer and hold state are renewed first; a request already in the mixer is then left alone,
  // so it is never added twice.
  if (applied || !owner) return;
  speedRequest.value = 0.0f;
  speedRequest.mixer = &owner->timeScaleMixer;
  owner->timeScaleMixer.AddFloatSource(&speedRequest);
  applied = 1;
}

void TCWebbedDE::OnEnded() {
  holding = 0;
  // The state becomes spent even when no request was applied, for instance without an owner.
  stateNumber = kStateSpent;
  if (!applied) return;
  if (speedRequest.mixer) speedRequest.mixer->RemoveFloatSource(&speedRequest);
  speedRequest.mixer = nullptr;
  applied = 0;
}

// ---------------------------------------------------------------------------
// Subdue and gib.

void TCSubdueDE::Activate() {
  activated = 1;
  remainingCount = 0;
  timeToNextTick = RollDuration("SubdueDuration (s)", "dSubdueDuration (s)");
}

void TCSubdueDE::Stack(TCEffect* newcomer) {
  TCDamageEffect::Stack(newcomer);
  // Each further hit restarts the subdue time. If this very hit activated the effect, Activate has
  // already rolled once and this second roll replaces it, so two draws are made.
  if (activated) timeToNextTick = RollDuration("SubdueDuration (s)", "dSubdueDuration (s)");
}

bool TCGibDE::Start() {
  TCharacterR* own = owner ? owner->GetCharacterResource() : nullptr;
  // Gibbing needs a body to show: without an owner, or a gibbed body that is named and can be
  // found, the effect refuses to start.
  if (!own || own->gibbedBody.GetReference().IsEmpty()) return false;
  return own->gibbedBody.GetCachedTarget() || own->gibbedBody.FindResource();
}

void TCGibDE::Activate() {
  activated = 1;
  // The effect is marked as ended before the kill, which acts on the owner that carries it.
  remainingCount = -1;
  if (owner) TCharacterE::KillCharacter(source.As<TKZEntity>(), owner);
}

void TCMinionMissileEffect::SetUpMissile(const Setup& setup) {
  speedFactor = setup.speedFactor;
  blastRadius = setup.blastRadius;
  // Without a damage record the missile keeps the damage it already holds.
  if (setup.damage) damage.Assign(*setup.damage);
}

// ---------------------------------------------------------------------------
// Class registration.

void RegisterEffectClasses() {
  RegisterObjectClass<TCAbstractEffect>();
  RegisterObjectClass<TCEffect>();
  RegisterObjectClass<TOEffect>();
  RegisterObjectClass<TCEvilPresenceSourceEffect>();
  RegisterObjectClass<TCMinionMissileEffect>();
  RegisterObjectClass<TCSelfDestructEffect>();
  RegisterObjectClass<TCDamageEffect>();
  RegisterObjectClass<TCBurningDE>();
  RegisterObjectClass<TCPoisonedDE>();
  RegisterObjectClass<TCKnockbackDE>();
  RegisterObjectClass<TCStunnedDE>();
  RegisterObjectClass<TCWebbedDE>();
  RegisterObjectClass<TCSubdueDE>();
  RegisterObjectClass<TCGibDE>();
  RegisterObjectClass<TCBeingHealedEffect>();
  RegisterObjectClass<TCBeingResurrectedEffect>();
  // Healing and draining.
  RegisterObjectClass<TCHealingEffect>();
  RegisterObjectClass<TCHealthPitAbsorb>();
  RegisterObjectClass<TCManaPitAbsorb>();
  RegisterObjectClass<TCLifeStolenEffect>();
  RegisterObjectClass<TCManaStolenEffect>();
  RegisterObjectClass<TCGateRegenEffect>();
  // Holding (the slow effect itself is a row of the character classes).
  RegisterObjectClass<TCAbstractImmobilizedEffect>();
  RegisterObjectClass<TCImmobilizedEffect>();
  RegisterObjectClass<TCAbstractControlledEffect>();
  RegisterObjectClass<TCAbstractHolderEffect>();
  RegisterObjectClass<TCSlowHolderEffect>();
  // Shields.
  RegisterObjectClass<TCAbstractShieldEffect>();
  RegisterObjectClass<TCShieldEffect>();
  RegisterObjectClass<TCForceShieldEffect>();
  RegisterObjectClass<TCInfernalShieldEffect>();
  RegisterObjectClass<TCHeavenlyShieldEffect>();
  RegisterObjectClass<TCForceFieldEffect>();
  // Bonuses, auras and balance.
  RegisterObjectClass<TCAbstractBonusEffect>();
  // CreateBonusEffect makes the aura bonuses by class id, so the classes the auras name must be
  // registered here.
  RegisterObjectClass<TCBonusEffect>();
  RegisterObjectClass<TCDefenseBonusEffect>();
  RegisterObjectClass<TCBerzerkBonusEffect>();
  RegisterObjectClass<TCTerrorBonusEffect>();
  RegisterObjectClass<TCHonorBonusEffect>();
  RegisterObjectClass<TCHaloSpellBonusEffect>();
  RegisterObjectClass<TCScriptBonusEffect>();
  RegisterObjectClass<TCMinionSpellBonusEffect>();
  RegisterObjectClass<TCMPControlZoneBuffEffect>();
  RegisterObjectClass<TCMPControlZoneBuffEffectR>();
  RegisterObjectClass<TCMultiplayerBalanceBuffEffect>();
  RegisterObjectClass<TCAbstractGroupEffect>();
  RegisterObjectClass<TCDefenseGroupEffect>();
  RegisterObjectClass<TCBerzerkGroupEffect>();
  RegisterObjectClass<TCTerrorGroupEffect>();
  RegisterObjectClass<TCHonorGroupEffect>();
}

bool TCharacterE::IsBurning() const { return effects.IsActiveExact(TCBurningDE::kClassId); }
