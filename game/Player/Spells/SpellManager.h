// The player's spell manager: the part of the player's control that turns
// the spell button into spells. It holds at most one running spell, picks
// which spell starts with which settings on which target, and owns what all
// spells share: the hold timer of the button, the avatar's spell animation
// track with its key-frame callback, and the priming of magic (its
// animation, multimedia and mana drain) while the button is held and no
// spell runs.
//
// Lock-step: the hold timer counts the ticks' elapsed time only; scans run
// in the scanner's order.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "base/Object/EObject.h"

class TCharacterE;
class TKZAnimationLink;
class TKZEntity;
class TPlayerControl;
class TPlayerSpell;
class TPlayerSpellSettings;
class TPlayerSpellSettingsLibrary;
class TPreviewableSpellSettings;
class TRECall;
class TSpellGlobalSettings;

class TPlayerSpellManager : public TEObject {
  TE_CLASS_INFO(TPlayerSpellManager, TEObject, 0x46bcbb)

 public:
  static constexpr int32_t kSpellTrack = 4;
  static constexpr int64_t kTrackFade = 200000;
  // The charge states without a running spell.
  static constexpr int32_t kChargeIdle = 0;
  static constexpr int32_t kChargeTapped = 1;
  static constexpr int32_t kChargePriming = 2;

  TPlayerSpellManager() = default;
  TPlayerSpellManager(const TPlayerSpellManager&) = delete;
  TPlayerSpellManager& operator=(const TPlayerSpellManager&) = delete;
  // Releases the target and the spell without stopping it; the key-frame
  // callback ends.
  ~TPlayerSpellManager() override;

  // The control and the system pack's library (a library of another class
  // counts as none); null, null unbinds after stopping the spell.
  void Bind(TPlayerControl* control, TEObject* library);
  // The world goes: the spell stops, target and button state are dropped.
  void Reset();

  // ---- The button --------------------------------------------------------------
  // The spell button pressed and released (the skill and skill-cancel
  // commands); not TEObject's Release, which they must not hide.
  void PressButton();
  void ReleaseButton();
  void Update(int64_t now, int64_t elapsed);
  bool TryMinionSpell();
  int32_t StartHalo();
  bool CanStartHalo() const;
  void StopSpell();
  int32_t Cancel();
  bool IsBusy() const { return holdTimer >= 0 || spell.Get(); }
  int32_t GetChargeState() const;
  void GetTargets(std::vector<TKZEntity*>* out) const;
  // 1 below the neutral band, 0 above it, 2 within (the avatar's corruption
  // as a percentage).
  int32_t GetTyrannyClass() const;
  // The aim select command while aiming: a running staged spell cycles its
  // minion, forward for the command's value 2.
  void AimSelect(bool second);

  // ---- For the spells ------------------------------------------------------------
  int32_t TryPossession();
  int32_t StartWhip();
  int32_t StartSpell(TSpellGlobalSettings* global, TPreviewableSpellSettings* settings, TKZEntity* target);
  // The link's animation on the spell track (upper body with the mask, looped
  // or once); with a key-frame time of 0 or more the running spell's
  // OnKeyFrame is called there. 0 without an animation (nothing played).
  int32_t PlaySpellAnimation(TKZAnimationLink* link, bool maskUpperBody, bool loop, int64_t keyFrameTime);
  void FadeSpellTrack();
  bool IsSpellAnimationPlaying() const;
  // The avatar spends the cost; short of it, all its mana goes and -1.
  int32_t SpendMana(float cost);
  // The whip's level settings and global settings by the player's level and
  // avatar kind; false when there are none.
  bool SelectWhipSettings(TSpellGlobalSettings** global, TPreviewableSpellSettings** settings) const;
  // The level settings of a staged spell kind (the library's archive kinds)
  // for the player's level of it and the tyranny class; null for a level
  // outside 1-5 or an archive that does not hold them.
  TPlayerSpellSettings* SelectSpellSettings(int32_t kind) const;
  // The player's level of the staged spell kind (0 without a player).
  int32_t GetSpellLevel(int32_t kind) const;

  TCharacterE* GetAvatar() const;
  TPlayerControl* GetControl() const { return control; }
  const TPlayerSpellSettingsLibrary* GetLibrary() const { return library; }
  TKZEntity* GetTarget() const;
  TPlayerSpell* GetSpell() const;
  // The running spell's move kind, 15 without one.
  int32_t GetMoveKind() const;
  // Whether the control possesses something.
  bool IsPossessing() const;
  // The key-frame callback's target.
  static void OnKeyFrameCall(intptr_t manager, intptr_t);

  // How often the control called the named operation.
  int32_t Calls(const char* name) const;

  TPlayerControl* control = nullptr;            // not counted
  TPlayerSpellSettingsLibrary* library = nullptr;  // not counted
  int64_t holdTimer = -1;
  TERef spell;   // TPlayerSpell
  TERef target;  // TKZEntity
  int32_t animationTrack = kSpellTrack;
  TERef keyFrameCall;   // TRECall of the track, bound to keyFrameSpell
  TERef keyFrameSpell;  // TPlayerSpell

 private:
  void SyncTarget();
  void AcquireTarget();
  void PrimeMagic();
  void EndPriming();
  bool AvatarIsKid() const;
  void Note(const char* name);
  std::vector<std::pair<const char*, int32_t>> calls_;
};
