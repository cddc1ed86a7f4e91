/*
 * Keeps a render resource's device objects alive only while it is both used and attached: AddUse
 * and AttachDevice create them once the other condition already holds, ReleaseUse and DetachDevice
 * release them as soon as one ends. The list part filters resources by class and looks up a typed
 * list of the process-wide manager.
 */
#include "render/Resources/REResource.h"

#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REResourceManager.h"

TREResource::~TREResource() { dataObject.ReleaseRef(); }

void TREResource::SerializeData(TEStorageStream* stream) { stream->SerializeObject(dataObject, this, 9); }

namespace {

TREDevice* OwnerDevice(TREResource* resource) {
  TEObject* owner = resource->GetOwner();
  return owner && owner->IsKindOf(TREResourceManager::kClassId)
             ? static_cast<TREResourceManager*>(owner)->GetDevice()
             : nullptr;
}

}  // namespace

int32_t TREResource::AddUse() {
  const int32_t count = TEResource::AddUse();
  // Every use while attached: CreateDeviceObjects creates only what is missing.
  if (count != 0 && device_) {
    // The owning manager's device is preferred; device_ serves when the owner is no
    // TREResourceManager or has no device.
    TREDevice* device = OwnerDevice(this);
    CreateDeviceObjects(device ? device : device_);
  }
  return count;
}

int32_t TREResource::ReleaseUse() {
  const int32_t count = TEResource::ReleaseUse();
  if (count == 0 && device_) ReleaseDeviceObjects();
  return count;
}

HRESULT TREResource::CreateDeviceObjects(TREDevice*) { return S_OK; }

HRESULT TREResource::ReleaseDeviceObjects() { return S_OK; }

HRESULT TREResource::AttachDevice(TREDevice* device) {
  if (device_) return -1;
  device_ = device;
  if (GetUseCount() != 0) CreateDeviceObjects(device);
  return S_OK;
}

HRESULT TREResource::DetachDevice() {
  if (!device_) return -1;
  // Cleared first, so an override of ReleaseDeviceObjects sees GetDevice() as null here, but still
  // set when ReleaseUse calls it.
  device_ = nullptr;
  if (GetUseCount() != 0) ReleaseDeviceObjects();
  return S_OK;
}

bool TREResourceList::Accepts(TEResource* resource) {
  return resource && resource->IsKindOf(GetItemClassId());
}

bool TREResourceList::AcceptsClass(uint32_t classId) {
  return classId == GetItemClassId() || IsClassDerivedFrom(classId, GetItemClassId());
}

TREResourceList* FindRenderResourceList(uint32_t listClassId) {
  TEResourceManager* manager = GetProcessResourceManager();
  if (!manager) return nullptr;
  TEResourceSelectionList& lists = manager->GetSelectionSet();
  for (int32_t i = 0; i < lists.GetCount(); ++i) {
    TEObject* list = lists.GetItem(i);
    // The first match wins, and the cast needs listClassId to name TREResourceList or a class
    // derived from it.
    if (list && list->IsKindOf(listClassId)) return static_cast<TREResourceList*>(list);
  }
  return nullptr;
}
