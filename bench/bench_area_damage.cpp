// The game world's area damage and capsule query over 2,000 characters,
// against a brute-force test of every character with the same shapes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityList.h"

namespace {

// Runs area damage and capsule queries against one shared crowd, each paired with a plain loop
// over all characters. The crowd and its 64 spheres and 64 capsules are built on first use, before
// timing starts, and stay in place for the benchmarks that follow. Each benchmark begins at query
// 0 and cycles through the same set, so an indexed query and its reference answer the same
// questions.
constexpr int kAreaDamageCharacters = 2000;

// Overlap by bounding sphere; the message is counted, not handled.
class BenchCharacter : public TCharacterE {
 public:
  // The error output is left untouched, so callers must set it beforehand.
  bool IntersectsSphere(const TRESphere& sphere, int32_t*) override { return SpheresOverlap(boundingSphere, sphere); }
  bool ModelsIntersectCapsule(const TRECapsule& capsule) override {
    return CapsuleIntersectsSphere(capsule, boundingSphere.centre, boundingSphere.radius);
  }
  void Notify(TENotifyMessage* message) override {
    // Messages with another code are ignored, so hits counts area damage alone.
    if (message->code == kNotifyAreaDamage) ++hits;
  }
  int64_t hits = 0;
};

struct Population {
  Population() {
    RegisterEntityModuleClasses();
    map.Create(512, 512);
    TKZWorldAttachRecord record;
    record.map = &map;
    world.AttachMap(record);
    // The fixed seed repeats the same layout from run to run with a given standard library.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> xz(0, 512);
    for (int i = 0; i < kAreaDamageCharacters; ++i) {
      auto* character = new BenchCharacter;
      // Braced initialisers are evaluated left to right, so x is always drawn before z.
      const TEVector3 at = {xz(random), 0.0f, xz(random)};
      // Position and sphere are written directly and before AddEntity, so the character enters the
      // world already in its place.
      character->worldTransform.position = at;
      character->boundingSphere = {at, 1.0f};
      character->lifeTracker.life = 10.0f;
      world.GetEntityManager().GetRoot().AddEntity(character);
      // The reference from new stays with this list until the destructor releases it.
      characters.push_back(character);
    }
    for (int i = 0; i < 64; ++i) {
      spheres.push_back({{xz(random), 0.0f, xz(random)}, 15.0f});
      TQueryCapsule capsule;
      capsule.start = {xz(random), 0.0f, xz(random)};
      // About 22.4 units long, lying flat in the ground plane.
      capsule.segment = {20.0f, 0.0f, 10.0f};
      capsule.radius = 2.0f;
      capsules.push_back(capsule);
    }
  }
  ~Population() {
    for (BenchCharacter* character : characters) {
      // Characters leave the root before their reference is dropped. The destructor body runs
      // ahead of member destruction, so the world still exists here.
      world.GetEntityManager().GetRoot().RemoveEntity(character);
      character->Release();
    }
  }
  TWorld world;
  TKZMap map;
  std::vector<BenchCharacter*> characters;
  std::vector<TRESphere> spheres;
  std::vector<TQueryCapsule> capsules;
};

Population& Shared() {
  static Population population;
  return population;
}

void BM_DealAreaDamage(benchmark::State& state) {
  Population& p = Shared();
  TDamageEvent event;
  size_t q = 0;
  // The index wraps after 64 queries: 63 is followed by 0.
  for (auto _ : state) benchmark::DoNotOptimize(DealAreaDamage(&p.world, &p.spheres[q++ % p.spheres.size()], &event));
}
BENCHMARK(BM_DealAreaDamage);

// Every character tested against the sphere, with the same rule and message.
void BM_BruteForceAreaDamageReference(benchmark::State& state) {
  Population& p = Shared();
  TDamageEvent event;
  TENotifyMessage message;
  // One message is prepared outside the loop and reused for every victim.
  InitNotifyMessage(&message);
  message.code = kNotifyAreaDamage;
  size_t q = 0;
  for (auto _ : state) {
    const TRESphere& sphere = p.spheres[q++ % p.spheres.size()];
    int32_t victims = 0;
    for (BenchCharacter* character : p.characters) {
      int32_t error = 0;
      // The overlap test comes first, so the damage rule is evaluated only for characters the
      // sphere touches.
      if (!character->IntersectsSphere(sphere, &error) || !CanInflictAreaDamage(character, &event)) continue;
      character->Notify(&message);
      ++victims;
    }
    benchmark::DoNotOptimize(victims);
  }
}
BENCHMARK(BM_BruteForceAreaDamageReference);

void BM_CollectEntitiesInCapsule(benchmark::State& state) {
  Population& p = Shared();
  TKZLocalEntityList list;
  size_t q = 0;
  for (auto _ : state) {
    CollectEntitiesInCapsule(&p.world, &p.capsules[q++ % p.capsules.size()], nullptr, &list, nullptr);
    benchmark::DoNotOptimize(list.GetCount());
  }
}
BENCHMARK(BM_CollectEntitiesInCapsule);

void BM_BruteForceCapsuleReference(benchmark::State& state) {
  Population& p = Shared();
  TKZLocalEntityList list;
  size_t q = 0;
  for (auto _ : state) {
    const TQueryCapsule& query = p.capsules[q++ % p.capsules.size()];
    // The query gives a start and a full segment, while TRECapsule takes a centre and a half axis.
    // A start of (100, 0, 200) with segment (20, 0, 10) becomes centre (110, 0, 205) and half axis
    // (10, 0, 5).
    const TEVector3 half = {query.segment.x * 0.5f, query.segment.y * 0.5f, query.segment.z * 0.5f};
    const TRECapsule capsule = {{query.start.x + half.x, query.start.y + half.y, query.start.z + half.z}, half,
                                query.radius};
    // Emptied for each query, otherwise the count would keep growing across iterations.
    list.SetCount(0);
    for (BenchCharacter* character : p.characters)
      if (character->IsNotPaused(0) && character->ModelsIntersectCapsule(capsule)) list.Add(character);
    benchmark::DoNotOptimize(list.GetCount());
  }
}
BENCHMARK(BM_BruteForceCapsuleReference);

}  // namespace
