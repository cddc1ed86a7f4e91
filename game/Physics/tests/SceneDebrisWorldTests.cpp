// The scene debris world's messages: debris from a model (21), written byte
// by byte from its field table, bursts into one thrown piece per component
// with geometry; records of another length, without a model or beyond the
// pool's budget spawn nothing more. Debris from posed parts (27), the
// presences (24-26) and the shapes of a collision type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/Physics/SceneDebrisWorld.h"
#include "testsupport/DebrisModels.h"
#include "physics/PhysicsActor.h"
#include "physics/XWorld.h"
#include "base/Resource/EResourceManager.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"

namespace {

// The record's 96 bytes, each field at its offset.
class GibBytes {
 public:
  GibBytes() : bytes_(96, 0) {}
  template <class T>
  GibBytes& At(size_t offset, T value) {
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
    return *this;
  }
  GibBytes& Floats(size_t offset, std::initializer_list<float> values) {
    for (float value : values) {
      At(offset, value);
      offset += 4;
    }
    return *this;
  }
  const uint8_t* Data() const { return bytes_.data(); }
  int32_t Length() const { return static_cast<int32_t>(bytes_.size()); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

GibBytes Record(const TEObject* model) {
  GibBytes bytes;
  bytes.At(0, model)
      .Floats(8, {6.0f, 12.0f, 5.0f, 10.0f})
      .Floats(24, {1.0f, 2.0f, 3.0f})
      .Floats(36, {0.0f, 0.6f, 0.0f, 0.8f})
      .At<int64_t>(56, 3500000)
      .At<int64_t>(64, 500000)
      .At<int16_t>(72, 3)
      .Floats(76, {1000.0f, 1.5f})
      .Floats(84, {1.0f, 0.0f, 0.0f});
  return bytes;
}

float Length(const TEVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class SceneDebris : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PXCSystem::InitializePXC(plat::physics::Backend::kRecording), 0);
    scene_.HandleMessage(2, nullptr, 0);
    ASSERT_NE(scene_.GetWorld(), nullptr);
  }
  void TearDown() override {
    scene_.Shutdown();
    PXCSystem::ShutdownPXC();
  }
  // A model of `pieces` components with geometry.
  static TERef Model(int32_t pieces) { return testsupport::DebrisModel(pieces); }
  TXActorManager& Actors() const { return *static_cast<TXWorld*>(scene_.GetWorld())->GetActorManager(); }
  // The world's actors waiting for their activation, as described.
  std::vector<const NewActorDescription*> PendingPieces() const {
    std::vector<const NewActorDescription*> pending;
    for (const TXActor* actor : Actors().GetPending()) pending.push_back(actor->GetDescription());
    return pending;
  }
  // Every actor not released.
  size_t LivePieces() const {
    return Actors().GetPending().size() + Actors().GetSimulated().size() + Actors().GetStatic().size();
  }

  SceneDebrisWorld scene_;
};

}  // namespace

