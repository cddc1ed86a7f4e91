/*
 * Runs an entity's life from binding to death. Damage calls and the kill and physical-hit messages
 * become a TDamageRecord that ends in ApplyDamageRecord, which raises events, drains the shield,
 * lowers life and calls Die. Healing and regeneration go through AddLife instead, which also calls
 * Die when a negative change empties life. Owner messages and script events go out in the middle
 * of a hit, so their handlers can re-enter the tracker.
 */
#include "game/Entity/LifeTracker.h"

#include <algorithm>
#include <cstring>

#include "kz/Entity/KZEntity.h"
#include "kz/World/KZWorld.h"

void TLifeTrackerE::GetDefenses(TDefenseValues& out) const {
  out = TDefenseValues{};
  if (settings) {
    out.maximumLife = settings->maximumLife;
    out.resists = settings->resists;
  }
  if (overrideResists) out.resists = *overrideResists;
}

void TLifeTrackerE::Bind(const TLifeTrackerR* values) {
  settings = values;
  TDefenseValues defenses;
  GetDefenses(defenses);
  // Binding also refills life, so rebinding a wounded tracker restores it. Null values give a life
  // and maximum of 0.
  life = maximumLife = defenses.maximumLife;
  resists = defenses.resists;
  regenerationRate = values ? values->regenerationRate : 0.0f;
}

void TLifeTrackerE::SetOverrideResists(const TDamageResists* newResists) {
  // Only the pointer is compared: a change made inside the same resists object isn't noticed, and
  // the tracker keeps its earlier copy. Life and maximum stay as they are.
  if (newResists == overrideResists) return;
  overrideResists = newResists;
  TDefenseValues defenses;
  GetDefenses(defenses);
  resists = defenses.resists;
}


// ---------------------------------------------------------------------------
// Life and damage.

bool TLifeTrackerE::OwnerTakesDamage() const {
  if (owner && (owner->flags & TKZEntity::kFlagPaused)) return false;
  TKZWorld* world = owner ? owner->GetEntityWorld() : nullptr;
  return !(world && (world->GetFlags() & kWorldNoDamage));
}

bool TLifeTrackerE::OwnerRunsEvents() const {
  return owner && (owner->flags & TKZEntity::kFlagActive) && !(owner->flags & TKZEntity::kFlagParked);
}

void TLifeTrackerE::NotifyOwner(int32_t code, TEObject* sender, intptr_t word0, intptr_t word1) {
  if (!owner) return;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = sender;
  message.code = code;
  message.words[0] = word0;
  message.words[1] = word1;
  owner->Notify(&message);
}

void TLifeTrackerE::RunScriptEvent(const char*, TKZEntity*) {}

void TLifeTrackerE::RaiseEvent(const char* name, TDamageRecord* record) {
  if (!OwnerRunsEvents()) return;
  // A script run by this event can cause another hit on the same tracker. Saving the outer record
  // and restoring it afterwards keeps damageContext right for the rest of the outer event.
  TDamageRecord* previous = damageContext;
  damageContext = record;
  ++hitDepth;
  RunScriptEvent(name, record ? static_cast<TKZEntity*>(record->attacker.Get()) : nullptr);
  --hitDepth;
  damageContext = previous;
}

void TLifeTrackerE::AddLife(float amount) {
  if (!OwnerTakesDamage()) return;
  const float before = life;
  // std::clamp needs a lower bound no higher than the upper one, so a negative maximum counts as
  // 0.
  life = std::clamp(life + amount, 0.0f, std::max(maximumLife, 0.0f));
  // Only a drop from above 0 calls Die, so draining an owner already at 0 sends no second death.
  if (before > 0.0f && life <= 0.0f) Die();
}

void TLifeTrackerE::SetRegenerationRate(float rate) { regenerationRate = std::clamp(rate, -100.0f, 100.0f); }

float TLifeTrackerE::GetLifeFraction() const {
  if (!(maximumLife > 0.0f)) return 0.0f;
  return std::clamp(life / maximumLife, 0.0f, 1.0f);
}

float TLifeTrackerE::GetDamageMultiplier(TKZEntity* attacker) const {
  const TCombatSettings& combat = GetCombatSettings();
  if (combat.difficultyMode != 1 || !owner) return 1.0f;
  // The victim's kind is tested first: a minion or avatar hit by another one gets the damage-taken
  // multiplier, and the damage-dealt one is left for other characters.
  if (owner->IsKindOfName("TMinionE") || owner->IsKindOfName("TAvatarE"))
    return combat.hardModeDamageTakenMultiplier;
  if (owner->IsCharacter() && attacker && (attacker->IsKindOfName("TMinionE") || attacker->IsKindOfName("TAvatarE")))
    return combat.hardModeDamageDealtMultiplier;
  return 1.0f;
}

