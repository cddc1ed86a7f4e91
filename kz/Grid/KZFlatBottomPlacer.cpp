#include "kz/Grid/KZFlatBottomPlacer.h"

#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// The wide vector header's "undefined" vectors (the lanes an operation
// leaves as they come) read as uninitialised to GCC 12.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
#define VT_WIDE_FIT 1
#endif

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "kz/World/KZWorld.h"
#include "render/Device/REDebugRenderer.h"

namespace {

constexpr float kInfinity = __builtin_huge_valf();

float NotBelowZero(float v) { return v > 0.0f ? v : 0.0f; }

TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 Scale(const TEVector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
TEVector3 Mid(const TEVector3& a, const TEVector3& b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}
float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline TEVector3 Cross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// The maths library's sine and cosine (the float of the double's), at a
// zero angle the zero itself and 1 without the calls: the same values.
void SinCos(float a, float* s, float* c) {
  if (a == 0.0f) {
    *s = a;
    *c = 1.0f;
    return;
  }
  *s = static_cast<float>(std::sin(static_cast<double>(a)));
  *c = static_cast<float>(std::cos(static_cast<double>(a)));
}

// The maths library's rotation of q about a unit axis (the axis' quaternion
// of the half angle times q), with the same float operations.
inline __attribute__((always_inline)) TEQuaternion Rotated(const TEQuaternion& q, const TEVector3& axis, float a) {
  float s, c;
  SinCos(a * 0.5f, &s, &c);
  const TEQuaternion p = {axis.x * s, axis.y * s, axis.z * s, c};
  return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
          p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

// Four triples of grid points whose points step by 0 or 1 from lane to
// lane: (p0, p1, p2) + lane * (s0, s1, s2). The 21 lines below hold every
// triangle of the grid once (some lanes are lines or off the grid and
// count for nothing), so the plane fit takes them four at a time with
// loads of consecutive points.
struct TripleLine {
  int8_t first[3];
  int8_t step[3];
};
constexpr int32_t kLineCount = 21;
constexpr TripleLine kLines[kLineCount] = {
    {{0, 0, 8}, {0, 1, 0}}, {{0, 1, 4}, {0, 0, 1}}, {{0, 2, 4}, {0, 0, 1}}, {{0, 1, 3}, {1, 1, 1}},
    {{0, 2, 3}, {1, 1, 1}}, {{1, 2, 3}, {1, 1, 1}}, {{0, 3, 4}, {1, 0, 1}}, {{1, 2, 5}, {0, 0, 1}},
    {{0, 3, 5}, {1, 1, 1}}, {{1, 3, 6}, {0, 0, 1}}, {{0, 3, 7}, {0, 1, 0}}, {{1, 4, 8}, {0, 1, 0}},
    {{0, 4, 8}, {0, 1, 0}}, {{1, 4, 5}, {1, 1, 1}}, {{0, 4, 5}, {1, 1, 1}}, {{0, 4, 6}, {1, 1, 1}},
    {{0, 5, 6}, {1, 1, 1}}, {{2, 3, 8}, {1, 1, 0}}, {{2, 4, 8}, {1, 1, 0}}, {{2, 3, 7}, {1, 1, 0}},
    {{2, 4, 7}, {1, 1, 0}},
};

// Eight lanes: triangle 8 g + lane of the table in lane `lane` of group g,
// by its points' indices (the first two are 0 .. 7, the last one 2 .. 8 is
// kept less one); the lanes past the table are the points 0, 0 and 1 (the
// first point twice spans no plane). `need` holds the three points' bits.
constexpr int32_t kGroupCount = 10;
struct EightLaneGroups {
  alignas(32) int32_t p0[kGroupCount][8] = {};
  alignas(32) int32_t p1[kGroupCount][8] = {};
  alignas(32) int32_t p2[kGroupCount][8] = {};
  alignas(32) int32_t need[kGroupCount][8] = {};
};

struct TriangleTable {
  TKZSampleTriangle triangles[84];
  int32_t count = 0;
  // The table's triangle in each lane of each line (-1: none).
  int32_t lineTriangles[kLineCount][4] = {};
  EightLaneGroups groups;
};
TriangleTable g_triangles;
bool g_trianglesBuilt = false;
int32_t g_laneLimit = 0;  // the most lanes the fit may take (0: any)

const TKZNodeManager* NodesOf(const TKZPlacementContext& context) { return context.nodes; }

}  // namespace

// --- Resource ----------------------------------------------------------------------

void TKZFlatBottomPlacerResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(forward, &zero, 20);
  stream->SerializeFloatDefault(width, 1.0f, 21);
  stream->SerializeFloatDefault(height, 1.0f, 22);
  stream->SerializeFloatDefault(maxHeightChange, 2.0f, 23);
}

void TKZFlatBottomPlacerResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector3("Bottom Forward Direction", nullptr, &forward);
  const struct {
    const char* name;
    float* field;
  } sizes[] = {
      {"Bottom Width in XZ Plane (m)", &width},
      {"Bottom Height in XZ Plane (m)", &height},
      {"Max. Height Change (m)", &maxHeightChange},
  };
  for (const auto& size : sizes) {
    answer.Float(size.name, nullptr, size.field);
    if (answer.IsSet()) *size.field = NotBelowZero(*size.field);
  }
}

void TKZFlatBottomPlacerResource::SetWidth(float metres) { width = NotBelowZero(metres); }
void TKZFlatBottomPlacerResource::SetHeight(float metres) { height = NotBelowZero(metres); }
void TKZFlatBottomPlacerResource::SetMaxHeightChange(float metres) { maxHeightChange = NotBelowZero(metres); }

// --- Requests and contexts -------------------------------------------------------------