TEST_F(SceneDebris, EachPieceIsThrownFromTheBodysPlaceAndLivesTheLifetimeAndTheFade) {
  static_assert(sizeof(TGibSpawnRecord) == 96);
  TERef model = Model(3);
  const GibBytes bytes = Record(model.Get());
  scene_.HandleMessage(1, bytes.Data(), bytes.Length());

  const std::vector<const NewActorDescription*> pieces = PendingPieces();
  ASSERT_EQ(pieces.size(), 3u) << "one piece per component";
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 3);
  for (const NewActorDescription* piece : pieces) {
    EXPECT_EQ(piece->body.pose.position.z, 3.0f);
    EXPECT_EQ(piece->body.pose.rotation.y, 0.6f);
    EXPECT_EQ(piece->body.pose.rotation.w, 0.8f);
    EXPECT_EQ(piece->kind, TPXCActor::kDynamic);
    EXPECT_EQ(piece->body.density, 1000.0f);
    const float speed = Length(piece->initialLinearVelocity);
    EXPECT_GE(speed, 6.0f - 1e-4f);
    EXPECT_LE(speed, 12.0f + 1e-4f);
    EXPECT_GE(piece->initialLinearVelocity.y, 0.0f) << "thrown upward, never into the ground";
    const float spin = Length(piece->initialAngularVelocity);
    EXPECT_GE(spin, 5.0f - 1e-4f);
    EXPECT_LE(spin, 10.0f + 1e-4f);
  }
  EXPECT_NE(pieces[0]->initialLinearVelocity.x, pieces[1]->initialLinearVelocity.x) << "each piece its own throw";
  // Each a box of the mesh's box scaled by 1.5, in group 4 with the
  // message's material, the record its entity.
  const DebrisPool::Record* record = scene_.GetPool().GetOldest();
  for (const NewActorDescription* piece : pieces) {
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(piece->shapeGroup, 4);
    EXPECT_EQ(piece->materialIndex, 3);
    EXPECT_EQ(record->actor->GetEntity(), record);
    ASSERT_EQ(piece->body.shapes.size(), 1u);
    EXPECT_EQ(piece->body.shapes[0].type, plat::physics::ShapeType::kBox);
    EXPECT_FLOAT_EQ(piece->body.shapes[0].size[2], 1.5f) << "half extent 1 scaled";
    EXPECT_FLOAT_EQ(piece->body.shapes[0].local.position.y, 0.375f) << "centre 0.25 scaled";
    EXPECT_FLOAT_EQ(record->radius, 1.5f) << "the largest scaled half extent";
    EXPECT_FLOAT_EQ(record->centreOffset.y, 0.375f);
    EXPECT_EQ(record->scale, 1.5f);
    EXPECT_EQ(record->fadeTime, 500000);
    EXPECT_NE(record->part, nullptr);
    record = record->next;
  }

  // 3.5 s plus the 0.5 s fade: the pieces go together once 4 s are past.
  scene_.Update(4000000);
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 3);
  scene_.Update(1);
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 0);
  EXPECT_EQ(LivePieces(), 0u);
}

TEST_F(SceneDebris, APushBendsEveryThrowTowardsIt) {
  TERef model = Model(40);
  GibBytes bytes = Record(model.Get());
  bytes.Floats(84, {0.0f, 0.0f, 1.0f}).Floats(8, {10.0f, 10.0f});
  scene_.HandleMessage(1, bytes.Data(), bytes.Length());
  const std::vector<const NewActorDescription*> pieces = PendingPieces();
  ASSERT_EQ(pieces.size(), 40u);
  float sumZ = 0.0f;
  for (const NewActorDescription* piece : pieces) {
    EXPECT_NEAR(Length(piece->initialLinearVelocity), 10.0f, 1e-3f);
    sumZ += piece->initialLinearVelocity.z;
  }
  EXPECT_GT(sumZ / 40.0f, 3.0f) << "pieces fly with the push on the whole";
  // A push into the ground still throws upward: the height is made
  // positive after the push is added.
  scene_.Update(1000);
  const size_t before = PendingPieces().size();
  bytes.Floats(84, {0.0f, -5.0f, 0.0f});
  scene_.HandleMessage(1, bytes.Data(), bytes.Length());
  const std::vector<const NewActorDescription*> down = PendingPieces();
  ASSERT_EQ(down.size(), before + 40u);
  for (const NewActorDescription* piece : down) EXPECT_GT(piece->initialLinearVelocity.y, 0.0f);
}

