#include "testsupport/NetTestEntity.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/NetTestCharacters.h"

namespace testsupport {
namespace {

struct TestEntityState {
  TKZLocalEntity* entity = nullptr;  // owned; made and freed on the default heap
  TKZWorld* world = nullptr;         // the world whose steps it follows
  int32_t flipTick = -1;
  int32_t flipEntity = kNetTestEntityId;
  bool flipped = false;
  bool otherFlipped = false;  // the named entity's flip was made
  // The x position the moves give, before the flip: the reported x is this
  // with its lowest bit flipped from the flip tick on. Adding the moves to
  // the flipped value instead would lose the flip where x grows past a power
  // of two (one bit less below the point), and the stations would agree
  // again.
  float movedX = 0.0f;
};

TestEntityState* g_state = nullptr;

void FlipLowestBit(float* value) {
  uint32_t bits;
  std::memcpy(&bits, value, sizeof bits);
  bits ^= 1u;
  std::memcpy(value, &bits, sizeof bits);
}

// The named entity's flip, once, in the first step at or after the flip tick
// that finds it in the world.
void FlipNamedEntity(TKZWorld* world, TKZSimulationData* data) {
  TestEntityState* state = g_state;
  if (state->flipEntity == kNetTestEntityId || state->flipTick < 0 || data->tickNumber < state->flipTick)
    return;
  if (state->world != world) state->otherFlipped = false;
  if (state->otherFlipped || !world) return;
  TKZEntity* found = world->GetEntityManager().FindEntityById(state->flipEntity);
  if (!found || !found->IsKindOf(TKZLocalEntity::kClassId)) return;
  auto* entity = static_cast<TKZLocalEntity*>(found);
  TKZTransform transform = entity->GetLayerTransform();
  FlipLowestBit(&transform.position.x);
  entity->SetLayerTransform(transform);
  state->otherFlipped = true;
}

void OnWorldStep(void* context, TKZWorld* world, TKZSimulationData* data) {
  if (!g_state || context != g_state || !data || !GetNetworkedFlag()) return;
  FlipNamedEntity(world, data);
  StepNetTestEntity(world, data);
  StartScriptedCharacterActions(world, data);
  if (TKZNetSystem* system = GetNetworkControlThread().GetNetSystem())
    system->GetSyncChecker().RegisterEntityState(g_state->entity);
}

}  // namespace

void StepNetTestEntity(TKZWorld* world, TKZSimulationData* data) {
  TestEntityState* state = g_state;
  if (!state || !state->entity || !data) return;
  TKZTransform& transform = state->entity->worldTransform;
  if (world != state->world) {
    // A new match starts the entity at the origin.
    state->world = world;
    state->flipped = false;
    state->movedX = 0.0f;
    transform = TKZTransform{};
    transform.rotation.w = 1.0f;
  }
  state->movedX += static_cast<float>(data->randomSeed % 1000) * 0.25f;
  transform.position.x = state->movedX;
  transform.position.y = static_cast<float>(data->tickNumber);
  ForEachEntityEvent(
      data,
      [](void* context, TKZClientEntityEventCommand* event) {
        auto* moved = static_cast<TKZTransform*>(context);
        if (event->entityId != kNetTestEntityId) return;
        moved->position.z += static_cast<float>(event->eventNumber);
        moved->rotation.x += 0.5f;
      },
      &transform);
  if (state->flipEntity == kNetTestEntityId && state->flipTick >= 0 && data->tickNumber >= state->flipTick)
    state->flipped = true;
  if (state->flipped) FlipLowestBit(&transform.position.x);
}

void InstallNetTestEntity(int32_t flipTick, int32_t flipEntity) {
  if (g_state) return;
  TEHeapScopeGuard runtimeHeap(nullptr);
  g_state = new TestEntityState;
  g_state->entity = new TKZLocalEntity;
  g_state->entity->id = kNetTestEntityId;
  g_state->flipTick = flipTick;
  g_state->flipEntity = flipEntity < 0 ? kNetTestEntityId : flipEntity;
  SetWorldTickHook(&OnWorldStep, g_state);
}

void RemoveNetTestEntity() {
  if (!g_state) return;
  SetWorldTickHook(nullptr, nullptr);
  TEHeapScopeGuard runtimeHeap(nullptr);
  TERef held;
  held.Adopt(g_state->entity);
  held.ReleaseRef();
  delete g_state;
  g_state = nullptr;
}

TKZLocalEntity* GetNetTestEntity() { return g_state ? g_state->entity : nullptr; }

void ForEachEntityEvent(TKZSimulationData* data,
                        void (*visit)(void* context, TKZClientEntityEventCommand* event), void* context) {
  for (int32_t i = 0; data && i < data->clientData.GetCount(); ++i) {
    TEObject* item = data->clientData.GetItem(i);
    if (!item || !item->IsKindOf(TKZClientSimulationData::kClassId)) continue;
    auto* client = static_cast<TKZClientSimulationData*>(item);
    for (int32_t k = 0; k < client->commands.GetCount(); ++k) {
      TEObject* command = client->commands.GetItem(k);
      if (command && command->IsKindOf(TKZClientEntityEventCommand::kClassId))
        visit(context, static_cast<TKZClientEntityEventCommand*>(command));
    }
  }
}

}  // namespace testsupport
