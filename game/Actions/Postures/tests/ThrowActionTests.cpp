// Plummets, thrown bodies and throws: the resources' stored forms and
// setters, the fall step's gravity, sub-steps and contacts, landings that
// stun or kill, and a thrower launching the body it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Actions/Postures/ThrowActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Behaviors/Core/ThrownBehavior.h"
#include "game/Components/ForcedSlide.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneComponent.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/Grid/KZWalkPlaneResource.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using bodytest::BodyWorld;
using testsupport::ArchiveChunk;

namespace {

// Packs a float's bits into the raw word that SetObjectProperty takes. The word is zeroed first
// because the copy fills just the float's four bytes, and a wider word would keep indeterminate
// ones.
uintptr_t ThrowActionFloatWord(float value) {
  uintptr_t word = 0;
  std::memcpy(&word, &value, sizeof value);
  return word;
}

// A radius that can't be walked with is kept as it was stored and replaced when it is used, so a
// read and write round trip doesn't alter the resource.
TEST(PlummetResources, StoredFormsSettersAndTheWalkRadius) {
  TCThrownAR thrown;
  EXPECT_EQ(thrown.significance, 2);
  thrown.terminalVelocity = 25.0f;
  thrown.characterRadius = 0.0f;
  thrown.gibOnContact = true;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(thrown);
  std::vector<int32_t> ids;
  // Gathers the ids in stored order, so the comparison fixes the order of the fields as well as
  // which ones are written.
  for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 30, 50)) ids.push_back(e.first);
  EXPECT_EQ(ids, (std::vector<int32_t>{30, 33, 34, 36, 45})) << "defaults left out; no field 32";
  const auto scalars = testsupport::ArchiveEntriesBetween(bytes, 30, 30);
  EXPECT_EQ(scalars, testsupport::ArchiveEntries(ArchiveChunk().Float(30, 25.0f).Bytes()));
  TCThrownAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.characterRadius, 0.0f) << "read as stored";
  EXPECT_EQ(read.WalkRadius(), 1.5f) << "walks with the default";
  EXPECT_TRUE(read.gibOnContact);
  // Truncated input only has to return. Every third length is tried, starting with no bytes.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    TCThrownAR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
  // Zero, negative, not a number and infinite all fall back to 1.5. A check for "not above zero"
  // alone would let infinity through.
  for (float radius : {0.0f, -2.0f, std::nanf(""), __builtin_huge_valf()}) {
    TCPlummetAR p;
    p.characterRadius = radius;
    EXPECT_EQ(p.WalkRadius(), 1.5f) << radius;
  }

  struct Case {
    const char* name;
    float set, stored;
    bool throwR;
  };
  // Speeds and times below 0 are raised to 0, and a throw speed below 5 to 5, so 3 becomes 5 while
  // 12 stays. The two radii are stored untouched, even when negative.
  const Case cases[] = {
      {"Terminal Velocity", -4.0f, 0.0f, false},   {"Max Survivable Speed", -1.0f, 0.0f, false},
      {"Stun Time", -0.5f, 0.0f, false},           {"Character Radius", -1.0f, -1.0f, false},
      {"Release Time (Seconds)", -0.2f, 0.0f, true}, {"Throw Speed", 3.0f, 5.0f, true},
      {"Throw Speed", 12.0f, 12.0f, true},         {"Damage Radius", -3.0f, -3.0f, true},
  };
  for (const Case& c : cases) {
    TCPlummetAR plummet;
    TCThrowAR throwR;
    // Both objects are new for each row, so no value carries over from the row before. The cast
    // gives the two branches a common pointer type.
    TEObject* edited = c.throwR ? static_cast<TEObject*>(&throwR) : &plummet;
    ASSERT_TRUE(SetObjectProperty(edited, c.name, ThrowActionFloatWord(c.set))) << c.name;
    float got = 0.0f;
    // A new row in the table needs its line here as well: with an unmatched name got stays 0, and
    // a row that expects 0 would pass without having read anything.
    if (!std::strcmp(c.name, "Terminal Velocity")) got = plummet.terminalVelocity;
    if (!std::strcmp(c.name, "Max Survivable Speed")) got = plummet.maxSurvivableSpeed;
    if (!std::strcmp(c.name, "Stun Time")) got = plummet.stunTime;
    if (!std::strcmp(c.name, "Character Radius")) got = plummet.characterRadius;
    if (!std::strcmp(c.name, "Release Time (Seconds)")) got = throwR.releaseTime;
    if (!std::strcmp(c.name, "Throw Speed")) got = throwR.throwSpeed;
    if (!std::strcmp(c.name, "Damage Radius")) got = throwR.damageRadius;
    EXPECT_EQ(got, c.stored) << c.name << " " << c.set;
  }
}