void InitPlacementRequest(TKZPlacementRequest* request) {
  request->position = {kInfinity, kInfinity, kInfinity};
  request->maxHeightChange = 2.0f;
  request->heading = 0.0f;
  request->forward = {1.0f, 0.0f, 0.0f};
  request->width = 1.0f;
  request->height = 1.0f;
  request->smallestPatch = 1.0f;
  request->deepestLevel = 1;
  request->lowestGround = kInfinity;
}

void InitPlacementContext(TKZPlacementContext* context, TKZWorld* world) {
  context->nodes = world ? &world->GetNodeManagerObject() : nullptr;
  context->nodeFilter.ReleaseRef();
}

void ReleasePlacementContext(TKZPlacementContext* context) { context->nodeFilter.ReleaseRef(); }

// --- Sampling --------------------------------------------------------------------------

namespace {

// The downward ray of every patch sampled by one call: the query is set up
// once (direction, length 2H and filter are the same for all) and only its
// origin moves.
struct DownwardRays {
  const TKZNodeManager* nodes = nullptr;
  TKZNodeRayQuery query;

  DownwardRays(const TKZPlacementContext& context, const TKZPlacementRequest& request) : nodes(NodesOf(context)) {
    if (nodes)
      InitNodeRayQuery(&query, {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 2.0f * request.maxHeightChange,
                       context.nodeFilter.Get());
  }
  ~DownwardRays() { ReleaseNodeRayQuery(&query); }
  DownwardRays(const DownwardRays&) = delete;
  DownwardRays& operator=(const DownwardRays&) = delete;
};

bool IsLeafPatch(const TKZPlacementRequest& request, int32_t level, float patchWidth, float patchHeight) {
  return (patchWidth <= request.smallestPatch && patchHeight <= request.smallestPatch) ||
         level >= request.deepestLevel;
}

// The most downward rays cast as one bundle (the leaves of the nine
// patches cut twice), and the most patches sampled together.
constexpr int32_t kBundleRays = 144;
constexpr int32_t kMostPatches = 9;

// The leaf levels below a patch, counted up to `most`.
int32_t LevelsBelow(const TKZPlacementRequest& request, int32_t level, float patchWidth, float patchHeight,
                    int32_t most) {
  int32_t below = 0;
  for (; below < most && !IsLeafPatch(request, level, patchWidth, patchHeight); ++below) {
    ++level;
    patchWidth *= 0.5f;
    patchHeight *= 0.5f;
  }
  return below;
}

void QuarterCentres(const TEVector3& centre, const TEVector3& a, const TEVector3& b, float patchWidth,
                    float patchHeight, TEVector3 out[4]) {
  const TEVector3 da = Scale(a, patchWidth * 0.25f);
  const TEVector3 db = Scale(b, patchHeight * 0.25f);
  out[0] = Sub(Sub(centre, da), db);
  out[1] = Sub(Add(centre, da), db);
  out[2] = Add(Sub(centre, da), db);
  out[3] = Add(Add(centre, da), db);
}

// A patch's point from its four quarters' (a missing one filled first when
// three hit); false when none hit.
bool CombineQuarters(TEVector3 p[4], const bool hit[4], TEVector3* out) {
  const int32_t hits = (hit[0] ? 1 : 0) + (hit[1] ? 1 : 0) + (hit[2] ? 1 : 0) + (hit[3] ? 1 : 0);
  if (hits == 0) return false;
  if (hits == 1) {
    for (int32_t k = 0; k < 4; ++k)
      if (hit[k]) *out = p[k];
    return true;
  }
  if (hits == 2) {
    const TEVector3* first = nullptr;
    for (int32_t k = 0; k < 4; ++k)
      if (hit[k]) {
        if (!first) {
          first = &p[k];
        } else {
          *out = Mid(*first, p[k]);
        }
      }
    return true;
  }
  if (!hit[0]) p[0] = Mid(p[1], p[2]);
  if (!hit[1]) p[1] = Mid(p[2], p[0]);
  if (!hit[2]) p[2] = Mid(p[1], p[3]);
  if (!hit[3]) p[3] = Mid(p[1], p[2]);
  *out = Mid(Mid(p[1], p[0]), Mid(p[3], p[2]));
  return true;
}

// Up to `kMostPatches` patches of one level and size: each leaf one
// downward ray through its centre; the rays of up to `kBundleRays` leaves
// are cast as one bundle, more are taken a quarter at a time. Points that
// miss keep the centre.
void SamplePatches(DownwardRays& rays, const TKZPlacementRequest& request, int32_t level, const TEVector3* centres,
                   int32_t count, const TEVector3& a, const TEVector3& b, float patchWidth, float patchHeight,
                   TKZGroundSample* out) {
  const int32_t below = LevelsBelow(request, level, patchWidth, patchHeight, 4);
  const int32_t leaves = count << (2 * below);
  if (!rays.nodes) {
    for (int32_t k = 0; k < count; ++k) out[k] = {centres[k], 0};
    return;
  }
  if (below == 0) {
    TEVector3 origins[kMostPatches];
    for (int32_t k = 0; k < count; ++k)
      origins[k] = {centres[k].x, centres[k].y + request.maxHeightChange, centres[k].z};
    TKZNodeRayHit hits[kMostPatches];
    rays.nodes->RayCastNodesFrom(rays.query, origins, count, hits);
    for (int32_t k = 0; k < count; ++k) {
      out[k].hit = hits[k].distance != kInfinity ? 1 : 0;
      out[k].point = out[k].hit ? TEVector3{origins[k].x, origins[k].y - hits[k].distance, origins[k].z} : centres[k];
    }
    return;
  }
  if (leaves <= kBundleRays) {
    // Every patch of a level (all of one size) cut into its quarters, in
    // order, lists the next level with the quarters of entry i at 4 i ..
    // 4 i + 3; at the leaves that is the order their points are combined in.
    TEVector3 levels[2][kBundleRays];
    const TEVector3* parents = centres;
    TEVector3* leafCentres = nullptr;
    float w = patchWidth, h = patchHeight;
    for (int32_t n = count, d = 0; d < below; ++d, n *= 4) {
      leafCentres = levels[d % 2];
      for (int32_t i = 0; i < n; ++i) QuarterCentres(parents[i], a, b, w, h, &leafCentres[4 * i]);
      parents = leafCentres;
      w *= 0.5f;
      h *= 0.5f;
    }
    TEVector3* origins = leafCentres;  // raised in place
    for (int32_t k = 0; k < leaves; ++k) origins[k].y += request.maxHeightChange;
    TKZNodeRayHit hits[kBundleRays];
    rays.nodes->RayCastNodesFrom(rays.query, origins, leaves, hits);
    // The points go up a level at a time, each patch's from its quarters'.
    TEVector3* points = levels[below % 2];
    bool hit[kBundleRays];
    for (int32_t k = 0; k < leaves; ++k) {
      hit[k] = hits[k].distance != kInfinity;
      points[k] = {origins[k].x, hit[k] ? origins[k].y - hits[k].distance : origins[k].y, origins[k].z};
    }
    for (int32_t n = leaves / 4; n >= count; n /= 4)
      for (int32_t i = 0; i < n; ++i) {
        TEVector3 p[4] = {points[4 * i], points[4 * i + 1], points[4 * i + 2], points[4 * i + 3]};
        const bool quarters[4] = {hit[4 * i], hit[4 * i + 1], hit[4 * i + 2], hit[4 * i + 3]};
        hit[i] = CombineQuarters(p, quarters, &points[i]);
      }
    for (int32_t k = 0; k < count; ++k)
      out[k] = {hit[k] ? points[k] : centres[k], static_cast<uint8_t>(hit[k] ? 1 : 0)};
    return;
  }
  for (int32_t k = 0; k < count; ++k) {
    TEVector3 quarters[4];
    QuarterCentres(centres[k], a, b, patchWidth, patchHeight, quarters);
    TKZGroundSample samples[4];
    SamplePatches(rays, request, level + 1, quarters, 4, a, b, patchWidth * 0.5f, patchHeight * 0.5f, samples);
    TEVector3 p[4] = {samples[0].point, samples[1].point, samples[2].point, samples[3].point};
    const bool hit[4] = {samples[0].hit != 0, samples[1].hit != 0, samples[2].hit != 0, samples[3].hit != 0};
    out[k].hit = CombineQuarters(p, hit, &out[k].point) ? 1 : 0;
    if (!out[k].hit) out[k].point = centres[k];
  }
}

}  // namespace

bool SampleGroundPatch(const TKZPlacementContext& context, const TKZPlacementRequest& request, int32_t level,
                       const TEVector3& centre, const TEVector3& a, const TEVector3& b, float patchWidth,
                       float patchHeight, TEVector3* out) {
  DownwardRays rays(context, request);
  TKZGroundSample sample;
  SamplePatches(rays, request, level, &centre, 1, a, b, patchWidth, patchHeight, &sample);
  if (sample.hit) *out = sample.point;
  return sample.hit != 0;
}

namespace {

// The maths library's normalisation (the same length, zero for zero),
// without the divisions when the length is exactly 1: they change nothing.
void Normalize(TEVector3* v) {
  const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (length == 1.0f) return;
  if (length == 0.0f) {
    *v = {0.0f, 0.0f, 0.0f};
    return;
  }
  *v = {v->x / length, v->y / length, v->z / length};
}

}  // namespace

void SampleFlatBottom(const TKZPlacementContext& context, const TKZPlacementRequest& request,
                      TKZGroundSamples* out) {
  TEVector3 a = {-request.forward.x, 0.0f, -request.forward.z};
  Normalize(&a);
  // Turned about y by the heading: the point times the y rotation's matrix
  // written out, the same products summed in the same order as the maths
  // library's transform (both of its paths), without building the matrix.
  float s, c;
  SinCos(request.heading, &s, &c);
  a = {a.x * c + a.y * 0.0f + a.z * s + 0.0f, a.x * 0.0f + a.y * 1.0f + a.z * 0.0f + 0.0f,
       a.x * -s + a.y * 0.0f + a.z * c + 0.0f};
  Normalize(&a);
  TEVector3 b = {a.z, 0.0f, -a.x};
  Normalize(&b);
  const float pw = request.width / 3.0f;
  const float ph = request.height / 3.0f;
  DownwardRays rays(context, request);
  const TEVector3 across[3] = {Scale(b, -1.0f * ph), Scale(b, 0.0f * ph), Scale(b, 1.0f * ph)};
  TEVector3 centres[9];
  for (int32_t i = 0; i < 3; ++i) {
    const TEVector3 row = Add(request.position, Scale(a, static_cast<float>(i - 1) * pw));
    for (int32_t j = 0; j < 3; ++j) centres[3 * i + j] = Add(row, across[j]);
  }
  SamplePatches(rays, request, 1, centres, 9, a, b, pw, ph, out->samples);
}

// --- Plane fit ----------------------------------------------------------------------------

void BuildFlatBottomTriangleTable() {
  if (g_trianglesBuilt) return;
  g_trianglesBuilt = true;
  auto grid = [](int32_t index) {
    return TEVector3{static_cast<float>(index / 3), 0.0f, static_cast<float>(index % 3)};
  };
  int32_t count = 0;
  for (int32_t p0 = 0; p0 < 9; ++p0)
    for (int32_t p1 = p0 + 1; p1 < 9; ++p1)
      for (int32_t p2 = p1 + 1; p2 < 9; ++p2) {
        TEVector3 d1 = Sub(grid(p1), grid(p0));
        TEVector3 d2 = Sub(grid(p2), grid(p0));
        NormalizeVector3(&d1);
        NormalizeVector3(&d2);
        if (Dot(d1, d2) >= 0.999f) continue;
        TKZSampleTriangle& t = g_triangles.triangles[count++];
        t.points[0] = static_cast<uint8_t>(p0);
        t.points[1] = static_cast<uint8_t>(p1);
        t.points[2] = static_cast<uint8_t>(p2);
        int32_t other = 0;
        for (int32_t k = 0; k < 9; ++k)
          if (k != p0 && k != p1 && k != p2) t.others[other++] = static_cast<uint8_t>(k);
      }
  g_triangles.count = count;
  for (int32_t line = 0; line < kLineCount; ++line)
    for (int32_t lane = 0; lane < 4; ++lane) {
      const TripleLine& l = kLines[line];
      int32_t found = -1;
      for (int32_t t = 0; t < count; ++t) {
        const uint8_t* p = g_triangles.triangles[t].points;
        if (p[0] == l.first[0] + lane * l.step[0] && p[1] == l.first[1] + lane * l.step[1] &&
            p[2] == l.first[2] + lane * l.step[2])
          found = t;
      }
      g_triangles.lineTriangles[line][lane] = found;
    }
  EightLaneGroups& groups = g_triangles.groups;
  for (int32_t t = 0; t < count && t < kGroupCount * 8; ++t) {
    const uint8_t* p = g_triangles.triangles[t].points;
    groups.p0[t / 8][t % 8] = p[0];
    groups.p1[t / 8][t % 8] = p[1];
    groups.p2[t / 8][t % 8] = p[2] - 1;
    groups.need[t / 8][t % 8] = (1 << p[0]) | (1 << p[1]) | (1 << p[2]);
  }
}

int32_t GetFlatBottomTriangleCount() { return g_triangles.count; }
const TKZSampleTriangle* GetFlatBottomTriangles() { return g_triangles.triangles; }

namespace {

// Four lanes of floats and of lane masks (all bits set for true).
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Masks4 __attribute__((vector_size(16)));

Floats4 Splat(float v) { return Floats4{v, v, v, v}; }
Masks4 Splat(int32_t v) { return Masks4{v, v, v, v}; }
Floats4 Load4(const float* p) {
  Floats4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
Masks4 Load4(const int32_t* p) {
  Masks4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Each lane's square root, correctly rounded like the scalar one.
Floats4 Sqrt4(Floats4 v) {
#if defined(__SSE__)
  return Floats4(_mm_sqrt_ps(__m128(v)));
#else
  return Floats4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Points by coordinate with the hits as lane masks; 9 .. 11 pad the lines'
// lanes off the grid and never hit.
struct GridPoints {
  alignas(16) float x[12] = {}, y[12] = {}, z[12] = {};
  alignas(16) int32_t hit[12] = {};
};

// The lane values of one point of a line: consecutive ones or one for all.
template <int32_t First, int32_t Step, typename T>
auto Lanes(const T* values) {
  if constexpr (Step == 0)
    return Splat(values[First]);
  else
    return Load4(values + First);
}

// The best of each lane so far: its unit normal's y and x and its triangle.
struct LaneBests {
  Floats4 y = Splat(-1.0f);  // below every turned-up normal
  Floats4 x = Splat(0.0f);
  Masks4 triangle = Splat(kLineCount * 4);
};

// One line: the plane rule's float operations as for one triangle at a
// time (cross product, length, division, turning up), so each lane's unit
// normal is its triangle's to the bit; a lane takes it over its best when
// it is greater by y, then x, then the earlier triangle.
template <int32_t Line>
void FitLine(const GridPoints& g, LaneBests* best) {
  constexpr TripleLine l = kLines[Line];
  const Floats4 x0 = Lanes<l.first[0], l.step[0]>(g.x), y0 = Lanes<l.first[0], l.step[0]>(g.y),
                z0 = Lanes<l.first[0], l.step[0]>(g.z);
  const Floats4 ax = Lanes<l.first[1], l.step[1]>(g.x) - x0, ay = Lanes<l.first[1], l.step[1]>(g.y) - y0,
                az = Lanes<l.first[1], l.step[1]>(g.z) - z0;
  const Floats4 bx = Lanes<l.first[2], l.step[2]>(g.x) - x0, by = Lanes<l.first[2], l.step[2]>(g.y) - y0,
                bz = Lanes<l.first[2], l.step[2]>(g.z) - z0;
  const Floats4 nx = ay * bz - az * by;
  const Floats4 ny = az * bx - ax * bz;
  const Floats4 nz = ax * by - ay * bx;
  const Floats4 length = Sqrt4(nx * nx + ny * ny + nz * nz);
  const Masks4 triangle = Load4(g_triangles.lineTriangles[Line]);
  // Three hits on one line span no plane; nor does a length that is
  // infinite or no number (NaN fails both).
  const Masks4 spans = (triangle >= 0) & Lanes<l.first[0], l.step[0]>(g.hit) & Lanes<l.first[1], l.step[1]>(g.hit) &
                       Lanes<l.first[2], l.step[2]>(g.hit) & (length > 0.0f) & (length <= Splat(3.4028235e38f));
  Floats4 y = ny / length, x = nx / length;
  const Masks4 down = (y < 0.0f) & Splat(static_cast<int32_t>(0x80000000u));
  y = Floats4(Masks4(y) ^ down);
  x = Floats4(Masks4(x) ^ down);
  const Masks4 better =
      spans & ((y > best->y) | ((y == best->y) & ((x > best->x) | ((x == best->x) & (triangle < best->triangle)))));
  best->y = better ? y : best->y;
  best->x = better ? x : best->x;
  best->triangle = better ? triangle : best->triangle;
}

template <int32_t... Line>
void FitLines(const GridPoints& g, LaneBests* best, std::integer_sequence<int32_t, Line...>) {
  (FitLine<Line>(g, best), ...);
}

// The plane rule over every triangle of the grid, four at a time; the
// lanes' bests then give the winner. Answers its triangle, -1 without any
// plane.
int32_t FlattestTriangle(const TKZGroundSamples& samples, float* normalX, float* normalY) {
  GridPoints g;
  for (int32_t k = 0; k < 9; ++k) {
    const TEVector3& p = samples.samples[k].point;
    g.x[k] = p.x;
    g.y[k] = p.y;
    g.z[k] = p.z;
    g.hit[k] = samples.samples[k].hit ? -1 : 0;
  }
  LaneBests lanes;
  FitLines(g, &lanes, std::make_integer_sequence<int32_t, kLineCount>());
  int32_t best = -1;
  for (int32_t lane = 0; lane < 4; ++lane) {
    const float y = lanes.y[lane], x = lanes.x[lane];
    const int32_t triangle = lanes.triangle[lane];
    if (triangle >= kLineCount * 4) continue;
    if (best >= 0 && !(y > *normalY || (y == *normalY && (x > *normalX || (x == *normalX && triangle < best)))))
      continue;
    best = triangle;
    *normalX = x;
    *normalY = y;
  }
  return best;
}

#if defined(VT_WIDE_FIT)

static_assert(sizeof(TKZGroundSample) == 16 && sizeof(TKZGroundSamples) == 144,
              "the eight-lane fit reads each sample as four floats");

// Points 0 .. 7 and 1 .. 8 by coordinate, and the hits as bits.
struct SamplePoints {
  __m256 x, y, z, x1, y1, z1;
  int32_t hits;
};

// The rule's float operations on a group of triangles, the same for any
// lane count: the edges from the first point, their cross product's x and
// y and its squared length.
template <typename V>
__attribute__((always_inline)) inline void GroupNormals(const V (&p)[3][3], V* nx, V* ny, V* square) {
  const V ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
  const V bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
  *nx = ay * bz - az * by;
  *ny = az * bx - ax * bz;
  const V nz = ax * by - ay * bx;
  *square = *nx * *nx + *ny * *ny + nz * nz;
}

// The same rule eight triangles at a time (triangle 8 g + lane in group g),
// each lane's first two points picked out of points 0 .. 7 by a
// permutation, the third out of points 1 .. 8. A lane meets its triangles
// in table order, so a tie within a lane keeps the earlier one by the
// strict comparisons; the lanes' bests then give the winner as above. With
// every sample a hit the hits are not looked at.
template <bool AllHit>
__attribute__((target("avx2"))) int32_t FlattestOfEight(const SamplePoints& points, float* normalX,
                                                           float* normalY) {
  const EightLaneGroups& groups = g_triangles.groups;
  const __m256 x = points.x, y = points.y, z = points.z, x1 = points.x1, y1 = points.y1, z1 = points.z1;
  const int32_t hits = points.hits;
  const __m256 zero = _mm256_setzero_ps(), largest = _mm256_set1_ps(3.4028235e38f);
  const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(0x80000000u)));
  const __m256i hitBits = _mm256_set1_epi32(hits);
  __m256 bestY = _mm256_set1_ps(-1.0f), bestX = zero;
  __m256i triangle = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), bestTriangle = _mm256_set1_epi32(-1);
  for (int32_t g = 0; g < kGroupCount; ++g) {
    const __m256i i0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(groups.p0[g]));
    const __m256i i1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(groups.p1[g]));
    const __m256i i2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(groups.p2[g]));
    const __m256 points[3][3] = {
        {_mm256_permutevar8x32_ps(x, i0), _mm256_permutevar8x32_ps(y, i0), _mm256_permutevar8x32_ps(z, i0)},
        {_mm256_permutevar8x32_ps(x, i1), _mm256_permutevar8x32_ps(y, i1), _mm256_permutevar8x32_ps(z, i1)},
        {_mm256_permutevar8x32_ps(x1, i2), _mm256_permutevar8x32_ps(y1, i2), _mm256_permutevar8x32_ps(z1, i2)}};
    __m256 nx, ny, square;
    GroupNormals(points, &nx, &ny, &square);
    const __m256 length = _mm256_sqrt_ps(square);
    // No plane on one line, nor with a length that is infinite or no number.
    __m256 spans = _mm256_and_ps(_mm256_cmp_ps(length, zero, _CMP_GT_OQ), _mm256_cmp_ps(length, largest, _CMP_LE_OQ));
    if constexpr (!AllHit) {
      const __m256i need = _mm256_load_si256(reinterpret_cast<const __m256i*>(groups.need[g]));
      spans = _mm256_and_ps(spans, _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(need, hitBits), need)));
    }
    __m256 ty = _mm256_div_ps(ny, length), tx = _mm256_div_ps(nx, length);
    const __m256 down = _mm256_and_ps(_mm256_cmp_ps(ty, zero, _CMP_LT_OQ), sign);
    ty = _mm256_xor_ps(ty, down);
    tx = _mm256_xor_ps(tx, down);
    const __m256 better = _mm256_and_ps(
        spans, _mm256_or_ps(_mm256_cmp_ps(ty, bestY, _CMP_GT_OQ),
                            _mm256_and_ps(_mm256_cmp_ps(ty, bestY, _CMP_EQ_OQ), _mm256_cmp_ps(tx, bestX, _CMP_GT_OQ))));
    bestY = _mm256_blendv_ps(bestY, ty, better);
    bestX = _mm256_blendv_ps(bestX, tx, better);
    bestTriangle = _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(bestTriangle), _mm256_castsi256_ps(triangle), better));
    triangle = _mm256_add_epi32(triangle, _mm256_set1_epi32(8));
  }
  // The lanes' bests: the greatest y (lanes without any keep -1, below
  // every turned-up normal), among those the greatest x, among those the
  // earliest triangle; its own y and x are the answer.
  __m256 y0 = _mm256_max_ps(bestY, _mm256_permute2f128_ps(bestY, bestY, 1));
  y0 = _mm256_max_ps(y0, _mm256_shuffle_ps(y0, y0, 0x4E));
  y0 = _mm256_max_ps(y0, _mm256_shuffle_ps(y0, y0, 0xB1));
  if (_mm256_movemask_ps(_mm256_castsi256_ps(bestTriangle)) == 0xFF) return -1;
  const __m256 steepest = _mm256_cmp_ps(bestY, y0, _CMP_EQ_OQ);
  __m256 x0 = _mm256_blendv_ps(_mm256_set1_ps(-2.0f), bestX, steepest);
  x0 = _mm256_max_ps(x0, _mm256_permute2f128_ps(x0, x0, 1));
  x0 = _mm256_max_ps(x0, _mm256_shuffle_ps(x0, x0, 0x4E));
  x0 = _mm256_max_ps(x0, _mm256_shuffle_ps(x0, x0, 0xB1));
  const __m256 chosen = _mm256_and_ps(steepest, _mm256_cmp_ps(bestX, x0, _CMP_EQ_OQ));
  __m256i first = _mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)), _mm256_castsi256_ps(bestTriangle), chosen));
  first = _mm256_min_epi32(first, _mm256_permute2x128_si256(first, first, 1));
  first = _mm256_min_epi32(first, _mm256_shuffle_epi32(first, 0x4E));
  first = _mm256_min_epi32(first, _mm256_shuffle_epi32(first, 0xB1));
  const int32_t best = _mm256_cvtsi256_si32(first);
  alignas(32) float laneY[8], laneX[8];
  _mm256_store_ps(laneY, bestY);
  _mm256_store_ps(laneX, bestX);
  *normalY = laneY[best % 8];
  *normalX = laneX[best % 8];
  return best;
}

