// Models whose components have geometry: every component a mesh of a few
// vertices and an oriented box (half extents 0.5, 0.25, 1 at (0, 0.25, 0)),
// so that each makes one piece of debris.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelResource.h"
#include "render/Resources/REMeshResource.h"

namespace testsupport {

inline void GiveDebrisGeometry(TREMeshResource* mesh) {
  static float positions[4 * 3] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  TREVertexFormat format;
  mesh->vertices.SetExternalData(positions, 4, format);
  const float box[15] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0.25f, 1.0f, 0.0f, 0.25f, 0.0f};
  for (int32_t i = 0; i < 15; ++i) mesh->box[i] = box[i];
}

// `pieces` components sharing one mesh with geometry (`geometry` false: bare
// components, which make none).
inline TERef DebrisModel(int32_t pieces, bool geometry = true) {
  TERef model;
  model.Adopt(new TREModelResource);
  TERef mesh;
  mesh.Adopt(new TREMeshResource);
  GiveDebrisGeometry(mesh.As<TREMeshResource>());
  for (int32_t i = 0; i < pieces; ++i) {
    TERef component;
    component.Adopt(new TREModelComponent);
    if (geometry) component.As<TREModelComponent>()->SetMesh(mesh.As<TREMeshResource>());
    model.As<TREModelResource>()->components.Add(component.Get());
  }
  return model;
}

}  // namespace testsupport
