/*
 * Holds an entity's life and settles the hits on it. Notify turns a message into a TDamageRecord,
 * ComputeDamage fills in its amounts, and ApplyDamageRecord takes it through the OnHit script, a
 * linked tracker, shield, mana buffer and life, ending in Die when life runs out. While a script
 * event runs, damageContext points at its record, which is where GetDamageChannel reads from. Two
 * trackers can be linked so that hits and overkill move between them; the stage in the shared
 * TDamageEvent keeps a hit from circling. Bind fills life, resists and regeneration from the
 * settings.
 */
#include "game/Entity/Core/LifeTracker.h"
#include "kz/World/KZAnnouncement.h"

#include <algorithm>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

// The editor type of "Life RegenType".
constexpr uint32_t kPropertyTypeRegenType = 0x46BCB9;

// Copies the bits and does not convert the number: a cast would turn 2.5 into 2. It reads the same
// bytes that WordOfFloat writes, so the two must change together.
float FloatWord(intptr_t word) {
  float value = 0.0f;
  std::memcpy(&value, &word, sizeof(float));
  return value;
}

intptr_t WordOfFloat(float value) {
  // Starts at zero because a word can be wider than a float, and the bytes the copy doesn't reach
  // must still be defined.
  intptr_t bits = 0;
  static_assert(sizeof(float) <= sizeof(intptr_t));
  std::memcpy(&bits, &value, sizeof(float));
  return bits;
}

TKZEntity* AsEntity(TEObject* object) {
  return object && object->IsKindOf(TKZEntity::kClassId) ? static_cast<TKZEntity*>(object) : nullptr;
}

TLocalEntity* AsLocal(TEObject* object) {
  return object && object->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(object) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Script controls and the settings record.

TLifeTrackerRSC::TLifeTrackerRSC() {
  onKill = AddTrigger("OnKill");
  onHit = AddTrigger("OnHit");
  onDamage = AddTrigger("OnDamage");
}

void TLifeTrackerRSC::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(onKill, this, 30);
  stream->SerializeEmbedded(onDamage, this, 31);
  stream->SerializeEmbedded(onHit, this, 36);
}

TLifeTrackerSC::TLifeTrackerSC()
    : onKill(this, "OnKill"), onDamage(this, "OnDamage"), onHit(this, "OnHit") {
  AddTrigger(&onKill);
  AddTrigger(&onDamage);
  AddTrigger(&onHit);
}

TLifeTrackerSC::~TLifeTrackerSC() {
  // The members go with the control, not with the list's references.
  Detach();
  // The triggers are members and die right after this body, before the base class does. Left in
  // the list, they would be dangling pointers by then.
  GetTriggers().Remove(&onHit);
  GetTriggers().Remove(&onDamage);
  GetTriggers().Remove(&onKill);
}

void TLifeTrackerSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onKill, this, 30);
  stream->SerializeEmbedded(&onDamage, this, 31);
  stream->SerializeEmbedded(&onHit, this, 36);
}

void TLifeTrackerSC::CreateInstance(TERef& out) { TECreateObject<TLifeTrackerSC>(out); }

void TLifeTrackerR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(maximumLife, 100.0f, 10);
  stream->SerializeFloatDefault(regenerationRate, 0.0f, 18);
  stream->SerializeEnumDefault(&regenerationType, 4, 0, 28);
  stream->SerializeByteDefault(destroyOnDeath, 1, 16);
  stream->SerializeEmbedded(&resists, this, 27);
  stream->SerializeEmbedded(&killScript, this, 13);
  stream->SerializeEmbedded(&damageScript, this, 14);
  stream->SerializeEmbedded(&hitScript, this, 29);
  stream->SerializeEmbedded(&scriptControl, this, 26);
}

void TLifeTrackerR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Maximum Life Points", "The maximum amount of hit points the entity can have.", &maximumLife);
  answer.Float("Life Regen Rate (HP/s)", "How much hit points the entity regenerates per second.",
               &regenerationRate);
  if (answer.Declare("Life RegenType", "Sets when the character can regen life", kPropertyTypeRegenType)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromInt(regenerationType));
    else
      regenerationType = IntFromPropertyWord(answer.Word());
    answer.Answered();
  }
  answer.Bool("Destroy on Death",
              "True = the entity is immediately removed from the world on death; false = secundary logic takes "
              "over and will determine when the entity will be removed (e.g.: a corpse that will fade out after "
              "a while)",
              &destroyOnDeath);
  answer.Object("Resists", "", &resists);
  answer.Member("Global Script OnKill", "Will be called the moment the HP counter reaches 0.",
                kPropertyTypeScriptData, &killScript);
  answer.Member("Global Script OnDamage", "Will be called if the entity takes any (fatal) damage.",
                kPropertyTypeScriptData, &damageScript);
  answer.Member("Global Script OnHit", "Will be called every time the entity is hit, regardless of damage.",
                kPropertyTypeScriptData, &hitScript);
  answer.Member("Scripts", "Lifetracker Scripts", kPropertyTypeScriptControl, &scriptControl);
}