// The samples by coordinate (each sample is x, y, z and the hit byte: four
// rows of four floats per half, transposed): points 0 .. 7 and 1 .. 8, and
// the hits as bits.
__attribute__((target("avx2"), always_inline)) inline SamplePoints LoadSamplePoints(const TKZGroundSamples& samples) {
  const float* rows = &samples.samples[0].point.x;
  const __m256 r0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(rows)), _mm_loadu_ps(rows + 16), 1);
  const __m256 r1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(rows + 4)), _mm_loadu_ps(rows + 20), 1);
  const __m256 r2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(rows + 8)), _mm_loadu_ps(rows + 24), 1);
  const __m256 r3 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(rows + 12)), _mm_loadu_ps(rows + 28), 1);
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
  const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
  SamplePoints points;
  points.x = _mm256_shuffle_ps(t0, t1, 0x44);
  points.y = _mm256_shuffle_ps(t0, t1, 0xEE);
  points.z = _mm256_shuffle_ps(t2, t3, 0x44);
  const __m256 h = _mm256_shuffle_ps(t2, t3, 0xEE);
  const TEVector3& last = samples.samples[8].point;
  const __m256i next = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7);
  points.x1 = _mm256_blend_ps(_mm256_permutevar8x32_ps(points.x, next), _mm256_broadcast_ss(&last.x), 0x80);
  points.y1 = _mm256_blend_ps(_mm256_permutevar8x32_ps(points.y, next), _mm256_broadcast_ss(&last.y), 0x80);
  points.z1 = _mm256_blend_ps(_mm256_permutevar8x32_ps(points.z, next), _mm256_broadcast_ss(&last.z), 0x80);
  // The hit byte is the fourth float's lowest byte (the others are padding).
  const __m256i hitByte = _mm256_and_si256(_mm256_castps_si256(h), _mm256_set1_epi32(0xFF));
  const int32_t missed = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(hitByte, _mm256_setzero_si256())));
  points.hits = (~missed & 0xFF) | (samples.samples[8].hit ? 0x100 : 0);
  return points;
}