// Aiming adds 0.7 m to the target's height, so a target at -0.7 is level with the start. With v 10
// and d 6 the tangent is (100 - 80.89) / 58.8, about 0.325, the lower arc of some 18 degrees.
TEST(ThrowLaunch, LowerArcFortyFiveAndStraightUp) {
  const TEVector3 from = {0.0f, 0.0f, 0.0f};
  const TEVector3 v = TCThrowAE::LaunchVelocity(from, {6.0f, -0.7f, 0.0f}, 10.0f);
  // Level target: tan = (v^2 - sqrt(v^4 - g^2 d^2)) / (g d).
  const double expected = std::atan((100.0 - std::sqrt(10000.0 - 9.8 * 9.8 * 36.0)) / (9.8 * 6.0));
  EXPECT_NEAR(std::atan2(v.y, v.x), expected, 1e-5);
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 10.0f, 1e-4f);
  // At 10 m/s a level throw carries at most v²/g, about 10.2 m. For 60 m the root has no real
  // value, and 45 degrees, the longest throw, is used instead.
  const TEVector3 far = TCThrowAE::LaunchVelocity(from, {60.0f, 0.0f, 0.0f}, 10.0f);
  EXPECT_NEAR(std::atan2(far.y, far.x), 0.7853982, 1e-6) << "out of reach";
  // With no horizontal distance the tangent formula would divide by zero, so the direction is
  // purely vertical and takes its sign from the height of the target.
  const TEVector3 up = TCThrowAE::LaunchVelocity(from, {0.0f, 5.0f, 0.0f}, 10.0f);
  EXPECT_EQ(up.x, 0.0f);
  EXPECT_EQ(up.z, 0.0f);
  EXPECT_EQ(up.y, 10.0f) << "straight above: straight up";
  EXPECT_EQ(TCThrowAE::LaunchVelocity(from, {0.0f, -5.0f, 0.0f}, 10.0f).y, -10.0f);
}

// Adds nothing but class information, which gives the bounce test a contact of another class than
// the plain entities used elsewhere.
class TestBlock : public TKZLocalEntity {
  TE_CLASS_INFO(TestBlock, TKZLocalEntity, 0x461030)
};

// A thrown body whose contacts per sub-step come from a script.
class ScriptedBody : public TCThrownAE {
 public:
  // Ignores where the body is and answers by call number: the first call gets script[0], and calls
  // past the end of the script report no contact. The list is emptied first so that contacts of
  // the previous sub-step don't linger.
  void CollectContacts(const TEVector3&, float, TEObjectList* out) override {
    out->SetCount(0);
    const size_t index = static_cast<size_t>(calls++);
    if (index < script.size())
      for (TKZLocalEntity* e : script[index]) out->Add(e);
  }
  // Raw pointers, so the test that fills the script must hold references to the entities for as
  // long as the body falls.
  std::vector<std::vector<TKZLocalEntity*>> script;
  int32_t calls = 0;
};

