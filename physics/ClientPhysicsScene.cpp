/*
 * Turns numbered messages into changes of one physics world and its pool of short-lived debris.
 * HandleMessage copies and checks each payload, then creates or releases the world, edits the
 * actor table or spawns pieces through the pool. Spawns draw on a budget that Update refills by
 * ageing the pool before it steps the world. Table actors and debris are tracked apart: the table
 * holds actors until a message removes them, while the pool drops its own by age or to make room.
 */
#include "physics/ClientPhysicsScene.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsWorld.h"
#include "render/Models/REModelResource.h"

// The fixed part is 80 header bytes plus the 32-byte tail, and an entry takes 40 bytes on a 64-bit
// build, so 3 entries give 112 + 120 = 232. Dividing the limit before multiplying keeps a huge
// count from overflowing.
int32_t DeathDropBlockSize(int32_t count) {
  constexpr int32_t kEntry = static_cast<int32_t>(sizeof(TDeathDropEntry));
  constexpr int32_t kFixed = static_cast<int32_t>(sizeof(TDeathDropHeader)) + kDeathDropTailBytes;
  if (count < 0 || count > (INT32_MAX - kFixed) / kEntry) return -1;
  return kFixed + count * kEntry;
}

bool TDebrisPool::Allocate(TPXCWorld* world) {
  if (records_) return false;
  auto* records = static_cast<Record*>(ThreadHeapAlloc(sizeof(Record) * kRecords));
  if (!records) return false;
  // The heap block is raw memory, so every record is written before Acquire or Age reads its
  // active flag.
  for (int32_t i = 0; i < kRecords; ++i) records[i] = Record{nullptr, 0, 0, false, 0};
  records_ = records;
  world_ = world;
  active_ = 0;
  budget_ = budgetRefill_ = kBudget;
  nextSerial_ = 0;
  return true;
}

TDebrisPool::Record* TDebrisPool::Acquire() {
  if (!records_ || !world_) return nullptr;
  // The budget goes first: 50 a frame start at most 49 pieces.
  if (budget_ > 0) --budget_;
  if (budget_ <= 0) return nullptr;
  Record* oldest = nullptr;
  for (int32_t i = 0; i < kRecords; ++i) {
    Record& record = records_[i];
    if (!record.active) return &record;
    if (!oldest || record.serial < oldest->serial) oldest = &record;
  }
  // Every record in use: the oldest piece vanishes to make room.
  world_->ReleaseActor(oldest->actor);
  *oldest = Record{nullptr, 0, 0, false, 0};
  // Evicting a piece lowers the count so that SpawnActor's increment restores it: 150, 149, 150.
  // If the world then refuses an actor, the record simply stays free and the count still matches.
  --active_;
  return oldest;
}

int32_t TDebrisPool::Spawn(const TDebrisSpawn& spawn, int32_t kind) {
  int32_t spawned = 0;
  while (spawned < spawn.count) {
    // Stops at the first refusal. With a full budget, a count of 60 yields 49 pieces; a zero or
    // negative count yields none.
    if (!SpawnActor(kind, spawn.lifetime)) break;
    ++spawned;
  }
  return spawned;
}

TPXCActor* TDebrisPool::SpawnActor(int32_t kind, int64_t lifetime) {
  Record* record = Acquire();
  if (!record) return nullptr;
  TPXCActor* actor = world_->CreateActor();
  if (!actor) return nullptr;
  *record = Record{actor, kind, lifetime, true, nextSerial_++};
  ++active_;
  return actor;
}

void TDebrisPool::Age(int64_t elapsed) {
  if (!records_) return;
  // The active count reaches zero only when no live record is left, so stopping early skips
  // nothing that needs ageing.
  for (int32_t i = 0; i < kRecords && active_ > 0; ++i) {
    Record& record = records_[i];
    if (!record.active) continue;
    // Wraps like the signed 64-bit subtraction it stands for.
    record.remaining = static_cast<int64_t>(static_cast<uint64_t>(record.remaining) - static_cast<uint64_t>(elapsed));
    // A record at exactly zero lives on: 100 left minus 100 elapsed keeps the piece until a later
    // call takes it below zero.
    if (record.remaining >= 0) continue;
    if (world_) world_->ReleaseActor(record.actor);
    record = Record{nullptr, 0, 0, false, 0};
    --active_;
  }
  budget_ = budgetRefill_;
}

