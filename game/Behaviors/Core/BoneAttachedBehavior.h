// The bone-attached behaviour: a character held fixed at an attach point of
// another entity (a creature's mouth or hand) until it is released. The
// holder reserves the point through the character's child attach tracker,
// makes the behaviour with that request key and queues it on the held
// character; its start attaches the character at the point, its stop (or
// the holder's death, or the character's) lets go.
//
// The consumed behaviour is the victim's side of being eaten.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"

class TAttachTrackerChildE;
class TAttachTrackerParentE;
class TCActionR;
class TKZEntity;
struct TAttachDetachInfo;

class TBoneAttachedB : public TCBehavior {
  TE_CLASS_INFO(TBoneAttachedB, TCBehavior, 0x464083)

 public:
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
  bool AllowsStumbleInterrupt() override { return false; }

  // A minion's task hold raised (given back when the start fails); the
  // character's action interrupted; the reserved request looked up (none:
  // the key forgotten, -1); a current attachment elsewhere left; the
  // character attached at the reserved point, held (0x10000) and its
  // hanging animation queued. 0.
  int32_t Start(TCharacterE* owner) override;
  // Lets go unless done; a held request released; a minion's task hold
  // given back once.
  void Stop() override;
  // A thrown character (next behaviour a TThrownB) lets go at once.
  void RequestStop(TCBehavior* next) override;
  // Lets go when the holder is gone or has no life left, or the character
  // is dead.
  void Update(int64_t now, int64_t elapsed) override;
  // Taken out of the queue for any reason but starting (reason not 0) while
  // a key is held: the reserved point is given back.
  void OnDequeued(int32_t reason) override;
  // Once: the hold flag cleared, the attach request released, finished.
  virtual void Detach();
  // A character with life above 0, targetable and carrying nobody.
  virtual bool CanBeAttached(TKZEntity* entity);
  bool IsFinished() const { return (flags & kFlagFinished) != 0; }

  int32_t attachKey = -1;  // the child tracker's request key, -1 none
  int32_t holdMode = 0;    // what the holders set (20) for the held movement
  TCActionR* holdAnimation = nullptr;  // not counted; the character resource keeps it
  THoldAnimationParams holdAnimationParams;
  uint8_t stopRequested = 0;
  uint8_t detached = 0;
  uint8_t taskHoldAdded = 0;  // a minion's task hold to give back

 protected:
  TKZEntity* Holder() const;
  void GiveBackTaskHold();
};

// The victim's side of being eaten: held at the consumer's mouth for the
// consume time, then killed unless protected (state flag 0x100000).
class TConsumedB : public TBoneAttachedB {
  TE_CLASS_INFO(TConsumedB, TBoneAttachedB, 0x464084)

 public:
  static constexpr uint32_t kStateTargetable = 0x200000;

  // The hold; untargetable, silenced, the end of the consume armed, and a
  // line on the "Damage" channel.
  int32_t Start(TCharacterE* owner) override;
  // The hold's update, then released at the consume end.
  void Update(int64_t now, int64_t elapsed) override;
  // The request released first, then the hold's.
  void RequestStop(TCBehavior* next) override;
  // Released once, then the victim killed unless protected.
  void Detach() override;
  // Targetable again, then the hold's stop.
  void Stop() override;
  // The hold's test and a liftable kind.
  bool CanBeAttached(TKZEntity* entity) override;

  float consumeDuration = 0.0f;  // seconds
  int64_t consumeEnd = 0;        // world time, microseconds
};

// The victim's side of being impaled on a charger's horn: held off the
// ground until released; shaken off, it is put down on the nearest walkable
// node and knocked back away from the charger's front.
class TImpaleAttachedB : public TBoneAttachedB {
  TE_CLASS_INFO(TImpaleAttachedB, TBoneAttachedB, 0x464095)

 public:
  static constexpr uint32_t kStateOnGround = 0x200000;
  static constexpr float kDropRadius = 10.0f;

  // The hold, then off the ground: the ground flag cleared, the detach
  // callback registered, off its node.
  int32_t Start(TCharacterE* owner) override;
  // On the ground again: the flag set, the callback removed, dropped, then
  // the hold's stop.
  void Stop() override;
  // The hold's test and a liftable kind that is not held yet.
  bool CanBeAttached(TKZEntity* entity) override;
  // Once: the nearest walkable node within 10 m, moved onto and snapped.
  void DropImpaled();
  // Shaken off (notice 1): dropped, then knocked back at the holder's facing
  // turned by pi plus a draw within a quarter of pi either way.
  static void OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                         const TAttachDetachInfo* info, void* data);

  int32_t boneSlot = 20;
  float damageFraction = 1.0f;      // the knock-back's damage factor
  float knockBackDistance = 20.0f;  // the knock-back's distance
  uint8_t dropped = 1;
};

// The consume skill's consumed behaviour (installed at start-up): made,
// accepted by CanBeAttached and bound to the victim with the key, hold mode
// and consume time.
bool MakeConsumedHold(TCharacterE* victim, int32_t key, int32_t holdMode, float consumeSeconds, TERef& out);
