// Images and the image manager, regions and the region manager, and the
// debug render family.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kz/Entity/KZDebugRender.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Entity/KZRegion.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

// --- Images ----------------------------------------------------------------------------

class CountingImage : public TKZLocalImage {
 public:
  // The hook runs before the base class update, so whatever it does to the update set happens
  // while the manager is still looping over that set.
  void UpdateFrame(const TKZImageFrameRecord& frame) override {
    ++updates;
    if (onUpdate) onUpdate(this);
    TKZLocalImage::UpdateFrame(frame);
  }
  int32_t updates = 0;
  // A plain function pointer takes only lambdas without captures, so a hook gets its state through
  // the image passed to it, such as the other member, or through statics.
  void (*onUpdate)(CountingImage*) = nullptr;
  CountingImage* other = nullptr;
};

// Answers the same shadow level for any sphere, which leaves the scene's shadow switch and
// distance as the inputs a cull test varies.
class ShadowScene : public TKZScene {
 public:
  int32_t ShadowTest(const TRESphere&) override { return level; }
  int32_t level = 1;
};

class ImageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The octree is set up before activation, and an ASSERT here stops the test before anything is
    // added to a half-built manager.
    ASSERT_TRUE(manager().InitOctree({0, 0, 0}, {512, 256, 512}));
    ASSERT_EQ(0, manager().Activate(&scene));
    scene.cameraPosition = {100, 10, 200};
    // The camera looks down negative z from z 200, so an image at the same x and y with a smaller
    // z lies straight ahead and its distance is 200 minus its z.
    TREFrustumCameraValues camera = {{100, 10, 200}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 1.0f, 1.0f, 0.5f, 500.0f};
    ViewFrustumFromCamera(camera, &scene.cameraFrustum);
  }
  TKZImageManager& manager() { return scene.GetImageManager(); }
  // A new image starts with one reference; held takes its own and Release gives up the first, so
  // held keeps the image alive even after the manager lets it go. The entity ID must be set before
  // AddImage, because the image map and waiting links find the image by it.
  CountingImage* Add(int32_t id, const TEVector3& at) {
    auto* image = new CountingImage;
    held.emplace_back(image);
    image->Release();
    image->entityId = id;
    TKZLocalImage::Transform transform{at, {0, 0, 0, 1}};
    image->SetTransform(transform);
    image->SetBoundingSphere(at, 1.0f);
    image->AttachToManager(&manager());
    manager().AddImage(image);
    return image;
  }
  // Reads the list left by the last Cull, so a test must cull again after changing the scene
  // before asking.
  bool Listed(TKZImage* image) {
    const auto& list = manager().GetRenderList();
    return std::find(list.begin(), list.end(), image) != list.end();
  }
  ShadowScene scene;
  // Declared after scene and therefore destroyed first: these references are dropped while the
  // manager still exists.
  std::vector<TERef> held;
};

TEST_F(ImageManagerTest, UpdateSetChangesDuringTheLoopWaitForItsEnd) {
  CountingImage* self = Add(1, {10, 0, 10});
  CountingImage* late = Add(2, {20, 0, 20});
  self->other = late;
  // Removes the running image and adds another from inside the loop. Both changes must be held
  // back, or the loop would walk a set that shifts under it.
  self->onUpdate = [](CountingImage* image) {
    image->SetWantsFrameUpdate(false);
    EXPECT_TRUE(image->manager->IsInUpdateSet(image)) << "still in the set inside the loop";
    image->other->SetWantsFrameUpdate(true);
  };
  self->SetWantsFrameUpdate(true);
  ASSERT_TRUE(manager().IsInUpdateSet(self));
  manager().UpdateImages({});
  EXPECT_EQ(self->updates, 1);
  EXPECT_FALSE(manager().IsInUpdateSet(self)) << "left after the loop";
  EXPECT_EQ(late->updates, 0) << "added during the loop: next frame";
  EXPECT_TRUE(manager().IsInUpdateSet(late));
  // The second pass runs only the late image: its count goes from 0 to 1, while self, which left
  // after the first pass, stays at 1.
  manager().UpdateImages({});
  EXPECT_EQ(late->updates, 1);
  EXPECT_EQ(self->updates, 1);

  CountingImage* once = Add(3, {30, 0, 30});
  once->RequestOneUpdate();
  manager().UpdateImages({});
  manager().UpdateImages({});
  EXPECT_EQ(once->updates, 1) << "a one-shot request gives exactly one update";
  EXPECT_FALSE(manager().IsInUpdateSet(once));
}

