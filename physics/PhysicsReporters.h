// The world's side of the SDK's reports, all called inside the world's step
// (its fetch of results) on the world's thread: contacts and triggers go to
// the actors' receivers, broken joints to the world's joint-break reporter,
// the explosion pass's overlaps to a list of actors.
#pragma once
#include <cstdint>
#include <vector>

#include "physics/PhysicsWorld.h"

class TXActor;
class TXWorld;

// A touching pair: level-1 receivers get `OnContact`, level-2 ones
// `OnContactPatch` per patch, level-3 ones `OnContactPoint` per point; side a
// before side b. Released owners count as no actor and receive nothing.
class TXContactReporter {
 public:
  void OnContactNotify(plat::physics::Body* a, plat::physics::Body* b, uint32_t events,
                       const plat::physics::ContactPoint* points, uint32_t count) const;
};

// A trigger crossed: the trigger actor's receiver gets `OnContact` with 2
// for entering, 4 for leaving.
class TXTriggerReporter {
 public:
  void OnTrigger(plat::physics::Body* trigger, plat::physics::Body* other, uint32_t status) const;
};

// Broken joints go to the joint-break reporter; the SDK is always answered
// false (it never releases a joint itself).
class TXUserNotify {
 public:
  explicit TXUserNotify(TXWorld* world) : world_(world) {}
  bool OnJointBreak(float impulse, plat::physics::Joint* joint);
  void OnWake() {}
  void OnSleep() {}
  void SetJointBreakReporter(TPXCJointBreakReporter* reporter) { reporter_ = reporter; }
  TPXCJointBreakReporter* GetJointBreakReporter() const { return reporter_; }

 private:
  TXWorld* world_;
  TPXCJointBreakReporter* reporter_ = nullptr;
};

// The actors an explosion's sphere overlaps: each active owner once.
class TXExplosionEffectNotify {
 public:
  // Always true: the query goes on.
  bool OnEntityReport(plat::physics::Body* const* bodies, size_t count);
  std::vector<TXActor*> actors;
};

// The SDK's output stream: silent; an assertion asks to continue (0). The
// SDK is made without one.
class TXErrorReporter {
 public:
  void ReportError(int32_t code, const char* message, const char* file, int32_t line) {
    (void)code, (void)message, (void)file, (void)line;
  }
  int32_t ReportAssertViolation(const char* message, const char* file, int32_t line) {
    (void)message, (void)file, (void)line;
    return 0;
  }
  void Print(const char* message) { (void)message; }
};
