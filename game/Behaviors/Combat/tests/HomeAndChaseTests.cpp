// The behaviours that go for a target on characters in a world: going
// home, guarding the home, healing, resurrecting, walking to a body, the
// chases and the follows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/Behaviors/Combat/ChaseBehaviors.h"
#include "game/Behaviors/Combat/HomeBehaviors.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Skills/BehaviorSkills.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Items/Explosives.h"
#include "game/Settings/Maps/Sides.h"
#include "base/Object/EProperty.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace homechase {

using behaviorworld::BehaviorWorldFixture;

// Walks start at once and never end by themselves.
class StillStarters : public TMovementStarters {
 public:
  // Ids count up from 100 and both kinds of start share the counter, so a start never reports
  // failure and no two walks of a test get the same id.
  int32_t StartMoveAction(TCharacterE*, const TKZMoveSearchRecord&) override { return nextId++; }
  int32_t StartDirectMove(TCharacterE*, const TCDirectMoveDescription&) override { return nextId++; }
  int32_t nextId = 100;
};

// A character whose carried item is whatever a test puts into carried. With an explosive adopted
// there it is what the bomber behaviours look for; with the reference left empty it carries
// nothing.
class Carrier : public TCharacterE {
 public:
  TKZEntity* GetCarriedItem() override { return carried.As<TKZEntity>(); }
  TERef carried;
};

// One side holds three groups with the ids 101 to 103, and self belongs to the first. A character
// joined to group 0 is therefore a group mate, one joined to group 1 or 2 is a friend of another
// group, and one that is placed but never joined has no side and counts as hostile.
class GoesForTargets : public BehaviorWorldFixture {
 protected:
  // The order matters: the groups need the side to exist, and Join needs the groups to have their
  // ids, because it copies the id into the character.
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    side.Adopt(new TSideE);
    side.As<TSideE>()->id = 1;
    int32_t id = 100;
    for (TERef& g : groups) {
      g.Adopt(new TGroupE);
      g.As<TGroupE>()->id = ++id;
      g.As<TGroupE>()->Activate(nullptr);
      g.As<TGroupE>()->SetSide(side.As<TSideE>());
    }
    self = PlaceKind(&selfKind, 20, 20);
    Join(self, 0);
    // Walks started by self go to the stub from here on. The controller keeps a bare pointer to a
    // fixture member, so TearDown has to take it out again.
    self->GetMovementController()->starters = &starters;
  }
  // Takes the links apart before the base class destroys the world. Behaviours go first, while the
  // characters they were reset with still exist; then each character loses its effects, skills and
  // group.
  void TearDown() override {
    self->GetMovementController()->starters = nullptr;
    for (TERef& b : behaviors) b = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->effects.RemoveAllEffects();
      c->skillManager.list.SetCount(0);
      c->group.ReleaseRef();
    }
    for (TERef& g : groups) {
      // Characters and groups point at each other. The member list is emptied here and the
      // character's own reference was released above, so neither side keeps the other alive.
      g.As<TGroupE>()->members.members.SetCount(0);
      g.As<TGroupE>()->SetSide(nullptr);
    }
    BehaviorWorldFixture::TearDown();
  }
  // Sets both directions of the membership, the character's group and id and the group's member
  // list. Setting just one would leave the two disagreeing about who is a mate.
  void Join(TCharacterE* c, int32_t group) {
    c->group = groups[group];
    c->groupId = groups[group].As<TGroupE>()->id;
    groups[group].As<TGroupE>()->AddMember(c);
  }
  // Builds a behaviour the way its resource does, then ties it to that resource and to a
  // character, self unless another is given. The vector holds the reference; the returned pointer
  // is borrowed and survives growth of the vector, since it points at the object and not at the
  // slot.
  template <class B>
  B* Make(TCBehaviorResource* own, TCharacterE* on = nullptr) {
    behaviors.emplace_back();
    own->CreateBehavior(behaviors.back());
    auto* made = behaviors.back().As<B>();
    EXPECT_NE(made, nullptr);
    made->resource = own;
    made->Reset(on ? on : self);
    return made;
  }
  // Replaces what self perceives instead of adding to it, so each call describes the whole scene
  // that the next search sees.
  void Perceive(std::initializer_list<TCharacterE*> perceived) {
    self->interactionManager.partners.clear();
    for (TCharacterE* c : perceived) self->interactionManager.partners.push_back({TERef(c), 0});
  }
  // Returns null in two cases: when nothing was found, and when the target is a bare place such as
  // the home. Tests that must tell these apart call FindTarget themselves and look at the node or
  // at IsMoveTargetSet.
  TKZEntity* Found(TTargetB* behavior) {
    TMoveTarget found;
    behavior->FindTarget(&found);
    auto* entity = found.entity.As<TKZEntity>();
    ClearMoveTarget(&found);
    return entity;
  }
  static float Distance(TCharacterE* a, TCharacterE* b) {
    const TEVector3 p = a->GetWorldTransform().position, q = b->GetWorldTransform().position;
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
  }
  // A home on node (x, z).
  void SetHome(TCharacterE* c, int32_t x, int32_t z) {
    // The assertion leaves only this helper, not the calling test. On a bad node the test is
    // marked as failed but runs on without the home being set.
    TEVector3 p;
    ASSERT_GE(Nodes().GetNodePosition({x, z, locomotiontest::kTerrain}, &p), 0);
    SetMoveTargetPosition(p, TKZNode{x, z, locomotiontest::kTerrain}, &c->homeLocation);
  }
  // A skill of the class with the ranges, owned by the character.
  template <class S>
  S* GiveSkill(TCharacterE* c, float minimum, float maximum) {
    TERef made;
    made.Adopt(new S);
    auto* skill = made.As<S>();
    skill->minimumRange = minimum;
    skill->maximumRange = maximum;
    skill->SetOwner(c);
    c->skillManager.list.Add(made.Get());
    return skill;
  }

  // Tests change selfKind after SetUp has already placed self and expect the new ranges to count,
  // so these values are read through the kind at the time of the query.
  TCharacterR selfKind, otherKind;
  // Kinds of single tests: they outlive the world's characters.
  TCharacterR immuneKind, red, brown, guardKind;
  TERef side;
  TERef groups[3];
  TCharacterE* self = nullptr;
  StillStarters starters;
  std::vector<TERef> behaviors;
};

