// Formation members on walkable ground, driven by a test formation: the
// slot and its re-assignment, the action choice by morale and shield, the
// walk to the slot and the fight from it, the lock-step march and its walk
// cycle, the panic, the shared bolt target and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "game/Behaviors/FormationBehavior.h"
#include "game/Behaviors/KnockBackBehavior.h"
#include "game/Behaviors/tests/BehaviorWorldFixture.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/tests/PropertyHelpers.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Settings/Maps/Sides.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace formationtest {

using behaviorworld::BehaviorWorldFixture;
using locomotiontest::kTerrain;

// A formation whose every answer the test sets; slot i lies on node
// (slotX + 2 i, slotZ) facing `facing`.
class TestFormation : public TTroopFormation {
 public:
  TGroupE* GetMemberGroup() override { return group; }
  TEVector3 GetPosition() override { return centre; }
  int32_t GetMoraleState() override { return morale; }
  int32_t GetRevision() override { return revision; }
  bool HasFamilyChanged() override { return familyChanged; }
  bool IsMarching() override { return marching; }
  // The answer ignores which member asks. In these tests stance 1 selects the shield-up actions
  // and stance 2 turns the walk to the slot into a charge.
  int32_t GetMemberShieldMode(TCharacterE* member) override {
    (void)member;
    return stance;
  }
  int32_t GetMemberIndex(TCharacterE* member) override {
    // The loop condition tests the group, so a formation without one answers -1, just as it does
    // for a character that is not in the group. The index found here also decides which slot a
    // member gets.
    for (int32_t i = 0; group && i < group->GetMemberCount(); ++i)
      if (group->GetMember(i) == member) return i;
    return -1;
  }
  int32_t ComputeSlotPlacement(int32_t index, TFormationSlotPlacement* out, bool useCurrent) override {
    // Counted before the refusal check, so a refused request counts too. Tests compare this
    // counter before and after a step to tell whether a slot was asked for at all.
    ++placements;
    lastUseCurrent = useCurrent;
    if (refuse || index < 0 || !nodes) return -1;
    // With slotX at 10, member 0 gets node x 10 and member 1 gets 10 + 2 * 1 = 12. This is why
    // second members often join at (12, 10): they already stand on their slot. Callers may use
    // `out` only when the answer is 0.
    out->node = {slotX + 2 * index, slotZ, kTerrain};
    if (nodes->GetNodePosition(out->node, &out->position) < 0) return -1;
    const TEVector3 up = {0.0f, 1.0f, 0.0f};
    QuaternionFromForwardUp(&up, facing, &out->rotation);
    return 0;
  }
  TFormationMoveParams GetMoveParams(TCharacterE*) override { return params; }
  float GetAttackRange() override { return attackRange; }
  float GetResourceAttackRange() override { return resourceAttackRange; }
  float GetChargeKnockbackThreshold() override { return 1.0f; }
  float GetChargeTumbleThreshold() override { return 3.0f; }
  float GetChargeCollisionWindow() override { return window; }
  float GetDistanceTravelled() override { return travelled; }
  void AddEngagedMember() override { ++engaged; }
  void RemoveEngagedMember() override {
    // The count stops at zero, so one release too many goes unnoticed while nobody else is
    // engaged. A test for double releases therefore needs another member's engagement in the
    // count.
    if (engaged > 0) --engaged;
  }
  int32_t GetEngagedCount() override { return engaged; }

  // The link runs both ways: the formation names its group here, and the group names the formation
  // through SetTroopFormation. SetUp sets both, and a test can cut either one alone to see how a
  // behaviour copes.
  TGroupE* group = nullptr;
  const TKZNodeManager* nodes = nullptr;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  int32_t morale = 0;
  int32_t revision = 0;
  bool familyChanged = false;
  bool marching = false;
  int32_t stance = 0;
  int32_t slotX = 10;
  int32_t slotZ = 10;
  TEVector3 facing = {0.0f, 0.0f, 1.0f};
  bool refuse = false;
  // Grows with each placement request, granted or not; nothing resets it within a test, so compare
  // differences, not absolute values.
  int32_t placements = 0;
  bool lastUseCurrent = false;
  TFormationMoveParams params{2.0f, 1.5f, -1.0f};
  // Two separate ranges: the target search narrows when resourceAttackRange alone is lowered. A
  // test that wants an enemy out of reach altogether lowers both.
  float attackRange = 2.0f;
  float resourceAttackRange = 2.0f;
  // Zero means the charge window is closed, so a first contact is an ordinary strike unless a test
  // opens it.
  float window = 0.0f;
  float travelled = 0.0f;
  int32_t engaged = 0;
};

// Counts its pose updates.
class Member : public TCharacterE {
 public:
  // The base method is not called, so no real pose work happens; the counter shows how often a
  // behaviour asked for a new pose.
  void UpdatePose(bool force) override {
    (void)force;
    ++poses;
  }
  int32_t poses = 0;
};

// Counts the stop requests it hears.
class CountingMove : public TFormationMoveB {
 public:
  void RequestStop(TCBehavior* next) override {
    // Counts first and then forwards to the real method, so the behaviour still stops and a test
    // can check both the number of requests and their effect.
    ++stops;
    TFormationMoveB::RequestStop(next);
  }
  int32_t stops = 0;
};

// Three groups stand ready: group 0 belongs to side 1 and is driven by the test formation, group 1
// belongs to the hostile side 2, and group 2 to the friendly side 3. Characters made with Join get
// their group link and membership undone in TearDown; a character built by hand must be undone by
// its test.
class Formations : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    // Run and walk speeds differ clearly from each other and from the formation speeds used below,
    // so an expected speed shows which source it came from.
    memberKind.runSpeed = 6.0f;
    memberKind.walkSpeed = 2.5f;
    for (int32_t i = 0; i < 3; ++i) {
      sides[i].Adopt(new TSideE);
      sides[i].As<TSideE>()->id = i + 1;
      groups[i].Adopt(new TGroupE);
      groups[i].As<TGroupE>()->id = 900 + i;
      groups[i].As<TGroupE>()->Activate(nullptr);
    }
    // Side 3 is friendly to side 1; side 2 is unlisted and so hostile.
    sides[0].As<TSideE>()->relations.AddRelation(3, 1);
    groups[0].As<TGroupE>()->SetSide(sides[0].As<TSideE>());
    groups[1].As<TGroupE>()->SetSide(sides[1].As<TSideE>());
    groups[2].As<TGroupE>()->SetSide(sides[2].As<TSideE>());
    formation.group = groups[0].As<TGroupE>();
    formation.nodes = &Nodes();
    groups[0].As<TGroupE>()->SetTroopFormation(&formation);
  }
  void TearDown() override {
    // The behaviours go first, while the characters they were bound to still exist.
    for (TERef& b : behaviors) b = nullptr;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->group.ReleaseRef();
      c->actionControl.Reset();
      // The action set can point into a resource that was a local of the test body. Such locals
      // are already destroyed when TearDown runs, so the pointer has to be cleared before the base
      // fixture takes the characters down.
      c->panicActions = nullptr;
      c->skillManager.list.SetCount(0);
    }
    for (TERef& g : groups) {
      // The formation is a plain member of this fixture and not reference counted here, so the
      // groups must let go of it before the fixture is destroyed.
      g.As<TGroupE>()->SetTroopFormation(nullptr);
      g.As<TGroupE>()->members.members.SetCount(0);
      g.As<TGroupE>()->SetSide(nullptr);
    }
    BehaviorWorldFixture::TearDown();
  }
  template <class T = Member>
  T* Join(int32_t x, int32_t z, int32_t group = 0, TCharacterR* kind = nullptr) {
    // Without a kind of its own the character uses memberKind. The join order matters in group 0,
    // because the member index taken from the group picks the slot.
    T* c = PlaceKind<T>(kind ? kind : &memberKind, x, z);
    c->group = groups[group];
    groups[group].As<TGroupE>()->AddMember(c);
    return c;
  }
  template <class T>
  T* Make(TCharacterE* c, TCBehaviorResource* own = nullptr) {
    // The vector owns the behaviour and the caller gets a plain pointer. Growing the vector moves
    // the references but not the objects, so pointers from earlier calls stay valid until
    // TearDown.
    behaviors.emplace_back();
    behaviors.back().Adopt(new T);
    T* made = behaviors.back().As<T>();
    // The resource is set before Reset binds the character, so Reset can already read it. The
    // behaviour is neither started nor handed to the character's manager; tests drive its steps by
    // hand.
    made->resource = own;
    made->Reset(c);
    return made;
  }
  TEVector3 NodeAt(int32_t x, int32_t z) {
    TEVector3 p;
    EXPECT_GE(Nodes().GetNodePosition({x, z, kTerrain}, &p), 0);
    return p;
  }
  static TCharacterE* TargetOf(const TMoveTarget& t) { return t.entity.As<TCharacterE>(); }

  TCharacterR memberKind, otherKind;
  TERef sides[3];
  TERef groups[3];
  TestFormation formation;
  std::vector<TERef> behaviors;
};

