// The character's view: the snapshot of the character after its update,
// taken on the simulation thread and handed to the image on the main thread.
#include "game/Characters/View/CharacterImage.h"

#include <vector>

#include "base/Math/EMatrix.h"
#include "kz/World/KZWorld.h"

void TCharacterE::CreateView(TERef& out) { out.Adopt(new TCharacterV); }

void TCharacterV::CreateImage(TERef& out) { out.Adopt(new TCharacterI); }

void TCharacterV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TLocalView::CopyFromEntity(refresh, entity);
  auto* character = entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
  if (!character) return;
  // The size class that activation recorded picks the scene's draw distance.
  drawDistanceClass = character->viewRegionKind;
  position = character->worldTransform.position;
  rotation = character->worldTransform.rotation;
  appearanceId = character->appearanceId;
  appearance = character->appearance.Get();
  // The pose: a pending one is not forced while the view still has a pose.
  TCharacterMixer& mixer = character->mixer;
  // Riding, the matrices go through the frame map onto the rider's model.
  if (poseList.GetCount() == 0 || !mixer.posePending) {
    if (mixer.posePending) mixer.EvaluatePendingPose();
    thread_local std::vector<TEMatrix4x4> poses;  // kept: no allocation per copy
    character->CopyPoseToView(&poses);
    if (!poses.empty()) poseList.SetFromMatrices(static_cast<int32_t>(poses.size()), poses.data());
  }
  scale = character->GetScale();
  uint8_t flags = 0;
  const TEVector3& direction = character->moveDirection;
  if (character->moveTrack.Count() > 0 || direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f)
    flags |= kViewMoving;
  if (character->IsDead()) flags |= kViewDead;
  if (character->stateFlags & 0x8000u) flags |= kViewWhite;
  if (character->stateFlags & 0x40000u) flags |= kViewRed;
  if (!(character->stateFlags & 0x80000000u)) flags |= kViewDrawn;
  viewFlags = flags;
  moving = flags & kViewMoving;
  TGroupE* group = character->group.As<TGroupE>();
  groupId = group ? group->groupId : -1;
  mana = character->mana;
  health = character->lifeTracker.life;
  maxHealth = character->lifeTracker.maximumLife;
  relation = character->hostileToPlayer;
  waterReflect = character->waterReflect;
  disableShadow = character->disableShadow;
  highBiasShadow = character->highBiasShadow;
  // While riding, the rider's own models (normal and multiplayer variant)
  // that the kept resource names for the current appearance.
  mounted = character->riddenCharacter ? 1 : 0;
  mountedModels[0] = mounted == 1 ? character->GetMountedModel(0) : nullptr;
  mountedModels[1] = mounted == 1 ? character->GetMountedModel(1) : nullptr;
  const TKZWorld* world = character->GetEntityWorld();
  snapshotTime = world ? world->GetCurrentTime() : character->localTime;
}

void TCharacterV::ApplyToImage(int32_t update, TKZImage* image) {
  TLocalView::ApplyToImage(update, image);
  if (image && image->IsKindOf(TCharacterI::kClassId)) static_cast<TCharacterI*>(image)->ApplySnapshot(*this);
}
