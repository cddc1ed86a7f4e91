/*
 * Wraps one SDK scene and turns the game's calls into work for the next Step. Changes are queued
 * as commands or explosions; Step collects the previous simulation, reads actors back, runs the
 * queue, applies the explosions, retires released objects and starts the next simulation. Init has
 * to succeed first: until then Step does nothing and the calls that create actors or joints return
 * null. `running_` marks a simulation whose results are still to be fetched. Shutdown may be
 * repeated, and Init may follow it.
 */
#include "physics/XWorld.h"

#include <algorithm>
#include <cmath>

#include "physics/PhysicsCommands.h"

namespace pp = plat::physics;

// Remembers the constructing thread's heap; later calls open a scope on it before they allocate.
TXWorld::TXWorld() : heap_(GetThreadHeap()) {}

TXWorld::~TXWorld() { Shutdown(); }

HRESULT TXWorld::Init(const PhysicsWorldDesc& desc) {
  if (scene_) {
    PhysicsWarn("Can't init world, already initialized!\n");
    return E_FAIL;
  }
  pp::Sdk* sdk = PXCSystem::GetSdk();
  if (!PXCSystem::IsInitialized() || !sdk) {
    PhysicsWarn("Can't init world, InitializePXC not called!\n");
    return E_FAIL;
  }
  pp::SceneDesc scene;
  scene.gravity = ToSdk(desc.gravity);
  scene.hardware = desc.hardware != 0;
  scene.reports = this;
  scene.maxTimeStep = 1.0f / 60.0f;
  scene.maxIterations = 8;
  {
    std::lock_guard<std::recursive_mutex> guard(PXCSystem::SystemLock());
    scene_ = sdk->CreateScene(scene);
    // A refused hardware scene is tried once more in software, and `hardware_` then records the
    // mode that worked.
    if (!scene_ && scene.hardware) {
      scene.hardware = false;
      scene_ = sdk->CreateScene(scene);
    }
  }
  if (!scene_) {
    // Without a scene the world stays uninitialised: Step does nothing.
    PhysicsWarn("Failed to create new NxScene in Software mode...\n");
    return E_FAIL;
  }
  hardware_ = scene.hardware;
  // Game index 0 is the scene's own material 0, mapped at once, so a usable material exists before
  // any queued definition has run.
  scene_->UpdateMaterial(0, pp::MaterialDesc{0.5f, 0.5f, 0.5f, pp::Combine::kAverage, pp::Combine::kAverage});
  materials_.assign(1, 0);
  TEHeapScopeGuard scope(heap_);
  if (desc.debugDraw) {
    scene_->SetDebugRenderable(true);
    debugLines_ = std::make_unique<TXDebugLineList>();
    if (TXDebugRenderManager* manager = PXCSystem::GetDebugRenderManager()) manager->Register(debugLines_.get());
  }
  actors_ = std::make_unique<TXActorManager>(this);
  joints_ = std::make_unique<TXJointManager>(this);
  commands_.Init(kCommandBufferBytes);
  return 0;
}

void TXWorld::WaitForStep() {
  // Clearing the flag after the fetch keeps the next Step from fetching the same results twice.
  if (!running_) return;
  scene_->FetchResults();
  running_ = false;
}

// Fetches a running simulation before anything it uses is taken apart, then drops actors and
// joints while the scene still exists. Commands still queued are discarded without being executed.
// Each part is tested or emptied, so the destructor can call this again after ReleaseWorld has.
void TXWorld::Shutdown() {
  if (running_ && scene_) {
    scene_->FetchResults();
    running_ = false;
  }
  TEHeapScopeGuard scope(heap_);
  explosions_.clear();
  actors_.reset();
  joints_.reset();
  if (debugLines_) {
    if (TXDebugRenderManager* manager = PXCSystem::GetDebugRenderManager()) manager->Unregister(debugLines_.get());
    debugLines_.reset();
  }
  if (scene_) {
    // Starts at 1 because material 0 came with the scene; negative entries were defined but not
    // yet created there.
    for (size_t i = 1; i < materials_.size(); ++i)
      if (materials_[i] >= 0) scene_->ReleaseMaterial(static_cast<uint16_t>(materials_[i]));
    std::lock_guard<std::recursive_mutex> guard(PXCSystem::SystemLock());
    scene_->ShutdownWorkerThreads();
    if (pp::Sdk* sdk = PXCSystem::GetSdk()) sdk->ReleaseScene(scene_);
    scene_ = nullptr;
  }
  materials_.clear();
  if (commands_.data) commands_.Free();
}

