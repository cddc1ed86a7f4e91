// Erupts: the creature put on the target node, the grasp window around its
// bone (liftable characters reserved at a mouth point and held by a
// bone-attached behaviour, the others damaged once), devouring past the
// moment or at the stop, the refused targets and the stored form; the
// bone-attached behaviour's hold and release.
#include <gtest/gtest.h>

#include <vector>

#include "game/Actions/Creatures/EruptActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

namespace {

// A character in the grasp's reach: counts the grasp damage it is sent.
class Victim : public TCharacterE {
 public:
  // Counts the message and then passes it on, so the damage still reaches the life tracker.
  void Notify(TENotifyMessage* message) override {
    if (message->code == TLifeTrackerE::kMessageDirectDamage) ++damaged;
    TCharacterE::Notify(message);
  }
  // The body as its bounding sphere.
  bool ModelsIntersectSphere(const TRESphere& sphere) override {
    // Two spheres meet when the squared distance between their centres is at most the square of
    // the summed radii; touching counts. The victims are given no model, so this stands in for the
    // model test.
    const TRESphere& own = GetEntityBoundingSphere();
    const float dx = own.centre.x - sphere.centre.x, dy = own.centre.y - sphere.centre.y,
                dz = own.centre.z - sphere.centre.z;
    const float reach = own.radius + sphere.radius;
    return dx * dx + dy * dy + dz * dz <= reach * reach;
  }
  int32_t damaged = 0;
};

// A creature with a skeleton and three attach points at its mouth, plus the victims a test places.
// The fixture owns the resources, the attach points and the placement that the creature's tracker
// is bound to, so they must outlive that binding.
class Erupts : public bodytest::BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    erupt = AddAction<TCEruptAR>(TCEruptAR::kClassId);
    Link(erupt->animation, "[SYSTEM]SWING\\1");  // 1 s
    erupt->graspBone.SetBoneName("Head");
    // Half of a victim's 10 life, so one hit can be seen without killing.
    erupt->graspDamage.channels[kChannelPhysical] = 5.0f;
    liftable.Adopt(new TCharacterR());
    heavy.Adopt(new TCharacterR());
    // Sends heavy victims down the damage path; the others rely on the resource's default of being
    // liftable.
    heavy.As<TCharacterR>()->liftable = 0;
    TCharacterE* c = Stand(20, 20);
    InDefaultSet(erupt);
    bodyHeld.Adopt(new TREModelResource);
    // The skeleton is built before the model reaches the mixer. It has a bone named "Head" but
    // none named "Tail", which a later test relies on.
    mixertest::BuildPlainSkeleton(&bodyHeld.As<TREModelResource>()->frameSet);
    ASSERT_EQ(c->mixer.SetModel(bodyHeld.As<TREModelResource>(), kind()), 0);
    // Points 0 and 1 share a type and point 2 has another, so a grasp that ignored the type could
    // be caught holding point 2.
    for (int32_t type : {5, 5, 0}) {
      auto* point = new TAttachPoint;
      mouth.points.Add(point);
      // The list keeps its own reference after Add, so the creator's is dropped here; the same
      // goes for the property below.
      point->Release();
      auto* prop = new TATRAttachPointProp;
      prop->type = type;
      mouth.props.Add(prop);
      prop->Release();
    }
    ASSERT_EQ(c->attachParent.Bind(c, &mouth, &placement), 0);
  }
  void TearDown() override {
    // Victims go first: their behaviours and attachments refer to the creature's points, so they
    // are cleared while the creature's tracker is still bound.
    for (Victim* v : victims) {
      v->behaviorManager.Clear();
      v->behaviorManager.character = v;  // Clear forgets its character
      v->attachChild.DetachAll();
    }
    if (characterHeld) {
      Character()->actionControl.Reset();
      // The tracker was bound to mouth and placement, which are members of this fixture, so it is
      // unbound before they are destroyed.
      Character()->attachParent.Unbind();
      Character()->mixer.Reset();
    }
    BodyWorld::TearDown();
    // Released after the world is torn down, since the placed characters are bound to these
    // resources.
    liftable.ReleaseRef();
    heavy.ReleaseRef();
    bodyHeld.ReleaseRef();
  }
  Victim* Add(int32_t x, int32_t z, bool canLift) {
    auto* v = Place<Victim>(At(x, z), 0.5f);
    EXPECT_EQ(v->BindResource((canLift ? liftable : heavy).As<TCharacterR>()), 0);
    v->lifeTracker.Bind(&kind()->lifeValues);
    v->lifeTracker.maximumLife = 10.0f;
    v->lifeTracker.life = 10.0f;
    v->stateFlags |= TCharacterE::kStateActive;
    victims.push_back(v);
    return v;
  }
  // The creature erupts at the node (x, z).
  TCEruptAE* Begin(int32_t x, int32_t z) {
    // Null covers two kinds of refusal: StartErupt itself may fail, or it queues the action and
    // the action is refused when the step tries to start it, which leaves no current action.
    TCEruptRequest request;
    request.target.node = {x, z, bodytest::kTerrain};
    request.target.position = At(x, z);
    request.canTarget = 0;
    if (Character()->StartErupt(request) < 0) return nullptr;
    Step(100000);  // starts
    return static_cast<TCEruptAE*>(Character()->actionControl.GetCurrentAction());
  }
  TBoneAttachedB* HoldOf(TCharacterE* v) {
    return static_cast<TBoneAttachedB*>(v->behaviorManager.FindLastBehavior(TBoneAttachedB::kClassId));
  }
  // Finds a hold still waiting in the queue. The tests start holds by hand, so a hold stays
  // findable here until the queue is cleared.
  TBoneAttachedB* Queued(TCharacterE* v) {
    for (int32_t i = 0; i < v->behaviorManager.GetQueueCount(); ++i)
      if (auto* b = v->behaviorManager.GetQueueEntry(i).behavior.As<TBoneAttachedB>()) return b;
    return nullptr;
  }
  // The creature's attach point the character holds (reserved or attached), or -1.
  int32_t PointOf(TCharacterE* v) {
    // The index into states is the attach point's number. Free points are skipped before their
    // child is looked at, so an old child there cannot match.
    const auto& states = Character()->attachParent.states;
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].state != TAttachTrackerParentE::kStateFree && states[i].child.Get() == v)
        return static_cast<int32_t>(i);
    return -1;
  }
  int32_t PointState(TCharacterE* v) {
    const int32_t i = PointOf(v);
    return i < 0 ? TAttachTrackerParentE::kStateFree : Character()->attachParent.states[static_cast<size_t>(i)].state;
  }
  // Reserved and attached points count alike, so a second grasp of the same character would show
  // as 2.
  int32_t PointsInUse() {
    int32_t n = 0;
    for (const auto& state : Character()->attachParent.states)
      if (state.state != TAttachTrackerParentE::kStateFree) ++n;
    return n;
  }

  TCEruptAR* erupt = nullptr;
  TERef liftable, heavy, bodyHeld;
  TAttachTrackerR mouth;
  TAttachPlacement placement;
  std::vector<Victim*> victims;
};

