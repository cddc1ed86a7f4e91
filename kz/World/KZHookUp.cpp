/*
 * Turns a bone name plus an offset and rotation into a world pose, and keeps the playback settings
 * of an animation. Edits to a hook-up end in UpdateHookUpTransform, which folds offsets and angles
 * into one combined transform and an identity flag. BindHookUp turns that and the bone name into a
 * binding, and ComputeHookUpPose multiplies offset, bone and entity transform together. An
 * instance ties a hook-up to an entity: attach it first, then ask for its pose, which reads the
 * entity's current transform. Bone lookup and bone matrices come through two file-wide hooks, so
 * they must be installed before a named bone can bind.
 */
#include "kz/World/KZHookUp.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

TKZBoneFinder g_boneFinder = nullptr;
TKZBoneMatrixSource g_boneMatrices = nullptr;

void ResetBinding(TKZBoneBinding* binding) {
  binding->bound = 0;
  binding->boneIndex = -1;
  MatrixIdentity(&binding->offset);
}

// Limits instead of wrapping: 450 becomes 360, which is no turn at all, and not 90.
float ClampAngle(float degrees) {
  if (degrees < -360.0f) return -360.0f;
  if (degrees > 360.0f) return 360.0f;
  return degrees;
}

void IdentityPose(TKZHookUpPose* out) {
  out->position = {0.0f, 0.0f, 0.0f};
  out->rotation = {0.0f, 0.0f, 0.0f, 1.0f};
}

}  // namespace

// The hooks are shared by all hook-ups and replaced as a pair. Null is allowed for either, since
// both are tested before they are called.
void SetHookUpBoneHooks(TKZBoneFinder finder, TKZBoneMatrixSource matrices) {
  g_boneFinder = finder;
  g_boneMatrices = matrices;
}

// ---------------------------------------------------------------------------
// Animation link.

TKZAnimationLink::TKZAnimationLink() {
  // GetAnimation reads the cached target, so the link has to keep one.
  animation.SetCaching(true);
  animation.SetNotifyTarget(this);
}

// Detaches while this object is still whole, because the link holds it as its notify target.
TKZAnimationLink::~TKZAnimationLink() { animation.Detach(); }

void TKZAnimationLink::SerializeFields(TEStorageStream* stream) {
  TELink::SerializeFields(stream);
  stream->SerializeEmbedded(&animation, this, 20);
  // These defaults equal the member initialisers and the values in ResetAnimationLink; change all
  // three places together.
  stream->SerializeFloatDefault(speed, 1.0f, 21);
  stream->SerializeFloatDefault(fadeIn, 0.2f, 22);
  stream->SerializeFloatDefault(fadeOut, 0.2f, 23);
  stream->SerializeFloatDefault(loopStart, 0.0f, 24);
  stream->SerializeFloatDefault(loopEnd, 1.0f, 25);
}

