/*
 * Keeps a walk plane attached to its owner by combining the hook-up, an optional bone and the
 * owner's world transform into one placement. UpdatePlacement does this on entering the world, at
 * each tick and when the owner's transform changes, and hands the result to the plane as a pending
 * placement. Bone lookups and the footprint notice go through one shared set of callbacks, whose
 * entries are tested before use. The forced slide contributes its resource: a speed, a direction
 * and the creation of its live component.
 */
#include "game/Components/WalkPlanes.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

TComponentOwnerServices g_ownerServices;

}  // namespace

// The record is copied and replaced as a whole, so entries left empty in a later call do not keep
// their earlier functions.
void SetComponentOwnerServices(const TComponentOwnerServices& services) { g_ownerServices = services; }
const TComponentOwnerServices& GetComponentOwnerServices() { return g_ownerServices; }

VT_HOOK("SetComponentOwnerServices", IsSetRecord(g_ownerServices))

// --- The advanced walk plane ------------------------------------------------------

void TDynamicWalkplaneCR::SerializeFields(TEStorageStream* stream) {
  TKZDynamicWalkPlaneCR::SerializeFields(stream);
  stream->SerializeIntDefault(linkType, kLinkOwner, 45);
  stream->SerializeEmbedded(&bone, this, 46);
}

void TDynamicWalkplaneCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZDynamicWalkPlaneCR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Link Type", "How we link our walk plane to our owner entity", kPropertyTypeLinkType, &linkType);
  answer.Object("Bone", "Bone to link the walk plane to", &bone);
}

HRESULT TDynamicWalkplaneCR::CreateComponent(TERef& out) {
  out.Adopt(new TDynamicWalkplaneCE);
  return out ? 0 : -1;
}

void TDynamicWalkplaneCR::GetTypeText(TEString& out) { out = "Dynamic Walk Plane (Advanced)"; }

TDynamicWalkplaneCR* TDynamicWalkplaneCE::GetAdvancedResource() const {
  return resource && resource->IsKindOf(TDynamicWalkplaneCR::kClassId) ? static_cast<TDynamicWalkplaneCR*>(resource)
                                                                       : nullptr;
}

bool TDynamicWalkplaneCE::GetBoneMatrix(TEMatrix4x4* out) {
  TDynamicWalkplaneCR* r = GetAdvancedResource();
  if (!r || !entity || !g_ownerServices.findBone || !g_ownerServices.boneMatrix) return false;
  const void* model = g_ownerServices.currentModel ? g_ownerServices.currentModel(entity) : nullptr;
  // The index is only good for the model it was found in, so a different model pointer forces a
  // new lookup.
  if (boneIndex < 0 || model != cachedModel) {
    const void* asked = nullptr;
    boneIndex = g_ownerServices.findBone(entity, r->bone.GetBoneName().CStr(), &asked);
    // Stores the model findBone reports having searched, not the one asked for above, so the index
    // and the model stay a pair. If the two differ, the next call looks the bone up again.
    cachedModel = asked;
    // The negative index stays stored, so the next call tries again; a bone that appears later is
    // still found.
    if (boneIndex < 0) return false;
  }
  return g_ownerServices.boneMatrix(entity, boneIndex, out) >= 0;
}

