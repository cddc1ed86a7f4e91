// The player's gate bookkeeping (the tower's activated gates, the gate block
// enabled, one autosave per gate) and the minions it hands to the tower.
#include <gtest/gtest.h>

#include <vector>

#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerGates.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "kz/Core/KZCore.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Entity/KZEntityAlias.h"

namespace player_gate_tests {

using behaviorworld::BehaviorWorldFixture;

// Tallies the enableGate calls by their on argument, one count per call rather than per change of
// state, so enabling the same gate twice gives 2.
struct GateLog {
  int32_t enabled = 0;
  int32_t disabled = 0;
};
// The gate calls installed in SetUp are lambdas without captures, so they reach the running test's
// log, gate and landing through these globals.
GateLog* g_log = nullptr;
TKZEntity* g_gate = nullptr;
TKZEntity* g_landing = nullptr;  // the gate's linked entry point

// What reaches the main thread: the autosave requests' locations.
void KeepAutosave(TKZCoreMessage* message, void* context) {
  if (message->code != player_gates::kAutosaveMessage) return;
  auto* kept = static_cast<std::vector<TLocationData>*>(context);
  // A request without a location still adds a default entry, so the number of entries stays the
  // number of autosave requests.
  auto* location = message->payload.As<TLocationData>();
  kept->push_back(location ? *location : TLocationData());
}

// The current location with its entry index and name, which an autosave
// replaces.
class GateWorld : public campaigntest::RecordingWorld {
 public:
  bool GetCurrentLocation(TLocationData* out) override {
    RecordingWorld::GetCurrentLocation(out);
    out->index = location.index;
    out->name = location.name;
    return true;
  }
};

// Gives the player a tower whose world is the recorded campaign, and gate calls that answer from
// the globals above. A test sets g_gate and g_landing itself; while they are null, findGate finds
// nothing even for key 7.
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
    // With kind 2 a map of -1 resolves to this location, map 4 in domain 3; the gate test later
    // sets kind 0, where -1 resolves to nothing.
    campaign.location.kind = 2;
    campaign.location.domain = 3;
    campaign.location.map = 4;
    g_log = &log;
    TPlayerGateCalls calls;
    calls.findGate = [](TPlayerE*, int32_t key) { return key == 7 ? g_gate : nullptr; };
    calls.enableGate = [](TKZEntity*, bool on) { ++(on ? g_log->enabled : g_log->disabled); };
    calls.linkedEntryPoint = [](TKZEntity*) { return g_landing; };
    SetPlayerGateCalls(calls);
  }
  void TearDown() override {
    SetPlayerGateCalls(TPlayerGateCalls());
    // Group references and the member list are cleared while minions and player still exist; only
    // then are the characters and the player released. The loop runs over placed, since minions
    // handed to the tower are no longer members.
    for (TMinionE* minion : placed) minion->group.ReleaseRef();
    player->members.members.SetCount(0);
    g_gate = nullptr;
    g_landing = nullptr;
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

  GateWorld campaign;
  GateLog log;
  TERef playerHeld;
  TPlayerE* player = nullptr;
  std::vector<TMinionE*> placed;
};

// The autosave reaches the main thread as core message 0x10005 with the
// current location, its entry index -1 and the gate's linked entry point's
// name.
TEST_F(PlayerGates, AGateActivatedTwiceAsksForOneAutosave) {
  TKZCore core;
  std::vector<TLocationData> autosaves;
  core.GetRings().AddMessageHandler(&KeepAutosave, &autosaves);
  world.SetCore(&core);
  player->control.Attach(&world);
  // Index 2 and ARRIVAL differ from the expected -1 and LANDING, so a request that merely copied
  // the current location would fail the checks.
  campaign.location.index = 2;
  campaign.location.name = TEString("ARRIVAL");
  TERef gateHeld, landingHeld;
  gateHeld.Adopt(new TLocalEntity);
  g_gate = gateHeld.As<TKZEntity>();
  g_gate->id = 77;
  landingHeld.Adopt(new TLocalEntity);
  g_landing = landingHeld.As<TKZEntity>();
  SetAliasText(g_landing->alias, "LANDING");
  player_gates::SetGateActivated(*player, 7, -1, 0, true);
  player_gates::SetGateActivated(*player, 7, -1, 0, true);
  // The handler runs inside this call, so it has to come before the handler is removed and before
  // autosaves is checked.
  core.GetRings().ProcessMainThreadMessages();
  // The core is local to this test while the world belongs to the fixture, so player and world let
  // go of it before it is destroyed.
  player->control.Detach();
  world.SetCore(nullptr);
  core.GetRings().RemoveMessageHandler(&KeepAutosave, &autosaves);
  EXPECT_TRUE(player_gates::IsGateActivated(*player, 7, 4, 3)) << "map -1: the current map and domain";
  EXPECT_EQ(log.enabled, 2);
  ASSERT_EQ(autosaves.size(), 1u);
  EXPECT_EQ(autosaves[0].index, -1);
  EXPECT_STREQ(autosaves[0].name.CStr(), "LANDING");
  EXPECT_EQ(autosaves[0].map, 4);
  EXPECT_EQ(player->activatedGates.GetCount(), 1);
  // Kind is still 2, so -1 resolves to map 4 and domain 3 again and clears the entry made above,
  // despite the domain argument of 0.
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
  // The browns become placed[0] and placed[1], the reds placed[2] to placed[6].
  for (int32_t i = 0; i < 2; ++i) AddMinion(&brown, 22 + i);
  for (int32_t i = 0; i < 5; ++i) AddMinion(&red, 24 + i);
  // Three of the seven go: both browns and one red, leaving four reds as members.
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
  // No blue was added, so the four returned are the remaining reds. They land in the tower's
  // minions list, apart from the three in cocoonedMinions: 4 + 3 accounts for all seven.
  EXPECT_EQ(player_gates::ReturnMinionsToTower(*player, TMinionE::kRed | TMinionE::kBlue), 4);
  EXPECT_EQ(player->GetMemberCount(), 0);
  EXPECT_EQ(player->GetTower().tower.minions.GetCount(), 4);
  EXPECT_FALSE(placed[3]->IsActive()) << "out of the world";
}

}  // namespace player_gate_tests