void TKZAnimationLink::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TELink::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Link", "Animation resource to play", 0x410801, &animation);
  struct Accessor {
    const char* name;
    const char* description;
    float (TKZAnimationLink::*get)();
    void (TKZAnimationLink::*set)(float);
  };
  // The table holds pointers to virtual getters and setters, so a property set from the editor
  // gets the loop limits, and an override in a derived class is honoured.
  static const Accessor kAccessors[] = {
      {"Speed", "Speed to play the animation at. 1.0 is normal speed, higher is faster.", &TKZAnimationLink::GetSpeed,
       &TKZAnimationLink::SetSpeed},
      {"Fade In Time", "Time in which this animation blends into the previous one in seconds",
       &TKZAnimationLink::GetFadeIn, &TKZAnimationLink::SetFadeIn},
      {"Fade Out Time", "Time in which this animation blends out when stopped, in seconds",
       &TKZAnimationLink::GetFadeOut, &TKZAnimationLink::SetFadeOut},
      {"Loop Start",
       "Fraction of the total duration of the animation when the loop starts (if looping). Between 0 and 1.",
       &TKZAnimationLink::GetLoopStart, &TKZAnimationLink::SetLoopStart},
      {"Loop End", "Fraction of the total duration of the animation when the loop ends, between 0 and 1 ",
       &TKZAnimationLink::GetLoopEnd, &TKZAnimationLink::SetLoopEnd},
  };
  for (const Accessor& accessor : kAccessors) {
    if (!answer.Declare(accessor.name, accessor.description, kPropertyTypeFloat)) continue;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat((this->*accessor.get)()));
    else
      (this->*accessor.set)(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

void TKZAnimationLink::ResetAnimationLink() {
  animation.SetTarget(nullptr);
  speed = 1.0f;
  fadeIn = fadeOut = 0.2f;
  loopStart = 0.0f;
  loopEnd = 1.0f;
}

void TKZAnimationLink::DetachAnimation() { animation.Detach(); }

HRESULT TKZAnimationLink::AttachAnimation(TEObject* owner, TEResourceManager* manager) {
  return animation.Attach(owner, manager, nullptr);
}

// The limit is the current loop end, so the order of calls matters when the range moves. To go
// from 0-0.5 to 0.6-0.9, set the end first; setting the start first would store 0.5 in place of
// 0.6.
void TKZAnimationLink::SetLoopStart(float value) {
  if (value < 0.0f) value = 0.0f;
  if (value > loopEnd) value = loopEnd;
  loopStart = value;
}

// The mirror case of SetLoopStart: to move the range down, from 0.6-0.9 to 0.1-0.3, set the start
// first, or the end stops at 0.6.
void TKZAnimationLink::SetLoopEnd(float value) {
  if (value > 1.0f) value = 1.0f;
  if (value < loopStart) value = loopStart;
  loopEnd = value;
}

// A length of 3,000,000 at speed 1.5 gives 2,000,000. A negative speed gives a negative duration.
int64_t PlayDurationAtSpeed(int64_t length, float speed) {
  // Divided as doubles so that a zero speed yields infinity or not-a-number, which the test below
  // catches. The bounds there are plus and minus 2 to the 63rd, because converting a double
  // outside the int64_t range is undefined; the upper bound itself is already too large, hence >=
  // there and < below.
  const double quotient = static_cast<double>(length) / static_cast<double>(speed);
  // A speed of 0 (or one that overflows) has no play duration to give.
  if (!std::isfinite(quotient) || quotient >= 9.2233720368547758e18 || quotient < -9.2233720368547758e18) return 0;
  return static_cast<int64_t>(quotient);
}

int64_t TKZAnimationLink::GetPlayDuration() {
  TREAnimationResource* resource = GetAnimation();
  return resource ? PlayDurationAtSpeed(resource->duration, speed) : 0;
}

// Does not resolve anything itself: without a cached target the result is null. The class check
// guards the cast, so a target of another class also counts as no animation.
TREAnimationResource* TKZAnimationLink::GetAnimation() {
  TEResource* resource = animation.GetCachedTarget();
  return resource && resource->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(resource)
                                                                         : nullptr;
}

// ---------------------------------------------------------------------------
// Bone selection.

void TKZBoneSelection::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(boneName, 20);
}

void TKZBoneSelection::FillBoneChoices(TEStrings* choices) {
  if (!model_ || !choices) return;
  choices->SetCount(0);
  choices->Add("", 0);  // no bone
  const TREModelFrameSet& frames = model_->frameSet;
  // Unnamed frames are left out, so a position in the list is not a frame index. Frames "", "",
  // "hand" give the choices "", "hand": choice 1 is frame 2. Store the name, not the position.
  for (int32_t i = 0; i < frames.GetCount(); ++i)
    if (frames.GetFrame(i).name[0]) choices->Add(frames.GetFrame(i).name, 0);
}

// ---------------------------------------------------------------------------
// Hook-up.

void TKZHookUpR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&bone, this, 40);
  stream->SerializeVector3(preOffset, 41);
  stream->SerializeFloat(rotationX, 42);
  stream->SerializeFloat(rotationY, 43);
  stream->SerializeFloat(rotationZ, 44);
  stream->SerializeVector3(postOffset, 45);
  // The flag must pass through the stream before the test below: on reading, the value just loaded
  // decides whether 47 and 48 are read. The combined transform is taken as stored and is not
  // recomputed here from the offsets and angles.
  stream->SerializeByteDefault(identity, 1, 46);
  if (!identity) {
    stream->SerializeVector3(combinedPosition, 47);
    stream->SerializeQuat(combinedRotation, 48);
  }
}

