// The move, patrol and rally commands as a level script calls them: the
// scripted move request each character receives, group movers, the rally
// point search with its radius, and the patrol's start on a closed loop.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Entity/LocalEntity.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Script/GameScriptCommands.h"
#include "game/Script/MoveCommands.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/DebugCapture.h"

namespace move_command_tests {

TEST(BuildScriptMoveRequest, MapsTypesModesAndArrival) {
  const struct {
    int32_t type, mode;
    double arrival;
    int32_t kind, behaviour;
    float distance;
  } cases[] = {{1, 1, 3.0, 1, 1, 3.0f},  {2, 2, 0.0, 3, 2, 0.5f}, {3, 3, 0.2, 4, 0, 0.5f}, {4, -1, 1.0, 5, 0, 1.0f},
               {5, 0, 0.0 / 0.0, 7, 0, 0.5f}, {0, 0, 0.0, 2, 0, 0.5f}, {6, 0, 0.0, 2, 0, 0.5f}, {-1, 0, 1e300, 2, 0, 3.0e38f}};
  for (const auto& c : cases) {
    TCScriptedMoveRequest r;
    BuildScriptMoveRequest(nullptr, c.type, c.mode, c.arrival, true, false, true, &r);
    EXPECT_EQ(c.kind, r.movementKind) << c.type;
    EXPECT_EQ(c.behaviour, r.fourthParameter) << c.mode;
    EXPECT_FLOAT_EQ(c.distance, r.firstParameter) << c.arrival;
    EXPECT_EQ(500000, r.secondParameter);
    EXPECT_EQ(5, r.thirdParameter);
    EXPECT_EQ(1, r.flags[0]);
    EXPECT_EQ(0, r.flags[1]);
    EXPECT_EQ(1, r.flags[2]);
  }
}

TEST(PlummetVelocity, AngleZeroIsHorizontalAndBeyondAQuarterTurnVertical) {
  const TEVector3 from = {1.0f, 5.0f, 1.0f}, to = {4.0f, 0.0f, 5.0f};
  const struct {
    float speed, angle;
    TEVector3 v;
  } cases[] = {{10.0f, 0.0f, {6.0f, 0.0f, 8.0f}},
               {-10.0f, 2.0f, {0.0f, 10.0f, 0.0f}},
               {10.0f, -2.0f, {0.0f, -10.0f, 0.0f}},
               {10.0f, 0.5235988f, {5.196152f, 5.0f, 6.928203f}},
               {10.0f, std::numeric_limits<float>::quiet_NaN(), {0.0f, 0.0f, 0.0f}}};
  for (const auto& c : cases) {
    const TEVector3 v = PlummetVelocity(from, to, c.speed, c.angle);
    EXPECT_NEAR(c.v.x, v.x, 1e-4f) << c.angle;
    EXPECT_NEAR(c.v.y, v.y, 1e-4f) << c.angle;
    EXPECT_NEAR(c.v.z, v.z, 1e-4f) << c.angle;
  }
  const TEVector3 same = PlummetVelocity(from, {1.0f, 9.0f, 1.0f}, 3.0f, 0.0f);
  EXPECT_EQ(0.0f, same.x);
  EXPECT_EQ(0.0f, same.z);
}

class MoveCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    RegisterLocalEntityClasses();
    InstallGameScriptCommands();
    ASSERT_EQ(0, map.Create(16, 16));
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    manager = world.GetScriptManager();
    manager->Open();
    a = Make<TCharacterE>("A", 0, 0);
    b = Make<TCharacterE>("B", 1, 0);
    group = Make<TGroupE>("BAND", 0, 0);
    group->id = 50;
    group->AddMember(a);
    group->AddMember(b);
    flag = Make<TLocalEntity>("FLAG", 10, 0);
  }
  void TearDown() override {
    for (TCharacterE* c : {a, b})
      if (c->scriptedMove) c->FreeScriptedMove();
    group->RemoveMember(a);
    group->RemoveMember(b);
    for (TKZEntity* e : aliased) UnregisterEntityAlias(e, &world.GetEntityManager().GetAliasTable());
    for (TERef& r : held)
      if (auto* w = r.As<TWaypointMarkerOE>(); w && w->IsKindOf(TWaypointMarkerOE::kClassId))
        for (auto& link : w->nextWaypoints) link.target.ReleaseRef();
    manager->Close();
    map.SetMapWorld(nullptr);
  }
  template <class T>
  T* Make(const char* alias, float x, float z) {
    held.emplace_back();
    held.back().Adopt(new T);
    T* e = held.back().template As<T>();
    e->id = static_cast<int32_t>(held.size());
    if constexpr (std::is_base_of_v<TKZLocalEntity, T>) e->worldTransform.position = {x, 0.0f, z};
    if (alias) {
      SetAliasText(e->alias, alias);
      EXPECT_TRUE(RegisterEntityAlias(e, &world.GetEntityManager().GetAliasTable()));
      aliased.push_back(e);
    }
    return e;
  }
  void Run(const std::string& text) {
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, text.c_str(), nullptr, nullptr)) << text;
  }
  static TKZEntity* TargetOf(TCharacterE* c) { return c->scriptedMove ? c->scriptedMove->target.As<TKZEntity>() : nullptr; }

  TWorld world;
  TKZMap map;
  TKZScriptManager* manager = nullptr;
  std::vector<TERef> held;
  std::vector<TKZEntity*> aliased;
  TCharacterE* a = nullptr;
  TCharacterE* b = nullptr;
  TGroupE* group = nullptr;
  TLocalEntity* flag = nullptr;
};