void TLifeTrackerR::AttachToResource(TEObject* resource) {
  if (!resource || !resource->IsKindOf(TKZLocalEntityResource::kClassId)) return;
  scriptControl.Bind(&static_cast<TKZLocalEntityResource*>(resource)->helper.scripts);
}

// ---------------------------------------------------------------------------
// The live tracker.

TLifeTrackerE::TLifeTrackerE() = default;

TLifeTrackerE::~TLifeTrackerE() { ClearTrackerLink(); }

namespace {
TManaSoakSpender g_manaSoakSpender = nullptr;
}  // namespace

// One spender serves all trackers. With none set the mana buffer still soaks damage, but nobody is
// told of the amount.
void SetManaSoakSpender(TManaSoakSpender spender) { g_manaSoakSpender = spender; }
VT_HOOK("SetManaSoakSpender", g_manaSoakSpender != nullptr)

void TLifeTrackerE::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&scriptControl, this, 60);
}

void TLifeTrackerE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Life Triggers", "Script triggers that are related to the entity's health.",
                kPropertyTypeScriptControl, &scriptControl);
}

// Extra resists replace those of the settings as a whole; the two are not added. Without settings
// the maximum life stays at the default of TDefenseValues.
void TLifeTrackerE::GetDefenses(TDefenseValues& out) const {
  out = TDefenseValues{};
  if (settings) {
    out.maximumLife = settings->maximumLife;
    out.resists = settings->resists;
  }
  if (extraResists) out.resists = *extraResists;
}

// Also refills life to the maximum, so binding again in mid-fight heals the entity completely.
// Null settings give the default defenses and no regeneration.
void TLifeTrackerE::Bind(const TLifeTrackerR* values) {
  settings = values;
  TDefenseValues defenses;
  GetDefenses(defenses);
  life = maximumLife = defenses.maximumLife;
  resists = defenses.resists;
  regenerationRate = values ? values->regenerationRate : 0.0f;
}

void TLifeTrackerE::SetExtraResists(const TDamageResists* newResists) {
  // Compares pointers, not contents. The values are copied into resists below, so editing the
  // table behind an unchanged pointer has no effect on later hits.
  if (newResists == extraResists) return;
  extraResists = newResists;
  TDefenseValues defenses;
  GetDefenses(defenses);
  resists = defenses.resists;
}

// ---------------------------------------------------------------------------
// Life and damage.

bool TLifeTrackerE::OwnerTakesDamage() const {
  // A tracker without an owner, or whose owner is in no world, does take damage: only a paused
  // owner or the world's flag forbids it.
  if (owner && (owner->flags & TKZEntity::kFlagPaused)) return false;
  TKZWorld* world = owner ? owner->GetEntityWorld() : nullptr;
  return !(world && (world->GetFlags() & kWorldNoDamage));
}

// Stricter than OwnerTakesDamage: without an owner, or with one that is inactive or parked, life
// still changes but no script event runs.
bool TLifeTrackerE::OwnerRunsEvents() const {
  return owner && (owner->flags & TKZEntity::kFlagActive) && !(owner->flags & TKZEntity::kFlagParked);
}

void TLifeTrackerE::NotifyOwner(int32_t code, TEObject* sender, intptr_t word0, intptr_t word1, intptr_t word2) {
  if (!owner) return;
  // The message lives on this stack frame, and callers pass pointers to their own locals in its
  // words. A receiver must copy whatever it wants to keep after Notify returns.
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = sender;
  message.code = code;
  message.words[0] = word0;
  message.words[1] = word1;
  message.words[2] = word2;
  owner->Notify(&message);
}

