// The whirlwind move: the character spins up, spins along a path of
// way-point markers at a fixed speed dealing area damage at even intervals
// along the way, and spins down when the path ends. While it spins along
// the path it holds its player's target lock.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Core/CreatureActionRequests.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Values/Damage.h"
#include "render/Geometry/REGeometry.h"

class TEStrings;
class TWaypointMarkerOE;

class TCWhirlwindMoveAR : public TCActionR {
  TE_CLASS_INFO(TCWhirlwindMoveAR, TCActionR, 0x464499)

 public:
  static constexpr float kMinimumStep = 0.01f;

  TCWhirlwindMoveAR() { significance = 3; }
  // The action resource's fields, 15 "Multimedia", then 40-42 animations,
  // 43-45 multimedia, 46 velocity, 47 step interval, 48 radius, 49 damage.
  void SerializeFields(TEStorageStream* stream) override;
  // Velocity and interval of 0.01 or less as 0.01; a radius of 0 or less as
  // 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Whirlwind Move"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  // The stored values read with their setters' minimum of 0.01: stored 0
  // would deal damage forever without moving.
  float Velocity() const { return velocity > kMinimumStep ? velocity : kMinimumStep; }
  float StepInterval() const { return stepInterval > kMinimumStep ? stepInterval : kMinimumStep; }

  TKZAnimationLink speedUpAnimation;  // "Animation: Speeding-up"
  TKZAnimationLink spinAnimation;     // "Animation: Spinning and Moving"
  TKZAnimationLink slowDownAnimation; // "Animation: Slowing down"
  TMultimediaR speedUpMultimedia;     // "Multimedia: Speeding-up"
  TMultimediaR spinMultimedia;        // "Multimedia: Spinning and Moving"
  TMultimediaR slowDownMultimedia;    // "Multimedia: Slowing Down"
  float velocity = 1.0f;              // "Movement Velocity (> 0) (m/s)"
  float stepInterval = 0.25f;         // "Area Damage Step Interval (> 0.0) (m)"
  float damageRadius = 1.0f;          // "Area Damage Radius (> 0.0) (m)"
  TDamageValues damage;              // "Area Damage Values"
};

class TCWhirlwindMoveAE : public TCActionE {
  TE_CLASS_INFO(TCWhirlwindMoveAE, TCActionE, 0x464498)

 public:
  enum Phase : int32_t { kNone = -1, kSpeedUp = 0, kSpin = 1, kSlowDown = 2, kDone = 3 };

  // The world's area damage (installed by the game's world; none: no
  // damage is dealt).
  using AreaDamageDealer = int32_t (*)(TKZWorld* world, const TRESphere* sphere, TDamageEvent* event);
  static void SetAreaDamageDealer(AreaDamageDealer dealer);

  // A TCWhirlwindRequest (kActionRequestWhirlwind): the start way-point.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void UpdateTime(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // The vanish count raised at a successful start is given back.
  void End() override;

  int32_t phase = kNone;
  int64_t phaseEnd = 0;
  int32_t animationKind = 0;
  TKZAnimationLink* phaseAnimation = nullptr;  // the resource's; not owned
  TMultimediaR* phaseMultimedia = nullptr;     // the resource's; not owned
  int64_t phaseMultimediaStart = -1;
  int64_t actionStart = 0;
  TERef startWaypoint;    // TWaypointMarkerOE
  TERef currentWaypoint;  // TWaypointMarkerOE
  TERef nextWaypoint;     // TWaypointMarkerOE
  TKZTransform segmentStart{{__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()},
                            {0.0f, 0.0f, 0.0f, 1.0f}};
  TEVector3 segmentDirection = {0.0f, 0.0f, 0.0f};
  float segmentLength = 0.0f;
  float travelled = 0.0f;
  float toNextDamage = 0.0f;
  uint8_t lockHeld = 0;
  uint8_t vanished = 0;

 private:
  TCWhirlwindMoveAR* Whirlwind() const;
  int64_t SwitchAnimation(int32_t kind);
  void TakeLock();
  void ReleaseLock();
  void BeginSegment(const TKZTransform& from);
  // True when the path has ended.
  bool WalkPath(int64_t elapsed);
  void DealDamageAt(const TEVector3& point);
  void Reset();
};