// ---------------------------------------------------------------------------
// Going home.

TEST_F(GoesForTargets, GoingHomeRisesWithTheDistanceAndFindsNothingAtHome) {
  // With no spread the effective range is exactly 25 m, which lets the cases below name fixed
  // priorities.
  TGoHomeBR own;
  own.maxRange = 25.0f;
  own.maxRangeSpread = 0.0f;
  own.stopRanges.SetAll(1.0f);
  auto* home = Make<TGoHomeB>(&own);
  ASSERT_EQ(home->effectiveMaxRange, 25.0f);
  SetHome(self, 2, 20);
  auto* marker = PlaceKind(&otherKind, 2, 20);  // stands on the home
  struct Case {
    int32_t x;
    int32_t priority;
    bool target;
  };
  // Nodes are half a metre apart: the home's node, 10 m and 30 m east of it,
  // and 1 m off.
  for (const Case& c : {Case{2, 16, false}, Case{22, 32, true}, Case{62, 80, true}, Case{4, 16, false},
                        Case{5, 32, true}}) {
    // Two nodes make a metre. Node 4 is 1 m from the home, exactly the stop range, and still
    // counts as home with priority 16; node 5 at 1.5 m gives 32 and a target. Node 22 at 10 m also
    // gives 32, while node 62 at 30 m lies beyond the 25 m range and gives 80.
    MoveTo(self, c.x, 20);
    home->UpdatePriority(0, 0);
    EXPECT_EQ(home->GetIdlePriority(), c.priority) << c.x << " at " << Distance(self, marker);
    EXPECT_EQ(home->GetRunningPriority(), c.priority) << c.x;
    TMoveTarget found;
    home->FindTarget(&found);
    EXPECT_EQ(IsMoveTargetSet(found), c.target) << c.x;
    if (c.target) {
      EXPECT_EQ(found.node.x, 2);
    }
    // A found target may carry an entity reference, so it is cleared before the next round
    // declares a new one.
    ClearMoveTarget(&found);
  }
  // The walk back starts and heads for the home.
  MoveTo(self, 22, 20);
  ASSERT_EQ(home->Start(self), 0);
  EXPECT_FLOAT_EQ(home->aimPosition.x, marker->GetWorldTransform().position.x);
  home->Stop();
}

// ---------------------------------------------------------------------------
// Guarding the home.

TEST_F(GoesForTargets, AGuardWalksBackOnlyBeyondItsHomeRadius) {
  // The home radius stays at its default of 5 m. Nobody is perceived, so the home itself is the
  // only thing the guard could walk to.
  TGuardBR own;
  own.maxRangeSpread = 0.0f;
  auto* guard = Make<TGuardB>(&own);
  SetHome(self, 20, 20);
  struct Case {
    int32_t x;
    bool walksBack;
  };
  // 3 m, 5 m, 5.5 m and 10 m from home.
  for (const Case& c : {Case{26, false}, Case{30, false}, Case{31, true}, Case{40, true}}) {
    // The limit is inclusive: node 30 is 10 nodes or exactly 5 m away and the guard stays, while
    // node 31 at 5.5 m sends it back.
    MoveTo(self, c.x, 20);
    TMoveTarget found;
    guard->FindTarget(&found);
    EXPECT_EQ(IsMoveTargetSet(found), c.walksBack) << c.x;
    EXPECT_EQ(found.entity.Get(), nullptr) << "the home's walk point";
    if (c.walksBack) {
      EXPECT_EQ(found.node.x, 20);
    }
    ClearMoveTarget(&found);
  }
  // A wider radius keeps it where it is.
  own.homeRadius = 30.0f;
  // The guard still stands on node 40, 10 m out. A null entity alone would also fit a walk home,
  // so the check after this one is what proves that there is no target at all.
  EXPECT_EQ(Found(guard), nullptr);
  TMoveTarget found;
  guard->FindTarget(&found);
  EXPECT_FALSE(IsMoveTargetSet(found));
}

