// Ships as far as the world steps them and their crews follow them: each
// tick's update with the step in seconds; the movement, thrust and oar
// values the crew actions read; the counted references to the drummer,
// steerer and lookout actions that those actions set and clear.
#pragma once
#include <cstdint>

#include "game/Machines/Machine.h"

class TShipOE : public TMachineOE {
  TE_CLASS_INFO(TShipOE, TMachineOE, 0x46BC8D)

 public:
  TShipOE() = default;

  // The ship decides whether a crew member may leave (while it sails its
  // rowers may be kept).
  bool MayReleaseCrew() override { return crewReleaseAllowed != 0; }
  uint8_t crewReleaseAllowed = 1;

  // The ship's step; here it only keeps the time it was given.
  virtual void UpdateShip(float seconds) {
    ++updates;
    lastStep = seconds;
  }

  int32_t updates = 0;
  float lastStep = 0.0f;
  // Its velocity's horizontal components (what ship damage dealers read).
  int32_t GetHorizontalVelocity(TEVector2* out) override {
    if (out) *out = {velocity.x, velocity.z};
    return 0;
  }
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};  // m/s
  float turnRate = 0.0f;                     // rad/s, signed (positive turns left)
  // A push from the point (x, z) by a ship pusher: the force at the hull's
  // distance from the point (full up to the minimum range, none from the
  // maximum), added to the velocity away from the point. The hull is the
  // ship's position until ships carry their hull segment, so no push turns
  // the ship yet.
  void ApplyPush(float x, float z, float minRange, float maxRange, float force);

  // ---- Crew ------------------------------------------------------------------
  // Movement states.
  static constexpr int32_t kMoveNone = 0;
  static constexpr int32_t kMoveInactive = 1;
  static constexpr int32_t kMoveForwards = 2;
  static constexpr int32_t kMoveBackwards = 3;
  static constexpr int32_t kMoveTurnLeft = 4;
  static constexpr int32_t kMoveTurnRight = 5;

  // What the crew does when the Vorthane strikes the drummer at a boost:
  // the steerer's strike, then the drummer's reaction. The actions install
  // it; the ship does not know their classes.
  using CrewStrikeFn = void (*)(TEObject* steerer, TEObject* drummer);
  static void SetCrewStrike(CrewStrikeFn strike);

  // Sets the boost flag; with both a steerer and a drummer registered the
  // steerer strikes the drummer.
  void StartBoost();

  int32_t movementState = kMoveNone;
  float oarAnimationSpeed = 1.0f;
  float thrust = 0.0f;   // -1 to 1
  int32_t holdCount = 0;  // while above 0 the ship does not move
  uint8_t boost = 0;
  TERef drummer;  // the running drummer action; null when none
  TERef steerer;
  TERef lookout;
};

void RegisterShipClasses();
