// The consume skill's trigger: a targetable victim is held at the owner's
// mouth point by the installed consumed behaviour, forced on it; a
// victim the behaviour refuses (or one the owner may not target) keeps its
// queue and forced list, and the owner's point is free again.
#include <gtest/gtest.h>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/Maps/Sides.h"

namespace consumetest {

// Never applicable by itself, as the held behaviours are.
class ConsumedStandIn : public TCBehavior {
  TE_CLASS_INFO(ConsumedStandIn, TCBehavior, 0x46fe21)

 public:
  bool IsApplicable() override { return false; }
};

struct Prepared {
  TCharacterE* victim = nullptr;
  int32_t key = -1;
  int32_t holdMode = 0;
  float seconds = 0.0f;
  int32_t calls = 0;
};
Prepared g_prepared;
bool g_accept = true;

class ConsumeSkill : public locomotiontest::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    SetConsumedHoldMaker([](TCharacterE* victim, int32_t key, int32_t holdMode, float seconds, TERef& out) {
      g_prepared = {victim, key, holdMode, seconds, g_prepared.calls + 1};
      if (g_accept) TECreateObject<ConsumedStandIn>(out);
      return g_accept;
    });
    g_prepared = Prepared{};
    g_accept = true;
    auto* point = new TAttachPoint;
    point->type = TCConsumeS::kMouthPointType;
    point->position = {0.0f, 3.0f, 1.0f};
    tracker.points.Add(point);
    point->Release();
    auto* prop = new TATRAttachPointProp;
    prop->type = TCConsumeS::kMouthPointType;
    tracker.props.Add(prop);
    prop->Release();
    consume.Adopt(new TCConsumeSR);
    consume.As<TCConsumeSR>()->duration = 4.5f;
    kind.skillList.Add(consume.Get());
    owner = Place(20, 20);
    ASSERT_EQ(owner->attachParent.Bind(owner, &tracker, &placement), 0);
    owner->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
    skill = static_cast<TCConsumeS*>(owner->skillManager.list.GetSkill(0));
    ASSERT_NE(skill, nullptr);
    ASSERT_TRUE(skill->IsKindOf(TCConsumeS::kClassId));
    victim = Place(21, 20);
  }
  void TearDown() override {
    for (TCharacterE* c : {owner, victim}) {
      c->behaviorManager.Clear();
      c->behaviorManager.forced.SetCount(0);
      c->attachChild.DetachAll();
    }
    owner->attachParent.Unbind();
    kind.skillList.SetCount(0);
    SetConsumedHoldMaker(nullptr);
    ReleaseCharacters();
    LocomotionFixture::TearDown();
  }
  int32_t Trigger() {
    TSkillTriggerRecord record;
    SetMoveTargetEntity(victim, &record.target);
    const int32_t answer = skill->Apply(record, TKZMoveDestination{});
    ClearMoveTarget(&record.target);
    return answer;
  }

  TAttachTrackerR tracker;
  TAttachPlacement placement;
  TERef consume;
  TCharacterE* owner = nullptr;
  TCharacterE* victim = nullptr;
  TCConsumeS* skill = nullptr;
};

TEST_F(ConsumeSkill, ATargetableVictimIsReservedAtTheMouthAndForcedIntoTheConsumedHold) {
  ASSERT_EQ(Trigger(), 0);
  EXPECT_EQ(g_prepared.calls, 1);
  EXPECT_EQ(g_prepared.victim, victim);
  EXPECT_GE(g_prepared.key, 0);
  EXPECT_EQ(g_prepared.holdMode, 20);
  EXPECT_EQ(g_prepared.seconds, 4.5f);
  ASSERT_EQ(victim->behaviorManager.forced.GetCount(), 1);
  EXPECT_EQ(victim->behaviorManager.forced.GetItem(0)->GetClassId(), ConsumedStandIn::kClassId);
  EXPECT_FALSE(owner->attachParent.HasFreeAttachPoint(victim, TCConsumeS::kMouthPointType, nullptr))
      << "the mouth is reserved";
  // It runs at the victim's next steps, though never applicable itself.
  for (int64_t now = 33333; now <= 4 * 33333 && victim->behaviorManager.GetRunning() !=
                                                      victim->behaviorManager.forced.GetItem(0);
       now += 33333)
    victim->behaviorManager.Update(now, 33333);
  EXPECT_EQ(victim->behaviorManager.GetRunning(), victim->behaviorManager.forced.GetItem(0)) << "the hold runs";
}

