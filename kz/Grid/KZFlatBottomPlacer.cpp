#include "kz/Grid/KZFlatBottomPlacer.h"

#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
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

struct TriangleTable {
  TKZSampleTriangle triangles[84];
  int32_t count = 0;
  // Every triple p0 < p1 < p2 of the grid in nested-loop order, collinear
  // ones included: whether a slot is a triangle (all bits set) or a line
  // (0), and the table's triangle in each.
  int32_t isTriangle[84 + 4] = {};
  uint8_t triangleOf[84] = {};
};
TriangleTable g_triangles;
bool g_trianglesBuilt = false;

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

bool SamplePatch(DownwardRays& rays, const TKZPlacementRequest& request, int32_t level, const TEVector3& centre,
                 const TEVector3& a, const TEVector3& b, float patchWidth, float patchHeight, TEVector3* out) {
  const float h = request.maxHeightChange;
  if ((patchWidth <= request.smallestPatch && patchHeight <= request.smallestPatch) ||
      level >= request.deepestLevel) {
    if (!rays.nodes) return false;
    const TEVector3 origin = {centre.x, centre.y + h, centre.z};
    rays.query.origin = origin;
    TKZNodeRayHit hit;
    if (!rays.nodes->RayCastNodes(rays.query, &hit)) return false;
    *out = {origin.x, origin.y - hit.distance, origin.z};
    return true;
  }
  const float qw = patchWidth * 0.25f;
  const float qh = patchHeight * 0.25f;
  const TEVector3 da = Scale(a, qw);
  const TEVector3 db = Scale(b, qh);
  const TEVector3 centres[4] = {Sub(Sub(centre, da), db), Sub(Add(centre, da), db), Add(Sub(centre, da), db),
                                Add(Add(centre, da), db)};
  TEVector3 p[4];
  bool hit[4];
  int32_t hits = 0;
  for (int32_t k = 0; k < 4; ++k) {
    hit[k] = SamplePatch(rays, request, level + 1, centres[k], a, b, patchWidth * 0.5f, patchHeight * 0.5f, &p[k]);
    if (hit[k]) ++hits;
  }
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

}  // namespace

bool SampleGroundPatch(const TKZPlacementContext& context, const TKZPlacementRequest& request, int32_t level,
                       const TEVector3& centre, const TEVector3& a, const TEVector3& b, float patchWidth,
                       float patchHeight, TEVector3* out) {
  DownwardRays rays(context, request);
  return SamplePatch(rays, request, level, centre, a, b, patchWidth, patchHeight, out);
}

void SampleFlatBottom(const TKZPlacementContext& context, const TKZPlacementRequest& request,
                      TKZGroundSamples* out) {
  TEVector3 a = {-request.forward.x, 0.0f, -request.forward.z};
  NormalizeVector3(&a);
  // Turned about y by the heading: the point times the y rotation's matrix
  // written out, the same products summed in the same order as the maths
  // library's transform (both of its paths), without building the matrix.
  const float s = FloatSin(request.heading), c = FloatCos(request.heading);
  a = {a.x * c + a.y * 0.0f + a.z * s + 0.0f, a.x * 0.0f + a.y * 1.0f + a.z * 0.0f + 0.0f,
       a.x * -s + a.y * 0.0f + a.z * c + 0.0f};
  NormalizeVector3(&a);
  TEVector3 b = {a.z, 0.0f, -a.x};
  NormalizeVector3(&b);
  const float pw = request.width / 3.0f;
  const float ph = request.height / 3.0f;
  DownwardRays rays(context, request);
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) {
      const TEVector3 centre =
          Add(Add(request.position, Scale(a, static_cast<float>(i - 1) * pw)), Scale(b, static_cast<float>(j - 1) * ph));
      TKZGroundSample& sample = out->samples[3 * i + j];
      sample.hit = SamplePatch(rays, request, 1, centre, a, b, pw, ph, &sample.point) ? 1 : 0;
      if (!sample.hit) sample.point = centre;
    }
}

// --- Plane fit ----------------------------------------------------------------------------

