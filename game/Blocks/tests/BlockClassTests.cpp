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
                         Row{0x465017, 0x465012}}) {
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

}  // namespace