__attribute__((target("avx2"))) int32_t FlattestTriangleEightLanes(const TKZGroundSamples& samples, float* normalX,
                                                                     float* normalY) {
  const SamplePoints points = LoadSamplePoints(samples);
  if (points.hits == 0x1FF) return FlattestOfEight<true>(points, normalX, normalY);
  return FlattestOfEight<false>(points, normalX, normalY);
}

// The same sixteen triangles at a time (triangle 16 g + lane in group g,
// the eight-lane tables read two groups at once), the lanes' bests reduced
// the same way.
// The greatest (least) of sixteen lanes in every lane.
__attribute__((target("avx512f"))) inline __m512 MaxOfSixteen(__m512 v) {
  v = _mm512_max_ps(v, _mm512_maskz_shuffle_f32x4(0xFFFF, v, v, 0x4E));
  v = _mm512_max_ps(v, _mm512_maskz_shuffle_f32x4(0xFFFF, v, v, 0xB1));
  v = _mm512_max_ps(v, _mm512_maskz_permute_ps(0xFFFF, v, 0x4E));
  return _mm512_max_ps(v, _mm512_maskz_permute_ps(0xFFFF, v, 0xB1));
}
__attribute__((target("avx512f"))) inline __m512i MinOfSixteen(__m512i v) {
  v = _mm512_min_epi32(v, _mm512_maskz_shuffle_i32x4(0xFFFF, v, v, 0x4E));
  v = _mm512_min_epi32(v, _mm512_maskz_shuffle_i32x4(0xFFFF, v, v, 0xB1));
  v = _mm512_min_epi32(v, _mm512_maskz_shuffle_epi32(0xFFFF, v, _MM_PERM_BADC));
  return _mm512_min_epi32(v, _mm512_maskz_shuffle_epi32(0xFFFF, v, _MM_PERM_CDAB));
}

