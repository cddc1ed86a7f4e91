/*
 * Implements a placed world object built around a model, from its stored settings to its drawing.
 * The resource holds models, scale bounds, scripts and multimedia, the entity holds per-object
 * state and looks its settings up in the resource, and CopyFromEntity and ApplyToImage carry that
 * state through the view to the image. Scale travels as one byte and becomes a factor where the
 * resource's bounds are at hand. The resource must resolve its links before entities or images ask
 * it for a model. Between EnterScene and LeaveScene the image holds uses of its models, and Render
 * leaves per-draw state in members for the cross-fader to read back.
 */
#include "game/Objects/CustomObject.h"

#include <algorithm>
#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"
#include "render/Models/REColliderResource.h"
#include "render/Frame/RERenderer.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kCustomModelLinkType = 0x410801;
constexpr uint32_t kCustomEmbeddedType = 0x400203;
constexpr uint32_t kPropertyTypeResourceScript = 0x466008;
constexpr uint32_t kPropertyTypeInstanceScript = 0x400a006;
// The largest value of a byte, so a stored scale has 256 positions with both ends of the range
// included.
constexpr int32_t kScaleSteps = 255;

// Yields null for an empty link and for a target of another class, so the cached model pointers
// are either null or of the right type.
TREModelResource* ModelOfLink(TEResourceLink& link) {
  TEResource* target = link.GetResource();
  return target && target->IsKindOf(TREModelResource::kClassId) ? static_cast<TREModelResource*>(target) : nullptr;
}

// Asks the library first and falls back to the resource's owner when that is itself a manager. The
// result can be null, and the links are then attached with a null manager.
TEResourceManager* ManagerOf(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager && resource->GetOwner() && resource->GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(resource->GetOwner());
  return manager;
}

// A bound within 0.01 .. 99, NaN as 1.0.
float SaneScale(float value) {
  // Tested first because std::max and std::min return their first argument when a comparison
  // fails, so a NaN would pass through both.
  if (std::isnan(value)) return 1.0f;
  return std::min(std::max(value, TCustomOR::kMinScale), TCustomOR::kMaxScale);
}

}  // namespace

// Interpolates so that byte 0 gives exactly lo and byte 255 exactly hi. With bounds 0.8 and 1.2,
// byte 51 gives t = 0.2 and a scale of 0.88.
float ScaleFromByte(uint8_t byte, float lo, float hi) {
  const float t = static_cast<float>(byte) / static_cast<float>(kScaleSteps);
  return (1.0f - t) * lo + t * hi;
}

// --- Resource ---------------------------------------------------------------------------

TCustomOR::TCustomOR() = default;

// The numbers are the field tags of the stored format and must stay as they are for existing data
// to load. The same calls serve reading and writing, apart from the parts guarded by the read
// mode.
void TCustomOR::SerializeFields(TEStorageStream* stream) {
  TObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(&modelLink, this, 31);
  if (stream->HasMode(kStorageModeRead)) {
    // The footprint radius of old data: a sphere footprint.
    float legacyRadius = 0.0f;
    // Tag 32 is handled in read mode only, so it is not written again. It comes before the
    // footprint's own tag 42, so a footprint stored there is loaded over the circle built here.
    stream->SerializeFloatDefault(legacyRadius, 0.0f, 32);
    if (legacyRadius != 0.0f) {
      footprint.SetRadius(legacyRadius);
      footprint.mode = TOFootprintR::kModeCircle;
    }
  }
  stream->SerializeFloatDefault(scaleMin, 1.0f, 36);
  stream->SerializeFloatDefault(scaleMax, 1.0f, 37);
  stream->SerializeByteDefault(legacyOcclusionFade, 0, 38);
  stream->SerializeEmbedded(&onEventScript, this, 39);
  stream->SerializeFloatDefault(unusedValue, 0.0f, 40);
  stream->SerializeEmbedded(&multimedia, this, 41);
  stream->SerializeEmbedded(&footprint, this, 42);
  stream->SerializeByte(ghostModel, 43);
  stream->SerializeByteDefault(cameraCollide, 0, 44);
  stream->SerializeEmbedded(&spawnMultimedia, this, 45);
  stream->SerializeIntDefault(dataVersion, 0, 46);
  stream->SerializeEmbedded(&cameraColliderOverride, this, 47);
  stream->SerializeEmbedded(&lowDetailModelLink, this, 48);
  // Older data keeps the fading switch in its own byte. It moves into the fading settings once,
  // and raising dataVersion keeps a later load from overwriting them with the old byte.
  if (stream->HasMode(kStorageModeRead) && dataVersion < kDataVersion) {
    GetOcclusionFading().enabled = legacyOcclusionFade;
    dataVersion = kDataVersion;
  }
  // Fading and camera collision exclude each other and fading wins. This stands after the upgrade
  // above so that a switch taken from old data counts too.
  if (GetOcclusionFading().enabled) cameraCollide = 0;
}

