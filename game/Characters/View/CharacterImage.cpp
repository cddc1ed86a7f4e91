// The character's image: snapshots and the pose double buffer, the model
// choice, observer opacities, ground pulses and water ripples, and the draw
// with the level-of-detail cross-fade. Main thread only.
#include "game/Characters/View/CharacterImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Core/CharacterQueries.h"
#include "game/Settings/System/CharacterSettings.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZScene.h"
#include "render/Frame/RERenderer.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REModelResource.h"
#include "render/Scene/REWindField.h"

namespace {

// Microseconds: a moving character ripples every 0.15 s, four times as often as a standing one,
// and with twice the size.
constexpr int64_t kRippleIntervalMoving = 150000;
constexpr int64_t kRippleIntervalStanding = 600000;
constexpr float kRippleSizeMoving = 5.0f;
constexpr float kRippleSizeStanding = 2.5f;
// The characters settings' pulse defaults, used without settings.
constexpr float kPulseDistance = 30.0f;
// These stand in for missing settings, not for a setting of zero: UpdateFrame takes a radius of 0
// from the settings as no pulse at all.
constexpr float kPulseRadiusMoving = 1.5f;
constexpr float kPulseRadiusStationary = 1.2f;

// The draws' two scratch matrix lists, main thread only: the pose's
// matrices and the low-detail model's remapped ones. They grow and are
// reused, so a frame allocates nothing for them.
TEMatrixList4x4& PoseScratch() {
  // Shared by all images, so a pose that points into this list holds until the next image builds
  // its own.
  static TEMatrixList4x4 list;
  return list;
}
TEMatrixList4x4& RemapScratch() {
  // A second list is needed because the remapping reads the pose's matrices while it writes these.
  static TEMatrixList4x4 list;
  return list;
}

// A NaN fails both comparisons and comes back as it is.
float Clamp01(float value) { return value <= 0.0f ? 0.0f : (value >= 1.0f ? 1.0f : value); }

// The grey of a highlighted image at a time (microseconds): sin(10 x seconds)
// + 2 over the low 32 bits of the time, in single precision, swinging
// between 1 and 3 about every 0.63 s.
float HighlightPulse(int64_t time) {
  // Taking the low half as unsigned keeps the number small and defined for any time. It starts
  // over about every 71.6 minutes, where the pulse jumps once. As an example, 157080 gives
  // sin(1.57) + 2, the peak of 3.
  const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(time));
  return std::sin(static_cast<float>(low) * 1e-6f * 10.0f) + 2.0f;
}

}  // namespace

// Called through lodFader by DrawPosed, once for each model taking part. It works on a copy of the
// options, so one model's fade weight does not reach the next, and it picks the low-detail pose by
// comparing the model with lodModel. Returns -1 when no image is set.
int32_t TCILODCrossFaderI::DrawModel(TREModelResource* model, const TLODDrawParameters& parameters) {
  if (!characterImage) return -1;
  TCharacterDrawOptions options = characterImage->drawOptions;
  options.weight = parameters.GetFadeFactor();
  characterImage->DrawModel(model, options, model != nullptr && model == characterImage->lodModel);
  return 0;
}

// The fader is a member that points back at its image. A distanceAlpha of -1 draws at full weight,
// because DrawPosed uses its magnitude.
TCharacterI::TCharacterI() {
  lodFader.characterImage = this;
  lodFader.owner = this;
  distanceAlpha = -1.0f;
}

// Null when there is no resource or it is of another kind; the callers then use defaults or do
// nothing.
TCharacterR* TCharacterI::GetCharacterResource() const {
  return resource && resource->IsKindOf(TCharacterR::kClassId) ? static_cast<TCharacterR*>(resource) : nullptr;
}

// Gives up the model uses for an image that is destroyed without leaving its scene first.
TCharacterI::~TCharacterI() { UseModels(nullptr, nullptr); }

// usedModels records what this image holds in use. Passing two nulls gives up both uses, as
// leaving a scene and destruction do.
void TCharacterI::UseModels(TREModelResource* main, TREModelResource* low) {
  HoldModelUses(usedModels, main, low);
}

TKZScene* TCharacterI::GetImageScene() const { return manager ? manager->GetScene() : nullptr; }

// Without a scene the time is 0, so code that works with times can run before the image enters
// one.
int64_t TCharacterI::GetImageSceneTime() const {
  const TKZScene* scene = GetImageScene();
  return scene ? scene->currentTime : 0;
}

