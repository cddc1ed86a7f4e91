/*
 * Turns skill resources into running skills: area damage, heals, resurrection, shakes, shockwaves,
 * touch swings, consuming, force fields and toggled spells. A resource loads its tuning values,
 * resolves its links and creates the live skill, which reads those values back through `resource`.
 * The ranged skills queue an action in Use and do their work in Apply, so Apply checks its target
 * afresh. Toggle spells pay in OnTrigger, create their effect by class id and pass it to
 * ApplyEffect, which sets it up before adding it to the owner. Negative results mean refusal or
 * failure. Two hooks are shared by the whole file: the maker of consumed holds and the test for a
 * network match.
 */
#include "game/Characters/Skills/SkillFamilies.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/Skills/HoldEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

// A network match, unless a test installs its own answer.
bool (*g_multiplayerTest)() = &IsNetworkGame;

// Clamped from below: `floor` for values at or below `floor`.
float AtLeast(float value, float floor) { return value > floor ? value : floor; }

}  // namespace

// ---- Area, heal and resurrect -------------------------------------------------------

void TCRangedAreaSR::SerializeFields(TEStorageStream* stream) {
  TCCustomRangedSR::SerializeFields(stream);
  stream->SerializeEmbedded(&damage, this, 80);
  stream->SerializeFloatDefault(damageRadius, 5.0f, 81);
  stream->SerializeBoolDefault(canCollapse, true, 82);
  stream->SerializeIntDefault(totalShots, 5, 83);
  stream->SerializeFloatDefault(repeatDelay, 1.0f, 84);
  stream->SerializeEmbedded(&effects, this, 85);
  stream->SerializeEmbedded(&centerMedia, this, 86);
  stream->SerializeEmbedded(&middleAnimation, this, 87);
  stream->SerializeEmbedded(&endAnimation, this, 88);
  stream->SerializeEmbedded(&startMedia, this, 89);
  stream->SerializeEmbedded(&middleMedia, this, 90);
  stream->SerializeEmbedded(&endMedia, this, 91);
  stream->SerializeEmbedded(&majorMedia, this, 92);
  stream->SerializeEmbedded(&minorMedia, this, 93);
  stream->SerializeFloatDefault(majorDelay, 1.0f, 94);
  stream->SerializeFloatDefault(minorDelay, 0.1f, 95);
  stream->SerializeFloatDefault(majorRadius, 1.0f, 96);
  stream->SerializeFloatDefault(minorRadius, 6.0f, 97);
  stream->SerializeFloatDefault(initialDelay, 0.0f, 98);
  stream->SerializeEmbedded(&impactMedia, this, 99);
}

void TCRangedAreaSR::CreateSkill(TERef& out) { TECreateObject<TCRangedAreaS>(out); }

int32_t TCRangedAreaSR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  // The base class's result is what the caller gets; linking the animations and media below does
  // not change it.
  const int32_t result = TCCustomRangedSR::ResolveLinks(newOwner, table);
  // Without a table the animations stay unattached, while the media are still told to resolve. The
  // animations are attached for the new owner, the media for this resource.
  if (table) {
    middleAnimation.AttachAnimation(newOwner, table);
    endAnimation.AttachAnimation(newOwner, table);
  }
  for (TMultimediaR* media : Media()) media->ResolveLinks(this, table);
  return result;
}

// Undoes ResolveLinks from the end backwards: media, then animations, then the base class's links.
void TCRangedAreaSR::ReleaseLinks() {
  for (TMultimediaR* media : Media()) media->ReleaseLinks();
  middleAnimation.DetachAnimation();
  endAnimation.DetachAnimation();
  TCCustomRangedSR::ReleaseLinks();
}

// The one list that both ResolveLinks and ReleaseLinks walk. A new media field has to be added
// here, and the array size raised, or it is neither resolved nor released.
std::array<TMultimediaR*, 7> TCRangedAreaSR::Media() {
  return {&centerMedia, &startMedia, &middleMedia, &endMedia, &majorMedia, &minorMedia, &impactMedia};
}

// Lays the area fields over what FillRangedRequest has set, so that call must come first. The
// media are handed over as pointers into the resource, not as copies: the resource has to live for
// as long as the record is used.
void TCRangedAreaS::FillAreaRequest(const TSkillUseRequest& request, SkillActionRecord* out) const {
  FillRangedRequest(request, out);
  // Cleared before the resource is checked, so a resource of another kind still leaves a record
  // without an attached model, but with no area fields filled.
  out->attachedModel = nullptr;
  auto* kind = resource.As<TCRangedAreaSR>();
  if (!kind) return;
  out->centerMedia = &kind->centerMedia;
  out->majorMedia = &kind->majorMedia;
  out->minorMedia = &kind->minorMedia;
  out->majorDelay = kind->majorDelay;
  out->minorDelay = kind->minorDelay;
  out->majorRadius = kind->majorRadius;
  out->minorRadius = kind->minorRadius;
  out->startMedia = &kind->startMedia;
  out->middleMedia = &kind->middleMedia;
  out->endMedia = &kind->endMedia;
  out->initialDelay = kind->initialDelay;
  out->repeatDelay = kind->repeatDelay;
  out->totalShots = kind->GetTotalShots();
  out->manaPerShot = static_cast<float>(kind->mana);
  out->middleAnimation = kind->middleAnimation.GetAnimation();
  out->endAnimation = kind->endAnimation.GetAnimation();
}

int32_t TCRangedAreaS::Use(const TSkillUseRequest& request, const char** message) {
  (void)message;
  SkillActionRecord filled;
  FillAreaRequest(request, &filled);
  // The result is kept while the local record's target is cleared, which happens whether or not
  // the action was queued.
  const int32_t queued = QueueFilled(kRangedAreaSkillActionClassId, filled);
  ClearMoveTarget(&filled.target);
  return queued;
}

namespace {

// The fire pillar's filter: characters are left to the world's rule, every
// other entity is spared.
int32_t SpareAllButCharacters(TKZEntity* entity, void*) {
  // A null entity counts as spared too, since only a character yields 0.
  return entity && entity->IsKindOf(TCharacterE::kClassId) ? 0 : 1;
}

}  // namespace

