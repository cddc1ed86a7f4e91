// Fragment lists on a fake physics world: which touching linked pieces are
// joined, when the links may break, the shape groups the collision types
// give, the fixed fade time, the collision groups the worlds define, and a
// piece that cannot be built.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "game/Entity/Core/StatusBarRecord.h"
#include "game/Entity/Values/Damage.h"
#include "game/Physics/BreakableParticle.h"
#include "game/Physics/FragmentList.h"
#include "game/Physics/ParticleExplosion.h"
#include "kz/Core/KZCore.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZWorldClock.h"
#include "sound/Multimedia.h"
#include "game/Physics/tests/ParticleWorld.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace fragmentlisttests {

using physicsfake::FakeActor;
using physicsfake::FakeJoint;
using physicstest::CurrentFakeWorld;

// Builds lists of box-shaped pieces on a fake physics world, collapses them and checks what was
// asked of the actors and joints. The fixture turns a layout into models, piece infos and a bound
// list; a test may then adjust the infos, because Collapse is what reads them and makes the
// pieces. From there time passes by calling Tick on the list or Update on a piece, and the fake
// actor's pose and velocity take the place of a simulation. Explosions are checked through the
// messages a core carries to the view. The last tests need no running world: they cover
// properties, stored bytes and collision groups.
struct PieceLayout {
  float x;  // the unit box's centre along x
  bool linked;
  int32_t collisionType;
};

