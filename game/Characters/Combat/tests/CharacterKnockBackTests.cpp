// Knock-back: who can be knocked back, the behaviour and the record it
// keeps, charge collisions, the jump away from a threat and the jump over a
// movement link, on a headless world of plain walkable ground.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Movement/tests/StarterFakes.h"
#include "kz/Grid/KZWalkPlane.h"

namespace {

using behaviordoubles::KnockBackDouble;

using namespace locomotiontest;
using namespace startertest;

// Each pair is the class id of an action resource and of the entity it creates. The fakes take
// these ids as their own.
constexpr uint32_t kTumbleAR = 0x464437, kTumbleAE = 0x464438;
constexpr uint32_t kFallAR = 0x464439, kFallAE = 0x464440;
constexpr uint32_t kJumpAR = 0x464428, kJumpAE = 0x464429;

// What a jump was filled with.
struct JumpSeen {
  // The order of the fields matters, because RecordingJump fills them by position. The starting
  // values -1 and 9 are ones no test expects, so a field that was never filled stands out.
  int32_t context = -1;
  int32_t targetKind = -1;
  TKZNode node;
  int32_t arcMode = -1;
  int32_t orientationMode = -1;
  uint8_t anticipate = 9;
  uint8_t land = 9;
  uint8_t tumble = 9;
};
// One list for the whole process. It outlives each test, so SetUp has to empty it.
std::vector<JumpSeen>& Jumps() {
  static std::vector<JumpSeen> seen;
  return seen;
}

class RecordingJump : public RecordingAction {
  TE_CLASS_INFO_WITH_BASE_ID(RecordingJump, RecordingAction, kJumpAE, RecordingAction::kClassId)

 public:
  // Refuses a request of another kind or one without a move request inside, and records nothing
  // for it. Otherwise the values are copied out, as the request belongs to the caller.
  int32_t FillRequest(const TCActionRequest& request) override {
    const auto* fill = RequestRecord<TCJumpFill>(request, kActionRequestJump);
    if (!fill || !fill->request) return -1;
    const TCMoveRequest& r = *fill->request;
    Jumps().push_back({r.context, r.targetKind, r.targetNode, r.arcMode, r.orientationMode, r.anticipate,
                       r.land, r.tumble});
    return 0;
  }
};

// A jump resource of one context type.
class ContextJump : public TCActionR {
  TE_CLASS_INFO_WITH_BASE_ID(ContextJump, TCActionR, kJumpAR, TCActionR::kClassId)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<RecordingJump>(out); }
  // The context travels in the query's pointer field as a plain number, so it is compared as an
  // integer and never followed as an address. Tests choose by it which kind of jump finds this
  // resource.
  bool MatchesQuery(const TCActionQuery& query) const override {
    return TCActionR::MatchesQuery(query) && reinterpret_cast<intptr_t>(query.context) == context;
  }
  int32_t context = 0;
};

// A group whose formation counts the charge hits it is told of.
class CharacterKnockBackFormationGroup : public TGroupE {
 public:
  // Keeps the victims in the order they were reported. The pointers are borrowed, so the
  // characters must outlive the check.
  void OnFormationChargeHit(TCharacterE* victim, TCharacterE* attacker) override {
    hits.push_back(victim);
    (void)attacker;
  }
  std::vector<TCharacterE*> hits;
};

