#include "game/Camera/CameraResources.h"

#include <limits>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Settings/ResourceManager.h"

const uint32_t* TCameraSettingLink::GetClassFilter() {
  static const uint32_t kFilter[] = {TCameraSetting::kClassId, kFilterEnd};
  return kFilter;
}

// --- Items ----------------------------------------------------------------------

HRESULT TCameraItemMR::CreateRunItem(TERef& out) { return CreateObjectByClassId(GetRunItemClassId(), out); }

void TCameraItemMR::ResolveLinks(TKZEntityManager*) {}

void TCameraItemMR::ReleaseLinks() {}

TCameraItemMR* TCamSeqItemMRList::GetCameraItem(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TCameraItemMR::kClassId) ? static_cast<TCameraItemMR*>(item) : nullptr;
}

void TSimpleCameraMoveMR::SerializeFields(TEStorageStream* stream) {
  TCameraItemMR::SerializeFields(stream);
  stream->SerializeEmbedded(&begin, this, 50);
  stream->SerializeEmbedded(&end, this, 51);
  stream->SerializeFloatDefault(duration, 3.0f, 52);
  stream->SerializeFloatDefault(easeIn, 0.1f, 53);
  stream->SerializeFloatDefault(easeOut, 0.1f, 54);
  stream->SerializeBool(useOriginalPosition, 55);
  stream->SerializeBool(snapBack, 56);
}

void TSimpleCameraMoveMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCameraItemMR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Begin Cam Position", "", kPropertyTypeCameraSettingLink, &begin);
  answer.Member("End Cam Position", "", kPropertyTypeCameraSettingLink, &end);
  answer.Float("Duration (s)", "", &duration);
  answer.Float("Ease In (0.0 - 1.0)", "", &easeIn);
  answer.Float("Ease Out (0.0 - 1.0)", "", &easeOut);
  answer.Bool("Use original position instead", "", &useOriginalPosition);
  answer.Bool("Snap back to original position", "", &snapBack);
}

uint32_t TSimpleCameraMoveMR::GetRunItemClassId() const { return TSimpleCameraMoveI::kClassId; }

TSimpleCameraMoveI::TSimpleCameraMoveI() {
  for (TEVector3& position : positions) position = {std::numeric_limits<float>::infinity(), 0.0f, 0.0f};
}

void TSimpleCameraMoveI::SetItem(TCameraItemMR* played) { item = played; }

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

void TCameraRailItemMR::ReleaseLinks() {
  camPosition.target = nullptr;
  camPosition.manager = nullptr;
}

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

uint32_t TCameraSequenceMR::GetItemClassId() const { return TSimpleCameraMoveMR::kClassId; }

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

int32_t TCameraProfileResourceLink::CollectCandidates(TEResourceList* list) {
  TEResourceManager* base = GetAttachedManager() ? GetAttachedManager() : GetManager();
  auto* manager = dynamic_cast<TResourceManager*>(base);
  if (!manager) return 0;
  TCameraProfileResourceList& profiles = manager->GetCameraProfiles();
  if (list)
    for (int32_t i = 0; i < profiles.GetCount(); ++i) list->Add(profiles.GetResource(i));
  return profiles.GetCount();
}

TCameraProfile* TCameraProfileResourceLink::GetProfile() {
  TEResource* resource = GetTarget();
  if (!resource) resource = GetResource();
  auto* profile = dynamic_cast<TCameraProfileResource*>(resource);
  return profile ? &profile->profile : nullptr;
}
