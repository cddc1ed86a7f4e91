// Actors and their deferred commands over the recording back end: what each
// operation asks of the SDK at the next step, by kind and state.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>

#include "base/System/EDebug.h"
#include "physics/PhysicsCommands.h"
#include "physics/tests/PhysicsTestWorld.h"

namespace {

namespace pp = plat::physics;

using PhysicsActor = PhysicsTestWorld;

// Replaces every "#B" with the actor's body name.
std::vector<std::string> Named(std::vector<std::string> calls, const std::string& name) {
  // `calls` is taken by value, so the case table keeps its placeholders. Each search starts again
  // at the front and ends only because a body name holds no "#B" itself. With the name "#3",
  // "setActorPairFlags #B #B 6" becomes "setActorPairFlags #3 #3 6".
  for (std::string& call : calls)
    for (size_t at = call.find("#B"); at != std::string::npos; at = call.find("#B"))
      call.replace(at, 2, name);
  return calls;
}

// Each row compares the whole log slice of one step, so an empty list means the SDK was called for
// nothing at all, not merely that one call is missing.
TEST_F(PhysicsActor, OperationsByKindAndStateReachTheSdkAtTheNextStep) {
  // kReleasedThisTick releases the actor after the operation but before the step. The queued
  // command then has to drop out, leaving releaseActor as the only call.
  enum State { kActive, kReleasedThisTick };
  struct Case {
    const char* what;
    int32_t kind;
    State state;
    std::function<void(TPXCActor*)> operation;
    std::vector<std::string> calls;
  };
  // The lambdas below capture this by reference, so it has to be declared before the table and
  // outlive it.
  PhysicsPose moved;
  moved.position = {1.0f, 2.0f, 3.0f};
  // Three rules hide in the rows: a negative damping reaches the SDK as 0, a pose set on a dynamic
  // actor is never sent, and a kinematic actor or a trigger gets moveGlobalPose instead.
  const Case cases[] = {
      {"force", TPXCActor::kDynamic, kActive, [](TPXCActor* a) { a->ApplyForce({1, 2, 3}); }, {"addForce #B 1 2 3"}},
      {"force at", TPXCActor::kDynamic, kActive,
       [](TPXCActor* a) { a->ApplyForceAtWorldPos({1, 0, 0}, {0, 5, 0}); }, {"addForceAtPos #B 1 0 0 at 0 5 0"}},
      {"torque", TPXCActor::kDynamic, kActive, [](TPXCActor* a) { a->ApplyTorque({0, 4, 0}); }, {"addTorque #B 0 4 0"}},
      {"force on one released this tick", TPXCActor::kDynamic, kReleasedThisTick,
       [](TPXCActor* a) { a->ApplyForce({1, 2, 3}); }, {"releaseActor #B"}},
      {"sleep", TPXCActor::kDynamic, kActive, [](TPXCActor* a) { a->Sleep(); }, {"putToSleep #B"}},
      {"wake", TPXCActor::kDynamic, kActive, [](TPXCActor* a) { a->Wake(); }, {"wakeUp #B 0.4"}},
      {"damping -1", TPXCActor::kDynamic, kActive, [](TPXCActor* a) { a->SetLinearDamping(-1.0f); },
       {"setLinearDamping #B 0"}},
      {"angular damping", TPXCActor::kDynamic, kActive, [](TPXCActor* a) { a->SetAngularDamping(0.25f); },
       {"setAngularDamping #B 0.25"}},
      {"pose of a dynamic actor", TPXCActor::kDynamic, kActive, [&](TPXCActor* a) { a->SetGlobalPose(moved); }, {}},
      {"pose of a kinematic actor", TPXCActor::kKinematic, kActive, [&](TPXCActor* a) { a->SetGlobalPose(moved); },
       {"moveGlobalPose #B 1 2 3"}},
      {"pose of a trigger", TPXCActor::kStaticTrigger, kActive, [&](TPXCActor* a) { a->SetGlobalPose(moved); },
       {"moveGlobalPose #B 1 2 3"}},
      {"pose of one released this tick", TPXCActor::kKinematic, kReleasedThisTick,
       [&](TPXCActor* a) { a->SetGlobalPose(moved); }, {"releaseActor #B"}},
      {"kinematic", TPXCActor::kDynamic, kActive, [](TPXCActor* a) { a->SetKinematic(true); },
       {"raiseBodyFlag #B 128"}},
      {"dynamic", TPXCActor::kKinematic, kActive, [](TPXCActor* a) { a->SetKinematic(false); },
       {"clearBodyFlag #B 128"}},
      {"no presence", TPXCActor::kDynamic, kActive, [](TPXCActor* a) { a->SetHasPhysicalPresence(false); },
       {"raiseActorFlag #B 2"}},
      {"presence", TPXCActor::kDynamic, kActive, [](TPXCActor* a) { a->SetHasPhysicalPresence(true); },
       {"clearActorFlag #B 2"}},
      {"group", TPXCActor::kStatic, kActive, [](TPXCActor* a) { a->ChangeCollisionGroup(5); }, {"setGroup #B 5"}},
      {"interest with itself", TPXCActor::kDynamic, kActive,
       [](TPXCActor* a) { a->RegisterContactInterest(a, 6); }, {"setActorPairFlags #B #B 6"}},
  };
  for (const Case& c : cases) {
    TPXCActor* actor = Box(c.kind);
    // The first step gives the actor its body. Without it the name could not be read from the
    // body, and the creation calls would land in the slice compared below.
    world->Step(0);
    const std::string name = Name(actor);
    const size_t start = LogSize();
    c.operation(actor);
    // The release comes after the operation on purpose: the command is already queued and must
    // find out at the step that its actor has gone.
    if (c.state == kReleasedThisTick) world->ReleaseActor(actor);
    world->Step(0);
    EXPECT_EQ(Calls(start), Named(c.calls, name)) << c.what;
    // The other rows have already released their actor. These do it here, so that no body is left
    // in the world for the next row.
    if (c.state == kActive) {
      world->ReleaseActor(actor);
      world->Step(0);
    }
  }
}

// The first logged call must be createActor with the full descriptor, and the rest must match in
// order, so a new set-up call in the activation code shows up here as a failure.
TEST_F(PhysicsActor, ActivationBuildsTheBodyFromTheDescription) {
  struct Case {
    const char* what;
    std::function<void(TPXCActor*)> fill;
    std::string created;                 // the createActor entry, after "createActor #n "
    std::vector<std::string> thenCalls;  // what follows it
  };
  const PhysicsPose identity;
  // AddBoxShape takes full sizes and halves them: (2, 4, 6) is logged as 1 2 3. The sphere's
  // radius and the capsule's two sizes pass through unchanged.
  const Case cases[] = {
      {"static box of (2, 4, 6): half extents", [&](TPXCActor* a) { a->AddBoxShape({2, 4, 6}, identity, "b"); },
       "static density 0 group 0 flags 0 at 0 0 0 shapes 2(1 2 3 0 f120008 g0 m0)", {}},
      {"dynamic with throw",
       [&](TPXCActor* a) {
         a->AddSphereShape(0.5f, identity, nullptr);
         a->MakeDynamic(3.0f, false);
         a->SetInitialLinearVelocity({1, 0, 0});
         a->SetInitialAngularVelocity({0, 2, 0});
         // The two groups travel by different routes. The actor group is part of the descriptor
         // ("group 7"), while the shape group follows as a setGroup call once the body exists, and
         // the shape itself still says g0.
         a->SetShapeGroup(4);
         a->SetActorGroup(7);
       },
       "dynamic density 3 group 7 flags 0 at 0 0 0 shapes 1(0.5 0 0 0 f120008 g0 m0)",
       {"setGroup #B 4", "clearBodyFlag #B 128", "setLinearVelocity #B 1 0 0", "setAngularVelocity #B 0 2 0"}},
      {"kinematic set while pending",
       [&](TPXCActor* a) {
         a->AddCapsuleShape(0.5f, 2.0f, identity, nullptr);
         a->MakeDynamic(1.0f, false);
         // The flag goes out twice in this row. The row above never calls SetKinematic and yet has
         // one clearBodyFlag, so activation writes the flag in any case and setting it while
         // pending adds a call.
         a->SetKinematic(true);
       },
       "dynamic density 1 group 0 flags 0 at 0 0 0 shapes 3(0.5 2 0 0 f120008 g0 m0)",
       {"raiseBodyFlag #B 128", "raiseBodyFlag #B 128"}},
      {"trigger with continuous collision",
       [&](TPXCActor* a) {
         a->AddBoxShape({1, 1, 1}, identity, nullptr);
         a->MakeStaticTrigger();
         // Nothing follows the creation of a static trigger: what was asked for is carried by the
         // descriptor and its shape flags.
         a->EnableContinuousCollision();
       },
       "static density 0 group 0 flags 0 at 0 0 0 shapes 2(0.5 0.5 0.5 0 f12200b g0 m0)", {}},
  };
  for (const Case& c : cases) {
    TPXCActor* actor = world->CreateActor();
    c.fill(actor);
    // Taken before the step and after the fill, since filling only edits the description and the
    // calls of interest come from activation.
    const size_t start = LogSize();
    world->Step(0);
    const std::vector<std::string> calls = Calls(start);
    ASSERT_FALSE(calls.empty()) << c.what;
    // The name can be asked for only now, because the body it is read from was made by the step.
    const std::string name = Name(actor);
    EXPECT_EQ(calls[0], "createActor " + name + " " + c.created) << c.what;
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()), Named(c.thenCalls, name)) << c.what;
    EXPECT_EQ(actor->GetState(), TPXCActor::kActive);
    world->ReleaseActor(actor);
    world->Step(0);
  }
}

