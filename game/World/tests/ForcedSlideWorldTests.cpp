// Whether a node lies on an active forced slide: the dynamic walk plane of
// its layer, found through the world's walk-plane manager, owned by a
// forced-slide component that is neither stopped (mode 6) nor without
// strength.
#include <gtest/gtest.h>

#include "game/Components/ForcedSlide.h"
#include "game/World/WorldNodes.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"

using namespace gameworldtest;

namespace {

class ForcedSlideWorld : public GameWorldFixture {
 protected:
  // The base fixture comes first, as it creates the map that is attached here.
  void SetUp() override {
    GameWorldFixture::SetUp();
    RegisterWalkPlaneComponentClasses();
    RegisterForcedSlideClasses();
    Attach();
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    auto* field = new TKZDynamicWalkPlaneField;
    field->column = field->row = 32;
    // Each cell takes eight entries and its fifth is set: cell 1 writes index 12, cell 63 index
    // 508.
    for (int32_t cell = 0; cell < 64; ++cell) field->cells[8 * cell + 4] = 0x03;
    ComputeBoundingSphere(field);
    resource_.walkPlane.fields.Add(field);
    // The list keeps its own reference, so the one from new is given up. The resource's sphere is
    // computed afterwards because it has to take in this field.
    field->Release();
    resource_.walkPlane.ComputeResourceSphere();
  }
  // These entities were never added through the root entity, so the test takes them off the grid
  // and clears their manager itself, before the map goes.
  void TearDown() override {
    for (TERef& entity : entities_) {
      entity.As<TKZLocalEntity>()->RemoveFromGrid();
      entity.As<TKZLocalEntity>()->manager = nullptr;
    }
    map.Deactivate();
  }
  // An entity carrying a walk-plane component of the class, on the grid:
  // its plane's layer.
  template <class T>
  int32_t Plane(T** out) {
    entities_.emplace_back();
    entities_.back().Adopt(new TKZLocalEntity);
    auto* entity = entities_.back().As<TKZLocalEntity>();
    // Set by hand, and before AddToGrid, since the entity does not enter the world in the usual
    // way.
    entity->manager = &world.GetEntityManager();
    entity->worldTransform = {{40.0f, 5.0f, 60.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    TERef component;
    component.Adopt(new T);
    *out = component.As<T>();
    (*out)->BindResource(&resource_);
    // From here the entity keeps the component, so the pointer in out stays good after the local
    // reference ends.
    entity->AddComponent(*out);
    entity->AddToGrid(&world.GetNodeManagerObject());
    // Read only after AddToGrid, when the plane has its layer.
    return (*out)->GetPlane().layerId;
  }
  // Both components of a test are bound to this one resource. It is declared before the entities
  // and so outlives them.
  TKZDynamicWalkPlaneCR resource_;
  std::vector<TERef> entities_;
};

TEST_F(ForcedSlideWorld, OnlyAnActiveForcedSlidesPlaneCounts) {
  TForcedSlideDWPCE* slide = nullptr;
  const int32_t layer = Plane(&slide);
  ASSERT_GE(layer, 128);
  // Shows that the way from the layer over its plane back to the owning component works before the
  // cases rely on it.
  ASSERT_EQ(FindForcedSlide(world.GetDynamicWalkPlanes().FindPlane(layer)), slide);
  struct Case {
    int32_t mode;
    float strength;
    bool active;
  };
  // Any strength above zero counts, as 0.1 does, while 0 and -1 do not. Mode 6 switches the slide
  // off even at strength 2.
  const Case cases[] = {{1, 2.0f, true}, {0, 0.1f, true}, {5, 3.0f, true},
                        {6, 2.0f, false}, {1, 0.0f, false}, {2, -1.0f, false}};
  for (const Case& c : cases) {
    slide->mode = c.mode;
    slide->strength = c.strength;
    EXPECT_EQ(IsOnActiveForcedSlide({260, 260, layer}, &world), c.active) << c.mode << " " << c.strength;
  }
  // The last case left the slide inactive. It is made active again, since otherwise the checks
  // below would be false whatever the layer or world.
  slide->mode = 1;
  slide->strength = 2.0f;
  EXPECT_FALSE(IsOnActiveForcedSlide({260, 260, 127}, &world)) << "terrain";
  EXPECT_FALSE(IsOnActiveForcedSlide({260, 260, layer + 1}, &world)) << "no plane of the layer";
  EXPECT_FALSE(IsOnActiveForcedSlide({260, 260, layer}, nullptr));

  TKZDynamicWalkPlaneCE* plain = nullptr;
  const int32_t other = Plane(&plain);
  // With a shared layer the still active slide could answer for the plain plane, so the layers
  // must differ.
  ASSERT_NE(other, layer);
  EXPECT_FALSE(IsOnActiveForcedSlide({260, 260, other}, &world)) << "a plane without a forced slide";
}

}  // namespace
