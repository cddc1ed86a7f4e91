// The scene debris world: a purely visual physics world on the main thread,
// a member of the game core. Cosmetic debris collides there with a copy of
// the level and with mirrors of the entities' physical presences; nothing
// that happens in it flows back into the game. The simulation side feeds it
// core messages 20 to 27, which the core hands to HandleMessage with index =
// number - 20.
//
// Payloads (all little-endian, as posted in this process):
//   20  the address of a TPXCNewActorCloneBuffer (pointer-sized), owned by
//       the message: the level's static collision, one detached actor per
//       description; the world destroys the buffer
//   21  a TGibSpawnRecord: debris from a model, one piece per component with
//       geometry, thrown apart
//   22  none: create the world (when there is none) and the debris pool
//   23  none: release the presences, the pool and the world
//   24  a TPresenceAddRecord: a presence's actors, stored under its entity id
//       unless persistent
//   25  int32 entity id: the actors stored under it go
//   26  TPresencePoseRecord records (count = length / 32): stored actors of
//       each id take the pose
//   27  debris from posed models: a TDeathDropHeader, `count` TDeathDropEntry
//       records and 32 bytes left unwritten; one piece per entry with a model
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "physics/PhysicsWorld.h"

class TEObject;
class TEResourceManager;
class TKZCore;
class TPXCActor;
class TPXCNewActorCloneBuffer;
class TRERenderer;
class TREModelComponent;
class TREModelResource;
struct TREViewFrustum;

// Message 21, debris from a model (96 bytes on a 64-bit build). Offsets: 0
// the model resource (the pointer stays in the process), 8 and 12 the
// linear speed range, 16 and 20 the spin speed range, 24 the position, 36
// the rotation, 52 unused, 56 the solid lifetime, 64 the fade time, 72 the
// 16-bit physics material index, 74 unused, 76 the density, 80 the scale, 84
// the direction bias (zero for none). Each piece lives the lifetime plus the
// fade time.
struct TGibSpawnRecord {
  TEObject* resource = nullptr;  // not counted: the character resource's "Gibbed Body", an explosion's model
  float linearSpeed[2] = {6.0f, 12.0f};
  float angularSpeed[2] = {5.0f, 10.0f};
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t unused52 = 0;
  int64_t lifetime = 3500000;  // microseconds
  int64_t fadeTime = 500000;   // microseconds
  int16_t group = 0;           // the physics material index
  int16_t unused74 = 0;
  float mass = 1000.0f;  // the pieces' density
  float scale = 1.0f;
  TEVector3 push = {0.0f, 0.0f, 0.0f};  // the direction bias
};
static_assert(sizeof(void*) != 8 || sizeof(TGibSpawnRecord) == 96, "the gib record is 96 bytes");

// Message 27. Offsets: 0 and 4 the speeds, 8 and 12 the spin speeds, 16 the
// position and 28 the rotation of the whole (not read), 48 the solid
// lifetime, 56 the fade time, 64 the 16-bit material index, 68 the density,
// 72 the scale, 76 the entry count.
struct TDeathDropHeader {
  float minSpeed;
  float maxSpeed;
  float zero[2];  // the spin speed range
  float position[3];
  float rotation[4];
  uint32_t unused44;
  int64_t duration;  // microseconds
  int64_t fadeTime;  // microseconds
  int16_t zero64;    // the material index
  int16_t unused66;
  float one;  // the density
  float scale;
  int32_t count;
};
static_assert(sizeof(TDeathDropHeader) == 80, "the death-drop header is 80 bytes");
// One part: where it starts and its model (null: skipped; the pointer stays
// in the process: 40 bytes on a 64-bit build).
struct TDeathDropEntry {
  float position[3];
  float rotation[4];
  const void* model;
};
constexpr int32_t kDeathDropTailBytes = 32;
// The block's size for n entries; -1 for a negative or too large n.
int32_t DeathDropBlockSize(int32_t count);

