/*
 * Fits two slices of the camera's view, near and far, with trapezoids in the light's plane, then
 * draws each slice's casters into its own target and prepares the shader constants that read them
 * back. Settings flow into the two records; fitting turns those and the camera into matrices and a
 * quad, which the passes, the constants and the sphere test all read. Fitting therefore has to run
 * before the matrices are computed or spheres are classified for a camera. A record without a
 * target is skipped in drawing.
 */
#include "render/Frame/REShadowMaps.h"

#include <cmath>
#include <limits>

#include "render/Device/REDevice.h"
#include "render/Device/REDisplayMode.h"
#include "render/Frame/REDrawHelpers.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"

TREDevice* TREShadowMaps::GetDevice() const { return device.As<TREDevice>(); }

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Tolerance for points that rounding puts just behind the near edge or just across the axis;
// without it a hull corner lying exactly on either could be dropped.
constexpr float kSlack = 0.00001f;

TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 Sub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 Scale(const TEVector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector2 Add2(const TEVector2& a, const TEVector2& b) { return {a.x + b.x, a.y + b.y}; }
TEVector2 Sub2(const TEVector2& a, const TEVector2& b) { return {a.x - b.x, a.y - b.y}; }
TEVector2 Scale2(const TEVector2& a, float k) { return {a.x * k, a.y * k}; }
float Dot2(const TEVector2& a, const TEVector2& b) { return a.x * b.x + a.y * b.y; }

// The unit vector, or (0, 0) for a zero one.
TEVector2 Unit2(const TEVector2& v) {
  const float length = std::sqrt(Dot2(v, v));
  return length > 0.0f ? TEVector2{v.x / length, v.y / length} : TEVector2{0.0f, 0.0f};
}

// The point's (x/w, y/w) through the matrix; false for w = 0.
bool Project(const TEMatrix4x4& m, const TEVector3& p, TEVector2* out) { return ProjectPoint2D(p, m, out) == S_OK; }

// What the two sides of a trapezoid are fitted from.
struct TFitRecord {
  // Near and far ends of the quad's axis. The near and far sides of the trapezoid pass through
  // them at right angles to the axis.
  TEVector2 p0, p1;
  TEVector2 points[TREShadowPoints::kCapacity];
  int32_t count = 0;
  TEVector2 normal;
  // Far half-width divided by near half-width: 1 gives parallel sides, below 1 a quad that narrows
  // away from the camera.
  float ratio = 1.0f;
};

// Offsets along n where the line through a with direction d meets the line
// through `edge` along n (the edge being perpendicular to u).
float EdgeOffset(const TEVector2& a, const TEVector2& d, const TEVector2& edge, const TEVector2& u,
                 const TEVector2& n, bool farEdge) {
  const float along = Dot2(d, u);
  const float from = Dot2(Sub2(a, edge), u);
  // The line runs parallel to the edge. If it is the edge itself, the offset is the distance to a;
  // otherwise they never meet, and infinity for the far edge over 0 for the near one makes the
  // caller's ratio infinite, so its walk goes on.
  if (along == 0.0f) {
    if (from == 0.0f) return std::sqrt(Dot2(Sub2(edge, a), Sub2(edge, a)));
    return farEdge ? kInfinity : 0.0f;
  }
  const TEVector2 hit = Add2(a, Scale2(d, -from / along));
  return Dot2(Sub2(hit, edge), n);
}

// Finds the tightest line on one side of the axis whose far and near offsets have the wanted
// ratio. It walks the convex hull from p0 outwards and on towards p1; the edge ratio falls as the
// hull bends back to the axis, and the line sought turns about the corner where it passes
// fit.ratio. Returns -1, with the corners unwritten, when no such corner is found.
HRESULT FitShadowQuadSide(const TFitRecord& fit, const TEVector2& side, TEVector2* nearCorner,
                          TEVector2* farCorner) {
  const TEVector2 u = Unit2(Sub2(fit.p1, fit.p0));
  TEVector2 n = {-u.y, u.x};
  if (Dot2(n, side) < 0.0f) n = {-n.x, -n.y};

  TEVector2 candidates[TREShadowPoints::kCapacity + 1];
  int32_t count = 0;
  // Only points on this side of the axis and not behind the near edge can bound this side.
  for (int32_t i = 0; i < fit.count; ++i) {
    const TEVector2 rel = Sub2(fit.points[i], fit.p0);
    if (Dot2(rel, u) >= -kSlack && Dot2(rel, n) >= -kSlack) candidates[count++] = fit.points[i];
  }
  // The far end of the axis closes the hull, so the walk has a place to stop. It is also why the
  // array has one slot more than the point capacity.
  candidates[count++] = fit.p1;

  TEVector2 a = fit.p0;
  TEVector2 pivot = a;
  TEVector2 d = side;
  float previous = kInfinity;
  float ratio = kInfinity;
  // Each step moves to a point of the hull; a hull has at most as many edges
  // as points.
  for (int32_t step = 0; step <= count; ++step) {
    // Gift wrapping: the next hull corner is the one whose direction turns least from the current
    // one, which is the largest dot product of unit vectors.
    int32_t best = -1;
    float bestDot = -kInfinity;
    for (int32_t i = 0; i < count; ++i) {
      const TEVector2 rel = Sub2(candidates[i], a);
      // A point equal to the current one has no direction, and duplicates would otherwise stall
      // the walk.
      if (rel.x == 0.0f && rel.y == 0.0f) continue;
      const float dot = Dot2(Unit2(rel), d);
      if (dot > bestDot) {
        bestDot = dot;
        best = i;
      }
    }
    if (best < 0) break;
    const TEVector2 chosen = candidates[best];
    const TEVector2 direction = Sub2(chosen, a);
    const float nearOffset = EdgeOffset(a, direction, fit.p0, u, n, false);
    const float farOffset = EdgeOffset(a, direction, fit.p1, u, n, true);
    // Keeps the ratio of the edge before, since a corner qualifies only when the wanted ratio lies
    // between those of the two edges that meet there.
    previous = ratio;
    ratio = farOffset / nearOffset;
    pivot = a;
    a = chosen;
    d = Unit2(direction);
    const bool atFar = chosen.x == fit.p1.x && chosen.y == fit.p1.y;
    // Goes on until the ratio drops to the wanted one, p1 is reached or the walk turns back. With
    // an axis of length 4, wanted ratio 0.5 and points (along, out) of (0,1), (2,2), (4,1), the
    // edge ratios are infinite, 3 and 1/3, so it stops with the pivot at (2,2).
    if (!((ratio > fit.ratio || previous < fit.ratio) && !atFar && Dot2(d, u) >= -kSlack)) break;
  }
  if (!(ratio <= fit.ratio && previous >= fit.ratio)) return -1;

  const TEVector2 rel = Sub2(pivot, fit.p0);
  const float dn = Dot2(rel, u);
  const float df = Dot2(Sub2(fit.p1, pivot), u);
  const float h = Dot2(rel, n);
  // Solves for the line through the pivot: its height h is the mix of the near and far offsets at
  // dn of dn + df. In the example above dn = df = h = 2, so the near offset is 2 * 4 / (0.5 * 2 +
  // 2) = 2.67 and the far one 1.33, which average to 2 at the pivot.
  const float nearOffset = h * (dn + df) / (fit.ratio * dn + df);
  const float farOffset = fit.ratio * nearOffset;
  *nearCorner = Add2(fit.p0, Scale2(n, nearOffset));
  *farCorner = Add2(fit.p1, Scale2(n, farOffset));
  return 0;
}

void Multiply(const TEMatrix4x4& a, const TEMatrix4x4& b, TEMatrix4x4* out) { MatrixMultiply(a, b, out); }

}  // namespace

