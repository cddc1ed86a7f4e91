// Joints and the world's reports: what reaches the SDK at which step, and
// what the game's receivers are told, over the recording back end (reports
// injected) and over Bullet.
#include <gtest/gtest.h>

#include <algorithm>

#include "physics/PhysicsCommands.h"
#include "physics/tests/PhysicsTestWorld.h"

namespace {

namespace pp = plat::physics;

using PhysicsJoint = PhysicsTestWorld;

// Gets the SDK-side body that injected reports name. The tests here ask for it only after a step
// has activated the actor.
pp::Body* BodyOf(TPXCActor* actor) { return static_cast<TXActor*>(actor)->GetBody(); }

// Answers a joint's break as told, writing down each.
struct BreakReporter : TPXCJointBreakReporter {
  // The state is read during the call, because a true answer has the joint released within the
  // same step.
  bool OnJointBreak(TPXCJoint* joint, const TEVector3& anchor, float impulse) override {
    seen.push_back({joint, anchor, impulse, joint->GetState()});
    return release;
  }
  struct Seen {
    TPXCJoint* joint;
    TEVector3 anchor;
    float impulse;
    int32_t state;
  };
  std::vector<Seen> seen;
  // The answer given to every break: false keeps the joint, true lets it go. A test may switch it
  // between steps.
  bool release = false;
};

TEST_F(PhysicsJoint, AStaticSideIsTheWorldAndReleaseRetiresOnceAfterTheActors) {
  TPXCActor* wall = Box(TPXCActor::kStatic);
  TPXCActor* piece = Box(TPXCActor::kDynamic, {0.0f, 8.0f, 0.0f});
  TPXCJoint* joint = world->CreateJoint();
  ASSERT_NE(joint, nullptr);
  // Creating and defining a joint only notes what is wanted; the SDK joint is made by the next
  // step, even one of length 0.
  EXPECT_EQ(joint->GetState(), TPXCJoint::kPending);
  joint->DefineFixed(wall, piece, {0.0f, 9.0f, 0.0f});
  // On a 64-bit build this value does not fit in 32 bits, so a narrower field would cut it and the
  // comparison after activation would fail.
  joint->SetUserValue(~uintptr_t{0} - 1);  // pointer-sized
  TPXCActor* a = nullptr;
  TPXCActor* b = nullptr;
  // While the joint is pending both actors come back as they were defined, the static one
  // included. After activation the static side reads as null.
  joint->GetActors(&a, &b);
  EXPECT_EQ(a, wall);
  EXPECT_EQ(b, piece);
  world->Step(0);
  EXPECT_EQ(joint->GetState(), TPXCJoint::kActive);
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "createJoint"),
            std::vector<std::string>{"createJoint joint1 world " + Name(piece) + " at 0 9 0"});
  // The SDK joint points back at the game's joint, which gives a way from one to the other when
  // only the SDK joint is at hand.
  EXPECT_EQ(static_cast<TXJoint*>(joint)->GetSdkJoint()->userData, joint);
  EXPECT_EQ(static_cast<TXJoint*>(joint)->GetDescription(), nullptr) << "freed with the activation";
  joint->GetActors(&a, &b);
  EXPECT_EQ(a, nullptr) << "the world side";
  EXPECT_EQ(b, piece);
  EXPECT_EQ(joint->GetUserValue(), ~uintptr_t{0} - 1);
  ASSERT_EQ(world->GetJointManager()->GetActive().size(), 1u);

  joint->SetBreakable(500.0f, 40.0f);
  world->Step(0);
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "setBreakable"), std::vector<std::string>{"setBreakable joint1 500 40"});

  // Released with its actor in one tick: the actor's body goes first.
  world->ReleaseActor(piece);
  // Released twice on purpose: the second call must add nothing, which the single releaseJoint
  // entry in the expected log shows.
  world->ReleaseJoint(joint);
  world->ReleaseJoint(joint);
  // The joint leaves the active list at once, but its SDK joint is released only by the next step.
  EXPECT_TRUE(world->GetJointManager()->GetActive().empty());
  // Marks the end of the log, so that Calls returns only what the coming step sends to the SDK.
  const size_t from = LogSize();
  world->Step(0);
  const std::vector<std::string> calls = Calls(from);
  const std::vector<std::string> expected = {"releaseActor #2", "releaseJoint joint1"};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(world->GetJointManager()->GetToFree().empty());
}

