// The block classes by id and ancestry, made by id once registered.
#include <gtest/gtest.h>

#include "game/Blocks/Blocks.h"

namespace {

TEST(BlockClasses, EachIsRegisteredUnderItsIdAndBase) {
  RegisterBlockClassTable();
  struct Row {
    uint32_t id, base;
  };
  for (const Row& row : {Row{0x461030, TLocalEntity::kClassId}, Row{0x465000, 0x461030}, Row{0x465012, 0x465000},
                         Row{0x465017, 0x465012}, Row{0x46500e, 0x465000},
                         Row{0x46504b, 0x465000}, Row{0x46501b, 0x46504b}}) {
    uint32_t base = 0;
    ASSERT_EQ(GetBaseClassId(row.id, &base), S_OK) << std::hex << row.id;
    EXPECT_EQ(base, row.base) << std::hex << row.id;
    TERef made;
    ASSERT_EQ(CreateObjectByClassId(row.id, made), S_OK) << std::hex << row.id;
    EXPECT_EQ(made.Get()->GetClassId(), row.id);
  }
  TERef block;
  CreateObjectByClassId(TDamageBE::kClassId, block);
  EXPECT_TRUE(block.Get()->IsKindOf(TLocalEntity::kClassId));
}

// The user count a minion holds on its way into a gate: released at most
// down to 0, whether by the entry or the release.
TEST(MinionGates, TheUserCountNeverDropsBelowZeroAndTheRadiusFallsBackToTheResources) {
  TMinionGateBE block;
  block.AddUser();
  block.OnMinionEntered();
  block.ReleaseUser();
  EXPECT_EQ(block.userCount, 0);
  EXPECT_EQ(block.GetArrivalRadius(), TMinionGateBE::kResourceRadius);
  block.radius = 0.0f;
  EXPECT_EQ(block.GetArrivalRadius(), 0.0f) << "0 is the gate's own";
  block.cellX = 3;
  block.cellZ = 5;
  block.level = 2;
  const TEVector3 at = block.GetArrivalPoint();
  EXPECT_EQ(at.x, 14.0f);
  EXPECT_EQ(at.y, 6.0f);
  EXPECT_EQ(at.z, 22.0f);
}

}  // namespace