// The negated comparison also catches NaN, which becomes kMinScale. The minimum cannot pass the
// current maximum: with both at 1.0, setting 2.0 leaves 1.0, so a range of 2 to 3 needs its
// maximum set first.
void TCustomOR::SetScaleMin(float value) {
  if (!(value >= kMinScale)) value = kMinScale;
  scaleMin = std::min(value, scaleMax);
}

// The mirror of SetScaleMin: NaN becomes kMaxScale, and a value below the current minimum is
// raised to it.
void TCustomOR::SetScaleMax(float value) {
  if (!(value <= kMaxScale)) value = kMaxScale;
  scaleMax = std::max(value, scaleMin);
}

void TCustomOR::SetCameraCollide(bool value) {
  cameraCollide = value ? 1 : 0;
  if (GetOcclusionFading().enabled) {
    cameraCollide = 0;
    DebugWrite(4, "Cannot enable camera collision because occlusion fading is enabled!\n");
  }
}

// Loading fills the two fields without the setters, so the bounds are made sane again on each
// call. A stored minimum of 2.0 with a maximum of 0.5 comes out as 2.0 for both, and callers can
// rely on lo <= hi. Either pointer may be null.
void TCustomOR::GetScaleBounds(float* lo, float* hi) const {
  const float low = SaneScale(scaleMin);
  const float high = std::max(SaneScale(scaleMax), low);
  if (lo) *lo = low;
  if (hi) *hi = high;
}