// A refused hold gives the point back and leaves the victim as it was, yet
// the touch counts as done; an untargetable victim reserves nothing at
// all; a hold that cannot be made gives the point back and fails.
TEST_F(ConsumeSkill, ARefusedOrUntargetableVictimKeepsItsBehavioursAndTheMouthStaysFree) {
  g_accept = false;
  EXPECT_EQ(Trigger(), 0);
  EXPECT_EQ(g_prepared.calls, 1);
  EXPECT_EQ(victim->behaviorManager.forced.GetCount(), 0);
  EXPECT_EQ(victim->behaviorManager.queue.size(), 0u);
  EXPECT_EQ(victim->attachChild.requests.GetCount(), 0);
  EXPECT_TRUE(owner->attachParent.HasFreeAttachPoint(victim, TCConsumeS::kMouthPointType, nullptr));

  g_accept = true;
  victim->stateFlags |= TCharacterE::kStateNotTargetable;
  EXPECT_EQ(Trigger(), 0);
  EXPECT_EQ(g_prepared.calls, 1) << "no hold made";
  EXPECT_TRUE(owner->attachParent.HasFreeAttachPoint(victim, TCConsumeS::kMouthPointType, nullptr));
  victim->stateFlags &= ~TCharacterE::kStateNotTargetable;

  SetConsumedHoldMaker([](TCharacterE*, int32_t, int32_t, float, TERef&) { return true; });
  EXPECT_EQ(Trigger(), -2) << "nothing made";
  EXPECT_EQ(victim->attachChild.requests.GetCount(), 0);
  EXPECT_TRUE(owner->attachParent.HasFreeAttachPoint(victim, TCConsumeS::kMouthPointType, nullptr));
  SetConsumedHoldMaker(nullptr);
  EXPECT_EQ(Trigger(), -2) << "no maker installed";
  EXPECT_TRUE(owner->attachParent.HasFreeAttachPoint(victim, TCConsumeS::kMouthPointType, nullptr));
}

// Through the trigger: a touch on a point or on a friend holds nothing and
// still charges the mana; a hold that cannot be made charges nothing.
TEST_F(ConsumeSkill, AConsumeOnANonCharacterOrAFriendChangesNothingAndIsCharged) {
  consume.As<TCConsumeSR>()->mana = 10;
  owner->mana = 50.0f;
  TSkillTriggerRecord record;
  SetMoveTargetPosition(victim->GetWorldTransform().position, &record.target);
  skill->OnTrigger(record);
  EXPECT_EQ(owner->mana, 40.0f) << "a point";
  EXPECT_EQ(g_prepared.calls, 0);

  TERef side;
  side.Adopt(new TSideE);
  TERef group;
  group.Adopt(new TGroupE);
  group.As<TGroupE>()->Activate(nullptr);
  group.As<TGroupE>()->SetSide(side.As<TSideE>());
  for (TCharacterE* c : {owner, victim}) {
    c->group = group;
    group.As<TGroupE>()->AddMember(c);
  }
  SetMoveTargetEntity(victim, &record.target);
  skill->OnTrigger(record);
  EXPECT_EQ(owner->mana, 30.0f) << "a friend";
  EXPECT_EQ(g_prepared.calls, 0);
  EXPECT_EQ(victim->attachChild.requests.GetCount(), 0);
  EXPECT_EQ(victim->behaviorManager.forced.GetCount(), 0);
  for (TCharacterE* c : {owner, victim}) {
    group.As<TGroupE>()->RemoveMember(c);
    c->group = nullptr;
  }
  group.As<TGroupE>()->SetSide(nullptr);

  SetConsumedHoldMaker(nullptr);
  skill->OnTrigger(record);
  EXPECT_EQ(owner->mana, 30.0f) << "no hold made: not charged";
  ClearMoveTarget(&record.target);
}

}  // namespace consumetest