// The order matters: SelectModels takes model uses just when inScene is set, and the bounding
// sphere is measured on the model it chose.
void TCharacterI::EnterScene(TKZScene* scene) {
  TLocalImage::EnterScene(scene);
  inScene = true;
  SelectModels();
  UpdateBoundingSphere();
  // Low and medium detail draw characters nearer. The factor applies to the
  // distance the image had before it first entered, so entering again does
  // not shrink it further.
  if (enteredViewDistance < 0.0f) enteredViewDistance = viewDistance;
  const auto* local = dynamic_cast<const TLocalImageScene*>(scene);
  // A scene of another type counts as full detail, 2. With a distance of 100, detail 0 gives 70
  // and detail 1 gives 85; entering again at detail 0 gives 70 once more and not 49.
  const int32_t detail = local ? local->GetDetailSetting() : 2;
  viewDistance = enteredViewDistance * (detail == 0 ? 0.7f : (detail == 1 ? 0.85f : 1.0f));
  const TCharacterR* own = GetCharacterResource();
  TLODCrossFaderR::SetupFader(GetImageSceneTime(), &lodFader, own ? &own->lodCrossFade : nullptr, this);
  lodFader.state = TLODCrossFaderI::kUninitialised;
  lodFader.owner = this;
  // Asks for the frame updates that drive the pulses, ripples and observer opacities.
  SetWantsFrameUpdate(true);
}

// Puts the fader back to the detailed model alone and clears its pointers. The chosen models stay
// set but are no longer held; with inScene off, snapshots can still change the choice without
// taking uses, and EnterScene takes them again.
void TCharacterI::LeaveScene() {
  lodFader.fade = 1.0f;
  lodFader.state = TLODCrossFaderI::kSteady;
  lodFader.resource = nullptr;
  lodFader.image = nullptr;
  lodFader.threshold = 0.0f;
  lodFader.lastTime = 0;
  lodFader.owner = nullptr;
  inScene = false;
  UseModels(nullptr, nullptr);
  TLocalImage::LeaveScene();
}

// Takes over one view of the character. The former transform and pose are kept as the older end
// for interpolation, so they have to be saved before the new ones are written.
void TCharacterI::ApplySnapshot(TCharacterV& view) {
  // A negative time means that no snapshot has come yet, so there is no transform worth keeping.
  if (lastSnapshotTime >= 0) previousTransform = transform;
  previousSnapshotTime = lastSnapshotTime;
  lastSnapshotTime = view.snapshotTime;
  SetTransform({view.position, view.rotation});
  // The buffers swap roles: if list 0 was current, the new pose goes into list 1 and list 0
  // becomes the previous pose. Writing without the swap would lose the older pose.
  currentPoseIsSecond = currentPoseIsSecond ? 0 : 1;
  poseLists[currentPoseIsSecond ? 1 : 0].Assign(view.poseList);
  // The draw distance class and the mounted state are stored ahead of the model choice, which
  // reads the latter.
  drawDistanceClass = view.drawDistanceClass;
  mounted = view.mounted;
  const int32_t variant = view.GetAppearanceVariant();
  // The models are chosen again just when the appearance id, variant or object differs, which
  // spares the lookup on ordinary snapshots.
  if (view.appearanceId != appearanceId || variant != appearanceVariant || view.appearance != appearance) {
    appearanceId = view.appearanceId;
    appearanceVariant = variant;
    appearance = view.appearance;
    mountedModels[0] = view.mountedModels[0];
    mountedModels[1] = view.mountedModels[1];
    SelectModels();
  }
  health = view.health;
  maxHealth = view.maxHealth;
  mana = view.mana;
  viewFlags = view.viewFlags;
  moving = view.moving;
  relation = view.relation;
  groupId = view.groupId;
  scale = view.scale;
  waterReflect = view.waterReflect;
  highBiasShadow = view.highBiasShadow;
  disableShadow = view.disableShadow;
}

// Choosing is kept apart from holding: outside a scene the pointers change but no model use is
// taken.
void TCharacterI::SelectModels() {
  ChooseModels();
  if (inScene) UseModels(mainModel, lodModel);
}

// Clears all three results first, so that each early return leaves no low-detail model or bone map
// from the former appearance behind.
void TCharacterI::ChooseModels() {
  mainModel = lodModel = nullptr;
  lodBoneMap = nullptr;
  if (mounted == 1) {
    // Index 1 is the multiplayer model. A mounted character gets no low-detail model, so it is
    // drawn without a cross-fade.
    mainModel = mountedModels[UseMultiplayerModels() ? 1 : 0];
    return;
  }
  TCharacterR* own = GetCharacterResource();
  if (!own) return;
  TCAppearanceModels models;
  own->GetAppearanceModels(appearanceId, &models, UseMultiplayerModels() ? 1 : 0);
  mainModel = models.body;
  lodModel = models.lowDetail;
  lodBoneMap = models.boneMap;
}

