// Forty carriers transporting ten objects, four to an object, in updates of
// 33 ms while the objects move: the transport update (placement at the
// attach point, facing, the pick-up pose blend by grip height, the leg
// animation choice and speed, the stage multimedia) against placing the
// carriers at their attach points alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Items/TransportActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Transportables.h"
#include "game/Settings/Records/AttachPoints.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"

namespace {

// A yard of objects and their carriers is built once and shared by both benchmarks. Its
// constructor makes the leg animation, the attach points and the world, then ties each carrier to
// its object through an attach request and a started transport action. Both loops move the objects
// by the same steps, and that movement is timed in both. One then updates the actions, while the
// other only computes and sets the carriers' places.
constexpr int32_t kObjects = 10;
constexpr int32_t kCarriersEach = 4;
constexpr int64_t kUpdate = 33333;
constexpr int32_t kKey = 7;

class BenchCarrier : public TMinionE {
 public:
  // Links the embedded tracker back to its carrier; the override below is how other code reaches
  // it.
  BenchCarrier() { child.entity = this; }
  TEObject* GetAttachTrackerChild() override { return &child; }
  TAttachTrackerChildE child;
};

// Builds everything in its constructor, where any failed step returns early. Ready is set on the
// last line alone, so a half-built yard leaves it false and the benchmarks skip.
struct TransportYard {
  TERef world;
  TEResourceManager resources;
  TERef animation;
  TCharacterR kind;
  TCTransportActionR transport;
  TAttachTrackerR points;
  std::vector<TERef> objects, carriers, actions;
  int64_t now = 0;
  bool ready = false;

  TransportYard() {
    RegisterCharacterClasses();
    RegisterActionClasses();
    world.Adopt(new TKZWorld);
    TKZWorld& w = *world.As<TKZWorld>();
    w.GetEntityManager().Open(&w);
    animation.Adopt(new TREAnimationResource);
    auto* legs = animation.As<TREAnimationResource>();
    auto* track = new TREAnimation;
    track->SetName("Root");
    track->duration = 1000000;
    legs->animations.Add(track);
    track->Release();
    legs->duration = 1000000;
    // Registered before the links are resolved below, because they find the animation by this
    // name. All four links share the one resource.
    if (resources.RegisterResource(legs, "[SYSTEM]LEGS\\1", 1) != S_OK) return;
    for (TREAnimationLink* link :
         {&transport.forwardLeg, &transport.rightwardLeg, &transport.pickUpLowest, &transport.pickUpHighest})
      link->SetTargetByName("[SYSTEM]LEGS\\1");
    transport.ResolveLinks(&kind, &resources);
    const TEVector3 offsets[kCarriersEach] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
    for (const TEVector3& offset : offsets) {
      auto* point = new TAttachPoint;
      point->position = offset;
      // Points from the attach point back to the object: the point at (0, 0, -1) faces (0, 0, 1).
      point->direction = {-offset.x, 0.0f, -offset.z};
      points.points.Add(point);
      point->Release();
    }
    for (int32_t o = 0; o < kObjects; ++o) {
      objects.emplace_back();
      objects.back().Adopt(new TTransportableOE);
      auto* object = objects.back().As<TTransportableOE>();
      // Objects stand 10 apart along x, from 0 to 90, so the carriers, 1 away from their object,
      // do not mix.
      object->SetWorldTransform({{10.0f * static_cast<float>(o), 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
      if (w.GetEntityManager().GetRoot().AddEntity(object) != 0) return;
      object->BindAttachPoints(&points);
      // Sets the carrying stage directly instead of going through the stages before it.
      object->stage = TTransportableOE::kStageCarrying;
      for (int32_t i = 0; i < kCarriersEach; ++i) {
        carriers.emplace_back();
        carriers.back().Adopt(new BenchCarrier);
        auto* c = carriers.back().As<BenchCarrier>();
        c->BindResource(&kind);
        if (w.GetEntityManager().GetRoot().AddEntity(c) != 0) return;
        // Each of the four carriers passes its own number, 0 to 3, under the shared key.
        c->child.AddRequest(object, kKey, i);
        actions.emplace_back();
        transport.CreateAction(actions.back());
        auto* action = actions.back().As<TCTransportAE>();
        // The action is bound to its carrier first, then given its target, then started. The value
        // in the request is the same key the carrier's attach request used.
        action->BindToCharacter(c);
        TCTargetValueRequest record;
        record.target.entity = object;
        record.value = kKey;
        if (action->FillRequest(MakeActionRequest(kActionRequestTargetValue, record)) < 0) return;
        if (action->Start(&now) < 0) return;
      }
    }
    ready = true;
  }
  // Every object one step along x, back and forth.
  void MoveObjects(int32_t step) {
    // Steps 0 to 29 go forward by 0.05 and 30 to 59 go back, so an object strays about 1.5 and
    // returns after 60 steps.
    const float dx = (step / 30) % 2 == 0 ? 0.05f : -0.05f;
    for (TERef& held : objects) {
      auto* object = held.As<TTransportableOE>();
      const TEVector3 at = object->GetWorldTransform().position;
      object->MoveTo({at.x + dx, at.y, at.z});
    }
  }
};

// Made on the first call and reused by each later run, so positions and the clock carry on from
// where the last run stopped.
TransportYard& TheYard() {
  static TransportYard* yard = new TransportYard;  // kept to the end
  return *yard;
}

void BM_TransportUpdates(benchmark::State& state) {
  TransportYard& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no yard");
    return;
  }
  int32_t step = 0;
  int32_t running = 0;
  for (auto _ : state) {
    yard.MoveObjects(step++);
    // Continues the yard's clock, not one of this run, so the running actions never see time jump
    // back.
    yard.now += kUpdate;
    const int64_t elapsed = kUpdate;
    running = 0;
    for (size_t i = 0; i < yard.actions.size(); ++i) {
      // Carrier i and action i belong together, as the constructor adds them in pairs. The
      // carrier's local time is set to the same moment before its action runs.
      yard.carriers[i].As<BenchCarrier>()->localTime = yard.now;
      running += yard.actions[i].As<TCTransportAE>()->Update(&yard.now, &elapsed) ? 1 : 0;
    }
    benchmark::DoNotOptimize(running);
  }
  // The count is reset in each update, so this checks the last one: all 40 actions must still be
  // running, or the time would cover less work.
  if (running != kObjects * kCarriersEach) state.SkipWithError("a transport stopped");
}
BENCHMARK(BM_TransportUpdates)->Unit(benchmark::kMicrosecond);

void BM_PlacingCarriersAtAttachPointsReference(benchmark::State& state) {
  TransportYard& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no yard");
    return;
  }
  int32_t step = 0;
  for (auto _ : state) {
    yard.MoveObjects(step++);
    for (TERef& held : yard.carriers) {
      auto* c = held.As<BenchCarrier>();
      const TAttachPoint* point = c->child.GetAttachPoint(kKey);
      // A carrier without an attach point under the key is passed over, as the lines below read
      // the point.
      if (!point) continue;
      TKZTransform placed;
      // Uses the transport resource's own offset, so the reference places carriers by the same
      // distance setting.
      placed.position = GetPointAlongAttachDirection(*point, yard.transport.attachOffset);
      GetAttachYawRotation(*point, &placed.rotation);
      c->SetWorldTransform(placed, true);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlacingCarriersAtAttachPointsReference)->Unit(benchmark::kMicrosecond);

}  // namespace
