/*
 * Runs cosmetic debris in a physics world of its own, driven by messages that HandleMessage
 * unpacks and turns into actors. A spawn message takes a record from the pool, StartPiece gives it
 * an actor and Throw sets its starting velocities; Update then ages the records and steps the
 * world, and Render draws what is still active. Mirrors of entities live apart from the pool in
 * presences_, keyed by entity id. Create has to succeed before spawns or presences have an effect,
 * and Shutdown gives the presences' actors back before the world itself goes.
 */
#include "game/Physics/SceneDebrisWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "game/Physics/FragmentList.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "kz/Core/KZCore.h"
#include "physics/PhysicsActor.h"
#include "render/Device/REBoxTests.h"
#include "render/Geometry/REGeometry.h"
#include "render/Materials/REMaterial.h"
#include "render/Models/REModelDraw.h"
#include "render/Models/REModelResource.h"
#include "render/Frame/RERenderer.h"
#include "render/Resources/REMeshResource.h"

// The count is checked by division before multiplying, so the size cannot overflow. On a 64-bit
// build the fixed part is 80 + 32 = 112 bytes and an entry is 40, so 3 entries give 232.
int32_t DeathDropBlockSize(int32_t count) {
  constexpr int32_t kEntry = static_cast<int32_t>(sizeof(TDeathDropEntry));
  constexpr int32_t kFixed = static_cast<int32_t>(sizeof(TDeathDropHeader)) + kDeathDropTailBytes;
  if (count < 0 || count > (INT32_MAX - kFixed) / kEntry) return -1;
  return kFixed + count * kEntry;
}

// ---------------------------------------------------------------------------
// The pose batch.

void PresencePoseBatch::Reset() {
  // Records and mask must be emptied together: a bit left behind would cost needless searches, and
  // a missing bit would let an id in twice.
  records_.clear();
  mask_ = 0;
}

void PresencePoseBatch::SetPose(int32_t entityId, const PhysicsPose& pose) {
  TPresencePoseRecord record{entityId,
                             {pose.position.x, pose.position.y, pose.position.z},
                             {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w}};
  // The cast keeps the shift in range for negative ids too: -1 maps to bit 63. Ids 5 and 69 share
  // bit 5, so a set bit is a hint and the search below decides.
  const uint64_t bit = uint64_t{1} << (static_cast<uint32_t>(entityId) & 63u);
  if (mask_ & bit)
    for (TPresencePoseRecord& held : records_)
      if (held.entityId == entityId) {
        // The whole record is overwritten in place, so the id keeps its position in the batch and
        // carries the latest pose.
        held = record;
        return;
      }
  // Also reached when the bit was set by another id: the search found no match, so this id is new.
  records_.push_back(record);
  mask_ |= bit;
}

// Without a core the records are dropped rather than kept, so old poses do not pile up into the
// next tick.
void PresencePoseBatch::Flush(TKZCore* core) {
  if (records_.empty()) return;
  if (core)
    core->PostViewMessage(kMessageMovePresences, records_.data(),
                          static_cast<int32_t>(records_.size() * sizeof(TPresencePoseRecord)));
  Reset();
}

// ---------------------------------------------------------------------------
// The pool.

void DebrisPool::Reset(Record* record) {
  *record = Record{nullptr, nullptr, 0, 0, nullptr, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, nullptr, nullptr};
}

// Head and tail must belong to the list the record is on now. A record without a previous one is
// taken to be the head, one without a next to be the tail, so passing the other list's ends would
// corrupt both.
void DebrisPool::Unlink(Record** head, Record** tail, Record* record) {
  if (record->previous)
    record->previous->next = record->next;
  else
    *head = record->next;
  if (record->next)
    record->next->previous = record->previous;
  else
    *tail = record->previous;
  record->next = record->previous = nullptr;
}

// The record's old links are overwritten without a look, so it has to be unlinked from its former
// list first. Adding at the tail keeps the active list in order of age, which Acquire relies on to
// find the oldest piece.
void DebrisPool::Append(Record** head, Record** tail, Record* record) {
  record->next = nullptr;
  record->previous = *tail;
  if (*tail)
    (*tail)->next = record;
  else
    *head = record;
  *tail = record;
}

