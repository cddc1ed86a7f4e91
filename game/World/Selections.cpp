#include "game/World/Selections.h"

#include "game/Entity/Perception.h"

void TPerceptionManager::Update(int64_t tick) {
  for (int32_t i = 0; i < perceptions.GetCount();) {
    TERef held(perceptions.GetItem(i));
    auto* perception = held.As<TPerception>();
    if (!perception || !perception->IsExpired(tick)) {
      ++i;
      continue;
    }
    // The perception that followed moves into this place and is the next
    // one updated.
    perceptions.RemoveAt(i);
    NotifyPerceptionWithdrawn(perception);
  }
}

void TPerceptionManager::NotifyPerceptionWithdrawn(TPerception* perception) {
  for (int32_t i = 0; i < perceptors.GetCount(); ++i) {
    TERef held(perceptors.GetItem(i));
    if (auto* listener = dynamic_cast<TPerceptionListener*>(held.Get())) listener->PerceptionWithdrawn(perception);
  }
}

void TPerceptionManager::Clear() {
  perceptions.SetCount(0);
  perceptions.SetCapacity(0);
  perceptors.SetCount(0);
  perceptors.SetCapacity(0);
}

void RegisterSelectionClasses() {
  RegisterObjectClass<TSideSelectionE>();
  RegisterObjectClass<TGroupSelectionE>();
  RegisterObjectClass<TPlayerSelectionE>();
  RegisterObjectClass<TCharacterSelectionE>();
  RegisterObjectClass<TVorthaneGateSelectionE>();
  RegisterObjectClass<TGnomeHoleSelectionE>();
  RegisterObjectClass<TPXObjectSelectionE>();
  RegisterObjectClass<TRallyPointSelectionE>();
  RegisterObjectClass<TShipSelectionE>();
  RegisterObjectClass<TTransportableMagnetMarkerOSelectionE>();
  RegisterObjectClass<TCommitGateBSelectionE>();
  RegisterObjectClass<TRedWheelAxleOSelectionE>();
  RegisterObjectClass<TPerceptionList>();
  RegisterObjectClass<TPerceptorList>();
  RegisterObjectClass<TPerceptionManager>();
}