void TLifeTrackerE::RunScriptEvent(const char* name, TKZEntity* attacker) {
  TKZWorld* world = owner ? owner->GetEntityWorld() : nullptr;
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (!scripts) return;
  // The name picks the script by text. Anything other than "OnHit" and "OnDamage" is handled as
  // the kill event.
  const bool hit = std::strcmp(name, "OnHit") == 0;
  const bool damage = std::strcmp(name, "OnDamage") == 0;
  // The settings record's global script, then the resource's triggers.
  if (settings) {
    TKZScriptData* script = const_cast<TKZScriptData*>(hit ? &settings->hitScript
                                                       : damage ? &settings->damageScript
                                                                : &settings->killScript);
    if (script->HasScript()) {
      const TKZScriptOrigin origin{TKZScriptOrigin::kResource, name, {0, 0}};
      // The script's result is not read afterwards, here or for the trigger list, so a script
      // cannot stop a hit by what it returns.
      uint8_t result = 0;
      scripts->ExecuteScript(owner, script, &result, attacker, &origin);
    }
    const TLifeTrackerRSC& control = settings->scriptControl;
    if (TKZResourceScriptTrigger* trigger = hit ? control.onHit : damage ? control.onDamage : control.onKill) {
      uint8_t result = 0;
      scripts->ExecuteScriptList(trigger, owner, attacker, &result, nullptr);
    }
  }
  // The tracker's own trigger runs through the world's manager.
  if (scriptControl.GetScriptManager() != scripts) TKZScriptControl::Attach(scripts, &scriptControl, world);
  TKZScriptTrigger& trigger = hit ? scriptControl.onHit : damage ? scriptControl.onDamage : scriptControl.onKill;
  TKZScriptTriggerArgs args;
  args.entity = owner;
  args.other = attacker;
  trigger.Execute(&args, nullptr);
}

void TLifeTrackerE::RaiseEvent(const char* name, TDamageRecord* record) {
  if (!OwnerRunsEvents()) return;
  TDamageRecord* previous = damageContext;
  // The old context is put back at the end. A script that causes another hit from inside its
  // handler therefore gets that hit's record for the inner event, and the outer event finds its
  // own again.
  damageContext = record;
  // Without an attacker lastAttackerName keeps the name from an earlier event.
  auto* attacker = record ? static_cast<TKZEntity*>(record->attacker.Get()) : nullptr;
  if (attacker) {
    // The attacker's screen name, else its description (ID and alias).
    TLocalEntity* local = AsLocal(attacker);
    const char* screenName = local ? local->GetScreenName() : nullptr;
    if (screenName && *screenName) {
      lastAttackerName = screenName;
    } else {
      TEString described;
      attacker->Describe(described);
      lastAttackerName = described;
    }
  }
  ++hitDepth;
  RunScriptEvent(name, attacker);
  --hitDepth;
  damageContext = previous;
}

// Serves healing, regeneration and negative amounts alike, so a paused owner cannot be healed
// either. With 90 of 100 life, adding 25 gives 100; with 5 life, adding -8 gives 0 and calls Die.
void TLifeTrackerE::AddLife(float amount) {
  if (!OwnerTakesDamage()) return;
  const float before = life;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  life = std::clamp(life + amount, 0.0f, std::max(maximumLife, 0.0f));
  // Only the step from above zero down to zero kills, so a tracker already at 0 does not die a
  // second time.
  if (before > 0.0f && life <= 0.0f) Die();
}

// A negative rate is allowed: Regenerate then drains life through AddLife and can kill the owner.
void TLifeTrackerE::SetRegenerationRate(float rate) { regenerationRate = std::clamp(rate, -100.0f, 100.0f); }

float TLifeTrackerE::GetLifeFraction() const {
  // Written as a negated comparison so that a NaN maximum also gives 0, as do zero and negative
  // ones, and the division is never reached.
  if (!(maximumLife > 0.0f)) return 0.0f;
  return std::clamp(life / maximumLife, 0.0f, 1.0f);
}

// The victim is checked first: a minion or avatar uses the damage-taken factor whoever attacks it.
// Only another character as victim gets the damage-dealt factor, and only if the attacker is a
// minion or avatar. Everything else, including a null attacker on such a character, gives 1.
float TLifeTrackerE::GetDamageMultiplier(TKZEntity* attacker) const {
  const TCombatSettings& combat = GetCombatSettings();
  if (combat.difficultyMode != 1 || !owner) return 1.0f;
  if (owner->IsKindOfName("TMinionE") || owner->IsKindOfName("TAvatarE"))
    return combat.hardModeDamageTakenMultiplier;
  if (owner->IsCharacter() && attacker && (attacker->IsKindOfName("TMinionE") || attacker->IsKindOfName("TAvatarE")))
    return combat.hardModeDamageDealtMultiplier;
  return 1.0f;
}

// The first two tests mirror those in HitResists and must stay in step with them. The lock-out
// test exists only here: such a hit is computed with normal resists, but ApplyDamageRecord stops
// it before it reaches life.
bool TLifeTrackerE::IsProtected(const TDamageRecord* record) const {
  if (invulnerable || protectionCount > 0) return true;
  if (!record) return false;
  if (specialProtection && (record->sourceKind == 2 || record->sourceKind == 4) && record->flaggedHit) return true;
  // An attacking character of another multiplayer lock-out group.
  TKZEntity* attacker = static_cast<TKZEntity*>(record->attacker.Get());
  TLocalEntity* local = AsLocal(owner);
  if (attacker && local && attacker->IsCharacter() && AsLocal(attacker))
    return !TLocalEntity::IsLockoutAllowedForWorld(AsLocal(attacker), local);
  return false;
}

