// The sample map's material showcase: a pack of three custom objects whose
// models draw per-pixel lit, only into the shadows and blended as interface
// pictures, placed in the sample map's base layer. vtpack's "sample" command
// writes them after the map and its characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

class TKZResourcePack;

namespace sample {

// One placed custom object whose model is one box: the names of its
// resources in the pack, the box, the map entity's id and its place (x, z);
// whether its mesh carries a vertex colour and tangents.
struct PlacedBox {
  const char* object;
  const char* mesh;
  const char* material;
  const char* model;
  TEVector3 low, high;
  int32_t entityId;
  const float* position;
  bool colourAndTangent = false;
};
// Adds each box's mesh, material (newMaterial of its index), model and
// custom object to the pack, linked by the names `reference` makes; the
// objects' ids into objectIds. 0, or 1 after a message on stderr naming
// `what`.
int AddPlacedBoxes(TKZResourcePack& pack, const PlacedBox* boxes, size_t count, TERef (*newMaterial)(size_t),
                   std::string (*reference)(const char*), int32_t objectIds[], const char* what);
// Places each object on the ground of the map's base layer, on the
// terrain's node there, and lists the pack in the map; the same results.
int PlaceBoxes(const char* mapPath, const PlacedBox* boxes, size_t count, const int32_t objectIds[],
               int32_t packNumber, const char* packName, const char* packFile, const char* what);

// Writes the pack at kMaterialPackPath, then adds the objects and the pack's
// record to the map file at `mapPath` (written before). 0, or 1 after a
// message on stderr.
int WriteSampleMaterials(const char* mapPath);

}  // namespace sample
