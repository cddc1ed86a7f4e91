/*
 * Turns the cameras' ray and sphere questions into octree visits by way of small records on the
 * stack, and reads the answers back out of those records.
 */
#include "kz/Entity/KZImageQueries.h"

#include "kz/Entity/KZIOctree.h"
#include "kz/Entity/KZImage.h"

float ImageOctreeRayDistance(TKZIOctree& octree, const TEVector3& origin, const TEVector3& direction, float length,
                             int32_t kind, uint32_t mask) {
  TKZPickProbe probe;
  probe.origin = origin;
  probe.direction = direction;
  probe.length = length;
  probe.mode = kind;
  probe.filter = mask;
  TKZPickResult result;
  octree.PickRay(probe, &result);
  return result.distance;
}

namespace {

struct SphereHit {
  const TRESphere* sphere;
  uint32_t mask;
  bool hit;
};

void TestImage(TKZIOctreeImage* image, void* user, bool* stop) {
  auto* query = static_cast<SphereHit*>(user);
  if (!image->AcceptsQuery(query->mask)) return;
  TEObject* object = image->GetImageObject();
  // Has to precede the cast below, which is valid just for local images; an object of another
  // class counts as a miss.
  if (!object || !object->IsKindOf(TKZLocalImage::kClassId)) return;
  if (!static_cast<TKZLocalImage*>(object)->IntersectsQuery(*query->sphere)) return;
  // One hit settles the answer, so the visit is told to stop here.
  query->hit = true;
  *stop = true;
}

}  // namespace

bool ImageOctreeSphereHit(TKZIOctree& octree, const TRESphere& sphere, uint32_t mask) {
  SphereHit query{&sphere, mask, false};
  octree.VisitSphere(sphere, &TestImage, &query);
  return query.hit;
}
