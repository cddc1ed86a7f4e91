// Interaction partners: 100 refreshes of characters' interaction managers
// among 300 characters of two hostile groups (octree visit, offers, view
// cone, partners), against the contact-sphere overlap and the cone test in
// plain code: once over a list of the characters, once over the world's
// octree walk of the contact sphere (the walk a refresh itself takes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Settings/Maps/Sides.h"
#include "game/World/World.h"
#include "kz/Entity/KZEOctree.h"
#include "testsupport/ActiveMap.h"

// Global operator new calls so far (bench_animation.cpp counts them).
int64_t BenchGlobalNewCalls();

namespace {

// One crowd, built on first use and kept until the program ends, serves all three benchmarks, and
// its characters never move after construction. The first 100 characters are the observers in each
// of them, so the times compare directly. The refresh reads its ranges from the crowd's character
// resource, while the two plain versions repeat the same numbers as constants and literals.
// SameWork checks that the refresh and the plain loop find similar numbers of partners before the
// refresh is timed.
constexpr int kInteractionsCharacters = 300;
constexpr int kRefreshes = 100;
constexpr float kInteractionsSide = 64.0f;
constexpr float kContact = 10.0f;
constexpr float kHalfAngle = 0.7853982f;  // a 90 degree cone

struct InteractionsCrowd {
  InteractionsCrowd() {
    RegisterEntityModuleClasses();
    RegisterCharacterClasses();
    RegisterSideClasses();
    testsupport::AttachActiveMap(world, map, 128, 128);
    TCPerceptionR& perception = kind.perception;
    perception.lookDirectionMode = 0;
    perception.fixedEyePoint = {0.0f, 0.0f, 0.0f};
    perception.fixedLookDirection = {0.0f, 0.0f, 1.0f};
    // The whole angle in degrees. kHalfAngle is half of it in radians, so the two must change
    // together.
    perception.fieldOfView = 90.0f;
    perception.omniscientVolumeMode = 1;
    // The plain versions repeat this radius as the 1.0f in their near distance.
    perception.omniscientRadius = 1.0f;
    perception.lineOfSightMode = 0;
    kind.detection.visibilityVolumeMode = 1;
    kind.detection.fixedSphereRadius = 0.5f;
    kind.contactRadius = kContact;
    kind.ResolveLinks();
    for (int i = 0; i < 2; ++i) {
      sides[i].Adopt(new TSideE);
      sides[i].As<TSideE>()->id = i + 1;
      groups[i].Adopt(new TGroupE);
      groups[i].As<TGroupE>()->side = sides[i];
    }
    // The fixed seed gives the same positions, and so the same partners, on every run.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> xz(0, kInteractionsSide);
    for (int i = 0; i < kInteractionsCharacters; ++i) {
      auto* character = new TCharacterE;
      character->BindResource(&kind);
      world.GetEntityManager().GetRoot().AddEntity(character);
      // Braces evaluate from left to right, so x is drawn before z. Another order would give
      // another crowd from the same seed.
      const TEVector3 at = {xz(random), 0.0f, xz(random)};
      character->worldTransform.position = at;
      character->boundingSphere = {at, 0.5f};
      TKZEOctree& octree = world.GetEntityManager().GetEntityOctree();
      // A character may already have a node once it is added to the root, and then it is moved to
      // its new sphere instead of being inserted a second time. The sphere has to be set before
      // either call.
      if (character->octreeNode)
        octree.MoveEntity(character);
      else
        octree.InsertEntity(character);
      character->lifeTracker.maximumLife = character->lifeTracker.life = 10.0f;
      // Even characters join the first group and odd ones the second, 150 in each.
      character->group = groups[i % 2];
      characters.push_back(character);
    }
  }
  // The vector holds plain pointers, so the reference from new is given back here by hand, as the
  // last step for each character. The partners are cleared and the entity leaves the world while
  // it is still alive.
  ~InteractionsCrowd() {
    for (TCharacterE* character : characters) {
      character->interactionManager.Clear();
      world.GetEntityManager().GetRoot().RemoveEntity(character);
      character->group.ReleaseRef();
      character->Release();
    }
    for (TERef& group : groups) group.As<TGroupE>()->side.ReleaseRef();
    map.Deactivate();
  }
  TWorld world;
  TKZMap map;
  TCharacterR kind;
  TERef sides[2];
  TERef groups[2];
  std::vector<TCharacterE*> characters;
};

InteractionsCrowd& InteractionsShared() {
  // The partners found in one benchmark stay in the managers for the next, because this one object
  // is never rebuilt.
  static InteractionsCrowd crowd;
  return crowd;
}

// The reference: every character tested against the observer's contact
// sphere, then its omniscient sphere or its view cone (facing +z).
int PlainOverlap(InteractionsCrowd& c, TCharacterE* observer, std::vector<TCharacterE*>* out) {
  // Clearing keeps the capacity, so a vector reserved by the caller is reused without a new
  // allocation.
  out->clear();
  const TEVector3 eye = observer->worldTransform.position;
  const float cosHalf = std::cos(kHalfAngle);
  for (TCharacterE* other : c.characters) {
    if (other == observer) continue;
    const TEVector3 centre = other->boundingSphere.centre;
    const float radius = other->boundingSphere.radius;
    // The spheres only have to touch: with a radius of 0.5 the reach is 10.5, and a squared
    // distance above 110.25 is rejected before the square root is taken.
    const float reach = kContact + radius;
    const float d2 = DistanceSquared3(eye, centre);
    if (d2 > reach * reach) continue;
    const float near = 1.0f + radius;
    const float distance = std::sqrt(d2);
    // The cosine test is loosened by the radius, so a body that straddles the cone's edge counts.
    // At distance 8 with radius 0.5 the centre must lie at least about 8 x 0.707 - 0.5 = 5.16
    // ahead in z.
    const bool inCone = distance <= radius || (centre.z - eye.z) >= cosHalf * distance - radius;
    if (d2 <= near * near || inCone) out->push_back(other);
  }
  return static_cast<int>(out->size());
}

// The same tests over the octree's walk of the contact sphere.
int OctreeOverlap(InteractionsCrowd& c, TCharacterE* observer, std::vector<TCharacterE*>* out) {
  out->clear();
  struct Walk {
    TCharacterE* observer;
    std::vector<TCharacterE*>* out;
  } walk{observer, out};
  TKZEOctreeHandler handler;
  handler.user = &walk;
  // The lambda captures nothing, so the observer and the output list reach it through the user
  // pointer. Walk is a local, which is enough because it is used only during the VisitSphere call
  // below.
  handler.callback = [](TKZLocalEntity* entity, void* user, bool*) {
    auto* w = static_cast<Walk*>(user);
    // The kind test has to come before the cast to TCharacterE further down, since the octree
    // hands over general entities.
    if (entity == w->observer || !entity->IsKindOf(TCharacterE::kClassId)) return;
    const TEVector3 eye = w->observer->worldTransform.position;
    const TEVector3 centre = entity->boundingSphere.centre;
    const float radius = entity->boundingSphere.radius;
    const float d2 = DistanceSquared3(eye, centre);
    const float near = 1.0f + radius;
    const float distance = std::sqrt(d2);
    const bool inCone = distance <= radius || (centre.z - eye.z) >= std::cos(kHalfAngle) * distance - radius;
    if (d2 <= near * near || inCone) w->out->push_back(static_cast<TCharacterE*>(entity));
  };
  // The walk gets the contact sphere itself, so the callback has no reach test of its own.
  c.world.GetEntityManager().GetEntityOctree().VisitSphere(TRESphere{observer->worldTransform.position, kContact},
                                                           handler);
  return static_cast<int>(out->size());
}

// Both find partners for the observers, in comparable numbers (the
// reference's cone widening is rounder).
bool SameWork(InteractionsCrowd& c) {
  std::vector<TCharacterE*> found;
  int refreshed = 0;
  int looped = 0;
  for (int i = 0; i < kRefreshes; ++i) {
    // This also runs the observers' first refresh outside the timed loop.
    c.characters[i]->interactionManager.Refresh();
    refreshed += static_cast<int>(c.characters[i]->interactionManager.partners.size());
    looped += PlainOverlap(c, c.characters[i], &found);
  }
  // Each total must be less than twice the other: with 100 refreshed partners, 51 to 199 looped
  // ones pass and 200 fail. Zero on either side fails too.
  return refreshed > 0 && looped > 0 && refreshed * 2 > looped && looped * 2 > refreshed;
}

void BM_InteractionRefresh(benchmark::State& state) {
  InteractionsCrowd& c = InteractionsShared();
  if (!SameWork(c)) {
    state.SkipWithError("the refresh and the loop do not find comparable partners");
    return;
  }
  // Read after SameWork, so that its vector and the first refreshes do not count.
  const int64_t newBefore = BenchGlobalNewCalls();
  for (auto _ : state)
    for (int i = 0; i < kRefreshes; ++i) c.characters[i]->interactionManager.Refresh();
  state.SetItemsProcessed(state.iterations() * kRefreshes);
  // An average over all timed refreshes: 50 calls in one iteration of 100 refreshes would show as
  // 0.5.
  state.counters["new_calls_per_refresh"] =
      static_cast<double>(BenchGlobalNewCalls() - newBefore) / static_cast<double>(state.iterations() * kRefreshes);
}
BENCHMARK(BM_InteractionRefresh);

void BM_InteractionSphereOverlapReference(benchmark::State& state) {
  InteractionsCrowd& c = InteractionsShared();
  std::vector<TCharacterE*> found;
  // An observer skips itself, so at most 299 entries are added and the vector never grows while
  // timed.
  found.reserve(kInteractionsCharacters);
  for (auto _ : state)
    for (int i = 0; i < kRefreshes; ++i) benchmark::DoNotOptimize(PlainOverlap(c, c.characters[i], &found));
  state.SetItemsProcessed(state.iterations() * kRefreshes);
}
BENCHMARK(BM_InteractionSphereOverlapReference);

void BM_InteractionOctreeOverlapReference(benchmark::State& state) {
  InteractionsCrowd& c = InteractionsShared();
  std::vector<TCharacterE*> found;
  // Reserved as in the plain loop, so the two references differ in how they reach the characters
  // and not in allocations.
  found.reserve(kInteractionsCharacters);
  for (auto _ : state)
    for (int i = 0; i < kRefreshes; ++i) benchmark::DoNotOptimize(OctreeOverlap(c, c.characters[i], &found));
  state.SetItemsProcessed(state.iterations() * kRefreshes);
}
BENCHMARK(BM_InteractionOctreeOverlapReference);

}  // namespace