// Deals one area tick, centred on the trigger's destination. Returns -1 without an owner or a
// resource of the right kind, and 0 otherwise, even if nobody was hit.
int32_t TCRangedAreaS::Apply(const TRangedTriggerData& data) {
  const auto* kind = resource.As<TCRangedAreaSR>();
  if (!owner || !kind) return -1;
  // A pack's negative or NaN radius covers nothing: the tick deals nothing.
  if (!(kind->damageRadius >= 0.0f)) return 0;
  TEVector3 centre = data.destination.worldPosition;
  // A non-finite x marks a destination without a position; the tick then falls back to the point
  // the action was launched from. Only x is tested, and without a record the centre stays as it
  // came.
  if (!std::isfinite(centre.x) && data.record) centre = data.record->launchPoint;
  TDamageEvent event;
  InitDamageEvent(&event);
  event.source = owner;
  event.hitPoint = centre;
  event.damage.Assign(kind->damage);
  event.canCollapse = kind->canCollapse ? 1 : 0;
  // The event borrows the resource's effect list and impact media; the casts only drop const to
  // fit the event's fields.
  event.effects = const_cast<TCEffectRList*>(&kind->effects);
  event.impactMedia = const_cast<TMultimediaR*>(&kind->impactMedia);
  // Friendlies are included either by the skill itself or by a flag on the single use that led
  // here. Otherwise the owner's side goes into the event as the attacking side.
  const bool everyone = HitsFriendlies() || (data.record && data.record->use.flag != 0);
  if (!everyone) event.attackingSide = owner->GetSide();
  if (!AffectsObjects()) event.victimFilter = &SpareAllButCharacters;
  TCharacterE::DealAreaDamage(owner->GetEntityWorld(), TRESphere{centre, kind->damageRadius}, &event);
  // Every event set up with InitDamageEvent is destroyed after the damage is dealt; the flammables
  // below need only the sphere, not the event.
  DestroyDamageEvent(&event);
  // Flammable objects hear of the tick only when the skill affects objects and its physical amount
  // is above zero, so a purely magical tick passes them by.
  if (AffectsObjects() && kind->damage.Amount(kChannelPhysical) > 0.0f)
    NoticeFlammables(owner, TRESphere{centre, kind->damageRadius});
  return 0;
}

// Without a source there is no world to search, and a null one is passed on.
void TCRangedAreaS::NoticeFlammables(TCharacterE* source, const TRESphere& sphere) {
  // A physical area tick tells the flammable objects inside it (game/Objects).
  IgniteFlammablesInSphere(source ? source->GetEntityWorld() : nullptr, sphere, source, 75, 3, false);
}

void TCFireStormSR::CreateSkill(TERef& out) { TECreateObject<TCFireStormS>(out); }
void TCFirePillarSR::CreateSkill(TERef& out) { TECreateObject<TCFirePillarS>(out); }

void TCHealSR::SerializeFields(TEStorageStream* stream) {
  TCCustomRangedSR::SerializeFields(stream);
  stream->SerializeIntDefault(hitPoints, 10, 90);
}

void TCHealSR::CreateSkill(TERef& out) { TECreateObject<TCHealS>(out); }

void TCResurrectSR::SerializeFields(TEStorageStream* stream) {
  TCCustomRangedSR::SerializeFields(stream);
  stream->SerializeBoolDefault(onTheSpot, false, 90);
}

void TCResurrectSR::CreateSkill(TERef& out) { TECreateObject<TCResurrectS>(out); }

void TCBlueMinionResurrectSR::SerializeFields(TEStorageStream* stream) {
  TCSkillResource::SerializeFields(stream);
  stream->SerializeFloatDefault(searchRadius, 1.0f, 80);
  stream->SerializeIntDefault(level, 0, 81);
  stream->SerializeFloatDefault(guardingSearchRadius, 20.0f, 82);
  stream->SerializeFloatDefault(restoredLife, 50.0f, 83);
  stream->SerializeFloatDefault(pickUpRegenBonus, 0.0f, 84);
  // Sends the loaded percentage through the setter, so a value outside 0 to 100 in the data is
  // clamped before any skill reads it.
  SetRestoredLife(restoredLife);
}

void TCBlueMinionResurrectSR::CreateSkill(TERef& out) { TECreateObject<TCBlueMinionResurrectS>(out); }

// Keeps the percentage within 0 to 100: 150 becomes 100 and -5 becomes 0. NaN fails both
// comparisons and ends as 0 as well.
void TCBlueMinionResurrectSR::SetRestoredLife(float percent) {
  restoredLife = percent > 100.0f ? 100.0f : (percent > 0.0f ? percent : 0.0f);
}

void TCRedChampionFlamePillarSR::SerializeFields(TEStorageStream* stream) {
  TCSkillResource::SerializeFields(stream);
  stream->SerializeIntDefault(championLevel, 0, 80);
  stream->SerializeFloatDefault(dpsScale, 1.0f, 82);
  stream->SerializeEmbedded(&bonusDamage, this, 83);
  stream->SerializeFloatDefault(chargeUpDuration, 1.0f, 84);
  stream->SerializeFloatDefault(repeatDelay, 4.0f, 85);
  stream->SerializeEmbedded(&flamePillar, this, 86);
  stream->SerializeFloatDefault(overrideMinRange, -1.0f, 87);
  stream->SerializeFloatDefault(overrideMaxRange, -1.0f, 88);
}

void TCRedChampionFlamePillarSR::CreateSkill(TERef& out) { TECreateObject<TCRedChampionFlamePillarS>(out); }

int32_t TCRedChampionFlamePillarSR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  const int32_t result = TCSkillResource::ResolveLinks(newOwner, table);
  // The flame pillar link can be attached only when there is a table to look it up in;
  // ReleaseLinks detaches it before the base class lets go of its own links.
  if (table) flamePillar.Attach(newOwner, table, nullptr);
  return result;
}

