// Assigning one curve graph onto another that already has points and pieces.
#include <gtest/gtest.h>

#include "render/Materials/RECurve.h"

namespace {

// The local reference ends with the function, so the point lives on through the graph's list.
// Position and switch 0 give the assignment test values to compare.
void AddPoint(TRECurveGraph& graph, float x, float y, uint8_t switch0 = 0) {
  TERef made;
  NewCurveControlPoint(made);
  auto* point = made.As<TRECurveControlPoint>();
  point->position = {x, y};
  point->switches[0] = switch0;
  graph.controlPoints.Add(point);
}

TEST(CurveGraphAssign, ReplacesTheTargetsPointsAndDropsItsPieces) {
  TRECurveGraph source;
  source.xRange = 255.0f;
  source.yRange = 128.0f;
  source.kind = TRECurveGraph::kLinear;
  AddPoint(source, 10.0f, 20.0f, 3);
  AddPoint(source, 100.0f, 50.0f);
  AddPoint(source, 200.0f, 90.0f);

  TRECurveGraph target;
  target.xRange = 7.0f;
  AddPoint(target, 1.0f, 1.0f);
  AddPoint(target, 2.0f, 2.0f);
  ASSERT_EQ(0, RebuildCurveSegments(&target));
  // Set by hand, so that the check for false after the assignment can't pass on a flag that was
  // never true.
  target.built = true;
  ASSERT_GT(target.segments.GetCount(), 0);

  target = source;
  EXPECT_EQ(255.0f, target.xRange);
  EXPECT_EQ(128.0f, target.yRange);
  EXPECT_EQ(TRECurveGraph::kLinear, target.kind);
  ASSERT_EQ(3, target.controlPoints.GetCount()) << "the old points are gone, not kept in front";
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(source.GetPoint(i), target.GetPoint(i)) << "own copies";
    EXPECT_EQ(source.GetPoint(i)->position.x, target.GetPoint(i)->position.x);
    EXPECT_EQ(source.GetPoint(i)->position.y, target.GetPoint(i)->position.y);
    EXPECT_EQ(source.GetPoint(i)->switches[0], target.GetPoint(i)->switches[0]);
  }
  EXPECT_EQ(0, target.segments.GetCount());
  EXPECT_FALSE(target.built);

  // The copy rebuilt evaluates as the source does; the source is untouched.
  ASSERT_EQ(0, RebuildCurveSegments(&target));
  ASSERT_EQ(0, RebuildCurveSegments(&source));
  TEVector2 a{}, b{};
  // x = 55 lies on the straight piece from (10, 20) to (100, 50): 20 + 45 * 30 / 90 = 35. Both
  // graphs run the same arithmetic on equal points, so exact equality holds.
  ASSERT_EQ(0, EvaluateCurveGraph(&source, 55.0f, &a));
  ASSERT_EQ(0, EvaluateCurveGraph(&target, 55.0f, &b));
  EXPECT_EQ(a.y, b.y);
  // Emptying the copy's list must not reach into the source's, as it would if both shared one
  // array.
  target.controlPoints.SetCount(0);
  EXPECT_EQ(3, source.controlPoints.GetCount());
}

}  // namespace