// With creation and release in the same tick the SDK sees neither createActor nor releaseActor,
// and the force queued in between is dropped as well.
TEST_F(PhysicsActor, ReleasedInItsCreationTickNeverGetsABody) {
  TPXCActor* actor = Box(TPXCActor::kDynamic);
  actor->ApplyForce({1, 1, 1});
  world->ReleaseActor(actor);
  world->ReleaseActor(actor);  // twice: once on the list
  // The state changes at the call itself, before any step, whereas the lists are emptied by the
  // step.
  EXPECT_EQ(actor->GetState(), TPXCActor::kReleased);
  const size_t start = LogSize();
  world->Step(0);
  EXPECT_TRUE(Calls(start).empty());
  EXPECT_TRUE(world->GetActorManager()->GetToFree().empty());
  EXPECT_TRUE(world->GetActorManager()->GetPending().empty());
}

// A step reads back the results of the step before it, so values seen after a call to Step are one
// step old. The expectations below depend on that lag.
TEST_F(PhysicsActor, ReadBackFollowsKindSleepAndFlags) {
  TPXCActor* falling = Box(TPXCActor::kDynamic);
  TPXCActor* kinematic = Box(TPXCActor::kKinematic, {5.0f, 1.0f, 0.0f});
  falling->SetReadBackFlags(TPXCActor::kReadPose | TPXCActor::kReadLinearVelocity | TPXCActor::kReadEnergy);
  world->Step(100000);  // activates, then falls for 0.1 s
  world->Step(100000);  // reads that back
  // One step of 0.1 s gives -1, an acceleration of 10 units per second squared. The second step's
  // own fall is not visible yet; it would make this -2.
  EXPECT_NEAR(falling->GetLinearVelocity().y, -1.0f, 1e-5f);
  EXPECT_LT(falling->GetPose().position.y, 10.0f);
  EXPECT_GT(falling->GetKineticEnergy(), 0.0f);
  EXPECT_EQ(falling->GetAngularVelocity().y, 0.0f) << "not asked for";

  // The SDK moving a kinematic body, or a sleeping one: not read back.
  static_cast<TXActor*>(kinematic)->GetBody()->MoveGlobalPose({{9, 9, 9}, {}});
  falling->Sleep();
  world->Step(100000);  // puts it to sleep after this step's read-back
  // Saved after the step, because that step still read back the fall from the one before. From
  // here on the stored pose must stand still.
  const PhysicsPose asleep = falling->GetPose();
  // Moves the body behind the actor's back. If a sleeping body were read back, the next step would
  // bring y = 7 into the actor.
  static_cast<TXActor*>(falling)->GetBody()->MoveGlobalPose({{7, 7, 7}, {}});
  world->Step(100000);
  EXPECT_EQ(falling->GetPose().position.y, asleep.position.y);
  EXPECT_EQ(kinematic->GetPose().position.x, 5.0f);
}