void TCRedChampionFlamePillarSR::ReleaseLinks() {
  flamePillar.Detach();
  TCSkillResource::ReleaseLinks();
}

// A negative value is stored as exactly -1, the default that stands for no override. The value set
// last wins: with a maximum of 8, setting a minimum of 10 raises the maximum to 10.
void TCRedChampionFlamePillarSR::SetOverrideMinRange(float value) {
  overrideMinRange = value < 0.0f ? -1.0f : value;
  // Both ends must be in force before they are compared; otherwise an unset maximum of -1 would
  // look smaller than any minimum and be overwritten.
  if (overrideMinRange >= 0.0f && overrideMaxRange >= 0.0f && overrideMinRange > overrideMaxRange)
    overrideMaxRange = overrideMinRange;
}

// The mirror of SetOverrideMinRange: with a minimum of 8, setting a maximum of 5 pulls the minimum
// down to 5, so the range never turns inside out through these setters.
void TCRedChampionFlamePillarSR::SetOverrideMaxRange(float value) {
  overrideMaxRange = value < 0.0f ? -1.0f : value;
  if (overrideMaxRange >= 0.0f && overrideMinRange >= 0.0f && overrideMaxRange < overrideMinRange)
    overrideMinRange = overrideMaxRange;
}

// ---- Global ----------------------------------------------------------------------------

void TCCriticalStrikeSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  stream->SerializeEmbedded(&damageBonus, this, 31);
  stream->SerializeIntDefault(level, 0, 32);
}
void TCCriticalStrikeSR::CreateSkill(TERef& out) { TECreateObject<TCCriticalStrikeS>(out); }

void TCSneakAttackStrikeSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  stream->SerializeEmbedded(&damageBonus, this, 101);
  stream->SerializeIntDefault(level, 0, 102);
}
void TCSneakAttackStrikeSR::CreateSkill(TERef& out) { TECreateObject<TCSneakAttackStrikeS>(out); }

void TCKnockbackSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  stream->SerializeFloatDefault(damageThreshold, 0.9f, 50);
  stream->SerializeFloatDefault(duration, 1.0f, 51);
}
void TCKnockbackSR::CreateSkill(TERef& out) { TECreateObject<TCKnockbackS>(out); }

void TCPowerStrikeSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  stream->SerializeFloatDefault(knockbackBonus, 0.25f, 50);
  stream->SerializeFloatDefault(damageMultiplier, 1.5f, 51);
}
void TCPowerStrikeSR::CreateSkill(TERef& out) { TECreateObject<TCPowerStrikeS>(out); }

void TCHurtReactionSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  stream->SerializeFloatDefault(healthThreshold, 0.0f, 50);
  stream->SerializeEmbedded(&effects, this, 51);
}

void TCHurtReactionSR::CreateSkill(TERef& out) {
  TECreateObject<TCHurtReactionS>(out);
  // The threshold is copied into the skill when it is made, so changing the resource later does
  // not reach skills that already exist.
  if (auto* made = out.As<TCHurtReactionS>()) made->healthFraction = healthThreshold;
}

void TCShakeSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  stream->SerializeFloatDefault(attachImmunity, 3.0f, 100);
  stream->SerializeBoolDefault(preferWater, false, 101);
}
void TCShakeSR::CreateSkill(TERef& out) { TECreateObject<TCShakeS>(out); }
// Negative values and NaN both become 0, as neither is greater than 0.
void TCShakeSR::SetAttachImmunity(float seconds) { attachImmunity = seconds > 0.0f ? seconds : 0.0f; }

void TCForceFieldSR::SerializeFields(TEStorageStream* stream) {
  TCGlobalSR::SerializeFields(stream);
  stream->SerializeEmbedded(&damage, this, 50);
  stream->SerializeFloatDefault(radius, 1.0f, 51);
  stream->SerializeEmbedded(&targetMedia, this, 52);
  stream->SerializeFloatDefault(duration, 0.0f, 53);
  stream->SerializeBoolDefault(antiProjectileCollider, false, 54);
  stream->SerializeBoolDefault(knockBackAirborne, false, 55);
  stream->SerializeFloatDefault(tickStartDelay, 1.0f, 56);
  stream->SerializeFloatDefault(tickDuration, 1.0f, 57);
  stream->SerializeEmbedded(&damageFilter, this, 58);
}
void TCForceFieldSR::CreateSkill(TERef& out) { TECreateObject<TCForceFieldS>(out); }
void TCForceFieldSR::SetTickStartDelay(float seconds) { tickStartDelay = seconds > 0.0f ? seconds : 0.0f; }
// The floor of a thousandth of a second keeps the period above zero; NaN fails the comparison in
// AtLeast and gets the floor too.
void TCForceFieldSR::SetTickDuration(float seconds) { tickDuration = AtLeast(seconds, 0.001f); }

int32_t TCForceFieldSR::GetPeriodCount() const {
  // A pack's negative or NaN duration makes no field, least of all an
  // endless one.
  if (!(duration >= 0.0f)) return 0;
  // A duration of practically zero means a field without end, written as a count of -1. This test
  // has to come before the division, which would turn such a duration into 0 periods.
  if (duration < 0.00001f) return -1;
  // Whole microseconds first, then whole seconds; saturating for huge values.
  const int64_t micros = MicrosecondsFromSeconds(duration);
  // The integer division drops the fraction: 2.5 seconds are 2500000 microseconds and give 2,
  // while 0.5 seconds give 0.
  const int64_t seconds = micros / 1000000;
  return seconds > INT32_MAX ? INT32_MAX : static_cast<int32_t>(seconds);
}

// ---- Consume -------------------------------------------------------------------------

void TCConsumeSR::SerializeFields(TEStorageStream* stream) {
  TCTouchSR::SerializeFields(stream);
  stream->SerializeEmbedded(&effects, this, 70);
  stream->SerializeFloatDefault(duration, 3.0f, 71);
}
void TCConsumeSR::CreateSkill(TERef& out) { TECreateObject<TCConsumeS>(out); }
void TCConsumeSR::SetDuration(float seconds) { duration = seconds > 0.0f ? seconds : 0.0f; }

