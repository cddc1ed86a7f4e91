// Environment and reverb influencers through the program's path: the object's
// view applied to its image, the image entering a scene and registering with
// the scene's container, the object's enable and disable reaching the image
// as image commands, and the scene's environment manager weighing the
// registered entries by distance.
#include <gtest/gtest.h>

#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/Markers/Influencers.h"
#include "kz/World/KZEnvironment.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace influencertests {

// The entity command ring as a test sees it: every command posted goes to
// the image under test at once.
TKZImage* g_image = nullptr;
std::vector<int32_t> g_posted;

int32_t DeliverToImage(TKZEntity*, int32_t command, const void* data, int32_t size) {
  g_posted.push_back(command);
  if (g_image) g_image->HandleCommand(command, data, size);
  return 0;
}

class InfluencerScene : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterInfluencerClasses();
    RegisterInfluencerSupportClasses();
    TKZWorldClockHooks hooks = GetWorldClockHooks();
    hooks.postEntityCommand = &DeliverToImage;
    SetWorldClockHooks(&hooks);
    g_posted.clear();
    scene.GetImageManager().Activate(&scene);
    TKZEnvironmentManager& manager = scene.GetEnvironmentManager();
    manager.container = &scene.GetEnvironmentContainer();
    manager.reverbZones = &scene.GetEnvironmentContainer().GetReverbZones();
    setResource.Adopt(new TKZEnvironmentSetResource);
    setResource.As<TKZEnvironmentSetResource>()->set.rangeStart = 4.0f;
    setResource.As<TKZEnvironmentSetResource>()->set.rangeEnd = 20.0f;
    setResource.As<TKZEnvironmentSetResource>()->set.fogStart = 7.0f;
    ASSERT_EQ(resources.RegisterResource(setResource.As<TEResource>(), "Fog", 91), 0);
    environmentResource.Adopt(new TEnvironmentInfluencerR);
    Environment()->environment.SetResourceId(91);
    ASSERT_EQ(resources.RegisterResource(environmentResource.As<TEResource>(), "Hollow", 92), 0);
    reverbResource.Adopt(new TReverbInfluencerR);
  }
  void TearDown() override {
    for (TERef& ref : images) {
      auto* image = ref.As<TKZImage>();
      if (image->IsAttached()) {
        scene.GetImageManager().RemoveImage(image);
        image->DetachFromManager(&scene.GetImageManager());
      }
    }
    images.clear();
    for (TERef& ref : entities) ref.As<TKZEntity>()->UnbindResource();
    entities.clear();
    g_image = nullptr;
    scene.GetImageManager().Deactivate();
    SetWorldClockHooks(nullptr);
  }

  TEnvironmentInfluencerR* Environment() { return environmentResource.As<TEnvironmentInfluencerR>(); }

  // A placed object bound to the resource at the position, with its view.
  template <class T>
  T* Place(TKZEntityResource* resource, const TEVector3& at) {
    entities.push_back(TERef());
    entities.back().Adopt(new T);
    auto* object = entities.back().As<T>();
    EXPECT_EQ(object->BindResource(resource), 0);
    object->worldTransform.position = at;
    object->MakeView();
    return object;
  }
  // The view copied and applied to a new image, which enters the scene.
  TKZImage* Show(TKZEntity* object) {
    auto* view = object->view.As<TKZView>();
    view->CopyFromEntity(1, object);
    images.push_back(TERef());
    view->CreateImage(images.back());
    auto* image = images.back().As<TKZLocalImage>();
    image->SetResource(object->resource);
    image->transform.position = static_cast<TKZLocalEntity*>(object)->worldTransform.position;
    view->ApplyToImage(0, image);
    image->AttachToManager(&scene.GetImageManager());
    scene.GetImageManager().AddImage(image);
    g_image = image;
    return image;
  }
  void Refresh(TKZEntity* object, TKZImage* image) {
    auto* view = object->view.As<TKZView>();
    view->CopyFromEntity(1, object);
    view->ApplyToImage(1, image);
  }
  void Leave(TKZImage* image) {
    scene.GetImageManager().RemoveImage(image);
    image->DetachFromManager(&scene.GetImageManager());
  }
  // The influencers' weights about the point, in table order.
  std::vector<float> EnvironmentWeights(const TEVector3& at) {
    TKZEnvironmentManager& manager = scene.GetEnvironmentManager();
    manager.listenerPosition = at;
    const int32_t n = manager.CollectInfluences();
    return std::vector<float>(manager.influenceWeights, manager.influenceWeights + n);
  }
  std::vector<float> ReverbWeights(const TEVector3& at) {
    TKZEnvironmentManager& manager = scene.GetEnvironmentManager();
    manager.listenerPosition = at;
    const int32_t n = manager.CollectReverbZones();
    return std::vector<float>(manager.reverbWeights, manager.reverbWeights + n);
  }

  TKZScene scene;
  TEResourceManager resources;
  TERef setResource;
  TERef environmentResource;
  TERef reverbResource;
  std::vector<TERef> entities;
  std::vector<TERef> images;
};

