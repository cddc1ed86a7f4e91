/*
 * Runs one spell over several targets, each with its own record and stage: a character is subdued,
 * worn down, captured and at last killed, while anything else only takes damage. Each Update pays
 * mana, drops targets that no longer qualify, takes new ones, then applies damage and stage
 * changes, in that order. The most advanced record decides the stage shown and what releasing the
 * button does. Records change state on their characters, so each removal goes through
 * ReleaseRecord to undo it. Script events and kills can call back into the spell and change the
 * list.
 */
#include "game/Player/Spells/TargetSpell.h"

#include <cmath>
#include <cstring>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/Spells/HaloSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellManager.h"
#include "game/Player/Spells/SpellTargetScan.h"

namespace {

// ApplyDamage's source kind for the spell's damage.
constexpr int32_t kSpellDamageSource = 5;
constexpr uint32_t kObjectEntityClassId = 0x461040;
constexpr uint32_t kBlockEntityClassId = 0x461030;
// The one creature whose capture threshold without its own value is fixed.
constexpr const char* kFixedThresholdAlias = "S3_FAY";
constexpr float kFixedThreshold = 200.0f;

TCharacterE* AsTargetCharacter(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
}

TLifeTrackerE* TargetTracker(TKZEntity* entity) {
  return entity && entity->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(entity)->GetOwnLifeTracker()
                                                            : nullptr;
}

bool IsTargetInWorld(const TKZEntity* entity) { return entity && (entity->flags & TKZEntity::kFlagActive); }

// A value of the character resource's effect defences; the fallback
// without a resource.
float TargetDefenseOf(TCharacterE* character, const char* property, float fallback) {
  // An unknown property name also yields the fallback. Callers choose it to suit: 0 for no
  // slowdown defence, -1 to tell a missing threshold from a stored 0.
  const TCharacterR* own = character ? character->GetCharacterResource() : nullptr;
  const int32_t index = TCEffectDefenses::IndexOf(property);
  return own && index >= 0 ? own->effectDefenses.values[index] : fallback;
}

// Numbered events of the avatar to a target: a character's script event,
// an object's or block's own.
void TellTarget(TKZEntity* entity, int32_t event, TCharacterE* avatar) {
  if (TCharacterE* character = AsTargetCharacter(entity)) {
    character->FireScriptEvent(event, avatar);
  } else if (entity && (entity->IsKindOf(kObjectEntityClassId) || entity->IsKindOf(kBlockEntityClassId))) {
    static_cast<TLocalEntity*>(entity)->RaiseScriptEvent(event, avatar);
  }
}

float ClampProgress(float value) {
  if (!(value > 0.0f)) return 0.0f;
  return value < 1.0f ? value : 1.0f;
}

}  // namespace

// Passes false for tell, so no release event goes out from here, unlike in Stop.
TTargetSpell::~TTargetSpell() {
  // Normally Stop has emptied the list; a spell dropped without it must not
  // leave a character protected for good.
  for (Target& record : targets) ReleaseRecord(record, false);
  targets.clear();
}

const TTargetSpellSettings* TTargetSpell::TargetSettings() const {
  return settings && settings->IsKindOf(TTargetSpellSettings::kClassId) ? static_cast<TTargetSpellSettings*>(settings)
                                                                         : nullptr;
}

const TTargetSpellGlobalSettings* TTargetSpell::TargetGlobal() const {
  return globalSettings && globalSettings->IsKindOf(TTargetSpellGlobalSettings::kClassId)
             ? static_cast<TTargetSpellGlobalSettings*>(globalSettings)
             : nullptr;
}

int64_t TTargetSpell::CaptureLength() const {
  const TTargetSpellSettings* own = TargetSettings();
  return own ? SpellSecondsToMicroseconds(own->stageThreeDuration) : 0;
}

void TTargetSpell::GetTargets(std::vector<TKZEntity*>* out) const {
  if (!out) return;
  out->clear();
  for (const Target& record : targets)
    if (auto* entity = record.entity.As<TKZEntity>()) out->push_back(entity);
}

// ---- Records -------------------------------------------------------------------------

