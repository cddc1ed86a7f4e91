/*
 * Gate travel, autosave requests and the return of minions, all worked through the player's tower.
 * The gate functions first resolve the map and domain, then read or change the tower's record, and
 * touch the gate entity itself when it belongs to the current map. Entity work goes through a
 * table of installed calls, each tested for null before use. The minion functions store a minion
 * in the tower first and take it out of the player's group and the world once that has succeeded.
 */
#include "game/Player/PlayerGates.h"

#include <algorithm>
#include <vector>

#include "base/System/EHooks.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/World/KZWorld.h"

namespace {

TPlayerGateCalls g_gateCalls;

// The location's current map and domain stand in for map id -1 in a gate
// travel; false when the call names nothing.
bool ResolveMap(TPlayerE& player, int32_t* map, int32_t* domain, TLocationData* location) {
  ICampaignWorld* world = player.GetTower().world;
  // The location is filled in even when the caller names a map, because callers compare that map
  // with the current one afterwards.
  if (!world || !world->GetCurrentLocation(location)) return false;
  if (*map != -1) return true;
  // Map id -1 can be resolved only in a location of kind 2 that has a map; with an explicit id the
  // caller's domain stays as given.
  if (location->kind != 2 || location->map == -1) return false;
  *map = location->map;
  *domain = location->domain;
  return true;
}

void LeaveWorld(TCharacterE* character) {
  if (TKZWorld* world = character->GetEntityWorld()) world->GetEntityManager().GetRoot().RemoveEntity(character);
}

}  // namespace

void SetPlayerGateCalls(const TPlayerGateCalls& calls) { g_gateCalls = calls; }
const TPlayerGateCalls& GetPlayerGateCalls() { return g_gateCalls; }
VT_HOOK("SetPlayerGateCalls", IsSetRecord(g_gateCalls))