void TDebrisPool::Free() {
  ThreadHeapFree(records_);
  // With the pointers null, Acquire and Age do nothing until Allocate runs again.
  records_ = nullptr;
  world_ = nullptr;
  active_ = 0;
}

// ---------------------------------------------------------------------------

namespace {

// Group pairs whose actors never collide.
constexpr uint8_t kNoCollisionPairs[][2] = {{4, 4}, {4, 5}, {4, 6}, {5, 5}, {4, 3}, {5, 3},
                                            {1, 0}, {1, 2}, {1, 4}, {1, 6}, {1, 3}};

template <class T>
bool ReadPayload(const void* payload, int32_t length, T* out) {
  // The length must match exactly, and on failure the output keeps its old value. The bytes are
  // copied because the payload need not be aligned for T, which must therefore be trivially
  // copyable.
  if (!payload || length != static_cast<int32_t>(sizeof(T))) return false;
  std::memcpy(out, payload, sizeof(T));
  return true;
}

}  // namespace

void TClientPhysicsScene::CreateWorld() {
  if (world_) return;
  TPXCWorld* world = PXCSystem::CreateWorld();
  if (!world) return;
  PhysicsWorldDesc desc;
  desc.gravity = {0.0f, -9.8f, 0.0f};
  desc.debugDraw = 1;
  // The world is stored only once it is set up, so a failed Init leaves the scene without one and
  // a later message 22 can try again.
  if (Failed(world->Init(desc))) {
    PXCSystem::ReleaseWorld(world);
    return;
  }
  for (const auto& pair : kNoCollisionPairs) world->SetCollisionGroupFlag(pair[0], pair[1], false);
  world_ = world;
  pool_.Allocate(world_);
}

namespace {

// Message 20's buffer, which the message owns from now on; null for a
// malformed payload.
std::unique_ptr<TPXCNewActorCloneBuffer> TakeCloneBuffer(const void* payload, int32_t length) {
  // The payload holds the buffer's address, not its contents, so a pointer is what gets read. It
  // may be taken only once per message, since each call returns an owner.
  TPXCNewActorCloneBuffer* buffer = nullptr;
  if (!ReadPayload(payload, length, &buffer)) return nullptr;
  return std::unique_ptr<TPXCNewActorCloneBuffer>(buffer);
}

}  // namespace

void TClientPhysicsScene::DiscardMessage(int32_t number, const void* payload, int32_t length) {
  // The returned owner is a temporary, so the buffer is destroyed at the end of this statement.
  if (number == 20) TakeCloneBuffer(payload, length);
}

bool TClientPhysicsScene::HandleMessage(int32_t number, const void* payload, int32_t length) {
  switch (number) {
    case 20: {
      const std::unique_ptr<TPXCNewActorCloneBuffer> buffer = TakeCloneBuffer(payload, length);
      if (buffer && world_) world_->CreateActorsFromDescriptions(buffer.get());
      return true;
    }
    case 21: {
      TGibSpawnRecord record;
      if (ReadPayload(payload, length, &record)) SpawnGibs(record);
      return true;
    }
    case 27: {
      TDeathDropHeader header;
      if (!payload || length < static_cast<int32_t>(sizeof header)) return true;
      std::memcpy(&header, payload, sizeof header);
      // A negative or too large count gives -1, which cannot equal a length already known to be at
      // least 80, so this one comparison rejects those too.
      if (DeathDropBlockSize(header.count) != length) return true;
      pool_.Spawn(TDebrisSpawn{header.count, 0, header.duration}, 2);
      return true;
    }
    case 22:
      CreateWorld();
      return true;
    case 23:
      Release();
      return true;
    case 24: {
      int32_t group = 0;
      if (world_ && ReadPayload(payload, length, &group)) {
        if (TPXCActor* actor = world_->CreateActor()) actorTable_.push_back(actor);
      }
      return true;
    }
    case 25: {
      int32_t index = -1;
      if (ReadPayload(payload, length, &index) && index >= 0 && index < static_cast<int32_t>(actorTable_.size())) {
        if (world_) world_->ReleaseActor(actorTable_[index]);
        // Later actors move down one place: removing index 1 of three makes the old index 2 the
        // new 1. Indices in later messages must allow for that.
        actorTable_.erase(actorTable_.begin() + index);
      }
      return true;
    }
    case 26: {
      if (!payload || length < 0) return true;
      // Bytes after the last whole record are ignored: a length of 70 gives 2 records and leaves 6
      // bytes unread.
      const int32_t count = length / static_cast<int32_t>(sizeof(TPhysicsActorUpdate));
      for (int32_t i = 0; i < count; ++i) {
        TPhysicsActorUpdate update;
        std::memcpy(&update, static_cast<const uint8_t*>(payload) + i * sizeof(update), sizeof(update));
        if (update.tableIndex >= 0 && update.tableIndex < static_cast<int32_t>(actorTable_.size())) ++updatesApplied_;
      }
      return true;
    }
    default:
      return false;
  }
}