void TTargetSpell::AddTarget(TKZEntity* entity) {
  if (!entity) return;
  TCharacterE* avatar = GetAvatar();
  Target record;
  record.entity = entity;
  if (TCharacterE* character = AsTargetCharacter(entity)) {
    const float r = TargetDefenseOf(character, "Target Spell Slowdown", 0.0f);
    const float strength = 1.0f - r;
    // A slowdown defence of 0.25 gives strength 0.75, and an effect with that damage is added; a
    // defence of 0 gives strength 1 and adds none.
    if (strength < 1.0f) {
      TECreateObject<TCSubdueDE>(record.subdue);
      if (auto* subdue = record.subdue.As<TCSubdueDE>()) {
        TCEffectSetup setup;
        setup.count = -1;
        setup.firstDelay = 1.0f;
        setup.period = 1.0f;
        setup.source = avatar;
        setup.damage = strength;
        subdue->Setup(setup);
        character->effects.AddEffect(subdue);
      }
    }
    // Set before the event, so a handler sees the character as subdued; the record itself joins
    // the list only after the event.
    character->targetState = kTargetSubdued;
    record.stage = kTargetSubdued;
    TellTarget(character, kEventTargeted, avatar);
  } else {
    record.stage = kTargetObject;
    TellTarget(entity, kEventTargeted, avatar);
  }
  // Filled at any stage but counted down only once the target is captured.
  record.timer = CaptureLength();
  targets.push_back(std::move(record));
}

void TTargetSpell::ReleaseRecord(Target& record, bool tell) {
  auto* entity = record.entity.As<TKZEntity>();
  TCharacterE* character = AsTargetCharacter(entity);
  // The protection this record raised goes, whatever became of the
  // character meanwhile (killed otherwise and brought back, or gone).
  if (record.captured) {
    // Clearing the flag makes the record lower the count at most once. The count is stepped down,
    // not zeroed, so protection raised elsewhere stays.
    record.captured = 0;
    if (character && character->lifeTracker.protectionCount > 0) --character->lifeTracker.protectionCount;
  }
  if (character) {
    if (auto* subdue = record.subdue.As<TCEffect>()) character->effects.EndEffect(subdue);
    character->targetState = 0;
  }
  record.subdue.ReleaseRef();
  if (tell && IsTargetInWorld(entity)) TellTarget(entity, kEventReleased, GetAvatar());
}

void TTargetSpell::RemoveTarget(size_t index) {
  if (index >= targets.size()) return;
  // The record leaves the list first: an event handler that reaches the
  // spell finds it gone.
  Target record = std::move(targets[index]);
  targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(index));
  ReleaseRecord(record, true);
}

void TTargetSpell::DropInvalidTargets() {
  TCharacterE* avatar = GetAvatar();
  const TTargetSpellGlobalSettings* global = TargetGlobal();
  const float range = global ? global->disconnectRange : 0.0f;
  // Walked backwards, so a removal moves only records already looked at; the test inside catches a
  // handler that has shortened the list further.
  for (size_t i = targets.size(); i-- > 0;) {
    if (i >= targets.size()) continue;
    auto* entity = targets[i].entity.As<TKZEntity>();
    TLifeTrackerE* tracker = TargetTracker(entity);
    bool valid = tracker && tracker->life > 0.0f && IsTargetInWorld(entity) && avatar &&
                 entity->IsKindOf(TKZLocalEntity::kClassId);
    if (valid) {
      const TEVector3& at = static_cast<TKZLocalEntity*>(entity)->worldTransform.position;
      const TEVector3& from = avatar->worldTransform.position;
      const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
      // Squares are compared: with a range of 15, an offset of (9, 0, 12) gives 81 + 144 = 225 and
      // the target stays. Without global settings the range is 0, which drops any target away from
      // the avatar's position.
      valid = dx * dx + dy * dy + dz * dz <= range * range;
    }
    if (!valid) RemoveTarget(i);
  }
}

void TTargetSpell::AcquireTargets() {
  if (target.Get()) return;
  const TTargetSpellSettings* own = TargetSettings();
  TCharacterE* avatar = GetAvatar();
  if (!own || !avatar) return;
  // With retargeting on, captured targets give up their place: of 3 allowed, two subdued and one
  // captured leave 1 free; with it off they leave 0.
  int32_t counted = 0;
  for (const Target& record : targets)
    if (!(own->stageThreeRetargeting && record.stage == kTargetCaptured)) ++counted;
  int32_t free = own->maxTargets - counted;
  if (free <= 0) return;
  TSpellTargetScan scan;
  if (scan.Setup(avatar, manager ? manager->GetLibrary() : nullptr) < 0 || scan.Scan() < 0) return;
  // Ranking matters only when there are more finds than places; otherwise scan order is kept.
  if (scan.Count() > free) scan.Prioritise();
  for (int32_t i = 0; i < scan.Count() && free > 0; ++i) {
    auto* entity = scan.EntryAt(i).entity.As<TKZEntity>();
    if (!entity || entity == avatar || !TSpellTargetScan::IsValidSpellTarget(entity, own, avatar)) continue;
    bool known = false;
    for (const Target& record : targets) known = known || record.entity.Get() == entity;
    if (known) continue;
    AddTarget(entity);
    --free;
  }
}

