// The character's table of synchronised-attack victim resources.
#include "base/Object/EProperty.h"
#include "game/Characters/Core/Character.h"

namespace {

constexpr uint32_t kSyncVictimResource = 0x4644cc;

// The key that pairs a victim action with its attacker: the action's
// "Animation ID (>= 0)" (the class lives with the actions, so it is read as
// the editor reads it). False when the item is no victim action.
bool VictimKey(TEObject* item, int32_t* key) {
  if (!item || !item->IsKindOf(kSyncVictimResource)) return false;
  uintptr_t word = 0;
  if (!GetObjectProperty(item, "Animation ID (>= 0)", &word)) return false;
  *key = IntFromPropertyWord(word);
  return true;
}

}  // namespace

int32_t TCSyncAttackVictims::Build(TCharacterE* character, const TEObject* behaviorResource) {
  enabled = 0;
  entries.clear();
  if (!character) return -1;
  if (!behaviorResource) return 0;
  const TCharacterR* own = character->GetCharacterResource();
  if (!own) return -1;
  for (int32_t i = 0; i < own->actionList.GetCount(); ++i) {
    TEObject* item = own->actionList.GetItem(i);
    int32_t key = 0;
    if (!VictimKey(item, &key) || FindByKey(key)) continue;
    entries.push_back({key, item});
  }
  enabled = entries.empty() ? 0 : 1;
  return 0;
}

void TCSyncAttackVictims::Clear() {
  enabled = 0;
  entries.clear();
  running.ReleaseRef();
  candidates.clear();
  attacker.ReleaseRef();
}

HRESULT TCharacterE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TPriorityCharacterE::BindResource(newResource);
  if (result < 0) return result;
  BuildSyncVictimTable();
  RebuildOwnSkills();
  TCharacterR* own = GetCharacterResource();
  if (!own) return result;
  // The life tracker answers for this character with the resource's life
  // part; its current life is left to whoever binds the values.
  lifeTracker.owner = this;
  lifeTracker.settings = &own->lifeValues;
  const TCNodeMasks masks = own->ComputeNodeMasks();
  nodeMaskBlocked = masks.exclude;
  nodeMaskRequired = masks.include;
  if (appearanceId == -1) return result;
  TCAppearance* found = own->FindAppearance(appearanceId);
  appearance = found;
  if (!found) return -1;
  return own->CheckAppearanceArmor(appearanceId, GetArmorKind()) < 0 ? -1 : result;
}

void TCharacterE::BuildSyncVictimTable() {
  syncVictims.clear();
  hasSyncVictims = 0;
  const TCharacterR* own = GetCharacterResource();
  if (!own) return;
  for (int32_t i = 0; i < own->actionList.GetCount(); ++i) {
    TEObject* item = own->actionList.GetItem(i);
    int32_t id = 0;
    if (!VictimKey(item, &id) || FindSyncVictim(id)) continue;
    syncVictims.emplace_back(id, static_cast<TCActionR*>(item));
    hasSyncVictims = 1;
  }
}

TCActionR* TCharacterE::FindSyncVictim(int32_t animationId) const {
  for (const auto& [id, victim] : syncVictims)
    if (id == animationId) return victim;
  return nullptr;
}
