// The geometry of the perception and detection settings: eye point and look
// direction, the omniscient and visibility spheres, line-of-sight cores and
// the see-through test, and the character's perception point.
#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "render/Device/REBoxTests.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kDamageBlockClassId = 0x465017;
constexpr TEVector3 kForward = {0.0f, 0.0f, 1.0f};
constexpr TEVector3 kOrigin = {0.0f, 0.0f, 0.0f};

// The scale multiplies all three components, so it suits points measured from the origin. The
// callers below leave look directions unscaled, since a change of length would cost them unit
// length without turning them.
TEVector3 Scaled(const TEVector3& v, float scale) { return {v.x * scale, v.y * scale, v.z * scale}; }

// The collider model's bounding sphere (box centre, length of the half
// extents), unscaled; false when the link has no model.
bool ColliderModelSphere(TCColliderR& collider, Sphere* out) {
  // A missing model, or a link to some other kind of resource, returns false before `out` is
  // touched, so the caller must have its own fallback.
  TEResource* target = collider.model.GetResource();
  if (!target || !target->IsKindOf(TREModelResource::kClassId)) return false;
  const TREOrientedBox& box = static_cast<TREModelResource*>(target)->box;
  out->centre = box.centre;
  // The half diagonal reaches the box corners, so the sphere encloses the box however it is
  // oriented: extents 1, 2 and 2 give a radius of 3.
  out->radius = std::sqrt(box.extents[0] * box.extents[0] + box.extents[1] * box.extents[1] +
                          box.extents[2] * box.extents[2]);
  return true;
}

// The capsule standing at the origin at the scale as a sphere: its centre,
// half axis length plus radius.
Sphere CapsuleSphere(const TCColliderR& collider, float scale) {
  // The scale is already applied by GetColliderCapsule, so callers must not scale the result
  // again. A half axis of length 0.5 with radius 0.25 gives a sphere of radius 0.75, which just
  // touches both caps.
  const Capsule capsule = GetColliderCapsule(collider, nullptr, scale);
  return {capsule.centre, Vector3Length(capsule.halfAxis) + capsule.radius};
}

}  // namespace

// --- Cheap perception --------------------------------------------------------------

void TCCheapPerceptionInfoR::Init() {
  // Mode 1 reads the model values, and those start with a zero direction here. ResetModelValues or
  // SetUpFromModel has to run before the look direction means anything.
  activationRule = 1;
  lookDirectionMode = 1;
  manualEyePoint = kOrigin;
  manualLookDirection = kForward;
  modelLookDirection = kOrigin;
  modelEyePoint = kOrigin;
}

// This is the fallback state that SetUpFromModel establishes before it tries the model: looking
// forward from the origin.
void TCCheapPerceptionInfoR::ResetModelValues() {
  modelLookDirection = kForward;
  modelEyePoint = kOrigin;
}

// Both pointers are needed for a real answer. With one missing, or a mode other than 0 and 1,
// whichever output was given gets the origin or the forward direction and the result is -1, so the
// outputs hold usable values even on failure.
int32_t TCCheapPerceptionInfoR::GetEyeAndLookDirection(float scale, TEVector3* eye, TEVector3* direction) const {
  if (eye && direction) {
    if (lookDirectionMode == 0) {
      *eye = Scaled(manualEyePoint, scale);
      *direction = manualLookDirection;
      return 0;
    }
    if (lookDirectionMode == 1) {
      *eye = Scaled(modelEyePoint, scale);
      *direction = modelLookDirection;
      return 0;
    }
  }
  if (eye) *eye = kOrigin;
  if (direction) *direction = kForward;
  return -1;
}

// All three conditions must hold, so a network game rules out the cheap mode whatever the rule and
// visibility state are.
bool TCCheapPerceptionInfoR::UsesCheapMode(int32_t visibilityState, bool networkGame) const {
  return activationRule == 1 && visibilityState == 2 && !networkGame;
}

// --- Perception --------------------------------------------------------------------

