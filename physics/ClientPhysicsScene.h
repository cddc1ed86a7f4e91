// The client physics scene: a physics world on the main thread that carries
// short-lived debris. The simulation side never touches it; it sends core
// messages 20 to 27, which the game core hands to HandleMessage.
//
// Payloads (all little-endian, as posted in this process):
//   20  the address of a TPXCNewActorCloneBuffer (pointer-sized), owned by
//       the message: the level's static collision, one detached actor per
//       description; the scene destroys the buffer
//   21  a TGibSpawnRecord: a gibbed body bursts; one piece of debris of the
//       first kind per component of its model, thrown apart
//   22  none: create the world (when there is none) and the debris pool
//   23  none: release the actor table's actors, the pool and the world
//   24  int32 collision group: one new actor joins the actor table
//   25  int32 actor-table index: that actor leaves the table and the world
//   26  32-byte TPhysicsActorUpdate records (count = length / 32)
//   27  a dying character's dropped parts: a TDeathDropHeader, `count`
//       TDeathDropEntry records and 32 bytes left unwritten; debris of the
//       second kind, one per entry, living the header's duration
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"

class TEObject;
class TPXCActor;
class TPXCNewActorCloneBuffer;
class TPXCWorld;

// What the pool takes for plain debris: `count` actors living `lifetime`.
struct TDebrisSpawn {
  int32_t count;
  int32_t group;
  int64_t lifetime;  // microseconds
};

// Message 21, a gibbed body's burst (96 bytes on a 64-bit build). Offsets: 0
// the model resource (the pointer stays in the process), 8 and 12 the
// linear speed range, 16 and 20 the angular speed range, 24 the position, 36
// the rotation, 52 unused, 56 the lifetime, 64 the fade time, 72 a 16-bit
// group, 74 unused, 76 the mass, 80 the scale, 84 the push direction
// (normalised or zero). Each piece lives the lifetime plus the fade time.
struct TGibSpawnRecord {
  TEObject* resource = nullptr;  // not counted: the character resource's "Gibbed Body"
  float linearSpeed[2] = {6.0f, 12.0f};
  float angularSpeed[2] = {5.0f, 10.0f};
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t unused52 = 0;
  int64_t lifetime = 3500000;  // microseconds
  int64_t fadeTime = 500000;   // microseconds
  int16_t group = 0;
  int16_t unused74 = 0;
  float mass = 1000.0f;
  float scale = 1.0f;
  TEVector3 push = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(void*) != 8 || sizeof(TGibSpawnRecord) == 96, "the gib record is 96 bytes");

// Message 27. Offsets: 0 and 4 the speeds, 8 two zeros, 16 the position and
// 28 the rotation of the character, 48 the duration, 56 500000, 64 a 16-bit
// zero, 68 1.0, 72 the scale, 76 the entry count.
struct TDeathDropHeader {
  float minSpeed;
  float maxSpeed;
  float zero[2];
  float position[3];
  float rotation[4];
  uint32_t unused44;
  int64_t duration;  // microseconds
  int64_t fadeTime;  // microseconds
  int16_t zero64;
  int16_t unused66;
  float one;
  float scale;
  int32_t count;
};
static_assert(sizeof(TDeathDropHeader) == 80, "the death-drop header is 80 bytes");
// One dropped part: where it starts and its model (the pointer stays in the
// process: 40 bytes on a 64-bit build).
struct TDeathDropEntry {
  float position[3];
  float rotation[4];
  const void* model;
};
constexpr int32_t kDeathDropTailBytes = 32;
// The block's size for n entries; -1 for a negative or too large n.
int32_t DeathDropBlockSize(int32_t count);

struct TPhysicsActorUpdate {
  int32_t tableIndex;
  float position[3];
  float velocity[3];
  int32_t flags;
};
static_assert(sizeof(TPhysicsActorUpdate) == 32, "records of message 26 are 32 bytes");

// 150 debris records, each an actor with a remaining lifetime. Every spawn
// takes one of a frame's budget of 50 first and is refused once the budget
// is spent, so at most 49 pieces start in a frame; Age refills it. With no
// record free, the oldest active piece gives its record up at once.
class TDebrisPool {
 public:
  static constexpr int32_t kRecords = 150;
  static constexpr int32_t kBudget = 50;
  // The most pieces one frame starts.
  static constexpr int32_t kPiecesPerFrame = kBudget - 1;

