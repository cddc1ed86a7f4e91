// Turn actions: a character turning on the spot toward a direction, either
// at its turn speed (the old-style turn) or along a turn resource's left or
// right animation between its start and end moments (the special turn).
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"

class TCTurnOldAR;

// What the character's turn starter fills: a point, or a direction (x, z;
// unset when either is +infinity), the factor of the character resource's
// turn speed, and the turn resource (null: an old-style turn).
struct TCTurnRequest {
  TEVector3 point = {0.0f, 0.0f, 0.0f};
  float directionX = __builtin_huge_valf();
  float directionZ = __builtin_huge_valf();
  float speedFactor = 1.0f;
  TCTurnOldAR* turnResource = nullptr;  // not counted
};
void InitTurnRequest(TCTurnRequest* request);
// The turn request of the character's turn record (kActionRequestTurn): the
// point its world direction away from the character, its plane direction
// and speed factor; no turn resource. False for another kind of request.
bool TurnRequestFromStart(const TCActionRequest& request, TCTurnRequest* out, TCharacterE** character);

// A moving character stops first; then it turns toward the direction (its
// walk plane's frame) at the factor times its resource's "Turn Speed
// (rad/sec)", keeping the direction as its turn direction (the motion's
// final facing) until it faces it.
void TurnTowardDirection(TCharacterE* character, float x, float z, float factor);
// One step of that turn over the elapsed time; the turn direction is
// cleared once the character faces it.
void StepTurn(TCharacterE* character, int64_t elapsed);
// Whether the character still has a turn direction.
bool HasTurnDirection(const TCharacterE* character);

class TCTurnOldAE : public TCActionE {
  TE_CLASS_INFO(TCTurnOldAE, TCActionE, 0x464410)

 public:
  // The request copied; without a direction the horizontal offset to the
  // point in the walk plane's frame, normalised: -1 when it is zero.
  int32_t Setup(const TCTurnRequest& request, TCharacterE* value);
  // The character's turn record set up as a turn request.
  int32_t FillRequest(const TCActionRequest& request) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  TCTurnRequest request;
};

class TCSpecialTurnAE : public TCCustomAE {
  TE_CLASS_INFO(TCSpecialTurnAE, TCCustomAE, 0x46445c)

 public:
  // As the old-style turn's; a zero direction stays zero. 0.
  int32_t Setup(const TCTurnRequest& request, TCharacterE* value);
  int32_t FillRequest(const TCActionRequest& request) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // "Animation Left" when the directed angle from the target direction to
  // the facing is above pi, else "Animation Right".
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // The facing between the moments: the start facing turned toward the
  // target by the fraction of the way.
  void TurnStep(const int64_t* now);

  TCTurnRequest request;
  float startFacingX = 0.0f;
  float startFacingZ = 0.0f;
};

// The running action of a turn resource: it never starts.
class TCTurnAE : public TCCustomAE {
  TE_CLASS_INFO(TCTurnAE, TCCustomAE, 0x4644b6)

 public:
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  int32_t Start(const int64_t* now) override {
    TCActionE::Start(now);
    return -1;
  }
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  TCTurnRequest request;
};

// The character's turn starter: a special turn when the request names a
// turn resource, else an old-style turn, set up and queued with priority 1
// and flags 0x09. The sequence number, or -1.
int32_t QueueTurnAction(TCharacterE* character, const TCTurnRequest& request);
