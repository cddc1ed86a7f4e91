// The green minion's pack attack on the small behaviour world: a minion and
// a victim that takes riders, recording actions in place of the real jump
// and transition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Minions/GreenMinionAttackBehavior.h"
#include "game/Minions/GreenMinionAttackResource.h"
#include "game/Minions/MinionBehaviorClasses.h"
#include "testsupport/DebugCapture.h"

namespace greenattacktest {

using behaviorworld::BehaviorWorldFixture;
using behaviorworld::ResetStandIn;
using startertest::FakeResource;

using B = TGreenMinionAttackB;

// A transition the kind picks for any state change.
class AnyTransition : public FakeResource<0x46ffa1, 0x46ffa2, TCTransitionAR> {
 public:
  AnyTransition() { selectionWeight = 1.0f; }
};

// A strike that keeps what it was asked: the flags and the skill's bonus.
class RecordedStrike : public behaviorworld::HeldAction {
 public:
  int32_t FillRequest(const TCActionRequest& request) override {
    const auto* start = RequestRecord<TCStrikeStart>(request, kActionRequestStrike);
    if (!start || !start->request) return -1;
    flags = start->request->callerValue;
    bonus = start->request->secondDamage.channels[kChannelPhysical];
    media = start->request->multimedia;
    return 0;
  }
  uint32_t flags = 0;
  float bonus = 0.0f;
  const TMultimediaR* media = nullptr;
};
class RecordedStrikeR : public TCStrikeAR {
 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<RecordedStrike>(out); }
};

class GreenAttack : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    SeedRandom(147);
    Give(new FakeResource<0x464428, 0x464429>, 40);  // the jump, from the default set
    Give(new AnyTransition, -1);
    Give(new RecordedStrikeR, -1);
    auto* critical = new TCCriticalStrikeSR;
    critical->damageBonus.channels[kChannelPhysical] = 7.0f;
    auto* sneak = new TCSneakAttackStrikeSR;
    sneak->damageBonus.channels[kChannelPhysical] = 11.0f;
    for (TEObject* skill : {static_cast<TEObject*>(critical), static_cast<TEObject*>(sneak)}) {
      minionKind.skillList.Add(skill);
      skill->Release();
    }
    ASSERT_EQ(minionKind.ResolveLinks(), 0);
    behaviorworld::ListInDefaultSet(&minionKind, 40);
    for (int32_t i = 0; i < 2; ++i) {
      auto* point = new TAttachPoint;
      point->position = {0.0f, 2.0f, 0.0f};
      trackerKind.points.Add(point);
      point->Release();
      auto* prop = new TATRAttachPointProp;
      trackerKind.props.Add(prop);
      prop->Release();
    }
    minion = PlaceKind<TMinionE>(&minionKind, 20, 20);
    minion->flags |= TKZEntity::kFlagActive;
    victim = PlaceKind(&victimKind, 20, 32);  // 6 m ahead
    ASSERT_EQ(victim->attachParent.Bind(victim, &trackerKind, &placement), 0);
    victim->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
    minion->interactionManager.partners.push_back({TERef(victim), 0});
    own.CreateBehavior(made);
    attack = made.As<B>();
    ASSERT_NE(attack, nullptr);
    attack->resource = &own;
    attack->Reset(minion);
  }
  void TearDown() override {
    made = nullptr;
    victim->attachParent.Unbind();
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->interactionManager.partners.clear();
    }
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();
  }
  void Give(TCActionR* action, int32_t id) {
    TERef item;
    item.Adopt(action);
    if (id >= 0) action->actionId = id;
    minionKind.actionList.Add(action);
  }
  void Tick() { attack->Update(minion->localTime, 33333); }
  // The minion riding the victim, as after its attach jump landed.
  void Riding() {
    const int32_t key = minion->attachChild.RequestAttach(0, 0, victim, nullptr, nullptr, nullptr);
    ASSERT_GE(key, 0);
    ASSERT_TRUE(minion->attachChild.AttachRequest(key, false));
    ASSERT_NE(minion->stateFlags & TCharacterE::kStateAttached, 0u);
    attack->attachPointId = key;
    attack->attackState = B::kAttached;
  }
  // A volume of the victim facing the ring angle, `width` radians wide.
  void Volume(float angle, float width) {
    TAttachVolumeInstance volume;
    volume.direction = {-std::sin(angle), 0.0f, std::cos(angle)};
    volume.range = width;
    volume.cosHalfRange = std::cos(width * 0.5f);
    victim->attachParent.volumeInstances.push_back(volume);
  }

  TCharacterR minionKind, victimKind;
  TAttachTrackerR trackerKind;
  TAttachPlacement placement;
  TMinionE* minion = nullptr;
  TCharacterE* victim = nullptr;
  TGreenMinionAttackBR own;
  TERef made;
  B* attack = nullptr;
};