bool TLifeTrackerE::IsProtected(const TDamageRecord* record) const {
  if (invulnerable || protectionCount > 0) return true;
  return specialProtection && record && (record->sourceKind == 2 || record->sourceKind == 4) && record->flaggedHit;
}

const TDamageResists& TLifeTrackerE::HitResists(const TDamageRecord* record) const {
  static const TDamageResists kImmune = [] {
    TDamageResists r;
    for (float& v : r.values) v = 1.0f;
    return r;
  }();
  return IsProtected(record) ? kImmune : resists;
}

bool TLifeTrackerE::ApplyDamage(TKZEntity* attacker, const TDamageValues* values, int32_t sourceKind, bool resisted) {
  if (!values) return false;
  TDamageRecord record;
  record.sourceKind = sourceKind;
  record.attacker = attacker;
  record.victim = owner;
  // Default resists are 0 except Siege, which the constructor sets to 1, so the Siege channel
  // meets full immunity even when resisted is false.
  const TDamageResists none{};
  ComputeDamageRecordPlain(&record, resisted ? resists : none, *values, GetDamageMultiplier(attacker));
  return ApplyDamageRecord(&record) > 0.0f;
}

bool TLifeTrackerE::ApplyDamageAmount(TKZEntity* attacker, float amount, int32_t sourceKind) {
  TDamageValues values;
  values.SetPhysical(amount);
  return ApplyDamage(attacker, &values, sourceKind, false);
}

bool TLifeTrackerE::WouldKill(const TDamageValues* values, TKZEntity* attacker) {
  if (!values) return false;
  TDamageRecord record;
  record.sourceKind = 5;
  ComputeDamageRecord(&record, HitResists(&record), *values, GetDamageMultiplier(attacker), false);
  // The shield isn't counted, and source kind 5 doesn't match the specialProtection test, so only
  // invulnerable and protectionCount protect here.
  return record.amount >= life;
}

void TLifeTrackerE::RaiseDamageEffects(TDamageRecord* record) {
  static constexpr struct {
    int32_t channel;
    int32_t code;
  } kEffects[] = {{kChannelBurn, 0x70017},   {kChannelSubdue, 0x70020}, {kChannelPoison, 0x7001F},
                  {kChannelKnockback, 0x70018}, {kChannelStun, 0x7001C}, {kChannelWeb, 0x7001D},
                  {kChannelGib, 0x7001E}};
  for (const auto& effect : kEffects) {
    const float amount = record->channels[effect.channel];
    if (!(amount > 0.0f)) continue;
    intptr_t bits = 0;
    static_assert(sizeof(float) <= sizeof(intptr_t));
    // The float's bytes are copied, not converted, and FloatWord reads such words back the same
    // way. A cast would turn 0.5 into 0.
    std::memcpy(&bits, &amount, sizeof(float));
    NotifyOwner(effect.code, record->attacker.Get(), bits, reinterpret_cast<intptr_t>(record));
  }
}

float TLifeTrackerE::ApplyDamageRecord(TDamageRecord* record) {
  if (!record) return 0.0f;
  if (!OwnerTakesDamage()) return 0.0f;
  RaiseEvent("OnHit", record);
  // Tested after OnHit, so a script can cancel the very hit it is told of. One hit uses the flag
  // up.
  if (skipNextHit) {
    skipNextHit = 0;
    return 0.0f;
  }
  if (!(life > 0.0f)) return 0.0f;
  const bool isProtected = IsProtected(record);
  if (!isProtected) RaiseDamageEffects(record);
  if (record->sourceKind == 2 || record->sourceKind == 4)
    NotifyOwner(kMessageHitBy, record->attacker.Get(), reinterpret_cast<intptr_t>(record->attacker.Get()),
                reinterpret_cast<intptr_t>(record));
  if (!(record->sum > 0.0f)) return record->dealt;
  // With shield 30 and amount 50, the shield falls to 0 and 20 goes on to life. With amount 20 it
  // falls to 10 and life isn't touched.
  if (shield > 0.0f) {
    NotifyOwner(kMessageShieldHit, record->attacker.Get());
    if (record->amount <= shield) {
      shield -= record->amount;
      record->dealt = record->amount;
      record->sum -= record->amount;
      record->amount = 0.0f;
      return 0.0f;
    }
    record->dealt += shield;
    record->amount -= shield;
    record->sum -= shield;
    shield = 0.0f;
  }
  // The owner gets the record before life changes, and the sum is read again afterwards, so a
  // handler that lowers it to 0 stops the hit.
  NotifyOwner(kMessageDamageTaken, record->attacker.Get(), reinterpret_cast<intptr_t>(record));
  if (isProtected || !(record->sum > 0.0f)) return record->dealt;
  bool fatal = false;
  if (record->amount >= life) {
    record->dealt = life;
    record->overkill = record->amount - life;
    life = 0.0f;
    record->killed = 1;
    fatal = true;
  } else {
    record->dealt = record->amount;
    life -= record->amount;
    // A hit that leaves a character alive sets the pause anew instead of adding to it; 2.5 seconds
    // become 2,500,000 microseconds.
    if (owner && owner->IsCharacter())
      regenerationPause = static_cast<int64_t>(GetCombatSettings().healthRegenDelaySeconds * 1000000.0);
  }
  RaiseEvent("OnDamage", record);
  if (OwnerRunsEvents()) {
    NotifyOwner(kMessageDamaged, record->attacker.Get());
    if (auto* attacker = static_cast<TKZEntity*>(record->attacker.Get())) {
      TENotifyMessage message;
      InitNotifyMessage(&message);
      message.sender = owner;
      message.code = kMessageDamageDealt;
      attacker->Notify(&message);
    }
  }
  if (fatal) Die();
  return record->dealt;
}

