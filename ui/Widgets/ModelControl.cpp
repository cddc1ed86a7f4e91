/*
 * Shows a 3D model, optionally animated, at a spot given by the control's alignment in its parent.
 * ResolveModel turns the model link into model_ and rebuilds the pose whenever the result differs;
 * Update then runs the mixer and writes the animated matrices into frames_. At drawing time
 * DrawModel has BuildDraw fill a record with placement, scale, pose and lights, and submits it to
 * the manager. The pose state (model_, track_, currentAnimation_, frames_ and the mixer's
 * reference frames) belongs together and has to be changed together.
 */
#include "ui/Widgets/ModelControl.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelResource.h"
#include "render/Device/REDevice.h"
#include "ui/ResourceManager.h"
#include "ui/WidgetManager.h"

namespace {
constexpr uint32_t kPropertyTypeDepthOrder = 0x710029;
constexpr float kRadiansToDegrees = 57.2957763671875f;
constexpr float kDegreesToRadians = 0.01745329238474369f;
constexpr int64_t kTrackFadeOut = 100000;
constexpr float kReferenceLines = 1080.0f;

void Normalised(const float* in, float* out) {
  const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
  // A zero vector stays zero instead of dividing by its length and yielding NaN.
  for (int32_t i = 0; i < 3; ++i) out[i] = length > 0.0f ? in[i] / length : 0.0f;
}

// The anchor along one axis: the alignment's value 0-4 (others: the edge).
float Anchor(int32_t align, float edge, float parent, int32_t nearOffset, float nearPct, int32_t farOffset,
             float farPct) {
  // With edge 100, parent 400, near offset 10 and 5 percent, nearValue is 130; with far offset 30
  // and 10 percent, farValue is 430. Alignment 3 then gives 280, their middle, while 4 gives 300
  // whatever the offsets are.
  const float nearValue = edge + static_cast<float>(nearOffset) + parent * nearPct * 0.01f;
  const float farValue = edge + parent - static_cast<float>(farOffset) - parent * farPct * 0.01f;
  switch (align) {
    case 1: return nearValue;
    case 2: return farValue;
    case 3: return (nearValue + farValue) * 0.5f;
    case 4: return edge + parent * 0.5f;
    default: return edge;
  }
}
}  // namespace

Tint3DModelControl::Tint3DModelControl() {
  modelLink.AddRef();
  animationLink.AddRef();
  modelLink.SetNotifyTarget(this);
  animationLink.SetNotifyTarget(this);
}

Tint3DModelControl::~Tint3DModelControl() {
  if (TRETrackAM* track = GetTrack()) mixer_.FadeOutTrack(track, kTrackFadeOut);
  track_ = nullptr;
  mixer_.RemoveAllTracks();
  modelLink.Detach();
  animationLink.Detach();
}

void Tint3DModelControl::SerializeFields(TEStorageStream* stream) {
  TintControl::SerializeFields(stream);
  stream->SerializeEmbedded(&animationLink, this, 50);
  stream->SerializeEmbedded(&modelLink, this, 51);
  stream->SerializeEnum(&depthOrder, 4, 52);
  stream->SerializeByte(scaleWithViewport, 53);
  stream->SerializeFloat(scale, 54);
  // The angles travel as one vector and are copied back afterwards, which is how loaded values
  // reach the fields. They are stored in radians.
  TEVector3 angles{angleX, angleY, angleZ};
  stream->SerializeVector3(angles, 55);
  angleX = angles.x;
  angleY = angles.y;
  angleZ = angles.z;
  stream->SerializeByteDefault(lightingSet, 0, 56);
}

void Tint3DModelControl::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Model", "", control_types::kImageLink, &modelLink);
  answer.Member("Animation", "", control_types::kImageLink, &animationLink);
  for (auto [name, field] : {std::pair<const char*, float*>{"Angle X", &angleX}, {"Angle Y", &angleY},
                             {"Angle Z", &angleZ}}) {
    if (!answer.Declare(name, "", kPropertyTypeFloat)) continue;
    // The property speaks degrees while the field holds radians, so 90 is kept as about 1.5708.
    if (answer.IsGet()) answer.SetWord(PropertyWordFromFloat(*field * kRadiansToDegrees));
    else *field = FloatFromPropertyWord(answer.Word()) * kDegreesToRadians;
    answer.Answered();
  }
  if (answer.Declare("Scale (>=0.0)", "", kPropertyTypeFloat)) {
    // fmax turns negative input into 0, and NaN as well, since it returns the operand that is a
    // number.
    if (answer.IsGet()) answer.SetWord(PropertyWordFromFloat(scale));
    else scale = std::fmax(FloatFromPropertyWord(answer.Word()), 0.0f);
    answer.Answered();
  }
  answer.Enum("Depth Order", "", kPropertyTypeDepthOrder, &depthOrder);
  answer.Bool("Scale with Viewport", "", &scaleWithViewport);
  if (answer.Declare("Lighting Set Index (0-11)", "", kPropertyTypeInt)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(lightingSet));
    } else {
      // Only the low byte counts, and it is capped at the last set: -1 arrives as 255 and selects
      // the last one.
      const auto low = static_cast<uint8_t>(IntFromPropertyWord(answer.Word()) & 0xFF);
      lightingSet = low > kLightingSetCount - 1 ? kLightingSetCount - 1 : low;
    }
    answer.Answered();
  }
}

