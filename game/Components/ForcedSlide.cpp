/*
 * Takes a forced slide's speed, direction and reach from its resource and turns plane directions
 * into world ones. BindResource fills the fields that the direction queries and the active test
 * rely on, while FindForcedSlide leads from a walk plane back to its component.
 */
#include "game/Components/ForcedSlide.h"

#include "game/Components/WalkPlanes.h"

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"

void TForcedSlideDWPCE::BindResource(TKZEComponentR* componentResource) {
  TKZDynamicWalkPlaneCE::BindResource(componentResource);
  // The base is bound in either case; a resource of another class leaves the slide fields
  // untouched.
  if (!componentResource || !componentResource->IsKindOf(TForcedSlideDWPCR::kClassId)) return;
  const auto* r = static_cast<TForcedSlideDWPCR*>(componentResource);
  strength = r->slideSpeed;
  mode = r->direction;
  // A forced slide runs across the plane: its track reaches past the plane's
  // sphere from wherever the character stands on it.
  distance = r->walkPlane.radius;
}

TEVector3 TForcedSlideDWPCE::GetModeAxis(int32_t forMode) {
  TEVector3 axis = {0.0f, 0.0f, 1.0f};
  switch (forMode) {
    case 2:
      break;
    case 3:
      axis = {0.0f, 0.0f, -1.0f};
      break;
    case 4:
      axis = {1.0f, 0.0f, 0.0f};
      break;
    case 5:
      axis = {-1.0f, 0.0f, 0.0f};
      break;
    default:
      // Returns the axis unrotated, unlike modes 2 to 5, which go on to the plane's rotation
      // below.
      return axis;
  }
  TEVector3 world = axis;
  RotateToWorld(axis, &world);
  return world;
}

int32_t TForcedSlideDWPCE::GetSlopeDirection(float x, float z, TEVector3* out) const {
  (void)x;
  (void)z;
  // On -1 the output is not written. On success it is in the plane's frame and needs RotateToWorld
  // before use in the world.
  if (!hasSlope) return -1;
  *out = slope;
  return 0;
}

void TForcedSlideDWPCE::RotateToWorld(const TEVector3& direction, TEVector3* out) {
  GetPlane().RotateToWorld(direction, out);
}

TEVector3 TForcedSlideDWPCE::GetUpAxis() {
  TEVector3 up = {0.0f, 1.0f, 0.0f};
  RotateToWorld(TEVector3{0.0f, 1.0f, 0.0f}, &up);
  return up;
}

// Matches by the plane's address, so an entity carrying several forced slides yields the one whose
// own plane was passed.
TForcedSlideDWPCE* FindForcedSlide(TKZDynamicWalkPlane* plane) {
  TEObject* owner = plane ? plane->ownerEntity : nullptr;
  if (!owner || !owner->IsKindOf(TKZEntity::kClassId)) return nullptr;
  for (TKZEComponentE* c = static_cast<TKZEntity*>(owner)->GetFirstComponent(); c; c = c->GetNext())
    if (c->IsKindOf(TForcedSlideDWPCE::kClassId) && &static_cast<TForcedSlideDWPCE*>(c)->GetPlane() == plane)
      return static_cast<TForcedSlideDWPCE*>(c);
  return nullptr;
}

void RegisterForcedSlideClasses() { RegisterObjectClass<TForcedSlideDWPCE>(); }
