// Projectiles: the resource's stored fields and setter rules, the flight in
// a running world, the massive projectile's damage loss and the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Math/EMatrix.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Items/Item.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Items/ProjectileKinds.h"
#include "game/Items/ProjectileResources.h"
#include "game/Items/ProjectileView.h"
#include "game/Items/Projectiles.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;
using namespace worldtest;

namespace {

// Properties travel through the generic setter and getter as one machine word, so a float has to
// be packed into it and unpacked again.
uintptr_t FloatWord(float v) { return PropertyWordFromFloat(v); }

// Reads a float property by name. An unknown name fails the test with that name in the message,
// and the result is then whatever the zero word unpacks to.
float GetFloat(TEObject* object, const char* name) {
  uintptr_t word = 0;
  EXPECT_TRUE(GetObjectProperty(object, name, &word)) << name;
  return FloatFromPropertyWord(word);
}

}  // namespace

// --- Resource ---------------------------------------------------------------------------

TEST(ProjectileResource, ReadDefaultsDifferFromNewForCapsuleSize) {
  TProjectileR created;
  EXPECT_EQ(created.colliderLength, 1.0f);
  EXPECT_EQ(created.colliderRadius, 0.5f);
  EXPECT_EQ(created.accuracy, 3);
  TProjectileR read;
  // An archive with no fields in it is valid. Reading it fills fields that have a read default
  // with that default, even where the constructor chose another value: the length goes from 1 to 2
  // and the radius from 0.5 to 1.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Bytes()));
  EXPECT_EQ(read.colliderLength, 2.0f);
  EXPECT_EQ(read.colliderRadius, 1.0f);
  EXPECT_EQ(read.launchSpeed, 25.0f);
  EXPECT_EQ(read.rangeMax, 15.0f);
  EXPECT_EQ(read.accuracy, 3) << "no read default: a missing field keeps the new value";
  EXPECT_EQ(read.trailLengthFactor, 1.0f);
  EXPECT_EQ(read.blockedByRangedImmune, 1);
}

TEST(ProjectileResource, StoredFieldsFollowTheFieldTable) {
  ArchiveChunk chunk;
  // The numbers are the stored field ids. The checks below pair them with the members: 32
  // accuracy, 38 launch speed, 39 gravity, 42 and 43 collider length and radius, 51 friendly fire,
  // 56 dissolve, 58 impact threshold.
  chunk.Int(32, 5).Float(38, 40.0f).Byte(39, 0).Float(42, 3.0f).Float(43, 0.25f).Byte(51, 1).Byte(56, 1).Float(58,
                                                                                                               0.5f);
  TProjectileR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, chunk.Bytes()));
  EXPECT_EQ(read.accuracy, 5);
  EXPECT_EQ(read.launchSpeed, 40.0f);
  EXPECT_EQ(read.gravity, 0);
  EXPECT_EQ(read.colliderLength, 3.0f);
  EXPECT_EQ(read.colliderRadius, 0.25f);
  EXPECT_EQ(read.friendlyFire, 1);
  EXPECT_EQ(read.dissolve, 1);
  EXPECT_EQ(read.impactThreshold, 0.5f);
  // Fields without a default are written whatever their value.
  TProjectileR plain;
  // The resource is freshly made, so finding these ids in its archive shows that a field at its
  // initial value is not left out.
  const auto entries = testsupport::ArchiveEntries(testsupport::WriteArchive(plain));
  bool has32 = false, has36 = false, has56 = false, has57 = false, has71 = false;
  for (const auto& entry : entries) {
    has32 |= entry.first == 32;
    has36 |= entry.first == 36;
    has56 |= entry.first == 56;
    has57 |= entry.first == 57;
    has71 |= entry.first == 71;
  }
  EXPECT_TRUE(has32 && has36 && has56 && has57 && has71);
  TProjectileR again;
  // Writes, reads and writes again. Comparing the two archives byte by byte covers stored fields
  // that the checks above do not name.
  ASSERT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(read)));
  EXPECT_EQ(testsupport::WriteArchive(again), testsupport::WriteArchive(read));
}

TEST(ProjectileResource, TruncatedDataFailsWithoutHarm) {
  ArchiveChunk chunk;
  chunk.Int(32, 2).Float(42, 1.0f).Float(58, 0.3f).Byte(77, 0);
  const std::vector<uint8_t> bytes = chunk.Bytes();
  // Cuts the archive at each possible length, including 0, and each of these must be refused. No
  // bytes at all is thus different from the empty chunk used above, which reads well. A new object
  // is used per round so that a failed read leaves nothing for the next.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TSuctionPR read;
    EXPECT_FALSE(testsupport::ReadArchive(read, bytes.data(), n)) << n;
  }
  TSuctionPR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes.data(), bytes.size()));
}

TEST(ProjectileResource, SettersKeepTheirRules) {
  // A value to set through the named property and the value to read back after the setter has
  // applied its limit.
  struct Case {
    const char* name;
    float set;
    float expect;
  };
  TProjectileR resource;
  // The collider sizes are raised to at least 0.01, the threshold to at least 0.1, and the radius
  // and duration to at least 0. The 0.3 case shows that a value within the limits comes back
  // unchanged.
  for (const Case c : {Case{"Collider Length", 0.0f, 0.01f}, Case{"Collider Radius", -1.0f, 0.01f},
                       Case{"Impact Accuracy Threshold (m)", 0.05f, 0.1f},
                       Case{"Impact Accuracy Threshold (m)", 0.3f, 0.3f},
                       Case{"Area Damage Radius (0.0f = disable)", -2.0f, 0.0f},
                       Case{"Fade-out Duration (on impact) (s)", -1.0f, 0.0f}}) {
    ASSERT_TRUE(SetObjectProperty(&resource, c.name, FloatWord(c.set))) << c.name;
    EXPECT_EQ(GetFloat(&resource, c.name), c.expect) << c.name;
  }
  TProjectileDeflectionR& deflection = resource.deflection;
  // The count is held within 0 to 25, so 40 becomes 25, -3 becomes 0, and 7 stays.
  for (const auto& [set, expect] : {std::pair{40, 25}, std::pair{-3, 0}, std::pair{7, 7}}) {
    ASSERT_TRUE(SetObjectProperty(&deflection, "Max. Deflections Amount (>= 0)", PropertyWordFromInt(set)));
    EXPECT_EQ(deflection.maxDeflections, expect);
  }
  // A loss is a percentage and ends at 100, so a deflection cannot take more than the whole
  // velocity.
  ASSERT_TRUE(SetObjectProperty(&deflection, "Velocity Loss Per Deflection (%)", FloatWord(150.0f)));
  EXPECT_EQ(deflection.velocityLoss, 100.0f);
  TSuctionPR suction;
  ASSERT_TRUE(SetObjectProperty(&suction, "Force Feed-back Strenght Left [0.0 .. 1.0]", FloatWord(1.5f)));
  EXPECT_EQ(suction.feedbackLeft, 1.0f);
  ASSERT_TRUE(SetObjectProperty(&suction, "Suction Damage (>= 0.0)", FloatWord(-2.0f)));
  EXPECT_EQ(suction.suctionDamage, 0.0f);
}

