// The walk-plane resource: the fields of a moving walkable surface (a ship's
// deck, a lift), each 8 x 8 cells of height, flags and slide direction in the
// plane's own node space (node (x, z) centred at (x * 0.5 + 0.25, height,
// z * 0.5 + 0.25); columns and rows 0..63 cover 256 m), with their bounding
// spheres. Read from the archive at run time; the walk plane takes its
// fields from here.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"

class TKZDynamicWalkPlaneField : public TEObject {
  TE_CLASS_INFO(TKZDynamicWalkPlaneField, TEObject, 0x4000205)

 public:
  static constexpr int32_t kCellBytes = 512;
  TKZDynamicWalkPlaneField() = default;
  ~TKZDynamicWalkPlaneField() override = default;

  // 30 column, 31 row, 32 the cells (512 bytes, "fcccc" each), 33 centre,
  // 34 radius, 35 the slide directions (embedded). A cells block not of 512
  // bytes leaves no cell present, a column or row outside 0..63 keeps the
  // field out of the plane's dynamic fields, a direction list neither empty
  // nor 64 long is refilled with 64 x (1, 0) (each logged); an empty one is
  // refilled silently.
  void SerializeFields(TEStorageStream* stream) override;

  float Height(int32_t cell) const;
  void SetHeight(int32_t cell, float height);
  uint8_t Flags(int32_t cell) const { return cells[8 * cell + 4]; }
  bool IsPresent(int32_t cell) const { return (Flags(cell) & 0x01) != 0; }
  // Column and row inside the plane's 64 x 64 fields.
  bool IsPlaced() const { return column >= 0 && column < 64 && row >= 0 && row < 64; }

  int32_t column = -1;
  int32_t row = -1;
  uint8_t cells[kCellBytes] = {};  // {float height, flags (0x01 present, 0x02 open), 3 bytes 0}
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  TEVectorList2 directions;  // 64 horizontal unit vectors (x, z)
};

class TKZDynamicWalkPlaneFieldList : public TEObjectList {
  TE_CLASS_INFO(TKZDynamicWalkPlaneFieldList, TEObjectList, 0x4000206)

 public:
  TKZDynamicWalkPlaneField* GetField(int32_t index) const {
    TEObject* item = GetItem(index);
    return item && item->IsKindOf(TKZDynamicWalkPlaneField::kClassId) ? static_cast<TKZDynamicWalkPlaneField*>(item)
                                                                       : nullptr;
  }
  // Searched from the end; null when none.
  TKZDynamicWalkPlaneField* Find(int32_t column, int32_t row) const;
};

// The sphere over the present cells: centre (column * 4 + 2, middle height,
// row * 4 + 2), radius the farthest present cell point; (2, 0, 2) and 0
// without present cells.
void ComputeBoundingSphere(TKZDynamicWalkPlaneField* field);
// The slide direction at (u, v) cells (0..8) of one field: the four nearest
// cells' directions blended bilinearly, normalised; (1, 0) when they cancel.
TEVector2 GetSlideDirection(const TKZDynamicWalkPlaneField& field, float u, float v);

// What the rebuild reads of a mesh vertex: its position (the plane's frame),
// its colour bytes and its second vector (the slide direction).
struct TKZWalkPlaneVertex {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  TEVector3 second = {0.0f, 0.0f, 0.0f};
};

class TEString;
class TREDebugRenderer;

// Builds the field of vertex group b (vertices 64 b .. 64 b + 63): its column
// and row from the group's mean x and z, its cells from the vertex nearest
// each cell centre among the 64 vertices inside its square. 0 with the field
// in `out`; -1 for a group past the vertices, a square without exactly 64
// vertices (the box and the count appended to `message` when given) or a
// nearest vertex more than 0.1 m outside the square.
int32_t BuildFieldFromMesh(int32_t group, const TKZWalkPlaneVertex* vertices, int32_t count, TERef& out,
                           TEString* message);

class TKZDynamicWalkPlaneResource : public TEObject {
  TE_CLASS_INFO(TKZDynamicWalkPlaneResource, TEObject, 0x4000200)

 public:
  TKZDynamicWalkPlaneResource() = default;
  ~TKZDynamicWalkPlaneResource() override = default;

  // 30 the mesh link (embedded, when there is one), 31 the field list
  // (embedded), 32 centre, 33 radius.
  void SerializeFields(TEStorageStream* stream) override;

  // Rebuilds the field list from mesh vertices, group by group; a field with
  // a radius above 0 is added unless one on its square is already there. -1
  // at the first group that fails (the fields built before it stay).
  int32_t RebuildFieldsFromVertices(const TKZWalkPlaneVertex* vertices, int32_t count, TEString* message);
  // The same from the mesh the link names (its positions, colours and second
  // vectors), a use held on the mesh's data meanwhile. Without a link or a
  // mesh the field list is emptied and the answer is 0.
  int32_t RebuildFields(TEString* message = nullptr);
  // A change of the mesh link (0x10001 or 0x20001 from the link) rebuilds
  // the fields.
  void Notify(TENotifyMessage* message) override;
  // Every present and open cell as a 0.25 m line (0x00FFFF) along its slide
  // direction from its point, taken from node space into the plane's frame
  // (less (130, 0, 130)) and through the placement matrix; then the
  // resource's bounding sphere in green (0x00FF00) as three great circles.
  void RenderDebug(const TEMatrix4x4& placement, TREDebugRenderer* renderer) const;
  // "Walk Planes": the mesh link (while there is one).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The union of the fields' spheres, the first field's as the start.
  void ComputeResourceSphere();
  // The height of a present cell of node (x, z); -1 otherwise.
  int32_t GetWalkPlaneCellHeight(int32_t x, int32_t z, float* height) const;
  // The slide direction at (x, z) in node units; -1 without the field.
  int32_t GetWalkPlaneSlideDirection(float x, float z, TEVector2* out) const;
  // The ray (node space) against the fields whose spheres (widened by
  // 0.5 m) the segment origin .. origin + direction * scale meets: true with
  // the nearest hit's node and distance.
  bool RayCastWalkPlaneFields(const TEVector3& origin, const TEVector3& direction, float scale, int32_t* x,
                              int32_t* z, float* distance) const;

  TERef meshLink;  // the mesh the fields are built from (the editor's)
  TKZDynamicWalkPlaneFieldList fields;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
};
