// Curve graphs: an editable function y = f(x) given by control points and
// evaluated through straight pieces built from them. The points are sorted
// by x (equal x keep their order) and framed by an opening point (-1, -1)
// and a closing point (x range + 1, -1), so a graph evaluates from -1 to
// x range + 1 and falls to -1 at both ends. The colour correction evaluates
// nine of them over 0..255.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EList.h"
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

// ---- Catmull-Rom segments ------------------------------------------------------------------
// One segment of a smooth path: it runs from P1 (parameter 0) to P2
// (parameter 1), shaped by the neighbours P0 and P3. A coordinate of
// +infinity marks a point as unset. Only segments of four finite points are
// tessellated, tabled or walked.

struct TRECatmullRomSegment {
  TEVector3 points[4];
};
// Step count and angle tolerance (radians) of a tessellation.
struct TRECatmullRomParameters {
  int32_t steps = 10;
  float tolerance = 0.1f;
};
// A point of the segment with its parameter.
struct TRECatmullRomRecord {
  float x, y, z, t;
};
using TRECatmullRomTable = std::vector<TRECatmullRomRecord>;
// Move `distance` (signed: negative walks back) from parameter `start`;
// `limit` must be above 0.
struct TRECatmullRomMoveRequest {
  float start = 0.0f;
  float distance = 0.0f;
  float limit = 1.0f;
};
struct TRECatmullRomMoveResult {
  TEVector3 point = {0.0f, 0.0f, 0.0f};
  float parameter = 0.0f;
  float remaining = 0.0f;
};

// All twelve coordinates +infinity.
void InitCatmullRomSegment(TRECatmullRomSegment* segment);
// P0 = previous, P1 = from, P2 = to, P3 = next; an unset P0 or P3 is
// extrapolated (2 P1 - P2, 2 P2 - P1). -1 (the segment untouched) when P1
// or P2 is unset or a coordinate is NaN or -infinity.
HRESULT SetCatmullRomSegment(const TEVector3* previous, TRECatmullRomSegment* segment, const TEVector3& from,
                             const TEVector3& to, const TEVector3* next);
// No coordinate of P0 is +infinity.
bool IsCatmullRomSegmentSet(const TRECatmullRomSegment& segment);
void EvaluateCatmullRomSegment(const TRECatmullRomSegment& segment, float t, TEVector3* point);
// Step count from the largest extent of the points' box (half of it, at
// least 1) and a tolerance that tightens as the box flattens; defaults for
// an unset segment.
TRECatmullRomParameters GetCatmullRomTessellation(const TRECatmullRomSegment& segment);
// A polyline from P1 to P2 with the segment's own parameters; -1 without a
// list, for a refused segment or a step count of 0 or less.
HRESULT TessellateCatmullRomSegment(TEVectorList3* points, const TRECatmullRomSegment& segment);
// The polyline into the list and/or its records into the table; -1 when
// both are missing, without parameters, with a step count of 0 or less or
// for a segment with a point that is not finite. Each step is subdivided
// where its halves bend more than the tolerance (at most 8 levels deep).
HRESULT BuildCatmullRomTable(const TRECatmullRomSegment& segment, TEVectorList3* points, TRECatmullRomTable* table,
                             const TRECatmullRomParameters* parameters);
// With 10 steps and tolerance 0.1.
HRESULT BuildCatmullRomTableDefault(TRECatmullRomTable* table, const TRECatmullRomSegment& segment);
// The last record whose t is at most t; -1 for an empty table or a t
// outside the table's range.
int32_t FindCatmullRomTableIndex(const TRECatmullRomTable& table, float t);
// The parameter `distance` along the straight line from a towards b, held
// between their parameters and to 0..1.
float InterpolateCatmullRomParameter(const TRECatmullRomRecord& a, const TRECatmullRomRecord& b, float distance);
// Walks the default table by the request's distance. -1 (result: point
// +infinity, parameter 0, nothing remaining) for a missing argument, a
// limit of 0 or less, a refused segment or a start outside the table; 0
// otherwise, with the distance left over when the segment ends first.
HRESULT MoveAlongCatmullRomSegment(TRECatmullRomMoveResult* result, const TRECatmullRomMoveRequest* request,
                                   const TRECatmullRomSegment* segment);