void TTargetSpell::ShowProgress(int32_t highest, float progress) {
  // A share, not a time: progress 0.25 becomes 250000 of 1000000. Update hands both values to the
  // multimedia on the next tick.
  stageLength = 1000000;
  elapsed = static_cast<int64_t>(std::llround(static_cast<double>(ClampProgress(progress)) * 1000000.0));
  int32_t shown = kStageNone;
  if (highest == kTargetSubdued)
    shown = kStageCharge;
  else if (highest == kTargetWornDown)
    shown = kStageDominationCharge;
  else if (highest == kTargetCaptured)
    shown = kStageFlatline;
  SetStage(shown);
}

void TTargetSpell::ApplyTargets(int64_t tick) {
  const TTargetSpellSettings* own = TargetSettings();
  TCharacterE* avatar = GetAvatar();
  if (!own) return;
  const int64_t step = tick > 0 ? tick : 0;
  const float seconds = static_cast<float>(step) * 0.000001f;
  const int64_t captureLength = CaptureLength();
  int32_t highest = 0;
  float shownProgress = 0.0f;
  // A kill can reach back into the spell (a death that stops it): the
  // records are walked by index and a shrunk list ends the walk.
  for (size_t i = 0; i < targets.size(); ++i) {
    Target& record = targets[i];
    TERef hold = record.entity;
    auto* entity = hold.As<TKZEntity>();
    TLifeTrackerE* tracker = TargetTracker(entity);
    TCharacterE* character = AsTargetCharacter(entity);
    // The settings give damage per second: 30 over a tick of 50000 microseconds deals 1.5. A copy
    // is scaled, so the settings keep their values.
    const auto deal = [&](const TDamageValues& values) {
      if (!tracker || seconds <= 0.0f) return;
      TDamageValues scaled;
      scaled.Assign(values);
      scaled.Scale(seconds);
      tracker->ApplyDamage(avatar, &scaled, kSpellDamageSource, true);
    };
    float progress = 0.0f;
    switch (record.stage) {
      case kTargetObject:
        deal(own->inanimateDamage);
        if (tracker && tracker->maximumLife > 0.0f) progress = tracker->life / tracker->maximumLife;
        break;
      case kTargetSubdued: {
        deal(own->stageOneDamage);
        if (i >= targets.size()) break;
        // Looked up on the character rather than taken from the record, so an effect of this class
        // from another source counts as well. A counter of 30 with 40 points gives progress 0.75.
        auto* subdue = character ? static_cast<TCSubdueDE*>(character->effects.FindExact(TCSubdueDE::kClassId))
                                 : nullptr;
        if (subdue && subdue->IsActivated()) {
          record.stage = kTargetWornDown;
          character->targetState = kTargetWornDown;
        }
        const float points = subdue ? subdue->GetPoints() : 0.0f;
        if (subdue && points > 0.0f) progress = subdue->counter / points;
        break;
      }
      case kTargetWornDown: {
        if (!character) break;
        // The character's own threshold can only lower the one in the settings: with 100 set, 60
        // gives 60 and 150 still gives 100. A negative value means it has none, and only then can
        // the fixed one apply.
        const float own3 = TargetDefenseOf(character, "Target Spell Execute Resistance", -1.0f);
        float threshold = own->stageThreeThreshold;
        if (own3 >= 0.0f)
          threshold = own3 < threshold ? own3 : threshold;
        else if (entity->alias && std::strcmp(entity->alias, kFixedThresholdAlias) == 0)
          threshold = kFixedThreshold;
        const float life = character->lifeTracker.life;
        // Capture takes the place of damage in this tick, and the timer starts to run in the next.
        // The captured flag marks the protection as this record's to lower again.
        if (threshold >= life) {
          record.captured = 1;
          ++character->lifeTracker.protectionCount;
          record.stage = kTargetCaptured;
          character->targetState = kTargetCaptured;
        } else {
          deal(own->stageTwoDamage);
        }
        // Life is read again to include the damage just dealt. With maximum 500 and threshold 100,
        // life 300 gives 1 - 200 / 400 = 0.5.
        const float span = character->lifeTracker.maximumLife - threshold;
        if (span > 0.0f) progress = 1.0f - (character->lifeTracker.life - threshold) / span;
        break;
      }
      case kTargetCaptured: {
        // A negative countdown means no cast is playing. Setting it to the animation's length
        // keeps further captured targets in this tick from starting it again.
        if (castCountdown < 0) {
          const TTargetSpellGlobalSettings* global = TargetGlobal();
          TKZAnimationLink* link = global ? &const_cast<TTargetSpellGlobalSettings*>(global)->destructionAnimation
                                          : nullptr;
          if (manager && link) manager->PlaySpellAnimation(link, true, false, -1);
          castCountdown = link ? link->GetPlayDuration() : 0;
        }
        record.timer = record.timer > INT64_MIN + step ? record.timer - step : INT64_MIN;
        if (record.timer <= 0) {
          // This record's protection comes off before the kill, and clearing the flag keeps
          // ReleaseRecord from lowering the count a second time.
          if (record.captured) {
            record.captured = 0;
            if (character && character->lifeTracker.protectionCount > 0) --character->lifeTracker.protectionCount;
          }
          // Only a death brought about by this call is counted, not a character already dead.
          const bool wasAlive = character && !character->IsDead();
          TCharacterE::KillCharacter(avatar, character);
          TPlayerControl* control = manager ? manager->GetControl() : nullptr;
          if (wasAlive && character->IsDead() && control && control->player)
            control->player->GetTower().CountAchievement10();
        }
        if (captureLength > 0) progress = 1.0f - static_cast<float>(record.timer) / static_cast<float>(captureLength);
        else progress = 1.0f;
        break;
      }
      default:
        break;
    }
    // A removal can also move a later record into this slot; the walk ends then too, and the
    // remaining targets wait for the next tick.
    if (i >= targets.size() || targets[i].entity.Get() != entity) break;
    // Read after the switch, so a target that has just moved up counts at its new stage. Stages
    // are compared by number, so their constants must rise with the advance. Subdued targets at
    // 0.4 and 0.7 beside a worn-down one at 0.1 show the worn-down stage at 0.1.
    const int32_t stageNow = targets[i].stage;
    if (stageNow > highest) {
      highest = stageNow;
      shownProgress = progress;
    } else if (stageNow == highest && progress > shownProgress) {
      shownProgress = progress;
    }
  }
  ShowProgress(highest, shownProgress);
}

