/*
 * Turns the commands, frame updates and render calls an image receives into multimedia playback,
 * fading, occlusion results, model draws and task icons. Commands mostly store state: UpdateFrame
 * then advances the multimedia and the icon decay with the frame's times, and the render calls
 * read what is left. Game-specific services are reached through GetLocalScene, and a null answer
 * there makes the image skip that service. Times are scene times in microseconds, turned into
 * seconds where alphas and strengths change. UpdateFrame has to run before RenderFrame, because
 * the distance alpha advances by the elapsed time stored there.
 */
#include "game/Entity/Core/LocalImage.h"
#include "kz/World/KZAnnouncement.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/System/EDebug.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Core/KZClient.h"
#include "kz/World/KZScene.h"
#include "render/Models/REModelDraw.h"
#include "render/Models/REModelResource.h"
#include "sound/Multimedia.h"

namespace {

// Reads the index-th 4-byte word of a block; memcpy lets the block lie at any alignment. Nothing
// is checked here, so the caller must first make sure that the block holds (index + 1) * 4 bytes.
int32_t Word(const void* data, int32_t index) {
  int32_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t*>(data) + index * 4, sizeof(value));
  return value;
}

}  // namespace

// A dynamic_cast of null gives null, so one null test by the caller covers an image without a
// manager, a manager without a scene and a scene that does not offer the game's services.
TLocalImageScene* TLocalImage::GetLocalScene() const {
  TKZScene* scene = manager ? manager->GetScene() : nullptr;
  return dynamic_cast<TLocalImageScene*>(scene);
}

void TLocalImage::EnterScene(TKZScene* scene) {
  TKZLocalImage::EnterScene(scene);
  TMultimediaI* player = GetMultimediaPlayer();
  if (!player) return;
  // An index is drawn from the scene's counter only for images with a player. In a plain scene
  // sceneIndex keeps its value, and the player is still given its owner below.
  if (TLocalImageScene* local = dynamic_cast<TLocalImageScene*>(scene)) {
    sceneIndex = local->NextImageIndex();
    local->GetFrameTimes(frameTimes);
  }
  player->SetOwner(this, scene, sceneIndex);
}

void TLocalImage::UpdateMultimedia() {
  TMultimediaI* player = GetMultimediaPlayer();
  if (!player) return;
  // The position is refreshed before the update so that the player works from where the image
  // stands now.
  player->imagePosition = GetTransformRecord()->position;
  player->Update(GetSceneTime());
}

void TLocalImage::LeaveScene() {
  if (TMultimediaI* player = GetMultimediaPlayer()) {
    // One last update brings the player to the present scene time before it is stopped. It is
    // skipped if no UpdateFrame has come yet. The owner is cleared while the image is still in the
    // scene, before the base class leaves it.
    if (frameState & kFrameTimesTaken) UpdateMultimedia();
    player->StopAll();
    player->SetOwner(nullptr, nullptr, -1);
  }
  TKZLocalImage::LeaveScene();
}

void TLocalImage::UpdateFrame(const TKZImageFrameRecord& frame) {
  TKZLocalImage::UpdateFrame(frame);
  frameTimes[0] = frame.frameTime[0];
  frameTimes[1] = frame.frameTime[1];
  // This bit lies outside kShownAgainMask, so the visibility bookkeeping in AdvanceDistanceAlpha
  // does not clear it.
  frameState |= kFrameTimesTaken;
  lastFrameElapsed = frame.elapsed;
  UpdateMultimedia();
  // The strength falls by 1 per second and stops at 0: a frame of 250000 microseconds takes 1.0 to
  // 0.75.
  if (iconStrength > 0.0f)
    iconStrength = std::max(0.0f, iconStrength - static_cast<float>(static_cast<double>(frame.elapsed) * 0.000001));
}

