/*
 * Ties a walk plane to an entity: the resource classes hold the authored plane and its hook-up,
 * and the live component owns the run-time plane. BindResource fills the plane's fields, AddToGrid
 * places and registers it, and OnTransformChanged sends later placements through the hook-up. The
 * registered_ flag pairs each AddPlane with one RemovePlane, whether the entity leaves the grid or
 * the component is destroyed. The hook-up keeps a flag and radians derived from its stored
 * numbers, so UpdateHookUp has to run after those change and before BuildHookUpMatrix is used.
 */
#include "kz/Grid/KZWalkPlaneComponent.h"

#include <cmath>

#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/ELink.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"

namespace {

// Pi times 1/180: 90 degrees become about 1.5708.
constexpr float kDegreesToRadians = 3.1415927f * 0.0055555557f;

float ClampDegrees(float degrees) {
  // Only a NaN differs from itself. It must be caught first, because both range tests below are
  // false for it and it would pass through.
  if (!(degrees == degrees)) return 0.0f;
  // Angles are cut off, not wrapped: 400 becomes 360, not 40.
  if (degrees > TKZDynamicWalkPlaneCHookUpR::kMaxDegrees) return TKZDynamicWalkPlaneCHookUpR::kMaxDegrees;
  if (degrees < -TKZDynamicWalkPlaneCHookUpR::kMaxDegrees) return -TKZDynamicWalkPlaneCHookUpR::kMaxDegrees;
  return degrees;
}

}  // namespace

// --- Hook-up ---------------------------------------------------------------------

void TKZDynamicWalkPlaneCHookUpR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const TEVector3 zero = {0.0f, 0.0f, 0.0f};
  stream->SerializeVector3Default(offset, &zero, 30);
  stream->SerializeFloatDefault(rotationX, 0.0f, 31);
  stream->SerializeFloatDefault(rotationY, 0.0f, 32);
  stream->SerializeFloatDefault(rotationZ, 0.0f, 33);
  // The stream writes the members directly and so bypasses the setters.
  if (stream->HasMode(kStorageModeRead)) {
    // Read angles keep the bounds a set would give them.
    rotationX = ClampDegrees(rotationX);
    rotationY = ClampDegrees(rotationY);
    rotationZ = ClampDegrees(rotationZ);
    // One refresh after all three angles and the offset are in place; the derived values are not
    // streamed.
    UpdateHookUp();
  }
}

void TKZDynamicWalkPlaneCHookUpR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // A set goes through the setters so that the angles are clamped. Other requests fall through to
  // the plain answers at the end, which work on the stored members.
  if (answer.IsSet()) {
    answer.Vector3("Offset", "An offset vector that you can use to adjust the position of the walk-plane", &offset);
    float degrees = 0.0f;
    // Pairs each property name with its setter so that the three angles share one loop. The names
    // must match those in the answers below exactly, or a value could be read but not set.
    const struct {
      const char* name;
      const char* description;
      void (TKZDynamicWalkPlaneCHookUpR::*set)(float);
    } angles[] = {
        {"Rotation X ([-360.0 .. +360.0] (deg)", "Rotation angle about the local X-axis.",
         &TKZDynamicWalkPlaneCHookUpR::SetRotationX},
        {"Rotation Y ([-360.0 .. +360.0] (deg)", "Rotation angle about the local Y-axis.",
         &TKZDynamicWalkPlaneCHookUpR::SetRotationY},
        {"Rotation Z ([-360.0 .. +360.0] (deg)", "Rotation angle about the local Z-axis.",
         &TKZDynamicWalkPlaneCHookUpR::SetRotationZ},
    };
    for (const auto& angle : angles)
      if (answer.Declare(angle.name, angle.description, kPropertyTypeFloat)) {
        degrees = FloatFromPropertyWord(answer.Word());
        (this->*angle.set)(degrees);
        answer.Answered();
      }
    // Needed for the offset, which is written without a setter and also decides the identity flag.
    UpdateHookUp();
    return;
  }
  answer.Vector3("Offset", "An offset vector that you can use to adjust the position of the walk-plane", &offset);
  answer.Float("Rotation X ([-360.0 .. +360.0] (deg)", "Rotation angle about the local X-axis.", &rotationX);
  answer.Float("Rotation Y ([-360.0 .. +360.0] (deg)", "Rotation angle about the local Y-axis.", &rotationY);
  answer.Float("Rotation Z ([-360.0 .. +360.0] (deg)", "Rotation angle about the local Z-axis.", &rotationZ);
}

