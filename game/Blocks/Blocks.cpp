/*
 * Keeps a damage block's life and its attached children in step with the block, and registers the
 * block classes. Each update regenerates life and runs the attach points' timers before placing
 * the children at the block's current transform and scale.
 */
#include "game/Blocks/Blocks.h"

#include "base/Math/EMatrix.h"
#include "game/Blocks/Forge.h"
#include "game/Blocks/VorthaneGate.h"

bool TDBEAttachTrackerParentE::IsHostAlive() { return block && block->IsAlive(); }
TKZEntity* TDBEAttachTrackerParentE::GetHost() { return block; }

TDamageBE::TDamageBE() {
  customTargetPriorities.Init();
  // The tracker and the attach points point back at this very block, so a copied block would refer
  // to the old one.
  lifeTracker.owner = this;
  lifeTracker.life = lifeTracker.maximumLife = 1.0f;
  attachPoints.block = this;
}

void TDamageBE::PlaceAttachPoints() {
  TEMatrix4x4 world;
  const TKZTransform& transform = GetWorldTransform();
  MatrixFromQuaternionTranslation(transform.rotation, transform.position, &world);
  TAttachPlacement placement;
  placement.scale = GetScale();
  // Points at a local, so the placement is valid only during this call.
  placement.world = &world;
  attachPoints.UpdateAttachedTransforms(&placement);
}

void TDamageBE::Update(int64_t time, int64_t elapsed) {
  TStateBE::Update(time, elapsed);
  lifeTracker.Regenerate(elapsed);
  attachPoints.Update(time, elapsed);
  PlaceAttachPoints();
}

void TDamageBE::Deactivate() {
  attachPoints.Unbind();
  TStateBE::Deactivate();
}

void RegisterBlockClassTable() {
  RegisterObjectClass<TBlockE>();
  RegisterObjectClass<TCustomBE>();
  RegisterObjectClass<TStateBE>();
  RegisterObjectClass<TDamageBE>();
  RegisterObjectClass<TMinionGateBE>();
  RegisterObjectClass<TBlockMultimediaE>();
  RegisterForgeBlockClasses();
  RegisterVorthaneGateClasses();
}
