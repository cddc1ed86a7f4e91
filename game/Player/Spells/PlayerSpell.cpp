/*
 * Runs one cast of the avatar's magic, from Start through repeated Update calls to Stop. The plain
 * spell looks after what Start begins and Stop ends: multimedia, the cast-at deformation and the
 * perception in the world. The staged spell adds a clock, elapsed against stageLength, and changes
 * stage on that clock, on the button's release or on a key frame. Its stages go through SetStage,
 * which keeps the perception in step, while the move freeze is a shared count that takes and
 * releases must balance. The whip has no stages and times its own lash.
 */
#include "game/Player/Spells/PlayerSpell.h"

#include <cmath>

#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/Perception.h"
#include "game/Objects/Objects.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellTargetScan.h"
#include "game/Player/Spells/TargetSpell.h"

namespace {

// The whip's notice to what it lashes of a burning kind.
constexpr int32_t kMessageWhipped = 0x70017;
// ApplyDamage's source kind and the resisted flag of a lash.
constexpr int32_t kWhipDamageSource = 5;
constexpr float kCastAtHeight = 2.0f;

// The fraction of a play length, rounded microseconds (0 for nothing).
int64_t FractionOf(int64_t length, float fraction) {
  // Written as a negated greater-than, so a NaN fraction gives 0 as well.
  if (length <= 0 || !(fraction > 0.0f)) return 0;
  const double at = std::round(static_cast<double>(length) * static_cast<double>(fraction));
  // A fraction of 1 or more gives the whole length, so the key time stays within the animation:
  // 1,000,000 with 0.25 gives 250,000, with 1.5 it gives 1,000,000.
  return at < static_cast<double>(length) ? static_cast<int64_t>(at) : length;
}

}  // namespace

// ---- TPlayerSpell ----------------------------------------------------------------

TPlayerSpell::~TPlayerSpell() = default;

TCharacterE* TPlayerSpell::GetAvatar() const { return manager ? manager->GetAvatar() : nullptr; }

// Without a manager the answer is -1, the same as a refused payment, so Cast ends the charge and
// the whip's Start fails.
int32_t TPlayerSpell::SpendMana(float cost) { return manager ? manager->SpendMana(cost) : -1; }

int32_t TPlayerSpell::Start() {
  TCharacterE* avatar = GetAvatar();
  if (avatar && settings) avatar->multimedia.Start(&settings->defaultMultimedia, avatar, 0);
  // One deformation per spell: a second Start with no Stop between keeps the one already on the
  // mixer.
  if (avatar && globalSettings && globalSettings->castAt.GetConfiguration() && !castAtDeformation.Get()) {
    TECreateObject<TPointAtDeformation>(castAtDeformation);
    if (auto* deformation = castAtDeformation.As<TPointAtDeformation>()) {
      deformation->configuration = globalSettings->castAt.GetConfiguration();
      avatar->GetMixer()->AddDeformation(deformation);
      deformation->Activate(avatar);
    }
  }
  UpdatePerception();
  return 0;
}

// The manager must still be set here, since the mixer and the perception manager are both reached
// through the avatar. Without it the deformation is deactivated but not taken off a mixer, and the
// perception loses its source but is not withdrawn from the world.
void TPlayerSpell::Stop() {
  TCharacterE* avatar = GetAvatar();
  if (avatar && settings) avatar->multimedia.Stop(&settings->defaultMultimedia, 0);
  if (auto* deformation = castAtDeformation.As<TDeformation>()) {
    if (avatar) avatar->GetMixer()->RemoveDeformation(deformation);
    deformation->Deactivate();
    castAtDeformation.ReleaseRef();
  }
  RemovePerception();
}

bool TPlayerSpell::Update(int64_t, int64_t) { return false; }

void TPlayerSpell::SetTarget(TKZEntity* entity) { target = entity; }

void TPlayerSpell::GetTargets(std::vector<TKZEntity*>* out) const {
  if (out) out->clear();
}

void TPlayerSpell::RemovePerception() {
  auto* held = perception.As<TPerception>();
  if (!held) return;
  TCharacterE* avatar = GetAvatar();
  if (TPerceptionManager* world = avatar ? TPerceptionManager::ForWorld(avatar->GetEntityWorld()) : nullptr)
    world->Withdraw(held);
  held->ReleaseSource();
  perception.ReleaseRef();
}

