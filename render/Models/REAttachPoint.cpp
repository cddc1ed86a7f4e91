#include "render/Models/REAttachPoint.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Models/REModelResource.h"

void TAttachPoint::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeVector3(position, 30);
  stream->SerializeVector3(direction, 31);
  stream->SerializeIntDefault(nodeIndex, -1, 32);
  stream->SerializeIntDefault(type, 0, 33);
  stream->SerializeQuat(rotation, 34);
  stream->SerializeString(name, 35);
}

bool ParseAttachPointType(const char* nodeName, int32_t* type) {
  if (!nodeName) return false;
  if (strcasecmp(nodeName, "L_hand_item") == 0) {
    *type = 7;
    return true;
  }
  if (strcasecmp(nodeName, "R_hand_item") == 0) {
    *type = 8;
    return true;
  }
  const char* hookup = std::strstr(nodeName, "Hookup");
  if (!hookup) return false;
  const char* digits = hookup + 6;
  if (*digits == '_') ++digits;
  const char* end = std::strchr(digits, '_');
  const size_t length = end ? static_cast<size_t>(end - digits) : std::strlen(digits);
  char number[16] = {};
  std::memcpy(number, digits, length < sizeof number - 1 ? length : sizeof number - 1);
  const long value = number[0] ? std::strtol(number, nullptr, 10) : 0;
  if (value < 0 || value > 13) {
    TEString message;
    message.Format("Bone '%s' has invalid attach point type: %ld! Defaulting to -1 (= aptDisabled).", nodeName,
                   value);
    DebugWrite(4, message.CStr());
    *type = kAttachPointDisabled;
    return true;
  }
  *type = static_cast<int32_t>(value);
  return true;
}

void BuildAttachPointsFromModel(TAttachPointList* list, const TREModelResource* model) {
  list->SetCapacity(0);
  if (!model) return;
  for (size_t i = 0; i < model->nodes.size(); ++i) {
    int32_t type = 0;
    if (!ParseAttachPointType(model->nodes[i].name.CStr(), &type)) continue;
    auto* point = new TAttachPoint;
    point->name = model->nodes[i].name;
    point->nodeIndex = static_cast<int32_t>(i);
    point->type = type;
    list->Add(point);
    point->Release();
  }
}

bool BuildAttachPose(const TEMatrix4x4& root, const TREModelResource* model, TREAttachPose* pose) {
  pose->root = root;
  pose->scale = 1.0f;
  pose->nodes.clear();
  if (!model) return false;
  for (const TREModelNode& node : model->nodes) pose->nodes.push_back(node.matrix);
  return true;
}

void UpdateAttachPoint(const TREAttachPose& pose, TAttachPoint* point) {
  if (!point || point->nodeIndex < 0 || point->nodeIndex >= static_cast<int32_t>(pose.nodes.size())) return;
  TEMatrix4x4 m = pose.nodes[static_cast<size_t>(point->nodeIndex)];
  // The scale applies to the placement (the offset from the root), not to the
  // rotation: the axes stay unit length.
  for (int c = 0; c < 3; ++c) m.m[3][c] *= pose.scale;
  TEMatrix4x4 placed;
  MatrixMultiply(m, pose.root, &placed);
  point->position = {placed.m[3][0], placed.m[3][1], placed.m[3][2]};
  QuaternionFromMatrix(&point->rotation, placed);
  const TEQuaternion& q = point->rotation;
  point->direction = {2.0f * q.x * q.z + 2.0f * q.y * q.w, 2.0f * q.y * q.z - 2.0f * q.x * q.w,
                      1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y};
}

void UpdateAttachPoints(const TREAttachPose& pose, TAttachPointList* list) {
  for (int32_t i = 0; i < list->GetCount(); ++i) UpdateAttachPoint(pose, list->GetPoint(i));
}

void UpdateAttachPointsFromModel(const TREModelResource* model, TAttachPointList* list, const TEMatrix4x4* world,
                                 float scale) {
  TREAttachPose pose;
  if (!BuildAttachPose(world ? *world : IdentityMatrix(), model, &pose)) return;
  pose.scale = scale;
  UpdateAttachPoints(pose, list);
}

void UpdateAttachPointFromModel(const TREModelResource* model, TAttachPointList* list, int32_t index,
                                const TEMatrix4x4* world) {
  TREAttachPose pose;
  if (!BuildAttachPose(world ? *world : IdentityMatrix(), model, &pose)) return;
  UpdateAttachPoint(pose, list->GetPoint(index));
}

bool AttachPointsMatchModel(const TREModelResource* model, const TAttachPointList* list) {
  if (!model) return false;
  const int32_t count = static_cast<int32_t>(model->nodes.size());
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    const TAttachPoint* point = list->GetPoint(i);
    if (point && (point->nodeIndex < 0 || point->nodeIndex >= count)) return false;
  }
  return true;
}

void GetAttachPointPose(const TAttachPoint& point, TREPositionRotation* out) {
  out->position = point.position;
  out->rotation = point.rotation;
}