bool DebrisPool::Init(TPXCWorld* world) {
  if (records_) return false;
  // This is raw memory with no constructors run; Reset below gives the fields their first values
  // before Append links the record.
  auto* records = static_cast<Record*>(ThreadHeapAlloc(sizeof(Record) * kRecords));
  if (!records) return false;
  records_ = records;
  // Append reads the tail, so both lists must be empty before the first record goes in.
  freeHead_ = freeTail_ = activeHead_ = activeTail_ = nullptr;
  for (int32_t i = 0; i < kRecords; ++i) {
    Reset(&records[i]);
    Append(&freeHead_, &freeTail_, &records[i]);
  }
  world_ = world;
  active_ = 0;
  budget_ = budgetPerFrame_ = kBudget;
  return true;
}

// Active records' actors are not released here. With records_ null, Acquire refuses and the empty
// active list leaves Tick and Render nothing to walk.
void DebrisPool::Free() {
  ThreadHeapFree(records_);
  records_ = nullptr;
  freeHead_ = freeTail_ = activeHead_ = activeTail_ = nullptr;
  world_ = nullptr;
  active_ = 0;
}

DebrisPool::Record* DebrisPool::Acquire() {
  if (!records_) return nullptr;
  // The budget goes first: 50 a frame start at most 49 pieces.
  if (--budget_ <= 0) {
    budget_ = 0;
    return nullptr;
  }
  // The head of the free list is the record that has been free the longest.
  Record* record = freeHead_;
  if (record) {
    Unlink(&freeHead_, &freeTail_, record);
  } else {
    // Every record in use: the oldest piece vanishes to make room.
    record = activeHead_;
    // An empty free list means all 150 records are active, so the active head exists here.
    Unlink(&activeHead_, &activeTail_, record);
    if (world_ && record->actor) world_->ReleaseActor(record->actor);
    --active_;
  }
  // Reset comes after the actor's release because it clears the pointer to it. The caller gets a
  // record with no part, model or actor, zero remaining time and a scale of 1.
  Reset(record);
  Append(&activeHead_, &activeTail_, record);
  ++active_;
  return record;
}

void DebrisPool::Tick(int64_t elapsed) {
  for (Record* record = activeHead_; record;) {
    // The next record is read now because an expired one is moved to the free list below, where
    // its link no longer leads through the active list.
    Record* next = record->next;
    // Wraps like the signed 64-bit subtraction it stands for.
    record->remaining =
        static_cast<int64_t>(static_cast<uint64_t>(record->remaining) - static_cast<uint64_t>(elapsed));
    // A piece at exactly 0 survives this tick, with an opacity of 0 if it has a fade time, and
    // goes on the next tick that takes time off.
    if (record->remaining < 0) {
      Unlink(&activeHead_, &activeTail_, record);
      if (world_ && record->actor) world_->ReleaseActor(record->actor);
      Reset(record);
      Append(&freeHead_, &freeTail_, record);
      --active_;
    }
    record = next;
  }
  // Refilled even when no piece was active, so spawns are possible again after a frame that used
  // the budget up.
  budget_ = budgetPerFrame_;
}

// ---------------------------------------------------------------------------
// Drawing.

float DebrisOpacity(const DebrisPool::Record& record) {
  // The test on the fade time also keeps the division below from dividing by zero. With 125000 of
  // 500000 microseconds left the result is 0.25.
  if (record.remaining >= record.fadeTime || record.fadeTime <= 0) return 1.0f;
  return static_cast<float>(static_cast<double>(record.remaining) / static_cast<double>(record.fadeTime));
}