void TLocalImage::HandleCommand(int32_t command, const void* data, int32_t length) {
  TMultimediaI* player = GetMultimediaPlayer();
  switch (command) {
    case kCommandStart:
    case kCommandStop: {
      // The cast to int32_t keeps the comparison signed. Against the unsigned sizeof a negative
      // length would turn into a huge value and pass.
      if (!player || !data || length < static_cast<int32_t>(sizeof(TMultimediaStartPayload))) return;
      TMultimediaStartPayload payload;
      std::memcpy(&payload, data, sizeof(payload));
      if (command == kCommandStop) {
        player->StopRecord(payload);
        return;
      }
      player->AddRecord(payload);
      SetWantsFrameUpdate(true);
      // With one of bits 4 to 7 of sceneBits set the new record is updated at once instead of
      // waiting for the next frame.
      if (sceneBits & 0xF0) UpdateMultimedia();
      return;
    }
    case kCommandSetItem:
    case kCommandClearItem: {
      if (!player || !data || length < TMultimediaI::kPositionRecordSize) return;
      TMultimediaPositionRecord record;
      std::memcpy(&record, data, sizeof(record));
      // The slot comes from the command's data, so both ends of the range are checked before the
      // player sees it.
      if (record.slot < 0 || record.slot >= TMultimediaI::kPositionSlots) {
        DebugPrintf("Image command %d: position slot %d outside 0-4 ignored", 2, command, record.slot);
        return;
      }
      if (command == kCommandSetItem)
        player->StorePosition(record);
      else
        player->ClearPosition(record);
      return;
    }
    case kCommandStopAll:
      if (player) player->StopAll();
      return;
    case kCommandFadeOut: {
      if (!data || length < 16) return;
      int64_t span[2];
      std::memcpy(span, data, sizeof(span));
      // The block holds a delay and a duration. At scene time 5000000 the pair 1000000 and 2000000
      // gives a start of 6000000 and an end of 8000000. The saturated sums keep a huge value from
      // wrapping round to a time in the past.
      fadeStartTime = AddMicrosecondsSaturated(GetSceneTime(), span[0]);
      fadeEndTime = AddMicrosecondsSaturated(fadeStartTime, span[1]);
      return;
    }
    case kCommandCameraEffect: {
      // The receiver copies a whole record: a shorter block is refused.
      TLocalImageScene* scene = GetLocalScene();
      if (!data || !scene) return;
      if (length < kCameraEffectRecordSize) {
        DebugPrintf("Image command 8288: a camera effect of %d bytes ignored", 2, length);
        return;
      }
      const int32_t players = scene->GetPlayerCount();
      for (int32_t i = 0; i < players; ++i) scene->ApplyCameraEffect(data);
      return;
    }
    case kCommandPlayEffect: {
      TLocalImageScene* scene = GetLocalScene();
      if (!data || !scene || length < static_cast<int32_t>(sizeof(TMultimediaPlayRecord))) return;
      TMultimediaPlayRecord record;
      std::memcpy(&record, data, sizeof(record));
      // The record carries a pointer that was copied as raw bytes, so the description must still
      // be alive when the command is handled.
      if (record.description && record.description->soundReference)
        scene->PlayEffect(record.description->soundReference, record.description->word, record, 127, -1);
      return;
    }
    case kCommandIconReference:
      if (data && length >= 4) iconReference = Word(data, 0);
      return;
    case kCommandSetArray: {
      if (!player) return;
      TMultimediaTargetRecord record;
      if (!UnpackTargetRecord(data, length, &record)) {
        DebugPrintf("Image command 8307: a target block of %d bytes ignored", 2, length);
        return;
      }
      player->StoreTargets(std::move(record));
      return;
    }
    default:
      return;
  }
}

bool TLocalImage::IsAnimating() {
  TMultimediaI* player = GetMultimediaPlayer();
  return (player && player->HasRunningEntries()) || iconStrength > 0.0f;
}