TEST_F(MoveCommandTest, EitherNameMovesACharacterOrEveryMember) {
  Run("MoveGroupToTarget('A', 'FLAG', 6, 3, 0, 0, 1)");
  EXPECT_EQ(flag, TargetOf(a));
  EXPECT_EQ(nullptr, TargetOf(b));
  EXPECT_EQ(2, a->scriptedMove->movementKind);
  EXPECT_EQ(0, a->scriptedMove->fourthParameter);
  EXPECT_FLOAT_EQ(0.5f, a->scriptedMove->firstParameter);
  EXPECT_EQ(1, a->scriptedMove->flags[0]);  // face: the number 0 is true
  EXPECT_EQ(0, a->scriptedMove->flags[2]);  // exact: only the boolean true
  a->FreeScriptedMove();
  Run("MoveCharacterToTarget('BAND', 'FLAG', 1, 1, 4, false, true)");
  for (TCharacterE* c : {a, b}) {
    ASSERT_EQ(flag, TargetOf(c));
    EXPECT_EQ(1, c->scriptedMove->movementKind);
    EXPECT_EQ(0, c->scriptedMove->flags[0]);
    EXPECT_EQ(0, c->scriptedMove->flags[1]);
    EXPECT_EQ(1, c->scriptedMove->flags[2]);
  }
  a->FreeScriptedMove();
  b->FreeScriptedMove();
  Run("MoveCharacterToTarget('FLAG', 'FLAG') MoveCharacterToTarget('A', 'NOWHERE')");
  EXPECT_EQ(nullptr, TargetOf(a));
}

TEST_F(MoveCommandTest, PlummetTowardsMakesTheCharacterFallWithTheLaunchVelocity) {
  Run("MakeCharacterPlummetTowards('A', 'FLAG', 4, 0)");
  EXPECT_TRUE(a->stateFlags & TCharacterE::kStateFalling);
  auto* fall = static_cast<TFallB*>(a->behaviorManager.FindLastBehavior(TFallB::kClassId));
  ASSERT_NE(fall, nullptr) << "the fall behaviour, not a posture action";
  EXPECT_FLOAT_EQ(fall->velocity.x, 4.0f);
  EXPECT_FLOAT_EQ(fall->velocity.y, 0.0f);
  Run("MakeCharacterPlummetTowards('B', 'NOWHERE', 4, 0)");
  EXPECT_FALSE(b->stateFlags & TCharacterE::kStateFalling);
  a->behaviorManager.Clear();
  a->behaviorManager.character = a;
}