namespace {
// Null until SetConsumedHoldMaker installs one. Until then TCConsumeS::Apply gives its reserved
// attach point back and reports -2.
TConsumedHoldMaker g_consumedHoldMaker = nullptr;
}  // namespace

void SetConsumedHoldMaker(TConsumedHoldMaker maker) { g_consumedHoldMaker = maker; }

// Attaches the touched character to the owner and puts it into a held behaviour. The steps are
// ordered so that a failure leaves nothing behind: check the target, reserve the attach point,
// make the behaviour, and only then force it on the victim.
int32_t TCConsumeS::Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) {
  (void)destination;
  if (!owner) return -1;
  // A touch on what cannot be eaten holds nothing, yet the touch was made.
  auto* entity = record.target.entity.As<TKZEntity>();
  if (!entity || !entity->IsCharacter() || entity == owner) return 0;
  auto* victim = static_cast<TCharacterE*>(entity);
  const TCSkillResource* kind = GetResource();
  // Without a resource, targets immune to attack are let through to CanTarget as allowed.
  if (!owner->CanTarget(victim, kind ? kind->attackImmuneTargets : true)) return 0;
  // Reserves the mouth point before the behaviour is made, because the maker needs the key. From
  // here on, every way out that makes no hold must detach this key. A negative key means the point
  // was not granted, and the touch ends without effect.
  const int32_t key = victim->attachChild.RequestAttach(kMouthPointType, 0, owner, nullptr, nullptr, nullptr);
  if (key < 0) return 0;
  const auto* consume = resource.As<TCConsumeSR>();
  TERef made;
  // A missing maker counts as not accepted. The three seconds stand in when the resource is not a
  // consume resource and equal the default that is loaded for it.
  const bool accepted =
      g_consumedHoldMaker &&
      g_consumedHoldMaker(victim, key, kHeldMovementMode, consume ? consume->duration : 3.0f, made);
  // Success is judged by the behaviour actually made, not by the maker's answer alone.
  auto* behavior = made.As<TCBehavior>();
  if (!behavior) {
    // Refused or never made: the reserved point goes back and the victim
    // stays as it was.
    victim->attachChild.Detach(key);
    // A maker that refuses is an ordinary outcome and gives 0. No maker at all, or one that
    // accepts without delivering a behaviour, gives -2.
    return g_consumedHoldMaker && !accepted ? 0 : -2;
  }
  // Forced, it is the victim's only candidate; queued, it starts, as it is
  // never applicable by itself.
  victim->behaviorManager.ForceBehavior(behavior);
  victim->behaviorManager.QueueBehavior(behavior);
  return 0;
}

// ---- Toggle spells ---------------------------------------------------------------------

void SetToggleSkillMultiplayerTest(bool (*test)()) { g_multiplayerTest = test ? test : &IsNetworkGame; }

void TVorthaneToggleSR::CreateSkill(TERef& out) { TECreateObject<TVorthaneToggleS>(out); }

// Picks the price by the kind of match. The toggle spells use this one figure both for the cost at
// the trigger and, in shields, group auras and holds, for the mana passed to the effect's setup,
// so the two cannot differ within a match.
int32_t TVorthaneToggleSR::GetTriggerManaCost() const {
  return g_multiplayerTest && g_multiplayerTest() ? GetMultiplayerManaCost() : mana;
}

void TVorthaneToggleS::CreateEffect(TERef& out) const {
  // Cleared first, so a spell without an effect class (id -1) leaves null behind, which
  // ApplyEffect answers with -1.
  out = nullptr;
  const uint32_t id = GetEffectClassId();
  if (id != static_cast<uint32_t>(-1)) CreateObjectByClassId(id, out);
}

void TOAbstractShieldSR::SerializeFields(TEStorageStream* stream) {
  TVorthaneToggleSR::SerializeFields(stream);
  stream->SerializeEmbedded(&damage, this, 80);
  stream->SerializeFloatDefault(radius, 1.0f, 81);
  stream->SerializeEmbedded(&targetMedia, this, 83);
  stream->SerializeFloatDefault(manaPerMaxHealth, 0.1f, 84);
  stream->SerializeBoolDefault(antiProjectileCollider, false, 85);
  stream->SerializeBoolDefault(knockBackAirborne, false, 86);
  stream->SerializeFloatDefault(tickStartDelay, 1.0f, 87);
  stream->SerializeFloatDefault(tickDuration, 1.0f, 88);
  stream->SerializeIntDefault(multiplayerMana, 5, 89);
}
void TOAbstractShieldSR::CreateSkill(TERef& out) { TECreateObject<TOAbstractShieldS>(out); }
void TOAbstractShieldSR::SetTickStartDelay(float seconds) { tickStartDelay = seconds > 0.0f ? seconds : 0.0f; }
// As with the force field, the floor keeps the tick period from reaching zero.
void TOAbstractShieldSR::SetTickDuration(float seconds) { tickDuration = AtLeast(seconds, 0.001f); }

void TOShieldSR::CreateSkill(TERef& out) { TECreateObject<TOShieldS>(out); }
void TOForceShieldSR::CreateSkill(TERef& out) { TECreateObject<TOForceShieldS>(out); }
void TOInfernalShieldSR::CreateSkill(TERef& out) { TECreateObject<TOInfernalShieldS>(out); }
void TOHeavenlyShieldSR::CreateSkill(TERef& out) { TECreateObject<TOHeavenlyShieldS>(out); }

void TOAbstractMinionSR::SerializeFields(TEStorageStream* stream) {
  TVorthaneToggleSR::SerializeFields(stream);
  stream->SerializeFloatDefault(damageBonus, 0.0f, 80);
  stream->SerializeFloatDefault(healthBonus, 0.0f, 82);
  stream->SerializeEmbedded(&resistMod, this, 83);
}
void TOAbstractMinionSR::CreateSkill(TERef& out) { TECreateObject<TOAbstractMinionS>(out); }

