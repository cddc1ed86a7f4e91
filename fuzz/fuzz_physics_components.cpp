// Physics components over hostile bytes: the first byte picks the resource
// kind (bits 0-2: actor, static presence, moving presence, driver, floating
// driver, fragments, particle explosion) and the byte-swapping reader (bit
// 7), and with bit 6 set bits 3-5 replace a body component's collision type
// (5-7 are refused); the next two give the length of its archive
// (little-endian, cut to what follows). The archive must write and read
// back alike; the resource
// then sits on a custom object's component list, and the object joins a
// running world over a physics world of the recording back end. Each byte
// after the archive is one step (bits 0-2): a tick, a trigger, a contact
// with the terrain, a kick, a move, a rebuild message, a script's ignore
// time, or a multiplayer game switched on or off; its upper bits give the
// step's number. The object then leaves the world.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "base/Resource/EResourceManager.h"
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Components/Triggerable.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/CustomObject.h"
#include "game/Objects/Objects.h"
#include "game/Physics/DebrisComponents.h"
#include "game/Physics/FloatingDriver.h"
#include "game/Physics/PhysicsClasses.h"
#include "game/Physics/PhysicsComponents.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Terrain/KZTerrain.h"
#include "physics/PhysicsWorld.h"
#include "platform/Physics/Physics.h"
#include "render/Models/REModelResource.h"

namespace {

TPXCWorld* g_physics = nullptr;

struct ComponentWorld : fuzzworld::RunningWorld {
  ComponentWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
          RegisterTriggerableComponentClasses();
          RegisterSimPhysicsParticleClasses();
          RegisterParticleExplosionClasses();
          RegisterFragmentListClasses();
          RegisterPhysicsModuleClasses();
        }) {
    if (PXCSystem::InitializePXC(plat::physics::Backend::kRecording) != 0) abort();
    g_physics = PXCSystem::CreateWorld();
    PhysicsWorldDesc desc;
    desc.gravity = {0.0f, -9.8f, 0.0f};
    if (!g_physics || g_physics->Init(desc) != 0) abort();
    SetGamePhysicsWorldSource([](TKZWorld*) { return g_physics; });
    model.Adopt(new TREModelResource);
    auto* m = model.As<TREModelResource>();
    m->box.axes[0] = {1.0f, 0.0f, 0.0f};
    m->box.axes[1] = {0.0f, 1.0f, 0.0f};
    m->box.axes[2] = {0.0f, 0.0f, 1.0f};
    m->box.extents[0] = m->box.extents[1] = m->box.extents[2] = 0.5f;
    m->box.centre = {0.0f, 0.5f, 0.0f};
  }
  TERef model;
  TKZTerrain terrain;
};

TEObject* MakeResource(uint8_t kind) {
  switch (kind % 7) {
    case 0: return new TPhysicsActorComponentR;
    case 1: return new TPhysicsStaticPresenceComponentR;
    case 2: return new TPhysicsMovingPresenceComponentR;
    case 3: return new TPhysicsDriverComponentR;
    case 4: return new TWaterFloaterPhysicsDriverCR;
    case 5: return new TPhysicsFragmentsComponentR;
    default: return new TParticleExplosionComponentR;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ComponentWorld* running = new ComponentWorld;  // kept to the end of the process
  if (size < 3 || size > (1 << 16)) return 0;
  const uint8_t kind = data[0] & 7;
  const bool swapping = (data[0] & 0x80) != 0;
  const size_t rest = size - 3;
  size_t split = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
  if (split > rest) split = rest;
  TERef componentRef = fuzzarchive::ReadStable(&MakeResource, kind, data + 3, split, swapping);
  auto* component = componentRef.As<TLocalEntityComponentR>();
  if (!component) abort();

  if ((data[0] & 0x40) && component->IsKindOf(TPhysicsActorComponentR::kClassId))
    static_cast<TPhysicsActorComponentR*>(component)->collisionType = (data[0] >> 3) & 7;
  TCustomOR resource;
  resource.model = running->model.As<TREModelResource>();
  component->index = 0;
  resource.dynamicComponents.Add(component);
  component->ResolveLinks(nullptr, &resource);
  SetNetworkGameFlags(false, false);

  TERef objectRef;
  objectRef.Adopt(new TCustomOE);
  auto* object = objectRef.As<TCustomOE>();
  if (object->BindResource(&resource) != 0) abort();
  TKZTransform at;
  at.position = {10.0f, 3.0f, 10.0f};
  at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  object->SetWorldTransform(at, true);
  TKZEntityManagerRoot& root = running->world.GetEntityManager().GetRoot();
  if (root.AddEntity(object) != 0) abort();

  int64_t time = 0;
  const size_t steps = size - 3 - split < 64 ? size - 3 - split : 64;
  for (size_t i = 0; i < steps; ++i) {
    const uint8_t step = data[3 + split + i];
    const float number = static_cast<float>(step >> 3) - 8.0f;
    TKZEComponentE* live = object->GetFirstComponent();
    TPhysicsDriverComponentE* driver = FindPhysicsDriver(object);
    switch (step & 7) {
      case 0:
        time += 33333;
        g_physics->Step(33333);
        running->world.GetEntityManager().GetComponentScheduler().Tick(time);
        break;
      case 1: {
        const bool hadBody = driver && driver->GetFirstActor();
        if (live) live->Trigger();
        // Lock-step: a multiplayer game makes no body.
        if (IsNetworkGame() && driver && !hadBody && driver->GetFirstActor()) abort();
        break;
      }
      case 2:
        if (driver) driver->HandleContact(&running->terrain, {0.0f, number / 8.0f, 0.5f}, at.position);
        break;
      case 3:
        if (driver) {
          const float huge = (step & 0x80) ? std::numeric_limits<float>::infinity() : number * 1000.0f;
          driver->KickForwards(huge, (step & 0x40) != 0);
          driver->ApplyForce(number, huge, -number);
        }
        break;
      case 4:
        at.position.y += number * 0.25f;
        object->SetWorldTransform(at, true);
        break;
      case 5: {
        TENotifyMessage message;
        InitNotifyMessage(&message);
        message.code = TPhysicsStaticPresenceComponentE::kMessageRebuild;
        object->Notify(&message);
        break;
      }
      case 6:
        if (driver) driver->SetContactIgnoreTime(static_cast<int64_t>(number) * 100000);
        break;
      default:
        SetNetworkGameFlags((step & 0x08) != 0, false);
        break;
    }
  }
  SetNetworkGameFlags(false, false);
  root.RemoveEntity(object);
  object->UnbindResource();
  g_physics->Step(33333);
  component->ReleaseLinks();
  resource.dynamicComponents.Remove(component);
  return 0;
}