int32_t TCPerceptionR::GetEyeAndLookDirection(int32_t kind, TCharacterMixer* mixer, float scale, TEVector3* eye,
                                              TEVector3* direction) {
  // Both outputs are set to infinity before anything is checked, so an early failure of the full
  // path cannot pass for a real point. The cheap path overwrites them with its own values or
  // defaults.
  const float inf = __builtin_huge_valf();
  TEVector3 eyeOut = {inf, inf, inf};
  TEVector3 directionOut = {inf, inf, inf};
  if (eye) *eye = eyeOut;
  if (direction) *direction = directionOut;
  if (kind == kEyeCheap) return cheapPerception.GetEyeAndLookDirection(scale, eye, direction);
  if (kind != kEyeFull || !eye || !direction) return -1;
  if (lookDirectionMode == 0) {
    eyeOut = fixedEyePoint;
    NormalizeVector3Into(fixedLookDirection, &directionOut);
  } else {
    // Modes 1 to 4 index this table after subtracting one, so mode 2 reads slot 4. The range check
    // and the mixer check must come before the lookup.
    static const int32_t kSlots[4] = {19, 4, TCharacterMixer::kSlotForward, TCharacterMixer::kSlotRoot};
    if (lookDirectionMode < 1 || lookDirectionMode > 4 || !mixer) return -1;
    TEMatrix4x4 bone;
    const int32_t result = mixer->CopyBoneMatrixScaled(kSlots[lookDirectionMode - 1], scale, &bone, true);
    if (result < 0) return result;
    // Row 3 of the matrix holds the translation, so the eye sits at the bone's origin. Rows 0 to 2
    // are the bone's axes.
    eyeOut = {bone.m[3][0], bone.m[3][1], bone.m[3][2]};
    const int32_t axis = lookDirectionBoneAxis;
    // Axis 0 turns a custom bone-space vector by the three axis rows; the translation is left out
    // because this is a direction.
    if (axis == 0) {
      const TEVector3& v = lookDirectionBoneVector;
      directionOut = {v.x * bone.m[0][0] + v.y * bone.m[1][0] + v.z * bone.m[2][0],
                      v.x * bone.m[0][1] + v.y * bone.m[1][1] + v.z * bone.m[2][1],
                      v.x * bone.m[0][2] + v.y * bone.m[1][2] + v.z * bone.m[2][2]};
    } else if (axis >= 1 && axis <= 6) {
      // Values 1 to 6 pair up as plus and minus of each row: 3 gives row 1 with sign +1, and 4
      // gives row 1 with sign -1.
      const int32_t row = (axis - 1) / 2;
      const float sign = (axis % 2 == 0) ? -1.0f : 1.0f;
      directionOut = {bone.m[row][0] * sign, bone.m[row][1] * sign, bone.m[row][2] * sign};
    } else {
      return -1;
    }
    // The bone matrix was fetched with a scale and the custom vector may have any length, so the
    // direction is normalised here.
    NormalizeVector3Into(directionOut, &directionOut);
  }
  *eye = eyeOut;
  *direction = directionOut;
  // The outputs are already written at this point, so a direction that is not of unit length
  // returns -1 with finite or odd values in place. Callers must test the result, not look for
  // infinity.
  return IsUnitVector3(directionOut) ? 0 : -1;
}

// Bakes the full eye and direction into the cheap settings, so the cheap path can answer without a
// mixer. The reset comes first, so every failure leaves the forward and origin defaults, not
// values from an earlier model.
int32_t TCPerceptionR::SetUpFromModel(TCharacterR* resource, TREModelResource* model) {
  cheapPerception.ResetModelValues();
  if (!resource || !model) return -1;
  // The mixer lives only for this computation; it goes on every path.
  TCharacterMixer mixer;
  int32_t result = mixer.SetModel(model, resource);
  if (result < 0) return result;
  // The bone matrices read below come from this pose, so it must be computed before the eye is
  // asked for.
  mixer.ComputeRestPose();
  TEVector3 eye;
  TEVector3 direction;
  // Taken at scale 1 because the cheap path multiplies the stored eye point by the character's
  // scale when it is read.
  result = GetEyeAndLookDirection(kEyeFull, &mixer, 1.0f, &eye, &direction);
  if (result < 0) return result;
  cheapPerception.modelLookDirection = direction;
  cheapPerception.modelEyePoint = eye;
  return 0;
}

int32_t TCPerceptionR::GetOmniscientSphere(TCharacterR* resource, float scale, float radius, Sphere* out) const {
  if (!resource || !out) return -1;
  // A negative radius becomes zero; only mode 2 uses the value.
  const float r = radius > 0.0f ? radius : 0.0f;
  switch (omniscientVolumeMode) {
    case 1:
      // Mode 1 hands back the stored sphere as it is; neither `scale` nor `radius` plays a part.
      out->centre = omniscientCentre;
      out->radius = omniscientRadius;
      return 0;
    case 2:
      out->centre = kOrigin;
      out->radius = r;
      return 0;
    case 0: {
      TCColliderR& collider = resource->colliderSettings;
      if (collider.mode == 0) {
        *out = CapsuleSphere(collider, scale);
      } else if (collider.mode == 1) {
        if (!ColliderModelSphere(collider, out)) SphereScale(out, scale);
      }
      // The margin is added after the capsule has been scaled, so it stays one unit at any scale.
      out->radius += 1.0f;
      return 0;
    }
    default:
      return -1;
  }
}