void TODefenseMinionSR::CreateSkill(TERef& out) { TECreateObject<TODefenseMinionS>(out); }
void TOBerzerkMinionSR::CreateSkill(TERef& out) { TECreateObject<TOBerzerkMinionS>(out); }
void TOTerrorMinionSR::CreateSkill(TERef& out) { TECreateObject<TOTerrorMinionS>(out); }
void TOHonorMinionSR::CreateSkill(TERef& out) { TECreateObject<TOHonorMinionS>(out); }

void TOAbstractHoldSR::SerializeFields(TEStorageStream* stream) {
  TVorthaneToggleSR::SerializeFields(stream);
  stream->SerializeFloatDefault(radius, 5.0f, 81);
  stream->SerializeFloatDefault(manaPerMaxHealth, 0.1f, 83);
}
void TOAbstractHoldSR::CreateSkill(TERef& out) { TECreateObject<TOAbstractHoldS>(out); }

void TOSlowSR::SerializeFields(TEStorageStream* stream) {
  TOAbstractHoldSR::SerializeFields(stream);
  stream->SerializeFloatDefault(slowScalar, 0.5f, 100);
}
void TOSlowSR::CreateSkill(TERef& out) { TECreateObject<TOSlowS>(out); }

void TOEvilPresenceSR::CreateSkill(TERef& out) { TECreateObject<TOEvilPresenceS>(out); }

// ---- The live heal and resurrection ------------------------------------------------------

void TCHealS::SetOwner(TCharacterE* character) {
  TCCustomRangedS::SetOwner(character);
  // The amount is copied when the owner is set, and Apply heals by this copy. A resource of
  // another kind leaves the copy untouched.
  if (const auto* kind = resource.As<TCHealSR>()) healAmount = kind->hitPoints;
}

namespace {

// A marker effect of `count` ticks a second apart, the first after a second,
// on a character target; other targets get none.
template <class Effect>
void MarkTarget(const TMoveTarget& target, int32_t count) {
  TEObject* entity = target.entity.Get();
  if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) return;
  TERef made;
  made.Adopt(new Effect);
  TCEffectSetup setup;
  // With the first tick after one second and the others a second apart, a count of 1 has its last
  // tick after 1 second and a count of 6 after 6 seconds.
  setup.count = count;
  setup.firstDelay = 1.0f;
  setup.period = 1.0f;
  made.As<TCEffect>()->Setup(setup);
  static_cast<TCharacterE*>(entity)->effects.AddEffect(made.As<TCEffect>());
}

}  // namespace

int32_t TCHealS::Use(const TSkillUseRequest& request, const char** message) {
  (void)message;
  SkillActionRecord filled;
  FillRangedRequest(request, &filled);
  const int32_t queued = QueueFilled(kHealSkillActionClassId, filled);
  ClearMoveTarget(&filled.target);
  // The target is marked only once the action is really queued, so a refused heal shows nothing on
  // it.
  if (queued >= 0) MarkTarget<TCBeingHealedEffect>(request.target, 1);
  return queued;
}

// Heals whoever the trigger's destination names, which need not be looked up from the request
// again. A destination that is not a character fails with -1.
int32_t TCHealS::Apply(const TRangedTriggerData& data) {
  TKZLocalEntity* target = data.destination.entity;
  if (!owner || !target || !target->IsKindOf(TCharacterE::kClassId)) return -1;
  static_cast<TCharacterE*>(target)->Heal(owner, static_cast<float>(healAmount));
  return 0;
}

namespace {

// Registered with a manager and in the world: what a resurrection asks of
// its target.
bool IsResurrectable(const TEObject* entity) {
  // Both flags have to be set. Comparing the masked value with kBoth, not with zero, rejects an
  // entity that has just one of them.
  constexpr uint32_t kBoth = TKZEntity::kFlagOwned | TKZEntity::kFlagActive;
  return entity && entity->IsKindOf(TKZEntity::kClassId) &&
         (static_cast<const TKZEntity*>(entity)->flags & kBoth) == kBoth;
}

}  // namespace

// Checks the target before queueing, then marks it and lets it wait. A refused action returns
// early, so the target is neither marked nor given the waiting behaviour.
int32_t TCResurrectS::Use(const TSkillUseRequest& request, const char** message) {
  (void)message;
  if (!IsResurrectable(request.target.entity.Get())) return -1;
  SkillActionRecord filled;
  FillRangedRequest(request, &filled);
  const int32_t queued = QueueFilled(kResurrectSkillActionClassId, filled);
  ClearMoveTarget(&filled.target);
  if (queued < 0) return queued;
  MarkTarget<TCBeingResurrectedEffect>(request.target, 6);
  // The corpse waits for its rising in the resurrected behaviour (made by
  // its class: the behaviours register it).
  TEObject* entity = request.target.entity.Get();
  TERef waiting;
  // Failing to create the waiting behaviour does not undo the use: the action is queued by now and
  // its result is returned all the same.
  if (entity && entity->IsKindOf(TCharacterE::kClassId) &&
      CreateObjectByClassId(kResurrectedBehaviorClassId, waiting) >= 0) {
    if (auto* behavior = waiting.As<TCBehavior>())
      static_cast<TCharacterE*>(entity)->behaviorManager.QueueBehavior(behavior);
  }
  return queued;
}

// Chooses where the target rises, in order of preference: its own node without further tests if
// the resource says so, its own node if it is in range and can be stood on, or else a spot found
// by searching. `out` is reset first, so an early failure leaves an empty node there.
int32_t TCResurrectS::FindSpot(TCharacterE* target, TKZNode* out) const {
  *out = TKZNode();
  const auto* kind = resource.As<TCResurrectSR>();
  if (!owner || !target || !kind) return -1;
  const TKZNode own = target->GetNode();
  if (kind->onTheSpot) {
    *out = own;
    return 0;
  }
  // The coordinates are widened to 64 bits before subtracting, so nodes far apart cannot overflow
  // the difference.
  const TKZNode from = owner->GetNode();
  // Node addresses count half-metre cells: twice the range in metres.
  const int64_t cells = std::llabs(static_cast<int64_t>(own.x) - from.x) +
                        std::llabs(static_cast<int64_t>(own.z) - from.z) +
                        std::llabs(static_cast<int64_t>(own.layer) - from.layer);
  // The distance is the sum of the steps along x, z and layer, not a straight line. With a maximum
  // range of 5 the limit is 10 cells: 3 along x and 4 along z make 7 and pass, 6 and 5 make 11 and
  // lead to the search.
  if (static_cast<double>(cells) <= 2.0 * static_cast<double>(maximumRange) && target->CanStandAt(own)) {
    *out = own;
    return 0;
  }
  // The search is given the owner's node as well, the same point the range above was measured
  // from.
  return target->FindResurrectionSpot(maximumRange, out, &from) >= 0 ? 0 : -1;
}

