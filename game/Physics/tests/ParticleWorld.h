// A running world whose physics world is a fake one (the particles' source
// while the fixture lives), with the image commands the entities post
// recorded, a unit-box model and a description filled for it.
#pragma once
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "game/Objects/tests/ObjectWorldFixture.h"
#include "game/Physics/SimPhysicsParticle.h"
#include "game/Physics/tests/FakePhysics.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "kz/Core/KZCore.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REModelResource.h"

namespace physicstest {

using physicsfake::FakeActor;
using physicsfake::FakeWorld;

inline FakeWorld*& CurrentFakeWorld() {
  static FakeWorld* world = nullptr;
  return world;
}
inline std::vector<int32_t>& PostedCommands() {
  static std::vector<int32_t> commands;
  return commands;
}

// Takes the entity model for this thread from a core whose simulation
// thread may not have started yet: once it runs, the model is its own.
inline void ClaimFromSimulationThread(TKZCore& core) {
  TKZThread& thread = core.GetSimulationThread();
  while (thread.GetHandle() && thread.GetState() == TKZThread::kStateNew) std::this_thread::yield();
  ClaimSimulationThread();
}

inline int32_t RecordCommand(TKZEntity*, int32_t command, const void*, int32_t) {
  PostedCommands().push_back(command);
  return 0;
}

class ParticleWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterSimPhysicsParticleClasses();
    CurrentFakeWorld() = &physics;
    PostedCommands().clear();
    SetGamePhysicsWorldSource([](TKZWorld*) -> TPXCWorld* { return CurrentFakeWorld(); });
    map.GetTerrainData().waterLevel = -100.0f;
    keptClock = GetWorldClockHooks();
    recording = keptClock;
    recording.postEntityCommand = &RecordCommand;
    SetWorldClockHooks(&recording);
    // A unit box standing on the origin.
    model.box.axes[0] = {1.0f, 0.0f, 0.0f};
    model.box.axes[1] = {0.0f, 1.0f, 0.0f};
    model.box.axes[2] = {0.0f, 0.0f, 1.0f};
    model.box.extents[0] = model.box.extents[1] = model.box.extents[2] = 0.5f;
    model.box.centre = {0.0f, 0.5f, 0.0f};
    InitSimPhysicsParticleDesc(&desc);
    desc.model = &model;
    desc.material = &material;
    desc.density = 1000.0f;
    desc.fadeDuration = 500000;
  }
  void TearDown() override {
    for (TERef& ref : particles) {
      auto* p = static_cast<TSimPhysicsParticleE*>(ref.Get());
      if (p->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(p);
    }
    particles.clear();
    SetWorldClockHooks(&keptClock);
    SetGamePhysicsWorldSource(nullptr);
    CurrentFakeWorld() = nullptr;
    ObjectWorldFixture::TearDown();
  }
  // A particle built from the description and added to the world.
  TSimPhysicsParticleE* Make(bool fades = true) {
    particles.emplace_back();
    CreateSimPhysicsParticle(particles.back());
    auto* p = static_cast<TSimPhysicsParticleE*>(particles.back().Get());
    EXPECT_EQ(p->InitFromDesc(desc, &world), 0);
    if (fades) p->SetFadeWhenIdle();
    p->MakeView();  // the effects go to the image through it
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(p), 0);
    return p;
  }
  FakeActor* ActorOf(TSimPhysicsParticleE* p) { return static_cast<FakeActor*>(p->GetActor()); }
  int32_t Effects() const {
    int32_t n = 0;
    for (int32_t c : PostedCommands()) n += c == TSimPhysicsParticleE::kCommandEffect ? 1 : 0;
    return n;
  }

  FakeWorld physics;
  TREModelResource model;
  TPhysicsMaterialRLink material;
  TSimPhysicsParticleDesc desc;
  TKZWorldClockHooks keptClock;
  TKZWorldClockHooks recording;
  std::vector<TERef> particles;
};

}  // namespace physicstest