// Pending joints that never become SDK joints: released in their creation
// tick, without both actors, or refused. A breakable limit set on any of
// them reaches nothing.
TEST_F(PhysicsJoint, JointsThatNeverActivateTakeNoCommands) {
  TPXCActor* one = Box(TPXCActor::kDynamic);
  TPXCActor* two = Box(TPXCActor::kDynamic);
  TPXCJoint* released = world->CreateJoint();
  released->DefineFixed(one, two, {});
  released->SetBreakable(1.0f, 1.0f);
  world->ReleaseJoint(released);
  // The actors are swapped here, so actorA would read two if a released joint still took a
  // definition.
  released->DefineFixed(two, one, {});
  EXPECT_EQ(static_cast<TXJoint*>(released)->GetDescription()->actorA, one) << "released: no longer defined";
  TPXCJoint* halfDefined = world->CreateJoint();
  halfDefined->DefineFixed(one, nullptr, {});
  halfDefined->SetBreakable(1.0f, 1.0f);
  TPXCJoint* undefined = world->CreateJoint();
  TPXCJoint* twoStatics = world->CreateJoint();
  TPXCActor* floor = Box(TPXCActor::kStatic);
  twoStatics->DefineFixed(floor, floor, {});
  world->Step(0);
  TPXCJoint* refused = world->CreateJoint();
  refused->DefineFixed(one, two, {});
  // Armed only after the first step, so that the refusal meets this joint's creation and is not
  // spent on that of twoStatics.
  pp::RefuseNext(Sdk(), "CreateJoint");
  world->Step(0);
  // The joint has already failed by now. The step that follows gives a wrongly queued limit the
  // chance to show up in the log.
  refused->SetBreakable(1.0f, 1.0f);
  world->Step(0);
  // Two statics leave the SDK no body; the other refusal is the injected one.
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "createJoint"),
            (std::vector<std::string>{"createJoint refused", "createJoint refused"}));
  EXPECT_TRUE(pp::RecordingLogOf(Sdk(), "setBreakable").empty());
  // The joint called released is left out, as it was given back before the first step; these four
  // went through a step and failed.
  for (TPXCJoint* joint : {halfDefined, undefined, twoStatics, refused}) {
    EXPECT_EQ(joint->GetState(), TPXCJoint::kFailed);
    // Starts as a real actor, so the null read afterwards must have been written by GetActors. The
    // second argument shows that a caller may pass null for a side it does not want.
    TPXCActor* a = one;
    joint->GetActors(&a, nullptr);
    EXPECT_EQ(a, nullptr);
  }
  EXPECT_TRUE(world->GetJointManager()->GetActive().empty());
  // A failed joint has no SDK joint behind it, so releasing it must send nothing to the SDK.
  world->ReleaseJoint(refused);
  world->Step(0);
  EXPECT_TRUE(pp::RecordingLogOf(Sdk(), "releaseJoint").empty());
  // The others are freed by the shut-down (the leak check sees them).
}

