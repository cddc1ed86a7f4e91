// A running world for placed-object tests: objects bound to a resource the
// test keeps, placed and added to the entity manager, and taken out of the
// world before the resource goes.
#pragma once
#include <vector>

#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "game/Objects/CustomObject.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace objecttest {

class ObjectWorldFixture : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    Start(false, nullptr, startResources);
  }
  void TearDown() override {
    for (TERef& ref : added_) {
      auto* object = static_cast<TCustomOE*>(ref.Get());
      if (object->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(object);
      object->UnbindResource();
    }
    added_.clear();
    WorldFixture::TearDown();
  }
  // A new T bound to the resource at (x, 0, z), in the world.
  template <class T>
  T* AddBound(TERef& ref, TKZEntityResource* resource, float x, float z) {
    ref = Adopted(new T);
    auto* object = static_cast<T*>(ref.Get());
    EXPECT_EQ(object->BindResource(resource), 0);
    TKZTransform at;
    at.position = {x, 0.0f, z};
    at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    object->SetWorldTransform(at, true);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
    added_.push_back(ref);
    return object;
  }

  // The world's resource manager, when a suite sets one before SetUp.
  TKZResourceManager* startResources = nullptr;

 private:
  std::vector<TERef> added_;
};

}  // namespace objecttest
