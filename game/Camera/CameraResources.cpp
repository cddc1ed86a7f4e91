/*
 * Stores, edits and links the camera entities of a map: camera settings hold poses, and sequences
 * and rails hold lists of items that point at those settings. Activating a map resource picks one
 * entity manager and has each camera item resolve its links against it; deactivating releases them
 * before the entity itself is deactivated. A sequence adds a follow link and a script control with
 * the same lifetime. Profile links, at the end, find their target through a resource manager
 * instead of an entity manager.
 */
#include "game/Camera/CameraResources.h"

#include <limits>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Camera/CameraMath.h"
#include "game/Camera/ScriptedCameras.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

void TCameraSetting::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeVector3(position, 20);
  stream->SerializeVector3(direction, 21);
  stream->SerializeVector3(up, 22);
}

// The third axis is the cross product of up and direction, in that order: up (0, 1, 0) with
// direction (0, 0, 1) gives (1, 0, 0), and swapping them would flip its sign. The stored vectors
// are passed on without being normalised here.
void TCameraSetting::GetPose(TREPositionRotation* out) const {
  out->position = position;
  QuaternionFromAxes(direction, up, &out->rotation, cam::Cross(up, direction));
}

const uint32_t* TCameraSettingLink::GetClassFilter() {
  static const uint32_t kFilter[] = {TCameraSetting::kClassId, kFilterEnd};
  return kFilter;
}

// The class is checked before the cast, and the flag test then hides a setting that the link still
// refers to but that is no longer registered with a manager.
TCameraSetting* TCameraSettingLink::GetSetting() const {
  TEObject* object = target.Get();
  if (!object || !object->IsKindOf(TCameraSetting::kClassId)) return nullptr;
  auto* setting = static_cast<TCameraSetting*>(object);
  return setting->IsValid() ? setting : nullptr;
}

// Both pointers are cleared, so nothing of the old map stays reachable through the link until the
// next activation resolves it again.
void TCameraSettingLink::Release() {
  target = nullptr;
  manager = nullptr;
}

// The link keeps its own copy of the class id; this stops the build if the two ever differ.
static_assert(TCameraSequenceELink::kCameraSequenceMRClassId == TCameraSequenceMR::kClassId,
              "the sequence link accepts camera sequences");

// --- Items ----------------------------------------------------------------------

HRESULT TCameraItemMR::CreateRunItem(TERef& out) { return CreateObjectByClassId(GetRunItemClassId(), out); }

void TCameraItemMR::ResolveLinks(TKZEntityManager*) {}

void TCameraItemMR::ReleaseLinks() {}

// Null also stands for an entry of another class, which is why the loops over the items test each
// result before using it.
TCameraItemMR* TCamSeqItemMRList::GetCameraItem(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TCameraItemMR::kClassId) ? static_cast<TCameraItemMR*>(item) : nullptr;
}

namespace {

// Fractions are kept in [0, 1]; what is not a number becomes 0.
float ClampFraction(float value) { return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f; }

// A float property whose set passes through `clamp`.
void ClampedFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field,
                  float (*clamp)(float)) {
  // A set is handled here so that the raw value never reaches the field: 1.5 is stored as 1, and
  // -0.2 or a NaN as 0.
  if (answer.IsSet() && answer.Declare(name, description, kPropertyTypeFloat)) {
    *field = clamp(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
    return;
  }
  // A set request that was not taken above must not get this far, since Float knows nothing of the
  // clamp.
  if (!answer.IsSet()) answer.Float(name, description, field);
}

}  // namespace

void TSimpleCameraMoveMR::SerializeFields(TEStorageStream* stream) {
  TCameraItemMR::SerializeFields(stream);
  stream->SerializeEmbedded(&begin, this, 50);
  stream->SerializeEmbedded(&end, this, 51);
  // The defaults repeat the members' initialisers in the class, so change both together.
  stream->SerializeFloatDefault(duration, 3.0f, 52);
  stream->SerializeFloatDefault(easeIn, 0.1f, 53);
  stream->SerializeFloatDefault(easeOut, 0.1f, 54);
  stream->SerializeBool(useOriginalPosition, 55);
  stream->SerializeBool(snapBack, 56);
  // Values from a stream bypass the property setter and are clamped here as well. Each is limited
  // separately, so 0.8 and 0.7 both stay although they add up to more than 1.
  if (stream->HasMode(kStorageModeRead)) {
    easeIn = ClampFraction(easeIn);
    easeOut = ClampFraction(easeOut);
  }
}

void TSimpleCameraMoveMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCameraItemMR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Begin Cam Position", "", kPropertyTypeCameraSettingLink, &begin);
  answer.Bool("Use original position instead", "", &useOriginalPosition);
  answer.Member("End Cam Position", "", kPropertyTypeCameraSettingLink, &end);
  answer.Bool("Snap back to original position", "", &snapBack);
  answer.Float("Duration (s)", "", &duration);
  ClampedFloat(answer, "Ease In (0.0 - 1.0)", "", &easeIn, ClampFraction);
  ClampedFloat(answer, "Ease Out (0.0 - 1.0)", "", &easeOut, ClampFraction);
}

void TSimpleCameraMoveMR::ResolveLinks(TKZEntityManager* context) {
  begin.Resolve(context);
  end.Resolve(context);
}

void TSimpleCameraMoveMR::ReleaseLinks() {
  begin.Release();
  end.Release();
}

uint32_t TSimpleCameraMoveMR::GetRunItemClassId() const { return TSimpleCameraMoveI::kClassId; }

void TCamSequenceItemI::SetResource(TCameraItemMR*) {}
void TCamSequenceItemI::Start(TCameraSequenceI*) {}
// The base item has nothing to play, so its first step already marks it as done.
void TCamSequenceItemI::Update(int64_t, int64_t) { done = 1; }

void TCameraRailItemMR::SerializeFields(TEStorageStream* stream) {
  TCameraItemMR::SerializeFields(stream);
  stream->SerializeEmbedded(&camPosition, this, 50);
}

void TCameraRailItemMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCameraItemMR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Cam Position", "", kPropertyTypeCameraSettingLink, &camPosition);
}

void TCameraRailItemMR::ResolveLinks(TKZEntityManager* context) { camPosition.Resolve(context); }

void TCameraRailItemMR::ReleaseLinks() { camPosition.Release(); }

// Tests the same flag as TCameraSetting::IsValid but returns a plain entity, without the class
// check that GetSetting makes.
TKZEntity* TCameraRailItemMR::GetCameraSetting() {
  auto* setting = static_cast<TKZEntity*>(camPosition.target.Get());
  return setting && (setting->flags & TKZEntity::kFlagOwned) != 0 ? setting : nullptr;
}

// --- Map resources --------------------------------------------------------------

void TCameraMapResource::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeEmbedded(&items, this, 20);
}

HRESULT TCameraMapResource::CreateItem(TERef& out) { return CreateObjectByClassId(GetItemClassId(), out); }

// The entity's own manager wins over the world's. With neither, the result is null and goes to the
// links as it is.
TKZEntityManager* TCameraMapResource::LinkContext(TKZWorld* world) const {
  if (manager) return manager;
  return world ? &world->GetEntityManager() : nullptr;
}

// The context is read after the base activation, so a manager assigned during that call is the one
// used.
void TCameraMapResource::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  activatedWorld_ = world;
  TKZEntityManager* context = LinkContext(world);
  for (int32_t i = 0; i < items.GetCount(); ++i)
    if (TCameraItemMR* item = items.GetCameraItem(i)) item->ResolveLinks(context);
}

void TCameraMapResource::Deactivate() {
  for (int32_t i = 0; i < items.GetCount(); ++i)
    if (TCameraItemMR* item = items.GetCameraItem(i)) item->ReleaseLinks();
  activatedWorld_ = nullptr;
  TKZEntity::Deactivate();
}

TCameraSequenceMRSC::TCameraSequenceMRSC() : onStart(this, "OnStart"), onFinish(this, "OnFinish") {
  AddTrigger(&onStart);
  AddTrigger(&onFinish);
}

TCameraSequenceMRSC::~TCameraSequenceMRSC() {
  // The members go with the control, not with the list's references.
  Detach();
  // Members are destroyed before the base destructor runs, so triggers left in the list would be
  // dangling by then.
  GetTriggers().Remove(&onFinish);
  GetTriggers().Remove(&onStart);
}

void TCameraSequenceMRSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onStart, this, 30);
  stream->SerializeEmbedded(&onFinish, this, 31);
}

