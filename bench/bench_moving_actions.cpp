// 200 jumps flying their arcs through the jump action's update, against
// evaluating the same arcs (straight line plus the raised sine) in a plain
// loop, alone and with each point placed on the character. A flight step
// has to give the character its new transform, so the placed loop is the one
// that does the same work; the bare arc shows what the placement costs, and
// the stored loop (the points only written into the character's fields) the
// least a placement can cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Movement/JumpActions.h"
#include "game/Characters/Core/Character.h"

namespace {

constexpr int kJumps = 200;
constexpr int kMovingActionsSteps = 30;
constexpr int64_t kMovingActionsStep = 33333;

struct Flights {
  TERef resource;
  std::vector<TERef> characters;
  std::vector<TERef> jumps;
};

Flights& TheFlights() {
  static Flights* flights = [] {
    RegisterActionClasses();
    AllocRandomSlot();
    auto* made = new Flights;
    made->resource.Adopt(new TCJumpAR);
    auto* resource = made->resource.As<TCJumpAR>();
    for (int i = 0; i < kJumps; ++i) {
      made->characters.emplace_back();
      made->characters.back().Adopt(new TCharacterE());
      auto* c = made->characters.back().As<TCharacterE>();
      // Set up from where the flights start: the arcs are measured from it.
      c->SetLayerTransform(TKZTransform{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
      TCMoveRequest request;
      InitAttachTarget(&request.attachTarget);
      InitMoveRequest(&request);
      request.targetKind = kMoveTargetKindPosition;
      request.targetPosition = {static_cast<float>(i % 7) + 3.0f, 0.0f, 4.0f};
      request.arcMode = 2;
      request.minimumHeight = request.maximumHeight = 2.0f;
      request.anticipate = 0;
      made->jumps.emplace_back();
      resource->CreateAction(made->jumps.back());
      auto* jump = made->jumps.back().As<TCJumpAE>();
      jump->Setup(request, c, nullptr);
      jump->character = c;
    }
    return made;
  }();
  return *flights;
}

// Every jump flies: a jump set up from nowhere has no flight rate and would
// never leave the ground.
bool AllFly(const Flights& flights) {
  for (const TERef& ref : flights.jumps) {
    const auto* jump = ref.As<TCJumpAE>();
    if (!(jump->flightRate > 0.0f) || !(jump->arcHeight > 0.0f)) return false;
  }
  return true;
}

// One tick of a reference flight: the progress advanced, the arc point at it
// (the straight line from the origin plus the raised sine).
inline TEVector3 NextArcPoint(const TEVector3& to, float rate, float height, float* progress) {
  *progress += static_cast<float>(kMovingActionsStep) * 0.000001f * rate;
  if (*progress >= 2.0f) *progress = 2.0f;
  const float t = *progress - 1.0f;
  const float sine = std::sin(t * 3.14159265f);
  return {to.x * t, to.y * t + 2.0f * sine / (1.0f + sine) * height, to.z * t};
}

void BM_JumpFlights(benchmark::State& state) {
  Flights& flights = TheFlights();
  if (!AllFly(flights)) {
    state.SkipWithError("a jump does not fly");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kJumps; ++i) {
      auto* jump = flights.jumps[i].As<TCJumpAE>();
      auto* c = flights.characters[i].As<TCharacterE>();
      c->SetLayerTransform(TKZTransform{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
      jump->runningFlags = 0;
      int64_t now = 0;
      jump->Start(&now);
      for (int s = 0; s < kMovingActionsSteps; ++s) {
        now += kMovingActionsStep;
        jump->Update(&now, &kMovingActionsStep);
      }
      benchmark::DoNotOptimize(c->GetLayerTransform().position.y);
    }
  }
}
BENCHMARK(BM_JumpFlights)->Unit(benchmark::kMicrosecond);

void BM_JumpFlightsPlainArcReference(benchmark::State& state) {
  Flights& flights = TheFlights();
  std::vector<TEVector3> at(kJumps);
  for (auto _ : state) {
    for (int i = 0; i < kJumps; ++i) {
      const auto* jump = flights.jumps[i].As<TCJumpAE>();
      const TEVector3 to = jump->targetPosition;
      const float rate = jump->flightRate, height = jump->arcHeight;
      float progress = 1.0f;
      for (int s = 0; s < kMovingActionsSteps; ++s) at[i] = NextArcPoint(to, rate, height, &progress);
      benchmark::DoNotOptimize(at[i].y);
    }
  }
}
BENCHMARK(BM_JumpFlightsPlainArcReference)->Unit(benchmark::kMicrosecond);

// The same arcs, each point also set as the character's transform: what any
// flight costs before the jump's own phases, timing and facing.
void BM_JumpFlightsPlacedArcReference(benchmark::State& state) {
  Flights& flights = TheFlights();
  for (auto _ : state) {
    for (int i = 0; i < kJumps; ++i) {
      const auto* jump = flights.jumps[i].As<TCJumpAE>();
      auto* c = flights.characters[i].As<TCharacterE>();
      const TEVector3 to = jump->targetPosition;
      const float rate = jump->flightRate, height = jump->arcHeight;
      const TEQuaternion rotation = c->GetLayerTransform().rotation;
      float progress = 1.0f;
      for (int s = 0; s < kMovingActionsSteps; ++s)
        c->SetLayerTransform(TKZTransform{NextArcPoint(to, rate, height, &progress), rotation});
      benchmark::DoNotOptimize(c->GetLayerTransform().position.y);
    }
  }
}
BENCHMARK(BM_JumpFlightsPlacedArcReference)->Unit(benchmark::kMicrosecond);

// Less than any flight step may do: the same arcs, each point only written
// into the character's layer and world transforms and its bounding sphere's
// centre, with no comparison, call, bounds working-out, facing or
// notification. What a placement costs cannot go below these stores.
void BM_JumpFlightsStoredArcFloor(benchmark::State& state) {
  Flights& flights = TheFlights();
  for (auto _ : state) {
    for (int i = 0; i < kJumps; ++i) {
      const auto* jump = flights.jumps[i].As<TCJumpAE>();
      auto* c = flights.characters[i].As<TCharacterE>();
      const TEVector3 to = jump->targetPosition;
      const float rate = jump->flightRate, height = jump->arcHeight;
      const TEQuaternion rotation = c->layerTransform.rotation;
      float progress = 1.0f;
      for (int s = 0; s < kMovingActionsSteps; ++s) {
        const TEVector3 at = NextArcPoint(to, rate, height, &progress);
        c->layerTransform.position = at;
        c->layerTransform.rotation = rotation;
        c->worldTransform.position = at;
        c->worldTransform.rotation = rotation;
        c->boundingSphere.centre = at;
        benchmark::ClobberMemory();
      }
      benchmark::DoNotOptimize(c->layerTransform.position.y);
    }
  }
}
BENCHMARK(BM_JumpFlightsStoredArcFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