  struct Record {
    TPXCActor* actor;
    int32_t kind;
    int64_t remaining;
    bool active;
    int64_t serial;  // order of the spawns: the smallest is the oldest
  };

  TDebrisPool() = default;
  ~TDebrisPool() { Free(); }
  TDebrisPool(const TDebrisPool&) = delete;
  TDebrisPool& operator=(const TDebrisPool&) = delete;

  // Storage from the current thread's heap, every record free, `world` as the
  // actor source, both budget counters at kBudget. False (pool unchanged) when
  // storage exists already or memory runs out.
  bool Allocate(TPXCWorld* world);
  // Takes up to the spawn's count of records within the budget; the number
  // spawned.
  int32_t Spawn(const TDebrisSpawn& spawn, int32_t kind);
  // One record within the budget for a new pending actor (its pose and
  // motion for the caller to set); null when the budget is spent or the
  // world refuses.
  TPXCActor* SpawnActor(int32_t kind, int64_t lifetime);
  // Every active record loses `elapsed`; a record below zero gives its
  // actor back to the world and becomes free. The budget is refilled.
  void Age(int64_t elapsed);
  // Frees the storage; actors are not released.
  void Free();

  bool HasStorage() const { return records_ != nullptr; }
  int32_t GetActiveCount() const { return active_; }
  int32_t GetBudget() const { return budget_; }
  const Record* GetRecords() const { return records_; }

 private:
  // The record a new piece takes: a free one, else the oldest active one
  // (its actor released); null once the budget is spent.
  Record* Acquire();

  Record* records_ = nullptr;
  TPXCWorld* world_ = nullptr;
  int32_t active_ = 0;
  int32_t budget_ = 0;
  int32_t budgetRefill_ = 0;
  int64_t nextSerial_ = 0;
};

class TClientPhysicsScene {
 public:
  TClientPhysicsScene() = default;
  ~TClientPhysicsScene() { Release(); }
  TClientPhysicsScene(const TClientPhysicsScene&) = delete;
  TClientPhysicsScene& operator=(const TClientPhysicsScene&) = delete;

  // Handles messages 20-27 (false for any other number). Malformed payloads
  // are dropped (a message 20 buffer is destroyed all the same, also without
  // a world).
  bool HandleMessage(int32_t number, const void* payload, int32_t length);
  // A message that will never be handled (a ring emptied off the main thread
  // or at shut-down): what it owns, a message 20 buffer, is destroyed.
  static void DiscardMessage(int32_t number, const void* payload, int32_t length);
  // Message 23: the actor table's actors, the pool and the world go.
  void Release();
  // Device objects: the pool's storage follows the device.
  void RestorePool();
  void FreePool() { pool_.Free(); }
  // Ages the pool and steps the world by the frame's elapsed time.
  void Update(int64_t elapsed);

  void SetResourceManager(TEObject* manager) { resourceManager_ = manager; }
  TEObject* GetResourceManager() const { return resourceManager_; }
  TPXCWorld* GetWorld() const { return world_; }
  TDebrisPool& GetPool() { return pool_; }
  // The scene's own generator for the pieces' throws (main thread only:
  // nothing in the simulation depends on it).
  void SeedRandom(uint32_t state) { randomState_ = state & 0x7FFFFFFFu; }
  const std::vector<TPXCActor*>& GetActorTable() const { return actorTable_; }
  int32_t GetUpdatesApplied() const { return updatesApplied_; }

 private:
  void CreateWorld();
  void SpawnGibs(const TGibSpawnRecord& record);
  float RandomIn(float low, float high);
  TEVector3 RandomDirection();

  TPXCWorld* world_ = nullptr;
  TEObject* resourceManager_ = nullptr;  // not counted: the core's, which outlives the scene
  TDebrisPool pool_;
  std::vector<TPXCActor*> actorTable_;
  int32_t updatesApplied_ = 0;
  uint32_t randomState_ = 4660;
};