// Runs from Start and after each change of stage. A perception already held is renewed in place,
// with a new time and level, so one spell does not post two; without an avatar or a world it is
// left as it stands.
void TPlayerSpell::UpdatePerception() {
  int32_t kind = 0;
  GetPerceptionKind(&kind);
  if (kind == 0) {
    RemovePerception();
    return;
  }
  TCharacterE* avatar = GetAvatar();
  TPerceptionManager* world = avatar ? TPerceptionManager::ForWorld(avatar->GetEntityWorld()) : nullptr;
  if (!world) return;
  if (auto* held = perception.As<TSpellPerception>()) {
    held->postTime = world->Now();
    held->source = this;
    held->radius = kPerceptionRadius;
    held->level = kind;
    return;
  }
  perception = world->PostSpellPerception(this, avatar, kind);
}

// Null targets and those that are no local entity have no position to give and are not counted.
// Targets at (0, 0, 0) and (4, 0, 2) sum to (4, 4, 2) with the height added, so the avatar faces
// (2, 2, 1).
void TPlayerSpell::UpdateCastAtDeformation() {
  auto* deformation = castAtDeformation.As<TDeformation>();
  if (!deformation) return;
  if (!fired) {
    std::vector<TKZEntity*> targets;
    GetTargets(&targets);
    TEVector3 sum = {0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    for (TKZEntity* entity : targets) {
      if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) continue;
      const TEVector3& at = static_cast<TKZLocalEntity*>(entity)->worldTransform.position;
      sum = {sum.x + at.x, sum.y + at.y + kCastAtHeight, sum.z + at.z};
      ++count;
    }
    if (count > 0) {
      const float n = static_cast<float>(count);
      deformation->SetTarget({sum.x / n, sum.y / n, sum.z / n});
      deformation->SwitchWeightOn();
      return;
    }
  }
  deformation->SwitchWeightOff();
}

// ---- TPlayerStagedSpell --------------------------------------------------------------

const TPlayerSpellSettings* TPlayerStagedSpell::StagedSettings() const {
  return settings && settings->IsKindOf(TPlayerSpellSettings::kClassId) ? static_cast<TPlayerSpellSettings*>(settings)
                                                                         : nullptr;
}

// The stage is stored first because GetPerceptionKind reads it. Going from 3 to 4 leaves the kind
// at 2 but still renews the perception's time; setting the same stage again leaves the perception
// alone.
void TPlayerStagedSpell::SetStage(int32_t newStage) {
  const bool changed = stage != newStage;
  stage = newStage;
  if (changed) UpdatePerception();
}

// A count rather than a flag, so blocks on the player's movement can overlap. Each take needs one
// ReleaseFreeze, or the player stays blocked after the spell.
void TPlayerStagedSpell::TakeFreeze() {
  if (TPlayerControl* control = manager ? manager->GetControl() : nullptr) ++control->moveBlockCount;
}

void TPlayerStagedSpell::ReleaseFreeze() {
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  if (control && control->moveBlockCount > 0) --control->moveBlockCount;
}

void TPlayerStagedSpell::GetPerceptionKind(int32_t* out) const {
  if (stage >= kStageCharge && stage <= kStageFlatline)
    *out = 2;
  else if (stage == kStageDominationCast || stage == kStageDestructionCast)
    *out = 4;
  else
    *out = 0;
}

bool TPlayerStagedSpell::Update(int64_t, int64_t tick) {
  TCharacterE* avatar = GetAvatar();
  if (avatar && settings) avatar->multimedia.DriveByTime(&settings->defaultMultimedia);
  UpdateCastAtDeformation();
  // A stage length of 0 means a stage without a clock: elapsed stands still and over stays false.
  // The sum stops at INT64_MAX instead of overflowing.
  if (stageLength > 0 && tick > 0) elapsed = elapsed > INT64_MAX - tick ? INT64_MAX : elapsed + tick;
  const bool over = stageLength > 0 && elapsed >= stageLength;
  // At most one timed step is taken per update, and the new stage starts from 0. With a stage one
  // of 1,000,000 and ticks of 300,000, the fourth tick reaches 1,200,000 and begins stage 4; the
  // surplus 200,000 is dropped.
  switch (stage) {
    case kStageCharge:
      if (over) BeginDominationCharge();
      break;
    case kStageDominationCharge:
      if (over) BeginFlatline();
      break;
    case kStageFlatline:
      if (over) CastDestruction();
      break;
    case kStageDominationCast:
      if (fired) UpdateDomination();
      break;
    case kStageDestructionCast:
      if (fired) UpdateDestruction();
      break;
    // A stage that ends inside this update still returns true; the next update lands here and
    // reports the end.
    case kStageEnded:
      return false;
    default:
      break;
  }
  if (stageLength > 0 && avatar && settings)
    avatar->multimedia.DriveByProgress(&settings->defaultMultimedia, elapsed, stageLength, kSpellProgressCondition);
  return true;
}