// The base class sees each command first. The data is an untyped block, so its length is checked
// and the record copied out before a field is read; a block that is too short is ignored, except
// for gibs, which then fly without a direction.
void TCharacterI::HandleCommand(int32_t command, const void* data, int32_t length) {
  TLocalImage::HandleCommand(command, data, length);
  switch (command) {
    case kCommandGibs: {
      // The direction is the fourth to sixth floats: only a record that
      // holds them is read.
      constexpr int32_t kDirectionEnd = 6 * static_cast<int32_t>(sizeof(float));
      if (data && length >= kDirectionEnd) {
        // Six floats, 24 bytes; the first three are not used here.
        float words[6];
        std::memcpy(words, data, sizeof(words));
        const TEVector3 push = {words[3], words[4], words[5]};
        SpawnGibs(&push);
      } else {
        SpawnGibs(nullptr);
      }
      return;
    }
    case kCommandObserverFade: {
      if (!data || length < static_cast<int32_t>(sizeof(TObserverFadeRecord))) return;
      TObserverFadeRecord record;
      std::memcpy(&record, data, sizeof(record));
      StartObserverFade(record);
      return;
    }
    case kCommandResetObserverAlpha:
      ResetObserverAlpha();
      return;
    case kCommandModelMotion: {
      TKZScene* scene = GetImageScene();
      if (!scene || !data || length < static_cast<int32_t>(sizeof(TKZModelMotionInfo))) return;
      // The record is the character's motion info copied byte for byte in
      // this process; its fields after the type information are read into a
      // fresh one, which keeps its own.
      TKZModelMotionInfo motion;
      auto* into = reinterpret_cast<unsigned char*>(&motion);
      const size_t skip = static_cast<size_t>(reinterpret_cast<unsigned char*>(&motion.startTime) - into);
      std::memcpy(into + skip, static_cast<const unsigned char*>(data) + skip, sizeof(motion) - skip);
      // Set after the copy, which has just overwritten this field with the sender's value.
      motion.renderObject = scene->GetMotionRenderer();
      scene->GetMotionManager().StartMotion(motion);
      return;
    }
    case kCommandObserverAlpha: {
      if (!data || length < static_cast<int32_t>(sizeof(TObserverAlphaRecord))) return;
      TObserverAlphaRecord record;
      std::memcpy(&record, data, sizeof(record));
      const float values[3] = {record.friendly, record.neutral, record.hostile};
      SetObserverAlpha(values);
      return;
    }
    default:
      return;
  }
}

// Starts a timed change of the three opacities. At scene time 2 s, a delay of 0.5 s and a duration
// of 1 s give a fade from 2.5 s to 3.5 s; until it starts, the present values are held.
void TCharacterI::StartObserverFade(const TObserverFadeRecord& record) {
  // The record comes from a command block: its delay and the sum saturate.
  const int64_t start = AddMicrosecondsSaturated(GetImageSceneTime(), ClampedMicroseconds(record.delay));
  const int64_t end = AddMicrosecondsSaturated(start, record.duration);
  // A fade that would end before the current one is dropped unless it is forced; one ending at the
  // same moment replaces it.
  if (!record.force && end < fadeEnd.time) return;
  // Starts from the opacity shown now, which avoids a jump when one fade cuts into another. The
  // copy brings its own time along, so the start time is written after it.
  fadeStart = observerAlpha;
  fadeStart.time = start;
  fadeEnd.time = end;
  fadeEnd.values[0] = record.friendly;
  fadeEnd.values[1] = record.neutral;
  fadeEnd.values[2] = record.hostile;
}

// All three keys are reset together; with the fade keys left alone, the next frame would bring the
// old fade back.
void TCharacterI::ResetObserverAlpha() {
  observerAlpha = fadeStart = fadeEnd = TObserverAlphaKey{};
  observerAlpha.time = GetImageSceneTime();
}

// Sets the opacities at once, in the order friendly, neutral, hostile. The new key also becomes
// the fade's end, the state UpdateObserverAlpha settles on, so an earlier fade cannot pull the
// values away again.
void TCharacterI::SetObserverAlpha(const float values[3]) {
  for (int i = 0; i < 3; ++i) observerAlpha.values[i] = values[i];
  observerAlpha.time = GetImageSceneTime();
  fadeStart = TObserverAlphaKey{};
  fadeEnd = observerAlpha;
}

// Works out the opacities for the scene's time: the start values up to the start, the end values
// from the end on, and a straight line between. A quarter of the way from 1 to 0.2 gives 1 - 0.8 x
// 0.25 = 0.8.
void TCharacterI::UpdateObserverAlpha() {
  const int64_t now = GetImageSceneTime();
  if (now <= fadeStart.time) {
    for (int i = 0; i < 3; ++i) observerAlpha.values[i] = fadeStart.values[i];
  } else if (now >= fadeEnd.time) {
    for (int i = 0; i < 3; ++i) observerAlpha.values[i] = fadeEnd.values[i];
  } else {
    // The times are subtracted as integers and divided in double, since a float could not tell
    // nearby microseconds of a long-running scene apart.
    const int64_t span = fadeEnd.time - fadeStart.time;
    const float f =
        span > 0 ? Clamp01(static_cast<float>(static_cast<double>(now - fadeStart.time) / static_cast<double>(span)))
                 : 1.0f;
    for (int i = 0; i < 3; ++i)
      observerAlpha.values[i] = Clamp01(fadeStart.values[i] + (fadeEnd.values[i] - fadeStart.values[i]) * f);
  }
  observerAlpha.time = now;
}

