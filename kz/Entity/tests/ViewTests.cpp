// Views, the player views and the entity command ring, driven the way the
// world step and the core's frame drive them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "base/System/EThread.h"
#include "kz/Entity/tests/ViewTestDoubles.h"

namespace {

// --- The entity command ring ---------------------------------------------------------

TEST_F(ViewFixture, CommandsReachTheImagesWithNullDataForEmptyBlocks) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  ViewedEntity* entity = Spawn({100, 0, 100});
  Tick();
  Tick();
  ASSERT_NE(ImageIn(scene0, entity), nullptr);
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(0, entity->SendImageCommand(8209, nullptr, 0));
  EXPECT_EQ(0, entity->SendImageCommand(8210, five, 5));
  EXPECT_EQ(8, shared.GetWriteRing().dataWriteOffset) << "a 5-byte block takes 8 bytes";
  EXPECT_EQ(-1, PostEntityCommand(entity, 1, five, -1));
  Tick();
  const auto& commands = ImageIn(scene0, entity)->commands;
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].number, 8209);
  EXPECT_TRUE(commands[0].nullData);
  EXPECT_EQ(commands[1].bytes, std::vector<uint8_t>(five, five + 5));
}

TEST_F(ViewFixture, TheRingRefusesThe1025thCommandAndDeliversTheRestInOrder) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  ViewedEntity* entity = Spawn({100, 0, 100});
  Tick();
  Tick();
  for (int32_t i = 0; i < 1024; ++i) ASSERT_EQ(0, entity->SendImageCommand(i, &i, 4)) << i;
  EXPECT_EQ(-1, entity->SendImageCommand(1024, nullptr, 0));
  Tick();
  const auto& commands = ImageIn(scene0, entity)->commands;
  ASSERT_EQ(commands.size(), 1024u);
  for (int32_t i = 0; i < 1024; ++i) EXPECT_EQ(commands[static_cast<size_t>(i)].number, i);
  // Blocks too long for the ring are refused too.
  EXPECT_EQ(-1, shared.PostEntityCommand(entity->id, 1, "", 0xFFFFFF));
}

TEST(EntityCommandRing, ABlockWrapsToTheStartOnlyWhenTheOldestStartsFarEnoughIn) {
  TKZCommandRing ring;
  ASSERT_EQ(ring.SetUp(8, 64, 0xFFFFFF), S_OK);
  uint8_t block[40] = {};
  ASSERT_EQ(ring.Push(7, 1, block, 40), S_OK);  // 0..40
  ASSERT_EQ(ring.Push(7, 2, block, 12), S_OK);  // 40..52
  EXPECT_EQ(ring.Push(7, 3, block, 12), E_FAIL) << "12 bytes left at the end are not strictly more";
  ASSERT_EQ(ring.Pop(), S_OK);                  // the oldest now starts at 40
  ASSERT_EQ(ring.Push(7, 3, block, 40), S_OK);  // goes to 0
  EXPECT_EQ(ring.entries[2].offset, 0);
  EXPECT_EQ(ring.entries[2].entityId, 7);
  EXPECT_EQ(ring.Push(7, 4, block, 4), E_FAIL) << "the area is full up to the oldest block";
}

// --- Publication ------------------------------------------------------------------

TEST_F(ViewFixture, AnEntityThatEntersAndLeavesInOneTickGetsNoView) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  Tick();
  ViewedEntity* entity = Spawn({100, 0, 100});
  Move(entity, {400, 0, 400});
  Tick();
  EXPECT_EQ(ViewOf(entity), nullptr);
  EXPECT_EQ(scene0.GetImageManager().GetImageMap().GetCount(), 0);
}

