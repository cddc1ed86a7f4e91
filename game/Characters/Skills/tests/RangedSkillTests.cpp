// Ranged, projectile and bolt skills on characters placed in a world: the
// skills made from the kind's list, their uses queued through the skill
// action factory, the launches they build at the trigger, the mana charged
// there, the refire delays of bolts and the bursts of multi-bolts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "render/Models/REAnimation.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

using testsupport::ArchiveChunk;

// A projectile resource as the items describe one.
class FakeProjectileR : public TEResource {
 public:
  void SerializeData(TEStorageStream*) override {}
  int32_t GetDataSize() override { return 0; }
  TSkillProjectileFacts facts;
};
// Any other resource a link may name.
class StoneR : public TEResource {
 public:
  void SerializeData(TEStorageStream*) override {}
  int32_t GetDataSize() override { return 0; }
};

struct Queued {
  uint32_t classId;
  SkillActionRecord record;
};
std::vector<Queued>* g_queued = nullptr;
std::vector<TSkillLaunchRecord>* g_launches = nullptr;
int32_t g_launchAnswer = 0;

int32_t FakeFactory(uint32_t classId, const SkillActionRecord& record, TCharacterE*) {
  g_queued->push_back({classId, record});
  AssignMoveTarget(&g_queued->back().record.target, record.target);
  return 40 + static_cast<int32_t>(g_queued->size());
}

bool FakeDescribe(TEObject* object, TSkillProjectileFacts* out) {
  auto* fake = dynamic_cast<FakeProjectileR*>(object);
  if (!fake) return false;
  *out = fake->facts;
  return true;
}

int32_t FakeLaunch(TEObject*, TCharacterE*, const TSkillLaunchRecord& launch, int32_t) {
  g_launches->push_back(launch);
  g_launches->back().target = TMoveTarget();
  return g_launchAnswer;
}

class RangedSkills : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    g_queued = &queued;
    g_launches = &launches;
    g_launchAnswer = 0;
    SetSkillActionFactory(&FakeFactory);
    TSkillProjectileServices services;
    services.describe = &FakeDescribe;
    services.launch = &FakeLaunch;
    SetSkillProjectileServices(services);
    projectileHeld.Adopt(new FakeProjectileR);
    Projectile()->facts = {20.0f, false, 0.0f, 1.0f, 12.0f};
  }
  void TearDown() override {
    for (Queued& q : queued) ClearMoveTarget(&q.record.target);
    queued.clear();
    ReleaseCharacters();
    kind.skillList.SetCount(0);
    SetSkillActionFactory(nullptr);
    SetSkillProjectileServices(TSkillProjectileServices());
    g_queued = nullptr;
    g_launches = nullptr;
    LocomotionFixture::TearDown();
  }
  FakeProjectileR* Projectile() { return static_cast<FakeProjectileR*>(projectileHeld.Get()); }
  // A character of the kind, whose list holds the resource, on node (x, z).
  template <class S>
  S* Holder(TCSkillResource* resource, int32_t x = 20, int32_t z = 20) {
    kind.skillList.SetCount(0);
    kind.skillList.Add(resource);
    TCharacterE* c = Place(x, z);
    c->mana = 100.0f;
    auto* skill = FindSkillOfClass(c->skillManager.list, S::kClassId, 0);
    EXPECT_NE(skill, nullptr);
    EXPECT_EQ(skill ? skill->owner : nullptr, c);
    return static_cast<S*>(skill);
  }
  // The trigger of a use aimed at a place, launched from `from`.
  static TSkillTriggerRecord TriggerAt(const TEVector3& target, const TEVector3& from) {
    TSkillTriggerRecord record;
    SetMoveTargetPosition(target, &record.target);
    record.launchPoint = from;
    return record;
  }
  static TRangedTriggerData DataFor(const TSkillTriggerRecord& record, TKZLocalEntity* entity = nullptr) {
    TRangedTriggerData data;
    data.record = &record;
    InitMoveDestination(&data.destination);
    data.destination.entity = entity;
    data.destination.worldPosition = record.target.x != kMoveTargetUnset
                                         ? TEVector3{record.target.x, record.target.y, record.target.z}
                                         : TEVector3{0.0f, 0.0f, 0.0f};
    return data;
  }

  std::vector<Queued> queued;
  std::vector<TSkillLaunchRecord> launches;
  TERef projectileHeld;
};

