// A physics system on the recording back end with one initialised world,
// for the wrapper's tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/PhysicsActor.h"
#include "physics/PhysicsWorld.h"
#include "physics/XWorld.h"
#include "platform/Physics/PhysicsRecording.h"

class PhysicsTestWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PXCSystem::InitializePXC(plat::physics::Backend::kRecording), 0);
    world = static_cast<TXWorld*>(PXCSystem::CreateWorld());
    ASSERT_NE(world, nullptr);
    PhysicsWorldDesc desc;
    desc.gravity = {0.0f, -10.0f, 0.0f};
    ASSERT_EQ(world->Init(desc), 0);
  }
  void TearDown() override { PXCSystem::ShutdownPXC(); }

  plat::physics::Sdk* Sdk() const { return PXCSystem::GetSdk(); }
  // The log's calls other than the step's own (simulate, fetch, flush),
  // from `from` on.
  std::vector<std::string> Calls(size_t from = 0) const {
    std::vector<std::string> out;
    const std::vector<std::string>& log = plat::physics::RecordingLog(Sdk());
    for (size_t i = from; i < log.size(); ++i) {
      const std::string& entry = log[i];
      if (entry.rfind("simulate", 0) == 0 || entry.rfind("fetchResults", 0) == 0 || entry.rfind("flushStream", 0) == 0)
        continue;
      out.push_back(entry);
    }
    return out;
  }
  size_t LogSize() const { return plat::physics::RecordingLog(Sdk()).size(); }
  // The body number the log names an actor's body by.
  static std::string Name(const TPXCActor* actor) {
    return "#" + std::to_string(plat::physics::RecordingBodyNumber(static_cast<const TXActor*>(actor)->GetBody()));
  }
  TPXCActor* Box(int32_t kind, const TEVector3& at = {0.0f, 10.0f, 0.0f}) {
    TPXCActor* actor = world->CreateActor();
    actor->AddBoxShape({1.0f, 1.0f, 1.0f}, PhysicsPose{}, "box");
    if (kind == TPXCActor::kDynamic || kind == TPXCActor::kKinematic)
      actor->MakeDynamic(1.0f, kind == TPXCActor::kKinematic);
    if (kind == TPXCActor::kStaticTrigger) actor->MakeStaticTrigger();
    PhysicsPose pose;
    pose.position = at;
    actor->SetInitialPose(pose);
    return actor;
  }

  TXWorld* world = nullptr;
};
