// The camera manager's frame with the follow camera colliding on a synthetic
// ground (a wall behind the character, terraced ground ahead: three rays, up
// to 100 probes and the tilt's ground rays), against the same ray tests and
// probes called directly on a camera.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/Camera/Camera.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/FollowCamera.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZImage.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"

namespace {

// A wall answering collider rays and sphere tests.
class Wall : public TKZLocalImage {
 public:
  Wall() {
    boundingSphere = {{50.0f, 2.0f, 45.25f}, 10.5f};
    transform.position = boundingSphere.centre;
  }
  // Answers only queries whose filter has the lowest bit set.
  bool AcceptsQuery(uint32_t filter) override { return (filter & 1) != 0; }
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override {
    // Only mode 2 rays heading towards lower z can hit. The test also keeps a zero direction.z out
    // of the division below.
    if (probe.mode != 2 || probe.direction.z >= 0.0f) return;
    // Distance to the plane z = 45.5. A ray from (51, 1, 48) along (0, 0.447, -0.894) meets it at
    // t = 2.795 and height 2.25, inside the wall's outline.
    const float t = (45.5f - probe.origin.z) / probe.direction.z;
    const float x = probe.origin.x + probe.direction.x * t, y = probe.origin.y + probe.direction.y * t;
    // A hit is written only if it is nearer than the one already in the result, so other objects'
    // closer hits survive.
    if (t >= 0.0f && x > 40.0f && x < 60.0f && y < 10.0f && t < result->distance) {
      result->object = this;
      result->distance = t;
    }
  }
  // Treats everything below z = 45.5 as solid, whatever x and y are: a sphere at z = 46 is clear
  // with radius 0.4 and touches with radius 0.6.
  bool IntersectsQuery(const TRESphere& s) override { return s.centre.z - s.radius < 45.5f; }
};

// Makes SetWorld callable from the fixture.
class Core : public TKZCore {
 public:
  using TKZCore::SetWorld;
};

struct Fixture {
  Fixture() {
    world.Adopt(new TKZWorld);
    core.SetWorld(world.Get());
    // A 100 m terrain with a slope rising along z from 50 m.
    TKZTerrainCreateRecord size;
    size.width = size.depth = 100;
    terrain.Create(size);
    // Heights go from 0 at z = 50 to 2.9 at z = 79, on a strip 20 samples wide. They are set
    // before the node manager computes its terrain links.
    for (int z = 50; z < 80; ++z)
      for (int x = 40; x < 60; ++x) terrain.SetSample(x, z, static_cast<float>(z - 50) * 0.1f, true);
    TKZWorld* w = world.As<TKZWorld>();
    w->GetTerrainObject().Bind(&terrain);
    TKZNodeManager& nodes = w->GetNodeManagerObject();
    nodes.SetTerrain(&w->GetTerrainObject());
    nodes.SetNodeSize(200, 200);
    nodes.Init(25, 25);
    nodes.UpdateAllTerrainLinks();
    nodes.SetFieldsBuilt(true);
    scene.Initialize(nullptr);
    scene.SetCore(&core);
    wall.Adopt(new Wall);
    scene.GetImageManager().AddImage(wall.As<Wall>());
    settings.Adopt(new TCameraRS);
    manager.Adopt(new TCameraManager);
    TCameraInitRecord record;
    record.world = world.Get();
    record.scene = &scene;
    record.settings = settings.As<TCameraRS>();
    Manager().Initialize(record);
    Manager().PlaceFollowCamera({50.0f, 0.0f, 50.0f}, {0.0f, 1.0f});
    // A second camera on the same world and scene, apart from the manager's, so that the direct
    // calls leave the follow camera's state alone.
    camera.Adopt(new TCamera);
    Camera().Bind(world.Get(), &scene);
    Camera().SetPose({50.0f, 3.0f, 44.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  }
  // The manager shuts down while its world and scene still exist, and the wall leaves the image
  // manager before its reference is dropped.
  ~Fixture() {
    Manager().Shutdown();
    scene.GetImageManager().RemoveImage(wall.As<Wall>());
    core.SetWorld(nullptr);
  }
  TCameraManager& Manager() { return *manager.As<TCameraManager>(); }
  TCamera& Camera() { return *camera.As<TCamera>(); }

  // The order matters on destruction, which runs backwards: the cameras and the manager go before
  // the scene and the world, and the terrain data outlives the world whose terrain object is bound
  // to it.
  Core core;
  TKZTerrainData terrain;
  TERef world;
  TKZScene scene;
  TERef wall, settings, manager, camera;
};

// One fixture for both benchmarks, kept until the process ends; the manager's follow camera
// carries its state from one run to the next.
Fixture& CameraShared() {
  static Fixture* fixture = new Fixture;
  return *fixture;
}

void BM_ManagerUpdate(benchmark::State& state) {
  Fixture& f = CameraShared();
  TCameraFrameInfo frame;
  frame.elapsed = 33333;
  int i = 0;
  for (auto _ : state) {
    // 628 steps of 0.01 rad make about one full turn, so the focus circles (50, 48) at a radius of
    // 1 m and moves on every frame.
    const float a = static_cast<float>(i++ % 628) * 0.01f;
    frame.focus = {50.0f + std::cos(a), 0.0f, 48.0f + std::sin(a)};
    f.Manager().Update(frame);
  }
  // Both counters show the last frame's counts, not an average over the run.
  state.counters["rays"] = f.Manager().GetFollowCamera()->lastRayTests;
  state.counters["probes"] = f.Manager().GetFollowCamera()->lastProbes;
}

// Reference: the three collision rays, the probe search and the tilt's
// three ground rays, called directly.
void BM_DirectRaysAndProbes(benchmark::State& state) {
  Fixture& f = CameraShared();
  int i = 0;
  for (auto _ : state) {
    const float a = static_cast<float>(i++ % 628) * 0.01f;
    // Follows the same circle as the manager's benchmark, 1 m above the focus.
    const TEVector3 look = {50.0f + std::cos(a), 1.0f, 48.0f + std::sin(a)};
    const TEVector3 goal = {look.x, look.y + 3.0f, look.z - 6.0f};
    benchmark::DoNotOptimize(f.Camera().ClearDistance(look, goal));
    // The unit vector from look to goal: the offset (0, 3, -6) has length sqrt(45), about 6.71,
    // which is also the distance passed to the search.
    const TEVector3 u = {0.0f, 3.0f / std::sqrt(45.0f), -6.0f / std::sqrt(45.0f)};
    benchmark::DoNotOptimize(f.Camera().FindClearDistance(u, look, std::sqrt(45.0f)));
    // The rays start 3, 6 and 9 m ahead of the look point at those same heights, and point
    // straight down.
    for (float along : {3.0f, 6.0f, 9.0f}) {
      TKZNodeRayQuery query;
      InitNodeRayQuery(&query, {look.x, along, look.z + along}, {0.0f, -1.0f, 0.0f}, 2.0f * along, nullptr);
      float distance = 0.0f;
      benchmark::DoNotOptimize(f.scene.GroundRayTest(query, &distance));
    }
  }
}

BENCHMARK(BM_ManagerUpdate);
BENCHMARK(BM_DirectRaysAndProbes);

}  // namespace
