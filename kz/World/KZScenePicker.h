// Render-side picking and view tools of the scene: the scene picker casts one
// ray and reports where it first meets walkable ground (a node of the
// movement grid) and the nearest two entity images it meets; the view volume
// turns a camera's frustum into an oriented, bounded record for tests
// against the view.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "kz/Grid/KZNodeManager.h"
#include "render/Geometry/REGeometry.h"

class TKZScene;
class TKZImage;

class TKZScenePicker : public TEObject {
  TE_CLASS_INFO(TKZScenePicker, TEObject, 0x4000051)

 public:
  struct ImageHit {
    int32_t entityId = -1;
    float distance = -1.0f;
    TEVector3 point;
  };

  TKZScenePicker();

  // The node ray, then the image ray through the scene's image octree;
  // nothing without a scene.
  void Pick(TKZScene* scene);
  // False for an image whose entity is excluded.
  bool AcceptImage(TKZImage* image) const;

  TEVector3 origin = {0.0f, 0.0f, 0.0f};
  TEVector3 direction = {0.0f, 0.0f, 1.0f};
  float maxLength = 150.0f;
  ImageHit firstHit;
  ImageHit secondHit;
  TKZNode node;
  float nodeDistance = -1.0f;
  TEVector3 nodePoint;
  std::vector<int32_t> excluded;  // entity ids the pick ignores
};

// A camera frustum as an oriented, bounded record.
struct TKZViewVolume {
  TEVector3 eye = {0.0f, 0.0f, 0.0f};
  TEVector3 axes[3] = {};
  float parameters[3] = {};  // field of view, aspect, near distance
  TREAABBox box;
  TREViewFrustum frustum{};

  // -1 without a frustum or for one not built from a camera; else the record
  // (the first axis as the frustum holds it, the other two normalised) and 0
  // when IsValid.
  int32_t Build(const TREViewFrustum* source);
  // Every axis of squared length within 0.001 of 1.
  bool IsValid() const;
};