void TXWorld::Step(int64_t elapsedMicroseconds) {
  if (!scene_) return;
  TEHeapScopeGuard scope(heap_);
  if (running_) {
    scene_->FetchResults();
    running_ = false;
  }
  const int64_t simulated = scene_->ReadProfileData();
  // A negative reading leaves the last known time in place.
  if (simulated >= 0) lastSimulateTime_ = simulated;
  if (debugLines_) {
    if (const pp::DebugRenderable* geometry = scene_->GetDebugRenderable()) debugLines_->CopyFrom(*geometry);
  }
  actors_->ReadBack();
  // The commands first: an explosion added in the tick that made its
  // bodies (a collapse's kick) reaches them.
  commands_.ExecuteAll();
  for (const Explosion& explosion : explosions_) ApplyExplosion(explosion);
  explosions_.clear();
  // Retiring after the commands keeps released actors and joints around until commands that point
  // at them have run.
  actors_->Retire();
  joints_->Retire();
  // Only the low 32 bits count, so the elapsed time has to lie between 0 and 4,294,967,295
  // microseconds, about 71 minutes. A tick of 16,667 becomes 0.016667 s.
  const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(elapsedMicroseconds));
  scene_->Simulate(static_cast<float>(static_cast<double>(low) * 0.000001));
  scene_->FlushStream();
  running_ = true;
}

TPXCActor* TXWorld::CreateActor() {
  if (!actors_) return nullptr;
  TEHeapScopeGuard scope(heap_);
  TXActor* actor = actors_->Create();
  // Queued at creation, so activation runs ahead of commands appended later for this actor. The
  // command carries the pointer, which lets the caller go on describing the actor until the next
  // Step.
  if (!commands_.Append<TXActivateActorCommand>(actor, actors_.get()))
    PhysicsWarn("Physics command buffer full, a command was dropped!\n");
  return actor;
}

void TXWorld::ReleaseActor(TPXCActor* actor) {
  if (actors_) actors_->Release(static_cast<TXActor*>(actor));
}

void TXWorld::CreateActorsFromDescriptions(TPXCNewActorCloneBuffer* buffer) {
  if (!buffer || !actors_) return;
  for (const NewActorDescription* description : buffer->GetDescriptions()) {
    auto* actor = static_cast<TXActor*>(CreateActor());
    if (!actor) return;
    actor->TakeDescription(*description);
    actor->DetachAfterActivation();
  }
}

namespace {

// Appends a command that acts on the whole world. A full buffer drops the command with a warning,
// and the caller is not told.
template <class T, class... Args>
void QueueWorldCommand(TXWorld* world, Args&&... args) {
  TEHeapScopeGuard scope(world->GetHeap());
  if (!world->GetCommandBuffer().Append<T>(world, static_cast<Args&&>(args)...))
    PhysicsWarn("Physics command buffer full, a command was dropped!\n");
}

}  // namespace

void TXWorld::RegisterActorGroupCollisionInterest(uint16_t a, uint16_t b, uint32_t flags) {
  if (scene_) QueueWorldCommand<TXRegisterActorGroupCollisionInterestCommand>(this, a, b, flags);
}

uint16_t TXWorld::DefineMaterial(const PhysicsMaterialDesc& desc) {
  // Returns 0, the default material, when there is no scene or all 65,536 indices are taken; the
  // first index handed out is 1.
  if (!scene_ || materials_.size() > 0xFFFF) return 0;
  const auto index = static_cast<uint16_t>(materials_.size());
  // Reserves the index now, so the caller can use it at once; it stays -1 until the queued command
  // runs in Step.
  materials_.push_back(-1);
  QueueWorldCommand<TXDefineMaterialCommand>(this, desc, index);
  return index;
}

