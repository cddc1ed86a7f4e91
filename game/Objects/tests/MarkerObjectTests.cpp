// Markers: no bounding sphere and no view on entering without a physical
// presence, the size class from "Visibility Range", and images drawn only
// while the scene shows markers.
#include <gtest/gtest.h>


#include "base/Object/EProperty.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "game/Objects/MarkerObjects.h"
#include "kz/World/KZScene.h"

namespace {

// A marker with a physical presence that is not hidden.
class PresentMarker : public TMarkerObjectE {
 public:
  // Both overrides are needed together: with them the marker gains kPresenceView and a collision
  // part, which the plain marker below lacks.
  bool HasPhysicalPresence() override { return true; }
  bool IsHiddenMarker() override { return false; }
};

// The resource is a member, so it is still alive when TearDown unbinds the markers that were added
// through AddBound.
class MarkerWorldTest : public objecttest::ObjectWorldFixture {
 protected:
  template <class T>
  T* Add(TERef& ref) {
    return AddBound<T>(ref, &resource, 20.0f, 20.0f);
  }
  TMarkerObjectR resource;
};

TEST_F(MarkerWorldTest, APlainMarkerHasNoSphereAndNoViewOnEntering) {
  TERef ref;
  TMarkerObjectE* marker = Add<TMarkerObjectE>(ref);
  ASSERT_TRUE(marker->IsActive());
  EXPECT_EQ(marker->GetPresenceFlags(), TKZEntity::kPresencePlaced);
  EXPECT_FALSE(marker->view) << "a hidden marker gets no view until queued";
  // The sphere starts non-zero, so the zeros below prove that the call clears its output even
  // though it returns -1.
  TRESphere sphere = {{1.0f, 1.0f, 1.0f}, 5.0f};
  EXPECT_EQ(marker->GetBoundingSphere(&sphere), -1);
  EXPECT_EQ(sphere.radius, 0.0f);
  EXPECT_EQ(sphere.centre.x, 0.0f);
  int32_t error = 7;
  // The query is centred on the marker's own position, so the miss comes from having no sphere and
  // not from distance.
  EXPECT_FALSE(marker->IntersectsSphere({{20.0f, 0.0f, 20.0f}, 10.0f}, &error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(marker->IsNotPaused(0), 0);
  EXPECT_EQ(marker->GetPlayerVisibilityMode(), 2);
  const auto count = [](const TKZCollisionPart&, void* user) {
    ++*static_cast<int32_t*>(user);
    return true;
  };
  int32_t parts = 0;
  EXPECT_EQ(marker->ForEachCollisionPart(count, 0, &parts), 0);
  EXPECT_EQ(parts, 0) << "no collision parts";

  TERef other;
  PresentMarker* present = Add<PresentMarker>(other);
  EXPECT_EQ(present->GetPresenceFlags(), TKZEntity::kPresencePlaced | TKZEntity::kPresenceView);
  EXPECT_EQ(present->IsNotPaused(0), 1);
  // The counter is not reset, but the first marker left it at 0, so the 1 comes from this marker
  // alone.
  EXPECT_EQ(present->ForEachCollisionPart(count, 0, &parts), 0);
  EXPECT_EQ(parts, 1) << "the custom object's sphere part";
}

TEST(MarkerObjects, SizeClassFollowsTheVisibilityRange) {
  TMarkerObjectE marker;
  EXPECT_EQ(marker.GetSizeClass(), 3) << "127: unset";
  for (int32_t range : {0, 1, 2}) {
    marker.visibilityRange = range;
    EXPECT_EQ(marker.GetSizeClass(), range);
  }
  TERef made;
  TMarkerObjectR resource;
  ASSERT_EQ(resource.CreateEntity(made), S_OK);
  EXPECT_EQ(made->GetClassId(), TMarkerObjectE::kClassId);
}

TEST(MarkerObjects, ImagesShowOnlyUnderBothDisplayFlags) {
  TMarkerObjectI image;
  EXPECT_FALSE(image.AreMarkersShown()) << "outside a scene";
  TERef sceneRef;
  sceneRef.Adopt(new TKZScene);
  auto* scene = sceneRef.As<TKZScene>();
  image.inScene = scene;
  struct {
    uint32_t flags;
    // 0x10 and 0x4 each fail alone, 0x14 holds both, and 0x1F shows that further bits do not get
    // in the way.
    bool shown;
  } const cases[] = {{0x10, false}, {0x4, false}, {0x14, true}, {0x1F, true}};
  for (const auto& c : cases) {
    scene->stateFlags = c.flags;
    EXPECT_EQ(image.AreMarkersShown(), c.shown) << c.flags;
  }
  // The scene's reference was declared after the image and is released first, so the image must
  // not keep a pointer to it.
  image.inScene = nullptr;
}

}  // namespace
