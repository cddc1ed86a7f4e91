/*
 * Turns the spell button, its hold time and the aimed target into at most one running spell for
 * the player's avatar. PressButton tries a possession and otherwise starts holdTimer; a release
 * within the threshold casts the whip, while a longer hold makes Update drain mana, look for a
 * target and prime the magic effect until a spell starts. StartSpell is the one place that fills
 * the spell slot, and StopSpell takes a spell through its shutdown. holdTimer ties these together:
 * -1 means no press is being followed, a positive value is the microseconds held. Bind has to
 * supply the control and the library before anything can be cast.
 */
#include "game/Player/Spells/SpellManager.h"

#include <cmath>
#include <cstring>

#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Behaviors/Creatures/HoldBehaviors.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellTargetScan.h"
#include "render/Models/REMixer.h"

namespace {

constexpr uint32_t kPossessionObeliskClassId = 0x46c00e;
constexpr int32_t kKidAvatarType = 2;
// These are values of GetSpellType, a different numbering from the library's SpellKind, where the
// target spell is 0 and the minion spell 2. Levels and archives take a SpellKind, never these.
constexpr int32_t kMinionSpellType = 5;
constexpr int32_t kTargetSpellType = 3;

// The upper body's bone weights of a masked spell animation.
constexpr struct {
  // A bone missing from this table keeps whatever weight the track already gives it.
  const char* bone;
  float weight;
} kUpperBodyMask[] = {
    {"pelvis", 0.0f},        {"hips", 0.1f},          {"spine1", 0.2f},    {"spine2", 1.0f},
    {"Backcloth1", 0.5f},    {"Backcloth2", 0.5f},    {"Backcloth3", 0.5f}, {"rightHipplate", 0.0f},
    {"rightUpLeg", 0.0f},    {"rightLeg", 0.0f},      {"right", 0.0f},     {"rightToeBase", 0.0f},
    {"leftHipplate", 0.0f},  {"leftUpLeg", 0.0f},     {"leftLeg", 0.0f},   {"left", 0.0f},
    {"leftToeBase", 0.0f},
};

bool IsObelisk(const TKZEntity* entity) { return entity && entity->IsKindOf(kPossessionObeliskClassId); }

}  // namespace

TPlayerSpellManager::~TPlayerSpellManager() {
  target.ReleaseRef();
  spell.ReleaseRef();
  keyFrameSpell.ReleaseRef();
  // The call object can outlive the manager if a track still holds it, and its argument is a bare
  // pointer to this manager. Clearing the function first keeps a late key frame from reaching a
  // destroyed object.
  if (auto* call = keyFrameCall.As<TRECall>()) call->function = nullptr;
  keyFrameCall.ReleaseRef();
}

void TPlayerSpellManager::Note(const char* name) {
  for (auto& call : calls_)
    if (std::strcmp(call.first, name) == 0) {
      ++call.second;
      return;
    }
  // The pointer itself is stored, not a copy of the text, so name has to live as long as the
  // manager; the callers here pass literals.
  calls_.emplace_back(name, 1);
}

int32_t TPlayerSpellManager::Calls(const char* name) const {
  for (const auto& call : calls_)
    if (std::strcmp(call.first, name) == 0) return call.second;
  return 0;
}

void TPlayerSpellManager::Bind(TPlayerControl* newControl, TEObject* newLibrary) {
  Note("Bind");
  // This comes before control is replaced, because StopSpell finds the avatar and its mixer
  // through the old control. Binding another control that is not null leaves a running spell in
  // place.
  if (!newControl) {
    StopSpell();
    holdTimer = -1;
  }
  control = newControl;
  library = newLibrary && newLibrary->IsKindOf(TPlayerSpellSettingsLibrary::kClassId)
                ? static_cast<TPlayerSpellSettingsLibrary*>(newLibrary)
                : nullptr;
}

// The binding to control and library survives a reset, as does the reusable key frame call.
void TPlayerSpellManager::Reset() {
  Note("Reset");
  StopSpell();
  target.ReleaseRef();
  keyFrameSpell.ReleaseRef();
  holdTimer = -1;
}

// ---- Queries ---------------------------------------------------------------------------

