// Jump targeting: 100 searches for a spot away from six hostiles (ring
// candidates, hostile scoring, the order, the obstruction probe and the
// landing test in their footprint sessions) against scoring the same ring
// candidates against the same hostiles in a plain loop and taking the best:
// once handed the hostiles, once collecting them from the world's octree as
// the search's scoring does. A floor beside them: the search's ring, walk,
// scoring, order and probes without its footprint session and its own-node
// query, strictly less than a search does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Movement/JumpTargeting.h"
#include "game/Characters/Movement/LocomotionPlanning.h"
#include "game/Grid/MoveFinder.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSystem.h"
#include "game/World/World.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "testsupport/ActiveMap.h"

// Global operator new calls so far (bench_animation.cpp counts them).
int64_t BenchGlobalNewCalls();

namespace {

constexpr int32_t kJumpTargetingSide = 64;
constexpr int32_t kJumpTargetingTerrain = 127;  // the terrain layer of the node address
constexpr int kSearches = 100;
constexpr float kMin = 1.0f;
constexpr float kMax = 4.0f;

struct JumpTargetingArena {
  TWorld world;
  TKZMap map;
  TERef finder;
  TCharacterR kind;
  std::vector<TERef> characters;
  TKZFootPrintSessionControler footprints;
  bool ready = false;

  JumpTargetingArena() {
    RegisterEntityModuleClasses();
    RegisterCharacterClasses();
    testsupport::AttachActiveMap(world, map, 128, 128);
    TKZMoveSystem& ms = *world.GetNodeManagerObject().GetMoveSystem();
    footprints.Init(&world, &ms);
    world.SetFootprintController(&footprints);
    move_grid::Floor(ms, 0, 0, kJumpTargetingSide - 1, kJumpTargetingSide - 1, kJumpTargetingTerrain);
    CreateMoveFinder(&world.GetNodeManagerObject(), finder);
    world.SetMoveFinder(finder.Get());
    kind.moveNodeRadius = 0;
    // The jumper in the middle, six hostiles (no relation) around it.
    const int32_t at[][2] = {{32, 32}, {36, 32}, {34, 36}, {30, 35}, {28, 30}, {33, 27}, {37, 29}};
    for (const auto& node : at) {
      characters.emplace_back();
      characters.back().Adopt(new TCharacterE);
      auto* c = characters.back().As<TCharacterE>();
      c->BindResource(&kind);
      if (world.GetEntityManager().GetRoot().AddEntity(c) != 0) return;
      c->nodeX = node[0];
      c->nodeZ = node[1];
      c->nodeLayer = kJumpTargetingTerrain;
      TEVector3 p;
      if (world.GetNodeManagerObject().GetNodePosition({node[0], node[1], kJumpTargetingTerrain}, &p) < 0) return;
      c->worldTransform.position = p;
      c->layerTransform.position = p;
      c->boundingSphere = {p, 0.5f};
      c->stateFlags |= TCharacterE::kStateActive;
      TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
      if (c->octreeNode)
        octree.MoveEntity(c);
      else
        octree.InsertEntity(c);
    }
    ready = Jumper()->GetEntityWorld() == &world;
  }
  ~JumpTargetingArena() {
    for (TERef& c : characters) {
      if (c.As<TCharacterE>()->octreeNode) world.GetEntityManager().GetEntityOctree().RemoveEntity(c.As<TCharacterE>());
      world.GetEntityManager().GetRoot().RemoveEntity(c.As<TCharacterE>());
    }
    world.SetFootprintController(nullptr);
    world.SetMoveFinder(nullptr);
    map.Deactivate();
  }
  TCharacterE* Jumper() { return characters[0].As<TCharacterE>(); }
  TKZWorld* World() { return &world; }
};

JumpTargetingArena& JumpTargetingShared() {
  static JumpTargetingArena arena;
  return arena;
}

TCJumpRequest AvoidRequest() {
  TCJumpRequest request;
  request.kind = TCJumpRequest::kAvoid;
  request.minDistance = kMin;
  request.maxDistance = kMax;
  request.nodeObstructionTest = 1;
  request.nodeSearchRadius = 2.0f;
  return request;
}

// The reference: the ring, every hostile's squared distance added to every
// candidate, the best taken.
TEVector3 ScoreInALoop(JumpTargetingArena& a) {
  TCJumpCandidate candidates[TCJumpTargetingE::kMaxCandidates];
  TCharacterE* jumper = a.Jumper();
  const TEVector3 origin = jumper->worldTransform.position;
  const int32_t count = TCJumpTargetingE::CollectRing(candidates, origin, kMin, kMax);
  for (size_t h = 1; h < a.characters.size(); ++h) {
    const TEVector3 at = a.characters[h].As<TCharacterE>()->worldTransform.position;
    for (int32_t i = 0; i < count; ++i) candidates[i].score += DistanceSquared3(at, candidates[i].position);
  }
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i)
    if (candidates[i].score > candidates[best].score) best = i;
  return candidates[best].position;
}

