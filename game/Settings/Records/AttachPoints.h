// The game's geometric records around attach points: the placement along and
// around a point's direction, the bone selection the editor offers from a
// model's bones, and the swing volume a strike or touch sweeps, cut into thin
// oriented boxes. The attach points themselves are the render layer's
// (render/Models/REAttachPoint.h), where the entity model reaches them.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "kz/World/KZHookUp.h"
#include "render/Device/REBoxTests.h"
#include "render/Models/REAttachPoint.h"

// position + direction × distance.
TEVector3 GetPointAlongAttachDirection(const TAttachPoint& point, float distance);
// The rotation whose forward axis is the point's direction laid flat (zero
// when it has none), up +y.
void GetAttachYawRotation(const TAttachPoint& point, TEQuaternion* out);

// The game's bone selection: the engine's, under the game's class id and
// operation names.
class TBoneSelection : public TKZBoneSelection {
  TE_CLASS_INFO_WITH_BASE_ID(TBoneSelection, TKZBoneSelection, 0x460078, TEObject::kClassId)

 public:
  void SetModel(TREModelResource* model) { SetBoneModel(model); }
  // An empty entry, then every named frame of the model; nothing without one.
  void ListBones(TEStrings* list) { FillBoneChoices(list); }
};

// The arc of a blow: ten segments a radian plus one, each a box between the
// inner and outer radius, bottom and top, turned to the owner's direction
// and tilt.
class TSwing : public TEObject {
  TE_CLASS_INFO(TSwing, TEObject, 0x460035)

 public:
  // Angles in radians, lengths in metres relative to the origin.
  void Setup(float tilt, float start, float end, float outer, float inner, float bottom, float top);
  // The segment a fraction of the sweep reaches, -1 without segments.
  int32_t SegmentAt(float fraction) const;
  void GetSegmentBox(int32_t index, TREOrientedBox* out) const;

  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector2 direction = {0.0f, 0.0f};  // horizontal: x, z
  float tilt = 0.0f;
  float startAngle = 0.0f;
  float endAngle = 0.0f;
  float outerRadius = 0.0f;
  float innerRadius = 0.0f;
  float bottom = 0.0f;
  float top = 0.0f;
  int32_t segmentCount = 0;
  float stepAngle = 0.0f;
  float halfWidth = 0.0f;
  float originOffset = 0.0f;
};

void RegisterAttachPointClasses();