TCharacterE* TPlayerSpellManager::GetAvatar() const { return control ? control->GetAvatar() : nullptr; }
TKZEntity* TPlayerSpellManager::GetTarget() const { return target.As<TKZEntity>(); }
TPlayerSpell* TPlayerSpellManager::GetSpell() const { return spell.As<TPlayerSpell>(); }

int32_t TPlayerSpellManager::GetMoveKind() const {
  const TPlayerSpell* running = GetSpell();
  return running ? running->GetMoveKind() : TPlayerSpell::kMoveKind;
}

// Read from the control, not from the spell slot: the possession goes on after the spell that
// began it has ended.
bool TPlayerSpellManager::IsPossessing() const { return control && control->possessedCharacter.Get(); }

bool TPlayerSpellManager::AvatarIsKid() const {
  TCharacterE* avatar = GetAvatar();
  TCharacterR* resource = avatar ? avatar->GetCharacterResource() : nullptr;
  return resource && resource->IsKindOf(TAvatarR::kClassId) &&
         static_cast<TAvatarR*>(resource)->avatarType == kKidAvatarType;
}

int32_t TPlayerSpellManager::GetSpellLevel(int32_t kind) const {
  TPlayerE* player = control ? control->player : nullptr;
  if (!player || kind < 0 || kind >= TTower::kSpellCount) return 0;
  TPlayerTower& tower = player->GetTower();
  // The level is copied out between BeginRead and EndRead, so nothing of the tower is read outside
  // its lock.
  tower.GetLock().BeginRead();
  const int32_t level = tower.tower.spellUpgradeLevels[kind];
  tower.EndRead();
  return level;
}

// Corruption is a fraction and the limits are percent. With the default limits of -25 and 25, a
// corruption of 0.3 becomes 30 and gives 0, -0.3 gives 1, and 0.1 gives 2. A value exactly on a
// limit is neutral, and so is the answer without a library. The result is the index of the level
// list within a spell's archive.
int32_t TPlayerSpellManager::GetTyrannyClass() const {
  TCharacterE* avatar = GetAvatar();
  const float percent =
      avatar && avatar->IsKindOf(TAvatarE::kClassId) ? static_cast<TAvatarE*>(avatar)->GetCorruption() * 100.0f : 0.0f;
  if (!library) return 2;
  if (percent < library->tyrannyNeutralMin) return 1;
  if (percent > library->tyrannyNeutralMax) return 0;
  return 2;
}

int32_t TPlayerSpellManager::GetChargeState() const {
  if (const TPlayerSpell* running = GetSpell()) return running->GetStage();
  if (holdTimer <= 0) return kChargeIdle;
  const int64_t threshold = library ? SpellSecondsToMicroseconds(library->holdTimeThreshold) : 0;
  // With the default threshold of 0.2 seconds, a timer of 150000 or exactly 200000 is a tap and
  // 200001 is priming.
  return holdTimer <= threshold ? kChargeTapped : kChargePriming;
}

void TPlayerSpellManager::GetTargets(std::vector<TKZEntity*>* out) const {
  if (!out) return;
  out->clear();
  if (const TPlayerSpell* running = GetSpell()) running->GetTargets(out);
}

bool TPlayerSpellManager::SelectWhipSettings(TSpellGlobalSettings** global,
                                             TPreviewableSpellSettings** settings) const {
  *global = nullptr;
  *settings = nullptr;
  if (!library) return false;
  if (AvatarIsKid()) {
    *global = &library->kidWhipGlobal;
    *settings = &library->kidWhipLevel;
    return true;
  }
  int32_t level = GetSpellLevel(TPlayerSpellSettingsLibrary::kTargetSpell);
  // The whip shares the target spell's upgrade level but needs no upgrade itself, so level 0 uses
  // the first entry. SelectSpellSettings does the opposite and treats level 0 as a spell not yet
  // available.
  if (level == 0) level = 1;
  TWhipSpellSettings* whip = library->GetWhipLevel(level);
  if (!whip) return false;
  *global = &library->whipGlobal;
  *settings = whip;
  return true;
}

TPlayerSpellSettings* TPlayerSpellManager::SelectSpellSettings(int32_t kind) const {
  if (!library) return nullptr;
  const int32_t level = GetSpellLevel(kind);
  if (level <= 0) return nullptr;
  // Level 3 at 30 percent corruption, for example, asks for list 0 and its third entry. Null
  // covers a short list or an entry of another class, so callers have to check it.
  return library->GetLevelSettings(kind, GetTyrannyClass(), level);
}