TEST_F(RangedSkills, AUseQueuesTheRangedActionWithTheSkillsData) {
  TERef held;
  held.Adopt(new TCBoltSR);
  auto* bolt = held.As<TCBoltSR>();
  bolt->skillId = 4;
  bolt->triggerMoment = 0.3f;
  bolt->interruptMoment = 0.6f;
  bolt->triggerSource = {0.0f, 1.5f, 0.5f};
  bolt->useWeapon = false;
  bolt->ranges.maxRange = 9.0f;
  TCBoltS* skill = Holder<TCBoltS>(bolt);
  ASSERT_NE(skill, nullptr);
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  SetMoveTargetPosition({3.0f, 0.0f, 4.0f}, &request.target);
  request.use.flag = 1;
  EXPECT_EQ(skill->Use(request, nullptr), 41) << "the queue's answer";
  ASSERT_EQ(queued.size(), 1u);
  const SkillActionRecord& r = queued[0].record;
  EXPECT_EQ(queued[0].classId, kRangedSkillActionClassId);
  EXPECT_EQ(r.skillId, 4);
  EXPECT_EQ(r.target.x, 3.0f);
  EXPECT_EQ(r.use.flag, 1);
  EXPECT_EQ(r.triggerMoment, 0.3f);
  EXPECT_EQ(r.interruptMoment, 0.6f);
  EXPECT_EQ(r.triggerSource.y, 1.5f);
  EXPECT_FALSE(r.useWeapon);
  EXPECT_EQ(r.maxRange, 9.0f);
  EXPECT_EQ(r.minRange, -1.0f) << "neither the record nor a linked projectile gives one";
  ClearSkillUseRequest(&request);
}

TEST_F(RangedSkills, ManaIsChargedAtTheTriggerOnlyWhenTheLaunchSucceeds) {
  TERef held;
  held.Adopt(new TCProjectileSR);
  auto* kindOfSkill = held.As<TCProjectileSR>();
  kindOfSkill->mana = 15;
  TCProjectileS* skill = Holder<TCProjectileS>(kindOfSkill);
  ASSERT_NE(skill, nullptr);
  TCharacterE* owner = skill->owner;
  const TEVector3 at = owner->GetWorldTransform().position;
  TSkillTriggerRecord record = TriggerAt({at.x + 5.0f, at.y, at.z}, {at.x, at.y + 1.0f, at.z});
  // What the "Projectile" link names in the pack.
  TEResourceManager manager;
  TERef other;
  other.Adopt(new StoneR);
  ASSERT_EQ(manager.RegisterResource(Projectile(), "[SYSTEM]ARROW\\1", 1), S_OK);
  ASSERT_EQ(manager.RegisterResource(other.As<TEResource>(), "[SYSTEM]STONE\\2", 2), S_OK);
  const struct {
    const char* link;
    int32_t launchAnswer;
    size_t launched;
    float manaAfter;
  } cases[] = {
      {"", 0, 0, 100.0f},                     // no projectile: nothing, no cost
      {"[SYSTEM]STONE\\2", 0, 0, 100.0f},    // no projectile resource: -1, nothing spawned
      {"[SYSTEM]ARROW\\1", -2, 1, 100.0f},   // nothing spawned: no cost
      {"[SYSTEM]ARROW\\1", 0, 1, 85.0f},     // launched: the cost, once
  };
  for (const auto& c : cases) {
    launches.clear();
    owner->mana = 100.0f;
    g_launchAnswer = c.launchAnswer;
    kindOfSkill->projectile.SetTargetByName(c.link);
    kindOfSkill->projectile.Attach(kindOfSkill, &manager, nullptr);
    TRangedTriggerData data = DataFor(record);
    EXPECT_EQ(skill->Apply(data) < 0, c.manaAfter == 100.0f) << c.link;
    launches.clear();
    skill->OnTrigger(record);
    EXPECT_EQ(launches.size(), c.launched) << c.link;
    EXPECT_EQ(owner->mana, c.manaAfter) << c.link;
  }
  kindOfSkill->projectile.Detach();
  ClearMoveTarget(&record.target);
}

