// Procedural deformations: weights, fades, the turning towards the target
// and the application to one bone.
#include "game/Characters/Animation/CharacterDeformation.h"

#include <cmath>
#include <limits>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Characters/Animation/LookAtTargets.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr float kNegligible = 0.00001f;

float Clamp(float value, float low, float high) { return value < low ? low : value > high ? high : value; }

float CharacterDeformationDot(const TEVector3& v, const float* row) { return v.x * row[0] + v.y * row[1] + v.z * row[2]; }

// The vector in the frame whose rotation rows the matrix holds.
TEVector3 IntoFrame(const TEMatrix4x4& m, const TEVector3& v) {
  // Dotting with the rows applies the transposed rotation, which for a pure rotation is its
  // inverse. The matrix's translation plays no part, so this suits directions and differences, not
  // positions.
  return {CharacterDeformationDot(v, m.m[0]), CharacterDeformationDot(v, m.m[1]), CharacterDeformationDot(v, m.m[2])};
}

}  // namespace

// Angles in radians with +z as straight ahead: a vector along +x has a yaw of pi/2, and one
// pointing up has a negative pitch, (0, 1, 1) giving -pi/4. A zero vector gives 0 for both.
void DeformationAngles(const TEVector3& v, float* pitch, float* yaw) {
  *pitch = std::fabs(v.y) <= kNegligible ? 0.0f : std::atan2(-v.y, std::sqrt(v.x * v.x + v.z * v.z));
  *yaw = std::atan2(v.x, v.z);
}

void ClampAimAngles(const TBoneConstraints& limits, float* pitch, float* yaw) {
  *pitch = Clamp(*pitch, limits.minPitch, limits.maxPitch);
  *yaw = Clamp(*yaw, limits.minYaw, limits.maxYaw);
}

TDeformation::TDeformation() {
  const float infinite = std::numeric_limits<float>::infinity();
  targetPoint = {infinite, infinite, infinite};
}

TDeformation::~TDeformation() = default;

TCharacterE* TDeformation::GetCharacter() const { return character.As<TCharacterE>(); }

TCharacterMixer* TDeformation::GetMixer() const {
  TCharacterE* owner = GetCharacter();
  return owner ? &owner->mixer : nullptr;
}

void TDeformation::GetWorldMatrix(TEMatrix4x4* out) const {
  if (TCharacterE* owner = GetCharacter())
    owner->GetWorldMatrix(out);
  else
    MatrixIdentity(out);
}

// The sign of the weight is the direction of the fade: positive rises or holds, -1 to 0 is fading
// out, below -1 is finished. Flipping the sign resumes at the same strength, so -0.3 goes on from
// 0.3, while a finished weight starts at 0.
void TDeformation::SwitchWeightOn() {
  if (weight < -1.0f)
    weight = 0.0f;
  else if (weight < 0.0f)
    weight = -weight;
}

// A weight of 0.7 becomes -0.7 and then climbs to 0 in Update. Zero and negative weights stay, so
// a second call does not restart a fade.
void TDeformation::SwitchWeightOff() {
  if (weight > 0.0f) weight = -weight;
}

void TDeformation::RefreshConstraints() {
  constraints = configuration && GetCharacter() ? configuration->GetConstraintsFor(GetCharacter()) : nullptr;
}

void TDeformation::Activate(TCharacterE* newCharacter) {
  // Must precede RefreshConstraints, which looks up the limits for this character.
  character = newCharacter;
  active = true;
  RefreshConstraints();
  if (targetMode != kTargetNone) SwitchWeightOn();
}

// The target mode and point are kept, so a later Activate fades in again without a new SetTarget.
void TDeformation::Deactivate() {
  active = false;
  targetEntity = nullptr;
  character = nullptr;
  constraints = nullptr;
  SwitchWeightOff();
}

// Moves the weight and leaves the elapsed time for Turn; the angles do not follow the target here.
// With a fadeIn of 0.5, an elapsed time of 100000 is a dt of 0.1 and adds 0.2.
void TDeformation::Update(const TCMixerUpdate&, int64_t elapsed) {
  const float dt = static_cast<float>(static_cast<double>(elapsed) * 0.000001);
  if (weight >= 0.0f && active && targetMode != kTargetNone) {
    const float fadeIn = configuration ? configuration->fadeIn : 0.0f;
    if (weight >= 1.0f || fadeIn <= 0.0f)
      weight = 1.0f;
    else
      weight = std::fmin(weight + dt / fadeIn, 1.0f);
  } else if (weight < 0.0f && weight >= -1.0f) {
    const float fadeOut = configuration ? configuration->fadeOut : 0.0f;
    if (fadeOut > 0.0f) weight += dt / fadeOut;
    // A level below the negligible one is reached: the steps of a fade do not
    // add up to its start exactly in float.
    if (fadeOut <= 0.0f || weight >= -kNegligible) {
      weight = kFinished;
      currentYaw = currentPitch = 0.0f;
    }
  }
  pendingElapsed = elapsed;
  RefreshConstraints();
}

