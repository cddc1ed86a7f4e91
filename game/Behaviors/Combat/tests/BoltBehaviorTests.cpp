// The ranged-skill behaviours: the restraint of minions in a follow group,
// the bolt's target filter, the lure and corrupt targets, the multi-bolt's
// use and the bolt's script events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Combat/BoltBehaviors.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/BehaviorSkills.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveIO.h"

namespace bolttest {

using behaviorworld::BehaviorWorldFixture;

// Counts its uses and keeps the burst additions of the last.
class CountingMultiBolt : public TCMultiBoltS {
 public:
  int32_t CanUse(const TSkillUseRequest&, const char**) override { return 0; }
  int32_t Use(const TSkillUseRequest& request, const char**) override {
    ++uses;
    if (request.use.burst) burst = *request.use.burst;
    return 7;
  }
  int32_t uses = 0;
  TSkillBurstModifier burst;
};

class Bolts : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    side.Adopt(new TSideE);
    side.As<TSideE>()->id = 1;
    group.Adopt(new TGroupE);
    group.As<TGroupE>()->id = 101;
    group.As<TGroupE>()->Activate(nullptr);
    group.As<TGroupE>()->SetSide(side.As<TSideE>());
    minion = PlaceKind<TMinionE>(&minionKind, 20, 20);
    minion->group = group;
    minion->groupId = 101;
    group.As<TGroupE>()->AddMember(minion);
  }
  void TearDown() override {
    for (TERef& b : behaviors) b = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->effects.RemoveAllEffects();
      c->skillManager.list.SetCount(0);
      c->group.ReleaseRef();
    }
    group.As<TGroupE>()->members.members.SetCount(0);
    group.As<TGroupE>()->SetSide(nullptr);
    BehaviorWorldFixture::TearDown();
  }
  template <class B>
  B* Make(TCBehaviorResource* own, TCharacterE* on) {
    behaviors.emplace_back();
    own->CreateBehavior(behaviors.back());
    auto* made = behaviors.back().As<B>();
    made->resource = own;
    made->Reset(on);
    return made;
  }

  TCharacterR minionKind, otherKind, blueKind;
  TERef side, group;
  TMinionE* minion = nullptr;
  std::vector<TERef> behaviors;
};

TEST_F(Bolts, AFollowGroupsMinionEngagesOnlyTheHostileOrTheNear) {
  TBoltBR own;
  own.minionSpecific.overrideRange = 0.0f;
  auto* bolt = Make<TBoltB>(&own, minion);
  auto* enemy = PlaceKind(&otherKind, 30, 20);  // 5 m
  auto* plain = PlaceKind(&otherKind, 21, 20);
  struct Case {
    int32_t mode;
    uint8_t restrained;
    float overrideRange;
    bool hostile;
    bool passes;
  };
  const Case cases[] = {
      {0, 1, 0.0f, false, true},   // not a follow group
      {1, 0, 0.0f, false, true},   // not restrained
      {1, 1, 0.0f, false, false},  // restrained, no hostility shown
      {1, 1, 0.0f, true, true},    // it showed hostility
      {1, 1, 6.0f, false, true},   // within the override range
      {1, 1, 5.0f, false, true},   // at it
      {1, 1, 4.0f, false, false},  // beyond it
  };
  for (const Case& c : cases) {
    group.As<TGroupE>()->groupMode = c.mode;
    own.minionSpecific.followGroupRestrained = c.restrained;
    own.minionSpecific.overrideRange = c.overrideRange;
    if (c.hostile) group.As<TGroupE>()->AddThreat(enemy);
    EXPECT_EQ(bolt->PassesFollowGroupRestraint(enemy), c.passes)
        << c.mode << " " << int(c.restrained) << " " << c.overrideRange << " " << c.hostile;
    if (c.hostile) group.As<TGroupE>()->RemoveThreat(enemy);
  }
  EXPECT_FALSE(bolt->PassesFollowGroupRestraint(nullptr));
  // A seeker that is no minion is never restrained.
  group.As<TGroupE>()->groupMode = 1;
  own.minionSpecific.overrideRange = 0.0f;
  plain->group = group;
  plain->groupId = 101;
  EXPECT_TRUE(Make<TBoltB>(&own, plain)->PassesFollowGroupRestraint(enemy));
}