// The program reaches the class by its id through the minion module, and
// its resource makes it.
TEST(GreenMinionAttackClass, TheMinionModuleAndTheResourceMakeIt) {
  TECreatorFn creator = FindMinionBehaviorCreator(0x4640c4);
  ASSERT_NE(creator, nullptr);
  TERef made;
  creator(made);
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->IsKindOf(TMinionBehavior::kClassId));
  EXPECT_NE(dynamic_cast<B*>(made.Get()), nullptr);
  TGreenMinionAttackBR own;
  TERef byResource;
  own.CreateBehavior(byResource);
  EXPECT_NE(dynamic_cast<B*>(byResource.Get()), nullptr);
}

// A freshly swept or sent minion opens by leaping on at once; one neither
// swept nor sent skips the opening and starts encircling. With "Attaching:
// Automatic" off no minion ever leaps on, however long it circles.
TEST_F(GreenAttack, OnlyAFreshlyCommandedMinionOpensAndNoneLeapsOnWithoutAutomaticAttaching) {
  struct Case {
    const char* what;
    bool swept;
    uint8_t automatic;
    bool opensWithLeap;
  };
  for (const Case& c : {Case{"swept", true, 1, true}, Case{"neither swept nor sent", false, 1, false},
                        Case{"swept, automatic off", true, 0, false}}) {
    own.attachingAutomatic = c.automatic;
    for (int64_t& timer : minion->greenTimers) timer = TMinionE::kNever;  // aggressive, nothing blocked
    minion->lastSweptTime = c.swept ? minion->localTime : TMinionE::kNever;
    ASSERT_TRUE(attack->CanStart()) << c.what;
    ASSERT_EQ(attack->Start(minion), 0) << c.what;
    EXPECT_EQ(attack->attackState == B::kAttachJump, c.opensWithLeap) << c.what << " " << attack->attackState;
    EXPECT_EQ(victim->attachParent.takenCount, c.opensWithLeap ? 1 : 0) << c.what;
    if (!c.opensWithLeap) {
      EXPECT_TRUE(attack->attackState == B::kEncircleStep || attack->attackState == B::kEncircleIdle)
          << c.what << " " << attack->attackState;
    }
    if (!c.automatic) {
      for (int32_t i = 0; i < 120; ++i) {
        minion->localTime += 33333;
        Tick();
        ASSERT_NE(attack->attackState, B::kAttachJump) << c.what << " tick " << i;
        ASSERT_NE(attack->attackState, B::kAttached) << c.what << " tick " << i;
      }
      EXPECT_EQ(victim->attachParent.takenCount, 0) << c.what;
    }
    attack->Stop();
    minion->actionControl.Reset();
    EXPECT_EQ(victim->attachParent.takenCount, 0) << c.what << ": the stop gives the point back";
  }
}

// After the first strike a minion near its victim goes for a ground strike
// (its transition first); with ground strikes off it only encircles, and
// attaches when it can.
TEST_F(GreenAttack, WithGroundStrikesOffTheMinionOnlyEncirclesAndAttaches) {
  for (uint8_t strikes : {1, 0}) {
    own.groundStrikesEnabled = strikes;
    own.attachingAutomatic = 0;
    ASSERT_EQ(attack->Start(minion), 0);
    attack->firstStrike = 0;
    attack->SetState(B::kDecide);
    if (strikes) {
      EXPECT_EQ(attack->attackState, B::kGroundStrikeTransition);
    } else {
      EXPECT_TRUE(attack->attackState == B::kEncircleStep || attack->attackState == B::kEncircleIdle)
          << attack->attackState;
      // Every later decision encircles too; with attaching on it leaps on.
      for (int32_t i = 0; i < 5; ++i) {
        minion->greenTimers[0] = TMinionE::kNever;
        attack->SetState(B::kDecide);
        EXPECT_NE(attack->attackState, B::kGroundStrikeTransition) << i;
      }
      own.attachingAutomatic = 1;
      minion->localTime += 33333;
      Tick();
      EXPECT_EQ(attack->attackState, B::kAttachJump);
    }
    attack->Stop();
    minion->actionControl.Reset();
  }
}

