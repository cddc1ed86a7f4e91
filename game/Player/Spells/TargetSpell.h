// The target spell: the held magic of the spell button. While the button
// stays down the avatar pours magic into up to "Max Targets" targets in
// front of him. Objects are simply damaged; characters are subdued (their
// target state 2), worn down (3) to a threshold of hit points, captured (4:
// invulnerable for "Stage Three Duration") and then killed by the avatar.
// The staged base serves only the charge animation, the display (stage,
// elapsed, stage length), the perception and the cast-at deformation; the
// spell's own progress drives them.
//
// Lock-step: the targets keep their insertion order; the scan adds them in
// the scanner's (or its ranking's) order.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Player/Spells/PlayerSpell.h"

class TTargetSpellGlobalSettings;
class TTargetSpellSettings;

class TTargetSpell : public TPlayerStagedSpell {
  TE_CLASS_INFO(TTargetSpell, TPlayerStagedSpell, 0x46bccc)

 public:
  // Record stages.
  static constexpr int32_t kTargetObject = 1;
  static constexpr int32_t kTargetSubdued = 2;
  static constexpr int32_t kTargetWornDown = 3;
  static constexpr int32_t kTargetCaptured = 4;
  // The events a target gets from the avatar when it is taken and let go.
  static constexpr int32_t kEventTargeted = 75;
  static constexpr int32_t kEventReleased = 76;

  struct Target {
    TERef entity;  // TKZEntity
    int32_t stage = kTargetObject;
    int64_t timer = 0;    // microseconds of the capture left
    TERef subdue;         // TCSubdueDE put on a character, or none
    uint8_t captured = 0; // this record holds one of the tracker's protection count
  };

  TTargetSpell() = default;
  // A spell released without its Stop still gives back what its records hold.
  ~TTargetSpell() override;

  int32_t Start() override;
  void Stop() override;
  bool Update(int64_t now, int64_t elapsed) override;
  void OnButtonRelease() override;
  void SetTarget(TKZEntity* entity) override;
  int32_t GetSpellType() const override { return 3; }
  void GetTargets(std::vector<TKZEntity*>* out) const override;

  void AddTarget(TKZEntity* entity);
  // Lets the record at the index go (its protection, subdue effect and
  // target state) and erases it.
  void RemoveTarget(size_t index);
  // Dead, out of the world, or beyond "Disconnect Range" of the avatar.
  void DropInvalidTargets();
  // Only without an aimed target: fills the free slots from a scan.
  void AcquireTargets();
  // One tick's work on every record, then the display.
  void ApplyTargets(int64_t elapsed);

  std::vector<Target> targets;
  uint8_t ended = 0;
  // Counts down while the destruction animation of a capture plays;
  // negative while none plays (0 at the start, negative after one tick).
  int64_t castCountdown = 0;

 private:
  const TTargetSpellSettings* TargetSettings() const;
  const TTargetSpellGlobalSettings* TargetGlobal() const;
  int64_t CaptureLength() const;
  void ReleaseRecord(Target& record, bool tell);
  void ShowProgress(int32_t highest, float progress);
};

// Registers the target and halo spells' classes.
void RegisterStagedSpellObjectClasses();
