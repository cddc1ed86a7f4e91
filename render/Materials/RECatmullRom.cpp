// Catmull-Rom segments: evaluation, adaptive tessellation into a polyline
// and a parameter table, and walking the segment by a distance.
#include <algorithm>
#include <cmath>
#include <limits>

#include "render/Materials/RECurve.h"

namespace {

// Marks a point that has not been given. Positive infinity is taken out of use as a coordinate: a
// neighbour with it on a single axis counts as missing altogether.
constexpr float kUnset = std::numeric_limits<float>::infinity();
// Bounds that no path of a map reaches, so that far-out coordinates cannot
// make a tessellation run without end.
constexpr int32_t kMaxSubdivisionDepth = 8;
constexpr float kMaxSteps = 1024.0f;

bool IsUnset(const TEVector3& p) { return p.x == kUnset || p.y == kUnset || p.z == kUnset; }

// NaN or -infinity anywhere, or an unset end point: refused when set.
bool Refused(const TRECatmullRomSegment& s) {
  // Positive infinity passes this loop, since a missing neighbour carries it; only the two points
  // the curve runs between must be free of it.
  for (const TEVector3& p : s.points)
    for (float v : {p.x, p.y, p.z})
      if (std::isnan(v) || v == -kUnset) return true;
  return IsUnset(s.points[1]) || IsUnset(s.points[2]);
}

// A segment to walk has four finite points (a set segment has no markers).
bool Walkable(const TRECatmullRomSegment& s) {
  // Also stops a segment that was only initialised, and one whose extrapolated neighbour
  // overflowed to infinity.
  for (const TEVector3& p : s.points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  return true;
}

// Mirrors b through a: a.x = 1 and b.x = 4 give -2. Used as the missing neighbour of a, it makes
// the curve leave a straight towards b; with both neighbours missing the segment is a straight
// line at even speed.
TEVector3 Extrapolated(const TEVector3& a, const TEVector3& b) {
  return {2.0f * a.x - b.x, 2.0f * a.y - b.y, 2.0f * a.z - b.z};
}

float Length(const TEVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEVector3 Between(const TEVector3& from, const TEVector3& to) { return {to.x - from.x, to.y - from.y, to.z - from.z}; }

// Between low and high; a NaN (a length overflowed to infinity) gives low.
float Held(float v, float low, float high) { return !(v >= low) ? low : (v > high ? high : v); }

TEVector3 PointOf(const TRECatmullRomRecord& r) { return {r.x, r.y, r.z}; }

// The outputs of one tessellation.
struct TTessellation {
  const TRECatmullRomSegment& segment;
  TEVectorList3* points;
  TRECatmullRomTable* table;
  float cosine;

  // Both outputs receive the same points in the same order, so when both are given, an index means
  // the same point in each.
  void Append(const TEVector3& p, float t) const {
    if (points) points->Add(p);
    if (table) table->push_back({p.x, p.y, p.z, t});
  }

  // Adds only points strictly between s and e, in rising t; the caller appends the ends. The depth
  // bound holds one call from depth 0 to at most 255 points.
  void Subdivide(const TEVector3& s, float ts, const TEVector3& e, float te, int32_t depth) const {
    if (te - ts <= 0.0f || depth >= kMaxSubdivisionDepth) return;
    const float tm = (ts + te) * 0.5f;
    TEVector3 m;
    EvaluateCatmullRomSegment(segment, tm, &m);
    const TEVector3 u = Between(s, m), v = Between(m, e);
    const float lu = Length(u), lv = Length(v);
    // A chord without length has no direction, and the division below would be by zero.
    if (lu == 0.0f || lv == 0.0f) return;
    const float dot = (u.x * v.x + u.y * v.y + u.z * v.z) / (lu * lv);
    // The turn at m is within the tolerance, so the stretch counts as straight and m is dropped. A
    // NaN dot fails this test, and then the depth bound is what ends the recursion.
    if (cosine <= dot) return;
    Subdivide(s, ts, m, tm, depth + 1);
    Append(m, tm);
    Subdivide(m, tm, e, te, depth + 1);
  }
};

}  // namespace

void InitCatmullRomSegment(TRECatmullRomSegment* segment) {
  for (TEVector3& p : segment->points) p = {kUnset, kUnset, kUnset};
}

HRESULT SetCatmullRomSegment(const TEVector3* previous, TRECatmullRomSegment* segment, const TEVector3& from,
                             const TEVector3& to, const TEVector3* next) {
  TRECatmullRomSegment made;
  made.points[0] = previous ? *previous : TEVector3{kUnset, kUnset, kUnset};
  made.points[1] = from;
  made.points[2] = to;
  made.points[3] = next ? *next : TEVector3{kUnset, kUnset, kUnset};
  // Checked on the local copy, so a refused call leaves the caller's segment as it was.
  // Extrapolation comes after, when from and to are known to be finite.
  if (Refused(made)) return -1;
  if (IsUnset(made.points[0])) made.points[0] = Extrapolated(from, to);
  if (IsUnset(made.points[3])) made.points[3] = Extrapolated(to, from);
  *segment = made;
  return 0;
}

bool IsCatmullRomSegmentSet(const TRECatmullRomSegment& segment) { return !IsUnset(segment.points[0]); }

// Gives point 1 at t = 0 and point 2 at t = 1; the outer points only shape the tangents. Axis
// values 0, 0, 4, 0 at t = 0.5 give 0.5 * (2 + 4 - 1.5) = 2.25. t is not clamped here.
void EvaluateCatmullRomSegment(const TRECatmullRomSegment& s, float t, TEVector3* point) {
  const float t2 = t * t, t3 = t2 * t;
  auto axis = [&](float p0, float p1, float p2, float p3) {
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
  };
  const TEVector3* p = s.points;
  *point = {axis(p[0].x, p[1].x, p[2].x, p[3].x), axis(p[0].y, p[1].y, p[2].y, p[3].y),
            axis(p[0].z, p[1].z, p[2].z, p[3].z)};
}

TRECatmullRomParameters GetCatmullRomTessellation(const TRECatmullRomSegment& segment) {
  TRECatmullRomParameters parameters;
  if (!IsCatmullRomSegmentSet(segment)) return parameters;
  // The box covers the neighbours too, so a distant neighbour raises the step count although the
  // curve does not run to it.
  TEVector3 low = segment.points[0], high = segment.points[0];
  for (const TEVector3& p : segment.points) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const float extents[3] = {high.x - low.x, high.y - low.y, high.z - low.z};
  const float e = *std::max_element(extents, extents + 3);
  const float d = *std::min_element(extents, extents + 3);
  if (e > 0.0f) {
    // One step per two units of the largest extent: 10 gives 5, anything below 4 gives 1. The cap
    // is applied while still a float, because converting an out-of-range float to an integer is
    // undefined.
    parameters.steps = std::max(1, static_cast<int32_t>(std::min(e * 0.5f, kMaxSteps)));
    // An angle in radians, from 0.01 for a cubic box up to about 0.157 for a box flat on one axis.
    // Extents 10, 5, 10 give about 0.084.
    parameters.tolerance = (1.0f - d / e) * 0.14707963f + 0.01f;
  } else {
    parameters.steps = 1;
    parameters.tolerance = 0.15707963f;
  }
  return parameters;
}

HRESULT TessellateCatmullRomSegment(TEVectorList3* points, const TRECatmullRomSegment& segment) {
  if (points == nullptr) return -1;
  const TRECatmullRomParameters parameters = GetCatmullRomTessellation(segment);
  return BuildCatmullRomTable(segment, points, nullptr, &parameters);
}

HRESULT BuildCatmullRomTable(const TRECatmullRomSegment& segment, TEVectorList3* points, TRECatmullRomTable* table,
                             const TRECatmullRomParameters* parameters) {
  // Refusal comes before the clearing below, so the outputs keep their old contents when -1 is
  // returned.
  if ((points == nullptr && table == nullptr) || parameters == nullptr || parameters->steps <= 0 ||
      !Walkable(segment))
    return -1;
  if (points) points->Clear();
  if (table) table->clear();
  const TTessellation out{segment, points, table, std::cos(parameters->tolerance)};
  const int32_t n = parameters->steps;
  TEVector3 start = segment.points[1];
  float startT = 0.0f;
  TEVector3 last = start;
  // Each step appends its start and its inner points; its end is appended as the next step's
  // start, or after the loop for the last step.
  for (int32_t i = 1; i <= n; ++i) {
    out.Append(start, startT);
    last = start;
    const float t = std::min(static_cast<float>(i) / static_cast<float>(n), 1.0f);
    TEVector3 end;
    EvaluateCatmullRomSegment(segment, t, &end);
    // Comparing the counts shows whether Subdivide added anything, which keeps last equal to the
    // point appended most recently.
    const size_t before = table ? table->size() : static_cast<size_t>(points ? points->GetCount() : 0);
    out.Subdivide(start, startT, end, t, 0);
    const size_t after = table ? table->size() : static_cast<size_t>(points ? points->GetCount() : 0);
    if (after > before) last = table ? PointOf(table->back()) : points->GetItems()[points->GetCount() - 1];
    start = end;
    startT = t;
  }
  const TEVector3& p2 = segment.points[2];
  // Closes with the exact end point unless it is already there. Four equal points with one step
  // therefore leave a single record, at t = 0.
  if (last.x != p2.x || last.y != p2.y || last.z != p2.z) out.Append(p2, 1.0f);
  return 0;
}

// Takes the default parameters, not ones fitted to the segment's size by
// GetCatmullRomTessellation.
HRESULT BuildCatmullRomTableDefault(TRECatmullRomTable* table, const TRECatmullRomSegment& segment) {
  const TRECatmullRomParameters parameters;
  return BuildCatmullRomTable(segment, nullptr, table, &parameters);
}

// Finds the last record at or below t: in a table of 0, 0.5, 1, a t of 0.7 gives index 1. The
// negated comparisons also turn NaN away.
int32_t FindCatmullRomTableIndex(const TRECatmullRomTable& table, float t) {
  if (table.empty() || !(t >= table.front().t) || !(t <= table.back().t)) return -1;
  for (int32_t i = static_cast<int32_t>(table.size()) - 1; i >= 0; --i)
    if (table[static_cast<size_t>(i)].t <= t) return i;
  return -1;
}

// Shares out the parameter by distance along the chord from a: t from 0.25 to 0.5 over length 4
// gives 0.3125 at distance 1. b.t may be below a.t, as on backward walks. A zero length ends in
// one of the first two branches, so it never divides.
float InterpolateCatmullRomParameter(const TRECatmullRomRecord& a, const TRECatmullRomRecord& b, float distance) {
  const float length = Length(Between(PointOf(a), PointOf(b)));
  float t;
  if (distance <= 0.0f) {
    t = a.t;
  } else if (distance >= length) {
    t = b.t;
  } else {
    t = Held(a.t + distance / length * (b.t - a.t), std::min(a.t, b.t), std::max(a.t, b.t));
  }
  return Held(t, 0.0f, 1.0f);
}

// Walks the table's chords from the start parameter, the sign of the distance choosing the
// direction. Distance left at the segment's end is handed back in remaining.
HRESULT MoveAlongCatmullRomSegment(TRECatmullRomMoveResult* result, const TRECatmullRomMoveRequest* request,
                                   const TRECatmullRomSegment* segment) {
  // A refused move still overwrites the result, with an unset point.
  auto refuse = [result]() {
    if (result) *result = {{kUnset, kUnset, kUnset}, 0.0f, 0.0f};
    return -1;
  };
  if (result == nullptr || request == nullptr || segment == nullptr || !(request->limit > 0.0f)) return refuse();
  TRECatmullRomTable table;
  if (BuildCatmullRomTableDefault(&table, *segment) < 0) return refuse();
  float b = request->start;
  const int32_t found = FindCatmullRomTableIndex(table, b);
  if (found < 0) return refuse();
  float remaining = std::fabs(request->distance);
  // A single record leaves no chord to walk, so the whole distance is handed back.
  if (table.size() < 2) {
    *result = {PointOf(table[0]), table[0].t, remaining};
    return 0;
  }
  const int32_t lastIndex = static_cast<int32_t>(table.size()) - 1;
  const bool forward = request->distance >= 0.0f;
  int32_t p = found;
  if (forward && p == lastIndex) {
    if (b != 1.0f) return 0;
    p = lastIndex - 1;
  }
  // Backward walks from the record at or above the start.
  if (!forward && table[static_cast<size_t>(p)].t < b && p < lastIndex) ++p;
  const int32_t step = forward ? 1 : -1;
  for (int32_t q = p + step; q >= 0 && q <= lastIndex && remaining > 0.0f; q += step) {
    const TRECatmullRomRecord& from = table[static_cast<size_t>(p)];
    const TRECatmullRomRecord& to = table[static_cast<size_t>(q)];
    const float h = Length(Between(PointOf(from), PointOf(to)));
    const float span = forward ? to.t - from.t : from.t - to.t;
    const float ahead = forward ? to.t - b : b - to.t;
    // The part of the chord still ahead of b: on a leg from t = 0.25 to 0.5 with h = 4, b = 0.375
    // leaves 2. Records with equal t count with their whole chord.
    const float usable = std::clamp(span > 0.0f ? h * ahead / span : h, 0.0f, h);
    if (remaining < usable) {
      // Measured from the leg's first record, not from b: with h = 4, usable 2 and remaining 0.5
      // that is 2.5, giving t = 0.40625. The point is then taken on the curve itself, not on the
      // chord.
      const float target = InterpolateCatmullRomParameter(from, to, h - (usable - remaining));
      EvaluateCatmullRomSegment(*segment, target, &result->point);
      result->parameter = target;
      result->remaining = 0.0f;
      return 0;
    }
    // A distance that exactly uses up the leg comes here too; remaining becomes 0 and the walk
    // ends on the record.
    remaining -= usable;
    p = q;
    // From here on the walk stands on a record, so the following legs count in full.
    b = to.t;
  }
  *result = {PointOf(table[static_cast<size_t>(p)]), table[static_cast<size_t>(p)].t, remaining};
  return 0;
}
