// The movement controller: sends a character to a destination by trying the
// allowed methods in a fixed order of escalation (a direct move, a path
// search on the node grid, a route over the goal graph), each a state of a
// small state machine that starts character actions and waits for their
// outcome, retrying after failures.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "base/Object/EObject.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Grid/KZMoveSearchRecord.h"

class TCharacterE;
class TCActionSelection;
class TKZGoalEdge;
class TKZNodeList;
struct TCDebugLineList;
struct TCHopDescription;
struct TCMovementLink;
struct TGoalSearchTraits;
class TKZLocalEntity;
class TLocalEntity;

// Retries of a controller state.
class TRetryControllerConfig : public TEObject {
  TE_CLASS_INFO(TRetryControllerConfig, TEObject, 0x46603e)

 public:
  // 5 "Number Of Retries", 6 "Retry Delay".
  void SerializeFields(TEStorageStream* stream) override;
  // Negative values are stored as 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t retries = 0;
  float delay = 0.0f;  // seconds
};

// Counts retries down: Tick answers 0 (wait), 1 (try again) or 2 (give up).
struct TRetryTimer {
  int32_t retriesLeft = 0;
  int64_t timeLeft = 0;
  int64_t reload = 0;
  uint8_t armed = 0;
  void Load(const TRetryControllerConfig& config);
  int32_t Tick(int64_t elapsed);
};

// Method flags.
enum : uint32_t {
  kMoveMethodDirect = 0x02,
  kMoveMethodPath = 0x04,
  kMoveMethodGoalGraph = 0x08,
  kMoveMethodJumps = 0x10,
  kMoveMethodMoveActions = 0x20,
  kMoveMethodTunnels = 0x40,
  kMoveMethodLinksWhileDirect = 0x80,
};

// Stages.
enum : int32_t {
  kMoveStageIdle = 1,
  kMoveStageDirect = 2,
  kMoveStagePath = 4,
  kMoveStageGoalGraph = 8,
};

// Kinds of the action a state waits for.
enum : int32_t {
  kMoveActionNone = 0,
  kMoveActionJump = 16,
  kMoveActionMove = 32,
  kMoveActionTunnel = 64,
};

// What a direct move is asked with; -1 speeds are the character's own.
struct TCDirectMoveDescription {
  int32_t moveKind = 2;
  TEVector3 destination = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  float acceleration = -1.0f;
  float speed = -1.0f;
  float turnSpeed = -1.0f;
  // The far-speed multiplier, the distance it starts at and the range over
  // which it blends in.
  float factors[3] = {1.0f, 1.0f, 8.0f};
  // The move may plan its way round what blocks the straight line to the
  // destination.
  uint8_t pointAllowed = 0;
  int32_t layer = -1;  // the walk layer the destination lies on; -1 unknown
  const TCActionSelection* actionSelection = nullptr;  // not counted
  int32_t startMode = 1;  // 0 none, 1 from standing only, 2 always
};

// The character actions the controller starts; each answers the action's id
// (negative on failure): the character's own starters (a path move, a direct
// move, a link jump, a tunnel), whose end events the character hands on to
// OnMovementActionEnded.
class TMovementStarters {
 public:
  virtual ~TMovementStarters() = default;
  virtual int32_t StartMoveAction(TCharacterE* character, const TKZMoveSearchRecord& search);
  virtual int32_t StartDirectMove(TCharacterE* character, const TCDirectMoveDescription& description);
  // The character's jump over the link's landing area (TCharacterE::StartLinkJump).
  virtual int32_t StartLinkJump(TCharacterE* character, const TCMovementLink& link, TCHopDescription* request);
  // The character's tunnel action through the edge (kind 0); the edge's
  // slot stays valid while the action runs.
  virtual int32_t StartTunnelAction(TCharacterE* character, TKZGoalEdge* const* edge);
};

class TMovementControllerState;

struct TMovementController {
  TMovementController();
  ~TMovementController();
  TMovementController(const TMovementController&) = delete;
  TMovementController& operator=(const TMovementController&) = delete;

