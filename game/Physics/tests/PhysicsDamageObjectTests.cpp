// The physics damage object: its kick force as stored, the collapse and the
// kick when its life runs out, the updates while its links hold, and the
// plain fall without a physics world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/ItemValues.h"
#include "game/Objects/Objects.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "game/Physics/tests/ParticleWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

namespace physicsdamagetests {

using physicstest::CurrentFakeWorld;

// Checks a destructible object at two levels: the resource's stored settings, then a live wall
// built from such a resource. The WallWorld fixture registers the models and the two pieces by
// name, resolves the links between the resources and leaves the wall itself to the test. A test
// calls AddWall, may pause or update the object, and calls Destroy to end its life. That moves it
// from state 0 to state 1, with the fragments' particles, links and the fake world's recorded
// explosions left to inspect. Destroy needs the object AddWall stored, and TearDown needs the
// particles Destroy copied.
TEST(PhysicsDamageResource, ANewResourceKicksWithFiftyThousandOneReadWithoutTheFieldNotAtAll) {
  struct Case {
    float written;
    float read;
  };
  // A fresh resource already holds 50000, so the zero case proves that reading overwrites the
  // default: 0 is left out of the archive and comes back as 0, not 50000. The 75000 case is the
  // plain round trip.
  for (const Case c : {Case{0.0f, 0.0f}, Case{75000.0f, 75000.0f}}) {
    TPhysicsDamageOR from;
    EXPECT_EQ(from.collapseKickForce, 50000.0f);
    from.collapseKickForce = c.written;  // 0 is the absent field's value: not written
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(from);
    TPhysicsDamageOR to;
    ASSERT_TRUE(testsupport::ReadArchive(to, bytes));
    EXPECT_EQ(to.collapseKickForce, c.read) << c.written;
  }
  TPhysicsDamageOR r;
  // The set succeeds although the value is out of range: -1 is stored as 0. The kick force below
  // has no such lower bound and keeps its -5.
  ASSERT_TRUE(SetObjectProperty(&r, "Attach Point Closeness Radius (>= 0.0) (m)", PropertyWordFromFloat(-1.0f)));
  EXPECT_EQ(r.attachPointRadius, 0.0f);
  ASSERT_TRUE(SetObjectProperty(&r, "Collapse Kick Force", PropertyWordFromFloat(-5.0f)));
  EXPECT_EQ(r.collapseKickForce, -5.0f) << "stored as given";
}

// A wall of two linked boxes side by side, life 100, in a world whose
// physics world is a fake one.
class WallWorld : public physicstest::ParticleWorld {
 protected:
  void SetUp() override {
    ParticleWorld::SetUp();
    // The classes are registered before any resource is made or any link is resolved by name.
    RegisterObjectClasses();
    RegisterFragmentListClasses();
    RegisterPhysicsDamageObjectClasses();
    wallModel = testsupport::Make<TREModelResource>();
    ASSERT_EQ(resources.RegisterResource(wallModel.As<TEResource>(), "WALLMODEL", 1), S_OK);
    for (int32_t i = 0; i < 2; ++i) {
      pieceModels.push_back(testsupport::Make<TREModelResource>());
      auto* m = pieceModels.back().As<TREModelResource>();
      // Both pieces share the base model's box and differ only in the centre, x = 0 and x = 1, so
      // their distances to the kick can be told apart.
      m->box = model.box;
      m->box.centre = {static_cast<float>(i), 0.5f, 0.0f};
      const std::string name = "PIECE" + std::to_string(i);
      ASSERT_EQ(resources.RegisterResource(m, name.c_str(), 10 + i), S_OK);
    }
    pieces = testsupport::Make<TFragmentListInfoResource>();
    auto* list = pieces.As<TFragmentListInfoResource>();
    for (int32_t i = 0; i < 2; ++i) {
      TERef piece = testsupport::Make<TFragmentInfo>();
      // With both pieces marked as linked, the collapse yields one link between the two, which the
      // tests count and whose joint they inspect.
      piece.As<TFragmentInfo>()->linked = true;
      piece.As<TFragmentInfo>()->model.SetTargetByName(("PIECE" + std::to_string(i)).c_str());
      list->info.Add(piece.Get());
    }
    ASSERT_EQ(resources.RegisterResource(list, "WALLPIECES", 20), S_OK);
    // Links are set by name and resolved against what is registered, so the piece models come
    // before the list's ResolveLinks, and the list before the wall's.
    ASSERT_GE(list->ResolveLinks(), 0);
    held.Adopt(new TPhysicsDamageOR);
    wall = held.As<TPhysicsDamageOR>();
    wall->modelLink.SetTargetByName("WALLMODEL");
    // The tests go on reading the object's state, fragments and offers after its life has run out.
    wall->life.destroyOnDeath = 0;
    wall->physicsFragments.SetTargetByName("WALLPIECES");
    ASSERT_EQ(resources.RegisterResource(wall, "WALL", 30), S_OK);
    ASSERT_GE(wall->ResolveLinks(), 0);
  }
  void TearDown() override {
    // A test may never have added the wall, or the wall may no longer be active, so both are
    // checked before it is removed.
    if (object && object->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(object);
    // The particles are entities under the root in their own right, so removing the wall is not
    // relied on to remove them. They go while the world still stands, before the base TearDown.
    for (int32_t i = 0; i < particlesLeft.GetCount(); ++i) {
      auto* p = static_cast<TSimPhysicsParticleE*>(particlesLeft.GetItem(i));
      if (p->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(p);
    }
    particlesLeft.SetCount(0);
    ParticleWorld::TearDown();
    // Links are released last, once no entity uses the resources, and while the resource manager,
    // a member of the fixture, still exists.
    wall->ReleaseLinks();
    pieces.As<TFragmentListInfoResource>()->ReleaseLinks();
  }
  TPhysicsDamageOE* AddWall() {
    object = AddBound<TPhysicsDamageOE>(ref, wall, 4.0f, 4.0f);
    object->MarkInitialised();
    object->SetState(0, false);
    return object;
  }
  // Ends the wall's life in one blow, 500 against a life of 100. The particles are copied at once
  // because TearDown removes the wall before it walks them. Without a physics world there are none
  // and the loop does nothing.
  void Destroy() {
    TDamageValues values;
    values.SetPhysical(500.0f);
    object->lifeTracker.ApplyDamage(nullptr, &values, 6, true);
    for (int32_t i = 0; i < object->fragments.GetParticles().GetCount(); ++i)
      particlesLeft.Add(object->fragments.GetParticles().GetItem(i));
  }

  // Members are destroyed in reverse order, so the references declared below go before the
  // manager.
  TEResourceManager resources;
  TERef wallModel, pieces, held, ref;
  std::vector<TERef> pieceModels;
  // A plain pointer to the resource that held owns. It is valid from SetUp until the fixture goes.
  TPhysicsDamageOR* wall = nullptr;
  TPhysicsDamageOE* object = nullptr;
  TEObjectList particlesLeft;
};

TEST_F(WallWorld, ADestructionCollapsesTheWallAndKicksNextToARandomPiece) {
  AddWall();
  // The fragments point at the list inside the shared resource, not at a copy, so that resource
  // must outlive the wall.
  ASSERT_EQ(object->fragments.GetInfo(), &pieces.As<TFragmentListInfoResource>()->info);
  Destroy();
  EXPECT_EQ(object->GetStateIndex(), 1);
  ASSERT_EQ(object->fragments.GetParticles().GetCount(), 2);
  EXPECT_EQ(object->fragments.GetLinks().size(), 1u);
  ASSERT_EQ(physics.explosions.size(), 1u);
  // The first three values are the position of the kick and the fourth its force, here the
  // resource's untouched default.
  const std::vector<float>& kick = physics.explosions[0];
  EXPECT_EQ(kick[3], 50000.0f);
  EXPECT_EQ(kick[4], 2.0f);
  // A piece's centre (the wall stands at (4, 0, 4)) plus a unit vector.
  float nearest = 1e9f;
  for (int32_t i = 0; i < 2; ++i) {
    const TEVector3 c = static_cast<TSimPhysicsParticleE*>(object->fragments.GetParticles().GetItem(i))->GetWorldCentre();
    nearest = std::fmin(nearest, std::sqrt((kick[0] - c.x) * (kick[0] - c.x) + (kick[1] - c.y) * (kick[1] - c.y) +
                                           (kick[2] - c.z) * (kick[2] - c.z)));
  }
  EXPECT_NEAR(nearest, 1.0f, 1e-4f);
}

TEST_F(WallWorld, TheWallUpdatesWhileItsLinksHoldAndStaysBusyOnceTheTimerWentBelowNought) {
  AddWall();
  Destroy();
  ASSERT_TRUE(object->fragments.IsBusy());
  int64_t time = 0;
  // Three ticks of 150000 take the timer from 400000 to 250000, 100000 and then -50000. It is not
  // held at zero, and the wall stays scheduled through each tick.
  for (int32_t tick = 0; tick < 3; ++tick) {
    time += 150000;
    object->Update(time, 150000);
    EXPECT_TRUE(object->IsScheduled());
  }
  EXPECT_EQ(object->fragments.GetLinkBreakTimer(), 400000 - 450000);
  // Once the timer has run out the joint may break, but it has not broken yet, so the fragments
  // still count as busy.
  EXPECT_TRUE(static_cast<physicsfake::FakeJoint*>(object->fragments.GetLinks()[0])->breakable);
  EXPECT_TRUE(object->fragments.IsBusy());
}

TEST_F(WallWorld, APausedWallIsNotAliveAndOffersNoAttack) {
  AddWall();
  ASSERT_TRUE(object->IsAlive());
  object->Pause();
  EXPECT_FALSE(object->IsAlive());
  EXPECT_FALSE(object->IsAttackable());
  // -1 means no offer; a standing wall answers 0.
  EXPECT_EQ(object->QueryComponentInteraction(nullptr, nullptr), -1);
  object->Unpause();
  EXPECT_TRUE(object->IsAlive());
}

// What the player's attack task asks of its target, through the entity's
// own slot: while the wall stands, the attack and, past the damage object's
// own list, the attach type for its free point; neither attack nor the
// extra attach type while it is paused or fallen.
TEST_F(WallWorld, WhileAliveTheWallListsTheAttackAndItsFreeAttachPointToTheTask) {
  auto* point = new TAttachPoint;
  point->type = 0;
  wall->attachPoints.points.Add(point);
  // The list keeps its own reference, so the one from new is dropped here. The prop below is
  // handled the same way.
  point->Release();
  auto* prop = new TATRAttachPointProp;
  wall->attachPoints.props.Add(prop);
  prop->Release();
  AddWall();
  ASSERT_EQ(object->attachTracker.GetPointCount(), 1);
  TLocalEntity* target = object;
  auto listed = [&]() {
    TEIntList kinds;
    EXPECT_EQ(target->ListInteractions(&kinds), 0);
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kinds.GetCount(); ++i) out.push_back(kinds.GetAt(i));
    return out;
  };
  // 4 is the attack. 24 is the attach type, listed once by the damage object for its points and
  // once more by the wall while it is alive.
  EXPECT_EQ(listed(), (std::vector<int32_t>{4, 24, 24}));
  // Standing without a priority set it still offers the attack.
  InteractionMatch match;
  EXPECT_EQ(object->QueryComponentInteraction(nullptr, &match), 0);
  // The match points at the offer inside the object itself, so it is good only as long as the
  // object lives.
  EXPECT_EQ(match.record, &object->taskOffer);
  EXPECT_EQ(object->taskOffer.kind, TDamageOE::kAttackTaskKind);
  object->Pause();
  EXPECT_EQ(listed(), (std::vector<int32_t>{24})) << "the damage object's points do not ask whether it lives";
  object->Unpause();
  Destroy();
  const std::vector<int32_t> fallen = listed();
  EXPECT_EQ(std::count(fallen.begin(), fallen.end(), 4), 0);
  EXPECT_LE(std::count(fallen.begin(), fallen.end(), 24), 1);
  EXPECT_EQ(object->QueryComponentInteraction(nullptr, &match), -1);
  wall->attachPoints.points.SetCapacity(0);
  wall->attachPoints.props.SetCapacity(0);
}

TEST_F(WallWorld, WithoutAPhysicsWorldTheWallFallsPlainlyAndDrawsNothing) {
  // Cleared before the wall is added, so the wall never meets a physics world, neither when bound
  // nor when it collapses.
  CurrentFakeWorld() = nullptr;
  AddWall();
  // Taken after AddWall, so the comparison covers the collapse alone. An equal state at the end
  // shows that no random piece or direction was drawn.
  const uint32_t before = GetRandomState();
  Destroy();
  // The state change does not depend on physics: the wall still falls, just without particles,
  // actors or a kick.
  EXPECT_EQ(object->GetStateIndex(), 1);
  EXPECT_EQ(object->fragments.GetParticles().GetCount(), 0);
  EXPECT_TRUE(physics.explosions.empty());
  EXPECT_TRUE(physics.actors.empty());
  EXPECT_EQ(GetRandomState(), before);
}

}  // namespace physicsdamagetests
