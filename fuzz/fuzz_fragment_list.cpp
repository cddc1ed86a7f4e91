// Fragment lists over hostile bytes: the first byte picks the byte-swapping
// reader (bit 7), the next two give the length of the list resource's
// archive (little-endian, cut to what follows); each byte after the archive
// adds a piece (bits 0-1 its box model, 2 linked, 3-4 the collision type, 5
// breakable, 6 spin and speed). The archive must write and read back alike;
// then the resource resolves against four box models, the list collapses on
// a physics world of the recording back end, the links are ticked until
// they may break, the pieces update and leave the world, and the list lets
// go.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Objects.h"
#include "game/Physics/FragmentList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveTarget.h"
#include "physics/PhysicsWorld.h"
#include "platform/Physics/Physics.h"
#include "render/Models/REModelResource.h"

namespace {

TPXCWorld* g_physics = nullptr;

struct FragmentWorld : fuzzworld::RunningWorld {
  FragmentWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
          RegisterSimPhysicsParticleClasses();
          RegisterParticleExplosionClasses();
          RegisterFragmentListClasses();
        }) {
    if (PXCSystem::InitializePXC(plat::physics::Backend::kRecording) != 0) abort();
    g_physics = PXCSystem::CreateWorld();
    PhysicsWorldDesc desc;
    desc.gravity = {0.0f, -9.8f, 0.0f};
    if (!g_physics || g_physics->Init(desc) != 0) abort();
    DefineFragmentCollisionGroups(g_physics);
    SetGamePhysicsWorldSource([](TKZWorld*) { return g_physics; });
    for (int32_t i = 0; i < 4; ++i) {
      models[i].Adopt(new TREModelResource);
      auto* m = models[i].As<TREModelResource>();
      m->box.axes[0] = {1.0f, 0.0f, 0.0f};
      m->box.axes[1] = {0.0f, 1.0f, 0.0f};
      m->box.axes[2] = {0.0f, 0.0f, 1.0f};
      m->box.extents[0] = m->box.extents[1] = m->box.extents[2] = 0.5f;
      m->box.centre = {static_cast<float>(i), 0.5f, 0.0f};
      if (manager.RegisterResource(m, ("P" + std::to_string(i)).c_str(), 100 + i) != 0) abort();
    }
  }
  TEResourceManager manager;
  TERef models[4];
};

TEObject* MakeList(uint8_t) { return new TFragmentListInfoResource; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FragmentWorld* running = new FragmentWorld;  // kept to the end of the process
  if (size < 3 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  const size_t rest = size - 3;
  size_t split = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
  if (split > rest) split = rest;
  TERef resourceRef = fuzzarchive::ReadStable(&MakeList, 0, data + 3, split, swapping);
  auto* resource = resourceRef.As<TFragmentListInfoResource>();
  if (!resource) abort();
  TFragmentListInfo& info = resource->info;
  // Pieces of the data's tail, at most 40.
  for (size_t i = 3 + split; i < size && info.GetCount() < 40; ++i) {
    const uint8_t byte = data[i];
    TERef piece;
    piece.Adopt(new TFragmentInfo);
    auto* p = piece.As<TFragmentInfo>();
    p->model.SetTargetByName(("P" + std::to_string(byte & 3)).c_str());
    p->linked = (byte & 4) != 0;
    p->collisionType = (byte >> 3) & 3;
    p->becomesBreakable = (byte & 0x20) != 0;
    if (byte & 0x40) {
      p->maxSpeed = 4.0f;
      p->maxSpin = 2.0f;
    }
    info.Add(p);
  }
  if (running->manager.RegisterResource(resource, "LIST", -1) != 0) abort();
  resource->ResolveLinks();

  TFragmentList list;
  list.Bind(&info, &running->world);
  PhysicsPose pose;
  pose.position = {10.0f, 0.0f, 10.0f};
  list.Collapse(pose);
  if (list.GetLinks().size() > static_cast<size_t>(info.GetCount()) * static_cast<size_t>(info.GetCount()))
    abort();
  std::vector<TERef> pieces;
  for (int32_t i = 0; i < list.GetParticles().GetCount(); ++i) pieces.emplace_back(list.GetParticles().GetItem(i));
  int64_t time = 0;
  for (int32_t tick = 0; tick < 20; ++tick) {
    time += 33333;
    g_physics->Step(33333);
    list.Tick(33333);
    for (TERef& piece : pieces) {
      auto* p = piece.As<TSimPhysicsParticleE>();
      if (p->IsActive()) p->Update(time, 33333);
    }
  }
  if (list.GetLinkBreakTimer() > 0 && info.linkBreakTime > 0.0f && info.linkBreakTime < 0.6f) abort();
  // What a player's task, the movers and the surround ring ask of a piece.
  for (TERef& piece : pieces) {
    auto* p = piece.As<TSimPhysicsParticleE>();
    TEIntList kinds;
    p->ListInteractions(&kinds);
    TKZMoveDestination centre;
    p->GetCenterLocation(&centre);
    TApproachRequest request;
    request.steps = 2;
    TKZMoveTargetList places;
    p->CollectApproachNodes(request, &places);
    TSurroundSettings ring;
    if (p->GetSurroundSettings(&ring) == 0 && ring.slots < 0) abort();
  }
  TKZEntityManagerRoot& root = running->world.GetEntityManager().GetRoot();
  for (TERef& piece : pieces)
    if (piece.As<TSimPhysicsParticleE>()->IsActive()) root.RemoveEntity(piece.As<TSimPhysicsParticleE>());
  list.Release();
  pieces.clear();
  g_physics->Step(33333);
  resource->ReleaseLinks();
  running->manager.UnregisterResource(resource);
  return 0;
}