// Each entry answers the request if it is the one asked for. The scale and camera entries write
// through their setters to keep the range ordered and the fading rule intact, while reads return
// the stored values without the corrections of GetScaleBounds.
void TCustomOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Model", "", kCustomModelLinkType, &modelLink);
  answer.Member("Model (Low Detail)", "An optional low detail model.", kCustomModelLinkType, &lowDetailModelLink);
  answer.Bool("Ghost Model", "", &ghostModel);
  if (GetFootprintSettings()) answer.Object("Footprint", "", GetFootprintSettings());
  if (answer.Declare("Scale Min", "", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(scaleMin));
    else
      SetScaleMin(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  if (answer.Declare("Scale Max", "", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(scaleMax));
    else
      SetScaleMax(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  if (answer.Declare("Camera Collide", "Always false when Occlusion Fade is set.", kPropertyTypeBool)) {
    if (answer.IsGet())
      answer.SetWord(cameraCollide);
    else
      SetCameraCollide(answer.Word() != 0);
    answer.Answered();
  }
  answer.Member("Multimedia", "", kPropertyTypeMultimedia, &multimedia);
  answer.Member("Spawn Multimedia", "", kPropertyTypeMultimedia, &spawnMultimedia);
  answer.Member("Global OnEvent Script", "Will be triggered when various events occur", kPropertyTypeResourceScript,
                &onEventScript);
  answer.Member("Camera Collider Override",
                "If a collider resource is specified here then the camera collision will be perform against this "
                "collider. If not then hit-volumes will be used as normal.",
                kCustomModelLinkType, &cameraColliderOverride);
  // Offered only when the getter returns this object's own fader, so a class that answers with
  // another one or with null does not expose an unused member.
  if (GetLODCrossFader() == &crossFader)
    answer.Member("LOD Cross-fade", "The level-of-detail cross-fade properties.", kCustomEmbeddedType, &crossFader);
}

void TCustomOR::Notify(TENotifyMessage* message) {
  TObjectR::Notify(message);
  if (message && message->code == 0x10001) OnLinkChanged();
}

// Each link is attached before its target is read, and both model pointers are set before
// OnLinkChanged runs, so that call sees the new models. The returned result is the base class's
// alone: a model link that leads nowhere shows up as a null model, not as a failure.
HRESULT TCustomOR::ResolveLinks() {
  const HRESULT result = TObjectR::ResolveLinks();
  TEResourceManager* manager = ManagerOf(this);
  modelLink.Attach(this, manager, nullptr);
  model = ModelOfLink(modelLink);
  lowDetailModelLink.Attach(this, manager, nullptr);
  lowDetailModel = ModelOfLink(lowDetailModelLink);
  OnLinkChanged();
  footprint.ResolveLinks(this, manager);
  cameraColliderOverride.Attach(this, manager, nullptr);
  return result;
}

// The cached model pointers are cleared along with their links, because they are plain pointers
// that must not be used once the link is detached.
HRESULT TCustomOR::ReleaseLinks() {
  modelLink.Detach();
  model = nullptr;
  lowDetailModelLink.Detach();
  lowDetailModel = nullptr;
  footprint.ReleaseLinks();
  cameraColliderOverride.Detach();
  return TObjectR::ReleaseLinks();
}

HRESULT TCustomOR::CreateEntity(TERef& out) {
  TECreateObject<TCustomOE>(out);
  return out ? S_OK : E_FAIL;
}

void TCustomOR::CreatePreviewData(TERef& out) { TECreateObject<TCustomORPD>(out); }

// --- Entity -----------------------------------------------------------------------------

TCustomOE::TCustomOE() = default;

// Covers an entity destroyed while still attached. After Deactivate the script manager is normally
// gone from the control and nothing is left to do.
TCustomOE::~TCustomOE() {
  if (scriptControl.GetScriptManager()) scriptControl.Detach();
}

// Null when there is no resource or it is of another class. Callers must check, and most of them
// fall back to a neutral result such as a scale of 1.0.
TCustomOR* TCustomOE::GetCustomResource() const {
  return resource && resource->IsKindOf(TCustomOR::kClassId) ? static_cast<TCustomOR*>(resource) : nullptr;
}

void TCustomOE::QueueViewInWorld() {
  if (view && GetEntityWorld()) QueueEntityView();
}

void TCustomOE::SerializeFields(TEStorageStream* stream) {
  TObjectE::SerializeFields(stream);
  stream->SerializeByte(renderSwitches, 40);
  // Stores the position within the resource's range and not the factor itself, so changing the
  // resource's bounds also rescales objects that are already placed.
  stream->SerializeByte(scaleByte, 41);
  stream->SerializeByte(enabled, 42);
  stream->SerializeEmbedded(&scriptControl, this, 43);
}

void TCustomOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  static const struct {
    const char* name;
    uint8_t bit;
  } kSwitches[] = {{"Water Reflect", kWaterReflect}, {"Disable Shadow", kDisableShadow},
                   {"High Bias Shadow", kHighBiasShadow}};
  for (const auto& entry : kSwitches) {
    if (!answer.Declare(entry.name, "", kPropertyTypeBool)) continue;
    if (answer.IsGet()) {
      answer.SetWord((renderSwitches & entry.bit) != 0 ? 1 : 0);
    } else {
      const uint8_t before = renderSwitches;
      renderSwitches = static_cast<uint8_t>(answer.Word() != 0 ? (renderSwitches | entry.bit)
                                                               : (renderSwitches & ~entry.bit));
      // The view is queued only when the bit really changed, so setting a switch to its present
      // value costs no view update.
      if (renderSwitches != before) QueueViewInWorld();
    }
    answer.Answered();
  }
  if (answer.Declare("Scale", "", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(GetScale()));
    else
      SetScale(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  if (answer.Declare("Enabled", "", kPropertyTypeBool)) {
    if (answer.IsGet())
      answer.SetWord(enabled);
    else
      SetEnabled(answer.Word() != 0);
    answer.Answered();
  }
  if (!IsSpawner()) answer.Member("Script Control", "", kPropertyTypeInstanceScript, &scriptControl);
}

void TCustomOE::Notify(TENotifyMessage* message) {
  TObjectE::Notify(message);
  if (!message) return;
  // Rotation messages are consumed here and do not reach the cases below.
  if (ApplyRotationMessage(this, message)) return;
  switch (message->code) {
    case kMessageRefreshFootprint:
      footprint.Update();
      break;
    case kMessageCharacterHit:
      // The word carries the address of the sender's damage record, and the reply is written
      // straight into it. An object without a life tracker reports an amount and sum of 1.0, and a
      // zero word means there is nowhere to write.
      if (!GetLifeTracker() && message->words[3]) {
        auto* record = reinterpret_cast<TDamageRecord*>(message->words[3]);
        record->amount = 1.0f;
        record->sum = 1.0f;
      }
      break;
    case kMessageDealerFired:
      FireScriptEvent(kEventDealerFires, reinterpret_cast<TKZEntity*>(message->words[2]));
      break;
    default:
      break;
  }
}

void TCustomOE::CreateView(TERef& out) { TECreateObject<TCustomOV>(out); }

HRESULT TCustomOE::BindResource(TKZEntityResource* newResource) {
  // Read before the base call, which may change the resource. Only the first binding computes the
  // sphere here; a later change of resource leaves it as it is.
  const bool hadResource = resource != nullptr;
  const HRESULT result = TObjectE::BindResource(newResource);
  if (result < 0) return result;
  TCustomOR* custom = GetCustomResource();
  // An object that needs a model refuses a resource whose model link did not resolve. A resource
  // that is not a TCustomOR passes this test.
  if (RequiresModel() && custom && !custom->GetModel()) return -1;
  if (!hadResource) UpdateBoundingSphere();
  return result;
}

void TCustomOE::Update(int64_t time, int64_t elapsed) {
  TObjectE::Update(time, elapsed);
  // A disabled object neither advances its multimedia nor schedules itself again from here.
  // OnEnabled schedules it anew.
  if (!enabled) return;
  TCustomOR* custom = GetCustomResource();
  multimedia.AddTime(elapsed);
  if (custom) multimedia.DriveByTimeOf(&custom->multimedia, spawned ? &custom->spawnMultimedia : nullptr, nullptr);
  // Updates continue by each one asking for the next, so the chain ends once no multimedia items
  // are left and no animation state is counted.
  if (multimedia.HasItems() || animationStates > 0) ScheduleNow();
}

// A suspended object gives up its footprint. The update must follow the switch for the change to
// take effect, and the test skips that work when the footprint is already off.
void TCustomOE::MarkSuspended() {
  TObjectE::MarkSuspended();
  if (footprint.IsEnabled()) {
    footprint.SetEnabled(false);
    footprint.Update();
  }
}

void TCustomOE::ClearSuspended() {
  TObjectE::ClearSuspended();
  if (!footprint.IsEnabled()) {
    footprint.SetEnabled(true);
    footprint.Update();
  }
}

// The footprint gets its settings from RefreshModel first, then its registered flag and owner, and
// only then is it updated, so that the update works with complete data. The script control is
// attached last and only if the world has a script manager.
void TCustomOE::Activate(TKZWorld* world) {
  TObjectE::Activate(world);
  UpdateBoundingSphere();
  RefreshModel();
  footprint.flags |= TOFootprint::kRegistered;
  footprint.owner = this;
  footprint.Update();
  TKZWorld* in = GetEntityWorld();
  if (in && in->GetScriptManager()) TKZScriptControl::Attach(in->GetScriptManager(), &scriptControl, in);
  ScheduleNow();
}

// The footprint is unregistered while its owner is still set and before the base class deactivates
// the entity. Clearing multimediaRunning lets a later OnEnabled start the multimedia again, since
// it returns early while that flag is set.
void TCustomOE::Deactivate() {
  footprint.Unregister();
  footprint.owner = nullptr;
  TObjectE::Deactivate();
  multimediaRunning = 0;
  multimedia.StopAll();
  if (scriptControl.GetScriptManager()) scriptControl.Detach();
}

void TCustomOE::Unschedule() {
  // Counted animation states still need updates, so a request to stop is ignored until the count
  // is back to zero.
  if (animationStates > 0) return;
  TObjectE::Unschedule();
}

void TCustomOE::UpdateBoundingSphere() {
  const TKZTransform& at = GetWorldTransform();
  TRESphere sphere = {at.position, boundingSphere.radius};
  // An infinite position would turn into NaN in the matrix arithmetic below, so the sphere keeps
  // its old radius and takes the position unchanged.
  if (std::isinf(at.position.x) || std::isinf(at.position.y) || std::isinf(at.position.z)) {
    SetBoundingSphere(sphere);
    return;
  }
  TCustomOR* custom = GetCustomResource();
  TREModelResource* shape = custom ? custom->GetModel() : nullptr;
  if (shape) {
    shape->GetBoundingSphere(&sphere.centre, &sphere.radius);
    // The collider may reach beyond the visible model. Both spheres are in model space here, so
    // they must be joined before the transform to world space.
    if (const TRESphere* collider = shape->GetColliderSphere()) SphereEnclose(&sphere, *collider);
    TEMatrix4x4 matrix;
    GetWorldMatrix(&matrix);
    SphereTransform(&sphere, &matrix);
  } else {
    sphere = {at.position, 0.0f};
  }
  // Done in world space and after both branches, so a dealer can widen even the zero-radius sphere
  // of an object without a model.
  if (dealer) dealer->EncloseFootprint(&sphere);
  SetBoundingSphere(sphere);
}

void TCustomOE::OnTransformChanged() {
  TObjectE::OnTransformChanged();
  footprint.Update();
}

int32_t TCustomOE::PlaceAt(TKZWorld* world, const TKZPlacement& placement) {
  const int32_t result = TObjectE::PlaceAt(world, placement);
  // A failed placement leaves the scale byte untouched.
  if (result >= 0) PickRandomScale();
  return result;
}

float TCustomOE::GetScale() {
  TCustomOR* custom = GetCustomResource();
  if (!custom) return 1.0f;
  float lo = 1.0f;
  float hi = 1.0f;
  custom->GetScaleBounds(&lo, &hi);
  return ScaleFromByte(scaleByte, lo, hi);
}

void TCustomOE::SetScale(float value) {
  TCustomOR* custom = GetCustomResource();
  if (!custom) return;
  float lo = 1.0f;
  float hi = 1.0f;
  custom->GetScaleBounds(&lo, &hi);
  // With equal bounds there is nothing to choose and the division below would be by zero, so the
  // call changes nothing.
  if (!(hi - lo > 0.0f)) return;
  // Clamped before truncation: NaN and huge values stay in the byte's range.
  float steps = (value - lo) / (hi - lo) * static_cast<float>(kScaleSteps);
  if (!(steps >= 0.0f)) steps = 0.0f;
  if (steps > static_cast<float>(kScaleSteps)) steps = static_cast<float>(kScaleSteps);
  scaleByte = static_cast<uint8_t>(static_cast<int32_t>(steps));
  QueueViewInWorld();
}

// Picks a byte from 0 to 254, so a random scale stays just short of the upper bound when the
// bounds differ. With equal bounds any byte gives the same scale and 0 is stored.
void TCustomOE::PickRandomScale() {
  TCustomOR* custom = GetCustomResource();
  if (!custom) return;
  float lo = 1.0f;
  float hi = 1.0f;
  custom->GetScaleBounds(&lo, &hi);
  if (hi == lo) {
    scaleByte = 0;
    return;
  }
  float r = static_cast<float>(RandomInt()) * (1.0f / 2147483648.0f);
  r = std::min(std::max(r, 0.0f), 1.0f);
  const int32_t a = static_cast<int32_t>(r * static_cast<float>(kScaleSteps));
  // A random value of 2147483647 rounds up to 2147483648 as a float, which makes r exactly 1.0 and
  // a 255; the cap turns that into 254. A value of 1073741824 gives r = 0.5 and byte 127.
  scaleByte = static_cast<uint8_t>(a <= 0 ? 0 : (a >= kScaleSteps ? kScaleSteps - 1 : a));
}

int32_t TCustomOE::FireScriptEvent(int32_t event, TKZEntity* argument) {
  TCustomOR* custom = GetCustomResource();
  // Passes both the object's own script and the event script shared through its resource, the
  // latter as null when the resource is of another class.
  return RaiseEntityScriptEvent(&scriptControl, this, custom ? &custom->onEventScript : nullptr, event, argument);
}

int32_t TCustomOE::ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  return VisitCustomCollisionParts(this, callback, frame, user);
}

// Tries three sources in order: the dealer's approach point, the model's collider, then the
// footprint. A source that finds nothing hands over to the next. On the collider path either
// output pointer may be null.
int32_t TCustomOE::GetClosestPoint(const TEVector3& point, TEVector3* out, float* distance) {
  if (dealer && dealer->FindApproachPoint(point, out, distance) >= 0) return 0;
  TCustomOR* custom = GetCustomResource();
  TREModelResource* shape = custom ? custom->GetModel() : nullptr;
  if (shape && shape->GetColliderResource()) {
    TEMatrix4x4 placement;
    GetWorldMatrix(&placement);
    ClosestPointResult result;
    const float scale = GetScale();
    if (shape->GetColliderResource()->FindClosestPoint(point, &result, placement, scale)) {
      TEVector3 world;
      // The collider returns its point in unscaled model space, so the scale is applied first and
      // the placement second. The reported distance is taken from the query as it is.
      TransformPoint(placement, {result.first.x * scale, result.first.y * scale, result.first.z * scale}, &world);
      if (out) *out = world;
      if (distance) *distance = result.distance;
      return 0;
    }
  }
  return footprint.ClosestPoint(GetWorldTransform(), point, out, distance);
}

// Turns nodes around the object into equally weighted move targets. Without dealer nodes it takes
// the object's own node, if its layer is valid, and the footprint's nodes one step wider than
// requested.
int32_t TCustomOE::CollectApproachNodes(const TApproachRequest& request, TKZMoveTargetList* out) {
  if (!out) return -1;
  TKZNodeList nodes;
  if (dealer && dealer->GetApproachNodes(request.steps, &nodes) >= 0) {
    // The dealer's nodes as they are.
  } else {
    const TKZNode own = GetNode();
    if (own.layer >= 0) nodes.Add(own);
    footprint.CollectNodes(&nodes, request.steps + 1);
  }
  TKZWorld* world = GetEntityWorld();
  if (!world || nodes.GetCount() == 0) return -1;
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    TEVector3 at;
    // A node without a position is skipped and the others are still used.
    if (world->GetNodeManagerObject().GetNodePosition(nodes[i], &at) < 0) continue;
    TKZMoveTargetPoint target;
    InitMoveTargetPoint(&target);
    SetMoveTargetPointLocation(at, nodes[i], &target);
    target.primary = 1;
    target.weight = 1.0f;
    out->Add(target);
  }
  // Counts the whole list, so targets that were in it before the call also make the result a
  // success.
  return out->GetCount() > 0 ? 0 : -1;
}

int32_t TCustomOE::GiveTo(TKZEntity* character, float amount, float* given) {
  // With a dealer the points go to it, and neither the character nor the base class takes part.
  if (dealer) return dealer->AbsorbPoints(amount, given);
  return TObjectE::GiveTo(character, amount, given);
}

void TCustomOE::MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) {
  TObjectE::MarkFootprint(session, request);
  if (dealer && session) dealer->AddHazardFootprint(session, request);
}

void TCustomOE::OnEnabled() {
  TObjectE::OnEnabled();
  // Guards against a second start when the object is enabled twice. The flag is set even without a
  // usable resource, so the matching OnDisabled still runs its course.
  if (multimediaRunning) return;
  multimediaRunning = 1;
  if (TCustomOR* custom = GetCustomResource()) multimedia.Start(&custom->multimedia, this, 0);
  QueueViewInWorld();
  if (IsActive()) ScheduleNow();
}

void TCustomOE::OnDisabled() {
  TObjectE::OnDisabled();
  // Does nothing if the multimedia was never started or Deactivate has already stopped it.
  if (!multimediaRunning) return;
  QueueViewInWorld();
  if (TCustomOR* custom = GetCustomResource()) multimedia.Stop(&custom->multimedia, 0);
  multimediaRunning = 0;
}

// Without a transform this returns the nodes of the footprint where it stands. With one it
// computes them for that other placement, and success means that the list grew.
int32_t TCustomOE::CollectFootprintNodes(TKZNodeList* out, const TKZTransform* at) {
  if (!out) return -1;
  if (!at) return footprint.CollectNodes(out, 0);
  const int32_t before = out->GetCount();
  footprint.ComputeNodes(*at, out);
  return out->GetCount() > before ? 0 : -1;
}

// Copies the resource's footprint settings, with the model they may refer to, into the entity's
// own footprint. Without settings the footprint stays as it was.
void TCustomOE::RefreshModel() {
  TCustomOR* custom = GetCustomResource();
  if (custom && custom->GetFootprintSettings())
    footprint.ApplySettings(custom->GetFootprintSettings(), custom->GetModel());
}

// --- View and image ---------------------------------------------------------------------

void TCustomOV::CreateImage(TERef& out) { TECreateObject<TCustomOI>(out); }

// The base fields are copied for any entity, the rest only from a TCustomOE. The entity's switch
// bits are spread into separate fields here, and the scale stays a byte because the view does not
// look up the bounds.
void TCustomOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TObjectV::CopyFromEntity(refresh, entity);
  if (!entity || !entity->IsKindOf(TCustomOE::kClassId)) return;
  auto* object = static_cast<TCustomOE*>(entity);
  visibilityClass = object->GetSizeClass();
  scaleByte = object->scaleByte;
  waterReflect = (object->renderSwitches & TCustomOE::kWaterReflect) ? 1 : 0;
  disableShadow = (object->renderSwitches & TCustomOE::kDisableShadow) ? 1 : 0;
  highBiasShadow = (object->renderSwitches & TCustomOE::kHighBiasShadow) ? 1 : 0;
  enabled = object->enabled;
}