TEST_F(ViewFixture, LeavingOnePlayersSphereClearsOnlyThatPlayersBit) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  ASSERT_EQ(0, AddScene(scene1, 2, {120, 0, 100}));
  ViewedEntity* entity = Spawn({110, 0, 100});
  Tick();
  Tick();
  TKZView* view = ViewOf(entity);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->playerMask, 3);
  ASSERT_TRUE(ImageIn(scene0, entity) && ImageIn(scene1, entity));
  Move(entity, {165, 0, 100});  // out of scene 0's sphere (50), inside scene 1's
  Tick();
  Tick();
  EXPECT_EQ(ViewOf(entity), view) << "the view stays";
  EXPECT_EQ(view->playerMask, 2);
  EXPECT_FALSE(ImageIn(scene0, entity)->IsVisible());
  EXPECT_TRUE(ImageIn(scene1, entity)->IsVisible());
  Move(entity, {400, 0, 400});
  Tick();
  Tick();
  EXPECT_EQ(ViewOf(entity), nullptr) << "shown to no one: removed";
  EXPECT_EQ(scene1.GetImageManager().GetImageMap().GetCount(), 0) << "its images are released";
}

TEST_F(ViewFixture, ASuspendedEntityLeavesEveryPlayerViewAndComesBackOnResume) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  ASSERT_EQ(0, AddScene(scene1, 2, {120, 0, 100}));
  ViewedEntity* entity = Spawn({110, 0, 100});
  Tick();
  Tick();
  ASSERT_NE(ViewOf(entity), nullptr);
  entity->Suspend();
  Tick();
  Tick();
  EXPECT_EQ(ViewOf(entity), nullptr) << "shown to no player while suspended";
  EXPECT_EQ(scene0.GetImageManager().GetImageMap().GetCount(), 0);
  entity->Resume();
  Tick();
  Tick();
  ASSERT_NE(ViewOf(entity), nullptr);
  EXPECT_EQ(ViewOf(entity)->playerMask, 3);
  EXPECT_TRUE(ImageIn(scene0, entity)->IsVisible());
}

TEST_F(ViewFixture, EntitiesFromBeforeTheFirstSceneGetViewsAtTheFirstPublication) {
  ViewedEntity* unplaced = Spawn({0, 0, 0}, false);
  ViewedEntity* placed = Spawn({100, 0, 100});
  EXPECT_EQ(simulation.GetPendingEntities().IndexOf(unplaced), 0) << "waits for a player view";
  Tick();
  EXPECT_EQ(ViewOf(unplaced), nullptr);
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  Tick();
  EXPECT_NE(ViewOf(unplaced), nullptr) << "entered the first player view added";
  EXPECT_NE(ImageIn(scene0, unplaced), nullptr);
  Tick();
  EXPECT_NE(ImageIn(scene0, placed), nullptr);
}

TEST_F(ViewFixture, AReappliedViewReplacesAStaleImageOfTheSameId) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  ViewedEntity* entity = Spawn({100, 0, 100});
  TERef stale(new RecordingImage);
  stale->Release();
  auto* image = stale.As<TKZImage>();
  image->entityId = entity->id;
  image->AttachToManager(&scene0.GetImageManager());
  scene0.GetImageManager().AddImage(image);
  Tick();
  Tick();
  ASSERT_NE(ImageIn(scene0, entity), nullptr);
  EXPECT_NE(ImageIn(scene0, entity), image);
  EXPECT_FALSE(image->IsAttached());
}

TEST_F(ViewFixture, AThirdPlayerViewIsRefused) {
  TKZScene third;
  ASSERT_EQ(0, AddScene(scene0, 1, {0, 0, 0}));
  ASSERT_EQ(0, AddScene(scene1, 2, {0, 0, 0}));
  third.ownerId = 3;
  EXPECT_EQ(-1, application.AddPlayerView(&third, true));
  EXPECT_EQ(application.GetPlayerCount(), 2);
  EXPECT_EQ(shared.GetPlayerViews().GetCount(), 2);
}

