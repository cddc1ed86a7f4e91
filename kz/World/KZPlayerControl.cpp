/*
 * Offers a list of client commands to the entities waiting for their type, then passes entity
 * events among the untaken commands to the entity they name. Entities wait in the order they were
 * added, and an entry leaves when its entity accepts a command, is inactive or is removed.
 * Handlers may change the waiting list during the walk, so entries are found again by serial
 * number.
 */
#include "kz/World/KZPlayerControl.h"

#include "kz/Core/KZClient.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZWorld.h"

namespace {
TKZClientCommand* CommandAt(const TKZClientCommandList* list, int32_t index) {
  TEObject* item = list->GetItem(index);
  return item && item->IsKindOf(TKZClientCommand::kClassId) ? static_cast<TKZClientCommand*>(item) : nullptr;
}
}  // namespace

void TKZPlayerControl::AddWaitingEntity(int32_t typeId, TKZEntity* entity) {
  if (!entity) return;
  // The entry's reference keeps the entity alive while it waits. One entity may wait several
  // times, and the serial tells its entries apart.
  waiting_.push_back(Entry{typeId, TERef(entity), nextSerial_++});
}

void TKZPlayerControl::RemoveWaitingEntity(const TKZEntity* entity) {
  // Goes backwards so that an erase does not shift entries still to be checked; entries of every
  // type go.
  for (size_t i = waiting_.size(); i-- > 0;)
    if (waiting_[i].entity.Get() == entity) waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
}

void TKZPlayerControl::ExecuteCommands(TKZClientCommandList* commands) {
  if (!commands) return;
  // The walk goes over the entries as they stood; an offer may add entries
  // (they wait for the next list) or drop some (they are skipped).
  const std::vector<Entry> entries = waiting_;
  for (const Entry& entry : entries) {
    auto live = waiting_.begin();
    while (live != waiting_.end() && live->serial != entry.serial) ++live;
    if (live == waiting_.end()) continue;
    auto* entity = static_cast<TKZEntity*>(entry.entity.Get());
    // One that is out of the world is offered nothing and waits no longer.
    if (!entity->IsActive()) {
      waiting_.erase(live);
      continue;
    }
    for (int32_t i = 0; i < commands->GetCount(); ++i) {
      TERef held(CommandAt(commands, i));
      auto* command = static_cast<TKZClientCommand*>(held.Get());
      if (!command || command->typeId != entry.typeId) continue;
      if (!entity->HandleClientCommand(command, this)) continue;
      // Searched anew because the handler may have changed the vector, which makes the earlier
      // iterator unusable. If the handler already removed the entry, nothing is erased.
      for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->serial == entry.serial) {
          waiting_.erase(it);
          break;
        }
      }
      // An entry takes at most one command per list. Waiting for type 5 with commands of types 3,
      // 5 and 5, it skips the first and sees the third only if it refuses the second.
      break;
    }
  }
  for (int32_t i = 0; i < commands->GetCount(); ++i) {
    TERef held(CommandAt(commands, i));
    auto* command = static_cast<TKZClientCommand*>(held.Get());
    if (command && !(command->flags & kCommandTaken)) HandleEntityEventCommand(command);
  }
}

bool TKZPlayerControl::HandleEntityEventCommand(TKZClientCommand* command) {
  if (!command || command->typeId != kEntityEventCommandType) return false;
  // True means the type matched, even when the event reaches no entity.
  if (!command->IsKindOf(TKZClientEntityEventCommand::kClassId) || !world_) return true;
  auto* event = static_cast<TKZClientEntityEventCommand*>(command);
  if (TKZEntity* entity = world_->GetEntityManager().FindEntityById(event->entityId))
    entity->HandleEntityEvent(event->eventNumber, event->GetPayload(), event->GetPayloadSize());
  return true;
}

int32_t TKZPlayerControl::GetFocusPosition(TEVector3*) { return -1; }

TKZClientControlObject* TKZClientControlObjectList::FindClient(int32_t clientId) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TKZClientControlObject* object = GetObject(i); object && object->clientId == clientId) return object;
  return nullptr;
}

void RegisterPlayerControlClasses() {
  RegisterObjectClass<TKZPlayerControl>();
  RegisterObjectClass<TKZClientControlObject>();
  RegisterObjectClass<TKZClientControlObjectList>();
}
