// Swapping with a second index outside the list leaves every list kind as it
// was, also when the slot behind the count is allocated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EObjectList.h"
#include "base/Text/EStrings.h"

namespace {

constexpr int32_t kBadSecondIndex[] = {-1, 3, 4, 100};

TEST(ListSwapBounds, StringListIgnoresAnOutOfRangeSecondIndex) {
  TEStringList list;
  list.SetCapacity(8);
  list.Add("a", 0);
  list.Add("b", 1);
  list.Add("c", 2);
  for (const int32_t bad : kBadSecondIndex) {
    SCOPED_TRACE(bad);
    list.Swap(0, bad);
    list.Swap(2, bad);
    ASSERT_EQ(3, list.GetCount());
    EXPECT_STREQ("a", list.GetItem(0)->CStr());
    EXPECT_STREQ("c", list.GetItem(2)->CStr());
    EXPECT_EQ(0, list.GetValue(0));
    EXPECT_EQ(2, list.GetValue(2));
  }
}

TEST(ListSwapBounds, ObjectListIgnoresAnOutOfRangeSecondIndex) {
  TEObjectList list;
  list.SetCapacity(8);
  TERef a, b, c;
  a.Adopt(new TEObject);
  b.Adopt(new TEObject);
  c.Adopt(new TEObject);
  list.Add(a.Get());
  list.Add(b.Get());
  list.Add(c.Get());
  for (const int32_t bad : kBadSecondIndex) {
    SCOPED_TRACE(bad);
    list.Swap(0, bad);
    list.Swap(2, bad);
    ASSERT_EQ(3, list.GetCount());
    EXPECT_EQ(a.Get(), list.GetItem(0));
    EXPECT_EQ(c.Get(), list.GetItem(2));
  }
  EXPECT_EQ(2, a->GetRefCount());
  list.SetCount(0);
}

}  // namespace