// A reset queued for the minion, or one that asks the attack to stop, ends
// the ride within the tick and leaves the minion dismounted; the minion's
// sweep and send marks go with it. Without one the ride goes on.
TEST_F(GreenAttack, AResetEndsTheRideWithinOneTickDismounted) {
  TERef reset;
  reset.Adopt(new ResetStandIn);
  struct Case {
    const char* how;
    void (*ask)(TMinionE*, B*, TCBehavior*);
  };
  const Case cases[] = {
      {"nothing", [](TMinionE*, B*, TCBehavior*) {}},
      {"queued",
       [](TMinionE* m, B*, TCBehavior* r) {
         m->behaviorManager.queue.push_back({TERef(r), -1, 0, -1, 0});
       }},
      {"asked to stop", [](TMinionE*, B* a, TCBehavior* r) { a->RequestStop(r); }},
  };
  for (const Case& c : cases) {
    own.attachingAutomatic = 0;
    ASSERT_EQ(attack->Start(minion), 0) << c.how;
    Riding();
    minion->lastSweptTime = minion->localTime;
    minion->sendTimer = minion->localTime;
    c.ask(minion, attack, reset.As<TCBehavior>());
    Tick();
    const bool resets = c.ask != cases[0].ask;
    EXPECT_EQ((attack->flags & TCBehavior::kFlagFinished) != 0, resets) << c.how;
    EXPECT_EQ(minion->stateFlags & TCharacterE::kStateAttached, resets ? 0u : TCharacterE::kStateAttached)
        << c.how;
    EXPECT_EQ(victim->attachParent.attachedCount, resets ? 0 : 1) << c.how;
    if (resets) {
      EXPECT_EQ(attack->attackState, B::kDone) << c.how;
    }
    attack->Stop();
    EXPECT_EQ(minion->stateFlags & TCharacterE::kStateAttached, 0u) << c.how;
    EXPECT_EQ(minion->lastSweptTime, resets ? TMinionE::kNever : minion->localTime) << c.how;
    EXPECT_EQ(minion->sendTimer, resets ? TMinionE::kNever : minion->localTime) << c.how;
    minion->behaviorManager.queue.clear();
    minion->actionControl.Reset();
  }
}

// A victim on another walk plane: giving up ends the attack before the
// first hop, waiting idles where the minion is, and jumping across with no
// node round the victim on its plane gives up too.
TEST_F(GreenAttack, AVictimOnAnotherWalkPlaneIsHandledAsTheResourceSays) {
  victim->nodeLayer = 130;
  struct Case {
    int32_t handling;
    int32_t state;
    bool ends;
  };
  for (const Case& c : {Case{TGreenMinionAttackBR::kUnreachableGiveUp, B::kDone, true},
                        Case{TGreenMinionAttackBR::kUnreachableWait, B::kEncircleIdle, false},
                        Case{TGreenMinionAttackBR::kUnreachableJumpAcross, B::kDone, true}}) {
    own.encircleUnreachableHandling = c.handling;
    ASSERT_EQ(attack->Start(minion), 0) << c.handling;
    EXPECT_EQ(attack->attackState, c.state) << c.handling;
    EXPECT_EQ((attack->flags & TCBehavior::kFlagFinished) != 0, c.ends) << c.handling;
    EXPECT_EQ(attack->leftForReset, c.ends ? 1 : 0) << c.handling;
    EXPECT_EQ(minion->actionControl.GetQueueCount(), 0) << c.handling << ": no hop";
    attack->Stop();
    minion->actionControl.Reset();
  }
  victim->nodeLayer = locomotiontest::kTerrain;
}

// Riding, the minion strikes with the critical strike's bonus, or the
// sneak attack's and its flags on a sneak attack; a victim that dies ends
// the ride and the minion lets go.
TEST_F(GreenAttack, RidingStrikesWithTheSkillsBonusUntilTheVictimDies) {
  own.attachingAutomatic = 0;
  ASSERT_EQ(attack->Start(minion), 0);
  Riding();
  struct Case {
    uint8_t sneak;
    uint32_t flags;
    float bonus;
  };
  for (const Case& c : {Case{0, 2, 7.0f}, Case{1, 2048, 11.0f}}) {
    attack->sneakAttack = c.sneak;
    attack->actionId = -1;  // the last strike ended
    Tick();
    ASSERT_NE(attack->actionId, -1) << int(c.sneak);
    const int32_t last = minion->actionControl.GetQueueCount() - 1;
    auto* strike = dynamic_cast<RecordedStrike*>(minion->actionControl.GetQueuedAction(last));
    ASSERT_NE(strike, nullptr);
    EXPECT_EQ(strike->flags, c.flags);
    EXPECT_EQ(strike->bonus, c.bonus);
    const auto* skill = static_cast<const TCSkillResource*>(minionKind.skillList.GetItem(c.sneak));
    EXPECT_EQ(strike->media, &skill->multimedia) << "the skill's multimedia goes with the strike";
    EXPECT_EQ(attack->attackState, B::kAttached);
  }
  victim->dead = 1;
  Tick();
  EXPECT_NE(attack->attackState, B::kAttached);
  EXPECT_EQ(minion->stateFlags & TCharacterE::kStateAttached, 0u);
  EXPECT_EQ(victim->attachParent.attachedCount, 0);
  attack->Stop();
}