// Letting go in stage 3 cancels, in 4 or 5 it casts Domination. Holding on through the flatline
// casts Destruction from Update, and a release during a cast changes nothing.
void TPlayerStagedSpell::OnButtonRelease() {
  if (stage == kStageCharge)
    EndCharge();
  else if (stage == kStageDominationCharge || stage == kStageFlatline)
    CastDomination();
}

// The fired handlers must leave fired set, as the base ones do: Update lets a cast stage end only
// once it is.
void TPlayerStagedSpell::OnKeyFrame() {
  if (stage == kStageCharge)
    EndCharge();
  else if (stage == kStageDominationCast)
    OnDominationFired();
  else if (stage == kStageDestructionCast)
    OnDestructionFired();
}

// Gives back the freeze of the phase it breaks off: the charge's through EndCharge, a cast's by
// that cast's own flag. After EndCharge the last SetStage finds the stage already ended and does
// nothing.
void TPlayerStagedSpell::Interrupt() {
  if (stage >= kStageCharge && stage <= kStageFlatline) {
    EndCharge();
  } else if (stage == kStageDominationCast || stage == kStageDestructionCast) {
    const bool freeze = globalSettings && (stage == kStageDominationCast ? globalSettings->freezeDomination
                                                                          : globalSettings->freezeDestruction);
    if (freeze) ReleaseFreeze();
  }
  SetStage(kStageEnded);
}

// Each call with freezeCharge set takes one more freeze, while EndCharge and Cast give back one. A
// subclass that begins the charge again has to return the earlier one first.
void TPlayerStagedSpell::BeginCharge() {
  const bool freeze = globalSettings && globalSettings->freezeCharge;
  if (manager && globalSettings) manager->PlaySpellAnimation(&globalSettings->chargeAnimation, !freeze, true, -1);
  elapsed = 0;
  const TPlayerSpellSettings* staged = StagedSettings();
  stageLength = staged ? SpellSecondsToMicroseconds(staged->stageOneDuration) : 0;
  SetStage(kStageCharge);
  if (freeze) TakeFreeze();
}

void TPlayerStagedSpell::EndCharge() {
  if (globalSettings && globalSettings->freezeCharge) ReleaseFreeze();
  SetStage(kStageEnded);
}

// The flatline is cut out of stage two, not added to it: 2.0 s with a flatline of 0.5 s charges
// for 1,500,000 microseconds here. The freeze taken in BeginCharge carries on.
void TPlayerStagedSpell::BeginDominationCharge() {
  const TPlayerSpellSettings* staged = StagedSettings();
  const float flatline = globalSettings ? globalSettings->GetFlatlineTime() : 0.0f;
  elapsed = 0;
  stageLength = staged ? SpellSecondsToMicroseconds(staged->stageTwoDuration - flatline) : 0;
  SetStage(kStageDominationCharge);
}

void TPlayerStagedSpell::BeginFlatline() {
  elapsed = 0;
  stageLength = SpellSecondsToMicroseconds(globalSettings ? globalSettings->GetFlatlineTime() : 0.0f);
  // Update does not time a stage of length 0, so without a flatline the cast has to follow at
  // once.
  if (stageLength <= 0) {
    CastDestruction();
    return;
  }
  SetStage(kStageFlatline);
}

