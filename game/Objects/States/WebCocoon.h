// The web cocoon: a state object spawned around a webbed character. Its
// animation state machine has three states (0 wrap, 1 hold, 2 release),
// each with its duration; the release animation's length tells the
// character's behaviour when to start releasing so that the cocoon opens as
// the web lets go. Bound to its victim, the cocoon follows the victim's
// world transform every tick and, while the victim is in the web-cocooned
// behaviour, takes the victim's scale times the behaviour's modifier; out of
// that behaviour it keeps its last scale.
//
// Simulation thread only, except the image (render side).
#pragma once
#include <cstdint>

#include "game/Objects/Objects.h"

class TWebCocoonORPD : public TStateORPD {
  TE_CLASS_INFO(TWebCocoonORPD, TStateORPD, 0x463118)
};

class TWebCocoonOE : public TStateOE {
  TE_CLASS_INFO(TWebCocoonOE, TStateOE, 0x46311a)

 public:
  static constexpr int32_t kWrap = 0;
  static constexpr int32_t kHold = 1;
  static constexpr int32_t kRelease = 2;

  ~TWebCocoonOE() override;

  void CreateView(TERef& out) override;
  // A cocoon without a model is drawn as nothing but still holds its states.
  bool RequiresModel() override { return false; }
  // The cocoon's scale while it has held a victim; the object's own scale
  // before.
  float GetScale() override;
  // The state object's update, then FollowVictim.
  void Update(int64_t time, int64_t elapsed) override;
  // Lets the victim go, then the state object's deactivation.
  void Deactivate() override;

  // Puts the state machine into the state (0 to 2), entering that state of
  // the state object with its activation; any other value leaves it as it
  // was.
  void SetAnimState(int32_t state);
  // The current state's duration; 0 before any state.
  int64_t GetStateDuration() const;
  // The release animation's length (0 without a cocoon resource).
  int64_t GetReleaseAnimationLength() const;
  // Binds the cocoon (counted) to the victim with the scale modifier, or
  // unbinds it with none: the cocoon leaves the old victim's member list
  // and joins the new one's, then follows it at once (the web-cocooned
  // behaviour binds from its own start, so this first follow takes the
  // scale without asking). Nothing for the current victim.
  void SetVictim(TKZLocalEntity* newVictim, float scaleModifier);
  // Takes the victim's world transform; and its scale times the modifier
  // while it is in the web-cocooned behaviour (the view queued on a change).
  void FollowVictim(bool inBehavior);

  int32_t animState = -1;
  TERef victim;  // TKZLocalEntity
  float victimScaleModifier = 1.0f;
  float cocoonScale = 1.0f;
  uint8_t scaled = 0;  // cocoonScale has been set from a victim

 private:
  const TWebCocoonTimings* Timings() const;
};

class TWebCocoonOV : public TStateOV {
  TE_CLASS_INFO(TWebCocoonOV, TStateOV, 0x46311b)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  float cocoonScale = 1.0f;
  uint8_t scaled = 0;
};

class TWebCocoonOI : public TStateOI {
  TE_CLASS_INFO(TWebCocoonOI, TStateOI, 0x46311c)

 public:
  // The state image's entry; then the image joins its manager's images
  // updated every frame (once), as it follows a moving character.
  void EnterScene(TKZScene* scene) override;
  float GetScale() override { return scale; }
};

void RegisterWebCocoonClasses();