namespace {

bool Usable(const TEVector3& p, const TEQuaternion& q) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
         std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

// The early returns leave the plane's pending placement as it was; only a result that is not
// finite overwrites it on the way to returning false.
bool TDynamicWalkplaneCE::UpdatePlacement() {
  TDynamicWalkplaneCR* r = GetAdvancedResource();
  if (!r || !entity || !entity->IsActive() || !entity->IsKindOf(TKZLocalEntity::kClassId)) return false;
  if (r->linkType != TDynamicWalkplaneCR::kLinkOwner && r->linkType != TDynamicWalkplaneCR::kLinkBone) return false;
  TEMatrix4x4 boneMatrix;
  const bool hasBone = r->linkType == TDynamicWalkplaneCR::kLinkBone;
  if (hasBone && !GetBoneMatrix(&boneMatrix)) return false;
  TEMatrix4x4 local;
  const bool hasHook = r->hookUp.BuildHookUpMatrix(&local);
  const TKZTransform& at = static_cast<TKZLocalEntity*>(entity)->GetWorldTransform();
  TEVector3 position = at.position;
  TEQuaternion rotation = at.rotation;
  // With neither a hook-up nor a bone the owner's transform is used exactly, without a round trip
  // through matrices.
  if (hasHook || hasBone) {
    if (hasHook && hasBone) {
      TEMatrix4x4 both;
      // The hook-up comes first, so it is an offset in the bone's space. The product goes to a
      // separate matrix because local is also an input.
      MatrixMultiply(local, boneMatrix, &both);
      local = both;
    } else if (hasBone) {
      local = boneMatrix;
    }
    TEMatrix4x4 owner, placed;
    MatrixFromQuaternionTranslation(at.rotation, at.position, &owner);
    // The translation sits in row 3. A hook-up of (0, 1, 0) on an unrotated owner at (10, 0, 5)
    // places the plane at (10, 1, 5).
    MatrixMultiply(local, owner, &placed);
    position = {placed.m[3][0], placed.m[3][1], placed.m[3][2]};
    TEQuaternion q;
    QuaternionFromMatrix(&q, placed);
    NormalizeQuaternion(q, &rotation);
  }
  // One NaN or infinite component is enough to reject the placement. The plane is then sent to
  // infinity instead of staying at its last position.
  if (!Usable(position, rotation)) {
    const float none = __builtin_huge_valf();
    GetPlane().SetPendingPlacement({none, none, none}, rotation);
    return false;
  }
  GetPlane().SetPendingPlacement(position, rotation);
  return true;
}

void TDynamicWalkplaneCE::EnterWorld() {
  TKZDynamicWalkPlaneCE::EnterWorld();
  UpdatePlacement();
  TDynamicWalkplaneCR* r = GetAdvancedResource();
  // Only a bone link sets this; the owner's footprint is then announced at the first tick, after
  // that tick's placement.
  if (r && r->linkType == TDynamicWalkplaneCR::kLinkBone) firstUpdate = 1;
}

void TDynamicWalkplaneCE::Tick(int64_t time, int64_t elapsed) {
  TKZDynamicWalkPlaneCE::Tick(time, elapsed);
  UpdatePlacement();
  if (!firstUpdate) return;
  // Cleared before the call and even when no callback is set, so one EnterWorld gives at most one
  // notice.
  firstUpdate = 0;
  if (entity && g_ownerServices.footprintChanged) g_ownerServices.footprintChanged(entity);
}

void TDynamicWalkplaneCE::OnTransformChanged() { UpdatePlacement(); }

// --- The forced slide ---------------------------------------------------------------

void TForcedSlideDWPCR::SerializeFields(TEStorageStream* stream) {
  TKZDynamicWalkPlaneCR::SerializeFields(stream);
  stream->SerializeFloatDefault(slideSpeed, 5.0f, 50);
  stream->SerializeIntDefault(direction, 0, 51);
}

void TForcedSlideDWPCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZDynamicWalkPlaneCR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Slide Speed", "Speed at which characters slide on the walk plane", &slideSpeed);
  // Written as a negated comparison so that NaN is caught as well: both -3 and NaN become 0.
  if (answer.IsSet() && !(slideSpeed >= 0.0f)) slideSpeed = 0.0f;
  answer.Enum("Direction", "Determines what direction we slide on the plane", kPropertyTypeDirection, &direction);
}

HRESULT TForcedSlideDWPCR::CreateComponent(TERef& out) {
  out.Adopt(new TForcedSlideDWPCE);
  return out ? 0 : -1;
}

void TForcedSlideDWPCR::GetTypeText(TEString& out) { out = "Forced Slide Dynamic Walk Plane"; }

void RegisterWalkPlaneClasses() {
  RegisterObjectClass<TDynamicWalkplaneCR>();
  RegisterObjectClass<TDynamicWalkplaneCE>();
  RegisterObjectClass<TForcedSlideDWPCR>();
}