  int32_t stage = kMoveStageIdle;
  uint32_t methodFlags = 0;
  TCharacterE* character = nullptr;
  uint32_t moverFlags = 0;  // 0x1000 jump links forbidden, 0x8000 tunnel links forbidden
  float arrivalDistance = 0.0f;
  TKZMoveSearchRecord search;
  TCDirectMoveDescription direct;
  std::unique_ptr<TCHopDescription> jumpRequest;  // made on activation for a character that can jump
  TRetryControllerConfig pathRetries;
  TRetryControllerConfig goalRetries;
  uint8_t arrived = 0;
  TKZStateMachine machine;
  uint8_t debugDraw = 0;
  TCDebugLineList* debugTarget = nullptr;  // where the current state draws its route while debugDraw is set
  TEVector3 lastLinkDirection = {0.0f, 0.0f, 0.0f};
  TKZGoalEdge* tunnelEdge = nullptr;  // the edge the running tunnel action goes through
  TEVector3 destination = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  TMovementStarters* starters = nullptr;  // null: the character's starters

  TMovementControllerState* Current() const;
  TMovementStarters& Starters();
};

// Builds the four states, adds them and starts the machine (the
// constructor does this).
void ConstructMovementController(TMovementController* controller);
// What the character's goal searches read of it: the resource's node
// radius (0..3) and movement switches, its effective fire and poison
// resists, tunnelling, minion kind, node masks and its state word.
TGoalSearchTraits MakeGoalSearchTraits(TCharacterE* character);

// Binds the character, makes the jump request when it can jump, "Idle",
// then InitMovementController.
void ActivateMovementController(TCharacterE* character, TMovementController* controller);
void DeactivateMovementController(TMovementController* controller);
void InitMovementController(TMovementController* controller);
// A pending state change, then the current state's step, then its route
// drawn into the debug target while debugDraw is set.
void UpdateMovementController(TMovementController* controller, int64_t elapsed);
void ResetMovementToIdle(TMovementController* controller);
// Stage back to idle, arrival cleared, the optional flags the character
// cannot use dropped (jumps without a jump request, tunnels when it cannot
// tunnel), then the next method tried.
int32_t SetMovementFlags(TMovementController* controller, uint32_t fixed, uint32_t optional);
// 0 while a method runs, 2 idle after arriving, 1 idle otherwise.
int32_t GetMovementStatus(const TMovementController* controller);
int32_t TryNextMovementMethod(TMovementController* controller);

int32_t SetMovementDestination(const TKZNode& node, TMovementController* controller, const TEVector3& position);
int32_t SetMovementDestinationAtPoint(TMovementController* controller, const TEVector3& position);
int32_t SetMovementDestinationPlaced(TMovementController* controller, const TEVector3& position, const TKZNode& node);
int32_t SetMovementDestinationByPosition(TMovementController* controller, const TEVector3& position, float radius,
                                         const TKZNode* node);
int32_t SetMovementDestinationNodes(TMovementController* controller, const TKZNodeList& nodes);
// The approach targets the entity names around itself for the character;
// the search stops within the character's touch range of them. -1 without a
// target, else the entity's answer.
int32_t SetMovementDestinationEntity(TMovementController* controller, TLocalEntity* entity);

// An action of the character ended: the waiting state hears of it when the
// id is its action's.
void OnMovementActionEnded(TMovementController* controller, int32_t actionId, bool completed);

// The states, found by the CRC-32 of their names.
class TMovementControllerState : public TKZBaseState {
 public:
  TMovementControllerState(const char* name, TMovementController* controller)
      : TKZBaseState(name), controller(controller) {}
  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void Update(uint32_t word0, uint32_t word1) override;
  virtual void Step(int64_t elapsed) { (void)elapsed; }
  virtual void Restart();
  // Lines of the state's route into the list.
  virtual void DrawDebug(TCDebugLineList* target) { (void)target; }
  virtual void OnActionAborted() {}
  virtual void OnActionCompleted() {}

  int32_t actionId = -1;
  int32_t actionKind = kMoveActionNone;
  TMovementController* controller;
};
