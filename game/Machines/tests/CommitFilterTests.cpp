/*
 * Checks that a fresh filter accepts no kind, that the food flag admits kind 2 but not kind 1, and
 * that all five flags together admit 0 to 4 but neither -1 nor 5.
 */
#include <gtest/gtest.h>

#include "game/Machines/CommitFilter.h"

namespace {

TEST(CommitFilter, AcceptsOnlyTheFiveKindsItsBytesName) {
  TTransportableCommitAcceptFilter filter;
  for (int32_t kind = -1; kind <= 5; ++kind) EXPECT_FALSE(filter.Accepts(kind)) << kind;
  filter.food = true;
  EXPECT_TRUE(filter.Accepts(2));
  EXPECT_FALSE(filter.Accepts(1));
  filter.generic = filter.towerPart = filter.wheelSpoke = filter.subduedCharacters = true;
  for (int32_t kind = 0; kind <= 4; ++kind) EXPECT_TRUE(filter.Accepts(kind)) << kind;
  EXPECT_FALSE(filter.Accepts(5));
  EXPECT_FALSE(filter.Accepts(-1));
}

}  // namespace