float TClientPhysicsScene::RandomIn(float low, float high) {
  return low + (high - low) * RandomUnitFromState(&randomState_);
}

TEVector3 TClientPhysicsScene::RandomDirection() {
  // Uniform over the sphere: a height and an angle around the up axis.
  const float y = RandomIn(-1.0f, 1.0f);
  const float angle = RandomIn(0.0f, 6.2831853f);
  // Rounding can push 1 - y * y just below zero near the poles, where the square root would give
  // NaN. For y = 0.6 the ring is 0.8.
  const float ring = std::sqrt(std::fmax(0.0f, 1.0f - y * y));
  return {ring * std::cos(angle), y, ring * std::sin(angle)};
}

void TClientPhysicsScene::SpawnGibs(const TGibSpawnRecord& record) {
  TEObject* object = record.resource;
  if (!object || !object->IsKindOf(TREModelResource::kClassId)) return;
  const int32_t pieces = static_cast<TREModelResource*>(object)->components.GetCount();
  int64_t life = 0;
  // A sum can overflow only when both terms have the same sign, so the sign of the lifetime alone
  // picks the limit. The defaults add up to 4000000 microseconds.
  if (__builtin_add_overflow(record.lifetime, record.fadeTime, &life))
    life = record.lifetime > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  for (int32_t i = 0; i < pieces; ++i) {
    TPXCActor* actor = pool_.SpawnActor(1, life);
    if (!actor) break;
    PhysicsPose pose;
    pose.position = record.position;
    pose.rotation = record.rotation;
    actor->SetInitialPose(pose);
    actor->MakeDynamic(record.mass, false);
    // A random direction bent by the push and turned upward, never into the
    // ground.
    TEVector3 direction = RandomDirection();
    // A downward result is mirrored, not cut to zero: -0.5 with a push of 0.2 gives -0.3, which
    // becomes 0.3.
    direction = {direction.x + record.push.x, std::fabs(direction.y + record.push.y), direction.z + record.push.z};
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A push that cancels the random direction, or a value that is not finite, has no usable
    // length; such a piece goes straight up.
    if (length > 1e-6f && std::isfinite(length))
      direction = {direction.x / length, direction.y / length, direction.z / length};
    else
      direction = {0.0f, 1.0f, 0.0f};
    const float speed = RandomIn(record.linearSpeed[0], record.linearSpeed[1]);
    const TEVector3 spin = RandomDirection();
    const float turn = RandomIn(record.angularSpeed[0], record.angularSpeed[1]);
    actor->SetInitialLinearVelocity({direction.x * speed, direction.y * speed, direction.z * speed});
    actor->SetInitialAngularVelocity({spin.x * turn, spin.y * turn, spin.z * turn});
  }
}

void TClientPhysicsScene::Release() {
  // A world the system shut down went with it.
  const bool live = world_ && PXCSystem::OwnsWorld(world_);
  if (live)
    for (TPXCActor* actor : actorTable_) world_->ReleaseActor(actor);
  actorTable_.clear();
  pool_.Free();
  if (live) PXCSystem::ReleaseWorld(world_);
  world_ = nullptr;
}

void TClientPhysicsScene::RestorePool() {
  if (world_ && !pool_.HasStorage()) pool_.Allocate(world_);
}

void TClientPhysicsScene::Update(int64_t elapsed) {
  if (!world_) return;
  // Ageing first takes expired pieces out before the step and refills the budget for the next
  // spawns.
  pool_.Age(elapsed);
  world_->Step(elapsed);
}
