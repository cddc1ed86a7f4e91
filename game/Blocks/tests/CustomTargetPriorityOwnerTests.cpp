#include <gtest/gtest.h>

#include "game/Blocks/Blocks.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Records/TargetPriorities.h"

namespace {

// Damage objects and damage blocks hand attackers' priority sets their own
// table: the set's responses take a slot a level script enabled.
TEST(CustomTargetPriorityOwners, DamageObjectsAndBlocksOfferTheirTableToPrioritySets) {
  TTargetPrioritySet set;
  set.damageObjectPriority = 11;
  set.damageBlockPriority = 12;
  set.overrideResponses.responses[0] = TTargetPrioritySet::kIgnoreOverride;
  set.overrideResponses.responses[1] = TTargetPrioritySet::kUseOverride;
  TDamageOE object;
  TDamageBE block;
  EXPECT_EQ(set.GetPriorityInt(&object), 11) << "no slot enabled: the set's own rule";
  EXPECT_EQ(set.GetPriorityInt(&block), 12);
  for (TLocalEntity* owner : {static_cast<TLocalEntity*>(&object), static_cast<TLocalEntity*>(&block)}) {
    CustomTargetPriorities* table = owner->GetCustomTargetPriorities();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->Set(1, true, 70));
    EXPECT_EQ(set.GetPriorityInt(owner), 70);
  }
  TLocalEntity plain;
  EXPECT_EQ(plain.GetCustomTargetPriorities(), nullptr);
}

}  // namespace