// ---------------------------------------------------------------------------
// The base.

TEST_F(Formations, TheActionsFollowMoraleAndStanceAndARepeatedChoiceLeavesThePose) {
  // The resource lives in the test body, and the expected values are the addresses of its three
  // selections, so the checks compare identity and not content.
  TFormationMoveBR own;
  Member* m = Join(10, 10);
  struct Case {
    int32_t morale, stance;
    const TCActionSelection* expected;
  } cases[] = {
      {0, 1, &own.shieldUpActions}, {0, 2, &own.actions}, {0, 0, &own.actions},
      {1, 1, &own.lowMoraleActions}, {2, 1, &own.actions}, {7, 0, nullptr},
  };
  // Morale is decided before stance: with the shield up, morale 0 gives the shield-up set, but
  // morale 1 gives the low-morale set and morale 2 the plain one. An unknown state such as 7 gives
  // no set.
  for (const Case& c : cases) {
    formation.morale = c.morale;
    formation.stance = c.stance;
    auto* b = Make<TFormationMoveB>(m, &own);
    b->Start(m);
    EXPECT_EQ(b->currentActions, c.expected) << c.morale << " " << c.stance;
    EXPECT_EQ(m->panicActions, c.expected) << "set on the character";
    b->Stop();
  }
  // Without a resource: none in every mode, the character's own set plays.
  auto* bare = Make<TFormationMoveB>(m);
  for (int32_t morale = 0; morale < 3; ++morale) {
    formation.morale = morale;
    bare->Start(m);
    EXPECT_EQ(bare->currentActions, nullptr);
    bare->Stop();
  }
  // The same choice again: no pose update.
  formation.morale = 0;
  formation.stance = 0;
  auto* b = Make<TFormationMoveB>(m, &own);
  b->Start(m);
  const int32_t poses = m->poses;
  formation.morale = 2;  // "Actions" again
  // Morale goes from 0 to 2 with the shield down, which picks the same plain set again. The
  // selection pointer does not change, so the pose counter must stand still; the following change
  // to morale 1 does switch sets and costs exactly one update.
  b->Update(0, 33333);
  EXPECT_EQ(m->poses, poses);
  formation.morale = 1;
  b->Update(0, 33333);
  EXPECT_EQ(m->poses, poses + 1);
  EXPECT_EQ(m->panicActions, &own.lowMoraleActions);
  // Its stop hands its selection back, but not one that replaced it.
  b->Stop();
  EXPECT_EQ(m->panicActions, nullptr);
  b->Start(m);
  TCActionSelection other;
  // Another owner has put its own set on the character. Stop must compare before clearing, or it
  // would wipe a selection that is not its own.
  m->panicActions = &other;
  b->Stop();
  EXPECT_EQ(m->panicActions, &other);
  m->panicActions = nullptr;
}

TEST_F(Formations, LayoutChangesArePickedUpOnTheTimerUnlessTheRelayoutFlagIsRaised) {
  Member* m = Join(10, 10);
  auto* b = Make<TFormationLockMoveB>(m);  // tracks slots, walks nowhere
  b->Start(m);
  // The baseline is taken after Start, so whatever slot requests Start makes do not count in the
  // differences below.
  const int32_t afterStart = formation.placements;
  EXPECT_EQ(b->layoutVersion, 0);
  formation.revision = 1;
  // Time steps are in microseconds and the layout timer runs for 120000. Two steps of 50000 make
  // 100000, which is too early; the 20000 that follow reach the limit exactly and trigger one
  // re-assignment to the newest revision.
  b->Update(0, 50000);
  formation.revision = 2;
  b->Update(0, 50000);
  EXPECT_EQ(formation.placements, afterStart) << "0.1 s of 0.12 s";
  b->Update(0, 20000);
  EXPECT_EQ(formation.placements, afterStart + 1) << "two changes, one re-assignment";
  EXPECT_EQ(b->layoutVersion, 2);
  formation.revision = 3;
  formation.familyChanged = true;
  // One millisecond is far below the timer, so a re-assignment here can come from the raised flag
  // alone.
  b->Update(0, 1000);
  EXPECT_EQ(formation.placements, afterStart + 2) << "the flag re-assigns in the same tick";
}

TEST_F(Formations, ARefusedSlotKeepsTheSlotTheFlagAndTheEngagement) {
  Member* m = Join(10, 10);
  auto* b = Make<TFormationMoveB>(m);
  b->Start(m);
  const TFormationSlotPlacement before = b->slot;
  ASSERT_EQ(before.node.x, 10);
  // Set by hand, as is the engagement below, so that the refused request has real state it could
  // wrongly clear.
  m->inFormationSlot = 1;
  b->MarkEngaged();
  ASSERT_EQ(formation.engaged, 1);
  formation.refuse = true;
  // A granted request would now give node x 20, so a slot still at x 10 shows that nothing was
  // taken over from the failed one.
  formation.slotX = 20;
  EXPECT_LT(b->AssignSlot(), 0);
  EXPECT_EQ(b->slot.node.x, before.node.x);
  EXPECT_EQ(b->slot.position.x, before.position.x);
  EXPECT_EQ(m->inFormationSlot, 1);
  EXPECT_EQ(formation.engaged, 1);
  EXPECT_NE(m->stateFlags & TCharacterE::kStateFormationEngaged, 0u);
}

TEST_F(Formations, AFormationWithoutItsGroupPlacesNobody) {
  Member* m = Join(10, 10);
  auto* b = Make<TFormationLockMoveB>(m);
  // The group still names the formation, but the formation has no group. AssignSlot has to fail
  // before it asks for a placement, hence the unchanged counter, and the next update ends the
  // behaviour.
  formation.group = nullptr;
  const int32_t before = formation.placements;
  EXPECT_LT(b->AssignSlot(), 0);
  EXPECT_EQ(formation.placements, before);
  b->Update(0, 33333);
  EXPECT_TRUE(b->HasStopped());
}

TEST_F(Formations, LosingTheFormationInsideAStepStopsTheBehaviourOnce) {
  Member* m = Join(10, 10);
  auto* b = Make<CountingMove>(m);
  b->Start(m);
  // The formation disappears between Start and Update, so the update has to notice the loss
  // itself. It may pass several checks that find no formation, yet the stop must be requested
  // once.
  groups[0].As<TGroupE>()->SetTroopFormation(nullptr);
  b->Update(0, 33333);
  EXPECT_EQ(b->stops, 1);
  EXPECT_TRUE(b->HasStopped());
  EXPECT_FALSE(b->IsApplicable());
}

TEST_F(Formations, ARestartedMapsFirstUpdateAssignsTheSlotAndForgetsTheSharedTarget) {
  Member* m = Join(10, 10);
  auto* b = Make<TFormationLockMoveB>(m);
  b->Start(m);
  // The 200000 step is longer than the 120000 timer, so the slot is brought to revision 5 here.
  // Keeping that number for the second run is the point: comparing revisions alone would then see
  // no change.
  formation.revision = 5;
  b->Update(0, 200000);
  ASSERT_EQ(b->layoutVersion, 5);
  Member* enemy = Join(30, 30, 1);
  TMoveTarget shared;
  SetMoveTargetEntity(enemy, &shared);
  formation.ShareSkillTarget(shared, 9000000);
  // Only the local copy is cleared; the formation keeps its own shared target, which the
  // deactivation below has to drop.
  ClearMoveTarget(&shared);
  // The next run: the group leaves the map, a new formation with the same
  // revision binds it again, the character is bound anew.
  groups[0].As<TGroupE>()->Deactivate();
  EXPECT_FALSE(formation.GetSharedSkillTarget(0, &shared)) << "no target of the old world";
  EXPECT_EQ(groups[0].As<TGroupE>()->GetTroopFormation(), nullptr);
  groups[0].As<TGroupE>()->Activate(nullptr);
  // The member is added again only if deactivating the group removed it, so it is not listed twice
  // and its index, and with it its slot, stays the same.
  if (formation.GetMemberIndex(m) < 0) groups[0].As<TGroupE>()->AddMember(m);
  groups[0].As<TGroupE>()->SetTroopFormation(&formation);
  formation.slotX = 14;
  b->Reset(m);
  // Layer -1 marks a slot that has not been assigned. Reset must leave this mark, because the
  // revision is unchanged and 33333 microseconds do not reach the layout timer; nothing else would
  // make the first update ask for a slot.
  EXPECT_EQ(b->slot.node.layer, -1);
  const int32_t before = formation.placements;
  b->Update(0, 33333);
  EXPECT_EQ(formation.placements, before + 1) << "assigned at the first update";
  EXPECT_EQ(b->slot.node.x, 14);
}

