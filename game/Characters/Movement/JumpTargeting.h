// Jump targeting: where a character leaps when a behaviour wants it away
// from its enemies, toward them, in a random direction or to one of its
// way-points. The designer's settings are a TCJumpTargetingR; at run time a
// short-lived TCJumpTargetingE proposes up to 400 candidate spots, orders
// them by score and takes the first whose landing node is reachable and
// free, else the best free node near it.
//
// Simulation thread only. The busy flag and the scratch lists are the
// calling thread's own, so two simulations in one process never refuse
// each other.
#pragma once
#include <cstdint>
#include <limits>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/Grid/KZNodeManager.h"

class TCharacterE;
class TKZEntity;
class TKZWorld;
class TTargetPrioritySet;
class TTargetPrioritySetList;

class TCJumpTargetingR : public TEObject {
  TE_CLASS_INFO(TCJumpTargetingR, TEObject, 0x4640a0)

 public:
  TCJumpTargetingR() = default;

  // 20-35, each with its default; the priority link embedded as 34.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The priority link against the game's target-priority sets.
  virtual void ResolveLinks(TTargetPrioritySetList* sets);
  virtual void ReleaseLinks();

  // At or below 0 stores 0; the other bound follows so that min <= max.
  void SetMinJumpDistance(float value);
  void SetMaxJumpDistance(float value);
  // At or below 0 stores 0.
  static void SetNonNegative(float* field, float value);
  // At or below 0 stores -1 (disabled).
  void SetMaxJumpableHeight(float value);

  float minJumpDistance = 1.0f;
  float maxJumpDistance = 3.0f;
  float avoidWeight = 1.0f;
  float engageWeight = 0.0f;
  float randomWeight = 0.0f;
  uint8_t reservedFlag = 0;
  float maxJumpableHeight = -1.0f;
  float safestWayPointWeight = 0.0f;
  float mostDangerousWayPointWeight = 0.0f;
  float randomWayPointWeight = 0.0f;
  float closestWayPointWeight = 0.0f;
  uint8_t ignoreDisabledWayPoints = 1;
  uint8_t ignoreHomeWayPoints = 0;
  uint8_t nodeObstructionTest = 1;
  TTargetPriorityLink targetPriorities;
  float nodeSearchRadius = 2.0f;
};

// Which entities leave no footprint marks in a jump's sessions: listed
// classes (and classes derived from them), and, with a finite height limit,
// entities whose top lies below it.
struct FootprintFilter {
  static constexpr int32_t kMaxClasses = 16;
  int32_t classCount = 0;
  uint32_t classIds[kMaxClasses] = {};
  float heightLimit = std::numeric_limits<float>::infinity();
  uint8_t flag = 0;
};

struct TCJumpRequest {
  enum Kind : int32_t {
    kAvoid = 1,
    kEngage = 2,
    kAvoidPlayers = 3,
    kRandom = 4,
    kSafestWayPoint = 5,
    kMostDangerousWayPoint = 6,
    kRandomWayPoint = 7,
    kClosestWayPoint = 8,
  };
  int32_t kind = 0;
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
  uint8_t reservedFlag = 0;
  float maxJumpableHeight = -1.0f;  // negative: none
  uint8_t ignoreDisabledWayPoints = 0;
  uint8_t ignoreHomeWayPoint = 0;
  uint8_t nodeObstructionTest = 0;
  TTargetPrioritySet* prioritySet = nullptr;  // not counted
  float nodeSearchRadius = 0.0f;
};

// The answer of a search; the target is the way-point marker when the
// destination is a way-point.
struct TCJumpDestination {
  void Init();
  void Reset();
  void SetPosition(const TKZNode& landing, const TEVector3& at);
  void SetTarget(TKZEntity* entity, const TKZNode& landing, const TEVector3& at);

  uint8_t valid = 0;
  TKZNode node;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TERef target;  // TKZEntity
};

struct TCJumpCandidate {
  float score = 0.0f;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  int32_t kind = 0;                // 0 a spot, 1 a way-point
  TKZEntity* marker = nullptr;     // not counted
  uint8_t rejected = 0;
  TKZNode landingNode;
  TEVector3 landingPosition = {0.0f, 0.0f, 0.0f};
};
void InitJumpCandidate(TCJumpCandidate* candidate);
// Adds to every candidate's score the squared distance from each point
// (subtracts it with add false), the points taken in order, so that each sum
// is the one of adding point by point.
void AddSquaredDistances(TCJumpCandidate* candidates, int32_t count, const TEVector3* points, int32_t pointCount,
                         bool add);

class TCJumpTargetingE : public TEObject {
  TE_CLASS_INFO(TCJumpTargetingE, TEObject, 0x4640a1)

 public:
  static constexpr int32_t kMaxCandidates = 400;

  TCJumpTargetingE();
  ~TCJumpTargetingE() override;

  // 0; -1 for a null world or character (the world kept first). The filter
  // is emptied.
  int32_t Init(TKZWorld* newWorld, TCharacterE* newCharacter);
  // A weighted draw of the kind; -1 (logged, destination untouched) when the
  // weights are all 0 or the draw is negative.
  int32_t GenerateJumpDestination(const TCJumpTargetingR& resource, TCJumpDestination* destination);
  // -1 while a search runs or while the character is between nodes; else
  // 0, the destination's valid flag telling whether one was found.
  int32_t FindJumpDestination(const TCJumpRequest& request, TCJumpDestination* destination);
  // Whether a search runs on this thread now.
  static bool IsSearching();
  // Live targeting objects on this thread.
  static int32_t LiveCount();
  // The ring pattern around the origin: 10 to 20 directions from a random
  // start angle, 1 to 3 rings between the distances, at the origin's
  // height. The number of candidates written; each is made anew in the
  // room (which need not hold candidates yet).
  static int32_t CollectRing(TCJumpCandidate* candidates, const TEVector3& origin, float minimum, float maximum);

  TKZWorld* world = nullptr;         // not counted
  TCharacterE* character = nullptr;  // not counted
  uint8_t filterSet = 0;
  FootprintFilter filter;

 private:
  void Search(const TCJumpRequest& request, const TEVector3& origin, TCJumpDestination* destination);
  int32_t CollectWayPoints(TCJumpCandidate* candidates, const TCJumpRequest& request, const TEVector3& origin,
                           float minimum, float maximum);
  void ScoreHostiles(TCJumpCandidate* candidates, int32_t count, const TCJumpRequest& request,
                     const TEVector3& origin, float minimum, float maximum, bool avoid, bool playersCount);
  void Choose(TCJumpCandidate* candidates, const int32_t* order, int32_t count, const TCJumpRequest& request,
              const TEVector3& origin, float minimum, float maximum, TCJumpDestination* destination);
};

void RegisterJumpTargetingClasses();
