// The player's gate bookkeeping (the tower's activated gates, the gate block
// enabled, one autosave per gate) and the minions it hands to the tower.
#include <gtest/gtest.h>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerGates.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"

namespace player_gate_tests {

using behaviorworld::BehaviorWorldFixture;

struct GateLog {
  int32_t enabled = 0;
  int32_t disabled = 0;
  int32_t autosaves = 0;  // the linked entry point asked for an autosave
};
GateLog* g_log = nullptr;
TKZEntity* g_gate = nullptr;

class PlayerGates : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterPlayerClasses();
    campaigntest::RegisterCampaignClasses();
    playerHeld.Adopt(new TPlayerE);
    player = playerHeld.As<TPlayerE>();
    player->id = 950;
    player->GetTower().world = &campaign;
    campaign.location.kind = 2;
    campaign.location.domain = 3;
    campaign.location.map = 4;
    g_log = &log;
    TPlayerGateCalls calls;
    calls.findGate = [](TPlayerE*, int32_t key) { return key == 7 ? g_gate : nullptr; };
    calls.enableGate = [](TKZEntity*, bool on) { ++(on ? g_log->enabled : g_log->disabled); };
    calls.linkedEntryPoint = [](TKZEntity*) -> TKZEntity* {
      ++g_log->autosaves;
      return nullptr;
    };
    SetPlayerGateCalls(calls);
  }
  void TearDown() override {
    SetPlayerGateCalls(TPlayerGateCalls());
    for (TMinionE* minion : placed) minion->group.ReleaseRef();
    player->members.members.SetCount(0);
    g_gate = nullptr;
    ReleaseCharacters();
    playerHeld = nullptr;
    BehaviorWorldFixture::TearDown();
  }
  TMinionE* AddMinion(TCharacterR* kind, int32_t x) {
    TMinionE* minion = PlaceKind<TMinionE>(kind, x, 20);
    player->AddMember(minion);
    campaign.Minion(minion, kind->minionColour, 100);
    placed.push_back(minion);
    return minion;
  }

  campaigntest::RecordingWorld campaign;
  GateLog log;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  std::vector<TMinionE*> placed;
};

TEST_F(PlayerGates, AGateActivatedTwiceAsksForOneAutosave) {
  TERef gateHeld;
  gateHeld.Adopt(new TLocalEntity);
  g_gate = gateHeld.As<TKZEntity>();
  g_gate->id = 77;
  player_gates::SetGateActivated(*player, 7, -1, 0, true);
  player_gates::SetGateActivated(*player, 7, -1, 0, true);
  EXPECT_TRUE(player_gates::IsGateActivated(*player, 7, 4, 3)) << "map -1: the current map and domain";
  EXPECT_EQ(log.enabled, 2);
  EXPECT_EQ(log.autosaves, 1);
  EXPECT_EQ(player->activatedGates.GetCount(), 1);
  player_gates::SetGateDeactivated(*player, 7, -1, 0);
  EXPECT_FALSE(player_gates::IsGateActivated(*player, 7, -1, 0));
  EXPECT_EQ(log.disabled, 1);
  // Outside a gate travel, map -1 names nothing; another map is only learnt.
  campaign.location.kind = 0;
  player_gates::SetGateActivated(*player, 7, -1, 0, true);
  EXPECT_FALSE(player_gates::IsGateActivated(*player, 7, -1, 0));
  player_gates::SetGateActivated(*player, 7, 9, 3, true);
  EXPECT_TRUE(player_gates::IsGateActivated(*player, 7, 9, 3));
  EXPECT_EQ(log.enabled, 2) << "no block of another map is enabled";
}

TEST_F(PlayerGates, MinionsOfTheMaskGoToTheTowerAndTheBestAsCocoons) {
  TCharacterR brown, red;
  brown.minionColour = TMinionE::kBrown;
  red.minionColour = TMinionE::kRed;
  for (int32_t i = 0; i < 2; ++i) AddMinion(&brown, 22 + i);
  for (int32_t i = 0; i < 5; ++i) AddMinion(&red, 24 + i);
  EXPECT_EQ(player_gates::ReturnBestMinionsAsCocoonsToTower(*player, 3), 3);
  EXPECT_EQ(player->GetTower().tower.cocoonedMinions.GetCount(), 3);
  int32_t browns = 0, reds = 0;
  for (int32_t i = 0; i < player->GetMemberCount(); ++i) {
    const int32_t kind = static_cast<TMinionE*>(player->GetMember(i))->GetMinionKind();
    browns += kind == TMinionE::kBrown ? 1 : 0;
    reds += kind == TMinionE::kRed ? 1 : 0;
  }
  EXPECT_EQ(browns, 0) << "both browns first";
  EXPECT_EQ(reds, 4);
  EXPECT_EQ(player_gates::ReturnMinionsToTower(*player, TMinionE::kRed | TMinionE::kBlue), 4);
  EXPECT_EQ(player->GetMemberCount(), 0);
  EXPECT_EQ(player->GetTower().tower.minions.GetCount(), 4);
  EXPECT_FALSE(placed[3]->IsActive()) << "out of the world";
}

}  // namespace player_gate_tests