// Identity matrices give readers defined values before the first fit.
TREShadowMapRecord::TREShadowMapRecord() {
  MatrixIdentity(&orthographicLight.Get());
  MatrixIdentity(&depthLight.Get());
  MatrixIdentity(&shadowLight.Get());
}

// ---- One record ------------------------------------------------------------------------

void SliceFrustumPoints(const TRECamera& camera, float nearOffset, float farOffset, float extension,
                        TREShadowPoints* out) {
  // Cuts the slice out of the view frustum, two or three points for each of its four edges.
  // Offsets are measured along the view direction from the near corners, so k turns a depth into a
  // fraction of the edge.
  out->count = 0;
  const TREViewFrustum& frustum = camera.GetFrustum();
  const TEVector3& view = camera.GetDirection();
  // Length of the slice's end that runs straight along the view instead of widening with the
  // frustum. Offsets 0 and 40 with an extension of 0.25 give t = 10: points at depths 0 and 30 on
  // the edge, then one at 40 directly ahead of the second.
  const float t = (farOffset - nearOffset) * extension;
  for (int32_t edge = 0; edge < 4; ++edge) {
    const TEVector3& a = frustum.nearCorners[edge];
    const TEVector3 e = Sub(frustum.farCorners[edge], a);
    const float along = Dot(view, e);
    const float k = along != 0.0f ? 1.0f / along : 0.0f;
    out->points[out->count++] = Add(a, Scale(e, nearOffset * k));
    out->points[out->count++] = Add(a, Scale(e, (farOffset - t) * k));
    if (t != 0.0f) out->points[out->count++] = Add(Add(a, Scale(view, t)), Scale(e, (farOffset - t) * k));
  }
}

