/*
 * Ties a model's mesh and material links to the shared mesh resource and to the device instances
 * made from it. A resolved link gives mesh_, and two counters driven by AddUse and ReleaseUse
 * decide when the mesh is marked used and when device instances are built. Instances are made on
 * demand only while the device-objects flag is set and the component has users, so uses and device
 * state may arrive in either order. A changed link comes back through Notify, which refreshes the
 * component, or its owner's whole list followed by the owner's frame set and bounds. The list
 * methods apply one component operation to each valid item.
 */
#include "render/Models/REModelComponent.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Models/REModelResource.h"
#include "render/Resources/REMeshResource.h"

// ---- Settings ---------------------------------------------------------------------

void TREModelComponentSettings::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The second argument is the default, so it should agree with the value a new settings object
  // has: the three shadow flags pass 1, the mask and shimmer 0.
  stream->SerializeByteDefault(castShadow, 1, 20);
  stream->SerializeByteDefault(receiveShadow, 1, 21);
  stream->SerializeByteDefault(selfShadowing, 1, 25);
  stream->SerializeByteDefault(useShadowMask, 0, 26);
  stream->SerializeByteDefault(shimmer, 0, 22);
}

void TREModelComponentSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Cast Shadow", "", &castShadow);
  answer.Bool("Use Shadow Mask", "When set to true the alpha mask is used to cast shadows.", &useShadowMask);
  answer.Bool("Receive Shadow", "", &receiveShadow);
  answer.Bool("Self Shadowing", "", &selfShadowing);
  answer.Bool("Shimmer", "", &shimmer);
}

// ---- Components -------------------------------------------------------------------

TREModelComponent::TREModelComponent() {
  // Created here so that SerializeFields and property access have an object to work on from the
  // start.
  settings_.Adopt(new TREModelComponentSettings);
  meshLink.SetNotifyTarget(this);
  materialLink.SetNotifyTarget(this);
}

TREModelComponent::~TREModelComponent() {
  if (stateFlags_ & kComponentAttached) Detach();
  // However high the count stands, the mesh holds one use from this component, so one release
  // balances it. It must come before mesh_ is cleared.
  if (meshUses_ > 0)
    if (TREMeshResource* mesh = GetMesh()) mesh->ReleaseUse();
  materialInstance_ = nullptr;
  meshInstance_ = nullptr;
  mesh_ = nullptr;
  meshLink.SetNotifyTarget(nullptr);
  materialLink.SetNotifyTarget(nullptr);
}

void TREModelComponent::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&meshLink, this, 31);
  stream->SerializeEmbedded(&materialLink, this, 33);
  // The settings are read into the existing object rather than replaced by a new one.
  stream->SerializeEmbedded(settings_.Get(), this, 34);
}

TREMeshResource* TREModelComponent::GetMesh() const { return mesh_.As<TREMeshResource>(); }

// A link to a resource of another class counts as no mesh; the class check is what makes the cast
// valid.
TREMeshResource* TREModelComponent::ResolveMeshLink() {
  TEResource* resource = meshLink.GetResource();
  return resource && resource->IsKindOf(TREMeshResource::kClassId) ? static_cast<TREMeshResource*>(resource)
                                                                    : nullptr;
}

HRESULT TREModelComponent::Attach(TEObject* resource, TEResourceManager* table, TELibrary* library) {
  stateFlags_ |= kComponentAttached;
  meshLink.Attach(resource, table, library);
  materialLink.Attach(resource, table, library);
  // The links must be attached first, since the mesh is resolved through them. An unresolved link
  // leaves mesh_ null and still returns S_OK.
  SetMesh(ResolveMeshLink());
  return S_OK;
}

void TREModelComponent::Detach() {
  stateFlags_ &= ~kComponentAttached;
  materialLink.Detach();
  meshLink.Detach();
}

// Moves the component's single use from the old mesh to the new one when it has users. With
// meshUses_ at 3, the old mesh gets one ReleaseUse and the new one one AddUse; the counter itself
// stays 3. Null is accepted and drops the mesh.
void TREModelComponent::SetMesh(TREMeshResource* mesh) {
  if (mesh == GetMesh()) return;
  if (meshUses_ > 0) {
    if (TREMeshResource* old = GetMesh()) old->ReleaseUse();
    if (mesh) mesh->AddUse();
  }
  mesh_ = mesh;
}

void TREModelComponent::RefreshMesh() {
  SetMesh(ResolveMeshLink());
  // Instances are rebuilt only if one existed. Both are dropped first because CreateDeviceObjects
  // fills empty slots only and would keep the stale ones.
  if (meshInstance_ || materialInstance_) {
    ReleaseDeviceObjects();
    CreateDeviceObjects();
  }
}

// Repeated calls are harmless, as an existing instance is kept. A link that doesn't resolve to the
// right class leaves its slot empty, and a later call tries again.
void TREModelComponent::CreateDeviceObjects() {
  if (!meshInstance_)
    if (TREMeshResource* mesh = ResolveMeshLink()) mesh->BuildMesh(meshInstance_);
  if (!materialInstance_) {
    TEResource* resource = materialLink.GetResource();
    if (resource && resource->IsKindOf(TREMaterialResource::kClassId))
      static_cast<TREMaterialResource*>(resource)->CreateMaterial(materialInstance_);
  }
}

