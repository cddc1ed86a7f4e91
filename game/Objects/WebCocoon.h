// The web cocoon: a state object spawned around a webbed character. Its
// animation state machine has three states (0 wrap, 1 hold, 2 release),
// each with its duration; the release animation's length tells the
// character's behaviour when to start releasing so that the cocoon opens as
// the web lets go. Bound to its victim, the cocoon takes the victim's scale
// times the modifier it was bound with.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Objects/Objects.h"

class TWebCocoonOE : public TStateOE {
  TE_CLASS_INFO(TWebCocoonOE, TStateOE, 0x46311a)

 public:
  static constexpr int32_t kWrap = 0;
  static constexpr int32_t kHold = 1;
  static constexpr int32_t kRelease = 2;

  // A cocoon without a model is drawn as nothing but still holds its states.
  bool RequiresModel() override { return false; }
  // The victim's scale times the modifier while bound; the object's own
  // scale otherwise.
  float GetScale() override;

  // Puts the state machine into the state (0 to 2); any other value leaves
  // it as it was.
  void SetAnimState(int32_t state);
  // The current state's duration; 0 before any state.
  int64_t GetStateDuration() const;
  // The release animation's length (0 without a cocoon resource).
  int64_t GetReleaseAnimationLength() const;
  // Binds the cocoon (counted) to the victim with the scale modifier, or
  // unbinds it with none.
  void SetVictim(TKZLocalEntity* newVictim, float scaleModifier);

  int32_t animState = -1;
  TERef victim;  // TKZLocalEntity
  float victimScaleModifier = 1.0f;

 private:
  const TWebCocoonTimings* Timings() const;
};