TEST_F(RangedSkills, AProjectileLinkReadFromAPackFindsItsProjectileById) {
  TEResourceManager manager;
  ASSERT_EQ(manager.RegisterResource(Projectile(), "[SYSTEM]ARROW\\1", 1), S_OK);
  // A pack keeps the link's id and name, not its reference text.
  TCProjectileSR written;
  written.projectile.SetResourceId(1);
  written.projectile.SetTargetName("[SYSTEM]ARROW\\1");
  TERef held;
  held.Adopt(new TCProjectileSR);
  auto* read = held.As<TCProjectileSR>();
  ASSERT_TRUE(testsupport::ReadArchive(*read, testsupport::WriteArchive(written)));
  EXPECT_EQ(read->projectile.GetResourceId(), 1);
  read->ResolveLinks(read, &manager);
  EXPECT_EQ(read->GetProjectile(), Projectile());
  read->ReleaseLinks();
  EXPECT_EQ(read->GetProjectile(), nullptr);
  // An id the manager does not hold: no projectile.
  read->projectile.SetResourceId(5);
  read->ResolveLinks(read, &manager);
  EXPECT_EQ(read->GetProjectile(), nullptr);
  read->ReleaseLinks();
}

TEST_F(RangedSkills, AimedAndSprayedLaunches) {
  TERef held;
  held.Adopt(new TCProjectileSR);
  auto* kindOfSkill = held.As<TCProjectileSR>();
  TCProjectileS* skill = Holder<TCProjectileS>(kindOfSkill);
  ASSERT_NE(skill, nullptr);
  TCharacterE* owner = skill->owner;
  const TEVector3 at = owner->GetWorldTransform().position;
  const TEVector3 source = {at.x, at.y + 1.0f, at.z};
  TSkillProjectileFacts facts = Projectile()->facts;

  // A target on the trigger source: 0.99 of the way from the owner to it.
  {
    TSkillTriggerRecord record = TriggerAt(source, source);
    TSkillLaunchRecord launch;
    ASSERT_TRUE(skill->BuildAimedLaunch(DataFor(record), facts, &launch));
    EXPECT_FLOAT_EQ(launch.aimPoint.y, at.y + 0.99f);
    EXPECT_EQ(launch.aimPoint.x, at.x);
    EXPECT_EQ(launch.gravity, 0.0f);
    EXPECT_EQ(launch.maxRange, 12.0f);
    ClearMoveTarget(&record.target);
    ClearMoveTarget(&launch.target);
  }
  // A projectile without speed anticipates two seconds of the target's way.
  {
    TCharacterE* runner = Place(30, 20);
    runner->averageVelocity = {0.0f, 0.0f, 1.0f};
    kindOfSkill->anticipation.SetMaxDistance(10.0f);
    TSkillTriggerRecord record = TriggerAt({at.x + 5.0f, at.y, at.z}, source);
    TSkillProjectileFacts still = facts;
    still.speed = 0.0f;
    still.gravity = true;
    TSkillLaunchRecord launch;
    ASSERT_TRUE(skill->BuildAimedLaunch(DataFor(record, runner), still, &launch));
    EXPECT_FLOAT_EQ(launch.aimPoint.z, at.z + 2.0f);
    EXPECT_EQ(launch.gravity, kSkillGravity);
    // Shortened to the longest anticipation.
    kindOfSkill->anticipation.SetMaxDistance(0.5f);
    ASSERT_TRUE(skill->BuildAimedLaunch(DataFor(record, runner), still, &launch));
    EXPECT_FLOAT_EQ(launch.aimPoint.z, at.z + 0.5f);
    ClearMoveTarget(&record.target);
    ClearMoveTarget(&launch.target);
  }
  // An overshoot carries the aim on along the line from the source.
  {
    kindOfSkill->anticipation.SetMaxDistance(0.0f);
    TSkillTriggerRecord record = TriggerAt({source.x + 4.0f, source.y, source.z}, source);
    TSkillProjectileFacts over = facts;
    over.overshoot = 2.0f;
    TSkillLaunchRecord launch;
    ASSERT_TRUE(skill->BuildAimedLaunch(DataFor(record), over, &launch));
    EXPECT_FLOAT_EQ(launch.aimPoint.x, source.x + 6.0f);
    ASSERT_TRUE(skill->BuildAimedLaunch(DataFor(record), facts, &launch));
    EXPECT_FLOAT_EQ(launch.aimPoint.x, source.x + 4.0f) << "none without one";
    ClearMoveTarget(&record.target);
    ClearMoveTarget(&launch.target);
  }
  // Spraying with both angles 0 fires along the aimed line, unanticipated.
  {
    kindOfSkill->spray.enabled = true;
    kindOfSkill->spray.SetVerticalAngle(0.0f);
    kindOfSkill->spray.SetHorizontalAngle(0.0f);
    TSkillTriggerRecord record = TriggerAt({at.x + 3.0f, at.y + 1.0f, at.z + 4.0f}, source);
    ASSERT_EQ(skill->Apply(DataFor(record)), -1) << "no projectile linked";
    TRangedTriggerData data = DataFor(record);
    data.projectileOverride = Projectile();
    ASSERT_EQ(skill->Apply(data), 0);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_FALSE(launches[0].aimed);
    EXPECT_FLOAT_EQ(launches[0].velocity.x, 12.0f);
    EXPECT_FLOAT_EQ(launches[0].velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(launches[0].velocity.z, 16.0f);
    // Straight down, the owner's own axis makes the side.
    TSkillTriggerRecord down = TriggerAt({source.x, source.y - 5.0f, source.z}, source);
    TSkillLaunchRecord launch;
    ASSERT_TRUE(skill->BuildSprayLaunch(DataFor(down), facts, &launch));
    EXPECT_FLOAT_EQ(launch.velocity.y, -20.0f);
    TSkillTriggerRecord onSource = TriggerAt(source, source);
    EXPECT_FALSE(skill->BuildSprayLaunch(DataFor(onSource), facts, &launch)) << "no direction";
    // Without the items' launch nothing spawns.
    TSkillProjectileServices describeOnly;
    describeOnly.describe = &FakeDescribe;
    SetSkillProjectileServices(describeOnly);
    EXPECT_EQ(skill->Apply(data), -2);
    for (TSkillTriggerRecord* r : {&record, &down, &onSource}) ClearMoveTarget(&r->target);
    ClearMoveTarget(&launch.target);
  }
}

TEST_F(RangedSkills, TargetsRateByHowFarAheadTheyStand) {
  TERef held;
  held.Adopt(new TCRangedSR);
  TCRangedS* skill = Holder<TCRangedS>(held.As<TCRangedSR>());
  ASSERT_NE(skill, nullptr);
  TCharacterE* reference = skill->owner;
  reference->SetFacingDirection(0.0f, 1.0f);
  TCharacterE* ahead = Place(20, 30);  // 5 m along +z
  TMoveTarget target;
  SetMoveTargetEntity(ahead, &target);
  float value = 0.0f;
  ASSERT_EQ(skill->RateTarget(reference, target, &value), 0);
  EXPECT_NEAR(value, -5.0f, 1e-4f);
  TMoveTarget place;
  SetMoveTargetPosition({1.0f, 0.0f, 1.0f}, &place);
  EXPECT_EQ(skill->RateTarget(reference, place, &value), -1) << "no entity";
  EXPECT_EQ(skill->RateTarget(nullptr, target, &value), -1);
  // The plain ranged skill's work is nothing, and succeeds.
  TSkillTriggerRecord record;
  AssignMoveTarget(&record.target, target);
  EXPECT_EQ(skill->Apply(DataFor(record)), 0);
  ClearMoveTarget(&record.target);
  // An unbound projectile skill builds no launch.
  TCProjectileS loose;
  TSkillTriggerRecord at = TriggerAt({1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
  TSkillLaunchRecord launch;
  EXPECT_FALSE(loose.BuildAimedLaunch(DataFor(at), Projectile()->facts, &launch));
  EXPECT_FALSE(loose.BuildSprayLaunch(DataFor(at), Projectile()->facts, &launch));
  ClearMoveTarget(&at.target);
  ClearMoveTarget(&target);
  ClearMoveTarget(&place);
}

TEST_F(RangedSkills, RangesFallBackToTheProjectilesAndSettersKeepThemConsistent) {
  TERef held;
  held.Adopt(new TCProjectileSR);
  auto* kindOfSkill = held.As<TCProjectileSR>();
  TCProjectileS* skill = Holder<TCProjectileS>(kindOfSkill);
  ASSERT_NE(skill, nullptr);
  EXPECT_EQ(skill->GetMaxRange(), -1.0f) << "no projectile linked";
  // The linked projectile answers through the link's resource; the range
  // record's own values win when not negative.
  kindOfSkill->ranges.SetMaxRange(7.0f);
  EXPECT_EQ(skill->GetMaxRange(), 7.0f);

  TCRangedSR ranged;
  ranged.SetAttachedStart(50.0f);
  ranged.SetAttachedEnd(30.0f);
  EXPECT_EQ(ranged.attachedStart, 30.0f) << "the end lowers the start";
  ranged.SetAttachedStart(140.0f);
  EXPECT_EQ(ranged.attachedStart, 100.0f);
  EXPECT_EQ(ranged.attachedEnd, 100.0f) << "the start raises the end";
  TCRangedSExtendedR limits;
  limits.SetMaxRange(-3.0f);
  EXPECT_EQ(limits.maxRange, -1.0f);
  limits.SetMaxRange(5.0f);
  limits.SetMinRange(8.0f);
  EXPECT_EQ(limits.maxRange, 8.0f);
  limits.SetMaxRange(2.0f);
  EXPECT_EQ(limits.minRange, 2.0f);
  TCPSprayModeR spray;
  spray.SetHorizontalAngle(200.0f);
  EXPECT_EQ(spray.horizontalDegrees, 180.0f);
  spray.SetVerticalAngle(45.0f);
  EXPECT_FLOAT_EQ(spray.verticalTangent, 1.0f);
  TCPSTargetAnticipationR anticipation;
  anticipation.SetOffsetScale(-1.0f);
  EXPECT_EQ(anticipation.offsetScale, 0.0f);
  TCBoltSR bolt;
  bolt.SetRefireDelay(-0.5f);
  EXPECT_EQ(bolt.refireDelay, -1.0f);
  bolt.SetRefireDelay(0.0f);
  EXPECT_EQ(bolt.refireDelay, 0.0f) << "0 fires again at once";
}

TEST_F(RangedSkills, ABoltsRefireDelayOnlyGrowsTheOwnersHold) {
  TEResourceManager manager;
  TERef clip;
  clip.Adopt(new TREAnimationResource);
  clip.As<TREAnimationResource>()->duration = 1500000;
  ASSERT_EQ(manager.RegisterResource(clip.As<TREAnimationResource>(), "[SYSTEM]SHOOT\\9", 9), S_OK);
  TERef held;
  held.Adopt(new TCBoltSR);
  auto* bolt = held.As<TCBoltSR>();
  bolt->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SHOOT\\9");
  bolt->animation.AttachAnimation(bolt, &manager);
  bolt->animation.SetSpeed(2.0f);
  TCBoltS* skill = Holder<TCBoltS>(bolt);
  ASSERT_NE(skill, nullptr);
  const struct {
    float seconds;
    int64_t heldBefore;
    int64_t heldAfter;
  } cases[] = {
      {0.0f, 0, 0},                                            // 0 stores 0: fire again at once
      {-1.0f, 0, 750000},                                      // the animation's length at its speed
      {0.2f, 500000, 500000},                                  // a shorter delay never lowers a longer
      {0.8f, 500000, 800000},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0},         // not a number from a pack: 0
      {1e30f, 0, std::numeric_limits<int64_t>::max()},         // beyond the range: saturated
  };
  for (const auto& c : cases) {
    bolt->refireDelay = c.seconds;
    skill->owner->boltHoldTime = c.heldBefore;
    skill->AfterQueued();
    EXPECT_EQ(skill->owner->boltHoldTime, c.heldAfter) << c.seconds;
  }
  EXPECT_EQ(bolt->GetDuration(), 750000);
  TCBoltS unmade;
  EXPECT_LT(unmade.GetRefireDelay(), 0) << "no resource, no delay";
  // Queued by a use, the delay follows.
  bolt->refireDelay = 0.4f;
  skill->owner->boltHoldTime = 0;
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  EXPECT_GE(skill->Use(request, nullptr), 0);
  EXPECT_EQ(skill->owner->boltHoldTime, 400000);
  EXPECT_EQ(FindBoltSkill(skill->owner), skill);
  bolt->animation.DetachAnimation();
}

TEST_F(RangedSkills, MultiBoltBurstsTakeTheModifierAndTheTwinIgnoresIt) {
  TERef singleHeld, twinHeld;
  singleHeld.Adopt(new TCMultiBoltSR);
  twinHeld.Adopt(new TCTwinMultiBoltSR);
  auto* single = singleHeld.As<TCMultiBoltSR>();
  auto* twin = twinHeld.As<TCTwinMultiBoltSR>();
  for (TCAbstractMultiBoltSR* k : {static_cast<TCAbstractMultiBoltSR*>(single), static_cast<TCAbstractMultiBoltSR*>(twin)}) {
    k->totalShots = 6;
    k->repeatDelay = 0.25f;
    k->mana = 3;
  }
  twin->triggerSource2 = {1.0f, 2.0f, 3.0f};
  TSkillBurstModifier more;
  more.extraFactor = 0.5f;
  more.extraShots = 2;
  more.extraDelay = 0.05f;
  TSkillUseRequest request;
  InitSkillUseRequest(&request);
  request.use.burst = &more;
  TCMultiBoltS* first = Holder<TCMultiBoltS>(single);
  ASSERT_NE(first, nullptr);
  EXPECT_GE(first->Use(request, nullptr), 0);
  TCTwinMultiBoltS* second = Holder<TCTwinMultiBoltS>(twin, 30, 30);
  ASSERT_NE(second, nullptr);
  EXPECT_GE(second->Use(request, nullptr), 0);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].classId, kMultiBoltSkillActionClassId);
  EXPECT_EQ(queued[0].record.totalShots, 8) << "\"TotalShots\" + 2";
  EXPECT_FLOAT_EQ(queued[0].record.repeatDelay, 0.3f);
  EXPECT_FLOAT_EQ(queued[0].record.burstFactor, 1.5f);
  EXPECT_EQ(queued[0].record.manaPerShot, 3.0f);
  EXPECT_EQ(queued[0].record.alternate, 0);
  EXPECT_EQ(queued[1].record.totalShots, 6) << "the twin ignores the modifier";
  EXPECT_EQ(queued[1].record.burstFactor, 1.0f);
  EXPECT_EQ(queued[1].record.alternate, 1);
  EXPECT_EQ(queued[1].record.alternateSource.z, 3.0f);
  ClearSkillUseRequest(&request);
}