// Drops the old target first, so a null device or a failed creation doesn't leave the record
// drawing into a target of an earlier size.
HRESULT CreateShadowTarget(TREDevice* device, TREShadowMapRecord* record, int32_t width, int32_t height,
                           int32_t mode) {
  ReleaseShadowTarget(record);
  if (device == nullptr) return -1;
  record->device = device;
  TRERenderTargetRequest request;
  TRERenderer::InitRenderTargetRequest(&request);
  request.name = "Shadow map";
  request.width = width;
  request.height = height;
  request.depthFormat = 0;
  // In order of preference: the first format the device accepts wins, and 0 stays when it accepts
  // none.
  for (int32_t format : {1, 8, 2, 3, 4, 5, 7, 6}) {
    if (device->IsDepthBufferFormatSupported(0, 0, format) >= 0) {
      request.depthFormat = format;
      break;
    }
  }
  bool hasHalfFloat = false;
  for (int32_t i = 0; i < device->textureFormats.GetCount(); ++i) {
    const auto* format = static_cast<const TRETextureFormat*>(device->textureFormats.GetItem(i));
    hasHalfFloat = hasHalfFloat || (format && format->format == 17);
  }
  // Format 17 needs both mode 0 and an entry in the device's own list; every other case takes 18.
  request.colorFormat = mode == 0 && hasHalfFloat ? 17 : 18;
  return device->CreateRenderTarget(record->target, request);
}

// Clears both references, which makes RenderShadowPass return 0 for this record without drawing.
void ReleaseShadowTarget(TREShadowMapRecord* record) {
  record->target = nullptr;
  record->device = nullptr;
}

