// Message 21 of the client physics scene: a gibbed body's record, written
// byte by byte from its field table, bursts into one thrown piece per model
// component; records of another length, without a model or beyond the pool's
// budget spawn nothing more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics/ClientPhysicsScene.h"
#include "physics/PhysicsActor.h"
#include "physics/XWorld.h"
#include "render/Models/REModelResource.h"

namespace {

// The record's 96 bytes, each field at its offset.
class GibBytes {
 public:
  // Starts zeroed, so bytes that no field writes, such as 52 to 55, are zero in every record.
  GibBytes() : bytes_(96, 0) {}
  // Copies the value's bytes, so the type chosen sets the field's width: pass int64_t or int16_t
  // explicitly where a plain literal would be an int. The offset is not checked, and the field has
  // to end within the 96 bytes.
  template <class T>
  GibBytes& At(size_t offset, T value) {
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
    return *this;
  }
  // Writes consecutive floats four bytes apart: four values from offset 8 land at 8, 12, 16 and
  // 20.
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

// The common record the tests start from: speed 6 to 12, spin 5 to 10, position (1, 2, 3), a unit
// rotation, a lifetime of 3.5 s with a 0.5 s fade, density 1000 and a push along x. It stores the
// bare model pointer, so the caller's TERef has to outlive its use.
GibBytes Record(const TEObject* model) {
  GibBytes bytes;
  bytes.At(0, model)
      .Floats(8, {6.0f, 12.0f, 5.0f, 10.0f})
      .Floats(24, {1.0f, 2.0f, 3.0f})
      .Floats(36, {0.0f, 0.6f, 0.0f, 0.8f})
      .At<int64_t>(56, 3500000)
      .At<int64_t>(64, 500000)
      .At<int16_t>(72, 0)
      .Floats(76, {1000.0f, 1.5f})
      .Floats(84, {1.0f, 0.0f, 0.0f});
  return bytes;
}

float Length(const TEVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class ClientPhysicsGibs : public ::testing::Test {
 protected:
  // The SDK has to exist before message 22, which makes the scene's world. The recording back end
  // stands in for Bullet.
  void SetUp() override {
    ASSERT_EQ(PXCSystem::InitializePXC(plat::physics::Backend::kRecording), 0);
    ASSERT_TRUE(scene_.HandleMessage(22, nullptr, 0));
    ASSERT_NE(scene_.GetWorld(), nullptr);
  }
  // The scene lets go of its world before the SDK is shut down.
  void TearDown() override {
    scene_.Release();
    PXCSystem::ShutdownPXC();
  }
  // A model of `pieces` components.
  static TERef Model(int32_t pieces) {
    TERef model;
    model.Adopt(new TREModelResource);
    for (int32_t i = 0; i < pieces; ++i) {
      TERef component;
      component.Adopt(new TREModelComponent);
      model.As<TREModelResource>()->components.Add(component.Get());
    }
    return model;
  }
  // Needs a live world, so neither this nor the helpers built on it may be called after
  // scene_.Release().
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

  TClientPhysicsScene scene_;
};

}  // namespace

TEST_F(ClientPhysicsGibs, EachPieceIsThrownFromTheBodysPlaceAndLivesTheLifetimeAndTheFade) {
  // Ties the hand-written offsets to the real struct: a change in its size stops the build here.
  static_assert(sizeof(TGibSpawnRecord) == 96);
  TERef model = Model(3);
  const GibBytes bytes = Record(model.Get());
  ASSERT_TRUE(scene_.HandleMessage(21, bytes.Data(), bytes.Length()));

  const std::vector<const NewActorDescription*> pieces = PendingPieces();
  ASSERT_EQ(pieces.size(), 3u) << "one piece per component";
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 3);
  for (const NewActorDescription* piece : pieces) {
    EXPECT_EQ(piece->body.pose.position.z, 3.0f);
    EXPECT_EQ(piece->body.pose.rotation.y, 0.6f);
    EXPECT_EQ(piece->body.pose.rotation.w, 0.8f);
    EXPECT_EQ(piece->kind, TPXCActor::kDynamic);
    EXPECT_EQ(piece->body.density, 1000.0f);
    // Speed and spin are drawn from ranges, so only their bounds are checked, with a small
    // allowance for float rounding.
    const float speed = Length(piece->initialLinearVelocity);
    EXPECT_GE(speed, 6.0f - 1e-4f);
    EXPECT_LE(speed, 12.0f + 1e-4f);
    EXPECT_GE(piece->initialLinearVelocity.y, 0.0f) << "thrown upward, never into the ground";
    const float spin = Length(piece->initialAngularVelocity);
    EXPECT_GE(spin, 5.0f - 1e-4f);
    EXPECT_LE(spin, 10.0f + 1e-4f);
  }
  EXPECT_NE(pieces[0]->initialLinearVelocity.x, pieces[1]->initialLinearVelocity.x) << "each piece its own throw";
  // Goes through the whole pool because active records need not be found by piece number; idle
  // ones are skipped.
  for (int32_t i = 0; i < TDebrisPool::kRecords; ++i) {
    const TDebrisPool::Record& record = scene_.GetPool().GetRecords()[i];
    if (record.active) {
      EXPECT_EQ(record.kind, 1);
    }
  }

  // 3.5 s plus the 0.5 s fade: the pieces go together once 4 s are past.
  scene_.Update(4000000);
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 3);
  // One microsecond past 4,000,000 ends them, so a piece whose age equals lifetime plus fade is
  // still alive.
  scene_.Update(1);
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 0);
  EXPECT_EQ(LivePieces(), 0u);
}

