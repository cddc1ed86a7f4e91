// A physics world's step with a map's load, 2,000 static boxes and 300
// dynamic ones falling onto and resting among them, against the 33,333 µs
// tick: on Bullet, and on the recording back end (the wrapper's own cost:
// read-back, commands and retiring, with a back end that only integrates
// gravity) in the same run. Each step also queues a force for every tenth
// body, as the game's entities would.
#include <benchmark/benchmark.h>

#include <vector>

#include "physics/PhysicsActor.h"
#include "physics/PhysicsWorld.h"
#include "platform/Physics/PhysicsRecording.h"

namespace {

struct LoadedWorld {
  explicit LoadedWorld(plat::physics::Backend backend) {
    PXCSystem::InitializePXC(backend);
    world = PXCSystem::CreateWorld();
    PhysicsWorldDesc desc;
    desc.gravity = {0.0f, -9.8f, 0.0f};
    world->Init(desc);
    for (int32_t i = 0; i < 2000; ++i) {
      TPXCActor* wall = world->CreateActor();
      wall->AddBoxShape({2.0f, 1.0f, 2.0f}, PhysicsPose{}, nullptr);
      PhysicsPose pose;
      pose.position = {static_cast<float>(i % 50) * 2.0f, 0.0f, static_cast<float>(i / 50) * 2.0f};
      wall->SetInitialPose(pose);
    }
    for (int32_t i = 0; i < 300; ++i) {
      TPXCActor* body = world->CreateActor();
      body->AddBoxShape({0.5f, 0.5f, 0.5f}, PhysicsPose{}, nullptr);
      body->MakeDynamic(1.0f, false);
      PhysicsPose pose;
      pose.position = {static_cast<float>(i % 20) * 4.0f + 1.0f, 2.0f + static_cast<float>(i / 20),
                       static_cast<float>(i % 15) * 4.0f + 1.0f};
      body->SetInitialPose(pose);
      bodies.push_back(body);
    }
    world->Step(33333);
  }
  ~LoadedWorld() { PXCSystem::ShutdownPXC(); }

  void Tick() {
    for (size_t i = 0; i < bodies.size(); i += 10) bodies[i]->ApplyForce({0.0f, 5.0f, 0.0f});
    world->Step(33333);
  }

  TPXCWorld* world = nullptr;
  std::vector<TPXCActor*> bodies;
};

void BM_PhysicsStepBullet(benchmark::State& state) {
  LoadedWorld loaded(plat::physics::Backend::kBullet);
  for (auto _ : state) loaded.Tick();
  state.counters["tick_us"] = 33333;
}
BENCHMARK(BM_PhysicsStepBullet)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepRecording(benchmark::State& state) {
  LoadedWorld loaded(plat::physics::Backend::kRecording);
  for (auto _ : state) {
    loaded.Tick();
    state.PauseTiming();
    plat::physics::ClearRecordingLog(PXCSystem::GetSdk());  // the log is the test's, not the wrapper's
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PhysicsStepRecording)->Unit(benchmark::kMicrosecond);

}  // namespace