int32_t TCResurrectS::Apply(const TRangedTriggerData& data) {
  TKZLocalEntity* target = data.destination.entity;
  // Asks again what Use asked, because the target may have left the world or its manager between
  // queueing and trigger.
  if (!owner || !target || !target->IsKindOf(TCharacterE::kClassId) || !IsResurrectable(target)) return -1;
  auto* raised = static_cast<TCharacterE*>(target);
  TKZNode spot;
  // Spot, resurrection and standing up follow in that order, and a failure ends the chain there,
  // so a target without a valid spot is not raised.
  if (FindSpot(raised, &spot) < 0) return -1;
  if (raised->Resurrect(owner, spot, kResurrectFraction) < 0) return -1;
  return raised->StartStandUp();
}

// ---- Shake ---------------------------------------------------------------------------------

namespace {

void RaiseOwnersScriptEvent(TCharacterE* owner, int32_t eventId) {
  // The script event is an optional service; where none is installed, nothing is raised.
  const TSkillOwnerServices& services = GetSkillOwnerServices();
  if (owner && services.fireScriptEvent) services.fireScriptEvent(owner, eventId);
}

}  // namespace

// Takes the attach lock at most once per action. `blockedAttach` remembers it, so OnActionStart
// and Apply may both call this and OnActionEnd still owes a single unlock.
void TCShakeS::BlockAttaching() {
  if (blockedAttach || !owner) return;
  owner->attachParent.Lock();
  blockedAttach = true;
}

void TCShakeS::OnActionStart() {
  if (!owner) return;
  const TCharacterR* kind = owner->GetCharacterResource();
  // Owners are locked from the start of the action, except the one with this resource name, whose
  // lock is first taken in Apply. Attaching to it therefore stays possible until the trigger. An
  // owner without a resource is locked at once.
  if (!(kind && kind->GetName() == "Eradicator")) BlockAttaching();
  RaiseOwnersScriptEvent(owner, kStartScriptEvent);
  // Remembered so that OnActionEnd raises the end event only for an action whose start was
  // announced.
  startEventSent = true;
}

int32_t TCShakeS::Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) {
  (void)record;
  (void)destination;
  if (!owner) return -1;
  constexpr int32_t kEveryAttachPoint = 254;
  owner->attachParent.ForEachAttachPoint(kEveryAttachPoint, nullptr, 0, 0);
  // Does nothing if the lock has been held since the start of the action.
  BlockAttaching();
  return 0;
}

void TCShakeS::OnActionEnd() {
  if (startEventSent) RaiseOwnersScriptEvent(owner, kEndScriptEvent);
  const auto* kind = resource.As<TCShakeSR>();
  // The lock outlasts the action by the resource's attach immunity, or by no extra time if the
  // resource is of another kind.
  if (blockedAttach && owner) owner->attachParent.AddDelayedUnlock(kind ? kind->attachImmunity : 0.0f, owner);
  // Both flags are reset even without an owner, so the next action takes its own lock and
  // announces its own start.
  blockedAttach = false;
  startEventSent = false;
}

// Damages everything in the shockwave's sphere first and pushes the survivors back afterwards.
// Returns -1 only without an owner.
int32_t BlastShockwave(TCharacterE* owner, const TCShockwaveSR& kind) {
  if (!owner) return -1;
  // A pack's negative or NaN radius covers nothing: no damage, no push.
  if (!(kind.damageRadius >= 0.0f)) return 0;
  const TKZTransform& placed = owner->GetWorldTransform();
  TEVector3 offset;
  // The offset is given in the owner's own frame and turned with it: one of 0, 0, 2 lies two units
  // ahead, whichever way the owner faces.
  QuaternionRotateVector(placed.rotation, kind.offset, &offset);
  const TEVector3 centre = {placed.position.x + offset.x, placed.position.y + offset.y,
                            placed.position.z + offset.z};
  TDamageEvent event;
  InitDamageEvent(&event);
  event.source = owner;
  event.hitPoint = centre;
  event.damage.Assign(kind.damage);
  event.effects = const_cast<TCEffectRList*>(&kind.effects);
  event.airborneKnockback = kind.knockbackAirborne ? 1 : 0;
  if (!kind.hitFriendlies) event.attackingSide = owner->GetSide();
  TCharacterE::DealAreaDamage(owner->GetEntityWorld(), TRESphere{centre, kind.damageRadius}, &event);
  DestroyDamageEvent(&event);
  // Runs after the damage, so those it killed are found dead and are not pushed.
  DriveBackFromShockwave(owner, kind, centre);
  return 0;
}

