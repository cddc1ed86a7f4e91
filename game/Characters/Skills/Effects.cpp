// The effect base and the character's effect list: timing, finishing with
// the ambient end effect, stacking, ending and the advance pass.
//
// Simulation thread only; no locks. Effects draw nothing at random here.
#include <climits>
#include <cmath>
#include <cstring>

#include "base/Math/EHash.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Entity/Values/EffectResources.h"
#include "kz/Core/KZCore.h"

namespace {

// Stays null until a lookup is set, and GetSourceCharacter then finds no shooter for a projectile
// source.
TCProjectileShooterFn g_projectileShooter = nullptr;

// Seconds from data as microseconds, truncated; NaN gives 0 and values
// beyond the 64-bit range saturate.
int64_t Microseconds(float seconds) {
  const double value = static_cast<double>(seconds) * 1000000.0;
  // NaN is the one value unequal to itself, and it would fail both range tests below and reach the
  // cast.
  if (!(value == value)) return 0;
  // As a double this literal rounds up to 2^63, the first value an int64_t cannot hold. The
  // comparison must include equality, because casting an out-of-range double is undefined.
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// count - 1 with no count below INT32_MIN.
int32_t RemainingOf(int32_t count) { return count == INT32_MIN ? INT32_MIN : count - 1; }

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Two numbers overflow only when their signs agree, so the sign of b alone tells which end was
  // passed.
  return b > 0 ? INT64_MAX : INT64_MIN;
}

TCEffect* AsEffect(const TERef& held) { return held.As<TCEffect>(); }

}  // namespace

void SetProjectileShooterLookup(TCProjectileShooterFn lookup) { g_projectileShooter = lookup; }
VT_HOOK("SetProjectileShooterLookup", g_projectileShooter != nullptr)
TCProjectileShooterFn GetProjectileShooterLookup() { return g_projectileShooter; }

int64_t EffectMicroseconds(float seconds) { return Microseconds(seconds); }

// ---------------------------------------------------------------------------
// The effect.

void TCEffect::ResetTimer() {
  // The count is kept one below the ticks to come, hence the default duration less one when there
  // is no resource.
  remainingCount = resource ? resource->GetRemainingCount() : TCEffectR::kDefaultDuration - 1;
  timeToNextTick = 1000000;
  period = 1000000;
}

void TCEffect::Setup(const TCEffectSetup& setup) {
  source = setup.source;
  // A count of 3 is stored as 2 and gives three ticks, since Advance steps 2, 1, 0, -1 and ticks
  // after each step. A count of 0 is stored as -1 and finishes on the first Advance without a
  // tick. A count of -1 becomes -2, which counting down never brings to -1, so the effect is
  // endless.
  remainingCount = RemainingOf(setup.count);
  timeToNextTick = Microseconds(setup.firstDelay);
  period = Microseconds(setup.period);
  name = setup.name;
  // The catch-up loop in Advance adds the period until the timer is positive. With a zero or
  // negative period an endless effect would never leave that loop, so such a period becomes one
  // millisecond.
  if (period <= 0) period = 1000;
}

bool TCEffect::Advance(int64_t elapsed, bool* recompute) {
  // INT64_MIN has no positive counterpart, so negating it would overflow; the largest value stands
  // in.
  timeToNextTick = SaturatingAdd(timeToNextTick, elapsed == INT64_MIN ? INT64_MAX : -elapsed);
  if (timeToNextTick <= 0) {
    // Catches up on every period that has passed. With 1 s to the next tick, a 1 s period and 2.5
    // s elapsed, the timer goes to -1.5 s, then -0.5 s with a tick, then 0.5 s with a second tick,
    // and the loop stops.
    while (remainingCount != -1) {
      timeToNextTick = SaturatingAdd(timeToNextTick, period);
      // An endless count has no count below the least.
      if (remainingCount != INT32_MIN) --remainingCount;
      Tick();
      if (timeToNextTick > 0) break;
    }
  }
  // The last tick and Finish fall in the same call; no further period is waited out.
  if (remainingCount == -1) Finish(recompute);
  return remainingCount != -1;
}

void TCEffect::Finish(bool* recompute) {
  (void)recompute;
  // The end is announced only for an effect with a name whose owner has the controlled state flag.
  if (!owner || !(owner->stateFlags & TCharacterE::kStateControlled) || name.IsEmpty()) return;
  const TKZCore* core = GetCore();
  TAmbientEffectRequest request;
  if (!TAmbientEffectRequest::EffectScript(core ? core->GetBasePath().CStr() : "", "", name.CStr(), "_end.xml",
                                           &request)) {
    // A name that leaves the effects folder or a path too long for the
    // record sends nothing.
    static bool logged = false;
    if (!logged) {
      logged = true;
      DebugWrite(2, "Effect end not announced: the effect's name does not make a file name");
    }
    return;
  }
  SendAmbientEffect(owner, request);
}