// ---- Mana and animation ---------------------------------------------------------------------

int32_t TPlayerSpellManager::SpendMana(float cost) {
  TCharacterE* avatar = GetAvatar();
  if (!avatar) return -1;
  // A cost that is no number, or below 0, spends nothing.
  if (!(cost > 0.0f)) return 0;
  if (avatar->SpendMana(cost) >= 0) return 0;
  // A cost the avatar refuses still takes what is left: with 10 mana and a cost of 25, the 10 are
  // spent and the call fails.
  avatar->SpendMana(avatar->GetMana());
  return -1;
}

int32_t TPlayerSpellManager::PlaySpellAnimation(TKZAnimationLink* link, bool maskUpperBody, bool loop,
                                                int64_t keyFrameTime) {
  TCharacterE* avatar = GetAvatar();
  TREAnimationResource* animation = link ? link->GetAnimation() : nullptr;
  // A missing animation is no error, so a spell without one can still run. No key frame call is
  // registered in that case, and OnKeyFrame will not come from here.
  if (!avatar || !animation) return 0;
  TCharacterMixer* mixer = avatar->GetMixer();
  FadeSpellTrack();
  int32_t result = 0;
  if (!loop) {
    TCTrackStartParams start;
    start.animation = animation;
    start.fadeIn = SpellSecondsToMicroseconds(link->fadeIn);
    start.fadeOut = SpellSecondsToMicroseconds(link->fadeOut);
    start.speed = link->speed;
    result = mixer->StartTrackAnimation(animationTrack, start, nullptr);
  } else {
    TCTrackBlendParams blend;
    blend.animation = animation;
    blend.fade = SpellSecondsToMicroseconds(link->fadeIn);
    blend.speed = link->speed;
    blend.weight = 1.0f;
    blend.loopStart = link->loopStart;
    blend.loopEnd = link->loopEnd;
    result = mixer->BlendTrackAnimation(animationTrack, blend, nullptr);
  }
  if (result < 0) return result;
  TRETrackAM* track = mixer->GetTrack(animationTrack);
  if (!track) return result;
  // Applied after the start, since the weights belong to the track that GetTrack returns.
  if (maskUpperBody)
    for (const auto& bone : kUpperBodyMask) mixer->animationMixer.SetBoneWeight(bone.bone, track, bone.weight);
  if (keyFrameTime >= 0) {
    // Remembers which spell this key frame is meant for; OnKeyFrameCall compares it with the
    // running one. The call object is made once and reused for later animations, as its only
    // argument is the manager.
    keyFrameSpell = spell.Get();
    auto* call = keyFrameCall.As<TRECall>();
    if (!call) {
      TECreateObject<TRECall>(keyFrameCall);
      call = keyFrameCall.As<TRECall>();
      if (call) {
        call->function = &OnKeyFrameCall;
        call->argumentA = reinterpret_cast<intptr_t>(this);
      }
    }
    if (call) track->AddCallbackAtTime(call, keyFrameTime);
  }
  return result;
}

void TPlayerSpellManager::OnKeyFrameCall(intptr_t managerWord, intptr_t) {
  auto* manager = reinterpret_cast<TPlayerSpellManager*>(managerWord);
  if (!manager) return;
  TPlayerSpell* running = manager->GetSpell();
  // A callback can fire after its spell was stopped or replaced, so the key frame is passed on
  // only if the spell that asked for it is still in the slot.
  if (running && running == manager->keyFrameSpell.Get()) running->OnKeyFrame();
}

void TPlayerSpellManager::FadeSpellTrack() {
  TCharacterE* avatar = GetAvatar();
  TCharacterMixer* mixer = avatar ? avatar->GetMixer() : nullptr;
  TRETrackAM* track = mixer ? mixer->GetTrack(animationTrack) : nullptr;
  if (track && track->GetAnimation()) mixer->animationMixer.StopTrack(track, kTrackFade);
}

bool TPlayerSpellManager::IsSpellAnimationPlaying() const {
  TCharacterE* avatar = GetAvatar();
  TCharacterMixer* mixer = avatar ? avatar->GetMixer() : nullptr;
  const TRETrackAM* track = mixer ? mixer->GetTrack(animationTrack) : nullptr;
  // A track that has faded to weight 0 counts as finished, and so does one within the last time
  // unit of its duration.
  return track && track->GetAnimation() && track->GetWeight() > 0.0f &&
         track->GetLocalTime() < track->GetScaledDuration() - 1;
}

