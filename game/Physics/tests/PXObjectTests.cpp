// PX objects in a running world over a fake physics world: the actor their
// activation builds from OBJ groups (all or none) or the model's box, the
// entity following its actor, no actor without a physics world, and the
// image's fixed culling sphere and world matrix.
#include <gtest/gtest.h>

#include <string>

#include "game/Physics/PXObject.h"
#include "game/Physics/tests/ParticleWorld.h"
#include "physics/PhysicsWorld.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"

namespace pxobjecttests {

using physicsfake::FakeActor;
using physicstest::CurrentFakeWorld;

// Two cubes of side 1, groups "Lid" and "Body".
const char* const kCrateObj =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 0 1\nv 1 0 1\nv 0 1 1\nv 1 1 1\n"
    "v 0 2 0\nv 1 2 0\nv 0 3 0\nv 1 3 0\nv 0 2 1\nv 1 2 1\nv 0 3 1\nv 1 3 1\n"
    "g Lid\nf 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n"
    "g Body\nf 9 11 12 10\nf 13 14 16 15\nf 9 10 14 13\nf 11 15 16 12\nf 9 13 15 11\nf 10 12 16 14\n";

// Places PX objects of one shared resource in a running world. A test changes the resource first
// and then calls Place, because adding the object to the world is what builds its actor.
class PXObjects : public physicstest::ParticleWorld {
 protected:
  void SetUp() override {
    // The physics system is started before the base and shut down after it, so it is there for as
    // long as the world is.
    ASSERT_EQ(PXCSystem::InitializePXC(plat::physics::Backend::kRecording), 0);
    ParticleWorld::SetUp();
    RegisterPXObjectClasses();
    // The file is made with forward slashes, but the resource names it with backslashes, so
    // loading has to cope with both.
    folder.MakeFile("Packs/Crate/crate.obj", kCrateObj);
    resource.objFileName = "Packs\\Crate\\crate.obj";
    resource.model = &model;
  }
  void TearDown() override {
    for (TERef& ref : refs) {
      // Slots that Place did not fill hold no object and are passed over.
      auto* o = static_cast<TPXObjectE*>(ref.Get());
      if (o && o->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(o);
      // The object leaves the world first and lets go of its resource second, so it is not active
      // without one.
      if (o) o->UnbindResource();
    }
    ParticleWorld::TearDown();
    PXCSystem::ShutdownPXC();
  }
  // A PX object of the resource placed at (x, 0, 4) and added to the world.
  TPXObjectE* Place(float x = 3.0f) {
    // There are four slots and no bounds check, so a test may place at most four objects.
    TERef& ref = refs[placed++];
    ref = Adopted(new TPXObjectE);
    auto* o = static_cast<TPXObjectE*>(ref.Get());
    EXPECT_EQ(o->BindResource(&resource), 0);
    TKZTransform at;
    at.position = {x, 0.0f, 4.0f};
    at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    o->SetWorldTransform(at, true);
    // Activation happens inside this call, so the actor, if one is made, exists when Place
    // returns.
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(o), 0);
    return o;
  }
  FakeActor* ActorOf(TPXObjectE* o) { return static_cast<FakeActor*>(o->GetActor()); }

  testsupport::TempGameFolder folder;
  TPXObjectR resource;
  TERef refs[4];
  int32_t placed = 0;
};

// A group that cannot be found spoils the whole body: "Lid" with "Missing" must end in no actor
// and one release, while no groups at all fall back to the model's box.
TEST_F(PXObjects, OBJGroupsGiveOneSleepingBodyOfAllOfThemOrNoActorAtAll) {
  struct Case {
    std::vector<const char*> groups;
    int32_t shapes;  // -1: no actor
  };
  const Case cases[] = {
      {{"Lid", "Body"}, 2},
      {{"Lid", "Missing"}, -1},  // not a body of the lid alone
      {{}, 1},                   // the model's oriented box
  };
  for (const Case& c : cases) {
    // The resource is shared by the cases, so the groups of the previous one have to go first.
    resource.objGroups.SetCount(0);
    for (const char* g : c.groups) resource.objGroups.Add(g, 0);
    // Earlier objects stay in the world with their actors, so the checks compare with the counts
    // from before this one.
    const size_t before = physics.actors.size();
    const int32_t releasedBefore = physics.releasedActors;
    TPXObjectE* o = Place();
    SCOPED_TRACE(c.groups.empty() ? "no groups" : c.groups.back());
    if (c.shapes < 0) {
      EXPECT_EQ(o->GetActor(), nullptr);
      EXPECT_EQ(physics.releasedActors, releasedBefore + 1) << "the half-built actor is released";
      continue;
    }
    ASSERT_EQ(physics.actors.size(), before + 1);
    FakeActor* a = ActorOf(o);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shapes, c.shapes);
    EXPECT_EQ(a->kind, TPXCActor::kDynamic);
    EXPECT_EQ(a->density, 200.0f);
    // The object asks to have its pose read back and no more.
    EXPECT_EQ(a->readBack, TPXCActor::kReadPose);
    EXPECT_EQ(a->entity, o);
    EXPECT_TRUE(a->asleep);
    EXPECT_EQ(a->pose.position.x, 3.0f);
    EXPECT_EQ(a->pose.position.z, 4.0f);
    EXPECT_EQ(physics.releasedActors, releasedBefore);
  }
}