TEST_F(Formations, TheFormationCountsMembersInPlaceThroughTheServicesAndGivesItsBehavioursOnce) {
  Member* m = Join(10, 10);
  TCBehaviorManager& manager = m->behaviorManager;
  // The character may already have candidates of its own, so the new ones are looked up relative
  // to this count.
  const int32_t had = manager.alwaysCandidates.GetCount();
  GiveFormationBehaviors(m);
  // The second call must find the behaviours already there; otherwise the count would rise by
  // eight instead of four.
  GiveFormationBehaviors(m);
  ASSERT_EQ(manager.alwaysCandidates.GetCount(), had + 4);
  // The order matters to the lines below: the move behaviour comes first, then attack, lock-step
  // and panic.
  const uint32_t ids[] = {0x46bc28, 0x46bc29, 0x46bc2f, 0x46bc31};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(manager.alwaysCandidates.GetItem(had + i)->GetClassId(), ids[i]);
    EXPECT_EQ(static_cast<TCBehavior*>(manager.alwaysCandidates.GetItem(had + i))->character, m);
  }
  EXPECT_EQ(manager.selection.GetCount(), had + 4) << "candidates rebuilt";
  auto* move = static_cast<TFormationMoveB*>(manager.alwaysCandidates.GetItem(had));
  EXPECT_FALSE(IsBehaviorInFormationPosition(move));
  // Being in position needs two things from the move behaviour: it holds its slot, and its layout
  // version matches the formation's revision. Raising the revision alone is enough to lose the
  // place.
  move->moveState = TFormationMoveB::kStateHolding;
  move->layoutVersion = formation.revision;
  EXPECT_TRUE(IsBehaviorInFormationPosition(move));
  formation.revision = 1;
  EXPECT_FALSE(IsBehaviorInFormationPosition(move)) << "a stale slot is no place";
  // The lock-step behaviour counts as in position without having been started, and even though the
  // revision has moved on.
  EXPECT_TRUE(IsBehaviorInFormationPosition(manager.alwaysCandidates.GetItem(had + 2)));
  // Releases the behaviours bound to this character while it still exists.
  manager.Clear();
}

// ---------------------------------------------------------------------------
// Walking to the slot and fighting.

TEST_F(Formations, FarFromTheSlotAMemberRunsAndWithinATenthOfAMetreItOnlyTurns) {
  Member* m = Join(10, 2);  // 4 m from the slot at (10, 10)
  auto* b = Make<TFormationMoveB>(m);
  // Slower than the 2.5 walk speed and the 6.0 run speed, so the three possible sources of a speed
  // cannot be confused.
  formation.params.speed = 1.0f;
  b->Start(m);
  TMovementController* controller = m->GetMovementController();
  EXPECT_EQ(controller->search.speed, 6.0f) << "its own \"Run Speed\"";
  EXPECT_EQ(controller->search.moveKind, 2);
  EXPECT_EQ(controller->search.farDistanceRange, 6.0f);
  EXPECT_EQ(controller->search.farSpeedMultiplier, 1.0f) << "not marching";
  // Exactly 3 m, and within: the formation's pace, walking, since its speed
  // is slower.
  MoveTo(m, 10, 4);
  // Nodes lie half a metre apart, so from z 4 to z 10 is 6 * 0.5 = 3 m. The run starts strictly
  // beyond that distance, so here the member keeps the formation's pace.
  b->MoveToSlot(false);
  EXPECT_EQ(controller->search.speed, 1.0f) << "3 m is no run";
  MoveTo(m, 10, 6);
  b->MoveToSlot(false);
  EXPECT_EQ(controller->search.speed, 1.0f);
  EXPECT_EQ(controller->search.moveKind, 1);
  // The distance and speed are unchanged, so the different move kind comes from the stance alone.
  formation.stance = 2;
  b->MoveToSlot(false);
  EXPECT_EQ(controller->search.moveKind, 3) << "charging";
  // On the slot: a turn to its facing, no walk.
  MoveTo(m, 10, 10);
  // A marker value that no walk would set. If it is still there afterwards, the search parameters
  // were not touched.
  controller->search.speed = -7.0f;
  b->MoveToSlot(false);
  EXPECT_EQ(b->moveState, TFormationMoveB::kStateTurning);
  EXPECT_EQ(controller->search.speed, -7.0f) << "no walk set up";
  EXPECT_TRUE(m->IsMovementIdle());
  // Standing on the spot is not enough: the member counts as in its slot only once the turn has
  // ended.
  EXPECT_EQ(m->inFormationSlot, 0);
  // The turn's end: in the slot, holding it (or stopping for lock-step).
  b->moveActionId = 41;
  TCBehaviorEvent done;
  done.kind = TCBehaviorEvent::kActionSucceeded;
  done.actionId = 41;
  b->HandleEvent(done);
  EXPECT_EQ(m->inFormationSlot, 1);
  EXPECT_EQ(b->moveState, TFormationMoveB::kStateHolding);
  b->moveState = TFormationMoveB::kStateTurning;
  b->moveActionId = 41;
  // The same event now arrives while the formation marches. Instead of holding the slot the
  // behaviour ends, which leaves the character free for another one.
  formation.marching = true;
  b->HandleEvent(done);
  EXPECT_TRUE(b->HasStopped()) << "the lock-step behaviour takes over";
}

TEST_F(Formations, AHeldSlotPlaysIdlesFromTheCharactersOwnSetAboutOneTickInThirty) {
  RegisterObjectClass(0x46444c, TActionEntity::kClassId,  // the animation action
                      &TECreateObject<behaviorworld::HeldAnimation>);
  TERef idle;
  idle.Adopt(new TCAnimationAR);
  idle.As<TCAnimationAR>()->weaponMask = 0xffffffffu;
  // The id must match the one listed in the default set below, or the character's own set would
  // offer no action to play.
  idle.As<TCAnimationAR>()->actionId = 1;
  memberKind.actionList.Add(idle.Get());
  ASSERT_EQ(memberKind.ResolveLinks(), 0);
  behaviorworld::ListInDefaultSet(&memberKind, 1);
  Member* m = Join(10, 10);
  auto* b = Make<TFormationMoveB>(m);
  b->Start(m);
  b->moveState = TFormationMoveB::kStateHolding;
  // Minus one means that no action is running. The idle is rolled for only in that state, so it is
  // set by hand after Start.
  b->moveActionId = -1;
  SeedRandom(3);
  int32_t ticks = 0;
  // The bound keeps a broken roll from looping for ever. At one chance in thirty, 600 misses in a
  // row have odds of about 1.5 in a billion, and the fixed seed makes the outcome repeatable
  // anyway.
  while (b->moveActionId == -1 && ticks < 600) {
    b->Update(0, 1000);
    ++ticks;
  }
  ASSERT_NE(b->moveActionId, -1) << "an idle within 600 ticks";
  EXPECT_GT(m->actionControl.GetQueueCount(), 0);
  const int32_t playing = b->moveActionId;
  for (int32_t i = 0; i < 60; ++i) b->Update(0, 1000);
  EXPECT_EQ(b->moveActionId, playing) << "no second idle over a running one";
  // The same seed, the same tick.
  b->moveActionId = -1;
  m->actionControl.Reset();
  SeedRandom(3);
  int32_t again = 0;
  while (b->moveActionId == -1 && again < 600) {
    b->Update(0, 1000);
    ++again;
  }
  EXPECT_EQ(again, ticks);
  // With a selection of its own (empty here) the character's set is not asked.
  TCActionSelection empty;
  // An empty selection is still a selection: the answer is -1 and there is no fall-back to the
  // character's own set, which still contains a playable idle.
  b->currentActions = &empty;
  EXPECT_EQ(b->PlayFormationAction(), -1);
  b->currentActions = nullptr;
  m->actionControl.Reset();
  memberKind.actionList.SetCount(0);
}

