/*
 * Runs the halo spell by putting effects on the player's minions and, for Destruction, by dealing
 * area damage whose radius follows the clock. The charge methods add effects, and ending the
 * charge or firing either outcome takes them off again. The minion list is collected anew for each
 * of these steps and never stored. For Destruction the order matters: the cast sets the wave's
 * duration and stretches the stage, firing stamps the start time and empties the hit list, and the
 * updates then read all of these. The damage code calls back into the spell through a filter,
 * which is what limits each entity to one hit per wave.
 */
#include "game/Player/Spells/HaloSpell.h"

#include <algorithm>
#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Entity/Values/Damage.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellManager.h"
#include "game/Settings/Maps/Sides.h"
#include "render/Geometry/REGeometry.h"

namespace {

// The fraction of a play length, rounded microseconds (0 for nothing).
int64_t ShockwaveKeyTime(int64_t length, float fraction) {
  // The negated comparison also sends a NaN fraction to 0. A length of 2,000,000 with fraction
  // 0.25 gives 500,000, while fraction 1.5 is capped at the full 2,000,000.
  if (length <= 0 || !(fraction > 0.0f)) return 0;
  const double at = std::round(static_cast<double>(length) * static_cast<double>(fraction));
  return at < static_cast<double>(length) ? static_cast<int64_t>(at) : length;
}

// The shockwave's filter: 1 spares an entity it has already hit.
int32_t SpareHitBefore(TKZEntity* entity, void* data) {
  // Asking has a side effect: TakeHit records an entity it has not seen, so the first question
  // lets the damage through and later ones in the same wave spare it.
  return static_cast<THaloSpell*>(data)->TakeHit(entity) ? 1 : 0;
}

}  // namespace

const THaloSpellSettings* THaloSpell::HaloSettings() const {
  return settings && settings->IsKindOf(THaloSpellSettings::kClassId) ? static_cast<THaloSpellSettings*>(settings)
                                                                       : nullptr;
}

void THaloSpell::CollectMinions(std::vector<TCharacterE*>* out) const {
  // Cleared before the checks, so a missing manager, control or player leaves an empty list and
  // the callers' loops do nothing.
  out->clear();
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  TPlayerE* player = control ? control->player : nullptr;
  if (!player) return;
  const TKZEntityList& members = player->members.members;
  for (int32_t i = 0; i < members.GetCount(); ++i) {
    TKZEntity* member = members.GetEntity(i);
    if (member && member->IsKindOf(TMinionE::kClassId)) out->push_back(static_cast<TCharacterE*>(member));
  }
}

template <class Effect>
void THaloSpell::AddEffectToMinions() {
  std::vector<TCharacterE*> minions;
  CollectMinions(&minions);
  for (TCharacterE* minion : minions) {
    // Every minion gets an effect object of its own. If one can't be created, only that minion
    // goes without.
    TERef made;
    TECreateObject<Effect>(made);
    if (!made.Get()) continue;
    TCEffectSetup setup;
    setup.count = -1;
    setup.firstDelay = 1.0f;
    setup.period = 1.0f;
    made.As<TCEffect>()->Setup(setup);
    minion->effects.AddEffect(made.As<TCEffect>());
  }
}

void THaloSpell::EndHaloEffects(bool bonus) {
  std::vector<TCharacterE*> minions;
  CollectMinions(&minions);
  for (TCharacterE* minion : minions) {
    minion->effects.EndEffectsOfClass(TCHaloStartingEffect::kClassId);
    minion->effects.EndEffectsOfClass(TCHaloChargingEffect::kClassId);
    if (bonus) minion->effects.EndEffectsOfClass(TCHaloSpellBonusEffect::kClassId);
  }
}

int32_t THaloSpell::Start() {
  // Only a refusal by the base fails the start; without halo settings or an avatar the spell still
  // charges, just without the multimedia.
  if (TPlayerSpell::Start() < 0) return -1;
  TCharacterE* avatar = GetAvatar();
  if (const THaloSpellSettings* halo = HaloSettings(); halo && avatar)
    avatar->multimedia.Start(&halo->shockwaveMultimedia, avatar, 0);
  BeginCharge();
  return 0;
}

void THaloSpell::Stop() {
  TCharacterE* avatar = GetAvatar();
  if (const THaloSpellSettings* halo = HaloSettings(); halo && avatar)
    avatar->multimedia.Stop(&halo->shockwaveMultimedia, 0);
  hitList.clear();
  TPlayerStagedSpell::Stop();
}

void THaloSpell::BeginCharge() {
  TPlayerStagedSpell::BeginCharge();
  AddEffectToMinions<TCHaloStartingEffect>();
}

void THaloSpell::BeginDominationCharge() {
  TPlayerStagedSpell::BeginDominationCharge();
  AddEffectToMinions<TCHaloChargingEffect>();
}

void THaloSpell::EndCharge() {
  TPlayerStagedSpell::EndCharge();
  EndHaloEffects(false);
}

