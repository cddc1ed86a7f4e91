// The charge move and its two variants. A charge move runs a character at
// a target at high speed: an optional start-up animation, then a short
// track re-planned every update, turning toward the target at a limited
// rate and skimming along obstructions, and finally a slow-down after the
// target is passed or lost, or a collision when the way is blocked. The
// roll charge curls the character into a ball that rolls without slipping
// and comes to rest upright; the impale charge spears its target, carries
// it on a bone and later shakes off everything attached to it.
//
// Simulation thread only. The charge moves write to the debug channel
// "Charge".
#pragma once
#include <cstdint>
#include <vector>

#include "game/Actions/Movement/MoveActions.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "kz/World/KZHookUp.h"

class TEObjectList;

class TCChargeMoveAR : public TCMoveAR {
  TE_CLASS_INFO(TCChargeMoveAR, TCMoveAR, 0x464458)

 public:
  TCChargeMoveAR() = default;
  // The move resource's fields, then 30-48; floats and field 41 take their
  // defaults when absent.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Old Charge (Obsolete)"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  float chargeSpeed = 4.0f;                  // 30 "Speed (m/sec)"
  float chargeAcceleration = 1.0f;           // 31
  float maxTurnSpeed = 0.7853982f;           // 32 "Max Turn speed (rad/sec)"
  float bailOutAngle = 1.5707964f;           // 33
  TKZAnimationLink slowDownAnimation;        // 34
  float crushAngle = 0.78539f;               // 35
  TDamageValues chargeDamage;               // 36
  TDamageValues crushDamage;                // 37
  TKZAnimationLink collisionAnimation;       // 38
  TKZAnimationLink startupAnimation;         // 39
  float deacceleration = 1.0f;               // 40
  bool playSlowdownSticked = false;          // 41; absent from an archive: true
  float minimumChargeEndDistance = 5.0f;     // 42
  float maximumSkimmingAngle = 0.7853981f;   // 43
  TMultimediaR startupMultimedia;            // 44
  TMultimediaR chargeMultimedia;             // 45
  TMultimediaR slowDownMultimedia;           // 46
  TMultimediaR collisionMultimedia;          // 47
  float slowDownDistance = 3.0f;             // 48
};

class TCChargeMoveAE : public TCCustomMoveAE {
  TE_CLASS_INFO(TCChargeMoveAE, TCCustomMoveAE, 0x464457)

 public:
  enum State : int32_t {
    kInitial = 0,
    kStartup = 1,
    kCharging = 2,
    kSlowingDown = 3,
    kColliding = 4,
    kDone = 5,
    // The variants' states.
    kVariantA = 10,  // roll in / impaled
    kVariantB = 11,  // roll out / shaking off
    kVariantC = 12,  // shake (roll)
  };
  static constexpr int64_t kTrackFade = 200000;

  // The starter's record (CharacterStarters.h); other kinds are refused.
  int32_t FillRequest(const TCActionRequest& request) override;
  // The track-3 animation fades out; yes.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // The action start, the footsteps into slot 2, state 0, then the first
  // advance (the startup or the charge). 0.
  int32_t Start(const int64_t* now) override;
  // The action stop, the move-track display flag cleared, slot 0 emptied.
  void Stop(const int64_t* now) override;
  // Its states decide the end; the action's time limit does not.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void UpdateTime(const int64_t* now, const int64_t* elapsed) override;

  virtual void OnSteeringEnded();
  virtual void ResumeAdvance();
  virtual bool KeepsFacing() { return false; }
  virtual void EnterStartup();
  virtual void EnterCharge();
  virtual void EnterCollision();
  virtual void EnterSlowDown(const TEVector3& direction, float* outTime);
  virtual void AdvanceState();
  virtual bool IsDriving() { return state == kCharging; }
  virtual void OnTargetLost() { OnSteeringEnded(); }
  virtual float GetStartSpeedBonus() { return 0.0f; }
  virtual void OnBlocked(TEObjectList* blockers);

  TCChargeMoveAR* ChargeMove() const;
  // Fades the track-3 animation, stores the state, the resource's
  // "Multimedia" as the primary list.
  void SetState(int32_t value);
  // Once, timed: the state time becomes the play length.
  void PlayTimed(TKZAnimationLink* link);
  // Blended, untimed.
  void PlayUntimed(TKZAnimationLink* link);
  void ClearStateTime() { stateTotal = stateRemaining = 0; }
  // The target's position: its entity's, else its position, else its
  // node's; false for none.
  bool TargetPosition(TEVector3* out) const;
  // The character's movement direction on the ground plane (its facing
  // while it has none).
  TEVector3 MovementDirection() const;
  // False: the charge fails. Else the direction (x, z) and the speed.
  bool Steer(float seconds, TEVector2* direction, float* speed);
  // Plans and starts a charge track; false on failure, the blockers listed.
  bool DriveAlong(const TEVector2& direction, float speed, TEObjectList* blockers);