void TLocalImage::Render(void*) { RenderImageIcon(); }

void TLocalImage::RenderFrame(void* argument) {
  // Uses the elapsed time stored by UpdateFrame, and runs before Render so that drawing sees this
  // frame's alpha.
  AdvanceDistanceAlpha(static_cast<float>(static_cast<double>(lastFrameElapsed) * 0.000001));
  Render(argument);
}

void TLocalImage::AdvanceDistanceAlpha(float dt) {
  const float target = GetTargetAlpha();
  bool first = false;
  // The first call starts from an end value, so an image whose target is already 1 appears in full
  // instead of fading in.
  if (distanceAlpha == -1.0f) {
    distanceAlpha = target == 1.0f ? 1.0f : 0.0f;
    first = true;
  }
  // Rising takes half a second from 0 to 1. Towards a lower target the alpha steps down and is
  // then cut to the target if still above it: from 1.0 with target 0.5 and dt 0.1 it steps to 0.8
  // and ends at 0.5.
  if (target >= 1.0f) {
    distanceAlpha = std::min(1.0f, distanceAlpha + 2.0f * dt);
  } else {
    distanceAlpha = std::max(0.0f, distanceAlpha - 2.0f * dt);
    if (target < distanceAlpha) distanceAlpha = target;
  }
  const bool shown = IsVisible();
  // The low four bits remember that the image was hidden. When it shows again the alpha jumps to
  // the target, so no fade plays for a change that happened out of sight. On the very first call
  // the start value chosen above stands instead.
  if ((frameState & kShownAgainMask) && shown) {
    frameState &= static_cast<uint8_t>(~kShownAgainMask);
    if (!first) distanceAlpha = target;
  } else if (!(frameState & kShownAgainMask) && !shown) {
    frameState |= 1;
  }
}

void TLocalImage::QueueTaskIcon(const TTaskIconRecord& icon) {
  if (TLocalImageScene* scene = GetLocalScene()) scene->QueueTaskIcon(icon);
}

namespace {

// Checks the kind before the cast, so a resource of another class is treated like none.
TLocalEntityResource* LocalResourceOf(TKZEntityResource* resource) {
  return resource && resource->IsKindOf(TLocalEntityResource::kClassId) ? static_cast<TLocalEntityResource*>(resource)
                                                                         : nullptr;
}

}  // namespace

int32_t TLocalImage::VisitModel(void* visitor, void* argument) {
  TLocalEntityResource* res = LocalResourceOf(resource);
  TREModelResource* model = res ? res->GetModel() : nullptr;
  // The pointer must really be a TKZCollisionModelCallback, since the cast checks nothing. The
  // callback's own answer is dropped, which is why the walk in ForEachOcclusionPart brings its
  // result back through its argument.
  if (visitor && model) reinterpret_cast<TKZCollisionModelCallback>(visitor)(model, argument);
  return 0;
}

int32_t TLocalImage::ForEachCollisionPart(void* callback, void* argument) {
  return ForEachOcclusionPart(reinterpret_cast<TKZCollisionPartCallback>(callback), 1, argument);
}

