// A world's step on Bullet allocates nothing once warmed up: not from the
// general heap (operator new, counted here on this thread), not from the
// world's heap, not from the SDK's own heap. The step runs every tick of a
// single-station game; an allocation there would cost each tick and
// fragment the heaps over a long play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "base/Memory/EHeap.h"
#include "physics/PhysicsMemory.h"
#include "physics/PhysicsWorld.h"

namespace {

thread_local bool t_counting = false;
thread_local int64_t t_news = 0;

void* Counted(size_t size) {
  if (t_counting) ++t_news;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return Counted(size); }
void* operator new[](size_t size) { return Counted(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace {

TEST(PhysicsOnBullet, AStepAllocatesNothingAfterWarmUp) {
  ASSERT_EQ(PXCSystem::InitializePXC(), 0);
  TEDLHeap worldHeap;
  ASSERT_EQ(worldHeap.CreateDefault(), S_OK);
  TEHeap* sdkHeap = static_cast<TXAllocator*>(GetPhysicsSdkAllocator())->heap;
  ASSERT_NE(sdkHeap, nullptr);
  {
    TEHeapScopeGuard scope(&worldHeap);
    TPXCWorld* world = PXCSystem::CreateWorld();
    ASSERT_NE(world, nullptr);
    PhysicsWorldDesc desc;
    desc.gravity = {0.0f, -9.8f, 0.0f};
    ASSERT_EQ(world->Init(desc), 0);
    world->RegisterActorGroupCollisionInterest(1, 2, 2 | 4 | 8);
    std::vector<uint32_t> cells(65 * 65, 64);
    TPXCActor* tile = world->CreateActor();
    tile->AddHeightFieldShape(TXHeightMap{cells.data(), 65, 65, 65}, 0, 0, 65, 65, "HeightField");
    tile->SetActorGroup(1);
    TPXCContactReporter reporter;
    std::vector<TPXCActor*> bodies;
    for (int32_t i = 0; i < 40; ++i) {
      TPXCActor* body = world->CreateActor();
      if (i % 2) {
        body->AddBoxShape({1.0f, 1.0f, 1.0f}, PhysicsPose{}, nullptr);
      } else {
        body->AddSphereShape(0.5f, PhysicsPose{}, nullptr);
      }
      body->MakeDynamic(1.0f, false);
      body->SetActorGroup(2);
      body->SetContactReporter(&reporter);
      body->SetReadBackFlags(TPXCActor::kReadPose | TPXCActor::kReadLinearVelocity | TPXCActor::kReadAngularVelocity |
                             TPXCActor::kReadEnergy);
      PhysicsPose pose;
      pose.position = {8.0f + static_cast<float>(i % 8) * 6.0f, 4.0f + static_cast<float>(i / 8), 20.0f};
      body->SetInitialPose(pose);
      bodies.push_back(body);
    }
    // Each tick pushes some bodies up again, so they keep falling, landing
    // and reporting, as the game's entities would keep them busy.
    auto tick = [&](int32_t n) {
      for (size_t i = static_cast<size_t>(n % 4); i < bodies.size(); i += 4) {
        bodies[i]->ApplyForce({0.0f, 400.0f, 0.0f});
        bodies[i]->SetLinearDamping(0.1f);
      }
      world->Step(33333);
    };
    // The first step makes the bodies: the counters see it.
    const int32_t sdkBefore = sdkHeap->GetRequestCount();
    t_counting = true;
    tick(0);
    t_counting = false;
    EXPECT_GT(t_news, 0);
    EXPECT_GT(sdkHeap->GetRequestCount(), sdkBefore);
    for (int32_t n = 1; n < 240; ++n) tick(n);

    const int32_t worldRequests = worldHeap.GetRequestCount();
    const int32_t sdkRequests = sdkHeap->GetRequestCount();
    t_news = 0;
    t_counting = true;
    for (int32_t n = 240; n < 360; ++n) tick(n);
    t_counting = false;
    EXPECT_EQ(t_news, 0) << "from the general heap";
    EXPECT_EQ(worldHeap.GetRequestCount(), worldRequests) << "from the world's heap";
    EXPECT_EQ(sdkHeap->GetRequestCount(), sdkRequests) << "from the SDK's heap";
    float moving = 0.0f;
    for (TPXCActor* body : bodies) moving += body->GetKineticEnergy();
    EXPECT_GT(moving, 0.0f) << "the bodies were still busy";
    PXCSystem::ReleaseWorld(world);
  }
  PXCSystem::ShutdownPXC();
}

}  // namespace
