// A best pick among 200 candidates spread in front of the player, the share
// of a 33,333 microsecond tick a lock press takes; and a side pick from the
// middle of them.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Player/PlayerFocus.h"
#include "kz/Entity/KZEntity.h"

namespace {

// Both benchmarks time PickBestCandidate over one shared scene: a grid of active, targetable
// entities inside a hand-built view frustum. They differ only in the request, which is the default
// for the best pick and has a side mode and a current target for the side pick. The scene,
// including its hate list, is built once and carried over from pick to pick.
constexpr int kCandidates = 200;

struct Scene {
  // Holds the references that keep the entities alive; the candidates are filled from plain
  // pointers to the same objects.
  std::vector<TERef> entities;
  std::vector<TFocusCandidate> candidates;
  TFocusFrame frame;
  TFocusSettings settings;
  TFocusHateList history;
};

Scene& TheScene() {
  // Allocated once and never deleted, so the entities last until the process ends. The base
  // library is started before the first entity is made.
  static Scene* scene = [] {
    StartupBaseLibrary();
    auto* made = new Scene;
    made->frame.frustum.forward = {0.0f, 0.0f, 1.0f};
    made->frame.frustum.up = {0.0f, 1.0f, 0.0f};
    made->frame.frustum.right = {1.0f, 0.0f, 0.0f};
    made->frame.frustum.fieldOfView = 1.2f;
    made->frame.frustum.aspect = 1.5f;
    made->frame.frustum.nearDistance = 0.1f;
    made->frame.frustum.farDistance = 25.0f;
    made->frame.frustum.valid = true;
    for (int i = 0; i < kCandidates; ++i) {
      made->entities.emplace_back();
      made->entities.back().Adopt(new TKZEntity);
      auto* entity = made->entities.back().As<TKZEntity>();
      entity->flags |= TKZEntity::kFlagActive;
      TFocusCandidate c;
      c.entity = entity;
      // Ten rows of 20: index 0 is at x = -10, z = 2 and index 199 at x = 9, z = 20, short of the
      // far distance of 25.
      c.position = c.centre = {static_cast<float>(i % 20) - 10.0f, 0.0f, 2.0f + static_cast<float>(i / 20) * 2.0f};
      c.interaction.kind = 4;
      c.interaction.targetable = true;
      // Priorities cycle through 1, 2 and 3, so neighbours in a row differ.
      c.interaction.basePriority = 1 + i % 3;
      made->candidates.push_back(c);
    }
    return made;
  }();
  return *scene;
}

void BestPickOf200(benchmark::State& state) {
  Scene& scene = TheScene();
  const std::vector<const void*> descriptions;
  const TPickRequest request;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        PickBestCandidate(scene.candidates, request, scene.frame, scene.settings, &scene.history, descriptions));
}
BENCHMARK(BestPickOf200);

void SidePickOf200(benchmark::State& state) {
  Scene& scene = TheScene();
  const std::vector<const void*> descriptions;
  TPickRequest request;
  request.mode = TPickRequest::kPositiveSide;
  // Index 100 starts the sixth row, at x = -10 and z = 12, so the other 19 of its row lie toward
  // positive x.
  request.current = scene.candidates[kCandidates / 2].entity;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        PickBestCandidate(scene.candidates, request, scene.frame, scene.settings, &scene.history, descriptions));
}
BENCHMARK(SidePickOf200);

}  // namespace