TEST(RangedSkillForms, StoredFieldsAndTheMultiBoltsRefireDelayWrittenOnce) {
  TCProjectileSR absent;
  ASSERT_TRUE(testsupport::ReadArchive(absent, ArchiveChunk().Bytes()));
  EXPECT_EQ(absent.anticipation.maxDistance, 2.5f);
  EXPECT_EQ(absent.anticipation.offsetScale, 1.0f);
  EXPECT_FALSE(absent.spray.enabled);
  EXPECT_TRUE(absent.useWeapon);
  EXPECT_EQ(absent.ranges.maxRange, -1.0f);

  const ArchiveChunk projectileForm =
      ArchiveChunk()
          .Vec3(64, 0.0f, 1.5f, 0.5f).Byte(66, 0).Int(67, 3).Float(60, 10.0f).Float(61, 90.0f)
          .Chunk(69, ArchiveChunk().Float(40, 1.0f).Float(41, 12.0f))
          .Chunk(71, ArchiveChunk().Float(30, 4.0f).Float(31, 0.5f))
          .Chunk(72, ArchiveChunk().Byte(40, 1).Float(41, 10.0f).Float(42, 20.0f).Float(44, 0.25f).Float(46, 0.5f));
  TCProjectileSR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, projectileForm.Bytes()));
  TCRangedSR modelled;
  ASSERT_TRUE(testsupport::ReadArchive(
      modelled, ArchiveChunk().Int(67, 2).Chunk(68, ArchiveChunk().String(20, "[SYSTEM]BOW\\1")).Bytes()));
  EXPECT_STREQ(modelled.attachedModel.GetReference().CStr(), "[SYSTEM]BOW\\1") << "the attached model is 68";
  EXPECT_EQ(modelled.GetLevel(), 2);
  EXPECT_EQ(read.triggerSource.y, 1.5f);
  EXPECT_FALSE(read.useWeapon);
  EXPECT_EQ(read.GetLevel(), 3);
  EXPECT_EQ(read.attachedStart, 10.0f);
  EXPECT_EQ(read.attachedEnd, 90.0f);
  EXPECT_EQ(read.ranges.minRange, 1.0f);
  EXPECT_EQ(read.ranges.maxRange, 12.0f);
  EXPECT_EQ(read.anticipation.maxDistance, 4.0f);
  EXPECT_EQ(read.anticipation.offsetScale, 0.5f);
  EXPECT_TRUE(read.spray.enabled);
  EXPECT_EQ(read.spray.horizontalDegrees, 20.0f);
  EXPECT_EQ(read.spray.verticalTangent, 0.25f) << "the derived values are read as saved";
  EXPECT_EQ(read.spray.horizontalTangent, 0.5f);

  TCCustomRangedSR custom;
  ASSERT_TRUE(testsupport::ReadArchive(custom, ArchiveChunk().Float(70, 2.0f).Bytes()));
  EXPECT_EQ(custom.rangeMin, 2.0f);
  EXPECT_EQ(custom.rangeMax, 15.0f);

  // The multi-bolt: 83 once among its own 90-96, read back alike.
  const ArchiveChunk multiForm = ArchiveChunk().Float(83, 0.5f).Int(90, 4).Float(91, 0.2f);
  TCMultiBoltSR multi;
  ASSERT_TRUE(testsupport::ReadArchive(multi, multiForm.Bytes()));
  EXPECT_EQ(multi.refireDelay, 0.5f);
  EXPECT_EQ(multi.totalShots, 4);
  EXPECT_EQ(multi.repeatDelay, 0.2f);
  testsupport::DebugCapture log;
  const std::vector<uint8_t> written = testsupport::WriteArchive(multi);
  EXPECT_FALSE(log.Contains(kDebugError, "Property Double Defined")) << "83 is written once";
  TCMultiBoltSR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, written));
  EXPECT_EQ(back.refireDelay, 0.5f);
  EXPECT_EQ(back.totalShots, 4);
  TCTwinMultiBoltSR twin;
  ASSERT_TRUE(testsupport::ReadArchive(twin, ArchiveChunk().Float(83, 0.0f).Vec3(100, 1.0f, 2.0f, 3.0f).Bytes()));
  EXPECT_EQ(twin.refireDelay, 0.0f);
  EXPECT_EQ(twin.triggerSource2.y, 2.0f);
  EXPECT_EQ(twin.totalShots, 10);

  // Cut anywhere, nothing is read out of bounds.
  for (const ArchiveChunk* form : {&projectileForm, &multiForm}) {
    const std::vector<uint8_t> bytes = form->Bytes();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      TCTwinMultiBoltSR cutRead;
      testsupport::ReadArchive(cutRead, bytes.data(), cut);
    }
  }
}