// Pulses and ripples need the scene and are skipped without one; the opacities and the base update
// run either way.
void TCharacterI::UpdateFrame(const TKZImageFrameRecord& frame) {
  TKZScene* scene = GetImageScene();
  if (scene) {
    const TEVector3& at = transform.position;
    // Ground pulse.
    const TCharacterRS* settings = FindCharacterSettings(GetCharacterResource());
    const float pulseDistance = settings ? settings->pulseDistance : kPulseDistance;
    const float dx = scene->cameraPosition.x - at.x;
    const float dy = scene->cameraPosition.y - at.y;
    const float dz = scene->cameraPosition.z - at.z;
    // Just images in view and near the camera press on the ground cover, which keeps the number of
    // disturbances small.
    if (InViewSet() && std::sqrt(dx * dx + dy * dy + dz * dz) < pulseDistance) {
      const float radius = moving ? (settings ? settings->pulseRadiusMoving : kPulseRadiusMoving)
                                  : (settings ? settings->pulseRadiusStationary : kPulseRadiusStationary);
      if (radius != 0.0f) {
        // The centre is raised by the radius, so the sphere rests on the ground at the character's
        // feet: at height 0 with radius 1.5 it sits at 1.5.
        const WindDisturbanceInput pulse{this, {at.x, at.y + radius, at.z}, radius, 1.0f, 0.0f};
        AddGroundPulse(scene, pulse);
      }
    }
    // Water ripples.
    TKZWaterRipples& ripples = scene->GetWaterRipples();
    // The character has to be alive and its position strictly below the water's surface.
    if (!(viewFlags & TCharacterV::kViewDead) && ripples.waterHeight > at.y) {
      // Widened before the multiplication, so the step from milliseconds to microseconds cannot
      // overflow 32 bits.
      const int64_t time = static_cast<int64_t>(frame.frameTime[0]) * 1000;
      const int64_t interval = moving ? kRippleIntervalMoving : kRippleIntervalStanding;
      if (time - lastRippleTime > interval) {
        const float size = moving ? kRippleSizeMoving : kRippleSizeStanding;
        // A draw of 0 gives the lowest offset and one near 2^31 the highest: about -0.2 to 0.2 for
        // the moving size of 5, and half that when standing. It keeps the ripples from lining up
        // exactly.
        const float jitterX = (static_cast<float>(RandomInt()) / 2147483648.0f - 0.5f) * size * 0.08f;
        const float jitterZ = (static_cast<float>(RandomInt()) / 2147483648.0f - 0.5f) * size * 0.08f;
        ripples.AddRipple(at.x + jitterX, at.z + jitterZ, size);
        // Noted just when a ripple was made, so a character stepping into water after a longer
        // while makes one in the same frame.
        lastRippleTime = time;
      }
    }
  }
  UpdateObserverAlpha();
  TLocalImage::UpdateFrame(frame);
}

void TCharacterI::AddGroundPulse(TKZScene* scene, const WindDisturbanceInput& pulse) {
  scene->windField.AddDisturbance(pulse);
}

// Works out the colour and the final opacity. The opacities are stored as friendly, neutral,
// hostile, while relation 1 is friendly, 0 neutral and 2 hostile, hence the reordering. A relation
// above 2 stays fully opaque.
void TCharacterI::GetDrawColor(float out[4]) const {
  float alpha = 1.0f;
  if (sceneBits & kSceneMarked) {
    // The highlight pulse replaces the relation's colour and opacity.
    const float grey = HighlightPulse(GetImageSceneTime());
    out[0] = out[1] = out[2] = grey;
  } else {
    if (relation <= 2) alpha = observerAlpha.values[relation == 1 ? 0 : (relation == 0 ? 1 : 2)];
    const TCharacterR* own = GetCharacterResource();
    const float brightness = own ? own->brightness : 1.0f;
    out[0] = out[1] = out[2] = brightness;
  }
  // A negative factor means that no occlusion has been worked out, and it counts as unhidden. A
  // marked image is dimmed by occlusion as well.
  const float occlusion = lastOcclusionFactor >= 0.0f ? lastOcclusionFactor : 1.0f;
  out[3] = alpha * occlusion;
}

// Gathers the options for one draw from the scene bits, the view's flags and the colour. The order
// at the end matters: white and then red each overwrite the colour, so red wins when both are set.
void TCharacterI::FillDrawOptions(TCharacterDrawOptions* out) const {
  *out = TCharacterDrawOptions{};
  out->weight = distanceAlpha;
  // A bit mask: 1 for the first shadow, 2 for the second, 3 for both.
  out->pass = ((sceneBits & kSceneShadow0) ? 1 : 0) + ((sceneBits & kSceneShadow1) ? 2 : 0);
  GetDrawColor(out->colour);
  out->flags = waterReflect ? (out->flags | 0x04u) : (out->flags & ~0x04u);
  out->flags = highBiasShadow ? (out->flags | 0x08u) : (out->flags & ~0x08u);
  // Turned round compared with the two flags above: the bit means that shadows are on, so
  // disableShadow clears it.
  out->flags = disableShadow ? (out->flags & ~0x02u) : (out->flags | 0x02u);
  // The fill reaches the fourth value too, so observer fades and occlusion have no effect while
  // the image is white.
  if (viewFlags & TCharacterV::kViewWhite) std::fill(out->colour, out->colour + 4, 2.0f);
  if (viewFlags & TCharacterV::kViewRed) {
    out->colour[0] = 2.0f;
    out->colour[1] = out->colour[2] = 0.0f;
    out->colour[3] = 1.0f;
  }
}