// Holds one list, its info and the resources they name. Several tests run many cases in one
// fixture, so Reset has to bring all of these back to empty.
class FragmentWorld : public physicstest::ParticleWorld {
 protected:
  // The base comes first, and the classes are registered before the library that the pieces' names
  // are resolved against is set up.
  void SetUp() override {
    ParticleWorld::SetUp();
    RegisterFragmentListClasses();
    library.Adopt(new TELibrary);
    ASSERT_EQ(manager.AddLibrary("pieces", library.As<TELibrary>()), S_OK);
  }
  // Reset needs the world to take the pieces out of it, so it runs before the base tears down.
  void TearDown() override {
    Reset();
    ParticleWorld::TearDown();
  }
  // A new list and info for the next case; the pieces leave the world.
  void Reset() {
    for (int32_t i = 0; i < list.GetParticles().GetCount(); ++i) {
      auto* p = static_cast<TSimPhysicsParticleE*>(list.GetParticles().GetItem(i));
      // Pieces that already left the world, such as a destroyed breakable, are inactive and must
      // not be removed a second time.
      if (p->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(p);
    }
    // The list lets go of its pieces before it is unbound, and the info is emptied after that,
    // since the list is bound to it.
    list.Release();
    list.Unbind();
    info.ReleaseLinks();
    info.SetCount(0);
    // Names are numbered afresh for the next case, so an old "Piece1" left registered would stand
    // in the way of the new one.
    for (TERef& m : models) manager.UnregisterResource(m.As<TEResource>());
    models.clear();
  }
  // One piece per layout entry, each with a unit box model of its own at its x.
  void Build(const std::vector<PieceLayout>& layouts) {
    for (const PieceLayout& layout : layouts) {
      models.push_back(Adopted(new TREModelResource));
      auto* m = models.back().As<TREModelResource>();
      m->box = model.box;
      // A height of 0.5 rests the unit box on the ground, spanning 0 to 1 in y.
      m->box.centre = {layout.x, 0.5f, 0.0f};
      // The model is already in the vector, so numbering starts at "Piece1", the name that other
      // tests borrow for their explosions.
      const std::string name = "Piece" + std::to_string(models.size());
      ASSERT_EQ(manager.RegisterResource(m, name.c_str(), -1), S_OK);
      TERef piece = Adopted(new TFragmentInfo);
      auto* p = piece.As<TFragmentInfo>();
      p->linked = layout.linked;
      p->collisionType = layout.collisionType;
      p->model.SetTargetByName(name.c_str());
      info.Add(p);
    }
    // Pieces name their models as text; this turns the names into resources, so it has to follow
    // the registration of the models and come before a collapse.
    info.ResolveLinks(nullptr, &manager, library.As<TELibrary>());
    list.Bind(&info, &world);
  }
  // The index matches the layout as long as no piece was left out by the collapse. The casts are
  // unchecked, so the index must be in range.
  FakeActor* PieceActor(int32_t i) {
    return static_cast<FakeActor*>(static_cast<TSimPhysicsParticleE*>(list.GetParticles().GetItem(i))->GetActor());
  }

  // Members are destroyed in reverse order: the list goes before the info it is bound to, and the
  // model references go before the manager.
  TEResourceManager manager;
  TERef library;
  std::vector<TERef> models;
  TFragmentListInfo info;
  TFragmentList list;
};

TEST_F(FragmentWorld, TouchingLinkedPiecesAreJoinedAndHeldForTheLinkBreakTime) {
  struct Case {
    const char* name;
    std::vector<PieceLayout> pieces;
    size_t joints;
  };
  // The boxes grow by 1 % when built: centres 1.0 apart touch face to
  // face, 1.02 apart they do not.
  const Case cases[] = {
      {"a row of three, all linked", {{0.0f, true, 0}, {1.0f, true, 0}, {2.0f, true, 0}}, 2},
      {"face to face only", {{0.0f, true, 0}, {1.0f, true, 0}}, 1},
      {"apart", {{0.0f, true, 0}, {1.02f, true, 0}}, 0},
      {"one not linked", {{0.0f, true, 0}, {1.0f, false, 0}, {2.0f, true, 0}}, 0},
      {"a single piece", {{0.0f, true, 0}}, 0},
  };
  for (const Case& c : cases) {
    Reset();
    Build(c.pieces);
    // The default pose leaves the pieces at their model coordinates, so the anchors below can be
    // compared with the layout.
    list.Collapse(PhysicsPose{});
    ASSERT_EQ(list.GetParticles().GetCount(), static_cast<int32_t>(c.pieces.size())) << c.name;
    // In the row of three, the outer boxes are 2.0 apart and do not meet, which leaves two joints
    // rather than three. An unlinked middle piece takes away both.
    ASSERT_EQ(list.GetLinks().size(), c.joints) << c.name;
    for (TPXCJoint* j : list.GetLinks()) {
      auto* joint = static_cast<FakeJoint*>(j);
      // The joint carries its list's address; a break report hands over just the joint, and this
      // is the way back to the list.
      EXPECT_EQ(joint->user, reinterpret_cast<uintptr_t>(&list));
      EXPECT_NEAR(joint->anchor.y, 0.5f, 1e-5f) << c.name;
      EXPECT_NE(joint->actorA, joint->actorB);
    }
    if (c.joints > 0) {
      auto* first = static_cast<FakeJoint*>(list.GetLinks()[0]);
      // The pieces stand at 0 and 1, so their shared face lies at 0.5.
      EXPECT_NEAR(first->anchor.x, 0.5f, 1e-5f) << c.name << ": the middle of the shared face";
    }
    // 0.4 s by default: twelve ticks of 33,333 us leave 4 us, the
    // thirteenth lets the links break.
    for (int32_t tick = 0; tick < 12; ++tick) list.Tick(33333);
    // Twelve ticks make 399,996 of the 400,000 us.
    EXPECT_EQ(list.GetLinkBreakTimer(), 4);
    for (TPXCJoint* j : list.GetLinks()) EXPECT_FALSE(static_cast<FakeJoint*>(j)->breakable) << c.name;
    // The timer goes from 4 to below zero here, and that is the tick on which the links receive
    // their limits.
    list.Tick(33333);
    for (TPXCJoint* j : list.GetLinks()) {
      EXPECT_TRUE(static_cast<FakeJoint*>(j)->breakable) << c.name;
      EXPECT_FLOAT_EQ(static_cast<FakeJoint*>(j)->maxForce, 15000.0f);
    }
  }
}

// Steps of 150,000 take the timer through 250,000 and 100,000 to -50,000, and the list still
// counts as busy. Steps of 100,000 end on 0 and it does not. The links become breakable either
// way, so the two outcomes must be checked apart.
TEST_F(FragmentWorld, ATimerReachingExactlyNoughtEndsTheBusySpellOneGoingBelowKeepsIt) {
  struct Case {
    int64_t step;
    bool busyAfter;
  };
  // 0.4 s: 4 x 100,000 reaches 0 exactly; 3 x 150,000 goes below.
  for (const Case c : {Case{100000, false}, Case{150000, true}}) {
    Reset();
    Build({{0.0f, true, 0}, {1.0f, true, 0}});
    // Binding a list does not make it busy; the collapse does.
    EXPECT_FALSE(list.IsBusy());
    list.Collapse(PhysicsPose{});
    EXPECT_TRUE(list.IsBusy());
    while (list.GetLinkBreakTimer() > 0) list.Tick(c.step);
    EXPECT_EQ(list.IsBusy(), c.busyAfter) << c.step;
    EXPECT_TRUE(static_cast<FakeJoint*>(list.GetLinks()[0])->breakable) << c.step;
  }
}

// The pieces stand 3 m apart and unlinked, so no joint plays a part. Types 0, 1 and 2 give groups
// 6, 5 and 4 and an awake piece; type 3 gives group 1 and a sleeping one.
TEST_F(FragmentWorld, CollisionTypesChooseTheShapeGroupAndWakeThePiece) {
  Build({{0.0f, false, 0}, {3.0f, false, 1}, {6.0f, false, 2}, {9.0f, false, 3}});
  list.Collapse(PhysicsPose{});
  const uint8_t groups[] = {6, 5, 4, 1};
  const bool asleep[] = {false, false, false, true};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(PieceActor(i)->shapeGroup, groups[i]) << i;
    EXPECT_EQ(PieceActor(i)->asleep, asleep[i]) << i;
    // Even the sleeping piece is active as an entity: sleep concerns its body, not its place in
    // the world.
    EXPECT_TRUE(static_cast<TSimPhysicsParticleE*>(list.GetParticles().GetItem(i))->IsActive()) << i;
  }
  // No material: the density is 1,000; every piece fades half a second.
  EXPECT_FLOAT_EQ(PieceActor(0)->density, 1000.0f);
  auto* piece = static_cast<TSimPhysicsParticleE*>(list.GetParticles().GetItem(0));
  EXPECT_TRUE(piece->fadeWhenIdle);
  // Microseconds, like the tick lengths: 500,000 is the half second.
  EXPECT_EQ(piece->fadeDuration, 500000);
  // The pieces stay in the world when the list lets go of them.
  std::vector<TERef> pieces;
  // These references keep the pieces alive and reachable once the list has dropped its own.
  for (int32_t i = 0; i < 4; ++i) pieces.emplace_back(list.GetParticles().GetItem(i));
  list.Release();
  EXPECT_EQ(list.GetParticles().GetCount(), 0);
  for (TERef& p : pieces) {
    EXPECT_TRUE(p.As<TSimPhysicsParticleE>()->IsActive());
    // Reset walks the list, which is empty by now, so the test has to take these pieces out of the
    // world itself.
    world.GetEntityManager().GetRoot().RemoveEntity(p.As<TSimPhysicsParticleE>());
  }
}

