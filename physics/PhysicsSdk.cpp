/*
 * Keeps the process's one SDK object and the worlds placed in it, and records what each world is
 * asked to do. The SDK must be created before GetPhysicsSdk answers anything but null, and
 * releasing it lets another be created. Within a world, actors, materials and group pairs are
 * plain tables reached by number, with the range checked before a table is changed.
 */
#include "physics/PhysicsSdk.h"

#include "platform/CallLog.h"

namespace {
TPhysicsSdk* g_sdk = nullptr;
constexpr int32_t kGroups = 8;
}  // namespace

TXWorld* TPhysicsSdk::CreateWorld() {
  // The lowest free place is taken and becomes the world's number: if world 0 is released while
  // world 1 lives, the next world is 0 again.
  for (int32_t i = 0; i < kWorldPlaces; ++i) {
    if (places[i]) continue;
    places[i] = new TXWorld(i);
    ++worldPlacesTaken;
    return places[i];
  }
  return nullptr;
}

void TPhysicsSdk::ReleaseWorld(TXWorld* world) {
  if (!world) return;
  for (int32_t i = 0; i < kWorldPlaces; ++i) {
    if (places[i] != world) continue;
    places[i] = nullptr;
    --worldPlacesTaken;
  }
  delete world;
}

bool TPhysicsSdk::OwnsWorld(const TXWorld* world) const {
  for (const TXWorld* placed : places)
    if (world && placed == world) return true;
  return false;
}

HRESULT CreatePhysicsSdk(TPhysicsSdk** out) {
  if (!out) return E_FAIL;
  if (g_sdk) {
    *out = nullptr;
    return E_FAIL;
  }
  g_sdk = new TPhysicsSdk;
  *out = g_sdk;
  plat::CallLogAdd("CreatePhysicsSdk");
  return 0;
}

void ReleasePhysicsSdk(TPhysicsSdk* sdk) {
  if (!sdk) return;
  if (sdk == g_sdk) g_sdk = nullptr;
  // The places are raw pointers, so deleting the SDK alone would not destroy the worlds.
  for (TXWorld*& world : sdk->places) {
    delete world;
    world = nullptr;
  }
  delete sdk;
  plat::CallLogAdd("ReleasePhysicsSdk");
}

TPhysicsSdk* GetPhysicsSdk() { return g_sdk; }

bool TPXCActorBatch::Add(TXActor* actor) {
  if (!actor || closed_) return false;
  actors_.push_back(actor);
  return true;
}

TXWorld::~TXWorld() = default;

void TXWorld::DefineMaterial(const TXMaterialBlock& block) {
  if (materials_.size() >= static_cast<size_t>(kMaxMaterials)) return;
  materials_.push_back(block);
  // The table starts with default material 0, so the first material defined here is logged with
  // index 1. The last index possible is 65,535, which still fits 16 bits.
  materialCalls_.push_back({false, static_cast<int32_t>(materials_.size() - 1), block});
}

void TXWorld::RedefineMaterial(int32_t index, const TXMaterialBlock& block) {
  if (index < 0 || static_cast<size_t>(index) >= materials_.size()) return;
  materials_[static_cast<size_t>(index)] = block;
  materialCalls_.push_back({true, index, block});
}

TXActor* TXWorld::NewActor() {
  const int32_t number = CreateActor();
  if (number < 0) return nullptr;
  // The world keeps each actor behind its own pointer, so the address returned stays valid when
  // the list grows.
  actorObjects_.push_back(std::make_unique<TXActor>(number));
  return actorObjects_.back().get();
}

void TXWorld::SetGroupCollision(int32_t a, int32_t b, bool collide) {
  if (a < 0 || b < 0 || a >= kGroups || b >= kGroups) return;
  // The matrix is made at the first call; while it is empty, all groups collide. Both halves are
  // written so that the order of a and b doesn't matter: groups 2 and 5 set entries 21 and 42.
  if (noCollision_.empty()) noCollision_.assign(kGroups * kGroups, 0);
  noCollision_[a * kGroups + b] = noCollision_[b * kGroups + a] = collide ? 0 : 1;
}

bool TXWorld::GroupsCollide(int32_t a, int32_t b) const {
  if (a < 0 || b < 0 || a >= kGroups || b >= kGroups || noCollision_.empty()) return true;
  return noCollision_[a * kGroups + b] == 0;
}

int32_t TXWorld::CreateActor() {
  if (actors_.size() >= 0x7FFFFFF) return -1;
  actors_.push_back(1);
  ++liveActors_;
  // The size after the push is the number, so the first actor is 1 and its entry is at index 0.
  return static_cast<int32_t>(actors_.size());
}

bool TXWorld::ReleaseActor(int32_t actor) {
  if (!IsActorLive(actor)) return false;
  // The entry is cleared, not removed, so later actors keep their numbers and this one is not
  // given out again. A second release fails the test above and leaves the live count alone.
  actors_[actor - 1] = 0;
  --liveActors_;
  return true;
}

bool TXWorld::IsActorLive(int32_t actor) const {
  return actor >= 1 && actor <= static_cast<int32_t>(actors_.size()) && actors_[actor - 1] != 0;
}
