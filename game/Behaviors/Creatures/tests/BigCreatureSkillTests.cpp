// The big creatures' skill behaviours on characters in the world: the
// shake's wait after riders climb on, the shockwave's count of targets and
// its events, the consume's choice of victims, and their stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Behaviors/Creatures/BigCreatureSkillBehaviors.h"
#include "game/Behaviors/Core/tests/BehaviorResourceBytes.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Skills/Skill.h"
#include "game/Skills/SkillResources.h"

namespace bigcreaturetest {

using behaviorworld::BehaviorWorldFixture;

// A shockwave skill whose use answers a chosen action id.
class UsableShockwave : public TCShockwaveS {
 public:
  int32_t Use(const TSkillUseRequest&, const char**) override { return answer; }
  int32_t answer = 5;
};

class BigCreatures : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
    world.Scripts()->onRun = [this](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
    ASSERT_EQ(kind.ResolveLinks(), 0);
  }
  void TearDown() override {
    world.Scripts()->onRun = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->interactionManager.partners.clear();
      c->behaviorManager.Clear();
    }
    BehaviorWorldFixture::TearDown();
    kind.ReleaseLinks();
  }
  TCharacterE* Place(int32_t x, int32_t z) {
    TCharacterE* c = PlaceKind(&kind, x, z);
    c->flags |= TKZEntity::kFlagActive;
    return c;
  }
  static void Perceive(TCharacterE* who, TCharacterE* seen) { who->interactionManager.partners.push_back({TERef(seen), 0}); }

  TCharacterR kind;
  std::vector<int32_t> events;
};

// Riders must have been on for more than "Shake Delay (s)" of world time;
// no riders or no skill: no shake.
TEST_F(BigCreatures, ShakesOnlyAfterTheDelaySinceRidersClimbedOn) {
  TCharacterE* c = Place(10, 10);
  TShakeBR res;
  res.shakeDelay = 2.0f;
  TShakeB b;
  b.resource = &res;
  b.character = c;
  EXPECT_FALSE(b.IsApplicable()) << "no skill";
  EXPECT_EQ(b.GetSkillClassId(), TCShakeS::kClassId);
  TERef skill;
  TECreateObject<TCShakeS>(skill);
  b.skill = skill;
  const int64_t now = c->GetEntityWorldTime();
  c->attachParent.firstAttachTime = now - 3000000;
  EXPECT_FALSE(b.IsApplicable()) << "no riders";
  c->attachParent.attachedCount = 1;
  EXPECT_TRUE(b.IsApplicable());
  c->attachParent.firstAttachTime = now - 2000000;
  EXPECT_FALSE(b.IsApplicable()) << "not more than the delay yet";
  c->attachParent.firstAttachTime = now - 2000001;
  EXPECT_TRUE(b.IsApplicable());
  c->attachParent.attachedCount = 0;
  EXPECT_FALSE(b.NeedsTarget());
}

// "Min Targets" 2: one target in the blast radius never fires, two do;
// one far away does not count; events 8 at the start and 9 once at the
// stop; a refused use waits 0.1 s.
TEST_F(BigCreatures, AShockwaveNeedsItsTargetsAndRaisesItsEvents) {
  TCharacterE* c = Place(10, 10);
  TCharacterE* near1 = Place(11, 10);
  TCharacterE* near2 = Place(10, 11);
  TCharacterE* far = Place(60, 60);
  TCShockwaveSR blast;
  blast.damageRadius = 7.0f;
  TERef skill;
  skill.Adopt(new UsableShockwave());
  skill.As<TCSkill>()->resource = &blast;
  blast.AddRef();
  skill.As<TCSkill>()->SetOwner(c);
  TShockwaveBR res;
  TShockwaveB b;
  b.resource = &res;
  b.Reset(c);
  b.skill = skill;
  Perceive(c, near1);
  Perceive(c, far);
  EXPECT_EQ(b.CountTargets(), 1);
  EXPECT_FALSE(b.CanStart()) << "one target";
  EXPECT_EQ(b.delay, 100000);
  // Made by its class without a resource: "Min Targets" as its default, 2.
  TShockwaveB bare;
  bare.Reset(c);
  bare.skill = skill;
  EXPECT_FALSE(bare.CanStart()) << "one target, no resource";
  Perceive(c, near2);
  EXPECT_EQ(b.CountTargets(), 2);
  EXPECT_TRUE(b.CanStart());
  EXPECT_TRUE(bare.CanStart()) << "two targets, no resource";
  near2->dead = 1;
  near2->stateFlags |= TCharacterE::kStateDead;
  EXPECT_FALSE(b.CanStart()) << "a dead one does not count";
  near2->dead = 0;
  near2->stateFlags &= ~TCharacterE::kStateDead;

  events.clear();
  ASSERT_EQ(b.Start(c), 0);
  EXPECT_EQ(b.skillActionId, 5);
  EXPECT_EQ(b.phase, TSkillB::kPhaseUsing);
  EXPECT_EQ(events, (std::vector<int32_t>{8}));
  b.Stop();
  b.Stop();
  EXPECT_EQ(events, (std::vector<int32_t>{8, 9})) << "9 once";

  static_cast<UsableShockwave*>(skill.Get())->answer = -1;
  TShockwaveB refused;
  refused.resource = &res;
  refused.Reset(c);
  refused.skill = skill;
  ASSERT_EQ(refused.Start(c), 0);
  EXPECT_EQ(refused.phase, TCBehavior::kPhaseFailed);
  EXPECT_EQ(refused.delay, 100000);
  refused.Stop();
  EXPECT_EQ(events, (std::vector<int32_t>{8, 9})) << "no events without an activation";
}

