// A small view hand-off for tests: an entity manager (no world) whose
// entities' views go through the three view managers to the scenes' image
// managers, ticked the way the world step and the core's frame do it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Entity/KZView.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"

// An image that records the commands it receives.
class RecordingImage : public TKZLocalImage {
 public:
  struct Command {
    int32_t number;
    bool nullData;
    std::vector<uint8_t> bytes;
  };
  void HandleCommand(int32_t command, const void* data, int32_t length) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    commands.push_back({command, data == nullptr, bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>()});
  }
  std::vector<Command> commands;
};

class RecordingView : public TKZLocalView {
 public:
  void CreateImage(TERef& out) override { out.Adopt(new RecordingImage); }
};

// A placed entity with a recording view; or, with `placed` false, one that
// is seen without a place in the world.
class ViewedEntity : public TKZLocalEntity {
 public:
  explicit ViewedEntity(bool isPlaced = true) : placed(isPlaced) {}
  void CreateView(TERef& out) override { out.Adopt(new RecordingView); }
  uint32_t GetPresenceFlags() override { return placed ? kPresencePlaced | kPresenceView : kPresenceView; }
  bool placed;
};

class ViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityModuleClasses();
    InstallViewHooks();
    ASSERT_EQ(0, manager.ConfigureEntityOctree({0, 0, 0}, {512, 256, 512}));
    manager.SetViewManager(&simulation);
    ASSERT_EQ(0, manager.Open(nullptr));
  }
  void TearDown() override {
    manager.Close();
    application.RemovePlayerViews();
    for (TKZScene* scene : scenes)
      if (scene->GetImageManager().IsActive()) scene->GetImageManager().Deactivate();
    SetWorldClockHooks(nullptr);
  }

  // A player view for the scene, shown at once, every kind seen to `radius`
  // around `centre`.
  int32_t AddScene(TKZScene& scene, int32_t owner, const TEVector3& centre, float radius = 50.0f) {
    scene.ownerId = owner;
    const int32_t result = application.AddPlayerView(&scene, true);
    if (result < 0) return result;
    const float radii[4] = {radius, radius, radius, radius};
    shared.SetPlayerViewRadii(owner, radii);
    shared.SetViewCentre(owner, centre);
    scene.GetImageManager().InitOctree({0, 0, 0}, {512, 256, 512});
    scene.GetImageManager().Activate(&scene);
    scenes.push_back(&scene);
    return 0;
  }

  ViewedEntity* Spawn(const TEVector3& at, bool placed = true) {
    auto* entity = new ViewedEntity(placed);
    held.emplace_back(entity);
    entity->Release();
    entity->worldTransform.position = at;
    entity->boundingSphere = {at, 1.0f};
    EXPECT_EQ(0, manager.GetRoot().AddEntity(entity));
    return entity;
  }

  void Move(TKZLocalEntity* entity, const TEVector3& to) {
    TKZTransform transform = entity->GetWorldTransform();
    transform.position = to;
    entity->SetWorldTransform(transform, false);
  }

  // The end of a world step, then the main thread's frame.
  void Tick() {
    time += 33333;
    manager.TickManager(time);
    {
      TECriticalSectionGuard guard(simulation.GetLock());
      simulation.UpdatePlayerViews();
      simulation.PublishViews();
    }
    application.HandOff();
  }

  TKZView* ViewOf(TKZEntity* entity) { return entity->view.As<TKZView>(); }
  RecordingImage* ImageIn(TKZScene& scene, TKZEntity* entity) {
    return static_cast<RecordingImage*>(scene.GetImageManager().FindImageById(entity->id));
  }

  std::vector<TKZScene*> scenes;
  TKZScene scene0;
  TKZScene scene1;
  TKZSharedViewManager shared;
  TKZSimulationViewManager simulation{&shared};
  TKZApplicationViewManager application{&shared};
  std::vector<TERef> held;
  TKZEntityManager manager;
  int64_t time = 0;
};