// Message 24: id, collision type (0-4), material index, flags, the model
// (not counted) and the pose (44 bytes with 4-byte pointers, 56 on a 64-bit build).
struct TPresenceAddRecord {
  static constexpr uint8_t kPersistent = 1, kDynamic = 2, kStatic = 4;
  int32_t entityId = 0;
  uint8_t collisionType = 0;
  uint8_t unused5 = 0;
  uint16_t materialIndex = 0;
  uint8_t flags = 0;
  uint8_t unused9[3] = {0, 0, 0};
  const TREModelResource* model = nullptr;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(void*) != 8 || sizeof(TPresenceAddRecord) == 56, "the presence record is 56 bytes");

// One pose of message 26.
struct TPresencePoseRecord {
  int32_t entityId;
  float position[3];
  float rotation[4];
};
static_assert(sizeof(TPresencePoseRecord) == 32, "records of message 26 are 32 bytes");

// The presences' poses of one simulation tick (simulation thread): an
// entity moved twice in a tick travels once, with its later pose. The mask
// has bit (id & 63) set for every id held, so most ids skip the search.
class PresencePoseBatch {
 public:
  static constexpr int32_t kMessageMovePresences = 26;

  void Reset();
  void SetPose(int32_t entityId, const PhysicsPose& pose);
  // Message 26 with every record when there are any, then empty.
  void Flush(TKZCore* core);

  const std::vector<TPresencePoseRecord>& GetRecords() const { return records_; }
  uint64_t GetMask() const { return mask_; }

 private:
  std::vector<TPresencePoseRecord> records_;
  uint64_t mask_ = 0;
};

// 150 debris records, allocated at once. Every spawn takes one of a frame's
// budget of 50 first and is refused once the budget is down to 0, so at most
// 49 pieces start in a frame; Tick refills it. With no record free, the
// oldest active piece gives its record up at once.
class DebrisPool {
 public:
  static constexpr int32_t kRecords = 150;
  static constexpr int32_t kBudget = 50;
  // The most pieces one frame starts.
  static constexpr int32_t kPiecesPerFrame = kBudget - 1;

  struct Record {
    TREModelComponent* part;       // message 21: the model part drawn (its mesh and draw object)
    const TREModelResource* model;  // message 27: the model drawn
    int64_t fadeTime;
    int64_t remaining;
    TPXCActor* actor;
    TEVector3 centreOffset;
    float radius;
    float scale;
    Record* next;
    Record* previous;
  };

  DebrisPool() = default;
  ~DebrisPool() { Free(); }
  DebrisPool(const DebrisPool&) = delete;
  DebrisPool& operator=(const DebrisPool&) = delete;

  // Records from the current thread's heap, every one free, `world` as the
  // actor source, the budget full. False (pool unchanged) when records
  // exist already or memory runs out.
  bool Init(TPXCWorld* world);
  // Frees the records; the actors of active ones are left to the world.
  void Free();
  // A record for a new piece, the newest active one: a free one, else the
  // oldest active one (its actor released); null once the budget is spent.
  Record* Acquire();
  // Every active record loses `elapsed`; one below zero gives its actor back
  // and becomes free. The budget is refilled.
  void Tick(int64_t elapsed);

  bool HasRecords() const { return records_ != nullptr; }
  TPXCWorld* GetWorld() const { return world_; }
  int32_t GetActiveCount() const { return active_; }
  int32_t GetBudget() const { return budget_; }
  // Oldest first; follow `next`.
  const Record* GetOldest() const { return activeHead_; }

 private:
  static void Reset(Record* record);
  static void Unlink(Record** head, Record** tail, Record* record);
  static void Append(Record** head, Record** tail, Record* record);

  TPXCWorld* world_ = nullptr;
  Record* records_ = nullptr;
  Record* freeHead_ = nullptr;
  Record* freeTail_ = nullptr;
  Record* activeHead_ = nullptr;
  Record* activeTail_ = nullptr;
  int32_t active_ = 0;
  int32_t budget_ = 0;
  int32_t budgetPerFrame_ = kBudget;
};