TEST_F(PhysicsJoint, BreaksAskTheReporterWhichMayReleaseTheJoint) {
  TPXCActor* one = Box(TPXCActor::kDynamic);
  TPXCActor* two = Box(TPXCActor::kDynamic);
  TPXCJoint* kept = world->CreateJoint();
  kept->DefineFixed(one, two, {1.0f, 2.0f, 3.0f});
  TPXCJoint* let = world->CreateJoint();
  let->DefineFixed(two, one, {4.0f, 5.0f, 6.0f});
  world->Step(0);
  pp::Scene* scene = world->GetScene();
  pp::Joint* keptSdk = static_cast<TXJoint*>(kept)->GetSdkJoint();
  pp::Joint* letSdk = static_cast<TXJoint*>(let)->GetSdkJoint();

  // Without a reporter nothing is asked.
  pp::InjectJointBreak(scene, keptSdk, 7.0f);
  world->Step(0);
  BreakReporter reporter;
  // Set only after the first break's step. The count of 1 after the next step then shows that the
  // earlier break was not saved up for a later reporter.
  world->SetJointBreakReporter(&reporter);
  EXPECT_EQ(world->GetJointBreakReporter(), &reporter);
  EXPECT_TRUE(reporter.seen.empty());

  pp::InjectJointBreak(scene, keptSdk, 7.0f);
  world->Step(0);
  ASSERT_EQ(reporter.seen.size(), 1u);
  EXPECT_EQ(reporter.seen[0].joint, kept);
  // The anchor reported is the one given to DefineFixed, here (1, 2, 3).
  EXPECT_FLOAT_EQ(reporter.seen[0].anchor.y, 2.0f);
  EXPECT_FLOAT_EQ(reporter.seen[0].impulse, 7.0f);
  EXPECT_EQ(kept->GetState(), TPXCJoint::kActive) << "answered false";

  reporter.release = true;
  pp::InjectJointBreak(scene, letSdk, 9.0f);
  // Both reports reach the same step. The first is answered true and releases the joint, so the
  // total becomes 2 and not 3.
  pp::InjectJointBreak(scene, letSdk, 9.0f);  // a released joint is not asked again
  const size_t from = LogSize();
  world->Step(0);
  ASSERT_EQ(reporter.seen.size(), 2u);
  EXPECT_EQ(reporter.seen[1].joint, let);
  EXPECT_FLOAT_EQ(reporter.seen[1].anchor.z, 6.0f);
  EXPECT_EQ(Calls(from), std::vector<std::string>{"releaseJoint joint2"}) << "released within the same step";
  EXPECT_EQ(kept->GetState(), TPXCJoint::kActive);
}

// A receiver that writes down every call with its kind.
struct LevelReceiver : TPXCContactReporter {
  // The level belongs to the receiver and not to the actor, so the same contact can be told in
  // different detail to each side.
  explicit LevelReceiver(int32_t level) { reportLevel = level; }
  void OnContact(TPXCActor* other, void* entity, uint32_t events) override {
    // The first value is the kind, numbered like the level that asks for such calls; a normal or
    // point that the call does not carry is left zero.
    seen.push_back({1, other, entity, events, {}, {}});
  }
  void OnContactPatch(TPXCActor* other, void* entity, uint32_t events, const TEVector3& normal) override {
    seen.push_back({2, other, entity, events, normal, {}});
  }
  void OnContactPoint(TPXCActor* other, void* entity, uint32_t events, const TEVector3& normal,
                      const TEVector3& point) override {
    seen.push_back({3, other, entity, events, normal, point});
  }
  struct Seen {
    int kind;
    TPXCActor* other;
    void* entity;
    uint32_t events;
    TEVector3 normal, point;
  };
  std::vector<Seen> seen;
};