TEST_F(GoesForTargets, AGuardScoresAroundTheHomeNotItself) {
  TGuardBR own;
  own.maxRange = 4.0f;
  own.maxRangeSpread = 0.0f;
  own.stopRanges.SetAll(0.0f);
  // The strike range enters twice: it widens the reach from 4 m to 5 m, and it is added once more
  // to the score.
  selfKind.strikeRange = 1.0f;
  selfKind.defaultWeaponRange = 0.0f;
  auto* guard = Make<TGuardB>(&own);
  SetHome(self, 20, 20);
  // This is 15 m from the home. The first enemy stands half a metre from the guard but 15.5 m from
  // the home, so its score of zero can only come from measuring at the home.
  MoveTo(self, 50, 20);
  auto* beside = PlaceKind(&otherKind, 51, 20);
  auto* nearHome = PlaceKind(&otherKind, 24, 20);
  // Reach 1 + 4 = 5: 25 + 1 - 4 for the one 2 m from home.
  EXPECT_EQ(guard->ScoreTarget(beside), 0.0f);
  EXPECT_FLOAT_EQ(guard->ScoreTarget(nearHome), 22.0f);
  Perceive({beside, nearHome});
  EXPECT_EQ(Found(guard), nearHome);
  Perceive({beside});
  TMoveTarget found;
  guard->FindTarget(&found);
  EXPECT_EQ(found.entity.Get(), nullptr) << "the enemy beside it is ignored; it walks home";
  EXPECT_EQ(found.node.x, 20);
  ClearMoveTarget(&found);
}

TEST_F(GoesForTargets, AHomeNeverSetIsThePositionAtTheFirstQuery) {
  // Nothing is perceived and the radius is the default 5 m, so the results depend on the stored
  // home alone.
  TGuardBR own;
  auto* guard = Make<TGuardB>(&own);
  MoveTo(self, 30, 30);
  // Any home set so far is dropped, so the search on the next line has to fill it in. It stores
  // node 30 and finds no target, because the guard is standing on its new home.
  ClearMoveTarget(&self->homeLocation);
  EXPECT_EQ(Found(guard), nullptr);
  ASSERT_TRUE(IsMoveTargetSet(self->homeLocation));
  EXPECT_EQ(self->homeLocation.node.x, 30);
  // Twelve nodes are 6 m, just outside the default radius. Had the second search moved the home
  // along with the guard, no walk would be reported.
  MoveTo(self, 42, 30);
  TMoveTarget found;
  guard->FindTarget(&found);
  EXPECT_EQ(found.node.x, 30) << "the first position stays the home";
  ClearMoveTarget(&found);
}

TEST_F(GoesForTargets, TheNonBomberGuardIgnoresACarrierOnItsHome) {
  TGuardNonBomberBR own;
  own.maxRangeSpread = 0.0f;
  auto* guard = Make<TGuardB>(&own);
  // Make was asked for the plain guard class, so this check shows that the resource really made
  // the derived behaviour.
  ASSERT_TRUE(guard->IsKindOf(TGuardNonBomberB::kClassId));
  SetHome(self, 20, 20);
  auto* carrier = PlaceKind<Carrier>(&otherKind, 21, 20);
  carrier->carried.Adopt(new TExplosiveIE);
  Perceive({carrier});
  EXPECT_EQ(Found(guard), nullptr);
  TGuardBR plain;
  plain.maxRangeSpread = 0.0f;
  // The same carrier in the same place is taken by the plain guard, which leaves the carried
  // explosive as the only reason for the refusal above.
  EXPECT_EQ(Found(Make<TGuardB>(&plain)), carrier);
}

// ---------------------------------------------------------------------------
// Healing, resurrecting and bodies.

TEST_F(GoesForTargets, AHealTargetNeedsRoomForAQuarterOfTheHealAndScoresByDamage) {
  GiveSkill<TCHealS>(self, 0.0f, 10.0f)->healAmount = 20;
  THealBR own;
  auto* heal = Make<THealB>(&own);
  ASSERT_NE(heal->skill.Get(), nullptr);
  auto* friendly = PlaceKind(&otherKind, 24, 20);
  Join(friendly, 1);
  friendly->lifeTracker.maximumLife = 100.0f;
  struct Case {
    float life;
    bool valid;
    float score;
  };
  // A quarter of the heal of 20 is 5, so that much life must be missing: at 96 only 4 is missing
  // and the target is refused, at 95 exactly 5 is missing and it passes. The score is maximum life
  // over current life, so 40 of 100 gives 2.5.
  for (const Case& c : {Case{100.0f, false, 0.0f}, Case{96.0f, false, 0.0f}, Case{95.0f, true, 100.0f / 95.0f},
                        Case{40.0f, true, 2.5f}}) {
    friendly->lifeTracker.life = c.life;
    EXPECT_EQ(heal->IsValidSkillTarget(friendly), c.valid) << c.life;
    EXPECT_FLOAT_EQ(heal->ScoreSkillTarget(friendly), c.score) << c.life;
  }
  // Out of the skill's range: no score.
  MoveTo(friendly, 45, 20);  // 12.5 m
  EXPECT_EQ(heal->ScoreSkillTarget(friendly), 0.0f);
  MoveTo(friendly, 24, 20);
  // Being healed, flagged 0x80, dead or hostile: never.
  TERef healing;
  healing.Adopt(new TCBeingHealedEffect);
  friendly->effects.effects.push_back(healing);
  EXPECT_FALSE(heal->IsValidSkillTarget(friendly));
  friendly->effects.RemoveAllEffects();
  friendly->stateFlags |= TCharacterE::kStateControlled;
  EXPECT_FALSE(heal->IsValidSkillTarget(friendly));
  friendly->stateFlags &= ~TCharacterE::kStateControlled;
  auto* loner = PlaceKind(&otherKind, 22, 20);  // no side: hostile
  loner->lifeTracker.maximumLife = 100.0f;
  loner->lifeTracker.life = 40.0f;
  EXPECT_FALSE(heal->IsValidSkillTarget(loner));
  // Life is still 40 from the last case. Passing again shows that the effect and the flag caused
  // the refusals above, and that both were fully undone.
  EXPECT_TRUE(heal->IsValidSkillTarget(friendly));
}