// A liftable, unattached, riderless character not controlled by a player
// is a victim; the avatar (the player's, flag 0x80), a non-liftable one, an
// attached one and one carrying riders are not; without a free mouth the
// consumer waits 0.1 s.
TEST_F(BigCreatures, OnlySmallFreeCharactersAreConsumed) {
  TCharacterE* c = Place(10, 10);
  TCharacterE* victim = Place(11, 10);
  TConsumeB b;
  b.character = c;
  EXPECT_TRUE(b.IsValidSkillTarget(victim));
  EXPECT_FALSE(b.AllowsStumbleInterrupt());
  TConsumeBR res;
  EXPECT_FALSE(res.SupportsStumbleInterrupt());
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t riders;
    uint8_t liftable;
  } const cases[] = {{"the player's", TCharacterE::kStateControlled, 0, 1},
                     {"attached", TCharacterE::kStateAttached, 0, 1},
                     {"carrying riders", 0, 1, 1},
                     {"not liftable", 0, 0, 0}};
  for (const Case& test : cases) {
    victim->stateFlags |= test.flags;
    victim->attachParent.attachedCount = test.riders;
    kind.liftable = test.liftable;
    EXPECT_FALSE(b.IsValidSkillTarget(victim)) << test.what;
    victim->stateFlags &= ~test.flags;
    victim->attachParent.attachedCount = 0;
    kind.liftable = 1;
  }
  EXPECT_TRUE(b.IsValidSkillTarget(victim));

  TERef skill;
  TECreateObject<TCConsumeS>(skill);
  b.skill = skill;
  EXPECT_FALSE(b.IsApplicable()) << "no attach point of colour 3";
  EXPECT_EQ(b.delay, 100000);
  EXPECT_EQ(b.GetSkillClassId(), TCConsumeS::kClassId);
}

// The stored forms: field 40 after the skill base's fields, a float for
// the shake and an int for the shockwave; absent reads the default;
// truncated input reads safely.
TEST(BigCreatureResources, EachMakesItsBehaviour) {
  TShakeBR shake;
  TShockwaveBR wave;
  TConsumeBR consume;
  const struct {
    TCBehaviorResource* resource;
    uint32_t behavior;
  } rows[] = {{&shake, TShakeB::kClassId}, {&wave, TShockwaveB::kClassId}, {&consume, TConsumeB::kClassId}};
  for (const auto& row : rows) {
    TERef made;
    ASSERT_EQ(row.resource->Instantiate(made), 0);
    EXPECT_EQ(made->GetClassId(), row.behavior);
    EXPECT_EQ(made.As<TCBehavior>()->resource, row.resource);
  }
}

TEST(BigCreatureResources, StoredFormBytes) {
  using testsupport::ArchiveChunk;
  TShakeBR shake;
  ASSERT_TRUE(testsupport::ReadArchive(shake, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(40, 2.5f).Bytes()));
  EXPECT_EQ(shake.shakeDelay, 2.5f);
  TShakeBR shakeBack;
  ASSERT_TRUE(testsupport::ReadArchive(shakeBack, testsupport::WriteArchive(shake)));
  EXPECT_EQ(shakeBack.shakeDelay, 2.5f);
  TShakeBR bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bare.shakeDelay, 1.0f) << "absent: the default";

  TShockwaveBR wave;
  const std::vector<uint8_t> waveBytes = ArchiveChunk().Chunk(16, ArchiveChunk()).Int(40, 3).Bytes();
  ASSERT_TRUE(testsupport::ReadArchive(wave, waveBytes));
  EXPECT_EQ(wave.minTargets, 3);
  TShockwaveBR waveBack;
  ASSERT_TRUE(testsupport::ReadArchive(waveBack, testsupport::WriteArchive(wave)));
  EXPECT_EQ(waveBack.minTargets, 3);
  TShockwaveBR bareWave;
  ASSERT_TRUE(testsupport::ReadArchive(bareWave, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bareWave.minTargets, 2);
  const std::vector<uint8_t> written = testsupport::WriteArchive(wave);
  for (size_t keep = 0; keep < written.size(); ++keep) {
    TShockwaveBR truncated;
    testsupport::ReadArchive(truncated, std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(keep)));
  }
}

}  // namespace bigcreaturetest