void TPlayerStagedSpell::Cast(int32_t castStage, float cost, float keyFrame, bool freeze) {
  // Paid before anything changes, so on a refusal EndCharge still finds the charge's freeze in
  // place and releases it.
  if (SpendMana(cost) < 0) {
    EndCharge();
    return;
  }
  TKZAnimationLink* link = nullptr;
  if (globalSettings)
    link = castStage == kStageDominationCast ? &globalSettings->dominationAnimation
                                             : &globalSettings->destructionAnimation;
  const int64_t length = link ? link->GetPlayDuration() : 0;
  if (manager && link && length > 0) manager->PlaySpellAnimation(link, !freeze, false, FractionOf(length, keyFrame));
  elapsed = 0;
  stageLength = length;
  SetStage(castStage);
  // The count moves only where the two flags differ. If the charge and the cast both freeze, the
  // block taken in BeginCharge becomes the cast's, and UpdateCast or Interrupt releases it.
  const bool chargeFroze = globalSettings && globalSettings->freezeCharge;
  if (chargeFroze && !freeze)
    ReleaseFreeze();
  else if (!chargeFroze && freeze)
    TakeFreeze();
  // No animation, no key frame: the effect fires now.
  if (length <= 0) {
    if (castStage == kStageDominationCast)
      OnDominationFired();
    else
      OnDestructionFired();
  }
}

void TPlayerStagedSpell::UpdateCast(bool freeze) {
  // Reached once the effect has fired. A length of 0 passes straight through and ends the stage;
  // otherwise the rest of the animation plays out first.
  if (stageLength > 0 && elapsed < stageLength) return;
  if (freeze) ReleaseFreeze();
  SetStage(kStageEnded);
}

void TPlayerStagedSpell::CastDomination() {
  const TPlayerSpellSettings* staged = StagedSettings();
  Cast(kStageDominationCast, staged ? staged->dominationManaCost : 0.0f,
       globalSettings ? globalSettings->dominationKeyFrame : 0.0f,
       globalSettings && globalSettings->freezeDomination);
}

void TPlayerStagedSpell::CastDestruction() {
  const TPlayerSpellSettings* staged = StagedSettings();
  Cast(kStageDestructionCast, staged ? staged->destructionManaCost : 0.0f,
       globalSettings ? globalSettings->destructionKeyFrame : 0.0f,
       globalSettings && globalSettings->freezeDestruction);
}

void TPlayerStagedSpell::UpdateDomination() { UpdateCast(globalSettings && globalSettings->freezeDomination); }

void TPlayerStagedSpell::UpdateDestruction() { UpdateCast(globalSettings && globalSettings->freezeDestruction); }

// ---- TWhipSpell ---------------------------------------------------------------------

const TWhipSpellSettings* TWhipSpell::WhipSettings() const {
  return settings && settings->IsKindOf(TWhipSpellSettings::kClassId) ? static_cast<TWhipSpellSettings*>(settings)
                                                                       : nullptr;
}

// The whip keeps its one animation and key frame in the Destruction fields of the global settings.
int64_t TWhipSpell::CastLength() const {
  return globalSettings ? globalSettings->destructionAnimation.GetPlayDuration() : 0;
}

void TWhipSpell::GetTargets(std::vector<TKZEntity*>* out) const {
  if (!out) return;
  out->clear();
  if (auto* entity = whipTarget.As<TKZEntity>()) out->push_back(entity);
}

// Flammable objects pass before the life checks, so they need no life tracker. Asked again before
// the key time and in Fire, because a target can die or be knocked back after it was chosen.
bool TWhipSpell::IsValidWhipTarget(TKZEntity* entity) {
  if (!entity || !(entity->flags & TKZEntity::kFlagActive)) return false;
  if (entity->IsKindOf(TFlammableObjectE::kClassId)) return true;
  if (!entity->IsKindOf(TLocalEntity::kClassId)) return false;
  auto* local = static_cast<TLocalEntity*>(entity);
  if (!local->GetOwnLifeTracker() || local->IsDead()) return false;
  if (entity->IsKindOf(TCharacterE::kClassId) && static_cast<TCharacterE*>(entity)->IsKnockedBack()) return false;
  return true;
}

int32_t TWhipSpell::FindWhipTarget() {
  TSpellTargetScan scan;
  if (scan.Setup(GetAvatar(), manager ? manager->GetLibrary() : nullptr) < 0) return -1;
  // A target set by SetTarget decides alone: if it is invalid or outside the pyramid the search
  // fails, with no scan for a replacement.
  if (TKZEntity* aimed = target.As<TKZEntity>()) {
    if (IsValidWhipTarget(aimed) && scan.IsInsidePyramid(aimed)) {
      whipTarget = aimed;
      return 0;
    }
    return -1;
  }
  // Cleared before the scan, so one that finds nothing leaves no target and GetStage reports a
  // miss.
  whipTarget.ReleaseRef();
  if (scan.Scan() < 0) return -1;
  scan.Prioritise();
  TCharacterE* avatar = GetAvatar();
  for (int32_t i = 0; i < scan.Count(); ++i) {
    auto* entity = scan.EntryAt(i).entity.As<TKZEntity>();
    if (entity == avatar || !IsValidWhipTarget(entity)) continue;
    whipTarget = entity;
    return 0;
  }
  return -1;
}