// Two objects fail for the same resource, yet one report is expected. The second shows that the
// failure is remembered.
TEST_F(PXObjects, WithoutGroupsOrModelNoActorIsBuiltAndItIsReportedOnce) {
  resource.model = nullptr;
  testsupport::DebugCapture capture;
  TPXObjectE* first = Place();
  TPXObjectE* second = Place(5.0f);
  EXPECT_EQ(first->GetActor(), nullptr);
  EXPECT_EQ(second->GetActor(), nullptr);
  EXPECT_TRUE(physics.actors.empty()) << "refused before an actor is made";
  int32_t reports = 0;
  for (const std::string& m : capture.Messages()) reports += m.find("neither OBJ groups nor a model") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

// Follows one object through its link to the actor: made on activation, read on update and dropped
// on removal.
TEST_F(PXObjects, TheObjectFollowsItsActorAndForgetsItWithoutReleasingIt) {
  TPXObjectE* o = Place();
  FakeActor* a = ActorOf(o);
  ASSERT_NE(a, nullptr);
  // Asking again hands back the existing actor instead of building a second.
  EXPECT_EQ(o->CreateActor(&world), a) << "made once";
  a->pose.position = {1.0f, 7.0f, -2.0f};
  // A unit rotation: 0.6 squared plus 0.8 squared is 1.
  a->pose.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
  o->Update(33333, 33333);
  EXPECT_EQ(o->GetWorldTransform().position.y, 7.0f);
  EXPECT_EQ(o->GetWorldTransform().rotation.y, 0.6f);
  world.GetEntityManager().GetRoot().RemoveEntity(o);
  EXPECT_EQ(o->GetActor(), nullptr);
  // The object clears its own pointer but releases nothing; instead the world is told to forget
  // the entity, so that no contact refers to an object that is gone.
  EXPECT_EQ(physics.releasedActors, 0) << "the physics world keeps the body";
  EXPECT_EQ(physics.forgotten, std::vector<void*>{o}) << "its contacts no longer name the object";
}

TEST_F(PXObjects, WithoutAPhysicsWorldAsInANetworkedMatchNoActorIsMade) {
  // Has to come before Place, which would otherwise build the actor.
  CurrentFakeWorld() = nullptr;
  TPXObjectE* o = Place();
  EXPECT_EQ(o->GetActor(), nullptr);
  const TEVector3 placedAt = o->GetWorldTransform().position;
  // An update without an actor has no pose to copy and must leave the transform alone.
  o->Update(33333, 33333);
  EXPECT_EQ(o->GetWorldTransform().position.x, placedAt.x) << "stays where it was placed";
  EXPECT_TRUE(physics.actors.empty());
}

TEST(PXObjectImage, CullsAtThirtyMetresAndRebuildsItsMatrixOnAMove) {
  TPXObjectR resource;
  TPXObjectI image;
  TKZLocalImage::Transform at;
  at.position = {10.0f, 2.0f, -4.0f};
  at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  // The position is set before the resource, so taking the resource must build sphere and matrix
  // from a transform already there.
  image.SetTransform(at);
  image.SetResource(&resource);
  EXPECT_EQ(image.boundingSphere.radius, 30.0f);
  EXPECT_EQ(image.boundingSphere.centre.x, 10.0f);
  // The matrix keeps its translation in the fourth row: x in m[3][0] and y in m[3][1].
  EXPECT_EQ(image.worldMatrix.m[3][0], 10.0f);
  at.position.y = 6.0f;
  image.SetTransform(at);
  EXPECT_EQ(image.worldMatrix.m[3][1], 6.0f);
  EXPECT_EQ(image.boundingSphere.radius, 30.0f) << "a move keeps the radius";
  // Creation by id and kind-of through the object bases.
  TERef made;
  ASSERT_EQ(CreateObjectByClassId(TPXObjectI::kClassId, made), S_OK);
  // The name is matched without regard to case and also finds base kinds, as the next check shows.
  EXPECT_TRUE(made->IsKindOfName("TOBJECTI"));
  EXPECT_TRUE(made->IsKindOfName("tlocalimage"));
  ASSERT_EQ(CreateObjectByClassId(TPXObjectV::kClassId, made), S_OK);
  EXPECT_TRUE(made->IsKindOfName("tobjectv"));
  EXPECT_STREQ(resource.GetTypeTag(), "PX Object");
}

}  // namespace pxobjecttests
