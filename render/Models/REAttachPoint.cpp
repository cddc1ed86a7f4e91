/*
 * Finds the frames of a model that serve as attach points and places them from a pose.
 * BuildAttachPointsFromModel lets ParseAttachPointType decide by frame name and stores the frame's
 * matrix index in each point; the update functions later look that index up in a pose to fill
 * position, rotation and direction. A newly built point therefore holds only default placement
 * until an update has run. The two FromModel functions build a temporary pose on the stack first,
 * then go through the same UpdateAttachPoint.
 */
#include "render/Models/REAttachPoint.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Models/REModelResource.h"

void TAttachPoint::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Position, direction and rotation are written even when they hold their
  // defaults; an absent field still reads as the default.
  const bool reading = (stream->GetMode() & kStorageModeRead) != 0;
  if (reading) {
    stream->SerializeVector3(position, 30);
    stream->SerializeVector3(direction, 31);
  } else {
    // The raw writes must keep the layout that the typed reads above expect under the same ids:
    // three packed floats here, four for the rotation.
    stream->SerializeBytes(&position, 12, 30, "3f");
    stream->SerializeBytes(&direction, 12, 31, "3f");
  }
  stream->SerializeIntDefault(nodeIndex, -1, 32);
  stream->SerializeIntDefault(type, 0, 33);
  if (reading)
    stream->SerializeQuat(rotation, 34);
  else
    stream->SerializeBytes(&rotation, 16, 34, "4f");
  stream->SerializeString(name, 35);
}

// Returns true when the name marks an attach point, even with a number out of range; on false the
// type is left unwritten. "Hookup_5_left" gives 5, "Hookup12" gives 12, "Hookup__3" gives 0
// because the cut leaves nothing, and "Hookup3b" is refused.
bool ParseAttachPointType(const char* nodeName, int32_t* type) {
  if (!nodeName || !type) return false;
  if (strcasecmp(nodeName, "L_hand_item") == 0) {
    *type = 7;
    return true;
  }
  if (strcasecmp(nodeName, "R_hand_item") == 0) {
    *type = 8;
    return true;
  }
  // Unlike the hand item names, this match is case-sensitive and may start anywhere in the name.
  const char* hookup = std::strstr(nodeName, "Hookup");
  if (!hookup) return false;
  const char* digits = hookup + 6;
  if (*digits == '_') ++digits;
  const char* cut = std::strchr(digits, '_');
  TEString text;
  text.AssignN(digits, cut ? static_cast<int32_t>(cut - digits) : static_cast<int32_t>(std::strlen(digits)));
  if (text.IsEmpty()) text = "0";
  // A decimal integer making up the whole text (leading white space and a
  // sign allowed); beyond 32 bits it is out of range, never wrapped.
  const char* start = text.CStr();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise be taken for this number's.
  errno = 0;
  const long long value = std::strtoll(start, &end, 10);
  if (end == start || *end != '\0') return false;
  if (errno == ERANGE || value < 0 || value > 13) {
    TEString message;
    // After an overflow the value is only the clamped limit, so the message shows the text
    // instead.
    if (errno == ERANGE)
      message.Format("Bone '%s' has invalid attach point type: %s! Defaulting to -1 (= aptDisabled).", nodeName,
                     start);
    else
      message.Format("Bone '%s' has invalid attach point type: %lld! Defaulting to -1 (= aptDisabled).", nodeName,
                     value);
    DebugWrite(4, message.CStr());
    *type = kAttachPointDisabled;
    return true;
  }
  *type = static_cast<int32_t>(value);
  return true;
}

void CopyAttachPoint(const TAttachPoint& source, TAttachPoint* destination) {
  if (!destination) return;
  destination->position = source.position;
  destination->direction = source.direction;
  destination->rotation = source.rotation;
  destination->nodeIndex = source.nodeIndex;
  destination->type = source.type;
}

void BuildAttachPointsFromModel(TAttachPointList* list, const TREModelResource* model) {
  if (!list) return;
  // Emptied before the model is checked, so a null model leaves an empty list rather than stale
  // points.
  list->SetCapacity(0);
  if (!model) return;
  const TREModelFrameSet& frames = model->frameSet;
  for (int32_t i = 0; i < frames.GetCount(); ++i) {
    const TREModelFrame& frame = frames.GetFrame(i);
    int32_t type = 0;
    if (!ParseAttachPointType(frame.name, &type)) continue;
    auto* point = new TAttachPoint;
    point->name = frame.name;
    point->nodeIndex = frame.matrixIndex;
    point->type = type;
    list->Add(point);
    // Drops the reference held since new, leaving the point's lifetime to the list.
    point->Release();
  }
}