// Packs register and unload on the core thread: a lookup holds the
// manager's resource lock.
TEResource* Tint3DModelControl::LookUp(TEResourceLink& link) {
  return TintManager::LookUpResource(link, manager_ ? manager_->GetResourceLock() : nullptr);
}

// Update and BuildDraw call this each time instead of trusting model_, so a model that registers
// late is picked up and one that has gone is let go before its data is used. An unchanged result
// costs only the lookup and leaves the pose alone.
TREModelResource* Tint3DModelControl::ResolveModel() {
  TEResource* target = LookUp(modelLink);
  auto* model = target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target)
                                                                       : nullptr;
  if (model != model_) {
    // A model that went (its pack unloaded) takes its pose with it: the
    // mixer's frame views and the track's animation belong to it.
    if (TRETrackAM* playing = GetTrack()) mixer_.StopTrack(playing, 0);
    track_ = nullptr;
    mixer_.RemoveAllTracks();
    // The reference points into the old model's frameSet, so it must not outlive that model.
    mixer_.referenceFrameSet = nullptr;
    currentAnimation_ = nullptr;
    frames_.SetCount(0);
    model_ = model;
    if (model_) RefreshPose();
  }
  return model_;
}

void Tint3DModelControl::SetRestPose() {
  if (!model_) return;
  const TREModelFrameSet& frames = model_->frameSet;
  frames_.SetCapacity(frames.GetMatrixCount());
  frames_.SetCount(frames.GetMatrixCount());
  // The count is checked again after resizing, so the matrices are written only if the array
  // really has room for all of them.
  if (frames_.GetCount() > 0 && frames_.GetCount() == frames.GetMatrixCount())
    frames.ComputeAllFrameMatrices(frames_.GetMatrices());
}

void Tint3DModelControl::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintControl::SetParent(resourceSource, parent, manager);
  AttachControlLink(this, &modelLink);
  AttachControlLink(this, &animationLink);
  // Clearing model_ makes ResolveModel see a change whenever the link resolves, so the pose is
  // rebuilt under the new parent even for the same model.
  model_ = nullptr;
  ResolveModel();
}

void Tint3DModelControl::DetachAll() {
  modelLink.Detach();
  animationLink.Detach();
  TintControl::DetachAll();
}

void Tint3DModelControl::RefreshPose() {
  if (!model_) return;
  // The rest pose comes first because it sizes frames_; Update computes animated matrices only
  // into a non-empty array.
  SetRestPose();
  StartAnimation();
}

// Does nothing while the link does not resolve to an animation; BuildDraw calls it again on later
// draws until one starts.
void Tint3DModelControl::StartAnimation() {
  TEResource* target = LookUp(animationLink);
  if (target && target->IsKindOf(TREAnimationResource::kClassId))
    PlayAnimation(static_cast<TREAnimationResource*>(target));
}

// The old track is stopped before anything else, so null simply ends the playback.
// currentAnimation_ is set last, after the mixer has accepted the track, so a failed start leaves
// it null and the other methods treat the model as not animated.
void Tint3DModelControl::PlayAnimation(TREAnimationResource* animation) {
  if (TRETrackAM* playing = GetTrack()) mixer_.StopTrack(playing, 0);
  track_ = nullptr;
  currentAnimation_ = nullptr;
  if (!animation) return;
  if (model_) mixer_.referenceFrameSet = &model_->frameSet;
  if (mixer_.AddTrack(track_, animation, 0) < 0 || !GetTrack()) return;
  mixer_.StartTrack(GetTrack(), 0);
  currentAnimation_ = animation;
}

// Takes its angles in degrees, like the properties. A pose without an animation leaves the current
// one playing.
void Tint3DModelControl::SetPose(const TintModelPose& pose) {
  angleX = pose.angleX * 0.017453292f;
  angleY = pose.angleY * 0.017453292f;
  angleZ = pose.angleZ * 0.017453292f;
  scale = std::fmax(pose.scale, 0.0f);
  if (pose.animation) PlayAnimation(pose.animation);
}

void Tint3DModelControl::Update(const int64_t* now, int64_t elapsed) {
  TintControl::Update(now, elapsed);
  // ResolveModel has to run before the mixer: it drops the tracks of a model that has gone. A
  // hidden control stops here, so its mixer is not advanced.
  if (!now || !manager_ || !IsVisibleInTree() || !ResolveModel()) return;
  mixer_.Update(*now, false, 255);
  if (currentAnimation_ && frames_.GetCount() > 0)
    mixer_.ComputeFrameMatrices(nullptr, frames_.GetMatrices(), frames_.GetCount(), &model_->frameSet);
}