// Builds the trapezoid in the plane of depthLight. Its axis starts from the projected camera
// position and points to the mean of the slice's points; the two sides are fitted separately, one
// on each side of that axis.
void FitShadowQuad(const TRECamera& camera, const TREShadowPoints& points, const TEVector3& light, float blend,
                   const TEMatrix4x4& depthLight, TREShadowQuad* quad) {
  const TEVector3& view = camera.GetDirection();
  const float viewDotLight = Dot(view, light);
  const float c = std::fabs(viewDotLight);
  // Blends from the cosine between view and light towards 1, so a blend of 1 gives a ratio of 1
  // and a plain rectangle.
  const float w = c + (1.0f - c) * blend;

  TFitRecord fit;
  // The count rises only when a point projects, so the next point overwrites the slot of one that
  // failed.
  for (int32_t i = 0; i < points.count; ++i)
    if (Project(depthLight, points.points[i], &fit.points[fit.count])) ++fit.count;
  TEVector2 centre = {0.0f, 0.0f};
  Project(depthLight, camera.GetPosition(), &centre);

  TEVector2 sum = {0.0f, 0.0f};
  for (int32_t i = 0; i < fit.count; ++i) sum = Add2(sum, Sub2(fit.points[i], centre));
  TEVector2 u = Unit2(sum);
  // Looking straight along the light, the points can surround the centre evenly and leave no
  // direction; any fixed axis will do then.
  if (u.x == 0.0f && u.y == 0.0f) u = {0.0f, 1.0f};
  float tn = kInfinity, tf = -kInfinity;
  for (int32_t i = 0; i < fit.count; ++i) {
    const float t = Dot2(Sub2(fit.points[i], centre), u);
    tn = std::fmin(tn, t);
    tf = std::fmax(tf, t);
  }
  // Without points the extents would still be infinite and would spoil the corners; this collapses
  // the quad to the centre.
  if (fit.count == 0) tn = tf = 0.0f;
  fit.p0 = Add2(centre, Scale2(u, tn));
  fit.p1 = Add2(centre, Scale2(u, tf));
  fit.normal = {-u.y, u.x};
  // With the view at right angles to the light and a blend of 0.5, w is 0.5 and the ratio 0.5.
  // With the view along the light or against it, w is 1 and so is the ratio.
  fit.ratio = (1.0f - viewDotLight * 0.5f) * (w - 1.0f) + 1.0f;

  TEVector2* corners = quad->corners;
  // Corners run round the quad: 0 and 1 at the near edge, 2 and 3 at the far one, with 0 and 3 on
  // the side of the normal. ClassifySphere depends on this order for the sign of its test.
  const bool sides = FitShadowQuadSide(fit, fit.normal, &corners[0], &corners[3]) >= 0 &&
                     FitShadowQuadSide(fit, {-fit.normal.x, -fit.normal.y}, &corners[1], &corners[2]) >= 0;
  if (!sides) {
    // No trapezoid fits (the view towards the light): the rectangle along
    // the axis that holds every point, rather than the corners of an
    // earlier view.
    float low = 0.0f, high = 0.0f;
    for (int32_t i = 0; i < fit.count; ++i) {
      const float h = Dot2(Sub2(fit.points[i], centre), fit.normal);
      low = std::fmin(low, h);
      high = std::fmax(high, h);
    }
    corners[0] = Add2(fit.p0, Scale2(fit.normal, high));
    corners[3] = Add2(fit.p1, Scale2(fit.normal, high));
    corners[1] = Add2(fit.p0, Scale2(fit.normal, low));
    corners[2] = Add2(fit.p1, Scale2(fit.normal, low));
  }
  // Each edge is the unit direction that arrives at the corner of the same index, so corner and
  // edge together describe one side's line.
  quad->edges[0] = Unit2(Sub2(corners[0], corners[3]));
  quad->edges[1] = Unit2(Sub2(corners[1], corners[0]));
  quad->edges[2] = Unit2(Sub2(corners[2], corners[1]));
  quad->edges[3] = Unit2(Sub2(corners[3], corners[2]));
}