TEST_F(ViewFixture, ClosingTheManagerLeavesNoEntityInARegionOrAView) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  ViewedEntity* entity = Spawn({100, 0, 100});
  ViewedEntity* unplaced = Spawn({0, 0, 0}, false);
  Tick();
  Tick();
  ASSERT_NE(ViewOf(entity), nullptr);
  ASSERT_NE(ViewOf(unplaced), nullptr);
  ASSERT_EQ(0, manager.Close());
  EXPECT_EQ(ViewOf(entity), nullptr);
  EXPECT_EQ(ViewOf(unplaced), nullptr);
  EXPECT_EQ(shared.GetFirstLive(), nullptr);
  EXPECT_EQ(manager.GetRegionManager().GetViewRegions().GetCount(), 0);
  EXPECT_EQ(entity->flags & (TKZEntity::kFlagRegionTracked | TKZEntity::kFlagRegionPending), 0u);
  EXPECT_FALSE(simulation.IsPrimed());
  application.RemovePlayerViews();
  EXPECT_EQ(scene0.GetImageManager().GetImageMap().GetCount(), 0) << "the main thread released the images";
}

// --- Scenes that go while views are live ----------------------------------------------

TEST_F(ViewFixture, ASceneDeactivatedWhileViewsAreLiveTakesItsPlayerViewWithIt) {
  auto* first = new TKZScene;
  ASSERT_EQ(0, AddScene(*first, 1, {100, 0, 100}));
  ViewedEntity* entity = Spawn({100, 0, 100});
  Tick();
  Tick();
  ASSERT_NE(ImageIn(*first, entity), nullptr);
  ASSERT_TRUE(shared.AreViewsLive());

  // The scene's deactivation, then the scene goes; the world runs on.
  application.RemovePlayerViews();
  first->GetImageManager().Deactivate();
  scenes.pop_back();
  delete first;
  EXPECT_EQ(shared.GetPlayerViews().GetCount(), 0);
  entity->SendImageCommand(8209, nullptr, 0);
  Tick();
  Tick();
  EXPECT_EQ(ViewOf(entity), nullptr) << "shown to no player any more";
  EXPECT_EQ(manager.GetRegionManager().GetViewRegions().GetCount(), 0) << "its regions went with it";

  // The next scene gets the first index and sees the entity.
  ASSERT_EQ(0, AddScene(scene1, 2, {100, 0, 100}));
  ASSERT_EQ(shared.GetPlayerViews().GetCount(), 1);
  EXPECT_EQ(shared.GetPlayerViews().Get(0)->playerIndex, 0);
  Tick();
  Tick();
  ASSERT_NE(ViewOf(entity), nullptr);
  EXPECT_EQ(ViewOf(entity)->playerMask, 1);
  EXPECT_NE(ImageIn(scene1, entity), nullptr);
}

TEST_F(ViewFixture, TheHandOffAfterAResetReleasesTheImagesAndTheNextSceneIsPlayerZero) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  ViewedEntity* entity = Spawn({100, 0, 100});
  Tick();
  Tick();
  ASSERT_NE(ImageIn(scene0, entity), nullptr);
  ASSERT_EQ(0, manager.Close());  // the entity manager deactivates: the views reset
  EXPECT_FALSE(shared.AreViewsLive());
  application.HandOff();
  EXPECT_EQ(scene0.GetImageManager().GetImageMap().GetCount(), 0) << "the closed world's images went";
  EXPECT_EQ(shared.GetFirstRemoved(), nullptr);
  ASSERT_EQ(0, AddScene(scene1, 2, {100, 0, 100}));
  ASSERT_EQ(shared.GetPlayerViews().GetCount(), 1);
  EXPECT_EQ(shared.GetPlayerViews().Get(0)->playerIndex, 0);
}

// --- The hand-off's unlocked windows ---------------------------------------------------

