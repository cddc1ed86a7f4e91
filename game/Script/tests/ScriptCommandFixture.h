// A world on a 16 x 16 map with its script manager open and the game's
// commands installed, as the command tests run them: entities named through
// Alias leave the alias table at TearDown; Run executes a script text and
// Returns answers its result flag.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Entity/LocalEntity.h"
#include "game/Script/GameScriptCommands.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace scripttest {

class ScriptCommandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    RegisterLocalEntityClasses();
    InstallGameScriptCommands();
    ASSERT_EQ(0, map.Create(16, 16));
    TKZWorldAttachRecord record;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    manager = world.GetScriptManager();
    manager->Open();
  }
  void TearDown() override {
    for (TKZEntity* e : aliased) UnregisterEntityAlias(e, &world.GetEntityManager().GetAliasTable());
    aliased.clear();
    manager->Close();
    map.SetMapWorld(nullptr);
  }
  void Alias(TKZEntity* entity, const char* alias) {
    SetAliasText(entity->alias, alias);
    ASSERT_TRUE(RegisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable()));
    aliased.push_back(entity);
  }
  void Run(const std::string& text) {
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, text.c_str(), nullptr, nullptr)) << text;
  }
  bool Returns(const std::string& text) {
    uint8_t flag = 0;
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, text.c_str(), &flag, nullptr)) << text;
    return flag != 0;
  }

  TWorld world;
  TKZMap map;
  TKZScriptManager* manager = nullptr;
  std::vector<TKZEntity*> aliased;
};

}  // namespace scripttest