void TCustomOV::ApplyToImage(int32_t update, TKZImage* image) {
  TObjectV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TCustomOI::kClassId)) return;
  auto* custom = static_cast<TCustomOI*>(image);
  custom->waterReflect = waterReflect;
  float lo = 1.0f;
  float hi = 1.0f;
  if (custom->resource && custom->resource->IsKindOf(TCustomOR::kClassId))
    static_cast<TCustomOR*>(custom->resource)->GetScaleBounds(&lo, &hi);
  // The bounds come from the image's own resource and stay 1.0 without a fitting one. The scale
  // must be set before UpdateBoundingSphere, which multiplies the model's radius by it.
  custom->scale = ScaleFromByte(scaleByte, lo, hi);
  custom->UpdateBoundingSphere();
  custom->enabled = enabled;
  custom->visibilityClass = visibilityClass;
  custom->disableShadow = disableShadow;
  custom->highBiasShadow = highBiasShadow;
}

// Gives back the model uses of an image that is destroyed without having left its scene.
TCustomOI::~TCustomOI() { UseModels(nullptr); }

// Switches the held uses to the two models of the given resource. Null, or a resource of another
// class, releases what is held.
void TCustomOI::UseModels(TKZEntityResource* of) {
  auto* custom = of && of->IsKindOf(TCustomOR::kClassId) ? static_cast<TCustomOR*>(of) : nullptr;
  HoldModelUses(usedModels, custom ? custom->GetModel() : nullptr, custom ? custom->GetLowDetailModel() : nullptr);
}