void THaloSpell::OnDominationFired() {
  fired = 1;
  // The old effects end before the level's are added, so this clean-up can't take away what has
  // just been put on.
  EndHaloEffects(true);
  const THaloSpellSettings* halo = HaloSettings();
  if (!halo) return;
  std::vector<TCharacterE*> minions;
  CollectMinions(&minions);
  for (TCharacterE* minion : minions) minion->effects.AddEffectsFromResources(&halo->dominationEffects, nullptr);
}

void THaloSpell::CastDestruction() {
  TPlayerStagedSpell::CastDestruction();
  const THaloSpellSettings* halo = HaloSettings();
  shockwaveDuration = halo ? SpellSecondsToMicroseconds(halo->shockwaveDuration) : 0;
  // The duration above is stored whatever the stage, but the stage is stretched only if the base
  // call really entered the Destruction cast.
  if (stage != kStageDestructionCast) return;
  const int64_t length = globalSettings ? globalSettings->destructionAnimation.GetPlayDuration() : 0;
  // Example in microseconds: with a stage of 2,000,000, a key time of 500,000 and a wave of
  // 3,000,000, only 1,500,000 would remain after the key frame, so the stage becomes 3,500,000.
  const int64_t keyTime = ShockwaveKeyTime(length, globalSettings ? globalSettings->destructionKeyFrame : 0.0f);
  // The stage lasts at least until the shockwave is full.
  if (stageLength - keyTime < shockwaveDuration) stageLength = keyTime + shockwaveDuration;
}

void THaloSpell::OnDestructionFired() {
  fired = 1;
  TCharacterE* avatar = GetAvatar();
  if (const THaloSpellSettings* halo = HaloSettings(); halo && avatar) {
    const TEVector3& at = avatar->worldTransform.position;
    TMultimediaE::PostItemPosition(&halo->shockwaveMultimedia, &avatar->multimedia, at.x, at.y, at.z);
    avatar->multimedia.Fire(&halo->shockwaveMultimedia);
  }
  // The radius is measured from this moment, and the emptied hit list lets the new wave strike
  // entities that an earlier one reached.
  fireTime = elapsed;
  hitList.clear();
  EndHaloEffects(false);
}

float THaloSpell::GetShockwaveRadius() const {
  const THaloSpellSettings* halo = HaloSettings();
  if (!halo) return 0.0f;
  // Full size is the default, used once the stage has ended, the duration has run out or there is
  // none. While growing it is linear: 500,000 of 2,000,000 microseconds gives 0.25, so a
  // shockwaveRadius of 8 yields 2.
  float growth = 1.0f;
  const int64_t since = elapsed - fireTime;
  if (stage != kStageEnded && shockwaveDuration > 0 && since < shockwaveDuration)
    growth = since > 0 ? static_cast<float>(static_cast<double>(since) / static_cast<double>(shockwaveDuration)) : 0.0f;
  return growth * halo->shockwaveRadius;
}

bool THaloSpell::TakeHit(TKZEntity* entity) {
  // Null counts as already hit, which makes the filter spare it.
  if (!entity) return true;
  const auto byId = [](const TERef& held, int32_t id) { return static_cast<TKZEntity*>(held.Get())->id < id; };
  // The list stays sorted by id, which this binary search depends on. With ids 3, 7, 7 held and
  // another entity of id 7 coming in, the search lands on index 1, the loop compares both sevens
  // by pointer, and the insert goes to index 3.
  auto at = std::lower_bound(hitList.begin(), hitList.end(), entity->id, byId);
  // Entities without an id share one: among them the first come stays first.
  for (auto it = at; it != hitList.end() && static_cast<TKZEntity*>(it->Get())->id == entity->id; ++it) {
    if (it->Get() == entity) return true;
    at = it + 1;
  }
  hitList.insert(at, TERef(entity));
  return false;
}

void THaloSpell::UpdateDestruction() {
  TPlayerStagedSpell::UpdateDestruction();
  const THaloSpellSettings* halo = HaloSettings();
  TCharacterE* avatar = GetAvatar();
  if (!halo || !avatar) return;
  TDamageEvent event;
  // The event is initialised only after the early return above, so each initialised event reaches
  // the DestroyDamageEvent at the end.
  InitDamageEvent(&event);
  event.source = avatar;
  event.hitPoint = avatar->worldTransform.position;
  event.damage.Assign(halo->shockwaveDamage);
  event.effects = const_cast<TCEffectRList*>(&halo->destructionEffects);
  event.attackingSide = avatar->GetSide();
  event.victimFilter = &SpareHitBefore;
  event.filterData = this;
  // The sphere is centred on the avatar's position at this update, so the wave moves with him. It
  // covers the whole disc reached so far each time, not just the new ring, and relies on the
  // filter against repeated hits.
  TCharacterE::DealAreaDamage(avatar->GetEntityWorld(), TRESphere{avatar->worldTransform.position, GetShockwaveRadius()},
                              &event);
  DestroyDamageEvent(&event);
}