template <bool AllHit>
__attribute__((target("avx512f"))) int32_t FlattestOfSixteen(const SamplePoints& points, float* normalX,
                                                               float* normalY) {
  const EightLaneGroups& groups = g_triangles.groups;
  // Lanes 8 .. 15 are never picked (the indices are below 8).
  const __m512 x = _mm512_castps256_ps512(points.x), y = _mm512_castps256_ps512(points.y),
               z = _mm512_castps256_ps512(points.z);
  const __m512 x1 = _mm512_castps256_ps512(points.x1), y1 = _mm512_castps256_ps512(points.y1),
               z1 = _mm512_castps256_ps512(points.z1);
  const __m512 zero = _mm512_setzero_ps(), largest = _mm512_set1_ps(3.4028235e38f);
  const __m512i sign = _mm512_set1_epi32(static_cast<int32_t>(0x80000000u));
  const __m512i hitBits = _mm512_set1_epi32(points.hits);
  __m512 bestY = _mm512_set1_ps(-1.0f), bestX = zero;
  __m512i triangle = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i bestTriangle = _mm512_set1_epi32(-1);
  for (int32_t g = 0; g < kGroupCount / 2; ++g) {
    const __m512i i0 = _mm512_loadu_si512(groups.p0[2 * g]);
    const __m512i i1 = _mm512_loadu_si512(groups.p1[2 * g]);
    const __m512i i2 = _mm512_loadu_si512(groups.p2[2 * g]);
    const __m512 points[3][3] = {
        {_mm512_permutexvar_ps(i0, x), _mm512_permutexvar_ps(i0, y), _mm512_permutexvar_ps(i0, z)},
        {_mm512_permutexvar_ps(i1, x), _mm512_permutexvar_ps(i1, y), _mm512_permutexvar_ps(i1, z)},
        {_mm512_permutexvar_ps(i2, x1), _mm512_permutexvar_ps(i2, y1), _mm512_permutexvar_ps(i2, z1)}};
    __m512 nx, ny, square;
    GroupNormals(points, &nx, &ny, &square);
    const __m512 length = _mm512_sqrt_ps(square);
    __mmask16 spans = _mm512_cmp_ps_mask(length, zero, _CMP_GT_OQ) & _mm512_cmp_ps_mask(length, largest, _CMP_LE_OQ);
    if constexpr (!AllHit) {
      const __m512i need = _mm512_loadu_si512(groups.need[2 * g]);
      spans &= _mm512_cmpeq_epi32_mask(_mm512_and_si512(need, hitBits), need);
    }
    __m512 ty = _mm512_div_ps(ny, length), tx = _mm512_div_ps(nx, length);
    const __mmask16 down = _mm512_cmp_ps_mask(ty, zero, _CMP_LT_OQ);
    ty = _mm512_castsi512_ps(_mm512_mask_xor_epi32(_mm512_castps_si512(ty), down, _mm512_castps_si512(ty), sign));
    tx = _mm512_castsi512_ps(_mm512_mask_xor_epi32(_mm512_castps_si512(tx), down, _mm512_castps_si512(tx), sign));
    const __mmask16 better =
        spans & (_mm512_cmp_ps_mask(ty, bestY, _CMP_GT_OQ) |
                 (_mm512_cmp_ps_mask(ty, bestY, _CMP_EQ_OQ) & _mm512_cmp_ps_mask(tx, bestX, _CMP_GT_OQ)));
    bestY = _mm512_mask_mov_ps(bestY, better, ty);
    bestX = _mm512_mask_mov_ps(bestX, better, tx);
    bestTriangle = _mm512_mask_mov_epi32(bestTriangle, better, triangle);
    triangle = _mm512_add_epi32(triangle, _mm512_set1_epi32(16));
  }
  if (_mm512_cmpge_epi32_mask(bestTriangle, _mm512_setzero_si512()) == 0) return -1;
  const __mmask16 steepest = _mm512_cmp_ps_mask(bestY, MaxOfSixteen(bestY), _CMP_EQ_OQ);
  const __mmask16 chosen =
      steepest &
      _mm512_cmp_ps_mask(bestX, MaxOfSixteen(_mm512_mask_mov_ps(_mm512_set1_ps(-2.0f), steepest, bestX)), _CMP_EQ_OQ);
  const int32_t best = _mm_cvtsi128_si32(
      _mm512_castsi512_si128(MinOfSixteen(_mm512_mask_mov_epi32(_mm512_set1_epi32(0x7FFFFFFF), chosen, bestTriangle))));
  alignas(64) float laneY[16], laneX[16];
  _mm512_store_ps(laneY, bestY);
  _mm512_store_ps(laneX, bestX);
  *normalY = laneY[best % 16];
  *normalX = laneX[best % 16];
  return best;
}

