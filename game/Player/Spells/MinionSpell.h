// The minion spell: the avatar grabs one of his own minions by magic, holds
// it on his hand and charges. Domination throws it as a missile that blasts
// where it lands, Destruction sacrifices it to heal the avatar; a release in
// stage one, a cast short of mana or an interruption puts it down unharmed.
// While the spell runs the player aims in first person and may switch to
// another minion (the aim select command).
//
// The held minion records the spell as its holder; a minion another spell
// holds is never grabbed. Minion kinds: 1 brown, 2 red, 4 green, 8 blue.
//
// Lock-step: the minion to grab comes from the player's member order and
// the command's direction only.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Entity/Values/Damage.h"
#include "game/Player/Spells/PlayerSpell.h"

class TMinionE;
class TMinionSpellSettings;
class TPlayerE;

// What a thrown minion carries into its missile effect: the hit's kind
// fields, its scales, the damage of the minion's kind, the blast radius and
// the speed factor of the send.
struct TMinionMissileRecord {
  int32_t source = 0;
  int32_t flags = 0;
  int32_t damageKind = 3;
  float scale = 1.0f;
  float knockbackScale = 1.0f;
  int32_t hits = 0;
  TDamageValues damage;
  float blastRadius = 5.0f;
  float speedFactor = 1.0f;
};

class TMinionSpell : public TPlayerStagedSpell, public TMinionSpellHook {
  TE_CLASS_INFO(TMinionSpell, TPlayerStagedSpell, 0x46bcce)

 public:
  static constexpr int32_t kSpellType = 5;
  static constexpr int32_t kMinionMoveKind = 17;
  // The avatar's attach point kind for the hand, and the hold's mode.
  static constexpr int32_t kHandAttachPoint = 7;
  static constexpr int32_t kHoldMode = 6;
  static constexpr float kGrabRange = 8.0f;
  static constexpr float kPutDownDistance = 1.0f;

  TMinionSpell() = default;

  // The staged start, then the last eligible minion of the player's list
  // grabbed, the charge begun and the first-person aim entered. -1 with no
  // minion to grab or a failed grab (nothing spent).
  int32_t Start() override;
  // The aim ended (its aimed-minion display cleared), a held minion let go,
  // then the staged stop.
  void Stop() override;
  // A held minion that died or left the world ends the charge, then the
  // stage machine.
  bool Update(int64_t now, int64_t elapsed) override;
  // A cast (stage 6 or 7) lets its minion go first.
  void Interrupt() override;
  int32_t GetSpellType() const override { return kSpellType; }
  void GetTargets(std::vector<TKZEntity*>* out) const override;
  int32_t GetMoveKind() const override { return kMinionMoveKind; }
  // The sacrifice: the avatar healed and given mana by the minion's kind,
  // the kind's effects on the avatar; the minion let go and killed.
  void OnDestructionFired() override;
  // The throw: the minion let go, the missile effect and the level's
  // Domination effects on it, sent off towards the aim.
  void OnDominationFired() override;
  // The staged end, then the minion put down.
  void EndCharge() override;
  // In stages 3 to 5: the next eligible minion that way replaces the held
  // one and the charge begins again; none other keeps everything. True.
  bool CycleMinion(int32_t direction) override;

  int32_t GetMinionSpellKind() const override { return GetSpellType(); }

  // The player's next minion to grab from the current one's place in its
  // member list (without it: from the first entry forward, the last
  // backward), with wrap-around: a free minion that is not the current one,
  // of a selected and unlocked kind, passing the mount selection, not being
  // sent, held by no spell, within 8 m of the controlled character. Null
  // when there is none.
  static TMinionE* PickMinionToGrab(TPlayerE& player, TMinionE* current, bool forward);

  // 0 with the minion held on the avatar's hand; -1 (the minion as it was)
  // when another spell holds it, its dismount fails, the hand is taken or
  // the hold would not start.
  int32_t GrabMinion(TMinionE* minion);
  // The held minion (if any) let go once: its holder record cleared, the
  // hold ended, put down 1 m ahead of the avatar where the grid allows,
  // else on the avatar's own place (a dead one, or one out of the world,
  // stays where it is).
  void ReleaseGrabbed();
  TMinionE* GetGrabbed() const;

  TERef grabbedMinion;  // TMinionE
  TERef hold;           // TBoneAttachedB on the minion
  uint8_t aiming = 0;
  TMinionMissileRecord missile;  // filled at each throw

 private:
  const TMinionSpellSettings* MinionSettings() const;
  // The aimed-minion display shows the minion (null: none).
  void ShowAimed(TMinionE* minion);
  void PutDown(TMinionE* minion);
};
