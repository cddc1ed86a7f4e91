// Attach points of a model: frames whose names mark them as places where
// other entities attach ("Hookup<type>", the two hand item frames). A point
// keeps the frame's matrix index, its type and its placement (position,
// direction, rotation); it is placed from a pose of the model, in model space
// or under a world matrix.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "render/Models/REPose.h"

class TREAnimationMixer;
class TREModelResource;
struct TREModelPose;

class TAttachPoint : public TEObject {
  TE_CLASS_INFO(TAttachPoint, TEObject, 0x46105a)

 public:
  TAttachPoint() = default;
  // 30 position, 31 direction (both always written), 32 node index (-1), 33
  // type (0), 34 rotation (always written), 35 name.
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
// 7 and "R_hand_item" 8 (any case); "Hookup" followed by a decimal number (a
// leading "_" skipped, cut at the next "_", 0 when empty) that must make up
// the whole rest; a number outside 0-13 is logged and gives 255.
bool ParseAttachPointType(const char* nodeName, int32_t* type);
// Position, direction, rotation, node index and type; the destination keeps
// its name.
void CopyAttachPoint(const TAttachPoint& source, TAttachPoint* destination);
// Empties the list; with a model, one point per attach point frame in frame
// order, following the frame's matrix index.
void BuildAttachPointsFromModel(TAttachPointList* list, const TREModelResource* model);
// Places the point from its node's matrix in the pose (scaled, then under
// the root); nothing for node -1 or a node outside the pose's matrices.
void UpdateAttachPoint(const TREModelPose& pose, TAttachPoint* point);
void UpdateAttachPoints(const TREModelPose& pose, TAttachPointList* list);
// The model's matrices (from the mixer when given, else from its frames)
// under the world matrix (identity when none) with the scale, then every
// point, or the one point at `index` with scale 1.
void UpdateAttachPointsFromModel(const TREModelResource* model, TREAnimationMixer* mixer, TAttachPointList* list,
                                 const TEMatrix4x4* world, float scale);
void UpdateAttachPointFromModel(const TREModelResource* model, TREAnimationMixer* mixer, TAttachPointList* list,
                                int32_t index, const TEMatrix4x4* world);
// False without a model or when a point's node lies outside the model's
// matrices (node -1 included).
bool ValidateAttachPoints(const TREModelResource* model, const TAttachPointList* list);
void GetAttachPointPose(const TAttachPoint& point, TREPositionRotation* out);
