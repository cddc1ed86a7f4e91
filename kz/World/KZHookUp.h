// Three building blocks entity resources embed: the animation link (an
// animation resource with its playback speed, blend times and loop range),
// the bone selection (one bone of a model by name) and the hook-up resource
// (something attached to a bone of an entity's model with an offset and a
// rotation), with the routines that bind a hook-up to a model and compute
// its world pose each frame.
//
// Bones are found through the model layer's bone finder and posed through
// its mixer hook, both installed by the model layer; without them a named
// bone is not found and a bone adds no transform.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "base/Resource/ELink.h"
#include "base/Text/EString.h"
#include "render/Models/REModelLinks.h"

class TEResourceManager;
class TEStrings;
class TKZLocalEntity;
class TREModelResource;

// An animation's length (microseconds) played at the speed: the length over
// the speed, truncated; 0 when that is not a finite 64-bit value (a speed
// of 0, or one so small or not a number, from a pack).
int64_t PlayDurationAtSpeed(int64_t length, float speed);

class TKZAnimationLink : public TELink {
  TE_CLASS_INFO(TKZAnimationLink, TELink, 0x4000106)

 public:
  TKZAnimationLink();
  ~TKZAnimationLink() override;

  // 20 the animation link (embedded), 21 speed, 22 fade-in, 23 fade-out,
  // 24 loop start, 25 loop end.
  void SerializeFields(TEStorageStream* stream) override;
  // "Link", "Speed", "Fade In Time", "Fade Out Time", "Loop Start",
  // "Loop End".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // No target; speed 1, fades 0.2, loop 0 to 1.
  virtual void ResetAnimationLink();
  virtual void DetachAnimation();
  // Attaches the animation link to the manager with the owner.
  virtual HRESULT AttachAnimation(TEObject* owner, TEResourceManager* manager);
  virtual TREAnimationLink* GetAnimationResourceLink() { return &animation; }
  virtual float GetSpeed() { return speed; }
  virtual void SetSpeed(float value) { speed = value; }
  virtual float GetFadeIn() { return fadeIn; }
  virtual void SetFadeIn(float value) { fadeIn = value; }
  virtual float GetFadeOut() { return fadeOut; }
  virtual void SetFadeOut(float value) { fadeOut = value; }
  virtual float GetLoopStart() { return loopStart; }
  // Clamped to [0, loop end].
  virtual void SetLoopStart(float value);
  virtual float GetLoopEnd() { return loopEnd; }
  // At most 1, and not below the loop start.
  virtual void SetLoopEnd(float value);
  // The animation's duration divided by the speed (microseconds); 0 without
  // an animation, and 0 when the quotient is not a finite 64-bit value (a
  // speed of 0).
  virtual int64_t GetPlayDuration();
  // The cached animation resource, or null.
  virtual TREAnimationResource* GetAnimation();

  TREAnimationLink animation;
  float speed = 1.0f;
  float fadeIn = 0.2f;
  float fadeOut = 0.2f;
  float loopStart = 0.0f;
  float loopEnd = 1.0f;
};

class TKZBoneSelection : public TEObject {
  TE_CLASS_INFO(TKZBoneSelection, TEObject, 0x400010F)

 public:
  TKZBoneSelection() = default;

  // 20 the bone name.
  void SerializeFields(TEStorageStream* stream) override;
  virtual void SetBoneModel(TREModelResource* model) { model_ = model; }
  virtual const TEString& GetBoneName() { return boneName; }
  virtual void SetBoneName(const char* name) { boneName = name ? name : ""; }
  // Without a model nothing; else the list becomes an empty entry (no bone)
  // followed by every named frame of the model in frame order, values 0.
  virtual void FillBoneChoices(TEStrings* choices);

  TEString boneName;

 private:
  TREModelResource* model_ = nullptr;  // not counted
};

class TKZHookUpR : public TEObject {
  TE_CLASS_INFO(TKZHookUpR, TEObject, 0x4000110)

 public:
  TKZHookUpR() = default;

  // 40 bone selection (embedded), 41 pre-rotation offset, 42-44 rotations,
  // 45 post-rotation offset, 46 identity flag; 47 combined position and 48
  // combined rotation only when not the identity.
  void SerializeFields(TEStorageStream* stream) override;
  // "Bone Selection", "Pre Rotation Offset", "Rotation X (degrees)", ...,
  // "Post Rotation Offset"; a set recomputes the combined transform.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  bool IsIdentity() const { return identity != 0; }

  TKZBoneSelection bone;
  TEVector3 preOffset = {0.0f, 0.0f, 0.0f};
  float rotationX = 0.0f;
  float rotationY = 0.0f;
  float rotationZ = 0.0f;
  TEVector3 postOffset = {0.0f, 0.0f, 0.0f};
  uint8_t identity = 1;
  TEVector3 combinedPosition = {0.0f, 0.0f, 0.0f};
  TEQuaternion combinedRotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

// One bound hook-up: whether bound, the bone (-1 none) and the offset
// matrix (identity when reset).
struct TKZBoneBinding {
  int32_t bound = 0;
  int32_t boneIndex = -1;
  TEMatrix4x4 offset;
};

// Where a hook-up is computed: the entity's mixer and model, its position
// and rotation.
struct TKZHookUpContext {
  const void* mixer = nullptr;
  TREModelResource* model = nullptr;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

struct TKZHookUpPose {
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
};

// What a user of a hook-up keeps.
struct TKZHookUpInstance {
  TKZHookUpR* hookUp = nullptr;
  TERef entity;  // TKZLocalEntity
  TKZHookUpContext context;
  float value = 1.0f;
  TKZBoneBinding binding;
};

// The model layer's hooks: the bone index of the model's frame named
// `name` (case ignored, searched from the last frame; -1 when there is no
// such frame or it has no bone), and the bone's current matrix in the
// mixer's pose (negative on failure).
using TKZBoneFinder = int32_t (*)(const TREModelResource* model, const char* name);
using TKZBoneMatrixSource = int32_t (*)(const void* mixer, const TREModelResource* model, int32_t bone,
                                        TEMatrix4x4* out);
void SetHookUpBoneHooks(TKZBoneFinder finder, TKZBoneMatrixSource matrices);

void UpdateHookUpTransform(TKZHookUpR* hookUp);
// Clamp to [-360, 360], store, recompute.
void SetHookUpRotationX(TKZHookUpR* hookUp, float degrees);
void SetHookUpRotationY(TKZHookUpR* hookUp, float degrees);
void SetHookUpRotationZ(TKZHookUpR* hookUp, float degrees);
int32_t BindHookUp(TREModelResource* model, TKZBoneBinding* binding, const TKZHookUpR* hookUp);
int32_t ComputeHookUpPose(const TKZHookUpContext* context, const TKZHookUpR* hookUp, TKZHookUpPose* out);
int32_t AttachHookUpInstance(TREModelResource* model, const void* mixer, TKZHookUpInstance* instance,
                             TKZHookUpR* hookUp, TKZLocalEntity* entity, float value);
int32_t GetHookUpInstancePose(TKZHookUpInstance* instance, TKZHookUpPose* out);
void ResetHookUpInstance(TKZHookUpInstance* instance);

void RegisterHookUpClasses();