void DriveBackFromShockwave(TCharacterE* owner, const TCShockwaveSR& kind, const TEVector3& centre) {
  if (!owner) return;
  // Holds the owner for the length of the call, as the victims' reactions run while it is still in
  // use.
  TERef keep(owner);
  // Null switches the side test off, either because friendlies are to be hit or because the owner
  // has no side.
  TSideE* ownSide = kind.hitFriendlies ? nullptr : owner->GetSide();
  // Distances are compared squared, which saves the root. With a radius of 5 the reach is 25, and
  // a victim offset by 3, 0, 4 has exactly 25 and is still pushed, as the edge belongs to the
  // sphere.
  const float reach = kind.damageRadius * kind.damageRadius;
  // The perceived list may change while the hit ones react: the victims are
  // taken first, in perception order.
  std::vector<TERef> victims;
  // Only characters among the owner's interaction partners are considered; one inside the sphere
  // that is not in this list is not pushed.
  for (const auto& partner : owner->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (!entity || entity == owner || !entity->IsCharacter()) continue;
    auto* victim = static_cast<TCharacterE*>(entity);
    if (victim->IsDead() || (ownSide && victim->GetSide() == ownSide)) continue;
    const TEVector3 at = victim->GetWorldTransform().position;
    const float dx = at.x - centre.x, dy = at.y - centre.y, dz = at.z - centre.z;
    if (dx * dx + dy * dy + dz * dz > reach) continue;
    // Stored as a reference, so a victim stays valid even if an earlier one's reaction removes it
    // from the list or the world.
    victims.emplace_back(victim);
  }
  TDriveBackInfo push;
  push.source = centre;
  // The push distance is the blast radius itself, the same for every victim however near the
  // centre it stands.
  push.distance = kind.damageRadius;
  push.tumbleChance = kind.damage.tumbleChance;
  push.damage.Assign(kind.damage);
  push.reference = TERef(owner);
  for (TERef& held : victims) {
    auto* victim = held.As<TCharacterE>();
    // Tested a second time, as a victim alive during collection may have died through the reaction
    // of one pushed before it.
    if (!victim->IsDead()) victim->StartDriveBack(push);
  }
}

int32_t BuildTouchSwing(const TCTouchSR* resource, TCharacterE* character, const TEVector3& origin,
                        const TEVector2& direction, TSwing* out) {
  if (!resource || !character || !out) return -1;
  // The character's scale stretches the ranges and heights but not the angles: at scale 2 a
  // maximum range of 1.5 reaches 3, over the same arc.
  const float scale = character->GetScale();
  out->Setup(resource->rotation, resource->startAngle, resource->endAngle, resource->rangeMax * scale,
             resource->rangeMin * scale, resource->heightMin * scale, resource->heightMax * scale);
  // An origin with any non-finite component counts as not given, and the swing starts at the
  // character's position.
  const bool originSet = std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z);
  out->origin = originSet ? origin : character->GetWorldTransform().position;
  // A zero vector means that no direction was given. Any other is taken as it is, without being
  // normalised.
  if (direction.x != 0.0f || direction.y != 0.0f) {
    out->direction = direction;
    return 0;
  }
  TEVector3 forward;
  QuaternionRotateVector(character->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  // The facing is flattened to the ground and brought to length 1; the y of the 2D direction holds
  // the world's z. A character facing straight up or down has almost no length left there, and the
  // fixed direction 0, 1 avoids dividing by it.
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  out->direction = length > 1e-6f ? TEVector2{forward.x / length, forward.z / length} : TEVector2{0.0f, 1.0f};
  return 0;
}

// ---- The force field and the toggle spells at work -----------------------------------------

int32_t TCForceFieldS::Apply(const TSkillTriggerRecord& record, const TKZMoveDestination& destination) {
  (void)record;
  (void)destination;
  // Works as a switch: a running field is ended, and a new one is raised unless the ended field
  // came from this same skill.
  const auto* kind = resource.As<TCForceFieldSR>();
  if (!owner || !kind) return -1;
  // A negative or NaN radius or duration (from a pack) switches nothing.
  if (!(kind->radius >= 0.0f) || !(kind->duration >= 0.0f)) return -1;
  // The newest field still running (an ended one waits for the sweep).
  TCForceFieldEffect* running = nullptr;
  // Searched from the back, where the latest effects are, and stopped at the first field that has
  // not ended.
  for (auto it = owner->effects.effects.rbegin(); it != owner->effects.effects.rend() && !running; ++it) {
    auto* field = it->As<TCForceFieldEffect>();
    if (field && !field->ended) running = field;
  }
  if (running) {
    // The tag is read before the field is ended, so nothing depends on the effect's state
    // afterwards.
    const int32_t tag = running->ownerTag;
    owner->effects.EndEffect(running);
    // With a field of tag 7 running, using the skill with index 7 just switches it off, while
    // index 8 ends it and goes on to raise its own.
    if (tag == kind->scriptIndex) return 0;  // switched off
  }
  TERef made;
  TECreateObject<TCForceFieldEffect>(made);
  auto* field = made.As<TCForceFieldEffect>();
  // The mana fields keep their defaults of 0, so this field costs nothing per tick, unlike the
  // toggled shields.
  TCShieldSetup setup;
  setup.name = kind->name;
  setup.count = kind->GetPeriodCount();
  setup.firstDelay = kind->tickStartDelay;
  setup.period = kind->tickDuration;
  setup.damageValues = kind->damage;
  setup.radius = kind->radius;
  setup.blocksProjectiles = kind->antiProjectileCollider ? 1 : 0;
  setup.knocksBackAirborne = kind->knockBackAirborne ? 1 : 0;
  // Points into the resource, so the resource must outlive the effect.
  setup.filter = &kind->damageFilter;
  setup.ownerTag = kind->scriptIndex;
  // The setup has to be complete before AddEffect, which hands the effect to the owner to run.
  field->SetupShield(setup);
  owner->effects.AddEffect(field);
  return 0;
}

// The common timing of toggle spells: a count of -1 for no end, and a tick every second from the
// first second on. Derived spells call this first and then overwrite what differs.
void TVorthaneToggleS::FillSetup(TCEffectSetup* setup) const {
  if (const TCSkillResource* kind = GetResource()) setup->name = kind->name;
  setup->count = -1;
  setup->firstDelay = 1.0f;
  setup->period = 1.0f;
}

void TVorthaneToggleS::OnTrigger(const TSkillTriggerRecord& record) {
  const auto* kind = resource.As<TVorthaneToggleSR>();
  if (!owner || !kind) return;
  const float cost = static_cast<float>(kind->GetTriggerManaCost());
  // Mana is taken in full or not at all: at a cost of 20, an owner with 20 pays and one with 19
  // keeps it. The effect is applied in either case.
  if (cost <= owner->mana) owner->SpendMana(cost);
  TERef effect;
  CreateEffect(effect);
  ApplyEffect(record, effect.Get());
}