// The same scoring with the hostiles found as the search finds them: the
// characters in the world's entity octree within the search's sphere that
// the jumper is hostile to. The search's scoring has to do this collection
// (it knows no list of hostiles); the loop above is handed the list.
TEVector3 ScoreWithCollectedHostiles(JumpTargetingArena& a, TKZEntityList* found) {
  TCJumpCandidate candidates[TCJumpTargetingE::kMaxCandidates];
  TCharacterE* jumper = a.Jumper();
  const TEVector3 origin = jumper->worldTransform.position;
  const int32_t count = TCJumpTargetingE::CollectRing(candidates, origin, kMin, kMax);
  const float radius = kMax + std::max(kMin, (kMax - kMin) * 0.5f);
  a.world.GetEntityManager().GetEntityOctree().CollectSphere(TRESphere{origin, radius}, found, jumper);
  for (int32_t h = 0; h < found->GetCount(); ++h) {
    TKZEntity* entity = found->GetEntity(h);
    if (!entity || !entity->IsCharacter() || jumper->GetHostility(entity) != 2) continue;
    const TEVector3 at = static_cast<TCharacterE*>(entity)->worldTransform.position;
    for (int32_t i = 0; i < count; ++i) candidates[i].score += DistanceSquared3(at, candidates[i].position);
  }
  found->SetCount(0);
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i)
    if (candidates[i].score > candidates[best].score) best = i;
  return candidates[best].position;
}

// The floor: what a search does less its footprint session (no marks, so
// the probes walk the bare grid) and its nearest-node query (the jumper's
// node is taken as it stands): the ring, the octree entries of the landing
// sphere, hostile scoring, the order by score, the probes in that order up
// to the first landing in the distance band, and the occupancy test there.
TEVector3 SearchFloor(JumpTargetingArena& a, std::vector<TKZEOctreeEntry>* nearby) {
  TCJumpCandidate candidates[TCJumpTargetingE::kMaxCandidates];
  TCharacterE* jumper = a.Jumper();
  const TEVector3 origin = jumper->worldTransform.position;
  const int32_t count = TCJumpTargetingE::CollectRing(candidates, origin, kMin, kMax);
  const TCJumpRequest request = AvoidRequest();
  const float ring = (static_cast<float>(jumper->GetMoveNodeRadius()) + 1.0f) * 0.707106f * 2.0f;
  nearby->clear();
  a.world.GetEntityManager().GetEntityOctree().CollectSphereEntries(
      TRESphere{origin, kMax + request.nodeSearchRadius + ring}, nearby);
  const TRESphere scoring{origin, kMax + std::max(kMin, (kMax - kMin) * 0.5f)};
  for (const TKZEOctreeEntry& entry : *nearby) {
    TKZEntity* entity = entry.entity;
    if (!TKZEOctree::EntryMeetsSphere(entry, scoring) || entity == jumper || !entity->IsCharacter() ||
        jumper->GetHostility(entity) != 2)
      continue;
    const TEVector3 at = static_cast<TCharacterE*>(entity)->worldTransform.position;
    for (int32_t i = 0; i < count; ++i) candidates[i].score += DistanceSquared3(at, candidates[i].position);
  }
  int32_t order[TCJumpTargetingE::kMaxCandidates];
  for (int32_t i = 0; i < count; ++i) order[i] = i;
  std::sort(order, order + count, [&](int32_t x, int32_t y) {
    return candidates[x].score != candidates[y].score ? candidates[x].score > candidates[y].score : x < y;
  });
  const TKZNodeManager* nodes = &a.world.GetNodeManagerObject();
  TCStraightWalkStart start;
  start.position = origin;
  start.node = jumper->GetNode();
  for (int32_t k = 0; k < count; ++k) {
    const TCJumpCandidate& c = candidates[order[k]];
    const TEVector3 v = {c.position.x - origin.x, c.position.y - origin.y, c.position.z - origin.z};
    const float distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(distance > 0.0f)) continue;
    TCStraightMoveRequest walk;
    walk.vector = {v.x / distance, v.y / distance, v.z / distance};
    walk.distance = distance;
    TKZNode landing;
    TEVector3 at;
    if (ProbeStraightWalk(&start, jumper, walk, &landing, &at, false) < 0) continue;
    const float fromOrigin = DistanceSquared3(at, origin);
    if (DistanceSquared3(at, c.position) <= request.nodeSearchRadius * request.nodeSearchRadius &&
        fromOrigin >= kMin * kMin && fromOrigin <= kMax * kMax && jumper->CanOccupyNode(nodes, landing))
      return at;
  }
  return origin;
}

