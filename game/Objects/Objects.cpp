#include "game/Objects/Objects.h"

#include <algorithm>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "game/Objects/MeshDecals.h"
#include "game/Objects/Transportables.h"
#include "game/Objects/WaypointMarkers.h"
#include "render/Models/REColliderResource.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kPropertyTypeFootprintMode = 0x464671;
constexpr uint32_t kPropertyTypeColliderLink = 0x410801;

// Counts the parts the collision models report on their way to the caller.
struct PartCounter {
  TKZCollisionPartCallback callback;
  void* user;
  int32_t count;
};

bool CountPart(const TKZCollisionPart& part, void* user) {
  auto* counter = static_cast<PartCounter*>(user);
  ++counter->count;
  return counter->callback(part, counter->user);
}

}  // namespace

void RegisterObjectClasses() {
  RegisterObjectClass<TObjectR>();
  RegisterObjectClass<TObjectE>();
  RegisterObjectClass<TCustomOR>();
  RegisterObjectClass<TCustomOE>();
  RegisterObjectClass<TStateOR>();
  RegisterObjectClass<TTransportableOR>();
  RegisterObjectClass<TWebCocoonOR>();
  RegisterObjectClass<TOFootprintR>();
  RegisterObjectClass<TStateOE>();
  RegisterObjectClass<TDamageOE>();
  RegisterObjectClass<TPropOE>();
  RegisterObjectClass<TSuckablePropOE>();
  RegisterObjectClass<TFlammableObjectE>();
  RegisterMeshDecalClasses();
  RegisterTransportableClasses();
  RegisterWaypointMarkerClasses();
}

int32_t TCustomOE::ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) {
  return VisitCustomCollisionParts(this, callback, frame, user);
}

// --- Footprint settings -----------------------------------------------------------------

void TOFootprintR::SerializeFields(TEStorageStream* stream) {
  stream->SerializeFloatDefault(radius, 0.0f, 31);
  stream->SerializeEmbedded(&collider, this, 32);
  stream->SerializeEnumDefault(&mode, 4, kModeModelCollider, 35);
}

void TOFootprintR::SetRadius(float value) { radius = value >= 0.0f ? std::min(value, kMaxRadius) : 0.0f; }

void TOFootprintR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "", kPropertyTypeFootprintMode, &mode);
  answer.Member("Collider", "", kPropertyTypeColliderLink, &collider);
  if (answer.Declare("Radius (Sphere)", "This value isn't scaled by the object scale! (requires to many changes)",
                     kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(radius));
    else
      SetRadius(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
}

void TStateOR::SerializeFields(TEStorageStream* stream) {
  TCustomOR::SerializeFields(stream);
  stream->SerializeEmbedded(&mouseTrap, this, 71);
}

HRESULT TStateOR::ResolveLinks() {
  const HRESULT result = TCustomOR::ResolveLinks();
  if (result < 0) return result;
  TELibrary* library = GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  // A resource outside an attached library resolves with the manager it is
  // registered with.
  if (!manager && GetOwner() && GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(GetOwner());
  return mouseTrap.ResolveLinks(this, manager, library);
}

HRESULT TStateOR::ReleaseLinks() {
  mouseTrap.ReleaseLinks();
  return TCustomOR::ReleaseLinks();
}

void TOFootprintR::ResolveLinks(TEObject* owner, TEResourceManager* manager) {
  collider.Attach(owner, manager, nullptr);
}

void TOFootprintR::ReleaseLinks() { collider.Detach(); }

void TOFootprintR::GetShape(const TREModelResource* ownerModel, TREColliderResource** shape, float* circle) {
  TREColliderResource* found = nullptr;
  float r = 0.0f;
  if (mode == kModeModelCollider) {
    found = ownerModel ? ownerModel->GetColliderResource() : nullptr;
  } else if (mode == kModeLinkedCollider) {
    TEResource* target = collider.GetCachedTarget() ? collider.GetResource() : collider.FindResource();
    if (target && target->IsKindOf(TREColliderResource::kClassId)) found = static_cast<TREColliderResource*>(target);
  } else if (mode == kModeCircle) {
    r = radius;
  }
  if (shape) *shape = found;
  if (circle) *circle = r;
}

// --- Collision parts --------------------------------------------------------------------

int32_t VisitCustomCollisionParts(TKZLocalEntity* entity, TKZCollisionPartCallback callback, int32_t mode,
                                  void* user) {
  if (!entity || !callback) return -1;
  if (entity->GetCollisionModelCount() > 0) {
    PartCounter counter = {callback, user, 0};
    const int32_t result = entity->TKZLocalEntity::ForEachCollisionPart(&CountPart, mode, &counter);
    if (result < 0) return result;
    if (counter.count > 0) return 0;
  }
  if (!entity->resource || (mode != 0 && mode != 1)) return -1;
  TKZCollisionPart part;
  part.type = TKZCollisionPart::kSphere;
  part.sphere = entity->GetEntityBoundingSphere();
  part.sphere.radius += 1.0f;
  if (mode == 0) {
    const TEVector3& at = entity->GetWorldTransform().position;
    part.sphere.centre.x -= at.x;
    part.sphere.centre.y -= at.y;
    part.sphere.centre.z -= at.z;
  }
  part.spherePointer = &part.sphere;
  callback(part, user);
  return 0;
}

void TSuckablePropOE::StartSucking(TKZEntity* character) {
  if (sucked || !character || !character->IsCharacter()) return;
  sucker = character;
  sucked = 1;
}

bool TFlammableObjectE::TouchesCapsule(const TRECapsule& capsule) {
  const TRESphere& sphere = GetEntityBoundingSphere();
  return sphere.radius > 0.0f && CapsuleIntersectsSphere(capsule, sphere.centre, sphere.radius);
}