// The debug texts posted while it lives.
struct WarnCapture {
  // The queue is started before the handler is added, and the destructor undoes both in reverse.
  // The handler is registered with `this`, so it has to be removed before the object goes.
  WarnCapture() {
    StartDebugQueue();
    AddDebugHandler(this, &Handler);
  }
  ~WarnCapture() {
    RemoveDebugHandler(this, &Handler);
    StopDebugQueue();
  }
  // `self` is the pointer given to AddDebugHandler. The text is copied into a string, so the list
  // does not depend on how long the message lives.
  static void Handler(const TEDebugMessage* message, void* self) {
    static_cast<WarnCapture*>(self)->texts.emplace_back(message->text);
  }
  // Returns everything since construction, not just what is new. To show that nothing was added,
  // compare the sizes of two results.
  std::vector<std::string> Drained() {
    DrainDebugMessages();
    return texts;
  }
  std::vector<std::string> texts;
};

// An actor whose body the SDK refused still becomes kActive. Code that reaches for the body must
// therefore test it for null and not rely on the state.
TEST_F(PhysicsActor, RefusedBodyIsSkippedAfterwards) {
  WarnCapture warnings;
  // Has to be armed before the step, as that is where the body is created; Box only queues the
  // actor.
  pp::RefuseNext(Sdk(), "CreateActor");
  TPXCActor* actor = Box(TPXCActor::kDynamic);
  actor->ApplyForce({1, 0, 0});
  world->Step(100000);
  EXPECT_EQ(actor->GetState(), TPXCActor::kActive);
  EXPECT_EQ(static_cast<TXActor*>(actor)->GetBody(), nullptr);
  actor->SetGlobalPose(PhysicsPose{});
  actor->Sleep();
  world->Step(100000);
  EXPECT_TRUE(pp::RecordingLogOf(Sdk(), "addForce").empty());
  EXPECT_TRUE(pp::RecordingLogOf(Sdk(), "putToSleep").empty());
  // With no body there is nothing to read back, so the pose stays as it was described and the mass
  // reads 0.
  EXPECT_EQ(actor->GetPose().position.y, 10.0f);
  EXPECT_EQ(actor->GetMass(), 0.0f);
  // The refusal is in the "PhysicsWarn" channel, as is the pose ignored for
  // a dynamic actor.
  const std::vector<std::string> texts = warnings.Drained();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Couldn't create actor NO NAME!\n"), texts.end());
  actor->SetName("crate");
  actor->SetGlobalPose(PhysicsPose{});
  world->Step(0);
  EXPECT_TRUE(warnings.Drained().size() == texts.size()) << "no body: the command does nothing";
  world->ReleaseActor(actor);
  world->Step(0);
}