// Lets the fader set its target from the model, camera and scale and returns the detailed model's
// share: 1 for that model alone, less when the low-detail one is mixed in.
float TCharacterI::EvaluateLODCrossFade() {
  const TKZScene* scene = GetImageScene();
  lodFader.UpdateTarget(mainModel, scene ? scene->GetCamera() : nullptr, scale);
  return lodFader.fade;
}

// Fills the pose for a draw. The pose keeps pointers to the caller's world matrix and list, so
// both have to outlive it and stay unchanged while it is in use.
void TCharacterI::BuildPoseMatrices(TEMatrixList4x4* list, TEMatrix4x4* world, TREModelPose* out) const {
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, world);
  const TREPoseList& pose = CurrentPose();
  int32_t count = pose.GetCount();
  // The list grows and never shrinks here; should growing fail, the count is cut to the room there
  // is, so nothing is written past the end.
  if (list->GetCapacity() < count) list->SetCapacity(count);
  if (list->GetCapacity() < count) count = list->GetCapacity();  // no room: as far as it goes
  list->SetCount(count);
  pose.BuildMatrices(0, list->GetMatrices(), count);
  out->scale = scale;
  out->root = world;
  // An empty pose gets a null pointer, so nobody follows a pointer to matrices that were never
  // built.
  out->matrices = count > 0 ? list->GetMatrices() : nullptr;
  out->matrixCount = count;
}

// Builds the pose on the stack and in the shared scratch list and draws it at once, within the
// time both stay valid.
void TCharacterI::Render(void* argument) {
  // The image base's icon first, drawn or not.
  RenderImageIcon();
  if (!(viewFlags & TCharacterV::kViewDrawn)) return;
  TEMatrix4x4 world;
  TREModelPose pose;
  BuildPoseMatrices(&PoseScratch(), &world, &pose);
  DrawPosed(argument, pose);
}

TEMatrixList4x4& TCharacterI::RemapScratchList() { return RemapScratch(); }

// Draws the detailed model, the low-detail one or both. With a fade of 0.25 and a weight of 1, the
// detailed model gets 0.25 and the other -0.75: the magnitudes add up to the weight, and the sign
// tells the two halves apart.
void TCharacterI::DrawPosed(void* argument, const TREModelPose& pose) {
  if (!mainModel) return;
  // Filled into the member and not a local, because the fader's DrawModel reads the options from
  // the image.
  FillDrawOptions(&drawOptions);
  // Drawn for the shadows only: not in the camera's pass.
  if (!InViewSet()) drawOptions.flags &= ~0x01u;
  lastDrawAlpha = drawOptions.colour[3];
  const float t = std::fabs(drawOptions.weight);
  float blend = 1.0f;
  TREModelResource* low = nullptr;
  // Without a bone map the low-detail model cannot follow the pose, so the detailed one is drawn
  // at every distance.
  if (lodModel && lodBoneMap && lodBoneMap->GetCount() > 0) {
    blend = EvaluateLODCrossFade();
    if (blend < 1.0f) low = lodModel;
  }
  // The draws under way read the render context's list and the poses.
  auto* renderer = static_cast<TRERenderer*>(argument);
  drawList = renderer ? &renderer->GetRenderList() : nullptr;
  drawPose = &pose;
  TREModelPose remapped;
  TLODDrawParameters parameters;
  // At a fade of 0 the detailed model is left out altogether.
  if (blend > 0.0f) {
    parameters.SetFadeFactor(blend * t);
    lodFader.DrawModel(mainModel, parameters);
  }
  drawOptions.weight = t;
  if (low) {
    // The low-detail model takes the detailed pose through its bone map; the
    // pose as it is when the map cannot be applied.
    lodDrawPose = BuildMappedPose(&remapped, &RemapScratch(), &pose, lodBoneMap) < 0 ? &pose : &remapped;
    parameters.SetFadeFactor((blend - 1.0f) * t);
    lodFader.DrawModel(low, parameters);
  }
  // These point to the caller's pose and to locals of this method, so they are cleared before
  // those go away.
  drawList = nullptr;
  drawPose = nullptr;
  lodDrawPose = nullptr;
}

// The fade moves on to the scene's time before the base renders, so this frame's draws use the
// fresh value.
void TCharacterI::RenderFrame(void* argument) {
  lodFader.Advance(GetImageSceneTime());
  TLocalImage::RenderFrame(argument);
}

// Turns the options into a render record. It relies on the list and poses that DrawPosed sets for
// the length of a draw; the low-detail model falls back to the detailed pose when no remapped one
// is set.
void TCharacterI::DrawModel(TREModelResource* model, const TCharacterDrawOptions& options, bool lowDetail) {
  TImageRenderRecord record;
  record.flags = options.flags;
  record.colour[0] = options.colour[0];
  record.colour[1] = options.colour[1];
  record.colour[2] = options.colour[2];
  record.alpha = options.colour[3];
  record.weight = options.weight;
  record.pass = options.pass;
  record.options = options.lowBits;
  record.model = model;
  record.pose = lowDetail && lodDrawPose ? lodDrawPose : drawPose;
  record.list = drawList;
  RenderModel(&record);
}