bool TCPerceptionR::CanSeeThrough(TKZEntity* blocking, TCharacterE* observer,
                                  const TCPerceptionSeeThroughR& switches) {
  // With no blocker or no observer there is nothing to obstruct the view, whatever the switches
  // say.
  if (!blocking || !observer) return true;
  if (blocking->IsCharacter()) {
    // Hostility is asked from the observer's side, and any answer other than 0 or 1 counts as
    // hostile. Characters are settled here and never reach the damage block switch.
    switch (observer->GetHostility(blocking)) {
      case 0:
        return switches.neutral != 0;
      case 1:
        return switches.friendly != 0;
      default:
        return switches.hostile != 0;
    }
  }
  if (blocking->IsKindOf(kDamageBlockClassId)) return switches.damageBlocks != 0;
  return switches.other != 0;
}

// --- Detection ---------------------------------------------------------------------

int32_t TCDetectionR::GetVisibilitySphere(TCharacterR* resource, const Sphere* colliderSphere, float scale,
                                          Sphere* out) const {
  // Collider mode 2 depends wholly on `colliderSphere`, mode 1 uses it as an addition or a
  // fallback, and the fixed volume ignores it.
  if (!resource || !out) return -1;
  if (visibilityVolumeMode == 1) {
    out->centre = Scaled(fixedSphereCentre, scale);
    out->radius = fixedSphereRadius * scale;
    return 0;
  }
  if (visibilityVolumeMode != 0) return -1;
  TCColliderR& collider = resource->colliderSettings;
  switch (collider.mode) {
    case 0:
      *out = CapsuleSphere(collider, scale);
      if (colliderSphere) SphereEnclose(out, *colliderSphere);
      return 0;
    case 1: {
      // Built in a local so that `out` stays untouched when neither a model nor a collider sphere
      // exists.
      Sphere sphere;
      if (ColliderModelSphere(collider, &sphere)) {
        // The two spheres are joined before scaling, so the single SphereScale below covers both.
        // Scaling earlier would mix sizes.
        if (colliderSphere) SphereEnclose(&sphere, *colliderSphere);
      } else if (colliderSphere) {
        sphere = *colliderSphere;
      } else {
        return -1;
      }
      SphereScale(&sphere, scale);
      *out = sphere;
      return 0;
    }
    case 2:
      if (!colliderSphere) return -1;
      *out = *colliderSphere;
      SphereScale(out, scale);
      return 0;
    default:
      return 0;
  }
}

int32_t TCDetectionR::BuildLineOfSightCores(TCharacterR* resource, std::vector<TEVector3>* out,
                                            const Sphere* colliderSphere, float scale,
                                            const Sphere* visibilitySphere) const {
  if (!resource || !out) return -1;
  // Earlier cores are dropped before the mode is checked, so a failure leaves the list empty.
  // Success leaves exactly one core.
  out->clear();
  TEVector3 core;
  if (coreGenerationMode == 1) {
    core = Scaled(primaryFixedCore, scale);
  } else if (coreGenerationMode == 0) {
    Sphere sphere;
    // A sphere passed in is used as it stands, so it must already carry the scale; `scale` is
    // applied only when the sphere is computed here.
    if (visibilitySphere) {
      sphere = *visibilitySphere;
    } else {
      const int32_t result = GetVisibilitySphere(resource, colliderSphere, scale, &sphere);
      if (result < 0) return result;
    }
    // The core is raised above the centre by 0.4 of the radius, which keeps it inside the sphere:
    // centre height 1 and radius 2 give 1.8.
    core = {sphere.centre.x, sphere.centre.y + 0.4f * sphere.radius, sphere.centre.z};
  } else {
    return -1;
  }
  out->push_back(core);
  return 0;
}

// --- The character's perception point ----------------------------------------------

bool TCharacterE::GetPerceptionPoint(TEVector3* out) {
  TCharacterR* kind = GetCharacterResource();
  if (!kind || !out) return false;
  TEVector3 eye;
  TEVector3 direction;
  // The direction is not used, but the full lookup fails without a place to put it. A failure
  // leaves `out` unwritten.
  if (kind->perception.GetEyeAndLookDirection(TCPerceptionR::kEyeFull, &mixer, GetScale(), &eye, &direction) < 0)
    return false;
  const TKZTransform& transform = GetWorldTransform();
  TEMatrix4x4 world;
  // The scale went into the eye lookup above, so this matrix carries rotation and position only;
  // adding scale here would apply it twice to a bone's eye point.
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);
  TransformPoint(world, eye, out);
  return true;
}