TCharacterE* TCEffect::GetSourceCharacter(const TCEffect* effect) {
  if (!effect) return nullptr;
  auto* source = effect->source.As<TKZEntity>();
  if (!source) return nullptr;
  if (source->IsCharacter()) return static_cast<TCharacterE*>(source);
  TKZEntity* shooter = g_projectileShooter ? g_projectileShooter(source) : nullptr;
  return shooter && shooter->IsCharacter() ? static_cast<TCharacterE*>(shooter) : nullptr;
}

void SpawnEffect(TCEffectR* resource, TKZEntity* source, TERef& out) {
  if (!resource) return;
  TERef made;
  resource->CreateEffect(made);
  auto* effect = made.As<TCAbstractEffect>();
  if (!effect) return;
  // The resource must be stored before ResetTimer, which reads the tick count from it. If no
  // effect was made, `out` keeps what it held.
  effect->resource = resource;
  effect->source = source;
  effect->ResetTimer();
  out = made;
}

// ---------------------------------------------------------------------------
// The list.

void TCEffectList::AddEffect(TCAbstractEffect* added) {
  if (!owner || !added || !added->IsKindOf(TCEffect::kClassId)) return;
  auto* effect = static_cast<TCEffect*>(added);
  TERef keep(effect);
  if (effect->IsStackable()) {
    // Ended effects waiting for the sweep are passed over: a newcomer merged
    // into one would go with it.
    for (auto it = effects.rbegin(); it != effects.rend(); ++it) {
      TCEffect* running = AsEffect(*it);
      if (!running || running->ended || running->GetClassId() != effect->GetClassId()) continue;
      // The newcomer only hands over its values: it gets no owner, is not started and does not
      // join the list.
      running->Stack(effect);
      return;
    }
  }
  // Set before Start, because an override may consult the owner to decide whether to refuse.
  effect->owner = owner;
  if (!effect->Start()) return;
  for (const TERef& held : effects)
    if (held.Get() == effect) return;
  // OnStarted comes after the insertion, so code it calls can already find the effect in the list.
  effects.emplace_back(effect);
  effect->OnStarted();
}

void TCEffectList::AddEffectFromResource(TCEffectR* resource, TKZEntity* source) {
  if (!resource || !resource->AcceptsTarget(owner)) return;
  TERef made;
  SpawnEffect(resource, source, made);
  AddEffect(made.As<TCAbstractEffect>());
}

void TCEffectList::AddEffectsFromResources(const std::vector<TEObject*>* resources, TKZEntity* source) {
  if (!resources) return;
  for (size_t i = 0; i < resources->size(); ++i) {
    TEObject* resource = (*resources)[i];
    if (resource && resource->IsKindOf(TCEffectR::kClassId))
      AddEffectFromResource(static_cast<TCEffectR*>(resource), source);
  }
}

void TCEffectList::AddEffectsFromResources(const TCEffectRList* resources, TKZEntity* source) {
  if (!resources) return;
  for (int32_t i = 0; i < resources->GetCount(); ++i) {
    TEObject* resource = resources->GetItem(i);
    if (resource && resource->IsKindOf(TCEffectR::kClassId))
      AddEffectFromResource(static_cast<TCEffectR*>(resource), source);
  }
}

void TCEffectList::EndOne(TCEffect* effect) {
  if (!effect || effect->ended) return;
  TERef keep(effect);
  bool recompute = false;
  effect->Finish(&recompute);
  effect->OnEnded();
  // The effect keeps its slot until the sweep in AdvanceEffects. The flag is set before the
  // recompute, so anything that skips ended effects, such as GetDamageBonusFactor, no longer
  // counts this one.
  effect->ended = 1;
  if (recompute && owner) owner->UpdateLifeAndDefenses();
}

void TCEffectList::EndEffectsOfClass(uint32_t classId) {
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    // Ending an effect runs virtual calls that may shorten the list, so the index is checked again
    // on each pass.
    if (i >= GetCount()) continue;
    TCEffect* effect = AsEffect(effects[static_cast<size_t>(i)]);
    if (effect && !effect->ended && effect->IsKindOf(classId)) EndOne(effect);
  }
}

void TCEffectList::EndEffect(TCEffect* effect) {
  for (const TERef& held : effects)
    if (held.Get() == effect) {
      // The pointer is merely compared until it matches, so one that is not in the list does
      // nothing. Returning at once also avoids walking on through a list that EndOne may have
      // changed.
      EndOne(effect);
      return;
    }
}

void TCEffectList::EndEffectsOnDamage() {
  bool recompute = false;
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    if (i >= GetCount()) continue;
    TERef keep = effects[static_cast<size_t>(i)];
    TCEffect* effect = AsEffect(keep);
    if (!effect || effect->ended || !effect->OnOwnerDamaged()) continue;
    effect->Finish(&recompute);
    effect->OnEnded();
    effect->ended = 1;
  }
}