// Hop planning toward the victim's attach volumes: a ring angle inside a
// volume's sector stays; a sector farther off than the largest hop is
// approached by exactly the largest hop, the shorter way round.
TEST_F(GreenAttack, HopPlanningHeadsForTheNearestAttachVolume) {
  ASSERT_EQ(attack->Start(minion), 0);
  const float pi = 3.14159265f;
  attack->directionLockUntil = -1;
  own.minHopDistance = 0.1f;
  own.maxHopDistance = 0.5f;
  float low = 0.0f, high = 0.0f;
  // The minion stands on the victim's -z side: ring angle π.
  Volume(pi, 0.4f);
  ASSERT_TRUE(attack->PlanHop(&low, &high));
  EXPECT_NEAR(attack->ringAngle, pi, 1e-4f);

  victim->attachParent.volumeInstances.clear();
  Volume(pi * 0.5f, 0.2f);  // backward by π/2 - 0.1, beyond the 0.5 rad hop
  attack->direction = 1;
  ASSERT_TRUE(attack->PlanHop(&low, &high));
  EXPECT_EQ(attack->direction, 0);
  EXPECT_NEAR(attack->ringAngle, pi - 0.5f, 1e-4f);
  EXPECT_NEAR(low, high, 1e-4f);

  // While the direction lock holds the angle is only measured.
  attack->directionLockUntil = minion->localTime + 1;
  ASSERT_TRUE(attack->PlanHop(&low, &high));
  EXPECT_NEAR(attack->ringAngle, pi, 1e-4f);
  attack->Stop();
}

// Pack seconds become microseconds: NaN and negative idle nowhere near
// for ever, a huge value waits the longest the clock holds.
TEST_F(GreenAttack, RecoverySecondsFromPacksSaturate) {
  ASSERT_EQ(attack->Start(minion), 0);
  const int64_t now = minion->localTime;
  struct Case {
    float seconds;
    int64_t expected;
  };
  for (const Case& c : {Case{3.0f, now + 3000000}, Case{std::numeric_limits<float>::quiet_NaN(), now},
                        Case{-2.0f, now}, Case{1e30f, std::numeric_limits<int64_t>::max()}}) {
    own.attachedStrikeRecoveryIdle = c.seconds;
    attack->SetState(B::kAttachedRecovery);
    EXPECT_EQ(minion->greenTimers[1], c.expected) << c.seconds;
    attack->SetState(B::kEncircleIdle);
  }
  attack->Stop();
}

// The search: no critter, nobody of the minion's group, nobody beyond the
// encirclement radius; a failed condition waits 0.1 s, no target 0.01 s.
TEST_F(GreenAttack, TheSearchAndItsRetryDelays) {
  EXPECT_TRUE(attack->targeting.IsValidTarget(victim));
  victimKind.critter = 1;
  EXPECT_FALSE(attack->targeting.IsValidTarget(victim));
  EXPECT_FALSE(attack->CanStart());
  EXPECT_EQ(attack->delay, B::kNoTargetDelay);
  victimKind.critter = 0;
  TMoveTarget at;
  SetMoveTargetEntity(victim, &at);
  EXPECT_TRUE(attack->targeting.IsReachable(at));
  own.minEncirclementRadius = 1.0f;  // 2 m + the minion's touch range: the victim stands 6 m off
  own.encirclementRadiusScale = 100.0f;
  EXPECT_FALSE(attack->targeting.IsReachable(at));
  ClearMoveTarget(&at);
  own.condition = TCBehaviorResource::kConditionLeaderDead;  // the minion has no leader
  EXPECT_FALSE(attack->CanStart());
  EXPECT_EQ(attack->delay, B::kConditionDelay);
}

}  // namespace greenattacktest
