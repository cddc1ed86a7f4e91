// The slide: while a character stands on an active forced-slide walk plane
// it slides down it with its slide action (the player's own character
// steers); when the slide runs out it takes a jump link ahead or lands with
// a plummet, and a landing that cannot start kills it. Its footprint is off
// while it slides.
//
// Simulation thread only; steering comes only from the player's client
// commands.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TCharacterE;
class TForcedSlideDWPCE;

// "Slide": no fields of its own; its "Actions" give the slide and the
// landing.
class TSlideBR : public TCBehaviorResource {
  TE_CLASS_INFO(TSlideBR, TCBehaviorResource, 0x46432f)

 public:
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Slide"; }
};

class TSlideB : public TCBehavior {
  TE_CLASS_INFO(TSlideB, TCBehavior, 0x464330)

 public:
  static constexpr int32_t kPriority = 87;
  static constexpr int32_t kDeathKindFall = 16;
  // The goal edge flag of a link a slide may jump.
  static constexpr uint32_t kJumpLinkFlag = 0x1000;
  enum : int32_t { kIdle = 0, kSliding = 1, kLeaving = 2 };

  // Not held by a carrier, on an active forced slide.
  bool IsApplicable() override;
  // The condition test, then the forced slide owning the plane of the
  // character's layer.
  bool CanStart() override;
  // Footprint off, the slide action on the plane; -1 when it cannot start.
  int32_t Start(TCharacterE* owner) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  // The footprint back on unless the character is out of the world or
  // leaving it.
  void Stop() override;
  // Finishes at once.
  void RequestStop(TCBehavior* next) override;
  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  TEString GetDebugStateName() override;
  // The player's steering (x, z, strength) for a directable slide; nothing
  // in any other state or action.
  void Steer(float x, float z, float strength);

  int32_t actionId = -1;
  TForcedSlideDWPCE* slidePlane = nullptr;  // not counted: the plane's owner keeps it
  int32_t slideState = kIdle;

 private:
  // The slide ran out: a jump link ahead, else a plummet landing.
  void LeaveSlide(const TEVector3& velocity);
};

// What the slide asks of the slide actions (they lie above the behaviours):
// installed with the action classes at start-up. Unset entries change
// nothing and answer zero.
struct TSlideActionCalls {
  // Passes steering to the action when it is a directable slide.
  void (*steer)(TEObject* action, float x, float z, float strength) = nullptr;
  // The slide action's velocity (m/s, world) as it ended.
  TEVector3 (*velocity)(TEObject* action) = nullptr;
};
void SetSlideActionCalls(const TSlideActionCalls& calls);
const TSlideActionCalls& GetSlideActionCalls();

// The active forced slide owning the plane of the character's node layer;
// null off a walk plane or on an inactive slide.
TForcedSlideDWPCE* FindActiveSlideUnder(TCharacterE* character);