// The update hook cannot capture a local vector, so the IDs go to a function static. It outlives
// the test, hence the clear before the pass that is measured.
std::vector<int32_t>& UpdatedIds() {
  static std::vector<int32_t> ids;
  return ids;
}

// The images update in entity order whatever their addresses and the order
// they came in: what an update adds to shared state (the wind field's
// pulses, the generator's draws) must not follow the heap.
TEST_F(ImageManagerTest, ImagesUpdateInEntityOrder) {
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < 40; ++i) {
    // 17 and 40 share no factor, so each ID from 0 to 39 comes up once but out of order: 0, 17,
    // 34, 11, 28, 5 and so on.
    const int32_t id = (i * 17) % 40;
    CountingImage* image = Add(id, {static_cast<float>(10 + i), 0, 10});
    image->onUpdate = [](CountingImage* self) { UpdatedIds().push_back(self->entityId); };
    image->SetWantsFrameUpdate(true);
    expected.push_back(id);
  }
  std::sort(expected.begin(), expected.end());
  UpdatedIds().clear();
  manager().UpdateImages({});
  // Comparing whole vectors checks the order and also that no image was skipped or updated twice.
  EXPECT_EQ(UpdatedIds(), expected);
}

TEST_F(ImageManagerTest, CullingHonoursTheViewDistanceAndTheShadowPass) {
  // Distances from the camera at z 200 are 50 for near, 120 for far and 40 for hidden. Hidden is
  // the closest, so only its display flag can keep it out.
  CountingImage* near = Add(1, {100, 10, 150});
  CountingImage* far = Add(2, {100, 10, 80});
  CountingImage* hidden = Add(3, {100, 10, 160});
  hidden->SetDisplayFlag(0);
  manager().Cull();
  EXPECT_TRUE(Listed(near));
  EXPECT_FALSE(Listed(far)) << "beyond 80 units";
  EXPECT_FALSE(Listed(hidden));

  scene.shadowSwitch = 1.0f;
  scene.shadowDistance = 0.0f;
  manager().Cull();
  EXPECT_FALSE(Listed(far)) << "a shadow distance of 0 runs no shadow pass";
  EXPECT_EQ(far->sceneBits & (TKZImage::kSceneShadow0 | TKZImage::kSceneShadow1), 0);

  // 200 covers the far image at 120, which is still outside the view distance, so its place in the
  // list can come only from the shadow pass.
  scene.shadowDistance = 200.0f;
  manager().Cull();
  EXPECT_TRUE(Listed(far)) << "a shadow level puts it in the render list";
  EXPECT_NE(far->sceneBits & TKZImage::kSceneShadow0, 0);
  // The near image is within both the view and the shadow distance, yet it must be listed once or
  // it would be handled twice.
  EXPECT_EQ(std::count(manager().GetRenderList().begin(), manager().GetRenderList().end(), near), 1);
  EXPECT_FALSE(Listed(hidden));
}