void TCustomOI::EnterScene(TKZScene* scene) {
  TObjectI::EnterScene(scene);
  inScene = scene;
  UseModels(resource);
  const TLODCrossFaderR* settings = nullptr;
  if (resource && resource->IsKindOf(TCustomOR::kClassId))
    settings = static_cast<TCustomOR*>(resource)->GetLODCrossFader();
  TLODCrossFaderR::SetupFader(GetSceneTime(), &crossFader, settings, this);
}

// Undoes EnterScene: the fader loses its settings and owner and the model uses are returned before
// the base class leaves the scene.
void TCustomOI::LeaveScene() {
  TLODCrossFaderR::SetupFader(0, &crossFader, nullptr, nullptr);
  inScene = nullptr;
  UseModels(nullptr);
  TObjectI::LeaveScene();
}

void TCustomOI::SetResource(TKZEntityResource* newResource) {
  TObjectI::SetResource(newResource);
  boundingSphere.radius = 1.0f;
  // Outside a scene no uses are held, and EnterScene will take them for whatever resource is set
  // by then.
  if (inScene) UseModels(resource);
}

TREModelResource* TCustomOI::GetDrawnModel(TCustomOR* custom) { return custom->GetModel(); }

// All bits of kGhostDisplayFlags must be set, not just one of them, unless the override is on.
bool TCustomOI::ShowsGhost(uint32_t displayFlags) const {
  return ghostOverride || (displayFlags & kGhostDisplayFlags) == kGhostDisplayFlags;
}