void TKZDynamicWalkPlaneCHookUpR::UpdateHookUp() {
  // The test is for exact zeros, so a rotation of 360 degrees does not count as the identity and
  // still takes the matrix path.
  identity_ = offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f && rotationX == 0.0f && rotationY == 0.0f &&
              rotationZ == 0.0f;
  radians_ = {rotationX * kDegreesToRadians, rotationY * kDegreesToRadians, rotationZ * kDegreesToRadians};
}

void TKZDynamicWalkPlaneCHookUpR::SetRotationX(float degrees) {
  rotationX = ClampDegrees(degrees);
  UpdateHookUp();
}
void TKZDynamicWalkPlaneCHookUpR::SetRotationY(float degrees) {
  rotationY = ClampDegrees(degrees);
  UpdateHookUp();
}
void TKZDynamicWalkPlaneCHookUpR::SetRotationZ(float degrees) {
  rotationZ = ClampDegrees(degrees);
  UpdateHookUp();
}

void TKZDynamicWalkPlaneCR::RenderDebug(const TEMatrix4x4& placement, TREDebugRenderer* renderer) const {
  TEMatrix4x4 hook;
  // False means there is nothing to apply, so the placement is used as it is and a multiplication
  // is saved.
  if (!hookUp.BuildHookUpMatrix(&hook)) {
    walkPlane.RenderDebug(placement, renderer);
    return;
  }
  TEMatrix4x4 combined;
  // The hook-up is the left factor and acts first, in the entity's frame; the placement then takes
  // the result to the world.
  MatrixMultiply(hook, placement, &combined);
  walkPlane.RenderDebug(combined, renderer);
}

bool TKZDynamicWalkPlaneCHookUpR::BuildHookUpMatrix(TEMatrix4x4* out) const {
  // The output is filled in this case too, so a caller that ignores the result still has a usable
  // matrix.
  if (identity_) {
    *out = IdentityMatrix();
    return false;
  }
  TEMatrix4x4 x, y, z, xy;
  MatrixRotationX(&x, radians_.x);
  MatrixRotationY(&y, radians_.y);
  MatrixRotationZ(&z, radians_.z);
  // With row vectors the turn about X comes first, then Y, then Z; another order gives another
  // orientation as soon as two angles are set.
  MatrixMultiply(x, y, &xy);
  MatrixMultiply(xy, z, out);
  // The offset is written after the rotations, so they do not turn it: it is measured along the
  // entity's axes. An offset of (0, 1, 0) with 90 degrees about X still lifts the plane one unit
  // along the entity's y.
  out->m[3][0] = offset.x;
  out->m[3][1] = offset.y;
  out->m[3][2] = offset.z;
  return true;
}

// --- Component resource ---------------------------------------------------------------

void TKZDynamicWalkPlaneCR::SerializeFields(TEStorageStream* stream) {
  TKZLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&walkPlane, this, 40);
  stream->SerializeEnumDefault(&footstepType, 4, 0, 41);
  stream->SerializeEmbedded(&hookUp, this, 42);
  stream->SerializeEnumDefault(&surfaceType, 4, 0, 44);
  // The identity flag and the radians are not among the streamed fields, so they are rebuilt from
  // the values just read.
  if (stream->HasMode(kStorageModeRead)) hookUp.UpdateHookUp();
}

void TKZDynamicWalkPlaneCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Walk Plane", nullptr, &walkPlane);
  answer.Enum("Footstep Type", "Surface type used for footsteps", kFootstepTypeCode, &footstepType);
  answer.Object("Hook-Up", "Optional hook-up properties.", &hookUp);
  answer.Enum("Surface Type", "How the walkplane determines its surface type (i.e. is it wall or floor)",
              kSurfaceTypeCode, &surfaceType);
}

HRESULT TKZDynamicWalkPlaneCR::CreateComponent(TERef& out) {
  // The new component is unbound; its plane has no fields until BindResource runs.
  out.Adopt(new TKZDynamicWalkPlaneCE);
  return out ? 0 : -1;
}

void TKZDynamicWalkPlaneCR::GetTypeText(TEString& out) { out.Assign("Dynamic Walk Plane"); }

HRESULT TKZDynamicWalkPlaneCR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  // The base's result is what the caller gets: a missing library, manager or mesh link skips the
  // attachment without counting as a failure.
  const HRESULT result = TKZLocalEntityComponentR::ResolveLinks(library, owner);
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (manager && walkPlane.meshLink && walkPlane.meshLink->IsKindOf(TEResourceLink::kClassId))
    walkPlane.meshLink.As<TEResourceLink>()->Attach(owner, manager, library);
  hookUp.UpdateHookUp();
  return result;
}

HRESULT TKZDynamicWalkPlaneCR::ReleaseLinks() {
  // Runs in the reverse order of ResolveLinks: the mesh link goes first, the base's links after
  // it.
  if (walkPlane.meshLink && walkPlane.meshLink->IsKindOf(TEResourceLink::kClassId))
    walkPlane.meshLink.As<TEResourceLink>()->Detach();
  return TKZLocalEntityComponentR::ReleaseLinks();
}

// --- Live component ---------------------------------------------------------------

TKZDynamicWalkPlaneCE::TKZDynamicWalkPlaneCE() = default;

TKZDynamicWalkPlaneCE::~TKZDynamicWalkPlaneCE() {
  // The plane is a member of this object, so the manager must drop it before the memory goes.
  // After RemoveFromGrid the flag is clear and this does nothing.
  if (registered_ && plane_.manager) plane_.manager->RemovePlane(&plane_);
  plane_.SetResource(nullptr);
}

void TKZDynamicWalkPlaneCE::SerializeFields(TEStorageStream* stream) {
  TKZLocalEntityComponentE::SerializeFields(stream);
  stream->SerializeInt(plane_.layerId, 30);
  // Checked only on reading. An id above the last layer is put back to -1, the value of a plane
  // without an id, and the stream is marked as failed so that the load does not pass unnoticed.
  if (stream->HasMode(kStorageModeRead) && plane_.layerId > TKZNodeManager::kLastWalkPlaneLayer) {
    DebugPrintf("Walk-plane layer id %d leaves no room", kDebugError, plane_.layerId);
    plane_.layerId = -1;
    stream->SetFailed();
  }
}

void TKZDynamicWalkPlaneCE::PlacementFromEntity(TEVector3* position, TEQuaternion* rotation) {
  // The cast is unchecked, so callers must first make sure that the entity is a local entity, as
  // OnTransformChanged does.
  auto* local = static_cast<TKZLocalEntity*>(entity);
  const TKZTransform& transform = local->GetWorldTransform();
  *position = transform.position;
  *rotation = transform.rotation;
  TEMatrix4x4 hook;
  // Without a bound resource or a real hook-up the entity's transform, already written above, is
  // the answer and is spared the rounding of a trip through matrices.
  if (!bound_ || !bound_->hookUp.BuildHookUpMatrix(&hook)) return;
  TEMatrix4x4 placed, combined;
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &placed);
  // Hook-up first, then the entity: an offset of (0, 1, 0) on an unrotated entity at (10, 0, 0)
  // puts the plane at (10, 1, 0).
  MatrixMultiply(hook, placed, &combined);
  *position = {combined.m[3][0], combined.m[3][1], combined.m[3][2]};
  TEQuaternion q;
  QuaternionFromMatrix(&q, combined);
  // The products leave small rounding errors, and the plane's rigid inverse depends on a unit
  // rotation.
  NormalizeQuaternion(q, rotation);
}

