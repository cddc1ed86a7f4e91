/*
 * Turns the entity-event commands of one tick into queued character actions. Each command's entity
 * id is looked up in the world and its event number in the action list of that character's kind; a
 * strike then goes through the enemy search and AttackTarget, while other actions are created and
 * queued directly. Nothing is kept here between ticks, so the outcome follows from the world and
 * the tick's data.
 */
#include "testsupport/NetTestCharacters.h"

#include "base/System/EDebug.h"
#include "base/Object/EObjectList.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZWorld.h"
#include "testsupport/NetTestEntity.h"

namespace {

// How far a scripted strike looks for its enemy (metres).
constexpr float kStrikeSearchRadius = 10.0f;

// The nearest plain character (the enemies: no minion, avatar or mount)
// around the striker, the lower id on a tie; null when none.
TCharacterE* NearestEnemy(TCharacterE* striker) {
  TKZEntityQuery query;
  // Otherwise a striker whose own class is TCharacterE would find itself at distance 0 and win.
  query.excluded = striker;
  TEObjectList found;
  striker->manager->CollectEntitiesInSphere(striker->worldTransform.position, kStrikeSearchRadius, query, &found);
  TCharacterE* best = nullptr;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    TEObject* object = found.GetItem(i);
    // An exact class comparison, since IsKindOf would also let derived classes through.
    if (!object || object->GetClassId() != TCharacterE::kClassId) continue;
    auto* other = static_cast<TCharacterE*>(object);
    if (other->IsDead()) continue;
    const float d = Distance3(striker->worldTransform.position, other->worldTransform.position);
    // The id tie-break makes the choice independent of the list's order: ids 9, 7, 5 at distances
    // 4, 3, 3 give 9, then 7, then 5.
    if (!best || d < bestDistance || (d == bestDistance && other->id < best->id)) best = other, bestDistance = d;
  }
  return best;
}

// A strike goes as the character's attack does, so that its damage is the
// character's strike damage (kind, look and weapon): at the nearest enemy.
bool StrikeNearestEnemy(TCharacterE* striker) {
  TCharacterE* enemy = striker->manager ? NearestEnemy(striker) : nullptr;
  if (!enemy) return false;
  TMoveTarget target;
  SetMoveTargetEntity(enemy, &target);
  const float toward[2] = {0.0f, 0.0f};
  const int32_t queued = striker->AttackTarget(target, toward, nullptr, 0);
  // Runs whether or not the attack was queued; the result is already held in `queued`.
  ClearMoveTarget(&target);
  return queued >= 0;
}

}  // namespace

namespace testsupport {

bool StartScriptedCharacterAction(TKZWorld* world, int32_t entityId, int32_t actionId, int32_t tickNumber) {
  TKZEntity* entity = world->GetEntityManager().FindEntityById(entityId);
  // Derived character classes may act, unlike in the enemy search.
  if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) return false;
  auto* character = static_cast<TCharacterE*>(entity);
  const TCharacterR* kind = character->GetCharacterResource();
  TCActionR* action = kind ? FindActionById(&kind->actionList, actionId) : nullptr;
  if (!action) return false;
  if (action->IsKindOf(TCStrikeAR::kClassId)) {
    if (!StrikeNearestEnemy(character)) return false;
  } else {
    TERef made;
    if (action->CreateAction(made) < 0) return false;
    auto* running = made.As<TActionEntity>();
    if (!running || character->QueueActionDefault(running, 0) < 0) return false;
  }
  DebugPrintf("Scripted action %d queued on character %d at tick %d", kDebugInfo, actionId, entityId, tickNumber);
  return true;
}

void StartScriptedCharacterActions(TKZWorld* world, TKZSimulationData* data) {
  // The visitor is a plain function pointer and cannot capture, so the world and tick number
  // travel through the context. A stack object suffices because the visits finish before
  // ForEachEntityEvent returns.
  struct Tick {
    TKZWorld* world;
    int32_t number;
  } tick{world, data->tickNumber};
  ForEachEntityEvent(
      data,
      [](void* context, TKZClientEntityEventCommand* event) {
        auto* at = static_cast<Tick*>(context);
        // The result is ignored, so an event that starts nothing does not stop the later ones.
        StartScriptedCharacterAction(at->world, event->entityId, event->eventNumber, at->number);
      },
      &tick);
}

}  // namespace testsupport