TEST(RangedSkillForms, EachResourceMakesItsOwnLiveSkill) {
  const struct {
    TCSkillResource* resource;
    uint32_t skillClass;
    const char* display;
  } cases[] = {
      {new TCRangedSR, TCRangedS::kClassId, ""},
      {new TCCustomRangedSR, TCCustomRangedS::kClassId, ""},
      {new TCProjectileSR, TCProjectileS::kClassId, ""},
      {new TCLureSR, TCLureS::kClassId, "Lure"},
      {new TCCorruptSR, TCCorruptS::kClassId, "Corrupt"},
      {new TCBoltSR, TCBoltS::kClassId, "Bolt"},
      {new TCMultiBoltSR, TCMultiBoltS::kClassId, "MultiBolt"},
      {new TCTwinMultiBoltSR, TCTwinMultiBoltS::kClassId, "MultiBolt (Twin)"},
  };
  for (const auto& c : cases) {
    TERef kindHeld;
    kindHeld.Adopt(c.resource);
    TERef made;
    c.resource->CreateSkill(made);
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetClassId(), c.skillClass) << c.display;
    EXPECT_STREQ(c.resource->GetDisplayName(), c.display);
    EXPECT_EQ(made.As<TCSkill>()->skillId, -1);
    EXPECT_EQ(made.As<TCSkill>()->owner, nullptr);
  }
}

}  // namespace