const TDamageResists& TLifeTrackerE::HitResists(const TDamageRecord* record) const {
  // Immunity is expressed as a resist of 1 in each channel, so immune hits go through the same
  // computation as others. The table is built once, on the first call.
  static const TDamageResists kImmune = [] {
    TDamageResists r;
    for (float& v : r.values) v = 1.0f;
    return r;
  }();
  if (invulnerable || protectionCount > 0) return kImmune;
  if (specialProtection && record && (record->sourceKind == 2 || record->sourceKind == 4) && record->flaggedHit)
    return kImmune;
  return resists;
}

void TLifeTrackerE::ComputeDamage(TDamageRecord* record, const TDamageValues& values, TKZEntity* attacker,
                                  bool noise) {
  if (!record) return;
  // The computation starts the record over; what the caller wrote about the
  // hit's source stays with it.
  const TERef keptAttacker = record->attacker;
  const TERef keptVictim = record->victim;
  const TProjectileHitRecord* projectile = record->projectile;
  const TAreaDamageRecord* area = record->area;
  const float* componentAmount = record->componentAmount;
  // HitResists reads sourceKind and flaggedHit from the record, so callers have to set both before
  // they call this method.
  ComputeDamageWithNoise(record, HitResists(record), values, GetDamageMultiplier(attacker), noise);
  record->attacker = keptAttacker;
  record->victim = keptVictim;
  record->projectile = projectile;
  record->area = area;
  record->componentAmount = componentAmount;
}

// Computes with the plain resists, or none, and does not ask HitResists about immunity;
// IsProtected in ApplyDamageRecord still keeps a protected owner's life from dropping. True means
// the call reported an amount above zero, so a hit fully absorbed by the shield gives false.
bool TLifeTrackerE::ApplyDamage(TKZEntity* attacker, const TDamageValues* values, int32_t sourceKind, bool resisted) {
  if (!values) return false;
  TDamageRecord record;
  TDamageResists none;
  // Unresisted damage has to be unresisted in the siege channel too, so its default is
  // overwritten.
  none.values[kChannelSiege] = 0.0f;
  ::ComputeDamage(&record, resisted ? resists : none, *values, GetDamageMultiplier(attacker));
  // Written after the computation so that it cannot reset them.
  record.sourceKind = sourceKind;
  record.attacker = attacker;
  record.victim = owner;
  return ApplyDamageRecord(&record) > 0.0f;
}

// The amount goes in as physical damage without resists, but the difficulty multiplier, shield and
// mana buffer still apply to it.
bool TLifeTrackerE::ApplyDamageAmount(TKZEntity* attacker, float amount, int32_t sourceKind) {
  TDamageValues values;
  values.SetPhysical(amount);
  return ApplyDamage(attacker, &values, sourceKind, false);
}

// A forecast that changes nothing. It runs without noise to give a repeatable answer, and compares
// with life alone: shield, mana buffer and a linked tracker are not counted.
bool TLifeTrackerE::WouldKill(const TDamageValues* values, TKZEntity* attacker) {
  if (!values) return false;
  TDamageRecord record;
  record.sourceKind = 5;
  ComputeDamage(&record, *values, attacker, false);
  return record.amount >= life;
}

// Sends the owner one message for each effect channel above zero, with the amount as float bits in
// the first word and the record in the second. Only knockback fills the third word.
void TLifeTrackerE::RaiseDamageEffects(TDamageRecord* record) {
  static constexpr struct {
    int32_t channel;
    int32_t code;
  } kEffects[] = {{kChannelBurn, 0x70017},      {kChannelSubdue, 0x70020}, {kChannelPoison, 0x7001F},
                  {kChannelKnockback, kMessageKnockback}, {kChannelStun, 0x7001C}, {kChannelWeb, 0x7001D},
                  {kChannelGib, 0x7001E}};
  for (const auto& effect : kEffects) {
    const float amount = record->channels[effect.channel];
    if (!(amount > 0.0f)) continue;
    TKnockbackRecord knockback;
    if (effect.channel == kChannelKnockback) {
      // The push starts from the hit point, the projectile or the centre of the area, depending on
      // the source. Other source kinds leave the default origin of TKnockbackRecord.
      if (record->sourceKind == 1)
        knockback.origin = record->hitOrigin;
      else if (record->sourceKind == 2 && record->projectile)
        knockback.origin = record->projectile->position;
      else if ((record->sourceKind == 3 || record->sourceKind == 4) && record->area)
        knockback.origin = record->area->centre;
      knockback.amount = amount;
      knockback.tumbleChance = record->tumbleChance;
    }
    // The knockback record is a local of this loop pass, so its pointer is valid only while the
    // owner handles the message.
    NotifyOwner(effect.code, record->attacker.Get(), WordOfFloat(amount), reinterpret_cast<intptr_t>(record),
                effect.channel == kChannelKnockback ? reinterpret_cast<intptr_t>(&knockback) : 0);
  }
}

