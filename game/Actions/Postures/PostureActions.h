// Posture actions: a tumble throws the character along a ballistic arc while
// it somersaults and lands it on its front or back, a fall drops it along a
// flatter arc, and a stand-up plays the get-up that fits the posture it
// lies in. The character's posture word: 0 upright, 1 face down, 2 face up,
// 4 hibernating, 5 knelt.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "game/Actions/Core/ActionEntity.h"
#include "game/Characters/Movement/CharacterStarters.h"

class TCPostureAR : public TCActionR {
  TE_CLASS_INFO(TCPostureAR, TCActionR, 0x464435)

 public:
  // The action resource's fields, 15 "Multimedia", 21 "Forward Animation",
  // 20 "Backward Animation", 22 "Knelt Animation".
  void SerializeFields(TEStorageStream* stream) override;
  // The base properties, "Forward Animation", "Backward Animation", and for
  // a stand-up "Knelt Animation".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Posture"; }
  void CreateActionEntity(TERef& out) override;
  // Multimedia and every animation link resolved; their lengths kept.
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  // The backward animation's length over its speed, else the forward one,
  // else (stand-up) the knelt one.
  int64_t GetAnimationDuration() override;

  TKZAnimationLink forwardAnimation;   // "Forward Animation"
  TKZAnimationLink backwardAnimation;  // "Backward Animation"
  TKZAnimationLink kneltAnimation;     // "Knelt Animation"
  int64_t forwardLength = 0;
  int64_t backwardLength = 0;
  int64_t kneltLength = 0;
};

class TCTumbleAR : public TCPostureAR {
  TE_CLASS_INFO(TCTumbleAR, TCPostureAR, 0x464437)

 public:
  // The posture fields, 31 "Fall Forward", 30 "Fall Backward", 32 "Disable
  // Footprint".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Tumble"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink fallForward;   // "Fall Forward"
  TKZAnimationLink fallBackward;  // "Fall Backward"
  bool disableFootprint = false;  // "Disable Footprint"
  int64_t fallForwardLength = 0;
  int64_t fallBackwardLength = 0;
};

class TCFallAR : public TCPostureAR {
  TE_CLASS_INFO(TCFallAR, TCPostureAR, 0x464439)

 public:
  // The posture fields, 30 "Disable Footprint".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Fall"; }
  void CreateActionEntity(TERef& out) override;

  bool disableFootprint = false;  // "Disable Footprint"
};

class TCStandUpAR : public TCPostureAR {
  TE_CLASS_INFO(TCStandUpAR, TCPostureAR, 0x464441)

 public:
  const char* GetDisplayName() const override { return "Stand up"; }
  void CreateActionEntity(TERef& out) override;
  void GetPhaseNames(TEStrings* names) override;
};

class TCPostureAE : public TCActionE {
  TE_CLASS_INFO(TCPostureAE, TCActionE, 0x464436)

 public:
  virtual bool HasLanded() { return false; }
};

// A ballistic arc with the launch velocity and flight time; false when no
// arc reaches the point (x the horizontal distance, y the height
// difference).
struct TCArc {
  float angle = 0.0f;
  float speed = 0.0f;
  int64_t flightTime = 0;
};
bool SolveTumbleArc(float x, float y, float speed, bool high, TCArc* out);
// The low arc at the speed and gravity, else a horizontal launch with the
// speed that reaches a point below; false when the point is not below.
bool SolveFallArc(float x, float y, float speed, float gravity, TCArc* out);
// Whole somersaults nearest to the flight's spin.
int64_t TumbleTurns(int64_t flightTime, float spinRate);

class TCTumbleAE : public TCPostureAE {
  TE_CLASS_INFO(TCTumbleAE, TCPostureAE, 0x464438)

 public:
  // Copies the request; a direction of +infinity comes from the push turned
  // into the world (with a character; else at Start). 0.
  int32_t Setup(const TCTumbleRequest& request, TCharacterE* value);
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  // Its own clock: true until the total time has passed; then the carried
  // item dropped, success and the landing damage.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return false; }
  bool HasLanded() override { return landed != 0; }

  TCTumbleRequest request;
  uint8_t directionPending = 0;
  int32_t side = 0;  // 1 forward, 2 backward
  TEVector3 startPosition = {0.0f, 0.0f, 0.0f};
  TEVector3 landingPoint = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  int64_t flightTime = 0;
  int64_t landingTime = 0;
  int64_t totalTime = 0;
  int64_t tumbleStart = 0;
  float spinSpeed = 0.0f;  // radians per microsecond
  int64_t lastElapsed = 0;
  TEQuaternion uprightRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t landed = 0;
  uint8_t flying = 0;  // an arc was set up

 private:
  void Land();
};

class TCFallAE : public TCPostureAE {
  TE_CLASS_INFO(TCFallAE, TCPostureAE, 0x464440)

 public:
  int32_t Setup(const TCFallRequest& request, TCharacterE* value);
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  bool HasLanded() override { return landed != 0; }

  TCFallRequest request;
  uint8_t directionPending = 0;
  int32_t side = 0;  // 0 forward, 1 backward
  TEVector3 startPosition = {0.0f, 0.0f, 0.0f};
  TEVector3 landingPoint = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  int64_t flightTime = 0;
  int64_t lastElapsed = 0;
  TEQuaternion startRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TEQuaternion targetRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  int64_t turnEnd = 0;
  uint8_t landed = 0;
  uint8_t noMovement = 0;

 private:
  void Turn(int64_t now);
};

class TCStandUpAE : public TCPostureAE {
  TE_CLASS_INFO(TCStandUpAE, TCPostureAE, 0x464442)

 public:
  int32_t Start(const int64_t* now) override;
  // Counts the remaining time down; true while above 0.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return false; }

  int32_t animation = 0;  // 1 forward, 0 backward, 2 knelt
  int64_t remaining = 0;
};

// Shared by the actions that move a body through the air: the straight
// landing trace from the character's node along a horizontal direction
// (the last node it may stand on, at most 20 m away), and the step of the
// body toward a point (horizontally over the grid, the point's height).
bool TraceLandingNode(TCharacterE* character, float dirX, float dirZ, float distance, TKZNode* out);
void StepBodyToward(TCharacterE* character, const TEVector3& point);
// The character's horizontal facing (unit; +z when it has none).
TEVector3 HorizontalFacing(TCharacterE* character);