TEST_F(PhysicsActor, CreateThenForceActivatesFirstAndAFullTickLosesNothing) {
  TPXCActor* actor = Box(TPXCActor::kDynamic);
  // Each force has its own x value, so the log proves order as well as count. Whole numbers are
  // used because the log prints them just as std::to_string(i) does.
  for (int32_t i = 0; i < 100; ++i) actor->ApplyForce({static_cast<float>(i), 0, 0});
  EXPECT_GT(world->GetCommandBuffer().used, 3u * 1024u);
  EXPECT_GE(world->GetCommandBuffer().capacity, world->GetCommandBuffer().used);
  const size_t start = LogSize();
  world->Step(0);
  const std::vector<std::string> calls = Calls(start);
  // 104 is 1 createActor, 3 set-up calls and 100 forces, which is why force i is looked up at
  // index 4 + i.
  ASSERT_EQ(calls.size(), 104u);  // the body, its three set-up calls, the forces
  EXPECT_EQ(calls[0].rfind("createActor", 0), 0u);
  for (int32_t i = 0; i < 100; ++i)
    EXPECT_EQ(calls[4 + static_cast<size_t>(i)], "addForce " + Name(actor) + " " + std::to_string(i) + " 0 0");
  // The step empties the buffer after running it; otherwise the next tick would repeat these
  // forces.
  EXPECT_EQ(world->GetCommandBuffer().used, 0u);
}