// The plain case, for effects that need nothing beyond name and timing. Derived spells override it
// to fill a richer setup.
int32_t TVorthaneToggleS::ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect) {
  (void)record;
  if (!owner || !effect || !effect->IsKindOf(TCEffect::kClassId)) return -1;
  TCEffectSetup setup;
  FillSetup(&setup);
  auto* made = static_cast<TCEffect*>(effect);
  made->Setup(setup);
  owner->effects.AddEffect(made);
  return 0;
}

int32_t TOAbstractShieldS::ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect) {
  (void)record;
  const auto* kind = resource.As<TOAbstractShieldSR>();
  if (!owner || !kind || !effect || !effect->IsKindOf(TCEffect::kClassId)) return -1;
  TCShieldSetup setup;
  FillSetup(&setup);
  // Replaces the one-second timing from FillSetup with the resource's own, so these lines must
  // follow that call.
  setup.firstDelay = kind->tickStartDelay;
  setup.period = kind->tickDuration;
  setup.damageValues = kind->damage;
  setup.radius = kind->radius;
  // The price of the trigger is also the price of each tick, already chosen for the kind of match.
  setup.manaCost = kind->GetTriggerManaCost();
  setup.manaPerMaxHealth = kind->manaPerMaxHealth;
  setup.targetMultimedia = const_cast<TMultimediaR*>(&kind->targetMedia);  // outlives the effect
  setup.blocksProjectiles = kind->antiProjectileCollider ? 1 : 0;
  setup.knocksBackAirborne = kind->knockBackAirborne ? 1 : 0;
  auto* made = static_cast<TCEffect*>(effect);
  // A class id may lead to an effect that is no shield. Such an effect gets only the base part of
  // the setup, its name and timing.
  if (made->IsKindOf(TCAbstractShieldEffect::kClassId))
    static_cast<TCAbstractShieldEffect*>(made)->SetupShield(setup);
  else
    made->Setup(setup);
  owner->effects.AddEffect(made);
  return 0;
}

int32_t TOAbstractMinionS::CanUse(const TSkillUseRequest& request, const char** message) {
  if (TVorthaneToggleS::CanUse(request, message) < 0) return -1;
  // An owner immune to the very effect the spell would create cannot use it, so no mana is spent
  // on an effect that would not take.
  return owner->IsImmuneToEffect(GetEffectClassId()) ? -1 : 0;
}

int32_t TOAbstractMinionS::ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect) {
  (void)record;
  const auto* kind = resource.As<TOAbstractMinionSR>();
  if (!owner || !kind || !effect || !effect->IsKindOf(TCEffect::kClassId)) return -1;
  auto* made = static_cast<TCEffect*>(effect);
  // The kind of effect decides which setup it gets: group auras, bonus effects, and a bare name
  // and timing for anything else.
  if (made->IsKindOf(TCAbstractGroupEffect::kClassId)) {
    // The aura pays the spell's mana each tick.
    TCGroupEffectSetup setup;
    FillSetup(&setup);
    // In a group setup `damage` carries the mana cost per tick, and the real bonus goes into
    // `damageBonus`.
    setup.damage = static_cast<float>(kind->GetTriggerManaCost());
    setup.damageBonus = kind->damageBonus;
    setup.resists.Assign(kind->resistMod);
    setup.hitpointsBonus = kind->healthBonus;
    static_cast<TCAbstractGroupEffect*>(made)->SetupGroup(setup);
  } else if (made->IsKindOf(TCAbstractBonusEffect::kClassId)) {
    TCBonusSetup setup;
    FillSetup(&setup);
    // In a bonus setup the same field name does hold the damage bonus, and no mana cost is passed.
    setup.damage = kind->damageBonus;
    setup.resists.Assign(kind->resistMod);
    setup.hitpointsBonus = kind->healthBonus;
    static_cast<TCAbstractBonusEffect*>(made)->SetupBonus(setup);
  } else {
    TCEffectSetup setup;
    FillSetup(&setup);
    made->Setup(setup);
  }
  owner->effects.AddEffect(made);
  return 0;
}

int32_t TOAbstractHoldS::ApplyEffect(const TSkillTriggerRecord& record, TEObject* effect) {
  const auto* kind = resource.As<TOAbstractHoldSR>();
  if (!owner || !kind || !effect || !effect->IsKindOf(TCEffect::kClassId)) return -1;
  auto* made = static_cast<TCEffect*>(effect);
  // An effect that is no holder falls back to the plain setup of the base class, which also adds
  // it to the owner.
  if (!made->IsKindOf(TCAbstractHolderEffect::kClassId)) return TVorthaneToggleS::ApplyEffect(record, effect);
  TCHolderSetup setup;
  FillSetup(&setup);
  // As with the group auras, `damage` here carries the mana cost and not an amount of harm.
  setup.damage = static_cast<float>(kind->GetTriggerManaCost());
  setup.costPerHealth = kind->manaPerMaxHealth;
  setup.target = record.target.entity.Get();
  setup.radius = kind->radius;
  // Only slow spells bring a slow value; other holds keep the setup's default.
  if (const auto* slow = resource.As<TOSlowSR>()) setup.slowValue = slow->slowScalar;
  static_cast<TCAbstractHolderEffect*>(made)->SetupHolder(setup);
  owner->effects.AddEffect(made);
  return 0;
}

// On top of the base checks, the target must be a character that is not immune to the effect and
// not on the owner's side.
int32_t TOAbstractHoldS::CanUse(const TSkillUseRequest& request, const char** message) {
  if (TVorthaneToggleS::CanUse(request, message) < 0) return -1;
  TEObject* target = request.target.entity.Get();
  if (!target || !target->IsKindOf(TCharacterE::kClassId)) return -1;
  auto* held = static_cast<TCharacterE*>(target);
  if (held->IsImmuneToEffect(GetEffectClassId())) return -1;
  const TSideE* side = owner->GetSide();
  // An owner without a side has no friends to spare, so the side test is left out and the target
  // is accepted.
  return side && held->GetSide() == side ? -1 : 0;
}
