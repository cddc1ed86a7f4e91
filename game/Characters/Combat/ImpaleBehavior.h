// The behaviour of a character impaled on a charger: it hangs at a reserved
// attach point of the charger, off the ground, until it is released; a
// character shaken off is put back on the nearest walkable node.
//
// Simulation thread only. The hanging itself (the bone-attached behaviour
// it builds on) and the knock-back on landing come with the behaviours.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"

class TAttachTrackerParentE;
class TAttachTrackerChildE;
struct TAttachDetachInfo;

class TImpaleAttachedB : public TCBehavior {
  TE_CLASS_INFO(TImpaleAttachedB, TCBehavior, 0x464095)

 public:
  static constexpr uint32_t kStateOnGround = 0x200000;
  static constexpr float kPutDownRadius = 10.0f;

  // Whether the character may hang: alive, of the liftable kind, not
  // refusing attachments and not attached yet.
  bool CanAttach() const;
  // Off the ground: the ground flag cleared, the detach callback for the
  // attach point registered, the character off its node.
  void Start();
  // Back: the ground flag set, the callback removed, put down.
  void Stop();
  // Once: the nearest walkable node within 10 m, moved onto and snapped.
  void PutDown();
  // Reason 1 (shaken off) puts the character down.
  static void OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                         const TAttachDetachInfo* info, void* data);

  int32_t attachPoint = -1;
  int32_t boneSlot = 20;
  float damageFraction = 1.0f;
  float knockBackDistance = 20.0f;
  uint8_t putDown = 0;
};