TEST_F(Erupts, MovesToTheTargetNodeAndGraspsOnlyInsideTheWindow) {
  // Nodes are half a metre apart; the grasp radius is 3 m.
  Victim* light = Add(24, 24, true);    // 1.4 m from the target
  Victim* weighty = Add(18, 22, false);  // 2 m
  // Its body has a radius of 0.5 m, so its near edge is 3.5 m away, still outside the 3 m grasp.
  Victim* far = Add(30, 22, true);      // 4 m
  TCEruptAE* action = Begin(22, 22);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(Character()->GetNode(), (TKZNode{22, 22, bodytest::kTerrain})) << "put on the target node";
  // With a duration of 1 s each step of 0.1 s moves the eruption on by a fraction of 0.1, which
  // the fractions below count on.
  EXPECT_EQ(action->duration, 1000000);
  EXPECT_EQ(Queued(light), nullptr) << "fraction 0 is not inside the window";
  Step(100000);  // fraction 0.1
  TBoneAttachedB* hold = Queued(light);
  ASSERT_NE(hold, nullptr) << "the liftable one is grasped";
  EXPECT_EQ(hold->holdMode, 20);
  EXPECT_EQ(PointState(light), TAttachTrackerParentE::kStateReserved) << "at a mouth point";
  EXPECT_NE(PointOf(light), 2) << "never the point of another colour";
  EXPECT_EQ(light->damaged, 0);
  EXPECT_EQ(weighty->damaged, 1) << "the one that cannot be lifted is damaged";
  EXPECT_LT(weighty->lifeTracker.life, 10.0f);
  EXPECT_EQ(far->damaged, 0);
  EXPECT_EQ(Queued(far), nullptr);
  Step(100000);  // 0.2
  EXPECT_EQ(weighty->damaged, 1) << "once per eruption";
  // The reserved point already marks the character as taken, although the attached state flag is
  // not set until the hold starts.
  EXPECT_EQ(PointsInUse(), 1) << "a character grasped already (its hold not started yet) is not grasped again";
  EXPECT_EQ(Queued(light), hold);
  EXPECT_EQ(light->behaviorManager.GetQueueCount(), 1);
  // Half a metre from the target and liftable, so the closed window is the one thing that keeps it
  // from being grasped.
  Victim* late = Add(23, 22, true);
  Step(100000);  // 0.3: the window is closed (exclusive)
  Step(100000);  // 0.4
  EXPECT_EQ(Queued(late), nullptr) << "after the window nothing is grasped";
  EXPECT_EQ(Character()->attachParent.lockCount, 0) << "every pass closes the tracker again";
}