void TCameraSequenceMRSC::CreateInstance(TERef& out) { TECreateObject<TCameraSequenceMRSC>(out); }

// The follow link is not one of the items, so the base does not resolve it. Attaching needs the
// world's script manager and is skipped without a world.
void TCameraSequenceMR::Activate(TKZWorld* world) {
  TCameraMapResource::Activate(world);
  followCamPosition.Resolve(LinkContext(world));
  if (world) TKZScriptControl::Attach(world->GetScriptManager(), &scriptControl, world);
}

// Undoes the sequence's own steps first, while the base still knows the world. Detach is called
// even if activation had no world to attach to.
void TCameraSequenceMR::Deactivate() {
  followCamPosition.Release();
  scriptControl.Detach();
  TCameraMapResource::Deactivate();
}

// The sequence passes itself as the entity, which tells the handlers which sequence is starting.
void TCameraSequenceMR::RaiseOnStart() {
  TKZScriptTriggerArgs args;
  args.entity = this;
  scriptControl.onStart.Execute(&args, nullptr);
}

void TCameraSequenceMR::SerializeFields(TEStorageStream* stream) {
  TCameraMapResource::SerializeFields(stream);
  stream->SerializeEmbedded(&followCamPosition, this, 21);
  stream->SerializeBool(keepCameraSticked, 30);
  stream->SerializeEmbedded(&scriptControl, this, 31);
}

void TCameraSequenceMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCameraMapResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Follow Cam Position", "", kPropertyTypeCameraSettingLink, &followCamPosition);
  answer.Bool("Keep Camera Sticked", "Keep the camera sticked on the end?", &keepCameraSticked);
  answer.Member("Script Control", "", kPropertyTypeCameraScripts, &scriptControl);
}

// CreateItem in the base makes new items from this id, so a sequence is filled with simple moves.
uint32_t TCameraSequenceMR::GetItemClassId() const { return TSimpleCameraMoveMR::kClassId; }

// The points belong to the camera, not the rail, so a rail that nobody follows has nothing to
// rebuild.
void TCameraRailMR::Refresh() {
  if (follower) follower->RebuildPoints();
}

void TCameraRailMR::SerializeFields(TEStorageStream* stream) {
  TCameraMapResource::SerializeFields(stream);
  stream->SerializeFloatDefault(distanceMin, -1.0f, 50);
  stream->SerializeFloatDefault(distanceMax, -1.0f, 51);
}

void TCameraRailMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCameraMapResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("DistanceMin (-1=none)", "", &distanceMin);
  answer.Float("DistanceMax (-1=none)", "", &distanceMax);
}

// --- Profiles -------------------------------------------------------------------

void TCameraProfileResource::SerializeFields(TEStorageStream* stream) {
  TKZResource::SerializeFields(stream);
  stream->SerializeEmbedded(&profile, this, 50);
}

void TCameraProfileResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Profile", "", &profile);
}

bool TCameraProfileResourceLink::AcceptsResource(TEResource* resource) {
  return resource && resource->IsKindOf(TCameraProfileResource::kClassId);
}

// An attached manager takes precedence over the link's own. A null list is allowed and only
// counts. The result is the number of profiles, not the length of the list: with 3 profiles it is
// 3, even if the list already held 2 entries.
int32_t TCameraProfileResourceLink::CollectCandidates(TEResourceList* list) {
  TEResourceManager* base = GetAttachedManager() ? GetAttachedManager() : GetManager();
  auto* manager = dynamic_cast<TResourceManager*>(base);
  if (!manager) return 0;
  TCameraProfileResourceList& profiles = manager->GetCameraProfiles();
  if (list)
    for (int32_t i = 0; i < profiles.GetCount(); ++i) list->Add(profiles.GetResource(i));
  return profiles.GetCount();
}

// The target already held is preferred, and GetResource is asked only without one. The cast gives
// null for a missing resource as well as for one of another class. The result points into the
// resource, so it must not be used after the resource is gone.
TCameraProfile* TCameraProfileResourceLink::GetProfile() {
  TEResource* resource = GetTarget();
  if (!resource) resource = GetResource();
  auto* profile = dynamic_cast<TCameraProfileResource*>(resource);
  return profile ? &profile->profile : nullptr;
}
