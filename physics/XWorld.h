// The physics world: one SDK scene, its actors, materials, explosions and
// the buffer of commands queued for the next step.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Memory/EHeap.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsDebugRender.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsReporters.h"
#include "physics/PhysicsWorld.h"

class TXWorld final : public TPXCWorld, private plat::physics::Reports {
 public:
  static constexpr uint32_t kCommandBufferBytes = 2048;

  TXWorld();
  ~TXWorld() override;

  HRESULT Init(const PhysicsWorldDesc& desc) override;
  void Shutdown() override;
  void Step(int64_t elapsedMicroseconds) override;
  void WaitForStep() override;
  TPXCActor* CreateActor() override;
  void ReleaseActor(TPXCActor* actor) override;
  void CreateActorsFromDescriptions(TPXCNewActorCloneBuffer* buffer) override;
  void RegisterActorGroupCollisionInterest(uint16_t a, uint16_t b, uint32_t flags) override;
  uint16_t DefineMaterial(const PhysicsMaterialDesc& desc) override;
  void RedefineMaterial(uint16_t index, const PhysicsMaterialDesc& desc) override;
  int32_t GetLastMaterialIndex() const override { return static_cast<int32_t>(materials_.size()) - 1; }
  TPXCJoint* CreateJoint() override;
  void ReleaseJoint(TPXCJoint* joint) override;
  void AddExplosion(const TEVector3& centre, float strength, float radius, uint32_t activeGroups) override;
  int64_t GetLastSimulateTime() const override { return lastSimulateTime_; }
  void SetCollisionGroupFlag(uint8_t a, uint8_t b, bool collide) override;
  void SetJointBreakReporter(TPXCJointBreakReporter* reporter) override { userNotify_.SetJointBreakReporter(reporter); }
  void ForgetEntity(void* entity) override;

  // The wrapper's side.
  plat::physics::Scene* GetScene() const { return scene_; }
  TXActorManager* GetActorManager() const { return actors_.get(); }
  TECommandBuffer& GetCommandBuffer() { return commands_; }
  TEHeap* GetHeap() const { return heap_; }
  TXJointManager* GetJointManager() const { return joints_.get(); }
  TPXCJointBreakReporter* GetJointBreakReporter() const { return userNotify_.GetJointBreakReporter(); }
  bool IsRunning() const { return running_; }
  // Null unless the world was made with debug drawing.
  TXDebugLineList* GetDebugLines() const { return debugLines_.get(); }
  // The scene's index of a game material; -1 before its definition ran.
  int32_t GetSceneMaterial(uint16_t index) const;
  void ExecuteDefineMaterial(uint16_t index, const PhysicsMaterialDesc& desc);

  struct Explosion {
    TEVector3 centre;
    float radius;
    float strength;
    uint32_t activeGroups;
  };
  const std::vector<Explosion>& GetExplosions() const { return explosions_; }

 private:
  void OnContact(plat::physics::Body* a, plat::physics::Body* b, uint32_t events,
                 const plat::physics::ContactPoint* points, uint32_t count) override {
    contactReporter_.OnContactNotify(a, b, events, points, count);
  }
  void OnTrigger(plat::physics::Body* trigger, plat::physics::Body* other, uint32_t events) override {
    triggerReporter_.OnTrigger(trigger, other, events);
  }
  bool OnJointBreak(plat::physics::Joint* joint, float impulse) override {
    return userNotify_.OnJointBreak(impulse, joint);
  }
  void ApplyExplosion(const Explosion& explosion);

  plat::physics::Scene* scene_ = nullptr;
  bool hardware_ = false;
  bool running_ = false;
  TEHeap* heap_ = nullptr;
  std::unique_ptr<TXActorManager> actors_;
  std::unique_ptr<TXJointManager> joints_;
  std::unique_ptr<TXDebugLineList> debugLines_;
  TXContactReporter contactReporter_;
  TXTriggerReporter triggerReporter_;
  TXUserNotify userNotify_{this};
  int64_t lastSimulateTime_ = 0;
  TECommandBuffer commands_;
  std::vector<Explosion> explosions_;
  std::vector<int32_t> materials_;  // scene material of each game index; -1 until defined
};

namespace PXCSystem {
// Guards the world slots and scene creation and release; the outermost lock
// of the physics layer.
std::recursive_mutex& SystemLock();
}  // namespace PXCSystem

// Writes a refusal to the "PhysicsWarn" channel.
void PhysicsWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
