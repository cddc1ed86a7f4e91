#include "testsupport/NetTestCharacters.h"

#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "testsupport/NetTestEntity.h"

namespace testsupport {

void StartScriptedCharacterActions(TKZWorld* world, TKZSimulationData* data) {
  if (!world || !data) return;
  struct Tick {
    TKZWorld* world;
    int32_t number;
  } tick{world, data->tickNumber};
  ForEachEntityEvent(
      data,
      [](void* context, TKZClientEntityEventCommand* event) {
        auto* at = static_cast<Tick*>(context);
        TKZEntity* entity = at->world->GetEntityManager().FindEntityById(event->entityId);
        if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) return;
        auto* character = static_cast<TCharacterE*>(entity);
        const TCharacterR* kind = character->GetCharacterResource();
        TCActionR* action = kind ? FindActionById(&kind->actionList, event->eventNumber) : nullptr;
        TERef made;
        if (!action || action->CreateAction(made) < 0) return;
        auto* running = made.As<TActionEntity>();
        if (!running || character->QueueActionDefault(running, 0) < 0) return;
        DebugPrintf("Scripted action %d queued on character %d at tick %d", kDebugInfo, event->eventNumber,
                    event->entityId, at->number);
      },
      &tick);
}

}  // namespace testsupport