TEST_F(GoesForTargets, AHealerChoosesTheMostDamagedMemberOfItsGroup) {
  GiveSkill<TCHealS>(self, 0.0f, 20.0f)->healAmount = 20;
  THealBR own;
  auto* heal = Make<THealB>(&own);
  auto* light = PlaceKind(&otherKind, 22, 20);
  auto* heavy = PlaceKind(&otherKind, 24, 20);
  // Both join the healer's own group and Perceive is never called, so the candidates do not depend
  // on the list of perceived characters.
  for (TCharacterE* c : {light, heavy}) {
    Join(c, 0);
    c->lifeTracker.maximumLife = 100.0f;
  }
  light->lifeTracker.life = 70.0f;
  heavy->lifeTracker.life = 30.0f;
  // The healer is a member of the group too. At full life it has no room for a heal and cannot
  // compete; the others score about 1.43 for 70 life and 3.33 for 30.
  self->lifeTracker.maximumLife = 100.0f;
  self->lifeTracker.life = 100.0f;
  ASSERT_TRUE(heal->CanStart());
  EXPECT_EQ(heal->target.entity.Get(), heavy);
}

TEST_F(GoesForTargets, OnlyADeadFriendThatNobodyResurrectsIsABody) {
  GiveSkill<TCResurrectS>(self, 1.0f, 6.0f);  // 2 to 12 nodes
  TResurrectBR own;
  auto* resurrect = Make<TResurrectB>(&own);
  TTargetCorpseBR corpseOwn;
  auto* corpse = Make<TTargetCorpseB>(&corpseOwn);
  EXPECT_EQ(corpse->GetRunningPriority(), 72);
  auto* dead = PlaceKind(&otherKind, 25, 20);
  Join(dead, 0);
  auto* enemy = PlaceKind(&otherKind, 24, 20);  // no side: hostile
  for (TCharacterE* c : {dead, enemy}) c->lifeTracker.life = 0.0f;
  EXPECT_TRUE(resurrect->IsValidSkillTarget(dead));
  EXPECT_TRUE(corpse->IsValidTarget(dead));
  EXPECT_FALSE(resurrect->IsValidSkillTarget(enemy));
  EXPECT_FALSE(corpse->IsValidTarget(enemy));
  // The score is flat inside the range: 2.5 m here and 1 m below both give 100. Distance decides
  // only whether the body counts, not how much.
  EXPECT_EQ(resurrect->ScoreSkillTarget(dead), 100.0f);
  MoveTo(dead, 22, 20);  // 1 m: at the skill's least range
  EXPECT_EQ(resurrect->ScoreSkillTarget(dead), 100.0f);
  MoveTo(dead, 21, 20);  // closer: out
  EXPECT_EQ(resurrect->ScoreSkillTarget(dead), 0.0f);
  MoveTo(dead, 33, 20);  // 6.5 m: just beyond the skill's reach
  EXPECT_EQ(resurrect->ScoreSkillTarget(dead), 0.0f);
  MoveTo(dead, 25, 20);
  // A running resurrection holds the body: a second resurrector skips it
  // until the first stops.
  ASSERT_TRUE(resurrect->CanStart());
  ASSERT_EQ(resurrect->target.entity.Get(), dead);
  ASSERT_EQ(resurrect->Start(self), 0);
  // The count lives on the body and not on the behaviour, which is how other resurrectors and the
  // walk to a corpse learn that the body is taken.
  EXPECT_EQ(dead->resurrectorCount, 1);
  auto* other = PlaceKind(&selfKind, 21, 21);
  Join(other, 0);
  // The second resurrector is a group mate about 2 m from the body with a range of 0 to 10 m, so
  // neither side nor distance can explain its refusal.
  GiveSkill<TCResurrectS>(other, 0.0f, 10.0f);
  auto* second = Make<TResurrectB>(&own, other);
  EXPECT_FALSE(second->IsValidSkillTarget(dead));
  EXPECT_FALSE(corpse->IsValidTarget(dead));
  resurrect->Stop();
  EXPECT_EQ(dead->resurrectorCount, 0);
  // A repeated stop must not lower the count again. It would drop below zero, or release a body
  // that another resurrector holds.
  resurrect->Stop();
  EXPECT_EQ(dead->resurrectorCount, 0) << "given back once";
  EXPECT_TRUE(second->IsValidSkillTarget(dead));
  // Faded or flagged bodies are not bodies.
  dead->stateFlags |= TCharacterE::kStateDeathFade;
  EXPECT_FALSE(corpse->IsValidTarget(dead));
}