void TKZDynamicWalkPlaneCE::AddToGrid(TEObject* nodeManager) {
  TKZLocalEntityComponentE::AddToGrid(nodeManager);
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return;
  plane_.ownerEntity = entity;
  // The plane is not registered yet, so the placement applies at once; the
  // hook-up is first applied by the next transform change.
  const TKZTransform& transform = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform();
  plane_.SetPendingPlacement(transform.position, transform.rotation);
  if (!registered_) {
    TKZWorld* world = entity->GetEntityWorld();
    // Without a world the plane keeps its placement but stays unregistered, and the entity is not
    // told.
    if (!world) return;
    // Set before AddPlane, so that anything reached from that call already sees the plane as
    // registered.
    registered_ = 1;
    world->GetDynamicWalkPlanes().AddPlane(&plane_);
  }
  // Reached on a repeated call as well: an already registered plane is not added again, but the
  // entity is told again.
  TENotifyMessage message;
  message.sender = this;
  message.code = kPlaneRegisteredCode;
  entity->Notify(&message);
}

void TKZDynamicWalkPlaneCE::RemoveFromGrid() {
  if (registered_) {
    // Cleared first so that neither a second call nor the destructor removes the plane again.
    registered_ = 0;
    if (plane_.manager) plane_.manager->RemovePlane(&plane_);
  }
  TKZLocalEntityComponentE::RemoveFromGrid();
}

void TKZDynamicWalkPlaneCE::OnTransformChanged() {
  // The kind check protects the cast in PlacementFromEntity.
  if (!entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return;
  TEVector3 position;
  TEQuaternion rotation;
  PlacementFromEntity(&position, &rotation);
  // While a manager holds the plane this only queues the placement, so several changes before the
  // next apply cost one move, to the last of them.
  plane_.SetPendingPlacement(position, rotation);
}

void TKZDynamicWalkPlaneCE::BindResource(TKZEComponentR* componentResource) {
  TKZLocalEntityComponentE::BindResource(componentResource);
  // A null or foreign resource leaves the earlier binding and the plane's fields as they were.
  if (!componentResource || !componentResource->IsKindOf(TKZDynamicWalkPlaneCR::kClassId)) return;
  bound_ = static_cast<TKZDynamicWalkPlaneCR*>(componentResource);
  // Points into the bound resource, so it is valid only as long as bound_ is; UnbindResource
  // clears the two together.
  walkPlane_ = &bound_->walkPlane;
  // Copied at binding: a later change in the resource reaches the plane only when it is bound
  // again.
  plane_.surfaceType = bound_->surfaceType;
  plane_.SetResource(walkPlane_);
}

void TKZDynamicWalkPlaneCE::UnbindResource() {
  // The plane lets go of its fields and its resource before the base gives up the binding, the
  // reverse of BindResource.
  plane_.SetResource(nullptr);
  bound_ = nullptr;
  walkPlane_ = nullptr;
  TKZLocalEntityComponentE::UnbindResource();
}

void TKZDynamicWalkPlaneCE::CollectWalkPlaneIds(TEIntList* ids) {
  // The id is added as it stands, so a plane that has not been given one adds -1.
  if (ids) ids->Add(plane_.layerId);
}

void RegisterWalkPlaneComponentClasses() {
  RegisterObjectClass<TKZDynamicWalkPlaneCE>();
  RegisterObjectClass<TKZDynamicWalkPlaneCHookUpR>();
  RegisterObjectClass<TKZDynamicWalkPlaneCR>();
}
