// The game's goal searches: its goal-graph manager (created by the world by
// class id), the plain search context that a movement controller holds while
// it has no character bound, the context holder, and the collection hooks
// that stamp the footprints of the entities around a collection point into
// the move system for the duration of a goal node's collection.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "kz/Grid/KZGoalGraph.h"

class TKZWorld;
class TKZLocalEntity;
class TLocalEntity;

// Before the graph is built: every pair of qualifying goal node components'
// meta nodes (linked extra data, enabled, the entity and its component found,
// "Auto Link Distance" above 0), in node order, on different layers of which
// one is a walk plane and without a meta edge between them, gets a two-way
// jump-only meta edge (creature size 4, the smaller auto link distance).
void AddAutomaticJumpLinks(TKZGoalMetaGraph* meta, TKZWorld* world);

class TGoalGraphManager : public TKZGoalGraphManager {
  TE_CLASS_INFO(TGoalGraphManager, TKZGoalGraphManager, 0x46BC98)

 public:
  // The automatic jump links, then the engine's start.
  int32_t Start(TKZGoalMetaGraph* meta, TKZWorld* world, const TKZGoalCollectionHooks& hooks) override;
};

// Stands in while no character is bound: refuses every edge (3), so nothing
// but a goal node to itself is found.
class TGoalSearchSessionInfo : public TKZGoalSearchSessionInfo {
 public:
  int32_t RefuseEdge(TKZGoalEdge*) override { return 3; }
  const char* GetSearcherName() override { return "UNKNOWN"; }
};

// What a character's goal searches read of it: its node radius, effective
// resistances, the resource's movement switches, tunnelling, minion type
// (-1: not a minion) and move masks. Jumps come from the entity itself.
struct TGoalSearchTraits {
  int32_t nodeRadius = 1;                // "Move Node Radius (nodes >=0)"
  float fireResistance = 0.0f;           // the first resistance value
  float poisonResistance = 0.0f;         // "Poison (0-1)"
  uint8_t movesInShallowWater = 1;
  uint8_t movesInDeepWater = 0;
  uint8_t movesOnOpenGround = 1;
  uint8_t movesOnWalls = 0;
  uint8_t canTunnel = 0;
  int32_t minionType = -1;
  uint32_t excludeMask = kGoalDefaultExcludeMask;
  uint32_t includeMask = kGoalDefaultIncludeMask;
  // The character's state word, whose bit 0x400000 the collection hooks set
  // while they stamp the footprints around a point; none leaves it alone.
  uint32_t* stateFlags = nullptr;
};
// The blue minion's type: the only minions that use water edges.
constexpr int32_t kBlueMinionType = 8;

// The incapability table: a bit for every traversal the character cannot
// make (transportable-blocked edges never refuse a character).
uint32_t ComputeCharacterIncapability(const TGoalSearchTraits& traits, bool canJump, bool canLongJump);

// What the movers' collection hooks work on: the begin hook stamps the
// footprints of the entities within the radius of the point for the mover
// (with bit 0x400000 of the state word set for the time when it was clear),
// the end hook wipes them and clears the bit again when it set it.
struct TGoalMoverHookData {
  TKZLocalEntity* mover = nullptr;
  uint32_t* stateFlags = nullptr;
  uint8_t setBit = 0;
};
TKZGoalCollectionHooks MakeMoverHooks(TGoalMoverHookData* data);

// A character's context: the movers' edge test, then edges carrying an entity
// filter (0x4000) must have their meta edge's filter accept the character.
class TCharacterGoalSearchSessionInfo : public TKZGoalSearchSessionInfo {
 public:
  int32_t RefuseEdge(TKZGoalEdge* edge) override;
  const char* GetSearcherName() override;

  TLocalEntity* character = nullptr;
  TKZGoalMetaGraph* meta = nullptr;  // where the edges' filters are found
  TEString name;
  TGoalMoverHookData hookData;
};

// A transportable object's context: the movers' edge test.
class TTransportableGoalSearchSessionInfo : public TKZGoalSearchSessionInfo {
 public:
  int32_t RefuseEdge(TKZGoalEdge* edge) override { return TestEdge(edge); }
  const char* GetSearcherName() override;

  TKZLocalEntity* transportable = nullptr;
  TEString name;
  TGoalMoverHookData hookData;
};

// A transportable object's goal search: one request at a time to its
// world's goal graph manager, with the object's own context, solution and
// avoided edges. Destroying it cancels the request and resets the solution.
class TTransportableGoalSearch {
 public:
  TTransportableGoalSearch() = default;
  ~TTransportableGoalSearch();
  TTransportableGoalSearch(const TTransportableGoalSearch&) = delete;
  TTransportableGoalSearch& operator=(const TTransportableGoalSearch&) = delete;

  // The world whose manager answers (held counted; null forgets it).
  void SetWorld(TKZWorld* value);
  // Cancels the request before, then queues one between the two addresses:
  // 0, or -1 when the world has no goal graph manager or the queueing fails.
  int32_t StartGoalSearch(const TKZNode& start, const TKZNode& goal);
  // A request exists, the manager exists and reports it pending.
  bool IsGoalSearchPending() const;
  // 0 while pending; once finished the manager's result, stored with the
  // done flag and answered from then on; -1 (stored) without a request or a
  // manager.
  int32_t GetGoalSearchResult();

  TTransportableGoalSearchSessionInfo context;
  TKZGoalGraphSolution solution;
  TKZAvoidedEdgeList avoided;
  TKZGoalRequestHandle request = 0;  // 0: none
  int32_t lastResult = 0;
  uint8_t done = 0;

 private:
  TKZGoalGraphManager* Manager() const;
  void Cancel();

  TERef world_;
};

// A movement controller's context: kind 0 none, 1 plain, 2 character.
struct TGoalSearchContextHolder {
  enum : int32_t { kNone = 0, kPlain = 1, kCharacter = 2 };
  int32_t kind = kNone;
  std::unique_ptr<TKZGoalSearchSessionInfo> context;
  void Release() {
    context.reset();
    kind = kNone;
  }
};

// Releases the held context and holds a new plain one: 0, -2 out of memory.
int32_t CreatePlainSearchContext(TGoalSearchContextHolder* holder);
// Releases the held context; -1 without a character, -2 out of memory, else
// holds a character context (kind 2) filled from the traits: 0.
int32_t CreateCharacterSearchContext(TLocalEntity* character, const TGoalSearchTraits& traits,
                                     TKZGoalMetaGraph* meta, TGoalSearchContextHolder* holder);
// The goal-graph node radius when 0 or more, else the path-finder node
// radius; a transportable cannot take deep water, tunnels, walls, long jumps
// or transportable-blocked edges; masks 0x40 and 0x10.
void SetupTransportableSearchContext(TTransportableGoalSearchSessionInfo* context, TKZLocalEntity* transportable,
                                     int32_t goalGraphNodeRadius, int32_t nodeRadius);

// The world's build hooks (hook data: the world): the begin hook stamps the
// footprints of every entity within the radius of the point into the move
// system, for no owning mover; the end hook wipes them.
TKZGoalCollectionHooks MakeWorldBuildHooks(TKZWorld* world);

// Registers the game's goal-search classes (the manager).
void RegisterGameGoalSearchClasses();