TEST_F(ImageManagerTest, LinksBindWhenTheirImageComesAndWaitWhenItLeaves) {
  TKZImageLink link;
  link.entityId = 5;
  TKZImageLink none;
  manager().BindLink(&none);
  EXPECT_EQ(none.waiting, 0) << "ID -1 is never bound";
  // No image with ID 5 exists yet, so the link is parked as waiting; adding the image below fills
  // it in without another bind call.
  manager().BindLink(&link);
  EXPECT_EQ(link.waiting, 1);
  CountingImage* image = Add(5, {10, 0, 10});
  EXPECT_EQ(link.image, image);
  EXPECT_EQ(link.waiting, 0);
  // Removal clears the pointer and puts the link back to waiting rather than dropping it, so it
  // could bind again to a later image with the same ID.
  manager().RemoveImage(image);
  EXPECT_EQ(link.image, nullptr);
  EXPECT_EQ(link.waiting, 1);
  // RemoveImage has already taken the ID out of the map, so a second removal fails.
  EXPECT_EQ(manager().GetImageMap().Remove(5), E_FAIL);
  // The link is a local that the manager's waiting list refers to, so it must be unbound before it
  // goes out of scope.
  manager().UnbindLink(&link);
  EXPECT_EQ(manager().GetUnresolvedLinks(), nullptr);
}

TEST_F(ImageManagerTest, ActivationTwiceAndDeactivationTwiceAnswerMinusOne) {
  CountingImage* image = Add(1, {10, 0, 10});
  // SetUp has already activated the manager, so this is the second activation. It is refused and
  // the image stays in the scene.
  EXPECT_EQ(-1, manager().Activate(&scene));
  EXPECT_NE(image->sceneBits & TKZImage::kSceneInScene, 0);
  EXPECT_EQ(0, manager().Deactivate());
  EXPECT_EQ(-1, manager().Deactivate());
  EXPECT_EQ(manager().GetImageMap().GetCount(), 0) << "deactivation empties the manager";
  EXPECT_EQ(image->sceneBits & TKZImage::kSceneInScene, 0);
  EXPECT_EQ(image->octreeNode, nullptr);
}

// --- Regions ----------------------------------------------------------------------------

class CountingRegion : public TKZESphereRegion {
 public:
  void OnEnter(TKZEntity*) override { ++enters; }
  void OnLeave(TKZEntity*) override { ++leaves; }
  // Counts sphere tests and leaves the answer to the real geometry, so a test can check how much
  // work a tick did as well as its outcome.
  bool Overlaps(const TKZERegionSphere& sphere) override {
    ++tests;
    return TKZESphereRegion::Overlaps(sphere);
  }
  int32_t enters = 0, leaves = 0, tests = 0;
};

class RegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, manager.ConfigureEntityOctree({0, 0, 0}, {512, 256, 512}));
    ASSERT_EQ(0, manager.Open(nullptr));
  }
  void TearDown() override { manager.Close(); }
  CountingRegion* Region(const TEVector3& centre, float radius) {
    auto* region = new CountingRegion;
    held.emplace_back(region);
    region->Release();
    region->SetSphere(&centre, radius);
    regions().AddRegion(region);
    return region;
  }
  // The flag and the sphere are written directly before the entity is added, so the first tick
  // sees it already in place. The check is an EXPECT because a gtest ASSERT cannot be used in a
  // function that returns a value.
  TKZLocalEntity* Entity(const TEVector3& at, float radius = 1.0f) {
    auto* entity = new TKZLocalEntity;
    held.emplace_back(entity);
    entity->Release();
    entity->flags |= TKZEntity::kFlagRegionTreeTested;
    entity->worldTransform.position = at;
    entity->boundingSphere = {at, radius};
    EXPECT_EQ(0, manager.GetRoot().AddEntity(entity));
    return entity;
  }
  // Goes through SetBoundingSphere, so that the next tick sees the move, and keeps the radius.
  void MoveTo(TKZLocalEntity* entity, const TEVector3& at) {
    entity->SetBoundingSphere({at, entity->boundingSphere.radius});
  }
  TKZERegionManager& regions() { return manager.GetRegionManager(); }
  std::vector<TERef> held;
  TKZEntityManager manager;
};