TEST_F(Formations, NeitherMembersOfTheFormationNorOfUnhostileSidesAreTargets) {
  Member* m = Join(10, 10);
  Member* comrade = Join(11, 10);
  Member* enemy = Join(12, 10, 1);
  Member* friendly = Join(10, 12, 2);
  Member* dead = Join(12, 12, 1);
  dead->lifeTracker.life = 0.0f;
  auto* b = Make<TFormationMoveB>(m);
  // The three refusals have different causes: the same group, a friendly side and no life left.
  // The accepted enemy shares its side with the dead one, so life alone separates those two.
  EXPECT_FALSE(b->targeting.IsValidTarget(comrade));
  EXPECT_FALSE(b->targeting.IsValidTarget(friendly));
  EXPECT_FALSE(b->targeting.IsValidTarget(dead));
  EXPECT_TRUE(b->targeting.IsValidTarget(enemy));
  // A member of another group driven by the same formation is no target.
  groups[1].As<TGroupE>()->SetTroopFormation(&formation);
  EXPECT_FALSE(b->targeting.IsValidTarget(enemy));
  // Undone before the search, since otherwise the enemies of group 1 would still count as comrades
  // and nothing would be found.
  groups[1].As<TGroupE>()->SetTroopFormation(nullptr);
  // The search: nearest first, within the "Attack Range" only.
  Member* nearer = Join(11, 11, 1);
  // The comrade comes first and the farther enemy before the nearer one, so list order would give
  // the wrong answer. The distances from the member are 0.5, 1 and about 0.71 m; the comrade is
  // skipped as invalid and the nearer enemy wins.
  m->interactionManager.partners = {{TERef(comrade), 0}, {TERef(enemy), 0}, {TERef(nearer), 0}};
  TMoveTarget found;
  FindAttackTarget(&b->targeting, &found);
  EXPECT_EQ(TargetOf(found), nearer);
  // Half a metre excludes both enemies, at about 0.71 and 1 m. The search must also clear the
  // result it filled before, not leave the old target in it.
  formation.resourceAttackRange = 0.5f;
  FindAttackTarget(&b->targeting, &found);
  EXPECT_EQ(TargetOf(found), nullptr);
  ClearMoveTarget(&found);
  m->interactionManager.partners.clear();
}

TEST_F(Formations, TheAttackWaitsAtLowPriorityAfterLosingATargetFarFromItsSlot) {
  Member* m = Join(10, 10);
  Member* enemy = Join(12, 10, 1);
  auto* b = Make<TFormationAttackB>(m);
  b->Start(m);
  b->UpdatePriority(0, 33333);
  // 84 is the attack's ordinary priority and 16 its low one, used while it waits and when the
  // formation is broken.
  EXPECT_EQ(b->GetPriority(), 84);
  // Lost near the slot: no wait.
  SetMoveTargetEntity(enemy, &b->target);
  b->DropTarget(true);
  EXPECT_TRUE(b->HasStopped());
  b->UpdatePriority(0, 33333);
  EXPECT_EQ(b->GetPriority(), 84);
  // Lost 3 m from the slot: 0.3 s at 16.
  MoveTo(m, 16, 10);
  b->DropTarget(true);
  EXPECT_EQ(b->cooldown, 300000);
  // Nine steps of 33333 take 299997 off the 300000, which leaves 3. The tenth step therefore still
  // begins with time left and waits; the eleventh finds none and returns to 84.
  for (int32_t i = 0; i < 9; ++i) {
    b->UpdatePriority(0, 33333);
    EXPECT_EQ(b->GetPriority(), 16) << i;
  }
  b->UpdatePriority(0, 33333);  // 0.3 s have passed: this step still waits
  b->UpdatePriority(0, 33333);
  EXPECT_EQ(b->GetPriority(), 84);
  // The wait's last microsecond still waits.
  b->DropTarget(true);
  // 299999 leaves 1, and the next step of 1 brings the wait to 0 but still reports 16. The
  // decision is made on the time left before the step is subtracted, so the priority rises one
  // call later.
  b->UpdatePriority(0, 299999);
  b->UpdatePriority(0, 1);
  EXPECT_EQ(b->GetPriority(), 16);
  EXPECT_EQ(b->cooldown, 0);
  b->UpdatePriority(0, 1);
  EXPECT_EQ(b->GetPriority(), 84);
  // Dropped, not lost, far away: no wait.
  b->cooldown = -1;
  b->DropTarget(false);
  EXPECT_EQ(b->cooldown, -1);
  // A broken formation: neither formation fight applies.
  formation.morale = 2;
  b->UpdatePriority(0, 33333);
  EXPECT_EQ(b->GetPriority(), 16);
  EXPECT_FALSE(b->IsApplicable());
  EXPECT_FALSE(Make<TFormationMoveB>(m)->IsApplicable());
}

TEST_F(Formations, ABrokenFormationsEngageStepLeavesTheTarget) {
  Member* m = Join(10, 10);
  Member* enemy = Join(30, 10, 1);  // out of reach
  auto* b = Make<TFormationMoveB>(m);
  b->Start(m);
  SetMoveTargetEntity(enemy, &b->target);
  // At morale 2 the update leaves the target alone, although the enemy is 10 m away and the attack
  // range is 2 m. Back at morale 0 the same update drops it, so the morale check comes before the
  // reach check.
  formation.morale = 2;
  b->Update(0, 33333);
  EXPECT_EQ(TargetOf(b->target), enemy) << "nothing done";
  formation.morale = 0;
  b->Update(0, 33333);
  EXPECT_EQ(TargetOf(b->target), nullptr) << "out of reach: dropped";
}

TEST_F(Formations, WithTheChargeWindowClosedTheFirstContactIsAnOrdinaryStrike) {
  // The charger (strength 5) faces its weaker enemy (strength 1), who can
  // fall: an open window settles the contact as a charge collision.
  TERef fall;
  fall.Adopt(new startertest::FakeResource<0x464439, 0x464440>());
  otherKind.actionList.Add(fall.Get());
  ASSERT_EQ(otherKind.ResolveLinks(), 0);
  // With strengths 5 and 1 the charger is ahead by 4, or by a factor of 5; both lie above the
  // knockback threshold of 1 and the tumble threshold of 3, so strength does not stand in the way
  // of a collision.
  otherKind.chargeStrengthScore = 1.0f;
  memberKind.chargeStrengthScore = 5.0f;
  Member* m = Join(10, 10);
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  TEQuaternion east;
  QuaternionFromForwardUp(&up, {1.0f, 0.0f, 0.0f}, &east);
  // The enemy stands on the +x side, so the charger is turned that way to face it.
  m->SetLayerRotation(east);
  Member* enemy = Join(12, 10, 1, &otherKind);
  auto knockedBack = [&] { return enemy->behaviorManager.HasBehaviorOfClass(TKnockBackB::kClassId); };
  // The closed window runs first, so no knockback from the open one can be left on the enemy when
  // its absence is checked.
  for (const float window : {0.0f, 0.5f}) {
    formation.window = window;
    auto* b = Make<TFormationAttackB>(m);
    // Set by hand to make the next strike the first contact of a charge. The strike uses the flag
    // up whether or not it becomes a collision.
    b->chargeContactPending = 1;
    SetMoveTargetEntity(enemy, &b->target);
    b->StrikeTarget();
    EXPECT_EQ(b->chargeContactPending, 0);
    EXPECT_EQ(knockedBack(), window > 0.0f) << window;
    // Stop gives the engagement back at the end of each round, so the count is 1 in both rounds
    // and does not add up to 2.
    EXPECT_EQ(formation.engaged, 1) << "the attack's first contact engages it";
    b->Stop();
    enemy->behaviorManager.FlushQueue();
  }
  // A charger that is being knocked back itself gives the fight up.
  TERef held;
  held.Adopt(new TKnockBackB);
  // The knockback is now on the charger and not on its target, and the strike has to end the
  // attack instead of landing.
  m->behaviorManager.ForceBehavior(held.As<TCBehavior>());
  auto* b = Make<TFormationAttackB>(m);
  b->chargeContactPending = 1;
  SetMoveTargetEntity(enemy, &b->target);
  b->StrikeTarget();
  EXPECT_TRUE(b->HasStopped());
  m->behaviorManager.ClearForced();
  enemy->behaviorManager.FlushQueue();
  // The kind outlives the test body, while the fall resource is a local of it, so the links made
  // by ResolveLinks are released here.
  otherKind.ReleaseLinks();
}