TEST_F(Bolts, ABoltableObjectNeedsBoltableByMinionsForAMinion) {
  TBoltBR own;
  auto* plain = PlaceKind(&otherKind, 22, 22);
  auto* minionBolt = Make<TBoltB>(&own, minion);
  auto* plainBolt = Make<TBoltB>(&own, plain);
  TERef made;
  made.Adopt(new TDamageOE);
  auto* object = made.As<TDamageOE>();
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
  ASSERT_TRUE(object->IsActive());
  struct Case {
    uint8_t boltable, byMinions, inanimate;
    bool minionMay, otherMay;
  };
  const Case cases[] = {
      {0, 0, 0, false, false}, {1, 0, 0, false, true}, {1, 1, 0, true, true}, {0, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    object->boltable = c.boltable;
    object->boltableByMinions = c.byMinions;
    own.attackInanimate = c.inanimate;
    EXPECT_EQ(minionBolt->PassesBoltFilter(object), c.minionMay) << int(c.boltable) << int(c.byMinions);
    EXPECT_EQ(plainBolt->PassesBoltFilter(object), c.otherMay) << int(c.boltable) << int(c.byMinions);
  }
  own.attackInanimate = 0;
  own.attackBoltableInanimate = 0;
  object->boltable = object->boltableByMinions = 1;
  EXPECT_FALSE(plainBolt->PassesBoltFilter(object)) << "boltable objects switched off";
  world.GetEntityManager().GetRoot().RemoveEntity(object);
}

TEST_F(Bolts, PlayerGroupAndNPCsAreChosenByTheirFlags) {
  TBoltBR own;
  auto* shooter = PlaceKind(&otherKind, 22, 22);  // no side: everyone is an enemy
  auto* bolt = Make<TBoltB>(&own, shooter);
  auto* avatar = PlaceKind(&otherKind, 24, 22);
  avatar->stateFlags |= TCharacterE::kStateControlled;
  auto* npc = PlaceKind(&otherKind, 26, 22);
  struct Case {
    uint8_t playerGroup, npcs;
    bool avatar, minion, npc;
  };
  for (const Case& c : {Case{1, 1, true, true, true}, Case{0, 1, false, false, true}, Case{1, 0, true, true, false}}) {
    own.attackPlayerGroup = c.playerGroup;
    own.attackNPCs = c.npcs;
    EXPECT_EQ(bolt->IsValidSkillTarget(avatar), c.avatar) << int(c.playerGroup) << int(c.npcs);
    EXPECT_EQ(bolt->IsValidSkillTarget(minion), c.minion) << int(c.playerGroup) << int(c.npcs);
    EXPECT_EQ(bolt->IsValidSkillTarget(npc), c.npc) << int(c.playerGroup) << int(c.npcs);
  }
  // A friend of the minion's side is no bolt target, unless friends are.
  auto* mate = PlaceKind<TMinionE>(&minionKind, 21, 21);
  mate->group = group;
  mate->groupId = 101;
  own.attackPlayerGroup = 1;
  own.attackNPCs = 1;
  auto* minionBolt = Make<TBoltB>(&own, minion);
  EXPECT_FALSE(minionBolt->IsValidSkillTarget(mate));
  own.attackFriendly = 1;
  EXPECT_FALSE(minionBolt->IsValidSkillTarget(mate)) << "it regards the seeker as a friend";
  EXPECT_TRUE(minionBolt->IsValidSkillTarget(npc)) << "with friends allowed, others still count";
}

TEST_F(Bolts, LureAndCorruptSkipBlueDeadAndHeldMinions) {
  blueKind.minionColour = 8;
  TLureBR lureOwn;
  TCorruptBR corruptOwn;
  auto* caster = PlaceKind(&otherKind, 24, 24);
  auto* lure = Make<TLureB>(&lureOwn, caster);
  auto* corrupt = Make<TCorruptB>(&corruptOwn, caster);
  auto* free = PlaceKind<TMinionE>(&minionKind, 26, 24);
  auto* blue = PlaceKind<TMinionE>(&blueKind, 27, 24);
  auto* dead = PlaceKind<TMinionE>(&minionKind, 28, 24);
  dead->lifeTracker.life = 0.0f;
  auto* lured = PlaceKind<TMinionE>(&minionKind, 29, 24);
  TERef lureEffect;
  lureEffect.Adopt(new TCLuredEffect);
  lured->effects.effects.push_back(lureEffect);
  auto* corrupted = PlaceKind<TMinionE>(&minionKind, 30, 24);
  TERef corruptEffect;
  corruptEffect.Adopt(new TCCorruptedEffect);
  corrupted->effects.effects.push_back(corruptEffect);
  auto* notMinion = PlaceKind(&otherKind, 31, 24);
  struct Case {
    TCharacterE* candidate;
    bool lure, corrupt;
  };
  const Case cases[] = {
      {free, true, true},       {blue, false, false},     {dead, false, false},
      {lured, false, true},     {corrupted, true, false}, {notMinion, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lure->IsValidSkillTarget(c.candidate), c.lure) << c.candidate->nodeX;
    EXPECT_EQ(corrupt->IsValidSkillTarget(c.candidate), c.corrupt) << c.candidate->nodeX;
  }
  EXPECT_EQ(lure->GetSkillClassId(), TCLureS::kClassId);
  EXPECT_EQ(corrupt->GetSkillClassId(), TCCorruptS::kClassId);
}

TEST_F(Bolts, TheSkillHitScoreFallsWithTheDistanceWithinTheSkillsRange) {
  TCSkill skill;
  skill.maximumRange = 10.0f;
  auto* near = PlaceKind(&otherKind, 24, 20);  // 2 m
  auto* beyond = PlaceKind(&otherKind, 42, 20);  // 11 m
  EXPECT_FLOAT_EQ(ScoreSkillHit(minion, &skill, near), 0.8f);
  EXPECT_EQ(ScoreSkillHit(minion, &skill, beyond), 0.0f);
  skill.maximumRange = 0.0f;
  EXPECT_EQ(ScoreSkillHit(minion, &skill, beyond), 1.0f);
  EXPECT_EQ(ScoreSkillHit(minion, nullptr, near), 0.0f);
}

TEST_F(Bolts, TheBoltsScriptEventsComeOnlyWithTheFlagAndOnlyAfterAStart) {
  minionKind.globalOnEventScript.name = "global";
  ASSERT_TRUE(minionKind.globalOnEventScript.SetChunk("return true", 11));
  std::vector<int32_t> raised;
  world.Scripts()->onRun = [&](const std::string&) { raised.push_back(world.Scripts()->GetEvent()); };
  TERef skill;
  skill.Adopt(new TCBoltS);
  skill.As<TCBoltS>()->SetOwner(minion);
  minion->skillManager.list.Add(skill.Get());
  TBoltBR own;
  for (const uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
    own.scriptEvents = flag;
    auto* bolt = Make<TBoltB>(&own, minion);
    raised.clear();
    bolt->Stop();
    EXPECT_TRUE(raised.empty()) << "never started";
    ASSERT_EQ(bolt->Start(minion), 0);
    EXPECT_EQ(bolt->scriptEventsSent, 1);
    bolt->Stop();
    bolt->Stop();
    EXPECT_EQ(bolt->scriptEventsSent, 0);
    EXPECT_EQ(raised, flag ? (std::vector<int32_t>{30, 31}) : std::vector<int32_t>{}) << int(flag);
  }
  world.Scripts()->onRun = nullptr;
  // Busy characters wait.
  auto* bolt = Make<TBoltB>(&own, minion);
  EXPECT_TRUE(bolt->IsApplicable());
  minion->busyCountdown = 40000;
  EXPECT_FALSE(bolt->IsApplicable());
  // The character's own update counts it down and stops at 0.
  minion->Update(33333, 33333);
  EXPECT_EQ(minion->busyCountdown, 6667);
  EXPECT_FALSE(bolt->IsApplicable());
  minion->Update(66666, 33333);
  EXPECT_EQ(minion->busyCountdown, 0);
  EXPECT_TRUE(bolt->IsApplicable());
  // "Attack Friendly" is what the bolt forces.
  for (const uint8_t friendly : {uint8_t{0}, uint8_t{1}}) {
    own.attackFriendly = friendly;
    EXPECT_EQ(bolt->ForcesTarget(), friendly != 0);
  }
}

TEST_F(Bolts, AMultiBoltHandsItsAdditionsToTheSkill) {
  TERef skill;
  skill.Adopt(new CountingMultiBolt);
  auto* multi = skill.As<CountingMultiBolt>();
  multi->SetOwner(minion);
  multi->resource.Adopt(new TCSkillResource);
  minion->skillManager.list.Add(skill.Get());
  TMultiBoltBR own;
  own.turnSpeedBonus = 0.25f;
  own.shotBonus = 3;
  own.repeatDelayBonus = -0.5f;
  auto* bolt = Make<TMultiBoltB>(&own, minion);
  ASSERT_EQ(bolt->skill.Get(), multi);
  auto* enemy = PlaceKind(&otherKind, 26, 20);
  SetMoveTargetEntity(enemy, &bolt->target);
  EXPECT_EQ(bolt->UseSkill(), 7);
  EXPECT_EQ(multi->uses, 1);
  EXPECT_EQ(multi->burst.extraFactor, 0.25f);
  EXPECT_EQ(multi->burst.extraShots, 3);
  EXPECT_EQ(multi->burst.extraDelay, -0.5f);
  EXPECT_TRUE(bolt->IsValidSkillTarget(enemy));
  EXPECT_FALSE(bolt->IsValidSkillTarget(nullptr));
}

TEST_F(Bolts, EveryBoltBehaviourWaitsOutTheRefireDelayItsSkillsHold) {
  TERef skill;
  skill.Adopt(new CountingMultiBolt);
  skill.As<CountingMultiBolt>()->SetOwner(minion);
  skill.As<CountingMultiBolt>()->resource.Adopt(new TCSkillResource);
  minion->skillManager.list.Add(skill.Get());
  TBoltBR boltOwn;
  TMultiBoltBR multiOwn;
  TTwinMultiBoltBR twinOwn;
  std::vector<TSkillB*> waiting = {Make<TBoltB>(&boltOwn, minion), Make<TMultiBoltB>(&multiOwn, minion),
                                   Make<TTwinMultiBoltB>(&twinOwn, minion)};
  // The bolt and twin behaviours look for skills of their own classes: give
  // them the one skill so that only the delay decides.
  for (TSkillB* behavior : waiting) behavior->skill = skill.Get();
  const struct {
    int64_t hold;
    bool applicable;
  } cases[] = {{0, true}, {1, false}, {2000000, false}, {-5, true}};
  for (const auto& c : cases) {
    minion->boltHoldTime = c.hold;
    for (TSkillB* behavior : waiting)
      EXPECT_EQ(behavior->IsApplicable(), c.applicable) << behavior->GetClassName() << " " << c.hold;
  }
  // The character's update counts it down; the behaviours go on at 0.
  minion->boltHoldTime = 40000;
  minion->Update(33333, 33333);
  EXPECT_FALSE(waiting[0]->IsApplicable());
  minion->Update(66666, 33333);
  EXPECT_EQ(minion->boltHoldTime, 0);
  for (TSkillB* behavior : waiting) EXPECT_TRUE(behavior->IsApplicable()) << behavior->GetClassName();
}

TEST(BoltResources, TheStoredFieldsAndTheEditorsRules) {
  RegisterBehaviorClassTable(nullptr);
  using testsupport::ArchiveChunk;
  TBoltBR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk()
                                                 .Chunk(16, ArchiveChunk())
                                                 .Byte(40, 1)
                                                 .Byte(41, 1)
                                                 .Byte(42, 0)
                                                 .Chunk(43, ArchiveChunk().Byte(30, 0).Float(31, 2.5f))
                                                 .Byte(44, 1)
                                                 .Byte(45, 0)
                                                 .Byte(46, 0)
                                                 .Byte(47, 0)
                                                 .Bytes()));
  EXPECT_EQ(read.attackFriendly, 1);
  EXPECT_EQ(read.attackInanimate, 1);
  EXPECT_EQ(read.attackImmuneTargets, 0);
  EXPECT_EQ(read.minionSpecific.followGroupRestrained, 0);
  EXPECT_EQ(read.minionSpecific.overrideRange, 2.5f);
  EXPECT_EQ(read.scriptEvents, 1);
  EXPECT_EQ(read.attackBoltableInanimate, 0);
  EXPECT_EQ(read.attackPlayerGroup, 0);
  EXPECT_EQ(read.attackNPCs, 0);
  TBoltBR bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bare.attackImmuneTargets, 1);
  EXPECT_EQ(bare.minionSpecific.followGroupRestrained, 1);
  EXPECT_EQ(bare.attackPlayerGroup, 1);
  TBoltBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(read)));
  EXPECT_EQ(back.minionSpecific.overrideRange, 2.5f);
  EXPECT_EQ(back.attackNPCs, 0);
  // The override range stores 0 for 0 or less.
  const char* range = "Follow Group Restrained Override Range (>= 0.0) (m)";
  for (const float given : {-1.0f, 0.0f, 3.0f}) {
    ASSERT_TRUE(SetObjectProperty(&read.minionSpecific, range, PropertyWordFromFloat(given)));
    EXPECT_EQ(read.minionSpecific.overrideRange, given > 0.0f ? given : 0.0f) << given;
  }
  // The editor order of the bolt's own properties.
  std::vector<std::string> names;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&read, &list);
  for (int32_t i = 0; i < list.count; ++i) names.push_back(list.items[i].name);
  const std::vector<std::string> order = {"Attack Friendly",       "Attack Inanimate",
                                          "Attack Player Group",   "Attack NPCs",
                                          "Attack Immune Targets", "Minion Specific",
                                          "(De)activation Scrip Event", "Attack Boltable Inanimate"};
  ASSERT_GE(names.size(), order.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(order.size()), names.end()), order);

  TMultiBoltBR multi;
  ASSERT_TRUE(testsupport::ReadArchive(multi, ArchiveChunk()
                                                  .Chunk(16, ArchiveChunk())
                                                  .Int(31, 2)
                                                  .Float(40, 0.1f)
                                                  .Int(41, 4)
                                                  .Float(42, 1.5f)
                                                  .Bytes()));
  EXPECT_EQ(multi.skillLevel, 2) << "the skill resource's fields are stored";
  EXPECT_EQ(multi.turnSpeedBonus, 0.1f);
  EXPECT_EQ(multi.shotBonus, 4);
  EXPECT_EQ(multi.repeatDelayBonus, 1.5f);
  names.clear();
  TEPropertyInfoList multiList;
  EnumerateObjectProperties(&multi, &multiList);
  for (int32_t i = 0; i < multiList.count; ++i) names.push_back(multiList.items[i].name);
  for (const std::string& name : names) {
    EXPECT_NE(name, "Skill Level") << "not offered";
    EXPECT_NE(name, "Target Priorities") << "not offered";
  }
  EXPECT_EQ(names.back(), "RepeatDelay (mod)");
}

}  // namespace bolttest