class KnockBack : public LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    // Random turns and directions need a slot for the random numbers. It is taken only if there is
    // none yet, so later tests reuse the first one.
    if (GetRandomSlotIndex() < 0) AllocRandomSlot();
    InstallFakeMakers(true);
    Jumps().clear();
  }
  // Actions and behaviours are cleared first, while the world and the bound resource still exist.
  // The base teardown then deactivates the characters, and only after that may the resource give
  // up its links.
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->actionControl.Reset();
      c->behaviorManager.Clear();
      c->behaviorManager.character = c;  // Clear forgets its character
    }
    InstallFakeMakers(false);
    LocomotionFixture::TearDown();
    kind.ReleaseLinks();
  }
  // The resource's action list holds the new action, and the returned pointer is borrowed. Call it
  // before Resolve, which walks that list once.
  template <class T>
  T* AddAction() {
    TERef made;
    made.Adopt(new T());
    kind.actionList.Add(made.Get());
    return made.As<T>();
  }
  // The actions into the resource's default set; links resolved.
  void Resolve() {
    ASSERT_EQ(kind.ResolveLinks(), 0);
    for (int32_t i = 0; i < kind.actionList.GetCount(); ++i) {
      TERef item;
      item.Adopt(new TCActionSetItem());
      // A set item names its action by id only, so the items are resolved once more after all of
      // them are in the set.
      item.As<TCActionSetItem>()->actionId = static_cast<TCActionR*>(kind.actionList.GetItem(i))->actionId;
      kind.actionManager.defaultSet->items.Add(item.Get());
    }
    kind.actionManager.defaultSet->ResolveItems();
  }
  // Sets the world and the layer rotation alike, so that code reading either one sees the same
  // facing.
  static void Face(TCharacterE* c, const TEVector3& direction) {
    const TEVector3 up = {0.0f, 1.0f, 0.0f};
    ASSERT_TRUE(QuaternionFromForwardUp(&up, direction, &c->worldTransform.rotation));
    c->layerTransform.rotation = c->worldTransform.rotation;
  }
  // Finds the first knock-back still waiting in the queue, or null. A running one is not looked
  // at.
  static KnockBackDouble* QueuedKnockBack(TCharacterE* c) {
    for (int32_t i = 0; i < c->behaviorManager.GetQueueCount(); ++i)
      if (auto* b = c->behaviorManager.GetQueueEntry(i).behavior.As<KnockBackDouble>()) return b;
    return nullptr;
  }
  behaviordoubles::BehaviorDoublesScope knockBacks;
};

TEST_F(KnockBack, WhoCanBeKnockedBack) {
  TCharacterE* c = Place(10, 10);
  EXPECT_FALSE(c->CanBeKnockedBack()) << "no tumble or fall action";
  AddAction<FakeResource<kFallAR, kFallAE>>();
  Resolve();
  // No knock-back has happened yet, so the last one counts as being at time 0. The player's
  // character must wait five seconds: 4900000 microseconds are too few and 5000000 are enough, so
  // the limit itself is included.
  c->localTime = 4900000;
  EXPECT_TRUE(c->CanBeKnockedBack()) << "another character at once";
  c->stateFlags |= TCharacterE::kStateControlled;
  EXPECT_FALSE(c->CanBeKnockedBack()) << "the player's character 4.9 s after its last knock-back";
  c->localTime = 5000000;
  EXPECT_TRUE(c->CanBeKnockedBack());
  c->stateFlags |= TCharacterE::kStateAttached;
  EXPECT_FALSE(c->CanBeKnockedBack()) << "attached";
  // The attached flag is removed first, so that the refusal below can come only from the queued
  // knock-back.
  c->stateFlags &= ~TCharacterE::kStateAttached;
  c->ApplyKnockBack(TCKnockBackRecord{});
  EXPECT_FALSE(c->CanBeKnockedBack()) << "a knock-back is queued";
}

