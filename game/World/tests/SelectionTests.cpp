// The game world's typed selections and its perception manager.
#include <gtest/gtest.h>

#include <vector>

#include "game/World/tests/GameWorldDoubles.h"

using namespace gameworldtest;

namespace {

// Sorts entities of different kinds into the world's typed selections and watches perceptions
// leave their manager. The fixture tests bring entities in with Add and take them out with Remove,
// then read the selections' counts and membership. The two plain tests build their own world or
// manager, so they also cover what each still holds at its end. Reference counts matter
// throughout: a TERef held by a test keeps an object readable after the world or manager has
// dropped it.
class WorldSelectionTest : public GameWorldFixture {};

TEST_F(WorldSelectionTest, TheBaseSelectionAcceptsNothing) {
  TKZEntitySelection base;
  TERef entity = Make<TKZEntity>();
  // A real entity is refused here, so the refusal is not just a null check; a derived selection
  // has to bring its own test.
  EXPECT_FALSE(base.Accepts(As<TKZEntity>(entity)));
  EXPECT_EQ(base.GetClassId(), 0x4000020u);
  EXPECT_TRUE(base.IsKindOf(TEList::kClassId));
  TShipSelectionE ships;
  EXPECT_FALSE(ships.Accepts(nullptr));
  EXPECT_TRUE(ships.IsKindOfName("TKZEntitySelection"));
  EXPECT_EQ(ships.GetBaseClassId(), 0x4000020u);
}

TEST_F(WorldSelectionTest, EachKindLandsInItsSelections) {
  TERef vorthaneGate = Make<TVorthaneGateBE>();
  TERef commitGate = Make<TCommitGateBE>();
  TERef player = Make<TPlayerE>();
  TERef side = Make<TSideE>();
  TERef avatar = Make<TAvatarE>();
  TERef ship = Make<TShipOE>();
  // The list holds pointers to the TERefs, so the loop takes no extra references.
  for (const TERef* entity : {&vorthaneGate, &commitGate, &player, &side, &avatar, &ship}) Add(*entity);

  EXPECT_TRUE(world.gates.Contains(As<TKZEntity>(vorthaneGate)));
  EXPECT_TRUE(world.commitGates.Contains(As<TKZEntity>(vorthaneGate)));
  // Both selections count the same two entities: membership is not exclusive, and one gate can be
  // in several lists.
  EXPECT_EQ(world.gates.GetCount(), 2);
  EXPECT_EQ(world.commitGates.GetCount(), 2);
  // A player is a group too.
  EXPECT_EQ(world.players.GetCount(), 1);
  EXPECT_TRUE(world.groups.Contains(As<TKZEntity>(player)));
  EXPECT_EQ(world.sides.GetCount(), 1);
  EXPECT_EQ(world.characters.GetCount(), 1);
  EXPECT_TRUE(world.characters.Contains(As<TKZEntity>(avatar)));
  EXPECT_EQ(world.ships.GetCount(), 1);
  EXPECT_EQ(world.rallyPoints.GetCount(), 0);

  for (const TERef* entity : {&vorthaneGate, &commitGate, &player, &side, &avatar, &ship}) Remove(*entity);
}

TEST_F(WorldSelectionTest, AnUnregisteredShipIsNotUpdatedByTheNextTick) {
  Attach();
  TERef first = Make<TShipOE>();
  TERef second = Make<TShipOE>();
  Add(first);
  Add(second);
  world.SimulateTick(25000);
  EXPECT_EQ(As<TShipOE>(first)->updates, 1);
  // Tick times are absolute and in microseconds: from 0 to 25000 is a step of 0.025 seconds.
  EXPECT_FLOAT_EQ(As<TShipOE>(first)->lastStep, 0.025f);
  Remove(first);
  EXPECT_FALSE(world.ships.Contains(As<TKZEntity>(first)));
  world.SimulateTick(50000);
  // The test's own TERef keeps the removed ship alive, so its counter can still be read: it stays
  // at 1 while the other ship reaches 2.
  EXPECT_EQ(As<TShipOE>(first)->updates, 1);
  EXPECT_EQ(As<TShipOE>(second)->updates, 2);
  Remove(second);
}

TEST(WorldSelections, JoinTheManagerInOrderAndAllLeaveWithTheWorld) {
  RegisterGameWorldTestClasses();
  // Created on the heap so that the Release at the end destroys it inside the test.
  auto* world = new TWorld;
  TKZEntitySelectionList& list = world->GetEntityManager().GetSelections();
  const std::vector<uint32_t> expected = {0x460017, 0x460014, 0x464014, 0x460029, 0x465025, 0x46BA14,
                                          0x46BC64, 0x46BC89, 0x46BC90, 0x460126, 0x460127, 0x460128};
  ASSERT_EQ(list.GetCount(), 12);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(list.GetSelection(i)->GetClassId(), expected[i]) << i;
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(list.GetSelection(i)->GetRefCount(), 2) << "embedded and listed";
  // The selections are members of the world and go before its entity
  // manager: a selection left in the manager's list would be released after
  // it is gone (the sanitizer reports it).
  TERef player = Make<TPlayerE>();
  ASSERT_EQ(world->GetEntityManager().GetRoot().AddEntity(As<TKZEntity>(player)), 0);
  world->Release();
}

// A perception that ends at a given time.
class TimedPerception : public TPerception {
 public:
  explicit TimedPerception(int64_t end) : end_(end) {}
  bool IsExpired(int64_t now) override {
    // Counts how often the manager asks, which is how the test sees that a perception was visited.
    ++updates;
    return now >= end_;
  }
  void GetIntensity(float* out) override { *out = 1.0f; }
  int32_t updates = 0;