// Playing the behaviour manager's part, the grasped character's behaviour
// starts and hangs it at the mouth; the stop before the devour moment
// devours it: ten times its maximum life, or killed with a gibbed body.
TEST_F(Erupts, AHeldCharacterIsDevouredAtTheStopOrPastTheMoment) {
  // Both rounds use one fixture, so the victim of the first stays beside the second one, dead. It
  // must not be grasped again, or the count of points in use would be 2.
  for (bool stopEarly : {true, false}) {
    SCOPED_TRACE(stopEarly ? "stopped before the moment" : "past the moment");
    Victim* light = Add(21, 21, true);
    TCEruptAE* action = Begin(20, 20);
    ASSERT_NE(action, nullptr);
    Step(100000);
    TBoneAttachedB* hold = Queued(light);
    ASSERT_NE(hold, nullptr);
    ASSERT_EQ(hold->Start(hold->character), 0);
    EXPECT_NE(light->stateFlags & TCharacterE::kStateAttached, 0u);
    EXPECT_NE(light->stateFlags & TBoneAttachedB::kStateHeld, 0u);
    // Starting the hold turns the reservation into an attachment at the same tracker.
    EXPECT_EQ(PointState(light), TAttachTrackerParentE::kStateAttached);
    Step(100000);  // 0.2: hanging here, not grasped again
    EXPECT_EQ(PointsInUse(), 1);
    EXPECT_EQ(light->lifeTracker.life, 10.0f);
    if (stopEarly) {
      Character()->actionControl.Reset();
      EXPECT_EQ(light->lifeTracker.life, 0.0f) << "devoured at the stop";
    } else {
      for (int i = 0; i < 3; ++i) Step(100000);  // 0.5: not past it
      EXPECT_EQ(light->lifeTracker.life, 10.0f);
      // The moment is passed strictly: at 0.5 the victim still has its 10 life, and the next pass,
      // at 0.6, takes it all.
      Step(100000);  // 0.6
      EXPECT_EQ(light->lifeTracker.life, 0.0f);
      EXPECT_TRUE(action->devourMomentReached);
      Character()->actionControl.Reset();
    }
    // Called with zeros: letting go depends on the victim's life and not on time passing.
    hold->Update(0, 0);
    EXPECT_TRUE(hold->IsFinished()) << "a dead character lets go";
    EXPECT_EQ(light->stateFlags & TCharacterE::kStateAttached, 0u);
    EXPECT_EQ(PointsInUse(), 0);
    light->behaviorManager.Clear();
    light->behaviorManager.character = light;  // Clear forgets its character
  }
}

TEST_F(Erupts, TargetsWithoutANodeOrWhereTheCreatureCannotStandAreRefused) {
  const TKZNode before = Character()->GetNode();
  TCEruptRequest unset;
  // The request is accepted and queued; the missing node is noticed when the action starts, so the
  // refusal shows as no current action.
  EXPECT_GE(Character()->StartErupt(unset), 0);
  Step(100000);
  EXPECT_EQ(Character()->actionControl.GetCurrentAction(), nullptr) << "no node: refused";
  move_grid::Wall(MoveSystem(), 30, 30, bodytest::kTerrain);
  EXPECT_EQ(Begin(30, 30), nullptr);
  // The node has to be checked before the creature is put on it, or a refused eruption would leave
  // it in the wall.
  EXPECT_EQ(Character()->GetNode(), before) << "not moved";
}

// A creature without the grasp bone (or without a model) grasps nothing.
TEST_F(Erupts, WithoutTheGraspBoneNothingIsGrasped) {
  erupt->graspBone.SetBoneName("Tail");
  // Near enough to be grasped in other tests, so an empty queue here comes from the missing bone.
  Victim* light = Add(21, 21, true);
  ASSERT_NE(Begin(20, 20), nullptr);
  Step(100000);
  EXPECT_EQ(Queued(light), nullptr);
  EXPECT_EQ(light->damaged, 0);
  Character()->actionControl.Reset();
  Character()->mixer.Reset();
  // The valid bone name is restored so that the second half tests the missing model alone.
  erupt->graspBone.SetBoneName("Head");
  ASSERT_NE(Begin(20, 20), nullptr);
  Step(100000);
  EXPECT_EQ(Queued(light), nullptr);
  EXPECT_EQ(light->damaged, 0);
}