TEST_F(PhysicsActor, CommandsNameThemselves) {
  TXActor* actor = static_cast<TXActor*>(Box(TPXCActor::kDynamic));
  // Built on the stack and never queued, so only what the commands say about themselves is tested.
  // No force is applied.
  const TXActorApplyForceCommand force(actor, {0, 0, 0});
  const TXActorApplyForceAtWorldPosCommand at(actor, {0, 0, 0}, {0, 0, 0});
  EXPECT_STREQ(force.GetName(), "TXActorApplyForceCommand");
  EXPECT_EQ(at.GetSize(), sizeof(TXActorApplyForceAtWorldPosCommand));
  // The hash is pinned to a fixed value, so a change to how it is formed fails here.
  EXPECT_EQ(force.GetNameHash(), 0x60037691u) << std::hex << force.GetNameHash();
}

TEST_F(PhysicsActor, DetachedBodiesKeepTheirEntityUntilForgotten) {
  TPXCActor* source = Box(TPXCActor::kStatic);
  TPXCActor* detached = Box(TPXCActor::kStatic);
  // Only the address matters: it serves as an identity to find again in the record, and the int is
  // never read.
  int entity = 0;
  detached->SetEntity(&entity);
  detached->DetachAfterActivation();
  std::unique_ptr<TPXCNewActorCloneBuffer> clone = CreateNewActorCloneBuffer();
  // The copy has to be taken before the step, while the source is still pending. The same call
  // after the step is refused.
  EXPECT_TRUE(clone->AddActor(source));
  world->Step(0);
  EXPECT_FALSE(clone->AddActor(source)) << "no longer pending";
  world->CreateActorsFromDescriptions(clone.get());  // a copy of the source, detached
  world->Step(0);
  // Three bodies: the source, the detached actor and the copy made from the buffer. The last two
  // are the detached ones counted below, with the older one in front.
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "createActor").size(), 3u);
  const TXActorManager& manager = *world->GetActorManager();
  ASSERT_EQ(manager.GetDetachedBodies().size(), 2u);
  ASSERT_EQ(manager.GetDetachedRecords().size(), 2u);
  EXPECT_EQ(manager.GetDetachedRecords().front().entity, &entity);
  EXPECT_EQ(manager.GetDetachedRecords().front().owner, nullptr);
  // The SDK body points straight at its record, so a record must keep its address as others are
  // added. A container that moves its elements when it grows would leave this pointer dangling.
  EXPECT_EQ(manager.GetDetachedBodies().front()->userData, &manager.GetDetachedRecords().front());
  EXPECT_EQ(manager.GetStatic().size(), 1u) << "only the source keeps a wrapper";
  // Forgetting clears the entity in the record but leaves the record and its body in place.
  world->ForgetEntity(&entity);
  EXPECT_EQ(manager.GetDetachedRecords().front().entity, nullptr);
}

// A contact receiver that writes down what it is told.
struct Receiver : TPXCContactReporter {
  // `other` is stored as it comes and may be null, which happens when the other side was released
  // before the report was delivered.
  void OnContact(TPXCActor* other, void* entity, uint32_t events) override {
    seen.push_back({other, entity, events});
  }
  struct Seen {
    TPXCActor* other;
    void* entity;
    uint32_t events;
  };
  std::vector<Seen> seen;
};