// The facing is the model's forward axis, +Z, turned by the image's rotation; GetPlanarFacing
// reads it.
void TCharacterI::UpdateBounds() {
  QuaternionRotateVector(transform.rotation, {0.0f, 0.0f, 1.0f}, &facing);
  UpdateBoundingSphere();
}

// Takes the model's sphere, widens it by the resource's visible area if that has a radius, and
// moves the result into the world. Without a model the sphere gets radius 0.
void TCharacterI::UpdateBoundingSphere() {
  if (!mainModel) {
    SetBoundingSphere({-1.0f, -1.0f, -1.0f}, 0.0f);
    return;
  }
  TEVector3 centre;
  float radius = 0.0f;
  mainModel->GetBoundingSphere(&centre, &radius);
  const TCharacterR* own = GetCharacterResource();
  if (own && own->visibleArea.radius > 0.0f) {
    // The smallest sphere holding both.
    const TEVector3& other = own->visibleArea.centre;
    const float otherRadius = own->visibleArea.radius;
    const TEVector3 d = {other.x - centre.x, other.y - centre.y, other.z - centre.z};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (distance + otherRadius <= radius) {
      // Already inside.
    } else if (distance + radius <= otherRadius) {
      centre = other;
      radius = otherRadius;
    } else {
      // For radii 2 and 3 with centres 4 apart, merged is 4.5 and shift 0.625, so the centre moves
      // 2.5 and the sphere reaches from -2 to 7, just around both. The distance cannot be 0 here:
      // one sphere would then hold the other and an earlier branch would have been taken.
      const float merged = (distance + radius + otherRadius) * 0.5f;
      const float shift = (merged - radius) / distance;
      centre = {centre.x + d.x * shift, centre.y + d.y * shift, centre.z + d.z * shift};
      radius = merged;
    }
  }
  TEVector3 placed;
  // The centre is still relative to the model, so it is turned first and moved to the image's
  // position after that.
  QuaternionRotateVector(transform.rotation, centre, &placed);
  SetBoundingSphere({placed.x + transform.position.x, placed.y + transform.position.y, placed.z + transform.position.z},
                    radius);
}

// Full opacity up to about 84 percent of the view distance, then down to 0 at its end. The squares
// are compared, which saves the root: for a range of 100 the fade starts at 7000, and a distance
// of 92 gives 1 - 1464 / 3000, about 0.51.
float TCharacterI::GetDistanceFade(const TEVector3& camera) {
  const float range = GetViewDistance();
  const TEVector3& centre = boundingSphere.centre;
  const float dx = camera.x - centre.x, dy = camera.y - centre.y, dz = camera.z - centre.z;
  const float d2 = dx * dx + dy * dy + dz * dz;
  const float r2 = range * range;
  // Written as a negation so that a NaN lands here too; a range of 0 would otherwise divide by
  // zero.
  if (!(r2 > 0.0f)) return 0.0f;
  return Clamp01(1.0f - (d2 - 0.7f * r2) / (r2 - 0.7f * r2));
}

// Without a scene there is no camera to fade against, so the image is fully opaque.
float TCharacterI::GetTargetAlpha() {
  const TKZScene* scene = GetImageScene();
  return scene ? GetDistanceFade(scene->cameraPosition) : 1.0f;
}

// The facing flattened to the ground and brought to length 1. Either output may be null. Both are
// written even on failure, which is reported when the facing is nearly vertical and its ground
// part no longer than 0.01.
int32_t TCharacterI::GetPlanarFacing(float* x, float* z) const {
  const float length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
  const float nx = length > 0.0f ? facing.x / length : 0.0f;
  const float nz = length > 0.0f ? facing.z / length : 0.0f;
  if (x) *x = nx;
  if (z) *z = nz;
  return length > 0.01f ? 0 : -1;
}

// The bone's matrix from the current pose, without the image's own transform or scale. Returns -1
// for a bone the pose does not have.
int32_t TCharacterI::GetBoneMatrix(int32_t bone, TEMatrix4x4* out) const {
  const TREPoseList& pose = CurrentPose();
  if (!out || bone < 0 || bone >= pose.GetCount()) return -1;
  MatrixFromPositionRotation(&pose[bone], out);
  return 0;
}

namespace {

// t of an interpolation offset microseconds before the last snapshot; false
// until two snapshots exist.
bool InterpolationWeight(int64_t previous, int64_t last, int64_t offset, float* t) {
  // Refusing equal times also keeps the division below from being by zero. For snapshots at 1.0 s
  // and 1.1 s, an offset of 0.025 s gives 0.75; an offset longer than the interval stops at 0, the
  // older snapshot, so nothing is extrapolated.
  if (previous < 0 || previous >= last) return false;
  const double interval = static_cast<double>(last - previous);
  *t = Clamp01(static_cast<float>(1.0 - static_cast<double>(offset) / interval));
  return true;
}

}  // namespace

