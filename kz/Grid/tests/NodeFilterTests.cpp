/*
 * Checks that the walk-plane filter brackets a search and rejects excluded layers, with a refused
 * list entry and one past the quick set.
 */
#include <gtest/gtest.h>

#include "kz/Grid/KZNodeFilter.h"

namespace {

TEST(WalkPlaneNodeFilter, ExcludedLayers) {
  TKZWalkPlaneNodeFilter filter;
  EXPECT_FALSE(filter.RejectLayer(128));  // empty list rejects nothing
  EXPECT_TRUE(filter.IsKindOfName("TKZGenericNodeFilter"));
  EXPECT_EQ(filter.BeginSearch(), 0);
  EXPECT_EQ(filter.searching, 1);
  EXPECT_EQ(filter.EndSearch(), 0);
  EXPECT_EQ(filter.searching, 0);

  TEIntList layers;
  layers.Add(130);
  layers.Add(5);
  layers.Add(140);
  // Layer 5 is refused, which ends the filling of the set: 130 is in, 140 is not, yet the whole
  // list is kept.
  EXPECT_EQ(filter.SetExcludedLayers(&layers), -1);
  EXPECT_TRUE(filter.RejectLayer(130));
  EXPECT_FALSE(filter.RejectLayer(140));  // after the refused layer: not in the set
  EXPECT_EQ(filter.GetExcludedLayers()->GetCount(), 3);

  TEIntList high;
  high.Add(128);
  high.Add(500);
  // A new list replaces the old set, so 130 is accepted again.
  EXPECT_EQ(filter.SetExcludedLayers(&high), 0);
  EXPECT_TRUE(filter.RejectLayer(128));
  EXPECT_TRUE(filter.RejectLayer(500));  // beyond the set: the list search
  EXPECT_FALSE(filter.RejectLayer(383));
  EXPECT_FALSE(filter.RejectLayer(130));

  EXPECT_EQ(filter.SetExcludedLayers(nullptr), 0);
  EXPECT_FALSE(filter.RejectLayer(128));
  EXPECT_EQ(filter.GetExcludedLayers(), nullptr);
}

}  // namespace