TEST(ProjectileResource, OnlyTheMassiveKindIsNotBlockedByRangedImmunityByDefault) {
  const std::vector<uint8_t> empty = ArchiveChunk().Bytes();
  TMassivePR massive;
  ASSERT_TRUE(testsupport::ReadArchive(massive, empty));
  EXPECT_EQ(massive.blockedByRangedImmune, 0);
  TArrowPR arrow;
  TSuctionPR suction;
  TLurePR lure;
  for (TProjectileR* kind : {static_cast<TProjectileR*>(&arrow), static_cast<TProjectileR*>(&suction),
                             static_cast<TProjectileR*>(&lure)}) {
    ASSERT_TRUE(testsupport::ReadArchive(*kind, empty));
    EXPECT_EQ(kind->blockedByRangedImmune, 1) << kind->GetTypeTag();
  }
  // A massive resource that blocks writes the value; others leave it out.
  massive.blockedByRangedImmune = 1;
  TMassivePR again;
  ASSERT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(massive)));
  EXPECT_EQ(again.blockedByRangedImmune, 1);
}

TEST(ProjectileResource, DissolveMediaIsNeverStored) {
  TProjectileR resource;
  resource.dissolveMedia.Add(new TMultimediaSFXSetItem);
  // The list holds its own reference, so the one from creation is given up and the list alone
  // keeps the item alive.
  resource.dissolveMedia.GetItem(0)->Release();
  ASSERT_EQ(resource.dissolveMedia.GetCount(), 1);
  TProjectileR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(resource)));
  EXPECT_EQ(read.dissolveMedia.GetCount(), 0);
}

// --- Flight -----------------------------------------------------------------------------

namespace {

class ProjectileFlightTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    Start();
    resource.model = &model;
  }
  // Entities that have already left the world have no manager and are skipped. The references are
  // dropped before the base fixture takes the world down.
  void TearDown() override {
    for (TERef& held : launched)
      if (held.As<TKZEntity>()->manager) world.GetEntityManager().GetRoot().RemoveEntity(held.As<TKZEntity>());
    launched.clear();
    WorldFixture::TearDown();
  }
  // Spawns a projectile, launches it without an owner and only then adds it to the world. The
  // fixture's range limit is copied in here, so a test has to set it before calling. The reference
  // is kept in the list, which lets a test go on asking the returned pointer whether it is active
  // after the projectile has been removed.
  TProjectileE* Launch(TProjectileR& res, const TEVector3& from, const TEVector3& velocity, float g) {
    TERef ref;
    EXPECT_EQ(res.SpawnEntity(ref), 0);
    auto* projectile = ref.As<TProjectileE>();
    if (!projectile) return nullptr;
    ProjectileLaunchParams params;
    InitProjectileLaunchParams(&params);
    params.launchPoint = from;
    params.velocity = velocity;
    params.gravity = g;
    params.rangeLimit = limit;
    projectile->Launch(nullptr, params, nullptr, 1.0f, nullptr);
    launched.push_back(ref);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(projectile), 0);
    return projectile;
  }
  // Takes an absolute time in microseconds, not a step. Tests begin with a tick at 1, so the
  // flight time at a later tick is that time minus 1.
  void TickTo(int64_t time) { world.GetEntityManager().TickManager(time); }

  TREModelResource model;
  TArrowPR resource;
  TLocalEntityResource victimResource;
  ProjectileRangeLimit limit;
  std::vector<TERef> launched;
};

}  // namespace

TEST_F(ProjectileFlightTest, StraightUpReturnsToLaunchHeightAfterTwoVOverG) {
  // The integration is exact for constant gravity: 2 v / g later the
  // projectile is back at its launch height.
  const float v = 10.0f, g = 10.0f;
  TProjectileE* projectile = Launch(resource, {0.0f, 50.0f, 0.0f}, {0.0f, v, 0.0f}, g);
  ASSERT_TRUE(projectile);
  ProjectileFlightState state;
  state.position = {0.0f, 50.0f, 0.0f};
  state.velocity = {0.0f, v, 0.0f};
  // Twenty steps of 0.1 s make up 2 s. The exact step gives 50 + 10 * 2 - 5 * 4 = 50. Moving by
  // the velocity at the start of each step would end at 51 and by that at its end at 49, far
  // outside the tolerance.
  for (int32_t i = 0; i < 20; ++i) TProjectileE::Integrate(state, 0.1f, g, false, &state);
  EXPECT_NEAR(state.position.y, 50.0f, 1e-4f);
  EXPECT_NEAR(state.velocity.y, -v, 1e-4f);
  // Through the world: first update at 1 µs starts the clock.
  TickTo(1);
  // The last tick is at 2000001, exactly 2 s after the first.
  for (int64_t t = 100001; t <= 2000001; t += 100000) TickTo(t);
  ASSERT_TRUE(projectile->IsActive());
  EXPECT_NEAR(projectile->worldTransform.position.y, 50.0f, 1e-3f);
}

TEST_F(ProjectileFlightTest, WithoutGravityFliesStraight) {
  TProjectileE* projectile = Launch(resource, {0.0f, 20.0f, 0.0f}, {3.0f, 0.0f, 4.0f}, 0.0f);
  ASSERT_TRUE(projectile);
  TickTo(1);
  // The whole second is covered in one tick, so the position follows from the elapsed time and not
  // from the number of updates.
  TickTo(1000001);
  EXPECT_NEAR(projectile->worldTransform.position.x, 3.0f, 1e-4f);
  EXPECT_NEAR(projectile->worldTransform.position.y, 20.0f, 1e-6f);
  EXPECT_NEAR(projectile->worldTransform.position.z, 4.0f, 1e-4f);
}