TEST_F(KnockBack, TheBehaviourKeepsTheRecordAndAnswersWhileQueued) {
  TCharacterE* c = Place(10, 10);
  EXPECT_FALSE(c->IsKnockedBack());
  TCKnockBackImpulse impulse;
  impulse.direction = {1.0f, 0.0f, 0.0f};
  impulse.valueA = 0.25f;
  impulse.valueB = 4.0f;
  // The impulse is turned into a knock-back record and put in the queue. Nothing updates the
  // character here, so the behaviour stays queued and can be read.
  c->KnockBackInDirection(impulse);
  KnockBackDouble* b = QueuedKnockBack(c);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->character, c);
  EXPECT_EQ(b->knockInfo.kind, 1);
  EXPECT_EQ(b->knockInfo.distance, 4.0f) << "value B";
  EXPECT_EQ(b->knockInfo.spare, 0.0f);
  EXPECT_EQ(b->knockInfo.duration, 1000000);
  EXPECT_EQ(b->knockInfo.damageFactor, 0.25f) << "value A";
  EXPECT_EQ(b->knockState, 0);
  EXPECT_EQ(c->behaviorManager.GetQueueEntry(0).timeToLive, 500000) << "the default entry";
  EXPECT_TRUE(c->IsKnockedBack()) << "while queued";
  EXPECT_EQ(c->knockedBack, 1);
  c->ApplyKnockBack(TCKnockBackRecord{});
  EXPECT_EQ(c->behaviorManager.GetQueueCount(), 1) << "a second one is ignored";

  // A dead character gets no knock-back, and its queue stays empty.
  TCharacterE* dead = Place(20, 20);
  dead->dead = 1;
  dead->ApplyKnockBack(TCKnockBackRecord{});
  EXPECT_EQ(dead->behaviorManager.GetQueueCount(), 0);

  // Running, the behaviour answers itself: no longer once it ends.
  TERef running(b);
  // The extra reference above must be taken first, since clearing the queue drops the one that it
  // held.
  c->behaviorManager.queue.clear();
  c->behaviorManager.running = running.Get();
  EXPECT_TRUE(c->IsKnockedBack());
  // While it runs, the behaviour itself says whether the character is knocked back, so the
  // character's answer changes with this switch at once.
  b->answers = false;
  EXPECT_FALSE(c->IsKnockedBack());
}

TEST_F(KnockBack, OnASteepMovingWalkPlaneTheCharacterFallsInstead) {
  TCharacterE* c = Place(10, 10);
  TERef planeRef;
  planeRef.Adopt(new TKZDynamicWalkPlane);
  auto* plane = planeRef.As<TKZDynamicWalkPlane>();
  plane->surfaceType = 1;  // a wall
  ASSERT_EQ(world.GetDynamicWalkPlanes().AddPlane(plane), 0);
  // Puts the character on the layer of the moving plane, which is how it comes to stand on that
  // wall.
  c->nodeLayer = plane->layerId;
  c->snapState = 0;
  // The first call only makes the character fall. The second finds it falling already and queues
  // the knock-back as usual.
  c->ApplyKnockBack(TCKnockBackRecord{});
  EXPECT_TRUE(c->stateFlags & TCharacterE::kStateFalling);
  EXPECT_EQ(c->behaviorManager.GetQueueCount(), 0) << "no knock-back";
  c->ApplyKnockBack(TCKnockBackRecord{});
  EXPECT_EQ(c->behaviorManager.GetQueueCount(), 1) << "already falling: the knock-back goes on";
  // The character leaves the plane's layer before the plane goes, so it is not left on a layer
  // that no longer exists.
  c->nodeLayer = kTerrain;
  world.GetDynamicWalkPlanes().RemovePlane(plane);
}

