/*
 * Keeps the control points of a curve graph, turns them into straight pieces and looks up y for a
 * given x. RebuildCurveSegments has to run after the points change and before EvaluateCurveGraph,
 * which reads only the segments and does not look at the built flag. Reading a graph leaves the
 * old segments in place, while assignment empties them; both clear the flag so that the owner
 * knows to rebuild.
 */
#include "render/Materials/RECurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

void TRECurveControlPoint::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeVector2(position, 25);
  stream->SerializeByteDefault(switches[0], 0, 26);
  stream->SerializeByteDefault(switches[1], 0, 27);
}

void TRECurveControlPoint::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector2("Position", "Sets the position of this node", &position);
}

void TRELinearCurve::Evaluate(float x, TEVector2* point) const { *point = {x, (x - startX) * slope + startY}; }

void TRECurveGraph::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const bool reading = stream->HasMode(kStorageModeRead);
  stream->SerializeFloat(xRange, 25);
  stream->SerializeFloat(yRange, 26);
  if (reading) controlPoints.SetCount(0);
  stream->SerializeEmbedded(&controlPoints, this, 27);
  stream->SerializeEnum(&kind, 4, 28);
  if (!reading) return;
  // Walks backwards so that a removal does not shift the items still to be checked. GetPoint casts
  // without a check and relies on this filter.
  for (int32_t i = controlPoints.GetCount() - 1; i >= 0; --i) {
    TEObject* item = controlPoints.GetItem(i);
    if (!item || !item->IsKindOf(TRECurveControlPoint::kClassId)) controlPoints.RemoveAt(i);
  }
  built = false;
}

TRECurveGraph& TRECurveGraph::operator=(const TRECurveGraph& other) {
  // Without this test a self-assignment would empty its own points before copying them.
  if (&other == this) return *this;
  xRange = other.xRange;
  yRange = other.yRange;
  kind = other.kind;
  controlPoints.SetCount(0);
  for (int32_t i = 0; i < other.controlPoints.GetCount(); ++i) {
    const TRECurveControlPoint* point = other.GetPoint(i);
    TERef made;
    NewCurveControlPoint(made);
    auto* copy = made.As<TRECurveControlPoint>();
    copy->position = point->position;
    copy->switches[0] = point->switches[0];
    copy->switches[1] = point->switches[1];
    controlPoints.Add(copy);
  }
  segments.SetCount(0);
  built = false;
  return *this;
}

HRESULT RebuildCurveSegments(TRECurveGraph* graph) {
  graph->segments.SetCount(0);
  std::vector<TEVector2> points;
  points.reserve(static_cast<size_t>(graph->controlPoints.GetCount()) + 2);
  points.push_back({-1.0f, -1.0f});
  for (int32_t i = 0; i < graph->controlPoints.GetCount(); ++i)
    if (const TRECurveControlPoint* point = graph->GetPoint(i)) points.push_back(point->position);
  // Stored points may hold NaN: it sorts with +infinity, keeping the order
  // strict and weak.
  const auto key = [](float x) { return std::isnan(x) ? std::numeric_limits<float>::infinity() : x; };
  // The sort begins after the opening point, so that one stays first even if a stored x lies below
  // -1.
  std::stable_sort(points.begin() + 1, points.end(),
                   [&key](const TEVector2& a, const TEVector2& b) { return key(a.x) < key(b.x); });
  points.push_back({graph->xRange + 1.0f, -1.0f});
  // The walk starts from (0, 0): its first piece ends at the opening point
  // and, running backwards, holds no x.
  TEVector2 previous = {0.0f, 0.0f};
  // With x range 255 and points (0, 0) and (255, 255) this makes four pieces: the backward one, -1
  // to 0 with slope 1, 0 to 255 with slope 1, and 255 to 256 with slope -256.
  for (const TEVector2& point : points) {
    TERef made;
    NewLinearCurve(made);
    auto* piece = made.As<TRELinearCurve>();
    if (!piece) return -1;
    piece->kind = TRECurveGraph::kLinear;
    piece->startX = previous.x;
    piece->endX = point.x;
    piece->startY = previous.y;
    const float d = point.x - previous.x;
    // Points with equal x give d = 0; the small divisor keeps the slope finite.
    piece->slope = (point.y - previous.y) / (d > 0.0f ? d : 0.001f);
    graph->segments.Add(piece);
    previous = point;
  }
  return 0;
}

HRESULT EvaluateCurveGraph(const TRECurveGraph* graph, float x, TEVector2* point) {
  for (int32_t i = 0; i < graph->segments.GetCount(); ++i) {
    const TRELinearCurve* piece = graph->GetSegment(i);
    // Both ends count, so an x on a joint belongs to the earlier piece. A NaN x fails both
    // comparisons everywhere and ends in -1.
    if (piece && piece->startX <= x && x <= piece->endX) {
      piece->Evaluate(x, point);
      return 0;
    }
  }
  return -1;
}

void NewCurveControlPoint(TERef& holder) { holder.Adopt(new TRECurveControlPoint); }

void NewLinearCurve(TERef& holder) { holder.Adopt(new TRELinearCurve); }
