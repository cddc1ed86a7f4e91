// The new-actor clone buffer: what a copy keeps, how far it grows and what a
// cleared buffer takes.
#include <gtest/gtest.h>

#include "physics/ClientPhysicsScene.h"
#include "physics/NewActorCloneBuffer.h"
#include "physics/tests/PhysicsTestWorld.h"

namespace {

using CloneBuffer = PhysicsTestWorld;

TEST_F(CloneBuffer, CopiesKeepShapesAndKindButNotTheActorGroup) {
  TPXCActor* source = Box(TPXCActor::kDynamic, {1.0f, 2.0f, 3.0f});
  source->SetActorGroup(4);
  source->SetShapeGroup(7);
  source->EnableContinuousCollision();
  TXNewActorCloneBuffer buffer;
  ASSERT_TRUE(buffer.AddActor(source));
  ASSERT_EQ(buffer.GetDescriptions().size(), 1u);
  const NewActorDescription& copy = *buffer.GetDescriptions()[0];
  EXPECT_EQ(copy.kind, TPXCActor::kDynamic);
  EXPECT_EQ(copy.shapeGroup, 7);
  EXPECT_EQ(copy.continuousCollision, 1);
  EXPECT_FLOAT_EQ(copy.body.pose.position.z, 3.0f);
  EXPECT_EQ(copy.body.shapes.size(), 1u);
  EXPECT_EQ(copy.body.actorGroup, 0) << "the descriptor's default";

  // The world makes detached actors of them, and the buffer keeps its copies.
  world->CreateActorsFromDescriptions(&buffer);
  world->Step(0);
  EXPECT_EQ(world->GetActorManager()->GetDetachedBodies().size(), 1u);
  EXPECT_EQ(buffer.GetDescriptions().size(), 1u);
}

TEST_F(CloneBuffer, AFullArenaTakesAFurtherBlockAndAClearedBufferFillsAgain) {
  TPXCActor* source = Box(TPXCActor::kStatic);
  TXNewActorCloneBuffer buffer;
  const size_t count = (2u << 20) / sizeof(NewActorDescription) + 1;  // past 2 MB of descriptions
  for (size_t i = 0; i < count; ++i) ASSERT_TRUE(buffer.AddActor(source)) << i;
  EXPECT_EQ(buffer.GetDescriptions().size(), count);
  EXPECT_GE(buffer.GetArenaBlockCount(), 3u);
  buffer.CheckArena();
  buffer.Clear();
  EXPECT_TRUE(buffer.GetDescriptions().empty());
  EXPECT_EQ(buffer.GetArenaBlockCount(), 1u);
  ASSERT_TRUE(buffer.AddActor(source));
  EXPECT_EQ(buffer.GetDescriptions().size(), 1u);
  buffer.Clear();
  buffer.Clear();  // twice: nothing left to destroy
}

// A buffer that counts its destruction.
struct CountedBuffer : TPXCNewActorCloneBuffer {
  explicit CountedBuffer(int* gone) : gone(gone) {}
  ~CountedBuffer() override { ++*gone; }
  bool AddActor(const TPXCActor*) override { return false; }
  void Clear() override {}
  void CheckArena() override {}
  const std::vector<NewActorDescription*>& GetDescriptions() const override { return none; }
  int* gone;
  std::vector<NewActorDescription*> none;
};

// A message that will never be handled: message 20 destroys the buffer it
// carries; a payload of the same size under another number is not a buffer.
TEST(CloneBufferMessages, OnlyADiscardedMessage20DestroysTheBufferItCarries) {
  int gone = 0;
  TPXCNewActorCloneBuffer* buffer = new CountedBuffer(&gone);
  for (int32_t number : {19, 21, 22, 23, 27})
    TClientPhysicsScene::DiscardMessage(number, &buffer, static_cast<int32_t>(sizeof buffer));
  EXPECT_EQ(gone, 0);
  TClientPhysicsScene::DiscardMessage(20, &buffer, static_cast<int32_t>(sizeof buffer));
  EXPECT_EQ(gone, 1);
}

}  // namespace