// Where debris is drawn: the frame's renderer and the camera's frustum.
struct DebrisRenderContext {
  TRERenderer* renderer = nullptr;
  const TREViewFrustum* frustum = nullptr;
};
// 1, except during the last fade time: remaining lifetime / fade time.
float DebrisOpacity(const DebrisPool::Record& record);
// One active record's draw: nothing before its actor has a pose or outside
// the frustum; opaque, fading linearly over its last fade time. 0 when
// drawn, -1 otherwise.
int32_t RenderDebris(const DebrisPool::Record& record, const DebrisRenderContext& context);

// Collision types of a model's shape: 0 sphere around the bounding box, 1 the
// oriented bounding box, 2 the collision boxes, 3 sphere of the largest half
// extent, 4 capsule (a sphere when wider than tall). 0; -1 for type 2
// without collision boxes.
int32_t AddShapesByCollisionType(const TREModelResource* model, int32_t collisionType, TPXCActor* actor);
// One actor of `world` per collision box of the model's collider, each with
// its box: 0; -1 without a model, collider or boxes.
int32_t CreateColliderBoxActors(const TREModelResource* model, std::vector<TPXCActor*>* actors, TPXCWorld* world);

class SceneDebrisWorld {
 public:
  static constexpr int32_t kFirstMessage = 20;
  static constexpr int32_t kLastMessage = 27;

  SceneDebrisWorld() = default;
  ~SceneDebrisWorld() { Shutdown(); }
  SceneDebrisWorld(const SceneDebrisWorld&) = delete;
  SceneDebrisWorld& operator=(const SceneDebrisWorld&) = delete;

  // Core message (index + 20). Malformed payloads are dropped (a message 20
  // buffer is destroyed all the same, also without a world); an index
  // outside 0-7 does nothing.
  void HandleMessage(int32_t index, const void* payload, int32_t length);
  // A message that will never be handled (a ring emptied at shut-down): what
  // it owns, a message 20 buffer, is destroyed.
  static void DiscardMessage(int32_t index, const void* payload, int32_t length);
  // Message 22: the world with debug lines, gravity, the physics material
  // table and the fragment collision groups, then the pool.
  void Create();
  // Message 23: the presences' actors, the pool and the world go.
  void Shutdown();
  // The device's objects: the pool's records follow the device.
  void RestorePool();
  void FreePool() { pool_.Free(); }
  // The pool ticks, then the world steps, by the frame's elapsed time.
  void Update(int64_t elapsed);
  // Every active debris record.
  void Render(const DebrisRenderContext& context) const;

  void SetResourceManager(TEResourceManager* manager) { resourceManager_ = manager; }
  TEResourceManager* GetResourceManager() const { return resourceManager_; }
  TPXCWorld* GetWorld() const { return world_; }
  DebrisPool& GetPool() { return pool_; }
  // The world's own generator for the pieces' throws (main thread only:
  // nothing in the simulation depends on it).
  void SeedRandom(uint32_t state) { randomState_ = state & 0x7FFFFFFFu; }
  const std::multimap<int32_t, TPXCActor*>& GetPresences() const { return presences_; }

 private:
  void CreateActorsFromCloneBuffer(TPXCNewActorCloneBuffer* buffer);
  void SpawnDebrisFromModel(const TGibSpawnRecord& record);
  void SpawnDebrisFromParts(const TDeathDropHeader& header, const uint8_t* entries);
  void AddPresence(const TPresenceAddRecord& record);
  void RemovePresence(int32_t entityId);
  void MovePresences(const uint8_t* records, int32_t count);
  // One piece's actor: pose, group 4, material, the record as its entity,
  // the scaled box and the record's bounds, dynamic at the density.
  TPXCActor* StartPiece(DebrisPool::Record* record, const PhysicsPose& pose, uint16_t material, float density,
                        float scale, const float box[15]);
  void Throw(TPXCActor* actor, const TEVector3& bias, const float speed[2], const float spin[2]);
  float RandomIn(float low, float high);
  TEVector3 RandomUnitVector();

  TPXCWorld* world_ = nullptr;
  TEResourceManager* resourceManager_ = nullptr;  // not counted: the core's, which outlives this
  DebrisPool pool_;
  std::multimap<int32_t, TPXCActor*> presences_;
  uint32_t randomState_ = 4660;
};