// Here t is the share of the newer snapshot: 1 gives the current transform and 0 the previous one.
// On failure the output is left as it was.
int32_t TCharacterI::GetInterpolatedTransform(int64_t offset, Transform* out) const {
  float t = 0.0f;
  if (!out || !InterpolationWeight(previousSnapshotTime, lastSnapshotTime, offset, &t)) return -1;
  const TEVector3& a = previousTransform.position;
  const TEVector3& b = transform.position;
  out->position = {b.x * t + a.x * (1.0f - t), b.y * t + a.y * (1.0f - t), b.z * t + a.z * (1.0f - t)};
  QuaternionSlerp(previousTransform.rotation, transform.rotation, &out->rotation, t);
  return 0;
}

// Blends one bone between the two pose buffers as GetInterpolatedTransform blends the whole image.
int32_t TCharacterI::GetInterpolatedBoneTransform(int32_t bone, int64_t offset, TEMatrix4x4* out) const {
  float t = 0.0f;
  if (!out || !InterpolationWeight(previousSnapshotTime, lastSnapshotTime, offset, &t)) return -1;
  const TREPoseList& current = CurrentPose();
  const TREPoseList& older = PreviousPose();
  // Both poses are checked, since two snapshots can hold different numbers of bones.
  if (bone < 0 || bone >= current.GetCount() || bone >= older.GetCount()) return -1;
  const TREPositionRotation& a = older[bone];
  const TREPositionRotation& b = current[bone];
  TREPositionRotation blended;
  blended.position = {b.position.x * t + a.position.x * (1.0f - t), b.position.y * t + a.position.y * (1.0f - t),
                      b.position.z * t + a.position.z * (1.0f - t)};
  QuaternionSlerp(a.rotation, b.rotation, &blended.rotation, t);
  // The scale goes into the first three columns of each row and leaves the fourth alone; the
  // image's own transform is not part of the result.
  TEMatrix4x4 matrix;
  MatrixFromPositionRotation(&blended, &matrix);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column) matrix.m[row][column] *= scale;
  *out = matrix;
  return 0;
}

// Looks the collider bones up by name once per model and remembers the model, so PickTest repeats
// the search just when the model has changed. A collider without a bone name gets -1.
void TCharacterI::ResolveCameraColliderBones(TREModelResource* model) {
  colliderBoneModel = model;
  if (!model) {
    colliderBones.SetCount(0);
    return;
  }
  constexpr int32_t kCount = TBossCRExtraCameraColliders::kCount;
  colliderBones.SetCount(kCount);
  const TCharacterR* own = GetCharacterResource();
  for (int32_t i = 0; i < kCount; ++i) {
    const char* name = own ? own->bossProperties.extraCameraColliders.colliders[i].bone.boneName.CStr() : "";
    colliderBones.SetAt(i, name[0] ? model->frameSet.GetFrameMatrixIndex(name) : -1);
  }
}

// Tests the image against a ray. Mode 1 uses the posed model, mode 2 the extra spheres of a boss
// that blocks the camera. A hit is written just when it is nearer than the one already in the
// result, so one result can be passed from image to image.
void TCharacterI::PickTest(const TKZPickProbe& probe, TKZPickResult* result) {
  if (!result || !mainModel) return;
  const TREPoseList& pose = CurrentPose();
  if (probe.mode == 1) {
    if (pose.GetCount() == 0) return;
    TEMatrix4x4 world;
    MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);
    // A list of its own: a pick does not disturb the matrices in the draws' scratch list.
    std::vector<TEMatrix4x4> matrices(static_cast<size_t>(pose.GetCount()));
    pose.BuildMatrices(0, matrices.data(), pose.GetCount());
    const TREModelPose modelPose{1.0f, &world, matrices.data(), pose.GetCount()};
    float distance = __builtin_huge_valf();
    if (mainModel->IntersectRayModelPose(modelPose, probe.origin, probe.direction, &distance) &&
        distance < result->distance) {
      result->object = this;
      result->distance = distance;
    }
    return;
  }
  if (probe.mode != 2) return;
  const TCharacterR* own = GetCharacterResource();
  if (!own || !own->cameraCollide || !own->bossProperties.bigBadBoss) return;
  const TBossCRExtraCameraColliders& colliders = own->bossProperties.extraCameraColliders;
  // The count just switches the test on; the loop goes over each slot, and those without a bone
  // drop out through their -1.
  if (colliders.colliderCount <= 0) return;
  if (mainModel != colliderBoneModel) ResolveCameraColliderBones(mainModel);
  for (int32_t i = 0; i < colliderBones.GetCount(); ++i) {
    const int32_t bone = colliderBones.GetAt(i);
    if (bone < 0 || bone >= pose.GetCount()) continue;
    TEVector3 local = pose[bone].position;
    float radius = colliders.colliders[i].sphereRadius;
    // Position and radius grow together: at scale 2 a bone at height 1.5 with radius 1 becomes one
    // at 3 with radius 2.
    if (scale != 1.0f) {
      local = {local.x * scale, local.y * scale, local.z * scale};
      radius *= scale;
    }
    TEVector3 turned;
    QuaternionRotateVector(transform.rotation, local, &turned);
    TRESphere sphere;
    sphere.centre = {turned.x + transform.position.x, turned.y + transform.position.y, turned.z + transform.position.z};
    sphere.radius = radius;
    const float distance = RaySphereDistance(sphere, probe.origin, probe.direction);
    // A distance that is not finite is a miss; it must not get into the comparisons below.
    if (!std::isfinite(distance)) continue;
    // A probe whose length is not finite reaches as far as it likes.
    if (std::isfinite(probe.length) && distance > probe.length) continue;
    if (distance >= result->distance) continue;
    result->object = this;
    result->distance = distance;
  }
}