void TPlayerSpellManager::EndPriming() {
  FadeSpellTrack();
  TCharacterE* avatar = GetAvatar();
  if (avatar && library) avatar->multimedia.Stop(&library->magicMultimedia, 0);
}

// ---- Starting and stopping ---------------------------------------------------------------------

int32_t TPlayerSpellManager::StartSpell(TSpellGlobalSettings* global, TPreviewableSpellSettings* settings,
                                        TKZEntity* spellTarget) {
  if (!settings) return -1;
  // A refused start (no spell of the settings' kind) changes nothing.
  TERef made;
  // Made into a local reference, so that a failure leaves the slot and the priming effect
  // untouched.
  settings->CreateSpell(made);
  auto* created = made.As<TPlayerSpell>();
  if (!created) return -1;
  // Filling the slot drops a former spell without its Interrupt or Stop. A caller that may find
  // one running has to call StopSpell first, as StartHalo and TryMinionSpell do.
  spell = created;
  TCharacterE* avatar = GetAvatar();
  if (avatar && library) avatar->multimedia.Stop(&library->magicMultimedia, 0);
  created->settings = settings;
  created->globalSettings = global;
  created->manager = this;
  // The spell's fields are all set before Start, which reads them. A null spellTarget means the
  // manager's current target, so a possession found by a scan has to pass its obelisk explicitly.
  created->target = spellTarget ? spellTarget : GetTarget();
  if (created->Start() < 0) {
    // Going through StopSpell lets the spell undo whatever its Start had already done before
    // refusing.
    StopSpell();
    return -1;
  }
  return 0;
}

void TPlayerSpellManager::StopSpell() {
  // The slot is emptied first: whatever the stop sets off (a Cancel from a
  // behaviour the avatar starts meanwhile) finds no spell to stop again.
  TERef held = spell;
  auto* running = held.As<TPlayerSpell>();
  if (!running) return;
  // From here only held keeps the spell alive, and it must do so until Stop has returned.
  spell.ReleaseRef();
  running->Interrupt();
  FadeSpellTrack();
  running->Stop();
  if (keyFrameSpell.Get() == running) keyFrameSpell.ReleaseRef();
}

int32_t TPlayerSpellManager::Cancel() {
  Note("Cancel");
  // A running spell stops whatever the button does; without one a held
  // button's priming ends.
  if (spell.Get())
    StopSpell();
  else if (holdTimer > 0)
    EndPriming();
  // With the timer at -1 a button that is still held does nothing more; only a new press starts
  // the timer again.
  holdTimer = -1;
  return -1;
}

int32_t TPlayerSpellManager::StartWhip() {
  TSpellGlobalSettings* global = nullptr;
  TPreviewableSpellSettings* settings = nullptr;
  // The tap state is required, so a release after the threshold fails here and ReleaseButton ends
  // the priming instead.
  if (!SelectWhipSettings(&global, &settings) || GetChargeState() != kChargeTapped) return -1;
  return StartSpell(global, settings, nullptr);
}

int32_t TPlayerSpellManager::TryPossession() {
  if (IsPossessing() || !library) return -1;
  // An aimed obelisk settles the matter: if it refuses, no other is tried. Without one, the scan's
  // entries are tried in order until an obelisk accepts.
  if (IsObelisk(GetTarget())) return StartSpell(nullptr, &library->possession, GetTarget());
  TSpellTargetScan scan;
  const int32_t setup = scan.Setup(GetAvatar(), library);
  if (setup < 0) return setup;
  if (scan.Scan() < 0) return -1;
  for (int32_t i = 0; i < scan.Count(); ++i) {
    auto* entity = scan.EntryAt(i).entity.As<TKZEntity>();
    if (IsObelisk(entity) && StartSpell(nullptr, &library->possession, entity) >= 0) return 0;
  }
  return -1;
}

// ---- The button ---------------------------------------------------------------------------------

void TPlayerSpellManager::PressButton() {
  Note("Press");
  // The running spell hears the press first and may end itself in answer. Only if the slot is then
  // empty does the press begin something new.
  if (TPlayerSpell* running = GetSpell()) running->OnButtonPress();
  if (spell.Get()) return;
  // Starts at 1 because 0 reads as idle: a release before the next tick must still count as a tap.
  if (TryPossession() < 0) holdTimer = 1;
}