// A contact between two bodies is told to both receivers, each hearing of the other. A trigger
// event is told only to the trigger's receiver, which is why rb has one entry although b entered
// the zone.
TEST_F(PhysicsActor, ReportsReachLiveReceiversWithTheOtherSide) {
  TPXCActor* a = Box(TPXCActor::kDynamic);
  TPXCActor* b = Box(TPXCActor::kDynamic);
  TPXCActor* zone = Box(TPXCActor::kStaticTrigger);
  int entityB = 0;
  b->SetEntity(&entityB);
  Receiver ra, rb, rz;
  a->SetContactReporter(&ra);
  b->SetContactReporter(&rb);
  zone->SetContactReporter(&rz);
  // The bodies must exist before events can be injected for them.
  world->Step(0);
  pp::Scene* scene = world->GetScene();
  auto body = [](TPXCActor* x) { return static_cast<TXActor*>(x)->GetBody(); };
  pp::InjectContact(scene, body(a), body(b), pp::kNotifyStartTouch);
  pp::InjectTrigger(scene, body(zone), body(b), pp::kTriggerEnter | pp::kTriggerLeave);
  world->Step(0);
  ASSERT_EQ(ra.seen.size(), 1u);
  EXPECT_EQ(ra.seen[0].other, b);
  EXPECT_EQ(ra.seen[0].entity, &entityB);
  EXPECT_EQ(ra.seen[0].events, 2u);
  ASSERT_EQ(rb.seen.size(), 1u);
  EXPECT_EQ(rb.seen[0].other, a);
  ASSERT_EQ(rz.seen.size(), 1u);
  // Both trigger events arrive in a single call with their bits joined, so a receiver has to test
  // bits and not compare whole values.
  EXPECT_EQ(rz.seen[0].events, 6u) << "enter 2 and leave 4";

  // A released actor's receiver hears nothing, and is no actor to the other.
  pp::InjectContact(scene, body(a), body(b), pp::kNotifyEndTouch);
  // Released after the contact was injected and before the step that delivers it, so the report
  // has to cope with a side that has gone in the meantime.
  world->ReleaseActor(b);
  world->Step(0);
  EXPECT_EQ(rb.seen.size(), 1u);
  ASSERT_EQ(ra.seen.size(), 2u);
  EXPECT_EQ(ra.seen[1].other, nullptr);
}

TEST_F(PhysicsActor, HeightFieldTilesFromTwelveBitSamples) {
  // 4095 is 128 units; cell (major m, minor n) at n + m * stride.
  std::vector<uint32_t> cells(3 * 4, 0);
  // Index 1 + 2 * 4 = 9. The stored value is 0x2FFF, and keeping the low twelve bits gives 0xFFF =
  // 4095.
  cells[1 + 2 * 4] = 4095 | 0x2000;  // major 2, minor 1, walkable bit dropped
  TPXCActor* actor = world->CreateActor();
  // The SDK height field is created by this call and not at the next step, which is why the
  // description and the log can be checked without stepping.
  actor->AddHeightFieldShape(TXHeightMap{cells.data(), 4, 3, 4}, 0, 0, 3, 4, "HeightField");
  const NewActorDescription* description = static_cast<TXActor*>(actor)->GetDescription();
  ASSERT_EQ(description->body.shapes.size(), 1u);
  const pp::ShapeDesc& shape = description->body.shapes[0];
  ASSERT_NE(shape.heightField, nullptr);
  EXPECT_EQ(shape.heightField->GetRows(), 4u) << "rows along the minor index";
  EXPECT_EQ(shape.heightField->GetColumns(), 3u);
  // The minor index comes first here: row 1, column 2 is the cell at major 2, minor 1.
  EXPECT_EQ(shape.heightField->GetHeight(1, 2), 4095);
  // The scale is 128 / 4095, so the largest sample lands on exactly 128 units.
  EXPECT_FLOAT_EQ(shape.heightField->GetHeight(1, 2) * shape.heightScale, 128.0f);
  EXPECT_EQ(shape.holeMaterial, 2);
  EXPECT_EQ(pp::RecordingLogOf(Sdk(), "createHeightField").back(), "createHeightField 4 x 3");
  // A tile past the map's end repeats its last cells.
  TPXCActor* edge = world->CreateActor();
  // The tile starts on the map's last cell, major 2 and minor 3. Its sample (1, 1) would be major
  // 3, minor 4, so both indices are held at the edge and cell 3 + 2 * 4 = 11 is read.
  edge->AddHeightFieldShape(TXHeightMap{cells.data(), 4, 3, 4}, 2, 3, 4, 5, nullptr);
  const pp::HeightField* field = static_cast<TXActor*>(edge)->GetDescription()->body.shapes[0].heightField;
  EXPECT_EQ(field->GetHeight(1, 1), static_cast<int16_t>(cells[3 + 2 * 4] & 0xFFF));
}

}  // namespace