void TXWorld::RedefineMaterial(uint16_t index, const PhysicsMaterialDesc& desc) {
  if (!scene_ || index >= materials_.size()) return;
  QueueWorldCommand<TXDefineMaterialCommand>(this, desc, index);
}

int32_t TXWorld::GetSceneMaterial(uint16_t index) const {
  return index < materials_.size() ? materials_[index] : -1;
}

// Runs from the queue for both DefineMaterial and RedefineMaterial: an index still at -1 gets a
// new scene material, another has its existing one updated. Combine modes above 3 are clamped, so
// 7 becomes 3, maximum.
void TXWorld::ExecuteDefineMaterial(uint16_t index, const PhysicsMaterialDesc& desc) {
  if (!scene_ || index >= materials_.size()) return;
  const pp::MaterialDesc values{desc.restitution, desc.staticFriction, desc.dynamicFriction,
                                static_cast<pp::Combine>(std::min<uint32_t>(desc.restitutionCombine, 3)),
                                static_cast<pp::Combine>(std::min<uint32_t>(desc.frictionCombine, 3))};
  if (materials_[index] >= 0) {
    scene_->UpdateMaterial(static_cast<uint16_t>(materials_[index]), values);
  } else {
    materials_[index] = scene_->CreateMaterial(values);
  }
}

TPXCJoint* TXWorld::CreateJoint() {
  if (!joints_) return nullptr;
  TEHeapScopeGuard scope(heap_);
  TXJoint* joint = joints_->Create();
  if (!commands_.Append<TXActivateJointCommand>(joint, joints_.get()))
    PhysicsWarn("Physics command buffer full, a command was dropped!\n");
  return joint;
}

void TXWorld::ReleaseJoint(TPXCJoint* joint) {
  if (joints_) joints_->Release(static_cast<TXJoint*>(joint));
}

void TXWorld::AddExplosion(const TEVector3& centre, float strength, float radius, uint32_t activeGroups) {
  if (!scene_) return;
  TEHeapScopeGuard scope(heap_);
  // The struct holds radius before strength, the reverse of the parameters; keep this order when
  // editing either.
  explosions_.push_back({centre, radius, strength, activeGroups});
}

void TXWorld::SetCollisionGroupFlag(uint8_t a, uint8_t b, bool collide) {
  if (scene_) QueueWorldCommand<TXSetCollisionGroupFlagCommand>(this, a, b, collide);
}

void TXWorld::ForgetEntity(void* entity) {
  if (actors_) actors_->ForgetEntity(entity);
}

// Pushes each actor found in the sphere away from the centre with the full strength, whatever its
// distance. With the centre of mass at offset (3, 0, 4) and strength 10, the length is 5, the
// direction (0.6, 0, 0.8) and the force (6, 0, 8).
void TXWorld::ApplyExplosion(const Explosion& explosion) {
  TXExplosionEffectNotify notify;
  const std::vector<pp::Body*> bodies =
      scene_->OverlapSphereShapes(ToSdk(explosion.centre), explosion.radius, explosion.activeGroups);
  notify.OnEntityReport(bodies.data(), bodies.size());
  for (TXActor* actor : notify.actors) {
    pp::Body* body = actor->GetBody();
    const pp::Vec3 mass = body->GetCenterOfMass();
    pp::Vec3 direction{mass.x - explosion.centre.x, mass.y - explosion.centre.y, mass.z - explosion.centre.z};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A body centred exactly on the explosion keeps a zero direction, which avoids dividing by
    // zero and gives it no force.
    if (length > 0.0f) direction = {direction.x / length, direction.y / length, direction.z / length};
    // The force acts at the explosion's centre, on a line through the centre of mass, so it pushes
    // without turning the body.
    body->AddForceAtPos({direction.x * explosion.strength, direction.y * explosion.strength,
                         direction.z * explosion.strength},
                        ToSdk(explosion.centre));
  }
}
