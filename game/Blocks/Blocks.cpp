#include "game/Blocks/Blocks.h"

#include "base/Math/EMatrix.h"

int32_t TDBEAttachTrackerParentE::ReserveAttachPoint(int32_t type, int32_t strategy, TLocalEntity* child, int32_t key,
                                                     const uint8_t* bypass, const TAttachReserveOptions* options,
                                                     const int32_t* requested) {
  if (!block || !block->IsAlive()) return -1;
  return TAttachTrackerParentE::ReserveAttachPoint(type, strategy, child, key, bypass, options, requested);
}

bool TDBEAttachTrackerParentE::Attach(int32_t index, TLocalEntity* child, int32_t key) {
  const bool attached = TAttachTrackerParentE::Attach(index, child, key);
  if (attached && block) block->ScheduleNow();
  return attached;
}

TDamageBE::TDamageBE() {
  customTargetPriorities.Init();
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
}
