// The new-actor clone buffer: what a copy keeps, how far it grows and what a
// cleared buffer takes.
#include <gtest/gtest.h>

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

}  // namespace