// Called back while the fader renders and draws with the pose, alpha and list that Render left in
// the image. Outside Render the pose is null and the call fails with -1.
int32_t TCOILODCrossFaderI::DrawModel(TREModelResource* model, const TLODDrawParameters& parameters) {
  if (!objectImage || !objectImage->drawPose) return -1;
  TImageRenderRecord record;
  record.flags = parameters.words[0];
  record.alpha = objectImage->drawAlpha;
  record.weight = parameters.GetFadeFactor();
  record.model = model;
  record.pose = objectImage->drawPose;
  record.list = objectImage->drawList;
  objectImage->RenderModel(&record);
  return 0;
}

// The fader points back at the image that contains it, so these pointers hold only as long as the
// image stays at its address.
TCustomOI::TCustomOI() {
  crossFader.objectImage = this;
  crossFader.owner = this;
}

void TCustomOI::Render(void* argument) {
  TObjectI::Render(argument);
  TCustomOR* custom = resource && resource->IsKindOf(TCustomOR::kClassId) ? static_cast<TCustomOR*>(resource) : nullptr;
  if (!custom) return;
  if (custom->ghostModel) {
    // Without a scene the display flags count as 0, so visibility then rests on the flags test in
    // ShowsGhost or its override.
    const TKZScene* scene = inScene;
    if (!ShowsGhost(scene ? scene->stateFlags : 0)) return;
  }
  TREModelResource* high = GetDrawnModel(custom);
  if (!high) return;
  TEMatrix4x4 world;
  GetMatrix(&world);
  const TREModelPose pose = PlacedModelPose(world, scale);
  auto* renderer = static_cast<TRERenderer*>(argument);
  drawList = renderer ? &renderer->GetRenderList() : nullptr;
  // Points at a local variable, which is why the pose and list are cleared again before the
  // function returns.
  drawPose = &pose;
  // A negative distance alpha means none is set, and the object is drawn fully opaque.
  drawAlpha = distanceAlpha < 0.0f ? 1.0f : distanceAlpha;
  drawFlags = kDrawCamera | (disableShadow ? 0u : kDrawShadow) | (waterReflect ? kDrawWaterReflect : 0u) |
              (highBiasShadow ? kDrawHighBiasShadow : 0u);
  TLODDrawRequest request;
  request.highDetail = high;
  // A state's own model has no low-detail partner.
  request.lowDetail = high == custom->GetModel() ? custom->GetLowDetailModel() : nullptr;
  request.camera = inScene ? inScene->GetCamera() : nullptr;
  request.scale = scale;
  request.parameters.words[0] = drawFlags;
  request.parameters.SetFadeFactor(1.0f);
  crossFader.Render(request);
  drawList = nullptr;
  drawPose = nullptr;
}