// Derives everything a record needs for one camera: light view, depth range, quad and final
// matrix. The slice, light direction, margins and blend must already be set.
void FitShadowMap(TREShadowMapRecord* record, const TRECamera& camera) {
  const TEVector3& light = record->lightDirection;
  const TEVector3& view = camera.GetDirection();
  const TEVector3 eye = Sub(Add(camera.GetPosition(), Scale(view, 20.0f)), Scale(light, 80.0f));
  const bool alongZ = light.x == 0.0f && light.y == 0.0f && light.z == 1.0f;
  const TEVector3 auxiliary = alongZ ? TEVector3{0.0f, 1.0f, 0.0f} : TEVector3{0.0f, 0.0f, 1.0f};
  TEVector3 up;
  CrossProduct3(light, auxiliary, &up);
  TEMatrix4x4 lightView;
  SetLookAtLH(Add(eye, light), &lightView, eye, up);

  TREShadowPoints points;
  SliceFrustumPoints(camera, record->sliceNear, record->sliceFar, record->extensionFactor, &points);
  const float lengthSquared = Dot(light, light);
  float dmin = kInfinity, dmax = -kInfinity;
  for (int32_t i = 0; i < points.count; ++i) {
    // Distance from the eye along the light, in units of the light vector's length, so it holds
    // for a direction that isn't normalised. A zero light puts every point at 0 instead of
    // dividing by zero.
    const float d = lengthSquared != 0.0f ? Dot(Sub(points.points[i], eye), light) / lengthSquared : 0.0f;
    dmin = std::fmin(dmin, d);
    dmax = std::fmax(dmax, d);
  }
  record->depthStart = dmin - record->marginBefore;
  record->depthEnd = dmax + record->marginAfter;

  TEMatrix4x4 ortho;
  MatrixIdentity(&ortho);
  // The x and y scale must match that of the depth matrix below: the quad is fitted through
  // depthLight, but ClassifySphere tests against it with orthographicLight.
  ortho.m[0][0] = 0.02f;
  ortho.m[1][1] = 0.02f;
  ortho.m[2][2] = -1.0f;
  Multiply(lightView, ortho, &record->orthographicLight.Get());
  TEMatrix4x4 depth;
  MatrixIdentity(&depth);
  // The depth range onto 0 (its start) to 1 (its end): the casters' depths
  // lie within what the map keeps.
  const float range = record->depthStart - record->depthEnd;
  depth.m[0][0] = 0.02f;
  depth.m[1][1] = 0.02f;
  depth.m[2][2] = -1.0f / range;
  // With a start of 50 and an end of 150, range is -100, the scale 0.01 and this offset -0.5, so
  // 50 maps to 0 and 150 to 1.
  depth.m[3][2] = record->depthStart / range;
  Multiply(lightView, depth, &record->depthLight.Get());

  FitShadowQuad(camera, points, light, record->blendFactor, record->depthLight.Get(), &record->quad);
  TEMatrix4x4 mapping;
  // The mapping stretches the trapezoid over the whole -1 to 1 square, so the target's texels go
  // to the slice and not to the area around it.
  if (Matrix3x3To4x4Projective(record->quad.corners, {-1.0f, -1.0f}, {1.0f, 1.0f}, &mapping) >= 0)
    Multiply(record->depthLight.Get(), mapping, &record->shadowLight.Get());
  else
    record->shadowLight.Get() = record->depthLight.Get();  // a slice of no extent: the plain projection
}

