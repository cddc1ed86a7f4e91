/*
 * Lets callers treat gate objects and gate blocks alike: UsersOf tests the class id and returns
 * the TMinionGateUsers part of either, or null, on which the count and entry calls do nothing.
 * GetMinionGateArrival tests the classes itself, because each gives its arrival point through a
 * different call.
 */
#include "game/Behaviors/Core/MinionGates.h"

#include "game/Blocks/Blocks.h"
#include "game/Machines/MinionGate.h"

namespace {

TMinionGateUsers* UsersOf(const TKZEntity* entity) {
  if (!entity) return nullptr;
  auto* gate = const_cast<TKZEntity*>(entity);
  if (gate->IsKindOf(TMinionGateOE::kClassId)) return static_cast<TMinionGateOE*>(gate);
  if (gate->IsKindOf(TMinionGateBE::kClassId)) return static_cast<TMinionGateBE*>(gate);
  return nullptr;
}

}  // namespace

bool IsMinionGate(const TKZEntity* entity) { return UsersOf(entity) != nullptr; }

void AddMinionGateUser(TKZEntity* gate) {
  if (TMinionGateUsers* users = UsersOf(gate)) users->AddUser();
}

void ReleaseMinionGateUser(TKZEntity* gate) {
  if (TMinionGateUsers* users = UsersOf(gate)) users->ReleaseUser();
}

void MinionGateEntered(TKZEntity* gate) {
  if (TMinionGateUsers* users = UsersOf(gate)) users->OnMinionEntered();
}

bool GetMinionGateArrival(TKZEntity* gate, TEVector3* point, float* radius) {
  if (!gate) return false;
  if (gate->IsKindOf(TMinionGateBE::kClassId)) {
    auto* block = static_cast<TMinionGateBE*>(gate);
    *point = block->GetArrivalPoint();
    *radius = block->GetArrivalRadius();
    return true;
  }
  if (gate->IsKindOf(TMinionGateOE::kClassId)) {
    auto* object = static_cast<TMinionGateOE*>(gate);
    *point = object->GetWorldTransform().position;
    *radius = object->GetArrivalRadius();
    return true;
  }
  // Neither output has been written here, so callers must test the result before they read the
  // point or radius.
  return false;
}