TEST_F(RegionTest, AnEntityMovedThreeTimesIsTestedOnceFromItsFirstSphere) {
  CountingRegion* region = Region({100, 0, 100}, 10);
  TKZLocalEntity* entity = Entity({100, 0, 100});
  manager.TickManager(1);
  ASSERT_EQ(region->enters, 1);
  // Drops the tests made by the first tick. The next one compares only the sphere at x 100 with
  // the one at x 105, both within 10 + 1 of the centre; the stops at 300 and 200 are never tested.
  region->tests = 0;
  MoveTo(entity, {300, 0, 300});
  MoveTo(entity, {200, 0, 200});
  MoveTo(entity, {105, 0, 100});
  manager.TickManager(2);
  EXPECT_EQ(region->tests, 2) << "old and new sphere, once";
  EXPECT_EQ(region->enters, 1);
  EXPECT_EQ(region->leaves, 0) << "inside before and after the tick";
}

TEST_F(RegionTest, TouchingCountsAndARegionOverFourCellsEntersOnce) {
  // Cells are 32 units wide: 64 - 5 = 59 falls in cell 1 and 64 + 5 = 69 in cell 2. The stored
  // range is half open, so it reads 1 to 3.
  CountingRegion* region = Region({64, 0, 64}, 5);  // cells 1-2 by 1-2
  EXPECT_EQ(region->cells[0], 1);
  EXPECT_EQ(region->cells[1], 3);
  TKZLocalEntity* entity = Entity({70, 0, 64}, 1.0f);  // touches: 6 = 5 + 1
  manager.TickManager(1);
  EXPECT_EQ(region->enters, 1);
  // The distance is now 7, more than 5 + 1, so one unit past touching is enough to leave.
  MoveTo(entity, {71, 0, 64});
  manager.TickManager(2);
  EXPECT_EQ(region->leaves, 1);
}

TEST(RegionCells, NegativeCoordinatesAreCellZeroAndBeyond512IsNone) {
  struct Case {
    TEVector3 centre;
    float radius;
    // First and end cell in x, then in z, with the end exclusive and at most 16. For x 500 and
    // radius 20, 480 gives cell 15 and 520 is cut to end 16. For 600 and radius 10 the first cell
    // is 18 and the end 16, an empty range.
    int32_t expected[4];
  } cases[] = {
      {{0, 0, 0}, 5, {0, 1, 0, 1}},
      {{-10, 0, 3}, 15, {0, 1, 0, 1}},
      {{600, 0, 600}, 10, {18, 16, 18, 16}},
      {{500, 0, 10}, 20, {15, 16, 0, 1}},
  };
  for (const Case& c : cases) {
    int32_t cells[4];
    TKZERegion::ComputeCells(c.centre, c.radius, cells);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(cells[i], c.expected[i]) << c.centre.x << " " << i;
  }
}

TEST_F(RegionTest, ASphereBeyondTheTreeIsNeverFound) {
  // Region and entity share one centre and would overlap, but the region's cell range is empty, so
  // no lookup reaches it.
  CountingRegion* region = Region({600, 0, 600}, 10);
  Entity({600, 0, 600});
  manager.TickManager(1);
  EXPECT_EQ(region->enters, 0);
}

TEST_F(RegionTest, RemovalLeavesEveryRegionThatHeldTheEntity) {
  CountingRegion* a = Region({100, 0, 100}, 10);
  CountingRegion* b = Region({105, 0, 100}, 10);
  TKZLocalEntity* entity = Entity({102, 0, 100});
  TKZLocalEntity* mover = Entity({98, 0, 100});
  // The entity is 2 and 3 units from the two centres and the mover 2 and 7, all within 10 + 1, so
  // each region counts two enters.
  manager.TickManager(1);
  ASSERT_EQ(a->enters, 2);
  ASSERT_EQ(b->enters, 2);
  // The leave calls come from the removal itself, with no tick in between.
  ASSERT_EQ(0, manager.GetRoot().RemoveEntity(entity));
  EXPECT_EQ(a->leaves, 1);
  EXPECT_EQ(b->leaves, 1);
  // Moved away and removed in the same tick: the regions still saw it
  // inside, so it leaves them.
  MoveTo(mover, {300, 0, 300});
  ASSERT_EQ(0, manager.GetRoot().RemoveEntity(mover));
  EXPECT_EQ(a->leaves, 2);
  EXPECT_EQ(b->leaves, 2);
  // The mover's move was still pending when it was removed; a tick that still processed it would
  // count a third leave.
  manager.TickManager(2);
  EXPECT_EQ(a->leaves, 2) << "nothing waits for the removed entity";
}

