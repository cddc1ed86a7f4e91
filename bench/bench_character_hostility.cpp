// Character targeting: the search for targetable characters around a point
// among 300 characters of two sides, against a plain loop over all of them
// with the same sphere and hostility tests; and the relation between
// characters whose sides come through leader chains of depth 4, against a
// flat lookup of two known sides.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Settings/Maps/Sides.h"
#include "game/World/World.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityList.h"
#include "testsupport/ActiveMap.h"

namespace {

// Two pairs of benchmarks each set a game query beside a simple reference over the same data. The
// data sits in two fixtures, a crowd in a world and two leader chains, each built on first use and
// then shared by its pair. The search is timed after a check that it finds as many characters as
// the loop. Raw character pointers in the fixtures stay valid because the fixture holds references
// until its destructor.
constexpr int kCharacterHostilityCharacters = 300;
constexpr float kRadius = 12.0f;

// Owns a world with an active map and the characters in it. The pointers in the character list
// carry the creation references, which the destructor releases. The world is declared first, so it
// is destroyed last, after the map and the groups.
struct Crowd {
  Crowd() {
    RegisterEntityModuleClasses();
    RegisterCharacterClasses();
    RegisterSideClasses();
    testsupport::AttachActiveMap(world, map, 128, 128);
    for (int i = 0; i < 2; ++i) {
      sides[i].Adopt(new TSideE);
      sides[i].As<TSideE>()->id = i + 1;
      groups[i].Adopt(new TGroupE);
      groups[i].As<TGroupE>()->side = sides[i];
    }
    // A fixed seed gives repeated runs the same crowd, so their times can be compared.
    std::mt19937 random(9);
    std::uniform_real_distribution<float> xz(0, 128);
    for (int i = 0; i < kCharacterHostilityCharacters; ++i) {
      auto* character = new TCharacterE;
      const TEVector3 at = {xz(random), 0.0f, xz(random)};
      character->worldTransform.position = at;
      character->boundingSphere = {at, 0.5f};
      // Even indices join side 1 and odd ones side 2, 150 each; character 0, the asker in the
      // benchmarks, is on side 1.
      character->group = groups[i % 2];
      world.GetEntityManager().GetRoot().AddEntity(character);
      // Entering the world places the character; it stands where drawn.
      character->worldTransform.position = at;
      character->boundingSphere = {at, 0.5f};
      TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
      // A character that already has a node is moved to the new sphere; one without a node has to
      // be inserted first.
      if (character->octreeNode)
        octree.MoveEntity(character);
      else
        octree.InsertEntity(character);
      character->lifeTracker.maximumLife = character->lifeTracker.life = 10.0f;
      characters.push_back(character);
    }
    for (int i = 0; i < 64; ++i) centres.push_back({xz(random), 0.0f, xz(random)});
  }
  ~Crowd() {
    for (TCharacterE* character : characters) {
      // Leaves the world before the creation reference is given up, so the pointer is still valid
      // for the removal.
      world.GetEntityManager().GetRoot().RemoveEntity(character);
      character->group.ReleaseRef();
      character->Release();
    }
    for (TERef& group : groups) group.As<TGroupE>()->side.ReleaseRef();
    map.Deactivate();
  }
  TWorld world;
  TKZMap map;
  TERef sides[2];
  TERef groups[2];
  std::vector<TCharacterE*> characters;
  std::vector<TEVector3> centres;
};

Crowd& CharacterHostilityShared() {
  static Crowd crowd;
  return crowd;
}

// Adds the hostile characters whose spheres touch the search sphere, leaving out the asker.
// Squares are compared to avoid a root: 12 plus a radius of 0.5 gives 12.5, so a squared distance
// up to and including 156.25 is in reach.
void PlainLoop(Crowd& c, TCharacterE* asker, const TEVector3& centre, TKZEntityList* list) {
  for (TCharacterE* other : c.characters) {
    if (other == asker) continue;
    const float reach = kRadius + other->boundingSphere.radius;
    if (DistanceSquared3(centre, other->boundingSphere.centre) > reach * reach) continue;
    if (asker->GetHostility(other) == TCharacterE::kHostile) list->Add(other);
  }
}

// Both ways find the same number of characters around every centre, and
// some centres find any.
bool SameAnswers(Crowd& c) {
  const uint8_t flags[2] = {0, 0};
  int32_t total = 0;
  for (const TEVector3& centre : c.centres) {
    TKZEntityList searched;
    TKZEntityList looped;
    TCharacterE::CollectTargetableCharacters(centre, c.characters[0], kRadius, &searched, flags);
    PlainLoop(c, c.characters[0], centre, &looped);
    // Counts are compared, not members, so the order in which the two ways find characters does
    // not matter.
    if (searched.GetCount() != looped.GetCount()) return false;
    total += looped.GetCount();
  }
  // Without this, a crowd in which nobody is ever found would pass as agreement.
  return total > 0;
}

void BM_CollectTargetableCharacters(benchmark::State& state) {
  Crowd& c = CharacterHostilityShared();
  if (!SameAnswers(c)) {
    // The library does not leave the function on an error, so the return has to follow.
    state.SkipWithError("the search and the loop disagree");
    return;
  }
  TCharacterE* asker = c.characters[0];
  TKZEntityList list;
  const uint8_t flags[2] = {0, 0};
  size_t q = 0;
  for (auto _ : state) {
    // Emptied on each pass; otherwise the list would grow and later passes would cost more.
    list.SetCount(0);
    TCharacterE::CollectTargetableCharacters(c.centres[q++ % c.centres.size()], asker, kRadius, &list, flags);
    benchmark::DoNotOptimize(list.GetCount());
  }
}
BENCHMARK(BM_CollectTargetableCharacters);

// Reference: every character tested by sphere overlap and relation.
void BM_CollectTargetablePlainLoop(benchmark::State& state) {
  Crowd& c = CharacterHostilityShared();
  TCharacterE* asker = c.characters[0];
  TKZEntityList list;
  size_t q = 0;
  for (auto _ : state) {
    list.SetCount(0);
    PlainLoop(c, asker, c.centres[q++ % c.centres.size()], &list);
    benchmark::DoNotOptimize(list.GetCount());
  }
}
BENCHMARK(BM_CollectTargetablePlainLoop);

// Followers four leaders deep on both sides.
struct Chains {
  // Builds five characters per side. The one at depth 0 has the group, and the others have just a
  // leader, so a follower's side can be found only by going up four links. The list holds indices
  // 0 to 4 for side 1 and 5 to 9 for side 2.
  Chains() {
    RegisterCharacterClasses();
    RegisterSideClasses();
    for (int i = 0; i < 2; ++i) {
      sides[i].Adopt(new TSideE);
      sides[i].As<TSideE>()->id = i + 1;
      groups[i].Adopt(new TGroupE);
      groups[i].As<TGroupE>()->side = sides[i];
      TERef previous;
      for (int depth = 0; depth <= 4; ++depth) {
        TERef link;
        link.Adopt(new TCharacterE);
        if (depth == 0)
          link.As<TCharacterE>()->group = groups[i];
        else
          link.As<TCharacterE>()->leader = previous;
        previous = link;
        all.push_back(link);
      }
      // A raw pointer to the character at depth 4, kept alive by the list.
      followers[i] = previous.As<TCharacterE>();
    }
    // Sets the relation in the direction that the flat lookup reads, from side 1 to id 2.
    sides[0].As<TSideE>()->relations.SetRelation(2, TSideRelationList::kNeutral);
  }
  ~Chains() {
    // Goes from followers to roots. A leader is still held by the list when its follower lets go
    // of it, so no character is destroyed inside this loop.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      it->As<TCharacterE>()->leader.ReleaseRef();
      it->As<TCharacterE>()->group.ReleaseRef();
    }
    for (TERef& group : groups) group.As<TGroupE>()->side.ReleaseRef();
  }
  TERef sides[2];
  TERef groups[2];
  std::vector<TERef> all;
  TCharacterE* followers[2] = {nullptr, nullptr};
};

Chains& SharedChains() {
  static Chains chains;
  return chains;
}

void BM_HostilityOverLeaderChains(benchmark::State& state) {
  Chains& c = SharedChains();
  for (auto _ : state) benchmark::DoNotOptimize(c.followers[0]->GetHostility(c.followers[1]));
}
BENCHMARK(BM_HostilityOverLeaderChains);

// Reference: the relation of the sides of the two chains' roots, read
// flat through their groups.
void BM_HostilityFlatSideLookup(benchmark::State& state) {
  Chains& c = SharedChains();
  TCharacterE* a = c.all[0].As<TCharacterE>();
  // Index 5 is the root of the second chain, after the five characters of the first.
  TCharacterE* b = c.all[5].As<TCharacterE>();
  for (auto _ : state) {
    // Makes the compiler assume that memory may have changed, so the lookup is not moved out of
    // the loop.
    benchmark::DoNotOptimize(a);
    TSideE* mine = a->group.As<TGroupE>()->GetSide();
    TSideE* theirs = b->group.As<TGroupE>()->GetSide();
    benchmark::DoNotOptimize(mine->relations.GetRelation(theirs->id));
  }
}
BENCHMARK(BM_HostilityFlatSideLookup);

}  // namespace