int32_t TLocalImage::ForEachOcclusionPart(TKZCollisionPartCallback callback, int32_t mode, void* user) {
  TLocalEntityResource* res = LocalResourceOf(resource);
  if (!res || !callback) return 0;
  const float scale = GetScale();
  TEMatrix4x4 world;
  GetMatrix(&world);
  const TOcclusionFadingR& fading = res->GetOcclusionFading();
  if (fading.useHitVolumes) {
    // The model callback is a plain function pointer and can capture nothing, so the lambda gets
    // all it needs through this struct. A null matrix stands for model space.
    struct Walk {
      TKZCollisionPartCallback callback;
      void* user;
      const TEMatrix4x4* matrix;
      float scale;
      int32_t result;
    } walk = {callback, user, mode == 1 ? &world : nullptr, scale, 0};
    VisitModel(reinterpret_cast<void*>(+[](TREModelResource* model, void* data) {
                 auto* w = static_cast<Walk*>(data);
                 int32_t visited = 0;
                 const int32_t result = VisitResourceBoxes(model->GetColliderResource(), w->callback,
                                                           w->matrix ? 1 : 0, w->user, w->matrix, w->scale, &visited);
                 if (result < 0 && w->result == 0) w->result = result;
                 return true;
               }),
               &walk);
    // A failure in the hit volumes ends the call here, before the sphere volumes are visited.
    if (walk.result < 0) return walk.result;
  }
  // The mode is tested only after the hit volumes, so a mode other than 0 or 1 still walks those,
  // in model space.
  if ((mode != 0 && mode != 1) || !extraOcclusionVolumes) return 0;
  for (int32_t i = 0; i < fading.volumes.GetCount(); ++i) {
    const TOcclusionFadingVolumeR* volume = fading.volumes.GetVolume(i);
    if (!volume || volume->type != TOcclusionFadingVolumeR::kSphere) continue;
    // Centre and radius take the same factor: at scale 2 a sphere at (1, 0, 3) with radius 0.5
    // becomes (2, 0, 6) with radius 1.
    const TRESphere sphere = {{volume->centre.x * scale, volume->centre.y * scale, volume->centre.z * scale},
                              volume->radius * scale};
    TKZCollisionPart part;
    MakeCollisionPartSphere(sphere, mode == 1 ? &world : nullptr, &part);
    if (!callback(part, user)) break;
  }
  return 0;
}

float TLocalImage::GetOcclusionFactor(TRECamera* camera, const TKZOcclusionParameters* given,
                                      const TEVector3* lookAt) {
  TLocalEntityResource* res = LocalResourceOf(resource);
  TKZScene* scene = manager ? manager->GetScene() : nullptr;
  // The resource's switch, read here: the display flag says whether the
  // image is drawn at all, and an image that does not fade still draws.
  if (!res || !res->GetOcclusionFading().enabled || !scene || (scene->flags & TKZScene::kFlagNoOcclusion))
    return 1.0f;
  if (TLocalImageScene* local = GetLocalScene(); local && local->IsCutSceneRunning()) return 1.0f;
  // Without a given point the scene's client names where the player looks.
  TEVector3 focus;
  if (!lookAt && scene->client && scene->client->GetFocusPoint(&focus)) lookAt = &focus;
  if (!lookAt) return 1.0f;
  TKZOcclusionParameters parameters;
  if (given) {
    parameters = *given;
  } else {
    // The game-wide gradient and scan step come with the game's occlusion
    // settings; until then the defaults stand in for them.
    const TOcclusionFadingR& fading = res->GetOcclusionFading();
    if (fading.overrideGradientEnabled) fading.overrideGradient.FillParameters(&parameters);
    // Set after the gradient, so the resource's scan distance holds whether or not the override
    // gradient is enabled.
    parameters.maxScanDistance = fading.maxScanDistance;
  }
  return TKZLocalImage::GetOcclusionFactor(camera, &parameters, lookAt);
}

void TLocalImage::RenderFading(TImageRenderRecord* record) {
  rendered = 0;
  if (!record) return;
  const int64_t now = GetSceneTime();
  // The factor is multiplied into the caller's record, so a record used for a second draw during a
  // fade must have its alpha set afresh.
  if (fadeEndTime != 0 && now > fadeStartTime) record->alpha = std::clamp(record->alpha * GetFadeFactor(now), 0.0f, 1.0f);
  // Bit 2 is cleared and then taken from bit 0 of secondDisplay: flags 7 become 3 when that bit is
  // 0 and stay 7 when it is 1.
  record->flags = (record->flags & ~4u) | ((secondDisplay & 1u) << 2);
  record->withColour = 0;
  DrawModelPose(*record);
}