// Every refusal comes before the first write to out, so on false the caller's record is unchanged.
bool Tint3DModelControl::BuildDraw(float aspect, int32_t canvasWidth, int32_t canvasHeight, int32_t viewportHeight,
                                   TintModelDraw* out) {
  if (!out || !IsVisibleInTree()) return false;
  if (!ResolveModel()) {
    // A link naming nothing drawable leaves the control undrawn.
    if (!warned_ && !modelLink.GetReference().IsEmpty()) {
      DebugPrintf("Interface model %s: \"%s\" names no model", kDebugWarning, name_.CStr(),
                  modelLink.GetReference().CStr());
      warned_ = 1;
    }
    return false;
  }
  // A model whose animation is named but not yet available is held back instead of appearing in
  // its rest pose. With an empty link it is drawn without waiting.
  if (!animationLink.GetReference().IsEmpty() && !currentAnimation_) {
    StartAnimation();
    if (!currentAnimation_) {
      if (!warned_) {
        DebugPrintf("Interface model %s: \"%s\" names no animation", kDebugWarning, name_.CStr(),
                    animationLink.GetReference().CStr());
        warned_ = 1;
      }
      return false;
    }
  }
  // All three sizes are divisors further down.
  if (viewportHeight <= 0 || canvasWidth <= 0 || canvasHeight <= 0) return false;
  TEMatrix4x4 world, turn;
  MatrixIdentity(&world);
  // Matrix products do not commute, so the sequence X, Y, Z and then the placement is part of the
  // result.
  MatrixRotationX(&turn, angleX);
  MatrixMultiplyInPlace(turn, &world);
  MatrixRotationY(&turn, angleY);
  MatrixMultiplyInPlace(turn, &world);
  MatrixRotationZ(&turn, angleZ);
  MatrixMultiplyInPlace(turn, &world);
  // Without a parent both sizes are 0, so percentages add nothing and centring falls on the edge
  // itself.
  const float parentWidth = parent_ ? static_cast<float>(parent_->GetWidth()) : 0.0f;
  const float parentHeight = parent_ ? static_cast<float>(parent_->GetHeight()) : 0.0f;
  const float x = Anchor(alignWidth, static_cast<float>(GetScreenLeft()), parentWidth, alLeftOffset, alLeftPct,
                         alRightOffset, alRightPct);
  const float y = Anchor(alignHeight, static_cast<float>(GetScreenTop()), parentHeight, alTopOffset, alTopPct,
                         alBottomOffset, alBottomPct);
  const float a = aspect < 0.0f ? 0.0f : aspect;
  TEMatrix4x4 place;
  // Canvas pixels become units of one canvas height with the origin in the middle, x growing to
  // the left and y upwards. At aspect 1.6, x 320 of 1280 gives 0.8 - 0.4 = 0.4, and y 200 of 800
  // gives 0.25.
  MatrixFromTranslation(&place, TEVector3{a * 0.5f - a * x / static_cast<float>(canvasWidth),
                                          0.5f - y / static_cast<float>(canvasHeight), kDepth});
  MatrixMultiplyInPlace(place, &world);
  out->model = model_;
  out->world = world;
  // Without the flag the scale is corrected against 1080 lines: a scale of 1 becomes 2 in a
  // viewport 540 high and 0.5 in one 2160 high. With it the value passes unchanged.
  out->scale = scaleWithViewport ? scale : scale * kReferenceLines / static_cast<float>(viewportHeight);
  const bool posed = currentAnimation_ && frames_.GetCount() > 0;
  // This points into frames_ and copies nothing, so the record holds only until the pose is next
  // rebuilt or resized. Null with a count of 0 stands for a model without an animated pose.
  out->frames = posed ? frames_.GetMatrices() : nullptr;
  out->frameCount = posed ? frames_.GetCount() : 0;
  const TintLightingSet& lights = manager_->GetLightingSet(lightingSet);
  out->ambient = lights.ambient;
  for (int32_t i = 0; i < 2; ++i) {
    Normalised(lights.lights[i].direction, out->directions[i]);
    out->colours[i] = lights.lights[i].colour;
  }
  return true;
}

// Needs a manager and a batcher with a device, since aspect and viewport height come from there;
// if either is absent, or BuildDraw refuses, nothing is submitted.
void Tint3DModelControl::DrawModel(TKZRenderer* renderer) {
  if (!manager_) return;
  TREDevice* device = manager_->GetBatcher() ? manager_->GetBatcher()->GetDevice() : nullptr;
  if (!device) return;
  TintModelDraw draw;
  if (BuildDraw(device->aspect, manager_->GetCanvasWidth(), manager_->GetCanvasHeight(),
                device->viewport.bottom - device->viewport.top, &draw))
    manager_->SubmitModel(draw, renderer);
}

void RegisterModelControlClass() { RegisterObjectClass<Tint3DModelControl>(); }