TEST_F(Formations, TheAttackStartsOnAnEnemyInReachOfAPlaceableSlotAndEngagesAtItsFirstStrike) {
  memberKind.strikeRange = 3.0f;
  Member* m = Join(10, 10);
  Member* enemy = Join(12, 10, 1);
  // The perceived list is filled by hand; it is where CanStart finds the enemy it stores as the
  // target.
  m->interactionManager.partners = {{TERef(enemy), 0}};
  auto* b = Make<TFormationAttackB>(m);
  ASSERT_TRUE(b->CanStart());
  EXPECT_EQ(TargetOf(b->target), enemy);
  formation.refuse = true;
  EXPECT_FALSE(b->CanStart()) << "no slot";
  formation.refuse = false;
  // Both ranges shrink together, as the enemy stands 1 m from the slot and must be out of reach by
  // either measure. The failed attempt also sets the delay to 90000.
  formation.resourceAttackRange = formation.attackRange = 0.5f;
  EXPECT_FALSE(b->CanStart()) << "out of reach of the slot";
  EXPECT_EQ(b->delay, 90000);
  formation.resourceAttackRange = formation.attackRange = 2.0f;
  ASSERT_TRUE(b->CanStart());
  b->Start(m);
  EXPECT_EQ(b->hostilityLink.owner.Get(), m);
  // Start strikes at once because the enemy is already within reach, so the engagement is there
  // without an update.
  EXPECT_EQ(formation.engaged, 1) << "the first strike engages the member";
  EXPECT_EQ(b->chargeContactPending, 0);
  b->Stop();
  EXPECT_EQ(formation.engaged, 0);
  // A living target beyond the reach is dropped and the attack ends.
  MoveTo(enemy, 20, 10);
  SetMoveTargetEntity(enemy, &b->target);
  b->EngageTarget();
  EXPECT_EQ(TargetOf(b->target), nullptr);
  EXPECT_TRUE(b->HasStopped());
  m->interactionManager.partners.clear();
}

TEST_F(Formations, TheEngagementComesBackOnceOnEveryPath) {
  Member* m = Join(10, 10);
  auto* b = Make<TFormationMoveB>(m);
  b->Start(m);
  b->MarkEngaged();
  // The second mark must change nothing, because the flag on the character already says it is
  // counted. Likewise the drop and the stop below give back one engagement between them.
  b->MarkEngaged();
  EXPECT_EQ(formation.engaged, 1);
  b->DropTarget(false);
  b->Stop();
  EXPECT_EQ(formation.engaged, 0);
  EXPECT_EQ(m->stateFlags & TCharacterE::kStateFormationEngaged, 0u);
  // Another member engaged twice over: the count is its own.
  Member* other = Join(12, 10);
  // This extra engagement keeps the count above zero, so a release too many would show instead of
  // being hidden by the fake's floor at zero.
  other->JoinFormationEngagement();
  EXPECT_EQ(formation.engaged, 1);
  // The group lost its formation before the member's stop: the flag still
  // goes, the formation's count is not lowered by someone else's stop.
  b->Start(m);
  b->MarkEngaged();
  EXPECT_EQ(formation.engaged, 2);
  groups[0].As<TGroupE>()->SetTroopFormation(nullptr);
  // With the formation gone there is no count to lower, so it stays at 2 while the flag is
  // cleared. When the formation is back, the second stop finds no flag and must not take the other
  // member's engagement.
  b->Stop();
  EXPECT_EQ(m->stateFlags & TCharacterE::kStateFormationEngaged, 0u);
  groups[0].As<TGroupE>()->SetTroopFormation(&formation);
  b->Stop();
  auto* attack = Make<TFormationAttackB>(m);
  // The attack has no target and so makes no contact; the count stays at 2 and does not become 3.
  attack->Start(m);
  EXPECT_EQ(formation.engaged, 2) << "the attack marks itself only at its first contact";
}

// ---------------------------------------------------------------------------
// Lock-step and panic.

class LockStep : public Formations {
 protected:
  void SetUp() override {
    Formations::SetUp();
    animation.Adopt(new TREAnimationResource);
    // A duration of one million microseconds makes the track time easy to read: a phase of 0.75 is
    // 750000.
    animation.As<TREAnimationResource>()->duration = 1000000;  // 1 s
    formation.marching = true;
  }
  // A member holding a walk track of 1 s at the given metres per cycle.
  TFormationLockMoveB* Marching(Member* m, float speed) {
    // The track and the cycle length are put in by hand after Start, so the tests depend on known
    // numbers and not on which walk animation a character would choose.
    auto* b = Make<TFormationLockMoveB>(m);
    b->Start(m);
    TERef track;
    EXPECT_EQ(m->mixer.animationMixer.AddTrack(track, animation.As<TREAnimationResource>(), 3), 0);
    b->moveTrack = track;
    b->cycleSpeed = speed;
    return b;
  }
  TERef animation;
};

TEST_F(LockStep, AMemberOnItsSlotIsNotMovedButItsCycleFollowsTheDistance) {
  Member* a = Join(10, 10);
  Member* c = Join(12, 10);
  auto* first = Marching(a, 2.0f);
  auto* second = Marching(c, 2.0f);
  // The phase is the distance modulo the cycle length, divided by that length: 5.5 mod 2 = 1.5,
  // and 1.5 / 2 = 0.75 of a 1 s track. It comes from the formation's distance and not from the
  // member's own steps, which keeps members in step even when they are not moved.
  formation.travelled = 5.5f;  // 1.5 m into a 2 m cycle
  const TEVector3 was = a->GetWorldTransform().position;
  EXPECT_EQ(first->StepTowardSlot(33333), 0);
  EXPECT_EQ(second->StepTowardSlot(33333), 0);
  EXPECT_EQ(a->GetWorldTransform().position.x, was.x);
  EXPECT_EQ(first->moveTrack.As<TRETrackAM>()->GetLocalTime(), 750000);
  EXPECT_EQ(second->moveTrack.As<TRETrackAM>()->GetLocalTime(), 750000) << "one time for one distance";
  // A cycle of no length keeps the time (no NaN phase).
  for (const float speed : {0.0f, -1.0f, __builtin_nanf("")}) {
    first->cycleSpeed = speed;
    // A distance of 9 m in a 2 m cycle would give 500000, so an unchanged 750000 shows that the
    // track was not touched for a zero, negative or NaN length.
    formation.travelled = 9.0f;
    first->SyncMoveTrack();
    EXPECT_EQ(first->moveTrack.As<TRETrackAM>()->GetLocalTime(), 750000) << speed;
  }
}