void BuildFlatBottomTriangleTable() {
  if (g_trianglesBuilt) return;
  g_trianglesBuilt = true;
  auto grid = [](int32_t index) {
    return TEVector3{static_cast<float>(index / 3), 0.0f, static_cast<float>(index % 3)};
  };
  int32_t count = 0;
  int32_t slot = 0;
  for (int32_t p0 = 0; p0 < 9; ++p0)
    for (int32_t p1 = p0 + 1; p1 < 9; ++p1)
      for (int32_t p2 = p1 + 1; p2 < 9; ++p2, ++slot) {
        TEVector3 d1 = Sub(grid(p1), grid(p0));
        TEVector3 d2 = Sub(grid(p2), grid(p0));
        NormalizeVector3(&d1);
        NormalizeVector3(&d2);
        if (Dot(d1, d2) >= 0.999f) continue;
        g_triangles.isTriangle[slot] = -1;
        g_triangles.triangleOf[slot] = static_cast<uint8_t>(count);
        TKZSampleTriangle& t = g_triangles.triangles[count++];
        t.points[0] = static_cast<uint8_t>(p0);
        t.points[1] = static_cast<uint8_t>(p1);
        t.points[2] = static_cast<uint8_t>(p2);
        int32_t other = 0;
        for (int32_t k = 0; k < 9; ++k)
          if (k != p0 && k != p1 && k != p2) t.others[other++] = static_cast<uint8_t>(k);
      }
  g_triangles.count = count;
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

// The plane rule over every triple of the grid, four triples (p0, p1,
// p2 .. p2 + 3) at a time: the same float operations as one triangle at a
// time (cross product, length, division, turning up), so each lane's unit
// normal is that triangle's to the bit. Each lane keeps its best, which is
// the earliest of its equals since a lane's slots only grow; the lanes'
// bests then give the winner. Answers its slot, -1 without any plane.
// The point differences are taken where they are used: loading them back
// from stores just made stalls.
int32_t FlattestSlot(const TKZGroundSamples& samples, float* normalX, float* normalY) {
  alignas(16) float xs[12] = {}, ys[12] = {}, zs[12] = {};
  alignas(16) int32_t hit[12] = {};  // 9 .. 11 pad the last four: never hit
  for (int32_t k = 0; k < 9; ++k) {
    const TEVector3& p = samples.samples[k].point;
    xs[k] = p.x;
    ys[k] = p.y;
    zs[k] = p.z;
    hit[k] = samples.samples[k].hit ? -1 : 0;
  }
  const Masks4 sign = Splat(static_cast<int32_t>(0x80000000u));
  Floats4 bestX = Splat(0.0f), bestY = Splat(-1.0f);  // below every turned-up normal
  Masks4 bestSlot = Splat(-1);
  int32_t row = 0;  // the slot of (p0, p1, p1 + 1)
  for (int32_t p0 = 0; p0 < 7; ++p0) {
    const Floats4 x0 = Splat(xs[p0]), y0 = Splat(ys[p0]), z0 = Splat(zs[p0]);
    for (int32_t p1 = p0 + 1; p1 < 8; row += 8 - p1, ++p1) {
      const Masks4 pair = Splat(hit[p0] & hit[p1]);
      const Floats4 ax = Splat(xs[p1] - xs[p0]), ay = Splat(ys[p1] - ys[p0]), az = Splat(zs[p1] - zs[p0]);
      // Lanes past p2 = 8 belong to the next row or the padding: they
      // never hit, so they never count.
      for (int32_t p2 = p1 + 1, slot = row; p2 < 9; p2 += 4, slot += 4) {
        const Floats4 bx = Load4(xs + p2) - x0, by = Load4(ys + p2) - y0, bz = Load4(zs + p2) - z0;
        const Floats4 nx = ay * bz - az * by;
        const Floats4 ny = az * bx - ax * bz;
        const Floats4 nz = ax * by - ay * bx;
        const Floats4 length = Sqrt4(nx * nx + ny * ny + nz * nz);
        // Three hits on one line span no plane; nor does a length that is
        // infinite or no number (NaN fails both).
        const Masks4 spans = pair & Load4(hit + p2) & Load4(g_triangles.isTriangle + slot) & (length > 0.0f) &
                             (length <= Splat(3.4028235e38f));
        Floats4 y = ny / length, x = nx / length;
        const Masks4 down = (y < 0.0f) & sign;
        y = Floats4(Masks4(y) ^ down);
        x = Floats4(Masks4(x) ^ down);
        const Masks4 better = spans & ((y > bestY) | ((y == bestY) & (x > bestX)));
        bestY = better ? y : bestY;
        bestX = better ? x : bestX;
        bestSlot = better ? Masks4{slot, slot + 1, slot + 2, slot + 3} : bestSlot;
      }
    }
  }
  int32_t best = -1;
  for (int32_t lane = 0; lane < 4; ++lane) {
    if (bestSlot[lane] < 0) continue;
    if (best >= 0 && !(bestY[lane] > *normalY || (bestY[lane] == *normalY && bestX[lane] > *normalX) ||
                       (bestY[lane] == *normalY && bestX[lane] == *normalX && bestSlot[lane] < best)))
      continue;
    best = bestSlot[lane];
    *normalX = bestX[lane];
    *normalY = bestY[lane];
  }
  return best;
}

}  // namespace

bool FindFlattestPlane(const TKZGroundSamples& samples, TKZGroundPlane* out) {
  BuildFlatBottomTriangleTable();
  float nx = 0.0f, ny = 0.0f;
  const int32_t slot = FlattestSlot(samples, &nx, &ny);
  if (slot < 0) return false;
  // The winner's z the same way, and the plane through its first point.
  const TKZSampleTriangle& triangle = g_triangles.triangles[g_triangles.triangleOf[slot]];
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
  TEQuaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
  QuaternionRotateY(&q, request.heading);
  const float xy = std::sqrt(n.x * n.x + n.y * n.y);
  float roll = std::acos(Clamp1(xy > 0.0f ? n.y / xy : 1.0f));
  if (n.x > 0.0f) roll = -roll;
  QuaternionRotateZ(&q, roll);
  const float yz = std::sqrt(n.y * n.y + n.z * n.z);
  float pitch = std::acos(Clamp1(yz > 0.0f ? n.y / yz : 1.0f));
  if (n.z < 0.0f) pitch = -pitch;
  QuaternionRotateX(&q, pitch);
  out->rotation = q;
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