TEST_F(SceneDebris, MalformedRecordsAndRecordsWithoutAModelSpawnNothing) {
  TERef model = Model(2);
  TERef notModel;
  notModel.Adopt(new TEObject);
  const GibBytes good = Record(model.Get());
  std::vector<uint8_t> longer(good.Data(), good.Data() + 96);
  longer.push_back(0);
  struct Case {
    const char* name;
    const void* data;
    int32_t length;
  };
  const GibBytes none = Record(nullptr);
  const GibBytes other = Record(notModel.Get());
  const Case cases[] = {{"null", nullptr, 96},       {"empty", good.Data(), 0},          {"short", good.Data(), 95},
                        {"long", longer.data(), 97}, {"negative", good.Data(), -96},     {"old debris size", good.Data(), 16},
                        {"no model", none.Data(), 96}, {"not a model", other.Data(), 96}};
  for (const Case& test : cases) {
    scene_.HandleMessage(1, test.data, test.length);
    EXPECT_EQ(scene_.GetPool().GetActiveCount(), 0) << test.name;
  }
  EXPECT_EQ(LivePieces(), 0u);

  // Components without geometry have no pieces; without a world nothing
  // spawns.
  TERef bare = testsupport::DebrisModel(3, false);
  const GibBytes empty = Record(bare.Get());
  scene_.HandleMessage(1, empty.Data(), empty.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 0);
  scene_.Shutdown();
  scene_.HandleMessage(1, good.Data(), good.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 0);
}

TEST_F(SceneDebris, AFramesBudgetAndThePoolLimitThePieces) {
  TERef model = Model(60);
  const GibBytes bytes = Record(model.Get());
  scene_.HandleMessage(1, bytes.Data(), bytes.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 49) << "a frame's budget of 50 starts 49";
  scene_.HandleMessage(1, bytes.Data(), bytes.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 49) << "spent until the next frame";
  for (int32_t frame = 0; frame < 2; ++frame) {
    scene_.Update(1000);
    scene_.HandleMessage(1, bytes.Data(), bytes.Length());
  }
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 147);
  // Three more fill the pool; every piece after them takes the oldest one's
  // record, whose actor goes at once.
  scene_.Update(1000);
  scene_.HandleMessage(1, bytes.Data(), bytes.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), DebrisPool::kRecords) << "the pool's records";
  EXPECT_EQ(PendingPieces().size(), 49u) << "this frame's pieces all started";
  EXPECT_EQ(LivePieces(), static_cast<size_t>(DebrisPool::kRecords)) << "46 of the oldest released";

  // A lifetime and fade past the 64-bit range live as long as can be.
  GibBytes forever = Record(model.Get());
  forever.At<int64_t>(56, INT64_MAX).At<int64_t>(64, 1);
  scene_.Update(4000001);  // every piece so far expires
  ASSERT_EQ(scene_.GetPool().GetActiveCount(), 0);
  scene_.HandleMessage(1, forever.Data(), forever.Length());
  scene_.Update(INT64_MAX / 2);
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), DebrisPool::kPiecesPerFrame);
}

