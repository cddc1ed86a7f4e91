/*
 * Fills the table of calls through which the multimedia feedback items reach the game's players,
 * cameras, faces and deformations. The items hold their links and deformations as plain objects,
 * so each function here checks the kind before it casts, and answers a wrong kind with null,
 * false, -1 or no action. A link is attached to its owner's resource before its target can be used
 * and released again later. A deformation is added to a character's mixer, aimed through the
 * pointer that adding it returned, and finally handed back to the mixer.
 */
#include "game/World/MultimediaFeedbackServices.h"

#include <cmath>
#include <limits>

#include "base/Resource/EResource.h"
#include "base/Resource/EResourceManager.h"
#include "effects/MultimediaFeedback.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Entity/Values/FaceFXLink.h"
#include "game/Physics/ParticleExplosion.h"
#include "game/Player/Player.h"
#include "game/Settings/Records/CameraProfiles.h"
#include "game/World/World.h"
#include "kz/Entity/KZLocalEntity.h"

namespace {

TCharacterE* CharacterOf(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
}

// Copies the link's values into the plain record the items use. On false, out has not been
// touched.
bool ShakeRecordOf(TEObject* link, TMultimediaShakeRecord* out) {
  if (!link || !link->IsKindOf(TCameraShakeLink::kClassId) || !out) return false;
  const auto& shake = *static_cast<TCameraShakeLink*>(link);
  out->minFrequency = shake.minFrequency;
  out->maxFrequency = shake.maxFrequency;
  out->minAmplitude = shake.minAmplitude;
  out->maxAmplitude = shake.maxAmplitude;
  out->relaxation = shake.relaxation;
  out->zero = 0.0f;
  out->iterations = shake.iterations;
  out->direction[0] = shake.direction.x;
  out->direction[1] = shake.direction.y;
  out->direction[2] = shake.direction.z;
  return true;
}

// The context is expected to be the resource manager and the library comes from the owning
// resource. Face and explosion links need the manager and are left unattached without it; a
// library may be missing.
void AttachLink(TEObject* link, TEObject* ownerResource, TEObject* context) {
  if (!link) return;
  auto* manager = dynamic_cast<TEResourceManager*>(context);
  auto* resource = dynamic_cast<TEResource*>(ownerResource);
  TELibrary* library = resource ? resource->GetLibrary() : nullptr;
  // A link without an owning resource is attached in its own name.
  TEObject* owner = ownerResource ? ownerResource : link;
  if (link->IsKindOf(TFaceFXLink::kClassId)) {
    if (manager) static_cast<TFaceFXLink*>(link)->resource.Attach(owner, manager, library);
  } else if (link->IsKindOf(TPhysicsParticleExplosionInfo::kClassId)) {
    if (manager) static_cast<TPhysicsParticleExplosionInfo*>(link)->ResolveLinks(owner, manager, library);
  } else if (link->IsKindOf(TDeformationLink::kClassId)) {
    // A deformation link needs no manager, only a character resource as its owner; under any other
    // owner it stays without one.
    if (ownerResource && ownerResource->IsKindOf(TCharacterR::kClassId))
      static_cast<TDeformationLink*>(link)->SetOwner(static_cast<TCharacterR*>(ownerResource));
  }
}

// Undoes AttachLink kind by kind, so a link kind added there needs its branch here too.
void ReleaseLink(TEObject* link) {
  if (!link) return;
  if (link->IsKindOf(TFaceFXLink::kClassId)) {
    static_cast<TFaceFXLink*>(link)->resource.Detach();
  } else if (link->IsKindOf(TPhysicsParticleExplosionInfo::kClassId)) {
    static_cast<TPhysicsParticleExplosionInfo*>(link)->ReleaseLinks();
  } else if (link->IsKindOf(TDeformationLink::kClassId)) {
    static_cast<TDeformationLink*>(link)->ClearOwner();
  }
}

// Null stands for a link that has no target and for kinds without a name here, such as the
// explosion info.
const char* LinkName(TEObject* link) {
  if (!link) return nullptr;
  if (link->IsKindOf(TFaceFXLink::kClassId)) {
    TEResource* target = static_cast<TFaceFXLink*>(link)->resource.GetResource();
    return target ? target->GetName().CStr() : nullptr;
  }
  if (link->IsKindOf(TDeformationLink::kClassId)) {
    TDeformationConfiguration* configuration = static_cast<TDeformationLink*>(link)->GetConfiguration();
    return configuration ? configuration->name.CStr() : nullptr;
  }
  return nullptr;
}

int32_t PlayFace(TKZEntity* entity, TEObject* link, int64_t fadeIn, int64_t fadeOut, int64_t duration) {
  TCharacterE* character = CharacterOf(entity);
  if (!character || !link) return -1;
  character->GetMixer()->faceMixer.Play(link, fadeIn, fadeOut, duration);
  return 0;
}

int32_t StopFace(TKZEntity* entity, int64_t fade) {
  TCharacterE* character = CharacterOf(entity);
  if (!character) return -1;
  character->GetMixer()->faceMixer.StartFadeOut(fade);
  return 0;
}

// Makes a deformation from the link's configuration and gives it to the character's mixer. A link
// that yields no configuration gives null, and nothing is made.
TEObject* AddDeformation(TKZEntity* entity, TEObject* link) {
  TCharacterE* character = CharacterOf(entity);
  if (!character || !link || !link->IsKindOf(TDeformationLink::kClassId)) return nullptr;
  TDeformationConfiguration* configuration = static_cast<TDeformationLink*>(link)->GetConfiguration();
  if (!configuration) return nullptr;
  TERef made;
  // This reference ends with the function, so the object must be in the mixer before the return.
  made.Adopt(new TPointAtDeformation);
  auto* deformation = made.As<TPointAtDeformation>();
  deformation->configuration = configuration;
  deformation->Activate(character);
  character->GetMixer()->AddDeformation(deformation);
  return deformation;  // the mixer holds it
}

// The owner's current target (its bone on characters) in the world; no
// target switches the deformation off.
void AimDeformation(TKZEntity* entity, TEObject* held, int32_t targetBone) {
  TCharacterE* character = CharacterOf(entity);
  if (!character || !held || !held->IsKindOf(TDeformation::kClassId)) return;
  auto* deformation = static_cast<TDeformation*>(held);
  TEObject* target = character->currentTarget.Get();
  if (!target || !target->IsKindOf(TKZLocalEntity::kClassId)) {
    // Infinity can never be a real position, so it serves as the "no target" mark.
    constexpr float kOff = std::numeric_limits<float>::infinity();
    deformation->SetTarget({kOff, kOff, kOff});
    return;
  }
  TEVector3 local = {0.0f, 0.0f, 0.0f};
  // A bone is used only on a character and only when one is named; -1 means none. Otherwise the
  // point stays at the target's own origin.
  if (TCharacterE* aimed = CharacterOf(static_cast<TKZEntity*>(target)); aimed && targetBone != -1) {
    TEMatrix4x4 bone;
    // The scale goes in here because the world matrix below is built from rotation and position
    // alone. If the bone cannot be read, the origin stands.
    if (aimed->GetMixer()->CopyBoneMatrixScaled(targetBone, aimed->GetScale(), &bone, false) >= 0)
      local = {bone.m[3][0], bone.m[3][1], bone.m[3][2]};
  }
  const TKZTransform& world = static_cast<TKZLocalEntity*>(target)->GetWorldTransform();
  TEMatrix4x4 m;
  // Takes the point from the target's space into the world. With local at zero the result is the
  // target's position: a target at (5, 0, 3) is aimed at exactly there.
  MatrixFromQuaternionTranslation(world.rotation, world.position, &m);
  TEVector3 point;
  TransformPoint(m, local, &point);
  deformation->SetTarget(point);
}

void RemoveDeformation(TKZEntity* entity, TEObject* held) {
  TCharacterE* character = CharacterOf(entity);
  if (!character || !held || !held->IsKindOf(TDeformation::kClassId)) return;
  // It fades out; the mixer lets it go once off.
  character->GetMixer()->ReleaseDeformation(static_cast<TDeformation*>(held));
}

}  // namespace