 private:
  int64_t end_;
};

class RecordingPerceptor : public TPerceptor {
 public:
  void Perceive(TPerception*) override {}
  // Stores the bare pointer without a reference, so only the number of entries may be used once
  // the perception is gone.
  void PerceptionWithdrawn(TPerception* perception) override { withdrawn.push_back(perception); }
  void GetListenerPosition(TEVector3* out) override { *out = {0.0f, 0.0f, 0.0f}; }
  std::vector<TPerception*> withdrawn;
};

TEST(PerceptionManager, AnEndingPerceptionLeavesWithoutSkippingTheNextAndEveryPerceptorHears) {
  TPerceptionManager manager;
  auto* ending = new TimedPerception(10);
  auto* next = new TimedPerception(100);
  auto* last = new TimedPerception(10);
  for (TPerception* p : {static_cast<TPerception*>(ending), static_cast<TPerception*>(next), static_cast<TPerception*>(last)}) {
    manager.perceptions.Add(p);
    // Gives up the creating reference and leaves the manager's list as the owner.
    p->Release();
  }
  auto* a = new RecordingPerceptor;
  auto* b = new RecordingPerceptor;
  manager.perceptors.Add(a);
  manager.perceptors.Add(b);
  TERef keepA(a), keepB(b);
  a->Release();
  b->Release();
  TERef keepNext(next);

  // At time 10 the first and third perceptions end (10 >= 10) and the middle one (100) stays.
  // Removing index 0 moves the middle one into its place, so a loop that simply stepped on would
  // miss it and leave its count at 0.
  manager.Update(10);
  EXPECT_EQ(next->updates, 1) << "the perception after the removed one is still updated";
  ASSERT_EQ(manager.perceptions.GetCount(), 1);
  EXPECT_EQ(manager.perceptions.GetItem(0), next);
  ASSERT_EQ(a->withdrawn.size(), 2u);
  EXPECT_EQ(b->withdrawn.size(), 2u);

  manager.Clear();
  EXPECT_EQ(manager.perceptions.GetCapacity(), 0);
  EXPECT_EQ(manager.perceptors.GetCount(), 0);
}

}  // namespace