// Draws one bucket of the renderer's list into the record's target as seen from the light.
HRESULT RenderShadowPass(TREShadowMapRecord* record, TRERenderer* renderer, int32_t bucket) {
  TREDevice* target = record->device.As<TREDevice>();
  TRERenderTarget* map = record->target.As<TRERenderTarget>();
  TREDevice* d = renderer ? renderer->GetDevice() : nullptr;
  // A map that is switched off or has no device is no error, so the caller carries on to the next
  // one.
  if (map == nullptr || target == nullptr || d == nullptr) return 0;

  TRERenderStateRecord states;
  InitRenderStateRecord(&states);
  states.alphaTestEnable = 0;
  states.blendMode = kBlendOff;
  states.fogMode = kFogOff;
  VT_CHECKED(d->ApplyStateBlock(states));
  TREBindingRecord binding;
  binding.clearFlags = TREDevice::kClearAll;
  // White and the farthest depth stand for no caster wherever nothing is drawn.
  binding.clearColor = 0xFFFFFF;
  binding.clearDepth = 1.0f;
  binding.clearStencil = 0;
  VT_CHECKED(target->BeginRenderTarget(map, binding));
  // Saves the transforms that the pops below restore. The pushes go to the record's device and the
  // pops to the renderer's, so both have to be the same device for the stacks to balance.
  target->viewStack.Add(target->view.Get());
  target->projectionStack.Add(target->projection.Get());
  // shadowLight already goes from world to the target's clip space, so it takes the view slot
  // whole and the projection stays identity.
  VT_CHECKED(d->SetViewTransform(record->shadowLight.Get()));
  VT_CHECKED(d->SetProjectionTransform(IdentityMatrix()));
  VT_CHECKED(d->SetTexture(0, nullptr));
  VT_CHECKED(d->SetTexture(1, nullptr));
  VT_CHECKED(d->SetTextureLodBias(0, 0.0f));
  VT_CHECKED(d->SetTexture(7, renderer->GetSystemTexture(kDitherMap)));
  VT_CHECKED(DrawRenderListBucket(bucket, bucket, &renderer->GetRenderList(), renderer, d));
  VT_CHECKED(d->SetTextureLodBias(0, 0.0f));
  VT_CHECKED(d->PopProjectionTransform());
  VT_CHECKED(d->PopViewTransform());
#undef VT_STEP
  d->ResolveCurrentTargetIfAny();
  // The state block switched fog off, so the renderer's own mode is put back for the drawing that
  // follows.
  const HRESULT fog = d->SetFogMode(renderer->settings.fogMode);
  return fog < 0 ? fog : 0;
}

// ---- Both maps -----------------------------------------------------------------------

TREShadowMaps::TREShadowMaps() {
  constants[18] = {0.6f, 0.4f, 0.02f, 0.0025f};
  constants[19] = {4.2f, 0.008f, 0.0f, 0.0f};
}

TREShadowMaps::~TREShadowMaps() { ReleaseTargets(); }

void TREShadowMaps::ReleaseTargets() {
  ReleaseShadowTarget(&nearMap);
  ReleaseShadowTarget(&farMap);
}

// Makes a target for each map whose enable bit is set, 1 for near and 2 for far, and releases the
// other. A null device changes nothing.
void TREShadowMaps::SetShadowDevice(TREDevice* newDevice) {
  if (newDevice == nullptr) return;
  device = newDevice;
  if (settings.enableBits & 1)
    CreateShadowTarget(newDevice, &nearMap, settings.nearWidth, settings.nearHeight, settings.targetMode);
  else
    ReleaseShadowTarget(&nearMap);
  if (settings.enableBits & 2)
    CreateShadowTarget(newDevice, &farMap, settings.farWidth, settings.farHeight, settings.targetMode);
  else
    ReleaseShadowTarget(&farMap);
}

// Unchanged bits return before any target is touched. Without a device the bits are only stored,
// and SetShadowDevice acts on them later.
void TREShadowMaps::SetShadowsEnabled(uint32_t bits) {
  if (bits == settings.enableBits) return;
  settings.enableBits = bits;
  if (GetDevice() != nullptr) SetShadowDevice(GetDevice());
}

void TREShadowMaps::SetShadowSettings(const TREShadowSettings& record, TRERenderer* owner) {
  // The new sizes and mode are in place before targets are made for new
  // enable bits.
  const uint32_t bits = settings.enableBits;
  settings = record;
  // Puts the old bits back for a moment, because SetShadowsEnabled compares against them and would
  // otherwise see no change.
  settings.enableBits = bits;
  SetShadowsEnabled(record.enableBits);
  renderer = owner;
  DeriveShadowParameters();
  nearMap.marginAfter = nearMap.marginBefore = 15.0f;
  farMap.marginAfter = farMap.marginBefore = 15.0f;
}

