// The character's table of synchronised-attack victim resources.
#include "base/Object/EProperty.h"
#include "game/Characters/Character.h"

namespace {

constexpr uint32_t kSyncVictimResource = 0x4644cc;

}  // namespace

HRESULT TCharacterE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TPriorityCharacterE::BindResource(newResource);
  if (result >= 0) BuildSyncVictimTable();
  return result;
}

void TCharacterE::BuildSyncVictimTable() {
  syncVictims.clear();
  hasSyncVictims = 0;
  const TCharacterR* own = GetCharacterResource();
  if (!own) return;
  for (int32_t i = 0; i < own->actionList.GetCount(); ++i) {
    TEObject* item = own->actionList.GetItem(i);
    if (!item || !item->IsKindOf(kSyncVictimResource)) continue;
    uintptr_t word = 0;
    // The victim class lives with the actions; its id is read as the
    // editor reads it.
    if (!GetObjectProperty(item, "Animation ID (>= 0)", &word)) continue;
    const int32_t id = IntFromPropertyWord(word);
    if (FindSyncVictim(id)) continue;
    syncVictims.emplace_back(id, static_cast<TCActionR*>(item));
    hasSyncVictims = 1;
  }
}

TCActionR* TCharacterE::FindSyncVictim(int32_t animationId) const {
  for (const auto& [id, victim] : syncVictims)
    if (id == animationId) return victim;
  return nullptr;
}