void TCustomOI::RenderFrame(void* argument) {
  // The fade is moved to the current scene time first, so that drawing done in the base call sees
  // this frame's state.
  crossFader.Advance(GetSceneTime());
  TObjectI::RenderFrame(argument);
}

int32_t TCustomOI::GetTransform(Transform* out, float* outScale) {
  if (out) *out = transform;
  if (outScale) *outScale = scale;
  return 0;
}

// Filter 1 admits only images whose lowest flag bit is clear and whose resource has camera
// collision on. Other filters admit the image without further tests.
bool TCustomOI::AcceptsQuery(uint32_t filter) {
  if (filter != 1) return true;
  const auto* custom =
      resource && resource->IsKindOf(TCustomOR::kClassId) ? static_cast<const TCustomOR*>(resource) : nullptr;
  return (imageFlags & 0x1u) == 0 && custom && custom->cameraCollide;
}

void TCustomOI::PickTest(const TKZPickProbe& probe, TKZPickResult* result) {
  auto* custom = resource && resource->IsKindOf(TCustomOR::kClassId) ? static_cast<TCustomOR*>(resource) : nullptr;
  TEResource* target = custom ? custom->cameraColliderOverride.GetResource() : nullptr;
  // The override collider serves only probes of mode 2. When it applies, it replaces the base test
  // altogether, so a miss here is final for this image.
  if (!result || probe.mode != 2 || !target || !target->IsKindOf(TREColliderResource::kClassId)) {
    TObjectI::PickTest(probe, result);
    return;
  }
  TEMatrix4x4 matrix;
  GetMatrix(&matrix);
  float distance;
  // The distance has a value only after a hit, so the order of the two tests matters. A hit no
  // nearer than the one already in the result is dropped.
  if (static_cast<TREColliderResource*>(target)->IntersectRay(&distance, probe.direction, matrix, probe.origin, scale) &&
      distance < result->distance) {
    result->object = this;
    result->distance = distance;
  }
}

// One state shared by all images and started from a fixed value, so the same sequence of pieces
// gives the same motions in each run.
uint32_t& TCustomOI::PieceGeneratorState() {
  static uint32_t state = 4660;
  return state;
}

float TCustomOI::GetPieceDetail() const {
  const TLocalImageScene* scene = GetLocalScene();
  if (!scene) return 1.0f;
  // Setting 0 gives 0.0, 1 gives 0.5, and 2 or more gives full detail.
  return std::clamp(static_cast<float>(scene->GetDetailSetting()) * 0.5f, 0.0f, 1.0f);
}