__attribute__((target("avx512f"))) int32_t FlattestTriangleSixteenLanes(const TKZGroundSamples& samples,
                                                                          float* normalX, float* normalY) {
  const SamplePoints points = LoadSamplePoints(samples);
  if (points.hits == 0x1FF) return FlattestOfSixteen<true>(points, normalX, normalY);
  return FlattestOfSixteen<false>(points, normalX, normalY);
}

// The most triangles at a time the processor takes (and the tests allow).
int32_t FitLanes() {
  static const int32_t lanes =
      __builtin_cpu_supports("avx512f") ? 16 : (__builtin_cpu_supports("avx2") ? 8 : 4);
  return g_laneLimit > 0 && g_laneLimit < lanes ? g_laneLimit : lanes;
}

#endif

}  // namespace

void LimitFlatBottomFitLanes(int32_t lanes) { g_laneLimit = lanes; }

bool FindFlattestPlane(const TKZGroundSamples& samples, TKZGroundPlane* out) {
  BuildFlatBottomTriangleTable();
  float nx = 0.0f, ny = 0.0f;
#if defined(VT_WIDE_FIT)
  const int32_t lanes = FitLanes();
  const int32_t best = lanes >= 16  ? FlattestTriangleSixteenLanes(samples, &nx, &ny)
                       : lanes >= 8 ? FlattestTriangleEightLanes(samples, &nx, &ny)
                                    : FlattestTriangle(samples, &nx, &ny);
#else
  const int32_t best = FlattestTriangle(samples, &nx, &ny);
#endif
  if (best < 0) return false;
  // The winner's z the same way, and the plane through its first point.
  const TKZSampleTriangle& triangle = g_triangles.triangles[best];
  const TEVector3& p0 = samples.samples[triangle.points[0]].point;
  const TEVector3& p1 = samples.samples[triangle.points[1]].point;
  const TEVector3& p2 = samples.samples[triangle.points[2]].point;
  const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
  const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
  const float crossY = az * bx - ax * bz;
  const float crossZ = ax * by - ay * bx;
  const float crossX = ay * bz - az * by;
  const float length = std::sqrt(crossX * crossX + crossY * crossY + crossZ * crossZ);
  float nz = crossZ / length;
  if (crossY / length < 0.0f) nz = -nz;
  out->normal = {nx, ny, nz};
  out->distance = -(nx * p0.x + ny * p0.y + nz * p0.z);
  return true;
}

