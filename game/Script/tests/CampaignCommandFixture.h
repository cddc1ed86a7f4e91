// The fixture of the campaign-state command tests: the script command
// fixture with a player "PLAYER1" first in the world's players, its tower
// reading the gameplay settings through a recording campaign world, and the
// image commands posted to entities recorded.
#pragma once
#include <lua5.1/lua.h>

#include <string>
#include <vector>

#include "game/Characters/Avatar/Avatar.h"
#include "game/Player/Player.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "game/Settings/Campaign/CampaignCaps.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZWorldClock.h"

namespace campaign_command_fixture {

class CampaignCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    campaigntest::RegisterCampaignClasses();
    TKZWorldClockHooks hooks;
    hooks.postEntityCommand = &script_command_fixture::RecordPost;
    SetWorldClockHooks(&hooks);
    script_command_fixture::g_posted.clear();
    player = Make<TPlayerE>("PLAYER1");
    player->id = 7;
    TECreateObject<TEObject>(player->view);  // seen: image commands are posted
    world.players.Add(player);
    campaign.gameplay = &gameplay;
    Tower().world = &campaign;
  }
  void TearDown() override {
    TKZWorldClockHooks none;
    SetWorldClockHooks(&none);
    SetNetworkGameFlags(false, false);
    SetGoldCapLifted(true);
    SetMinionCapLifted(true);
    for (TERef& held : avatars) held.As<TCharacterE>()->group.ReleaseRef();
    ScriptCommandTest::TearDown();
  }
  TPlayerTower& Tower() { return player->GetTower(); }
  TTower& State() { return player->GetTower().tower; }
  // An avatar among the player's members, the player its group.
  TAvatarE* GiveAvatar() {
    avatars.emplace_back();
    avatars.back().Adopt(new TAvatarE);
    auto* avatar = avatars.back().As<TAvatarE>();
    avatar->id = 70 + static_cast<int32_t>(avatars.size());
    player->members.members.Add(avatar);
    avatar->group = player;
    avatar->groupId = player->id;
    return avatar;
  }
  // The commands posted to the player, in order.
  std::vector<int32_t> PostedToPlayer() const {
    std::vector<int32_t> commands;
    for (const auto& posted : script_command_fixture::g_posted)
      if (posted.entity == player->id) commands.push_back(posted.command);
    return commands;
  }
  double Number(const std::string& expression) {
    Run("RESULT = " + expression);
    lua_State* state = manager->GetState();
    lua_getglobal(state, "RESULT");
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
  }
  // nil, true or false as "nil", "true", "false"; a text as itself.
  std::string Value(const std::string& expression) {
    Run("RESULT = " + expression);
    lua_State* state = manager->GetState();
    lua_getglobal(state, "RESULT");
    std::string text = lua_isnil(state, -1)       ? "nil"
                       : lua_isboolean(state, -1) ? (lua_toboolean(state, -1) ? "true" : "false")
                       : lua_tostring(state, -1)  ? lua_tostring(state, -1)
                                                  : "?";
    lua_pop(state, 1);
    return text;
  }

  TPlayerE* player = nullptr;
  campaigntest::RecordingWorld campaign;
  TGameplayRS gameplay;
  std::vector<TERef> avatars;
};

}  // namespace campaign_command_fixture
