// The bone-attached behaviour: a character held fixed at an attach point of
// another entity (a creature's mouth or hand) until it is released. The
// holder reserves the point through the character's child attach tracker,
// makes the behaviour with that request key and queues it on the held
// character; its start attaches the character at the point, its stop (or
// the holder's death, or the character's) lets go.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"

class TCActionR;
class TKZEntity;

class TBoneAttachedB : public TCBehavior {
  TE_CLASS_INFO(TBoneAttachedB, TCBehavior, 0x464083)

 public:
  static constexpr uint8_t kFinished = 0x01;
  // While held the character is not targetable (its state flag 0x10000).
  static constexpr uint32_t kStateHeld = 0x10000;

  // What the hanging animation is queued with: no fixed duration (all
  // ones), looped, blended in at 0.5.
  struct THoldAnimationParams {
    int64_t duration = -1;
    int32_t looped = 1;
    int32_t reserved = 0;
    float blend = 0.5f;
    int32_t spare = 0;
  };

  int32_t GetIdlePriority() override { return 96; }
  int32_t GetRunningPriority() override { return 96; }
  // Runs only when forced on the character.
  bool IsApplicable() override { return false; }
  bool IsInterruptibleByReaction() override { return false; }

  // The character's action interrupted; the reserved request looked up (none:
  // the key forgotten, -1); a current attachment elsewhere left; the
  // character attached at the reserved point, held (0x10000) and its hanging
  // animation queued. 0.
  virtual int32_t Start();
  // Lets go unless done; a held request released.
  virtual void Stop();
  // A thrown character (next behaviour a TThrownB) lets go at once.
  virtual void RequestStop(TCBehavior* next);
  // Lets go when the holder is gone or has no life left, or the character
  // is dead.
  virtual void Update();
  // Taken out of the queue for any reason but starting (reason not 0) while
  // a key is held: the reserved point is given back.
  virtual void OnDequeued(int32_t reason);
  // Once: the hold flag cleared, the attach request released, finished.
  virtual void Detach();
  // A character with life above 0, targetable and carrying nobody.
  virtual bool CanBeAttached(TKZEntity* entity);
  bool IsFinished() const { return (flags & kFinished) != 0; }

  int32_t attachKey = -1;  // the child tracker's request key, -1 none
  int32_t holdMode = 0;    // what the holders set (20) for the held movement
  TCActionR* holdAnimation = nullptr;  // not counted; the character resource keeps it
  THoldAnimationParams holdAnimationParams;
  uint8_t stopRequested = 0;

 private:
  TKZEntity* Holder() const;
};