TEST_F(LockStep, AMemberTurnsAtMostHalfATurnPerSecondAndLeavesTheBlockBeyondTwoMetres) {
  Member* m = Join(11, 10);  // half a metre beside its slot
  auto* b = Marching(m, 2.0f);
  formation.facing = {1.0f, 0.0f, 0.0f};  // a quarter turn from the member's
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  TEQuaternion north;
  QuaternionFromForwardUp(&up, {0.0f, 0.0f, 1.0f}, &north);
  m->SetLayerRotation(north);
  // The slot was assigned in Start with the old facing, so it has to be assigned again before the
  // step can turn toward the new one.
  ASSERT_EQ(b->AssignSlot(), 0);
  // The limit is pi radians per second, so 0.25 s allows pi / 4 of the pi / 2 still to turn. The
  // position is not limited in the same way: the half metre to the slot is covered in this one
  // step.
  ASSERT_EQ(b->StepTowardSlot(250000), 0);  // a quarter second: an eighth of a turn
  EXPECT_NEAR(m->GetWorldTransform().position.x, NodeAt(10, 10).x, 1e-4f);
  TEVector3 forward;
  QuaternionRotateVector(m->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  // Measures the angle from +z toward +x, so it is 0 before the step, pi / 2 at the slot's facing
  // and about 0.785 here.
  EXPECT_NEAR(std::atan2(forward.x, forward.z), 0.25f * 3.14159265f, 1e-3f);
  MoveTo(m, 10, 15);  // 2.5 m off
  EXPECT_LT(b->StepTowardSlot(33333), 0);
  formation.revision = 9;  // moved on: the step runs
  b->Update(0, 1000);
  EXPECT_TRUE(b->HasStopped());
}

TEST_F(Formations, APanicOffAnyWorldRunsNowhere) {
  TERef loose;
  loose.Adopt(new Member);
  auto* m = loose.As<Member>();
  // The member is built by hand and not through Join, so it has a resource and a group but no
  // place in a world. The run has to give up without starting a movement.
  ASSERT_EQ(m->BindResource(&memberKind), 0);
  groups[0].As<TGroupE>()->AddMember(m);
  auto* b = Make<TFormationPanicB>(m);
  b->RunToRandomNode();
  EXPECT_TRUE(m->IsMovementIdle());
  b = nullptr;
  // TearDown does not know this character, so the test takes it apart itself. The behaviour goes
  // first because it is bound to a member that ends with this scope.
  behaviors.back() = nullptr;
  groups[0].As<TGroupE>()->RemoveMember(m);
  m->group.ReleaseRef();
  m->UnbindResource();
}

TEST_F(LockStep, TheLeaderNeverPanicsAndPanicRunsDrawFromTheSimulationsGenerator) {
  Member* leader = Join(20, 20);
  Member* m = Join(24, 20);
  groups[0].As<TGroupE>()->SetLeader(leader);
  formation.morale = 2;
  auto* l = Make<TFormationPanicB>(leader);
  auto* p = Make<TFormationPanicB>(m);
  l->UpdatePriority(0, 33333);
  p->UpdatePriority(0, 33333);
  // Both members see the same broken formation, and the leader alone keeps the low priority. The
  // other rises to 85, one above the attack's usual 84, and falls back to 16 once morale is merely
  // low.
  EXPECT_EQ(l->GetPriority(), 16);
  EXPECT_EQ(p->GetPriority(), 85);
  formation.morale = 1;
  p->UpdatePriority(0, 33333);
  EXPECT_EQ(p->GetPriority(), 16);
  // Two runs from one seed go to one node, 10 to 20 steps away.
  TEVector3 ends[2];
  for (TEVector3& end : ends) {
    // Reseeding before each start makes both runs draw the same numbers. Resetting the movement at
    // the end of the round lets the second run begin from the same state as the first.
    SeedRandom(11);
    p->Start(m);
    end = m->GetMovementController()->destination;
    EXPECT_EQ(m->GetMovementController()->methodFlags & 0x7u, 0x6u) << "direct or by path";
    m->ResetMovementToIdle();
  }
  EXPECT_EQ(ends[0].x, ends[1].x);
  EXPECT_EQ(ends[0].z, ends[1].z);
  const TEVector3 at = m->GetWorldTransform().position;
  const float d = std::hypot(ends[0].x - at.x, ends[0].z - at.z);
  // Ten to twenty steps of half a metre are 5 to 10 m; the bounds are a little wider to leave room
  // for the rounding of a direction to whole nodes.
  EXPECT_GE(d, 4.0f);
  EXPECT_LE(d, 10.5f);
}

// ---------------------------------------------------------------------------
// Skills and bolts.

class Volleys : public Formations {
 protected:
  void SetUp() override {
    Formations::SetUp();
    for (int32_t level = 1; level <= 2; ++level) {
      TERef look;
      TCharacterR::CreateAppearance(look);
      look.As<TCAppearance>()->id = level;
      // Appearance id and minion level are the same number here, so setting a minion's
      // appearanceId also sets the level its skills are matched against.
      look.As<TCAppearance>()->minionLevel = static_cast<uint8_t>(level);
      archerKind.appearances.list.Add(look.Get());
    }
  }
  // A bolt of the range and level.
  // A bolt whose use queues nothing and answers action 0.
  struct UsableBolt : TCBoltS {
    // Zero is a valid action id and -1 means that no action was made, so this bolt catches code
    // that takes a zero answer for a failure.
    int32_t Use(const TSkillUseRequest&, const char**) override { return 0; }
  };
  TCBoltS* GiveBolt(TCharacterE* c, float range, int32_t level = 0) {
    TERef kind;
    kind.Adopt(new TCRangedSR);
    kind.As<TCRangedSR>()->ranges.maxRange = range;
    // Level 0 fits a character of any level, while other values are for that level alone.
    kind.As<TCRangedSR>()->level = level;
    TERef bolt;
    bolt.Adopt(new UsableBolt);
    auto* made = bolt.As<TCBoltS>();
    made->resource = kind;
    made->SetOwner(c);
    TDamageValues damage;
    // Gives the bolt some damage, since a skill without any is refused as a way to attack a
    // target.
    damage.channels[0] = 1.0f;
    made->SetDamageValues(damage);
    // The list holds the bolt after the local reference is gone. Call this before Make, because
    // Reset looks the skill up in this list.
    c->skillManager.list.Add(bolt.Get());
    return made;
  }
  TCharacterR archerKind;
};

TEST_F(Volleys, TheCharactersLevelReplacesALevelledSkillAndKeepsAnAnyLevelOne) {
  TFormationBoltBR own;
  TMinionE* archer = Join<TMinionE>(10, 10, 0, &archerKind);
  archer->appearanceId = 2;
  TCBoltS* one = GiveBolt(archer, 20.0f, 1);
  TCBoltS* two = GiveBolt(archer, 20.0f, 2);
  auto* b = Make<TFormationBoltB>(archer, &own);
  // Reset takes the first bolt in the list whatever its level. Start then compares levels and
  // changes to the level 2 bolt, because the archer's appearance 2 stands for level 2.
  ASSERT_EQ(b->skill.Get(), one);
  EXPECT_EQ(b->Start(archer), 0);
  EXPECT_EQ(b->skill.Get(), two);
  EXPECT_GE(b->startDelay, 0);
  // The delay is drawn from a range just under 0.1 s, so members starting together do not all act
  // in the same instant.
  EXPECT_LE(b->startDelay, 99999);
  archer->skillManager.list.SetCount(0);
  // The any-level bolt stands first and a level 2 one follows, so an exact match is on offer; the
  // bolt already chosen still has to be kept.
  TCBoltS* any = GiveBolt(archer, 20.0f, 0);
  GiveBolt(archer, 20.0f, 2);
  auto* kept = Make<TFormationBoltB>(archer, &own);
  ASSERT_EQ(kept->skill.Get(), any);
  kept->Start(archer);
  EXPECT_EQ(kept->skill.Get(), any);
}

TEST_F(Volleys, ASkillThatLeftTheCharactersListIsLookedUpAgain) {
  Member* archer = Join(10, 10);
  TCBoltS* old = GiveBolt(archer, 20.0f);
  auto* b = Make<TFormationBoltB>(archer);
  ASSERT_EQ(b->skill.Get(), old);
  // A resource change rebuilds the list: the old skill is gone from it.
  archer->skillManager.list.SetCount(0);
  // The behaviour still remembers the old bolt. Checking it against the list on each request is
  // what keeps it from using a skill the character no longer has.
  EXPECT_EQ(b->GetSkill(), nullptr);
  EXPECT_EQ(b->UseSkill(), -1);
  EXPECT_FALSE(b->IsApplicable());
  EXPECT_EQ(b->delay, TFormationSkillB::kNoSkillDelay);
  TCBoltS* fresh = GiveBolt(archer, 20.0f);
  // The new bolt is found without another Reset or Start.
  EXPECT_EQ(b->GetSkill(), fresh);
  EXPECT_TRUE(b->IsApplicable());
}

TEST_F(Volleys, MembersShareOneTargetForThreeSecondsAndRetryTogetherAfterOne) {
  Member* a = Join(10, 10);
  Member* c = Join(12, 10);
  Member* near = Join(10, 20, 1);
  Member* far = Join(10, 30, 1);
  GiveBolt(a, 40.0f);
  GiveBolt(c, 40.0f);
  auto* first = Make<TFormationBoltB>(a);
  auto* second = Make<TFormationBoltB>(c);
  formation.centre = NodeAt(11, 10);
  // Only the second member sees anyone, the far one first: it still takes
  // the nearer of the two (the score), and the first shoots at it too.
  c->interactionManager.partners = {{TERef(far), 0}, {TERef(near), 0}};
  // Puts both characters on the same clock, so the expiry set through one of them means the same
  // to the other.
  a->localTime = c->localTime = 0;
  // The second member must go first: it alone perceives enemies, and its choice is what the
  // formation then hands to the first.
  ASSERT_TRUE(second->CanStart());
  EXPECT_EQ(TargetOf(second->skillTarget), near);
  ASSERT_TRUE(first->CanStart()) << "the shared target";
  EXPECT_EQ(TargetOf(first->skillTarget), near);
  EXPECT_EQ(formation.sharedSkillTargetExpiry, c->GetEntityWorldTime() + 3000000);
  // Nothing seen: the next search is a second away for everyone.
  formation.ForgetRun();
  c->interactionManager.partners.clear();
  EXPECT_FALSE(second->CanStart());
  const int64_t retry = formation.sharedSkillTargetExpiry - c->GetEntityWorldTime();
  EXPECT_EQ(retry, 1000000);
  c->interactionManager.partners = {{TERef(near), 0}};
  // The enemy is visible again, but the formation remembers that the last search found nobody.
  // This spares every member a search of its own until the second is over.
  EXPECT_FALSE(second->CanStart()) << "the empty choice holds for a second";
  a->interactionManager.partners.clear();
  c->interactionManager.partners.clear();
}

TEST_F(Volleys, TheOffsetKeepsTheFormationsShapeByItsMultiplierAndTheRangeEdgeScoresNothing) {
  TFormationBoltBR own;
  Member* a = Join(14, 10);
  Member* target = Join(10, 30, 1);
  GiveBolt(a, 10.0f);
  auto* b = Make<TFormationBoltB>(a, &own);
  // Nodes 10 and 14 are four apart, which at half a metre each makes the 2 m offset expected below
  // for a multiplier of 1.
  formation.centre = NodeAt(10, 10);  // the member stands 2 m right of the centre
  SetMoveTargetEntity(target, &b->skillTarget);
  TEVector3 offset;
  own.targetOffsetMultiplier = 0.0f;
  b->GetTargetOffset(&offset);
  EXPECT_EQ(offset.x, 0.0f);
  EXPECT_EQ(offset.z, 0.0f);
  own.targetOffsetMultiplier = 1.0f;
  b->GetTargetOffset(&offset);
  EXPECT_NEAR(offset.x, 2.0f, 1e-4f);
  EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
  // The aim point 2 m right of a target 10 m ahead and 2 m aside... put the
  // target exactly at the range: 10 m straight ahead of the aim.
  own.targetOffsetMultiplier = 0.0f;
  MoveTo(target, 14, 30);  // 10 m from the member
  EXPECT_EQ(b->ScoreSkillTarget(target), 0.0f) << "exactly at the range";
  MoveTo(target, 14, 20);  // 5 m
  // The score falls in a straight line with distance: 1 - 5 / 10 = 0.5 at half the range and 1 -
  // 10 / 10 = 0 at its edge. At 10.5 m it stays 0 and does not turn negative.
  EXPECT_NEAR(b->ScoreSkillTarget(target), 0.5f, 1e-5f);
  MoveTo(target, 14, 31);
  EXPECT_EQ(b->ScoreSkillTarget(target), 0.0f) << "beyond the range";
  ClearMoveTarget(&b->skillTarget);
}

// A bolt that records where it is prepared and answers its use with 42.
class RecordingBolt : public TCBoltS {
 public:
  int32_t CanUse(const TSkillUseRequest& request, const char** message) override {
    (void)message;
    const TMoveTarget& target = request.target;
    // The point is copied out, because the request belongs to the caller and need not outlive this
    // call.
    aimed = {target.x, target.y, target.z};
    aimedEntity = target.entity.Get();
    return 0;
  }
  int32_t Use(const TSkillUseRequest&, const char**) override {
    ++uses;
    return 42;
  }
  TEVector3 aimed = {0.0f, 0.0f, 0.0f};
  TEObject* aimedEntity = nullptr;
  int32_t uses = 0;
};

TEST_F(Volleys, TheSkillIsPreparedAtTheShiftedAimAndAimedOnTheSpotWithoutATurn) {
  TFormationBoltBR own;
  Member* a = Join(14, 10);
  Member* target = Join(10, 30, 1);
  TERef held;
  held.Adopt(new RecordingBolt);
  a->skillManager.list.Add(held.Get());
  auto* bolt = held.As<RecordingBolt>();
  auto* b = Make<TFormationBoltB>(a, &own);
  ASSERT_EQ(b->skill.Get(), bolt);
  SetMoveTargetEntity(target, &b->skillTarget);
  const TEVector3 there = NodeAt(10, 30);
  for (const int32_t axis : {0, 1}) {
    // The member stands 1 m right of the centre, then 1 m behind it.
    formation.centre = axis == 0 ? NodeAt(12, 10) : NodeAt(14, 12);
    EXPECT_EQ(b->UseSkill(), 42);
    EXPECT_NEAR(bolt->aimed.x, there.x + (axis == 0 ? 1.0f : 0.0f), 1e-4f) << axis;
    EXPECT_NEAR(bolt->aimed.z, there.z - (axis == 1 ? 1.0f : 0.0f), 1e-4f) << axis;
    EXPECT_EQ(bolt->aimedEntity, nullptr) << "a shifted point";
  }
  // A target on the member's own spot: no turn, the skill used at once;
  // elsewhere a turn toward it first.
  SetDirectActionMaker(startertest::kTurnOldAE, &TECreateObject<startertest::FakeAction<startertest::kTurnOldAE>>);
  // Putting the centre on the member itself makes the offset zero, so the target entity is passed
  // on and not a bare point.
  formation.centre = a->GetWorldTransform().position;
  MoveTo(target, 14, 10);
  b->phase = TCBehavior::kPhaseReady;
  b->startDelay = 0;
  b->Update(0, 33333);
  EXPECT_EQ(a->actionControl.GetQueueCount(), 0) << "no turn";
  EXPECT_EQ(b->phase, TFormationSkillB::kPhaseUsing);
  EXPECT_EQ(b->skillActionId, 42);
  EXPECT_EQ(bolt->aimedEntity, target) << "no offset: the target itself";
  b->Update(0, 33333);
  // Action 42 was never queued, so the next update finds it gone and ends the behaviour. The
  // failed phase is the ordinary end here and not an error.
  EXPECT_EQ(b->phase, TCBehavior::kPhaseFailed) << "the skill's action has left: done";
  MoveTo(target, 14, 20);
  b->phase = TCBehavior::kPhaseReady;
  b->Update(0, 33333);
  EXPECT_EQ(b->phase, TFormationSkillB::kPhaseTurning);
  EXPECT_EQ(a->actionControl.GetQueueCount(), 1);
  // Emptying the queue stands for the end of the turn; the next update sees no turn left and uses
  // the skill.
  a->actionControl.Reset();
  b->Update(0, 33333);
  EXPECT_EQ(b->phase, TFormationSkillB::kPhaseUsing) << "turned: used";
  // The maker is registered globally, so it is removed again before it can affect other tests.
  SetDirectActionMaker(startertest::kTurnOldAE, nullptr);
  // The start delay holds the first step back.
  b->phase = TCBehavior::kPhaseReady;
  // The first step of 33333 leaves 16667 of the delay, so the phase stays ready; the second step
  // uses that up and the skill is used in the same update.
  b->startDelay = 50000;
  b->Update(0, 33333);
  EXPECT_EQ(b->phase, TCBehavior::kPhaseReady);
  b->Update(0, 33333);
  EXPECT_EQ(b->phase, TFormationSkillB::kPhaseUsing);
  // Two direct uses in the loop, then one each for the target on the spot, after the turn and
  // after the start delay.
  EXPECT_EQ(bolt->uses, 5);
  ClearMoveTarget(&b->skillTarget);
}

TEST_F(Volleys, AUseAnsweringActionZeroIsAUse) {
  Member* a = Join(10, 10);
  GiveBolt(a, 10.0f);  // its use answers 0
  auto* b = Make<TFormationBoltB>(a);
  formation.centre = a->GetWorldTransform().position;
  SetMoveTargetEntity(a, &b->skillTarget);  // on the spot: no turn
  b->phase = TCBehavior::kPhaseReady;
  b->Update(0, 33333);
  // The id 0 must be kept and lead to the using phase; a test for a positive id would treat this
  // successful use as a failure.
  EXPECT_EQ(b->skillActionId, 0);
  EXPECT_EQ(b->phase, TFormationSkillB::kPhaseUsing);
  ClearMoveTarget(&b->skillTarget);
}

TEST_F(Volleys, InvalidCandidatesAreSkippedAndAForcedTargetMustScore) {
  Member* a = Join(10, 10);
  Member* comrade = Join(10, 12);
  Member* enemy = Join(10, 20, 1);
  GiveBolt(a, 10.0f);
  auto* b = Make<TFormationBoltB>(a);
  formation.centre = a->GetWorldTransform().position;
  EXPECT_FALSE(b->IsValidSkillTarget(comrade)) << "a friend";
  // The comrade is nearer but no target.
  a->interactionManager.partners = {{TERef(comrade), 0}, {TERef(enemy), 0}};
  TMoveTarget found;
  b->FindSkillTarget(&found);
  EXPECT_EQ(TargetOf(found), enemy);
  // A forced target: a friend becomes valid; one beyond the range scores
  // nothing and is not taken.
  SetMoveTargetEntity(comrade, &a->forcedTarget);
  EXPECT_TRUE(b->IsValidSkillTarget(comrade));
  // The earlier search left the enemy as the shared target. It has to be forgotten before each new
  // search, or the shared answer would hide the one being tested.
  formation.ForgetRun();
  b->FindSkillTarget(&found);
  EXPECT_EQ(TargetOf(found), comrade);
  MoveTo(comrade, 10, 40);  // 15 m
  formation.ForgetRun();
  b->FindSkillTarget(&found);
  // The enemy is still perceived, valid and in range at 5 m, so the empty result shows that a
  // forced target which scores nothing is not replaced by another.
  EXPECT_EQ(TargetOf(found), nullptr);
  // A forced point names no entity: nothing, the perceived not searched.
  ClearMoveTarget(&a->forcedTarget);
  SetMoveTargetPosition(NodeAt(10, 14), &a->forcedTarget);
  formation.ForgetRun();
  b->FindSkillTarget(&found);
  EXPECT_EQ(TargetOf(found), nullptr);
  ClearMoveTarget(&a->forcedTarget);
  ClearMoveTarget(&found);
  a->interactionManager.partners.clear();
}

TEST_F(Volleys, ABoltRefusesWhatItsCharacterHoldsAttachedAndSkillsWithoutDamage) {
  Member* a = Join(10, 10);
  Member* enemy = Join(10, 14, 1);
  TCBoltS* bolt = GiveBolt(a, 20.0f);
  auto* b = Make<TFormationBoltB>(a);
  EXPECT_TRUE(b->IsValidSkillTarget(enemy));
  EXPECT_FALSE(b->IsValidSkillTarget(nullptr));
  // The enemy is the same one accepted above, so the refusal depends on the missing damage alone.
  bolt->hasDamage = 0;
  EXPECT_FALSE(b->IsValidSkillTarget(enemy)) << "no damage record";
}

// ---------------------------------------------------------------------------
// Stored forms.

TEST(FormationResources, TheActionSetsAreStoredOnlyWhereTheResourceUsesThem) {
  RegisterBehaviorClassTable(nullptr);
  using testsupport::ArchiveChunk;
  // One selection chunk that carries set id 7 is used for both resources, so the different results
  // come from the reading class and not from the data.
  const ArchiveChunk selection = ArchiveChunk().Chunk(32, ArchiveChunk().Int(20, 7));
  TFormationBR read;
  ASSERT_TRUE(testsupport::ReadArchive(
      read, ArchiveChunk().Chunk(16, ArchiveChunk()).Chunk(40, selection).Chunk(41, ArchiveChunk()).Bytes()));
  EXPECT_EQ(read.lowMoraleActions.setLink.setId, 7) << "\"Low Morale Actions\" is field 40";
  // Field 41 is present but empty, so the link keeps its default of -1.
  EXPECT_EQ(read.shieldUpActions.setLink.setId, -1);
  TFormationPanicBR panic;
  ASSERT_TRUE(testsupport::ReadArchive(
      panic, ArchiveChunk().Chunk(16, ArchiveChunk()).Chunk(40, selection).Float(51, 0.5f).Bytes()));
  // The read still succeeds: a field the class does not know is skipped, and field 51 after it is
  // read correctly.
  EXPECT_EQ(panic.lowMoraleActions.setLink.setId, -1) << "the panic resource has no field 40";
  EXPECT_EQ(panic.turnSpeedMultiplier, 0.5f);
  TFormationPanicBR defaults;
  ASSERT_TRUE(testsupport::ReadArchive(defaults, ArchiveChunk().Chunk(16, ArchiveChunk()).Bytes()));
  EXPECT_EQ(defaults.turnSpeedMultiplier, 1.0f);
  // Written: a panic resource's selections never reach the stream.
  TFormationPanicBR written;
  written.lowMoraleActions.setLink.setId = 3;
  written.shieldUpActions.setLink.setId = 4;
  TFormationBR asBase;
  // The panic resource is read back as its base kind, which does know fields 40 and 41. Had the
  // writer stored them, the ids 3 and 4 would show up here.
  ASSERT_TRUE(testsupport::ReadArchive(asBase, testsupport::WriteArchive(written)));
  EXPECT_EQ(asBase.lowMoraleActions.setLink.setId, -1);
  EXPECT_EQ(asBase.shieldUpActions.setLink.setId, -1);
  TFormationBR base;
  base.shieldUpActions.setLink.setId = 4;
  TFormationBR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(base)));
  EXPECT_EQ(back.shieldUpActions.setLink.setId, 4);
  // The editor lists them only where they are stored.
  EXPECT_TRUE(props::SetFloat(&panic, "Turn Speed Multiplier", 2.0f));
  EXPECT_EQ(panic.turnSpeedMultiplier, 2.0f);
}