void BM_JumpSearches(benchmark::State& state) {
  JumpTargetingArena& a = JumpTargetingShared();
  const TCJumpRequest request = AvoidRequest();
  TCJumpDestination destination;
  {
    TCJumpTargetingE targeting;
    if (!a.ready) {
      state.SkipWithError("the arena is not ready");
      return;
    }
    if (targeting.Init(a.World(), a.Jumper()) < 0 || targeting.FindJumpDestination(request, &destination) < 0) {
      state.SkipWithError("the search was refused");
      return;
    }
    if (!destination.valid) {
      state.SkipWithError("no destination found");
      return;
    }
  }
  const int64_t newBefore = BenchGlobalNewCalls();
  for (auto _ : state)
    for (int i = 0; i < kSearches; ++i) {
      TCJumpTargetingE targeting;
      targeting.Init(a.World(), a.Jumper());
      targeting.FindJumpDestination(request, &destination);
      benchmark::DoNotOptimize(destination.position);
    }
  state.SetItemsProcessed(state.iterations() * kSearches);
  // The searches after the first one above take nothing from the heap.
  state.counters["new_calls_per_search"] =
      static_cast<double>(BenchGlobalNewCalls() - newBefore) / static_cast<double>(state.iterations() * kSearches);
}
BENCHMARK(BM_JumpSearches);

void BM_JumpCandidateScoringReference(benchmark::State& state) {
  JumpTargetingArena& a = JumpTargetingShared();
  for (auto _ : state)
    for (int i = 0; i < kSearches; ++i) benchmark::DoNotOptimize(ScoreInALoop(a));
  state.SetItemsProcessed(state.iterations() * kSearches);
}
BENCHMARK(BM_JumpCandidateScoringReference);

void BM_JumpCandidateScoringCollectedReference(benchmark::State& state) {
  JumpTargetingArena& a = JumpTargetingShared();
  TKZEntityList found;
  int32_t hostiles = 0;
  {
    TCharacterE* jumper = a.Jumper();
    a.world.GetEntityManager().GetEntityOctree().CollectSphere(
        TRESphere{jumper->worldTransform.position, kMax + std::max(kMin, (kMax - kMin) * 0.5f)}, &found, jumper);
    for (int32_t h = 0; h < found.GetCount(); ++h)
      if (found.GetEntity(h)->IsCharacter() && jumper->GetHostility(found.GetEntity(h)) == 2) ++hostiles;
    found.SetCount(0);
  }
  if (hostiles != static_cast<int32_t>(a.characters.size()) - 1) {
    state.SkipWithError("the octree does not give the six hostiles");
    return;
  }
  for (auto _ : state)
    for (int i = 0; i < kSearches; ++i) benchmark::DoNotOptimize(ScoreWithCollectedHostiles(a, &found));
  state.SetItemsProcessed(state.iterations() * kSearches);
}
BENCHMARK(BM_JumpCandidateScoringCollectedReference);

void BM_JumpSearchFloorWithoutSession(benchmark::State& state) {
  JumpTargetingArena& a = JumpTargetingShared();
  std::vector<TKZEOctreeEntry> nearby;
  if (!a.ready) {
    state.SkipWithError("the arena is not ready");
    return;
  }
  for (auto _ : state)
    for (int i = 0; i < kSearches; ++i) benchmark::DoNotOptimize(SearchFloor(a, &nearby));
  state.SetItemsProcessed(state.iterations() * kSearches);
}
BENCHMARK(BM_JumpSearchFloorWithoutSession);

}  // namespace