#include "base/Resource/EResourceManager.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelLinks.h"

namespace {

TEST_F(PhysicsActor, ColliderBoxesBecomeBoxShapesAndBounds) {
  TEResourceManager manager;
  TERef collider;
  collider.Adopt(new TREColliderResource);
  TREOrientedBox boxes[2] = {};
  // A quarter turn about y (x to -z), half extents (1, 2, 3) at (5, 0, 0).
  boxes[0].axes[0] = {0, 0, -1};
  boxes[0].axes[1] = {0, 1, 0};
  boxes[0].axes[2] = {1, 0, 0};
  boxes[0].extents[0] = 1;
  boxes[0].extents[1] = 2;
  boxes[0].extents[2] = 3;
  boxes[0].centre = {5, 0, 0};
  // Axes of other lengths: made unit, the third their cross product.
  boxes[1].axes[0] = {2, 0, 0};
  boxes[1].axes[1] = {0, 3, 0};
  boxes[1].axes[2] = {0, 0, -9};
  boxes[1].extents[0] = boxes[1].extents[1] = boxes[1].extents[2] = 0.5f;
  collider.As<TREColliderResource>()->SetBoxes(boxes, 2);
  // Registered before the link is attached, since the link finds its target by this name.
  ASSERT_EQ(manager.RegisterResource(collider.As<TEResource>(), "[X]Walls", 41), S_OK);
  TEObject owner;
  TREColliderResourceLink link;
  link.SetTargetByName("[X]Walls");
  ASSERT_EQ(link.Attach(&owner, &manager, nullptr), S_OK);

  TPXCActor* actor = world->CreateActor();
  TREAABBox bounds;
  EXPECT_EQ(AddColliderBoxesToActor(&link, actor, &bounds), 2);
  // A reference into the description, not a copy, so the size check after the unresolved link sees
  // whether that call added anything.
  const std::vector<pp::ShapeDesc>& shapes = static_cast<TXActor*>(actor)->GetDescription()->body.shapes;
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].size[0], 1.0f);
  EXPECT_EQ(shapes[0].size[2], 3.0f);
  EXPECT_EQ(shapes[0].local.position.x, 5.0f);
  // A quarter turn about y is the quaternion (0, sin 45°, 0, cos 45°), hence the same 0.7071 in y
  // and w.
  EXPECT_NEAR(shapes[0].local.rotation.y, 0.70710678f, 1e-6f);
  EXPECT_NEAR(shapes[0].local.rotation.w, 0.70710678f, 1e-6f);
  // (2, 0, 0) and (0, 3, 0) become unit x and y, and their cross product is (0, 0, 1). The stored
  // third axis (0, 0, -9) points the other way and has no effect on the rotation.
  EXPECT_NEAR(shapes[1].local.rotation.w, 1.0f, 1e-6f) << "made the identity";
  // The corners as stored: the second box's axes keep their lengths there.
  EXPECT_EQ(bounds.minimum_.x, -1.0f);
  EXPECT_EQ(bounds.maximum_.x, 8.0f);  // 5 + the third half extent along x
  // The first box reaches 2 in y; the second only 3 * 0.5 = 1.5.
  EXPECT_EQ(bounds.maximum_.y, 2.0f);
  // The second box's long third axis sets this: 0 - 9 * 0.5 = -4.5.
  EXPECT_EQ(bounds.minimum_.z, -4.5f);

  TREColliderResourceLink unresolved;
  unresolved.SetTargetByName("[X]Nothing");
  unresolved.Attach(&owner, &manager, nullptr);
  // A link without a resource adds no shapes and returns 0. The null bounds pointer shows that the
  // bounds are optional.
  EXPECT_EQ(AddColliderBoxesToActor(&unresolved, actor, nullptr), 0);
  EXPECT_EQ(shapes.size(), 2u);
  // Both links let go before the resource is unregistered and before the owner and manager they
  // were attached with are destroyed.
  link.Detach();
  unresolved.Detach();
  manager.UnregisterResource(collider.As<TEResource>());
}