namespace {

// Message 27 for the given parts' models, each at x = its index.
std::vector<uint8_t> PartsMessage(const std::vector<const TEObject*>& models) {
  const int32_t count = static_cast<int32_t>(models.size());
  std::vector<uint8_t> block(static_cast<size_t>(DeathDropBlockSize(count)), 0);
  TDeathDropHeader header{};
  header.minSpeed = 2.0f;
  header.maxSpeed = 3.0f;
  header.zero[0] = 1.0f;
  header.zero[1] = 1.0f;
  header.duration = 1000;
  header.fadeTime = 600;
  header.zero64 = 2;
  header.one = 50.0f;
  header.scale = 2.0f;
  header.count = count;
  std::memcpy(block.data(), &header, sizeof header);
  for (int32_t i = 0; i < count; ++i) {
    TDeathDropEntry entry{{static_cast<float>(i), 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, models[i]};
    std::memcpy(block.data() + sizeof header + i * sizeof entry, &entry, sizeof entry);
  }
  return block;
}

}  // namespace

TEST_F(SceneDebris, PosedPartsMakeOnePieceEachFromTheirModelsBoxAndSkipPartsWithoutAModel) {
  TERef part = Model(1);
  part.As<TREModelResource>()->box = TREOrientedBox{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 2.0f, 1.0f}, {0, 1, 0}};
  const std::vector<uint8_t> block = PartsMessage({part.Get(), nullptr, part.Get()});
  scene_.HandleMessage(7, block.data(), static_cast<int32_t>(block.size()));
  const std::vector<const NewActorDescription*> pieces = PendingPieces();
  ASSERT_EQ(pieces.size(), 2u) << "the part without a model is skipped";
  EXPECT_EQ(pieces[0]->body.pose.position.x, 0.0f);
  EXPECT_EQ(pieces[1]->body.pose.position.x, 2.0f) << "each piece starts at its own part's pose";
  for (const NewActorDescription* piece : pieces) {
    EXPECT_EQ(piece->shapeGroup, 4);
    EXPECT_EQ(piece->materialIndex, 2);
    EXPECT_EQ(piece->body.density, 50.0f);
    ASSERT_EQ(piece->body.shapes.size(), 1u);
    EXPECT_FLOAT_EQ(piece->body.shapes[0].size[1], 4.0f) << "the model's box scaled by 2";
  }
  const DebrisPool::Record* record = scene_.GetPool().GetOldest();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->model, part.Get());
  EXPECT_EQ(record->part, nullptr);
  EXPECT_FLOAT_EQ(record->radius, 4.0f);
  EXPECT_EQ(record->remaining, 1600);

  // No parts, or a block whose length disagrees with its count: nothing.
  const std::vector<uint8_t> none = PartsMessage({});
  scene_.HandleMessage(7, none.data(), static_cast<int32_t>(none.size()));
  scene_.HandleMessage(7, block.data(), static_cast<int32_t>(block.size()) - 1);
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 2);
}

TEST_F(SceneDebris, APieceIsOpaqueUntilItsFadeTimeAndThenFadesLinearly) {
  DebrisPool::Record record{};
  record.fadeTime = 600000;
  struct Case {
    int64_t remaining;
    float opacity;
  };
  // Default times: 8 s opaque out of 8.6 s, then 0.6 s of fade.
  for (const Case& c : {Case{8600000, 1.0f}, Case{600000, 1.0f}, Case{300000, 0.5f}, Case{0, 0.0f}}) {
    record.remaining = c.remaining;
    EXPECT_FLOAT_EQ(DebrisOpacity(record), c.opacity) << c.remaining;
  }
  // No fade time: opaque to the end.
  record.fadeTime = 0;
  record.remaining = 0;
  EXPECT_EQ(DebrisOpacity(record), 1.0f);
}

namespace {

TPresenceAddRecord Presence(int32_t id, const TREModelResource* model, uint8_t type, uint8_t flags) {
  TPresenceAddRecord record;
  record.entityId = id;
  record.model = model;
  record.collisionType = type;
  record.flags = flags;
  record.materialIndex = 5;
  record.position[0] = 7.0f;
  return record;
}

}  // namespace

