#include "game/Characters/States/ComponentCharacterServices.h"

#include <cmath>

#include "game/Characters/Skills/BonusEffects.h"
#include "game/Components/DamageDealers.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "game/Characters/States/MultimediaConditions.h"
#include "game/Characters/View/CharacterImage.h"
#include "game/Settings/Maps/Sides.h"
#include "effects/MultimediaFX.h"
#include "sound/Multimedia.h"

namespace {

TCharacterE* AsCharacter(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
}

int32_t BoneMatrix(TKZEntity* entity, TEObject* fallbackMixer, int32_t slot, TEMatrix4x4* out) {
  TCharacterMixer* mixer = nullptr;
  if (TCharacterE* character = AsCharacter(entity))
    mixer = character->GetMixer();
  else if (fallbackMixer && fallbackMixer->IsKindOf(TCharacterMixer::kClassId))
    mixer = static_cast<TCharacterMixer*>(fallbackMixer);
  // Slots come from packs: only entries of the bone table, never the
  // mixer's raw pose indices (its index bit 0x8000) or anything past them.
  if (!mixer || slot < 0 || slot >= mixer->boneTable.GetCount()) return -1;
  const TEMatrix4x4* bone = mixer->GetBoneMatrix(slot);
  if (!bone || !out) return -1;
  *out = *bone;
  return 0;
}

// A character image's bone in the world: the pose's bone, its translation
// scaled by the image's scale, placed by the image's transform. 1 for the
// images without bones.
int32_t CharacterImageBoneMatrix(TKZImage* image, int32_t bone, TEMatrix4x4* out) {
  if (!image || !image->IsKindOf(TCharacterI::kClassId)) return 1;
  auto* character = static_cast<TCharacterI*>(image);
  TEMatrix4x4 local;
  if (character->GetBoneMatrix(bone, &local) < 0) return -1;
  const float scale = character->GetScale();
  local.m[3][0] *= scale;
  local.m[3][1] *= scale;
  local.m[3][2] *= scale;
  TEMatrix4x4 world;
  character->GetMatrix(&world);
  MatrixMultiply(local, world, out);
  return 0;
}

// A character image's bone offset microseconds before now, in the world:
// the blended pose's bone placed by the blended transform.
int32_t CharacterImageBoneMatrixAt(TKZImage* image, int32_t bone, int64_t offset, TEMatrix4x4* out) {
  if (!image || !image->IsKindOf(TCharacterI::kClassId)) return -1;
  auto* character = static_cast<TCharacterI*>(image);
  TKZLocalImage::Transform placement;
  if (character->GetInterpolatedTransform(offset, &placement) < 0) return -1;
  TEMatrix4x4 world;
  MatrixFromQuaternionTranslation(placement.rotation, placement.position, &world);
  if (bone < 0) {
    *out = world;
    return 0;
  }
  TEMatrix4x4 local;
  if (character->GetInterpolatedBoneTransform(bone, offset, &local) < 0) return -1;
  MatrixMultiply(local, world, out);
  return 0;
}

}  // namespace

void InstallComponentCharacterServices() {
  // Effect items start at a character image's bones and strike a target's.
  g_imageBoneMatrixOf = &CharacterImageBoneMatrix;
  TMultimediaFXItem::entityBoneMatrixOf = [](TKZEntity* entity, int32_t bone, TEMatrix4x4* out) {
    return BoneMatrix(entity, nullptr, bone, out) == 0;
  };
  // Trails run along a character's weapon and fill in its earlier poses.
  TMultimediaTrailItem::weaponVectorOf = [](TKZEntity* entity, TEVector3* out) {
    TCharacterE* character = AsCharacter(entity);
    if (!character) return false;
    *out = {0.0f, character->GetWeaponRange(), 0.0f};
    return true;
  };
  TMultimediaTrailItem::imageBoneMatrixAt = &CharacterImageBoneMatrixAt;
  // Character multimedia asks the character for its state and value
  // conditions.
  TCMultimediaE::stateConditionOf = &CharacterStateCondition;
  TCMultimediaE::valueConditionOf = &CharacterValueCondition;
  TCMultimediaE::boneIndexOf = [](TKZEntity* entity, const char* name) {
    TCharacterE* character = AsCharacter(entity);
    return character ? character->GetMixer()->FindBoneMatrixIndex(name) : -1;
  };
  // Footstep items pick their sound by the ground a character stands on.
  TMultimediaSFXFootstepItem::surfaceTypeOf = [](TKZEntity* entity, int32_t* type) {
    TCharacterE* character = AsCharacter(entity);
    return character && character->GetSurfaceType(type);
  };
  TComponentCharacterServices services;
  services.boneMatrix = &BoneMatrix;
  services.ownClock = [](TKZEntity* entity) -> int64_t {
    TCharacterE* character = AsCharacter(entity);
    return character ? character->localTime : 0;
  };
  services.side = [](TKZEntity* entity) -> TKZEntity* {
    TCharacterE* character = AsCharacter(entity);
    return character ? static_cast<TKZEntity*>(character->GetSide()) : nullptr;
  };
  services.group = [](TKZEntity* entity) -> TKZEntity* {
    TCharacterE* character = AsCharacter(entity);
    return character ? static_cast<TKZEntity*>(character->GetGroup()) : nullptr;
  };
  services.contactMode = [](TKZEntity* entity) {
    TCharacterE* character = AsCharacter(entity);
    return character ? character->stance : 0;
  };
  services.movementState = [](TKZEntity* entity) {
    TCharacterE* character = AsCharacter(entity);
    return character && !character->IsMovementIdle() ? 1 : 0;
  };
  services.addEffects = [](TKZEntity* entity, const TCEffectRList* effects, TKZEntity* source) {
    if (TCharacterE* character = AsCharacter(entity)) character->effects.AddEffectsFromResources(effects, source);
  };
  services.stumbleBack = [](TKZEntity* entity, const TEVector3& source, float strength) {
    TCharacterE* character = AsCharacter(entity);
    return character ? character->StumbleBack(source, strength) : -1;
  };
  services.isAlive = [](TKZEntity* entity) {
    TCharacterE* character = AsCharacter(entity);
    return character && character->IsAlive();
  };
  services.isLured = [](TKZEntity* entity) {
    TCharacterE* character = AsCharacter(entity);
    return character && character->effects.FindExact(TCLuredEffect::kClassId) != nullptr;
  };
  services.lure = [](TKZEntity* entity, const TLocalEntityList* targets) {
    TCharacterE* character = AsCharacter(entity);
    if (!character || !targets) return;
    // Endless, one tick a second; the owner is its source.
    TCEffectTargetsSetup setup;
    setup.count = -1;
    setup.source = character;
    for (int32_t i = 0; i < targets->GetCount(); ++i) setup.targets.Add(targets->GetItem(i));
    TERef made;
    made.Adopt(new TCLurerEffect);
    made.As<TCLurerEffect>()->SetupTargets(setup);
    character->effects.AddEffect(made.As<TCEffect>());
  };
  services.stateFlags = [](TKZEntity* entity) -> uint32_t {
    TCharacterE* character = AsCharacter(entity);
    return character ? character->stateFlags : 0u;
  };
  SetComponentCharacterServices(services);
}