  int64_t stateTotal = 0;
  int64_t stateRemaining = 0;
  uint8_t shortTrack = 0;
  int32_t state = kInitial;
  TCLocation target;
  TCChargeMoveRequest request;
  uint8_t trackStarted = 0;
};

// The roll charge.
class TCRollChargeMoveAR : public TCChargeMoveAR {
  TE_CLASS_INFO(TCRollChargeMoveAR, TCChargeMoveAR, 0x46445e)

 public:
  // The charge move's fields, then 60-63 and the three links again as
  // 64-66 (the multimedia lists are not stored).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Roll charge"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink rollInAnimation;   // 60, 64
  TKZAnimationLink shakeAnimation;    // 61, 66
  TKZAnimationLink rollOutAnimation;  // 62, 65
  float shakeSpeed = 1.5707964f;      // 63 "Shake speed (rad/s)"
  TMultimediaR rollInMultimedia;
  TMultimediaR rollOutMultimedia;
  TMultimediaR shakeMultimedia;
};

// A roll's slow-down that ends upright: stopping time = speed over the
// deceleration; arc = the way to the end of the current turn from the roll
// angle (radians, 0 to 2 pi); turns = the whole turns nearest to what the
// deceleration covers beyond the arc (halves up, never below 0); length =
// arc + turns x the circumference (2 pi x radius).
struct TCRollStop {
  float time = 0.0f;
  float arc = 0.0f;
  float turns = 0.0f;
  float length = 0.0f;
};
TCRollStop PlanRollStop(float speed, float deceleration, float angle, float radius);
// The deceleration that stops at the planned length after the time:
// 2 (v t - L) / t^2 (the given deceleration for a time of 0).
float RollStopDeceleration(float speed, float time, float length, float deceleration);

class TCRollChargeMoveAE : public TCChargeMoveAE {
  TE_CLASS_INFO(TCRollChargeMoveAE, TCChargeMoveAE, 0x46445d)

 public:
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void AdvanceState() override;
  void EnterCollision() override;
  void OnTargetLost() override;
  // Plans a slow-down that ends upright after whole turns.
  void EnterSlowDown(const TEVector3& direction, float* outTime) override;

  TCRollChargeMoveAR* Roll() const;
  void EnterRollIn();
  void EnterRollOut();
  void EnterShake(bool collision);
  // The height of the character's root bone (bone table slot 20); 0
  // without one.
  float BoneRadius() const;

  float lastX = 0.0f, lastZ = 0.0f;
  uint8_t collisionPending = 0;
};

// The impale charge.
class TCImpaleChargeMoveAR : public TCChargeMoveAR {
  TE_CLASS_INFO(TCImpaleChargeMoveAR, TCChargeMoveAR, 0x464460)

 public:
  TCImpaleChargeMoveAR() { significance = 3; }
  // The charge move's fields, then 60-67.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Impale Charge"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink impaleAnimation;     // 60
  TKZAnimationLink shakeOffAnimation;   // 61
  TMultimediaR impaleMultimedia;        // 62
  TMultimediaR shakeOffMultimedia;      // 63
  float minimumShakeOff = 0.0f;         // 64, seconds
  float maximumShakeOff = 3.0f;         // 65, seconds
  float shakeOffDamage = 1.0f;          // 66, fraction of health
  float shakeOffTumbleDistance = 20.0f; // 67, metres
};

class TCImpaleChargeMoveAE : public TCChargeMoveAE {
  TE_CLASS_INFO(TCImpaleChargeMoveAE, TCChargeMoveAE, 0x46445f)

 public:
  static constexpr float kImpaleReach = 0.5f;
  static constexpr int32_t kAnyAttachPoint = 254;

  int32_t Start(const int64_t* now) override;
  // The action stop (not the charge's), the display flag and slot 0.
  void Stop(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  bool IsDriving() override { return state == kCharging || state == kVariantA || state == kVariantB; }
  void AdvanceState() override;
  // The charge's collision, then every attach point of the charger freed.
  void EnterCollision() override;

  TCImpaleChargeMoveAR* Impale() const;
  void TryImpale(TCharacterE* victim);
  void StartShakeOff();

  // One entry per taken attach point: its index and the time it is shaken
  // off at (seconds; -1 once fired).
  struct ShakeOff {
    int32_t point = -1;
    float time = -1.0f;
  };
  std::vector<ShakeOff> shakeOffs;
  float shakeOffElapsed = 0.0f;
};
