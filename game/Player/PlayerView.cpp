/*
 * Carries the player's state from the simulation entity to its image in two steps. CopyFromEntity
 * refills the view's fields from the entity, counting the minions afresh, and ApplyToImage later
 * writes those fields to the image. Most values are plain snapshots that the next copy overwrites.
 * Drawings, a pending sound and status entries are instead taken out of the entity, so each is
 * picked up by one copy only. The view's fields are the only state the two steps share.
 */
#include "game/Player/PlayerView.h"

#include <cstring>

#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerImage.h"
#include "game/Player/PlayerServices.h"
#include "kz/World/KZWorld.h"

namespace {

// Busy: held by a task, or lured or corrupted.
bool IsBusy(TMinionE* minion) {
  // The hold count is tested before the mode, so a minion held by a task is busy even when it has
  // no behaviour mode.
  if (minion->taskHolds > 0) return true;
  const auto* mode = minion->behaviorManager.mode;
  if (!mode) return false;
  const char* name = mode->name.CStr();
  return std::strcmp(name, "LURED") == 0 || std::strcmp(name, "CORRUPT") == 0;
}

}  // namespace

// In both count tables the first index is the kind and the second is 0 for the total, 1 for
// mounted and 2 for on foot. A living, busy, mounted minion of index 2 raises livingCounts[2][0]
// and [2][1], busyCounts[2][0] and [2][1], and all three totals. A dead one raises allMinionCount
// alone.
void CountPlayerMinion(TPlayerV* view, const TPlayerMinionCensusEntry& minion) {
  const int32_t index = TPlayerI::KindIndex(minion.kind);
  if (index < 0) return;
  ++view->allMinionCount;
  if (!minion.living) return;
  const int32_t variant = minion.mounted ? 1 : 2;
  ++view->livingCounts[index][0];
  ++view->livingCounts[index][variant];
  ++view->livingTotal;
  if (!minion.busy) return;
  ++view->busyCounts[index][0];
  ++view->busyCounts[index][variant];
  ++view->busyTotal;
}

void TCheatManagerProxyV::CopyFromEntity(const TCheatManagerE& entity) {
  flags[0] = entity.flags[0];
  flags[1] = entity.flags[1];
}

void TCheatManagerProxyV::ApplyToImage(TCheatManagerI& image) const {
  // The comparison must come before the flags are overwritten. The result replaces the earlier
  // one, so a second apply with equal flags sets changed back to 0.
  image.changed = image.flags[0] != flags[0] || image.flags[1] != flags[1] ? 1 : 0;
  image.flags[0] = flags[0];
  image.flags[1] = flags[1];
}

void TPlayerV::CreateImage(TERef& out) {
  TERef made(new TPlayerI);
  // Gives up the reference held since creation, leaving made as the owner until out takes its own.
  made.Get()->Release();
  out = made;
}

void TPlayerV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TKZView::CopyFromEntity(refresh, entity);
  // For an entity that is not a player, only the base part is copied and the player fields keep
  // their previous values.
  if (!entity || !entity->IsKindOf(TPlayerE::kClassId)) return;
  auto* player = static_cast<TPlayerE*>(entity);
  playerId = player->GetStoredPlayerIndex();
  controlMode = player->control.controlMode;
  TCharacterE* avatar = player->GetAvatar();
  avatarId = avatar ? avatar->id : -1;
  TCharacterE* acting = player->control.GetActingCharacter();
  controlledId = acting ? acting->id : -1;
  // What the view and the camera follow: the character, or the machine it steers.
  player_services::GetLeaderPose(*player, &characterPosition, &characterFacing, nullptr);

  // The census adds to these counters, so they start from zero on each copy.
  std::memset(livingCounts, 0, sizeof livingCounts);
  std::memset(busyCounts, 0, sizeof busyCounts);
  livingTotal = busyTotal = allMinionCount = 0;
  const TKZEntityList& members = player->members.members;
  for (int32_t i = 0; i < members.GetCount(); ++i) {
    TKZEntity* member = members.GetEntity(i);
    if (!member || member == avatar || !member->IsKindOf(TMinionE::kClassId)) continue;
    auto* minion = static_cast<TMinionE*>(member);
    TPlayerMinionCensusEntry entry;
    entry.kind = minion->GetMinionKind();
    entry.living = minion->IsAlive();
    // Only a living minion can be busy, which keeps every busy count at or below its living count.
    entry.busy = entry.living && IsBusy(minion);
    entry.mounted = minion->IsMounted() != 0;
    CountPlayerMinion(this, entry);
  }
  // Index 0 is available even with no minions; the other three need at least one living minion of
  // their kind.
  kindAvailable[0] = 1;
  for (int32_t index = 1; index < 4; ++index) kindAvailable[index] = livingCounts[index][0] > 0 ? 1 : 0;

  TKZWorld* world = player->control.GetWorld();
  // World time is in microseconds and is scaled as a double before narrowing, so 90500000 becomes
  // 90.5 seconds.
  worldTime = world ? static_cast<float>(static_cast<double>(world->GetCurrentTime()) * 0.000001) : 0.0f;
  chargeState = player->control.spellManager.GetChargeState();
  spellLibrary = player->control.spellManager.GetLibrary();
  cheats.CopyFromEntity(player->cheatManager);
  // A pending sound moves on; one the image has not taken yet is replaced.
  if (player->pendingSound.set) {
    pendingSound = player->pendingSound;
    // Resetting the entity's sound keeps the next copy from taking it again.
    player->pendingSound = TPlayerPositionalSound();
  }
  drawings.TakeAll(player->debugDrawings);
  CopyHudValues(*player, acting);
  // The status entries reported since the last copy leave the entity.
  statusEntries.swap(player->taskIcons.entries);
  // The swap has just given the entity the view's previous entries; without this clear they would
  // come back at the next copy.
  player->taskIcons.entries.clear();
}