void UpdateAttachPoint(const TREModelPose& pose, TAttachPoint* point) {
  if (!point || !pose.matrices || point->nodeIndex < 0 || point->nodeIndex >= pose.matrixCount) return;
  // A copy, because the scaling below must not reach the pose's matrices, which other points may
  // share.
  TEMatrix4x4 m = pose.matrices[point->nodeIndex];
  // The scale applies to the placement (the offset from the root), not to the
  // rotation: the axes stay unit length, so the rotation read back is a unit
  // quaternion.
  for (int c = 0; c < 3; ++c) m.m[3][c] *= pose.scale;
  TEMatrix4x4 placed;
  // Row vectors: the node's matrix applies first, then the root. With scale 2, a node offset of
  // (1, 0, 0) and a root that only moves by (10, 0, 0), the point lands at (12, 0, 0).
  MatrixMultiply(m, pose.root ? *pose.root : IdentityMatrix(), &placed);
  point->position = {placed.m[3][0], placed.m[3][1], placed.m[3][2]};
  QuaternionFromMatrix(&point->rotation, placed);
  const TEQuaternion& q = point->rotation;
  // The z axis turned by the unit quaternion, without building a matrix: the identity gives (0, 0,
  // 1), a quarter turn about y gives (1, 0, 0).
  point->direction = {2.0f * q.x * q.z + 2.0f * q.y * q.w, 2.0f * q.y * q.z - 2.0f * q.x * q.w,
                      1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y};
}

void UpdateAttachPoints(const TREModelPose& pose, TAttachPointList* list) {
  if (!list) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) UpdateAttachPoint(pose, list->GetPoint(i));
}

namespace {

// The model's matrices into the list and a pose under the world matrix.
bool BuildAttachPose(const TREModelResource* model, TREAnimationMixer* mixer, const TEMatrix4x4* world,
                     TEMatrixList4x4* list, TREModelPose* pose) {
  if (!model) return false;
  const TEMatrix4x4* root = world ? world : &IdentityMatrix();
  pose->scale = 1.0f;
  if (mixer)
    BuildAnimatedPoseRecord(root, mixer, pose, model, list);
  else
    BuildPose(root, model, list, pose);
  return true;
}

}  // namespace

void UpdateAttachPointsFromModel(const TREModelResource* model, TREAnimationMixer* mixer, TAttachPointList* list,
                                 const TEMatrix4x4* world, float scale) {
  TEMatrixList4x4 matrices;
  TREModelPose pose;
  if (!BuildAttachPose(model, mixer, world, &matrices, &pose)) return;
  // Multiplied rather than assigned, so that a scale set while the pose was built still counts.
  pose.scale *= scale;
  UpdateAttachPoints(pose, list);
}

void UpdateAttachPointFromModel(const TREModelResource* model, TREAnimationMixer* mixer, TAttachPointList* list,
                                int32_t index, const TEMatrix4x4* world) {
  TEMatrixList4x4 matrices;
  TREModelPose pose;
  if (!list || !BuildAttachPose(model, mixer, world, &matrices, &pose)) return;
  if (index >= 0 && index < list->GetCount()) UpdateAttachPoint(pose, list->GetPoint(index));
}

bool ValidateAttachPoints(const TREModelResource* model, const TAttachPointList* list) {
  if (!model) return false;
  const int32_t count = model->frameSet.GetMatrixCount();
  for (int32_t i = 0; list && i < list->GetCount(); ++i) {
    const TAttachPoint* point = list->GetPoint(i);
    // Valid indices run from 0 to count - 1. Null items are skipped, and a null list passes.
    if (point && (point->nodeIndex < 0 || point->nodeIndex >= count)) return false;
  }
  return true;
}

void GetAttachPointPose(const TAttachPoint& point, TREPositionRotation* out) {
  if (!out) return;
  out->position = point.position;
  out->rotation = point.rotation;
}