TEST_F(GoesForTargets, TheWalkToABodyHeadsForItsApproachNodes) {
  TTargetCorpseBR own;
  own.stopRanges.SetAll(0.5f);
  auto* corpse = Make<TTargetCorpseB>(&own);
  auto* dead = PlaceKind(&otherKind, 26, 20);
  // Group 1 is a different group on the same side, so bodies of friends outside the seeker's own
  // group count as well.
  Join(dead, 1);
  dead->lifeTracker.life = 0.0f;
  Perceive({dead});
  EXPECT_EQ(Found(corpse), dead);
  ASSERT_EQ(corpse->Start(self), 0);
  // Start hands the approach nodes to the movement controller's search, so an empty list here
  // would mean a walk with nowhere to go.
  EXPECT_GT(self->GetMovementController()->search.targets.GetCount(), 0);
  EXPECT_EQ(corpse->GetIdlePriority(), 72);
  corpse->Stop();
}

// ---------------------------------------------------------------------------
// Chases.

TEST_F(GoesForTargets, AChaseWithoutStopRangesStopsAtTheScaledStrikeReach) {
  selfKind.strikeRange = 1.5f;
  selfKind.defaultWeaponRange = 0.0f;
  // The strike reach grows with the character: 1.5 m times 2 gives the expected 3 m. The default
  // weapon range is zero so that it adds nothing.
  self->scale = 2.0f;
  auto* enemy = PlaceKind(&otherKind, 30, 20);
  TChaseBR chaseOwn;
  TChaseAllBR allOwn;
  TChaseBomberBR bomberOwn;
  TChaseUnLuredBR unluredOwn;
  for (TTargetBR* own : std::initializer_list<TTargetBR*>{&chaseOwn, &allOwn, &bomberOwn, &unluredOwn}) {
    auto* chase = Make<TTargetB>(own);
    // The ranges are changed after the behaviour was made, so GetStopRange has to read the
    // resource at each call. Zero selects the strike reach; the 2 m set afterwards is used as it
    // stands, without the scale.
    own->stopRanges.SetAll(0.0f);
    EXPECT_FLOAT_EQ(chase->GetStopRange(enemy), 3.0f) << own->GetDisplayName();
    own->stopRanges.SetAll(2.0f);
    EXPECT_FLOAT_EQ(chase->GetStopRange(enemy), 2.0f) << own->GetDisplayName();
  }
}

TEST_F(GoesForTargets, ChaseAllTakesAFriendOfAnotherGroupNeverItsOwn) {
  TChaseAllBR own;
  auto* chase = Make<TChaseAllB>(&own);
  auto* mate = PlaceKind(&otherKind, 22, 20);
  auto* friendly = PlaceKind(&otherKind, 23, 20);
  Join(mate, 0);
  Join(friendly, 1);
  EXPECT_FALSE(chase->IsValidTarget(mate));
  EXPECT_TRUE(chase->IsValidTarget(friendly));
  // A group is an entity but not one with a place in the world, so the type has to be checked
  // before anything is read from the target as a character.
  TERef group;
  group.Adopt(new TGroupE);
  EXPECT_FALSE(chase->IsValidTarget(group.As<TKZEntity>())) << "no local entity";
  EXPECT_FALSE(chase->IsValidTarget(nullptr));
  Perceive({mate, friendly});
  EXPECT_EQ(Found(chase), friendly);
  // The plain chase does not take friends.
  TChaseBR plain;
  EXPECT_FALSE(Make<TChaseB>(&plain)->IsValidTarget(friendly));
  // The seeker's own damage decides: a red minion's fire does not reach a
  // fire-immune friend unless immune targets count; a brown one's does.
  immuneKind.lifeValues.resists.values[kChannelFire] = 1.0f;
  red.minionColour = 2;
  brown.minionColour = 1;
  auto* immune = PlaceKind(&immuneKind, 24, 20);
  Join(immune, 1);
  own.attackImmuneTargets = 0;
  for (TCharacterR* colour : {&red, &brown}) {
    // Each minion joins group 0 and the immune character is in group 1, so the pair would pass as
    // friends of different groups. The minion's colour is all that differs between the two rounds.
    auto* minion = PlaceKind<TMinionE>(colour, 20, 22);
    Join(minion, 0);
    auto* seeker = Make<TChaseAllB>(&own, minion);
    EXPECT_EQ(seeker->IsValidTarget(immune), colour == &brown) << colour->minionColour;
  }
}

TEST_F(GoesForTargets, AnUnluredChaseResumesWhenTheLureEnds) {
  TChaseUnLuredBR own;
  auto* chase = Make<TChaseUnLuredB>(&own);
  auto* enemy = PlaceKind(&otherKind, 24, 20);
  Perceive({enemy});
  EXPECT_EQ(Found(chase), enemy);
  TERef lure;
  lure.Adopt(new TCLuredEffect);
  // The effect is put straight into the list. The chase looks for it at each search and keeps no
  // memory of it, so removing the effect is enough to bring the target back.
  enemy->effects.effects.push_back(lure);
  EXPECT_EQ(Found(chase), nullptr);
  enemy->effects.RemoveAllEffects();
  EXPECT_EQ(Found(chase), enemy);
  enemy->lifeTracker.life = 0.0f;
  EXPECT_FALSE(chase->IsValidTarget(enemy));
}