void TREModelComponent::ReleaseDeviceObjects() {
  materialInstance_ = nullptr;
  meshInstance_ = nullptr;
}

// Only the first user reaches the mesh: three AddUse calls give it one use, and the third
// ReleaseUse returns it. deviceUses_ is counted even while the device-objects flag is clear, so
// that EnableDeviceObjects can tell later whether instances are wanted.
void TREModelComponent::AddUse() {
  if (meshUses_++ == 0)
    if (TREMeshResource* mesh = GetMesh()) mesh->AddUse();
  if (deviceUses_++ == 0 && (stateFlags_ & kComponentDeviceObjects)) CreateDeviceObjects();
}

void TREModelComponent::ReleaseUse() {
  // Undoes AddUse in reverse order, instances before the mesh use. The checks above 0 make a
  // surplus release do nothing instead of driving a counter negative.
  if (deviceUses_ > 0 && --deviceUses_ == 0 && (stateFlags_ & kComponentDeviceObjects)) ReleaseDeviceObjects();
  if (meshUses_ > 0 && --meshUses_ == 0)
    if (TREMeshResource* mesh = GetMesh()) mesh->ReleaseUse();
}

void TREModelComponent::EnableDeviceObjects() {
  stateFlags_ |= kComponentDeviceObjects;
  if (deviceUses_ > 0) CreateDeviceObjects();
}

// The use counts are left alone, so a later EnableDeviceObjects rebuilds the instances for the
// users still there.
void TREModelComponent::DisableDeviceObjects() {
  stateFlags_ &= ~kComponentDeviceObjects;
  if (deviceUses_ > 0) ReleaseDeviceObjects();
}

void TREModelComponent::Notify(TENotifyMessage* message) {
  TEObject::Notify(message);
  if (!message || message->code != TEResourceLink::kChangedCode) return;
  // Only the component's own two links matter; a change code from any other sender is ignored.
  if (message->sender != &meshLink && message->sender != &materialLink) return;
  if (!owner_) {
    RefreshMesh();
    return;
  }
  // The owner may drop this component while it refreshes.
  TERef hold(this);
  owner_->components.RefreshMeshesAll();
  // owner_ is read again because the refresh may have cleared it. The frame set and bounds are
  // rebuilt only once every component has a mesh, so while several links are still resolving, the
  // earlier notifications stop after the refresh.
  if (owner_ && owner_->components.AllMeshesResolve()) {
    owner_->RebuildFrameSet();
    owner_->RebuildBounds();
  }
}

// ---- The list -----------------------------------------------------------------------

void TREModelComponentList::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TREModelComponent::kClassId, this, 1);
}

// Null for an item of another class as well as for an empty one, which is why the loops below test
// each result.
TREModelComponent* TREModelComponentList::GetComponent(int32_t i) const {
  TEObject* item = GetItem(i);
  return item && item->IsKindOf(TREModelComponent::kClassId) ? static_cast<TREModelComponent*>(item) : nullptr;
}

HRESULT TREModelComponentList::AttachAll(TEObject* resource, TEResourceManager* table, TELibrary* library) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TREModelComponent* component = GetComponent(i);
    if (!component) continue;
    const HRESULT result = component->Attach(resource, table, library);
    // Stops at the first failure; components attached before it stay attached.
    if (Failed(result)) return result;
  }
  return S_OK;
}

void TREModelComponentList::DetachAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TREModelComponent* component = GetComponent(i)) component->Detach();
}

void TREModelComponentList::AddUseAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TREModelComponent* component = GetComponent(i)) component->AddUse();
}

void TREModelComponentList::ReleaseUseAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TREModelComponent* component = GetComponent(i)) component->ReleaseUse();
}

void TREModelComponentList::EnableDeviceObjectsAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TREModelComponent* component = GetComponent(i)) component->EnableDeviceObjects();
}

void TREModelComponentList::DisableDeviceObjectsAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TREModelComponent* component = GetComponent(i)) component->DisableDeviceObjects();
}

void TREModelComponentList::RefreshMeshesAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TREModelComponent* component = GetComponent(i)) component->RefreshMesh();
}

// Asks the links, not the stored mesh_. Items that aren't components are passed over, and an empty
// list counts as resolved.
bool TREModelComponentList::AllMeshesResolve() {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TREModelComponent* component = GetComponent(i);
    if (component && !component->ResolveMeshLink()) return false;
  }
  return true;
}

void RegisterModelComponentClasses() {
  RegisterObjectClass<TREModelComponentSettings>();
  RegisterObjectClass<TREComponentMeshLink>();
  RegisterObjectClass<TREComponentMaterialLink>();
  RegisterObjectClass<TREModelComponent>();
  RegisterObjectClass<TREModelComponentList>();
  RegisterMaterialClasses();
}
