// The spell target scan over a world's entity octree: its setup and the
// cones that build no pyramid, what lies inside, the ranking by nearness
// and alignment with ties in scan order, and the spell target test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellTargetScan.h"
#include "game/Behaviors/Reactions/SubduedBehavior.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/World/KZWorld.h"

namespace {

// A character whose relation to everyone is set by the test.
class Viewer : public TCharacterE {
 public:
  uint8_t GetHostility(TKZEntity*) override { return hostility; }
  uint8_t hostility = 2;
};

class SpellTargetScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterPlayerSpellClasses();
    world.Adopt(new TKZWorld);
    Octree().SetupGrid(64, 4, {-128, -64, -128}, {128, 64, 128});
    World().GetEntityManager().Open(&World());
    viewerHeld.Adopt(new Viewer);
    viewer()->manager = &World().GetEntityManager();
    viewer()->worldTransform.position = {0.0f, 0.0f, 0.0f};
    viewer()->worldTransform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};  // facing +z
  }
  void TearDown() override {
    for (TERef& ref : held) {
      Octree().RemoveEntity(static_cast<TKZLocalEntity*>(ref.Get()));
      if (auto* c = ref.As<TCharacterE>()) c->group.ReleaseRef();
    }
    if (auto* p = playerHeld.As<TPlayerE>()) {
      ClearEntityMembers(&p->members);
      p->leader.ReleaseRef();
    }
  }
  TKZWorld& World() { return *world.As<TKZWorld>(); }
  TKZEOctree& Octree() { return World().GetEntityManager().GetEntityOctree(); }
  Viewer* viewer() { return viewerHeld.As<Viewer>(); }
  // A living character in the world at (x, y, z).
  TCharacterE* Place(float x, float y, float z) {
    held.emplace_back();
    held.back().Adopt(new TCharacterE);
    auto* c = held.back().As<TCharacterE>();
    c->flags |= TKZEntity::kFlagActive;
    c->lifeTracker.life = 10.0f;
    c->boundingSphere = {{x, y, z}, 0.5f};
    c->worldTransform.position = {x, y, z};
    Octree().InsertEntity(c);
    return c;
  }

  TERef world;
  TERef viewerHeld;
  TERef playerHeld;
  std::vector<TERef> held;
  TPlayerSpellSettingsLibrary library;
};

TEST_F(SpellTargetScanTest, SetupNeedsViewerLibraryAndAConeThatBuildsAPyramid) {
  TSpellTargetScan scan;
  EXPECT_EQ(scan.Setup(nullptr, &library), -1);
  EXPECT_EQ(scan.Setup(viewer(), nullptr), -1);
  EXPECT_EQ(scan.Prioritise(), -1) << "an invalid scan";
  EXPECT_EQ(scan.Scan(), -1);
  // Half extents range x tan(angle / 2): pi or more is infinite or negative.
  const struct {
    float angle;
    float range;
    int32_t result;
  } cases[] = {{1.5707964f, 4.0f, 0},     {3.1415927f, 4.0f, -1}, {4.0f, 4.0f, -1},
               {6.2831855f, 4.0f, -1},    {0.0f, 4.0f, -1},       {1.0f, 0.0f, -1},
               {1.0f, NAN, -1},           {NAN, 4.0f, -1}};
  for (const auto& c : cases) {
    library.targetConeAngle = c.angle;
    library.targetMaxRange = c.range;
    EXPECT_EQ(scan.Setup(viewer(), &library), c.result) << c.angle << " " << c.range;
    EXPECT_EQ(scan.valid, c.result == 0 ? 1 : 0);
  }
}