void TPlayerSpellManager::ReleaseButton() {
  Note("Release");
  if (holdTimer <= 0) return;
  // Letting go during a possession only forgets the press; ending it takes a hold longer than the
  // cancel time.
  if (IsPossessing()) {
    holdTimer = -1;
    return;
  }
  if (TPlayerSpell* running = GetSpell()) {
    running->OnButtonRelease();
    holdTimer = -1;
    return;
  }
  // StartWhip reads holdTimer through GetChargeState, so the timer may be cleared only afterwards.
  if (StartWhip() < 0) EndPriming();
  holdTimer = -1;
}

// True does not promise that a minion spell began: it is also returned when the button is held but
// no level is available, or when another spell keeps running.
bool TPlayerSpellManager::TryMinionSpell() {
  TPlayerSpell* running = GetSpell();
  if (running && running->GetSpellType() == kMinionSpellType) return true;
  if (holdTimer >= 0) {
    const int32_t type = running ? running->GetSpellType() : 0;
    if ((type == 0 || type == kTargetSpellType) && !IsPossessing() && library)
      if (TPlayerSpellSettings* settings = SelectSpellSettings(TPlayerSpellSettingsLibrary::kMinionSpell)) {
        StopSpell();
        StartSpell(&library->minionGlobal, settings, nullptr);
      }
    return true;
  }
  return spell.Get() != nullptr;
}

bool TPlayerSpellManager::CanStartHalo() const {
  if (IsPossessing() || GetSpellLevel(TPlayerSpellSettingsLibrary::kHaloSpell) <= 0) return false;
  if (const TPlayerSpell* running = GetSpell()) {
    const int32_t type = running->GetSpellType();
    if (type != 0 && type != kTargetSpellType) return false;
  }
  // A halo needs the button still held; a press already released or cancelled has no positive
  // timer.
  return holdTimer > 0;
}

int32_t TPlayerSpellManager::StartHalo() {
  Note("StartHalo");
  if (!CanStartHalo() || !library) return -1;
  TPlayerSpellSettings* settings = SelectSpellSettings(TPlayerSpellSettingsLibrary::kHaloSpell);
  if (!settings) return -1;
  // Reached only once the halo's settings are known, so a refusal above leaves the running spell
  // alone.
  StopSpell();
  return StartSpell(&library->haloGlobal, settings, nullptr);
}

void TPlayerSpellManager::AimSelect(bool second) {
  Note(second ? "AimSelect2" : "AimSelect");
  // Staged spells share their class id with the base: asked by type.
  if (auto* staged = dynamic_cast<TPlayerStagedSpell*>(GetSpell())) staged->CycleMinion(second ? 1 : 0);
}

// ---- The tick -------------------------------------------------------------------------------------

void TPlayerSpellManager::SyncTarget() {
  TKZEntity* aimed = nullptr;
  if (control && control->focusLocked) {
    TEObject* object = control->focusTarget.Get();
    if (object && object->IsKindOf(TKZEntity::kClassId)) aimed = static_cast<TKZEntity*>(object);
  }
  // The spell is told only of changes, and a lost or unlocked focus is one: it then receives null.
  if (aimed == target.Get()) return;
  target = aimed;
  if (TPlayerSpell* running = GetSpell()) running->SetTarget(aimed);
}