// The bone-attached behaviour: who may hang, the release when the holder
// dies, and a reserved point given back when the behaviour is flushed
// before it starts.
TEST_F(Erupts, TheHoldReleasesWhenTheHolderDiesOrItIsFlushed) {
  Victim* light = Add(21, 21, true);
  // Not queued or attached to anything; it is just asked. Each condition is broken alone and then
  // restored, so each refusal has one cause and the victim can be grasped afterwards.
  TBoneAttachedB probe;
  EXPECT_TRUE(probe.CanBeAttached(light));
  light->lifeTracker.life = 0.0f;
  EXPECT_FALSE(probe.CanBeAttached(light)) << "no life left";
  light->lifeTracker.life = 10.0f;
  light->stateFlags |= TCharacterE::kStateNotTargetable;
  EXPECT_FALSE(probe.CanBeAttached(light)) << "untargetable";
  light->stateFlags &= ~TCharacterE::kStateNotTargetable;
  EXPECT_FALSE(probe.CanBeAttached(nullptr));

  ASSERT_NE(Begin(20, 20), nullptr);
  Step(100000);
  TBoneAttachedB* hold = Queued(light);
  ASSERT_NE(hold, nullptr);
  // The argument tells why the behaviour leaves the queue: 0 when it is about to start and still
  // needs its point, 1 when it is flushed and must give the point back.
  hold->OnDequeued(0);
  EXPECT_EQ(PointState(light), TAttachTrackerParentE::kStateReserved) << "starting keeps the point";
  hold->OnDequeued(1);
  EXPECT_EQ(PointsInUse(), 0) << "flushed: the point is given back";
  EXPECT_EQ(hold->attachKey, -1);
  EXPECT_EQ(hold->Start(hold->character), -1) << "no request left";
  // Takes the flushed hold out of the queue, where Queued would otherwise find it again in place
  // of the new one.
  light->behaviorManager.Clear();
  light->behaviorManager.character = light;  // Clear forgets its character

  Step(100000);  // still inside the window: grasped again
  hold = Queued(light);
  ASSERT_NE(hold, nullptr);
  ASSERT_EQ(hold->Start(hold->character), 0);
  // With both alive the hold goes on, which shows that the release below comes from the holder's
  // death.
  hold->Update(0, 0);
  EXPECT_FALSE(hold->IsFinished());
  Character()->lifeTracker.life = 0.0f;
  hold->Update(0, 0);
  EXPECT_TRUE(hold->IsFinished()) << "the holder has no life left";
  EXPECT_EQ(light->stateFlags & (TCharacterE::kStateAttached | TBoneAttachedB::kStateHeld), 0u);
  Character()->lifeTracker.life = 100.0f;
}

TEST(EruptResources, StoredFieldsFromTheTable) {
  TCEruptAR erupt;
  EXPECT_EQ(erupt.significance, 4);
  EXPECT_STREQ(erupt.GetDisplayName(), "Erupt");
  // These four values differ from the defaults; fields at their default may be left out of the
  // archive, as the end of the test shows.
  erupt.graspRadius = 4.5f;
  erupt.graspStart = 0.1f;
  erupt.graspStop = 0.6f;
  erupt.devourMoment = 0.8f;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(erupt);
  std::vector<int32_t> ids;
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 30, 40)) ids.push_back(e.first);
  EXPECT_EQ(ids, (std::vector<int32_t>{31, 32, 33, 34, 35, 36}));
  // The range includes both ends, so 31 to 31 picks out one entry; its bytes must be those of the
  // plain float.
  const auto radius = testsupport::ArchiveEntriesBetween(bytes, 31, 31);
  ASSERT_EQ(radius.size(), 1u);
  EXPECT_EQ(radius[0].second, testsupport::ByteFixture().F32(4.5f).Vector());
  const auto moment = testsupport::ArchiveEntriesBetween(bytes, 36, 36);
  ASSERT_EQ(moment.size(), 1u);
  EXPECT_EQ(moment[0].second, testsupport::ByteFixture().F32(0.8f).Vector());
  // Read into a fresh object, so the values can only have come from the archive. Floats are stored
  // bit for bit, which allows exact comparison.
  TCEruptAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.graspRadius, 4.5f);
  EXPECT_EQ(read.graspStart, 0.1f);
  EXPECT_EQ(read.graspStop, 0.6f);
  EXPECT_EQ(read.devourMoment, 0.8f);
  TCEruptAR defaults;
  const std::vector<uint8_t> plain = testsupport::WriteArchive(defaults);
  EXPECT_TRUE(testsupport::ArchiveEntriesBetween(plain, 31, 31).empty()) << "defaults are left out";
  // Split into two checks around 32 and 33, about which nothing is claimed for a default resource.
  EXPECT_TRUE(testsupport::ArchiveEntriesBetween(plain, 34, 36).empty());
  // Cuts the archive every 3 bytes, starting with nothing at all. The result is ignored; the
  // reader has to return from each prefix, and each gets a new object.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    TCEruptAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

}  // namespace
