// Model nodes for tests, benchmarks and fuzz targets: root frames with the
// next matrix index, the records attach points and bone selections read.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Math/EMatrix.h"
#include "render/Models/REModelResource.h"

namespace testsupport {

inline int32_t AddModelNode(TREModelResource* model, const char* name, const TEMatrix4x4& matrix) {
  const int32_t frame = model->frameSet.AddFrame(matrix, name, -1);
  if (frame >= 0) model->frameSet.AssignMatrixIndex(frame);
  return frame;
}

inline int32_t AddModelNode(TREModelResource* model, const char* name, float x, float y, float z) {
  TEMatrix4x4 m;
  MatrixFromTranslation(&m, {x, y, z});
  return AddModelNode(model, name, m);
}

// Rebuilds the nodes without the last one.
inline void DropLastModelNode(TREModelResource* model) {
  std::vector<TREModelFrame> kept;
  for (int32_t i = 0; i + 1 < model->frameSet.GetCount(); ++i) kept.push_back(model->frameSet.GetFrame(i));
  model->frameSet.Clear();
  for (const TREModelFrame& frame : kept) AddModelNode(model, frame.name, frame.local);
}

}  // namespace testsupport
