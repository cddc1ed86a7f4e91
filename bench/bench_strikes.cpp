// 50 characters sweeping their strikes through a crowd of 1,000 entities:
// the strike's sweep (candidates from the entity octree within its reach,
// then box by box) against testing every entity of the crowd against every
// box of the same sweeps.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/Records/AttachPoints.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REBoxTests.h"

namespace {

// Builds one crowd and one set of strikers, shared by both benchmarks, so the two ways of finding
// touched entities run over the same positions and facings. One benchmark hands each striker to
// CollectSweepTouches; the other builds the striker's swing itself and tests each segment box
// against the whole crowd through Touches. Both report the touches of one pass over the strikers,
// which lets their results be set side by side.
constexpr int kStrikesCrowd = 1000;
constexpr int kStrikers = 50;

// Its models are its bounding sphere.
class Bystander : public TKZLocalEntity {
 public:
  // The model tests accept everything, so the bounding sphere test alone decides a touch.
  bool ModelsIntersectSphere(const TRESphere&) override { return true; }
  bool ModelsIntersectOrientedBox(const TREOrientedBox&) override { return true; }
};

// Compares squared distances, which needs no square root. With a radius of 0.5 the limit is 0.25:
// a centre 0.4 m from the box gives 0.16 and touches, one at 0.6 m gives 0.36 and does not. The
// model test runs only after the sphere has passed.
bool Touches(TKZLocalEntity* entity, const TREOrientedBox& box) {
  const TRESphere& sphere = entity->GetEntityBoundingSphere();
  return OrientedBoxDistanceSquared(box, sphere.centre) <= sphere.radius * sphere.radius &&
         entity->ModelsIntersectOrientedBox(box);
}

struct StrikesCrowd {
  StrikesCrowd() {
    RegisterEntityModuleClasses();
    RegisterActionClasses();
    map.Create(512, 512);
    TKZWorldAttachRecord record;
    record.map = &map;
    world.AttachMap(record);
    kind.Adopt(new TCharacterR());
    kind.As<TCharacterR>()->strikeRange = 2.0f;
    strike.Adopt(new TCStrikeActionR());
    // The fixed seed repeats the same sequence of draws in every run; adding or reordering a draw
    // shifts all later positions and facings.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> xz(200.0f, 300.0f);  // a 100 m square: about 10 within a reach
    std::uniform_real_distribution<float> turn(-3.14f, 3.14f);
    for (int i = 0; i < kStrikesCrowd; ++i) {
      auto* entity = new Bystander;
      const TEVector3 at = {xz(random), 0.75f, xz(random)};
      entity->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
      world.GetEntityManager().GetRoot().AddEntity(entity);
      // Centred 0.75 m up with a radius of 0.5 m, the sphere spans heights from 0.25 to 1.25 m.
      entity->SetBoundingSphere({at, 0.5f});
      crowd.push_back(entity);
    }
    for (int i = 0; i < kStrikers; ++i) {
      auto* striker = new TCharacterE;
      striker->BindResource(kind.As<TCharacterR>());
      world.GetEntityManager().GetRoot().AddEntity(striker);
      TEQuaternion facing = {0.0f, 0.0f, 0.0f, 1.0f};
      QuaternionRotateY(&facing, turn(random));
      striker->SetWorldTransform({{xz(random), 0.0f, xz(random)}, facing}, true);
      strikers.push_back(striker);
    }
  }
  // The vectors hold plain pointers, so the references from new are given up here by hand, each
  // after its entity has left the root. The body runs before the members are destroyed, so world
  // and map still exist.
  ~StrikesCrowd() {
    for (TKZLocalEntity* entity : crowd) {
      world.GetEntityManager().GetRoot().RemoveEntity(entity);
      entity->Release();
    }
    for (TCharacterE* striker : strikers) {
      world.GetEntityManager().GetRoot().RemoveEntity(striker);
      striker->Release();
    }
  }
  TKZWorld world;
  TKZMap map;
  TERef kind, strike;
  std::vector<TKZLocalEntity*> crowd;
  std::vector<TCharacterE*> strikers;
};

StrikesCrowd& StrikesShared() {
  // Built on the first call, outside the timed loops, since both benchmarks fetch it before they
  // start.
  static StrikesCrowd crowd;
  return crowd;
}

void BM_StrikeSweeps(benchmark::State& state) {
  StrikesCrowd& c = StrikesShared();
  const auto& strike = *c.strike.As<TCStrikeActionR>();
  int64_t touched = 0;
  for (auto _ : state) {
    for (TCharacterE* striker : c.strikers) {
      // A fresh list for each striker: an entity reached by two strikers counts twice in the
      // total.
      TEObjectList out;
      CollectSweepTouches(striker, strike, 0.0f, 1.0f, &out);
      touched += out.GetCount();
    }
  }
  state.counters["touched"] = static_cast<double>(touched) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StrikeSweeps)->Unit(benchmark::kMicrosecond);

void BM_StrikeSweepsEveryEntityReference(benchmark::State& state) {
  StrikesCrowd& c = StrikesShared();
  const auto& strike = *c.strike.As<TCStrikeActionR>();
  int64_t touched = 0;
  for (auto _ : state) {
    for (TCharacterE* striker : c.strikers) {
      TSwing swing;
      // The swing must be built first, as it supplies the segment count and the boxes.
      strike.BuildSwing(striker, &swing);
      std::vector<TKZLocalEntity*> out;
      for (int32_t index = 0; index < swing.segmentCount; ++index) {
        TREOrientedBox box;
        swing.GetSegmentBox(index, &box);
        for (TKZLocalEntity* entity : c.crowd) {
          if (!Touches(entity, box)) continue;
          // Neighbouring boxes can touch the same entity. One touched by boxes 2 and 3 is added at
          // box 2 and found in the list at box 3, so it counts once for this striker.
          bool seen = false;
          for (TKZLocalEntity* e : out) seen = seen || e == entity;
          if (!seen) out.push_back(entity);
        }
      }
      touched += static_cast<int64_t>(out.size());
    }
  }
  // Dividing by the iterations gives the touches of a single pass, independent of how many passes
  // were run.
  state.counters["touched"] = static_cast<double>(touched) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StrikeSweepsEveryEntityReference)->Unit(benchmark::kMicrosecond);

}  // namespace