class Bodies : public BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    thrown = AddAction<TCThrownAR>(TCThrownAR::kClassId);
    Link(thrown->standUpAnimation, "[SYSTEM]RISE\\4");
    thrown->stunTime = 0.5f;
  }
  // Undoes AddSlidePlane before the base takes the world apart. The character's action is reset
  // while the plane still exists, then the entity leaves the grid and forgets its manager. Tests
  // without a plane have an empty planeOwner and skip this.
  void TearDown() override {
    if (auto* entity = planeOwner.As<TKZLocalEntity>()) {
      if (characterHeld) Character()->actionControl.Reset();
      entity->RemoveFromGrid();
      entity->manager = nullptr;
    }
    BodyWorld::TearDown();
  }
  // A body of the character, bound and started at the height above node
  // (30, 30), falling with the velocity.
  template <class T = TCThrownAE>
  T* Launch(float height, TEVector3 velocity) {
    // Standing first gives the character a valid place on the terrain, and the height is added to
    // that, so it counts from the ground and not from world zero.
    TCharacterE* c = Stand(30, 30);
    TEVector3 p = c->GetLayerTransform().position;
    p.y += height;
    c->SetLayerPosition(p);
    TCLaunchRecord launch;
    launch.velocity = velocity;
    return Start<T>(launch);
  }
  // The character's body bound and started with the launch, where it is.
  template <class T = TCThrownAE>
  T* Start(const TCLaunchRecord& launch) {
    // The resource has to be set before the request is filled and the action queued. Checks are
    // EXPECT and not ASSERT because gtest's fatal assertions can't be used in a function that
    // returns a value.
    TCharacterE* c = Character();
    TERef made;
    made.Adopt(new T);
    auto* body = made.As<T>();
    body->resource = thrown;
    EXPECT_EQ(body->FillRequest(MakeActionRequest(kActionRequestLaunch, launch)), 0);
    EXPECT_GE(c->actionControl.QueueAction(body, 2, 0), 0);
    // Keeps a reference beyond the action's run, so tests can still read phase and flags through
    // the returned raw pointer after the body has landed or been reset.
    actions.push_back(made);
    Step();  // starts
    EXPECT_EQ(c->actionControl.GetCurrentAction(), body);
    return body;
  }
  // A forced-slide walk plane of one field 2 m above the ground, its local
  // -2 .. 2 m at world x 10 .. 14, z 7 .. 11 (terrain nodes 20 .. 27 and
  // 14 .. 21).
  TForcedSlideDWPCE* AddSlidePlane() {
    RegisterWalkPlaneComponentClasses();
    RegisterForcedSlideClasses();
    auto* field = new TKZDynamicWalkPlaneField;
    field->column = field->row = 32;
    // Writes entry 4 of each of the 64 groups of eight, from cells[4] up to cells[508].
    for (int32_t cell = 0; cell < 64; ++cell) field->cells[8 * cell + 4] = 0x03;
    ComputeBoundingSphere(field);
    planeResource.walkPlane.fields.Add(field);
    // Drops the creator's reference once the list has the field, which leaves planeResource as its
    // owner. The resource's sphere is computed after that, as it has to cover the field just
    // added.
    field->Release();
    planeResource.walkPlane.ComputeResourceSphere();
    planeOwner.Adopt(new TKZLocalEntity);
    auto* entity = planeOwner.As<TKZLocalEntity>();
    entity->manager = &world.GetEntityManager();
    entity->worldTransform = {{12.0f, 2.0f, 9.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    TERef component;
    component.Adopt(new TForcedSlideDWPCE);
    auto* slide = component.As<TForcedSlideDWPCE>();
    slide->BindResource(&planeResource);
    slide->mode = 1;
    slide->strength = 3.0f;
    entity->AddComponent(slide);
    entity->AddToGrid(&world.GetNodeManagerObject());
    // Adding the entity to the grid only leaves the plane pending. Without this call a test would
    // go on before the manager has placed it.
    world.GetDynamicWalkPlanes().ApplyPendingPlacements();
    return slide;
  }
  TCThrownAR* thrown = nullptr;
  // Declared before planeOwner and so destroyed after it: the slide component is bound to this
  // resource by pointer.
  TKZDynamicWalkPlaneCR planeResource;
  TERef planeOwner;
};

TEST_F(Bodies, GravityUpToTheTerminalVelocity) {
  TCThrownAE* body = Launch(1000.0f, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(body->phase, TCPlummetAE::kFalling);
  EXPECT_EQ(Character()->GetNode().layer, -1) << "a flying body holds no node";
  // 29 steps of 33333 and one of 33343 add up to exactly 1000000 microseconds, so the speed gained
  // equals g without any rounding of the time.
  for (int32_t i = 0; i < 29; ++i) body->FallStep(33333);
  body->FallStep(33343);
  EXPECT_NEAR(body->velocity.y, -9.8f, 1e-3f);
  // The limit of 30 m/s is reached after about 3.1 s, and these steps run for 6.7 s. The check
  // inside the loop catches an overshoot that a later clamp would hide.
  for (int32_t i = 0; i < 200; ++i) {
    body->FallStep(33333);
    ASSERT_GE(body->velocity.y, -30.0f);
  }
  EXPECT_EQ(body->velocity.y, -30.0f);
}

// Launch speed and terminal velocity are equal, so gravity adds nothing and one second covers ten
// metres exactly.
TEST_F(Bodies, TenMetresWalkInSubStepsOfTheRadius) {
  thrown->terminalVelocity = 10.0f;
  for (float radius : {1.5f, 0.0f}) {  // a stored 0 walks with 1.5 as well
    thrown->characterRadius = radius;
    TCThrownAE* body = Launch(1000.0f, {0.0f, -10.0f, 0.0f});
    const float y = Character()->GetLayerTransform().position.y;
    const int32_t before = body->subSteps;
    body->FallStep(1000000);
    EXPECT_EQ(body->subSteps - before, 7) << "1.5 x 6 and the remaining 1.0";
    EXPECT_NEAR(Character()->GetLayerTransform().position.y, y - 10.0f, 1e-3f);
    Character()->actionControl.Reset();
  }
}

// A pack's radius far below the fall, or a terminal velocity far beyond the
// radius, would make steps too small to shorten the rest of the fall: the
// walk ends in at most 256 steps (and one that rounding loses) all the same.
TEST_F(Bodies, AHostileRadiusOrSpeedStillEndsTheFallStep) {
  // Near a height of 1000 m neighbouring floats lie about 0.0001 m apart, so a step of 1e-30 or
  // 1e-7 m wouldn't change the position. The last case would need some 6.7e11 steps of 1.5 m for
  // one second.
  const struct {
    float radius;
    float terminal;
    float speed;
  } cases[] = {{1e-30f, 10.0f, -10.0f}, {1e-7f, 10.0f, -10.0f}, {1.5f, 1e30f, -1e12f}};
  for (const auto& c : cases) {
    thrown->characterRadius = c.radius;
    thrown->terminalVelocity = c.terminal;
    TCThrownAE* body = Launch(1000.0f, {0.0f, c.speed, 0.0f});
    const float y = Character()->GetLayerTransform().position.y;
    const int32_t before = body->subSteps;
    body->FallStep(1000000);
    EXPECT_LE(body->subSteps - before, 257) << c.radius;
    // Cutting the walk short must not cancel it: the body still has to end up lower than it began.
    EXPECT_LT(Character()->GetLayerTransform().position.y, y) << c.radius;
    Character()->actionControl.Reset();
  }
}

TEST_F(Bodies, OneResponsePerContactRun) {
  TERef held;
  held.Adopt(new TKZLocalEntity);
  auto* e = held.As<TKZLocalEntity>();
  ScriptedBody* body = Launch<ScriptedBody>(1000.0f, {0.0f, -10.0f, 0.0f});
  thrown->terminalVelocity = 10.0f;
  // Sub-steps one and two form the first run, the empty third one ends it, and four to seven form
  // the second. The same entity counts again because the contact was broken in between.
  body->script = {{e}, {e}, {}, {e}, {e}, {e}, {e}};
  body->FallStep(1000000);  // seven sub-steps
  EXPECT_EQ(body->calls, 7);
  EXPECT_EQ(body->responses, 2) << "touching twice is one contact; again after a gap";
}

TEST_F(Bodies, BlocksBounceOnlyWhenMovedToward) {
  TERef held;
  held.Adopt(new TestBlock);
  auto* block = held.As<TestBlock>();
  // The block lies 2 m ahead of the motion in the first pass and 2 m behind it in the second, with
  // the same scripted contact. Only the direction decides: 6 m/s turns into -3.6, a factor of 0.6,
  // or stays 6.
  for (float side : {1.0f, -1.0f}) {
    ScriptedBody* body = Launch<ScriptedBody>(1000.0f, {6.0f, 0.0f, 0.0f});
    const TEVector3 at = Character()->GetLayerTransform().position;
    block->worldTransform.position = {at.x + side * 2.0f, at.y, at.z};
    body->script = {{block}};
    body->FallStep(100000);
    if (side > 0.0f)
      EXPECT_FLOAT_EQ(body->velocity.x, -3.6f) << "toward it: reversed and damped";
    else
      EXPECT_FLOAT_EQ(body->velocity.x, 6.0f) << "away from it: nothing";
    Character()->actionControl.Reset();
  }
}

TEST_F(Bodies, GibOnContactKillsABodyWithAGibbedBody) {
  TERef pieces;
  pieces.Adopt(new TREModelResource);
  ASSERT_EQ(resources.RegisterResource(pieces.As<TREModelResource>(), "[SYSTEM]GIBS\\7", 7), S_OK);
  thrown->gibOnContact = true;
  TERef held;
  held.Adopt(new TKZLocalEntity);
  auto* e = held.As<TKZLocalEntity>();
  // The pass without a gibbed body has to come first, since the second one attaches it to the
  // shared kind and kills the character.
  for (bool gibs : {false, true}) {
    if (gibs) {
      kind()->gibbedBody.SetTargetByName("[SYSTEM]GIBS\\7");
      kind()->gibbedBody.Attach(kind(), &resources, nullptr);
    }
    ScriptedBody* body = Launch<ScriptedBody>(1000.0f, {0.0f, -1.0f, 0.0f});
    // Exempts no entity, so the scripted contact counts in both passes.
    body->ignoredEntity = nullptr;
    body->script = {{e}};
    body->FallStep(33333);
    if (gibs) {
      EXPECT_EQ(body->phase, TCPlummetAE::kDone);
      EXPECT_TRUE(Character()->IsDead());
    } else {
      EXPECT_EQ(body->phase, TCPlummetAE::kFalling) << "flies on without a gibbed body";
    }
    Character()->actionControl.Reset();
  }
  // Unlinks the kind from the model while the resources still exist.
  kind()->gibbedBody.Detach();
}

// Launch speed, terminal velocity and survivable speed are all 20, so the body hits the ground at
// exactly the limit, which still counts as survived. One metre takes about two steps; the loop
// bounds only stop a body that never lands.
TEST_F(Bodies, LandingAtTheSurvivableSpeedStunsThenStandsUp) {
  thrown->terminalVelocity = 20.0f;
  thrown->maxSurvivableSpeed = 20.0f;
  TCThrownAE* body = Launch(1.0f, {0.0f, -20.0f, 0.0f});
  TCharacterE* c = Character();
  for (int32_t i = 0; i < 10 && body->phase == TCPlummetAE::kFalling; ++i) Step();
  ASSERT_EQ(body->phase, TCPlummetAE::kStunned) << "exactly the survivable speed";
  EXPECT_EQ(body->velocity.y, -20.0f);
  EXPECT_EQ(c->GetNode(), (TKZNode{30, 30, bodytest::kTerrain}));
  EXPECT_TRUE(c->IsKnockedBack()) << "lying stunned";
  // The stun of 0.5 s from the fixture is about 15 steps, well within the bound of 40.
  for (int32_t i = 0; i < 40 && body->phase == TCPlummetAE::kStunned; ++i) Step();
  ASSERT_EQ(body->phase, TCPlummetAE::kStandingUp);
  EXPECT_FALSE(c->IsKnockedBack());
  for (int32_t i = 0; i < 40 && c->actionControl.GetCurrentAction(); ++i) Step();
  EXPECT_EQ(c->actionControl.GetCurrentAction(), nullptr);
  EXPECT_FALSE(c->IsDead());
}

// A body landing on a node of a walk plane stands where it came down, in the
// plane's frame; on an active forced slide, when its launch asks, it lies
// no stun and the slide takes over.
TEST_F(Bodies, ALandingOnAWalkPlaneKeepsTheWorldPositionAndAForcedSlideSkipsTheStun) {
  TForcedSlideDWPCE* slide = AddSlidePlane();
  const TKZNode onPlane{259, 259, slide->GetPlane().layerId};
  TEVector3 at;
  ASSERT_GE(world.GetNodeManagerObject().GetNodePosition(onPlane, &at), 0);
  thrown->maxSurvivableSpeed = 20.0f;
  for (const uint8_t failOnSlide : {uint8_t{0}, uint8_t{1}}) {
    TCThrownAE* body = Launch(5.0f, {0.0f, -1.0f, 0.0f});
    body->failOnForcedSlide = failOnSlide;
    // Calls the landing directly, so the outcome depends on the node and the flag and not on how
    // the body fell. The character was launched over another node, so Land itself has to bring it
    // to the given place.
    body->Land(&onPlane, at);
    const TEVector3 placed = Character()->GetWorldTransform().position;
    EXPECT_NEAR(placed.x, at.x, 1e-4f) << int(failOnSlide);
    EXPECT_NEAR(placed.y, at.y, 1e-4f) << int(failOnSlide);
    EXPECT_NEAR(placed.z, at.z, 1e-4f) << int(failOnSlide);
    EXPECT_EQ(body->phase, failOnSlide ? TCPlummetAE::kDone : TCPlummetAE::kStunned) << int(failOnSlide);
    EXPECT_TRUE(body->runningFlags & kActionSucceeded);
    Character()->actionControl.Reset();
  }
}

// Standing on a walk plane, the character's layer position is in the
// plane's frame; leaving the plane for the air, the fall goes on from its
// place in the world, not from the plane-frame numbers taken as the world's.
TEST_F(Bodies, AFallTakingOffFromAWalkPlaneStartsWhereItStoodInTheWorld) {
  TForcedSlideDWPCE* slide = AddSlidePlane();
  const TKZNode onPlane{259, 259, slide->GetPlane().layerId};
  TEVector3 at;
  ASSERT_GE(world.GetNodeManagerObject().GetNodePosition(onPlane, &at), 0);
  TCharacterE* c = Stand(30, 30);
  // The node is set before the world transform, so that the position is converted into the plane's
  // frame and not the terrain's.
  c->SetNode(onPlane);
  c->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  // Guards the premise of the test. The plane's origin is at world x 12 and its local range is -2
  // to 2, so mixing up the two frames would show as an error of about 12 m.
  ASSERT_GT(std::fabs(c->GetLayerTransform().position.x - at.x), 10.0f) << "the plane's frame is not the world's";
  TCLaunchRecord launch;
  launch.velocity = {1.0f, 0.0f, 0.0f};
  // Keeps the plane the body has just left from catching it again on the first step.
  launch.ignoredLayer = onPlane.layer;
  TCThrownAE* body = Start(launch);
  ASSERT_EQ(c->GetNode().layer, -1);
  Step();
  ASSERT_EQ(body->phase, TCPlummetAE::kFalling);
  const TEVector3 now = c->GetWorldTransform().position;
  // One step of a thirtieth of a second at 1 m/s moves x by 0.033, while gravity takes y down by
  // roughly a centimetre, far inside the 0.1 allowed below.
  EXPECT_NEAR(now.x, at.x + 1.0f / 30.0f, 1e-3f);
  EXPECT_NEAR(now.z, at.z, 1e-3f);
  EXPECT_LT(now.y, at.y);
  EXPECT_GT(now.y, at.y - 0.1f);
}

// A fall off a slide ignores the slide's layer: it falls through the plane
// to the ground below.
TEST_F(Bodies, AFallPassesThroughTheIgnoredLayerToTheGroundBelow) {
  TForcedSlideDWPCE* slide = AddSlidePlane();
  thrown->maxSurvivableSpeed = 20.0f;
  // The pass that ignores nothing is the control: from the same spot the body stops on the plane,
  // which shows the plane is in its way. There -1 stands for no layer.
  for (const bool ignored : {false, true}) {
    TCharacterE* c = Stand(23, 17);  // under the plane
    TEVector3 p = c->GetLayerTransform().position;
    p.y += 4.0f;
    c->SetLayerPosition(p);
    TCLaunchRecord launch;
    launch.ignoredLayer = ignored ? slide->GetPlane().layerId : -1;
    TCThrownAE* body = Start(launch);
    // A free fall of 4 m from rest takes about 0.9 s, or 27 steps, and ends near 8.9 m/s, far
    // below the survivable 20.
    for (int32_t i = 0; i < 60 && body->phase == TCPlummetAE::kFalling; ++i) Step();
    ASSERT_NE(body->phase, TCPlummetAE::kFalling) << ignored;
    EXPECT_EQ(c->GetNode().layer, ignored ? bodytest::kTerrain : slide->GetPlane().layerId) << ignored;
    EXPECT_FALSE(c->IsDead()) << ignored;
    c->actionControl.Reset();
  }
}

// A pack's stun time far too long lies for as long as time lasts; one that
// is no number or below 0 stands up at once.
TEST_F(Bodies, AHostileStunTimeSaturates) {
  thrown->terminalVelocity = 20.0f;
  thrown->maxSurvivableSpeed = 20.0f;
  const struct {
    float stun;
    int64_t timer;
  } cases[] = {{1e30f, INT64_MAX}, {std::numeric_limits<float>::quiet_NaN(), 0}, {-1e30f, 0}};
  for (const auto& c : cases) {
    thrown->stunTime = c.stun;
    TCThrownAE* body = Launch(1.0f, {0.0f, -20.0f, 0.0f});
    for (int32_t i = 0; i < 10 && body->phase == TCPlummetAE::kFalling; ++i) Step();
    ASSERT_EQ(body->phase, TCPlummetAE::kStunned) << c.stun;
    EXPECT_EQ(body->phaseTimer, c.timer) << c.stun;
    // Runs one update on the timer just checked, so the extreme values are also used and not
    // merely stored.
    Step();
    Character()->actionControl.Reset();
  }
}

TEST_F(Bodies, LandingFasterKills) {
  thrown->terminalVelocity = 30.0f;
  thrown->maxSurvivableSpeed = 20.0f;
  // Starts above the survivable 20 and below the terminal 30, so nothing brakes the body under the
  // limit before it lands.
  TCThrownAE* body = Launch(1.0f, {0.0f, -20.3f, 0.0f});
  for (int32_t i = 0; i < 10 && body->phase == TCPlummetAE::kFalling; ++i) Step();
  EXPECT_EQ(body->phase, TCPlummetAE::kDone);
  EXPECT_TRUE(Character()->IsDead());
  // kDone alone doesn't mean success: a landing on a forced slide ends in the same phase but with
  // this flag set.
  EXPECT_FALSE(body->runningFlags & kActionSucceeded);
}

// A thrower that holds a body at an attach point of kind 5.
class Thrower : public TCharacterE {
 public:
  // Hands out the thrower's own tracker, through which a test decides what is held by editing
  // states.
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  TAttachTrackerParentE tracker;
};

// Sets up a throw resource for the thrower, a thrown one for the body, a second character to be
// thrown and a bare entity as the target. The thrower itself is made by MakeThrower, which every
// test calls first.
class Throws : public BodyWorld {
 protected:
  void SetUp() override {
    BodyWorld::SetUp();
    throwR = AddAction<TCThrowAR>(TCThrowAR::kClassId);
    Link(throwR->animation, "[SYSTEM]SWING\\1");
    throwR->releaseTime = 0.5f;
    thrownR = AddAction<TCThrownAR>(TCThrownAR::kClassId);
    thrownR->stunTime = 0.3f;
    Link(thrownR->standUpAnimation, "[SYSTEM]RISE\\4");
    heldHeld.Adopt(new TCharacterE);
    held = heldHeld.As<TCharacterE>();
    EXPECT_EQ(held->BindResource(kind()), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(held), 0);
    targetHeld.Adopt(new TKZLocalEntity);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(targetHeld.As<TKZLocalEntity>()), 0);
    targetHeld.As<TKZLocalEntity>()->SetWorldTransform({At(40, 30), {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  }
  void TearDown() override {
    // The states hold a reference to the held character and the tracker points at the fixture's
    // own points, so both are let go before the world is torn down. The cast relies on the
    // character having come from MakeThrower.
    if (auto* t = static_cast<Thrower*>(characterHeld.Get())) {
      t->tracker.states.clear();
      t->tracker.resource = nullptr;
    }
    held->behaviorManager.Clear();
    held->behaviorManager.character = held;  // Clear forgets its character
    BodyWorld::TearDown();
    // Released after the base teardown, so the held character and the target still exist while the
    // world is taken apart.
    heldHeld.ReleaseRef();
    targetHeld.ReleaseRef();
  }
  // Replaces the fixture's character with a Thrower at node (30, 30) and puts the held body one
  // node further along z. With holding false the attach point exists but is empty.
  Thrower* MakeThrower(bool holding) {
    characterHeld.Adopt(new Thrower());
    EXPECT_EQ(resources.RegisterResource(kind(), "[SYSTEM]HERO\\3", 3), S_OK);
    EXPECT_EQ(kind()->ResolveLinks(), 0);
    auto* t = static_cast<Thrower*>(characterHeld.Get());
    InDefaultSet(thrownR);
    EXPECT_EQ(t->BindResource(kind()), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(t), 0);
    Stand(30, 30);
    TERef prop;
    prop.Adopt(new TATRAttachPointProp());
    prop.As<TATRAttachPointProp>()->type = 5;
    points.props.Add(prop.Get());
    t->tracker.resource = &points;
    t->tracker.states.resize(1);
    if (holding) t->tracker.states[0] = {TAttachTrackerParentE::kStateAttached, TERef(held)};
    held->SetWorldTransform({At(30, 31), {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    // Node, layer and both transforms are made to agree by hand, because the held body never goes
    // through Stand.
    held->layerTransform = held->worldTransform;
    held->nodeX = 30;
    held->nodeZ = 31;
    held->nodeLayer = bodytest::kTerrain;
    held->lifeTracker.maximumLife = 10.0f;
    held->lifeTracker.life = 10.0f;
    held->stateFlags |= TCharacterE::kStateActive;
    return t;
  }
  // Only queues the throw; the caller has to step once to start it. A null aim stays null through
  // the cast and gives a throw without a target. The reference kept in actions lets tests compare
  // the pointer after the action has ended.
  TCThrowAE* Begin(TEObject* aim) {
    TERef made;
    EXPECT_GE(throwR->CreateAction(made), 0);
    auto* action = made.As<TCThrowAE>();
    TCThrowTarget target;
    target.entity = static_cast<TKZEntity*>(aim);
    EXPECT_EQ(action->FillRequest(MakeActionRequest(kActionRequestThrowTarget, target)), 0);
    EXPECT_GE(Character()->actionControl.QueueAction(action, 1, 0x09), 0);
    actions.push_back(made);
    return action;
  }
  // Searches the held body's queue and not the thrower's, since a release shows up as a behavior
  // given to the body. Returns null as long as nothing has been launched.
  TThrownB* Launched() {
    for (int32_t i = 0; i < held->behaviorManager.GetQueueCount(); ++i)
      if (auto* b = held->behaviorManager.GetQueueEntry(i).behavior.As<TThrownB>()) return b;
    return nullptr;
  }
  TCThrowAR* throwR = nullptr;
  TCThrownAR* thrownR = nullptr;
  TAttachTrackerR points;
  TERef heldHeld, targetHeld;
  TCharacterE* held = nullptr;
};

TEST_F(Throws, ReleasesAtTheReleaseTimeTowardTheTarget) {
  MakeThrower(true);
  TCThrowAE* action = Begin(targetHeld.Get());
  Step(100000);  // starts
  // These five steps make 0.5 s after the starting step, just the release time, and nothing has
  // left yet; the next one launches the body.
  for (int32_t i = 0; i < 5; ++i) Step(100000);
  EXPECT_EQ(Launched(), nullptr) << "not before the release time";
  Step(100000);
  EXPECT_TRUE(action->released);
  TThrownB* launched = Launched();
  ASSERT_NE(launched, nullptr);
  EXPECT_EQ(launched->character, held);
  const TCLaunchRecord& r = launched->throwRequest;
  EXPECT_GT(r.velocity.x, 0.0f) << "toward the target";
  // The line runs from the held body at node (30, 31) to the target at (40, 30): ten nodes along x
  // and minus one along z. Measured from the thrower at (30, 30) the ratio would be 0.
  EXPECT_NEAR(r.velocity.z / r.velocity.x, -0.1f, 1e-4f) << "along the line to it";
  EXPECT_EQ(r.ignoredEntity, Character());
  EXPECT_EQ(r.damageRadius, 2.0f);
  // Compares addresses: the record points into the throw resource, which therefore has to outlive
  // the flight.
  EXPECT_EQ(r.damage, &throwR->projectileDamage);
}

TEST_F(Throws, StoppedEarlyStillLaunchesAndUnheldOrUnaimedThrowsFail) {
  Thrower* t = MakeThrower(true);
  Begin(targetHeld.Get());
  Step(100000);
  // Interrupts long before the release time of 0.5 s, so a launch seen afterwards comes from the
  // stop and not from the clock.
  ASSERT_GE(t->QueueInterruptAction(), 0);
  Step(100000);
  Step(100000);
  EXPECT_NE(Launched(), nullptr) << "launched by the stop";

  // Removes the behavior of the first throw, which Launched would otherwise find again in the
  // checks that follow.
  held->behaviorManager.Clear();

  held->behaviorManager.character = held;  // Clear forgets its character
  TCThrowAE* unaimed = Begin(nullptr);
  Step(100000);
  Step(100000);
  EXPECT_NE(t->actionControl.GetCurrentAction(), unaimed);
  EXPECT_EQ(Launched(), nullptr) << "no target: fails at start, launches nothing";

  // Empties the attach point, so this throw has a target but no body, the reverse of the case
  // before.
  t->tracker.states[0] = TAttachPointState{};
  TCThrowAE* empty = Begin(targetHeld.Get());
  Step(100000);
  EXPECT_NE(t->actionControl.GetCurrentAction(), empty) << "nothing held";
}

// Keeps a copy of each event that ends or completes an action and ignores the other kinds, so a
// loop can run until the list is no longer empty.
class Ends : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE*, const TCActionEvent& event) override {
    if (event.kind == TCActionEvent::kEnded || event.kind == TCActionEvent::kSucceeded) ends.push_back(event);
  }
  std::vector<TCActionEvent> ends;
};

TEST_F(Throws, TheThrownBodyFliesToTheTargetLiesStunnedAndStandsUp) {
  MakeThrower(true);
  // A wall of cells nothing stands on between the thrower and the target.
  for (int32_t x = 20; x <= 40; ++x) move_grid::Wall(MoveSystem(), x, 34, bodytest::kTerrain);
  targetHeld.As<TKZLocalEntity>()->SetWorldTransform({At(30, 37), {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  Begin(targetHeld.Get());
  for (int32_t i = 0; i < 10 && !Launched(); ++i) Step(100000);
  TThrownB* launched = Launched();
  ASSERT_NE(launched, nullptr);
  TERef keep(launched);
  Ends ends;
  // Installed before the behavior starts, so no ending can be missed.
  held->actionListener = &ends;
  ASSERT_EQ(launched->Start(), 0) << "the held body's thrown action";
  ASSERT_GE(launched->actionId, 0);
  bool stunned = false, flew = false;
  float overTarget = -1.0f;  // the height as the body passes the target
  // The held body's clock and action control are driven by hand here, at most 300 steps or ten
  // seconds. Its local time is advanced before each update, which reads it.
  for (int32_t i = 0; i < 300 && ends.ends.empty(); ++i) {
    int64_t elapsed = 33333;
    held->localTime += elapsed;
    held->actionControl.Update(&held->localTime, &elapsed);
    if (held->GetLayerTransform().position.y > At(30, 31).y + 0.5f) flew = true;
    if (held->IsKnockedBack()) stunned = true;
    // Negative means not passed yet, so the height is taken at the first step that reaches the
    // target's z and then kept.
    if (overTarget < 0.0f && held->GetLayerTransform().position.z >= At(30, 37).z)
      overTarget = held->GetLayerTransform().position.y - At(30, 37).y;
  }
  EXPECT_TRUE(flew);
  EXPECT_TRUE(stunned) << "lay stunned on landing";
  ASSERT_EQ(ends.ends.size(), 1u);
  EXPECT_EQ(ends.ends[0].kind, TCActionEvent::kSucceeded);
  EXPECT_FALSE(held->IsDead());
  EXPECT_NEAR(overTarget, 0.7f, 0.1f) << "aimed 0.7 m above the target";
  // The arc crosses the target 0.7 m up, so the body is still falling there and comes down further
  // on.
  EXPECT_GT(held->GetLayerTransform().position.z, At(30, 37).z) << "lands beyond it";
  EXPECT_NE(held->GetNode().layer, -1) << "back on a node";
  // The test's own listener received the ending, so it is passed on by hand for the behavior to
  // finish.
  launched->HandleActionEvent(ends.ends[0]);
  EXPECT_TRUE(launched->IsFinished());
}

}  // namespace