// Strengths 5 and 3 with margins 1 and 3: a weak knock-back only when the
// stronger faces the other.
TEST_F(KnockBack, ChargeCollisionsNeedTheMarginAndTheFacing) {
  // Without a tumble or fall action nobody can be knocked back, and each refusal below would pass
  // for the wrong reason.
  AddAction<FakeResource<kFallAR, kFallAE>>();
  Resolve();
  // The weaker character needs a resource of its own for its score, and with it a fall action of
  // its own.
  TCharacterR weakKind;
  {
    TERef fall;
    fall.Adopt(new FakeResource<kFallAR, kFallAE>());
    weakKind.actionList.Add(fall.Get());
  }
  ASSERT_EQ(weakKind.ResolveLinks(), 0);
  weakKind.chargeStrengthScore = 3.0f;
  kind.chargeStrengthScore = 5.0f;
  TCharacterE* a = Place(10, 10);
  TCharacterE* b = Place(14, 10);
  // Place has bound the shared resource, so that one must be let go before the weak one is bound.
  b->UnbindResource();
  ASSERT_EQ(b->BindResource(&weakKind), 0);
  const TEVector3 east = {1.0f, 0.0f, 0.0f};
  const TEVector3 west = {-1.0f, 0.0f, 0.0f};

  Face(a, west);
  // The strengths differ by 5 - 3 = 2, which is above the weak margin of 1 but not above the
  // strong margin of 3. Only the facing stands in the way: b is to the east and a looks west.
  EXPECT_FALSE(ResolveChargeCollision(a, b, 1.0f, 3.0f)) << "facing away";
  EXPECT_FALSE(b->IsKnockedBack());
  Face(a, {0.7f, 0.0f, 0.714f});  // dot 0.7: not enough
  EXPECT_FALSE(ResolveChargeCollision(b, a, 1.0f, 3.0f));
  EXPECT_FALSE(ResolveChargeCollision(a, b, 2.0f, 3.0f)) << "the difference must be above the weak margin";
  Face(a, east);
  // The arguments are swapped, yet b is the one knocked back: the scores decide who is the
  // stronger, not the order.
  EXPECT_TRUE(ResolveChargeCollision(b, a, 1.0f, 3.0f)) << "either order";
  KnockBackDouble* knocked = QueuedKnockBack(b);
  ASSERT_NE(knocked, nullptr);
  EXPECT_EQ(knocked->knockInfo.kind, 0) << "weak";
  EXPECT_EQ(knocked->knockInfo.distance, 6.0f);
  EXPECT_EQ(knocked->knockInfo.damageFactor, 0.0f);
  EXPECT_FALSE(a->IsKnockedBack());

  // The queued knock-back has to go first, because a character that has one ignores the next.
  b->behaviorManager.FlushQueue();
  // The same difference of 2 is now above the strong margin of 1, so the knock-back is a strong
  // one.
  EXPECT_TRUE(ResolveChargeCollision(a, b, 0.5f, 1.0f));
  EXPECT_EQ(QueuedKnockBack(b)->knockInfo.kind, 1) << "strong";
  weakKind.chargeStrengthScore = 5.0f;
  b->behaviorManager.FlushQueue();
  // A difference of 0 is above a margin of -1, so the margins alone would let this pass. Equal
  // strengths are refused all the same.
  EXPECT_FALSE(ResolveChargeCollision(a, b, -1.0f, -1.0f)) << "equal strengths";
  b->behaviorManager.FlushQueue();
  // The weak resource is a local of this test, so b must be off it before it is destroyed.
  b->UnbindResource();
  b->BindResource(&kind);  // the fixture's teardown deactivates bound characters
  weakKind.ReleaseLinks();
}

TEST_F(KnockBack, ChargeVictimsTurnWithinFortyFiveDegrees) {
  AddAction<FakeResource<kFallAR, kFallAE>>();
  Resolve();
  TCharacterE* attacker = Place(10, 10);
  float widest = 0.0f;
  for (int32_t i = 0; i < 60; ++i) {
    // A new victim for each round, since one with a knock-back in its queue would ignore the next.
    TCharacterE* victim = Place(12, 10);
    attacker->KnockBackByCharge(victim, {0.0f, 0.0f, 1.0f}, attacker, true);
    const KnockBackDouble* b = QueuedKnockBack(victim);
    ASSERT_NE(b, nullptr);
    const TEVector3 d = b->knockInfo.direction;
    EXPECT_NEAR(d.x * d.x + d.z * d.z, 1.0f, 1e-5f);
    // The charge goes along +z, so the angle of the result from +z is the turn itself, and the
    // sign does not matter.
    widest = std::max(widest, std::fabs(std::atan2(d.x, d.z)));
  }
  EXPECT_LE(widest, 0.7853982f + 1e-5f);
  // If the turns are spread evenly over 45 degrees to either side, the chance that all 60 stay
  // within 0.5 is less than one in a hundred billion.
  EXPECT_GT(widest, 0.5f) << "the turn is random";
}

