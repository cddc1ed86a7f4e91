/*
 * Pins a damage object to a bone of another entity and moves it with that bone. AttachToBone looks
 * the bone up, takes a counted reference to the host and joins its member list. Update then turns
 * the bone's pose into a world transform and reschedules itself. Update, Deactivate and a fresh
 * attachment all leave the host through Detach.
 */
#include "game/Objects/States/BoneLinkDamage.h"

#include "base/Math/EMatrix.h"
#include "game/Objects/ObjectServices.h"

HRESULT TBoneLinkDamageOR::CreateEntity(TERef& out) {
  TECreateObject<TBoneLinkDamageOE>(out);
  return out ? S_OK : E_FAIL;
}

TBoneLinkDamageOE::~TBoneLinkDamageOE() { host.ReleaseRef(); }

void TBoneLinkDamageOE::SetFootprintOnGrid(bool on) {
  if (footprint.IsEnabled() == on) return;
  footprint.SetEnabled(on);
  footprint.Update();
}

int32_t TBoneLinkDamageOE::AttachToBone(TKZLocalEntity* newHost, const char* boneName) {
  Detach();
  const TObjectServices& services = GetObjectServices();
  boneIndex = newHost && services.findBone ? services.findBone(newHost, boneName) : -1;
  // Detach has already run, so a failed lookup also ends the previous attachment.
  if (boneIndex < 0) {
    boneIndex = -1;
    return -1;
  }
  SetNode(TKZNode{});
  // Detach enables the footprint again, so the two must stay paired.
  SetFootprintOnGrid(false);
  host = newHost;
  if (TKZEntityMemberList* members = newHost->GetMemberList()) {
    AddEntityMember(members, this);
    newHost->OnMembersChanged();
  }
  ScheduleNow();
  return 0;
}

void TBoneLinkDamageOE::Detach() {
  auto* attached = host.As<TKZLocalEntity>();
  if (!attached) {
    boneIndex = -1;
    return;
  }
  // Removal needs the host pointer, so it comes before ReleaseRef, which may drop the last
  // reference.
  if (memberOwner) RemoveEntityMember(this, attached);
  host.ReleaseRef();
  boneIndex = -1;
  SetFootprintOnGrid(true);
}

void TBoneLinkDamageOE::Update(int64_t time, int64_t elapsed) {
  TDamageOE::Update(time, elapsed);
  auto* attached = host.As<TKZLocalEntity>();
  if (!attached || boneIndex < 0) return;
  const TObjectServices& services = GetObjectServices();
  if (services.corpseFading && services.corpseFading(attached)) {
    Detach();
    return;
  }
  // The index was found in the host's model of the attachment; a host whose
  // model changed since may have fewer bones.
  TEMatrix4x4 bone;
  if (!services.bonePose || services.bonePose(attached, boneIndex, &bone) < 0) {
    Detach();
    return;
  }
  const TKZTransform& at = attached->GetWorldTransform();
  TEMatrix4x4 hostMatrix;
  MatrixFromQuaternionTranslation(at.rotation, at.position, &hostMatrix);
  TEMatrix4x4 world;
  // The bone's pose is relative to the host: a bone at (0, 1, 0) on an unrotated host at (5, 0, 2)
  // lands at (5, 1, 2).
  MatrixMultiply(bone, hostMatrix, &world);
  TKZTransform placed;
  placed.position = {world.m[3][0], world.m[3][1], world.m[3][2]};
  QuaternionFromMatrix(&placed.rotation, world);
  SetWorldTransform(placed, true);
  ScheduleNow();
}

void TBoneLinkDamageOE::Deactivate() {
  Detach();
  TDamageOE::Deactivate();
}

void RegisterBoneLinkDamageClasses() {
  RegisterObjectClass<TBoneLinkDamageOR>();
  RegisterObjectClass<TBoneLinkDamageOE>();
}
