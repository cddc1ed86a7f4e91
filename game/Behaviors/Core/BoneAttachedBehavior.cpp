#include "game/Behaviors/Core/BoneAttachedBehavior.h"

#include "game/Behaviors/Core/ThrownBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/AttachTracker.h"
#include "game/Entity/LifeTracker.h"
#include "game/Entity/LocalEntity.h"

static_assert(TBoneAttachedB::kStateHeld == TCharacterE::kStateNotTargetable);

TKZEntity* TBoneAttachedB::Holder() const {
  TATCELockInfo* request = character ? character->attachChild.FindRequest(attachKey) : nullptr;
  return request ? request->parent.As<TKZEntity>() : nullptr;
}

int32_t TBoneAttachedB::Start() {
  if (!character) return -1;
  character->QueueInterruptAction();
  TAttachTrackerChildE& child = character->attachChild;
  if (!child.FindRequest(attachKey)) {
    attachKey = -1;
    return -1;
  }
  // Attached elsewhere: that attachment goes first.
  if (!child.AttachRequest(attachKey, true)) return -1;
  character->stateFlags |= kStateHeld;
  if (holdAnimation) character->StartActionFromResource(holdAnimation);
  return 0;
}

void TBoneAttachedB::Detach() {
  if (IsFinished()) return;
  if (character) {
    character->stateFlags &= ~kStateHeld;
    character->attachChild.Detach(attachKey);
  }
  flags |= kFinished;
}

void TBoneAttachedB::Stop() {
  Detach();
  if (character && attachKey != -1) character->attachChild.RemoveRequest(attachKey);
  attachKey = -1;
}

void TBoneAttachedB::RequestStop(TCBehavior* next) {
  stopRequested = 1;
  if (next && next->IsKindOf(TThrownB::kClassId)) Detach();
}

void TBoneAttachedB::Update() {
  if (!character || IsFinished()) return;
  TKZEntity* holder = Holder();
  TLifeTrackerE* life = holder && holder->IsKindOf(TLocalEntity::kClassId)
                            ? static_cast<TLocalEntity*>(holder)->GetLifeTracker()
                            : nullptr;
  const bool holderGone = !holder || !holder->IsActive() || (life && life->life <= 0.0f);
  if (holderGone || character->IsDead()) Detach();
}

void TBoneAttachedB::OnDequeued(int32_t reason) {
  if (reason == 0 || attachKey == -1 || !character) return;
  character->attachChild.Detach(attachKey);
  character->attachChild.RemoveRequest(attachKey);
  attachKey = -1;
  character->stateFlags &= ~kStateHeld;
}

bool TBoneAttachedB::CanBeAttached(TKZEntity* entity) {
  if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) return false;
  auto* candidate = static_cast<TCharacterE*>(entity);
  if (candidate->lifeTracker.life <= 0.0f) return false;
  if (candidate->stateFlags & TCharacterE::kStateNotTargetable) return false;
  return !candidate->attachParent.HasAttachedOfType(0);
}