void TCEffectList::AdvanceEffects(int64_t elapsed) {
  TCharacterE* character = owner;
  TERef keepOwner(character);
  // Runs from the newest to the oldest. An effect added during the pass is appended beyond the
  // index and waits for the next call.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    if (i >= GetCount()) continue;
    TERef keep = effects[static_cast<size_t>(i)];
    TCEffect* effect = AsEffect(keep);
    if (!effect || effect->ended) continue;
    bool recompute = false;
    // A false result means Finish has already run inside Advance, so only OnEnded is left to call.
    if (effect->Advance(elapsed, &recompute)) continue;
    effect->OnEnded();
    effect->ended = 1;
    if (recompute && owner) owner->UpdateLifeAndDefenses();
  }
  // Checked after the advance, so an owner killed by a tick loses its effects in the same pass.
  // Those that answer false to EndsOnDeath run on.
  if (owner && owner->IsDead()) {
    bool ignored = false;
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
      if (i >= GetCount()) continue;
      TERef keep = effects[static_cast<size_t>(i)];
      TCEffect* effect = AsEffect(keep);
      if (!effect || effect->ended || !effect->EndsOnDeath()) continue;
      effect->Finish(&ignored);
      effect->OnEnded();
      effect->ended = 1;
    }
  }
  // The sweep: a released effect may take its last reference with it, so
  // the slot is emptied before the reference goes.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    if (i >= GetCount()) continue;
    TCEffect* effect = AsEffect(effects[static_cast<size_t>(i)]);
    if (effect && !effect->ended) continue;
    TERef gone = std::move(effects[static_cast<size_t>(i)]);
    effects.erase(effects.begin() + i);
  }
}

void TCEffectList::ClearEffects() {
  // Only the list's pointer is cleared, which makes AddEffect refuse newcomers while the effects
  // end. Each effect keeps its own owner pointer, so Finish can still announce the end.
  owner = nullptr;
  bool ignored = false;
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    if (i >= GetCount()) continue;
    TERef keep = effects[static_cast<size_t>(i)];
    TCEffect* effect = AsEffect(keep);
    if (!effect || effect->ended) continue;
    effect->Finish(&ignored);
    effect->OnEnded();
  }
  RemoveAllEffects();
}

void TCEffectList::RemoveAllEffects() {
  std::vector<TERef> gone;
  // The references are released when the local vector goes, by which time the list is already
  // empty for any destructor that looks at it. Neither Finish nor OnEnded is called here.
  gone.swap(effects);
}

TCEffect* TCEffectList::FindExact(uint32_t classId) const {
  for (auto it = effects.rbegin(); it != effects.rend(); ++it)
    if (it->Get() && it->Get()->GetClassId() == classId) return AsEffect(*it);
  return nullptr;
}

bool TCEffectList::IsActiveExact(uint32_t classId) const {
  // Only the newest effect of the class is asked. A damage effect still below its points is
  // present but answers false.
  const TCEffect* effect = FindExact(classId);
  return effect && effect->IsActivated();
}

TCEffect* TCEffectList::FindKindOf(uint32_t classId) const {
  for (auto it = effects.rbegin(); it != effects.rend(); ++it)
    if (it->Get() && it->Get()->IsKindOf(classId)) return AsEffect(*it);
  return nullptr;
}

float TCEffectList::GetDamageBonusFactor() const {
  // Bonuses add up rather than multiply: 0.25 and 0.5 give 1.75.
  float factor = 1.0f;
  for (const TERef& effect : effects)
    if (auto* bonus = effect.As<TCAbstractBonusEffect>(); bonus && !bonus->ended) factor += bonus->damageBonus;
  return factor;
}

uint32_t TCEffectList::GetSyncDigest() const {
  TSyncDigest digest;
  const auto mix = [&digest](uint32_t word) { digest.Mix32(word); };
  for (const TERef& ref : effects) {
    const TCEffect* effect = AsEffect(ref);
    if (!effect) continue;
    mix(effect->GetClassId());
    // The 64-bit timer goes in as two words, low half first.
    mix(static_cast<uint32_t>(effect->timeToNextTick));
    mix(static_cast<uint32_t>(effect->timeToNextTick >> 32));
    mix(static_cast<uint32_t>(effect->remainingCount));
    mix(effect->ended);
    if (effect->IsKindOf(TCDamageEffect::kClassId)) {
      const auto* damage = static_cast<const TCDamageEffect*>(effect);
      uint32_t bits = 0;
      // The counter's exact bits are mixed, so even the smallest rounding difference enters the
      // digest.
      std::memcpy(&bits, &damage->counter, sizeof bits);
      mix(bits);
      mix(damage->activated);
    }
  }
  return digest.Value();
}

bool TCharacterE::GetShieldSphere(TRESphere* out) {
  // The sphere is zeroed first, so a caller gets a defined value even when no shield is found.
  if (out) *out = {{0.0f, 0.0f, 0.0f}, 0.0f};
  auto* shield = static_cast<TCAbstractShieldEffect*>(effects.FindKindOf(TCAbstractShieldEffect::kClassId));
  return shield && shield->GetProjectileBlockSphere(out);
}