// The physics world is taken away after the build, so a valid, bound list meets the lack of it
// inside Collapse.
TEST_F(FragmentWorld, WithoutAPhysicsWorldACollapseMakesNothingAndDrawsNothing) {
  Build({{0.0f, true, 0}, {1.0f, true, 0}});
  CurrentFakeWorld() = nullptr;
  // Taken after the build, so a change can come from nothing but the collapse or the random point.
  // A stray draw would shift the numbers that later users of the generator receive.
  const uint32_t before = GetRandomState();
  list.Collapse(PhysicsPose{});
  EXPECT_EQ(list.GetParticles().GetCount(), 0);
  EXPECT_TRUE(list.GetLinks().empty());
  // With no pieces to choose from, the point falls back to zero and must not draw a number either.
  const TEVector3 p = list.GetRandomPoint();
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(GetRandomState(), before);
  EXPECT_TRUE(physics.actors.empty());
}

// Two pieces fail in two collapses, four failures in all, yet a single warning is expected.
TEST_F(FragmentWorld, APieceMatchingNoObjGroupIsLeftOutAndWarnedOfOnce) {
  info.objFileName = "nothing.obj";
  Build({{0.0f, true, 0}, {1.0f, true, 0}});
  // Capturing starts after the build, so messages from loading do not enter the count.
  testsupport::DebugCapture capture;
  list.Collapse(PhysicsPose{});
  // Empties the list between the collapses, so the second one tries the same pieces again.
  list.Release();
  list.Collapse(PhysicsPose{});
  EXPECT_EQ(list.GetParticles().GetCount(), 0);
  int32_t warnings = 0;
  // A message counts if it names both the OBJ file and "INVALID", the mesh name a piece has when
  // none was set.
  for (const std::string& m : capture.Messages())
    warnings += m.find("nothing.obj") != std::string::npos && m.find("INVALID") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warnings, 1);
}