int32_t RenderDebris(const DebrisPool::Record& record, const DebrisRenderContext& context) {
  // A piece still pending has no simulated pose yet.
  if (!record.actor || record.actor->GetState() != TPXCActor::kActive || !context.renderer) return -1;
  const PhysicsPose pose = record.actor->GetPose();
  const TEVector3 centre = {pose.position.x + record.centreOffset.x, pose.position.y + record.centreOffset.y,
                            pose.position.z + record.centreOffset.z};
  if (context.frustum && !ViewFrustumTestSphere(*context.frustum, centre, record.radius)) return -1;
  TEMatrix4x4 world;
  MatrixFromQuaternionTranslation(pose.rotation, pose.position, &world);
  const float alpha = DebrisOpacity(record);
  // Records from posed models have a model set and are drawn whole; those from a gib message have
  // a part instead and fall through to the single mesh below.
  if (record.model) {
    const TREModelPose placed = PlacedModelPose(world, record.scale);
    TREModelRenderParams params;
    params.flags = 3;
    params.opacity = alpha;
    return RenderModelPose(&placed, record.model, &context.renderer->GetRenderList(), &params);
  }
  TREModelComponent* part = record.part;
  TEObject* material = part ? part->GetMaterialInstance() : nullptr;
  TEObject* drawObject = part ? part->GetMeshInstance() : nullptr;
  // The kind check has to come before the cast to TREMaterial further down. A record with neither
  // model nor part ends here as well.
  if (!drawObject || !material || !material->IsKindOf(TREMaterial::kClassId)) return -1;
  TEMatrix4x4 scaled = world;
  // At a scale of 1 the world matrix is already the result, so the multiplication is skipped.
  if (record.scale != 1.0f) {
    TEMatrix4x4 scaling = IdentityMatrix();
    MatrixScale(&scaling, record.scale, record.scale, record.scale);
    MatrixMultiply(scaling, world, &scaled);
  }
  TREModelDrawInfo info;
  info.drawFlags = 1;
  info.world = &scaled;
  info.opacity = alpha;
  static_cast<TREMaterial*>(material)->CreateShaderInstance(context.renderer, drawObject, info);
  return 0;
}

// ---------------------------------------------------------------------------
// Shapes of a model.

namespace {

PhysicsPose AtCentre(const TEVector3& centre) {
  PhysicsPose local;
  local.position = centre;
  return local;
}

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
TEVector3 Normalised(const TEVector3& v) {
  // A zero vector comes back as zero instead of dividing by zero. RandomUnitVector depends on this
  // to notice a sample it cannot use.
  const float length = std::sqrt(Dot(v, v));
  return length > 0.0f ? TEVector3{v.x / length, v.y / length, v.z / length} : TEVector3{0.0f, 0.0f, 0.0f};
}

// Unit axes whose third is the cross product of the first two.
bool ProperFrame(const TEVector3 axes[3]) {
  constexpr float kTolerance = 0.001f;
  for (int32_t i = 0; i < 3; ++i)
    if (std::fabs(Dot(axes[i], axes[i]) - 1.0f) > kTolerance) return false;
  // A mirrored frame gives about -1 here and fails. So do first axes that are not perpendicular:
  // 87 degrees apart, their cross product is only about 0.9986 long.
  return Dot(Cross(axes[0], axes[1]), axes[2]) > 1.0f - kTolerance;
}

}  // namespace

// A missing model or actor counts as success with no shape added, as does an unknown type.
int32_t AddShapesByCollisionType(const TREModelResource* model, int32_t collisionType, TPXCActor* actor) {
  if (!model || !actor) return 0;
  const TREOrientedBox& box = model->box;
  const float x = box.extents[0], y = box.extents[1], z = box.extents[2];
  switch (collisionType) {
    case 0:
      // The half diagonal reaches the box's corners: half extents 3, 4 and 12 give a radius of 13,
      // where type 3 gives 12.
      actor->AddSphereShape(std::sqrt(x * x + y * y + z * z), AtCentre(box.centre), nullptr);
      return 0;
    case 1:
      AddBoxRecordShape(box, actor, nullptr);
      return 0;
    case 2:
      // The number of boxes added is turned into the function's own result: one or more is 0, none
      // is -1.
      return AddColliderBoxesToActor(const_cast<TREColliderResourceLink*>(&model->collider), actor, nullptr) > 0
                 ? 0
                 : -1;
    case 3:
      actor->AddSphereShape(std::max({x, y, z}), AtCentre(box.centre), nullptr);
      return 0;
    case 4: {
      // The capsule stands along y, its radius weighted towards the z extent. Half extents x 0.5,
      // y 1.0, z 0.3 give a radius of 0.34, a half of 0.66 and a passed length of 1.32; with both
      // caps that is 2.0, the box's full height.
      const float radius = 0.8f * z + 0.2f * x;
      const float half = y - radius;
      if (half <= 0.0f)
        actor->AddSphereShape(radius, AtCentre(box.centre), nullptr);
      else
        actor->AddCapsuleShape(radius, 2.0f * half, AtCentre(box.centre), nullptr);
      return 0;
    }
    default:
      return 0;
  }
}