TEST_F(KnockBack, ChargeDamageIsSentOnlyWhenItSumsAboveZero) {
  AddAction<FakeResource<kFallAR, kFallAE>>();
  Resolve();
  TCharacterE* attacker = Place(10, 10);
  TCharacterE* victim = Place(12, 10);
  const float before = victim->lifeTracker.life;
  // The knock-back is queued even though there is no damage to send, so the queue has to be
  // cleared before the second charge.
  attacker->KnockBackByCharge(victim, {1.0f, 0.0f, 0.0f}, attacker, false);
  EXPECT_EQ(victim->lifeTracker.life, before) << "no charge damage";
  victim->behaviorManager.Clear();
  victim->behaviorManager.character = victim;  // Clear forgets its character
  // Attacker and victim share this resource, so the change reaches the attacker although it is
  // already bound.
  kind.chargeDamage.channels[kChannelPhysical] = 4.0f;
  attacker->KnockBackByCharge(victim, {1.0f, 0.0f, 0.0f}, attacker, false);
  EXPECT_LT(victim->lifeTracker.life, before) << "message 0x70009 reached the life tracker";
  EXPECT_TRUE(victim->IsKnockedBack());
  kind.chargeDamage.channels[kChannelPhysical] = 0.0f;
}

// Nodes are half a metre apart: 4 nodes are 2 m and within the range of 3 m, while 6 nodes are
// exactly 3 m and fall outside it.
TEST_F(KnockBack, GroupChargeStrengthCountsMembersStrictlyInRange) {
  kind.chargeStrengthScore = 2.0f;
  kind.chargeCheckRange = 3.0f;
  TCharacterE* c = Place(10, 10);
  TCharacterE* near = Place(14, 10);  // 2 m
  TCharacterE* edge = Place(10, 16);  // 3 m: not counted
  EXPECT_EQ(c->GetGroupChargeStrength(), 2.0f) << "alone without a group";
  TERef group;
  group.Adopt(new TGroupE());
  auto* g = group.As<TGroupE>();
  g->id = 77;
  // Id, link and member list are three separate records of the same membership, and all of them
  // are set by hand.
  for (TCharacterE* m : {c, near, edge}) {
    m->groupId = 77;
    m->group = g;
    g->AddMember(m);
  }
  // Its own 2 plus the 2 of the near member. With the edge one it would be 6.
  EXPECT_EQ(c->GetGroupChargeStrength(), 4.0f);
  // The members are taken out while the group still exists, as its last reference goes at the end
  // of this test.
  for (TCharacterE* m : {c, near, edge}) g->RemoveMember(m);
}

// A charging group's members run into another group's: each victim is
// knocked back, its formation hears of it, and its reaction starts a tumble.
TEST_F(KnockBack, AChargingGroupKnocksAnothersMembersBack) {
  AddAction<FakeResource<kTumbleAR, kTumbleAE>>();
  Resolve();
  kind.chargeStrengthScore = 1.0f;
  // The chargers get a resource of their own, with three times the score of the defenders.
  TCharacterR chargerKind;
  ASSERT_EQ(chargerKind.ResolveLinks(), 0);
  chargerKind.chargeStrengthScore = 3.0f;
  TERef attackersHeld, defendersHeld;
  attackersHeld.Adopt(new TGroupE());
  defendersHeld.Adopt(new CharacterKnockBackFormationGroup());
  auto* attackers = attackersHeld.As<TGroupE>();
  auto* defenders = static_cast<CharacterKnockBackFormationGroup*>(defendersHeld.Get());
  attackers->id = 1;
  defenders->id = 2;
  // Two lines a metre apart face to face: each side's members count each
  // other's strength (9 against 3).
  std::vector<TCharacterE*> charging, standing;
  // Members stand 1 m apart within a line and the two lines are 2 m apart, with the chargers
  // facing the defenders along +z.
  for (int32_t i = 0; i < 3; ++i) {
    TCharacterE* a = Place(10 + 2 * i, 10);
    a->UnbindResource();
    ASSERT_EQ(a->BindResource(&chargerKind), 0);
    a->groupId = 1;
    a->group = attackers;
    attackers->AddMember(a);
    Face(a, {0.0f, 0.0f, 1.0f});
    charging.push_back(a);
    TCharacterE* d = Place(10 + 2 * i, 14);
    d->groupId = 2;
    d->group = defenders;
    defenders->AddMember(d);
    standing.push_back(d);
  }
  // Group strengths are compared here: 3 x 3 = 9 against 3 x 1 = 3. The difference of 6 is above
  // the strong margin of 1.5, while a single pair would differ by only 2.
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_TRUE(ResolveChargeCollision(charging[i], standing[i], 0.5f, 1.5f)) << i;
  // One report for each victim, in the order of the collisions.
  ASSERT_EQ(defenders->hits.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    TCharacterE* d = standing[static_cast<size_t>(i)];
    EXPECT_EQ(defenders->hits[static_cast<size_t>(i)], d);
    ASSERT_TRUE(d->IsKnockedBack()) << i;
    KnockBackDouble* b = QueuedKnockBack(d);
    EXPECT_EQ(b->knockInfo.kind, 1) << "strong";
    // The charge goes along +z, and even a turn of 45 degrees leaves z at 0.7071.
    EXPECT_GT(b->knockInfo.direction.z, 0.7f) << "away from the charge";
    EXPECT_FALSE(charging[static_cast<size_t>(i)]->IsKnockedBack());
  }
  // The chargers go back to the fixture's resource before their own, a local of this test, is
  // destroyed.
  for (TCharacterE* a : charging) {
    attackers->RemoveMember(a);
    a->UnbindResource();
    a->BindResource(&kind);
  }
  for (TCharacterE* d : standing) defenders->RemoveMember(d);
  chargerKind.ReleaseLinks();
}