// The break handler is called directly, as the fake world drops the break reporter. It returns
// false for a known and an unknown joint alike, so the effect count and the posted message are
// what tell them apart.
TEST_F(FragmentWorld, ABrokenLinkPostsTheLinkBreakExplosionAtItsAnchor) {
  Build({{0.0f, true, 0}, {1.0f, true, 0}});
  info.linkBreakExplosion.model.SetTargetByName("Piece1");
  // This explosion link is resolved here by hand, because its name was set after Build had
  // resolved the info.
  info.linkBreakExplosion.ResolveLinks(nullptr, &manager, library.As<TELibrary>());
  ASSERT_EQ(info.linkBreakExplosion.model.GetResource(), models[0].Get());
  list.Collapse(PhysicsPose{});
  ASSERT_EQ(list.GetLinks().size(), 1u);
  // A core of its own would run the simulation elsewhere: it only carries
  // the posts.
  TKZCore core;
  // Sets up the ring that carries messages to the view; without it the post would have nowhere to
  // go.
  ASSERT_EQ(core.GetRings().SetUpViewRing(), S_OK);
  world.SetCore(&core);
  // Its user value is 0, so it leads to no list, and the handler must post nothing for it.
  physicsfake::FakeJoint stranger;
  // The counts below are compared with 0 and then 1, so the tick's budget has to start afresh.
  TMultimediaE::BeginTickBudget();
  EXPECT_FALSE(HandleFragmentLinkBreak(&stranger, {9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(TMultimediaE::imageMessagesThisTick, 0);
  EXPECT_FALSE(HandleFragmentLinkBreak(list.GetLinks()[0], {0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(TMultimediaE::imageMessagesThisTick, 1) << "the explosion counts as one of the tick's effects";
  struct Seen {
    std::vector<int32_t> types;
    TGibSpawnRecord last;
  } seen;
  // The callback is a lambda without captures, so what it gathers travels through the context
  // pointer.
  core.GetRings().ProcessViewMessages(
      [](void* context, int32_t type, const void* payload, int32_t length) {
        auto* s = static_cast<Seen*>(context);
        s->types.push_back(type);
        // The length is compared first: copying a payload of another size would overrun the record
        // or leave it half filled.
        if (length == static_cast<int32_t>(sizeof(TGibSpawnRecord))) std::memcpy(&s->last, payload, sizeof s->last);
      },
      &seen);
  // The core is a local of this test, so the world must let go of it before it is destroyed.
  world.SetCore(nullptr);
  EXPECT_EQ(seen.types, std::vector<int32_t>{21});
  EXPECT_EQ(seen.last.resource, models[0].Get());
  EXPECT_EQ(seen.last.position.x, 0.5f);
  EXPECT_EQ(seen.last.scale, 1.0f);
  // Drops the hold on the model before the teardown unregisters it.
  info.linkBreakExplosion.ReleaseLinks();
}

// Piece 0 gets the list's life of 250, piece 1 overrides it with its own 40, and piece 2 stays an
// ordinary piece.
TEST_F(FragmentWorld, ABreakablePieceTakesTheListsLifeUnlessItOverridesItAndNeverFades) {
  info.breakableResource.life.maximumLife = 250.0f;
  Build({{0.0f, false, 0}, {3.0f, false, 0}, {6.0f, false, 0}});
  // Set between Build and Collapse: the collapse decides by this flag which class of piece to
  // make.
  info.GetPiece(0)->becomesBreakable = true;
  info.GetPiece(1)->becomesBreakable = true;
  info.GetPiece(1)->overrideLife = true;
  info.GetPiece(1)->life.maximumLife = 40.0f;
  list.Collapse(PhysicsPose{});
  ASSERT_EQ(list.GetParticles().GetCount(), 3);
  const float lives[] = {250.0f, 40.0f};
  for (int32_t i = 0; i < 2; ++i) {
    TEObject* item = list.GetParticles().GetItem(i);
    // The kind is asserted first, since the static cast below would not notice an ordinary piece.
    ASSERT_TRUE(item->IsKindOf(TBreakableSimPhysicsParticleE::kClassId)) << i;
    auto* breakable = static_cast<TBreakableSimPhysicsParticleE*>(item);
    EXPECT_EQ(breakable->lifeTracker.maximumLife, lives[i]) << i;
    EXPECT_FALSE(breakable->fadeWhenIdle) << i;
  }
  EXPECT_FALSE(list.GetParticles().GetItem(2)->IsKindOf(TBreakableSimPhysicsParticleE::kClassId));
}

// The footprint moves once the piece is more than 0.5 m from where it was last placed. From 0, a
// step to 0.5 is not enough but 0.625 is; measured from there, 1.0 is 0.375 away and stays, and
// 1.25 is 0.625 away and moves.
TEST_F(FragmentWorld, ASlowlyRollingBreakableKeepsItsFootprintUntilHalfAMetreAway) {
  Build({{0.0f, false, 0}});
  info.GetPiece(0)->becomesBreakable = true;
  list.Collapse(PhysicsPose{});
  auto* breakable = static_cast<TBreakableSimPhysicsParticleE*>(list.GetParticles().GetItem(0));
  // Runs on in steps of 100,000 us. The fake actor reports no speed, so the piece settles after
  // some updates and the loop ends.
  int64_t time = 0;
  while (!breakable->settled) breakable->Update(time += 100000, 100000);
  ASSERT_TRUE(breakable->footprintPlaced);
  // Settling has already placed the footprint, so the later moves are counted from here.
  const int32_t placed = breakable->footprint.updates;
  const float startX = breakable->footprintPosition.x;
  struct Step {
    float x;
    bool moves;
  };
  // Still below the idle speed: it rolls 0.1 m a tick.
  for (const Step step : {Step{0.1f, false}, Step{0.25f, false}, Step{0.5f, false}, Step{0.625f, true},
                          Step{1.0f, false}, Step{1.25f, true}}) {
    // The pose is moved while the velocity stays zero, so the piece remains settled and distance
    // alone decides.
    PieceActor(0)->pose.position.x = step.x;
    const float before = breakable->footprintPosition.x;
    breakable->Update(time += 100000, 100000);
    EXPECT_EQ(breakable->footprintPosition.x != before, step.moves) << step.x;
  }
  // Of the six steps two move the footprint, so a placement on each update would show here.
  EXPECT_EQ(breakable->footprint.updates, placed + 2);
  EXPECT_NEAR(breakable->footprintPosition.x - startX, 1.25f, 1e-5f);
}

// The task offer needs two things, a piece that has come to rest and a priority set in the task;
// the test adds them one at a time. The status bar needs the first alone.
TEST_F(FragmentWorld, AStandingBreakableOffersTheAttackTaskAndRaisesItsBarToItsCentre) {
  Build({{0.0f, false, 0}});
  info.GetPiece(0)->becomesBreakable = true;
  // A reference into the shared resource: the priority set put in further down, after the
  // collapse, is still seen by the piece.
  TTaskResource& task = info.breakableResource.task;
  task.spawnRadius = 3.5f;
  task.iconPosition = {0.0f, 2.0f, 0.0f};
  list.Collapse(PhysicsPose{});
  auto* breakable = static_cast<TBreakableSimPhysicsParticleE*>(list.GetParticles().GetItem(0));
  InteractionMatch match;
  StatusBarRecord bar;
  // Still falling: no task, no bar offset.
  EXPECT_EQ(breakable->QueryComponentInteraction(nullptr, &match), -1);
  EXPECT_EQ(match.record, nullptr);
  // The call returns 0 in both states, so the offset is what shows whether the piece stands.
  EXPECT_EQ(breakable->GetStatusBarInfo(&bar, nullptr), 0);
  EXPECT_EQ(bar.barOffset.y, 0.0f);

  int64_t time = 0;
  while (!breakable->settled) breakable->Update(time += 100000, 100000);
  // Standing, but the task names no priority set.
  EXPECT_EQ(breakable->QueryComponentInteraction(nullptr, &match), -1);
  // The offer already has its kind although the query just refused, so a caller must go by the
  // return value and not by the offer's contents.
  EXPECT_EQ(breakable->taskOffer.kind, TDamageOE::kAttackTaskKind);
  TERef set = Adopted(new TTargetPrioritySet);
  task.priorityLink.target = set.As<TTargetPrioritySet>();
  EXPECT_EQ(breakable->QueryComponentInteraction(nullptr, &match), 0);
  EXPECT_EQ(match.record, &breakable->taskOffer);
  EXPECT_EQ(breakable->taskOffer.prioritySet, set.Get());
  EXPECT_EQ(breakable->taskOffer.radius, 3.5f);
  // Clears the link before the reference that holds the set goes out of scope.
  task.priorityLink.target = nullptr;

  // The unit box's centre stands 0.5 m above its origin: the bar 2.5 m up.
  EXPECT_EQ(breakable->GetStatusBarInfo(&bar, nullptr), 0);
  EXPECT_NEAR(bar.barOffset.y, 2.5f, 1e-5f);
}

// What the player's attack task, the movers and the surround ring ask of
// their target, through the entity's own slots: nothing while the piece
// falls; once it rests, its centre at its node, the attack kind, approach
// places around the node and a ring sized by the piece.
TEST_F(FragmentWorld, AStandingBreakableIsFoundAtItsRestingNodeAndApproachedFromItsRing) {
  // A single piece is collapsed at (6, 0, 4), away from the origin, so that a position left at
  // zero would be noticed.
  Build({{0.0f, false, 0}});
  info.GetPiece(0)->becomesBreakable = true;
  TKZTransform at;
  at.position = {6.0f, 0.0f, 4.0f};
  PhysicsPose pose;
  pose.position = at.position;
  list.Collapse(pose);
  auto* breakable = static_cast<TBreakableSimPhysicsParticleE*>(list.GetParticles().GetItem(0));
  // Calling through the base type checks the virtual slots that other entities use, not the
  // breakable's own members.
  TLocalEntity* target = breakable;
  TMoveTarget move;
  move.entity = breakable;
  TKZMoveDestination resolved;
  TEIntList kinds;
  TApproachRequest request;
  request.steps = 1;
  TKZMoveTargetList places;
  EXPECT_EQ(ResolveMoveTarget(&resolved, move, &world), -1) << "falling: the attack task's target does not resolve";
  // Succeeds with an empty list while the piece falls, whereas the approach query refuses with -1.
  EXPECT_EQ(target->ListInteractions(&kinds), 0);
  EXPECT_EQ(kinds.GetCount(), 0);
  EXPECT_EQ(target->CollectApproachNodes(request, &places), -1);
  EXPECT_EQ(places.GetCount(), 0);

  int64_t time = 0;
  while (!breakable->settled) breakable->Update(time += 100000, 100000);
  ASSERT_EQ(ResolveMoveTarget(&resolved, move, &world), 0);
  EXPECT_EQ(resolved.entity, breakable);
  EXPECT_NEAR(resolved.worldPosition.x, 6.0f, 1e-4f);
  EXPECT_NEAR(resolved.worldPosition.y, 0.5f, 1e-4f) << "the piece's centre, not its origin";
  EXPECT_NEAR(resolved.worldPosition.z, 4.0f, 1e-4f);
  // A layer of -1 would mean that no node was found, and the lookup below needs a real one.
  ASSERT_NE(resolved.nodeLayer, -1);
  TEVector3 nodeAt;
  ASSERT_EQ(world.GetNodeManagerObject().GetNodePosition({resolved.nodeX, resolved.nodeZ, resolved.nodeLayer}, &nodeAt),
            0);
  // The distances along x and z are added, and together must stay under 1 m.
  EXPECT_LT(std::fabs(nodeAt.x - 6.0f) + std::fabs(nodeAt.z - 4.0f), 1.0f) << "the node under the piece";
  EXPECT_EQ(target->ListInteractions(&kinds), 0);
  EXPECT_EQ(kinds.GetCount(), 1);
  EXPECT_EQ(kinds.GetAt(0), TDamageOE::kAttackTaskKind);

  // The node and the rings round the footprint: more places for a wider
  // mover, the node itself among them.
  ASSERT_EQ(target->CollectApproachNodes(request, &places), 0);
  // Kept to compare with the wider mover, whose request differs in nothing but its steps.
  const int32_t near = places.GetCount();
  bool hasNode = false;
  for (int32_t i = 0; i < near; ++i)
    hasNode |= places.points[i].node.x == resolved.nodeX && places.points[i].node.z == resolved.nodeZ;
  EXPECT_TRUE(hasNode);
  TKZMoveTargetList wider;
  request.steps = 3;
  ASSERT_EQ(target->CollectApproachNodes(request, &wider), 0);
  EXPECT_GT(wider.GetCount(), near);

  // The unit box grown by 1 %: a diagonal of 1.01 x sqrt 3; slots at the
  // default spacing of 0.7 m.
  TSurroundSettings ring;
  ASSERT_EQ(target->GetSurroundSettings(&ring), 0);
  // Comes to about 0.6997. Divided by 0.7 and multiplied by a full turn this gives 6.28, cut to 6
  // slots, and the ring's radius is about 1.6997.
  const float reach = 0.4f * 1.01f * std::sqrt(3.0f);
  EXPECT_EQ(ring.custom, 0);
  EXPECT_EQ(ring.slots, static_cast<int32_t>(reach / 0.7f * 6.2831855f));
  EXPECT_NEAR(ring.radius, reach + 1.0f, 1e-4f);

  // Taken out of the world and back: standing at its old node, but with no
  // footprint until its next update places one; no approach places before.
  breakable->Deactivate();
  breakable->Activate(&world);
  ASSERT_TRUE(breakable->IsStanding());
  // Standing and having a footprint are separate states: reactivation keeps the first and loses
  // the second, and approach places depend on both.
  ASSERT_FALSE(breakable->footprintPlaced);
  TKZMoveTargetList again;
  EXPECT_EQ(target->CollectApproachNodes(request, &again), -1);
  EXPECT_EQ(again.GetCount(), 0);
  breakable->Update(time += 100000, 100000);
  EXPECT_EQ(target->CollectApproachNodes(request, &again), 0);
}

// Answers as the player's avatar does to a kind test.
class AvatarDouble : public TKZLocalEntity {
  TE_CLASS_INFO(AvatarDouble, TKZLocalEntity, 0x46401A)
};

// A push needs both the right attacker and the right kind of damage, so each case but the last
// gets one of them wrong. The second half sends the piece its destroy message and looks for the
// burst.
TEST_F(FragmentWorld, OnlyTheAvatarsDirectHitPushesABreakableAndItsEndBurstsItApart) {
  Build({{0.0f, false, 0}});
  info.GetPiece(0)->becomesBreakable = true;
  info.breakableResource.destroyExplosion.model.SetTargetByName("Piece1");
  info.breakableResource.destroyExplosion.ResolveLinks(nullptr, &manager, library.As<TELibrary>());
  list.Collapse(PhysicsPose{});
  auto* breakable = static_cast<TBreakableSimPhysicsParticleE*>(list.GetParticles().GetItem(0));
  TERef avatar = Adopted(new AvatarDouble);
  TERef other = Adopted(new TKZLocalEntity);
  TKZTransform at;
  at.position = {-5.0f, 0.5f, 0.0f};
  // Both attackers stand at the same spot, so a different result can come only from what they are.
  for (const TERef* who : {&avatar, &other}) static_cast<TKZLocalEntity*>(who->Get())->SetWorldTransform(at, true);
  // Struck through the life tracker, as the world's damage strikes: every
  // blow takes life, only the avatar's direct hit (kind 1) pushes.
  struct Case {
    const char* name;
    TKZEntity* attacker;
    int32_t kind;
    int32_t pushes;
  };
  auto* avatarEntity = static_cast<TKZEntity*>(avatar.Get());
  const Case cases[] = {
      {"another attacker's direct hit", static_cast<TKZEntity*>(other.Get()), 1, 0},
      {"the avatar's kind 0", avatarEntity, 0, 0},
      {"the avatar's projectile", avatarEntity, 2, 0},
      {"the avatar's area damage", avatarEntity, 3, 0},
      {"the avatar's kind 4", avatarEntity, 4, 0},
      {"the avatar's direct hit", avatarEntity, 1, 1},
  };
  // Six blows of 1 follow; with more than 10 life to start with, none of them can destroy the
  // piece midway.
  ASSERT_GT(breakable->lifeTracker.life, 10.0f);
  for (const Case& c : cases) {
    const float before = breakable->lifeTracker.life;
    breakable->lifeTracker.ApplyDamageAmount(c.attacker, 1.0f, c.kind);
    EXPECT_LT(breakable->lifeTracker.life, before) << c.name;
    // The actor's counter adds up over the cases, which is why the one that pushes stands last.
    EXPECT_EQ(PieceActor(0)->pushes, c.pushes) << c.name;
  }
  // The avatar stands at x = -5 and the piece at 0, so away from it is towards positive x.
  EXPECT_GT(PieceActor(0)->force.x, 0.0f) << "away from the avatar";
  EXPECT_FLOAT_EQ(PieceActor(0)->force.x, 10.0f * 300.0f) << "the piece's mass times 300";

  TKZCore core;
  ASSERT_EQ(core.GetRings().SetUpViewRing(), S_OK);
  world.SetCore(&core);
  physicstest::ClaimFromSimulationThread(core);  // the test stands in for the core's simulation
  TENotifyMessage end;
  InitNotifyMessage(&end);
  end.code = TLifeTrackerE::kMessageDestroy;
  // The end message is delivered by hand instead of wearing the life down, which keeps the burst
  // apart from the damage checks above.
  breakable->Notify(&end);
  std::vector<int32_t> types;
  core.GetRings().ProcessViewMessages(
      [](void* context, int32_t type, const void*, int32_t) { static_cast<std::vector<int32_t>*>(context)->push_back(type); },
      &types);
  // The claim on the simulation thread is given back before the world loses its core.
  ReleaseSimulationThread();
  world.SetCore(nullptr);
  EXPECT_EQ(types, std::vector<int32_t>{21});
  // The piece has left the world by itself, so the teardown must skip it.
  EXPECT_FALSE(breakable->IsActive());
  info.breakableResource.destroyExplosion.ReleaseLinks();
}

TEST(FragmentInfo, PropertiesReadBackAsTheDesignerSetsThem) {
  TFragmentListInfo list;
  // The set succeeds, but the value read back is the fixed 0.5, not the 3.0 passed in.
  ASSERT_TRUE(SetObjectProperty(&list, "Physics Fragment Fade Time (>= 0.0) (seconds)", PropertyWordFromFloat(3.0f)));
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&list, "Physics Fragment Fade Time (>= 0.0) (seconds)", &word));
  EXPECT_FLOAT_EQ(FloatFromPropertyWord(word), 0.5f);
  TFragmentInfo piece;
  struct Case {
    float set, stored;
  };
  // Negative speeds are stored as 0, while 0 itself and positive values are kept as they are.
  for (const Case c : {Case{-2.0f, 0.0f}, Case{0.0f, 0.0f}, Case{4.5f, 4.5f}})
    for (const char* name : {"Min. Speed", "Max. Speed", "Min. Spin Speed", "Max. Spin Speed"}) {
      ASSERT_TRUE(SetObjectProperty(&piece, name, PropertyWordFromFloat(c.set)));
      ASSERT_TRUE(GetObjectProperty(&piece, name, &word));
      EXPECT_FLOAT_EQ(FloatFromPropertyWord(word), c.stored) << name << " " << c.set;
    }
  EXPECT_STREQ(piece.collisionMeshName.CStr(), "INVALID");
}

// The stored forms, pinned against hand-laid bytes: each field under its own
// id, so no two fields share one and a reader finds each where it belongs.
TEST(FragmentStoredForm, EachFieldLiesUnderItsOwnId) {
  using testsupport::ArchiveChunk;
  using testsupport::ArchiveEntries;
  using testsupport::ArchiveEntriesBetween;
  using testsupport::WriteArchive;

  TFragmentListInfo list;
  // The values differ from one another, so two fields swapped on the way in or out would be
  // caught.
  list.maxLinkForce = 1000.0f;
  list.maxLinkTorque = 2000.0f;
  list.linkBreakTime = 0.25f;
  const auto links = ArchiveChunk().Float(13, 1000.0f).Float(14, 2000.0f).Float(15, 0.25f).Bytes();
  // Compares ids 13 to 15 alone, so fields stored under other ids do not matter here.
  EXPECT_EQ(ArchiveEntriesBetween(WriteArchive(list), 13, 15), ArchiveEntries(links));
  TFragmentListInfo readList;
  ASSERT_TRUE(testsupport::ReadArchive(readList, links));
  EXPECT_EQ(readList.maxLinkForce, 1000.0f);
  EXPECT_EQ(readList.maxLinkTorque, 2000.0f);

  // Id 20 appears twice without a clash: once inside the chunk under 10 and once beside it, since
  // ids count within their own level.
  const auto pieceBytes = ArchiveChunk()
                              .Chunk(10, ArchiveChunk().String(20, "rock_a"))
                              .Float(20, 1.0f)
                              .Float(21, 2.0f)
                              .Float(22, 3.0f)
                              .Float(23, 4.0f)
                              .Byte(24, 1)
                              .Bytes();
  TFragmentInfo piece;
  ASSERT_TRUE(testsupport::ReadArchive(piece, pieceBytes));
  EXPECT_STREQ(piece.model.GetReference().CStr(), "rock_a");
  EXPECT_EQ(piece.minSpin, 3.0f);
  EXPECT_EQ(piece.maxSpin, 4.0f);
  // The embedded links in between are written even when unset.
  const auto written = WriteArchive(piece);
  // Compared in two ranges, 0 to 10 and 20 to 24, to pass over the links written in between.
  EXPECT_EQ(ArchiveEntriesBetween(written, 0, 10), ArchiveEntriesBetween(pieceBytes, 0, 10));
  EXPECT_EQ(ArchiveEntriesBetween(written, 20, 24), ArchiveEntriesBetween(pieceBytes, 20, 24));

  // The breakable resource's life tracker under 31, after the task under 30.
  TBreakableSimPhysicsParticleR breakable;
  breakable.life.maximumLife = 250.0f;
  const auto entries = ArchiveEntriesBetween(WriteArchive(breakable), 30, 31);
  // Asserted, because the lines below index both entries.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, 30);
  EXPECT_EQ(entries[1].first, 31);
  // The life tracker is a chunk of its own, with the maximum life under id 10 inside it.
  EXPECT_EQ(ArchiveEntriesBetween(entries[1].second, 10, 10),
            ArchiveEntries(ArchiveChunk().Float(10, 250.0f).Bytes()));
}

// Comparing the whole vector pins the order of the calls and of the groups within a pair as well:
// "5,4-" in place of "4,5-" would fail.
TEST(FragmentCollisionGroups, ElevenPairsStopColliding) {
  physicsfake::FakeWorld world;
  DefineFragmentCollisionGroups(&world);
  EXPECT_EQ(world.groupFlags, (std::vector<std::string>{"4,4-", "4,5-", "4,6-", "5,5-", "4,3-", "5,3-", "1,0-", "1,2-",
                                                        "1,4-", "1,6-", "1,3-"}));
}

}  // namespace fragmentlisttests