// Describes the gibs without sending anything. False means the character has no gibbed body
// loaded, and nothing is to be spawned then.
bool TCharacterI::MakeGibSpawn(const TEVector3* push, TCGibSpawnRecord* out) const {
  TCharacterR* own = GetCharacterResource();
  TEResource* body = own ? own->gibbedBody.GetResource() : nullptr;
  if (!body || !out) return false;
  *out = TCGibSpawnRecord{};
  out->resource = body;
  out->position = transform.position;
  out->rotation = transform.rotation;
  out->scale = scale;
  if (push) {
    // The push is kept as a direction alone: (3, 0, 4) becomes (0.6, 0, 0.8). One of length 0 or
    // not finite leaves the record's default in place.
    const float length = std::sqrt(push->x * push->x + push->y * push->y + push->z * push->z);
    if (length > 0.0f && std::isfinite(length)) out->push = {push->x / length, push->y / length, push->z / length};
  }
  return true;
}

// The core is reached through the scene, so an image outside a scene drops the gibs silently.
void TCharacterI::PostGibSpawn(const TCGibSpawnRecord& record) {
  TKZScene* scene = GetImageScene();
  if (TKZCore* core = scene ? scene->GetCore() : nullptr)
    core->PostViewMessage(kCoreMessageGibs, &record, static_cast<int32_t>(sizeof record));
}

void TCharacterI::SpawnGibs(const TEVector3* push) {
  TCGibSpawnRecord record;
  if (MakeGibSpawn(push, &record)) PostGibSpawn(record);
}

// The general entry point: it asks for the parts in world space, which is space 1.
int32_t TCharacterI::ForEachCollisionPart(void* callback, void* argument) {
  return ForEachCollisionPartIn(reinterpret_cast<TKZCollisionPartCallback>(callback), 1, argument);
}

// Hands the occlusion parts and then the collider to the callback. Space 0 means the character's
// own space and space 1 the world, with its matrix and scale applied. A character without a
// resource has no parts, and that answer comes before the arguments are checked.
int32_t TCharacterI::ForEachCollisionPartIn(TKZCollisionPartCallback callback, int32_t space, void* user) {
  TCharacterR* own = GetCharacterResource();
  if (!own) return 0;
  if (!callback || (space != 0 && space != 1)) return -1;
  const int32_t local = ForEachOcclusionPart(callback, space, user);
  // A failure there ends the visit before the collider is reached.
  if (local < 0) return local;
  const TCColliderR& settings = own->colliderSettings;
  TEMatrix4x4 world;
  GetMatrix(&world);
  switch (settings.mode) {
    case 0: {
      // The scale goes in for world space alone; in its own space the capsule keeps the size from
      // the settings.
      const Capsule capsule = GetColliderCapsule(settings, nullptr, space == 1 ? GetScale() : 1.0f);
      TKZCollisionPart part;
      MakeCollisionPartCapsule(capsule, space == 1 ? &world : nullptr, &part);
      callback(part, user);
      return 0;
    }
    case 1:
      if (mainModel)
        VisitResourceBoxes(mainModel->GetColliderResource(), callback, space, user, space == 1 ? &world : nullptr,
                           1.0f, nullptr);
      return 0;
    // Mode 2 has no collider of its own; the occlusion parts were still visited. A mode outside 0
    // to 2 returns -1 after them as well.
    case 2:
      return 0;
    default:
      return -1;
  }
}

// Filter 1 asks for what blocks the camera, so a character without a resource is refused; any
// other filter accepts the image.
bool TCharacterI::AcceptsQuery(uint32_t filter) {
  if (filter != 1) return true;
  const TCharacterR* own = GetCharacterResource();
  return own && own->cameraCollide;
}

// The scene's distance for the character's draw distance class goes first. One of 0 or less means
// none is given, and the base's distance is used. GetDistanceFade takes its range from here.
float TCharacterI::GetViewDistance() {
  if (TLocalImageScene* local = GetLocalScene()) {
    const float distance = local->GetDrawDistance(drawDistanceClass);
    if (distance > 0.0f) return distance;
  }
  return TLocalImage::GetViewDistance();
}