TEST_F(ProjectileFlightTest, LifetimeEndsAFlyingOneButNotAStoppedOne) {
  TProjectileE* flying = Launch(resource, {0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 0.1f}, 0.0f);
  TProjectileE* stopped = Launch(resource, {10.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 0.1f}, 0.0f);
  ASSERT_TRUE(flying && stopped);
  TickTo(1);
  // Set by hand after the first tick, so the two projectiles differ in their phase but have the
  // same age.
  stopped->phase = TProjectileE::kPhaseStopped;
  TickTo(10000001);
  EXPECT_TRUE(flying->IsActive()) << "exactly 10 s: still flying";
  // One microsecond past 10 s. Together with the check at exactly 10 s this fixes the limit as
  // exceeded, not reached.
  TickTo(10000002);
  EXPECT_FALSE(flying->IsActive());
  EXPECT_TRUE(stopped->IsActive());
}

TEST_F(ProjectileFlightTest, BelowMinusHundredIsRemovedAtTheNextUpdate) {
  // Starts below -100 already and has no gravity, so the first update must remove it because of
  // its height alone.
  TProjectileE* projectile = Launch(resource, {0.0f, -100.5f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f);
  ASSERT_TRUE(projectile);
  TickTo(1);
  EXPECT_FALSE(projectile->IsActive());
}

TEST_F(ProjectileFlightTest, DissolvesBeyondItsHorizontalRangeLimit) {
  resource.dissolve = 1;
  resource.dissolveMedia.Add(new TMultimediaSFXSetItem);
  resource.dissolveMedia.GetItem(0)->Release();
  // Has to be set before Launch, which copies the limit into the launch parameters.
  limit.enabled = 1;
  limit.centre = {0.0f, 0.0f, 0.0f};
  limit.maximum = 20.0f;
  // At 10 m/s along x it reaches the 20 m limit after 2 s. By then it has also climbed 10 m, which
  // must not count, because the limit is horizontal.
  TProjectileE* projectile = Launch(resource, {0.0f, 30.0f, 0.0f}, {10.0f, 5.0f, 0.0f}, 0.0f);
  ASSERT_TRUE(projectile);
  TickTo(1);
  int64_t t = 1;
  // The bound on the time ends the loop if the projectile does not dissolve, and the check after
  // it then fails.
  while (projectile->IsActive() && t < 5000000) {
    t += 100000;
    // Taken before the tick: a projectile still active afterwards must have begun that step inside
    // the limit. It may pass the limit within a step and go at a later update.
    const float before = projectile->worldTransform.position.x;
    TickTo(t);
    if (projectile->IsActive()) {
      EXPECT_LE(before, 20.0f);
    }
  }
  EXPECT_FALSE(projectile->IsActive());
  // The window around the 2 s crossing leaves room for the 0.1 s step and for removal one update
  // later.
  EXPECT_GT(t, 1900000);
  EXPECT_LE(t, 2200001);
  // The dissolve media is fired once, although the projectile is updated many times on its way.
  EXPECT_EQ(projectile->multimedia.fireRequests, 1);
}

TEST_F(ProjectileFlightTest, ImpactFadeHoldsThenFallsThenRemoves) {
  resource.fadeOutDelay = 1.0f;
  resource.impactFadeDuration = 2.0f;
  // Into the ground of a world without terrain: a block entity below.
  TProjectileE* projectile = Launch(resource, {0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f);
  ASSERT_TRUE(projectile);
  TickTo(1);
  // A delay of 1 s followed by a fade of 2 s. At 0.5 s the value is still 1, at 2 s half of the
  // fade has passed and it is 0.5, and at 3 s it is 0 and the call returns true, which asks for
  // removal.
  projectile->StartFade(resource.fadeOutDelay, resource.impactFadeDuration);
  const int64_t start = projectile->GetEntityWorldTime();
  EXPECT_FALSE(projectile->UpdateFade(start + 500000));
  EXPECT_EQ(projectile->fade, 1.0f);
  EXPECT_FALSE(projectile->UpdateFade(start + 2000000));
  EXPECT_NEAR(projectile->fade, 0.5f, 1e-6f);
  EXPECT_TRUE(projectile->UpdateFade(start + 3000000));
  EXPECT_EQ(projectile->fade, 0.0f);
}

// Fade times as a pack may hold them: NaN and negative values count as no
// time, huge ones saturate; a fade without delay still lasts its duration.
TEST_F(ProjectileFlightTest, ImpactFadeTimesFromPacksSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A value of -1 skips the matching check: for the half-way point because there is no fading
  // stretch to measure, for the removal because the fade must still be waiting after a very long
  // time.
  struct Case {
    float delay, duration;
    int64_t halfWay;    // after the start: the fade is about half done
    int64_t removedAt;  // after the start: the fade is over
  } cases[] = {
      {0.0f, 2.0f, 1000000, 2000000},        {nan, 2.0f, 1000000, 2000000},
      {-5.0f, 2.0f, 1000000, 2000000},       {-inf, 2.0f, 1000000, 2000000},
      {1.0f, nan, -1, 1000000},              {1.0f, -3.0f, -1, 1000000},
      {1.0e30f, 2.0f, -1, -1},               {inf, inf, -1, -1},
      {1.0f, 1.0e30f, -1, -1},
  };
  for (const Case& c : cases) {
    TProjectileE* projectile = Launch(resource, {0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f);
    ASSERT_TRUE(projectile);
    projectile->StartFade(c.delay, c.duration);
    const int64_t start = projectile->GetEntityWorldTime();
    // A time too large for the clock's integers must saturate. If it wrapped around, the start or
    // the end would fall before the present, and these two comparisons would fail.
    EXPECT_LE(start, projectile->fadeStart) << c.delay << " " << c.duration;
    EXPECT_LE(projectile->fadeStart, projectile->fadeEnd) << c.delay << " " << c.duration;
    EXPECT_FALSE(projectile->UpdateFade(start)) << c.delay << " " << c.duration;
    EXPECT_EQ(1.0f, projectile->fade);
    if (c.halfWay >= 0) {
      EXPECT_FALSE(projectile->UpdateFade(start + c.halfWay));
      EXPECT_NEAR(0.5f, projectile->fade, 1e-6f) << c.delay << " " << c.duration;
    }
    if (c.removedAt >= 0) {
      // Tested one microsecond before the end and at the end, so the removal time is exact.
      EXPECT_FALSE(projectile->UpdateFade(start + c.removedAt - 1)) << c.delay << " " << c.duration;
      EXPECT_TRUE(projectile->UpdateFade(start + c.removedAt)) << c.delay << " " << c.duration;
    } else {
      // 1000000000000 microseconds is a million seconds, more than eleven days.
      EXPECT_FALSE(projectile->UpdateFade(start + 1000000000000)) << "a huge time: still waiting";
    }
  }
}

TEST_F(ProjectileFlightTest, RotationAxisSpinsByTheElapsedTime) {
  resource.rotationAxis = {0.0f, 10.0f, 0.0f};
  TProjectileE* projectile = Launch(resource, {0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f);
  ASSERT_TRUE(projectile);
  TickTo(1);
  // A quarter of a second after the first tick. The axis has length 10, yet the turn is expected
  // to be 0.25 radians, so only its direction matters and the rate is one radian per second.
  TickTo(250001);
  const TEQuaternion q = projectile->worldTransform.rotation;
  // The angle is recovered from w. The absolute value is needed because a quaternion and its
  // negative describe the same rotation.
  EXPECT_NEAR(2.0f * std::acos(std::fabs(q.w)), 0.25f, 1e-4f);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.z, 0.0f, 1e-6f);
}

TEST_F(ProjectileFlightTest, APackThresholdOfZeroImpactsLikeTheEditorsSmallest) {
  // The pack's value is used at the editor's limit: the impact search and
  // the hit point sampling end.
  resource.impactThreshold = 0.0f;
  EXPECT_EQ(resource.UsableImpactThreshold(), 0.1f);
  // NaN compares false with everything, so a plain less-than test would let it through; the usable
  // value must still come out as the smallest.
  resource.impactThreshold = std::nanf("");
  EXPECT_EQ(resource.UsableImpactThreshold(), 0.1f);
  resource.colliderLength = 0.0f;
  resource.colliderRadius = std::nanf("");
  EXPECT_EQ(resource.UsableColliderLength(), 0.01f);
  EXPECT_EQ(resource.UsableColliderRadius(), 0.01f);
  resource.impactThreshold = 0.0f;
  TProjectileE* projectile = Launch(resource, {0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f);
  ASSERT_TRUE(projectile);
  TKZLocalEntityList hits;
  // Centred at z = 0 with a half axis of 50 and a radius of 0.01, so its rear tip is at z =
  // -50.01. Nothing lies along it, and that tip is what the search returns.
  const TRECapsule capsule = {{0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 50.0f}, 0.01f};
  const TEVector3 point = projectile->FindHitPoint(capsule, &hits);
  EXPECT_NEAR(point.z, -50.01f, 1e-3f) << "nothing hit: the rear tip";
}

namespace {

// The damage dealer is installed as a plain function pointer and cannot carry state, so what it
// records goes here.
std::vector<std::pair<float, float>> g_areaHits;  // radius, physical damage
// Takes the place of the real area damage: it notes the radius and the physical amount, hurts
// nobody and reports one entity.
int32_t ProjectileRecordArea(TKZWorld*, const TRESphere* sphere, TDamageEvent* event) {
  g_areaHits.push_back({sphere->radius, event->damage.channels[kChannelPhysical]});
  return 1;
}

}  // namespace

TEST_F(ProjectileFlightTest, AnAreaRadiusDealsTheUnscaledDamageThroughTheWorld) {
  resource.areaDamageRadius = 3.0f;
  resource.damage.channels[kChannelPhysical] = 10.0f;
  TProjectileE* projectile = Launch(resource, {0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f);
  ASSERT_TRUE(projectile);
  TickTo(1);
  projectile->currentDamage.channels[kChannelPhysical] = 20.0f;  // as scaled by 2
  TProjectileE::SetAreaDamageDealer(&ProjectileRecordArea);
  g_areaHits.clear();
  // The list stays empty. The area damage is therefore tied to the impact itself and does not need
  // a directly touched entity.
  TKZLocalEntityList hits;
  ProjectileFlightState state;
  bool stopped = false;
  EXPECT_EQ(projectile->ResolveHits(&state, {0.0f, 20.0f, 0.0f}, &hits, &stopped), 1);
  // Removed before the assertions, since a failing ASSERT leaves the test at once and would keep
  // the recorder installed for later ones.
  TProjectileE::SetAreaDamageDealer(nullptr);
  ASSERT_EQ(g_areaHits.size(), 1u);
  EXPECT_EQ(g_areaHits[0].first, 3.0f);
  EXPECT_EQ(g_areaHits[0].second, 10.0f) << "the resource's damage, not the scaled 20";
}

namespace {

// An entity in the world with a life tracker and a sphere of radius 1.
class WorldVictim : public TLocalEntity {
 public:
  WorldVictim() {
    values.maximumLife = 20.0f;
    tracker.Bind(&values);
    tracker.owner = this;
  }
  TLifeTrackerE* GetLifeTracker() override { return &tracker; }
  // The sphere follows the current position, so this has to run again after the entity has been
  // placed.
  void UpdateBoundingSphere() override { SetBoundingSphere(TRESphere{worldTransform.position, 1.0f}); }
  void Notify(TENotifyMessage* message) override {
    if (message && message->code == TProjectileE::kMessageHit) ++hits;
    tracker.Notify(message);
    TLocalEntity::Notify(message);
  }
  TLifeTrackerR values;
  TLifeTrackerE tracker;
  int32_t hits = 0;
};

}  // namespace

TEST_F(ProjectileFlightTest, AnArrowHitsAnEntityInItsPathAndLeavesTheWorld) {
  TERef victimRef;
  victimRef.Adopt(new WorldVictim);
  // The victim goes into the same list as the projectiles, so TearDown takes it out of the world
  // too.
  launched.push_back(victimRef);
  auto* victim = victimRef.As<WorldVictim>();
  victim->resource = &victimResource;
  TKZTransform at = victim->worldTransform;
  at.position = {0.0f, 20.0f, 5.0f};
  victim->SetWorldTransform(at, false);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(victim), 0);
  victim->UpdateBoundingSphere();
  victim->tracker.Bind(&victim->values);  // activation bound the resource's settings
  resource.damage.channels[kChannelPhysical] = 5.0f;
  // The victim's sphere begins at z = 4, so at 10 m/s the arrow needs at most about 0.4 s to reach
  // it.
  TProjectileE* arrow = Launch(resource, {0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, 0.0f);
  ASSERT_TRUE(arrow);
  ASSERT_EQ(victim->tracker.life, 20.0f);
  int64_t t = 1;
  // Steps of 33333 microseconds, about 30 updates a second. The time limit ends the loop if the
  // arrow misses.
  for (; t < 3000000 && arrow->IsActive(); t += 33333) TickTo(t);
  EXPECT_FALSE(arrow->IsActive());
  EXPECT_LT(t, 1000000) << "it reached the victim within half a second";
  // Exactly one, so the arrow does not strike again before it leaves the world.
  EXPECT_EQ(victim->hits, 1);
  EXPECT_LT(victim->tracker.life, 20.0f);
}

// --- Massive ----------------------------------------------------------------------------

TEST(MassiveProjectile, LosingDamageSlowsAndShrinksByTheRatio) {
  TMassivePR res;
  res.scale = 2.0f;
  res.minScale = 1.0f;
  res.damageLossAmount = 10.0f;
  TMassivePE stone;
  stone.resource = &res;
  stone.launchDamage.channels[kChannelPhysical] = 100.0f;
  stone.currentDamage = stone.launchDamage;
  stone.initialVelocity = {10.0f, 5.0f, 20.0f};
  // The damage that may still be lost before the next damage-loss step; it starts at one full
  // amount.
  stone.damageLossCounter = 10.0f;
  ProjectileFlightState state;
  // 60 of 100 damage remain, a ratio of 0.6. The velocity is taken from the initial one, 10 and 20
  // becoming 6 and 12; the state passed in holds no speed of its own. The scale runs from the
  // minimum to the full size: 1 + 0.6 * (2 - 1) = 1.6.
  stone.ChangeDamage(-40.0f, &state);
  EXPECT_FLOAT_EQ(DamageTotal(stone.currentDamage), 60.0f);
  EXPECT_FLOAT_EQ(state.velocity.x, 6.0f);
  EXPECT_FLOAT_EQ(state.velocity.z, 12.0f);
  EXPECT_FLOAT_EQ(stone.currentScale, 1.0f + 0.6f * 1.0f);
  stone.resource = nullptr;
}

TEST(MassiveProjectile, ZeroLaunchDamageKeepsSpeedAndScale) {
  // A resource whose damage is all zero: the ratio is 1, never NaN.
  TMassivePR res;
  res.scale = 2.0f;
  res.minScale = 1.0f;
  TMassivePE stone;
  stone.resource = &res;
  // The launch damage is left at zero, so dividing the current total by it would be 0 / 0.
  stone.initialVelocity = {10.0f, 0.0f, 0.0f};
  stone.phase = TProjectileE::kPhaseRolling;
  ProjectileFlightState state;
  stone.ChangeDamage(-5.0f, &state);
  EXPECT_FALSE(std::isnan(state.velocity.x));
  EXPECT_FLOAT_EQ(state.velocity.x, 10.0f);
  EXPECT_FLOAT_EQ(stone.currentScale, 2.0f);
  EXPECT_EQ(stone.stop, 1) << "a zero total still stops a rolling stone";
  stone.resource = nullptr;
}

namespace {

class CountingStone : public TMassivePE {
 public:
  // Counts the stone's message to itself and then lets the normal handling run.
  void Notify(TENotifyMessage* message) override {
    if (message && message->code == kMessageDamageLoss) ++losses;
    TMassivePE::Notify(message);
  }
  int32_t losses = 0;
};

}  // namespace

TEST(MassiveProjectile, EachDamageLossAmountLostPlaysTheMediaAndTellsItself) {
  TMassivePR res;
  res.damageLossAmount = 10.0f;
  res.damageLossMedia.Add(new TMultimediaSFXSetItem);
  res.damageLossMedia.GetItem(0)->Release();
  CountingStone stone;
  stone.resource = &res;
  stone.launchDamage.channels[kChannelPhysical] = 100.0f;
  stone.currentDamage = stone.launchDamage;
  stone.damageLossCounter = 10.0f;
  ProjectileFlightState state;
  // A loss of 25 passes the amount of 10 twice, so there are two messages and two media requests.
  // The counter goes from 10 to -15 and is refilled twice, which leaves 5 until the next step.
  stone.ChangeDamage(-25.0f, &state);
  EXPECT_EQ(stone.losses, 2);
  EXPECT_EQ(stone.multimedia.fireRequests, 2);
  EXPECT_FLOAT_EQ(stone.damageLossCounter, 5.0f);
  stone.resource = nullptr;
}

// --- View -------------------------------------------------------------------------------

TEST(ProjectileView, DrawsWithTheFadeAsAlphaAtTheModelOffset) {
  TREModelResource model;
  TArrowPR res;
  res.model = &model;
  res.modelOffset = 0.3f;
  TProjectileI image;
  image.resource = &res;
  TProjectileV view;
  view.position = {1.0f, 2.0f, 3.0f};
  view.fade = 1.0f;
  image.ApplyFromView(true, view);
  image.Render(nullptr);
  EXPECT_EQ(image.lastDraw.mode, 1) << "default parameters";
  // Row 3 of the matrix holds the translation. The model offset raises only the height: 2 + 0.3 =
  // 2.3, while x stays 1.
  EXPECT_FLOAT_EQ(image.lastDraw.matrix.m[3][1], 2.3f);
  EXPECT_FLOAT_EQ(image.lastDraw.matrix.m[3][0], 1.0f);
  // Below 1 the fade selects another draw mode and is passed on as the alpha value.
  view.fade = 0.5f;
  image.ApplyFromView(false, view);
  image.Render(nullptr);
  EXPECT_EQ(image.lastDraw.mode, 3);
  EXPECT_FLOAT_EQ(image.lastDraw.alpha, 0.5f);
  // The fade is still 0.5, but with this flag set the image is drawn in the flat colour mode, so
  // the flag takes precedence.
  image.imageFlags = 0x10;
  image.Render(nullptr);
  EXPECT_EQ(image.lastDraw.mode, 2);
  EXPECT_EQ(image.lastDraw.colour, 0xff00u);
  // Without a model nothing is drawn and picking never hits.
  res.model = nullptr;
  // The count is taken before the call, so a draw without a model would show up as a difference.
  const int32_t drawn = image.drawCount;
  image.Render(nullptr);
  EXPECT_EQ(image.drawCount, drawn);
  EXPECT_FALSE(image.PicksModel());
  EXPECT_FALSE(image.AcceptsQuery(1));
  EXPECT_TRUE(image.AcceptsQuery(2));
  image.resource = nullptr;
}

namespace {

// The step's landing rules, reached from outside.
class LandingStone : public TMassivePE {
 public:
  using TMassivePE::LandInStep;
};

}  // namespace

TEST(MassiveProjectile, BouncesWithItsElasticityOrStaysOnTheGround) {
  TMassivePR res;
  res.allowMultipleCollisions = 1;
  res.elasticity = 0.5f;
  res.colliderRadius = 1.0f;
  LandingStone stone;
  stone.resource = &res;
  stone.phase = TProjectileE::kPhaseFlying;
  // The vertical speed is reversed and multiplied by the elasticity of 0.5. From -12 that gives 6,
  // a bounce; from -1.5 it would give only 0.75, which is too little, so the stone stays down with
  // 0.
  for (const auto& [vy, bounce] : {std::pair{-12.0f, 6.0f}, std::pair{-1.5f, 0.0f}}) {
    ProjectileFlightState end;
    end.position = {0.0f, 10.0f, 0.0f};
    end.velocity = {4.0f, vy, 0.0f};
    ProjectileFlightState state;
    // Takes the state reached at the end of the step and writes the corrected one. It returns true
    // in both cases, whether the stone bounces or stays down.
    EXPECT_TRUE(stone.LandInStep(3, end, 0.1f, &state, false));
    EXPECT_FLOAT_EQ(state.velocity.y, bounce) << vy;
  }
  stone.resource = nullptr;
}

// The ground a stone lands on is the first node surface below it: a walk
// plane 3 m up holds it there, above the terrain.
TEST_F(ProjectileFlightTest, AStoneLandsOnTheFirstNodeSurfaceBelowIt) {
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  plane->layerId = 200;
  // Fills a block of 16 by 8 nodes at height 0 within the plane. The placement then lifts them all
  // to 3 m.
  for (int32_t z = 256; z < 264; ++z)
    for (int32_t x = 256; x < 272; ++x) plane->SetNodeHeight(x, z, 0.0f);
  plane->SetPlacement({10.0f, 3.0f, 10.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);
  // Checks the set-up first: a ray straight down from 5 m must meet the plane after 2 m. If it did
  // not, the landing below would say nothing about planes.
  TKZNodeRayQuery probe;
  InitNodeRayQuery(&probe, {14.0f, 5.0f, 10.1f}, {0.0f, -1.0f, 0.0f}, 100.0f, nullptr);
  TKZNodeRayHit hit;
  ASSERT_TRUE(world.GetNodeManagerObject().RayCastNodes(probe, &hit));
  ASSERT_NEAR(hit.distance, 2.0f, 1e-3f) << "the plane's surface is 3 m up";

  TMassivePR res;
  res.allowMultipleCollisions = 1;
  res.colliderRadius = 1.0f;
  TERef stoneRef;
  stoneRef.Adopt(new LandingStone);
  auto* stone = stoneRef.As<LandingStone>();
  stone->resource = &res;
  stone->phase = TProjectileE::kPhaseFlying;
  launched.push_back(stoneRef);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(stone), 0);
  ProjectileFlightState end;
  // The same point as the probe's origin, so the stone is above the surface just measured.
  end.position = {14.0f, 5.0f, 10.1f};
  end.velocity = {4.0f, -1.0f, 0.0f};
  ProjectileFlightState state;
  EXPECT_TRUE(stone->LandInStep(3, end, 0.1f, &state, false));
  // The stone's centre comes to rest one collider radius above the plane: 3 + 1 = 4.
  EXPECT_NEAR(state.position.y, 4.0f, 1e-3f) << "the plane plus the collider radius";
  // The stone is taken out and unlisted here instead of in TearDown, because its resource is local
  // to this test and has to be unlinked before the test returns.
  world.GetEntityManager().GetRoot().RemoveEntity(stone);
  launched.pop_back();
  stone->resource = nullptr;
  world.GetDynamicWalkPlanes().RemovePlane(plane);
}

// A stone carries the characters it kills at its attach points while one is
// free: the killed character hangs there and moves with the stone; with
// every point taken it carries no more; leaving the world lets go.
TEST_F(ProjectileFlightTest, AStoneCarriesTheCharactersItKillsAtItsAttachPoints) {
  RegisterCharacterClasses();
  TMassivePR res;
  res.allowMultipleCollisions = 1;
  TREModelResource body;
  // A single frame without a parent, 1 m above the model's origin. The derived data is rebuilt
  // after the frame is added, before the model is used.
  const int32_t frame = body.frameSet.AddFrame(mixertest::Translation(0.0f, 1.0f, 0.0f), "Spike", -1);
  body.frameSet.AssignMatrixIndex(frame);
  body.frameSet.RebuildDerived();
  res.model = &body;
  auto* point = new TAttachPoint;
  // Ties the attach point to the first frame, the spike. It is the only point, so one victim fills
  // the stone.
  point->nodeIndex = 0;
  res.attachTracker.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  res.attachTracker.props.Add(prop);
  prop->Release();
  auto* stone = static_cast<TMassivePE*>(Launch(res, {0.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f));
  ASSERT_NE(stone, nullptr);
  ASSERT_EQ(stone->tracker.GetPointCount(), 1);
  EXPECT_TRUE(stone->CanCarryVictim());

  std::vector<TERef> held;
  // Makes a character at the given x, adds it to the world and keeps it in the local list, which
  // is why the characters have to be removed at the end of the test.
  auto victim = [&](float x) {
    held.emplace_back();
    held.back().Adopt(new TCharacterE);
    auto* c = held.back().As<TCharacterE>();
    c->SetWorldTransform({{x, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, false);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    return c;
  };
  TCharacterE* first = victim(3.0f);
  stone->OnVictimKilled(first);
  EXPECT_NE(first->stateFlags & TCharacterE::kStateAttached, 0u) << "hangs on the stone";
  EXPECT_FALSE(stone->CanCarryVictim()) << "its one point is taken";
  // Moving the stone must take the victim along: x becomes 5, and y becomes 20 plus the spike's 1,
  // which is 21.
  stone->SetWorldTransform({{5.0f, 20.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  EXPECT_NEAR(first->GetWorldTransform().position.x, 5.0f, 1e-4f) << "carried along";
  EXPECT_NEAR(first->GetWorldTransform().position.y, 21.0f, 1e-4f) << "at the spike";
  TCharacterE* second = victim(6.0f);
  // Killed like the first, but no point is free, so it must not be marked as attached.
  stone->OnVictimKilled(second);
  EXPECT_EQ(second->stateFlags & TCharacterE::kStateAttached, 0u);
  stone->RemoveFromWorld();
  EXPECT_EQ(first->stateFlags & TCharacterE::kStateAttached, 0u) << "let go when the stone leaves";
  for (TERef& c : held) world.GetEntityManager().GetRoot().RemoveEntity(c.As<TCharacterE>());
  res.model = nullptr;
}

TEST(MassiveProjectile, AStickingStoneHasNoFrictionAmount) {
  // The sticking kinds do not measure their fall: k is 0 and the rolling
  // friction takes nothing (never an undefined amount).
  TMassivePR res;
  res.allowMultipleCollisions = 1;
  res.stickToTarget = 1;
  res.frictionDamageReduction = 10.0f;
  LandingStone stone;
  stone.resource = &res;
  // Phase and flag both say rolling, and the friction reduction is not zero, so friction would
  // take damage here if any fall were measured. The 50 must remain.
  stone.phase = TProjectileE::kPhaseRolling;
  stone.rolling = 1;
  stone.launchDamage.channels[kChannelPhysical] = 50.0f;
  stone.currentDamage = stone.launchDamage;
  ProjectileFlightState end;
  end.position = {0.0f, 10.0f, 0.0f};
  end.velocity = {4.0f, -3.0f, 0.0f};
  ProjectileFlightState state;
  EXPECT_TRUE(stone.LandInStep(3, end, 0.1f, &state, false));
  EXPECT_FLOAT_EQ(DamageTotal(stone.currentDamage), 50.0f);
  stone.resource = nullptr;
}

// --- Aim ----------------------------------------------------------------------------------

TEST(ProjectileAim, TheSolvedLaunchReachesTheTarget) {
  ProjectileAimRequest request;
  InitProjectileAimRequest(&request);
  request.launchPoint = {0.0f, 1.0f, 0.0f};
  // The target is 20 m away on the ground, from 12 and 16, and 2 m higher than the launch point.
  request.targetPoint = {12.0f, 3.0f, 16.0f};
  request.gravity = 9.81f;
  request.launchSpeed = 25.0f;
  ProjectileLaunchParams params;
  ASSERT_EQ(SolveProjectileLaunch(request, &params), 0);
  EXPECT_NEAR(Vector3Length(params.velocity), 25.0f, 1e-3f);
  // Flown until it has covered the horizontal distance of 20 m.
  ProjectileFlightState state;
  state.position = params.launchPoint;
  state.velocity = params.velocity;
  // Gravity leaves the horizontal speed unchanged, so the time of arrival is the distance divided
  // by it.
  const float t = 20.0f / std::sqrt(params.velocity.x * params.velocity.x + params.velocity.z * params.velocity.z);
  TProjectileE::Integrate(state, t, params.gravity, false, &state);
  EXPECT_NEAR(state.position.x, 12.0f, 1e-3f);
  EXPECT_NEAR(state.position.y, 3.0f, 1e-3f);
  EXPECT_NEAR(state.position.z, 16.0f, 1e-3f);
  // Too slow for the low arc: a flight of H / speed = 4 s still arrives.
  request.launchSpeed = 5.0f;
  ASSERT_EQ(SolveProjectileLaunch(request, &params), 0);
  state.position = params.launchPoint;
  state.velocity = params.velocity;
  TProjectileE::Integrate(state, 4.0f, params.gravity, false, &state);
  EXPECT_NEAR(state.position.x, 12.0f, 1e-3f);
  EXPECT_NEAR(state.position.y, 3.0f, 1e-3f);
  // The fixed-elevation flag: 45 degrees at the speed that reaches there.
  request.useFixedElevation = 1;
  request.fixedElevation = 0.7853982f;
  ASSERT_EQ(SolveProjectileLaunch(request, &params), 0);
  state.position = params.launchPoint;
  state.velocity = params.velocity;
  TProjectileE::Integrate(state, 20.0f / std::hypot(params.velocity.x, params.velocity.z), params.gravity, false,
                          &state);
  EXPECT_NEAR(state.position.y, 3.0f, 1e-2f);
  // At 45 degrees the aiming line has risen only 20 m over the distance, but the target is 39 m
  // above the launch point. No speed can reach it, and the solver returns a negative value.
  request.targetPoint.y = 40.0f;
  EXPECT_LT(SolveProjectileLaunch(request, &params), 0) << "above the 45-degree line";
}

TEST(ProjectileAim, AccuracySpreadsOnlyWithoutARangeLimit) {
  ProjectileAimRequest request;
  InitProjectileAimRequest(&request);
  request.targetPoint = {0.0f, 0.0f, 20.0f};
  request.gravity = 9.81f;
  request.launchSpeed = 25.0f;
  ProjectileLaunchParams exact, spread;
  ASSERT_EQ(SolveProjectileLaunch(request, &exact), 0);
  request.accuracy = 3;
  ASSERT_EQ(SolveProjectileLaunch(request, &spread), 0);
  // An accuracy of 3 adds 0.3 to the speed of 25 and may turn the shot by up to 0.03 radians to
  // either side.
  EXPECT_NEAR(Vector3Length(spread.velocity), 25.3f, 1e-3f);
  // The target lies straight along z, so this angle is the sideways deviation itself.
  const float turn = std::atan2(spread.velocity.x, spread.velocity.z);
  EXPECT_LE(std::fabs(turn), 0.03f + 1e-6f);
  request.accuracy = 9;  // outside 0-5: none
  ASSERT_EQ(SolveProjectileLaunch(request, &spread), 0);
  EXPECT_NEAR(Vector3Length(spread.velocity), 25.0f, 1e-3f);
  request.accuracy = 5;
  request.rangeLimit.enabled = 1;
  request.rangeLimit.centre = {0.0f, 0.0f, 0.0f};
  // The target at z = 20 is outside the limit and is pulled in to z = 10. With the limit enabled,
  // the accuracy of 5 adds nothing to the speed.
  request.rangeLimit.maximum = 10.0f;
  ASSERT_EQ(SolveProjectileLaunch(request, &spread), 0);
  EXPECT_NEAR(Vector3Length(spread.velocity), 25.0f, 1e-3f) << "the limit turns accuracy off";
  EXPECT_NEAR(spread.targetPoint.z, 10.0f, 1e-5f) << "the target clamped onto the limit";
}

// --- Headless end to end --------------------------------------------------------------

TEST_F(ProjectileFlightTest, ThreeHundredArrowsHitTheirTargetsLeaveItemsAndAreGoneWithinTenSeconds) {
  // A 15 by 20 grid of entities 4 m apart, each shot at by one aimed arrow
  // from a few metres away and above; every arrow hits its target, turns
  // into its item and leaves.
  TEResourceManager manager;
  TItemR bolt;
  bolt.model = &model;
  ASSERT_EQ(manager.RegisterResource(&bolt, "Spent Arrow", 77), S_OK);
  bolt.AddRef();  // the manager's entry is not the owner here
  resource.transformToItem.SetResourceId(77);
  // The id alone names the item; attaching resolves it through the manager, so an arrow can turn
  // into it on impact.
  resource.transformToItem.AttachById(&resource, &manager);
  resource.damage.channels[kChannelPhysical] = 5.0f;
  // A thin, short collider suits shots of a few metres.
  resource.colliderLength = 0.3f;
  resource.colliderRadius = 0.05f;
  std::vector<WorldVictim*> victims;
  for (int32_t row = 0; row < 15; ++row)
    for (int32_t column = 0; column < 20; ++column) {
      TERef ref;
      ref.Adopt(new WorldVictim);
      launched.push_back(ref);
      auto* victim = ref.As<WorldVictim>();
      victim->resource = &victimResource;
      TKZTransform at = victim->worldTransform;
      // Neighbours are 4 m apart and have a radius of 1, which leaves 2 m between their spheres.
      at.position = {100.0f + 4.0f * static_cast<float>(column), 1.0f, 100.0f + 4.0f * static_cast<float>(row)};
      victim->SetWorldTransform(at, false);
      ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(victim), 0);
      victim->UpdateBoundingSphere();
      // Repeated after the entity was added, because activation binds the tracker to the
      // resource's settings; this puts the 20 life back.
      victim->tracker.Bind(&victim->values);
      victims.push_back(victim);
    }
  std::vector<TProjectileE*> arrows;
  for (WorldVictim* victim : victims) {
    ProjectileAimRequest aim;
    InitProjectileAimRequest(&aim);
    aim.targetPoint = victim->worldTransform.position;
    // About 3.7 m from the target's centre, so the arrow starts outside its sphere of radius 1.
    aim.launchPoint = {aim.targetPoint.x + 1.0f, 4.0f, aim.targetPoint.z - 1.9f};
    aim.gravity = 9.81f;
    aim.launchSpeed = 15.0f;
    ProjectileLaunchParams params;
    ASSERT_EQ(SolveProjectileLaunch(aim, &params), 0);
    // Launch reads the fixture's limit, so the one the solver returned is handed over through it.
    limit = params.rangeLimit;
    TProjectileE* arrow = Launch(resource, params.launchPoint, params.velocity, params.gravity);
    ASSERT_TRUE(arrow);
    arrows.push_back(arrow);
  }
  for (int64_t t = 1; t <= 10000001; t += 33333) TickTo(t);
  int32_t hit = 0;
  // Counts a victim only if it was hit exactly once and lost life, so a stray second arrow would
  // lower the total as a miss would.
  for (WorldVictim* victim : victims) hit += victim->hits == 1 && victim->tracker.life < 20.0f ? 1 : 0;
  EXPECT_EQ(hit, 300);
  for (TProjectileE* arrow : arrows) EXPECT_FALSE(arrow->IsActive());
  TKZLocalEntityList found;
  // The grid spans x 100 to 176 and z 100 to 156. Its farthest corner is about 50 m from this
  // centre, so a radius of 100 takes in the whole grid with room to spare.
  GetEntityOctree(victims[0])->CollectSphere(TRESphere{{140.0f, 0.0f, 130.0f}, 100.0f}, &found, nullptr);
  int32_t items = 0;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    auto* item = static_cast<TKZEntity*>(found.GetItem(i));
    // The victims are still in the world and are found as well, so only items are counted.
    if (!item->IsKindOf(TItemE::kClassId)) continue;
    ++items;
    // Removing entities here does not disturb the loop, which runs over the collected list and not
    // over the tree.
    world.GetEntityManager().GetRoot().RemoveEntity(item);
  }
  EXPECT_EQ(items, 300);
  // The link is released first and the item unregistered after it, while the manager, local to
  // this test, still exists.
  resource.transformToItem.Detach();
  manager.UnregisterResource(&bolt);
}

// --- Sticking ---------------------------------------------------------------------------

namespace {

class StickingArrow : public TArrowPE {
 public:
  using TProjectileE::StickTo;
};

// Rotates a vector about the vertical axis by the same convention as the quaternion below: a
// quarter turn takes +z to +x and +x to -z.
TEVector3 TurnedY(float angle, const TEVector3& v) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

}  // namespace

// A projectile stuck to a character's bone keeps its place and turn in the
// bone's frame: when the character turns a quarter and steps aside, the
// projectile turns and moves with it, its offset from the body turned too.
TEST(StickingProjectile, FollowsTheBoneAsTheCharacterTurnsAndMoves) {
  mixertest::Rig rig;
  ASSERT_EQ(rig.Bind(), 0);
  TCharacterE& body = rig.character;
  TArrowPR res;
  res.stickToTarget = 1;
  TERef arrowRef;
  arrowRef.Adopt(new StickingArrow);
  auto* arrow = arrowRef.As<StickingArrow>();
  arrow->resource = &res;
  const TKZTransform hit = {{0.4f, 0.5f, 0.3f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  arrow->SetWorldTransform(hit, false);
  arrow->StickTo(&body, hit.position);
  ASSERT_EQ(arrow->stuckTo.Get(), &body);
  TEVector3 stuckBone;
  ASSERT_EQ(body.GetBonePosition(arrow->boneIndex, &stuckBone), 0);
  // The bone's height equals that of the hit, 0.5, so the bone chosen is the one near the point of
  // impact.
  EXPECT_NEAR(stuckBone.y, 0.5f, 1e-4f) << "the head, found past the bone slots the model lacks";
  arrow->phase = TProjectileE::kPhaseStopped;

  const float quarter = 1.5707964f;
  TKZTransform moved;
  moved.position = {5.0f, 0.0f, 0.0f};
  QuaternionFromAxisAngle(&moved.rotation, {0.0f, 1.0f, 0.0f}, quarter);
  // The body's transform is written directly and the arrow is not told. It can therefore follow
  // only by reading the bone again in its own update.
  body.worldTransform = moved;
  arrow->Update(1000, 33333);
  // The offset (0.4, 0.5, 0.3) turned by a quarter becomes (0.3, 0.5, -0.4). With the 5 m step the
  // arrow belongs at (5.3, 0.5, -0.4); keeping the offset unturned would put it at (5.4, 0.5,
  // 0.3).
  const TEVector3 expected = TurnedY(quarter, hit.position);
  EXPECT_NEAR(arrow->worldTransform.position.x, expected.x + 5.0f, 1e-4f);
  EXPECT_NEAR(arrow->worldTransform.position.y, expected.y, 1e-4f);
  EXPECT_NEAR(arrow->worldTransform.position.z, expected.z, 1e-4f);
  const TEQuaternion& q = arrow->worldTransform.rotation;
  // The arrow began without rotation, so its turn must equal the character's. Two unit quaternions
  // describe the same rotation when their dot product is 1 or -1, hence the absolute value.
  const float dot = q.x * moved.rotation.x + q.y * moved.rotation.y + q.z * moved.rotation.z + q.w * moved.rotation.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << "turned with the character";
  arrow->resource = nullptr;
}