void InstallMultimediaFeedbackServices() {
  TMultimediaFeedbackServices services;
  services.playerCount = [](TKZWorld* world) {
    auto* own = dynamic_cast<TWorld*>(world);
    return own ? own->GetPlayerCount() : 0;
  };
  // A player's camera is where its last frustum command put it.
  services.playerCamera = [](TKZWorld* world, int32_t index, TEVector3* camera) -> TKZEntity* {
    auto* own = dynamic_cast<TWorld*>(world);
    // The index is checked against the player count before GetPlayer is asked.
    TPlayerE* player = own && index >= 0 && index < own->GetPlayerCount() ? own->GetPlayer(index) : nullptr;
    // A player without a frustum command has no known camera; null tells the caller that the
    // camera value was not written.
    if (!player || !player->control.HasFrustum()) return nullptr;
    *camera = player->control.GetFrustum().position;
    return player;
  };
  services.shakeRecordOf = &ShakeRecordOf;
  services.attachLink = &AttachLink;
  services.releaseLink = &ReleaseLink;
  services.linkName = &LinkName;
  services.playFace = &PlayFace;
  services.stopFace = &StopFace;
  services.addDeformation = &AddDeformation;
  services.aimDeformation = &AimDeformation;
  services.removeDeformation = &RemoveDeformation;
  SetMultimediaFeedbackServices(services);
}