void TPlayerSpellManager::AcquireTarget() {
  TCharacterE* avatar = GetAvatar();
  TPlayerSpellSettings* found = SelectSpellSettings(TPlayerSpellSettingsLibrary::kTargetSpell);
  auto* settings = found && found->IsKindOf(TTargetSpellSettings::kClassId) ? static_cast<TTargetSpellSettings*>(found)
                                                                          : nullptr;
  TSpellTargetScan scan;
  // The scan is set up before the aimed target is judged, because IsInsidePyramid depends on it.
  // Without target spell settings it stays unset, and only an aimed obelisk can start anything.
  if (settings && scan.Setup(avatar, library) < 0) return;
  if (TKZEntity* aimed = GetTarget()) {
    if (IsObelisk(aimed))
      StartSpell(nullptr, &library->possession, aimed);
    else if (settings && TSpellTargetScan::IsValidSpellTarget(aimed, settings, avatar) && scan.IsInsidePyramid(aimed))
      StartSpell(&library->targetGlobal, settings, nullptr);
    // A locked target rules out the scan even when it cannot be cast at, so no spell jumps to a
    // bystander.
    return;
  }
  if (!settings || scan.Scan() < 0) return;
  for (int32_t i = 0; i < scan.Count(); ++i) {
    auto* entity = scan.EntryAt(i).entity.As<TKZEntity>();
    if (!entity || entity == avatar) continue;
    int32_t started = -1;
    if (entity->IsKindOf(TLocalEntity::kClassId) && static_cast<TLocalEntity*>(entity)->GetOwnLifeTracker() &&
        TSpellTargetScan::IsValidSpellTarget(entity, settings, avatar))
      started = StartSpell(&library->targetGlobal, settings, nullptr);
    else if (IsObelisk(entity))
      started = StartSpell(nullptr, &library->possession, entity);
    // A refused start moves on to the next entry, for instance past an obelisk that is not in its
    // full state.
    if (started >= 0) return;
  }
}

void TPlayerSpellManager::PrimeMagic() {
  TCharacterE* avatar = GetAvatar();
  if (!avatar || !library || IsPossessing() || AvatarIsKid()) return;
  // While the looping animation plays, later ticks only drive the effect; the loop and the
  // multimedia are started together when it is not playing.
  if (!IsSpellAnimationPlaying()) {
    PlaySpellAnimation(&library->magicSustainAnimation, true, true, -1);
    avatar->multimedia.Start(&library->magicMultimedia, avatar, 0);
  }
  avatar->multimedia.DriveByTime(&library->magicMultimedia);
}

void TPlayerSpellManager::Update(int64_t now, int64_t elapsed) {
  Note("Update");
  TCharacterE* avatar = GetAvatar();
  if (!control || !avatar) return;
  // The avatar's default behaviour runs whenever nothing else does: only
  // another behaviour (a possession aside) ends the spell.
  TCBehavior* behaviour = avatar->behaviorManager.GetRunning();
  const bool other = behaviour && !behaviour->IsKindOf(TPossessB::kClassId) &&
                     !behaviour->IsKindOf(TDefaultBehavior::kClassId);
  // Checked before the timer moves, so a dead or otherwise occupied avatar neither pays mana nor
  // starts a spell in this tick.
  if (other || avatar->IsDead()) {
    if (IsBusy()) Cancel();
    return;
  }
  // Comes before AcquireTarget, which relies on this tick's focus.
  SyncTarget();
  const int64_t step = elapsed > 0 ? elapsed : 0;
  if (holdTimer >= 0) {
    holdTimer = holdTimer > INT64_MAX - step ? INT64_MAX : holdTimer + step;
    if (IsPossessing()) {
      const int64_t cancelTime = library ? SpellSecondsToMicroseconds(library->possession.cancelTime) : 0;
      // With the default cancel time of one second, the possession ends on the first tick that
      // takes the timer beyond 1000000.
      if (holdTimer > cancelTime) {
        control->EndPossession();
        holdTimer = -1;
      }
      return;
    }
    const int64_t threshold = library ? SpellSecondsToMicroseconds(library->holdTimeThreshold) : 0;
    if (holdTimer > threshold && !spell.Get()) {
      if (GetSpellLevel(0) <= 0 && GetSpellLevel(1) <= 0 && GetSpellLevel(2) <= 0) {
        // With none of the three staged spells available, holding on has no use. Setting the timer
        // back to exactly the threshold makes ReleaseButton see a tap, so the whip is cast without
        // waiting for the real release.
        holdTimer = threshold;
        ReleaseButton();
        return;
      }
      const float seconds = static_cast<float>(step) / 1000000.0f;
      // The cost is per second: at the default 5, a tick of 20000 microseconds takes 0.1 mana.
      // Running out cancels the hold.
      if (SpendMana((library ? library->noTargetManaCost : 0.0f) * seconds) < 0) {
        Cancel();
      } else if (!spell.Get()) {
        AcquireTarget();
        if (!spell.Get()) PrimeMagic();
      }
    }
  }
  // The slot is read again, so a spell started above gets its first update in the same tick.
  if (TPlayerSpell* running = GetSpell()) {
    if (!running->Update(now, elapsed)) StopSpell();
  }
}