// Apex at the viewer raised by the offset; the cone opens by the stored
// angle; a corner lies farther than the range.
TEST_F(SpellTargetScanTest, RankingByNearnessAndAlignmentWithTiesInScanOrder) {
  library.targetMaxRange = 10.0f;
  TCharacterE* apex = Place(0.0f, 1.0f, 0.0f);       // at the apex
  TCharacterE* ahead = Place(0.0f, 1.0f, 5.0f);      // on the axis
  TCharacterE* aside = Place(4.0f, 1.0f, 5.0f);      // inside a cone of 90 degrees
  TCharacterE* corner = Place(9.0f, 9.5f, 9.8f);     // inside, beyond the range
  Place(0.0f, 1.0f, -3.0f);                          // behind
  Place(8.0f, 1.0f, 3.0f);                           // outside the cone's side
  TSpellTargetScan scan;
  ASSERT_EQ(scan.Setup(viewer(), &library), 0);
  ASSERT_EQ(scan.Scan(), 0);
  std::vector<TKZEntity*> found;
  for (int32_t i = 0; i < scan.Count(); ++i) found.push_back(scan.EntryAt(i).entity.As<TKZEntity>());
  ASSERT_EQ(found.size(), 4u);
  for (TKZEntity* e : {static_cast<TKZEntity*>(apex), static_cast<TKZEntity*>(ahead),
                       static_cast<TKZEntity*>(aside), static_cast<TKZEntity*>(corner)})
    EXPECT_NE(std::find(found.begin(), found.end(), e), found.end());
  EXPECT_TRUE(scan.IsInsidePyramid(ahead));
  EXPECT_FALSE(scan.IsInsidePyramid(nullptr));
  ASSERT_EQ(scan.Prioritise(), 0);
  auto scoreOf = [&](TKZEntity* e) {
    for (int32_t i = 0; i < scan.Count(); ++i)
      if (scan.EntryAt(i).entity.Get() == e) return scan.EntryAt(i).score;
    return NAN;
  };
  EXPECT_FLOAT_EQ(scoreOf(apex), 10.0f * 2.0f) << "alignment 0, the full range as nearness";
  EXPECT_FLOAT_EQ(scoreOf(ahead), 5.0f * 2.0f + 0.5f);
  const float d = std::sqrt(9.0f * 9.0f + 8.5f * 8.5f + 9.8f * 9.8f);
  EXPECT_FLOAT_EQ(scoreOf(corner), 0.5f * (9.8f / d)) << "nearness 0, not below";
  for (int32_t i = 1; i < scan.Count(); ++i) EXPECT_GE(scan.EntryAt(i - 1).score, scan.EntryAt(i).score);

  // Equal scores keep the scanner's order.
  TSpellTargetScan again;
  ASSERT_EQ(again.Setup(viewer(), &library), 0);
  ASSERT_EQ(again.Scan(), 0);
  library.targetPriorityAngleWeight = 0.0f;
  library.targetPriorityDistanceWeight = 0.0f;
  std::vector<TKZEntity*> order;
  for (int32_t i = 0; i < again.Count(); ++i) order.push_back(again.EntryAt(i).entity.As<TKZEntity>());
  ASSERT_EQ(again.Prioritise(), 0);
  for (int32_t i = 0; i < again.Count(); ++i) EXPECT_EQ(again.EntryAt(i).entity.Get(), order[i]) << i;
}

TEST_F(SpellTargetScanTest, TheFacingTurnsThePyramid) {
  TCharacterE* east = Place(3.0f, 1.0f, 0.0f);
  TSpellTargetScan scan;
  ASSERT_EQ(scan.Setup(viewer(), &library), 0);
  EXPECT_FALSE(scan.IsInsidePyramid(east));
  const float half = 0.5f * 1.5707964f;  // a quarter turn about y: facing +x
  viewer()->worldTransform.rotation = {0.0f, std::sin(half), 0.0f, std::cos(half)};
  ASSERT_EQ(scan.Setup(viewer(), &library), 0);
  EXPECT_TRUE(scan.IsInsidePyramid(east));
}

TEST_F(SpellTargetScanTest, SpellTargetsAreAliveInTheWorldAndNotThePlayersFriends) {
  TCharacterE* plain = Place(0.0f, 1.0f, 3.0f);
  viewer()->hostility = 1;
  EXPECT_TRUE(TSpellTargetScan::IsValidSpellTarget(plain, nullptr, viewer())) << "no player's group";
  plain->lifeTracker.life = 0.0f;
  EXPECT_FALSE(TSpellTargetScan::IsValidSpellTarget(plain, nullptr, viewer()));
  plain->lifeTracker.life = 10.0f;
  plain->flags &= ~TKZEntity::kFlagActive;
  EXPECT_FALSE(TSpellTargetScan::IsValidSpellTarget(plain, nullptr, viewer()));
  plain->flags |= TKZEntity::kFlagActive;

  // The player's own minions: friendly to the viewer, no target.
  playerHeld.Adopt(new TPlayerE);
  playerHeld.As<TPlayerE>()->id = 77;
  plain->group = playerHeld.As<TPlayerE>();
  plain->groupId = 77;
  EXPECT_FALSE(TSpellTargetScan::IsValidSpellTarget(plain, nullptr, viewer()));
  viewer()->hostility = 2;
  EXPECT_TRUE(TSpellTargetScan::IsValidSpellTarget(plain, nullptr, viewer())) << "another player's";

  // Subdued past targeting.
  TERef subdued;
  subdued.Adopt(new TSubduedB);
  subdued.As<TSubduedB>()->subdueWord = 1;
  plain->behaviorManager.running = subdued.Get();
  EXPECT_FALSE(TSpellTargetScan::IsValidSpellTarget(plain, nullptr, viewer()));
  subdued.As<TSubduedB>()->subdueWord = 0;
  EXPECT_TRUE(TSpellTargetScan::IsValidSpellTarget(plain, nullptr, viewer()));
  plain->behaviorManager.running.ReleaseRef();
  EXPECT_FALSE(TSpellTargetScan::IsValidSpellTarget(nullptr, nullptr, viewer()));
}

}  // namespace