// The hand-off lets the view-list lock go between applying the views and
// releasing the removed ones; the simulation thread may publish there. This
// main-thread manager runs the publications of `window` right after its
// first applied view, as the simulation thread would once the lock is free.
class WindowedHandOff : public TKZApplicationViewManager {
 public:
  using TKZApplicationViewManager::TKZApplicationViewManager;
  int32_t HandleView(TKZView* view, int32_t mode) override {
    const int32_t result = TKZApplicationViewManager::HandleView(view, mode);
    if (mode == 1 && window) {
      auto run = std::move(window);
      window = nullptr;
      TEHeapScopeGuard scope(nullptr);  // the simulation thread's own heap
      run();
    }
    return result;
  }
  std::function<void()> window;
};

TEST_F(ViewFixture, AViewPublishedAndRemovedWithinOneHandOffIsNotAppliedAfterItGoes) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  ViewedEntity* entity = Spawn({100, 0, 100});
  Tick();
  Tick();
  ASSERT_NE(ImageIn(scene0, entity), nullptr);
  const auto publish = [&] {
    time += 33333;
    manager.TickManager(time);
    TECriticalSectionGuard guard(simulation.GetLock());
    simulation.UpdatePlayerViews();
    simulation.PublishViews();
  };
  Move(entity, {101, 0, 100});
  publish();  // the view waits to be applied
  WindowedHandOff display(&shared);
  display.window = [&] {
    Move(entity, {102, 0, 100});
    publish();  // waits to be applied again
    Move(entity, {400, 0, 400});
    publish();  // leaves the only player view: removed
  };
  display.HandOff();  // releases the removed view
  EXPECT_EQ(ViewOf(entity), nullptr);
  EXPECT_EQ(shared.GetFirstRemoved(), nullptr);
  EXPECT_TRUE(shared.GetApplyVector().empty()) << "a removed view waits for no application";
  application.HandOff();
  EXPECT_EQ(scene0.GetImageManager().GetImageMap().GetCount(), 0);
}

TEST(ImageManager, AnImageAddedWhileInactiveLeavesTheUpdateSetWithTheManager) {
  RegisterEntityModuleClasses();
  for (bool detach : {true, false}) {
    TKZImageManager manager;
    auto* image = new TKZLocalImage;
    image->entityId = 5;
    image->SetVisible(true);
    image->SetWantsFrameUpdate(true);
    image->AttachToManager(&manager);
    manager.AddImage(image);
    manager.RemoveImage(image);
    if (detach) image->DetachFromManager(&manager);
    image->Release();  // the last reference: the image goes
    TKZImageFrameRecord frame{};
    manager.UpdateImages(frame);  // reads no image that went
  }
}

// --- Two threads ---------------------------------------------------------------------

// The simulation side moves, posts and publishes; the main thread hands off
// each frame; the world's bounded wait on the hand-off event sits between.
class ThreadedViews : public ViewFixture {};

TEST_F(ThreadedViews, SimulationAndMainThreadRun10000TicksClean) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  std::vector<ViewedEntity*> entities;
  for (int32_t i = 0; i < 8; ++i) entities.push_back(Spawn({80.0f + 5.0f * i, 0, 100}));
  TEThreadEvent handedOff;
  handedOff.Set();
  std::atomic<bool> done{false};
  std::atomic<int64_t> handOffs{0};
  std::thread main([&] {
    while (!done.load()) {
      handedOff.Reset();
      application.HandOff();
      handOffs.fetch_add(1);
      handedOff.Set();
      std::this_thread::yield();
    }
  });
  // The event only says no hand-off is under way; a tick's commands fit the
  // ring when a whole hand-off has run since the last publication, so the
  // simulation side waits for two more to finish (the first may have begun
  // before it published).
  const auto awaitHandOffAfterPublish = [&] {
    const int64_t target = handOffs.load() + 2;
    for (int32_t spins = 0; handOffs.load() < target; ++spins) {
      if (spins > 5000000) return false;
      std::this_thread::yield();
    }
    return true;
  };
  int32_t refused = 0;
  for (int32_t tick = 0; tick < 10000; ++tick) {
    for (size_t i = 0; i < entities.size(); ++i) {
      const float x = (tick + static_cast<int32_t>(i) * 7) % 40 < 20 ? 100.0f : 170.0f;
      Move(entities[i], {x + static_cast<float>(i), 0, 100});
      if (entities[i]->view && entities[i]->SendImageCommand(8209 + tick % 4, &tick, 4) < 0) ++refused;
    }
    time += 1000;
    manager.TickManager(time);
    ASSERT_TRUE(handedOff.Wait(5000));
    {
      TECriticalSectionGuard guard(simulation.GetLock());
      simulation.UpdatePlayerViews();
      simulation.PublishViews();
    }
    ASSERT_TRUE(awaitHandOffAfterPublish());
  }
  done.store(true);
  main.join();
  application.HandOff();
  EXPECT_EQ(refused, 0);
  int32_t shown = 0;
  for (ViewedEntity* entity : entities) shown += ImageIn(scene0, entity) != nullptr;
  EXPECT_GT(shown, 0);
}