int32_t TWhipSpell::Start() {
  if (TPlayerSpell::Start() < 0) return -1;
  const bool hit = FindWhipTarget() >= 0;
  const TWhipSpellSettings* whip = WhipSettings();
  const TPlayerSpellSettingsLibrary* library = manager ? manager->GetLibrary() : nullptr;
  float cost = 0.0f;
  // The target is looked for before paying because a hit and a miss cost different amounts: 25 and
  // 10 mana with the settings' defaults.
  if (hit)
    cost = whip ? whip->manaCost : 0.0f;
  else
    cost = library ? library->whipGlobal.missManaCost : 0.0f;
  if (SpendMana(cost) < 0) return -1;
  elapsed = 0;
  if (manager && globalSettings) manager->PlaySpellAnimation(&globalSettings->destructionAnimation, true, false, -1);
  TCharacterE* avatar = GetAvatar();
  // Sent after the search, so the event carries 9 for a hit or 10 for a miss.
  if (avatar && settings) avatar->multimedia.TriggerEvent(&settings->defaultMultimedia, GetStage(), nullptr);
  return 0;
}

bool TWhipSpell::Update(int64_t, int64_t tick) {
  TCharacterE* avatar = GetAvatar();
  if (avatar && settings) avatar->multimedia.DriveByTime(&settings->defaultMultimedia);
  UpdateCastAtDeformation();
  const int64_t length = CastLength();
  const int64_t keyTime = FractionOf(length, globalSettings ? globalSettings->destructionKeyFrame : 0.0f);
  const int64_t step = tick > 0 ? tick : 0;
  // This branch runs until the key time is passed, so the lash falls once. With a length of
  // 1,000,000, a key frame of 0.4 and ticks of 300,000, the second tick reaches 600,000 and fires;
  // the fourth passes the length and ends the spell.
  if (elapsed <= keyTime) {
    // A missing or spoilt target is searched for again up to the lash, so a cast begun as a miss
    // can still hit. The mana paid in Start is not adjusted.
    if (!IsValidWhipTarget(whipTarget.As<TKZEntity>())) FindWhipTarget();
    elapsed = elapsed > INT64_MAX - step ? INT64_MAX : elapsed + step;
    // A cast without an animation has a key time of 0: the lash falls on
    // the first tick, and the spell ends with it.
    if (elapsed > keyTime) Fire();
  } else {
    elapsed = elapsed > INT64_MAX - step ? INT64_MAX : elapsed + step;
  }
  if (elapsed > length) return false;
  if (avatar && settings)
    avatar->multimedia.DriveByProgress(&settings->defaultMultimedia, elapsed, length, kSpellProgressCondition);
  return true;
}

void TWhipSpell::Fire() {
  auto* entity = whipTarget.As<TKZEntity>();
  if (!IsValidWhipTarget(entity)) return;
  // Set only for a real hit; from then on the cast-at deformation fades out.
  fired = 1;
  if (entity->IsKindOf(TFlammableObjectE::kClassId)) {
    TENotifyMessage message;
    message.sender = this;
    message.code = kMessageWhipped;
    entity->Notify(&message);
  }
  if (!entity->IsKindOf(TLocalEntity::kClassId)) return;
  TLifeTrackerE* tracker = static_cast<TLocalEntity*>(entity)->GetOwnLifeTracker();
  const TWhipSpellSettings* whip = WhipSettings();
  TCharacterE* avatar = GetAvatar();
  if (!tracker || !whip) return;
  // Things that are no character take the inanimate damage. A character takes the enemy damage at
  // hostility 2 and the friendly damage otherwise, also when there is no avatar to ask.
  const TDamageValues* damage = &whip->inanimateDamage;
  if (entity->IsKindOf(TCharacterE::kClassId))
    damage = avatar && avatar->GetHostility(entity) == 2 ? &whip->enemyDamage : &whip->friendlyDamage;
  tracker->ApplyDamage(avatar, damage, kWhipDamageSource, true);
}

void RegisterPlayerSpellObjectClasses() {
  RegisterObjectClass<TWhipSpell>();
  RegisterStagedSpellObjectClasses();
}
