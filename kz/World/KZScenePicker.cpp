/*
 * Casts one ray twice, against the walk nodes and then against the image octree, and stores each
 * answer as a distance with its point on the ray. After a pick, infinity marks a miss. The
 * excluded ids serve both casts, as the node query's filter and through AcceptImage. The view
 * volume is independent of the picker.
 */
#include "kz/World/KZScenePicker.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "kz/Entity/KZImage.h"
#include "kz/World/KZScene.h"

namespace {
constexpr float kKZScenePickerInfinity = std::numeric_limits<float>::infinity();
const TEVector3 kNowhere = {kKZScenePickerInfinity, kKZScenePickerInfinity, kKZScenePickerInfinity};

// The user pointer must be the picker itself. A candidate that is not an image casts to null,
// which AcceptImage refuses.
bool AcceptThunk(TEObject* candidate, void* user) {
  auto* image = dynamic_cast<TKZImage*>(candidate);
  return static_cast<const TKZScenePicker*>(user)->AcceptImage(image);
}
}  // namespace

TKZScenePicker::TKZScenePicker() {
  firstHit.point = kNowhere;
  secondHit.point = kNowhere;
  nodePoint = kNowhere;
}

bool TKZScenePicker::AcceptImage(TKZImage* image) const {
  if (!image) return false;
  for (auto it = excluded.rbegin(); it != excluded.rend(); ++it)
    if (*it == image->entityId) return false;
  return true;
}

void TKZScenePicker::Pick(TKZScene* scene) {
  if (!scene) return;
  // The direction is not normalised here: from (1, 0, 2) along (0, 0, 1), d = 5 gives (1, 0, 7),
  // but along (0, 0, 2) it gives (1, 0, 12).
  auto along = [this](float d) {
    return TEVector3{origin.x + d * direction.x, origin.y + d * direction.y, origin.z + d * direction.z};
  };
  TKZNodeRayQuery query;
  query.origin = origin;
  query.direction = direction;
  query.maxLength = maxLength;
  query.filter = &excluded;
  TKZNodeRayHit hit;
  if (scene->RayCastNodes(query, &hit)) {
    node = hit.node;
    nodeDistance = hit.distance;
    nodePoint = along(hit.distance);
  } else {
    node = TKZNode{};
    nodeDistance = kKZScenePickerInfinity;
    nodePoint = kNowhere;
  }

  TKZPickProbe probe;
  probe.origin = origin;
  probe.direction = direction;
  probe.length = maxLength;
  probe.accept = &AcceptThunk;
  probe.acceptUser = this;
  TKZPickResult result;
  scene->GetImageManager().GetOctree().PickRay(probe, &result);
  const struct {
    TEObject* object;
    float distance;
    ImageHit* out;
  } hits[2] = {{result.object, result.distance, &firstHit}, {result.secondObject, result.secondDistance, &secondHit}};
  for (const auto& h : hits) {
    // A miss must skip along(), since infinity times a zero direction component is NaN.
    if (h.distance == kKZScenePickerInfinity) {
      *h.out = ImageHit{-1, kKZScenePickerInfinity, kNowhere};
      continue;
    }
    // A hit on something other than an image keeps its distance and point with id -1, so test the
    // distance, not the id, for a miss.
    auto* image = dynamic_cast<TKZImage*>(h.object);
    *h.out = ImageHit{image ? image->entityId : -1, h.distance, along(h.distance)};
  }
}

int32_t TKZViewVolume::Build(const TREViewFrustum* source) {
  *this = TKZViewVolume{};
  if (!source || !source->fromCamera) return -1;
  frustum = *source;
  eye = source->eye;
  axes[0] = source->direction;
  NormalizeVector3Into(source->up, &axes[1]);
  NormalizeVector3Into(source->side, &axes[2]);
  parameters[0] = source->fieldOfView;
  parameters[1] = source->aspect;
  parameters[2] = source->nearDistance;
  AABoxFromFrustum(&box, *source);
  return IsValid() ? 0 : -1;
}

bool TKZViewVolume::IsValid() const {
  return IsUnitVector3(axes[0]) && IsUnitVector3(axes[1]) && IsUnitVector3(axes[2]);
}