void TLifeTrackerE::Die() {
  // Also undoes healing done by an OnDamage script after the fatal hit.
  life = 0.0f;
  NotifyOwner(kMessageDied, owner);
  // The death message goes out even for a parked or inactive owner; the OnKill event and the
  // destroy message don't.
  if (!OwnerRunsEvents()) return;
  RaiseEvent("OnKill", damageContext);
  if (settings && settings->destroyOnDeath) NotifyOwner(kMessageDestroy, owner);
}

void TLifeTrackerE::Regenerate(int64_t elapsed) {
  if (!(life > 0.0f) || regenerationRate == 0.0f) return;
  // Regeneration type 1 stops for characters in combat: that state comes
  // with the characters' combat code.
  int64_t time = elapsed;
  if (regenerationPause > 0) {
    // With a pause of 200,000 and 500,000 elapsed, 300,000 is left to regenerate; at rate 5 that
    // adds 1.5 life.
    const int64_t used = std::min(regenerationPause, time);
    regenerationPause -= used;
    time -= used;
  }
  if (time > 0) AddLife(regenerationRate * static_cast<float>(time) * 0.000001f);
}

// ---------------------------------------------------------------------------
// Messages.

namespace {

float FloatWord(intptr_t word) {
  float value = 0.0f;
  std::memcpy(&value, &word, sizeof(float));
  return value;
}

TKZEntity* AsEntity(TEObject* object) {
  return object && object->IsKindOf(TKZEntity::kClassId) ? static_cast<TKZEntity*>(object) : nullptr;
}

}  // namespace

void TLifeTrackerE::Heal(TEObject* source, float amount) {
  AddLife(amount);
  TDamageRecord record;
  record.sourceKind = 6;
  record.attacker = AsEntity(source);
  record.victim = owner;
  for (int32_t i = 0; i < kFirstEffectChannel; ++i) record.channels[i] = 0.0f;
  // The event carries the amount asked for, not the life gained: a heal of 25 at full life still
  // reports -25.
  record.channels[kChannelPhysical] = -amount;
  RaiseEvent("OnDamage", &record);
}

void TLifeTrackerE::Notify(TENotifyMessage* message) {
  if (!message) return;
  TKZEntity* sender = AsEntity(message->sender);
  switch (message->code) {
    case kMessageHeal:
      Heal(message->sender, FloatWord(message->words[0]));
      return;
    case kMessageKill: {
      if (!(life > 0.0f) || (sender && sender == owner)) return;
      TDamageRecord record;
      record.sourceKind = 6;
      record.attacker = sender;
      record.victim = owner;
      // One more than the current life makes the hit fatal when no shield stands: life 80 gives
      // 81, and an overkill of 1.
      const float total = GetTotalLife() + 1.0f;
      record.channels[kChannelPhysical] = total;
      record.amount = total;
      record.sum = total;
      ApplyDamageRecord(&record);
      return;
    }
    case kMessagePhysicalHit: {
      if (!(life > 0.0f) || (sender && sender == owner)) return;
      const float amount = FloatWord(message->words[0]);
      TDamageRecord record;
      record.sourceKind = 6;
      record.attacker = sender;
      record.victim = owner;
      // A nonzero word 1 skips resists, the difficulty multiplier and noise; ApplyDamageRecord
      // still tests protection.
      if (message->words[1] != 0) {
        record.channels[kChannelPhysical] = amount;
        record.amount = amount;
        record.sum = amount;
      } else {
        TDamageValues values;
        values.channels[kChannelPhysical] = amount;
        ComputeDamageRecord(&record, HitResists(&record), values, GetDamageMultiplier(sender), true);
      }
      // A lethal hit is handed to the kill branch under the same sender. That branch builds its
      // own record and doesn't return here, so the recursion ends after one step.
      if (record.amount >= life) {
        TENotifyMessage kill;
        InitNotifyMessage(&kill);
        kill.sender = message->sender;
        kill.code = kMessageKill;
        Notify(&kill);
        return;
      }
      ApplyDamageRecord(&record);
      return;
    }
    default:
      return;
  }
}