TEST_F(GoesForTargets, ABomberChaseLeavesATemporaryHomeAndAFailedStartRestoresAvoidance) {
  TChaseBomberBR own;
  // The delay is given in whole seconds and the effect keeps microseconds, hence the 4000000
  // expected below.
  own.goHomeDelay = 4;
  auto* chase = Make<TChaseBomberB>(&own);
  EXPECT_EQ(chase->GetRunningPriority(), 72);
  self->stateFlags |= TCharacterE::kStateAvoidHazards;
  // Nothing to chase: refused, avoidance back.
  EXPECT_EQ(chase->Start(self), -1);
  // Start turns avoidance off for the chase. When it fails, no Stop will follow to turn it on
  // again, so Start has to undo the change itself.
  EXPECT_NE(self->stateFlags & TCharacterE::kStateAvoidHazards, 0u);
  auto* bomber = PlaceKind<Carrier>(&otherKind, 28, 20);
  bomber->carried.Adopt(new TExplosiveIE);
  // This one is nearer, 2 m against 4 m, and is passed over because it carries nothing.
  auto* plain = PlaceKind(&otherKind, 24, 20);
  Perceive({plain, bomber});
  ASSERT_EQ(chase->Start(self), 0);
  EXPECT_EQ(chase->currentTarget.entity.Get(), bomber);
  EXPECT_EQ(self->stateFlags & TCharacterE::kStateAvoidHazards, 0u) << "off while chasing";
  // Stop does two jobs: it turns avoidance back on, and it leaves a temporary home where the
  // chased bomber stood, which is node 28.
  chase->Stop();
  EXPECT_NE(self->stateFlags & TCharacterE::kStateAvoidHazards, 0u);
  auto* home = static_cast<TCTempHomeEffect*>(self->effects.FindExact(TCTempHomeEffect::kClassId));
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->temporaryHome.node.x, 28);
  EXPECT_EQ(home->temporaryHome.entity.Get(), nullptr) << "the place, not the bomber";
  EXPECT_EQ(home->returnDelay, 4000000);
  EXPECT_EQ(self->homeLocation.node.x, 28) << "the temporary home stands in";
}

TEST_F(GoesForTargets, FollowingThePlayersCharactersTakesSixteenOrEighteen) {
  TFollowVorthaneBR own;
  own.stopRanges.SetAll(3.0f);
  auto* follow = Make<TFollowVorthaneB>(&own);
  auto* nearOne = PlaceKind(&otherKind, 22, 20);
  auto* farOne = PlaceKind(&otherKind, 30, 20);
  auto* npc = PlaceKind(&otherKind, 21, 20);
  // The controlled flag is what marks a player's character here. With a stop range of 3 m, the
  // first at 1 m is within it and the second at 5 m is beyond.
  for (TCharacterE* c : {nearOne, farOne}) c->stateFlags |= TCharacterE::kStateControlled;
  struct Case {
    std::vector<TCharacterE*> perceived;
    int32_t before, after;
  };
  const Case cases[] = {
      {{}, 16, 16},                      // none perceived: unchanged
      {{npc}, 16, 16},                   // no player character: unchanged
      {{farOne}, 16, 18},                // all beyond: 18
      {{farOne, nearOne}, 16, 16},       // one within: 16
      {{nearOne, farOne}, 16, 16},       // the scan stops at the one within
      {{nearOne}, 18, 18},               // 18 stays until the stop
  };
  for (const Case& c : cases) {
    self->interactionManager.partners.clear();
    for (TCharacterE* p : c.perceived) self->interactionManager.partners.push_back({TERef(p), 0});
    // The idle priority is state kept between updates, so each case sets its starting value. An
    // update can raise it from 16 to 18 but does not lower it again, as the last case shows.
    follow->followPriority = c.before;
    follow->UpdatePriority(0, 0);
    EXPECT_EQ(follow->GetIdlePriority(), c.after) << c.perceived.size() << " from " << c.before;
    EXPECT_EQ(follow->GetRunningPriority(), 18);
  }
  // The last case left the priority at 18, so the 16 that follows comes from Stop.
  follow->Stop();
  EXPECT_EQ(follow->GetIdlePriority(), 16);
}