void TLocalImage::RenderImageWithLayerTint(int32_t pass, TImageRenderRecord* record) {
  rendered = 1;
  renderPass = pass;
  if (!record) return;
  TLocalImageScene* scene = GetLocalScene();
  const int32_t current = scene ? scene->GetCurrentLayer() : -1;
  // A current layer other than -1 can only have come from a scene, so scene is not null in the
  // last test. A white record leaves here as (0.4, 0.4, 0.85).
  if (current != -1 && layerId != current && scene->IsLayerTintOn()) {
    record->colour[0] *= 0.4f;
    record->colour[1] *= 0.4f;
    record->colour[2] *= 0.85f;
  }
  record->withColour = 1;
  DrawModelPose(*record);
}

void TLocalImage::RenderModel(TImageRenderRecord* record) {
  if (!record) return;
  // The timed fade-out is applied only on the path without a layer.
  if (layerId != -1)
    RenderImageWithLayerTint(record->pass, record);
  else
    RenderFading(record);
}

void TLocalImage::DrawModelPose(const TImageRenderRecord& record) {
  if (!record.model || !record.pose || !record.list) return;
  TREModelRenderParams params;
  params.flags = record.flags;
  params.tint[0] = record.colour[0];
  params.tint[1] = record.colour[1];
  params.tint[2] = record.colour[2];
  // Two separate values reach the renderer: the faded alpha goes into the tint's fourth component
  // and the cross-fade weight becomes the opacity.
  params.tint[3] = record.alpha;
  params.opacity = record.weight;
  params.shadowValue = record.pass;
  params.options = record.options;
  if (record.withColour)
    RenderModelPoseWithColor(0xFFFFFFFFu, record.model, record.list, record.pose, &params);
  else
    RenderModelPose(record.pose, record.model, record.list, &params);
}

void TLocalImage::RenderImageIcon() {
  if (oneShotIcon) iconStrength = 1.0f;
  if (!(iconStrength > 0.0f)) return;
  TTaskIconRecord icon;
  if (!GetIconPosition(&icon.position)) {
    // Only the horizontal offset turns with the image. The height is added after the rotation, so
    // a tilted image keeps its icon straight above: offset (1, 2, 0) at position (10, 0, 5)
    // without rotation gives (11, 2, 5).
    TEVector3 offset = {iconOffset.x, 0.0f, iconOffset.z};
    QuaternionRotateVector(transform.rotation, offset, &icon.position);
    icon.position.x += transform.position.x;
    icon.position.y += transform.position.y + iconOffset.y;
    icon.position.z += transform.position.z;
  }
  icon.kind = iconKind;
  icon.size = iconSize;
  icon.strength = iconStrength;
  std::memcpy(icon.words, iconWords, sizeof(icon.words));
  icon.hasReference = iconReference != 0;
  QueueTaskIcon(icon);
  // Using up the strength and the one-shot byte together keeps the next render from queuing the
  // icon again until one of them is raised.
  iconStrength = 0.0f;
  oneShotIcon = 0;
}

float TLocalImage::GetFadeFactor(int64_t sceneTime) const {
  if (fadeEndTime == 0 || sceneTime <= fadeStartTime) return 1.0f;
  const int64_t span = fadeEndTime - fadeStartTime;
  if (span <= 0) return 0.0f;  // a zero span has faded out as soon as it starts
  // For a fade from 6000000 to 8000000 the time 7000000 gives 0.5. At 9000000 the quotient is 1.5
  // and the clamp holds the factor at 0, so the image stays faded out while these times stand.
  const double factor = 1.0 - static_cast<double>(sceneTime - fadeStartTime) / static_cast<double>(span);
  return static_cast<float>(std::clamp(factor, 0.0, 1.0));
}

void RegisterLocalImageClasses() {
  RegisterObjectClass<TLocalImage>();
  RegisterObjectClass<TLocalView>();
}