int32_t ComputeFlatBottomPlacement(TKZTransform* out, const TKZPlacementContext& context,
                                   const TKZPlacementRequest& request) {
  const TEVector3& p = request.position;
  if (std::isinf(p.x) || std::isinf(p.y) || std::isinf(p.z)) return -1;
  TKZGroundSamples samples;
  SampleFlatBottom(context, request, &samples);
  if (request.lowestGround != kInfinity)
    for (TKZGroundSample& sample : samples.samples)
      if (sample.hit && sample.point.y < request.lowestGround) sample.point.y = request.lowestGround;
  TKZGroundPlane plane;
  if (!FindFlattestPlane(samples, &plane)) return -1;
  const TEVector3& n = plane.normal;
  if (n.y == 0.0f) return -1;
  const float y = -(n.x * p.x + n.z * p.z + plane.distance) / n.y;
  out->position = {p.x, y, p.z};
  TEQuaternion q = Rotated({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, request.heading);
  const float xy = std::sqrt(n.x * n.x + n.y * n.y);
  float roll = std::acos(Clamp1(xy > 0.0f ? n.y / xy : 1.0f));
  if (n.x > 0.0f) roll = -roll;
  q = Rotated(q, {0.0f, 0.0f, 1.0f}, roll);
  const float yz = std::sqrt(n.y * n.y + n.z * n.z);
  float pitch = std::acos(Clamp1(yz > 0.0f ? n.y / yz : 1.0f));
  if (n.z < 0.0f) pitch = -pitch;
  out->rotation = Rotated(q, {1.0f, 0.0f, 0.0f}, pitch);
  return 0;
}

// --- Debug drawing ------------------------------------------------------------------------

HRESULT RenderPlacerDebug(const TKZFlatBottomPlacerResource& resource, const TKZTransform& placement,
                          TREDebugRenderer* renderer) {
  if (!renderer) return -1;
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  TEVector3 f, s;
  TEVector3 side = Cross(up, resource.forward);
  NormalizeVector3(&side);
  QuaternionRotateVector(placement.rotation, resource.forward, &f);
  QuaternionRotateVector(placement.rotation, side, &s);
  NormalizeVector3(&f);
  NormalizeVector3(&s);
  const TEVector3& p = placement.position;
  HRESULT result = renderer->DrawLine(p, Add(p, Scale(f, resource.height)), 0xFFAA00, 0);
  if (result < 0) return result;
  const TEVector3 hs = Scale(s, resource.width * 0.5f);
  const TEVector3 hf = Scale(f, resource.height * 0.5f);
  const TEVector3 corners[4] = {Add(Add(p, hs), hf), Add(Sub(p, hs), hf), Sub(Sub(p, hs), hf), Sub(Add(p, hs), hf)};
  for (int32_t k = 0; k < 4; ++k) {
    result = renderer->DrawLine(corners[k], corners[(k + 1) % 4], 0xAA00AA, 0);
    if (result < 0) return result;
  }
  return 0;
}

// --- Snapshots -------------------------------------------------------------------------------

void PushPlacementSnapshot(const TKZTransform& placement, const int32_t* stampSource, TKZPlacementSnapshot* snapshot) {
  snapshot->stamp = stampSource ? *stampSource : -1;
  snapshot->previous = snapshot->current;
  snapshot->current = placement;
}

namespace {

void BlendAtOne(const TKZPlacementSnapshot& snapshot, TKZTransform* out) {
  out->position = snapshot.current.position;
  QuaternionSlerpCoarse(snapshot.previous.rotation, snapshot.current.rotation, &out->rotation, 1.0f);
}

}  // namespace

void GetSnapshotPlacement(TKZTransform* out, const int32_t* stampSource, const TKZPlacementSnapshot& snapshot) {
  if (stampSource && snapshot.stamp == *stampSource)
    BlendAtOne(snapshot, out);
  else
    *out = snapshot.current;
}

void PushPlacementSnapshot(const TKZTransform& placement, const std::vector<TKZTransform>& list,
                           const int32_t* stampSource, TKZPlacementListSnapshot* snapshot) {
  PushPlacementSnapshot(placement, stampSource, &snapshot->placement);
  std::swap(snapshot->front, snapshot->back);
  *snapshot->front = list;
}

void GetSnapshotPlacement(TKZTransform* out, std::vector<TKZTransform>* list, const int32_t* stampSource,
                          const TKZPlacementListSnapshot& snapshot) {
  const TKZPlacementSnapshot& s = snapshot.placement;
  if (stampSource && s.stamp == *stampSource && snapshot.front->size() == snapshot.back->size())
    BlendAtOne(s, out);
  else
    *out = s.current;
  if (list) *list = *snapshot.front;
}

void RegisterFlatBottomPlacerClasses() {
  RegisterObjectClass<TKZFlatBottomPlacerResource>();
  BuildFlatBottomTriangleTable();
}
