/*
 * Checks how a curve graph turns control points into pieces and what it answers for a given x.
 * Points go in through CurveAddPoint, RebuildCurveSegments makes the pieces, and At then evaluates
 * them, so the rebuild has to come before the evaluation. The last test sends a graph through an
 * archive and then copies the result, checking that the points arrive each time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Object/EProperty.h"
#include "render/Materials/RECurve.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveIO.h"

namespace {

void CurveAddPoint(TRECurveGraph& graph, float x, float y) {
  TERef made;
  NewCurveControlPoint(made);
  made.As<TRECurveControlPoint>()->position = {x, y};
  graph.controlPoints.Add(made.Get());
}

// y at x, or nothing (NaN) when no piece holds x.
float At(const TRECurveGraph& graph, float x) {
  // 1e30 is a value no graph here yields, so a failed call that still wrote y would show. The NaN
  // returned on failure equals nothing, which makes a plain comparison fail as well.
  TEVector2 point = {0.0f, 1e30f};
  if (EvaluateCurveGraph(&graph, x, &point) < 0) {
    EXPECT_EQ(point.y, 1e30f) << "untouched when no piece holds x";
    return std::numeric_limits<float>::quiet_NaN();
  }
  EXPECT_EQ(point.x, x);
  return point.y;
}

TEST(CurveGraphs, PiecesRunFromTheOpeningToTheClosingPoint) {
  TRECurveGraph graph;
  graph.xRange = 255.0f;
  CurveAddPoint(graph, 255.0f, 255.0f);  // order does not matter
  CurveAddPoint(graph, 0.0f, 0.0f);
  ASSERT_EQ(RebuildCurveSegments(&graph), 0);
  EXPECT_EQ(graph.segments.GetCount(), 4);
  EXPECT_FLOAT_EQ(At(graph, 128.0f), 128.0f);
  // The opening point sits at (-1, -1), so -0.5 is halfway to (0, 0).
  EXPECT_FLOAT_EQ(At(graph, -0.5f), -0.5f);
  // The closing point sits at (xRange + 1, -1), here (256, -1): halfway down from (255, 255) is
  // (255 - 1) / 2 = 127.
  EXPECT_FLOAT_EQ(At(graph, 255.5f), 127.0f);
  EXPECT_TRUE(std::isnan(At(graph, 300.0f)));
  EXPECT_TRUE(std::isnan(At(graph, -1.5f)));
  TEVector2 tangent;
  graph.GetSegment(2)->EvaluateTangent(5.0f, &tangent);
  EXPECT_FLOAT_EQ(tangent.y, 1.0f);

  // Rebuilding replaces the pieces.
  ASSERT_EQ(RebuildCurveSegments(&graph), 0);
  EXPECT_EQ(graph.segments.GetCount(), 4);
}

TEST(CurveGraphs, EqualXAndEmptyGraphs) {
  TRECurveGraph graph;
  graph.xRange = 10.0f;
  CurveAddPoint(graph, 4.0f, 1.0f);
  CurveAddPoint(graph, 4.0f, 3.0f);
  ASSERT_EQ(RebuildCurveSegments(&graph), 0);
  // A gap of 0 in x is taken as 0.001, which keeps the division finite: a slope of about 2000.
  EXPECT_FLOAT_EQ(graph.GetSegment(2)->slope, (3.0f - 1.0f) / 0.001f);
  // The first of equal points keeps its place: x = 4 evaluates on the piece
  // that ends at (4, 1).
  EXPECT_FLOAT_EQ(At(graph, 4.0f), 1.0f);

  TRECurveGraph empty;
  empty.xRange = 10.0f;
  ASSERT_EQ(RebuildCurveSegments(&empty), 0);
  // With no points the curve is flat at -1 from x = -1 to x = 11, both ends included.
  EXPECT_FLOAT_EQ(At(empty, -1.0f), -1.0f);
  EXPECT_FLOAT_EQ(At(empty, 5.0f), -1.0f);
  EXPECT_FLOAT_EQ(At(empty, 11.0f), -1.0f);
  EXPECT_TRUE(std::isnan(At(empty, 11.5f)));
}

TEST(CurveGraphs, ArchiveKeepsPointsAndAsksForARebuild) {
  ASSERT_GE(InitRenderEngineModule(), 0);
  TRECurveGraph graph;
  graph.xRange = 255.0f;
  graph.yRange = 100.0f;
  graph.kind = TRECurveGraph::kLinear;
  CurveAddPoint(graph, 3.0f, 4.0f);
  CurveAddPoint(graph, 9.0f, 2.0f);
  graph.GetPoint(1)->switches[1] = 1;
  TRECurveGraph read;
  read.built = true;
  CurveAddPoint(read, 50.0f, 50.0f);  // replaced by what is read
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(graph)));
  EXPECT_FALSE(read.built);
  EXPECT_EQ(read.kind, TRECurveGraph::kLinear);
  EXPECT_EQ(read.yRange, 100.0f);
  ASSERT_EQ(read.controlPoints.GetCount(), 2);
  EXPECT_EQ(read.GetPoint(1)->position.x, 9.0f);
  EXPECT_EQ(read.GetPoint(1)->switches[1], 1);

  uintptr_t word = 0;
  // The property hands back the address of the position, not its value, hence the cast to a
  // pointer.
  ASSERT_TRUE(GetObjectProperty(read.GetPoint(0), "Position", &word));
  EXPECT_EQ(reinterpret_cast<const TEVector2*>(word)->y, 4.0f);

  // A copy has its own points and must be prepared again.
  TRECurveGraph copy = read;
  EXPECT_EQ(copy.controlPoints.GetCount(), 2);
  EXPECT_NE(copy.GetPoint(0), read.GetPoint(0));
  ShutdownRenderEngineModule();
}

}  // namespace