void TKZHookUpR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Bone Selection", "", 0x400A058, &bone);
  const bool set = answer.IsSet();
  const uintptr_t word = answer.Word();
  // Taken after the base class and the bone selection have had their turn. If the status goes from
  // nonzero to 0 after this point, one of the offsets or angles below took the request.
  const int32_t before = value->status;
  answer.Vector3("Pre Rotation Offset", "", &preOffset);
  struct Angle {
    const char* name;
    float* field;
    void (*set)(TKZHookUpR*, float);
  };
  // Angles are set through the free functions, which clamp and recompute, while the two offsets
  // are written straight into their fields and rely on the update at the end.
  const Angle angles[] = {{"Rotation X (degrees)", &rotationX, &SetHookUpRotationX},
                          {"Rotation Y (degrees)", &rotationY, &SetHookUpRotationY},
                          {"Rotation Z (degrees)", &rotationZ, &SetHookUpRotationZ}};
  for (const Angle& angle : angles) {
    if (!answer.Declare(angle.name, "", kPropertyTypeFloat)) continue;
    if (set)
      angle.set(this, FloatFromPropertyWord(word));
    else
      answer.SetWord(PropertyWordFromFloat(*angle.field));
    answer.Answered();
  }
  answer.Vector3("Post Rotation Offset", "", &postOffset);
  // An offset changed through the editor changes the combined transform.
  if (set && before != 0 && value->status == 0) UpdateHookUpTransform(this);
}

