// A saved game's carried state over hostile bytes (the save image parsed as
// the shell parses it), handed to a player entering a map, then the player
// spawned (first byte bit 0: mode 1, the tower's refill; else the carried
// minions made again; bit 1: as in an online match, with no gate to spawn
// at). The stored minions over the player's maximum go
// back to the tower, those that name the one minion resource stand in the
// world as members, every other record is skipped, and nothing is left
// stored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzWorld.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerSpawning.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

constexpr int32_t kSpawnMinionResource = 5;

// Makes minions of one red kind for records of resource kSpawnMinionResource
// and colour red; refuses every other record and every name.
class PlayerSpawnWorld : public campaigntest::RecordingWorld {
 public:
  int32_t SpawnCharacterByName(const char*, const char*, TERef&) override { return -1; }
  int32_t SpawnMinion(const TMinionData& record, bool, TERef& out) override {
    if (record.resourceId != kSpawnMinionResource || record.minionType != TMinionE::kRed) return -1;
    out.Adopt(new TMinionE);
    out.As<TMinionE>()->BindResource(&kind);
    return 0;
  }
  TCharacterR kind;
};

void RegisterSpawnClasses() {
  RegisterCharacterClasses();
  RegisterPlayerClasses();
  campaigntest::RegisterCampaignClasses();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  static fuzzworld::RunningWorld* running = new fuzzworld::RunningWorld(&RegisterSpawnClasses);
  TERef root;
  if (ParseSaveGameImage(data + 1, static_cast<int32_t>(size - 1), root) != 0 || !root ||
      !root->IsKindOf(TGame::kClassId))
    return 0;
  const TGame& game = *root.As<TGame>();
  TKZWorld& world = running->world;

  PlayerSpawnWorld campaign;
  campaign.kind.minionColour = TMinionE::kRed;
  TERef playerHeld;
  playerHeld.Adopt(new TPlayerE);
  auto* player = playerHeld.As<TPlayerE>();
  player->GetTower().world = &campaign;
  player->control.Attach(&world);
  TERef leaderHeld;
  leaderHeld.Adopt(new TAvatarE);
  auto* leader = leaderHeld.As<TAvatarE>();
  leader->BindResource(&campaign.kind);
  leader->SetNode({20, 20, 0});
  if (world.GetEntityManager().GetRoot().AddEntity(leader) != 0) abort();
  player->AddMember(leader);
  player->SetLeader(leader);

  player_spawning::RestoreCarriedState(*player, game);
  if (player->storedMinions.GetCount() > game.travellingMinions.GetCount()) abort();
  int32_t placeable = 0;
  for (int32_t i = 0; i < player->storedMinions.GetCount(); ++i) {
    const auto* record = dynamic_cast<const TMinionData*>(player->storedMinions.GetItem(i));
    if (!record) abort();
    placeable += record->resourceId == kSpawnMinionResource && record->minionType == TMinionE::kRed ? 1 : 0;
  }
  const int32_t stored = player->storedMinions.GetCount();
  const int32_t towerBefore = player->GetTower().tower.minions.GetCount();
  const int32_t most = player->GetMaxMinions();
  const bool refill = (data[0] & 1) != 0;
  const bool online = (data[0] & 2) != 0;
  SetNetworkGameFlags(false, online);
  const int32_t spawned = player_spawning::SpawnPlayer(*player, refill ? 1 : 0);
  SetNetworkGameFlags(false, false);
  if (spawned != 0) abort();
  if (player->GetLeader() != leader) abort();
  if (!refill) {
    const int32_t returned = stored > most ? stored - (most > 0 ? most : 0) : 0;
    if (player->GetTower().tower.minions.GetCount() != towerBefore + returned) abort();
    if (player->storedMinions.GetCount() != 0) abort();
    if (player->GetMemberCount() - 1 > placeable) abort();
  }

  for (int32_t i = player->GetMemberCount() - 1; i >= 0; --i) {
    TCharacterE* member = player->GetMember(i);
    player->RemoveMember(member);
    world.GetEntityManager().GetRoot().RemoveEntity(member);
  }
  player->control.Detach();
  return 0;
}