TEST_F(PhysicsJoint, EachReceiverGetsTheCallsOfItsLevelOnly) {
  TPXCActor* actors[4];
  // The loop variable is a reference to the pointer, so the assignment fills the array itself.
  for (TPXCActor*& actor : actors) actor = Box(TPXCActor::kDynamic);
  TPXCActor* silent = Box(TPXCActor::kDynamic);
  TPXCActor* without = Box(TPXCActor::kDynamic);
  LevelReceiver receivers[4] = {LevelReceiver(0), LevelReceiver(1), LevelReceiver(2), LevelReceiver(3)};
  for (int i = 0; i < 4; ++i) actors[i]->SetContactReporter(&receivers[i]);
  LevelReceiver quiet(0);
  silent->SetContactReporter(&quiet);
  world->Step(0);
  // Two patches: two points, then one.
  const std::vector<pp::ContactPoint> points = {
      {0, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {0, {0.0f, 1.0f, 0.0f}, {2.0f, 0.0f, 0.0f}},
      {1, {1.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}},
  };
  pp::Scene* scene = world->GetScene();
  // The same contact goes to four pairs that differ only in the receiver's level. The other side
  // has no receiver, so every call recorded comes from side a.
  for (int i = 0; i < 4; ++i) pp::InjectContact(scene, BodyOf(actors[i]), BodyOf(without), 2, points);
  pp::InjectContact(scene, BodyOf(silent), BodyOf(without), 2, points);  // level 0 and no receiver: no call
  world->Step(0);
  EXPECT_TRUE(receivers[0].seen.empty());
  EXPECT_TRUE(quiet.seen.empty());
  // Level 1 gives one call per pair, level 2 one per patch and level 3 one per point. Three points
  // in two patches therefore make 1, 2 and 3 calls.
  ASSERT_EQ(receivers[1].seen.size(), 1u);
  EXPECT_EQ(receivers[1].seen[0].kind, 1);
  EXPECT_EQ(receivers[1].seen[0].other, without);
  ASSERT_EQ(receivers[2].seen.size(), 2u);
  // Entry 1 is the second patch, the one whose normal lies along x; the first patch's normal lies
  // along y.
  EXPECT_EQ(receivers[2].seen[1].kind, 2);
  EXPECT_FLOAT_EQ(receivers[2].seen[1].normal.x, 1.0f);
  ASSERT_EQ(receivers[3].seen.size(), 3u) << "one per point, no OnContact";
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(receivers[3].seen[i].kind, 3);
    // The points were given x values of 1, 2 and 3, so i + 1 also checks that they arrive in
    // order.
    EXPECT_FLOAT_EQ(receivers[3].seen[i].point.x, static_cast<float>(i + 1));
  }
  EXPECT_FLOAT_EQ(receivers[3].seen[2].normal.x, 1.0f);

  // Both sides with receivers: side a's first, each told of the other.
  pp::InjectContact(scene, BodyOf(actors[3]), BodyOf(actors[1]), 4, {points[0]});
  world->Step(0);
  // The counts go on from the first contact: level 1 had one call and gets a second, level 3 had
  // three and gets a fourth for the single point.
  ASSERT_EQ(receivers[1].seen.size(), 2u);
  EXPECT_EQ(receivers[1].seen[1].other, actors[3]);
  EXPECT_EQ(receivers[1].seen[1].events, 4u);
  ASSERT_EQ(receivers[3].seen.size(), 4u);
  EXPECT_EQ(receivers[3].seen[3].other, actors[1]);
}

TEST_F(PhysicsJoint, ADetachedBodyReportsItsEntityUntilForgotten) {
  TPXCActor* body = Box(TPXCActor::kStatic);
  int entity = 0;
  body->SetEntity(&entity);
  // Asked for while the actor is still pending; the step below activates it and moves its body to
  // the manager's list of detached ones.
  body->DetachAfterActivation();
  TPXCActor* actor = Box(TPXCActor::kDynamic);
  LevelReceiver receiver(1);
  actor->SetContactReporter(&receiver);
  world->Step(0);
  ASSERT_EQ(world->GetActorManager()->GetDetachedBodies().size(), 1u);
  pp::Body* detached = world->GetActorManager()->GetDetachedBodies()[0];
  pp::InjectContact(world->GetScene(), detached, BodyOf(actor), 2);
  world->Step(0);
  // After this the world must no longer hand out the pointer. The contact itself is still
  // reported, with a null entity, so the receiver ends with two calls.
  world->ForgetEntity(&entity);
  pp::InjectContact(world->GetScene(), detached, BodyOf(actor), 4);
  world->Step(0);
  ASSERT_EQ(receiver.seen.size(), 2u);
  EXPECT_EQ(receiver.seen[0].other, nullptr);
  EXPECT_EQ(receiver.seen[0].entity, &entity);
  EXPECT_EQ(receiver.seen[1].entity, nullptr);
}

TEST_F(PhysicsJoint, AnExplosionListsAnActorOnceWhateverItsShapes) {
  TPXCActor* actor = Box(TPXCActor::kDynamic);
  TPXCActor* pending = Box(TPXCActor::kDynamic);
  world->Step(0);
  pp::Body* body = BodyOf(actor);
  // The report names a body once per shape, so one actor can appear several times; null entries
  // are passed over.
  pp::Body* shapes[4] = {body, nullptr, body, body};
  TXExplosionEffectNotify notify;
  EXPECT_TRUE(notify.OnEntityReport(shapes, 4));
  EXPECT_EQ(notify.actors, std::vector<TXActor*>{static_cast<TXActor*>(actor)});
  // No step follows, so the SDK has not yet been told to release the body. The actor is already
  // inactive, though, and that alone keeps it out of the list.
  world->ReleaseActor(actor);
  TXExplosionEffectNotify afterRelease;
  afterRelease.OnEntityReport(shapes, 1);
  EXPECT_TRUE(afterRelease.actors.empty()) << "only active owners";
  (void)pending;
}

