// The flat-bottom placer: objects that are pushed or carried over the ground
// describe their rectangular flat bottom; a placement samples the ground
// under the rectangle with downward ray casts through the node manager and
// stands the object on the flattest plane through three of the samples.
// Views hand such placements to their images through placement snapshots.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "kz/Grid/KZNodeManager.h"

class TREDebugRenderer;
class TKZWorld;

class TKZFlatBottomPlacerResource : public TEObject {
  TE_CLASS_INFO(TKZFlatBottomPlacerResource, TEObject, 0x40000B7)

 public:
  // 20 forward direction (0, 0, 0), 21 width (1), 22 height (1), 23 maximum
  // height change (2).
  void SerializeFields(TEStorageStream* stream) override;
  // The four properties; a width, height or height change of 0 or less (or
  // not a number) is stored as 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  void SetWidth(float metres);
  void SetHeight(float metres);
  void SetMaxHeightChange(float metres);

  TEVector3 forward = {0.0f, 0.0f, 0.0f};
  float width = 1.0f;
  float height = 1.0f;
  float maxHeightChange = 2.0f;
};

// What the placed object asks for.
struct TKZPlacementRequest {
  TEVector3 position;
  float maxHeightChange;
  float heading;  // radians about y
  TEVector3 forward;
  float width;
  float height;
  float smallestPatch;
  int32_t deepestLevel;
  float lowestGround;  // +infinity: none
};
// Position +infinity, height change 2, heading 0, forward (1, 0, 0), width
// and height 1, smallest patch 1, deepest level 1, no lowest ground.
void InitPlacementRequest(TKZPlacementRequest* request);

// Whom the downward rays ask: the node manager (of a world) and an optional
// node filter (counted).
struct TKZPlacementContext {
  const TKZNodeManager* nodes = nullptr;
  TERef nodeFilter;
};
// Clears the context; with a world its node manager answers the rays.
void InitPlacementContext(TKZPlacementContext* context, TKZWorld* world = nullptr);
void ReleasePlacementContext(TKZPlacementContext* context);

struct TKZGroundSample {
  TEVector3 point = {0.0f, 0.0f, 0.0f};
  uint8_t hit = 0;
};
// Sample (i, j) of the 3 x 3 patches at index 3 i + j.
struct TKZGroundSamples {
  TKZGroundSample samples[9];
};
// n . p + distance = 0 with a unit, upward normal.
struct TKZGroundPlane {
  TEVector3 normal = {0.0f, 1.0f, 0.0f};
  float distance = 0.0f;
};

// 0 with the object's position on the plane and its rotation, -1 when the
// request has no position, no plane is found or the vertical line through
// the position misses it.
int32_t ComputeFlatBottomPlacement(TKZTransform* out, const TKZPlacementContext& context,
                                   const TKZPlacementRequest& request);
// The nine patch samples of the rectangle.
void SampleFlatBottom(const TKZPlacementContext& context, const TKZPlacementRequest& request,
                      TKZGroundSamples* out);
// One patch, subdivided while it is larger than the smallest patch and the
// level is above the deepest; true with the ground point.
bool SampleGroundPatch(const TKZPlacementContext& context, const TKZPlacementRequest& request, int32_t level,
                       const TEVector3& centre, const TEVector3& a, const TEVector3& b, float patchWidth,
                       float patchHeight, TEVector3* out);
// The plane through three hit samples with the greatest normal y (ties: the
// greater normal x, then the earlier triangle); false without one.
bool FindFlattestPlane(const TKZGroundSamples& samples, TKZGroundPlane* out);
// The fit takes 16 or 8 triangles at a time where the processor can, 4
// otherwise, with the same result; tests hold it to at most `lanes` (0: no
// limit).
void LimitFlatBottomFitLanes(int32_t lanes);
// The forward line and the rectangle's edges; the first failing draw's code.
HRESULT RenderPlacerDebug(const TKZFlatBottomPlacerResource& resource, const TKZTransform& placement,
                          TREDebugRenderer* renderer);

// The triangles of three non-collinear points of the 3 x 3 sample grid,
// with the six points outside each.
struct TKZSampleTriangle {
  uint8_t points[3];
  uint8_t others[6];
};
// Builds the table (once; later calls keep it).
void BuildFlatBottomTriangleTable();
int32_t GetFlatBottomTriangleCount();
const TKZSampleTriangle* GetFlatBottomTriangles();

// The previous and the current placement a view handed to its image, with
// the stamp of the view update that wrote them.
struct TKZPlacementSnapshot {
  TKZTransform previous = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  TKZTransform current = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  int32_t stamp = -1;
};
void PushPlacementSnapshot(const TKZTransform& placement, const int32_t* stampSource, TKZPlacementSnapshot* snapshot);
// With the current stamp: the blend at 1 (the current position and rotation
// on the previous rotation's side); otherwise the current placement.
void GetSnapshotPlacement(TKZTransform* out, const int32_t* stampSource, const TKZPlacementSnapshot& snapshot);

// The same with a double-buffered list of placements carried along.
struct TKZPlacementListSnapshot {
  TKZPlacementSnapshot placement;
  std::vector<TKZTransform> buffers[2];
  std::vector<TKZTransform>* front = &buffers[0];
  std::vector<TKZTransform>* back = &buffers[1];

  TKZPlacementListSnapshot() = default;
  TKZPlacementListSnapshot(const TKZPlacementListSnapshot&) = delete;
  TKZPlacementListSnapshot& operator=(const TKZPlacementListSnapshot&) = delete;
};
// Swaps the buffers and copies the list into the new front one.
void PushPlacementSnapshot(const TKZTransform& placement, const std::vector<TKZTransform>& list,
                           const int32_t* stampSource, TKZPlacementListSnapshot* snapshot);
// Blends (as above) only when both buffers hold as many entries; the front
// buffer goes to the list in any case.
void GetSnapshotPlacement(TKZTransform* out, std::vector<TKZTransform>* list, const int32_t* stampSource,
                          const TKZPlacementListSnapshot& snapshot);

void RegisterFlatBottomPlacerClasses();
