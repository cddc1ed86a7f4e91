// The minion side of the forge: the forge gives this behaviour to each
// minion it consumes, for one of its smelter slots. The minion walks to the
// slot's marker, jumps into the smelter at the slot's jump point and leaves
// the world there; the forge counts the landings.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "kz/Grid/KZNodeManager.h"

class TForgeBE;

// The jump drawn for a plunge: six draws from the simulation's generator in
// a fixed order (height, style, two options, then x and z about the point).
struct TSmelterJump {
  float height = 1.5f;
  int32_t style = 0;
  uint8_t optionA = 0;
  uint8_t optionB = 0;
  TEVector3 target = {0.0f, 0.0f, 0.0f};
};
// From the six unit draws r[0..5] and the slot's jump point.
TSmelterJump SmelterJumpFromDraws(const float r[6], const TEVector3& jumpPoint);

class TPlungeInSmelterPB : public TPlayerTaskB {
  TE_CLASS_INFO(TPlungeInSmelterPB, TPlayerTaskB, 0x469015)

 public:
  enum State : int32_t {
    kWalking = 0,
    kWalkEndedEarly = 1,
    kJumping = 2,
    kJumpEndedEarly = 3,
    kFailed = 4,
    kLanded = 5,
  };
  static constexpr float kForgeRange = 30.0f;
  static constexpr int32_t kRetries = 3;

  // The forge within 30 m whose slot has a marker: a walk to it (0); -1
  // without one.
  int32_t Start(TCharacterE* owner) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;

  TForgeBE* GetForge() const;
  // A walk to the marker: the move's id, -1 when it cannot start.
  int32_t Walk();
  // The jump into the smelter: its id, -1 without the slot's jump point or
  // a jump.
  int32_t Jump();

  TERef forge;  // TForgeBE, held so that a forge leaving the world is seen
  TKZNode markerNode;
  TEVector3 markerPosition = {0.0f, 0.0f, 0.0f};
  int32_t retries = 0;
  int32_t state = kWalking;
  int32_t actionId = -1;
  int32_t slot = 0;
  uint8_t last = 0;
  TSmelterJump jump;  // the last one drawn

 private:
  // Out of the world (the minion held while it goes); the state set first.
  void Leave(int32_t newState);
};

void RegisterPlungeInSmelterClasses();