// Copies the settings into both records. The factor stretches or shrinks the slices, but the start
// of the near one stays put: in mode 0 a near slice from 1 to 20 becomes 1 to 30.
void TREShadowMaps::DeriveShadowParameters() {
  const float factor = settings.sliceMode == 0 ? 1.5f : settings.sliceMode == 1 ? 0.8f : 1.0f;
  const TEVector3 light = {settings.lightDirection[0], settings.lightDirection[1], settings.lightDirection[2]};
  nearMap.sliceNear = settings.nearSliceNear;
  nearMap.sliceFar = factor * settings.nearSliceFar;
  nearMap.blendFactor = settings.nearBlend;
  nearMap.extensionFactor = settings.nearExtension;
  // Both records get the same light, which lets ClassifySphere use one matrix for the two quads.
  nearMap.lightDirection = light;
  farMap.sliceNear = factor * settings.farSliceNear;
  farMap.sliceFar = factor * settings.farSliceFar;
  farMap.blendFactor = settings.farBlend;
  farMap.extensionFactor = settings.farExtension;
  farMap.lightDirection = light;
}

void TREShadowMaps::FitShadowMaps(const TRECamera& camera) {
  FitShadowMap(&nearMap, camera);
  FitShadowMap(&farMap, camera);
}

HRESULT TREShadowMaps::PrepareShadowMaps(const TRECamera& camera) {
  if (settings.enableBits == 0 || settings.strength == 0.0f) return 0;
  FitShadowMaps(camera);
  // Resets each range to an empty one for ClassifySphere to widen. This has to follow the fit,
  // which writes the same fields and has already built its matrices from them. A sphere at depth
  // 40 with radius 5 then gives 35 to 45.
  for (TREShadowMapRecord* record : {&nearMap, &farMap}) {
    record->depthStart = 1000.0f;
    record->depthEnd = -1000.0f;
  }
  // Buckets 6 and 7 hold the casters of the near and far map. The far pass runs only if the near
  // one returned 0.
  const HRESULT result = RenderShadowPass(&nearMap, renderer, 6);
  return result == 0 ? RenderShadowPass(&farMap, renderer, 7) : result;
}

// Fills registers 0 to 17; 18 and 19 keep the constructor's values. Matrices are stored by column,
// so a shader gets each result component from one dot product with a register.
void TREShadowMaps::ComputeShadowMatrices(const TRECamera& camera) {
  const float* l = settings.lightDirection;
  constants[0] = {-l[0], -l[1], -l[2], 0.0f};
  const struct {
    TREShadowMapRecord* record;
    int32_t width, height, first;
    uint32_t bit;
  } maps[] = {{&nearMap, settings.nearWidth, settings.nearHeight, 1, 1},
              {&farMap, settings.farWidth, settings.farHeight, 5, 2}};
  for (const auto& map : maps) {
    // The registers of a disabled map keep what they held before.
    if (!(settings.enableBits & map.bit)) continue;
    TEMatrix4x4 bias;
    MatrixIdentity(&bias);
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    // Moves -1..1 to 0..1, with y flipped because texture rows run downwards, plus half a texel so
    // samples hit texel centres. For a width of 512 the offset is 0.5 + 0.5 / 512, about 0.501.
    bias.m[3][0] = (map.width != 0 ? 0.5f / static_cast<float>(map.width) : 0.0f) + 0.5f;
    bias.m[3][1] = (map.height != 0 ? 0.5f / static_cast<float>(map.height) : 0.0f) + 0.5f;
    TEMatrix4x4 texture;
    Multiply(map.record->shadowLight.Get(), bias, &texture);
    for (int32_t r = 0; r < 4; ++r)
      constants[map.first + r] = {texture.m[0][r], texture.m[1][r], texture.m[2][r], texture.m[3][r]};
  }
  TEMatrix4x4 inverse;
  if (MatrixInverse(camera.GetViewProjectionMatrix(), &inverse) < 0) MatrixIdentity(&inverse);
  for (int32_t r = 0; r < 4; ++r) constants[9 + r] = {inverse.m[0][r], inverse.m[1][r], inverse.m[2][r], inverse.m[3][r]};
  const auto inverseOf = [](int32_t v) { return v != 0 ? 1.0f / static_cast<float>(v) : 0.0f; };
  constants[13] = {inverseOf(settings.nearHeight), inverseOf(settings.farHeight), settings.postProcess[1],
                   settings.postProcess[0]};
  const TEMatrix4x4& view = camera.GetViewMatrix();
  for (int32_t r = 0; r < 3; ++r) constants[14 + r] = {view.m[0][r], view.m[1][r], view.m[2][r], view.m[3][r]};
  const uint32_t colour = settings.colour;
  const float s = settings.strength;
  // Strength times the complement of each colour byte, lowest byte first: at strength 0.5 a byte
  // of 0 gives 0.5 and one of 255 gives 0.
  constants[17] = {s * (1.0f - static_cast<float>(colour & 0xFF) / 255.0f),
                   s * (1.0f - static_cast<float>((colour >> 8) & 0xFF) / 255.0f),
                   s * (1.0f - static_cast<float>((colour >> 16) & 0xFF) / 255.0f), 1.0f};
  lightVector = constants[0];
  TEVector4 far;
  // Depth after projection of the point farSliceFar ahead on the view axis, or 0 if its w is zero.
  TransformVector4(camera.GetProjectionMatrix(), {0.0f, 0.0f, -settings.farSliceFar, 1.0f}, &far);
  farShadowDepth = far.w != 0.0f ? far.z / far.w : 0.0f;
}