// ---- Jumping away ---------------------------------------------------------------------

TEST_F(KnockBack, JumpAwayJumpsToANodeAwayFromTheThreat) {
  AddAction<ContextJump>();
  Resolve();
  TCharacterE* c = Place(20, 20);
  TCThreatRecord threat;
  // The threat is 4 nodes, or 2 m, to the west, so a jump away from it has to end at a higher x.
  ASSERT_GE(Nodes().GetNodePosition({16, 20, kTerrain}, &threat.position), 0);
  threat.radius = 0.5f;
  threat.flag = 1;
  ASSERT_GE(c->JumpAwayFrom(&threat, 1), 0);
  ASSERT_EQ(Jumps().size(), 1u);
  const JumpSeen& jump = Jumps()[0];
  EXPECT_EQ(jump.targetKind, kMoveTargetKindNode);
  EXPECT_EQ(jump.arcMode, 1);
  EXPECT_EQ(jump.orientationMode, 2) << "the flag byte is set";
  EXPECT_EQ(jump.anticipate, 0);
  EXPECT_EQ(jump.land, 1);
  EXPECT_EQ(jump.tumble, 1);
  EXPECT_GT(jump.node.x, 20) << "away from the threat";
  ExpectSessionClosed();
}

TEST_F(KnockBack, JumpAwayWithoutThreatOrParentTakesARandomDirection) {
  AddAction<ContextJump>();
  Resolve();
  TCharacterE* c = Place(30, 30);
  ASSERT_GE(c->JumpAwayFrom(nullptr, 2), 0);
  ASSERT_EQ(Jumps().size(), 1u);
  const TKZNode to = Jumps()[0].node;
  const int32_t dx = to.x - 30, dz = to.z - 30;
  // Squared and in nodes, which spares the root: 4 means at least 2 nodes, or 1 m.
  EXPECT_GE(dx * dx + dz * dz, 4) << "at least one and a half touch ranges away";
  EXPECT_EQ(Jumps()[0].orientationMode, 3) << "a plain jump onto a node off the terrain layer";
}

TEST_F(KnockBack, JumpAwayKeepsTheHazardBitAndItsFailures) {
  AddAction<ContextJump>();
  Resolve();
  TCharacterE* c = Place(30, 30);
  c->stateFlags |= TCharacterE::kStateAvoidHazards;
  // Only the position is moved, so the search for a node to land on comes up empty and the call
  // fails late, after the hazard bit has been dealt with.
  c->worldTransform.position = {500.0f, -100.0f, 500.0f};  // far from every node
  EXPECT_EQ(c->JumpAwayFrom(nullptr, 2), -1) << "nothing found";
  EXPECT_TRUE(c->stateFlags & TCharacterE::kStateAvoidHazards) << "kind 2 leaves the bit as it was";
  // Now the bit starts out clear. Kind 1 sets it while searching and has to take it back on the
  // failed path too.
  c->stateFlags &= ~TCharacterE::kStateAvoidHazards;
  EXPECT_EQ(c->JumpAwayFrom(nullptr, 1), -1);
  EXPECT_FALSE(c->stateFlags & TCharacterE::kStateAvoidHazards) << "kind 1 sets it only for the search";
  ExpectSessionClosed();

  TERef loose;
  // This character was never placed in a world. That is told apart by -2, while a search without
  // result gives -1.
  loose.Adopt(new TCharacterE());
  EXPECT_EQ(loose.As<TCharacterE>()->JumpAwayFrom(nullptr, 1), -2) << "no node filter";
  EXPECT_TRUE(Jumps().empty());
}