TEST_F(InfluencerScene, RangesBlendByDistanceAndMinusOneMeansTheSetsOwn) {
  ASSERT_EQ(Environment()->ResolveLinks(), 0);
  ASSERT_NE(Environment()->environment.GetSet(), nullptr);
  struct Case {
    float start, end;
    TEVector3 listener;
    std::vector<float> weights;
  };
  const Case cases[] = {
      // 3 to 10 m: full up to 3, half at 6.5, nothing from 10 on.
      {3.0f, 10.0f, {2.0f, 0.0f, 0.0f}, {1.0f}},
      {3.0f, 10.0f, {6.5f, 0.0f, 0.0f}, {0.5f}},
      {3.0f, 10.0f, {10.0f, 0.0f, 0.0f}, {}},
      // -1 and -1: from 0 (not the set's 4) to the set's own end, 20.
      {-1.0f, -1.0f, {10.0f, 0.0f, 0.0f}, {0.5f}},
      {-1.0f, -1.0f, {19.0f, 0.0f, 0.0f}, {0.05f}},
      {-1.0f, -1.0f, {20.0f, 0.0f, 0.0f}, {}},
  };
  for (const Case& c : cases) {
    auto* object = Place<TEnvironmentInfluencerE>(Environment(), {0.0f, 0.0f, 0.0f});
    object->rangeStart = c.start;
    object->rangeEnd = c.end;
    auto* image = static_cast<TEnvironmentInfluencerI*>(Show(object));
    ASSERT_TRUE(image->IsRegistered());
    EXPECT_EQ(image->set.fogStart, 7.0f) << "the set is the linked one's copy";
    const std::vector<float> weights = EnvironmentWeights(c.listener);
    ASSERT_EQ(weights.size(), c.weights.size()) << c.start << " " << c.listener.x;
    for (size_t i = 0; i < weights.size(); ++i) EXPECT_NEAR(weights[i], c.weights[i], 1e-5f);
    // A later refresh of the view (enabling queues one) keeps the set's own end.
    Refresh(object, image);
    EXPECT_EQ(EnvironmentWeights(c.listener).size(), c.weights.size()) << "after a refresh";
    Leave(image);
    EXPECT_FALSE(image->IsRegistered());
    EXPECT_EQ(scene.GetEnvironmentContainer().GetUsedCount(), 0);
  }
}

TEST_F(InfluencerScene, EnableAndDisableSwitchTheEntryWhichStaysRegistered) {
  ASSERT_EQ(Environment()->ResolveLinks(), 0);
  auto* environment = Place<TEnvironmentInfluencerE>(Environment(), {0.0f, 0.0f, 0.0f});
  auto* environmentImage = static_cast<TEnvironmentInfluencerI*>(Show(environment));
  environment->SetEnabled(false);
  EXPECT_EQ(g_posted, std::vector<int32_t>{kInfluencerCommandDisable});
  EXPECT_EQ(scene.GetEnvironmentContainer().GetUsedCount(), 1) << "stays registered";
  EXPECT_TRUE(EnvironmentWeights({1.0f, 0.0f, 0.0f}).empty()) << "adds nothing";
  environment->SetEnabled(true);
  EXPECT_EQ(EnvironmentWeights({1.0f, 0.0f, 0.0f}).size(), 1u);

  auto* reverb = Place<TReverbInfluencerE>(reverbResource.As<TReverbInfluencerR>(), {0.0f, 0.0f, 0.0f});
  reverb->reverb.rangeStart = 1.0f;
  reverb->reverb.rangeEnd = 5.0f;
  auto* reverbImage = static_cast<TReverbInfluencerI*>(Show(reverb));
  EXPECT_EQ(ReverbWeights({3.0f, 0.0f, 0.0f}), std::vector<float>{0.5f});
  reverb->SetEnabled(false);
  EXPECT_EQ(scene.GetEnvironmentContainer().GetReverbZones().GetCount(), 1);
  EXPECT_TRUE(ReverbWeights({3.0f, 0.0f, 0.0f}).empty());
  reverb->SetEnabled(true);
  EXPECT_EQ(ReverbWeights({3.0f, 0.0f, 0.0f}).size(), 1u);

  // Moved after entering, both leave by the position they entered at.
  environmentImage->transform.position = {30.0f, 0.0f, 0.0f};
  reverbImage->transform.position = {30.0f, 0.0f, 0.0f};
  Leave(environmentImage);
  Leave(reverbImage);
  EXPECT_EQ(scene.GetEnvironmentContainer().GetUsedCount(), 0);
  EXPECT_EQ(scene.GetEnvironmentContainer().GetReverbZones().GetCount(), 0);
  // Without a registration the commands do nothing.
  environmentImage->HandleCommand(kInfluencerCommandEnable, nullptr, 0);
  reverbImage->HandleCommand(kInfluencerCommandDisable, nullptr, 0);
}