TEST_F(SceneDebris, PresencesAreStoredByIdReplacedOnARepeatMovedAndRemovedButPersistentOnesStay) {
  TERef model = Model(1);
  model.As<TREModelResource>()->box = TREOrientedBox{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1.0f, 1.0f, 1.0f}, {0, 0, 0}};
  auto add = [&](const TPresenceAddRecord& record) {
    scene_.HandleMessage(4, &record, static_cast<int32_t>(sizeof record));
  };
  add(Presence(9, model.As<TREModelResource>(), 1, TPresenceAddRecord::kDynamic));
  ASSERT_EQ(scene_.GetPresences().count(9), 1u);
  TPXCActor* first = scene_.GetPresences().find(9)->second;
  const NewActorDescription* described = static_cast<TXActor*>(first)->GetDescription();
  EXPECT_EQ(described->shapeGroup, 2);
  EXPECT_EQ(described->materialIndex, 5);
  EXPECT_EQ(described->kind, TPXCActor::kKinematic) << "dynamic: kinematic, moved by its entity";
  EXPECT_EQ(described->body.pose.position.x, 7.0f);

  // Added again: only the second message's actor.
  add(Presence(9, model.As<TREModelResource>(), 0, TPresenceAddRecord::kDynamic));
  ASSERT_EQ(scene_.GetPresences().count(9), 1u);
  EXPECT_NE(scene_.GetPresences().find(9)->second, first);
  EXPECT_EQ(first->GetState(), TPXCActor::kReleased);

  // A persistent presence is never stored: a remove leaves it in the world.
  add(Presence(4, model.As<TREModelResource>(), 3, TPresenceAddRecord::kPersistent));
  EXPECT_EQ(scene_.GetPresences().count(4), 0u);
  scene_.Update(1000);  // the step that activates them
  const int32_t four = 4;
  scene_.HandleMessage(5, &four, static_cast<int32_t>(sizeof four));
  scene_.Update(1000);
  EXPECT_EQ(Actors().GetDetachedBodies().size(), 1u) << "the persistent presence's body stays";
  EXPECT_EQ(Actors().GetSimulated().size(), 1u) << "presence 9's kinematic actor";

  // Poses reach the stored actors of their ids; unknown ids are passed by.
  TPresencePoseRecord poses[2] = {{9, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
                                  {77, {5.0f, 5.0f, 5.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
  scene_.HandleMessage(6, poses, static_cast<int32_t>(sizeof poses));
  scene_.Update(1000);
  EXPECT_EQ(scene_.GetPresences().find(9)->second->GetPose().position.y, 2.0f);

  const int32_t nine = 9;
  scene_.HandleMessage(5, &nine, static_cast<int32_t>(sizeof nine));
  EXPECT_TRUE(scene_.GetPresences().empty());
  scene_.Update(1000);
  EXPECT_TRUE(Actors().GetSimulated().empty());
  EXPECT_EQ(Actors().GetDetachedBodies().size(), 1u);

  // Type 2 without collision boxes: an actor without shapes; static, one
  // actor per box, so none.
  add(Presence(3, model.As<TREModelResource>(), 2, 0));
  ASSERT_EQ(scene_.GetPresences().count(3), 1u);
  EXPECT_EQ(scene_.GetPresences().find(3)->second->GetShapeCount(), 0);
  add(Presence(3, model.As<TREModelResource>(), 2, TPresenceAddRecord::kStatic));
  EXPECT_EQ(scene_.GetPresences().count(3), 0u);
}

TEST_F(SceneDebris, EachCollisionTypeBuildsItsShapeAndAWideCapsuleIsASphere) {
  TERef made = Model(1);
  auto* model = made.As<TREModelResource>();
  struct Case {
    const char* name;
    int32_t type;
    TEVector3 extents;
    plat::physics::ShapeType shape;
    float size0;
    float size1;
  };
  const Case cases[] = {
      {"sphere around the box", 0, {2.0f, 3.0f, 6.0f}, plat::physics::ShapeType::kSphere, 7.0f, 0.0f},
      {"oriented box", 1, {2.0f, 3.0f, 6.0f}, plat::physics::ShapeType::kBox, 2.0f, 3.0f},
      {"largest half extent", 3, {2.0f, 3.0f, 6.0f}, plat::physics::ShapeType::kSphere, 6.0f, 0.0f},
      // r = 0.8 z + 0.2 x = 1, h = y - r = 2: a capsule of height 4.
      {"tall capsule", 4, {1.0f, 3.0f, 1.0f}, plat::physics::ShapeType::kCapsule, 1.0f, 4.0f},
      // y = r exactly: no height left, a sphere of r.
      {"capsule as tall as wide", 4, {1.0f, 1.0f, 1.0f}, plat::physics::ShapeType::kSphere, 1.0f, 0.0f},
      {"capsule wider than tall", 4, {2.0f, 0.5f, 2.0f}, plat::physics::ShapeType::kSphere, 2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    model->box = TREOrientedBox{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {c.extents.x, c.extents.y, c.extents.z}, {0, 1, 0}};
    TPXCActor* actor = scene_.GetWorld()->CreateActor();
    EXPECT_EQ(AddShapesByCollisionType(model, c.type, actor), 0) << c.name;
    const auto& shapes = static_cast<TXActor*>(actor)->GetDescription()->body.shapes;
    ASSERT_EQ(shapes.size(), 1u) << c.name;
    EXPECT_EQ(shapes[0].type, c.shape) << c.name;
    EXPECT_FLOAT_EQ(shapes[0].size[0], c.size0) << c.name;
    if (c.size1 != 0.0f) {
      EXPECT_FLOAT_EQ(shapes[0].size[1], c.size1) << c.name;
    }
    if (c.type != 1) {
      EXPECT_EQ(shapes[0].local.position.y, 1.0f) << c.name << ": at the box's centre";
    }
  }
  // Type 2 without collision boxes adds nothing and fails; a larger type adds
  // nothing.
  TPXCActor* actor = scene_.GetWorld()->CreateActor();
  EXPECT_EQ(AddShapesByCollisionType(model, 2, actor), -1);
  EXPECT_EQ(AddShapesByCollisionType(model, 5, actor), 0);
  EXPECT_EQ(actor->GetShapeCount(), 0);
  std::vector<TPXCActor*> actors;
  EXPECT_EQ(CreateColliderBoxActors(model, &actors, scene_.GetWorld()), -1);
  EXPECT_TRUE(actors.empty());
}

TEST_F(SceneDebris, AStaticPresenceOfCollisionBoxesTakesOneActorPerBoxWithItsFrameMadeProper) {
  TEResourceManager manager;
  TERef collider;
  collider.Adopt(new TREColliderResource);
  // The second box's frame is left-handed: its third axis is rebuilt; the
  // third, a quarter turn about y, has a first axis twice unit length: it is
  // made unit, and the turn stays a quarter turn.
  const TREOrientedBox boxes[3] = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1.0f, 2.0f, 3.0f}, {0, 5, 0}},
                                   {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0.5f, 0.5f, 0.5f}, {4, 0, 0}},
                                   {{{0, 0, -2}, {0, 1, 0}, {1, 0, 0}}, {0.5f, 0.5f, 0.5f}, {0, 0, 6}}};
  collider.As<TREColliderResource>()->SetBoxes(boxes, 3);
  ASSERT_EQ(manager.RegisterResource(collider.As<TREColliderResource>(), "[SYSTEM]WALLBOXES", 1), S_OK);
  TERef made = Model(1);
  auto* model = made.As<TREModelResource>();
  model->collider.SetTargetByName("[SYSTEM]WALLBOXES");
  model->collider.Attach(model, &manager, nullptr);
  ASSERT_TRUE(model->HasCollider());

  const TPresenceAddRecord record = Presence(8, model, 2, TPresenceAddRecord::kStatic);
  scene_.HandleMessage(4, &record, static_cast<int32_t>(sizeof record));
  ASSERT_EQ(scene_.GetPresences().count(8), 3u);
  std::vector<const plat::physics::ShapeDesc*> shapes;
  for (auto [it, end] = scene_.GetPresences().equal_range(8); it != end; ++it) {
    const NewActorDescription* described = static_cast<TXActor*>(it->second)->GetDescription();
    ASSERT_EQ(described->body.shapes.size(), 1u);
    EXPECT_EQ(described->shapeGroup, 2);
    shapes.push_back(&described->body.shapes[0]);
  }
  EXPECT_FLOAT_EQ(shapes[0]->size[2], 3.0f) << "the box's full size, halved by the SDK's description";
  EXPECT_EQ(shapes[0]->local.position.y, 5.0f);
  EXPECT_NEAR(std::fabs(shapes[1]->local.rotation.w), 1.0f, 1e-5f) << "the rebuilt frame is the identity";
  EXPECT_EQ(shapes[1]->local.position.x, 4.0f);
  const auto& scaled = shapes[2]->local.rotation;
  EXPECT_NEAR(std::fabs(scaled.w), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(std::fabs(scaled.y), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(std::fabs(scaled.x) + std::fabs(scaled.z), 0.0f, 1e-5f);

  // Not static: one actor with every box.
  const TPresenceAddRecord moving = Presence(8, model, 2, TPresenceAddRecord::kDynamic);
  scene_.HandleMessage(4, &moving, static_cast<int32_t>(sizeof moving));
  ASSERT_EQ(scene_.GetPresences().count(8), 1u);
  EXPECT_EQ(scene_.GetPresences().find(8)->second->GetShapeCount(), 3);
  scene_.Shutdown();
  model->collider.Detach();
}

// A core that outlives the physics system (its last holder lets it go after
// the program shut the system down) finds its world gone with its actors:
// nothing of it is touched again.
TEST_F(SceneDebris, AWorldTheSystemShutDownIsNotReleasedAgain) {
  TERef model = Model(1);
  model.As<TREModelResource>()->box = TREOrientedBox{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1.0f, 1.0f, 1.0f}, {0, 0, 0}};
  const TPresenceAddRecord record = Presence(3, model.As<TREModelResource>(), 0, TPresenceAddRecord::kDynamic);
  scene_.HandleMessage(4, &record, static_cast<int32_t>(sizeof record));
  ASSERT_EQ(scene_.GetPresences().size(), 1u);
  PXCSystem::ShutdownPXC();
  ASSERT_FALSE(PXCSystem::OwnsWorld(scene_.GetWorld()));
  scene_.Shutdown();
  EXPECT_EQ(scene_.GetWorld(), nullptr);
  EXPECT_TRUE(scene_.GetPresences().empty());
}

TEST(PresencePoses, TwoPosesOfOneEntityInATickTravelAsOneRecordWithTheLaterPose) {
  PresencePoseBatch batch;
  batch.Reset();
  PhysicsPose pose;
  pose.position = {1.0f, 0.0f, 0.0f};
  batch.SetPose(5, pose);
  batch.SetPose(69, pose);  // the same six low bits as 5
  pose.position = {2.0f, 0.0f, 0.0f};
  batch.SetPose(5, pose);
  ASSERT_EQ(batch.GetRecords().size(), 2u);
  EXPECT_EQ(batch.GetRecords()[0].entityId, 5);
  EXPECT_EQ(batch.GetRecords()[0].position[0], 2.0f) << "the later pose";
  EXPECT_EQ(batch.GetRecords()[1].entityId, 69);
  EXPECT_EQ(batch.GetRecords()[1].position[0], 1.0f);
  EXPECT_EQ(batch.GetMask(), uint64_t{1} << 5);
  batch.Flush(nullptr);
  EXPECT_TRUE(batch.GetRecords().empty());
  EXPECT_EQ(batch.GetMask(), 0u);
}

namespace {

// A buffer that counts its destruction.
struct CountedBuffer : TPXCNewActorCloneBuffer {
  explicit CountedBuffer(int* gone) : gone(gone) {}
  ~CountedBuffer() override { ++*gone; }
  bool AddActor(const TPXCActor*) override { return false; }
  void Clear() override {}
  void CheckArena() override {}
  const std::vector<NewActorDescription*>& GetDescriptions() const override { return none; }
  int* gone;
  std::vector<NewActorDescription*> none;
};

// A message that will never be handled: message 20 destroys the buffer it
// carries; a payload of the same size under another number is not a buffer.
TEST(CloneBufferMessages, OnlyADiscardedMessage20DestroysTheBufferItCarries) {
  int gone = 0;
  TPXCNewActorCloneBuffer* buffer = new CountedBuffer(&gone);
  for (int32_t number : {19, 21, 22, 23, 27})
    SceneDebrisWorld::DiscardMessage(number - 20, &buffer, static_cast<int32_t>(sizeof buffer));
  EXPECT_EQ(gone, 0);
  SceneDebrisWorld::DiscardMessage(0, &buffer, static_cast<int32_t>(sizeof buffer));
  EXPECT_EQ(gone, 1);
}

}  // namespace