void UpdateHookUpTransform(TKZHookUpR* h) {
  // Whole turns count as no rotation: angles of 360, 0 and -360 with zero offsets still give the
  // identity. The comparison is exact, so an angle of 0.001 takes the full path.
  const bool zeroAngles = std::fmod(h->rotationX, 360.0f) == 0.0f && std::fmod(h->rotationY, 360.0f) == 0.0f &&
                          std::fmod(h->rotationZ, 360.0f) == 0.0f;
  const bool zeroOffsets = h->preOffset.x == 0.0f && h->preOffset.y == 0.0f && h->preOffset.z == 0.0f &&
                           h->postOffset.x == 0.0f && h->postOffset.y == 0.0f && h->postOffset.z == 0.0f;
  if (zeroAngles && zeroOffsets) {
    // The combined values are reset along with the flag, so that code reading them directly sees
    // no leftover of an earlier offset.
    h->identity = 1;
    h->combinedPosition = {0.0f, 0.0f, 0.0f};
    h->combinedRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  h->identity = 0;
  TEMatrix4x4 m;
  // The order is part of the meaning of the saved angles: pre offset, X, Y, Z, post offset.
  // Rotations do not commute, so swapping two steps would move what is attached wherever more than
  // one angle is set.
  MatrixFromTranslation(&m, h->preOffset);
  MatrixRotateX(&m, h->rotationX * kRadiansPerDegree);
  MatrixRotateY(&m, h->rotationY * kRadiansPerDegree);
  MatrixRotateZ(&m, h->rotationZ * kRadiansPerDegree);
  MatrixTranslateByPoint(h->postOffset, &m);
  // The translation sits in the fourth row of the matrix; the quaternion takes the rotation.
  h->combinedPosition = {m.m[3][0], m.m[3][1], m.m[3][2]};
  QuaternionFromMatrix(&h->combinedRotation, m);
}

void SetHookUpRotationX(TKZHookUpR* hookUp, float degrees) {
  hookUp->rotationX = ClampAngle(degrees);
  UpdateHookUpTransform(hookUp);
}

void SetHookUpRotationY(TKZHookUpR* hookUp, float degrees) {
  hookUp->rotationY = ClampAngle(degrees);
  UpdateHookUpTransform(hookUp);
}

void SetHookUpRotationZ(TKZHookUpR* hookUp, float degrees) {
  hookUp->rotationZ = ClampAngle(degrees);
  UpdateHookUpTransform(hookUp);
}

// An empty bone name is a valid binding to the entity itself: it succeeds with bone index -1, even
// without a model. A name that cannot be found, or one given without a model or finder, fails with
// -1 and leaves the binding reset.
int32_t BindHookUp(TREModelResource* model, TKZBoneBinding* binding, const TKZHookUpR* hookUp) {
  if (!binding || !hookUp) return -1;
  ResetBinding(binding);
  if (!hookUp->bone.boneName.IsEmpty()) {
    const int32_t bone = model && g_boneFinder ? g_boneFinder(model, hookUp->bone.boneName.CStr()) : -1;
    if (bone < 0) {
      ResetBinding(binding);
      return -1;
    }
    binding->boneIndex = bone;
  }
  if (!hookUp->IsIdentity())
    MatrixFromQuaternionTranslation(hookUp->combinedRotation, hookUp->combinedPosition, &binding->offset);
  binding->bound = 1;
  return 0;
}

int32_t ComputeHookUpPose(const TKZHookUpContext* context, const TKZHookUpR* hookUp, TKZHookUpPose* out) {
  if (!out) return -1;
  // Filled in before the checks, so a caller that ignores a failure still holds an identity pose.
  IdentityPose(out);
  if (!context || !hookUp) return -1;
  TKZBoneBinding binding;
  // Binds afresh on each call into a local binding, so an edited bone name or offset shows at the
  // next pose. The price is a bone lookup by name each time.
  const int32_t bound = BindHookUp(context->model, &binding, hookUp);
  if (bound < 0) return bound;
  TEMatrix4x4 world;
  // Starts from the entity's transform and multiplies the bone, then the offset, in front of it,
  // which places the offset in the bone's space and the bone in the entity's. With no bone and no
  // rotation, an entity at (10, 0, 0) and an offset of (0, 2, 0) give (10, 2, 0).
  MatrixFromQuaternionTranslation(context->rotation, context->position, &world);
  // The bone is optional here: without a mixer, or when the matrix source answers a negative
  // value, the pose is built from the entity and the offset and the call still returns 0.
  if (context->mixer && context->model && binding.boneIndex >= 0 && g_boneMatrices) {
    TEMatrix4x4 bone;
    if (g_boneMatrices(context->mixer, context->model, binding.boneIndex, &bone) >= 0) MatrixPreMultiply(bone, &world);
  }
  if (!hookUp->IsIdentity()) MatrixPreMultiply(binding.offset, &world);
  out->position = {world.m[3][0], world.m[3][1], world.m[3][2]};
  QuaternionFromMatrix(&out->rotation, world);
  return 0;
}

void ResetHookUpInstance(TKZHookUpInstance* instance) {
  if (!instance) return;
  instance->hookUp = nullptr;
  instance->entity.ReleaseRef();
  instance->context = TKZHookUpContext{};
  instance->value = 1.0f;
  ResetBinding(&instance->binding);
}

int32_t AttachHookUpInstance(TREModelResource* model, const void* mixer, TKZHookUpInstance* instance,
                             TKZHookUpR* hookUp, TKZLocalEntity* entity, float value) {
  if (!instance) return -1;
  // Drops the previous entity reference before the new arguments are checked, so a failed attach
  // does not leave the old attachment in place.
  ResetHookUpInstance(instance);
  if (!hookUp || !entity) return -1;
  // The hook-up, model and mixer are kept as plain pointers and must outlive the instance or its
  // next reset; the entity is held through a reference.
  instance->hookUp = hookUp;
  instance->entity = entity;
  instance->value = value;
  instance->context.mixer = mixer;
  instance->context.model = model;
  const int32_t result = BindHookUp(model, &instance->binding, hookUp);
  // An instance is either fully attached or empty, so later code need not handle a half-filled
  // one.
  if (result < 0) ResetHookUpInstance(instance);
  return result;
}

int32_t GetHookUpInstancePose(TKZHookUpInstance* instance, TKZHookUpPose* out) {
  if (!out) return -1;
  auto* entity = instance ? instance->entity.As<TKZLocalEntity>() : nullptr;
  if (!instance || !instance->hookUp || !entity) {
    IdentityPose(out);
    return -1;
  }
  // Position and rotation are refreshed on each call, but mixer and model stay those given at
  // attach. When the entity gets another model or mixer, attach again.
  const TKZTransform& transform = entity->GetWorldTransform();
  instance->context.position = transform.position;
  instance->context.rotation = transform.rotation;
  return ComputeHookUpPose(&instance->context, instance->hookUp, out);
}

void RegisterHookUpClasses() {
  RegisterObjectClass<TKZAnimationLink>();
  RegisterObjectClass<TKZBoneSelection>();
  RegisterObjectClass<TKZHookUpR>();
}