TEST(FormationResources, TheSkillAndBoltFieldsAndTheBehavioursTheyMake) {
  RegisterBehaviorClassTable(nullptr);
  using testsupport::ArchiveChunk;
  TFormationBoltBR bolt;
  ASSERT_TRUE(testsupport::ReadArchive(bolt, ArchiveChunk()
                                                 .Chunk(16, ArchiveChunk())
                                                 .Chunk(50, ArchiveChunk().Int(20, 5))
                                                 .Int(51, 2)
                                                 .Float(60, -3.0f)
                                                 .Bytes()));
  EXPECT_EQ(bolt.targetPriorities.id, 5);
  // Field numbers past the shared part belong to the class: 51 is a skill level here, a priority
  // link in the attack resource and a turn speed multiplier in the panic resource. Changing one of
  // them breaks stored data of that class.
  EXPECT_EQ(bolt.skillLevel, 2);
  EXPECT_EQ(bolt.targetOffsetMultiplier, -3.0f) << "stored unchanged";
  TFormationAttackBR attack;
  ASSERT_TRUE(testsupport::ReadArchive(
      attack, ArchiveChunk().Chunk(16, ArchiveChunk()).Chunk(51, ArchiveChunk().Int(20, 9)).Bytes()));
  EXPECT_EQ(attack.targetPriorities.id, 9) << "the attack's priorities are field 51";
  struct Case {
    TCBehaviorResource* resource;
    uint32_t made;
  };
  TFormationMoveBR move;
  TFormationLockMoveBR lock;
  TFormationPanicBR panic;
  for (const Case& c : {Case{&bolt, 0x46bc88}, Case{&attack, 0x46bc29}, Case{&move, 0x46bc28},
                        Case{&lock, 0x46bc2f}, Case{&panic, 0x46bc31}}) {
    TERef made;
    // Each resource makes its own kind of behaviour. Four of the ids are those that
    // GiveFormationBehaviors adds to a member; the bolt's is not among them.
    c.resource->CreateBehavior(made);
    ASSERT_TRUE(made.Get());
    EXPECT_EQ(made->GetClassId(), c.made);
  }
}

}  // namespace formationtest