// ---- The spell -----------------------------------------------------------------------

int32_t TTargetSpell::Start() {
  if (TPlayerSpell::Start() < 0) return -1;
  if (manager && globalSettings) manager->PlaySpellAnimation(&globalSettings->chargeAnimation, true, true, -1);
  ended = 0;
  castCountdown = 0;
  if (auto* aimed = target.As<TKZEntity>()) AddTarget(aimed);
  return 0;
}

void TTargetSpell::Stop() {
  TPlayerSpell::Stop();
  while (!targets.empty()) RemoveTarget(targets.size() - 1);
}

// Answers true while an unended spell holds targets or a cast is counting down. The multimedia
// calls come first, so they show the progress of the previous tick.
bool TTargetSpell::Update(int64_t, int64_t tick) {
  TCharacterE* avatar = GetAvatar();
  if (avatar && settings) avatar->multimedia.DriveByTime(&settings->defaultMultimedia);
  UpdateCastAtDeformation();
  if (avatar && settings && stageLength > 0)
    avatar->multimedia.DriveByProgress(&settings->defaultMultimedia, elapsed, stageLength, kSpellProgressCondition);
  const int64_t step = tick > 0 ? tick : 0;
  bool ranOut = false;
  if (castCountdown >= 0) {
    castCountdown -= step;
    ranOut = castCountdown < 0;
  }
  if (!ended) {
    const TTargetSpellSettings* own = TargetSettings();
    const float seconds = static_cast<float>(step) * 0.000001f;
    // Charged before targets are looked for, so a tick that finds none still costs: 20 per second
    // over 0.05 seconds is 1. Falling short sets ended, which stays until Start clears it.
    if (SpendMana((own ? own->manaPerSecond : 0.0f) * seconds) < 0) {
      ended = 1;
    } else {
      DropInvalidTargets();
      AcquireTargets();
      if (!targets.empty()) {
        ApplyTargets(step);
        if (ranOut && manager && globalSettings)
          manager->PlaySpellAnimation(&globalSettings->chargeAnimation, true, true, -1);
        return true;
      }
    }
  }
  // An ended spell still answers true until the countdown is below 0, which gives the cast
  // animation time to play out.
  return castCountdown >= 0;
}

// Goes by the shown stage, so one worn-down target is enough to reach CastDomination. Once ended
// is set, later updates spend no mana and deal no damage.
void TTargetSpell::OnButtonRelease() {
  if (stage == kStageCharge)
    EndCharge();
  else if (stage == kStageDominationCharge || stage == kStageFlatline)
    CastDomination();
  ended = 1;
}

// A target already held keeps its record, with stage and timer, while the others are released.
// Null releases them all and lets AcquireTargets scan again.
void TTargetSpell::SetTarget(TKZEntity* entity) {
  target = entity;
  for (size_t i = targets.size(); i-- > 0;)
    if (i < targets.size() && (!entity || targets[i].entity.Get() != entity)) RemoveTarget(i);
  if (targets.empty() && entity) AddTarget(entity);
}

void RegisterStagedSpellObjectClasses() {
  RegisterObjectClass<TTargetSpell>();
  RegisterObjectClass<THaloSpell>();
}