// The order of the steps is the rule here, and each may end the hit. Take 50 damage against shield
// 20, mana buffer 10 and life 100: the shield leaves 30, the buffer 20, and life drops to 80. The
// result is 20, because dealt is overwritten with what life itself lost.
float TLifeTrackerE::ApplyDamageRecord(TDamageRecord* record) {
  if (!record) return 0.0f;
  // One event per hit: the trackers it reaches and the stage of its sharing.
  TDamageEvent localEvent;
  // The record lends the local event only for this call: the guard below
  // takes it back on every return.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
  if (!record->event) record->event = &localEvent;
#pragma GCC diagnostic pop
  // A record that arrives with an event, such as a linked tracker's copy, keeps it, since its
  // pointer differs from the local one.
  struct EventReset {
    TDamageRecord* record;
    TDamageEvent* local;
    ~EventReset() {
      if (record->event == local) record->event = nullptr;
    }
  } reset{record, &localEvent};
  TDamageEvent& event = *record->event;
  // When the list is full the owner is not noted, but the hit goes on.
  if (owner && event.count < TDamageEvent::kMaxEntities) event.entities[event.count++] = owner;

  if (!OwnerTakesDamage()) return 0.0f;
  // Comes before sharing, protection and the life check, so OnHit also runs for harmless hits and
  // on an owner with no life left. A hit passed on to a linked tracker raises it on both.
  RaiseEvent("OnHit", record);
  // Tested after the script, so a flag set during OnHit already cancels this hit. It works once.
  if (skipNextHit) {
    skipNextHit = 0;
    return 0.0f;
  }
  float shared = 0.0f;
  // Must come before the life check: a first entity without life still hands its hits to the
  // partner.
  if (ShareWithLinkedTracker(record, &shared)) return shared;
  if (!(life > 0.0f)) return 0.0f;
  const bool isProtected = IsProtected(record);
  if (!isProtected) RaiseDamageEffects(record);
  if (record->sourceKind == 2 || record->sourceKind == 4)
    NotifyOwner(kMessageHitBy, record->attacker.Get(), reinterpret_cast<intptr_t>(record->attacker.Get()),
                reinterpret_cast<intptr_t>(record));
  // A hit with effects but no damage ends here, after its effect messages have gone out.
  if (!(record->sum > 0.0f)) return record->dealt;
  if (shield > 0.0f) {
    NotifyOwner(kMessageShieldHit, record->attacker.Get());
    // A full absorb returns 0 although the record's dealt holds the absorbed amount, so callers
    // that read the record see a different figure from those that use the result.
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
  if (manaBuffer > 0.0f && record->amount > 0.0f && !isProtected) {
    const float soaked = std::min(record->amount, manaBuffer);
    manaBuffer -= soaked;
    record->amount -= soaked;
    record->sum -= soaked;
    if (g_manaSoakSpender && owner) g_manaSoakSpender(owner, soaked);
    if (!(record->amount > 0.0f)) {
      record->amount = 0.0f;
      return 0.0f;
    }
  }
  // Goes out before life changes, and for protected hits as well.
  NotifyOwner(kMessageDamageTaken, record->attacker.Get(), reinterpret_cast<intptr_t>(record));
  if (isProtected || !(record->sum > 0.0f)) return record->dealt;
  bool fatal = false;
  if (record->amount >= life) {
    // Life caps the amount dealt: a hit of 50 on 30 life deals 30 and leaves an overkill of 20 for
    // PassOverkillToLinked.
    record->dealt = life;
    record->overkill = record->amount - life;
    life = 0.0f;
    record->killed = 1;
    fatal = true;
  } else {
    record->dealt = record->amount;
    life -= record->amount;
    // A settings value: out-of-range and NaN delays clamp.
    if (owner && owner->IsCharacter())
      regenerationPause =
          std::max<int64_t>(0, MicrosecondsFromSeconds(GetCombatSettings().healthRegenDelaySeconds));
  }
  // Life is already lowered when the script runs, and on a fatal hit this comes before OnKill.
  // Healing in the script does not prevent the death: fatal is decided, and Die sets life to 0
  // again.
  RaiseEvent("OnDamage", record);
  if (OwnerRunsEvents()) {
    NotifyOwner(kMessageDamaged, record->attacker.Get(), reinterpret_cast<intptr_t>(record));
    if (auto* attacker = static_cast<TKZEntity*>(record->attacker.Get())) {
      TENotifyMessage message;
      InitNotifyMessage(&message);
      message.sender = owner;
      message.code = kMessageDamageDealt;
      attacker->Notify(&message);
    }
  }
  // Read before Die, whose handlers can reach the record through damageContext.
  const float dealt = record->dealt;
  if (fatal) {
    // The owner's death handling reads the killing hit.
    TDamageRecord* previous = damageContext;
    damageContext = record;
    Die();
    damageContext = previous;
  }
  PassOverkillToLinked(record);
  return dealt;
}

// The owner hears of the death even when it runs no events; the script and the destroy message
// need an active owner. The check comes after the message, so it sees any flags that handling the
// message changed.
void TLifeTrackerE::Die() {
  life = 0.0f;
  NotifyOwner(kMessageDied, owner);
  if (!OwnerRunsEvents()) return;
  // After a plain Kill or a drain by regeneration there may be no context, and OnKill then runs
  // without an attacker.
  RaiseEvent("OnKill", damageContext);
  if (settings && settings->destroyOnDeath) NotifyOwner(kMessageDestroy, owner);
}

// Goes straight to Die, past protection, shield and mana buffer, unlike kMessageKill, which is
// applied as a damage record.
void TLifeTrackerE::Kill() {
  if (!(life > 0.0f)) return;
  // A player's avatar marked unkillable (its flag bit 16) stays alive.
  if (owner && owner->IsKindOfName("TAvatarE") && (owner->flags & 0x10000)) return;
  Die();
}

void TLifeTrackerE::ClearDeathState() {
  damageContext = nullptr;
  hitDepth = 0;
  skipNextHit = 0;
}

void TLifeTrackerE::Regenerate(int64_t elapsed) {
  if (!(life > 0.0f) || regenerationRate == 0.0f) return;
  // With regeneration type 1 a character in combat state 2 does not regenerate, and the pause
  // after a hit does not run down meanwhile.
  if (settings && settings->regenerationType == 1 && owner && owner->IsCharacter()) {
    TLocalEntity* local = AsLocal(owner);
    if (local && local->GetCombatState() == 2) return;
  }
  int64_t time = elapsed;
  if (regenerationPause > 0) {
    // The pause uses up elapsed time first and only the rest heals. With 300000 microseconds of
    // pause and 500000 elapsed, 200000 remain, which at a rate of 5 gives 1 life.
    const int64_t used = std::min(regenerationPause, time);
    regenerationPause -= used;
    time -= used;
  }
  if (time > 0) AddLife(regenerationRate * static_cast<float>(time) * 0.000001f);
}

// Answers for the hit whose event is running and gives 0 outside one. For source kinds 1 to 4 it
// reads the values the source sent, before resists and multiplier, so the figures can differ from
// what life lost.
float TLifeTrackerE::GetDamageChannel(int32_t number) const {
  const TDamageRecord* record = damageContext;
  if (!record) return 0.0f;
  // The script numbers of the channels.
  static constexpr int32_t kByNumber[13] = {kChannelPhysical, kChannelFire, kChannelKnockback, kChannelLightning,
                                            kChannelSiege,    kChannelMagic, kChannelBurn,     kChannelStun,
                                            kChannelWeb,      kChannelStealth, kChannelGib,    kChannelPoison,
                                            kChannelSubdue};
  const float* channels = record->channels;
  switch (record->sourceKind) {
    case 1:
      channels = record->sourceValues.channels;
      break;
    case 2:
      if (!record->projectile) return 0.0f;
      channels = record->projectile->values.channels;
      break;
    case 3:
    case 4:
      if (!record->area) return 0.0f;
      channels = record->area->values.channels;
      break;
    case 6:
      return number == 0 && record->componentAmount ? *record->componentAmount : 0.0f;
    default:
      break;
  }
  if (number >= 0 && number < 13) return channels[kByNumber[number]];
  float sum = 0.0f;
  // Numbers 13 to 15 are sums: 13 takes all channels, 14 those below kFirstEffectChannel and 15
  // those from it on, so 14 and 15 add up to 13.
  const int32_t first = number == 15 ? kFirstEffectChannel : 0;
  const int32_t last = number == 14 ? kFirstEffectChannel : kDamageChannelCount;
  if (number < 13 || number > 15) return 0.0f;
  for (int32_t i = first; i < last; ++i) sum += channels[i];
  return sum;
}

// ---------------------------------------------------------------------------
// Linked trackers.

TLifeTrackerE* TLifeTrackerE::GetPartner() const {
  // Both linked trackers store the same pair in the same order, so the partner is whichever entity
  // is not the owner.
  if (!linked) return nullptr;
  TEObject* other = link.first.Get() == owner ? link.second.Get() : link.first.Get();
  TLocalEntity* local = AsLocal(other);
  return local ? local->GetOwnLifeTracker() : nullptr;
}

// The owner becomes the first entity and the argument the second, which decides the direction of
// sharing. Either side being linked already, a mode of 0, a link to itself or a partner whose
// owner is not the given entity refuses with -1 and changes nothing.
int32_t TLifeTrackerE::LinkTracker(TKZEntity* second, int32_t mode) {
  if (linked || !owner || mode == 0) return -1;
  TLocalEntity* local = AsLocal(second);
  TLifeTrackerE* partner = local ? local->GetOwnLifeTracker() : nullptr;
  if (!partner || partner == this || partner->linked || partner->owner != second) return -1;
  for (TLifeTrackerE* tracker : {this, partner}) {
    tracker->link.first = owner;
    tracker->link.second = second;
    tracker->link.mode = mode;
    tracker->linked = 1;
  }
  return 0;
}

int32_t TLifeTrackerE::UnlinkTracker() {
  // Only the first entity's tracker may unlink this way; BreakLink works from either end.
  if (!linked || link.first.Get() != owner) return -1;
  // Has to be fetched before the link is cleared, as GetPartner reads it. If the partner is gone,
  // this side is still cleared and the result is -1.
  TLifeTrackerE* partner = GetPartner();
  ClearTrackerLink();
  if (!partner || !partner->linked) return -1;
  partner->ClearTrackerLink();
  return 0;
}

// Clears this side only; the partner goes on naming this owner until its own link is cleared.
void TLifeTrackerE::ClearTrackerLink() {
  linked = 0;
  link.first.ReleaseRef();
  link.second.ReleaseRef();
  link.mode = 0;
}

void TLifeTrackerE::BreakLink() {
  if (!linked) return;
  TLifeTrackerE* partner = GetPartner();
  TEObject* self = owner;
  ClearTrackerLink();
  // The partner is cleared only if its link still names this owner, so a link it has since made
  // with another entity survives.
  if (partner && partner->linked && (partner->link.first.Get() == self || partner->link.second.Get() == self))
    partner->ClearTrackerLink();
}

float TLifeTrackerE::GetTotalLife() const {
  const TLifeTrackerE* partner = GetPartner();
  return partner ? life + partner->life : life;
}

// Stage 0 is a hit not yet routed, 1 a hit made on the second entity, 2 one moved there from the
// first, and 3 overkill on its way to the first. True means the partner has dealt with the hit and
// the caller must stop.
bool TLifeTrackerE::ShareWithLinkedTracker(TDamageRecord* record, float* dealt) {
  TDamageEvent& event = *record->event;
  if (!linked || event.stage != 0) return false;
  TLifeTrackerE* partner = GetPartner();
  if (!partner) return false;
  if (link.first.Get() != owner) {
    event.stage = 1;  // a hit on the second entity goes on there
    return false;
  }
  // The first entity's hit moves to the second; its amount dealt ends it.
  event.stage = 2;
  // The copy points at the same event, so the partner sees stage 2 and does not share again. The
  // amounts are not recomputed: they keep the first entity's resists.
  TDamageRecord copy = *record;
  copy.victim = partner->owner;
  *dealt = partner->ApplyDamageRecord(&copy);
  record->dealt = copy.dealt;
  record->killed = copy.killed;
  return true;
}

void TLifeTrackerE::PassOverkillToLinked(TDamageRecord* record) {
  // Only mode 2 passes overkill on. If the second entity has 30 life and takes 50, the remaining
  // 20 go to the first.
  if (!linked || link.mode != 2 || !(record->overkill > 0.0f)) return;
  TDamageEvent& event = *record->event;
  if (event.stage != 1 && event.stage != 2) return;
  TLocalEntity* first = AsLocal(link.first.Get());
  TLifeTrackerE* target = first ? first->GetOwnLifeTracker() : nullptr;
  if (!target || target == this) return;
  // Stage 3 ends the chain: the first entity's tracker neither shares this record nor passes its
  // overkill further.
  event.stage = 3;
  TDamageRecord spill = *record;
  spill.victim = first;
  // Only the amounts shrink to the overkill. The channels stay as in the original hit, so its
  // effects are raised on the first entity too unless that one is protected.
  spill.amount = spill.sum = record->overkill;
  spill.dealt = spill.overkill = 0.0f;
  spill.killed = 0;
  target->ApplyDamageRecord(&spill);
}

// ---------------------------------------------------------------------------
// Messages.

void TLifeTrackerE::Heal(TEObject* source, float amount) {
  AddLife(amount);
  TDamageRecord record;
  record.sourceKind = 6;
  record.attacker = AsEntity(source);
  record.victim = owner;
  for (int32_t i = 0; i < kFirstEffectChannel; ++i) record.channels[i] = 0.0f;
  // A heal is reported through OnDamage as negative physical damage. The full amount is entered
  // even if the maximum cut it short: healing 25 with room for 10 still gives -25.
  record.channels[kChannelPhysical] = -amount;
  RaiseEvent("OnDamage", &record);
}

void TLifeTrackerE::ApplyMessageHit(TDamageRecord* record, const TDamageValues& values, TKZEntity* attacker) {
  record->attacker = attacker;
  record->victim = owner;
  ComputeDamage(record, values, attacker, true);
  ApplyDamageRecord(record);
}

void TLifeTrackerE::Notify(TENotifyMessage* message) {
  if (!message) return;
  TKZEntity* sender = AsEntity(message->sender);
  switch (message->code) {
    case kMessageDirectDamage: {
      const auto* direct = reinterpret_cast<const TDirectDamageRecord*>(message->words[0]);
      // An entity cannot hurt itself with direct damage, but a message without an entity as sender
      // passes.
      if (!direct || (sender && sender == owner)) return;
      TDamageRecord record;
      record.sourceKind = 1;
      record.sourceValues = direct->values;
      std::memcpy(record.hitData, direct->hitData, sizeof(record.hitData));
      record.hitOrigin = direct->hitOrigin;
      ApplyMessageHit(&record, direct->values, sender);
      // The result block is optional and is filled after the hit, so the sender can read it as
      // soon as its Notify call returns.
      if (direct->result) {
        direct->result->immune = record.immune;
        direct->result->killed = record.killed;
        direct->result->dealt = record.dealt;
      }
      return;
    }
    case kMessageProjectileHit: {
      const auto* projectile = reinterpret_cast<const TProjectileHitRecord*>(message->words[0]);
      if (!projectile || (projectile->shooter && projectile->shooter == owner)) return;
      TDamageRecord record;
      record.sourceKind = 2;
      record.projectile = projectile;
      // Set before ApplyMessageHit, because HitResists needs the flag during the computation.
      record.flaggedHit = projectile->immunityFlag;
      ApplyMessageHit(&record, projectile->values, projectile->shooter);
      if (projectile->result) {
        projectile->result->immune = record.immune;
        projectile->result->killed = record.killed;
        projectile->result->dealt = record.dealt;
      }
      return;
    }
    case kMessageAreaDamage: {
      const auto* area = reinterpret_cast<const TAreaDamageRecord*>(message->words[0]);
      // Creators are spared by their own area damage unless the area says otherwise.
      if (!area || (area->creator && area->creator == owner && !area->hitOwnCreator)) return;
      TDamageRecord record;
      record.sourceKind = 4;
      record.area = area;
      record.flaggedHit = area->flagged;
      record.attacker = area->creator;
      record.victim = owner;
      ComputeDamage(&record, area->values, area->creator, true);
      // Such an area sends only the effect messages: no OnHit, no shield use and no loss of life.
      // This is why the case computes the record itself and does not use ApplyMessageHit.
      if (area->effectsOnly) {
        if (!IsProtected(&record)) RaiseDamageEffects(&record);
      } else {
        ApplyDamageRecord(&record);
      }
      // Called for both branches, once the record holds its final figures.
      if (area->report) area->report(&record, area->user);
      return;
    }
    case kMessageHeal:
      Heal(message->sender, FloatWord(message->words[0]));
      return;
    case kMessageKill: {
      if (!(life > 0.0f) || (sender && sender == owner)) return;
      TDamageRecord record;
      record.sourceKind = 6;
      record.attacker = sender;
      record.victim = owner;
      // Enough to empty both trackers of a linked pair, plus one. In mode 2, with 40 life on the
      // first and 60 on the second and nothing absorbing, 101 kills the second and the spill of 41
      // kills the first.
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
      // A nonzero second word means the amount is final: no resists, multiplier or noise.
      if (message->words[1] != 0) {
        record.channels[kChannelPhysical] = amount;
        record.amount = amount;
        record.sum = amount;
      } else {
        TDamageValues values;
        values.channels[kChannelPhysical] = amount;
        ComputeDamage(&record, values, sender, true);
      }
      // A lethal hit is sent again as a kill, so its amount is raised to the total life of the
      // linked pair. The kill keeps the original sender, who is therefore still named as the
      // attacker.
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

void RegisterLifeTrackerClasses() { RegisterObjectClass<TDamageResists>(); }
