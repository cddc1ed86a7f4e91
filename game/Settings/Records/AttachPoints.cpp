/*
 * Places points and facings relative to an attach point, and cuts a swing's arc into oriented
 * boxes. TSwing::Setup must run first: it derives the segment count, step and box width that
 * SegmentAt and GetSegmentBox only read. A caller can then turn a sweep fraction into an index and
 * the index into a box, placed from the swing's origin and direction at the time of the call.
 */
#include "game/Settings/Records/AttachPoints.h"

#include <cmath>

TEVector3 GetPointAlongAttachDirection(const TAttachPoint& point, float distance) {
  return {point.position.x + point.direction.x * distance, point.position.y + point.direction.y * distance,
          point.position.z + point.direction.z * distance};
}

void GetAttachYawRotation(const TAttachPoint& point, TEQuaternion* out) {
  if (!out) return;
  TEVector3 forward = {point.direction.x, 0.0f, point.direction.z};
  const float length = FloatSqrt(forward.x * forward.x + forward.z * forward.z);
  // A direction straight up or down is zero once flattened; the test keeps it from being divided
  // by a zero length.
  if (length > 0.0f) forward = {forward.x / length, 0.0f, forward.z / length};
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  const TEVector3 side = {forward.z, 0.0f, -forward.x};  // up × forward
  QuaternionFromAxes(forward, up, out, side);
}

void TSwing::Setup(float tiltAngle, float start, float end, float outer, float inner, float low, float high) {
  tilt = tiltAngle;
  startAngle = start;
  endAngle = end;
  outerRadius = outer;
  innerRadius = inner;
  bottom = low;
  top = high;
  // Archive values arrive as stored: an arc beyond a full turn is swept as
  // one turn (63 segments) and one that is not finite as a single segment,
  // so that no value asks for billions of boxes.
  constexpr float kFullTurn = 6.2831855f;
  float span = end - start;
  // NaN differs from itself, and infinity minus infinity is NaN, so both end up as a zero span.
  if (!(span == span) || span - span != 0.0f) span = 0.0f;
  if (span > kFullTurn) span = kFullTurn;
  if (span < -kFullTurn) span = -kFullTurn;
  segmentCount = static_cast<int32_t>(FloatAbs(span) * 10.0f + 1.0f);
  // The first and last segments sit on the two ends of the arc, hence the minus one: a quarter
  // turn gives 16 segments, 1.5708 / 15 = 0.1047 apart.
  stepAngle = segmentCount < 2 ? span : span / static_cast<float>(segmentCount - 1);
  halfWidth = FloatSin(stepAngle) * outer * 0.5f;
  originOffset = FloatSqrt(2.0f * halfWidth * halfWidth);
}

int32_t TSwing::SegmentAt(float fraction) const {
  if (segmentCount <= 0) return -1;
  const float at = FloatFloor(static_cast<float>(segmentCount) * fraction);
  // The negated test also sends a NaN fraction to 0. With 16 segments, 0.5 gives 8, and 1.0 gives
  // 16, which is held to 15.
  if (!(at >= 0.0f)) return 0;
  return at >= static_cast<float>(segmentCount - 1) ? segmentCount - 1 : static_cast<int32_t>(at);
}

void TSwing::GetSegmentBox(int32_t index, TREOrientedBox* out) const {
  if (!out) return;
  TEMatrix4x4 rotation;
  MatrixRotationY(&rotation, ArcTan2(-direction.y, direction.x));
  if (tilt != 0.0f) {
    TEMatrix4x4 tilted;
    MatrixRotationX(&tilted, tilt);
    TEMatrix4x4 turned;
    MatrixMultiply(tilted, rotation, &turned);
    rotation = turned;
  }
  out->extents[0] = (outerRadius - innerRadius) * 0.5f;
  out->extents[1] = (top - bottom) * 0.5f;
  out->extents[2] = halfWidth;
  const TEVector3 base = {origin.x + direction.x * originOffset, origin.y + (top + bottom) * 0.5f,
                          origin.z + direction.y * originOffset};
  // The index is used as it comes, without a range check.
  const float a = -(static_cast<float>(index) * stepAngle + startAngle);
  const float r = (outerRadius + innerRadius) * 0.5f - halfWidth;
  const float c = FloatCos(a);
  const float s = FloatSin(a);
  TransformVector3(rotation, {c, 0.0f, s}, &out->axes[0]);
  TransformVector3(rotation, {s, 0.0f, -c}, &out->axes[2]);
  CrossProduct3(out->axes[2], out->axes[0], &out->axes[1]);  // x × z
  TEVector3 offset;
  TransformVector3(rotation, {r * c, 0.0f, r * s}, &offset);
  out->centre = {base.x + offset.x, base.y + offset.y, base.z + offset.z};
}

void RegisterAttachPointClasses() {
  RegisterObjectClass<TBoneSelection>();
  RegisterObjectClass<TSwing>();
}