TEST_F(InfluencerScene, AnUnresolvedLinkIsLoggedAndRegistersNothing) {
  Environment()->environment.SetResourceId(93);  // no such resource
  ASSERT_EQ(Environment()->ResolveLinks(), 0);
  testsupport::DebugCapture capture;
  auto* object = Place<TEnvironmentInfluencerE>(Environment(), {0.0f, 0.0f, 0.0f});
  auto* image = static_cast<TEnvironmentInfluencerI*>(Show(object));
  EXPECT_FALSE(image->IsRegistered());
  EXPECT_EQ(scene.GetEnvironmentContainer().GetUsedCount(), 0);
  EXPECT_TRUE(capture.Contains(
      4, "Invalid link to environment set in Environment Influencer with resource name \"Hollow\""));
  object->SetEnabled(false);
  Leave(image);
}

TEST(Influencer, StoredFormsAndTheReverbClamps) {
  // 63 and 64: -1 is not stored.
  const auto fixture = testsupport::ArchiveChunk().Float(63, 3.0f).Float(64, 10.0f).Bytes();
  TEnvironmentInfluencerE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, fixture));
  EXPECT_EQ(read.rangeStart, 3.0f);
  EXPECT_EQ(read.rangeEnd, 10.0f);
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(read), 63, 64),
            testsupport::ArchiveEntries(fixture));
  TEnvironmentInfluencerE fresh;
  EXPECT_EQ(fresh.rangeStart, -1.0f);
  EXPECT_TRUE(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(fresh), 63, 64).empty());
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    TEnvironmentInfluencerE damaged;
    testsupport::ReadArchive(damaged, fixture.data(), cut);
  }
  // The editor's sets of the reverb values clamp: time 9 stores 8, a
  // negative range 0, not a number the lower bound.
  TReverbInfluencerE reverb;
  struct Case {
    const char* name;
    float set, stored;
    float* field;
  };
  const Case cases[] = {
      {"Reverb Time (0.0-8.0 Sec)", 9.0f, 8.0f, &reverb.reverb.time},
      {"Reverb Delay (0.0-0.25 Sec)", 0.5f, 0.25f, &reverb.reverb.delay},
      {"Range End (>= 0.0m)", -2.0f, 0.0f, &reverb.reverb.rangeEnd},
      {"Reverb Damping (0.0-1.0 Sec)", __builtin_nanf(""), 0.0f, &reverb.reverb.damping},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetObjectProperty(&reverb.reverb, c.name, PropertyWordFromFloat(c.set))) << c.name;
    EXPECT_EQ(*c.field, c.stored) << c.name;
  }
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&reverb, "Reverb Settings", &word));
  EXPECT_EQ(reinterpret_cast<TKZReverbSettings*>(word), &reverb.reverb);
  // As a hidden marker the reverb influencer has no presence; the
  // environment influencer is placed and seen.
  EXPECT_EQ(reverb.GetPresenceFlags(), 0u);
  EXPECT_EQ(fresh.GetPresenceFlags(), 3u);
  // A spawned reverb influencer takes the resource's values.
  TReverbInfluencerR resource;
  resource.reverb.time = 2.5f;
  ASSERT_EQ(reverb.BindResource(&resource), 0);
  reverb.OnSpawned();
  EXPECT_EQ(reverb.reverb.time, 2.5f);
  reverb.UnbindResource();
  EXPECT_STREQ(TEnvironmentInfluencerR().GetDisplayName(), "Environment Influencer");
  EXPECT_STREQ(resource.GetDisplayName(), "Reverb Influencer");
}

}  // namespace influencertests