// Over Bullet: a joint to a static actor holds a dynamic box at the anchor;
// a break the reporter declines leaves the joint active; a static trigger
// tells of entering, then leaving.
TEST(PhysicsOnBullet, JointsHoldAndBreakAndTriggersTellEntryThenExit) {
  ASSERT_EQ(PXCSystem::InitializePXC(), 0);
  TPXCWorld* world = PXCSystem::CreateWorld();
  ASSERT_NE(world, nullptr);
  PhysicsWorldDesc desc;
  desc.gravity = {0.0f, -9.8f, 0.0f};
  ASSERT_EQ(world->Init(desc), 0);
  BreakReporter reporter;
  world->SetJointBreakReporter(&reporter);
  // Makes a cube with sides of 1, static unless asked otherwise, and places it before the step
  // that activates it.
  auto box = [&](float x, float y, bool dynamic) {
    TPXCActor* actor = world->CreateActor();
    actor->AddBoxShape({1.0f, 1.0f, 1.0f}, PhysicsPose{}, "box");
    if (dynamic) actor->MakeDynamic(50.0f, false);
    PhysicsPose pose;
    pose.position = {x, y, 0.0f};
    actor->SetInitialPose(pose);
    return actor;
  };
  TPXCActor* beam = box(0.0f, 10.0f, false);
  // With centres at y 10 and 9 the two cubes touch at 9.5, which is where the joint is anchored.
  // The second pair stands the same way 5 further along x.
  TPXCActor* held = box(0.0f, 9.0f, true);
  TPXCActor* weak = box(5.0f, 9.0f, true);
  TPXCActor* weakHook = box(5.0f, 10.0f, false);
  TPXCJoint* strong = world->CreateJoint();
  strong->DefineFixed(beam, held, {0.0f, 9.5f, 0.0f});
  TPXCJoint* brittle = world->CreateJoint();
  brittle->DefineFixed(weakHook, weak, {5.0f, 9.5f, 0.0f});
  brittle->SetBreakable(1.0f, 1.0f);  // before activation: does nothing
  world->Step(16667);
  // The limit has to be set again now that the joint is active; the earlier call left it
  // unbreakable.
  brittle->SetBreakable(1.0f, 1.0f);
  // A trigger zone below the falling box's path.
  TPXCActor* zone = world->CreateActor();
  zone->AddBoxShape({2.0f, 1.0f, 2.0f}, PhysicsPose{}, "zone");
  zone->MakeStaticTrigger();
  PhysicsPose zonePose;
  // The zone spans y 3.5 to 4.5 and x 4 to 6, so the cube falling from y 9 at x 5 passes right
  // through it.
  zonePose.position = {5.0f, 4.0f, 0.0f};
  zone->SetInitialPose(zonePose);
  LevelReceiver entered(1);
  zone->SetContactReporter(&entered);
  // Ninety steps of 16667 microseconds are about 1.5 s. A free fall then covers about 11 units,
  // taking the loose cube from y 9 to about -2, below both the zone and 0.
  for (int i = 0; i < 90; ++i) world->Step(16667);
  // Waits for the last step to end before poses and reports are read.
  world->WaitForStep();
  EXPECT_NEAR(held->GetPose().position.y, 9.0f, 0.05f) << "held at the anchor";
  EXPECT_LT(weak->GetPose().position.y, 0.0f) << "broke and fell";
  ASSERT_EQ(reporter.seen.size(), 1u);
  EXPECT_EQ(reporter.seen[0].joint, brittle);
  // A force limit of 1 acting over one step of 1/60 s is an impulse of 1/60, so a break cannot
  // report less.
  EXPECT_GE(reporter.seen[0].impulse, 1.0f / 60.0f);
  EXPECT_EQ(brittle->GetState(), TPXCJoint::kActive) << "declined: active, its SDK joint broken";
  EXPECT_EQ(strong->GetState(), TPXCJoint::kActive);
  // One call for entering and one for leaving: the steps spent inside the zone add none.
  ASSERT_EQ(entered.seen.size(), 2u);
  EXPECT_EQ(entered.seen[0].events, 2u);
  EXPECT_EQ(entered.seen[0].other, weak);
  EXPECT_EQ(entered.seen[1].events, 4u);
  PXCSystem::ShutdownPXC();
}

}  // namespace