namespace player_gates {

int32_t RequestAutosave(TPlayerE& player, TKZEntity* entryPoint) {
  ICampaignWorld* campaign = player.GetTower().world;
  TKZWorld* world = player.control.GetWorld();
  TKZCore* core = world ? world->GetCore() : nullptr;
  TERef location;
  location.Adopt(new TLocationData);
  auto* record = location.As<TLocationData>();
  if (!campaign || !core || !campaign->GetCurrentLocation(record)) return -1;
  record->index = -1;
  // An entry point without an alias gives an empty name; with no entry point the current
  // location's own name stays.
  if (entryPoint) record->name = TEString(entryPoint->alias ? entryPoint->alias : "");
  TERef message;
  message.Adopt(new TKZCoreMessage(kAutosaveMessage, 0, 0, record));
  // A result of 0 means the message was posted, not that the save is done.
  return core->PostMessageToMainThread(static_cast<TKZCoreMessage*>(message.Get())) < 0 ? -1 : 0;
}

void SetGateActivated(TPlayerE& player, int32_t key, int32_t map, int32_t domain, bool flag) {
  TLocationData location;
  if (!ResolveMap(player, &map, &domain, &location)) return;
  TPlayerTower& tower = player.GetTower();
  // The read lock covers just the lookup and is released before ActivateGate is called.
  tower.GetLock().BeginRead();
  const bool known = tower.tower.IsGateActivated(domain, map, key);
  tower.EndRead();
  if (!known) tower.ActivateGate(domain, map, key);
  // A gate on another map is recorded in the tower and nothing more.
  if (location.kind != 2 || map != location.map) return;
  TKZEntity* gate = g_gateCalls.findGate ? g_gateCalls.findGate(&player, key) : nullptr;
  if (!gate) return;
  if (g_gateCalls.enableGate) g_gateCalls.enableGate(gate, true);
  // The autosave is requested once for each gate id: activating the same gate again still enables
  // it but stops here.
  if (!flag || player.activatedGates.IndexOf(gate->id) >= 0) return;
  player.activatedGates.Add(gate->id);
  RequestAutosave(player, g_gateCalls.linkedEntryPoint ? g_gateCalls.linkedEntryPoint(gate) : nullptr);
}

void SetGateDeactivated(TPlayerE& player, int32_t key, int32_t map, int32_t domain) {
  TLocationData location;
  if (!ResolveMap(player, &map, &domain, &location)) return;
  // The id stays in activatedGates, so a later activation of this gate requests no autosave.
  player.GetTower().DeactivateGate(domain, map, key);
  if (location.kind != 2 || map != location.map) return;
  TKZEntity* gate = g_gateCalls.findGate ? g_gateCalls.findGate(&player, key) : nullptr;
  if (gate && g_gateCalls.enableGate) g_gateCalls.enableGate(gate, false);
}

bool IsGateActivated(TPlayerE& player, int32_t key, int32_t map, int32_t domain) {
  TLocationData location;
  // False also stands for a map that could not be resolved.
  if (!ResolveMap(player, &map, &domain, &location)) return false;
  TPlayerTower& tower = player.GetTower();
  tower.GetLock().BeginRead();
  const bool known = tower.tower.IsGateActivated(domain, map, key);
  tower.EndRead();
  return known;
}

int32_t ReturnMinionsToTower(TPlayerE& player, int32_t colourMask) {
  int32_t returned = 0;
  // Runs backwards because RemoveMember shortens the list being walked; going forwards could skip
  // the member after a removed one.
  for (int32_t i = player.GetMemberCount() - 1; i >= 0; --i) {
    TCharacterE* member = player.GetMember(i);
    if (!member || !member->IsKindOf(TMinionE::kClassId)) continue;
    auto* minion = static_cast<TMinionE*>(member);
    // Each kind is a bit in the mask, so one call can return several colours.
    if ((minion->GetMinionKind() & colourMask) == 0) continue;
    // Holds the minion through its removal from the group and the world.
    TERef keep(minion);
    // A minion the tower does not accept stays with the player and is not counted.
    if (player.GetTower().StoreMinion(minion) < 0) continue;
    player.RemoveMember(minion);
    LeaveWorld(minion);
    ++returned;
  }
  return returned;
}

int32_t ReturnBestMinionsAsCocoonsToTower(TPlayerE& player, int32_t count) {
  // Earlier cocoons go even when the count is 0 or no minion is found.
  player.GetTower().ClearCocoons();
  std::vector<TERef> chosen;
  // The order of colours outranks strength: with a count of 5, three browns and four reds, all
  // three browns go and then the two strongest reds.
  for (int32_t colour : {TMinionE::kBrown, TMinionE::kRed, TMinionE::kGreen, TMinionE::kBlue}) {
    if (static_cast<int32_t>(chosen.size()) >= count) break;
    std::vector<TMinionE*> candidates;
    for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
      TCharacterE* member = player.GetMember(i);
      if (member && member->IsKindOf(TMinionE::kClassId) && static_cast<TMinionE*>(member)->GetMinionKind() == colour)
        candidates.push_back(static_cast<TMinionE*>(member));
    }
    // The strongest first; equal ones keep the member order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](TMinionE* a, TMinionE* b) { return a->GetLevelPercent() > b->GetLevelPercent(); });
    for (TMinionE* minion : candidates) {
      if (static_cast<int32_t>(chosen.size()) >= count) break;
      // The choice is completed before anyone is removed, so the member indices hold while
      // searching, and the references keep the chosen alive.
      chosen.emplace_back(minion);
    }
  }
  int32_t returned = 0;
  for (TERef& held : chosen) {
    auto* minion = held.As<TMinionE>();
    // A refused minion is not replaced by the next best, so the result can be below the count.
    if (player.GetTower().StoreCocoon(minion) < 0) continue;
    player.RemoveMember(minion);
    LeaveWorld(minion);
    ++returned;
  }
  return returned;
}

}  // namespace player_gates
