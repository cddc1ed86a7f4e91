#include "testsupport/NetTestCharacters.h"

#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace testsupport {

void StartScriptedCharacterActions(TKZWorld* world, TKZSimulationData* data) {
  if (!world || !data) return;
  for (int32_t i = 0; i < data->clientData.GetCount(); ++i) {
    TEObject* item = data->clientData.GetItem(i);
    if (!item || !item->IsKindOf(TKZClientSimulationData::kClassId)) continue;
    auto* client = static_cast<TKZClientSimulationData*>(item);
    for (int32_t k = 0; k < client->commands.GetCount(); ++k) {
      TEObject* command = client->commands.GetItem(k);
      if (!command || !command->IsKindOf(TKZClientEntityEventCommand::kClassId)) continue;
      auto* event = static_cast<TKZClientEntityEventCommand*>(command);
      TKZEntity* entity = world->GetEntityManager().FindEntityById(event->entityId);
      if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) continue;
      auto* character = static_cast<TCharacterE*>(entity);
      const TCharacterR* kind = character->GetCharacterResource();
      TCActionR* action = kind ? FindActionById(&kind->actionList, event->eventNumber) : nullptr;
      TERef made;
      if (!action || action->CreateAction(made) < 0) continue;
      auto* running = made.As<TActionEntity>();
      if (!running || character->QueueActionDefault(running, 0) < 0) continue;
      DebugPrintf("Scripted action %d queued on character %d at tick %d", kDebugInfo, event->eventNumber,
                  event->entityId, data->tickNumber);
    }
  }
}

}  // namespace testsupport
