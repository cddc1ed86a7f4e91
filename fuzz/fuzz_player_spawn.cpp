// A saved game's carried state over hostile bytes (the save image parsed as
// the shell parses it), handed to a player entering a map, then the player
// spawned. First byte: bit 0 mode 1 (the refill), else the carried minions
// made again; bit 1 as in an online match (no gate to spawn at, the avatar
// stays); bit 2 no default entry point (the avatar stays). Otherwise a new
// avatar is made at the entry point in place of the old one and takes the
// stored avatar data (the refill: full health and the avatar's maximum
// mana).
//
// The stored minions over the player's maximum go back to the tower, those
// that name the one minion resource stand in the world as members, every
// other record is skipped, and nothing is left stored. The leader is an
// avatar whose health and mana lie within their maxima, whatever the stored
// values were.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzWorld.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/Markers/EntryPointMarkers.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerSpawning.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Network/KZNetworkThread.h"

namespace {

constexpr int32_t kSpawnMinionResource = 5;
constexpr int32_t kTerrain = 127;
constexpr TKZNode kEntryNode = {40, 36, kTerrain};

// Makes minions of one red kind for records of resource kSpawnMinionResource
// and colour red, and avatars of the avatar kind under the default names
// ("Vorthane" / "Vorthane"); refuses every other record and name.
class PlayerSpawnWorld : public campaigntest::RecordingWorld {
 public:
  int32_t SpawnCharacterByName(const char* resource, const char* variant, TERef& out) override {
    if (std::strcmp(resource, "Vorthane") != 0 || std::strcmp(variant, "Vorthane") != 0) return -1;
    out.Adopt(new TAvatarE);
    auto* avatar = out.As<TAvatarE>();
    avatar->BindResource(&avatarKind);
    avatar->lifeTracker.Bind(&avatarKind.lifeValues);
    return 0;
  }
  int32_t SpawnMinion(const TMinionData& record, bool, TERef& out) override {
    if (record.resourceId != kSpawnMinionResource || record.minionType != TMinionE::kRed) return -1;
    out.Adopt(new TMinionE);
    out.As<TMinionE>()->BindResource(&kind);
    return 0;
  }
  TCharacterR kind;
  TAvatarR avatarKind;
};

void RegisterSpawnClasses() {
  RegisterCharacterClasses();
  RegisterPlayerClasses();
  campaigntest::RegisterCampaignClasses();
}

bool Within(float value, float most) { return std::isfinite(value) && value >= 0.0f && value <= std::fmax(most, 0.0f); }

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
  const bool refill = (data[0] & 1) != 0;
  const bool online = (data[0] & 2) != 0;
  const bool entry = (data[0] & 4) == 0;

  PlayerSpawnWorld campaign;
  campaign.kind.minionColour = TMinionE::kRed;
  TERef playerHeld;
  playerHeld.Adopt(new TPlayerE);
  auto* player = playerHeld.As<TPlayerE>();
  player->id = 950;
  player->GetTower().world = &campaign;
  player->control.Attach(&world);
  TERef leaderHeld;
  leaderHeld.Adopt(new TAvatarE);
  auto* leader = leaderHeld.As<TAvatarE>();
  leader->BindResource(&campaign.avatarKind);
  leader->lifeTracker.Bind(&campaign.avatarKind.lifeValues);
  leader->SetNode({20, 20, kTerrain});
  if (world.GetEntityManager().GetRoot().AddEntity(leader) != 0) abort();
  player->AddMember(leader);
  player->SetLeader(leader);
  player->control.SetAvatar(leader);
  TERef markerHeld;
  if (entry) {
    markerHeld.Adopt(new TEntryPointMarkerOE);
    auto* marker = markerHeld.As<TEntryPointMarkerOE>();
    marker->SetNode(kEntryNode);
    if (world.GetEntityManager().GetRoot().AddEntity(marker) != 0) abort();
    player->defaultEntryPoint.SetTarget(marker);
  }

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
  SetNetworkGameFlags(false, online);
  const int32_t spawned = player_spawning::SpawnPlayer(*player, refill ? 1 : 0);
  SetNetworkGameFlags(false, false);
  if (spawned != 0) abort();

  TCharacterE* now = player->GetLeader();
  if (!now || !now->IsKindOf(TAvatarE::kClassId) || player->control.GetAvatar() != now) abort();
  const bool replaced = entry && !online;
  if ((now != leader) != replaced) abort();
  if (replaced && (leader->IsActive() || now->GetNode() != kEntryNode)) abort();
  auto* avatar = static_cast<TAvatarE*>(now);
  if (!Within(avatar->lifeTracker.life, avatar->lifeTracker.maximumLife)) abort();
  if (!Within(avatar->mana, avatar->GetAvatarMaxMana())) abort();
  if (refill && (avatar->lifeTracker.life != avatar->lifeTracker.maximumLife ||
                 avatar->mana != std::fmax(avatar->GetAvatarMaxMana(), 0.0f)))
    abort();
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
  if (leader->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(leader);
  if (markerHeld.Get()) world.GetEntityManager().GetRoot().RemoveEntity(markerHeld.As<TKZEntity>());
  player->control.Detach();
  return 0;
}