void TDeformation::SetTarget(const TEVector3& point) {
  // A point that is not finite means no target: the deformation fades out and the last good point
  // stays stored.
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
    targetMode = kTargetNone;
    SwitchWeightOff();
    return;
  }
  targetPoint = point;
  targetMode = kTargetPoint;
  if (active) SwitchWeightOn();
}

// Here targetPoint holds a world direction, which TargetVector rotates but does not measure from
// the eye.
void TDeformation::SetTargetDirection(const TEVector3& direction) {
  targetPoint = direction;
  targetMode = kTargetDirection;
  if (active) SwitchWeightOn();
}

// Gives the vector to the target in the character's own frame. False means that the mode supplies
// no vector, and Turn then aims at zero angles.
bool TDeformation::TargetVector(TEVector3* v) {
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  if (targetMode == kTargetDirection) {
    *v = IntoFrame(world, targetPoint);
    return true;
  }
  if (targetMode == kTargetEntity) {
    auto* entity = targetEntity.As<TKZEntity>();
    if (entity && !entity->IsActive()) {
      // An inactive entity is let go, and the aim continues at the last point stored from it.
      targetEntity = nullptr;
    } else if (entity) {
      TEVector3 point = targetPoint;
      if (entity->IsKindOf(TKZLocalEntity::kClassId))
        point = static_cast<TKZLocalEntity*>(entity)->worldTransform.position;
      if (entity->IsCharacter() && targetBone >= 0) {
        auto* other = static_cast<TCharacterE*>(entity);
        TEMatrix4x4 bone;
        if (other->mixer.CopyFramePoseMatrixScaled(targetBone, &bone, other->GetScale()) == 0) {
          point.x += bone.m[3][0];
          point.y += bone.m[3][1];
          point.z += bone.m[3][2];
        }
      }
      // Stored so that the aim has a point to hold once the entity is gone.
      targetPoint = point;
    }
  } else if (targetMode != kTargetPoint) {
    return false;
  }
  TEVector3 eye;
  GetEyePosition(&eye);
  *v = IntoFrame(world, {targetPoint.x - eye.x, targetPoint.y - eye.y, targetPoint.z - eye.z});
  return true;
}

void TDeformation::Turn() {
  // ApplyToBone calls this for each bone, but the time of one Update may be spent once; the first
  // call marks it as used with -1.
  if (pendingElapsed < 0) return;
  const float dt = static_cast<float>(static_cast<double>(pendingElapsed) * 0.000001);
  pendingElapsed = -1;
  float pitch = 0.0f, yaw = 0.0f;
  if (targetMode == kTargetAngles) {
    pitch = targetPoint.x;
    yaw = targetPoint.y;
  } else if (TEVector3 v; TargetVector(&v)) {
    DeformationAngles(v, &pitch, &yaw);
  }
  if (weight == 1.0f) {
    const float crossFade = configuration ? configuration->crossFade : 0.0f;
    // crossFade is the time for a half turn: 0.5 with a dt of 0.1 allows 0.2 * pi. Without it a
    // full turn is allowed, enough to reach the target at once. A yaw or pitch rate of 0 or more
    // replaces this step.
    const float step = crossFade > 0.0f ? dt / crossFade * kPi : 2.0f * kPi;
    const float yawStep = yawRate >= 0.0f ? yawRate * dt : step;
    const float pitchStep = pitchRate >= 0.0f ? pitchRate * dt : step;
    currentYaw += Clamp(yaw - currentYaw, -yawStep, yawStep);
    // During fade-in the angles sit right on the target and the weight does the easing. With a
    // negative weight neither branch runs, so a fade-out shrinks the last angles in place.
    currentPitch += Clamp(pitch - currentPitch, -pitchStep, pitchStep);
  } else if (weight >= 0.0f) {
    currentYaw = yaw;
    currentPitch = pitch;
  }
}