// A box record (an OBJ group's box, a model's bounding box) is one named box
// shape: a turned right-handed record keeps its axes, a left-handed one (as
// faces may give) gets its third axis negated.
TEST_F(PhysicsActor, BoxRecordsBecomeNamedBoxShapes) {
  // Right-handed: axis 0 cross axis 1 is (0, 0, -1) x (0, 1, 0) = (1, 0, 0), which is axis 2.
  TREOrientedBox turned{};
  turned.axes[0] = {0, 0, -1};
  turned.axes[1] = {0, 1, 0};
  turned.axes[2] = {1, 0, 0};
  turned.extents[0] = 1.0f;
  turned.extents[1] = 2.0f;
  turned.extents[2] = 3.0f;
  turned.centre = {4, 5, 6};
  // Left-handed: x cross y is (0, 0, 1), but axis 2 is (0, 0, -1). A quaternion cannot hold a
  // mirroring, so one axis has to be turned round; for a box that leaves the same solid.
  TREOrientedBox mirrored = turned;
  mirrored.axes[0] = {1, 0, 0};
  mirrored.axes[2] = {0, 0, -1};
  // Right-handed again: (1, 0, 0) x (0, 0, 1) = (0, -1, 0), so its axes must be kept as they are.
  TREOrientedBox tipped = turned;
  tipped.axes[0] = {1, 0, 0};
  tipped.axes[1] = {0, 0, 1};
  tipped.axes[2] = {0, -1, 0};
  TPXCActor* actor = world->CreateActor();
  AddBoxRecordShape(turned, actor, "Piece01");
  AddBoxRecordShape(mirrored, actor, "Piece02");
  AddBoxRecordShape(tipped, actor, "Piece03");
  // A null actor is accepted and adds nothing, so the count below stays at three.
  AddBoxRecordShape(turned, nullptr, "none");
  const std::vector<pp::ShapeDesc>& shapes = static_cast<TXActor*>(actor)->GetDescription()->body.shapes;
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_STREQ(shapes[0].name, "Piece01");
  EXPECT_STREQ(shapes[1].name, "Piece02");
  // The record already holds half extents, so they are taken as they are, unlike the full sizes
  // given to AddBoxShape.
  EXPECT_EQ(shapes[0].size[0], 1.0f) << "half extents (1, 2, 3)";
  EXPECT_EQ(shapes[0].size[1], 2.0f);
  EXPECT_EQ(shapes[0].size[2], 3.0f);
  EXPECT_EQ(shapes[0].local.position.z, 6.0f);
  EXPECT_NEAR(shapes[0].local.rotation.y, 0.70710678f, 1e-6f) << "a quarter turn about y";
  EXPECT_NEAR(shapes[0].local.rotation.w, 0.70710678f, 1e-6f);
  EXPECT_NEAR(shapes[1].local.rotation.w, 1.0f, 1e-6f) << "the mirrored box's third axis negated: the identity";
  EXPECT_NEAR(shapes[2].local.rotation.x, 0.70710678f, 1e-6f) << "a quarter turn about x";
  EXPECT_NEAR(shapes[2].local.rotation.w, 0.70710678f, 1e-6f);
  // The step activates the actor, so the count that follows is asked of an active actor and not of
  // a pending one.
  world->Step(33333);
  EXPECT_EQ(actor->GetShapeCount(), 3);
}

}  // namespace
