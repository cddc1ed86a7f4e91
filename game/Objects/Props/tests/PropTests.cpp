/*
 * Checks that suction shots wear down a prop's impact buffer until it flies to the shooter and
 * leaves the world, and that an interaction prop ticks while it has members. A hit travels as a
 * message pointing at a hit record, and the damage comes from the resource bound to the shot,
 * which the tests change between hits. The pull comes from a static query hook that the fixture
 * sets and clears. A small archive probe checks the stored tags apart from the world.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/ItemValues.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Props/Props.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

namespace {

// Gives every entity the same pull. It starts from rest but accelerates hard enough to cover the 4
// m within the 0.6 s that the flight test allows.
int32_t PullData(TKZEntity*, TSuctionData* out) {
  out->acceleration = 100.0f;
  out->initialSpeed = 0.0f;
  out->maxSpeed = 100.0f;
  return 0;
}

class PropShotResource : public TLocalEntityResource {
 public:
  // Returns the address of its own member, so a damage value set after binding applies to the next
  // hit.
  const TSuctionHitValues* GetSuctionHitValues() const override { return &values; }
  TSuctionHitValues values;
};
// Its class info is what sets it apart from the fixture's other shot, which is bound to the same
// resource.
class PropSuctionShot : public TLocalEntity {
  TE_CLASS_INFO(PropSuctionShot, TLocalEntity, 0x463125)
};
// Counts the call and then passes it on, so the prop's own update still decides whether it is
// scheduled again.
class CountingSign : public TInteractionPropOE {
 public:
  void Update(int64_t time, int64_t elapsed) override {
    ++updates;
    TInteractionPropOE::Update(time, elapsed);
  }
  int32_t updates = 0;
};
class PropWielder : public TLocalEntity {
 public:
  // Must start alive, because a dead sucker is refused as a target.
  PropWielder() { tracker.life = 10.0f; }
  bool IsCharacter() override { return true; }
  TLifeTrackerE* GetLifeTracker() override { return &tracker; }
  TLifeTrackerE tracker;
};

// A suckable prop (Max Hit Points 1.0, no regeneration) 4 m from a
// character at the origin, and suction shots whose damage the test sets.
class SuckWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    held.Adopt(new TSuckablePropOR);
    prop = held.As<TSuckablePropOR>();
    prop->impactBuffer.maxHitPoints = 1.0f;
    // Without regeneration, the points read after a hit are exactly the maximum less the damage.
    prop->impactBuffer.regenRate = 0.0f;
    ASSERT_EQ(resources.RegisterResource(prop, "JUG", 1), S_OK);
    ASSERT_GE(prop->ResolveLinks(), 0);
    SetSuctionDataQuery(&PullData);
    shotRef = testsupport::Make<PropSuctionShot>();
    ASSERT_EQ(shotRef.As<PropSuctionShot>()->BindResource(&shotResource), 0);
    wielder = testsupport::Make<PropWielder>();
    // Another kind of shot, carrying suction damage all the same.
    other = testsupport::Make<TLocalEntity>();
    ASSERT_EQ(other.As<TLocalEntity>()->BindResource(&shotResource), 0);
    TKZTransform origin;
    origin.position = {0.0f, 0.0f, 0.0f};
    origin.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    wielder.As<PropWielder>()->SetWorldTransform(origin, true);
  }
  // Both shots are bound to shotResource, which is declared after their references and so
  // destroyed before them. They have to let go of it here.
  void TearDown() override {
    shotRef.As<PropSuctionShot>()->UnbindResource();
    other.As<TLocalEntity>()->UnbindResource();
    SetSuctionDataQuery(nullptr);
    ObjectWorldFixture::TearDown();
    prop->ReleaseLinks();
  }
  // The message carries the address of a local record, so the record is valid only until Notify
  // returns.
  void Hit(TSuckablePropOE* at, TKZEntity* source, TKZEntity* shooter) {
    TProjectileHitRecord hit;
    hit.source = source;
    hit.shooter = shooter;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = TSuckablePropOE::kMessageProjectileHit;
    message.words[0] = reinterpret_cast<intptr_t>(&hit);
    at->Notify(&message);
  }

  TEResourceManager resources;
  TERef held, a, shotRef, wielder, other;
  TSuckablePropOR* prop = nullptr;
  PropShotResource shotResource;
};

// Each row adds a new prop with a full buffer of 1.0. Damage of 0.5 leaves 0.5 and no flight,
// while 1.0 empties it and the prop flies. The other kind of shot takes nothing off, even with
// 2.0.
TEST_F(SuckWorld, SuctionDamageWearsTheBufferDownAndAnEmptyBufferFlies) {
  const struct {
    float damage;
    bool suction;
    float left;
    bool flies;
  } kCases[] = {{1.0f, true, 0.0f, true}, {0.5f, true, 0.5f, false}, {2.0f, false, 1.0f, false}};
  for (const auto& c : kCases) {
    TERef ref;
    auto* jug = AddBound<TSuckablePropOE>(ref, prop, 4.0f, 0.0f);
    shotResource.values.suctionDamage = c.damage;
    Hit(jug, c.suction ? shotRef.As<TKZEntity>() : other.As<TKZEntity>(), wielder.As<TKZEntity>());
    EXPECT_FLOAT_EQ(jug->impactBuffer.points, c.left) << c.damage;
    EXPECT_EQ(jug->beingSucked != 0, c.flies) << c.damage;
  }
}

TEST_F(SuckWorld, ItFliesToTheGunAndLeavesTheWorldOnArrival) {
  auto* jug = AddBound<TSuckablePropOE>(a, prop, 4.0f, 0.0f);
  shotResource.values.suctionDamage = 1.0f;
  Hit(jug, shotRef.As<TKZEntity>(), wielder.As<TKZEntity>());
  ASSERT_EQ(jug->beingSucked, 1);
  TKZEntity* sucker = nullptr;
  TEVector3 point;
  EXPECT_EQ(jug->GetSuckTarget(&sucker, &point), 0);
  EXPECT_EQ(sucker, wielder.Get());
  // The sucker's life is read at each query, so setting it to 0 makes the target invalid at once.
  // It is restored below so that the flight can finish.
  wielder.As<PropWielder>()->tracker.life = 0.0f;
  EXPECT_EQ(jug->GetSuckTarget(&sucker, &point), -1) << "the sucker is dead";
  wielder.As<PropWielder>()->tracker.life = 10.0f;
  // Later impacts while flying change nothing.
  Hit(jug, shotRef.As<TKZEntity>(), wielder.As<TKZEntity>());
  EXPECT_FLOAT_EQ(jug->impactBuffer.points, 0.0f);
  for (int64_t t = 100000; t <= 600000 && jug->IsActive(); t += 100000) world.SimulateTick(t);
  EXPECT_FALSE(jug->IsActive());
  // The wielder is alive again, so this failure comes from the arrival having cleared the sucker.
  EXPECT_EQ(jug->GetSuckTarget(&sucker, &point), -1) << "no sucker once it arrived";
}

// The same hit would empty a buffer of 1.0 on a prop in the world. This one was never added, so
// the points are set by hand and must stay.
TEST_F(SuckWorld, AnImpactWhileNotInTheWorldChangesNothing) {
  TERef loose = testsupport::Make<TSuckablePropOE>();
  auto* jug = loose.As<TSuckablePropOE>();
  jug->impactBuffer.points = 1.0f;
  shotResource.values.suctionDamage = 1.0f;
  Hit(jug, shotRef.As<TKZEntity>(), wielder.As<TKZEntity>());
  EXPECT_FLOAT_EQ(jug->impactBuffer.points, 1.0f);
  EXPECT_EQ(jug->beingSucked, 0);
}

// An interaction prop with a member keeps ticking; without one it stops.
// Reads one embedded chunk of an archive by its tag.
class PropChunkProbe : public TEObject {
 public:
  // Reads none of the chunk's content. Being called at all is the proof that the archive holds a
  // chunk under the requested tag.
  class Seen : public TEObject {
   public:
    void Serialize(TEStorageStream*) override { seen = true; }
    bool seen = false;
  };
  explicit PropChunkProbe(int32_t id) : tag(id) {}
  void SerializeFields(TEStorageStream* stream) override { stream->SerializeEmbedded(&chunk, this, tag); }
  Seen chunk;
  int32_t tag;
};

// Each tag gets a fresh probe over the same bytes, so a chunk found for one tag cannot pass for
// another.
TEST(SuckableArchive, TheMultimediaAndTheBufferKeepTags150To152) {
  TSuckablePropOR written;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(written);
  for (int32_t tag : {150, 151, 152}) {
    PropChunkProbe probe(tag);
    ASSERT_TRUE(testsupport::ReadArchive(probe, bytes));
    EXPECT_TRUE(probe.chunk.seen) << tag;
  }
}

TEST_F(SuckWorld, AnInteractionPropWithMembersUpdatesEveryTick) {
  TERef resourceRef;
  resourceRef.Adopt(new TInteractionPropOR);
  auto* r = resourceRef.As<TInteractionPropOR>();
  TERef modelRef = testsupport::Make<TREModelResource>();
  ASSERT_EQ(resources.RegisterResource(modelRef.As<TEResource>(), "POST", 3), S_OK);
  r->modelLink.SetTargetByName("POST");
  ASSERT_EQ(resources.RegisterResource(r, "SIGN", 2), S_OK);
  ASSERT_GE(r->ResolveLinks(), 0);
  TERef ref;
  auto* sign = AddBound<CountingSign>(ref, r, 8.0f, 8.0f);
  world.SimulateTick(100000);
  world.SimulateTick(200000);
  // Taken after two ticks, when any update due from being added has run. From here the count must
  // stand still.
  const int32_t idle = sign->updates;
  world.SimulateTick(300000);
  EXPECT_EQ(sign->updates, idle) << "nothing schedules it";
  AddEntityMember(&sign->members, other.As<TKZEntity>());
  sign->ScheduleNow();
  world.SimulateTick(400000);
  // ScheduleNow is called once and accounts for the tick before this reading. The two updates that
  // follow show that the prop schedules itself again while it has a member.
  const int32_t before = sign->updates;
  world.SimulateTick(500000);
  world.SimulateTick(600000);
  EXPECT_EQ(sign->updates, before + 2);
  world.GetEntityManager().GetRoot().RemoveEntity(sign);
  EXPECT_EQ(sign->members.members.GetCount(), 0) << "deactivation lets the members go";
  // The link is two-way: removal empties the prop's list and also clears the owner stored in the
  // member.
  EXPECT_EQ(other.As<TKZEntity>()->memberOwner, nullptr);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(sign), 0);
  EXPECT_LT(sign->ListInteractionTypes(nullptr, nullptr), 0);
  world.GetEntityManager().GetRoot().RemoveEntity(sign);
  // The fixture's TearDown releases the links of its own prop resource, so this test has to unbind
  // and release the one it made.
  sign->UnbindResource();
  r->ReleaseLinks();
}

}  // namespace