HRESULT TREShadowMaps::UploadShadowConstants() {
  TREDevice* d = GetDevice();
  if (settings.enableBits == 0 || d == nullptr) return 0;
  return d->SetPixelShaderConstants(0, constants, kConstantCount);
}

// Sends the vector that ComputeShadowMatrices stored last, whatever the enable bits are.
HRESULT TREShadowMaps::UploadShadowLightVector() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return 0;
  return d->SetPixelShaderConstants(kLightVectorRegister, &lightVector, 1);
}

TRERenderTarget* TREShadowMaps::GetShadowTarget(const TREShadowMapRecord& record) const {
  return record.target.As<TRERenderTarget>();
}

// Returns the maps a sphere touches, bit 1 for near and bit 2 for far as in enableBits, and widens
// the depth range of those maps.
uint32_t TREShadowMaps::ClassifySphere(const TEVector3& centre, float radius) {
  const TEMatrix4x4& m = farMap.orthographicLight.Get();
  const float x = centre.x * m.m[0][0] + centre.y * m.m[1][0] + centre.z * m.m[2][0] + m.m[3][0];
  const float y = centre.x * m.m[0][1] + centre.y * m.m[1][1] + centre.z * m.m[2][1] + m.m[3][1];
  const float depth = centre.x * m.m[0][2] + centre.y * m.m[1][2] + centre.z * m.m[2][2] + m.m[3][2];
  uint32_t bits = 0;
  TREShadowMapRecord* records[2] = {&nearMap, &farMap};
  for (uint32_t i = 0; i < 2; ++i) {
    const TREShadowQuad& quad = records[i]->quad;
    bool inside = true;
    for (int32_t e = 0; e < 4 && inside; ++e) {
      const TEVector2& c = quad.corners[e];
      const TEVector2& d = quad.edges[e];
      // The cross product is the signed distance outside this side's line, negative within. The
      // radius is scaled by 0.02 like the plane itself, so a sphere of radius 10 may lie up to 0.2
      // outside.
      inside = (x - c.x) * d.y - (y - c.y) * d.x < 0.02f * radius;
    }
    if (!inside) continue;
    bits |= 1u << i;
    // Larger spheres still get their bit but leave the range alone, since a single one would
    // stretch it far beyond the other casters.
    if (radius < 100.0f) {
      records[i]->depthStart = std::fmin(records[i]->depthStart, depth - radius);
      records[i]->depthEnd = std::fmax(records[i]->depthEnd, depth + radius);
    }
  }
  return bits;
}