// New actors are appended to the caller's list without a start pose, which AddPresence sets
// afterwards. An actor that cannot be created is skipped and the result is still 0.
int32_t CreateColliderBoxActors(const TREModelResource* model, std::vector<TPXCActor*>* actors, TPXCWorld* world) {
  const TREColliderResource* collider = model ? model->GetColliderResource() : nullptr;
  if (!collider || !actors || !world || collider->GetBoxList().GetCount() <= 0) return -1;
  const TREOBBoxDataList& list = collider->GetBoxList();
  const TREOrientedBox* boxes = list.GetItems();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TREOrientedBox& box = boxes[i];
    TEVector3 axes[3] = {box.axes[0], box.axes[1], box.axes[2]};
    // A quaternion cannot express a mirrored frame, so the third axis is rebuilt from the first
    // two. Axes x, y and -z become x, y and z, which for a box encloses the same volume.
    if (!ProperFrame(axes)) {
      axes[0] = Normalised(axes[0]);
      axes[1] = Normalised(axes[1]);
      axes[2] = Normalised(Cross(axes[0], axes[1]));
    }
    PhysicsPose local = AtCentre(box.centre);
    QuaternionFromAxes(axes[2], axes[1], &local.rotation, axes[0]);
    TPXCActor* actor = world->CreateActor();
    if (!actor) continue;
    // The record holds half extents while the shape is given full edge lengths, hence the
    // doubling.
    actor->AddBoxShape({2.0f * box.extents[0], 2.0f * box.extents[1], 2.0f * box.extents[2]}, local, nullptr);
    actors->push_back(actor);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The world.

namespace {

template <class T>
bool ReadPayload(const void* payload, int32_t length, T* out) {
  // The length must match exactly; a shorter or longer payload leaves the output untouched.
  // Copying the bytes also spares the payload any alignment rule.
  if (!payload || length != static_cast<int32_t>(sizeof(T))) return false;
  std::memcpy(out, payload, sizeof(T));
  return true;
}

// Message 20's buffer, which the message owns from now on; null for a
// malformed payload.
std::unique_ptr<TPXCNewActorCloneBuffer> TakeCloneBuffer(const void* payload, int32_t length) {
  // The payload is the buffer's address, not its content, so a pointer's worth of bytes is read.
  // Taking it twice from one message would destroy the buffer twice.
  TPXCNewActorCloneBuffer* buffer = nullptr;
  if (!ReadPayload(payload, length, &buffer)) return nullptr;
  return std::unique_ptr<TPXCNewActorCloneBuffer>(buffer);
}

PhysicsPose PoseOf(const float position[3], const float rotation[4]) {
  PhysicsPose pose;
  pose.position = {position[0], position[1], position[2]};
  pose.rotation = {rotation[0], rotation[1], rotation[2], rotation[3]};
  return pose;
}

int64_t SaturatingSum(int64_t a, int64_t b) {
  int64_t sum = 0;
  // A sum can overflow only when both terms have the same sign, so the sign of the first tells
  // which limit to return.
  if (__builtin_add_overflow(a, b, &sum))
    return a > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return sum;
}

// A mesh's box record: rotation rows (the three axes), half extents, centre.
const float* MeshBox(const TREModelComponent* part) {
  // The box is borrowed from the mesh. A mesh without vertices counts as having no box, which
  // makes the spawn loop pass over the part.
  const TREMeshResource* mesh = part ? part->GetMesh() : nullptr;
  return mesh && mesh->vertices.GetCount() > 0 ? mesh->box : nullptr;
}

}  // namespace

void SceneDebrisWorld::DiscardMessage(int32_t index, const void* payload, int32_t length) {
  // The returned owner is a temporary, so the buffer is destroyed at the end of this statement.
  if (index == 0) TakeCloneBuffer(payload, length);
}

void SceneDebrisWorld::HandleMessage(int32_t index, const void* payload, int32_t length) {
  switch (index) {
    case 0: {
      // Ownership is taken before the world is looked at, so the buffer is destroyed when this
      // case ends, whether or not actors were made.
      const std::unique_ptr<TPXCNewActorCloneBuffer> buffer = TakeCloneBuffer(payload, length);
      if (buffer) CreateActorsFromCloneBuffer(buffer.get());
      return;
    }
    case 1: {
      TGibSpawnRecord record;
      if (ReadPayload(payload, length, &record)) SpawnDebrisFromModel(record);
      return;
    }
    case 2:
      Create();
      return;
    case 3:
      Shutdown();
      return;
    case 4: {
      TPresenceAddRecord record;
      if (ReadPayload(payload, length, &record)) AddPresence(record);
      return;
    }
    case 5: {
      int32_t id = 0;
      if (ReadPayload(payload, length, &id)) RemovePresence(id);
      return;
    }
    case 6:
      // The division drops a trailing partial record: 70 bytes hold 2 records of 32.
      if (payload && length > 0)
        MovePresences(static_cast<const uint8_t*>(payload), length / static_cast<int32_t>(sizeof(TPresencePoseRecord)));
      return;
    case 7: {
      TDeathDropHeader header;
      // The header has to be there in full before its count can be read; the exact block size is
      // checked after that. A bad count gives -1, which never equals a length that passed this
      // test.
      if (!payload || length < static_cast<int32_t>(sizeof header)) return;
      std::memcpy(&header, payload, sizeof header);
      if (DeathDropBlockSize(header.count) != length) return;
      SpawnDebrisFromParts(header, static_cast<const uint8_t*>(payload) + sizeof header);
      return;
    }
    default:
      return;
  }
}

void SceneDebrisWorld::CreateActorsFromCloneBuffer(TPXCNewActorCloneBuffer* buffer) {
  if (world_) world_->CreateActorsFromDescriptions(buffer);
}

void SceneDebrisWorld::Create() {
  // A second create message keeps the existing world and its pool.
  if (world_) return;
  TPXCWorld* world = PXCSystem::CreateWorld();
  if (!world) return;
  PhysicsWorldDesc desc;
  desc.gravity = {0.0f, -9.8f, 0.0f};
  desc.debugDraw = 1;
  // world_ is still null here, so after a failure the other methods go on as if no world had been
  // asked for.
  if (Failed(world->Init(desc))) {
    PXCSystem::ReleaseWorld(world);
    return;
  }
  // Materials and collision groups are defined before world_ is set, so no piece or presence can
  // be created ahead of them.
  DefinePhysicsMaterials(world, FindPhysicsMaterialLibrary(resourceManager_));
  DefineFragmentCollisionGroups(world);
  world_ = world;
  pool_.Init(world_);
}

void SceneDebrisWorld::Shutdown() {
  // A world the system shut down went with its actors.
  const bool live = world_ && PXCSystem::OwnsWorld(world_);
  // The actors go while their world still exists; for a world already gone their pointers are
  // merely forgotten.
  if (live)
    for (const auto& [id, actor] : presences_) world_->ReleaseActor(actor);
  presences_.clear();
  pool_.Free();
  if (live) PXCSystem::ReleaseWorld(world_);
  world_ = nullptr;
}

// Covers the case where FreePool dropped the records but the world stayed. Existing records are
// left alone, so pieces in flight keep theirs.
void SceneDebrisWorld::RestorePool() {
  if (world_ && !pool_.HasRecords()) pool_.Init(world_);
}

void SceneDebrisWorld::Update(int64_t elapsed) {
  // Ticking first releases the actors of expired pieces before the step.
  pool_.Tick(elapsed);
  if (world_) world_->Step(elapsed);
}

void SceneDebrisWorld::Render(const DebrisRenderContext& context) const {
  // The result of a draw is ignored, so a pending or culled piece does not hold up the ones after
  // it.
  for (const DebrisPool::Record* record = pool_.GetOldest(); record; record = record->next)
    RenderDebris(*record, context);
}

float SceneDebrisWorld::RandomIn(float low, float high) {
  const float value = low + (high - low) * RandomUnitFromState(&randomState_);
  // The clamp catches rounding that lands just outside the range. Ordering the bounds lets a range
  // be given backwards, since std::clamp needs low not above high.
  return std::clamp(value, std::min(low, high), std::max(low, high));
}

TEVector3 SceneDebrisWorld::RandomUnitVector() {
  // A cube sample made unit length; one that cannot be (near the centre) is
  // an axis direction.
  const TEVector3 v = {RandomIn(-1.0f, 1.0f), RandomIn(-1.0f, 1.0f), RandomIn(-1.0f, 1.0f)};
  const TEVector3 unit = Normalised(v);
  if (std::fabs(Dot(unit, unit) - 1.0f) <= 0.001f) return unit;
  static constexpr TEVector3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The range includes 6.0 itself, which would index past the table; the minimum holds it at 5.
  return kAxes[std::min(5, static_cast<int32_t>(RandomIn(0.0f, 6.0f)))];
}

// Callers have checked that the world exists. When no actor can be made, the record stays active
// without one: it is not drawn and returns to the free list once its time is up.
TPXCActor* SceneDebrisWorld::StartPiece(DebrisPool::Record* record, const PhysicsPose& pose, uint16_t material,
                                        float density, float scale, const float box[15]) {
  TPXCActor* actor = world_->CreateActor();
  if (!actor) return nullptr;
  record->actor = actor;
  actor->SetInitialPose(pose);
  actor->SetShapeGroup(4);
  actor->SetMaterialIndex(material);
  // The actor keeps the record's address, so the record must stay where it is; the pool's fixed
  // block sees to that.
  actor->SetEntity(record);
  record->scale = scale;
  TREOrientedBox scaled;
  static_assert(sizeof scaled == 15 * sizeof(float), "an oriented box is 15 floats");
  std::memcpy(&scaled, box, sizeof scaled);
  // Extents and centre are lengths and take the scale; the axes are directions and do not. At
  // scale 2 a half extent of 0.1 becomes 0.2.
  for (float& extent : scaled.extents) extent *= scale;
  scaled.centre = {scaled.centre.x * scale, scaled.centre.y * scale, scaled.centre.z * scale};
  AddBoxRecordShape(scaled, actor, nullptr);
  record->radius = std::max({scaled.extents[0], scaled.extents[1], scaled.extents[2]});
  record->centreOffset = scaled.centre;
  actor->MakeDynamic(density, false);
  return actor;
}

void SceneDebrisWorld::Throw(TPXCActor* actor, const TEVector3& bias, const float speed[2], const float spin[2]) {
  TEVector3 v = RandomUnitVector();
  // The bias bends the direction and adds no speed: a sample of (1, 0, 0) with a bias of (0, 3, 0)
  // gives about (0.32, 0.95, 0). If the two cancel out, the vector is zero and the piece starts
  // without linear velocity.
  if (bias.x != 0.0f || bias.y != 0.0f || bias.z != 0.0f) v = Normalised({v.x + bias.x, v.y + bias.y, v.z + bias.z});
  // Never into the ground.
  v.y = std::fabs(v.y);
  // Flipping the sign of y kept the vector's length, so this factor is the actual speed.
  const float s = RandomIn(speed[0], speed[1]);
  actor->SetInitialLinearVelocity({v.x * s, v.y * s, v.z * s});
  // A fresh direction is drawn for the spin axis, so the tumbling does not follow the direction of
  // flight.
  const TEVector3 axis = RandomUnitVector();
  const float turn = RandomIn(spin[0], spin[1]);
  actor->SetInitialAngularVelocity({axis.x * turn, axis.y * turn, axis.z * turn});
}

void SceneDebrisWorld::SpawnDebrisFromModel(const TGibSpawnRecord& message) {
  TEObject* object = message.resource;
  if (!world_ || !object || !object->IsKindOf(TREModelResource::kClassId)) return;
  const auto* model = static_cast<TREModelResource*>(object);
  // PoseOf reads on from these addresses, so position and rotation must keep their components
  // adjacent, in x, y, z, w order. The parts share this one pose; the centre of its mesh box sets
  // each piece's place.
  const PhysicsPose pose = PoseOf(&message.position.x, &message.rotation.x);
  // With the default 3500000 and 500000 microseconds a piece lives 4 seconds, opaque for 3.5 and
  // fading over the last half second.
  const int64_t life = SaturatingSum(message.lifetime, message.fadeTime);
  for (int32_t i = 0; i < model->components.GetCount(); ++i) {
    TREModelComponent* part = model->components.GetComponent(i);
    const float* box = MeshBox(part);
    // Tested before Acquire, so a part without geometry uses up neither budget nor a record.
    if (!box) continue;
    DebrisPool::Record* record = pool_.Acquire();
    if (!record) return;  // the rest of the model makes no debris this frame
    record->part = part;
    record->fadeTime = message.fadeTime;
    record->remaining = life;
    TPXCActor* actor =
        StartPiece(record, pose, static_cast<uint16_t>(message.group), message.mass, message.scale, box);
    if (actor) Throw(actor, message.push, message.linearSpeed, message.angularSpeed);
  }
}

void SceneDebrisWorld::SpawnDebrisFromParts(const TDeathDropHeader& header, const uint8_t* entries) {
  if (!world_ || header.count < 1) return;
  const float speed[2] = {header.minSpeed, header.maxSpeed};
  const int64_t life = SaturatingSum(header.duration, header.fadeTime);
  for (int32_t i = 0; i < header.count; ++i) {
    TDeathDropEntry entry;
    std::memcpy(&entry, entries + static_cast<size_t>(i) * sizeof entry, sizeof entry);
    const auto* object = static_cast<const TEObject*>(entry.model);
    // Entries without a usable model are passed over before Acquire and cost no budget.
    if (!object) continue;
    if (!object->IsKindOf(TREModelResource::kClassId)) continue;
    const auto* model = static_cast<const TREModelResource*>(object);
    DebrisPool::Record* record = pool_.Acquire();
    // A spent budget stays spent until the next tick, so the remaining entries are given up.
    if (!record) return;
    record->model = model;
    record->fadeTime = header.fadeTime;
    record->remaining = life;
    float box[15];
    std::memcpy(box, &model->box, sizeof box);
    TPXCActor* actor = StartPiece(record, PoseOf(entry.position, entry.rotation),
                                  static_cast<uint16_t>(header.zero64), header.one, header.scale, box);
    if (actor) Throw(actor, {0.0f, 0.0f, 0.0f}, speed, header.zero);
  }
}

void SceneDebrisWorld::AddPresence(const TPresenceAddRecord& record) {
  // Adding an id again replaces its actors. The removal stands before the world check, so old
  // entries go even without a world.
  RemovePresence(record.entityId);
  if (!world_) return;
  std::vector<TPXCActor*> actors;
  // This branch can yield several actors for one entity, which is why presences_ is a multimap.
  if ((record.flags & TPresenceAddRecord::kStatic) && record.collisionType == 2) {
    CreateColliderBoxActors(record.model, &actors, world_);
  } else if (TPXCActor* actor = world_->CreateActor()) {
    // The result is ignored: a type above 4, or type 2 without collision boxes, still leaves an
    // actor, just one without shapes.
    if (record.collisionType <= 4) AddShapesByCollisionType(record.model, record.collisionType, actor);
    actors.push_back(actor);
  }
  const PhysicsPose pose = PoseOf(record.position, record.rotation);
  for (TPXCActor* actor : actors) {
    actor->SetInitialPose(pose);
    actor->SetMaterialIndex(record.materialIndex);
    actor->SetShapeGroup(2);
    // A persistent actor is not entered in presences_, so later move and remove messages for its
    // id do not reach it.
    if (record.flags & TPresenceAddRecord::kPersistent) {
      // Stays until the world goes, never moved or removed on its own.
      actor->DetachAfterActivation();
      continue;
    }
    if (record.flags & TPresenceAddRecord::kDynamic) actor->MakeDynamic(1.0f, true);
    presences_.emplace(record.entityId, actor);
  }
}

void SceneDebrisWorld::RemovePresence(int32_t entityId) {
  const auto [first, last] = presences_.equal_range(entityId);
  // The actors are released before the entries that point to them are erased. An unknown id gives
  // an empty range and nothing happens.
  if (world_)
    for (auto it = first; it != last; ++it) world_->ReleaseActor(it->second);
  presences_.erase(first, last);
}

void SceneDebrisWorld::MovePresences(const uint8_t* records, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    TPresencePoseRecord record;
    std::memcpy(&record, records + static_cast<size_t>(i) * sizeof record, sizeof record);
    const PhysicsPose pose = PoseOf(record.position, record.rotation);
    const auto [first, last] = presences_.equal_range(record.entityId);
    // An entity's actors all take the same pose, because each box's own offset is held in its
    // shape. An id that is not stored is passed over.
    for (auto it = first; it != last; ++it) it->second->SetGlobalPose(pose);
  }
}