// ---- The jump over a movement link ---------------------------------------------------

TEST_F(KnockBack, LinkJumpTakesTheNearestUsableNode) {
  auto* jump = AddAction<ContextJump>();
  // The first try asks for another context and finds nothing, which forces the retry.
  jump->context = 0;  // only the fallback context
  Resolve();
  TCharacterE* c = Place(10, 10);
  Wall(12, 10);
  // The walled node is the nearest at 1 m, then come 5 m and 2.5 m. The farther usable node is
  // listed first, so taking the first that fits would give the wrong one.
  const TKZNode nodes[] = {{12, 10, kTerrain}, {20, 10, kTerrain}, {15, 10, kTerrain}};
  TCMovementLink link;
  // The link only points at the array, so the array must live as long as the link is used.
  link.nodes = nodes;
  // With a count of 1 the link shows only the walled node, so there is nowhere to land.
  link.nodeCount = 1;
  link.centre = c->GetWorldTransform().position;
  link.radius = 10.0f;
  EXPECT_EQ(c->StartLinkJump(link, nullptr), -1) << "no usable node";
  ExpectSessionClosed();

  link.nodeCount = 3;
  ASSERT_GE(c->StartLinkJump(link, nullptr), 0);
  ASSERT_EQ(Jumps().size(), 1u) << "the kind-3 jump finds no resource: one retry as kind 0";
  EXPECT_EQ(Jumps()[0].context, 0);
  EXPECT_EQ(Jumps()[0].node, (TKZNode{15, 10, kTerrain})) << "the nearest usable";
  EXPECT_EQ(Jumps()[0].arcMode, 3);
  EXPECT_EQ(Jumps()[0].orientationMode, 3);
  EXPECT_EQ(Jumps()[0].anticipate, 0);
  EXPECT_EQ(Jumps()[0].land, 0);
  ExpectSessionClosed();

  // The resource now answers context 4 only, so a jump that is recorded must have asked for that
  // one.
  jump->context = 4;
  link.entityFlags = 0x100000;
  TCHopDescription hop;
  ASSERT_GE(c->StartLinkJump(link, &hop), 0) << "a flagged link jumps even with a hop";
  EXPECT_EQ(Jumps().back().context, 4);

  link.entityFlags = 0;
  ASSERT_GE(c->StartLinkJump(link, &hop), 0);
  // The hop was queued last, behind the jumps from the earlier calls.
  RecordingAction* hopped = Queued(*c, c->actionControl.GetQueueCount() - 1);
  EXPECT_EQ(hopped->GetClassId(), kHopMoveAE) << "a flat link hops";
  // The chosen landing node is written back into the caller's hop description.
  EXPECT_EQ(hop.node, (TKZNode{15, 10, kTerrain}));
  EXPECT_EQ(Jumps().size(), 2u);
  ExpectSessionClosed();
}

}  // namespace

namespace {

// A character activated twice without a deactivation holds one count, so
// its deactivation leaves the world's table empty.
TEST_F(KnockBack, ActivatingTwiceCountsTheCharacterOnce) {
  TCharacterE* c = Place(10, 10);
  // Place has already activated the character, so it is taken out first and the count starts from
  // none.
  c->Deactivate();
  c->Activate(&world);
  c->Activate(&world);
  // An active character is counted under group 1 or 2. The sum is checked, so it does not matter
  // which one it was put in.
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&world, 1) + TCharacterE::GetUpdateGroupCount(&world, 2), 1);
  c->Deactivate();
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&world, 1) + TCharacterE::GetUpdateGroupCount(&world, 2), 0);
}

}  // namespace