// --- Debug render family ------------------------------------------------------------

class OrderRecorder : public TKZDebugRenderData {
 public:
  HRESULT ClearLines() override {
    order += "begin ";
    return 0;
  }
  HRESULT ClearTriangles() override {
    order += "end";
    return 0;
  }
  std::string order;
};

TEST(DebugRender, TheRecorderAcceptsLinesAndFlushesInTwoSteps) {
  // The base recorder answers -2 to the declaration, buffer, flush and screen line calls, but 0 to
  // adding triangles, lines and arrows, so callers can add shapes with no device behind it.
  TKZDebugRenderData data;
  const TEVector3 p{0, 0, 0};
  EXPECT_EQ(data.CreateDeclaration(), -2);
  EXPECT_EQ(data.ReleaseDeclaration(), -2);
  EXPECT_EQ(data.CreateVertexBuffer(), -2);
  EXPECT_EQ(data.ReleaseVertexBuffer(), -2);
  EXPECT_EQ(data.AddTriangle(p, p, p, 0), 0);
  EXPECT_EQ(data.DrawLine(p, p, 0, 0), 0);
  EXPECT_EQ(data.DrawLines(&p, 0, 0, 0), 0);
  EXPECT_EQ(data.DrawUserPrimitives(0, nullptr, 0, 0), -2);
  EXPECT_EQ(data.FlushTriangles(), -2);
  EXPECT_EQ(data.FlushLines(), -2);
  EXPECT_EQ(data.DrawScreenLine({0, 0}, {1, 1}, 0), -2);
  EXPECT_EQ(data.DrawArrow2D({0, 0}, {1, 1}, 0), 0);
  EXPECT_EQ(data.ClearAll(), 0);
  // ClearAll must reach both overrides through virtual calls, lines before triangles; the recorded
  // string shows the order.
  OrderRecorder recorder;
  EXPECT_EQ(recorder.ClearAll(), 0);
  EXPECT_EQ(recorder.order, "begin end");
}

// The entities whose views an update queued.
std::vector<TKZEntity*>& QueuedViews() {
  static std::vector<TKZEntity*> queued;
  return queued;
}

class DebugRenderWorld : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The hooks are global and outlive the fixture, so the earlier set is kept for TearDown to put
    // back.
    saved_ = GetWorldClockHooks();
    Start();
    // Starts from a copy of the current hooks and replaces one member, so the others keep working.
    TKZWorldClockHooks hooks = GetWorldClockHooks();
    hooks.queueViewUpdate = [](TKZEntity* entity) { QueuedViews().push_back(entity); };
    SetWorldClockHooks(&hooks);
    QueuedViews().clear();
  }
  void TearDown() override {
    SetWorldClockHooks(&saved_);
    map.Deactivate();
    WorldFixture::TearDown();
  }
  TKZWorldClockHooks saved_;
};

