// Curve graphs: an editable function y = f(x) given by control points and
// evaluated through straight pieces built from them. The points are sorted
// by x (equal x keep their order) and framed by an opening point (-1, -1)
// and a closing point (x range + 1, -1), so a graph evaluates from -1 to
// x range + 1 and falls to -1 at both ends. The colour correction evaluates
// nine of them over 0..255.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObjectList.h"
#include "base/System/ETypes.h"

class TRECurveControlPoint : public TEObject {
  TE_CLASS_INFO(TRECurveControlPoint, TEObject, 0x4100cc)

 public:
  // 25 the position, 26 and 27 the switches (written when not 0).
  void SerializeFields(TEStorageStream* stream) override;
  // "Position": both coordinates.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEVector2 position = {0.0f, 0.0f};
  uint8_t switches[2] = {0, 0};  // saved, not read by the curves
};

class TRECurveControlPointList : public TEObjectList {
  TE_CLASS_INFO(TRECurveControlPointList, TEObjectList, 0x4100cd)
};

// One piece of a curve graph over [start x, end x].
class TRECurve : public TEObject {
  TE_CLASS_INFO(TRECurve, TEObject, 0x4100cf)

 public:
  void EvaluateWithTangent(float x, TEVector2* point, TEVector2* tangent) const {
    Evaluate(x, point);
    EvaluateTangent(x, tangent);
  }
  virtual void Evaluate(float x, TEVector2* point) const = 0;
  virtual void EvaluateTangent(float x, TEVector2* tangent) const = 0;

  float startX = 0.0f;
  float endX = 0.0f;
  int32_t kind = 0;
};

class TRELinearCurve : public TRECurve {
  TE_CLASS_INFO(TRELinearCurve, TRECurve, 0x4100d1)

 public:
  // (x, (x - start x) * slope + start y).
  void Evaluate(float x, TEVector2* point) const override;
  void EvaluateTangent(float, TEVector2* tangent) const override { *tangent = {1.0f, slope}; }

  float startY = 0.0f;
  float slope = 0.0f;
};

class TRECurveGraph : public TEObject {
  TE_CLASS_INFO(TRECurveGraph, TEObject, 0x41008e)

 public:
  static constexpr int32_t kLinear = 1;

  TRECurveGraph() = default;
  // A copy has its own control points and no segments until prepared.
  TRECurveGraph(const TRECurveGraph& other) : TEObject() { *this = other; }
  TRECurveGraph& operator=(const TRECurveGraph& other);

  // 25 x range, 26 y range, 27 the control points, 28 the kind. Reading
  // replaces the points (keeping only control points) and clears the built
  // flag: the segments no longer match them.
  void SerializeFields(TEStorageStream* stream) override;

  TRECurveControlPoint* GetPoint(int32_t i) const {
    return static_cast<TRECurveControlPoint*>(controlPoints.GetItem(i));
  }
  TRELinearCurve* GetSegment(int32_t i) const { return static_cast<TRELinearCurve*>(segments.GetItem(i)); }

  float xRange = 0.0f;
  float yRange = 0.0f;
  TRECurveControlPointList controlPoints;
  int32_t kind = 0;
  TEObjectList segments;  // TRELinearCurve
  bool built = false;     // set by the owner once the segments are built
};

// Releases the segments and builds one linear piece per point from the
// sorted, framed control points; 0.
HRESULT RebuildCurveSegments(TRECurveGraph* graph);
// The point of the first segment whose [start x, end x] holds x; 0, or -1
// (point untouched) when none does.
HRESULT EvaluateCurveGraph(const TRECurveGraph* graph, float x, TEVector2* point);
// A new point or linear piece into the holder, which keeps the only
// reference.
void NewCurveControlPoint(TERef& holder);
void NewLinearCurve(TERef& holder);
