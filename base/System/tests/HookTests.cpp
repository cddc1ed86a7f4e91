// Hooks name themselves at start and answer whether they are set.
#include <gtest/gtest.h>

#include <cstring>

#include "base/System/EHooks.h"

namespace {

void (*g_testHook)() = nullptr;
void Filled() {}

}  // namespace

// The condition is evaluated at each query, not at registration: the test sees the answer turn
// true once it has set the pointer.
VT_HOOK("HookTests::SetTestHook", g_testHook != nullptr)

namespace {

int32_t IndexOf(const char* name) {
  for (int32_t i = 0; i < GetHookCount(); ++i)
    if (std::strcmp(GetHookName(i), name) == 0) return i;
  return -1;
}

TEST(Hooks, EachNamesItselfAndAnswersWhetherItIsSet) {
  const int32_t index = IndexOf("HookTests::SetTestHook");
  ASSERT_GE(index, 0);
  EXPECT_FALSE(IsHookInstalled(index));
  g_testHook = &Filled;
  EXPECT_TRUE(IsHookInstalled(index));
  g_testHook = nullptr;
  // Both ends of the range: the index just past the last hook, then one below zero.
  EXPECT_EQ(GetHookName(GetHookCount()), nullptr);
  EXPECT_FALSE(IsHookInstalled(-1));
}

}  // namespace