TEST_F(GoesForTargets, TheFollowsWalkToTheNodesAroundTheirTarget) {
  TFollowEnemyBR own;
  own.stopRanges.SetAll(0.0f);
  auto* follow = Make<TFollowEnemyB>(&own);
  auto* enemy = PlaceKind(&otherKind, 30, 30);
  Perceive({enemy});
  ASSERT_EQ(follow->Start(self), 0);
  const TKZMoveTargetList& targets = self->GetMovementController()->search.targets;
  ASSERT_GT(targets.GetCount(), 1);
  // Every node within 5 m of the target, none farther.
  const TEVector3 centre = enemy->GetWorldTransform().position;
  for (int32_t i = 0; i < targets.GetCount(); ++i) {
    const TKZMoveTargetPoint& p = targets.points[i];
    // Only the ground distance counts, height is left out, and the extra centimetre absorbs float
    // rounding for nodes right on the 5 m circle.
    EXPECT_LE(std::hypot(p.x - centre.x, p.z - centre.z), 5.01f) << i;
  }
  follow->Stop();
  // The lurer's follow goes only for the lure's source, and turns the
  // avoidance back on at the stop.
  TFollowLurerBR lurerOwn;
  auto* lurer = Make<TFollowLurerB>(&lurerOwn);
  EXPECT_EQ(lurer->GetIdlePriority(), 87);
  EXPECT_FALSE(lurer->IsValidTarget(enemy));
  TERef lure;
  lure.Adopt(new TCLuredEffect);
  lure.As<TCLuredEffect>()->source = enemy;
  self->effects.effects.push_back(lure);
  EXPECT_TRUE(lurer->IsValidTarget(enemy));
  TFollowCorrupterBR corrupterOwn;
  auto* corrupter = Make<TFollowCorrupterB>(&corrupterOwn);
  // The lure that makes this enemy valid for the lurer's follow means nothing to the corrupter's
  // follow.
  EXPECT_FALSE(corrupter->IsValidTarget(enemy));
  // This follow was never started, so the flag is cleared by hand. Finding it set afterwards can
  // then only be the work of Stop.
  self->stateFlags &= ~TCharacterE::kStateAvoidHazards;
  lurer->Stop();
  EXPECT_NE(self->stateFlags & TCharacterE::kStateAvoidHazards, 0u);
}

}  // namespace homechase

namespace homechase {

// The character's own step picks the guard from its kind's default mode and
// walks it home.
TEST_F(GoesForTargets, TheCharactersStepRunsTheGuardFromItsDefaultMode) {
  // A mode does not hold the behaviour itself. Its item names the resource by id, so the
  // resource's id and the item's behaviorId must both be 1 for the step to find the guard.
  TERef own, mode, item;
  own.Adopt(new TGuardBR);
  mode.Adopt(new TCBehaviorMode);
  item.Adopt(new TCBehaviorModeItem);
  own.As<TGuardBR>()->id = 1;
  item.As<TCBehaviorModeItem>()->behaviorId = 1;
  mode.As<TCBehaviorMode>()->items.Add(item.Get());
  mode.As<TCBehaviorMode>()->name = "DEFAULT";
  mode.As<TCBehaviorMode>()->isDefault = 1;
  guardKind.behaviorResources.resources.Add(own.Get());
  guardKind.behaviorResources.modes.Add(mode.Get());
  auto* guard = PlaceKind(&guardKind, 20, 20);
  // This guard has its own movement controller and needs the stub as well. TearDown unhooks only
  // self's, so the test removes this one at its end.
  guard->GetMovementController()->starters = &starters;
  SetHome(guard, 20, 20);
  MoveTo(guard, 40, 20);
  // Runs after the home and the position are set, and builds the behaviours from the kind's
  // resources; the assertion below checks that the guard is among them.
  guard->ResetBehaviors();
  ASSERT_NE(guard->behaviorManager.FindLastBehavior(TGuardB::kClassId), nullptr);
  int64_t now = 0;
  // Four steps of 33333 microseconds, about a thirtieth of a second each, give the manager time to
  // choose the guard. It stands 10 m from home, twice the default radius, so it has a reason to
  // walk.
  for (int32_t step = 0; step < 4; ++step) {
    now += 33333;
    guard->behaviorManager.Update(now, 33333);
  }
  EXPECT_EQ(guard->GetBehaviorClassId(), static_cast<int32_t>(TGuardB::kClassId));
  EXPECT_FALSE(guard->IsMovementIdle()) << "walking home";
  guard->behaviorManager.Clear();
  guard->GetMovementController()->starters = nullptr;
}

// Every resource class of the table makes its behaviour class.
TEST_F(GoesForTargets, EachResourceMakesItsBehaviour) {
  struct Row {
    uint32_t resource, behavior;
    const char* name;
  };
  // In each row the resource's class id is the behaviour's id plus one, for example 0x464092 and
  // 0x464091, which helps to spot a mistyped entry.
  const Row rows[] = {
      {0x464092, 0x464091, "Go Home"},         {0x46403f, 0x46403e, "Heal"},
      {0x464057, 0x464056, "Resurrect"},       {0x464081, 0x464080, "Target Corpse"},
      {0x464901, 0x464900, "Guard Home"},      {0x46490f, 0x46490e, "Guard Home (Ignore Bombers)"},
      {0x46403d, 0x46403c, "Chase Enemy"},     {0x464086, 0x464085, "Chase All"},
      {0x4640ca, 0x4640c9, "Chase Bomber"},    {0x4640d7, 0x4640d6, "Chase UnLured"},
      {0x464090, 0x46408f, "Follow Vorthane"}, {0x4640aa, 0x4640a9, "Follow Lurer"},
      {0x46410a, 0x464109, "Follow Enemy"},    {0x4640c0, 0x4640bf, "Follow Corrupter"},
      {0x464055, 0x464054, "Bolt"},            {0x4640a8, 0x4640a7, "Lure"},
      {0x4640be, 0x4640bd, "Corrupt"},         {0x464088, 0x464087, "MultiBolt"},
      {0x464075, 0x464074, "MultiBolt (Twin)"},  {0x46406a, 0x464069, "Old Charge (Obsolete)"},
      {0x464059, 0x464058, "Attach"},
  };
  for (const Row& row : rows) {
    TERef own;
    ASSERT_EQ(CreateObjectByClassId(row.resource, own), S_OK) << std::hex << row.resource;
    auto* resource = own.As<TCBehaviorResource>();
    EXPECT_STREQ(resource->GetDisplayName(), row.name);
    TERef made;
    resource->CreateBehavior(made);
    ASSERT_TRUE(made) << row.name;
    EXPECT_EQ(made->GetClassId(), row.behavior) << row.name;
  }
}

// The stored forms: the guard's home radius and the bomber chase's delay
// are field 40 after the target resource's fields.
TEST(GoesForTargetsResources, TheStoredFieldsReadTheirBytesAndAbsentOnesTheirDefaults) {
  // This test runs without the world fixture, so it registers the class table itself.
  RegisterBehaviorClassTable(nullptr);
  using testsupport::ArchiveChunk;
  TGuardBR guard;
  ASSERT_TRUE(testsupport::ReadArchive(
      guard, ArchiveChunk().Chunk(16, ArchiveChunk()).Float(30, 9.0f).Float(40, 7.5f).Bytes()));
  // Field 40 means something different in each class: a float radius for the guard, a whole number
  // of seconds for the bomber chase. Field 30 belongs to the shared target part, so reading it as
  // well shows that both layers are stored together.
  EXPECT_EQ(guard.homeRadius, 7.5f);
  EXPECT_EQ(guard.maxRange, 9.0f);
  TGuardBR bare;
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(bare.homeRadius, 5.0f);
  TChaseBomberBR bomber;
  ASSERT_TRUE(testsupport::ReadArchive(bomber, ArchiveChunk().Chunk(16, ArchiveChunk()).Int(40, 12).Bytes()));
  EXPECT_EQ(bomber.goHomeDelay, 12);
  // Written and read back; the editor names.
  bomber.goHomeDelay = -3;
  TChaseBomberBR back;
  // The negative delay checks that the sign survives writing and reading.
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(bomber)));
  EXPECT_EQ(back.goHomeDelay, -3);
  ASSERT_TRUE(SetObjectProperty(&back, "GoHomeDelay (s)", 6));
  EXPECT_EQ(back.goHomeDelay, 6);
  // Properties travel as plain words, so a float goes in through its conversion while the whole
  // number above is passed as it is.
  ASSERT_TRUE(SetObjectProperty(&guard, "HomeRadius (m)", PropertyWordFromFloat(2.0f)));
  EXPECT_EQ(guard.homeRadius, 2.0f);
}

}  // namespace homechase