void TPlayerV::CopyHudValues(TPlayerE& player, TCharacterE* acting) {
  TPlayerTower& tower = player.GetTower();
  // The three counters are read under one read lock, which EndRead gives back; a return placed
  // between them would leave it held.
  tower.GetLock().BeginRead();
  hud.gold = tower.tower.gold;
  hud.fairyGems = tower.tower.value2;
  hud.heartsOfDarkness = tower.tower.value3;
  tower.EndRead();
  TCharacterE* avatar = player.GetAvatar();
  hud.health = avatar ? avatar->lifeTracker.life : 0.0f;
  hud.maxHealth = avatar ? avatar->lifeTracker.maximumLife : 0.0f;
  hud.mana = avatar ? avatar->mana : 0.0f;
  hud.maxMana = avatar ? player.GetPlayerMaxMana() : 0.0f;
  hud.machineControl = player.control.controlMode == 1 ? 1 : 0;
  // The possessed body: the acting character when it is not the avatar.
  hud.ownIndex = avatar ? avatar->id : -1;
  // With avatar 7 acting through body 12, ownIndex is 7 and possessedIndex is 12. When the avatar
  // acts itself, possessedIndex is -1 and the possessed health 0.
  hud.possessedIndex = acting && acting != avatar ? acting->id : -1;
  hud.possessedHealth = acting && acting != avatar ? acting->lifeTracker.life : 0.0f;
}

void TPlayerV::ApplyToImage(int32_t update, TKZImage* image) {
  TKZView::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TPlayerI::kClassId)) return;
  auto* target = static_cast<TPlayerI*>(image);
  target->playerId = playerId;
  target->controlledId = controlledId;
  target->avatarId = avatarId;
  target->controlMode = controlMode;
  target->characterPosition = characterPosition;
  target->characterFacing = characterFacing;
  std::memcpy(target->livingCounts, livingCounts, sizeof livingCounts);
  target->livingTotal = livingTotal;
  std::memcpy(target->busyCounts, busyCounts, sizeof busyCounts);
  target->busyTotal = busyTotal;
  target->allMinionCount = allMinionCount;
  std::memcpy(target->recordCounts, recordCounts, sizeof recordCounts);
  std::memcpy(target->kindAvailable, kindAvailable, sizeof kindAvailable);
  target->worldTime = worldTime;
  target->chargeState = chargeState;
  // Copied, not moved: the view keeps the entries until its next copy from the entity.
  target->statusEntries = statusEntries;
  target->spellLibrary = spellLibrary;
  target->hud = hud;
  cheats.ApplyToImage(target->cheats);
  target->cheats.owner = target;
  // With no sound pending, the image's own pendingSound is left as it is.
  if (pendingSound.set) {
    target->pendingSound = pendingSound;
    pendingSound = TPlayerPositionalSound();
  }
  target->drawings.AppendLimited(drawings);
  // Emptied so that a further apply does not append the same drawings twice.
  drawings.Clear();
}

void RegisterPlayerViewClasses() {
  uint32_t base = 0;
  // The lookup serves only as a test: it fails for a class not yet registered, so repeated calls
  // register each class once. The id it returns is not used.
  if (Failed(GetBaseClassId(TPlayerV::kClassId, &base))) RegisterObjectClass<TPlayerV>();
  if (Failed(GetBaseClassId(TPlayerI::kClassId, &base))) RegisterObjectClass<TPlayerI>();
  if (Failed(GetBaseClassId(TCheatManagerProxyV::kClassId, &base))) RegisterObjectClass<TCheatManagerProxyV>();
  if (Failed(GetBaseClassId(TCheatManagerI::kClassId, &base))) RegisterObjectClass<TCheatManagerI>();
}