TEST_F(ClientPhysicsGibs, APushBendsEveryThrowTowardsIt) {
  // Forty pieces stay under the frame's limit of 49, so a single message starts them all.
  TERef model = Model(40);
  GibBytes bytes = Record(model.Get());
  // Equal bounds fix the speed at 10, leaving only the direction to vary; the spin range from
  // offset 16 is untouched.
  bytes.Floats(84, {0.0f, 0.0f, 1.0f}).Floats(8, {10.0f, 10.0f});
  ASSERT_TRUE(scene_.HandleMessage(21, bytes.Data(), bytes.Length()));
  const std::vector<const NewActorDescription*> pieces = PendingPieces();
  ASSERT_EQ(pieces.size(), 40u);
  float sumZ = 0.0f;
  for (const NewActorDescription* piece : pieces) {
    // The length is still 10 with the push added, so the push changes where a piece flies and not
    // how fast.
    EXPECT_NEAR(Length(piece->initialLinearVelocity), 10.0f, 1e-3f);
    sumZ += piece->initialLinearVelocity.z;
  }
  // Individual directions vary, so the average is tested: more than 3 of the 10 units must point
  // along the push.
  EXPECT_GT(sumZ / 40.0f, 3.0f) << "pieces fly with the push on the whole";
  // A push into the ground still throws upward: the height is made
  // positive after the push is added.
  scene_.Update(1000);
  // The Update above renews the budget, since 40 more pieces would not fit in the same frame.
  // Counting what is still pending lets the next check expect exactly 40 new ones.
  const size_t before = PendingPieces().size();
  bytes.Floats(84, {0.0f, -5.0f, 0.0f});
  ASSERT_TRUE(scene_.HandleMessage(21, bytes.Data(), bytes.Length()));
  const std::vector<const NewActorDescription*> down = PendingPieces();
  ASSERT_EQ(down.size(), before + 40u);
  for (const NewActorDescription* piece : down) EXPECT_GT(piece->initialLinearVelocity.y, 0.0f);
}

TEST_F(ClientPhysicsGibs, MalformedRecordsAndRecordsWithoutAModelSpawnNothing) {
  TERef model = Model(2);
  TERef notModel;
  notModel.Adopt(new TEObject);
  const GibBytes good = Record(model.Get());
  // A real 97-byte buffer, so the "long" case can be read to its stated length without leaving the
  // memory.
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
    // A rejected record still counts as handled: the call returns true and the pool stays empty.
    EXPECT_TRUE(scene_.HandleMessage(21, test.data, test.length)) << test.name;
    EXPECT_EQ(scene_.GetPool().GetActiveCount(), 0) << test.name;
  }
  // Checked before the release below, because the actor lists are reached through the world.
  EXPECT_EQ(LivePieces(), 0u);

  // A model without components has no pieces; without a world nothing spawns.
  TERef bare = Model(0);
  const GibBytes empty = Record(bare.Get());
  scene_.HandleMessage(21, empty.Data(), empty.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 0);
  scene_.Release();
  // The same record that is valid with a world spawns nothing without one, and the pool can still
  // be queried.
  scene_.HandleMessage(21, good.Data(), good.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 0);
}

TEST_F(ClientPhysicsGibs, AFramesBudgetAndThePoolLimitThePieces) {
  // Sixty components exceed what one frame may start, so the limit decides the count and not the
  // model.
  TERef model = Model(60);
  const GibBytes bytes = Record(model.Get());
  scene_.HandleMessage(21, bytes.Data(), bytes.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 49) << "a frame's budget of 50 starts 49";
  scene_.HandleMessage(21, bytes.Data(), bytes.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 49) << "spent until the next frame";
  // Each Update renews the budget, so two more frames add 49 each: 49 + 98 = 147. The small steps
  // keep every piece far from its 4 s end.
  for (int32_t frame = 0; frame < 2; ++frame) {
    scene_.Update(1000);
    scene_.HandleMessage(21, bytes.Data(), bytes.Length());
  }
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), 147);
  // Three more fill the pool; every piece after them takes the oldest one's
  // record, whose actor goes at once.
  scene_.Update(1000);
  scene_.HandleMessage(21, bytes.Data(), bytes.Length());
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), TDebrisPool::kRecords) << "the pool's records";
  // The pool holds 150, so of these 49 pieces 3 take free records and 46 replace older ones.
  EXPECT_EQ(PendingPieces().size(), 49u) << "this frame's pieces all started";
  EXPECT_EQ(LivePieces(), static_cast<size_t>(TDebrisPool::kRecords)) << "46 of the oldest released";

  // A lifetime and fade past the 64-bit range live as long as can be.
  GibBytes forever = Record(model.Get());
  // The sum of these two would pass INT64_MAX by one; a wrapped, negative lifetime would end the
  // pieces at once.
  forever.At<int64_t>(56, INT64_MAX).At<int64_t>(64, 1);
  scene_.Update(4000001);  // every piece so far expires
  ASSERT_EQ(scene_.GetPool().GetActiveCount(), 0);
  scene_.HandleMessage(21, forever.Data(), forever.Length());
  // Half the 64-bit range passes and the pieces must all remain, as the limited lifetime is still
  // far off.
  scene_.Update(INT64_MAX / 2);
  EXPECT_EQ(scene_.GetPool().GetActiveCount(), TDebrisPool::kPiecesPerFrame);
}
