// Attach points of a model: nodes whose names mark them as places where
// other entities attach ("Hookup_<type>", the two hand item nodes). A point
// keeps its node, type and placement (position, direction, rotation); it is
// placed from a pose of the model, in model space or under a world matrix.
//
// Models carry so far only the node records attach points read (name and
// model-space matrix); poses are the nodes' matrices under a root matrix.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TREModelResource;

// A position and rotation: 7 floats.
struct TREPositionRotation {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

// One matrix per model node under a root matrix, with the scale the points
// placed from it take.
struct TREAttachPose {
  TEMatrix4x4 root;
  std::vector<TEMatrix4x4> nodes;
  float scale = 1.0f;
};

class TAttachPoint : public TEObject {
  TE_CLASS_INFO(TAttachPoint, TEObject, 0x46105a)

 public:
  TAttachPoint() = default;
  // 30 position, 31 direction, 32 node index (-1), 33 type (0), 34
  // rotation, 35 name.
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  int32_t nodeIndex = -1;
  int32_t type = 0;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 0.0f};  // the rotated z axis
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

class TAttachPointList : public TEObjectList {
  TE_CLASS_INFO(TAttachPointList, TEObjectList, 0x46105b)

 public:
  TAttachPoint* GetPoint(int32_t index) const { return static_cast<TAttachPoint*>(GetItem(index)); }
};

// Types the parent tracker gives out: 0-13 from the node name, 7 and 8 the
// hand item nodes, 255 a disabled point; 254 and -2 ask for any type.
constexpr int32_t kAttachPointDisabled = 255;
inline bool IsAnyAttachPointType(int32_t type) { return type == 254 || type == -2; }

// Whether the node name marks an attach point, with its type: "L_hand_item"
// 7 and "R_hand_item" 8 (any case); "Hookup" followed by the number (a
// leading "_" skipped, up to the next "_", 0 when empty); a number outside
// 0-13 is logged and gives 255.
bool ParseAttachPointType(const char* nodeName, int32_t* type);
// Empties the list; with a model, one point per attach point node in node
// order.
void BuildAttachPointsFromModel(TAttachPointList* list, const TREModelResource* model);
// The model's node matrices under the root matrix, scale 1. False without a
// model.
bool BuildAttachPose(const TEMatrix4x4& root, const TREModelResource* model, TREAttachPose* pose);
// Places the point from its node's matrix in the pose (scaled, then under
// the root); nothing for node -1 or a node outside the pose.
void UpdateAttachPoint(const TREAttachPose& pose, TAttachPoint* point);
void UpdateAttachPoints(const TREAttachPose& pose, TAttachPointList* list);
// The pose of the model under the matrix (identity when none) with the
// scale, then every point, or the one point at `index`.
void UpdateAttachPointsFromModel(const TREModelResource* model, TAttachPointList* list, const TEMatrix4x4* world,
                                 float scale);
void UpdateAttachPointFromModel(const TREModelResource* model, TAttachPointList* list, int32_t index,
                                const TEMatrix4x4* world);
// False without a model or when a point's node lies outside the model's.
bool AttachPointsMatchModel(const TREModelResource* model, const TAttachPointList* list);
void GetAttachPointPose(const TAttachPoint& point, TREPositionRotation* out);