TEST_F(DebugRenderWorld, AnUpdateQueuesTheViewAndTheImageFlushes) {
  TERef ref(new TKZDebugRenderE);
  ref->Release();
  auto* entity = ref.As<TKZDebugRenderE>();
  EXPECT_EQ(TKZEntity::kPresenceView, entity->GetPresenceFlags());
  ASSERT_EQ(0, world.GetEntityManager().GetRoot().AddEntity(entity));
  EXPECT_TRUE(entity->IsScheduled()) << "activation schedules it at once";
  entity->CreateView(entity->view);
  ASSERT_TRUE(entity->view && entity->view->IsKindOf(TKZDebugRenderV::kClassId));

  world.GetEntityManager().TickManager(1000);
  ASSERT_EQ(1u, QueuedViews().size()) << "the update queued the view";
  EXPECT_EQ(entity, QueuedViews()[0]);
  EXPECT_TRUE(entity->IsScheduled()) << "and rescheduled it";
  world.GetEntityManager().TickManager(2000);
  EXPECT_EQ(2u, QueuedViews().size()) << "once per update";

  // The installed hook only records the request, so the test itself carries out the steps from
  // entity to view to image.
  auto* view = entity->view.As<TKZDebugRenderV>();
  view->CopyFromEntity(0, entity);
  TERef image;
  view->CreateImage(image);
  ASSERT_TRUE(image && image->IsKindOf(TKZDebugRenderI::kClassId));
  auto* debugImage = image.As<TKZDebugRenderI>();
  TKZEntityResource* before = debugImage->resource;
  TKZEntityResource other;
  view->resource = &other;  // differs from the image's
  view->ApplyToImage(1, debugImage);
  EXPECT_EQ(before, debugImage->resource) << "the view hands the image nothing";
  // Takes back the pointer to the local resource so that the view does not keep it.
  view->resource = nullptr;
  const TEVector3 p{0, 0, 0};
  TKZDebugRenderData& recorder = debugImage->recorder;
  EXPECT_EQ(0, recorder.AddTriangle(p, p, p, 0));
  EXPECT_EQ(0, recorder.DrawLine(p, p, 0, 1));
  EXPECT_EQ(0, recorder.DrawLines(&p, 1, 0, 0));
  EXPECT_EQ(0, recorder.ClearAll()) << "the flush succeeds";
  // ref still holds the entity after its removal, so its view can be released on the next line.
  world.GetEntityManager().GetRoot().RemoveEntity(entity);
  entity->view.ReleaseRef();
}

TEST(DebugRender, TheSceneKeepsItsDebugImagesInItsSelection) {
  TKZScene scene;
  TERef image(new TKZDebugRenderI);
  image->Release();
  TERef plain(new TKZLocalImage);
  plain->Release();
  image.As<TKZImage>()->entityId = 1;
  plain.As<TKZImage>()->entityId = 2;
  scene.GetImageManager().AddImage(image.As<TKZImage>());
  scene.GetImageManager().AddImage(plain.As<TKZImage>());
  // Both images were added, but only the debug one enters the selection; the ASSERT guards the
  // read of index 0 below.
  ASSERT_EQ(scene.GetDebugRenderSelection().GetCount(), 1);
  EXPECT_EQ(scene.GetDebugRenderSelection().GetImage(0), image.Get());
  scene.Render(TKZSceneRenderRecord{});
  scene.GetImageManager().RemoveImage(image.As<TKZImage>());
  EXPECT_EQ(scene.GetDebugRenderSelection().GetCount(), 0);
  scene.GetImageManager().RemoveImage(plain.As<TKZImage>());
}

}  // namespace

namespace {

// Globals, because the draw callback has no captures through which to report back.
int g_physicsDraws = 0;
TREDebugRenderer* g_physicsLines = nullptr;

TEST(DebugRender, TheSelectionDrawsThePhysicsOnlyWhenItAsksAndHasLines) {
  SetPhysicsDebugDraw([](TREDebugRenderer* lines) {
    ++g_physicsDraws;
    g_physicsLines = lines;
  });
  TKZDebugRenderSelectionI selection;
  TKZDebugRenderData lines;
  // Drawing needs three things at once: showPhysics set, a line recorder and an installed
  // callback. Each call that expects no draw lacks exactly one of them, so the count goes 0, 0, 1,
  // 1.
  RenderDebugSelection(selection, nullptr, &lines);
  EXPECT_EQ(g_physicsDraws, 0) << "not asked";
  selection.showPhysics = 1;
  RenderDebugSelection(selection, nullptr, nullptr);
  EXPECT_EQ(g_physicsDraws, 0) << "nothing to draw into";
  RenderDebugSelection(selection, nullptr, &lines);
  EXPECT_EQ(g_physicsDraws, 1);
  EXPECT_EQ(g_physicsLines, &lines);
  // Also leaves no callback installed for tests that run later in the same process.
  SetPhysicsDebugDraw(nullptr);
  RenderDebugSelection(selection, nullptr, &lines);
  EXPECT_EQ(g_physicsDraws, 1) << "none installed";
}

}  // namespace