// Thins the indices 0 to count - 1 batch by batch, which spreads the losses over the whole list.
// Removal keeps the remaining indices in ascending order.
void TCustomOI::PickPieces(int32_t count, float detail, std::vector<int32_t>* kept) {
  kept->clear();
  for (int32_t first = 0; first < count; first += kPieceBatch) {
    const int32_t n = std::min(kPieceBatch, count - first);
    std::vector<int32_t> batch(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) batch[static_cast<size_t>(i)] = first + i;
    if (!(detail >= 1.0f)) {
      const double drop = static_cast<double>(n) * (1.0 - static_cast<double>(std::max(detail, 0.0f)));
      // At least one piece of each batch survives. For a batch of 10, detail 0.5 drops 5, while
      // detail 0 would drop 10 and is held to 9.
      const int32_t dropped = std::min(static_cast<int32_t>(drop), n - 1);
      for (int32_t d = 0; d < dropped; ++d) {
        const int32_t m = static_cast<int32_t>(batch.size());
        const double r = std::clamp(static_cast<double>(RandomInt()) * (1.0 / 2147483648.0), 0.0, 1.0);
        // The random factor can be exactly 1.0 after clamping, which would point one past the end
        // without the limit.
        const int32_t j = std::min(static_cast<int32_t>(r * m), m - 1);
        batch.erase(batch.begin() + j);
      }
    }
    kept->insert(kept->end(), batch.begin(), batch.end());
  }
}

// Each random draw advances the shared state, so changing the order of these lines changes the
// motions that follow from it. The motion starts at the image's current placement, and its lengths
// grow with the image's scale.
void TCustomOI::BuildPieceMotion(const TCustomPiece& piece, int64_t now, TKZModelMotionInfo* out) const {
  uint32_t& state = PieceGeneratorState();
  out->startTime = now;
  out->startPosition = transform.position;
  out->startRotation = transform.rotation;
  out->secondPosition = transform.position;
  out->secondRotation = transform.rotation;
  out->model = piece.model ? piece.model : piece.lowDetail;
  out->scale = scale;
  out->factor = 0.7f + 0.6f * RandomUnitFromState(&state);
  out->rate = 0.7f + 0.6f * RandomUnitFromState(&state);
  // A draw of 0.5 gives 1. The limit keeps a draw of exactly 1.0 from giving 3.
  out->bounces = static_cast<uint8_t>(std::min(static_cast<int32_t>(RandomUnitFromState(&state) * 3.0f), 2));
  out->height = (RandomUnitFromState(&state) + 1.5f) * scale;
  out->throwDistance = (RandomUnitFromState(&state) + 1.5f) * scale;
  float x = RandomUnitFromState(&state) - 0.5f;
  float z = RandomUnitFromState(&state) - 0.5f;
  // Reduces the direction to length 1: x = 0.3 and z = 0.4 have length 0.5 and become 0.6 and 0.8.
  // If both are zero, the division is skipped and the direction stays zero.
  const float length = std::sqrt(x * x + z * z);
  if (length > 0.0f) {
    x /= length;
    z /= length;
  }
  out->directionX = x;
  out->directionZ = z;
  // Converts seconds to microseconds.
  out->holdTime = static_cast<int64_t>(static_cast<double>(kPieceSeconds) * 1000000.0);
}

void TCustomOI::HandleCommand(int32_t command, const void* data, int32_t length) {
  TObjectI::HandleCommand(command, data, length);
  // The data is read as a piece list only for this command and only if it is long enough to hold
  // one. The pieces lie behind a pointer in that list, so they must stay valid during the call.
  if (command != kCommandPieces || !data || length < static_cast<int32_t>(sizeof(TCustomPieceList))) return;
  const auto* list = static_cast<const TCustomPieceList*>(data);
  if (!list->pieces || list->count <= 0) return;
  TKZScene* scene = manager ? manager->GetScene() : nullptr;
  if (!scene) return;
  std::vector<int32_t> kept;
  PickPieces(list->count, GetPieceDetail(), &kept);
  for (const int32_t index : kept) {
    TKZModelMotionInfo motion;
    BuildPieceMotion(list->pieces[index], scene->currentTime, &motion);
    // Set here because BuildPieceMotion does not know the scene. Each kept piece starts its own
    // motion, all from the same scene time.
    motion.renderObject = scene->GetMotionRenderer();
    scene->GetMotionManager().StartMotion(motion);
  }
}

// The image's counterpart of the entity's sphere, without the collider. An image without a model
// gets a radius of 1.0 at its position, and AddVisibleArea can change the sphere before it is
// stored.
void TCustomOI::UpdateBoundingSphere() {
  TREModelResource* shape = nullptr;
  if (resource && resource->IsKindOf(TCustomOR::kClassId)) shape = static_cast<TCustomOR*>(resource)->GetModel();
  TRESphere sphere = {transform.position, 1.0f};
  if (shape) {
    TEVector3 centre;
    float radius = 0.0f;
    shape->GetBoundingSphere(&centre, &radius);
    TEMatrix4x4 matrix;
    GetMatrix(&matrix);
    TransformPoint(matrix, centre, &sphere.centre);
    sphere.radius = radius * scale;
  }
  AddVisibleArea(&sphere);
  SetBoundingSphere(sphere.centre, sphere.radius);
}

// Covers the preview data, view, image and footprint classes. The resource and entity classes are
// not registered here.
void RegisterCustomObjectClasses() {
  RegisterObjectClass<TCustomORPD>();
  RegisterObjectClass<TCustomOV>();
  RegisterObjectClass<TCustomOI>();
  RegisterObjectClass<TOFootprint>();
}