namespace homechase {

// A map restart deactivates the chaser: the bomber chase it runs stops, and
// neither a new temporary home nor one placed before survives into the
// next map.
TEST_F(GoesForTargets, ARestartDropsTheOldMapsTemporaryHome) {
  TChaseBomberBR own;
  auto* bomber = PlaceKind<Carrier>(&otherKind, 28, 20);
  bomber->carried.Adopt(new TExplosiveIE);
  Perceive({bomber});
  // The behaviour is built by hand and kept in a local reference, because the manager's running
  // slot needs the reference itself and not the bare pointer that Make returns.
  TERef made;
  own.CreateBehavior(made);
  made.As<TChaseBomberB>()->resource = &own;
  made.As<TChaseBomberB>()->Reset(self);
  // A temporary home from an earlier chase.
  TCTempHomeSetup setup;
  SetMoveTargetPosition({1.0f, 0.0f, 1.0f}, TKZNode{2, 2, locomotiontest::kTerrain}, &setup.home);
  TERef earlier;
  earlier.Adopt(new TCTempHomeEffect);
  earlier.As<TCTempHomeEffect>()->SetupHome(setup);
  // AddEffect, unlike a push into the list, lets the effect take hold: self's home becomes node 2.
  // Clearing the setup afterwards does not disturb it, as the assertion below shows.
  self->effects.AddEffect(earlier.As<TCTempHomeEffect>());
  ClearMoveTarget(&setup.home);
  ASSERT_EQ(self->homeLocation.node.x, 2);
  ASSERT_EQ(made.As<TChaseBomberB>()->Start(self), 0);
  // Placing the chase in the running slot makes it what Deactivate has to stop.
  self->behaviorManager.running = made;
  // Stopping a bomber chase normally leaves a new temporary home at the target, so dropping the
  // old effect is not enough: the result must hold after the chase has stopped as well.
  self->Deactivate();
  EXPECT_EQ(self->behaviorManager.GetRunning(), nullptr);
  EXPECT_EQ(self->effects.FindExact(TCTempHomeEffect::kClassId), nullptr);
  // The home has to be unset and not merely changed, because an unset home is taken from the
  // character's position at the next query.
  EXPECT_FALSE(IsMoveTargetSet(self->homeLocation));
}

}  // namespace homechase