TEST_F(ThreadedViews, ScenesDeactivatedAndActivatedOnTheMainThreadWhileTheWorldRuns) {
  ASSERT_EQ(0, AddScene(scene0, 1, {100, 0, 100}));
  scenes.clear();  // the main thread below owns the scenes from here
  std::vector<ViewedEntity*> entities;
  for (int32_t i = 0; i < 6; ++i) entities.push_back(Spawn({90.0f + 4.0f * i, 0, 100}));
  std::atomic<bool> done{false};
  std::atomic<int32_t> swaps{0};
  std::thread main([&] {
    // The display: hands off every frame, and every few frames deactivates
    // its scene (which then goes) and activates a new one.
    TKZScene* scene = &scene0;
    std::unique_ptr<TKZScene> owned;
    for (int32_t frame = 0; !done.load(); ++frame) {
      application.HandOff();
      if (frame % 7 != 6) {
        std::this_thread::yield();
        continue;
      }
      application.RemovePlayerViews();
      scene->GetImageManager().Deactivate();
      auto next = std::make_unique<TKZScene>();
      next->ownerId = 1;
      if (application.AddPlayerView(next.get(), true) < 0) break;
      next->GetImageManager().InitOctree({0, 0, 0}, {512, 256, 512});
      next->GetImageManager().Activate(next.get());
      owned = std::move(next);  // the previous scene goes here
      scene = owned.get();
      swaps.fetch_add(1);
    }
    application.RemovePlayerViews();
    scene->GetImageManager().Deactivate();
  });
  const float radii[4] = {50.0f, 50.0f, 50.0f, 50.0f};
  for (int32_t tick = 0; tick < 3000 || swaps.load() < 20; ++tick) {
    // The world sets the player's view from the client's data each tick.
    shared.SetPlayerViewRadii(1, radii);
    shared.SetViewCentre(1, {100, 0, 100});
    for (size_t i = 0; i < entities.size(); ++i) {
      const float x = (tick + static_cast<int32_t>(i) * 5) % 30 < 15 ? 100.0f : 170.0f;
      Move(entities[i], {x + static_cast<float>(i), 0, 100});
      if (entities[i]->view) entities[i]->SendImageCommand(8209, &tick, 4);
    }
    time += 1000;
    manager.TickManager(time);
    {
      TECriticalSectionGuard guard(simulation.GetLock());
      simulation.UpdatePlayerViews();
      simulation.PublishViews();
    }
    if (tick > 200000) break;
    std::this_thread::yield();
  }
  done.store(true);
  main.join();
  EXPECT_GE(swaps.load(), 20);
  EXPECT_EQ(shared.GetPlayerViews().GetCount(), 0);
  // The last retired player view goes at the next publication.
  {
    TECriticalSectionGuard guard(simulation.GetLock());
    simulation.UpdatePlayerViews();
    simulation.PublishViews();
  }
  EXPECT_EQ(shared.GetRetiredPlayerViews().GetCount(), 0);
  EXPECT_EQ(manager.GetRegionManager().GetViewRegions().GetCount(), 0);
}

}  // namespace