TEST_F(MoveCommandTest, RallyPointsByNameWithinTheRadius) {
  TERef kindRef;
  kindRef.Adopt(new TRallyPointMarkerOR);
  auto* kind = kindRef.As<TRallyPointMarkerOR>();
  kind->SetName("Camp");
  TRallyPointMarkerOE* far = Make<TRallyPointMarkerOE>(nullptr, 100, 0);
  TRallyPointMarkerOE* near = Make<TRallyPointMarkerOE>(nullptr, 0, 30);
  TRallyPointMarkerOE* off = Make<TRallyPointMarkerOE>(nullptr, 0, 5);
  for (TRallyPointMarkerOE* p : {far, near, off}) {
    p->resource = kind;
    p->enabled = p != off;
    world.rallyPoints.Add(p);
  }
  Run("MoveCharacterToNearestRallyPoint('A', 'Camp', 1, 0, 1, true, false, -5)");
  EXPECT_EQ(nullptr, TargetOf(a));
  Run("MoveCharacterToNearestRallyPoint('A', 'camp', 1, 0, 1)");
  EXPECT_EQ(nullptr, TargetOf(a));
  near->enabled = 0;
  Run("MoveCharacterToNearestRallyPoint('A', 'Camp', 1, 0, 1)");
  EXPECT_EQ(nullptr, TargetOf(a));  // 100 m away: out of the default reach
  Run("MoveCharacterToNearestRallyPoint('A', 'Camp', 1, 0, 1, true, false, 101)");
  EXPECT_EQ(far, TargetOf(a));
  near->enabled = 1;
  Run("MoveCharacterToNearestRallyPoint('A', 'Camp', 1, 0, 1)");
  EXPECT_EQ(near, TargetOf(a));
  for (TRallyPointMarkerOE* p : {far, near, off}) {
    world.rallyPoints.Remove(p);
    p->resource = nullptr;
  }
}

TEST_F(MoveCommandTest, PatrolStartsNearestOnAClosedLoopAndLeavesNoMarks) {
  // A loop W1 -> W2 -> W3 -> W4 -> W1 around the character at the origin.
  TWaypointMarkerOE* w[4] = {Make<TWaypointMarkerOE>("W1", 20, 20), Make<TWaypointMarkerOE>("W2", 3, 0),
                             Make<TWaypointMarkerOE>("W3", 4, 0), Make<TWaypointMarkerOE>("W4", 30, 30)};
  for (int i = 0; i < 4; ++i) {
    w[i]->flags |= TKZEntity::kFlagActive | TKZEntity::kFlagOwned;
    w[i]->nextWaypoints[0].target = w[(i + 1) % 4];
  }
  // W2 is nearest and leads to W3, the second nearest: the patrol starts at W3.
  Run("PatrolGroupToTarget('A', 'W1', 1, 0, 1, true, true)");
  EXPECT_EQ(w[2], TargetOf(a));
  EXPECT_EQ(1, a->scriptedMove->flags[1]);
  for (TWaypointMarkerOE* m : w) EXPECT_EQ(nullptr, m->visitMark);
  Run("PatrolCharacterToTarget('A', 'W1', 1, 0, 1, true, false)");
  EXPECT_EQ(w[0], TargetOf(a));
  for (TWaypointMarkerOE* m : w) m->flags &= ~TKZEntity::kFlagOwned;
}

TEST_F(MoveCommandTest, ForcedTargetsWarnOnMinionsAndStillSet) {
  TERef minionRef;
  minionRef.Adopt(new TMinionE);
  auto* minion = minionRef.As<TMinionE>();
  SetAliasText(minion->alias, "IMP");
  ASSERT_TRUE(RegisterEntityAlias(minion, &world.GetEntityManager().GetAliasTable()));
  aliased.push_back(minion);
  testsupport::DebugCapture capture;
  Run("SetForcedTarget('A', 'FLAG') SetForcedTarget('IMP', 'FLAG') SetCharacterHome('B', 'FLAG')");
  EXPECT_EQ(flag, a->forcedTarget.entity.Get());
  EXPECT_EQ(flag, minion->forcedTarget.entity.Get());
  EXPECT_EQ(flag, b->homeLocation.entity.Get());
  int32_t warnings = 0;
  for (const std::string& m : capture.Messages())
    if (m.find("SetForcedTarget used on minion IMP, watch out") != std::string::npos) ++warnings;
  EXPECT_EQ(1, warnings);
  Run("ClearForcedTarget('A') ClearForcedTarget('IMP')");
  EXPECT_EQ(nullptr, a->forcedTarget.entity.Get());
  EXPECT_EQ(nullptr, minion->forcedTarget.entity.Get());
  ClearMoveTarget(&b->homeLocation);
}

}  // namespace move_command_tests