// Adds this bone's share of the turn to its matrix. Returns 0 if applied or if there is nothing to
// turn, -1 if the deformation is not in effect, and -5 for a frame that is out of range, has no
// limits or is disabled.
int32_t TDeformation::ApplyToBone(int32_t frame, TEMatrix4x4* matrix) {
  if (!active || weight == 0.0f || weight < -1.0f || !constraints || !matrix) return -1;
  Turn();
  if (std::fabs(currentYaw) < kNegligible && std::fabs(currentPitch) < kNegligible) return 0;
  TCharacterMixer* mixer = GetMixer();
  if (!mixer || !mixer->frameSet || frame < 0 || frame >= mixer->frameSet->GetCount()) return -5;
  const int32_t number = constraints->FrameIndexInModel(&mixer->frameSet->GetFrame(frame));
  TBoneConstraints* bone = number >= 0 ? constraints->FindBone(number) : nullptr;
  if (!bone || !IsBoneEnabled(number)) return -5;

  // The turn is split in proportion to the limits. Bones with a maxYaw of 0.2 and 0.6 sum to 0.8,
  // so a yaw of 0.4 gives them 0.1 and 0.3.
  float sumMinYaw = 0.0f, sumMaxYaw = 0.0f, sumMinPitch = 0.0f, sumMaxPitch = 0.0f;
  for (int32_t i = 0; i < constraints->boneConstraints.GetCount(); ++i) {
    TEObject* item = constraints->boneConstraints.GetItem(i);
    if (!item || !item->IsKindOf(TBoneConstraints::kClassId)) continue;
    const auto* limits = static_cast<const TBoneConstraints*>(item);
    sumMinYaw += limits->minYaw;
    sumMaxYaw += limits->maxYaw;
    sumMinPitch += limits->minPitch;
    sumMaxPitch += limits->maxPitch;
  }
  float pitchShare, yawShare;
  // The sign of the angle picks the side of the limits; a side whose sum is negligible gets no
  // share, which also avoids dividing by zero.
  if (currentPitch >= 0.0f)
    pitchShare = sumMaxPitch > kNegligible ? bone->maxPitch / sumMaxPitch : 0.0f;
  else
    pitchShare = sumMinPitch < -kNegligible ? bone->minPitch / sumMinPitch : 0.0f;
  if (currentYaw >= 0.0f)
    yawShare = sumMaxYaw > kNegligible ? bone->maxYaw / sumMaxYaw : 0.0f;
  else
    yawShare = sumMinYaw < -kNegligible ? bone->minYaw / sumMinYaw : 0.0f;
  // The weight is negative during a fade-out, and its size is the strength in both directions.
  const float level = std::fabs(weight);
  float bonePitch = currentPitch * level * pitchShare;
  float boneYaw = currentYaw * level * yawShare;
  // Takes effect when the angle exceeds the summed limits: a yaw of 1.0 in the example above would
  // give 0.25 and 0.75, cut to 0.2 and 0.6.
  ClampAimAngles(*bone, &bonePitch, &boneYaw);

  TEQuaternion turn;
  QuaternionFromEuler(&turn, bonePitch, boneYaw, 0.0f);
  if (turn.x == 0.0f && turn.y == 0.0f && turn.z == 0.0f && turn.w == 1.0f) return 0;
  TEQuaternion rotation;
  QuaternionFromMatrix(&rotation, *matrix);
  QuaternionMultiply(&rotation, turn);
  const TEVector3 translation = {matrix->m[3][0], matrix->m[3][1], matrix->m[3][2]};
  MatrixFromQuaternionTranslation(rotation, translation, matrix);
  return 0;
}

// Takes the bone of the first limits entry as the eye and returns its world position. The result
// stays at zero if the limits, the mixer, the character or the bone's matrix cannot be had.
void TDeformation::GetEyePosition(TEVector3* out) const {
  *out = {0.0f, 0.0f, 0.0f};
  if (!constraints) return;
  const TBoneConstraints* first = nullptr;
  for (int32_t i = 0; i < constraints->boneConstraints.GetCount() && !first; ++i) {
    TEObject* item = constraints->boneConstraints.GetItem(i);
    if (item && item->IsKindOf(TBoneConstraints::kClassId))
      first = static_cast<const TBoneConstraints*>(item);
  }
  TCharacterMixer* mixer = GetMixer();
  TCharacterE* owner = GetCharacter();
  if (!first || !mixer || !owner) return;
  TEMatrix4x4 bone;
  // No refresh: the eye is read while the pose is evaluated.
  if (!mixer->frameSet || first->bone < 0 || first->bone >= mixer->frameSet->GetCount()) return;
  const int32_t matrixIndex = mixer->frameSet->GetFrame(first->bone).matrixIndex;
  if (mixer->CopyBoneMatrixScaled(matrixIndex | TCharacterMixer::kRawIndexBit, owner->GetScale(), &bone,
                                  false) != 0 ||
      matrixIndex < 0)
    return;
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  TransformPoint(world, {bone.m[3][0], bone.m[3][1], bone.m[3][2]}, out);
}

void TCharacterE::ReleaseActiveDeformation() {
  // The fade-out has to start while the reference is still held, since the next line gives it up.
  if (auto* deformation = activeDeformation.As<TDeformation>()) deformation->SwitchWeightOff();
  activeDeformation.ReleaseRef();
  for (float& value : activeDeformationValues) value = 0.0f;
}

